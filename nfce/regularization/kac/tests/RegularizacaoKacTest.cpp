// The voiding XML and the cancellation-by-substitution event over the real
// NF-e component, signed with the shop's test certificate and sent over TLS
// to the SEFAZ simulator.
#include <gtest/gtest.h>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/regularization/kac/CancelamentoSubstituicaoKac.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "nfce/regularization/kac/RegularizacaoKacNFe.h"
#include "testsupport/TesteUtil.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

// The Classificacao test writes these same digits into its hand-made reply, so the two must change
// together for the reply to keep describing this issuer.
const QString kCNPJ = QStringLiteral("11222333000181");

class RegularizacaoKac : public ::testing::Test {
protected:
    void SetUp() override {
        // Url names one service, here the placeholder X. Dropping the last path segment and
        // putting the slash back turns "base/X" into "base/", the root the component is configured
        // with.
        ConfigurarComponenteRegularizacao(FNFe, FSefaz.Url(QStringLiteral("X")).section(u'/', 0, -2) + u'/');
    }

    int Pedidos(const char* servico) {
        // The count starts after the first three characters of the simulator's answer. toInt gives
        // 0 for text that is no number, so an unreadable answer looks like zero requests.
        return FSefaz.Comando(QStringLiteral("requisicoes=") + QString::fromLatin1(servico)).mid(3).toInt();
    }

    // The decision of a replaced Santa Catarina number, as the store loads it.
    static TPedidoInutilizacaoNFCe Pedido(int numero) {
        // Read once, so that both keys and Ano come from the same instant. Two readings around New
        // Year could put the keys and the request in different years.
        const QDateTime emissao = QDateTime::currentDateTime();
        TPedidoInutilizacaoNFCe p;
        p.IDOriginal = QStringLiteral("00000000-0000-0000-0000-000000000001");
        p.IDSubstituta = QStringLiteral("00000000-0000-0000-0000-000000000002");
        p.IDConsulta = QStringLiteral("00000000-0000-0000-0000-000000000003");
        p.CNPJ = kCNPJ;
        p.UF = QStringLiteral("SC");
        // The two keys differ in number, emission type and numeric code. Pedido(700) pairs a key
        // for number 700 with emission type 1 and a key for 701 with type 9, and Numero below must
        // stay equal to the number in the first one.
        p.ChaveOriginal = NFe::GerarChaveAcesso(42, kCNPJ, 1, emissao, numero, 1, 12345678, 65);
        p.ChaveSubstituta = NFe::GerarChaveAcesso(42, kCNPJ, 1, emissao, numero + 1, 9, 12345679, 65);
        p.Acao = AcaoInutilizar;
        p.Estado = EstadoDecisaoNumeracao::Pendente;
        p.Justificativa = QString(JustificativaInutilizacaoDecidida);
        p.Ambiente = 2;
        p.Ano = emissao.date().year();
        p.Serie = 1;
        p.Numero = numero;
        return p;
    }

    // Declared before FNFe, so it is destroyed after it: the simulator outlives the component that
    // was given its address.
    TSimuladorSefaz FSefaz;
    TKacNFe FNFe;
};

