// The shift opening on a real database: a new shift, the adoption of a
// legacy shift already open, the replay by key and the generator's gaps.
#include <gtest/gtest.h>

#include <functional>

#include "cash/AberturaTurnoFireDAC.h"
#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

// Opens shifts on terminal 3 while the day is already open. A test stores a legacy shift with
// TurnoLegado, and its fund with FundoLegado when needed, then compares Abrir's answer with the
// shift tables and the cash operations. An open legacy shift is adopted with its own number,
// operator and fund; without one, a new number is taken. TurnoLegado has to come before
// FundoLegado, because the fund is registered on that shift's number.
class AberturaTurno : public FixtureCaixa {
protected:
    // Leaves the shift to the tests but keeps the day open, since Abrir refuses without one.
    TOpcoesTerminalCaixa Opcoes() const override {
        TOpcoesTerminalCaixa o;
        o.AbrirTurno = false;
        return o;
    }
    TPedidoAberturaTurno Pedido(const QString& id, const char* fundo, const QString& chave = {},
                                int operador = 7) const {
        return TPedidoAberturaTurno::Criar(id, chave, QStringLiteral("CAIXA-01"), 3, operador, 2, C(fundo), 1);
    }
    TAberturaTurno Abrir(const TPedidoAberturaTurno& p) {
        return TArmazenamentoAberturaTurnoFireDAC(NovaConexao(), Relogio()).Abrir(p);
    }
    // A shift the older program opened at 07:30 with fund 25.
    void TurnoLegado(int numero, int operador = 5) {
        // DTHR_FECHAMENTO is left null, which makes the shift count as open.
        Sql(QStringLiteral("insert into TB_CAIXA_TURNO (ID, CAIXA_ID, ESTACAO, DTHR_ABERTURA, ID_OPERADOR, "
                           "ID_SUPERVISOR, VLR_FUNDO) values (:N, 3, 'ANTIGO', :EM, :O, 9, 25)"),
            {{"N", numero}, {"EM", QDateTime(FTerminal.Dia, QTime(7, 30))}, {"O", operador}});
    }
    void FundoLegado(int numero, const char* valor) {
        // Qualified, because this class's own Pedido hides the fixture's. The key,
        // FUNDO_TURNO:3:50 for shift 50, is how the opening finds a fund already registered.
        TPedidoOperacaoCaixa f = FixtureCaixa::Pedido(TTipoOperacaoCaixa::ocSuprimento, QStringLiteral("FUNDO-ANTIGO"),
                                                      ChaveFundoTurno(3, numero));
        f.Operador = 5;
        f.Supervisor = 9;
        f.Turno = numero;
        f.DefinirMovimentoEmDinheiro(1, C(valor));
        (void)NovoArmazenamento()->Registrar(f);
    }
};

// The request is fund 40 by operator 7 in each case. Legacy shift 50 keeps operator 5 and fund 25
// whatever is asked, and adopting it registers no fund: an operation ID comes back only if one was
// already stored under the shift's key. In the last case ANTES has adopted the shift, and the
// second Abrir must reuse that row.
TEST_F(AberturaTurno, TurnoNovoOuAdotadoDoLegado) {
    struct TCaso {
        const char* Situacao;
        std::function<void()> Preparar;
        bool Recuperada;
        int Numero;
        int Operador;
        const char* Fundo;
        bool ComFundo;
    };
    const std::vector<TCaso> casos = {
        {"nenhum aberto", [] {}, false, 1, 7, "40", true},
        {"legado aberto sem linha atual", [&] { TurnoLegado(50); }, true, 50, 5, "25", false},
        {"legado aberto com fundo igual",
         [&] {
             TurnoLegado(50);
             FundoLegado(50, "25");
         },
         true, 50, 5, "25", true},
        {"legado aberto com linha atual",
         [&] {
             TurnoLegado(50);
             (void)Abrir(Pedido(QStringLiteral("ANTES"), "0"));
         },
         true, 50, 5, "25", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Situacao);
        SetUp();
        c.Preparar();
        const TAberturaTurno t = Abrir(Pedido(QStringLiteral("TURNO-NOVO"), "40"));
        EXPECT_EQ(t.Recuperada, c.Recuperada);
        EXPECT_EQ(t.Numero, c.Numero);
        EXPECT_EQ(t.Operador, c.Operador);
        EXPECT_EQ(t.Fundo, C(c.Fundo));
        EXPECT_FALSE(t.Encerrada);
        EXPECT_EQ(t.IDOperacaoFundo.isEmpty(), !c.ComFundo);
        EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA_TURNO"), QStringLiteral("DTHR_FECHAMENTO is null")), 1);
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TURNO"), QStringLiteral("ID_TURNO = :N"), {{"N", c.Numero}}), 1);
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("CHAVE_COMANDO starting with 'FUNDO_TURNO:'")),
                  c.ComFundo ? 1 : 0);
        // The movement row follows the shift's operator.
        EXPECT_EQ(Valor(QStringLiteral("select ID_OPERADOR from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 3")).ComoInteiro(),
                  c.Operador);
    }
    // The new shift's fund went into the shift's movements.
    SetUp();
    const TAberturaTurno t = Abrir(Pedido(QStringLiteral("TURNO-NOVO"), "40"));
    // The key is made of terminal and shift number, here terminal 3 and shift 1.
    EXPECT_EQ(Valor(QStringLiteral("select CHAVE_COMANDO from TB_PDV_CAIXA where ID = :ID"), {{"ID", t.IDOperacaoFundo}})
                  .ComoTexto(),
              QStringLiteral("FUNDO_TURNO:3:1"));
    // A supply appears as P in the shift's movements, where a sangria is S.
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA_TURNO_MOVIMENTO"), QStringLiteral("ID_TURNO = 1 and TIPO = 'P' and VALOR = 40")),
              1);
    EXPECT_EQ(Valor(QStringLiteral("select ESTACAO from TB_CAIXA_TURNO where ID = 1")).ComoTexto(),
              QStringLiteral("CAIXA-01"));
    EXPECT_EQ(Valor(QStringLiteral("select ID_SUPERVISOR from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 3")).ComoInteiro(), 2);
}

