/*
 * Keeps one process-wide table of named connection parameters behind a mutex. Writers and readers
 * reach it through Registro() and Chave(), so a name is normalised the same way on each path.
 */
#include "foundation/database/DefinicoesConexao.h"

#include <QHash>
#include <mutex>

namespace Kestro::BancoDados {

namespace {

struct TRegistroDefinicoes {
    std::mutex Mutex;
    QHash<QString, TParametrosConexao> Itens;
};

TRegistroDefinicoes& Registro() {
    static TRegistroDefinicoes registro;
    return registro;
}

// " conexao_a " and "CONEXAO_A" share one entry, and NomesConexoesNomeadas() lists names in this
// form.
QString Chave(const QString& nome) { return nome.trimmed().toUpper(); }

} // namespace

void DefinirConexaoNomeada(const QString& nome, const TParametrosConexao& parametros) {
    auto& r = Registro();
    std::lock_guard lock(r.Mutex);
    r.Itens.insert(Chave(nome), parametros);
}

void RemoverConexaoNomeada(const QString& nome) {
    auto& r = Registro();
    std::lock_guard lock(r.Mutex);
    r.Itens.remove(Chave(nome));
}

std::optional<TParametrosConexao> ConexaoNomeada(const QString& nome) {
    auto& r = Registro();
    std::lock_guard lock(r.Mutex);
    const auto it = r.Itens.constFind(Chave(nome));
    if (it == r.Itens.cend()) return std::nullopt;
    // Copied out while the lock is held, so a later redefinition cannot change the caller's
    // parameters.
    return *it;
}

QStringList NomesConexoesNomeadas() {
    auto& r = Registro();
    std::lock_guard lock(r.Mutex);
    QStringList nomes = r.Itens.keys();
    nomes.sort();
    return nomes;
}

} // namespace Kestro::BancoDados
