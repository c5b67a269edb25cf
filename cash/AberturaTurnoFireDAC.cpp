/*
 * Turns a shift request into one committed set of rows, or returns the opening that already stands
 * for it. Abrir validates, locks the terminal, answers a repeated command key, requires an open
 * day, then either adopts the terminal's open legacy shift or numbers and inserts a new one. The
 * fund goes through TArmazenamentoCaixaFireDAC inside the same transaction, so shift and fund are
 * stored together or not at all. Every successful path ends by reading the opening back through
 * LerAberturaTurno before committing.
 */
#include "cash/AberturaTurnoFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include <limits>

#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

// Runs before the signature and the transaction, so a malformed request touches no row. Supervisor
// 0 is accepted, and a payment form is demanded only when the fund is above zero: a fund of 0 with
// form 0 passes this test. The amount itself is left to ValidarValorMonetario.
void Validar(const TPedidoAberturaTurno& p) {
    if (p.ID.trimmed().isEmpty() || p.ID.size() > 36 || p.Chave.trimmed().isEmpty() || p.Chave.size() > 64 ||
        p.Terminal < 1 || p.Terminal > 32767 || p.Operador < 1 || p.Supervisor < 0 || p.Estacao.trimmed().isEmpty() ||
        p.Estacao.size() > 200 || (p.Fundo.Raw() > 0 && p.FinalizadoraFundo < 1))
        throw EArgumentException(QStringLiteral("Dados da abertura de turno invalidos"));
    Vendas::ValidarValorMonetario(p.Fundo);
}

// The left join keeps a TB_PDV_TURNO row whose legacy shift is gone, so LEGADO comes back null and
// gives the same error as an unknown ID. Encerrada is taken from the legacy closing time, not from
// a column of TB_PDV_TURNO. Recuperada stays false here; Abrir sets it.
TAberturaTurno LerAberturaTurno(TTransacao& tx, const QString& id) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select T.ID, T.ID_OPERACAO_FUNDO, T.ID_TURNO, T.TERMINAL, T.ID_OPERADOR, T.ID_SUPERVISOR, "
                       "T.ABERTA_EM, T.FUNDO, C.ID as LEGADO, C.CAIXA_ID, C.DTHR_FECHAMENTO from TB_PDV_TURNO T "
                       "left join TB_CAIXA_TURNO C on C.ID = T.ID_TURNO where T.ID = :ID"),
        {{"ID", id}});
    if (!r || r->Nulo("LEGADO")) throw EInvalidOpException(QStringLiteral("Turno sem correspondencia persistida"));
    if (r->Inteiro("CAIXA_ID") != r->Inteiro("TERMINAL"))
        throw EInvalidOpException(QStringLiteral("Terminal do turno divergente"));
    TAberturaTurno a;
    a.ID = r->Texto("ID");
    a.IDOperacaoFundo = r->Texto("ID_OPERACAO_FUNDO");
    a.Numero = r->Inteiro("ID_TURNO");
    a.Terminal = r->Inteiro("TERMINAL");
    a.Operador = r->Inteiro("ID_OPERADOR");
    a.Supervisor = r->Inteiro("ID_SUPERVISOR");
    a.AbertaEm = r->DataHora("ABERTA_EM");
    a.Fundo = r->Moeda("FUNDO");
    a.Encerrada = !r->Nulo("DTHR_FECHAMENTO");
    return a;
}

} // namespace

