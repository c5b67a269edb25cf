/*
 * Builds the shift facade and opens shifts through closures that the composition fills, some of
 * which may be empty.
 */
#include "cash/OperacoesTurno.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

TTurno::TTurno(TDependenciasOperacoesTurno Dependencias) : FDependencias(std::move(Dependencias)) {
    // The inline queries in the header dereference Consultas without a check, so a null one is
    // refused here.
    if (!FDependencias.Consultas) throw EArgumentNilException(QStringLiteral("Consultas"));
}

// An empty closure reads as a closed day.
bool TTurno::DiaAberto() const { return FDependencias.DiaAberto && FDependencias.DiaAberto(); }

TAberturaTurno TTurno::AbrirTurno(int IDSupervisor, int IDOperador, Currency ValorFundo, const QString& Chave,
                                  bool ExibirAvisos) {
    if (!FDependencias.AbrirTurno) throw EInvalidOpException(QStringLiteral("Abertura de turno indisponivel nesta versao"));
    const TAberturaTurno aberto = FDependencias.AbrirTurno(IDSupervisor, IDOperador, ValorFundo, Chave, ExibirAvisos);
    // Takes the operator from the returned shift, not from IDOperador; an exception from the
    // opening skips this step.
    if (FDependencias.AtualizarOperador) FDependencias.AtualizarOperador(aberto.Operador);
    return aberto;
}

} // namespace Kestro::PDV::Caixa
