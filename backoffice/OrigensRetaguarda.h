#pragma once
// The back-office side of the sale origins: the gateway that finalises a
// DAV (local) or finalises/cancels a pre-sale (back office), the pre-sale
// cancellation on the back office, and the scheduler thread that works the
// origins queue and the pending pre-sale cancellations off every 30 s.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/database/Conexao.h"
#include "sale/origens/CancelarPreVenda.h"
#include "sale/origens/ProcessarOrigens.h"

namespace Kestro::PDV::Retaguarda {

// Opens the back-office connection on first use (a pre-sale origin).
class TGatewayOrigensFireDAC : public Vendas::IGatewayOrigens {
public:
    // Null: EArgumentNilException "Servidor" / "Local".
    TGatewayOrigensFireDAC(BancoDados::TConexao* servidor, BancoDados::TConexao* local);
    void Aplicar(const Vendas::TPendenciaOrigem& origem) override;

private:
    BancoDados::TConexao* FServidor;
    BancoDados::TConexao* FLocal;
};

// TBPREVENDA.PRV_SITUACAO to 'C' ('C' already: nothing), from 'A', or from
// 'F' when permitirFinalizada. EArgumentException "Pre-venda invalida";
// EInvalidOpException "Pre-venda nao encontrada na retaguarda", "Situacao
// da pre-venda impede o cancelamento solicitado".
void CancelarPreVendaServidor(BancoDados::TConexao& servidor, int preVenda, bool permitirFinalizada);

// The operator's cancellation of an open pre-sale.
class TCancelarPreVendaAbertaFireDAC : public Vendas::ICancelarPreVenda {
public:
    explicit TCancelarPreVendaAbertaFireDAC(BancoDados::TConexao* conexao);  // null: "Conexao"
    void Cancelar(int preVenda) override;

private:
    BancoDados::TConexao* FConexao;
};

// The scheduler's: a request set by a historic conclusion is re-proved
// against it and may then cancel a finalised pre-sale.
class TCancelarPreVendaRegistradaFireDAC : public Vendas::ICancelarPreVenda {
public:
    TCancelarPreVendaRegistradaFireDAC(BancoDados::TConexao* local, BancoDados::TConexao* servidor);  // "Conexoes"
    void Cancelar(int preVenda) override;

private:
    BancoDados::TConexao* FLocal;
    BancoDados::TConexao* FServidor;
};

// The operator's cancellation of an open pre-sale on fresh connections (the
// request recorded locally first; the back office's failure is raised with
// the request left "PENDENTE" for the scheduler).
Vendas::TCancelamentoPreVenda CancelarPreVendaAberta(const BancoDados::TParametrosConexao& local,
                                                     const BancoDados::TParametrosConexao& servidor, int preVenda,
                                                     int terminal, int operador);

// One cycle on fresh connections: at most 10 origins, then at most one due
// pre-sale cancellation. Answers the number of origin steps run.
int CicloOrigens(const BancoDados::TParametrosConexao& local, const BancoDados::TParametrosConexao& servidor,
                 const std::function<bool()>& terminado);

class TAgendadorOrigens {
public:
    using TConfigurar = std::function<void(BancoDados::TParametrosConexao& parametros, bool local)>;
    // Running scheduler every 30000 ms.
    static std::unique_ptr<TAgendadorOrigens> CriarComConfiguracao(const TConfigurar& configurar);
    // EArgumentException "Conexoes e intervalo obrigatorios" for an empty database or interval 0.
    TAgendadorOrigens(const BancoDados::TParametrosConexao& local, int intervaloMs,
                      const BancoDados::TParametrosConexao& servidor);
    ~TAgendadorOrigens();
    TAgendadorOrigens(const TAgendadorOrigens&) = delete;
    TAgendadorOrigens& operator=(const TAgendadorOrigens&) = delete;

    void SolicitarParada();
    [[nodiscard]] bool Encerrado() const { return FEncerrado.load(); }
    [[nodiscard]] QString UltimoErro() const;
    [[nodiscard]] int Ciclos() const { return FCiclos.load(); }

private:
    void Executar();

    BancoDados::TParametrosConexao FLocal, FServidor;
    int FIntervalo;
    mutable std::mutex FProtecao;
    std::condition_variable FParar;
    bool FPararSolicitado = false;
    std::atomic<bool> FTerminado{false};
    std::atomic<bool> FEncerrado{false};
    std::atomic<int> FCiclos{0};
    QString FUltimoErro;
    std::thread FThread;
};

} // namespace Kestro::PDV::Retaguarda
