// The integrated sale of a fiscal terminal over the local REST service of
// the real program, its NFC-e authorised (or not) by the SEFAZ simulator:
// the answer with the authorised XML, the repeated order, the cancellation
// routes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <thread>
#include <vector>

#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "foundation/core/PontoFalha.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"
#include "sale/store/CabecalhoCupom.h"
#include "testsupport/printing/PerifericoTeste.h"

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

    // A control character in a description is kept as the NFC-e's XML writes it: a blank.
    QJsonObject corpo = QJsonDocument::fromJson(CorpoVendaFiscal(QStringLiteral("PED-FISCAL-1"), 2)).object();
    QJsonArray itensEnviados = corpo.value(QStringLiteral("itens")).toArray();
    QJsonObject primeiro = itensEnviados.at(0).toObject();
    primeiro.insert(QStringLiteral("descricao"), QStringLiteral("PRODUTO") + QChar(0) + QStringLiteral("FISCAL\t1"));
    itensEnviados.replace(0, primeiro);
    corpo.insert(QStringLiteral("itens"), itensEnviados);
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(p.Valor(QStringLiteral("select DESCRICAO from TB_PRODUTO where REFERENCIA = 'REF-FISCAL-1'")),
              QStringLiteral("PRODUTO FISCAL 1"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PRODUTO where position(ascii_char(0) in DESCRICAO) > 0 "
                                     "or position(ascii_char(9) in DESCRICAO) > 0")),
              QStringLiteral("0"));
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

    // The same order again, sent with three items: the stored sale of two is the answer,
    // no second sale and no second authorisation request.
    const TRespostaREST repetida = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                            CorpoVendaFiscal(QStringLiteral("PED-FISCAL-1"), 3));
    EXPECT_EQ(repetida.Status, 200) << repetida.Corpo.constData();
    const QJsonObject armazenada = repetida.Json();
    EXPECT_EQ(armazenada.value(QStringLiteral("nfce")).toObject().value(QStringLiteral("xml")).toString(), xml);
    const QJsonArray itensArmazenados = armazenada.value(QStringLiteral("itens")).toArray();
    ASSERT_EQ(itensArmazenados.size(), 2) << repetida.Corpo.constData();
    EXPECT_EQ(itensArmazenados.at(0).toObject().value(QStringLiteral("descricao")).toString(),
              QStringLiteral("PRODUTO FISCAL 1"));
    qint64 pago = 0;
    for (const QJsonValue& pg : armazenada.value(QStringLiteral("pagamentos")).toArray())
        pago += qRound64(pg.toObject().value(QStringLiteral("valorpago")).toDouble() * 100);
    EXPECT_EQ(pago, 1692);
    EXPECT_EQ(qRound64(armazenada.value(QStringLiteral("valortotal")).toDouble() * 100), 1692);
    EXPECT_EQ(qRound64(armazenada.value(QStringLiteral("valorpago")).toDouble() * 100), 1692);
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

