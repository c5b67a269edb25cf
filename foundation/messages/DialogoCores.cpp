// Colours of the message dialog: theme, high contrast and footer buttons.
#include <QLabel>
#include <QPlainTextEdit>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Dialogo.h"

namespace Kestro::Mensagens {

namespace {
const QColor CorTextoPadrao(33, 54, 76);
}

void TfrmMensagemVCL::AplicarTema(const TTemaMensagem& tema) {
    FTema = tema;
    AtualizarCores();
}

// High contrast wins over an active theme, and with neither the dialog is white with
// CorTextoPadrao text. The colours are written into each label's palette as well as the dialog's,
// and update() then repaints what is drawn by hand.
void TfrmMensagemVCL::AtualizarCores() {
    QColor fundo = Qt::white, texto = CorTextoPadrao;
    QString fonte;
    // FCorTinta is changed only here, and fonte stays empty in this branch, so a theme font is not
    // applied under high contrast.
    if (FAltoContraste) {
        fundo = palette().color(QPalette::Window);
        texto = palette().color(QPalette::WindowText);
        FCorTinta = texto;
    } else if (FTema.Ativo) {
        fundo = FTema.Fundo;
        texto = FTema.Texto;
        fonte = FTema.Fonte;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    setPalette(p);
    setAutoFillBackground(true);
    for (QLabel* r : {lblTitulo, lblDescricao, lblOrientacaoTitulo, lblOrientacaoTexto}) {
        QPalette pr = r->palette();
        pr.setColor(QPalette::WindowText, (r == lblOrientacaoTitulo || r == lblOrientacaoTexto) && !FTema.Ativo
                                              ? (FAltoContraste ? texto : CorTextoPadrao)
                                              : texto);
        r->setPalette(pr);
    }
    // In the plain look the details field keeps the palette it already has.
    if (FTema.Ativo || FAltoContraste) {
        QPalette pm = memoDetalhes->palette();
        pm.setColor(QPalette::Base, fundo);
        pm.setColor(QPalette::Text, texto);
        memoDetalhes->setPalette(pm);
    }
    // Each widget starts from its own current font, so the three are not forced to share one
    // QFont.
    if (!fonte.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(lblDescricao),
                           static_cast<QWidget*>(memoDetalhes)}) {
            QFont f = w->font();
            DefinirFamiliaPDV(f, fonte);
            w->setFont(f);
        }
    }
    update();
}

// The colours are built in layers and a later layer overwrites an earlier one, so the order of the
// blocks matters. A destructive button of a structured message first gets red (184, 50, 58); an
// active theme replaces that with FTema.Destrutivo; under high contrast the theme block is skipped
// and the palette's button colours are used.
TCoresBotao TfrmMensagemVCL::CoresBotao(const TBotaoRodape* b) const {
    const bool primario = b == btnPrimario;
    const QColor cinza = palette().color(QPalette::Disabled, QPalette::ButtonText);
    TCoresBotao c;
    if (primario) {
        c = {QColor(11, 94, 78), QColor(11, 94, 78), Qt::white, QColor(13, 119, 105)};
    } else {
        c = {Qt::white, QColor(201, 214, 209), QColor(50, 83, 78), QColor(13, 119, 105)};
    }
    const bool perguntaSimples = !FEstruturada && FTipo == tmConfirmar;
    // btnCancelarEspera is never the primary button here, so it takes the red, like the refusing
    // button of a simple question.
    if (perguntaSimples || b == btnCancelarEspera) {
        c.Texto = Qt::white;
        c.Fundo = c.Borda = primario ? QColor(22, 106, 184) : QColor(184, 50, 58);
    }
    if (FEstruturada) {
        if (b->Destrutivo) {
            c.Texto = Qt::white;
            c.Fundo = c.Borda = QColor(184, 50, 58);
        }
        if (!b->isEnabled()) c.Texto = cinza;
    }
    if (FTema.Ativo && !FAltoContraste) {
        const bool destrutivo = (perguntaSimples && b == btnSecundario) || b == btnCancelarEspera ||
                                (FEstruturada && b->Destrutivo);
        c.Fundo = c.Borda = destrutivo ? FTema.Destrutivo : FTema.Botao;
        c.Texto = b->isEnabled() ? FTema.TextoBotao : cinza;
        c.Foco = FTema.Foco;
    }
    if (FAltoContraste) {
        c.Fundo = c.Borda = palette().color(QPalette::Button);
        c.Texto = palette().color(QPalette::ButtonText);
        c.Foco = palette().color(QPalette::Highlight);
    }
    return c;
}

} // namespace Kestro::Mensagens
