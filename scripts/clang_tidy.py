#!/usr/bin/env python3
"""clang-tidy over the project's sources, with the checks of .clang-tidy.

Two scopes:
    scripts/clang_tidy.py [BUILD_DIR] --todos       every project source of the build
    scripts/clang_tidy.py [BUILD_DIR] --mudanca     the sources a change touches

"The sources a change touches" are the .cpp files of the build's compile
database changed from a base to the working tree, and the ones that include a
changed header. The base is, in order: KESTRO_TIDY_BASE (any revision); the
merge base with origin/main or main when HEAD is not on it already; the
parent of HEAD (the last commit); with no history at all (a clone of depth
one, a first commit) only what is changed and not committed yet, said in a line.

Each finding is printed once ("file:line:col: warning: ... [check]"), also when
several sources include the header it is in. Exit status 0 when clean, 1 with
findings, 2 when the build folder has no compile database or clang-tidy is
missing. BUILD_DIR defaults to build/ci under CI=true, else build/dev.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTES = (".cpp", ".cc", ".cxx")
CABECALHOS = (".h", ".hpp")
AVISO = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([\w.,-]+)\]$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def git(raiz, *args):
    r = subprocess.run(["git", "-C", raiz, *args], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else None


def revisao_existe(raiz, rev):
    return git(raiz, "rev-parse", "--verify", "--quiet", rev + "^{commit}") is not None


def base_da_mudanca(raiz, ambiente=os.environ):
    """(revision, description) the change is measured from; revision None without history."""
    pedida = ambiente.get("KESTRO_TIDY_BASE", "").strip()
    if pedida:
        if not revisao_existe(raiz, pedida):
            raise SystemExit("KESTRO_TIDY_BASE=%s nao e uma revisao deste repositorio" % pedida)
        return pedida, "KESTRO_TIDY_BASE " + pedida
    cabeca = git(raiz, "rev-parse", "HEAD")
    for ref in ("origin/main", "main"):
        if not revisao_existe(raiz, ref):
            continue
        base = git(raiz, "merge-base", "HEAD", ref)
        if base and base != cabeca:
            return base, "base comum com " + ref
    if cabeca and revisao_existe(raiz, "HEAD~1"):
        return "HEAD~1", "ultimo commit"
    return None, "sem historico: so o que ainda nao foi registrado"


def arquivos_alterados(raiz, base):
    """Paths (relative to the root) changed from base to the working tree, deleted ones left out."""
    nomes = set()
    if base:
        nomes.update((git(raiz, "diff", "--name-only", "--diff-filter=d", base) or "").splitlines())
    elif git(raiz, "rev-parse", "--verify", "--quiet", "HEAD"):
        nomes.update((git(raiz, "diff", "--name-only", "--diff-filter=d", "HEAD") or "").splitlines())
    nomes.update((git(raiz, "ls-files", "--others", "--exclude-standard") or "").splitlines())
    return sorted(n for n in nomes if n and os.path.isfile(os.path.join(raiz, n)))


def fontes_do_projeto(raiz, banco):
    """The compile database's sources inside the tree and outside the build folders."""
    construcao = os.path.join(raiz, "build") + os.sep
    vistas = []
    for entrada in banco:
        caminho = os.path.normpath(os.path.join(entrada.get("directory", ""), entrada["file"]))
        if caminho.startswith(raiz + os.sep) and not caminho.startswith(construcao) and caminho.endswith(FONTES):
            vistas.append(caminho)
    return sorted(set(vistas))


def fontes_da_mudanca(raiz, fontes, alterados):
    """The sources changed, and those that include a changed header (by its root-relative name)."""
    escolhidas = {os.path.join(raiz, a) for a in alterados if a.endswith(FONTES)} & set(fontes)
    cabecalhos = {a for a in alterados if a.endswith(CABECALHOS)}
    if cabecalhos:
        for f in fontes:
            if f in escolhidas:
                continue
            try:
                with open(f, encoding="utf-8", errors="replace") as arquivo:
                    incluidos = set(INCLUDE.findall(arquivo.read()))
            except OSError:
                continue
            if incluidos & cabecalhos:
                escolhidas.add(f)
    return sorted(escolhidas)


