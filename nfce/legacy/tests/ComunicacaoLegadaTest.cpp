// The legacy journal on real Firebird: exact emission texts, leases taken
// over after 300 s of the database clock, the send refusals, and the three
// flows over a scripted authority (its answers are the ones the simulator
// has no switch for).
#include "nfce/legacy/tests/FixtureLegado.h"

#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::AmbienteFiscalTeste;
using Kestro::Teste::TerminalFiscalTeste;

TEST(TextoEmissaoLegada, FormadoComQuatroCasasQuandoNaoHaCupom) {
    // The time carries 123 ms, so the formed text pads it to four places: .123 becomes .1230.
    // QDateTime holds nothing finer than a millisecond.
    const QDateTime d(QDate(2026, 12, 21), QTime(14, 5, 9, 123));
    EXPECT_EQ(TextoDataEmissaoExata(d), QStringLiteral("2026-12-21 14:05:09.1230"));
    // When the stored text is given it wins over the date: it is trimmed and keeps its own last
    // digit, 1235, where the date alone would give 1230.
    EXPECT_EQ(TextoDataEmissaoExata(QStringLiteral(" 2026-12-21 14:05:09.1235 "), d),
              QStringLiteral("2026-12-21 14:05:09.1235"));
}

TEST_F(FixtureLegado, CupomLocalizadoPeloTextoExatoERecusasDeOrigem) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(11)});
    const QDateTime emissao = DataDe(c.Emissao);
    // The stored tenth of a millisecond survives only in the database's own text.
    EXPECT_EQ(LocalizarCupomLegado(*FConexao, TerminalFiscalTeste, c.Chave, {}, emissao, c.XML), c.Emissao);
    // No coupon of that XML: the formed text.
    EXPECT_EQ(LocalizarCupomLegado(*FConexao, TerminalFiscalTeste, c.Chave, {}, emissao, QStringLiteral("<x/>")),
              QStringLiteral("2026-12-21 14:05:09.1230"));
    // With the key and XML matching a stored coupon, an emission one second off is an error. The
    // formed text is a fallback for an XML that no coupon holds, not for a date that disagrees.
    EXPECT_RECUSA((void)LocalizarCupomLegado(*FConexao, TerminalFiscalTeste, c.Chave, {}, emissao.addSecs(1), c.XML),
                  EInvalidOpException, "Data da origem diverge do cupom selecionado");
    // A second coupon gets the same key and XML under another emission. From here the pair no
    // longer identifies one row, and the lookup refuses even though the emission passed still
    // matches the first coupon exactly.
    Cupom({.Emissao = QStringLiteral("2026-12-21 15:00:00.0000"), .Chave = c.Chave, .XML = c.XML});
    EXPECT_RECUSA((void)LocalizarCupomLegado(*FConexao, TerminalFiscalTeste, c.Chave, {}, emissao, c.XML),
                  EInvalidOpException, "Chave e XML repetidos em mais de um cupom; confira a origem");
}

