/*
 * Binds the shared recovery reader to event 110750: a traits type adds the types, member pointers,
 * message names and return check, and the one function passes the caller's transaction, ID and
 * attempt straight through.
 */
#include "econf/LeitorRecuperacaoEConf.h"

#include "econf/LeitorRecuperacaoJournalEConf.h"

namespace Kestro::PDV::Fiscal {

namespace {

// The recoveries of event 110750, bound to the request.
struct TLeituraRecuperacaoEConf : JournalEConf::TTabelasEConf {
    using Recuperacao = TRecuperacaoEConf;
    using Tentativa = TTentativaEConf;
    // Both pointers must name the request ID, because the reader compares the two values to tie
    // recovery and attempt together.
    static constexpr auto IDOrigemRecuperacao = &TRecuperacaoEConf::IDPedido;
    static constexpr auto IDOrigemTentativa = &TTentativaEConf::IDPedido;
    static inline const QString Nome = QStringLiteral("Recuperacao EConf");
    static inline const QString Objeto = QStringLiteral("recuperacao EConf");
    static void Conferir(const TPedidoEConf& p, const TRetornoEConf& r) { ConferirRetornoEConf(p, r); }
};

} // namespace

TRecuperacaoEConf LerRecuperacaoEConf(BancoDados::TTransacao& tx, const QString& idRecuperacao,
                                      const TTentativaEConf& tentativa) {
    return JournalEConf::LerRecuperacao<TLeituraRecuperacaoEConf>(tx, idRecuperacao, tentativa);
}

} // namespace Kestro::PDV::Fiscal
