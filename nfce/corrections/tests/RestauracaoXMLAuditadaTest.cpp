// The audited transaction that changes a legacy coupon's XML, over a real
// database, real signed NFC-e and the legacy journal's own query flow against
// a scripted authority: the audit row, the coupon, the journal's proof and
// the correction rows change together or not at all.
#include "nfce/corrections/tests/FixtureRestauracao.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "foundation/database/DefinicoesConexao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Correcoes;

// Restores or corrects the XML of a legacy coupon in a real database and checks what the
// transaction wrote or refused. Requests are built by small helpers and run through Restaurar,
// which returns the audit identifier or lets the refusal out. Replacing an XML after a rejection
// needs a 217 answer about that same XML, so those tests call Consultar217 first, with its answer
// scripted in FGateway. Coupon, audit rows and the journal's row are then read back; the readers
// use no filter and count on a single coupon in the table.
const QString Motivo = QStringLiteral("ICMS total refeito pelos itens");

// The pattern takes in the start of vICMSDeson so that it matches a vICMS followed directly by
// that tag, as in the ICMS totals, and not any other 1.80. Values such as 1.70 and 1.75 give
// distinct proposals for the same note.
QString Proposta(const QString& xml, const char* vICMS) {
    return Trocar(xml, QStringLiteral("<vICMS>1.80</vICMS><vICMSDeson>"),
                  QStringLiteral("<vICMS>%1</vICMS><vICMSDeson>").arg(QLatin1String(vICMS)));
}

class RestauracaoXMLAuditada : public FixtureRestauracao {
protected:
    // The base fixture comes first because it provides the connection. The communication lock is
    // ensured before the journal that works over the same database is created.
    void SetUp() override {
        FixtureRestauracao::SetUp();
        GarantirTravaComunicacaoFiscal(*FConexao);
        FJournal = std::make_unique<TComunicacaoLegada>(FConexao);
        FGateway = std::make_shared<TGatewayRoteiro>();
    }

    // The XML is a parameter because the journal can be asked about the original or about a
    // corrected version. The key is assigned before CompletarIdentidadePelaChave, which derives
    // the rest of the identity from it.
    TDocumentoFiscal Documento(const QString& xml) const {
        TDocumentoFiscal d;
        d.Chave = FNota.Chave;
        d.CNPJ = CNPJFiscalTeste;
        d.Ambiente = AmbienteFiscalTeste;
        d.XMLPreparado = xml;
        d.CompletarIdentidadePelaChave(true, true);
        return d;
    }
    // The journal's own query of the coupon's current XML, answered 217.
    void Consultar217(const QString& xml) {
        // The answer has to be queued before the call, since the query takes it from the script.
        FGateway->Respostas.push_back(NaoLocalizada());
        const TRetornoFiscal r = FJournal->ConsultarManual(Documento(xml), TerminalFiscalTeste, Emissao(), FGateway,
                                                           [](const TRetornoFiscal&) {}, false, {});
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // the same test may only be consequences of this one.
        ASSERT_EQ(r.CStat, 217) << r.Mensagem.toStdString();
    }
    // The offline correction of Part of the maintenance screen's supervised flow.
    TPedidoRestauracaoXML CorrecaoOffline(const QString& id, const QString& anterior, const QString& recuperado) const {
        // The caller chooses the identifier, which lets a test repeat exactly the same request.
        // The hash is taken from the proposed text itself, and StatusRevisao names the 532
        // rejection the coupon holds.
        TPedidoRestauracaoXML p = Pedido(anterior, recuperado);
        p.ExigeCopiaOriginal = false;
        p.CorrecaoOffline = p.ConfirmouDANFEOriginal = true;
        p.Arquivo = OrigemCorrecaoOfflineXML;
        p.PedidoID = id;
        p.Motivo = Motivo;
        p.HashProposto = Sha256Hex(recuperado);
        p.StatusRevisao = 532;
        return p;
    }
    // Unlike the offline correction, this one has no identifier from the caller and no DANFE
    // confirmation. The replaced XML is fixed as the fixture's note, so a coupon holding anything
    // else makes the request out of date.
    TPedidoRestauracaoXML CorrecaoTributaria(const QString& recuperado) const {
        TPedidoRestauracaoXML p = Pedido(FNota.XML, recuperado);
        p.ExigeCopiaOriginal = false;
        p.Arquivo = OrigemCorrecaoTributariaLegada;
        p.Motivo = Motivo;
        p.HashProposto = Sha256Hex(recuperado);
        p.StatusRevisao = 532;
        return p;
    }
    // The identifier comes back through an output argument. A refusal leaves as an exception,
    // which the tests catch around this call.
    QString Restaurar(const TPedidoRestauracaoXML& p) {
        QString id;
        RestaurarXMLLegado(FConexao, p, id);
        return id;
    }
    // The name is joined into the SQL text because a column cannot be a parameter; callers pass
    // literals. There is no where clause, so a second coupon would make the result ambiguous.
    QString Coluna(const char* coluna) {
        return FDados->Valor(QStringLiteral("select ") + QLatin1String(coluna) + QStringLiteral(" from TB_CUPOM"))
            .ComoTexto();
    }
    // Counts the rows of the audit table; the tests use zero as the sign that a refused request
    // left no trace there.
    int Auditorias() { return FDados->Contar(QStringLiteral("TB_PDV_XML_RESTAURACAO")); }

