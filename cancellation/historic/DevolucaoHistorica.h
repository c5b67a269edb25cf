#pragma once
// The manual returns of a historic cancellation: what the customer paid in
// cash, manual PIX or on an external card terminal goes back by hand once the
// authority registered the cancellation. The operator reserves the whole
// amount still available for one payment form and means, hands it back and
// confirms it with a proof text, or gives up with a reason. Each return is
// one row of TB_PDV_HIST_DEV_MANUAL (a hashed JSON document, inserted at the
// reservation and replaced once at the conclusion). The balances bound every
// return by the payment form's net and by the means of the NFC-e, and no
// return moves while a TEF card transaction of the coupon is unreconciled.
// The resolution hash proves reconciled TEF reversals plus confirmed returns
// cover the sale's total exactly; the commercial conclusion requires it.
//
// Errors: EArgumentNilException, EArgumentException (malformed records,
// balance inconsistencies, a missing row), EInvalidOpException (a state or
// context that forbids the step); the database's lock conflict.
// Thread: the main thread (enforced by the caller), one connection per store.
#include <QDateTime>
#include <QList>
#include <array>
#include <memory>

#include "cancellation/historic/ConciliacaoTEFHistorica.h"

namespace Kestro::PDV::Cancelamento {

enum class TMeioDevolucaoHistorica { dhDinheiro, dhPixManual, dhCartaoExterno };
using enum TMeioDevolucaoHistorica;
inline constexpr int MeiosDevolucaoHistorica = 3;

// "Dinheiro", "Pix manual", "Cartao externo".
[[nodiscard]] QString RotuloMeioDevolucaoHistorica(TMeioDevolucaoHistorica meio);

struct TDevolucaoHistorica {
    QString ID;
    QString Pedido;
    QString PedidoHash;
    QString ComercialHash;
    QString FinanceiroHash;
    QString FiscalTentativa;
    QString FiscalHash;
    QString Fase;        // "SOLICITADA", "CONFIRMADA", "DESISTIDA"
    QString Comprovante; // proof (confirmed) or reason (given up); empty while reserved
    int Finalizadora = 0;
    int OperadorPedido = 0;
    int OperadorConclusao = 0;
    TMeioDevolucaoHistorica Meio = dhDinheiro;
    Currency Valor;
    bool FiscalTardia = false;
    QDateTime SolicitadaEm;
    QDateTime ConcluidaEm; // invalid while reserved

    // EArgumentException "Contexto da devolucao historica incompleto",
    // "Valor deve ser positivo ou zero com duas casas decimais", "Devolucao
    // pendente possui conclusao", "Fase da devolucao historica invalida",
    // "Conclusao da devolucao sem comprovacao ou motivo".
    void Validar() const;
    // Validates, then the compact ASCII JSON v1 in the fixed key order.
    [[nodiscard]] QString ParaJSON() const;
    // EArgumentException "Devolucao historica ilegivel", "Versao da devolucao
    // desconhecida", "Meio de devolucao historica invalido"; then Validar.
    static TDevolucaoHistorica DeJSON(const QString& texto);
};

struct TOpcaoDevolucaoHistorica {
    int Finalizadora = 0;
    TMeioDevolucaoHistorica Meio = dhDinheiro;
    Currency Disponivel;
};

struct TSelecaoDevolucaoHistorica {
    QList<TOpcaoDevolucaoHistorica> Opcoes;
    QList<TDevolucaoHistorica> Registros;
};

class TSaldosDevolucaoHistorica {
public:
    // EArgumentException "Limites fiscais inconsistentes", "Finalizadora
    // original invalida", "Finalizadora original repetida", "Liquido
    // comercial diverge do documento fiscal", "Estorno bancario sem identidade
    // original", "Estorno bancario duplicado", "Pagamentos integrados exigem
    // conciliacao bancaria integral", "Reserva manual duplicada", "Devolucoes
    // excedem o meio fiscal original", "Finalizadora nao pertence ao documento
    // original", "Devolucoes excedem o liquido da finalizadora original"; the
    // records' own checks.
    static TSaldosDevolucaoHistorica Calcular(const TPagamentosHistoricos& original,
                                              const QList<TFormaConciliacaoHistorica>& formas,
                                              const QList<TConciliacaoTEFHistorica>& bancarios,
                                              const QList<TDevolucaoHistorica>& manuais);
    // The smaller of what remains of the form and of the means.
    // EArgumentException "Meio manual invalido", "Finalizadora original nao encontrada".
    [[nodiscard]] Currency Disponivel(int finalizadora, TMeioDevolucaoHistorica meio) const;

