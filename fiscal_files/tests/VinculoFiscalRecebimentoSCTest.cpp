// The binding of a receipt to its NFC-e: a sale concluded through the real
// sale service and authorised by the SEFAZ simulator through the emission
// step, its receipts read from the payments table, and tampered copies of
// the document, the XML and the receipt.
#include <gtest/gtest.h>

#include "fiscal_files/VinculoFiscalRecebimentoSC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::TMeioPagamentoVenda;
using Vendas::Teste::M;

TEST(TrocoDoRecebimentoSC, TrocoRepartidoPelosPagamentosEmDinheiro) {
    using Vendas::Teste::Pagamento;
    const auto aprovado = [](Vendas::TPagamentoVenda p) {
        p.Estado = Vendas::TEstadoPagamento::epAprovado;
        return p;
    };
    // The list order is not the order of sharing: approved cash payments give change from the
    // lowest type up, so A (type 1) comes before B (type 2) although B is first here.
    const QList<Vendas::TPagamentoVenda> pagamentos = {
        aprovado(Pagamento(QStringLiteral("B"), TMeioPagamentoVenda::mpDinheiro, "20", 2)),
        aprovado(Pagamento(QStringLiteral("A"), TMeioPagamentoVenda::mpDinheiro, "30", 1)),
        aprovado(Pagamento(QStringLiteral("C"), TMeioPagamentoVenda::mpPixManual, "50", 1)),
        Pagamento(QStringLiteral("D"), TMeioPagamentoVenda::mpDinheiro, "90", 1), // never approved
    };
    // 35 of change: A gives its whole 30, B the remaining 5, and the Pix payment C nothing.
    EXPECT_EQ(TrocoDoRecebimentoSC(pagamentos, M("35"), QStringLiteral("A")), M("30"));
    EXPECT_EQ(TrocoDoRecebimentoSC(pagamentos, M("35"), QStringLiteral("B")), M("5"));
    EXPECT_EQ(TrocoDoRecebimentoSC(pagamentos, M("35"), QStringLiteral("C")), M("0"));
    // One cent more than the 30 + 20 of approved cash. D's 90 does not help, because it was never
    // approved.
    EXPECT_EQ(MensagemDaFalha([&] { (void)TrocoDoRecebimentoSC(pagamentos, M("50.01"), QStringLiteral("A")); }),
              QStringLiteral("Troco do XML sem cobertura em dinheiro"));
    // Equal payment types share in the order of their identifiers.
    const QList<Vendas::TPagamentoVenda> empatados = {
        aprovado(Pagamento(QStringLiteral("Z"), TMeioPagamentoVenda::mpDinheiro, "10", 1)),
        aprovado(Pagamento(QStringLiteral("Y"), TMeioPagamentoVenda::mpDinheiro, "10", 1)),
    };
    // Y gives its full 10 before Z gives 2, although Z is listed first.
    EXPECT_EQ(TrocoDoRecebimentoSC(empatados, M("12"), QStringLiteral("Y")), M("10"));
    EXPECT_EQ(TrocoDoRecebimentoSC(empatados, M("12"), QStringLiteral("Z")), M("2"));
}

class VinculoFiscalRecebimentoSC : public Kestro::Teste::FixtureVendaSefaz {
protected:
    // 45.00 paid with cash 30.00 (type 2) and then 20.00 (type 1): 5.00 of
    // change, given out of the payment of the lower type.
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        Vendas::TServicoVendas& s = *FLoja.Servico;
        const QString v = QStringLiteral("VSC");
        s.Abrir(v, QStringLiteral("AB-VSC"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        s.AdicionarItem(v, QStringLiteral("IT-VSC"), Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "9", "5.00"));
        s.IniciarPagamentos(v, QStringLiteral("INI-VSC"));
        PagarDinheiro(s, v, QStringLiteral("P1"), "30", 2);
        PagarDinheiro(s, v, QStringLiteral("P2"), "20", 1);
        (void)s.Concluir(v, QStringLiteral("FIM-VSC"), false);
        // The counter is shared by the tests of this class in the process, so each run of SetUp
        // passes a number 100 above the last.
        const Kestro::Teste::TNFCeAutorizadaTeste a =
            Kestro::Teste::EmitirVendaConcluida(ParametrosBanco(), v, Base(), FNumero += 100);
        // The document is read back from the database, so the tests work on the record as it was
        // stored, not on what the emission returned.
        FDocumento = TArmazenamentoFiscalFireDAC(FLoja.Conexao).CarregarDocumento(a.Documento);
        // A fatal failure in SetUp makes googletest skip the test body, which would otherwise
        // alter an empty XML and fail for the wrong reason.
        ASSERT_FALSE(FDocumento.XMLAutorizado.isEmpty());
    }
    // The column list is text placed in the query, so whatever names it uses must resolve against
    // the tables joined here as p and v.
    TRecebimentoPersistidoSC Recebimento(const QString& pagamento) {
        BancoDados::TTransacao tx = FLoja.Conexao->IniciarTransacao();
        const auto linha = tx.ConsultarRegistro(
            QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
                QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA where p.ID = :P"),
            {{"P", pagamento}});
        // The fatal ASSERT_ forms only compile in functions returning void, hence EXPECT_ here.
        EXPECT_TRUE(linha.has_value());
        return LerRecebimentoPersistidoSC(*linha);
    }

