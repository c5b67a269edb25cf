#pragma once
// The J1/J2 documents of the Santa Catarina file, read from the NFC-e XML the
// program kept, never from the sale tables: each NFC-e of the period from the
// legacy coupon table and from the fiscal document store, both of which must
// yield the same document, and the store's row must confirm its own XML.
// Every XML is read into the document model with a reader of its own per
// call, so any thread may use these.
//
// Refusals are EArquivoSC2026 unless another class is named; nothing is
// written.
#include <QDate>
#include <QList>
#include <QString>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// The document an NFC-e XML describes; `chave` is the key it must carry.
[[nodiscard]] TDocumentoArquivoSC DocumentoArquivoSCDeXML(const QString& xml, const QString& chave);
// A coupon row (DFE_CHAVE, DFE_XML): any refusal as "NFC-e %s: %s".
[[nodiscard]] TDocumentoArquivoSC LerDocumentoCupomSC(const BancoDados::TRegistro& linha);
// A row of TB_PDV_FISCAL_DOCUMENTO (CHAVE, ESTADO, RECONSTRUIR, XML_AUTORIZADO,
// CSTAT, TP_EMISSAO, IMPRESSAO_OFFLINE_CONF_EM, XML_PREPARADO, NUMERO, SERIE, EMISSAO).
[[nodiscard]] TDocumentoArquivoSC LerDocumentoPreservadoSC(const BancoDados::TRegistro& linha);
// One document per key; the later authorisation of the two copies is kept.
[[nodiscard]] QList<TDocumentoArquivoSC> UnirDocumentosSC(const QList<TDocumentoArquivoSC>& cupons,
                                                          const QList<TDocumentoArquivoSC>& preservados);

// The documents of the days from `inicio` to before `fim`, read in the
// caller's snapshot read-only transaction ("Documentos de SC exigem snapshot
// somente leitura"): the coupons joined to an issued fiscal document and the
// store's rows with an effect or an open sending, merged.
[[nodiscard]] QList<TDocumentoArquivoSC> LerDocumentosSC(BancoDados::TTransacao& transacao, QDate inicio, QDate fim);

} // namespace Kestro::PDV::Fiscal
