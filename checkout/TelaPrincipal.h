#pragma once
// TFrmKestroVevUVU: the operator's full-screen checkout window. It holds no
// business rule and no database access of its own: it receives its records
// of closures once, before it is shown (Configurar..., in the order of
// Configurar(TRegistrosTelaPrincipal)), asks them for the facts of the moment
// on every refresh, and derives from them what it shows and which commands
// are enabled. Its commands are actions; an action whose operation belongs to
// a later part of the system answers "<caption> indisponivel nesta versao"
// until DefinirAcao gives it its handler.
//
// Threads: main thread only. The two probes (back-office server, receipt
// printer) run their slow part on the thread pool; their futures are
// collected by the window's timers.
#include <QAction>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include "checkout/EstadoTelaPrincipal.h"
#include "checkout/OperacoesTelaPrincipal.h"
#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/TelaAberturaVenda.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/VerificacaoEstadoPDV.h"
#include "checkout/fechamento/ConclusaoVendaCheckout.h"
#include "foundation/core/MembrosRegistro.h"
#include "foundation/forms/TelaBase.h"
#include "foundation/messages/ResumoProcessamento.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QScrollArea;

namespace Kestro::PDV::Caixa {
class TMovimentacoesCaixaPDV;
class TTurno;
struct TAutorizacaoFechamentoCaixa;
} // namespace Kestro::PDV::Caixa

namespace Kestro::PDV::Vendas {
class TConsultaProdutoFireDAC;
} // namespace Kestro::PDV::Vendas

