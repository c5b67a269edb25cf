#pragma once
// TArmazenamentoCaixaFireDAC: the cash operation store over the local
// database. Every operation is kept in TB_PDV_CAIXA with its JSON snapshot
// and SHA-256 signature, registered once per command key, and projected line
// by line into the legacy TB_CAIXA (and TB_CAIXA_TURNO_MOVIMENTO with a
// shift) in the same transaction, each line on its own second. It also
// records print results, guards customer-receipt prints with a 120-second
// reservation on the database clock, and answers two questions of the
// checkout (does a payment form open the drawer, what a sangria may take).
//
// Threads: the caller's; one store per connection and caller. Blocks on the
// database; locked rows fail at once (no wait) with the database's lock error.
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "cash/Movimentos.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Caixa {

// The terminal's local clock (a registration's time stamps).
using TRelogioCaixa = std::function<QDateTime()>;

class TArmazenamentoCaixaFireDAC final : public IArmazenamentoCaixa, public IReservaImpressaoRecebimento {
public:
    // EArgumentNilException "Conexao" without one; the connection is shared, not owned alone.
    explicit TArmazenamentoCaixaFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao, TRelogioCaixa Agora = {});

    // In a transaction of its own ("Caixa exige transacao propria" when the
    // connection already has one).
    TOperacaoCaixa Registrar(const TPedidoOperacaoCaixa& Pedido) override;
    // Inside the caller's transaction (day and shift openings register their
    // fund this way). An invalid DataMovimento is the terminal's open day.
    TOperacaoCaixa RegistrarNaTransacao(BancoDados::TTransacao& Transacao, const TPedidoOperacaoCaixa& Pedido,
                                        const QDate& DataMovimento);
    // Rebuilt from the snapshot and checked against its row and signature.
    TOperacaoCaixa Carregar(const QString& ID) override;
    TOperacaoCaixa Carregar(BancoDados::TTransacao& Transacao, const QString& ID);
    // The operation registered under the command key, if any.
    bool CarregarPorChave(BancoDados::TTransacao& Transacao, const QString& Chave, TOperacaoCaixa& Operacao);
    void RegistrarImpressao(const QString& ID, bool Sucesso, const QString& Erro) override;

    bool ReservarImpressaoRecebimento(const QString& ID, bool Reimpressao, QString& Token) override;
    void ConcluirImpressaoRecebimento(const QString& ID, const QString& Token, bool Sucesso,
                                      const QString& Erro) override;

    // The terminal's customer receipts of that customer not yet printed, oldest first.
    QList<TOperacaoCaixa> RecebimentosPendentes(int Terminal, int Cliente);
    // The terminal's sangrias and suprimentos of its movement day whose
    // receipt was never tried ("PENDENTE": a run stopped between the
    // registration and the print), oldest first.
    QStringList ComprovantesNaoImpressos(int Terminal);
    // A copy of the program proven gone was printing these customer
    // receipts: their reservations lapse now (uncertain, for the paper to be
    // checked), not after 120 s. Returns how many.
    int ExpirarReservasRecebimentoInstanciaAnterior(int Terminal);

    // TB_FINALIZADORA.ABRIR_GAVETA is "S"; EInvalidOpException "Finalizadora
    // da venda nao encontrada" for an unknown form.
    static bool FinalizadoraAbreGaveta(BancoDados::TConexao& Conexao, int Finalizadora);
    // PR_CAIXA_RESUMO_CONS of the terminal, operator and date, without the
    // forms whose available total is 0, in the procedure's order.
    static QList<TSaldoFinalizadoraSangria> ConsultarSaldosSangria(BancoDados::TConexao& Conexao, int Terminal,
                                                                   int Operador, const QDate& Referencia);

private:
    BancoDados::TTransacao TransacaoPropria();

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRelogioCaixa FAgora;
};

} // namespace Kestro::PDV::Caixa
