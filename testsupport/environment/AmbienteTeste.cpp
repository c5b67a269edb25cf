/*
 * Fills a terminal configuration from a database's connection parameters, swaps the start-up
 * status callbacks for recording ones, and writes and reads small UTF-8 files. The parameters'
 * database text is split into server, port and path, and each part goes to the configuration's
 * local connection.
 */
#include "testsupport/environment/AmbienteTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/core/Excecao.h"
#include "foundation/startup/StatusInicializacao.h"

namespace Kestro::Teste {

TConfiguracaoTeste::TConfiguracaoTeste(const BancoDados::TParametrosConexao& banco, int terminal,
                                       const QString& pasta) {
    // Must come before Config is built, because both the ini path and the folder handed to it come
    // from Pasta.
    if (!pasta.isEmpty()) Pasta = pasta;
    Config = std::make_unique<Kestro::PDV::Configuracao::TConfigFile>(Pasta + QStringLiteral("/config.ini"), Pasta);
    const auto e = BancoDados::TEnderecoBanco::Decompor(banco.Banco);
    auto& local = Config->ConexaoLocal();
    local.SetIp(e.Remoto ? e.Servidor : QString());
    // An address without a port leaves the configuration's own port as it was.
    if (e.Remoto && !e.Porta.isEmpty()) local.SetPorta(e.Porta.toInt());
    local.SetCaminho(e.Caminho);
    local.SetUsuario(banco.Usuario);
    if (!banco.Senha.isEmpty()) local.SetSenha(banco.Senha);
    Config->PDV().SetNumeroTerminal(terminal);
}

TStatusGravado::TStatusGravado() {
    // Both callbacks hold this object's address, which is why copying is deleted.
    Kestro::PDV::Infraestrutura::ConfigurarStatusInicializacao([this](const QString& t) { Textos << t; },
                                                              [this] { ++Conclusoes; });
}

// Installs empty callbacks, not the earlier ones: when one recorder ends inside another's life,
// the outer one stops recording too.
TStatusGravado::~TStatusGravado() { Kestro::PDV::Infraestrutura::ConfigurarStatusInicializacao({}, {}); }

void GravarTexto(const QString& arquivo, const QString& texto) {
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Kestro::Exception(QStringLiteral("sem arquivo ") + arquivo);
    f.write(texto.toUtf8());
}

QString LerTexto(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace Kestro::Teste
