// The graphic DANFE NFC-e (80 mm and A4) written as PDF; pages turned into
// images with pdftoppm and their QR codes read back with zbarimg.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/tests/DocumentosDANFETeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Prints sale and event documents through the graphic layouts into a temporary folder, then judges
// the PDF with external programs rather than by looking into the drawing code. The fixture
// prepares the layouts and a test component; Escolher picks the 80 mm or the A4 layout and links
// it to that component, which supplies notes, events and, on request, a QR text. After a print,
// ArquivoPDF() gives the path that the text and QR helpers read, so it has to be read before the
// next print to a file replaces it. The programs pdftoppm, pdftotext and zbarimg must be on the
// PATH.
QString Executar(const QString& programa, const QStringList& argumentos, int* codigo = nullptr) {
    QProcess p;
    p.start(programa, argumentos);
    // Blocks for up to 60 seconds, twice Qt's default, because rendering a page at 300 dpi can be
    // slow on a loaded machine. The output is read only after this wait.
    p.waitForFinished(60000);
    if (codigo)
        *codigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page as a PNG at 300 dpi.
QString PaginaPng(const QString& pdf, const QString& saidaSemExtensao) {
    int codigo = -1;
    // With -singlefile pdftoppm adds no page number to the name, which is why the path returned
    // below is just the prefix plus ".png".
    Executar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
              QStringLiteral("-singlefile"), pdf, saidaSemExtensao},
             &codigo);
    EXPECT_EQ(codigo, 0);
    return saidaSemExtensao + QStringLiteral(".png");
}

// --raw leaves out the symbology prefix and -q the statistics, so what remains is the decoded text
// and a line break, which trimmed() removes. Callers can then compare for exact equality.
QString QRCodeLido(const QString& png) {
    return Executar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png}).trimmed();
}

// The page's text with every run of blanks and line breaks made one blank.
QString TextoPdf(const QString& pdf) {
    // The "-" sends the text to standard output, where Executar picks it up. Joining the lines
    // lets a phrase be found even when the narrow paper wraps it.
    return Executar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
}

class DANFeGrafico : public ::testing::Test {
protected:
    void SetUp() override {
        Pasta = Kestro::Teste::NovaPastaTemporaria();
        Componente = std::make_shared<TComponenteNFeTeste>();
        PrepararLayoutsDANFE(Layouts, nullptr);
    }
    // The reference points into Layouts, so it lives as long as the fixture, and properties set on
    // it last through the later prints of the same test. UtilizaA4 decides the layout: false gives
    // Grafico80mm, true gives GraficoA4.
    TKacNFeDANFCEClass& Escolher(bool a4) {
        TConfiguracaoDANFE c;
        c.Impressora = QStringLiteral("Termica80");
        c.UtilizaA4 = a4;
        c.PastaPDF = Pasta;
        return EscolherDANFE(Layouts, c, Componente);
    }
    QString Pasta;
    // Kept under its concrete type so that tests can fill Notas and Eventos and read the
    // QRCodesCalculados counter, which a layout reaches only through the interface.
    std::shared_ptr<TComponenteNFeTeste> Componente;
    TLayoutsDANFE Layouts;
};

TEST_F(DANFeGrafico, OitentaMmEmPdfComOQRCodeArmazenado) {
    TKacNFeDANFCEClass& danfe = Escolher(false);
    ASSERT_EQ(&danfe, Layouts.Grafico80mm.get());
    const TNFe nfe = DocumentoOnline();
    danfe.ImprimirDANFEPDF(&nfe);
    // The ID is "NFe" followed by the 44 digits of the access key; mid(3) drops the prefix, since
    // the file is named by the key alone.
    const QString chave = nfe.infNFe.ID.mid(3);
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta + u'/' + chave + QStringLiteral("-nfe.pdf"));
    ASSERT_TRUE(QFile::exists(danfe.ArquivoPDF()));
    const QString png = PaginaPng(danfe.ArquivoPDF(), Pasta + QStringLiteral("/pagina"));
    EXPECT_EQ(QRCodeLido(png), nfe.infNFeSupl.qrCode);
    // GetURLQRCode counts its calls, so zero proves that the printed code came from infNFeSupl and
    // not from the component.
    EXPECT_EQ(Componente->QRCodesCalculados, 0);
    const QString texto = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CONSUMIDOR CPF: 123.456.789-09")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Protocolo de Autorização: 135260000000101")));
    // The amount to pay has its own line only when discounts or charges change the total;
    // OitentaMmComAjustesMostraValorAPagar covers the opposite case.
    EXPECT_FALSE(texto.contains(QStringLiteral("VALOR A PAGAR")));
    // Opt-in: with the variable at 1 the run also renews the picture in the documentation.
    // QFile::copy refuses to overwrite, hence the removal first.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        QFile::remove(Kestro::Teste::PastaFontes() + QStringLiteral("/docs/danfe-nfce-80mm.png"));
        QFile::copy(png, Kestro::Teste::PastaFontes() + QStringLiteral("/docs/danfe-nfce-80mm.png"));
    }
}