namespace Kestro::PDV::Apresentacao {

class TBotaoVisualPDV;
class TEntradaItemCheckout;
class TFraTecladoPDV;
class TGradeVisualPDV;
class TModeloItensCupom;
class TFrmStatusTerminal;

// The receipt printer as the footer and the status screen read it.
struct TImpressoraTelaPrincipal {
    std::function<bool()> PermitirConsulta;            // the printer may be probed now
    std::function<bool()> PodeLer;                     // the configured printer can report a status
    std::function<QFuture<QString>()> ConsultarStatus; // a started probe: the footer text
    std::function<int()> LerColunasRecibo;             // receipt columns
};
KESTRO_MEMBROS_REGISTRO(TImpressoraTelaPrincipal, PermitirConsulta, PodeLer, ConsultarStatus, LerColunasRecibo)

struct TServicosTelaPrincipal {
    std::function<bool()> Encerrados;     // every background service has ended
    std::function<bool()> TentarEncerrar; // asks them to stop; true when they already have
    std::function<void()> AtualizarCadastros;
    std::function<Aplicacao::TResumoProcessamento()> ResumoCarga;
};
KESTRO_MEMBROS_REGISTRO(TServicosTelaPrincipal, Encerrados, TentarEncerrar, AtualizarCadastros, ResumoCarga)

// The terminal's cash register and shift, and the closing screens of the
// cash subsystem (each true when confirmed; empty until that subsystem
// provides it: "Fechamento do dia indisponivel nesta versao").
struct TCaixaETurnoTela {
    Caixa::TMovimentacoesCaixaPDV* Movimentacoes = nullptr;
    Caixa::TTurno* Turno = nullptr;
    std::shared_ptr<Caixa::TAutorizacaoFechamentoCaixa> Autorizacao;
    std::function<int()> LerColunasImpressao;
    std::function<bool(QWidget* dono)> ExibirFechamentoDia;
    std::function<bool(QWidget* dono)> ExibirFechamentoTurno;
};
KESTRO_MEMBROS_REGISTRO(TCaixaETurnoTela, Movimentacoes, Turno, Autorizacao, LerColunasImpressao, ExibirFechamentoDia,
                        ExibirFechamentoTurno)

// What lies behind the opening and closing of a sale at the window (F12).
struct TOperacoesFechamentoCheckout {
    // A new context for each payment screen (the window adds the drawer).
    std::function<TContextoTelaFechamentoVenda()> CriarContexto;
    std::function<TContextoTelaAberturaVenda()> CriarContextoAbertura;
    Vendas::TObterVendaCheckout RetomarVenda;             // the terminal's single sale in progress
    std::function<void()> RecuperarAbertas;               // settles interrupted sales
    Vendas::TExecutarFiscalAposPagamento SelecionarVenda; // makes a sale the selected one
    std::function<Vendas::TDadosVenda(const Vendas::TPedidoAberturaVenda&)> AbrirVenda;
    std::function<QString()> VendaSelecionada; // empty when none
    Vendas::TRecuperarVendaCheckout RecuperarVenda;
    Vendas::TConsultarPendenciasCheckout Pendencias;
    std::function<void()> SolicitarProcessamento;
    std::function<void()> LimparSessao;
    std::function<void()> AtualizarSelecao; // reloads the selected sale
    std::function<void()> EnviarDados;
    Vendas::TExecutarFiscalAposPagamento ImprimirComprovante; // the non-fiscal receipt
    std::function<int(const QString& venda)> NumeroDocumento;  // number of the sale's NFC-e
    // The release check of a concluded sale left with its fiscal step pending (raises).
    std::function<void(const QString& venda)> ValidarSaidaPendente;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesFechamentoCheckout, CriarContexto, CriarContextoAbertura, RetomarVenda,
                        RecuperarAbertas, SelecionarVenda, AbrirVenda, VendaSelecionada, RecuperarVenda, Pendencias,
                        SolicitarProcessamento, LimparSessao, AtualizarSelecao, EnviarDados, ImprimirComprovante,
                        NumeroDocumento, ValidarSaidaPendente)

// The fiscal step after a sale is concluded. Without Emitir a fiscal sale
// is not concluded ("Emissao de NFC-e indisponivel nesta versao").
struct TFiscalCheckoutPDV {
    std::function<Vendas::TResultadoFiscalCheckout(const QString& venda)> Consultar;
    std::function<Fiscal::TResultadoProcessamentoNFCe(const QString& venda)> Emitir;
    std::function<void(const QString& venda)> Imprimir;
    std::function<QString(const QString& venda, bool& finalizado)> ConsultarAviso;
    std::function<Vendas::TRetornoItensAposFalhaFiscal(const QString& venda, const QString& falha)> ReabrirAntesEnvio;
};
KESTRO_MEMBROS_REGISTRO(TFiscalCheckoutPDV, Consultar, Emitir, Imprimir, ConsultarAviso, ReabrirAntesEnvio)

// Every record the composition hands the window, in one value.
struct TRegistrosTelaPrincipal {
    TEstadoVCLTelaPrincipal EstadoVCL;
    std::function<QLocale()> Formatacao;
    TRelogioTelaPrincipal Relogio;
    TConfiguracaoIntegracaoTela Integracao;
    TConfiguracaoTerminalTela Terminal;
    TOperacoesCaixaTela Caixa;
    TOperacoesTerminalTela OperacoesTerminal;
    TOperacoesDocumentosTela Documentos;
    TOperacoesFinanceiroTela Financeiro;
    TOperacoesEdicaoVendaTela Edicao;
    TOperacoesCatalogoTela Catalogo;
    TOperacoesBalancaTela Balanca;
    TOperacoesDadosTela Dados;
    TOperacoesFiscalTelaPrincipal Fiscal;
    TOperacoesTEFTelaPrincipal TEF;
    TImpressoraTelaPrincipal Impressora;
    TDependenciasRetaguardaTela Retaguarda;
    TCaixaETurnoTela CaixaETurno;
    TFiscalCheckoutPDV FiscalCheckout;
    TOperacoesFechamentoCheckout FechamentoCheckout;
    TServicosTelaPrincipal Servicos;
};
KESTRO_MEMBROS_REGISTRO(TRegistrosTelaPrincipal, EstadoVCL, Formatacao, Relogio, Integracao, Terminal, Caixa,
                        OperacoesTerminal, Documentos, Financeiro, Edicao, Catalogo, Balanca, Dados, Fiscal, TEF,
                        Impressora, Retaguarda, CaixaETurno, FiscalCheckout, FechamentoCheckout, Servicos)

class TFrmKestroVevUVU : public TFrmBasico {
    Q_OBJECT
public:
    explicit TFrmKestroVevUVU(QWidget* dono = nullptr);
    // Creates the window and wires it with the records (Configurar).
    explicit TFrmKestroVevUVU(const TRegistrosTelaPrincipal& registros, QWidget* dono = nullptr);
    ~TFrmKestroVevUVU() override;

