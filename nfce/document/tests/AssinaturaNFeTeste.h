#pragma once
// Signing written documents with the shop's test certificate and checking
// them with xmllint against the published schemas, as independent oracle.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

inline TDFeSSL& SSLTeste() {
    static std::unique_ptr<TDFeSSL> ssl = [] {
        auto s = std::make_unique<TDFeSSL>();
        s->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        s->SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        s->SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        s->SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
        s->SetSenha(Kestro::Teste::CertificadosTeste().Senha);
        return s;
    }();
    return *ssl;
}

// The document signed as the NF-e component signs it (enveloped, over infNFe).
inline QByteArray Assinar(const QString& xml) {
    return SSLTeste().Assinar(xml.toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
}

inline QString Schema(const char* nome) {
    return Kestro::Teste::PastaSchemas(QStringLiteral("PL_010_V1.30")) + u'/' + QString::fromLatin1(nome);
}

// Validates every document in one xmllint run; gives, per name, an empty
// text when valid or xmllint's messages for that file.
inline std::map<QString, QString> ValidarComXmllint(const std::map<QString, QByteArray>& documentos,
                                                    const char* schema) {
    const QDir pasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("nfe-schema")));
    QStringList argumentos{QStringLiteral("--noout"), QStringLiteral("--schema"), Schema(schema)};
    std::map<QString, QString> caminhos;
    for (const auto& [nome, xml] : documentos) {
        const QString caminho = pasta.filePath(nome + QStringLiteral(".xml"));
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml);
        argumentos << caminho;
        caminhos[nome] = caminho;
    }
    QProcess p;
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
        if (!saida.contains(caminho + QStringLiteral(" validates")) && mensagens.isEmpty())
            mensagens = QStringLiteral("xmllint não validou: ") + saida.left(500);
        resultado[nome] = mensagens;
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
