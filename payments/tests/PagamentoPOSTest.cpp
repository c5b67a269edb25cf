// POS payments: the typed receipt's rules and record, the provider's checks,
// brand names to NFC-e codes and the card data of an approved payment.
#include <gtest/gtest.h>

#include "nfce/document/ConversaoNFeItens.h"
#include "payments/FalhaPagamento.h"
#include "payments/PagamentoPOS.h"
#include "payments/tests/PagamentosTeste.h"
#include "sale/DataHora.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Pagamentos {
namespace {

using E = TEstadoPagamento;
using Vendas::Teste::M;

// The valid receipt that the tests start from and then alter: 24.90 with NSU "000123", Master Card
// with code "02", and no CNPJ for the acquirer.
TDadosPagamentoPOS Credito() { return Teste::ComprovantePOS(); }

using Teste::Recusa;

// Each case makes one change to a valid receipt and expects either the exact message or, for an
// accepted receipt, an empty text, which is what Recusa gives when nothing is refused.
TEST(PagamentoPOS, RegrasDoComprovante) {
    struct TCaso {
        const char* Nome;
        // Works directly on the receipt, so a case may set several fields when they are only valid
        // together, as in the voucher, which needs type "V" and fiscal type "11".
        std::function<void(TDadosPagamentoPOS&)> Mudar;
        const char* Mensagem;  // empty: passes
    };
    // Several rules share one message, so a failing case names the group of rules and not the
    // field. The case name printed by the loop tells them apart.
    const char* tipo = "Tipo, valor ou data do comprovante POS invalidos";
    const char* nsu = "NSU e autorizacao POS devem ser informados com ate 30 caracteres";
    const char* bandeira = "Bandeira ou adquirente POS invalidos";
    // The lengths are tested at the edge: an NSU of 30 characters passes and one of 31 does not,
    // and spaces alone count as blank. A brand code of the wrong length is refused with the brand
    // message before its characters are looked at; "0A" has the right length and so reaches the
    // code's own check. The acquirer's CNPJ may be empty, as in the base receipt, but when present
    // it must have 14 characters.
    const TCaso casos[] = {
        {"voucher", [](auto& d) { d.Tipo = "V"; d.TipoFiscal = "11"; }, ""},
        {"debito", [](auto& d) { d.Tipo = "D"; }, ""},
        {"voucher sem tipo fiscal", [](auto& d) { d.Tipo = "V"; }, tipo},
        {"credito com 11", [](auto& d) { d.TipoFiscal = "11"; }, tipo},
        {"tipo desconhecido", [](auto& d) { d.Tipo = "X"; }, tipo},
        {"valor zero", [](auto& d) { d.Valor = Currency(); }, tipo},
        {"tres casas", [](auto& d) { d.Valor = M("1.005"); }, "Valor deve ser positivo ou zero com duas casas decimais"},
        {"sem data", [](auto& d) { d.DataHora = QDateTime(); }, tipo},
        {"nsu de 30", [](auto& d) { d.NSU = QString(30, u'9'); }, ""},
        {"nsu de 31", [](auto& d) { d.NSU = QString(31, u'9'); }, nsu},
        {"nsu em branco", [](auto& d) { d.NSU = "   "; }, nsu},
        {"autorizacao de 31", [](auto& d) { d.Autorizacao = QString(31, u'A'); }, nsu},
        {"sem id de bandeira", [](auto& d) { d.IDBandeira = 0; }, bandeira},
        {"sem id de adquirente", [](auto& d) { d.IDAdquirente = 0; }, bandeira},
        {"adquirente de 51", [](auto& d) { d.Adquirente = QString(51, u'a'); }, bandeira},
        {"bandeira em branco", [](auto& d) { d.Bandeira = " "; }, bandeira},
        {"codigo de 1", [](auto& d) { d.BandeiraFiscal = "2"; }, bandeira},
        {"codigo com letra", [](auto& d) { d.BandeiraFiscal = "0A"; }, "Codigo fiscal da bandeira invalido"},
        {"cnpj de 13", [](auto& d) { d.CNPJAdquirente = QString(13, u'1'); },
         "Identificacao da adquirente deve conter 14 caracteres"},
        {"cnpj de 14", [](auto& d) { d.CNPJAdquirente = "11222333000181"; }, ""},
    };
    for (const TCaso& c : casos) {
        // A new receipt for every case keeps an earlier change from causing a later refusal.
        TDadosPagamentoPOS d = Credito();
        c.Mudar(d);
        EXPECT_EQ(Recusa([&] { d.Validar(); }), QString::fromUtf8(c.Mensagem)) << c.Nome;
    }
}

// Checks the exact text of the record and that reading it gives back an equal receipt, first for a
// plain debit receipt and then for one that uses the optional fields.
TEST(PagamentoPOS, RegistroPOSManualIdaEVolta) {
    TDadosPagamentoPOS d = Credito();
    d.Tipo = QStringLiteral("D");
    // Worked out from the receipt's own date with the sale's conversion, so the expected text
    // follows the base receipt if its date changes.
    const qint64 ms = Vendas::DataHoraParaMs(d.DataHora);
    // "tipo_fiscal" and "integrado" are missing here because they are written only when they carry
    // something. The reader has to restore their defaults, or the comparison after this one would
    // fail.
    EXPECT_EQ(d.ParaJSON(), QStringLiteral(R"({"origem":"POS_MANUAL","versao":1,"tipo":"D","valor":"24.9","data_ms":)") +
                                QString::number(ms) +
                                QStringLiteral(R"(,"nsu":"000123","autorizacao":"A1B2C3","bandeira_id":2,)"
                                               R"("bandeira":"Master Card","adquirente_id":4,"adquirente":"Rede",)"
                                               R"("bandeira_fiscal":"02","cnpj_adquirente":""})"));
    EXPECT_EQ(TDadosPagamentoPOS::DeJSON(d.ParaJSON()), d);

    TDadosPagamentoPOS v = Credito();
    v.Tipo = QStringLiteral("V");
    v.TipoFiscal = QStringLiteral("11");
    v.Integrado = true;
    v.Adquirente = QStringLiteral("Alimentação");
    const QString json = v.ParaJSON();
    // When present, the fiscal type stands between the type and the amount, and the integrated
    // flag comes last. The position matters because the record is compared as text elsewhere.
    EXPECT_TRUE(json.contains(R"("tipo":"V","tipo_fiscal":"11","valor")")) << json.toStdString();
    EXPECT_TRUE(json.endsWith(R"("cnpj_adquirente":"","integrado":true})")) << json.toStdString();
    // Characters outside ASCII are written as escapes with capital hexadecimal digits. In a raw
    // string the backslashes are literal, so this looks for the escape itself and not for the
    // accented letter.
    EXPECT_TRUE(json.contains(R"("adquirente":"Alimenta\u00E7\u00E3o")")) << json.toStdString();
    EXPECT_EQ(TDadosPagamentoPOS::DeJSON(json), v);

    EXPECT_EQ(Recusa([] { (void)TDadosPagamentoPOS::DeJSON(QStringLiteral("x")); }), "Comprovante POS invalido");
    // Altered through a copy, because replace would change the text in place and the following
    // cases need the intact record.
    EXPECT_EQ(Recusa([&] { (void)TDadosPagamentoPOS::DeJSON(QString(json).replace("\"versao\":1", "\"versao\":2")); }),
              "Versao do comprovante POS nao suportada");
    // A record of another origin gets the same message as an unsupported version, so a manual
    // payment's record is never read as a receipt.
    EXPECT_EQ(Recusa([&] { (void)TDadosPagamentoPOS::DeJSON(QString(json).replace("POS_MANUAL", "PAGAMENTO_MANUAL")); }),
              "Versao do comprovante POS nao suportada");
    EXPECT_EQ(Recusa([&] { (void)TDadosPagamentoPOS::DeJSON(QString(json).replace("\"nsu\"", "\"nsx\"")); }),
              "Registro de pagamento sem campo valido: nsu");
    // A record read back is validated.
    EXPECT_EQ(Recusa([&] { (void)TDadosPagamentoPOS::DeJSON(QString(json).replace("\"11\"", "\"\"")); }),
              "Tipo, valor ou data do comprovante POS invalidos");
}

// Names are compared after normalisation, so spacing, hyphens and case make no difference: "
// mastercard " and "master-card" both give "02". An unknown name is not an error and gives "99".
// "Élo" also ends there, since the accent is not removed.
TEST(PagamentoPOS, BandeirasPorNome) {
    struct TCaso {
        const char* Nome;
        const char* Codigo;
    };
    const TCaso casos[] = {
        {"Master Card", "02"}, {"master-card", "02"}, {"MASTER", "02"}, {" mastercard ", "02"},
        {"Amex", "03"},        {"American Express", "03"}, {"Diners", "05"}, {"Diners Club", "05"},
        {"visa", "01"},        {"Ticket", "27"},      {"Outros", "99"},    {"Banricompras", "99"},
        {"Élo", "99"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(BandeiraFiscalPOS(QString::fromUtf8(c.Nome)), c.Codigo) << c.Nome;
    // Every NFC-e brand name gives its own code.
    for (int b = Fiscal::NFe::bcVisa; b <= Fiscal::NFe::bcOutros; ++b) {
        // The loop goes through the enum by number, so it relies on the values from bcVisa to
        // bcOutros having no gaps.
        const auto bandeira = static_cast<Fiscal::NFe::TBandeiraCartao>(b);
        EXPECT_EQ(BandeiraFiscalPOS(Fiscal::NFe::BandeiraCartaoToDescStr(bandeira)),
                  Fiscal::NFe::BandeiraCartaoToStr(bandeira));
    }
    // Spaces and hyphens are removed even in the middle of the name. The "ç" stays in lower case,
    // as only the plain letters are raised.
    EXPECT_EQ(NormalizarBandeiraPOS(QStringLiteral(" Hiper - card ç ")), "HIPERCARDç");
    // Nothing is left of this text after normalisation. A missing name is refused, unlike an
    // unknown one, which falls back to "99".
    EXPECT_EQ(Recusa([] { (void)BandeiraFiscalPOS(QStringLiteral("  - ")); }), "Bandeira POS nao informada");
}

// Follows the receipt into a payment request, with and without an intermediary, and shows when the
// intermediary's CNPJ may be taken over.
TEST(PagamentoPOS, PedidoEIntermediador) {
    TDadosPagamentoPOS d = Credito();
    const TPedidoPagamento p = d.CriarPedido(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("K1"), 2);
    EXPECT_EQ(p.Pagamento.Meio, TMeioPagamentoVenda::mpPOS);
    EXPECT_EQ(p.Pagamento.Estado, E::epCriado);
    EXPECT_EQ(p.Pagamento.Valor, M("24.90"));
    // The NSU becomes the external identity of the payment. The provider and the NFC-e data later
    // compare it with the receipt in the record.
    EXPECT_EQ(p.Pagamento.IdentificacaoExterna, "000123");
    EXPECT_EQ(p.Pagamento.DadosRecuperacao, d.ParaJSON());
    EXPECT_FALSE(p.Pagamento.Intermediador.PossuiDados());
    for (int finalizadora : {0, -1})
        EXPECT_EQ(Recusa([&] { (void)d.CriarPedido("V1", "P1", "K1", finalizadora); }),
                  "Identidade estavel e finalizadora obrigatorias para POS");
    EXPECT_EQ(Recusa([&] { (void)d.CriarPedido("V1", "", "K1", 1); }),
              "Identidade estavel e finalizadora obrigatorias para POS");

    TIdentidadeIntermediadorPagamento banco{QStringLiteral("BCO"), QStringLiteral("Banco"),
                                            QStringLiteral("11222333000181"), QStringLiteral("LOJA-1"), 3};
    int n = 0;
    // The receipt has no CNPJ of its own, so the one of the intermediary is put into the record.
    // As with manual payments, the first generated value is the payment id and the second the
    // command key.
    const TPedidoPagamento c =
        d.CriarPedidoCheckout(QStringLiteral("V1"), 2, banco, [&] { return QStringLiteral("G%1").arg(++n); });
    EXPECT_EQ(c.Pagamento.ID, "G1");
    EXPECT_EQ(c.Pagamento.ChaveComando, "G2");
    EXPECT_EQ(c.Pagamento.Intermediador, banco);
    EXPECT_EQ(TDadosPagamentoPOS::DeJSON(c.Pagamento.DadosRecuperacao).CNPJAdquirente, "11222333000181");
    EXPECT_TRUE(d.CNPJAdquirente.isEmpty());  // applied on a copy

    // A receipt that already names an acquirer keeps it: a different CNPJ from the intermediary is
    // a conflict and is refused, not overwritten.
    d.CNPJAdquirente = QStringLiteral("11444777000161");
    EXPECT_EQ(Recusa([&] { d.AplicarIntermediador(banco); }),
              "Adquirente do comprovante POS difere do intermediador selecionado.");
    // An intermediary without data changes nothing. The check after it also shows that the refused
    // call above left the receipt as it was.
    d.AplicarIntermediador({});
    EXPECT_EQ(d.CNPJAdquirente, "11444777000161");
}

// The provider approves from the stored receipt, after comparing it with the payment's amount, NSU
// and means. Consulting applies the same comparison as executing.
TEST(PagamentoPOS, ProvedorConfereOComprovanteGuardado) {
    TGatewayPagamentoPOS g;
    TPedidoPagamento p = Credito().CriarPedido("V1", "P1", "K1", 2);
    const TResultadoGatewayPagamento r = g.Executar(p);
    EXPECT_EQ(r.Estado, E::epAprovado);
    EXPECT_EQ(r.Externo, "000123");
    EXPECT_EQ(r.Recuperacao, p.Pagamento.DadosRecuperacao);
    EXPECT_EQ(g.Consultar(p).Estado, E::epAprovado);

    TPedidoPagamento outroValor = p;
    // Only the payment changes; the record still says 24.90, so the two no longer match.
    outroValor.Pagamento.Valor = M("25");
    EXPECT_EQ(Recusa([&] { (void)g.Executar(outroValor); }), "Comprovante POS difere do pagamento persistido");
    TPedidoPagamento outroNSU = p;
    outroNSU.Pagamento.IdentificacaoExterna = QStringLiteral("999");
    EXPECT_EQ(Recusa([&] { (void)g.Consultar(outroNSU); }), "Comprovante POS difere do pagamento persistido");
    // Without an external identity the NSU is not compared.
    outroNSU.Pagamento.IdentificacaoExterna.clear();
    // The external identity returned comes from the receipt, so a payment that lacked one gets it
    // back on approval.
    EXPECT_EQ(g.Executar(outroNSU).Externo, "000123");
    TPedidoPagamento manual = p;
    // The record is still a valid receipt, but a credit payment confirmed by hand is not a POS
    // payment and may not use it.
    manual.Pagamento.Meio = TMeioPagamentoVenda::mpCreditoManual;
    EXPECT_EQ(Recusa([&] { (void)g.Executar(manual); }), "Comprovante POS exige meio POS");
    // A receipt kept inside a failure record is still found.
    TPedidoPagamento falhou = p;
    falhou.Pagamento.DadosRecuperacao = RegistrarFalhaPagamento(p.Pagamento.DadosRecuperacao, {}, "E: x");
    EXPECT_EQ(g.Executar(falhou).Recuperacao, p.Pagamento.DadosRecuperacao);
}

// Turns an approved payment and its receipt into the card data of the NFC-e. The checks run on
// stored data, since the payment and its record could disagree by this point.
TEST(PagamentoPOS, DadosDoCartaoParaANFCe) {
    // A new request starts as created, so the approved state, which the conversion demands, is set
    // by hand.
    const auto aprovado = [](const TDadosPagamentoPOS& d) {
        TPagamentoVenda p = d.CriarPedido("V1", "P1", "K1", 2).Pagamento;
        p.Estado = E::epAprovado;
        return p;
    };
    TDadosPagamentoPOS d = Credito();
    d.CNPJAdquirente = QStringLiteral("11222333000181");
    const TDadosCartaoNFCe c = DadosCartaoPOSNFCe(aprovado(d));
    // The fiscal type is derived from the receipt: credit gives "03" and debit gives "04", while a
    // voucher uses the fiscal type typed in the receipt, "11" below.
    EXPECT_EQ(c, (TDadosCartaoNFCe{"P1", "03", "02", "11222333000181", "A1B2C3", false}));
    d.Tipo = QStringLiteral("D");
    EXPECT_EQ(DadosCartaoPOSNFCe(aprovado(d)).TipoFiscal, "04");
    d.Tipo = QStringLiteral("V");
    d.TipoFiscal = QStringLiteral("11");
    d.Integrado = true;
    // Name and code have to change together, because the conversion compares the code given by the
    // name with the one in the receipt.
    d.Bandeira = QStringLiteral("Alelo");
    d.BandeiraFiscal = QStringLiteral("10");
    const TDadosCartaoNFCe voucher = DadosCartaoPOSNFCe(aprovado(d));
    EXPECT_EQ(voucher.TipoFiscal, "11");
    EXPECT_TRUE(voucher.Integrado);

    // Changes the payment after the record is written, so the record remains valid and only the
    // disagreement is tested.
    const auto recusa = [&](const std::function<void(TPagamentoVenda&)>& mudar) {
        TPagamentoVenda p = aprovado(Credito());
        mudar(p);
        return Recusa([&] { (void)DadosCartaoPOSNFCe(p); });
    };
    const char* aprovada = "Dados fiscais POS exigem pagamento aprovado";
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.Estado = E::epResultadoDesconhecido; }), aprovada);
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.Meio = TMeioPagamentoVenda::mpSiTef; }), aprovada);
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.ID.clear(); }), aprovada);
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.IdentificacaoExterna = "1"; }),
              "Comprovante POS diverge do pagamento aprovado");
    // Stricter than the provider, which accepts a payment without an external identity: here an
    // empty one counts as a difference.
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.IdentificacaoExterna.clear(); }),
              "Comprovante POS diverge do pagamento aprovado");
    EXPECT_EQ(recusa([](TPagamentoVenda& p) { p.Valor = M("1"); }), "Comprovante POS diverge do pagamento aprovado");

    TDadosPagamentoPOS desconhecida = Credito();
    // Two digits, so the receipt's format rule holds, but no brand has this code. The name still
    // maps to "02", and the message shows that the unknown code is found before name and code are
    // compared.
    desconhecida.BandeiraFiscal = QStringLiteral("55");
    EXPECT_EQ(Recusa([&] { (void)DadosCartaoPOSNFCe(aprovado(desconhecida)); }),
              "Bandeira POS nao reconhecida pelo emissor");
    TDadosPagamentoPOS divergente = Credito();
    divergente.Bandeira = QStringLiteral("Cartao da Casa");  // maps to 99
    // A known code this time, so the conversion goes on to the comparison: "01" in the receipt
    // against "99" from the name.
    divergente.BandeiraFiscal = QStringLiteral("01");
    EXPECT_EQ(Recusa([&] { (void)DadosCartaoPOSNFCe(aprovado(divergente)); }),
              "Descricao e codigo fiscal da bandeira POS divergem");
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