TEST_F(DANFeGrafico, OitentaMmDeDocumentoNaoEnviadoOuOffline) {
    TKacNFeDANFCEClass& danfe = Escolher(false);
    const TNFe naoEnviado = DocumentoNaoEnviado();
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    // This overload writes to a device instead of a named file. The bytes are saved by hand
    // because pdftotext is given a path.
    danfe.ImprimirDANFEPDF(pdf, &naoEnviado);
    const QString arquivo = Pasta + QStringLiteral("/stream.pdf");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.data());
    f.close();
    QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Via Empresa")));

    const TNFe offline = DocumentoOffline();
    // The flag is off by default, as "Via Empresa" above shows, and selects which copy the heading
    // names.
    danfe.ViaConsumidor = true;
    danfe.ImprimirDANFEPDF(&offline);
    texto = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Via Consumidor")));
    // The offline document has no protocol either, but its emission type must lead to the
    // contingency notice and not to the "not sent" one.
    EXPECT_FALSE(texto.contains(QStringLiteral("NÃO ENVIADA")));
}

TEST_F(DANFeGrafico, OitentaMmComAjustesMostraValorAPagar) {
    TKacNFeDANFCEClass& danfe = Escolher(false);
    const TNFe nfe = DocumentoComAjustes();
    danfe.ImprimirDANFEPDF(&nfe);
    const QString texto = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("VALOR A PAGAR R$")));
    // The document's total is products - 1,00 discount + 2,00 freight + 0,50 other charges, so
    // 17,00 stands for products of 15,50.
    EXPECT_TRUE(texto.contains(QStringLiteral("17,00")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Descontos R$")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Cartão de Crédito Visa")));
}

TEST_F(DANFeGrafico, EventosEmOitentaMm) {
    TKacNFeDANFCEClass& danfe = Escolher(false);
    const TNFe nfe = DocumentoOnline();
    Componente->Notas = {nfe};
    Componente->Eventos = {Cancelamento(nfe)};
    // EventoNFe() returns null while this is false, whatever Eventos holds, so both have to be
    // set.
    Componente->ComEventos = true;
    danfe.ImprimirEVENTOPDF(&nfe);
    // The event type goes before the key, which keeps the event's PDF from overwriting the sale's
    // "<key>-nfe.pdf" in the same folder.
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta + QStringLiteral("/110111") + nfe.infNFe.ID.mid(3) + QStringLiteral("-nfe.pdf"));
    const QString texto = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("DOCUMENTO CANCELADO")));
    EXPECT_EQ(QRCodeLido(PaginaPng(danfe.ArquivoPDF(), Pasta + QStringLiteral("/cancelado"))), nfe.infNFeSupl.qrCode);

    TEventoDANFE carta = Cancelamento(nfe);
    carta.InfEvento.tpEvento = teCCe;
    carta.InfEvento.TipoEvento = QStringLiteral("110110");
    carta.InfEvento.DescricaoTipoEvento = QStringLiteral("CARTA DE CORREÇÃO");
    Componente->Eventos = {carta};
    danfe.ImprimirEVENTOPDF(&nfe);
    EXPECT_TRUE(TextoPdf(danfe.ArquivoPDF()).contains(QStringLiteral("DOCUMENTO AUXILIAR DE EVENTO DA NFC-E")));

    // Only the event's key changes; the note keeps its own, and the mismatch has to stop the
    // print. A try block is used instead of EXPECT_THROW so that the message can be checked too.
    Componente->Eventos[0].InfEvento.chNFe = QStringLiteral("35260111222333000181650010000009991123456780");
    try {
        danfe.ImprimirEVENTOPDF(&nfe);
        FAIL() << "sem exceção";
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Evento não pertence à NFC-e atribuída"));
    }
}