// The refusals build on one another and so show the order of the checks. Shift 50 has fund 25 but
// a stored operation of 30. Once its operator is removed that mismatch remains, yet the missing
// identification is reported; with shift 51 open as well, the number of open shifts is reported
// instead.
TEST_F(AberturaTurno, FundoPersistidoDiferenteDoLegadoERecusado) {
    TurnoLegado(50);
    FundoLegado(50, "30");
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Abrir(Pedido(QStringLiteral("T1"), "0")); }),
              "Fundo persistido diverge do turno legado");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TURNO")), 0);
    Sql(QStringLiteral("update TB_CAIXA_TURNO set ID_OPERADOR = null"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Abrir(Pedido(QStringLiteral("T1"), "0")); }),
              "Turno legado sem identificacao suficiente");
    TurnoLegado(51);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Abrir(Pedido(QStringLiteral("T1"), "0")); }),
              "Mais de um turno aberto no terminal");
}

TEST_F(AberturaTurno, ChaveRepetidaNumeroOcupadoEDiaFechado) {
    // Shifts 1 and 2 exist already (closed): the generator skips them.
    TurnoLegado(1);
    TurnoLegado(2);
    // Closed shifts still occupy their numbers but are no longer candidates for adoption.
    Sql(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = DTHR_ABERTURA"));
    const TAberturaTurno t = Abrir(Pedido(QStringLiteral("T1"), "40", QStringLiteral("ABRE-TURNO")));
    EXPECT_EQ(t.Numero, 3);
    const TAberturaTurno replay = Abrir(Pedido(QStringLiteral("T2"), "40", QStringLiteral("ABRE-TURNO")));
    EXPECT_EQ(replay.ID, QStringLiteral("T1"));
    EXPECT_TRUE(replay.Recuperada);
    EXPECT_EQ(replay.IDOperacaoFundo, t.IDOperacaoFundo);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 1);
    // One unit more in the fund, 41 for 40, is enough to make the repeated key a conflict.
    EXPECT_EQ(Recusa<EConflitoCaixa>(
                  [&] { (void)Abrir(Pedido(QStringLiteral("T3"), "41", QStringLiteral("ABRE-TURNO"))); }),
              "Abertura de turno repetida com outros dados");

    Sql(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = CURRENT_TIMESTAMP where ID = 3"));
    // The replay finds T1 by its key although shift 3 is closed, and reports it closed instead of
    // opening another.
    const TAberturaTurno fechado = Abrir(Pedido(QStringLiteral("T4"), "40", QStringLiteral("ABRE-TURNO")));
    EXPECT_TRUE(fechado.Encerrada);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { fechado.RetomarFundo([](const QString&) {}); }),
              "Esta abertura de turno ja foi encerrada");

    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N'"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Abrir(Pedido(QStringLiteral("T5"), "0")); }),
              "Abra o dia antes do turno");
    // The day is still closed here, so this message shows that the request's fields are checked
    // before the day.
    TPedidoAberturaTurno longa = Pedido(QStringLiteral("T6"), "0");
    longa.Estacao = QString(201, u'E');
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Abrir(longa); }), "Dados da abertura de turno invalidos");
}

// The station limit is inclusive: 200 characters are accepted and stored whole, while 201 are
// refused.
TEST_F(AberturaTurno, FundoZeroSemOperacaoEEstacaoLonga) {
    TPedidoAberturaTurno p = Pedido(QStringLiteral("T1"), "0");
    p.Estacao = QString(200, u'E');
    const TAberturaTurno t = Abrir(p);
    EXPECT_TRUE(t.IDOperacaoFundo.isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 0);
    EXPECT_EQ(Valor(QStringLiteral("select ESTACAO from TB_CAIXA_TURNO where ID = :N"), {{"N", t.Numero}}).ComoTexto(),
              QString(200, u'E'));
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