    // ---- wiring, in this order (Configurar does all of it) ----
    void Configurar(const TRegistrosTelaPrincipal& registros);
    void ConfigurarEstadoVCL(const TEstadoVCLTelaPrincipal& estado);
    void ConfigurarFormatacaoTela(std::function<QLocale()> lerFormatacao);
    // Stores the clock, updates it once and starts the 1000 ms clock timer.
    void ConfigurarRelogioTela(const TRelogioTelaPrincipal& relogio);
    void ConfigurarOpcoesTela(const TConfiguracaoIntegracaoTela& integracao, const TConfiguracaoTerminalTela& terminal);
    void ConfigurarOperacoesLegadas(const TOperacoesCaixaTela& caixa, const TOperacoesTerminalTela& terminal,
                                    const TOperacoesDocumentosTela& documentos,
                                    const TOperacoesFinanceiroTela& financeiro);
    // Stores them, binds the coupon item query and applies the terminal's configuration row.
    void PrepararOperacao(const TOperacoesEdicaoVendaTela& edicao, const TOperacoesCatalogoTela& catalogo,
                          const TOperacoesBalancaTela& balanca, const TOperacoesDadosTela& dados);
    void ConfigurarFiscalETEF(const TOperacoesFiscalTelaPrincipal& fiscal, const TOperacoesTEFTelaPrincipal& tef);
    void ConfigurarImpressoraTela(const TImpressoraTelaPrincipal& impressora);
    // Stores the dependencies, starts the 5000 ms back-office timer and refreshes once.
    void ConfigurarRetaguardaTela(const TDependenciasRetaguardaTela& retaguarda);
    void ConfigurarCaixaETurno(const TCaixaETurnoTela& caixaETurno);
    void ConfigurarFechamentoCheckout(const TFiscalCheckoutPDV& fiscal, const TOperacoesFechamentoCheckout& operacoes);
    // Start-up recovery of the terminal's sale in progress; a failure is
    // logged and shown ("Retomada da venda"), never raised.
    void RecuperarSessaoCheckout();
    void ConfigurarServicos(const TServicosTelaPrincipal& servicos);

    // The handler of an action (by its name, "actCupomAbrirFechar"); later parts plug theirs in here.
    void DefinirAcao(const QString& nome, std::function<void()> executar);
    [[nodiscard]] QAction* Acao(const QString& nome) const;
    [[nodiscard]] QMenu* MenuPrincipal() const { return FMenuPrincipal; }

    // ---- queries and calls of the composition ----
    // The coupon header has a row whose SITUACAO is "A".
    [[nodiscard]] bool CupomLegadoEmAberto() const;
    [[nodiscard]] bool DisponivelParaImpressaoFiscal() const;
    void AcompanharEmissaoFiscal(const QString& venda);
    void AtualizarAvisoFiscal();
    // Loads the sale's coupon projection and its items; the selection's loader (true when shown).
    bool CarregarProjecaoVenda(const QString& id);
    // Closes the coupon header (and with it the items); the selection's cleaner.
    void LimparProjecaoVenda();
    // Refresh cycle: the state snapshot, the presentation, the commands, the footer.
    void AtualizarTela();
    // The state gate every operation passes; raises the first unmet condition's message.
    void VerificarEstadoPDV(const Caixa::TEstadosPDV& verificacoes);
    // The non-fiscal receipt of a sale; a failure is shown and logged, never raised.
    void ImprimirComprovanteVenda(const Vendas::TDadosVenda& venda);
    // The day-closing summary text of the fiscal queue.
    [[nodiscard]] QString ResumoFiscalFechamento() const;
    // The window's handler of unexpected exceptions (the program's event loop calls it).
    void TratarExcecao(const std::exception& e);
    // The status screen (the "Status" button).
    void MostrarStatus();
    void SobreSistema();
    // The touch options screens ("Opções" tile and "Item" tile).
    void MostrarMenuIniciar();
    void MostrarOpcoesItem();
    void MostrarAvisoOperacional(const QString& mensagem);
    // The selected sale let go (a concluded or cancelled one after the NFC-e maintenance).
    void LimparSelecaoVenda();
    void MostrarAvisoCaixa(const QString& titulo, const QString& detalhe, const QColor& cor);
    void FocarDigitacao(bool limpar);
    void AlternarTeclado();

