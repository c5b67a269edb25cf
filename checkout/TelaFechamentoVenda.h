#pragma once
// TFrmCupomFechamento ("Pagamentos da venda"): turns a sale with items into a
// paid, concluded sale in three steps (values and consumer, payments,
// conclusion and fiscal outcome). It changes the sale only through the sale
// command service and the closures of its context; its rules are the
// routines of checkout/fechamento. Also the manual PIX dialog and the sale
// opening dialog's neighbour records. Main thread only.
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/fechamento/ConclusaoVendaCheckout.h"
#include "checkout/fechamento/ParcelamentoCrediario.h"
#include "checkout/fechamento/PixBRCode.h"
#include "checkout/fechamento/PreparacaoRecebimento.h"
#include "foundation/forms/TelaBase.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/startup/Consulta.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "sale/ServicoVendas.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace Kestro::PDV::Apresentacao {

class TPainelPDV;

// Everything the payment screen needs, built once per screen by the closing
// composition. Empty members answer "... indisponivel nesta versao" where an
// operator asked for them; the checks that may be absent pass.
struct TContextoTelaFechamentoVenda {
    // The screens' shared connection (the customer search reads through it).
    BancoDados::TConexao* ConexaoDatasets = nullptr;
    // A new read query on a new local connection (the POS brands and acquirers).
    std::function<Infraestrutura::TConsulta()> CriarConsultaLocal;
    // Refreshes the registers before a customer search (may be empty).
    std::function<void()> AtualizarCadastros;
    std::function<QString()> ConsultarVendaSelecionada;
    std::function<std::shared_ptr<Vendas::TServicoVendas>()> ObterServicoVendas;
    std::function<void()> AtualizarVendaSelecionada;
    // The active payment forms (PR_FINALIZADORA_CONS with TEF "S"/"N").
    std::function<QList<Pagamentos::TFormaPagamentoCheckout>(bool tef)> CarregarFormasPagamento;
    // The store-credit plans (TB_PARCELAMENTO) of the instalment dialog.
    std::function<QList<Pagamentos::TPlanoParcelamento>()> CarregarPlanosParcelamento;
    std::function<QString()> BloqueioFiscalNFCe;
    std::function<QString()> PendenciasConfiguracaoNFCe;
    std::function<void()> ValidarCertificadoVendaNFCe;
    Vendas::TConsultarPendenciasCheckout PendenciasFiscaisDaVenda;
    std::function<void(const Vendas::TDadosVenda&)> ValidarTotalFiscalDaVenda;
    std::function<void(const QString& venda)> ConferirSaidaComPendenciaFiscal;
    std::function<bool()> ConsultarSiTefHabilitado;
    // The closing of the pending attempt as not charged asks the TEF
    // supervisor; the code of who authorised.
    std::function<bool()> ValidarSupervisorTEF;
    std::function<int()> CodigoSupervisor;
    // The supervised regularisation of an attempt whose confirmation was cut off (true when settled).
    std::function<bool(const QString& venda, const QString& pagamento)> RegularizarPagamentoSiTef;
    std::function<bool()> DigitarVendaPOS;
    std::function<bool()> PermitirAjusteTotal;
    std::function<bool()> ValidarSupervisor;
    std::function<int()> CodigoOperador;
    std::function<int()> NumeroTerminal;
    std::function<int()> TempoResumoFinal; // seconds
    std::function<Currency()> LimiteVendaSemIdentificacao;
    std::function<bool()> ModoNFCe;
    std::function<bool()> PerguntarEmissaoNFCe;
    std::function<bool()> UsaIntegracaoWS;
    std::function<QString(int idCliente)> SituacaoCliente;
    std::function<Vendas::TIdentidadeIntermediadorPagamento(Vendas::TMeioPagamentoVenda,
                                                            const Vendas::TIdentidadeIntermediadorPagamento&,
                                                            const QString& contexto)>
        SelecionarIntermediador;
    Pagamentos::TLerDadosPixManual LerDadosPixManual;
    std::function<Vendas::TDadosVenda(const QString& venda, const QString& comando, const QString& motivo,
                                      bool exigirSupervisor)>
        RetornarItens;
    std::function<void(const QString& venda)> AbrirGavetaVenda;
    // A new command key (36-character GUID); GerarIdentificador when empty.
    std::function<QString()> NovaChave;
    // CPF/CNPJ check digits of a digits-only document.
    std::function<bool(const QString&)> DocumentoValido;
    std::function<void(const QString&)> RegistrarLog;
    // The data module's SiTef operations of the card payment and of the screen's SiTef actions.
    struct TSiTef {
        // A SiTef operation of the data module is running.
        std::function<bool()> EmAndamento;
        // The environment and the library folder (the folder cleared first).
        std::function<void(TEF::TKacTEFAPIAmbiente& ambiente, QString& diretorioDLL)> ConsultarOpcoes;
        std::function<Pagamentos::TPedidoPagamento(const TEF::TDadosPedidoSiTef& novo, TEF::TKacTEFAPIAmbiente ambiente,
                                                   const QString& diretorioDLL,
                                                   const Vendas::TIdentidadeIntermediadorPagamento& intermediador)>
            PrepararPedido;
        // Starts or resumes the attempt (somenteRetomada: never a new authorization).
        std::function<Pagamentos::TResultadoProcessamentoPagamento(const Pagamentos::TPedidoPagamento& pedido,
                                                                   TEF::TKacTEFAPIAmbiente ambiente,
                                                                   const QString& diretorioDLL, bool somenteRetomada)>
            ProcessarPedido;
        // The stored receipt copies of a payment (of its reversal with estorno).
        std::function<std::vector<TEF::TComprovanteSiTef>(const QString& venda, const QString& pagamento, bool estorno)>
            ConsultarComprovantes;
        std::function<TEF::TSituacaoViaSiTef(const QString& venda, const QString& pagamento, int via, bool estorno)>
            ReimprimirVia;
        // Reverses (or resumes the reversal of) one payment; the payment as it ends.
        std::function<Vendas::TPagamentoVenda(const QString& venda, const QString& pagamento, const QString& motivo)>
            Estornar;
        // The pending check of the sale's SiTef attempt: the message to show (empty: nothing settled).
        std::function<QString(const QString& venda, bool& semPendencias)> VerificarPagamento;
        // The supervised undo of a started attempt the check could not read
        // (only the pending query's entry knows it); true when undone.
        std::function<bool(const QString& venda, const QString& pagamento)> DesfazerTentativa;
    } SiTef;
};

