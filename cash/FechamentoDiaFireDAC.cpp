/*
 * Closes a terminal's fiscal day in a single unit of work, and loads or marks as printed the
 * closings it stored. Fechar goes from the locks through the early returns for a day already
 * closed, then settles on a day row, closes an open shift through the shift store in the same
 * transaction, and builds the report last, from data that includes that shift closing. Rows of
 * TB_PDV_DIA_FECHAMENTO come back through LerFechamentoDia and so through the report check.
 * CarregarNa and UltimoNa work in the caller's transaction; the public readers open one of their
 * own.
 */
#include "cash/FechamentoDiaFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "cash/FechamentoTurnoFireDAC.h"
#include "cash/ResumoDiaFireDAC.h"
#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Ends with the from clause and a trailing space, so a caller adds just its own "select" in front
// and its "where" behind. A column that LerFechamentoDia reads must be listed here.
const QString ColunasFechamento = QStringLiteral(
    "ID_DIA, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, ID_TURNO, DATA_MOVIMENTO, FECHADA_EM, ORIGEM, RELATORIO, "
    "HASH_RELATORIO, VERSAO_RELATORIO, IMPRESSAO, ERRO_IMPRESSAO from TB_PDV_DIA_FECHAMENTO ");

// ValidarRelatorio runs last and throws on a report that does not match its hash, so such a row
// never reaches a caller as a usable record.
TFechamentoDia LerFechamentoDia(const TRegistro& r) {
    TFechamentoDia f;
    f.IDAbertura = r.Texto("ID_DIA");
    f.Terminal = r.Inteiro("TERMINAL");
    f.Operador = r.Inteiro("ID_OPERADOR");
    f.Supervisor = r.Inteiro("ID_SUPERVISOR");
    f.Turno = r.Inteiro("ID_TURNO");
    f.DataMovimento = r.Data("DATA_MOVIMENTO");
    f.FechadaEm = r.DataHora("FECHADA_EM");
    f.Origem = r.Texto("ORIGEM");
    f.Relatorio = r.Texto("RELATORIO");
    f.HashRelatorio = r.Texto("HASH_RELATORIO");
    f.VersaoRelatorio = r.Inteiro("VERSAO_RELATORIO");
    f.Impressao = r.Texto("IMPRESSAO");
    f.ErroImpressao = r.Texto("ERRO_IMPRESSAO");
    f.ValidarRelatorio();
    return f;
}

// Reads inside the caller's transaction, which lets Fechar see the row it has just inserted and
// not yet committed. No row gives a default record, and callers test its empty IDAbertura to find
// that out.
TFechamentoDia CarregarNa(TTransacao& tx, const QString& id) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select ") + ColunasFechamento + QStringLiteral("where ID_DIA = :ID"), {{"ID", id}});
    return r ? LerFechamentoDia(*r) : TFechamentoDia();
}

// ID_DIA breaks the tie between closings with the same FECHADA_EM, so repeated calls pick the same
// row.
TFechamentoDia UltimoNa(TTransacao& tx, int terminal) {
    const auto r = tx.ConsultarRegistro(QStringLiteral("select first 1 ") + ColunasFechamento +
                                            QStringLiteral("where TERMINAL = :T order by FECHADA_EM desc, ID_DIA desc"),
                                        {{"T", terminal}});
    if (r) return LerFechamentoDia(*r);
    TFechamentoDia vazio;
    vazio.Terminal = terminal;
    return vazio;
}

// The values Fechar keeps from a TB_PDV_DIA row after its result set is gone. An absent value
// means that at most the legacy table holds a day open.
struct TDiaEncontrado {
    QString ID;
    QDate Movimento;
    bool Fechado = false;
};

} // namespace

