// The checks every request to change a legacy coupon's XML passes before any
// transaction, over a real database and real signed NFC-e of the test
// company, and the totals revision of an unauthorised NFC-e.
#include "nfce/corrections/tests/FixtureRestauracao.h"

#include <functional>

#include "foundation/core/Excecao.h"
#include "nfce/document/model/NFe.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Correcoes;

// The length sits exactly on the accepted limit. The tax case below pads a 14-character reason
// with a space on each side, giving 16 raw characters, and is still refused, so the count is taken
// after trimming.
const QString Motivo15 = QStringLiteral("Total recalcula"); // 15 characters
// Expected by three cases that each break a different queue condition: the emission type in the
// key, the length of the reason, and a coupon that already has XML without being a 532 correction.
const QString Fila = QStringLiteral("Fila exige copia original ausente ou correcao 532 de NFC-e offline");
const QString Contexto = QStringLiteral("Contexto de recuperacao XML invalido");
const QString Metadados = QStringLiteral("Metadados da correcao exigem fluxo supervisionado");

// The 532 proposal: only the ICMS total changes.
QString Proposta532(const QString& xml) {
    // The trailing vICMSDeson tag anchors the match to the totals group. The item's own vICMS has
    // the same 1.80 but is followed by the closing ICMS00 tag, so a shorter search text could also
    // change the item.
    return Trocar(xml, QStringLiteral("<vICMS>1.80</vICMS><vICMSDeson>"),
                  QStringLiteral("<vICMS>1.70</vICMS><vICMSDeson>"));
}

