#pragma once
// The supervisor's NFC-e maintenance window: the terminal's coupons by
// period, key or kind of problem with the state of their NFC-e, the next
// step expected and, for an offline NFC-e still unsent, the legal deadline;
// per-note actions in the grid's context menu. Every operation on documents,
// sales, printers and the tax authority is a closure of the context, filled
// by the composition. Main thread; modal.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "fiscal_maintenance/ManutencaoNFCe.h"
#include "fiscal_maintenance/ResolverPendenciaNFCe.h"
#include "foundation/database/Resultado.h"
#include "foundation/forms/TelaBaseBranca.h"
#include "nfce/corrections/ConflitoNumeracao.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "nfce/legacy/CupomLegado.h"
#include "sale/PedidosVenda.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

namespace Kestro::PDV::Fiscal::Manutencao {

using TLerXML = std::function<QString()>;

struct TResolucaoManutencaoNFCe {
    std::function<TRetornoFiscal(const TCupomLegadoConsulta& cupom, bool enviar, bool completarProtocolo)>
        ConsultarCupomLegado;
    std::shared_ptr<ILeitorDocumentoHistorico> LeitorXMLLegado;
    // The authority's status code of a key (0 without an answer).
    std::function<int(const QString& chave)> ConsultarSituacaoChave;
    std::function<bool(int terminal, const QString& chave)> LegadoElegivelNaFila;
    std::function<void()> SolicitarFilaFiscal;
    // The pending-note resolution; each one unassigned is skipped.
    std::function<Correcoes::TRevisaoCFOPLegado(const TCupomLegadoConsulta& cupom)> ExaminarTributacaoLegada;
    std::function<void(const TCupomLegadoConsulta& cupom, const QString& motivo,
                       const Correcoes::TRevisaoCFOPLegado& proposta)>
        CorrigirTributacaoLegada;
    std::function<bool(const TCupomLegadoConsulta& cupom)> RecuperarXMLDoHistorico;
    std::function<bool(const TCupomLegadoConsulta& cupom)> RecuperarXMLDeArquivos;
    std::function<void(const TCupomLegadoConsulta& cupom, const QString& arquivo)> ImportarXMLCupom;
    std::function<TRetornoFiscal(const TCupomLegadoConsulta& cupom)> ReassinarLegado;
    // The authorised NFC-e of another coupon that stands for this one, and the binding of the two.
    std::function<TVinculoCupom(const TCupomLegadoConsulta& cupom)> BuscarConciliacao;
    std::function<void(const TCupomLegadoConsulta& cupom, const TVinculoCupom& vinculo)> RegistrarConciliacao;
};

struct TOperacoesNFCeComercialManutencao {
    std::function<TResultadoProcessamentoNFCe(const QString& venda, bool somenteConsulta, bool regularizarSelecionada)>
        Processar;
    // The same query, re-signing and re-sending under the supervisor the
    // callback names (0 refuses) when the stored XML can no longer go out.
    std::function<TResultadoProcessamentoNFCe(const QString& venda, bool somenteConsulta, bool regularizarSelecionada,
                                              const std::function<int(const TDocumentoFiscal&)>& autorizar)>
        ProcessarComReassinatura;
    std::function<TDocumentoFiscal(const QString& venda)> DocumentoPrincipal;
    std::function<void(const QString& venda, Correcoes::TAcaoConflitoNumeracao acao, const QString& motivo)>
        TratarConflito;
    std::function<Vendas::TDadosVenda(const Vendas::TPedidoReaberturaVenda& pedido, bool exigirSupervisor)>
        ReabrirVenda;
    std::function<void(const QString& venda, bool reimpressao)> Imprimir;
    std::function<Correcoes::TResultadoCorrecaoTotaisNFCe(const Correcoes::TPedidoCorrecaoTotaisNFCe& pedido)>
        CorrigirTotais;
    // The card-data examination of a rejection 392: its text, and the evidence the request carries.
    std::function<QString(const QString& venda, QString& evidencia)> ExaminarPagamento392;
    // The NCM/CEST proposal of a sale rejected with 778/806.
    std::function<Correcoes::TRevisaoCFOPLegado(const QString& venda)> ExaminarClassificacao;
};

struct TOperacoesNFCeLegadaManutencao {
    std::function<void(const QString& pasta, const TLerXML& lerXML)> ExportarDANFEPDF;
    std::function<void(const TLerXML& lerXML)> ImprimirDANFE;
    std::function<QString(const TLerXML& lerXML)> LerQRCode;
    // The QR address the terminal's tables give for the key's state and environment.
    std::function<QString(const QString& chave)> EnderecoQRCode;
    std::function<void(const QString& correcao, bool reimpressao)> ImprimirCorrecao;
    // The audited correction of a rejected offline coupon, and the items and
    // totals review of an unsent one (aoGravar once its XML was rewritten).
    std::function<Correcoes::TResultadoCorrecaoTotaisNFCe(const Correcoes::TPedidoCorrecaoTotaisNFCe& pedido,
                                                          const TDocumentoFiscal& documento, int terminal,
                                                          const QDateTime& emissao, const QString& chaveSelecionada)>
        CorrigirTotais;
    std::function<void(const TCupomLegadoConsulta& cupom, const std::function<void()>& aoGravar,
                       const std::function<void()>& aoConfirmarAutorizacao)>
        RevisarTotais;
};

// The closures of the window; each opening gets its own.
struct TContextoTelaManutencaoNFCe {
    std::function<int()> IdentificarSupervisorReassinatura;
    std::function<void(QWidget* dono)> ConferenciaRestauracao;
    // The item a 778/806 names, its XML value and the register's.
    std::function<Correcoes::TDiagnosticoItemNFCe(int rejeicao, const QString& mensagem, const QString& xml)>
        DiagnosticarItemFiscal;
    // The coupons of the filter kind from the start date to the end date
    // inclusive, newest first; with a key, the coupons bound to it. The
    // window reads the rows as it shows them.
    std::function<TListaManutencaoNFCe(int filtro, const QString& chave, const QDate& inicial, const QDate& final_)>
        AbrirCupons;
    std::function<QString(const QString& chave)> DiagnosticarChave;
    std::function<QString()> ConferirNumeracao;
    std::function<QString(int terminal, const QDateTime& emissao)> ResumirRegistrosDoCupom;
    std::function<QList<BancoDados::TRegistro>(int terminal, const QDateTime& emissao)> AbrirItens;
    std::function<void(QWidget* dono)> AbrirRelatorio;
    std::function<TPrazoOffline(const TCalendarioFiscal& calendario, const QString& xml, const QDateTime& agoraUTC)>
        CalcularPrazo;
    std::function<QString(int terminal, const QDateTime& emissao)> LerXMLCupom;
    std::function<TCalendarioFiscal(int terminal)> ConsultarCalendario;
    std::function<int()> OperadorAtual;
    std::function<int()> TerminalAtual;
    std::function<QString()> VendaSelecionada;
    std::function<bool()> ValidarSupervisor;
    std::function<bool()> ValidarSupervisorObrigatorio;
    std::function<bool()> CupomAbertoNoCaixa;
    std::function<void(const QString& venda)> SelecionarVenda;
    std::function<void(const QString& venda)> AcompanharEmissao;
    std::function<bool()> ExibeStatusFiscal;
    std::function<void(bool)> DefinirExibicaoStatusFiscal;
    std::function<void()> LimparNotasFiscais;
    std::function<void()> AbrirInutilizacao;
    std::function<QString()> CNPJEstabelecimento;
    std::function<int()> AmbienteFiscal;
    std::function<QString(int terminal, const QDateTime& emissao)> BuscarVendaComercial;
    std::function<void(const QString& venda, const QString& xml)> ImprimirNaoFiscal;
    std::function<void(const QString& venda)> AbrirCancelamentoComercial;
    std::function<void(int terminal, const QDateTime& emissao)> AbrirCancelamentoHistorico;
    std::function<bool(int terminal, const QDateTime& emissao, bool somentePreparado)> ConsultarCancelamentoHistorico;
    std::function<QString(int terminal, const QString& chave, const QString& xml, const QDateTime& emissao)>
        BuscarCorrecaoOfflineLegada;
    TResolucaoManutencaoNFCe Resolucao;
    std::function<void(const std::function<void()>& operacao)> ExecutarOperacaoLegada;
    std::function<void()> LiberarBloqueioFiscal180;
    std::function<QString()> ChaveBloqueioFiscal180;
    // Optional: today when unassigned.
    std::function<QDate()> ReferenciaTratamento;
    std::function<bool()> ProcessamentoLegadoAtivo;
    std::function<bool(int cstat)> StatusLegadoConfirmado;
    std::function<void(const TCupomLegadoConsulta& cupom, const std::function<QString()>& selecionarArquivo,
                       const std::function<void()>& aoRestaurar)>
        PrepararXMLConsultaLegada;
    std::function<TStatusServicoNFCe()> ConsultarStatusServico;
    std::function<QString(const TLerXML& lerXML)> ValidarRegrasXML;
    TOperacoesNFCeComercialManutencao Comercial;
    TOperacoesNFCeLegadaManutencao Legada;
};

class TFrmNFCeManutencao : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmNFCeManutencao(QWidget* dono, TContextoTelaManutencaoNFCe contexto);
    ~TFrmNFCeManutencao() override;

