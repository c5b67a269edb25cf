// The request journal and the creation of a request over a sale of the real
// sale service whose NFC-e the SEFAZ simulator authorised (FixtureEConf).
#include <gtest/gtest.h>

#include "econf/CriarPedidoEConfFireDAC.h"
#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/LeitorRecuperacaoEConf.h"
#include "econf/MontadorEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "econf/tests/FixtureEConf.h"
#include "fiscal_files/ProvaDiaPagamento.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/emission/GatewayNFCe.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;
using Kestro::Teste::MensagemDaFalha;

// Converts to std::string so that a failed comparison prints readable text and a QString can be
// compared with a plain literal.
std::string S(const QString& t) { return t.toStdString(); }

// Gives these tests their own suite name and is the base of the variant below, which overrides the
// payment intermediary.
class RegistroEConf : public Teste::FixtureEConf {};

TEST_F(RegistroEConf, ChaveRecusadaAntesDoBanco) {
    const QString c = FChave;
    QString letra = c;
    // The length stays 44, so it is the digit check and not the length check that has to answer.
    letra[10] = u'A';
    QString modelo55 = c;
    // In the access key the model sits at positions 20 and 21, after state (2), year and month (4)
    // and CNPJ (14). The other digits stay as they were.
    modelo55.replace(20, 2, QStringLiteral("55"));
    // The last two keys are built whole by the generator: one has the CNPJ of another company, the
    // other has this company's CNPJ under state code 41. Both must end in the same refusal as the
    // wrong model.
    struct TCaso {
        QString chave;
        const char* mensagem;
    } casos[] = {
        {letra, "Chave da NFC-e deve conter somente digitos"},
        {c.left(43), "Informe a chave da NFC-e com 44 digitos"},
        {modelo55, "Chave NFC-e invalida ou de outro estabelecimento/UF"},
        {NFe::GerarChaveAcesso(35, QStringLiteral("11444777000161"), 1, QDateTime::currentDateTime(), 5, 1, 12345678,
                               65),
         "Chave NFC-e invalida ou de outro estabelecimento/UF"},
        {NFe::GerarChaveAcesso(41, FContexto.CNPJ, 1, QDateTime::currentDateTime(), 5, 1, 12345678, 65),
         "Chave NFC-e invalida ou de outro estabelecimento/UF"},
    };
    // A closed connection: the key is refused before anything is read.
    auto fechada = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
    TCriarPedidoEConfFireDAC criacao(fechada, QStringLiteral("Kestro 1.0"), FContexto);
    for (const TCaso& k : casos)
        EXPECT_RECUSA((void)criacao.Carregar(k.chave), EArgumentException, k.mensagem);

    TContextoOperacaoEConf outro = FContexto;
    // The key itself is good here, so the refusal comes from the search for the document, which is
    // bound to the terminal as well. This is why the open connection is used.
    outro.Terminal = 8;
    EXPECT_RECUSA((void)TCriarPedidoEConfFireDAC(FConexao, QStringLiteral("Kestro 1.0"), outro).Carregar(FChave),
                  EInvalidOpException, "NFC-e nao encontrada nesta empresa, ambiente e terminal");
    // The text has 7 characters, well inside the limit of 20; the leading blank alone makes it
    // refused.
    EXPECT_RECUSA(TCriarPedidoEConfFireDAC(FConexao, QStringLiteral(" Kestro"), FContexto), EArgumentException,
                  "Versao do aplicativo obrigatoria, ate 20 caracteres");
    // The missing connection is refused in the constructor, not at the first read.
    EXPECT_RECUSA(TCriarPedidoEConfFireDAC(nullptr, QStringLiteral("Kestro"), FContexto), EArgumentNilException,
                  "Conexao");
}

