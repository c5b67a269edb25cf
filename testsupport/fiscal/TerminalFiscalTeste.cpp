/*
 * Makes a test terminal fiscal without touching the real program folder or the system's
 * certificate bundle. Before main the process gets a private view of both, and the outcome is kept
 * as a text that is empty on success. PrepararPastaProgramaFiscal then fills the folder,
 * TornarTerminalFiscal has a helper program save the terminal's row, and
 * ConfigurarComponenteDoTerminal builds an NF-e component from that row. The last two must receive
 * the same configuration folder. A helper process reaches the same set-up through
 * ConfigurarComponenteDoAjudante, which finds that folder in its environment.
 */
#include "testsupport/fiscal/TerminalFiscalTeste.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/config/ConfigFile.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

namespace {

// The system's bundle, as libcurl (and so the program) reads it.
constexpr const char* BundleSistema = "/etc/ssl/certs/ca-certificates.crt";
// Set once a process has its view: the helpers it starts (same folder) share it.
constexpr const char* VariavelVista = VariavelVistaPrograma;
// Where this process mounts its own scratch space (a tmpfs private to its
// namespace; the empty folder itself is shared by every such process).
constexpr const char* PastaVistas = "/tmp/kestro-vista-propria";

// Result of PrepararVista. An empty Motivo also covers a helper that works in the view of the test
// that started it.
struct TVistaPropria {
    std::string Motivo; // empty when the view is this process's own
};

// Reads errno, so it must be called straight after the failing system call, before another call
// can change it.
std::string Erro(const char* passo) { return std::string(passo) + ": " + std::strerror(errno); }

// Follows the kernel's link to the running program, so the result does not depend on the working
// directory. Failure gives an empty string, which PrepararVista reports as its reason.
std::string PastaDoExecutavel() {
    std::error_code e;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? std::string() : exe.parent_path().string();
}

// Before main, while the process has one thread: a mount namespace of its
// own, the executable's folder under an overlay whose upper layer is in
// private memory, and a private copy of the system's bundle bound over it.
TVistaPropria PrepararVista() {
    // Problems are returned as text, not thrown: this runs during static initialisation, where an
    // uncaught exception would end the process before any test could report or skip.
    if (geteuid() != 0) return {"sem root para um namespace de montagem proprio"};
    const std::string pasta = PastaDoExecutavel();
    if (pasta.empty()) return {"pasta do executavel desconhecida"};
    // A helper of a test that has its view works in that view, so the test sees what it writes.
    if (const char* herdada = std::getenv(VariavelVista); herdada && pasta == herdada) return {};
    if (::unshare(CLONE_NEWNS) != 0) return {Erro("unshare(CLONE_NEWNS)")};
    // A new namespace keeps the propagation mode of the mounts it copies. Without making them
    // private, recursively, the mounts below could spread back to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return {Erro("mount --make-rprivate /")};
    // An existing folder is fine, since it stays behind from earlier processes; only its name is
    // used, as a mount point.
    if (::mkdir(PastaVistas, 0700) != 0 && errno != EEXIST) return {Erro("mkdir")};
    // Covers the shared folder with an empty space of this process, so the fixed names below
    // cannot clash with those of a test running in parallel.
    if (::mount("tmpfs", PastaVistas, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) return {Erro("mount tmpfs")};
    const std::string superior = std::string(PastaVistas) + "/superior";
    const std::string trabalho = std::string(PastaVistas) + "/trabalho";
    // Overlayfs wants the upper and work folders on the same filesystem and the work folder empty;
    // the fresh tmpfs gives both.
    if (::mkdir(superior.c_str(), 0755) != 0 || ::mkdir(trabalho.c_str(), 0700) != 0) return {Erro("mkdir")};
    const std::string opcoes = "lowerdir=" + pasta + ",upperdir=" + superior + ",workdir=" + trabalho;
    // The overlay is mounted on its own lower folder. Reads fall through to the real files, while
    // writes and deletions land in the tmpfs and vanish with the namespace.
    if (::mount("overlay", pasta.c_str(), "overlay", 0, opcoes.c_str()) != 0) return {Erro("mount overlay")};
    const std::string copia = std::string(PastaVistas) + "/ca-certificates.crt";
    std::error_code e;
    std::filesystem::copy_file(BundleSistema, copia, e);
    if (e) return {"copia das autoridades: " + e.message()};
    // The copy must be made before this bind. Afterwards the bundle's usual path leads to the
    // copy, so ConfiarNaACDeTeste can write to that path without changing the system's file.
    if (::mount(copia.c_str(), BundleSistema, nullptr, MS_BIND, nullptr) != 0) return {Erro("mount --bind")};
    ::setenv(VariavelVista, pasta.c_str(), 1);
    // The variable is set only after the last mount has succeeded, so a child process does not
    // take a half-built view for a complete one.
    return {};
}

// The local static runs PrepararVista once and keeps its outcome, whether the initialiser below or
// another caller comes first.
const TVistaPropria& Vista() {
    static const TVistaPropria vista = PrepararVista();
    return vista;
}

// Made before main (and before any thread): a namespace applies to the
// calling thread alone.
[[maybe_unused]] const bool VistaPreparada = (static_cast<void>(Vista()), true);

// Several callers pass the work itself as the condition, such as a copy or a write, so this must
// stay an ordinary call and not become an assertion that a build can drop.
void Exigir(bool ok, const QString& o_que) {
    if (!ok) throw std::runtime_error(("pasta do programa fiscal: " + o_que).toStdString());
}

// Replaces the file's content; a write shorter than the data counts as a failure.
void GravarArquivo(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    Exigir(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dados) == dados.size(), caminho);
}

// A file that cannot be opened and an empty one both give an empty array, so callers that need the
// content test for that.
QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test CA among the authorities this process trusts.
void ConfiarNaACDeTeste() {
    const QByteArray ac = Ler(CertificadosTeste().AcPem).trimmed();
    Exigir(!ac.isEmpty(), CertificadosTeste().AcPem);
    QFile bundle(QString::fromLatin1(BundleSistema));
    // ReadWrite keeps the existing authorities; opening with WriteOnly alone would truncate the
    // bundle.
    Exigir(bundle.open(QIODevice::ReadWrite), QString::fromLatin1(BundleSistema));
    // Several worlds may prepare the folder in one process, so a CA already present is not added
    // again.
    if (bundle.readAll().contains(ac)) return;
    // The leading newline keeps the certificate's first line apart even when the bundle does not
    // end with a line break.
    Exigir(bundle.seek(bundle.size()) && bundle.write("\n" + ac + "\n") > 0, QString::fromLatin1(BundleSistema));
}

QString PastaPrograma() { return QString::fromStdString(PastaDoExecutavel()); }

} // namespace

