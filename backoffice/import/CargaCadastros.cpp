/*
 * Coordinates master-data loads so that one runs at a time, either on the calling thread or on a
 * worker. TEstadoCargaCadastros holds the slot that both ways must take; TCargaSegundoPlano owns
 * the worker and brings its completion back to the main thread, where the slot is freed. The free
 * functions supply the steps around a load: whether it may start, the checks and transaction that
 * enclose it, and what follows its end.
 */
#include "backoffice/import/CargaCadastros.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

namespace {
const QString TextoCargaEmAndamento =
    QStringLiteral("Ja existe uma carga de cadastros em andamento. Aguarde sua conclusao.");
}

bool TEstadoCargaCadastros::TentarIniciar() {
    if (FParando) return false;
    int livre = 0;
    // The exchange tests and takes the slot in one atomic step, so of two simultaneous callers
    // only one gets true.
    return FAtiva.compare_exchange_strong(livre, 1);
}

bool TEstadoCargaCadastros::ExecutarSincrono(const std::function<void()>& trabalho) {
    if (!trabalho || !TentarIniciar()) return false;
    // Frees the slot on every way out, including an exception from trabalho, which still reaches
    // the caller.
    struct TLiberar {
        TEstadoCargaCadastros& Estado;
        ~TLiberar() { Estado.Liberar(); }
    } liberar{*this};
    trabalho();
    return true;
}

bool TEstadoCargaCadastros::Concluir() {
    // During a stop the completion is discarded and the slot stays taken; Parar frees it after the
    // worker has ended.
    if (FParando) return false;
    Liberar();
    return true;
}

void TEstadoCargaCadastros::PublicarConclusao(const QString& erro,
                                              const std::function<void(const QString&)>& notificar) {
    // The slot is freed before notificar runs, so an exception from the callback cannot leave it
    // taken.
    if (Concluir() && notificar) notificar(erro);
}

// An empty result means success. Nothing may escape, because an exception leaving the worker's
// function would end the program.
QString CapturarErroCarga(const std::function<void()>& trabalho) {
    try {
        trabalho();
        return {};
    } catch (const std::exception& e) {
        return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
    } catch (...) {
        // Nothing standard: still a completion, so the slot is freed.
        return QStringLiteral("Falha desconhecida na carga de cadastros");
    }
}

TCargaSegundoPlano::TCargaSegundoPlano() = default;

TCargaSegundoPlano::~TCargaSegundoPlano() {
    try {
        Parar();
    } catch (...) {}
}

void TCargaSegundoPlano::ExigirThreadPrincipal() const {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so the check passes.
    if (app && QThread::currentThread() != app->thread())
        throw EInvalidOpException(QStringLiteral("Coordenacao de carga exige a thread principal"));
}

void TCargaSegundoPlano::LiberarTrabalhador() {
    // The wait must come first: the worker holds a plain pointer to FContexto and posts to it at
    // its end. This blocks the caller until the work returns.
    if (FTrabalhador) FTrabalhador->wait();
    // Deleting the receiver drops a completion still queued for it.
    FContexto.reset();
    FTrabalhador.reset();
}

bool TCargaSegundoPlano::Solicitar(std::function<void()> trabalho, std::function<void(const QString&)> conclusao) {
    ExigirThreadPrincipal();
    if (!trabalho) return false;
    // From here the slot is held, so each later failure has to free it, as the catch below does
    // before raising again.
    if (!FEstado.TentarIniciar()) return false;
    try {
        LiberarTrabalhador();
        FContexto = std::make_unique<QObject>();
        QObject* contexto = FContexto.get();
        TEstadoCargaCadastros* estado = &FEstado;
        FTrabalhador.reset(
            QThread::create([trabalho = std::move(trabalho), conclusao = std::move(conclusao), contexto, estado] {
                const QString erro = CapturarErroCarga(trabalho);
                // Queued to the context object's thread, the main one. The slot therefore stays
                // taken after the worker finishes, until the event loop delivers this call.
                QMetaObject::invokeMethod(
                    contexto, [estado, erro, conclusao] { estado->PublicarConclusao(erro, conclusao); },
                    Qt::QueuedConnection);
            }));
        FTrabalhador->start();
        return true;
    } catch (...) {
        FEstado.Liberar();
        throw;
    }
}

bool TCargaSegundoPlano::ExecutarSincrono(const std::function<void()>& trabalho) {
    ExigirThreadPrincipal();
    return FEstado.ExecutarSincrono(trabalho);
}

void TCargaSegundoPlano::SolicitarParada() {
    ExigirThreadPrincipal();
    FEstado.SolicitarParada();
}

