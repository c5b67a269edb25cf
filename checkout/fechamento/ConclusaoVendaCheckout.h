#pragma once
// The conclusion of a paid sale at the checkout and what the operator is told
// of its fiscal document: the finality (NFC-e or non-fiscal), the mapping of
// the emission answer to one of six checkout states, the return to the items
// after a failure before sending, and the decision tables of the payment
// screen's final page. Only through the callables given; main thread.
#include <QString>
#include <functional>

#include "nfce/queue/ProcessarNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

enum class TEstadoFiscalCheckout { fcEnviando = 0, fcLiberado, fcPendente, fcIntervencao, fcReaberto, fcCancelado };
using enum TEstadoFiscalCheckout;

struct TResultadoFiscalCheckout {
    TEstadoFiscalCheckout Estado = fcEnviando;
    QString Mensagem;
    bool operator==(const TResultadoFiscalCheckout&) const = default;
};

struct TTratamentoFiscalCheckout {
    TResultadoFiscalCheckout Resultado;
    bool TentarReabrir = false;
    QString Falha;
    QString Erro;
};

struct TRetornoItensAposFalhaFiscal {
    TResultadoFiscalCheckout Resultado;
    QString Aviso;
    QString Log;
};

// The query of a background emission: the message, whether it has ended and whether the terminal is free.
using TConsultarEmissaoCheckout = std::function<QString(const QString& venda, bool& finalizado, bool& liberado)>;

[[nodiscard]] TFinalidadeVenda DecidirFinalidadeVenda(bool modoNFCe, bool perguntar,
                                                      const std::function<bool()>& perguntarNaoFiscal,
                                                      const std::function<QString()>& pendenciasFiscais,
                                                      const std::function<QString()>& pendenciasConfiguracao);
// A drawer failure is logged ("Venda concluida; falha ao abrir gaveta: ..."), never raised.
void ConcluirEAbrirGaveta(bool& concluindo, const std::function<void()>& concluir,
                          const std::function<void()>& abrirGaveta, const std::function<void(const QString&)>& registrar);
using TExecutarFiscalCheckout = std::function<TResultadoFiscalCheckout(const QString& venda, bool naoFiscal)>;
void ExecutarFiscalNaTela(const QString& venda, bool naoFiscal, bool& operacaoAtiva,
                          const std::function<void(const QString&)>& mostrarErro, const std::function<void()>& encerrar,
                          const std::function<void(TEstadoFiscalCheckout, const QString&)>& aplicar,
                          const TExecutarFiscalCheckout& executarFiscal);
void ConsultarEAplicarFiscal(bool& operacaoAtiva, bool sempreAplicar,
                             const std::function<TResultadoFiscalCheckout()>& consultar,
                             const std::function<void(TEstadoFiscalCheckout, const QString&)>& aplicar);
[[nodiscard]] bool ConfirmarSaidaComPendencia(const std::function<bool()>& confirmar,
                                              const std::function<void()>& conferir,
                                              const std::function<void(const QString&)>& mostrarErro);
[[nodiscard]] TResultadoFiscalCheckout ExecutarEmissaoCheckout(const std::function<TResultadoFiscalCheckout()>& emitir,
                                                               const std::function<int()>& numeroDocumento);

// The mapping of one emission answer (Imprimir and Acompanhar run inside it;
// ConsultarAviso gives the background message and whether it is final).
[[nodiscard]] TTratamentoFiscalCheckout
MapearEmissaoFiscal(const Fiscal::TResultadoProcessamentoNFCe& resposta, const std::function<void()>& imprimir,
                    const std::function<void()>& acompanhar,
                    const std::function<QString(bool& finalizado)>& consultarAviso);
[[nodiscard]] TResultadoFiscalCheckout TratarEmissaoFiscalCheckout(
    const std::function<Fiscal::TResultadoProcessamentoNFCe()>& emitir, const std::function<void()>& imprimir,
    const std::function<void()>& acompanhar,
    const std::function<TResultadoFiscalCheckout(const QString& falha)>& reabrirAntesEnvio,
    const std::function<void(const QString&)>& mostrarErro,
    const std::function<QString(bool& finalizado)>& consultarAviso);
[[nodiscard]] TRetornoItensAposFalhaFiscal RetornarItensAposFalhaFiscal(const QString& falha,
                                                                        const std::function<void()>& reabrir,
                                                                        const std::function<void()>& atualizar);
[[nodiscard]] TResultadoFiscalCheckout ConsultarSituacaoFiscalVenda(const QString& venda, TEstadoVenda estado,
                                                                    const TConsultarEmissaoCheckout& consultar);

// Final-page decisions of the payment screen.
enum class TPaginaFechamento { pfInicio = 0, pfPagamento = 1, pfFechamento = 2 };
struct TEstadoTelaFechamento {
    bool PaginasHabilitadas = true;
    TPaginaFechamento Pagina = TPaginaFechamento::pfInicio;
    bool Concluindo = false;
    TEstadoFiscalCheckout Estado = fcEnviando;
    bool TratamentoFiscalPresente = false; // both the treatment and the query are there
};
[[nodiscard]] bool PendenciaFiscalEmConclusao(bool concluindo, TEstadoFiscalCheckout estado);
// 0 none, 1 prepare and go to payments, 2 validate and go to the final page,
// 3 finish the sale, 4 close with OK, 5 fiscal treatment then query and apply.
[[nodiscard]] int AcaoAvancarFechamento(const TEstadoTelaFechamento& e);
enum class TTeclaFechamento { tfEnter, tfEsc, tfFuncao /* F1..F11 */, tfF12, tfAltF4, tfOutra };
// 0 not a shortcut, 1 swallowed, 2 continue with the fiscal step pending,
// 3 close with OK, 4 advance, 5 back to the sale.
[[nodiscard]] int AcaoTeclaFechamento(TTeclaFechamento tecla, bool concluindo, TEstadoFiscalCheckout estado);
// 1 may close, 0 may not, 2 ask to continue with the pending step, 3 the base form's rule.
[[nodiscard]] int AcaoFecharFechamento(bool continuacaoAceita, bool confirmando, bool operacaoFiscalAtiva,
                                       bool concluindo, TEstadoFiscalCheckout estado);
struct TAparenciaResultadoFiscal {
    bool VoltarVisivel = false;
    bool GradienteVisivel = false;
    bool AvancarHabilitado = false;
    bool AvancarPadrao = false;
    bool ContagemVisivel = false;
    bool TrocoVisivel = false;
    bool TemporizadorAtivo = false;
    bool operator==(const TAparenciaResultadoFiscal&) const = default;
};
[[nodiscard]] TAparenciaResultadoFiscal AparenciaResultadoFiscal(TEstadoFiscalCheckout estado);
[[nodiscard]] bool DeveFinalizarAutomaticamente(bool paginaFinal, bool concluindo, bool temResultadoModal,
                                                bool tentativaPendente, Currency saldo);
// 0 nothing, 1 query again, 2 show the countdown, 3 close with OK.
[[nodiscard]] int AcaoTemporizadorResumo(bool continuacao, bool confirmando, bool operacaoFiscal,
                                         TEstadoFiscalCheckout estado, bool consultaPresente, bool horaConsulta,
                                         qint64 restanteMs);
[[nodiscard]] int DuracaoResumoFinal(int segundos);
[[nodiscard]] QString TextoContagemResumo(qint64 restanteMs);

} // namespace Kestro::PDV::Vendas
