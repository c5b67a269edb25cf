#pragma once
// A SiTef card payment's request and the one SiTef session of the program.
//
// TDadosPedidoSiTef says which sale and payment a card transaction belongs
// to, its value, the fiscal document number and moment CliSiTef receives, and
// the route (establishment CNPJ, server, environment, store, SiTef terminal
// and the route signature) it was made under. It is stored as the payment's
// recovery text ("SITEF_PEDIDO", version 2 with the route, 1 without) and
// every later step reads it back and compares renderings character by
// character, so the writer is deterministic.
//
// TSiTefComercial is the TEF component configured for CliSiTef from one
// TConfiguracaoSessaoSiTef; its route signature (SHA-256 of the route
// settings) is written into every request of version 2. The session never
// confirms or undoes a pending transaction by itself and is used by one
// operation at a time: every use takes its reservation token (atomic
// compare-and-set) and gives it back in a finally block.
//
// Main thread only (the session raises its events from inside the library
// calls). Refusals of the request are EVenda; of the configuration
// EArgumentException; of the session EConciliacaoSiTef, unless said otherwise.
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "payments/PedidoPagamento.h"
#include "payments/tef/ComponenteTEF.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

using Kestro::Currency;

// A SiTef step that cannot go on without the operator reconciling a stored
// attempt, and the session's guards.
KESTRO_DECLARAR_EXCECAO(EConciliacaoSiTef, Exception);

// Card operation of a request.
inline constexpr int OperacaoSiTefQualquer = 0; // CliSiTef chooses
inline constexpr int OperacaoSiTefDebito = 2;
inline constexpr int OperacaoSiTefCredito = 3;

// "PRODUCAO" for ambProducao, "HOMOLOGACAO" otherwise.
QString NomeAmbienteSiTef(TKacTEFAPIAmbiente ambiente);

struct TDadosPedidoSiTef;

struct TConfiguracaoSessaoSiTef {
    QString CNPJ;              // establishment, 14 digits
    QString CNPJSoftwareHouse; // 14 digits
    QString RazaoSocial;
    QString NomeSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
    QString Servidor; // SiTef server address
    QString Loja;     // SiTef store code
    QString Terminal; // SiTef terminal code
    QString PortaPinPad;
    QString Operador;   // operator code as text
    QString Parametros; // extra CliSiTef parameters, one per line
    QString MensagemPinPad;
    QString DiretorioTrabalho; // absolute: the component's response files
    QString DiretorioDLL;      // absolute: the CliSiTef library
    TKacTEFAPIAmbiente Ambiente = TKacTEFAPIAmbiente::ambNaoDefinido;

    // "CNPJ do estabelecimento/software house deve conter 14 digitos", "CNPJ
    // SiTef deve ser numerico", "Configuracao SiTef incompleta", "Ambiente
    // SiTef deve ser explicito", "Diretorios SiTef devem ser absolutos".
    void Validar() const;
    // Validar; SHA-256 (64 lower-case hex digits) of the compact JSON
    // {"cnpj","cnpj_sh","servidor","loja","terminal","ambiente" (1 or 2),
    // "pinpad","parametros" (CR LF as LF)}. Names, application, operator,
    // pin-pad message and folders stay out: changing them keeps the route.
    [[nodiscard]] QString Assinatura() const;
    // Validar and the request's ValidarRota; every route field and the
    // signature must be this configuration's, else EVenda "Configuracao
    // SiTef diverge da rota persistida; exige conciliacao".
    void ConferirRota(const TDadosPedidoSiTef& pedido) const;

    bool operator==(const TConfiguracaoSessaoSiTef&) const = default;
};

struct TDadosPedidoSiTef {
    QString Venda;              // 1..36
    QString Pagamento;          // 1..36
    QString Chave;              // the payment's command key, 1..100
    QString Documento;          // 1..12 decimal digits, above 0
    QString CodigoLoja;         // SiTef store code
    QString TerminalSiTef;      // SiTef terminal code
    QString IndiceFinalizadora; // the finalizadora's index for SiTef, as text
    // The route: all four empty (not bound yet, or a version 1 record) or all complete.
    QString CNPJEstabelecimento;
    QString Servidor;
    QString AmbienteSiTef; // "PRODUCAO" or "HOMOLOGACAO"
    QString AssinaturaRota;
    int32_t Terminal = 0;     // PDV terminal
    int32_t Finalizadora = 0; // payment means
    int32_t Operacao = 0;     // 0, 2 or 3
    QDateTime DataFiscal;     // sent to CliSiTef with the document
    Currency Valor;           // above 0, two decimals

