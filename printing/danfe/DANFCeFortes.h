#pragma once
// The graphic DANFE NFC-e layouts:
//   TKacNFeDANFCeFortes    80 mm pages: the sale, the cancellation and any other event;
//   TKacNFeDANFCeFortesA4  A4 pages: the sale only (cancellation, event, voiding and
//                          Cupom Verde raise "… não implementado em: …").
// Both print to a system printer (preview or printer dialog as set) or write a
// PDF: into a stream, or as the file "<key>-nfe.pdf" (or NomeDocumento) in
// PathPDF, written whole and then moved over its target; ArquivoPDF names it.
// Both draw the document's stored QR text (infNFeSupl.qrCode), asking the
// NF-e component for one only when the document carries none.
// Need a QGuiApplication (fonts). One print at a time per layout.
#include <QFont>

#include "printing/danfe/DANFeReport.h"

namespace Kestro::PDV::Impressao {

class TTela;
struct TPaginaRelatorio;

class TKacNFeDANFCeFortes : public TKacNFeDANFCEClass {
public:
    TKacNFeDANFCeFortes();

    QFont FonteLinhaItem;
    int TamanhoLogoHeight = 50;
    int TamanhoLogoWidth = 77;

    void ImprimirDANFE(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumido(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEPDF(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumidoPDF(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumidoPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFECancelado(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirEVENTO(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirEVENTOPDF(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirEVENTOPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr) override;

    // Lowers the font one point at a time (not below the minimum) until the text fits one line.
    static QFont DiminuirFonteSeNecessario(const QString& texto, QFont fonte, double largura, int minimo);
    // The widest spacing of the "|" seams that still fits the width.
    static QString EspacejarTextoGrafico(const QString& texto, double largura, const QFont& fonte);

protected:
    const char* NomeClasse() const override { return "TKacNFeDANFCeFortes"; }

private:
    enum class TRelatorio { Venda, Cancelamento, Evento };
    TPaginaRelatorio Pagina(const QString& titulo) const;
    QString TituloTrabalho(const NFe::TNFe& nfe, TRelatorio tipo) const;
    QString NomeArquivoPDF(const NFe::TNFe& nfe, const TEventoDANFE* evento);
    void Saida(const NFe::TNFe& nfe, TRelatorio tipo, const TEventoDANFE* evento, bool resumo, QIODevice* stream,
               bool pdf);
    void DesenharVenda(TTela& t, const NFe::TNFe& nfe, bool resumo);
    void DesenharCancelamento(TTela& t, const NFe::TNFe& nfe, bool resumo);
    void DesenharEvento(TTela& t, const NFe::TNFe& nfe, const TEventoDANFE& evento);
    void Emitente(TTela& t, const NFe::TNFe& nfe);
    QString UrlConsulta(const NFe::TNFe& nfe);
    QString TextoQRCode(const NFe::TNFe& nfe);
    void Eventos(const NFe::TNFe* nfe, QIODevice* stream, bool pdf);
    void VariasNotasPDF(bool resumo);
};

class TKacNFeDANFCeFortesA4 : public TKacNFeDANFCEClass {
public:
    void ImprimirDANFE(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumido(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEPDF(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumidoPDF(const NFe::TNFe* nfe = nullptr) override;
    void ImprimirDANFEResumidoPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr) override;

protected:
    const char* NomeClasse() const override { return "TKacNFeDANFCeFortesA4"; }

private:
    TPaginaRelatorio Pagina(const NFe::TNFe& nfe) const;
    void Saida(const NFe::TNFe& nfe, QIODevice* stream, bool pdf);
    void Desenhar(TTela& t, const NFe::TNFe& nfe);
    void Cabecalhos(TTela& t);
    void VariasNotasPDF();
};

} // namespace Kestro::PDV::Impressao
