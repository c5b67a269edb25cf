#pragma once
// The integrated sale of POST "/api/venda": another system of the shop sends a
// sale it has already been paid for; the terminal registers its products,
// opens the sale with all its items bound to the external order ("idvenda"),
// records the payments as approved, concludes it, emits its NFC-e online and
// delivers it (the answer's NFC-e part from the stored authorised XML, the
// receipt printed). The same order again answers from its stored state and
// never makes a second sale. Everything that touches the checkout reaches it
// through the closures of TDependenciasVendaServiceHTTP, filled by the
// composition.
//
// Threads: RegistrarVenda is called on a connection thread. The start checks,
// the repeated order, the opening, the payments and the conclusion run on the
// main thread in one blocking hand-off; the fiscal closing runs on the
// connection thread and hands each checkout step to the main thread.
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "sale/DadosVenda.h"
#include "sale/EstadoDia.h"
#include "sale/PedidosVenda.h"
#include "webservice/ModelosVenda.h"
#include "webservice/PassagemThreadPrincipal.h"
#include "webservice/RotasVenda.h"

namespace Kestro::PDV::IntegracaoWS {

enum class TDesfechoFechamentoIntegrado { fiNaoIniciado, fiEntregue, fiConflito, fiIntervencao, fiFalha };

// 200, 409, 422, 502 (0 for fiNaoIniciado).
[[nodiscard]] int StatusDesfecho(TDesfechoFechamentoIntegrado desfecho);

struct TResultadoFechamentoIntegrado {
    TDesfechoFechamentoIntegrado Desfecho = TDesfechoFechamentoIntegrado::fiNaoIniciado;
    QString Venda, Documento, Estado, Mensagem;
};

// One payment form of the terminal's catalogue.
struct TFinalizadoraIntegracao {
    int ID = 0, Tipo = 0, CodigoFiscal = 0;
    QString Descricao;
    bool TEF = false, Supervisor = false, Cliente = false, PermitirTroco = false;
    Currency LimiteTroco;
};

// The stored state of an order of this terminal. `ImpressaoInterrompida`:
// the DANFE's last print is uncertain (the program's death cut it, or no
// status read after the job proved it) and no cancellation of the document
// was asked for. A print that raised while the order was answered is
// followed by its cancellation, so it never reads so unless a crash came
// between the two: a crash is not a refused delivery.
struct TEstadoPedidoIntegradoPersistido {
    QString Venda, Documento, EstadoVenda, EstadoFiscal, EstadoImpressao;
    bool ImpressaoRetomavel = false, EnvioConfirmado = false, ImpressaoInterrompida = false;
    // A send of the document was started (it may have left).
    bool EnvioIniciado = false;
    // Its last attempt is a query the authority answered 217 (not received), nothing after it.
    bool AusenciaConfirmada = false;
};

// A repeated order is answered with its stored sale: concluded, its NFC-e
// authorised by its own send (the send's answer, or a query of the sent
// document whose protocol carries the stored XML's own digest: the gateway
// takes no other query as an authorisation), and its print confirmed, still
// to be made, or cut by a crash (a crash is no refused delivery; the reprint
// stays the operator's). A print that failed while answering is not delivered.
[[nodiscard]] bool PedidoPersistidoEntregavel(const TEstadoPedidoIntegradoPersistido& estado);
// A concluded order whose document the authority does not hold: none made,
// made but never sent, or sent and proven not received. The program ends it
// before sending itself; it is never resumed.
[[nodiscard]] bool PedidoPersistidoSemEnvio(const TEstadoPedidoIntegradoPersistido& estado);

struct TDependenciasVendaServiceHTTP {
    // ---- main thread ----
    std::function<void()> BloquearComandosPDV;
    std::function<BancoDados::TConexao()> CriarConexao; // the local database, open
    std::function<void()> AtualizarIntegridadeProduto;  // TB_PRODUTO's row count recorded
    std::function<QString()> ConsultarCNPJEmpresa;
    std::function<QString()> ConsultarUF;
    std::function<int()> ConsultarTerminal;
    std::function<Caixa::TEstadoDia()> ConsultarDia;
    std::function<int()> ConsultarOperador;
    std::function<int()> RegimeTributario;
    std::function<QList<Vendas::TDadosVenda>(int)> ListarAbertas;
    std::function<Vendas::TDadosVenda(const QString&)> Recuperar;
    // The product's fiscal snapshot JSON (produto, EAN, classification, IBS UF, IBS municipal, CBS rates).
    std::function<QString(int, const QString&, const QString&, Currency, Currency, Currency)> CapturarFiscal;
    std::function<Vendas::TDadosVenda(const Vendas::TPedidoAberturaVenda&, const QList<Vendas::TItemVenda>&)>
        AbrirIntegrada;
    std::function<QList<TFinalizadoraIntegracao>()> ConsultarCatalogo;
    std::function<void(const Vendas::TPedidoPreparacaoPagamentos&, const QList<Vendas::TPagamentoVenda>&)>
        RegistrarPagamentos;
    std::function<void(const QString& id, const QString& comando)> ConcluirVenda;
    std::function<void(const Vendas::TPedidoReaberturaVenda&)> Encerrar; // TServicoVendas.EncerrarREST
    // The order's sale objects as GET "/api/venda/{idvenda}" reads them.
    std::function<std::vector<TVenda>(const QString& idvenda)> ConsultarPedido;
    // Fills the model's NFC-e part from the sale's stored authorised document.
    std::function<void(const QString& venda, const QString& documento, TVenda& origem)> PreencherDocumento;
    std::function<void(const QString& venda)> ImprimirNFCe;
    // The sale's principal fiscal document (empty ID while its queue row has
    // none: a stop between the conclusion and the document), and one of its
    // documents by ID.
    std::function<Fiscal::TDocumentoFiscal(const QString& venda)> DocumentoPrincipal;
    std::function<Fiscal::TDocumentoFiscal(const QString& venda, const QString& documento)> LerDocumento;
    // The checkout's cancellation of the terminal's document of that emission:
    // the order of the cancellation when concluded, else EInvalidOpException
    // "Cancelamento pendente (<order>): <message>".
    std::function<QString(int terminal, const QDateTime& emissao, const QString& motivo)> CancelarDocumento;
    // ---- connection thread (each reaches the main thread itself) ----
    // The sale's NFC-e processed, or only consulted at the tax authority.
    std::function<Fiscal::TResultadoProcessamentoNFCe(const QString& venda, bool somenteConsulta)> Processar;
    // The authorised NFC-e cancelled: empty when done, else the pending message.
    std::function<QString(const QString& venda, const QString& documento)> CancelarAutorizada;
    // The number of a sale ended before sending after a query proved its send
    // never received (LerNumeroNaoRecebido) voided at the authority: empty
    // when done or when there is nothing to void, else the pending message.
    std::function<QString(const QString& venda)> InutilizarNumero;
};

// ---- pieces of the registration, each a rule of its own ----

// Exact comparison after trimming: "CNPJ informado para venda diferente do cadastrado no sistema, ...".
void ValidarCNPJVendaIntegrada(const QString& informado, const QString& empresa);
// Terminal, operator, day and the sales in progress (EInvalidOpException but the terminal's).
void ValidarInicioVendaIntegrada(int terminal, int operador, const Caixa::TEstadoDia& dia,
                                 const QList<Vendas::TDadosVenda>& abertas);
// "Pedido externo deve ter de 1 a 50 caracteres sem espacos nas extremidades".
void ValidarPedidoExterno(const QString& idvenda);
[[nodiscard]] QString MontarInformacoesAdicionais(const QString& rodape, const TVenda& origem);
// "I", "N", "F" doubled; others as received, trimmed and upper-cased.
[[nodiscard]] QString AliquotaTipoIntegrada(const QString& recebido);

// The corrections of a received product's taxation, each with its log line.
[[nodiscard]] QStringList NormalizarTributacaoIntegrada(TProduto& produto);
// The columns of TB_PRODUTO the registration writes, with their values
// (`existente`: the product found by its reference, 0 for a new one).
[[nodiscard]] std::vector<BancoDados::TParametroNomeado> ParametrosProdutoIntegrado(const TProduto& produto,
                                                                                  int existente);
// Updates or inserts the product by its reference and answers its identifier.
[[nodiscard]] int CadastrarProdutoIntegrado(BancoDados::TConexao& conexao, TProduto& produto,
                                            const std::function<void(const QString&)>& log);
// The sale's consumer as the opening records it.
[[nodiscard]] Vendas::TConsumidorVenda ConsumidorIntegrado(const TVenda& venda);
// Every text the registration would write in a column too short for it is
// refused before anything is written (EDadosRecusados naming the field and
// the column's limit, read from the schema): the item's product and coupon
// item columns (as the registration writes them, the taxation corrected),
// its EAN codes, the consumer's name, document and address.
void ValidarLimitesVendaIntegrada(BancoDados::TConexao& conexao, const TVenda& venda);

// The planned payment: form, means and value.
struct TPagamentoIntegrado {
    TFinalizadoraIntegracao Forma;
    Vendas::TMeioPagamentoVenda Meio = Vendas::TMeioPagamentoVenda::mpDinheiro;
    Currency Valor;
};
[[nodiscard]] QList<TPagamentoIntegrado> PlanejarPagamentosIntegrados(const QList<TFinalizadoraIntegracao>& catalogo,
                                                                      const std::vector<TVendaPagamento>& entradas,
                                                                      int cliente, Currency total);
// The payment of the sale for element i of the received array.
[[nodiscard]] Vendas::TPagamentoVenda MontarPagamentoIntegrado(const QString& venda, const QString& pagamento,
                                                               const QString& uf, const QJsonObject& elemento,
                                                               const TPagamentoIntegrado& planejado);
// The catalogue read of PR_FINALIZADORA_CONS with each form's fiscal code.
[[nodiscard]] QList<TFinalizadoraIntegracao> ConsultarFinalizadorasIntegracao(BancoDados::TConexao& conexao);
// The stored state of the order on this terminal; nothing when new.
[[nodiscard]] std::optional<TEstadoPedidoIntegradoPersistido>
LerEstadoPedidoPersistido(BancoDados::TConexao& conexao, int terminal, const QString& idvenda);
[[nodiscard]] bool PedidoJaEmitido(BancoDados::TConexao& conexao, const QString& idvenda);
// The outcome rules of the fiscal closing over the processing result.
struct TFluxoFechamentoIntegrado {
    std::function<void()> Concluir;
    std::function<Fiscal::TResultadoProcessamentoNFCe()> Processar;
    std::function<void(const QString& documento)> Entregar;
    std::function<QString(const QString& documento)> CancelarAutorizada;
    std::function<void(const QString& motivo)> ReabrirAntesEnvio;
};
[[nodiscard]] TResultadoFechamentoIntegrado ExecutarFechamentoIntegrado(const QString& venda,
                                                                        const TFluxoFechamentoIntegrado& fluxo);

// The REST cancellation of one sale of the terminal made by this service:
// ended before sending while nothing was authorised (a send proven never
// received then has its number voided, and the route answers the voiding's
// pending state until it is done), else its authorised NFC-e cancelled.
// Called on the connection thread; every step that reads or changes the
// sale is handed to the main thread on its own.
class TVendaFiscalIntegrada {
public:
    TVendaFiscalIntegrada(const TDependenciasVendaServiceHTTP& dependencias, TPassagemThreadPrincipal& passagem);
    void Cancelar(const QString& id);
    // An order the authority does not hold ended before sending by the
    // program itself, its number voided (EInvalidOpException with the pending
    // message while it is not).
    void EncerrarSemEnvio(const QString& id);

private:
    void ReabrirAntesEnvio(const QString& venda, const QString& motivo);
    // EInvalidOpException with the pending message while the number is not voided.
    void InutilizarNumero(const QString& venda);

