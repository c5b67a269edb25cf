// The status query of a historic NFC-e: journaled before the call under a
// 120 s reservation, one live reservation per order, late answers kept
// beside their row, the rate guard counting the key's queries; and the
// reading of the authority's answers.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using namespace Fiscal;
using ConsultaHistorica = FixtureHistorico;

// The real reader, with its classification replaced for one answer.
class TLeitorAdulterado final : public ILeitorConsultaHistorica {
public:
    // Keeps the rest of what the real reader found and changes only two fields. The pair does not
    // fit together: in the cases below chNaoLocalizada comes with 217, not 215.
    TRetornoConsultaHistorica Interpretar(const TPedidoCancelamentoHistorico& p, const QString& xml) override {
        TRetornoConsultaHistorica r = TLeitorConsultaHistoricaKac().Interpretar(p, xml);
        r.Situacao = chNaoLocalizada;
        r.CStat = 215;
        return r;
    }
};

// The identity given by the caller is also the row's ID, which is how a repeated attempt, a late
// answer and a repeated conclusion all find their row again.
TEST_F(ConsultaHistorica, UmaReservaVivaPorPedidoEVersoesDepoisDeExpirar) {
    const TCupomHistorico c = Cupom();
    const QString pedido = Pedido(c);
    TProcessarConsultaHistorica consulta(FConsultas, FGatewayConsulta, FLeitorConsulta);

    // A run that crashed after reserving: the next makes no call while it lives.
    const TConsultaHistorica presa = FConsultas->Reservar(pedido, NovaIdentidade(), 120);
    // Nova tells the caller whether the reservation is its own to use. It is false when a live row
    // of another run is handed back, and then no call may be made.
    EXPECT_TRUE(presa.Nova);
    EXPECT_EQ(presa.Estado, QStringLiteral("RESERVADA"));
    // Only the difference from this count is checked, so requests made while the coupon was
    // prepared do not matter.
    const int antes = Requisicoes("consulta");
    const TConsultaHistorica viva = consulta.Executar(pedido, NovaIdentidade());
    EXPECT_FALSE(viva.Nova);
    EXPECT_EQ(viva.ID, presa.ID);
    EXPECT_EQ(Requisicoes("consulta"), antes);
    // The same attempt again is the same row.
    EXPECT_EQ(FConsultas->Reservar(pedido, presa.ID.toLower(), 120).ID, presa.ID);

    // Makes the reservation run out at once, without waiting the 120 seconds.
    Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_CONS"));
    const TConsultaHistorica r = consulta.Executar(pedido, NovaIdentidade());
    EXPECT_EQ(Requisicoes("consulta"), antes + 1);
    // The new attempt is the order's second row; the expired one is kept beside it and not reused.
    EXPECT_EQ(r.Versao, 2);
    EXPECT_EQ(r.Estado, QStringLiteral("RESPONDIDA"));
    EXPECT_EQ(r.Situacao, chAutorizacaoInformada) << r.Erro.toStdString();
    EXPECT_EQ(r.CStat, 100);
    EXPECT_EQ(r.Protocolo, c.Protocolo);
    // Marked by the run that took its place, since the crashed one never came back to close it.
    EXPECT_EQ(FConsultas->Carregar(presa.ID).Estado, QStringLiteral("EXPIRADA"));
    // Read again from the stored answer, not from the object returned by the call.
    EXPECT_EQ(FConsultas->ObterRetorno(r.ID, FLeitorConsulta.get()).Protocolo, c.Protocolo);

    // The answer of the expired run arrives late: kept once, nothing else changes.
    const TConsultaHistorica tardia = FConsultas->Concluir(presa.ID, r.XML, FLeitorConsulta.get(), {});
    // The late 100 goes into CStatTardio only. State and classification stay as they were, so an
    // answer that comes after expiry cannot pass for the result of the order's current query.
    EXPECT_EQ(tardia.Estado, QStringLiteral("EXPIRADA"));
    EXPECT_EQ(tardia.CStatTardio, 100);
    EXPECT_EQ(tardia.Situacao, chIndefinida);
    // The time of the first late answer survives the repetition.
    EXPECT_EQ(FConsultas->Concluir(presa.ID, r.XML, FLeitorConsulta.get(), {}).TardiaEm, tardia.TardiaEm);
    // An empty answer is an answer too, and it differs from the one already kept.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Concluir(presa.ID, QString(), FLeitorConsulta.get(), {}); }),
              QStringLiteral("Consulta ja possui outra resposta tardia"));
    // A concluded row takes the same answer again and no other.
    EXPECT_EQ(FConsultas->Concluir(r.ID, r.XML, FLeitorConsulta.get(), {}).XMLHash, r.XMLHash);
    // The same rule for a row concluded in time, with a message of its own.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Concluir(r.ID, QString(), FLeitorConsulta.get(), {}); }),
              QStringLiteral("Tentativa ja tem outro retorno"));
}