TEST_F(RegistroEConf, RascunhoGravacaoEReserva) {
    const TRascunhoPedidoEConf r = Criacao().Carregar(FChave);
    // An identifier in its 36-character form already exists in the draft, before anything is
    // stored. The same ID later lets a repeated save find its request.
    EXPECT_EQ(r.Pedido.ID.size(), 36);
    EXPECT_EQ(S(r.Pedido.IDDocumento), S(FDocumento));
    // Sequence and event date stay at zero until the save, which reserves them in the database.
    EXPECT_EQ(r.Pedido.Sequencia, 0);
    EXPECT_EQ(r.Pedido.DataEvento, 0);
    ASSERT_EQ(r.Pagamentos.size(), 2);
    // The approval's day on the issuing state's calendar.
    const double dia = SerialDeDataHora(QDateTime(
        NFe::DiaNaUF(QStringLiteral("SP"),
                     Valor(QStringLiteral("select APROVADO_EM from TB_PDV_PAGAMENTO where ID = 'P1'")).ComoDataHora()),
        QTime(0, 0)));
    for (const TCandidatoPagamentoEConf& c : r.Pagamentos) {
        EXPECT_TRUE(c.Disponivel) << S(c.Diagnostico);
        EXPECT_EQ(S(c.Diagnostico), "Recebimento conferido");
        EXPECT_EQ(S(c.Dados.Meio), "01");
        // The expected serial is that of midnight, so the draft has to carry the day without the
        // time of the approval.
        EXPECT_EQ(c.Dados.DataPagamento, dia);
    }
    // The order of the candidates matters below: index 0 is taken as P1 (30) and index 1 as P2
    // (20).
    EXPECT_EQ(S(r.Pagamentos[0].Dados.IDPagamento), "P1");
    EXPECT_EQ(r.Pagamentos[0].Dados.Valor, Currency::Parse(u"30"));
    EXPECT_EQ(r.Pagamentos[1].Dados.Valor, Currency::Parse(u"20"));

    // The draft keeps the request and its candidates apart. The caller copies the chosen
    // candidates into the request before saving, as the window does for the ticked rows.
    TPedidoEConf p = r.Pedido;
    p.Pagamentos = {r.Pagamentos[0].Dados, r.Pagamentos[1].Dados};
    TPedidoEConf repetido = p;
    repetido.Pagamentos[1] = repetido.Pagamentos[0];
    EXPECT_RECUSA((void)Criacao().Gravar(repetido), EArgumentException, "Pagamento selecionado mais de uma vez");
    TPedidoEConf alterado = p;
    // P1 was received as 30. With 29 the ID still matches a payment of the sale, so this reaches
    // the comparison with the preserved data and not the check of ownership.
    alterado.Pagamentos[0].Valor = Currency::Parse(u"29");
    EXPECT_RECUSA((void)Criacao().Gravar(alterado), EInvalidOpException,
                  "Valor, meio, dia e dados financeiros devem permanecer iguais ao recebimento preservado");
    TPedidoEConf estranho = p;
    estranho.Pagamentos[0].IDPagamento = QStringLiteral("PX");
    EXPECT_RECUSA((void)Criacao().Gravar(estranho), EInvalidOpException, "Pagamento nao pertence a NFC-e selecionada");
    // The three refusals above must leave no row behind, or the first real save would find a
    // request already there.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PEDIDO")), 0);

    const TPedidoEConf gravado = Criacao().Gravar(p);
    EXPECT_EQ(gravado.Sequencia, 1);
    const QDateTime evento = DataHoraDeSerial(gravado.DataEvento);
    // The event date is compared with the database's clock. A difference of under 60 seconds in
    // either direction is accepted, because the two readings are taken at different moments.
    EXPECT_LT(
        std::llabs(evento.secsTo(Valor(QStringLiteral("select current_timestamp from RDB$DATABASE")).ComoDataHora())),
        60);
    EXPECT_EQ(S(Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO")).ComoTexto()), "RESERVADO");
    EXPECT_EQ(Valor(QStringLiteral("select SEQUENCIA from TB_PDV_ECONF_PEDIDO")).ComoInteiro(), 1);
    // Each link row keeps its own copy of the moment of approval, which lets a later check compare
    // it with the payment.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PAGAMENTO"), QStringLiteral("APROVADO_EM is not null")), 2);
    // Comparing the JSON of two requests checks their serialised fields in one step, without a
    // comparison for each field.
    EXPECT_EQ(S(PedidoEConfParaJSON(Registro().Carregar(p.ID))), S(PedidoEConfParaJSON(gravado)));
    // This goes further than the plain load: it also compares the request with the sale and the
    // fiscal document it came from.
    EXPECT_EQ(S(PedidoEConfParaJSON(Registro().ConferirOrigem(p.ID))), S(PedidoEConfParaJSON(gravado)));

    // Saving again resumes the stored request; loading the key again is refused.
    EXPECT_EQ(S(PedidoEConfParaJSON(Criacao().Gravar(p))), S(PedidoEConfParaJSON(gravado)));
    // The two calls differ on purpose: a save carries the ID of the stored request and can resume
    // it, while a load by key would begin a second request for the same NFC-e.
    EXPECT_RECUSA((void)Criacao().Carregar(FChave), EInvalidOpException,
                  "Ja existe pedido EConf para esta NFC-e. Retome-o no painel.");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PEDIDO")), 1);
}

// Payments approved at 23:40 of 31 December in SP: their dPag is that day
// whatever zone the computer runs in (each a child process with its own
// database and simulator). A request stored before with the day the
// computer's clock gave keeps it: checked, saved again and written as it is;
// one with a day of neither is refused.
TEST_F(RegistroEConf, DiaDoPagamentoNoCalendarioDoEstadoEmQualquerFusoDoComputador) {
    // The call that starts the child processes ends the test here. In a child the call returns
    // false and the body below runs in that child's zone.
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    // 23:40 at three hours behind UTC is 02:40 UTC on 1 January 2027, so a computer running in UTC
    // is already on the next day and in the next year.
    const QDateTime aprovado(QDate(2026, 12, 31), QTime(23, 40), Qt::OffsetFromUTC, -3 * 3600);
    // There is no filter, so both payments get the same moment.
    Sql(QStringLiteral("update TB_PDV_PAGAMENTO set APROVADO_EM = :A"), {{"A", aprovado}});
    const TPedidoEConf gravado = Criacao().Gravar(Pedido());
    ASSERT_EQ(gravado.Pagamentos.size(), 2);
    for (const TPagamentoEConf& g : gravado.Pagamentos)
        EXPECT_EQ(DataHoraDeSerial(g.DataPagamento).date(), QDate(2026, 12, 31));
    // One dPag is expected for each of the two payments. The count fails if either of them takes
    // the computer's day.
    EXPECT_EQ(MontarXMLAssinadoEConf(&FNFe, gravado).count(QStringLiteral("<dPag>2026-12-31</dPag>")), 2);

    // The request as a version that took the computer's day would have stored it.
    const auto guardadoComDia = [&](const QDate& dia) {
        TPedidoEConf p = gravado;
        for (TPagamentoEConf& g : p.Pagamentos)
            g.DataPagamento = SerialDeDataHora(QDateTime(dia, QTime(0, 0)));
        const QString dados = PedidoEConfParaJSON(p);
        // The text and its two hashes change together. With the text alone, the load would stop at
        // the hash check and the rule about the day would never be reached.
        Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set DADOS_PEDIDO = :D, HASH_PEDIDO = :H, HASH_SOLICITACAO = :S "
                           "where ID = :ID"),
            {{"D", dados}, {"H", HashTextoEConf(dados)}, {"S", HashSolicitacaoEConf(p)}, {"ID", p.ID}});
        // The day is also kept in the link rows, so it has to be changed there too for the stored
        // request to agree with itself.
        Sql(QStringLiteral("update TB_PDV_ECONF_PAGAMENTO set DIA = :D where ID_PEDIDO = :ID"),
            {{"D", dia}, {"ID", p.ID}});
        return p;
    };
    // This is the day on the clock of the running process: 1 January 2027 in UTC, 31 December 2026
    // in a zone three hours behind it. In the latter case the old and the new request are equal.
    const QDate doComputador = aprovado.toLocalTime().date();
    const TPedidoEConf antigo = guardadoComDia(doComputador);
    EXPECT_EQ(S(PedidoEConfParaJSON(Registro().ConferirOrigem(antigo.ID))), S(PedidoEConfParaJSON(antigo)));
    EXPECT_EQ(S(PedidoEConfParaJSON(Criacao().Gravar(antigo))), S(PedidoEConfParaJSON(antigo)));
    // The XML takes the day from the stored request and does not work it out again from the
    // approval.
    EXPECT_EQ(MontarXMLAssinadoEConf(&FNFe, antigo)
                  .count(QStringLiteral("<dPag>%1</dPag>").arg(doComputador.toString(Qt::ISODate))),
              2);
    // The moment is 02:40 UTC on 1 January. Even twelve hours behind UTC it is 14:40 on 31
    // December, so no computer's clock could have given the 30th.
    const TPedidoEConf outroDia = guardadoComDia(QDate(2026, 12, 30));
    // The hashes agree with the edited text, so the refusal comes from the comparison with the
    // payment itself.
    EXPECT_RECUSA((void)Registro().ConferirOrigem(outroDia.ID), EDatabaseError,
                  "Valor, meio ou dia EConf diverge do pagamento comprovado");
}

