// The DANFE NFC-e in printer tags: golden tag texts of the fixtures, as they
// reach a file port with tag translation off; then the Epson bytes on a
// loopback TCP printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <qrencode.h>

#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/danfe/DANFeESCPOS.h"
#include "printing/tests/BancadaTeste.h"
#include "printing/tests/DocumentosDANFETeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// Prints fixture documents through the tag layout and checks them at two depths. DANFeEmTags sends
// them to a file with tags untranslated, so that tests can compare the text with golden files or
// search it for tags. The last tests translate the tags, send the result to the loopback printer
// and read the QR commands back out of the bytes. The expected QR size is worked out independently
// with libqrencode. A test that prints several times deletes the output file in between, so that
// Saida returns only the latest print.
QString PastaGolden() { return Kestro::Teste::PastaFontes() + QStringLiteral("/printing/tests/golden/"); }

// Compares with the golden file; KESTRO_ATUALIZAR_GOLDEN=1 rewrites it.
void CompararGolden(const QString& nome, const QByteArray& obtido) {
    const QString arquivo = PastaGolden() + nome;
    // In rewrite mode the function returns without comparing, so such a run proves nothing about
    // the output. The changed golden files have to be read through before they are kept.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_GOLDEN") == 1) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(obtido);
        return;
    }
    QFile f(arquivo);
    // ASSERT_TRUE leaves only this function, not the test that called it, so the checks after the
    // call still run.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    // Both sides become std::string because GoogleTest can then print a readable line-by-line
    // difference.
    EXPECT_EQ(QString::fromUtf8(obtido).toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome.toStdString();
}

// The terminal's tag layout on an Epson printer whose port is a file, with
// tag translation off so the file holds the tag text itself.
class DANFeEmTags : public ::testing::Test {
protected:
    // The printer is set up before PrepararLayoutsDANFE receives it, and EscolherDANFE comes last
    // because it needs both the layouts and the component.
    void SetUp() override {
        Pasta = Kestro::Teste::NovaPastaTemporaria();
        Impressora = std::make_shared<TKacPosPrinter>();
        Impressora->SetModelo(ppEscPosEpson);
        Impressora->SetPorta(QStringLiteral("FILE:") + Pasta + QStringLiteral("/saida.txt"));
        Impressora->ControlePorta = true;
        Impressora->SetTraduzirTags(false);
        // UTF-8 keeps accented letters intact in the file, which Saida's callers decode as UTF-8
        // and compare with UTF-8 golden texts.
        Impressora->PaginaDeCodigo = pcUTF8;
        Componente = std::make_shared<TComponenteNFeTeste>();
        PrepararLayoutsDANFE(Layouts, Impressora);
        TConfiguracaoDANFE c;
        // This printer name is what leads EscolherDANFE to the tag layout. An ordinary name such
        // as EPSON_TM_T20 leads to the graphic 80 mm layout instead.
        c.Impressora = QString::fromUtf8(ImpressoraEscPosDireta);
        c.SiteFabricante = QStringLiteral("www.kestro.com.br");
        Danfe = &EscolherDANFE(Layouts, c, Componente);
    }
    QByteArray Saida() {
        QFile f(Pasta + QStringLiteral("/saida.txt"));
        // No file means that nothing was printed and gives an empty array, so a test sees it as a
        // mismatch in the text rather than as an error here.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray r = f.readAll();
        // Each transmission opens with the model's initialisation (ESC 2).
        r.replace("\x1b\x32", "");
        return r;
    }

    QString Pasta;
    std::shared_ptr<TKacPosPrinter> Impressora;
    std::shared_ptr<TComponenteNFeTeste> Componente;
    TLayoutsDANFE Layouts;
    // Points into Layouts, which owns the object, so it must not be deleted or used after the
    // fixture is gone.
    TKacNFeDANFCEClass* Danfe = nullptr;
};

TEST_F(DANFeEmTags, EscolhaDoLayoutParaAImpressoraDireta) {
    EXPECT_EQ(Danfe, Layouts.EscPos.get());
    EXPECT_EQ(Componente->DANFE(), Danfe);
    EXPECT_EQ(Danfe->LeiauteDANFE, ldReformaTributaria);
}

TEST_F(DANFeEmTags, Online) {
    const TNFe nfe = DocumentoOnline();
    ImprimirNFCeArmazenada(*Danfe, nfe);
    CompararGolden(QStringLiteral("danfe-online.txt"), Saida());
}

