#!/usr/bin/env bash
# Starts the project's SEFAZ simulator on loopback and the checkout program
# pointed at it (the arguments go to the program, e.g. /CONFIG). On the first
# run it makes test certificates under build/dev/sefaz-simulada: a CA that can
# vouch only for localhost, the simulator's certificate for localhost and the
# shop's A1 certificate (CNPJ 11.222.333/0001-81) with a password and a CSC of
# its own. Each run puts beside the program the published schemas (SCHEMAS),
# the shop's certificate (CERTIFICADOS) and a service table
# (KestroNFeServicos.ini) that sends São Paulo's homologation services to the
# simulator, and adds the test CA to the system's trusted authorities
# (update-ca-certificates), which is what the program trusts. When the program
# ends, the simulator stops, the test CA leaves the trusted authorities and the
# service table is removed (the program goes back to its built-in table).
#   scripts/sefaz-simulada.sh [program arguments]      (as root, like run.sh)
# KESTRO_PASTA_PROGRAMA names another folder holding Kestro_VevUvu and
# kestro_sefaz_simulator (nothing is built then); the certificates live in
# sefaz-simulada beside that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${KESTRO_PASTA_PROGRAMA:-}" ]; then
  bin=$KESTRO_PASTA_PROGRAMA
else
  scripts/setup.sh dev
  bin=build/dev/bin
fi
pasta="$(dirname "$bin")/sefaz-simulada"
# This run's own name among the system's authorities (made when it is added):
# another run on this machine neither replaces nor removes it.
ac_sistema=
# The bundle and its links only: the program reads the bundle, and no other
# store (Java's keystore hook) is given the test CA.
# --fresh rebuilds the links, so the test CA leaves none dangling behind it;
# one run at a time rebuilds them, so none loses another's CA.
atualizar_autoridades() {
  flock /run/lock/kestro-sefaz-simulada.lock \
    update-ca-certificates --fresh --hooksdir "$pasta/sem-ganchos" >/dev/null 2>&1
}
cnpj=11222333000181
mkdir -p "$pasta/sem-ganchos"
chmod 700 "$pasta"

if [ ! -f "$pasta/empresa.pfx" ]; then
  echo "Gerando os certificados de teste em $pasta"
  (
    cd "$pasta"
    umask 077
    # Trusted by the whole system while the program runs: its names are
    # confined to this machine's loopback.
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/C=BR/O=Kestro/CN=AC SEFAZ SIMULADA KESTRO" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -addext "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255" \
      -keyout ac.key -out ac.pem 2>/dev/null
    emitir() { # name, subject, extensions
      openssl req -newkey rsa:2048 -nodes -subj "$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
      printf '%s\n' "$3" > "$1.ext"
      openssl x509 -req -in "$1.csr" -CA ac.pem -CAkey ac.key -CAcreateserial -days 1825 -extfile "$1.ext" \
        -out "$1.pem" 2>/dev/null
      rm -f "$1.csr" "$1.ext"
    }
    emitir servidor "/C=BR/O=SEFAZ Simulada/CN=localhost" \
      "basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1"
    emitir empresa "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=LOJA DEMONSTRACAO:$cnpj" \
      "basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage=clientAuth,emailProtection
subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:$cnpj"
    openssl rand -hex 8 > senha-certificado.txt
    openssl rand -hex 16 | tr a-f A-F > csc.txt
    openssl pkcs12 -export -inkey empresa.key -in empresa.pem -certfile ac.pem -name "LOJA DEMONSTRACAO" \
      -passout "file:senha-certificado.txt" -out empresa.pfx
    rm -f empresa.key
  )
fi
senha=$(cat "$pasta/senha-certificado.txt")
csc=$(cat "$pasta/csc.txt")

# What the program reads beside itself.
rm -rf "$bin/SCHEMAS"
cp -r nfce/schemas/PL_010_V1.30 "$bin/SCHEMAS"
mkdir -p "$bin/CERTIFICADOS"
cp "$pasta/empresa.pfx" "$bin/CERTIFICADOS/demonstracao-sefaz-simulada.pfx"

# The simulator keeps what it authorised in estado.json; its input stays open
# while the program runs (the end of its input stops it).
mkdir -p "$pasta/requisicoes"
rm -f "$pasta/simulador.log"
entrada=$(mktemp -u)
mkfifo "$entrada"
"$bin/kestro_sefaz_simulator" --certificado "$pasta/servidor.pem" --chave "$pasta/servidor.key" \
  --ac-clientes "$pasta/ac.pem" --schemas nfce/schemas/PL_010_V1.30 --estado "$pasta/estado.json" \
  --csc "$cnpj:1:$csc" --pasta-requisicoes "$pasta/requisicoes" <"$entrada" >"$pasta/simulador.log" 2>&1 &
simulador=$!
exec 3>"$entrada"
rm -f "$entrada"
encerrar() {
  echo sair >&3 2>/dev/null || true
  exec 3>&-
  wait "$simulador" 2>/dev/null || true
  rm -f "$bin/KestroNFeServicos.ini"
  if [ -n "$ac_sistema" ] && [ -f "$ac_sistema" ]; then
    rm -f "$ac_sistema"
    atualizar_autoridades || true
  fi
}
trap encerrar EXIT

# The program trusts the system's authorities only.
ac_sistema=$(mktemp --suffix=.crt /usr/local/share/ca-certificates/kestro-sefaz-simulada-XXXXXXXX)
cp "$pasta/ac.pem" "$ac_sistema"
chmod 644 "$ac_sistema"
atualizar_autoridades
porta=
for _ in $(seq 100); do
  porta=$(sed -n 's/^PORTA //p' "$pasta/simulador.log")
  [ -n "$porta" ] && break
  kill -0 "$simulador" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$porta" ]; then
  echo "O simulador da SEFAZ nao iniciou:" >&2
  cat "$pasta/simulador.log" >&2
  exit 1
fi

# São Paulo's homologation services at the simulator, in front of the built-in table.
{
  echo "[NFCe_SP_H]"
  for par in NfeAutorizacao_4.00=NFeAutorizacao4 NfeRetAutorizacao_4.00=NFeRetAutorizacao4 \
             NfeInutilizacao_4.00=NFeInutilizacao4 NfeConsultaProtocolo_4.00=NFeConsultaProtocolo4 \
             NfeStatusServico_4.00=NFeStatusServico4 RecepcaoEvento_1.00=NFeRecepcaoEvento4; do
    echo "${par%%=*}=https://localhost:$porta/ws/${par#*=}.asmx"
  done
  echo
  cat nfce/sefaz/servicos/KestroNFeServicos.ini
} > "$bin/KestroNFeServicos.ini"

cat <<EOF
SEFAZ simulada em https://localhost:$porta (registro em $pasta/simulador.log).
Para tornar este caixa fiscal, na central de configuracoes (/CONFIG):
  Caixa e venda > Modo de operacao deste caixa: NFC-e
  NFC-e > Ambiente fiscal: Homologacao; UF de emissao: SP
  NFC-e > Identificador do CSC: 000001; Token CSC: $csc
  NFC-e > Senha do certificado: $senha; Selecionar certificado... (LOJA DEMONSTRACAO)
  Salvar alteracoes; o novo modo vale a partir da proxima abertura.
Os comprovantes e o DANFE vao para $bin/impressao-demonstracao.txt.
EOF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem sessao grafica: as janelas sao desenhadas fora da tela (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi
"$bin/Kestro_VevUvu" "$@"
