#pragma once
// Remote reports: a text sent to the terminal to be printed in several
// copies, split at lines holding "/CORTE" (in any letter case).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "cash/ImpressoraCaixa.h"

namespace Kestro::PDV::Caixa {

// The non-blank parts of the text, each line ended by CR LF; mark lines are
// dropped, so consecutive marks, a leading or a trailing mark give no empty part.
[[nodiscard]] QStringList SepararViasRelatorio(const QString& Texto);

class TProcessarRelatorioRemoto {
public:
    // EArgumentNilException "Impressora"; SepararVias may be empty.
    TProcessarRelatorioRemoto(std::shared_ptr<IImpressoraCaixa> Impressora, std::function<void()> SepararVias);
    // Prints every part in order, SepararVias between two parts.
    void Executar(const QString& Texto);

private:
    std::shared_ptr<IImpressoraCaixa> FImpressora;
    std::function<void()> FSepararVias;
};

} // namespace Kestro::PDV::Caixa