TEST_F(RegistroEConf, PagamentoSemDiaComprovado) {
    Sql(QStringLiteral("update TB_PDV_PAGAMENTO set APROVADO_EM = null where ID = 'P2'"));
    const TRascunhoPedidoEConf r = Criacao().Carregar(FChave);
    ASSERT_EQ(r.Pagamentos.size(), 2);
    EXPECT_TRUE(r.Pagamentos[0].Disponivel);
    // The payment stays in the list with its reason instead of being dropped, so the operator can
    // see why it cannot be used.
    EXPECT_FALSE(r.Pagamentos[1].Disponivel);
    const char* semDia = "Pagamento sem dia comprovado registrado. Analise os pagamentos antigos.";
    EXPECT_EQ(S(r.Pagamentos[1].Diagnostico), semDia);
    TPedidoEConf p = r.Pedido;
    p.Pagamentos = {r.Pagamentos[0].Dados, r.Pagamentos[1].Dados};
    // The unavailable candidate is put into the request by hand. The save judges the payments
    // again and does not rely on the caller having honoured Disponivel.
    EXPECT_RECUSA((void)Criacao().Gravar(p), EInvalidOpException, semDia);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PEDIDO")), 0);

    // With the day proven from the sale's journal the payment can be chosen
    // and its link carries the proof.
    const TProvaDiaPagamentoManual prova = GravarProvaDiaPagamento(FConexao.get(), QStringLiteral("P2"), 0);
    ASSERT_TRUE(prova.Comprovada) << S(prova.Motivo);
    const TPedidoEConf gravado = Criacao().Gravar(Pedido());
    EXPECT_EQ(gravado.Pagamentos.size(), 2);
    // The link points to the proof by its ID, here equal to the ID of the payment, while its
    // approval time is null. Link rows with an approval time and link rows with a proof are both
    // valid.
    EXPECT_EQ(S(Valor(QStringLiteral("select ID_PROVA_DIA from TB_PDV_ECONF_PAGAMENTO where ID_PAGAMENTO = 'P2'"))
                    .ComoTexto()),
              "P2");
    EXPECT_TRUE(
        Valor(QStringLiteral("select APROVADO_EM from TB_PDV_ECONF_PAGAMENTO where ID_PAGAMENTO = 'P2'")).Nulo());
    // The check of the origin has to accept the proof where the approval time is missing, or the
    // saved request could not go on.
    EXPECT_NO_THROW((void)Registro().ConferirOrigem(gravado.ID));
}

