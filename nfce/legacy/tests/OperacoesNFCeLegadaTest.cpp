// The data module's legacy NFC-e operations over a real database and the
// scripted authority: the recovery guards before any file, journal or web
// service, the journal's copies, the key's situation, the resend's result.
#include "nfce/legacy/tests/FixtureLegado.h"

#include "nfce/legacy/OperacoesNFCeLegada.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::AmbienteFiscalTeste;
using Kestro::Teste::TerminalFiscalTeste;

// Fills the dependencies with fixed values and counters, so a test can prove which steps were
// reached as well as what came back. A test that needs a different dependency changes D before it
// builds its operations object, as the key situation test does.
class OperacoesLegadas : public FixtureLegado {
protected:
    void SetUp() override {
        FixtureLegado::SetUp();
        D.CriarConexao = [this] { return FDados->NovaConexao(); };
        D.CNPJEstabelecimento = [] { return CNPJFiscalTeste; };
        D.Ambiente = [] { return AmbienteFiscalTeste; };
        D.NumeroTerminal = [] { return TerminalFiscalTeste; };
        D.OperadorAtual = [] { return 5; };
        // A fixed today keeps the two-month window still: with 21 December 2026 it opens on 21
        // October 2026.
        D.Hoje = [] { return QDate(2026, 12, 21); };
        // Hands out the one scripted gateway of the fixture, so answers queued in
        // FGateway->Respostas and documents it recorded belong to the same object the operations
        // use.
        D.CriarGateway = [this] { return std::static_pointer_cast<IGatewayNFCe>(FGateway); };
        D.LimparDocumentos = [this] { ++Limpezas; };
        // Both folder lookups add to the same counter and return no folder. LeiturasDisco at zero
        // therefore means that neither place was asked for.
        D.PastaNFe = [this](const QString&, const QDate&) {
            ++LeiturasDisco;
            return QString();
        };
        D.PastaBackupXMLVenda = [this] {
            ++LeiturasDisco;
            return QString();
        };
        // Accepts whatever copy it gets and returns its first ten characters as the identity.
        // Validation is only counted here, not exercised.
        D.ValidarCopia = [this](BancoDados::TConexao&, const TDocumentoFiscal&, const TCupomLegadoConsulta&,
                                const QString& xml) {
            ++Validacoes;
            return TIdentidadeCopiaXMLLegada{xml.left(10), {}};
        };
        // The one thing checked is that the answer carries the key of the document sent. A
        // scripted answer with another key would stop the resend with an exception.
        D.ValidarAutorizacaoReenvio = [](const TDocumentoFiscal& d, const TRetornoFiscal& r) {
            if (r.Chave != d.Chave)
                throw EDocumentoFiscal(QStringLiteral("outra chave"));
        };
        D.ConferirTotalCarregado = [](Currency) {};
        D.RestaurarXML = [this](const TPedidoRestauracaoXML& p) { Restauracoes << p; };
    }
    // Builds the query record from the same values as the coupon row, so a test can spoil one
    // field and leave the rest matching the database.
    TCupomLegadoConsulta Consulta(const TCupomTeste& c, bool offline = true) {
        TCupomLegadoConsulta r;
        r.Terminal = c.Terminal;
        r.Emissao = DataDe(c.Emissao);
        r.Chave = c.Chave;
        r.XML = c.XML;
        // The number is the nine digits from position 25 of the key: "000000806" gives 806. A key
        // whose slice is not numeric would give 0.
        r.Numero = c.Chave.mid(25, 9).toInt();
        r.Serie = 1;
        r.Protocolo = c.Protocolo;
        r.Status = c.Status;
        r.MensagemStatus = c.Mensagem;
        // The parsed amount is dereferenced unchecked, so the coupon's Total must be valid
        // currency text.
        r.Total = *Currency::FromString(c.Total);
        r.Offline = offline;
        return r;
    }

    TDependenciasNFCeLegada D;
    int Limpezas = 0, LeiturasDisco = 0, Validacoes = 0;
    QList<TPedidoRestauracaoXML> Restauracoes;
};

