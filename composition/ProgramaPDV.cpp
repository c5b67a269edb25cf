/*
 * Builds, runs and frees the checkout program. ExecutarProgramaPDV creates the application object,
 * the program block and the signal listener; Iniciar then creates the modules in dependency order,
 * and ExecutarLaco shows the window, runs the event loop and releases the modules. The modules
 * meet in one TModulosPDV, and the closures between them keep plain pointers into it, so the order
 * of creation and release matters. A cancelled start skips the loop, and a shutdown asked by the
 * system closes the dialogs and then the main window from a timer.
 */
#include "composition/ProgramaPDV.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextStream>
#include <QWidget>

#include "cash/telas/TelaValidarUsuario.h"
#include "checkout/TelaPrincipal.h"
#include "checkout/TelaSobre.h"
#include "composition/BancoLocalPDV.h"
#include "composition/BancoLocalPDVTelas.h"
#include "composition/Indisponivel.h"
#include "composition/PedidoEncerramento.h"
#include "composition/RegistrosPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/TelaPrimeiraUtilizacao.h"
#include "composition/TelaPrincipalComposicao.h"
#include "composition/WebservicePDV.h"
#include "composition/settings/EdicaoInicial.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/forms/EstiloFoco.h"
#include "foundation/forms/FocoJanela.h"
#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/messages/Tipos.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/startup/StatusInicializacao.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "payments/tef/ComprovantesSiTef.h"

namespace Kestro::PDV::Composicao {

using Infraestrutura::RegistrarLogPDV;
using Infraestrutura::TDtmConexao;
using Mensagens::TMensagemControl;

// ---- modules ----

void TModulosPDV::Liberar() {
    // Reverse of the creation order; each reference is cleared before its object goes.
    const auto liberar = [](auto& referencia) {
        // While the destructor runs, closures that test the reference, such as those of
        // ServicosEncerramentoDe, find null instead of an object half destroyed.
        auto objeto = std::move(referencia);
        objeto.reset();
    };
    // The web service stops first: no request may reach a module while it goes.
    if (Webservice) Webservice->Parar();
    // Cleared before the window is freed, because the sale projection and the application's
    // exception handler test this pointer before using the screen.
    Tela = nullptr;
    liberar(Janela);
    liberar(Webservice);
    liberar(Integracao);
    liberar(Importacao);
    liberar(Conexao);
    liberar(PDV);
    liberar(Atualizacao);
}

// ---- shutdown ----

bool ServicosEncerrados(const TServicosEncerramentoPDV& s) {
    // An empty OrigensEncerrado counts as ended. The other two questions are asked without a test
    // and must be set.
    if (!s.FiscalEncerrado()) return false;
    if (!s.EnvioEncerrado()) return false;
    return !s.OrigensEncerrado || s.OrigensEncerrado();
}

// One step of a shutdown that the caller repeats until it answers true. With a service still
// running, it only requests the three stops and returns false; once the three report their end, a
// later call makes the final stops and returns true. When nothing is running, the first call
// already succeeds.
bool TentarEncerrarServicos(const TServicosEncerramentoPDV& s) {
    if (ServicosEncerrados(s)) {
        s.PararFiscal();
        s.PararOrigens();
        s.PararEnvio();
        return true;
    }
    s.SolicitarParadaFiscal();
    s.SolicitarParadaEnvio();
    s.SolicitarParadaOrigens();
    return false;
}

// Each closure looks its module up when called. A module that was not created, or is already
// released, counts as ended, and a stop aimed at it does nothing. The modules object must outlive
// the result.
TServicosEncerramentoPDV ServicosEncerramentoDe(TModulosPDV& modulos) {
    TModulosPDV* m = &modulos;
    TServicosEncerramentoPDV s;
    s.FiscalEncerrado = [m] { return !m->PDV || m->PDV->ProcessamentoFiscalEncerrado(); };
    s.EnvioEncerrado = [m] { return !m->Integracao || m->Integracao->EnvioEncerrado(); };
    s.OrigensEncerrado = [m] { return !m->PDV || m->PDV->ProcessamentoOrigensEncerrado(); };
    s.SolicitarParadaFiscal = [m] {
        if (m->PDV) m->PDV->SolicitarParadaProcessamentoFiscal();
    };
    s.SolicitarParadaEnvio = [m] {
        if (m->Integracao) m->Integracao->SolicitarParadaEnvio();
    };
    s.SolicitarParadaOrigens = [m] {
        if (m->PDV) m->PDV->SolicitarParadaProcessamentoOrigens();
    };
    s.PararFiscal = [m] {
        if (m->PDV) m->PDV->PararProcessamentoFiscal();
    };
    s.PararEnvio = [m] {
        if (m->Integracao) m->Integracao->PararEnvio();
    };
    s.PararOrigens = [m] {
        if (m->PDV) m->PDV->PararProcessamentoOrigens();
    };
    return s;
}

// ---- program block ----

TProgramaPDV::TProgramaPDV(TOpcoesProgramaPDV opcoes)
    : FOpcoes(std::move(opcoes)), FConfig(FOpcoes.Config ? FOpcoes.Config : &Configuracao::ConfigFile()),
      FModulos(std::make_unique<TModulosPDV>()) {
    // Filled in when absent, so that Rastrear can call it without a test.
    if (!FOpcoes.Rastrear) FOpcoes.Rastrear = [](const QString& t) { Infraestrutura::RegistrarLogValidacao(t); };
    // The question needs widgets. Without a QApplication it stays empty, and PrepararEmpresa then
    // leaves a database without a company as it is.
    if (!FOpcoes.PerguntarLojaDemonstracao && qobject_cast<QApplication*>(QCoreApplication::instance()))
        FOpcoes.PerguntarLojaDemonstracao = [](TSenhasDemonstracao& senhas) {
            // Asked when the question is due, by which time the application object has chosen its
            // platform.
            const QString plataforma = QGuiApplication::platformName();
            if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal")) {
                // Nobody could answer a screen drawn off the display.
                QTextStream(stderr) << "Banco sem empresa cadastrada. Sem sessao grafica, crie a loja de "
                                       "demonstracao com /DEMO e as senhas em KESTRO_DEMO_SENHA_OPERADOR e "
                                       "KESTRO_DEMO_SENHA_SUPERVISOR.\n";
                return false;
            }
            return TFrmPrimeiraUtilizacao::Executar(senhas);
        };
    // The default editor dereferences m.Conexao, so it can be opened only once the connection
    // module is in place.
    if (!FOpcoes.EditorConfiguracao)
        FOpcoes.EditorConfiguracao = [](TModulosPDV& m) { return EditarConfiguracaoNoInicio(*m.Conexao); };
}

