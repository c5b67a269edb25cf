#pragma once
// TDtmPDV: the central module of the checkout terminal. It owns the
// components that talk to the outside (the receipt printer, the two NF-e
// components — the interactive one and the one reserved for the fiscal
// queue — and the DANFE layouts), knows the operating mode, keeps the busy
// flags that serialise emission, offline sending and SiTef, owns the
// checkout's one sale service (VendasComerciais) and the one SiTef session,
// and reaches everything else through the records of closures the
// composition hands it (RegistrosModuloPDV.h) and the services of the
// subsystems plugged into it (ServicosExternosPDV.h).
//
// Created once by the composition on the main thread; every member runs
// there (other threads hand work over through
// TEstadoInterfacePDV::ExecutarNaThreadPrincipal). No operation runs before
// the records it reads are set; the order is the composition's.
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/FluxoCancelamentoDocumento.h"
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"
#include "cancellation/native/CancelamentoVenda.h"
#include "cancellation/native/EstornoManual.h"
#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "composition/RegistrosModuloPDV.h"
#include "composition/ServicosExternosPDV.h"
#include "composition/SessaoSiTefPDV.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "nfce/printing/ImprimirNFCe.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "nfce/corrections/ConflitoNumeracao.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"
#include "nfce/corrections/UsoComponenteNFe.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"
#include "nfce/regularization/InutilizacaoManual.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/RegularizacaoEstornoSiTef.h"
#include "printing/balanca/Balanca.h"
#include "sale/KacInStore.h"
#include "sale/PedidosVenda.h"
#include "sale/ServicoVendas.h"
#include "sale/store/VendasComerciais.h"

namespace Kestro::PDV::Impressao {
class TKacPosPrinter;
class TKacNFeDANFeESCPOS;
class TKacNFeDANFCeFortes;
class TKacNFeDANFCeFortesA4;
struct TConfiguracaoDANFE;
} // namespace Kestro::PDV::Impressao

namespace Kestro::PDV::Fiscal {
class TKacNFe;
class TKacEAD;
class TKacPAFNFCe;
class TControleInEx;
class TExportadorPAFNFCe;
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Configuracao {
class TConfigFile;
}

class QTimer;
class QWidget;

namespace Kestro::PDV::Composicao {

class TProcessamentoNFCeComercial;

class TDtmPDV {
public:
    // Creates the components; the mode is mopNaoConfigurado, the NFC-e status
    // and low-paper messages on, offline contingency off.
    explicit TDtmPDV(TServicosExternosPDV servicos = ServicosExternosPadrao());
    // Fiscal processing stopped first (print timer, scheduler), then the
    // components unlinked, the SiTef session, origins processing, the sale
    // service and its connection, the shift; nothing is left running.
    ~TDtmPDV();
    TDtmPDV(const TDtmPDV&) = delete;
    TDtmPDV& operator=(const TDtmPDV&) = delete;

    // ---- records handed over by the composition (copied whole) ----
    // Also names the day's printer and scale logs "POSPRINTER_YYYYMMDD.LOG" and
    // "BAL_YYYYMMDD.LOG" from DataCivil.
    void ConfigurarRelogio(TRelogioModuloPDV relogio);
    void ConfigurarEstadoExecucao(TEstadoInterfacePDV estado, TContadoresOciosidadePDV ociosidade);
    void ConfigurarIdentidadeEIntegracao(TIdentidadeConfiguradaPDV identidade, std::function<bool()> usaREST,
                                         std::function<bool()> permiteImagemProduto);
    // Stores both records and applies the logo option to the receipt printer;
    // a failure of the latter is shown to the operator and start-up goes on.
    void InicializarOpcoesOperacionais(TConfiguracaoImpressaoPDV impressao, TConfiguracaoCatalogoPDV catalogo);
    void ConfigurarOpcoesFiscalESiTef(TConfiguracaoFiscalPDV fiscal, TConfiguracaoSiTefPDV sitef);
    void ConfigurarContextoTerminal(TContextoTerminalPDV terminal, TConsultaCadastroFiscalPDV cadastroFiscal);
    void ConfigurarPersistenciaLocal(TPersistenciaLocalPDV persistencia);
    void ConfigurarSessaoComercial(TSessaoComercialPDV sessao);
    // Builds the cash facade from the cash closures and the shift over the shift ones.
    void ConfigurarCaixaETurno(Caixa::TDependenciasOperacoesCaixa caixa, Caixa::TDependenciasOperacoesTurno turno);
    void ConfigurarRetaguarda(
        std::function<void()> receberDados,
        std::function<void(BancoDados::TParametrosConexao& local, BancoDados::TParametrosConexao& remota)>
            capturarConexoes);
    void ConfigurarFilaFiscal(TDependenciasFilaFiscalPDV dependencias);
    // The main window's closures; all three are dropped when `dono` is destroyed.
    void VincularInterfaceFiscal(QObject* dono, std::function<bool()> cupomLegadoEmAberto,
                                 std::function<bool()> interfaceDisponivel, std::function<void()> atualizarAviso);

    // ---- mode ----
    // Run once by the database start-up: the mode from APP_TIPO of the
    // terminal row, the NFC-e configuration (in the non-fiscal mode a failure
    // of it is logged and leaves the fiscal configuration unavailable), the
    // receipt printer, and the terminal registered in TB_ECF ("NFCE" /
    // "NFISCAL"). Raises the invalid-type and registration failures.
    void InicializarPDV();
    // Clears the last reading and sets the scale from the terminal row: the
    // model, and for a model other than none the port, the watch (BAL_MONITORAR
    // "S") and the speed. A model that cannot be driven is logged and kept to
    // be told when the operator weighs (BalancaConfigurada).
    void InicializarBalanca();
    // True when a scale model is configured; raises the refusal of a model
    // that cannot be driven.
    [[nodiscard]] bool BalancaConfigurada() const;
    [[nodiscard]] Impressao::TKacBAL& Balanca() { return FBalanca; }
    [[nodiscard]] TModoOperacaoPDV ModoOperacao() const { return FModoOperacao; }
    [[nodiscard]] bool IsNFCE() const { return FModoOperacao == TModoOperacaoPDV::mopNFCe; }
    [[nodiscard]] bool ConfiguracaoFiscalDisponivel() const { return FConfiguracaoFiscalDisponivel; }
    // Non-fiscal: true; NFC-e: when the operator is asked whether to emit.
    [[nodiscard]] bool PodeAdiarTributacao() const;
    // TEF_SITEF of the terminal row is exactly "S".
    [[nodiscard]] bool PossuiTEF() const;
    // The interactive NF-e component's web-service environment is homologation.
    [[nodiscard]] bool EmHomologacao() const;

