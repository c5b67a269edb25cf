/*
 * Builds the message dialog once with every widget it can need, then lets each configuration step
 * decide what is shown, so the same window serves notices, questions, structured messages and
 * waits. Configurar comes first and sets kind, texts, colours and plain buttons;
 * ConfigurarMensagem, ConfigurarOkCancelar and ConfigurarAcao then refine that state. Footer
 * clicks meet in ClicarBotao, which cancels a wait, runs an action or closes with the button's
 * result. The steps that change what is visible end in AjustarLayout, because no Qt layout places
 * the widgets.
 */
#include "foundation/messages/Dialogo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"
#include "foundation/messages/PreVisualizacaoTeclas.h"

namespace Kestro::Mensagens {

namespace {

const QColor CorRodape(250, 251, 249);
const QColor CorSeparador(232, 236, 233);
const QColor CorTextoPadrao(33, 54, 76);

// A widget drawn by a closure (marks, guidance box, footer line).
class TPainelDesenhado : public QWidget {
public:
    TPainelDesenhado(QWidget* pai, std::function<void(QPainter&, QWidget*)> desenho)
        : QWidget(pai), FDesenho(std::move(desenho)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The closure runs at each paint and reads the dialog's fields at that moment, so a change
        // of colour or contrast needs a repaint and not a new widget.
        FDesenho(p, this);
    }

private:
    std::function<void(QPainter&, QWidget*)> FDesenho;
};

QLabel* NovoRotulo(QWidget* pai, const char* nome, int px, bool negrito, QColor cor, bool quebra) {
    auto* r = new QLabel(pai);
    r->setObjectName(QString::fromLatin1(nome));
    // Plain text keeps Qt from reading a message that happens to contain tags as rich text.
    r->setTextFormat(Qt::PlainText);
    r->setWordWrap(quebra);
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = r->font();
    f.setPixelSize(px);
    f.setBold(negrito);
    r->setFont(f);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    return r;
}

TBotaoRodape* NovoBotao(QWidget* pai, const char* nome) {
    auto* b = new TBotaoRodape(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->resize(138, 44);
    QFont f = b->font();
    f.setPixelSize(13);
    f.setBold(true);
    b->setFont(f);
    // Starts hidden, so that only buttons a configuration step shows take part in the dialog.
    b->hide();
    return b;
}


} // namespace

// The Qt parent is null on purpose of ownership: the owner form is only remembered in a QPointer,
// so destroying that form does not delete the dialog and DonoPopup then returns null.
TfrmMensagemVCL::TfrmMensagemVCL(QWidget* donoPopup)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), FDonoPopup(donoPopup) {
    setObjectName(QStringLiteral("frmMensagem"));
    setWindowTitle(QStringLiteral("Mensagem"));
    QFont f = font();
    DefinirFamiliaPDV(f);
    f.setPixelSize(14);
    setFont(f);
    resize(548, 330);

    pnlCabecalho = new QWidget(this);
    pnlCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    pbSucesso = new TPainelDesenhado(pnlCabecalho, [this](QPainter& p, QWidget*) {
        DesenharMarcaSucesso(p, FAltoContraste ? palette().color(QPalette::WindowText) : QColor(39, 109, 39),
                             FAltoContraste ? palette().color(QPalette::Window) : QColor(Qt::white));
    });
    pbSucesso->setObjectName(QStringLiteral("pbSucesso"));
    // Shares its rectangle with imgIcone below; Configurar shows exactly one of the two.
    pbSucesso->setGeometry(22, 29, 40, 40);
    imgIcone = new TPainelDesenhado(pnlCabecalho, [this](QPainter& p, QWidget* w) { FIcone.Draw(p, w->rect()); });
    imgIcone->setObjectName(QStringLiteral("imgIcone"));
    imgIcone->setGeometry(22, 29, 40, 40);
    lblContexto = NovoRotulo(pnlCabecalho, "lblContexto", 10, true, QColor(112, 129, 139), false);
    lblTitulo = NovoRotulo(pnlCabecalho, "lblTitulo", 21, true, CorTextoPadrao, false);

    sbCorpo = new QScrollArea(this);
    sbCorpo->setObjectName(QStringLiteral("sbCorpo"));
    sbCorpo->setFrameShape(QFrame::NoFrame);
    sbCorpo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body keeps the size it is given instead of being stretched to the viewport, which is
    // what lets a long text scroll.
    sbCorpo->setWidgetResizable(false);
    // Created without a parent because setWidget takes ownership of it.
    pnlCorpo = new QWidget;
    pnlCorpo->setObjectName(QStringLiteral("pnlCorpo"));
    sbCorpo->setWidget(pnlCorpo);
    lblDescricao = NovoRotulo(pnlCorpo, "lblDescricao", 14, false, CorTextoPadrao, true);
    pnlOrientacao = new TPainelDesenhado(pnlCorpo, [this](QPainter& p, QWidget* w) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FCorFundo);
        p.drawRoundedRect(QRectF(w->rect()), 7, 7);
        // The coloured strip stops 5 pixels short of each end: a box 60 high gets a strip of 50.
        // The lower limit of zero keeps a box under 10 pixels from asking for a negative height.
        p.fillRect(QRect(0, 5, 3, std::max(0, w->height() - 10)), FCorTinta);
    });
    pnlOrientacao->setObjectName(QStringLiteral("pnlOrientacao"));
    lblOrientacaoTitulo = NovoRotulo(pnlOrientacao, "lblOrientacaoTitulo", 12, true, CorTextoPadrao, true);
    lblOrientacaoTexto = NovoRotulo(pnlOrientacao, "lblOrientacaoTexto", 12, false, CorTextoPadrao, true);
    btnDetalhes = new QPushButton(QStringLiteral(">  Ver detalhes"), pnlCorpo);
    btnDetalhes->setObjectName(QStringLiteral("btnDetalhes"));
    btnDetalhes->setFlat(true);
    // Inside a QDialog a push button is auto-default, so with the focus here it would take Enter
    // from the footer's default button. The same holds for btnCopiar.
    btnDetalhes->setAutoDefault(false);
    memoDetalhes = new QPlainTextEdit(pnlCorpo);
    memoDetalhes->setObjectName(QStringLiteral("memoDetalhes"));
    memoDetalhes->setReadOnly(true);
    memoDetalhes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoDetalhes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QFont fm = memoDetalhes->font();
        fm.setPixelSize(11);
        memoDetalhes->setFont(fm);
        QPalette pm = memoDetalhes->palette();
        pm.setColor(QPalette::Base, QColor(243, 245, 246));
        pm.setColor(QPalette::Text, QColor(65, 88, 99));
        memoDetalhes->setPalette(pm);
    }
    pnlProgresso = new QWidget(pnlCorpo);
    pnlProgresso->setObjectName(QStringLiteral("pnlProgresso"));
    barraProgresso = new QProgressBar(pnlProgresso);
    barraProgresso->setObjectName(QStringLiteral("barraProgresso"));
    barraProgresso->setTextVisible(false);
    lblProgresso = NovoRotulo(pnlProgresso, "lblProgresso", 11, false, QColor(96, 126, 129), false);
    lblPercentual = NovoRotulo(pnlProgresso, "lblPercentual", 11, false, QColor(96, 126, 129), false);
    lblPercentual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barraEtapa = new QProgressBar(pnlProgresso);
    barraEtapa->setObjectName(QStringLiteral("barraEtapa"));
    barraEtapa->setTextVisible(false);
    lblEtapa = NovoRotulo(pnlProgresso, "lblEtapa", 11, false, QColor(96, 126, 129), false);
    ckNaoMostrar = new QCheckBox(QStringLiteral("Nao mostrar novamente"), pnlCorpo);
    ckNaoMostrar->setObjectName(QStringLiteral("ckNaoMostrar"));
    btnCopiar = new QPushButton(QStringLiteral("Copiar para suporte"), pnlCorpo);
    btnCopiar->setObjectName(QStringLiteral("btnCopiar"));
    btnCopiar->setFlat(true);
    btnCopiar->setAutoDefault(false);
    // Optional parts start hidden explicitly. Later code asks isHidden, which reports this flag
    // even while the dialog itself is not on screen.
    for (QWidget* w : QList<QWidget*>{pnlOrientacao, btnDetalhes, memoDetalhes, pnlProgresso, barraEtapa, lblEtapa,
                                      ckNaoMostrar, btnCopiar})
        w->hide();

    pnlRodape = new TPainelDesenhado(this, [](QPainter& p, QWidget* w) {
        p.fillRect(w->rect(), CorRodape);
        p.fillRect(QRect(0, 0, w->width(), 1), CorSeparador);
    });
    pnlRodape->setObjectName(QStringLiteral("pnlRodape"));
    lblContagem = NovoRotulo(pnlRodape, "lblContagem", 11, false, QColor(108, 125, 130), false);
    lblContagem->hide();
    btnPrimario = NovoBotao(pnlRodape, "btnPrimario");
    btnSecundario = NovoBotao(pnlRodape, "btnSecundario");
    btnTerciario = NovoBotao(pnlRodape, "btnTerciario");
    btnCancelarEspera = NovoBotao(pnlRodape, "btnCancelarEspera");
    btnCancelarEspera->setText(QStringLiteral("Cancelar"));
    lblAguarde = NovoRotulo(pnlRodape, "lblAguarde", 11, false, QColor(108, 125, 130), true);
    lblAguarde->setText(QStringLiteral("Aguarde a conclusão da operação."));
    lblAguarde->hide();
    timerContagem = new QTimer(this);
    timerContagem->setObjectName(QStringLiteral("timerContagem"));
    timerContagem->setInterval(100);

    // The button is captured by value, as the loop variable is gone by the time of a click.
    // ClicarBotao is virtual, so a derived dialog can step in for all four.
    for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario, btnCancelarEspera})
        connect(b, &QPushButton::clicked, this, [this, b] { ClicarBotao(b); });
    connect(btnDetalhes, &QPushButton::clicked, this, [this] { AlternarDetalhes(false); });
    // The caption changes only after the action returns, so an action that throws does not leave
    // "Copiado" behind. ConfigurarMensagem puts the first caption back.
    connect(btnCopiar, &QPushButton::clicked, this, [this] {
        if (!FAoCopiar) return;
        FAoCopiar();
        btnCopiar->setText(QStringLiteral("Copiado"));
    });
    connect(timerContagem, &QTimer::timeout, this, [this] { ContagemTick(); });
    new TPreVisualizacaoTeclas(this, [this](QKeyEvent* e) { return ProcessarTecla(e); });
    DefinirJanelaTransitoria(this, donoPopup);
}

