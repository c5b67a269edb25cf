// The manual refund record and its register over the real sale service (the
// storage port in memory): the canonical JSON, the invariants, the two
// journaled phases and every check against the payment and the origin; and
// the interface guards of the cancellation and refund operations.
#include <gtest/gtest.h>

#include <functional>

#include "cancellation/native/CancelamentoDocumento.h"
#include "cancellation/native/EstornoManual.h"
#include "foundation/core/Hash.h"
#include "sale/ServicoVendas.h"
#include "sale/VendaJSON.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Cancelamento {
namespace {

using namespace Vendas;
using Kestro::Teste::MensagemDaFalha;
using Vendas::Teste::M;
using enum TMeioPagamentoVenda;

// The fiscal request to which the records and the linked sales of these tests refer.
const QString Pedido = QStringLiteral("9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70");

// A complete confirmed record that satisfies the validation. Tests change one detail of it, so a
// refusal can be traced to that detail.
TEstornoManual Registro() {
    TEstornoManual r;
    r.ID = QStringLiteral("1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");
    r.Venda = QStringLiteral("5D6E7F80-9A1B-4C2D-8E3F-405162738495");
    r.Pagamento = QStringLiteral("PG-1");
    r.PedidoFiscal = Pedido;
    r.ComandoOriginal = QStringLiteral("CRIAR-PG-1");
    // JSON kept as plain text inside the record, so its quotes must be escaped when the record is
    // written.
    r.DadosOriginais = QStringLiteral(R"({"troco":"2.5"})");
    // The accented letters make the expected text show how characters outside ASCII are escaped.
    r.Comprovante = QStringLiteral("Recibo de devolução 12");
    r.Fase = QStringLiteral("CONFIRMADO");
    r.Finalizadora = 1;
    r.Meio = mpDinheiro;
    r.OperadorPedido = 7;
    r.OperadorConfirmacao = 8;
    r.ValorOriginal = M("12.5");
    // Must not exceed the original value: 10 against 12.5 is accepted, while a case below raises
    // it to 12.51 and is refused.
    r.ValorDevolver = M("10");
    r.SolicitadaEm = QDateTime(QDate(2026, 3, 20), QTime(10, 30, 15, 250));
    r.ConfirmadaEm = QDateTime(QDate(2026, 3, 20), QTime(10, 45));
    return r;
}

TEST(RegistroEstornoManual, JSONCanonicoComDigestoFixo) {
    // Fixes the order of the keys, the amounts as text without trailing zeros, the escapes with
    // upper-case hex digits and the times in milliseconds. The request time is 46101 whole days of
    // 86400000 ms plus 37815250 ms, which is 10:30:15.250, so the time of day is stored as it
    // stands in the record. The count does not start at the Unix epoch.
    const QString esperado = QStringLiteral(
        R"({"origem":"ESTORNO_MANUAL","versao":1,"id":"1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F",)"
        R"("venda":"5D6E7F80-9A1B-4C2D-8E3F-405162738495","pagamento":"PG-1",)"
        R"("fiscal":"9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70","comando_original":"CRIAR-PG-1","externo_original":"",)"
        R"("dados_originais":"{\"troco\":\"2.5\"}","comprovante":"Recibo de devolu\u00E7\u00E3o 12",)"
        R"("fase":"CONFIRMADO","forma":1,"meio":0,"operador_pedido":7,"operador_confirmacao":8,)"
        R"("valor_original":"12.5","valor_devolver":"10","solicitada_ms":3983164215250,)"
        R"("confirmada_ms":3983165100000})");
    const QString json = Registro().ParaJSON();
    EXPECT_EQ(json, esperado);
    // The digest covers the whole text, so a change in key order, spacing or escaping alters it
    // even if the JSON would still parse to the same values.
    EXPECT_EQ(Sha256Hex(json), QStringLiteral("4f04ea5b74a4e2bc421aff6a5c2e98261c1fb9b02b2fecfccb6a96346c5ba086"));
    // Read back and written again: the same text.
    const TEstornoManual lido = TEstornoManual::DeJSON(json);
    EXPECT_EQ(lido.ParaJSON(), json);
    EXPECT_EQ(lido.ValorOriginal, M("12.5"));
    // Checks that the 250 milliseconds survive the round trip.
    EXPECT_EQ(lido.SolicitadaEm, Registro().SolicitadaEm);
    // A pending one has no confirmation time: 0.
    TEstornoManual pendente = Registro();
    // The phase, the proof, the operator and the time have to be changed together, because a
    // pending record that still holds confirmation data is refused.
    pendente.Fase = QStringLiteral("SOLICITADO");
    pendente.Comprovante.clear();
    pendente.OperadorConfirmacao = 0;
    pendente.ConfirmadaEm = {};
    // A cleared QDateTime is invalid and is written as 0. Reading that 0 must give an empty time
    // again, or the second text would differ.
    EXPECT_TRUE(pendente.ParaJSON().endsWith(QStringLiteral(R"("confirmada_ms":0})")));
    EXPECT_EQ(TEstornoManual::DeJSON(pendente.ParaJSON()).ParaJSON(), pendente.ParaJSON());
}

TEST(RegistroEstornoManual, RegistroRecusadoNaLeituraENaValidacao) {
    const QString json = Registro().ParaJSON();
    // Alters the valid text and returns the message from reading it. If the text to replace were
    // not found, the record would stay valid and the empty message would fail the row, so a
    // mistyped row cannot pass unnoticed.
    const auto trocar = [&](const char* de, const char* para) {
        QString t = json;
        t.replace(QString::fromUtf8(de), QString::fromUtf8(para));
        return MensagemDaFalha([&] { (void)TEstornoManual::DeJSON(t); });
    };
    // Each row makes one replacement. The amount shows the separate checks: a JSON number or 10,00
    // fails as a field, 9.999 fails for its third decimal place, and 12.51 is well formed but
    // exceeds the original 12.5. The proof with spaces around ab has two characters once trimmed,
    // one too few.
    const struct {
        const char* De;
        const char* Para;
        const char* Mensagem;
    } casos[] = {
        {"{\"origem\"", "[{\"origem\"", "Registro de estorno manual ausente"},
        {"ESTORNO_MANUAL", "ESTORNO_SITEF", "Registro nao corresponde a estorno manual"},
        {"\"versao\":1", "\"versao\":2", "Registro nao corresponde a estorno manual"},
        {"\"meio\":0", "\"meio\":2", "Meio de estorno manual invalido"},
        {"\"meio\":0", "\"meio\":10", "Meio de estorno manual invalido"},
        {"\"forma\":1,", "", "Campo obrigatorio ausente: forma"},
        {"\"valor_devolver\":\"10\"", "\"valor_devolver\":10", "Valor invalido no campo valor_devolver"},
        {"\"valor_devolver\":\"10\"", "\"valor_devolver\":\"10,00\"", "Valor invalido no campo valor_devolver"},
        {"\"valor_devolver\":\"10\"", "\"valor_devolver\":\"12.51\"", "Contexto de estorno manual invalido"},
        {"\"valor_devolver\":\"10\"", "\"valor_devolver\":\"9.999\"",
         "Valor deve ser positivo ou zero com duas casas decimais"},
        {"\"fase\":\"CONFIRMADO\"", "\"fase\":\"SOLICITADO\"", "Estorno manual pendente possui confirmacao"},
        {"\"fase\":\"CONFIRMADO\"", "\"fase\":\"DESISTIDO\"", "Fase de estorno manual invalida"},
        {"Recibo de devolu\\u00E7\\u00E3o 12", "  ab  ", "Comprovacao manual incompleta"},
        {"\"operador_confirmacao\":8", "\"operador_confirmacao\":0", "Comprovacao manual incompleta"},
        {"\"operador_pedido\":7", "\"operador_pedido\":0", "Contexto de estorno manual invalido"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(trocar(c.De, c.Para), QString::fromUtf8(c.Mensagem)) << c.De << " -> " << c.Para;
    // An empty text is reported as a missing record, with the same message as a text that is not a
    // JSON object.
    EXPECT_EQ(MensagemDaFalha([] { (void)TEstornoManual::DeJSON(QString()); }),
              QStringLiteral("Registro de estorno manual ausente"));
    TEstornoManual sitef = Registro();
    sitef.Meio = mpSiTef;
    // Writing validates as well as reading, so a record with an unsuitable means cannot be turned
    // into text in the first place.
    EXPECT_EQ(MensagemDaFalha([&] { (void)sitef.ParaJSON(); }), QStringLiteral("Contexto de estorno manual invalido"));
}

// A concluded sale of one item of 40.00 linked to its fiscal cancellation,
// over the real sale service and the storage port in memory.
struct TCenario {
    // Declared before Servico, which is built from it. Tests also use it directly to count
    // commands and to edit the stored sale.
    std::shared_ptr<Teste::TArmazenamentoVendaMemoria> Armazenamento =
        std::make_shared<Teste::TArmazenamentoVendaMemoria>();
    TServicoVendas Servico{Armazenamento, [] { return Teste::Momento(); }};
    QString Venda = QStringLiteral("VENDA-1");
    // The sale exactly as concluded. The register reads it through a closure, so a test can alter
    // it to simulate an origin that disagrees.
    TDadosVenda Origem;
    // Source of predictable record ids, increased once for each id produced.
    int Identidades = 0;

    // Takes the sale through the real commands up to its conclusion. With vincular false it stops
    // before the link, which is the state in which a manual refund must be refused.
    explicit TCenario(const QList<TPagamentoVenda>& pagamentos, bool vincular = true) {
        Servico.Abrir(Venda, QStringLiteral("AB-1"), 3, 7, 1);
        Servico.AdicionarItem(Venda, QStringLiteral("IT-1"), Teste::Item(QStringLiteral("I1"), "1", "40.00"));
        Servico.IniciarPagamentos(Venda, QStringLiteral("INI-1"));
        for (const TPagamentoVenda& p : pagamentos) {
            Servico.CriarPagamento(Venda, QStringLiteral("CRIAR-") + p.ID, p);
            Servico.IniciarProcessamentoPagamento(Venda, QStringLiteral("PROC-") + p.ID, p.ID);
            // The approval data becomes, for example, {"aprovado":"D1"}. The refund record later
            // copies it, so each payment can be recognised by its own text. SiTef payments also
            // receive an external id.
            Servico.AtualizarPagamento(Venda, QStringLiteral("APROVA-") + p.ID, p.ID, TEstadoPagamento::epAprovado,
                                       p.Meio == mpSiTef ? QStringLiteral("NSU-") + p.ID : QString(),
                                       QStringLiteral(R"({"aprovado":"%1"})").arg(p.ID));
        }
        // Captured before the link is made, because an origin that already carries a cancellation
        // is refused as invalid.
        Origem = Servico.Concluir(Venda, QStringLiteral("FIM-1"), false);
        if (vincular) Servico.VincularCancelamentoFiscal(Venda, QStringLiteral("CANC_FISC_VINC:") + Pedido, Pedido);
    }

    // Adapts the sale service to the functions the register expects. The closures hold this
    // scenario by pointer, so it must outlive the register. The origin is read at call time, which
    // means a later change to Origem is seen by a register that already exists.
    TRegistroEstornoManual Registro() {
        return TRegistroEstornoManual(
            [this](const QString& v) { return Servico.Recuperar(v); },
            [this](const QString& v, const QString& c, const QString& r, const TPagamentoVenda& antes) {
                // The order changes here: the register passes the record before the payment, while
                // the service takes the payment first.
                return Servico.SolicitarCancelamentoPagamento(v, c, antes, r);
            },
            [this](const QString& v, const QString& c, const QString& r, const QString& x, TEstadoPagamento e,
                   const TPagamentoVenda& antes) { return Servico.ConciliarPagamento(v, c, antes, e, x, r); },
            [this](const QString&) { return Origem; }, [] { return Teste::Momento(20, 11); },
            [this] {
                // The counter is padded with zeros to 12 digits, so the first id ends in
                // 000000000001 and the test can compare it literally.
                return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(++Identidades, 12, 10, QChar(u'0')));
            });
    }
    // Reads the sale from the service again, so the test sees what was stored and not a copy held
    // by the register. An unknown id gives a default payment.
    TPagamentoVenda PagamentoAtual(const QString& id) {
        for (const TPagamentoVenda& p : Servico.Recuperar(Venda).Pagamentos)
            if (p.ID == id) return p;
        return {};
    }
    // The stored snapshot with `de` replaced by `para`, as a hand edit would leave it.
    void Editar(const QString& de, const QString& para) {
        QString s = Armazenamento->Snapshot(Venda);
        // Without this check a text that is not found would leave the snapshot intact, and the
        // test would run on an unedited record. The assertion leaves this function only; the
        // calling test continues.
        ASSERT_TRUE(s.contains(de)) << de.toStdString();
        // Writes straight to the storage, bypassing the service and its validation.
        Armazenamento->EditarSnapshot(Venda, s.replace(de, para));
    }
};

// The whole life of a cash refund: refused before it exists, requested, requested again,
// confirmed, and confirmed again.
TEST(RegistroEstornoManual, DinheiroComTrocoDevolveOLiquidoEmDuasFases) {
    // 50 received for a sale of 40, so the change of 10 was already handed over and 40 remains to
    // be returned.
    TCenario c({Teste::Pagamento(QStringLiteral("D1"), mpDinheiro, "50.00")});
    TRegistroEstornoManual r = c.Registro();
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.Carregar(c.Venda, QStringLiteral("D1")); }),
              QStringLiteral("Estorno manual nao solicitado"));
    // Operator 0 counts as not informed, and the payment is left unrequested for the valid call
    // that follows.
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.Solicitar(c.Venda, QStringLiteral("D1"), 0); }),
              QStringLiteral("Informe operador do estorno"));
    const TEstornoManual pedido = r.Solicitar(c.Venda, QStringLiteral("D1"), 7);
    EXPECT_EQ(pedido.ValorOriginal, M("50"));
    EXPECT_EQ(pedido.ValorDevolver, M("40"));
    EXPECT_EQ(pedido.Fase, QStringLiteral("SOLICITADO"));
    EXPECT_EQ(pedido.ID, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    // The request replaces the payment's recovery data with the record itself, as checked below.
    // The approval text has to be copied into the record first, or it would be lost.
    EXPECT_EQ(pedido.DadosOriginais, QStringLiteral(R"({"aprovado":"D1"})"));
    EXPECT_EQ(c.PagamentoAtual(QStringLiteral("D1")).Estado, TEstadoPagamento::epCancelamentoPendente);
    EXPECT_EQ(c.PagamentoAtual(QStringLiteral("D1")).DadosRecuperacao, pedido.ParaJSON());
    // Asked again: the same record, no second command.
    const int comandos = c.Armazenamento->Comandos();
    // Operator 9 asks this time, but the answer is still the record of operator 7. Repeating a
    // request neither replaces its author nor writes to the sale.
    EXPECT_EQ(r.Solicitar(c.Venda, QStringLiteral("D1"), 9).ParaJSON(), pedido.ParaJSON());
    EXPECT_EQ(c.Armazenamento->Comandos(), comandos);
    // The proof: at least three characters once trimmed.
    for (const char* prova : {"ab", "   ", "  ab  "})
        EXPECT_EQ(
            MensagemDaFalha([&] { (void)r.Confirmar(c.Venda, QStringLiteral("D1"), 8, QString::fromLatin1(prova)); }),
            QStringLiteral("Comprovacao manual incompleta"))
            << prova;
    // Succeeds after three refused proofs, which shows that a refusal leaves the refund pending.
    // The proof is stored trimmed, and abc is exactly the minimum of three characters.
    const TEstornoManual confirmado = r.Confirmar(c.Venda, QStringLiteral("D1"), 8, QStringLiteral("  abc "));
    EXPECT_EQ(confirmado.Comprovante, QStringLiteral("abc"));
    EXPECT_EQ(confirmado.OperadorConfirmacao, 8);
    EXPECT_EQ(confirmado.ValorDevolver, M("40"));
    EXPECT_EQ(c.PagamentoAtual(QStringLiteral("D1")).Estado, TEstadoPagamento::epCancelado);
    // Confirmed again the same way: unchanged; any other way refused.
    EXPECT_EQ(r.Confirmar(c.Venda, QStringLiteral("D1"), 8, QStringLiteral("abc")).ParaJSON(), confirmado.ParaJSON());
    // A repeated confirmation must agree in both proof and operator. This call changes the text
    // and the next one the operator.
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.Confirmar(c.Venda, QStringLiteral("D1"), 8, QStringLiteral("abd")); }),
              QStringLiteral("Estorno ja confirmado com outra comprovacao"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.Confirmar(c.Venda, QStringLiteral("D1"), 9, QStringLiteral("abc")); }),
              QStringLiteral("Estorno ja confirmado com outra comprovacao"));
    // Every load recomputes the amount from the origin.
    EXPECT_EQ(r.Carregar(c.Venda, QStringLiteral("D1")).ValorDevolver, M("40"));
    // The same calculation without a register: just the original sale and the payment id are
    // needed.
    EXPECT_EQ(TRegistroEstornoManual::ValorDevolver(c.Origem, QStringLiteral("D1")), M("40"));
}

