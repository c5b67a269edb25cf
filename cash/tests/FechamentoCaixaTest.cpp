// The shift and day closings and the day summary on a real database: one
// transaction per closing with its locks, the replays, the refusals that
// leave everything as it was, the hashed report, and the summary's cash rows
// read as the legacy program wrote them.
#include <gtest/gtest.h>

#include "cash/FechamentoDiaFireDAC.h"
#include "cash/FechamentoTurnoFireDAC.h"
#include "cash/ResumoDiaFireDAC.h"
#include "cash/tests/CaixaTeste.h"
#include "foundation/core/Hash.h"
#include "foundation/database/ErroBanco.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using namespace BancoDados;

// Fixture for the closing tests. The stores built here take their time from Relogio(), so a test
// moves FAgora and then checks the stored times exactly. The tests prepare rows through the real
// stores or through direct SQL, run a closing, and then read the tables back. Estado() condenses
// the open and closed counts into one string, so a refusal is checked by comparing that string
// with its untouched value.
class FechamentoCaixa : public FixtureCaixa {
protected:
    // A new store on a new connection for every call. A later call in the same test therefore
    // depends on what the earlier one committed, not on anything the earlier object remembers.
    TArmazenamentoFechamentoTurnoFireDAC Turnos() {
        return TArmazenamentoFechamentoTurnoFireDAC(NovaConexao(), Relogio());
    }
    TArmazenamentoFechamentoDiaFireDAC Dias() { return TArmazenamentoFechamentoDiaFireDAC(NovaConexao(), Relogio()); }

    // A count of the fixture's shift.
    TConferenciaTurno Contagem(const char* esperado, const char* conferido, const char* motivo = "") const {
        // Supervisor is left unset here. A test with a difference between the two amounts must
        // supply a supervisor itself, or the closing is refused. The amounts are decimal text
        // converted by C().
        TConferenciaTurno c;
        c.Turno = FTerminal.Turno;
        c.Terminal = FTerminal.Terminal;
        c.Operador = FTerminal.Operador;
        c.Motivo = QString::fromUtf8(motivo);
        c.Formas = {{QStringLiteral("DINHEIRO"), QStringLiteral("DINHEIRO"), C(esperado), C(conferido)}};
        return c;
    }
    TPedidoFechamentoDia PedidoDia(const TConferenciaTurno& conferencia = {}) const {
        // With no argument the request carries an empty count, which is how a replay or a closing
        // without a count is asked for. The callbacks give the fixture's operator and supervisor
        // 0. The width of 40 set below matters to the report test, which compares a padded line
        // space by space.
        TPedidoFechamentoDia p = TPedidoFechamentoDia::Criar(
            FTerminal.Terminal, false, conferencia, [this] { return FTerminal.Operador; }, [] { return 0; });
        p.ColunasImpressao = 40;
        return p;
    }
    // A sale of the terminal still in editing, through the sale service.
    void AbrirVenda(const QString& id) {
        // The sale is opened and left there, with no item or payment, because being in editing is
        // enough to block a closing. Tests get rid of it by setting ESTADO to CANCELADA.
        Vendas::TServicoVendas servico(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(NovaConexao()),
                                       [this] { return FAgora; });
        (void)servico.Abrir(id, QStringLiteral("AB-") + id, FTerminal.Terminal, FTerminal.Operador, 1);
    }
    void CancelamentoPendente(const QString& pedido, const QString& venda) {
        // CONCLUIDA_EM is not filled, and that is what makes the cancellation pending. Setting
        // that column later is enough to release the closing.
        Sql(QStringLiteral("insert into TB_PDV_CANCEL_COMERCIAL (ID_PEDIDO, ID_VENDA, TERMINAL, REVISAO_ORIGEM, TOTAL, "
                           "TROCO, DADOS_ORIGINAIS, DADOS_HASH) values (:P, :V, 3, 1, 10, 0, '{}', 'x')"),
            {{"P", pedido}, {"V", venda}});
    }
    // A legacy coupon of the terminal.
    void Cupom(const QDateTime& emissao, const char* situacao, const char* cancelado, const char* total,
               bool comMovimento = true, int finalizadora = 1, const char* troco = "0") {
        // Without comMovimento, DT_MOVIMENTO is stored as null and only the emission time can
        // place the coupon in a day.
        Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DT_MOVIMENTO, SITUACAO, CANCELADO, VL_SUBTOTAL, "
                           "VL_TOTAL) values (3, :E, :M, :S, :C, :T, :T)"),
            {{"E", emissao},
             {"M", comMovimento ? TValor(emissao.date()) : TValor()},
             {"S", QString::fromLatin1(situacao)},
             {"C", QString::fromLatin1(cancelado)},
             {"T", C(total)}});
        // The amount paid includes the change: a total of 100 with change of 20 is stored as 120
        // paid and 20 returned, so the net is again 100. The emission time is the same value as in
        // the coupon row, which ties the two together.
        Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, VL_TROCO) "
                           "values (3, :E, :F, :P, :TR)"),
            {{"E", emissao}, {"F", finalizadora}, {"P", C(total) + C(troco)}, {"TR", C(troco)}});
    }
    // Five fields in fixed order: the legacy day flag, open days, open legacy shifts, shift
    // closings and day closings. An untouched fixture gives S/1/1/0/0, and a complete day closing
    // gives N/0/0/1/1. A partly applied closing would show as a mixture of the two.
    QString Estado() {
        return Valor(
                   QStringLiteral("select M.DIA_ABERTO || '/' || (select count(*) from TB_PDV_DIA where FECHADA_EM is "
                                  "null) || '/' || (select count(*) from TB_CAIXA_TURNO where DTHR_FECHAMENTO is null) "
                                  "|| '/' || (select count(*) from TB_PDV_TURNO_FECHAMENTO) || '/' || (select count(*) "
                                  "from TB_PDV_DIA_FECHAMENTO) from TB_ECF_MOVIMENTO M where M.ID_MOVIMENTO = 3"))
            .ComoTexto();
    }
};