    // Pagamento and Chave from two calls of gerarChave, in that order.
    [[nodiscard]] static TDadosPedidoSiTef IniciarNoCheckout(const QString& venda, int32_t terminal,
                                                             int32_t finalizadora, int32_t operacao, Currency valor,
                                                             const std::function<QString()>& gerarChave);

    // "Pedido SiTef sem identidade comercial valida", "Loja, terminal e
    // finalizadora SiTef obrigatorios", "Documento, data ou operacao SiTef
    // invalidos", "Documento SiTef deve ser numerico", "Documento SiTef deve
    // ser positivo", "Valor SiTef deve ser positivo"; a route field set runs ValidarRota.
    void Validar() const;
    // "Pedido SiTef sem rota persistida completa; exige analise", "CNPJ da
    // rota SiTef invalido", "Assinatura da rota SiTef invalida" (upper- or lower-case hex).
    void ValidarRota() const;
    [[nodiscard]] bool PossuiRota() const;
    // DataFiscal zero and the route empty: what a new preparation starts from.
    [[nodiscard]] TDadosPedidoSiTef SemVinculoDeRota() const;
    // Validar; the SITEF_PEDIDO text.
    [[nodiscard]] QString ParaJSON() const;
    // A SITEF_PEDIDO (also inside a payment-failure record): "Pedido SiTef
    // ilegivel", "Versao do pedido SiTef nao suportada", a missing key the
    // reader's EConvertError; then Validar.
    [[nodiscard]] static TDadosPedidoSiTef DeJSON(const QString& texto);
    // Validar and ValidarRota; the created mpSiTef payment carrying ParaJSON.
    [[nodiscard]] Pagamentos::TPedidoPagamento CriarPedido() const;
    // Validar; sale, payment, key, finalizadora, value and means mpSiTef must
    // be the record's, else "Identidade SiTef diverge do pagamento persistido".
    void Conferir(const Pagamentos::TPedidoPagamento& pedido) const;
    // Whether a payment found on the sale is the one the checkout asks for:
    // key, finalizadora, means and value equal (else EConflitoVenda "Pedido do
    // checkout diverge do pagamento persistido"); not epCriado: false;
    // epCriado with the same recovery text: true; with another: EConflitoVenda
    // "Pedido SiTef mudou antes da retomada".
    [[nodiscard]] static bool PodeRetomarCriado(const Vendas::TPagamentoVenda& persistido,
                                                const Vendas::TPagamentoVenda& solicitado);

    bool operator==(const TDadosPedidoSiTef&) const = default;
};

// The session: a CliSiTef component built by CriarSessaoSiTef.
class TSiTefComercial final : public TKacTEFAPI {
public:
    explicit TSiTefComercial(QString assinaturaRota) : FAssinaturaRota(std::move(assinaturaRota)) {}
    QString NomeClasse() const override { return QStringLiteral("TSiTefComercial"); }

    const QString& AssinaturaRota() const { return FAssinaturaRota; }
    // The token holding the session; 0 when free.
    int Reserva() const { return FReserva.load(); }

    // Never resolves a pending transaction: EConciliacaoSiTef "Pendencia SiTef
    // exige conciliacao do pagamento persistido: " + the message.
    void ProcessarTransacaoPendente(const QString& msgErro) override;
    // Writes nothing; blanks informations 512 to 514 of the last response.
    void GravarLog(const QString& linha) override;

private:
    friend int ReservarSessaoSiTef(TKacTEFAPI*, const TConfiguracaoSessaoSiTef&);
    friend void LiberarReservaSiTef(TKacTEFAPI*, int);

    QString FAssinaturaRota;
    std::atomic<int> FReserva{0};
    std::atomic<int> FSequenciaReserva{0};
};