TTerminalFiscalTeste::TTerminalFiscalTeste() : SenhaCertificado(QString::fromLatin1(CertificadosTeste().Senha)) {}

QString SemPastaProgramaPropria() { return QString::fromStdString(Vista().Motivo); }

void PrepararPastaProgramaFiscal(TSimuladorSefaz& sefaz, const QString& uf) {
    // Must come before the first write: without a private view, the steps below would change the
    // real program folder and the system's bundle.
    Exigir(SemPastaProgramaPropria().isEmpty(), SemPastaProgramaPropria());
    const QDir pasta(PastaPrograma());
    ConfiarNaACDeTeste();
    // The shop's certificate, as the script copies it.
    const QString certificados = pasta.filePath(QStringLiteral("CERTIFICADOS"));
    Exigir(QDir().mkpath(certificados), certificados);
    const QString pfx = certificados + QStringLiteral("/demonstracao-sefaz-simulada.pfx");
    // QFile::copy does not overwrite, so the copy of an earlier set-up goes first. The result is
    // ignored because on the first run there is nothing to remove.
    QFile::remove(pfx);
    Exigir(QFile::copy(CertificadosTeste().EmpresaPfx, pfx), pfx);
    // The published schemas.
    const QString schemas = pasta.filePath(QStringLiteral("SCHEMAS"));
    if (!QFileInfo::exists(schemas)) Exigir(QFile::link(PastaSchemas(), schemas), schemas);
    // The state's homologation services at the simulator, in front of the built-in table.
    QString url = sefaz.Url(QStringLiteral("X"));
    // Turns the address of a made-up service into the base for the real ones: an ending of
    // /ws/X.asmx loses its last six characters and leaves /ws/.
    url.chop(QStringLiteral("X.asmx").size());
    QByteArray tabela;
    QStringList secoes{QStringLiteral("NFCe_%1_H").arg(uf.toUpper())};
    // For "pr" the sections are NFCe_PR_H and NFCe_SVRS_H, so a state served by the shared
    // authority also reaches the simulator; for "sp" only NFCe_SP_H is written.
    if (uf.compare(QLatin1String("SP"), Qt::CaseInsensitive) != 0) secoes << QStringLiteral("NFCe_SVRS_H");
    for (const QString& secao : secoes) {
        tabela += '[' + secao.toLatin1() + "]\n";
        for (const auto& [servico, caminho] :
             {std::pair{"NfeAutorizacao_4.00", "NFeAutorizacao4"}, std::pair{"NfeRetAutorizacao_4.00", "NFeRetAutorizacao4"},
              std::pair{"NfeInutilizacao_4.00", "NFeInutilizacao4"},
              std::pair{"NfeConsultaProtocolo_4.00", "NFeConsultaProtocolo4"},
              std::pair{"NfeStatusServico_4.00", "NFeStatusServico4"},
              std::pair{"RecepcaoEvento_1.00", "NFeRecepcaoEvento4"}})
            tabela += QByteArray(servico) + '=' + url.toLatin1() + caminho + ".asmx\n";
        tabela += '\n';
    }
    const QByteArray embutida = Ler(PastaFontes() + QStringLiteral("/nfce/sefaz/servicos/KestroNFeServicos.ini"));
    Exigir(!embutida.isEmpty(), QStringLiteral("nfce/sefaz/servicos/KestroNFeServicos.ini"));
    // Built anew from the source table on each call, so a later simulator's address replaces the
    // earlier one instead of adding to it.
    GravarArquivo(pasta.filePath(QStringLiteral("KestroNFeServicos.ini")), tabela + embutida);
}

