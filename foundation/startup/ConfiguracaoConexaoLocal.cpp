/*
 * Checks typed connection data, proves it against a live database and only then stores it in the
 * local connection settings. TestarSalvarConexaoLocal keeps a strict order: validate, test, copy
 * the configuration file, write. A refusal or a failed test therefore ends the call before the
 * file is touched.
 */
#include "foundation/startup/ConfiguracaoConexaoLocal.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "foundation/config/ArquivoIniEmDisco.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/ConexaoLocal.h"

namespace Kestro::PDV::Infraestrutura {

void TestarBancoTerminal(const BancoDados::TParametrosConexao& parametros) {
    BancoDados::TConexao conexao(parametros);
    conexao.Abrir();
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    (void)tx.ConsultarValor(QStringLiteral("select first 1 VERSAO_BANCO from TB_CONTROLE"));
    tx.Confirmar();
}

QString TestarSalvarConexaoLocal(Configuracao::TConfigFile* config, const TDadosConexaoLocal& dados,
                                 const std::function<void(const BancoDados::TParametrosConexao&)>& testar) {
    if (!config) throw EInvalidOpException(QStringLiteral("Configuracao nao carregada"));
    const QString servidor = dados.Servidor.trimmed();
    if (servidor.isEmpty()) throw EArgumentException(QStringLiteral("Informe o servidor do banco."));
    bool ok = false;
    const int porta = dados.Porta.trimmed().toInt(&ok);
    if (!ok || porta < 1 || porta > 65535) throw EArgumentException(QStringLiteral("Informe uma porta entre 1 e 65535."));
    const QString caminho = dados.Caminho.trimmed();
    if (caminho.isEmpty()) throw EArgumentException(QStringLiteral("Informe o caminho ou alias do banco existente."));
    ValidarCaminhoBancoValidacao(caminho);

    // The server is not empty at this point, so the test never goes through the embedded engine.
    // User and password come from the settings already stored.
    TEnderecoBancoLocal endereco;
    endereco.Servidor = servidor;
    endereco.Porta = porta;
    endereco.Caminho = caminho;
    (testar ? testar : TestarBancoTerminal)(ParametrosConexao(endereco, config->ConexaoLocal()));

    const QString arquivo = config->FileName();
    QString copia;
    if (QFileInfo::exists(arquivo)) {
        // QFile::copy does not overwrite an existing file, so a fixed name would fail on the
        // second save; the UUID gives each save its own copy.
        copia = arquivo + QStringLiteral(".antes-conexao-") + QUuid::createUuid().toString(QUuid::WithBraces) +
                QStringLiteral(".bak");
        if (!QFile::copy(arquivo, copia))
            throw Kestro::EArquivo(QStringLiteral("Nao foi possivel copiar \"%1\" para \"%2\"").arg(arquivo, copia));
    }
    // These are three separate writes: a failure in SetPorta after SetIp could leave the new
    // server beside the old port, so the whole file goes back. An empty copia means there was no
    // file before, and a partly written one is removed.
    try {
        config->ConexaoLocal().SetIp(servidor);
        config->ConexaoLocal().SetPorta(porta);
        config->ConexaoLocal().SetCaminho(caminho);
    } catch (...) {
        if (!copia.isEmpty())
            Configuracao::GravarArquivoIniAtomico(arquivo, Configuracao::LerBytesArquivo(copia));
        else
            QFile::remove(arquivo);
        throw;
    }
    return copia;
}

} // namespace Kestro::PDV::Infraestrutura
