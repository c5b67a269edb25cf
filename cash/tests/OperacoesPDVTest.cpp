// The cash-register facade as the checkout drives it, over a test database,
// the real persistence port and a loopback receipt printer: the day, the
// shift, suprimento, sangria and customer receipt in sequence, and what is
// left pending when the printer or the back-office sending fails.
#include <gtest/gtest.h>

#include <QStringList>

#include "cash/ConsultasTurnoFireDAC.h"
#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "cash/PersistenciaOperacoesFireDAC.h"
#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Impressao::Teste::Hex;
using Impressao::Teste::ParaHex;


// Wires a TTurno and a TMovimentacoesCaixaPDV to each other through callbacks. The callbacks
// capture this and read the fixture's fields when they run, so a test can change the terminal, the
// sale, the printer or a sending failure between two calls by assigning a member, without building
// the facade again.
class Facade : public FixtureCaixa {
protected:
    // The base fixture must not open a day here: the tests open it through the facade, and the
    // first one begins by checking that no day exists.
    TOpcoesTerminalCaixa Opcoes() const override {
        TOpcoesTerminalCaixa o;
        o.AbrirDia = false;
        return o;
    }
    // The base runs first because FBanco is copied below; a copy taken earlier would miss whatever
    // the base sets in it.
    void SetUp() override {
        FixtureCaixa::SetUp();
        Operador = 0;
        Envios = 0;
        Logs.clear();
        Avisos.clear();
        const Kestro::Teste::TBancoTeste banco = FBanco;
        // Turno is built before Caixa gets its dependencies, although its callbacks use Caixa.
        // They reach Caixa through this when called, so after SetUp they find the object assigned
        // on its last line. Opening a shift goes from Turno to Caixa.AbrirTurno, and Caixa in
        // return asks Turno whether a shift is open.
        Turno = std::make_unique<TTurno>(TDependenciasOperacoesTurno{
            CriarConsultasTurno([this] { return Infraestrutura::TConsulta(*FLeitura); },
                                [](int) { return QString(); }, [] { return 3; }, [this] { return FAgora; }),
            [this] { return Caixa.EstadoDia().Aberto; },
            [this](int s, int o, Currency f, const QString& k, bool avisos) { return Caixa.AbrirTurno(s, o, f, k, avisos); },
            [this](int o) { Operador = o; }});
        TDependenciasOperacoesCaixa d;
        d.LerTerminal = [this] { return Terminal; };
        d.Operador = [this] { return Operador; };
        d.Supervisor = [] { return 2; };
        d.TurnoAberto = [this] { return Turno->TurnoAberto(); };
        d.ControlaTurno = [this] { return Turno->GetControlaTurno(); };
        d.CorteParcial = [] { return true; };
        d.ImpressoraCortaPapel = [] { return false; };
        // The comparison is case sensitive: Dinheiro gives 1, while DINHEIRO, as the payment lines
        // in these tests spell it, would give 0.
        d.Finalizadora = [](const QString& nome) { return nome == u"Dinheiro" ? 1 : 0; };
        d.AtualizarOperador = [this](int o) { Operador = o; };
        d.RecarregarMovimentos = [this] { ++Recargas; };
        d.LerColunasImpressao = [] { return 40; };
        // The count goes up before the throw, so Envios holds attempts, failed ones included.
        d.EnviarDados = [this] {
            ++Envios;
            if (!FalhaEnvio.isEmpty()) throw Kestro::Exception(FalhaEnvio);
        };
        // Ignores the key and returns a copy of Venda as it stands at that moment, so a test edits
        // the sale and calls again with the same key.
        d.RecuperarVenda = [this](const QString&) { return Venda; };
        // The printer is chosen anew on each call: Impressora when set, the bench printer when it
        // is null. Tests switch the printer off by assigning ImpressoraDesligada() and back on
        // with reset().
        d.CriarImpressora = [this](int vias, bool tags) -> std::shared_ptr<IImpressoraOperacoesCaixa> {
            return std::make_shared<TImpressoraCaixaKac>(Impressora ? Impressora : Bancada.Impressora, vias, tags);
        };
        // banco is captured by value, so the connection factory carries its own copy of the
        // parameters and does not reach back into the fixture.
        d.CriarPersistencia = [this, banco] {
            return CriarPersistenciaOperacoesCaixa([banco] { return BancoDados::TConexao(banco.Parametros()); },
                                                   Relogio());
        };
        d.LerEstacao = [] { return QStringLiteral("CAIXA-01"); };
        d.GravarLog = [this](const QString& t) { Logs << t; };
        // Title and text are joined with a bar so that one string comparison covers both.
        d.ExibirAviso = [this](const QString& titulo, const QString& t) { Avisos << titulo + u'|' + t; };
        Caixa = TMovimentacoesCaixaPDV(d);
    }
    // Reads and empties the printer's buffer, so a call returns what was printed since the
    // previous one, and an empty result proves that nothing came out in between. A test with
    // several checks on one slip must keep the bytes in a variable, as a second call would find
    // the buffer empty.
    QByteArray Impresso() {
        const QByteArray b = Bancada.Recebido();
        Bancada.Periferico.LimparRecebido();
        return b;
    }
    // Both funds are zero, which leaves no slip and no cash row behind. Tests that start here can
    // therefore compare the first bytes printed and count the rows of TB_PDV_CAIXA from zero.
    void AbrirDiaETurno() {
        (void)Caixa.AbrirDiaEAtualizarOperador(7, {}, QStringLiteral("DIA-K"), true);
        (void)Turno->AbrirTurno(2, 7, {}, QStringLiteral("TURNO-K"), true);
    }

