#pragma once
// "Contas a receber": the operator picks a store-credit plan (TB_PARCELAMENTO)
// and sees the amount split into dated instalments. Main thread only; lives
// for one ShowParcelas call.
#include <QDate>
#include <QList>

#include "checkout/fechamento/ParcelamentoCrediario.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Conexao.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace Kestro::PDV::Apresentacao {

// The plans of the local database, by ID_PARCELAMENTO.
[[nodiscard]] QList<Pagamentos::TPlanoParcelamento> CarregarPlanosParcelamento(BancoDados::TConexao& conexao);

class TFrmCupomContaReceber : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCupomContaReceber(QWidget* dono, QList<Pagamentos::TPlanoParcelamento> planos, const QString& estiloGrade,
                          QDate hoje = Kestro::Relogio::Hoje());

    // True with the instalments in the order shown when confirmed; false and
    // an empty list otherwise.
    [[nodiscard]] static bool ShowParcelas(QWidget* dono, const QList<Pagamentos::TPlanoParcelamento>& planos,
                                           const QString& estiloGrade, Currency valorTotal,
                                           QList<Vendas::TParcelaCrediario>& parcelas);

    void SetValorTotal(Currency valor);
    [[nodiscard]] Currency ValorTotal() const { return FValorTotal; }
    [[nodiscard]] const QList<Vendas::TParcelaCrediario>& Parcelas() const { return FParcelas; }

    QComboBox* edtParcelamento = nullptr;
    QTableWidget* grdParcelas = nullptr;
    QLabel* lblSemParcelas = nullptr;
    QLabel* lblTotalParcelas = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    void edtParcelamentoPropertiesEditValueChanged();

    QList<Pagamentos::TPlanoParcelamento> FPlanos;
    QList<Vendas::TParcelaCrediario> FParcelas;
    Currency FValorTotal;
    QDate FHoje;
};

} // namespace Kestro::PDV::Apresentacao
