#pragma once
// The TEF reconciliation of a historic cancellation: a SiTef administrative
// reversal (the CliSiTef menu, journaled in TB_PDV_TEF_ADMIN) bound to one
// original card transaction of the legacy coupon and to one of its payment
// forms, once the authority registered the cancellation. The proof is built
// from the preserved financial origin and the stored administrative answer:
// the reversal cancelled exactly that transaction, on the same network, for
// the same value, in the same SiTef environment and route. Each binding is a
// row of TB_PDV_HIST_TEF_CONC written once with its hashes; every load proves
// it again against the journal, the origins and the fiscal proof.
//
// One original transaction and one administrative operation are reconciled
// once, whatever order or form; the reconciled values of a form never pass
// its net.
//
// Errors: EArgumentNilException, EArgumentException (input, a missing row),
// EInvalidOpException (the proof's and the integrity refusals), the JSON
// reader's EConvertError for a missing member of the administrative answer;
// the database's lock conflict.
// Thread: the main thread (enforced by the caller), one connection per store.
#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>

#include "cancellation/historic/EnvioCancelamentoHistorico.h"
#include "cancellation/historic/OrigensHistoricas.h"
#include "foundation/core/Currency.h"
#include "payments/tef/AdministracaoSiTef.h"

namespace Kestro::PDV::Cancelamento {

struct TProvaEstornoTEFHistorico {
    QString Pedido;
    QString PedidoHash;
    QString FinanceiroHash;
    QString Administracao;
    QString Rota;
    QString RespostaHash;
    QString NSUOriginal;
    QString NSUEstorno;
    QString Rede;
    QString Tipo;         // "C" credit, "D" debit
    QString DataOriginal; // yyyymmdd
    QString OriginalHash;
    QString Ambiente; // "PRODUCAO" or "HOMOLOGACAO"
    Currency Valor;

    // Compact ASCII JSON v1, every value a string, in the fixed key order.
    [[nodiscard]] QString ParaJSON() const;
};

struct TConciliacaoTEFHistorica {
    QString ID;
    QString Pedido;
    QString FiscalTentativa;
    QString FiscalHash;
    QString Hash; // REGISTRO_HASH
    int Finalizadora = 0;
    int Operador = 0;
    bool FiscalTardia = false;
    QDateTime CriadaEm;
    TProvaEstornoTEFHistorico Prova;
};

// The hash of the record (id, pedido, finalizadora, operador, prova,
// fiscalTentativa, fiscalHash, fiscalTardia, criada).
[[nodiscard]] QString HashConciliacaoTEFHistorica(const TConciliacaoTEFHistorica& registro);

struct TFormaConciliacaoHistorica {
    int ID = 0;
    QString Descricao;
    Currency Liquido; // VL_PAGO - VL_TROCO (or what remains of it, in the balances)
};

struct TTransacaoConciliacaoHistorica {
    QString NSU;
    QString Rede;
    QString Data;
    QString Valor;
    QString Conciliacao; // the reconciliation that uses the NSU, empty when none
};

struct TOpcaoAdministrativaHistorica {
    QString NSU; // original NSU
    QString Administracao;
    QString Descricao;
};

struct TSelecaoConciliacaoHistorica {
    bool FiscalConfirmado = false;
    QList<TFormaConciliacaoHistorica> Formas;
    QList<TTransacaoConciliacaoHistorica> Transacoes;
    QList<TOpcaoAdministrativaHistorica> Administracoes;
    QList<TConciliacaoTEFHistorica> Registros;
};

// The proof that the administrative operation reversed the original card
// transaction `nsu` of the order, over the route `rota`. EInvalidOpException
// "Origem financeira ausente, ambigua ou divergente", "Estorno administrativo
// sem conclusao ou de outro contexto", "Evidencia financeira ilegivel",
// "Identidade financeira divergente", "NSU original ausente ou ambiguo",
// "Gerenciador original exige conciliacao especifica", "Transacao original
// com valores adicionais exige conciliacao", "Valor bancario ausente",
// "Valor bancario invalido", "Valor bancario com precisao inesperada", "Data
// original incompleta", "Resposta administrativa ilegivel", "Data
// administrativa incompleta", "Data administrativa invalida", "Ambiente ou
// identidade da sessao bancaria divergente", "Resposta nao comprova o
// cancelamento da transacao original", "Modalidade de cancelamento diverge da
// transacao original", "Menu administrativo sem modalidade de cancelamento
// correspondente", "Funcao/modalidade administrativa nao corresponde ao
// estorno", "Rede ou valores do estorno divergem do original".
[[nodiscard]] TProvaEstornoTEFHistorico ProvarEstornoTEFHistorico(const TPedidoCancelamentoHistorico& pedido,
                                                                  const TOrigemFinanceiraHistorica& financeiro,
                                                                  const TEF::TAdministracaoSiTef& administracao,
                                                                  const QString& rota, const QString& nsu);

// The net of one preserved payment form: EInvalidOpException "Finalizadora
// original sem valor a devolver" when the form is absent, repeated or without
// a positive net.
[[nodiscard]] Currency LiquidoFinalizadoraHistorica(const TOrigemComercialHistorica& comercial, int finalizadora);
// The preserved payment forms in coupon order (ID and net), descriptions empty.
[[nodiscard]] QList<TFormaConciliacaoHistorica> FormasHistoricas(const TOrigemComercialHistorica& comercial);

// The fiscal proof a reconciliation or return carries: the attempt
// `tentativa` of the order, its answer (the late one when `tardia`) hashing to
// `hash`, read as the registered cancellation of the order's event (110111,
// sequence 1, cStat 135 or 155, protocol and time). EInvalidOpException
// `divergente` for the journal, `semProva` for the reading.
void ConferirProvaFiscalHistorica(IEnvioCancelamentoHistorico& envios, ILeitorRetornoCancelamentoNFCe& leitor,
                                  const QString& pedido, const QString& tentativa, const QString& hash, bool tardia,
                                  const QString& divergente, const QString& semProva);

class TConciliacoesTEFHistoricasFireDAC {
public:
    // EArgumentNilException "Conexao/Leitor" (the connection and the answer reader).
    TConciliacoesTEFHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                      std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                      std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                      std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                      std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento);

