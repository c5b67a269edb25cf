#!/usr/bin/env python3
"""Checks every area README's lists against the code.

An area README is the README.md of any folder of the repository except the
root, build*, docs, .git and hidden folders. For each one:

  (a) headers: every backticked name ending in .h or .hpp exists, relative to
      the README's folder or to the repository root (or below the README's
      folder: `CliSiTefAPI.h` for payments/tef/CliSiTefAPI.h);
  (b) crash points: every backticked name of its "## Crash points" section,
      and every backticked dotted lowercase name (`danfe.reserva_tomada`,
      `legado.*`, `importacao.<table>`) in a paragraph, list item or table
      row that speaks of crash points, appears as a string literal in the
      C++ sources under the README's folder, tests/ and benchmarks left
      out (a comment is no literal). A few folders name points declared
      elsewhere (PONTOS_DE_OUTRAS_AREAS: testsupport/ looks in the whole
      repository, nfce/queue in nfce/regularization too). `*` and `<...>`
      stand for any name part, and such a pattern must match at least one
      literal. Headers and paths in that section are checked as in (a);
  (c) tables: every backticked TB_... name of "## Tables it writes" is
      written by the area's sources or SQL scripts under its folder, tests/
      and benchmarks left out (insert into, update, delete from, merge into
      or update or insert into that table, in any case; where the area fills
      a statement's table in at run time, "update %1" or "insert into " +
      name, a TB_ name standing alone as one of its literals counts);
  (d) targets: every backticked kestro_... name of "## Tests and benchmarks"
      is a target defined by a CMakeLists.txt of the tree (`*` allowed).

With --comparar REV it also checks that every header, crash point, TB_
table, kestro_ target and I... port backticked in the README's version at git
revision REV (crash points also in double quotes there, with the
"name"/".other" shorthand) is still backticked in the current one. Only
names that still exist count: a header found on disk (a path may lengthen
or shorten, `PontoFalha.h` -> `foundation/core/PontoFalha.h`), a crash
point found as a literal anywhere in the sources (a pattern in the current
README covers the names it matches), a kestro_ target still defined, a
class or struct I... still declared; TB_ names always count. A tool for
rewriting READMEs, not run in CI.

Usage:
    scripts/verificar_readmes.py [--raiz DIR] [--comparar REV] [README ...]

Without README arguments it checks every area README. Prints one
"<README path>: <what>" line per failure; exit status 0 when clean, 1 on
any failure, 2 on a usage error (or an unknown git revision).
"""

import argparse
import os
import re
import subprocess
import sys

EXTENSOES_CPP = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".ipp", ".inl")
PASTAS_TESTE = {"tests", "bench", "benchmarks"}

# Folders whose README names crash points declared in other areas' sources,
# and where (b) looks for them besides the folder itself ("." is the whole
# repository):
#   testsupport: the crash-point driver and the simulators serve every road.
#   nfce/queue: its emission step's road passes the offline substitute's
#   cancellation points, declared in nfce/regularization.
PONTOS_DE_OUTRAS_AREAS = {
    "testsupport": ["."],
    "nfce/queue": ["nfce/regularization"],
}

# Tables an area writes through another area's code, with the table names
# declared there (so (c) cannot see them in the area's own sources).
#   nfce/legacy: its correction print store runs nfce/printing's
#   TReservasImpressao over the pair TabelasImpressaoCorrecaoLegada.
ESCRITAS_DE_OUTRAS_AREAS = {
    "nfce/legacy": {"TB_PDV_LEG_IMPRESSAO", "TB_PDV_LEG_IMP_TENT"},
}

# Dotted names that are files, not crash points (`kestro.ini`, `README.md`).
EXTENSOES_ARQUIVO = {
    "h", "hpp", "cpp", "cc", "cxx", "c", "md", "py", "sh", "sql", "xml", "xsd", "json", "ini", "txt",
    "cmake", "fdb", "log", "pem", "pfx", "p12", "crt", "key", "so", "dll", "exe", "png", "pdf", "tsv",
    "csv", "zip", "html", "js", "conf", "cfg", "in", "qrc", "ui", "jsonl", "bak", "tmp", "gz", "der",
}

