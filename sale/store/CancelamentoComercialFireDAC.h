#pragma once
// Coordination of a fiscal sale's cancellation with its NFC-e cancellation:
// every command carrying the fiscal cancellation link is checked against the
// fiscal proof, the concluded sale is preserved as the commercial origin
// (TB_PDV_CANCEL_COMERCIAL), and when the sale becomes cancelled the cash
// movement and the cancellation data of the legacy coupon are written. All
// of it runs inside the store's unit of work; every refusal is EConflitoVenda.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "sale/store/CancelamentoNFCe.h"
#include "sale/store/ProjecaoVenda.h"

namespace Kestro::PDV::Vendas {

class TValidadorCancelamentoComercialFireDAC final : public IValidadorCancelamentoTransacional {
public:
    // Null register or reader: EArgumentNilException "Registro e leitor".
    TValidadorCancelamentoComercialFireDAC(std::shared_ptr<IRegistroCancelamentoNFCe> registro,
                                           std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor);
    void Validar(TUnidadeTrabalho& unidade, const TDadosVenda& antes, const TDadosVenda& depois) override;

private:
    std::shared_ptr<IRegistroCancelamentoNFCe> FRegistro;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

// The preserved sale of a fiscal cancellation request, checked against its
// hash, its row and its values.
TDadosVenda CarregarOrigemComercial(TUnidadeTrabalho& unidade, const QString& pedido);
TDadosVenda CarregarOrigemComercial(BancoDados::TConexao& conexao, const QString& pedido);

// Only payment states and proofs, and the cancellation itself, may differ
// between the sale and its preserved origin.
void ConferirContextoOriginal(const TDadosVenda& venda, const TDadosVenda& origem);

// The sale as it was concluded, kept once before the first change of one of
// its payments after the conclusion (a card reversed for the NFC-e
// cancellation): the origin of a later fiscal cancellation. Does nothing for
// a sale not concluded, already tied to a cancellation, or already kept.
void GuardarVendaConcluida(TUnidadeTrabalho& unidade, const TDadosVenda& concluida);
// The kept sale, checked against its hash; none when nothing was kept.
// EConflitoVenda "Venda concluida guardada perdeu integridade".
std::optional<TDadosVenda> CarregarVendaConcluida(TUnidadeTrabalho& unidade, const QString& venda);

// Preserves (or checks against) the commercial origin of the request: the
// kept concluded sale when there is one, otherwise `antes`.
void RegistrarOrigemComercial(TUnidadeTrabalho& unidade, const QString& pedido, const TDadosVenda& antes,
                              const TDadosVenda& depois);

// The cancelled sale's cash movement, coupon cancellation data and the
// completion of its origin row.
void ConcluirCancelamentoComercial(TUnidadeTrabalho& unidade, const TDadosVenda& depois,
                                   const TConfirmacaoCancelamentoNFCe& prova);

// The sale of a legacy coupon key, loaded with `carregar`; an empty sale for
// a legacy or historic document without one. EInvalidOpException
// "Documento vinculado a mais de uma venda", "Documento sem venda nativa ou
// origem historica concluida ativa".
TDadosVenda LocalizarVendaDoDocumento(BancoDados::TConexao& conexao, int terminal, const QDateTime& emissao,
                                      const std::function<TDadosVenda(const QString&)>& carregar);

} // namespace Kestro::PDV::Vendas
