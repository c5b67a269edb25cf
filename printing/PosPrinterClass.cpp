/*
 * Supplies the default behaviour that printer models override, together with the picture and Info
 * helpers they share. Most commands here return no bytes and the hooks change nothing, so a model
 * overrides just what its printer can do. Pictures from a file or a stream are decoded, reduced to
 * a one-bit raster and handed to the virtual raster commands, so a model has to implement only
 * those. Line spacing, line feeds and fonts are built from the byte strings in Cmd, which a model
 * fills in.
 */
#include "printing/PosPrinterClass.h"

#include <QFile>
#include <QImage>

#include "printing/PosPrinter.h"

namespace Kestro::PDV::Impressao {

// Dots outside the picture, or past the end of a Dados shorter than the size promises, read as
// white. With Largura 10 a row takes 2 bytes, so Ponto(9, 1) tests byte 1 * 2 + 1 = 3 with mask
// 0x80 >> 1 = 0x40.
bool TRasterImagem::Ponto(int x, int y) const {
    if (x < 0 || y < 0 || x >= Largura || y >= Altura)
        return false;
    const qsizetype indice = static_cast<qsizetype>(y) * BytesPorLinha() + x / 8;
    if (indice >= Dados.size())
        return false;
    return (static_cast<unsigned char>(Dados[indice]) & (0x80 >> (x % 8))) != 0;
}

TKacPosPrinterClass::TKacPosPrinterClass(TKacPosPrinter& printer) : FPrinter(printer) {}
TKacPosPrinterClass::~TKacPosPrinterClass() = default;

void TKacPosPrinterClass::AntesDecodificar(QByteArray&) {}
void TKacPosPrinterClass::AdicionarBlocoResposta(const QByteArray&) {}
void TKacPosPrinterClass::DepoisDecodificar(QByteArray&) {}
bool TKacPosPrinterClass::TraduzirTag(const QString&, QByteArray&) { return false; }
bool TKacPosPrinterClass::TraduzirTagBloco(const QString&, const QByteArray&, QByteArray&) { return false; }
QByteArray TKacPosPrinterClass::ComandoCodBarras(const QString&, const QByteArray& codigo) { return codigo; }
QByteArray TKacPosPrinterClass::ComandoQrCode(const QByteArray& codigo) { return codigo; }

// Zero asks for the printer's default spacing. A model without a spacing command gets no bytes at
// all, because the parameter byte alone would reach the printer as data.
QByteArray TKacPosPrinterClass::ComandoEspacoEntreLinhas(std::uint8_t espacos) {
    if (espacos == 0)
        return Cmd.EspacoEntreLinhasPadrao;
    if (Cmd.EspacoEntreLinhas.isEmpty())
        return {};
    return Cmd.EspacoEntreLinhas + QByteArray(1, static_cast<char>(espacos));
}

QByteArray TKacPosPrinterClass::ComandoPaginaCodigo(TKacPosPaginaCodigo) { return {}; }
QByteArray TKacPosPrinterClass::ComandoGaveta(int) { return {}; }

// Both parts are virtual calls, so a model that overrides one of them gets it in its
// initialisation too.
QByteArray TKacPosPrinterClass::ComandoInicializa() {
    return ComandoEspacoEntreLinhas(FPrinter.EspacoEntreLinhas) + ComandoPaginaCodigo(FPrinter.PaginaDeCodigo);
}

// Each line holds one space before the feed, so 3 lines give 6 bytes with the default feed. Zero
// or a negative count gives none.
QByteArray TKacPosPrinterClass::ComandoPuloLinhas(int linhas) {
    QByteArray r;
    for (int i = 0; i < linhas; ++i)
        r += ' ' + Cmd.PuloDeLinha;
    return r;
}

QByteArray TKacPosPrinterClass::ComandoFonte(TKacPosTipoFonte tipo, bool ligar) {
    switch (tipo) {
    case ftCondensado: return ligar ? Cmd.LigaCondensado : Cmd.DesligaCondensado;
    case ftExpandido: return ligar ? Cmd.LigaExpandido : Cmd.DesligaExpandido;
    case ftNegrito: return ligar ? Cmd.LigaNegrito : Cmd.DesligaNegrito;
    case ftSublinhado: return ligar ? Cmd.LigaSublinhado : Cmd.DesligaSublinhado;
    case ftInvertido: return ligar ? Cmd.LigaInvertido : Cmd.DesligaInvertido;
    case ftItalico: return ligar ? Cmd.LigaItalico : Cmd.DesligaItalico;
    // Font B has no "off" command; turning it off means selecting font A.
    case ftFonteB: return ligar ? Cmd.FonteB : Cmd.FonteA;
    case ftAlturaDupla: return ligar ? Cmd.LigaAlturaDupla : Cmd.DesligaAlturaDupla;
    case ftNormal: return {};
    }
    return {};
}

QByteArray TKacPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }
QByteArray TKacPosPrinterClass::ComandoPosicionaModoPagina(QPoint) { return {}; }
QByteArray TKacPosPrinterClass::ComandoCarregaCheque(bool, std::uint8_t) { return {}; }
QByteArray TKacPosPrinterClass::ComandoEjetarCheque() { return {}; }
void TKacPosPrinterClass::Configurar() {}
// The set stays as it came, so with this default AguardarCheque finds no stAguardandoSlip and
// returns false.
void TKacPosPrinterClass::LerStatus(TKacPosPrinterStatus&) {}
QString TKacPosPrinterClass::LerInfo() { return {}; }
QByteArray TKacPosPrinterClass::ComandoLerCMC7(std::uint8_t) { return {}; }
QString TKacPosPrinterClass::LeituraCheque() { return {}; }
QByteArray TKacPosPrinterClass::ComandoImprimirImagemRasterStr(const TRasterImagem&) { return {}; }
QByteArray TKacPosPrinterClass::ComandoLogo() { return {}; }
QByteArray TKacPosPrinterClass::ComandoGravarLogoRasterStr(const TRasterImagem&) { return {}; }
QByteArray TKacPosPrinterClass::ComandoApagarLogo() { return {}; }

