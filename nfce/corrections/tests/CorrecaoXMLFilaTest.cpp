// The corrected XML of a rejected NFC-e on the NF-e component, and the
// queue's automatic steps that use it, over a real database, the real
// emission step and the SEFAZ simulator: the stored XML is proven first,
// only the allowed part changes, the result is signed and valid, and the
// component holds afterwards what it held before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <memory>
#include <vector>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/PreparacaoXMLCorrigido.h"
#include "nfce/corrections/tests/FixtureVendaSimulador.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;

namespace {

using Kestro::Teste::MensagemDaFalha;

class CorrecaoXMLFila : public Kestro::PDV::Fiscal::Teste::FixtureVendaSimulador {
protected:
    TDocumentoFiscal Documento() { return TArmazenamentoFiscalFireDAC(FLoja.Conexao).CarregarDocumento(Doc("ID")); }
    // A sale the simulator rejected 704: its clock ran 10 minutes ahead.
    void VendaRejeitada704(const QString& id) {
        FSefaz->AvancarRelogio(600);
        const TResultadoProcessamentoNFCe r = VenderEEmitir(id);
        ASSERT_EQ(Doc("CSTAT"), "704") << r.Mensagem.toStdString();
        ASSERT_EQ(Doc("ESTADO"), "REJEITADO");
        // Emitted two minutes ago: the stored XML signed again with that dhEmi.
        const QDateTime emissao = GravarXMLEmitidoAntes(Doc("XML_PREPARADO"), 120);
        ASSERT_EQ(DhEmi(Doc("XML_PREPARADO")),
                  emissao.toString(Qt::ISODate).left(19) + DhEmi(Doc("XML_PREPARADO")).mid(19));
    }
    QString DhEmi(const QString& xml) {
        return QRegularExpression(QStringLiteral("<dhEmi>([^<]+)</dhEmi>")).match(xml).captured(1);
    }
    TResultadoEtapaEmissaoFila RegularizarData(const QString& venda) {
        return Correcoes::RegularizarDataFiscalFila(FLoja.Conexao, FComponente, FLoja.Servico, FGateway, *FEmissao,
                                                    venda, QStringLiteral("FILA-TESTE"), 0);
    }
    // The rejected document's stored XML in a state of our choosing
    // (the signature no longer matches it, as after a lost correction).
    void Rejeitar(int cstat, const QString& xml) {
        Sql(QStringLiteral("delete from TB_PDV_FISCAL_IMPRESSAO"));
        Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REJEITADO', CSTAT = :S, XML_PREPARADO = :X, "
                           "XML_AUTORIZADO = null, PROTOCOLO = null, AUTORIZADO_EM = null"),
            {{"S", cstat}, {"X", xml}});
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO'"));
    }
};

TEST_F(CorrecaoXMLFila, RegularizacaoDaData704ReenviaComDataAtual) {
    EXPECT_FALSE(RegularizarData(QStringLiteral("SEM-704")).Tratada);
    VendaRejeitada704(QStringLiteral("VENDA-704"));
    const QString antes = Doc("XML_PREPARADO");
    const QString chave = Doc("CHAVE");
    FSefaz->AjustarRelogio(QDateTime::currentDateTime());

    const TResultadoEtapaEmissaoFila etapa = RegularizarData(QStringLiteral("VENDA-704"));
    ASSERT_TRUE(etapa.Tratada);
    EXPECT_EQ(etapa.Resultado.Situacao, pnAutorizada) << etapa.Resultado.Mensagem.toStdString();
    EXPECT_EQ(Doc("ESTADO"), "AUTORIZADO");
    EXPECT_EQ(Doc("CHAVE"), chave); // the same number and key
    EXPECT_NE(DhEmi(Doc("XML_AUTORIZADO")), DhEmi(antes));
    EXPECT_EQ(Contar("TB_PDV_FISCAL_CORRECAO",
                     "CSTAT_REJEICAO = 704 and OPERADOR = :O and HASH_ANTERIOR <> "
                     "HASH_CORRIGIDO",
                     {{"O", Vendas::Teste::Operador}}),
              1);
    // The authority asked first: a query before the new send.
    EXPECT_EQ(Contar("TB_PDV_FISCAL_TENTATIVA", "ACAO = 'CONSULTAR' and CSTAT = 217"), 1);
}

