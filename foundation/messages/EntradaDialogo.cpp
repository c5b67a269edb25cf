/*
 * Adds an input field and an error line to the message dialog. Configurar checks the request, sets
 * up the base dialog as a question and shows one of three fields according to the kind. The base
 * layout calls back into LarguraEntrada and PosicionarEntrada to make room for it. Confirming goes
 * through btnConfirmarClick, which closes only when the value is accepted; after that Valor and
 * Indice give the answer.
 */
#include "foundation/messages/EntradaDialogo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Excecoes.h"

namespace Kestro::Mensagens {

TfrmEntradaMensagemVCL::TfrmEntradaMensagemVCL(QWidget* donoPopup) : TfrmMensagemVCL(donoPopup) {
    setObjectName(QStringLiteral("frmEntradaMensagem"));
    setWindowTitle(QStringLiteral("Informar dados"));
    lblErro = new QLabel(pnlCorpo);
    lblErro->setObjectName(QStringLiteral("lblErro"));
    // Plain text, so that an error message containing markup is shown literally.
    lblErro->setTextFormat(Qt::PlainText);
    lblErro->setWordWrap(true);
    lblErro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = lblErro->font();
    f.setPixelSize(12);
    lblErro->setFont(f);
    QPalette p = lblErro->palette();
    p.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblErro->setPalette(p);
    edtValor = new QLineEdit(pnlCorpo);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    memoValor = new QPlainTextEdit(pnlCorpo);
    memoValor->setObjectName(QStringLiteral("memoValor"));
    // Tab moves to the next control instead of being typed into the text.
    memoValor->setTabChangesFocus(true);
    memoValor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cbOpcoes = new QComboBox(pnlCorpo);
    cbOpcoes->setObjectName(QStringLiteral("cbOpcoes"));
    memoValor->hide();
    cbOpcoes->hide();
    // The multi-line field has no maximum length of its own.
    connect(memoValor, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memoValor->toPlainText();
        if (t.size() <= FConfiguracao.TamanhoMaximo) return;
        // Without the blocker setPlainText would call this handler again. It also puts the cursor
        // at the start, hence the move to the end.
        QSignalBlocker bloqueio(memoValor);
        memoValor->setPlainText(t.left(FConfiguracao.TamanhoMaximo));
        memoValor->moveCursor(QTextCursor::End);
    });
}

// The check comes first, so a bad configuration throws before anything in the dialog changes.
// FConfiguracao is stored before the fields are filled, because the length handler and the layout
// hooks read it.
void TfrmEntradaMensagemVCL::Configurar(const TEntradaMensagem& configuracao, const QRect& area,
                                         const QString& contexto) {
    configuracao.ValidarConfiguracao();
    // This is the TEntradaMensagem, not the member of the same name whose Botoes the base done()
    // reads.
    FConfiguracao = configuracao;
    lblErro->clear();
    TfrmMensagemVCL::Configurar(tmConfirmar, configuracao.Titulo, configuracao.Instrucao, contexto, area, 0);
    ConfigurarOkCancelar();
    btnPrimario->setText(QStringLiteral("Confirmar"));
    // Without an accepting result on the button, BotaoPorResultado(mrOk) does not match it;
    // acceptance comes from btnConfirmarClick.
    btnPrimario->Resultado = mrNone;
    edtValor->setMaxLength(configuracao.TamanhoMaximo);
    edtValor->setText(configuracao.ValorInicial);
    memoValor->setPlainText(configuracao.ValorInicial.left(configuracao.TamanhoMaximo));
    const bool memo = configuracao.Tipo == teJustificativa;
    const bool lista = configuracao.Tipo == teSelecao;
    memoValor->setVisible(memo);
    cbOpcoes->setVisible(lista);
    edtValor->setVisible(!memo && !lista);
    if (lista) {
        cbOpcoes->clear();
        cbOpcoes->addItems(configuracao.Opcoes);
        // Must follow addItems, since filling an empty list selects its first item. An
        // IndiceInicial of -1 leaves nothing chosen, and confirming then asks for a choice.
        cbOpcoes->setCurrentIndex(configuracao.IndiceInicial);
    }
    CampoVisivel()->setFocus();
    AjustarLayout();
}

