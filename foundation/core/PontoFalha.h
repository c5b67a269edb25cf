#pragma once
// Named crash points. Every durable step (a commit that journals an outside
// obligation, a call to an outside peer, a file replacement) passes one:
//
//     PontoFalha("fila.tentativa_gravada");
//
// In the program a point costs one relaxed atomic load. Only builds that carry
// the tests (KESTRO_PONTOS_FALHA=1, the dev and ci presets) honour, from the
// environment:
//   KESTRO_PONTO_FALHA=nome[:n]        SIGKILL at the n-th pass of `nome` (default 1);
//   KESTRO_PONTOS_FALHA_LISTA=arquivo  append every point passed, one name a line,
//                                      in order (each line one write(2), so a
//                                      kill never leaves half a name).
// A release build compiles the points to nothing.
//
// Names are "area.passo", lower case, digits, '_' and '.'; a point that may be
// passed many times on one road is told apart by its pass number, not its name.
//
// Thread: any.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#ifndef KESTRO_PONTOS_FALHA
#define KESTRO_PONTOS_FALHA 0
#endif

namespace Kestro {

namespace PontosFalha {
#if KESTRO_PONTOS_FALHA
// -1: the environment not read yet; 0: nothing armed; 1: something to do.
extern std::atomic<int> GEstado;
void Passar(const char* nome);
#endif

// In-process action at a point, for tests that drive a step inside their own
// process (throw to stand for a lost call, block until the test has looked,
// kill a child). `n`: on the n-th pass from now, 0 on every pass. Replaces an
// earlier action of the same name. Does nothing in a release build.
void DefinirAcao(const std::string& nome, std::function<void()> acao, int n = 0);
void RemoverAcao(const std::string& nome);
void RemoverAcoes();

// Every point passed since the last call, in order (in-process listing for
// tests; empty in a release build unless something was armed).
std::vector<std::string> PassadosDesde(bool limpar = true);
void IniciarRegistro();
void PararRegistro();

// Whether points do anything in this build.
constexpr bool Ativos() noexcept { return KESTRO_PONTOS_FALHA != 0; }
} // namespace PontosFalha

inline void PontoFalha(const char* nome) {
#if KESTRO_PONTOS_FALHA
    if (PontosFalha::GEstado.load(std::memory_order_relaxed) != 0) [[unlikely]]
        PontosFalha::Passar(nome);
#else
    (void)nome;
#endif
}

// Removes an in-process action when the scope ends (tests).
class TAcaoPontoFalha {
public:
    TAcaoPontoFalha(std::string nome, std::function<void()> acao, int n = 0) : FNome(std::move(nome)) {
        PontosFalha::DefinirAcao(FNome, std::move(acao), n);
    }
    ~TAcaoPontoFalha() { PontosFalha::RemoverAcao(FNome); }
    TAcaoPontoFalha(const TAcaoPontoFalha&) = delete;
    TAcaoPontoFalha& operator=(const TAcaoPontoFalha&) = delete;

private:
    std::string FNome;
};

} // namespace Kestro
