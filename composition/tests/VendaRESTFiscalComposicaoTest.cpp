// The integrated sale of a fiscal terminal over the local REST service of
// the real program, its NFC-e authorised (or not) by the SEFAZ simulator:
// the answer with the authorised XML, the repeated order, the cancellation
// routes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUuid>

#include "composition/tests/ProgramaRESTFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

QString Chave(TProgramaREST& p, const QString& pedido) {
    return p.Valor(QStringLiteral("select D.CHAVE from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF and "
                                  "V.LEGADO_EMISSAO = C.DT_EMISSAO join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
                                  "join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID where C.CEGID_TICKET = '%1'")
                       .arg(pedido));
}

} // namespace

TEST(VendaRESTFiscalComposicao, VendaAutorizadaRespondeOXMLERepetidaNaoAutorizaDeNovo) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();

    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               CorpoVendaFiscal(QStringLiteral("PED-FISCAL-1"), 2));
    ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
    const QJsonObject nfce = r.Json().value(QStringLiteral("nfce")).toObject();
    const QString chave = Chave(p, QStringLiteral("PED-FISCAL-1"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(p.Sefaz.RequisicoesAutorizacao(chave), 1);
    // The XML in Base64 lines of 76 characters with CRLF, decoding to the stored authorised XML.
    const QString xml = nfce.value(QStringLiteral("xml")).toString();
    const QStringList linhas = xml.split(QStringLiteral("\r\n"));
    ASSERT_GT(linhas.size(), 2);
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i)
        EXPECT_EQ(linhas[i].size(), 76) << i;
    EXPECT_LE(linhas.last().size(), 76);
    EXPECT_EQ(
        QString::fromUtf8(QByteArray::fromBase64(xml.toLatin1())),
        p.Valor(QStringLiteral("select XML_AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO where CHAVE = '%1'").arg(chave)));
    EXPECT_EQ(nfce.value(QStringLiteral("chave")).toString(), chave);
    EXPECT_EQ(nfce.value(QStringLiteral("cstat")).toInt(), 100);
    const QJsonObject venda = r.Json();
    const auto centavos = [&](const char* campo) {
        return qRound64(venda.value(QLatin1String(campo)).toDouble() * 100);
    };
    EXPECT_EQ(centavos("valortotal"), 1692);
    EXPECT_EQ(centavos("valorsubtotal"),
              centavos("valortotal") + centavos("valordesconto") - centavos("valoracrescimo"));

    // The same order again: the stored sale, no second sale and no second authorisation request.
    const TRespostaREST repetida = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                            CorpoVendaFiscal(QStringLiteral("PED-FISCAL-1"), 2));
    EXPECT_EQ(repetida.Status, 200) << repetida.Corpo.constData();
    EXPECT_EQ(repetida.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("xml")).toString(), xml);
    EXPECT_EQ(p.Sefaz.RequisicoesAutorizacao(chave), 1);
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA")), QStringLiteral("1"));

    // Cancelled by its order twice: 200 both times, one cancellation event.
    for (int i = 0; i < 2; ++i) {
        r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-FISCAL-1"));
        EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
        EXPECT_EQ(r.Mensagem(), QStringLiteral("venda cancelada"));
    }
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")), QStringLiteral("CANCELADA"));
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where CHAVE = '%1'").arg(chave)),
              QStringLiteral("CANCELADO"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFCE")), QStringLiteral("1"));
    // The order stays with its sale.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVendaFiscal(QStringLiteral("PED-FISCAL-1"), 2));
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("mensagem")).toString(), QStringLiteral("Pedido ja cancelado"));
}

