"""Tests of scripts/clang_tidy.py: what "the sources a change touches" are, in
repositories of their own (a branch off main, main itself, a clone of depth
one, a single commit), and how the findings are read."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import clang_tidy  # noqa: E402


class Repositorio:
    """A git repository in a temporary folder."""

    def __init__(self, pasta=None):
        self._pasta = None if pasta else tempfile.TemporaryDirectory()
        self.raiz = pasta or self._pasta.name
        if not pasta:
            self.git("init", "-q", "-b", "main")

    def __del__(self):
        if self._pasta:
            self._pasta.cleanup()

    def git(self, *args):
        ambiente = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
                        GIT_COMMITTER_EMAIL="t@t")
        return subprocess.run(["git", "-C", self.raiz, *args], check=True, capture_output=True, text=True,
                              env=ambiente).stdout.strip()

    def arquivo(self, rel, texto="// x\n"):
        caminho = os.path.join(self.raiz, rel)
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        with open(caminho, "w", encoding="utf-8") as f:
            f.write(texto)
        return caminho

    def commit(self, mensagem, *arquivos):
        for a in arquivos:
            self.arquivo(a, "// %s %s\n" % (a, mensagem))
        self.git("add", "-A")
        self.git("commit", "-q", "-m", mensagem)


class MudancaTest(unittest.TestCase):
    def alterados(self, repo, ambiente=None):
        base, _ = clang_tidy.base_da_mudanca(repo.raiz, ambiente or {})
        return clang_tidy.arquivos_alterados(repo.raiz, base)

    def test_base_da_mudanca_em_cada_historia(self):
        repo = Repositorio()
        repo.commit("primeiro", "a/A.cpp", "a/B.cpp")
        # A single commit: nothing to compare with, only what is not committed.
        self.assertEqual(clang_tidy.base_da_mudanca(repo.raiz, {})[0], None)
        self.assertEqual(self.alterados(repo), [])
        repo.arquivo("a/A.cpp", "// mudado\n")
        repo.arquivo("a/Novo.cpp")
        self.assertEqual(self.alterados(repo), ["a/A.cpp", "a/Novo.cpp"])
        repo.git("checkout", "-q", "--", "a/A.cpp")
        os.remove(os.path.join(repo.raiz, "a/Novo.cpp"))

        # On main itself: its last commit.
        repo.commit("segundo", "a/B.cpp")
        self.assertEqual(self.alterados(repo), ["a/B.cpp"])

        # A branch off main: everything since the merge base, deleted files left out.
        repo.git("checkout", "-q", "-b", "ramo")
        repo.commit("no ramo", "b/C.cpp")
        repo.git("rm", "-q", "a/A.cpp")
        repo.commit("mais no ramo", "b/D.h")
        repo.git("checkout", "-q", "main")
        repo.commit("main andou", "a/E.cpp")
        repo.git("checkout", "-q", "ramo")
        self.assertEqual(self.alterados(repo), ["b/C.cpp", "b/D.h"])
        # A base given by name wins.
        self.assertEqual(self.alterados(repo, {"KESTRO_TIDY_BASE": "HEAD~1"}), ["b/D.h"])
        with self.assertRaises(SystemExit):
            clang_tidy.base_da_mudanca(repo.raiz, {"KESTRO_TIDY_BASE": "nao-existe"})

    def test_clone_de_profundidade_um_nao_falha(self):
        origem = Repositorio()
        origem.commit("primeiro", "a/A.cpp")
        origem.commit("segundo", "a/B.cpp")
        pasta = tempfile.TemporaryDirectory()
        destino = os.path.join(pasta.name, "clone")
        subprocess.run(["git", "clone", "-q", "--depth", "1", "file://" + origem.raiz, destino], check=True,
                       capture_output=True)
        clone = Repositorio(destino)
        base, descricao = clang_tidy.base_da_mudanca(clone.raiz, {})
        # origin/main is HEAD itself and there is no parent: no history, said so.
        self.assertIsNone(base)
        self.assertIn("sem historico", descricao)
        self.assertEqual(clang_tidy.arquivos_alterados(clone.raiz, base), [])
        pasta.cleanup()

    def test_fontes_de_um_cabecalho_alterado_sao_as_que_o_incluem(self):
        repo = Repositorio()
        fontes = [repo.arquivo("a/Um.cpp", '#include "a/Um.h"\n'), repo.arquivo("b/Dois.cpp", '#include "a/Um.h"\n'),
                  repo.arquivo("b/Tres.cpp", '#include "b/Outro.h"\n')]
        self.assertEqual(clang_tidy.fontes_da_mudanca(repo.raiz, fontes, ["a/Um.h"]), sorted(fontes[:2]))
        self.assertEqual(clang_tidy.fontes_da_mudanca(repo.raiz, fontes, ["b/Tres.cpp", "docs/x.md"]), [fontes[2]])

    def test_banco_de_compilacao_so_fontes_do_projeto(self):
        raiz = "/r"
        banco = [{"directory": "/r/build/dev", "file": "/r/a/A.cpp"},
                 {"directory": "/r/build/dev", "file": "a/a_autogen/mocs_compilation.cpp"},
                 {"directory": "/r/build/dev", "file": "/usr/src/x.cpp"},
                 {"directory": "/r/build/dev", "file": "/r/a/A.cpp"}]
        self.assertEqual(clang_tidy.fontes_do_projeto(raiz, banco), ["/r/a/A.cpp"])

    def test_achados_lidos_da_saida(self):
        saida = ("/r/a/A.cpp:3:5: warning: an exception may be thrown in function '~T' [bugprone-exception-escape]\n"
                 "    ~T() { f(); }\n"
                 "/r/a/A.cpp:9:1: error: no matching function [clang-diagnostic-error]\n")
        self.assertEqual(list(clang_tidy.avisos(saida)), [
            ("/r/a/A.cpp", 3, 5, "warning: an exception may be thrown in function '~T'", "bugprone-exception-escape"),
            ("/r/a/A.cpp", 9, 1, "error: no matching function", "clang-diagnostic-error")])


if __name__ == "__main__":
    unittest.main()