CRASE = re.compile(r"`([^`\n]+)`")
ASPAS = re.compile(r'"([^"\n]+)"')
CABECALHO = re.compile(r"^[\w./+-]+\.(?:h|hpp)$")
PONTO = re.compile(r"^[a-z][a-z0-9_]*(?:\.(?:[a-z0-9_]+|\*|<[^<>`\s]+>))+$")
TABELA = re.compile(r"^TB_[A-Z0-9_]+$")
ALVO = re.compile(r"^kestro_[a-z0-9_*]+$")
PORTA = re.compile(r"^(I[A-Z][A-Za-z0-9_]*)(?:(?:::|\.)\w+)*(?:\(\))?$")
SECAO = re.compile(r"^(#{1,2})\s+(.*?)\s*$")

# C++ tokens: comments (dropped), raw strings, strings, char literals.
TOKENS_CPP = re.compile(
    r"""//[^\n]*
      | /\*.*?\*/
      | (?:u8|[uUL])?R"(?P<d>[^()\\\s"]{0,16})\((?P<bruta>.*?)\)(?P=d)"
      | (?:u8|[uUL])?"(?P<s>(?:[^"\\\n]|\\.)*)"
      | '(?:[^'\\\n]|\\.)*'""",
    re.S | re.X)
ESCRITA_SQL = re.compile(
    r"\b(?:insert\s+into|update\s+or\s+insert\s+into|update|delete\s+from|merge\s+into)\s+\"?(TB_[A-Za-z0-9_]+)\b",
    re.I)
# A statement whose table is filled in at run time: "update %1 set", "update $R set",
# "insert into " + tabela.
ESCRITA_VARIAVEL = re.compile(
    r"\b(?:insert\s+into|update|delete\s+from|merge\s+into)\s+(?:%\d+\b|\$[A-Za-z]\w*|\Z)", re.I)
NOME_TABELA = re.compile(r"TB_[A-Za-z0-9_]+\Z")
CLASSE = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:\w+\s+)?(I[A-Z]\w*)\b")

# CMake: functions that define a target named by their first argument.
CHAMADA_CMAKE = re.compile(r"(?m)^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(([^)]*)")
FUNCAO_CMAKE = re.compile(
    r"(?ims)^[ \t]*(function|macro)[ \t]*\([ \t]*([A-Za-z_]\w*)[ \t]*([^)]*)\)(.*?)^[ \t]*end\1\b")
DEFINE_ALVO = {"add_executable", "add_library", "add_custom_target"}


def padrao(nome):
    """Regex of a name with `*` (any dotted tail) and `<...>` (one part)."""
    partes = re.split(r"(\*|<[^<>]+>)", nome)
    rx = "".join("[A-Za-z0-9_.]+" if p == "*" else "[A-Za-z0-9_]+" if p.startswith("<") else re.escape(p)
                 for p in partes)
    return re.compile(rx + r"\Z")


def eh_padrao(nome):
    return "*" in nome or "<" in nome


def eh_ponto(nome):
    return bool(PONTO.match(nome)) and nome.rsplit(".", 1)[1] not in EXTENSOES_ARQUIVO


