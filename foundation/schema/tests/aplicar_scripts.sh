#!/usr/bin/env bash
# Aplica os scripts UP*.SQL em bases novas, do jeito que o atualizador do PDV
# faz (ordem do nome, versao nos caracteres 3 a 6, formato antigo abaixo de
# 2093, passo protegido numa transacao so a partir dai), e confere o esquema.
#
# Uso: aplicar_scripts.sh <pasta dos scripts> [pasta copiada pelo build]
set -euo pipefail

FONTES=$(cd "${1:?informe a pasta dos scripts}" && pwd)
COPIA=${2:-}
ISQL=${ISQL:-isql-fb}
VERSAO_EXIGIDA=2210
PRIMEIRA_PROTEGIDA=2093

# As bases sao descartaveis: em memoria, quando ha, os COMMIT nao esperam o disco.
BASE_TMP=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  BASE_TMP=/dev/shm
fi
TMP=$(mktemp -d -p "$BASE_TMP")
trap 'rm -rf "$TMP"' EXIT
FALHAS=0

falhar() {
  echo "FALHA: $*" >&2
  FALHAS=$((FALHAS + 1))
}

# Roda um arquivo SQL; saida em $TMP/saida, erros em $TMP/erro.
executar() {
  local banco=$1 arquivo=$2
  local rc=0
  "$ISQL" -q -b -ch WIN1252 -i "$arquivo" "$banco" >"$TMP/saida" 2>"$TMP/erro" || rc=$?
  return $rc
}

# Como executar, mas o SQL vem da entrada padrao.
executar_sql() {
  local banco=$1
  cat >"$TMP/comando.sql"
  executar "$banco" "$TMP/comando.sql"
}

# Roda SQL que nao pode falhar nem escrever nada em stderr.
exigir_sql() {
  local contexto=$1 banco=$2
  if ! executar_sql "$banco" || [ -s "$TMP/erro" ]; then
    falhar "$contexto: $(cat "$TMP/erro")"
    return 1
  fi
}

criar_banco() {
  local banco=$1 com_controle=$2
  {
    echo "CREATE DATABASE '$banco' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
    if [ "$com_controle" = sim ]; then
      echo "CREATE TABLE TB_CONTROLE (VERSAO_BANCO INTEGER);"
      echo "COMMIT;"
      echo "INSERT INTO TB_CONTROLE (VERSAO_BANCO) VALUES (0);"
      echo "COMMIT;"
    fi
  } >"$TMP/criar.sql"
  "$ISQL" -q -b -i "$TMP/criar.sql" >/dev/null
}

# Comando que escreve VERSAO=<n>; 0 quando TB_CONTROLE ainda nao existe.
LER_VERSAO="SET HEADING OFF;
SET TERM ^ ;
EXECUTE BLOCK RETURNS (TEXTO VARCHAR(40)) AS
  DECLARE VARIABLE V INTEGER = 0;
BEGIN
  IF (EXISTS(SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'TB_CONTROLE')) THEN
    EXECUTE STATEMENT 'SELECT COALESCE(MAX(VERSAO_BANCO), 0) FROM TB_CONTROLE' INTO :V;
  TEXTO = 'VERSAO=' || V;
  SUSPEND;
END^
SET TERM ; ^"

# A ultima versao escrita na saida do ultimo comando; vazio quando nao ha.
versao_lida() {
  sed -n 's/^VERSAO=\([0-9]*\).*/\1/p' "$TMP/saida" | tail -1
}

versao() {
  local banco=$1
  echo "$LER_VERSAO" | executar_sql "$banco" || return 0
  versao_lida
}

# Passo protegido: trava a linha de versao, roda o script na mesma transacao
# (sem DDL automatico) e termina com o comando dado (COMMIT ou ROLLBACK).
passo_protegido() {
  local banco=$1 arquivo=$2 final=$3
  cat >"$TMP/protegido.sql" <<SQL
SET AUTODDL OFF;
SET HEADING OFF;
SELECT 'ANTES=' || VERSAO_BANCO FROM TB_CONTROLE WITH LOCK;
INPUT '$arquivo';
SELECT 'DEPOIS=' || VERSAO_BANCO FROM TB_CONTROLE;
$final;
$LER_VERSAO
SQL
  executar "$banco" "$TMP/protegido.sql"
}

