/*
 * Opens a store's own transaction and locks the terminal row inside it, a lock that lasts until
 * that transaction ends.
 */
#include "cash/internal/TransacaoCaixa.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa::Interno {

using namespace BancoDados;

TTransacao TransacaoPropria(TConexao& conexao, const QString& recusa) {
    // Tested before anything starts, so a refusal leaves the running transaction as it was.
    if (conexao.EmTransacao()) throw EInvalidOpException(recusa);
    return conexao.IniciarTransacao(TOpcoesTransacao::Padrao());
}

void TravarTerminal(TTransacao& tx, int terminal, const QString& ausente) {
    // The select is run for its lock; its result only shows whether the row exists.
    if (!tx.ConsultarRegistro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"),
                              {{"T", terminal}}))
        throw EArgumentException(ausente);
}

bool FlagAberto(const TRegistro& registro, const char* coluna) {
    return registro.Texto(coluna).trimmed().toUpper() == u"S";
}

} // namespace Kestro::PDV::Caixa::Interno
