#pragma once
// A facade with the system's back ends and the shop's test certificate.
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/certificates/CertificadosTeste.h"

#include <QFile>
#include <QProcess>
#include <memory>

namespace Kestro::PDV::Fiscal::Teste {

inline std::unique_ptr<TDFeSSL> NovoSSL(const QString& pfx = Kestro::Teste::CertificadosTeste().EmpresaPfx) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl->SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl->SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    if (!pfx.isEmpty()) ssl->SetArquivoPFX(pfx);
    ssl->SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    ssl->ArquivoCA = Kestro::Teste::CertificadosTeste().AcPem;
    return ssl;
}

// The message of the load's refusal; empty when the certificate loads.
inline QString MensagemAoCarregar(TDFeSSL& ssl) {
    try {
        ssl.CarregarCertificado();
    } catch (const EKacDFeException& e) {
        return e.Mensagem();
    }
    return {};
}

inline QByteArray LerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void GravarArquivo(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(dados);
}

// Runs an outside tool (openssl, xmlsec1, xmllint) as an independent oracle.
struct TResultadoProcesso {
    int Codigo = -1;
    QByteArray Saida;
};

inline TResultadoProcesso Executar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

} // namespace Kestro::PDV::Fiscal::Teste