// Destroying the dialog also ends the block on the other windows, so they do not stay disabled
// when the dialog goes away without an explicit LiberarJanelas.
TfrmMensagemVCL::~TfrmMensagemVCL() {
    if (!FJanelas.isEmpty()) hide();
    LiberarJanelas();
}

// Entries can be null: a window may have been destroyed meanwhile, and BloquearJanelas may have
// added an empty one. Clearing the list allows a later block to start afresh.
void TfrmMensagemVCL::LiberarJanelas() {
    for (const auto& w : FJanelas)
        if (w) w->setEnabled(true);
    FJanelas.clear();
}

bool TfrmMensagemVCL::AltoContrasteAtivo() const { return AltoContrasteSistema(); }

// Splits the text into description, guidance and details and shows only the parts that are
// present. It closes open details and does not lay out the window, so the caller must call
// AjustarLayout afterwards.
void TfrmMensagemVCL::MostrarTexto(const QString& texto) {
    FDetalhesAbertos = false;
    memoDetalhes->hide();
    // The undivided text is kept so that AtualizarEspera can tell whether a new report really
    // changes it.
    FTextoAtual = texto;
    const TTextoMensagem t = DividirTextoMensagem(texto);
    lblDescricao->setText(t.Descricao);
    lblOrientacaoTitulo->setText(t.TituloOrientacao);
    lblOrientacaoTexto->setText(t.TextoOrientacao);
    pnlOrientacao->setVisible(!t.TituloOrientacao.isEmpty() || !t.TextoOrientacao.isEmpty());
    FTextoDetalhes = t.Detalhes;
    btnDetalhes->setText(QStringLiteral(">  Ver detalhes"));
    btnDetalhes->setVisible(!t.Detalhes.isEmpty());
    memoDetalhes->setPlainText(t.Detalhes);
}