    // Shows the window modally; `mostrarOffLinePorDefault` opens on the
    // contingency pendencies since 01/01/2000.
    static void ShowManutencao(QWidget* dono, const TContextoTelaManutencaoNFCe& contexto,
                               bool mostrarOffLinePorDefault);
    void SetMostrarOffLinePorDefault(bool valor) { FMostraOffLineDefault = valor; }

    // The list's rows read so far (the grid counts them all), and the marked ones (indexes of the grid).
    [[nodiscard]] const QList<BancoDados::TRegistro>& Cupons() const { return FCupons; }
    [[nodiscard]] QList<int> LinhasMarcadas() const;
    // The context menu's state for the current row, as the idle refresh sets it.
    void AtualizarMenu();
    // What the deadline timer does each minute.
    void TimerPrazoLegalTimer();
    // What the follow-up timer does every 5 s after a run handed sales back to the queue.
    void AcompanharFilaTimer();

    QComboBox* CbxTipoFiltro;
    QDateEdit* edtDataInicial;
    QDateEdit* edtDataFinal;
    QLineEdit* edtChave;
    QPushButton* btnFiltrar;
    QLabel* lblQuantidade;
    QTableWidget* GridNFCe;
    QLabel* lblVazio;
    QWidget* pnlCausas;
    QComboBox* cbxCausas;
    QLabel* lblOrientacaoCausa;
    QLabel* lblProximaAcao;
    QWidget* pnlPrazoLegal;
    QLabel* lblPrazoLegal;
    QLabel* lblStatus;
    QLabel* lblMensagem;
    QLabel* lblProtocolo;
    QLabel* lblDataProtocolo;
    QPushButton* btnVoltar;
    QPushButton* btnStatusSEFAZ;
    QPushButton* btnRelatorio;
    QPushButton* btnInutilizar;
    QMenu* ppMenu1;
    QFileDialog* dlgPasta = nullptr; // made when a folder is first asked for
    QTimer* TimerPrazoLegal;
    QTimer* TimerAcompanharFila;
    // Reads the rest of the list in short turns once the grid is painted.
    QTimer* TimerLeitura;

