#pragma once
// The dialog window of the message framework, also used as the wait window.
// Laid out by hand so that its sizes follow the framework's numbers (548 wide,
// 86-pixel header, 70-pixel footer ...); the API creates, shows and frees it on
// the main thread.
#include <QDialog>
#include <QPointer>
#include <functional>

#include "foundation/messages/BotaoRodape.h"
#include "foundation/messages/Modelo.h"
#include "foundation/messages/Suavizacao.h"
#include "foundation/messages/TextoMensagem.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;

namespace Kestro::Mensagens {

class TfrmMensagemVCL : public QDialog {
    Q_OBJECT
public:
    // donoPopup: the form the window belongs to (stays above it); may be null.
    explicit TfrmMensagemVCL(QWidget* donoPopup = nullptr);
    ~TfrmMensagemVCL() override;

    // Simple dialog, question or wait. botaoDefault: 0x100 in (flags & 0xF00) makes "Não" the default.
    void Configurar(TTipoMensagem tipo, const QString& titulo, const QString& texto, const QString& contexto,
                    const QRect& area, int botaoDefault);
    // Structured message (after Configurar).
    void ConfigurarMensagem(const TMensagem& mensagem);
    // Turns a question into "OK" / "Cancelar".
    void ConfigurarOkCancelar();
    // The button with that result runs acao and keeps the window open.
    // EArgumentException "Botão de ação não disponível." when there is no such button.
    void ConfigurarAcao(TModalResult resultado, std::function<void()> acao);
    void AplicarTema(const TTemaMensagem& tema);
    // Wait text and overall progress (no bar when total <= 0).
    void AtualizarEspera(const QString& texto, int progresso, int total);
    void ConfigurarEtapa(int progresso, int total);
    // "Cancelar" of a wait; a non-empty estado replaces the wait's state line.
    void ConfigurarCancelamento(bool permitir, bool solicitado, const QString& estado, std::function<void()> acao);
    // Disables every other top-level window until this one is destroyed.
    void BloquearJanelas();
    // Enables again what BloquearJanelas disabled (also done by the destructor).
    void LiberarJanelas();
    void AtualizarArea(const QRect& area);
    void DefinirAcaoCopiar(std::function<void()> acao) { FAoCopiar = std::move(acao); }
    void DefinirAcaoPreferencia(std::function<void(bool)> acao) { FAoPreferencia = std::move(acao); }

    QWidget* DonoPopup() const { return FDonoPopup; }
    QRect Area() const { return FArea; }
    TTipoMensagem Tipo() const { return FTipo; }
    bool Estruturada() const { return FEstruturada; }
    bool DetalhesAbertos() const { return FDetalhesAbertos; }
    // Colours of a footer button under the present kind, theme and contrast.
    TCoresBotao CoresBotao(const TBotaoRodape* botao) const;
    virtual bool AltoContrasteAtivo() const;

protected:
    // First free vertical position of the body after the description (input fields go here).
    virtual int PosicionarEntrada(int topo, int largura);
    // The width the body's input needs to show whole (0: the standard width does); the
    // window grows to it as far as its area lets.
    virtual int LarguraEntrada() const { return 0; }
    virtual void AjustarLayout();
    // Key preview; true when the key was consumed.
    virtual bool ProcessarTecla(QKeyEvent* e);
    void AlternarDetalhes(bool titulo);
    void CentralizarNaArea();
    TBotaoRodape* BotaoPorResultado(TModalResult resultado) const;
    virtual void ClicarBotao(TBotaoRodape* botao);
    void MostrarTexto(const QString& texto);
    int AlturaTexto(const QLabel* rotulo, int largura) const;

    void done(int resultado) override;
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    // Components, named as the rest of the program (and the tests) find them.
    QWidget* pnlCabecalho = nullptr;
    QWidget* pbSucesso = nullptr;
    QWidget* imgIcone = nullptr;
    QLabel* lblContexto = nullptr;
    QLabel* lblTitulo = nullptr;
    QScrollArea* sbCorpo = nullptr;
    QWidget* pnlCorpo = nullptr;
    QLabel* lblDescricao = nullptr;
    QWidget* pnlOrientacao = nullptr;
    QLabel* lblOrientacaoTitulo = nullptr;
    QLabel* lblOrientacaoTexto = nullptr;
    QPushButton* btnDetalhes = nullptr;
    QPlainTextEdit* memoDetalhes = nullptr;
    QWidget* pnlProgresso = nullptr;
    QProgressBar* barraProgresso = nullptr;
    QLabel* lblProgresso = nullptr;
    QLabel* lblPercentual = nullptr;
    QProgressBar* barraEtapa = nullptr;
    QLabel* lblEtapa = nullptr;
    QCheckBox* ckNaoMostrar = nullptr;
    QPushButton* btnCopiar = nullptr;
    QWidget* pnlRodape = nullptr;
    QLabel* lblContagem = nullptr;
    TBotaoRodape* btnPrimario = nullptr;
    TBotaoRodape* btnSecundario = nullptr;
    TBotaoRodape* btnTerciario = nullptr;
    TBotaoRodape* btnCancelarEspera = nullptr;
    QLabel* lblAguarde = nullptr;
    QTimer* timerContagem = nullptr;

    QRect FArea;
    std::function<void()> FAcao;
    TModalResult FResultadoAcao = mrNone;
    QPointer<TBotaoRodape> FBotaoAcao;
    bool FExecutandoAcao = false;
    TTemaMensagem FTema;
    bool FEstruturada = false;
    TMensagem FConfiguracao;
    std::function<void()> FAoCopiar;
    std::function<void()> FAoCancelar;
    std::function<void(bool)> FAoPreferencia;
    qint64 FFimContagem = 0;
    QColor FCorFundo, FCorTinta;
    bool FAltoContraste = false;
    TTipoMensagem FTipo = tmInformacao;
    bool FOkCancelar = false;
    QString FTextoDetalhes;
    QString FTextoAtual;
    QString FTituloCompleto;
    QString FContextoCompleto;
    bool FTituloNosDetalhes = false;
    bool FLayout = false;
    bool FDetalhesAbertos = false;
    bool FDetalhesPeloTeclado = false;
    QList<QPointer<QWidget>> FJanelas;
    QPointer<QWidget> FDonoPopup;
    TPngSuavizado FIcone;

private:
    void ConfigurarBotoesSimples(int botaoDefault);
    void DisporRodape(int larguraCliente, int& alturaRodape);
    int DisporCorpo(int largura);
    void AtualizarCores();
    void ContagemTick();
    void ExecutarAcao();
};

} // namespace Kestro::Mensagens
