/*
 * Creates the certificates the tests sign and serve with, using OpenSSL: two self-signed
 * authorities, the client certificates and the server ones, each made to be right or to fail in
 * one chosen way. The first call of CertificadosTeste generates them into a folder of the build
 * tree, under a lock file, and later calls and processes reuse them until kVersao changes.
 * Caminhos fixes the file names, Gerar fills those files, and Preparar decides whether Gerar has
 * to run. Two further helpers read the end date of a PFX and check a signed XML with the xmlsec1
 * program.
 */
#include "testsupport/certificates/CertificadosTeste.h"

#include "testsupport/TesteUtil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTime>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kestro::Teste {

namespace {

// Bump when what is generated changes, so old build trees regenerate.
constexpr const char* kVersao = "v3";

struct FreeKey { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct FreeX509 { void operator()(X509* p) const { X509_free(p); } };
using Chave = std::unique_ptr<EVP_PKEY, FreeKey>;
using Cert = std::unique_ptr<X509, FreeX509>;

// Takes the oldest error in OpenSSL's queue, so it should be called right after the step that
// failed.
[[noreturn]] void Falhar(const std::string& etapa) {
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw std::runtime_error("certificados de teste: " + etapa + ": " + buf);
}

Chave NovaChave() {
    EVP_PKEY* k = EVP_RSA_gen(2048);
    if (!k) Falhar("EVP_RSA_gen");
    return Chave(k);
}

// The defaults give a certificate valid since yesterday, which leaves room for small clock
// differences. Servidor has no effect when Ac is set.
struct TPedido {
    std::vector<std::pair<std::string, std::string>> Nome; // in order: C, O, OU, CN
    long DiasInicio = -1;  // relative to now
    long DiasFim = 3650;
    bool Ac = false;
    std::string San;       // subjectAltName text for X509V3_EXT_nconf
    bool Servidor = false;
};

// A null emissor makes the certificate self-signed: its own subject becomes the issuer, and the
// caller must then pass the certificate's own key as chaveEmissor too. Otherwise chaveEmissor has
// to be the key that belongs to emissor, or the signature will not verify against it.
Cert Emitir(const TPedido& p, EVP_PKEY* chave, EVP_PKEY* chaveEmissor, X509* emissor) {
    Cert c(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(c.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the number positive, and setting 0x10 keeps the first hex digit
    // from being zero. A random first byte 0x83 becomes 0x03 and then 0x13, so serials always have
    // 32 hex digits.
    serial[0] &= 0x7F;
    serial[0] |= 0x10;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
    BN_free(bn);
    // The days count from now, and a negative number lies in the past: -400 to -1 is a period that
    // ended yesterday.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), p.DiasInicio * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), p.DiasFim * 86400L);
    X509_NAME* nome = X509_get_subject_name(c.get());
    for (const auto& [campo, valor] : p.Nome)
        X509_NAME_add_entry_by_txt(nome, campo.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(valor.c_str()), -1, -1, 0);
    // The subject must be complete by now, because a self-signed certificate copies it as issuer.
    X509_set_issuer_name(c.get(), emissor ? X509_get_subject_name(emissor) : nome);
    X509_set_pubkey(c.get(), chave);

    X509V3_CTX ctx;
    // The extensions read from this context: "hash" is computed from the certificate's public key
    // and "keyid" is taken from the issuer's key identifier. So the key is set before them, and an
    // issuer must have been made with Ac, the branch that adds that identifier.
    X509V3_set_ctx(&ctx, emissor ? emissor : c.get(), c.get(), nullptr, nullptr, 0);
    auto adicionar = [&](int nid, const std::string& valor) {
        X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, valor.c_str());
        if (!ext) Falhar("extensão " + valor);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(c.get(), ext, -1);
        X509_EXTENSION_free(ext);
    };
    if (p.Ac) {
        adicionar(NID_basic_constraints, "critical,CA:TRUE");
        adicionar(NID_key_usage, "critical,keyCertSign,cRLSign");
        adicionar(NID_subject_key_identifier, "hash");
    } else {
        adicionar(NID_basic_constraints, "critical,CA:FALSE");
        adicionar(NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
        adicionar(NID_ext_key_usage, p.Servidor ? "serverAuth" : "clientAuth,emailProtection");
        adicionar(NID_authority_key_identifier, "keyid");
    }
    if (!p.San.empty()) adicionar(NID_subject_alt_name, p.San);
    // Signing comes last because the signature covers every field and extension above; a change
    // after it would invalidate the certificate.
    if (!X509_sign(c.get(), chaveEmissor, EVP_sha256())) Falhar("X509_sign");
    return c;
}

// A short write throws as well. During Gerar that leaves the marker file unwritten, so the next
// run generates again instead of using a half-made set.
void GravarBytes(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        throw std::runtime_error("certificados de teste: não gravou " + caminho.toStdString());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray Pem(X509* c) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed. PemChave does the same.
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

QByteArray PemChave(EVP_PKEY* k) {
    BIO* b = BIO_new(BIO_s_mem());
    // With no cipher given, the key is written unencrypted, so the test servers need no password
    // to load it.
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

// With a null chave the file carries the certificate without a key, and with a null ac it carries
// no chain.
QByteArray Pfx(const QByteArray& senha, EVP_PKEY* chave, X509* cert, X509* ac) {
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    if (ac) sk_X509_push(cadeia, ac);
    PKCS12* p12 = PKCS12_create(senha.constData(), "certificado", chave, cert, cadeia, 0, 0, 0, 0, 0);
    // Frees the list but not the certificate in it: pushing took no reference, and ac still
    // belongs to the caller.
    sk_X509_free(cadeia);
    if (!p12) Falhar("PKCS12_create");
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    QByteArray r(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    return r;
}

QString SerieHex(X509* c) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(c), nullptr);
    char* hex = BN_bn2hex(bn);
    QString r = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return r;
}

const std::string kNomeAc = "AC TESTE KESTRO RFB G5";
// The first value is the same number as EmpresaCnpj in Caminhos and in the common name of the
// company certificates; change them together.
const std::string kSanEmpresa = "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181,"
                                "otherName:2.16.76.1.3.4;OCTETSTRING:0101198012345678909,"
                                "email:contato@empresateste.com.br";

TPedido PedidoEmpresa(const std::string& cn, long inicio, long fim) {
    TPedido p;
    p.Nome = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Certificado PJ A1"}, {"CN", cn}};
    p.DiasInicio = inicio;
    p.DiasFim = fim;
    p.San = kSanEmpresa;
    return p;
}

TPedido PedidoServidor(const std::string& host, long fim, bool comIp, bool usoServidor = true) {
    TPedido p;
    p.Nome = {{"C", "BR"}, {"O", "SEFAZ Simulada"}, {"CN", host}};
    p.DiasFim = fim;
    p.Servidor = usoServidor;
    p.San = "DNS:" + host + (comIp ? ",IP:127.0.0.1" : "");
    return p;
}

// Just composes paths and constants and touches no file. EmpresaSerie stays empty here; Preparar
// fills it from disk.
TCertificadosTeste Caminhos(const QString& pasta) {
    TCertificadosTeste c;
    c.Pasta = pasta;
    auto f = [&](const char* nome) { return QDir(pasta).filePath(QString::fromLatin1(nome)); };
    c.AcPem = f("ac.pem");
    c.OutraAcPem = f("outra-ac.pem");
    c.EmpresaPfx = f("empresa.pfx");
    c.EmpresaSanPfx = f("empresa-san.pfx");
    c.PessoaPfx = f("pessoa.pfx");
    c.ExpiradoPfx = f("expirado.pfx");
    c.EstranhoPfx = f("estranho.pfx");
    c.SemChavePfx = f("sem-chave.pfx");
    c.EmpresaCertPem = f("empresa.pem");
    c.Senha = "senha-de-teste";
    c.SenhaErrada = "senha-errada";
    c.EmpresaCnpj = QStringLiteral("11222333000181");
    c.ServidorLocalhost = {f("servidor-localhost.pem"), f("servidor-localhost.key")};
    c.ServidorOutroHost = {f("servidor-outro-host.pem"), f("servidor-outro-host.key")};
    c.ServidorExpirado = {f("servidor-expirado.pem"), f("servidor-expirado.key")};
    c.ServidorNaoConfiavel = {f("servidor-nao-confiavel.pem"), f("servidor-nao-confiavel.key")};
    c.ServidorUsoIndevido = {f("servidor-uso-indevido.pem"), f("servidor-uso-indevido.key")};
    return c;
}

// Each client certificate has a key of its own, while the five server certificates share one.
void Gerar(const TCertificadosTeste& c) {
    Chave chAc = NovaChave(), chOutraAc = NovaChave(), chServidor = NovaChave();
    Chave chEmpresa = NovaChave(), chSan = NovaChave(), chPessoa = NovaChave();
    Chave chExpirado = NovaChave(), chEstranho = NovaChave();

    TPedido pAc;
    pAc.Nome = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Secretaria da Receita Federal do Brasil - RFB"}, {"CN", kNomeAc}};
    pAc.Ac = true;
    pAc.DiasFim = 7300;
    Cert ac = Emitir(pAc, chAc.get(), chAc.get(), nullptr);
    // Copied from the first authority, so it differs in name and key but is just as valid an
    // authority in itself; it is foreign because a test trusts AcPem alone.
    TPedido pOutra = pAc;
    pOutra.Nome = {{"C", "BR"}, {"O", "Ninguem"}, {"CN", "AC DESCONHECIDA"}};
    Cert outraAc = Emitir(pOutra, chOutraAc.get(), chOutraAc.get(), nullptr);

    Cert empresa = Emitir(PedidoEmpresa("EMPRESA TESTE LTDA:11222333000181", -1, 1825), chEmpresa.get(), chAc.get(), ac.get());
    // This common name has no number after a colon, so the company's number is found in the
    // subjectAltName alone.
    Cert san = Emitir(PedidoEmpresa("EMPRESA SAN LTDA", -1, 1825), chSan.get(), chAc.get(), ac.get());
    Cert expirado = Emitir(PedidoEmpresa("EMPRESA TESTE LTDA:11222333000181", -400, -1), chExpirado.get(), chAc.get(), ac.get());
    // Subject, names and dates match the good company certificate; the authority behind it is what
    // differs.
    Cert estranho = Emitir(PedidoEmpresa("EMPRESA TESTE LTDA:11222333000181", -1, 1825), chEstranho.get(), chOutraAc.get(), outraAc.get());
    TPedido pPessoa;
    pPessoa.Nome = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Certificado PF A1"}, {"CN", "FULANO DE TAL:12345678909"}};
    pPessoa.DiasFim = 1825;
    pPessoa.San = "otherName:2.16.76.1.3.1;OCTETSTRING:010119801234567890900000000000000000000000000SSPSP";
    Cert pessoa = Emitir(pPessoa, chPessoa.get(), chAc.get(), ac.get());

    Cert sLocal = Emitir(PedidoServidor("localhost", 1825, true), chServidor.get(), chAc.get(), ac.get());
    Cert sOutro = Emitir(PedidoServidor("outro-host.invalid", 1825, false), chServidor.get(), chAc.get(), ac.get());
    TPedido pExp = PedidoServidor("localhost", -1, true);
    pExp.DiasInicio = -400;
    Cert sExpirado = Emitir(pExp, chServidor.get(), chAc.get(), ac.get());
    // Host names and dates are right, so a refusal comes from the unknown authority and not from
    // another check.
    Cert sNaoConf = Emitir(PedidoServidor("localhost", 1825, true), chServidor.get(), chOutraAc.get(), outraAc.get());
    Cert sUso = Emitir(PedidoServidor("localhost", 1825, true, false), chServidor.get(), chAc.get(), ac.get());

    GravarBytes(c.AcPem, Pem(ac.get()));
    GravarBytes(c.OutraAcPem, Pem(outraAc.get()));
    GravarBytes(c.EmpresaCertPem, Pem(empresa.get()));
    GravarBytes(c.EmpresaPfx, Pfx(c.Senha, chEmpresa.get(), empresa.get(), ac.get()));
    GravarBytes(c.EmpresaSanPfx, Pfx(c.Senha, chSan.get(), san.get(), ac.get()));
    GravarBytes(c.PessoaPfx, Pfx(c.Senha, chPessoa.get(), pessoa.get(), ac.get()));
    GravarBytes(c.ExpiradoPfx, Pfx(c.Senha, chExpirado.get(), expirado.get(), ac.get()));
    GravarBytes(c.EstranhoPfx, Pfx(c.Senha, chEstranho.get(), estranho.get(), outraAc.get()));
    // Holds the good company certificate without its private key, for code that must notice that
    // it cannot sign.
    GravarBytes(c.SemChavePfx, Pfx(c.Senha, nullptr, empresa.get(), nullptr));
    const QByteArray chaveServidor = PemChave(chServidor.get());
    for (auto [par, cert] : {std::pair{&c.ServidorLocalhost, sLocal.get()}, std::pair{&c.ServidorOutroHost, sOutro.get()},
                             std::pair{&c.ServidorExpirado, sExpirado.get()}, std::pair{&c.ServidorNaoConfiavel, sNaoConf.get()},
                             std::pair{&c.ServidorUsoIndevido, sUso.get()}}) {
        GravarBytes(par->Certificado, Pem(cert));
        GravarBytes(par->Chave, chaveServidor);
    }
    // The serial is random, so processes that find the certificates ready could not know it
    // without this file.
    GravarBytes(QDir(c.Pasta).filePath(QStringLiteral("empresa.serie")), SerieHex(empresa.get()).toLatin1());
}

TCertificadosTeste Preparar() {
    const QString pasta = QDir(PastaBuild()).filePath(QStringLiteral("testsupport/certificados-") + QString::fromLatin1(kVersao));
    QDir().mkpath(pasta);
    // Test programs may run at the same time; the lock makes one generate while the others wait
    // and then find the marker. It is held until this function returns, so the serial is read
    // under it too.
    QLockFile trava(pasta + QStringLiteral(".lock"));
    // A lock older than a minute counts as left behind and can be taken over, so generating must
    // take less than that.
    trava.setStaleLockTime(60000);
    if (!trava.lock()) throw std::runtime_error("certificados de teste: trava não obtida");
    TCertificadosTeste c = Caminhos(pasta);
    const QString marca = QDir(pasta).filePath(QStringLiteral("pronto"));
    if (!QFile::exists(marca)) {
        Gerar(c);
        // Written after everything else, so its presence means a complete set. A run interrupted
        // earlier leaves no marker, and the next one overwrites the files.
        GravarBytes(marca, kVersao);
    }
    QFile serie(QDir(pasta).filePath(QStringLiteral("empresa.serie")));
    if (serie.open(QIODevice::ReadOnly)) c.EmpresaSerie = QString::fromLatin1(serie.readAll()).trimmed();
    return c;
}

} // namespace

const TCertificadosTeste& CertificadosTeste() {
    // Initialised once per process, even with several threads. If Preparar throws, nothing is kept
    // and the next call tries again.
    static const TCertificadosTeste c = Preparar();
    return c;
}

QDateTime FimValidadePfx(const QString& pfx, const QByteArray& senha) {
    QFile f(pfx);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("certificados de teste: " + pfx.toStdString());
    const QByteArray der = f.readAll();
    // d2i_PKCS12 advances the pointer it is given, hence a separate one from the start of der.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, der.size()), &PKCS12_free);
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    if (!p12 || !PKCS12_parse(p12.get(), senha.constData(), &chave, &cert, nullptr)) Falhar("PKCS12_parse");
    // Key and certificate now belong to this function, so they are wrapped before the next check,
    // which may throw.
    Chave guardaChave(chave);
    Cert guardaCert(cert);
    struct tm fim = {};
    if (!cert || !ASN1_TIME_to_tm(X509_get0_notAfter(cert), &fim)) Falhar("notAfter");
    // tm counts years from 1900 and months from 0: 126 and 2 mean March 2026. The certificate's
    // time is UTC, and the caller gets the same instant in local time.
    const QDateTime utc(QDate(fim.tm_year + 1900, fim.tm_mon + 1, fim.tm_mday),
                        QTime(fim.tm_hour, fim.tm_min, fim.tm_sec), Qt::UTC);
    return utc.toLocalTime();
}

TVerificacaoXmlsec VerificarComXmlsec1(const QByteArray& xml, const QString& elemento) {
    const QString arquivo = QDir(NovaPastaTemporaria(QStringLiteral("xmlsec"))).filePath(QStringLiteral("assinado.xml"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return {-1, "não foi possível gravar " + arquivo.toUtf8()};
    // Closing flushes the buffered bytes; xmlsec1 opens the file by name and has to find it
    // complete.
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // AcPem is the authority given as trusted, so a signature made with the certificate in
    // EstranhoPfx is not expected to pass. The id-attr option tells xmlsec1 that Id identifies the
    // element named by elemento, which it needs to resolve a signature's reference to it.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), CertificadosTeste().AcPem,
                                        QStringLiteral("--id-attr:Id"),
                                        QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + elemento, arquivo});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

} // namespace Kestro::Teste
