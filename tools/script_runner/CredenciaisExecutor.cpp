#include "tools/script_runner/CredenciaisExecutor.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/config/ArquivoIni.h"
#include "foundation/core/ArquivoDoDono.h"

namespace Kestro::Ferramentas::ExecutorScripts {

namespace {

const QString Secao = QStringLiteral("BANCO");
constexpr qint64 TamanhoMaximo = 64 * 1024;

// Zeroes the file's bytes however the reading ends.
struct TBytesSegredo {
    QByteArray Dados;
    ~TBytesSegredo() { ZerarSegredo(Dados); }
};

} // namespace

QString ArquivoCredenciaisExecutor(const QString& executavel) {
    const QFileInfo info(executavel);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".credenciais.ini"));
}

TCredenciaisBanco LerCredenciaisExecutor(const QString& arquivo) {
    TLeituraArquivoDono leitura = LerArquivoDoDono(arquivo, TamanhoMaximo);
    TBytesSegredo bytes{std::move(leitura.Dados)};
    switch (leitura.Situacao) {
    case TSituacaoArquivoDono::Lido: break;
    case TSituacaoArquivoDono::Ausente:
        throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco não encontrado: %1. Crie-o com "
                                                  "permissão 0600, seção [BANCO], chaves Usuario e Senha.")
                                       .arg(arquivo));
    case TSituacaoArquivoDono::Recusado:
        throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco recusado: exige arquivo comum do "
                                                  "usuário do programa com permissão 0600 (%1).")
                                       .arg(arquivo));
    case TSituacaoArquivoDono::TamanhoInvalido:
        throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco inválido: %1.").arg(arquivo));
    }
    PDV::Configuracao::TArquivoIni ini;
    try {
        ini = PDV::Configuracao::TArquivoIni::DeBytes(bytes.Dados);
    } catch (const Kestro::Exception&) {
        throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco inválido: %1.").arg(arquivo));
    }
    TCredenciaisBanco c;
    c.Usuario = ini.ReadString(Secao, QStringLiteral("Usuario"), {}).trimmed();
    if (c.Usuario.isEmpty()) c.Usuario = QStringLiteral("sysdba");
    c.Senha = ini.ReadString(Secao, QStringLiteral("Senha"), {});
    if (c.Senha.isEmpty())
        throw ECredenciaisExecutor(
            QStringLiteral("Senha do banco não informada em %1 (seção [BANCO], chave Senha).").arg(arquivo));
    return c;
}

} // namespace Kestro::Ferramentas::ExecutorScripts
