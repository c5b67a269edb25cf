/*
 * Lays a report out by running the caller's content function on a canvas that stacks elements
 * downwards. With a null painter the same calls only measure, so measuring and painting share one
 * code path. Each element works out its height, announces it through Antes, paints at the current
 * Y and then advances Y. DesenharRelatorio sizes the page and installs the page-break hook; the
 * PDF and printer routes both end there. Content functions can run more than once per report and
 * must build the same layout on each run.
 */
#include "printing/danfe/RelatorioGrafico.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>
#include <qrencode.h>

#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Impressao {

namespace {

// Report pixels per millimetre: an 80 mm roll is about 302.4 pixels wide.
constexpr double kPixelsPorMm = 96.0 / 25.4;
constexpr int kFlagsTexto = Qt::TextWordWrap;

// The symbol is allocated inside libqrencode, so it has to go back through QRcode_free and not
// through delete.
struct TLiberarQR {
    void operator()(QRcode* q) const { QRcode_free(q); }
};

} // namespace

double MilimetrosParaPixels(double mm) { return mm * kPixelsPorMm; }

// The size is in report pixels, not points, so it follows the painter's scale in DesenharRelatorio
// and does not depend on the device's resolution.
QFont FonteRelatorio(const QString& familia, int pixels, bool negrito, bool italico) {
    QFont f(familia);
    f.setStyleHint(familia.contains(QLatin1String("Console"), Qt::CaseInsensitive) ? QFont::Monospace
                                                                                   : QFont::SansSerif);
    // Qt refuses a pixel size of zero or less, so such a value becomes 1.
    f.setPixelSize(std::max(pixels, 1));
    f.setBold(negrito);
    f.setItalic(italico);
    // Hinting would round glyph widths to the screen grid, and text measured here could then wrap
    // differently on a 300 dpi device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage ImagemQRCode(const QString& texto) {
    if (texto.isEmpty())
        return {};
    const QByteArray dados = texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes. Text too long for
    // any version gives null, and the caller then gets a null image.
    std::unique_ptr<QRcode, TLiberarQR> qr(QRcode_encodeData(static_cast<int>(dados.size()),
                                                             reinterpret_cast<const unsigned char*>(dados.constData()), 0,
                                                             QR_ECLEVEL_M));
    if (!qr)
        return {};
    const int w = qr->width;
    // One extra pixel on each side forms the white border: a 21-module symbol becomes a 23 x 23
    // image.
    QImage img(w + 2, w + 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Only the lowest bit of a module byte tells dark from light; the others describe the module's
    // role, hence the mask.
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (qr->data[y * w + x] & 1)
                img.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
    return img;
}

// The string encoder may mix compact modes for digits and capitals, so the count can be smaller
// than the symbol ImagemQRCode makes, which holds plain bytes. Levels outside 0..3 are clamped: 7
// counts as H.
int ModulosQRCode(const QString& texto, int nivelErro) {
    static const QRecLevel niveis[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray dados = texto.toUtf8();
    if (dados.isEmpty()) return 0;
    std::unique_ptr<QRcode, TLiberarQR> qr(
        QRcode_encodeString(dados.constData(), 0, niveis[std::clamp(nivelErro, 0, 3)], QR_MODE_8, 1));
    return qr ? qr->width : 0;
}

// --- Canvas -------------------------------------------------------------------------------

TTela::TTela(QPainter* painter, double x, double largura, double y) : Pintor(painter), X(x), Largura(largura), Y(y) {}

// The hook may start a new page and reset Y, so elements must call this before they use Y for
// painting.
void TTela::Antes(double altura) {
    if (AntesDeElemento)
        AntesDeElemento(*this, altura);
}

// The huge rectangle height leaves the width as the only limit, so the result is the full height
// of the wrapped text.
double TTela::AlturaTexto(const QString& texto, const QFont& fonte, double largura) {
    if (texto.isEmpty())
        return 0;
    return QFontMetricsF(fonte).boundingRect(QRectF(0, 0, largura, 1e6), kFlagsTexto, texto).height();
}

double TTela::LarguraTexto(const QString& texto, const QFont& fonte) {
    return QFontMetricsF(fonte).horizontalAdvance(texto);
}

void TTela::Texto(const QString& texto, const QFont& fonte, Qt::Alignment alinhamento, const QColor& cor) {
    if (texto.isEmpty())
        return;
    const double h = AlturaTexto(texto, fonte, Largura);
    Antes(h);
    if (Pintor) {
        Pintor->setFont(fonte);
        Pintor->setPen(cor);
        Pintor->drawText(QRectF(X, Y, Largura, h), kFlagsTexto | static_cast<int>(alinhamento), texto);
    }
    Y += h;
}

// Each cell wraps within its own share: with Largura 300, a cell from 0.5 to 1 is 150 pixels wide
// and starts at X + 150. A row whose texts are all empty returns before the hook, so it takes no
// room and cannot cause a page break.
void TTela::Linha(const std::vector<TCelula>& celulas, const QFont& fonte, const QColor& cor) {
    double h = 0;
    for (const TCelula& c : celulas)
        h = std::max(h, AlturaTexto(c.Texto, fonte, (c.Fim - c.Inicio) * Largura));
    if (h <= 0)
        return;
    Antes(h);
    if (Pintor) {
        Pintor->setFont(fonte);
        Pintor->setPen(cor);
        for (const TCelula& c : celulas)
            Pintor->drawText(QRectF(X + c.Inicio * Largura, Y, (c.Fim - c.Inicio) * Largura, h),
                             kFlagsTexto | static_cast<int>(c.Alinhamento), c.Texto);
    }
    Y += h;
}

// The two cells share the band from 0.5 to 0.65. At 300 pixels the label wraps at 195 while the
// value's cell starts at 150, so a long label can use the room a short value leaves free.
void TTela::Par(const QString& rotulo, const QString& valor, const QFont& fonte) {
    Linha({{rotulo, 0, 0.65, Qt::AlignLeft}, {valor, 0.5, 1, Qt::AlignRight}}, fonte);
}

// A null image or a size of zero or less takes no room. The given size is used as is, without
// keeping the picture's proportions.
void TTela::Imagem(const QImage& imagem, double largura, double altura, Qt::Alignment alinhamento) {
    if (imagem.isNull() || largura <= 0 || altura <= 0)
        return;
    Antes(altura);
    if (Pintor) {
        double x = X;
        if (alinhamento & Qt::AlignHCenter)
            x = X + (Largura - largura) / 2;
        else if (alinhamento & Qt::AlignRight)
            x = X + Largura - largura;
        // Modules stay crisp: no smoothing when the picture is enlarged.
        Pintor->setRenderHint(QPainter::SmoothPixmapTransform, false);
        Pintor->drawImage(QRectF(x, Y, largura, altura), imagem);
    }
    Y += altura;
}

void TTela::Regua(bool tracejada) {
    Antes(5);
    if (Pintor) {
        QPen caneta(Qt::black, 0.6);
        if (tracejada)
            caneta.setStyle(Qt::DashLine);
        Pintor->setPen(caneta);
        Pintor->drawLine(QPointF(X, Y + 2.5), QPointF(X + Largura, Y + 2.5));
    }
    Y += 5;
}

// A gap that does not fit breaks the page like any other element, and is then spent at the top of
// the new one.
void TTela::Espaco(double altura) {
    if (altura <= 0)
        return;
    Antes(altura);
    Y += altura;
}

// When painting, each column function runs twice: first on a measuring canvas starting at Y 0,
// then at the real position. Columns measuring 40 and 65 with a minimum of 50 advance the canvas
// by 65. The inner canvases carry no page hook, so a pair is kept on one page; the functions must
// draw on the canvas they receive.
void TTela::Lado(double larguraEsquerda, const std::function<void(TTela&)>& esquerda,
                 const std::function<void(TTela&)>& direita, double alturaMinima) {
    TTela medeEsq(nullptr, X, larguraEsquerda, 0);
    esquerda(medeEsq);
    TTela medeDir(nullptr, X + larguraEsquerda, Largura - larguraEsquerda, 0);
    direita(medeDir);
    const double h = std::max({medeEsq.Y, medeDir.Y, alturaMinima});
    Antes(h);
    if (Pintor) {
        TTela esq(Pintor, X, larguraEsquerda, Y);
        esquerda(esq);
        TTela dir(Pintor, X + larguraEsquerda, Largura - larguraEsquerda, Y);
        direita(dir);
    }
    Y += h;
}

// --- Output ----------------------------------------------------------------------------------

void DesenharRelatorio(QPagedPaintDevice& dispositivo, const TPaginaRelatorio& pagina,
                       const std::function<void(TTela&)>& conteudo,
                       const std::function<void(TTela&)>& cabecalhoPagina) {
    const double esquerda = MilimetrosParaPixels(pagina.MargemEsquerdaMm);
    const double largura = MilimetrosParaPixels(pagina.LarguraMm - pagina.MargemEsquerdaMm - pagina.MargemDireitaMm);
    const double topo = MilimetrosParaPixels(pagina.MargemSuperiorMm);
    double alturaMm = pagina.AlturaMm;
    // Measuring starts at the top margin, so medida.Y already includes it and only the bottom
    // margin is added: 500 pixels plus 5 mm gives a page of about 137.3 mm.
    if (pagina.Continua) {
        TTela medida(nullptr, esquerda, largura, topo);
        conteudo(medida);
        alturaMm = medida.Y / kPixelsPorMm + pagina.MargemInferiorMm;
    }
    // The size must be set before the painter starts, because the first page takes its geometry
    // then. ExactMatch keeps Qt from replacing it with a standard size that is merely close.
    dispositivo.setPageSize(QPageSize(QSizeF(pagina.LarguraMm, alturaMm), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
    // The margins are already part of the canvas position and width; device margins would shift
    // the content a second time.
    dispositivo.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&dispositivo);
    // Report pixels are 1/96 inch on every device.
    painter.scale(dispositivo.logicalDpiX() / 96.0, dispositivo.logicalDpiY() / 96.0);
    TTela tela(&painter, esquerda, largura, topo);
    if (!pagina.Continua) {
        const double limite = MilimetrosParaPixels(alturaMm - pagina.MargemInferiorMm);
        // With a limit of 1100, an element of 30 at Y 1080 moves to a new page. One met at the
        // very top is painted there even if it is too tall, since a new page would give it no more
        // room.
        tela.AntesDeElemento = [&](TTela& t, double altura) {
            if (t.Y + altura <= limite || t.Y <= topo)
                return;
            dispositivo.newPage();
            t.Y = topo;
            if (cabecalhoPagina) {
                // The hook is taken off while the header paints, so the header's own elements
                // cannot start another page and recurse.
                auto salvo = std::move(t.AntesDeElemento);
                cabecalhoPagina(t);
                t.AntesDeElemento = std::move(salvo);
            }
        };
    }
    conteudo(tela);
    painter.end();
}

void GerarPDFRelatorio(QIODevice& destino, const TPaginaRelatorio& pagina, const std::function<void(TTela&)>& conteudo,
                       const std::function<void(TTela&)>& cabecalhoPagina) {
    QPdfWriter pdf(&destino);
    pdf.setResolution(300);
    pdf.setTitle(pagina.Titulo);
    pdf.setCreator(pagina.Criador);
    DesenharRelatorio(pdf, pagina, conteudo, cabecalhoPagina);
}

void ImprimirRelatorioGrafico(const TOpcoesImpressaoGrafica& opcoes, const TPaginaRelatorio& pagina,
                              const std::function<void(TTela&)>& conteudo,
                              const std::function<void(TTela&)>& cabecalhoPagina) {
    QPrinter impressora(QPrinter::HighResolution);
    // An unknown name is not an error: the job goes to the system's default printer.
    if (!opcoes.Impressora.isEmpty() && QPrinterInfo::availablePrinterNames().contains(opcoes.Impressora))
        impressora.setPrinterName(opcoes.Impressora);
    if (opcoes.Copias > 0)
        impressora.setCopyCount(opcoes.Copias);
    // Read after the name is set, so the duplex modes are those of the chosen printer.
    const QPrinterInfo info(impressora);
    if (opcoes.FrenteVerso && info.supportedDuplexModes().contains(QPrinter::DuplexAuto))
        impressora.setDuplex(QPrinter::DuplexAuto);
    impressora.setDocName(pagina.Titulo);
    impressora.setCreator(pagina.Criador);
    // Puts the origin at the paper's corner, so the report's own margins are measured from the
    // edge.
    impressora.setFullPage(true);
    if (opcoes.MostraPreview) {
        QPrintPreviewDialog previa(&impressora);
        // The dialog asks for a repaint whenever it needs one, and printing from it comes through
        // here too. Capturing by reference holds because exec blocks until the dialog closes.
        QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
            DesenharRelatorio(*p, pagina, conteudo, cabecalhoPagina);
        });
        previa.exec();
        // The report must not be drawn again after the preview; the setup dialog is also skipped
        // in this mode.
        return;
    }
    if (opcoes.MostraSetup) {
        QPrintDialog dialogo(&impressora);
        if (dialogo.exec() != QDialog::Accepted)
            return;
    }
    DesenharRelatorio(impressora, pagina, conteudo, cabecalhoPagina);
}

void EmitirRelatorioGrafico(const TOpcoesImpressaoGrafica& opcoes, const TPaginaRelatorio& pagina,
                            const std::function<void(TTela&)>& conteudo,
                            const std::function<void(TTela&)>& cabecalhoPagina, bool pdf, QIODevice* stream,
                            const QString& arquivoPdf) {
    // Printing ignores both the stream and the file name; for a PDF, a stream takes precedence
    // over the file.
    if (!pdf) {
        ImprimirRelatorioGrafico(opcoes, pagina, conteudo, cabecalhoPagina);
        return;
    }
    if (stream) {
        GerarPDFRelatorio(*stream, pagina, conteudo, cabecalhoPagina);
        return;
    }
    QDir().mkpath(QFileInfo(arquivoPdf).path());
    // Rendering in memory first means that a content function that throws leaves an existing file
    // untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GerarPDFRelatorio(buffer, pagina, conteudo, cabecalhoPagina);
    buffer.close();
    GravarArquivoAtomico(arquivoPdf, buffer.data());
}

} // namespace Kestro::PDV::Impressao