scripts_em_ordem() {
  find "$FONTES" -maxdepth 1 -type f -iname 'UP*.SQL' -printf '%f\n' | sort -f
}

# Aplica os scripts como o atualizador. modo_ddl: auto (isql confirma cada
# DDL) ou manual (so valem os COMMIT dos proprios scripts). limite: a maior
# versao a aplicar.
aplicar() {
  local banco=$1 modo_ddl=$2 limite=${3:-$VERSAO_EXIGIDA}
  local nome v atual depois
  atual=$(versao "$banco")
  while read -r nome; do
    if ! [[ $atual =~ ^[0-9]+$ ]]; then
      falhar "versao ilegivel antes de $nome: $(cat "$TMP/erro")"
      return
    fi
    v=${nome:2:4}
    if ! [[ $v =~ ^[0-9]{4}$ ]]; then
      falhar "$nome: os caracteres 3 a 6 do nome nao sao a versao"
      continue
    fi
    v=$((10#$v))
    if ! (( atual < v && v <= VERSAO_EXIGIDA && v <= limite )); then
      continue
    fi
    if (( v < PRIMEIRA_PROTEGIDA )); then
      {
        [ "$modo_ddl" = manual ] && echo "SET AUTODDL OFF;"
        echo "INPUT '$FONTES/$nome';"
        echo "COMMIT;"
        echo "$LER_VERSAO"
      } >"$TMP/legado.sql"
      if ! executar "$banco" "$TMP/legado.sql" || [ -s "$TMP/erro" ]; then
        falhar "$nome (DDL $modo_ddl): $(cat "$TMP/erro")"
        depois=$(versao "$banco")
      else
        depois=$(versao_lida)
      fi
      [[ $depois =~ ^[0-9]+$ ]] && (( depois >= v )) || falhar "$nome nao gravou a propria versao (ficou em $depois)"
    else
      if (( atual != v - 1 )); then
        falhar "$nome exige a base em $((v - 1)), encontrou $atual"
        continue
      fi
      # Primeiro desfeito: prova que o script nao confirma nada sozinho.
      if ! passo_protegido "$banco" "$FONTES/$nome" ROLLBACK || [ -s "$TMP/erro" ]; then
        falhar "$nome: $(cat "$TMP/erro")"
        continue
      fi
      grep -q "^DEPOIS=$v\b" "$TMP/saida" || falhar "$nome nao confirmou a versao $v na transacao"
      depois=$(versao_lida)
      [[ $depois =~ ^[0-9]+$ ]] && (( depois == v - 1 )) || falhar "$nome confirmou a transacao por conta propria"
      if ! passo_protegido "$banco" "$FONTES/$nome" COMMIT || [ -s "$TMP/erro" ]; then
        falhar "$nome: $(cat "$TMP/erro")"
        depois=$(versao "$banco")
      else
        depois=$(versao_lida)
      fi
    fi
    atual=$depois
  done < <(scripts_em_ordem)
}

# Lista dos objetos do esquema, para comparar duas bases.
metadados() {
  local banco=$1
  executar_sql "$banco" <<'SQL'
SET HEADING OFF;
SELECT 'R ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
UNION ALL SELECT 'C ' || TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME)
  FROM RDB$RELATION_FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
UNION ALL SELECT 'P ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
UNION ALL SELECT 'G ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
UNION ALL SELECT 'T ' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
UNION ALL SELECT 'K ' || TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS
  WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY', 'CHECK')
    AND RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_'
UNION ALL SELECT 'I ' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$';
SQL
  grep -E '^[RCPGTKI] ' "$TMP/saida" | sed 's/[[:space:]]*$//' | sort
}

# ---------------------------------------------------------------------------
# Os arquivos: nomes com versao, sem repeticao, texto ASCII, copia do build.

if ! command -v "$ISQL" >/dev/null; then
  echo "isql do Firebird nao encontrado ($ISQL)" >&2
  exit 1
fi

versoes=$(scripts_em_ordem | cut -c3-6)
[ -n "$versoes" ] || falhar "nenhum UP*.SQL em $FONTES"
repetidas=$(echo "$versoes" | sort | uniq -d)
[ -z "$repetidas" ] || falhar "versoes repetidas: $repetidas"
echo "$versoes" | grep -qx "$VERSAO_EXIGIDA" || falhar "falta o script da versao $VERSAO_EXIGIDA"
if LC_ALL=C grep -lP '[^\x00-\x7F]' "$FONTES"/UP*.SQL >"$TMP/naoascii"; then
  falhar "scripts com caracteres fora do ASCII: $(tr '\n' ' ' <"$TMP/naoascii")"
fi
for nome in $(scripts_em_ordem); do
  v=$((10#${nome:2:4}))
  if (( v >= PRIMEIRA_PROTEGIDA )) && grep -qiE '^[[:space:]]*COMMIT' "$FONTES/$nome"; then
    falhar "$nome e passo protegido e nao pode ter COMMIT"
  fi
done
if [ -n "$COPIA" ]; then
  if ! diff -r <(cd "$FONTES" && ls UP*.SQL | sort) <(cd "$COPIA" 2>/dev/null && ls UP*.SQL | sort) >/dev/null; then
    falhar "a pasta $COPIA nao tem os mesmos scripts da fonte (rode o build)"
  else
    for nome in $(cd "$FONTES" && ls UP*.SQL); do
      cmp -s "$FONTES/$nome" "$COPIA/$nome" || falhar "copia desatualizada: $COPIA/$nome"
    done
  fi
fi

# ---------------------------------------------------------------------------
# Base A: TB_CONTROLE criada pelo atualizador com 0, DDL confirmado pelo isql.
# Base B: sem TB_CONTROLE e sem DDL automatico: o esquema tem de sair igual.

A="$TMP/a.fdb"
B="$TMP/b.fdb"
C="$TMP/c.fdb"
D="$TMP/d.fdb"
criar_banco "$A" sim
criar_banco "$B" nao
aplicar "$A" auto $((PRIMEIRA_PROTEGIDA - 1))
cp "$A" "$C"
cp "$A" "$D"
aplicar "$A" auto
aplicar "$B" manual
[ "$(versao "$A")" = "$VERSAO_EXIGIDA" ] || falhar "base A terminou na versao $(versao "$A")"
[ "$(versao "$B")" = "$VERSAO_EXIGIDA" ] || falhar "base B terminou na versao $(versao "$B")"
metadados "$A" >"$TMP/meta_a"
metadados "$B" >"$TMP/meta_b"
if ! diff "$TMP/meta_a" "$TMP/meta_b" >"$TMP/meta_diff"; then
  falhar "esquemas diferentes conforme o modo de DDL:"$'\n'"$(head -40 "$TMP/meta_diff")"
fi
exigir_sql "linha de controle" "$A" <<'SQL' && grep -q '^LINHAS=1\b' "$TMP/saida" || falhar "TB_CONTROLE deve ter uma linha"
SET HEADING OFF;
SELECT 'LINHAS=' || COUNT(*) FROM TB_CONTROLE;
SQL

# Uma segunda passagem nao roda nada: a base ja esta na versao exigida.
cp "$TMP/meta_a" "$TMP/meta_a_antes"
aplicar "$A" auto
metadados "$A" >"$TMP/meta_a"
cmp -s "$TMP/meta_a" "$TMP/meta_a_antes" || falhar "segunda passagem alterou o esquema"

# ---------------------------------------------------------------------------
# Bases C e D (copias de A antes do passo protegido): um script antigo que
# deixou de criar um objeto, ou uma coluna, nao pode terminar em 2210; o passo
# recusa apontando o que falta e a base fica em 2209.

exigir_recusa_incompleto() {
  local banco=$1 retirar=$2 falta=$3
  printf '%s\nCOMMIT;\n' "$retirar" | exigir_sql "retirar $falta" "$banco" || true
  if passo_protegido "$banco" "$FONTES/UP$VERSAO_EXIGIDA.SQL" COMMIT; then
    falhar "passo $VERSAO_EXIGIDA aceitou esquema sem $falta"
  elif ! grep -q "falta $falta" "$TMP/erro"; then
    falhar "passo $VERSAO_EXIGIDA falhou sem apontar $falta: $(cat "$TMP/erro")"
  fi
  [ "$(versao "$banco")" = "$((VERSAO_EXIGIDA - 1))" ] || falhar "base sem $falta saiu da versao $((VERSAO_EXIGIDA - 1))"
}
exigir_recusa_incompleto "$C" "DROP PROCEDURE PR_FINALIZADORA_CONS;" PR_FINALIZADORA_CONS
exigir_recusa_incompleto "$D" "ALTER TABLE TB_PDV_PAGAMENTO DROP APROVADO_EM;" TB_PDV_PAGAMENTO.APROVADO_EM

# ---------------------------------------------------------------------------
# Consultas, padroes e visoes sobre um cadastro pequeno (base A).

exigir_sql "cadastro de teste" "$A" <<'SQL' || true
INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ATIVO, REFERENCIA)
  VALUES (10, 'Arroz tipo 1', 'UN', 10, 5, 'T', 'S', NULL);
INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ATIVO, REFERENCIA)
  VALUES (20, 'Feijao preto', 'UN', 8.5, 3, 'T', 'S', '7891000100103');
INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ATIVO, REFERENCIA, PIS_CST)
  VALUES (123, 'Acucar 1kg', 'KG', 4.99, 10, 'FF', 'S', 'REF-123', '01');
INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ATIVO)
  VALUES (30, 'Servico de entrega', 'UN', 5, 7, 'S', 'S');
INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ATIVO)
  VALUES (40, 'arroz integral', 'UN', 12, 1, 'T', 'N');
INSERT INTO TB_PRODUTO_EAN (ID_PRODUTO, EAN) VALUES (10, '7891000100103');
INSERT INTO TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) VALUES (123, '17891000000012', 6);
INSERT INTO TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) VALUES (20, 'ALT-20');
INSERT INTO TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) VALUES (1, 10, 'AZUL', 'M', 2);
INSERT INTO TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) VALUES (1, 'DINHEIRO', 1);
INSERT INTO TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, SOLICITAR_TEF) VALUES (2, 'CARTAO SITEF', 3, 'S');
INSERT INTO TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE) VALUES (3, 'CREDITO POS', 3, 3);
INSERT INTO TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ATIVO) VALUES (4, 'CHEQUE', 2, 'N');
INSERT INTO TB_ECF (ECF_ID, TIPO) VALUES (1, 'NFCE');
INSERT INTO TB_CUPOM (ECF, DT_EMISSAO, DT_MOVIMENTO, ID_OPERADOR) VALUES (1, '2026-03-02 10:00:00', '2026-03-02', 5);
INSERT INTO TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, EAN, UNIDADE, QUANTIDADE, VL_UNITARIO, VL_TOTAL)
  VALUES (1, '2026-03-02 10:00:00', 1, 10, '7891000100103', 'UN', 2, 10, 20);
