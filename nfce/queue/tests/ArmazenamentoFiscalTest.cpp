// The fiscal store over real Firebird: leases between two connections,
// numbering, the own-transaction rule and the tax authority's rate guard.
#include "testsupport/fiscal/FixtureFiscal.h"

#include <QElapsedTimer>

#include "foundation/database/ErroBanco.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::CNPJFiscalTeste;

class ArmazenamentoFiscal : public FixtureFiscal {};

// Pins the limits of a lease: a worker text that is not blank and has at most 36 characters, and a
// duration from 10 to 3600 seconds. Both ends are tried from inside and from outside.
TEST_F(ArmazenamentoFiscal, ParametrosDeReserva) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    TReservaFiscal r;
    // Each pair breaks one rule: 9 and 3601 seconds lie just outside the range, then come a blank
    // worker and one of 37 characters.
    for (const auto& [trabalhador, segundos] : std::vector<std::pair<QString, int>>{{QStringLiteral("W"), 9},
                                                                                    {QStringLiteral("W"), 3601},
                                                                                    {QStringLiteral("  "), 300},
                                                                                    {QString(37, u'W'), 300}})
        EXPECT_EQ(
            Falha([&, t = trabalhador, s = segundos] { (void)FArmazenamento->TentarReservar(v.Pendencia, t, s, r); }),
            QStringLiteral("Parametros de reserva invalidos"))
            << trabalhador.toStdString() << segundos;
    // The longest worker with the shortest duration; the call after the expiry takes the longest
    // duration. Each lease raises Versao, from 1 to 2.
    EXPECT_TRUE(FArmazenamento->TentarReservar(v.Pendencia, QString(36, u'W'), 10, r));
    EXPECT_EQ(r.Versao, 1);
    EXPECT_EQ(r.IDVenda, v.Venda);
    // The first lease still runs for seconds, so it has to be expired before the row can be taken
    // again.
    FDados->ExpirarReserva(v.Pendencia);
    EXPECT_TRUE(FArmazenamento->TentarReservar(v.Pendencia, QStringLiteral("W"), 3600, r));
    // Holding the row for 3600 seconds must not push its next execution into the future; it
    // remains due.
    EXPECT_EQ(FDados->SegundosAteProximaExecucao(v.Pendencia), 0);
    EXPECT_EQ(r.Versao, 2);
}

// Versao is what separates two holders of the same row. The takeover raises it, so the first
// holder's older reservation is refused on its next operation, even though that worker still has
// the object in hand.
TEST_F(ArmazenamentoFiscal, ReservaExpiradaAssumidaEAntigoDonoRecusado) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    const TReservaFiscal primeiro = Reservar(v, QStringLiteral("PRIMEIRO"));
    auto conexao2 = FDados->NovaConexao();
    TArmazenamentoFiscalFireDAC segundo(conexao2);
    TReservaFiscal r2;
    // A running lease is not taken over.
    EXPECT_FALSE(segundo.TentarReservar(v.Pendencia, QStringLiteral("SEGUNDO"), 300, r2));
    // A refused attempt must leave the output reservation empty, so a caller that overlooks the
    // false return has no identity to work with.
    EXPECT_TRUE(r2.IDPendencia.isEmpty());
    FDados->ExpirarReserva(v.Pendencia);
    ASSERT_TRUE(segundo.TentarReservar(v.Pendencia, QStringLiteral("SEGUNDO"), 300, r2));
    EXPECT_EQ(r2.Versao, primeiro.Versao + 1);
    EXPECT_EQ(
        Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(primeiro, Kestro::Teste::NovoDocumentoTeste()); }),
        QStringLiteral("Reserva fiscal ausente, expirada ou substituida"));
    EXPECT_EQ(Falha([&] { FArmazenamento->Liberar(primeiro, QStringLiteral("x"), 0, false, false); }),
              QStringLiteral("Reserva fiscal ausente, expirada ou substituida"));
    // The refusal has to come before anything is written: the old holder's call left no document
    // behind.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 0);
    // The new holder works; a reopened sale stops it too.
    (void)segundo.ObterOuCriarDocumento(r2, Kestro::Teste::NovoDocumentoTeste());
    FDados->Sql(QStringLiteral("update TB_PDV_VENDA set ESTADO = 'PAGAMENTO'"));
    EXPECT_THROW((void)segundo.DocumentoPrincipal(r2), EReservaFiscal);
}

