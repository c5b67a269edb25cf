// The legacy shift queries on a real database, and the shift facade.
#include <gtest/gtest.h>

#include "cash/ConsultasTurnoFireDAC.h"
#include "cash/OperacoesTurno.h"
#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

// Each test writes rows straight into the tables and reads them back through Consultas. User
// names, terminal number and clock reach Consultas as callbacks, so a test changes Terminal or
// FAgora between calls instead of building it again.
class ConsultasTurno : public FixtureCaixa {
protected:
    // With AbrirTurno false no shift is open at the start: the first test expects TurnoAberto to
    // give 0 before it inserts a row.
    TOpcoesTerminalCaixa Opcoes() const override {
        TOpcoesTerminalCaixa o;
        o.AbrirTurno = false;
        return o;
    }
    void SetUp() override {
        // The base SetUp runs first. The lambdas capture this and read FLeitura, Terminal and
        // FAgora at each call, not here. A user id of 0 gives an empty name.
        FixtureCaixa::SetUp();
        Consultas = CriarConsultasTurno([this] { return Infraestrutura::TConsulta(*FLeitura); },
                                        [](int id) { return id ? QStringLiteral("USUARIO %1").arg(id) : QString(); },
                                        [this] { return Terminal; }, [this] { return FAgora; });
    }
    // Without a fechamento the bound date is invalid, which stands for a shift still open.
    // Operator 7, supervisor 2 and closing operator 8 are the same in each row, and no closing
    // supervisor is written.
    void Turno(int id, int caixa, const QDateTime& abertura, const QDateTime& fechamento = {}) {
        Sql(QStringLiteral("insert into TB_CAIXA_TURNO (ID, CAIXA_ID, ESTACAO, DTHR_ABERTURA, DTHR_FECHAMENTO, "
                           "ID_OPERADOR, ID_SUPERVISOR, ID_OPERADOR_FECH) values (:ID, :C, 'EST', :A, :F, 7, 2, 8)"),
            {{"ID", id}, {"C", caixa}, {"A", abertura}, {"F", fechamento}});
    }
    // The row is tied to its shift by ID_TURNO. Its time comes from the database clock, not from
    // FAgora, so no check should depend on when a movement happened.
    void Movimento(int turno, const char* tipo, const char* forma, const char* valor) {
        Sql(QStringLiteral("insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, FINALIZADORA, VALOR, "
                           "ECF) values (:T, :TIPO, CURRENT_TIMESTAMP, :F, :V, 3)"),
            {{"T", turno}, {"TIPO", tipo}, {"F", forma}, {"V", C(valor)}});
    }
    // No shift id is written here: a card belongs to a shift by its terminal (ECF) and its time,
    // so both are left to the caller.
    void Cartao(int ecf, const char* nsu, const QDateTime& quando, const char* tipo, const char* rede,
                const char* valor) {
        Sql(QStringLiteral("insert into TB_CUPOM_CARTAO (ECF, NSU_TRANSACAO, DT_TRANSACAO, TIPO, ADMINISTRADORA, "
                           "VL_PAGO) values (:E, :N, :D, :T, :A, :V)"),
            {{"E", ecf}, {"N", nsu}, {"D", quando}, {"T", tipo}, {"A", rede}, {"V", C(valor)}});
    }
    QDateTime Hora(int h, int m = 0) const { return QDateTime(FTerminal.Dia, QTime(h, m)); }

    int Terminal = 3;
    std::shared_ptr<IConsultasTurno> Consultas;
};