TEST_F(DANFeEmTags, OfflineImprimeViaConsumidorEDepoisViaEmpresa) {
    const TNFe nfe = DocumentoOffline();
    // Three copies are configured, yet an offline document comes out as exactly two, one for the
    // consumer and one for the company. The printing changes settings of the layout for this, and
    // the checks at the end make sure that NumCopias and ViaConsumidor are put back.
    Danfe->SetNumCopias(3);
    ImprimirNFCeArmazenada(*Danfe, nfe);
    const QString texto = QString::fromUtf8(Saida());
    CompararGolden(QStringLiteral("danfe-offline.txt"), texto.toUtf8());
    EXPECT_EQ(texto.count(QStringLiteral("EMITIDA EM CONTINGÊNCIA")), 4); // twice per copy
    EXPECT_LT(texto.indexOf(QStringLiteral("Via Consumidor")), texto.indexOf(QStringLiteral("Via Empresa")));
    // A document issued offline has no authorisation yet, so the protocol line is left out
    // altogether.
    EXPECT_FALSE(texto.contains(QStringLiteral("Protocolo de Autorização")));
    EXPECT_EQ(Danfe->NumCopias(), 3);
    EXPECT_FALSE(Danfe->ViaConsumidor);
}

TEST_F(DANFeEmTags, Homologacao) {
    ImprimirNFCeArmazenada(*Danfe, DocumentoHomologacao());
    CompararGolden(QStringLiteral("danfe-homologacao.txt"), Saida());
}

TEST_F(DANFeEmTags, AjustesComDadosQueParecemTags) {
    ImprimirNFCeArmazenada(*Danfe, DocumentoComAjustes());
    const QString texto = QString::fromUtf8(Saida());
    CompararGolden(QStringLiteral("danfe-ajustes.txt"), texto.toUtf8());
    // These strings come from the document's data, not from the layout. Were they to reach a
    // printer with translation on, a product name could open the drawer or cut the paper, so the
    // layout removes their angle brackets.
    for (const char* proibido : {"</abre_gaveta>", "</corte_total>", "<bmp>", "<n>DA</n>"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(proibido))) << proibido;
    // The layout's own tags must survive: the cleaning applies to the data before it is put
    // between tags, not to the finished text.
    EXPECT_TRUE(texto.contains(QStringLiteral("<e>Valor a Pagar R$")));
}