    // ---- small queries ----
    // EArgumentException "Configure o numero do caixa antes de operar." when not above 0.
    [[nodiscard]] int NumeroTerminal() const;
    // The 14 digits of the one company row; EInvalidOpException "Cadastre a
    // empresa antes de operar.", "CNPJ do estabelecimento nao configurado
    // corretamente.", "Existe mais de uma empresa cadastrada no banco do PDV.".
    [[nodiscard]] QString CNPJEstabelecimento() const;
    // Whether the local database has a company row.
    [[nodiscard]] bool EmpresaCadastrada() const;
    // The state the shop issues in (its company row's UF, "SP"); empty
    // without a company or a known state. The screens show stored moments
    // on that state's clock (NFe::MomentoNaUF).
    [[nodiscard]] QString UFEstabelecimento() const;
    [[nodiscard]] bool EmitirCupomFiscal() const;
    void SetEmitirCupomFiscal(bool valor);
    bool MostrarMsgPoucoPapel = true;
    [[nodiscard]] bool MostrarMsgNFCe() const { return FMostrarMsgNFCe; }
    void SetMostrarMsgNFCe(bool valor) { FMostrarMsgNFCe = valor; }
    [[nodiscard]] bool NFCeModoOffLine() const { return FNFCeModoOffLine; }
    // The operator's offline switch: refused to the REST integration
    // ("Integração via Webservice não permite entrada em modo off-line de
    // emissão de NFC-e"), persisted by PersistirModoOffline, logged.
    void SetNFCeModoOffLine(bool valor);
    [[nodiscard]] bool EnviandoOffLine() const { return FAndamentoFiscal.EnvioOffline; }
    void SetEnviandoOffLine(bool valor) { FAndamentoFiscal.EnvioOffline = valor; }
    [[nodiscard]] bool EmitindoComercial() const { return FAndamentoFiscal.EmissaoNFCe; }
    [[nodiscard]] bool SiTefComercialEmAndamento() const { return FProcessandoSiTefComercial; }
    QStringList BufferCupom;

    // ---- fiscal files (ModuloPDVArquivosFiscais.cpp) ----
    // Binds the EAD signer to this installation's key (the owner-only PEM
    // file whose digest /INSTALAR_CHAVE_EAD recorded; its refusals stop the
    // file being signed) and makes the row-count control of the fiscal tables
    // with this installation's salt. Run once by the database start-up,
    // before the database is opened; EArquivo when the credentials file
    // cannot be written.
    void VincularAssinatura(Configuracao::TConfigFile& config);
    // The EAD signer of the fiscal files.
    [[nodiscard]] Fiscal::TKacEAD& EAD() { return *FEAD; }
    // The PAF-NFC-e component of the complementary XML.
    [[nodiscard]] Fiscal::TKacPAFNFCe& KacPAFNFCe() { return *FPAFNFCe; }
    // Null until VincularAssinatura; shared with the writers of the watched tables.
    [[nodiscard]] const std::shared_ptr<const Fiscal::TControleInEx>& ControleInEx() const { return FControleInEx; }
    void ConfigurarControleInEx(std::shared_ptr<const Fiscal::TControleInEx> controle);
    // The PAF-NFC-e component: its log lines go to the rolling log and it
    // signs with the interactive NF-e component's settings and certificate.
    void ConfigurarKacPAFNFCe();
    // The signed complementary XML beside a PAF text file (its name + ".xml",
    // generated now by the module's clock); false, and nothing written,
    // outside NFC-e mode or without the file. The signer's failures pass.
    bool GravarXMLComplementar(const QString& arquivo);
    // The PAF-NFC-e register file writer over the ARQUIVOS folder, signing
    // with the EAD; null until InicializarOpcoesOperacionais made it.
    [[nodiscard]] Fiscal::TExportadorPAFNFCe* ExportadorPAFNFCe() const { return FExportadorPAFNFCe.get(); }
    // The fiscal menu, modally (F2 and the dialogs' "Menu Fiscal"): the
    // register and identified-sales files of this terminal. Outside NFC-e
    // mode "Configure o modo do PDV antes de abrir o menu fiscal." is shown
    // and the call ends in a silent EAbort, as any other failure shown there.
    void ExibirMenuFiscalNFCe(QWidget* proprietario);
    // Santa Catarina only. The state's signed file of the days from `inicio`
    // to `fim` (whole days; an invalid bound: from the data) with the stock of
    // `produtos` (empty: all), written in ARQUIVOS; its full name in
    // `arquivo`. Holds the emission flag meanwhile; refused while an emission
    // or offline sending runs.
    void ExportarRegistrosSC(const QDateTime& inicio, const QDateTime& fim, const QList<int>& produtos,
                             QString& arquivo);
    // The payment-day proof panel of this terminal (main thread, not busy).
    void AnalisarDiaPagamentosAntigos();
    // The reconciliation panel of the terminal's NFC-e, over a connection of
    // its own; "Analise exige thread da interface", "Identifique o operador
    // para consultar a conciliacao financeira", "Aguarde o processamento
    // fiscal ou bancario". The supervisor's release confirms the end of a
    // query left started.
    void AnalisarConciliacaoFinanceira(const std::function<bool()>& validarSupervisor);

    // ---- what the module owns ----
    [[nodiscard]] const std::shared_ptr<Impressao::TKacPosPrinter>& PosPrinter() const { return FPosPrinter; }
    [[nodiscard]] Fiscal::TKacNFe& KacNFe() { return *FNFe; }
    [[nodiscard]] Fiscal::TKacNFe& KacNFeFila() { return *FNFeFila; }
    [[nodiscard]] const Caixa::TMovimentacoesCaixaPDV& MovimentacoesCaixa() const { return FMovimentacoesCaixa; }
    [[nodiscard]] Caixa::TMovimentacoesCaixaPDV& MovimentacoesCaixa() { return FMovimentacoesCaixa; }
    // Null until ConfigurarCaixaETurno.
    [[nodiscard]] Caixa::TTurno* Turno() const { return FTurno.get(); }
    // The checkout's sale service, built on first use over a connection of its
    // own; a failed build leaves nothing behind and is tried again next time.
    [[nodiscard]] Vendas::TServicoVendas& VendasComerciais();
    // The sale service when it was built already (never builds it).
    [[nodiscard]] Vendas::TServicoVendas* VendasComerciaisCriadas() const { return FServicoComercial.get(); }
    // The connection the sale service works on (builds the service when needed).
    [[nodiscard]] BancoDados::TConexao& ConexaoComercial();
    // The background state of the sale's NFC-e on the commercial connection:
    // its text and whether nothing more happens by itself / the checkout may go on.
    [[nodiscard]] QString SituacaoEmissaoEmSegundoPlano(const QString& venda, bool& finalizado, bool& liberado);
    // The same text and Finalizado, for the notice after a concluded sale.
    [[nodiscard]] QString SituacaoEmissaoEmSegundoPlano(const QString& venda, bool& finalizado);

