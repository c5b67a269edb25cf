#pragma once
// One sending round to the back office: opens a connection to the local
// database and one to the back office, checks that the back office answers,
// sends every pending coupon and every pending cash withdrawal and
// reinforcement, and records the outcome in the terminal's status row. Each
// round is a fresh instance on the round's own thread; nothing of it is
// shared. What failed stays pending in the databases for the next round.
#include <QString>
#include <functional>
#include <memory>

#include "backoffice/RodadaEnvio.h"

namespace Kestro::BancoDados {
class TConexao;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

class TEnvioCupons;
struct TTemposEnvio;

// Crash point inside a cash movement's back-office transaction.
inline constexpr char PassoCaixaGravado[] = "retaguarda.caixa_gravado";

// What a round takes from outside; the defaults are the program's settings
// and log.
struct TAmbienteEnvio {
    std::function<int()> NumeroTerminal;              // section PDV
    std::function<void(const QString&)> RegistrarLog; // category "DTX"
    std::function<void()> RegistrarSincronizacao;     // UltimoEnvioRetaguarda, may raise
    // Writes this installation's identity when the local database has none.
    bool GarantirIdentidade = true;
    // Per statement on the back office, in ms (0: none).
    int TempoLimiteComandoMs = 5000;
    // Where the coupons' time on each database is summed, when set.
    TTemposEnvio* Tempos = nullptr;

    static TAmbienteEnvio Programa();
};

// Reads the installation identity of the local database (empty when none).
[[nodiscard]] QString LerIdentidadeInstalacao(BancoDados::TConexao& local);
// Writes it once with a new GUID when missing; never replaces it.
void GarantirIdentidadeInstalacao(BancoDados::TConexao& local);

class TDtmEnviarDadosIntegracao {
public:
    explicit TDtmEnviarDadosIntegracao(TAmbienteEnvio ambiente = TAmbienteEnvio::Programa());
    ~TDtmEnviarDadosIntegracao();
    TDtmEnviarDadosIntegracao(const TDtmEnviarDadosIntegracao&) = delete;
    TDtmEnviarDadosIntegracao& operator=(const TDtmEnviarDadosIntegracao&) = delete;

    // A round on a fresh instance; true when everything selected was sent.
    static bool SincronizarRetaguarda(const TCapturarParametros& capturarParametros,
                                      TAmbienteEnvio ambiente = TAmbienteEnvio::Programa());
    bool SincronizarDadosAutomacao(const TCapturarParametros& capturarParametros);

private:
    void Verificar();
    void EnviarCuponsFiscais();
    void EnviarMovimentosCaixa();
    void RegistrarVerificacao(bool sucesso);
    void RegistrarUltimoEnvio();
    void Log(const QString& texto) const;

    TAmbienteEnvio FAmbiente;
    std::unique_ptr<BancoDados::TConexao> FLocal, FRemoto;
    bool FEnvioComFalha = false;
};

} // namespace Kestro::PDV::IntegracaoRetaguarda
