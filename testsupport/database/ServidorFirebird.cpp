/*
 * Runs a private Firebird server on the loopback address and hands out connection parameters for
 * it. IniciarServidorFirebird clears the folder's earlier server, builds a configuration root and
 * a security database, starts the process and waits until it accepts work. The files servidor.pid
 * and servidor.ini in that folder let other processes stop or find it. ServidorFirebirdTeste uses
 * the shared server when it is alive and otherwise starts one for this process, and
 * NovoBancoRemoto places a fresh database behind it. The last functions pass the password to a
 * helper process through its environment.
 */
#include "testsupport/database/ServidorFirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

using namespace BancoDados;

namespace {

[[noreturn]] void Falha(const QString& texto) { throw Kestro::Exception(texto); }

// Root of the installed Firebird (plugins, intl, messages).
QString RaizSistema() {
    QProcess p;
    p.start(QStringLiteral("fb_config"), {QStringLiteral("--confdir")});
    // The answer counts when the folder it names has a plugins folder; if fb_config is absent,
    // slow or points elsewhere, the fixed path below is tried.
    if (p.waitForFinished(5000) && p.exitCode() == 0) {
        const QString r = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (QFileInfo::exists(r + QStringLiteral("/plugins"))) return r;
    }
    const QString debian = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    if (QFileInfo::exists(debian + QStringLiteral("/plugins"))) return debian;
    Falha(QStringLiteral("Instalacao do Firebird nao encontrada (fb_config --confdir)"));
}

QString Servidor() {
    for (const QString& c : {QStringLiteral("/usr/sbin/firebird"), QStringLiteral("/opt/firebird/bin/firebird")})
        if (QFileInfo(c).isExecutable()) return c;
    Falha(QStringLiteral("Servidor Firebird (/usr/sbin/firebird) nao instalado"));
}

bool ProcessoFirebird(qint64 pid) {
    // Signal 0 delivers nothing and just tests that the process exists and may be signalled.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // A saved pid may since belong to another program, and the executable's name keeps Encerrar
    // from killing that one. When the link cannot be read the process still counts as the server.
    return exe.isEmpty() || exe.endsWith(QStringLiteral("firebird"));
}

void Gravar(const QString& arquivo, const QByteArray& conteudo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        Falha(QStringLiteral("Nao foi possivel gravar %1").arg(arquivo));
}

QProcessEnvironment Ambiente(const QString& pasta) {
    // isql and the server both get this environment, so they share one root and keep their lock
    // files apart from those of the installed Firebird.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), pasta + QStringLiteral("/raiz"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), pasta + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), pasta + QStringLiteral("/tmp"));
    return env;
}

// Private configuration root: links to the installed files, own
// firebird.conf and databases.conf.
void PrepararRaiz(const QString& pasta, int porta) {
    const QString raiz = pasta + QStringLiteral("/raiz");
    const QDir sistema(RaizSistema());
    for (const QString& nome : sistema.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // These two are written below. Were they links, writing them would overwrite the
        // installation's own files.
        if (nome == u"firebird.conf" || nome == u"databases.conf") continue;
        const QString destino = raiz + u'/' + nome;
        // A later attempt with another port runs this again and keeps what is already there,
        // including the security database; the two configuration files are rewritten.
        if (QFileInfo::exists(destino)) continue;
        if (nome == u"intl") {
            // The server does not find its character sets through a linked
            // intl folder (the embedded engine does): copy it.
            QDir().mkpath(destino);
            const QDir intl(sistema.filePath(nome));
            for (const QString& arquivo : intl.entryList(QDir::Files))
                QFile::copy(intl.filePath(arquivo), destino + u'/' + arquivo);
            continue;
        }
        QFile::link(sistema.filePath(nome), destino);
    }
    const QString seguranca = raiz + QStringLiteral("/security3.fdb");
    Gravar(raiz + QStringLiteral("/firebird.conf"), QStringLiteral("RemoteBindAddress = 127.0.0.1\n"
                                                                  "RemoteServicePort = %1\n"
                                                                  "SecurityDatabase = %2\n"
                                                                  "TempDirectories = %3/tmp\n"
                                                                  "ServerMode = Super\n")
                                                        .arg(porta)
                                                        .arg(seguranca, pasta)
                                                        .toUtf8());
    // The security database is closed to remote connections; the server itself still opens it to
    // check logins.
    Gravar(raiz + QStringLiteral("/databases.conf"),
           QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(seguranca).toUtf8());
}

// The private security database with SYSDBA's throw-away password, made by
// the embedded engine under the private root.
void CriarSeguranca(const QString& pasta, const QString& senha) {
    const QString seguranca = pasta + QStringLiteral("/raiz/security3.fdb");
    // The name may hold a link made by PrepararRaiz. Removing it drops the link, not its target,
    // and "create database" needs the name free.
    QFile::remove(seguranca);
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (isql.isEmpty()) Falha(QStringLiteral("isql-fb nao instalado (pacote firebird3.0-utils)"));
    QProcess p;
    // PrepararRaiz must have run before, since its firebird.conf names the new file as the
    // security database. That is where SYSDBA is then created, not in the installation's own.
    p.setProcessEnvironment(Ambiente(pasta));
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    p.write(QStringLiteral("create database '%1';\ncreate user SYSDBA password '%2';\ncommit;\nquit;\n")
                .arg(seguranca, senha)
                .toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0 || !QFile::exists(seguranca))
        Falha(QStringLiteral("Falha ao criar a base de seguranca do servidor de teste: %1")
                  .arg(QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput())));
}

