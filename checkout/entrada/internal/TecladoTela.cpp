/*
 * Creates the touch keyboard of a search dialog and its footer button, registers both with the
 * dialog, binds the search field to the keyboard as text entry and routes the button's click back
 * to the dialog.
 */
#include "checkout/entrada/internal/TecladoTela.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/forms/TelaBaseDialogo.h"

namespace Kestro::PDV::Apresentacao::Interno {

TFraEntradaTouchPDV* VincularTecladoBusca(TFrmBasicoDialogo* tela, QWidget* rodape, QLineEdit* campo,
                                         const QString& rotulo) {
    auto* teclado = new TFraEntradaTouchPDV(tela);
    teclado->setObjectName(QStringLiteral("TecladoTouch"));
    auto* botao = new QPushButton(QStringLiteral("⌨ Teclado"), rodape);
    botao->setObjectName(QStringLiteral("btnTeclado"));
    // The button goes in through the footer's layout, so rodape must already have one when this is
    // called.
    rodape->layout()->addWidget(botao);
    tela->VincularTecladoTouch(teclado, botao, rodape);
    teclado->Vincular(campo, rotulo, mtTexto);
    QObject::connect(botao, &QPushButton::clicked, tela, [tela] { tela->TecladoTouchClick(); });
    return teclado;
}

} // namespace Kestro::PDV::Apresentacao::Interno
