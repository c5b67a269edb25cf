// The totals-correction request: its validation order and texts, the
// dialog's completion, the operator's context and the rejection-code rules.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"
#include "foundation/core/Hash.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Exercises the totals-correction request from creation to the rules on rejection codes. Valido()
// gives a request that passes validation; table rows spoil a copy and compare the resulting text,
// where an empty text means accepted. The second test follows one request through confirmation,
// context check and description, so its steps depend on the state left by the previous ones. The
// last test fixes the edges of the code ranges and the states in which a document may be
// corrected.
TPedidoCorrecaoTotaisNFCe Valido() {
    auto p = TPedidoCorrecaoTotaisNFCe::CriarComercial("V1", "D1", 7);
    p.Motivo = "Total de produtos divergente";
    return p;
}

// Shared by the rows that combine a reviewed classification with something it does not admit, or
// whose proposal changes nothing.
const QString kClassificacao = QStringLiteral("Classificacao exige proposta valida, supervisao e correcao especifica");

// A reviewed NCM proposal for item 1 that can be applied.
TRevisaoCFOPLegado ClassificacaoNCM() {
    // Carries what the validation accepts by itself: a field, an item, matching items and two
    // different values. The rows below can then add one conflicting setting and know what caused
    // the refusal.
    TRevisaoCFOPLegado r;
    r.CampoClassificacao = "NCM";
    r.ItemClassificacao = 1;
    r.ItensCorrespondem = true;
    r.ValorClassificacaoOriginal = "22021000";
    r.ValorClassificacaoProposto = "22029900";
    return r;
}

TEST(PedidoCorrecaoTotais, ValidacaoNaOrdemDasRegras) {
    // Where a request could break several rules, the expected text shows which one answers. The
    // reason is measured without its outer blanks: 3 + 14 + 3 characters count as 14 and fall
    // short of 15. The general limit accepts 1000 characters and refuses 1001.
    const struct {
        const char* Caso;
        std::function<void(TPedidoCorrecaoTotaisNFCe&)> Alterar;
        QString Erro;
    } casos[] = {
        {"valido", [](auto&) {}, {}},
        {"sem identificador", [](auto& p) { p.ID = "  "; },
         "Contexto da recuperacao fiscal invalido. Feche e selecione novamente a NFC-e."},
        {"sem documento", [](auto& p) { p.IDDocumento.clear(); },
         "Selecione uma NFC-e antes de preparar a recuperacao."},
        {"operador zero", [](auto& p) { p.Operador = 0; }, "Informe um operador antes de preparar a recuperacao."},
        {"motivo 14 com brancos", [](auto& p) { p.Motivo = "   12345678901234   "; },
         "Informe um motivo com pelo menos 15 caracteres (informados: 14)."},
        {"motivo 1000", [](auto& p) { p.Motivo = QString(1000, 'a'); }, {}},
        {"motivo 1001", [](auto& p) { p.Motivo = QString(1001, 'a'); },
         "O motivo da recuperacao deve ter no maximo 1000 caracteres."},
        {"legado 881",
         [](auto& p) {
             // 881 characters are within the general limit of 1000 but over the 880 of a legacy
             // correction. The DANFE is marked as checked so that its own rule has no reason to
             // answer.
             p.Legado = true;
             p.ConfirmouDANFEOriginal = true;
             p.Motivo = QString(881, 'a');
         },
         "Motivo da correcao legada deve ter ate 880 caracteres"},
        {"legado sem DANFE", [](auto& p) { p.Legado = true; },
         "Correcao legada exige conferencia do DANFE original e supervisao"},
        {"evidencia automatica",
         [](auto& p) {
             // Card evidence needs supervision, so the automatic flag is what makes this request
             // unacceptable.
             p.Automatico = true;
             p.EvidenciaPagamento392 = "NSU 1";
         },
         "Correcao de pagamento exige evidencia da venda comercial normal e supervisao"},
        {"classificacao conferida", [](auto& p) { p.ClassificacaoConferida = ClassificacaoNCM(); }, {}},
        {"classificacao automatica",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             p.Automatico = true;
         },
         kClassificacao},
        {"classificacao legada",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             // The DANFE confirmation is set as well; without it the legacy rule about the DANFE
             // could be the cause instead of the classification.
             p.Legado = p.ConfirmouDANFEOriginal = true;
         },
         kClassificacao},
        {"classificacao com regime",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             p.RegularizacaoRegime180 = true;
         },
         kClassificacao},
        {"classificacao com arquivo",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             // A classification proposal and a corrected file are two ways of changing the XML,
             // and one request may not bring both.
             p.XMLCorrigido = "<NFe/>";
         },
         kClassificacao},
        {"classificacao com cartao",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             p.EvidenciaPagamento392 = "NSU 1";
         },
         kClassificacao},
        {"classificacao sem mudanca",
         [](auto& p) {
             p.ClassificacaoConferida = ClassificacaoNCM();
             // With original and proposed both 22021000 there is nothing to apply, so the proposal
             // counts as invalid.
             p.ClassificacaoConferida.ValorClassificacaoProposto = p.ClassificacaoConferida.ValorClassificacaoOriginal;
         },
         kClassificacao},
        {"arquivo automatico",
         [](auto& p) {
             p.Automatico = true;
             p.XMLCorrigido = "<NFe/>";
         },
         "Arquivo corrigido exige revisao supervisionada"},
        {"arquivo grande", [](auto& p) { p.XMLCorrigido = QString(TamanhoMaximoXMLCorrigido + 1, 'x'); },
         "XML corrigido excede 5 MB"},
        {"arquivo com motivo 1000",
         [](auto& p) {
             p.XMLCorrigido = "<NFe/>";
             // The same 1000 characters pass without a file. With one, the file's identification
             // is appended to the reason: 22 characters of text, 64 of hash and a bracket make 87,
             // so 880 + 87 = 967 still fits in 1000.
             p.Motivo = QString(1000, 'a');
         },
         "Informe motivo com ate 880 caracteres para anexar a identificacao do arquivo"},
    };
    for (const auto& c : casos) {
        // A new valid request per row keeps one row's changes from reaching the next.
        auto p = Valido();
        c.Alterar(p);
        EXPECT_EQ(MensagemDaFalha([&] { ValidarPedidoCorrecaoTotais(p); }), c.Erro) << c.Caso;
    }
}