    // ---- the records as wired, for the actions built over the window ----
    [[nodiscard]] const TOperacoesCaixaTela& OperacoesCaixa() const { return FCaixaTela; }
    [[nodiscard]] const TOperacoesTerminalTela& OperacoesTerminal() const { return FTerminalTela; }
    [[nodiscard]] const TOperacoesDocumentosTela& OperacoesDocumentos() const { return FDocumentosTela; }
    [[nodiscard]] const TOperacoesEdicaoVendaTela& OperacoesEdicao() const { return FEdicaoVenda; }
    [[nodiscard]] const TOperacoesCatalogoTela& OperacoesCatalogo() const { return FCatalogoTela; }
    [[nodiscard]] const TOperacoesFiscalTelaPrincipal& OperacoesFiscal() const { return FFiscalTela; }
    [[nodiscard]] const TOperacoesTEFTelaPrincipal& OperacoesTEF() const { return FTEFTela; }
    [[nodiscard]] const TCaixaETurnoTela& CaixaETurno() const { return FCaixaETurno; }
    [[nodiscard]] const TOperacoesFechamentoCheckout& OperacoesFechamento() const { return FOperacoesFechamentoCheckout; }
    [[nodiscard]] const TConfiguracaoIntegracaoTela& ConfiguracaoIntegracao() const { return FConfigIntegracao; }
    [[nodiscard]] const TServicosTelaPrincipal& Servicos() const { return FServicos; }
    [[nodiscard]] const TOperacoesFinanceiroTela& OperacoesFinanceiro() const { return FFinanceiroTela; }
    [[nodiscard]] const TImpressoraTelaPrincipal& OperacoesImpressora() const { return FImpressoraTela; }
    [[nodiscard]] const TOperacoesDadosTela& OperacoesDados() const { return FDadosTela; }
    [[nodiscard]] const TRelogioTelaPrincipal& RelogioTela() const { return FRelogioTela; }

    // ---- state shared with the item entry and the actions ----
    [[nodiscard]] bool Bloqueado() const { return FBloquearPDV; }
    void SetBloqueado(bool v) { FBloquearPDV = v; }
    [[nodiscard]] bool ConsultarProduto() const { return FConsultarProduto; }
    void SetConsultarProduto(bool v) { FConsultarProduto = v; }
    void SetImportandoOrigem(bool v) { FImportandoOrigem = v; }
    void SetFechamentoEmAndamento(bool v) { FFechamentoEmAndamento = v; }
    void SetImprimindoFechamento(bool v) { FImprimindoFechamento = v; }
    void SetDesligarComputador(bool v) { FDesligarComputador = v; }
    // Highlights the item row for 1050 ms (a new item).
    void RealcarItem(int idItem);
    void RepintarItem(int idItem);
    [[nodiscard]] int UnidadeVisualAtual() const { return FUnidadeVisual; }
    [[nodiscard]] const Infraestrutura::TConsulta& CabecalhoCupom() const { return FCabecalhoCupom; }
    [[nodiscard]] bool CabecalhoAberto() const { return FCabecalhoAberto; }
    [[nodiscard]] const Infraestrutura::TConsulta& ItensCupom() const { return FItensCupom; }
    // The rows the last refresh read again after one write (closed after a full reading).
    [[nodiscard]] const Infraestrutura::TConsulta& ItensRelidos() const { return FItensRelidos; }
    [[nodiscard]] bool ItensAbertos() const { return FItensAbertos; }
    [[nodiscard]] TGradeVisualPDV* Grade() const { return FGrade; }
    [[nodiscard]] QLineEdit* Digitacao() const { return FDigitacao; }
    // Item entry at the entry field (checkout/entrada); null before PrepararOperacao.
    [[nodiscard]] TEntradaItemCheckout* EntradaItem() const { return FEntradaItem.get(); }
    [[nodiscard]] QVector<TBotaoVisualPDV*> BotoesComando() const { return FBotoesComando; }
    [[nodiscard]] QString TextoImpressoraRodape() const { return FImpressoraRodape; }
    [[nodiscard]] bool ModoOffLineVisivel() const { return FModoOffLineVisivel; }
    [[nodiscard]] bool ModoOnLine() const { return FModoOffLineOnLine; }
    // The offline switch of the status screen; raises EVenda when the last
    // coupon already has an NFC-e number.
    void AlternarModoOffLine(bool online);
    // The footer with the fiscal queue detail (the status screen's text).
    QString AtualizarRodape(bool exibirDetalheFiscal);
    void AtualizarRodape() { (void)AtualizarRodape(false); }

