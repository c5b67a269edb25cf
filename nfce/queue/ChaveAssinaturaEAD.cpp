/*
 * Installs and loads the PEM file of the EAD signing key and ties it to a SHA-256 kept in the
 * configuration. Installing checks the source, writes it to the configured place, records path and
 * digest and then loads it back the way normal use does. Loading refuses a file whose digest
 * differs from the recorded one. A command-line argument can start the installation, and its
 * outcome becomes an exit code. Buffers with key material are zeroed here, except the one handed
 * to the caller of the loader.
 */
#include "nfce/queue/ChaveAssinaturaEAD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "foundation/config/IniTipado.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/ArquivoDoDono.h"
#include "foundation/core/Hash.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString Secao = QStringLiteral("EAD");
const QString ChaveArquivo = QStringLiteral("ArquivoChave");
const QString ChaveDigesto = QStringLiteral("SHA256");
const QString NomePadrao = QStringLiteral("KESTRO_PDV_CHAVE_EAD.pem");
const QString PrefixoComando = QStringLiteral("/INSTALAR_CHAVE_EAD:");

[[noreturn]] void Ausente(const QString& arquivo) {
    throw EChaveAssinaturaEAD(QStringLiteral("Recurso de assinatura EAD ausente. Instale o arquivo da chave EAD em ") +
                              arquivo + QStringLiteral("."));
}
[[noreturn]] void Invalido() { throw EChaveAssinaturaEAD(QStringLiteral("Recurso de assinatura EAD invalido.")); }

// Zeroes what it holds when it goes out of scope, also on a refusal.
struct TSegredo {
    QByteArray Dados;
    ~TSegredo() { ZerarSegredo(Dados); }
};

// Removes each "-----BEGIN ...-----" and "-----END ...-----" marker text.
void RemoverMarcadores(QByteArray& texto) {
    // The closing dashes are searched from after the marker's own opening text, so its leading
    // "-----" cannot match as the end. For "-----BEGIN X-----" the marker starts at 0, the search
    // starts at 10, finds the dashes at 12 and removes 17 characters. A marker without closing
    // dashes is refused.
    for (const char* inicio : {"-----BEGIN", "-----END"}) {
        qsizetype i;
        while ((i = texto.indexOf(inicio)) >= 0) {
            const qsizetype fim = texto.indexOf("-----", i + qsizetype(std::strlen(inicio)));
            if (fim < 0)
                Invalido();
            texto.remove(i, fim + 5 - i);
        }
    }
}

// The lower-case SHA-256 of the DER bytes under the PEM text; the copies of
// the body and the decoded bytes are zeroed.
QString DigestoDER(const QByteArray& pem) {
    TSegredo corpo{pem};
    // QByteArray copies share one buffer until one of them changes. Detaching gives this copy its
    // own, so editing and zeroing it leave the caller's pem intact.
    corpo.Dados.detach();
    RemoverMarcadores(corpo.Dados);
    corpo.Dados.removeIf([](char c) { return c == '\r' || c == '\n'; });
    TSegredo base64{corpo.Dados.trimmed()};
    base64.Dados.detach();
    // Any character outside the Base64 alphabet aborts the decoding, so leftover PEM header lines
    // or stray text are refused instead of skipped. Line breaks had to be removed first for the
    // same reason.
    auto decodificado = QByteArray::fromBase64Encoding(base64.Dados, QByteArray::AbortOnBase64DecodingErrors);
    TSegredo der{std::move(*decodificado)};
    if (!decodificado || der.Dados.isEmpty())
        Invalido();
    return Sha256Hex(der.Dados).toLower();
}

bool DigestoValido(const QString& digesto) {
    if (digesto.size() != 64)
        return false;
    for (const QChar c : digesto)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    return true;
}

// The file's bytes: a regular file of this user, no symbolic link, no access
// for group or others and no execution, 1 to 2560 bytes.
QByteArray LerArquivoProtegido(const QString& arquivo) {
    // The owner, permission and size checks are left to LerArquivoDoDono; here each outcome is
    // only turned into its own message. A wrong size falls out of the switch to the generic
    // refusal.
    TLeituraArquivoDono leitura = LerArquivoDoDono(arquivo, TamanhoMaximoChaveEAD);
    switch (leitura.Situacao) {
    case TSituacaoArquivoDono::Lido: return std::move(leitura.Dados);
    case TSituacaoArquivoDono::Ausente: Ausente(arquivo);
    case TSituacaoArquivoDono::Recusado:
        throw EChaveAssinaturaEAD(QStringLiteral("Arquivo da chave EAD recusado: exige arquivo comum do usuario do "
                                                 "PDV com permissao 0600 (") +
                                  arquivo + QStringLiteral(")."));
    case TSituacaoArquivoDono::TamanhoInvalido: break;
    }
    Invalido();
}

} // namespace