// The order matters: the colours of the kind and the contrast flag must be set before
// AtualizarCores, and the texts and buttons before AjustarLayout measures them.
void TfrmMensagemVCL::Configurar(TTipoMensagem tipo, const QString& titulo, const QString& texto,
                                 const QString& contexto, const QRect& area, int botaoDefault) {
    FTipo = tipo;
    FArea = area;
    FTituloCompleto = titulo;
    FContextoCompleto = contexto;
    setWindowTitle(titulo);
    lblTitulo->setText(titulo);
    lblContexto->setText(contexto);
    MostrarTexto(texto);
    btnDetalhes->setToolTip(QStringLiteral("Atalho: Alt+D"));
    const TCoresOrientacao cores = CoresOrientacao(tipo);
    FCorFundo = cores.Fundo;
    FCorTinta = cores.Tinta;
    FIcone.SetImagem(IconeTipo(tipo));
    pbSucesso->setVisible(tipo == tmSucesso);
    imgIcone->setVisible(tipo != tmSucesso);
    FAltoContraste = AltoContrasteAtivo();
    AtualizarCores();
    ConfigurarBotoesSimples(botaoDefault);
    AjustarLayout();
}

// Puts the footer in the state of the kind, hiding what an earlier configuration may have shown. A
// wait gets no answer button, only the state line; its cancel button appears through
// ConfigurarCancelamento.
void TfrmMensagemVCL::ConfigurarBotoesSimples(int botaoDefault) {
    btnSecundario->setVisible(FTipo == tmConfirmar);
    btnPrimario->setVisible(FTipo != tmAguardar);
    btnTerciario->hide();
    btnCancelarEspera->hide();
    lblAguarde->setVisible(FTipo == tmAguardar);
    pnlProgresso->hide();
    if (FTipo == tmConfirmar) {
        btnPrimario->setText(QStringLiteral("Sim"));
        btnPrimario->Resultado = mrYes;
        btnPrimario->setToolTip(QStringLiteral("Atalho: S"));
        btnPrimario->Cancelar = false;
        btnSecundario->setText(QStringLiteral("Não"));
        btnSecundario->Resultado = mrNo;
        btnSecundario->setToolTip(QStringLiteral("Atalho: N ou Esc"));
        btnSecundario->Cancelar = true;
        // Only bits 8 to 11 are read, so other flags may be mixed in: 0x124 gives 1 and picks Não,
        // while 0x024 gives 0 and 0x200 gives 2, and both leave Sim as the default.
        const bool segundo = ((botaoDefault >> 8) & 15) == 1;
        btnPrimario->Padrao = !segundo;
        btnSecundario->Padrao = segundo;
        btnPrimario->setDefault(!segundo);
        btnSecundario->setDefault(segundo);
        (segundo ? btnSecundario : btnPrimario)->setFocus();
    } else if (FTipo != tmAguardar) {
        btnPrimario->setText(QStringLiteral("Entendido"));
        btnPrimario->Resultado = mrOk;
        btnPrimario->setToolTip(QStringLiteral("Atalho: Enter"));
        // The single button carries both marks, since it is the only answer for accepting and for
        // dismissing.
        btnPrimario->Padrao = true;
        btnPrimario->Cancelar = true;
        btnPrimario->setDefault(true);
        btnPrimario->setFocus();
    }
}

