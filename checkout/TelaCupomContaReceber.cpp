/*
 * Loads the instalment plans and runs the dialog in which one is chosen and previewed as dated
 * instalments. A change of plan or of amount goes through one recalculation, which rebuilds the
 * instalment list, the grid and the total together, so what is confirmed is what was displayed.
 * Confirming first checks that list against the amount, and a refusal leaves the dialog open.
 * ShowParcelas ties the steps in their order: construct, set the amount, run modally, copy the
 * list out.
 */
#include "checkout/TelaCupomContaReceber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "checkout/FormatacaoTela.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/core/Excecao.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/Consulta.h"

namespace Kestro::PDV::Apresentacao {

using Pagamentos::TPlanoParcelamento;

namespace {
const QLocale LocalTela(QLocale::Portuguese, QLocale::Brazil);
}

// A NULL count or interval is read as 0, so a plan with incomplete data is still listed; what 0
// yields is left to CalcularParcelas.
QList<TPlanoParcelamento> CarregarPlanosParcelamento(BancoDados::TConexao& conexao) {
    QList<TPlanoParcelamento> planos;
    const Infraestrutura::TConsulta q = Infraestrutura::AbrirConsulta(
        conexao, QStringLiteral("SELECT ID_PARCELAMENTO, DESCRICAO, PRIMEIRA_AVISTA, DIFERENCA_1PARCELA, QT_PARCELA, "
                                "INTERVALO FROM TB_PARCELAMENTO ORDER BY ID_PARCELAMENTO"),
        {});
    for (const BancoDados::TRegistro& r : q.Registros()) {
        TPlanoParcelamento p;
        p.ID = r.Inteiro("ID_PARCELAMENTO");
        p.Descricao = r.Texto("DESCRICAO").trimmed();
        p.PrimeiraAVista = r.Texto("PRIMEIRA_AVISTA").trimmed();
        p.Diferenca1Parcela = r.Texto("DIFERENCA_1PARCELA").trimmed();
        p.Quantidade = r.Nulo("QT_PARCELA") ? 0 : r.Inteiro("QT_PARCELA");
        p.Intervalo = r.Nulo("INTERVALO") ? 0 : r.Inteiro("INTERVALO");
        planos.append(p);
    }
    return planos;
}

// The day in hoje is fixed here and reused by each recalculation, so due dates do not shift if the
// dialog stays open past midnight.
TFrmCupomContaReceber::TFrmCupomContaReceber(QWidget* dono, QList<TPlanoParcelamento> planos,
                                             const QString& estiloGrade, QDate hoje)
    : TFrmBasicoDialogo(dono, QStringLiteral("Contas a receber")), FPlanos(std::move(planos)), FHoje(hoje) {
    setObjectName(QStringLiteral("TFrmCupomContaReceber"));
    setWindowTitle(QStringLiteral("Contas a receber"));
    lblDescricaoTela->setText(QStringLiteral("Contas a receber"));
    auto* layout = new QVBoxLayout(Conteudo());
    auto* topo = new QFormLayout;
    edtParcelamento = new QComboBox(Conteudo());
    edtParcelamento->setObjectName(QStringLiteral("edtParcelamento"));
    for (const TPlanoParcelamento& p : FPlanos)
        edtParcelamento->addItem(p.Descricao, p.ID);
    // A combo box selects its first entry by itself when filled from empty. Going back to -1
    // leaves the first choice to showEvent, when the amount is already set.
    edtParcelamento->setCurrentIndex(-1);
    topo->addRow(QStringLiteral("Parcelamento"), edtParcelamento);
    layout->addLayout(topo);
    grdParcelas = new QTableWidget(0, 3, Conteudo());
    grdParcelas->setObjectName(QStringLiteral("grdParcelas"));
    grdParcelas->setHorizontalHeaderLabels(
        {QStringLiteral("Número "), QStringLiteral("Vencimento"), QStringLiteral("Valor da parcela")});
    grdParcelas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdParcelas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdParcelas->verticalHeader()->setVisible(false);
    grdParcelas->horizontalHeader()->setStretchLastSection(true);
    if (!estiloGrade.isEmpty()) grdParcelas->setStyleSheet(estiloGrade);
    layout->addWidget(grdParcelas);
    lblSemParcelas = new QLabel(QStringLiteral("< Nenhuma parcela informada >"), Conteudo());
    lblSemParcelas->setObjectName(QStringLiteral("lblSemParcelas"));
    lblSemParcelas->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblSemParcelas);
    lblTotalParcelas = new QLabel(Conteudo());
    lblTotalParcelas->setObjectName(QStringLiteral("lblTotalParcelas"));
    lblTotalParcelas->setAlignment(Qt::AlignRight);
    layout->addWidget(lblTotalParcelas);
    // Connected after the grid and labels exist: filling the combo above also changes its index,
    // and the handler would then write to null widgets. The direct call that follows draws the
    // empty state.
    connect(edtParcelamento, &QComboBox::currentIndexChanged, this,
            [this] { edtParcelamentoPropertiesEditValueChanged(); });
    edtParcelamentoPropertiesEditValueChanged();
}

