"""Tests of scripts/check_layering.py over a small tree of its own."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layering  # noqa: E402


class Arvore:
    """A source tree with files and the targets a configure would export."""

    def __init__(self):
        self._pasta = tempfile.TemporaryDirectory()
        self.raiz = self._pasta.name
        self.alvos = {}

    def __del__(self):
        self._pasta.cleanup()

    def arquivo(self, rel, *includes):
        caminho = os.path.join(self.raiz, rel)
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        with open(caminho, "w", encoding="utf-8") as f:
            f.write("// x\n")
            for i in includes:
                f.write(f'#include "{i}"\n' if not i.startswith("<") else f"#include {i}\n")

    def alvo(self, nome, pasta, fontes, publicas=(), privadas=()):
        self.alvos[nome] = {
            "tipo": "STATIC_LIBRARY",
            "pasta": os.path.join(self.raiz, pasta),
            "fontes": [os.path.join(self.raiz, f) for f in fontes],
            "ligacoes": list(publicas) + list(privadas),
            "interface": list(publicas) + [f"$<LINK_ONLY:{p}>" for p in privadas],
        }

    def falhas(self):
        return sorted((rel, n, msg) for rel, n, msg in check_layering.conferir(self.raiz, self.alvos))


def base():
    a = Arvore()
    a.arquivo("foundation/core/Core.h")
    a.arquivo("foundation/core/Core.cpp", "foundation/core/Core.h", "<QString>")
    a.alvo("core", "foundation/core", ["foundation/core/Core.cpp"])
    a.arquivo("foundation/db/Db.h", "foundation/core/Core.h")
    a.arquivo("foundation/db/internal/Impl.h")
    a.arquivo("foundation/db/Db.cpp", "foundation/db/Db.h", "foundation/db/internal/Impl.h")
    a.alvo("db", "foundation/db", ["foundation/db/Db.cpp"], publicas=["core"], privadas=["Qt6::Core"])
    a.arquivo("sale/Venda.h", "foundation/db/Db.h")
    a.arquivo("sale/Venda.cpp", "sale/Venda.h")
    a.alvo("sale", "sale", ["sale/Venda.cpp"], publicas=["db"])
    a.arquivo("sale/tests/Util.h", "sale/Venda.h")
    a.arquivo("sale/tests/VendaTest.cpp", "sale/tests/Util.h", "testsupport/Teste.h")
    a.alvo("sale_tests", "sale", ["sale/tests/VendaTest.cpp"], privadas=["sale", "ts"])
    a.arquivo("testsupport/Teste.h")
    a.arquivo("testsupport/Teste.cpp", "testsupport/Teste.h")
    a.alvo("ts", "testsupport", ["testsupport/Teste.cpp"])
    return a


class CheckLayeringTest(unittest.TestCase):
    def test_arvore_limpa_passa_e_area_ausente_nao_incomoda(self):
        a = base()
        # A subsystem folder that has files but no target yet is judged by its layer alone.
        a.arquivo("checkout/Tela.h", "sale/Venda.h", "nfce/Nota.h")
        a.arquivo("nfce/Nota.h", "sale/Venda.h")
        self.assertEqual(a.falhas(), [])

    def test_include_para_cima_e_para_a_composicao(self):
        a = base()
        a.arquivo("foundation/db/Db.cpp", "foundation/db/Db.h", "sale/Venda.h")
        a.arquivo("printing/Cupom.h", "composition/Programa.h")
        a.arquivo("composition/Programa.h", "printing/Cupom.h")
        falhas = a.falhas()
        self.assertIn(("foundation/db/Db.cpp", 3,
                       "includes sale/Venda.h: upward include (foundation may not use sale)"), falhas)
        self.assertIn(("printing/Cupom.h", 2,
                       "includes composition/Programa.h: the composition is the top, nothing else includes it"),
                      falhas)
        self.assertEqual(len(falhas), 2)

    def test_dependencia_nao_declarada_e_privada_nao_passa_adiante(self):
        a = base()
        # sale reaches core through db's public dependency: allowed.
        a.arquivo("sale/Venda.cpp", "sale/Venda.h", "foundation/core/Core.h")
        self.assertEqual(a.falhas(), [])
        # core as a private dependency of db does not reach sale.
        a.alvo("db", "foundation/db", ["foundation/db/Db.cpp"], privadas=["core"])
        falhas = a.falhas()
        self.assertIn(("sale/Venda.cpp", 3, "includes foundation/core/Core.h (core), which sale does not declare "
                                            "among its dependencies"), falhas)

    def test_testsupport_pastas_de_teste_e_cabecalhos_internos(self):
        a = base()
        a.arquivo("sale/Venda.cpp", "sale/Venda.h", "testsupport/Teste.h", "foundation/db/internal/Impl.h")
        a.arquivo("nfce/tests/NotaTest.cpp", "sale/tests/Util.h")
        falhas = a.falhas()
        self.assertIn(("sale/Venda.cpp", 3, "includes testsupport/Teste.h: testsupport is for tests only"), falhas)
        self.assertIn(("sale/Venda.cpp", 4, "includes foundation/db/internal/Impl.h: a private header of "
                                            "foundation/db/"), falhas)
        self.assertIn(("nfce/tests/NotaTest.cpp", 2, "includes sale/tests/Util.h: another area's tests folder "
                                                     "(shared builders go to testsupport/)"), falhas)
        # The area's own benchmarks share its test helpers; a sub-area's tests do not.
        a.arquivo("sale/bench/Bench.cpp", "sale/tests/Util.h")
        a.arquivo("sale/store/tests/StoreTest.cpp", "sale/tests/Util.h")
        falhas = a.falhas()
        self.assertNotIn("sale/bench/Bench.cpp", [f[0] for f in falhas])
        self.assertIn(("sale/store/tests/StoreTest.cpp", 2, "includes sale/tests/Util.h: another area's tests folder "
                                                            "(shared builders go to testsupport/)"), falhas)

    def test_arquivo_ausente_e_dependencia_declarada_para_cima(self):
        a = base()
        a.arquivo("sale/Venda.cpp", "sale/Venda.h", "sale/NaoExiste.h")
        a.alvo("core", "foundation/core", ["foundation/core/Core.cpp"], publicas=["sale"])
        with open(os.path.join(a.raiz, "foundation/core/CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("kestro_add_library(core\n  SOURCES Core.cpp\n  DEPENDS sale)\n")
        falhas = a.falhas()
        self.assertIn(("sale/Venda.cpp", 3, "includes sale/NaoExiste.h, which does not exist"), falhas)
        self.assertIn(("foundation/core/CMakeLists.txt", 3, "core depends on sale: foundation may not depend on sale"),
                      falhas)

    def test_guarda_exists_numa_area_falha_e_as_chaves_de_area_ficam(self):
        a = base()
        listas = {
            "CMakeLists.txt": "if(area_on AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${area})\n"
                              "  add_subdirectory(${area})\nendif()\n",
            "testsupport/CMakeLists.txt": "if(NOT EXISTS ${PROJECT_SOURCE_DIR}/cash/CMakeLists.txt)\n  return()\n"
                                          "endif()\n",
            "sale/CMakeLists.txt": "# if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/x) in a comment\nadd_subdirectory(tests)\n"
                                   "if(KESTRO_BUILD_BENCHMARKS)\n  add_subdirectory(bench)\nendif()\n",
            "nfce/CMakeLists.txt": "kestro_add_library(nfce)\n\nif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)"
                                   "\n  add_subdirectory(tests)\nendif()\n",
            "nfce/queue/CMakeLists.txt": "if(KESTRO_BUILD_BENCHMARKS AND\n   EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench)\n"
                                         "  add_subdirectory(bench)\nendif()\n",
            "checkout/CMakeLists.txt": "if(TARGET x)\nelseif(IS_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/entrada)\n"
                                       "  add_subdirectory(entrada)\nendif()\n",
        }
        for rel, texto in listas.items():
            caminho = os.path.join(a.raiz, rel)
            os.makedirs(os.path.dirname(caminho), exist_ok=True)
            with open(caminho, "w", encoding="utf-8") as f:
                f.write(texto)
        mensagem = ("guards a folder of the source tree with EXISTS: an area's tests, bench and source subfolders "
                    "are added unconditionally")
        self.assertEqual(sorted(f for f in a.falhas() if f[0].endswith("CMakeLists.txt")), [
            ("checkout/CMakeLists.txt", 2, mensagem),
            ("nfce/CMakeLists.txt", 3, mensagem),
            ("nfce/queue/CMakeLists.txt", 1, mensagem),
        ])


if __name__ == "__main__":
    unittest.main()