// Meant for a dialog configured as tmConfirmar. Only captions, hints and results change: the
// default and cancel marks set for Sim and Não stay, so the choice made by botaoDefault still
// holds. For other kinds the second button remains hidden.
void TfrmMensagemVCL::ConfigurarOkCancelar() {
    btnPrimario->setText(QStringLiteral("OK"));
    btnPrimario->Resultado = mrOk;
    btnPrimario->setToolTip(QString());
    btnSecundario->setText(QStringLiteral("Cancelar"));
    btnSecundario->Resultado = mrCancel;
    btnSecundario->setToolTip(QStringLiteral("Atalho: Esc"));
    FOkCancelar = true;
    AjustarLayout();
}

void TfrmMensagemVCL::ConfigurarMensagem(const TMensagem& mensagem) {
    // Comes before any change, so a message that is refused with an exception leaves the dialog as
    // it was.
    mensagem.Validar();
    // The buttons are about to be given new results, so an action tied to one of them no longer
    // applies. ConfigurarAcao therefore has to be called after this method.
    FBotaoAcao = nullptr;
    FAcao = nullptr;
    FEstruturada = true;
    FConfiguracao = mensagem;
    ckNaoMostrar->setVisible(!mensagem.ChavePreferencia.isEmpty());
    lblContagem->setVisible(mensagem.SegundosLimite > 0);
    if (mensagem.SegundosLimite > 0) {
        // Stored as a point in time, not as a number of ticks, so a slow event loop does not
        // stretch the countdown. The cast comes before the multiplication because in 32 bits the
        // product would overflow beyond 2147483 seconds.
        FFimContagem = QDateTime::currentMSecsSinceEpoch() + qint64(mensagem.SegundosLimite) * 1000;
        timerContagem->start();
        // Fills the label at once instead of leaving it without text until the first interval of
        // 100 ms has passed.
        ContagemTick();
    }
    if (mensagem.Tema.Ativo) AplicarTema(mensagem.Tema);
    // These fields replace what Configurar split out of its plain text. The guidance goes whole
    // into the title label, so the label under it is cleared.
    lblDescricao->setText(mensagem.Descricao);
    lblOrientacaoTitulo->setText(mensagem.Orientacao);
    lblOrientacaoTexto->clear();
    pnlOrientacao->setVisible(!mensagem.Orientacao.isEmpty());
    FTextoDetalhes = mensagem.Detalhes;
    memoDetalhes->setPlainText(mensagem.Detalhes);
    btnDetalhes->setVisible(!mensagem.Detalhes.isEmpty());
    btnCopiar->setVisible(mensagem.PermitirCopiar);
    btnCopiar->setText(QStringLiteral("Copiar para suporte"));

    TBotaoRodape* botoes[] = {btnPrimario, btnSecundario, btnTerciario};
    // Buttons are matched by position: with two in the message, the first goes to btnPrimario, the
    // second to btnSecundario, and btnTerciario is hidden and loses its default mark.
    for (int i = 0; i < 3; ++i) {
        TBotaoRodape* b = botoes[i];
        if (i >= mensagem.Botoes.size()) {
            b->hide();
            b->setDefault(false);
            continue;
        }
        const TBotaoMensagem& m = mensagem.Botoes[i];
        b->show();
        b->setText(m.Texto);
        b->Resultado = m.Resultado;
        b->setEnabled(m.Habilitado);
        b->Padrao = m.Padrao;
        b->Cancelar = m.Cancelar;
        b->Destrutivo = m.Destrutivo;
        b->Atalho = m.Atalho;
        b->ExibirIcone = m.ExibirIcone;
        b->Icone = m.Icone;
        b->setDefault(m.Padrao);
        if (m.Padrao) b->setFocus();
    }
    // The loop above has hidden all three buttons, so one is brought back to give the dialog an
    // answer. It keeps the caption it had and has its destructive mark and shortcut removed.
    if (mensagem.Botoes.isEmpty()) {
        btnPrimario->show();
        btnPrimario->setEnabled(true);
        btnPrimario->Resultado = mrOk;
        btnPrimario->Padrao = true;
        btnPrimario->Cancelar = true;
        btnPrimario->Destrutivo = false;
        btnPrimario->Atalho = 0;
        btnPrimario->setDefault(true);
        btnPrimario->setFocus();
    } else {
        // The focus may rest on a button that was just hidden or disabled, or on none; it then
        // goes to the first usable button. isHidden is used because isVisible is false for every
        // child until the dialog is shown.
        QWidget* foco = focusWidget();
        if (!foco || foco->isHidden() || !foco->isEnabled()) {
            for (TBotaoRodape* b : botoes)
                if (!b->isHidden() && b->isEnabled()) {
                    b->setFocus();
                    break;
                }
        }
    }
    AjustarLayout();
}