// Table of requests against one real coupon. Each case starts from a valid request, breaks or
// changes a few fields, and expects the exact refusal text, so a check that moved ahead of another
// would show up as a different message.
TEST_F(FixtureRestauracao, ConferenciasDoPedidoNaOrdemEAntesDeQualquerGravacao) {
    // The coupon is stored without XML. The count at the end of the test relies on this being its
    // single row.
    Cupom({});
    const QString anterior = FNota.XML;
    const QString proposta = Proposta532(anterior);
    // Baseline for a tax correction, accepted as it stands. Cases call it first and then spoil one
    // condition, so the refusal can be traced to that change.
    const auto tributaria = [&](TPedidoRestauracaoXML& p) {
        p.Anterior = anterior;
        p.Recuperado = proposta;
        p.Arquivo = OrigemCorrecaoTributariaLegada;
        p.StatusRevisao = 532;
        p.Motivo = Motivo15;
        // The hash has to be that of the proposed XML. A case that replaces Recuperado must
        // compute it again, or it would stop at the hash check instead of the one it targets.
        p.HashProposto = Sha256Hex(proposta);
        p.ExigeCopiaOriginal = false;
    };
    // Baseline for an offline correction. Each case that uses it spoils one field and expects a
    // refusal; the unspoiled request is not tried here.
    const auto offline = [&](TPedidoRestauracaoXML& p) {
        p.Anterior = anterior;
        p.CorrecaoOffline = true;
        p.Arquivo = OrigemCorrecaoOfflineXML;
        p.PedidoID = QStringLiteral("0F8A3C52-6B1D-4E7A-9C3B-2D5E6F708192");
        p.Motivo = Motivo15;
        // Sixty-four hexadecimal letters have the shape of a SHA-256 without being the digest of
        // any XML in this test, which is enough for cases that stop at format or required-field
        // checks.
        p.HashProposto = QString(64, u'a');
        p.ConfirmouDANFEOriginal = true;
        p.StatusRevisao = 532;
        p.ExigeCopiaOriginal = false;
    };
    // Overwrites the reason, so a case that needs another one must set it after this call.
    const auto automatica = [&](TPedidoRestauracaoXML& p) {
        p.Automatica = p.RetomarEnvio = true;
        p.Motivo = QStringLiteral("XML original recuperado automaticamente pela fila fiscal");
    };
    // Erro holds the exact message expected from Falha, and an empty one means the request is
    // accepted. Ajustar is a std::function so that one column can hold both plain lambdas and the
    // capturing ones above.
    const struct {
        const char* Caso;
        std::function<void(TPedidoRestauracaoXML&)> Ajustar;
        QString Erro;
    } casos[] = {
        {"restauracao simples", [](auto&) {}, {}},
        {"serie 999", [](auto& p) { p.Serie = 999; },
         QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise")},
        {"serie 1000", [](auto& p) { p.Serie = 1000; }, Contexto},
        {"origem de 1024", [](auto& p) { p.Arquivo = QString(1024, u'x'); }, {}},
        {"origem de 1025", [](auto& p) { p.Arquivo = QString(1025, u'x'); }, Contexto},
        {"origem em branco", [](auto& p) { p.Arquivo = QStringLiteral("   "); }, Contexto},
        {"sem operador", [](auto& p) { p.Operador = 0; }, Contexto},
        {"sem emissao", [](auto& p) { p.Emissao = {}; }, Contexto},
        {"terminal 32768", [](auto& p) { p.Terminal = 32768; }, Contexto},
        {"journal com protocolo",
         [](auto& p) {
             // Pairs the journal origin with a protocol number, which must agree with each other
             // for the request to pass.
             p.Arquivo = OrigemJournalFiscalLegado;
             p.Protocolo = QStringLiteral("135260000000801");
         },
         QStringLiteral("A origem do journal deve corresponder ao protocolo registrado")},
        {"reassinatura que muda o conteudo",
         [&](auto& p) {
             // The two XML texts differ in the ICMS total, 1.80 against 1.70. Signing again may
             // not alter fiscal content, so this difference is enough for a refusal.
             p.Arquivo = OrigemReassinaturaXMLLegado;
             p.Anterior = anterior;
             p.Recuperado = proposta;
         },
         QStringLiteral("Reassinatura deve preservar integralmente o conteudo fiscal")},
        {"automatica da copia original", automatica, {}},
        {"automatica de NFC-e normal",
         [&](auto& p) {
             automatica(p);
             // Index 34 is the 35th digit of the access key, the emission type: 2 state, 4 year
             // and month, 14 CNPJ, 2 model, 3 series and 9 number digits come before it. The value
             // 1 means normal emission, which the queue does not recover.
             p.Chave[34] = u'1';
         },
         Fila},
        {"automatica com motivo curto",
         [&](auto& p) {
             automatica(p);
             // Fifteen characters with the outer spaces but 13 without them, so a check on the raw
             // length would wrongly accept it.
             p.Motivo = QStringLiteral(" 14 caracteres ");
         },
         Fila},
        {"automatica de cupom com XML",
         [&](auto& p) {
             automatica(p);
             // Having a previous XML means the original copy is not absent, and without a 532
             // correction the queue has no ground to act.
             p.Anterior = anterior;
         },
         Fila},
        {"automatica 532",
         [&](auto& p) {
             // Order matters: tributaria supplies the 532 data and the previous XML, then
             // automatica adds the queue flags and replaces the reason, which is set back last.
             // Unlike the case before it, a previous XML is accepted here because of the 532.
             tributaria(p);
             automatica(p);
             p.Motivo = Motivo15;
         },
         {}},
        {"tributaria 532", tributaria, {}},
        {"tributaria com motivo de 14",
         [&](auto& p) {
             tributaria(p);
             // Fourteen characters once trimmed, one short of the limit.
             p.Motivo = QStringLiteral(" Total recalcul ");
         },
         QStringLiteral("Correcao tributaria exige rejeicao, motivo e XML auditavel")},
        {"tributaria sem o hash do XML",
         [&](auto& p) {
             tributaria(p);
             // A well-formed digest, but of the previous XML instead of the proposed one.
             p.HashProposto = Sha256Hex(anterior);
         },
         QStringLiteral("Correcao tributaria exige rejeicao, motivo e XML auditavel")},
        {"tributaria fora do campo da rejeicao",
         [&](auto& p) {
             tributaria(p);
             // Changes the item's ICMS instead of the total, a field outside what a 532 correction
             // may touch.
             p.Recuperado = Trocar(anterior, QStringLiteral("<vICMS>1.80</vICMS></ICMS00>"),
                                   QStringLiteral("<vICMS>1.70</vICMS></ICMS00>"));
             // Computed again for the altered XML so that the hash check passes and the comparison
             // of fields is reached.
             p.HashProposto = Sha256Hex(p.Recuperado);
         },
         QStringLiteral("Correcao tributaria alterou informacoes fora da rejeicao tratada")},
        {"offline com hash de letra g",
         [&](auto& p) {
             offline(p);
             // Replaces one character and keeps the length at 64, so the refusal comes from the
             // alphabet and not from the size.
             p.HashProposto[10] = u'g';
         },
         QStringLiteral("Hash do arquivo proposto invalido")},
        {"offline com pedido que nao e GUID",
         [&](auto& p) {
             offline(p);
             p.PedidoID = QStringLiteral("pedido-1");
         },
         QStringLiteral("Identificador de correcao invalido")},
        {"offline sem conferir o DANFE",
         [&](auto& p) {
             offline(p);
             p.ConfirmouDANFEOriginal = false;
         },
         QStringLiteral("Correcao offline exige pedido, motivo, arquivo, rejeicao e conferencia do DANFE original")},
        {"offline de rejeicao 539",
         [&](auto& p) {
             offline(p);
             p.StatusRevisao = 539;
         },
         QStringLiteral("Correcao offline exige pedido, motivo, arquivo, rejeicao e conferencia do DANFE original")},
        {"CRT offline sem o sufixo",
         [&](auto& p) {
             p.Anterior = anterior;
             // Both regularisation flags are on while the origin lacks the _OFFLINE ending. The
             // next case is the reverse, the offline origin with neither flag, and gets the same
             // message: flags and origin must agree.
             p.RegularizacaoCRT180 = p.RegularizacaoCRT180Offline = true;
             p.StatusRevisao = 180;
             p.Arquivo = QStringLiteral("REGULARIZACAO_CRT_180");
             p.Motivo = Motivo15;
             p.HashProposto = Sha256Hex(p.Recuperado);
         },
         QStringLiteral("Regularizacao CRT 180 exige modalidade, rejeicao, motivo e XML auditavel")},
        {"origem de CRT sem o pedido de CRT",
         [&](auto& p) { p.Arquivo = QStringLiteral("REGULARIZACAO_CRT_180_OFFLINE"); },
         QStringLiteral("Regularizacao CRT 180 exige modalidade, rejeicao, motivo e XML auditavel")},
        {"arquivo com motivo", [](auto& p) { p.Motivo = Motivo15; }, Metadados},
        {"arquivo com hash", [&](auto& p) { p.HashProposto = Sha256Hex(p.Recuperado); }, Metadados},
        {"arquivo com pedido", [](auto& p) { p.PedidoID = QStringLiteral("0F8A3C52-6B1D-4E7A-9C3B-2D5E6F708192"); },
         Metadados},
        {"XML de outra nota", [&](auto& p) { p.Recuperado = NotaAssinada(802).XML; },
         QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise")},
        {"protocolo registrado e XML sem autorizacao", [](auto& p) { p.Protocolo = QStringLiteral("135260000000801"); },
         QStringLiteral("NFC-e sem protocolo de autorizacao completo")},
        {"cupom de outra data", [](auto& p) { p.Emissao = p.Emissao.addSecs(60); },
         QStringLiteral("Data da origem diverge do cupom selecionado")},
    };
    for (const auto& c : casos) {
        // A new request per case, so that no change leaks into the next one.
        TPedidoRestauracaoXML p = Pedido();
        c.Ajustar(p);
        EXPECT_EQ(Falha([&] { (void)ConferirPedidoRestauracaoXML(FConexao, p); }), c.Erro) << c.Caso;
    }
    // The null connection is reported by exception type; no message is compared.
    EXPECT_THROW((void)ConferirPedidoRestauracaoXML(nullptr, Pedido()), EArgumentNilException);
    {
        // The block ends the transaction's lifetime before the final count. The request itself is
        // valid, so the open transaction is what causes the refusal.
        BancoDados::TTransacao aberta = FConexao->IniciarTransacao();
        EXPECT_RECUSA((void)ConferirPedidoRestauracaoXML(FConexao, Pedido()), EInvalidOpException,
                      "Recuperacao exige transacao propria");
    }
    // The coupon still has no XML after the whole table, including the accepted requests: checking
    // a request must not store the XML.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_CUPOM"), QStringLiteral("DFE_XML is null")), 1);
}

TEST_F(FixtureRestauracao, TextoExatoDoCupomAntesEDepoisDaRestauracao) {
    // The update below has no where clause, so it depends on this being the only coupon at that
    // point; the duplicate is inserted after it.
    Cupom({});
    const TPedidoRestauracaoXML p = Pedido();
    EXPECT_EQ(ConferirPedidoRestauracaoXML(FConexao, p), Exata);
    // Restored, the same request still reaches the row by the XML it wrote.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_XML = :X"), {{"X", FNota.XML}});
    EXPECT_EQ(ConferirPedidoRestauracaoXML(FConexao, p), Exata);
    // Another coupon of the terminal with the same key and XML is ambiguous.
    Cupom(FNota.XML, 0, {}, QStringLiteral("S"), QStringLiteral("2026-12-21 14:05:10.0000"));
    // Even a request that was accepted a moment ago is refused rather than applied to one of the
    // two rows.
    EXPECT_RECUSA((void)ConferirPedidoRestauracaoXML(FConexao, p), EInvalidOpException,
                  "Chave e XML repetidos em mais de um cupom; confira a origem");
}

TEST(PedidoRestauracaoXML, MontagemConfereOTerminalEOStatusDaRevisao) {
    // Counts the calls to the status callback, to prove when the rejection status is read and when
    // it is not.
    int leituras = 0;
    const auto status = [&] {
        ++leituras;
        return 532;
    };
    // Stands for the step that fills in the coupon's data. A key of one letter is enough because
    // assembling the request does not validate it.
    const auto cupom = [](TPedidoRestauracaoXML& p) {
        p.Numero = 801;
        p.Chave = QStringLiteral("K");
    };
    // The first two arguments, 3 and 3, are the terminals that must match. The totals revision
    // origin makes the status callback run, giving 532.
    const TPedidoRestauracaoXML revisao = MontarPedidoRestauracaoXML(
        3, 3, 7, 2, CNPJFiscalTeste, OrigemRevisaoTotaisXML, QStringLiteral("A"), QStringLiteral("B"), cupom, status);
    EXPECT_EQ(revisao.StatusRevisao, 532);
    EXPECT_EQ(revisao.Numero, 801);
    EXPECT_EQ(revisao.Arquivo, OrigemRevisaoTotaisXML);
    EXPECT_EQ(revisao.Recuperado, QStringLiteral("B"));
    const TPedidoRestauracaoXML arquivo = MontarPedidoRestauracaoXML(
        3, 3, 7, 2, CNPJFiscalTeste, QStringLiteral("/x.xml"), {}, QStringLiteral("B"), cupom, status);
    // A file origin leaves the status at 0, and the count stays at 1 after two assemblies, so the
    // callback was not called for it.
    EXPECT_EQ(arquivo.StatusRevisao, 0);
    EXPECT_EQ(leituras, 1);
    EXPECT_RECUSA(
        (void)MontarPedidoRestauracaoXML(4, 3, 7, 2, CNPJFiscalTeste, QStringLiteral("/x.xml"), {}, {}, cupom, status),
        EInvalidOpException, "Recuperacao pertence a outro terminal");
}

TEST(IdentidadeRestauracaoNFCe, ChaveIdentidadeEAutorizacaoDoArquivo) {
    const TNotaRestauracao n = NotaAssinada(803, 1);
    const QString prot = QStringLiteral("135260000000803");
    // Wraps the signed note in an nfeProc with its protocol. Repeating the note gives the file
    // with two notes. The arg call applies to the last literal alone, so the note's own text is
    // not searched for placeholders.
    const auto autorizado = [&](const QString& nProt, int cstat, int notas = 1) {
        return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
               n.XML.repeated(notas) +
               QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>") +
               n.Chave + QStringLiteral("</chNFe><dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>") + nProt +
               QStringLiteral("</nProt><digVal>x</digVal><cStat>%1</cStat><xMotivo>Autorizado</xMotivo></infProt>"
                              "</protNFe></nfeProc>")
                   .arg(cstat);
    };
    // Protocolo is the number on record, while the one inside the file comes from autorizado. An
    // empty record accepts an authorised file, but two different numbers are refused. A 13-digit
    // number is incomplete; 15 characters with a letter are invalid.
    const struct {
        const char* Caso;
        QString XML, CNPJ, Protocolo, Chave;
        int Ambiente;
        QString Erro;
    } casos[] = {
        {"sem protocolo", n.XML, CNPJFiscalTeste, {}, n.Chave, 2, {}},
        {"autorizada", autorizado(prot, 100), CNPJFiscalTeste, prot, n.Chave, 2, {}},
        {"autorizada sem registro", autorizado(prot, 150), CNPJFiscalTeste, {}, n.Chave, 2, {}},
        {"chave de 43",
         n.XML,
         CNPJFiscalTeste,
         {},
         n.Chave.left(43),
         2,
         QStringLiteral("Restauracao exige a chave original registrada")},
        {"outro CNPJ",
         n.XML,
         QStringLiteral("11222333000262"),
         {},
         n.Chave,
         2,
         QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise")},
        {"producao",
         n.XML,
         CNPJFiscalTeste,
         {},
         n.Chave,
         1,
         QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise")},
        {"ambiente 3", n.XML, CNPJFiscalTeste, {}, n.Chave, 3, QStringLiteral("Contexto do reenvio NFC-e invalido")},
        {"outro protocolo", autorizado(prot, 100), CNPJFiscalTeste, QStringLiteral("135260000000999"), n.Chave, 2,
         QStringLiteral("Protocolo do arquivo diverge do registro original")},
        {"protocolo curto",
         autorizado(QStringLiteral("1352600000008"), 100),
         CNPJFiscalTeste,
         {},
         n.Chave,
         2,
         QStringLiteral("NFC-e sem protocolo de autorizacao completo")},
        {"protocolo com letra",
         autorizado(QStringLiteral("13526000000080X"), 100),
         CNPJFiscalTeste,
         {},
         n.Chave,
         2,
         QStringLiteral("Protocolo de autorizacao invalido")},
        // The identity reader refuses these before any authorisation check.
        {"denegada", autorizado(prot, 110), CNPJFiscalTeste, prot, n.Chave, 2,
         QStringLiteral("Protocolo historico diverge da NFC-e")},
        {"duas notas", autorizado(prot, 100, 2), CNPJFiscalTeste, prot, n.Chave, 2,
         QStringLiteral("XML historico deve conter uma unica NFC-e")},
        {"protocolo de outra chave",
         QString(autorizado(prot, 100))
             .replace(QStringLiteral("<chNFe>") + n.Chave, QStringLiteral("<chNFe>") + NotaAssinada(804, 1).Chave),
         CNPJFiscalTeste, prot, n.Chave, 2, QStringLiteral("Protocolo historico diverge da NFC-e")},
    };
    // The last argument, 803, matches the number of the note built above, so the refusals come
    // from the columns of the table.
    for (const auto& c : casos)
        EXPECT_EQ(Falha([&] { ValidarRestauracaoNFCe(c.XML, c.CNPJ, c.Ambiente, c.Protocolo, c.Chave, 1, 803); }),
                  c.Erro)
            << c.Caso;
}

TEST(RevisaoTotaisNFe, RecalculaPelosItensEConfereComOTotalEsperado) {
    // Builds a new note on each call, since the revision changes the note it receives. With the
    // second item at 2.50 the items add up to 12.50.
    const auto nota = [] {
        NFe::TNFe n;
        Kestro::Teste::TNFCeSimulada s;
        s.PrecoSegundoItem = QStringLiteral("2.50");
        Kestro::Teste::PreencherNFCe(n, s);
        return n;
    };
    NFe::TNFe certa = nota();
    // The stored totals are wrong (a 532); the items are what counts.
    certa.Total.ICMSTot.vNF = NFe::TDecimal::Parse(u"99.00");
    certa.Total.ICMSTot.vICMS = NFe::TDecimal::Parse(u"0.01");
    // The amount passed is what the sale recorded. The recalculated 12.50 must equal it, and the
    // stored 99.00 takes no part in the comparison.
    RevisarTotaisNFe(&certa, *Currency::FromString(QStringLiteral("12.50")));
    EXPECT_EQ(certa.Total.ICMSTot.vNF.Texto(2), QStringLiteral("12.50"));
    EXPECT_EQ(certa.Total.ICMSTot.vICMS.Texto(2), QStringLiteral("1.80"));

    NFe::TNFe outra = nota();
    // One cent of difference, 12.51 against 12.50, is enough to refuse: there is no rounding
    // tolerance.
    EXPECT_RECUSA(RevisarTotaisNFe(&outra, *Currency::FromString(QStringLiteral("12.51"))), EInvalidOpException,
                  "Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos");
    NFe::TNFe autorizada = nota();
    // Status alone marks the note as authorised, and the next case does the same with the protocol
    // number alone. Neither passes the sale's 12.50, yet the message is about authorisation, so
    // that check comes before the comparison of totals.
    autorizada.procNFe.cStat = 100;
    EXPECT_RECUSA(RevisarTotaisNFe(&autorizada, Currency()), EInvalidOpException,
                  "Documento autorizado nao permite revisao de totais");
    NFe::TNFe protocolada = nota();
    protocolada.procNFe.nProt = QStringLiteral("135260000000001");
    EXPECT_RECUSA(RevisarTotaisNFe(&protocolada, Currency()), EInvalidOpException,
                  "Documento autorizado nao permite revisao de totais");
    NFe::TNFe vazia;
    // Without items there is nothing to recalculate from, so the note is refused instead of
    // getting zero totals.
    EXPECT_RECUSA(RevisarTotaisNFe(&vazia, Currency()), EInvalidOpException, "XML sem itens originais");
    EXPECT_THROW(RevisarTotaisNFe(nullptr, Currency()), EArgumentNilException);

    // These two calls pass by not throwing; an exception from either would fail the test.
    ExigirRejeicaoDeTotais(532);
    ExigirRejeicaoDeTotais(604);
    EXPECT_RECUSA(ExigirRejeicaoDeTotais(217), EInvalidOpException,
                  "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
