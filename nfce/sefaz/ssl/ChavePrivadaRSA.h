#pragma once
// Proof that a PEM text is an RSA private key the program can sign with: it
// loads without a passphrase (a protected key is refused, never prompted
// for), it is RSA, and a test digest it signs verifies under its own public
// half. Used before a key file is accepted (the EAD key's installation).
//
// Thread: any. Nothing is logged; the key is released (and cleansed by
// OpenSSL) before the call returns.
#include <QByteArray>

namespace Kestro::PDV::Fiscal {

// The key's size in bits. EKacDFeException "Chave privada RSA invalida: ..."
// naming what failed.
[[nodiscard]] int ConferirChavePrivadaRSA(const QByteArray& pem);

} // namespace Kestro::PDV::Fiscal