    std::unique_ptr<TComunicacaoLegada> FJournal;
    std::shared_ptr<TGatewayRoteiro> FGateway;
};

const QString Rejeicao532 = QStringLiteral("NFC-e legada (cStat 532): Rejeicao: Total do ICMS difere do somatorio");

TEST_F(RestauracaoXMLAuditada, MesmaRestauracaoDuasVezesDaOMesmoIdEUmaGravacaoDoCupom) {
    // The coupon starts without an XML, so this is a recovery and not a replacement.
    Cupom({});
    const TPedidoRestauracaoXML p = Pedido();
    const QString id = Restaurar(p);
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(Coluna("DFE_XML"), FNota.XML);
    // The coupon is marked as not sent, so that the back office will take the recovered XML.
    EXPECT_EQ(Coluna("ENVIADO"), QStringLiteral("N"));
    // Never sent: no 217 is needed, and the journal waits for the operator.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"), QStringLiteral("INTERVENCAO = 1 and XML_HASH = :H"),
                             {{"H", Sha256Hex(FNota.XML)}}),
              1);
    // Joins the hash before, the hash after and the emission time as text, which compares all of
    // them at once and keeps the fraction of a second that the coupon's key carries.
    const auto a =
        FDados->Valor(QStringLiteral("select HASH_ANTERIOR || '/' || HASH_RECUPERADO || '/' || "
                                     "trim(cast(EMISSAO_ORIGINAL as varchar(30))) from TB_PDV_XML_RESTAURACAO"));
    EXPECT_EQ(a.ComoTexto(), Sha256Hex(QString()) + u'/' + Sha256Hex(FNota.XML) + u'/' + Exata);

    // The back office took the coupon; a repetition must not write it again.
    FDados->Sql(QStringLiteral("update TB_CUPOM set ENVIADO = 'S'"));
    // The repetition is recognised and answers with the first identifier. The mark S set just
    // above would fall back to N if the coupon were written again, which is what the later check
    // of ENVIADO looks for.
    EXPECT_EQ(Restaurar(p), id);
    // The maintenance screen's way: a connection of the named definition.
    BancoDados::DefinirConexaoNomeada(QStringLiteral("RESTAURACAO_TESTE"), FBanco.Parametros());
    // The definition must exist under this name before the call and is removed afterwards, so it
    // does not stay registered for other tests.
    RestaurarXMLNaConexao(QStringLiteral("RESTAURACAO_TESTE"), p);
    BancoDados::RemoverConexaoNomeada(QStringLiteral("RESTAURACAO_TESTE"));
    EXPECT_EQ(Coluna("ENVIADO"), QStringLiteral("S"));
    EXPECT_EQ(Auditorias(), 1);

    // The coupon now holds an XML no audit row explains.
    FDados->Sql(QStringLiteral("delete from TB_PDV_XML_RESTAURACAO"));
    // Having the right XML in the coupon is not enough to count as a repetition: without its audit
    // row the change has no explanation and is refused.
    EXPECT_RECUSA((void)Restaurar(p), EInvalidOpException, "XML ja modificado sem recuperacao correspondente");
}