TEST(RegistroEstornoManual, PrecondicoesDoPagamentoEDaVenda) {
    {
        // Two payments of 20 cover the item of 40, one of a means that this routine refuses and
        // one that it accepts.
        TCenario c({Teste::Pagamento(QStringLiteral("S1"), mpSiTef, "20.00"),
                    Teste::Pagamento(QStringLiteral("P1"), mpPixManual, "20.00")});
        TRegistroEstornoManual r = c.Registro();
        // SiTef is refused because of its means, even though the payment is approved and the sale
        // is linked.
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Solicitar(c.Venda, QStringLiteral("S1"), 7); }),
                  QStringLiteral("Meio exige outra rotina de estorno"));
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Solicitar(c.Venda, QStringLiteral("X9"), 7); }),
                  QStringLiteral("Pagamento nao encontrado"));
        // Not cash: the whole value.
        EXPECT_EQ(r.Solicitar(c.Venda, QStringLiteral("P1"), 7).ValorDevolver, M("20"));
    }
    {
        // Paid exactly and concluded, but not linked, so the missing link is the one obstacle.
        TCenario c({Teste::Pagamento(QStringLiteral("D1"), mpDinheiro, "40.00")}, false);
        TRegistroEstornoManual r = c.Registro();
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Solicitar(c.Venda, QStringLiteral("D1"), 7); }),
                  QStringLiteral("Estorno manual exige venda vinculada ao cancelamento fiscal"));
    }
    // The functions for the sale and its origin are required. The clock and the id generator are
    // left out of this call, so they have defaults.
    EXPECT_EQ(MensagemDaFalha([] { TRegistroEstornoManual({}, {}, {}, {}); }), QStringLiteral("Vendas e origem"));
}

