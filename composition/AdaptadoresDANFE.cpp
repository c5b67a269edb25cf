#include "composition/AdaptadoresDANFE.h"

#include "foundation/core/Excecao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Composicao {

using Fiscal::NFe::TNFe;

int TLigacaoDANFEKacNFe::QuantidadeNotas() const { return FComponente.NotasFiscais().Count(); }

const TNFe& TLigacaoDANFEKacNFe::Nota(int indice) const {
    if (indice < 0 || indice >= FComponente.NotasFiscais().Count())
        throw EArgumentException(QStringLiteral("Indice de nota fora da lista: %1").arg(indice));
    return FComponente.NotasFiscais().Items(indice).NFe();
}

QString TLigacaoDANFEKacNFe::GetURLQRCode(const TNFe& nfe) { return FComponente.GetURLQRCode(nfe); }

QString TLigacaoDANFEKacNFe::GetURLConsultaNFCe(int cUF, Fiscal::NFe::TKacTipoAmbiente ambiente, double versao) {
    return FComponente.GetURLConsultaNFCe(cUF, ambiente, versao);
}

QString TLigacaoDANFEKacNFe::QuebradeLinha() const { return FComponente.Configuracoes().WebServices().QuebradeLinha; }

QString TLigacaoDANFEKacNFe::CaminhoPDF(const QString& pasta, const TNFe& nfe) {
    return FComponente.Configuracoes().Arquivos().GetPath(pasta, FComponente.GetNomeModeloDFe(), nfe.Emit.CNPJCPF,
                                                          nfe.Emit.IE, nfe.Ide.dEmi);
}

TRelatorioDANFEKac::TRelatorioDANFEKac(std::shared_ptr<Impressao::TKacDFeDANFeReport> layout)
    : FLayout(std::move(layout)) {
    if (!FLayout) throw EArgumentNilException(QStringLiteral("Layout"));
}

TRelatorioDANFEKac::~TRelatorioDANFEKac() {
    if (FLigacao) FLayout->SetKacNFe(nullptr);
}

void TRelatorioDANFEKac::SetKacNFe(Fiscal::TKacNFe* componente) {
    if (!componente) {
        if (FLigacao) FLayout->SetKacNFe(nullptr);
        FLigacao.reset();
        return;
    }
    FLigacao = std::make_shared<TLigacaoDANFEKacNFe>(*componente);
    FLayout->SetKacNFe(FLigacao);
}

} // namespace Kestro::PDV::Composicao