// The fiscal queue never restores the XML of a coupon the historic
// cancellation holds (its event was reserved).
TEST_F(RestauracaoXMLAuditada, FilaNaoRestauraCupomComEventoHistorico) {
    Cupom({});
    // The event is tied to the coupon by terminal and exact emission time, the same pair that
    // identifies the coupon.
    FDados->MarcarEventoHistorico(TerminalFiscalTeste, Exata);
    TPedidoRestauracaoXML p = Pedido();
    // These flags make it the queue's own request instead of an operator's.
    p.Automatica = p.RetomarEnvio = true;
    p.Motivo = QStringLiteral("XML original recuperado automaticamente pela fila fiscal");
    // To the queue such a coupon does not qualify as a source at all, so the answer is that it was
    // not found, not that it is blocked.
    EXPECT_RECUSA((void)Restaurar(p), EInvalidOpException, "Origem nao encontrada");
    EXPECT_EQ(Auditorias(), 0);
    EXPECT_TRUE(FDados->Valor(QStringLiteral("select DFE_XML from TB_CUPOM")).Nulo());
}

// An XML changed after signing, or without its signature, never becomes the
// coupon's fiscal record, whatever its origin.
TEST_F(RestauracaoXMLAuditada, XMLSemAssinaturaValidaNaoEGravado) {
    Cupom({});
    QString semAssinatura = FNota.XML;
    // In this pattern the dot does not match a line break, so the signature has to be on one line
    // to be removed; the ASSERT_NE in the loop would reveal a pattern that matched nothing.
    semAssinatura.remove(QRegularExpression(QStringLiteral("<Signature.*</Signature>")));
    const struct {
        const char* Caso;
        QString Xml;
    } casos[] = {
        {"valor alterado depois de assinado",
         QString(FNota.XML).replace(QStringLiteral("<vNF>10.00</vNF>"), QStringLiteral("<vNF>1.00</vNF>"))},
        {"descricao alterada", QString(FNota.XML).replace(QStringLiteral("SEM VALOR FISCAL</xProd>"),
                                                          QStringLiteral("SEM VALOR FISCAL - BRINDE</xProd>"))},
        {"assinatura removida", semAssinatura},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // A replacement that finds no match leaves the signed original, and the case would then
        // try a valid XML.
        ASSERT_NE(c.Xml, FNota.XML);
        // Three altered texts through two origins give six refusals. Neither a copied file nor the
        // journal's own origin exempts the XML from the signature check.
        for (const QString& origem : {QStringLiteral("/home/caixa/copia.xml"), QString(OrigemJournalFiscalLegado)}) {
            TPedidoRestauracaoXML p = Pedido({}, c.Xml);
            p.Arquivo = origem;
            const QString falha = Falha([&] { (void)Restaurar(p); });
            // Only the start is compared, because the text in parentheses varies with the cause.
            EXPECT_TRUE(falha.startsWith(QStringLiteral("A assinatura digital do XML nao confere (")))
                << falha.toStdString();
        }
    }
    EXPECT_EQ(Auditorias(), 0);
    EXPECT_TRUE(FDados->Valor(QStringLiteral("select DFE_XML from TB_CUPOM")).Nulo());
    // The untouched note is accepted at the end, so the refusals came from the altered texts and
    // not from the state of the coupon.
    EXPECT_FALSE(Restaurar(Pedido()).isEmpty());
}