TEST_F(FixtureLegado, ChaveArrendadaNaoSeReservaEDepoisDe300sOPrimeiroPerdeAReserva) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(12)});
    TReservaComunicacaoLegada primeira;
    // The last argument marks a manual reservation. It is false here, as for an automatic run, and
    // matters further down once the key is under intervention.
    ASSERT_TRUE(FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                   DataDe(c.Emissao), primeira, false));
    EXPECT_EQ(primeira.Versao, 1);
    EXPECT_EQ(primeira.EmissaoTexto, c.Emissao);
    // Another worker on its own connection.
    TComunicacaoLegada outro(FDados->NovaConexao());
    TReservaComunicacaoLegada segunda;
    // Asking as manual does not break a lease that is still running. The refusal is a false
    // return, not an exception, and it leaves the caller's token empty.
    EXPECT_FALSE(outro.Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal, DataDe(c.Emissao),
                                segunda, true));
    EXPECT_TRUE(segunda.Token.isEmpty());

    // From here `primeira` still holds a token, but its lease has run out. The second worker's
    // reservation replaces it, so each later use of `primeira` must fail until it is reserved
    // again.
    ExpirarReserva(c.Chave);
    ASSERT_TRUE(outro.Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal, DataDe(c.Emissao),
                               segunda, false));
    EXPECT_RECUSA((void)FJournal->Iniciar(primeira, NovoIdentificador(), AcaoConsultar, true), EReservaFiscal,
                  "Reserva legada expirada ou substituida");
    EXPECT_RECUSA(FJournal->Liberar(primeira, {}, 0, false), EReservaFiscal, "Reserva legada expirada ou substituida");
    // 86401 is one second more than a day. The wait is rejected as a bad argument, and the
    // reservation survives, since the next line still releases it.
    EXPECT_RECUSA(FJournal->Liberar(segunda, {}, 86401, false), EArgumentException, "Espera legada invalida");
    // The release sets intervention with a wait of 0, so the key is due at once. The automatic
    // reservation refused next is therefore stopped by the intervention and not by the schedule.
    outro.Liberar(segunda, QStringLiteral("x"), 0, true);

    // Under intervention only a manual reservation takes the key.
    EXPECT_FALSE(FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                    DataDe(c.Emissao), primeira, false));
    // The same variable is filled again with a fresh reservation, so the stale token from the
    // start of the test is gone. IntervencaoInicial then tells the holder that the key was under
    // intervention when it was taken.
    ASSERT_TRUE(FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                   DataDe(c.Emissao), primeira, true));
    EXPECT_TRUE(primeira.IntervencaoInicial);
    // The coupon's XML changed under the journal's row.
    FJournal->Liberar(primeira, {}, 0, false);
    // One trailing blank is enough to count as another XML. The key was released just before and
    // the request is manual, so neither a lease nor an intervention can be the cause. Unlike
    // those, a changed origin raises.
    EXPECT_RECUSA((void)FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML + u' ', AmbienteFiscalTeste, c.Terminal,
                                           DataDe(c.Emissao), primeira, true),
                  EDocumentoFiscal, "Origem ou XML legado mudou; confira o historico antes de comunicar");
}

TEST_F(FixtureLegado, EnvioExigeConsulta217DoMesmoSnapshotENuncaRepeteXMLRejeitado) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(13)});
    TReservaComunicacaoLegada r;
    ASSERT_TRUE(FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                   DataDe(c.Emissao), r, true));
    // No attempt exists yet, so there is no 217 to rest a send on. Holding the reservation is not
    // enough to send.
    EXPECT_RECUSA((void)FJournal->Iniciar(r, NovoIdentificador(), AcaoEnviar, true), EDocumentoFiscal,
                  "Envio legado exige consulta conclusiva 217 do mesmo snapshot, sem tentativa posterior");

    const QString consulta = NovoIdentificador();
    // Iniciar returns true when it records a new attempt and false when the identifier is already
    // on record, which makes a repeated call harmless.
    EXPECT_TRUE(FJournal->Iniciar(r, consulta, AcaoConsultar, true));
    EXPECT_FALSE(FJournal->Iniciar(r, consulta, AcaoConsultar, true)); // the same attempt: nothing written
    TRetornoFiscal nao;
    nao.Tipo = rfNaoLocalizado;
    nao.CStat = 217;
    nao.Chave = c.Chave;
    nao.XML = QStringLiteral("<retConsSitNFe><cStat>217</cStat></retConsSitNFe>");
    nao.Mensagem = QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ");
    // Concluding twice with equal data is a no-op, so a caller unsure whether its first write
    // arrived can repeat it. A single extra character in the message makes it a different outcome,
    // and that is refused.
    FJournal->Concluir(r, consulta, nao);
    FJournal->Concluir(r, consulta, nao); // the same data again is accepted
    TRetornoFiscal outra = nao;
    outra.Mensagem += u'!';
    EXPECT_RECUSA(FJournal->Concluir(r, consulta, outra), EDocumentoFiscal,
                  "Resultado legado ja confirmado com outros dados");

    const QString envio = NovoIdentificador();
    // The concluded 217 opens the way for one send. Once this attempt exists the 217 is no longer
    // the latest step, so the second send below is refused although the snapshot is the same.
    ASSERT_TRUE(FJournal->Iniciar(r, envio, AcaoEnviar, true));
    EXPECT_RECUSA((void)FJournal->Iniciar(r, NovoIdentificador(), AcaoEnviar, true), EDocumentoFiscal,
                  "Envio legado exige consulta conclusiva 217 do mesmo snapshot, sem tentativa posterior");
    TRetornoFiscal rejeicao;
    rejeicao.Tipo = rfRejeitado;
    rejeicao.CStat = 225;
    rejeicao.Chave = c.Chave;
    rejeicao.CodigoHTTP = 200;
    rejeicao.Mensagem = QStringLiteral("Rejeicao: Falha no Schema XML");
    FJournal->Concluir(r, envio, rejeicao);
    // The conclusive rejection shows on the coupon.
    EXPECT_EQ(Coluna("DFE_STATUS", "TB_CUPOM", c.Chave).ComoInteiro(), 225);
    // The reservation is given back without intervention and without a wait, so that the next one
    // starts a new round on the same key at once.
    FJournal->Liberar(r, rejeicao.Mensagem, 0, false);

    // A new reservation, a new 217 of the same XML: the rejected XML is never sent again.
    ASSERT_TRUE(FJournal->Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                   DataDe(c.Emissao), r, true));
    const QString consulta2 = NovoIdentificador();
    ASSERT_TRUE(FJournal->Iniciar(r, consulta2, AcaoConsultar, true));
    FJournal->Concluir(r, consulta2, nao);
    // The query condition is met this time, so the refusal has another message: it comes from the
    // rejection on record for this same XML, which a later 217 does not erase.
    EXPECT_RECUSA((void)FJournal->Iniciar(r, NovoIdentificador(), AcaoEnviar, true), EDocumentoFiscal,
                  "XML ja rejeitado; corrija a causa antes de reenviar");
    // The three rows are the first query, the send and the second query. The refused starts and
    // the repeated identifier left none.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_TENT")), 3);
}

