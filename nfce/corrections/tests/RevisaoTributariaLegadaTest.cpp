// The document a legacy coupon's tax regularisation works on: which coupons
// qualify and how the emission type is read from the key.
#include <gtest/gtest.h>

#include "nfce/corrections/RevisaoTributariaLegada.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Starts from one coupon that qualifies and breaks a single condition per case, so each refusal
// can be tied to its cause. The emission type goes into the key as its 35th character, after 34
// fixed digits, and has to agree with the Offline flag.
TCupomLegadoConsulta Cupom(char tipoEmissao, bool offline) {
    TCupomLegadoConsulta c;
    c.Terminal = 3;
    c.Numero = 1;
    c.Serie = 1;
    c.Status = 778;
    c.Chave = QString("3526121122233300018165001000000001") + QChar::fromLatin1(tipoEmissao) + "100000001";
    c.XML = "<NFe/>";
    c.Offline = offline;
    return c;
}

TEST(RevisaoTributariaLegada, CupomQualificadoEModalidade) {
    // Nothing in the coupon holds the type as a number: the 9 is read from the key.
    const TDocumentoFiscal d = DocumentoParaRevisaoTributariaLegada(Cupom('9', true), 3, "11222333000181", 2);
    EXPECT_EQ(d.TipoEmissao, 9);
    EXPECT_EQ(d.CStat, 778);
    EXPECT_EQ(d.Estado, "REJEITADO");

    // A protocol, an unproven series and a status of 539 all end in this same message.
    const QString inelegivel = "Regularizacao exige cupom rejeitado, sem protocolo e com numero e serie comprovados";
    const struct {
        const char* Caso;
        std::function<void(TCupomLegadoConsulta&)> Alterar;
        int Terminal;
        QString Erro;
    } casos[] = {
        {"com protocolo", [](auto& c) { c.Protocolo = "135260000000001"; }, 3, inelegivel},
        {"sem serie comprovada", [](auto& c) { c.SerieAusente = true; }, 3, inelegivel},
        {"rejeicao nao tratavel", [](auto& c) { c.Status = 539; }, 3, inelegivel},
        {"outro terminal", [](auto&) {}, 4, "A regularizacao pertence ao terminal de origem do cupom"},
        {"chave offline em cupom normal", [](auto& c) { c.Offline = false; }, 3, "Confira a modalidade de emissao do cupom"},
    };
    for (const auto& c : casos) {
        // Each case gets a fresh coupon, so a change made by one cannot carry over into the next.
        TCupomLegadoConsulta cupom = Cupom('9', true);
        c.Alterar(cupom);
        EXPECT_EQ(MensagemDaFalha([&] { (void)DocumentoParaRevisaoTributariaLegada(cupom, c.Terminal, "11222333000181", 2); }),
                  c.Erro)
            << c.Caso;
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