    [[nodiscard]] const QList<TFormaConciliacaoHistorica>& Formas() const { return FFormas; }

private:
    void Retirar(int finalizadora, Currency valor);

    QList<TFormaConciliacaoHistorica> FFormas;              // what remains of each form
    std::array<Currency, MeiosDevolucaoHistorica> FMeios{}; // what remains of each manual means
};

class TDevolucoesHistoricasFireDAC {
public:
    // EArgumentNilException "Conexao ou leitores ausentes".
    TDevolucoesHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                 std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                 std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                 std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                 std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento,
                                 std::shared_ptr<ILeitorPagamentosHistoricos> pagamentos);

    // EArgumentException "Devolucao historica nao encontrada";
    // EInvalidOpException "Registro da devolucao historica perdeu
    // integridade", "Origens da devolucao historica divergentes", "Evidencia
    // fiscal da devolucao divergente", "Devolucao sem cancelamento fiscal
    // comprovado".
    [[nodiscard]] TDevolucaoHistorica Carregar(const QString& id);
    // The order's returns by ID, each through Carregar.
    [[nodiscard]] QList<TDevolucaoHistorica> Listar(const QString& pedido);
    // EInvalidOpException "Origem TEF ambigua exige analise", "Concilie todos
    // os estornos TEF antes da devolucao manual", "Conciliacoes divergem da
    // origem financeira"; the balances' refusals.
    [[nodiscard]] TSaldosDevolucaoHistorica Saldos(const QString& pedido);
    [[nodiscard]] TSelecaoDevolucaoHistorica Selecao(const QString& pedido);
    // The resolution hash: EInvalidOpException "Confirme ou desista das
    // devolucoes pendentes antes de concluir", "Devolucoes ainda nao cobrem o
    // liquido integral da venda"; the balances' refusals.
    [[nodiscard]] QString ExigirResolvidas(const QString& pedido);
    // The whole available amount reserved (the same ID again is a replay).
    // EInvalidOpException "Devolucao exige transacao propria", "Identidade da
    // devolucao ja utilizada em outro contexto", "Ja existe devolucao pendente
    // para este meio e finalizadora", "Devolucao nao foi gravada";
    // EArgumentException "Identidade ou operador da devolucao invalido".
    TDevolucaoHistorica Solicitar(const QString& id, const QString& pedido, int finalizadora,
                                  TMeioDevolucaoHistorica meio, int operador);
    // EInvalidOpException "Conclusao exige transacao propria", "Devolucao ja
    // possui outra conclusao", "Devolucao nao foi gravada"; EArgumentException
    // "Operador invalido", "Conclusao da devolucao sem comprovacao ou motivo".
    TDevolucaoHistorica Confirmar(const QString& id, const QString& comprovante, int operador);
    TDevolucaoHistorica Desistir(const QString& id, const QString& motivo, int operador);

    [[nodiscard]] TConciliacoesTEFHistoricasFireDAC& Bancos() { return FBancos; }

private:
    TDevolucaoHistorica Carregar(Vendas::TUnidadeTrabalho& u, const QString& id);
    TDevolucaoHistorica Concluir(const QString& id, const QString& texto, int operador, const QString& fase);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
    TOrigensFinanceirasHistoricasFireDAC FFinanceiro;
    TConciliacoesTEFHistoricasFireDAC FBancos;
    TEnviosCancelamentoHistoricoFireDAC FEnvios;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FEvento;
    std::shared_ptr<ILeitorPagamentosHistoricos> FPagamentos;
};

} // namespace Kestro::PDV::Cancelamento
