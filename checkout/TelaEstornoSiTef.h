#pragma once
// "Estornar pagamento SiTef": reverses one approved SiTef payment of a sale
// still in payment, or resumes a reversal left pending. It lists only what
// can be reversed (payments holding their SiTef authorisation), checks that
// the payment did not change since it was listed, runs the reversal and
// closes with mrOk only when a reload shows the payment cancelled: never on
// the reversal's own answer. Main thread, modal; the supervisor is asked at
// most once.
//
// Errors: EArgumentException "Dependencias do estorno obrigatorias" at
// construction; EVenda "Estorno exige a mesma venda ainda em pagamento" when
// the first load fails; later failures are shown in Resultado.
#include <QList>
#include <QString>
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "sale/DadosVenda.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace Kestro::PDV::Apresentacao {

class TFrmEstornoSiTefPagamento : public TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmEstornoSiTefPagamento(QWidget* dono, const QString& venda, std::function<Vendas::TDadosVenda()> ler,
                              std::function<bool()> autorizar,
                              std::function<void(const QString& pagamento, const QString& motivo)> estornar);

    void Executar();
    void Fechar();
    [[nodiscard]] const QList<Vendas::TPagamentoVenda>& Listados() const { return FPagamentos; }
    [[nodiscard]] bool Processando() const { return FProcessando; }

    QComboBox* Pagamento = nullptr;
    QPlainTextEdit* Motivo = nullptr;
    QCheckBox* Conferido = nullptr;
    QLabel* Resultado = nullptr;
    QPushButton* FConfirmar = nullptr;
    QPushButton* FFechar = nullptr;

protected:
    bool FormCloseQuery() override;

private:
    void btnConfirmarClick() override { Executar(); }
    void btnCancelarClick() override { Fechar(); }
    void Carregar();
    void Selecao();
    [[nodiscard]] Vendas::TDadosVenda LerMesmaVenda(const QString& mensagem);
    [[nodiscard]] int Indice() const;

    std::function<Vendas::TDadosVenda()> FCarregar;
    std::function<bool()> FAutorizar;
    std::function<void(const QString&, const QString&)> FEstornar;
    QString FVenda;
    QList<Vendas::TPagamentoVenda> FPagamentos;
    bool FProcessando = false;
    bool FAutorizado = false;
};

} // namespace Kestro::PDV::Apresentacao
