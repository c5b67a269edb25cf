// The checkout program as real processes, each in an isolated copy under the
// local validation folder (the mode writes its start-up trace only there):
// the trace of a normal start, the refusals before anything starts, and a
// second start that brings the first window forward and ends quietly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include "composition/InstanciaUnica.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::Teste;

namespace {

QStringList Pares(const QStringList& modulos) {
    QStringList linhas;
    for (const QString& m : modulos)
        linhas << QStringLiteral("CRIAR ") + m << QStringLiteral("OK ") + m;
    return linhas;
}

// A copy of the program and its scripts in a folder of its own under
// <build>/.codex-build/validation, removed afterwards.
struct TCopiaPrograma {
    QString Pasta;
    QString Programa;

    TCopiaPrograma() {
        Pasta = PastaBuild() + QStringLiteral("/.codex-build/validation/composicao-") +
                QUuid::createUuid().toString(QUuid::Id128).left(12);
        QDir().mkpath(Pasta + QStringLiteral("/SCRIPTS"));
        const QString origem = PastaBuild() + QStringLiteral("/bin/Kestro_VevUvu");
        Programa = Pasta + QStringLiteral("/Kestro_VevUvu");
        // A hard link when the file system allows it (the program is large).
        if (::link(QFile::encodeName(origem).constData(), QFile::encodeName(Programa).constData()) != 0)
            QFile::copy(origem, Programa);
        const QDir scripts(PastaBuild() + QStringLiteral("/bin/SCRIPTS"));
        for (const QString& f : scripts.entryList(QDir::Files))
            QFile::copy(scripts.filePath(f), Pasta + QStringLiteral("/SCRIPTS/") + f);
    }
    ~TCopiaPrograma() {
        if (qEnvironmentVariableIsEmpty("KESTRO_TESTE_MANTER")) QDir(Pasta).removeRecursively();
    }

    // `lancador`: what starts the program, its arguments first (the program itself when empty).
    std::unique_ptr<QProcess> Iniciar(const QStringList& argumentos, const QMap<QString, QString>& variaveis,
                                      const QStringList& lancador = {}) const {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.remove(QStringLiteral("KESTRO_DEMO_SENHA_OPERADOR"));
        ambiente.remove(QStringLiteral("KESTRO_DEMO_SENHA_SUPERVISOR"));
        for (auto i = variaveis.begin(); i != variaveis.end(); ++i)
            ambiente.insert(i.key(), i.value());
        p->setProcessEnvironment(ambiente);
        p->setWorkingDirectory(Pasta);
        if (lancador.isEmpty())
            p->start(Programa, argumentos);
        else
            p->start(lancador.first(), lancador.mid(1) + QStringList{Programa} + argumentos);
        p->waitForStarted(30000);
        return p;
    }
    // The trace's texts without their time stamps.
    QStringList Rastro() const {
        QFile f(Pasta + QStringLiteral("/inicializacao-validacao.log"));
        QStringList linhas;
        if (!f.open(QIODevice::ReadOnly)) return linhas;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            linhas << l.mid(24).trimmed();
        return linhas;
    }
    QStringList RastroDoPrograma() const {
        QStringList r;
        for (const QString& l : Rastro())
            if (!l.startsWith(QLatin1String("SPLASH ")) && !l.startsWith(QLatin1String("DIA_ANTERIOR"))) r << l;
        return r;
    }
    QString Log() const {
        QString texto;
        for (const QFileInfo& f :
             QDir(Pasta + QStringLiteral("/LOG")).entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile a(f.filePath());
            if (a.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(a.readAll());
        }
        return texto;
    }
    bool EsperarRastro(const QString& linha, QProcess& processo, int ms) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (Rastro().contains(linha)) return true;
            if (processo.state() == QProcess::NotRunning) return Rastro().contains(linha);
            QThread::msleep(50);
        }
        return false;
    }
};

const QMap<QString, QString> Validacao{{QStringLiteral("PDV_VALIDACAO_LOCAL"), QStringLiteral("1")}};

QMap<QString, QString> ComSenhas(QMap<QString, QString> v) {
    v.insert(QStringLiteral("KESTRO_DEMO_SENHA_OPERADOR"), QStringLiteral("1234"));
    v.insert(QStringLiteral("KESTRO_DEMO_SENHA_SUPERVISOR"), QStringLiteral("4321"));
    return v;
}

} // namespace

