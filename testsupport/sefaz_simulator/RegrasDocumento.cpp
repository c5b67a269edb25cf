/*
 * Two entry points walk the XML tree of one document and stop at the first rule it breaks,
 * returning that rule's code, or 0. ConferirQRCode splits the QR text into address and parameters
 * and sends the version 2 hash, the offline values and the version 3 signature to helpers.
 * ConferirConteudo recomputes the total and the payments from the items. Money is compared as
 * whole cents, so no rounding tolerance is needed. Nothing is kept between calls; the CSCs come in
 * from the caller.
 */
#include "RegrasDocumento.h"

#include "Autorizador.h"
#include "XmlSimulador.h"

#include "nfce/document/ValidacoesCampo.h"

#include <QCryptographicHash>
#include <QStringList>

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace Kestro::Teste::Simulador {

namespace {

constexpr const char* kDescricaoHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// A decimal of the layout ("12.34", "7", "0.5") in cents.
qint64 Centavos(const QString& valor) {
    // Padding with "00" before cutting to two digits makes short fractions work: "0.5" gives
    // "500", then "50", so 50 cents; "7" gives 700. Further decimals are cut, not rounded: "1.999"
    // is 199. Empty text counts as 0.
    const QString inteira = valor.section(u'.', 0, 0);
    const QString fracao = (valor.section(u'.', 1, 1) + QStringLiteral("00")).left(2);
    const qint64 c = inteira.toLongLong() * 100 + fracao.toLongLong();
    return valor.startsWith(u'-') ? -std::abs(c) : c;
}

// Every element of that name in the subtree, added up.
qint64 Somar(xmlNode* no, const char* nome) {
    qint64 soma = 0;
    for (xmlNode* f = no ? no->children : nullptr; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE) continue;
        // A matching element is added and not entered; any other is searched deeper, so the tax
        // group's own name does not matter.
        soma += Eh(f, nome) ? Centavos(Texto(f, nome)) : Somar(f, nome);
    }
    return soma;
}

// The offline QR code of version 3 is signed with the issuer's certificate:
// RSA over SHA-1 of its text, in base64; the certificate is the document's.
bool AssinaturaQRConfere(xmlNode* nfe, const QString& texto, const QString& assinatura) {
    const QByteArray der = QByteArray::fromBase64(Texto(Filho(nfe, "Signature"), "X509Certificate").toLatin1());
    // d2i_X509 moves the pointer it is given, so it gets this copy; der must outlive the call.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> certificado(d2i_X509(nullptr, &p, der.size()), X509_free);
    if (!certificado) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(X509_get_pubkey(certificado.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray dados = texto.toUtf8();
    const QByteArray sinal = QByteArray::fromBase64(assinatura.toLatin1());
    // EVP_DigestVerify answers 1 only for a match, 0 for a mismatch and possibly a negative number
    // for an error, hence the comparison with 1 instead of a plain truth test.
    return chave && ctx && !sinal.isEmpty() &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sinal.constData()), sinal.size(),
                            reinterpret_cast<const unsigned char*>(dados.constData()), dados.size()) == 1;
}

// The issuer must be present in cscs: the iterator is used without a test, and ConferirQRCode
// checks count() before calling.
bool HashVersao2Confere(const QStringList& campos, const QString& cnpj, const TCSCs& cscs) {
    // chave|2|tpAmb|[dd|vNF|digVal|]cIdToken|hash: SHA-1 of the text before the hash and the CSC.
    if (campos.size() != 5 && campos.size() != 8) return false;
    const auto emitente = cscs.find(cnpj);
    // The id is looked up as a number, so "000001" and "1" name the same CSC.
    const auto csc = emitente->second.find(campos.at(campos.size() - 2).toInt());
    if (csc == emitente->second.end()) return false;
    // The CSC follows the id directly, with no '|' between them: chave|2|tpAmb|1 and then the
    // secret.
    const QString texto = campos.mid(0, campos.size() - 1).join(u'|') + csc->second;
    const QByteArray hash = QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex();
    return campos.last().compare(QString::fromLatin1(hash), Qt::CaseInsensitive) == 0;
}

// The offline parameters of version 2 (day, vNF, digVal) against the
// document: 0 when they agree, else this simulator's own code of the first
// divergent one.
int ParametrosOfflineConferem(xmlNode* nfe, const QStringList& campos) {
    xmlNode* inf = Filho(nfe, "infNFe");
    const QString dhEmi = Texto(Filho(inf, "ide"), "dhEmi");
    // Characters 8 and 9 of dhEmi are the day: "2024-05-07T10:00:00-03:00" gives "07". The
    // comparison is textual, so "7" would answer 921.
    if (campos.value(3) != dhEmi.mid(8, 2)) return 921;
    const QString vNF = Texto(Filho(Filho(inf, "total"), "ICMSTot"), "vNF");
    // Comparing cents lets "10.5" agree with "10.50". An empty value is refused first, because it
    // would count as 0 and agree with a document of zero total.
    if (campos.value(4).isEmpty() || Centavos(campos.value(4)) != Centavos(vNF)) return 922;
    // The QR carries the hex of the base64 characters, not of the decoded digest: a text starting
    // with "ab" starts with 6162.
    const QByteArray digest = Texto(Filho(nfe, "Signature"), "DigestValue").toLatin1();
    if (campos.value(5).compare(QString::fromLatin1(digest.toHex()), Qt::CaseInsensitive) != 0) return 923;
    return 0;
}

} // namespace

