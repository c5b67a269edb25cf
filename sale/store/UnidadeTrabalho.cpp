#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

using namespace BancoDados;

TComando& TComandosPreparados::Comando(const QString& sql) {
    auto it = FComandos.find(sql);
    if (it == FComandos.end()) it = FComandos.insert(sql, std::make_shared<TComando>(FConexao, sql));
    return **it;
}

TUnidadeTrabalho::TUnidadeTrabalho(TConexao& conexao, TComandosPreparados* comandos)
    : FConexao(conexao), FComandos(comandos), FTransacao(conexao.IniciarTransacao(TOpcoesTransacao::Padrao())) {}

TUnidadeTrabalho::~TUnidadeTrabalho() = default; // the transaction's guard rolls back

TComando& TUnidadeTrabalho::Preparar(const QString& sql, TListaParametros parametros,
                                     std::shared_ptr<TComando>& avulso) {
    TComando* c = nullptr;
    if (FComandos) {
        c = &FComandos->Comando(sql);
        c->LimparParametros();
        FComandos->ContarExecucao();
    } else {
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

void TUnidadeTrabalho::Confirmar() { FTransacao.Confirmar(); }

void TUnidadeTrabalho::Desfazer() {
    if (FTransacao.Ativa()) FTransacao.Desfazer();
}

} // namespace Kestro::PDV::Vendas