TEST_F(FechamentoCaixa, TurnoConferidoFechadoUmaVezERelatorioRegistrado) {
    (void)NovoArmazenamento()->Registrar([&] {
        // The supply of 150 and the withdrawal below supply the figures for the expected count:
        // cash 150 - 40 = 110, and POS 0 - 5 = -5.
        TPedidoOperacaoCaixa p =
            Pedido(TTipoOperacaoCaixa::ocSuprimento, QStringLiteral("SP-1"), QStringLiteral("SP-1"));
        p.DefinirMovimentoEmDinheiro(1, C("150"));
        return p;
    }());
    (void)NovoArmazenamento()->Registrar([&] {
        TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SG-1"), QStringLiteral("SG-1"));
        p.Linhas = {{1, QStringLiteral("DINHEIRO"), C("40"), {}}, {2, QStringLiteral("POS"), C("5"), {}}};
        return p;
    }());
    // Nothing has been counted yet, so this proposes a count from the recorded operations. A form
    // that only had withdrawals is still listed, with a negative expected value, instead of being
    // dropped or raised to zero.
    const TConferenciaTurno inicial = Turnos().ConferenciaInicial(3, FTerminal.Turno, 0);
    EXPECT_EQ(inicial.Operador, FTerminal.Operador) << "the shift's opening operator";
    ASSERT_EQ(inicial.Formas.size(), 2);
    EXPECT_EQ(inicial.Formas[0].Codigo, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(inicial.Formas[0].Esperado, C("110"));
    EXPECT_EQ(inicial.Formas[1].Esperado, C("-5"));

    // Editing a copy keeps the shift, terminal, operator and expected values that the store worked
    // out. Only the counted amounts, the reason and the supervisor are filled in.
    TConferenciaTurno c = inicial;
    // Half a cent short: 109.995 - 110 = -0.005. The value must survive storage without rounding
    // to cents, otherwise the difference would vanish or become a whole cent. Because it is not
    // zero, both the reason and the supervisor below are required.
    c.Formas[0].Conferido = C("109.995");
    c.Formas[1].Conferido = C("-5");
    c.Motivo = QStringLiteral("  moeda de 0,005 perdida  ");
    c.Supervisor = 2;
    FAgora = FAgora.addSecs(600);
    // The request names operator 99 and supervisor 0, unlike the count, so the checks below show
    // which source wins.
    const TFechamentoTurno f = Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, FTerminal.Turno, 99, 0, false, c));
    EXPECT_EQ(f.Origem, QStringLiteral("MANUAL"));
    EXPECT_EQ(f.Operador, FTerminal.Operador) << "the count's operator and supervisor close it";
    EXPECT_EQ(f.Supervisor, 2);
    EXPECT_EQ(f.FechadaEm, FAgora);
    EXPECT_FALSE(f.Recuperado);
    // The legacy shift row must carry the same instant as the new closing row. The replay further
    // down compares the two and refuses when they differ.
    EXPECT_EQ(
        Valor(QStringLiteral("select DTHR_FECHAMENTO from TB_CAIXA_TURNO where ID = :N"), {{"N", FTerminal.Turno}})
            .ComoDataHora(),
        FAgora);
    // Read back through a new store. The reason comes back without its outer spaces, and the
    // difference is the sum over both forms: -0.005 + 0.
    const TConferenciaTurno guardada = Turnos().Conferencia(FTerminal.Turno);
    EXPECT_EQ(guardada.Motivo, QStringLiteral("moeda de 0,005 perdida"));
    EXPECT_EQ(guardada.Formas[0].Conferido, C("109.995"));
    EXPECT_EQ(guardada.Diferenca(), C("-0.005"));
    EXPECT_EQ(Valor(QStringLiteral("select DIFERENCA from TB_PDV_TURNO_CONFERENCIA")).ComoMoeda(), C("-0.005"));
    // A shift with no stored count gives an empty result, not an exception.
    EXPECT_TRUE(Turnos().Conferencia(FTerminal.Turno + 1).Formas.isEmpty());

    // The repeat returns the closing without writing; a legacy time changed since is refused.
    FAgora = FAgora.addSecs(60);
    // The arguments differ from the first call on purpose: another operator, automatic instead of
    // manual, and no count. None of them may alter the recorded closing, so the origin stays
    // MANUAL and the time stays the first one, although the clock has moved 60 seconds.
    const TFechamentoTurno replay = Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, FTerminal.Turno, 7, 0, true, {}));
    EXPECT_TRUE(replay.Recuperado);
    EXPECT_EQ(replay.FechadaEm, f.FechadaEm);
    EXPECT_EQ(replay.Origem, QStringLiteral("MANUAL"));
    // One second is enough for the legacy row to disagree with the recorded closing.
    Sql(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = dateadd(1 second to DTHR_FECHAMENTO)"));
    EXPECT_EQ(Recusa<EInvalidOpException>(
                  [&] { (void)Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, FTerminal.Turno, 7, 0, true, {})); }),
              "Fechamento diverge do turno legado");

    // The 600-character error is cut to 500 before it is stored. The query joins the state and the
    // length, hence FALHOU500.
    Turnos().RegistrarImpressao(3, FTerminal.Turno, false, QString(600, u'e'));
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO || char_length(ERRO_IMPRESSAO) from TB_PDV_TURNO_FECHAMENTO"))
                  .ComoTexto(),
              QStringLiteral("FALHOU500"));
    // The print outcome can be replaced: a success after a failure becomes the current state,
    // while the closing itself is not touched.
    Turnos().RegistrarImpressao(3, FTerminal.Turno, true, {});
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_TURNO_FECHAMENTO")).ComoTexto(),
              QStringLiteral("IMPRESSA"));
    // The shift exists but belongs to terminal 3. The lookup needs terminal and shift to match
    // together, so terminal 4 finds nothing.
    EXPECT_EQ(Recusa<EArgumentException>([&] { Turnos().RegistrarImpressao(4, FTerminal.Turno, true, {}); }),
              "Fechamento nao encontrado");
}

