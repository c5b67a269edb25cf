#pragma once
// What the fiscal store shares with the DANFE print stores over the same
// database: a transaction committed when its action returns, texts cut to
// their columns, and a log line written once per process.
#include <QString>
#include <atomic>
#include <type_traits>

#include "foundation/database/Conexao.h"
#include "foundation/log/RegistroLog.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

// Runs `acao` in a read-write transaction on the connection, committed after
// it and rolled back when it raises; returns what it returns.
template <typename F>
auto ConfirmarAoFim(BancoDados::TConexao& conexao, Vendas::TComandosPreparados* comandos, F&& acao) {
    Vendas::TUnidadeTrabalho u(conexao, comandos);
    if constexpr (std::is_void_v<decltype(acao(u))>) {
        acao(u);
        u.Confirmar();
    } else {
        auto r = acao(u);
        u.Confirmar();
        return r;
    }
}

// Steps of areas not built yet: skipped, logged once per process.
inline void RegistrarUmaVez(std::atomic_bool& registrado, const QString& texto) {
    if (!registrado.exchange(true))
        Infraestrutura::RegistrarLogNFCe(texto);
}

// Texts cut to what their columns hold.
QString Cortar(const QString& texto, int limite);

} // namespace Kestro::PDV::Fiscal
