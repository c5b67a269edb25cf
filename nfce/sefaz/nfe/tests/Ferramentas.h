/*
 * Runs xmlsec1 and xmllint as child processes on a document written to a temporary file and
 * returns exit code and printed text, so a test can expect 0 and show the text when it fails.
 */
#pragma once
// Outside tools as independent oracles in these tests.
#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::Teste {

struct TSaida {
    int Codigo = -1;
    QString Texto;
};

// Standard error is merged into Texto, so the tool's complaints reach the test message. A crash
// gives -1.
inline TSaida Rodar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The QFile destructor flushes and closes on return, so a tool started afterwards reads the whole
// content.
inline QString GravarTemp(const QByteArray& conteudo, const QString& nome = QStringLiteral("doc.xml")) {
    const QString arq = QDir(NovaPastaTemporaria()).filePath(nome);
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(conteudo);
    return arq;
}

// Without a DTD xmlsec1 cannot tell that Id is an ID attribute; --id-attr says so, and the
// signature's reference to infNFe resolves.
inline TSaida Xmlsec1(const QByteArray& xml) {
    return Rodar(QStringLiteral("xmlsec1"), {"--verify", "--trusted-pem", CertificadosTeste().AcPem, "--id-attr:Id",
                                             QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), GravarTemp(xml)});
}

inline TSaida Xmllint(const QByteArray& xml, const QString& schema) {
    return Rodar(QStringLiteral("xmllint"),
                 {"--noout", "--schema", QDir(PastaSchemas(QStringLiteral("PL_009_V4"))).filePath(schema), GravarTemp(xml)});
}

} // namespace Kestro::Teste
