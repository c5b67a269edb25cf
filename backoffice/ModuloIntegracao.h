#pragma once
// The one place through which the program starts, schedules and stops the
// exchanges with the back office: a sending round every 30000 ms and on
// demand (at most one, on a thread of its own), the background master-data
// load and the same load on demand, and the two-phase stop at closing. It
// owns nothing of the exchange itself: five closures given by the
// composition do the work. Main thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "backoffice/RodadaEnvio.h"
#include "foundation/database/Conexao.h"

class QThread;
class QTimer;

namespace Kestro::PDV::IntegracaoRetaguarda {

class TCargaSegundoPlano;

// What the module reads at each decision and where it logs (the program's
// settings and logs, given by the composition).
struct TDisponibilidadeIntegracao {
    std::function<bool()> ValidacaoLocal, ComandosBloqueados, IntegracaoAtiva;
    std::function<int()> NumeroTerminal;
    std::function<void(const QString&)> RegistrarDTX, RegistrarDRX;
    std::function<void()> RegistrarLeitura; // UltimaLeituraRetaguarda
};

class TDtmIntegracao {
public:
    using TImportarSegundoPlano = std::function<void(const BancoDados::TParametrosConexao& local,
                                                     const BancoDados::TParametrosConexao& remoto, int terminal)>;
    using TCapturarConexoes =
        std::function<void(BancoDados::TParametrosConexao& local, BancoDados::TParametrosConexao& remoto)>;

    static constexpr int IntervaloEnvioMs = 30000;

    explicit TDtmIntegracao(TDisponibilidadeIntegracao disponibilidade);
    ~TDtmIntegracao(); // PararEnvio
    TDtmIntegracao(const TDtmIntegracao&) = delete;
    TDtmIntegracao& operator=(const TDtmIntegracao&) = delete;

    void ConfigurarOperacoes(std::function<void()> enviar, std::function<void()> importar,
                             std::function<void()> recarregarParametros, TCapturarConexoes capturarConexoes,
                             TImportarSegundoPlano importarEmSegundoPlano);
    // A round now, unless one runs or the integration is unavailable.
    void EnviarDados();
    // First phase of closing: no new round or load, the load asked to stop.
    void SolicitarParadaEnvio();
    [[nodiscard]] bool EnvioEncerrado() const;
    // Second phase: once everything has ended, stops the load and frees the round.
    void PararEnvio();
    void ReceberDadosSegundoPlano();
    // The load on the calling thread; "Ja existe uma carga de cadastros em
    // andamento. Aguarde sua conclusao." while one runs or while closing.
    void AtualizarCadastrosAgora();

    [[nodiscard]] bool IntegracaoDisponivel() const;
    [[nodiscard]] bool EnvioEmExecucao() const;
    [[nodiscard]] QTimer& TimerEnvio() const { return *FTimerEnvio; }

private:
    void TentarEnvioDireto();
    void IniciarEnvioDireto(std::function<void()> corpo);
    void ConcluirCargaSegundoPlano(const QString& erro);

    TDisponibilidadeIntegracao FDisponibilidade;
    std::unique_ptr<QThread> FEnvioDireto;
    std::unique_ptr<QTimer> FTimerEnvio;
    bool FEncerrando = false;
    std::unique_ptr<TCargaSegundoPlano> FCarga;
    std::function<void()> FEnviar, FImportar, FRecarregarParametros;
    TCapturarConexoes FCapturarConexoes;
    TImportarSegundoPlano FImportarEmSegundoPlano;
};

// The ten name=value lines of a connection: driver, authentication,
// protocol, page size, user, password, character set (ISO8859_1 for the
// back office, WIN1252 locally), server, port and database path.
[[nodiscard]] QStringList PreencherParametrosFirebird(bool remoto, const QString& usuario, const QString& senha,
                                                      const QString& servidor, int porta, const QString& caminho);

} // namespace Kestro::PDV::IntegracaoRetaguarda