TArmazenamentoFechamentoDiaFireDAC::TArmazenamentoFechamentoDiaFireDAC(std::shared_ptr<TConexao> Conexao,
                                                                       TRelogioCaixa Agora)
    : FConexao(std::move(Conexao)), FAgora(std::move(Agora)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    // Keeps FAgora callable: Fechar invokes it without a test and also hands it to the shift
    // store.
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

TFechamentoDia TArmazenamentoFechamentoDiaFireDAC::Fechar(const TPedidoFechamentoDia& p) {
    // Checked before the transaction starts, so a bad request takes no lock.
    p.Validar();
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Dia exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    TTransacao& tx = u.Transacao();
    // The same order of locks as in FecharNaTransacao, so a day closing and a shift closing of one
    // terminal cannot each hold what the other needs.
    Vendas::TravarCancelamentosTerminal(u, p.Terminal);
    Interno::TravarTerminal(tx, p.Terminal, QStringLiteral("Terminal nao cadastrado"));

    // A repeated request that names its day ends here, before the legacy row is read. The commit
    // only ends the unit of work, since nothing was written.
    if (!p.IDAbertura.isEmpty()) {
        TFechamentoDia existente = CarregarNa(tx, p.IDAbertura);
        if (!existente.IDAbertura.isEmpty()) {
            existente.RecuperarPorTerminal(p.Terminal);
            u.Confirmar();
            return existente;
        }
    }

    // The row stays locked until the commit, so DIA_ABERTO cannot change between this test and the
    // update that clears it.
    const auto legado = tx.ConsultarRegistro(QStringLiteral("select DIA_ABERTO, DATA_ATUAL, ID_OPERADOR, ID_SUPERVISOR "
                                                            "from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T with lock"),
                                             {{"T", p.Terminal}});
    if (!legado) throw EInvalidOpException(QStringLiteral("Movimento do dia nao encontrado"));
    const bool legadoAberto = Interno::FlagAberto(*legado, "DIA_ABERTO");
    QDate movimento = legado->Data("DATA_ATUAL");

    std::optional<TDiaEncontrado> dia;
    {
        // Only the lookup by ID can return a closed day. The search without an ID takes open rows
        // alone, so a second row there means two open days and is refused below.
        TResultado r =
            p.IDAbertura.isEmpty()
                ? tx.Consultar(QStringLiteral("select ID, TERMINAL, DATA_MOVIMENTO, FECHADA_EM from TB_PDV_DIA "
                                              "where TERMINAL = :T and FECHADA_EM is null order by ABERTA_EM"),
                               {{"T", p.Terminal}})
                : tx.Consultar(QStringLiteral("select ID, TERMINAL, DATA_MOVIMENTO, FECHADA_EM from TB_PDV_DIA "
                                              "where ID = :ID"),
                               {{"ID", p.IDAbertura}});
        if (r.Proximo()) {
            if (r.Inteiro("TERMINAL") != p.Terminal)
                throw EArgumentException(QStringLiteral("Abertura pertence a outro terminal"));
            dia = TDiaEncontrado{r.Texto("ID"), r.Data("DATA_MOVIMENTO"), !r.Nulo("FECHADA_EM")};
            // With the legacy table open on the 10th and the day row on the 9th, the closing would
            // clear the flag of a day its report does not cover. The dates are not compared when
            // the legacy day is closed or has no date.
            if (legadoAberto && movimento.isValid() && dia->Movimento != movimento)
                throw EInvalidOpException(QStringLiteral("Data da abertura diverge do movimento legado"));
            movimento = dia->Movimento;
            // Reached when the day is closed but CarregarNa found no closing row for it. The
            // caller gets the ID and the terminal without a report, which RegistrarImpressao would
            // refuse.
            if (dia->Fechado) {
                TFechamentoDia recuperado;
                recuperado.IDAbertura = dia->ID;
                recuperado.Terminal = p.Terminal;
                recuperado.Recuperado = true;
                r.Fechar();
                u.Confirmar();
                return recuperado;
            }
            if (r.Proximo()) throw EInvalidOpException(QStringLiteral("Mais de uma abertura ativa no terminal"));
        } else if (!p.IDAbertura.isEmpty()) {
            throw EArgumentException(QStringLiteral("Abertura nao encontrada"));
        }
    }

    // Only a request without an ID gets here, because an unknown ID has already thrown.
    if (!dia && !legadoAberto) {
        // Nothing open: a repeated request gets the closing it already made.
        TFechamentoDia ultimo = UltimoNa(tx, p.Terminal);
        // movimento is still the legacy date here. If the last closing is of the 9th and the
        // legacy date is the 10th, the result comes back empty instead of passing for the closing
        // asked for.
        ultimo.RecuperarPorMovimento(movimento);
        u.Confirmar();
        return ultimo;
    }

    if (!movimento.isValid()) throw EInvalidOpException(QStringLiteral("Dia sem data de movimento"));
    Vendas::ExigirCancelamentosConcluidos(u, p.Terminal);
    QString id;
    if (dia) {
        id = dia->ID;
    } else {
        // The steps below need a TB_PDV_DIA row to close, so one is made. It carries the operator
        // and supervisor of the legacy row, not those of the request, and a fund of 0.
        id = NovoIdentificador();
        const TAberturaLegadaParaFechamento a = TAberturaLegadaParaFechamento::Criar(
            id, p.Terminal, legado->Inteiro("ID_OPERADOR"), legado->Inteiro("ID_SUPERVISOR"), movimento);
        tx.Executar(QStringLiteral("insert into TB_PDV_DIA (ID, CHAVE_COMANDO, ASSINATURA, TERMINAL, ID_OPERADOR, "
                                   "ID_SUPERVISOR, DATA_MOVIMENTO, ABERTA_EM, FUNDO) values (:ID, :K, :A, :T, :O, :S, "
                                   ":MOV, :EM, 0)"),
                    {{"ID", a.ID},
                     {"K", a.Chave},
                     {"A", a.Assinatura},
                     {"T", a.Terminal},
                     {"O", a.Operador},
                     {"S", a.Supervisor},
                     {"MOV", a.Movimento},
                     {"EM", a.AbertaEm}});
    }
    // Needed even though the shift closing has a check like it, because that one runs only when a
    // shift is open. A refusal here also undoes the day row inserted above.
    ExigirSemVendaAberta(Vendas::ExisteVendaAbertaNoTerminal(u, p.Terminal), false);

    int turno = 0;
    {
        TResultado t = tx.Consultar(QStringLiteral("select ID from TB_CAIXA_TURNO where CAIXA_ID = :T "
                                                   "and DTHR_FECHAMENTO is null with lock"),
                                    {{"T", p.Terminal}});
        if (t.Proximo()) {
            turno = t.Inteiro("ID");
            if (t.Proximo()) throw EInvalidOpException(QStringLiteral("Mais de um turno aberto no terminal"));
        }
    }
    // FecharNaTransacao does not commit, so a failure further down reopens the shift as well. With
    // an empty count, Criar keeps the operator and supervisor of this request.
    if (turno > 0) {
        // The shift closes with the day, without a count of its own.
        const TPedidoFechamentoTurno fechamentoTurno =
            TPedidoFechamentoTurno::Criar(p.Terminal, turno, p.Operador, p.Supervisor, p.Automatico, {});
        (void)TArmazenamentoFechamentoTurnoFireDAC(FConexao, FAgora).FecharNaTransacao(u, fechamentoTurno);
    }

    // Read once, so the report, TB_PDV_DIA and the closing row carry the same time.
    const QDateTime fechadaEm = FAgora();
    const QString origem = p.Origem();
    // Must follow the shift closing and use tx, otherwise the summary would miss that uncommitted
    // change.
    const TResumoDia resumo = TResumoDiaFireDAC(FConexao).LerNaTransacao(tx, p.Terminal, movimento);
    TFechamentoDia f;
    f.PrepararRelatorio(p.MontarRelatorio(resumo.Texto(p.ColunasImpressao, false), id, origem, fechadaEm, turno));
    tx.Executar(QStringLiteral("update TB_PDV_DIA set FECHADA_EM = :EM where ID = :ID"),
                {{"EM", fechadaEm}, {"ID", id}});
    // If the flag stayed "S", the next request without an ID would find no open day row but an
    // open legacy day, and would import the same date a second time.
    tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N' where ID_MOVIMENTO = :T"),
                {{"T", p.Terminal}});
    // ID_TURNO is null when no shift was open.
    tx.Executar(QStringLiteral("insert into TB_PDV_DIA_FECHAMENTO (ID_DIA, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, "
                               "ID_TURNO, DATA_MOVIMENTO, FECHADA_EM, ORIGEM, RELATORIO, HASH_RELATORIO, "
                               "VERSAO_RELATORIO) values (:ID, :T, :O, :S, :TURNO, :MOV, :EM, :ORIGEM, :R, :H, :V)"),
                {{"ID", id},
                 {"T", p.Terminal},
                 {"O", p.Operador},
                 {"S", p.Supervisor},
                 {"TURNO", turno > 0 ? TValor(turno) : TValor()},
                 {"MOV", movimento},
                 {"EM", fechadaEm},
                 {"ORIGEM", origem},
                 {"R", f.Relatorio},
                 {"H", f.HashRelatorio},
                 {"V", f.VersaoRelatorio}});
    // Reading back before the commit puts the stored text through the hash check; a mismatch
    // throws and the whole closing is rolled back.
    f = CarregarNa(tx, id);
    u.Confirmar();
    PontoFalha("caixa.dia.fechado");
    return f;
}