class Arvore:
    """What the checks read from the repository, read once."""

    def __init__(self, raiz):
        self.raiz = os.path.abspath(raiz)
        self.readmes = []
        self.literais = {}   # source path -> set of string literals (C++)
        self.escritas = {}   # source path -> set of TB_ tables written (C++ and SQL)
        self.nomeadas = {}   # C++ path -> TB_ names standing alone as literals
        self.variaveis = set()  # C++ paths with a statement whose table is filled in at run time
        self.classes = set()
        self.cabecalhos = []
        self.alvos = set()
        listas_cmake = []
        for pasta, subpastas, arquivos in os.walk(self.raiz):
            rel = os.path.relpath(pasta, self.raiz)
            subpastas[:] = sorted(
                s for s in subpastas
                if not s.startswith(".") and not (rel == "." and s.startswith("build")))
            for a in arquivos:
                caminho = os.path.join(pasta, a)
                minusc = a.lower()
                if a == "README.md" and rel != "." and rel.split(os.sep)[0] != "docs":
                    self.readmes.append(caminho)
                elif minusc.endswith(EXTENSOES_CPP):
                    self._ler_cpp(caminho)
                elif minusc.endswith(".sql"):
                    texto = ler(caminho)
                    texto = re.sub(r"--[^\n]*|/\*.*?\*/", " ", texto, flags=re.S)
                    self.escritas[caminho] = {t.upper() for t in ESCRITA_SQL.findall(texto)}
                elif a == "CMakeLists.txt" or minusc.endswith(".cmake"):
                    listas_cmake.append(caminho)
        self.readmes.sort()
        self._ler_cmake(listas_cmake)

    def _ler_cpp(self, caminho):
        texto = ler(caminho)
        literais = []
        for m in TOKENS_CPP.finditer(texto):
            if m.group("s") is not None:
                literais.append(m.group("s"))
            elif m.group("bruta") is not None:
                literais.append(m.group("bruta"))
        self.literais[caminho] = set(literais)
        if caminho.lower().endswith((".h", ".hpp")):
            self.cabecalhos.append(caminho)
        # Adjacent literals joined, so "INSERT INTO " "TB_X" reads as one statement.
        self.escritas[caminho] = {t.upper() for t in ESCRITA_SQL.findall(" ".join(literais))}
        self.nomeadas[caminho] = {l.upper() for l in literais if NOME_TABELA.match(l)}
        if any(ESCRITA_VARIAVEL.search(l) for l in literais):
            self.variaveis.add(caminho)
        semcomentarios = TOKENS_CPP.sub(lambda m: m.group(0) if m.group(0)[0] != "/" else " ", texto)
        self.classes.update(CLASSE.findall(semcomentarios))

    def _ler_cmake(self, listas):
        textos = [re.sub(r"(?m)#.*$", "", ler(c)) for c in listas]
        definidoras = set(DEFINE_ALVO)
        funcoes = []
        for t in textos:
            for m in FUNCAO_CMAKE.finditer(t):
                params = m.group(3).split()
                funcoes.append((m.group(2).lower(), params[0] if params else None, m.group(4)))
        mudou = True
        while mudou:  # a helper may define its target through another helper
            mudou = False
            for nome, primeiro, corpo in funcoes:
                if nome in definidoras or not primeiro:
                    continue
                for c in CHAMADA_CMAKE.finditer(corpo):
                    args = c.group(2).split()
                    if c.group(1).lower() in definidoras and args and args[0] == "${%s}" % primeiro:
                        definidoras.add(nome)
                        mudou = True
                        break
        for t in textos:
            for c in CHAMADA_CMAKE.finditer(t):
                args = c.group(2).split()
                if c.group(1).lower() in definidoras and args and "$" not in args[0]:
                    self.alvos.add(args[0])

    def fontes(self, pasta, sem_testes=True):
        """C++ and SQL files under a folder (tests/ and benchmarks left out)."""
        prefixo = os.path.join(pasta, "")
        for caminho in self.escritas:
            if pasta != self.raiz and not caminho.startswith(prefixo):
                continue
            if sem_testes and PASTAS_TESTE & set(os.path.relpath(caminho, pasta).split(os.sep)[:-1]):
                continue
            yield caminho

    def literais_em(self, pasta):
        todos = set()
        for c in self.fontes(pasta):
            todos |= self.literais.get(c, set())
        return todos

    def escritas_em(self, pasta):
        """Tables the folder's sources write. Where one of them fills a statement's
        table in at run time, every TB_ name the folder holds as a literal of its
        own ("TB_X", a constant handed to that statement) counts as written."""
        todas, nomeadas, variavel = set(), set(), False
        for c in self.fontes(pasta):
            todas |= self.escritas[c]
            nomeadas |= self.nomeadas.get(c, set())
            variavel = variavel or c in self.variaveis
        return todas | nomeadas if variavel else todas

    def relativo(self, caminho):
        return os.path.relpath(caminho, self.raiz).replace(os.sep, "/")


def ler(caminho):
    with open(caminho, encoding="utf-8", errors="replace") as f:
        return f.read()


def secoes(texto):
    """[(heading, body)] of the level-2 sections (### stays inside); fences dropped."""
    texto = re.sub(r"(?ms)^```.*?^```[^\n]*$", "", texto)
    saida, titulo, corpo = [], "", []
    for linha in texto.split("\n"):
        m = SECAO.match(linha)
        if m:
            saida.append((titulo, "\n".join(corpo)))
            titulo, corpo = m.group(2), []
        else:
            corpo.append(linha)
    saida.append((titulo, "\n".join(corpo)))
    return saida