    // ---- fiscal and origins processing ----
    // Start the scheduler the build has (logged once when it has none).
    void IniciarProcessamentoOrigens();
    // Only for an NFC-e terminal (or a non-fiscal one whose fiscal
    // configuration works, for what it issued before), and in the local
    // validation mode only with PDV_VALIDACAO_FILA_FISCAL=1 in homologation:
    // the rate guard's lock row, the fiscal scheduler and the print timer.
    void IniciarProcessamentoFiscal();
    void SolicitarParadaProcessamentoOrigens();
    // The print timer goes first in both.
    void SolicitarParadaProcessamentoFiscal();
    // Stops and frees the scheduler (waits for its thread).
    void PararProcessamentoOrigens();
    void PararProcessamentoFiscal();
    [[nodiscard]] bool ProcessamentoOrigensEncerrado() const;
    [[nodiscard]] bool ProcessamentoFiscalEncerrado() const;
    [[nodiscard]] bool ProcessamentoFiscalEmAndamento() const;
    [[nodiscard]] QString ErroProcessamentoFiscal() const;
    void SolicitarProcessamentoFiscal();

    // ---- NFC-e printing ----
    // A sale's NFC-e under a print reservation, on the commercial connection
    // and the interactive component; "Aguarde o processamento fiscal em
    // andamento" while an emission or offline sending runs, EImpressaoNFCe
    // unless the print was confirmed.
    void ImprimirNFCeComercial(const QString& venda, bool reimpressao);
    // The DANFE of a corrected legacy NFC-e, once its correction is authorised.
    void ImprimirCorrecaoLegada(const QString& correcao, bool reimpressao);
    // The print timer's tick (2000 ms, main thread): while the terminal is
    // free and no sale or legacy coupon is open, the first pending print of
    // the terminal, then the window's fiscal notice; a failure is logged as
    // "Impressao NFC-e pendente: ..." and never shown.
    void TimerImpressaoComercial();
    // Null while the fiscal processing is stopped.
    [[nodiscard]] QTimer* TimerImpressao() const { return FTimerImpressaoComercial.get(); }
    // The context of the DANFE proofs on their way (see FConferenciasImpressao).
    [[nodiscard]] QObject* ConferenciasImpressao() const { return FConferenciasImpressao.get(); }

    // ---- operational wiring ----
    // The SiTef environment and library folder of the settings.
    struct TOpcoesSiTef {
        TAmbienteSiTef Ambiente = TAmbienteSiTef::ambNaoDefinido;
        QString DiretorioDLL;
    };
    TOpcoesSiTef OpcoesSiTefComercial();
    // EArgumentException "SiTef nao habilitado neste terminal" unless TEF_SITEF is "S".
    TConfiguracaoSessaoSiTef ConfiguracaoSiTefComercial(TAmbienteSiTef ambiente, const QString& diretorioDLL);
    // Main thread only (EConciliacaoSiTef "Prepare a sessao SiTef na thread
    // da interface"); the one session, refused when its route changed.
    ISessaoSiTef& PrepararSessaoSiTefComercial(TAmbienteSiTef ambiente, const QString& diretorioDLL);
    // One checkout run of a SiTef card payment whose request is bound to the
    // session's route: the operator's screens bound to the session for the
    // run (the supervisor through AutorizarSupervisorTEF), the library
    // initialised on demand, the authorizer, finaliser and the receipt
    // printer (cutting after each copy) over the session, the checkout over
    // the module's connection and sale service; an approved payment then has
    // its CliSiTef response marked as confirmed. EConciliacaoSiTef "Pagamento
    // SiTef exige thread da interface", "Pagamento SiTef em andamento";
    // SiTefComercialEmAndamento for the whole run.
    Pagamentos::TResultadoProcessamentoPagamento
    ExecutarCheckoutSiTefComercial(const Pagamentos::TPedidoPagamento& pedido, int operador, TAmbienteSiTef ambiente,
                                   const QString& diretorioDLL);
    // The payment screen's card payment, in three calls: OpcoesSiTefComercial,
    // PrepararPedidoSiTefComercial, ProcessarPagamentoSiTefComercial.
    // The request bound to the session's route (the library initialised on
    // demand, the next fiscal document number when none is given, store,
    // SiTef terminal and index completed); nothing written but the document
    // number. "Pagamento SiTef em andamento", "Pedido SiTef pertence a outro
    // terminal", the intermediary's refusal; simulated transports
    // "Simulacao exige SiTef em homologacao".
    Pagamentos::TPedidoPagamento
    PrepararPedidoSiTefComercial(const TEF::TDadosPedidoSiTef& novo, TAmbienteSiTef ambiente,
                                 const QString& diretorioDLL,
                                 const Vendas::TIdentidadeIntermediadorPagamento& intermediador);
    // Starts or resumes (somenteRetomada: only an attempt already started,
    // under the sale's operator) one SiTef payment: created ones revalidated
    // and run, started ones without authorization recovered from the response
    // files or undone in CliSiTef ("SITEF_NAO_CONFIRMAR:"), authorized ones
    // printed and confirmed, approved ones only get their backups marked.
    // Guards before anything is written: "Pagamento SiTef exige thread da
    // interface", "Pagamento SiTef em andamento", "Identifique o operador
    // antes do pagamento", "Pagamento pertence a outro terminal", the route
    // ("Configuracao SiTef diverge da rota persistida; exige conciliacao"),
    // "Retomada automatica exige tentativa SiTef ja iniciada", "Impressora
    // possui texto pendente". SiTefComercialEmAndamento for the whole run.
    Pagamentos::TResultadoProcessamentoPagamento
    ProcessarPagamentoSiTefComercial(const Pagamentos::TPedidoPagamento& pedido, TAmbienteSiTef ambiente,
                                     const QString& diretorioDLL, bool somenteRetomada);
    // The pending check of a sale in payment: its one started SiTef payment
    // resumed, then the operator's text (empty when nothing is pending);
    // semPendencias when the library holds nothing for its document. With
    // none started, a confirmed payment whose response file a killed process
    // left unmarked is marked now ("Pagamento SiTef recuperado e confirmado...").
    QString VerificarPagamentoSiTef(const QString& venda, bool& semPendencias);
    // The start-up's notice of concluded sales of this terminal whose card
    // reversal is open, or whose card is refunded while their NFC-e
    // cancellation order is open (one line each; empty when none); nothing
    // is resumed.
    QString EstornosSiTefPendentesDeVendasConcluidas();
    // What the closing of an attempt as not charged and the regularisation ask the operator.
    struct TPerguntasSiTefPendente {
        std::function<bool()> ConfirmarSemCobranca;
        // The acquirer's reference for the document and SiTef terminal; false when refused.
        std::function<bool(const QString& documento, const QString& terminalSiTef, QString& referencia)>
            PerguntarReferencia;
        // The acquirer's answer for a confirmation the library cannot prove
        // (1 charged, 0 not charged, -1 refused) and its reference.
        std::function<int(const QString& documento, const QString& terminalSiTef, QString& referencia)>
            PerguntarCobranca;
    };
    // Closes a started attempt without authorization as not charged
    // ("SITEF_SEM_COBRANCA:", epRecusado) after the pending check answered
    // semPendencias; the supervisor always asked (ValidarSupervisorTEF).
    // False when it does not qualify or anything was refused.
    bool RegistrarSemCobrancaSiTefComercial(const QString& venda, const QString& pagamento, bool semPendencias,
                                            const TPerguntasSiTefPendente& perguntas);
    // The supervised regularisation of an attempt whose confirmation was cut
    // off ("CONFIRMANDO"), offered after the pending message: the library's
    // count decides between one more confirmation and the acquirer's answer
    // (PerguntarCobranca with its reference). False when refused or when the
    // count proves nothing; EConciliacaoSiTef "Regularizacao SiTef exige
    // confirmacao interrompida". A started attempt never authorized, whose
    // only trace is the pending query's entry or a safety copy without the
    // card's fiscal data, is undone instead (with the supervisor;
    // DesfazerTentativaSomente130SiTef); one the library no longer lists is
    // closed as not charged (ConfirmarSemCobranca, PerguntarReferencia, the
    // supervisor) and its entry removed (EncerrarSomente130SemPendenciaSiTef).
    bool RegularizarPagamentoSiTefComercial(const QString& venda, const QString& pagamento,
                                            const TPerguntasSiTefPendente& perguntas);
    // Cancels the sale left open in the earlier movement day; its text or empty.
    QString CancelarVendaDaVirada(int terminal, const QDate& dataMovimento, const QDate& dataAtual);
    void AtualizarCadastrosNaBusca();
    // The supervisor's name, empty when not authorised.
    QString AutorizarSupervisorTEF();
    bool SiTefSimulado();
    // "Estorno exige thread da interface", "Aguarde o processamento fiscal ou bancario em andamento".
    void ValidarInterfaceParaEstorno() const;
    [[nodiscard]] TContextoEmissaoPDV ContextoEmissaoPDV(TEmitenteNFCe emitente) const;
    void PersistirModoOffline(bool ativar);
    // The sale's NFC-e through the fiscal queue's single-sale step on the
    // commercial connection, under the module's busy flags (refused with
    // "Aguarde o processamento fiscal em andamento" while one runs).
    Fiscal::TResultadoProcessamentoNFCe ProcessarNFCeComercial(const QString& venda, bool somenteConsulta = false,
                                                               bool regularizarSelecionada = false);
    // The same step for the maintenance: with `autorizar` (the supervisor's
    // code, 0 refuses) a query that finds the stored XML unsendable re-signs it.
    Fiscal::TResultadoProcessamentoNFCe
    ProcessarNFCeManutencao(const QString& venda, bool somenteConsulta, bool regularizarSelecionada,
                            const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar);

