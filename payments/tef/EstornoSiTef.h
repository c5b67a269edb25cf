#pragma once
// The reversal ("estorno") of an approved SiTef card payment. Its journal is
// the payment's own recovery text: the SITEF_AUTORIZACAO record with one more
// member, "cancelamento", rewritten through the sale command service before
// each outside call, so that a run stopped anywhere resumes from what was
// stored and never calls the library twice:
//   SOLICITADA  "SITEF_ESTORNO_SOLICITAR:" + id      epCancelamentoPendente
//               "SITEF_ESTORNO_PREPARAR:" + new id   (document and date)
//   EM_EXECUCAO "SITEF_ESTORNO_INICIAR:" + token     before the cancellation function
//               "SITEF_ESTORNO_RESPOSTA:" + payment  the library's answer
//   FINALIZANDO "SITEF_ESTORNO_FINALIZAR:" + token   both copies printed, before the confirmation
//   CANCELADA   "SITEF_ESTORNO_RESULTADO:" + payment epCancelado
// Every write is a compare-and-set on the payment as last read. Main thread
// only. The records raise EVenda / EConflitoVenda, the run routines
// EConciliacaoSiTef.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "payments/PedidoPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

// A run that meets a reversal whose library call may have happened without
// a stored outcome (FINALIZANDO, or EM_EXECUCAO without an answer found) and
// refuses to call again: the supervised regularisation settles it.
KESTRO_DECLARAR_EXCECAO(EEstornoInterrompidoSiTef, EConciliacaoSiTef);

inline constexpr char FaseEstornoSolicitada[] = "SOLICITADA";
inline constexpr char FaseEstornoEmExecucao[] = "EM_EXECUCAO";
inline constexpr char FaseEstornoFinalizando[] = "FINALIZANDO";
inline constexpr char FaseEstornoCancelada[] = "CANCELADA";

struct TSolicitacaoCancelamentoSiTef {
    QString ID;    // 36-character GUID
    QString Token; // set when execution starts
    QString Fase = QString::fromLatin1(FaseEstornoSolicitada);
    QString Motivo;           // trimmed, 1..200
    QString DocumentoEstorno; // 1..12 digits, not the payment's own document
    int32_t Operador = 0;
    QDateTime SolicitadaEm;
    QDateTime ConcluidaEm;       // exactly in CANCELADA
    QDateTime DataFiscalEstorno; // set exactly with the document
    QString Comprovacao;         // SITEF_ESTORNO_COMPROVADO, exactly in CANCELADA
    QString RespostaEstorno;     // SITEF_ESTORNO_RESPOSTA
    QString TokenFinalizacao;
    QString EvidenciaImpressao;         // both reversal copies printed
    TDadosAutorizacaoSiTef Autorizacao; // "CONFIRMADA"

    [[nodiscard]] bool NaFase(const char* fase) const { return Fase == QLatin1StringView(fase); }
    // "Solicitacao de cancelamento SiTef invalida", "Resultado de cancelamento
    // SiTef invalido", "Finalizacao do estorno exige reserva, resposta e
    // comprovantes", "Estorno possui finalizacao fora de fase", "Reserva
    // final do estorno invalida", "Resposta de estorno sem execucao
    // iniciada", "Identidade fiscal do estorno incompleta", "Documento/data
    // do estorno invalidos", "Documento do estorno deve ser numerico",
    // "Estorno exige documento proprio"; the authorization's own checks first.
    void Validar() const;
    // Validar; the authorization's text with the "cancelamento" member.
    [[nodiscard]] QString ParaJSON() const;
    // "Cancelamento SiTef ilegivel", "Cancelamento SiTef sem solicitacao suportada".
    [[nodiscard]] static TSolicitacaoCancelamentoSiTef DeJSON(const QString& texto);
    // A recovery text holding a reversal request; never raises.
    [[nodiscard]] static bool ContemCancelamento(const QString& texto);

    bool operator==(const TSolicitacaoCancelamentoSiTef&) const = default;
};

// The library's answer to the cancellation function.
struct TRespostaEstornoSiTef {
    TSolicitacaoCancelamentoSiTef Solicitacao; // as it was when execution started
    QString NSU;
    QString Rede;
    QString CodigoAutorizacao;
    QString CodigoFinalizacao;
    QString RespostaOriginal; // KAC_SITEF_ESTORNO
    QString ComprovanteCliente;
    QString ComprovanteLoja;
    Currency Valor;
    QDateTime DataHost;
    int32_t IndicePagamento = 0;
    bool PrecisaConfirmacao = false;

    // "Resposta de estorno incompleta ou divergente".
    void Validar() const;
    // EConflitoVenda "Resposta do estorno pertence a outra solicitacao ou reserva".
    void Conferir(const TSolicitacaoCancelamentoSiTef& atual) const;
    // Validar; SITEF_ESTORNO_RESPOSTA.
    [[nodiscard]] QString ParaJSON() const;
    // "Resposta de estorno ilegivel", "Versao de resposta de estorno nao suportada".
    [[nodiscard]] static TRespostaEstornoSiTef DeJSON(const QString& texto);
    // What the confirmation is sent for: the response's own document and moment.
    [[nodiscard]] QString DocumentoConfirmacao() const;
    [[nodiscard]] QString DataHoraConfirmacao() const; // "yyyyMMddHHmmss"

