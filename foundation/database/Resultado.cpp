/*
 * Reads rows from an open engine cursor and gives access to the values of the current one.
 * Proximo() fetches a message into the cursor's buffer and decodes it into FValores, from which
 * Valor() serves the getters. The cursor is closed at the end of the rows, by Fechar(), or when
 * the result is destroyed or assigned over.
 */
#include "foundation/database/Resultado.h"

#include "foundation/database/internal/Impl.h"

namespace Kestro::BancoDados {

using namespace Interno;

namespace Interno {

TCursorImpl::~TCursorImpl() { Fechar(); }

void TCursorImpl::Fechar() {
    // Makes a second call harmless, as Proximo(), Fechar() and the destructors may each get here.
    if (!Rs) return;
    TStatus st;
    if (Comando->Conexao->Att) Rs->close(st.p());
    // A successful close gives up the interface itself; without an attachment, or when close
    // fails, the reference must be released by hand.
    if (!Comando->Conexao->Att || st.Falhou()) Rs->release();
    Rs = nullptr;
}

} // namespace Interno

TRegistro::TRegistro() = default;

TRegistro::TRegistro(std::shared_ptr<const TColunas> colunas, std::vector<TValor> valores)
    : FColunas(std::move(colunas)), FValores(std::move(valores)) {}

int TRegistro::Colunas() const { return FColunas ? int(FColunas->Itens.size()) : 0; }

QString TRegistro::NomeColuna(int indice) const {
    if (indice < 0 || indice >= Colunas()) ErroUso(QStringLiteral("Coluna %1 fora dos limites").arg(indice));
    return FColunas->Itens[size_t(indice)].Nome;
}

QStringList TRegistro::NomesColunas() const {
    QStringList r;
    for (int i = 0; i < Colunas(); ++i) r << FColunas->Itens[size_t(i)].Nome;
    return r;
}

int TRegistro::IndiceColuna(const QString& nome) const { return FColunas ? FColunas->Indice(nome) : -1; }

const TValor& TRegistro::Valor(const TColunaRef& coluna) const {
    int indice = coluna.Indice();
    if (coluna.PorNome()) {
        indice = IndiceColuna(coluna.Nome());
        if (indice < 0) ErroUso(QStringLiteral("Coluna %1 inexistente no resultado").arg(coluna.Nome()));
    }
    // Tested after the name, so an unknown column is reported as such even when there is no
    // current row.
    if (FValores.empty()) ErroUso(QStringLiteral("Nenhum registro atual"));
    if (indice < 0 || size_t(indice) >= FValores.size())
        ErroUso(QStringLiteral("Coluna %1 fora dos limites").arg(indice));
    return FValores[size_t(indice)];
}

TResultado::TResultado() = default;

TResultado::TResultado(std::shared_ptr<TCursorImpl> cursor) : FCursor(std::move(cursor)) {
    // Shared with the statement, so column names stay readable after the cursor closes.
    FColunas = FCursor->Comando->Colunas;
}

TResultado::~TResultado() {
    if (FCursor) FCursor->Fechar();
}

TResultado::TResultado(TResultado&&) noexcept = default;

TResultado& TResultado::operator=(TResultado&& o) noexcept {
    if (this != &o) {
        if (FCursor) FCursor->Fechar();
        FCursor = std::move(o.FCursor);
        // Moves just the row part of o; its cursor was taken above.
        TRegistro::operator=(std::move(o));
    }
    return *this;
}

bool TResultado::Proximo() {
    // Cleared before anything can fail, so the previous row is not mistaken for a new one.
    FValores.clear();
    if (!FCursor || !FCursor->Rs) return false;
    auto& cur = *FCursor;
    if (!cur.Transacao->Tra) ErroUso(QStringLiteral("Cursor de transacao encerrada"));
    TStatus st;
    TGuardaTempo guarda(cur.Comando->Conexao->Vigia.get());
    const int r = cur.Rs->fetchNext(st.p(), cur.Buffer.data());
    st.Verificar(guarda.Encerrar(&st));
    if (r != Firebird::IStatus::RESULT_OK) {
        cur.Fechar();
        return false;
    }
    FValores = LerMensagem(*cur.Comando->Conexao, cur.Transacao->Tra, *FColunas, cur.Buffer.data(), &cur.DatasHoras);
    return true;
}

bool TResultado::Aberto() const { return FCursor && FCursor->Rs; }

void TResultado::Fechar() {
    if (FCursor) FCursor->Fechar();
}

} // namespace Kestro::BancoDados