qint64 Iniciar(const QString& pasta) {
    QProcess p;
    p.setProgram(Servidor());
    p.setWorkingDirectory(pasta);
    p.setProcessEnvironment(Ambiente(pasta));
    p.setStandardInputFile(QProcess::nullDevice());
    // Nobody reads pipes from a detached process, so its output goes to a file. Appending keeps
    // the output of earlier attempts for the error message in IniciarServidorFirebird.
    p.setStandardOutputFile(pasta + QStringLiteral("/servidor.log"), QIODevice::Append);
    p.setStandardErrorFile(pasta + QStringLiteral("/servidor.log"), QIODevice::Append);
    qint64 pid = 0;
    if (!p.startDetached(&pid)) Falha(QStringLiteral("Nao foi possivel iniciar %1").arg(Servidor()));
    return pid;
}

void Encerrar(qint64 pid) {
    if (!ProcessoFirebird(pid)) return;
    ::kill(pid_t(pid), SIGTERM);
    // Waits up to 100 times 50 ms, 5 seconds, for an orderly end before SIGKILL, and then up to 2
    // seconds more. Both loops stop as soon as the process is gone.
    for (int i = 0; i < 100 && ProcessoFirebird(pid); ++i) QThread::msleep(50);
    if (ProcessoFirebird(pid)) ::kill(pid_t(pid), SIGKILL);
    for (int i = 0; i < 40 && ProcessoFirebird(pid); ++i) QThread::msleep(50);
}

// Ready when a database can be created and dropped through it with the credentials.
bool Pronto(const TServidorFirebird& s, QString& erro) {
    const QString caminho = s.Pasta + QStringLiteral("/tmp/verificacao.fdb");
    // The pauses alone allow about 10 seconds, 100 times 100 ms, besides the time the attempts
    // take. A server that has died ends the wait at once.
    for (int i = 0; i < 100; ++i) {
        if (!ProcessoFirebird(s.Pid)) {
            erro = QStringLiteral("processo do servidor terminou");
            return false;
        }
        // An attempt may have created the file and failed to drop it, which would make the next
        // creation fail.
        QFile::remove(caminho);
        try {
            TParametrosConexao p = s.Parametros(caminho);
            p.TempoLimiteConexao = 2;
            TConexao::CriarBanco(p);
            TConexao::ExcluirBanco(p);
            return true;
        } catch (const EBancoDados& e) {
            // The last error is kept so that the caller can report it if no attempt succeeds.
            erro = e.Mensagem();
            QThread::msleep(100);
        }
    }
    return false;
}

