/*
 * Answers questions about cash shifts by running parameterised selects and turning the rows into
 * records and totals. LerTurno supplies the record whose opening and closing times bound the card
 * and discount questions, while the movement questions need only the shift number. Every select
 * goes through Abrir; single sums of money add Somar, and questions bound by time take their
 * parameters from Periodo. Nothing is cached, so two calls can differ when the tables change in
 * between.
 */
#include "cash/ConsultasTurnoFireDAC.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

using Infraestrutura::TConsulta;
using Infraestrutura::TParametrosConsulta;

// The enumerator's number is the index into the string, so the letters must stay in the order of
// TTipoLancamento: TVenda is 2 and gives V. A new enumerator needs its letter at the same
// position.
QString CodigoTipoLancamento(TTipoLancamento tipo) {
    static const char16_t Codigos[] = u"SPVCTR";
    return QString(QChar(Codigos[int(tipo)]));
}

namespace {

class TConsultasTurnoFireDAC final : public IConsultasTurno {
public:
    TConsultasTurnoFireDAC(TCriarConsultaTurno criar, TNomeUsuario nome, std::function<int()> terminal,
                           std::function<QDateTime()> agora)
        : FCriarConsulta(std::move(criar)),
          FNomeUsuario(std::move(nome)),
          FTerminalAtual(std::move(terminal)),
          FAgora(std::move(agora)) {
        // Tests the fields, not the parameters, which have already been moved from. All four
        // functions are required, so the methods can call them without checking again.
        if (!FCriarConsulta || !FNomeUsuario || !FTerminalAtual || !FAgora)
            throw EArgumentNilException(QStringLiteral("ConsultasTurno"));
    }

    TTurnoInfo LerTurno(int TurnoID) override {
        const TConsulta c = Abrir(QStringLiteral("select ID_SUPERVISOR, ID_OPERADOR, ESTACAO, DTHR_ABERTURA, "
                                                 "DTHR_FECHAMENTO, CAIXA_ID, ID_SUPERVISOR_FECH, ID_OPERADOR_FECH "
                                                 "from TB_CAIXA_TURNO where ID = :ID"),
                                  {{QStringLiteral("ID"), TurnoID}});
        TTurnoInfo t;
        // The early return leaves Numero at 0, which is how the caller learns that the shift does
        // not exist. No user name is looked up in that case.
        if (c.Vazia()) return t;
        const auto& r = c.Primeiro();
        t.Numero = TurnoID;
        t.Estacao = r.Texto("ESTACAO");
        t.DT_Abertura = r.DataHora("DTHR_ABERTURA");
        t.DT_Fechamento = r.DataHora("DTHR_FECHAMENTO");
        t.SuperVisor = FNomeUsuario(r.Inteiro("ID_SUPERVISOR"));
        t.Operador = FNomeUsuario(r.Inteiro("ID_OPERADOR"));
        // The closing names are looked up for an open shift as well; DT_Fechamento, not these
        // names, tells whether the shift is closed.
        t.SuperVisor_Fech = FNomeUsuario(r.Inteiro("ID_SUPERVISOR_FECH"));
        t.Operador_Fech = FNomeUsuario(r.Inteiro("ID_OPERADOR_FECH"));
        return t;
    }

    int TurnoAberto() override {
        const TConsulta c = Abrir(QStringLiteral("select ID from TB_CAIXA_TURNO where CAIXA_ID = :T "
                                                 "and DTHR_FECHAMENTO is null"),
                                  {{QStringLiteral("T"), FTerminalAtual()}});
        // Two open shifts raise an error instead of one being picked, because later movements
        // could otherwise be reported under the wrong shift.
        if (c.Quantidade() > 1)
            throw Kestro::Exception(QStringLiteral("Mais de um turno aberto no terminal; revise os registros."));
        return c.Vazia() ? 0 : c.Primeiro().Inteiro("ID");
    }

    bool GetControlaTurno() override {
        const TConsulta c = Abrir(QStringLiteral("select CONTROLAR_TURNO from TB_ECF_CONFIGURACAO "
                                                 "where ID_CONFIGURACAO = :T"),
                                  {{QStringLiteral("T"), FTerminalAtual()}});
        // A terminal without a configuration row counts as not controlling shifts, as does any
        // value other than a capital S.
        return !c.Vazia() && c.Primeiro().Texto("CONTROLAR_TURNO") == u"S";
    }

    // Gives one entry per payment form for a single movement type. The shift number alone selects
    // the rows; the current terminal plays no part here.
    QList<TMovimentoResumoTurno> MovimentosResumo(int TurnoID, TTipoLancamento Tipo) override {
        const TConsulta c = Abrir(QStringLiteral("select FINALIZADORA, sum(VALOR) as VALOR from "
                                                 "TB_CAIXA_TURNO_MOVIMENTO where ID_TURNO = :ID and TIPO = :TIPO "
                                                 "group by TIPO, FINALIZADORA order by FINALIZADORA"),
                                  {{QStringLiteral("ID"), TurnoID}, {QStringLiteral("TIPO"), CodigoTipoLancamento(Tipo)}});
        QList<TMovimentoResumoTurno> lista;
        // Upper case is applied after the database has grouped and sorted, so it changes the text
        // shown but neither merges entries nor reorders them.
        for (const auto& r : c.Registros()) lista.append({r.Texto("FINALIZADORA").toUpper(), r.Moeda("VALOR")});
        return lista;
    }

    Currency TotalTipo(int TurnoID, TTipoLancamento Tipo) override {
        return Somar(QStringLiteral("select sum(VALOR) from TB_CAIXA_TURNO_MOVIMENTO where ID_TURNO = :ID "
                                    "and TIPO = :TIPO"),
                     {{QStringLiteral("ID"), TurnoID}, {QStringLiteral("TIPO"), CodigoTipoLancamento(Tipo)}});
    }

