// Where the table comes from, against the update service on loopback (HTTPS
// with the test CA): the version naming the file, the IBPT folder first, the
// download kept in memory, and the refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "fiscal_maintenance/OrigemTabelaIBPT.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/ibpt/ServicoIBPTTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Runs the version lookup, the table loader and the download reader against a local HTTPS peer
// that records the paths it is asked for. SetUp hands the peer's address and the test CA to the
// service settings. A test then scripts the peer's answers, calls the code and compares three
// things: the table returned, the recorded paths and the log text. The paths prove whether a
// request was made, so a refusal is checked by its message and by an unchanged path count.
class OrigemTabelaIBPT : public ::testing::Test {
protected:
    void SetUp() override {
        // The logger has to run before the first call, because a failed version lookup is visible
        // to these tests just as an empty string and a log line.
        Infraestrutura::IniciarLoggerPDV({FPastaLog, QStringLiteral("Kestro_VevUvu")});
        FServico.EnderecoBase = FPeer.Url();
        FServico.Http.ArquivoCA = Teste::CertificadosTeste().AcPem;
        FServico.Http.TempoLimiteMs = 5000;
    }
    // Closes the log before the fixture goes away, so the next test's SetUp starts the logger on
    // its own folder.
    void TearDown() override { Infraestrutura::EncerrarLogPDV(); }

    // Joins the text of the files in the log folder while the logger is still running, so a
    // message must already be on disk when the failing call returns. A file that cannot be opened
    // is skipped. The text is decoded as UTF-8 because expected messages carry accents.
    QString LogNFCe() const {
        QString t;
        for (const QString& a : QDir(FPastaLog).entryList(QDir::Files)) {
            QFile f(QDir(FPastaLog).filePath(a));
            if (f.open(QIODevice::ReadOnly)) t += QString::fromUtf8(f.readAll());
        }
        return t;
    }

    Teste::TServicoIBPTTeste FPeer;
    TServicoTabelaIBPT FServico;
    QString FPastaLog = Teste::NovaPastaTemporaria(QStringLiteral("kestro_log"));
    QString FPasta = Teste::NovaPastaTemporaria(QStringLiteral("kestro_ibpt"));
};

TEST_F(OrigemTabelaIBPT, AVersaoDoServicoNomeiaOArquivoBaixadoSemGravarNaPasta) {
    FPeer.DefinirVersao(QStringLiteral("26.1.A"));
    FPeer.DefinirArquivo(QStringLiteral("TabelaIBPTaxSP26.1.A.csv"), Teste::ArquivoIBPTTeste(3));
    const QString versao = ObterVersaoTabelaIBPT(FServico);
    EXPECT_EQ(versao, QStringLiteral("26.1.A"));
    int antes = 0;
    // The callback count separates the two sources: 1 here, where the file has to be downloaded,
    // and 0 in the test that finds it in the folder.
    const TDadosTabelaIBPT t = CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), versao, [&] { ++antes; });
    EXPECT_EQ(antes, 1);
    ASSERT_EQ(t.Itens.size(), 3u);
    EXPECT_EQ(t.Itens[0].Codigo, QStringLiteral("10.00.00.0.0"));
    EXPECT_DOUBLE_EQ(t.Itens[0].Estadual, 18);
    EXPECT_EQ(t.Versao, QStringLiteral("26.1.A"));
    // Compares order as well as content: the version is asked first, then the file named from "SP"
    // plus "26.1.A". A repeated request would make the list longer and fail.
    EXPECT_EQ(FPeer.Caminhos(),
              (QStringList{QStringLiteral("/ibpt/versao.php"), QStringLiteral("/ibpt/TabelaIBPTaxSP26.1.A.csv")}));
    // The table came from memory, so the folder that is searched first must still be empty
    // afterwards.
    EXPECT_TRUE(QDir(FPasta).entryList(QDir::Files).isEmpty());
}

TEST_F(OrigemTabelaIBPT, VersaoQueFalhaEhRegistradaEBuscaONomeSemVersao) {
    FPeer.DefinirArquivo(QStringLiteral("TabelaIBPTaxSP.csv"), Teste::ArquivoIBPTTeste(2));
    const QString versao = ObterVersaoTabelaIBPT(FServico); // answered 500
    EXPECT_TRUE(versao.isEmpty());
    EXPECT_TRUE(LogNFCe().contains(QStringLiteral("Erro ao baixar versão atual da tabela IBPT: Resposta HTTP 500")))
        << LogNFCe().toStdString();
    // With an empty version the name is the state followed directly by ".csv", so a failed lookup
    // still leads to a usable table.
    EXPECT_EQ(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), versao).Itens.size(), 2u);
    EXPECT_EQ(FPeer.Caminhos().last(), QStringLiteral("/ibpt/TabelaIBPTaxSP.csv"));

    // An answer that is no version is not used as a file name.
    FPeer.DefinirVersao(QStringLiteral("../../x"));
    // A refused version gives the same empty string as a failed request, so a caller takes the
    // same road to the name without version.
    EXPECT_TRUE(ObterVersaoTabelaIBPT(FServico).isEmpty());
    EXPECT_TRUE(LogNFCe().contains(QStringLiteral("Versao da tabela IBPT invalida: \"../../x\"")));
}

