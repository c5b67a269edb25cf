#pragma once
// The size/colour grid of a product: the operator types the quantity of each
// variation; confirming returns the variations with a positive quantity (in
// table order) and their sum. Main thread only; the caller reads the results
// and frees the dialog.
#include <QList>
#include <memory>

#include "foundation/forms/TelaBaseDialogo.h"
#include "sale/DadosVenda.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

class QLabel;
class QTableView;

namespace Kestro::PDV::Apresentacao::Interno {
class TModeloGrade;
}

namespace Kestro::PDV::Vendas {

class TFrmProdutoGrade : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    // Loads every variation of the product.
    TFrmProdutoGrade(QWidget* Dono, TConsultaProdutoFireDAC& Consulta, int32_t Produto,
                     const QString& DescricaoProduto);
    ~TFrmProdutoGrade() override;

    // Creates, shows modally and returns the dialog already closed (freed
    // here only when showing fails).
    [[nodiscard]] static std::unique_ptr<TFrmProdutoGrade> ExibirSelecao(QWidget* Dono,
                                                                         TConsultaProdutoFireDAC& Consulta,
                                                                         int32_t Produto,
                                                                         const QString& DescricaoProduto,
                                                                         int& ModalResultado);

    // The sum of the selection once a grid was set, else the footer's sum.
    [[nodiscard]] Currency Quantidade() const;
    [[nodiscard]] const QList<TGradeItemVenda>& SelecaoGrade() const { return FSelecaoGrade; }
    [[nodiscard]] bool GradeSetada() const { return FGradeSetada; }
    // Stock of a variation, or EVenda when the product has no such variation.
    [[nodiscard]] Currency EstoqueGrade(int64_t IDGrade) const;

    QTableView* gridGrade = nullptr;
    QLabel* lblTotalQuantidade = nullptr;

protected:
    void btnConfirmarClick() override;
    bool FormKeyDown(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    // Posts a cell still being edited; false when it could not be posted.
    bool ConfirmarEdicao();
    void MontarSelecaoGrade();
    void AtualizarTotal();
    [[nodiscard]] bool GradeComFoco() const;

    int32_t FProduto = 0;
    QString FDescricaoProduto;
    Currency FQuantidade;
    bool FGradeSetada = false;
    QList<TGradeItemVenda> FSelecaoGrade;
    Apresentacao::Interno::TModeloGrade* FModelo = nullptr;
};

} // namespace Kestro::PDV::Vendas
