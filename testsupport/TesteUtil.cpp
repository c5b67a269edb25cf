/*
 * Gives tests their surroundings: source and build folders, temporary folders, free loopback
 * ports, child processes that are killed or armed with a crash point, and control of the time
 * zone. Temporary folders are held in one list guarded by a mutex and live until the process exits
 * normally. ExecutarComPontoFalha is the base of the crash-point driver: it passes the point and a
 * listing file through the environment, then works out from the exit status and that listing
 * whether the child died where it was told to.
 */
#include "testsupport/TesteUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <ctime>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Kestro::Teste {

namespace {

std::mutex gMutex;
// The QTemporaryDir objects are destroyed with this static at normal exit, which removes their
// folders. A killed process never gets there.
std::vector<std::unique_ptr<QTemporaryDir>>& Pastas() {
    static std::vector<std::unique_ptr<QTemporaryDir>> pastas;
    return pastas;
}

QString Ambiente(const char* nome, const char* padrao) {
    // A variable set to an empty value counts as not set.
    const QByteArray v = qgetenv(nome);
    return v.isEmpty() ? QString::fromUtf8(padrao) : QString::fromLocal8Bit(v);
}

} // namespace

qint64 BytesEscritosProcesso() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    // The kernel's wchar counter adds up bytes handed to write calls, whether or not they reached
    // a disk. "wchar: 1234" loses its six-character prefix and yields 1234; without the file or
    // the line the result is 0.
    for (const QByteArray& linha : io.readAll().split('\n'))
        if (linha.startsWith("wchar:")) return linha.mid(6).trimmed().toLongLong();
    return 0;
}

QString PastaFontes() { return Ambiente("KESTRO_SOURCE_DIR", KESTRO_SOURCE_DIR_PADRAO); }
QString PastaBuild() { return Ambiente("KESTRO_BINARY_DIR", KESTRO_BINARY_DIR_PADRAO); }

QString PastaSchemas(const QString& versao) {
    const QByteArray v = qgetenv("KESTRO_SCHEMAS_DIR");
    const QString raiz =
        v.isEmpty() ? QDir(PastaFontes()).absoluteFilePath(QStringLiteral("nfce/schemas")) : QString::fromLocal8Bit(v);
    return QDir::cleanPath(QDir(raiz).absoluteFilePath(versao));
}

namespace {

// Whether a bind to 127.0.0.1:porta succeeds now (0: the system's choice); the port bound, or 0.
int Vincular(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(porta));
    socklen_t n = sizeof(a);
    int vinculada = 0;
    // getsockname is what reveals the port when 0 was asked for. The socket is closed before
    // returning, so the port is known to be free but is not reserved.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        vinculada = ntohs(a.sin_port);
    ::close(s);
    return vinculada;
}

// The first port the kernel hands to outgoing connections.
int InicioPortasEfemeras() {
    int inicio = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        // Of the two numbers in the file, the lower bound comes first and is the one read; the
        // usual Linux default stands in when it cannot be.
        if (std::fscanf(f, "%d", &inicio) != 1) inicio = 32768;
        std::fclose(f);
    }
    return inicio;
}

} // namespace

int PortaLivreLoopback() {
    // Below the ephemeral range: a port found free there is not taken by some
    // other test's outgoing connection before the caller listens on it, as a
    // port the system picks (from that range) can be on a loaded machine.
    constexpr int Menor = 10000;
    const int maior = InicioPortasEfemeras() - 1;
    // With a range starting at 32768, maior is 32767 and there are 22768 candidates. A range that
    // starts too low leaves too few, and the system picks instead.
    if (maior - Menor >= 1000) {
        // Seeded per thread and process so that tests running in parallel try different ports.
        thread_local std::mt19937 sorteio(std::random_device{}() ^ uint32_t(::getpid()));
        std::uniform_int_distribution<int> faixa(Menor, maior);
        for (int tentativa = 0; tentativa < 200; ++tentativa)
            if (const int porta = Vincular(faixa(sorteio))) return porta;
    }
    const int porta = Vincular(0);
    if (porta == 0) throw Kestro::Exception(QStringLiteral("Nenhuma porta livre em 127.0.0.1"));
    return porta;
}

QString NovaPastaTemporaria(const QString& prefixo) {
    // A process the crash-point driver may kill makes its folders inside one its parent removes.
    const QString base = qEnvironmentVariable("KESTRO_TESTE_PASTAS_EM");
    auto pasta = std::make_unique<QTemporaryDir>(
        (base.isEmpty() ? QDir::temp() : QDir(base)).filePath(prefixo + QStringLiteral("-XXXXXX")));
    // A non-empty KESTRO_TESTE_MANTER leaves the folders on disk for inspection.
    pasta->setAutoRemove(qEnvironmentVariableIsEmpty("KESTRO_TESTE_MANTER"));
    // Read before the object is moved into the list, after which pasta is null.
    const QString caminho = pasta->path();
    std::lock_guard lock(gMutex);
    Pastas().push_back(std::move(pasta));
    return caminho;
}