    bool operator==(const TRespostaEstornoSiTef&) const = default;
};

// The proof of the confirmed reversal.
struct TComprovacaoEstornoSiTef {
    TSolicitacaoCancelamentoSiTef Solicitacao; // as it was in FINALIZANDO
    bool EstornoConcluido = false;
    QString NSUEstorno;
    QString Rede;
    QString ResultadoOriginal; // KAC_SITEF_ESTORNO_FINALIZACAO
    Currency Valor;
    QDateTime FinalizadaEm;

    // EConflitoVenda "Prova de estorno diverge da solicitacao ou reserva";
    // EVenda "Estorno exige resultado concluido e correlacionado ao recebimento original".
    void Conferir(const TSolicitacaoCancelamentoSiTef& atual) const;
    [[nodiscard]] QString ParaJSON() const;
    // "Prova de estorno ilegivel", "Versao de prova de estorno nao suportada".
    [[nodiscard]] static TComprovacaoEstornoSiTef DeJSON(const QString& texto);
};

class IAutorizarEstornoSiTef {
public:
    virtual ~IAutorizarEstornoSiTef() = default;
    virtual TRespostaEstornoSiTef Autorizar(const TSolicitacaoCancelamentoSiTef& solicitacao) = 0;
};

class IFinalizarEstornoSiTef {
public:
    virtual ~IFinalizarEstornoSiTef() = default;
    virtual TComprovacaoEstornoSiTef Finalizar(const TSolicitacaoCancelamentoSiTef& solicitacao) = 0;
};

// The print evidence of both reversal copies (raises while one is not printed).
class IComprovantesEstornoSiTef {
public:
    virtual ~IComprovantesEstornoSiTef() = default;
    virtual QString Evidencia(const TRespostaEstornoSiTef& resposta) = 0;
};

// The phases of one reversal on its payment.
class TRegistroCancelamentoSiTef {
public:
    // A missing service: EArgumentNilException "Servico"; the clock and the
    // identifier source default to now and a new GUID.
    explicit TRegistroCancelamentoSiTef(std::shared_ptr<Vendas::TServicoVendas> servico,
                                        std::function<QDateTime()> relogio = {},
                                        Pagamentos::TGerarIdentidade gerarIdentificador = {});

    // A new request of an approved payment, or the one already made with the
    // same operator and reason ("Cancelamento ja solicitado com outros dados").
    TSolicitacaoCancelamentoSiTef Solicitar(const QString& venda, const QString& pagamento, int32_t operador,
                                            const QString& motivo);
    // The reversal's own document and fiscal moment; the first document is kept.
    TSolicitacaoCancelamentoSiTef Preparar(const QString& venda, const QString& pagamento, const QString& documento,
                                           const QDateTime& dataFiscal);
    // Execution started, right before the library; false when nothing may start.
    [[nodiscard]] bool Iniciar(const QString& venda, const QString& pagamento,
                               TSolicitacaoCancelamentoSiTef& solicitacao);
    // The library's answer, stored once ("Resposta do estorno e imutavel").
    Vendas::TPagamentoVenda RegistrarResposta(const TRespostaEstornoSiTef& resposta);
    // Both copies' evidence and the confirmation started; false when nothing may start.
    [[nodiscard]] bool IniciarFinalizacao(const QString& venda, const QString& pagamento,
                                          IComprovantesEstornoSiTef* comprovantes,
                                          TSolicitacaoCancelamentoSiTef& solicitacao);
    // A confirmation started before whose outcome is open (FINALIZANDO),
    // reserved again under a new token for one more call; false when it is
    // not in that phase or changed meanwhile (nothing written).
    [[nodiscard]] bool RenovarFinalizacao(const QString& venda, const QString& pagamento,
                                          TSolicitacaoCancelamentoSiTef& solicitacao);
    // The reversal closed: epCancelado with its proof. Only from FINALIZANDO
    // with the answer stored ("Estorno nao possui reserva de finalizacao",
    // "Persista a resposta do estorno antes de confirmar resultado"), the
    // proof's NSU, network and value those of the answer ("Prova diverge da
    // resposta persistida do estorno") and the original NSU the payment's
    // and the proof's ("NSU original diverge da prova do estorno"); a closed
    // one only with the same proof ("Estorno ja possui outro resultado").
    Vendas::TPagamentoVenda Confirmar(const QString& venda, const QString& pagamento,
                                      const TComprovacaoEstornoSiTef& prova);
    // A request started with no answer stored that the acquirer never
    // reversed, the library's pending reversal already undone: ended with no
    // refund, the payment epAprovado with its authorization again, so a new
    // reversal may be requested ("Encerramento sem estorno exige estorno
    // iniciado sem resposta").
    Vendas::TPagamentoVenda EncerrarSemEstorno(const QString& venda, const QString& pagamento);
    // The current request, its stored response checked against it; the
    // sale's terminal and the payment's NSU the request's ("Solicitacao
    // diverge do recebimento original").
    [[nodiscard]] TSolicitacaoCancelamentoSiTef Carregar(const QString& venda, const QString& pagamento);

private:
    struct TLido;
    TLido Ler(const QString& venda, const QString& pagamento);
    // The command written, then the named crash point of that step.
    Vendas::TPagamentoVenda Gravar(const QString& venda, const QString& comando, const Vendas::TPagamentoVenda& antes,
                                   Vendas::TEstadoPagamento estado, const TSolicitacaoCancelamentoSiTef& dados,
                                   const char* ponto);