    int Terminal = 3;
    int Operador = 0;
    int Envios = 0;
    int Recargas = 0;
    QString FalhaEnvio;
    QStringList Logs, Avisos;
    Vendas::TDadosVenda Venda;
    TBancadaImpressora Bancada;
    std::shared_ptr<Impressao::TKacPosPrinter> Impressora;
    std::unique_ptr<TTurno> Turno;
    // Declared after Turno and so destroyed before it, since its callbacks dereference Turno.
    TMovimentacoesCaixaPDV Caixa;
};

TEST_F(Facade, DiaTurnoSuprimentoSangriaERecebimentoEmSequencia) {
    EXPECT_FALSE(Caixa.EstadoDia().Existe);
    const TAberturaDia dia = Caixa.AbrirDiaEAtualizarOperador(7, C("100"), QStringLiteral("DIA-K"), true);
    EXPECT_EQ(Operador, 7);
    EXPECT_TRUE(dia.Fundo.IsZero()) << "with shifts the fund belongs to the shift";
    const TEstadoDia estado = Caixa.EstadoDia();
    EXPECT_TRUE(estado.Aberto);
    EXPECT_EQ(estado.Movimento.date(), FAgora.date());
    // An open day is not enough: with shift control on, even preparing an order is refused until a
    // shift is open.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("X")); }),
              "Abra o turno antes da movimentacao");

    // The shift's fund is recorded as a suprimento, so this one call prints a slip of 50,00 and
    // produces the first of the four cash rows counted below.
    const TAberturaTurno turno = Turno->AbrirTurno(2, 7, C("50"), QStringLiteral("TURNO-K"), true);
    EXPECT_EQ(turno.Numero, 1);
    const QByteArray fundo = Impresso();
    EXPECT_TRUE(fundo.contains("SUPRIMENTO\n")) << fundo.toStdString();
    EXPECT_TRUE(fundo.contains("Supervisor: 2  Turno: 1\n"));
    EXPECT_TRUE(fundo.contains("DINHEIRO: 50,00\nTOTAL: 50,00\n"));

    const TResultadoOperacaoCaixa suprimento =
        Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("20"), QStringLiteral("SUP-K"), 0, true);
    EXPECT_TRUE(suprimento.ErroImpressao.isEmpty());
    EXPECT_TRUE(Impresso().contains("DINHEIRO: 20,00\n"));
    // The confirmation repeated after a failure replays the same operation.
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("20"), QStringLiteral("SUP-K"), 0, true);
    // No second slip, and no second amount either: a doubled suprimento would make the balance
    // read next 90 instead of 70.
    EXPECT_TRUE(Impresso().isEmpty());

    // Fund 50 plus suprimento 20 leaves 70 to withdraw in the single payment form; the sangria of
    // 30 then brings it down to 40.
    const QList<TSaldoFinalizadoraSangria> saldos = Caixa.SaldosSangria(FAgora.date());
    ASSERT_EQ(saldos.size(), 1);
    EXPECT_EQ(saldos[0].Disponivel, C("70"));
    TPedidoOperacaoCaixa sangria = Caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SANG-K"));
    sangria.AdicionarRetirada(saldos[0].Finalizadora, saldos[0].Descricao, C("30"), saldos[0].Disponivel);
    EXPECT_TRUE(Caixa.Executar(sangria, true, false).ErroImpressao.isEmpty());
    EXPECT_TRUE(Impresso().contains("SANGRIA\n"));
    EXPECT_EQ(Caixa.SaldosSangria(FAgora.date())[0].Disponivel, C("40"));

    TPedidoOperacaoCaixa recebimento =
        Caixa.NovoPedido(TTipoOperacaoCaixa::ocRecebimentoCliente, QStringLiteral("REC-K"));
    recebimento.Linhas = {{1, QStringLiteral("DINHEIRO"), C("15"),
                           TOrigemFinanceiraCaixa::PrepararManual(QStringLiteral("MG"), 1, C("20"), C("15"), true,
                                                                  C("10"), {})}};
    // 42 is also the value RecebimentosPendentes is asked for below: once both copies are out,
    // nothing is left pending under it.
    recebimento.Recebimento = {42, {901}, QStringLiteral("<n>RECIBO</n> titulo 901")};
    EXPECT_TRUE(Caixa.Executar(recebimento, true, false).ErroImpressao.isEmpty());
    const QByteArray via = ViaEpson("<n>RECIBO</n> titulo 901");
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via + via));
    EXPECT_TRUE(Caixa.RecebimentosPendentes(42).isEmpty());

    // The four rows are the fund of 50, the suprimento of 20, the sangria of 30 and the receipt of
    // 15. The repeated suprimento added none to either table.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("ID_TURNO = 1 and IMPRESSAO = 'IMPRESSA'")), 4);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA")), 4);
    EXPECT_EQ(Valor(QStringLiteral("select list(TIPO, '') from (select TIPO from TB_CAIXA_TURNO_MOVIMENTO "
                                   "order by DTHR_EMISSAO)"))
                  .ComoTexto(),
              QStringLiteral("PPSR"));
    // Five sends for four stored operations: a send is not tied one to one to a new row.
    EXPECT_EQ(Envios, 5);
    EXPECT_TRUE(Avisos.isEmpty()) << Avisos.join(u'\n').toStdString();

    // The day opening replayed (a REST retry) converges on the same day.
    const TAberturaDia replay = Caixa.AbrirDiaEAtualizarOperador(7, C("100"), QStringLiteral("DIA-K"), false);
    EXPECT_EQ(replay.ID, dia.ID);
    EXPECT_TRUE(replay.Recuperada);
    EXPECT_TRUE(Impresso().isEmpty());
}