TEST_F(FixtureLegado, RecuperacaoConsultaEnviaNaMesmaReservaEGravaAAutorizacaoNoCupom) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(14)});
    // The scripted answers are used up in order: the 217 goes to the query and the authorisation
    // to the send that follows it.
    FGateway->Respostas = {NaoLocalizada(), Autorizada()};
    // An empty text is the recovery's success. Otherwise it returns the reason, as the timeout and
    // rejection tests show.
    EXPECT_EQ(Recuperar(c), QString());
    EXPECT_EQ(FGateway->Chamadas, QStringList({AcaoConsultar, AcaoEnviar}));
    EXPECT_EQ(Coluna("DFE_PROTOCOLO", "TB_CUPOM", c.Chave).ComoTexto(), QStringLiteral("135260000000001"));
    EXPECT_EQ(Coluna("DFE_STATUS", "TB_CUPOM", c.Chave).ComoInteiro(), 100);
    // The authorised XML must come back from the column with its accents intact, because its hash
    // is taken from this text and a changed character would break later comparisons.
    const QString autorizado = Coluna("DFE_XML", "TB_CUPOM", c.Chave).ComoTexto();
    EXPECT_TRUE(autorizado.contains(QStringLiteral("PÃO DE AÇÚCAR<"))) << autorizado.toStdString();
    // The hash in the reservation row has moved on to the authorised XML, so later checks compare
    // against what the coupon now holds. A null token means that the lease was given back.
    EXPECT_EQ(Coluna("XML_HASH", "TB_PDV_FISC_LEG_RES", c.Chave).ComoTexto(), Sha256Hex(autorizado));
    EXPECT_EQ(Coluna("TOKEN", "TB_PDV_FISC_LEG_RES", c.Chave).Nulo(), true);
}

TEST_F(FixtureLegado, TresConsultasNaHoraDaoEspera240s) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(15)});
    // The wait doubles with each query left without an answer: 60, then 120, then 240 seconds.
    const int esperas[] = {60, 120, 240};
    for (const int espera : esperas) {
        // One answer per round, a timeout. The query stays inconclusive, so the flow has no 217
        // and must not go on to a send.
        FGateway->Respostas = {TempoEsgotado()};
        EXPECT_TRUE(Recuperar(c).startsWith(QStringLiteral("NFC-e legada (cStat 0): EKacDFeExceptionTimeOut")));
        EXPECT_EQ(SegundosAteProxima(c.Chave), espera);
        // A timeout says nothing about the document, so the key stays with the automatic recovery
        // instead of waiting for an operator.
        EXPECT_EQ(Coluna("INTERVENCAO", "TB_PDV_FISC_LEG_RES", c.Chave).ComoInteiro(), 0);
        // Makes the scheduled time due, so that the next round runs without really waiting.
        // Without it the next recovery would stop at the schedule and never reach the gateway.
        TornarDevida(c.Chave);
    }
    EXPECT_EQ(FGateway->Chamadas, QStringList({AcaoConsultar, AcaoConsultar, AcaoConsultar}));
}

