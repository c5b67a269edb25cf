/*
 * Signs test documents and checks them with the outside tool xmllint. Assinar goes through the
 * facade that SSLTeste keeps for the process, while ValidarComXmllint writes the given documents
 * to a new temporary folder, runs xmllint once over them with the file Schema names, and sorts its
 * output back to each document by file path.
 */
#include "testsupport/nfce/AssinaturaNFeTeste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <memory>

#include "testsupport/TesteUtil.h"
#include "testsupport/nfce/SslTeste.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

TDFeSSL& SSLTeste() {
    // Built by the first call and kept until the process ends, so a setting a test changes on the
    // facade stays changed for the tests after it.
    static std::unique_ptr<TDFeSSL> ssl = Fiscal::Teste::NovoSSL();
    return *ssl;
}

QByteArray Assinar(const QString& xml) {
    return SSLTeste().Assinar(xml.toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
}

QString Schema(const char* nome) {
    return Kestro::Teste::PastaSchemas(QStringLiteral("PL_010_V1.30")) + u'/' + QString::fromLatin1(nome);
}

std::map<QString, QString> ValidarComXmllint(const std::map<QString, QByteArray>& documentos, const char* schema) {
    const QDir pasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("nfe-schema")));
    QStringList argumentos{QStringLiteral("--noout"), QStringLiteral("--schema"), Schema(schema)};
    std::map<QString, QString> caminhos;
    for (const auto& [nome, xml] : documentos) {
        // The map's key becomes the file name, so it has to be one the file system accepts.
        const QString caminho = pasta.filePath(nome + QStringLiteral(".xml"));
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml);
        argumentos << caminho;
        caminhos[nome] = caminho;
    }
    QProcess p;
    // Error lines and the "validates" lines are read from one output, whichever channel xmllint
    // writes them to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), argumentos);
    p.waitForFinished(60000);
    const QString saida = QString::fromUtf8(p.readAll());
    std::map<QString, QString> resultado;
    for (const auto& [nome, caminho] : caminhos) {
        QString mensagens;
        for (const QString& linha : saida.split(u'\n'))
            if (linha.startsWith(caminho) && linha != caminho + QStringLiteral(" validates"))
                mensagens += linha + u'\n';
        // Covers a run that says nothing of this file, as when xmllint is not installed or the
        // schema does not load: the document then gets a message instead of the empty text that
        // means valid.
        if (!saida.contains(caminho + QStringLiteral(" validates")) && mensagens.isEmpty())
            mensagens = QStringLiteral("xmllint não validou: ") + saida.left(500);
        resultado[nome] = mensagens;
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