// The record is stored with the payment, so its text could be changed there. It is therefore
// compared with the payment and with the origin whenever it is used.
TEST(RegistroEstornoManual, RegistroEditadoOuOrigemDivergenteRecusados) {
    const QString d1 = QStringLiteral("D1");
    const struct {
        const char* Caso;
        // The record is JSON stored as a string inside the JSON of the sale, so its quotes carry
        // one backslash here. The approval data is nested one level deeper and carries three.
        QString De, Para;
        const char* Mensagem;
    } casos[] = {
        {"valor", QStringLiteral(R"(\"valor_devolver\":\"40\")"), QStringLiteral(R"(\"valor_devolver\":\"30\")"),
         "Valor manual diverge da origem comercial"},
        {"forma", QStringLiteral(R"(\"forma\":1)"), QStringLiteral(R"(\"forma\":3)"),
         "Registro manual diverge do pagamento"},
        {"pedido", QStringLiteral(R"(\"fiscal\":\"9F5C)"), QStringLiteral(R"(\"fiscal\":\"AF5C)"),
         "Registro manual diverge do pagamento"},
        {"aprovacao", QStringLiteral(R"(\"dados_originais\":\"{\\\"aprovado)"),
         QStringLiteral(R"(\"dados_originais\":\"{\\\"aprovada)"), "Aprovacao original do estorno manual divergente"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caso);
        // A new scenario per case, because the edit stays in the storage.
        TCenario c({Teste::Pagamento(d1, mpDinheiro, "50.00")});
        TRegistroEstornoManual r = c.Registro();
        (void)r.Solicitar(c.Venda, d1, 7);
        // Has to follow the request, since the record is not in the snapshot before it. The amount
        // of 30 is valid in itself, being below the original 50; it is refused because the origin
        // gives 40.
        c.Editar(caso.De, caso.Para);
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Carregar(c.Venda, d1); }), QString::fromLatin1(caso.Mensagem));
        // Confirming makes the same checks as loading, so an edited record cannot be completed by
        // skipping the load.
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Confirmar(c.Venda, d1, 8, QStringLiteral("abc")); }),
                  QString::fromLatin1(caso.Mensagem));
    }
    {
        SCOPED_TRACE("origem de outra venda");
        TCenario c({Teste::Pagamento(d1, mpDinheiro, "50.00")});
        TRegistroEstornoManual r = c.Registro();
        (void)r.Solicitar(c.Venda, d1, 7);
        // Changes the origin after the request, so the stored record is intact and the
        // disagreement lies in the terminal: 4 here and 3 in the sale.
        c.Origem.Terminal = 4;
        EXPECT_EQ(MensagemDaFalha([&] { (void)r.Carregar(c.Venda, d1); }),
                  QStringLiteral("Valor manual diverge da origem comercial"));
    }
    {
        SCOPED_TRACE("origem ja vinculada");
        TCenario c({Teste::Pagamento(d1, mpDinheiro, "50.00")});
        // The origin must describe the sale before its cancellation, so one that already carries
        // the link is refused even when it names the right request.
        c.Origem.IDCancelamentoFiscal = Pedido;
        EXPECT_EQ(MensagemDaFalha([&] { (void)c.Registro().Solicitar(c.Venda, d1, 7); }),
                  QStringLiteral("Origem do estorno manual invalida"));
    }
    {
        SCOPED_TRACE("pagamento diverge da aprovacao");
        TCenario c({Teste::Pagamento(d1, mpDinheiro, "50.00")});
        // The stored payment still holds {"aprovado":"D1"}. The difference from the origin is
        // found at the request, before a record is created.
        c.Origem.Pagamentos[0].DadosRecuperacao = QStringLiteral("{}");
        EXPECT_EQ(MensagemDaFalha([&] { (void)c.Registro().Solicitar(c.Venda, d1, 7); }),
                  QStringLiteral("Pagamento atual diverge da aprovacao original"));
    }
}

