// The cash operation store on a real database: registration once per key
// with its legacy projection, the free-second rule, the snapshot check, print
// results, the customer-receipt reservation and the checkout's two questions.
#include <gtest/gtest.h>

#include "cash/CaixaFireDAC.h"
#include "cash/tests/CaixaTeste.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using namespace BancoDados;


// Registers cash operations and reads back the rows written: a header with its JSON snapshot in
// TB_PDV_CAIXA, and one projected row per line in TB_CAIXA and TB_CAIXA_TURNO_MOVIMENTO. Sangria
// and Recebimento build the requests most of this relies on. A sangria's print result is recorded
// directly with RegistrarImpressao; a customer receipt must first be reserved, and
// ConcluirImpressaoRecebimento requires the token of that reservation. EnvelhecerReserva moves the
// reservation's deadline in the database, so expiry is tested without waiting.
class ArmazenamentoCaixa : public FixtureCaixa {
protected:
    // The values differ, so a test can pick out a projected row by VALOR. The second description
    // is longer than the 15 characters the shift movement keeps.
    TPedidoOperacaoCaixa Sangria(const QString& id, const QString& chave) const {
        TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocSangria, id, chave);
        p.Linhas = {{1, QStringLiteral("DINHEIRO"), C("100"), {}},
                    {2, QStringLiteral("CARTAO DE CREDITO VISA"), C("35.10"), {}},
                    {4, QStringLiteral("PIX"), C("7"), {}}};
        return p;
    }
    // The figures agree: 50 received less 20 change is the line's 30. Title 9000000000 does not
    // fit in 32 bits, so it would come back altered if a step narrowed it.
    TPedidoOperacaoCaixa Recebimento(const QString& id) const {
        TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocRecebimentoCliente, id, QStringLiteral("K-") + id);
        TLinhaOperacaoCaixa l{1, QStringLiteral("DINHEIRO"), C("30"), {QStringLiteral("01"), {}, C("50"), C("20")}};
        p.Linhas = {l};
        p.Recebimento = {42, {5, 9000000000LL}, QStringLiteral("RECEBIMENTO DE TITULOS\r\nCliente 42\r\n")};
        return p;
    }
    // Ages the receipt's reservation as if it had been taken `segundos` ago.
    void EnvelhecerReserva(const QString& id, int segundos) {
        // A reservation lasts 120 s, so one taken 121 s ago ends at 120 - 121 = -1, one second
        // before CURRENT_TIMESTAMP. The database computes the deadline because expiry is judged by
        // its clock, not by the fixture's.
        Sql(QStringLiteral("update TB_PDV_CAIXA set IMP_RESERVADA_ATE = dateadd(:S second to CURRENT_TIMESTAMP) "
                           "where ID = :ID"),
            {{"S", 120 - segundos}, {"ID", id}});
    }
};

// The second store knows the first registration only through the database. The key decides and the
// new ID is ignored; three rows in each legacy table after two calls show that the projection ran
// once.
TEST_F(ArmazenamentoCaixa, ChaveRepetidaGravaUmaVezCadaLinhaNoLegado) {
    auto caixa = NovoArmazenamento();
    const TOperacaoCaixa primeira = caixa->Registrar(Sangria(QStringLiteral("OP-1"), QStringLiteral("SANG-1")));
    // The replay carries another ID: the stored operation answers.
    const TOperacaoCaixa repetida = NovoArmazenamento()->Registrar(Sangria(QStringLiteral("OP-2"), QStringLiteral("SANG-1")));
    EXPECT_EQ(repetida.Pedido.ID, QStringLiteral("OP-1"));
    EXPECT_EQ(repetida.DataHora, primeira.DataHora);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("CHAVE_COMANDO = 'SANG-1'")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA"), QStringLiteral("TIPO = 'SG'")), 3);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA_TURNO_MOVIMENTO"), QStringLiteral("TIPO = 'S' and ID_TURNO = :T"),
                     {{"T", FTerminal.Turno}}),
              3);
    // The shift projection keeps the first 15 characters of the description.
    EXPECT_EQ(Valor(QStringLiteral("select FINALIZADORA from TB_CAIXA_TURNO_MOVIMENTO where VALOR = 35.10")).ComoTexto(),
              QStringLiteral("CARTAO DE CREDI"));
    EXPECT_EQ(Valor(QStringLiteral("select OBS from TB_CAIXA_TURNO_MOVIMENTO where VALOR = 7")).ComoTexto(),
              QStringLiteral("OPERACAO OP-1"));
    EXPECT_EQ(primeira.Impressao, QStringLiteral("PENDENTE"));
    EXPECT_EQ(primeira.DataMovimento, FTerminal.Dia);
    EXPECT_EQ(primeira.OcorridaEm, FAgora);

    // Under a repeated key the ID may differ, but a line's value may not: 7.01 for 7 is refused
    // and the rows stay as they were.
    TPedidoOperacaoCaixa alterada = Sangria(QStringLiteral("OP-3"), QStringLiteral("SANG-1"));
    alterada.Linhas[2].Valor = C("7.01");
    EXPECT_EQ(Recusa<EConflitoCaixa>([&] { (void)caixa->Registrar(alterada); }),
              "Comando de caixa reutilizado com outros dados");
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA")), 3);
}

