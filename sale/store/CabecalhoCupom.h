#pragma once
// Header of the legacy coupon (TB_CUPOM) of a sale: created at the sale's
// first projection under the key (terminal, emission time unique per
// terminal) kept in TB_PDV_VENDA.LEGADO_ECF / LEGADO_EMISSAO, and rewritten
// on every write that changes one of its columns. Runs inside the store's
// unit of work; raises EVenda (or the texts below) and the store rolls
// everything back.
#include <QDateTime>
#include <QString>

#include "foundation/database/Transacao.h"
#include "sale/DadosVenda.h"
#include "sale/store/ProjecaoVenda.h"

namespace Kestro::PDV::Vendas {

// An integrated (REST) sale's coupon second is too far from the sale (see
// SegundoAceitoVendaIntegrada): nothing was written, the caller tries again
// later (the REST service answers 503 with Retry-After).
KESTRO_DECLARAR_EXCECAO(ESegundoCupomIndisponivel, EVenda);
inline constexpr char SegundoCupomIndisponivel[] =
    "Terminal com muitas vendas neste segundo; tente novamente em instantes";
// The most seconds an integrated sale's coupon time may lie after the sale's creation.
inline constexpr int FolgaSegundoVendaIntegrada = 5;

// The first second from `desde` (its milliseconds dropped) that no coupon of
// the terminal uses: the coupon's key keeps whole seconds.
QDateTime ProximoSegundoLivreCupom(BancoDados::TTransacao& tx, int terminal, const QDateTime& desde);
// Whether an integrated sale created at `criadaEm` takes the coupon second
// `emissao`: at most FolgaSegundoVendaIntegrada seconds later, on the same day
// of the program's clock (the state's). A keyboard sale takes whatever is free.
bool SegundoAceitoVendaIntegrada(const QDateTime& criadaEm, const QDateTime& emissao);

class TProjecaoCabecalhoCupom final : public IProjecaoVendaTransacional {
public:
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;
};

// Locks the TB_PDV_PEDIDO_TRAVA row of an external order until the sale's
// transaction ends and refuses an order already carried by another coupon
// (EConflitoVenda "Pedido externo ja registrado no terminal %d em %s").
// EInvalidOpException "Pedido integrado exige transacao da venda" without a
// transaction; EArgumentException "Contexto do pedido integrado invalido".
void TravarPedidoIntegrado(TUnidadeTrabalho& unidade, const QString& pedido, int terminal, const QDateTime& emissao);

// After an integrated sale was cancelled: frees its coupon's external order
// (CEGID_TICKET) so the same order can be sold again.
void LiberarTicketPedidoIntegrado(TUnidadeTrabalho& unidade, int terminal, const QString& ticket,
                                  const QDateTime& emissao);

} // namespace Kestro::PDV::Vendas
