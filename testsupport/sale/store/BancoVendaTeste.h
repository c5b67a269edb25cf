#pragma once
// A fresh migrated database per test with a small register (terminal 3 with
// its day open, products, payment means), the sale service over the real
// store with the full projection chain, and readers for the assertions.
#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/EstoqueVenda.h"
#include "sale/store/TributosCupom.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Vendas::Teste {

inline constexpr int Terminal = 3;
inline constexpr int Operador = 7;
// Movement day of the fixture (TB_ECF_MOVIMENTO.DATA_ATUAL).
inline QDate DiaMovimento() { return QDate(2026, 3, 20); }

using Kestro::Teste::ModeloEsquema;

// The NFC-e item assembly as the tax projection sees it, over a small fiscal
// snapshot {"cfop","orig","cst","aliq"}: ICMS on the item total.
TTributosItemCupom PreencherTributosTeste(const TItemVenda& item, const QDateTime& emissao, bool mei, bool simples);
// Instalments kept in the payment's recovery data: {"parcelas":[{"vencimento","valor"}]}.
QList<TParcelaCrediario> ParcelasTeste(const TPagamentoVenda& pagamento);

// An item with the fiscal snapshot the test filler reads.
TItemVenda ItemFiscal(const QString& id, const char* quantidade, const char* unitario, int32_t produto = 10);

struct TOpcoesLoja {
    bool Projecao = true;
    bool AdiarFiscal = true;
    std::shared_ptr<IValidadorCancelamentoTransacional> Cancelamento;
    TValidarNovaVenda ValidarNovaVenda;
    // Wraps the projection chain (hooks for races and interruptions).
    std::function<std::shared_ptr<IProjecaoVendaTransacional>(std::shared_ptr<IProjecaoVendaTransacional>)> Envolver;
    // The row-count control of the fiscal tables the store keeps in step.
    std::shared_ptr<const Fiscal::TControleInEx> Controle;
};

// The projection chain the composition builds.
std::shared_ptr<IProjecaoVendaTransacional> CadeiaProjecao(bool adiarFiscal);
// For the helper processes of the interruption tests: the sale service over
// the real store of that database file, as the program builds it.
inline std::shared_ptr<TServicoVendas> ServicoDoArquivo(const QString& banco) {
    BancoDados::TParametrosConexao p;
    p.Banco = banco;
    auto conexao = std::make_shared<BancoDados::TConexao>(p);
    conexao->Abrir();
    return std::make_shared<TServicoVendas>(
        std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr, CadeiaProjecao(true)));
}

class FixtureVenda : public ::testing::Test {
protected:
    void SetUp() override;
    // Where the fixture's database lives and how it is reached: a fresh
    // embedded one by default (a test over the loopback server overrides both).
    virtual Kestro::Teste::TBancoTeste CriarBanco();
    virtual BancoDados::TParametrosConexao ParametrosBanco() const;
    // True in a process that takes another one's world over: its database is
    // already filled (CriarBanco gives it), nothing is added to it.
    virtual bool MundoTomado() const { return false; }

    // A store and a service over a new connection of the fixture's database.
    struct TLoja {
        std::shared_ptr<BancoDados::TConexao> Conexao;
        std::shared_ptr<TArmazenamentoVendaFireDAC> Armazenamento;
        std::shared_ptr<TServicoVendas> Servico;
    };
    TLoja NovaLoja(const TOpcoesLoja& opcoes = {});

    // Runs SQL on the reading connection in a transaction of its own.
    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {});
    BancoDados::TValor Valor(const QString& sql, BancoDados::TListaParametros parametros = {});
    int Contar(const QString& tabela, const QString& filtro = {}, BancoDados::TListaParametros parametros = {});
    Currency Estoque(int produto);

    // Opening, items, cash payment of `dinheiro` and conclusion; returns the sale.
    TDadosVenda VendaConcluida(TServicoVendas& servico, const QString& id, const QList<TItemVenda>& itens,
                               const char* dinheiro, bool fiscal, int* comandos = nullptr);
    void PagarDinheiro(TServicoVendas& servico, const QString& id, const QString& pagamento, const char* valor,
                       int finalizadora = 1);

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<BancoDados::TConexao> FLeitura;
    QDateTime FAgora;
    TLoja FLoja;
};

} // namespace Kestro::PDV::Vendas::Teste