void TCargaSegundoPlano::Parar() {
    ExigirThreadPrincipal();
    FEstado.SolicitarParada();
    LiberarTrabalhador();
    // Dropping the context may have discarded the completion that would have freed the slot, so it
    // is freed here.
    FEstado.Liberar();
}

// True also when no worker exists. A finished worker may still have its completion queued.
bool TCargaSegundoPlano::Encerrada() const { return !FTrabalhador || FTrabalhador->isFinished(); }

bool AvaliarIntegracaoDisponivel(bool encerrando, const std::function<bool()>& validacaoLocal,
                                 const std::function<bool()>& comandosBloqueados,
                                 const std::function<bool()>& integracaoAtiva) {
    if (encerrando) return false;
    if (validacaoLocal && validacaoLocal()) return false;
    if (comandosBloqueados && comandosBloqueados()) return false;
    // An unset check above blocks nothing, but an unset integracaoAtiva counts as unavailable.
    return integracaoAtiva && integracaoAtiva();
}

void IniciarCargaSegundoPlano(const std::function<bool()>& disponivel, const std::function<bool()>& emExecucao,
                              const std::function<std::function<void()>()>& preparar,
                              const std::function<void(const QString&)>& reportar,
                              const std::function<void(std::function<void()>)>& solicitar) {
    if (!disponivel() || emExecucao()) return;
    try {
        // preparar runs here, before the request, so its errors are reported as failures to start.
        solicitar(preparar());
    } catch (const std::exception& e) {
        if (reportar) reportar(QStringLiteral("Erro ao iniciar carga em segundo plano: ") + MensagemExcecao(e));
    }
}

void AtualizarCadastrosSincrono(bool encerrando, const std::function<bool(const std::function<void()>&)>& executar,
                                const std::function<void()>& importar,
                                const std::function<void()>& recarregarParametros) {
    // The closure refers to this function's parameters, so executar must run it before returning
    // and must not keep it.
    const std::function<void()> trabalho = [&] {
        importar();
        if (recarregarParametros) recarregarParametros();
    };
    if (!encerrando && executar(trabalho)) return;
    throw EInvalidOpException(TextoCargaEmAndamento);
}

void ConcluirCargaCadastros(bool encerrando, const QString& erro, const std::function<void()>& recarregarParametros,
                            const std::function<void(const QString&)>& registrar,
                            const std::function<void()>& registrarLeitura) {
    if (encerrando) return;
    if (!erro.isEmpty()) {
        registrar(QStringLiteral("Erro ao receber dados em segundo plano: ") + erro);
        // After a failed load the parameters are not reloaded and no reading is recorded.
        return;
    }
    try {
        if (recarregarParametros) recarregarParametros();
        if (registrarLeitura) registrarLeitura();
    } catch (const std::exception& e) {
        registrar(QStringLiteral("Erro ao atualizar parametros apos carga: ") + MensagemExcecao(e));
    }
}

void ExecutarCargaCadastros(const TFonteCadastro& produtos, const TFonteCadastro& clientes,
                            const TTransacaoCargaCadastros& transacao, const std::function<void()>& aplicar) {
    // Each guard is created only after its Abrir succeeded, so a source that failed to open is not
    // closed. Errors in Fechar are swallowed because the destructor may run while another
    // exception is passing.
    struct TFechar {
        const TFonteCadastro& Fonte;
        ~TFechar() {
            try {
                Fonte.Fechar();
            } catch (...) {}
        }
    };
    produtos.Abrir();
    TFechar fecharProdutos{produtos};
    if (!produtos.CarregarTemRegistros())
        throw EInvalidOpException(QStringLiteral("A retaguarda retornou um cadastro de produtos vazio."));
    clientes.Abrir();
    TFechar fecharClientes{clientes};
    if (!clientes.CarregarTemRegistros())
        throw EInvalidOpException(QStringLiteral("A retaguarda retornou um cadastro de clientes vazio."));
    // Both sources have been loaded and found non-empty by now, so an empty one stops the load
    // before the transaction begins.
    transacao.Iniciar();
    try {
        aplicar();
        transacao.Confirmar();
    } catch (...) {
        transacao.DesfazerSeAtiva();
        throw;
    }
}

void ExecutarAtualizacaoVerificada(const std::function<void()>& abrirRetaguarda, const std::function<void()>& carregar,
                                   const std::function<void()>& registrarLeitura,
                                   const std::function<void(bool)>& registrarVerificacao) {
    try {
        abrirRetaguarda();
        carregar();
        // Still inside the try: if registrarLeitura then fails, the outcome is recorded again as a
        // failure and the exception goes on.
        registrarVerificacao(true);
        registrarLeitura();
    } catch (...) {
        registrarVerificacao(false);
        throw;
    }
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
