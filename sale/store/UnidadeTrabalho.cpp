/*
 * Runs the statements of one transaction, taking each from the connection's cache when there is
 * one and otherwise preparing it for that call alone. Executar, Registro and Linhas all pass
 * through Preparar, which binds the parameters, and then run the command on this unit's
 * transaction. Confirmar writes the row counts gathered along the way before it commits.
 */
#include "sale/store/UnidadeTrabalho.h"

#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

namespace Kestro::PDV::Vendas {

using namespace BancoDados;

namespace {
const QString SqlTabelaExiste = QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :N");
}

void TComandosPreparados::Preparar(const QStringList& textos) {
    (void)Comando(SqlTabelaExiste);
    for (const QString& sql : textos)
        (void)Comando(sql);
}

TComando& TComandosPreparados::Comando(const QString& sql) {
    auto it = FComandos.find(sql);
    // The hash holds shared pointers, so a reference handed out earlier stays valid when a later
    // insertion moves the entries; only Limpar ends it.
    if (it == FComandos.end()) it = FComandos.insert(sql, std::make_shared<TComando>(FConexao, sql));
    return **it;
}

std::optional<bool> TComandosPreparados::TabelaConhecida(const QString& nome) const {
    const auto it = FTabelas.constFind(nome);
    // Not asked yet, which differs from a remembered false (asked, and the table is absent).
    if (it == FTabelas.constEnd()) return std::nullopt;
    return *it;
}

TUnidadeTrabalho::TUnidadeTrabalho(TConexao& conexao, TComandosPreparados* comandos, const TOpcoesTransacao& opcoes,
                                   const Fiscal::TControleInEx* controle)
    : FConexao(conexao), FComandos(comandos), FTransacao(conexao.IniciarTransacao(opcoes)), FControle(controle) {}

TUnidadeTrabalho::~TUnidadeTrabalho() = default; // the transaction's guard rolls back

TComando& TUnidadeTrabalho::Preparar(const QString& sql, TListaParametros parametros,
                                     std::shared_ptr<TComando>& avulso) {
    TComando* c = nullptr;
    if (FComandos) {
        c = &FComandos->Comando(sql);
        // A cached statement may still carry the values of its last run; clearing them keeps a
        // parameter left out this time from reusing an old one.
        c->LimparParametros();
        FComandos->ContarExecucao();
    } else {
        // The caller's pointer owns the uncached statement, so the reference returned below
        // outlives this method.
        avulso = std::make_shared<TComando>(FTransacao, sql);
        c = avulso.get();
    }
    for (const auto& [nome, valor] : parametros) c->Definir(nome, valor);
    return *c;
}

int64_t TUnidadeTrabalho::Executar(const QString& sql, TListaParametros parametros) {
    std::shared_ptr<TComando> avulso;
    return Preparar(sql, parametros, avulso).Executar(FTransacao);
}

std::optional<TRegistro> TUnidadeTrabalho::Registro(const QString& sql, TListaParametros parametros) {
    // Declared before the result so that it is destroyed after it.
    std::shared_ptr<TComando> avulso;
    TResultado r = Preparar(sql, parametros, avulso).Abrir(FTransacao);
    if (!r.Proximo()) return std::nullopt;
    TRegistro registro = r.Registro();
    r.Fechar();
    return registro;
}

QList<TRegistro> TUnidadeTrabalho::Linhas(const QString& sql, TListaParametros parametros) {
    std::shared_ptr<TComando> avulso;
    TResultado r = Preparar(sql, parametros, avulso).Abrir(FTransacao);
    QList<TRegistro> linhas;
    while (r.Proximo()) linhas.append(r.Registro());
    return linhas;
}

bool TUnidadeTrabalho::TabelaExiste(const QString& nome) {
    if (FComandos)
        if (const auto conhecida = FComandos->TabelaConhecida(nome)) return *conhecida;
    // Absence is remembered too: with a cache, a table created later on this connection is noticed
    // only after Limpar.
    const bool existe = Registro(SqlTabelaExiste, {{"N", nome}}).has_value();
    if (FComandos) FComandos->LembrarTabela(nome, existe);
    return existe;
}

TMemoriaVenda& TUnidadeTrabalho::Memoria(const QString& venda) {
    // Switching sales resets the whole memory in place: after Memoria("A") and then Memoria("B"),
    // MemoriaDe("A") is null and a reference kept from the first call describes B.
    if (FMemoria.Venda != venda) {
        FMemoria = {};
        FMemoria.Venda = venda;
    }
    return FMemoria;
}

const TMemoriaVenda* TUnidadeTrabalho::MemoriaDe(const QString& venda) const {
    // A fresh memory has an empty Venda, so without the first test an empty ID would match it.
    return !venda.isEmpty() && FMemoria.Venda == venda ? &FMemoria : nullptr;
}

void TUnidadeTrabalho::Confirmar() {
    // Counts go through the same transaction as the rows, so both are kept or lost together; if
    // recording raises, the commit is not reached.
    if (FControle)
        for (auto it = FInclusoes.cbegin(); it != FInclusoes.cend(); ++it)
            FControle->RegistrarInclusoes(FTransacao, it.key(), it.value());
    FInclusoes.clear();
    FTransacao.Confirmar();
}

void TUnidadeTrabalho::Desfazer() {
    if (FTransacao.Ativa()) FTransacao.Desfazer();
}

} // namespace Kestro::PDV::Vendas