// Looks for the first shown and enabled button with that result. When there is none it throws
// before changing anything, so an earlier action stays in place.
void TfrmMensagemVCL::ConfigurarAcao(TModalResult resultado, std::function<void()> acao) {
    TBotaoRodape* escolhido = nullptr;
    for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
        if (!b->isHidden() && b->isEnabled() && b->Resultado == resultado) {
            escolhido = b;
            break;
        }
    if (!escolhido) throw EArgumentException(QStringLiteral("Botão de ação não disponível."));
    FBotaoAcao = escolhido;
    FResultadoAcao = resultado;
    FAcao = std::move(acao);
    // Without a result of its own the button cannot close the dialog; the original value lives on
    // in FResultadoAcao. A second call for the same result will not find this button until the
    // buttons are configured again.
    escolhido->Resultado = mrNone;
}

void TfrmMensagemVCL::ExecutarAcao() {
    // The action may run an event loop, for example to show an error, and a second click or
    // shortcut arriving there must not start it again.
    if (FExecutandoAcao || !FAcao || !FBotaoAcao) return;
    FExecutandoAcao = true;
    // Taken before the button is disabled, because disabling the focused widget moves the focus
    // away. QPointer covers widgets destroyed while the action runs.
    QPointer<QWidget> foco = focusWidget();
    QPointer<TBotaoRodape> botao = FBotaoAcao;
    botao->setEnabled(false);
    try {
        FAcao();
    } catch (const EAbortarOperacao&) {
        // the action stopped on purpose; nothing to say
    } catch (const Kestro::Exception& e) {
        TMensagemControl::ShowErro(e.Mensagem());
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(QString::fromUtf8(e.what()));
    }
    if (botao) botao->setEnabled(true);
    FExecutandoAcao = false;
    // Comes after the button is enabled again, since a disabled widget cannot take the focus.
    if (foco) foco->setFocus();
}

