// The rules of a numbering conflict: which divergent key may be queried, the
// comparison of an authorised XML with the sale's, and the screen's choice
// and confirmation of a resolution.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/corrections/ConflitoNumeracao.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

const QString Chave = "35261200000000000191650010000000011000000010";

// Only the first case may be queried: it equals Chave in the first 35 digits and differs in the
// last nine, cNF and cDV. The others change the number or the series, repeat the key itself, or
// are not 44 digits (the last has 43).
TEST(ConflitoNumeracao, ChaveDivergenteConsultavel) {
    const struct {
        const char* Caso;
        QString Divergente;
        bool Comparavel;
    } casos[] = {
        {"outro codigo numerico", "35261200000000000191650010000000011123456785", true},
        {"outro numero", "35261200000000000191650010000000021000000010", false},
        {"outra serie", "35261200000000000191650020000000011000000010", false},
        {"a mesma chave", Chave, false},
        {"nao numerica", "3526120000000000019165001000000001112345678X", false},
        {"curta", "3526120000000000019165001000000001112345678", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ChaveDivergenteComparavel(Chave, c.Divergente), c.Comparavel) << c.Caso;
    // The key is taken out of the message although other digits, 562, stand before it and a blank
    // follows.
    EXPECT_EQ(ChaveDivergente("Rejeicao 562 " + Chave + " "), Chave);
}

// The two texts differ in cNF, cDV, the case of infNFe and the nfeProc around the note, and still
// normalise alike; a changed nNF keeps them apart. Without an infNFe the result is empty.
TEST(ConflitoNumeracao, XMLNormalizadoSemCodigoNumerico) {
    const QString venda = "<NFe><infNFe Id=\"NFe1\"><ide><cNF>10000000</cNF><cDV>0</cDV><nNF>1</nNF></ide></infNFe></NFe>";
    const QString autorizado =
        "<nfeProc><NFe><INFNFE Id=\"NFe1\"><ide><cNF>12345678</cNF><cDV>5</cDV><nNF>1</nNF></ide></INFNFE></NFe></nfeProc>";
    EXPECT_EQ(NormalizarXMLConflito(venda), NormalizarXMLConflito(autorizado));
    EXPECT_NE(NormalizarXMLConflito(venda), NormalizarXMLConflito(QString(autorizado).replace("<nNF>1", "<nNF>2")));
    EXPECT_TRUE(NormalizarXMLConflito("<NFe/>").isEmpty());
}

TEST(ConflitoNumeracao, EscolhaEConfirmacaoDaResolucao) {
    // A blank sale gives 0 even with the flag and 562. For a sale, 539 gives 1 and 562 gives 2,
    // while 217 gives 0 until the flag turns it into 2.
    EXPECT_EQ(DecidirAcaoConflitoNumeracao("", true, 562), 0);
    EXPECT_EQ(DecidirAcaoConflitoNumeracao("V1", false, 539), 1);
    EXPECT_EQ(DecidirAcaoConflitoNumeracao("V1", false, 562), 2);
    EXPECT_EQ(DecidirAcaoConflitoNumeracao("V1", false, 217), 0);
    EXPECT_EQ(DecidirAcaoConflitoNumeracao("V1", true, 217), 2);

    QString justificativa;
    const auto texto = [](QString t) { return [t](QString& saida) { saida = t; return true; }; };
    try {
        // Confirmation and text would both pass, so the refusal comes from operator 0 alone; it
        // raises where a declined confirmation just returns false.
        ConfirmarResolucaoConflito(0, [] { return true; }, texto("Numero usado por outra emissao"), justificativa);
        FAIL() << "operador 0 aceito";
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), "Entre com o operador antes de resolver o conflito");
    }
    EXPECT_FALSE(ConfirmarResolucaoConflito(5, [] { return false; }, texto("Numero usado por outra emissao"), justificativa));
    // A blank text counts as giving up and returns false; a text of 12 or 256 characters is an
    // error and raises.
    EXPECT_FALSE(ConfirmarResolucaoConflito(5, [] { return true; }, texto("   "), justificativa));
    EXPECT_THROW(ConfirmarResolucaoConflito(5, [] { return true; }, texto("curta demais"), justificativa), EInvalidOpException);
    EXPECT_THROW(ConfirmarResolucaoConflito(5, [] { return true; }, texto(QString(256, 'a')), justificativa), EInvalidOpException);
    EXPECT_TRUE(ConfirmarResolucaoConflito(5, [] { return true; }, texto("Numero usado por outra emissao"), justificativa));
    EXPECT_EQ(justificativa, "Numero usado por outra emissao");

    QString vinculado, acao, resolvido;
    const auto vincular = [&](const QString& t) { vinculado = t; };
    const auto resolver = [&](const QString& a, const QString& t) { acao = a; resolvido = t; };
    // Linking receives the text as typed, blanks included; the other branch receives the action's
    // name and the trimmed text.
    DespacharAcaoConflitoNumeracao(acnVincular, "  conferido  ", vincular, resolver);
    EXPECT_EQ(vinculado, "  conferido  ");
    DespacharAcaoConflitoNumeracao(acnEncerrar, "  homologacao  ", vincular, resolver);
    EXPECT_EQ(acao, "ENCERRAR");
    EXPECT_EQ(resolvido, "homologacao");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