TEST_F(RegularizacaoKac, InutilizacaoPreparadaEnviadaComoPersistida) {
    TRegularizacaoKacNFe gateway(FNFe);
    TPedidoInutilizacaoNFCe p = Pedido(700);
    // The ampersand is the point of this text: it must be escaped for XML, and it must still match
    // the request when the stored XML is checked against it.
    p.Justificativa = QStringLiteral("Numeracao normal & substituida em contingencia");
    p.XMLPreparado = gateway.PrepararInutilizacao(p);
    // Escaped once by the writer; the stored XML still proves the request.
    EXPECT_TRUE(p.XMLPreparado.contains(QStringLiteral("normal &amp; substituida")));
    // Would appear if text that was already escaped went through the writer a second time.
    EXPECT_FALSE(p.XMLPreparado.contains(QStringLiteral("&amp;amp;")));
    p.Estado = EstadoDecisaoNumeracao::Preparado;
    // Has no expectation around it because it reports a mismatch by throwing, and an exception
    // that leaves the test body fails the test.
    gateway.ValidarInutilizacao(p);

    TRetornoInutilizacaoNFCe r = gateway.TransmitirInutilizacao(p);
    EXPECT_EQ(r.Tipo, riHomologado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.CStat, 102);
    EXPECT_EQ(r.Protocolo.size(), 15);
    EXPECT_EQ(r.NumeroInicial, 700);
    // Stays false on an approval too. In the Classificacao table the flag is true just for the
    // explicit rejection, so it cannot be read as "the reply matched".
    EXPECT_FALSE(r.IdentidadeCorrelacionada);
    // Sent again (an open outcome repeated): the earlier voiding comes back.
    p.Estado = EstadoDecisaoNumeracao::Desconhecido;
    // The authority answers 563 this time instead of 102, yet the result is still riHomologado and
    // carries the first protocol. A repeat after a lost answer therefore ends in the same place as
    // the first send.
    const TRetornoInutilizacaoNFCe repetida = gateway.TransmitirInutilizacao(p);
    EXPECT_EQ(repetida.Tipo, riHomologado);
    EXPECT_EQ(repetida.CStat, 563);
    EXPECT_EQ(repetida.Protocolo, r.Protocolo);
    EXPECT_EQ(Pedidos("inutilizacao"), 2);

    // One character changed in the stored XML stops the send.
    TPedidoInutilizacaoNFCe alterado = p;
    // Only the justification in the XML changes, while the Justificativa field keeps the old word,
    // so the two no longer agree.
    alterado.XMLPreparado.replace(QStringLiteral("substituida"), QStringLiteral("substituido"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)gateway.TransmitirInutilizacao(alterado); }),
              QStringLiteral("XML preparado diverge da identidade da inutilizacao"));
    // Still 2: the comparison throws before anything reaches the simulator.
    EXPECT_EQ(Pedidos("inutilizacao"), 2);
}

// Calls the XML builder directly. Each case starts from a new Pedido(710), so one altered field
// alone explains the message.
TEST_F(RegularizacaoKac, IdentidadeDaInutilizacao) {
    TPedidoInutilizacaoNFCe p = Pedido(710);
    // The original's place now holds the key for 711 with emission type 9, while Numero is still
    // 710.
    std::swap(p.ChaveOriginal, p.ChaveSubstituta);
    EXPECT_EQ(MensagemDaFalha([&] { (void)PrepararXMLInutilizacao(FNFe, p, QDateTime::currentDateTime()); }),
              QStringLiteral("Numeracao nao representa a chave normal original"));
    p = Pedido(710);
    // The keys still begin with 42, but the failure reported is the missing rule for the UF.
    p.UF = QStringLiteral("RJ");
    EXPECT_EQ(MensagemDaFalha([&] { (void)PrepararXMLInutilizacao(FNFe, p, QDateTime::currentDateTime()); }),
              QStringLiteral("UF sem regra de inutilizacao verificada neste PDV"));
    p = Pedido(710);
    // U+0001 is not allowed in XML 1.0 even when escaped, so the text must be refused. The escape
    // ends at the "u" because that is no hex digit; a following word that began with a to f would
    // be swallowed into it.
    p.Justificativa = QStringLiteral("Numeracao sem\x01uso no PDV");
    EXPECT_EQ(MensagemDaFalha([&] { (void)PrepararXMLInutilizacao(FNFe, p, QDateTime::currentDateTime()); }),
              QStringLiteral("Justificativa possui caractere invalido para XML"));
}

