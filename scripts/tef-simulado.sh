#!/usr/bin/env bash
# Starts the checkout program of the demonstration shop with SiTef on the
# project's CliSiTef simulator and its demonstration scenario
# (testsupport/clisitef_simulator/cenario-demonstracao.json), so that a card
# sale can be made as the README shows (the arguments go to the program).
# Before the program starts it puts the simulator's libclisitef.so where the
# terminal's setting "TEF" > "SiTefDiretorioDLL" says (the program's folder
# when it is blank), sets SiTef in homologation, gives terminal 1 its SiTef
# data (server 127.0.0.1, shop 00000001, terminal SE000001, pin pad 0) and
# adds two card forms, "CARTÃO DÉBITO" (901) and "CARTÃO CRÉDITO" (902).
# When the program ends all of that is undone: the forms leave (one a payment
# was made with stays, inactive), the SiTef data and the settings go back to
# what the demonstration shop had, and the library is removed. The simulator's state and call log stay in build/dev/tef-simulado.
#   scripts/tef-simulado.sh [--sefaz-simulada] [program arguments]
# --sefaz-simulada starts the program through scripts/sefaz-simulada.sh, for
# a terminal made fiscal there: the card sale then has its NFC-e, authorised
# by the SEFAZ simulator, and its cancellation the event 110111.
# It works only on the demonstration shop's database (DADOS/KESTRO_PDV.FDB
# beside the program, made by "scripts/run.sh /DEMO"), with the program
# closed. KESTRO_PASTA_PROGRAMA names another folder holding Kestro_VevUvu
# (nothing is built then); the simulator's library is then taken from
# clisitef/completa/libclisitef.so beside that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
fiscal=
if [ "${1:-}" = --sefaz-simulada ]; then
  fiscal=1
  shift
fi
if [ -n "${KESTRO_PASTA_PROGRAMA:-}" ]; then
  bin=$KESTRO_PASTA_PROGRAMA
else
  scripts/setup.sh dev
  ninja -C build/dev kestro_clisitef_simulador >/dev/null
  bin=build/dev/bin
fi
bin=$(cd "$bin" && pwd)
raiz=$(dirname "$bin")
simulador="$raiz/clisitef/completa/libclisitef.so"
pasta="$raiz/tef-simulado"
banco="$bin/DADOS/KESTRO_PDV.FDB"

falhar() { echo "$*" >&2; exit 1; }
# Every statement is a fixed text: nothing typed or read reaches the SQL.
sql() { isql-fb -q -ch UTF8 -b "$banco" -i /dev/stdin; }
valor() { printf 'set heading off;\n%s\n' "$1" | sql | tr -d ' \n'; }

[ -f "$simulador" ] || falhar "Simulador CliSiTef ausente: $simulador"
[ -f "$banco" ] || falhar "Banco da loja de demonstracao ausente ($banco): crie-o antes com scripts/run.sh /DEMO"
[ "$(valor "select 1 from RDB\$DATABASE;")" = 1 ] || falhar "Nao foi possivel abrir $banco: feche o programa antes."
[ "$(valor "select count(*) from TB_EMPRESA where CNPJ = '11222333000181' and RAZAO_SOCIAL = 'LOJA DEMONSTRACAO';")" = 1 ] ||
  falhar "O banco nao e o da loja de demonstracao; o script nao altera o banco de uma loja."

# What the demonstration shop had, so that the way out restores it (a run
# killed before its end left its own values: they are taken as its).
[ "$(valor "select count(*) from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 1 and coalesce(TEF_SITEF, 'N') = 'S'
  and not (SITEF_IP = '127.0.0.1' and SITEF_LOJA = '00000001' and SITEF_TERMINAL = 'SE000001');")" = 0 ] ||
  falhar "O terminal 1 ja tem um SiTef configurado; o script nao o altera."
[ "$(valor "select count(*) from TB_FINALIZADORA where (ID_FINALIZADORA = 901 and DESCRICAO <> 'CARTÃO DÉBITO')
  or (ID_FINALIZADORA = 902 and DESCRICAO <> 'CARTÃO CRÉDITO');")" = 0 ] ||
  falhar "As formas de pagamento 901 e 902 ja existem com outro nome; o script nao as altera."
ambiente=$(valor "select count(*) || '/' || coalesce(max(coalesce(VALOR, '<NULO>')), '') from TB_PDV_CONFIGURACAO
  where ID_TERMINAL = 1 and GRUPO = 'TEF' and CHAVE = 'SITEFAMBIENTE';")
case "$ambiente" in
  0/) ambiente=ausente ;;
  1/\<NULO\>) ambiente=nulo ;;
  1/) ambiente=vazio ;;
  1/PRODUCAO) ambiente=producao ;;
  1/HOMOLOGACAO) ambiente=homologacao ;;
  *) falhar "Ambiente SiTef inesperado no terminal 1: ${ambiente#*/}" ;;
esac
destino=$(printf 'set heading off;\nselect VALOR from TB_PDV_CONFIGURACAO where ID_TERMINAL = 1 and GRUPO = %s and CHAVE = %s;\n' \
  "'TEF'" "'SITEFDIRETORIODLL'" | sql | sed -e 's/^ *//' -e 's/ *$//' -e '/^$/d')