// A row locked by another connection counts as taken, not as something to wait for: the answer is
// false at once and no exception is thrown.
TEST_F(ArmazenamentoFiscal, LinhaTravadaRespondeFalsoNaHora) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    auto conexao2 = FDados->NovaConexao();
    // The lock lasts as long as this transaction, so trava has to stay open across the attempt
    // below.
    BancoDados::TTransacao trava = conexao2->IniciarTransacao();
    (void)trava.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"),
                                  {{"P", v.Pendencia}});
    QElapsedTimer relogio;
    relogio.start();
    TReservaFiscal r;
    EXPECT_FALSE(FArmazenamento->TentarReservar(v.Pendencia, QStringLiteral("W"), 300, r));
    // A store that waited for the other transaction would block here, because that transaction
    // ends only further down on this same thread.
    EXPECT_LT(relogio.elapsed(), 2000);
    // Once the lock is gone the identical call succeeds, which shows that the lock alone caused
    // the false.
    trava.Desfazer();
    EXPECT_TRUE(FArmazenamento->TentarReservar(v.Pendencia, QStringLiteral("W"), 300, r));
}

// Fiscal steps must commit on their own. Inside a caller's transaction a later rollback could undo
// a number or a lease already relied on, so an open transaction on the store's connection is
// refused.
TEST_F(ArmazenamentoFiscal, OperacaoFiscalExigeTransacaoPropria) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    // The lease is taken first, because taking one is itself refused once the transaction below is
    // open.
    const TReservaFiscal r = Reservar(v);
    BancoDados::TTransacao aberta = FConexao->IniciarTransacao();
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->DocumentoPrincipal(r); }),
              QStringLiteral("Operacao fiscal exige transacao propria"));
    EXPECT_EQ(Falha([&] { FArmazenamento->InicializarNumeracao(CNPJFiscalTeste, 2, 1, 0); }),
              QStringLiteral("Operacao exige transacao propria"));
    TReservaFiscal outra;
    EXPECT_THROW((void)FArmazenamento->TentarReservar(v.Pendencia, QStringLiteral("W"), 300, outra), EReservaFiscal);
}

// A worker may repeat this step after an interruption. The second call must return the stored
// document and not take number 43: seeded with 41, the counter ends at 42 after both calls.
TEST_F(ArmazenamentoFiscal, DuasChamadasIguaisConsomemUmNumero) {
    FDados->SemearNumeracao(41);
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    const TReservaFiscal r = Reservar(v);
    const TNovoDocumentoFiscal novo = Kestro::Teste::NovoDocumentoTeste();
    const TDocumentoFiscal a = FArmazenamento->ObterOuCriarDocumento(r, novo);
    const TDocumentoFiscal b = FArmazenamento->ObterOuCriarDocumento(r, novo);
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Numero, 42);
    EXPECT_EQ(a.Estado, QStringLiteral("RESERVADO"));
    EXPECT_GE(a.CNF, 1);
    EXPECT_LE(a.CNF, 99999999);
    EXPECT_EQ(a.IDVenda, v.Venda);
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 42);
    // The same lease asking for another series is a change of identity. It must be refused,
    // neither ignored nor answered with a second document.
    TNovoDocumentoFiscal outraSerie = novo;
    outraSerie.Serie = 2;
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(r, outraSerie); }),
              QStringLiteral("Tentativa de trocar identidade de documento existente"));
}

