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

} // namespace Kestro::PDV::Fiscal