// A request stopped between the sale's conclusion and its fiscal document
// (as a kill there leaves it) is ended before sending by the program itself:
// at the order's repeat (with an operator at the checkout) or at the next start.
TEST(VendaRESTFiscalComposicao, ConcluidaSemDocumentoEncerradaPeloCancelamentoOuNaPartida) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    {
        TAcaoPontoFalha parar("rest.venda_concluida",
                              [] { throw Exception(QStringLiteral("Requisicao interrompida")); });
        for (const char* pedido : {"PED-SEM-DOC-1", "PED-SEM-DOC-2"}) {
            const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                             CorpoVendaFiscal(QString::fromLatin1(pedido)));
            EXPECT_EQ(r.Status, 500) << r.Corpo.constData();
        }
    }
    const auto estado = [&](const char* pedido) {
        return p.Valor(QStringLiteral("select V.ESTADO from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF "
                                      "and V.LEGADO_EMISSAO = C.DT_EMISSAO where C.CEGID_TICKET = '%1'")
                           .arg(QLatin1String(pedido)));
    };
    ASSERT_EQ(estado("PED-SEM-DOC-1"), QStringLiteral("CONCLUIDA"));
    // Without an operator at the checkout the concluded sale is not ended:
    // its repeat waits, and so does its cancellation route.
    p.Modulos().Conexao->Operador()->SetCodigo(0);
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               CorpoVendaFiscal(QStringLiteral("PED-SEM-DOC-1")));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("AGUARDANDO_CONSULTA"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-SEM-DOC-1"));
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Informe responsavel e motivo da reabertura"));
    EXPECT_EQ(estado("PED-SEM-DOC-1"), QStringLiteral("CONCLUIDA"));
    // With one, the repeat itself ends it before sending (nothing was sent).
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(QStringLiteral("PED-SEM-DOC-1")));
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(estado("PED-SEM-DOC-1"), QStringLiteral("CANCELADA"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-SEM-DOC-1"));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();

    // The other one is ended when the program starts again.
    p.Programa.reset();
    ASSERT_TRUE(p.Iniciar());
    EXPECT_EQ(estado("PED-SEM-DOC-2"), QStringLiteral("CANCELADA"));
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                 CorpoVendaFiscal(QStringLiteral("PED-SEM-DOC-2")));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO")), QStringLiteral("0"));
    EXPECT_EQ(p.Sefaz.Comando(QStringLiteral("requisicoes=autorizacao")), QStringLiteral("OK 0"));
}

// Two terminals of one shop, each with its own database, against one
// authority: each issues in the series of its own number, from 1, and
// neither meets the other's numbers.
TEST(VendaRESTFiscalComposicao, DoisTerminaisDaLojaCadaUmNaSerieDoSeuNumero) {
    TSimuladorSefaz sefaz;
    for (const int terminal : {1, 2}) {
        SCOPED_TRACE(terminal);
        TProgramaRESTFiscal p(terminal, &sefaz);
        ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
        const QString pedido = QStringLiteral("PED-TERMINAL-%1").arg(terminal);
        const TRespostaREST r =
            p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido));
        ASSERT_EQ(r.Status, 200) << r.Corpo.constData();
        const QJsonObject nfce = r.Json().value(QStringLiteral("nfce")).toObject();
        EXPECT_EQ(nfce.value(QStringLiteral("serie")).toInt(), terminal);
        EXPECT_EQ(nfce.value(QStringLiteral("numero")).toInt(), 1);
        EXPECT_EQ(nfce.value(QStringLiteral("cstat")).toInt(), 100);
        const QString chave = Chave(p, pedido);
        ASSERT_EQ(chave.size(), 44);
        // Series and number in the key: 00n and 000000001.
        EXPECT_EQ(chave.mid(22, 12),
                  QStringLiteral("%1%2").arg(terminal, 3, 10, QChar(u'0')).arg(1, 9, 10, QChar(u'0')));
        EXPECT_EQ(sefaz.RequisicoesAutorizacao(QStringLiteral("11222333000181"), 65, terminal, 1), 1);
        EXPECT_EQ(p.Valor(QStringLiteral("select list(SERIE || '/' || NUMERO || '/' || ESTADO) from "
                                         "TB_PDV_FISCAL_DOCUMENTO")),
                  QStringLiteral("%1/1/AUTORIZADO").arg(terminal));
        EXPECT_EQ(p.Valor(QStringLiteral("select list(SERIE || '/' || ULTIMO_NUMERO) from TB_PDV_FISCAL_NUMERACAO "
                                         "where SERIE <> 1 or %1 = 1")
                              .arg(terminal)),
                  QStringLiteral("%1/1").arg(terminal));
        // The DANFE names the series the key carries.
        QFile danfe(p.T.Config.Pasta + QStringLiteral("/danfe.prn"));
        ASSERT_TRUE(danfe.open(QIODevice::ReadOnly));
        EXPECT_TRUE(danfe.readAll().contains(QStringLiteral("rie %1").arg(terminal, 3, 10, QChar(u'0')).toLatin1()));
    }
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
        // Its send's answer lost, the query finds its own XML authorised: delivered.
        {"PED-CONSULTA", "autorizacao", "fechar", 200, "", ""},
        {"PED-REJEITADA", "autorizacao", "781", 409, "CANCELADA", ""},
        // The service paused and the query finds nothing: unresolved.
        {"PED-PAUSADA", "autorizacao", "108", 502, "AGUARDANDO_CONSULTA", ""},
    };
    for (const TCaso& c : casos) {
        const QString pedido = QString::fromLatin1(c.Pedido);
        if (*c.Servico)
            p.Sefaz.Programar(QString::fromLatin1(c.Servico), {QString::fromLatin1(c.Comportamento)});
        else
            p.ImprimirEm(QStringLiteral("TCP:127.0.0.1:%1").arg(PortaLivreLoopback()));
        const TRespostaREST r =
            p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido));
        p.ImprimirEm(p.PortaDANFE());
        EXPECT_EQ(r.Status, c.Status) << c.Pedido << ' ' << r.Corpo.constData();
        EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QString::fromLatin1(c.Estado)) << c.Pedido;
        if (*c.Mensagem) {
            EXPECT_TRUE(r.Json().value(QStringLiteral("mensagem")).toString().startsWith(QString::fromUtf8(c.Mensagem)))
                << c.Pedido << ' ' << r.Corpo.constData();
        }
        EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA where ESTADO in ('EDICAO', 'PAGAMENTO')")),
                  QStringLiteral("0"));
        p.Sefaz.Comando(QStringLiteral("limpar-programacao"));
    }
    // Only the order delivered holds an authorised NFC-e.
    EXPECT_EQ(p.Valor(QStringLiteral("select list(C.CEGID_TICKET) from TB_PDV_FISCAL_DOCUMENTO D join "
                                     "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = "
                                     "P.ID_VENDA join TB_CUPOM C on C.ECF = V.LEGADO_ECF and C.DT_EMISSAO = "
                                     "V.LEGADO_EMISSAO where D.ESTADO = 'AUTORIZADO'")),
              QStringLiteral("PED-CONSULTA"));

    // The unresolved order, its send proven never received by the query,
    // is ended before sending by its repeat, which sends nothing.
    const QString envios = p.Sefaz.Comando(QStringLiteral("requisicoes=autorizacao"));
    TRespostaREST r =
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(QStringLiteral("PED-PAUSADA")));
    EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
    EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(p.Sefaz.Comando(QStringLiteral("requisicoes=autorizacao")), envios);
    EXPECT_EQ(p.Valor(QStringLiteral("select V.ESTADO from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF "
                                     "and V.LEGADO_EMISSAO = C.DT_EMISSAO where C.CEGID_TICKET = 'PED-PAUSADA'")),
              QStringLiteral("CANCELADA"));
}

