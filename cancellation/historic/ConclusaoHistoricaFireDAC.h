#pragma once
// The commercial conclusion of a historic cancellation, once the authority
// registered the event and every payment went back: in one transaction the
// legacy coupon is cancelled with the event's data, the sold quantities go
// back to stock, each payment form leaves the open shift as a cancellation
// movement, a pre-sale the coupon came from is queued for cancellation on the
// back office, and the conclusion (TB_PDV_HIST_CONCLUSAO, a hashed JSON that
// chains the order, the commercial origin, the returns' resolution and the
// fiscal proof) is written. All of it or nothing. Its row is also what the day
// and shift closings wait for. Reading it proves every link again and the
// state of the legacy coupon.
//
// Errors: EArgumentNilException, EArgumentException, EInvalidOpException
// (the quoted refusals); the database's lock conflict (lock waiting is off).
// Thread: the main thread (enforced by the caller), one connection per store.
#include <memory>

#include "cancellation/historic/DevolucaoHistorica.h"
#include "sale/origens/ConclusaoHistorica.h"

namespace Kestro::PDV::Cancelamento {

using Vendas::TConclusaoHistorica;

struct TSituacaoConclusaoHistorica {
    QString Pedido;
    QString Mensagem;
    QString EstadoPreVenda;
    QString ErroPreVenda;
    bool FiscalConfirmado = false;
    bool PodeConcluir = false;
    TConclusaoHistorica Conclusao; // empty Pedido when not concluded
};

class TConclusoesHistoricasFireDAC {
public:
    // EArgumentNilException "Conexao"; the returns' "Conexao ou leitores ausentes".
    TConclusoesHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                 std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                 std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                 std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                 std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento,
                                 std::shared_ptr<ILeitorPagamentosHistoricos> pagamentos);

    // The stored conclusion, proven again, or an empty one when the order is
    // not concluded. EInvalidOpException "Conclusao historica perdeu
    // integridade", "Conclusao diverge das provas preservadas", "Projecao
    // comercial diverge da conclusao preservada".
    [[nodiscard]] TConclusaoHistorica Carregar(const QString& pedido);
    // What the screen tells the operator; the returns' invalid-operation
    // refusals become the message, their argument errors pass. EInvalidOpException
    // "Fila da pre-venda ausente ou divergente".
    [[nodiscard]] TSituacaoConclusaoHistorica Situacao(const QString& pedido);
    // The conclusion in a read committed, no-wait transaction of its own (a
    // second call returns the stored one and writes nothing).
    // EInvalidOpException "Conclusao historica exige transacao propria",
    // "Origem comercial mudou apos preservacao", "Terminal comercial nao
    // cadastrado", "Configuracao do turno ausente", "Controle de turno
    // invalido", "Abra o turno para concluir o cancelamento", "Mais de um
    // turno aberto", "Cancelamento anterior no turno exige conciliacao",
    // "Finalizadora original nao cadastrada", "Produto original nao
    // encontrado para estorno", "Pre-venda vinculada a outra venda ativa",
    // "Pre-venda possui outra solicitacao de cancelamento", "Cabecalho nao foi
    // cancelado"; EArgumentException "Identifique o operador da conclusao";
    // the fiscal proof's and the returns' refusals.
    TConclusaoHistorica Concluir(const QString& pedido, int operador);

private:
    TConclusaoHistorica Carregar(Vendas::TUnidadeTrabalho& u, const QString& pedido);
    TConclusaoHistorica AplicarEfeitosComerciais(Vendas::TUnidadeTrabalho& u,
                                                 const TPedidoCancelamentoHistorico& pedido,
                                                 const TOrigemComercialHistorica& comercial,
                                                 const TConfirmacaoCancelamentoNFCe& confirmacao, int operador);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
    TOrigensComerciaisHistoricasFireDAC FComercial;
    TDevolucoesHistoricasFireDAC FDevolucoes;
    TEnviosCancelamentoHistoricoFireDAC FEnvios;
};

} // namespace Kestro::PDV::Cancelamento
