/*
 * Opens a terminal's day, or returns the one already open, inside a single transaction. Abrir
 * validates and signs the request, locks the terminal, and first looks for the same command key.
 * Failing that, it reads the legacy movement row, whose open flag decides between continuing that
 * day and starting a new one. A new day closes leftover rows, registers the fund, inserts the
 * opening and then marks the legacy row open. The order matters: the fund's operation ID goes into
 * the inserted row, and the leftovers must be closed before that row exists.
 */
#include "cash/AberturaDiaFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

// Shared by the queries whose rows go to LerAbertura, so a field read there must be listed here.
// ASSINATURA is used only by Abrir.
const QString ColunasAbertura = QStringLiteral(
    "ID, ASSINATURA, ID_OPERACAO_FUNDO, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, DATA_MOVIMENTO, ABERTA_EM, FUNDO, "
    "FECHADA_EM");

// Recuperada stays false here, since it depends on how the row was reached; Abrir sets it.
TAberturaDia LerAbertura(const TRegistro& r) {
    TAberturaDia a;
    a.ID = r.Texto("ID");
    a.IDOperacaoFundo = r.Texto("ID_OPERACAO_FUNDO");
    a.Terminal = r.Inteiro("TERMINAL");
    a.Operador = r.Inteiro("ID_OPERADOR");
    a.Supervisor = r.Inteiro("ID_SUPERVISOR");
    a.DataMovimento = r.Data("DATA_MOVIMENTO");
    a.AbertaEm = r.DataHora("ABERTA_EM");
    a.Fundo = r.Moeda("FUNDO");
    a.Encerrada = !r.Nulo("FECHADA_EM");
    return a;
}

// A payment form is required only with a fund: fund 0 with form 0 passes, fund 50 with form 0 is
// refused. Supervisor may be 0, the operator may not.
void Validar(const TPedidoAberturaDia& p) {
    if (p.ID.trimmed().isEmpty() || p.ID.size() > 36 || p.Chave.trimmed().isEmpty() || p.Chave.size() > 64 ||
        p.Terminal < 1 || p.Terminal > 32767 || p.Operador <= 0 || p.Supervisor < 0 ||
        (p.Fundo.Raw() > 0 && p.FinalizadoraFundo <= 0))
        throw EArgumentException(QStringLiteral("Dados da abertura invalidos"));
    Vendas::ValidarValorMonetario(p.Fundo);
}

// A terminal with no legacy row counts as closed.
bool LegadoAberto(const std::optional<TRegistro>& r) { return r && Interno::FlagAberto(*r, "DIA_ABERTO"); }

} // namespace

