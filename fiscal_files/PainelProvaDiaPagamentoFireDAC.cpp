/*
 * Shows which payments of a terminal still lack an approval moment and whether their day can be
 * proved, and registers that proof for one of them. Listar analyses the payments in one read-only
 * snapshot, turning a database error into a diagnosis on that payment's line. Registrar stores the
 * proof and then reconciles the sale's daily totals, reporting trouble in the second step as text.
 * Both use the connection given to the constructor.
 */
#include "fiscal_files/PainelProvaDiaPagamentoFireDAC.h"

#include <memory>

#include "fiscal_files/ConciliacaoA2.h"
#include "fiscal_files/ProvaDiaPagamento.h"
#include "fiscal_files/RecebimentosSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TTransacao;

namespace {

QString NomeMeio(Vendas::TMeioPagamentoVenda meio) {
    switch (meio) {
    case Vendas::TMeioPagamentoVenda::mpDinheiro: return QStringLiteral("Dinheiro");
    case Vendas::TMeioPagamentoVenda::mpPixManual: return QStringLiteral("Pix manual");
    case Vendas::TMeioPagamentoVenda::mpSiTef: return QStringLiteral("SiTef");
    case Vendas::TMeioPagamentoVenda::mpPOS: return QStringLiteral("POS");
    default: return QStringLiteral("Outros");
    }
}

// Fills the line in stages, so what was set before an exception remains: sale, state and value are
// already there if reading the payment method fails.
void Analisar(TTransacao& tx, TResumoProvaDiaPagamento& linha) {
    const auto r = tx.ConsultarRegistro(QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
                                            QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = "
                                                           "p.ID_VENDA where p.ID = :P"),
                                        {{"P", linha.Pagamento}});
    if (!r) throw Infraestrutura::EDatabaseError(QStringLiteral("Pagamento nao encontrado"));
    linha.Venda = r->Texto("ID_VENDA");
    linha.Estado = r->Texto("ESTADO_PAGAMENTO");
    linha.Valor = r->Moeda("VALOR");
    linha.Meio = NomeMeio(LerRecebimentoPersistidoSC(*r).Pagamento.Meio);
    const TProvaDiaPagamentoManual prova = AnalisarProvaDiaPagamento(tx, linha.Pagamento);
    linha.Comprovada = prova.Comprovada;
    linha.Diagnostico = prova.Motivo;
    // Without proof only the diagnosis is given; the day, the start and the confirmation keep
    // their initial values.
    if (!prova.Comprovada) return;
    linha.Dia = prova.Dia;
    linha.Inicio = prova.InicioProcessamento;
    linha.Confirmacao = prova.ComandoConfirmadoEm;
    // Being provable and being registered are separate: the analysis above works out the day, this
    // call looks for a stored proof. A line can thus be proved and still wait for registration.
    linha.Registrada = CarregarProvaDiaPagamento(tx, linha.Pagamento).Comprovada;
    linha.Diagnostico = linha.Registrada ? QStringLiteral("Prova registrada e conferida")
                                         : QStringLiteral("Dia comprovado; registro pendente");
}

} // namespace

TPainelProvaDiaPagamentoFireDAC::TPainelProvaDiaPagamentoFireDAC(BancoDados::TConexao* Conexao, int Terminal)
    : FConexao(Conexao), FTerminal(Terminal) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (FTerminal <= 0) throw EArgumentException(QStringLiteral("Terminal obrigatorio"));
}

QList<TResumoProvaDiaPagamento> TPainelProvaDiaPagamentoFireDAC::Listar() {
    // A snapshot of its own is needed, so a transaction already open on the connection is refused
    // rather than joined.
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Analise exige conexao sem transacao"));
    TTransacao tx = FConexao->IniciarTransacao({TIsolamento::Instantaneo, true, 0});
    QStringList pagamentos;
    {
        // The ids are gathered first and the inner block closes the result, so no cursor stays
        // open during the queries made for each payment.
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select p.ID from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA where "
                           "v.TERMINAL = :T and p.APROVADO_EM is null order by v.CRIADA_EM, p.ID"),
            {{"T", FTerminal}});
        while (r.Proximo())
            pagamentos << r.Texto("ID");
    }
    QList<TResumoProvaDiaPagamento> linhas;
    for (const QString& id : pagamentos) {
        TResumoProvaDiaPagamento linha;
        linha.Pagamento = id;
        // Stays on the line when the analysis fails before the payment method is known.
        linha.Meio = QStringLiteral("Nao identificado");
        try {
            Analisar(tx, linha);
        } catch (const Infraestrutura::EDatabaseError& e) {
            // A failure after the analysis had set these flags must not leave the line as proved.
            // Only database errors are absorbed; another exception ends the whole listing.
            linha.Comprovada = linha.Registrada = false;
            linha.Diagnostico = e.Mensagem();
        }
        linhas.append(linha);
    }
    tx.Desfazer();
    return linhas;
}

QString TPainelProvaDiaPagamentoFireDAC::Registrar(const QString& Pagamento) {
    // An exception here reaches the caller, as nothing was registered. After this line the text
    // returned begins by reporting success.
    const TProvaDiaPagamentoManual prova = GravarProvaDiaPagamento(FConexao, Pagamento, FTerminal);
    QString texto = QStringLiteral("Prova de dia registrada. Horario original de aprovacao permanece desconhecido.");
    try {
        // Built over an empty owner, this shared_ptr only points to the connection and does not
        // delete it when the reconciliation ends.
        TConciliacaoA2FireDAC conciliacao(std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), FConexao));
        const TResultadoConciliacaoA2 r = conciliacao.SincronizarVenda(prova.Venda);
        if (r.Pendencias.isEmpty()) {
            texto += QStringLiteral("\r\nApuracao diaria conferida.");
        } else {
            texto += QStringLiteral("\r\nA apuracao ainda possui pendencias:");
            for (const QString& p : r.Pendencias)
                texto += QStringLiteral("\r\n") + p;
        }
    } catch (const std::exception& e) {
        // The proof is already registered, so a failed reconciliation is added to the message and
        // not thrown; otherwise the caller would take the registration itself as failed.
        texto += QStringLiteral("\r\nApuracao diaria pendente: ") + MensagemExcecao(e);
    }
    return texto;
}

} // namespace Kestro::PDV::Fiscal
