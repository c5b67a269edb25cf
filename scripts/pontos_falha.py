#!/usr/bin/env python3
"""Runs every road's crash-point driver over its whole matrix and prints, for
each road, its runs grouped by end (road, runs, end -> points: a way out
killed at its own point shows as "pass > way-out pass"), then how many runs
each road had, how many killed a way out and how many ended in a fault.

    python3 scripts/pontos_falha.py <build dir> [<road>]

The drivers run through CTest (its fixtures start the loopback database
server), every one with KESTRO_PONTOS_FALHA_MATRIZ=1. <road>, a regular
expression over the drivers' test names after "EstradaPontosFalha."
(CorrecaoTotais, say), runs only the roads it matches.
"""
import collections
import os
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) not in (2, 3) or "--help" in argv or "-h" in argv:
        print(__doc__)
        return 2
    construcao = argv[1]
    estradas = argv[2] if len(argv) == 3 else ".*"
    with tempfile.TemporaryDirectory(prefix="kestro-pontos-falha-") as pasta:
        tabela = os.path.join(pasta, "tabela.tsv")
        env = dict(os.environ, KESTRO_PONTOS_FALHA_MATRIZ="1", KESTRO_PONTOS_FALHA_TABELA=tabela)
        r = subprocess.run(["ctest", "--test-dir", construcao, "-R", r"^EstradaPontosFalha\.(" + estradas + ")", "-j4",
                            "--output-on-failure"], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
        falhou = r.returncode != 0
        if falhou:
            sys.stdout.write(r.stdout[-6000:])
        linhas = []
        if os.path.exists(tabela):
            with open(tabela, encoding="utf-8") as f:
                linhas = [l.rstrip("\n").split("\t", 2) for l in f if l.count("\t") >= 2]
    por_estrada = collections.OrderedDict()
    for estrada, ponto, desfecho in linhas:
        por_estrada.setdefault(estrada, []).append((ponto, desfecho))
    print("| estrada | mortes | desfecho | pontos |")
    print("|---|---|---|---|")
    for estrada, pontos in por_estrada.items():
        por_desfecho = collections.OrderedDict()
        for ponto, desfecho in pontos:
            por_desfecho.setdefault(desfecho, []).append(ponto)
        for desfecho, quais in por_desfecho.items():
            print(f"| {estrada} | {len(quais)} | {desfecho} | {', '.join(quais)} |")
    print()
    print("| estrada | mortes | saidas mortas | com falha |")
    print("|---|---|---|---|")
    for estrada, pontos in por_estrada.items():
        mortos = [p for p in pontos if p[0] != "(nenhum)"]
        saidas = [p for p in mortos if " > " in p[0]]
        falhas = [p for p in mortos if "FALHA:" in p[1]]
        print(f"| {estrada} | {len(mortos)} | {len(saidas)} | {len(falhas)} |")
    return 1 if falhou else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