// The integrator cancels an order whose send's answer was lost while the
// authority cannot be reached: nothing proves the NFC-e absent, so the sale
// is not ended before sending (the authority holds it authorised) and the
// call says to try again; with the authority back the same call finds it
// authorised and cancels it there.
TEST(VendaRESTFiscalComposicao, CancelamentoComASefazInacessivelNaoEncerraANotaAutorizada) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    p.Sefaz.Programar(QStringLiteral("autorizacao"), {QStringLiteral("fechar")});
    p.Sefaz.Comando(QStringLiteral("http500=1"));
    TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                               CorpoVendaFiscal(QStringLiteral("PED-INACESSIVEL")));
    EXPECT_EQ(r.Status, 502) << r.Corpo.constData();
    const auto venda = [&p] {
        return p.Valor(QStringLiteral("select V.ESTADO || '/' || D.ESTADO from TB_PDV_VENDA V join "
                                      "TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID join TB_PDV_FISCAL_DOCUMENTO D "
                                      "on D.ID_PENDENCIA = P.ID"));
    };
    ASSERT_EQ(venda(), QStringLiteral("CONCLUIDA/DESCONHECIDO"));
    const QString chave = p.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
    ASSERT_EQ(p.Sefaz.Situacao(chave), QStringLiteral("100"));

    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-INACESSIVEL"));
    EXPECT_NE(r.Status, 200) << r.Corpo.constData();
    EXPECT_TRUE(r.Mensagem().startsWith(QStringLiteral("Aguarde"))) << r.Corpo.constData();
    EXPECT_EQ(venda(), QStringLiteral("CONCLUIDA/DESCONHECIDO"));
    EXPECT_EQ(p.Sefaz.Situacao(chave), QStringLiteral("100"));
    EXPECT_EQ(p.Sefaz.Comando(QStringLiteral("requisicoes=inutilizacao")), QStringLiteral("OK 0"));

    p.Sefaz.Comando(QStringLiteral("http500=0"));
    QElapsedTimer relogio;
    relogio.start();
    do {
        r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-INACESSIVEL"));
        // The program's own fiscal queue may be querying that document this moment.
        if (r.Status == 200 || !r.Mensagem().startsWith(QLatin1String("Aguarde"))) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    } while (relogio.elapsed() < 60000);
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(venda(), QStringLiteral("CANCELADA/CANCELADO"));
    EXPECT_EQ(p.Sefaz.Situacao(chave), QStringLiteral("101 110111"));
}