TEST_F(CorrecaoXMLFila, SegundaRegularizacao704VaiParaIntervencao) {
    VendaRejeitada704(QStringLiteral("VENDA-704B"));
    // The authority's clock still ahead: the re-dated NFC-e is rejected 704 again.
    const TResultadoEtapaEmissaoFila primeira = RegularizarData(QStringLiteral("VENDA-704B"));
    ASSERT_TRUE(primeira.Tratada);
    EXPECT_EQ(Doc("CSTAT"), "704");
    const TResultadoEtapaEmissaoFila segunda = RegularizarData(QStringLiteral("VENDA-704B"));
    ASSERT_TRUE(segunda.Tratada);
    EXPECT_EQ(segunda.Resultado.Situacao, pnIntervencao);
    EXPECT_EQ(segunda.Resultado.Mensagem,
              "A correcao anterior nao resolveu a rejeicao. Confira os totais na manutencao da NFC-e.");
    EXPECT_EQ(Contar("TB_PDV_FISCAL_CORRECAO"), 1);
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "INTERVENCAO");
}

TEST_F(CorrecaoXMLFila, RegrasDaPreparacaoDaData704) {
    VendaRejeitada704(QStringLiteral("VENDA-704C"));
    TDocumentoFiscal d = Documento();
    const Currency total = Currency::Parse(u"10.00");

    // Another month than the key's: never re-dated.
    TDocumentoFiscal outroMes = d;
    outroMes.Emissao = d.Emissao.addMonths(-1);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararRegularizacaoData704(&FComponente, outroMes, total); }),
              "Mudanca de mes exige regularizacao especifica; venda e pagamento preservados");
    TDocumentoFiscal offline = d;
    offline.TipoEmissao = TipoEmissaoOffline;
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararRegularizacaoData704(&FComponente, offline, total); }),
              "Regularizacao 704 exige NFC-e normal rejeitada e sem autorizacao");
    // The sale's total must be the document's.
    EXPECT_FALSE(MensagemDaFalha([&] {
                     (void)Correcoes::PrepararRegularizacaoData704(&FComponente, d, Currency::Parse(u"10.01"));
                 }).isEmpty());

    // Two documents on the component: refused; one: held again afterwards.
    FComponente.NotasFiscais().Clear();
    ASSERT_TRUE(FComponente.NotasFiscais().LoadFromString(d.XMLPreparado));
    ASSERT_TRUE(FComponente.NotasFiscais().LoadFromString(d.XMLPreparado));
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararRegularizacaoData704(&FComponente, d, total); }),
              "Regularizacao exige componente sem multiplas notas");
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 2);
    FComponente.NotasFiscais().Delete(1);
    const TXMLPreparadoFiscal r = Correcoes::PrepararRegularizacaoData704(&FComponente, d, total);
    EXPECT_EQ(r.Chave, d.Chave);
    EXPECT_NE(DhEmi(r.XML), DhEmi(d.XMLPreparado));
    EXPECT_TRUE(Correcoes::ConferirRegularizacaoData(d.XMLPreparado, r.XML, QDateTime::currentDateTime()).isValid());
    ASSERT_EQ(FComponente.NotasFiscais().Count(), 1);
    EXPECT_EQ(FComponente.NotasFiscais().Items(0).NumID(), d.Chave);
    EXPECT_EQ(FComponente.Configuracoes().Geral().FormaEmissao, NFe::teNormal);
}