TEST_F(FechamentoCaixa, TurnoRecusadoNadaMuda) {
    const int turno = FTerminal.Turno;
    // The request is built with the table, before any preparation runs. The preparation may be
    // empty, and the message is compared in full.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        TPedidoFechamentoTurno pedido;
        const char* mensagem;
    };
    // The count itself balances at 10 and 10, so the wrong shift number is the only reason left to
    // refuse it.
    TConferenciaTurno outra = Contagem("10", "10");
    outra.Turno = turno + 1;
    // The cases share one database and their preparations add up. Terminal 4 stays registered for
    // the cases after it, and the open coupon comes last because it would block a closing on
    // terminal 3.
    const Caso casos[] = {
        // The supervisor check is never skipped: a difference needs one above 0.
        {"diferenca sem supervisor",
         {},
         TPedidoFechamentoTurno::Criar(3, turno, 7, 0, false, Contagem("10", "9", "faltou troco")),
         "Diferenca de caixa exige autorizacao do supervisor"},
        {"conferencia de outro turno",
         {},
         TPedidoFechamentoTurno::Criar(3, turno, 7, 0, false, outra),
         "Conferencia diverge do turno a fechar"},
        {"diferenca sem motivo",
         {},
         TPedidoFechamentoTurno::Criar(3, turno, 7, 2, false, Contagem("10", "9")),
         "Informe o motivo da diferenca do caixa (minimo de 5 caracteres)"},
        {"sem operador nem supervisor",
         {},
         TPedidoFechamentoTurno::Criar(3, turno, 0, 0, false, {}),
         "Dados do fechamento invalidos"},
        {"turno de outro terminal",
         [&] { Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (4, 'NFCE')")); },
         TPedidoFechamentoTurno::Criar(4, turno, 7, 0, false, {}), "Turno nao pertence ao terminal"},
        {"cupom aberto", [&] { Cupom(FAgora, "A", "N", "5"); },
         TPedidoFechamentoTurno::Criar(3, turno, 7, 0, false, {}), "Existe cupom comercial aberto no terminal"},
    };
    for (const Caso& k : casos) {
        // Calling an empty std::function throws, so cases without preparation must be skipped
        // here.
        if (k.preparar) k.preparar();
        // The rules throw different exception types, so the common base is caught and the case is
        // identified by its message. Reaching ADD_FAILURE means that the closing was accepted.
        try {
            (void)Turnos().Fechar(k.pedido);
            ADD_FAILURE() << k.nome << ": closed";
        } catch (const Kestro::Exception& e) {
            EXPECT_EQ(e.Mensagem().toStdString(), k.mensagem) << k.nome;
        }
        // Checked after every case, so a partial write is blamed on the case that caused it. The
        // count table is checked separately because Estado() does not include it.
        EXPECT_EQ(Estado(), QStringLiteral("S/1/1/0/0")) << k.nome;
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TURNO_CONFERENCIA")), 0) << k.nome;
    }
    // The coupon left by the last case would keep refusing the closings below, which need to reach
    // other checks.
    Sql(QStringLiteral("delete from TB_CUPOM_FINALIZADORA"));
    Sql(QStringLiteral("delete from TB_CUPOM"));

    // A pending cancellation is refused before the open sale it belongs to.
    AbrirVenda(QStringLiteral("V1"));
    // Both obstacles exist at once. The message must name CANC-1 and not the sale, which shows the
    // order of the checks.
    CancelamentoPendente(QStringLiteral("CANC-1"), QStringLiteral("V1"));
    // Builds a new request and a new store each time, so the same closing can be tried again after
    // each change to the tables.
    const auto fechar = [&] { (void)Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, turno, 7, 0, false, {})); };
    EXPECT_EQ(Recusa<EInvalidOpException>(fechar),
              "Conclua o cancelamento comercial pendente antes do fechamento: CANC-1");
    // Once the cancellation is concluded, the same closing gets past that check and stops at the
    // sale, which is still in editing.
    Sql(QStringLiteral("update TB_PDV_CANCEL_COMERCIAL set CONCLUIDA_EM = CURRENT_TIMESTAMP"));
    EXPECT_EQ(Recusa<EInvalidOpException>(fechar), "Conclua ou cancele a venda antes de fechar o turno");

    // A historic order whose commercial origin was preserved and never concluded.
    Sql(QStringLiteral("insert into TB_PDV_DOCUMENTO_HIST (ID, TERMINAL, EMISSAO_ORIGINAL) values ('D1', 3, :E)"),
        {{"E", FAgora}});
    // H1 counts as pending because it has a commercial row and no row in TB_PDV_HIST_CONCLUSAO.
    // The sale is still open, so this check too comes before the one for the sale.
    Sql(QStringLiteral("insert into TB_PDV_CANCEL_HIST (ID, ID_DOCUMENTO, TERMINAL) values ('H1', 'D1', 3)"));
    Sql(QStringLiteral("insert into TB_PDV_CANCEL_HIST_COM (ID_PEDIDO, PEDIDO_HASH, DADOS_ORIGINAIS, DADOS_HASH) "
                       "values ('H1', 'p', '{}', 'd')"));
    EXPECT_EQ(Recusa<EInvalidOpException>(fechar), "Conclua o cancelamento historico pendente antes do fechamento: H1");
    // The conclusion row alone releases H1; the order and its commercial data remain. The refusal
    // goes back to being about the sale.
    Sql(QStringLiteral("insert into TB_PDV_HIST_CONCLUSAO (ID_PEDIDO, DADOS, REGISTRO_HASH) values ('H1', '{}', 'x')"));
    EXPECT_EQ(Recusa<EInvalidOpException>(fechar), "Conclua ou cancele a venda antes de fechar o turno");

    // A cancellation running on the terminal holds its lock row: no wait.
    Sql(QStringLiteral("update TB_PDV_VENDA set ESTADO = 'CANCELADA'"));
    auto outraConexao = NovaConexao();
    // A second connection with its own transaction plays the running cancellation. It must stay
    // open while fechar() runs, since ending it would release the lock.
    Vendas::TUnidadeTrabalho cancelamento(*outraConexao, nullptr);
    Vendas::TravarCancelamentosTerminal(cancelamento, 3);
    // The failure comes from the database as EBancoDados, not as a business refusal with a message
    // of its own.
    EXPECT_THROW(fechar(), EBancoDados);
    EXPECT_EQ(Estado(), QStringLiteral("S/1/1/0/0"));
    // Rolling back frees the lock row. Without this the automatic closing below would fail in the
    // same way.
    cancelamento.Desfazer();

    // An automatic closing needs no operator.
    const TFechamentoTurno automatico = Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, turno, 0, 0, true, {}));
    EXPECT_EQ(automatico.Origem, QStringLiteral("AUTOMATICO"));
    EXPECT_EQ(automatico.Operador, 0);
    EXPECT_TRUE(Valor(QStringLiteral("select ID_SUPERVISOR_FECH from TB_CAIXA_TURNO")).Nulo());
}

