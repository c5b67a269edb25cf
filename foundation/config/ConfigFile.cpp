/*
 * Routes configuration reads and writes to one of three stores: secret keys to the credentials
 * file, catalogue keys to the database while one is connected, and the rest to the INI file.
 * Constructing a TConfigFile first migrates an old ECF section and then moves secrets out of the
 * INI. ConectarBanco and DesconectarBanco switch the store of the catalogue keys at run time under
 * FMutexPersistencia. ConfigFile() builds one shared instance on first use, which lives until
 * EncerrarConfigFile.
 */
#include "foundation/config/ConfigFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/config/NumerosTexto.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EArgumentException;
using Infraestrutura::EInvalidOpException;

namespace {


bool ChaveDecimalDoCatalogo(const QString& secao, const QString& chave) {
    const auto d = LocalizarDefinicaoConfig(secao, chave);
    return d && d->Tipo == QLatin1Char('D');
}

QStringList ArgumentosDoPrograma() {
    // QCoreApplication::arguments() needs an application object, so earlier calls split the
    // NUL-separated command line from /proc. The program name comes first either way, hence the
    // callers' mid(1). If the file cannot be opened, the list is empty and the default
    // configuration name results.
    if (QCoreApplication::instance()) return QCoreApplication::arguments();
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList r;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& a : f.readAll().split('\0'))
            if (!a.isEmpty()) r << QString::fromLocal8Bit(a);
    return r;
}

} // namespace

void MigrarSecaoECF(const QString& arquivo) {
    if (!ExisteEntrada(arquivo)) return;
    QByteArray instantaneo;
    TArquivoIni ini = LerArquivoIni(arquivo, &instantaneo);
    // A completed migration leaves no ECF section, so later starts stop here.
    if (!ini.SectionExists(QStringLiteral("ECF"))) return;
    if (ini.SectionExists(QStringLiteral("PDV")))
        throw EInvalidOpException(QStringLiteral(
            "Configuracao possui secoes antiga e PDV. Confira o arquivo antes de continuar; nenhum valor foi sobrescrito."));
    // Checked before any renaming, because NumeroECF is about to take this name and two values
    // would compete for one key.
    if (ini.ValueExists(QStringLiteral("ECF"), QStringLiteral("NumeroTerminal")))
        throw EInvalidOpException(QStringLiteral(
            "Configuracao antiga possui chave NumeroTerminal inesperada. Confira o arquivo antes de continuar."));

    // The section is renamed where it stands, so its comments and order survive.
    ini.RenameSection(QStringLiteral("ECF"), QStringLiteral("PDV"));
    ini.RenameKey(QStringLiteral("PDV"), QStringLiteral("NumeroECF"), QStringLiteral("NumeroTerminal"));

    const QString guid = NovoGuidComChaves();
    const QFileInfo info(arquivo);
    // The bytes read at the start accompany the new content, so that a change made to the file in
    // between stops the migration. One GUID links the temporary file and the backup of the same
    // run.
    SubstituirIniComCopia(arquivo, instantaneo, ini.ParaBytes(),
                          info.fileName() + QStringLiteral(".migracao-pdv-") + guid + QStringLiteral(".tmp"),
                          arquivo + QStringLiteral(".antes-pdv-") + guid + QStringLiteral(".bak"),
                          QStringLiteral("Configuracao mudou durante a migracao. Feche outras instancias e tente novamente."));
}

TConfigFile::TConfigFile(QString arquivo, QString pastaAplicacao)
    : FArquivo(std::move(arquivo)),
      FDisco(FArquivo),
      FCredenciais(TCredenciaisPDV::ArquivoPara(FArquivo)),
      FIntegracao(*this),
      FPDV(*this),
      FRepresentante(*this),
      FRestaurante(*this),
      FBackup(*this, Infraestrutura::ComBarraFinal(pastaAplicacao.isEmpty() ? Infraestrutura::DiretorioAplicativoPDV() : pastaAplicacao)),
      FVersoes(*this),
      FEnvioArquivosFisco(*this),
      FServidorMobile(*this),
      FWebservice(*this),
      FConexaoLocal(*this, QStringLiteral("CONEXAO_LOCAL")),
      FConexaoServidor(*this, QStringLiteral("CONEXAO_SERVIDOR")),
      FConexaoTouch(*this, QStringLiteral("CONEXAO_TOUCH")),
      FConexaoAutomacao(*this, QStringLiteral("CONEXAO_AUTOMACAO")) {
    // The section rename comes first so that secrets are then looked up and stored under the
    // section names that remain.
    MigrarSecaoECF(FArquivo);
    MoverSegredosParaCredenciais();
}

