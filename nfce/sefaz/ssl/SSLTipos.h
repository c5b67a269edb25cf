#pragma once
// Enumerations of the signing, certificate and HTTPS facade, in value order.

namespace Kestro::PDV::Fiscal {

// Crypto back ends. cryOpenSSL and cryWinCrypt both run on OpenSSL here
// (the certificate comes from a PFX file); the others are refused.
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt, cryCNGCrypt };
// HTTP back ends. httpWinINet, httpWinHttp and httpOpenSSL all run on libcurl.
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLHashOutput { outHexa, outBase64, outBinary };
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum class TSSLC14NMode { cmC14N_1_0, cmC14N_EXCLUSIVE };
// TLS version wanted. Anything below TLS 1.2 is raised to TLS 1.2.
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };

const char* NomeDigest(TSSLDgst d);

} // namespace Kestro::PDV::Fiscal
