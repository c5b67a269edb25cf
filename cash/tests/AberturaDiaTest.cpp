// The day opening on a real database: each state the legacy movement row and
// TB_PDV_DIA can be in, the replay by command key, and the opening fund.
#include <gtest/gtest.h>

#include <functional>

#include "cash/AberturaDiaFireDAC.h"
#include "cash/tests/CaixaTeste.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

// Opens the day of terminal 3 and checks both what Abrir returns and the rows it leaves behind. A
// test first prepares the stored state with Legado and LinhaDia, then calls Abrir with a request
// from Pedido. The legacy movement row decides whether a day is open, and TB_PDV_DIA is brought
// into line with it. Prepared days carry operator 5 and supervisor 9, requests operator 7 and
// supervisor 2, so the operator returned tells an adopted day from a new one.
class AberturaDia : public FixtureCaixa {
protected:
    // The day is left closed because its opening is what is tested; shift control is off, since a
    // day takes a fund only without it.
    TOpcoesTerminalCaixa Opcoes() const override {
        TOpcoesTerminalCaixa o;
        o.ControlaTurno = false;
        o.AbrirDia = false;
        return o;
    }
    // Replay tests pass one chave with different IDs; the others leave it empty.
    TPedidoAberturaDia Pedido(const QString& id, const char* fundo, bool controlaTurno = false,
                              const QString& chave = {}) const {
        return TPedidoAberturaDia::Criar(id, chave, 3, 7, 2, C(fundo), controlaTurno, [] { return 1; });
    }
    // Each call gets a store on a connection of its own, so a replay can find the first opening
    // only through what was committed.
    TAberturaDia Abrir(const TPedidoAberturaDia& p) { return TArmazenamentoAberturaDiaFireDAC(NovaConexao(), Relogio()).Abrir(p); }
    void Legado(const char* aberto, const QDate& data, int operador, int supervisor) {
        Sql(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, ID_OPERADOR, "
                           "ID_SUPERVISOR) values (3, :A, :D, :O, :S) matching (ID_MOVIMENTO)"),
            {{"A", aberto}, {"D", data}, {"O", operador}, {"S", supervisor}});
    }
    // The ID serves as command key too, so rows with different IDs do not share a key. The day
    // opens at 08:00; a closed one gets 20:00 as FECHADA_EM, an open one null, which is what
    // Abertas counts.
    void LinhaDia(const QString& id, const QDate& data, bool aberta) {
        Sql(QStringLiteral("insert into TB_PDV_DIA (ID, CHAVE_COMANDO, ASSINATURA, TERMINAL, ID_OPERADOR, "
                           "ID_SUPERVISOR, DATA_MOVIMENTO, ABERTA_EM, FUNDO, FECHADA_EM) values (:ID, :ID, 'x', 3, 5, 9, "
                           ":D, :EM, 0, :F)"),
            {{"ID", id},
             {"D", data},
             {"EM", data.startOfDay().addSecs(8 * 3600)},
             {"F", aberta ? BancoDados::TValor() : BancoDados::TValor(data.startOfDay().addSecs(20 * 3600))}});
    }
    QString DiaAberto() const {
        return Valor(QStringLiteral("select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 3")).ComoTexto();
    }
    int Abertas() const { return Contar(QStringLiteral("TB_PDV_DIA"), QStringLiteral("FECHADA_EM is null")); }
};

