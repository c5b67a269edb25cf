/*
 * Turns OpenSSL certificate data into Qt strings and dates, and maps the digest enumeration to
 * OpenSSL digests. LerDados is the main path: it fills one record through the serial, name,
 * extension and date helpers. Memory that OpenSSL allocates is released in the function that asked
 * for it. The functions share OpenSSL's per-thread error queue: UltimoErro empties it into text
 * and LerDados clears it at its end, so errors worth reporting must be read before LerDados runs.
 */
#include "nfce/sefaz/ssl/internal/OpenSSLUtil.h"

#include "nfce/document/DFeException.h"

#include <QDateTime>
#include <QTimeZone>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace Kestro::PDV::Fiscal::OpenSSLUtil {

namespace {

QString NomeAtributo(const ASN1_OBJECT* obj) {
    switch (OBJ_obj2nid(obj)) {
    case NID_commonName: return QStringLiteral("CN");
    case NID_countryName: return QStringLiteral("C");
    case NID_localityName: return QStringLiteral("L");
    case NID_stateOrProvinceName: return QStringLiteral("S");
    case NID_organizationName: return QStringLiteral("O");
    case NID_organizationalUnitName: return QStringLiteral("OU");
    case NID_pkcs9_emailAddress: return QStringLiteral("E");
    case NID_streetAddress: return QStringLiteral("STREET");
    case NID_title: return QStringLiteral("T");
    case NID_givenName: return QStringLiteral("G");
    case NID_surname: return QStringLiteral("SN");
    case NID_domainComponent: return QStringLiteral("DC");
    case NID_serialNumber: return QStringLiteral("SERIALNUMBER");
    case NID_postalCode: return QStringLiteral("PostalCode");
    case NID_description: return QStringLiteral("Description");
    default: break;
    }
    char buf[128] = {};
    OBJ_obj2txt(buf, sizeof buf, obj, 1);
    return QStringLiteral("OID.") + QString::fromLatin1(buf);
}

QString ValorAtributo(const ASN1_STRING* s) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    // A failed conversion gives an empty value, so the name still lists the attribute with nothing
    // after the equals sign.
    if (n < 0) return {};
    QString v = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    static const QString especiais = QStringLiteral(",+=\"\n<>#;");
    bool citar = v.startsWith(u' ') || v.endsWith(u' ');
    for (QChar c : v) citar = citar || especiais.contains(c);
    // Inner quotes are doubled before the outer pair is added: ACME, "SP" becomes "ACME, ""SP""".
    if (citar) v = u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return v;
}

QDateTime DataLocal(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 mean January 2025. The fields are
    // in UTC and must be marked so before the conversion to local time.
    const QDateTime utc(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                        QTimeZone::utc());
    return utc.toLocalTime();
}

QByteArray ValorOtherName(const GENERAL_NAMES* nomes, const char* oid) {
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME) continue;
        char buf[64] = {};
        // Numeric form again, because the caller passes the identifier as dotted digits.
        OBJ_obj2txt(buf, sizeof buf, g->d.otherName->type_id, 1);
        if (qstrcmp(buf, oid) != 0) continue;
        const ASN1_TYPE* valor = g->d.otherName->value;
        switch (valor->type) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_T61STRING: {
            const ASN1_STRING* s = valor->value.asn1_string;
            // Copies the bytes, so the result outlives the name list the caller frees.
            return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s)).trimmed();
        }
        // The first entry with the identifier decides: a value of another type gives an empty
        // result, and later entries are not tried.
        default: return {};
        }
    }
    return {};
}

} // namespace

QString UltimoErro() {
    QString r;
    unsigned long e;
    // Each call removes the oldest error, so the text runs from the first failure to the last.
    while ((e = ERR_get_error()) != 0) {
        char buf[256] = {};
        ERR_error_string_n(e, buf, sizeof buf);
        if (!r.isEmpty()) r += QStringLiteral("; ");
        r += QString::fromLatin1(buf);
    }
    return r;
}