    // The fiscal snapshot text of a product for an item; empty when the
    // taxation may wait (a non-fiscal terminal, or an item whose fiscal data is
    // incomplete while the terminal defers it).
    QString CapturarFiscalItem(int32_t produto, const QString& codigo);
    // The product's fiscal snapshot for the sale date, on the commercial
    // connection with the terminal's CFOPs and state; its refusals reach the caller.
    [[nodiscard]] Fiscal::TProdutoFiscalNFCe CapturarFiscalVenda(int32_t produto, const QString& ean,
                                                                 bool usarRetaguardaRTC);
    // The weighed-goods label mask: the catalogue's, else the terminal's, else "2CCCCTTTTTTTD".
    [[nodiscard]] QString MascaraEtiquetaBalanca() const;
    // Gives the label decoder the mask of MascaraEtiquetaBalanca (main thread).
    void ConfiguraCodificacaoEtiquetaBalanca();
    // The weighed-goods label decoder; its unit price is the catalogue's,
    // read on a local connection of its own at each label (main thread).
    [[nodiscard]] Vendas::TKacInStore& DecodificadorEtiquetas() { return FEtiquetas; }
    // The payment intermediaries register, over a local connection of its own.
    void ManterIntermediadores();
    // The receipt of a sale the terminal issues no NFC-e for, on the receipt
    // printer; a cancelled non-fiscal sale prints from its preserved snapshot
    // (EVenda "Fotografia comercial da venda nao encontrada", "... foi
    // alterada", "... pertence a outra venda").
    void ImprimirComprovanteRetaguarda(const Vendas::TDadosVenda& dados);

    // The NF-e components configured again for NFC-e (the fiscal scheduler
    // stops meanwhile); the fiscal availability follows the answer.
    void ConfigurarNFe();

