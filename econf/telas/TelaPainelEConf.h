#pragma once
// TFrmPainelEConf: every reconciliation request of the company, environment
// and terminal with the state of its registration and of its cancellation,
// the explanation of the selected one, and exactly the next step the journal
// allows: send, analyse a captured answer, cancel, send a reserved
// cancellation, query or resume a query, confirm the interruption of a query
// that never captured its answer, close an event whose two sends never
// answered as never registered, or create a new request. Every operation is
// a closure; the window only enables buttons and asks for confirmation.
//
// Thread: main. Modal; one operation at a time, and no closing while it runs.
#include <QHash>
#include <QList>

#include "econf/PainelEConf.h"
#include "foundation/forms/TelaBaseBranca.h"

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestro::PDV::Fiscal {

// The supervisor-confirmed ends, each optional: of a query left started,
// and of an event whose two sends never answered, closed as never
// registered.
struct TInterrupcaoPainelEConf {
    TValidarSupervisorEConf ValidarSupervisor;
    TInterromperConsultaPainelEConf Interromper;
    TEncerrarNaoRegistradoPainelEConf Encerrar;
};

// The event's moment as the panel shows it, "dd/MM/yyyy hh:mm:ss" on the
// issuing state's clock (the machine's without a state): the conversion made
// once per hour of the machine's clock, each row only formatted.
class TDataEventoPainel {
public:
    explicit TDataEventoPainel(QString uf = {}) : FUF(std::move(uf)) {}
    // Empty for 0.
    [[nodiscard]] QString Texto(double serial);

private:
    QString FUF;
    QHash<qint64, qint64> FDesvio; // hour of the machine's clock -> ms to the state's clock
};

class TFrmPainelEConf : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // EArgumentNilException "Listagem de conciliacao" without Listar; the
    // other closures may be empty (their buttons then refuse).
    TFrmPainelEConf(QWidget* Dono, TListarPainelEConf Listar, TConsultarPainelEConf Consulta,
                    TCriarPeloPainelEConf Criacao, TEnviarPainelEConf Envio, TInterrupcaoPainelEConf Interrupcao = {});

    // Contexto.Validar, the caption from the context, the list, then modal;
    // with `Listagem`, the list as its thread reads it (DefinirListagem).
    static void Exibir(const TContextoOperacaoEConf& Contexto, TListarPainelEConf Listar,
                       TConsultarPainelEConf Consulta, TCriarPeloPainelEConf Criacao, TEnviarPainelEConf Envio,
                       TInterrupcaoPainelEConf Interrupcao = {}, QWidget* Dono = nullptr,
                       TAbrirListagemPainelEConf Listagem = {});
    void DefinirContexto(const TContextoOperacaoEConf& Contexto);
    // Atualizar then shows every request as soon as it is listed, each
    // pending ("Em conferencia", no action) until its re-verification comes.
    void DefinirListagem(TAbrirListagemPainelEConf Abrir) { FAbrirListagem = std::move(Abrir); }
    // Every row shown is re-verified.
    [[nodiscard]] bool Conferida() const { return !FListagem; }

    // The buttons' actions; refusals raise (the buttons show them).
    void Atualizar();
    void Transmitir(bool Cancelamento);
    void Consultar(bool Cancelamento);
    void NovoPedido();
    void ConfirmarInterrupcao();
    void EncerrarComoNaoRegistrado();
    bool Processando() const { return FProcessando; }

    QLabel* lblSubtituloConciliacao = nullptr;
    QWidget* pnlOrientacao = nullptr;
    QLabel* lblOrientacao = nullptr;
    QTreeWidget* EventosConciliacao = nullptr;
    QPlainTextEdit* DetalheConciliacao = nullptr;
    QWidget* FBarra = nullptr;
    QPushButton* AtualizarConciliacao = nullptr;
    QPushButton* ConsultarEventoEConf = nullptr;
    QPushButton* ConsultarCancelamentoEConf = nullptr;
    QPushButton* EnviarEventoEConf = nullptr;
    QPushButton* EnviarCancelamentoEConf = nullptr;
    QPushButton* ConfirmarInterrupcaoConsulta = nullptr;
    QPushButton* EncerrarNaoRegistrado = nullptr;
    QPushButton* NovoPedidoEConf = nullptr;
    QPushButton* Fechar() const { return btnCancelar; }

protected:
    void btnCancelarClick() override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

private:
    void Selecionar();
    void Mostrar(QTreeWidgetItem* item, const TResumoPainelEConf& d);
    // The rows the listing's thread re-verified since the last turn.
    void AplicarConferidas();
    void DesabilitarAcoes();
    // The selected row, or null.
    const TResumoPainelEConf* Selecionado() const;
    // A copy of the selected row; EInvalidOpException when none is selected or it requires analysis.
    TResumoPainelEConf SelecionadoIntegro() const;
    // The operation with the window's inputs disabled; the list is refreshed
    // afterwards whatever happens, and a result text goes into the memo.
    void Processar(const std::function<QString()>& Operacao);
    void Acionar(const std::function<void()>& Acao);

    TListarPainelEConf FListar;
    TConsultarPainelEConf FConsultar;
    TEnviarPainelEConf FEnviar;
    TCriarPeloPainelEConf FCriar;
    TInterrupcaoPainelEConf FInterrupcao;
    TAbrirListagemPainelEConf FAbrirListagem;
    std::shared_ptr<IListagemPainelEConf> FListagem; // while rows shown are pending
    int FAplicadas = 0;
    QTimer* FConferencia = nullptr;
    QList<TResumoPainelEConf> FDados;
    TDataEventoPainel FDataEvento;
    bool FProcessando = false;
};

} // namespace Kestro::PDV::Fiscal