TEST_F(Facade, ImpressoraGavetaRelatoriosEDAV) {
    AbrirDiaETurno();
    Caixa.AbrirGaveta();
    Caixa.CortarPapel();
    // Opening without funds printed nothing, so the buffer holds just these two commands, each
    // preceded by its own printer start.
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(InicioEpson() + Hex("1B 70 00 32 C8") + InicioEpson() + Hex("1D 56 01")));

    // The 2 is the number of copies. Each copy has its own start, the text with a line feed added,
    // and its own cut; that cut ends in 00, where CortarPapel above sent 01.
    Caixa.ImprimirRelatorio(QStringLiteral("LINHA"), 2);
    const QByteArray via = InicioEpson() + Hex("1B 21 00") + Hex("1B 61 00") + "LINHA\n" + InicioEpson() + Hex("1D 56 00");
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via + via));

    // A remote report without marks prints once and never cuts in between.
    Caixa.ImprimirRelatorioRemoto(QStringLiteral("A\n/corte\nB"));
    // The line /corte acts as a command and is not printed: it splits the report into two parts
    // with a cut between them. The last part arrives without a line end and gets one, so B goes
    // out as B plus a line feed.
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(ViaEpson("A\n") + InicioEpson() + Hex("1D 56 01") + ViaEpson("B\n")));
    Caixa.ImprimirRelatorioRemoto(QStringLiteral("SO UMA"));
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(ViaEpson("SO UMA\n")));

    // The result is remembered by DAV number: the first call prints, the second answers IMPRESSA
    // and sends no bytes. Number 56, which was not printed, has an empty state and raises no
    // error.
    EXPECT_EQ(Caixa.ImprimirDAV(55, QStringLiteral("DAV 55"), false).Estado, QStringLiteral("IMPRESSA"));
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(ViaEpson("DAV 55")));
    EXPECT_EQ(Caixa.ImprimirDAV(55, QStringLiteral("DAV 55"), false).Estado, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_EQ(Caixa.EstadoImpressaoDAV(55), QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(Caixa.EstadoImpressaoDAV(56).isEmpty());
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { Caixa.CancelarPreVenda(9); }),
              "Cancelamento da pre-venda indisponivel nesta versao");
}