// The blocks run in sequence over one database and add one obstacle at a time. Most of them remove
// what they added, because a leftover would answer in place of the rule the next block is after.
TEST_F(RestauracaoXMLAuditada, RecusasDentroDaTransacaoNaoDeixamNadaGravado) {
    // Four fractional digits, as the database keeps them. The request takes the first 23
    // characters, up to .123, because the Qt format reads milliseconds.
    const QString exata = QStringLiteral("2026-12-21 14:05:09.1230");
    const QString proposta = Proposta(FNota.XML, "1.70");
    // Nothing written means no audit row and no journal row with a hash other than the original's.
    // The second count is also zero while the journal has no row yet.
    const auto semEfeito = [&](const char* caso) {
        EXPECT_EQ(Auditorias(), 0) << caso;
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"), QStringLiteral("XML_HASH <> :H"),
                                 {{"H", Sha256Hex(FNota.XML)}}),
                  0)
            << caso;
    };
    {
        // The coupon's XML changed after the request was built.
        Cupom(Proposta(FNota.XML, "1.60"), 532, Rejeicao532, QStringLiteral("S"), exata);
        // The coupon holds the 1.60 variant, but the request names the original as the XML being
        // replaced. This comparison keeps a correction from overwriting a change made in the
        // meantime.
        TPedidoRestauracaoXML p = CorrecaoTributaria(proposta);
        p.Emissao = QDateTime::fromString(exata.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        EXPECT_RECUSA((void)Restaurar(p), EInvalidOpException, "XML mudou; atualize a consulta antes de recuperar");
        semEfeito("xml mudou");
        // Removes the coupon with the special emission time, so that the next one is alone in the
        // table.
        FDados->Sql(QStringLiteral("delete from TB_CUPOM"));
    }
    Cupom(FNota.XML, 532, Rejeicao532);
    {
        // A native sale owns the coupon.
        FDados->Sql(
            QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                           "CRIADA_EM, DADOS_HISTORICOS, LEGADO_ECF, LEGADO_EMISSAO) values ('V1', 'C1', :T, 7, "
                           "'CONCLUIDA', current_timestamp, '{}', :T, cast(cast(:E as varchar(30)) as "
                           "timestamp))"),
            {{"T", TerminalFiscalTeste}, {"E", Exata}});
        // The sale is linked by the coupon's terminal and emission time. A coupon that a native
        // sale accounts for must be corrected through that sale, or the two records would part.
        EXPECT_RECUSA((void)Restaurar(CorrecaoTributaria(proposta)), EInvalidOpException,
                      "Venda nativa usa seu proprio fluxo fiscal");
        semEfeito("venda nativa");
        FDados->Sql(QStringLiteral("delete from TB_PDV_VENDA"));
    }
    {
        // A lease of the journal is in force.
        TReservaComunicacaoLegada r;
        // The lease is held for the XML now in the coupon. Changing it meanwhile would leave the
        // running communication with a text that is no longer the stored one.
        ASSERT_TRUE(FJournal->Reservar(FNota.Chave, CNPJFiscalTeste, FNota.XML, AmbienteFiscalTeste,
                                       TerminalFiscalTeste, Emissao(), r, true));
        EXPECT_RECUSA((void)Restaurar(CorrecaoTributaria(proposta)), EInvalidOpException,
                      "Aguarde a comunicacao fiscal antes de alterar o XML");
        semEfeito("reserva");
        // Released here, otherwise the next block would meet the lease instead of the missing 217
        // answer.
        FJournal->Liberar(r, QStringLiteral("teste"), 0, false);
    }
    {
        // The journal never asked the authority about the replaced XML.
        EXPECT_RECUSA((void)Restaurar(CorrecaoTributaria(proposta)), EInvalidOpException,
                      "Correcao exige consulta 217 conclusiva do XML anterior");
        semEfeito("sem 217");
    }
    {
        // A 217, then another attempt of the same version not concluded.
        Consultar217(FNota.XML);
        // Key, environment and version are copied from the journal's row, so the attempt belongs
        // to the version just queried. No conclusion time is given, which leaves it open.
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, XML_ENVIADO) "
                                   "select 'T-ABERTA', CHAVE, AMBIENTE, VERSAO, 'CONSULTAR', :X from "
                                   "TB_PDV_FISC_LEG_RES"),
                    {{"X", FNota.XML}});
        // Takes a minute off the start of the open attempt, so the refusal cannot rest on it
        // having the latest start time: an unfinished attempt of the version is enough.
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_LEG_TENT set INICIADA_EM = dateadd(-1 minute to INICIADA_EM) "
                                   "where ID = 'T-ABERTA'"));
        EXPECT_RECUSA((void)Restaurar(CorrecaoTributaria(proposta)), EInvalidOpException,
                      "Outra tentativa sucedeu a consulta; confira o resultado antes de corrigir");
        semEfeito("tentativa aberta");
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISC_LEG_TENT where ID = 'T-ABERTA'"));
    }
    {
        // The authority authorised another XML of the key.
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, XML_ENVIADO, "
                                   "CONCLUIDA_EM, RESULTADO, CSTAT, CHAVE_RETORNO, PROTOCOLO, XML_RETORNO) select "
                                   "'T-100', CHAVE, AMBIENTE, VERSAO, 'CONSULTAR', :X, current_timestamp, 0, 100, "
                                   "CHAVE, '135260000000801', '<nfeProc/>' from TB_PDV_FISC_LEG_RES"),
                    {{"X", FNota.XML}});
        // The 217 of the earlier block is still recorded, but a concluded attempt with status 100
        // and a protocol outweighs it. The note is authorised, so its protocol has to be recovered
        // instead of replacing the XML.
        EXPECT_RECUSA((void)Restaurar(CorrecaoTributaria(proposta)), EInvalidOpException,
                      "Existe autorizacao registrada; recupere o protocolo sem corrigir o XML");
        semEfeito("autorizada");
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISC_LEG_TENT where ID = 'T-100'"));
    }
    // After the refusals the coupon still has its original XML, and the one thing kept from the
    // blocks above is the 217 answer the correction needs.
    EXPECT_EQ(Coluna("DFE_XML"), FNota.XML);
    // With the proof in place the same correction goes through and resumes the queue.
    TPedidoRestauracaoXML p = CorrecaoTributaria(proposta);
    // Asks for the queue to go on by itself, which is why the journal is expected below with
    // INTERVENCAO 0 rather than waiting for the operator.
    p.RetomarEnvio = true;
    // Read before the correction, because the check below expects exactly one step more.
    const int64_t versao = FDados->Valor(QStringLiteral("select VERSAO from TB_PDV_FISC_LEG_RES")).ComoInteiro64();
    (void)Restaurar(p);
    EXPECT_EQ(Coluna("DFE_XML"), proposta);
    // The 532 rejection belonged to the replaced XML, so the status goes back to 0 until the new
    // one is answered.
    EXPECT_EQ(Coluna("DFE_STATUS"), QStringLiteral("0"));
    EXPECT_EQ(Coluna("DFE_STATUS_MSG"), QStringLiteral("XML auditado; aguarda consulta e envio pela fila fiscal"));
    // The new version, the new hash, no lease token and no intervention must be found in the same
    // row. The version step keeps attempts made for the old XML apart from the new one.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"),
                             QStringLiteral("VERSAO = :V and INTERVENCAO = 0 and TOKEN is null and XML_HASH = :H"),
                             {{"V", versao + 1}, {"H", Sha256Hex(proposta)}}),
              1);
}

