#pragma once
// For the helper processes of the interruption tests: a sale store that
// stops for good right after the command whose key starts with the prefix
// was committed. It prints the prefix on its own line and waits to be killed.
#include <QThread>
#include <cstdio>
#include <memory>

#include "foundation/database/Conexao.h"
#include "sale/ArmazenamentoVenda.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {

class TArmazenamentoInterrompido final : public IArmazenamentoVenda {
public:
    TArmazenamentoInterrompido(std::shared_ptr<IArmazenamentoVenda> interno, QString prefixo)
        : FInterno(std::move(interno)), FPrefixo(std::move(prefixo)) {}
    TDadosVenda Criar(const TDadosVenda& d) override { return FInterno->Criar(d); }
    TDadosVenda CriarIntegrada(const TDadosVenda& d, const QString& a) override { return FInterno->CriarIntegrada(d, a); }
    TDadosVenda ReabrirAntesEnvio(const TPedidoReaberturaVenda& p) override { return FInterno->ReabrirAntesEnvio(p); }
    TDadosVenda Carregar(const QString& id) override { return FInterno->Carregar(id); }
    QList<TDadosVenda> EmAndamento(int terminal) override { return FInterno->EmAndamento(terminal); }
    TDadosVenda Alterar(const QString& id, const QString& chave, const QString& assinatura,
                        const TAlteracaoVenda& acao) override {
        TDadosVenda d = FInterno->Alterar(id, chave, assinatura, acao);
        if (chave.startsWith(FPrefixo + u':')) {
            std::printf("%s\n", qPrintable(FPrefixo));
            std::fflush(stdout);
            for (;;) QThread::sleep(60);
        }
        return d;
    }

private:
    std::shared_ptr<IArmazenamentoVenda> FInterno;
    QString FPrefixo;
};

// The sale service over the real store of that database file, stopping after the prefix's command.
inline std::shared_ptr<TServicoVendas> ServicoInterrompido(const QString& banco, const QString& prefixo) {
    BancoDados::TParametrosConexao p;
    p.Banco = banco;
    auto conexao = std::make_shared<BancoDados::TConexao>(p);
    conexao->Abrir();
    auto loja = std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr, CadeiaProjecao(true));
    return std::make_shared<TServicoVendas>(std::make_shared<TArmazenamentoInterrompido>(loja, prefixo));
}

} // namespace Kestro::PDV::Vendas::Teste