    TDocumentoFiscal FDocumento;
    static inline int FNumero = 0; // the simulator remembers every number it saw
};

TEST_F(VinculoFiscalRecebimentoSC, TrocoDoXMLRepartidoEntreOsDinheiros) {
    const TVinculoFiscalRecebimentoSC primeiro =
        TVinculoFiscalRecebimentoSC::Conferir(Recebimento(QStringLiteral("P1")), FDocumento);
    // The change of 5.00 starts with P2, of the lower type, and its 20.00 covers it, so P1 keeps
    // its full 30.00.
    EXPECT_EQ(primeiro.Recebido, M("30"));
    EXPECT_EQ(primeiro.Troco, M("0"));
    EXPECT_EQ(primeiro.Movimento.Valor, M("30"));
    const TVinculoFiscalRecebimentoSC segundo =
        TVinculoFiscalRecebimentoSC::Conferir(Recebimento(QStringLiteral("P2")), FDocumento);
    EXPECT_EQ(segundo.Recebido, M("20"));
    EXPECT_EQ(segundo.Troco, M("5"));
    // 20.00 received less 5.00 of change. With P1's 30.00 the movements add up to the 45.00 of the
    // sale.
    EXPECT_EQ(segundo.Movimento.Valor, M("15"));
    EXPECT_EQ(segundo.Movimento.Meio, QStringLiteral("01"));
    EXPECT_EQ(segundo.Movimento.TipoDocumento, 1);
    EXPECT_EQ(segundo.Chave, FDocumento.Chave);
    EXPECT_EQ(segundo.IDDocumento, FDocumento.ID);
    EXPECT_EQ(segundo.IDPagamento, QStringLiteral("P2"));
    // A cancelled document that holds its authorised XML binds like an authorised one.
    TDocumentoFiscal cancelado = FDocumento;
    cancelado.Estado = QStringLiteral("CANCELADO");
    cancelado.CStat = 150;
    EXPECT_EQ(TVinculoFiscalRecebimentoSC::Conferir(Recebimento(QStringLiteral("P2")), cancelado).Troco, M("5"));
}

