#pragma once
// Small helpers every test executable may use.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "foundation/core/Excecao.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace Kestro::Teste {

// Root of the source tree (KESTRO_SOURCE_DIR, set by CTest).
QString PastaFontes();
// Build tree (KESTRO_BINARY_DIR, set by CTest).
QString PastaBuild();
// The published NF-e schemas shipped with the project (nfce/schemas).
QString PastaSchemas(const QString& versao = QStringLiteral("PL_010_V1.30"));
// A new empty folder under the system temporary folder (or the one
// KESTRO_TESTE_PASTAS_EM names), removed at exit unless KESTRO_TESTE_MANTER
// is set.
QString NovaPastaTemporaria(const QString& prefixo = QStringLiteral("kestro"));
// Bytes this process has written so far (/proc/self/io): the embedded
// engine writes the database's pages from here, one 8 KiB page a write.
qint64 BytesEscritosProcesso();
// A TCP port of 127.0.0.1 that nothing uses right now, outside the range the
// system gives outgoing connections; it stays free unless someone takes it
// meanwhile. Raises Kestro::Exception when there is none.
int PortaLivreLoopback();
// Runs a helper program of the test's own build folder, killing it once
// `pronto` (asked with what it printed so far, at least every 50 ms) says
// so; true in `morto` when it was still running then.
QByteArray MatarQuando(const QString& programa, const QStringList& argumentos,
                       const std::function<bool(const QByteArray& saida)>& pronto, bool* morto = nullptr);

// What a run with a crash point armed left.
struct TExecucaoArmada {
    QByteArray Saida;
    bool Morto = false;   // killed at the armed point (SIGKILL, the point the last one passed)
    bool Quebrou = false; // ended by a signal (a point armed in-process among them)
    QStringList Pontos;   // every point it passed, in order
};
// Runs `programa` (a helper of the test's own build folder, or an absolute
// path) with `argumentos` and the extra environment until it ends (two
// minutes at most), with KESTRO_PONTO_FALHA = `ponto` ("name" or
// "name:n"); an empty `ponto` only lists the points passed.
TExecucaoArmada ExecutarComPontoFalha(const QString& programa, const QStringList& argumentos, const QString& ponto,
                                      const QStringList& ambiente = {});

// The computer zones the clock tests run under: ahead of, at and on Brazil's
// side of UTC.
inline constexpr const char* ZonasDoComputador[] = {"Asia/Tokyo", "UTC", "America/Sao_Paulo"};
// While it lives the process runs in the time zone `zona` (TZ, as a fresh
// machine set to it would); then in the one before. The embedded engine runs
// in the process and follows it too; a program started meanwhile adopts its
// shop's state's zone over it (foundation/core/RelogioPrograma.h), as on a
// computer set to `zona`.
class TFusoDoProcesso {
public:
    explicit TFusoDoProcesso(const char* zona);
    ~TFusoDoProcesso();
    TFusoDoProcesso(const TFusoDoProcesso&) = delete;
    TFusoDoProcesso& operator=(const TFusoDoProcesso&) = delete;

private:
    QByteArray FAnterior;
    bool FDefinido;
};

// For a test through the database under the computer's zones: in the test
// process it runs the current test again in one child process per zone of
// ZonasDoComputador (TZ in its environment from the start, as a machine set
// to it), each with its own database, reports each child that fails and
// returns true (the test ends there); in a child it returns false and the
// test goes on, ZonaDoFilho() naming the child's zone. The children run at
// once, each in a program folder of its own (never the test's own view).
bool RodarEmCadaFusoDoComputador(int esperaMs = 240000);
// Set in a process that has its own view of the program's folder (the fiscal
// terminal's fixture): the helpers it starts share that view.
inline constexpr char VariavelVistaPrograma[] = "KESTRO_VISTA_PROGRAMA_PROPRIA";
// The zone of this child of RodarEmCadaFusoDoComputador; empty elsewhere.
QString ZonaDoFilho();

// The message of the project's exception the call raises; empty when it raises none.
template <typename F>
QString MensagemDaFalha(F&& chamada) {
    try {
        chamada();
    } catch (const Kestro::Exception& e) {
        return e.Mensagem();
    }
    return {};
}

} // namespace Kestro::Teste

// Expects `expr` to raise exactly `Tipo` (or a subclass) with message `msg` (UTF-8).
#define EXPECT_RECUSA(expr, Tipo, msg)                                                                                 \
    do {                                                                                                               \
        try {                                                                                                          \
            expr;                                                                                                      \
            ADD_FAILURE() << "nenhuma excecao: " #expr;                                                                \
        } catch (const Tipo& e_) {                                                                                     \
            EXPECT_EQ(e_.Mensagem().toUtf8().toStdString(), std::string(msg)) << #expr;                                \
        }                                                                                                              \
    } while (0)
