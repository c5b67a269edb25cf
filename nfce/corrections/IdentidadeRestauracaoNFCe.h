#pragma once
// Identity checks of an NFC-e XML offered to replace or resend a stored one:
// the XML must be the registered document of the establishment and
// environment, and an authorised form must carry a complete authorisation
// whose protocol is the registered one. Text only (the XML is read into the
// document model, never loaded on a component); any thread; writes nothing.
#include <QDateTime>
#include <QString>

#include "foundation/database/Conexao.h"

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

// The XML proves itself before it is trusted (stored as a coupon's fiscal
// record, or deciding a conference): its XMLDSig signature verifies with the
// program's signer over the very infNFe a reader reads (one NFe, as the root
// or the authorised form's only NFe, holding one infNFe followed by its one
// Signature, whose Reference is that infNFe's Id), the signing certificate
// is held by the issuer (its CNPJ root is the one of `cnpj`) and the signer
// is proven at `emissao` (the registered emission; now when unknown): a
// certificate this terminal has loaded (CertificadosTerminal.h) valid then,
// or one whose chain verifies then to a root of the terminal's fiscal roots
// folder. EInvalidOpException "A assinatura digital do XML nao confere (...).
// O XML foi alterado depois de assinado ou nao e o documento emitido.", "O
// XML nao foi assinado pelo certificado do emitente ...", "O certificado que
// assinou o XML nao e um dos certificados deste terminal ..." (naming the
// folder); nothing is stored.
void ExigirAssinaturaNFCe(BancoDados::TConexao& conexao, int terminal, const QString& xml, const QString& cnpj,
                         const QDateTime& emissao);

} // namespace Kestro::PDV::Fiscal::Correcoes
