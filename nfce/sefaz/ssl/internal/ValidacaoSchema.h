#pragma once
// Validation of a parsed document against a schema file, through the cache
// of parsed schemas. Where the folder holds the files the facet checks were
// generated from, the document is validated with those facets taken out
// plus one walk of the generated checks; anything they do not accept is
// validated again with the full schema, whose verdict and messages count.
#include <QString>

struct _xmlDoc;

namespace Kestro::PDV::Fiscal {

enum class TRoteiroValidacao { Automatico, SoCompleto };

struct TRelatorioValidacao {
    bool RapidoDisponivel = false; // the folder's files are the generated ones
    bool RapidoAceitou = false;    // answered without the full schema
};

bool ValidarArvoreSchema(_xmlDoc* doc, const QString& arqSchema, QString& msgErro,
                         TRoteiroValidacao roteiro = TRoteiroValidacao::Automatico,
                         TRelatorioValidacao* relatorio = nullptr);

} // namespace Kestro::PDV::Fiscal