INSERT INTO TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, VL_LIQUIDO)
  VALUES (1, '2026-03-02 10:00:00', 1, 20, 20);
INSERT INTO TB_DAV (ID_DAV, SITUACAO, DT_CADASTRO, VL_TOTAL) VALUES (7, 'L', '2026-03-01 09:00:00', 19);
INSERT INTO TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, VL_DESCONTO, ALIQUOTA_TIPO)
  VALUES (7, 1, 10, 2, 10, 1, 'T');
INSERT INTO TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, CANCELADO, ALIQUOTA_TIPO)
  VALUES (7, 2, 123, 1, 5, 'S', 'FF');
INSERT INTO TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, ALIQUOTA_TIPO)
  VALUES (7, 3, 30, 1, 5, 'S');
INSERT INTO TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, DADOS_HISTORICOS)
  VALUES ('00000000-0000-0000-0000-000000000001', 'ABERTURA-1', 1, 5, 'CONCLUIDA', '2026-03-02 10:00:00', '{}');
INSERT INTO TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA)
  VALUES ('00000000-0000-0000-0000-0000000000F1', '00000000-0000-0000-0000-000000000001');
INSERT INTO TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA)
  VALUES ('00000000-0000-0000-0000-0000000000D1', '00000000-0000-0000-0000-0000000000F1');
