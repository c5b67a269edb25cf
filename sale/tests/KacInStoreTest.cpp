// The in-store label decoder over a table of masks and labels.
#include <gtest/gtest.h>

#include "sale/KacInStore.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

namespace {

Currency Q(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

// The 12 given digits followed by their GS1 check digit.
QString ComDV(const QString& doze) {
    for (int d = 0; d <= 9; ++d)
        if (DigitoEAN13Valido(doze + QString::number(d))) return doze + QString::number(d);
    return {};
}

TEST(KacInStore, MascarasEEtiquetas) {
    const struct {
        const char* Mascara;
        const char* Doze;    // label without its check digit
        const char* Preco;   // answered by the price event; "" without event
        const char* Codigo;
        const char* Peso;
        const char* Total;
    } Casos[] = {
        {"2CCCCPPPPPPPD", "201230004560", "", "0123", "4.56", "0"},
        {"2CCCCPPPPPPPD", "201230004560", "10", "0123", "4.56", "45.60"},
        {"2CCCCTTTTTTTD", "201230012345", "", "0123", "0", "123.45"},
        {"2CCCCTTTTTTTD", "201230012345", "24.69", "0123", "5", "123.45"},
        {"2CCCCCCTTTTTD", "200012301234", "4", "000123", "3.085", "12.34"},  // 6-digit code, 5-digit total
        {"2CCCCPPPTTTTD", "201230451234", "", "0123", "0.045", "12.34"},     // both on the label
        {"2CCCCPPPTTTTD", "201230451234", "10", "0123", "0.045", "0.45"},    // a price recomputes the total
        {"20CCCCCPPPPPD", "200012300500", "", "00123", "0.5", "0"},          // two-character prefix
        {"2CCCCPPPPPPPD", "20123000000X", "", "0123", "0", "0"},             // non-digits read as 0
    };
    for (const auto& c : Casos) {
        TKacInStore d;
        d.SetCodificacao(QString::fromLatin1(c.Mascara));
        if (*c.Preco)
            d.OnGetPrecoUnitario = [&](const QString& codigo, Currency& preco) {
                EXPECT_EQ(codigo, QString::fromLatin1(c.Codigo));
                preco = Q(c.Preco);
            };
        QString etiqueta = ComDV(QString::fromLatin1(c.Doze));
        if (etiqueta.isEmpty()) etiqueta = QString::fromLatin1(c.Doze) + u'0';
        if (QString::fromLatin1(c.Doze).contains(u'X')) {
            // A non-digit never has a valid check digit.
            EXPECT_RECUSA(d.Desmembrar(etiqueta), Kestro::Exception, "Digito verificador do código EAN13 inválido!");
            continue;
        }
        d.Desmembrar(etiqueta);
        EXPECT_EQ(d.Codigo(), QString::fromLatin1(c.Codigo)) << c.Mascara << " " << c.Doze;
        EXPECT_EQ(d.Peso(), Q(c.Peso)) << c.Mascara << " " << c.Doze;
        EXPECT_EQ(d.Total(), Q(c.Total)) << c.Mascara << " " << c.Doze;
        EXPECT_EQ(d.DV(), etiqueta.right(1));
    }
}

TEST(KacInStore, PrefixoERecusas) {
    TKacInStore d;
    d.SetCodificacao("20CCCCCPPPPPD");
    EXPECT_EQ(d.Prefixo(), "20");
    d.SetCodificacao("PPPPPPPPPPPPD");
    EXPECT_EQ(d.Prefixo(), "");
    d.SetCodificacao("2CCCCPPPPPPD");
    EXPECT_RECUSA(d.Desmembrar(ComDV("201230004560")), Kestro::Exception, "Codificação inválida!");
    d.SetCodificacao("2CCCCPPPPPPPD");
    EXPECT_RECUSA(d.Desmembrar("201230004560"), Kestro::Exception, "Código EAN13 inválido!");
    d.Desmembrar(ComDV("201230004560"));
    const QString certo = ComDV("209990001000");
    const QString errado = certo.left(12) + QString::number((certo.right(1).toInt() + 1) % 10);
    EXPECT_RECUSA(d.Desmembrar(errado), Kestro::Exception, "Digito verificador do código EAN13 inválido!");
    EXPECT_EQ(d.Codigo(), "0123");  // a refused label changes nothing
    EXPECT_EQ(d.Peso(), Q("4.56"));
    EXPECT_TRUE(DigitoEAN13Valido("7891000315507"));
    EXPECT_FALSE(DigitoEAN13Valido("7891000315508"));
}

TEST(KacInStore, LeituraDaEtiquetaNoCaixa) {
    TKacInStore d;
    d.SetCodificacao("2CCCCPPPPPPPD");
    TDecomposicaoQuantidade q = LerEtiquetaBalanca(d, ComDV("201230004560"));
    EXPECT_EQ(q.Codigo, "123");
    EXPECT_EQ(q.Quantidade, Q("4.56"));
    // A label with weight 0 sells quantity 1; a code that is not numeric reads "0".
    q = LerEtiquetaBalanca(d, ComDV("200000000000"));
    EXPECT_EQ(q.Codigo, "0");
    EXPECT_EQ(q.Quantidade, Q("1"));
    // The weight is kept with 3 decimals: 100.00 / 81 = 1.2345679... kg.
    d.SetCodificacao("2CCCCTTTTTTTD");
    d.OnGetPrecoUnitario = [](const QString&, Currency& p) { p = Q("81"); };
    q = LerEtiquetaBalanca(d, ComDV("201230010000"));
    EXPECT_EQ(q.Quantidade, Q("1.235"));
}

} // namespace