TEST(ProcessoPDV, RecusasAntesDeQualquerModulo) {
    TCopiaPrograma copia;
    {
        auto p = copia.Iniciar({}, {{QStringLiteral("PDV_VALIDACAO_LOCAL"), QStringLiteral("2")}});
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(p->readAllStandardError())
                        .contains(QStringLiteral("PDV_VALIDACAO_LOCAL deve ser 0 ou 1")));
        EXPECT_TRUE(copia.Rastro().isEmpty());
    }
    {
        auto p = copia.Iniciar({QStringLiteral("/DEMO")}, Validacao);
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(p->readAllStandardError())
                        .contains(QStringLiteral("/DEMO exige as senhas do operador e do supervisor")));
        EXPECT_EQ(copia.Rastro(), QStringList({QStringLiteral("INICIO"), QStringLiteral("LOG_OK")}));
    }
    EXPECT_FALSE(QFileInfo::exists(copia.Pasta + QStringLiteral("/DADOS")));
}

// The lock's folder is found without the environment: the user's runtime
// folder when the system made it, else one of the user's own beside the
// program; a folder another user made, or one others may write, is never used.
TEST(ProcessoPDV, PastaDaTravaDeInstanciaSoDoUsuario) {
    const QString base = NovaPastaTemporaria();
    const auto pasta = [&](const QString& nome, mode_t modo) {
        const QString p = base + u'/' + nome;
        EXPECT_EQ(::mkdir(QFile::encodeName(p).constData(), 0700), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(p).constData(), modo), 0);
        return p;
    };
    const QString propria = pasta(QStringLiteral("execucao"), 0700);
    const QString aberta = pasta(QStringLiteral("aberta"), 0777);
    const QString ausente = base + QStringLiteral("/ausente");
    const QString reserva = base + QStringLiteral("/reserva");
    EXPECT_EQ(PDV::Composicao::PastaTravaInstancia(propria, reserva), propria);
    EXPECT_FALSE(QFileInfo::exists(reserva));
    for (const QString& execucao : {ausente, aberta}) {
        EXPECT_EQ(PDV::Composicao::PastaTravaInstancia(execucao, reserva), reserva);
        EXPECT_EQ(QFileInfo(reserva).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A fallback someone else prepared: another user's, open to others, a link.
    std::vector<QString> plantadas{aberta};
    const QString link = base + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(propria).constData(), QFile::encodeName(link).constData()), 0);
    plantadas.push_back(link);
    if (::geteuid() == 0) {
        const QString alheia = pasta(QStringLiteral("alheia"), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(alheia).constData(), 65534, 65534), 0);
        plantadas.push_back(alheia);
    }
    // The default fallback is beside the program, whatever HOME, TMPDIR and XDG_RUNTIME_DIR say.
    {
        const QByteArray antes[] = {qgetenv("HOME"), qgetenv("TMPDIR"), qgetenv("XDG_RUNTIME_DIR")};
        for (const char* variavel : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
            qputenv(variavel, QFile::encodeName(propria));
        const QString padrao = PDV::Composicao::PastaTravaInstancia(ausente);
        int i = 0;
        for (const char* variavel : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
            qputenv(variavel, antes[i++]);
        EXPECT_EQ(padrao,
                  QCoreApplication::applicationDirPath() + QStringLiteral("/TRAVA-") + QString::number(::geteuid()));
    }
    for (const QString& plantada : plantadas)
        EXPECT_RECUSA((void)PDV::Composicao::PastaTravaInstancia(ausente, plantada), EInvalidOpException,
                      QStringLiteral("A pasta \"%1\" da trava do PDV pertence a outro usuario ou outros podem "
                                     "altera-la; remova-a e abra o PDV de novo.")
                          .arg(plantada)
                          .toStdString());
}

TEST(ProcessoPDV, PartidaCompletaESegundaPartidaTrazAPrimeira) {
    TCopiaPrograma copia;
    // Each copy with a temporary folder of its own: the guard must not depend on it.
    QMap<QString, QString> primeiraVariaveis = ComSenhas(Validacao), segundaVariaveis = ComSenhas(Validacao);
    primeiraVariaveis.insert(QStringLiteral("TMPDIR"), NovaPastaTemporaria());
    segundaVariaveis.insert(QStringLiteral("TMPDIR"), NovaPastaTemporaria());
    auto primeiro = copia.Iniciar({QStringLiteral("/DEMO")}, primeiraVariaveis);
    const bool pronto = copia.EsperarRastro(QStringLiteral("APPLICATION_RUN"), *primeiro, 120000);
    ASSERT_TRUE(pronto) << copia.Rastro().join(u'\n').toStdString() << primeiro->readAllStandardError().toStdString();
    EXPECT_EQ(copia.RastroDoPrograma(),
              QStringList({QStringLiteral("INICIO"), QStringLiteral("LOG_OK"), QStringLiteral("POOL_INICIO"),
                           QStringLiteral("POOL_OK"), QStringLiteral("INSTANCIA_OK")}) +
                  Pares({QStringLiteral("TDtmBancoDadosAtualizacao"), QStringLiteral("TDtmPDV"),
                         QStringLiteral("TDtmConexao"), QStringLiteral("TDtmAutomacaoImportar"),
                         QStringLiteral("TDtmIntegracao"), QStringLiteral("TWebserviceIntegracao"),
                         QStringLiteral("TFrmKestroVevUVU")}) +
                  QStringList({QStringLiteral("APPLICATION_RUN")}));
    EXPECT_TRUE(copia.Rastro().contains(QStringLiteral("SPLASH PDV pronto")));

    // The second copy asks the first for its window and ends at once, without a module.
    auto segundo = copia.Iniciar({QStringLiteral("/DEMO")}, segundaVariaveis);
    ASSERT_TRUE(segundo->waitForFinished(30000));
    EXPECT_EQ(segundo->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo->exitCode(), 0);
    EXPECT_EQ(copia.Rastro().count(QStringLiteral("INSTANCIA_OK")), 1);
    EXPECT_EQ(copia.Rastro().count(QStringLiteral("CRIAR TDtmPDV")), 1);
    EXPECT_TRUE(copia.Log().contains(QStringLiteral("Outra copia do PDV foi aberta: janela em uso trazida a frente")));
    EXPECT_EQ(primeiro->state(), QProcess::Running);

    primeiro->kill();
    ASSERT_TRUE(primeiro->waitForFinished(30000));
    // The first start made the demonstration shop on the new database beside the program.
    BancoDados::TParametrosConexao banco;
    banco.Banco = copia.Pasta + QStringLiteral("/DADOS/KESTRO_PDV.FDB");
    BancoDados::TConexao c(banco);
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select RAZAO_SOCIAL from TB_EMPRESA")).ComoTexto(),
              QStringLiteral("LOJA DEMONSTRACAO"));
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select TIPO from TB_ECF where ECF_ID = 1")).ComoTexto(),
              QStringLiteral("NFISCAL"));
}