    QAction* BtnImprimir;
    QAction* BtnVisualizarNaSEFAZ;
    QAction* BtnCancelarNFCe;
    QAction* BtnGerarPDF;
    QAction* BtnSalvarXML;
    QAction* BtnExibirItens;
    QAction* BtnValidarRegradeNegcios;
    QAction* LocalizarBloqueio;
    QAction* CopiarDiagnostico;
    QAction* LiberarBloqueioFiscal180;
    QAction* MostrarCausasFiscais;
    QAction* AbrirConferenciaRestauracao;
    QAction* ResolverPendencia;
    QAction* BtnConsultarNFCe;
    QAction* RetornarVenda;
    QAction* ReemitirMesmaVenda;
    QAction* VincularAutorizada562;
    QAction* EncerrarConflitoHomologacao;

protected:
    void showEvent(QShowEvent* e) override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Runs a handler; its failure is shown as the program shows any other.
    void Executar(const std::function<void()>& acao);
    void Filtrar();
    void AbrirCuponsFiltrados(const QString& chave);
    void PreencherGrade();
    // Makes the cells of rows [inicio, fim) that are still empty.
    void PreencherLinhas(int inicio, int fim);
    void PreencherVisiveis();
    // The header's mark: every row shown marked, or none when all already are.
    void MarcarTodas();
    void Marcar(int linha, bool marcada);
    [[nodiscard]] bool MaisDeUmaMarcada() const;
    // Reads the list up to `quantidade` rows (false when it holds fewer),
    // waiting for them but in a paint; a failed read closes the list and
    // tells the operator.
    bool LerCupons(int quantidade);
    // The rows `ler` gives join the list's (false when the read failed).
    bool Receber(const std::function<QList<BancoDados::TRegistro>()>& ler);
    void LerRestantes();
    // Runs the event loop without the operator's input until `pronta` holds.
    void AguardarLista(const std::function<bool()>& pronta);
    // The first row the test accepts, reading on as needed (-1: none).
    [[nodiscard]] int ProcurarCupom(const std::function<bool(const BancoDados::TRegistro&)>& aceita);
    void AtualizarLinha();
    void AtualizarProximaAcao();
    void AtualizarPrazoLegal();
    void AtualizarMantendoPosicao();
    [[nodiscard]] const BancoDados::TRegistro* Linha() const;
    [[nodiscard]] int Terminal() const;
    [[nodiscard]] QDateTime Emissao() const;
    [[nodiscard]] QString XMLLinha();
    [[nodiscard]] TLerXML LeitorXML();
    [[nodiscard]] QDate Referencia() const;
    [[nodiscard]] QString VendaDaLinha() const;
    [[nodiscard]] TCupomLegadoConsulta CupomDaLinha(const BancoDados::TRegistro& r);
    void ExigirDocumentoLegado(bool permitirCancelamentoHistorico);
    void ExigirPeriodoDeTratamento();
    [[nodiscard]] QString EscolherPasta();
    [[nodiscard]] bool Localizar(int terminal, const QDateTime& emissao);