    const TDependenciasVendaServiceHTTP& F;
    TPassagemThreadPrincipal& FPassagem;
};

class TVendaService {
public:
    TVendaService(TDependenciasVendaServiceHTTP dependencias, TPassagemThreadPrincipal& passagem);

    // Registers the sale; AVenda may become the stored sale of a repeated order.
    void RegistrarVenda(TVenda& venda, const QJsonArray& pagamentos);
    [[nodiscard]] const TResultadoFechamentoIntegrado& Fechamento() const { return FFechamento; }

    // Cancellation by coupon number (0 or less: the current terminal) and by
    // the external order; both go on with CancelarCupomLocalizado. Connection thread.
    void CancelarCupomFiscal(int ecf, int ccf);
    void CancelarCupomFiscalId(const QString& idIntegracao);
    // A sale of this service by its REST rules, any other document through
    // the checkout's cancellation, after which its order is free again.
    void CancelarCupomLocalizado(int terminal, const QString& pedido, const QDateTime& emissao);

private:
    void RegistrarNaThreadPrincipal(TVenda& venda, const QJsonArray& pagamentos);
    // Connection thread, before a repeat is answered: the order a stop left
    // open ended if the authority does not hold its document (one sent
    // without an answer is queried first).
    void EncerrarPedidoSemEnvio(const QString& idvenda);
    bool RecuperarPedidoREST(TVenda& venda);
    void VerificarAntesVenda();
    void PrepararVenda(TVenda& venda);
    void RegistrarPagamentos(TVenda& venda, const QJsonArray& pagamentos);
    void Fechar(TVenda& venda);
    void EncerrarAntesEnvio(const QString& venda, const QString& motivo, const QString& chave);