TEST_F(CorrecaoXMLFila, RecalculoDosTotaisAssinaOXMLCorrigido) {
    const TResultadoProcessamentoNFCe emitida = VenderEEmitir(QStringLiteral("VENDA-TOTAIS"));
    ASSERT_EQ(emitida.Situacao, pnAutorizada) << emitida.Mensagem.toStdString();
    const QString original = Doc("XML_PREPARADO");
    const Currency total = Currency::Parse(u"10.00");
    FComponente.NotasFiscais().Clear();

    // The stored XML untouched: nothing to correct.
    Rejeitar(533, original);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararCorrecaoTotaisXML(&FComponente, Documento(), total); }),
              "Nao ha alteracao de somatorio para registrar");
    // Not a totals rejection, or a stored XML of another numeric code.
    Rejeitar(704, original);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararCorrecaoTotaisXML(&FComponente, Documento(), total); }),
              "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original");
    Rejeitar(533, original);
    TDocumentoFiscal outroCNF = Documento();
    outroCNF.CNF = outroCNF.CNF % 99999999 + 1;
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararCorrecaoTotaisXML(&FComponente, outroCNF, total); }),
              "XML original diverge da identidade ou assinatura registrada");

    // A product total the authority refused: recomputed from the items.
    QString errado = original;
    errado.replace(QRegularExpression(QStringLiteral("(<ICMSTot>.*?<vProd>)10\\.00(</vProd>)")),
                   QStringLiteral("\\110.10\\2"));
    ASSERT_NE(errado, original);
    Rejeitar(533, errado);
    const TDocumentoFiscal d = Documento();
    const TXMLPreparadoFiscal r = Correcoes::PrepararCorrecaoTotaisXML(&FComponente, d, total);
    EXPECT_EQ(r.Chave, d.Chave);
    EXPECT_NE(r.XML, errado);
    EXPECT_FALSE(r.XML.contains(QStringLiteral("<vProd>10.10</vProd>")));
    TNotasFiscais& notas = FComponente.NotasFiscais();
    EXPECT_EQ(notas.Count(), 0);
    ASSERT_TRUE(notas.LoadFromString(r.XML));
    EXPECT_TRUE(notas.Items(0).VerificarAssinatura()) << notas.Items(0).ErroValidacao().toStdString();
    notas.Clear();
}

TEST_F(CorrecaoXMLFila, CartaoEArquivoSoNosCasosPermitidos) {
    const TResultadoProcessamentoNFCe emitida = VenderEEmitir(QStringLiteral("VENDA-392"));
    ASSERT_EQ(emitida.Situacao, pnAutorizada) << emitida.Mensagem.toStdString();
    const QString original = Doc("XML_PREPARADO");
    FComponente.NotasFiscais().Clear();
    Rejeitar(392, original);
    const TDocumentoFiscal d = Documento();

    // Examining the card data: applied to the stored document, nothing signed.
    QString itens;
    const Correcoes::TAplicarDadosCartao cartao = [&](NFe::TNFe& nfe) {
        itens = QString::number(nfe.Det.Count()) + QLatin1Char('/') + QString::number(nfe.Ide.cNF);
    };
    const TXMLPreparadoFiscal exame = Correcoes::PrepararCorrecaoCartao392(&FComponente, d, cartao, true);
    EXPECT_TRUE(exame.XML.isEmpty());
    EXPECT_EQ(itens, QStringLiteral("1/%1").arg(d.CNF));
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararCorrecaoCartao392(&FComponente, d, {}, true); }),
              "Conferencia de cartao exige NFC-e normal rejeitada por 392");
    // An operator's file is for rejected offline NFC-e only.
    EXPECT_EQ(MensagemDaFalha(
                  [&] { (void)Correcoes::PrepararCorrecaoXML(&FComponente, d, original, Currency::Parse(u"10.00")); }),
              "Correcao por arquivo exige rejeicao de NFC-e offline, sem duplicidade ou consumo indevido");
    EXPECT_EQ(MensagemDaFalha([&] { (void)Correcoes::PrepararCorrecaoTotaisXML(nullptr, d, Currency()); }),
              "Configurado");
}