TEST_F(RegistroEConf, ReservaUnicaPorChave) {
    TPedidoEConf p = Pedido();
    TPedidoEConf comSequencia = p;
    // Nothing is stored yet, so a sequence brought by the caller cannot be the result of an
    // earlier reservation and is refused.
    comSequencia.Sequencia = 1;
    EXPECT_RECUSA((void)Registro().Solicitar(comSequencia), EArgumentException,
                  "Sequencia e data EConf sao reservadas no banco");
    const TPedidoEConf gravado = Registro().Solicitar(p);
    EXPECT_EQ(gravado.Sequencia, 1);

    TPedidoEConf outro = p;
    // The ID is the stored one but a payment is gone. A repeated ID resumes the request when the
    // content is the same and is an error otherwise.
    outro.Pagamentos.removeLast();
    EXPECT_RECUSA((void)Registro().Solicitar(outro), EDatabaseError,
                  "Identificador EConf reutilizado com outro pedido");
    TPedidoEConf outraReserva = p;
    // The payments are equal this time; sequence 2 against the stored 1 is what differs.
    outraReserva.Sequencia = 2;
    EXPECT_RECUSA((void)Registro().Solicitar(outraReserva), EDatabaseError,
                  "Reserva EConf informada diverge do pedido preservado");
    TPedidoEConf mesmaReserva = p;
    // With both reserved values equal to the stored ones, the caller may send back the request it
    // received, and the same request is returned.
    mesmaReserva.Sequencia = gravado.Sequencia;
    mesmaReserva.DataEvento = gravado.DataEvento;
    EXPECT_EQ(S(PedidoEConfParaJSON(Registro().Solicitar(mesmaReserva))), S(PedidoEConfParaJSON(gravado)));

    // A rejected request still holds the key, just like a reserved one, so a retry has to resume
    // it. The state is set by SQL to avoid a real rejection by the SEFAZ.
    for (const char* estado : {"RESERVADO", "REJEITADO"}) {
        Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = :E"), {{"E", QString::fromLatin1(estado)}});
        TPedidoEConf novo = p;
        // A new ID is needed, since with the old one the call would resume the stored request
        // instead of testing the key.
        novo.ID = NovoIdentificador();
        EXPECT_RECUSA((void)Registro().Solicitar(novo), EDatabaseError,
                      "Ja existe pedido EConf pendente para a chave; retome o pedido preservado");
    }
    // After all the refusals there is still one request with its two payments, so no attempt left
    // a partial record.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PEDIDO")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PAGAMENTO")), 2);
}