void TornarTerminalFiscal(const QString& banco, int terminal, const QString& pastaConfig,
                          const TTerminalFiscalTeste& valores) {
    BancoDados::TParametrosConexao p;
    p.Banco = banco;
    TornarTerminalFiscal(p, terminal, pastaConfig, valores);
}

void TornarTerminalFiscal(const BancoDados::TParametrosConexao& banco, int terminal, const QString& pastaConfig,
                          const TTerminalFiscalTeste& valores) {
    // The helper is looked for beside the simulator's program, so both must be built into the same
    // folder.
    const QString programa =
        QFileInfo(TSimuladorSefaz::Programa()).dir().filePath(QStringLiteral("kestro_central_terminal_fiscal"));
    QProcess ajudante;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The helper inherits the environment. A crash point armed for the test itself would otherwise
    // reach it and could stop the set-up halfway.
    ambiente.remove(QStringLiteral("KESTRO_PONTO_FALHA"));
    ambiente.remove(QStringLiteral("KESTRO_PONTOS_FALHA_LISTA"));
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_BANCO"), banco.Banco);
    // A database of the loopback server: its password as the helpers get it.
    if (!banco.Senha.isEmpty()) {
        const QString senha = SenhaParaAjudante(banco);
        // Splits at the first equals sign only, so NOME=a=b gives the name NOME and the value a=b,
        // and a password containing that sign survives.
        ambiente.insert(senha.section(u'=', 0, 0), senha.section(u'=', 1));
    }
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_TERMINAL"), QString::number(terminal));
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_PASTA_CONFIG"), pastaConfig);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_UF"), valores.UF);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_ID_CSC"), valores.IdCSC);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_CSC"), valores.CSC);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_SENHA_CERTIFICADO"), valores.SenhaCertificado);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_SENHA_SUPERVISOR"), valores.SenhaSupervisor);
    ambiente.insert(QStringLiteral("KESTRO_CENTRAL_PORTA_WEBSERVICE"), QString::number(valores.PortaWebservice));
    ajudante.setProcessEnvironment(ambiente);
    ajudante.setProcessChannelMode(QProcess::MergedChannels);
    ajudante.start(programa, {});
    // Also false when the program could not be started; both cases end in the exception below.
    const bool terminou = ajudante.waitForFinished(120000);
    if (!terminou) {
        ajudante.kill();
        // Waits for the killed process to end, so the output read next holds what it wrote until
        // then.
        ajudante.waitForFinished(10000);
    }
    const QByteArray saida = ajudante.readAll();
    // The exit status is tested besides the code because the code means nothing after a crash. The
    // merged output goes into the message, as it is the one trace of what the helper was doing.
    if (!terminou || ajudante.exitStatus() != QProcess::NormalExit || ajudante.exitCode() != 0)
        throw std::runtime_error("a central de configuracoes nao tornou o terminal fiscal:\n" + saida.toStdString());
}

