// The IBPT table reader over the published file format: one fixture table
// whose lines cover what the reader accepts, converts and skips.
#include <gtest/gtest.h>

#include <QDir>

#include "fiscal_maintenance/KacIBPTax.h"
#include "fiscal_maintenance/OrigemTabelaIBPT.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

QString Fixture(const char* nome) {
    return Teste::PastaFontes() + QStringLiteral("/fiscal_maintenance/tests/fixtures/") + QString::fromLatin1(nome);
}

TEST(KacIBPTax, LeAsLinhasValidasEPulaAsOutrasComSuasMensagens) {
    TKacIBPTax leitor;
    QStringList erros;
    leitor.OnErroImportacao = [&](const QString& linha, const QString& m) {
        erros << m + QStringLiteral(" <") + linha + u'>';
    };
    ASSERT_TRUE(leitor.AbrirTabela(Fixture("TabelaIBPTaxSP26.1.A.csv")));

    EXPECT_EQ(erros,
              (QStringList{
                  QStringLiteral("Linha 5: Registro inválido, quantidade de colunas \"2\" diferente do esperado "
                                 "\"13\"! <0107;Ex>"),
                  QStringLiteral("Linha 6: Registro inválido, quantidade de colunas \"12\" diferente do esperado "
                                 "\"13\"! <01019000;;0;Doze campos;1,00;2,00;3,00;4,00;01/01/2026;30/06/2026;"
                                 "A1B2C3;26.1.A>"),
                  QStringLiteral("Linha 7: Registro inválido, registro em branco! <01019000;; ;Sem tabela;1,00;"
                                 "2,00;3,00;4,00;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT>"),
                  QStringLiteral("Linha 9: 'x' não é um valor inteiro válido <01019000;;x;Tabela sem número;"
                                 "1,00;2,00;3,00;4,00;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT>"),
              }));
    // The empty line ends the table: the row after it is not read.
    ASSERT_EQ(leitor.Itens.Count(), 5);
    const TKacIBPTaxRegistro& cavalos = leitor.Itens[0];
    EXPECT_EQ(cavalos.NCM, QStringLiteral("12345678"));
    EXPECT_EQ(cavalos.Excecao, QStringLiteral("0"));
    EXPECT_EQ(cavalos.Tabela, TKacIBPTaxTabela::tabNCM);
    EXPECT_EQ(cavalos.Descricao, QStringLiteral("Cavalos reprodutores de raça pura")); // Windows-1252 read
    EXPECT_DOUBLE_EQ(cavalos.FederalNacional, 4.20);
    EXPECT_DOUBLE_EQ(cavalos.FederalImportado, 6.08);
    EXPECT_DOUBLE_EQ(cavalos.Estadual, 18.0);
    EXPECT_DOUBLE_EQ(cavalos.Municipal, 2.5);
    // A quoted description with ";" and doubled quotes keeps the 13 fields.
    EXPECT_EQ(leitor.Itens[1].Descricao, QStringLiteral("Cerveja \"especial\"; de malte"));
    EXPECT_DOUBLE_EQ(leitor.Itens[1].FederalNacional, 1234.5);
    EXPECT_DOUBLE_EQ(leitor.Itens[1].FederalImportado, 0);
    EXPECT_EQ(leitor.Itens[4].Tabela, TKacIBPTaxTabela::tabNBS);

    EXPECT_EQ(leitor.VigenciaInicio, QDate(2026, 1, 1));
    EXPECT_EQ(leitor.VigenciaFim, QDate(2026, 6, 30));
    EXPECT_EQ(leitor.ChaveArquivo, QStringLiteral("A1B2C3"));
    EXPECT_EQ(leitor.VersaoArquivo, QStringLiteral("26.1.A"));
    EXPECT_EQ(leitor.Fonte, QStringLiteral("IBPT"));

    // Converted: NCM codes in key form, other tables as read.
    const TDadosTabelaIBPT t = ConverterTabelaIBPT(leitor);
    ASSERT_EQ(t.Itens.size(), 5u);
    const QStringList codigos = {QStringLiteral("12.34.56.7.8"), QStringLiteral("22.03.00.0.0"),
                                 QStringLiteral("12.34.56.7"), QStringLiteral("12      "),
                                 QStringLiteral("1.0101.10.00")};
    for (size_t i = 0; i < t.Itens.size(); ++i)
        EXPECT_EQ(t.Itens[i].Codigo, codigos[int(i)]) << i;
    EXPECT_EQ(t.Itens[0].Excecao, QStringLiteral("0"));
    EXPECT_EQ(t.Itens[0].Tabela, 0);
    EXPECT_EQ(t.Itens[4].Tabela, 1);
    EXPECT_DOUBLE_EQ(t.Itens[4].FederalNacional, 5.5);
    EXPECT_DOUBLE_EQ(t.Itens[4].FederalImportado, 7.1);
    EXPECT_EQ(t.VigenciaInicio, QDate(2026, 1, 1));
    EXPECT_EQ(t.VigenciaFim, QDate(2026, 6, 30));
    EXPECT_EQ(t.Chave, QStringLiteral("A1B2C3"));
    EXPECT_EQ(t.Versao, QStringLiteral("26.1.A"));
    EXPECT_EQ(t.Fonte, QStringLiteral("IBPT"));
}