def blocos(texto):
    """Paragraphs, list items and table rows."""
    saida, atual = [], []
    for linha in texto.split("\n"):
        tirada = linha.strip()
        novo = not tirada or tirada.startswith("|") or re.match(r"^([-*+]|\d+[.)])\s", tirada)
        if novo and atual:
            saida.append("\n".join(atual))
            atual = []
        if tirada:
            atual.append(linha)
        if tirada.startswith("|"):
            saida.append("\n".join(atual))
            atual = []
    if atual:
        saida.append("\n".join(atual))
    return saida


def crases(texto):
    return CRASE.findall(texto)


def secao(texto, titulo):
    return "\n".join(corpo for t, corpo in secoes(texto) if t.lower() == titulo.lower())


def pontos_citados(texto):
    """Backticked crash points: the whole Crash points section, and dotted names
    in any paragraph, item or row that speaks of crash points."""
    nomes = []
    for titulo, corpo in secoes(texto):
        if titulo.lower() == "crash points":
            nomes += [n for n in crases(corpo) if not CABECALHO.match(n) and "/" not in n]
            continue
        for b in blocos(corpo):
            if re.search(r"crash[- ]points?", b, re.I):
                nomes += [n for n in crases(b) if eh_ponto(n)]
    return list(dict.fromkeys(nomes))


def cabecalho_existe(arvore, pasta, nome):
    """Relative to the README's folder or the repository root; the READMEs also
    name a sub-folder's header by its name alone (`CliSiTefAPI.h` under
    payments/tef), so a path found below the README's folder counts too."""
    if any(os.path.isfile(os.path.join(base, nome)) for base in (pasta, arvore.raiz)):
        return True
    fim = os.sep + nome.replace("/", os.sep)
    prefixo = os.path.join(pasta, "")
    return any(c.startswith(prefixo) and c.endswith(fim) for c in arvore.cabecalhos)


def conferir(arvore, readme):
    """The failures of one README, as strings (without the path)."""
    texto = ler(readme)
    pasta = os.path.dirname(readme)
    falhas = []
    for nome in dict.fromkeys(crases(texto)):
        if CABECALHO.match(nome) and not cabecalho_existe(arvore, pasta, nome):
            falhas.append(f"header `{nome}` not found (relative to the README's folder or the repository root)")

    rel = arvore.relativo(pasta)
    outras = next((v for k, v in PONTOS_DE_OUTRAS_AREAS.items() if rel == k or rel.startswith(k + "/")), [])
    literais = arvore.literais_em(pasta)
    for o in outras:
        literais |= arvore.literais_em(os.path.normpath(os.path.join(arvore.raiz, o)))
    lugar = "the folder's" + "".join(f" or {o}'s" for o in outras).replace(" or .'s", " or the repository's")
    for nome in pontos_citados(texto):
        if eh_padrao(nome):
            rx = padrao(nome)
            achou = any(rx.match(l) for l in literais)
        else:
            achou = nome in literais
        if not achou:
            falhas.append(f"crash point `{nome}` is not a string literal in {lugar} C++ sources")

    escritas = arvore.escritas_em(pasta) | ESCRITAS_DE_OUTRAS_AREAS.get(arvore.relativo(pasta), set())
    for nome in dict.fromkeys(crases(secao(texto, "Tables it writes"))):
        if TABELA.match(nome) and nome.upper() not in escritas:
            falhas.append(f"table `{nome}` is not written (insert/update/delete/merge) by the folder's sources "
                          "or SQL scripts")

    for nome in dict.fromkeys(crases(secao(texto, "Tests and benchmarks"))):
        if ALVO.match(nome):
            achou = any(padrao(nome).match(a) for a in arvore.alvos) if "*" in nome else nome in arvore.alvos
            if not achou:
                falhas.append(f"target `{nome}` is not defined by any CMakeLists.txt")
    return falhas


def pontos_antigos(texto):
    """Crash-point-shaped names of an old README: backticked or double-quoted,
    with the shorthand "tef.via.reservada"/".impressa" spelled out."""
    nomes, ultimo = [], None
    for m in re.finditer(r"`([^`\n]+)`|\"([^\"\n]+)\"", texto):
        nome = m.group(1) or m.group(2)
        if nome.startswith(".") and ultimo and eh_ponto("x" + nome):
            nome = ultimo.rsplit(".", 1)[0] + nome if nome.count(".") == 1 else ultimo.split(".")[0] + nome
        if eh_ponto(nome):
            nomes.append(nome)
            ultimo = nome
    return list(dict.fromkeys(nomes))


