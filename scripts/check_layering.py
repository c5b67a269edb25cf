#!/usr/bin/env python3
"""Layering check of the source tree.

Compares every file's project includes with the dependencies its CMake
target declares, and applies the layer order by folder:

    foundation < sale < nfce < {checkout, printing, payments, cash,
    cancellation, econf, backoffice, webservice, fiscal_files,
    fiscal_maintenance, tools} < composition

nfce holds, from the bottom: nfce/xml, nfce/document, nfce/sefaz,
nfce/emission, nfce/queue, nfce/printing, nfce/legacy, nfce/corrections,
nfce/pending and nfce/regularization (the CMake dependencies order them).

A file may include what its own target holds and what the targets it links
offer (a PUBLIC dependency passes on to whoever links it; a PRIVATE one does
not). On top of that, whatever the CMakeLists say:
  - nothing includes a higher layer; nothing outside composition/ includes it;
  - testsupport/ is for test code only (tests/, bench/, benchmarks/ folders
    and testsupport/ itself);
  - a tests/ folder belongs to its area: only that area's tests and
    benchmarks include it, and they share its helpers whatever target
    compiles them;
  - an internal/ folder belongs to the folder that holds it;
  - a target's declared dependencies point down the layers too;
  - an area's CMakeLists add its tests, bench and source subfolders without
    an EXISTS or IS_DIRECTORY guard on the source tree (a folder whose list
    was deleted must fail the configure, not drop its suite); the area
    switches of the top-level CMakeLists and of testsupport/ stay.
Areas that do not exist yet simply have no files; their folder decides their
layer once they land.

The targets come from <build>/kestro_camadas.json, which every configure
writes (cmake/KestroCamadas.cmake).

Usage:
    scripts/check_layering.py [BUILD_DIR]      (default: the newest configured build/*)
Exit status 0 when clean, 1 with one "file:line: message" line per fault,
2 when the build folder has not been configured.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import PurePosixPath

SUBSISTEMAS = {
    "checkout", "printing", "payments", "cash", "cancellation", "econf", "backoffice", "webservice",
    "fiscal_files", "fiscal_maintenance", "tools",
}
CAMADAS = {"foundation": 0, "sale": 1, "nfce": 2, **{s: 3 for s in SUBSISTEMAS}, "composition": 4}
NOMES_CAMADAS = ["foundation", "sale", "nfce", "subsystems", "composition"]
TOPOS = set(CAMADAS) | {"testsupport"}
PASTAS_TESTE = {"tests", "bench", "benchmarks"}
EXTENSOES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def topo(rel):
    return rel.split("/", 1)[0]


def camada(rel):
    return CAMADAS.get(topo(rel))


def area_de(rel):
    """The subsystem or sub-area a file belongs to for messages ("nfce/sefaz")."""
    partes = rel.split("/")
    if partes[0] in SUBSISTEMAS or partes[0] in ("sale", "composition", "testsupport"):
        return partes[0]
    return "/".join(partes[:2]) if len(partes) > 2 else partes[0]


def eh_codigo_teste(rel):
    partes = rel.split("/")
    return partes[0] == "testsupport" or any(p in PASTAS_TESTE for p in partes[:-1])


def area_de_teste(rel):
    """The folder whose tests/, bench/ or benchmarks/ folder holds the file, or None."""
    partes = rel.split("/")[:-1]
    for i, p in enumerate(partes):
        if p in PASTAS_TESTE:
            return "/".join(partes[:i])
    return None


def prefixo_antes(rel, pasta):
    """The path up to (not including) the first component named `pasta`, or None."""
    partes = rel.split("/")[:-1]
    if pasta not in partes:
        return None
    return "/".join(partes[: partes.index(pasta)])


class Arvore:
    def __init__(self, fontes, alvos):
        self.fontes = os.path.realpath(fontes)
        self.alvos = alvos
        self.por_arquivo = {}  # rel -> set(targets listing it)
        self.por_pasta = {}  # rel dir -> set(targets with a listed file there)
        for nome, alvo in alvos.items():
            for f in alvo["fontes"]:
                rel = self.relativo(f)
                if rel is None:
                    continue  # generated in the build tree
                self.por_arquivo.setdefault(rel, set()).add(nome)
                self.por_pasta.setdefault(os.path.dirname(rel), set()).add(nome)
        self._permitidos = {}

    def relativo(self, caminho):
        real = os.path.realpath(caminho)
        if real != self.fontes and not real.startswith(self.fontes + os.sep):
            return None
        return os.path.relpath(real, self.fontes).replace(os.sep, "/")

    def donos(self, rel):
        """Targets a file belongs to, and whether it is compiled by them."""
        if rel in self.por_arquivo:
            return self.por_arquivo[rel], True
        base, _ = os.path.splitext(rel)
        for ext in (".cpp", ".cc", ".cxx"):
            if base + ext in self.por_arquivo:
                return self.por_arquivo[base + ext], False
        pasta = os.path.dirname(rel)
        while True:
            if pasta in self.por_pasta:
                return self.por_pasta[pasta], False
            if not pasta:
                return set(), False
            pasta = os.path.dirname(pasta)

    @staticmethod
    def _nomes(lista, publica):
        for item in lista:
            if item.startswith("$<LINK_ONLY:"):
                if publica:
                    continue  # a private dependency of a static library
                item = item[len("$<LINK_ONLY:"):-1]
            if item.startswith("$<"):
                continue
            yield item

    def _interface(self, nome, vistos):
        if nome in vistos or nome not in self.alvos:
            return
        vistos.add(nome)
        for dep in self._nomes(self.alvos[nome]["interface"], True):
            self._interface(dep, vistos)

    def permitidos(self, nome):
        if nome not in self._permitidos:
            vistos = set()
            for dep in self._nomes(self.alvos[nome]["ligacoes"], False):
                self._interface(dep, vistos)
            vistos.add(nome)
            self._permitidos[nome] = vistos
        return self._permitidos[nome]


def _arquivos(fontes):
    try:
        saida = subprocess.run(["git", "-C", fontes, "ls-files", "--cached", "--others", "--exclude-standard"],
                               check=True, capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        saida = []
        for raiz, pastas, nomes in os.walk(fontes):
            pastas[:] = [p for p in pastas if not p.startswith(".") and p != "build"]
            for n in nomes:
                saida.append(os.path.relpath(os.path.join(raiz, n), fontes).replace(os.sep, "/"))
    return [f for f in saida if os.path.isfile(os.path.join(fontes, f))]


def arquivos_do_projeto(fontes):
    return sorted(f for f in _arquivos(fontes) if topo(f) in TOPOS and f.endswith(EXTENSOES))


# A condition that asks whether something of the source tree exists.
GUARDA_EXISTENCIA = re.compile(r"\b(EXISTS|IS_DIRECTORY)\b")
PASTA_FONTES = re.compile(r"\$\{(CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR|PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}")
ABRE_IF = re.compile(r"\b(?:else)?if\s*\(", re.IGNORECASE)


def conferir_guardas_cmake(fontes):
    """EXISTS guards on the source tree in an area's CMakeLists."""
    falhas = []
    for rel in sorted(_arquivos(fontes)):
        if os.path.basename(rel) != "CMakeLists.txt" or "/" not in rel or topo(rel) not in CAMADAS:
            continue  # the top-level switches and testsupport's conditions stay
        with open(os.path.join(fontes, rel), encoding="utf-8", errors="replace") as f:
            texto = f.read()
        sem_comentarios = re.sub(r"#[^\n]*", lambda m: " " * len(m.group(0)), texto)
        for m in ABRE_IF.finditer(sem_comentarios):
            nivel, fim = 1, m.end()
            while fim < len(sem_comentarios) and nivel:
                nivel += {"(": 1, ")": -1}.get(sem_comentarios[fim], 0)
                fim += 1
            condicao = sem_comentarios[m.end():fim - 1]
            if GUARDA_EXISTENCIA.search(condicao) and PASTA_FONTES.search(condicao):
                numero = texto.count("\n", 0, m.start()) + 1
                falhas.append((rel, numero, "guards a folder of the source tree with EXISTS: an area's tests, "
                                            "bench and source subfolders are added unconditionally"))
    return falhas


