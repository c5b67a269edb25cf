#pragma once
// The port the historic cancellation window works through: built by whoever
// opens it (the composition) over the central module's historic steps.
#include <QDateTime>

#include "cancellation/historic/ConciliacaoTEFHistorica.h"
#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"

namespace Kestro::PDV::Cancelamento {

class ITelaCancelamentoHistorico {
public:
    virtual ~ITelaCancelamentoHistorico() = default;
    // Whether the operator may go on (the supervisor check).
    virtual bool Autorizar() = 0;
    // A blank justification only preserves the document (and returns an existing order).
    virtual TPedidoCancelamentoHistorico Pedido(int terminal, const QDateTime& emissao,
                                                const QString& justificativa) = 0;
    virtual TResultadoCancelamentoHistorico Processar(const QString& pedido) = 0;
    virtual TSelecaoConciliacaoHistorica Selecao(const QString& pedido) = 0;
    virtual TSituacaoConclusaoHistorica Situacao(const QString& pedido) = 0;
    virtual TConclusaoHistorica Concluir(const QString& pedido) = 0;
    virtual TConciliacaoTEFHistorica Conciliar(const QString& pedido, const QString& nsu, const QString& administracao,
                                               int finalizadora) = 0;
    virtual void Devolver(const QString& pedido) = 0;
    virtual void Administrar() = 0;
};

} // namespace Kestro::PDV::Cancelamento
