#pragma once
// "Histórico de cancelamentos": the concluded and cancelled sales of the
// terminal over a period, from which the operator opens the cancellation of
// one (also one concluded days ago, or one whose cancellation must be
// resumed). It knows no database: it is given a search and an open closure.
// It stays open while cancellations are opened one after another and
// reloads after each. Main thread, modal.
#include <QDate>
#include <QList>
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "sale/store/ConsultaVendas.h"

class QDateEdit;
class QLabel;
class QTreeWidget;

namespace Kestro::PDV::Cancelamento {

using TBuscarVendasCancelamento = std::function<QList<Vendas::TResumoVendaPDV>(const QDate& inicio, const QDate& fim)>;
// Opens the sale's cancellation; true when the sale ended cancelled.
using TAbrirVendaCancelamento = std::function<bool(const QString& venda)>;

class TFrmHistoricoCancelamentoVenda : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmHistoricoCancelamentoVenda(QWidget* dono, TBuscarVendasCancelamento consultar, TAbrirVendaCancelamento abrir);

    // Creates the history owned by `dono`, searches once, shows it modally;
    // true when some opened cancellation ended with the sale cancelled.
    static bool Exibir(QWidget* dono, TBuscarVendasCancelamento consultar, TAbrirVendaCancelamento abrir);

    void Buscar();
    void Abrir();
    void Fechar();
    [[nodiscard]] bool Alterou() const { return FAlterou; }
    [[nodiscard]] const QList<Vendas::TResumoVendaPDV>& Dados() const { return FDados; }

    QDateEdit* FInicio = nullptr;
    QDateEdit* FFim = nullptr;
    QPushButton* btnBuscar = nullptr;
    QTreeWidget* FLista = nullptr;
    QLabel* FResumo = nullptr;

protected:
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

private:
    void btnConfirmarClick() override { Abrir(); }
    void btnCancelarClick() override { Fechar(); }

    TBuscarVendasCancelamento FConsultar;
    TAbrirVendaCancelamento FAbrir;
    QList<Vendas::TResumoVendaPDV> FDados;
    bool FOcupada = false;
    bool FAlterou = false;
};

} // namespace Kestro::PDV::Cancelamento