TEST_F(ConsultaHistorica, Recusas) {
    const QString pedido = Pedido(Cupom());
    const QString outro = Pedido(Cupom());
    const QString prazo = QStringLiteral("Prazo de consulta invalido");
    // 29 and 3601 lie one second outside the limits: 30 is accepted below, and 3600 is not refused
    // for its length.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Reservar(pedido, NovaIdentidade(), 29); }), prazo);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Reservar(pedido, NovaIdentidade(), 3601); }), prazo);
    // The deadline is valid here, so the refusal comes from the identity alone.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Reservar(pedido, QStringLiteral("x"), 30); }),
              QStringLiteral("Identidade de consulta invalida"));
    const TConsultaHistorica r = FConsultas->Reservar(pedido, NovaIdentidade(), 30);
    // An identity stays tied to the order that first used it and cannot be carried over to another
    // one.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Reservar(outro, r.ID, 3600); }),
              QStringLiteral("Tentativa pertence a outro pedido"));

    // A reader that claims an absence the answer does not show: nothing recorded.
    TLeitorAdulterado adulterado;
    // The reader's word is not enough: a claimed absence is checked against the status code before
    // anything is written.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Concluir(r.ID, QStringLiteral("<x/>"), &adulterado, {}); }),
              QStringLiteral("Ausencia sem retorno correspondente"));
    // Because the row is still reserved, the conclusion that follows can use it.
    EXPECT_EQ(FConsultas->Carregar(r.ID).Estado, QStringLiteral("RESERVADA"));
    // A failed call is an undetermined answer with its reason.
    const TConsultaHistorica falha =
        FConsultas->Concluir(r.ID, QString(), FLeitorConsulta.get(), QStringLiteral("EKacNFeException: sem rede"));
    // The empty answer has nothing to classify; what is kept is the reason the caller gave.
    EXPECT_EQ(falha.Situacao, chIndefinida);
    EXPECT_EQ(falha.Erro, QStringLiteral("EKacNFeException: sem rede"));

    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_HIST_CONS set RESULTADO = 'OUTRA' where ID = :I"), {{"I", r.ID}});
    // An unknown result in the row is refused on loading and not read as undetermined.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FConsultas->Carregar(r.ID); }),
              QStringLiteral("Contexto de consulta historica inconsistente"));

    // The component of another environment does not query this order.
    FNFe.Configuracoes().WebServices().Ambiente = NFe::taProducao;
    // The gateway compares its component's environment with the order's, and the refusal comes
    // from Validar, before any query is sent.
    EXPECT_EQ(MensagemDaFalha([&] { FGatewayConsulta->Validar(FPedidos->Carregar(outro)); }),
              QStringLiteral("Consulta historica pertence a outro contexto fiscal"));
}

TEST_F(ConsultaHistorica, LimiteDeConsultasDaChave) {
    const QString pedido = Pedido(Cupom());
    // Each reservation is concluded before the next. Left open, it would be handed back as the
    // live one, and the loop would end with a single row. The failed queries count towards the
    // limit as well.
    for (int i = 0; i < 8; ++i) {
        const TConsultaHistorica r = FConsultas->Reservar(pedido, NovaIdentidade(), 120);
        (void)FConsultas->Concluir(r.ID, QString(), FLeitorConsulta.get(), QStringLiteral("sem resposta"));
    }
    // The ninth query of the hour waits, and nothing is written.
    try {
        (void)FConsultas->Reservar(pedido, NovaIdentidade(), 120);
        // Reached only if the ninth reservation goes through; an exception of another type passes
        // the catch and fails the test too.
        ADD_FAILURE() << "nona consulta reservada";
    } catch (const EComunicacaoFiscalAdiada& e) {
        // The exception tells the caller how long to wait, so it must be more than zero.
        EXPECT_GT(e.Segundos(), 0);
    }
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST_CONS")), 8);
}