// The order of the checks decides the answer when several fail: a wrong address hides a wrong key,
// and both hide a bad hash. Besides the authority's codes it passes on 921 to 923 from
// ParametrosOfflineConferem.
int ConferirQRCode(xmlNode* nfe, const QString& chave, int tpAmb, const TCSCs& cscs) {
    xmlNode* supl = Filho(nfe, "infNFeSupl");
    const QString qr = Texto(supl, "qrCode");
    const int cUF = chave.left(2).toInt();
    const qsizetype q = qr.indexOf(u'?');
    const QString endereco = q < 0 ? qr : qr.left(q);
    const QString parametros = q < 0 ? QString() : qr.mid(q + 1);
    QStringList campos;
    QString versao, chaveQR;
    // Named parameters leave versao empty, which skips the address, hash, signature and urlChave
    // checks below. Text without '?' leaves chaveQR empty too, and so ends in 397.
    if (parametros.startsWith(QStringLiteral("p="))) {
        campos = parametros.mid(2).split(u'|');
        chaveQR = campos.value(0);
        versao = campos.value(1);
    } else {
        // Version 1 (layouts before 4.00): named parameters; only its key is read.
        for (const QString& p : parametros.split(u'&'))
            if (p.startsWith(QStringLiteral("chNFe="))) chaveQR = p.mid(6);
    }
    const bool recente = versao == u"2" || versao == u"3";
    if (recente) {
        const QString publicado = EnderecoPublicado(cUF, tpAmb, QStringLiteral("URL-QRCode_%1.00").arg(versao));
        // An empty published address means there is nothing to compare with, so the check is
        // passed over.
        if (!publicado.isEmpty() && endereco.compare(publicado, Qt::CaseInsensitive) != 0) return 395;
    }
    if (chaveQR != chave) return 397;
    const QString cnpj = chave.mid(6, 14);
    if (versao == u"2" && cscs.count(cnpj) && !HashVersao2Confere(campos, cnpj, cscs)) return 464;
    // Digit 34 of the key, counted from 0, is the emission type, and 9 is the offline contingency.
    // The size test comes first so that at() stays in range.
    const bool offline = chave.size() == 44 && chave.at(34) == u'9';
    if (versao == u"2" && offline && campos.size() == 8)
        if (const int r = ParametrosOfflineConferem(nfe, campos)) return r;
    // The signature covers the first seven fields with their separators; the eighth is the
    // signature itself.
    if (versao == u"3" && offline &&
        (campos.size() != 8 || !AssinaturaQRConfere(nfe, campos.mid(0, 7).join(u'|'), campos.last())))
        return 464;
    if (recente) {
        const QString publicado = EnderecoPublicado(cUF, tpAmb, QStringLiteral("URL-ConsultaNFCe"));
        if (!publicado.isEmpty() && Texto(supl, "urlChave").compare(publicado, Qt::CaseInsensitive) != 0) return 878;
    }
    return 0;
}