// The request is the same in each case: fund 50 by operator 7. Where the legacy row says S, that
// day is adopted with its own date and operator 5, and the 50 is ignored. Otherwise a day dated
// today opens with the fund. In "inconsistente" the legacy N wins over the row still open in
// TB_PDV_DIA: ONTEM is closed, hence one closed day, and DIA-NOVO opens.
TEST_F(AberturaDia, CadaSituacaoDoDiaLevaAoDiaAberto) {
    const QDate ontem = FAgora.date().addDays(-1);
    struct TCaso {
        const char* Situacao;
        std::function<void()> Preparar;
        bool Recuperada;
        QDate Movimento;
        int Operador;
        const char* Fundo;
        int OperacoesFundo;
        int DiasFechados;
    };
    const std::vector<TCaso> casos = {
        {"sem dia", [] {}, false, FAgora.date(), 7, "50", 1, 0},
        {"fechado",
         [&] {
             Legado("N", ontem, 5, 9);
             LinhaDia(QStringLiteral("ONTEM"), ontem, false);
         },
         false, FAgora.date(), 7, "50", 1, 1},
        {"aberto",
         [&] {
             Legado("S", ontem, 5, 9);
             LinhaDia(QStringLiteral("ONTEM"), ontem, true);
         },
         true, ontem, 5, "0", 0, 0},
        {"aberto so no legado", [&] { Legado("S", ontem, 5, 9); }, true, ontem, 5, "0", 0, 0},
        {"inconsistente",
         [&] {
             Legado("N", ontem, 5, 9);
             LinhaDia(QStringLiteral("ONTEM"), ontem, true);
         },
         false, FAgora.date(), 7, "50", 1, 1},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Situacao);
        SetUp();  // a fresh database for each state
        c.Preparar();
        const TAberturaDia a = Abrir(Pedido(QStringLiteral("DIA-NOVO"), "50"));
        EXPECT_EQ(a.Recuperada, c.Recuperada);
        EXPECT_EQ(a.DataMovimento, c.Movimento);
        EXPECT_EQ(a.Operador, c.Operador);
        EXPECT_EQ(a.Fundo, C(c.Fundo));
        EXPECT_FALSE(a.Encerrada);
        // Holds for "aberto so no legado" too: the adoption has to create the missing TB_PDV_DIA
        // row.
        EXPECT_EQ(Abertas(), 1);
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_DIA"), QStringLiteral("FECHADA_EM is not null")), c.DiasFechados);
        EXPECT_EQ(DiaAberto(), QStringLiteral("S"));
        EXPECT_EQ(Valor(QStringLiteral("select DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 3")).ComoData(),
                  c.Movimento);
        // The fund's key is built from the opening's ID, which ties one fund operation to one
        // opening.
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("CHAVE_COMANDO = 'FUNDO_DIA:DIA-NOVO'")),
                  c.OperacoesFundo);
        EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA"), QStringLiteral("TIPO = 'SP' and VALOR = 50")), c.OperacoesFundo);
        EXPECT_EQ(a.IDOperacaoFundo.isEmpty(), c.OperacoesFundo == 0);
    }
}

// The key identifies the command: DIA-2 and DIA-4 ask under ABRE-DIA and get DIA-1 back. The fund
// is part of the compared data, so 60 instead of 50 is a conflict, not a second opening.
TEST_F(AberturaDia, MesmaChaveDevolveAMesmaAberturaEOutroFundoConflita) {
    const TAberturaDia a = Abrir(Pedido(QStringLiteral("DIA-1"), "50", false, QStringLiteral("ABRE-DIA")));
    EXPECT_FALSE(a.Recuperada);
    const TAberturaDia b = Abrir(Pedido(QStringLiteral("DIA-2"), "50", false, QStringLiteral("ABRE-DIA")));
    EXPECT_EQ(b.ID, QStringLiteral("DIA-1"));
    EXPECT_TRUE(b.Recuperada);
    EXPECT_EQ(b.IDOperacaoFundo, a.IDOperacaoFundo);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 1);
    EXPECT_EQ(Recusa<EConflitoCaixa>([&] {
                  (void)Abrir(Pedido(QStringLiteral("DIA-3"), "60", false, QStringLiteral("ABRE-DIA")));
              }),
              "Abertura repetida com outros dados");
    // The fund belongs to the day and its movement date.
    EXPECT_EQ(Valor(QStringLiteral("select DATA_MOVIMENTO from TB_PDV_CAIXA")).ComoData(), FAgora.date());

    // The legacy row closed the day meanwhile: the replay marks the opening closed.
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N'"));
    const TAberturaDia fechada = Abrir(Pedido(QStringLiteral("DIA-4"), "50", false, QStringLiteral("ABRE-DIA")));
    EXPECT_TRUE(fechada.Encerrada);
    EXPECT_EQ(Abertas(), 0);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { fechada.RetomarFundo([](const QString&) {}); }),
              "Esta abertura ja foi encerrada");
}