TEST_F(FechamentoCaixa, TurnoFechadoPeloLegadoEhAssumido) {
    // The time includes 500 milliseconds, so the equality check below also shows that the fraction
    // is not lost on the way through the database.
    const QDateTime legado(FTerminal.Dia, QTime(17, 45, 10, 500));
    Sql(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = :D, ID_OPERADOR_FECH = 7, ID_SUPERVISOR_FECH = 2"),
        {{"D", legado}});
    // This is the first closing asked for, yet it comes back as recovered: the legacy row was
    // already closed. Its time and supervisor are taken over, and the origin is LEGADO even though
    // the request says automatic.
    const TFechamentoTurno f = Turnos().Fechar(TPedidoFechamentoTurno::Criar(3, FTerminal.Turno, 0, 0, true, {}));
    EXPECT_EQ(f.Origem, QStringLiteral("LEGADO"));
    EXPECT_TRUE(f.Recuperado);
    EXPECT_EQ(f.FechadaEm, legado);
    EXPECT_EQ(f.Supervisor, 2);
}

TEST_F(FechamentoCaixa, DiaFechadoNumaTransacaoComOTurnoERepeticaoDaOMesmoHash) {
    // Total 30 with change of 5, so 35 paid. The report must show the net sale of 30,00 and not
    // the amount handed over.
    Cupom(QDateTime(FTerminal.Dia, QTime(9, 0)), "F", "N", "30", true, 1, "5");
    TConferenciaTurno dia = Contagem("25", "25");
    // A count for the day carries shift 0. The closing finds the open shift by itself, as f.Turno
    // shows below.
    dia.Turno = 0;
    // A fixed time, because the report's confirmation line is compared as text down to the second.
    FAgora = QDateTime(FTerminal.Dia, QTime(19, 0, 1));
    const TFechamentoDia f = Dias().Fechar(PedidoDia(dia));
    EXPECT_EQ(f.IDAbertura, FTerminal.IDAbertura);
    EXPECT_FALSE(f.Recuperado);
    EXPECT_EQ(f.Turno, FTerminal.Turno);
    EXPECT_EQ(f.Origem, QStringLiteral("MANUAL"));
    EXPECT_EQ(f.DataMovimento, FTerminal.Dia);
    // The hash covers the UTF-8 bytes of the whole report, so any reader can recompute it from the
    // returned text.
    EXPECT_EQ(f.HashRelatorio, Sha256Hex(f.Relatorio.toUtf8()));
    EXPECT_EQ(Estado(), QStringLiteral("N/0/0/1/1")) << "day, shift and both closing rows in one commit";
    // The shift closed along with the day gets its own closing row with the same origin as the
    // day.
    EXPECT_EQ(Valor(QStringLiteral("select ORIGEM from TB_PDV_TURNO_FECHAMENTO")).ComoTexto(),
              QStringLiteral("MANUAL"));
    EXPECT_EQ(Valor(QStringLiteral("select ID_TURNO from TB_PDV_DIA_FECHAMENTO")).ComoInteiro(), FTerminal.Turno);
    EXPECT_EQ(Valor(QStringLiteral("select DATA_ATUAL from TB_ECF_MOVIMENTO")).ComoData(), FTerminal.Dia);
    EXPECT_EQ(Valor(QStringLiteral("select FECHADA_EM from TB_PDV_DIA")).ComoDataHora(), FAgora);
    // The line fills the 40 columns of PedidoDia: 13 characters of label, 22 spaces and 5 of
    // value.
    EXPECT_TRUE(
        f.Relatorio.contains(QStringLiteral("Venda liquida") + QString(22, u' ') + QStringLiteral("30,00\r\n")));
    EXPECT_TRUE(f.Relatorio.contains(QStringLiteral("\r\nFechamento: ") + f.IDAbertura +
                                     QStringLiteral("\r\nConfirmado em: 20/03/2026 19:00:01\r\nOperador: 7 "
                                                    "Supervisor: 0 Turno: %1\r\nOrigem: MANUAL\r\nCONFERENCIA DO CAIXA")
                                         .arg(FTerminal.Turno)));
    EXPECT_TRUE(f.Relatorio.contains(QStringLiteral("\r\nFECHAMENTO DO DIA  Operador: 7\r\n")));

    // The clock moves on, so a repeat that built the report again would print another confirmation
    // time and give another hash. Equal text and hash mean that the stored report was returned.
    FAgora = FAgora.addSecs(30);
    const TFechamentoDia repetido = Dias().Fechar(PedidoDia());
    EXPECT_TRUE(repetido.Recuperado);
    EXPECT_EQ(repetido.IDAbertura, f.IDAbertura);
    EXPECT_EQ(repetido.HashRelatorio, f.HashRelatorio);
    EXPECT_EQ(repetido.Relatorio, f.Relatorio);
    EXPECT_EQ(Dias().Ultimo(3).HashRelatorio, f.HashRelatorio);

    // One character changed in the stored report: every later load refuses it.
    Sql(QStringLiteral("update TB_PDV_DIA_FECHAMENTO set RELATORIO = replace(RELATORIO, '30,00', '31,00')"));
    EXPECT_EQ(Recusa<EConvertError>([&] { (void)Dias().Carregar(f.IDAbertura); }),
              "Relatorio de fechamento invalido ou alterado");
    // A repeated closing also goes through the stored report, so it fails too instead of quietly
    // producing a new one.
    EXPECT_EQ(Recusa<EConvertError>([&] { (void)Dias().Fechar(PedidoDia()); }),
              "Relatorio de fechamento invalido ou alterado");
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { Dias().RegistrarImpressao(QStringLiteral("X"), true, {}); }),
              "Fechamento sem relatorio persistido");
}

