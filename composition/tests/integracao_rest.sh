#!/bin/bash
# The local REST service as another system of the shop calls it, with curl:
# the status, a refused call without the token and a product upload.
# Environment: PORTA (the service's port), TOKEN (the integration token).
set -u
base="http://127.0.0.1:${PORTA:?}"
falha() {
    echo "FALHA: $*" >&2
    exit 1
}

status=$(curl -sS --max-time 20 "$base/api/server/status") || falha "status sem resposta"
[ "$status" = '{"statuscode":200,"message":"servidor on-line"}' ] || falha "status: $status"

codigo=$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
    --data '[]' "$base/api/produto") || falha "upload sem token sem resposta"
[ "$codigo" = 401 ] || falha "upload sem token respondeu $codigo"

resposta=$(curl -sS --max-time 20 -i -X POST -H "Authorization: Bearer ${TOKEN:?}" \
    -H 'Content-Type: application/json' --data-binary @- "$base/api/produto" <<'JSON'
[{"id_produto": 990, "descricao": "SUCO INTEGRADO 1L", "unidade": "UN", "vl_unitario": 7.45,
  "aliquota_tipo": "T", "aliquota_valor": 18, "ncm": "20098990", "cst": "000", "cfop": 5102,
  "eans": [{"ean": "7891000990017", "unidade": "UN", "multiplicador": 1}]}]
JSON
) || falha "upload sem resposta"
linha=$(printf '%s\n' "$resposta" | head -1 | tr -d '\r')
[ "$linha" = "HTTP/1.1 200 OK" ] || falha "upload: $resposta"
corpo=$(printf '%s\n' "$resposta" | tr -d '\r' | sed '1,/^$/d')
[ -z "$corpo" ] || falha "upload respondeu com corpo: $corpo"
echo "OK"
