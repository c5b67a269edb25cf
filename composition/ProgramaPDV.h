#pragma once
// The checkout program from its first line to its last: hooks, the
// application, the pooled connection, the single-instance guard, the splash,
// the modules in their fixed order (each created by CriarModulo, which
// writes "CRIAR "/"OK "/"ERRO " to the local validation trace), the database
// start-up, the operation wired around the main window, the background
// services, the message loop and the two-phase shutdown. A start-up that is
// cancelled ("/CONFIG" not confirmed, a database given up, a failure inside
// the database start-up) frees what was made ("INICIALIZACAO_CANCELADA",
// "MODULOS_LIBERADOS") and runs no loop.
//
// Main thread. Nothing else in the program creates a module.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "composition/InicializacaoConexaoPDV.h"
#include "composition/InstanciaUnica.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ModuloPDV.h"
#include "composition/ModulosRetaguarda.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/startup/DtmConexao.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Kestro::PDV::Apresentacao {
class TFrmKestroVevUVU;
}

namespace Kestro::PDV::Composicao {

// The program's modules in their creation order, each null until created;
// freed in the reverse order.
struct TModulosPDV {
    std::unique_ptr<TDtmBancoDadosAtualizacao> Atualizacao;
    std::unique_ptr<TDtmPDV> PDV;
    std::unique_ptr<Infraestrutura::TDtmConexao> Conexao;
    std::unique_ptr<TDtmAutomacaoImportar> Importacao;
    std::unique_ptr<TDtmIntegracao> Integracao;
    std::unique_ptr<TWebserviceIntegracao> Webservice;
    std::unique_ptr<QWidget> Janela;
    // The main window as soon as it exists (set before its records are handed over).
    Apresentacao::TFrmKestroVevUVU* Tela = nullptr;
    Vendas::TSelecaoVendaCheckout Selecao;

    TModulosPDV() = default;
    TModulosPDV(const TModulosPDV&) = delete;
    TModulosPDV& operator=(const TModulosPDV&) = delete;
    ~TModulosPDV() { Liberar(); }
    void Liberar();
};

// The three background services as the shutdown asks them.
struct TServicosEncerramentoPDV {
    std::function<bool()> FiscalEncerrado, EnvioEncerrado, OrigensEncerrado;
    std::function<void()> SolicitarParadaFiscal, SolicitarParadaEnvio, SolicitarParadaOrigens;
    std::function<void()> PararFiscal, PararEnvio, PararOrigens;
};

// Fiscal processing and back-office sending ended, and origins processing
// absent or ended; asked in that order, stopping at the first false.
bool ServicosEncerrados(const TServicosEncerramentoPDV& servicos);
// When every service has ended, stops them for good (fiscal, origins,
// back-office sending) and answers true: the window may close. Otherwise asks
// each to stop (fiscal, back-office sending, origins) and answers false: the
// window cancels this close and asks ServicosEncerrados every 100 ms.
bool TentarEncerrarServicos(const TServicosEncerramentoPDV& servicos);
// The three services of the program's modules.
TServicosEncerramentoPDV ServicosEncerramentoDe(TModulosPDV& modulos);

// Opens the settings centre at start-up ("/CONFIG") for the connection
// module; true to go on (default: the settings centre, EditarConfiguracaoNoInicio).
using TEditorConfiguracaoCentral = std::function<bool(TModulosPDV& modulos)>;
// Creates the main window and wires its records (the window's own
// composition); null when it could not be made.
using TCriarJanelaPrincipal = std::function<std::unique_ptr<QWidget>(TModulosPDV& modulos)>;
// Asks the operator, on a database without a company, for the passwords of
// the demonstration shop; false when declined.
using TPerguntarLojaDemonstracao = std::function<bool(TSenhasDemonstracao& senhas)>;

struct TOpcoesProgramaPDV {
    // The configuration object (null: the program's global one).
    Configuracao::TConfigFile* Config = nullptr;
    // The program's arguments without its name (default: the process's).
    std::function<QStringList()> Argumentos;
    // The start-up trace (default: the local validation trace, which
    // writes only in that mode and raises for a bad PDV_VALIDACAO_LOCAL).
    std::function<void(const QString&)> Rastrear;
    TServicosExternosPDV ServicosPDV = ServicosExternosPadrao();
    // The day closing of the turnover (empty: not in this version).
    std::function<void(TModulosPDV& modulos, bool automatico)> FecharDia;
    TEditorConfiguracaoCentral EditorConfiguracao;
    TCriarJanelaPrincipal CriarJanela;
    TPerguntarLojaDemonstracao PerguntarLojaDemonstracao;
    // What the connection module is given (its screens); defaults as the program has them.
    Infraestrutura::TAmbienteConexaoPDV Ambiente;
    TPortasAtualizacaoBanco Portas;
    // The single-instance guard (false: none, for tests that run several programs in one process).
    bool InstanciaUnica = true;
    // The path the guard is named after (empty: the executable's); a test
    // gives each program under it its own.
    QString CaminhoInstanciaUnica;
};

class TProgramaPDV {
public:
    explicit TProgramaPDV(TOpcoesProgramaPDV opcoes = {});
    ~TProgramaPDV();
    TProgramaPDV(const TProgramaPDV&) = delete;
    TProgramaPDV& operator=(const TProgramaPDV&) = delete;