    // ---- clocks the timers run (public for the tests of the timers' steps) ----
    void AtualizarRelogio(bool doTemporizador);
    void AtualizarSincronizacaoRetaguarda();
    void ConsultarImpressoraStatus();
    void AtualizarConsultaImpressora();
    [[nodiscard]] bool ConsultaImpressoraEmAndamento() const { return FConsultaImpressora.has_value(); }

    // The value labels of the six indicators (Internet, Servidor, Retaguarda, NFC-e, Impressora, TEF).
    [[nodiscard]] QVector<QLabel*> ValoresIndicadores() const { return FValoresIndicadores; }

    // The command-line parameters the first show reads ("/CANCELA"); the program's by default.
    void DefinirArgumentos(const QStringList& argumentos) { FArgumentos = argumentos; }

signals:
    // The day turnover put the selected sale aside (its pending item inclusion is dropped).
    void VendaPostaDeLado(const QString& venda);
    // A printer probe started (true) or ended (false): the status screen's "Voltar" follows it.
    void ConsultaImpressoraMudou(bool emAndamento);
    // The first show's chores have run.
    void Iniciada();
    // The window closed for good (the services had stopped).
    void Encerrada();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool FormKeyDown(QKeyEvent* e) override;
    bool FormCloseQuery() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

public:
    // Esc never closes the checkout: only "Fechar o aplicativo" (Alt+F4) or the close button do.
    void reject() override {}

private:
    friend class TConstrucaoTelaPrincipal;
    // The enabled action whose shortcut is the key, or null.
    QAction* AcaoDoAtalho(const QKeyEvent& tecla) const;
    void CriarComponentes();
    // F12: opens or resumes a sale, or takes the selected one through the payment screen.
    void ExecutarCupomAbrirFechar();
    void AbrirVendaComercial();
    void SelecionarVendaComercial(const Vendas::TDadosVenda& dados);
    Vendas::TResultadoFiscalCheckout ProcessarFiscalConclusao(const QString& venda);
    void CriarAcoes();
    void PrepararInterface();
    void RedimensionarInterface();
    void AjustarCabecalhoCupom();
    void AjustarAvisoCaixa();
    void AjustarCartaoConsulta();
    void PrepararConsulta();
    void DimensionarColunasCupom();
    void AtualizarIdentificacaoCupom();
    void AtualizarResumoCupom();
    void AtualizarFocoDigitacao();
    void TeclaVirtual(int tag);
    void AplicarTelaInteira();
    void SetarCaptionFormularioPrincipal();
    void AtualizarAvisoCertificado();
    void CarregarLogomarcaLoja(const QString& caminho);
    void CarregarItensCupom(int terminal, const QDateTime& emissao);
    // After one write of the store on the coupon shown: only the rows it
    // wrote are read again (false: the rows must be read in full).
    bool AtualizarItensGravados(const QString& id, int terminal, const QDateTime& emissao,
                                const std::optional<Vendas::TItensGravadosVenda>& gravados);
    void MostrarItensCupom();
    void ExecutarAcao(const QString& nome);

    struct TEstadoAtual {
        bool DiaAberto = false, DiaAnteriorPendente = false, PossuiOperador = false, CaixaOcupado = false;
        Vendas::TProjecaoCupomCheckout Cupom;
    };
    TEstadoAtual ConsultarEstadoAtual();
    void AtualizarApresentacaoCupom(const TEstadoAtual& estado);
    void AtualizarComandosTela(const TEstadoAtual& estado);
    void ExibirSituacaoCaixaSemCupom(bool diaAberto, bool diaAnteriorPendente, bool possuiOperador);
    void ExibirIndicadorCaixa(bool diaAberto, bool possuiOperador);
    [[nodiscard]] Caixa::TFatosEstadoPDV FatosEstado();
    [[nodiscard]] QString VendaSelecionada() const;
    [[nodiscard]] Vendas::TDadosVenda RecuperarVenda(const QString& id) const;
    bool VendaAbertaNoCaixa() const;
    void AtualizarPainelStatus();
    void FecharStatus(bool& podeFechar);

