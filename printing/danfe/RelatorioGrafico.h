#pragma once
// The small band engine of the graphic DANFE layouts: a canvas that stacks
// texts, label/value rows, images, rules and gaps from top to bottom in
// report pixels (1/96 inch), measured first and then painted on a PDF
// writer or a printer (QPainter). A paginated canvas starts a new page when
// an element does not fit and repeats the page header there.
//
// Also the QR painter: the text as UTF-8, one pixel per module, a quiet
// zone of one module (libqrencode).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QIODevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>

namespace Kestro::PDV::Impressao {

QFont FonteRelatorio(const QString& familia, int pixels, bool negrito = false, bool italico = false);
// A QR code of the text; a null image for an empty text.
QImage ImagemQRCode(const QString& texto);
// Modules on a side of the smallest QR code of the text at the error level
// (0 L, 1 M, 2 Q, 3 H), modes chosen as a printer chooses them; 0 when it
// cannot be made.
int ModulosQRCode(const QString& texto, int nivelErro);
double MilimetrosParaPixels(double mm);

class TTela {
public:
    // painter null: measuring only.
    TTela(QPainter* painter, double x, double largura, double y = 0);

    QPainter* Pintor = nullptr;
    double X = 0;
    double Largura = 0;
    double Y = 0;
    // Paginated canvases: called before an element of that height.
    std::function<void(TTela&, double altura)> AntesDeElemento;

    // A wrapped text; an empty text takes no room.
    void Texto(const QString& texto, const QFont& fonte, Qt::Alignment alinhamento = Qt::AlignLeft,
               const QColor& cor = Qt::black);
    // Texts on one row at fixed fractions of the width (0..1), each with its
    // alignment; the row is as tall as its tallest cell.
    struct TCelula {
        QString Texto;
        double Inicio = 0;
        double Fim = 1;
        Qt::Alignment Alinhamento = Qt::AlignLeft;
    };
    void Linha(const std::vector<TCelula>& celulas, const QFont& fonte, const QColor& cor = Qt::black);
    // Label at the left, value at the right.
    void Par(const QString& rotulo, const QString& valor, const QFont& fonte);
    void Imagem(const QImage& imagem, double largura, double altura, Qt::Alignment alinhamento = Qt::AlignHCenter);
    void Regua(bool tracejada = false);
    void Espaco(double altura);
    // Two columns side by side, each built by its function; the canvas
    // advances by the taller one.
    void Lado(double larguraEsquerda, const std::function<void(TTela&)>& esquerda,
              const std::function<void(TTela&)>& direita, double alturaMinima = 0);

    static double AlturaTexto(const QString& texto, const QFont& fonte, double largura);
    static double LarguraTexto(const QString& texto, const QFont& fonte);

private:
    void Antes(double altura);
};

// Page geometry in millimetres; continuous pages take the height of their content.
struct TPaginaRelatorio {
    double LarguraMm = 80;
    double AlturaMm = 297;
    bool Continua = false;
    double MargemEsquerdaMm = 0, MargemDireitaMm = 0, MargemSuperiorMm = 0, MargemInferiorMm = 0;
    QString Titulo;
    QString Criador;
};

// Measures (for a continuous page), then paints the report onto the device:
// `conteudo` builds the body, `cabecalhoPagina` (optional) the band repeated
// at the top of every page after the first.
void DesenharRelatorio(QPagedPaintDevice& dispositivo, const TPaginaRelatorio& pagina,
                       const std::function<void(TTela&)>& conteudo,
                       const std::function<void(TTela&)>& cabecalhoPagina = {});
// The report as a PDF into the stream.
void GerarPDFRelatorio(QIODevice& destino, const TPaginaRelatorio& pagina, const std::function<void(TTela&)>& conteudo,
                       const std::function<void(TTela&)>& cabecalhoPagina = {});

// Printing through the system's printers (CUPS): the named printer when it
// exists, copies, duplex where supported; preview or printer dialog as asked.
struct TOpcoesImpressaoGrafica {
    QString Impressora;
    int Copias = 1;
    bool FrenteVerso = false;
    bool MostraPreview = false;
    bool MostraSetup = false;
};
void ImprimirRelatorioGrafico(const TOpcoesImpressaoGrafica& opcoes, const TPaginaRelatorio& pagina,
                              const std::function<void(TTela&)>& conteudo,
                              const std::function<void(TTela&)>& cabecalhoPagina = {});

// A report to the printer (pdf false), into a PDF stream, or as a PDF file
// (written whole, then moved over its target; its folder created).
void EmitirRelatorioGrafico(const TOpcoesImpressaoGrafica& opcoes, const TPaginaRelatorio& pagina,
                            const std::function<void(TTela&)>& conteudo,
                            const std::function<void(TTela&)>& cabecalhoPagina, bool pdf, QIODevice* stream,
                            const QString& arquivoPdf);

} // namespace Kestro::PDV::Impressao