    std::shared_ptr<Vendas::TServicoVendas> FServico;
    std::function<QDateTime()> FAgora;
    Pagamentos::TGerarIdentidade FGerarIdentificador;
};

// The cancellation function once per request.
class TAutorizarCancelamentoSiTef {
public:
    // "Registro/Autorizador".
    TAutorizarCancelamentoSiTef(std::shared_ptr<TRegistroCancelamentoSiTef> registro,
                                std::shared_ptr<IAutorizarEstornoSiTef> autorizador);
    // True with the response stored before or obtained now; false without a call.
    bool Executar(const QString& venda, const QString& pagamento, TRespostaEstornoSiTef& resposta);

private:
    std::shared_ptr<TRegistroCancelamentoSiTef> FRegistro;
    std::shared_ptr<IAutorizarEstornoSiTef> FAutorizador;
    bool FExecutando = false;
};

// The confirmation once per request, after both copies were printed.
class TFinalizarCancelamentoSiTef {
public:
    // "Registro/Comprovantes/Finalizador".
    TFinalizarCancelamentoSiTef(std::shared_ptr<TRegistroCancelamentoSiTef> registro,
                                std::shared_ptr<IComprovantesEstornoSiTef> comprovantes,
                                std::shared_ptr<IFinalizarEstornoSiTef> finalizador);
    // True when CANCELADA on return; false when a confirmation is open.
    bool Executar(const QString& venda, const QString& pagamento);

private:
    std::shared_ptr<TRegistroCancelamentoSiTef> FRegistro;
    std::shared_ptr<IComprovantesEstornoSiTef> FComprovantes;
    std::shared_ptr<IFinalizarEstornoSiTef> FFinalizador;
    bool FExecutando = false;
};

// What the caller of a reversal run tells the guard.
struct TContextoPreparacaoEstornoSiTef {
    bool NaThreadDaInterface = false;
    bool OperacaoSiTefAtiva = false;
    std::function<int()> LerOperador;
    std::function<int()> LerTerminal;
    std::function<Vendas::TDadosVenda(const QString& venda)> RecuperarVenda;
    std::function<bool()> ProcessamentoFiscalAtivo;
    std::function<QString(const QString& venda)> EstadoCancelamento; // the NFC-e cancellation order
    std::function<QString()> VendaSelecionada;
};

// The guards of a run, in order; the payment and the sale's terminal.
void ValidarContextoEstornoSiTef(const QString& venda, const QString& pagamento,
                                 const TContextoPreparacaoEstornoSiTef& contexto,
                                 Pagamentos::TResultadoProcessamentoPagamento& resultado, int& terminal);

struct TOperacoesRetomadaEstornoSiTef {
    std::function<void()> AnunciarConcluido;
    std::function<void(const TSolicitacaoCancelamentoSiTef&)> ConfigurarSessao; // the route check
    std::function<bool()> ImpressoraPendente;
    std::function<TSolicitacaoCancelamentoSiTef()> Recarregar;
    std::function<void(const TRespostaEstornoSiTef&)> RegistrarResposta;
    std::function<bool(const TSolicitacaoCancelamentoSiTef&, TRespostaEstornoSiTef&)> RecuperarLocal;
};

// False when the reversal was already closed (announced); FINALIZANDO and a
// started execution without a local answer are refused
// (EEstornoInterrompidoSiTef).
bool RetomarEstornoSiTef(TSolicitacaoCancelamentoSiTef& solicitacao, const TOperacoesRetomadaEstornoSiTef& op);

// The stored answer past SOLICITADA, else the library call now.
TRespostaEstornoSiTef ObterRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& solicitacao,
                                                const std::function<TRespostaEstornoSiTef()>& executar);

struct TOperacoesViasEstornoSiTef {
    std::function<void()> Preparar;
    std::function<bool(int via)> Imprimir; // confirmed?
    std::function<bool()> Finalizar;
};

// Copy 1, copy 2, then the confirmation.
void ConcluirViasEstornoSiTef(const TRespostaEstornoSiTef& resposta, const TOperacoesViasEstornoSiTef& op);

} // namespace Kestro::PDV::TEF