// In a mount namespace of its own where the user's runtime folder does not
// exist and the old fallback of the lock, /tmp/kestro-<uid>, is a folder of
// another user (the program's user cannot remove it), the program still
// starts: its lock lives beside it. A second copy started with another HOME,
// TMPDIR and XDG_RUNTIME_DIR meets the first and ends. The copy's folder is
// deep enough that its socket is reached through a descriptor of the folder.
TEST(ProcessoPDV, TravaAntigaDeOutroUsuarioNaoImpedeAPartida) {
    if (::geteuid() != 0) GTEST_SKIP() << "plantar a pasta de outro usuario exige root";
    const QStringList lancador{
        QStringLiteral("unshare"),
        QStringLiteral("-m"),
        QStringLiteral("--propagation"),
        QStringLiteral("private"),
        QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("mount -t tmpfs kestro-tmp /tmp && mkdir -p /run/user && mount -t tmpfs kestro-run /run/user && "
                       "mkdir -m 700 /tmp/kestro-$(id -u) && chown 65534:65534 /tmp/kestro-$(id -u) && "
                       "exec \"$0\" \"$@\"")};
    {
        QProcess sonda;
        sonda.start(lancador.first(), lancador.mid(1) + QStringList{QStringLiteral("true")});
        if (!sonda.waitForFinished(10000) || sonda.exitCode() != 0)
            GTEST_SKIP() << "sem namespace de montagem proprio: " << sonda.readAllStandardError().toStdString();
    }
    TCopiaPrograma copia;
    ASSERT_GE(QFile::encodeName(copia.Pasta + QStringLiteral("/TRAVA-0/kestro-vevuvu-") + QString(24, u'0')).size(),
              108);
    auto primeiro = copia.Iniciar({QStringLiteral("/DEMO")}, ComSenhas(Validacao), lancador);
    const bool pronto = copia.EsperarRastro(QStringLiteral("APPLICATION_RUN"), *primeiro, 120000);
    ASSERT_TRUE(pronto) << copia.Rastro().join(u'\n').toStdString() << primeiro->readAllStandardError().toStdString();
    const QFileInfo trava(copia.Pasta + QStringLiteral("/TRAVA-0"));
    EXPECT_TRUE(trava.isDir());
    EXPECT_EQ(trava.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QMap<QString, QString> outro = ComSenhas(Validacao);
    for (const char* variavel : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
        outro.insert(QString::fromLatin1(variavel), NovaPastaTemporaria());
    auto segundo = copia.Iniciar({QStringLiteral("/DEMO")}, outro, lancador);
    ASSERT_TRUE(segundo->waitForFinished(30000));
    EXPECT_EQ(segundo->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo->exitCode(), 0) << segundo->readAllStandardError().toStdString();
    EXPECT_EQ(copia.Rastro().count(QStringLiteral("INSTANCIA_OK")), 1);
    EXPECT_TRUE(copia.Log().contains(QStringLiteral("Outra copia do PDV foi aberta: janela em uso trazida a frente")));
    EXPECT_EQ(primeiro->state(), QProcess::Running);
    primeiro->terminate();
    EXPECT_TRUE(primeiro->waitForFinished(30000));
    EXPECT_EQ(primeiro->exitCode(), 0);
}

// A shutdown request of the system (SIGTERM) ends the program as Alt+F4
// would, also while a start-up notice waits for the operator: the notice is
// closed, then the window, and the program ends normally.
TEST(ProcessoPDV, PedidoDeEncerramentoDoSistemaFechaOAvisoEAJanela) {
    TCopiaPrograma copia;
    const QString pedido = QStringLiteral("Encerramento pedido pelo sistema: fechando as janelas do PDV");
    const auto encerrarPorPedido = [&](QProcess& p) {
        p.terminate();
        const bool terminou = p.waitForFinished(20000);
        if (!terminou) p.kill();
        EXPECT_TRUE(terminou);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    };
    auto primeiro = copia.Iniciar({QStringLiteral("/DEMO")}, ComSenhas(Validacao));
    ASSERT_TRUE(copia.EsperarRastro(QStringLiteral("APPLICATION_RUN"), *primeiro, 120000));
    encerrarPorPedido(*primeiro);
    EXPECT_EQ(copia.Log().count(pedido), 1);

    // An open day dated tomorrow: the start-up's notice says it cannot be settled.
    {
        BancoDados::TParametrosConexao banco;
        banco.Banco = copia.Pasta + QStringLiteral("/DADOS/KESTRO_PDV.FDB");
        BancoDados::TConexao c(banco);
        c.Abrir();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', "
                                   "DATA_ATUAL = dateadd(1 day to current_date)"));
        tx.Confirmar();
    }
    auto segundo = copia.Iniciar({}, Validacao);
    const QString mostrando = QStringLiteral("Atualizar tela do pdv na inicializa");
    const QString pronta = QStringLiteral("Tela do PDV pronta para operar");
    QElapsedTimer t;
    t.start();
    while (copia.Log().count(mostrando) < 2 && segundo->state() == QProcess::Running && t.elapsed() < 120000)
        QThread::msleep(50);
    QThread::msleep(500);
    // The notice holds the window: it is not ready yet.
    ASSERT_EQ(copia.Log().count(pronta), 1);
    encerrarPorPedido(*segundo);
    const QString log = copia.Log();
    EXPECT_EQ(log.count(pedido), 2);
    EXPECT_GT(log.lastIndexOf(pronta), log.lastIndexOf(pedido));
}