    // ---- legacy NFC-e (the coupon table) ----
    // Every use of the interactive NF-e component here and in the corrections
    // below takes the one guard: the interface thread, no emission, offline
    // sending or SiTef running ("Aguarde o processamento fiscal em
    // andamento"), the component left without documents on every exit.
    // Inside ExecutarOperacaoNFCeLegada the wrapper holds it for them.
    [[nodiscard]] Fiscal::TStatusServicoNFCe ConsultarStatusServicoNFCe();
    // Runs `consultar` holding the offline-sending flag.
    void ExecutarOperacaoNFCeLegada(const std::function<void()>& consultar);
    void PrepararXMLConsultaLegada(const Fiscal::TCupomLegadoConsulta& cupom,
                                   const std::function<QString()>& selecionarArquivo,
                                   const std::function<void()>& aoRestaurar);
    [[nodiscard]] Fiscal::TDocumentoFiscal IdentidadeParaRecuperarXMLLegado(const Fiscal::TCupomLegadoConsulta& cupom);
    [[nodiscard]] Fiscal::TIdentidadeCopiaXMLLegada ConferirCopiaXMLLegada(const Fiscal::TDocumentoFiscal& documento,
                                                                           const Fiscal::TCupomLegadoConsulta& cupom,
                                                                           const QString& xml);
    void ImportarXMLCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, const QString& arquivo);
    [[nodiscard]] QString BuscarCopiaLocalXMLLegado(const Fiscal::TCupomLegadoConsulta& cupom, QString& arquivo);
    [[nodiscard]] bool RestaurarXMLDeArquivos(const Fiscal::TCupomLegadoConsulta& cupom);
    [[nodiscard]] bool RestaurarXMLDoJournal(const Fiscal::TCupomLegadoConsulta& cupom);
    [[nodiscard]] Fiscal::TRetornoFiscal ConsultarCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, bool enviar,
                                                              bool completarProtocolo);
    [[nodiscard]] Fiscal::TRetornoFiscal ReassinarCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom);
    [[nodiscard]] Fiscal::TRetornoFiscal ExecutarComunicacaoCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom,
                                                                        bool enviar, bool completarProtocolo,
                                                                        bool reassinar);
    // 0 for a key that is not an NFC-e of this establishment (never asked) or without an answer.
    [[nodiscard]] int ConsultarSituacaoChaveLegada(const QString& chave);
    [[nodiscard]] Fiscal::TVinculoCupom BuscarConciliacaoCupom(const Fiscal::TCupomLegadoConsulta& cupom);
    void RegistrarConciliacaoCupom(const Fiscal::TCupomLegadoConsulta& cupom, const Fiscal::TVinculoCupom& vinculo);

    // On the stored XML of a legacy coupon, under the legacy guard: its
    // QR-code address, the component's rule check (empty when clean), its
    // DANFE on the configured printer and as PDF (graphic A4) in a folder.
    [[nodiscard]] QString LerQRCodeNFCeLegada(const std::function<QString()>& lerXML);
    [[nodiscard]] QString ValidarRegrasXMLNFCe(const std::function<QString()>& lerXML);
    void ImprimirDANFELegado(const std::function<QString()>& lerXML);
    QString ExportarDANFELegadoPDF(const QString& pasta, const std::function<QString()>& lerXML);
    // The QR address of the component's tables for the key's state and this
    // terminal's environment; empty for a key that is not 44 digits.
    [[nodiscard]] QString EnderecoQRCodeNFCe(const QString& chave);

    // ---- manual voiding of NFC-e numbers ----
    // Runs or resumes one request of the register on the interactive NF-e
    // component (its gateway also reads answers, its validator also builds
    // the XML); `garantirNumeracao` runs before the first preparation.
    // EInvalidOpException "Adaptadores da inutilizacao manual indisponiveis".
    Fiscal::TInutilizacaoManual
    ProcessarInutilizacaoManual(const QString& id, std::shared_ptr<Fiscal::IRegistroInutilizacaoManual> registro,
                                const Fiscal::TContextoInutilizacaoManual& contexto,
                                std::function<QString()> gerarIdentidade,
                                std::function<void(const Fiscal::TPedidoInutilizacaoManual&)> garantirNumeracao);

    // ---- commercial NFC-e cancellation and manual refunds ----
    // Each on the interface thread only ("Cancelamento exige thread da
    // interface"; the refunds "Estorno exige thread da interface") and
    // refused while an emission, offline sending or SiTef runs ("Aguarde o
    // processamento fiscal ou bancario em andamento").
    // The sale's request; an empty ID when it has none.
    [[nodiscard]] Fiscal::TPedidoCancelamentoNFCe LocalizarCancelamentoComercial(const QString& venda);
    // A new request (fresh GUID, this terminal, the current operator); the register decides on a second one.
    [[nodiscard]] Fiscal::TPedidoCancelamentoNFCe SolicitarCancelamentoComercial(const QString& venda,
                                                                                 const QString& justificativa);
    // One step of the sale's cancellation through the coordinator on the
    // interactive component, under the emission flag (the component left
    // without documents or events on every exit): SiTef payments final
    // first, the event prepared, sent or queried, the confirmation linked to
    // the sale, the sale cancelled once every payment is final. With
    // `imprimir` the call that sees the confirmation prints its receipt
    // through the DANFE (a failure in ErroImpressao).
    [[nodiscard]] Cancelamento::TResultadoCancelamentoVenda ProcessarCancelamentoComercial(const QString& pedido,
                                                                                           bool imprimir);
    // The web service's entry from any thread: run on the main thread, never printing.
    [[nodiscard]] Cancelamento::TResultadoCancelamentoVenda CancelarNFCeREST(const QString& pedido);
    // The operator's line about the request's newest 100 answers.
    [[nodiscard]] QString DiagnosticoCancelamentoComercial(const QString& pedido);
    // The sale as preserved when its fiscal cancellation was linked
    // ("Venda nao vinculada ao cancelamento neste terminal").
    [[nodiscard]] Vendas::TDadosVenda OrigemVendaParaEstorno(const QString& venda);
    // The manual refund of a payment of a linked sale, with the identified operator.
    [[nodiscard]] Cancelamento::TEstornoManual CarregarEstornoManualComercial(const QString& venda,
                                                                              const QString& pagamento);
    Cancelamento::TEstornoManual SolicitarEstornoManualComercial(const QString& venda, const QString& pagamento);
    Cancelamento::TEstornoManual ConfirmarEstornoManualComercial(const QString& venda, const QString& pagamento,
                                                                 const QString& comprovante);
    // The stored receipt copies of a SiTef payment of this terminal's sale
    // (estorno: of its reversal), ordered by via. EConciliacaoSiTef "Informe
    // a venda dos comprovantes", "Selecione a venda dos comprovantes" (not the
    // selected sale, unless the reversal copies of a cancelled or concluded
    // sale with its cancellation link), "Venda de outro terminal", "Pagamento
    // nao permite reimprimir comprovante SiTef".
    std::vector<TEF::TComprovanteSiTef> ComprovantesSiTefComerciais(const QString& venda, const QString& pagamento,
                                                                    bool estorno);
    // One copy (1 customer, 2 store) printed again on the receipt printer as
    // the operator's reprint; the copy's state as the store ends it. Main
    // thread only ("Reimpressao exige thread da interface"), "Pagamento SiTef
    // em andamento", "Identifique o operador", "Via SiTef nao disponivel";
    // SiTefComercialEmAndamento while it prints.
    TEF::TSituacaoViaSiTef ReimprimirSiTefComercial(const QString& venda, const QString& pagamento, int via,
                                                    bool estorno);
    // The SiTef administration window, outside a sale: its operations listed,
    // the CliSiTef administrative menu opened (journaled; every copy of a
    // concluded operation printed), an operation regularised (closed when its
    // stored answer proves it, else released by a supervisor with the
    // acquirer's reference) and copies printed. EInvalidOpException
    // "Administracao SiTef exige a thread da interface", "Aguarde a operacao
    // em andamento", "Conclua ou cancele a venda antes da administracao
    // SiTef", "Identifique o operador"; SiTefComercialEmAndamento while the
    // window is open. Inside it: "Existe operacao administrativa pendente.
    // Confira o resultado antes de iniciar outra.", "Operacao de outro
    // terminal", "Contexto administrativo mudou; confira a operacao original".
    void AdministrarTEF();
    // One copy of an operation of this terminal through its print
    // reservation; anything but a confirmed copy raises "Via nao confirmada.
    // Confira o papel e a situacao antes de solicitar reimpressao.".
    void ImprimirAdministracaoSiTef(const QString& id, int via, bool reimpressao);
    // The reversal of one SiTef payment of a sale, journaled on the payment
    // before each library call and resumed from its phase; both reversal
    // copies print before the confirmation. Guards in order: "Estorno exige
    // thread da interface", "Operacao SiTef em andamento", "Informe a venda
    // do estorno", "Identifique o operador", "Aguarde o processamento
    // fiscal", "Estorno exige pagamento aberto ou venda concluida deste
    // terminal", "Estorno exige pedido de cancelamento da NFC-e", "Selecione
    // a venda do estorno", "Pagamento nao permite estorno SiTef". The payment
    // as it stands afterwards (epCancelado once reversed).
    Vendas::TPagamentoVenda EstornarSiTefComercial(const QString& venda, const QString& pagamento,
                                                   const QString& motivo);
    // The supervised regularisation of a reversal left "FINALIZANDO" or
    // started without an answer (TEF::RegularizarEstornoSiTef over this
    // terminal's session); true when the payment ends epCancelado, false
    // also when it ends epAprovado with no refund. `desfeita`, when given:
    // whether a pending reversal was undone at the library.
    // "Estorno exige thread da interface", "Operacao SiTef em andamento".
    bool RegularizarEstornoSiTefComercial(
        const QString& venda, const QString& pagamento,
        const std::function<bool(const TEF::TSolicitacaoCancelamentoSiTef& solicitacao, bool semResposta,
                                 TEF::TEstornoNaAdquirente& adquirente)>& perguntarAdquirente,
        bool* desfeita = nullptr);
    // EstornarSiTefComercial where an operator runs it (the reversal dialog,
    // the cancellation windows): a reversal the run refuses to resume
    // (TEF::EEstornoInterrompidoSiTef) is offered its supervised
    // regularisation on the spot, the acquirer's report asked on screen; a
    // refusal of the offer, or a regularisation that does not close it,
    // raises the run's refusal again; one that ends it with no refund (the
    // payment approved again) raises TEF::MensagemEstornoEncerradoSemDevolucao
    // when it undid the library's pending reversal, else
    // TEF::MensagemEstornoEncerradoSemPendencia.
    Vendas::TPagamentoVenda EstornarOuRegularizarSiTefComercial(const QString& venda, const QString& pagamento,
                                                                const QString& motivo);

    // ---- the document of this terminal by its legacy coupon key ----
    // A sale being edited or paid cancelled at once (and cleared from the
    // main window when it is the one selected there), a concluded sale
    // through its NFC-e cancellation order with the receipt printed, a
    // legacy document through its historic order and commercial conclusion.
    // On the interface thread, refused while an emission, offline sending or
    // SiTef runs ("Aguarde o processamento em andamento"), for another
    // terminal or outside NFC-e mode ("Selecione documento deste terminal
    // NFC-e") and with no operator ("Identifique o operador").
    [[nodiscard]] Cancelamento::TResultadoCancelamentoDocumento
    CancelarDocumento(int terminal, const QDateTime& emissao, const QString& motivo);

    // ---- historic NFC-e cancellation (a coupon only the legacy tables hold) ----
    // The order of this terminal's legacy NFC-e of that emission, on the
    // interface thread ("Cancelamento exige thread da interface"), in NFC-e
    // mode and for this terminal ("Selecione uma NFC-e deste terminal"): the
    // existing one (its justification unchangeable), or the document
    // preserved with the current operator and, with a justification, a new
    // order; a blank justification only preserves (an empty order ID).
    [[nodiscard]] Cancelamento::TPedidoCancelamentoHistorico
    PedidoCancelamentoHistorico(int terminal, const QDateTime& emissao, const QString& justificativa);
    // One run of the order's fiscal side on the interactive component under
    // the emission flag (the component left without documents or events):
    // origins, status query, event prepared and sent, or the next attempt.
    // "Cancelamento historico exige modo NFC-e"; refused off the interface
    // thread and while an emission, offline sending or SiTef runs.
    [[nodiscard]] Cancelamento::TResultadoCancelamentoHistorico ProcessarCancelamentoHistorico(const QString& pedido);
    // The money and the conclusion of an order of this terminal, each on the
    // interface thread ("Devolucao exige thread da interface"), never while
    // an emission, offline sending or SiTef runs, and only for an order of
    // this terminal, establishment and environment ("Conciliacao exige modo
    // NFC-e", "Conciliacao pertence a outro contexto"); the current operator
    // signs each step.
    [[nodiscard]] Cancelamento::TSituacaoConclusaoHistorica SituacaoConclusaoHistorica(const QString& pedido);
    Cancelamento::TConclusaoHistorica ConcluirCancelamentoHistorico(const QString& pedido);
    [[nodiscard]] Cancelamento::TSelecaoDevolucaoHistorica SelecaoDevolucaoHistorica(const QString& pedido);
    Cancelamento::TDevolucaoHistorica SolicitarDevolucaoHistorica(const QString& id, const QString& pedido,
                                                                  int finalizadora,
                                                                  Cancelamento::TMeioDevolucaoHistorica meio);
    // Confirmed with its proof, or given up with it as the reason ("Devolucao
    // pertence a outro pedido").
    Cancelamento::TDevolucaoHistorica ConcluirDevolucaoHistorica(const QString& pedido, const QString& id,
                                                                 const QString& comprovante, bool confirmar);
    // Over the route of the terminal's SiTef session ("Conciliacao exige
    // thread da interface").
    [[nodiscard]] Cancelamento::TSelecaoConciliacaoHistorica SelecaoConciliacaoHistorica(const QString& pedido);
    Cancelamento::TConciliacaoTEFHistorica ConciliarTEFHistorico(const QString& pedido, const QString& nsu,
                                                                 const QString& administracao, int finalizadora);
    // Whether the coupon has a historic cancellation order (with
    // `somentePreparado`, one whose event was prepared).
    [[nodiscard]] bool CupomTemCancelamentoHistorico(int terminal, const QDateTime& emissao, bool somentePreparado);

    // ---- the sale's fiscal documents ----
    // The document of a sale of this terminal (EDocumentoFiscal "Documento
    // fiscal fora do contexto da venda", "Documento fiscal pertence a outra venda").
    [[nodiscard]] Fiscal::TDocumentoFiscal CarregarDocumentoNFCeComercial(const QString& venda,
                                                                          const QString& documento);
    // The sale's main document ("Venda sem documento fiscal preparado", "Documento principal ambiguo").
    [[nodiscard]] Fiscal::TDocumentoFiscal DocumentoPrincipalNFCeComercial(const QString& venda);

    // ---- sale maintenance ----
    // Back to item editing after the sale's SiTef payments were reversed; the
    // supervisor asked at most once, only when a reversal is needed.
    Vendas::TDadosVenda RetornarItensComercial(const QString& venda, const QString& comando, const QString& motivo,
                                               bool exigirSupervisor);
    Vendas::TDadosVenda ReabrirAntesEnvioComercial(const Vendas::TPedidoReaberturaVenda& pedido, bool exigirSupervisor);
    // The supervisor's decision on a numbering conflict: an identified
    // operator and a validated supervisor for every action.
    void TratarConflitoNumeracaoNFCe(const QString& venda, Fiscal::Correcoes::TAcaoConflitoNumeracao acao,
                                     const QString& motivo);

    // ---- tax review and corrections of rejected NFC-e ----
    // A legacy coupon rejected for its totals: nothing for a coupon with a
    // protocol; otherwise the original checked, queried (only a 217 goes on),
    // its totals recomputed, re-signed and stored as "REVISAO_TOTAIS_XML".
    void RevisarTotaisCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, const std::function<void()>& aoGravar,
                                  const std::function<void()>& aoConfirmarAutorizacao);
    [[nodiscard]] Fiscal::TDocumentoFiscal
    DocumentoParaRevisaoTributariaLegada(const Fiscal::TCupomLegadoConsulta& cupom);
    // The proposal for a treatable legacy rejection (CRT 180/386, taxation 382/778/806); nothing written.
    [[nodiscard]] Fiscal::Correcoes::TRevisaoCFOPLegado
    ExaminarTributacaoLegada(const Fiscal::TCupomLegadoConsulta& cupom);
    // The confirmed proposal applied through the audited restoration; refused
    // when the proposal recomputed now differs from `conferida`.
    void CorrigirTributacaoLegada(const Fiscal::TCupomLegadoConsulta& cupom, const QString& motivo,
                                  const Fiscal::Correcoes::TRevisaoCFOPLegado& conferida);
    // The audited correction of a rejected legacy offline NFC-e.
    [[nodiscard]] Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe
    CorrigirTotaisNFCeLegada(const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido,
                             const Fiscal::TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                             const QString& chaveSelecionada);
    // The card-data examination of a sale's NFC-e rejected with 392; `evidencia`
    // empty on every refusal. The comparison with the SiTef transaction is not
    // in this build: after its checks it raises "... indisponivel nesta versao".
    [[nodiscard]] QString ExaminarPagamento392(const QString& venda, QString& evidencia);
    // The classification proposal of a sale's NFC-e rejected for NCM or CEST (778/806).
    [[nodiscard]] Fiscal::Correcoes::TRevisaoCFOPLegado ExaminarClassificacaoNFCeComercial(const QString& venda);
    // The legacy correction document of that coupon (empty when none).
    [[nodiscard]] QString BuscarCorrecaoOfflineLegada(int terminal, const QString& chave, const QString& xml,
                                                      const QDateTime& emissao);
    // The audited totals correction of the sale's rejected NFC-e: interface
    // thread, nothing busy, the operator of the request; the document of this
    // establishment and environment.
    [[nodiscard]] Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe
    CorrigirTotaisNFCeComercial(const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido);

    // ---- receipt printer ----
    // From the terminal row (in local validation mode, the file beside the executable).
    void ConfigurarPosPrinter();
    // The DANFE layout the interactive component prints with (tags on the
    // receipt printer, or the graphic 80 mm / A4 page), from the terminal's settings.
    void ConfigurarDANFE(const Impressao::TConfiguracaoDANFE& configuracao);

    // ---- what the window's records read ----
    [[nodiscard]] const TEstadoInterfacePDV& EstadoInterface() const { return FEstadoInterface; }
    [[nodiscard]] const TRelogioModuloPDV& Relogio() const { return FRelogio; }
    [[nodiscard]] const TContextoTerminalPDV& Terminal() const { return FTerminal; }
    [[nodiscard]] const TConsultaCadastroFiscalPDV& CadastroFiscal() const { return FCadastroFiscal; }
    [[nodiscard]] const TPersistenciaLocalPDV& PersistenciaLocal() const { return FPersistenciaLocal; }
    [[nodiscard]] const TSessaoComercialPDV& SessaoComercial() const { return FSessaoComercial; }
    [[nodiscard]] const TConfiguracaoImpressaoPDV& ConfigImpressao() const { return FConfigImpressao; }
    [[nodiscard]] const TConfiguracaoCatalogoPDV& ConfigCatalogo() const { return FConfigCatalogo; }
    [[nodiscard]] const TConfiguracaoFiscalPDV& ConfigFiscal() const { return FConfigFiscal; }
    [[nodiscard]] const TConfiguracaoSiTefPDV& ConfigSiTef() const { return FConfigSiTef; }
    [[nodiscard]] const TIdentidadeConfiguradaPDV& Identidade() const { return FIdentidadeConfigurada; }
    [[nodiscard]] const TContadoresOciosidadePDV& Ociosidade() const { return FContadoresOciosidade; }
    [[nodiscard]] const TDependenciasFilaFiscalPDV& FilaFiscal() const { return FFilaFiscal; }
    [[nodiscard]] bool IntegracaoConfigurada() const { return FUsaREST && FPermiteImagemProduto; }
    [[nodiscard]] bool UsaREST() const { return FUsaREST && FUsaREST(); }
    [[nodiscard]] bool PermiteImagemProduto() const { return FPermiteImagemProduto && FPermiteImagemProduto(); }
    [[nodiscard]] bool CupomLegadoEmAberto() const;
    [[nodiscard]] bool InterfaceFiscalDisponivel() const;

