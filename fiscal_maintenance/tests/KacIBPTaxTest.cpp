// The IBPT table reader over the published file format: one fixture table
// whose lines cover what the reader accepts, converts and skips.
#include <gtest/gtest.h>

#include <QDir>

#include "fiscal_maintenance/KacIBPTax.h"
#include "fiscal_maintenance/OrigemTabelaIBPT.h"
#include "testsupport/ArquivosHostis.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

QString Fixture(const char* nome) {
    return Teste::PastaFontes() + QStringLiteral("/fiscal_maintenance/tests/fixtures/") + QString::fromLatin1(nome);
}

// Runs one fixture through the reader and then through ConverterTabelaIBPT, so a change in either
// stage shows up here. The count is an ASSERT because the checks below index Itens up to 4, and
// carrying on with fewer rows would read past the end.
TEST(KacIBPTax, LeATabelaInteiraAteALinhaVaziaDoFim) {
    TKacIBPTax leitor;
    ASSERT_TRUE(leitor.AbrirTabela(Fixture("TabelaIBPTaxSP26.1.A.csv")));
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
    EXPECT_DOUBLE_EQ(leitor.Itens[1].FederalNacional, 12.5); // "1.2,5": the last mark is the decimal one
    EXPECT_DOUBLE_EQ(leitor.Itens[1].FederalImportado, 0);   // empty
    // The reader's tabNBS is the plain number 1 after conversion, and tabNCM is 0. The checks on
    // t.Itens[4] and t.Itens[0] below pin that, so the enumeration and the converted numbers have
    // to change together.
    EXPECT_EQ(leitor.Itens[4].Tabela, TKacIBPTaxTabela::tabNBS);

    // Validity, key, version and source stand in the last five columns of a record, yet they end
    // up on the reader itself, once for the table, and the conversion carries them over unchanged.
    EXPECT_EQ(leitor.VigenciaInicio, QDate(2026, 1, 1));
    EXPECT_EQ(leitor.VigenciaFim, QDate(2026, 6, 30));
    EXPECT_EQ(leitor.ChaveArquivo, QStringLiteral("A1B2C3"));
    EXPECT_EQ(leitor.VersaoArquivo, QStringLiteral("26.1.A"));
    EXPECT_EQ(leitor.Fonte, QStringLiteral("IBPT"));

    // Converted: NCM codes in key form, other tables as read.
    const TDadosTabelaIBPT t = ConverterTabelaIBPT(leitor);
    ASSERT_EQ(t.Itens.size(), 5u);
    // An eight-digit NCM is cut into groups of 2, 2, 2, 1 and 1, so 12345678 becomes 12.34.56.7.8.
    // The short code "12" keeps its trailing spaces, which count in the comparison. The last code
    // belongs to table 1 and does not get that grouping.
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

// One line that does not read refuses the whole table, naming the line as
// the file counts it (the header is line 1): nothing of it is kept.
TEST(KacIBPTax, LinhaQueNaoLeRecusaATabelaInteira) {
    const QString cabecalho = QStringLiteral("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;"
                                             "municipal;vigenciainicio;vigenciafim;chave;versao;fonte");
    // Only the table number, the national federal rate and the end date vary; the other ten
    // columns hold valid values, so a refused line has a single cause. The three values go into
    // one arg call, which replaces the markers in one pass and never rescans an inserted text.
    const auto linha = [](const QString& tabela, const QString& federal, const QString& fim) {
        return QStringLiteral("01019000;;%1;Item;%2;2,00;3,00;4,00;01/01/2026;%3;A1B2C3;26.1.A;IBPT")
            .arg(tabela, federal, fim);
    };
    const QString boa = linha(QStringLiteral("0"), QStringLiteral("1,00"), QStringLiteral("30/06/2026"));
    struct TCaso {
        QStringList Linhas;
        const char* Mensagem;
    };
    const TCaso casos[] = {
        {{boa, QStringLiteral("0107;Ex")},
         "Linha 3: Registro inválido, quantidade de colunas \"2\" diferente do esperado \"13\"!"},
        // A file cut inside a line.
        {{boa, boa.left(40)}, "Linha 3: Registro inválido, quantidade de colunas \"9\" diferente do esperado \"13\"!"},
        {{boa, boa + QStringLiteral(";extra")},
         "Linha 3: Registro inválido, quantidade de colunas \"14\" diferente do esperado \"13\"!"},
        {{boa, linha(QStringLiteral(" "), QStringLiteral("1,00"), QStringLiteral("30/06/2026"))},
         "Linha 3: Registro inválido, registro em branco!"},
        {{linha(QStringLiteral("x"), QStringLiteral("1,00"), QStringLiteral("30/06/2026"))},
         "Linha 2: 'x' não é um valor inteiro válido"},
        {{boa, linha(QStringLiteral("0"), QStringLiteral("-5,00"), QStringLiteral("30/06/2026"))},
         "Linha 3: alíquota '-5,00' fora de 0 a 100%"},
        {{boa, linha(QStringLiteral("0"), QStringLiteral("100,01"), QStringLiteral("30/06/2026"))},
         "Linha 3: alíquota '100,01' fora de 0 a 100%"},
        {{boa, linha(QStringLiteral("0"), QStringLiteral("1.234,5"), QStringLiteral("30/06/2026"))},
         "Linha 3: alíquota '1.234,5' fora de 0 a 100%"},
        {{boa, linha(QStringLiteral("0"), QStringLiteral("4,2x"), QStringLiteral("30/06/2026"))},
         "Linha 3: '4,2x' não é uma alíquota válida"},
        {{linha(QStringLiteral("0"), QStringLiteral("1,00"), QStringLiteral("31/02/2026")), boa},
         "Linha 2: '31/02/2026' não é uma data de vigência válida"},
        {{boa, linha(QStringLiteral("0"), QStringLiteral("1,00"), QString())},
         "Linha 3: '' não é uma data de vigência válida"},
        {{boa, QString(), QStringLiteral("  "), boa}, "Linha 5: Registro depois de uma linha em branco!"},
    };
    for (const TCaso& c : casos) {
        TKacIBPTax leitor;
        leitor.Arquivo = QStringList{cabecalho} + c.Linhas;
        QString relatada;
        leitor.OnErroImportacao = [&](const QString& l, const QString&) { relatada = l; };
        // The exception text is the line's own message, a line break and the shared
        // TabelaRecusadaMantida notice, compared as a whole. A change to that notice therefore
        // reaches all the cases at once.
        EXPECT_RECUSA((void)leitor.LerItensTabelaIBPT(), EKacIBPTax,
                      std::string(c.Mensagem) + "\n" + TabelaRecusadaMantida.toStdString());
        // Where a good record comes before the bad one, it has been read by then, so zero items
        // means the partial result was discarded, not merely that reading stopped.
        EXPECT_EQ(leitor.Itens.Count(), 0) << c.Mensagem;
        EXPECT_FALSE(relatada.isEmpty()) << c.Mensagem;
    }
    // The bounds themselves and empty lines at the end are accepted.
    TKacIBPTax leitor;
    // Both ends of the range are inclusive, 100,00 and 0. The empty line and the line with one
    // space close the text and are not counted, which is why the result below is 2 for four lines
    // after the header.
    leitor.Arquivo = {cabecalho, linha(QStringLiteral("0"), QStringLiteral("100,00"), QStringLiteral("30/06/2026")),
                      linha(QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("30/06/2026")), QString(),
                      QStringLiteral(" ")};
    EXPECT_EQ(leitor.LerItensTabelaIBPT(), 2);
    EXPECT_DOUBLE_EQ(leitor.Itens[0].FederalNacional, 100);
}

// Named like the table, a FIFO, a link or a huge file is refused at once,
// unread.
TEST(KacIBPTax, SoArquivoComumDentroDoLimite) {
    // The size passed is 209,715,200 bytes, 200 MiB, and applies to the oversized file; all three
    // carry a table's usual name, so the name cannot be what gets them refused.
    const Teste::TArquivosHostis h = Teste::CriarArquivosHostis(
        Teste::NovaPastaTemporaria(), QStringLiteral("TabelaIBPTaxSP26.1.A.csv"), 200LL * 1024 * 1024);
    for (const QString& arquivo : {h.Fifo, h.Link, h.Grande}) {
        TKacIBPTax leitor;
        const QString falha = Teste::MensagemDaFalha([&] { (void)leitor.AbrirTabela(arquivo); });
        EXPECT_TRUE(falha.contains(arquivo)) << falha.toStdString();
        // Arquivo holds the text lines the parser works on, so finding it empty shows that no
        // content was loaded before the refusal.
        EXPECT_TRUE(leitor.Arquivo.isEmpty());
    }
}

// A table with nothing but its header is not an error: AbrirTabela answers false without throwing,
// the dates stay invalid, and the conversion accepts such a reader and gives an empty list.
// Callers have to check the result, as no exception will tell them.
TEST(KacIBPTax, SoOCabecalhoNaoDaLinhasNemVigencia) {
    TKacIBPTax leitor;
    EXPECT_FALSE(leitor.AbrirTabela(Fixture("SoCabecalho.csv")));
    EXPECT_EQ(leitor.Itens.Count(), 0);
    EXPECT_FALSE(leitor.VigenciaInicio.isValid());
    EXPECT_FALSE(leitor.VigenciaFim.isValid());
    EXPECT_TRUE(ConverterTabelaIBPT(leitor).Itens.empty());
}

// One reader goes through all four refusals. The last one depends on the earlier ones leaving
// Arquivo empty; a failed opening that left lines behind would change its outcome.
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
        // When true, spaces and tabs before a field are dropped, so "a;  b" gives "b"; when false
        // they are kept, so "1| 2" gives " 2". Spaces inside a field stay in both modes.
        bool Pular;
        QStringList Campos;
    };
    // An empty line gives no fields at all, while "a;b;" gives three, the last one empty. Inside
    // quotes the separator is plain text and a doubled quote stands for one.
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
    // CR followed by LF is one break, so this text has a single empty line; taking the two
    // characters separately would give three.
    EXPECT_EQ(DividirLinhasTexto(QStringLiteral("a\r\n\r\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));

    // The last mark decides, so "1.234,5" and "1,234.5" both give 1234.5. Unlike the table reader,
    // this function does not refuse anything here: "x" gives 0 and a value above 100 passes.
    const std::pair<const char*, double> aliquotas[] = {{"1.234,5", 1234.5}, {"x", 0},     {"", 0},
                                                        {"18,00", 18},       {"4.2", 4.2}, {" 1,234.5 ", 1234.5}};
    for (const auto& [texto, valor] : aliquotas)
        EXPECT_DOUBLE_EQ(LerAliquotaIBPT(QString::fromUtf8(texto)), valor) << texto;
}

} // namespace
} // namespace Kestro::PDV::Fiscal