// Before the dialog is shown no plan is selected, so this stores the amount and leaves the list
// empty; with a plan selected it splits the new amount at once.
void TFrmCupomContaReceber::SetValorTotal(Currency valor) {
    FValorTotal = valor;
    edtParcelamentoPropertiesEditValueChanged();
}

void TFrmCupomContaReceber::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // Selects a plan just when there is none, so showing the dialog again keeps the operator's
    // choice.
    if (edtParcelamento->currentIndex() < 0 && edtParcelamento->count() > 0)
        edtParcelamento->setCurrentIndex(0); // recalculates
    edtParcelamento->setFocus();
}

// The combo index doubles as the index in FPlanos because both were filled in the same order. An
// index of -1 gives no instalments: zero rows, the "none" label visible and a zero total. If the
// calculation returned 33.34, 33.33 and 33.33, the rows would be numbered 1 to 3 and the total
// would read 100.00.
void TFrmCupomContaReceber::edtParcelamentoPropertiesEditValueChanged() {
    FParcelas.clear();
    const int i = edtParcelamento->currentIndex();
    if (i >= 0 && i < FPlanos.size())
        FParcelas = Pagamentos::CalcularParcelas(FPlanos[i], FValorTotal, FHoje);
    Currency total;
    // The rows must exist before setItem can fill them; shrinking the count also deletes the items
    // of the rows dropped. The grid owns the items it is given.
    grdParcelas->setRowCount(int(FParcelas.size()));
    for (int l = 0; l < FParcelas.size(); ++l) {
        const Vendas::TParcelaCrediario& p = FParcelas[l];
        total += p.Valor;
        auto* valor = new QTableWidgetItem(FormatarMoedaTela(p.Valor, LocalTela));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdParcelas->setItem(l, 0, new QTableWidgetItem(QString::number(l + 1)));
        grdParcelas->setItem(l, 1, new QTableWidgetItem(p.Vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        grdParcelas->setItem(l, 2, valor);
    }
    lblSemParcelas->setVisible(FParcelas.isEmpty());
    lblTotalParcelas->setText(FormatarMoedaTela(total, LocalTela));
}

void TFrmCupomContaReceber::btnConfirmarClick() {
    try {
        Pagamentos::ConferirParcelas(FParcelas, FValorTotal);
    } catch (const Kestro::Exception& e) {
        // Focus is placed before the message opens, so the operator returns to the plan selector
        // when there is nothing to confirm. The return skips the base handler, and the dialog
        // stays open.
        if (FParcelas.isEmpty() || FValorTotal <= Currency()) edtParcelamento->setFocus();
        Kestro::Mensagens::TMensagemControl::ShowErro(e.Mensagem());
        return;
    }
    TFrmBasicoDialogo::btnConfirmarClick();
}

bool TFrmCupomContaReceber::ShowParcelas(QWidget* dono, const QList<TPlanoParcelamento>& planos,
                                         const QString& estiloGrade, Currency valorTotal,
                                         QList<Vendas::TParcelaCrediario>& parcelas) {
    // Cleared before anything else, so a cancelled dialog cannot leave instalments of an earlier
    // call in the caller's list.
    parcelas.clear();
    TFrmCupomContaReceber tela(dono, planos, estiloGrade);
    tela.SetValorTotal(valorTotal);
    if (tela.exec() != Kestro::Mensagens::mrOk) return false;
    parcelas = tela.Parcelas();
    return true;
}

} // namespace Kestro::PDV::Apresentacao