// Beside the text the QR code keeps at least 25 mm (200 dots at 203 dpi) and
// stays inside its column; when the column cannot hold that, it is printed
// under the text.
TEST_F(DANFeEmTags, QRCodeLateralComAoMenos25mmOuEmbaixoDoTexto) {
    // A cast to a reference throws std::bad_cast if another layout was chosen, so the test cannot
    // go on with the wrong object.
    auto& tags = dynamic_cast<TKacNFeDANFeESCPOS&>(*Danfe);
    tags.ImprimeQRCodeLateral = true;
    Impressora->ConfigQRCode.SetLarguraModulo(6);
    // The module is the largest that fits the column, up to 6 dots. With 45 modules, 6 dots need
    // 270 but 5 need 225, which fits 237 and exceeds 200. The 590-character text at level M needs
    // 93 modules: 2 dots give 186, below 200, and 3 give 279, too wide. No whole module works
    // beside the text, so the code goes under it at 6.
    const struct {
        const char* Nome;
        bool Tipo2;
        int Nivel, TamanhoQR; // 0: the document's own QR text
        bool Lateral;
        int Modulo;
    } casos[] = {
        {"NFC-e", false, 0, 0, true, 6},
        // Tipo 2 reduces 6 to 4: 37 modules of 4 dots would be 18.5 mm.
        {"Tipo 2, modulo reduzido", true, 0, 0, true, 6},
        // 45 modules of 6 dots would not fit the 237 dots of the column.
        {"NFC-e de QR maior", false, 0, 150, true, 5},
        {"QR longo de nivel M", false, 1, 590, false, 6},
    };
    for (const auto& c : casos) {
        tags.TipoDANFE = c.Tipo2 ? tiSimplificadoTipo2 : tiNFCe;
        Impressora->ConfigQRCode.SetErrorLevel(c.Nivel);
        TNFe nfe = DocumentoOnline();
        if (c.TamanhoQR > 0) {
            QString qr = nfe.infNFeSupl.qrCode;
            // Padding in steps of four can overshoot the wanted length, so the text is cut
            // afterwards. The added characters are ASCII, so each one adds one byte to the QR
            // code.
            while (qr.size() < c.TamanhoQR)
                qr += QStringLiteral("a1B|");
            nfe.infNFeSupl.qrCode = qr.left(c.TamanhoQR);
        }
        // Without this, the search below could find the QR code of the previous case.
        QFile::remove(Pasta + QStringLiteral("/saida.txt"));
        ImprimirNFCeArmazenada(*Danfe, nfe);
        const QString texto = QString::fromUtf8(Saida());
        // The width tag must stand directly before the QR tag. That picks the module the layout
        // chose and not the tag that restores the configured one afterwards.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<qrcode_largura>(\\d+)</qrcode_largura><qrcode>")).match(texto);
        ASSERT_TRUE(m.hasMatch()) << c.Nome;
        const int modulo = m.captured(1).toInt();
        EXPECT_EQ(modulo, c.Modulo) << c.Nome;
        const QByteArray dados = nfe.infNFeSupl.qrCode.toUtf8();
        // Version 0 lets libqrencode take the smallest symbol that holds the text at this level,
        // and the nonzero last argument keeps upper and lower case apart. The width counts modules
        // without a quiet zone, so 37 modules of 6 dots give a side of 222.
        QRcode* simbolo = QRcode_encodeString(dados.constData(), 0, QRecLevel(c.Nivel), QR_MODE_8, 1);
        ASSERT_NE(simbolo, nullptr);
        const int lado = simbolo->width * modulo;
        QRcode_free(simbolo);
        const qsizetype inicioPagina = texto.indexOf(QStringLiteral("<mp>"));
        // The code counts as lateral when it lies between the opening and closing tags of the page
        // block. A tag that is not found has index -1 and makes the result false.
        const bool lateral = inicioPagina >= 0 && inicioPagina < m.capturedStart() &&
                             texto.indexOf(QStringLiteral("</mp>"), m.capturedStart()) > m.capturedStart();
        EXPECT_EQ(lateral, c.Lateral) << c.Nome;
        if (lateral) {
            const QRegularExpressionMatch regiao =
                QRegularExpression(QStringLiteral("<mp_esquerda>(\\d+)</mp_esquerda>")).match(texto, inicioPagina);
            EXPECT_GE(lado, 200) << c.Nome << ": modulo " << modulo;
            // The room left is what remains of 270 dots after the left edge of the code's region:
            // an edge of 33 leaves 237.
            EXPECT_LE(lado, 270 - regiao.captured(1).toInt()) << c.Nome << ": modulo " << modulo;
            // Another module than the configured one is put back after the code.
            EXPECT_TRUE(modulo == 6 ||
                        texto.indexOf(QStringLiteral("<qrcode_largura>6</qrcode_largura>"), m.capturedEnd()) > 0)
                << c.Nome;
        }
    }
}

TEST_F(DANFeEmTags, NormalSemRespostaAvisaNoLugarDaChave) {
    const TNFe nfe = DocumentoNaoEnviado();
    // The document is printed directly, not through ImprimirNFCeArmazenada, and carries no answer
    // from SEFAZ. The layout must then print a warning where the access key would stand.
    Danfe->ImprimirDANFE(&nfe);
    const QString texto = QString::fromUtf8(Saida());
    EXPECT_TRUE(texto.contains(QStringLiteral("<n>NFC-E NÃO ENVIADA PARA SEFAZ</n>")));
    // The Id starts with the letters NFe, which mid(3) drops to leave the access key. The added
    // line break limits the search to a key at the end of a line, so the same digits inside the QR
    // text would not count.
    EXPECT_FALSE(texto.contains(nfe.infNFe.ID.mid(3) + u'\n'));
    // Not offline: the (empty) protocol line is still printed.
    EXPECT_TRUE(texto.contains(QStringLiteral("<n>Protocolo de Autorização:</n> \n")));
}