// The active payment forms of the local database, in the procedure's order.
[[nodiscard]] QList<Pagamentos::TFormaPagamentoCheckout> CarregarFormasPagamentoCheckout(
    BancoDados::TConexao& conexao, bool tef);
// A 36-character GUID without braces.
[[nodiscard]] QString GerarIdentificador();

// "Recebimento por Pix manual": the code as text and QR; true when the operator confirms.
class TFrmCupomFechamentoPix : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCupomFechamentoPix(QWidget* dono, const QString& codigo);
    [[nodiscard]] static bool PagamentoComPix(QWidget* dono, const Pagamentos::TGerarCodigoPix& gerarCodigo);
    QPlainTextEdit* memPix = nullptr;
    QLabel* ImgQRCode = nullptr;
};

class TFrmCupomFechamento : public TFrmBasico {
    Q_OBJECT
public:
    // EVenda "Selecione uma venda persistida para os pagamentos" without a selected sale.
    TFrmCupomFechamento(QWidget* dono, const TContextoTelaFechamentoVenda& contexto);
    ~TFrmCupomFechamento() override;

    // Keeps the main window's item area and the fiscal callables; the screen
    // becomes a borderless popup over that area. Without emissao a fiscal
    // sale is refused before it is concluded.
    void Integrar(QWidget* referencia, const QRect& area, Vendas::TExecutarFiscalCheckout executarFiscal,
                  std::function<Vendas::TResultadoFiscalCheckout(const QString&)> consultarFiscal,
                  std::function<void()> tratarFiscal, bool emissaoDisponivel);