    // One record, proven again: EArgumentException "Conciliacao historica
    // nao encontrada"; EInvalidOpException "Evidencia bancaria da conciliacao
    // diverge dos arquivos preservados", "Registro de conciliacao perdeu
    // integridade", "Prova fiscal da conciliacao diverge do diario",
    // "Conciliacao sem cancelamento fiscal comprovado"; the proof's refusals.
    [[nodiscard]] TConciliacaoTEFHistorica Carregar(const QString& id);
    // The order's records by CRIADA_EM, then ID, each through Carregar.
    [[nodiscard]] QList<TConciliacaoTEFHistorica> Listar(const QString& pedido);
    // What the reconciliation screen shows; a reversal that does not prove is
    // not offered. `rota` is asked for only when the coupon holds card
    // transactions: a coupon without them needs no SiTef route (its refusals
    // propagate otherwise).
    [[nodiscard]] TSelecaoConciliacaoHistorica Selecao(const QString& pedido, const std::function<QString()>& rota);
    [[nodiscard]] TSelecaoConciliacaoHistorica Selecao(const QString& pedido, const QString& rota) {
        return Selecao(pedido, [&rota] { return rota; });
    }
    // Records one reconciliation in a read committed, no-wait transaction of
    // its own, or returns the identical one already stored.
    // EInvalidOpException "Conciliacao exige transacao propria",
    // "Administracao nao encontrada", "Estorno ja vinculado a outra
    // conciliacao", "Estornos excedem o valor original da finalizadora";
    // EArgumentException "Informe finalizadora e operador"; the fiscal
    // confirmation's and the proof's refusals.
    TConciliacaoTEFHistorica Conciliar(const QString& pedido, const QString& nsu, const QString& administracao,
                                       const QString& rota, int finalizadora, int operador);

private:
    TConciliacaoTEFHistorica Carregar(Vendas::TUnidadeTrabalho& u, const QString& id);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
    TOrigensFinanceirasHistoricasFireDAC FFinanceiro;
    TEF::TRegistroAdministracaoSiTefFireDAC FAdmin;
    TEnviosCancelamentoHistoricoFireDAC FEnvios;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

} // namespace Kestro::PDV::Cancelamento
