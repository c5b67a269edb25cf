#pragma once
// The short transaction of one sale command, with the statements the store
// prepares once per connection. Every writer of the sale tables runs inside
// one of these; projections, origin rows, reopening and cancellation steps
// receive it and never commit.
//
// Thread: the thread that owns the connection. Blocks on the database; every
// member raises BancoDados::EBancoDados on a database failure.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::Vendas {

// Statements prepared on one connection, reused by every command of the
// store that owns it, and the catalogue facts read once on it. Not shared
// between connections or threads.
class TComandosPreparados {
public:
    explicit TComandosPreparados(BancoDados::TConexao& conexao) : FConexao(conexao) {}
    // The statement of the text, prepared on first use.
    BancoDados::TComando& Comando(const QString& sql);
    // Prepares the statements ahead of their first use (TabelaExiste's too).
    void Preparar(const QStringList& textos);
    // Drops every statement and fact (after the connection was lost or reopened).
    void Limpar() {
        FComandos.clear();
        FTabelas.clear();
    }
    // Statements run through the cache so far (the cost of a command, for
    // benchmarks and the tests that keep it from growing with the sale).
    [[nodiscard]] int64_t Execucoes() const { return FExecucoes; }
    void ContarExecucao() { ++FExecucoes; }
    // Whether a table exists, as learnt on this connection (nothing while unknown).
    [[nodiscard]] std::optional<bool> TabelaConhecida(const QString& nome) const;
    void LembrarTabela(const QString& nome, bool existe) { FTabelas.insert(nome, existe); }

private:
    BancoDados::TConexao& FConexao;
    QHash<QString, std::shared_ptr<BancoDados::TComando>> FComandos;
    QHash<QString, bool> FTabelas;
    int64_t FExecucoes = 0;
};

// The sale as its legacy coupon reflects it: the data the last projection
// wrote and whether it wrote every item's taxes.
struct TVendaProjetada {
    TDadosVenda Dados;
    bool Tributos = false;
};

// What the command already knows about its sale, so that its steps do not
// read it again: the legacy coupon key (read with the snapshot, set by the
// first projection) and, when the store knows it, what the coupon holds
// before this write.
struct TMemoriaVenda {
    QString Venda; // the sale the memory is about; empty: nothing known
    bool ChaveConhecida = false; // the three below hold the sale row's values
    bool Existe = false;
    std::optional<int> LegadoECF;
    QDateTime LegadoEmissao; // invalid while unset
    // The sale as its coupon reflects it before this write; null when unknown
    // (the projections then read what they need).
    const TVendaProjetada* Projetada = nullptr;
    // Set by the tax projection when every item's taxes are in the coupon
    // after this write.
    bool TributosProjetados = false;
};

class TUnidadeTrabalho {
public:
    // Starts a transaction on the connection, by default read committed,
    // read-write, no wait. `comandos` (may be null) caches the statements;
    // `controle` (may be null) is the row-count control of the fiscal tables
    // that Confirmar keeps in step with the rows this unit inserted.
    TUnidadeTrabalho(BancoDados::TConexao& conexao, TComandosPreparados* comandos,
                     const BancoDados::TOpcoesTransacao& opcoes = BancoDados::TOpcoesTransacao::Padrao(),
                     const Fiscal::TControleInEx* controle = nullptr);
    // Rolls back when neither Confirmar nor Desfazer ran.
    ~TUnidadeTrabalho();
    TUnidadeTrabalho(const TUnidadeTrabalho&) = delete;
    TUnidadeTrabalho& operator=(const TUnidadeTrabalho&) = delete;

    [[nodiscard]] bool Ativa() const { return FTransacao.Ativa(); }
    BancoDados::TConexao& Conexao() { return FConexao; }
    // The transaction itself, for the cash closings that run their own
    // statements and the sale core's checks in one unit.
    BancoDados::TTransacao& Transacao() { return FTransacao; }

    // Rows changed (see TComando::Executar).
    int64_t Executar(const QString& sql, BancoDados::TListaParametros parametros = {});
    // The first row, or nothing (a "with lock" select locks it).
    std::optional<BancoDados::TRegistro> Registro(const QString& sql, BancoDados::TListaParametros parametros = {});
    // Every row, read before returning.
    QList<BancoDados::TRegistro> Linhas(const QString& sql, BancoDados::TListaParametros parametros = {});

    // Whether the table exists; the catalogue is asked once per connection.
    [[nodiscard]] bool TabelaExiste(const QString& nome);

    // The command's knowledge of the sale `venda`; another sale's is dropped.
    TMemoriaVenda& Memoria(const QString& venda);
    // The memory when it is about `venda`, else null.
    [[nodiscard]] const TMemoriaVenda* MemoriaDe(const QString& venda) const;

    // Rows this unit inserted into a table the row-count control watches
    // (negative for deleted ones).
    void ContarInclusoes(const QString& tabela, qint64 linhas = 1) { FInclusoes[tabela] += linhas; }
    // The coupon item rows (ID_ITEM) of the sale this unit wrote.
    void RegistrarItemGravado(const QString& venda, int item) { FItensGravados[venda].append(item); }
    [[nodiscard]] QList<int> ItensGravados(const QString& venda) const { return FItensGravados.value(venda); }

    // Records the counted rows with the control, in this transaction, then commits.
    void Confirmar();
    void Desfazer();

private:
    BancoDados::TComando& Preparar(const QString& sql, BancoDados::TListaParametros parametros,
                                   std::shared_ptr<BancoDados::TComando>& avulso);

    BancoDados::TConexao& FConexao;
    TComandosPreparados* FComandos;
    BancoDados::TTransacao FTransacao;
    TMemoriaVenda FMemoria;
    const Fiscal::TControleInEx* FControle = nullptr;
    QMap<QString, qint64> FInclusoes; // in name order, so units lock the control rows alike
    QHash<QString, QList<int>> FItensGravados;
};

} // namespace Kestro::PDV::Vendas
