#pragma once
// The checks of an NFC-e's XML before it is resent or taken as the proof of
// its authorisation: the document is the one of the record (issuer,
// environment, number, series, key) and, for an authorisation, the XML holds
// exactly one NFC-e with a complete protocol of that same key. Nothing is
// written and no component is touched. Any thread.
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Composicao {

// EArgumentException "Contexto do reenvio NFC-e invalido" for a CNPJ that is
// not 14 characters, an environment other than 1 or 2, or a negative number
// or series; EInvalidOpException "Identidade da NFC-e diverge do registro ou
// do contexto de reenvio; requer analise" unless the XML's issuer and
// environment are the given ones, its number is above 0, and its number,
// series and key equal those given (number or series above 0, key not empty).
void ValidarIdentidadeReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                  const QString& chave);

// The identity above, then EInvalidOpException "Retorno sem uma unica
// NFC-e", "NFC-e sem autorizacao confirmada" (status other than 100 or 150),
// "NFC-e sem protocolo de autorizacao completo" (no receipt time, a protocol
// that is not 15 or 17 characters, or one of another key), "Protocolo de
// autorizacao invalido" (not all digits).
void ValidarAutorizacaoReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                   const QString& chave);

// A restored or offered copy: EArgumentException "Restauracao exige a chave
// original registrada" unless the key has 44 characters; the identity; the
// authorisation when the XML carries a protocol or one is given (the one
// stored for the original); EInvalidOpException "Protocolo do arquivo diverge
// do registro original" when the given protocol is not the XML's.
void ValidarRestauracaoNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                            const QString& chave, const QString& protocolo);

// The same checks bound to a fiscal document's identity.
void ValidarIdentidadeReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& documento);
void ValidarAutorizacaoReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& documento);
void ValidarRestauracaoNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& documento);

} // namespace Kestro::PDV::Composicao