// Uses no fixture: interpreting a reply needs only the context and the text, without component or
// simulator.
TEST(RetornoInutilizacao, Classificacao) {
    // Agrees with the reply below field by field: SC is 42 there, the year 2026 is written 26, and
    // the range 700 to 700 is a single number.
    TContextoRetornoInutilizacao c{kCNPJ, QStringLiteral("SC"), QStringLiteral("<inutNFe/>"), 2, 2026, 1, 700, 700};
    const auto resposta = [](int cstat, const QString& protocolo, bool faixa, const char* cuf = "42") {
        // The first arg fills %1. The call with three strings then fills %2 to %4 in one pass, so
        // inserted text is not searched for placeholders.
        return QStringLiteral("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
                              "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><cStat>%1</cStat><xMotivo>Motivo</xMotivo>"
                              "<cUF>%2</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>%3"
                              "<dhRecbto>2026-12-27T10:00:00-03:00</dhRecbto><nProt>%4</nProt></infInut></retInutNFe>")
            .arg(cstat)
            .arg(QString::fromLatin1(cuf),
                 faixa ? QStringLiteral("<nNFIni>700</nNFIni><nNFFin>700</nNFFin>") : QString(), protocolo);
    };
    // With code 102, a protocol of 15 digits is accepted and one of 16 is not; the 17 digits in
    // the 563 row pass. A 102 without the number range, or with state 35 against SC, stays unknown
    // instead of becoming a rejection, because neither shows that this number was voided.
    const struct {
        QString xml;
        bool mesmaTentativa;
        TTipoRetornoInutilizacao tipo;
        // True only for the 241 row, which has neither protocol nor range and is read as the
        // answer to the same attempt.
        bool correlacionada;
    } casos[] = {
        {resposta(102, QStringLiteral("142260000000123"), true), true, riHomologado, false},
        {resposta(102, QStringLiteral("1422600000001234"), true), true, riDesconhecido, false},
        {resposta(563, QStringLiteral("14226000000012345"), true), false, riHomologado, false},
        {resposta(241, QStringLiteral(""), false), true, riRejeitado, true},
        {resposta(102, QStringLiteral("142260000000123"), false), false, riDesconhecido, false},
        {resposta(102, QStringLiteral("142260000000123"), true, "35"), true, riDesconhecido, false},
        {QStringLiteral("<procInutNFe versao=\"4.00\"><inutNFe/>") + resposta(102, QStringLiteral("142260000000123"), true) +
             QStringLiteral("</procInutNFe>"),
         true, riHomologado, false},
        {QStringLiteral("<html>erro 500</html>"), true, riDesconhecido, false},
    };
    for (const auto& caso : casos) {
        const TRetornoInutilizacaoNFCe r = InterpretarRetornoInutilizacao(c, caso.xml, caso.mesmaTentativa);
        EXPECT_EQ(r.Tipo, caso.tipo) << caso.xml.toStdString();
        EXPECT_EQ(r.IdentidadeCorrelacionada, caso.correlacionada) << caso.xml.toStdString();
        // The raw reply is kept for every row, even the HTML page that cannot be interpreted.
        EXPECT_EQ(r.XML, caso.xml);
    }
}

