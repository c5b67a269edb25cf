#pragma once
// "Cancelamento de venda concluída": the supervisor's window for cancelling
// one historic NFC-e of this terminal. The justification, the fiscal run (run
// again until the proof is there), the TEF reversals bound to the original
// card transactions, the manual returns and the commercial conclusion; every
// rule is the port's, the window checks only its input and keeps one
// operation at a time. Errors are lines of the result memo with the
// operation's prefix; it cannot close while busy. Main thread only.
#include "cancellation/historic/telas/TelaCancelamentoHistorico.h"
#include "foundation/forms/TelaBaseBranca.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kestro::PDV::Cancelamento {

class TFrmCancelamentoHistoricoPDV : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // EArgumentNilException "Tela".
    TFrmCancelamentoHistoricoPDV(QWidget* Dono, ITelaCancelamentoHistorico* Tela);

    // Whether anything was written; false without opening when `Autorizar` refuses.
    static bool Exibir(ITelaCancelamentoHistorico* Tela, int Terminal, const QDateTime& Emissao);

    void Abrir(int Terminal, const QDateTime& Emissao);
    void Processar();
    void AtualizarClick();
    void ConciliarClick();
    void DevolverClick();
    void AdministrarClick();
    void ConcluirClick();

    [[nodiscard]] bool Alterou() const { return FAlterou; }

    QLabel* lblSubtituloCancelamento = nullptr;
    QPlainTextEdit* JustificativaCancelamento = nullptr;
    QPushButton* FProcessar = nullptr;
    QPushButton* ConcluirCancelamentoComercial = nullptr;
    QLabel* SituacaoConclusaoComercial = nullptr;
    QComboBox* TransacaoOriginal = nullptr;
    QComboBox* PagamentoOriginal = nullptr;
    QComboBox* ComprovacaoAdministrativa = nullptr;
    QPushButton* VincularComprovacao = nullptr;
    QPushButton* FAtualizar = nullptr;
    QPushButton* FAdministrar = nullptr;
    QPushButton* DevolucoesManuais = nullptr;
    QLabel* SituacaoFinanceira = nullptr;
    QPlainTextEdit* ResultadoCancelamento = nullptr;

protected:
    bool FormCloseQuery() override;
    void btnCancelarClick() override;

private:
    void AtualizarBotoes();
    void AtualizarSituacaoHistorica();
    void SelecionarOriginal();
    void Linha(const QString& texto);
    [[nodiscard]] bool Concluido() const { return !FSituacao.Conclusao.Pedido.isEmpty(); }
    [[nodiscard]] bool TemPedido() const { return !FPedido.Solicitacao.ID.isEmpty(); }
    // Runs one operation, busy while it runs; false when another runs.
    template <class F>
    bool Executar(F&& Passo);

    ITelaCancelamentoHistorico* FTela;
    TPedidoCancelamentoHistorico FPedido;
    TSituacaoConclusaoHistorica FSituacao;
    TSelecaoConciliacaoHistorica FSelecao;
    QList<TOpcaoAdministrativaHistorica> FOpcoes;
    bool FFiscalConfirmado = false;
    bool FOcupada = false;
    bool FAlterou = false;
};

} // namespace Kestro::PDV::Cancelamento
