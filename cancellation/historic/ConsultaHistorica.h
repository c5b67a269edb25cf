#pragma once
// The status query of a historic NFC-e before its cancellation event: each
// query is journaled in TB_PDV_CANCEL_HIST_CONS (reserved for its time
// before the call, answered after it), so an interrupted or doubled run
// never loses or repeats one; an answer that arrives after its reservation
// expired is kept beside it and changes nothing. A new version is made only
// when no reservation of the order is live.
//
// Errors: EArgumentNilException (a missing dependency), EArgumentException
// (malformed input, a missing row), EInvalidOpException (integrity, context,
// transaction); the rate guard's EComunicacaoFiscalAdiada; the database's
// lock conflict.
// Thread: the main thread, one connection per journal.
#include <QDateTime>
#include <memory>

#include "cancellation/historic/CancelamentosHistoricos.h"

namespace Kestro::PDV::Cancelamento {

using Fiscal::IGatewayConsultaHistorica;
using Fiscal::ILeitorConsultaHistorica;
using Fiscal::TRetornoConsultaHistorica;
using Fiscal::TSituacaoConsultaHistorica;

// Reservation of a query run (seconds).
inline constexpr int ReservaConsultaHistorica = 120;

// One journal row as loaded.
struct TConsultaHistorica {
    QString ID;
    QString Pedido;
    QString PedidoHash;
    QString Estado; // "RESERVADA", "RESPONDIDA", "EXPIRADA"
    QString XML;
    QString XMLHash;
    QString Protocolo;
    QString XMLTardio;
    QString Erro;
    QString ErroTardio;
    int64_t Versao = 0;
    bool Nova = false; // only in the result of the reservation that created the row
    TSituacaoConsultaHistorica Situacao = Fiscal::chIndefinida;
    int CStat = 0;
    int CStatTardio = 0;
    QDateTime IniciadaEm;
    QDateTime ReservadaAte;
    QDateTime ConcluidaEm;
    QDateTime TardiaEm;
};

// EInvalidOpException "Leitor alterou ou classificou prova ausente",
// "Consulta sem protocolo de autorizacao", "Protocolo invalido",
// "Cancelamento sem retorno correspondente", "Ausencia sem retorno
// correspondente".
void ConferirRetornoConsultaHistorica(const TRetornoConsultaHistorica& retorno, const QString& xml);

class IRegistroConsultaHistorica {
public:
    virtual ~IRegistroConsultaHistorica() = default;
    [[nodiscard]] virtual TPedidoCancelamentoHistorico Pedido(const QString& id) = 0;
    [[nodiscard]] virtual TConsultaHistorica Carregar(const QString& id) = 0;
    [[nodiscard]] virtual TRetornoConsultaHistorica ObterRetorno(const QString& id,
                                                                 ILeitorConsultaHistorica* leitor) = 0;
    virtual TConsultaHistorica Reservar(const QString& pedido, const QString& tentativa, int segundos) = 0;
    virtual TConsultaHistorica Concluir(const QString& id, const QString& xml, ILeitorConsultaHistorica* leitor,
                                        const QString& erro) = 0;
};

class TConsultasHistoricasFireDAC final : public IRegistroConsultaHistorica {
public:
    // EArgumentNilException "Conexao"; the order store's "Conexao/Leitor".
    TConsultasHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                std::shared_ptr<ILeitorDocumentoHistorico> leitorDocumento);

    TPedidoCancelamentoHistorico Pedido(const QString& id) override;
    // EArgumentException "Identidade de consulta invalida", "Consulta
    // historica nao encontrada"; EInvalidOpException "Contexto de consulta
    // historica inconsistente", "Resposta historica perdeu integridade",
    // "Consulta nao respondida possui resultado", "Estado da consulta diverge
    // da conclusao", "Resposta tardia sem registro de recebimento", "Resposta
    // tardia perdeu integridade".
    TConsultaHistorica Carregar(const QString& id) override;
    TConsultaHistorica Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& id);
    // EArgumentNilException "Leitor"; EInvalidOpException "Consulta ainda sem
    // resposta atual", "Classificacao persistida diverge da resposta fiscal".
    TRetornoConsultaHistorica ObterRetorno(const QString& id, ILeitorConsultaHistorica* leitor) override;
    TRetornoConsultaHistorica ObterRetorno(Vendas::TUnidadeTrabalho& unidade, const QString& id,
                                           ILeitorConsultaHistorica& leitor);
    // EArgumentException "Prazo de consulta invalido" (outside 30..3600 s);
    // EInvalidOpException "Reserva de consulta exige transacao propria",
    // "Tentativa pertence a outro pedido", "Versao de consulta invalida"; the
    // rate guard's postponement (nothing written).
    TConsultaHistorica Reservar(const QString& pedido, const QString& tentativa, int segundos) override;
    // EInvalidOpException "Resposta de consulta exige transacao propria",
    // "Contexto da resposta mudou", "Tentativa ja tem outro retorno",
    // "Consulta ja possui outra resposta tardia"; the answer check's refusals.
    TConsultaHistorica Concluir(const QString& id, const QString& xml, ILeitorConsultaHistorica* leitor,
                                const QString& erro) override;

    // The order's query with the greatest version, if any (inside the caller's transaction).
    [[nodiscard]] std::optional<TConsultaHistorica> Ultima(Vendas::TUnidadeTrabalho& unidade, const QString& pedido);
    [[nodiscard]] TCancelamentosHistoricosFireDAC& Pedidos() { return FPedidos; }

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
};

// One run of the query: reserve for 120 s, call, record the answer. A live
// reservation of another run (or a replay) is returned without a call.
class TProcessarConsultaHistorica {
public:
    // EArgumentNilException "Registro/Gateway/Leitor".
    TProcessarConsultaHistorica(std::shared_ptr<IRegistroConsultaHistorica> registro,
                                std::shared_ptr<IGatewayConsultaHistorica> gateway,
                                std::shared_ptr<ILeitorConsultaHistorica> leitor);
    TConsultaHistorica Executar(const QString& pedido, const QString& tentativa);

private:
    std::shared_ptr<IRegistroConsultaHistorica> FRegistro;
    std::shared_ptr<IGatewayConsultaHistorica> FGateway;
    std::shared_ptr<ILeitorConsultaHistorica> FLeitor;
};

} // namespace Kestro::PDV::Cancelamento
