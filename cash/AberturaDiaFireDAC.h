#pragma once
// TArmazenamentoAberturaDiaFireDAC: opens the terminal's fiscal day in one
// transaction: the current row in TB_PDV_DIA, the legacy movement row
// TB_ECF_MOVIMENTO kept in step (it stays the authority on whether the day
// is open), and the opening fund as a suprimento ("FUNDO_DIA:<ID>") when the
// terminal works without shifts. Idempotent by command key; a legacy day
// already open is adopted instead of opened twice.
//
// Locks, without waiting: the terminal's TB_ECF row, then its movement row.
// A concurrent opening, shift change or closing fails at once with the
// database's lock error. Every failure rolls the whole opening back.
#include <memory>

#include "cash/AberturaDia.h"
#include "cash/CaixaFireDAC.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

class TArmazenamentoAberturaDiaFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TArmazenamentoAberturaDiaFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao, TRelogioCaixa Agora = {});

    // EArgumentException "Dados da abertura invalidos", "Terminal nao
    // cadastrado"; EValorVenda for the fund; EInvalidOpException "Abertura
    // exige transacao propria", "Mais de uma abertura ativa no terminal";
    // EConflitoCaixa "Abertura repetida com outros dados".
    TAberturaDia Abrir(const TPedidoAberturaDia& Pedido);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRelogioCaixa FAgora;
};

} // namespace Kestro::PDV::Caixa