void ConfigurarComponenteDoTerminal(PDV::Fiscal::TKacNFe& nfe, const BancoDados::TParametrosConexao& banco,
                                    int terminal, const QString& pastaConfig) {
    using namespace PDV::Fiscal;
    BancoDados::TConexao conexao(banco);
    conexao.Abrir();
    // Runs each query in a read transaction of its own and ends it with a rollback, as there is
    // nothing to keep. A query without a row gives nullopt, and ConfigurarTerminalNFCe decides
    // what that means.
    const auto linha = [&conexao](const QString& sql,
                                  BancoDados::TListaParametros parametros = {}) -> std::optional<TLeitorColuna> {
        BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        std::optional<BancoDados::TRegistro> r = tx.ConsultarRegistro(sql, std::move(parametros));
        tx.Desfazer();
        if (!r) return std::nullopt;
        return LeitorDoRegistro(*r);
    };
    // Must be the folder the terminal was saved with: the credentials kept there open the secrets
    // stored in the row, which AbrirSegredo does below.
    PDV::Configuracao::TConfigFile config(pastaConfig + QStringLiteral("/config.ini"), pastaConfig);
    // The callbacks set on it capture the local connection and config by reference, so they are
    // valid only while this function runs.
    TDependenciasConfiguracaoTerminalNFCe d;
    d.AbrirEmpresa = [&] { return linha(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1")); };
    d.AbrirConfiguracao = [&] {
        return linha(QStringLiteral("select * from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :T"),
                     {{QStringLiteral("T"), terminal}});
    };
    d.ConsultarIBPT = [&] { return linha(QStringLiteral("select first 1 CHAVE, FONTE from TB_IBPT_TABELA")); };
    d.ConsultarWebservice = [] { return TOpcoesWebserviceNFCe{}; };
    d.AbrirSegredo = [&config](const QString& coluna, const QString& gravado) {
        return PDV::Configuracao::TSegredosBanco(config.Credenciais()).Abrir(coluna, gravado);
    };
    const QDir programa(PastaPrograma());
    // Each call gets new document and temporary folders, so components configured in the same test
    // do not mix their files.
    ConfigurarTerminalNFCe(nfe, NovaPastaTemporaria(QStringLiteral("nfce-documentos")),
                           NovaPastaTemporaria(QStringLiteral("nfce-temporarios")),
                           programa.filePath(QStringLiteral("SCHEMAS")), d, false);
    // Set after ConfigurarTerminalNFCe so that this value stands: it is the folder where
    // PrepararPastaProgramaFiscal put the test company's certificate.
    nfe.Configuracoes().Certificados().SetPastaPFX(programa.filePath(QStringLiteral("CERTIFICADOS")));
}

// False means the variable is unset or empty and nfe was left untouched, so the caller must
// configure it by other means.
bool ConfigurarComponenteDoAjudante(PDV::Fiscal::TKacNFe& nfe, const char* banco, int terminal) {
    const QString pasta = qEnvironmentVariable(VariavelTerminalFiscal);
    if (pasta.isEmpty()) return false;
    ConfigurarComponenteDoTerminal(nfe, ParametrosDoAjudante(banco), terminal, pasta);
    return true;
}

} // namespace Kestro::Teste