// A printer that takes the DANFE and never answers its status: the order is
// delivered with its authorised NFC-e (the print is not a failed delivery),
// and the print, which nothing proved, stays uncertain for the reprint.
TEST(VendaRESTFiscalComposicao, ImpressaoSemRespostaDoStatusEntregaEFicaIncerta) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    Impressao::Teste::TImpressoraTcpTeste impressora; // takes every byte, answers nothing
    p.ImprimirEm(impressora.Porta());
    const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                     CorpoVendaFiscal(QStringLiteral("PED-SEM-STATUS")));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    const QString chave = Chave(p, QStringLiteral("PED-SEM-STATUS"));
    EXPECT_EQ(r.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("chave")).toString(), chave);
    QElapsedTimer espera;
    espera.start();
    while (Fiscal::ConferenciasEmAndamento() > 0 && espera.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString impressao = QStringLiteral(
        "select I.%1 from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO D on D.ID = I.ID_DOCUMENTO where "
        "D.CHAVE = '%2'");
    EXPECT_EQ(p.Valor(impressao.arg(QStringLiteral("ESTADO"), chave)), QStringLiteral("INCERTA"));
    EXPECT_TRUE(p.Valor(impressao.arg(QStringLiteral("ULTIMO_ERRO"), chave))
                    .startsWith(QStringLiteral("Impressora sem resposta ao status depois do DANFE")));
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where CHAVE = '%1'").arg(chave)),
              QStringLiteral("AUTORIZADO"));

    // The integrator that lost the answer repeats the order: the same sale, delivered, not printed again.
    const int requisicoes = p.Sefaz.Requisicoes();
    const QByteArray qr = (QStringLiteral("p=") + chave).toLatin1(); // the DANFE's QR code
    ASSERT_EQ(impressora.Recebido().count(qr), 1);
    const TRespostaREST repetida = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                            CorpoVendaFiscal(QStringLiteral("PED-SEM-STATUS")));
    EXPECT_EQ(repetida.Status, 200) << repetida.Corpo.constData();
    EXPECT_EQ(repetida.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("chave")).toString(),
              chave);
    EXPECT_EQ(p.Sefaz.Requisicoes(), requisicoes);
    EXPECT_EQ(impressora.Recebido().count(qr), 1);
    EXPECT_EQ(p.Valor(impressao.arg(QStringLiteral("ESTADO"), chave)), QStringLiteral("INCERTA"));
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