TProgramaPDV::~TProgramaPDV() {
    // These hooks are process-wide. The destructor's body runs before the members are destroyed,
    // so the hooks are cleared while the modules they point to still exist.
    Infraestrutura::ConfigurarEditorConfiguracaoInicial(nullptr);
    Infraestrutura::ConfigurarStatusInicializacao(nullptr, nullptr);
    // The hooks point into this program: a message shown after it (a later
    // program, a shutdown dialog) must not reach them.
    TMensagemControl::DefinirContextoMensagem(nullptr);
    TMensagemControl::DefinirCabecalhoDiagnostico(nullptr);
    Apresentacao::ConfigurarAcaoMenuFiscal(nullptr);
    Apresentacao::ConfigurarTecladoTouchDisponivel(nullptr);
}

void TProgramaPDV::Rastrear(const QString& texto) { FOpcoes.Rastrear(texto); }

QStringList TProgramaPDV::Argumentos() const {
    // A supplied list is used as it is. The application's own list starts with the program's path,
    // which mid(1) drops: a start with /DEMO gives just that one argument.
    if (FOpcoes.Argumentos) return FOpcoes.Argumentos();
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

void TProgramaPDV::EncerrarAPedidoDoSistema() {
    RegistrarLogPDV(QStringLiteral("Encerramento pedido pelo sistema: fechando as janelas do PDV"));
    // Makes InicializacaoCancelada true, so a start still in progress gives up at its next check.
    FEncerramentoSolicitado = true;
    FEncerradoPeloSistema = true;
    // A repeated request finds the timer already made and does not create a second one.
    if (FFechamentoPedido) return;
    // Each dialog in turn takes its cancel road (the code that opened it goes
    // on, and may open the next); the main window once none is left.
    FFechamentoPedido = std::make_unique<QTimer>();
    // The timer also fires inside the nested event loop of a modal dialog, which is how an open
    // dialog can be reached. Each tick deals with one window, the modal one on top.
    FFechamentoPedido->setInterval(50);
    QObject::connect(FFechamentoPedido.get(), &QTimer::timeout, [this] { PassoEncerramentoSistema(); });
    FFechamentoPedido->start();
}

void TProgramaPDV::PassoEncerramentoSistema() {
    if (QWidget* janela = QApplication::activeModalWidget()) {
        CancelarNoEncerramento(janela);
        return;
    }
    // With no dialog and no visible main window yet, the timer keeps running and looks again 50 ms
    // later.
    if (!FModulos->Janela || !FModulos->Janela->isVisible()) return;
    // Stopped before close(), so the timer does not repeat the request while the window goes
    // through its own shutdown.
    FFechamentoPedido->stop();
    // A shutdown asks no question, also with a sale open (it is kept).
    if (FModulos->Tela) FModulos->Tela->SetDesligarComputador(true);
    FModulos->Janela->close();
}

namespace {

// Esc's road tried this often before a form it left open is closed as cancelled.
constexpr int TentativasPelaTeclaEsc = 3;

// The name used in the log: a QDialog titled Total gives "Total" (QDialog), and without a title
// just QDialog.
QString NomeJanela(const QWidget& janela) {
    const QString classe = QString::fromLatin1(janela.metaObject()->className());
    return janela.windowTitle().isEmpty() ? classe : QStringLiteral("\"%1\" (%2)").arg(janela.windowTitle(), classe);
}

} // namespace

// One attempt on the modal window, repeated by the timer while that window stays on top. Attempts
// 1 to 3 take the cancel road; from the fourth on, the counter reaches 4, which is above 3, and
// the window is asked to close. From the fifth step on, a window still there is logged as busy.
void TProgramaPDV::CancelarNoEncerramento(QWidget* janela) {
    // A different window starts with its own count and its own log entry.
    if (janela != FJanelaEncerrando) {
        FJanelaEncerrando = janela;
        FTentativasEncerramento = 0;
        FEsperaRegistrada.clear();
    }
    auto* form = qobject_cast<Apresentacao::TFrmBasico*>(janela);
    // A form can name what it is waiting for. While it does, it is not pressed to close.
    const QString propria = form ? form->EsperaNoEncerramento() : QString();
    // A window still there after its road was taken (and nothing opened over it) is busy with something.
    const QString espera = !propria.isEmpty() ? propria
                           : FTentativasEncerramento > TentativasPelaTeclaEsc
                               ? QStringLiteral("a operacao em andamento")
                               : QString();
    // Logged once for each change of reason; otherwise the same line would be written every 50 ms.
    if (!espera.isEmpty() && espera != FEsperaRegistrada) {
        FEsperaRegistrada = espera;
        RegistrarLogPDV(QStringLiteral("Encerramento pedido pelo sistema: aguardando %1 para fechar %2")
                            .arg(espera, NomeJanela(*janela)));
    }
    // Leaves before the count goes up, so the time a form spends on its own wait does not use up
    // its attempts.
    if (!propria.isEmpty()) return;
    const bool fechar = ++FTentativasEncerramento > TentativasPelaTeclaEsc;
    // Posted, so that a window the road opens (a message) is not held by this step.
    QPointer<QWidget> alvo(janela);
    // The window is also the context of the call: if it is destroyed first, Qt drops the posted
    // call.
    QMetaObject::invokeMethod(
        janela,
        [alvo, fechar] {
            // The window may have been closed or hidden between the timer's step and this moment.
            if (!alvo || !alvo->isVisible()) return;
            try {
                if (auto* f = qobject_cast<Apresentacao::TFrmBasico*>(alvo.data())) {
                    if (fechar)
                        f->FecharNoEncerramento();
                    else
                        f->CancelarNoEncerramento();
                } else if (fechar) {
                    // A window that is not a TFrmBasico has no cancel methods of its own, so it
                    // receives a plain close here or the Esc key below.
                    alvo->close();
                } else {
                    // sendEvent delivers before it returns, so the event can live on the stack.
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(alvo.data(), &esc);
                }
            } catch (const std::exception& e) {
                RegistrarLogPDV(QStringLiteral("Encerramento pedido pelo sistema: ") + MensagemExcecao(e));
            } catch (...) { // an event handler: nothing leaves it
            }
        },
        Qt::QueuedConnection);
}

bool TProgramaPDV::InicializacaoCancelada() const {
    // Two sources count: a shutdown request kept by this object, and an interruption noted by the
    // connection module, which may not exist yet.
    return FEncerramentoSolicitado || (FModulos->Conexao && FModulos->Conexao->InicializacaoInterrompida());
}

void TProgramaPDV::ConfigurarGanchos() {
    Configuracao::TConfigFile* c = FConfig;
    // Points to the object held by FModulos, which exists from the constructor on, although its
    // modules are still empty when the hooks are set.
    TModulosPDV* m = FModulos.get();
    // The terminal number is padded to at least three digits: 7 gives "Caixa 007", and 1234 stays
    // "Caixa 1234".
    TMensagemControl::DefinirContextoMensagem(
        [c] { return QStringLiteral("Caixa %1").arg(c->PDV().NumeroTerminal(), 3, 10, QLatin1Char('0')); });
    TMensagemControl::DefinirCabecalhoDiagnostico([c] {
        return QStringLiteral("PDV %1; Caixa %2")
            .arg(Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV()))
            .arg(c->PDV().NumeroTerminal(), 3, 10, QLatin1Char('0'));
    });
    // F2 of the dialogs; the menu shows its own failures.
    Apresentacao::ConfigurarAcaoMenuFiscal([m] {
        // The hook is set before the modules are created, so F2 pressed during the start does
        // nothing.
        if (!m->Conexao || !m->PDV) return;
        try {
            // An EAbort ends the menu without a message; another standard exception is shown, so
            // neither leaves the hook.
            m->PDV->ExibirMenuFiscalNFCe(nullptr);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
    Apresentacao::ConfigurarTecladoTouchDisponivel([c] { return c->PDV().MostraTecladoTouch(); });
}

// Set as the default locale by Iniciar, so QLocale objects made without a locale write 1234.5 as
// 1.234,5.
QLocale FormatacaoPDV() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

// Returns true when the loop may run. False means that another copy was brought back or that the
// start was cancelled; FOutraInstancia tells the first case. A failure that is not handled on the
// way leaves as an exception.
bool TProgramaPDV::Iniciar() {
    // Steps 1 to 3: the routes of the integration web service (not in this
    // version) and the hooks of the message framework.
    ConfigurarGanchos();
    QLocale::setDefault(FormatacaoPDV());

    Rastrear(QStringLiteral("INICIO"));
    (void)Infraestrutura::LoggerPDV();
    Rastrear(QStringLiteral("LOG_OK"));
    // With /DEMO, the passwords read next are dropped: the call serves to fail early, and
    // PrepararEmpresa reads them again when it makes the shop.
    const QStringList argumentos = Argumentos();
    // "/DEMO" needs both passwords before anything starts.
    if (SolicitouLojaDemonstracao(argumentos)) (void)SenhasDemonstracaoDoAmbiente();

    if (qApp) {
        // QApplication takes ownership of the style, so it is not deleted here.
        QApplication::setStyle(new Apresentacao::TEstiloFocoVisivel);
        Apresentacao::InstalarFocoAoAtivar();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("KESTRO FRENTE DE CAIXA"));
    }

    Rastrear(QStringLiteral("POOL_INICIO"));
    // Comes before the modules, whose closures take the terminal number from these same settings.
    Infraestrutura::GarantirNumeroTerminal(Config());
    Infraestrutura::DefinirConexaoServidorDMCDoLocal(Config());
    Rastrear(QStringLiteral("POOL_OK"));

    // Without this option FInstancia stays null, and InicializarOperacao skips the recoveries that
    // assume the earlier copy is gone.
    if (FOpcoes.InstanciaUnica) {
        FInstancia = std::make_unique<TInstanciaUnicaPDV>(FOpcoes.CaminhoInstanciaUnica.isEmpty()
                                                              ? Infraestrutura::CaminhoExecutavelPDV()
                                                              : FOpcoes.CaminhoInstanciaUnica);
        // Nothing has been created in the modules yet, so giving way to the earlier copy needs no
        // release.
        if (FInstancia->RestaurarInstanciaAnterior()) {
            FOutraInstancia = true;
            return false;
        }
    }

    Rastrear(QStringLiteral("INSTANCIA_OK"));
    {
        std::unique_ptr<Apresentacao::TFrmSplash> splash;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            splash = std::make_unique<Apresentacao::TFrmSplash>();
        // Null without a QApplication; the status callbacks then only write to the log.
        Apresentacao::TFrmSplash* s = splash.get();
        Infraestrutura::ConfigurarStatusInicializacao(
            [s](const QString& texto) {
                if (s) {
                    s->ExibirEtapa(Apresentacao::TEtapaInicializacao(Infraestrutura::EtapaStatusInicializacao()));
                    s->SetStatus(texto);
                }
                RegistrarLogPDV(QStringLiteral(">>> Inicialização do aplicativo: ") + texto);
            },
            [s] {
                if (s) s->hide();
            });
        if (splash) splash->show();
        // Whatever happens, the callbacks go and the splash is freed before the loop.
        struct TFimSplash {
            std::unique_ptr<Apresentacao::TFrmSplash>& Splash;
            ~TFimSplash() {
                // The callbacks go first because they hold the plain pointer to the splash that is
                // deleted next.
                Infraestrutura::ConfigurarStatusInicializacao(nullptr, nullptr);
                Splash.reset();
            }
        } fimSplash{splash};
        CriarModulosDoBanco();
        // The database client took the shutdown signals over when it started.
        TPedidoEncerramentoSistema::Reinstalar();
        // A signal, the settings editor or the connection module may have cancelled the start
        // meanwhile. The same test after InicializarOperacao keeps the ready status from being
        // announced on a cancelled start.
        if (!InicializacaoCancelada()) {
            InicializarOperacao();
            if (!InicializacaoCancelada()) Infraestrutura::InformarStatusInicializacao(QStringLiteral("PDV pronto"), 5);
        }
    }

    // Outside the inner block, so the splash and its callbacks are already gone when the modules
    // are released.
    if (InicializacaoCancelada()) {
        LiberarCancelados();
        return false;
    }
    return true;
}

void TProgramaPDV::LiberarCancelados() {
    Rastrear(QStringLiteral("INICIALIZACAO_CANCELADA"));
    // The modules made by CriarModulosDoBanco go here, the last one made first.
    FModulos->Conexao.reset();
    FModulos->PDV.reset();
    FModulos->Atualizacao.reset();
    Rastrear(QStringLiteral("MODULOS_LIBERADOS"));
}

namespace {

// The operator's sign-in and the supervisor's consent, the cash register's
// dialogs over the connection module's password check.
void TelasValidacaoUsuario(Infraestrutura::TAmbienteConexaoPDV& ambiente, TModulosPDV& m) {
    // The screens are installed before the connection module exists, so the closures keep the
    // modules object and reach modulos->Conexao only when a password is asked for. A screen
    // already supplied by the caller is kept.
    TModulosPDV* modulos = &m;
    if (!ambiente.TelaValidarSupervisor)
        ambiente.TelaValidarSupervisor = [modulos](BancoDados::TConexao& conexao,
                                                   Comercial::IOperadorComercial& supervisor) {
            // The list runs on the connection received from the caller, and the dialog works on it
            // before this closure returns.
            Infraestrutura::TConsulta lista(conexao);
            modulos->Conexao->AbrirSupervisoresAtivos(lista);
            return Caixa::TFrmValidarSupervisor::Executar(
                nullptr, lista,
                [modulos](int id, const QString& senha) {
                    return modulos->Conexao->ConferirSenhaSupervisor(id, senha);
                },
                supervisor);
        };
    if (!ambiente.TelaValidarOperador)
        ambiente.TelaValidarOperador = [modulos](const Infraestrutura::TFabricaConsulta& operadores) {
            Caixa::TFrmValidarOperador tela(nullptr, operadores, [modulos](int id, const QString& senha) {
                return modulos->Conexao->ConferirSenhaOperador(id, senha);
            });
            tela.exec();
            // Anything other than OK leaves the terminal's current operator untouched.
            if (tela.ModalResultado() != Mensagens::mrOk) return false;
            // The identified operator becomes the terminal's current one.
            if (auto atual = modulos->Conexao->Operador()) {
                // The existing operator object is changed rather than replaced, so code that
                // already holds it sees the new code and name.
                atual->SetCodigo(tela.Operador().Codigo());
                atual->SetNome(tela.Operador().Nome());
            }
            return true;
        };
}

// The card copies the earlier, now gone, copy of the program was printing: uncertain at once, not in 120 s.
void ExpirarViasSiTefNaPartida(TModulosPDV& m) {
    // Called only when the single-instance check is on. With another copy still running on the
    // same terminal, this would expire the reservations of prints in progress.
    if (!m.PDV || !m.Conexao) return;
    const int terminal = m.PDV->NumeroTerminal();
    // The reservations are released by terminal, so without a valid number there is nothing to
    // select.
    if (terminal <= 0) return;
    try {
        // A connection of its own, released on return; a failure to open it is logged, and the
        // start goes on.
        BancoDados::TConexao banco = m.Conexao->CriarConexaoLocal();
        banco.Abrir();
        const int liberadas = TEF::ExpirarReservasViasSiTefInstanciaAnterior(banco, terminal);
        if (liberadas > 0)
            RegistrarLogPDV(
                QStringLiteral("Impressoes SiTef de uma execucao anterior encerrada liberadas na partida: %1")
                    .arg(liberadas));
    } catch (const std::exception& e) {
        // The reservations still lapse by themselves.
        RegistrarLogPDV(QStringLiteral("Falha liberando impressoes SiTef na partida: ") + MensagemExcecao(e));
    }
}

// The cash receipts the earlier, now gone, copy left: those it was printing
// become uncertain at once, those it never printed print now.
void RetomarComprovantesCaixaNaPartida(TModulosPDV& m) {
    // Runs under the same condition as the card copies: the earlier copy must be gone, or receipts
    // it is still printing would be taken as uncertain.
    if (!m.PDV || m.PDV->NumeroTerminal() <= 0) return;
    try {
        if (const int n = m.PDV->MovimentacoesCaixa().RetomarComprovantesNaPartida(true); n > 0)
            RegistrarLogPDV(QStringLiteral("Comprovantes de caixa de uma execucao anterior impressos na partida: %1")
                                .arg(n));
    } catch (const std::exception& e) {
        // A printing failure here must not stop the checkout from opening, so it ends in the log.
        RegistrarLogPDV(QStringLiteral("Falha retomando comprovantes de caixa na partida: ") + MensagemExcecao(e));
    }
}

} // namespace

// Creates the update, PDV and connection modules, in that order: the connection's environment is
// built over the update module, and its initialisation receives the PDV module. The company is
// prepared within that initialisation.
void TProgramaPDV::CriarModulosDoBanco() {
    Configuracao::TConfigFile& config = Config();
    TModulosPDV& m = *FModulos;

    // Working copies: the screens and adapters added below do not alter the program's options.
    TPortasAtualizacaoBanco portas = FOpcoes.Portas;
    Infraestrutura::TAmbienteConexaoPDV ambiente = FOpcoes.Ambiente;
    // Arguments set in the environment itself win; those of the program fill the gap.
    if (!ambiente.Argumentos && FOpcoes.Argumentos) ambiente.Argumentos = FOpcoes.Argumentos;
    if (qApp) {
        Infraestrutura::TelasConexaoPDV(ambiente, portas);
        TelasValidacaoUsuario(ambiente, m);
    }
    // Comes after the screens were added, so the resulting ports include them when the update
    // module receives its copy.
    portas = Infraestrutura::PortasAtualizacaoPDV(config, std::move(portas));
    CriarModulo<TDtmBancoDadosAtualizacao>("TDtmBancoDadosAtualizacao", m.Atualizacao, [&] {
        auto atualizacao = std::make_unique<TDtmBancoDadosAtualizacao>(portas);
        atualizacao->Configurar(config.ConexaoLocal(), config.Backup());
        return atualizacao;
    });

    CriarModulo<TDtmPDV>("TDtmPDV", m.PDV, [&] {
        // The clock, execution state, identity and options are set inside this factory, so the
        // module is handed over already configured.
        auto pdv = std::make_unique<TDtmPDV>(FOpcoes.ServicosPDV);
        TRelogioModuloPDV relogio;
        CriarRelogioModuloPDV(relogio);
        pdv->ConfigurarRelogio(std::move(relogio));
        TContadoresOciosidadePDV ociosidade;
        CriarContadoresOciosidadePDV(ociosidade);
        TEstadoInterfacePDV estado;
        CriarEstadoInterfacePDV(estado);
        pdv->ConfigurarEstadoExecucao(std::move(estado), std::move(ociosidade));
        ConfigurarIdentidadeEIntegracaoPDV(*pdv, config);
        TConfiguracaoCatalogoPDV catalogo;
        CriarConfiguracaoCatalogoPDV(config, catalogo);
        TConfiguracaoImpressaoPDV impressao;
        CriarConfiguracaoImpressaoPDV(config, impressao);
        pdv->InicializarOpcoesOperacionais(std::move(impressao), std::move(catalogo));
        TConfiguracaoSiTefPDV sitef;
        CriarConfiguracaoSiTefPDV(config, sitef);
        TConfiguracaoFiscalPDV fiscal;
        CriarConfiguracaoFiscalPDV(config, fiscal);
        pdv->ConfigurarOpcoesFiscalESiTef(std::move(fiscal), std::move(sitef));
        return pdv;
    });

    // The hook captures this object and is needed only while the connection module starts; the
    // normal exit and the exception both remove it. An editor that answers false also marks the
    // program as ended from there.
    Infraestrutura::ConfigurarEditorConfiguracaoInicial([this](TDtmConexao&) {
        const bool seguir = FOpcoes.EditorConfiguracao(*FModulos);
        FEncerradoPelaCentral = !seguir;
        return seguir;
    });
    try {
        if (m.Atualizacao) ambiente = Infraestrutura::AmbienteConexaoPDV(*m.Atualizacao, std::move(ambiente));
        // Taken after AmbienteConexaoPDV, which returns a new environment, and copied before the
        // member is replaced; without the copy, the new closure could not reach the earlier
        // handler.
        const auto solicitado = ambiente.SolicitarEncerramento;
        ambiente.SolicitarEncerramento = [this, solicitado] {
            // The flag is set first, so the cancellation is already visible if the earlier handler
            // asks for it.
            FEncerramentoSolicitado = true;
            if (solicitado) solicitado();
        };
        CriarModulo<TDtmConexao>("TDtmConexao", m.Conexao,
                                 [&] { return std::make_unique<TDtmConexao>(config, std::move(ambiente)); });
        if (m.Conexao) {
            TOpcoesConexaoPDV opcoes;
            opcoes.Selecao = &m.Selecao;
            TModulosPDV* modulos = &m;
            // The integration module is created later, in InicializarOperacao. A request to send
            // before that is ignored.
            opcoes.EnviarDados = [modulos] {
                if (modulos->Integracao) modulos->Integracao->EnviarDados();
            };
            // Left unset when the caller gave no day-closing function. The copy keeps it
            // independent of FOpcoes.
            if (FOpcoes.FecharDia) {
                auto fechar = FOpcoes.FecharDia;
                opcoes.FecharDia = [modulos, fechar](bool automatico) { fechar(*modulos, automatico); };
            }
            // Lets a new database receive its company before the fiscal part of the
            // initialisation. PrepararEmpresa uses FModulos->Conexao, which is set by now.
            opcoes.AntesDoFiscal = [this] { PrepararEmpresa(); };
            InicializarConexaoPDV(*m.Conexao, *m.PDV, config, opcoes);
        }
        // While Tela is null, before the window exists and again during the release, loading a
        // projection answers false and clearing does nothing.
        if (m.Conexao) {
            // The selected sale shows on the main window once it exists.
            m.Selecao.ConfigurarProjecao(
                [modulos = &m](const QString& id) { return modulos->Tela && modulos->Tela->CarregarProjecaoVenda(id); },
                [modulos = &m] {
                    if (modulos->Tela) modulos->Tela->LimparProjecaoVenda();
                });
        }
    } catch (...) {
        Infraestrutura::ConfigurarEditorConfiguracaoInicial(nullptr);
        throw;
    }
    Infraestrutura::ConfigurarEditorConfiguracaoInicial(nullptr);
}

// A newcomer's database: no company yet. The demonstration shop is offered
// (or made at once with "/DEMO"); a database that has a company is left as it
// is, except the demonstration's own row made without a state registration.
void TProgramaPDV::PrepararEmpresa() {
    TDtmConexao& conexao = *FModulos->Conexao;
    BancoDados::TConexao* datasets = conexao.ConexaoDatasets();
    // Without a dataset connection there is no database to examine, so the start goes on
    // unchanged.
    if (!datasets) return;
    if (EmpresaCadastrada(*datasets)) {
        if (CorrigirEmpresaDemonstracao(*datasets))
            RegistrarLogPDV(QStringLiteral("Inscricao estadual da loja de demonstracao corrigida"));
        return;
    }
    TSenhasDemonstracao senhas;
    // /DEMO takes the passwords from the environment and skips the question. Otherwise a missing
    // question or a refusal leaves the database without a company.
    if (SolicitouLojaDemonstracao(Argumentos())) {
        senhas = SenhasDemonstracaoDoAmbiente();
    } else {
        if (!FOpcoes.PerguntarLojaDemonstracao || !FOpcoes.PerguntarLojaDemonstracao(senhas)) return;
    }
    // The terminal number and the application folder come from the settings in use, so the shop is
    // made for this terminal.
    CriarLojaDemonstracao(*datasets, Config().PDV().NumeroTerminal(), senhas,
                          Infraestrutura::PastaAplicacaoDe(Config()));
    // The shop's rows are newer than what the connection module may already have loaded, so the
    // cash movement and the parameters are read again.
    conexao.RecarregarMovimentoCaixa();
    conexao.RecarregarParametrosPDV();
}

// Second half of the start, run once the database modules exist. The operations are connected
// before the first sending, the leftovers of an earlier run are settled before the web service is
// created, and the window comes before the background processing.
void TProgramaPDV::InicializarOperacao() {
    Configuracao::TConfigFile* c = FConfig;
    TModulosPDV& m = *FModulos;
    CriarModulo<TDtmAutomacaoImportar>("TDtmAutomacaoImportar", m.Importacao,
                                       [c, &m] { return CriarImportacaoPDV(*c, m.PDV->ControleInEx()); });
    CriarModulo<TDtmIntegracao>("TDtmIntegracao", m.Integracao,
                                [c] { return std::make_unique<TDtmIntegracao>(DisponibilidadeIntegracaoPDV(*c)); });
    // Checked again before the operations are connected and the first sending starts.
    if (InicializacaoCancelada()) return;

    TDtmIntegracao* integracao = m.Integracao.get();
    TDtmAutomacaoImportar* importacao = m.Importacao.get();
    Infraestrutura::TDtmConexao* conexaoModulo = m.Conexao.get();
    // Must come before EnviarDados below, since this is what gives the integration module its
    // sending round.
    ConfigurarOperacoesRetaguarda(
        *integracao, *importacao, [conexaoModulo] { conexaoModulo->RecarregarParametrosPDV(); }, *c);
    m.PDV->ConfigurarRetaguarda(
        [integracao] { integracao->ReceberDadosSegundoPlano(); },
        [importacao](BancoDados::TParametrosConexao& local, BancoDados::TParametrosConexao& remota) {
            importacao->CapturarConexoes(local, remota);
        });
    m.Integracao->EnviarDados();

    // In this start a non-null FInstancia means that no earlier copy was found running: Iniciar
    // would have returned otherwise. That is what allows the unfinished prints to be treated as
    // abandoned.
    if (FInstancia) ExpirarViasSiTefNaPartida(m);
    if (FInstancia) RetomarComprovantesCaixaNaPartida(m);
    // Done before the web service exists, so no new request can arrive through it during the
    // recovery. The flag tells whether the single-instance check was made.
    RecuperarPedidosRESTNaPartida(m, FInstancia != nullptr);
    CriarModulo<TWebserviceIntegracao>("TWebserviceIntegracao", m.Webservice,
                                       [c, &m] { return CriarWebservicePDV(*c, m); });

    CriarModulo<QWidget>("TFrmKestroVevUVU", m.Janela, [this, &m]() -> std::unique_ptr<QWidget> {
        // A window factory supplied in the options replaces the real main window.
        if (FOpcoes.CriarJanela) return FOpcoes.CriarJanela(m);
        return CriarTelaPrincipalPDV(m, Config());
    });
    // Without a window, neither the origins' processing nor the fiscal queue is started.
    if (!m.Janela) return;
    if (FInstancia) FInstancia->DefinirJanela(m.Janela.get());

    // The local validation mode leaves out the origins' processing; the fiscal processing below
    // starts in both modes.
    if (!Infraestrutura::ModoValidacaoLocal()) m.PDV->IniciarProcessamentoOrigens();

    TDtmPDV* pdv = m.PDV.get();
    TDtmConexao* conexao = m.Conexao.get();
    TDependenciasFilaFiscalPDV fila;
    fila.ConsultarTipoAplicativo = [pdv] {
        // The settings are queried at each call, and a terminal without a row gives an empty type.
        const Infraestrutura::TConsulta t = pdv->Terminal().AbrirConfiguracao();
        return t.Vazia() ? QString() : t.Primeiro().Texto(QStringLiteral("APP_TIPO"));
    };
    fila.ConfigurarPersistencia = [conexao] { return conexao->ConfigurarConexao(true); };
    fila.LerEmitente = [conexao] { return conexao->LerEmitenteFiscal(); };
    fila.ConsultarUF = [conexao] { return conexao->UFEmpresa(); };
    // The queue receives its readers before the processing that uses them starts.
    m.PDV->ConfigurarFilaFiscal(std::move(fila));
    m.PDV->IniciarProcessamentoFiscal();
}

// Runs the event loop and then releases the modules while the application object still exists, as
// widgets require. Without a window there is no loop: the modules are released and the result is
// 0.
int TProgramaPDV::ExecutarLaco() {
    if (FModulos->Integracao) FModulos->Integracao->ReceberDadosSegundoPlano();
    // Repeated after the whole start, over whatever handlers were installed since the call in
    // Iniciar.
    TPedidoEncerramentoSistema::Reinstalar();
    Rastrear(QStringLiteral("APPLICATION_RUN"));
    int codigo = 0;
    if (FModulos->Janela) {
        // Maximised with its border; a full-screen terminal replaces it at the first show.
        FModulos->Janela->setWindowState(FModulos->Janela->windowState() | Qt::WindowMaximized);
        FModulos->Janela->show();
        codigo = QApplication::exec();
    }
    FModulos->Liberar();
    return codigo;
}

// ---- main ----

namespace {

void RegistrarExcecaoAplicacao(const std::exception& e) {
    RegistrarLogPDV(QStringLiteral("ApplicationEventsException: %1 - %2")
                        .arg(Kestro::NomeClasseExcecao(e), Kestro::MensagemExcecao(e)));
}

// The application object: an exception that escapes an event handler goes to
// the main window's handler (logged as "ApplicationEventsException: ..." and
// shown), never through the event loop.
class TAplicacaoPDV final : public QApplication {
public:
    using QApplication::QApplication;
    // Set by ExecutarProgramaPDV while the loop runs; when it is empty, the exception is only
    // logged.
    std::function<void(const std::exception&)> TratarExcecao;

    bool notify(QObject* receptor, QEvent* evento) override {
        try {
            // Qt does not support exceptions crossing its event loop, so they are caught around
            // each delivery. The event then counts as not handled, and the loop goes on.
            return QApplication::notify(receptor, evento);
        } catch (const std::exception& e) {
            if (TratarExcecao)
                TratarExcecao(e);
            else
                RegistrarExcecaoAplicacao(e);
        }
        return false;
    }
};

// The runtime's report of an exception that ends the program: the log,
// stderr and, on a real screen, the error dialog.
void RelatarFalhaFatal(const QString& mensagem) {
    // The log and stderr come first, so the message is already recorded if the dialog cannot be
    // shown or stays open.
    RegistrarLogPDV(QStringLiteral("Falha fatal na inicializacao: ") + mensagem);
    QTextStream(stderr) << mensagem << "\n";
    const QString plataforma = QGuiApplication::platformName();
    // On a platform without a display, a modal dialog would wait for an answer nobody can give.
    if (qApp && plataforma != QLatin1String("offscreen") && plataforma != QLatin1String("minimal"))
        TMensagemControl::ShowErro(mensagem);
}

} // namespace

int ExecutarProgramaPDV(int argc, char** argv) {
    // Declared first and therefore destroyed last, after the program block and its widgets.
    TAplicacaoPDV app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro_VevUvu"));
    const QString versao = Infraestrutura::VersaoExecutavel(QCoreApplication::applicationFilePath());
    Infraestrutura::DefinirVersaoLog(versao);
    Apresentacao::IniciarMensagensPDV();

    // Stays 1 unless a road below finishes and sets another code.
    int codigo = 1;
    try {
        // "/INSTALAR_CHAVE_EAD:<arquivo>" installs the EAD key and ends; nothing else starts.
        const QStringList argumentos = QCoreApplication::arguments();
        // This road returns early, so it closes the settings and the log itself. A command that
        // yields no value gives exit code 1.
        if (Fiscal::ArquivoParaInstalarChaveEAD(argumentos)) {
            Configuracao::TConfigFile& config = Configuracao::ConfigFile();
            codigo =
                Fiscal::ExecutarComandoInstalarChaveEAD(argumentos, config, QFileInfo(config.FileName()).absolutePath())
                    .value_or(1);
            Configuracao::EncerrarConfigFile();
            Infraestrutura::EncerrarLogPDV();
            return codigo;
        }
        TOpcoesProgramaPDV opcoes;
        opcoes.ServicosPDV = ServicosExternosNFCe();
        TProgramaPDV programa(std::move(opcoes));
        // Declared after programa and destroyed before it: the signals have their default actions
        // again by the time the object this closure refers to goes.
        TPedidoEncerramentoSistema pedido([&programa] { programa.EncerrarAPedidoDoSistema(); });
        if (programa.Iniciar()) {
            // The window of the moment (none once the modules are being freed).
            app.TratarExcecao = [&programa](const std::exception& e) {
                if (Apresentacao::TFrmKestroVevUVU* tela = programa.Modulos().Tela)
                    tela->TratarExcecao(e);
                else
                    RegistrarExcecaoAplicacao(e);
            };
            codigo = programa.ExecutarLaco();
            // Cleared while programa is still alive, because the closure holds a reference to it.
            app.TratarExcecao = nullptr;
        } else {
            // The start ended without a loop, so the program block chooses the exit code.
            codigo = programa.CodigoSaidaSemLaco();
        }
    } catch (const std::exception& e) {
        // By now the stack has been unwound: the signal listener and the program block are gone,
        // but the log and the message framework still work.
        RelatarFalhaFatal(Kestro::MensagemExcecao(e));
        codigo = 1;
    }

    // Reached after a normal end and after a reported failure alike. The log closes last, so the
    // steps before it can still write.
    TMensagemControl::DefinirTerminando(true);
    Apresentacao::FinalizarMensagensPDV();
    Configuracao::EncerrarConfigFile();
    Infraestrutura::EncerrarLogPDV();
    return codigo;
}

} // namespace Kestro::PDV::Composicao
