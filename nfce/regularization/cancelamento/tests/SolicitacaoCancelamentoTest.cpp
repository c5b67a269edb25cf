// The request's identity rules and the two signatures the register stores
// and proves on every load: canonical JSON texts with golden digests.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/Hash.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::MensagemDaFalha;

const QString Justificativa = QStringLiteral("Devolução: cliente desistiu da compra");
const char* const JustificativaJson = R"(Devolu\u00E7\u00E3o: cliente desistiu da compra)";

// Baseline record with its values already in normalised form: upper case GUIDs and no outer
// blanks. It returns a fresh copy on each call, so a test can change one field and compare the
// result with an untouched record.
TPedidoCancelamentoNFCe Pedido() {
    TPedidoCancelamentoNFCe p;
    p.ID = QStringLiteral("9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70");
    p.IDDocumento = QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9");
    p.IDVenda = QStringLiteral("5D6E7F80-9A1B-4C2D-8E3F-405162738495");
    p.Terminal = 3;
    p.Operador = 7;
    p.CNPJ = QStringLiteral("11222333000181");
    p.UF = QStringLiteral("SP");
    // The key has 44 digits and agrees with the fields above: 35 for SP, then 2612, then the CNPJ
    // 11222333000181, then model 65.
    p.Chave = QStringLiteral("35261211222333000181650010000001231123456780");
    p.Ambiente = 2;
    p.Sequencia = 1;
    p.DataEvento = QDateTime(QDate(2026, 3, 20), QTime(10, 30, 15));
    p.ProtocoloAutorizacao = QStringLiteral("135260000000123");
    p.Justificativa = Justificativa;
    // Not part of the signature.
    p.Estado = QStringLiteral("PREPARADO");
    p.XMLPreparado = QStringLiteral("<envEvento/>");
    return p;
}

// Same identity as the record above but as untidy input: lower case GUIDs, blanks around them and
// a tab at the end of the text. Normalising has to bring it to the values that Pedido() holds.
TSolicitacaoCancelamentoNFCe Solicitacao() {
    TSolicitacaoCancelamentoNFCe s;
    s.ID = QStringLiteral("  9f5c2a3e-1b7d-4c8e-a0f1-2b3c4d5e6f70 ");
    s.IDDocumento = QStringLiteral(" 0a1b2c3d-4e5f-4061-8273-9485a6b7c8d9");
    s.Terminal = 3;
    s.Operador = 7;
    s.Justificativa = QStringLiteral("  ") + Justificativa + QStringLiteral("\t ");
    return s;
}

TEST(AssinaturaCancelamentoNFCe, TextosCanonicosComDigestosFixos) {
    // 20/03/2026 10:30:15 is day 46101 after 30/12/1899.
    const QString pedido =
        QStringLiteral(R"({"versao":1,"id":"9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70",)"
                       R"("documento":"0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9",)"
                       R"("venda":"5D6E7F80-9A1B-4C2D-8E3F-405162738495","terminal":3,"operador":7,)"
                       R"("cnpj":"11222333000181","uf":"SP","chave":"35261211222333000181650010000001231123456780",)"
                       R"("ambiente":2,"evento":110111,"sequencia":1,"data_ms":3983164215000,)"
                       R"("protocolo":"135260000000123","justificativa":")") +
        QLatin1String(JustificativaJson) + QStringLiteral("\"}");
    // Pins the expected text itself to a literal digest, so editing that text and the production
    // code in step still fails here. Its data_ms is 46101 days x 86400000 plus 37815000 for
    // 10:30:15, which gives 3983164215000.
    EXPECT_EQ(Sha256Hex(pedido), QStringLiteral("a35b76a425d82774fbd724ebf6b0d9d1e417c886b5bf7ce1fa6204d8e81c4666"));
    EXPECT_EQ(Pedido().Assinatura(), Sha256Hex(pedido));

    // The request's signature is over its normalised form.
    const QString solicitacao =
        QStringLiteral(R"({"versao":1,"id":"9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70",)"
                       R"("documento":"0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9","terminal":3,"operador":7,)"
                       R"("justificativa":")") +
        QLatin1String(JustificativaJson) + QStringLiteral("\"}");
    EXPECT_EQ(Sha256Hex(solicitacao),
              QStringLiteral("f94b3dca7018d3b7387e49aec29aa0d41fc6059136054d0ec7e20f2ee67a8649"));
    // The input here is untrimmed and in lower case while the expected text is not, so this holds
    // only if Assinatura() normalises before hashing.
    EXPECT_EQ(Solicitacao().Assinatura(), Sha256Hex(solicitacao));
    // Normalising a second time must change nothing that is signed, whichever form the caller
    // holds.
    EXPECT_EQ(Solicitacao().Normalizado().Assinatura(), Solicitacao().Assinatura());
}

