/*
 * Gives the historic cancellation journals their shared helpers: tolerant and strict JSON reading,
 * canonical IDs, and the reservation rules for attempts. TReservasDiario works on the table named
 * by FTabela, always inside the caller's transaction. Its calls build on each other: expire old
 * reservations, look for one to reuse, then number a new one.
 */
#include "cancellation/historic/internal/Historico.h"

#include <QUuid>
#include <limits>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Cancelamento::Interno {

QString TextoFalha(const std::exception& e) { return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e); }

// A null object, a missing member and one that is neither text nor number all give an empty
// string; the number 5 gives its text.
QString TextoMembro(const Vendas::TValorJson* objeto, QStringView nome) {
    const Vendas::TValorJson* m = objeto ? objeto->Membro(nome) : nullptr;
    return m && (m->EhTexto() || m->EhNumero()) ? m->Texto() : QString();
}

// Text that isn't JSON and valid JSON of another kind, such as [1,2], are refused with the same
// message.
Vendas::TValorJson LerObjeto(const QString& dados, const QString& ilegivel) {
    Vendas::TValorJson v;
    try {
        v = Vendas::TValorJson::Ler(dados);
    } catch (const EConvertError&) {
        Operacao(ilegivel);
    }
    if (!v.EhObjeto()) Operacao(ilegivel);
    return v;
}

// A missing member and one that isn't a list both read as no rows. The reference may point into
// `dados`, which must outlive its use; the static empty vector covers the other case.
const std::vector<Vendas::TValorJson>& Linhas(const Vendas::TValorJson& dados, QStringView nome) {
    static const std::vector<Vendas::TValorJson> vazia;
    const Vendas::TValorJson* l = dados.Membro(nome);
    return l && l->EhLista() ? l->Elementos() : vazia;
}

const Vendas::TValorJson& MembroExigido(const Vendas::TValorJson& objeto, QStringView nome) {
    const Vendas::TValorJson* m = objeto.Membro(nome);
    if (!m) throw EConvertError(QStringLiteral("Membro JSON ausente: ") + nome.toString());
    return *m;
}

// Accepts only the 36-character form with hyphens, after trimming, and refuses the null GUID.
// Upper case gives one spelling per ID, so "3f2504e0-..." and "3F2504E0-..." become equal as text.
QString IdentidadeCanonica(const QString& id, const QString& invalida) {
    const QString t = id.trimmed();
    const QUuid g(u'{' + t + u'}');
    if (t.size() != 36 || g.isNull()) Argumento(invalida);
    return g.toString(QUuid::WithoutBraces).toUpper();
}

QDateTime MomentoRegistro() { return Kestro::Relogio::Agora(); }

// Uses the database clock, and a reservation ending exactly now counts as expired. Existente looks
// at the state alone, so without this call first an outdated reservation would still be found as
// live.
void TReservasDiario::Expirar(Vendas::TUnidadeTrabalho& u, const QString& pedido) const {
    u.Executar(QStringLiteral("update %1 set ESTADO = 'EXPIRADA', CONCLUIDA_EM = current_timestamp where ID_PEDIDO = "
                              ":P and ESTADO = 'RESERVADA' and RESERVADA_ATE <= current_timestamp")
                   .arg(FTabela),
               {{"P", pedido}});
}

// The caller's own attempt ID wins in whatever state it is, which makes a repeated call find its
// row; under another order it is refused. Otherwise a live reservation of the order is returned,
// and an empty string means there is none.
QString TReservasDiario::Existente(Vendas::TUnidadeTrabalho& u, const QString& pedido, const QString& tentativa,
                                   const QString& outroPedido) const {
    if (const auto r =
            u.Registro(QStringLiteral("select ID_PEDIDO from %1 where ID = :I").arg(FTabela), {{"I", tentativa}})) {
        if (r->Texto("ID_PEDIDO") != pedido) Operacao(outroPedido);
        return tentativa;
    }
    const auto viva = u.Registro(
        QStringLiteral("select first 1 ID from %1 where ID_PEDIDO = :P and ESTADO = 'RESERVADA'").arg(FTabela),
        {{"P", pedido}});
    return viva ? viva->Texto("ID") : QString();
}

int64_t TReservasDiario::ProximaVersao(Vendas::TUnidadeTrabalho& u, const QString& pedido,
                                       const QString& invalida) const {
    const auto v =
        u.Registro(QStringLiteral("select max(VERSAO) from %1 where ID_PEDIDO = :P").arg(FTabela), {{"P", pedido}});
    // An aggregate without grouping returns one row even for an empty table, with null as the
    // maximum. No versions therefore give 1, and a maximum of 7 gives 8; the upper bound is
    // refused before the addition could overflow.
    const int64_t n = v->Nulo(0) ? 0 : v->Inteiro64(0);
    if (n < 0 || n == std::numeric_limits<int64_t>::max()) Operacao(invalida);
    return n + 1;
}

} // namespace Kestro::PDV::Cancelamento::Interno