// A picture that cannot be decoded arrives at the raster command as an empty raster, so overrides
// must cope with Vazio().
QByteArray TKacPosPrinterClass::ComandoImprimirImagemArquivo(const QString& arquivoBmp) {
    return ComandoImprimirImagemRasterStr(ArquivoImagemToRasterStr(arquivoBmp));
}

QByteArray TKacPosPrinterClass::ComandoGravarLogoArquivo(const QString& arquivoBmp) {
    return ComandoGravarLogoRasterStr(ArquivoImagemToRasterStr(arquivoBmp));
}

QByteArray TKacPosPrinterClass::ComandoImprimirImagemStream(QIODevice& bmp) {
    return ComandoImprimirImagemRasterStr(ImagemToRaster(bmp.readAll()));
}

QByteArray TKacPosPrinterClass::ComandoGravarLogoStream(QIODevice& bmp) {
    return ComandoGravarLogoRasterStr(ImagemToRaster(bmp.readAll()));
}

namespace {

TRasterImagem RasterDe(const QImage& origem) {
    TRasterImagem r;
    if (origem.isNull())
        return r;
    const QImage img = origem.convertToFormat(QImage::Format_ARGB32);
    r.Largura = img.width();
    r.Altura = img.height();
    const int porLinha = r.BytesPorLinha();
    // Starting from zeros leaves the padding bits white: at width 10 the low 6 bits of each row's
    // second byte are never set.
    r.Dados = QByteArray(static_cast<qsizetype>(porLinha) * r.Altura, '\0');
    for (int y = 0; y < r.Altura; ++y)
        for (int x = 0; x < r.Largura; ++x) {
            // Opaque grey 127 prints and 128 does not; black with alpha 127 does not print either.
            const QRgb p = img.pixel(x, y);
            // Transparent counts as paper; anything darker than the threshold prints.
            if (qAlpha(p) >= 128 && qGray(p) <= 127)
                r.Dados[static_cast<qsizetype>(y) * porLinha + x / 8] =
                    static_cast<char>(r.Dados[static_cast<qsizetype>(y) * porLinha + x / 8] | (0x80 >> (x % 8)));
        }
    return r;
}

} // namespace

// Only a missing file throws. One that exists but cannot be decoded gives an empty raster, like a
// blank name.
TRasterImagem TKacPosPrinterClass::ArquivoImagemToRasterStr(const QString& arquivo) {
    if (arquivo.trimmed().isEmpty())
        return {};
    if (!QFile::exists(arquivo))
        throw EPosPrinterException(QStringLiteral("Arquivo: %1 não encontrado").arg(arquivo));
    QImage img;
    if (!img.load(arquivo))
        return {};
    return RasterDe(img);
}

TRasterImagem TKacPosPrinterClass::ImagemToRaster(const QByteArray& dados) {
    QImage img;
    if (!img.loadFromData(dados))
        return {};
    return RasterDe(img);
}

// Just one leading sign is removed: "_V2" is stored as "V2", but "::A" as ":A". A value of ":"
// alone ends up empty and is dropped.
void TKacPosPrinterClass::AdicionarInfo(const QString& nome, const QString& valor) {
    QString v = valor.trimmed();
    if (v.startsWith(u':') || v.startsWith(u'_'))
        v = v.mid(1);
    if (v.isEmpty())
        return;
    Info << nome + u'=' + v;
}

// False is stored as "0", not left out. A plain char pointer given as the value would pick this
// overload, because C++ prefers pointer to bool over building a QString.
void TKacPosPrinterClass::AdicionarInfo(const QString& nome, bool valor) {
    AdicionarInfo(nome, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace Kestro::PDV::Impressao