// Both ends of the window are included: 21 October and 21 December pass, while the day before and
// the day after are refused with the same message. Another terminal or a missing number is refused
// even when the date is good.
TEST_F(OperacoesLegadas, RecuperacaoSoDosUltimosDoisMesesDesteTerminalComNumeroESerie) {
    TOperacoesNFCeLegada op(D);
    TCupomLegadoConsulta c;
    c.Terminal = TerminalFiscalTeste;
    c.Chave = ChaveOffline(801);
    const struct {
        QDate Dia;
        int Terminal;
        bool NumeroAusente;
        const char* Erro;
    } casos[] = {
        {QDate(2026, 10, 21), TerminalFiscalTeste, false, ""},
        {QDate(2026, 12, 21), TerminalFiscalTeste, false, ""},
        {QDate(2026, 10, 20), TerminalFiscalTeste, false, "Recuperacao restrita as emissoes dos ultimos dois meses"},
        {QDate(2026, 12, 22), TerminalFiscalTeste, false, "Recuperacao restrita as emissoes dos ultimos dois meses"},
        {QDate(2026, 11, 1), 9, false, "Confira o terminal, o numero e a serie originais do cupom"},
        {QDate(2026, 11, 1), TerminalFiscalTeste, true, "Confira o terminal, o numero e a serie originais do cupom"},
    };
    // An empty Erro marks an accepted case. The date goes into the failure output because several
    // rows expect the same message.
    for (const auto& k : casos) {
        // The last second of the day is used so that the limits are shown to work on whole days:
        // 21 December at 23:59:59 still counts as today.
        c.Emissao = QDateTime(k.Dia, QTime(23, 59, 59));
        c.Terminal = k.Terminal;
        c.NumeroAusente = k.NumeroAusente;
        EXPECT_EQ(Falha([&] { (void)op.IdentidadeParaRecuperarXMLLegado(c); }), QString::fromUtf8(k.Erro))
            << k.Dia.toString(Qt::ISODate).toStdString();
    }
    // Refused before the disk is looked at.
    QString arquivo;
    c.Emissao = QDateTime(QDate(2026, 10, 20), QTime(8, 0));
    c.Terminal = TerminalFiscalTeste;
    c.NumeroAusente = false;
    EXPECT_RECUSA((void)op.BuscarCopiaLocalXMLLegado(c, arquivo), EDocumentoFiscal,
                  "Recuperacao restrita as emissoes dos ultimos dois meses");
    c.Emissao = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    // A coupon that still has its XML needs no copy, so the search returns empty text although the
    // date is now within the window.
    c.XML = QStringLiteral("<NFe/>");
    EXPECT_EQ(op.BuscarCopiaLocalXMLLegado(c, arquivo), QString());
    // The counters are read after both searches, so they cover the refused one and the one that
    // had nothing to look for.
    EXPECT_EQ(LeiturasDisco, 0);
    EXPECT_EQ(Validacoes, 0);
}

// The journal may give back the XML only while the coupon has no protocol. The restored text must
// equal the coupon's original XML, and an offline coupon is also marked for its sending to resume.
TEST_F(OperacoesLegadas, XMLDoJournalSoSemProtocoloEComRetomadaDoEnvioOffline) {
    // The coupon's own XML went missing after a rejected send was journaled.
    const TCupomTeste c = Cupom({.Emissao = QStringLiteral("2026-12-01 10:00:00.0000"), .Chave = ChaveOffline(802)});
    // Answers are scripted in the order they are used: the query finds nothing, then the send is
    // rejected with 225. That send is what leaves a copy in the journal.
    FGateway->Respostas = {NaoLocalizada(), Rejeitada(225)};
    (void)Recuperar(c);
    // Without a where clause this clears every coupon row, which suits a test that created just
    // one.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_XML = null"));
    TCupomLegadoConsulta consulta = Consulta(c);
    consulta.XML.clear();
    TOperacoesNFCeLegada op(D);

    // The row itself has no new protocol; only the query record does. The refusal therefore
    // depends on the record passed in, and no restore request may be made.
    consulta.Protocolo = QStringLiteral("135260000000802");
    EXPECT_FALSE(op.RestaurarXMLDoJournal(consulta));
    EXPECT_TRUE(Restauracoes.isEmpty());

    consulta.Protocolo.clear();
    EXPECT_TRUE(op.RestaurarXMLDoJournal(consulta));
    ASSERT_EQ(Restauracoes.size(), 1);
    // For a journal copy this field holds a fixed label instead of a file path, so the origin can
    // be told from the request.
    EXPECT_EQ(Restauracoes.front().Arquivo, QStringLiteral("JOURNAL_FISCAL_LEGADO"));
    EXPECT_EQ(Restauracoes.front().Recuperado, c.XML);
    EXPECT_TRUE(Restauracoes.front().ExigeCopiaOriginal);
    EXPECT_TRUE(Restauracoes.front().RetomarEnvio);
    // With the same XML, dropping the offline mark alone is enough to turn off the resumption.
    consulta.Offline = false;
    EXPECT_FALSE(op.MontarPedidoRestauracaoXML(consulta, c.XML, QStringLiteral("a.xml"), true).RetomarEnvio);
}

