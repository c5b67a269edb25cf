#pragma once
// The checkout's import of DAVs and pre-sales: the chosen documents become
// one batch of items, checked against the catalogue and the stock, linked to
// the sale and applied as ONE command under a key chosen in advance. An
// import whose outcome is uncertain (a failure that is not a sale-rule
// refusal) stays pending and is repeated with the same key before anything
// else is imported, so that an origin is never imported twice.
//
// Threads: main thread.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"
#include "sale/InclusaoItemCheckout.h"
#include "sale/origens/OrigensComerciais.h"

namespace Kestro::PDV::Vendas {

struct TLoteImportacaoOrigem {
    TVinculosVenda Vinculos;
    TConsumidorVenda Consumidor;
    QList<TItemVenda> Itens;
};

// Running totals per product ("P:<id>") and grid variation ("G:<id>:<grade>") of one batch.
class TEstoqueImportacaoOrigem {
public:
    void AcumularProduto(int produto, Currency quantidade, Currency disponivel, bool exigirSaldo);
    void AcumularGrade(int produto, int64_t grade, Currency quantidade, Currency disponivel, bool exigirSaldo);

private:
    void Acumular(const QString& chave, const QString& descricao, Currency quantidade, Currency disponivel,
                  bool exigirSaldo);
    QHash<QString, Currency> FQuantidades;
};

using TLerDocumentoOrigem =
    std::function<TDocumentoOrigemComercial(const QString& tipo, int id, const TEnriquecerItemLoteOrigem& enriquecer)>;
using TEnriquecerItemOrigem = std::function<void(TItemVenda& item, TEstoqueImportacaoOrigem& estoque)>;
using TRecuperarVendaOrigem = std::function<TDadosVenda(const QString& venda)>;
using TImportarOrigemCheckout =
    std::function<TDadosVenda(const QString& venda, const QString& comando, int revisao, const TVinculosVenda& vinculos,
                              const TConsumidorVenda& consumidor, const QList<TItemVenda>& itens)>;

class TImportacaoOrigemCheckout {
public:
    explicit TImportacaoOrigemCheckout(std::function<QString()> gerarComando);  // missing: "GerarComando"

    [[nodiscard]] bool Pendente() const { return !FComando.isEmpty(); }
    [[nodiscard]] const QString& Comando() const { return FComando; }
    [[nodiscard]] const QString& Venda() const { return FVenda; }

    void Preparar(const TDadosVenda& venda, const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                  const QList<TItemVenda>& itens);
    // A rule refusal (EVenda, EConflitoVenda) clears the import; any other failure keeps it pending.
    TDadosVenda Executar(const TImportarOrigemCheckout& importar, const QString& venda);
    void ProjetarImportacaoPendente(const TImportarOrigemCheckout& importar, const QString& venda,
                                    const std::function<void(const TDadosVenda&)>& projetar);
    void ConfirmarVisualizacao();

private:
    std::function<QString()> FGerarComando;
    QString FVenda;
    QString FComando;
    int FRevisao = 0;
    TVinculosVenda FVinculos;
    TConsumidorVenda FConsumidor;
    QList<TItemVenda> FItens;
};

// The import action: nothing while one runs; a pending import is only
// confirmed; otherwise the state check, then the selection and import.
// Failures other than the silent abort go to the reporter; the refresh always runs.
void ExecutarImportacaoOrigemCheckout(TImportacaoOrigemCheckout* comando, const std::function<void()>& confirmar,
                                      const std::function<void()>& verificarEstado,
                                      const std::function<void()>& selecionarEImportar,
                                      const std::function<void(const QString&)>& reportar,
                                      const std::function<void()>& atualizar, bool& executando);

// The batch over the sale: its links and consumer first, then each origin in
// the order chosen (EVenda "DAV ja importado nesta venda; use os itens
// gravados", "Pre-venda ja importada nesta venda; use os itens gravados",
// "Venda ja vinculada a outra pre-venda").
[[nodiscard]] TLoteImportacaoOrigem MontarLoteImportacaoOrigem(const TDadosVenda& venda, const QString& tipo,
                                                               const QList<int>& ids, const TLerDocumentoOrigem& ler,
                                                               const TEnriquecerItemOrigem& enriquecer,
                                                               const QString& cnpjEmpresa);

// The grid chosen for an origin item (the grid dialog): false when not
// confirmed; the grid rows and the stock of each variation.
using TSelecionarGradeOrigem = std::function<bool(const TItemVenda& item, QList<TGradeItemVenda>& grade,
                                                  std::function<Currency(int64_t)>& estoque)>;

// One origin item completed from its product: checks, rate and production
// from the catalogue, stock accumulated, grid chosen, fiscal data captured.
void EnriquecerItemImportado(TItemVenda& item, TEstoqueImportacaoOrigem& estoque, const TProdutoOrigemCheckout& produto,
                             bool exigirSaldo, const std::function<QString(int produto, const QString& codigo)>& capturarFiscal,
                             const TSelecionarGradeOrigem& selecionarGrade);

// The sale the import goes to: the selected one read again; otherwise the
// terminal's sale in progress or a new one, then selected. EVenda
// "Importacao exige venda em edicao".
struct TObtencaoVendaOrigem {
    std::function<QString()> VendaSelecionada;
    TRecuperarVendaOrigem Recuperar;
    std::function<bool(TDadosVenda&)> Retomar;
    std::function<TDadosVenda()> AbrirVendaOrigem;
    std::function<void(const TDadosVenda&)> Selecionar;
};
[[nodiscard]] TDadosVenda ObterVendaParaImportacao(const TObtencaoVendaOrigem& obter);

// A pending item reading of a sale still open blocks the import
// (EConflitoVenda); one of a concluded or cancelled sale is dropped.
void ResolverInclusaoPendente(TInclusaoItemCheckout* inclusao, const TRecuperarVendaOrigem& recuperar);

struct TPreparoImportacaoOrigem {
    TImportacaoOrigemCheckout* Comando = nullptr;    // created by the caller when missing
    TInclusaoItemCheckout* InclusaoPendente = nullptr;  // may be null
    QString Tipo;
    TEnriquecerItemOrigem Enriquecer;
    TLerDocumentoOrigem Ler;
    QString CNPJEmpresa;
    TObtencaoVendaOrigem Obter;
    std::function<void()> Confirmar;
    std::function<void()> VerificarEstado;
};
void PrepararImportacaoOrigem(const TPreparoImportacaoOrigem& preparo, const QList<int>& ids);

} // namespace Kestro::PDV::Vendas