TEST_F(ConsultaHistorica, DocumentoDesconhecidoDaSefaz) {
    TOpcoesCupomHistorico so;
    // The coupon exists in the database, but the authority has no authorization for it.
    so.Autorizar = false;
    const QString pedido = Pedido(Cupom(so));
    const TConsultaHistorica r =
        TProcessarConsultaHistorica(FConsultas, FGatewayConsulta, FLeitorConsulta).Executar(pedido, NovaIdentidade());
    // An absence the answer does show, with 217, in contrast to the altered reader above.
    EXPECT_EQ(r.Situacao, chNaoLocalizada);
    EXPECT_EQ(r.CStat, 217);
}

TEST(LeitorConsultaHistorica, ClassificaAResposta) {
    // Only key and environment are filled in: the order gives the reader these to compare with the
    // answer.
    TPedidoCancelamentoHistorico p;
    p.Origem.Chave = QStringLiteral("35260111222333000181650010000000011000000010");
    p.Origem.Ambiente = 2;
    // Builds an answer around one status, used for the query and for the protocol inside it.
    // Without a protocol the protNFe group is left out; without a key the order's own is used.
    const auto resposta = [&](const QString& cstat, const QString& protocolo, const QString& chave = {}) {
        const QString k = chave.isEmpty() ? p.Origem.Chave : chave;
        QString x = QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                   "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>%1</cStat><xMotivo>x</xMotivo>"
                                   "<cUF>35</cUF><dhRecbto>2026-01-10T10:00:00-03:00</dhRecbto><chNFe>%2</chNFe>")
                        .arg(cstat, k);
        if (!protocolo.isEmpty())
            x += QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>%1"
                                "</chNFe><dhRecbto>2026-01-10T10:00:00-03:00</dhRecbto><nProt>%2</nProt><cStat>%3"
                                "</cStat><xMotivo>x</xMotivo></infProt></protNFe>")
                     .arg(k, protocolo, cstat);
        return x + QStringLiteral("</retConsSitNFe>");
    };
    // Status 100 or 150 counts as authorized only with a protocol of 15 or 17 digits: with 16, or
    // with none, the answer is undetermined though its code is kept. The replacements for layout
    // 3.10 and for the missing version touch only the outer element, since in protNFe the version
    // is followed by infProt and not by tpAmb.
    const struct {
        const char* Caso;
        QString XML;
        TSituacaoConsultaHistorica Situacao;
        // Zero is expected where the answer as a whole is not accepted: another key, another or no
        // layout version, empty or unreadable. Status 656 is undetermined as well, but it keeps
        // its code.
        int CStat;
        // Filled only for the authorized cases; the cancelled answer contains a protocol too, yet
        // the reader does not hand it on.
        const char* Protocolo;
    } casos[] = {
        {"100", resposta("100", "135260000000001"), chAutorizacaoInformada, 100, "135260000000001"},
        {"150 de 17", resposta("150", "13526000000000001"), chAutorizacaoInformada, 150, "13526000000000001"},
        {"16 digitos", resposta("100", "1352600000000001"), chIndefinida, 100, ""},
        {"sem protocolo", resposta("100", {}), chIndefinida, 100, ""},
        {"cancelada", resposta("101", "135260000000001"), chCancelamentoInformado, 101, ""},
        {"nao localizada", resposta("217", {}), chNaoLocalizada, 217, ""},
        {"outra chave", resposta("100", "135260000000001", QString(44, u'3')), chIndefinida, 0, ""},
        {"656", resposta("656", {}), chIndefinida, 656, ""},
        {"leiaute 3.10", resposta("100", "135260000000001").replace(QStringLiteral("\" versao=\"4.00\"><tpAmb>"),
                                                                   QStringLiteral("\" versao=\"3.10\"><tpAmb>")),
         chIndefinida, 0, ""},
        {"sem versao", resposta("101", "135260000000001").replace(QStringLiteral(" versao=\"4.00\"><tpAmb>"),
                                                                 QStringLiteral("><tpAmb>")),
         chIndefinida, 0, ""},
        {"vazia", {}, chIndefinida, 0, ""},
        {"ilegivel", QStringLiteral("<retConsSitNFe>"), chIndefinida, 0, ""},
    };
    // One reader serves all the cases, so nothing may remain in it from one answer to the next.
    TLeitorConsultaHistoricaKac leitor;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        const TRetornoConsultaHistorica r = leitor.Interpretar(p, c.XML);
        EXPECT_EQ(r.Situacao, c.Situacao);
        EXPECT_EQ(r.CStat, c.CStat);
        EXPECT_EQ(r.Protocolo, QString::fromLatin1(c.Protocolo));
        // The text is kept exactly as received, even when it is empty or cannot be read.
        EXPECT_EQ(r.XML, c.XML);
    }
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