INSERT INTO TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO)
  VALUES ('ABERTURA-1', '00000000-0000-0000-0000-000000000001',
          'ef4bd62a96a28317ac1dc62bbbeb2cb90d7a35d303a802bbe49852c5f5aebfbf', 0);
INSERT INTO TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) VALUES (1, 'PDV', 'IMPRIMIRLOGO', 'B', '1');
INSERT INTO TB_PDV_PREVENDA_CONTROLE (ID_PREVENDA) VALUES (55);
INSERT INTO TB_PDV_ORIGEM_PENDENCIA (ID_VENDA, TIPO, ID_ORIGEM, REVISAO_ORIGEM)
  VALUES ('00000000-0000-0000-0000-000000000001', 'DAV', 7, 3);
INSERT INTO TB_CAIXA_TURNO (CAIXA_ID, DTHR_ABERTURA) VALUES (1, '2026-03-02 08:00:00');
INSERT INTO TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, VALOR, ECF)
  SELECT MAX(ID), 'C', 20, 1 FROM TB_CAIXA_TURNO;
COMMIT;
INSERT INTO TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, MODO_ROBO, ECF_DATA_BITS, ECF_CONTROLE_FLUXO, ECF_LINHAS_ENTRE_CUPOM)
  SELECT 7, 'NFCE', 'N', 8, 'hsNenhum', 6 FROM RDB$DATABASE
   WHERE NOT EXISTS (SELECT 1 FROM TB_ECF_CONFIGURACAO WHERE ID_CONFIGURACAO = 7);
INSERT INTO TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, MODO_ROBO, ECF_DATA_BITS, ECF_CONTROLE_FLUXO, ECF_LINHAS_ENTRE_CUPOM)
  SELECT 7, 'NFCE', 'N', 8, 'hsNenhum', 6 FROM RDB$DATABASE
   WHERE NOT EXISTS (SELECT 1 FROM TB_ECF_CONFIGURACAO WHERE ID_CONFIGURACAO = 7);
COMMIT;
SQL