def resolver(fontes, rel, alvo_include, aspas):
    """The included file relative to the root, or None when it is not the project's."""
    candidatos = []
    if aspas:
        candidatos.append(os.path.normpath(os.path.join(os.path.dirname(rel), alvo_include)))
    candidatos.append(os.path.normpath(alvo_include))
    for c in candidatos:
        c = c.replace(os.sep, "/")
        if not c.startswith("../") and os.path.isfile(os.path.join(fontes, c)):
            return c, True
    if topo(PurePosixPath(alvo_include).as_posix()) in TOPOS:
        return alvo_include, False  # a project path that does not exist
    return None, False


def conferir_include(arvore, rel, linha, incluido):
    """Faults of one include, as messages."""
    falhas = []
    teste = eh_codigo_teste(rel)
    ci, cg = camada(rel), camada(incluido)
    if topo(incluido) == "composition" and topo(rel) != "composition":
        falhas.append(f"includes {incluido}: the composition is the top, nothing else includes it")
    elif topo(incluido) == "testsupport" and not teste:
        falhas.append(f"includes {incluido}: testsupport is for tests only")
    elif ci is not None and cg is not None and cg > ci:
        falhas.append(f"includes {incluido}: upward include ({NOMES_CAMADAS[ci]} may not use {NOMES_CAMADAS[cg]})")

    testes = prefixo_antes(incluido, "tests")
    if testes is not None and area_de_teste(rel) != testes:
        falhas.append(f"includes {incluido}: another area's tests folder (shared builders go to testsupport/)")
    interno = prefixo_antes(incluido, "internal")
    if interno is not None and not rel.startswith(interno + "/"):
        falhas.append(f"includes {incluido}: a private header of {interno}/")
    if falhas:
        return falhas

    if testes is not None:
        return falhas  # the area's own tests share their folder's helpers
    donos, compilado = arvore.donos(rel)
    if not donos:
        return falhas  # not part of this build (an area left out, a fuzz target)
    fornecedores, _ = arvore.donos(incluido)
    if not fornecedores:
        return [f"includes {incluido}, which belongs to no target of this build"]
    aceitos = [d for d in donos if fornecedores & arvore.permitidos(d)]
    if (compilado and len(aceitos) < len(donos)) or not aceitos:
        alvo = sorted(set(donos) - set(aceitos))[0]
        falhas.append(f"includes {incluido} ({', '.join(sorted(fornecedores))}), "
                      f"which {alvo} does not declare among its dependencies")
    return falhas


