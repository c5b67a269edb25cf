#pragma once
// The command sets of the printer models. Epson's is the base of most;
// Bematech (and Elgin), Daruma and EpsonP2 have sets of their own.
#include <memory>

#include "printing/PosPrinterClass.h"

namespace Kestro::PDV::Impressao {

class TKacEscPosEpson : public TKacPosPrinterClass {
public:
    explicit TKacEscPosEpson(TKacPosPrinter& printer);

    QByteArray ComandoCodBarras(const QString& tag, const QByteArray& codigo) override;
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) override;
    QByteArray ComandoGaveta(int numGaveta) override;
    QByteArray ComandoFonte(TKacPosTipoFonte tipo, bool ligar) override;
    QByteArray ComandoConfiguraModoPagina() override;
    QByteArray ComandoPosicionaModoPagina(QPoint ponto) override;
    QByteArray ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera) override;
    QByteArray ComandoEjetarCheque() override;
    void LerStatus(TKacPosPrinterStatus& status) override;
    QString LerInfo() override;
    QByteArray ComandoLerCMC7(std::uint8_t segundosEspera) override;
    QString LeituraCheque() override;
    QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoLogo() override;
    QByteArray ComandoGravarLogoRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoApagarLogo() override;
    // Both key codes within 32..126.
    virtual void VerificarKeyCodes();

protected:
    QByteArray PreambuloCheque(std::uint8_t segundos) const;
    // Epson's "GS ( k" QR sequence with the given first (model) command.
    QByteArray QrCodeEpson(const QByteArray& codigo, const QByteArray& primeiro, int cabecalho) const;
    // ESC ! n with the style set after the tag; italic in bit 6 when asked.
    QByteArray FonteEscExclamacao(TKacPosTipoFonte tipo, bool ligar, bool italicoNoBit6, bool fonteBNoBit0);
    QString LerInfoEpson(bool repetirSerial);
};

class TKacEscDiebold final : public TKacEscPosEpson {
public:
    explicit TKacEscDiebold(TKacPosPrinter& printer);
    QByteArray ComandoCodBarras(const QString& tag, const QByteArray& codigo) override;
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QString LerInfo() override;
    QByteArray ComandoLogo() override;
};

class TKacEscCustomPos final : public TKacEscPosEpson {
public:
    explicit TKacEscCustomPos(TKacPosPrinter& printer);
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoFonte(TKacPosTipoFonte tipo, bool ligar) override;
    QByteArray ComandoConfiguraModoPagina() override;
    QString LerInfo() override;
    QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoGravarLogoRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoApagarLogo() override;
    void VerificarKeyCodes() override;
};

class TKacEscPosStar final : public TKacEscPosEpson {
public:
    explicit TKacEscPosStar(TKacPosPrinter& printer);
    QByteArray ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) override;
    QByteArray ComandoGaveta(int numGaveta) override;
    void LerStatus(TKacPosPrinterStatus& status) override;
    QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster) override;
};

class TKacEscZJiang final : public TKacEscPosEpson {
public:
    explicit TKacEscZJiang(TKacPosPrinter& printer);
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    void VerificarKeyCodes() override;
};

class TKacEscGPrinter final : public TKacEscPosEpson {
public:
    explicit TKacEscGPrinter(TKacPosPrinter& printer);
};

class TKacEscDatecs final : public TKacEscPosEpson {
public:
    explicit TKacEscDatecs(TKacPosPrinter& printer);
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QString LerInfo() override;
    void VerificarKeyCodes() override;
};

class TKacEscSunmi final : public TKacEscPosEpson {
public:
    explicit TKacEscSunmi(TKacPosPrinter& printer);
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) override;
    QByteArray ComandoFonte(TKacPosTipoFonte tipo, bool ligar) override;
    QString LerInfo() override;
    QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoLogo() override;
    QByteArray ComandoGravarLogoRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoApagarLogo() override;
};

class TKacEscEpsonP2 final : public TKacPosPrinterClass {
public:
    explicit TKacEscEpsonP2(TKacPosPrinter& printer);
};

class TKacEscBematech : public TKacPosPrinterClass {
public:
    explicit TKacEscBematech(TKacPosPrinter& printer);
    QByteArray ComandoCodBarras(const QString& tag, const QByteArray& codigo) override;
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) override;
    QByteArray ComandoGaveta(int numGaveta) override;
    QByteArray ComandoInicializa() override;
    void LerStatus(TKacPosPrinterStatus& status) override;
    QString LerInfo() override;
    QByteArray ComandoImprimirImagemRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoLogo() override;
    QByteArray ComandoGravarLogoRasterStr(const TRasterImagem& raster) override;
    QByteArray ComandoApagarLogo() override;
};

class TKacEscElgin final : public TKacEscBematech {
public:
    explicit TKacEscElgin(TKacPosPrinter& printer);
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoGaveta(int numGaveta) override;
    void LerStatus(TKacPosPrinterStatus& status) override;
};

class TKacEscDaruma final : public TKacPosPrinterClass {
public:
    explicit TKacEscDaruma(TKacPosPrinter& printer);
    QByteArray ComandoCodBarras(const QString& tag, const QByteArray& codigo) override;
    QByteArray ComandoQrCode(const QByteArray& codigo) override;
    QByteArray ComandoGaveta(int numGaveta) override;
    QByteArray ComandoInicializa() override;
    void Configurar() override;
    void LerStatus(TKacPosPrinterStatus& status) override;
    QString LerInfo() override;
    QByteArray ComandoLogo() override;
    bool Configurado() const { return FConfigurado; }

private:
    QByteArray ComandoConfiguracao(char flag) const;
    bool FConfigurado = false;
};

// The command set of a model (ppTexto and any value without a set of its own:
// the base with both column ratios 1.0). Not for ppExterno.
std::unique_ptr<TKacPosPrinterClass> CriarComandosModelo(TKacPosPrinterModelo modelo, TKacPosPrinter& printer);

// The GS k barcode command of the ESC/POS sets (Epson's symbology table).
QByteArray ComandoCodBarrasGS(const TKacECFConfigBarras& barras, const QString& tag, const QByteArray& codigo);
// The same with Code 128 sent without its subset prefix (Bematech, Elgin, Diebold).
QByteArray ComandoCodBarrasSemSubconjunto(const TKacECFConfigBarras& barras, const QString& tag,
                                         const QByteArray& codigo);
// Shared by every set: the column image of ESC * 33 in 24-dot bands.
QByteArray ImagemEmColunas(TKacPosPrinterClass& comandos, const TRasterImagem& raster, bool pularLinhaPorBanda);
// The legacy logo store (FS q) at a position; only position 1 is accepted.
QByteArray GravarLogoLegado(const TRasterImagem& raster, int posicao);
// A key code standing for a digit ('0'..'9') gives that digit's value.
int ValorKeyCode(std::uint8_t keyCode);

} // namespace Kestro::PDV::Impressao
