/*
 * Closes a cash shift in TB_CAIXA_TURNO and TB_PDV_TURNO_FECHAMENTO, and prepares, stores and
 * reloads its count. FecharNaTransacao does the work inside a unit of work it is given and leaves
 * the commit to the owner, which is Fechar or the day closing. It takes one of three paths: return
 * the closing already stored, adopt a shift that TB_CAIXA_TURNO already shows as closed, or close
 * an open one together with its count. The remaining public methods each run in a transaction of
 * their own.
 */
#include "cash/FechamentoTurnoFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// For ID_SUPERVISOR_FECH, where a missing supervisor is null; the closing row stores the 0 as it
// is.
TValor NuloSeZero(int valor) { return valor == 0 ? TValor() : TValor(valor); }

// Does not set Recuperado, because the row cannot tell whether this call made it.
// FecharNaTransacao decides that on each path.
TFechamentoTurno LerFechamentoTurno(const TRegistro& r) {
    TFechamentoTurno f;
    f.Turno = r.Inteiro("ID_TURNO");
    f.Terminal = r.Inteiro("TERMINAL");
    f.Operador = r.Inteiro("ID_OPERADOR");
    f.Supervisor = r.Inteiro("ID_SUPERVISOR");
    f.FechadaEm = r.DataHora("FECHADA_EM");
    f.Origem = r.Texto("ORIGEM");
    f.Impressao = r.Texto("IMPRESSAO");
    f.ErroImpressao = r.Texto("ERRO_IMPRESSAO");
    return f;
}

// Used to look for an earlier closing and to read back the new one, so both paths return a record
// built from the same columns.
const QString SelecaoFechamento = QStringLiteral(
    "select ID_TURNO, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, FECHADA_EM, ORIGEM, IMPRESSAO, ERRO_IMPRESSAO "
    "from TB_PDV_TURNO_FECHAMENTO where ID_TURNO = :N");

// Runs only while an open shift is being closed. Without a count it writes nothing and the shift
// closes all the same.
void GravarConferencia(TTransacao& tx, const TPedidoFechamentoTurno& p, const QDateTime& agora) {
    if (!p.TemConferencia()) return;
    // TB_CAIXA_TURNO is already updated at this point, so a count refused here must end in a
    // rollback by the owner of the transaction. Once it passes, the operator stored below is the
    // same in the request and the count.
    p.ValidarConferencia();
    const TConferenciaTurno& c = p.Conferencia;
    tx.Executar(QStringLiteral("insert into TB_PDV_TURNO_CONFERENCIA (ID_TURNO, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, "
                               "CONFERIDA_EM, DIFERENCA, MOTIVO) values (:N, :T, :O, :S, :EM, :D, :M)"),
                {{"N", p.Turno},
                 {"T", p.Terminal},
                 {"O", p.Operador},
                 {"S", p.Supervisor},
                 {"EM", agora},
                 {"D", c.Diferenca()},
                 {"M", c.Motivo.trimmed()}});
    // Prepared once and executed for each form. Every parameter is set again in each round, so no
    // value of the previous form is carried over.
    TComando forma = tx.Preparar(
        QStringLiteral("insert into TB_PDV_TURNO_CONFERENCIA_FORMA (ID_TURNO, CODIGO, DESCRICAO, ESPERADO, CONFERIDO, "
                       "DIFERENCA) values (:N, :C, :DS, :E, :K, :D)"));
    for (const TConferenciaFormaTurno& f : c.Formas) {
        forma.Definir(QStringLiteral("N"), p.Turno);
        forma.Definir(QStringLiteral("C"), f.Codigo);
        forma.Definir(QStringLiteral("DS"), f.Descricao);
        forma.Definir(QStringLiteral("E"), f.Esperado);
        forma.Definir(QStringLiteral("K"), f.Conferido);
        forma.Definir(QStringLiteral("D"), f.Diferenca());
        forma.Executar(tx);
    }
}

} // namespace