TEST(GuardasCancelamento, ThreadEOcupacao) {
    const QString ocupado = QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento");
    // The four combinations of thread and occupation. An empty message means that the guard let
    // the call pass. With both conditions broken the thread message wins, which fixes the order of
    // the checks.
    const struct {
        bool Principal, Ocupado;
        const char* Cancelamento;
        const char* Estorno;
    } casos[] = {
        {true, false, "", ""},
        {false, false, "Cancelamento exige thread da interface", "Estorno exige thread da interface"},
        {false, true, "Cancelamento exige thread da interface", "Estorno exige thread da interface"},
        {true, true, "Aguarde o processamento fiscal ou bancario em andamento",
         "Aguarde o processamento fiscal ou bancario em andamento"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.Principal << c.Ocupado);
        // This guard receives the busy message from its caller, while the refund guard below takes
        // no text and must produce the same one itself.
        EXPECT_EQ(MensagemDaFalha([&] { ValidarCancelamentoNaInterface(c.Principal, c.Ocupado, ocupado); }),
                  QString::fromLatin1(c.Cancelamento));
        EXPECT_EQ(MensagemDaFalha([&] { ValidarEstornoNaInterface(c.Principal, c.Ocupado); }),
                  QString::fromLatin1(c.Estorno));
        // Checks the thread alone, so the row that is busy on the interface thread passes here.
        EXPECT_EQ(MensagemDaFalha([&] { ExigirThreadInterfaceCancelamento(c.Principal); }),
                  c.Principal ? QString() : QStringLiteral("Cancelamento exige thread da interface"));
    }
    TDadosVenda venda = Teste::VendaVazia();
    const QString semVinculo = QStringLiteral("Venda nao vinculada ao cancelamento neste terminal");
    // Terminal 3 is right but the sale has no link. After the link is set, terminal 4 gives the
    // same message, so the two conditions are not told apart for the user.
    EXPECT_EQ(MensagemDaFalha([&] { (void)PedidoCancelamentoDaVenda(venda, 3); }), semVinculo);
    venda.IDCancelamentoFiscal = Pedido;
    EXPECT_EQ(MensagemDaFalha([&] { (void)PedidoCancelamentoDaVenda(venda, 4); }), semVinculo);
    // With both conditions met, the result is the id of the linked request.
    EXPECT_EQ(PedidoCancelamentoDaVenda(venda, 3), Pedido);
}

} // namespace
} // namespace Kestro::PDV::Cancelamento
