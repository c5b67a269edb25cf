/*
 * Checks the lookup of Brazilian municipalities by IBGE code and by name, against small tables
 * written for the test and against the distributed one. PastaComTabela writes a KacIBGE.txt into a
 * temporary folder, and that folder is what the lookup functions take to find their table. The
 * cases cover loose name matching, the ways a missing or malformed table is reported, and the
 * sharing of a table already read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "nfce/document/DFeException.h"
#include "nfce/document/MunicipiosIBGE.h"
#include "nfce/xml/KacExcecao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }

QString PastaComTabela(const QByteArray& conteudo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ibge"));
    // The name must be the one the lookup expects. The file is closed when f goes out of scope, so
    // the text is fully written before a caller reads the folder.
    QFile f(QDir(pasta).filePath(QStringLiteral("KacIBGE.txt")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return pasta;
}
} // namespace

TEST(MunicipiosIBGE, BuscaPorCodigoENome) {
    const QString pasta = PastaComTabela("# código;UF;município\n"
                                         "3550308;SP;São Paulo\n"
                                         "3548708;SP;São Bernardo do Campo\n"
                                         "4106902;PR;Curitiba\n"
                                         "2611606;PE;Recife\n");
    QString uf, nome;
    // The final argument asks for an exception on failure; a later test passes false and gets
    // empty outputs instead.
    ObterMunicipioPorCodigo(4106902, uf, pasta, nome, true);
    EXPECT_EQ(Std(uf), "PR");
    EXPECT_EQ(Std(nome), "Curitiba");
    // A code whose state is invalid is not looked up.
    ObterMunicipioPorCodigo(9906902, uf, pasta, nome, true);
    EXPECT_TRUE(uf.isEmpty() && nome.isEmpty());
    // Case, accents and repeated spaces are ignored in the comparison.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("SAO  PAULO"), QStringLiteral("SP"), pasta), 3550308);
    // The start of a name is enough when typed by hand: this resolves to São Bernardo do Campo.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("são bernardo"), QStringLiteral("SP"), pasta), 3548708);
    // The name exists but in another state, so the answer is 0 and not the code from PR.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("Curitiba"), QStringLiteral("SP"), pasta), 0);
    // With the exact flag on, a prefix finds nothing, although two names in this table begin with
    // São.
    EXPECT_EQ(ObterIBGE(pasta)->BuscarPorNome(QStringLiteral("São"), {}, true).size(), 0u);
    EXPECT_EQ(ObterIBGE(pasta), ObterIBGE(pasta)); // read once, shared
}

TEST(MunicipiosIBGE, TabelaAusenteOuInvalidaDizOQueFalta) {
    const QString vazia = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ibge"));
    try {
        ObterCodigoMunicipio(QStringLiteral("Recife"), QStringLiteral("PE"), vazia);
        ADD_FAILURE();
    } catch (const EKacException& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("KacIBGE.txt"))) << Std(e.Mensagem());
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Tabela de municípios do IBGE não encontrada")));
    }
    // Filled beforehand so that the check proves the outputs are cleared, not merely left alone.
    QString uf = QStringLiteral("x"), nome = QStringLiteral("y");
    ObterMunicipioPorCodigo(2611606, uf, vazia, nome, false); // asked not to raise
    EXPECT_TRUE(uf.isEmpty() && nome.isEmpty());
    EXPECT_THROW(ObterMunicipioPorCodigo(2611606, uf, vazia, nome, true), EKacDFeException);

    const QString ruim = PastaComTabela("2611606;PE;Recife\nlinha sem campos\n");
    try {
        ObterIBGE(ruim);
        ADD_FAILURE();
    } catch (const EKacException& e) {
        // The message must carry the number of the bad line, here the second, so that whoever
        // maintains the table can find it.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("(2)"))) << Std(e.Mensagem());
    }
}

// The table that ships beside the programs answers both ways, accents
// compared as the lookup compares them.
TEST(MunicipiosIBGE, TabelaDistribuidaAoLadoDoPrograma) {
    const auto tabela = ObterIBGE(QString());
    struct Caso {
        int Codigo;
        const char* UF;
        const char* Nome;
        const char* Digitado;
    };
    for (const Caso& c : {Caso{3550308, "SP", "São Paulo", "sao paulo"}, Caso{5300108, "DF", "Brasília", "BRASILIA"},
                          Caso{2704302, "AL", "Maceió", "Maceió"}}) {
        const auto porCodigo = tabela->BuscarPorCodigo(c.Codigo);
        ASSERT_EQ(porCodigo.size(), 1u) << c.Codigo;
        EXPECT_EQ(Std(porCodigo.front().UF), c.UF);
        EXPECT_EQ(porCodigo.front().Municipio, QString::fromUtf8(c.Nome));
        EXPECT_EQ(ObterCodigoMunicipio(QString::fromUtf8(c.Digitado), QString::fromLatin1(c.UF), QString()), c.Codigo)
            << c.Digitado;
        // This search has no state filter, so the expected municipality must come first among
        // whatever exact matches there are.
        const auto porNome = tabela->BuscarPorNome(QString::fromUtf8(c.Nome), {}, true);
        ASSERT_FALSE(porNome.empty());
        EXPECT_EQ(porNome.front().CodMunicipio, c.Codigo);
    }
    // The whole list, including IBGE's codes outside the check-digit rule.
    EXPECT_EQ(tabela->BuscarPorCodigo(2201919).size(), 1u);
    // Not exact: the names that begin with it, within the state.
    EXPECT_EQ(tabela->BuscarPorNome(QStringLiteral("Santa"), QStringLiteral("SC")).size(), 6u);
}
