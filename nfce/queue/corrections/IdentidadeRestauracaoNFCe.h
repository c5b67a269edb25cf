#pragma once
// Identity checks of an NFC-e XML offered to replace or resend a stored one:
// the XML must be the registered document of the establishment and
// environment, and an authorised form must carry a complete authorisation
// whose protocol is the registered one. Text only (the XML is read into the
// document model, never loaded on a component); any thread; writes nothing.
#include <QString>

namespace Kestro::PDV::Fiscal::Correcoes {

// Each reads the XML with TLeitorDocumentoHistoricoKac first; its refusals pass through.
// EArgumentException "Contexto do reenvio NFC-e invalido" (CNPJ not 14
// characters, environment not 1 or 2, negative series or number);
// EInvalidOpException "Identidade da NFC-e diverge do registro ou do
// contexto de reenvio; requer analise". Number and series 0 and an empty key
// are not compared.
void ValidarIdentidadeReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                  const QString& chave);
// The identity check, then exactly one NFC-e ("Retorno sem uma unica NFC-e"),
// status 100 or 150 with a receipt time and a protocol of 15 or 17 characters
// ("NFC-e sem protocolo de autorizacao completo"), all digits ("Protocolo de
// autorizacao invalido"). EInvalidOpException.
void ValidarAutorizacaoReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                   const QString& chave);
// EArgumentException "Restauracao exige a chave original registrada" unless
// the key has 44 characters; the identity check; the authorisation check
// when the XML carries a protocol or one is registered; EInvalidOpException
// "Protocolo do arquivo diverge do registro original".
void ValidarRestauracaoNFCe(const QString& xml, const QString& cnpj, int ambiente, const QString& protocolo,
                            const QString& chave, int serie, int numero);

} // namespace Kestro::PDV::Fiscal::Correcoes