QString SerieHex(const X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (!bn) return {};
    char* hex = BN_bn2hex(bn);
    // The hexadecimal text comes in whole bytes, so serial 2748 reads 0ABC, not ABC.
    QString r = QString::fromLatin1(hex).toUpper().trimmed();
    OPENSSL_free(hex);
    BN_free(bn);
    return r;
}

QString NomeX500(const X509_NAME* nome) {
    QStringList partes;
    for (int i = 0; i < X509_NAME_entry_count(nome); ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(nome, i);
        partes << NomeAtributo(X509_NAME_ENTRY_get_object(e)) + u'=' + ValorAtributo(X509_NAME_ENTRY_get_data(e));
    }
    return partes.join(QStringLiteral(", "));
}

QString CnpjDasExtensoes(const X509* cert) {
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes) return {};
    QString r = QString::fromLatin1(ValorOtherName(nomes, "2.16.76.1.3.3")).left(14);
    if (r.isEmpty()) {
        const QByteArray dados = ValorOtherName(nomes, "2.16.76.1.3.1");
        // The value opens with an eight-character birth date and the CPF takes the next eleven,
        // positions 8 to 18 counted from zero.
        r = QString::fromLatin1(dados.mid(8, 11));
    }
    GENERAL_NAMES_free(nomes);
    return r;
}

void LerDados(X509* cert, TDadosCertificado& d) {
    // Cleared first, so a step that fails below does not leave the previous certificate's value in
    // its field.
    d.Clear();
    d.NumeroSerie = SerieHex(cert);
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha1(), sha1, &n))
        d.ThumbPrint = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sha1), int(n)).toHex().toUpper());
    d.SetSubjectName(NomeX500(X509_get_subject_name(cert)));
    // Must follow SetSubjectName: the extensions are read only when CNPJ is still empty after the
    // subject has been set.
    if (d.CNPJ.isEmpty()) d.CNPJ = CnpjDasExtensoes(cert);
    d.DataVenc = DataLocal(X509_get0_notAfter(cert));
    d.DataInicioValidade = DataLocal(X509_get0_notBefore(cert));
    d.SetIssuerName(NomeX500(X509_get_issuer_name(cert)));
    // A null pointer makes i2d_X509 allocate the buffer. If encoding fails it stays null, which
    // OPENSSL_free accepts.
    unsigned char* der = nullptr;
    const int tam = i2d_X509(cert, &der);
    if (tam > 0) d.DERBase64 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), tam).toBase64());
    OPENSSL_free(der);
    // Failures in the steps above only leave fields unfilled; clearing the queue keeps them out of
    // a later UltimoErro.
    ERR_clear_error();
}

const EVP_MD* Digest(TSSLDgst d, const QString& classe) {
    const EVP_MD* md = nullptr;
    switch (d) {
    // Looked up by name, as the library may not offer it; a null result reaches the exception
    // below the switch.
    case TSSLDgst::dgstMD4: md = EVP_get_digestbyname("MD4"); break;
    case TSSLDgst::dgstMD5: md = EVP_md5(); break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1: md = EVP_sha1(); break;
    case TSSLDgst::dgstSHA256: md = EVP_sha256(); break;
    case TSSLDgst::dgstSHA512: md = EVP_sha512(); break;
    case TSSLDgst::dgstMD2:
    case TSSLDgst::dgstRMD160:
        throw EKacDFeException(QStringLiteral("Digest %1 não suportado em %2").arg(QString::fromLatin1(NomeDigest(d)), classe));
    }
    if (!md)
        throw EKacDFeException(QStringLiteral("O Provedor de Criptografia não suporta o algoritmo: ") +
                               QString::fromLatin1(NomeDigest(d)));
    return md;
}

} // namespace Kestro::PDV::Fiscal::OpenSSLUtil
