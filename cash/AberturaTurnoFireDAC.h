#pragma once
// TArmazenamentoAberturaTurnoFireDAC: opens a cash shift in one transaction:
// the legacy shift number from GEN_PDV_TURNO (skipping numbers already
// taken), the legacy row TB_CAIXA_TURNO and the current row TB_PDV_TURNO,
// the legacy movement row pointed at the shift's operator, and the opening
// fund as a suprimento ("FUNDO_TURNO:<terminal>:<shift>"). Idempotent by
// command key; a legacy shift already open is adopted.
//
// Locks, without waiting: the terminal's TB_ECF row, its movement row, then
// its open legacy shifts. The generator is outside the rollback, so a failed
// opening leaves a gap in shift numbers.
#include <memory>

#include "cash/AberturaTurno.h"
#include "cash/CaixaFireDAC.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

class TArmazenamentoAberturaTurnoFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TArmazenamentoAberturaTurnoFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao,
                                                TRelogioCaixa Agora = {});

    // EArgumentException "Dados da abertura de turno invalidos", "Terminal
    // nao cadastrado"; EConflitoCaixa "Abertura de turno repetida com outros
    // dados"; EInvalidOpException "Turno exige transacao propria", "Abra o
    // dia antes do turno", "Mais de um turno aberto no terminal", "Numeracao
    // interna de turno esgotada", "Turno legado sem identificacao
    // suficiente", "Fundo persistido diverge do turno legado", "Turno sem
    // correspondencia persistida", "Terminal do turno divergente".
    TAberturaTurno Abrir(const TPedidoAberturaTurno& Pedido);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRelogioCaixa FAgora;
};

} // namespace Kestro::PDV::Caixa