TConfigFile::~TConfigFile() = default;

void TConfigFile::MoverSegredosParaCredenciais() {
    if (!ExisteEntrada(FArquivo)) return;
    FDisco.Alterar([this](TArquivoIni& ini) {
        std::vector<TCredenciaisPDV::TItem> segredos;
        for (const QString& secao : ini.Sections())
            for (const QString& chave : ini.Keys(secao))
                if (ChaveSecreta(secao, chave)) {
                    const QString valor = ini.ReadString(secao, chave, {});
                    // Values must be collected before RemoveKeysIf discards them. An empty secret
                    // is not copied, but its key is still removed from the INI.
                    if (!valor.isEmpty()) segredos.push_back({secao, chave, valor});
                }
        if (ini.RemoveKeysIf(ChaveSecreta) == 0) return false;
        // The credentials file holds them before the configuration loses them.
        FCredenciais.GravarLote(segredos);
        return true;
    });
}

std::shared_ptr<IPersistenciaConfiguracao> TConfigFile::Persistencia() const {
    std::lock_guard lock(FMutexPersistencia);
    return FPersistencia;
}

void TConfigFile::ConectarBanco(const TFabricaPersistenciaConfiguracao& fabrica) {
    if (Persistencia()) return;
    const TArquivoIni leitor = LerArquivoIni(FArquivo);
    // The factory runs without the mutex, so other threads can go on reading meanwhile. Two
    // callers may therefore both build a store; the second test below keeps the first one stored
    // and drops the late one.
    auto persistencia = fabrica(PDV().NumeroTerminal(), leitor);
    if (!persistencia) throw EArgumentException(QStringLiteral("Origem da configuracao"));
    std::lock_guard lock(FMutexPersistencia);
    if (!FPersistencia) FPersistencia = std::move(persistencia);
}

void TConfigFile::DesconectarBanco(const std::shared_ptr<IPersistenciaConfiguracao>& persistencia) {
    std::shared_ptr<IPersistenciaConfiguracao> solta;  // freed (closing its connection) outside the lock
    {
        std::lock_guard lock(FMutexPersistencia);
        // Only a caller holding the store currently in use can detach it; a null pointer or one
        // from an earlier connection changes nothing.
        if (!persistencia || FPersistencia != persistencia) return;
        solta = std::move(FPersistencia);
    }
}

QString TConfigFile::ReadString(const QString& secao, const QString& chave, const QString& padrao) const {
    // Secrets are tested first, so they reach neither the database nor the INI. Below, p is an own
    // shared reference, so a disconnect during the call cannot free the store under it.
    if (ChaveSecreta(secao, chave)) return FCredenciais.Ler(secao, chave, padrao);
    if (const auto p = Persistencia(); p && ChaveDoCatalogo(secao, chave)) return p->Ler(secao, chave, padrao);
    return FDisco.Ler([&](const TArquivoIni& ini) { return ini.ReadString(secao, chave, padrao); });
}

void TConfigFile::WriteString(const QString& secao, const QString& chave, const QString& valor) {
    if (ChaveSecreta(secao, chave)) return FCredenciais.Gravar(secao, chave, valor);
    if (const auto p = Persistencia(); p && ChaveDoCatalogo(secao, chave)) return p->Gravar(secao, chave, valor);
    FDisco.Alterar([&](TArquivoIni& ini) {
        // An unchanged value leaves the file as it is.
        if (ini.ValueExists(secao, chave) && ini.ReadString(secao, chave, {}) == valor.trimmed()) return false;
        ini.WriteString(secao, chave, valor);
        return true;
    });
}

