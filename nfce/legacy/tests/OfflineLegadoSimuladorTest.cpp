// The legacy offline step against the SEFAZ simulator: a coupon issued
// offline by the older design is queried, sent once and authorised, its
// coupon row completed; the queue then comes back empty and the cursor
// starts again.
#include "nfce/legacy/tests/FixtureLegado.h"

#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::AmbienteFiscalTeste;
using Kestro::Teste::TerminalFiscalTeste;

// Here the gateway is built on the simulator, unlike the test below, which uses the fixture's own.
// A single document supplies the key and XML of the coupon row, so the row, the simulator's count
// and the callback can all be matched on x.Chave.
TEST_F(FixtureLegado, PassoOfflineLegadoAutorizaOCupomComUmSoEnvio) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    QString url = sefaz.Url(QStringLiteral("X"));
    // This cuts as many characters as "X.asmx" has without looking at them, so the base address is
    // right only while Url ends in the service name plus that suffix.
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::TOpcoesGatewaySimulador opcoes;
    opcoes.UrlBase = url;
    auto gateway = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(opcoes);

    const TDocumentoFiscal d = DocumentoOffline(731);
    const TXMLPreparadoFiscal x = gateway->Preparar(d);
    const TCupomTeste cupom = Cupom({.Emissao = TextoDataEmissaoExata(d.Emissao), .Chave = x.Chave, .XML = x.XML});

    QStringList autorizacoes;
    int limpezas = 0;
    TExecutorOfflineLegado passo({[] { return CNPJFiscalTeste; }, [] { return AmbienteFiscalTeste; }, gateway,
                                  [&](const TDocumentoFiscal& doc, const TRetornoFiscal& r) {
                                      // An ASSERT inside this lambda leaves only the lambda. If it
                                      // fails, the key is not added to autorizacoes and the pass
                                      // itself goes on.
                                      ASSERT_TRUE(r.XML.contains(QStringLiteral("<nProt>") + r.Protocolo));
                                      autorizacoes << doc.Chave;
                                  },
                                  [](const TDocumentoFiscal&, Currency total) {
                                      ASSERT_EQ(total, Currency::FromString(QStringLiteral("12.50")));
                                  },
                                  [&] { ++limpezas; }});
    // The pass reports through its returned text, and an empty one is expected even when a coupon
    // was authorised.
    EXPECT_EQ(passo.ProcessarLegado(FConexao, TerminalFiscalTeste, {}), QString());
    EXPECT_EQ(autorizacoes, QStringList{x.Chave});
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(x.Chave), 1);
    EXPECT_EQ(Coluna("DFE_STATUS", "TB_CUPOM", x.Chave).ComoInteiro(), 100);
    EXPECT_FALSE(Coluna("DFE_PROTOCOLO", "TB_CUPOM", x.Chave).ComoTexto().isEmpty());
    EXPECT_TRUE(Coluna("DFE_XML", "TB_CUPOM", x.Chave).ComoTexto().startsWith(QStringLiteral("<nfeProc")));
    // The cursor is compared as text with the emission stored in the row, so both must keep the
    // same format and precision.
    EXPECT_EQ(passo.UltimaEmissaoLegada(), cupom.Emissao);
    EXPECT_EQ(limpezas, 2);

    // Authorised: out of the queue; the empty pass clears the cursor and sends nothing.
    const int antes = sefaz.Requisicoes();
    // The same executor is used again because the cursor lives in it. The total request count is
    // compared, so a mere query would show up as well as a send.
    EXPECT_EQ(passo.ProcessarLegado(FConexao, TerminalFiscalTeste, {}), QString());
    EXPECT_TRUE(passo.UltimaEmissaoLegada().isEmpty());
    EXPECT_EQ(sefaz.Requisicoes(), antes);
}

// Covers three ways a pass ends without contacting the authority: no issuer CNPJ, a coupon with
// empty XML, and a connection that already has a transaction open.
TEST_F(FixtureLegado, PassoOfflineLegadoSemCNPJNaoLeAFilaEUmCupomSemXMLSoMoveOCursor) {
    Cupom({.Chave = ChaveOffline(741), .XML = QStringLiteral("")});
    int limpezas = 0;
    TDependenciasOfflineLegado dep{[] { return QString(); }, [] { return AmbienteFiscalTeste; }, FGateway,
                                   [](const TDocumentoFiscal&, const TRetornoFiscal&) {},
                                   [](const TDocumentoFiscal&, Currency) {}, [&] { ++limpezas; }};
    TExecutorOfflineLegado semCNPJ(dep);
    EXPECT_EQ(semCNPJ.ProcessarLegado(FConexao, TerminalFiscalTeste, {}), QString());
    EXPECT_EQ(limpezas, 0);
    // The executor built earlier is left alone. A second one is built from the changed
    // dependencies, so its cursor starts fresh.
    dep.CNPJEmitente = [] { return CNPJFiscalTeste; };
    TExecutorOfflineLegado passo(dep);
    EXPECT_EQ(passo.ProcessarLegado(FConexao, TerminalFiscalTeste, {}), QString());
    // The coupon was created without an emission, so this is the fixture's value. Its four
    // decimals are finer than the milliseconds a QDateTime holds, which is why the cursor has to
    // stay text.
    EXPECT_EQ(passo.UltimaEmissaoLegada(), QStringLiteral("2026-12-21 14:05:09.1235"));
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
    // The unit of work stays open to the end of the test, so the next pass meets a connection in a
    // transaction and must refuse it.
    Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
    EXPECT_RECUSA((void)passo.ProcessarLegado(FConexao, TerminalFiscalTeste, {}), EReservaFiscal,
                  "Fila legada exige conexao sem transacao");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