// Each line takes a second of its own in TB_CAIXA, so three lines need three free seconds in a
// row. Starting at base or base + 1 would hit terminal 3's row at base + 1, so base + 2 is the
// first start that works. Terminal 4's row at base + 2 does not block it, since only rows of the
// same ECF count.
TEST_F(ArmazenamentoCaixa, SegundoOcupadoEmpurraAsLinhasParaOPrimeiroIntervaloLivre) {
    // Drops the clock's milliseconds, since the lines are placed on whole seconds.
    const QDateTime base(FAgora.date(), QTime(FAgora.time().hour(), FAgora.time().minute(), FAgora.time().second()));
    // Another movement of this terminal holds base + 1 s; one of terminal 4 holds base + 2 s.
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, ID_OPERADOR, TIPO, ID_FINALIZADORA, VALOR) "
                       "values (3, :D, 7, 'SP', 1, 1)"),
        {{"D", base.addSecs(1)}});
    Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, ID_OPERADOR, TIPO, ID_FINALIZADORA, VALOR) "
                       "values (4, :D, 7, 'SP', 1, 1)"),
        {{"D", base.addSecs(2)}});
    const TOperacaoCaixa o = NovoArmazenamento()->Registrar(Sangria(QStringLiteral("OP-1"), QStringLiteral("SANG-1")));
    // DataHora is the second given to the first line, which can be later than the moment of the
    // request.
    EXPECT_EQ(o.DataHora, base.addSecs(2));
    TTransacao tx = FLeitura->IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(QStringLiteral("select DTHR_IMPRESSAO, VALOR from TB_CAIXA where ECF = 3 and "
                                               "TIPO = 'SG' order by DTHR_IMPRESSAO"));
    QList<QDateTime> momentos;
    while (r.Proximo()) momentos << r.DataHora(0);
    EXPECT_EQ(momentos, (QList<QDateTime>{base.addSecs(2), base.addSecs(3), base.addSecs(4)}));
}

TEST_F(ArmazenamentoCaixa, DiaTurnoETerminalConferidosAntesDeGravar) {
    auto caixa = NovoArmazenamento();
    TPedidoOperacaoCaixa outroTurno = Sangria(QStringLiteral("OP-1"), QStringLiteral("K1"));
    Sql(QStringLiteral("insert into TB_CAIXA_TURNO (ID, CAIXA_ID, DTHR_ABERTURA, ID_OPERADOR) values (900, 4, "
                       "CURRENT_TIMESTAMP, 7)"));
    // Shift 900 exists, but its CAIXA_ID is 4 while the request is for terminal 3, so it is
    // refused.
    outroTurno.Turno = 900;
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)caixa->Registrar(outroTurno); }),
              "Turno indisponivel para a movimentacao");
    TPedidoOperacaoCaixa semTerminal = Sangria(QStringLiteral("OP-2"), QStringLiteral("K2"));
    semTerminal.Terminal = 9;
    semTerminal.Turno = 0;
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)caixa->Registrar(semTerminal); }),
              "Terminal de caixa nao cadastrado");
    Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N' where ID_MOVIMENTO = 3"));
    EXPECT_EQ(Recusa<EInvalidOpException>(
                  [&] { (void)caixa->Registrar(Sangria(QStringLiteral("OP-3"), QStringLiteral("K3"))); }),
              "Abra o dia antes da movimentacao de caixa");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA"), QStringLiteral("ID starting with 'OP-'")), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA"), QStringLiteral("TIPO = 'SG'")), 0);

    // A caller's open transaction is refused instead of being joined.
    auto conexao = NovaConexao();
    TArmazenamentoCaixaFireDAC propria(conexao);
    TTransacao aberta = conexao->IniciarTransacao();
    EXPECT_EQ(Recusa<EInvalidOpException>(
                  [&] { (void)propria.Registrar(Sangria(QStringLiteral("OP-4"), QStringLiteral("K4"))); }),
              "Caixa exige transacao propria");
}

