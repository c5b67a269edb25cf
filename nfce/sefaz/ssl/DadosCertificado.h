#pragma once
// What the system knows of one digital certificate. Setting SubjectName
// derives RazaoSocial and CNPJ; setting IssuerName derives Certificadora
// (ICP-Brasil naming: "CN=<name>:<CNPJ>", issuer CN "<authority> RFB ...").
#include "nfce/sefaz/ssl/SSLTipos.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace Kestro::PDV::Fiscal {

class TDadosCertificado {
public:
    TDadosCertificado() = default;
    void Clear();

    const QString& SubjectName() const { return FSubjectName; }
    void SetSubjectName(const QString& valor);
    const QString& IssuerName() const { return FIssuerName; }
    void SetIssuerName(const QString& valor);

    QString ThumbPrint;         // SHA-1 of the DER, upper-case hex
    QString Certificadora;      // derived from IssuerName
    QString CNPJ;               // 14 characters (CNPJ) or 11 digits (CPF)
    QDateTime DataVenc;         // end of validity, local time
    QString NumeroSerie;        // upper-case hex, most significant byte first
    QString RazaoSocial;        // derived from SubjectName
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    QString DERBase64;          // DER in Base64, no line breaks
    QDateTime DataInicioValidade;

    static QString GetCNPJFromSubjectName(const QString& subjectName);
    static QString GetRazaoSocialFromSubjectName(const QString& subjectName);
    static QString GetCertificadoraFromIssuerName(const QString& issuerName);

private:
    QString FSubjectName;
    QString FIssuerName;
};

// Owning list of certificate records.
class TListaCertificados {
public:
    TDadosCertificado& New();
    int Add(std::unique_ptr<TDadosCertificado> obj);
    TDadosCertificado& GetObject(int index) const { return *FItens.at(size_t(index)); }
    void SetObject(int index, std::unique_ptr<TDadosCertificado> item) { FItens.at(size_t(index)) = std::move(item); }
    int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> FItens;
};

} // namespace Kestro::PDV::Fiscal
