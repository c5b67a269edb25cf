#pragma once
// Sanitiser of support and history texts (and of anything else headed for a
// log): fiscal XML, credentials, personal data, CPF/CNPJ and card-like digit
// runs are replaced by neutral marks; tax-authority status codes survive as
// "Codigo fiscal: NNN" lines. Pure function, any thread.
#include <QString>

namespace Kestro::PDV::Apresentacao {

QString MascararDadosDiagnostico(const QString& Texto);

} // namespace Kestro::PDV::Apresentacao
