#pragma once
// The master-data import from the back office: opens the local database and
// the back office, checks that the back office has products and customers,
// applies the eleven table steps in one local transaction (company, sale
// parameters, accountant, users, waiters, payment forms, instalment plans,
// customers, products with their EAN codes, references and grids, the
// tax-reform rules, the IBPT table), loads the pending back-office orders
// and records the outcome in the terminal's status row.
//
// The program has one shared instance (main thread: the synchronous refresh,
// product pictures, the capture of the connection parameters); a background
// load makes a detached instance on its worker from plain copies and frees
// it. The table steps only read the back office.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

#include "backoffice/RodadaEnvio.h"
#include "foundation/database/Conexao.h"
#include "foundation/messages/ResumoProcessamento.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

// What an import takes from outside. Plain values and thread-safe closures:
// a copy goes to a background load's worker.
struct TAmbienteImportacao {
    std::function<int()> NumeroTerminal;                   // section PDV (shared instance)
    std::function<void(const QString&)> RegistrarLog;      // category "DRX"
    std::function<void()> RegistrarLeitura;                // UltimaLeituraRetaguarda (shared instance), may raise
    QString ChaveSessao;                                   // kestro_key of the local connection
    QString ChaveSenhas;                                   // the back office's password key
    std::shared_ptr<const Fiscal::TControleInEx> Controle; // row-count control of the fiscal tables
};

class TDtmAutomacaoImportar {
public:
    // The shared instance: parameters from the capture closure at each load.
    explicit TDtmAutomacaoImportar(TAmbienteImportacao ambiente);
    // A detached instance: EArgumentException "Terminal da carga invalido"
    // when the terminal is below 1.
    static std::unique_ptr<TDtmAutomacaoImportar> CreateDestacado(const BancoDados::TParametrosConexao& local,
                                                                  const BancoDados::TParametrosConexao& remoto,
                                                                  int terminal, TAmbienteImportacao ambiente);
    static void ImportarEmSegundoPlano(const BancoDados::TParametrosConexao& local,
                                       const BancoDados::TParametrosConexao& remoto, int terminal,
                                       TAmbienteImportacao ambiente);
    ~TDtmAutomacaoImportar();
    TDtmAutomacaoImportar(const TDtmAutomacaoImportar&) = delete;
    TDtmAutomacaoImportar& operator=(const TDtmAutomacaoImportar&) = delete;

    void ConfigurarCapturaConexoes(TCapturarParametros capturar) { FCapturar = std::move(capturar); }
    void CapturarConexoes(BancoDados::TParametrosConexao& local, BancoDados::TParametrosConexao& remoto) const;
    [[nodiscard]] const TAmbienteImportacao& Ambiente() const { return FAmbiente; }

    // The complete import; errors pass on (EInvalidOpException "Banco de dados
    // da retaguarda nao configurado." for a back office without a path).
    void AtualizarTudo();
    // The back office's picture of a product; empty when none or unreadable.
    [[nodiscard]] QByteArray LoadImagemProduto(int idProduto);
    [[nodiscard]] const Aplicacao::TResumoProcessamento& ResumoUltimaCarga() const { return FResumoUltimaCarga; }

private:
    struct TCarga;
    void RegistrarEtapa(const QString& texto, bool final);
    void IniciarCronometro() {
        FCronometro.restart();
        FCongelado = -1;
    }

    TAmbienteImportacao FAmbiente;
    TCapturarParametros FCapturar;
    bool FDestacado = false;
    BancoDados::TParametrosConexao FLocalDestacado, FRemotoDestacado;
    int FTerminalDestacado = 0;
    Aplicacao::TResumoProcessamento FResumoUltimaCarga;
    QElapsedTimer FCronometro;
    qint64 FCongelado = -1; // ns frozen at the step's last final line
};

// "hh:mm:ss" (with "d." before when a day or more, ".fffffff" after when not a whole second).
[[nodiscard]] QString FormatarDuracaoEtapa(qint64 nanossegundos);

} // namespace Kestro::PDV::IntegracaoRetaguarda