TEST_F(ConsultasTurno, TurnoAbertoEControleDoTerminal) {
    EXPECT_EQ(Consultas->TurnoAberto(), 0);
    EXPECT_TRUE(Consultas->GetControlaTurno());
    // Shift 11 is open too, but on terminal 4, so terminal 3 must still see only shift 10.
    Turno(10, 3, Hora(8));
    Turno(11, 4, Hora(8));
    EXPECT_EQ(Consultas->TurnoAberto(), 10);
    // Shifts 10 and 12 are now both open on terminal 3. TurnoAberto must refuse with a message
    // rather than pick one of them.
    Turno(12, 3, Hora(9));
    EXPECT_EQ(Recusa<Kestro::Exception>([&] { (void)Consultas->TurnoAberto(); }),
              "Mais de um turno aberto no terminal; revise os registros.");
    Terminal = 4;
    EXPECT_EQ(Consultas->TurnoAberto(), 11);
    EXPECT_FALSE(Consultas->GetControlaTurno()) << "no configuration row";

    const TTurnoInfo t = Consultas->LerTurno(10);
    EXPECT_EQ(t.Numero, 10);
    EXPECT_EQ(t.Estacao, QStringLiteral("EST"));
    EXPECT_EQ(t.Operador, QStringLiteral("USUARIO 7"));
    EXPECT_EQ(t.SuperVisor, QStringLiteral("USUARIO 2"));
    EXPECT_EQ(t.Operador_Fech, QStringLiteral("USUARIO 8"));
    // Turno writes no closing supervisor, so the name stays empty.
    EXPECT_TRUE(t.SuperVisor_Fech.isEmpty());
    EXPECT_FALSE(t.DT_Fechamento.isValid());
    // An unknown id gives a record with Numero 0, not an exception, so callers have to test
    // Numero.
    EXPECT_EQ(Consultas->LerTurno(999).Numero, 0);
}

TEST_F(ConsultasTurno, MovimentosAgrupadosPorFormaEmMaiusculas) {
    Turno(10, 3, Hora(8));
    Movimento(10, "S", "Dinheiro", "10");
    Movimento(10, "S", "DINHEIRO", "5");
    Movimento(10, "S", "Cheque", "2.5");
    Movimento(10, "P", "DINHEIRO", "100");
    const QList<TMovimentoResumoTurno> sangrias = Consultas->MovimentosResumo(10, TTipoLancamento::TSangria);
    // The two spellings of cash stay separate rows although both come back in upper case, hence
    // three entries and not two.
    ASSERT_EQ(sangrias.size(), 3);
    EXPECT_EQ(sangrias[0].Especie, QStringLiteral("CHEQUE"));
    EXPECT_EQ(sangrias[1].Especie, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(sangrias[2].Especie, QStringLiteral("DINHEIRO"));
    // Both rows carry the same name, so their order is left open and only the sum is checked: 10 +
    // 5 = 15.
    EXPECT_EQ(sangrias[1].Valor + sangrias[2].Valor, C("15"));
    // 10 + 5 + 2.5 = 17.5 for type S. The P row counts only as TSuprimento, and a type without
    // rows totals zero.
    EXPECT_EQ(Consultas->TotalTipo(10, TTipoLancamento::TSangria), C("17.5"));
    EXPECT_EQ(Consultas->TotalTipo(10, TTipoLancamento::TSuprimento), C("100"));
    EXPECT_TRUE(Consultas->TotalTipo(10, TTipoLancamento::TRecebimento).IsZero());
}

TEST_F(ConsultasTurno, CartoesEDescontosNoPeriodoDoTurno) {
    Turno(10, 3, Hora(8), Hora(12));
    // This shift starts one minute after the other closes, so the card at 12:00 falls in the first
    // shift only.
    Turno(11, 3, Hora(12, 1));
    // The card type is a bound parameter: a quote in it is just text.
    Cartao(3, "1", Hora(9), "C", "VISA", "10");
    Cartao(3, "2", Hora(12), "C", "VISA", "20");       // closing instant: inside
    Cartao(3, "3", Hora(11), "C", "MASTER", "5");
    Cartao(3, "4", Hora(11), "D", "VISA", "7");
    Cartao(3, "5", Hora(13), "C", "VISA", "40");       // the next shift
    Cartao(4, "6", Hora(10), "C", "VISA", "1000");     // another terminal
    Cartao(3, "7", Hora(10), "C' or 1=1", "X", "1");
    const TTurnoInfo fechado = Consultas->LerTurno(10);
    const QList<TCartaoResumoTurno> cartoes = Consultas->CartoesResumo(fechado, QStringLiteral("C"));
    // Cards 1, 2 and 3 remain: VISA 10 + 20 = 30 and MASTER 5, ordered by name. Type D, the 13:00
    // card and terminal 4 drop out.
    ASSERT_EQ(cartoes.size(), 2);
    EXPECT_EQ(cartoes[0].Administradora, QStringLiteral("MASTER"));
    EXPECT_EQ(cartoes[1].Administradora, QStringLiteral("VISA"));
    EXPECT_EQ(cartoes[1].Quantidade, QStringLiteral("2"));
    EXPECT_EQ(cartoes[1].Valor, C("30"));
    EXPECT_EQ(Consultas->GetTotalCartoes(fechado, QStringLiteral("C")), C("35"));
    EXPECT_EQ(Consultas->GetTotalTicketCartoes(fechado, QStringLiteral("C")), 3);
    EXPECT_EQ(Consultas->GetTotalCartoes(fechado, QStringLiteral("C' or 1=1")), C("1"));
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA_TURNO")), 2);

    // An open shift runs up to the clock at the call.
    const TTurnoInfo aberto = Consultas->LerTurno(11);
    // The open shift now covers 12:01 to 12:30, which leaves out the 13:00 card. With the clock at
    // 13:00 that card sits on the upper limit and counts.
    FAgora = Hora(12, 30);
    EXPECT_TRUE(Consultas->GetTotalCartoes(aberto, QStringLiteral("C")).IsZero());
    FAgora = Hora(13);
    EXPECT_EQ(Consultas->GetTotalCartoes(aberto, QStringLiteral("C")), C("40"));

    // Same hour on two terminals: only the 1.5 of terminal 3 may reach the total. The open shift
    // starts after 09:00 and so gets zero.
    Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, VL_DESCONTO) values (3, :D, 1.5)"), {{"D", Hora(9)}});
    Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, VL_DESCONTO) values (4, :D, 9)"), {{"D", Hora(9)}});
    Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, VL_DESCONTO) values (3, :D, 1, 0.75)"),
        {{"D", Hora(9)}});
    EXPECT_EQ(Consultas->GetTotalDescontosCupom(fechado), C("1.5"));
    EXPECT_EQ(Consultas->GetTotalDescontosItens(fechado), C("0.75"));
    EXPECT_TRUE(Consultas->GetTotalDescontosCupom(aberto).IsZero());
}