TEST_F(FixtureLegado, RejeicaoVaiParaIntervencaoQueSoOReenvioManualAlcanca) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(16)});
    // The rejection answers the query itself, so no send follows it.
    FGateway->Respostas = {Rejeitada(539)};
    const QString motivo = Recuperar(c);
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("NFC-e legada (cStat 539): Resposta 539 "))) << motivo.toStdString();
    EXPECT_TRUE(motivo.endsWith(QStringLiteral("Venda e pagamento preservados; nao cobre novamente.")));
    // Unlike a timeout, a rejection is conclusive: it sets intervention, adds one to the coupon's
    // error count and stores the first 200 characters of the reason on the coupon.
    EXPECT_EQ(Coluna("INTERVENCAO", "TB_PDV_FISC_LEG_RES", c.Chave).ComoInteiro(), 1);
    EXPECT_EQ(Coluna("DFE_ERRO_COUNT", "TB_CUPOM", c.Chave).ComoInteiro(), 1);
    EXPECT_EQ(Coluna("DFE_STATUS_MSG", "TB_CUPOM", c.Chave).ComoTexto(), motivo.left(200));

    // The schedule is cleared on purpose, so that what still holds the automatic recovery back is
    // the intervention. Its message is the same one given for an active lease.
    TornarDevida(c.Chave);
    EXPECT_EQ(Recuperar(c), QStringLiteral("Aguarde a reserva ativa ou o horario agendado da comunicacao."));
    // The operator's resend takes it: 539 is on record, so nothing is sent again.
    FGateway->Respostas = {NaoLocalizada()};
    const QString manual = FJournal->ReenviarManual(Documento(c), c.Terminal, DataDe(c.Emissao), FGateway,
                                                    [](const TRetornoFiscal&) {}, [] {});
    EXPECT_EQ(manual, QStringLiteral("NFC-e legada: Historico legado exige regularizacao, nao novo envio"));
    // One query comes from the first recovery and one from the manual resend. The recovery refused
    // in between made no call.
    EXPECT_EQ(FGateway->Chamadas, QStringList({AcaoConsultar, AcaoConsultar}));
}

// A coupon whose historic cancellation reserved its event is the historic
// flow's: neither the recovery nor the operator's resend sends it.
TEST_F(FixtureLegado, CupomComEventoHistoricoNaoEReenviado) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(20)});
    FDados->MarcarEventoHistorico(c.Terminal, c.Emissao);
    // These answers would carry a normal coupon through to authorisation, as in the recovery test
    // above, so the absence of a send can only come from the reserved event.
    FGateway->Respostas = {NaoLocalizada(), Autorizada()};
    const QString outroFluxo = QStringLiteral("Cupom legado alterado, autorizado ou reservado a outro fluxo");
    EXPECT_EQ(Falha([&] { (void)Recuperar(c); }), outroFluxo);
    // Ends any lease the failed recovery may have left, so that the resend reaches the same
    // refusal instead of being told to wait.
    ExpirarReserva(c.Chave);
    EXPECT_EQ(Falha([&] {
                  (void)FJournal->ReenviarManual(
                      Documento(c), c.Terminal, DataDe(c.Emissao), FGateway, [](const TRetornoFiscal&) {}, [] {});
              }),
              outroFluxo);
    EXPECT_FALSE(FGateway->Chamadas.contains(AcaoEnviar));
    EXPECT_TRUE(Coluna("DFE_PROTOCOLO", "TB_CUPOM", c.Chave).Nulo());
}

