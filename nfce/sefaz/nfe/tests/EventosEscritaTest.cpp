// The envEvento writer over every event type with a detail group: the
// detail validates against the type's published schema (xmllint), nothing
// is alerted, and the written event read back gives the same fields.
#include "Ferramentas.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/xml/KacXmlDocument.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::Teste;

namespace {

// The offset of -03:00 is part of the value, so what is written from it does not depend on the
// zone of the machine.
const QDateTime kQuando(QDate(2026, 3, 7), QTime(10, 20, 30), QTimeZone(-3 * 3600));
const QString kProt = QStringLiteral("135260000000001");

// The number also goes into the key's numeric code (41 gives 10000041), so different numbers give
// different keys. The same arguments give the same key again, which lets a test call this twice
// instead of keeping the first result.
QString Chave(int numero, int modelo = 65) {
    return GerarChaveAcesso(35, QString::fromLatin1(kCnpjTeste), 1, kQuando, numero, 1, 10000000 + numero, modelo);
}

// Parsed from text, so that no binary floating-point value comes between the literal and the
// decimal.
TDecimal D(const char* v) { return TDecimal::Parse(QString::fromLatin1(v)); }

// Fills the fields that several of the item groups share; a case that needs more, such as a
// referenced document or stock taxes, adds it to the element after putting this in the list.
TItemReformaEvento Item(int n, const char* unidade = "UN") {
    TItemReformaEvento i;
    i.nItem = n;
    i.vIBS = D("1.25");
    i.vCBS = D("0.90");
    i.gControleEstoque.quantidade = D("2.5000");
    i.gControleEstoque.unidade = QString::fromLatin1(unidade);
    return i;
}

// The detail element as a document of its own, in the layout namespace.
QByteArray Detalhe(const QString& envio) {
    Kestro::PDV::Fiscal::Xml::TKacXmlDocument doc;
    doc.LoadFromXml(envio);
    // Goes down from the root by local name. The callers write batches of one event, so there is a
    // single detEvento to find.
    const auto det = doc.Root().FindAnyNs(QStringLiteral("evento")).FindAnyNs(QStringLiteral("infEvento")).FindAnyNs(
        QStringLiteral("detEvento"));
    return det.OuterXmlAutonomo().toUtf8();
}

// One event type with what is special to it: preencher fills the detail, while the loop of the
// test fills the fields common to all events. The model is 65 unless the case says 55, and it
// decides both the key and the component's setting.
struct TCaso {
    TKacTipoEvento tipo;
    std::function<void(TDetEvento&)> preencher;
    int modelo = 65;
};

// Runs each row of the table through the same path: build a batch of one event, write it, expect
// no alert, validate the detail with xmllint, read the text back and compare the two models. A new
// event type is covered by adding a row; the loop needs a change only if the common fields do.
TEST(EventosEscrita, CadaTipoValidaNoSchemaSemAlertasEVoltaIgual) {
    const std::vector<TCaso> casos = {
        {teCancelamento, [](TDetEvento& d) { d.nProt = kProt; d.xJust = QStringLiteral("Cliente desistiu da compra"); }},
        {teCancSubst,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.nProt = kProt;
             d.xJust = QStringLiteral("Emitida em contingencia por falha");
             // Another note than the Chave(41) the event itself is about: this is the one that
             // takes its place.
             d.chNFeRef = Chave(99);
         }},
        {teConcFinanceira,
         [](TDetEvento& d) {
             d.verAplic = QStringLiteral("Kestro PDV");
             // The first payment leaves the card, bank and receiver fields unset and the second
             // fills them, so the detail is checked with the optional fields both absent and
             // present.
             TdetPagEventoItem& a = d.detPag.New();
             a.tPag = fpDinheiro;
             a.vPag = D("10.00");
             a.dPag = kQuando.date();
             TdetPagEventoItem& b = d.detPag.New();
             b.indPag = ipPrazo;
             b.tPag = fpCartaoCredito;
             b.vPag = D("5.50");
             b.dPag = kQuando.date();
             b.CNPJPag = QStringLiteral("11222333000181");
             b.UFPag = QStringLiteral("SP");
             b.CNPJIF = QStringLiteral("60746948000112");
             b.tBand = bcVisa;
             b.cAut = QStringLiteral("AUT123");
             b.CNPJReceb = QStringLiteral("11222333000181");
             b.UFReceb = QStringLiteral("SP");
         }},
        {teCancConcFinanceira,
         [](TDetEvento& d) {
             d.verAplic = QStringLiteral("Kestro PDV");
             // The protocol of the event being cancelled, kept in a field apart from the note's
             // own nProt.
             d.nProtEvento = kProt;
         }},
        {teCCe, [](TDetEvento& d) { d.xCorrecao = QStringLiteral("Correcao do endereco do destinatario"); d.SetxCondUso({}); },
         55},
        {teManifDestConfirmacao, [](TDetEvento&) {}, 55},
        {teManifDestCiencia, [](TDetEvento&) {}, 55},
        {teManifDestDesconhecimento, [](TDetEvento& d) { d.xJust = QStringLiteral("Operacao desconhecida por nos"); }, 55},
        {teManifDestOperNaoRealizada, [](TDetEvento& d) { d.xJust = QStringLiteral("Mercadoria nao foi entregue"); }, 55},
        {teEPECNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.dhEmi = kQuando;
             d.tpNF = tnSaida;
             d.IE = QStringLiteral("110042490114");
             d.vNF = D("10.00");
             d.vICMS = D("1.80");
             d.dest.UF = QStringLiteral("SP");
             // Eleven digits, a CPF; other cases put fourteen digits, a CNPJ, in a field of the
             // same name.
             d.dest.CNPJCPF = QStringLiteral("12345678909");
         }},
        {tePedProrrog1,
         [](TDetEvento& d) {
             d.nProt = kProt;
             TitemPedidoCollectionItem& i = d.itemPedido.New();
             i.numItem = 1;
             i.qtdeItem = D("3.00");
         },
         55},
        {teCanPedProrrog1,
         [](TDetEvento& d) {
             // The id of the request being cancelled: "ID", the six digits of its type, the 44 of
             // the key and two of the sequence. Number 41 and model 55 are those the loop uses for
             // chNFe, so the request belongs to the same note.
             d.idPedidoCancelado = QStringLiteral("ID111500") + Chave(41, 55) + QStringLiteral("01");
             d.nProt = kProt;
         },
         55},
        {teComprEntregaNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.dhEntrega = kQuando;
             d.nDoc = QStringLiteral("12345678909");
             d.xNome = QStringLiteral("Maria da Silva");
             // Both coordinates are negative with six decimals, so the sign and the trailing zero
             // of the first go through the decimal type and the schema.
             d.latGPS = D("-23.550520");
             d.longGPS = D("-46.633308");
             d.hashComprovante = QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
             d.dhHashComprovante = kQuando;
         },
         55},
        {teCancComprEntregaNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.nProtEvento = kProt;
         },
         55},
        {teAtorInteressadoNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaEmitente;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.autXML.New().CNPJCPF = QStringLiteral("60746948000112");
             // The text set next has to match the layout's letter by letter, accents included. The
             // written text does not come from the model, so any difference would show up when the
             // event read back is compared with this one.
             d.tpAutorizacao = taPermite;
             // The layout's fixed text is written whatever the model holds.
             d.SetxCondUso(QStringLiteral(
                 "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF "
                 "deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao "
                 "download da NF-e"));
         },
         55},
        {teInsucessoEntregaNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.dhTentativaEntrega = kQuando;
             d.nTentativa = 2;
             // The reason "other" goes together with the free text of xJustMotivo.
             d.tpMotivo = tmOutro;
             d.xJustMotivo = QStringLiteral("Endereco do destinatario fechado");
             d.hashTentativaEntrega = QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
             d.dhHashTentativaEntrega = kQuando;
         },
         55},
        {teCancInsucessoEntregaNFe,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.nProtEvento = kProt;
         },
         55},
        {teCancGenerico,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             // A generic cancellation names the type of the event it cancels, by its code, besides
             // that event's protocol.
             d.tpEventoAut = QStringLiteral("112110");
             d.nProtEvento = kProt;
         },
         55},
        {tePagIntegLibCredPresAdq,
         [](TDetEvento& d) {
             // Author and application are all this case sets; the detail must validate with
             // whatever the writer adds by itself.
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
         },
         55},
        {teImporALCZFM, [](TDetEvento& d) { d.cOrgaoAutor = 35; d.verAplic = QStringLiteral("Kestro PDV"); d.gConsumoZFM.New() = Item(1); }, 55},
        {tePerecPerdaRouboFurtoTranspContratFornec,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             // New() returns the element in the list and the assignment copies Item(1) into it, so
             // i refers to the stored element and not to the temporary. The two stock taxes set
             // below are left out by Item().
             TItemReformaEvento& i = d.gPerecimentoForn.New() = Item(1);
             i.gControleEstoque.vIBS = D("0.50");
             i.gControleEstoque.vCBS = D("0.40");
         },
         55},
        {teFornecNaoRealizPagAntec,
         [](TDetEvento& d) { d.cOrgaoAutor = 35; d.verAplic = QStringLiteral("Kestro PDV"); d.gItemNaoFornecido.New() = Item(1); }, 55},
        {teSolicApropCredPres,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaEmitente;
             d.verAplic = QStringLiteral("Kestro PDV");
             TgCredPresCollectionItem& c = d.gCredPres.New();
             c.nItem = 1;
             c.vBCCredPres = D("100.00");
             c.cCredPres = cp01;
             c.gIBSCredPres = {D("1.00"), D("1.00")};
             c.gCBSCredPres = {D("2.00"), D("2.00")};
         },
         55},
        {teDestItemConsPessoal,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             // The second item points to item 3 of another document while being item 2 itself, so
             // a reader that mixed up the two nItem fields would fail the comparison.
             TItemReformaEvento& a = d.gConsumo.New() = Item(1);
             a.DFeReferenciado.chaveAcesso = Chave(42, 55);
             a.DFeReferenciado.nItem = 1;
             TItemReformaEvento& b = d.gConsumo.New() = Item(2);
             b.DFeReferenciado.chaveAcesso = Chave(43, 55);
             b.DFeReferenciado.nItem = 3;
         },
         55},
        {tePerecPerdaRouboFurtoTranspContratAqu,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.gPerecimento.New() = Item(1);
         },
         55},
        {teAceiteDebitoApuracaoNotaCredito,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.indAceitacao = iaAceite;
         },
         55},
        {teImobilizacaoItem,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.gImobilizacao.New() = Item(1);
         },
         55},
        {teSolicApropCredCombustivel,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             // Fuel is measured here in "LT" instead of the default "UN".
             d.gConsumoComb.New() = Item(1, "LT");
         },
         55},
        {teSolicApropCredBensServicos,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.tpAutor = taEmpresaDestinataria;
             d.verAplic = QStringLiteral("Kestro PDV");
             // Filled by hand instead of with Item(), because this group gets the two tax values
             // and no stock control.
             TItemReformaEvento& i = d.gCredito.New();
             i.nItem = 1;
             i.vIBS = D("3.00");
             i.vCBS = D("4.00");
         },
         55},
        {teManifPedTransfCredIBSSucessao,
         [](TDetEvento& d) { d.cOrgaoAutor = 35; d.tpAutor = taEmpresaSucessora; d.verAplic = QStringLiteral("Kestro PDV"); d.indAceitacao = iaAceite; }, 55},
        {teManifPedTransfCredCBSSucessao,
         [](TDetEvento& d) { d.cOrgaoAutor = 35; d.tpAutor = taEmpresaSucessora; d.verAplic = QStringLiteral("Kestro PDV"); d.indAceitacao = iaNaoAceite; }, 55},
        {teAtualizacaoDataPrevisaoEntrega,
         [](TDetEvento& d) {
             d.cOrgaoAutor = 35;
             d.verAplic = QStringLiteral("Kestro PDV");
             d.dPrevEntrega = QDate(2026, 3, 20);
         },
         55},
    };

    TKacNFe schemas; // the detail schema's name as the event service finds it
    // The folder must hold a detail schema for each type in the table; a missing file stops the
    // test at the existence check below.
    schemas.Configuracoes().Arquivos().SetPathSchemas(PastaSchemas(QStringLiteral("PL_010_V1.30")));
    for (const TCaso& c : casos) {
        // Goes into the failure messages, since all types run inside one test and the line number
        // alone would not tell which one failed.
        const std::string nome = TpEventoToStr(c.tipo).toStdString();
        // Set again in each pass and before the schema name is asked for, because the one
        // component serves both models.
        schemas.Configuracoes().Geral().SetModeloDF(c.modelo == 55 ? moNFe : moNFCe);
        // A new batch for each case, so that alerts and events of the previous type do not carry
        // over.
        TEventoNFe lote;
        lote.Versao = QStringLiteral("1.00");
        lote.idLote = 1;
        TInfEvento& ev = lote.Evento.New().InfEvento;
        ev.SetcOrgao(35);
        ev.tpAmb = taHomologacao;
        ev.CNPJ = QString::fromLatin1(kCnpjTeste);
        ev.chNFe = Chave(41, c.modelo);
        ev.dhEvento = kQuando;
        ev.tpEvento = c.tipo;
        ev.nSeqEvento = 1;
        ev.versaoEvento = QStringLiteral("1.00");
        // Comes before preencher, so that a case can still put its own text in, as
        // teAtorInteressadoNFe does.
        ev.detEvento.SetxCondUso({});
        c.preencher(ev.detEvento);
        // Set after tpEvento, from which the description follows. The reader takes the description
        // from the XML, so the model must hold it too for the final comparison to succeed.
        ev.detEvento.descEvento = ev.DescEvento();
        ASSERT_TRUE(lote.GerarXml());
        EXPECT_TRUE(lote.ListaDeAlertas.isEmpty()) << nome << ": " << lote.ListaDeAlertas.join(u'\n').toStdString();
        // 2 for "ID", 6 for the type, 44 for the key and 2 for the sequence make 54. GerarXml
        // fills the id.
        EXPECT_EQ(ev.id.size(), 54) << nome;

        bool ok = false;
        const TSchemaNFe sch = [&] {
            // Looks for the schema whose name is "e" plus the event code, "e110111" for a
            // cancellation. With no match the result is schErro. The range ends at
            // schnfceDownloadXML, so a schema added to the enum after it would not be found until
            // the bound moves.
            for (int s = schErro; s <= schnfceDownloadXML; ++s)
                if (SchemaEventoToStr(TSchemaNFe(s)) == u'e' + TpEventoToStr(c.tipo)) return TSchemaNFe(s);
            return schErro;
        }();
        (void)ok;
        const QString xsd = schemas.GerarNomeArqSchemaEvento(sch, 1.00);
        ASSERT_TRUE(QFile::exists(xsd)) << nome << " " << xsd.toStdString();
        // xmllint must be installed. It ends with 0 when the detail is valid; otherwise its
        // messages go into the failure text.
        const TSaida lint = Rodar(QStringLiteral("xmllint"), {"--noout", "--schema", xsd, GravarTemp(Detalhe(lote.XmlEnvio))});
        EXPECT_EQ(lint.Codigo, 0) << nome << ": " << lint.Texto.toStdString();

        // Read into an empty object, so that a field the reader misses cannot be hidden by a value
        // left from writing.
        TEventoNFe lido;
        EXPECT_TRUE(lido.LerXMLFromString(lote.XmlEnvio)) << nome;
        ASSERT_EQ(lido.Evento.Count(), 1);
        EXPECT_TRUE(lido.Evento[0].InfEvento == ev) << nome;
        // An envEvento carries no answer, so the return part keeps its zero status.
        EXPECT_EQ(lido.Evento[0].RetInfEvento.cStat, 0);
    }
}