TEST_F(DANFeEmTags, CancelamentoDoEventoCarregado) {
    const TNFe nfe = DocumentoOnline();
    Componente->Notas = {nfe};
    Componente->Eventos = {Cancelamento(nfe)};
    // The layout takes the event from the component, so the note, the event and this flag all have
    // to be set before printing.
    Componente->ComEventos = true;
    ImprimirEventoNFCe(*Danfe, nfe);
    const QString texto = QString::fromUtf8(Saida());
    EXPECT_TRUE(texto.contains(QStringLiteral("</fn></ae>Evento:    110111")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Status:    Evento registrado e vinculado a NF-e")));
    EXPECT_TRUE(texto.contains(QStringLiteral("</fn></ae>CLIENTE DESISTIU DA COMPRA /abre_gaveta")));
    EXPECT_TRUE(texto.contains(QStringLiteral("</ce>Consulta via leitor de QR Code")));
    // The same note is refused once the component reports no events: the event is required, and
    // passing the document alone is not enough.
    Componente->ComEventos = false;
    try {
        Danfe->ImprimirEVENTO(&nfe);
        FAIL() << "sem exceção";
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de Evento não informado!"));
    }
}

TEST_F(DANFeEmTags, InutilizacaoECupomVerdeERelatorio) {
    // Here too the data comes from the component. Without this flag the layout refuses with a
    // message, as the last case of RecusasDoLayout checks.
    Componente->ComInutilizacao = true;
    Componente->Inutilizacao.tpAmb = taHomologacao;
    Componente->Inutilizacao.cStat = 102;
    Componente->Inutilizacao.xMotivo = QStringLiteral("Inutilização de número homologado");
    Componente->Inutilizacao.cUF = 35;
    Componente->Inutilizacao.ano = 26;
    Componente->Inutilizacao.Modelo = 65;
    Componente->Inutilizacao.Serie = 1;
    Componente->Inutilizacao.nNumIni = 10;
    Componente->Inutilizacao.nNumFin = 12;
    Componente->Inutilizacao.nProt = QStringLiteral("135260000000777");
    Danfe->ImprimirINUTILIZACAO();
    QString texto = QString::fromUtf8(Saida());
    EXPECT_TRUE(texto.contains(QStringLiteral("</fn></ae>ÓRGÃO:            35")));
    EXPECT_TRUE(texto.contains(QStringLiteral("NUM. INUTILIZADA: 10 a 12")));
    EXPECT_TRUE(texto.contains(QStringLiteral("AMBIENTE:         HOMOLOGAÇÃO - SEM VALOR FISCAL")));

    // The next print starts with an empty file, which the startsWith check below relies on.
    QFile::remove(Pasta + QStringLiteral("/saida.txt"));
    auto* tags = Layouts.EscPos.get();
    const TNFe nfe = DocumentoOnline();
    tags->ImprimirCupomVerde(QStringLiteral("https://cupomverde.example/c?x=1"), QStringLiteral("Obrigado"), &nfe);
    texto = QString::fromUtf8(Saida());
    // The access key, again without its NFe prefix, comes before the page block that holds the QR
    // code and the text beside it.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("<n>") + nfe.infNFe.ID.mid(3) + QStringLiteral("</n>\n \n<mp>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<qrcode>https://cupomverde.example/c?x=1</qrcode>")));

    QFile::remove(Pasta + QStringLiteral("/saida.txt"));
    tags->ImprimirRelatorio({QStringLiteral("LINHA 1"), QStringLiteral("LINHA 2")}, 2, true, false);
    // Two copies repeat the whole sequence of reset, lines and cut, so each copy is a separate
    // slip that starts from default settings. The exact comparison also rules out anything extra
    // between them.
    EXPECT_EQ(Saida(), QByteArray("</zera></ae>\nLINHA 1\nLINHA 2\n</corte>\n</zera></ae>\nLINHA 1\nLINHA 2\n</corte>\n"));
}

TEST_F(DANFeEmTags, RecusasDoLayout) {
    TKacNFeDANFeESCPOS semImpressora;
    const TNFe nfe = DocumentoOnline();
    struct TCaso {
        std::function<void()> Operacao;
        QString Mensagem;
    };
    // The order of the cases matters. The second detaches the component from the layout, and the
    // last attaches it again so that the refusal is about the inutilização object and not about
    // the component.
    const std::vector<TCaso> casos = {
        {[&] { semImpressora.ImprimirDANFE(&nfe); }, QStringLiteral("Componente PosPrinter não associado")},
        {[&] { Layouts.EscPos->SetKacNFe(nullptr); Layouts.EscPos->ImprimirDANFE(); },
         QStringLiteral("Componente KacNFe não atribuído")},
        {[&] { Layouts.EscPos->ImprimirDANFEPDF(&nfe); },
         QStringLiteral("ImprimirDANFEPDF não implementado em: TKacNFeDANFeESCPOS")},
        {[&] { Layouts.EscPos->SetKacNFe(Componente); Layouts.EscPos->ImprimirINUTILIZACAO(); },
         QStringLiteral("Objeto de inutilização não atribuído.")},
    };
    for (const TCaso& c : casos) {
        try {
            c.Operacao();
            // ADD_FAILURE records the failure without leaving the test, so one case that fails to
            // throw does not hide the others.
            ADD_FAILURE() << c.Mensagem.toStdString();
        } catch (const EKacNFeException& e) {
            EXPECT_EQ(e.Mensagem(), c.Mensagem);
        }
    }
}

// The receipt as the text model prints it (the local validation mode's
// file), kept in docs/ as the example receipt.
TEST(DANFeEmTagsTexto, ReciboRenderizadoComoTexto) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    // No model is set here, unlike in the fixture, and tag translation is left on. The tags are
    // therefore carried out or dropped by the printer's text model instead of being written to the
    // file.
    auto impressora = std::make_shared<TKacPosPrinter>();
    impressora->SetPorta(QStringLiteral("FILE:") + pasta + QStringLiteral("/recibo.txt"));
    impressora->ControlePorta = true;
    impressora->PaginaDeCodigo = pcUTF8;
    TLayoutsDANFE layouts;
    PrepararLayoutsDANFE(layouts, impressora);
    TConfiguracaoDANFE c;
    // Local validation alone selects the tag layout, with no printer name needed.
    c.ValidacaoLocal = true;
    c.SiteFabricante = QStringLiteral("www.kestro.com.br");
    auto componente = std::make_shared<TComponenteNFeTeste>();
    TKacNFeDANFCEClass& danfe = EscolherDANFE(layouts, c, componente);
    ImprimirNFCeArmazenada(danfe, DocumentoOnline());
    QFile f(pasta + QStringLiteral("/recibo.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    const QString doc = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/danfe-nfce-tags.txt");
    // Unlike CompararGolden, this branch goes on to the comparison. The inner QFile closes at the
    // end of the block, which writes its buffer out before the file is opened again for reading.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        QFile d(doc);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(texto);
    }
    QFile d(doc);
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(texto).toStdString(), QString::fromUtf8(d.readAll()).toStdString());
    // A < left over would mean a tag that the text model did not recognise, or data that kept its
    // angle bracket.
    EXPECT_FALSE(texto.contains('<'));
}