exigir_sql "consultas" "$A" <<'SQL' || true
SET HEADING OFF;
SELECT 'codigo_ean=' || COALESCE((SELECT ID_PRODUTO || '/' || MULTIPLICADOR || '/' || POSSUI_GRADE || '/' || PIS_CST || '/' || QT_ESTOQUE
  FROM PR_PRODUTO_CODIGO_CONS('7891000100103')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_caixa=' || COALESCE((SELECT ID_PRODUTO || '/' || MULTIPLICADOR || '/' || POSSUI_GRADE || '/' || PIS_CST
  FROM PR_PRODUTO_CODIGO_CONS(' 17891000000012 ')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_etiqueta=' || COALESCE((SELECT ID_PRODUTO || '/' || MULTIPLICADOR
  FROM PR_PRODUTO_CODIGO_CONS('0123')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_referencia=' || COALESCE((SELECT ID_PRODUTO FROM PR_PRODUTO_CODIGO_CONS('REF-123')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_ref_adicional=' || COALESCE((SELECT ID_PRODUTO FROM PR_PRODUTO_CODIGO_CONS('ALT-20')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_servico=' || COALESCE((SELECT ID_PRODUTO || '/' || QT_ESTOQUE FROM PR_PRODUTO_CODIGO_CONS('30')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_inativo=' || COALESCE((SELECT ID_PRODUTO || '/' || ATIVO FROM PR_PRODUTO_CODIGO_CONS('40')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_inexistente=' || COALESCE((SELECT ID_PRODUTO FROM PR_PRODUTO_CODIGO_CONS('999')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_vazio=' || COALESCE((SELECT ID_PRODUTO FROM PR_PRODUTO_CODIGO_CONS('  ')), 'nada') FROM RDB$DATABASE;
SELECT 'codigo_enorme=' || COALESCE((SELECT ID_PRODUTO FROM PR_PRODUTO_CODIGO_CONS('12345678901234567890123456789')), 'nada') FROM RDB$DATABASE;
SELECT 'busca_descricao=' || COALESCE((SELECT LIST(ID_PRODUTO, ',') FROM (SELECT ID_PRODUTO FROM PR_PRODUTO_CONS('ARROZ'))), 'nada') FROM RDB$DATABASE;
SELECT 'busca_codigo=' || COALESCE((SELECT LIST(ID_PRODUTO, ',') FROM (SELECT ID_PRODUTO FROM PR_PRODUTO_CONS('7891000100103'))), 'nada') FROM RDB$DATABASE;
SELECT 'busca_exata=' || COALESCE((SELECT LIST(ID_PRODUTO, ',') FROM (SELECT ID_PRODUTO FROM PR_PRODUTO_CONS('~CODIGO_EXATO~123'))), 'nada') FROM RDB$DATABASE;
SELECT 'busca_exata_texto=' || COALESCE((SELECT LIST(ID_PRODUTO, ',') FROM (SELECT ID_PRODUTO FROM PR_PRODUTO_CONS('~CODIGO_EXATO~arroz'))), 'nada') FROM RDB$DATABASE;
SELECT 'busca_servico=' || COALESCE((SELECT LIST(ID_PRODUTO || '/' || QT_ESTOQUE, ',') FROM (SELECT ID_PRODUTO, QT_ESTOQUE FROM PR_PRODUTO_CONS('entrega'))), 'nada') FROM RDB$DATABASE;
SELECT 'finalizadoras_sem_tef=' || COALESCE((SELECT LIST(ID_FINALIZADORA, ',') FROM (SELECT ID_FINALIZADORA FROM PR_FINALIZADORA_CONS('N'))), 'nada') FROM RDB$DATABASE;
SELECT 'finalizadoras_com_tef=' || COALESCE((SELECT LIST(ID_FINALIZADORA, ',') FROM (SELECT ID_FINALIZADORA FROM PR_FINALIZADORA_CONS('S'))), 'nada') FROM RDB$DATABASE;
SELECT 'pendencia_nova=' || ESTADO || '/' || VERSAO_RESERVA || '/' || TENTATIVAS || '/'
       || IIF(PROXIMA_EXECUCAO IS NULL OR CRIADA_EM IS NULL, 'sem data', 'com data')
  FROM TB_PDV_FISCAL_PENDENCIA;
SELECT 'documento_novo=' || ESTADO || '/' || RECONSTRUIR FROM TB_PDV_FISCAL_DOCUMENTO;
SELECT 'configuracao_nova=' || REVISAO || '/' || IIF(ALTERADO_EM IS NULL, 'sem data', 'com data') FROM TB_PDV_CONFIGURACAO;
SELECT 'prevenda_nova=' || ESTADO || '/' || TENTATIVAS || '/' || IIF(PROXIMA_EXECUCAO IS NULL, 'sem data', 'com data')
  FROM TB_PDV_PREVENDA_CONTROLE;
SELECT 'origem_nova=' || DESTINO || '/' || ESTADO || '/' || TENTATIVAS FROM TB_PDV_ORIGEM_PENDENCIA;
SELECT 'movimento_turno=' || IIF(M.ID IS NULL, 'sem id', 'com id') || '/' || IIF(M.ID_TURNO = T.ID, 'turno', 'outro')
  FROM TB_CAIXA_TURNO_MOVIMENTO M CROSS JOIN TB_CAIXA_TURNO T;
SELECT 'configuracao_terminal=' || COUNT(*) || '/' || MAX(CONTROLAR_TURNO) || '/' || MAX(TEF_SITEF)
  FROM TB_ECF_CONFIGURACAO WHERE ID_CONFIGURACAO = 7;
SELECT 'cupom_item=' || DESCRICAO || '/' || QUANTIDADE || '/' || VL_TOTAL FROM VW_CUPOM_ITEM WHERE ECF = 1;
SELECT 'cupom_finalizadora=' || DESCRICAO || '/' || VL_LIQUIDO FROM VW_CUPOM_FINALIZADORA WHERE ECF = 1;
SELECT 'cupom_novo=' || SITUACAO || '/' || CANCELADO FROM TB_CUPOM WHERE ECF = 1;
SELECT 'vw_cupom=' || COUNT(*) || '/' || MAX(CANCELADO) FROM VW_CUPOM WHERE ECF = 1;
SELECT 'tabprod=' || COUNT(*) || '/' || MIN(TIPO_ARREDONDAMENTO) || '/' || MIN(TIPO_PRODUCAO) FROM PR_FISCAL_TABPROD;
SELECT 'estoque_paf=' || (SELECT COUNT(*) FROM TB_ESTOQUE_PAF) || '/' || (SELECT COUNT(*) FROM TB_PRODUTO)
  FROM RDB$DATABASE;
SELECT 'dav=' || ID_VENDEDOR || '/' || CLIENTE_SITUACAO || '/' || VL_PRODUTOS || '/' || VL_SERVICOS || '/'
       || VL_DESCONTOS || '/' || VL_TOTAL || '/' || TITULO || '/' || IMPRESSO
  FROM VW_DAV WHERE ID_DAV = 7;
SELECT 'dav_itens=' || LIST(ID_ITEM || ':' || VL_TOTAL || ':' || CANCELADO, ',')
  FROM (SELECT ID_ITEM, VL_TOTAL, CANCELADO FROM VW_DAV_ITEM WHERE ID_DAV = 7 ORDER BY ID_ITEM);
SELECT 'parametros=' || COUNT(*) || '/' || MAX(VENDA_QTDE_ZERO) || '/' || MAX(CONFIRMA_SUPERVISOR)
  FROM TB_ECF_PARAMETRO WHERE ID_PARAMETRO = 1;
SELECT 'ufs=' || COUNT(*) || '/' || SUM(IIF(COD_IBGE IS NULL, 1, 0)) FROM TB_UF;
SELECT 'uf_sp=' || OCTET_LENGTH(DESCRICAO) || '/' || IIF(DESCRICAO = 'S' || ASCII_CHAR(227) || 'o Paulo', 'ok', 'errado')
  FROM TB_UF WHERE UF = 'SP';
SQL
grep -E '^[a-z_]+=' "$TMP/saida" | sed 's/[[:space:]]*$//' >"$TMP/obtido"
cat >"$TMP/esperado" <<'TXT'
codigo_ean=10/1/1/07/5.0000
codigo_caixa=123/6/0/01
codigo_etiqueta=123/1
codigo_referencia=123
codigo_ref_adicional=20
codigo_servico=30/0.0000
codigo_inativo=40/N
codigo_inexistente=nada
codigo_vazio=nada
codigo_enorme=nada
busca_descricao=40,10
busca_codigo=10,20
busca_exata=123
busca_exata_texto=nada
busca_servico=30/0.0000
finalizadoras_sem_tef=1,3
finalizadoras_com_tef=1,2,3
pendencia_nova=PENDENTE/0/0/com data
documento_novo=RESERVADO/0
configuracao_nova=0/com data
prevenda_nova=LIVRE/0/com data
origem_nova=F/PENDENTE/0
movimento_turno=com id/turno
configuracao_terminal=1/N/N
cupom_item=Arroz tipo 1/2.0000/20.00
cupom_finalizadora=DINHEIRO/20.00
cupom_novo=A/N
vw_cupom=1/N
tabprod=5/A/T
estoque_paf=5/5
dav=0/B/20.00/5.00/1.00/19.00/Orcamento/N
dav_itens=1:19.00:N,2:5.00:S,3:5.00:N
parametros=1/S/N
ufs=27/0
uf_sp=9/ok
TXT
if ! diff -u "$TMP/esperado" "$TMP/obtido" >"$TMP/diff"; then
  falhar "consultas diferentes do esperado:"$'\n'"$(cat "$TMP/diff")"
fi

# Regras que o banco garante: cada comando deve ser recusado pela restricao.
# Um comando por linha, todos numa sessao; o isql diz a linha de cada erro.
casos() {
  cat <<'CASOS'
UQ_PDV_VENDA_CHAVE|INSERT INTO TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, DADOS_HISTORICOS) VALUES ('00000000-0000-0000-0000-000000000002', 'ABERTURA-1', 1, 5, 'EDICAO', CURRENT_TIMESTAMP, '{}');
CK_PDV_VENDA_ESTADO|INSERT INTO TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, DADOS_HISTORICOS) VALUES ('00000000-0000-0000-0000-000000000003', 'ABERTURA-3', 1, 5, 'ABERTA', CURRENT_TIMESTAMP, '{}');
PK_PDV_COMANDO|INSERT INTO TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO) VALUES ('ABERTURA-1', '00000000-0000-0000-0000-000000000001', 'db9aea16d3041cebec319e7dd1b8dd8b225fffeba18cfc3b8c3894b34de7c725', 1);
CK_PDV_COMANDO_ASSINATURA|INSERT INTO TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO) VALUES ('ITEM-1', '00000000-0000-0000-0000-000000000001', 'abc', 1);
UQ_PDV_FISCAL_PENDENCIA_VENDA|INSERT INTO TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) VALUES ('00000000-0000-0000-0000-0000000000F2', '00000000-0000-0000-0000-000000000001');
FK_PDV_PAGAMENTO_VENDA|INSERT INTO TB_PDV_PAGAMENTO (ID, ID_VENDA, ESTADO, VALOR) VALUES ('00000000-0000-0000-0000-0000000000A1', 'NAO-EXISTE', 'CRIADO', 10);
CK_PDV_PAGAMENTO_ESTADO|INSERT INTO TB_PDV_PAGAMENTO (ID, ID_VENDA, ESTADO, VALOR) VALUES ('00000000-0000-0000-0000-0000000000A2', '00000000-0000-0000-0000-000000000001', 'PAGO', 10);
CK_PDV_CONFIGURACAO_GRUPO|INSERT INTO TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) VALUES (1, 'pdv', 'X', 'S', '');
CK_PDV_CONFIGURACAO_CHAVE|INSERT INTO TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) VALUES (1, 'PDV', 'A=B', 'S', '');
CK_PDV_CONFIGURACAO_TERMINAL|INSERT INTO TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) VALUES (1000, 'PDV', 'X', 'S', '');
CK_ECF_ID|INSERT INTO TB_ECF (ECF_ID, TIPO) VALUES (0, 'NFCE');
CK_PDV_FISCAL_DOCUMENTO_ESTADO|UPDATE TB_PDV_FISCAL_DOCUMENTO SET ESTADO = 'ENVIADO';
CK_PDV_ORIGEM_PENDENCIA_DESTINO|UPDATE TB_PDV_ORIGEM_PENDENCIA SET DESTINO = 'X';
CK_CAIXA_TURNO_MOV_TIPO|UPDATE TB_CAIXA_TURNO_MOVIMENTO SET TIPO = 'Z';
CASOS
}
casos | cut -d'|' -f2- >"$TMP/casos.sql"
echo "ROLLBACK;" >>"$TMP/casos.sql"
"$ISQL" -q -ch WIN1252 -i "$TMP/casos.sql" "$A" >/dev/null 2>"$TMP/erro" || true
linha=0
while IFS='|' read -r restricao comando; do
  linha=$((linha + 1))
  # O bloco de erro de cada comando termina em "After line N in file ...",
  # N sendo a linha anterior ao comando.
  awk -v n="$((linha - 1))" '/^After line/ { if ($3 == n) { print bloco; exit } bloco = ""; next }
                     { bloco = bloco $0 "\n" }' "$TMP/erro" >"$TMP/erro_caso"
  if [ ! -s "$TMP/erro_caso" ]; then
    falhar "aceito, mas devia violar $restricao: $comando"
  elif ! grep -q "$restricao" "$TMP/erro_caso"; then
    falhar "recusado sem $restricao: $comando => $(cat "$TMP/erro_caso")"
  fi
done < <(casos)

if (( FALHAS > 0 )); then
  echo "$FALHAS falha(s)" >&2
  exit 1
fi
echo "Esquema aplicado e conferido: versao $VERSAO_EXIGIDA."