TEST_F(RestauracaoXMLAuditada, SegundaCorrecaoOfflineSubstituiAPrimeira) {
    Cupom(FNota.XML, 532, Rejeicao532);
    // Both proposals are made from the original note. What makes the second follow the first is
    // the previous XML named in its request, not the way its text was built.
    const QString primeira = Proposta(FNota.XML, "1.70");
    const QString segunda = Proposta(FNota.XML, "1.75");
    // Fixed identifiers allow a request to be repeated. The first also sorts before the second,
    // which gives the list read further down a known order.
    const QString id1 = QStringLiteral("0F8A3C52-6B1D-4E7A-9C3B-2D5E6F708192");
    const QString id2 = QStringLiteral("1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D");

    Consultar217(FNota.XML);
    // The identifier given in the request becomes that of the audit row and is returned unchanged.
    EXPECT_EQ(Restaurar(CorrecaoOffline(id1, FNota.XML, primeira)), id1);
    EXPECT_EQ(Coluna("DFE_STATUS_MSG"), QStringLiteral("Correcao offline auditada; aguarda autorizacao e novo DANFE"));
    // After an offline correction the journal does not wait for the operator, so the corrected
    // note can go on to its authorisation.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"), QStringLiteral("INTERVENCAO = 0")), 1);

    // Sent and rejected again: the corrected XML is corrected once more.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 532"));
    // The proof belongs to one XML. The 217 obtained for the original does not cover the first
    // correction, so the authority is asked again about the text now in the coupon.
    Consultar217(primeira);
    EXPECT_EQ(Restaurar(CorrecaoOffline(id2, primeira, segunda)), id2);
    // The earlier row is kept and marked as replaced, which leaves a single correction waiting for
    // authorisation.
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select list(ID || '=' || trim(ESTADO), ';') from (select ID, ESTADO from "
                                         "TB_PDV_LEG_DOC_CORR order by ID)"))
                  .ComoTexto(),
              id1 + QStringLiteral("=SUBSTITUIDO;") + id2 + QStringLiteral("=AGUARDANDO_AUTORIZACAO"));
    // Both corrections have a print request pending: replacing the first does not withdraw its
    // request.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_LEG_IMPRESSAO"), QStringLiteral("ESTADO = 'PENDENTE'")), 2);
    EXPECT_EQ(
        FDados->Contar(QStringLiteral("TB_PDV_LEG_DOC_CORR"), QStringLiteral("XML_PREPARADO = :X"), {{"X", segunda}}),
        1);

    // Repeated as it was: the same row; with another reason: refused.
    EXPECT_EQ(Restaurar(CorrecaoOffline(id2, primeira, segunda)), id2);
    // Same identifier and same file, but another reason. An identifier stands for the whole
    // request, so it is refused instead of being taken as a repetition.
    TPedidoRestauracaoXML outra = CorrecaoOffline(id2, primeira, segunda);
    outra.Motivo = QStringLiteral("Outro motivo para a mesma correcao");
    EXPECT_RECUSA((void)Restaurar(outra), EInvalidOpException, "Correcao ja registrada com outro pedido ou arquivo");
    // Two corrections, two audit rows: neither the repetition nor the refused request added one.
    EXPECT_EQ(Auditorias(), 2);
}

