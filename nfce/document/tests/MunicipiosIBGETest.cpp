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
    ObterMunicipioPorCodigo(4106902, uf, pasta, nome, true);
    EXPECT_EQ(Std(uf), "PR");
    EXPECT_EQ(Std(nome), "Curitiba");
    // A code whose state is invalid is not looked up.
    ObterMunicipioPorCodigo(9906902, uf, pasta, nome, true);
    EXPECT_TRUE(uf.isEmpty() && nome.isEmpty());
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("SAO  PAULO"), QStringLiteral("SP"), pasta), 3550308);
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("são bernardo"), QStringLiteral("SP"), pasta), 3548708);
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("Curitiba"), QStringLiteral("SP"), pasta), 0);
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
    QString uf = QStringLiteral("x"), nome = QStringLiteral("y");
    ObterMunicipioPorCodigo(2611606, uf, vazia, nome, false); // asked not to raise
    EXPECT_TRUE(uf.isEmpty() && nome.isEmpty());
    EXPECT_THROW(ObterMunicipioPorCodigo(2611606, uf, vazia, nome, true), EKacDFeException);

    const QString ruim = PastaComTabela("2611606;PE;Recife\nlinha sem campos\n");
    try {
        ObterIBGE(ruim);
        ADD_FAILURE();
    } catch (const EKacException& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("(2)"))) << Std(e.Mensagem());
    }
}
