// The EAN rule of the product import and upload, as a table.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "sale/ValidacaoEAN.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

// CriarEANImportado tells three outcomes apart: true for a code to write, false for a row to skip,
// and an exception for a row to refuse.
TEST(ValidacaoEAN, AceitaPulaOuRecusaNaOrdemDaRegra) {
    // Several rows break more than one rule, and the expected result fixes which check comes
    // first. The first row has 15 characters with its spaces and 13 without, so the limit of 14
    // applies after trimming.
    const struct {
        const char* Codigo;
        int Produto;
        const char* Unidade;
        int Multiplicador;
        int Resultado; // 1 written, 0 skipped, -1 refused
        const char* Mensagem;
    } Casos[] = {
        {" 7891234567895 ", 7, " UN ", 1, 1, ""},
        {"12345678901234", 7, "CX", 12, 1, ""}, // 14 characters
        {"123456789012345", 7, "UN", 1, -1, "EAN excede 14 caracteres."},
        {"   ", 0, "", 0, 0, ""}, // empty code first: nothing else checked
        {"123456789012345", 0, "", 0, -1, "EAN excede 14 caracteres."},
        {"7891234567895", 0, "UN", 1, -1, "EAN sem produto valido."},
        {"7891234567895", 0, "", 1, -1, "EAN sem produto valido."},
        {"7891234567895", 7, "  ", 0, 0, ""}, // empty unit before the multiplier
        {"7891234567895", 7, "UN", 0, -1, "EAN com multiplicador invalido."},
    };
    for (const auto& c : Casos) {
        SCOPED_TRACE(c.Codigo);
        TDadosEANImportado d;
        if (c.Resultado < 0) {
            EXPECT_RECUSA((void)CriarEANImportado(QString::fromLatin1(c.Codigo), c.Produto,
                                                  QString::fromLatin1(c.Unidade), c.Multiplicador, d),
                          EArgumentException, c.Mensagem);
            // After a refusal the output is not examined; callers cannot count on its content.
            continue;
        }
        EXPECT_EQ(CriarEANImportado(QString::fromLatin1(c.Codigo), c.Produto, QString::fromLatin1(c.Unidade),
                                    c.Multiplicador, d),
                  c.Resultado == 1);
        // Checked for skipped rows as well: the trimmed texts and the numbers are filled in even
        // when the function returns false.
        EXPECT_EQ(d.Codigo, QString::fromLatin1(c.Codigo).trimmed());
        EXPECT_EQ(d.Unidade, QString::fromLatin1(c.Unidade).trimmed());
        EXPECT_EQ(d.Produto, c.Produto);
        EXPECT_EQ(d.Multiplicador, c.Multiplicador);
    }
}