    // 3.124
    void FormShow();
    void AvisoDiaAnterior();
    void AvisarPendenciaSiTef();

    [[nodiscard]] QLocale Local() const;
    [[nodiscard]] QString Moeda(Kestro::Currency valor) const;
    [[nodiscard]] int M(int valor) const;

    // Records.
    TEstadoVCLTelaPrincipal FEstadoVCL;
    std::function<QLocale()> FLerFormatacao;
    TRelogioTelaPrincipal FRelogioTela;
    TConfiguracaoIntegracaoTela FConfigIntegracao;
    TConfiguracaoTerminalTela FConfigTerminal;
    TOperacoesCaixaTela FCaixaTela;
    TOperacoesTerminalTela FTerminalTela;
    TOperacoesDocumentosTela FDocumentosTela;
    TOperacoesFinanceiroTela FFinanceiroTela;
    TOperacoesEdicaoVendaTela FEdicaoVenda;
    TOperacoesCatalogoTela FCatalogoTela;
    TOperacoesBalancaTela FBalanca;
    TOperacoesDadosTela FDadosTela;
    TOperacoesFiscalTelaPrincipal FFiscalTela;
    TOperacoesTEFTelaPrincipal FTEFTela;
    TImpressoraTelaPrincipal FImpressoraTela;
    TDependenciasRetaguardaTela FRetaguardaTela;
    TCaixaETurnoTela FCaixaETurno;
    TFiscalCheckoutPDV FFiscalCheckout;
    TOperacoesFechamentoCheckout FOperacoesFechamentoCheckout;
    TServicosTelaPrincipal FServicos;

    // State (refresh, commands, footer).
    bool FInterfacePreparada = false;
    bool FRedimensionando = false;
    bool FPrimeiraExibicao = true;
    int FUnidadeVisual = 96;
    bool FBloquearPDV = false;
    bool FConsultarProduto = false;
    bool FConsultaEncoberta = false; // the price card hidden while another window is over it
    bool FImportandoOrigem = false;
    bool FFechamentoEmAndamento = false;
    bool FImprimindoFechamento = false;
    bool FDesligarComputador = false;
    bool FEncerramentoConfirmado = false;
    bool FTelaInteira = false;
    bool FTefConfigurado = false;
    bool FModoOffLineVisivel = false;
    bool FModoOffLineOnLine = true;
    bool FServidorDisponivel = false;
    bool FHomologacao = false;
    int FItemRealcado = 0;
    int FFaseAvisoFiscal = 0;
    quint64 FProximaConsultaCertificado = 0;
    QString FVendaFiscalEmEspera;
    QString FCnpjEmpresa;
    QString FImpressoraRodape = QStringLiteral("Sem teste");
    QString FRetaguardaCarga, FRetaguardaEnvio;
    QString FNomeRodape;
    IntegracaoRetaguarda::TStatusRetaguarda FEstadoRetaguarda;
    std::optional<QFuture<bool>> FConsultaServidor;
    std::optional<QFuture<QString>> FConsultaImpressora;
    QHash<QString, QAction*> FAcoes;
    QHash<QString, std::function<void()>> FExecutores;

    // Data shown.
    Infraestrutura::TConsulta FCabecalhoCupom; // memCupom
    bool FCabecalhoAberto = false;
    Infraestrutura::TConsulta FItensCupom; // qryItensCupom
    bool FItensAbertos = false;
    // The coupon the item rows were read for, and the store's revision they
    // are known to hold (-1: unknown).
    struct TItensMostrados {
        QString Venda;
        int Terminal = 0;
        QDateTime Emissao;
        int32_t Revisao = -1;
    };
    TItensMostrados FItensMostrados;
    Infraestrutura::TConsulta FItensRelidos;  // the rows a write changed, through the same view
    Infraestrutura::TConsulta FProdutosItens; // the catalogue columns of every row, through the same view
    TModeloItensCupom* FModeloItens = nullptr;

    // Timers.
    QTimer* FTimerRelogio = nullptr;
    QTimer* FTimerRetaguarda = nullptr;
    QTimer* FTimerEncerramento = nullptr;
    QTimer* FTimerRealce = nullptr;