TEST_F(RegistroEConf, OrigemEDadosEditadosForaDoPrograma) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    const char* origem = "Origem financeira ou fiscal mudou apos reservar EConf";
    // One text column edited behind the program's back: where it is, the message expected and
    // whether the plain load notices.
    struct TEdicao {
        const char* nome;
        QString tabela, coluna, filtro;
        const char* mensagem;
        bool carregar; // the plain load already refuses
    };
    // The first three texts belong to the sale and the fiscal document, and Carregar does not
    // compare them. The last two belong to the request row, whose hashes are checked on every load
    // shown here.
    const std::vector<TEdicao> edicoes = {
        {"snapshot", "TB_PDV_VENDA", "DADOS_HISTORICOS", "ID = 'VEC'", origem, false},
        {"XML da NFC-e", "TB_PDV_FISCAL_DOCUMENTO", "XML_AUTORIZADO", "ID = '" + FDocumento + "'", origem, false},
        {"montagem", "TB_PDV_FISCAL_DOCUMENTO", "DADOS_MONTAGEM", "ID = '" + FDocumento + "'", origem, false},
        {"pedido", "TB_PDV_ECONF_PEDIDO", "DADOS_PEDIDO", "1 = 1", "Hash do pedido EConf ou da origem divergente",
         true},
        {"origem", "TB_PDV_ECONF_PEDIDO", "DADOS_ORIGEM", "1 = 1", "Hash do pedido EConf ou da origem divergente",
         true},
    };
    TValidadorXMLEConfKac validador(&FNFe);
    // The XML is built before any edit and fits the request, so in the loop the edited column is
    // the reason for the refusal.
    const QString xml = MontarXMLAssinadoEConf(&FNFe, p);
    for (const TEdicao& e : edicoes) {
        SCOPED_TRACE(e.nome);
        const QString antes =
            Valor(QStringLiteral("select %1 from %2 where %3").arg(e.coluna, e.tabela, e.filtro)).ComoTexto();
        // One blank at the end leaves the meaning of the JSON or XML as it was. It is noticed
        // because the exact text is compared, not its content.
        Sql(QStringLiteral("update %2 set %1 = %1 || ' ' where %3").arg(e.coluna, e.tabela, e.filtro));
        if (e.carregar)
            EXPECT_RECUSA((void)Registro().Carregar(p.ID), EDatabaseError, e.mensagem);
        else
            EXPECT_NO_THROW((void)Registro().Carregar(p.ID));
        EXPECT_RECUSA((void)Registro().ConferirOrigem(p.ID), EDatabaseError, e.mensagem);
        // Storing the XML checks the origin again; a request whose source changed after the
        // reservation must not go on to be sent.
        EXPECT_RECUSA((void)Registro().GravarXML(p.ID, xml, &validador), EDatabaseError, e.mensagem);
        // The exact old text goes back through a parameter, which spares quoting. Without this,
        // the next round would fail because of the edit of this one.
        Sql(QStringLiteral("update %1 set %2 = :V where %3").arg(e.tabela, e.coluna, e.filtro), {{"V", antes}});
    }
    // Passing here proves that every round restored its column, so each refusal came from its own
    // edit.
    EXPECT_NO_THROW((void)Registro().ConferirOrigem(p.ID));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_XML")), 0);
}

