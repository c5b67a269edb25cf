/*
 * Connects the NF-e component and a DANFE layout in both directions. TLigacaoDANFEKacNFe forwards
 * the layout's reads to the component and translates its events into the printing structures.
 * TRelatorioDANFEKac creates that link when a component is set and withdraws it from the layout on
 * unlinking or destruction, since the link holds a plain reference to the component.
 */
#include "composition/AdaptadoresDANFE.h"

#include "foundation/core/Excecao.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Composicao {

using Fiscal::NFe::TNFe;

int TLigacaoDANFEKacNFe::QuantidadeNotas() const { return FComponente.NotasFiscais().Count(); }

const TNFe& TLigacaoDANFEKacNFe::Nota(int indice) const {
    // Valid indexes run from 0 to Count() - 1, so an empty list refuses even 0.
    if (indice < 0 || indice >= FComponente.NotasFiscais().Count())
        throw EArgumentException(QStringLiteral("Indice de nota fora da lista: %1").arg(indice));
    return FComponente.NotasFiscais().Items(indice).NFe();
}

QString TLigacaoDANFEKacNFe::GetURLQRCode(const TNFe& nfe) { return FComponente.GetURLQRCode(nfe); }

QString TLigacaoDANFEKacNFe::GetURLConsultaNFCe(int cUF, Fiscal::NFe::TKacTipoAmbiente ambiente, double versao) {
    return FComponente.GetURLConsultaNFCe(cUF, ambiente, versao);
}

QString TLigacaoDANFEKacNFe::QuebradeLinha() const { return FComponente.Configuracoes().WebServices().QuebradeLinha; }

// The path follows the document's own issuer and issue date, so printing a note again on a later
// day does not change these inputs.
QString TLigacaoDANFEKacNFe::CaminhoPDF(const QString& pasta, const TNFe& nfe) {
    return FComponente.Configuracoes().Arquivos().GetPath(pasta, FComponente.GetNomeModeloDFe(), nfe.Emit.CNPJCPF,
                                                          nfe.Emit.IE, nfe.Ide.dEmi);
}

const std::vector<Impressao::TEventoDANFE>* TLigacaoDANFEKacNFe::EventoNFe() const {
    const Fiscal::NFe::TEventoNFe& lote = FComponente.EventoNFe();
    // The result points into FEventos, which the next call clears and refills. A caller must
    // finish with the pointer and its elements before asking again.
    if (lote.Evento.Count() == 0) return nullptr;
    FEventos.clear();
    for (int i = 0; i < lote.Evento.Count(); ++i) {
        const Fiscal::NFe::TInfEvento& e = lote.Evento[i].InfEvento;
        const Fiscal::NFe::TRetInfEvento& r = lote.Evento[i].RetInfEvento;
        // Every field is copied, including those the component computes through methods, so the
        // entries do not refer back to its event list.
        Impressao::TEventoDANFE d;
        d.InfEvento.chNFe = e.chNFe;
        d.InfEvento.tpEvento = e.tpEvento;
        d.InfEvento.TipoEvento = e.TipoEvento();
        d.InfEvento.DescEvento = e.DescEvento();
        d.InfEvento.DescricaoTipoEvento = Fiscal::NFe::TInfEvento::DescricaoTipoEvento(e.tpEvento);
        d.InfEvento.cOrgao = e.cOrgao();
        d.InfEvento.CNPJ = e.CNPJ;
        d.InfEvento.dhEvento = e.dhEvento;
        d.InfEvento.nSeqEvento = e.nSeqEvento;
        d.InfEvento.versaoEvento = e.versaoEvento;
        d.InfEvento.xJust = e.detEvento.xJust;
        d.InfEvento.xCorrecao = e.detEvento.xCorrecao;
        d.RetInfEvento.tpAmb = r.tpAmb;
        d.RetInfEvento.cStat = r.cStat;
        d.RetInfEvento.xMotivo = r.xMotivo;
        d.RetInfEvento.nProt = r.nProt;
        d.RetInfEvento.dhRegEvento = r.dhRegEvento;
        d.RetInfEvento.cOrgao = r.cOrgao;
        d.RetInfEvento.verAplic = r.verAplic;
        FEventos.push_back(std::move(d));
    }
    return &FEventos;
}

TRelatorioDANFEKac::TRelatorioDANFEKac(std::shared_ptr<Impressao::TKacDFeDANFeReport> layout)
    : FLayout(std::move(layout)) {
    // The member is tested because the parameter is empty after the move. The other methods use
    // FLayout without checking it again.
    if (!FLayout) throw EArgumentNilException(QStringLiteral("Layout"));
}

TRelatorioDANFEKac::~TRelatorioDANFEKac() {
    // The layout is shared and may outlive this report, so it must not keep a link to a component
    // that may go away. A layout that was never linked here is left alone.
    if (FLigacao) FLayout->SetKacNFe(nullptr);
}

void TRelatorioDANFEKac::SetKacNFe(Fiscal::TKacNFe* componente) {
    if (!componente) {
        // The layout lets go before the link is released. Repeated calls with null do nothing
        // more.
        if (FLigacao) FLayout->SetKacNFe(nullptr);
        FLigacao.reset();
        return;
    }
    FLigacao = std::make_shared<TLigacaoDANFEKacNFe>(*componente);
    FLayout->SetKacNFe(FLigacao);
}

} // namespace Kestro::PDV::Composicao