QWidget* TfrmEntradaMensagemVCL::CampoVisivel() const {
    if (FConfiguracao.Tipo == teJustificativa) return memoValor;
    if (FConfiguracao.Tipo == teSelecao) return cbOpcoes;
    return edtValor;
}

// A list asks for the width of its contents: 600 makes AjustarLayout aim for 644. The other kinds
// return 0 and accept the default width.
int TfrmEntradaMensagemVCL::LarguraEntrada() const {
    if (FConfiguracao.Tipo != teSelecao) return 0;
    cbOpcoes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return cbOpcoes->sizeHint().width();
}

// All three fields get the same place, as only one is visible. Room for the error is always kept,
// so the dialog does not jump when one appears: a one-line field at 40 puts the error at 76 and
// the next block at 122.
int TfrmEntradaMensagemVCL::PosicionarEntrada(int topo, int largura) {
    const int altura = FConfiguracao.Tipo == teJustificativa ? 112 : 28;
    for (QWidget* campo : {static_cast<QWidget*>(edtValor), static_cast<QWidget*>(memoValor),
                           static_cast<QWidget*>(cbOpcoes)})
        campo->setGeometry(22, topo, largura, campo == memoValor ? 112 : 28);
    const int topoErro = topo + altura + 8;
    lblErro->setGeometry(22, topoErro, largura, 42);
    return topoErro + 42 + 4;
}

// Shortcuts that click the primary button pass here too, so they cannot skip the validation.
void TfrmEntradaMensagemVCL::ClicarBotao(TBotaoRodape* botao) {
    if (botao == btnPrimario) {
        btnConfirmarClick();
        return;
    }
    TfrmMensagemVCL::ClicarBotao(botao);
}

void TfrmEntradaMensagemVCL::btnConfirmarClick() {
    QString erro;
    if (FConfiguracao.ValidarValorSemExcecao(Valor(), Indice(), erro)) {
        lblErro->clear();
        // The base done() keeps mrOk only while FOkCancelar is set; in a Yes/No question it would
        // become a refusal.
        done(mrOk);
        return;
    }
    lblErro->setText(erro);
}

// The text is returned as typed, without trimming, although the checks mostly look at the trimmed
// form.
QString TfrmEntradaMensagemVCL::Valor() const {
    if (FConfiguracao.Tipo == teJustificativa) return memoValor->toPlainText();
    if (FConfiguracao.Tipo == teSelecao) return cbOpcoes->currentText();
    return edtValor->text();
}

int TfrmEntradaMensagemVCL::Indice() const { return cbOpcoes->currentIndex(); }

void TfrmEntradaMensagemVCL::AplicarTema(const TTemaMensagem& tema) {
    // The base goes first because it sets the dialog palette that the high contrast branch reads
    // next. It does not colour the input fields or lblErro itself.
    TfrmMensagemVCL::AplicarTema(tema);
    QColor fundo, texto, erro;
    if (AltoContrasteAtivo()) {
        fundo = palette().color(QPalette::Base);
        texto = palette().color(QPalette::Text);
        erro = palette().color(QPalette::WindowText);
    } else if (tema.Ativo) {
        fundo = tema.Fundo;
        texto = tema.Texto;
        erro = tema.Destrutivo;
    } else {
        // With neither high contrast nor a theme, the palettes of the fields and the error line
        // are left as they are.
        return;
    }
    for (QWidget* campo : {static_cast<QWidget*>(edtValor), static_cast<QWidget*>(memoValor),
                           static_cast<QWidget*>(cbOpcoes)}) {
        QPalette p = campo->palette();
        p.setColor(QPalette::Base, fundo);
        p.setColor(QPalette::Text, texto);
        campo->setPalette(p);
    }
    QPalette p = lblErro->palette();
    p.setColor(QPalette::WindowText, erro);
    lblErro->setPalette(p);
}

} // namespace Kestro::Mensagens