// A disabled button is ignored here as well, because the call may come from somewhere other than a
// mouse click.
void TfrmMensagemVCL::ClicarBotao(TBotaoRodape* botao) {
    if (!botao || !botao->isEnabled()) return;
    if (botao == btnCancelarEspera) {
        // Only passes the request on; the window stays open until whoever runs the wait closes it.
        if (FAoCancelar) FAoCancelar();
        return;
    }
    if (botao == FBotaoAcao) {
        ExecutarAcao();
        return;
    }
    // A button with mrNone and no action attached does nothing.
    if (botao->Resultado != mrNone) done(botao->Resultado);
}

void TfrmMensagemVCL::ContagemTick() {
    const qint64 restante = FFimContagem - QDateTime::currentMSecsSinceEpoch();
    if (restante <= 0) {
        // Stopped before done, so that no further tick can answer a second time.
        timerContagem->stop();
        done(FConfiguracao.ResultadoLimite);
        return;
    }
    // Rounds up to whole seconds: 4001 ms shows 5, 4000 shows 4 and 1 shows 1, so the label never
    // reaches 0 while time remains.
    lblContagem->setText(QStringLiteral("Resposta automatica em %1s.").arg((restante + 999) / 1000));
    AjustarLayout();
}

// Can be called often: the window is laid out again only when the text changes or the progress
// panel appears or disappears. An unchanged text also skips MostrarTexto, which would close
// details the user has opened.
void TfrmMensagemVCL::AtualizarEspera(const QString& texto, int progresso, int total) {
    const bool mudouTexto = texto != FTextoAtual;
    if (mudouTexto) MostrarTexto(texto);
    const bool visivel = total > 0;
    // True when the present state differs from the wanted one: hidden while it should show, or
    // shown while it should not.
    const bool mudouPainel = pnlProgresso->isHidden() == visivel;
    pnlProgresso->setVisible(visivel);
    if (visivel) {
        // Holds a report outside the range at its ends: 120 of 100 counts as 100, and -5 as 0.
        const int p = std::clamp(progresso, 0, total);
        // Set before the value, because QProgressBar ignores a value outside its current range.
        barraProgresso->setRange(0, total);
        barraProgresso->setValue(p);
        lblPercentual->setText(QString::number(DividirArredondandoPar(p, 100, total)) + QLatin1Char('%'));
        lblProgresso->setText(QStringLiteral("%1 de %2").arg(p).arg(total));
    }
    if (mudouTexto || mudouPainel) AjustarLayout();
}