TArmazenamentoFechamentoTurnoFireDAC::TArmazenamentoFechamentoTurnoFireDAC(std::shared_ptr<TConexao> Conexao,
                                                                           TRelogioCaixa Agora)
    : FConexao(std::move(Conexao)), FAgora(std::move(Agora)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

TFechamentoTurno TArmazenamentoFechamentoTurnoFireDAC::Fechar(const TPedidoFechamentoTurno& Pedido) {
    // Fechar's commit has to be the final one; inside another transaction, a later rollback could
    // still undo a closing already reported as done.
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Fechamento exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    TFechamentoTurno f = FecharNaTransacao(u, Pedido);
    u.Confirmar();
    PontoFalha("caixa.turno.fechado");
    return f;
}

// Commits nothing. After an exception the shift may already be updated, so the caller must drop
// the unit of work and not confirm it.
TFechamentoTurno TArmazenamentoFechamentoTurnoFireDAC::FecharNaTransacao(TUnidadeTrabalho& u,
                                                                         const TPedidoFechamentoTurno& p) {
    p.Validar();
    if (!u.Ativa()) throw EInvalidOpException(QStringLiteral("Transacao de fechamento ausente"));
    TTransacao& tx = u.Transacao();
    // During a day closing both locks are already held by this same transaction; they are taken
    // again here because Fechar arrives without them.
    Vendas::TravarCancelamentosTerminal(u, p.Terminal);
    Interno::TravarTerminal(tx, p.Terminal, QStringLiteral("Terminal nao cadastrado"));
    // The lock keeps DTHR_FECHAMENTO as read here until the transaction ends, so two closings
    // cannot both find the shift open.
    const auto turno = tx.ConsultarRegistro(
        QStringLiteral("select CAIXA_ID, DTHR_FECHAMENTO, ID_OPERADOR_FECH, ID_SUPERVISOR_FECH from TB_CAIXA_TURNO "
                       "where ID = :N with lock"),
        {{"N", p.Turno}});
    if (!turno || turno->Inteiro("CAIXA_ID") != p.Terminal)
        throw EArgumentException(QStringLiteral("Turno nao pertence ao terminal"));

    // A repeated request stops here and writes nothing. Operator, supervisor and origin come from
    // the stored row, even if the request names others.
    if (const auto existente = tx.ConsultarRegistro(SelecaoFechamento, {{"N", p.Turno}})) {
        TFechamentoTurno f = LerFechamentoTurno(*existente);
        f.ConfirmarRecuperacao(p.Terminal, turno->DataHora("DTHR_FECHAMENTO"));
        return f;
    }

    // These values assume a shift that is already closed but has no closing row. If operator 4
    // closed it at 18:00 and the request names operator 7, the new row says 18:00, operator 4 and
    // LEGADO, and the count of the request is not stored. An open shift replaces all four values
    // below.
    QString origem = QString::fromUtf16(OrigemLegado);
    int operador = turno->Inteiro("ID_OPERADOR_FECH");
    int supervisor = turno->Inteiro("ID_SUPERVISOR_FECH");
    QDateTime fechadaEm = turno->DataHora("DTHR_FECHAMENTO");
    if (turno->Nulo("DTHR_FECHAMENTO")) {
        // Pending cancellations and open sales matter only while the shift is still open, so an
        // adopted one skips both checks.
        Vendas::ExigirCancelamentosConcluidos(u, p.Terminal);
        ExigirSemVendaAberta(Vendas::ExisteVendaAbertaNoTerminal(u, p.Terminal), true);
        // One reading serves the shift, the count and the closing row. ConfirmarRecuperacao
        // compares the first and the last of these on a repeated request, so they must not be read
        // separately.
        fechadaEm = FAgora();
        operador = p.Operador;
        supervisor = p.Supervisor;
        origem = QString::fromUtf16(p.Automatico ? OrigemAutomatico : OrigemManual);
        tx.Executar(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = :EM, ID_OPERADOR_FECH = :O, "
                                   "ID_SUPERVISOR_FECH = :S where ID = :N"),
                    {{"EM", fechadaEm}, {"O", operador}, {"S", NuloSeZero(supervisor)}, {"N", p.Turno}});
        GravarConferencia(tx, p, fechadaEm);
    }
    // Both remaining paths meet here, so an adopted shift also gets a closing row and its next
    // request takes the early return above.
    tx.Executar(
        QStringLiteral("insert into TB_PDV_TURNO_FECHAMENTO (ID_TURNO, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, "
                       "FECHADA_EM, ORIGEM) values (:N, :T, :O, :S, :EM, :ORIGEM)"),
        {{"N", p.Turno}, {"T", p.Terminal}, {"O", operador}, {"S", supervisor}, {"EM", fechadaEm}, {"ORIGEM", origem}});
    // The row was inserted just above in this transaction, so the lookup finds it.
    TFechamentoTurno f = LerFechamentoTurno(*tx.ConsultarRegistro(SelecaoFechamento, {{"N", p.Turno}}));
    // Only an adopted shift counts as recovered here; one closed by this call does not.
    f.Recuperado = origem == OrigemLegado;
    return f;
}

