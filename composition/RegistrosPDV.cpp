/*
 * Builds the closures the central module reads its clock, idle counters, interface state and
 * settings through. The configuration closures hold a bare pointer to the TConfigFile they were
 * built from, so that object has to outlive every record filled from it. The input watcher and the
 * tick clock are function-local statics shared by the whole process, which makes the last-input
 * tick and the current tick comparable. LigacoesModuloPDV works in the other direction: it walks
 * the records a module already holds and reports which members were filled.
 */
#include "composition/RegistrosPDV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <exception>

#include "checkout/OperacoesTelaPrincipal.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/EventosPendentes.h"

namespace Kestro::PDV::Composicao {

namespace {

// Milliseconds of a monotonic clock, wrapping at 2^32 like the platform tick.
uint32_t TickAtual() {
    // The timer starts at the first call, so ticks count from there and not from the machine's
    // start. The wrap comes after about 49.7 days, so an interval has to be subtracted in
    // uint32_t: a last input at 4294967290 and a current tick of 5 give 11 ms.
    static QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return static_cast<uint32_t>(relogio.elapsed());
}

// Stamps every keyboard and mouse event of the application.
class TObservadorEntrada final : public QObject {
public:
    // Both fields are atomic because UltimaEntrada can be called from another thread while the
    // filter writes on the main one. Ultima is stored before Houve, so a reader that sees Houve
    // set also finds a stamp.
    std::atomic<uint32_t> Ultima{0};
    std::atomic<bool> Houve{false};

    // Only observes: the base class returns false, so the event goes on to its target. Returning
    // true here would swallow keyboard and mouse input for the whole application.
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            Ultima = TickAtual();
            Houve = true;
            break;
        default: break;
        }
        return QObject::eventFilter(alvo, evento);
    }
};

// Creates the watcher on the first call and caches the result, a null one included, so the
// QApplication has to exist before that call. The application object owns the watcher through the
// parent link, and the closures that hold the pointer must not run after it is gone.
TObservadorEntrada* ObservadorEntrada() {
    static TObservadorEntrada* observador = []() -> TObservadorEntrada* {
        if (!qApp) return nullptr;
        auto* o = new TObservadorEntrada;
        o->setParent(qApp);
        qApp->installEventFilter(o);
        return o;
    }();
    return observador;
}

// Also false when there is no application object, which is why ExecutarNaThreadPrincipal tests
// qApp separately.
bool NaThreadPrincipal() { return qApp && QThread::currentThread() == qApp->thread(); }

} // namespace

void CriarRelogioModuloPDV(TRelogioModuloPDV& registro) {
    registro.Agora = [] { return Kestro::Relogio::Agora(); };
    registro.DataCivil = [] { return Kestro::Relogio::Hoje(); };
}

void CriarContadoresOciosidadePDV(TContadoresOciosidadePDV& registro) {
    TObservadorEntrada* observador = ObservadorEntrada();
    // Each start of the program counts as the last input until the operator
    // touches anything (a start after another in the same process too).
    if (observador) {
        observador->Ultima = TickAtual();
        // With Houve set here, the closure below reports an unknown last input only when there is
        // no watcher.
        observador->Houve = true;
    }
    // The returned flag decides, not the tick: 0 is what a failure writes but is also a valid
    // stamp in the clock's first millisecond. With a last input at 5000 and ContadorAtual at
    // 65000, the idle time is 60000 ms.
    registro.UltimaEntrada = [observador](uint32_t& tick) {
        if (!observador || !observador->Houve) {
            tick = 0;
            return false;
        }
        tick = observador->Ultima;
        return true;
    };
    registro.ContadorAtual = [] { return TickAtual(); };
}