TArmazenamentoAberturaDiaFireDAC::TArmazenamentoAberturaDiaFireDAC(std::shared_ptr<TConexao> Conexao,
                                                                   TRelogioCaixa Agora)
    : FConexao(std::move(Conexao)), FAgora(std::move(Agora)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    // An empty clock falls back to the program's clock. The same function is handed to the cash
    // store, so both read time from one source.
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

TAberturaDia TArmazenamentoAberturaDiaFireDAC::Abrir(const TPedidoAberturaDia& p) {
    Validar(p);
    // Signs the request as received, before any legacy operator, supervisor or fund replaces its
    // values. A repeat is compared on the same footing, even when an adopted day stored different
    // data.
    const QString assinatura = p.Assinatura();
    TTransacao tx = Interno::TransacaoPropria(*FConexao, QStringLiteral("Abertura exige transacao propria"));
    Interno::TravarTerminal(tx, p.Terminal, QStringLiteral("Terminal nao cadastrado"));

    // A repeated request converges on the stored opening.
    if (const auto r = tx.ConsultarRegistro(
            QStringLiteral("select ") + ColunasAbertura + QStringLiteral(" from TB_PDV_DIA where CHAVE_COMANDO = :K"),
            {{"K", p.Chave}})) {
        // The signature includes the payment form, so a retry must carry the same
        // FinalizadoraFundo as well as the same people and fund.
        if (r->Texto("ASSINATURA") != assinatura)
            throw EConflitoCaixa(QStringLiteral("Abertura repetida com outros dados"));
        TAberturaDia a = LerAbertura(*r);
        a.Recuperada = true;
        if (!a.Encerrada) {
            const auto legado = tx.ConsultarRegistro(
                QStringLiteral("select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T"), {{"T", p.Terminal}});
            // The legacy row has the last word: if it is no longer open, the stored opening is
            // closed now and returned with Encerrada true, not reopened.
            if (!LegadoAberto(legado)) {
                a.Encerrada = true;
                tx.Executar(QStringLiteral("update TB_PDV_DIA set FECHADA_EM = CURRENT_TIMESTAMP "
                                           "where ID = :ID and FECHADA_EM is null"),
                            {{"ID", a.ID}});
            }
        }
        tx.Confirmar();
        return a;
    }

    // Locks the movement row if there is one. A terminal without it has nothing to lock here, and
    // the terminal lock taken above is what keeps two first openings apart.
    const auto legado = tx.ConsultarRegistro(QStringLiteral("select DIA_ABERTO, DATA_ATUAL, ID_OPERADOR, ID_SUPERVISOR "
                                                            "from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T with lock"),
                                             {{"T", p.Terminal}});
    const bool legadoAberto = LegadoAberto(legado);
    // Read once, so a new day's movement date and its ABERTA_EM agree even around midnight.
    const QDateTime agora = FAgora();
    QDate movimento = agora.date();
    int operador = p.Operador;
    int supervisor = p.Supervisor;
    Currency fundo = p.Fundo;
    if (legadoAberto) {
        // The day the legacy row holds open is the one that goes on.
        movimento = legado->Data("DATA_ATUAL");
        if (!movimento.isValid()) throw EInvalidOpException(QStringLiteral("Dia aberto sem data de movimento"));
        // An operator of 0 in the legacy row keeps the requested one, while the supervisor is
        // taken as it is, 0 included.
        if (legado->Inteiro("ID_OPERADOR") > 0) operador = legado->Inteiro("ID_OPERADOR");
        supervisor = legado->Inteiro("ID_SUPERVISOR");
        // The adopted day gets no new fund: zero here skips the suprimento below and is what the
        // row stores.
        fundo = Currency();
    }

    {
        TResultado abertas = tx.Consultar(QStringLiteral("select ") + ColunasAbertura +
                                              QStringLiteral(" from TB_PDV_DIA where TERMINAL = :T and FECHADA_EM is "
                                                             "null order by ABERTA_EM"),
                                          {{"T", p.Terminal}});
        // With the legacy day open, one active row is returned as it stands and nothing is
        // inserted, so the new request's key is not stored. No row falls through to the insert,
        // which records the adopted day; two rows are an error.
        if (legadoAberto && abertas.Proximo()) {
            TAberturaDia a = LerAbertura(abertas);
            if (abertas.Proximo())
                throw EInvalidOpException(QStringLiteral("Mais de uma abertura ativa no terminal"));
            a.Recuperada = true;
            abertas.Fechar();
            tx.Confirmar();
            return a;
        }
    }
    // Runs before the insert because its filter, terminal and null FECHADA_EM, would match the new
    // row too.
    if (!legadoAberto)
        // Rows of a day the legacy row no longer holds open.
        tx.Executar(QStringLiteral("update TB_PDV_DIA set FECHADA_EM = CURRENT_TIMESTAMP "
                                   "where TERMINAL = :T and FECHADA_EM is null"),
                    {{"T", p.Terminal}});

    QString idFundo;
    if (fundo.Raw() > 0) {
        TPedidoOperacaoCaixa suprimento;
        suprimento.ID = NovoIdentificador();
        // Derived from the opening's ID, which ties the cash operation to this opening.
        suprimento.Chave = QStringLiteral("FUNDO_DIA:") + p.ID;
        suprimento.Terminal = p.Terminal;
        suprimento.Operador = operador;
        suprimento.Supervisor = supervisor;
        suprimento.Tipo = TTipoOperacaoCaixa::ocSuprimento;
        suprimento.DefinirMovimentoEmDinheiro(p.FinalizadoraFundo, fundo);
        TArmazenamentoCaixaFireDAC caixa(FConexao, FAgora);
        // Uses the current transaction, so the fund and the day are committed or rolled back
        // together.
        idFundo = caixa.RegistrarNaTransacao(tx, suprimento, movimento).Pedido.ID;
    }

    tx.Executar(QStringLiteral("insert into TB_PDV_DIA (ID, CHAVE_COMANDO, ASSINATURA, TERMINAL, ID_OPERADOR, "
                               "ID_SUPERVISOR, DATA_MOVIMENTO, ABERTA_EM, FUNDO, ID_OPERACAO_FUNDO) values (:ID, :K, "
                               ":A, :T, :O, :S, :MOV, :EM, :F, :OP)"),
                {{"ID", p.ID},
                 {"K", p.Chave},
                 {"A", assinatura},
                 {"T", p.Terminal},
                 {"O", operador},
                 {"S", supervisor},
                 {"MOV", movimento},
                 {"EM", agora},
                 {"F", fundo},
                 {"OP", idFundo.isEmpty() ? TValor() : TValor(idFundo)}});
    // Creates the row for a terminal that has none and overwrites a closed one; an adopted day
    // leaves its row untouched.
    if (!legadoAberto)
        tx.Executar(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, "
                                   "ID_OPERADOR, ID_SUPERVISOR) values (:T, 'S', :MOV, :O, :S) matching (ID_MOVIMENTO)"),
                    {{"T", p.Terminal}, {"MOV", movimento}, {"O", operador}, {"S", supervisor}});

    // Reads the row back before the commit, so the caller gets the values as the database holds
    // them.
    const auto nova = tx.ConsultarRegistro(
        QStringLiteral("select ") + ColunasAbertura + QStringLiteral(" from TB_PDV_DIA where ID = :ID"),
        {{"ID", p.ID}});
    TAberturaDia a = LerAbertura(*nova);
    a.Recuperada = legadoAberto;
    tx.Confirmar();
    // Reached after the commit, when the opening is already permanent.
    PontoFalha("caixa.dia.aberto");
    return a;
}

} // namespace Kestro::PDV::Caixa