QString ArquivoInfo(const QString& pasta) { return pasta + QStringLiteral("/servidor.ini"); }

} // namespace

QString TServidorFirebird::TextoBanco(const QString& caminho) const {
    return TParametrosConexao::TextoBanco(Servidor, Porta, caminho);
}

TParametrosConexao TServidorFirebird::Parametros(const QString& caminho, const QString& conjunto) const {
    TParametrosConexao p;
    p.Banco = TextoBanco(caminho);
    p.Usuario = Usuario;
    p.Senha = Senha;
    p.ConjuntoCaracteres = conjunto;
    return p;
}

QString PastaServidorFirebirdPadrao() { return QDir(PastaBuild()).filePath(QStringLiteral("testsupport/firebird_server")); }

std::optional<TServidorFirebird> LerServidorFirebird(const QString& pasta) {
    if (!QFile::exists(ArquivoInfo(pasta))) return std::nullopt;
    QSettings ini(ArquivoInfo(pasta), QSettings::IniFormat);
    TServidorFirebird s;
    s.Servidor = ini.value(QStringLiteral("servidor"), s.Servidor).toString();
    s.Porta = ini.value(QStringLiteral("porta")).toInt();
    s.Usuario = ini.value(QStringLiteral("usuario"), s.Usuario).toString();
    s.Senha = ini.value(QStringLiteral("senha")).toString();
    s.Pid = ini.value(QStringLiteral("pid")).toLongLong();
    s.Pasta = pasta;
    // The file can outlast its server, after a crash for example, so without a port and a live
    // process it counts as no server.
    if (s.Porta <= 0 || !ProcessoFirebird(s.Pid)) return std::nullopt;
    return s;
}

void PararServidorFirebird(const QString& pasta) {
    QFile pidArquivo(pasta + QStringLiteral("/servidor.pid"));
    if (pidArquivo.open(QIODevice::ReadOnly)) {
        // Text that is not a number becomes 0, which Encerrar ignores. With no pid file nothing is
        // stopped, and the clean-up below still runs.
        Encerrar(pidArquivo.readAll().trimmed().toLongLong());
        pidArquivo.close();
    }
    QFile::remove(pidArquivo.fileName());
    QFile::remove(ArquivoInfo(pasta));
}

