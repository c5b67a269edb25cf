#pragma once
// One master-data load at a time in the whole program: the load slot, the
// coordinator that runs a load on a worker thread and hands its outcome back
// to the main thread, and the small routines that decide whether a load may
// start, prepare it, refuse a second one, conclude it and frame it (the
// empty-catalogue refusals, one local transaction, the verification record).
// Every action is a closure; nothing here touches a database or a setting.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace Kestro::PDV::IntegracaoRetaguarda {

// The slot: taken by compare-and-set, released by exchange; a stop request
// is permanent and keeps the slot from being taken again.
class TEstadoCargaCadastros {
public:
    [[nodiscard]] bool EmExecucao() const { return FAtiva.load() != 0; }
    [[nodiscard]] bool TentarIniciar();
    // Runs `trabalho` when the slot could be taken, releasing it afterwards
    // whatever happens (its exception passes on after the release).
    bool ExecutarSincrono(const std::function<void()>& trabalho);
    // Releases the slot unless a stop was requested.
    bool Concluir();
    void PublicarConclusao(const QString& erro, const std::function<void(const QString&)>& notificar);
    void Liberar() { FAtiva.store(0); }
    void SolicitarParada() { FParando = true; }
    [[nodiscard]] bool Parando() const { return FParando; }

private:
    std::atomic<int> FAtiva{0};
    bool FParando = false; // main thread
};

// The error text of a load: empty when it returned, "<class>: <message>"
// for a standard exception, and a generic text for anything else (so a
// completion always comes and the slot is always freed).
[[nodiscard]] QString CapturarErroCarga(const std::function<void()>& trabalho);

// The background load's coordinator. Every operation but EmExecucao runs on
// the main thread (EInvalidOpException "Coordenacao de carga exige a thread
// principal" otherwise).
class TCargaSegundoPlano {
public:
    TCargaSegundoPlano();
    ~TCargaSegundoPlano(); // Parar
    TCargaSegundoPlano(const TCargaSegundoPlano&) = delete;
    TCargaSegundoPlano& operator=(const TCargaSegundoPlano&) = delete;

    // Starts `trabalho` on a worker; its error text (empty on success) is
    // delivered to `conclusao` on the main thread. False when `trabalho` is
    // empty or the slot cannot be taken.
    bool Solicitar(std::function<void()> trabalho, std::function<void(const QString&)> conclusao);
    bool ExecutarSincrono(const std::function<void()>& trabalho);
    void SolicitarParada();
    // Waits for the worker, drops its completion if still queued, frees the slot.
    void Parar();
    [[nodiscard]] bool EmExecucao() const { return FEstado.EmExecucao(); }
    [[nodiscard]] bool Encerrada() const;

private:
    void ExigirThreadPrincipal() const;
    void LiberarTrabalhador();

    TEstadoCargaCadastros FEstado;
    std::unique_ptr<QThread> FTrabalhador;
    std::unique_ptr<QObject> FContexto; // receiver of the queued completion
};

// False when closing, in local validation mode or with commands blocked;
// else whether the integration is on. Readers called in that order, only as
// far as needed.
[[nodiscard]] bool AvaliarIntegracaoDisponivel(bool encerrando, const std::function<bool()>& validacaoLocal,
                                               const std::function<bool()>& comandosBloqueados,
                                               const std::function<bool()>& integracaoAtiva);

// When available and no load runs: `preparar` gives the work and
// `solicitar` takes it; a standard exception there is reported as "Erro ao
// iniciar carga em segundo plano: " + message.
void IniciarCargaSegundoPlano(const std::function<bool()>& disponivel, const std::function<bool()>& emExecucao,
                              const std::function<std::function<void()>()>& preparar,
                              const std::function<void(const QString&)>& reportar,
                              const std::function<void(std::function<void()>)>& solicitar);

// Captures the connection parameters and the terminal now (on the calling
// thread) and returns the work that imports with those copies.
template <typename TParametros>
std::function<void()> PrepararCargaCadastros(
    const std::function<void(TParametros& local, TParametros& remoto)>& capturarConexoes,
    const std::function<int()>& lerTerminal,
    std::function<void(const TParametros& local, const TParametros& remoto, int terminal)> executarImportacao) {
    TParametros local, remoto;
    capturarConexoes(local, remoto);
    const int terminal = lerTerminal();
    return [local, remoto, terminal, executar = std::move(executarImportacao)] { executar(local, remoto, terminal); };
}

// `importar` then `recarregarParametros` in the slot; refused with
// EInvalidOpException "Ja existe uma carga de cadastros em andamento. Aguarde
// sua conclusao." while closing or while a load holds the slot.
void AtualizarCadastrosSincrono(bool encerrando, const std::function<bool(const std::function<void()>&)>& executar,
                                const std::function<void()>& importar,
                                const std::function<void()>& recarregarParametros);

// The completion of a background load on the main thread.
void ConcluirCargaCadastros(bool encerrando, const QString& erro, const std::function<void()>& recarregarParametros,
                            const std::function<void(const QString&)>& registrar,
                            const std::function<void()>& registrarLeitura);

struct TFonteCadastro {
    std::function<void()> Abrir, Fechar;
    std::function<bool()> CarregarTemRegistros;
};

struct TTransacaoCargaCadastros {
    std::function<void()> Iniciar, Confirmar, DesfazerSeAtiva;
};

// Both sources must have rows ("A retaguarda retornou um cadastro de
// produtos vazio." / "... de clientes vazio."); then `aplicar` between
// Iniciar and Confirmar, undone on any failure. Sources closed on every way out.
void ExecutarCargaCadastros(const TFonteCadastro& produtos, const TFonteCadastro& clientes,
                            const TTransacaoCargaCadastros& transacao, const std::function<void()>& aplicar);

// AbrirRetaguarda, Carregar, RegistrarVerificacao(true), RegistrarLeitura;
// a failure records the verification as failed and passes on.
void ExecutarAtualizacaoVerificada(const std::function<void()>& abrirRetaguarda, const std::function<void()>& carregar,
                                   const std::function<void()>& registrarLeitura,
                                   const std::function<void(bool)>& registrarVerificacao);

} // namespace Kestro::PDV::IntegracaoRetaguarda