TArmazenamentoAberturaTurnoFireDAC::TArmazenamentoAberturaTurnoFireDAC(std::shared_ptr<TConexao> Conexao,
                                                                       TRelogioCaixa Agora)
    : FConexao(std::move(Conexao)), FAgora(std::move(Agora)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

TAberturaTurno TArmazenamentoAberturaTurnoFireDAC::Abrir(const TPedidoAberturaTurno& p) {
    Validar(p);
    const QString assinatura = p.Assinatura();
    TTransacao tx = Interno::TransacaoPropria(*FConexao, QStringLiteral("Turno exige transacao propria"));
    // Taken before the key lookup so that two openings on one terminal cannot both miss the key
    // and both insert.
    Interno::TravarTerminal(tx, p.Terminal, QStringLiteral("Terminal nao cadastrado"));

    // Looked up before the day check, so a repeated command still gets its answer after the day
    // has closed. The shift returned may itself be closed by then, which Encerrada tells.
    if (const auto r = tx.ConsultarRegistro(
            QStringLiteral("select ID, ASSINATURA from TB_PDV_TURNO where CHAVE_COMANDO = :K"), {{"K", p.Chave}})) {
        // The signature leaves out the ID: the same key and data under a new ID return the first
        // opening with its original ID, while another fund or operator is a conflict.
        if (r->Texto("ASSINATURA") != assinatura)
            throw EConflitoCaixa(QStringLiteral("Abertura de turno repetida com outros dados"));
        TAberturaTurno a = LerAberturaTurno(tx, r->Texto("ID"));
        a.Recuperada = true;
        tx.Confirmar();
        return a;
    }

    const auto dia = tx.ConsultarRegistro(
        QStringLiteral("select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T with lock"),
        {{"T", p.Terminal}});
    if (!dia || !Interno::FlagAberto(*dia, "DIA_ABERTO"))
        throw EInvalidOpException(QStringLiteral("Abra o dia antes do turno"));

    // These start from the request and are overwritten as a group when a legacy shift is adopted;
    // from there on the code must use them, not the fields of p.
    int numero = 0;
    int operador = p.Operador;
    int supervisor = p.Supervisor;
    Currency fundo = p.Fundo;
    QDateTime abertaEm = FAgora();
    bool legadoAberto = false;
    {
        TResultado abertos = tx.Consultar(
            QStringLiteral("select ID, ID_OPERADOR, ID_SUPERVISOR, VLR_FUNDO, DTHR_ABERTURA from TB_CAIXA_TURNO "
                           "where CAIXA_ID = :T and DTHR_FECHAMENTO is null with lock"),
            {{"T", p.Terminal}});
        if (abertos.Proximo()) {
            legadoAberto = true;
            numero = abertos.Inteiro("ID");
            operador = abertos.Inteiro("ID_OPERADOR");
            supervisor = abertos.Inteiro("ID_SUPERVISOR");
            fundo = abertos.Moeda("VLR_FUNDO");
            abertaEm = abertos.DataHora("DTHR_ABERTURA");
            // One open shift per terminal is the rule; with two there is no telling which to
            // adopt, so nothing is written.
            if (abertos.Proximo()) throw EInvalidOpException(QStringLiteral("Mais de um turno aberto no terminal"));
        }
    }

    if (legadoAberto) {
        // The running shift is adopted unchanged when it already has its row.
        const TValor atual = tx.ConsultarValor(QStringLiteral("select ID from TB_PDV_TURNO where ID_TURNO = :N"),
                                               {{"N", numero}});
        // The shift already has its row, so the caller gets that row's ID, operator and fund,
        // whatever the request said, and the request's own key is not stored.
        if (!atual.Nulo()) {
            TAberturaTurno a = LerAberturaTurno(tx, atual.ComoTexto());
            a.Recuperada = true;
            tx.Confirmar();
            return a;
        }
    } else {
        // The generator can hand out a number that a legacy row already uses, so it is drawn until
        // one is free: with 41 and 42 taken, the shift becomes 43.
        for (;;) {
            const int64_t candidato = tx.ProximoValorGerador(QStringLiteral("GEN_PDV_TURNO"));
            // Checked before the narrowing to int below, which would otherwise change a larger
            // value.
            if (candidato < 1 || candidato > std::numeric_limits<int32_t>::max())
                throw EInvalidOpException(QStringLiteral("Numeracao interna de turno esgotada"));
            if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_CAIXA_TURNO where ID = :N"),
                                  {{"N", candidato}})
                    .ComoInteiro64() == 0) {
                numero = int(candidato);
                break;
            }
        }
        tx.Executar(QStringLiteral("insert into TB_CAIXA_TURNO (ID, ID_OPERADOR, ID_SUPERVISOR, ESTACAO, DTHR_ABERTURA, "
                                   "VLR_FUNDO, CAIXA_ID) values (:N, :O, :S, :E, :EM, :F, :T)"),
                    {{"N", numero},
                     {"O", operador},
                     {"S", supervisor},
                     {"E", p.Estacao},
                     {"EM", abertaEm},
                     {"F", fundo},
                     {"T", p.Terminal}});
    }

    // Adopted values come from the legacy row and never passed Validar, so operator, opening time
    // and fund are checked again here.
    if (operador < 1 || !abertaEm.isValid())
        throw EInvalidOpException(QStringLiteral("Turno legado sem identificacao suficiente"));
    Vendas::ValidarValorMonetario(fundo);

    // Needs the final shift number: terminal 3 and shift 57 give "FUNDO_TURNO:3:57".
    const QString chaveFundo = ChaveFundoTurno(p.Terminal, numero);
    TArmazenamentoCaixaFireDAC caixa(FConexao, FAgora);
    QString idFundo;
    if (legadoAberto) {
        TOperacaoCaixa existente;
        // An adopted shift gets no new fund operation, even with a fund above zero. One already
        // stored under the key is linked, but only if it is a single-line suprimento matching the
        // shift in terminal, number, people and amount.
        if (caixa.CarregarPorChave(tx, chaveFundo, existente)) {
            const TPedidoOperacaoCaixa& f = existente.Pedido;
            if (f.Terminal != p.Terminal || f.Turno != numero || f.Operador != operador ||
                f.Supervisor != supervisor || f.Tipo != TTipoOperacaoCaixa::ocSuprimento || f.Linhas.size() != 1 ||
                f.Linhas.first().Valor != fundo)
                throw EInvalidOpException(QStringLiteral("Fundo persistido diverge do turno legado"));
            idFundo = f.ID;
        }
    } else if (fundo.Raw() > 0) {
        TPedidoOperacaoCaixa suprimento;
        suprimento.ID = NovoIdentificador();
        suprimento.Chave = chaveFundo;
        suprimento.Terminal = p.Terminal;
        suprimento.Operador = operador;
        suprimento.Supervisor = supervisor;
        suprimento.Turno = numero;
        suprimento.Tipo = TTipoOperacaoCaixa::ocSuprimento;
        suprimento.DefinirMovimentoEmDinheiro(p.FinalizadoraFundo, fundo);
        // The TB_CAIXA_TURNO row must be inserted by now, because RegistrarNaTransacao refuses a
        // shift it cannot find open on this terminal. The invalid QDate makes it use the
        // terminal's open day.
        idFundo = caixa.RegistrarNaTransacao(tx, suprimento, QDate()).Pedido.ID;
    }

    // ASSINATURA is that of the request, even when an adopted shift supplied another operator or
    // fund, so that a repeat of the same command still matches. A missing fund operation is stored
    // as null.
    tx.Executar(QStringLiteral("insert into TB_PDV_TURNO (ID, CHAVE_COMANDO, ASSINATURA, ID_TURNO, TERMINAL, "
                               "ID_OPERADOR, ID_SUPERVISOR, ABERTA_EM, FUNDO, ID_OPERACAO_FUNDO) values (:ID, :K, :A, "
                               ":N, :T, :O, :S, :EM, :F, :OP)"),
                {{"ID", p.ID},
                 {"K", p.Chave},
                 {"A", assinatura},
                 {"N", numero},
                 {"T", p.Terminal},
                 {"O", operador},
                 {"S", supervisor},
                 {"EM", abertaEm},
                 {"F", fundo},
                 {"OP", idFundo.isEmpty() ? TValor() : TValor(idFundo)}});
    tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set ID_OPERADOR = :O, ID_SUPERVISOR = :S "
                               "where ID_MOVIMENTO = :T"),
                {{"O", operador}, {"S", supervisor}, {"T", p.Terminal}});

    // Read back before the commit, so a missing or mismatched legacy row raises while the opening
    // can still be undone.
    TAberturaTurno a = LerAberturaTurno(tx, p.ID);
    a.Recuperada = legadoAberto;
    tx.Confirmar();
    PontoFalha("caixa.turno.aberto");
    return a;
}

} // namespace Kestro::PDV::Caixa
