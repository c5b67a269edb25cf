"""Tests of scripts/verificar_readmes.py over a small tree of its own."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import verificar_readmes  # noqa: E402

README = """# loja

## Public headers
`Loja.h`, `sub/Caixa.h`, `Gaveta.h` (in sub/), `foundation/Base.h`.

## Crash points
`loja.venda_gravada`, `loja.sql_gravado`, `loja.passo.*`, `loja.<step>` (`Loja.h`).

## Tables it writes
`TB_VENDA`, `TB_ITEM`, `TB_DINAMICA`, `TB_SCRIPT`.

## Tests and benchmarks
`kestro_loja_tests`, `kestro_loja_bench`, `kestro_loja_*`.
"""

FONTES = {
    "foundation/Base.h": "#pragma once\n",
    "loja/Loja.h": "#pragma once\nstruct ILoja { virtual ~ILoja() = default; };\n",
    "loja/sub/Caixa.h": "#pragma once\n",
    "loja/sub/Gaveta.h": "#pragma once\n",
    "loja/Loja.cpp": (
        '#include "loja/Loja.h"\n'
        "// a comment naming \"loja.so_comentario\" and \"update TB_COMENTADA set\"\n"
        "void Gravar() {\n"
        '    PontoFalha("loja.venda_gravada");\n'
        '    Executar("INSERT INTO "\n'
        '             "TB_VENDA (ID) values (1)");\n'
        '    Executar(R"(update TB_ITEM set X = 1)");\n'
        '    PontoFalha("loja.sql_gravado");\n'
        '    Executar("select * from TB_LIDA");\n'
        "}\n"),
    "loja/sub/Passos.cpp": (
        'const char* Passos[] = {"loja.passo.um", "loja.passo.dois"};\n'
        'const char* Tabela = "TB_DINAMICA";\n'
        'void Gravar(QString t) { Executar(QStringLiteral("update %1 set A = 1").arg(t)); }\n'),
    "loja/tests/LojaTest.cpp": 'void T() { Executar("delete from TB_SO_TESTE"); PontoFalha("loja.no_teste"); }\n',
    "loja/SCRIPTS/UP1.SQL": "-- update TB_COMENTADA_SQL set\nUPDATE OR INSERT INTO tb_script (ID) VALUES (1);\n",
    "cmake/Helpers.cmake": (
        "function(kestro_add_test name)\n  add_executable(${name} ${ARGN})\nendfunction()\n"
        "function(minha_variante alvo pasta)\n  kestro_add_test(${alvo} x.cpp)\nendfunction()\n"),
    "loja/CMakeLists.txt": (
        "kestro_add_test(kestro_loja_tests SOURCES tests/LojaTest.cpp)\n"
        "minha_variante(kestro_loja_bench rapido)\n"
        "# add_executable(kestro_comentado x.cpp)\n"),
}


class Arvore:
    """A repository with one area README that passes every check."""

    def __init__(self):
        self._pasta = tempfile.TemporaryDirectory()
        self.raiz = self._pasta.name
        for rel, texto in FONTES.items():
            self.escrever(rel, texto)
        self.escrever("loja/README.md", README)

    def fechar(self):
        self._pasta.cleanup()

    def escrever(self, rel, texto):
        caminho = os.path.join(self.raiz, rel)
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        with open(caminho, "w", encoding="utf-8") as f:
            f.write(texto)

    def readme_com(self, antes, depois):
        self.escrever("loja/README.md", README.replace(antes, depois, 1))

    def rodar(self, *args):
        saida = io.StringIO()
        with contextlib.redirect_stdout(saida), contextlib.redirect_stderr(io.StringIO()):
            rc = verificar_readmes.main(["--raiz", self.raiz, *args])
        return rc, saida.getvalue().splitlines()


class VerificacaoTest(unittest.TestCase):
    def setUp(self):
        self.arvore = Arvore()
        self.addCleanup(self.arvore.fechar)

    def test_a_clean_tree_passes(self):
        self.assertEqual(self.arvore.rodar(), (0, []))

    def test_each_check_catches_its_fault(self):
        casos = [
            # (text replaced in the README, replacement, expected failure)
            ("`Loja.h`,", "`Loja.h`, `Sumiu.h`,", "header `Sumiu.h` not found"),
            ("`sub/Caixa.h`", "`outra/Caixa.h`", "header `outra/Caixa.h` not found"),
            ("`loja.venda_gravada`", "`loja.venda_renomeada`", "crash point `loja.venda_renomeada` is not"),
            # a name that only a comment holds is not a literal
            ("`loja.venda_gravada`", "`loja.so_comentario`", "crash point `loja.so_comentario` is not"),
            ("`loja.passo.*`", "`loja.etapa.*`", "crash point `loja.etapa.*` is not"),
            # a point only a test names is not the area's
            ("`loja.venda_gravada`", "`loja.no_teste`", "crash point `loja.no_teste` is not"),
            # outside the section, a dotted name in a sentence about crash points
            ("## Tables", "It stops at the crash point `loja.antiga` too.\n\n## Tables",
             "crash point `loja.antiga` is not"),
            ("`TB_ITEM`", "`TB_LIDA`", "table `TB_LIDA` is not written"),
            ("`TB_ITEM`", "`TB_COMENTADA`", "table `TB_COMENTADA` is not written"),
            ("`TB_ITEM`", "`TB_COMENTADA_SQL`", "table `TB_COMENTADA_SQL` is not written"),
            # a test's fixture writing a table is not the area writing it
            ("`TB_ITEM`", "`TB_SO_TESTE`", "table `TB_SO_TESTE` is not written"),
            ("`kestro_loja_bench`", "`kestro_loja_velho_tests`", "target `kestro_loja_velho_tests` is not defined"),
            ("`kestro_loja_bench`", "`kestro_comentado`", "target `kestro_comentado` is not defined"),
            ("`kestro_loja_*`", "`kestro_caixa_*`", "target `kestro_caixa_*` is not defined"),
        ]
        for antes, depois, esperado in casos:
            with self.subTest(depois):
                self.arvore.readme_com(antes, depois)
                rc, linhas = self.arvore.rodar()
                self.assertEqual(rc, 1)
                self.assertEqual(len(linhas), 1, linhas)
                self.assertTrue(linhas[0].startswith("loja/README.md: "), linhas)
                self.assertIn(esperado, linhas[0])

    def test_names_outside_the_lists_they_are_checked_in_are_left_alone(self):
        # TB_ and kestro_ names are checked in their own sections only; a dotted
        # name in a sentence that does not speak of crash points is not one.
        self.arvore.readme_com("## Public headers", "Reads `TB_LIDA`, built by `kestro_outro`, keyed "
                               "`loja.config.chave` in `loja.ini`.\n\n## Public headers")
        self.assertEqual(self.arvore.rodar(), (0, []))

    def test_only_area_readmes_are_read(self):
        for rel in ("README.md", "docs/README.md", "build-dev/x/README.md", ".git/x/README.md"):
            self.arvore.escrever(rel, "`Nada.h`\n")
        self.assertEqual(self.arvore.rodar(), (0, []))
        self.arvore.escrever("loja/sub/README.md", "`Nada.h`\n")
        self.assertEqual(self.arvore.rodar(), (1, ["loja/sub/README.md: header `Nada.h` not found "
                                                   "(relative to the README's folder or the repository root)"]))

    def test_testsupport_points_are_looked_up_in_the_whole_repository(self):
        self.arvore.escrever("testsupport/sim/README.md", "## Crash points\n`loja.venda_gravada`\n")
        self.assertEqual(self.arvore.rodar(), (0, []))
        self.arvore.escrever("outra/README.md", "## Crash points\n`loja.venda_gravada`\n")
        rc, linhas = self.arvore.rodar()
        self.assertEqual((rc, len(linhas)), (1, 1))
        self.assertIn("outra/README.md: crash point `loja.venda_gravada`", linhas[0])


@unittest.skipUnless(shutil.which("git"), "git is not installed")
class ComparacaoTest(unittest.TestCase):
    ANTIGO = """# loja
