/*
 * Runs the configuration object against real files in temporary folders and checks the bytes left
 * on disk as well as the values read. Settings take three routes: ordinary keys stay in
 * config.ini, catalogue keys go to a store once one is connected, and secrets go to a credentials
 * file that only the owner can read. Construction alone already moves secrets, migrates the [ECF]
 * section and replaces a credentials file open to others, so many cases just build the object and
 * inspect the folder. A refusal has to leave the files as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/config/ConfigFile.h"
#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/config/tests/ArquivosTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Configuracao;
using namespace Kestro::PDV::Infraestrutura;
using Kestro::Teste::Arquivos;
using Kestro::Teste::Gravar;
using Kestro::Teste::Ler;

namespace {

// Config is built from Pasta, and members are initialised in the order of declaration, so Pasta
// has to stay first.
struct TPasta {
    QString Pasta = Kestro::Teste::NovaPastaTemporaria();
    QString Config = Pasta + QStringLiteral("/config.ini");
};

// Gives back the message of the expected exception, or "<aceito>" when the call went through.
// Other exception types escape and fail the test.
template <typename E> QString Recusa(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<aceito>");
}

// Catalogue store kept in memory: the database one is tested against Firebird.
class TPersistenciaMemoria final : public IPersistenciaConfiguracao {
public:
    QHash<QString, QString> Valores;
    QString Ler(const QString& s, const QString& c, const QString& padrao) override {
        // The key is SECTION|KEY in upper case, so the spelling used by the caller does not matter
        // and tests can look into Valores directly.
        return Valores.value((s + QLatin1Char('|') + c).toUpper(), padrao);
    }
    void Gravar(const QString& s, const QString& c, const QString& v) override {
        // The value is normalised before the insert, so a refused one throws and leaves the map as
        // it was. The definition is used without a check: only catalogue keys may arrive here.
        Valores.insert((s + QLatin1Char('|') + c).toUpper(), LocalizarDefinicaoConfig(s, c)->Normalizar(v));
    }
};

} // namespace

TEST(ConfigFile, NomeDoArquivoPelaLinhaDeComando) {
    struct Caso { QStringList argumentos; QString esperado; };
    // The name is what follows "/config:", trimmed and in upper case, and the last such argument
    // wins, so a followed by "b " gives B.ini. The switch may stand inside an argument, and only
    // its own colon splits, which is why "loja3:extra" stays whole. Without a value the name is
    // config.ini.
    const Caso casos[] = {
        {{}, "/opt/pdv/config.ini"},
        {{"/CONFIG"}, "/opt/pdv/config.ini"},
        {{"/config:Loja2"}, "/opt/pdv/LOJA2.ini"},
        {{"/CONFIG:a", "x", "/Config:b "}, "/opt/pdv/B.ini"},
        {{"-x/config:loja3:extra"}, "/opt/pdv/LOJA3:EXTRA.ini"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TConfigFile::NomeArquivoConfiguracao(c.argumentos, "/opt/pdv/"), c.esperado) << c.argumentos.join(' ').toStdString();
    // A separator or ".." in the name would lead out of the application's folder.
    for (const QString& ruim : {QStringLiteral("/config:../etc/x"), QStringLiteral("/config:a/b"), QStringLiteral("/config:..")})
        EXPECT_THROW(TConfigFile::NomeArquivoConfiguracao({ruim}, "/opt/pdv"), EArgumentException);
    // A switch without a value gives an empty text and does not borrow the value of the next
    // argument.
    EXPECT_EQ(TConfigFile::GetAppParametroValue({"/CANCELA", "/config:x"}, "cancela"), QString());
}

TEST(ConfigFile, SecoesLeemPadroesEValoresDoArquivo) {
    TPasta p;
    {
        // No file exists yet, so the values in this block are the defaults.
        TConfigFile cfg(p.Config, p.Pasta);
        EXPECT_EQ(cfg.PDV().NumeroTerminal(), 0);
        EXPECT_EQ(cfg.PDV().CFOPST(), 5405);
        EXPECT_EQ(cfg.PDV().LimiteVendaSemIdentificacao(), Kestro::Currency::FromInt(3000));
        EXPECT_TRUE(cfg.PDV().ImprimirLogo());
        EXPECT_EQ(cfg.Webservice().TimeOut(), 60000);
        // The form is host/port:path; the path is still empty here.
        EXPECT_EQ(cfg.ConexaoLocal().GetStringConexao(), QStringLiteral("localhost/3050:"));
        EXPECT_EQ(cfg.ConexaoLocal().Usuario(), QStringLiteral("sysdba"));
        EXPECT_FALSE(QFile::exists(p.Config));  // reading creates nothing
    }
    // The names differ in case from those the accessors use, the decimal has a comma and the path
    // has outer blanks; the checks below expect all three to be understood.
    Gravar(p.Config,
           "[pdv]\nnumeroterminal=7\nLimiteVendaSemIdentificacao=2500,75\nImprimirLogo=0\nGravarLogImpressora=S\n"
           "[CONEXAO_LOCAL]\nip=192.0.2.10\nporta=3051\ncaminho=  /dados/pdv.fdb  \n"
           "[INTEGRACAO]\nLimiteAtrasoRetaguardaMinutos=-5\nBloqueiaMenusComando=1\n"
           "[ENVIO ARQUIVOS]\nTentativasEstoque=4\n");
    TConfigFile cfg(p.Config, p.Pasta);
    EXPECT_EQ(cfg.PDV().NumeroTerminal(), 7);
    EXPECT_EQ(cfg.PDV().LimiteVendaSemIdentificacao(), Kestro::Currency::Parse(u"2500.75"));
    EXPECT_FALSE(cfg.PDV().ImprimirLogo());
    EXPECT_TRUE(cfg.PDV().Debug());
    EXPECT_EQ(cfg.ConexaoLocal().GetStringConexao(), QStringLiteral("192.0.2.10/3051:/dados/pdv.fdb"));
    EXPECT_FALSE(cfg.ConexaoLocal().IsLocal());
    // A negative limit is not used; 60 is read in place of -5.
    EXPECT_EQ(cfg.Integracao().LimiteAtrasoRetaguardaMinutos(), 60);
    EXPECT_FALSE(cfg.Integracao().BloqueioComandos());  // the web service is off
    EXPECT_EQ(cfg.EnvioArquivosFisco().TentativasEstoque(), 4);
    EXPECT_TRUE(cfg.Backup().BackupDiario());
    EXPECT_EQ(cfg.Backup().DiretorioBackup(), p.Pasta + QStringLiteral("/backup_bd"));
    // The folder has to exist by now although the test never created it, whereas the settings file
    // was not created by reading.
    EXPECT_TRUE(QFileInfo(p.Pasta + QStringLiteral("/backup_bd")).isDir());
}

TEST(ConfigFile, EscritaSubstituiOArquivoInteiroEPreservaOResto) {
    TPasta p;
    // The comment, the blank line and the spaced "x = y" are there to show that writing other keys
    // leaves them alone.
    const QByteArray original = "; caixa da frente\r\n[PDV]\r\nNumeroTerminal=1\r\nNumeroNFCe=10\r\n\r\n[OUTRO]\r\nx = y\r\n";
    Gravar(p.Config, original);
    ::chmod(QFile::encodeName(p.Config).constData(), 0640);
    TConfigFile cfg(p.Config, p.Pasta);

    cfg.PDV().SetNumeroTerminal(5);
    cfg.PDV().SetNumeroNFCe(9);   // not above the stored one: ignored
    cfg.PDV().SetNumeroNFCe(11);
    cfg.ConexaoLocal().SetIp("srv");
    cfg.Integracao().SetBloqueioComandos(true);  // stored as false: web service off
    // Existing keys change in place, while the two new sections go to the end with the file's CR
    // LF.
    EXPECT_EQ(Ler(p.Config),
              QByteArray("; caixa da frente\r\n[PDV]\r\nNumeroTerminal=5\r\nNumeroNFCe=11\r\n\r\n[OUTRO]\r\nx = y\r\n"
                         "[CONEXAO_LOCAL]\r\nIp=srv\r\n[INTEGRACAO]\r\nBloqueiaMenusComando=0\r\n"));
    EXPECT_EQ(cfg.ConexaoLocal().Ip(), QStringLiteral("srv"));
    // The write puts a new file in place of the old one, so the mode has to be carried over on
    // purpose.
    EXPECT_EQ(Kestro::Teste::Permissoes(p.Config), 0640);
    EXPECT_EQ(Arquivos(p.Pasta), QStringList{"config.ini"});  // no temporary left

    // A refused write leaves the file byte for byte.
    const QByteArray antes = Ler(p.Config);
    EXPECT_THROW(cfg.PDV().SetMascaraEtiquetaBalanca(QStringLiteral("Ω")), EEncodingError);
    // With its line breaks the value would open another [PDV] and add a NumeroTerminal line.
    EXPECT_THROW(cfg.PDV().SetMascaraEtiquetaBalanca("a\n[PDV]\nNumeroTerminal=9"), EArgumentException);
    EXPECT_EQ(Ler(p.Config), antes);

    // Another program's change is seen on the next read.
    Gravar(p.Config, "[PDV]\nNumeroTerminal=42\n");
    // The same object is still in use, so a read may not rely on content remembered from before.
    EXPECT_EQ(cfg.PDV().NumeroTerminal(), 42);
}

TEST(ConfigFile, EscritasDeVariasThreadsNaoSePerdem) {
    TPasta p;
    // One object serves all six threads. Each write reads, changes and replaces the whole file, so
    // two that overlapped would lose one thread's key.
    TConfigFile cfg(p.Config, p.Pasta);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&cfg, t] {
            // Each value names its writer: thread 3 stores 304 under K4 of section T3.
            for (int i = 0; i < 10; ++i) cfg.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(i), t * 100 + i);
        });
    for (auto& th : threads) th.join();
    // A second object reads the result from disk, independent of what the first one holds in
    // memory.
    TConfigFile outro(p.Config, p.Pasta);
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 10; ++i) EXPECT_EQ(outro.ReadInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(i), -1), t * 100 + i);
}

TEST(ConfigFile, ChavesDoCatalogoVaoParaOBancoDepoisDeConectar) {
    TPasta p;
    Gravar(p.Config, "[PDV]\nNumeroTerminal=3\nImprimirLogo=1\n[INTEGRACAO]\nConectaAutomacao=1\n");
    TConfigFile cfg(p.Config, p.Pasta);
    // Before a store is connected, the switches are answered from the file: ConectaAutomacao=1
    // gives true.
    EXPECT_TRUE(cfg.Integracao().ConectarAutomacao());
    EXPECT_FALSE(cfg.Integracao().IntegracaoRetaguarda());

    auto store = std::make_shared<TPersistenciaMemoria>();
    int terminalRecebido = 0;
    QString ImprimirLogoNoLeitor;
    // The callback gets the terminal number and a reader that still shows the file's values, and
    // returns the store to use. The test keeps its own pointer to look inside it.
    cfg.ConectarBanco([&](int terminal, const TIniTipado& ini) {
        terminalRecebido = terminal;
        ImprimirLogoNoLeitor = ini.ReadString("PDV", "ImprimirLogo", "");
        return store;
    });
    EXPECT_EQ(terminalRecebido, 3);
    EXPECT_EQ(ImprimirLogoNoLeitor, QStringLiteral("1"));
    // A second call keeps the first store and must not run its callback; the null return is there
    // just to satisfy the signature.
    cfg.ConectarBanco([](int, const TIniTipado&) -> std::shared_ptr<IPersistenciaConfiguracao> {
        ADD_FAILURE() << "segunda conexao";
        return nullptr;
    });

    const QByteArray arquivo = Ler(p.Config);
    cfg.PDV().SetImprimirLogo(false);
    // Names in lower case still reach the catalogue entry, and the number is stored as text with a
    // decimal point.
    cfg.WriteFloat("pdv", "limitevendasemidentificacao", 1234.5);
    EXPECT_EQ(Ler(p.Config), arquivo);  // the file's own line is untouched
    EXPECT_EQ(store->Valores.value("PDV|IMPRIMIRLOGO"), QStringLiteral("0"));
    EXPECT_EQ(store->Valores.value("PDV|LIMITEVENDASEMIDENTIFICACAO"), QStringLiteral("1234.5"));
    // The file still says ImprimirLogo=1, so false can only have come from the store.
    EXPECT_FALSE(cfg.PDV().ImprimirLogo());
    EXPECT_DOUBLE_EQ(cfg.ReadFloat("PDV", "LimiteVendaSemIdentificacao", 0), 1234.5);
    EXPECT_EQ(cfg.PDV().LimiteVendaSemIdentificacao(), Kestro::Currency::Parse(u"1234.5"));

    // Legacy switches now follow the catalogue key; file keys still go to the file.
    EXPECT_FALSE(cfg.Integracao().ConectarAutomacao());
    // This setter writes under another key name than its own: IntegracaoRetaguarda, the
    // catalogue's.
    cfg.Integracao().SetEnviaDadosRetaguarda(true);
    EXPECT_EQ(store->Valores.value("INTEGRACAO|INTEGRACAORETAGUARDA"), QStringLiteral("1"));
    // NumeroTerminal is not in the catalogue, so it goes to the file even with a store connected.
    cfg.PDV().SetNumeroTerminal(4);
    EXPECT_TRUE(Ler(p.Config).contains("NumeroTerminal=4"));
    EXPECT_FALSE(Ler(p.Config).contains("EnviaDadosRetaguarda"));

    // A refusal of the store reaches the caller and stores nothing.
    EXPECT_EQ(Recusa<EArgumentException>([&] { cfg.PDV().SetCFOPST(0); }),
              QStringLiteral("CFOP de substituicao tributaria: informe um inteiro entre 1000 e 7999"));
    // Normalising threw before the insert, so not even the refused 0 is there.
    EXPECT_FALSE(store->Valores.contains("PDV|CFOPST"));
}

TEST(ConfigFile, SegredosFicamNoArquivoDeCredenciais) {
    TPasta p;
    // Two secrets in different sections, one with blanks around its value, and a comment after the
    // last one that has to survive the removal.
    Gravar(p.Config, "[CONEXAO_LOCAL]\nip=localhost\nSenha=legada123\n[NFCE]\nSenhaCertificado= cert \n; fim\n");
    ::chmod(QFile::encodeName(p.Config).constData(), 0644);
    TConfigFile cfg(p.Config, p.Pasta);
    const QString credenciais = p.Pasta + QStringLiteral("/config.credenciais.ini");
    // The name comes from the settings file: config.ini gives config.credenciais.ini in the same
    // folder.
    EXPECT_EQ(cfg.Credenciais().Arquivo(), credenciais);

    // Found in the configuration, moved out of it.
    EXPECT_EQ(Ler(p.Config), QByteArray("[CONEXAO_LOCAL]\nip=localhost\n[NFCE]\n; fim\n"));
    // Owner-only, although the settings file it came from was open to others with 0644.
    EXPECT_EQ(Kestro::Teste::Permissoes(credenciais), 0600);
    EXPECT_EQ(cfg.ConexaoLocal().Senha(), QStringLiteral("legada123"));
    EXPECT_EQ(cfg.ReadString("nfce", "senhacertificado", ""), QStringLiteral("cert"));

    // No store is connected here, so the settings below can only land in one of the two files.
    cfg.ConexaoLocal().SetSenha(QStringLiteral("  nova senha  "));
    cfg.WriteString("NFCE", "CSC", "codigo-csc");
    cfg.Integracao().SetChaveSenhasRetaguarda(QStringLiteral("chave-da-retaguarda"));
    cfg.Integracao().SetTokenIntegracaoWS(QStringLiteral("token-da-integracao"));
    cfg.Restaurante().SetUtilizaSenha(true);  // a switch, not a secret
    EXPECT_FALSE(Ler(p.Config).contains("nova senha"));
    EXPECT_FALSE(Ler(p.Config).contains("codigo-csc"));
    EXPECT_FALSE(Ler(p.Config).contains("chave-da-retaguarda"));
    EXPECT_FALSE(Ler(p.Config).contains("token-da-integracao"));
    EXPECT_EQ(cfg.Integracao().TokenIntegracaoWS(), QStringLiteral("token-da-integracao"));
    EXPECT_EQ(cfg.Integracao().ChaveSenhasRetaguarda(), QStringLiteral("chave-da-retaguarda"));
    EXPECT_TRUE(Ler(p.Config).contains("UtilizaSenha=1"));
    EXPECT_TRUE(Ler(credenciais).contains("codigo-csc"));
    // A plain value is trimmed on reading, as " cert " was above, so these outer blanks survive
    // only if they are stored in a form that keeps them.
    EXPECT_EQ(cfg.ConexaoLocal().Senha(), QStringLiteral("  nova senha  "));
    EXPECT_TRUE(cfg.Credenciais().Definida("CONEXAO_LOCAL", "Senha"));
    // An empty password removes the entry instead of storing an empty value, so Definida turns
    // false.
    cfg.ConexaoLocal().SetSenha(QString());
    EXPECT_FALSE(cfg.Credenciais().Definida("CONEXAO_LOCAL", "Senha"));
    EXPECT_EQ(Kestro::Teste::Permissoes(credenciais), 0600);

    // A credentials file others could read is closed again.
    ::chmod(QFile::encodeName(credenciais).constData(), 0644);
    // Building another object is enough to close the file; no read or write of a secret is needed.
    TConfigFile outro(p.Config, p.Pasta);
    EXPECT_EQ(Kestro::Teste::Permissoes(credenciais), 0600);
}

TEST(ConfigFile, MigraSecaoECFParaPDV) {
    TPasta p;
    // One line for each treatment: a comment to keep, a key to rename, a key to carry over
    // unchanged and a secret to move out.
    const QByteArray antigo = "[ECF]\r\n; numero do caixa\r\nNumeroECF=3\r\nImprimirLogo=0\r\nSenhaSupervisor=abc\r\n[CONEXAO_LOCAL]\r\nip=srv\r\n";
    Gravar(p.Config, antigo);
    TConfigFile cfg(p.Config, p.Pasta);
    EXPECT_EQ(cfg.PDV().NumeroTerminal(), 3);
    EXPECT_FALSE(cfg.PDV().ImprimirLogo());
    // The section and its key are renamed in place, so comment, order and line ends stay.
    EXPECT_EQ(Ler(p.Config), QByteArray("[PDV]\r\n; numero do caixa\r\nNumeroTerminal=3\r\nImprimirLogo=0\r\n[CONEXAO_LOCAL]\r\nip=srv\r\n"));
    // The secret is found under the new section name, although it stood in [ECF].
    EXPECT_EQ(cfg.ReadString("PDV", "SenhaSupervisor", ""), QStringLiteral("abc"));

    const QStringList arquivos = Arquivos(p.Pasta);
    // The copy carries a GUID in braces, so copies of different runs do not overwrite each other.
    const QRegularExpression copia(QStringLiteral(R"(^config\.ini\.antes-pdv-\{[0-9A-F-]{36}\}\.bak$)"));
    ASSERT_EQ(arquivos.size(), 3) << arquivos.join(' ').toStdString();  // config, credentials, copy; no .tmp
    // value(0) gives an empty text when nothing matches, so the next line reports the folder's
    // content instead of indexing an empty list.
    const QString nomeCopia = arquivos.filter(copia).value(0);
    ASSERT_FALSE(nomeCopia.isEmpty()) << arquivos.join(' ').toStdString();
    // The copy keeps the old file, less the secret, owner-only.
    EXPECT_EQ(Ler(p.Pasta + "/" + nomeCopia), QByteArray("[ECF]\r\n; numero do caixa\r\nNumeroECF=3\r\nImprimirLogo=0\r\n[CONEXAO_LOCAL]\r\nip=srv\r\n"));
    EXPECT_EQ(Kestro::Teste::Permissoes(p.Pasta + "/" + nomeCopia), 0600);

    // A second start finds nothing to migrate.
    TConfigFile denovo(p.Config, p.Pasta);
    // No [ECF] is left, so no second copy appears.
    EXPECT_EQ(Arquivos(p.Pasta).size(), 3);
}

TEST(ConfigFile, MigracaoRecusadaNaoTocaNoArquivo) {
    struct Caso { QByteArray conteudo; const char* mensagem; };
    // Both files leave it open which value counts. The first has the old and the new section,
    // found despite the lower case; in the second, renaming NumeroECF would give [PDV] two
    // NumeroTerminal keys.
    const Caso casos[] = {
        {"[ECF]\nNumeroECF=3\n[pdv]\nNumeroTerminal=4\n",
         "Configuracao possui secoes antiga e PDV. Confira o arquivo antes de continuar; nenhum valor foi sobrescrito."},
        {"[ECF]\nNumeroECF=3\nNumeroTerminal=4\n",
         "Configuracao antiga possui chave NumeroTerminal inesperada. Confira o arquivo antes de continuar."},
    };
    for (const auto& c : casos) {
        // A new folder for each case, so the listing below shows what this refusal alone left
        // behind.
        TPasta p;
        Gravar(p.Config, c.conteudo);
        EXPECT_EQ(Recusa<EInvalidOpException>([&] { TConfigFile cfg(p.Config, p.Pasta); }), QString::fromLatin1(c.mensagem));
        EXPECT_EQ(Ler(p.Config), c.conteudo);
        EXPECT_EQ(Arquivos(p.Pasta), QStringList{"config.ini"});
    }
}

TEST(ConfigFile, SubstituicaoDesisteQuandoOArquivoMudou) {
    TPasta p;
    Gravar(p.Config, "[PDV]\nA=2\n");
    const QString copia = p.Config + QStringLiteral(".antes-teste.bak");
    // The second argument is the content the caller believes is on disk. It says A=1 while the
    // file holds A=2, so the replacement gives up with the message passed last.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] {
                  SubstituirIniComCopia(p.Config, "[PDV]\nA=1\n", "[PDV]\nA=3\n", "config.ini.teste.tmp", copia, "mudou");
              }),
              QStringLiteral("mudou"));
    EXPECT_EQ(Ler(p.Config), QByteArray("[PDV]\nA=2\n"));
    // Neither the temporary file nor the copy may remain after giving up.
    EXPECT_EQ(Arquivos(p.Pasta), QStringList{"config.ini"});

    // Now the expected content matches: the new text takes the file's place and the former one is
    // kept in the copy.
    SubstituirIniComCopia(p.Config, "[PDV]\nA=2\n", "[PDV]\nA=3\n", "config.ini.teste.tmp", copia, "mudou");
    EXPECT_EQ(Ler(p.Config), QByteArray("[PDV]\nA=3\n"));
    EXPECT_EQ(Ler(copia), QByteArray("[PDV]\nA=2\n"));
}

namespace {

// Uses lstat, which describes a link itself; stat, as in Permissoes, would follow it to its
// target. If the call fails the result is all zeros, which S_ISLNK does not take for a link.
struct stat Estado(const QString& caminho) {
    struct stat st{};
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st;
}

} // namespace

// A settings file that is a symbolic link (or anything but a regular file) is
// refused, named, and neither it nor what it points to is read, written or
// has its mode changed.
TEST(ConfigFile, LinksEArquivosEspeciaisSaoRecusados) {
    // The target lies outside the folder of the configuration and contains a password, so
    // following the link would show: the secret would be moved out and the text would change.
    const QString sistema = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/shadow");
    const QByteArray conteudoSistema = "root:x:0:0\n[CONEXAO_LOCAL]\nSenha=do-sistema\n";
    struct TCaso {
        const char* nome;
        bool credenciais;  // the link is the credentials file (else config.ini)
        std::function<void(const QString&)> criar;
        const char* mensagem;
    };
    // The ASSERT macros return from the function they are in, so these creators have to return
    // void, and a failure ends the lambda and not the test.
    const auto link = [&](const QString& c) { ASSERT_EQ(::symlink(QFile::encodeName(sistema).constData(), QFile::encodeName(c).constData()), 0); };
    // A broken link has to be reported as a link and not taken for a missing file. Opening a FIFO
    // for reading normally waits for a writer, so that row would hang if the file were opened
    // before its type was checked.
    const TCaso casos[] = {
        {"config link", false, link, "e um link simbolico"},
        {"credenciais link", true, link, "e um link simbolico"},
        {"config link quebrado", false,
         [](const QString& c) { ASSERT_EQ(::symlink("/nao/existe", QFile::encodeName(c).constData()), 0); }, "e um link simbolico"},
        {"config fifo", false, [](const QString& c) { ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0644), 0); },
         "nao e um arquivo comum"},
        {"credenciais pasta", true, [](const QString& c) { ASSERT_TRUE(QDir().mkpath(c)); }, "nao e um arquivo comum"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Written again for each case, so damage done in one does not carry over to the next.
        Gravar(sistema, conteudoSistema);
        ::chmod(QFile::encodeName(sistema).constData(), 0644);
        TPasta p;
        const QString credenciais = p.Pasta + QStringLiteral("/config.credenciais.ini");
        const QString alvo = c.credenciais ? credenciais : p.Config;
        // Gives the start a secret to move. The credentials file must be refused before the
        // password leaves config.ini, or it would be lost.
        if (c.credenciais) Gravar(p.Config, "[CONEXAO_LOCAL]\nSenha=do-caixa\n");
        c.criar(alvo);
        const QString erro = Recusa<EArquivoRecusado>([&] { TConfigFile cfg(p.Config, p.Pasta); });
        // The message has to name the refused path, in quotes, and the reason.
        EXPECT_TRUE(erro.contains(QStringLiteral("\"%1\"").arg(alvo)) && erro.contains(QString::fromLatin1(c.mensagem)))
            << erro.toStdString();
        EXPECT_EQ(Ler(sistema), conteudoSistema);
        EXPECT_EQ(Kestro::Teste::Permissoes(sistema), 0644);
        if (c.credenciais) {
            EXPECT_EQ(Ler(p.Config), QByteArray("[CONEXAO_LOCAL]\nSenha=do-caixa\n"));
        }
        if (QByteArray(c.nome).contains("link")) {
            // The link itself must still be there, not replaced by a regular file.
            EXPECT_TRUE(S_ISLNK(Estado(alvo).st_mode));
        }
    }
}

// A credentials file others can read is replaced by an owner-only copy; the
// file that was there (seen here through a second name) keeps its mode.
TEST(ConfigFile, CredenciaisAbertasViramCopiaSoDoDono) {
    TPasta p;
    const QString credenciais = p.Pasta + QStringLiteral("/config.credenciais.ini");
    const QString outroNome = p.Pasta + QStringLiteral("/outro-nome");
    Gravar(credenciais, "[NFCE]\nCSC=\"abc\"\n");
    ::chmod(QFile::encodeName(credenciais).constData(), 0644);
    // A hard link gives the same file a second name, through which it can still be examined after
    // the first name points to another file.
    ASSERT_EQ(::link(QFile::encodeName(credenciais).constData(), QFile::encodeName(outroNome).constData()), 0);
    TConfigFile cfg(p.Config, p.Pasta);
    EXPECT_EQ(Kestro::Teste::Permissoes(credenciais), 0600);
    // Changing the mode in place would show 0600 under both names, since they would still share
    // one inode.
    EXPECT_EQ(Kestro::Teste::Permissoes(outroNome), 0644);
    EXPECT_NE(Estado(credenciais).st_ino, Estado(outroNome).st_ino);
    EXPECT_EQ(cfg.ReadString("NFCE", "CSC", ""), QStringLiteral("abc"));
}

TEST(ConfigFile, SegredoAtrasDeCRSozinhoOuNulTambemSai) {
    TPasta p;
    static const char bruto[] = "[CONEXAO_LOCAL]\nip=srv\rSenha=segredo1\n[NFCE]\nUF=SP\0CSC=segredo2\n";
    // The length is explicit because the text contains a NUL.
    Gravar(p.Config, QByteArray(bruto, sizeof bruto - 1));
    TConfigFile cfg(p.Config, p.Pasta);
    const QByteArray config = Ler(p.Config);
    EXPECT_FALSE(config.contains("segredo")) << config.constData();
    // Each secret goes together with its own line end, while the lone CR and the NUL before them
    // stay. Splitting at LF alone would take Senha for part of the value of ip and leave the
    // password in the file.
    static const char restante[] = "[CONEXAO_LOCAL]\nip=srv\r[NFCE]\nUF=SP\0";
    EXPECT_EQ(config, QByteArray(restante, sizeof restante - 1));
    EXPECT_EQ(cfg.ConexaoLocal().Ip(), QStringLiteral("srv"));
    EXPECT_EQ(cfg.ConexaoLocal().Senha(), QStringLiteral("segredo1"));
    EXPECT_EQ(cfg.ReadString("NFCE", "CSC", ""), QStringLiteral("segredo2"));
}

TEST(ConfigFile, ArquivoGrandeDemaisRecusadoEMuitasChavesSemDemora) {
    TPasta p;
    // The value alone is as long as a whole file may be, so the names around it push the total
    // over the limit.
    Gravar(p.Config, "[PDV]\nA=" + QByteArray(TArquivoIni::TamanhoMaximoArquivo, 'x') + "\n");
    const QString erro = Recusa<EArquivoRecusado>([&] { TConfigFile cfg(p.Config, p.Pasta); });
    EXPECT_TRUE(erro.contains(p.Config) && erro.contains(QStringLiteral("acima do limite"))) << erro.toStdString();

    // One character over the limit of a single value. The parser's own message comes through, now
    // preceded by the path and under the exception type of a refused file.
    Gravar(p.Config, "[PDV]\nA=" + QByteArray(TArquivoIni::TamanhoMaximoValor + 1, 'x') + "\n");
    EXPECT_EQ(Recusa<EArquivoRecusado>([&] { TConfigFile cfg(p.Config, p.Pasta); }),
              QStringLiteral("O arquivo de configuracao \"%1\" nao e usado: Configuracao com valor acima de 65536 "
                             "caracteres em [PDV] A")
                  .arg(p.Config));

    // The start looks at every key for secrets: 80,000 of them, and 40 secrets.
    QByteArray texto = "[PDV]\n";
    for (int i = 0; i < 80000; ++i) texto += "Chave" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    for (int i = 0; i < 40; ++i) texto += "Senha" + QByteArray::number(i) + "=s" + QByteArray::number(i) + "\n";
    Gravar(p.Config, texto);
    QElapsedTimer relogio;
    relogio.start();
    TConfigFile cfg(p.Config, p.Pasta);
    // The bound covers the whole construction: parsing, testing each name and moving the 40
    // secrets.
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_FALSE(Ler(p.Config).contains("Senha"));
    EXPECT_EQ(cfg.ReadString("PDV", "Senha39", ""), QStringLiteral("s39"));
    // The last ordinary key is still there, so the removal took the secrets and not the keys
    // around them.
    EXPECT_EQ(cfg.ReadString("PDV", "Chave79999", ""), QStringLiteral("79999"));
}