// A result of 0 stands both for a key refused before any query and for an answer that belongs to
// another key.
TEST_F(OperacoesLegadas, SituacaoDaChaveSoParaNFCeDesteEstabelecimento) {
    int consultas = 0;
    QString respondida;
    D.ConsultarChave = [&](const QString& chave) {
        ++consultas;
        TRetornoFiscal r;
        // The component echoes the key asked about unless respondida is set, which lets the test
        // fake an answer for a different document.
        r.Chave = respondida.isEmpty() ? chave : respondida;
        r.CStat = 100;
        return r;
    };
    TOperacoesNFCeLegada op(D);
    const QString chave = ChaveOffline(803);
    QString modelo55 = chave;
    // In the 44-digit access key the model takes two digits from position 20 and the issuer's CNPJ
    // fourteen from position 6. Replacing them in place keeps the length right, so only the
    // content can cause the refusal.
    modelo55.replace(20, 2, QStringLiteral("55"));
    QString outroCNPJ = chave;
    outroCNPJ.replace(6, 14, QStringLiteral("99888777000166"));
    // The last two keys fail on form: one has 44 characters but ends in a letter, the other has
    // only 43.
    for (const QString& ruim : {modelo55, outroCNPJ, chave.left(43) + u'X', chave.left(43)})
        EXPECT_EQ(op.ConsultarSituacaoChaveLegada(ruim), 0);
    EXPECT_EQ(consultas, 0);
    EXPECT_EQ(op.ConsultarSituacaoChaveLegada(chave), 100);
    // The answer still says 100, but for key 804 instead of 803. Its status must not be taken as
    // that of the key asked about.
    respondida = ChaveOffline(804);
    EXPECT_EQ(op.ConsultarSituacaoChaveLegada(chave), 0);
    EXPECT_EQ(Limpezas, 4); // before and after each call that reached the component
}

TEST_F(OperacoesLegadas, ReenvioConfirmadoEConsultaComNumeroDaChave) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(805)});
    TOperacoesNFCeLegada op(D);
    // Two answers are needed because the authority is queried before the resend. The authorisation
    // is used only if the query finds nothing.
    FGateway->Respostas = {NaoLocalizada(), Autorizada()};
    const TRetornoFiscal r = op.ConsultarCupomLegado(Consulta(c), true, false);
    EXPECT_EQ(r.Tipo, rfAutorizado);
    EXPECT_EQ(r.Protocolo, QStringLiteral("135260000000001"));
    EXPECT_EQ(r.Mensagem, QStringLiteral("Autorizacao confirmada; venda e pagamentos preservados."));

    const TCupomTeste outro = Cupom({.Emissao = QStringLiteral("2026-12-21 15:00:00.0000"), .Chave = ChaveOffline(806)});
    TCupomLegadoConsulta semNumero = Consulta(outro);
    // Number 0 and the missing mark leave the key as the source of the number, so the document
    // that reaches the gateway must carry 806.
    semNumero.Numero = 0;
    semNumero.NumeroAusente = true;
    // One answer is enough here, since this call passes false where the one above passed true and
    // is not meant to resend.
    FGateway->Respostas = {Rejeitada(539)};
    (void)op.ConsultarCupomLegado(semNumero, false, false);
    EXPECT_EQ(FGateway->Documentos.back().Numero, 806);

    // Status and message stay the same in both attempts and only the protocol changes. With a
    // protocol the coupon is not eligible; without one it gets past that check and meets the
    // refusal of the operation itself, which has another exception type.
    TCupomLegadoConsulta autorizado = Consulta(c);
    autorizado.Protocolo = QStringLiteral("135260000000001");
    autorizado.Status = -1;
    autorizado.MensagemStatus = QStringLiteral("NFC-e legada: Assinatura invalida: digest");
    EXPECT_RECUSA((void)op.ReassinarCupomLegado(autorizado), EDocumentoFiscal, "Cupom nao elegivel para reassinatura");
    autorizado.Protocolo.clear();
    EXPECT_RECUSA((void)op.ReassinarCupomLegado(autorizado), EInvalidOpException,
                  "Reassinatura de NFC-e legada indisponivel nesta versao");
}

