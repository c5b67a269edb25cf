#pragma once
// The customer receivables of the back office at the checkout (F6): the open
// titles with today's interest and discounts, received through the payment
// dialog as one customer-receipt cash operation with its printed proof; a
// receipt whose proof did not print is resumed, never registered twice.
// Main thread only; each screen lives for one Show call.
#include <QDate>
#include <QList>

#include "checkout/ContasReceberCliente.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace Kestro::PDV::Pagamentos {

class TFrmClienteContaReceber : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmClienteContaReceber(QWidget* dono, const TContextoTelaContasReceber& contexto,
                            QDate hoje = Kestro::Relogio::Hoje());

    // Chooses the customer, loads and shows the screen; an unreachable back
    // office is logged and warned about. LimparCliente runs whenever a
    // customer was chosen.
    static void ShowContaReceberCliente(QWidget* dono, const TContextoTelaContasReceber& contexto);

    // Loads the customer and its open titles (errors: "Cliente "%d" não
    // encontrado!", "Nenhum conta a receber aberta encontrada para o cliente informado!").
    void SetIdCliente(int cliente);

    [[nodiscard]] int TotalSelecionados() const;
    [[nodiscard]] Currency ValorTotalOriginal() const;
    [[nodiscard]] Currency ValorTotalJuros() const;
    [[nodiscard]] Currency ValorTotalDescontos() const;
    [[nodiscard]] Currency ValorTotalGeral() const;
    [[nodiscard]] const QList<TTituloReceber>& Titulos() const { return FTitulos; }
    [[nodiscard]] const QString& EstadoRecibo() const { return FEstadoRecibo; }
    [[nodiscard]] bool RecebimentoPreparado() const { return FRecebimentoPreparado; }

    QTabWidget* pgcCliente = nullptr;
    QLabel* lblNomeCliente = nullptr;
    QLabel* lblDocumentoCliente = nullptr;
    QLabel* lblObservacao = nullptr;
    QLabel* lblInformacoes = nullptr;
    QTableWidget* grdTitulos = nullptr;
    QLabel* lblSelecionados = nullptr;
    QLabel* lblTotalOriginal = nullptr;
    QLabel* lblTotalJuros = nullptr;
    QLabel* lblTotalDescontos = nullptr;
    QLabel* lblTotalGeral = nullptr;
    QPushButton* btnReceber = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    void AtualizarSelecao();
    void Receber();
    void PrepararNovoRecebimento();
    void ExecutarRecebimento();
    [[nodiscard]] QList<TTituloReceber> Selecionados() const;

    TContextoTelaContasReceber FContexto;
    QDate FHoje;
    int FCliente = 0;
    QString FNomeFantasia;
    QList<TTituloReceber> FTitulos;
    Caixa::TPedidoOperacaoCaixa FPedidoRecebimento;
    bool FRecebimentoPreparado = false;
    bool FRecebimentoEmAndamento = false;
    bool FRecebimentoAbrirGaveta = false;
    bool FPossuiRecibosPendentes = false;
    QString FEstadoRecibo;
};

// "Receber parcelas": the payment form and the value handed over.
class TFrmClienteContaReceberPagamento : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmClienteContaReceberPagamento(QWidget* dono, const TContextoPagamentoContaCliente& contexto);

    // Cleared, and filled only when confirmed.
    [[nodiscard]] static TCliPagtoRet ShowPagamento(Currency valorAReceber, QWidget* dono,
                                                    const TContextoPagamentoContaCliente& contexto);

    void SetValorAReceber(Currency valor);
    [[nodiscard]] const TCliPagtoRet& Resultado() const { return FResultado; }

    QComboBox* edtFormaPagamento = nullptr;
    QLineEdit* edtValorTotal = nullptr;
    QLineEdit* edtValorPago = nullptr;
    QLabel* lblTroco = nullptr;
    QLabel* lblValorTroco = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    struct TForma {
        int ID = 0;
        QString Descricao;
        int Tipo = 0;
        bool PermitirTroco = false;
        Currency MaximoTroco;
    };
    void AtualizarTroco();
    void Confirmar();

    TContextoPagamentoContaCliente FContexto;
    QList<TForma> FFormas;
    Currency FValorAReceber;
    TCliPagtoRet FResultado;
};

} // namespace Kestro::PDV::Pagamentos
