#pragma once
// TArmazenamentoFechamentoTurnoFireDAC: the shift closing over the local
// database. Closes the legacy shift row, stores the operator's count
// (TB_PDV_TURNO_CONFERENCIA with one TB_PDV_TURNO_CONFERENCIA_FORMA row per
// form) and writes the current closing row TB_PDV_TURNO_FECHAMENTO, all in
// one transaction; a closing that exists is returned again, and a shift the
// legacy code closed is taken over with origin LEGADO. Also what the count
// screen starts from (the expected amounts of the shift) and the record of a
// shift report's print.
//
// Locks, without waiting, in this order: the terminal's cancellation lock
// row, its TB_ECF row, the shift's TB_CAIXA_TURNO row. A concurrent closing,
// cancellation or opening of the terminal fails at once with the database's
// lock error, and every failure rolls the whole closing back.
#include <memory>

#include "cash/CaixaFireDAC.h"
#include "cash/FechamentoTurno.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Vendas {
class TUnidadeTrabalho;
}

namespace Kestro::PDV::Caixa {

class TArmazenamentoFechamentoTurnoFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TArmazenamentoFechamentoTurnoFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao,
                                                  TRelogioCaixa Agora = {});

    // In a transaction of its own (EInvalidOpException "Fechamento exige
    // transacao propria" when the connection already has one).
    TFechamentoTurno Fechar(const TPedidoFechamentoTurno& Pedido);
    // Inside the caller's unit of work (the day closing). Raises what the
    // request's checks raise, "Transacao de fechamento ausente", "Terminal
    // nao cadastrado", "Turno nao pertence ao terminal", "Fechamento diverge
    // do turno legado", the cancellation and open-sale refusals.
    TFechamentoTurno FecharNaTransacao(Vendas::TUnidadeTrabalho& Unidade, const TPedidoFechamentoTurno& Pedido);
    // EArgumentException "Fechamento nao encontrado" without the closing row.
    void RegistrarImpressao(int Terminal, int Turno, bool Sucesso, const QString& Erro);

    // The count to fill in: one form per payment form of the shift's
    // movement with what the drawer should hold (sales, supplies and
    // receipts less change, cancellations and withdrawals). EArgumentException
    // "Dados do turno invalidos para conferencia", "Turno nao pertence ao
    // terminal", "Operador da abertura do turno nao informado".
    TConferenciaTurno ConferenciaInicial(int Terminal, int Turno, int Operador);
    // The stored count of a shift; an empty record when none.
    TConferenciaTurno Conferencia(int Turno);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRelogioCaixa FAgora;
};

} // namespace Kestro::PDV::Caixa
