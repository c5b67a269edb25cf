#include "foundation/messages/TelaMensagemEntrada.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Apresentacao {

using namespace Kestro::Mensagens;

namespace {

class TCabecalho : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(20, 45, 69));
        g.setColorAt(1, QColor(22, 106, 184));
        p.fillRect(rect(), g);
    }
};

QPushButton* NovoBotao(QWidget* pai, const char* nome, const QString& texto, QColor fundo, QColor quente,
                       QColor desabilitado) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->resize(160, 38);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; font-size: 13px; "
                                    "border: none; border-radius: 4px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { background: %3; }")
                         .arg(fundo.name(), quente.name(), desabilitado.name()));
    return b;
}

} // namespace

TFrmMensagemEntradaPDV::TFrmMensagemEntradaPDV(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("FrmMensagemEntradaPDV"));
    setWindowTitle(QStringLiteral("Entrada de texto"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    DefinirFamiliaPDV(f);
    f.setPixelSize(13);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor(20, 45, 69));
    setPalette(p);
    setAutoFillBackground(true);
    resize(580, 330);

    pnlCabecalho = new TCabecalho(this);
    pnlCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    imgIcone = new QWidget(pnlCabecalho);
    imgIcone->setObjectName(QStringLiteral("imgIcone"));
    imgIcone->setGeometry(17, 18, 30, 30);
    lblTitulo = new QLabel(pnlCabecalho);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setTextFormat(Qt::PlainText);
    QFont ft = lblTitulo->font();
    ft.setPixelSize(22);
    ft.setBold(true);
    lblTitulo->setFont(ft);
    QPalette pt = lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    lblTitulo->setPalette(pt);

    pnlRodape = new QWidget(this);
    pnlRodape->setObjectName(QStringLiteral("pnlRodape"));
    pnlRodape->setAutoFillBackground(true);
    QPalette pr = pnlRodape->palette();
    pr.setColor(QPalette::Window, QColor(248, 250, 251));
    pnlRodape->setPalette(pr);
    btnConfirmar = NovoBotao(pnlRodape, "btnConfirmar", QStringLiteral("Confirmar"), QColor(22, 106, 184),
                             QColor(16, 85, 150), QColor(63, 101, 148));
    btnConfirmar->setDefault(true);
    btnVoltar = NovoBotao(pnlRodape, "btnVoltar", QStringLiteral("Voltar"), QColor(184, 50, 58), QColor(145, 36, 41),
                          QColor(164, 81, 88));
    btnVoltar->setAutoDefault(false);

    scbPergunta = new QScrollArea(this);
    scbPergunta->setObjectName(QStringLiteral("scbPergunta"));
    scbPergunta->setFrameShape(QFrame::NoFrame);
    scbPergunta->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scbPergunta->setWidgetResizable(false);
    auto* conteudo = new QWidget;
    scbPergunta->setWidget(conteudo);
    lblPergunta = new QLabel(QStringLiteral("Informe o texto solicitado."), conteudo);
    lblPergunta->setObjectName(QStringLiteral("lblPergunta"));
    lblPergunta->setTextFormat(Qt::PlainText);
    lblPergunta->setWordWrap(true);
    lblPergunta->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pnlEntrada = new QWidget(this);
    pnlEntrada->setObjectName(QStringLiteral("pnlEntrada"));
    edtValor = new QLineEdit(pnlEntrada);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setTextMargins(16, 0, 8, 0);
    memoValor = new QPlainTextEdit(pnlEntrada);
    memoValor->setObjectName(QStringLiteral("memoValor"));
    memoValor->setTabChangesFocus(true);
    memoValor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoValor->installEventFilter(this);
    memoValor->hide();
    cbOpcoes = new QComboBox(pnlEntrada);
    cbOpcoes->setObjectName(QStringLiteral("cbOpcoes"));
    cbOpcoes->hide();
    lblErro = new QLabel(pnlEntrada);
    lblErro->setObjectName(QStringLiteral("lblErro"));
    lblErro->setTextFormat(Qt::PlainText);
    lblErro->setWordWrap(true);
    lblErro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pe = lblErro->palette();
    pe.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblErro->setPalette(pe);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] { ConfirmarEntrada(); });
    connect(btnVoltar, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(memoValor, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memoValor->toPlainText();
        if (t.size() <= FConfiguracao.TamanhoMaximo) return;
        QSignalBlocker bloqueio(memoValor);
        memoValor->setPlainText(t.left(FConfiguracao.TamanhoMaximo));
        memoValor->moveCursor(QTextCursor::End);
    });
}

