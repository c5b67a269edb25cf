#pragma once
// The two ports between the NF-e component and the DANFE layouts, each
// implemented over the other side: the layouts read the component's
// documents and addresses through IKacNFeDANFE (TLigacaoDANFEKacNFe), and
// the component prints through IDANFeReport (TRelatorioDANFEKac). Linking a
// layout to a component (TKacNFe::SetDANFE with a TRelatorioDANFEKac) links
// both ways; the report keeps the link alive. Same thread as the component.
#include <memory>
#include <vector>

#include "nfce/sefaz/nfe/DANFeReport.h"
#include "printing/danfe/DANFeReport.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Composicao {

class TLigacaoDANFEKacNFe final : public Impressao::IKacNFeDANFE {
public:
    explicit TLigacaoDANFEKacNFe(Fiscal::TKacNFe& componente) : FComponente(componente) {}

    int QuantidadeNotas() const override;
    const Fiscal::NFe::TNFe& Nota(int indice) const override;
    QString GetURLQRCode(const Fiscal::NFe::TNFe& nfe) override;
    QString GetURLConsultaNFCe(int cUF, Fiscal::NFe::TKacTipoAmbiente ambiente, double versao) override;
    QString QuebradeLinha() const override;
    QString CaminhoPDF(const QString& pasta, const Fiscal::NFe::TNFe& nfe) override;
    // The component's event list as the receipts print it; null when it holds none.
    const std::vector<Impressao::TEventoDANFE>* EventoNFe() const override;
    const Impressao::TRetInutDANFE* InutNFe() const override { return nullptr; }
    void DefinirDANFE(Impressao::TKacDFeDANFeReport* danfe) override { FDANFE = danfe; }
    Impressao::TKacDFeDANFeReport* DANFE() const override { return FDANFE; }

private:
    Fiscal::TKacNFe& FComponente;
    Impressao::TKacDFeDANFeReport* FDANFE = nullptr;
    mutable std::vector<Impressao::TEventoDANFE> FEventos; // refilled on every read
};

class TRelatorioDANFEKac final : public Fiscal::IDANFeReport {
public:
    // EArgumentNilException "Layout" without one.
    explicit TRelatorioDANFEKac(std::shared_ptr<Impressao::TKacDFeDANFeReport> layout);
    ~TRelatorioDANFEKac() override;

    const std::shared_ptr<Impressao::TKacDFeDANFeReport>& Layout() const { return FLayout; }

    Fiscal::NFe::TKacTipoImpressao TipoDANFE() const override { return FLayout->TipoDANFE; }
    QString ArquivoPDF() const override { return FLayout->ArquivoPDF(); }
    void SetIndiceImpressaoIndividual(int indice) override { FLayout->SetIndexImpressaoIndividual(indice); }
    void SetKacNFe(Fiscal::TKacNFe* componente) override;

    void ImprimirDANFE(const Fiscal::NFe::TNFe* nfe) override { FLayout->ImprimirDANFE(nfe); }
    void ImprimirDANFECancelado(const Fiscal::NFe::TNFe* nfe) override { FLayout->ImprimirDANFECancelado(nfe); }
    void ImprimirDANFEResumido(const Fiscal::NFe::TNFe* nfe) override { FLayout->ImprimirDANFEResumido(nfe); }
    void ImprimirDANFEPDF(const Fiscal::NFe::TNFe* nfe) override { FLayout->ImprimirDANFEPDF(nfe); }
    void ImprimirDANFEPDF(QIODevice& destino, const Fiscal::NFe::TNFe& nfe) override {
        FLayout->ImprimirDANFEPDF(destino, &nfe);
    }
    void ImprimirDANFEResumidoPDF(const Fiscal::NFe::TNFe* nfe) override { FLayout->ImprimirDANFEResumidoPDF(nfe); }
    void ImprimirDANFEResumidoPDF(QIODevice& destino, const Fiscal::NFe::TNFe& nfe) override {
        FLayout->ImprimirDANFEResumidoPDF(destino, &nfe);
    }
    void ImprimirEVENTO() override { FLayout->ImprimirEVENTO(); }
    void ImprimirEVENTOPDF() override { FLayout->ImprimirEVENTOPDF(); }
    void ImprimirINUTILIZACAO() override { FLayout->ImprimirINUTILIZACAO(); }
    void ImprimirINUTILIZACAOPDF() override { FLayout->ImprimirINUTILIZACAOPDF(); }

private:
    std::shared_ptr<Impressao::TKacDFeDANFeReport> FLayout;
    std::shared_ptr<TLigacaoDANFEKacNFe> FLigacao;
};

} // namespace Kestro::PDV::Composicao
