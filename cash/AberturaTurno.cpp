/*
 * Builds the signed request for opening a cash shift, guards the retry of its fund and derives the
 * fund's command key.
 */
#include "cash/AberturaTurno.h"

#include "cash/AberturaDia.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

TPedidoAberturaTurno TPedidoAberturaTurno::Criar(const QString& ID, const QString& Chave, const QString& Estacao,
                                                 int Terminal, int Operador, int Supervisor, Currency Fundo,
                                                 int FinalizadoraFundo) {
    // Braces fill the fields in declaration order, so FinalizadoraFundo comes before Fundo, unlike
    // the parameters.
    return {ID, Chave.isEmpty() ? ID : Chave, Estacao, Terminal, Operador, Supervisor, FinalizadoraFundo, Fundo};
}

QString TPedidoAberturaTurno::Assinatura() const {
    return AssinaturaAbertura(Terminal, Operador, Supervisor, FinalizadoraFundo, Fundo, {Estacao});
}

void TAberturaTurno::RetomarFundo(const std::function<void(const QString&)>& Retomar) const {
    // The closed check comes first, so a closed shift throws even when it has no fund operation.
    if (Encerrada) throw EInvalidOpException(QStringLiteral("Esta abertura de turno ja foi encerrada"));
    if (!IDOperacaoFundo.isEmpty() && Retomar) Retomar(IDOperacaoFundo);
}

QString ChaveFundoTurno(int Terminal, int Turno) {
    return QStringLiteral("FUNDO_TURNO:%1:%2").arg(Terminal).arg(Turno);
}

} // namespace Kestro::PDV::Caixa
