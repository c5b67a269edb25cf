#include "foundation/forms/EsperaSemEntrada.h"

#include <QEventLoop>
#include <QTimer>

namespace Kestro::PDV::Apresentacao {

void AguardarSemEntrada(const std::function<bool()>& pronta, int intervaloMs) {
    if (pronta()) return;
    QEventLoop laco;
    QTimer vez;
    vez.setInterval(intervaloMs);
    QObject::connect(&vez, &QTimer::timeout, &laco, [&] {
        if (pronta()) laco.quit();
    });
    vez.start();
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace Kestro::PDV::Apresentacao
