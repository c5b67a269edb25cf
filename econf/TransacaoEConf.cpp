/*
 * Runs a caller's action in a transaction of its own: a write that returns normally is committed,
 * while a read, or an action that throws, is rolled back.
 */
#include "econf/TransacaoEConf.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TOpcoesTransacao;

void ExecutarTransacaoEConf(BancoDados::TConexao* conexao, bool escrita,
                            const std::function<void(BancoDados::TTransacao&)>& acao) {
    if (conexao == nullptr) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!acao) throw EArgumentNilException(QStringLiteral("Acao"));
    if (conexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Operacao exige transacao propria"));
    // Under snapshot isolation, several queries in one read action see the same state of the data.
    const TOpcoesTransacao opcoes = escrita ? TOpcoesTransacao{TIsolamento::LeituraConfirmada, false, 0}
                                            : TOpcoesTransacao{TIsolamento::Instantaneo, true, 0};
    BancoDados::TTransacao tx = conexao->IniciarTransacao(opcoes);
    try {
        acao(tx);
    } catch (...) {
        // The action may have ended the transaction before throwing, so only an active one is
        // undone.
        if (tx.Ativa()) tx.Desfazer();
        throw;
    }
    if (escrita)
        tx.Confirmar();
    else
        tx.Desfazer();
}

} // namespace Kestro::PDV::Fiscal