    // The terminal's transactions only, as its card totals: a shift report
    // must not list another terminal's cards.
    QList<TCartaoResumoTurno> CartoesResumo(const TTurnoInfo& Turno, const QString& Tipo) override {
        // TIPO is fixed by the filter, so the rows are in effect grouped and ordered by
        // ADMINISTRADORA. The count takes only rows whose NSU_TRANSACAO is not null, while the sum
        // takes VL_PAGO from every matching row.
        const TConsulta c = Abrir(QStringLiteral("select ADMINISTRADORA, TIPO, count(NSU_TRANSACAO) as QUANTIDADE, "
                                                 "sum(VL_PAGO) as VALOR from TB_CUPOM_CARTAO where ECF = :T and "
                                                 "DT_TRANSACAO between :INICIO and :FIM and TIPO = :TIPO "
                                                 "group by TIPO, ADMINISTRADORA order by TIPO, ADMINISTRADORA"),
                                  Periodo(Turno, {{QStringLiteral("TIPO"), Tipo}}));
        QList<TCartaoResumoTurno> lista;
        for (const auto& r : c.Registros())
            lista.append({r.Texto("ADMINISTRADORA"), r.Texto("TIPO"), QString::number(r.Inteiro64("QUANTIDADE")),
                          r.Moeda("VALOR")});
        return lista;
    }

    // Uses the same filter as CartoesResumo, and the two must change together or the total stops
    // matching the list. For an open shift each call reads the clock anew, so a card paid between
    // the calls appears only in the later one.
    Currency GetTotalCartoes(const TTurnoInfo& Turno, const QString& Tipo) override {
        return Somar(QStringLiteral("select sum(VL_PAGO) from TB_CUPOM_CARTAO where ECF = :T and DT_TRANSACAO "
                                    "between :INICIO and :FIM and TIPO = :TIPO"),
                     Periodo(Turno, {{QStringLiteral("TIPO"), Tipo}}));
    }

    int GetTotalTicketCartoes(const TTurnoInfo& Turno, const QString& Tipo) override {
        const TConsulta c = Abrir(QStringLiteral("select count(NSU_TRANSACAO) from TB_CUPOM_CARTAO where ECF = :T "
                                                 "and DT_TRANSACAO between :INICIO and :FIM and TIPO = :TIPO"),
                                  Periodo(Turno, {{QStringLiteral("TIPO"), Tipo}}));
        // The count has no column alias, so it is read by position.
        return c.Vazia() ? 0 : int(c.Primeiro().Inteiro64(0));
    }

    // Covers discounts given on single items; those on the whole coupon are in another table and
    // come from GetTotalDescontosCupom.
    Currency GetTotalDescontosItens(const TTurnoInfo& Turno) override {
        return Somar(QStringLiteral("select sum(VL_DESCONTO) from TB_CUPOM_ITEM where ECF = :T and DT_EMISSAO "
                                    "between :INICIO and :FIM"),
                     Periodo(Turno, {}));
    }

    Currency GetTotalDescontosCupom(const TTurnoInfo& Turno) override {
        return Somar(QStringLiteral("select sum(VL_DESCONTO) from TB_CUPOM where ECF = :T and DT_EMISSAO "
                                    "between :INICIO and :FIM"),
                     Periodo(Turno, {}));
    }

private:
    // Takes a new query for each select, so one result never disturbs another. The caller owns the
    // returned query and must keep it while reading its rows.
    TConsulta Abrir(const QString& sql, const TParametrosConsulta& parametros) {
        TConsulta c = FCriarConsulta();
        c.Abrir(sql, parametros);
        return c;
    }

    Currency Somar(const QString& sql, const TParametrosConsulta& parametros) {
        const TConsulta c = Abrir(sql, parametros);
        // A sum without group by yields one row even when nothing matches, with null as its value,
        // so Vazia alone does not detect a period without movements.
        return c.Vazia() ? Currency() : c.Primeiro().Moeda(0);
    }

    // The terminal and the shift's period, both ends included.
    TParametrosConsulta Periodo(const TTurnoInfo& turno, TParametrosConsulta extras) {
        // The names T, INICIO and FIM must match the placeholders in each select that uses this
        // method. The extras are taken by value, so the caller's list is not altered.
        extras.emplace_back(QStringLiteral("T"), FTerminalAtual());
        extras.emplace_back(QStringLiteral("INICIO"), turno.DT_Abertura);
        // A shift opened at 08:00 and still open at 14:30 is read from 08:00 to 14:30; once
        // closed, its closing time fixes the end.
        extras.emplace_back(QStringLiteral("FIM"), turno.FimPeriodo(FAgora()));
        return extras;
    }

    TCriarConsultaTurno FCriarConsulta;
    TNomeUsuario FNomeUsuario;
    // Called for each question that needs the terminal, so a change of terminal takes effect
    // without creating a new object.
    std::function<int()> FTerminalAtual;
    std::function<QDateTime()> FAgora;
};

} // namespace

// The class is local to this source, so callers depend on the interface alone. Whatever the four
// functions refer to must live as long as the returned object. An empty function raises
// EArgumentNilException here, not at the first question.
std::shared_ptr<IConsultasTurno> CriarConsultasTurno(TCriarConsultaTurno CriarConsulta, TNomeUsuario NomeUsuario,
                                                     std::function<int()> TerminalAtual,
                                                     std::function<QDateTime()> Agora) {
    return std::make_shared<TConsultasTurnoFireDAC>(std::move(CriarConsulta), std::move(NomeUsuario),
                                                    std::move(TerminalAtual), std::move(Agora));
}

} // namespace Kestro::PDV::Caixa
