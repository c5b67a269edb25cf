#pragma once
// TResumoDiaFireDAC: reads the day summary of a terminal from the legacy
// coupons and payments, the cash operations (every TB_PDV_CAIXA row of the
// terminal, checked against its signature) and the legacy cash rows that an
// older program version wrote without one. Also the day state and the legacy
// document counters the cash facade answers. Reads only.
//
// One unreadable cash operation of the terminal fails the whole summary with
// a message naming it, so the day is never closed on a wrong total.
#include <QDate>
#include <memory>

#include "cash/Movimentos.h"
#include "cash/ResumoDia.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "sale/EstadoDia.h"

namespace Kestro::PDV::Caixa {

class TResumoDiaFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TResumoDiaFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao);

    // In a snapshot transaction of its own ("Resumo exige conexao sem
    // transacao ativa" otherwise). An invalid Movimento is the terminal's
    // current movement date ("Terminal sem movimento registrado" without one).
    TResumoDia LerSnapshot(int Terminal, const QDate& Movimento = {});
    // Inside the caller's transaction, so the day closing reports what it
    // closes. EInvalidOpException "Resumo exige transacao"; EArgumentException
    // "Movimento invalido"; EConvertError "Operacao de caixa <ID> ilegivel no
    // resumo do dia: <reason>" for a cash operation that does not load.
    TResumoDia LerNaTransacao(BancoDados::TTransacao& Transacao, int Terminal, const QDate& Movimento);

    // TB_ECF_MOVIMENTO of the terminal: EInvalidOpException "Situacao do dia
    // invalida no terminal" for a flag other than S/N, "Dia aberto sem data
    // de movimento" for an open day without date.
    static TEstadoDia LerEstadoDia(BancoDados::TConexao& Conexao, int Terminal);
    // The highest legacy COO and CCF of the terminal (0 without coupons);
    // EInvalidOpException "Contadores legados invalidos no banco local".
    static TContadoresDocumentos LerContadoresDocumentos(BancoDados::TConexao& Conexao, int Terminal);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Caixa