TEST(DANFeEmTagsEpson, BytesNaImpressoraTcp) {
    TBancadaTcp bancada(ppEscPosEpson);
    auto impressora = std::shared_ptr<TKacPosPrinter>(std::move(bancada.Impressora));
    impressora->ControlePorta = true;
    impressora->ConfigQRCode.SetLarguraModulo(6);
    TKacNFeDANFeESCPOS danfe;
    danfe.SetPosPrinter(impressora);
    const TNFe nfe = DocumentoComAjustes();
    danfe.ImprimirDANFE(&nfe);
    ASSERT_TRUE(bancada.Periferico.AguardarSilencio());
    const QByteArray r = bancada.Periferico.Recebido();
    // The stored QR text in Epson's QR command, module 6.
    const QByteArray qr = nfe.infNFeSupl.qrCode.toLatin1();
    // The length sent counts 3 bytes besides the text (31 50 30), low byte first. A text of 300
    // bytes gives 303, sent as 2F 01.
    EXPECT_TRUE(r.contains(Hex("1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 30 1D 28 6B") +
                           QByteArray(1, static_cast<char>((qr.size() + 3) & 0xFF)) +
                           QByteArray(1, static_cast<char>((qr.size() + 3) >> 8)) + Hex("31 50 30") + qr));
    // Product names, free texts and observations opened no drawer and cut nothing.
    EXPECT_FALSE(r.contains(Hex("1B 70")));
    // One cut in total, and the next check places it at the very end. A cut caused by the
    // document's data would raise the count.
    EXPECT_EQ(r.count(Hex("1D 56 00")), 1);
    EXPECT_TRUE(r.endsWith(Hex("1D 56 00")));
    EXPECT_TRUE(r.contains("CAFE TORRADO /abre_gaveta500G"));
    // "Valor a Pagar" in expanded bold (condensed off first: 64 columns halved).
    EXPECT_TRUE(r.contains(Hex("1B 21 01 1B 21 21") + "Valor a Pagar R$"));
}