TEST(PedidoCorrecaoTotais, CriacaoConfirmacaoEContexto) {
    // A legacy coupon has no sale of its own, so the sale identifier is made from the given key
    // with the prefix LEGADO:.
    const auto legado = TPedidoCorrecaoTotaisNFCe::CriarLegado("3526", "D9", 3);
    EXPECT_EQ(legado.IDVenda, "LEGADO:3526");
    EXPECT_TRUE(legado.Legado);
    // 36 characters is a UUID with hyphens and without braces. The next check shows that equal
    // arguments still give a new identifier, so two requests for one document are not confused.
    EXPECT_EQ(legado.ID.size(), 36);
    EXPECT_NE(legado.ID, TPedidoCorrecaoTotaisNFCe::CriarLegado("3526", "D9", 3).ID);

    auto p = TPedidoCorrecaoTotaisNFCe::CriarComercial("V1", "D1", 7);
    // The confirmation is refused, yet the reason has already been trimmed and stored in the
    // request, as the next check shows.
    EXPECT_EQ(MensagemDaFalha([&] { ConfirmarPedidoCorrecao(p, "  Soma dos itens diverge  ", 564, false, false); }),
              "Confira a nota e marque a confirmacao");
    EXPECT_EQ(p.Motivo, "Soma dos itens diverge");
    // A retry keeps the reason first given.
    EXPECT_EQ(MensagemDaFalha([&] { ConfirmarPedidoCorrecao(p, "outro texto qualquer aqui", 564, true, true); }), QString());
    EXPECT_EQ(p.Motivo, "Soma dos itens diverge");
    // Code 564 was confirmed without a file, but 778 needs one. The short text "x" does no harm
    // because the request already holds its reason.
    EXPECT_EQ(MensagemDaFalha([&] { ConfirmarPedidoCorrecao(p, "x", 778, true, true); }),
              "Selecione um XML corrigido para esta rejeicao antes de confirmar");

    // The calls pass the interface-thread condition, then the busy condition, then the current
    // operator, and break them one at a time. The operator must still be 7, the one who opened the
    // request; when all hold, that operator is returned.
    EXPECT_EQ(MensagemDaFalha([&] { ValidarContextoCorrecao(p, false, false, 7); }), "Correcao exige thread da interface");
    EXPECT_EQ(MensagemDaFalha([&] { ValidarContextoCorrecao(p, true, true, 7); }),
              "Aguarde o processamento fiscal ou bancario em andamento");
    EXPECT_EQ(MensagemDaFalha([&] { ValidarContextoCorrecao(p, true, false, 8); }), "Operador mudou; reabra a correcao");
    EXPECT_EQ(ValidarContextoCorrecao(p, true, false, 7), 7);

    // Attaching a file changes the description: the hash of the exact text is added to the reason,
    // which ties the record to that file.
    p.XMLCorrigido = "<NFe/>";
    EXPECT_EQ(DescreverPedidoCorrecao(p), "Soma dos itens diverge [XML proposto SHA256=" + Sha256Hex(QString("<NFe/>")) + "]");
}

