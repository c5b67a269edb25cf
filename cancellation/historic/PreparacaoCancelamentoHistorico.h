#pragma once
// The cancellation event (110111, sequence 1) of a historic order, frozen
// before it is built: content and event time are reserved once in
// TB_PDV_CANCEL_HIST_EVT with the status query that proved the
// authorisation; then the signed XML is stored once, with its hash and a
// second proof. A prepared event is never rebuilt; sending transmits that
// stored XML.
//
// Only the order's newest status query counts as proof: a newer pending or
// undetermined one hides an older authorisation.
//
// Errors: EArgumentNilException, EArgumentException, EInvalidOpException;
// the validator's and gateway's EPreparacaoNFCe; the database's lock conflict.
// Thread: the main thread, one connection per journal.
#include <memory>

#include "cancellation/historic/ConsultaHistorica.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"

namespace Kestro::PDV::Cancelamento {

using Fiscal::IGatewayCancelamentoNFCe;
using Fiscal::IPrepararCancelamentoNFCe;
using Fiscal::IValidadorPedidoCancelamentoNFCe;
using Fiscal::TPedidoCancelamentoNFCe;

struct TPreparacaoCancelamentoHistorico {
    TPedidoCancelamentoNFCe Pedido; // the event as an NFC-e cancellation order
    QString PedidoHistoricoHash;
    QString Consulta; // the query that proved the authorisation at reservation
    QString ConsultaHash;
    QString ConsultaValidacao; // the one that proved it at preparation
    QString ConsultaValidacaoHash;
};

class IPreparacoesCancelamentoHistorico {
public:
    virtual ~IPreparacoesCancelamentoHistorico() = default;
    virtual TPreparacaoCancelamentoHistorico Reservar(const QString& pedido) = 0;
    virtual TPreparacaoCancelamentoHistorico Preparar(const QString& pedido, const QString& xml,
                                                      IGatewayCancelamentoNFCe* validador) = 0;
};

class TPreparacoesCancelamentoHistoricoFireDAC final : public IPreparacoesCancelamentoHistorico {
public:
    // EArgumentNilException "Conexao/Leitor/Validador".
    TPreparacoesCancelamentoHistoricoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                             std::shared_ptr<ILeitorDocumentoHistorico> leitorDocumento,
                                             std::shared_ptr<ILeitorConsultaHistorica> leitorConsulta,
                                             std::shared_ptr<IValidadorPedidoCancelamentoNFCe> validador);

    // EInvalidOpException "Reserva do evento exige transacao propria",
    // "Consulte a situacao fiscal antes de preparar o cancelamento
    // historico", "Consulta nao comprova a autorizacao do evento historico",
    // "Protocolo consultado diverge do XML original", "Autorizacao mudou apos
    // reserva do evento". Reserving again keeps the first event time.
    TPreparacaoCancelamentoHistorico Reservar(const QString& pedido) override;
    // EArgumentNilException "Validador"; EArgumentException "Evento preparado
    // vazio"; EInvalidOpException "Preparacao exige transacao propria",
    // "Contexto mudou durante a validacao do evento", "Outra preparacao
    // historica ja foi preservada".
    TPreparacaoCancelamentoHistorico Preparar(const QString& pedido, const QString& xml,
                                              IGatewayCancelamentoNFCe* validador) override;

    // EArgumentException "Evento historico ainda nao reservado";
    // EInvalidOpException "Evento historico diverge do pedido preservado",
    // "Evento sem preparacao possui dados de envio", "Preparacao historica
    // perdeu integridade", the proofs' refusal.
    [[nodiscard]] TPreparacaoCancelamentoHistorico Carregar(const QString& pedido);
    [[nodiscard]] TPreparacaoCancelamentoHistorico Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& pedido);
    // Inside the send's reservation transaction: the query that proves the
    // authorisation now. EInvalidOpException "Revalidacao exige transacao da
    // tentativa", "Evento mudou antes do envio historico".
    TConsultaHistorica RevalidarAutorizacao(Vendas::TUnidadeTrabalho& unidade, const TPedidoCancelamentoNFCe& evento);
    // The query `consulta` is answered, of the order, with answer hash `hash`,
    // and proves the authorisation `protocolo`. EInvalidOpException "Consulta
    // nao comprova a autorizacao do evento historico".
    void ConferirProvaAutorizacao(Vendas::TUnidadeTrabalho& unidade, const QString& consulta, const QString& hash,
                                  const QString& pedido, const QString& protocolo);

    [[nodiscard]] TConsultasHistoricasFireDAC& Consultas() { return FConsultas; }

private:
    TConsultaHistorica AutorizacaoAtual(Vendas::TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& pedido);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
    TConsultasHistoricasFireDAC FConsultas;
    std::shared_ptr<ILeitorConsultaHistorica> FLeitor;
    std::shared_ptr<IValidadorPedidoCancelamentoNFCe> FValidador;
};

// Reserves the event, signs it once and stores it; a prepared event is returned as it is.
class TPrepararCancelamentoHistorico {
public:
    // EArgumentNilException "Registro/Assinador/Validador".
    TPrepararCancelamentoHistorico(std::shared_ptr<IPreparacoesCancelamentoHistorico> registro,
                                   std::shared_ptr<IPrepararCancelamentoNFCe> assinador,
                                   std::shared_ptr<IGatewayCancelamentoNFCe> validador);
    // EInvalidOpException "Estado invalido para preparar cancelamento historico".
    TPreparacaoCancelamentoHistorico Executar(const QString& pedido);

private:
    std::shared_ptr<IPreparacoesCancelamentoHistorico> FRegistro;
    std::shared_ptr<IPrepararCancelamentoNFCe> FAssinador;
    std::shared_ptr<IGatewayCancelamentoNFCe> FValidador;
};

} // namespace Kestro::PDV::Cancelamento