TFechamentoDia TArmazenamentoFechamentoDiaFireDAC::Carregar(const QString& ID) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return CarregarNa(tx, ID);
}

TFechamentoDia TArmazenamentoFechamentoDiaFireDAC::Ultimo(int Terminal) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return UltimoNa(tx, Terminal);
}

void TArmazenamentoFechamentoDiaFireDAC::RegistrarImpressao(const QString& ID, bool Sucesso, const QString& Erro) {
    TTransacao tx = Interno::TransacaoPropria(*FConexao, QStringLiteral("Impressao exige transacao propria"));
    // Loading the row first also checks its hash, so a print result is not recorded for an altered
    // report.
    const TFechamentoDia f = CarregarNa(tx, ID);
    if (f.IDAbertura.isEmpty() || f.Relatorio.isEmpty())
        throw EInvalidOpException(QStringLiteral("Fechamento sem relatorio persistido"));
    // An empty Erro writes null, so a successful reprint clears the message of an earlier failure.
    // A message of 620 characters keeps its first 500.
    const int64_t linhas = tx.Executar(
        QStringLiteral("update TB_PDV_DIA_FECHAMENTO set IMPRESSAO = :I, ERRO_IMPRESSAO = :E where ID_DIA = :ID"),
        {{"I", QString::fromUtf16(Sucesso ? ImpressaoImpressa : ImpressaoFalhou)},
         {"E", Erro.isEmpty() ? TValor() : TValor(Erro.left(500))},
         {"ID", ID}});
    if (linhas != 1) throw EInvalidOpException(QStringLiteral("Fechamento nao encontrado"));
    tx.Confirmar();
    PontoFalha("caixa.dia.relatorio_registrado");
}

} // namespace Kestro::PDV::Caixa