int ConferirConteudo(xmlNode* inf, int tpAmb) {
    xmlNode* ide = Filho(inf, "ide");
    xmlNode* emitente = Filho(inf, "emit");
    const bool nfce = Texto(ide, "mod") == u"65";
    if (!PDV::Fiscal::NFe::ConferirInscricaoEstadual(Texto(Filho(emitente, "IE"), "IE"),
                                                     Texto(Filho(emitente, "enderEmit"), "UF")))
        return 209;
    const std::vector<xmlNode*> itens = Filhos(inf, "det");
    if (nfce && tpAmb == 2 && !itens.empty() &&
        Texto(Filho(Filho(itens.front(), "prod"), "xProd"), "xProd") != QLatin1String(kDescricaoHomologacao))
        return 373;

    // vNF against what composes it, item by item; the relieved ICMS may stay in.
    qint64 esperado = 0, desonerado = 0;
    for (xmlNode* det : itens) {
        xmlNode* prod = Filho(det, "prod");
        xmlNode* imposto = Filho(det, "imposto");
        xmlNode* icms = Filho(imposto, "ICMS");
        // Items under ISSQN are left out here because their value enters once, through vServ of
        // the totals below; adding both would count services twice.
        if (Texto(Filho(prod, "indTot"), "indTot") == u"1" && !Filho(imposto, "ISSQN"))
            esperado += Centavos(Texto(Filho(prod, "vProd"), "vProd"));
        for (const char* soma : {"vFrete", "vSeg", "vOutro"})
            esperado += Centavos(Texto(Filho(prod, soma), soma));
        esperado -= Centavos(Texto(Filho(prod, "vDesc"), "vDesc"));
        esperado += Somar(icms, "vICMSST") + Somar(icms, "vFCPST") + Somar(Filho(imposto, "II"), "vII") +
                    Somar(Filho(imposto, "IPI"), "vIPI") + Somar(Filho(det, "impostoDevol"), "vIPIDevol");
        desonerado += Somar(icms, "vICMSDeson");
    }
    xmlNode* total = Filho(inf, "total");
    esperado += Centavos(Texto(Filho(total, "ISSQNtot"), "vServ")) - desonerado;
    const qint64 vNF = Centavos(Texto(Filho(total, "ICMSTot"), "vNF"));
    // Example: vProd 100.00, vFrete 5.00, vDesc 2.00 and vICMSDeson 10.00 give esperado 9300 and
    // desonerado 1000, so a vNF of 93.00 or 103.00 passes and 98.00 answers 610.
    if (vNF != esperado && vNF != esperado + desonerado) return 610;

    const QString finNFe = Texto(ide, "finNFe");
    if (nfce && (finNFe == u"1" || finNFe == u"2")) {
        qint64 pago = 0;
        bool posterior = false;
        for (xmlNode* det : Filhos(Filho(inf, "pag"), "detPag")) {
            pago += Centavos(Texto(Filho(det, "vPag"), "vPag"));
            posterior = posterior || Texto(Filho(det, "tPag"), "tPag") == u"91";
        }
        // Paying more than vNF is accepted. For 50.00, payments of 30.00 and 20.00 pass, while
        // 30.00 and 19.99 make 4999 cents and answer 865. One tPag of 91 lifts the check for the
        // whole document.
        if (!posterior && pago < vNF) return 865;
    }
    return 0;
}

} // namespace Kestro::Teste::Simulador
