/*
 * Implements the cash persistence port by opening one local connection in the constructor and
 * forwarding each call to a store built on the spot or to a query function that borrows the
 * connection. Stores receive the shared pointer, so one handed to the caller can outlast the port.
 * The clock goes along to the opening, closing and cash stores, while the day summary and the DAV
 * store are built without it. No exception is caught here, so store failures reach the caller
 * unchanged.
 */
#include "cash/PersistenciaOperacoesFireDAC.h"

#include "cash/AberturaDiaFireDAC.h"
#include "cash/AberturaTurnoFireDAC.h"
#include "cash/FechamentoDiaFireDAC.h"
#include "cash/FechamentoTurnoFireDAC.h"
#include "cash/ImpressaoDAVFireDAC.h"
#include "cash/ResumoDiaFireDAC.h"
#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

// Keeps no state besides the connection and the clock: results are not cached, and successive
// calls on one port run over the same connection.
class TPersistenciaOperacoesCaixaFireDAC final : public IPersistenciaOperacoesCaixa {
public:
    TPersistenciaOperacoesCaixaFireDAC(TCriarConexaoCaixa criarLocal, TRelogioCaixa agora)
        : FAgora(std::move(agora)) {
        // Tested before the call because invoking an empty std::function would raise
        // std::bad_function_call, which does not name the argument.
        if (!criarLocal) throw EArgumentNilException(QStringLiteral("CriarLocal"));
        FLocal = std::make_shared<TConexao>(criarLocal());
        // An exception here leaves the constructor, so a port that exists has had its Abrir return
        // normally.
        FLocal->Abrir();
    }

    TEstadoDia EstadoDia(int Terminal) override { return TResumoDiaFireDAC::LerEstadoDia(*FLocal, Terminal); }

    TContadoresDocumentos Contadores(int Terminal) override {
        return TResumoDiaFireDAC::LerContadoresDocumentos(*FLocal, Terminal);
    }

    TAberturaDia AbrirDia(const TPedidoAberturaDia& Pedido) override {
        return TArmazenamentoAberturaDiaFireDAC(FLocal, FAgora).Abrir(Pedido);
    }

    TAberturaTurno AbrirTurno(const TPedidoAberturaTurno& Pedido) override {
        return TArmazenamentoAberturaTurnoFireDAC(FLocal, FAgora).Abrir(Pedido);
    }

    TFechamentoTurno FecharTurno(const TPedidoFechamentoTurno& Pedido) override { return Turnos().Fechar(Pedido); }

    TConferenciaTurno IniciarConferenciaTurno(int Terminal, int Turno, int Operador) override {
        return Turnos().ConferenciaInicial(Terminal, Turno, Operador);
    }

    TConferenciaTurno ConferenciaTurno(int Turno) override { return Turnos().Conferencia(Turno); }

    TFechamentoDia FecharDia(const TPedidoFechamentoDia& Pedido) override { return Dias().Fechar(Pedido); }

    TFechamentoDia UltimoFechamentoDia(int Terminal) override { return Dias().Ultimo(Terminal); }

    TFechamentoDia CarregarFechamentoDia(const QString& ID) override { return Dias().Carregar(ID); }

    void MarcarRelatorioDia(const QString& ID, bool Sucesso, const QString& Erro) override {
        Dias().RegistrarImpressao(ID, Sucesso, Erro);
    }

    void MarcarRelatorioTurno(int Terminal, int Turno, bool Sucesso, const QString& Erro) override {
        Turnos().RegistrarImpressao(Terminal, Turno, Sucesso, Erro);
    }

    // An invalid Movimento passes through untouched; resolving it to the current movement day is
    // left to LerSnapshot.
    TResumoDia ResumoDia(int Terminal, const QDate& Movimento) override {
        return TResumoDiaFireDAC(FLocal).LerSnapshot(Terminal, Movimento);
    }

    // Reduces the origin to yes or no: a value other than vaNenhuma counts as open, so the caller
    // cannot tell a sale from a legacy coupon.
    bool VendaAberta(int Terminal) override {
        return Vendas::ExisteVendaAbertaNoTerminal(*FLocal, Terminal) != Vendas::TOrigemVendaAberta::vaNenhuma;
    }

    bool FinalizadoraAbreGaveta(int Forma) override {
        return TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(*FLocal, Forma);
    }

    // Each call makes a new store, but they share FLocal, so work done through two of them meets
    // on the same connection.
    std::shared_ptr<IArmazenamentoCaixa> ArmazenamentoCaixa() override {
        return std::make_shared<TArmazenamentoCaixaFireDAC>(FLocal, FAgora);
    }

    QList<TOperacaoCaixa> RecebimentosPendentes(int Terminal, int Cliente) override {
        return TArmazenamentoCaixaFireDAC(FLocal, FAgora).RecebimentosPendentes(Terminal, Cliente);
    }
    QStringList ComprovantesNaoImpressos(int Terminal) override {
        return TArmazenamentoCaixaFireDAC(FLocal, FAgora).ComprovantesNaoImpressos(Terminal);
    }
    int ExpirarReservasRecebimentoInstanciaAnterior(int Terminal) override {
        return TArmazenamentoCaixaFireDAC(FLocal, FAgora).ExpirarReservasRecebimentoInstanciaAnterior(Terminal);
    }

    QList<TSaldoFinalizadoraSangria> SaldosSangria(int Terminal, int Operador, const QDate& Referencia) override {
        return TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(*FLocal, Terminal, Operador, Referencia);
    }

    QString EstadoImpressaoDAV(int Terminal, int DAV) override {
        return TImpressaoDAVFireDAC::ConsultarEstado(*FLocal, Terminal, DAV);
    }

    int ExpirarReservasDAVInstanciaAnterior(int Terminal) override {
        return TImpressaoDAVFireDAC(FLocal).ExpirarReservasInstanciaAnterior(Terminal);
    }

    std::shared_ptr<IArmazenamentoImpressaoDAV> ArmazenamentoDAV() override {
        return std::make_shared<TImpressaoDAVFireDAC>(FLocal);
    }

private:
    // Returned by value: in Turnos().Fechar(Pedido) the temporary store lives until the end of
    // that expression, and the next call builds another.
    TArmazenamentoFechamentoTurnoFireDAC Turnos() const { return TArmazenamentoFechamentoTurnoFireDAC(FLocal, FAgora); }
    TArmazenamentoFechamentoDiaFireDAC Dias() const { return TArmazenamentoFechamentoDiaFireDAC(FLocal, FAgora); }

    std::shared_ptr<TConexao> FLocal;
    // An empty clock is handed on as it is; this class does not substitute one.
    TRelogioCaixa FAgora;
};

} // namespace

// The connection is opened before this returns, so errors of CriarLocal or Abrir surface here and
// not at the first operation.
std::shared_ptr<IPersistenciaOperacoesCaixa> CriarPersistenciaOperacoesCaixa(TCriarConexaoCaixa CriarLocal,
                                                                           TRelogioCaixa Agora) {
    return std::make_shared<TPersistenciaOperacoesCaixaFireDAC>(std::move(CriarLocal), std::move(Agora));
}

} // namespace Kestro::PDV::Caixa
