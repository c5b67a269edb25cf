// The checkout window's wiring, commands and refresh: the records, the
// actions with their menus, the state snapshot and what follows from it, the
// footer with its probes, the clock with the day turnover, the caption and
// the certificate notice, the state gate and the handler of unexpected
// exceptions.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <system_error>

#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "checkout/AvisoEmissaoCheckout.h"
#include "checkout/BotaoVisualPDV.h"
#include "checkout/FormatacaoTela.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TelaPrincipal.h"
#include "checkout/TextoFilaNFCe.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;

namespace {

// The two footer colours: AtualizarRodape paints a value in Vermelho when its indicator calls for
// attention and in Verde otherwise.
const QColor Verde(0x21, 0x60, 0x47);
const QColor Vermelho(0xB3, 0x24, 0x24);

// Works on a copy of the label's own palette and replaces just the text colour, so the label's
// other palette roles keep what they had.
void Tinta(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Milliseconds of a steady clock (the certificate query's pause).
quint64 Tique() {
    // The initialiser runs once, on the first call, so the count starts there and not at program
    // start. It is independent of the wall clock: a change of the system time neither shortens nor
    // stretches a pause measured with it.
    static QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    // The added 1 keeps the result above zero, so a stored limit of 0 lies in the past from the
    // very first call. ConfigurarFiscalETEF relies on that to ask for an immediate certificate
    // query.
    return quint64(relogio.elapsed()) + 1;
}

// What an operator starts but a later part of the system provides.
QString Indisponivel(const QString& operacao) { return operacao + QStringLiteral(" indisponivel nesta versao"); }

// What the program calls by itself but is not there yet: logged once.
void RegistrarIndisponivelUmaVez(const QString& operacao) {
    // The set lives as long as the process and is keyed by the operation's text: the same text is
    // logged once per run, however many windows ask, while a differently worded text gets its own
    // line.
    static QSet<QString> registrados;
    if (registrados.contains(operacao)) return;
    registrados.insert(operacao);
    RegistrarLogPDV(Indisponivel(operacao));
}

// An action that takes its shortcut only while the window is the active form.
class TAcaoPDV : public QAction {
public:
    // `ativa` is asked at each shortcut, not at construction, so it may look at state that is
    // configured later. An empty function means no restriction.
    TAcaoPDV(const QString& legenda, std::function<bool()> ativa, QObject* pai)
        : QAction(legenda, pai), FAtiva(std::move(ativa)) {}

protected:
    // Returning true marks the shortcut event as handled without passing it to QAction, so
    // `triggered` is not emitted. Menu clicks and trigger() do not arrive as a Shortcut event and
    // are not filtered here.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut && FAtiva && !FAtiva()) return true;
        return QAction::event(e);
    }

private:
    // Asked from event() on each shortcut; it must not outlive what it captures, which holds here
    // because the window is both the captured object and the action's parent.
    std::function<bool()> FAtiva;
};

// One row of the action table. `nome` is read as Latin-1 and `legenda` as UTF-8, which the
// accented captions need; an "&" in a caption marks the mnemonic. `atalho` is an empty string, not
// null, when there is no shortcut, because CriarAcoes reads its first character.
struct TDefinicaoAcao {
    const char* nome;
    const char* legenda;
    const char* atalho;
};

// `nome` is the key used in both FAcoes and FExecutores, and the refresh methods dereference
// FAcoes.value(nome) without a null test. Renaming or removing a row therefore means changing the
// menus, the tile list and AtualizarComandosTela with it. Names must also be unique: a second row
// with the same name would replace the first in FAcoes.
const TDefinicaoAcao Acoes[] = {
    {"actMostarMenuIniciar", "Mostrar menu iniciar", "F1"},
    {"actMenuFiscal", "Menu fiscal", "F2"},
    {"actProcurarProduto", "Procurar produto", "F3"},
    {"actProcurarCliente", "Procurar cliente", "F4"},
    {"actAtualizarDadosPDV", "Atualizar dados", "F5"},
    {"actContaReceberCliente", "Contas a Receber de Cliente", "F6"},
    {"actRegistrarDAV", "Registrar DAV", "F10"},
    {"actRegistrarPreVenda", "Registrar pré-venda", "F11"},
    {"actCupomAbrirFechar", "Abre/Fecha cupom", "F12"},
    {"actBloquearPdv", "Bloquear PDV", "Ctrl+B"},
    {"actConsultarProdutoTela", "Consultar produto", "Ctrl+C"},
    {"actDescontoItemVendido", "Desconto no item vendido", "Ctrl+D"},
    {"actRepetirUltimoItem", "Repetir ultimo item...", "Ctrl+Shift+D"},
    {"actGavetaAbrir", "Abrir a gaveta", "Ctrl+G"},
    {"actCancelarItem", "Cancelar item", "Ctrl+R"},
    {"actTEFAdministracao", "Menu administrativo TEF", "Ctrl+T"},
    {"actCancelarCupom", "Cancelar cupom", "Ctrl+X"},
    {"actFecharPrograma", "Fechar o aplicativo", "Alt+F4"},
    {"actFlashMovimento", "Flash do movimento", "Alt+X"},
    // The status screen holds the offline switch: a key reaches it without the mouse.
    {"actMostrarStatus", "Status do PDV", "F8"},
    {"actCaixaSangria", "Sangria de caixa", ""},
    {"actCaixaSuprimento", "Suprimento de caixa", ""},
    {"actAbrirDia", "Abertura do dia", ""},
    {"actFecharDia", "Fechamento do dia", ""},
    {"actReimprimirFechamentoDia", "Reimprimir fechamento do dia", ""},
    {"actFecharTurno", "Fechamento do Turno", ""},
    {"actOperadorEntrarSair", "&Entrada do operador", ""},
    {"actFlashMovimentoArquivo", "Gravar flash do movimento em arquivo", ""},
    {"actAtualizarTabelaIBPT", "Atualizar tabela IBPT", ""},
    {"actCotepe3505", "Geração Ato Cotepe ICMS 35/05", ""},
    {"actNFCeManutencao", "Manutenção de NFC-e", ""},
    {"actExibirTurnoAtual", "Exibir Turno Atual", ""},
    {"actExibirConsultaTurnos", "Exibir Consulta de Turnos", ""},
};

} // namespace

// ---------------------------------------------------------------- actions

void TFrmKestroVevUVU::CriarAcoes() {
    // Each row becomes an action owned by the window. Its shortcut filter reads FEstadoVCL at the
    // moment of the key press, so the actions can be created before Configurar delivers that
    // record; until then every shortcut passes.
    for (const auto& a : Acoes) {
        auto* acao = new TAcaoPDV(
            QString::fromUtf8(a.legenda),
            [this] { return !FEstadoVCL.FormularioAtivo || FEstadoVCL.FormularioAtivo(); }, this);
        const QString nome = QString::fromLatin1(a.nome);
        acao->setObjectName(nome);
        // Rows with an empty shortcut text are skipped here and stay reachable through menus or
        // code.
        if (*a.atalho) acao->setShortcut(QKeySequence(QString::fromLatin1(a.atalho)));
        acao->setShortcutContext(Qt::WindowShortcut);
        // The connection captures the name, not the function to run. ExecutarAcao looks the
        // function up at each trigger, so a later DefinirAcao takes effect without connecting
        // again.
        connect(acao, &QAction::triggered, this, [this, nome] { ExecutarAcao(nome); });
        // Adding the action to the window itself is what makes its shortcut live there.
        // actRepetirUltimoItem, for example, is placed in neither popup menu and still answers to
        // Ctrl+Shift+D.
        addAction(acao);
        FAcoes.insert(nome, acao);
    }
    // The window's own operations; the rest arrive with DefinirAcao.
    FExecutores.insert(QStringLiteral("actFecharPrograma"), [this] { close(); });
    // These go straight into FExecutores; a later DefinirAcao with the same name replaces them, as
    // the map holds one function per name.
    FExecutores.insert(QStringLiteral("actMostarMenuIniciar"), [this] { MostrarMenuIniciar(); });
    FExecutores.insert(QStringLiteral("actMostrarStatus"), [this] { MostrarStatus(); });

    // Tiles and buttons follow their actions.
    const char* const acoesComando[] = {"actProcurarProduto", "actProcurarCliente", "", "actRegistrarPreVenda", "",
                                        "actMenuFiscal"};
    // The position in acoesComando is the tile's index in FBotoesComando, so the two must keep the
    // same order and the list needs an entry for each tile. An empty name marks a tile without an
    // action of its own: index 2 opens the item options, index 4 the start menu.
    for (int i = 0; i < FBotoesComando.size(); ++i) {
        const QString nome = QString::fromLatin1(acoesComando[i]);
        connect(FBotoesComando[i], &QAbstractButton::clicked, this, [this, nome, i] {
            if (!nome.isEmpty()) {
                // The action's state is checked again at the click, so the tile obeys the action
                // even when its own enabled state was set separately.
                if (FAcoes.value(nome)->isEnabled()) FAcoes.value(nome)->trigger();
            } else if (i == 2) {
                MostrarOpcoesItem();
            } else {
                MostrarMenuIniciar();
            }
        });
    }
    // The receive button goes through the same action as F12, so both share one executor and one
    // enabled state.
    connect(FBotaoReceber, &QAbstractButton::clicked, this, [this] {
        if (FAcoes.value(QStringLiteral("actCupomAbrirFechar"))->isEnabled())
            FAcoes.value(QStringLiteral("actCupomAbrirFechar"))->trigger();
    });

    // The main popup menu and the item popup, in the design's order.
    auto acao = [this](const char* nome) { return FAcoes.value(QString::fromLatin1(nome)); };
    // Makes a menu entry that has no row in the action table. It still runs through ExecutarAcao,
    // so it answers with the "indisponivel" message until DefinirAcao supplies its executor. Being
    // absent from FAcoes, it is not touched by AtualizarComandosTela nor by the signal blocking of
    // AtualizarTela.
    auto entrada = [this](QMenu* menu, const QString& legenda, const QString& executor) {
        QAction* a = menu->addAction(legenda);
        connect(a, &QAction::triggered, this, [this, executor] { ExecutarAcao(executor); });
        return a;
    };
    // The menu receives the same QAction objects that the window holds, not copies. One
    // setEnabled, setText or setVisible on the action thus changes the menu entry, the shortcut
    // and whatever else shows it.
    FMenuPrincipal = new QMenu(this);
    FMenuPrincipal->setObjectName(QStringLiteral("popMenuPrincipal"));
    FMenuPrincipal->addSeparator();
    FMenuPrincipal->addAction(acao("actMenuFiscal"));
    FMenuPrincipal->addAction(acao("actFlashMovimento"));
    FMenuPrincipal->addAction(acao("actAtualizarDadosPDV"));
    // The submenu belongs to FMenuPrincipal and is filled with the shared actions; the object name
    // lets it be found by name from the window.
    QMenu* caixa = FMenuPrincipal->addMenu(QStringLiteral("Caixa"));
    caixa->setObjectName(QStringLiteral("mnuCaixa"));
    for (const char* n : {"actAbrirDia", "actOperadorEntrarSair", "actGavetaAbrir"})
        caixa->addAction(acao(n));
    caixa->addSeparator();
    for (const char* n : {"actCaixaSangria", "actCaixaSuprimento"})
        caixa->addAction(acao(n));
    caixa->addSeparator();
    for (const char* n : {"actExibirTurnoAtual", "actExibirConsultaTurnos", "actFecharTurno", "actFecharDia",
                          "actReimprimirFechamentoDia"})
        caixa->addAction(acao(n));
    FMenuPrincipal->addAction(acao("actTEFAdministracao"));
    FMenuPrincipal->addSeparator();
    for (const char* n : {"actCupomAbrirFechar", "actCancelarCupom", "actCancelarItem", "actDescontoItemVendido"})
        FMenuPrincipal->addAction(acao(n));
    FMenuPrincipal->addSeparator();
    for (const char* n : {"actRegistrarDAV", "actRegistrarPreVenda"})
        FMenuPrincipal->addAction(acao(n));
    FMenuPrincipal->addSeparator();
    for (const char* n :
         {"actConsultarProdutoTela", "actContaReceberCliente", "actProcurarProduto", "actProcurarCliente"})
        FMenuPrincipal->addAction(acao(n));
    FMenuPrincipal->addSeparator();
    for (const char* n : {"actBloquearPdv", "actNFCeManutencao"})
        FMenuPrincipal->addAction(acao(n));
    QMenu* ferramentas = FMenuPrincipal->addMenu(QStringLiteral("Ferramentas"));
    ferramentas->setObjectName(QStringLiteral("mnuFerramentas"));
    // Connected directly to the message history: no name is registered for it, so DefinirAcao
    // cannot replace it and its availability does not depend on the checkout's state.
    QAction* historico = ferramentas->addAction(QStringLiteral("Historico de mensagens desta sessao"));
    connect(historico, &QAction::triggered, this, [] { TMensagemControl::ShowHistorico(); });
    ferramentas->addAction(acao("actFlashMovimentoArquivo"));
    ferramentas->addSeparator();
    ferramentas->addAction(acao("actAtualizarTabelaIBPT"));
    ferramentas->addSeparator();
    ferramentas->addAction(acao("actCotepe3505"));
    ferramentas->addSeparator();
    entrada(ferramentas, QStringLiteral("Intermediadores de pagamento"), QStringLiteral("ManterIntermediadores"));
    entrada(ferramentas, QStringLiteral("Analisar conciliacao financeira (EConf)"), QStringLiteral("AnalisarEConf"));
    // Like the history entry, this calls its method directly and bypasses ExecutarAcao.
    QAction* sobre = ferramentas->addAction(QStringLiteral("Sobre o sistema"));
    connect(sobre, &QAction::triggered, this, [this] { SobreSistema(); });
    FMenuPrincipal->addAction(acao("actFecharPrograma"));

    // The item popup mixes one entry of its own with two shared actions, so discount and
    // cancellation have the same enabled state here as in the main menu.
    FMenuItem = new QMenu(QStringLiteral("Item"), this);
    FMenuItem->setObjectName(QStringLiteral("mnuOpcoesItem"));
    QAction* detalhes = entrada(FMenuItem, QStringLiteral("Detalhes do item"), QStringLiteral("DetalhesItem"));
    detalhes->setObjectName(QStringLiteral("mnuDetalhesItem"));
    FMenuItem->addAction(acao("actDescontoItemVendido"));
    FMenuItem->addAction(acao("actCancelarItem"));
    // Registered under the name that the entry created above uses. The function checks the table
    // itself, since this entry has no enabled state kept by the refresh: with no open items or no
    // current row it simply does nothing.
    FExecutores.insert(QStringLiteral("DetalhesItem"), [this] {
        if (!FItensAbertos || !FGrade->currentIndex().isValid()) return;
        // The grid's row number is used directly as the index into the records, so the grid must
        // show FItensCupom in its own order: row 0 is record 0. Sorting or filtering the grid
        // would need a mapping here.
        const auto& r = FItensCupom.Registros()[size_t(FGrade->currentIndex().row())];
        const QString ean = r.Texto("EAN").trimmed(), unidade = r.Texto("UNIDADE").trimmed();
        // The item number is filled in first, then the three texts in a single arg() call. That
        // call replaces %2, %3 and %4 in one pass, so a description that itself contains something
        // like "%3" is shown as it is and not expanded.
        TMensagemControl::ShowInformacao(QStringLiteral("Detalhes do item"),
                                         QStringLiteral("Item %1 · %2\r\nEAN: %3\r\nUnidade: %4")
                                             .arg(r.Inteiro("ID_ITEM"))
                                             .arg(r.Texto("DESCRICAO"),
                                                  ean.isEmpty() ? QStringLiteral("Não informado") : ean,
                                                  unidade.isEmpty() ? QStringLiteral("Não informada") : unidade));
    });
}

// Replaces whatever was registered under the name. Passing an empty function withdraws the
// operation: ExecutarAcao then treats it as unavailable. The name need not belong to an action;
// the entries without one use it too.
void TFrmKestroVevUVU::DefinirAcao(const QString& nome, std::function<void()> executar) {
    FExecutores.insert(nome, std::move(executar));
}

// Answers null for a name that is not in the action table, so callers with a variable name must
// test the result.
QAction* TFrmKestroVevUVU::Acao(const QString& nome) const { return FAcoes.value(nome); }

// The single point where shortcuts, menu entries and tiles meet: it runs the executor registered
// under the name or, failing that, tells the operator that the operation is unavailable.
void TFrmKestroVevUVU::ExecutarAcao(const QString& nome) {
    // The executor is copied out of the map before it runs. It may therefore call DefinirAcao for
    // its own name without destroying the function that is still executing.
    const auto executor = FExecutores.value(nome);
    if (executor) {
        executor();
        return;
    }
    // The caption for the message comes from the action, or from the name itself when there is no
    // action. The two entries built without an action get their readable text below, and the
    // mnemonic mark is removed: "&Entrada do operador" gives "Entrada do operador indisponivel
    // nesta versao".
    QAction* a = FAcoes.value(nome);
    QString legenda = a ? a->text() : nome;
    if (nome == u"ManterIntermediadores") legenda = QStringLiteral("Intermediadores de pagamento");
    if (nome == u"AnalisarEConf") legenda = QStringLiteral("Analise da conciliacao financeira");
    legenda.remove(QLatin1Char('&'));
    TMensagemControl::ShowErro(Indisponivel(legenda));
}

// ---------------------------------------------------------------- wiring

void TFrmKestroVevUVU::Configurar(const TRegistrosTelaPrincipal& r) {
    // The order matters. The clock starts before the cash record exists, PrepararOperacao comes
    // after the terminal and cash records, and the footer refresh made by ConfigurarRetaguardaTela
    // finds the fiscal, TEF and printer records in place. Each step stores its record before using
    // it, so a step moved up would work on empty closures and show their fallback values.
    ConfigurarEstadoVCL(r.EstadoVCL);
    ConfigurarFormatacaoTela(r.Formatacao);
    ConfigurarRelogioTela(r.Relogio);
    ConfigurarOpcoesTela(r.Integracao, r.Terminal);
    ConfigurarOperacoesLegadas(r.Caixa, r.OperacoesTerminal, r.Documentos, r.Financeiro);
    PrepararOperacao(r.Edicao, r.Catalogo, r.Balanca, r.Dados);
    ConfigurarFiscalETEF(r.Fiscal, r.TEF);
    ConfigurarImpressoraTela(r.Impressora);
    ConfigurarRetaguardaTela(r.Retaguarda);
    ConfigurarCaixaETurno(r.CaixaETurno);
    ConfigurarFechamentoCheckout(r.FiscalCheckout, r.FechamentoCheckout);
    // Must follow ConfigurarFechamentoCheckout, which supplies the closures it reads; run earlier,
    // it would find them empty, log the resumption as unavailable and leave the interrupted sale
    // unselected.
    RecuperarSessaoCheckout();
    ConfigurarServicos(r.Servicos);
}

void TFrmKestroVevUVU::ConfigurarEstadoVCL(const TEstadoVCLTelaPrincipal& estado) { FEstadoVCL = estado; }

void TFrmKestroVevUVU::ConfigurarFormatacaoTela(std::function<QLocale()> lerFormatacao) {
    FLerFormatacao = std::move(lerFormatacao);
}

// Shows the time at once instead of waiting for the first tick. The argument false keeps this
// first call away from the day turnover, which needs the cash record that Configurar delivers only
// afterwards.
void TFrmKestroVevUVU::ConfigurarRelogioTela(const TRelogioTelaPrincipal& relogio) {
    FRelogioTela = relogio;
    AtualizarRelogio(false);
    FTimerRelogio->start();
}

void TFrmKestroVevUVU::ConfigurarOpcoesTela(const TConfiguracaoIntegracaoTela& integracao,
                                            const TConfiguracaoTerminalTela& terminal) {
    FConfigIntegracao = integracao;
    FConfigTerminal = terminal;
}

void TFrmKestroVevUVU::ConfigurarOperacoesLegadas(const TOperacoesCaixaTela& caixa,
                                                  const TOperacoesTerminalTela& terminal,
                                                  const TOperacoesDocumentosTela& documentos,
                                                  const TOperacoesFinanceiroTela& financeiro) {
    FCaixaTela = caixa;
    FTerminalTela = terminal;
    FDocumentosTela = documentos;
    FFinanceiroTela = financeiro;
}

void TFrmKestroVevUVU::ConfigurarFiscalETEF(const TOperacoesFiscalTelaPrincipal& fiscal,
                                            const TOperacoesTEFTelaPrincipal& tef) {
    FFiscalTela = fiscal;
    FTEFTela = tef;
    // Zero lifts any pause left by a failed certificate query, so the caption update below asks
    // again at once with the new fiscal record.
    FProximaConsultaCertificado = 0;
    SetarCaptionFormularioPrincipal();
}

void TFrmKestroVevUVU::ConfigurarImpressoraTela(const TImpressoraTelaPrincipal& impressora) {
    FImpressoraTela = impressora;
    // Replaces just the initial text. A result already obtained from a probe stays in the footer,
    // and so does "Sem teste" when the record has no PodeLer to ask.
    if (FImpressoraRodape == u"Sem teste" && FImpressoraTela.PodeLer && !FImpressoraTela.PodeLer())
        FImpressoraRodape = QStringLiteral("Sem leitura");
}

void TFrmKestroVevUVU::ConfigurarRetaguardaTela(const TDependenciasRetaguardaTela& retaguarda) {
    FRetaguardaTela = retaguarda;
    // The timer takes care of the later readings; the direct call below gives the footer its first
    // values without waiting for the interval.
    FTimerRetaguarda->start();
    AtualizarSincronizacaoRetaguarda();
}

void TFrmKestroVevUVU::ConfigurarCaixaETurno(const TCaixaETurnoTela& caixaETurno) { FCaixaETurno = caixaETurno; }

// F12 receives its executor only when the record can both name the selected sale and read it.
// Without either closure nothing is registered here, and the action keeps whatever it had.
void TFrmKestroVevUVU::ConfigurarFechamentoCheckout(const TFiscalCheckoutPDV& fiscal,
                                                    const TOperacoesFechamentoCheckout& operacoes) {
    FFiscalCheckout = fiscal;
    FOperacoesFechamentoCheckout = operacoes;
    if (operacoes.VendaSelecionada && operacoes.RecuperarVenda)
        DefinirAcao(QStringLiteral("actCupomAbrirFechar"), [this] { ExecutarCupomAbrirFechar(); });
}

void TFrmKestroVevUVU::ConfigurarServicos(const TServicosTelaPrincipal& servicos) { FServicos = servicos; }

void TFrmKestroVevUVU::RecuperarSessaoCheckout() {
    // Resumption needs a closure that resumes and one that selects. RecuperarAbertas is optional:
    // when absent, a function that does nothing stands in its place, so the call below does not
    // meet an empty std::function.
    const TOperacoesFechamentoCheckout& op = FOperacoesFechamentoCheckout;
    if (!op.RetomarVenda || !op.SelecionarVenda) {
        RegistrarIndisponivelUmaVez(QStringLiteral("Retomada da venda"));
        return;
    }
    try {
        Vendas::RetomarVendaPersistida(op.RecuperarAbertas ? op.RecuperarAbertas : std::function<void()>([] {}),
                                       op.RetomarVenda, [this](const Vendas::TDadosVenda& dados) {
                                           // Runs for the sale that is resumed. Once it is
                                           // selected the window leaves price consultation, so the
                                           // entry field serves the sale, and the last row of the
                                           // grid is selected when there are items.
                                           FOperacoesFechamentoCheckout.SelecionarVenda(dados);
                                           FConsultarProduto = false;
                                           if (FItensAbertos && FModeloItens->rowCount() > 0)
                                               FGrade->selectRow(FModeloItens->rowCount() - 1);
                                       });
    } catch (const std::exception& e) {
        // A failure to resume does not stop the window from opening: it is logged and shown, and
        // Configurar goes on with the services.
        const QString msg = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Falha ao retomar venda persistida: ") + msg);
        TMensagemControl::ShowAviso(QStringLiteral("Retomada da venda"), msg);
    }
}

// ---------------------------------------------------------------- state

Vendas::TDadosVenda TFrmKestroVevUVU::RecuperarVenda(const QString& id) const {
    // Throws instead of answering an empty sale, because an empty record could be taken for a real
    // one. VendaSelecionada, in contrast, answers an empty text, which its callers read as "no
    // sale selected".
    if (!FOperacoesFechamentoCheckout.RecuperarVenda)
        throw EInvalidOpException(Indisponivel(QStringLiteral("Leitura da venda")));
    return FOperacoesFechamentoCheckout.RecuperarVenda(id);
}

// An empty result covers both cases, no closure configured and no sale selected; callers do not
// need to tell them apart.
QString TFrmKestroVevUVU::VendaSelecionada() const {
    return FOperacoesFechamentoCheckout.VendaSelecionada ? FOperacoesFechamentoCheckout.VendaSelecionada() : QString();
}

// Asks the cash movement record and not the window's selection, so a sale can be open at the cash
// while none is selected here. ConsultarEstadoAtual combines both.
bool TFrmKestroVevUVU::VendaAbertaNoCaixa() const {
    return FCaixaETurno.Movimentacoes && FCaixaETurno.Movimentacoes->VendaAberta();
}

// The coupon counts as open only with an open header that has a record whose SITUACAO is "A". The
// column is tested first because the header's query may not carry it.
bool TFrmKestroVevUVU::CupomLegadoEmAberto() const {
    return FCabecalhoAberto && !FCabecalhoCupom.Vazia() &&
           FCabecalhoCupom.Primeiro().TemColuna(QStringLiteral("SITUACAO")) &&
           FCabecalhoCupom.Primeiro().Texto("SITUACAO") == u"A";
}

// Refuses while the closing is being printed, so that a fiscal print does not mix with it, and
// while the window is not visible.
bool TFrmKestroVevUVU::DisponivelParaImpressaoFiscal() const { return isVisible() && !FImprimindoFechamento; }

// Takes one snapshot of day, operator and coupon. AtualizarTela hands the same snapshot to all the
// methods that draw from it, so labels and commands cannot disagree because the state changed
// between two reads.
TFrmKestroVevUVU::TEstadoAtual TFrmKestroVevUVU::ConsultarEstadoAtual() {
    TEstadoAtual e;
    e.DiaAberto = FCaixaTela.DiaAberto && FCaixaTela.DiaAberto();
    // An earlier day can only be pending while a day is open, and the comparison needs all three
    // dates. With one of the closures missing the flag keeps its default. The operational date is
    // computed for midnight of the civil date, not for the present time.
    if (e.DiaAberto && FCaixaTela.DataMovimento && FRelogioTela.DataOperacional && FRelogioTela.DataCivil)
        e.DiaAnteriorPendente =
            Infraestrutura::AvaliarViradaMovimento(
                true, FCaixaTela.DataMovimento(),
                FRelogioTela.DataOperacional(QDateTime(FRelogioTela.DataCivil(), QTime(0, 0)))) != 0;
    e.PossuiOperador = FCaixaTela.TemOperadorMovimento && FCaixaTela.TemOperadorMovimento();
    const bool vendaAberta = VendaAbertaNoCaixa();
    // The legacy header's total is read only if the column exists; otherwise the default Currency
    // goes on to the projection.
    Kestro::Currency subtotalLegado;
    if (FCabecalhoAberto && !FCabecalhoCupom.Vazia() &&
        FCabecalhoCupom.Primeiro().TemColuna(QStringLiteral("VL_TOTAL")))
        subtotalLegado = FCabecalhoCupom.Primeiro().Moeda("VL_TOTAL");
    // The projection gets the selected id, a closure to read that sale, and the legacy coupon's
    // state and total. RecuperarVenda can throw from here, which is one reason why AtualizarTela
    // restores the signals in a destructor.
    e.Cupom = Vendas::ProjetarCupomCheckout(
        VendaSelecionada(), [this](const QString& id) { return RecuperarVenda(id); }, CupomLegadoEmAberto(),
        subtotalLegado);
    // Either source is enough: a sale open at the cash occupies it even when the window shows no
    // open coupon.
    e.CaixaOcupado = vendaAberta || e.Cupom.Aberto;
    return e;
}

void TFrmKestroVevUVU::LimparSelecaoVenda() {
    // The selection belongs to the sale editing record; the window keeps no copy of its own to
    // clear here.
    if (FEdicaoVenda.LimparSelecao) FEdicaoVenda.LimparSelecao();
}

void TFrmKestroVevUVU::AtualizarTela() {
    // No action fires on a half-updated window.
    for (QAction* a : std::as_const(FAcoes))
        a->blockSignals(true);
    // Lifts the block in its destructor, so the actions come back on every way out of
    // AtualizarTela, including an exception from one of the closures. Without that, shortcuts,
    // menus and tiles would stay dead after a failed refresh.
    struct TRetomar {
        const QHash<QString, QAction*>& acoes;
        ~TRetomar() {
            for (QAction* a : acoes)
                a->blockSignals(false);
        }
    } retomar{FAcoes};

    // The civil date is a first value for the panel; further down it is replaced by the movement
    // date when there is a valid one.
    const QDate civil = FRelogioTela.DataCivil ? FRelogioTela.DataCivil() : Kestro::Relogio::Hoje();
    pnlDataAtual->setText(civil.toString(QStringLiteral("dd/MM/yyyy")));
    pnlProdutoImagem->hide();
    // Presentation goes before commands, and both before the lines that read their results: the
    // item tile looks at actions that AtualizarComandosTela has just enabled or disabled.
    const TEstadoAtual estado = ConsultarEstadoAtual();
    AtualizarApresentacaoCupom(estado);
    AtualizarComandosTela(estado);

    // The rule weighs REST use, the forced offline setting and the present fiscal mode, a missing
    // closure counting as false. Only the REST case changes the fiscal mode itself; the forced and
    // offline cases adjust just the window's flags, and roNada leaves them alone.
    switch (RegraModoOffline(FConfigIntegracao.UsaREST && FConfigIntegracao.UsaREST(),
                             FConfigIntegracao.ForcarOffline && FConfigIntegracao.ForcarOffline(),
                             FFiscalTela.ModoOffline && FFiscalTela.ModoOffline())) {
    case TRegraModoOffline::roDesabilitarPorREST:
        RegistrarLogPDV(QStringLiteral("Desabilitando modo offline para integração com webservice"));
        FModoOffLineVisivel = false;
        if (FFiscalTela.DefinirModoOffline) FFiscalTela.DefinirModoOffline(false);
        break;
    case TRegraModoOffline::roForcadoOffline:
        FModoOffLineOnLine = false;
        FModoOffLineVisivel = false;
        break;
    case TRegraModoOffline::roEmOffline: FModoOffLineOnLine = false; break;
    case TRegraModoOffline::roNada: break;
    }

    // This writes the indicator's text anew on each refresh. The shift suffix added below depends
    // on it: without the fresh text, "Turno 02" would be appended again each time.
    ExibirIndicadorCaixa(estado.DiaAberto, estado.PossuiOperador);
    // The item tile is useful if at least one of its operations is possible: cancelling,
    // discounting, or viewing the details of a selected row, the last one not while the checkout
    // is locked.
    FBotoesComando[2]->setEnabled(FAcoes.value(QStringLiteral("actCancelarItem"))->isEnabled() ||
                                  FAcoes.value(QStringLiteral("actDescontoItemVendido"))->isEnabled() ||
                                  (!FBloquearPDV && FItensAbertos && FGrade->currentIndex().isValid()));
    FBotaoReceber->setText(estado.Cupom.Aberto ? QStringLiteral("Receber · F12") : QStringLiteral("Abrir cupom · F12"));
    if (estado.DiaAberto && FCaixaETurno.Turno && FCaixaETurno.Turno->TurnoAberto() > 0)
        FEstadoCaixa->setText(
            FEstadoCaixa->text() +
            QStringLiteral("  |  Turno %1").arg(FCaixaETurno.Turno->TurnoAberto(), 2, 10, QLatin1Char('0')));
    // With a valid movement date the panel shows it with the prefix "Mov. ", which tells it apart
    // from the civil date written at the start.
    if (FCaixaTela.DataMovimento) {
        const QDate movimento = FCaixaTela.DataMovimento();
        if (movimento.isValid())
            pnlDataAtual->setText(QStringLiteral("Mov. ") + movimento.toString(QStringLiteral("dd/MM/yyyy")));
    }
    AtualizarRodape();
    AtualizarResumoCupom();
    RedimensionarInterface();
    // Pending events are processed while the actions' signals are still blocked, so a shortcut
    // waiting in the queue does not start an operation in the middle of the refresh.
    if (FEstadoVCL.ProcessarMensagens) FEstadoVCL.ProcessarMensagens();
    // Comes last because the entry panel's visibility and the layout are settled only by now.
    FocarDigitacao(true);
}

void TFrmKestroVevUVU::AtualizarApresentacaoCupom(const TEstadoAtual& estado) {
    const int numero = FConfigTerminal.Numero ? FConfigTerminal.Numero() : 0;
    // The number is padded with zeros to three digits: terminal 7 reads "Caixa: 007", and a
    // missing closure gives "Caixa: 000".
    lblECFCaixa->setText(QStringLiteral("Caixa: %1").arg(numero, 3, 10, QLatin1Char('0')));
    const auto operador = FCaixaTela.Operador ? FCaixaTela.Operador() : nullptr;
    // An operator object with code 0 counts as nobody logged in, the same as no object at all.
    const bool comOperador = operador && operador->Codigo() > 0;
    lblECFOperador->setText(
        comOperador ? QStringLiteral("%1 %2").arg(operador->Codigo(), 3, 10, QLatin1Char('0')).arg(operador->Nome())
                    : QStringLiteral("Operador nao informado."));

    const auto cliente = FEdicaoVenda.Cliente ? FEdicaoVenda.Cliente() : nullptr;
    const auto vendedor = FEdicaoVenda.Vendedor ? FEdicaoVenda.Vendedor() : nullptr;
    // With no open coupon, nothing of the last sale may reach the next one: the selection,
    // customer, seller, discount and surcharge are emptied before the labels are computed from
    // them.
    if (!estado.Cupom.Aberto) {
        LimparSelecaoVenda();
        if (cliente) cliente->Clear();
        if (vendedor) vendedor->Clear();
        if (FEdicaoVenda.Desconto && FEdicaoVenda.Desconto()) FEdicaoVenda.Desconto()->Clear();
        if (FEdicaoVenda.Acrescimo && FEdicaoVenda.Acrescimo()) FEdicaoVenda.Acrescimo()->Clear();
    }
    pnlCupom->setVisible(estado.Cupom.Aberto);
    FTituloCupom->setVisible(estado.Cupom.Aberto);
    // The entry panel serves two purposes, so it also stays visible without a coupon while a price
    // is being consulted.
    pnlDigitacao->setVisible(estado.Cupom.Aberto || FConsultarProduto);
    PrepararConsulta();
    // isVisibleTo answers for the panel relative to this window, so the test also holds before the
    // window itself is shown. Without the entry panel the on-screen keypad has nothing to type
    // into, and the command tiles take its place.
    if (!pnlDigitacao->isVisibleTo(this)) {
        FTeclado->hide();
        FComandos->show();
    }
    // Visibility here doubles as a flag: the code below tests these labels before it dereferences
    // `cliente` and `vendedor`. Showing either label under another condition would remove that
    // null check.
    lblCliente->setVisible(cliente && !cliente->Nome().trimmed().isEmpty());
    lblVendedor->setVisible(vendedor && !vendedor->Nome().trimmed().isEmpty());
    lblSubtotal->setText(QStringLiteral("R$ ") + Moeda(estado.Cupom.Subtotal));
    // The value cards go back to zero on each refresh, so they do not keep the figures of the
    // previous product.
    FCartaoValores[1]->setText(QStringLiteral("0,00"));
    FCartaoValores[3]->setText(QStringLiteral("R$ 0,00"));
    FCartaoValores[5]->setText(QStringLiteral("R$ 0,00"));

    // The information line back in its normal style.
    FAreaAvisoCaixa->hide();
    FInformacaoAviso = false;
    lblInformacao->show();
    Tinta(lblInformacao, QColor(0x41, 0x5A, 0x73));
    if (estado.Cupom.Aberto) {
        QString linha = QStringLiteral("Consumidor final");
        // The customer's line goes to lblInformacao in place of "Consumidor final", and lblCliente
        // is then hidden. A registered customer shows the code in five digits, so 42 starts with
        // "00042 - "; a customer with code 0 shows the name alone.
        if (lblCliente->isVisibleTo(pnlCupom)) {
            linha = cliente->Codigo() >= 1
                        ? QStringLiteral("%1 - %2").arg(cliente->Codigo(), 5, 10, QLatin1Char('0')).arg(cliente->Nome())
                        : cliente->Nome();
            lblCliente->setText(linha);
            lblCliente->hide();
        }
        lblInformacao->setText(linha);
        lblVendedor->setText(lblVendedor->isVisibleTo(pnlSubTotal)
                                 ? QStringLiteral("Vendedor: %1 - %2")
                                       .arg(vendedor->Codigo(), 3, 10, QLatin1Char('0'))
                                       .arg(vendedor->Nome())
                                 : QString());
    } else if (FConsultarProduto) {
        // During a consultation without a coupon the line is left blank, and the cash situation
        // notice is not shown over it.
        lblInformacao->clear();
    } else {
        ExibirSituacaoCaixaSemCupom(estado.DiaAberto, estado.DiaAnteriorPendente, estado.PossuiOperador);
    }

    // The same action serves to log in and to log out; its caption follows the operator present.
    // The operator's name is also handed to the message control, and emptied there when nobody is
    // logged in.
    QAction* entrarSair = FAcoes.value(QStringLiteral("actOperadorEntrarSair"));
    if (comOperador) {
        TMensagemControl::DefinirOperadorMensagem(operador->Nome());
        entrarSair->setText(QStringLiteral("&Saída do operador"));
    } else {
        TMensagemControl::DefinirOperadorMensagem(QString());
        entrarSair->setText(QStringLiteral("&Entrada do operador"));
    }
}

void TFrmKestroVevUVU::AtualizarComandosTela(const TEstadoAtual& estado) {
    // Gathers plain facts first and leaves the decision to CalcularComandosTela, so a rule about
    // when a command is allowed belongs there and not here. A closure that is missing gives false,
    // or 0 for the shift.
    TFatosComandosTela f;
    f.Bloqueado = FBloquearPDV;
    f.BloqueiaComandos = FConfigIntegracao.BloqueiaComandos && FConfigIntegracao.BloqueiaComandos();
    f.CupomAberto = estado.Cupom.Aberto;
    f.DiaAberto = estado.DiaAberto;
    f.DiaAnteriorPendente = estado.DiaAnteriorPendente;
    f.PossuiOperador = estado.PossuiOperador;
    f.CaixaOcupado = estado.CaixaOcupado;
    f.AceitaOrigem = estado.Cupom.AceitaOrigem;
    f.ImportandoOrigem = FImportandoOrigem;
    f.ImprimindoFechamento = FImprimindoFechamento;
    f.ControlaTurno = FCaixaETurno.Turno && FCaixaETurno.Turno->GetControlaTurno();
    f.TurnoAberto = FCaixaETurno.Turno ? FCaixaETurno.Turno->TurnoAberto() : 0;
    f.NFCeHabilitada = FFiscalTela.NFCeHabilitada && FFiscalTela.NFCeHabilitada();
    f.UsaRetaguarda = FConfigIntegracao.UsaRetaguarda && FConfigIntegracao.UsaRetaguarda();
    f.TEFDisponivel = FTEFTela.Disponivel && FTEFTela.Disponivel();
    const TComandosTela c = CalcularComandosTela(f);
    // Pairs each action with its result. Every name must exist in the action table, since the loop
    // dereferences what it finds. Actions not listed, such as actMostrarStatus and
    // actNFCeManutencao, keep the enabled state they have.
    const std::pair<const char*, bool> habilitadas[] = {
        {"actFecharPrograma", c.FecharPrograma},
        {"actBloquearPdv", c.BloquearPdv},
        {"actMenuFiscal", c.MenuFiscal},
        {"actConsultarProdutoTela", c.ConsultarProdutoTela},
        {"actProcurarProduto", c.ProcurarProduto},
        {"actProcurarCliente", c.ProcurarCliente},
        {"actAtualizarTabelaIBPT", c.AtualizarTabelaIBPT},
        {"actGavetaAbrir", c.GavetaAbrir},
        {"actAtualizarDadosPDV", c.AtualizarDadosPDV},
        {"actTEFAdministracao", c.TEFAdministracao},
        {"actCupomAbrirFechar", c.CupomAbrirFechar},
        {"actCancelarCupom", c.CancelarCupom},
        {"actRegistrarPreVenda", c.RegistrarPreVenda},
        {"actRegistrarDAV", c.RegistrarDAV},
        {"actCancelarItem", c.CancelarItem},
        {"actDescontoItemVendido", c.DescontoItemVendido},
        {"actRepetirUltimoItem", c.RepetirUltimoItem},
        {"actAbrirDia", c.AbrirDia},
        {"actOperadorEntrarSair", c.OperadorEntrarSair},
        {"actFecharDia", c.FecharDia},
        {"actExibirConsultaTurnos", c.ExibirConsultaTurnos},
        {"actExibirTurnoAtual", c.ExibirTurnoAtual},
        {"actFecharTurno", c.FecharTurno},
        {"actCaixaSangria", c.CaixaSangria},
        {"actCaixaSuprimento", c.CaixaSuprimento},
        {"actReimprimirFechamentoDia", c.ReimprimirFechamentoDia},
        {"actFlashMovimentoArquivo", c.FlashMovimentoArquivo},
        {"actFlashMovimento", c.FlashMovimento},
    };
    for (const auto& [nome, ativa] : habilitadas)
        FAcoes.value(QString::fromLatin1(nome))->setEnabled(ativa);
    // Without NFC-e the fiscal menu is removed from view, not merely disabled.
    FAcoes.value(QStringLiteral("actMenuFiscal"))->setVisible(f.NFCeHabilitada);
    FAcoes.value(QStringLiteral("actDescontoItemVendido"))->setVisible(true);
    FAcoes.value(QStringLiteral("actNFCeManutencao"))->setVisible(true);
    // The caption comes from the same calculation as the enabled state, so the text and what the
    // command allows change together.
    FAcoes.value(QStringLiteral("actAbrirDia"))->setText(c.LegendaAbrirDia);
    // The tiles follow their actions; "Opções" the lock.
    FBotoesComando[0]->setEnabled(c.ProcurarProduto);
    // Tile 2 is missing from this group on purpose of order: its state also depends on the grid's
    // current row, and AtualizarTela sets it after this method returns.
    FBotoesComando[1]->setEnabled(c.ProcurarCliente);
    FBotoesComando[3]->setEnabled(c.RegistrarPreVenda);
    FBotoesComando[4]->setEnabled(c.Opcoes);
    FBotoesComando[5]->setEnabled(c.MenuFiscal);
    FBotaoReceber->setEnabled(c.CupomAbrirFechar);
}

void TFrmKestroVevUVU::ExibirSituacaoCaixaSemCupom(bool diaAberto, bool diaAnteriorPendente, bool possuiOperador) {
    // An invalid date stands for an unknown movement; the civil date falls back to the program's
    // clock.
    const QDate movimento = FCaixaTela.DataMovimento ? FCaixaTela.DataMovimento() : QDate();
    const QDate civil = FRelogioTela.DataCivil ? FRelogioTela.DataCivil() : Kestro::Relogio::Hoje();
    const TAvisoCaixaSemCupom aviso =
        ClassificarCaixaSemCupom(FBloquearPDV, diaAnteriorPendente, diaAberto, possuiOperador, movimento, civil);
    MostrarAvisoCaixa(aviso.Titulo, aviso.Detalhe, QColor(aviso.Cor));
    // Overwrites the operator label that AtualizarApresentacaoCupom filled just before calling
    // this method. An empty text means that the label stays as it was.
    if (!aviso.Operador.isEmpty()) lblECFOperador->setText(aviso.Operador);
}

void TFrmKestroVevUVU::ExibirIndicadorCaixa(bool diaAberto, bool possuiOperador) {
    FEstadoCaixa->setText(SituacaoIndicadorCaixa(diaAberto, FBloquearPDV, possuiOperador));
}

Caixa::TFatosEstadoPDV TFrmKestroVevUVU::FatosEstado() {
    // The facts are closures and not values: each one reads the state when it is called. A check
    // that does not ask for the coupon therefore does not read the sale. They capture the window
    // and must not be kept beyond its life.
    Caixa::TFatosEstadoPDV f;
    f.VendaAberta = [this] { return VendaAbertaNoCaixa(); };
    f.CupomAberto = [this] {
        const QString id = VendaSelecionada();
        // Without a selected sale the legacy header decides. With one, the sale's stored state
        // decides alone, and the coupon is open until that state counts as closed.
        if (id.isEmpty()) return CupomLegadoEmAberto();
        return !Vendas::VendaEncerrada(RecuperarVenda(id).Estado);
    };
    f.DiaFechado = [this] { return FCaixaTela.DiaFechado && FCaixaTela.DiaFechado(); };
    f.ViradaMovimento = [this] {
        // Zero means no turnover, and it is also the answer when the dates needed for the
        // comparison cannot be obtained.
        if (!FCaixaTela.DataMovimento || !FRelogioTela.DataOperacional) return 0;
        const QDate civil = FRelogioTela.DataCivil ? FRelogioTela.DataCivil() : Kestro::Relogio::Hoje();
        return Infraestrutura::AvaliarViradaMovimento(true, FCaixaTela.DataMovimento(),
                                                      FRelogioTela.DataOperacional(QDateTime(civil, QTime(0, 0))));
    };
    f.Bloqueado = [this] { return FBloquearPDV; };
    // No operator object gives code 0, the same value the label code treats as nobody logged in.
    f.CodigoOperador = [this] {
        const auto o = FCaixaTela.Operador ? FCaixaTela.Operador() : nullptr;
        return o ? o->Codigo() : 0;
    };
    return f;
}

// Builds the facts anew for each check, and the caller picks which conditions are examined:
// reading an item and adjusting one pass different sets.
void TFrmKestroVevUVU::VerificarEstadoPDV(const Caixa::TEstadosPDV& verificacoes) {
    Caixa::VerificarEstadosPDV(verificacoes, FatosEstado());
}

// ---------------------------------------------------------------- footer

QString TFrmKestroVevUVU::AtualizarRodape(bool exibirDetalheFiscal) {
    // Writes text and colour together, so an indicator that recovers also loses its red.
    auto valor = [this](int i, const QString& texto, bool vermelho) {
        FValoresIndicadores[i]->setText(texto);
        Tinta(FValoresIndicadores[i], vermelho ? Vermelho : Verde);
    };
    const bool rede = InternetConectada();
    valor(0, rede ? QStringLiteral("Rede ativa") : QStringLiteral("Sem rede"), !rede);
    // The server probe runs only with the back-office integration on.
    if (FRetaguardaTela.Ativa && FRetaguardaTela.Ativa())
        valor(1, FServidorDisponivel ? QStringLiteral("Responde") : QStringLiteral("Sem resposta"), !FServidorDisponivel);
    else
        valor(1, QStringLiteral("Não usado"), false);

    // The setting decides between the synchronisation state and a plain text. The limit is in
    // minutes: a missing closure gives 60, and a configured 0 or negative value is raised to 60
    // too, since it would make any delay count as late. Legenda sets `falha`, which becomes the
    // colour.
    if (FConfigIntegracao.UsaRetaguarda && FConfigIntegracao.UsaRetaguarda()) {
        bool falha = false;
        const QDateTime agora = FRelogioTela.Agora ? FRelogioTela.Agora() : Kestro::Relogio::Agora();
        int limite = FConfigIntegracao.LimiteAtrasoMinutos ? FConfigIntegracao.LimiteAtrasoMinutos() : 60;
        if (limite <= 0) limite = 60;
        const QString texto = FEstadoRetaguarda.Legenda(agora, limite, falha);
        valor(2, texto, falha);
    } else {
        valor(2,
              FConfigIntegracao.UsaREST && FConfigIntegracao.UsaREST() ? QStringLiteral("REST habilitado")
                                                                       : QStringLiteral("Inativa"),
              false);
    }

    const bool offline = FFiscalTela.ModoOffline && FFiscalTela.ModoOffline();
    // Transmission wins over contingency: while queued notes are being sent, the text is
    // "Transmitindo" even if offline mode is on.
    const QString modo = FFiscalTela.EnviandoOffline && FFiscalTela.EnviandoOffline() ? QStringLiteral("Transmitindo")
                         : offline                                                    ? QStringLiteral("Contingência")
                                                                                      : QStringLiteral("Modo normal");
    const Fiscal::TIndicadorFiscal fiscal = Fiscal::MontarIndicadorFiscal(
        modo, exibirDetalheFiscal, FFiscalTela.ResumoFila, FFiscalTela.ErroProcessamento, FFiscalTela.Processando,
        [](const QString& m) { RegistrarLogPDV(QStringLiteral("Status da fila fiscal: ") + m); });
    // The colour does not follow the text alone. In normal mode with, say, 3 as the indicator's
    // quantity the value is still red, because documents need attention. The tooltip keeps the
    // plain mode, whatever text is shown.
    valor(3, fiscal.Texto, offline || fiscal.Quantidade != 0);
    FValoresIndicadores[3]->setToolTip(modo);

    valor(4, FImpressoraRodape, ImpressoraEmFalha(FImpressoraRodape));
    valor(5, FTEFTela.EmAndamento && FTEFTela.EmAndamento() ? QStringLiteral("Em uso") : QStringLiteral("Configurado"),
          false);
    // Icon, frame and value are three separate widgets, so all three must be hidden when TEF is
    // not configured.
    FIconesIndicadores[5]->setVisible(FTefConfigurado);
    FIndicadores[5]->setVisible(FTefConfigurado);
    FValoresIndicadores[5]->setVisible(FTefConfigurado);

    FSincronizacao->setText(QStringLiteral("Última carga  ") +
                            (FRetaguardaCarga.isEmpty() ? QStringLiteral("Sem registro") : FRetaguardaCarga) +
                            QStringLiteral("     Último envio  ") +
                            (FRetaguardaEnvio.isEmpty() ? QStringLiteral("Sem registro") : FRetaguardaEnvio));
    // The status panel is updated from here too, so both show the same values, and the layout is
    // redone because the texts may have changed width. The fiscal detail goes back to the caller
    // for display.
    AtualizarPainelStatus();
    RedimensionarInterface();
    return fiscal.Detalhe;
}

void TFrmKestroVevUVU::AtualizarSincronizacaoRetaguarda() {
    // Without the Ativa closure there is no integration to read, and the footer is left untouched.
    if (!FRetaguardaTela.Ativa) return;
    const bool ativa = FRetaguardaTela.Ativa();
    if (ativa && FRetaguardaTela.ConsultarServidor) {
        // A running probe is left alone: the indicator changes only when one ends.
        if (!FConsultaServidor || ColherConsulta(FConsultaServidor, FServidorDisponivel, false))
            FConsultaServidor = FRetaguardaTela.ConsultarServidor();
    }
    // The state record and the last load and sending texts are passed to be updated in place. The
    // reader of the state throws when its closure is missing, so that case takes the same path as
    // a failed reading.
    IntegracaoRetaguarda::AtualizarEstadoRetaguarda(
        ativa, FEstadoRetaguarda, FRetaguardaCarga,
        [this](bool envio) {
            return FRetaguardaTela.LerUltimaSincronizacao ? FRetaguardaTela.LerUltimaSincronizacao(envio) : QString();
        },
        [this] {
            if (!FRetaguardaTela.LerEstado)
                throw EInvalidOpException(QStringLiteral("Estado da retaguarda indisponivel"));
            return FRetaguardaTela.LerEstado();
        },
        FRetaguardaEnvio);
    AtualizarRodape();
}

void TFrmKestroVevUVU::ConsultarImpressoraStatus() {
    // One probe at a time, and none while the closing is printing, since both would use the
    // printer. PermitirConsulta is asked each time because the permission may change.
    if (FConsultaImpressora || FImprimindoFechamento || !FImpressoraTela.PermitirConsulta ||
        !FImpressoraTela.PermitirConsulta() || !FImpressoraTela.ConsultarStatus)
        return;
    // Only starting the probe happens here; AtualizarConsultaImpressora collects the result later.
    // If the start fails, the footer goes back to "Sem teste" and the signal is not emitted, so
    // listeners are not left waiting for an end.
    try {
        FConsultaImpressora = FImpressoraTela.ConsultarStatus();
        emit ConsultaImpressoraMudou(true);
    } catch (const std::exception& e) {
        FImpressoraRodape = QStringLiteral("Sem teste");
        RegistrarLogPDV(QStringLiteral("Consulta de status da impressora: ") + MensagemExcecao(e));
        AtualizarRodape();
    }
}

void TFrmKestroVevUVU::AtualizarConsultaImpressora() {
    // Returns without touching the footer while the probe is running. When it has ended, the text
    // is already in FImpressoraRodape, with "Sem resposta" for a probe that gave none, and
    // listeners are told of the end.
    if (!ColherConsulta(FConsultaImpressora, FImpressoraRodape, QStringLiteral("Sem resposta"))) return;
    emit ConsultaImpressoraMudou(false);
    AtualizarRodape();
}

void TFrmKestroVevUVU::AlternarModoOffLine(bool online) {
    // A coupon in the open header that already has a document number blocks the switch: with
    // DFE_NUMERO 152 the method sets the flag to online and throws before reaching the fiscal
    // record. A number of 0, or a header without that column, lets it pass.
    if (FFiscalTela.NFCeHabilitada && FFiscalTela.NFCeHabilitada() && FCabecalhoAberto && !FCabecalhoCupom.Vazia() &&
        FCabecalhoCupom.Primeiro().TemColuna(QStringLiteral("DFE_NUMERO")) &&
        FCabecalhoCupom.Primeiro().Inteiro("DFE_NUMERO") > 0) {
        FModoOffLineOnLine = true;
        throw Vendas::EVenda(QStringLiteral(
            "Ocorreu erro ao tentar enviar o ultimo cupom, não é possível alterar para modo offline, entre em contato "
            "com nosso suporte técnico"));
    }
    FModoOffLineOnLine = online;
    // The fiscal record takes the opposite sense: AlternarModoOffLine(true) passes false.
    if (FFiscalTela.DefinirModoOffline) FFiscalTela.DefinirModoOffline(!online);
    AtualizarRodape();
}

// ---------------------------------------------------------------- clock, caption, certificate

void TFrmKestroVevUVU::AtualizarRelogio(bool doTemporizador) {
    // Everything here depends on the clock record; without it the label keeps its text.
    if (!FRelogioTela.Agora) return;
    const QDateTime agora = FRelogioTela.Agora();
    FRelogio->setText(agora.toString(QStringLiteral("HH:mm:ss")));
    AtualizarAvisoCertificado();
    // Only a timer tick may turn the day, and only with both dates to compare. If the last checked
    // date is the 10th and the operational date is now the 11th, the code goes on; on equal dates
    // it stops at the next line.
    if (!doTemporizador || !FCaixaTela.DataViradaConferida || !FRelogioTela.DataOperacional) return;
    const QDate operacional = FRelogioTela.DataOperacional(agora);
    if (operacional == FCaixaTela.DataViradaConferida()) return;
    // Retried on the next tick while a closing, an import or a modal window is under way.
    if (FFechamentoEmAndamento || FImportandoOrigem || (FEstadoVCL.PossuiJanelaModal && FEstadoVCL.PossuiJanelaModal()))
        return;
    // Answers the id of the sale that the turnover set aside, or an empty text. If it is the one
    // selected here, the signal goes out before the selection is cleared, so that the item entry
    // can drop what it had pending for that sale.
    const QString cancelada = FCaixaTela.ProcessarVirada ? FCaixaTela.ProcessarVirada(operacional) : QString();
    if (!cancelada.isEmpty() && cancelada == VendaSelecionada()) {
        emit VendaPostaDeLado(cancelada);
        LimparSelecaoVenda();
    }
    AtualizarTela();
    // Asked after the refresh, so the window already shows the new day when the notice opens.
    const QString aviso = FCaixaTela.RetirarAvisoFechamento ? FCaixaTela.RetirarAvisoFechamento() : QString();
    if (!aviso.isEmpty()) TMensagemControl::ShowAviso(QStringLiteral("Fechamento do movimento anterior"), aviso);
}

void TFrmKestroVevUVU::SetarCaptionFormularioPrincipal() {
    // A non-fiscal terminal has no fiscal environment, whatever its NF-e settings say.
    const bool nfce = FFiscalTela.NFCeHabilitada && FFiscalTela.NFCeHabilitada();
    // Kept in a field because the header colours and the caption below both derive from it, and it
    // is false whenever NFC-e is off.
    FHomologacao = nfce && FFiscalTela.EmHomologacao && FFiscalTela.EmHomologacao();
    QString legenda = LegendaAplicativo() + (nfce ? QStringLiteral(" - Modulo NFC-e") : QStringLiteral(" - Modulo nao fiscal"));
    FIdentificacaoFiscal->setVisible(FHomologacao);
    PnlAmbienteHomologacao->hide();
    if (auto* cabecalho = qobject_cast<TPainelPDV*>(FCabecalho)) {
        const QColor fim = FHomologacao ? QColor(0xBC, 0x26, 0x3C) : QColor(0x12, 0x65, 0xA6);
        const QColor inicio = FHomologacao ? QColor(0x6C, 0x10, 0x23) : QColor(0x00, 0x28, 0x51);
        cabecalho->SetFundo(fim);
        // The closure gives the gradient's end and reads the widths when called, so it follows a
        // resized window. The visible labels are discounted: a header of 1366 with labels of 120
        // and 240 ends the gradient at 1006. The minimum of 1 keeps the length positive in a very
        // narrow window.
        cabecalho->SetGradiente(inicio, fim, [this] {
            int x = FCabecalho->width();
            // isHidden tells whether the label itself was hidden, which also holds before the
            // window is shown; isVisible would be false then and the label's width would not be
            // counted.
            if (!lblECFCaixa->isHidden()) x -= lblECFCaixa->width();
            if (!lblECFOperador->isHidden()) x -= lblECFOperador->width();
            return std::max(1, x);
        });
    }
    if (FHomologacao) legenda += QStringLiteral(" [ ***** AMBIENTE DE HOMOLOGACAO ***** ]");
    if (FFiscalTela.EnviandoOffline && FFiscalTela.EnviandoOffline())
        legenda += QStringLiteral(" (Enviando notas fiscais off-line...)");
    setWindowTitle(legenda);
    FCabecalho->update();
    AtualizarAvisoCertificado();
}

void TFrmKestroVevUVU::AtualizarAvisoCertificado() {
    // The clock calls this on each tick, so the limit is what keeps a failing query from being
    // repeated, and logged, every time.
    if (!FFiscalTela.DiasCertificado || Tique() < FProximaConsultaCertificado) return;
    try {
        const QString texto = TextoAvisoCertificado(FFiscalTela.DiasCertificado());
        PnlAvisoCertificadoDigital->setText(texto);
        PnlAvisoCertificadoDigital->setVisible(!texto.isEmpty());
    } catch (const std::exception& e) {
        // A failure at count 5001 sets the next query to 65001, one minute later. The notice is
        // hidden meanwhile, because its number of days could no longer be confirmed.
        FProximaConsultaCertificado = Tique() + 60000;
        PnlAvisoCertificadoDigital->hide();
        RegistrarLogPDV(QStringLiteral("Aviso do certificado: ") + MensagemExcecao(e));
    }
}

// ---------------------------------------------------------------- fiscal follow-up, receipts, failures

void TFrmKestroVevUVU::AcompanharEmissaoFiscal(const QString& venda) {
    // Starts following another sale: the phase goes back to 0 so the notices start from the
    // beginning, and the first update is made at once. A sale still being followed is replaced.
    FVendaFiscalEmEspera = venda;
    FFaseAvisoFiscal = 0;
    AtualizarAvisoFiscal();
}

void TFrmKestroVevUVU::AtualizarAvisoFiscal() {
    // The waiting sale and the phase are fields because the follow-up spans several calls. The two
    // callbacks are how the shared routine shows a notice and refreshes this window.
    Vendas::AtualizarAvisoEmissao(
        VendaSelecionada(), FVendaFiscalEmEspera, FFaseAvisoFiscal,
        [this](const QString& m) { MostrarAvisoOperacional(m); }, [this] { AtualizarTela(); },
        FFiscalTela.SituacaoEmissao, FFiscalTela.PrimeiraPendencia);
}

void TFrmKestroVevUVU::ImprimirComprovanteVenda(const Vendas::TDadosVenda& venda) {
    // The sale is already recorded when its receipt is printed, so a failure here must not reach
    // the caller as if the sale had failed. It is logged and shown with the advice to reprint.
    try {
        // A missing closure is turned into an exception so that it gets the same log entry and
        // message as a printer failure.
        if (!FOperacoesFechamentoCheckout.ImprimirComprovante)
            throw EInvalidOpException(Indisponivel(QStringLiteral("Impressao do comprovante")));
        FOperacoesFechamentoCheckout.ImprimirComprovante(venda);
    } catch (const std::exception& e) {
        const QString msg = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Comprovante retaguarda ") + venda.ID + QStringLiteral(": ") + msg);
        MostrarErroPDV(
            QStringLiteral("Impressao do comprovante"),
            QStringLiteral("Venda registrada. Falha ao imprimir o comprovante."),
            QStringLiteral("Confira a impressora e use a reimpressao do comprovante. A venda ja esta registrada."),
            QStringLiteral("Venda: %1\r\n%2").arg(venda.ID, msg), QStringLiteral("IMPRESSAO-COMPROVANTE"), false);
    }
}

QString TFrmKestroVevUVU::ResumoFiscalFechamento() const {
    // The closing needs a text in any case: a missing query and one that fails with a
    // std::exception give the same sentence, which says that the count is unknown and not that it
    // is zero.
    if (!FFiscalTela.ResumoSemAutorizacao) return QStringLiteral("NFC-e sem autorizacao: consulta indisponivel");
    try {
        return Fiscal::TextoNFCeSemAutorizacao(FFiscalTela.ResumoSemAutorizacao());
    } catch (const std::exception& e) {
        RegistrarLogPDV(QStringLiteral("Resumo fiscal no fechamento: ") + MensagemExcecao(e));
        return QStringLiteral("NFC-e sem autorizacao: consulta indisponivel");
    }
}

void TFrmKestroVevUVU::TratarExcecao(const std::exception& e) {
    // Logged before anything is shown, with class and message, because for technical failures the
    // log is the only place that keeps the detail.
    RegistrarLogPDV(
        QStringLiteral("ApplicationEventsException: %1 - %2").arg(NomeClasseExcecao(e), MensagemExcecao(e)));
    // Database, operating-system and file failures never show their technical text.
    const bool tecnica = dynamic_cast<const BancoDados::EBancoDados*>(&e) || dynamic_cast<const EArquivo*>(&e) ||
                         dynamic_cast<const std::system_error*>(&e) || dynamic_cast<const std::ios_base::failure*>(&e);
    // The generic advice warns against repeating the operation, since a technical failure does not
    // tell whether it took effect. Other exceptions carry text meant for the operator and are
    // shown as they are.
    if (tecnica) {
        TMensagemControl::ShowAviso(
            QStringLiteral("Falha na operação do PDV"),
            QStringLiteral(
                "Confira o estado da operação antes de repetir. Em pagamentos, verifique se houve cobrança. "
                "Se precisar de ajuda, informe ao suporte a operação, o terminal e o horário. O erro técnico "
                "está no log do PDV."));
        return;
    }
    TMensagemControl::ShowErro(MensagemExcecao(e));
}

} // namespace Kestro::PDV::Apresentacao