def conferir_dependencias(arvore):
    """Declared dependencies that point up the layers or at composition."""
    falhas = []
    for nome, alvo in sorted(arvore.alvos.items()):
        rel = arvore.relativo(alvo["pasta"])
        if rel is None or topo(rel) not in TOPOS:
            continue
        deps = set(arvore._nomes(alvo["ligacoes"], False)) | set(arvore._nomes(alvo["interface"], False))
        for dep in sorted(d for d in deps if d in arvore.alvos):
            rel_dep = arvore.relativo(arvore.alvos[dep]["pasta"])
            if rel_dep is None:
                continue
            teste = eh_codigo_teste(rel + "/x") or topo(rel) == "testsupport"
            motivo = None
            if topo(rel_dep) == "composition" and topo(rel) != "composition":
                motivo = "the composition is the top"
            elif topo(rel_dep) == "testsupport" and not (teste or any(
                    eh_codigo_teste(arvore.relativo(f) or "") for f in alvo["fontes"])):
                motivo = "testsupport is for tests only"
            elif camada(rel) is not None and camada(rel_dep) is not None and camada(rel_dep) > camada(rel):
                motivo = f"{NOMES_CAMADAS[camada(rel)]} may not depend on {NOMES_CAMADAS[camada(rel_dep)]}"
            if motivo:
                cmake = os.path.join(rel, "CMakeLists.txt")
                numero = 1
                try:
                    with open(os.path.join(arvore.fontes, cmake), encoding="utf-8") as f:
                        for i, texto in enumerate(f, 1):
                            if re.search(r"\b" + re.escape(dep) + r"\b", texto):
                                numero = i
                                break
                except OSError:
                    pass
                falhas.append((cmake, numero, f"{nome} depends on {dep}: {motivo}"))
    return falhas


def conferir(fontes, alvos):
    arvore = Arvore(fontes, alvos)
    falhas = conferir_dependencias(arvore) + conferir_guardas_cmake(arvore.fontes)
    for rel in arquivos_do_projeto(arvore.fontes):
        with open(os.path.join(arvore.fontes, rel), encoding="utf-8", errors="replace") as f:
            for numero, texto in enumerate(f, 1):
                m = INCLUDE.match(texto)
                if not m:
                    continue
                incluido, existe = resolver(arvore.fontes, rel, m.group(2), m.group(1) == '"')
                if incluido is None:
                    continue
                if not existe:
                    falhas.append((rel, numero, f"includes {incluido}, which does not exist"))
                    continue
                if incluido == rel:
                    continue
                for msg in conferir_include(arvore, rel, numero, incluido):
                    falhas.append((rel, numero, msg))
    return falhas


def pasta_build(argumentos, raiz):
    if argumentos:
        return argumentos[0]
    candidatos = []
    pasta = os.path.join(raiz, "build")
    if os.path.isdir(pasta):
        for n in os.listdir(pasta):
            j = os.path.join(pasta, n, "kestro_camadas.json")
            if os.path.isfile(j):
                candidatos.append((os.path.getmtime(j), os.path.join(pasta, n)))
    return max(candidatos)[1] if candidatos else os.path.join(raiz, "build", "dev")


def main(argv):
    if argv and argv[0] in ("-h", "--help"):
        print(__doc__)
        return 0
    raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = pasta_build(argv, raiz)
    arquivo = os.path.join(build, "kestro_camadas.json")
    if not os.path.isfile(arquivo):
        print(f"check_layering: {arquivo} missing; configure first (cmake --preset dev)", file=sys.stderr)
        return 2
    with open(arquivo, encoding="utf-8") as f:
        dados = json.load(f)
    falhas = conferir(dados["fontes"], dados["alvos"])
    for rel, numero, msg in sorted(set(falhas)):
        print(f"{rel}:{numero}: {msg}")
    if falhas:
        print(f"check_layering: {len(set(falhas))} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
