#!/usr/bin/env python3
"""Pages the engine writes in each step of the fiscal store, by kind.

Runs kestro_nfce_queue_bench under strace with --marcar-passos and --pasta,
then reads each written page of the kept database (after the run) for its
type and, for data and index pages, the table and index it belongs to. The
first documents are left out (the schema, the first allocations).

    paginas_por_passo.py BENCH [--linhas N] [--pular K]

Needs strace and isql-fb (package firebird3.0-utils). A page is counted
under the type it has at the end of the run; a multi-page write (the engine
zero-filling the file as it grows) is shown apart.
"""
import argparse
import collections
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

PAGINA = 8192
TIPOS = {1: 'cabecalho', 2: 'PIP', 3: 'TIP', 4: 'ponteiros', 6: 'raiz de indices', 8: 'blob', 9: 'geradores'}


def catalogo(banco):
    """Relation names by id and index names by (relation id, index id)."""
    sql = ("set list on; select r.rdb$relation_id as r, trim(r.rdb$relation_name) as n, "
           "coalesce(i.rdb$index_id, 0) as i, coalesce(trim(i.rdb$index_name), '-') as x from rdb$relations r "
           "left join rdb$indices i on i.rdb$relation_name = r.rdb$relation_name;")
    saida = subprocess.run(['isql-fb', '-user', 'SYSDBA', '-q', str(banco)], input=sql, capture_output=True,
                           text=True, check=True).stdout
    relacoes, indices = {}, {}
    for bloco in saida.split('\n\n'):
        campos = dict(re.findall(r'^(\w)\s+(.*?)\s*$', bloco, re.M))
        if 'R' in campos:
            relacoes[int(campos['R'])] = campos['N']
            if campos['X'] != '-':
                indices[(int(campos['R']), int(campos['I']) - 1)] = campos['X']
    return relacoes, indices


def tipo_pagina(dados, numero, relacoes, indices):
    p = dados[numero * PAGINA:(numero + 1) * PAGINA]
    if len(p) < 40:
        return 'alem do fim'
    if p[0] == 5:
        return 'dados ' + relacoes.get(struct.unpack_from('<H', p, 20)[0], '?')
    if p[0] == 7:
        relacao, _, indice, nivel = struct.unpack_from('<HHBB', p, 28)
        nome = indices.get((relacao, indice), '%s/%d' % (relacoes.get(relacao, '?'), indice))
        return 'indice ' + nome + ('' if nivel == 0 else ' (nivel %d)' % nivel)
    return TIPOS.get(p[0], 'tipo %d' % p[0])


def main():
    a = argparse.ArgumentParser()
    a.add_argument('bench')
    a.add_argument('--linhas', type=int, default=200)
    a.add_argument('--pular', type=int, default=20)
    opcoes = a.parse_args()
    with tempfile.TemporaryDirectory() as pasta:
        rastro = Path(pasta) / 'rastro'
        subprocess.run(['strace', '-f', '-qq', '-e', 'trace=pwrite64,write,openat', '-e', 'signal=none', '-o',
                        str(rastro), opcoes.bench, '--linhas', str(opcoes.linhas), '--marcar-passos', '--pasta',
                        pasta], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        banco = Path(pasta) / 'fila.fdb'
        dados = banco.read_bytes()
        relacoes, indices = catalogo(banco)
        arquivo, documento, atual = None, 0, collections.Counter()
        por_passo = collections.defaultdict(collections.Counter)
        for linha in rastro.open():
            if m := re.search(r'openat\(.*fila\.fdb".*= (\d+)$', linha):
                arquivo = m.group(1)
            elif m := re.search(r'write\(2, "passo (\w+)', linha):
                documento += m.group(1) == 'TentarReservar'
                if documento > opcoes.pular:
                    por_passo[m.group(1)].update(atual)
                atual = collections.Counter()
            elif (m := re.search(r'pwrite64\((\d+), .*, (\d+), (\d+)\) = ', linha)) and m.group(1) == arquivo:
                tamanho, inicio = int(m.group(2)), int(m.group(3)) // PAGINA
                if tamanho > PAGINA:
                    atual['arquivo crescendo (%d paginas de uma vez)' % (tamanho // PAGINA)] += tamanho // PAGINA
                else:
                    atual[tipo_pagina(dados, inicio, relacoes, indices)] += 1
    documentos = documento - opcoes.pular
    if documentos <= 0:
        sys.exit('nenhum documento depois dos %d primeiros' % opcoes.pular)
    total = 0
    for passo, contagem in por_passo.items():
        soma = sum(contagem.values())
        total += soma
        print('%-24s %6.2f paginas por documento' % (passo, soma / documentos))
        for tipo, n in contagem.most_common():
            print('    %-56s %6.2f' % (tipo, n / documentos))
    print('total %.2f paginas por documento (%d documentos)' % (total / documentos, documentos))


if __name__ == '__main__':
    main()