TEST_F(RegistroEConf, XMLPreservadoUmaVez) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    TValidadorXMLEConfKac validador(&FNFe);
    // The line break at the end is there to show later that the text is stored exactly as given.
    const QString xml = MontarXMLAssinadoEConf(&FNFe, p) + QStringLiteral("\n");
    EXPECT_RECUSA((void)Registro().GravarXML(p.ID, xml, nullptr), EArgumentNilException, "Validador XML EConf");
    // Blanks and line breaks alone count as no XML.
    EXPECT_RECUSA((void)Registro().GravarXML(p.ID, QStringLiteral("  \n"), &validador), EArgumentException,
                  "XML EConf assinado obrigatorio");
    TPedidoEConf outro = p;
    // This XML is well signed but was built with one payment fewer. A good signature is not
    // enough; the content has to match the reserved request.
    outro.Pagamentos.removeLast();
    EXPECT_RECUSA((void)Registro().GravarXML(p.ID, MontarXMLAssinadoEConf(&FNFe, outro), &validador), EPreparacaoNFCe,
                  "XML do evento diverge do pedido reservado");
    // Before the first save the load of the XML gives an empty text and does not throw.
    EXPECT_TRUE(Registro().CarregarXML(p.ID).XML.isEmpty());

    const TXMLPreparadoEConf x = Registro().GravarXML(p.ID, xml, &validador);
    EXPECT_EQ(S(x.XML), S(xml)); // kept untrimmed
    EXPECT_EQ(S(x.Hash), S(HashTextoEConf(xml)));
    EXPECT_GT(x.PreparadoEm, 0);
    EXPECT_EQ(S(Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO")).ComoTexto()), "PREPARADO");
    const TXMLPreparadoEConf denovo = Registro().GravarXML(p.ID, xml, &validador);
    // An equal preparation time shows that the repeated save returned the stored record and did
    // not write a new one.
    EXPECT_EQ(denovo.PreparadoEm, x.PreparadoEm);
    EXPECT_EQ(S(Registro().CarregarXML(p.ID).XML), S(xml));
    // One more blank makes it another XML. Once stored, the text cannot be replaced, because its
    // hash ties later attempts and queries to it.
    EXPECT_RECUSA((void)Registro().GravarXML(p.ID, xml + QStringLiteral(" "), &validador), EDatabaseError,
                  "Pedido EConf ja possui outro XML preservado");
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_XML")), 1);

    Sql(QStringLiteral("update TB_PDV_ECONF_XML set XML_ASSINADO = XML_ASSINADO || ' '"));
    EXPECT_RECUSA((void)Registro().Carregar(p.ID), EDatabaseError, "XML EConf preservado diverge do hash");
    // The text is restored first; otherwise the hash message would hide the refusals about the
    // state below.
    Sql(QStringLiteral("update TB_PDV_ECONF_XML set XML_ASSINADO = :X"), {{"X", xml}});
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'ENVIADO'"));
    EXPECT_RECUSA((void)Registro().Carregar(p.ID), EDatabaseError, "Estado EConf nao reconhecido");
    // Storing the XML moves the request to PREPARADO, so a request still RESERVADO with an XML row
    // contradicts itself and is refused.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'RESERVADO'"));
    EXPECT_RECUSA((void)Registro().Carregar(p.ID), EDatabaseError,
                  "Pedido EConf reservado ja possui XML inconsistente");
}

TEST_F(RegistroEConf, LeituraNaTransacaoDoChamador) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    // A default-constructed transaction has nothing active behind it.
    BancoDados::TTransacao nenhuma;
    EXPECT_RECUSA((void)Registro().CarregarNaTransacao(nenhuma, p.ID), EInvalidOpException,
                  "Leitura composta EConf exige transacao ativa");
    {
        // A plain read transaction is active but not enough: the composed read takes several
        // tables, which must not change between one query and the next.
        BancoDados::TTransacao leitura = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        EXPECT_RECUSA((void)Registro().CarregarNaTransacao(leitura, p.ID), EInvalidOpException,
                      "Leitura composta EConf exige snapshot ou escrita com bloqueio");
    }
    {
        BancoDados::TTransacao escrita = FConexao->IniciarTransacao();
        EXPECT_EQ(Registro().CarregarNaTransacao(escrita, p.ID).Sequencia, 1);
        // The request row is locked: another connection cannot touch it.
        BancoDados::TConexao outra(ParametrosBanco());
        // The lock has to be tested from a second connection, since a transaction is not stopped
        // by its own locks.
        outra.Abrir();
        BancoDados::TTransacao tx = outra.IniciarTransacao();
        // The update changes no value but still needs the row for writing, which the first
        // transaction holds.
        EXPECT_ANY_THROW(tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO")));
    }
    BancoDados::TTransacao instantaneo = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Instantaneo());
    EXPECT_EQ(S(Registro().CarregarNaTransacao(instantaneo, p.ID).ID), S(p.ID));
    // Carregar begins its own transaction, so it is refused while the snapshot above is still
    // active on the same connection.
    EXPECT_RECUSA((void)Registro().Carregar(p.ID), EInvalidOpException, "Operacao exige transacao propria");
}