TEST_F(CorrecaoXMLFila, RecalculoAutomaticoDosTotaisNaFila) {
    // The authority refused the totals; the stored XML does carry a wrong product total.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("533")});
    (void)VenderEEmitir(QStringLiteral("VENDA-533"));
    ASSERT_EQ(Doc("CSTAT"), "533");
    const QString errado = TotalDosProdutosErrado(Doc("XML_PREPARADO"));
    ASSERT_TRUE(errado.contains(QStringLiteral("<vProd>10.10</vProd>")));
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X"), {{"X", errado}});
    const auto recalcular = [&] {
        return Correcoes::RecalcularTotaisFila(FLoja.Conexao, FComponente, FLoja.Servico, FGateway,
                                               QStringLiteral("VENDA-533"));
    };

    // Corrected: the queue goes on with the sale, which the authority now accepts.
    EXPECT_FALSE(recalcular().Tratada);
    EXPECT_EQ(Doc("ESTADO"), "PREPARADO");
    EXPECT_FALSE(Doc("XML_PREPARADO").contains(QStringLiteral("<vProd>10.10</vProd>")));
    EXPECT_EQ(Contar("TB_PDV_FISCAL_CORRECAO", "CSTAT_REJEICAO = 533"), 1);
    EXPECT_EQ(FEmissao->Executar(QStringLiteral("VENDA-533"), NovoIdentificadorFiscal()).Situacao, pnAutorizada);
    // Nothing rejected any more: the step leaves the sale alone.
    EXPECT_FALSE(recalcular().Tratada);
    EXPECT_EQ(Contar("TB_PDV_FISCAL_CORRECAO"), 1);
}

// A totals rejection taken up late: the NFC-e was issued eleven minutes ago.
// Its totals are corrected all the same, its emission kept (the terminal's
// own rules judge it as it was issued); the authority refuses the late send
// with 704, the date regularisation follows its 217, and the sale ends
// authorised under its key.
TEST_F(CorrecaoXMLFila, RecalculoDosTotaisDeNFCeEmitidaHaOnzeMinutos) {
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("533")});
    (void)VenderEEmitir(QStringLiteral("VENDA-533T"));
    ASSERT_EQ(Doc("CSTAT"), "533");
    const QString chave = Doc("CHAVE");
    (void)GravarXMLEmitidoAntes(TotalDosProdutosErrado(Doc("XML_PREPARADO")), 660);
    const QString emitida = DhEmi(Doc("XML_PREPARADO"));

    EXPECT_FALSE(Correcoes::RecalcularTotaisFila(FLoja.Conexao, FComponente, FLoja.Servico, FGateway,
                                                 QStringLiteral("VENDA-533T"))
                     .Tratada)
        << Valor("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto().toStdString();
    ASSERT_EQ(Doc("ESTADO"), "PREPARADO");
    EXPECT_EQ(DhEmi(Doc("XML_PREPARADO")), emitida);
    EXPECT_TRUE(Doc("XML_PREPARADO").contains(QStringLiteral("<vProd>10.00</vProd>")));

    (void)FEmissao->Executar(QStringLiteral("VENDA-533T"), NovoIdentificadorFiscal());
    ASSERT_EQ(Doc("CSTAT"), "704");
    const TResultadoEtapaEmissaoFila data = RegularizarData(QStringLiteral("VENDA-533T"));
    EXPECT_EQ(data.Resultado.Situacao, pnAutorizada) << data.Resultado.Mensagem.toStdString();
    EXPECT_EQ(Doc("CHAVE"), chave);
    EXPECT_TRUE(Doc("XML_AUTORIZADO").contains(QStringLiteral("<vProd>10.00</vProd>")));
    EXPECT_EQ(Contar("TB_PDV_FISCAL_CORRECAO"), 2);
}

