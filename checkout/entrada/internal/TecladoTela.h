#pragma once
// The touch keyboard of a search dialog: the frame along the footer, its
// "⌨ Teclado" button in the footer and the search field bound as text entry.
#include <QString>

class QLineEdit;
class QWidget;

namespace Kestro::PDV::Apresentacao {
class TFrmBasicoDialogo;
class TFraEntradaTouchPDV;
} // namespace Kestro::PDV::Apresentacao

namespace Kestro::PDV::Apresentacao::Interno {

TFraEntradaTouchPDV* VincularTecladoBusca(TFrmBasicoDialogo* tela, QWidget* rodape, QLineEdit* campo,
                                         const QString& rotulo);

} // namespace Kestro::PDV::Apresentacao::Interno
