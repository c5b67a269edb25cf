#pragma once
// TArmazenamentoFechamentoDiaFireDAC: closes the terminal's fiscal day in one
// transaction: the cancellation lock, the refusals for a pending cancellation
// or an open sale, the import of a day that only the legacy table holds
// open, the closing of the open shift, the day summary read inside the same
// transaction, the hashed report, the day closed in TB_PDV_DIA and in the
// legacy TB_ECF_MOVIMENTO, and the closing row TB_PDV_DIA_FECHAMENTO. A
// repeated request returns the closing it made. The report's hash is checked
// on every load.
//
// Locks, without waiting: the cancellation lock row, TB_ECF, TB_ECF_MOVIMENTO,
// the open TB_CAIXA_TURNO row. Every failure rolls everything back.
#include <memory>

#include "cash/CaixaFireDAC.h"
#include "cash/FechamentoDia.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

class TArmazenamentoFechamentoDiaFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TArmazenamentoFechamentoDiaFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao,
                                                TRelogioCaixa Agora = {});

    // The request's checks, then EInvalidOpException "Dia exige transacao
    // propria", "Movimento do dia nao encontrado", "Data da abertura diverge
    // do movimento legado", "Mais de uma abertura ativa no terminal", "Dia
    // sem data de movimento", "Mais de um turno aberto no terminal", the
    // cancellation, open-sale and shift-closing refusals; EArgumentException
    // "Terminal nao cadastrado", "Abertura nao encontrada", "Abertura
    // pertence a outro terminal", "Dia pertence a outro terminal";
    // EConvertError for an unreadable summary or stored report.
    TFechamentoDia Fechar(const TPedidoFechamentoDia& Pedido);
    // The closing of day ID; an empty record when none.
    TFechamentoDia Carregar(const QString& ID);
    // The terminal's newest closing; an empty record with Terminal set when none.
    TFechamentoDia Ultimo(int Terminal);
    // EInvalidOpException "Impressao exige transacao propria", "Fechamento sem
    // relatorio persistido", "Fechamento nao encontrado".
    void RegistrarImpressao(const QString& ID, bool Sucesso, const QString& Erro);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRelogioCaixa FAgora;
};

} // namespace Kestro::PDV::Caixa