// With shift control on, the 80 asked for is dropped: the returned fund is zero and no cash
// operation exists.
TEST_F(AberturaDia, FundoSoSemTurnoESoQuandoPositivo) {
    const TAberturaDia comTurno = Abrir(Pedido(QStringLiteral("DIA-1"), "80", true));
    EXPECT_TRUE(comTurno.Fundo.IsZero());
    EXPECT_TRUE(comTurno.IDOperacaoFundo.isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 0);
    // Closes the day in the legacy row; otherwise the next Abrir would recover DIA-1 instead of
    // opening DIA-2.
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N'"));
    const TAberturaDia zero = Abrir(Pedido(QStringLiteral("DIA-2"), "0"));
    EXPECT_TRUE(Valor(QStringLiteral("select ID_OPERACAO_FUNDO from TB_PDV_DIA where ID = 'DIA-2'")).Nulo());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 0);
    int retomadas = 0;
    // Without a fund operation there is nothing to resume, so the callback must not run.
    zero.RetomarFundo([&](const QString&) { ++retomadas; });
    EXPECT_EQ(retomadas, 0);
}

TEST_F(AberturaDia, RecusasDeixamOBancoComoEstava) {
    // The field is changed after Criar, so the refusal seen here is the one Abrir makes itself.
    TPedidoAberturaDia semOperador = Pedido(QStringLiteral("DIA-1"), "10");
    semOperador.Operador = 0;
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Abrir(semOperador); }), "Dados da abertura invalidos");
    TPedidoAberturaDia fundoSemForma = Pedido(QStringLiteral("DIA-1"), "10");
    fundoSemForma.FinalizadoraFundo = 0;
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Abrir(fundoSemForma); }), "Dados da abertura invalidos");
    EXPECT_EQ(Recusa<Vendas::EValorVenda>([&] { (void)Abrir(Pedido(QStringLiteral("DIA-1"), "10.001")); }),
              "Valor deve ser positivo ou zero com duas casas decimais");
    TPedidoAberturaDia outroTerminal = Pedido(QStringLiteral("DIA-1"), "10");
    outroTerminal.Terminal = 9;
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Abrir(outroTerminal); }), "Terminal nao cadastrado");

    const QDate ontem = FAgora.date().addDays(-1);
    Legado("S", ontem, 5, 9);
    LinhaDia(QStringLiteral("A"), ontem, true);
    LinhaDia(QStringLiteral("B"), ontem, true);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Abrir(Pedido(QStringLiteral("DIA-1"), "10")); }),
              "Mais de uma abertura ativa no terminal");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_DIA")), 2);

    // The store commits or rolls back by itself, so it refuses a connection whose transaction
    // belongs to the caller.
    auto conexao = NovaConexao();
    BancoDados::TTransacao aberta = conexao->IniciarTransacao();
    EXPECT_EQ(Recusa<EInvalidOpException>([&] {
                  (void)TArmazenamentoAberturaDiaFireDAC(conexao).Abrir(Pedido(QStringLiteral("DIA-1"), "10"));
              }),
              "Abertura exige transacao propria");
}

// A second connection holds the TB_ECF row of terminal 3, as a rival process would. The opening
// must report a lock conflict that the caller can recognise.
TEST_F(AberturaDia, OutroProcessoSegurandoOTerminalFalhaSemEsperar) {
    auto concorrente = NovaConexao();
    BancoDados::TTransacao tx = concorrente->IniciarTransacao();
    (void)tx.ConsultarRegistro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = 3 with lock"));
    try {
        (void)Abrir(Pedido(QStringLiteral("DIA-1"), "10"));
        ADD_FAILURE() << "abriu com o terminal bloqueado";
    } catch (const BancoDados::EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.what();
    }
    // Releases the row before the counts, which then show that the failed attempt stored nothing.
    tx.Desfazer();
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_DIA")), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 0);
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