// Uses its own flags inside pnlProgresso, so the step bar is seen only while AtualizarEspera also
// has a total above zero.
void TfrmMensagemVCL::ConfigurarEtapa(int progresso, int total) {
    const bool visivel = total > 0;
    const bool mudou = barraEtapa->isHidden() == visivel;
    barraEtapa->setVisible(visivel);
    lblEtapa->setVisible(visivel);
    if (visivel) {
        barraEtapa->setRange(0, total);
        barraEtapa->setValue(std::clamp(progresso, 0, total));
        lblEtapa->setText(QStringLiteral("Etapa: %1 de %2").arg(progresso).arg(total));
    }
    if (mudou) AjustarLayout();
}

void TfrmMensagemVCL::ConfigurarCancelamento(bool permitir, bool solicitado, const QString& estado,
                                             std::function<void()> acao) {
    FAoCancelar = std::move(acao);
    btnCancelarEspera->setVisible(permitir);
    // After a request the button stays in view but disabled, with its caption showing the progress
    // of the cancellation. ClicarBotao then refuses it, so the action does not run twice.
    btnCancelarEspera->setEnabled(permitir && !solicitado);
    btnCancelarEspera->setText(solicitado ? QStringLiteral("Cancelando...") : QStringLiteral("Cancelar"));
    if (!estado.isEmpty()) lblAguarde->setText(estado);
    AjustarLayout();
}

void TfrmMensagemVCL::BloquearJanelas() {
    if (!FJanelas.isEmpty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows already disabled are left out of the list, so LiberarJanelas does not enable
        // something that another part of the program had blocked. Backdrops are skipped as well.
        if (w == this || !w->isEnabled() || qobject_cast<TfrmMensagemFundoVCL*>(w)) continue;
        w->setEnabled(false);
        FJanelas.append(w);
    }
    // The empty entry marks the block as made even when no window qualified; the test at the top
    // then turns away a repeated call.
    if (FJanelas.isEmpty()) FJanelas.append(QPointer<QWidget>());  // done once
}

void TfrmMensagemVCL::AtualizarArea(const QRect& area) {
    FArea = area;
    AjustarLayout();
}

} // namespace Kestro::Mensagens