// ASSINATURA is the SHA-256 of the exact snapshot text, so the field order and the way numbers are
// written belong to the stored format: changing either changes the signature. The cases alter
// DADOS_HISTORICOS alone, leaving the other columns as they were, and Carregar must throw instead
// of returning altered data.
TEST_F(ArmazenamentoCaixa, RetratoAlteradoForaDoProgramaNaoCarrega) {
    auto caixa = NovoArmazenamento();
    const TOperacaoCaixa o = caixa->Registrar(Recebimento(QStringLiteral("REC-1")));
    const TOperacaoCaixa lida = caixa->Carregar(QStringLiteral("REC-1"));
    EXPECT_EQ(lida.Pedido, o.Pedido);
    EXPECT_EQ(lida.Pedido.Recebimento.Titulos, (QList<int64_t>{5, 9000000000LL}));
    EXPECT_EQ(lida.Pedido.Linhas[0].OrigemFinanceira.Troco, C("20"));
    const QString snapshot = Valor(QStringLiteral("select DADOS_HISTORICOS from TB_PDV_CAIXA where ID = 'REC-1'"))
                                 .ComoTexto();
    EXPECT_TRUE(snapshot.startsWith(QStringLiteral(
        R"({"versao":1,"terminal":3,"operador":7,"supervisor":0,"turno":)")));
    // Amounts are written as text without trailing zeros, and the origin's empty second field is
    // left out.
    EXPECT_TRUE(snapshot.contains(QStringLiteral(
        R"("origem_financeira":{"versao":1,"meio":"01","recebido":"50","troco":"20"})")));
    EXPECT_TRUE(snapshot.contains(QStringLiteral(R"("comprovante":"RECEBIMENTO DE TITULOS\r\nCliente 42\r\n")")));
    EXPECT_EQ(Valor(QStringLiteral("select ASSINATURA from TB_PDV_CAIXA where ID = 'REC-1'")).ComoTexto(),
              Sha256Hex(snapshot));

    struct TCaso {
        QString Dados;
        const char* Mensagem;
    };
    QString outroTexto = snapshot;
    outroTexto.replace(QStringLiteral("Cliente 42"), QStringLiteral("Cliente 43"));
    QString outroTerminal = snapshot;
    outroTerminal.replace(QStringLiteral(R"("terminal":3)"), QStringLiteral(R"("terminal":4)"));
    QString versao = snapshot;
    // The "t at the end of the pattern limits the change to the outer version, which is followed
    // by terminal; the one inside origem_financeira is followed by meio and stays 1.
    versao.replace(QStringLiteral(R"({"versao":1,"t)"), QStringLiteral(R"({"versao":2,"t)"));
    // Version 2 also no longer matches the signature, yet the version is what gets reported, so it
    // is checked first. The text [1] is valid JSON but not an object, hence its own message.
    const std::vector<TCaso> casos = {
        {outroTexto, "Cabecalho e snapshot do caixa divergentes"},
        {outroTerminal, "Cabecalho e snapshot do caixa divergentes"},
        {versao, "Versao de operacao de caixa invalida"},
        {QStringLiteral("[1]"), "Operacao sem snapshot valido"},
    };
    for (const TCaso& c : casos) {
        Sql(QStringLiteral("update TB_PDV_CAIXA set DADOS_HISTORICOS = :D where ID = 'REC-1'"), {{"D", c.Dados}});
        EXPECT_EQ(Recusa<EConvertError>([&] { (void)caixa->Carregar(QStringLiteral("REC-1")); }), c.Mensagem);
    }
    // The tampered row also stops the list of pending receipts.
    EXPECT_EQ(Recusa<EConvertError>([&] { (void)caixa->RecebimentosPendentes(3, 42); }),
              "Operacao sem snapshot valido");
}

// A sangria may go from FALHOU to IMPRESSA, and the success clears the stored error. The error is
// cut to 500 characters, here from 600. A receipt is refused on this path, because its result has
// to come with a reservation's token.
TEST_F(ArmazenamentoCaixa, ResultadoDaImpressaoDeSangriaESuprimento) {
    auto caixa = NovoArmazenamento();
    (void)caixa->Registrar(Sangria(QStringLiteral("OP-1"), QStringLiteral("K1")));
    caixa->RegistrarImpressao(QStringLiteral("OP-1"), false, QString(600, u'e'));
    TOperacaoCaixa o = caixa->Carregar(QStringLiteral("OP-1"));
    EXPECT_EQ(o.Impressao, QStringLiteral("FALHOU"));
    EXPECT_EQ(o.ErroImpressao, QString(500, u'e'));
    caixa->RegistrarImpressao(QStringLiteral("OP-1"), true, QString());
    o = caixa->Carregar(QStringLiteral("OP-1"));
    EXPECT_EQ(o.Impressao, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(o.ErroImpressao.isEmpty());
    (void)caixa->Registrar(Recebimento(QStringLiteral("REC-1")));
    EXPECT_EQ(Recusa<EArgumentException>([&] { caixa->RegistrarImpressao(QStringLiteral("REC-1"), true, {}); }),
              "Operacao de caixa nao encontrada");
}

// Follows one receipt through its states. A reservation hands out a token; once expired it turns
// the receipt INCERTA, since the paper may or may not have come out. From there only a call with
// the reprint flag, the second argument, reserves it again, and a successful conclusion takes it
// off the pending list.
TEST_F(ArmazenamentoCaixa, ReservaDoRecebimentoSegueORelogioDoBanco) {
    auto caixa = NovoArmazenamento();
    (void)caixa->Registrar(Recebimento(QStringLiteral("REC-1")));
    const QString id = QStringLiteral("REC-1");
    QString token, outro;
    ASSERT_TRUE(caixa->ReservarImpressaoRecebimento(id, false, token));
    EXPECT_EQ(token.size(), 36);
    // Another process while the reservation holds: refused, even as a reprint.
    EXPECT_FALSE(NovoArmazenamento()->ReservarImpressaoRecebimento(id, true, outro));
    EXPECT_TRUE(outro.isEmpty());

    // Interrupted print, 121 s later: without reprint it turns uncertain.
    EnvelhecerReserva(id, 121);
    // Returns false and still writes: this call finds the expired deadline and stores INCERTA.
    EXPECT_FALSE(caixa->ReservarImpressaoRecebimento(id, false, outro));
    TOperacaoCaixa o = caixa->Carregar(id);
    EXPECT_EQ(o.Impressao, QStringLiteral("INCERTA"));
    EXPECT_EQ(o.ErroImpressao, QStringLiteral("Reserva expirou; conferir papel antes de reimprimir"));
    EXPECT_FALSE(caixa->ReservarImpressaoRecebimento(id, false, outro));
    // An explicit reprint takes it with a new token; the old one is gone.
    ASSERT_TRUE(caixa->ReservarImpressaoRecebimento(id, true, outro));
    EXPECT_NE(outro, token);
    EXPECT_EQ(Recusa<EConflitoCaixa>([&] { caixa->ConcluirImpressaoRecebimento(id, token, true, {}); }),
              "Reserva de impressao substituida");
    EXPECT_EQ(Recusa<EArgumentException>([&] { caixa->ConcluirImpressaoRecebimento(id, outro.left(35), true, {}); }),
              "Reserva de impressao obrigatoria");
    // A failed print is never taken as not printed.
    caixa->ConcluirImpressaoRecebimento(id, outro, false, QStringLiteral("Sem papel"));
    o = caixa->Carregar(id);
    EXPECT_EQ(o.Impressao, QStringLiteral("INCERTA"));
    // Repeating the same result with the same token is accepted, so a caller may send it twice;
    // the opposite result is refused.
    EXPECT_NO_THROW(caixa->ConcluirImpressaoRecebimento(id, outro, false, QStringLiteral("Sem papel")));
    EXPECT_EQ(Recusa<EConflitoCaixa>([&] { caixa->ConcluirImpressaoRecebimento(id, outro, true, {}); }),
              "Resultado da impressao e imutavel");
    EXPECT_EQ(caixa->RecebimentosPendentes(3, 42).size(), 1);
    EXPECT_TRUE(caixa->RecebimentosPendentes(3, 43).isEmpty());
    // The new reservation starts a new attempt, so the earlier failure, fixed for its own token,
    // does not block this success.
    ASSERT_TRUE(caixa->ReservarImpressaoRecebimento(id, true, token));
    caixa->ConcluirImpressaoRecebimento(id, token, true, {});
    EXPECT_TRUE(caixa->RecebimentosPendentes(3, 42).isEmpty());
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)caixa->RecebimentosPendentes(3, 0); }),
              "Cliente e terminal obrigatorios");
    (void)caixa->Registrar(Sangria(QStringLiteral("OP-1"), QStringLiteral("K1")));
    EXPECT_EQ(Recusa<EArgumentException>([&] { (void)caixa->ReservarImpressaoRecebimento(QStringLiteral("OP-1"), true, outro); }),
              "Recebimento nao encontrado");
}