TEST(OperacaoLegadaExclusiva, OcupadaRecusaELimpaSempre) {
    bool ocupado = true;
    int limpezas = 0;
    // The flag is already true, so the call is refused with the busy message instead of waiting.
    EXPECT_RECUSA(ExecutarOperacaoFiscalExclusiva(ocupado, [&] { ++limpezas; }, [] {}), EInvalidOpException,
                  "Aguarde o processamento fiscal em andamento.");
    ocupado = false;
    EXPECT_THROW(ExecutarOperacaoFiscalExclusiva(ocupado, [&] { ++limpezas; },
                                                 [&] {
                                                     // The caller's own flag is true while the action
                                                     // runs, so a second call made from inside it with
                                                     // the same flag would be refused.
                                                     EXPECT_TRUE(ocupado);
                                                     throw EDocumentoFiscal(QStringLiteral("x"));
                                                 }),
                 EDocumentoFiscal);
    EXPECT_FALSE(ocupado);
    // The count spans both calls above: the refused one and the one whose action threw account for
    // a single cleanup between them.
    EXPECT_EQ(limpezas, 1);
    EXPECT_RECUSA(ValidarOperacaoLegadaPermitida(true, false, {}), EInvalidOpException,
                  "Venda comercial persistida: utilize o fluxo fiscal persistido. As rotinas antigas nao podem alterar "
                  "este documento.");
    bool processando = false;
    // Nothing is being processed, so the refusal comes from the differing terminals, 2 and 3.
    EXPECT_RECUSA((void)ExecutarProcessamentoNFCeDoTerminal(processando, false, 2, 3, [] { return TResultadoProcessamentoNFCe{}; }),
                  EDocumentoFiscal, "Emissao comercial pertence a outro terminal");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// Each case records the steps as words and compares the whole line, so a missing, extra or
// misplaced step fails. In all three cases the cleanup comes last, whether the review is saved or
// refused.
TEST(RevisaoTotaisLegados, SoRevisaSemProtocoloDepoisDe217ELimpaSempre) {
    const struct {
        const char* Caso;
        TTipoRetornoFiscal Tipo;
        int CStat;
        const char* Erro;
        const char* Passos;
    } casos[] = {
        {"217", rfNaoLocalizado, 217, "", "conferir carregar consultar revisar gravar:R aoGravar limpar"},
        {"autorizada", rfAutorizado, 100, "SEFAZ confirmou autorizacao; XML preservado sem revisao",
         "conferir carregar consultar confirmada limpar"},
        {"inconclusiva", rfDesconhecido, 0, "Consulta fiscal inconclusiva para revisao; preserve o XML original",
         "conferir carregar consultar limpar"},
    };
    for (const auto& c : casos) {
        QStringList passos;
        bool ocupado = false;
        TOperacoesRevisaoTotaisLegados op{[&] { passos << "conferir"; },
                                          [&] {
                                              // The busy flag must be set by the time the coupon
                                              // is loaded, so no other operation sharing it can
                                              // start in between.
                                              EXPECT_TRUE(ocupado);
                                              passos << "carregar";
                                          },
                                          [&] {
                                              passos << "consultar";
                                              TRetornoFiscal r;
                                              r.Tipo = c.Tipo;
                                              r.CStat = c.CStat;
                                              return r;
                                          },
                                          [&] {
                                              passos << "revisar";
                                              // The marker "R" has to reappear in "gravar:R",
                                              // which proves that the text saved is the one the
                                              // review returned.
                                              return QStringLiteral("R");
                                          },
                                          [&](const QString& x) { passos << QStringLiteral("gravar:") + x; },
                                          [&] { passos << "aoGravar"; }, [&] { passos << "confirmada"; },
                                          [&] { passos << "limpar"; }};
        TCupomLegadoConsulta cupom;
        EXPECT_EQ(Falha([&] { ExecutarRevisaoTotaisLegados(cupom, ocupado, op); }), QString::fromUtf8(c.Erro)) << c.Caso;
        EXPECT_EQ(passos.join(u' '), QString::fromLatin1(c.Passos)) << c.Caso;
        EXPECT_FALSE(ocupado);
        // A coupon with a protocol is left alone without an error: no step runs, not even the
        // check or the cleanup.
        cupom.Protocolo = QStringLiteral("135260000000001");
        passos.clear();
        ExecutarRevisaoTotaisLegados(cupom, ocupado, op);
        EXPECT_TRUE(passos.isEmpty());
    }
    bool ocupado = true;
    // The operations are passed empty, so the busy refusal must come before any of them is used.
    EXPECT_RECUSA(ExecutarRevisaoTotaisLegados({}, ocupado, {}), EInvalidOpException,
                  "Aguarde o processamento fiscal em andamento");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