TEST_F(FixtureLegado, ErroDoBancoDeixaGravacaoPendenteSemIntervencaoEm60s) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(17)});
    // A protocol the journal's column cannot hold: the conclusion fails in the database.
    FGateway->Respostas = {{rfRejeitado, 999, false, 0, false, QString(30, u'9')}};
    // The failure to store the outcome comes back as a returned reason and not as an exception,
    // with its own prefix to tell it apart from an answer of the authority.
    const QString motivo = Recuperar(c);
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("Gravacao fiscal legada pendente: "))) << motivo.toStdString();
    // Although the scripted answer is a rejection, the coupon is not sent to intervention and its
    // error count stays 0: a fault in the database is not held against the document, and the key
    // is due again after 60 seconds.
    EXPECT_EQ(Coluna("INTERVENCAO", "TB_PDV_FISC_LEG_RES", c.Chave).ComoInteiro(), 0);
    EXPECT_EQ(SegundosAteProxima(c.Chave), 60);
    EXPECT_EQ(Coluna("DFE_ERRO_COUNT", "TB_CUPOM", c.Chave).ComoInteiro(), 0);
    // The attempt stays open: its outcome is unknown and the next run queries.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_TENT"), QStringLiteral("CONCLUIDA_EM is null")), 1);
}

TEST_F(FixtureLegado, ConsultaManualDeChaveArrendadaDizQuandoTentarDeNovo) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(18)});
    // The scheduler's lease is taken on a separate connection and held to the end of the test.
    TComunicacaoLegada agendador(FDados->NovaConexao());
    TReservaComunicacaoLegada r;
    ASSERT_TRUE(agendador.Reservar(c.Chave, CNPJFiscalTeste, c.XML, AmbienteFiscalTeste, c.Terminal,
                                   DataDe(c.Emissao), r, false));
    // A busy key does not raise here. The caller gets an unknown result whose message carries the
    // time of the next try, and the gateway is not called.
    const TRetornoFiscal ret = FJournal->ConsultarManual(Documento(c), c.Terminal, DataDe(c.Emissao), FGateway,
                                                         [](const TRetornoFiscal&) {}, false, {});
    EXPECT_EQ(ret.Tipo, rfDesconhecido);
    EXPECT_TRUE(ret.Mensagem.startsWith(QStringLiteral("Nova tentativa a partir de "))) << ret.Mensagem.toStdString();
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());

    // A re-signed XML whose fiscal content differs in one character is refused before any reservation.
    QString outro = c.XML;
    outro.replace(QStringLiteral("AÇÚCAR"), QStringLiteral("AÇUCAR"));
    // The scheduler still holds the key, yet the answer is the content refusal and not the retry
    // message, which proves the order of the two checks.
    EXPECT_RECUSA((void)FJournal->ConsultarManual(Documento(c), c.Terminal, DataDe(c.Emissao), FGateway,
                                                  [](const TRetornoFiscal&) {}, false, outro),
                  EDocumentoFiscal,
                  "A consulta com reassinatura exige a mesma NFC-e offline e o mesmo conteudo fiscal");
}

TEST_F(FixtureLegado, XMLDoJournalConfereOHashDaReserva) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(19)});
    // The 217 lets the send go out and the 225 rejects it. That leaves a sent XML in the journal
    // but no authorised one, hence the empty text from the second reader.
    FGateway->Respostas = {NaoLocalizada(), Rejeitada(225)};
    (void)Recuperar(c);
    const TDocumentoFiscal d = Documento(c);
    EXPECT_EQ(LerXMLEnviadoDoJournal(*FConexao, c.Terminal, d, DataDe(c.Emissao)), c.XML);
    EXPECT_EQ(LerXMLRetornoDoJournal(*FConexao, c.Terminal, d, DataDe(c.Emissao)), QString());
    // Only the stored hash changes; the XML stays as it was. The reader must then raise instead of
    // returning a text it can no longer tie to the reservation.
    FDados->Sql(QStringLiteral("update TB_PDV_FISC_LEG_RES set XML_HASH = :H"), {{"H", Sha256Hex(QStringLiteral("x"))}});
    EXPECT_RECUSA((void)LerXMLEnviadoDoJournal(*FConexao, c.Terminal, d, DataDe(c.Emissao)), EDocumentoFiscal,
                  "O XML de envio nao corresponde ao ultimo registro fiscal do cupom");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