# A blank folder: the program looks beside itself.
destino=${destino:-$bin}
biblioteca="$destino/libclisitef.so"
if [ -e "$biblioteca" ] && ! cmp -s "$biblioteca" "$simulador"; then
  falhar "Ja existe uma biblioteca SiTef em $destino; o script nao a substitui."
fi

mkdir -p "$pasta"
desfazer() {
  rm -f "$biblioteca"
  {
    # A form a payment was made with stays, inactive: the day's summary and
    # the cancellations still read its name.
    for forma in "901 and DESCRICAO = 'CARTÃO DÉBITO'" "902 and DESCRICAO = 'CARTÃO CRÉDITO'"; do
      echo "delete from TB_FINALIZADORA F where ID_FINALIZADORA = $forma
        and not exists (select 1 from TB_PDV_PAGAMENTO P where P.ID_FINALIZADORA = F.ID_FINALIZADORA)
        and not exists (select 1 from TB_CUPOM_FINALIZADORA C where C.ID_FINALIZADORA = F.ID_FINALIZADORA)
        and not exists (select 1 from TB_CAIXA X where X.ID_FINALIZADORA = F.ID_FINALIZADORA);"
      echo "update TB_FINALIZADORA set ATIVO = 'N' where ID_FINALIZADORA = $forma;"
    done
    echo "update TB_ECF_CONFIGURACAO set TEF_SITEF = 'N', SITEF_IP = null, SITEF_LOJA = null, SITEF_TERMINAL = null,
      SITEF_PORTAPINPAD = null where ID_CONFIGURACAO = 1 and SITEF_TERMINAL = 'SE000001';"
    case "$ambiente" in
      ausente) echo "delete from TB_PDV_CONFIGURACAO where ID_TERMINAL = 1 and GRUPO = 'TEF' and CHAVE = 'SITEFAMBIENTE';" ;;
      nulo|vazio|producao)
        case "$ambiente" in nulo) anterior=null ;; vazio) anterior="''" ;; *) anterior="'PRODUCAO'" ;; esac
        echo "update TB_PDV_CONFIGURACAO set VALOR = $anterior where ID_TERMINAL = 1 and GRUPO = 'TEF'
          and CHAVE = 'SITEFAMBIENTE';" ;;
    esac
    echo "commit;"
  } | sql || echo "Nao foi possivel desfazer as alteracoes do TEF simulado em $banco" >&2
}
trap desfazer EXIT

# The binding loads only from a folder no one else can write.
install -m 0755 "$simulador" "$biblioteca"
sql <<'EOF'
update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '127.0.0.1', SITEF_LOJA = '00000001',
  SITEF_TERMINAL = 'SE000001', SITEF_PORTAPINPAD = 0 where ID_CONFIGURACAO = 1;
update or insert into TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR)
  values (1, 'TEF', 'SITEFAMBIENTE', 'S', 'HOMOLOGACAO') matching (ID_TERMINAL, GRUPO, CHAVE);
-- "DÉBITO" starts the debit function, "CRÉDITO" the credit one; a card gives no change.
update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, TIPO, ID_PGTO_NFCE, ABRIR_GAVETA,
  PERMITIR_TROCO, SOLICITAR_TEF, ATIVO) values (901, 'CARTÃO DÉBITO', 'CARTÃO DÉBITO', 3, 4, 'N', 'N', 'S', 'S')
  matching (ID_FINALIZADORA);
update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, TIPO, ID_PGTO_NFCE, ABRIR_GAVETA,
  PERMITIR_TROCO, SOLICITAR_TEF, ATIVO) values (902, 'CARTÃO CRÉDITO', 'CARTÃO CRÉDITO', 3, 3, 'N', 'N', 'S', 'S')
  matching (ID_FINALIZADORA);
commit;
EOF

# The demonstration scenario with its state and call log in the script's folder.
python3 -c 'import json, sys
c = json.load(open(sys.argv[1], encoding="utf-8"))
c.update(estado="estado.json", registro="registro.jsonl")
json.dump(c, sys.stdout, ensure_ascii=False, indent=1)' testsupport/clisitef_simulator/cenario-demonstracao.json \
  > "$pasta/cenario.json"
export KESTRO_CLISITEF_CENARIO="$pasta/cenario.json"

cat <<EOF
SiTef no simulador CliSiTef ($biblioteca), cenario de demonstracao.
Formas de pagamento: CARTÃO DÉBITO e CARTÃO CRÉDITO. O menu do simulador pede "1" (A vista)
e os ultimos 4 digitos do cartao "4321"; o cancelamento da venda (Ctrl+X) estorna o cartao no simulador.
O registro das chamadas fica em $pasta/registro.jsonl.
Ao fechar o programa as formas, os dados SiTef do terminal 1 e a biblioteca sao retirados.
EOF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem sessao grafica: as janelas sao desenhadas fora da tela (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi
if [ -n "$fiscal" ]; then
  # What was built here, and the certificates beside it, as that script's own run makes them.
  KESTRO_PASTA_PROGRAMA=$bin scripts/sefaz-simulada.sh "$@"
else
  "$bin/Kestro_VevUvu" "$@"
fi