TEST_F(Facade, GavetaDaVendaDoTerminal) {
    AbrirDiaETurno();
    // Form 2 is stored with ABRIR_GAVETA = 'N' so that a sale paid in it gives the drawer no
    // reason to open.
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                       "values (2, 'POS', 3, 'N')"));
    Venda.Terminal = 3;
    Venda.Estado = Vendas::TEstadoVenda::evConcluida;
    Venda.Pagamentos = {{QStringLiteral("P1"), {}, 2, Vendas::TMeioPagamentoVenda::mpPOS, C("10"),
                         Vendas::TEstadoPagamento::epAprovado, {}, {}, {}}};
    Caixa.AbrirGavetaVenda(QStringLiteral("V1"));
    EXPECT_TRUE(Impresso().isEmpty()) << "paid only in a form that does not open the drawer";
    // Just the form changes; the payment's means is still mpPOS. That the drawer now opens shows
    // that the form decides, not the means.
    Venda.Pagamentos[0].IDFinalizadora = 1;
    Caixa.AbrirGavetaVenda(QStringLiteral("V1"));
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(InicioEpson() + Hex("1B 70 00 32 C8")));
    // The sale's terminal, now 4, no longer matches the current one, 3. The refusal comes before
    // any command is sent, hence the empty buffer afterwards.
    Venda.Terminal = 4;
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { Caixa.AbrirGavetaVenda(QStringLiteral("V1")); }),
              "Gaveta de venda de outro terminal");
    EXPECT_TRUE(Impresso().isEmpty());
}

// A key identifies an operation across repeats. An empty key identifies nothing, so two equal
// suprimentos of 5 give two rows, while two sangrias under S-1 give one: 2 + 1 = 3 rows in
// TB_CAIXA. The 9 is the operator stored with the sangria.
TEST_F(Facade, ChaveVaziaRegistraCadaVezEMesmaChaveUmaSo) {
    AbrirDiaETurno();
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("5"), QString(), 0, true);
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("5"), QString(), 0, true);
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSangria, C("1"), QStringLiteral("S-1"), 9, true);
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSangria, C("1"), QStringLiteral("S-1"), 9, true);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("TIPO = 'SP'")), 2);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("TIPO = 'SG' and ID_OPERADOR = 9")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA")), 3);
}