    TDependenciasVendaServiceHTTP F;
    TPassagemThreadPrincipal& FPassagem;
    QString FIDVendaComercial;
    TResultadoFechamentoIntegrado FFechamento;
};

// The route's answer to a registration body.
[[nodiscard]] TRespostaHTTP RegistrarVendaHTTP(const TDependenciasVendaServiceHTTP& dependencias,
                                               const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem);

// POST "/api/venda/cancelar/{numeroecf}/{numeroccf}" and "/api/venda/cancelar/{AIdIntegracao}".
[[nodiscard]] TRespostaHTTP CancelarVendaHTTP(const TDependenciasVendaServiceHTTP& dependencias,
                                              const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem);
[[nodiscard]] TRespostaHTTP CancelarVendaIdHTTP(const TDependenciasVendaServiceHTTP& dependencias,
                                                const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem);

// The model's NFC-e part from the sale's stored document and its authorised
// XML: state AUTORIZADO or CANCELADO in normal emission, the XML's number,
// series, emission type and protocol equal to the stored ones (EDocumentoFiscal).
void PreencherNFCeDaResposta(const Fiscal::TDocumentoFiscal& documento, TVenda& origem);

// The integrator's payments of the sale written off locally (REST_BAIXA:, REST_BAIXADO:).
void CancelarPagamentosLocalmente(const Vendas::TDadosVenda& venda,
                                  const std::function<void(const QString& comando, const Vendas::TPagamentoVenda&,
                                                           Vendas::TEstadoPagamento)>& atualizar);

// At start-up: the in-progress sales of the service ended under ID + ":REST_RECUPERAR".
void RecuperarVendasRESTInterrompidas(const QList<Vendas::TDadosVenda>& vendas,
                                      const std::function<void(const Vendas::TPedidoReaberturaVenda&)>& encerrar);

// The number a cancelled sale of the service left behind: its only document,
// a normal NFC-e never authorised, DESCONHECIDO after a query answered 217
// (not received) for its key with nothing after it. The voiding's own
// checks prove it again under their transaction.
struct TNumeroNaoRecebido {
    QString Documento, Chave, CNPJ;
    int Ambiente = 0, Serie = 0, Numero = 0, Ano = 0, Terminal = 0, Operador = 0;
};
[[nodiscard]] std::optional<TNumeroNaoRecebido> LerNumeroNaoRecebido(BancoDados::TConexao& conexao,
                                                                     const QString& venda);

// Whether any fiscal document exists on the sale's queue row.
[[nodiscard]] bool PossuiDocumentoFiscal(BancoDados::TConexao& conexao, const QString& venda);
// The concluded sales of the service on the terminal that a stop left before
// their fiscal document was sent: a queue row with no document, or whose
// only document is a normal NFC-e still reserved or prepared, and no attempt.
[[nodiscard]] QStringList VendasRESTSemDocumento(BancoDados::TConexao& conexao, int terminal);
// At start-up, before the service listens: each such sale ended before
// sending as the cancellation route would, with its own operator, under ID +
// ":REST_RECUPERAR" (nothing else would ever end it). A refusal (the day
// closed, another sale open) is logged and the sale left to the cancellation
// route. Answers the sales ended.
int EncerrarVendasRESTSemDocumento(const QList<Vendas::TDadosVenda>& vendas,
                                   const std::function<void(const Vendas::TPedidoReaberturaVenda&)>& encerrar);

} // namespace Kestro::PDV::IntegracaoWS