TEST_F(ConsultasTurno, TurnoAbreEAtualizaOOperador) {
    int atualizado = 0;
    TDependenciasOperacoesTurno d;
    d.Consultas = Consultas;
    d.DiaAberto = [] { return true; };
    // The stub returns operador + 1 so that the test can tell the two apart: 8 in atualizado
    // proves that the facade passes on the operator of the opened shift, not the argument 7.
    d.AbrirTurno = [](int supervisor, int operador, Currency fundo, const QString& chave, bool) {
        TAberturaTurno t;
        t.Operador = operador + 1;
        t.Supervisor = supervisor;
        t.Fundo = fundo;
        t.ID = chave;
        return t;
    };
    d.AtualizarOperador = [&](int operador) { atualizado = operador; };
    TTurno turno(d);
    EXPECT_TRUE(turno.DiaAberto());
    EXPECT_EQ(turno.AbrirTurno(2, 7, C("10"), QStringLiteral("K"), false).ID, QStringLiteral("K"));
    EXPECT_EQ(atualizado, 8);
    EXPECT_TRUE(turno.GetControlaTurno());
    d.AbrirTurno = [](int, int, Currency, const QString&, bool) -> TAberturaTurno {
        throw EInvalidOpException(QStringLiteral("Abra o dia antes do turno"));
    };
    // Cleared so that the 0 checked at the end shows that a refused opening leaves the operator
    // alone. The throwing stub is used by a second facade built from d.
    atualizado = 0;
    TTurno falha(d);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)falha.AbrirTurno(2, 7, {}, {}, false); }),
              "Abra o dia antes do turno");
    EXPECT_EQ(atualizado, 0);
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
