/*
 * Splits the subject and issuer names of a certificate into the fields of its record, and keeps
 * records in an owning list. The setters store the raw name, then fill the derived fields through
 * static parsers that look for "CN=" and return an empty string without it.
 */
#include "nfce/sefaz/ssl/DadosCertificado.h"

#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Only the ASCII ranges pass, so accented letters are dropped along with punctuation and spaces.
QString SomenteLetrasEDigitos(const QString& s) {
    QString r;
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) r += c.toUpper();
    return r;
}

// Text from just after "CN=" up to the first of the end markers found.
QString TrechoCN(const QString& nome, const QString& marca1, const QString& marca2) {
    const int cn = nome.indexOf(QStringLiteral("CN="));
    if (cn < 0) return {};
    // marca2 counts only when marca1 is absent after "CN=". With "CN=ACME:123" and ":", cn is 0
    // and fim 7, so mid(3, 4) gives "ACME".
    int fim = nome.indexOf(marca1, cn);
    if (fim < 0) fim = nome.indexOf(marca2, cn);
    if (fim < 0) fim = nome.size();
    return nome.mid(cn + 3, fim - cn - 3);
}

} // namespace

void TDadosCertificado::Clear() { *this = TDadosCertificado(); }

void TDadosCertificado::SetSubjectName(const QString& valor) {
    // An unchanged name leaves the derived fields as they are, even if they were assigned
    // directly.
    if (valor == FSubjectName) return;
    FSubjectName = valor;
    RazaoSocial = GetRazaoSocialFromSubjectName(valor);
    CNPJ = GetCNPJFromSubjectName(valor);
}

void TDadosCertificado::SetIssuerName(const QString& valor) {
    if (valor == FIssuerName) return;
    FIssuerName = valor;
    Certificadora = GetCertificadoraFromIssuerName(valor);
}

QString TDadosCertificado::GetCNPJFromSubjectName(const QString& subjectName) {
    const int cn = subjectName.indexOf(QStringLiteral("CN="));
    if (cn < 0) return {};
    const int doisPontos = subjectName.indexOf(u':', cn);
    if (doisPontos < 0) return {};
    const QString numero = SomenteLetrasEDigitos(subjectName.mid(doisPontos + 1, 14));
    // A number that passes neither check becomes an empty string.
    return NFe::ValidarCNPJ(numero) || NFe::ValidarCPF(numero) ? numero : QString();
}

QString TDadosCertificado::GetRazaoSocialFromSubjectName(const QString& subjectName) {
    return TrechoCN(subjectName, QStringLiteral(":"), QStringLiteral(","));
}

QString TDadosCertificado::GetCertificadoraFromIssuerName(const QString& issuerName) {
    return TrechoCN(issuerName, QStringLiteral("RFB"), QStringLiteral(",")).trimmed();
}

TDadosCertificado& TListaCertificados::New() {
    // Each record has its own allocation, so the returned reference survives later growth of the
    // vector.
    FItens.push_back(std::make_unique<TDadosCertificado>());
    return *FItens.back();
}

int TListaCertificados::Add(std::unique_ptr<TDadosCertificado> obj) {
    FItens.push_back(std::move(obj));
    return int(FItens.size()) - 1;
}

} // namespace Kestro::PDV::Fiscal
