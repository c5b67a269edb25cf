#pragma once
// The published description of the local web service (Swagger 2.0, title
// "Integração PDV", version "v1"), served at "/api/swagger.json": every route
// with its tag, summary, parameters and the answers it gives, and the models
// its bodies and answers carry (from the models' own field tables). Any thread.
#include <QJsonObject>

namespace Kestro::PDV::IntegracaoWS {

[[nodiscard]] QJsonObject DocumentoSwagger();

} // namespace Kestro::PDV::IntegracaoWS
