#pragma once
// TKacPosPrinterClass: the command set of one printer model. The base is the
// text model: every command empty but the line and page feeds, so tags give
// no bytes and barcode or QR contents print as text. The models derive from
// it (ComandosModelos.h). A command set reads its printer's settings and
// talks to the port through the printer's TxRx; it belongs to one printer.
#include <QByteArray>
#include <QIODevice>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Impressao {

class TKacPosPrinter;

// The 31 commands, in declared order.
struct TKacPosComandos {
    QByteArray Zera, EspacoEntreLinhas, EspacoEntreLinhasPadrao, LigaNegrito, DesligaNegrito, LigaExpandido,
        DesligaExpandido, LigaAlturaDupla, DesligaAlturaDupla, LigaSublinhado, DesligaSublinhado, LigaItalico,
        DesligaItalico, LigaCondensado, DesligaCondensado, LigaInvertido, DesligaInvertido, FonteNormal, FonteA, FonteB,
        AlinhadoEsquerda, AlinhadoDireita, AlinhadoCentro, Beep, CorteTotal, CorteParcial;
    QByteArray PuloDeLinha = QByteArray("\x0A", 1);
    QByteArray PuloDePagina = QByteArray("\x0C", 1);
    QByteArray LigaModoPagina, DesligaModoPagina, ImprimePagina;
};

// A one-bit-per-dot picture: rows of whole bytes, leftmost dot in bit 7, 1 black.
struct TRasterImagem {
    QByteArray Dados;
    int Largura = 0;
    int Altura = 0;
    int BytesPorLinha() const { return (Largura + 7) / 8; }
    bool Vazio() const { return Dados.isEmpty() || Largura <= 0 || Altura <= 0; }
    bool Ponto(int x, int y) const;
};

class TKacPosPrinterClass {
public:
    explicit TKacPosPrinterClass(TKacPosPrinter& printer);
    virtual ~TKacPosPrinterClass();
    TKacPosPrinterClass(const TKacPosPrinterClass&) = delete;
    TKacPosPrinterClass& operator=(const TKacPosPrinterClass&) = delete;

    TKacPosComandos Cmd;
    TKacPosRazaoColunaFonte RazaoColunaFonte;
    QStringList TagsNaoSuportadas;
    // Name=Value lines filled by LerInfo.
    QStringList Info;
    QString ModeloStr = QStringLiteral("Texto");

    TKacPosPrinter& PosPrinter() const { return FPrinter; }

    virtual void AntesDecodificar(QByteArray& texto);
    virtual void AdicionarBlocoResposta(const QByteArray& conteudoBloco);
    virtual void DepoisDecodificar(QByteArray& texto);
    virtual bool TraduzirTag(const QString& tag, QByteArray& tagTraduzida);
    virtual bool TraduzirTagBloco(const QString& tag, const QByteArray& conteudoBloco, QByteArray& blocoTraduzido);
    virtual QByteArray ComandoCodBarras(const QString& tag, const QByteArray& codigo);
    virtual QByteArray ComandoQrCode(const QByteArray& codigo);
    virtual QByteArray ComandoEspacoEntreLinhas(std::uint8_t espacos);
    virtual QByteArray ComandoPaginaCodigo(TKacPosPaginaCodigo pagina);
    virtual QByteArray ComandoGaveta(int numGaveta);
    virtual QByteArray ComandoInicializa();
    virtual QByteArray ComandoPuloLinhas(int linhas);
    virtual QByteArray ComandoFonte(TKacPosTipoFonte tipo, bool ligar);
    virtual QByteArray ComandoConfiguraModoPagina();
    virtual QByteArray ComandoPosicionaModoPagina(QPoint ponto);
    virtual QByteArray ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera);
    virtual QByteArray ComandoEjetarCheque();
    virtual void Configurar();
    virtual void LerStatus(TKacPosPrinterStatus& status);
    virtual QString LerInfo();
    virtual QByteArray ComandoLerCMC7(std::uint8_t segundosEspera);
    virtual QString LeituraCheque();
    virtual QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster);
    virtual QByteArray ComandoLogo();
    virtual QByteArray ComandoGravarLogoRasterStr(const TRasterImagem& raster);
    virtual QByteArray ComandoApagarLogo();

    QByteArray ComandoImprimirImagemArquivo(const QString& arquivoBmp);
    QByteArray ComandoGravarLogoArquivo(const QString& arquivoBmp);
    QByteArray ComandoImprimirImagemStream(QIODevice& bmp);
    QByteArray ComandoGravarLogoStream(QIODevice& bmp);

    // Empty raster for a blank name; "Arquivo: %s não encontrado" for a missing file.
    static TRasterImagem ArquivoImagemToRasterStr(const QString& arquivo);
    // A bitmap held in memory (BMP or any format the image reader knows).
    static TRasterImagem ImagemToRaster(const QByteArray& dados);

protected:
    // Info: Name=Value after trimming the value and one leading ":" or "_"; empty not stored.
    void AdicionarInfo(const QString& nome, const QString& valor);
    void AdicionarInfo(const QString& nome, bool valor);

private:
    TKacPosPrinter& FPrinter;
};

} // namespace Kestro::PDV::Impressao
