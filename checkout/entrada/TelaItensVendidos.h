#pragma once
// The dialogs over items already sold: the discount on one item and the
// cancellation of one item. They change no table themselves: each acts
// through closures that reach the sale command service, and both stay open
// for further items until "Voltar". Main thread only; shown modally.
#include <QBrush>
#include <QList>
#include <functional>
#include <memory>

#include "checkout/entrada/ItemSelecionadoCheckout.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "sale/DadosVenda.h"

class QPlainTextEdit;

namespace Kestro::PDV::Apresentacao {

namespace Interno {
class TListaItensCupom;
}

// Given by the main window.
struct TContextoDescontoItemVendido {
    std::function<QList<Vendas::TLinhaItemCupom>()> ItensCupom;
    std::function<QString()> VendaSelecionada;
    std::function<Vendas::TDadosVenda(const QString& venda)> RecuperarVenda;
    // (sale, command key, item ID, expected revision, discount, surcharge):
    // TServicoVendas::DefinirAjusteItem.
    std::function<void(const QString& venda, const QString& comando, const QString& item, int32_t revisao,
                       Currency desconto, Currency acrescimo)>
        DefinirAjuste;
    std::shared_ptr<Comercial::IDescontoComercial> Desconto;    // the discount being typed
    std::shared_ptr<Comercial::IAcrescimoComercial> Acrescimo;
    std::function<void()> AtualizarVenda;
};

class TFrmDescontoItemVendido : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmDescontoItemVendido(QWidget* Dono, TContextoDescontoItemVendido Contexto);
    ~TFrmDescontoItemVendido() override;

    // The adjustment prepared and not yet applied (empty Comando: none).
    [[nodiscard]] const Vendas::TAjusteItemCheckout& AjustePendente() const { return FAjuste; }
    Interno::TListaItensCupom* Lista = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    void AplicarDescontoComercial();

    TContextoDescontoItemVendido FContexto;
    QString FVenda;
    int FNumero = 0;
    int32_t FProduto = 0;
    Vendas::TAjusteItemCheckout FAjuste;
};

// How a cancelled row of an item grid is painted.
struct TEstiloLinhaGrade {
    QString CorTexto = QStringLiteral("#9A9A9A");
    bool Riscado = true;
};

// Given by the main window.
struct TContextoTelaCancelarItem {
    std::function<QList<Vendas::TLinhaItemCupom>()> ItensCupom;
    TEstiloLinhaGrade EstiloCancelado; // the rows of cancelled items
    std::function<QString()> VendaSelecionada;
    std::function<bool()> Autorizar;  // supervisor authorisation
    // (sale, item number, product): TServicoVendas::CancelarItemSelecionado.
    std::function<void(const QString& venda, int numero, int32_t produto)> Cancelar;
    std::function<void()> AtualizarVenda;
};

class TFrmCupomItemCancelar : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCupomItemCancelar(QWidget* Dono, TContextoTelaCancelarItem Contexto);
    ~TFrmCupomItemCancelar() override;

    [[nodiscard]] bool OcorreuCancelamento() const { return FOcorreuCancelamento; }
    Interno::TListaItensCupom* Lista = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    TContextoTelaCancelarItem FContexto;
    bool FOcorreuCancelamento = false;
};

// Requires a selected sale (EVenda "Selecione uma venda persistida para
// cancelar itens"), then the count the window gives.
[[nodiscard]] int QuantidadeItensParaCancelar(const QString& vendaSelecionada, const std::function<int()>& contar);

// The note of an item (at most 300 characters). Main thread only.
class TFrmObservacaoItem : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    explicit TFrmObservacaoItem(QWidget* Dono);
    // The typed note when confirmed; a cancelled dialog gives none.
    [[nodiscard]] static std::optional<QString> Exibir(QWidget* Dono);
    [[nodiscard]] QString Observacao() const { return FObservacao; }

    static constexpr int TamanhoMaximo = 300;
    QPlainTextEdit* memObservacao = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    QString FObservacao;
};

} // namespace Kestro::PDV::Apresentacao