TEST_F(DANFeGrafico, A4DesenhaOQRCodeArmazenadoNuncaORecalculado) {
    TKacNFeDANFCEClass& danfe = Escolher(true);
    ASSERT_EQ(&danfe, Layouts.GraficoA4.get());
    const TNFe nfe = DocumentoOnline();
    danfe.ImprimirDANFEPDF(&nfe);
    const QString chave = nfe.infNFe.ID.mid(3);
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta + u'/' + chave + QStringLiteral("-nfe.pdf"));
    EXPECT_EQ(QRCodeLido(PaginaPng(danfe.ArquivoPDF(), Pasta + QStringLiteral("/a4"))), nfe.infNFeSupl.qrCode);
    EXPECT_EQ(Componente->QRCodesCalculados, 0);
    const QString texto = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica")));
    // No consumer name: no receipt stub.
    EXPECT_FALSE(texto.contains(QStringLiteral("RECEBEMOS DE")));

    // This document names its consumer, which brings the stub that the sale above lacks, and
    // carries freight.
    const TNFe comNome = DocumentoComAjustes();
    danfe.ImprimirDANFEPDF(&comNome);
    const QString textoNome = TextoPdf(danfe.ArquivoPDF());
    EXPECT_TRUE(textoNome.contains(QStringLiteral("RECEBEMOS DE EMPRESA TESTE LTDA")));
    EXPECT_TRUE(textoNome.contains(QStringLiteral("Valor Frete :")));
}

TEST_F(DANFeGrafico, A4SemQRCodeArmazenadoPedeAoComponente) {
    TKacNFeDANFCEClass& danfe = Escolher(true);
    TNFe nfe = DocumentoOnline();
    // Cleared after the document was read back, because Armazenado puts a QR text into every
    // document.
    nfe.infNFeSupl.qrCode.clear();
    danfe.ImprimirDANFEPDF(&nfe);
    EXPECT_EQ(QRCodeLido(PaginaPng(danfe.ArquivoPDF(), Pasta + QStringLiteral("/a4b"))),
              QStringLiteral("https://recalculado.invalid/qrcode?p=") + nfe.infNFe.ID.mid(3));
    EXPECT_EQ(Componente->QRCodesCalculados, 1);
}

TEST_F(DANFeGrafico, A4SoImprimeAVenda) {
    TKacNFeDANFCEClass& danfe = Escolher(true);
    const TNFe nfe = DocumentoOnline();
    // A valid event is supplied so that the refusal can only come from the layout itself, not from
    // a lack of events.
    Componente->Eventos = {Cancelamento(nfe)};
    Componente->ComEventos = true;
    try {
        ImprimirEventoNFCe(danfe, nfe);
        FAIL() << "sem exceção";
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("ImprimirEVENTO não implementado em: TKacNFeDANFCeFortesA4"));
    }
    // Unlinks the component; the note is still passed as an argument, yet the layout must refuse
    // to print without its link.
    danfe.SetKacNFe(nullptr);
    try {
        danfe.ImprimirDANFEPDF(&nfe);
        FAIL() << "sem exceção";
    } catch (const EKacNFeException& e) {
        // The expected text has U+00AD, an invisible soft hyphen, inside the last word; it is
        // written as an escape because the comparison is exact.
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Componente KacNFe não atribuí\u00ADdo"));
    }
}

TEST_F(DANFeGrafico, VariasNotasUmArquivoPorChave) {
    TKacNFeDANFCEClass& danfe = Escolher(false);
    Componente->Notas = {DocumentoOnline(), DocumentoHomologacao()};
    // Adds the folder given by the component's CaminhoPDF, here Pasta + "/" + the issuer's CNPJ,
    // so the files land one level deeper.
    danfe.UsaSeparadorPathPDF = true;
    // Without an argument it prints every note of the component, each to its own file;
    // ArquivoPDF() is left at the last one.
    danfe.ImprimirDANFEPDF();
    for (const TNFe& n : Componente->Notas)
        EXPECT_TRUE(QFile::exists(Pasta + QStringLiteral("/11222333000181/") + n.infNFe.ID.mid(3) +
                                  QStringLiteral("-nfe.pdf")));
    EXPECT_TRUE(danfe.ArquivoPDF().endsWith(Componente->Notas[1].infNFe.ID.mid(3) + QStringLiteral("-nfe.pdf")));
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