// The reads a worker makes between its steps write no page, neither then
// nor in the next writing step (each read-committed read-only transaction
// left the transaction inventory for that step to write once more).
TEST_F(ArmazenamentoFiscal, LeiturasEntrePassosNaoGravamPaginas) {
    TGatewayRoteiro gateway;
    const TPreparado p = Preparado(gateway);
    const TDocumentoFiscal& d = p.Documento;
    // Storing the same XML again writes only the lease proof.
    const auto paginasPorPasso = [&](bool ler) {
        // The written bytes are averaged over 20 steps, so a single stray write weighs little in
        // the result.
        constexpr int passos = 20;
        const qint64 antes = Kestro::Teste::BytesEscritosProcesso();
        for (int i = 0; i < passos; ++i) {
            if (ler) {
                // The three reads a worker makes between steps, placed before the write so that
                // their cost would show up in that same step.
                EXPECT_EQ(FArmazenamento->DocumentoPrincipal(p.Reserva).ID, d.ID);
                EXPECT_EQ(FArmazenamento->CarregarDocumento(d.ID).Estado, QStringLiteral("PREPARADO"));
                EXPECT_FALSE(FArmazenamento->TemDuplicidade(d.ID));
            }
            FArmazenamento->GravarXMLPreparado(p.Reserva, d.ID, d.Chave, d.XMLPreparado);
        }
        // Bytes to pages to pages per step: 327680 bytes are 40 pages of 8192, or 2 per step. The
        // conversion to double keeps the fractions the limits below depend on.
        return double(Kestro::Teste::BytesEscritosProcesso() - antes) / 8192 / passos;
    };
    // Measured first as the baseline; only the difference from it is charged to the reads.
    const double semLeituras = paginasPorPasso(false);
    const double comLeituras = paginasPorPasso(true);
    // Checks the measurement itself. If the counter saw no writes at all, the difference below
    // would be near zero and prove nothing.
    EXPECT_GT(semLeituras, 1.5) << "the step itself writes its pages";
    // Half a page per step allows fewer than 10 extra pages over the 20 steps. One extra page for
    // each step would already fail.
    EXPECT_LT(comLeituras - semLeituras, 0.5) << semLeituras << " pages a step alone, " << comLeituras
                                              << " after three reads";
}

// Numbers have at most nine digits, so after 999999999 there is none left. A missing counter row
// gets the same refusal and is not created on the fly, since that could restart the numbering.
TEST_F(ArmazenamentoFiscal, NumeracaoEsgotadaOuAusenteNaoConsomeNada) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    const TReservaFiscal r = Reservar(v);
    FDados->SemearNumeracao(999999999);
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(r, Kestro::Teste::NovoDocumentoTeste()); }),
              QStringLiteral("Numeracao nao inicializada ou esgotada"));
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_NUMERACAO"));
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(r, Kestro::Teste::NovoDocumentoTeste()); }),
              QStringLiteral("Numeracao nao inicializada ou esgotada"));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 0);
    // A refused document after the number was taken leaves the counter as it was.
    FDados->SemearNumeracao(7);
    // The context names revision 2, which is not the revision of the sale. With the counter at 7,
    // a leaked number would show as 8.
    TNovoDocumentoFiscal outraRevisao = Kestro::Teste::NovoDocumentoTeste(2);
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(r, outraRevisao); }),
              QStringLiteral("Contexto fiscal pertence a outra revisao comercial; atualize os dados da venda"));
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 7);
}