// The record is stored whatever happens to the slip or the sending. A failure in either does not
// reach the caller as an exception: it shows in the result, the log and the warnings.
TEST_F(Facade, PendenciasDeImpressaoESincronizacaoNaoDesfazemORegistro) {
    AbrirDiaETurno();
    Impressora = ImpressoraDesligada();
    FalhaEnvio = QStringLiteral("Retaguarda fora do ar");
    const TResultadoOperacaoCaixa r =
        Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("8"), QStringLiteral("SUP-1"), 0, true);
    EXPECT_FALSE(r.ErroImpressao.isEmpty());
    EXPECT_EQ(r.Operacao.Impressao, QStringLiteral("FALHOU"));
    const QString id = r.Operacao.Pedido.ID;
    // Two warnings mean that the failed slip did not stop the sending from being tried; the slip's
    // warning comes first.
    ASSERT_EQ(Avisos.size(), 2);
    // Passing both values to one arg call fills the placeholders in a single pass; chained calls
    // could also replace such a sequence inside a value already inserted.
    EXPECT_EQ(Avisos[0], QStringLiteral("Comprovante pendente|Movimentacao gravada. Operacao: %1\r\n%2")
                             .arg(id, r.ErroImpressao));
    EXPECT_EQ(Avisos[1], QStringLiteral("Sincronizacao pendente|Movimentacao gravada. Retaguarda fora do ar"));
    EXPECT_TRUE(Logs.contains(QStringLiteral("Comprovante de caixa pendente %1: %2").arg(id, r.ErroImpressao)));
    EXPECT_TRUE(Logs.contains(
        QStringLiteral("Caixa confirmado %1; sincronizacao pendente: Retaguarda fora do ar").arg(id)));

    // Automatic callers only log; the printer is back and the replay prints it.
    Avisos.clear();
    Impressora.reset();
    FalhaEnvio.clear();
    // The same key finds the stored operation, so this call prints its slip and turns FALHOU into
    // IMPRESSA in the one existing row.
    const TResultadoOperacaoCaixa retomada =
        Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("8"), QStringLiteral("SUP-1"), 0, false);
    EXPECT_EQ(retomada.Operacao.Impressao, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(Impresso().contains("DINHEIRO: 8,00\n"));
    EXPECT_TRUE(Avisos.isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 1);
}

TEST_F(Facade, FundoDoDiaSemTurnoImpressoNaRetomada) {
    // Without shift control the fund belongs to the day: the 120 becomes a cash operation of the
    // opening itself, whose ID comes back in IDOperacaoFundo. The setting changes after the facade
    // was built and still takes effect.
    Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'N'"));
    Impressora = ImpressoraDesligada();
    const TAberturaDia dia = Caixa.AbrirDia(7, C("120"), QStringLiteral("DIA-K"), false);
    EXPECT_FALSE(dia.IDOperacaoFundo.isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_CAIXA")).ComoTexto(), QStringLiteral("FALHOU"));
    Impressora.reset();
    (void)Caixa.AbrirDia(7, C("120"), QStringLiteral("DIA-K"), false);
    // The second opening under DIA-K prints the slip that had failed; the third finds it printed
    // and stays silent. Three calls give one slip of 120,00.
    EXPECT_TRUE(Impresso().contains("DINHEIRO: 120,00\n"));
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_CAIXA")).ComoTexto(), QStringLiteral("IMPRESSA"));
    (void)Caixa.AbrirDia(7, C("120"), QStringLiteral("DIA-K"), false);
    EXPECT_TRUE(Impresso().isEmpty());
    // Without shift control a sangria carries no shift.
    EXPECT_EQ(Caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("S")).Turno, 0);
}

TEST_F(Facade, TerminalInvalidoEDiaIlegivel) {
    Terminal = 0;
    const char* configure = "Configure o numero do caixa antes de operar.";
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Caixa.EstadoDia(); }), configure);
    EXPECT_EQ(Recusa<EArgumentException>([&] {
                  (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("1"), QStringLiteral("K"), 0, true);
              }),
              configure);
    // This opening logs the error and still lets it reach the caller. A refused opening must leave
    // no day row and must not change the current operator, so Operador stays 0.
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)Caixa.AbrirDiaEAtualizarOperador(7, {}, {}, true); }), configure);
    EXPECT_TRUE(Logs.contains(QStringLiteral("Erro ao abrir o dia: ") + QString::fromUtf8(configure)));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_DIA")), 0);
    EXPECT_EQ(Operador, 0);

    Terminal = 3;
    // The row carries the terminal number, 3. An unknown state such as X is refused with an error;
    // reading it as a closed day would hide the bad data.
    Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO) values (3, 'X')"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Caixa.EstadoDia(); }), "Situacao do dia invalida no terminal");
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', DATA_ATUAL = null"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Caixa.EstadoDia(); }), "Dia aberto sem data de movimento");
    // The row without a date is still there, yet this query answers false where EstadoDia throws.
    EXPECT_FALSE(Caixa.VendaAberta());
}