TEST(ProcessoPDV, InstalacaoDaChaveEADSemPartida) {
    TCopiaPrograma copia;
    const QString origem = copia.Pasta + QStringLiteral("/origem.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:1024"), QStringLiteral("-out"), origem});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0);

    auto p = copia.Iniciar({QStringLiteral("/INSTALAR_CHAVE_EAD:") + origem}, Validacao);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_TRUE(
        QString::fromLocal8Bit(p->readAllStandardOutput()).startsWith(QStringLiteral("Chave EAD instalada em ")));
    const QString instalada = copia.Pasta + QStringLiteral("/KESTRO_PDV_CHAVE_EAD.pem");
    EXPECT_EQ(QFileInfo(instalada).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    QFile config(copia.Pasta + QStringLiteral("/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("SHA256="));
    // The command starts nothing of the program.
    EXPECT_FALSE(copia.Rastro().contains(QStringLiteral("POOL_INICIO")));

    // A file that is no key: refused on standard error, exit code 1.
    QFile falsa(copia.Pasta + QStringLiteral("/falsa.pem"));
    ASSERT_TRUE(falsa.open(QIODevice::WriteOnly));
    falsa.write("-----BEGIN PRIVATE KEY-----\n@@@\n-----END PRIVATE KEY-----\n");
    falsa.close();
    auto recusa = copia.Iniciar({QStringLiteral("/INSTALAR_CHAVE_EAD:") + falsa.fileName()}, Validacao);
    ASSERT_TRUE(recusa->waitForFinished(30000));
    EXPECT_EQ(recusa->exitCode(), 1);
    EXPECT_FALSE(recusa->readAllStandardError().isEmpty());
}