TEST_F(RestauracaoXMLAuditada, JournalAutorizadoSoComORetornoQueOJournalRegistrou) {
    Cupom({});
    const QString prot = QStringLiteral("135260000000801");
    // The signed note goes unchanged inside nfeProc, next to a protocol for the same key with
    // status 100, so the signature stays valid in the authorised text.
    const QString autorizado =
        QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + FNota.XML +
        QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>") +
        FNota.Chave + QStringLiteral("</chNFe><dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>") + prot +
        QStringLiteral("</nProt><digVal>x</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
                       "</nfeProc>");
    // The journal row is written by hand with the coupon's terminal, emission time and original
    // hash. Its version is left out; the attempt below uses version 0 and the restoration is
    // expected to bring it to 1.
    FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, XML_HASH) "
                               "values (:K, 2, :CNPJ, :T, cast(cast(:E as varchar(30)) as timestamp), :H)"),
                {{"K", FNota.Chave},
                 {"CNPJ", CNPJFiscalTeste},
                 {"T", TerminalFiscalTeste},
                 {"E", Exata},
                 {"H", Sha256Hex(FNota.XML)}});
    // Clears earlier attempts before inserting, so a single return is on record when the
    // restoration looks for it. Only the returned XML varies; status, key and protocol are the
    // same in both uses.
    const auto tentativa = [&](const QString& retorno) {
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISC_LEG_TENT"));
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, XML_ENVIADO, "
                                   "CONCLUIDA_EM, RESULTADO, CSTAT, CHAVE_RETORNO, PROTOCOLO, XML_RETORNO) values "
                                   "('T-1', :K, 2, 0, 'ENVIAR', :X, current_timestamp, 0, 100, :K, :P, :R)"),
                    {{"K", FNota.Chave}, {"X", FNota.XML}, {"P", prot}, {"R", retorno}});
    };
    TPedidoRestauracaoXML p = Pedido({}, autorizado);
    p.Arquivo = OrigemJournalAutorizadoLegado;

    // One blank at the end is enough for a refusal. The comparison is with the exact text, so an
    // equivalent but different XML does not count as the one the authority returned.
    tentativa(autorizado + QStringLiteral(" "));
    EXPECT_RECUSA((void)Restaurar(p), EInvalidOpException,
                  "O XML autorizado precisa corresponder ao retorno registrado no journal");
    EXPECT_EQ(Auditorias(), 0);

    // The recorded return is now identical to the request, and the same p that was refused goes
    // through.
    tentativa(autorizado);
    (void)Restaurar(p);
    // The coupon receives the whole authorised envelope, protocol included, and not just the note
    // inside it.
    EXPECT_TRUE(Coluna("DFE_XML") == autorizado);
    // An operator's restoration: the journal waits for the operator at once.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"),
                             QStringLiteral("VERSAO = 1 and INTERVENCAO = 1 and XML_HASH = :H and ULTIMO_ERRO = "
                                            "'XML atualizado por restauracao auditada; consulte antes de reenviar'"),
                             {{"H", Sha256Hex(autorizado)}}),
              1);
}