// Seeding can create the counter but cannot move an existing one. A lower seed (120 against 500)
// is accepted without effect; a higher one (501) is refused, because the numbers in between would
// be unexplained.
TEST_F(ArmazenamentoFiscal, SementeDaNumeracao) {
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_NUMERACAO"));
    FArmazenamento->InicializarNumeracao(CNPJFiscalTeste, 2, 1, 500);
    FArmazenamento->InicializarNumeracao(CNPJFiscalTeste, 2, 1, 120); // a counter above the seed stays
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 500);
    EXPECT_EQ(Falha([&] { FArmazenamento->InicializarNumeracao(CNPJFiscalTeste, 2, 1, 501); }),
              QStringLiteral("Contador fiscal menor que a semente informada; reconciliar antes de emitir"));
    // Each row has one bad field. The first CNPJ has 13 characters and fails on length; the one
    // ending in X has 14, passes the length and fails on its letter. 1000000000 is one above the
    // largest number.
    const struct {
        QString Cnpj;
        int Ambiente, Serie, Ultimo;
        const char* Mensagem;
    } recusas[] = {
        {QStringLiteral("1122233300018"), 2, 1, 0, "Identificacao do emitente/ambiente/serie invalida"},
        {CNPJFiscalTeste, 3, 1, 0, "Identificacao do emitente/ambiente/serie invalida"},
        {CNPJFiscalTeste, 2, 1000, 0, "Identificacao do emitente/ambiente/serie invalida"},
        {QStringLiteral("1122233300018X"), 2, 1, 0, "CNPJ deve conter somente digitos"},
        {CNPJFiscalTeste, 2, 1, 1000000000, "Numeracao inicial invalida"},
        {CNPJFiscalTeste, 2, 1, -1, "Numeracao inicial invalida"},
    };
    for (const auto& c : recusas)
        EXPECT_EQ(Falha([&] { FArmazenamento->InicializarNumeracao(c.Cnpj, c.Ambiente, c.Serie, c.Ultimo); }),
                  QString::fromLatin1(c.Mensagem));
}

// The rate guard, through IniciarTentativa.
class LimiteComunicacao : public FixtureFiscal {
protected:
    // The base set-up runs first because Preparado needs its database and store. The lease and the
    // document made here serve every query of the test.
    void SetUp() override {
        FixtureFiscal::SetUp();
        FPreparado = Preparado(FGateway);
    }
    // Each call brings a fresh attempt identifier, so repeated calls count as separate queries of
    // the same document.
    bool Consultar() {
        return FArmazenamento->IniciarTentativa(FPreparado.Reserva, FPreparado.Documento.ID, NovoIdentificadorFiscal(),
                                                AcaoConsultar);
    }
    // Turns the pause exception into its seconds, with 0 meaning that the call went through. Other
    // exceptions pass on and fail the test.
    int SegundosDaPausa(const std::function<void()>& chamada) {
        try {
            chamada();
        } catch (const EComunicacaoFiscalAdiada& e) {
            // Written only when there is a pause. After a result of 0 it still holds the text of
            // an earlier one, so check it only next to a non-zero result.
            FMensagemPausa = e.Mensagem();
            return e.Segundos();
        }
        return 0;
    }
    TGatewayRoteiro FGateway;
    TPreparado FPreparado;
    QString FMensagemPausa;
};

TEST_F(LimiteComunicacao, NonaConsultaDaChaveNaHoraEsperaPelaMaisAntiga) {
    // The limit is a count over the last hour and not a minimum spacing: eight queries in quick
    // succession are all accepted.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Consultar()) << i;
    // The earliest of the eight started 100 s ago.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = dateadd(-100 second to "
                               "current_timestamp) where ID = (select first 1 ID from TB_PDV_FISCAL_TENTATIVA)"));
    // The wait lasts until the oldest query leaves the 3600 s window: 3600 - 100 = 3500, plus one
    // second so that it is strictly outside.
    EXPECT_EQ(SegundosDaPausa([&] { (void)Consultar(); }), 3501);
    EXPECT_EQ(FMensagemPausa, EComunicacaoFiscalAdiada::MensagemPadrao());
    // The refused ninth query left no attempt. If it were stored it would count as well and
    // lengthen the wait with each retry.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA")), 8);
    // Queries older than an hour no longer count.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = dateadd(-3601 second to "
                               "current_timestamp) where ID = (select first 1 ID from TB_PDV_FISCAL_TENTATIVA)"));
    // With one of the eight now 3601 s old, seven remain in the window and there is room for this
    // one.
    EXPECT_TRUE(Consultar());
}