// P2 is a manual PIX through a payment intermediary.
class RegistroEConfIntermediador : public RegistroEConf {
protected:
    // The name and CNPJ given here are expected back in the candidate as Instituicao and
    // CNPJInstituicao.
    Vendas::TIdentidadeIntermediadorPagamento Intermediador() const override {
        return {QStringLiteral("MKT"), QStringLiteral("Loja Virtual"), QStringLiteral("11444777000161"),
                QStringLiteral("E1"), 2};
    }
};

TEST_F(RegistroEConfIntermediador, ExigeEstabelecimentoTransacional) {
    const TRascunhoPedidoEConf r = Criacao().Carregar(FChave);
    ASSERT_EQ(r.Pagamentos.size(), 2);
    const TCandidatoPagamentoEConf& pix = r.Pagamentos[1];
    ASSERT_TRUE(pix.Disponivel) << S(pix.Diagnostico);
    // A diagnosis does not always mean refusal: this payment is available and the text says what
    // the operator still has to fill in.
    EXPECT_EQ(S(pix.Diagnostico), "Informe o estabelecimento transacional para os dados financeiros preservados");
    EXPECT_EQ(S(pix.Instituicao), "Loja Virtual");
    EXPECT_EQ(S(pix.Dados.CNPJInstituicao), "11444777000161");
    EXPECT_EQ(S(pix.Dados.Meio), "20");
    TPedidoEConf p = r.Pedido;
    p.Pagamentos = {r.Pagamentos[0].Dados, pix.Dados};
    EXPECT_RECUSA((void)Criacao().Gravar(p), EPreparacaoNFCe,
                  "Dados financeiros EConf exigem estabelecimento transacional para o grupo completo");
    // These two fields may be filled in by the caller. Value, method, day and institution have to
    // stay as they came from the candidate.
    p.Pagamentos[1].CNPJTransacional = QStringLiteral("11444777000161");
    p.Pagamentos[1].UFTransacional = QStringLiteral("SP");
    const TPedidoEConf gravado = Criacao().Gravar(p);
    EXPECT_EQ(S(Registro().ConferirOrigem(gravado.ID).Pagamentos[1].CNPJTransacional), "11444777000161");
}

