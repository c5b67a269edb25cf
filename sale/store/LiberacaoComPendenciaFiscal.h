#pragma once
// Before the operator goes back to the cash register leaving a sale's NFC-e
// to the fiscal queue: the sale's conclusion and its one emission queue row
// must really be stored, or money would be taken with no fiscal obligation
// left behind. Main thread; reads only.
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

struct TVinculoFiscalParaLiberacao {
    bool VendaConcluida = false;
    bool Multiplo = false; // more than one emission queue row
    QString Pendencia;     // ID of the sale's queue row
};

// The sale's state and queue rows on this terminal.
TVinculoFiscalParaLiberacao LerVinculoFiscal(BancoDados::TConexao& conexao, const QString& venda, int terminal);

// Returns when the release is allowed; otherwise raises Kestro::Exception:
// "Aguarde a gravacao da venda e do pagamento antes de continuar." (no sale,
// no terminal, no connection or a transaction still open on it, checked
// before any query), "Vinculo da pendencia fiscal exige conferencia." (several
// queue rows) or "Venda concluida e pendencia fiscal nao confirmadas neste
// terminal." (any other case).
void Conferir(BancoDados::TConexao* conexao, const QString& venda, int terminal);

// Runs the three steps in order; an exception stops the sequence and passes on.
void ContinuarCaixaComPendencia(const std::function<void()>& primeiro, const std::function<void()>& segundo,
                                const std::function<void()>& terceiro);

} // namespace Kestro::PDV::Caixa