void TArmazenamentoFechamentoTurnoFireDAC::RegistrarImpressao(int Terminal, int Turno, bool Sucesso,
                                                              const QString& Erro) {
    TTransacao tx = Interno::TransacaoPropria(*FConexao, QStringLiteral("Fechamento exige transacao propria"));
    // The terminal is part of the condition, so one terminal cannot mark the closing of another:
    // no row changes and the exception comes before the commit. An empty Erro writes null and
    // clears an earlier message.
    const int64_t linhas =
        tx.Executar(QStringLiteral("update TB_PDV_TURNO_FECHAMENTO set IMPRESSAO = :I, ERRO_IMPRESSAO = :E "
                                   "where ID_TURNO = :N and TERMINAL = :T"),
                    {{"I", QString::fromUtf16(Sucesso ? ImpressaoImpressa : ImpressaoFalhou)},
                     {"E", Erro.isEmpty() ? TValor() : TValor(Erro.left(500))},
                     {"N", Turno},
                     {"T", Terminal}});
    if (linhas != 1) throw EArgumentException(QStringLiteral("Fechamento nao encontrado"));
    tx.Confirmar();
}

TConferenciaTurno TArmazenamentoFechamentoTurnoFireDAC::ConferenciaInicial(int Terminal, int Turno, int Operador) {
    if (Terminal <= 0 || Turno <= 0)
        throw EArgumentException(QStringLiteral("Dados do turno invalidos para conferencia"));
    TConferenciaTurno c;
    c.Terminal = Terminal;
    c.Turno = Turno;
    c.Operador = Operador;
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto turno =
        tx.ConsultarRegistro(QStringLiteral("select ID_OPERADOR from TB_CAIXA_TURNO where ID = :N and CAIXA_ID = :T"),
                             {{"N", Turno}, {"T", Terminal}});
    if (!turno) throw EArgumentException(QStringLiteral("Turno nao pertence ao terminal"));
    // An operator passed in wins; 0 or less falls back to the one who opened the shift, and if
    // that is missing too the count is refused.
    if (c.Operador <= 0) c.Operador = turno->Inteiro("ID_OPERADOR");
    if (c.Operador <= 0) throw EArgumentException(QStringLiteral("Operador da abertura do turno nao informado"));
    // Forms grouped by their trimmed name, so the codes stay unique.
    TResultado r = tx.Consultar(
        QStringLiteral("select trim(FINALIZADORA) as CODIGO, sum(case when TIPO in ('V', 'P', 'R') then VALOR "
                       "when TIPO in ('T', 'C', 'S') then -VALOR else 0 end) as ESPERADO "
                       "from TB_CAIXA_TURNO_MOVIMENTO where ID_TURNO = :N group by 1 order by 1"),
        {{"N", Turno}});
    // Types V, P and R add to ESPERADO, T, C and S subtract, and others count as 0. A form with
    // 100.00 of type V and 30.00 of type T arrives as 70.00.
    while (r.Proximo()) {
        const QString codigo = r.Texto("CODIGO");
        // The movements hold only a code, so its upper-case form serves as the description. The
        // counted amount starts at zero.
        c.Formas.append({codigo, codigo.toUpper(), r.Moeda("ESPERADO"), Currency()});
    }
    return c;
}

TConferenciaTurno TArmazenamentoFechamentoTurnoFireDAC::Conferencia(int Turno) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(
        QStringLiteral("select C.ID_TURNO, C.TERMINAL, C.ID_OPERADOR, C.ID_SUPERVISOR, C.MOTIVO, F.CODIGO, "
                       "F.DESCRICAO, F.ESPERADO, F.CONFERIDO from TB_PDV_TURNO_CONFERENCIA C "
                       "left join TB_PDV_TURNO_CONFERENCIA_FORMA F on F.ID_TURNO = C.ID_TURNO "
                       "where C.ID_TURNO = :N order by F.CODIGO"),
        {{"N", Turno}});
    TConferenciaTurno c;
    // The join repeats the columns of the count on every form row, so they are taken from the
    // first row alone. Without a stored count the loop does not run and the empty record is
    // returned.
    for (bool primeiro = true; r.Proximo(); primeiro = false) {
        if (primeiro) {
            c.Turno = r.Inteiro("ID_TURNO");
            c.Terminal = r.Inteiro("TERMINAL");
            c.Operador = r.Inteiro("ID_OPERADOR");
            c.Supervisor = r.Inteiro("ID_SUPERVISOR");
            c.Motivo = r.Texto("MOTIVO");
        }
        // A count without forms still yields one row from the left join, with CODIGO null;
        // skipping it avoids adding an empty form.
        if (!r.Nulo("CODIGO"))
            c.Formas.append({r.Texto("CODIGO"), r.Texto("DESCRICAO"), r.Moeda("ESPERADO"), r.Moeda("CONFERIDO")});
    }
    return c;
}

} // namespace Kestro::PDV::Caixa