// Cash receives 45 from the sale, 50 paid less 5 change, plus 100 supplied: 145. The sangria takes
// 40 and leaves 105. The card has 20 in and 20 out, so nothing is available and it is not listed.
TEST_F(ArmazenamentoCaixa, GavetaESaldosDaSangria) {
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                       "values (2, 'CARTAO', 3, 'N')"));
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (4, 'PIX', 8)"));
    EXPECT_TRUE(TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(*FLeitura, 1));
    EXPECT_FALSE(TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(*FLeitura, 2));
    // An unknown form throws instead of answering false, so a wrong code is not mistaken for a
    // form that keeps the drawer shut.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { (void)TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(*FLeitura, 99); }),
              "Finalizadora da venda nao encontrada");

    // A concluded sale in cash and card, a supply, and a sangria that takes all of the card.
    const QDateTime emissao(FTerminal.Dia, QTime(9, 0));
    // ECF and DT_EMISSAO tie the sale to its payments, so the three inserts must use the same
    // emissao.
    Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DT_MOVIMENTO, ID_OPERADOR, SITUACAO, CANCELADO) "
                       "values (3, :D, :M, 7, 'F', 'N')"),
        {{"D", emissao}, {"M", FTerminal.Dia}});
    Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, VL_TROCO, "
                       "VL_LIQUIDO) values (3, :D, 1, 50, 5, 45)"),
        {{"D", emissao}});
    Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, VL_TROCO, "
                       "VL_LIQUIDO) values (3, :D, 2, 20, 0, 20)"),
        {{"D", emissao}});
    auto caixa = NovoArmazenamento();
    TPedidoOperacaoCaixa suprimento = Pedido(TTipoOperacaoCaixa::ocSuprimento, QStringLiteral("SP-1"), QStringLiteral("SP-1"));
    suprimento.DefinirMovimentoEmDinheiro(1, C("100"));
    (void)caixa->Registrar(suprimento);
    TPedidoOperacaoCaixa sangria = Pedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SG-1"), QStringLiteral("SG-1"));
    sangria.Linhas = {{2, QStringLiteral("CARTAO"), C("20"), {}}, {1, QStringLiteral("DINHEIRO"), C("40"), {}}};
    (void)caixa->Registrar(sangria);

    const QList<TSaldoFinalizadoraSangria> saldos =
        TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(*FLeitura, 3, 7, FTerminal.Dia);
    ASSERT_EQ(saldos.size(), 1);  // the card has nothing left
    EXPECT_EQ(saldos[0].Finalizadora, 1);
    EXPECT_EQ(saldos[0].Descricao, QStringLiteral("DINHEIRO"));
    // The net amount counts: with VL_PAGO the entries would come to 150.
    EXPECT_EQ(saldos[0].Entradas, C("145"));
    EXPECT_EQ(saldos[0].Saidas, C("40"));
    EXPECT_EQ(saldos[0].Disponivel, C("105"));
    EXPECT_TRUE(TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(*FLeitura, 3, 8, FTerminal.Dia).isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