def comparar(arvore, readme, antigo, rev="the old revision"):
    """What the README at the old revision named that the current one lost."""
    novo = ler(readme)
    pasta = os.path.dirname(readme)
    atuais = set(crases(novo))
    falhas = []

    caminhos_novos = [n.split("/") for n in atuais if CABECALHO.match(n)]
    for nome in dict.fromkeys(crases(antigo)):
        if not CABECALHO.match(nome) or nome in atuais or not cabecalho_existe(arvore, pasta, nome):
            continue
        partes = nome.split("/")
        if not any(p[-len(partes):] == partes or partes[-len(p):] == p for p in caminhos_novos):
            falhas.append(f"header `{nome}` backticked at {rev} is gone")

    todos = set()
    for c in arvore.literais.values():
        todos |= c
    padroes_novos = [padrao(n) for n in atuais if eh_padrao(n) and eh_ponto(n)]

    def coberto(literal):
        return literal in atuais or any(rx.match(literal) for rx in padroes_novos)

    for nome in pontos_antigos(antigo):
        if nome in atuais:
            continue
        if eh_padrao(nome):
            rx = padrao(nome)
            casados = [l for l in todos if rx.match(l)]
            if casados and not all(coberto(l) for l in casados):
                faltam = sorted(l for l in casados if not coberto(l))
                falhas.append(f"crash points `{nome}` (backticked or quoted at {rev}) are not all backticked now "
                              f"(missing: {', '.join(faltam[:5])}{', ...' if len(faltam) > 5 else ''})")
        elif nome in todos and not coberto(nome):
            falhas.append(f"crash point `{nome}` (backticked or quoted at {rev}) is not backticked now")

    for nome in dict.fromkeys(crases(antigo)):
        if nome in atuais:
            continue
        if TABELA.match(nome):
            falhas.append(f"table `{nome}` backticked at {rev} is gone")
        elif ALVO.match(nome) and nome in arvore.alvos:
            falhas.append(f"target `{nome}` backticked at {rev} is gone")

    portas_novas = {m.group(1) for m in map(PORTA.match, atuais) if m}
    for nome in dict.fromkeys(crases(antigo)):
        m = PORTA.match(nome)
        if m and m.group(1) in arvore.classes and m.group(1) not in portas_novas:
            falhas.append(f"port `{m.group(1)}` backticked at {rev} is gone")
    return falhas


def versao_antiga(raiz, revisao, rel):
    r = subprocess.run(["git", "-C", raiz, "show", f"{revisao}:{rel}"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                usage=argparse.SUPPRESS)
    p.add_argument("readmes", nargs="*", help="README.md files to check (default: every area README)")
    p.add_argument("--raiz", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                   help="repository root (default: this script's parent folder)")
    p.add_argument("--comparar", metavar="REV", help="also compare each README with its version at git REV")
    args = p.parse_args(argv)

    arvore = Arvore(args.raiz)
    if args.comparar:
        r = subprocess.run(["git", "-C", arvore.raiz, "rev-parse", "--verify", "--quiet", args.comparar + "^{commit}"],
                           stdout=subprocess.DEVNULL)
        if r.returncode != 0:
            print(f"unknown git revision: {args.comparar}", file=sys.stderr)
            return 2
    if args.readmes:
        readmes = [os.path.abspath(r) for r in args.readmes]
        fora = [r for r in readmes if r not in arvore.readmes]
        if fora:
            print(f"not an area README: {', '.join(fora)}", file=sys.stderr)
            return 2
    else:
        readmes = arvore.readmes

    falhas = 0
    for readme in readmes:
        rel = arvore.relativo(readme)
        lista = conferir(arvore, readme)
        if args.comparar:
            antigo = versao_antiga(arvore.raiz, args.comparar, rel)
            if antigo is not None:
                lista += comparar(arvore, readme, antigo, args.comparar)
        for f in lista:
            print(f"{rel}: {f}")
        falhas += len(lista)
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
