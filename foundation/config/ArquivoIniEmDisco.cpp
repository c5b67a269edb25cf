#include "foundation/config/ArquivoIniEmDisco.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

#include "foundation/config/Credenciais.h"
#include "foundation/config/Excecoes.h"
#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Configuracao {

namespace {

QByteArray Nome(const QString& s) { return QFile::encodeName(s); }

} // namespace

QByteArray LerBytesArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EArquivo(QStringLiteral("Nao foi possivel ler \"%1\": %2").arg(caminho, f.errorString()));
    return f.readAll();
}

void GravarArquivoIniAtomico(const QString& destino, const QByteArray& bytes, const QString& nomeTemporario, int modo) {
    if (modo < 0) {
        struct stat st{};
        if (::stat(Nome(destino).constData(), &st) == 0) modo = int(st.st_mode & 07777);
    }
    TGravacaoAtomica gravacao(destino, nomeTemporario);
    // Permissions are set while the temporary is still empty.
    if (modo >= 0 && ::chmod(Nome(gravacao.CaminhoTemporario()).constData(), mode_t(modo)) != 0)
        throw EArquivo(QStringLiteral("Nao foi possivel ajustar as permissoes de \"%1\"").arg(gravacao.CaminhoTemporario()));
    gravacao.Escrever(bytes);
    gravacao.Confirmar();
}

void SubstituirIniComCopia(const QString& arquivo, const QByteArray& instantaneo, const QByteArray& novo,
                           const QString& nomeTemporario, const QString& caminhoCopia, const QString& mensagemMudou) {
    int modo = -1;
    struct stat st{};
    if (::stat(Nome(arquivo).constData(), &st) == 0) modo = int(st.st_mode & 07777);

    TGravacaoAtomica gravacao(arquivo, nomeTemporario);
    if (modo >= 0) ::chmod(Nome(gravacao.CaminhoTemporario()).constData(), mode_t(modo));
    gravacao.Escrever(novo);

    if (LerBytesArquivo(arquivo) != instantaneo) throw Infraestrutura::EInvalidOpException(mensagemMudou);

    // The copy is what the file held, less any secret a hand edit left in it.
    TArquivoIni antigo = TArquivoIni::DeBytes(instantaneo);
    const QByteArray copia = antigo.RemoveKeysIf(ChaveSecreta) > 0 ? antigo.ParaBytes() : instantaneo;
    GravarArquivoIniAtomico(caminhoCopia, copia, {}, 0600);

    gravacao.Confirmar();
}

QString NovoGuidComChaves() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

TArquivoIniEmDisco::TArquivoIniEmDisco(QString caminho, bool somenteDono)
    : FCaminho(std::move(caminho)), FSomenteDono(somenteDono) {}

TArquivoIniEmDisco::TAssinatura TArquivoIniEmDisco::AssinaturaDe(const QString& caminho) {
    TAssinatura a;
    struct stat st{};
    if (::stat(Nome(caminho).constData(), &st) != 0) return a;
    a.Existe = true;
    a.Dispositivo = st.st_dev;
    a.Inode = st.st_ino;
    a.Tamanho = st.st_size;
    a.ModificadoNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return a;
}

void TArquivoIniEmDisco::Atualizar() const {
    const TAssinatura atual = AssinaturaDe(FCaminho);
    if (FCarregado && atual == FAssinatura) return;
    try {
        FIni = TArquivoIni::DeBytes(LerBytesArquivo(FCaminho));
    } catch (const EArquivo&) {
        // An unreadable file reads as empty: every key gives its default.
        FIni = TArquivoIni();
    }
    FAssinatura = atual;
    FCarregado = true;
}

void TArquivoIniEmDisco::Alterar(const std::function<bool(TArquivoIni&)>& alteracao) {
    std::lock_guard lock(FMutex);
    const TAssinatura antes = AssinaturaDe(FCaminho);
    TArquivoIni ini = TArquivoIni::DeBytes(LerBytesArquivo(FCaminho));
    if (!alteracao(ini)) {
        FIni = std::move(ini);
        FAssinatura = antes;
        FCarregado = true;
        return;
    }
    GravarArquivoIniAtomico(FCaminho, ini.ParaBytes(), {}, FSomenteDono ? 0600 : -1);
    FIni = std::move(ini);
    FAssinatura = AssinaturaDe(FCaminho);
    FCarregado = true;
}

} // namespace Kestro::PDV::Configuracao
