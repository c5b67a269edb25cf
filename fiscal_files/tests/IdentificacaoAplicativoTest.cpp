/*
 * Checks the fifteen lines that identify the application and its developer, built from a version
 * text and a reader that is asked for a section and a key. One test answers the reader from a map
 * and compares the whole list; the other finds nothing and looks for the fallback text. Both go
 * through Criar and then Linhas.
 */
#include "fiscal_files/IdentificacaoAplicativo.h"

#include <QMap>
#include <gtest/gtest.h>

#include "fiscal_files/TextoFiscal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

TEST(IdentificacaoAplicativoTest, QuinzeLinhasDoMenuFiscal) {
    // The address and UF carry outer blanks and UF is in lower case, so the values expected below
    // hold only if both are trimmed and UF is put in capitals. OUTRA/UF would give RJ if the
    // section were ignored.
    const QMap<QString, QString> config = {
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/EnderecoCompleto"),
         QStringLiteral("  Rua das Flores, 10 - Centro  ")},
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/ResponsavelTecnico"), QStringLiteral("Maria Souza")},
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/DataAtualizacaoInstalada"), QStringLiteral("01/08/2024")},
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/UF"), QStringLiteral(" sp ")},
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/IE"), QStringLiteral("ISENTO")},
        {QStringLiteral("IDENTIFICACAO_APLICATIVO/IM"), QStringLiteral("123")},
        {QStringLiteral("OUTRA/UF"), QStringLiteral("RJ")},
    };
    const TIdentificacaoAplicativo id = TIdentificacaoAplicativo::Criar(
        QStringLiteral("2024.08.01.123"),
        [&](const QString& secao, const QString& chave) { return config.value(secao + u'/' + chave); });
    // Order, labels and the two empty lines all count here. CNPJ, telephone and site are not in
    // the map, so their values cannot come from the reader.
    EXPECT_EQ(id.Linhas(), QStringList({
                               "IDENTIFICACAO DA EMPRESA DESENVOLVEDORA",
                               "CNPJ...........: 99999999000191",
                               "Razao Social...: Kestro Sistemas de Automacao Comercial Ltda",
                               "Endereco.......: Rua das Flores, 10 - Centro",
                               "Telefone.......: (11) 4003-5378",
                               "Responsavel....: Maria Souza",
                               "Site...........: https://www.kestro.com.br",
                               "",
                               "IDENTIFICACAO DO PAF-NFC-E",
                               "Nome Comercial.: Kestro PDV",
                               "Versao.........: 2024.08.01.123",
                               "Atualizacao instalada: 01/08/2024",
                               "",
                               "Banco de dados local",
                               "PAF-NFC-e Local",
                           }));
    // UF, IE and IM appear in none of the lines, so they are checked on Desenvolvedor itself.
    EXPECT_EQ(id.Desenvolvedor.UF, QStringLiteral("SP"));
    EXPECT_EQ(id.Desenvolvedor.IE, QStringLiteral("ISENTO"));
    EXPECT_EQ(id.Desenvolvedor.IM, QStringLiteral("123"));
    // The developer's own CNPJ passes the Z2 check.
    EXPECT_TRUE(CNPJValido(id.Desenvolvedor.CNPJ));
}

TEST(IdentificacaoAplicativoTest, SemASecaoMostraNaoCadastrado) {
    const TIdentificacaoAplicativo id =
        TIdentificacaoAplicativo::Criar(QString(), [](const QString&, const QString&) { return QString(); });
    const QStringList l = id.Linhas();
    // Stops the test on another size, because the indexes below go up to 11.
    ASSERT_EQ(l.size(), 15);
    EXPECT_EQ(l[3], QStringLiteral("Endereco.......: Nao cadastrado"));
    EXPECT_EQ(l[5], QStringLiteral("Responsavel....: Nao cadastrado"));
    EXPECT_EQ(l[10], QStringLiteral("Versao.........: Nao cadastrado"));
    EXPECT_EQ(l[11], QStringLiteral("Atualizacao instalada: Nao cadastrado"));

    // A missing reader is refused, unlike a reader that finds nothing, which gives "Nao
    // cadastrado".
    TIdentificacaoAplicativo vazio;
    EXPECT_RECUSA(vazio.CarregarConfiguracao({}), EArgumentNilException, "Configuracao");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