// 16 integrating clients post 400 distinct orders at once while a 17th
// polls the server's status: every poll answered, no order with two sales
// or two authorisation requests, every authorised NFC-e answered 200 and
// every other answer an outcome of the fiscal closing, a refusal or the
// host's "busy" answer when the hand-off to the main thread is full or no
// coupon second is left near the sale.
TEST(VendaRESTFiscalComposicao, CargaDeClientesConcorrentes) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    constexpr int Clientes = 16, PorCliente = 25;
    std::vector<std::vector<TRespostaREST>> respostas(Clientes);
    const auto pedido = [](int c, int i) { return QStringLiteral("CARGA-%1-%2").arg(c).arg(i); };
    std::atomic<int> terminados = 0;
    std::atomic<bool> fim = false;
    std::atomic<int> consultas = 0, consultasSemResposta = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < Clientes; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < PorCliente; ++i)
                respostas[c].push_back(
                    ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido(c, i))));
            ++terminados;
        });
    std::thread sonda([&] {
        while (!fim) {
            const TRespostaREST r = ChamarDeOutraThread(p.Porta, "GET", QStringLiteral("/api/server/status"));
            ++consultas;
            if (r.Status != 200) ++consultasSemResposta;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The main thread serves the hand-offs meanwhile.
    QElapsedTimer relogio;
    relogio.start();
    while (terminados < Clientes && relogio.elapsed() < 240000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    fim = true;
    for (std::thread& t : threads)
        t.join();
    sonda.join();
    ASSERT_EQ(terminados.load(), Clientes);
    EXPECT_GT(consultas.load(), 10);
    EXPECT_EQ(consultasSemResposta.load(), 0);

    const QSet<QString> estados{QStringLiteral("CANCELADA"), QStringLiteral("PENDENTE"),
                                QStringLiteral("AGUARDANDO_CONSULTA"), QStringLiteral("INTERVENCAO"),
                                QStringLiteral("CANCELAMENTO_PENDENTE")};
    QSet<QString> chavesRespondidas;
    QStringList recusados;
    QMap<int, int> porStatus;
    for (int c = 0; c < Clientes; ++c)
        for (int i = 0; i < PorCliente; ++i) {
            const TRespostaREST& r = respostas[c][i];
            if (r.Status == 503) recusados << QStringLiteral("'%1'").arg(pedido(c, i));
            ++porStatus[r.Status];
            if (r.Status == 200) {
                chavesRespondidas
                    << r.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("chave")).toString();
            } else if (r.Status == 503) {
                // The hand-off to the main thread full, or no coupon second left near the sale (one
                // terminal makes one coupon a second): refused as the host refuses it.
                EXPECT_TRUE(r.Mensagem() == QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das "
                                                           "requisicoes em andamento") ||
                            r.Mensagem() == QString::fromUtf8(Vendas::SegundoCupomIndisponivel))
                    << r.Corpo.constData();
            } else if (r.Status == 500) {
                EXPECT_FALSE(r.Mensagem().isEmpty()) << r.Corpo.constData();
            } else {
                EXPECT_TRUE(estados.contains(r.Json().value(QStringLiteral("estado")).toString()))
                    << r.Corpo.constData();
            }
        }
    for (auto i = porStatus.begin(); i != porStatus.end(); ++i)
        std::cout << "status " << i.key() << ": " << i.value() << std::endl;
    EXPECT_GT(porStatus.value(200), 0);
    // A busy refusal came before anything was written for its order.
    if (!recusados.isEmpty()) {
        EXPECT_EQ(
            p.Valor(
                QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET in (%1)").arg(recusados.join(u','))),
            QStringLiteral("0"));
    }

    EXPECT_EQ(
        p.Valor(QStringLiteral("select count(*) from (select C.CEGID_TICKET from TB_CUPOM C join TB_PDV_VENDA V on "
                               "V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO group by "
                               "C.CEGID_TICKET having count(*) > 1)")),
        QStringLiteral("0"));
    BancoDados::TConexao banco = p.T.Banco.Conectar();
    BancoDados::TTransacao tx = banco.IniciarTransacao();
    BancoDados::TResultado autorizadas =
        tx.Consultar(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where ESTADO = 'AUTORIZADO'"));
    QSet<QString> chavesAutorizadas;
    while (autorizadas.Proximo())
        chavesAutorizadas << autorizadas.Texto(0).trimmed();
    EXPECT_EQ(chavesAutorizadas, chavesRespondidas);
    BancoDados::TResultado enviadas =
        tx.Consultar(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where CHAVE is not null"));
    while (enviadas.Proximo())
        EXPECT_LE(p.Sefaz.RequisicoesAutorizacao(enviadas.Texto(0).trimmed()), 1) << enviadas.Texto(0).toStdString();
}