QByteArray MatarQuando(const QString& programa, const QStringList& argumentos,
                       const std::function<bool(const QByteArray& saida)>& pronto, bool* morto) {
    if (morto) *morto = false;
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QCoreApplication::applicationDirPath() + u'/' + programa, argumentos);
    if (!filho.waitForStarted(10000)) return {};
    QByteArray saida;
    // The predicate sees everything read so far, not just the latest piece. The 50 ms wait lets it
    // be asked again while the child is silent, and a child that exits by itself also ends the
    // loop.
    while (!pronto(saida) && filho.state() == QProcess::Running) {
        filho.waitForReadyRead(50);
        saida += filho.readAllStandardOutput();
    }
    // Must be read before the kill: it tells a child caught running from one that had already
    // finished.
    if (morto) *morto = filho.state() == QProcess::Running;
    filho.kill();
    filho.waitForFinished(10000);
    return saida;
}

TExecucaoArmada ExecutarComPontoFalha(const QString& programa, const QStringList& argumentos, const QString& ponto,
                                      const QStringList& ambiente) {
    TExecucaoArmada r;
    const QString lista = NovaPastaTemporaria(QStringLiteral("kestro-pontos")) + QStringLiteral("/pontos.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This process may itself be armed with a point; the child must not inherit it, least of all
    // in a listing run.
    env.remove(QStringLiteral("KESTRO_PONTO_FALHA"));
    if (!ponto.isEmpty()) env.insert(QStringLiteral("KESTRO_PONTO_FALHA"), ponto);
    env.insert(QStringLiteral("KESTRO_PONTOS_FALHA_LISTA"), lista);
    for (const QString& v : ambiente) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c"; an entry without a name is
        // skipped.
        const qsizetype igual = v.indexOf(u'=');
        if (igual > 0) env.insert(v.left(igual), v.mid(igual + 1));
    }
    QProcess filho;
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QDir::isAbsolutePath(programa) ? programa : QCoreApplication::applicationDirPath() + u'/' + programa,
                argumentos);
    // A child that did not start gives the default result, with no output or points read.
    if (!filho.waitForStarted(10000)) return r;
    if (!filho.waitForFinished(120000)) {
        filho.kill();
        filho.waitForFinished(10000);
    }
    r.Saida = filho.readAllStandardOutput();
    QFile arquivo(lista);
    if (arquivo.open(QIODevice::ReadOnly))
        r.Pontos = QString::fromUtf8(arquivo.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QString nome = ponto.section(u':', 0, 0);
    r.Quebrou = filho.exitStatus() == QProcess::CrashExit;
    // The listing holds bare names, so the count is cut from the point: for "gravar:2" the last
    // line must be "gravar". A crash after some other point sets Quebrou but not Morto.
    r.Morto = !ponto.isEmpty() && r.Quebrou && !r.Pontos.isEmpty() && r.Pontos.last() == nome;
    return r;
}

TFusoDoProcesso::TFusoDoProcesso(const char* zona)
    : FAnterior(qgetenv("TZ")), FDefinido(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zona);
    // The C library caches the zone, so it has to be told to read TZ again.
    tzset();
}

TFusoDoProcesso::~TFusoDoProcesso() {
    if (FDefinido)
        qputenv("TZ", FAnterior);
    else
        qunsetenv("TZ");
    tzset();
}

namespace {
constexpr char VariavelFusoDoFilho[] = "KESTRO_TESTE_FUSO_DO_COMPUTADOR";
} // namespace

QString ZonaDoFilho() { return qEnvironmentVariable(VariavelFusoDoFilho); }

// Returns true in the parent, once the children have run the test, and false in a child, which
// must go on to the test's body.
bool RodarEmCadaFusoDoComputador(int esperaMs) {
    if (qEnvironmentVariableIsSet(VariavelFusoDoFilho)) return false;
    const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (const char* zona : ZonasDoComputador) {
        auto filho = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TZ"), QString::fromLatin1(zona));
        ambiente.insert(QString::fromLatin1(VariavelFusoDoFilho), QString::fromLatin1(zona));
        // Each zone lays out its program folder for its own simulator, side by side with the others.
        ambiente.remove(QString::fromLatin1(VariavelVistaPrograma));
        filho->setProcessEnvironment(ambiente);
        filho->setProcessChannelMode(QProcess::MergedChannels);
        filho->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=%1.%2")
                          .arg(QLatin1String(teste->test_suite_name()), QLatin1String(teste->name()))});
        filhos.push_back(std::move(filho));
    }
    // All children are already running here, so the zones overlap. The wait applies to each child
    // in turn, not to the whole set.
    for (size_t i = 0; i < filhos.size(); ++i) {
        QProcess& f = *filhos[i];
        const bool terminou = f.waitForFinished(esperaMs);
        const QString saida = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(terminou && f.exitStatus() == QProcess::NormalExit && f.exitCode() == 0)
            << ZonasDoComputador[i] << ":\n"
            << saida.toStdString();
        // A filter that matches no test also exits with zero, so the summary line is needed to
        // show that one test really ran and passed.
        EXPECT_TRUE(saida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << saida.toStdString();
        if (!terminou) {
            f.kill();
            f.waitForFinished(5000);
        }
    }
    return true;
}

} // namespace Kestro::Teste