QString Campo(const QString& xml, const char* tag) {
    return QRegularExpression(QStringLiteral("<%1>([^<]+)</%1>").arg(QLatin1String(tag))).match(xml).captured(1);
}

// The text a terminal in São Paulo writes for the instant.
QString NoRelogioDeSaoPaulo(const QDateTime& instante) {
    return instante.toTimeZone(QTimeZone(QByteArray("America/Sao_Paulo")))
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("-03:00");
}

// The emission, the totals correction and the 704 regularisation of a
// terminal whose computer runs in Tokyo, in UTC or in São Paulo (each a
// child process of this test with that TZ, a database and a simulator of its
// own): every time written is São Paulo's clock of the stored instant, the
// text a São Paulo computer writes, and nothing is refused for the zone.
TEST_F(CorrecaoXMLFila, EmissaoECorrecoesNoRelogioDaUFEmQualquerFusoDoComputador) {
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    const QDateTime inicio = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto emissao = [this](const QString& venda) {
        return TArmazenamentoFiscalFireDAC(FLoja.Conexao).CarregarDocumento(Doc("ID", venda)).Emissao;
    };

    // Rejected 704 and dated again now, on the same clock.
    const QString venda704 = QStringLiteral("VENDA-FUSO-704");
    VendaRejeitada704(venda704);
    FSefaz->AjustarRelogio(QDateTime::currentDateTime());
    const TResultadoEtapaEmissaoFila etapa = RegularizarData(venda704);
    ASSERT_TRUE(etapa.Tratada);
    ASSERT_EQ(etapa.Resultado.Situacao, pnAutorizada) << etapa.Resultado.Mensagem.toStdString();
    const QString redatada = Campo(Doc("XML_AUTORIZADO", venda704), "dhEmi");
    const QDateTime instante = QDateTime::fromString(redatada, Qt::ISODate);
    EXPECT_EQ(redatada, NoRelogioDeSaoPaulo(instante));
    EXPECT_GE(instante, inicio);
    EXPECT_LE(instante, QDateTime::currentDateTimeUtc());

    // Authorised: emission and receipt on São Paulo's clock.
    const QString venda = QStringLiteral("VENDA-FUSO");
    ASSERT_EQ(VenderEEmitir(venda).Situacao, pnAutorizada);
    const QString autorizado = Doc("XML_AUTORIZADO", venda);
    EXPECT_EQ(Campo(autorizado, "dhEmi"), NoRelogioDeSaoPaulo(emissao(venda)));
    EXPECT_TRUE(Campo(autorizado, "dhRecbto").endsWith(QStringLiteral("-03:00"))) << autorizado.toStdString();

    // The totals the authority refused, recomputed: the emission time kept.
    const QString venda533 = QStringLiteral("VENDA-FUSO-533");
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("533")});
    (void)VenderEEmitir(venda533);
    ASSERT_EQ(Doc("CSTAT", venda533), "533");
    const QString dhEmi533 = Campo(Doc("XML_PREPARADO", venda533), "dhEmi");
    EXPECT_EQ(dhEmi533, NoRelogioDeSaoPaulo(emissao(venda533)));
    QString errado = Doc("XML_PREPARADO", venda533);
    errado.replace(QRegularExpression(QStringLiteral("(<ICMSTot>.*?<vProd>)10\\.00(</vProd>)")),
                   QStringLiteral("\\110.10\\2"));
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X where ID = :D"),
        {{"X", errado}, {"D", Doc("ID", venda533)}});
    EXPECT_FALSE(
        Correcoes::RecalcularTotaisFila(FLoja.Conexao, FComponente, FLoja.Servico, FGateway, venda533).Tratada);
    ASSERT_EQ(Doc("ESTADO", venda533), "PREPARADO");
    ASSERT_EQ(FEmissao->Executar(venda533, NovoIdentificadorFiscal()).Situacao, pnAutorizada);
    EXPECT_EQ(Campo(Doc("XML_AUTORIZADO", venda533), "dhEmi"), dhEmi533);
}

} // namespace