TEST_F(FechamentoCaixa, DiaRecusadoDeixaDiaTurnoELegadoComoEstavam) {
    // One open sale is enough to stop the whole day, and neither the shift nor the legacy flag may
    // have moved by then.
    AbrirVenda(QStringLiteral("V1"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Dias().Fechar(PedidoDia()); }),
              "Conclua ou cancele a venda antes de fechar o dia");
    EXPECT_EQ(Estado(), QStringLiteral("S/1/1/0/0"));
    // Takes the sale out of the way so that the refusals below come from their own rules.
    Sql(QStringLiteral("update TB_PDV_VENDA set ESTADO = 'CANCELADA'"));

    // 5 short, with a valid reason but supervisor 0 from PedidoDia. The authorisation is therefore
    // the only thing missing.
    TConferenciaTurno dia = Contagem("25", "20", "faltou dinheiro");
    dia.Turno = 0;
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Dias().Fechar(PedidoDia(dia)); }),
              "Diferenca de caixa exige autorizacao do supervisor");
    TPedidoFechamentoDia semOperador = PedidoDia();
    // With supervisor 0 as well, nobody answers for the closing. For a day this is a different
    // message from the one a shift gives.
    semOperador.Operador = 0;
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Dias().Fechar(semOperador); }),
              "Identificacao do supervisor ausente. Selecione o supervisor e informe a senha para confirmar o "
              "fechamento.");

    // An unreadable cash operation, of any day, stops the closing and names itself.
    (void)NovoArmazenamento()->Registrar([&] {
        // Recorded through the store first, so that the row is consistent until the update below
        // breaks it.
        TPedidoOperacaoCaixa p =
            Pedido(TTipoOperacaoCaixa::ocSuprimento, QStringLiteral("OP-VELHA"), QStringLiteral("K"));
        p.DefinirMovimentoEmDinheiro(1, C("10"));
        return p;
    }());
    // The stored snapshot is altered while the amount in the row stays, so header and snapshot
    // disagree. The date moves to another year to show that the check is not limited to the day
    // being closed.
    Sql(QStringLiteral("update TB_PDV_CAIXA set DATA_MOVIMENTO = '2025-01-02', "
                       "DADOS_HISTORICOS = replace(DADOS_HISTORICOS, '10', '11')"));
    EXPECT_EQ(Recusa<EConvertError>([&] { (void)Dias().Fechar(PedidoDia()); }),
              "Operacao de caixa OP-VELHA ilegivel no resumo do dia: Cabecalho e snapshot do caixa divergentes");
    EXPECT_EQ(Estado(), QStringLiteral("S/1/1/0/0"));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CANCEL_TRAVA")), 0) << "the lock row went with the rollback";
}