// One row per outcome of the fiscal closing, each driven by a simulator
// switch or a printer nobody answers; every order that got no 200 leaves
// no sale in progress and no authorised NFC-e standing.
TEST(VendaRESTFiscalComposicao, DesfechosDoFechamentoFiscal) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    struct TCaso {
        const char* Pedido;
        const char* Servico;
        const char* Comportamento; // empty: the printer fails
        int Status;
        const char* Estado;
        const char* Mensagem; // the answer's message starts so
    };
    const TCaso casos[] = {
        {"PED-IMPRESSAO", "", "", 502, "CANCELADA", "Falha ao entregar a NFC-e autorizada: "},
        {"PED-CONSULTA", "autorizacao", "fechar", 502, "CANCELADA", "Envio sem autorizacao direta. NFC-e localizada"},
        {"PED-REJEITADA", "autorizacao", "781", 409, "CANCELADA", ""},
        // The service paused and the query finds nothing: unresolved.
        {"PED-PAUSADA", "autorizacao", "108", 502, "AGUARDANDO_CONSULTA", ""},
    };
    for (const TCaso& c : casos) {
        const QString pedido = QString::fromLatin1(c.Pedido);
        if (*c.Servico)
            p.Sefaz.Programar(QString::fromLatin1(c.Servico), {QString::fromLatin1(c.Comportamento)});
        else
            p.ImprimirEm(QStringLiteral("TCP:127.0.0.1:%1").arg(PortaLivre()));
        const TRespostaREST r =
            p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido));
        p.ImprimirEm(p.Impressora.Porta());
        EXPECT_EQ(r.Status, c.Status) << c.Pedido << ' ' << r.Corpo.constData();
        EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QString::fromLatin1(c.Estado)) << c.Pedido;
        EXPECT_TRUE(r.Json().value(QStringLiteral("mensagem")).toString().startsWith(QString::fromUtf8(c.Mensagem)))
            << c.Pedido << ' ' << r.Corpo.constData();
        EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA where ESTADO in ('EDICAO', 'PAGAMENTO')")),
                  QStringLiteral("0"));
        p.Sefaz.Comando(QStringLiteral("limpar-programacao"));
    }
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO where ESTADO = 'AUTORIZADO'")),
              QStringLiteral("0"));

    // The unresolved order answers so again without a second request; its
    // cancellation asks the authority first, which has nothing: ended before sending.
    const int requisicoes = p.Sefaz.Requisicoes();
    TRespostaREST r =
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(QStringLiteral("PED-PAUSADA")));
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("AGUARDANDO_CONSULTA"));
    EXPECT_EQ(p.Sefaz.Requisicoes(), requisicoes);
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-PAUSADA"));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_GT(p.Sefaz.Requisicoes(), requisicoes);
    EXPECT_EQ(p.Valor(QStringLiteral("select V.ESTADO from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF "
                                     "and V.LEGADO_EMISSAO = C.DT_EMISSAO where C.CEGID_TICKET = 'PED-PAUSADA'")),
              QStringLiteral("CANCELADA"));
}

TEST(VendaRESTFiscalComposicao, CancelamentoPorPedidoEPorNumeroRetomavel) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    p.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, CCF, CEGID_TICKET) values (2, current_timestamp, 5, "
                         "'PED-OUTRO')"));
    struct TCaso {
        const char* Caminho;
        const char* Mensagem;
    };
    const TCaso recusas[] = {
        {"/api/venda/cancelar/0/0", "Informe o numero exato do documento a cancelar"},
        {"/api/venda/cancelar/1/-3", "Informe o numero exato do documento a cancelar"},
        {"/api/venda/cancelar/0/999", "Documento nao encontrado; nenhuma outra venda foi cancelada"},
        {"/api/venda/cancelar/PED-OUTRO", "Venda de integracao nao encontrada neste terminal"},
        {"/api/venda/cancelar/%20", "Informe a identificacao da venda"},
    };
    for (const TCaso& c : recusas) {
        const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QString::fromLatin1(c.Caminho));
        EXPECT_EQ(r.Status, 500) << c.Caminho;
        EXPECT_EQ(r.Mensagem(), QString::fromUtf8(c.Mensagem)) << c.Caminho << ' ' << r.Corpo.constData();
    }

    // An authorised sale cancelled by its order while the authority's
    // answer to the event is lost: pending, then completed by the same call.
    ASSERT_EQ(
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(QStringLiteral("PED-CANCELAR")))
            .Status,
        200);
    p.Sefaz.Programar(QStringLiteral("evento"), {QStringLiteral("descartar")});
    const QString rota = QStringLiteral("/api/venda/cancelar/PED-CANCELAR");
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), rota);
    EXPECT_EQ(r.Status, 500) << r.Corpo.constData();
    const QString pedido = p.Valor(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE"));
    EXPECT_EQ(r.Mensagem(),
              QStringLiteral("Cancelamento ainda nao confirmado. Retome o cancelamento pela API. Pedido ") + pedido);
    // The lost send old enough (as minutes would make it): the next calls query, then send again.
    p.Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set INICIADA_EM = dateadd(-300 second to INICIADA_EM), "
                         "RESERVADA_ATE = dateadd(-300 second to RESERVADA_ATE)"));
    for (int i = 0; i < 3 && r.Status != 200; ++i) {
        r = p.Chamar(QStringLiteral("POST"), rota);
        if (r.Status != 200) {
            EXPECT_TRUE(r.Mensagem().endsWith(pedido)) << r.Corpo.constData();
        }
    }
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) || ':' || min(ESTADO) from TB_PDV_CANCEL_NFCE")),
              QStringLiteral("1:CONFIRMADO"));
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")), QStringLiteral("CANCELADA"));

    // A coupon of the checkout carrying an order (as an older version left
    // it, with its coupon number): cancelled by that number
    // through the checkout's cancellation, its order free for a new sale.
    Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 1);
    (void)p.Modulos().PDV->VendasComerciais().Abrir(abertura);
    p.Sql(QStringLiteral("update TB_CUPOM C set C.CEGID_TICKET = 'PED-LEGADO', C.CCF = 9001 where exists (select 1 "
                         "from TB_PDV_VENDA V where V.ID = '%1' and V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = "
                         "C.DT_EMISSAO)")
              .arg(abertura.ID));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/1/9001"));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = '%1'").arg(abertura.ID)),
              QStringLiteral("CANCELADA"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-LEGADO'")),
              QStringLiteral("0"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(QStringLiteral("PED-LEGADO")));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
}
