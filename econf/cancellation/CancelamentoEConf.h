#pragma once
// The records and ports of the cancellation event 110751 beside those of the
// registration in econf/EConf.h: where a cancellation's send attempt stands,
// the recovery of a cancellation, and the journal, gateway and answer reader
// of its single send.
#include <QString>

#include "econf/EConf.h"

namespace Kestro::PDV::Fiscal {

// A query result applied to a cancellation's attempt.
struct TRecuperacaoCancelamentoEConf {
    QString ID, IDCancelamento, IDTentativa, IDConsulta, Estado, Protocolo, HashXML, HashRetorno, HashResultado;
    double AplicadaEm = 0;
    bool Efetiva = false; // the one the cancellation row points to
    TRetornoEConf Retorno;
};

struct TSituacaoCancelamentoEConf {
    TTentativaCancelamentoEConf Tentativa;
    QString Estado; // the cancellation's
    TRetornoEConf Retorno;
    TRecuperacaoCancelamentoEConf Recuperacao; // ID empty without a current recovery
};

class ILeitorRetornoCancelamentoEConf {
public:
    virtual ~ILeitorRetornoCancelamentoEConf() = default;
    // Never fails: an answer that does not read is an unknown outcome.
    virtual TRetornoEConf Interpretar(const TPedidoCancelamentoEConf& pedido, const QString& xml) = 0;
};

class IRegistroEnvioCancelamentoEConf {
public:
    virtual ~IRegistroEnvioCancelamentoEConf() = default;
    virtual TTentativaCancelamentoEConf Iniciar(const QString& idCancelamento, const QString& idTentativa,
                                                IValidadorXMLCancelamentoEConf* validador) = 0;
    virtual TTentativaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro) = 0;
    virtual TResultadoCancelamentoEConf Classificar(const QString& idTentativa,
                                                    ILeitorRetornoCancelamentoEConf* leitor) = 0;
};

class IGatewayCancelamentoEConf {
public:
    virtual ~IGatewayCancelamentoEConf() = default;
    virtual TRespostaBrutaEConf Transmitir(const TTentativaCancelamentoEConf& tentativa) = 0;
};

// One query of a cancellation's send attempt, as journaled.
struct TConsultaCancelamentoEConf {
    QString ID, IDCancelamento, IDTentativa, HashXML, Estado, XMLRetorno, Erro, HashRetorno, HashResultado;
    double IniciadaEm = 0, CapturadaEm = 0, ClassificadaEm = 0;
    TTentativaCancelamentoEConf Tentativa;
    TRetornoEConf Retorno; // once classified
};

struct TResultadoRecuperacaoCancelamentoEConf {
    TConsultaCancelamentoEConf Consulta;
    TRecuperacaoCancelamentoEConf Recuperacao; // ID empty when the query proved nothing
    TSituacaoCancelamentoEConf Situacao;
};

// Reads a situation query's answer for the preserved cancellation; proves a
// registration or nothing, never raising.
class ILeitorConsultaCancelamentoEConf {
public:
    virtual ~ILeitorConsultaCancelamentoEConf() = default;
    virtual TRetornoEConf Interpretar(const TXMLPreparadoCancelamentoEConf& preparado, const QString& xml) = 0;
};

class IGatewayConsultaCancelamentoEConf {
public:
    virtual ~IGatewayConsultaCancelamentoEConf() = default;
    virtual TRespostaBrutaEConf Consultar(const TConsultaCancelamentoEConf& consulta) = 0;
};

// The journals a cancellation's recovery runs over.
class IFluxoRecuperacaoCancelamentoEConf {
public:
    virtual ~IFluxoRecuperacaoCancelamentoEConf() = default;
    virtual TConsultaCancelamentoEConf Iniciar(const QString& idTentativa, const QString& idConsulta,
                                               IValidadorXMLCancelamentoEConf* validador) = 0;
    virtual TConsultaCancelamentoEConf Carregar(const QString& id) = 0;
    virtual TConsultaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro) = 0;
    virtual TConsultaCancelamentoEConf Classificar(const QString& id, ILeitorConsultaCancelamentoEConf* leitor) = 0;
    virtual TRecuperacaoCancelamentoEConf Aplicar(const QString& idConsulta) = 0;
    virtual TSituacaoCancelamentoEConf Situacao(const QString& idTentativa) = 0;
};

} // namespace Kestro::PDV::Fiscal
