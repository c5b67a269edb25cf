#pragma once
// The handlers of the main window's actions: each with its precondition and
// failure style (A: focus the entry and show the error unless it is an
// abort; B: show the error; C: the window's exception handler; "reported":
// the import's reporter). An action whose screen belongs to a part of the
// system that is not there keeps the window's "<caption> indisponivel nesta
// versao".
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "checkout/TelaPrincipal.h"
#include "checkout/origens/ImportacaoOrigemCheckout.h"

namespace Kestro::PDV::Apresentacao {

// What the window's records do not hold.
struct TDependenciasAcoesTela {
    std::function<QString()> UltimoItem;             // the last sold entry (item entry); empty: none
    Vendas::TInclusaoItemCheckout* InclusaoPendente = nullptr;  // the item entry's pending inclusion
    std::function<QString()> GerarComando;           // command keys; a new GUID when empty
    // The operator's cancellation of an open pre-sale (CancelarPreVendaAberta
    // of the back office); empty: the cash register's.
    std::function<void(int preVenda)> CancelarPreVenda;
};

class TAcoesTelaPrincipal : public QObject {
    Q_OBJECT
public:
    TAcoesTelaPrincipal(TFrmKestroVevUVU& tela, TDependenciasAcoesTela dependencias);
    // Plugs every handler this part provides into the window (DefinirAcao).
    void Configurar();

    [[nodiscard]] Vendas::TImportacaoOrigemCheckout* ImportacaoOrigem() const { return FImportacao.get(); }
    // The origin import of the window (flow 5): "DAV" or "PREVENDA" ids.
    void ImportarOrigensComerciais(const QString& tipo, const QList<int>& ids);

private:
    void EstiloA(const std::function<void()>& f);
    void EstiloB(const std::function<void()>& f);
    void EstiloC(const std::function<void()>& f);
    void ExecutarComandoImportacaoOrigem(const std::function<void()>& corpo);
    void ConfirmarImportacaoOrigem();
    void EnriquecerItemOrigem(Vendas::TItemVenda& item, Vendas::TEstoqueImportacaoOrigem& estoque);
    void ExigirCaixaLivre();
    [[nodiscard]] Vendas::TInclusaoItemCheckout* InclusaoPendente() const;
    Caixa::TMovimentacoesCaixaPDV& Movimentacoes() const;

    TFrmKestroVevUVU& FTela;
    TDependenciasAcoesTela FDependencias;
    std::unique_ptr<Vendas::TImportacaoOrigemCheckout> FImportacao;
    bool FImportandoOrigem = false;
    bool FImprimindoFechamento = false;
    bool FIntermediadoresAberto = false;
    bool FAnaliseEConfAberta = false;
};

} // namespace Kestro::PDV::Apresentacao