TEST_F(FechamentoCaixa, DiaAbertoSoNoLegadoEhImportado) {
    // Leaves the day open in the legacy tables only: no new shift or day rows, and the legacy
    // shift already closed.
    Sql(QStringLiteral("delete from TB_PDV_TURNO"));
    Sql(QStringLiteral("update TB_CAIXA_TURNO set DTHR_FECHAMENTO = CURRENT_TIMESTAMP"));
    Sql(QStringLiteral("delete from TB_PDV_DIA"));
    // The closing has to create the missing day row before it can close it. There is no open shift
    // to close with it, so the result holds shift 0, which is stored as null.
    const TFechamentoDia f = Dias().Fechar(PedidoDia());
    EXPECT_EQ(f.Turno, 0);
    EXPECT_TRUE(f.Relatorio.contains(QStringLiteral("Operador: 7 Supervisor: 0 Turno: 0\r\n")));
    EXPECT_TRUE(Valor(QStringLiteral("select ID_TURNO from TB_PDV_DIA_FECHAMENTO")).Nulo());
    // The key is built from the opening's identity, which ties the imported row to this one
    // closing.
    EXPECT_EQ(Valor(QStringLiteral("select CHAVE_COMANDO from TB_PDV_DIA")).ComoTexto(),
              QStringLiteral("IMPORTAR_FECHAMENTO:") + f.IDAbertura);
    // The imported day is given midnight of its own date as its opening time.
    EXPECT_EQ(Valor(QStringLiteral("select ABERTA_EM from TB_PDV_DIA")).ComoDataHora(),
              QDateTime(FTerminal.Dia, QTime(0, 0)));

    // The legacy row moved to another day and nothing is open: nothing to recover.
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DATA_ATUAL = '2026-03-21'"));
    // Finding nothing is reported as an empty identity marked as recovered, not as an exception.
    // The refusal comes only when Finalizar is called on that result.
    const TFechamentoDia nada = Dias().Fechar(PedidoDia());
    EXPECT_TRUE(nada.IDAbertura.isEmpty());
    EXPECT_TRUE(nada.Recuperado);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { nada.Finalizar({}, {}, {}, {}); }),
              "Nao ha dia aberto nem fechamento persistido para recuperar");
}