TEST_F(RestauracaoXMLAuditada, Correcao382ConfereOsCFOPDosItensDoCupomNaTransacao) {
    const QString rejeicao = QStringLiteral("NFC-e legada (cStat 382): Rejeicao: CFOP nao permitido");
    Cupom(FNota.XML, 382, rejeicao);
    // The coupon's item says 5656 while the signed XML says 5102. The correction has to bring the
    // XML to the item's current CFOP, so the database row is the reference.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                               "VL_UNITARIO, VL_DESCONTO, CANCELADO, CFOP) values (:T, cast(cast(:E as varchar(30)) as "
                               "timestamp), 1, 1001, 1, 10, 0, 'N', 5656)"),
                {{"T", TerminalFiscalTeste}, {"E", Exata}});
    // Gives the proof beforehand, so the refusal below comes from the CFOP and not from a missing
    // 217.
    Consultar217(FNota.XML);
    // The helper sets code 532, so it is overwritten with 382 to match the rejection stored in the
    // coupon.
    const auto pedido = [&](const char* cfop) {
        TPedidoRestauracaoXML p =
            CorrecaoTributaria(Trocar(FNota.XML, QStringLiteral("<CFOP>5102</CFOP>"),
                                      QStringLiteral("<CFOP>%1</CFOP>").arg(QLatin1String(cfop))));
        p.StatusRevisao = 382;
        return p;
    };
    // 5405 differs from the 5656 of the item. Checking inside the transaction catches an item that
    // was edited after the proposal was made.
    EXPECT_RECUSA((void)Restaurar(pedido("5405")), EInvalidOpException,
                  "CFOP do item mudou desde a proposta de correcao");
    // The refusal left no audit row, so the accepted request that follows starts from the same
    // state.
    EXPECT_EQ(Auditorias(), 0);
    (void)Restaurar(pedido("5656"));
    // This request does not ask for the queue to resume, hence a message different from the one of
    // a correction that does.
    EXPECT_EQ(Coluna("DFE_STATUS_MSG"), QStringLiteral("Correcao tributaria auditada; aguarda consulta e envio"));
    EXPECT_EQ(Coluna("DFE_STATUS"), QStringLiteral("0"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
