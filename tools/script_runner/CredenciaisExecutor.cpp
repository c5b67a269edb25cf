/*
 * Locates and reads the ini file that holds the database account. LerCredenciaisExecutor takes the
 * raw bytes from LerArquivoDoDono, which checks owner and mode and turns a refusal into
 * ECredenciaisExecutor, then parses them and fills in the account. The bytes stay in a
 * TBytesSegredo, whose destructor runs on a return and on a throw alike.
 */
#include "tools/script_runner/CredenciaisExecutor.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

#include "foundation/config/ArquivoIni.h"
#include "foundation/core/LeituraArquivo.h"

namespace Kestro::Ferramentas::ExecutorScripts {

namespace {

const QString Secao = QStringLiteral("BANCO");
constexpr qint64 TamanhoMaximo = 64 * 1024;

// Zeroes the file's bytes however the reading ends.
struct TBytesSegredo {
    QByteArray Dados;
    ~TBytesSegredo() {
        // explicit_bzero is a call the compiler may not drop, unlike a memset on memory about to
        // be freed.
        if (!Dados.isEmpty()) explicit_bzero(Dados.data(), size_t(Dados.size()));
    }
};

[[noreturn]] void Recusado(const QString& arquivo) {
    throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco recusado: exige arquivo comum do "
                                              "usuário do programa com permissão 0600 (%1).")
                                   .arg(arquivo));
}

[[noreturn]] void Invalido(const QString& arquivo) {
    throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco inválido: %1.").arg(arquivo));
}

// Only its owner may read it: the program's user, no access for group or
// others and no execution (0600 or stricter), checked on the open file.
QByteArray LerArquivoDoDono(const QString& arquivo) {
    try {
        return LerArquivoRegular(arquivo, TamanhoMaximo, 1, [&arquivo](const TInfoArquivo& info) {
            // The mask covers the owner's execute bit and all bits of group and others: 0640 &
            // 0177 leaves 040 and is refused, 0400 & 0177 leaves 0 and passes.
            if (info.Dono != ::geteuid() || (info.Permissoes & 0177) != 0) Recusado(arquivo);
        });
    } catch (const ERecusaArquivo& e) {
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            throw ECredenciaisExecutor(QStringLiteral("Arquivo de credenciais do banco não encontrado: %1. Crie-o com "
                                                      "permissão 0600, seção [BANCO], chaves Usuario e Senha.")
                                           .arg(arquivo));
        // A size outside the limits means a bad file; reasons other than this and absence fall
        // through to the refusal.
        if (e.Motivo() == TMotivoRecusaArquivo::ForaDoLimite) Invalido(arquivo);
        Recusado(arquivo);
    }
}

} // namespace

QString ArquivoCredenciaisExecutor(const QString& executavel) {
    const QFileInfo info(executavel);
    // Drops just the last suffix: "runner.v2.exe" gives "runner.v2.credenciais.ini".
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".credenciais.ini"));
}

TCredenciaisBanco LerCredenciaisExecutor(const QString& arquivo) {
    TBytesSegredo bytes{LerArquivoDoDono(arquivo)};
    PDV::Configuracao::TArquivoIni ini;
    try {
        ini = PDV::Configuracao::TArquivoIni::DeBytes(bytes.Dados);
    } catch (const Kestro::Exception&) {
        Invalido(arquivo);
    }
    TCredenciaisBanco c;
    c.Usuario = ini.ReadString(Secao, QStringLiteral("Usuario"), {}).trimmed();
    // A missing key, an empty one and one of blanks all end here.
    if (c.Usuario.isEmpty()) c.Usuario = QStringLiteral("sysdba");
    // Not trimmed, unlike the user name, because blanks may belong to a password.
    c.Senha = ini.ReadString(Secao, QStringLiteral("Senha"), {});
    if (c.Senha.isEmpty())
        throw ECredenciaisExecutor(
            QStringLiteral("Senha do banco não informada em %1 (seção [BANCO], chave Senha).").arg(arquivo));
    return c;
}

} // namespace Kestro::Ferramentas::ExecutorScripts