    void Imprimir();
    void VisualizarNaSEFAZ();
    void CancelarNFCe();
    void GerarPDF();
    void SalvarXML();
    void ExibirItens();
    void ValidarRegras();
    void ConsultarNFCe();
    void ConsultarLegadaSelecionada();
    QString ConsultarNFCeMarcadas(const QList<int>& marcadas);
    bool ProcessarDocumentoComercial();
    void Retornar();
    void ResolverConflito(int tag, const QString& titulo);
    void LocalizarNotaBloqueio();
    void CopiarDiagnosticoSuporte();
    void ExibirCausas();
    void CausaFiscalAlterada();
    void StatusSEFAZ();

    // "Resolver pendência" (ResolucaoPendenciaNFCe.cpp).
    void ResolverPendenciaClick();
    QString
    ResolverCupomAtual(bool permitirImportacao,
                       const std::function<void(const TResultadoResolucaoPendencia&)>& aoResultado,
                       bool permitirRevisao,
                       const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoDiagnosticarItem = {});
    void PrepararRevisaoLote(const QList<BancoDados::TRegistro>& notas);
    bool ConfirmarCorrecaoTributariaLegada(const TCupomLegadoConsulta& cupom);
    void GravarRevisaoTributariaLegada(const TCupomLegadoConsulta& cupom, const QString& motivo,
                                       const Correcoes::TRevisaoCFOPLegado& proposta);
    QString
    RevisarTotaisOuClassificacao(const QString& venda, bool permitir,
                                 const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoDiagnosticarItem);
    QString
    RevisarClassificacaoVenda(const QString& venda, const TDocumentoFiscal& doc,
                              const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoDiagnosticarItem);
    void RevisarXMLSelecionado(const QString& venda);
    void AbrirCorrecaoTotais(const QString& venda);
    void AbrirCorrecaoTotaisLegada();
    void ProcessarItensETotaisCupom();
    bool ConfirmarConciliacao(const TCupomLegadoConsulta& cupom);
    QString DiagnosticarChavesDivergentes(const QString& chaveCupom, const QString& protocolo, const QString& xml);
    bool RegularizarRegime180(const QString& venda, const QString& idDocumento,
                              TResultadoResolucaoPendencia& resultado);
    void AcompanharVenda(const QString& venda);
    [[nodiscard]] bool LocalizarNota(const BancoDados::TRegistro& nota);

    TContextoTelaManutencaoNFCe FContexto;
    bool FMostraOffLineDefault = false;
    bool FDocumentoComercial = false;
    bool FResolvendoPendencia = false;
    bool FAtualizandoCausas = false;
    bool FPreenchendo = false;
    bool FPintando = false;
    bool FAguardandoLista = false;
    QString FChaveConsultada;
    QStringList FCausasFiscais;
    Vendas::TPedidoReaberturaVenda FReabertura;
    TCalendarioPrazoNFCe FCalendarioPrazo;
    TCacheXMLCupomNFCe FCacheXMLCupom;
    QList<BancoDados::TRegistro> FCupons;
    // The marks of the grid's rows (made or not), and how many are set.
    std::vector<char> FMarcas;
    int FMarcadas = 0;
    TListaManutencaoNFCe FLista;
    TRevisaoLoteFiscal FRevisaoLote;
    QString FNotasRevisaoLote;
    struct TAcompanhamento {
        QString Venda;
        bool TentouRegularizarData = false;
    };
    QList<TAcompanhamento> FAcompanhamentos;
    QDateTime FAtualizarFilaAte;
};

} // namespace Kestro::PDV::Fiscal::Manutencao