TEST_F(VinculoFiscalRecebimentoSC, RegistroXMLOuRecebimentoAdulterados) {
    // Turns an authorised record into an offline one: the XML moves to XMLPreparado and the
    // printing is marked as confirmed. The XML still carries its protocol, which is what the case
    // using this helper unchanged is refused for.
    const auto offline = [](TDocumentoFiscal& d) {
        d.TipoEmissao = 9;
        d.XMLPreparado = d.XMLAutorizado;
        d.XMLAutorizado.clear();
        d.Estado = QStringLiteral("PREPARADO");
        d.ImpressaoOfflineConfirmadaEm = QDateTime::currentDateTime();
    };
    // Each row alters the document or the receipt, and a null function leaves that side as stored.
    // The expected message tells which check stopped the row, so changing the order of the checks
    // in Conferir can change the message a row gets.
    const struct {
        const char* Caso;
        std::function<void(TDocumentoFiscal&)> Documento;
        std::function<void(TRecebimentoPersistidoSC&)> Recebimento;
        const char* Mensagem;
    } casos[] = {
        {"outra venda", [](auto& d) { d.IDVenda = QStringLiteral("OUTRA"); }, nullptr,
         "Documento fiscal nao corresponde ao recebimento ou exige reconstrucao"},
        {"a reconstruir", [](auto& d) { d.Reconstruir = true; }, nullptr,
         "Documento fiscal nao corresponde ao recebimento ou exige reconstrucao"},
        {"rejeitado", [](auto& d) { d.Estado = QStringLiteral("REJEITADO"); }, nullptr,
         "Autorizacao fiscal nao comprovada no registro"},
        {"sem protocolo", [](auto& d) { d.Protocolo.clear(); }, nullptr,
         "Autorizacao fiscal nao comprovada no registro"},
        {"outra chave", [](auto& d) { d.Chave = d.Chave.left(43) + (d.Chave.endsWith(u'1') ? u'2' : u'1'); }, nullptr,
         "Identidade/protocolo do XML diverge do registro fiscal"},
        {"outro protocolo", [](auto& d) { d.Protocolo = QStringLiteral("135260000009999"); }, nullptr,
         "Identidade/protocolo do XML diverge do registro fiscal"},
        {"protocolo num XML offline", offline, nullptr, "Identidade/protocolo do XML diverge do registro fiscal"},
        {"offline sem impressao confirmada",
         [&](auto& d) {
             // Without the confirmation the record is refused before the leftover protocol in the
             // XML is noticed, so the message differs from the row above.
             offline(d);
             d.ImpressaoOfflineConfirmadaEm = QDateTime();
         },
         nullptr, "Documento ainda sem emissao fiscal comprovada"},
        {"offline cancelado",
         [&](auto& d) {
             // A cancelled document is accepted with its authorised XML, as the previous test
             // shows, but not with a prepared one.
             offline(d);
             d.Estado = QStringLiteral("CANCELADO");
         },
         nullptr, "Documento ainda sem emissao fiscal comprovada"},
        {"outra revisao", [](auto& d) { ++d.RevisaoVenda; }, nullptr,
         "Snapshot de emissao diverge do documento/recebimento"},
        {"outro numero", [](auto& d) { ++d.Numero; }, nullptr, "Numeracao/data do XML diverge do registro fiscal"},
        {"outro codigo numerico", [](auto& d) { ++d.CNF; }, nullptr,
         "Numeracao/data do XML diverge do registro fiscal"},
        {"outro dia", [](auto& d) { d.Emissao = d.Emissao.addDays(-1); }, nullptr,
         "Numeracao/data do XML diverge do registro fiscal"},
        {"vPag com tres casas",
         [](auto& d) {
             // P2's amount in the XML. A third decimal is refused even though 20.001 would round
             // to the right value.
             d.XMLAutorizado.replace(QStringLiteral("<vPag>20.00</vPag>"), QStringLiteral("<vPag>20.001</vPag>"));
         },
         nullptr, "Valor de pagamento invalido no XML preservado"},
        {"troco do XML",
         [](auto& d) {
             // Both amounts rise by 5.00, so the XML still balances: 30.00 + 25.00 - 10.00 =
             // 45.00. It takes the comparison with the snapshot to catch the change.
             d.XMLAutorizado.replace(QStringLiteral("<vPag>20.00</vPag>"), QStringLiteral("<vPag>25.00</vPag>"));
             d.XMLAutorizado.replace(QStringLiteral("<vTroco>5.00</vTroco>"), QStringLiteral("<vTroco>10.00</vTroco>"));
         },
         nullptr, "Pagamentos/troco do XML divergem do snapshot fiscal"},
        {"recebimento de outro valor", nullptr, [](auto& r) { r.Pagamento.Valor = M("21"); },
         "Recebimento diverge do pagamento congelado na emissao"},
        {"recebimento de outro terminal", nullptr, [](auto& r) { r.Terminal = 9; },
         "Snapshot de emissao diverge do documento/recebimento"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // A fresh copy for each row, so one alteration does not carry over to the next.
        TDocumentoFiscal d = FDocumento;
        if (c.Documento) c.Documento(d);
        TRecebimentoPersistidoSC r = Recebimento(QStringLiteral("P2"));
        if (c.Recebimento) c.Recebimento(r);
        EXPECT_EQ(MensagemDaFalha([&] { (void)TVinculoFiscalRecebimentoSC::Conferir(r, d); }),
                  QString::fromLatin1(c.Mensagem));
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
