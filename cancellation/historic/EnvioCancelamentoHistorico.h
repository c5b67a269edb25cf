#pragma once
// The communication of a historic order's prepared cancellation event, in
// journaled attempts (TB_PDV_CANCEL_HIST_TENT) reserved for their time before
// the call and concluded after it with the exact answer. The first attempt
// sends the event; later ones query the NFC-e and look for it there, so an
// unknown outcome is settled by asking. An answer that arrives after its
// attempt expired is kept beside it and still counts as proof. The proof of
// the cancellation is the first answer, in attempt order, read as confirmed.
//
// One more send of the same XML (ENVIO_UNICO 2, the authorisation proven
// again) goes out only when the journal proves the first never reached the
// authority (PodeReenviarAposAusencia, two sends in all).
//
// Errors: EArgumentNilException, EArgumentException, EInvalidOpException;
// the database's lock conflict.
// Thread: the main thread, one connection per journal.
#include <QDateTime>
#include <memory>

#include "cancellation/historic/PreparacaoCancelamentoHistorico.h"

namespace Kestro::PDV::Cancelamento {

using Fiscal::ILeitorRetornoCancelamentoNFCe;
using Fiscal::TConfirmacaoCancelamentoNFCe;
using Fiscal::TRetornoCancelamentoSubstituicao;

// Reservation of an event attempt (seconds).
inline constexpr int ReservaEventoHistorico = 120;

struct TTentativaEventoHistorico {
    QString ID;
    QString Pedido;
    QString PedidoHash;
    QString EventoHash;
    QString Acao;      // "ENVIO" or "CONSULTA"
    QString Estado;    // "RESERVADA", "CONCLUIDA", "EXPIRADA"
    QString Resultado; // "DESCONHECIDO", "CONFIRMADO", "REJEITADO"
    QString XMLPreparado;
    QString XMLPreparadoHash;
    QString XMLRetorno;
    QString XMLHash;
    QString XMLTardio;
    QString Erro;
    QString Motivo; // the reader's message for the answer of a concluded attempt
    int CStat = 0;  // the reader's cStat for that answer
    int64_t Versao = 0;
    int EnvioUnico = 0; // 1 the first send, 2 the send after a proven absence, 0 a query
    bool Nova = false;
    QDateTime IniciadaEm;
    QDateTime ReservadaAte;
    QDateTime ConcluidaEm;
    QDateTime TardiaEm;
};

// "CONFIRMADO", "REJEITADO" or "DESCONHECIDO" of an answer read by the reader;
// EInvalidOpException "Leitor alterou a evidencia fiscal", "Retorno nao
// correlacionado ao evento historico", "Cancelamento historico sem prova
// fiscal", "Protocolo de cancelamento invalido", "Retorno sem decisao fiscal
// comprovada".
QString ClassificarRetornoEventoHistorico(const TPedidoCancelamentoNFCe& evento,
                                          const TRetornoCancelamentoSubstituicao& retorno, const QString& xml);

class IEnvioCancelamentoHistorico {
public:
    virtual ~IEnvioCancelamentoHistorico() = default;
    [[nodiscard]] virtual TPedidoCancelamentoNFCe Pedido(const QString& id) = 0;
    virtual TTentativaEventoHistorico Reservar(const QString& id, const QString& tentativa, int segundos) = 0;
    virtual TTentativaEventoHistorico Concluir(const QString& id, const QString& xml, const QString& erro) = 0;
    [[nodiscard]] virtual TTentativaEventoHistorico Carregar(const QString& id) = 0;
    [[nodiscard]] virtual TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& pedido) = 0;
    [[nodiscard]] virtual bool TentarObterConfirmacao(const QString& pedido, TConfirmacaoCancelamentoNFCe& prova) = 0;
    [[nodiscard]] virtual TTentativaEventoHistorico Ultima(const QString& pedido) = 0;
};

class TEnviosCancelamentoHistoricoFireDAC final : public IEnvioCancelamentoHistorico {
public:
    // EArgumentNilException "Conexao/Leitor" (connection and answer reader);
    // the preparation journal's "Conexao/Leitor/Validador".
    TEnviosCancelamentoHistoricoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                        std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                        std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                        std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                        std::shared_ptr<ILeitorRetornoCancelamentoNFCe> retorno);

    // EInvalidOpException "Evento historico ainda nao preparado".
    TPedidoCancelamentoNFCe Pedido(const QString& id) override;
    // EArgumentException "Identidade da tentativa de evento invalida", "Prazo
    // de tentativa invalido"; EInvalidOpException "Reserva do envio exige
    // transacao propria", "Chave de tentativa pertence a outro pedido",
    // "Versao de tentativa invalida".
    TTentativaEventoHistorico Reservar(const QString& id, const QString& tentativa, int segundos) override;
    // EInvalidOpException "Resposta do evento exige transacao propria",
    // "Contexto mudou durante recebimento do evento", "Tentativa ja possui
    // outro retorno", "Tentativa ja possui outro retorno tardio"; the
    // classification's refusals.
    TTentativaEventoHistorico Concluir(const QString& id, const QString& xml, const QString& erro) override;
    // EArgumentException "Tentativa historica nao encontrada";
    // EInvalidOpException "Contexto da tentativa historica perdeu
    // integridade", "Tentativa de envio sem autorizacao correlacionada",
    // "Tentativa sem conclusao possui resposta", "Resposta do evento perdeu
    // integridade", "Resumo diverge da evidencia fiscal", "Resposta tardia sem
    // recebimento", "Resposta tardia do evento perdeu integridade".
    TTentativaEventoHistorico Carregar(const QString& id) override;
    // EInvalidOpException "Aguarde ou recupere a tentativa ativa antes de
    // concluir", "Cancelamento historico ainda sem prova fiscal", "Confirmacoes
    // historicas divergentes".
    TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& pedido) override;
    bool TentarObterConfirmacao(const QString& pedido, TConfirmacaoCancelamentoNFCe& prova) override;
    TTentativaEventoHistorico Ultima(const QString& pedido) override;

private:
    TTentativaEventoHistorico Carregar(Vendas::TUnidadeTrabalho& u, const QString& id);
    QList<TTentativaEventoHistorico> Tentativas(Vendas::TUnidadeTrabalho& u, const QString& pedido);
    TRetornoCancelamentoSubstituicao Interpretar(const TPedidoCancelamentoNFCe& evento, const QString& xml,
                                                 const QString& acao);
    bool ProcurarConfirmacao(Vendas::TUnidadeTrabalho& u, const QString& pedido, TConfirmacaoCancelamentoNFCe& prova);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TPreparacoesCancelamentoHistoricoFireDAC FPreparos;
    TCancelamentosHistoricosFireDAC FPedidos;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

// One attempt: reserve for 120 s, send or query, record the answer. A live
// attempt, a replay or the attempt that holds the proof is returned without a call.
class TEnviarCancelamentoHistorico {
public:
    // EArgumentNilException "Registro/Gateway".
    TEnviarCancelamentoHistorico(std::shared_ptr<IEnvioCancelamentoHistorico> registro,
                                 std::shared_ptr<IGatewayCancelamentoNFCe> gateway);
    TTentativaEventoHistorico Executar(const QString& pedido, const QString& tentativa);

private:
    std::shared_ptr<IEnvioCancelamentoHistorico> FRegistro;
    std::shared_ptr<IGatewayCancelamentoNFCe> FGateway;
};

} // namespace Kestro::PDV::Cancelamento
