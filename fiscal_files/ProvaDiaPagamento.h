#pragma once
// The approval day of a manual payment (cash or manual PIX) that has no
// approval time, proven from the sale's journal of commands: its creation,
// the start of its processing and its reconciliation to approved. The
// approval lay between the second and the third; when both fall on one
// calendar day, that day is proven, never a time. The three signatures are
// recomputed from the payment as the sale snapshot keeps it, so a proof
// exists only while journal and payment agree exactly. A registered proof
// (TB_PDV_PAG_DIA_PROVA) is written once and never changed.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {

// One journaled command (TB_PDV_COMANDO).
struct TComandoProvaPagamento {
    QString Chave;
    QString Assinatura;
    QDateTime ExecutadoEm;
    int32_t Revisao = 0;

    bool operator==(const TComandoProvaPagamento&) const = default;
};

struct TProvaDiaPagamentoManual {
    bool Comprovada = false;
    QString Venda;
    QString Pagamento;
    QString Motivo; // why the day is not proven; empty when proven
    QDate Dia;
    QDateTime InicioProcessamento;
    QDateTime ComandoConfirmadoEm;
    TComandoProvaPagamento Criacao;
    TComandoProvaPagamento Processamento;
    TComandoProvaPagamento Confirmacao;

    // Pure. A malformed or foreign payment gives its reason in Motivo; a
    // conversion error becomes "Prova manual invalida: ...", a JSON one
    // "Prova manual incompleta: ...".
    static TProvaDiaPagamentoManual Analisar(const QString& Venda, const Vendas::TPagamentoVenda& PagamentoVenda,
                                             const QList<TComandoProvaPagamento>& Comandos);
};

// On the caller's active transaction: snapshot (read-only or not), or read
// committed read-write, in which case the sale row is locked first so that
// payment, snapshot and journal are read as one state. The commands' stored
// times are the instants they were, placed on the calendar of the sale's
// issuing state (ColunaUFEmissaoVenda): the day proven is that state's; an
// unknown state proves nothing ("Estado emissor do pagamento desconhecido").
[[nodiscard]] TProvaDiaPagamentoManual AnalisarProvaDiaPagamento(BancoDados::TTransacao& Transacao,
                                                                 const QString& Pagamento);
// Raises "Prova de dia registrada diverge dos comandos preservados" unless the
// registered row equals the proven analysis.
void ConferirProvaRegistrada(const BancoDados::TRegistro& Registro, const TProvaDiaPagamentoManual& Analise);
// The analysis when a registered equal row exists; without a row, only
// Pagamento and "Prova de dia ainda nao registrada"; a row that differs, or a
// day no longer proven, raises. A row registered before the state's calendar
// (its day read on the computer's clock) keeps its day.
[[nodiscard]] TProvaDiaPagamentoManual CarregarProvaDiaPagamento(BancoDados::TTransacao& Transacao,
                                                                 const QString& Pagamento);
// Registers the proof in a snapshot transaction of its own without lock wait
// (the sale row locked); Terminal 0 skips the terminal check. Registering an
// equal proof again writes nothing. A failure leaves nothing written.
TProvaDiaPagamentoManual GravarProvaDiaPagamento(BancoDados::TConexao* Conexao, const QString& Pagamento,
                                                 int32_t Terminal);

} // namespace Kestro::PDV::Fiscal
