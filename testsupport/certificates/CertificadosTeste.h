#pragma once
// Throw-away certificates for the tests: a test CA and, signed by it, the
// shop's A1 certificate, a person's certificate, an expired one and the
// server certificates the SEFAZ simulator presents. They are generated with
// OpenSSL on first use and kept in the build tree (never in the sources), so
// every test process after the first only reads them.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Kestro::Teste {

struct TParChave {
    QString Certificado; // PEM
    QString Chave;       // PEM, unencrypted (throw-away)
};

struct TCertificadosTeste {
    QString Pasta;
    QString AcPem;        // test CA ("AC TESTE KESTRO RFB G5"), PEM
    QString OutraAcPem;   // an unrelated CA nobody trusts, PEM

    // PKCS #12 files, all protected by Senha.
    QString EmpresaPfx;   // CN "EMPRESA TESTE LTDA:11222333000181", SAN otherName 2.16.76.1.3.3
    QString EmpresaSanPfx;// CN "EMPRESA SAN LTDA" (no CNPJ in the CN), CNPJ only in SAN 2.16.76.1.3.3
    QString PessoaPfx;    // CN "FULANO DE TAL:12345678909", SAN otherName 2.16.76.1.3.1
    QString ExpiradoPfx;  // company certificate whose validity ended yesterday
    QString EstranhoPfx;  // company certificate issued by the unrelated CA
    QString SemChavePfx;  // PKCS #12 holding only the company certificate, no key
    QByteArray Senha;
    QByteArray SenhaErrada;

    QString EmpresaCnpj;  // "11222333000181"
    QString EmpresaSerie; // serial of EmpresaPfx, upper-case hexadecimal
    QString EmpresaCertPem; // the company certificate alone (PEM)

    // Server certificates for the simulator.
    TParChave ServidorLocalhost;    // localhost / 127.0.0.1, issued by the test CA
    TParChave ServidorOutroHost;    // "outro-host.invalid", issued by the test CA
    TParChave ServidorExpirado;     // localhost, expired
    TParChave ServidorNaoConfiavel; // localhost, issued by the unrelated CA
    TParChave ServidorUsoIndevido;  // localhost, test CA, but for client use only
};

// Generates on the first call of the build tree (under a lock, so parallel
// test processes do not race) and returns the paths.
const TCertificadosTeste& CertificadosTeste();

// End of validity of the certificate in a PKCS #12 file, read with OpenSSL
// (local time). The set is generated once per build tree, so "yesterday" is
// relative to that day, not to the day a test runs.
QDateTime FimValidadePfx(const QString& pfx, const QByteArray& senha);

// The independent oracle of an enveloped signature: `xmlsec1 --verify`
// against the test CA, the signed element (`infNFe`, `infEvento`…) found by
// its Id in the NF-e namespace. Codigo 0 when it verifies; Saida holds
// xmlsec1's messages.
struct TVerificacaoXmlsec {
    int Codigo = -1;
    QByteArray Saida;
};
TVerificacaoXmlsec VerificarComXmlsec1(const QByteArray& xml, const QString& elemento);

} // namespace Kestro::Teste