    // Everything up to the message loop. False when the program must end
    // without a loop: another copy runs (it came to the front) or the
    // start-up was cancelled (modules freed). An exception of a module's
    // creation leaves after its "ERRO " line with what was made still held.
    bool Iniciar();
    // "APPLICATION_RUN" and the message loop until the main window closes;
    // then the modules are freed in reverse order. The loop's exit code.
    int ExecutarLaco();

    // A shutdown request of the system (TPedidoEncerramentoSistema): a
    // start-up stops before its next module; each dialog on screen takes its
    // cancel road in turn (the one on top first: what Esc does, a form left
    // open by it closed as cancelled), a window that must first wait for a
    // card dialogue or a transmission is waited for (the log says what for),
    // then the main window closes as at a computer shutdown, without its
    // question.
    void EncerrarAPedidoDoSistema();

    [[nodiscard]] bool InicializacaoCancelada() const;
    [[nodiscard]] bool OutraInstanciaAtiva() const { return FOutraInstancia; }
    // The exit code of a start that ran no loop: 0 when it ended as asked
    // (another copy came to the front, "/CONFIG" was cancelled or saved
    // something that applies at the next start, or the system asked the
    // program to end), 1 for a failure.
    [[nodiscard]] int CodigoSaidaSemLaco() const {
        return FOutraInstancia || FEncerradoPelaCentral || FEncerradoPeloSistema ? 0 : 1;
    }
    TModulosPDV& Modulos() { return *FModulos; }
    TInstanciaUnicaPDV* Instancia() const { return FInstancia.get(); }

    // Creates one module unless the start-up is cancelled, between "CRIAR "
    // and "OK " trace lines; a failure writes "ERRO <classe> <exceção>" and
    // is raised again.
    template <class T>
    void CriarModulo(const char* classe, std::unique_ptr<T>& referencia,
                     const std::function<std::unique_ptr<T>()>& criar) {
        if (InicializacaoCancelada()) return;
        Rastrear(QStringLiteral("CRIAR ") + QLatin1String(classe));
        try {
            referencia = criar();
        } catch (const std::exception& e) {
            Rastrear(QStringLiteral("ERRO ") + QLatin1String(classe) + QLatin1Char(' ') + NomeClasseExcecao(e));
            throw;
        }
        Rastrear(QStringLiteral("OK ") + QLatin1String(classe));
    }

private:
    void Rastrear(const QString& texto);
    void ConfigurarGanchos();
    void CriarModulosDoBanco();
    void InicializarOperacao();
    void PrepararEmpresa();
    void LiberarCancelados();
    void PassoEncerramentoSistema();
    void CancelarNoEncerramento(QWidget* janela);
    Configuracao::TConfigFile& Config() const { return *FConfig; }
    QStringList Argumentos() const;

    TOpcoesProgramaPDV FOpcoes;
    Configuracao::TConfigFile* FConfig;
    std::unique_ptr<TModulosPDV> FModulos;
    std::unique_ptr<TInstanciaUnicaPDV> FInstancia;
    bool FEncerramentoSolicitado = false;
    bool FOutraInstancia = false;
    bool FEncerradoPelaCentral = false;
    bool FEncerradoPeloSistema = false;
    std::unique_ptr<QTimer> FFechamentoPedido;
    // The window the shutdown is taking its cancel road, and how often so far.
    QPointer<QWidget> FJanelaEncerrando;
    int FTentativasEncerramento = 0;
    QString FEsperaRegistrada;
};

// The program's format settings: those of a Brazilian installation whatever
// the machine's locale (decimal comma, "dd/mm/yyyy"). The program makes them
// the default once at start and hands them to the window.
[[nodiscard]] QLocale FormatacaoPDV();

// The program's main: the application object, the message framework, the
// program block, and the standard report of an exception that escapes it.
int ExecutarProgramaPDV(int argc, char** argv);

} // namespace Kestro::PDV::Composicao