// The order of the first two events matters: the reconciliation cancellation, which deals with the
// accent option, comes first, so that its effect on the event after it can be seen. The same batch
// is then extended and written again to check the alerts.
TEST(EventosEscrita, AlertasIdOpcaoDeAcentosPorEventoESemQuebraDeLinha) {
    TEventoNFe lote;
    lote.Versao = QStringLiteral("1.00");
    // Returns a reference into the batch. canc is still used after 19 more events are added, so
    // the list must keep its elements at the same address as it grows. CNPJ is left empty on
    // purpose, for the check on the key's issuer.
    auto novo = [&](TKacTipoEvento tipo, int seq) -> TInfEvento& {
        TInfEvento& ev = lote.Evento.New().InfEvento;
        ev.tpEvento = tipo;
        ev.chNFe = Chave(41);
        ev.nSeqEvento = seq;
        ev.dhEvento = kQuando;
        // The note's protocol and the event's are both set whatever the type, so one helper serves
        // the two types used here.
        ev.detEvento.nProt = kProt;
        ev.detEvento.verAplic = QStringLiteral("Kestro PDV");
        ev.detEvento.nProtEvento = kProt;
        return ev;
    };
    novo(teCancConcFinanceira, 1);
    TInfEvento& canc = novo(teCancelamento, 100);
    // Carriage return and line feed together come out as a single semicolon, not two.
    canc.detEvento.xJust = QStringLiteral("Devolução\r\nimediata do cliente");
    ASSERT_TRUE(lote.GerarXml());
    // The reconciliation cancellation keeps its accents and leaves the option
    // off: the event after it keeps them too, and so does the next call.
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("Cancelamento Conciliação Financeira")));
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<xJust>Devolução;imediata do cliente</xJust>")));
    EXPECT_FALSE(lote.Opcoes().RetirarAcentos);
    EXPECT_FALSE(lote.XmlEnvio.contains(u'\n'));
    // Three digits of sequence instead of two: 2 + 6 + 44 + 3. The writer still produces the text.
    EXPECT_EQ(canc.id.size(), 55) << "sequence 100: the schema refuses it before sending";
    // An empty CNPJ takes the key's issuer.
    EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<CNPJ>11222333000181</CNPJ>")));

    // Two events are already there, so 19 more make 21, one above the limit. Their sequences run
    // from 2 to 20.
    for (int i = 0; i < 19; ++i) novo(teCancelamento, i + 2);
    // Five characters, under the minimum. The change goes through the reference into the batch
    // already written once.
    canc.detEvento.xJust = QStringLiteral("curta");
    // Alerts do not stop the writing: the call still returns true and all 21 events are in the
    // text.
    ASSERT_TRUE(lote.GerarXml());
    // The limit is reported once for the batch, not once for each event too many.
    EXPECT_EQ(lote.ListaDeAlertas.filter(QStringLiteral("Máximo 20")).size(), 1);
    // The 19 added cancellations have no justification at all, so the value in brackets picks out
    // the alert of this event.
    EXPECT_EQ(lote.ListaDeAlertas.filter(QStringLiteral("Tamanho menor que o mínimo permitido [curta]")).size(), 1);
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<evento ")), 21);
    // The count equals that of the events, so each evento declares the namespace itself instead of
    // relying on the one of the envelope.
    EXPECT_EQ(lote.XmlEnvio.count(QStringLiteral("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"")), 21);
}

// dhEvento in the zone of the state of cOrgao, the same instant whatever
// zone the moment came in (the machine's own among them, on a computer in
// any zone); a plain wall clock (marked UTC) keeps its clock.
TEST(EventosEscrita, DataDoEventoNoFusoDaUFDoOrgao) {
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        // Must exist before the table below is built, because toLocalTime() there uses the zone in
        // force. It lives until the end of the pass, which is why the table is inside the loop.
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        // 13:20:30 UTC is 10:20:30 at -03:00, 09:20:30 at -04:00 and 08:20:30 at -05:00, the three
        // clocks expected below.
        const QDateTime instante(QDate(2026, 3, 7), QTime(13, 20, 30), Qt::UTC);
        // Traced for two rows: state 12 given 15:20:30+02:00 is the same instant as
        // 08:20:30-05:00, so the clock changes; state 51 given 10:20:30 marked UTC is taken as a
        // wall clock, so 10:20:30 stays and only -04:00 is added.
        const struct {
            int cOrgao;
            QDateTime dhEvento;
            const char* escrito;
        } casos[] = {
            {35, instante.toLocalTime(), "2026-03-07T10:20:30-03:00"},
            {51, instante.toLocalTime(), "2026-03-07T09:20:30-04:00"},
            {13, instante.toLocalTime(), "2026-03-07T09:20:30-04:00"},
            {12, instante.toLocalTime(), "2026-03-07T08:20:30-05:00"},
            {13, instante.toOffsetFromUtc(-3 * 3600), "2026-03-07T09:20:30-04:00"},
            {12, instante.toOffsetFromUtc(2 * 3600), "2026-03-07T08:20:30-05:00"},
            {51, QDateTime(QDate(2026, 3, 7), QTime(10, 20, 30), Qt::UTC), "2026-03-07T10:20:30-04:00"},
        };
        for (const auto& c : casos) {
            TEventoNFe lote;
            lote.Versao = QStringLiteral("1.00");
            lote.TimeZoneConf.ModoDeteccao = tzPCN;
            TInfEvento& ev = lote.Evento.New().InfEvento;
            // The key made by Chave(41) belongs to state 35, so for 51, 13 and 12 the expected
            // offsets show that the zone follows this field and not the key.
            ev.SetcOrgao(c.cOrgao);
            ev.tpEvento = teCancelamento;
            ev.chNFe = Chave(41);
            ev.nSeqEvento = 1;
            ev.dhEvento = c.dhEvento;
            ev.detEvento.nProt = kProt;
            ev.detEvento.xJust = QStringLiteral("Cancelamento a pedido do cliente");
            ASSERT_TRUE(lote.GerarXml());
            // The whole element is compared, tags included, so fractions of a second or another
            // form of offset would fail.
            EXPECT_TRUE(lote.XmlEnvio.contains(QStringLiteral("<dhEvento>%1</dhEvento>").arg(QLatin1String(c.escrito))))
                << zona << " " << c.cOrgao << ": " << lote.XmlEnvio.toStdString();
        }
    }
}

TEST(EventosEscrita, LeituraDeProcEventoETextoQueNaoEXml) {
    TEventoNFe ev;
    // Text that is not XML gives false but still leaves an item in the list, holding the text as
    // it came. A caller has to look at the result, not at the count.
    EXPECT_FALSE(ev.LerXMLFromString(QStringLiteral("isto nao e xml")));
    ASSERT_EQ(ev.Evento.Count(), 1);
    EXPECT_EQ(ev.Evento[0].XML, QStringLiteral("isto nao e xml"));
    // A detail that nothing was read into answers with this text rather than an empty one.
    EXPECT_EQ(ev.Evento[0].InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);

    // The event and its answer in one document. The event has neither cOrgao nor a signature, and
    // the two protocols differ, so the checks below can tell whether each half was read into its
    // own place.
    const QString proc = QStringLiteral(
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
        "<infEvento Id=\"ID110111%1" "01\"><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>%1</chNFe>"
        "<dhEvento>2026-03-07T10:20:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
        "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%2</nProt>"
        "<xJust>Cliente desistiu da compra</xJust></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
        "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
        "<chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>2026-03-07T10:20:01-03:00</dhRegEvento><nProt>135260000000002</nProt></infEvento></retEvento>"
        "</procEventoNFe>").arg(Chave(41), kProt);
    EXPECT_TRUE(ev.LerXMLFromString(proc));
    // Reading appends: the item of the failed attempt stays at index 0 and the new one is at index
    // 1.
    ASSERT_EQ(ev.Evento.Count(), 2);
    const TInfEventoCollectionItem& e = ev.Evento[1];
    EXPECT_EQ(e.InfEvento.cOrgao(), 35) << "no cOrgao: the key's first digits";
    // The note's protocol, from the event's detail; the one of the registration, ending in 2, is
    // checked on the return below.
    EXPECT_EQ(e.InfEvento.detEvento.nProt, kProt);
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
    EXPECT_EQ(e.RetInfEvento.nProt, QStringLiteral("135260000000002"));
    // No Signature element in the text, so the field stays empty and reading still succeeds.
    EXPECT_TRUE(e.signature.URI.isEmpty());
}

} // namespace