def filtro_cabecalhos(raiz):
    pastas = sorted(n for n in os.listdir(raiz)
                    if os.path.isdir(os.path.join(raiz, n)) and not n.startswith(".") and n not in ("build", "docs", "scripts", "cmake"))
    return "^" + re.escape(raiz) + "/(" + "|".join(pastas) + ")/"


def avisos(saida):
    """The findings of one run, as (file, line, column, text, check)."""
    for linha in saida.splitlines():
        m = AVISO.match(linha)
        if m:
            yield (m.group(1), int(m.group(2)), int(m.group(3)), m.group(4) + ": " + m.group(5), m.group(6))


def executar(programa, construcao, raiz, fonte):
    # The compiler's own warnings are g++'s business (CI makes them errors there):
    # here they neither fail a source nor hide the checks.
    r = subprocess.run([programa, "-p", construcao, "--quiet", "--header-filter=" + filtro_cabecalhos(raiz),
                        "--extra-arg=-Wno-error", "--extra-arg=-Wno-unknown-warning-option", fonte],
                       capture_output=True, text=True)
    return fonte, r.returncode, r.stdout + r.stderr


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("construcao", nargs="?")
    escopo = p.add_mutually_exclusive_group(required=True)
    escopo.add_argument("--todos", action="store_true")
    escopo.add_argument("--mudanca", action="store_true")
    p.add_argument("-j", "--tarefas", type=int, default=os.cpu_count() or 2)
    args = p.parse_args(argv)

    construcao = os.path.abspath(args.construcao or os.path.join(
        RAIZ, "build", "ci" if os.environ.get("CI") == "true" else "dev"))
    banco_arquivo = os.path.join(construcao, "compile_commands.json")
    programa = shutil.which("clang-tidy")
    if not programa:
        print("clang-tidy ausente (pacote clang-tidy)", file=sys.stderr)
        return 2
    if not os.path.isfile(banco_arquivo):
        print("sem %s: configure a construcao antes" % banco_arquivo, file=sys.stderr)
        return 2
    with open(banco_arquivo, encoding="utf-8") as f:
        fontes = fontes_do_projeto(RAIZ, json.load(f))

    if args.todos:
        escolhidas = fontes
        print("clang-tidy: %d fontes do projeto" % len(escolhidas))
    else:
        base, descricao = base_da_mudanca(RAIZ)
        escolhidas = fontes_da_mudanca(RAIZ, fontes, arquivos_alterados(RAIZ, base))
        print("clang-tidy: %d fontes tocadas pela mudanca (%s)" % (len(escolhidas), descricao))

    achados = {}
    falhas = []
    with ThreadPoolExecutor(max_workers=max(1, args.tarefas)) as grupo:
        for fonte, codigo, saida in grupo.map(lambda f: executar(programa, construcao, RAIZ, f), escolhidas):
            novos = list(avisos(saida))
            for a in novos:
                # A finding outside the tree (a system header) is the source's doing: named with it.
                if not os.path.normpath(a[0]).startswith(RAIZ + os.sep):
                    a = a[:3] + (a[3] + " (em " + os.path.relpath(fonte, RAIZ) + ")", a[4])
                achados.setdefault(a[:3] + (a[4],), a)
            # A source that does not compile is a failure of its own, not a silence.
            if codigo != 0 and not novos:
                falhas.append("%s: clang-tidy terminou com %d\n%s" % (fonte, codigo, saida[-2000:]))
    for a in sorted(achados.values()):
        caminho = os.path.normpath(a[0])
        if caminho.startswith(RAIZ + os.sep):
            caminho = os.path.relpath(caminho, RAIZ)
        print("%s:%d:%d: %s [%s]" % (caminho, a[1], a[2], a[3], a[4]))
    for f in falhas:
        print(f, file=sys.stderr)
    print("clang-tidy: %d achado(s), %d fonte(s) com falha" % (len(achados), len(falhas)))
    return 1 if achados or falhas else 0


if __name__ == "__main__":
    sys.exit(main())