// A 656 answer pauses its own kind of action for an hour from the time it was concluded. The test
// ages the answers in the database instead of waiting.
TEST_F(LimiteComunicacao, Pausa656PorAcaoDoEmitente) {
    ASSERT_TRUE(Consultar());
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CONCLUIDA_EM = dateadd(-100 second to "
                               "current_timestamp), CSTAT = 656, RESULTADO = 'REJEITADO'"));
    // Same arithmetic as for the hourly count: concluded 100 s ago, so 3600 - 100 + 1 = 3501
    // seconds remain.
    EXPECT_EQ(SegundosDaPausa([&] { (void)Consultar(); }), 3501);
    EXPECT_EQ(
        FMensagemPausa,
        QStringLiteral("Servico fiscal CONSULTAR pausado por consumo indevido (656). Venda e pagamento preservados."));
    // A 656 of a query does not pause transmissions (the document may be sent).
    EXPECT_EQ(SegundosDaPausa([&] {
                  (void)FArmazenamento->IniciarTentativa(FPreparado.Reserva, FPreparado.Documento.ID,
                                                         NovoIdentificadorFiscal(), AcaoEnviar);
              }),
              0);
    // A 656 of a 562 query pauses queries too, and one older than an hour nothing.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CSTAT = 0"));
    FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_CONS_562 (ID, ID_DOCUMENTO, CHAVE_CONSULTADA, CNPJ, AMBIENTE, "
                               "CONCLUIDA_EM, CSTAT) values ('C562', :D, :K, :C, 2, dateadd(-3000 second to "
                               "current_timestamp), 656)"),
                {{"D", FPreparado.Documento.ID}, {"K", FPreparado.Documento.Chave}, {"C", CNPJFiscalTeste}});
    // Concluded 3000 s ago, so 3600 - 3000 + 1 = 601 seconds remain.
    EXPECT_EQ(SegundosDaPausa([&] { (void)Consultar(); }), 601);
    FDados->Sql(
        QStringLiteral("update TB_PDV_FISC_CONS_562 set CONCLUIDA_EM = dateadd(-3601 second to current_timestamp)"));
    EXPECT_TRUE(Consultar());
}

// Counting and recording an attempt have to be one step across connections, or two workers could
// both see seven queries and both add one. A single locked row puts them in order.
TEST_F(LimiteComunicacao, TravaDoLimite) {
    auto conexao2 = FDados->NovaConexao();
    {
        // The inner block bounds the life of this transaction, since the delete that follows
        // touches the very row it has locked.
        BancoDados::TTransacao outra = conexao2->IniciarTransacao();
        (void)outra.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_FISC_LIM_TRAVA where ID = 1 with lock"));
        // Contention is a short pause of one second and not an error, because the other worker
        // holds the row only while it records its attempt.
        EXPECT_EQ(SegundosDaPausa([&] { (void)Consultar(); }), 1);
        EXPECT_EQ(FMensagemPausa, QStringLiteral("Outra intencao fiscal esta sendo gravada; aguarde."));
    }
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISC_LIM_TRAVA"));
    // Without the row there is nothing to lock and the order would be lost, so the query is
    // refused with an error and not let through uncounted.
    EXPECT_EQ(Falha([&] { (void)Consultar(); }), QStringLiteral("Trava de comunicacao fiscal nao inicializada"));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA")), 0);
    // The fiscal start-up writes the row a completed schema lacks.
    GarantirTravaComunicacaoFiscal(*conexao2);
    // The second call finds the row already there and must accept it, because start-up runs this
    // on databases that have it too.
    GarantirTravaComunicacaoFiscal(*conexao2);
    EXPECT_TRUE(Consultar());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