bool TConfigFile::ValueExists(const QString& secao, const QString& chave) const {
    if (ChaveSecreta(secao, chave)) return FCredenciais.Definida(secao, chave);
    if (const auto p = Persistencia(); p && ChaveDoCatalogo(secao, chave)) {
        // U+FFFF is a Unicode noncharacter, not expected in real text. Passed as the default, it
        // comes back only when the key has no value.
        const QString ausente(1, QChar(0xFFFF));
        return p->Ler(secao, chave, ausente) != ausente;
    }
    return FDisco.Ler([&](const TArquivoIni& ini) { return ini.ValueExists(secao, chave); });
}

double TConfigFile::ReadFloat(const QString& secao, const QString& chave, double padrao) const {
    // Decimal catalogue keys are parsed in the same invariant form that WriteFloat produces,
    // whatever the locale. Text that does not parse gives padrao.
    if (Conectado() && ChaveDecimalDoCatalogo(secao, chave)) {
        const QString texto = ReadString(secao, chave, TextoDecimalInvariante(padrao));
        return DecimalInvarianteDeTexto(texto.trimmed()).value_or(padrao);
    }
    return TIniTipado::ReadFloat(secao, chave, padrao);
}

void TConfigFile::WriteFloat(const QString& secao, const QString& chave, double valor) {
    WriteString(secao, chave, TextoDecimalInvariante(valor));
}

QString TConfigFile::GetAppParametroValue(const QStringList& argumentos, const QString& parametro) {
    const QString marca = QStringLiteral("/") + parametro.toUpper() + QStringLiteral(":");
    QString resultado;
    for (const QString& argumento : argumentos) {
        const QString maiusculo = argumento.toUpper();
        // There is no break, so the last matching argument wins. The value is everything after the
        // first colon of the upper-cased copy: /config:loja2 gives LOJA2, and so the file
        // LOJA2.ini.
        if (maiusculo.contains(marca)) resultado = maiusculo.mid(maiusculo.indexOf(QLatin1Char(':')) + 1);
    }
    return resultado;
}

QString TConfigFile::GetAppParametroValue(const QString& parametro) {
    return GetAppParametroValue(ArgumentosDoPrograma().mid(1), parametro);
}

QString TConfigFile::NomeArquivoConfiguracao(const QStringList& argumentos, const QString& pastaAplicacao) {
    const QString nome = GetAppParametroValue(argumentos, QStringLiteral("config")).trimmed();
    if (nome.isEmpty()) return Infraestrutura::ComBarraFinal(pastaAplicacao) + QStringLiteral("config.ini");
    // The file stays beside the executable: no folders, no way up.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome == QLatin1String(".") ||
        nome == QLatin1String(".."))
        throw EArgumentException(QStringLiteral("Nome de configuracao invalido: %1").arg(nome));
    return Infraestrutura::ComBarraFinal(pastaAplicacao) + nome + QStringLiteral(".ini");
}

namespace {

std::mutex gMutexGlobal;
std::unique_ptr<TConfigFile> gConfigFile;

} // namespace

// Construction happens under the mutex, so simultaneous first callers share one object, and a
// constructor that throws leaves the pointer empty for the next call to retry. Nothing run during
// construction may call ConfigFile(), since std::mutex is not recursive.
TConfigFile& ConfigFile() {
    std::lock_guard lock(gMutexGlobal);
    if (!gConfigFile) {
        const QString pasta = Infraestrutura::DiretorioAplicativoPDV();
        gConfigFile = std::make_unique<TConfigFile>(
            TConfigFile::NomeArquivoConfiguracao(ArgumentosDoPrograma().mid(1), pasta), pasta);
    }
    return *gConfigFile;
}

// References obtained from ConfigFile() become invalid here, so their users must have finished. A
// later ConfigFile() call builds a new instance, with no database connected.
void EncerrarConfigFile() {
    std::lock_guard lock(gMutexGlobal);
    gConfigFile.reset();
}

} // namespace Kestro::PDV::Configuracao
