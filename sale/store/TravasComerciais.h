#pragma once
// Lock rows that serialise cancellations of a terminal and the use of a
// pre-sale across terminals. Each runs inside the caller's unit of work and
// holds its row lock until that transaction ends; the unit's transactions do
// not wait, so a row held elsewhere fails at once (EBancoDados, lock conflict).
#include <QString>

#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

// "update or insert" of the terminal's TB_PDV_CANCEL_TRAVA row.
// EInvalidOpException "Trava exige transacao propria do comando" without an
// active transaction; EArgumentException "Terminal invalido" outside 1..32767.
void TravarCancelamentosTerminal(TUnidadeTrabalho& unidade, int terminal);

// Refuses a day or shift closing while a cancellation of the terminal is
// open (inside the closing's unit of work): EInvalidOpException "Conclua o
// cancelamento comercial pendente antes do fechamento: <pedido>" for a
// TB_PDV_CANCEL_COMERCIAL row without CONCLUIDA_EM, "Conclua o cancelamento
// historico pendente antes do fechamento: <pedido>" for a historic order whose
// commercial origin was preserved and never concluded. "Consulta exige
// transacao do fechamento" without a transaction; EArgumentException
// "Terminal invalido" outside 1..32767.
void ExigirCancelamentosConcluidos(TUnidadeTrabalho& unidade, int terminal);

// Creates the TB_PDV_PREVENDA_CONTROLE row when missing ("LIVRE"), locks it and
// returns its ESTADO. EInvalidOpException "Trava da pre-venda exige transacao e
// identidade" for pre-sale <= 0 or no transaction; "Controle da pre-venda
// ausente" when it cannot be read.
QString TravarControlePreVenda(TUnidadeTrabalho& unidade, int preVenda);

// Nothing for pre-sale 0; otherwise the pre-sale must be "LIVRE", else
// EInvalidOpException "Pre-venda possui cancelamento solicitado; nao pode receber venda".
void ExigirPreVendaLivre(TUnidadeTrabalho& unidade, int preVenda);

} // namespace Kestro::PDV::Vendas