void CriarEstadoInterfacePDV(TEstadoInterfacePDV& registro) {
    registro.NaThreadPrincipal = [] { return NaThreadPrincipal(); };
    registro.PossuiJanelaModal = [] { return QApplication::activeModalWidget() != nullptr; };
    registro.ProprietarioDialogo = []() -> QObject* { return qApp; };
    registro.ProcessarMensagens = [] { Mensagens::ProcessarEventosSemEntrada(); };
    // On the main thread the procedure runs directly, because a blocking queued call to the
    // caller's own thread would deadlock. From another thread the caller waits until the main
    // event loop runs it, so it must not hold a lock the main thread may be waiting for.
    registro.ExecutarNaThreadPrincipal = [](const std::function<void()>& procedimento) {
        if (NaThreadPrincipal() || !qApp) {
            procedimento();
            return;
        }
        // An exception must not escape through Qt's event delivery, so it is caught on the main
        // thread and thrown again on the calling one. Capturing falha and procedimento by
        // reference works because the blocking call keeps this frame alive until the closure has
        // finished.
        std::exception_ptr falha;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                try {
                    procedimento();
                } catch (...) {
                    falha = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (falha) std::rethrow_exception(falha);
    };
}

void ConfigurarIdentidadeEIntegracaoPDV(TDtmPDV& pdv, Configuracao::TConfigFile& config) {
    Configuracao::TConfigFile* c = &config;
    TIdentidadeConfiguradaPDV identidade;
    identidade.NumeroTerminal = [c] { return c->PDV().NumeroTerminal(); };
    identidade.NumeroNFCe = [c] { return c->PDV().NumeroNFCe(); };
    // The image closure reads its two flags and the automation address and path again at each
    // call, so a change to one of the four counts at the next question.
    pdv.ConfigurarIdentidadeEIntegracao(
        std::move(identidade), [c] { return c->Integracao().UtilizaIntegracaoWS(); },
        [c] {
            return Apresentacao::ImagemProdutoDisponivel(c->Integracao().UtilizaImagemProduto(),
                                                         c->Integracao().IntegracaoRetaguarda(),
                                                         c->ConexaoAutomacao().Ip(), c->ConexaoAutomacao().Caminho());
        });
}

void CriarConfiguracaoCatalogoPDV(Configuracao::TConfigFile& config, TConfiguracaoCatalogoPDV& registro) {
    Configuracao::TConfigFile* c = &config;
    registro.AtualizarNaBusca = [c] { return c->PDV().AutoAtualizar(); };
    registro.MascaraEtiqueta = [c] { return c->PDV().MascaraEtiquetaBalanca(); };
}

void CriarConfiguracaoImpressaoPDV(Configuracao::TConfigFile& config, TConfiguracaoImpressaoPDV& registro) {
    Configuracao::TConfigFile* c = &config;
    registro.CortarEntreVias = [c] { return c->PDV().CortarPapelEntreVias(); };
    registro.ImprimirLogo = [c] { return c->PDV().ImprimirLogo(); };
    registro.CorteParcial = [c] { return c->PDV().CorteParcial(); };
    registro.ColunasNaoFiscal = [c] { return c->PDV().ColunasNaoFiscal(); };
    registro.UtilizaA4 = [c] { return c->PDV().UtilizaImpressoraA4(); };
}

void CriarConfiguracaoSiTefPDV(Configuracao::TConfigFile& config, TConfiguracaoSiTefPDV& registro) {
    Configuracao::TConfigFile* c = &config;
    // The closures capture the section name by value, since they run long after this function has
    // returned.
    const QString secao = QStringLiteral("TEF");
    registro.Ambiente = [c, secao] {
        return c->ReadString(secao, QStringLiteral("SiTefAmbiente"), QStringLiteral("PRODUCAO"));
    };
    registro.DiretorioDLL = [c, secao] { return c->ReadString(secao, QStringLiteral("SiTefDiretorioDLL"), QString()); };
    registro.MensagemPinPad = [c, secao] {
        return c->ReadString(secao, QStringLiteral("MensagemPinPad"), QStringLiteral("   KESTRO| AUTOMACAO LTDA"));
    };
    // A response older than the oldest backup is needed by no database a backup brings back.
    registro.RetencaoRespostasDias = [c] { return c->Backup().QtBackupsManter(); };
}

void CriarConfiguracaoFiscalPDV(Configuracao::TConfigFile& config, TConfiguracaoFiscalPDV& registro) {
    Configuracao::TConfigFile* c = &config;
    // The CFOP and Webservice closures return a structure filled at the call, so a caller keeps
    // one set of values even if the settings change afterwards.
    registro.CFOP = [c] {
        TConfiguracaoCFOP cfop;
        cfop.Tributados = c->PDV().CFOPTributados();
        cfop.ST = c->PDV().CFOPST();
        cfop.NaoTributados = c->PDV().CFOPNaoTributados();
        return cfop;
    };
    registro.Webservice = [c] {
        TOpcoesWebserviceNFCe w;
        w.Salvar = c->Webservice().Salvar();
        w.AjustaAguardaConsultaRet = c->Webservice().AjustaAguardaConsultaRet();
        w.TimeOut = c->Webservice().TimeOut();
        w.AguardarConsultaRet = c->Webservice().AguardarConsultaRet();
        w.IntervaloTentativas = c->Webservice().IntervaloTentativas();
        w.Tentativas = c->Webservice().Tentativas();
        return w;
    };
    registro.PerguntarEmissao = [c] { return c->PDV().PerguntaEmitirCupomFiscal(); };
}

// ParaCadaMembro hands each member's name and filled state to anotar, with the record's name as
// the prefix. A record added to the module needs its own line here, or its empty members go
// unreported.
std::vector<TLigacao> LigacoesModuloPDV(const TDtmPDV& pdv) {
    std::vector<TLigacao> ligacoes;
    const auto anotar = [&ligacoes](const QString& nome, bool preenchido) { ligacoes.push_back({nome, preenchido}); };
    ParaCadaMembro(pdv.Relogio(), anotar, QStringLiteral("Relogio"));
    ParaCadaMembro(pdv.EstadoInterface(), anotar, QStringLiteral("EstadoInterface"));
    ParaCadaMembro(pdv.Ociosidade(), anotar, QStringLiteral("Ociosidade"));
    ParaCadaMembro(pdv.Identidade(), anotar, QStringLiteral("Identidade"));
    ParaCadaMembro(pdv.ConfigFiscal(), anotar, QStringLiteral("ConfigFiscal"));
    ParaCadaMembro(pdv.ConfigSiTef(), anotar, QStringLiteral("ConfigSiTef"));
    ParaCadaMembro(pdv.ConfigImpressao(), anotar, QStringLiteral("ConfigImpressao"));
    ParaCadaMembro(pdv.ConfigCatalogo(), anotar, QStringLiteral("ConfigCatalogo"));
    ParaCadaMembro(pdv.Terminal(), anotar, QStringLiteral("Terminal"));
    ParaCadaMembro(pdv.CadastroFiscal(), anotar, QStringLiteral("CadastroFiscal"));
    ParaCadaMembro(pdv.PersistenciaLocal(), anotar, QStringLiteral("PersistenciaLocal"));
    ParaCadaMembro(pdv.SessaoComercial(), anotar, QStringLiteral("SessaoComercial"));
    ParaCadaMembro(pdv.FilaFiscal(), anotar, QStringLiteral("FilaFiscal"));
    // These last two are set through methods of the module and not as records, so the state they
    // leave behind is tested instead.
    ligacoes.push_back({QStringLiteral("ConfigurarIdentidadeEIntegracao"), pdv.IntegracaoConfigurada()});
    ligacoes.push_back({QStringLiteral("ConfigurarCaixaETurno"), pdv.Turno() != nullptr});
    return ligacoes;
}

} // namespace Kestro::PDV::Composicao