    void ReceberSaldoEmDinheiro(bool obrigatorio);
    void MostrarMensagemUsuario(const QString& mensagem);
    [[nodiscard]] bool ContinuarComPendencia() const { return FContinuarComPendencia; }
    [[nodiscard]] Vendas::TPaginaFechamento Pagina() const;
    [[nodiscard]] Vendas::TEstadoFiscalCheckout EstadoFiscal() const { return FEstadoFiscal; }
    [[nodiscard]] bool Concluindo() const { return FConcluindo; }
    [[nodiscard]] const Vendas::TDadosVenda& Modelo() const { return FModelo; }
    [[nodiscard]] const QList<Pagamentos::TFormaPagamentoCheckout>& Formas() const { return FFormas; }
    // The action of a form button (F1..F11), as the button runs it.
    void ClicarBotaoFormaPagamento(int indice);
    void Avancar();
    // "Estornar ou retomar estorno SiTef..." (Ctrl+Shift+E): the reversal
    // dialog for this sale; EVenda "Operacao SiTef em andamento" while a SiTef
    // action of the screen or of the data module runs.
    void EstornarSiTefClick();
    [[nodiscard]] QAction* AcaoEstornarSiTef() const { return actEstornarSiTef; }
    // "Reimprimir comprovante SiTef..." (Ctrl+Shift+R): one copy of a SiTef
    // payment's receipt chosen by the operator, printed again after a
    // confirmation; the same guard as the reversal.
    void ReimprimirSiTefClick();
    [[nodiscard]] QAction* AcaoReimprimirSiTef() const { return actReimprimirSiTef; }
    // "Verificar TEF" after the pending check answered: the message titled
    // "Verificar TEF", then the closing as not charged with the supervisor.
    void TratarAvisoPagamentoSiTef(const QString& avisoSiTef, bool semPendencias);
    // "Verificar TEF" after the check found an attempt known only from the
    // pending query (ETentativaSomenteConsultaSiTef): the failure, then the
    // supervised undo. False (nothing shown) when the screen's attempt is not
    // such one or no undo is wired.
    bool DesfazerTentativaSomenteConsulta(const QString& falha);

    // A shutdown request waits for a card dialogue or a reversal or reprint
    // of this screen, and for the NFC-e being sent.
    [[nodiscard]] QString EsperaNoEncerramento() const override;
    // The sale stays as it is recorded, for the next start: a concluded one
    // closes as Enter closes it, one with its NFC-e pending as when the
    // operator leaves keeping the pending, one with a SiTef attempt pending
    // as it stands; otherwise Esc's road back to the items.
    void CancelarNoEncerramento() override;