TServidorFirebird IniciarServidorFirebird(const QString& pasta) {
    // The old server has to end first, because the folders it works in are deleted next.
    PararServidorFirebird(pasta);
    for (const char* sub : {"raiz", "lock", "tmp"}) {
        QDir(pasta + u'/' + QLatin1String(sub)).removeRecursively();
        if (!QDir().mkpath(pasta + u'/' + QLatin1String(sub)))
            Falha(QStringLiteral("Nao foi possivel criar a pasta %1").arg(pasta));
    }
    TServidorFirebird s;
    s.Pasta = pasta;
    // Base 36 gives digits and lower-case letters, so the password fits between quotes in the isql
    // script and in the ini file without escaping. Each 64-bit number takes at most 13 characters,
    // 26 for both.
    s.Senha = QString::number(QRandomGenerator::system()->generate64(), 36) +
              QString::number(QRandomGenerator::system()->generate64(), 36);
    QString erro;
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        // The port is free when chosen but can be taken before the server binds it, so each of the
        // five attempts picks a new one.
        s.Porta = PortaLivreLoopback();
        PrepararRaiz(pasta, s.Porta);
        // Made once, after the root exists; later attempts reuse the same file and password.
        if (tentativa == 0) CriarSeguranca(pasta, s.Senha);
        s.Pid = Iniciar(pasta);
        // The pid is saved before the server is known to answer, so PararServidorFirebird can
        // still end one that never became ready.
        Gravar(pasta + QStringLiteral("/servidor.pid"), QByteArray::number(s.Pid));
        if (Pronto(s, erro)) {
            // Written after the server has answered, so that a process finding this file does not
            // meet one still starting.
            QSettings ini(ArquivoInfo(pasta), QSettings::IniFormat);
            ini.setValue(QStringLiteral("servidor"), s.Servidor);
            ini.setValue(QStringLiteral("porta"), s.Porta);
            ini.setValue(QStringLiteral("usuario"), s.Usuario);
            ini.setValue(QStringLiteral("senha"), s.Senha);
            ini.setValue(QStringLiteral("pid"), s.Pid);
            // Forces the write now, so that the status below tells whether it worked.
            ini.sync();
            if (ini.status() != QSettings::NoError) Falha(QStringLiteral("Nao foi possivel gravar %1").arg(ArquivoInfo(pasta)));
            return s;
        }
        Encerrar(s.Pid);  // port taken meanwhile or slow start: another port
    }
    QFile log(pasta + QStringLiteral("/servidor.log"));
    log.open(QIODevice::ReadOnly);
    Falha(QStringLiteral("Servidor Firebird de teste nao respondeu: %1 %2").arg(erro, QString::fromLocal8Bit(log.readAll())));
}

const TServidorFirebird& ServidorFirebirdTeste() {
    static std::once_flag uma;
    static TServidorFirebird servidor;
    static QString erro;
    std::call_once(uma, [] {
        // An exception leaving call_once would keep the flag unset, and each later call would go
        // through the slow start again. The text is stored instead and raised for each caller
        // below.
        try {
            if (auto s = LerServidorFirebird(PastaServidorFirebirdPadrao())) {
                servidor = *s;
                return;
            }
            // Outside CTest: a server of this process, stopped at exit.
            static const QString pasta = NovaPastaTemporaria(QStringLiteral("kestro-fbsrv"));
            servidor = IniciarServidorFirebird(pasta);
            // atexit takes a function without captures, hence the static folder name. It is
            // constructed before the handler is registered, so it is destroyed after the handler
            // has run.
            std::atexit([] { PararServidorFirebird(pasta); });
        } catch (const Kestro::Exception& e) {
            erro = e.Mensagem();
        }
    });
    if (!erro.isEmpty()) Falha(erro);
    return servidor;
}

TParametrosConexao NovoBancoRemoto(const TModeloBanco& modelo) {
    const TServidorFirebird& s = ServidorFirebirdTeste();
    // The file is copied locally and then opened through the server, so both must see the same
    // path. It outlives this object, which has no destructor that removes it.
    const TBancoTeste banco = TBancoTeste::Novo(modelo);
    return s.Parametros(banco.Caminho(), modelo.ConjuntoCaracteres);
}

// Gives a NAME=value entry for the helper's environment; the name must stay the same as the one
// ParametrosDoAjudante reads.
QString SenhaParaAjudante(const BancoDados::TParametrosConexao& p) {
    return QStringLiteral("KESTRO_TESTE_SENHA_BANCO=") + p.Senha;
}

BancoDados::TParametrosConexao ParametrosDoAjudante(const char* banco) {
    BancoDados::TParametrosConexao p;
    // `banco` is taken as it comes, so for a remote database it must already carry server and
    // port, as TextoBanco writes them. The user and character set keep their defaults.
    p.Banco = QString::fromLocal8Bit(banco);
    p.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    return p;
}

std::shared_ptr<BancoDados::TConexao> ConexaoDoAjudante(const char* banco) {
    auto conexao = std::make_shared<BancoDados::TConexao>(ParametrosDoAjudante(banco));
    // Opened before it is returned, so a failed login raises here and not at the helper's first
    // query.
    conexao->Abrir();
    return conexao;
}

} // namespace Kestro::Teste