private:
    friend class TFluxoCancelamentoDocumentoPDV;
    void AtualizarRegistroTerminal(TModoOperacaoPDV modo);
    // The operation under the component's guard (flag by use), or directly
    // when the exclusive legacy wrapper already holds it.
    void UsarComponenteNFe(Fiscal::Correcoes::TUsoNFe uso, const std::function<void()>& operacao);
    template <typename F>
    auto ComComponenteNFe(Fiscal::Correcoes::TUsoNFe uso, F&& f) {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            UsarComponenteNFe(uso, f);
        } else {
            std::optional<R> r;
            UsarComponenteNFe(uso, [&] { r.emplace(f()); });
            return std::move(*r);
        }
    }
    // A cancellation's hold on the component: the emission flag for the whole
    // operation, documents and events cleared before and after.
    void UsarComponenteCancelamento(const Fiscal::Correcoes::TMensagensUsoNFe& mensagens,
                                    const std::function<void()>& operacao);
    template <typename F>
    auto ComComponenteCancelamento(const Fiscal::Correcoes::TMensagensUsoNFe& mensagens, F&& f) {
        std::optional<decltype(f())> r;
        UsarComponenteCancelamento(mensagens, [&] { r.emplace(f()); });
        return std::move(*r);
    }
    [[nodiscard]] Fiscal::TOperacoesNFCeLegada& OperacoesLegadas();
    void ExigirInterfaceCancelamento() const;
    // The historic order loaded and proven to belong to this terminal's context.
    Cancelamento::TPedidoCancelamentoHistorico ValidarContextoPedidoHistorico(const QString& pedido);
    // The interface and busy checks of a money step, then the context.
    Cancelamento::TPedidoCancelamentoHistorico ValidarOperacaoHistorica(const QString& pedido,
                                                                        const QString& foraDaInterface);
    // The SiTef route a reconciliation of this terminal is bound to.
    QString RotaSiTefHistorica(const QString& pedido);
    [[nodiscard]] bool OcupadoFiscalOuBancario() const;
    [[nodiscard]] Cancelamento::TRegistroEstornoManual CriarRegistroEstornoManualComercial();
    [[nodiscard]] int OperadorAtual() const;
    // 1 production, 2 homologation: the interactive component's environment.
    [[nodiscard]] int AmbienteNFe() const;
    // The coupon as a rejected document, the component configured first.
    [[nodiscard]] Fiscal::TDocumentoFiscal DocumentoRevisaoLegada(const Fiscal::TCupomLegadoConsulta& cupom);
    // The examinations' guard and the sale's main NFC-e of this establishment and environment.
    [[nodiscard]] Fiscal::TDocumentoFiscal DocumentoPrincipalParaExame(const QString& venda);
    void ConfigurarComponentesDANFE();
    [[nodiscard]] bool NaThreadPrincipal() const;
    // The receipt store of a payment's copies (estorno: of its reversal's).
    std::unique_ptr<TEF::TComprovantesSiTefFireDAC> LojaComprovantesSiTef(bool estorno);
    [[nodiscard]] Vendas::TDependenciasVendasComerciais DependenciasVendas(bool comVerificacoes);

    TServicosExternosPDV FServicos;
    std::shared_ptr<Impressao::TKacPosPrinter> FPosPrinter;
    std::unique_ptr<Fiscal::TKacNFe> FNFe;
    std::unique_ptr<Fiscal::TKacNFe> FNFeFila;
    std::unique_ptr<Fiscal::TKacEAD> FEAD;
    std::unique_ptr<Fiscal::TKacPAFNFCe> FPAFNFCe;
    std::unique_ptr<Fiscal::TExportadorPAFNFCe> FExportadorPAFNFCe;
    std::shared_ptr<const Fiscal::TControleInEx> FControleInEx;
    std::unique_ptr<TProcessamentoNFCeComercial> FProcessamentoNFCe; // built on first emission
    std::unique_ptr<Fiscal::TOperacoesNFCeLegada> FOperacoesLegadas; // built on first use
    bool FOperacaoLegadaExclusiva = false;                           // ExecutarOperacaoNFCeLegada holds the component
    std::shared_ptr<Impressao::TKacNFeDANFeESCPOS> FDANFeESCPOS;
    std::shared_ptr<Impressao::TKacNFeDANFCeFortes> FDANFCe80;
    std::shared_ptr<Impressao::TKacNFeDANFCeFortesA4> FDANFCeA4;
    std::shared_ptr<void> FLigacaoDANFE; // the link of the layouts to the interactive component

    std::unique_ptr<Caixa::TTurno> FTurno;
    QPointer<QObject> FDonoInterfaceFiscal;
    QMetaObject::Connection FObservacaoDono;
    std::function<bool()> FCupomLegadoEmAberto, FInterfaceFiscalDisponivel;
    std::function<void()> FAtualizarAvisoFiscal;
    TSessaoComercialPDV FSessaoComercial;
    std::function<void()> FReceberDadosRetaguarda;
    std::function<void(BancoDados::TParametrosConexao&, BancoDados::TParametrosConexao&)> FCapturarConexoesRetaguarda;
    Caixa::TMovimentacoesCaixaPDV FMovimentacoesCaixa;
    bool FNFCeModoOffLine = false;
    bool FMostrarMsgNFCe = true;
    std::unique_ptr<IAgendadorPDV> FAgendadorOrigens;
    std::unique_ptr<IAgendadorPDV> FAgendadorFiscal;
    TDependenciasFilaFiscalPDV FFilaFiscal;
    TEstadoInterfacePDV FEstadoInterface;
    TContadoresOciosidadePDV FContadoresOciosidade;
    TRelogioModuloPDV FRelogio;
    TIdentidadeConfiguradaPDV FIdentidadeConfigurada;
    TConfiguracaoFiscalPDV FConfigFiscal;
    TConfiguracaoImpressaoPDV FConfigImpressao;
    TConfiguracaoCatalogoPDV FConfigCatalogo;
    Vendas::TKacInStore FEtiquetas;
    Impressao::TKacBAL FBalanca;
    QString FRecusaBalanca;
    TConfiguracaoSiTefPDV FConfigSiTef;
    std::function<bool()> FUsaREST, FPermiteImagemProduto;
    TContextoTerminalPDV FTerminal;
    TConsultaCadastroFiscalPDV FCadastroFiscal;
    TPersistenciaLocalPDV FPersistenciaLocal;
    std::shared_ptr<BancoDados::TConexao> FConexaoComercial;
    std::shared_ptr<Vendas::TServicoVendas> FServicoComercial;
    std::shared_ptr<ISessaoSiTef> FSiTefComercial;
    bool FProcessandoSiTefComercial = false;
    Pagamentos::TResultadoProcessamentoPagamento ProcessarTentativaSiTefReal(const Pagamentos::TPedidoPagamento& pedido,
                                                                             const TEF::TDadosPedidoSiTef& dados,
                                                                             bool somenteRetomada, int operador,
                                                                             const TConfiguracaoSessaoSiTef& config);
    Pagamentos::TResultadoProcessamentoPagamento
    ExecutarSessaoPagamentoSiTef(Pagamentos::TPedidoPagamento pedido, const TEF::TDadosPedidoSiTef& dados, int operador,
                                 int situacao, const Pagamentos::TResultadoProcessamentoPagamento& atual,
                                 const TConfiguracaoSessaoSiTef& config);
    // The confirmed SiTef payments of the sale whose response file is still unmarked, marked; true when any.
    bool MarcarConfirmadosSiTef(const Vendas::TDadosVenda& dados);
    TConfiguracaoSessaoSiTef FConfiguracaoSiTefComercial;
    // Interactive emission (and printing) and offline sending exclude each other.
    Fiscal::TProcessamentoFiscalEmAndamento FAndamentoFiscal;
    std::unique_ptr<QTimer> FTimerImpressaoComercial;
    // Holds the DANFE proofs on their way (the status read after each job);
    // freed before the connection their store writes on.
    std::unique_ptr<QObject> FConferenciasImpressao = std::make_unique<QObject>();
    bool FEmitirCupomFiscal = false;
    TModoOperacaoPDV FModoOperacao = TModoOperacaoPDV::mopNaoConfigurado;
    bool FConfiguracaoFiscalDisponivel = false;
};

} // namespace Kestro::PDV::Composicao
