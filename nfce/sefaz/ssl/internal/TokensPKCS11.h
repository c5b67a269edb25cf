#pragma once
// Certificates on smart cards and tokens (A3), reached through a PKCS #11
// module: by default p11-kit's proxy, which gathers every module the system
// registers (OpenSC for cards, SoftHSM…). Listing and the PIN use the
// module's own calls (TokensPKCS11.cpp); the private key, which never leaves
// the token, is an OpenSSL key through the PKCS #11 engine (MotorPKCS11.cpp).
// Modules stay loaded for the whole process (both NF-e components share
// them and the login state of a token). Any thread; calls are serialised.
#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <vector>

namespace Kestro::PDV::Fiscal::PKCS11 {

// A certificate found on a token.
struct TCertificadoToken {
    QString Modulo;         // the module's file
    unsigned long Slot = 0; // the slot holding the token
    QString RotuloToken;    // the token's label, trimmed
    QString SerieToken;     // the token's serial number, trimmed
    QByteArray Id;          // CKA_ID, shared with its private key
    QByteArray Der;         // the certificate
};

// p11-kit's proxy module of the system.
QString ModuloPadrao();

// The end-entity certificates (no authorities) on every token of the module;
// none when the module cannot be loaded. A module file that another local
// user could have planted or changed (it or its folder writable by others,
// or owned by someone but this user and root) is never loaded:
// EKacDFeException names it.
std::vector<TCertificadoToken> ListarCertificados(const QString& modulo);
// Raises that refusal for such a module; nothing otherwise.
void ConferirModulo(const QString& modulo);

// The user PIN presented to the token (a PKCS #11 login): 0, or the module's
// return code (CKR_PIN_INCORRECT 0xA0, CKR_PIN_LOCKED 0xA4…). A token that
// is already logged in answers 0.
unsigned long ApresentarPIN(const TCertificadoToken& certificado, const QByteArray& pin);
// Logs the token out (its private objects hidden again); errors ignored.
void EncerrarPIN(const TCertificadoToken& certificado);
// The private objects can be reached now: logged in, or no login needed.
bool ChaveAcessivel(const TCertificadoToken& certificado);

inline constexpr unsigned long PINIncorreto = 0xA0; // CKR_PIN_INCORRECT
inline constexpr unsigned long PINBloqueado = 0xA4; // CKR_PIN_LOCKED

// The certificate's private key as an OpenSSL key whose operations run on
// the token (nullptr when the token does not give it); the caller frees it.
EVP_PKEY* CarregarChavePrivada(const TCertificadoToken& certificado, const QByteArray& pin);

} // namespace Kestro::PDV::Fiscal::PKCS11