TEST_F(FechamentoCaixa, ResumoDoDiaComAsLinhasDeCaixaDoLegado) {
    // Five coupons, of which two count as sales: 100 and 1, so the net is 101. The cancelled 7 and
    // the open 3 have their own counters, and the 50 belongs to the next day by one minute.
    const QDate d = FTerminal.Dia;
    Cupom(QDateTime(d, QTime(9, 0)), "F", "N", "100", true, 1, "20");
    Cupom(QDateTime(d, QTime(9, 5)), "F", "S", "7");          // cancelled only
    Cupom(QDateTime(d, QTime(9, 10)), "A", "N", "3");         // open
    Cupom(QDateTime(d, QTime(23, 59)), "F", "N", "1", false); // no movement date: by emission
    Cupom(QDateTime(d.addDays(1), QTime(0, 1)), "F", "N", "50");

    // A two-line withdrawal: both legacy rows are its own, counted once.
    FAgora = QDateTime(d, QTime(11, 0, 0));
    (void)NovoArmazenamento()->Registrar([&] {
        // The legacy rows of this operation must be recognised as its own. If they were also
        // counted as separate withdrawals, cash would show 30 twice.
        TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SG-1"), QStringLiteral("SG-1"));
        p.Linhas = {{1, QStringLiteral("DINHEIRO"), C("30"), {}}, {2, QStringLiteral("POS"), C("4"), {}}};
        return p;
    }());
    // A withdrawal the old program wrote alone, right after.
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, ID_FINALIZADORA, VALOR) "
                       "values (3, :D, 'SG', 1, 2.5)"),
        {{"D", QDateTime(d, QTime(11, 0, 2))}});
    // Form 2 has had a withdrawal but no description until now. The angle brackets are there to
    // check how the report text treats them.
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (2, 'POS <D>', 3)"));

    // Read on a new connection, so it sees the committed rows only.
    const TResumoDia r = TResumoDiaFireDAC(NovaConexao()).LerSnapshot(3);
    EXPECT_EQ(r.Movimento, d);
    EXPECT_EQ(r.Vendas, 2);
    EXPECT_EQ(r.Cancelamentos, 1);
    EXPECT_EQ(r.ValorCancelado, C("7"));
    EXPECT_EQ(r.Abertas, 1);
    EXPECT_EQ(r.Liquido, C("101"));
    EXPECT_EQ(r.DatasInferidas, 2) << "the coupon without movement date and the legacy-only withdrawal";
    ASSERT_EQ(r.Formas.size(), 2);
    // Cash received is 120 + 1 = 121, including the 20 returned as change. The cancelled and the
    // open coupon add nothing. Withdrawals are 30 from the operation plus 2.5 from the row written
    // alone.
    EXPECT_EQ(r.Formas[0].Recebido, C("121"));
    EXPECT_EQ(r.Formas[0].Troco, C("20"));
    EXPECT_EQ(r.Formas[0].Sangria, C("32.5"));
    EXPECT_EQ(r.Formas[0].Descricao, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(r.Formas[1].Sangria, C("4"));
    // The stored 'POS <D>' comes out as 'POS D': without its brackets the description cannot be
    // taken for a print tag.
    EXPECT_TRUE(r.Texto(0, true).contains(QStringLiteral("\r\n2 POS D\r\n")));
    EXPECT_TRUE(r.Texto(0, true).contains(QStringLiteral("ATENCAO: 2 registros antigos")));

    // These readers are static and work on a connection given by the caller, so they can be used
    // without building a summary.
    const TEstadoDia estado = TResumoDiaFireDAC::LerEstadoDia(*FLeitura, 3);
    EXPECT_TRUE(estado.Aberto);
    // The day flag is accepted in lower case as well.
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 's'"));
    EXPECT_TRUE(TResumoDiaFireDAC::LerEstadoDia(*FLeitura, 3).Aberto);
    // The total of 3 selects the open coupon, so the document counter is taken from a coupon that
    // is not finished yet.
    Sql(QStringLiteral("update TB_CUPOM set COO = 41, CCF = 9 where VL_TOTAL = 3"));
    EXPECT_EQ(TResumoDiaFireDAC::LerContadoresDocumentos(*FLeitura, 3).COO, 41);
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