TEST(AssinaturaCancelamentoNFCe, HoraDoEventoEmMilissegundos) {
    TPedidoCancelamentoNFCe a = Pedido(), b = Pedido();
    // One millisecond moves data_ms from 3983164215000 to 3983164215001, which must be enough to
    // change the digest.
    b.DataEvento = a.DataEvento.addMSecs(1);
    EXPECT_NE(a.Assinatura(), b.Assinatura());
    // Whole seconds (the register zeroes the milliseconds) give a multiple of 1000.
    const auto comData = [](const QDateTime& d) {
        TPedidoCancelamentoNFCe p = Pedido();
        p.DataEvento = d;
        return p.Assinatura();
    };
    EXPECT_EQ(comData(QDateTime(QDate(2026, 3, 20), QTime(10, 30, 15, 0))), Pedido().Assinatura());
    // With 999 ms the signed value is 3983164215999. It is not cut back to the second, so a time
    // that loses its milliseconds after signing would no longer match.
    EXPECT_NE(comData(QDateTime(QDate(2026, 3, 20), QTime(10, 30, 15, 999))), Pedido().Assinatura());
    // Every field is in the signature.
    TPedidoCancelamentoNFCe outro = Pedido();
    outro.Operador = 8;
    EXPECT_NE(outro.Assinatura(), Pedido().Assinatura());
    // Start again from the baseline so that the Operador change above does not leak into the next
    // comparison.
    outro = Pedido();
    // Estado may move on without touching the digest; if it were signed, a stored signature would
    // stop matching at the first change of state.
    outro.Estado = QStringLiteral("CONFIRMADO");
    EXPECT_EQ(outro.Assinatura(), Pedido().Assinatura());
}

TEST(SolicitacaoCancelamentoNFCe, NormalizacaoEValidacao) {
    // Outer blanks and the tab go and the GUIDs become upper case, while the accents, letter case
    // and inner blanks of the justification stay as typed.
    const TSolicitacaoCancelamentoNFCe n = Solicitacao().Normalizado();
    EXPECT_EQ(n.ID, QStringLiteral("9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70"));
    EXPECT_EQ(n.IDDocumento, QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9"));
    EXPECT_EQ(n.Justificativa, Justificativa);
    // QUuid's own text has braces and lower case digits, so equality with n.ID shows that
    // ParaVenda writes the bare upper case form of 36 characters.
    EXPECT_EQ(TSolicitacaoCancelamentoNFCe::ParaVenda(QUuid(n.ID), 3, 7, Justificativa).ID, n.ID);
    // ParaVenda leaves the document blank. The "sem documento" case below shows that Validar()
    // refuses a blank document, so it has to be filled in first.
    EXPECT_TRUE(TSolicitacaoCancelamentoNFCe::ParaVenda(QUuid(n.ID), 3, 7, Justificativa).IDDocumento.isEmpty());

    const QString pedido = QStringLiteral("Identificacao do pedido invalida");
    const QString documento = QStringLiteral("Identificacao do documento invalida");
    const QString contexto = QStringLiteral("Contexto da solicitacao de cancelamento invalido");
    const QString justificativa = QStringLiteral("Justificativa invalida");
    // Each row spoils one field of a valid request; an empty Mensagem marks a request that must be
    // accepted. "id curto" cuts 39 raw characters to 36, of which 34 remain once trimmed. A
    // document of 36 characters must be a GUID, one of 37 is refused by length, and the short
    // DOC-1 passes. " Cliente desisti " has 17 raw characters but counts as 15, the accepted
    // minimum, and 255 is the accepted maximum. Tab, LF and CR are allowed in the text, character
    // 7 is not.
    const struct {
        const char* Caso;
        std::function<void(TSolicitacaoCancelamentoNFCe&)> Ajuste;
        QString Mensagem;
    } casos[] = {
        {"valida", [](auto&) {}, QString()},
        {"id curto", [](auto& s) { s.ID.chop(3); }, pedido},
        {"id sem guid", [](auto& s) { s.ID = QString(36, u'Z'); }, pedido},
        {"documento sem guid", [](auto& s) { s.IDDocumento = QString(36, u'Z'); }, documento},
        {"sem documento", [](auto& s) { s.IDDocumento = QStringLiteral("   "); }, contexto},
        {"documento longo", [](auto& s) { s.IDDocumento = QString(37, u'1'); }, contexto},
        {"documento curto", [](auto& s) { s.IDDocumento = QStringLiteral("DOC-1"); }, QString()},
        {"terminal", [](auto& s) { s.Terminal = 0; }, contexto},
        {"operador", [](auto& s) { s.Operador = -1; }, contexto},
        {"14 caracteres", [](auto& s) { s.Justificativa = QStringLiteral("  Cliente desis  "); }, contexto},
        {"15 caracteres", [](auto& s) { s.Justificativa = QStringLiteral(" Cliente desisti "); }, QString()},
        {"255 caracteres", [](auto& s) { s.Justificativa = QString(255, u'x'); }, QString()},
        {"256 caracteres", [](auto& s) { s.Justificativa = QString(256, u'x'); }, contexto},
        {"caractere 7", [](auto& s) { s.Justificativa = QStringLiteral("Cliente desistiu\x07 da compra"); },
         justificativa},
        {"tab, LF e CR", [](auto& s) { s.Justificativa = QStringLiteral("Cliente\tdesistiu\nda\rcompra"); }, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // A new request for each row keeps one adjustment from reaching the next. It is still
        // unnormalised, so the accepted rows also show that Validar() copes with outer blanks and
        // lower case GUIDs.
        TSolicitacaoCancelamentoNFCe s = Solicitacao();
        c.Ajuste(s);
        EXPECT_EQ(MensagemDaFalha([&] { s.Validar(); }), c.Mensagem);
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
