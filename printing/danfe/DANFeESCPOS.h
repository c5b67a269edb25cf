#pragma once
// TKacNFeDANFeESCPOS: the DANFE NFC-e as lines of printer tag text, added to
// the receipt printer's Buffer and printed in one Imprimir (tags decoded,
// code page converted, NumCopias copies). Also the event (cancellation,
// correction, …), number-voiding, Cupom Verde and free-text receipts.
//
// Every text that comes from the document or the event goes into the tag
// text without "<" and ">" (LimparTextoComprovante), so data can never be
// taken for a printer command. A normal-emission NFC-e without an answer of
// the authority (cStat 0) shows "NFC-E NÃO ENVIADA PARA SEFAZ" in place of
// its access key, as the graphic layouts do.
//
// The printer is not owned; the layout holds it weakly. Runs on the caller's
// thread; the printer's and the port's exceptions pass through.
#include <QStringList>
#include <memory>

#include "printing/danfe/DANFeReport.h"

namespace Kestro::PDV::Impressao {

class TKacPosPrinter;

class TKacNFeDANFeESCPOS : public TKacNFeDANFCEClass {
public:
    TKacNFeDANFeESCPOS();

    std::shared_ptr<TKacPosPrinter> PosPrinter() const { return FPosPrinter.lock(); }
    void SetPosPrinter(const std::shared_ptr<TKacPosPrinter>& impressora) { FPosPrinter = impressora; }
    // Lines in the condensed font, measured in its columns.
    bool SuportaCondensado = true;

    void ImprimirDANFE(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumido(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFECancelado(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirEVENTO(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirINUTILIZACAO(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirCupomVerde(const QString& qrCode, const QString& msgRodape, const NFe::TNFe* nfe = nullptr) override;
    // Free text: the lines, then a cut or the gap, AVias copies. The printer
    // must be set; it is neither checked nor activated here.
    void ImprimirRelatorio(const QStringList& texto, int vias, bool cortaPapel, bool logo);

protected:
    const char* NomeClasse() const override { return "TKacNFeDANFeESCPOS"; }

private:
    struct TContexto;
    TKacPosPrinter& ExigirImpressora() const;
    void MontarDANFE(TContexto& c);
    void MontarEvento(TContexto& c, const std::vector<TEventoDANFE>& eventos);
    void Cabecalho(TContexto& c);
    void MensagemFiscal(TContexto& c, QChar preenchimento);
    void Itens(TContexto& c);
    void Totais(TContexto& c);
    void Pagamentos(TContexto& c);
    void Consulta(TContexto& c);
    void Consumidor(TContexto& c, bool meiaLargura, QStringList& destino);
    void Identificacao(TContexto& c, bool lateral, QStringList& destino);
    void ObservacoesFiscais(TContexto& c, QStringList& destino);
    // modulo: the module width to print with; 0 the configured one raised to
    // 25 mm within `largura` dots (0: the paper's width).
    void BlocoQRCode(TContexto& c, const QString& qr, bool legenda, int modulo, QStringList& destino, int largura = 0);
    // The module of the QR code beside the text, in a column `coluna` dots
    // wide: reduced for Tipo2, but never under 25 mm and never wider than
    // the column; 0 when the column cannot hold it (printed stacked then).
    int ModuloQRCodeLateral(TContexto& c, const QString& qr, int coluna) const;
    // `inicial` raised until the code is 25 mm wide, but no wider than
    // `largura` dots; `inicial` for a text that makes no code.
    int ModuloQRCodeMinimo(TContexto& c, const QString& qr, int inicial, int largura) const;
    void Observacoes(TContexto& c);
    void Tributos(TContexto& c);
    void Rodape(TContexto& c);
    QString TextoQRCode(TContexto& c);

    std::weak_ptr<TKacPosPrinter> FPosPrinter;
};

} // namespace Kestro::PDV::Impressao