    // Controls the tests drive.
    QLabel* lblEtapa = nullptr;
    QLineEdit* edtValorSubTotal = nullptr;
    QLineEdit* edtValorPagar = nullptr;
    QLineEdit* edtValorDescAcresc = nullptr;
    QLabel* lblDiferenca = nullptr;
    QLineEdit* EdtClienteCPF = nullptr;
    QLineEdit* EdtClienteNome = nullptr;
    QLineEdit* edtValorFormaPagamento = nullptr;
    QTableWidget* grdPagamentos = nullptr;
    QLabel* lblTotalVenda = nullptr;
    QLabel* lblValorPago = nullptr;
    QLabel* lblSaldoPagar = nullptr;
    QLabel* lblEstadoFinal = nullptr;
    QLabel* lblRotuloTotalFinal = nullptr; // "Total da venda" over the total
    QLabel* lblTotalFinal = nullptr;
    QLabel* lblPagoFinal = nullptr;
    QLabel* lblRotuloTroco = nullptr; // "Troco", or "NFC-e" over a fiscal pending step
    QLabel* lblTrocoFinal = nullptr;
    // The fiscal panel (its colour tells the state) with the operator's message.
    TPainelPDV* pnlFiscalFinal = nullptr;
    QLabel* lblMensagemUsuario = nullptr;
    QLabel* lblContagem = nullptr;
    QPushButton* btnVoltar = nullptr;
    QPushButton* btnDinheiro = nullptr;
    QPushButton* btnAvancar = nullptr;
    QList<QPushButton*> BotoesFormas;

protected:
    bool FormKeyDown(QKeyEvent* e) override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;
    virtual bool ConfirmarContinuacaoComPendencia();

private:
    void CriarComponentes();
    void CarregarComercial();
    void CalcularComercial();
    void PrepararComercial();
    void ConferirVendaSelecionada() const;
    void MostrarPagina(Vendas::TPaginaFechamento pagina);
    void AtualizarEtapa();
    void AtualizarGrade();
    void AdicionarComercial(int forma, Currency valor);
    void ValidarAvancoPagamento(bool& parar);
    // Refuses while a SiTef action of the screen or of the data module runs; marks the screen's.
    void IniciarAcaoSiTef();
    // The context's SiTef options (environment and library folder).
    void OpcoesSiTef(TEF::TKacTEFAPIAmbiente& ambiente, QString& diretorioDLL) const;
    void FinalizarComercial();
    void FinalizarAutomaticamente();
    void AplicarResultadoFiscal(Vendas::TEstadoFiscalCheckout estado, const QString& mensagem);
    void AtualizarResumoTimer();
    void EncerrarFechamento();
    void VoltarClick();
    void ContinuarComPendenciaFiscal();
    bool EncerrarSeVendaTerminada();
    // A SiTef payment of the sale not settled yet (started, uncertain, its reversal pending).
    [[nodiscard]] bool PagamentoSiTefPendente() const;
    void Relatar(const std::function<void()>& executar);
    [[nodiscard]] Currency Saldo() const;
    [[nodiscard]] std::shared_ptr<Vendas::TServicoVendas> Servico() const;
    [[nodiscard]] QString NovaChave() const;
    [[nodiscard]] const Pagamentos::TFormaPagamentoCheckout* Forma(int id) const;

    TContextoTelaFechamentoVenda FContexto;
    QString FVendaID;
    QString FConclusao;
    bool FCarregando = false;
    bool FPaginasHabilitadas = true;
    Vendas::TDadosVenda FModelo;
    Vendas::TPreparacaoRecebimentoCheckout FPreparacao;
    Vendas::TTentativaPagamentoCheckout FTentativaPagamento;
    QList<Pagamentos::TFormaPagamentoCheckout> FFormas;
    Vendas::TResumoValoresCheckout FResumo;
    Currency FSubtotal;
    Vendas::TEstadoFiscalCheckout FEstadoFiscal = Vendas::fcEnviando;
    qint64 FResumoAte = 0;
    qint64 FConsultarApos = 0;
    int FResumoDuracao = 0;
    bool FConcluindo = false;
    bool FOperacaoFiscalAtiva = false;
    bool FConfirmandoContinuacao = false;
    bool FContinuarComPendencia = false;
    bool FEmissaoDisponivel = false;
    Vendas::TExecutarFiscalCheckout FExecutarFiscal;
    std::function<Vendas::TResultadoFiscalCheckout(const QString&)> FConsultarFiscal;
    std::function<void()> FTratarFiscal;
    QStackedWidget* FPaginas = nullptr;
    QList<QLabel*> FEtapas;
    QProgressBar* FBarra = nullptr;
    QTimer* tmResumo = nullptr;
    QAction* actFecharCupomDinheiro = nullptr;
    QAction* actProximaPagina = nullptr;
    QAction* actEstornarSiTef = nullptr;
    QAction* actReimprimirSiTef = nullptr;
    QList<QAction*> FAcoesFormas;
    bool FReimprimindoSiTef = false; // a reprint or a reversal dialog of this screen runs
    bool FEncerramentoSistema = false; // a shutdown request closes the screen
};

} // namespace Kestro::PDV::Apresentacao
