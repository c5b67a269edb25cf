#pragma once
// The short transaction of one sale command, with the statements the store
// prepares once per connection. Every writer of the sale tables runs inside
// one of these; projections, origin rows, reopening and cancellation steps
// receive it and never commit.
//
// Thread: the thread that owns the connection. Blocks on the database; every
// member raises BancoDados::EBancoDados on a database failure.
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Vendas {

// Statements prepared on one connection, reused by every command of the
// store that owns it. Not shared between connections or threads.
class TComandosPreparados {
public:
    explicit TComandosPreparados(BancoDados::TConexao& conexao) : FConexao(conexao) {}
    // The statement of the text, prepared on first use.
    BancoDados::TComando& Comando(const QString& sql);
    // Drops every statement (after the connection was lost or reopened).
    void Limpar() { FComandos.clear(); }
    // Statements run through the cache so far (the cost of a command, for
    // benchmarks and the tests that keep it from growing with the sale).
    [[nodiscard]] int64_t Execucoes() const { return FExecucoes; }
    void ContarExecucao() { ++FExecucoes; }

private:
    BancoDados::TConexao& FConexao;
    QHash<QString, std::shared_ptr<BancoDados::TComando>> FComandos;
    int64_t FExecucoes = 0;
};

class TUnidadeTrabalho {
public:
    // Starts a read committed, read-write, no-wait transaction on the
    // connection. `comandos` (may be null) caches the statements.
    TUnidadeTrabalho(BancoDados::TConexao& conexao, TComandosPreparados* comandos);
    // Rolls back when neither Confirmar nor Desfazer ran.
    ~TUnidadeTrabalho();
    TUnidadeTrabalho(const TUnidadeTrabalho&) = delete;
    TUnidadeTrabalho& operator=(const TUnidadeTrabalho&) = delete;

    [[nodiscard]] bool Ativa() const { return FTransacao.Ativa(); }
    BancoDados::TConexao& Conexao() { return FConexao; }

    // Rows changed (see TComando::Executar).
    int64_t Executar(const QString& sql, BancoDados::TListaParametros parametros = {});
    // The first row, or nothing (a "with lock" select locks it).
    std::optional<BancoDados::TRegistro> Registro(const QString& sql, BancoDados::TListaParametros parametros = {});
    // Every row, read before returning.
    QList<BancoDados::TRegistro> Linhas(const QString& sql, BancoDados::TListaParametros parametros = {});

    void Confirmar();
    void Desfazer();

private:
    BancoDados::TComando& Preparar(const QString& sql, BancoDados::TListaParametros parametros,
                                   std::shared_ptr<BancoDados::TComando>& avulso);

    BancoDados::TConexao& FConexao;
    TComandosPreparados* FComandos;
    BancoDados::TTransacao FTransacao;
};

} // namespace Kestro::PDV::Vendas
