/*
 * Common base of the count dialogs: it lays out the grid, the difference label, the reason and the
 * confirmation tick, with the wording taken from TTextos. The first showing calls
 * PrepararConferencia; after that LerGrade combines FConferencia with what is on screen, and
 * MostrarDiferenca displays the result. Ocupar and Liberar bracket a running operation.
 */
#include "cash/telas/TelaConferenciaCaixa.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cash/telas/GradeConferencia.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Caixa {

namespace {

void Colorir(QLabel* l, const QColor& cor) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cor.name())); }

} // namespace

TFrmConferenciaCaixa::TFrmConferenciaCaixa(QWidget* Dono, const TTextos& Textos)
    : TFrmBasicoDialogo(Dono, Textos.Titulo, Textos.Nome), FTextos(Textos) {
    lblDescricaoTela->setText(Textos.Titulo);
    lblSubtituloVenda->setText(Textos.Subtitulo);
    lblSubtituloVenda->show();
    grdConferencia = new TGradeConferencia(Conteudo());
    lblDiferenca = new QLabel(Textos.Incompleta, Conteudo());
    lblDiferenca->setObjectName(QStringLiteral("lblDiferenca"));
    lblMotivo = new QLabel(Textos.Motivo, Conteudo());
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    memMotivo = new QPlainTextEdit(Conteudo());
    memMotivo->setObjectName(QStringLiteral("memMotivo"));
    memMotivo->setMaximumHeight(70);
    // Alt+C marks it from the keyboard, wherever the count grid left the focus.
    chkConferido = new QCheckBox(u'&' + Textos.Conferido, Conteudo());
    chkConferido->setObjectName(QStringLiteral("chkConferido"));
    btnCancelar->setText(QStringLiteral("Voltar"));
}

void TFrmConferenciaCaixa::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // A dialog gets this event each time it is shown; the flag keeps a later showing from
    // preparing the count again.
    if (FPreparada) return;
    FPreparada = true;
    PrepararConferencia();
}

// Builds a new record and leaves FConferencia as it was, so the grid can be read repeatedly while
// the operator types.
TConferenciaTurno TFrmConferenciaCaixa::LerGrade(bool Exigir) const {
    return LerConferenciaInformada(
        FConferencia, [this](int i) { return grdConferencia->ValorDigitado(i); }, memMotivo->toPlainText(), Exigir);
}

// Differences of rows already typed appear even while others are blank, but the total and a
// returned count require every row to be filled.
std::optional<TConferenciaTurno> TFrmConferenciaCaixa::MostrarDiferenca(const TConferenciaTurno& Lida) {
    grdConferencia->MostrarDiferencas(Lida);
    if (!grdConferencia->Completa()) {
        MostrarIncompleta();
        return std::nullopt;
    }
    lblDiferenca->setText(FTextos.DiferencaTotal + ValorComMilhar(Lida.Diferenca()));
    Colorir(lblDiferenca, Lida.PossuiDiferenca() ? CorComDiferenca : CorSemDiferenca);
    return Lida;
}

void TFrmConferenciaCaixa::MostrarIncompleta() {
    lblDiferenca->setText(FTextos.Incompleta);
    Colorir(lblDiferenca, CorIncompleta);
}

// Returns false when an operation is already running, for example on a second click handled while
// a message box is open. Only the caller that got true should call Liberar, or the buttons come
// back too early.
bool TFrmConferenciaCaixa::Ocupar() {
    if (FProcessando) return false;
    FProcessando = true;
    btnConfirmar->setEnabled(false);
    btnCancelar->setEnabled(false);
    return true;
}

void TFrmConferenciaCaixa::Liberar() {
    FProcessando = false;
    btnConfirmar->setEnabled(true);
    btnCancelar->setEnabled(true);
}

bool TFrmConferenciaCaixa::Perguntar(const QString& Texto) {
    // Any answer other than mrYes counts as a refusal.
    return Mensagens::TMensagemControl::ShowConfirmacao(Texto, 256) == Mensagens::mrYes;
}

} // namespace Kestro::PDV::Caixa
