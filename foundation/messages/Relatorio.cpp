#include "foundation/messages/Relatorio.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <algorithm>

namespace Kestro::Mensagens {

TfrmRelatorioMensagemVCL::TfrmRelatorioMensagemVCL(QWidget* donoPopup) : TfrmMensagemVCL(donoPopup) {
    setObjectName(QStringLiteral("frmRelatorioMensagem"));
    memTexto = new QPlainTextEdit(pnlCorpo);
    memTexto->setObjectName(QStringLiteral("memTexto"));
    memTexto->setReadOnly(true);
    memTexto->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTexto->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    memTexto->setFont(f);
    memTexto->hide();
}

QString TfrmRelatorioMensagemVCL::TextoRelatorio() const { return memTexto->toPlainText(); }

void TfrmRelatorioMensagemVCL::ConfigurarRelatorio(const QString& texto) {
    memTexto->setPlainText(texto);
    FRelatorioConfigurado = true;
    lblDescricao->hide();
    btnDetalhes->hide();
    btnCopiar->hide();
    btnTerciario->Resultado = mrNone;
    AjustarLayout();
}

void TfrmRelatorioMensagemVCL::AjustarLayout() {
    TfrmMensagemVCL::AjustarLayout();
    if (!FRelatorioConfigurado || FArea.isEmpty() || FLayout) return;
    FLayout = true;
    const int cw = std::min(693, FArea.width() - 24);
    const int ch = std::min(437, FArea.height() - 24);
    resize(cw, ch);
    const int rodape = pnlRodape->height();
    pnlRodape->setGeometry(0, ch - rodape, cw, rodape);
    // The footer buttons spread again over the wider window.
    QList<TBotaoRodape*> visiveis;
    for (TBotaoRodape* b : {btnPrimario, btnSecundario, btnTerciario})
        if (!b->isHidden()) visiveis.append(b);
    const int w = cw - 44;
    const int n = std::max<int>(1, visiveis.size());
    const int largura = (w - 10 * (n - 1)) / n;
    for (int i = 0; i < visiveis.size(); ++i) visiveis[i]->setGeometry(cw - 22 - largura - (largura + 10) * i, 13, largura, 44);
    for (QLabel* r : {lblContexto, lblTitulo}) {
        const QString completo = r->toolTip();
        r->setGeometry(r->x(), r->y(), cw - r->x() - 22, r->height());
        r->setText(r->fontMetrics().elidedText(completo, Qt::ElideRight, r->width()));
    }
    const int topoCorpo = 5 + 86;
    sbCorpo->setGeometry(0, topoCorpo, cw, std::max(0, ch - topoCorpo - rodape));
    pnlCorpo->resize(cw, sbCorpo->height());
    memTexto->setGeometry(22, 4, std::max(0, cw - 44), std::max(0, sbCorpo->height() - 12));
    memTexto->setVisible(!FDetalhesAbertos);
    CentralizarNaArea();
    FLayout = false;
}

bool TfrmRelatorioMensagemVCL::ProcessarTecla(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        ClicarBotao(btnSecundario);
        return true;
    }
    if (e->key() == Qt::Key_C && e->modifiers() == Qt::ControlModifier) {
        const bool selecaoDetalhes = DetalhesAbertos() && memoDetalhes->textCursor().hasSelection();
        const bool selecaoTexto = memTexto->hasFocus() && memTexto->textCursor().hasSelection();
        if (!selecaoDetalhes && !selecaoTexto) {
            CopiarRelatorioClick();
            return true;
        }
        return false;
    }
    return TfrmMensagemVCL::ProcessarTecla(e);
}

void TfrmRelatorioMensagemVCL::ClicarBotao(TBotaoRodape* botao) {
    if (botao == btnTerciario && FRelatorioConfigurado) {
        CopiarRelatorioClick();
        return;
    }
    TfrmMensagemVCL::ClicarBotao(botao);
}

void TfrmRelatorioMensagemVCL::CopiarRelatorioClick() {
    if (FAoCopiar) FAoCopiar();
    btnTerciario->setText(QStringLiteral("Copiado"));
}

void TfrmRelatorioMensagemVCL::ImprimirRelatorio() {
    QPrinter impressora;
    impressora.setDocName(windowTitle());
    QPrintDialog dialogo(&impressora, this);
    if (dialogo.exec() != QDialog::Accepted) return;
    memTexto->print(&impressora);
}

} // namespace Kestro::Mensagens

