/*
 * Keeps the table of armed crash points and in-process actions, and carries them out when a point
 * is passed. One state object behind a mutex holds everything; GEstado is a lock-free summary of
 * it that lets a point skip the slow path when nothing is armed. It starts at -1, so the first
 * point passed enters Passar, reads the environment and settles it to 0 or 1. Without
 * KESTRO_PONTOS_FALHA only empty functions remain.
 */
#include "foundation/core/PontoFalha.h"

#include <cstdlib>
#include <map>
#include <mutex>

#if KESTRO_PONTOS_FALHA
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Kestro::PontosFalha {

#if KESTRO_PONTOS_FALHA

std::atomic<int> GEstado{-1};

namespace {

struct TArmado {
    std::string Nome;
    int Passagem = 1;
    int Contagem = 0;
};

struct TAcao {
    std::function<void()> Acao;
    // 0 means every pass; otherwise the action runs once, when Contagem reaches this number.
    int Passagem = 0;
    int Contagem = 0;
};

struct TEstado {
    std::mutex Trava;
    std::once_flag Ambiente;
    std::vector<TArmado> Armados;
    int Lista = -1;
    // std::less<> lets Passar look up a string_view without building a std::string.
    std::map<std::string, TAcao, std::less<>> Acoes;
    bool Registrando = false;
    std::vector<std::string> Passados;
};

TEstado& Estado() {
    static TEstado* estado = new TEstado; // never destroyed: points pass during exit too
    return *estado;
}

// Called with the lock held.
void Recalcular(TEstado& e) {
    // Every change to one of these four must be followed by this call, or points would go on using
    // the old summary.
    const bool algo = !e.Armados.empty() || e.Lista >= 0 || !e.Acoes.empty() || e.Registrando;
    GEstado.store(algo ? 1 : 0, std::memory_order_release);
}

// Must be called before the caller takes Trava: the first call locks it here, and the mutex is not
// recursive.
void LerAmbiente(TEstado& e) {
    std::call_once(e.Ambiente, [&e] {
        std::lock_guard trava(e.Trava);
        if (const char* armar = std::getenv("KESTRO_PONTO_FALHA"); armar && *armar) {
            std::string texto(armar);
            size_t inicio = 0;
            // "a.b:3,c.d" gives a.b at pass 3, then c.d at pass 1. A trailing comma leaves an
            // empty item, which is skipped.
            while (inicio <= texto.size()) {
                const size_t fim = std::min(texto.find(',', inicio), texto.size());
                std::string item = texto.substr(inicio, fim - inicio);
                inicio = fim + 1;
                if (item.empty())
                    continue;
                TArmado armado;
                if (const size_t dois = item.rfind(':'); dois != std::string::npos) {
                    // atoi gives 0 for text that is no number, so "a.b:x" is armed for the first
                    // pass.
                    armado.Passagem = std::max(1, std::atoi(item.c_str() + dois + 1));
                    item.resize(dois);
                }
                armado.Nome = std::move(item);
                e.Armados.push_back(std::move(armado));
            }
        }
        if (const char* lista = std::getenv("KESTRO_PONTOS_FALHA_LISTA"); lista && *lista)
            e.Lista = ::open(lista, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        Recalcular(e);
    });
}

} // namespace

void Passar(const char* nome) {
    TEstado& e = Estado();
    LerAmbiente(e);
    std::function<void()> acao;
    {
        std::lock_guard trava(e.Trava);
        // Written before the kill check, so the point that kills the process is still the last one
        // listed.
        if (e.Lista >= 0) {
            std::string linha(nome);
            linha += '\n';
            // One write: a reader never sees half a line, a kill never leaves one.
            [[maybe_unused]] const ssize_t escrito = ::write(e.Lista, linha.data(), linha.size());
        }
        if (e.Registrando)
            e.Passados.emplace_back(nome);
        for (TArmado& armado : e.Armados) {
            if (armado.Nome == nome && ++armado.Contagem == armado.Passagem)
                ::kill(::getpid(), SIGKILL);
        }
        if (auto it = e.Acoes.find(std::string_view(nome)); it != e.Acoes.end()) {
            TAcao& a = it->second;
            ++a.Contagem;
            // The action is copied out and run after the lock is released, so it may block, throw,
            // pass other points or remove itself.
            if (a.Passagem == 0 || a.Contagem == a.Passagem)
                acao = a.Acao;
        }
    }
    if (acao)
        acao();
}

void DefinirAcao(const std::string& nome, std::function<void()> acao, int n) {
    TEstado& e = Estado();
    // The environment comes first: otherwise a later Recalcular could store 0 with it still
    // unread, and points would never reach Passar to read it.
    LerAmbiente(e);
    std::lock_guard trava(e.Trava);
    // Replacing the entry restarts its count at 0; a negative n becomes 0, every pass.
    e.Acoes[nome] = TAcao{std::move(acao), std::max(0, n), 0};
    Recalcular(e);
}

void RemoverAcao(const std::string& nome) {
    TEstado& e = Estado();
    LerAmbiente(e);
    std::lock_guard trava(e.Trava);
    e.Acoes.erase(nome);
    Recalcular(e);
}

void RemoverAcoes() {
    TEstado& e = Estado();
    LerAmbiente(e);
    std::lock_guard trava(e.Trava);
    e.Acoes.clear();
    Recalcular(e);
}

void IniciarRegistro() {
    TEstado& e = Estado();
    LerAmbiente(e);
    std::lock_guard trava(e.Trava);
    e.Registrando = true;
    e.Passados.clear();
    Recalcular(e);
}

void PararRegistro() {
    TEstado& e = Estado();
    LerAmbiente(e);
    std::lock_guard trava(e.Trava);
    // The names recorded so far stay until PassadosDesde clears them or a new recording starts.
    e.Registrando = false;
    Recalcular(e);
}

std::vector<std::string> PassadosDesde(bool limpar) {
    TEstado& e = Estado();
    std::lock_guard trava(e.Trava);
    std::vector<std::string> passados = e.Passados;
    if (limpar)
        e.Passados.clear();
    return passados;
}

#else

// The header declares these in every build, so callers such as TAcaoPontoFalha still link.
void DefinirAcao(const std::string&, std::function<void()>, int) {}
void RemoverAcao(const std::string&) {}
void RemoverAcoes() {}
void IniciarRegistro() {}
void PararRegistro() {}
std::vector<std::string> PassadosDesde(bool) { return {}; }

#endif

} // namespace Kestro::PontosFalha