TEST_F(RegistroEConf, LeituraDaRecuperacaoAplicada) {
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    TValidadorXMLEConfKac validador(&FNFe);
    const TXMLPreparadoEConf x = Registro().GravarXML(p.ID, MontarXMLAssinadoEConf(&FNFe, p), &validador);
    // The result is built by hand and must agree with the reserved request: same key, environment,
    // event type and sequence 1. The reader checks that identity.
    TRetornoEConf ret;
    ret.Tipo = TTipoRetornoEConf::reRegistradoVinculado;
    ret.CStat = 135;
    ret.Chave = p.Chave;
    ret.Ambiente = 2;
    ret.TipoEvento = 110750;
    ret.Sequencia = 1;
    ret.Protocolo = QStringLiteral("135260000000001");
    ret.DataRegistro = QStringLiteral("2026-12-01T10:00:00-03:00");
    const QString dados = RetornoEConfParaJSON(ret);
    const QString resposta = QStringLiteral("<retConsSitNFe/>");
    // The rows are inserted directly in the order of their links: attempt, query, recovery. The
    // hash of the XML is repeated in each so that the reader can compare them.
    Sql(QStringLiteral("insert into TB_PDV_ECONF_TENTATIVA (ID, ID_PEDIDO, HASH_XML) values ('T1', :P, :H)"),
        {{"P", p.ID}, {"H", x.Hash}});
    Sql(QStringLiteral(
            "insert into TB_PDV_ECONF_CONSULTA (ID, ID_PEDIDO, ID_TENTATIVA, HASH_XML, ESTADO, XML_RETORNO, "
            "ERRO, HASH_RETORNO, CLASSIFICACAO, DADOS_RESULTADO, HASH_RESULTADO) values ('C1', :P, 'T1', :H, "
            "'CLASSIFICADA', :X, '', :HR, 'REGISTRADO', :D, :HD)"),
        {{"P", p.ID},
         {"H", x.Hash},
         {"X", resposta},
         {"HR", HashEvidenciaEConf(resposta, {})},
         {"D", dados},
         {"HD", HashTextoEConf(dados)}});
    // The recovery repeats the protocol and both result hashes of the query; a difference between
    // the two rows would break the link.
    Sql(QStringLiteral("insert into TB_PDV_ECONF_RECUPERACAO (ID, ID_PEDIDO, ID_TENTATIVA, ID_CONSULTA, ESTADO, "
                       "PROTOCOLO, HASH_XML, HASH_RETORNO, HASH_RESULTADO) values ('R1', :P, 'T1', 'C1', 'REGISTRADO', "
                       "'135260000000001', :H, :HR, :HD)"),
        {{"P", p.ID}, {"H", x.Hash}, {"HR", HashEvidenciaEConf(resposta, {})}, {"HD", HashTextoEConf(dados)}});
    // The request has to point to the recovery and carry the same state.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'REGISTRADO', ID_RECUPERACAO = 'R1'"));
    // The attempt is filled in memory with the values of row T1, because the reader receives it
    // ready from the caller.
    TTentativaEConf t;
    t.ID = QStringLiteral("T1");
    t.IDPedido = p.ID;
    t.HashXML = x.Hash;
    t.Preparado = x;

    auto ler = [&](const TTentativaEConf& tentativa, const QString& id = QStringLiteral("R1")) {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Instantaneo());
        return LerRecuperacaoEConf(tx, id, tentativa);
    };
    const TRecuperacaoEConf r = ler(t);
    EXPECT_TRUE(r.Efetiva);
    EXPECT_EQ(S(r.IDConsulta), "C1");
    EXPECT_GT(r.AplicadaEm, 0);
    EXPECT_EQ(S(r.Retorno.Protocolo), "135260000000001");
    // The XML was never set in the result built above, so this text comes from the answer kept in
    // the query row.
    EXPECT_EQ(S(r.Retorno.XML), S(resposta));
    EXPECT_NO_THROW((void)Registro().Carregar(p.ID)); // a registered request with its XML loads

    BancoDados::TTransacao nenhuma;
    EXPECT_RECUSA((void)LerRecuperacaoEConf(nenhuma, QStringLiteral("R1"), t), EInvalidOpException,
                  "Leitura da recuperacao EConf exige transacao");
    EXPECT_RECUSA((void)ler(t, QStringLiteral("R9")), EDatabaseError, "Recuperacao EConf nao encontrada");
    TTentativaEConf outra = t;
    outra.HashXML = HashTextoEConf(QStringLiteral("outro"));
    EXPECT_RECUSA((void)ler(outra), EDatabaseError, "Vinculo da recuperacao EConf diverge da tentativa ou consulta");
    TTentativaEConf outraSequencia = t;
    // The attempt now says sequence 2 while the stored result says 1, so the result belongs to
    // another reservation.
    outraSequencia.Preparado.Pedido.Sequencia = 2;
    EXPECT_RECUSA((void)ler(outraSequencia), EArgumentException, "Resultado EConf diverge da identidade reservada");

    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'SEM_VINCULO'"));
    EXPECT_RECUSA((void)ler(t), EDatabaseError, "Estado ou protocolo da recuperacao EConf divergente");
    // The state goes back before the next edit, or the refusal about the state would come again
    // instead of the one about the hash.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'REGISTRADO'"));
    // A blank added to the stored answer no longer fits HASH_RETORNO, although the result and its
    // own hash are untouched.
    Sql(QStringLiteral("update TB_PDV_ECONF_CONSULTA set XML_RETORNO = XML_RETORNO || ' '"));
    EXPECT_RECUSA((void)ler(t), EDatabaseError, "Hash da evidencia de recuperacao EConf divergente");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