Uses `ILoja` and `IInexistente`; headers `Caixa.h`, `Gaveta.h`, `Apagado.h`.
Crash points "loja.passo.um"/".dois", "loja.venda_gravada", `loja.sql_gravado`.
Writes `TB_VENDA`, `TB_ITEM`; tested by `kestro_loja_tests`, `kestro_loja_bench`, `kestro_extinto_tests`.
"""

    def setUp(self):
        self.arvore = Arvore()
        self.addCleanup(self.arvore.fechar)
        self.arvore.escrever("loja/README.md", self.ANTIGO)
        env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
                   GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_SYSTEM=os.devnull)
        for cmd in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "x"]):
            subprocess.run(["git", "-C", self.arvore.raiz, *cmd], check=True, env=env)
        self.arvore.escrever("loja/README.md", README)

    def test_what_the_rewrite_lost_is_reported(self):
        rc, linhas = self.arvore.rodar("--comparar", "HEAD")
        self.assertEqual(rc, 1)
        # Kept: `Caixa.h` as `sub/Caixa.h`, the shorthand points under
        # `loja.passo.*`. Not counted: a header, a target and a port the code
        # no longer has.
        self.assertEqual(sorted(l.split(": ", 1)[1] for l in linhas), [
            "port `ILoja` backticked at HEAD is gone",
        ])
        self.arvore.readme_com("`kestro_loja_bench`", "`kestro_loja_bench`, `ILoja`")
        self.assertEqual(self.arvore.rodar("--comparar", "HEAD"), (0, []))

        perdas = [("`loja.passo.*`, `loja.<step>`", "`loja.passo.um`"), ("`TB_ITEM`, ", ""),
                  ("`kestro_loja_bench`, ", ""), ("`Gaveta.h` (in sub/), ", ""), ("`loja.venda_gravada`, ", "")]
        texto = README
        for antes, depois in perdas:
            texto = texto.replace(antes, depois)
        self.arvore.escrever("loja/README.md", texto)
        rc, linhas = self.arvore.rodar("--comparar", "HEAD")
        self.assertEqual(rc, 1)
        self.assertEqual(sorted(l.split(": ", 1)[1] for l in linhas), [
            "crash point `loja.passo.dois` (backticked or quoted at HEAD) is not backticked now",
            "crash point `loja.venda_gravada` (backticked or quoted at HEAD) is not backticked now",
            "header `Gaveta.h` backticked at HEAD is gone",
            "port `ILoja` backticked at HEAD is gone",
            "table `TB_ITEM` backticked at HEAD is gone",
            "target `kestro_loja_bench` backticked at HEAD is gone",
        ])

    def test_an_unknown_revision_is_a_usage_error(self):
        self.assertEqual(self.arvore.rodar("--comparar", "nao-existe")[0], 2)


if __name__ == "__main__":
    unittest.main()
