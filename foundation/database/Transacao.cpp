/*
 * Ends, keeps and runs statements on one Firebird transaction whose state sits in a shared
 * implementation object. Public calls first pass through the two Exigir checks, which refuse an
 * empty handle, an ended transaction or a lost connection. The query helpers are layered:
 * ConsultarValor uses ConsultarRegistro, which uses Consultar, and they take their statement from
 * Comando, which may reuse a prepared one. A commit or rollback closes the registered cursors
 * before it ends the transaction.
 */
#include "foundation/database/Transacao.h"

#include "foundation/database/internal/Impl.h"

namespace Kestro::BancoDados {

using namespace Interno;

namespace Interno {

TTransacaoImpl::~TTransacaoImpl() { Abandonar(); }

Firebird::ITransaction* TTransacaoImpl::Exigir() const {
    if (!Tra) ErroUso(QStringLiteral("Transacao encerrada"));
    Conexao->Exigir();
    return Tra;
}

void TTransacaoImpl::FecharCursores() {
    // The list holds weak references, so a cursor already destroyed is skipped.
    for (auto& w : Cursores)
        if (auto c = w.lock()) c->Fechar();
    Cursores.clear();
}

// Runs from destructors and move assignment, so the rollback status is not raised. A second call
// finds Tra null and does nothing more.
void TTransacaoImpl::Abandonar() {
    Preparados.clear();
    if (!Tra) return;
    FecharCursores();
    TStatus st;
    if (Conexao->Att) Tra->rollback(st.p());
    // A successful rollback already frees the Firebird interface; release is for the cases where
    // it failed or there was no attachment to run it on.
    if (!Conexao->Att || st.Falhou()) Tra->release();
    Tra = nullptr;
}

} // namespace Interno

namespace {

TTransacaoImpl& Exigir(const std::shared_ptr<TTransacaoImpl>& t) {
    if (!t) ErroUso(QStringLiteral("Transacao encerrada"));
    return *t;
}

} // namespace

TTransacao::TTransacao() = default;
TTransacao::TTransacao(std::shared_ptr<TTransacaoImpl> impl) : FImpl(std::move(impl)) {}

TTransacao::~TTransacao() {
    if (FImpl) FImpl->Abandonar();
}

TTransacao::TTransacao(TTransacao&&) noexcept = default;

TTransacao& TTransacao::operator=(TTransacao&& o) noexcept {
    if (this != &o) {
        // Dropping the pointer alone would not end the transaction while another shared_ptr holds
        // the same implementation, hence the explicit rollback.
        if (FImpl) FImpl->Abandonar();
        FImpl = std::move(o.FImpl);
    }
    return *this;
}

bool TTransacao::Ativa() const { return FImpl && FImpl->Tra && FImpl->Conexao->Att; }

const TOpcoesTransacao& TTransacao::Opcoes() const { return Exigir(FImpl).Opcoes; }

void TTransacao::Confirmar() {
    auto& t = Exigir(FImpl);
    auto* tra = t.Exigir();
    t.FecharCursores();
    TStatus st;
    tra->commit(st.p());
    st.Verificar();  // a failed commit leaves the transaction active (the guard rolls it back)
    t.Tra = nullptr;
    t.Preparados.clear();
}

void TTransacao::Desfazer() {
    auto& t = Exigir(FImpl);
    auto* tra = t.Exigir();
    t.FecharCursores();
    TStatus st;
    tra->rollback(st.p());
    if (st.Falhou()) {
        // The transaction is gone for the engine anyway (e.g. lost connection).
        tra->release();
        t.Tra = nullptr;
        st.Verificar();
    }
    t.Tra = nullptr;
    t.Preparados.clear();
}

// Tra, the open cursors and the kept statements are left in place, unlike in Confirmar.
void TTransacao::ConfirmarMantendo() {
    auto* tra = Exigir(FImpl).Exigir();
    TStatus st;
    tra->commitRetaining(st.p());
    st.Verificar();
}

void TTransacao::DesfazerMantendo() {
    auto* tra = Exigir(FImpl).Exigir();
    TStatus st;
    tra->rollbackRetaining(st.p());
    st.Verificar();
}

TComando TTransacao::Preparar(const QString& sql) { return TComando(*this, sql); }

void TTransacao::ManterComandosPreparados() { Exigir(FImpl).ManterPreparados = true; }

TComando TTransacao::Comando(const QString& sql) {
    auto& t = Exigir(FImpl);
    if (!t.ManterPreparados) return TComando(*this, sql);
    if (const auto it = t.Preparados.constFind(sql); it != t.Preparados.constEnd()) {
        // A kept statement has one current cursor. If a loop is still reading from text A and asks
        // for A again, the second request gets its own statement, which is not kept.
        const auto aberto = (*it)->CursorAtual.lock();
        if (!aberto || !aberto->Rs) {
            TComando c(*it);
            // The handle shares the kept statement, so values from its previous run must be
            // cleared before new ones are set.
            c.LimparParametros();
            return c;
        }
        return TComando(*this, sql);
    }
    TComando c(*this, sql);
    t.Preparados.insert(sql, c.FImpl);
    return c;
}

static void Preencher(TComando& c, TListaParametros parametros) {
    for (const auto& [nome, valor] : parametros) c.Definir(nome, valor);
}

int64_t TTransacao::Executar(const QString& sql, TListaParametros parametros) {
    TComando c = Comando(sql);
    Preencher(c, parametros);
    return c.Executar();
}

TRegistro TTransacao::ExecutarRetornando(const QString& sql, TListaParametros parametros) {
    TComando c = Comando(sql);
    Preencher(c, parametros);
    c.Executar();
    return c.Retorno();
}

TResultado TTransacao::Consultar(const QString& sql, TListaParametros parametros) {
    TComando c = Comando(sql);
    Preencher(c, parametros);
    return c.Abrir();
}

std::optional<TRegistro> TTransacao::ConsultarRegistro(const QString& sql, TListaParametros parametros) {
    TResultado r = Consultar(sql, parametros);
    if (!r.Proximo()) return std::nullopt;
    TRegistro registro = r.Registro();
    // The row is taken before the cursor closes; closing it lets the next call with the same text
    // reuse a kept statement.
    r.Fechar();
    return registro;
}

TValor TTransacao::ConsultarValor(const QString& sql, TListaParametros parametros) {
    auto r = ConsultarRegistro(sql, parametros);
    if (!r || r->Colunas() == 0) return {};
    return r->Valor(0);
}

int64_t TTransacao::ProximoValorGerador(const QString& gerador, int64_t incremento) {
    // An identifier cannot be a parameter, so the name goes into the text through
    // IdentificadorSql. The cast gives the marker a type. With the generator at 41, an increment
    // of 1 returns 42, and a later rollback does not take it back.
    return ConsultarValor(QStringLiteral("select gen_id(%1, cast(:INCREMENTO as bigint)) from rdb$database").arg(IdentificadorSql(gerador)),
                          {{QStringLiteral("INCREMENTO"), incremento}})
        .ComoInteiro64();
}

} // namespace Kestro::BancoDados