TEST(PedidoCorrecaoTotais, RegrasDosCodigosDeRejeicao) {
    // 199 and 200 mark the lower edge of the codes a file may correct; 0, no rejection at all, is
    // refused too.
    for (int c : {204, 217, 301, 302, 303, 539, 562, 656, 199, 0}) EXPECT_FALSE(RejeicaoCorrigivelPorArquivo(c)) << c;
    for (int c : {200, 532, 778, 999}) EXPECT_TRUE(RejeicaoCorrigivelPorArquivo(c)) << c;
    // The same code 225 is allowed for emission type 9 and refused for type 1, so the emission
    // type decides here.
    EXPECT_TRUE(CorrecaoOfflinePermitida(9, 225));
    EXPECT_FALSE(CorrecaoOfflinePermitida(1, 225));
    // The refused codes sit next to the accepted ones and fix the edges: 530 against 531, 539
    // against 538, 563 and 565 around 564, 600 against 601 and 605 against 604.
    for (int c : {530, 539, 563, 565, 600, 605}) EXPECT_FALSE(RejeicaoDeSomatorio(c)) << c;
    for (int c : {531, 538, 564, 601, 604}) EXPECT_TRUE(RejeicaoDeSomatorio(c)) << c;

    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoDeSomatorio("AUTORIZADO", 1, 532); }),
              "Selecione uma NFC-e rejeitada para corrigir somatorios");
    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoDeSomatorio("REJEITADO", 9, 806); }), QString());
    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoDeSomatorio("REJEITADO", 9, 392); }),
              QString()); // offline: any file-correctable rejection
    // Code 225, open to an offline correction above, is refused for a normal emission because it
    // is not a totals rejection.
    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoDeSomatorio("REJEITADO", 1, 225); }),
              "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original");
    // Code 0 gets its own text: a correction is already prepared and the operator has to wait for
    // the answer, whereas 562 is a real rejection that a file cannot solve.
    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoCorrigivel(0); }),
              "Correcao preparada: aguarde a autorizacao ou consulte a NFC-e antes de revisar novamente");
    EXPECT_EQ(MensagemDaFalha([] { ExigirRejeicaoCorrigivel(562); }), "Rejeicao exige tratamento especifico, sem correcao por arquivo");
    EXPECT_EQ(MensagemDaFalha([] { ExigirNFCeOfflineLegadaRejeitada(true, "S", "F", true); }),
              "Selecione NFC-e offline legada rejeitada e confira o DANFE original");

    // The fields set here are enough for the 180 regularisation. The 392 correction is refused for
    // the same document, whose code is 180. Adding a protocol then closes the 180 way too,
    // although state, code and XML stay as they were.
    TDocumentoFiscal d;
    d.Estado = "REJEITADO";
    d.CStat = 180;
    d.TipoEmissao = 1;
    d.XMLPreparado = "<NFe/>";
    EXPECT_TRUE(PodeRegularizar180(d));
    EXPECT_FALSE(PodeCorrigir392(d));
    d.Protocolo = "135";
    EXPECT_FALSE(PodeRegularizar180(d));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