bool TFrmMensagemEntradaPDV::eventFilter(QObject* alvo, QEvent* evento) {
    // The multi-line field takes no Enter: it confirms, as in the single-line field.
    if (alvo == memoValor && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            ConfirmarEntrada();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void TFrmMensagemEntradaPDV::Configurar(const TEntradaMensagem& Configuracao) {
    Configuracao.ValidarConfiguracao();
    FConfiguracao = Configuracao;
    setWindowTitle(Configuracao.Titulo);
    lblTitulo->setText(Configuracao.Titulo);
    lblTitulo->setToolTip(Configuracao.Titulo);
    lblPergunta->setText(Configuracao.Instrucao);
    lblErro->clear();
    edtValor->setMaxLength(Configuracao.TamanhoMaximo);
    edtValor->setText(Configuracao.ValorInicial);
    memoValor->setPlainText(Configuracao.ValorInicial.left(Configuracao.TamanhoMaximo));
    const bool memo = Configuracao.Tipo == teJustificativa;
    const bool lista = Configuracao.Tipo == teSelecao;
    memoValor->setVisible(memo);
    cbOpcoes->setVisible(lista);
    edtValor->setVisible(!memo && !lista);
    if (lista) {
        cbOpcoes->clear();
        cbOpcoes->addItems(Configuracao.Opcoes);
        cbOpcoes->setCurrentIndex(Configuracao.IndiceInicial);
        cbOpcoes->setFocus();
        lblPergunta->setBuddy(cbOpcoes);
    } else if (memo) {
        memoValor->selectAll();
        memoValor->setFocus();
        lblPergunta->setBuddy(memoValor);
    } else {
        edtValor->selectAll();
        edtValor->setFocus();
        lblPergunta->setBuddy(edtValor);
    }
}

int TFrmMensagemEntradaPDV::AlturaEntrada() const { return FConfiguracao.Tipo == teJustificativa ? 150 : 88; }

void TFrmMensagemEntradaPDV::AjustarArea() {
    QWidget* dono = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* tela = dono ? dono->screen() : screen();
    const QRect monitor = tela ? tela->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect area = monitor;
    QRect pedida = monitor;
    if (TMensagemControl::ConsultarAreaMensagem(dono, pedida)) {
        area = pedida & monitor;
        if (area.isEmpty()) area = monitor;
    }
    const int entrada = AlturaEntrada();
    const int moldura = std::max(0, frameGeometry().width() - width());
    const int molduraAltura = std::max(0, frameGeometry().height() - height());
    if (area.width() < 380 || area.height() < 80 + 68 + 54 + entrada + molduraAltura) area = monitor;
    const int cw = std::min(580, area.width() - moldura - 8);
    const int larguraPergunta = cw - 2 * 16 - 20;
    const int alturaPergunta =
        lblPergunta->fontMetrics()
            .boundingRect(QRect(0, 0, std::max(1, larguraPergunta), 1000000), Qt::TextWordWrap, lblPergunta->text())
            .height() +
        5;
    lblPergunta->setGeometry(16, 16, larguraPergunta, alturaPergunta);
    const int alcance = lblPergunta->geometry().bottom() + 1 + 16;
    scbPergunta->widget()->resize(cw, alcance);
    const int ch = std::min({430, entrada + alcance + 170, area.height() - molduraAltura - 8});
    resize(cw, ch);
    pnlCabecalho->setGeometry(0, 0, cw, 68);
    lblTitulo->setGeometry(60, 10, cw - 60 - 16, 48);
    pnlRodape->setGeometry(0, ch - 54, cw, 54);
    btnVoltar->move(cw - 16 - 160, 8);
    btnConfirmar->move(cw - 16 - 160 - 8 - 160, 8);
    pnlEntrada->setGeometry(0, ch - 54 - entrada, cw, entrada);
    const int alturaCampo = FConfiguracao.Tipo == teJustificativa ? 80 : 28;
    for (QWidget* campo : {static_cast<QWidget*>(edtValor), static_cast<QWidget*>(memoValor),
                           static_cast<QWidget*>(cbOpcoes)})
        campo->setGeometry(16, 8, cw - 32, campo == memoValor ? 80 : 28);
    lblErro->setGeometry(16, 8 + alturaCampo + 6, cw - 32, std::max(0, entrada - alturaCampo - 20));
    scbPergunta->setGeometry(0, 68, cw, std::max(0, ch - 68 - 54 - entrada));
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void TFrmMensagemEntradaPDV::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    AjustarArea();
}

void TFrmMensagemEntradaPDV::reject() { done(mrCancel); }

QString TFrmMensagemEntradaPDV::TextoDigitado() const {
    if (!memoValor->isHidden()) return memoValor->toPlainText();
    if (!cbOpcoes->isHidden()) return cbOpcoes->currentText();
    return edtValor->text();
}

int TFrmMensagemEntradaPDV::IndiceSelecionado() const { return cbOpcoes->currentIndex(); }

void TFrmMensagemEntradaPDV::ConfirmarEntrada() {
    QString erro;
    if (FConfiguracao.ValidarValorSemExcecao(TextoDigitado(), IndiceSelecionado(), erro)) {
        lblErro->clear();
        done(mrOk);
        return;
    }
    lblErro->setText(erro);
}

} // namespace Kestro::PDV::Apresentacao
