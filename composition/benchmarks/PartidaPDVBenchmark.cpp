// Cold start of the checkout program to its ready window, as a real process
// on a database already migrated: the time from the start of the process to
// the start-up trace's "APPLICATION_RUN" (the window is shown and the message
// loop starts right after it) and the process's peak resident memory (VmHWM).
// Runs in an isolated copy under <build>/.codex-build/validation with the
// demonstration shop; the first run creates and migrates the database and is
// not counted. Not a test: prints the figures.
//
//   kestro_composition_benchmark [runs]      (default 7)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

QString PastaBuild() {
    const QString definida = qEnvironmentVariable("KESTRO_BINARY_DIR");
    return definida.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."))
                              : definida;
}

struct TPartida {
    qint64 Milissegundos = -1;
    qint64 PicoKB = -1;
};

qint64 PicoMemoriaKB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

TPartida Partir(const QString& pasta, const QString& programa) {
    QFile::remove(pasta + QStringLiteral("/inicializacao-validacao.log"));
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("PDV_VALIDACAO_LOCAL"), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("KESTRO_DEMO_SENHA_OPERADOR"), QStringLiteral("1234"));
    ambiente.insert(QStringLiteral("KESTRO_DEMO_SENHA_SUPERVISOR"), QStringLiteral("4321"));
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta);
    QElapsedTimer relogio;
    relogio.start();
    p.start(programa, {QStringLiteral("/DEMO")});
    p.waitForStarted(30000);
    TPartida r;
    while (relogio.elapsed() < 120000 && p.state() == QProcess::Running) {
        QFile rastro(pasta + QStringLiteral("/inicializacao-validacao.log"));
        if (rastro.open(QIODevice::ReadOnly) && rastro.readAll().contains("APPLICATION_RUN")) {
            r.Milissegundos = relogio.elapsed();
            // Let the window's first show run before reading the peak.
            QThread::msleep(300);
            r.PicoKB = PicoMemoriaKB(p.processId());
            break;
        }
        QThread::msleep(2);
    }
    p.kill();
    p.waitForFinished(30000);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    QTextStream saida(stdout);

    const QString pasta = PastaBuild() + QStringLiteral("/.codex-build/validation/partida-") +
                          QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(pasta + QStringLiteral("/SCRIPTS"));
    const QString origem = PastaBuild() + QStringLiteral("/bin/Kestro_VevUvu");
    const QString programa = pasta + QStringLiteral("/Kestro_VevUvu");
    if (::link(QFile::encodeName(origem).constData(), QFile::encodeName(programa).constData()) != 0)
        QFile::copy(origem, programa);
    const QDir scripts(PastaBuild() + QStringLiteral("/bin/SCRIPTS"));
    for (const QString& f : scripts.entryList(QDir::Files))
        QFile::copy(scripts.filePath(f), pasta + QStringLiteral("/SCRIPTS/") + f);

    const TPartida primeira = Partir(pasta, programa);
    saida << "primeira partida (cria e migra o banco, cria a loja de demonstracao): " << primeira.Milissegundos
          << " ms, pico " << primeira.PicoKB / 1024 << " MB\n";
    std::vector<qint64> tempos, picos;
    for (int i = 0; i < rodadas; ++i) {
        const TPartida p = Partir(pasta, programa);
        if (p.Milissegundos < 0) {
            saida << "partida " << i + 1 << " nao chegou a APPLICATION_RUN\n";
            return 1;
        }
        tempos.push_back(p.Milissegundos);
        picos.push_back(p.PicoKB);
        saida << "partida " << i + 1 << ": " << p.Milissegundos << " ms, pico " << p.PicoKB / 1024 << " MB\n";
    }
    std::sort(tempos.begin(), tempos.end());
    std::sort(picos.begin(), picos.end());
    saida << "partida a frio ate a janela pronta (banco ja migrado), " << rodadas << " rodadas: mediana "
          << tempos[tempos.size() / 2] << " ms, maxima " << tempos.back() << " ms; pico de memoria: mediana "
          << picos[picos.size() / 2] / 1024 << " MB, maximo " << picos.back() / 1024 << " MB (meta: 2000 ms, 150 MB)\n";
    saida.flush();
    QDir(pasta).removeRecursively();
    return 0;
}