// Every QR code in Epson's bytes: its module (GS ( k 167), its level (GS ( k
// 169) and the width in dots of the stored text (GS ( k 180), as libqrencode
// counts its modules.
struct TQRCodeImpresso {
    // The module is the size in dots of one square of the code, and Lado is the full side: 37
    // squares of 6 dots give 222.
    int Modulo = 0;
    int Lado = 0;
};
QList<TQRCodeImpresso> QRCodesImpressos(const QByteArray& bytes) {
    QList<TQRCodeImpresso> r;
    // Module and level are sent in commands of their own, ahead of the text, so the last values
    // seen are kept until a store command uses them.
    int modulo = 0, nivel = 0;
    const QByteArray gs = Hex("1D 28 6B");
    // The bound i + 7 protects the reads of the parameter byte below, in case the stream ends in
    // the middle of a command.
    for (qsizetype i = bytes.indexOf(gs); i >= 0 && i + 7 < bytes.size(); i = bytes.indexOf(gs, i + 1)) {
        // The length is two bytes, low byte first, and covers everything after itself. That
        // includes the two function bytes and one parameter, hence the tamanho - 3 further down.
        const int tamanho = quint8(bytes[i + 3]) | (quint8(bytes[i + 4]) << 8);
        const QByteArray funcao = bytes.mid(i + 5, 2);
        // The function bytes happen to be printable: 31 43 reads as "1C", 31 45 as "1E" and 31 50
        // as "1P".
        if (funcao == "1C") modulo = quint8(bytes[i + 7]);
        // The level travels as a digit character, so 30 hex becomes 0, the lowest level of
        // QRecLevel.
        if (funcao == "1E") nivel = quint8(bytes[i + 7]) - 0x30;
        if (funcao != "1P") continue;
        const QByteArray dados = bytes.mid(i + 8, tamanho - 3);
        QRcode* simbolo = QRcode_encodeString(dados.constData(), 0, QRecLevel(nivel), QR_MODE_8, 1);
        // A text that libqrencode cannot encode is left out of the list, and the caller's check
        // for exactly two codes then fails.
        if (!simbolo) continue;
        r << TQRCodeImpresso{modulo, simbolo->width * modulo};
        QRcode_free(simbolo);
    }
    return r;
}

// Whatever module the terminal is configured with, the code printed is at
// least 25 mm (200 dots at 203 dpi) and no wider than the paper: under the
// text, in the event's DANFE and beside the text of the Cupom Verde.
TEST(DANFeEmTagsEpson, TodoQRCodeImpressoTemAoMenos25mmDentroDoPapel) {
    // One column is 12 dots, so 48 columns are 576 dots and 32 are 384. The online document's code
    // has 37 modules. Configured at 1 dot it would be 37 dots wide and has to grow to at least 6 a
    // module (222). At 16 dots it would be 592 and has to shrink to at most 10 (370) on the narrow
    // paper.
    const struct {
        int Configurado, Colunas;
    } casos[] = {{1, 48}, {4, 48}, {6, 48}, {16, 32}};
    for (const auto& c : casos) {
        TBancadaTcp bancada(ppEscPosEpson);
        auto impressora = std::shared_ptr<TKacPosPrinter>(std::move(bancada.Impressora));
        impressora->ControlePorta = true;
        impressora->ColunasFonteNormal = c.Colunas;
        impressora->ConfigQRCode.SetLarguraModulo(c.Configurado);
        TKacNFeDANFeESCPOS danfe;
        danfe.SetPosPrinter(impressora);
        const TNFe nfe = DocumentoOnline();
        danfe.ImprimirDANFE(&nfe);
        // This second print uses the same QR text through the other path, so the two codes can be
        // held to the same limits.
        danfe.ImprimirCupomVerde(nfe.infNFeSupl.qrCode, QStringLiteral("Obrigado"), &nfe);
        ASSERT_TRUE(bancada.Periferico.AguardarSilencio());
        const QList<TQRCodeImpresso> codigos = QRCodesImpressos(bancada.Periferico.Recebido());
        // The fatal check on the count matters because an empty list would make the loop below
        // pass without testing anything.
        ASSERT_EQ(codigos.size(), 2) << c.Configurado;
        for (const TQRCodeImpresso& q : codigos) {
            EXPECT_GE(q.Lado, 200) << "modulo " << c.Configurado << " impresso com " << q.Modulo;
            EXPECT_LE(q.Lado, c.Colunas * 12) << "modulo " << c.Configurado << " impresso com " << q.Modulo;
            // Six dots already satisfy both limits, so a suitable configured module must be used
            // unchanged.
            if (c.Configurado == 6) {
                EXPECT_EQ(q.Modulo, 6);
            }
        }
        // The configured module is put back after each code.
        EXPECT_EQ(impressora->ConfigQRCode.LarguraModulo(), c.Configurado);
    }
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