    // Components (names of the design).
    QWidget* FCabecalho = nullptr;
    QLabel* FNomeMarca = nullptr;
    QLabel* FNomePDV = nullptr;
    QLabel* FIdentificacaoFiscal = nullptr;
    QLabel* lblECFCaixa = nullptr;
    QLabel* lblECFOperador = nullptr;
    QWidget* pnlDireita = nullptr;
    QWidget* FComandos = nullptr;
    QWidget* FTeclado = nullptr;
    TFraTecladoPDV* FTeclasTouch = nullptr;
    QLabel* pnlProdutoImagem = nullptr;
    QWidget* FTotal = nullptr;
    QLabel* lblSubTotalDescr = nullptr;
    QLabel* lblSubtotal = nullptr;
    TBotaoVisualPDV* FBotaoReceber = nullptr;
    QWidget* pnlGeral = nullptr;
    QWidget* FFaixaInfo = nullptr;
    QLabel* imgLogomarca = nullptr;
    QLabel* FTituloCupom = nullptr;
    QLabel* lblInformacao = nullptr;
    QLabel* FEmpresaCabecalho = nullptr;
    QLabel* FDocumentoCabecalho = nullptr;
    QLabel* FNFCeCabecalho = nullptr;
    QWidget* pnlProdutoValores = nullptr;
    QLabel* FRotuloConsulta = nullptr;
    QLabel* FProdutoConsulta = nullptr;
    QLabel* FInstrucaoConsulta = nullptr;
    QVector<QLabel*> FCartaoValores; // caption, value pairs of quantity, unit value, total
    QWidget* FAreaAvisoCaixa = nullptr;
    QLabel* FTituloAvisoCaixa = nullptr;
    QLabel* FDetalheAvisoCaixa = nullptr;
    QWidget* pnlDigitacao = nullptr;
    QLabel* FRotuloCodigo = nullptr;
    QLabel* FRotuloLeitor = nullptr;
    QWidget* FEntrada = nullptr;
    QLineEdit* FDigitacao = nullptr;
    TBotaoVisualPDV* FBotaoTeclado = nullptr;
    QListWidget* lstSugestoesProduto = nullptr;
    QWidget* pnlCupom = nullptr;
    QLabel* lblCliente = nullptr;
    QLabel* lblClicheEmpresa = nullptr;
    QWidget* pnlGrid = nullptr;
    TGradeVisualPDV* FGrade = nullptr;
    QLabel* FGradeSemItens = nullptr;
    QWidget* pnlSubTotal = nullptr;
    QLabel* FResumoCupom = nullptr;
    QLabel* lblVendedor = nullptr;
    QLabel* PnlAvisoCertificadoDigital = nullptr;
    QLabel* PnlAmbienteHomologacao = nullptr;
    QWidget* pnlBarraStatus = nullptr;
    QWidget* FAreaIndicadores = nullptr;
    QVector<QLabel*> FIconesIndicadores, FIndicadores, FValoresIndicadores;
    TBotaoVisualPDV* FBotaoStatus = nullptr;
    QWidget* FFaixaContexto = nullptr;
    QLabel* FSincronizacao = nullptr;
    QLabel* FEstadoCaixa = nullptr;
    QLabel* pnlDataAtual = nullptr;
    QLabel* FRelogio = nullptr;
    QLabel* lblNomeRodape = nullptr;
    QVector<TBotaoVisualPDV*> FBotoesComando;
    QVector<QAbstractButton*> FTeclas;
    QMenu* FMenuPrincipal = nullptr;
    QMenu* FMenuItem = nullptr;
    bool FInformacaoAviso = false; // lblInformacao in its notice style

    // The open status screen's lines.
    QPointer<TFrmStatusTerminal> FStatus;

    // Item entry over the records above (TelaPrincipalEntrada.cpp); the query
    // keeps the connection of the product lookup.
    void PrepararEntradaItem();
    // Prepares what the first reading runs (the lookup, the sale store's item command).
    void PrepararPrimeiraLeitura();
    std::unique_ptr<Infraestrutura::TConsulta> FConsultaProdutos;
    std::shared_ptr<Vendas::TConsultaProdutoFireDAC> FConsultaLeitura;
    std::unique_ptr<TEntradaItemCheckout> FEntradaItem;
    std::optional<QStringList> FArgumentos;
};

} // namespace Kestro::PDV::Apresentacao