TEST_F(Facade, DiaFechadoComPendenciaDeImpressaoContinuaFechadoEImprimeUmaVez) {
    AbrirDiaETurno();
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("25"), QStringLiteral("SUP-1"), 0, true);
    (void)Impresso();
    // Turno is left unset because the count is for the day. Expected and counted are both 25, the
    // one suprimento recorded after zero funds, so no reason for a difference is needed.
    TConferenciaTurno conferencia;
    conferencia.Terminal = 3;
    conferencia.Operador = 7;
    conferencia.Formas = {{QStringLiteral("1"), QStringLiteral("DINHEIRO"), C("25"), C("25")}};
    Impressora = ImpressoraDesligada();
    const TFechamentoDia f = Caixa.FecharDiaEFinalizar(conferencia, false);
    EXPECT_FALSE(Caixa.EstadoDia().Aberto) << "the commit stands whatever follows";
    EXPECT_EQ(Recargas, 1);
    // Counted since SetUp, so the send made by the suprimento is one of the two.
    EXPECT_EQ(Envios, 2);
    ASSERT_EQ(Avisos.size(), 1);
    EXPECT_TRUE(Avisos[0].startsWith(QStringLiteral("Dia fechado - pendencia|Relatorio pendente de impressao: ")))
        << Avisos[0].toStdString();
    // Takes all that follows the first separator, so an error text that contains a colon and a
    // space itself is kept whole for the comparisons with the log and the table.
    const QString erro = Avisos[0].section(QStringLiteral(": "), 1);
    EXPECT_TRUE(Logs.contains(QStringLiteral("Dia fechado ") + f.IDAbertura +
                              QStringLiteral("; Relatorio pendente de impressao: ") + erro));
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO || ':' || ERRO_IMPRESSAO from TB_PDV_DIA_FECHAMENTO")).ComoTexto(),
              QStringLiteral("FALHOU:") + erro);

    // The printer back: the stored report prints once, byte for byte.
    Impressora.reset();
    Caixa.ImprimirFechamentoDia(f.IDAbertura, false);
    // The report text uses CR LF but the printer receives plain line feeds, so the copy is
    // converted before comparing. One more line feed follows the text ahead of the cut.
    QByteArray relatorio = f.Relatorio.toLatin1();
    relatorio.replace("\r\n", "\n");
    const QByteArray via =
        InicioEpson() + Hex("1B 21 00") + Hex("1B 61 00") + relatorio + "\n" + InicioEpson() + Hex("1D 56 00");
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via));
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_DIA_FECHAMENTO")).ComoTexto(),
              QStringLiteral("IMPRESSA"));

    // A repeated closing (a REST retry) returns the same report and prints nothing more.
    Avisos.clear();
    const TFechamentoDia repetido = Caixa.FecharDiaEFinalizar(true, false);
    EXPECT_TRUE(repetido.Recuperado);
    EXPECT_EQ(repetido.HashRelatorio, f.HashRelatorio);
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_TRUE(Avisos.isEmpty());

    // The callback is the confirmation: false gives up without printing a byte, true prints the
    // stored report again although it is already marked IMPRESSA.
    EXPECT_FALSE(Caixa.ReimprimirFechamentoDia([] { return false; }));
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_TRUE(Caixa.ReimprimirFechamentoDia([] { return true; }));
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via));
    // From another terminal the two paths fail differently. By ID the closing is found and refused
    // as foreign; the reprint takes no ID, looks for a closing of the current terminal and finds
    // none.
    Terminal = 4;
    Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (4, 'NFCE')"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { Caixa.ImprimirFechamentoDia(f.IDAbertura, true); }),
              "Fechamento pertence a outro terminal");
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)Caixa.ReimprimirFechamentoDia([] { return true; }); }),
              "Nenhum fechamento disponivel para reimpressao");
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
