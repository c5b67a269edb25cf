#pragma once
// Reading a situation query's answer (retConsSitNFe) for the processed
// event of a reconciliation request: the answer of the key and environment,
// exactly one processed event of the reserved type and sequence, rebuilt as
// an envelope the event validator can prove. Shared by the query of event
// 110750 and of its cancellation 110751. Every refusal is EPreparacaoNFCe.
//
// Thread: the component's (main).
#include <QString>

#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

// "Consulta vazia ou com declaracao externa", "Schema da consulta: ...",
// "Consulta nao comprova documento da chave e ambiente esperados" (cUF of
// the key, or 43 for authority 92; cStat 100, 101, 150 or 151), "Protocolo
// da NFC-e diverge da consulta".
[[nodiscard]] Xml::TKacXmlDocument LerRetornoConsultaSituacao(TKacNFe* componente, const QString& resposta,
                                                              const QString& chave, int orgao, int ambiente);

// The one procEventoNFe of that key, type and sequence: "Evento ausente na
// consulta", "Evento de outra chave na consulta", "Consulta contem
// cancelamento EConf; conciliar o cancelamento antes de prosseguir" (an
// event of the cancellation type, when one is given), "Consulta nao comprova
// um unico registro do evento reservado".
[[nodiscard]] Xml::TKacXmlNode LocalizarEventoProcessado(const Xml::TKacXmlDocument& documento, const QString& chave,
                                                         const QString& tipoEvento, const QString& tipoCancelamento,
                                                         int sequencia);

// The processed event checked against its schema ("Evento processado
// incompleto", "Schema do evento processado: ...") and given back as the
// envelope that carried it (envEvento, idLote 1, the evento).
[[nodiscard]] QString ReconstruirEventoProcessado(TKacNFe* componente, const Xml::TKacXmlNode& processado,
                                                  const QString& schema);

} // namespace Kestro::PDV::Fiscal