TEST(KacIBPTax, SoOCabecalhoNaoDaLinhasNemVigencia) {
    TKacIBPTax leitor;
    EXPECT_FALSE(leitor.AbrirTabela(Fixture("SoCabecalho.csv")));
    EXPECT_EQ(leitor.Itens.Count(), 0);
    EXPECT_FALSE(leitor.VigenciaInicio.isValid());
    EXPECT_FALSE(leitor.VigenciaFim.isValid());
    EXPECT_TRUE(ConverterTabelaIBPT(leitor).Itens.empty());
}

TEST(KacIBPTax, RecusasDoLeitor) {
    TKacIBPTax leitor;
    const QString ausente = QDir(Teste::NovaPastaTemporaria()).filePath(QStringLiteral("nao.csv"));
    EXPECT_RECUSA((void)leitor.AbrirTabela(ausente), EKacIBPTax,
                  QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(ausente).toStdString());
    EXPECT_RECUSA((void)leitor.AbrirTabela(QStringLiteral("  ")), EKacIBPTax,
                  "URL para download da tabela IBPT não foi informada!");
    EXPECT_RECUSA((void)leitor.DownloadTabela(), EKacIBPTax,
                  "URL do arquivo .csv não foi informado em \"URLDownload!\"");
    EXPECT_RECUSA((void)leitor.LerItensTabelaIBPT(), EKacIBPTax, "Arquivo de itens não foi baixado!");
}

TEST(KacIBPTax, CamposLinhasEAliquotas) {
    struct TCaso {
        QString Linha;
        QChar Separador;
        bool Pular;
        QStringList Campos;
    };
    const TCaso casos[] = {
        {QString(), u';', true, {}},
        {QStringLiteral("a;b;"), u';', true, {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral("a;  b;\t c"), u';', true, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"x;\"\"y\"\"\";z"), u';', true, {QStringLiteral("x;\"y\""), QStringLiteral("z")}},
        {QStringLiteral("1| 2|\"3.4\""),
         u'|',
         false,
         {QStringLiteral("1"), QStringLiteral(" 2"), QStringLiteral("3.4")}},
        {QStringLiteral("a b|c"), u'|', false, {QStringLiteral("a b"), QStringLiteral("c")}},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(DividirCamposIBPT(c.Linha, c.Separador, c.Pular), c.Campos) << c.Linha.toStdString();

    EXPECT_EQ(DividirLinhasTexto(QStringLiteral("a\r\nb\nc\rd\r\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(DividirLinhasTexto(QStringLiteral("a\r\n\r\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));

    const std::pair<const char*, double> aliquotas[] = {{"1.234,5", 1234.5}, {"x", 0},     {"", 0},
                                                        {"18,00", 18},       {"4.2", 4.2}, {" 1,234.5 ", 1234.5}};
    for (const auto& [texto, valor] : aliquotas)
        EXPECT_DOUBLE_EQ(LerAliquotaIBPT(QString::fromUtf8(texto)), valor) << texto;
}

} // namespace
} // namespace Kestro::PDV::Fiscal