TEST_F(RegularizacaoKac, CancelamentoPorSubstituicao) {
    // A normal NFC-e and its offline substitute, both authorised at the authority.
    TNFCeSimulada original;
    original.Numero = 801;
    TNFCeSimulada substituta;
    substituta.Numero = 802;
    substituta.TpEmis = 9;
    substituta.Emissao = QDateTime::currentDateTimeUtc().addSecs(-600);
    // Signs the note and posts it straight to the simulator without going through FNFe, then
    // returns the key with the protocol found in the reply.
    const auto autorizar = [&](const TNFCeSimulada& nota) {
        const TDocumentoAssinado d = NFCeAssinada(nota);
        const QByteArray r = SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({d.Xml})),
                                                 FSefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        return std::pair{d.Chave, QString::fromUtf8(ValorXml(r, "nProt"))};
    };
    const auto [chaveOriginal, protocolo] = autorizar(original);
    const auto [chaveSubstituta, protocoloSubstituta] = autorizar(substituta);
    // Fatal checks, since the event below is built from this protocol and these keys.
    ASSERT_EQ(protocolo.size(), 15);
    ASSERT_EQ(protocoloSubstituta.size(), 15);

    TDadosCancelamentoSubstituicao d;
    d.IDOriginal = QStringLiteral("O");
    d.IDSubstituta = QStringLiteral("S");
    d.CNPJ = kCNPJ;
    d.ChaveOriginal = chaveOriginal;
    d.ChaveSubstituta = chaveSubstituta;
    d.ProtocoloOriginal = protocolo;
    d.Justificativa = QString(JustificativaCancelamentoSubstituicao);
    d.Estado = EstadoCancelamentoSubstituicao::Solicitado;
    d.Ambiente = 2;
    d.TipoEvento = TipoEventoCancelamentoSubstituicao;
    d.Sequencia = 1;
    d.DataEvento = QDateTime::currentDateTime().addSecs(-5);

    // The 21 characters of the version are what is refused: the same d passes below with the 9 of
    // KestroPDV.
    EXPECT_EQ(MensagemDaFalha([&] { (void)PrepararEventoCancelamentoSubstituicao(FNFe, d, QString(21, u'K')); }),
              QStringLiteral("Protocolo, justificativa ou versao do cancelamento invalidos"));
    TDadosCancelamentoSubstituicao trocada = d;
    std::swap(trocada.ChaveOriginal, trocada.ChaveSubstituta);
    EXPECT_EQ(MensagemDaFalha([&] { (void)PrepararEventoCancelamentoSubstituicao(FNFe, trocada, QStringLiteral("KestroPDV")); }),
              QStringLiteral("Chaves nao representam original normal e substituta NFC-e offline do emitente"));

    // Only an envelope of one event is signed.
    const QString montado = MontarEventoCancelamentoSubstituicao(FNFe, d, QStringLiteral("KestroPDV"));
    // Cuts out the event from its opening tag to the end of its closing tag, whose length is the
    // 9, and inserts it again right after itself. The envelope then holds two identical events.
    const qsizetype inicio = montado.indexOf(QStringLiteral("<evento"));
    const qsizetype fim = montado.indexOf(QStringLiteral("</evento>")) + 9;
    const QString dois = montado.left(fim) + montado.mid(inicio, fim - inicio) + montado.mid(fim);
    EXPECT_EQ(MensagemDaFalha([&] { (void)AssinarEnvelopeEvento(FNFe, dois, NFe::schCancSubst); }),
              QStringLiteral("Assinatura exige envelope com um unico evento"));

    TRegularizacaoKacNFe gateway(FNFe);
    d.XMLPreparado = gateway.PrepararCancelamento(d);
    d.Estado = EstadoCancelamentoSubstituicao::Preparado;
    // PrepararCancelamento takes no version argument, so the gateway supplies this one itself.
    EXPECT_TRUE(d.XMLPreparado.contains(QStringLiteral("<verAplic>KestroPDV</verAplic>")));
    gateway.ValidarCancelamento(d);
    TDadosCancelamentoSubstituicao outraReferencia = d;
    // Only the field changes. The stored XML still refers to the key of number 802, which is how
    // the mismatch shows.
    outraReferencia.ChaveSubstituta = chaveOriginal;
    EXPECT_EQ(MensagemDaFalha([&] { gateway.ValidarCancelamento(outraReferencia); }),
              QStringLiteral("XML preparado diverge da solicitacao persistida"));

    const TRetornoCancelamentoSubstituicao r = gateway.TransmitirCancelamento(d);
    EXPECT_EQ(r.Tipo, rcConfirmado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.CStat, 135);
    EXPECT_EQ(r.Chave, chaveOriginal);
    EXPECT_EQ(r.TipoEvento, TipoEventoCancelamentoSubstituicao);
    // The same event again: 573 decides nothing.
    const TRetornoCancelamentoSubstituicao duplicado = gateway.TransmitirCancelamento(d);
    EXPECT_EQ(duplicado.Tipo, rcDesconhecido);
    EXPECT_EQ(duplicado.CStat, 573);
    // The query finds the registered event.
    const TRetornoCancelamentoSubstituicao consultado = gateway.ConsultarCancelamento(d);
    EXPECT_EQ(consultado.Tipo, rcConfirmado) << consultado.Mensagem.toStdString();
    EXPECT_EQ(consultado.Protocolo, r.Protocolo);
    // The two transmissions; the query is not counted under this service.
    EXPECT_EQ(Pedidos("evento"), 2);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