TConfiguracaoChaveEAD TConfiguracaoChaveEAD::Ler(const Configuracao::TIniTipado& config,
                                                 const QString& pastaConfiguracao) {
    TConfiguracaoChaveEAD c;
    // A missing or blank path falls back to the default file name in the configuration folder. The
    // digest has no such fallback: it stays empty, and loading then refuses.
    c.Arquivo = config.ReadString(Secao, ChaveArquivo, {}).trimmed();
    if (c.Arquivo.isEmpty())
        c.Arquivo = Infraestrutura::ComBarraFinal(pastaConfiguracao) + NomePadrao;
    c.DigestoSHA256 = config.ReadString(Secao, ChaveDigesto, {}).trimmed();
    return c;
}

QByteArray CarregarChaveAssinaturaEAD(const TConfiguracaoChaveEAD& configuracao) {
    // Without a usable digest there is nothing to compare the file with, so the key counts as not
    // installed and the file is not even opened.
    if (!DigestoValido(configuracao.DigestoSHA256))
        Ausente(configuracao.Arquivo);
    // On success the caller owns these bytes and has to zero them after use; on a digest mismatch
    // or a decoding error they are zeroed below before the exception goes on.
    QByteArray pem = LerArquivoProtegido(configuracao.Arquivo);
    try {
        if (DigestoDER(pem).compare(configuracao.DigestoSHA256, Qt::CaseInsensitive) != 0)
            throw EChaveAssinaturaEAD(QStringLiteral("Recurso diverge da assinatura EAD do PDV."));
    } catch (...) {
        ZerarSegredo(pem);
        throw;
    }
    return pem;
}

QString InstalarChaveAssinaturaEAD(const QString& origem, Configuracao::TIniTipado& config,
                                   const QString& pastaConfiguracao) {
    TSegredo pem;
    {
        QFile f(origem);
        if (!f.open(QIODevice::ReadOnly))
            throw EChaveAssinaturaEAD(QStringLiteral("Arquivo da chave EAD nao encontrado: ") + origem);
        if (f.size() < 1 || f.size() > TamanhoMaximoChaveEAD)
            Invalido();
        pem.Dados = f.readAll();
    }
    // The size is checked again on what was really read, since the file can change between the
    // size query and the read.
    if (pem.Dados.isEmpty() || pem.Dados.size() > TamanhoMaximoChaveEAD)
        Invalido();
    // The digest is computed before anything is written, so a source that does not decode leaves
    // the installed key and the configuration untouched.
    const QString digesto = DigestoDER(pem.Dados);

    const TConfiguracaoChaveEAD atual = TConfiguracaoChaveEAD::Ler(config, pastaConfiguracao);
    // The path is made absolute before it is stored, so that later runs find the file whatever
    // their working directory.
    const QString destino = QFileInfo(atual.Arquivo).absoluteFilePath();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    {
        TGravacaoAtomica gravacao(destino, {}, 0600);
        gravacao.Escrever(pem.Dados);
        gravacao.Confirmar();
    }
    config.WriteString(Secao, ChaveArquivo, destino);
    config.WriteString(Secao, ChaveDigesto, digesto);

    // Reading back through the normal loader applies its file checks and digest comparison now, so
    // a bad installation is reported here and not at the first signature.
    QByteArray conferida = CarregarChaveAssinaturaEAD({destino, digesto});
    ZerarSegredo(conferida);
    return digesto;
}

std::optional<QString> ArquivoParaInstalarChaveEAD(const QStringList& argumentos) {
    std::optional<QString> arquivo;
    // The prefix matches in any letter case and the last matching argument wins. A bare prefix
    // gives an empty path, which is still a request to install and fails when the file is opened.
    for (const QString& a : argumentos)
        if (a.startsWith(PrefixoComando, Qt::CaseInsensitive))
            arquivo = a.mid(PrefixoComando.size());
    return arquivo;
}

std::optional<int> ExecutarComandoInstalarChaveEAD(const QStringList& argumentos, Configuracao::TIniTipado& config,
                                                   const QString& pastaConfiguracao) {
    const std::optional<QString> origem = ArquivoParaInstalarChaveEAD(argumentos);
    // No value means the arguments do not ask for an installation, and the caller can go on; 0 and
    // 1 are exit codes for done and failed.
    if (!origem)
        return std::nullopt;
    try {
        const QString digesto = InstalarChaveAssinaturaEAD(*origem, config, pastaConfiguracao);
        const QString arquivo = TConfiguracaoChaveEAD::Ler(config, pastaConfiguracao).Arquivo;
        std::fprintf(stdout, "%s\n",
                     (QStringLiteral("Chave EAD instalada em ") + arquivo + QStringLiteral(" (SHA-256 ") + digesto +
                      QStringLiteral(")"))
                         .toLocal8Bit()
                         .constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", MensagemExcecao(e).toLocal8Bit().constData());
        return 1;
    }
}

} // namespace Kestro::PDV::Fiscal