TEST_F(OrigemTabelaIBPT, ArquivoDaPastaEhLidoSemPedidoAoServico) {
    QFile f(QDir(FPasta).filePath(QStringLiteral("TabelaIBPTaxMG26.1.A.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The peer has no file defined in this test, so four items can come from the folder alone.
    f.write(Teste::ArquivoIBPTTeste(4));
    f.close();
    int antes = 0;
    const TDadosTabelaIBPT t =
        CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("MG"), QStringLiteral("26.1.A"), [&] { ++antes; });
    EXPECT_EQ(t.Itens.size(), 4u);
    EXPECT_EQ(antes, 0);
    EXPECT_TRUE(FPeer.Caminhos().isEmpty());
}

// A table cut short in transfer, or a FIFO standing for the file in the
// folder, gives no table: the update refuses it and stores nothing.
TEST_F(OrigemTabelaIBPT, TabelaCortadaOuArquivoQueNaoEComumRecusados) {
    const QByteArray inteira = Teste::ArquivoIBPTTeste(50);
    FPeer.DefinirArquivo(QStringLiteral("TabelaIBPTaxSP26.1.A.csv"), inteira.left(inteira.size() / 2));
    const QString falha = Teste::MensagemDaFalha(
        [&] { (void)CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), QStringLiteral("26.1.A")); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Linha 26: Registro inválido, quantidade de colunas")))
        << falha.toStdString();

    const QString fifo = QDir(FPasta).filePath(QStringLiteral("TabelaIBPTaxSP26.1.A.csv"));
    // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to
    // be checked before the open or the call would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Counted after the truncated download. An equal count later shows that the refused file was
    // not replaced by a request to the service.
    const int pedidos = int(FPeer.Caminhos().size());
    EXPECT_RECUSA(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), QStringLiteral("26.1.A")), EKacIBPTax,
                  QStringLiteral("\"%1\" nao e um arquivo comum e nao e usado.").arg(fifo).toStdString());
    EXPECT_EQ(FPeer.Caminhos().size(), pedidos);
}

TEST_F(OrigemTabelaIBPT, DownloadRecusadoOuInseguro) {
    // The server has no such file.
    EXPECT_RECUSA(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), QStringLiteral("26.1.A")), EKacIBPTax,
                  "Não foi possível efetuar o download do arquivo!");

    // An address that is not https is refused before any request.
    const int pedidos = int(FPeer.Caminhos().size());
    // Three kinds of bad address: the peer's own with http, another scheme, and https with no
    // host. QString(...) makes a copy because replace() changes the string in place.
    for (const QString& endereco : {QString(FPeer.Url()).replace(QStringLiteral("https:"), QStringLiteral("http:")),
                                    QStringLiteral("ftp://localhost/x"), QStringLiteral("https://")}) {
        FServico.EnderecoBase = endereco;
        // The same refusal surfaces in two ways: the version lookup logs it and returns empty,
        // while the table load throws.
        EXPECT_TRUE(ObterVersaoTabelaIBPT(FServico).isEmpty());
        EXPECT_RECUSA(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), {}), EKacIBPTax,
                      "Endereco do servico IBPT deve usar https");
    }
    FServico.EnderecoBase.clear();
    EXPECT_RECUSA(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), {}), EKacIBPTax,
                  "Endereco do servico IBPT nao configurado");
    EXPECT_EQ(FPeer.Caminhos().size(), pedidos);
    EXPECT_TRUE(LogNFCe().contains(
        QStringLiteral("Erro ao baixar versão atual da tabela IBPT: Endereco do servico IBPT deve usar https")));

    // A server the terminal does not trust gets no request through.
    FServico.EnderecoBase = FPeer.Url();
    // Without the test CA the peer's certificate cannot be verified. The failure then comes from
    // the connection as EKacDFeException, not as the EKacIBPTax of the address checks.
    FServico.Http.ArquivoCA.clear();
    EXPECT_THROW(CarregarTabelaIBPT(FServico, FPasta, QStringLiteral("SP"), {}), EKacDFeException);
    EXPECT_EQ(FPeer.Caminhos().size(), pedidos);
}

TEST_F(OrigemTabelaIBPT, CorpoEmUTF8OuWindows1252ConformeDeclarado) {
    // The "ç" makes the encoding visible: two bytes in UTF-8 and one in Windows-1252, so decoding
    // with the wrong one changes Descricao.
    const QString linha =
        QStringLiteral("01012100;;0;Cavalos de raça;4,20;6,08;18,00;0,00;01/01/2026;30/06/2026;K;1;IBPT");
    const QByteArray cabecalho = "codigo;ex;tipo;descricao\r\n";
    FPeer.DefinirArquivo(QStringLiteral("u.csv"), cabecalho + linha.toUtf8(), "text/csv; charset=UTF-8");
    FPeer.DefinirArquivo(QStringLiteral("w.csv"), cabecalho + Infraestrutura::CodificacaoWin1252()->Codificar(linha),
                         "text/csv");
    for (const char* nome : {"u.csv", "w.csv"}) {
        // A new reader for each file keeps the count at 1. The header line is not counted as an
        // item.
        TKacIBPTax leitor;
        leitor.Http = FServico.Http;
        leitor.URLDownload = FPeer.Url() + QStringLiteral("/ibpt/") + QString::fromLatin1(nome);
        ASSERT_TRUE(leitor.DownloadTabela()) << nome;
        ASSERT_EQ(leitor.Itens.Count(), 1) << nome;
        EXPECT_EQ(leitor.Itens[0].Descricao, QStringLiteral("Cavalos de raça")) << nome;
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