// Validar; a new session owned by the caller: CliSiTef, no automatic
// confirmation, nothing handled at start-up, pending transactions asked
// (the handler raises EConciliacaoSiTef "Recupere a tentativa SiTef
// persistida: " + message), responses stored and kept on a new identifier.
[[nodiscard]] std::unique_ptr<TSiTefComercial> CriarSessaoSiTef(const TConfiguracaoSessaoSiTef& config);
// A missing session: EArgumentNilException "API"; config.Validar; not a
// TSiTefComercial: "Sessao SiTef nao foi criada pela configuracao
// comercial"; another signature, route, software house, pin pad, model or
// handling: "Sessao atual diverge da configuracao original".
void ConferirSessaoSiTef(TKacTEFAPI* sessao, const TConfiguracaoSessaoSiTef& config);
// ConferirSessaoSiTef; the new token. "Recrie a sessao SiTef antes de
// continuar" when the counter wrapped; "Sessao SiTef reservada por outra
// operacao" when held; "SDK SiTef possui transacao ativa" (released again)
// when the component runs a transaction.
int ReservarSessaoSiTef(TKacTEFAPI* sessao, const TConfiguracaoSessaoSiTef& config);
// "Reserva SiTef invalida" for another object or a token below 1; "Reserva
// SiTef nao pertence a esta operacao" when another token holds it (kept).
void LiberarReservaSiTef(TKacTEFAPI* sessao, int token);

// Holds the session's reservation for a scope; released on every way out.
class TReservaSessaoSiTef {
public:
    TReservaSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config);
    ~TReservaSessaoSiTef();
    TReservaSessaoSiTef(const TReservaSessaoSiTef&) = delete;
    TReservaSessaoSiTef& operator=(const TReservaSessaoSiTef&) = delete;
    int Token() const { return FToken; }

private:
    TKacTEFAPI& FSessao;
    int FToken;
};

// Where the local validation mode stands (PDV_VALIDACAO_LOCAL), for the demonstration route.
struct TValidacaoLocalSiTef {
    bool Ativa = false;
    QString Executavel; // the isolated executable
    // The running program's.
    [[nodiscard]] static TValidacaoLocalSiTef DoPrograma();
};

// In the local validation mode only the local demonstration route
// (PDV_VALIDACAO_SITEF_DEMO=1, homologation, 127.0.0.1, store "00000000",
// parameters empty or "PortaPinPad=NENHUM", a CliSiTef.ini of the known forms
// and both contexto.fdb inside the isolated folder): EInvalidOpException "SiTef
// externo desativado na validacao local" / "CliSiTef.ini invalido para o
// SitDemo local". Then, reserved: the five events bound ("Configure a
// interacao SiTef antes de inicializar a DLL"), the library initialised once,
// ConferirSessaoSiTef.
void InicializarSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config);
void InicializarSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config,
                            const TValidacaoLocalSiTef& validacao);

// A new request bound to the session: the route and signature, and the
// component's identifier set to the document, whose stamp becomes DataFiscal.
// "Preparar exige pedido novo e sessao comercial sem operacao ativa".
[[nodiscard]] TDadosPedidoSiTef PrepararPedidoSiTefSessao(TKacTEFAPI& sessao, const TDadosPedidoSiTef& novo,
                                                          const TConfiguracaoSessaoSiTef& config);
// The same under a reservation of its own.
[[nodiscard]] TDadosPedidoSiTef PrepararPedidoSiTefReservado(TKacTEFAPI& sessao, const TDadosPedidoSiTef& novo,
                                                             const TConfiguracaoSessaoSiTef& config);
// The session, the request and its route checked; the component's
// identifier and its moment ("yyyyMMddHHmmss") must be the request's, else
// "Identificador ativo do SDK diverge do pedido persistido".
void ConferirIdentificadorSiTef(TKacTEFAPI& sessao, const TDadosPedidoSiTef& pedido,
                                const TConfiguracaoSessaoSiTef& config);

// The next fiscal document number (GEN_PDV_SITEF_DOC) in its own
// transaction: above 100000000000 and at most twelve digits, else
// EInvalidOpException "Sequencia de documentos SiTef fora do intervalo". A
// missing connection: EArgumentNilException "Conexao".
[[nodiscard]] QString ProximoDocumentoSiTef(BancoDados::TConexao* conexao);

// Refreshes the stored request of a created payment resumed with a new
// preparation: only DataFiscal may change ("Revalidacao SiTef nao permite
// alterar identidade, valor ou rota"); a changed date is written under
// "SITEF_REVALIDAR:" + the first 48 hex digits of the new rendering's
// SHA-256, an unchanged one sends nothing. A payment already started:
// "Pedido SiTef ja iniciou processamento; recupere a tentativa existente".
// `pedido` is refilled from the stored sale.
void RevalidarPedidoSiTef(Vendas::TServicoVendas* servico, const TDadosPedidoSiTef& novo,
                          Pagamentos::TPedidoPagamento& pedido);

} // namespace Kestro::PDV::TEF
