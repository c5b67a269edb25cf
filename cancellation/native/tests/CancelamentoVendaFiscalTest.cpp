// The cancellation of a concluded NFC-e sale end to end: the sale service
// over the real store (with the commercial cancellation's check of the
// fiscal proof), its NFC-e authorised by the SEFAZ simulator through the
// emission step, the request in the real register, the event signed with the
// shop's test certificate and sent over TLS.
#include <gtest/gtest.h>

#include "cancellation/native/tests/FixtureCancelamentoVenda.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

TEST_F(CancelamentoVendaFiscal, SiTefAprovadoNadaPrepara) {
    const QString pedido = Autorizada(QStringLiteral("VENDA-SITEF"), {Pagamento("S1", mpSiTef, "40.00")});
    const int eventos = Eventos();
    const TResultadoCancelamentoVenda r = Processar(pedido);
    EXPECT_EQ(r.Situacao, cvPagamentosPendentes);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("SOLICITADO"));
    EXPECT_EQ(FRegistro->Carregar(pedido).XMLPreparado, QString());
    EXPECT_EQ(Eventos(), eventos);
}

TEST_F(CancelamentoVendaFiscal, ConfirmadoVinculadoEstornadoECancelado) {
    const QString venda = QStringLiteral("VENDA-DINHEIRO");
    // A card refused by the network, then cash with change.
    const QString pedido = Autorizada(
        venda, {Pagamento("S1", mpSiTef, "40.00", TEstadoPagamento::epRecusado), Pagamento("D1", mpDinheiro, "50.00")});
    const int eventos = Eventos();
    TResultadoCancelamentoVenda r = Processar(pedido);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(r.Situacao, cvPagamentosPendentes);
    EXPECT_EQ(r.Venda.IDCancelamentoFiscal, pedido);
    EXPECT_EQ(r.Venda.Estado, TEstadoVenda::evConcluida);
    EXPECT_EQ(Eventos(), eventos + 1);
    EXPECT_EQ(Comandos("CANC_FISC_VINC:"), 1);
    EXPECT_EQ(
        Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", FDocumento.Documento}})
            .ComoTexto(),
        QStringLiteral("CANCELADO"));
    // Again while the cash waits: nothing new.
    EXPECT_EQ(Processar(pedido).Situacao, cvPagamentosPendentes);
    EXPECT_EQ(Eventos(), eventos + 1);
    EXPECT_EQ(Comandos("CANC_FISC_VINC:"), 1);

    // 50.00 in cash with 10.00 of change: 40.00 back, on every load.
    TRegistroEstornoManual estornos = Estornos();
    EXPECT_EQ(estornos.Solicitar(venda, QStringLiteral("D1"), 8).ValorDevolver, Vendas::Teste::M("40"));
    EXPECT_EQ(estornos.Carregar(venda, QStringLiteral("D1")).ValorDevolver, Vendas::Teste::M("40"));
    // The record edited in the database is caught on the next load.
    const auto editar = [&](const char* de, const char* para) {
        Sql(QStringLiteral("update TB_PDV_VENDA set DADOS_HISTORICOS = replace(DADOS_HISTORICOS, :DE, :PARA) where "
                           "ID = :V"),
            {{"DE", QString::fromLatin1(de)}, {"PARA", QString::fromLatin1(para)}, {"V", venda}});
    };
    editar(R"(\"valor_devolver\":\"40\")", R"(\"valor_devolver\":\"35\")");
    EXPECT_EQ(MensagemDaFalha([&] { (void)estornos.Carregar(venda, QStringLiteral("D1")); }),
              QStringLiteral("Valor manual diverge da origem comercial"));
    editar(R"(\"valor_devolver\":\"35\")", R"(\"valor_devolver\":\"40\")");
    editar(R"(\"forma\":1,)", R"(\"forma\":3,)");
    EXPECT_EQ(MensagemDaFalha([&] { (void)estornos.Carregar(venda, QStringLiteral("D1")); }),
              QStringLiteral("Registro manual diverge do pagamento"));
    editar(R"(\"forma\":3,)", R"(\"forma\":1,)");
    EXPECT_EQ(estornos.Confirmar(venda, QStringLiteral("D1"), 8, QStringLiteral(" Recibo 77 ")).Comprovante,
              QStringLiteral("Recibo 77"));

    // Every payment final: the sale is cancelled with the request's operator and reason.
    r = Processar(pedido);
    EXPECT_EQ(r.Situacao, cvConcluido);
    EXPECT_EQ(r.Venda.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(r.Venda.OperadorCancelamento, Vendas::Teste::Operador);
    EXPECT_EQ(r.Venda.MotivoCancelamento, Justificativa);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CANCEL_COMERCIAL"),
                     QStringLiteral("ID_PEDIDO = :P and CONCLUIDA_EM is not null"), {{"P", pedido}}),
              1);
    EXPECT_EQ(Valor(QStringLiteral("select DFE_CANC_NPROT from TB_CUPOM")).ComoTexto(), r.Fiscal.ProtocoloCancelamento);
    // Done: a further call only re-reads the proof.
    EXPECT_EQ(Processar(pedido).Situacao, cvConcluido);
    EXPECT_EQ(Eventos(), eventos + 1);
    EXPECT_EQ(Comandos("CANC_FISC_"), 2);
    EXPECT_EQ(Comandos("ESTORNO_MANUAL_"), 2);
    // The refund cannot start over on the cancelled sale.
    EXPECT_EQ(estornos.Carregar(venda, QStringLiteral("D1")).Fase, QStringLiteral("CONFIRMADO"));
}

TEST_F(CancelamentoVendaFiscal, ComprovanteUmaVezEFalhaSoAnotada) {
    const QString pedido = Autorizada(QStringLiteral("VENDA-COMPROVANTE"), {Pagamento("D1", mpDinheiro, "40.00")});
    int impressos = 0;
    const TEmitirComprovanteCancelamento emitir = [&](const Fiscal::TPedidoCancelamentoNFCe& p,
                                                      const Fiscal::TConfirmacaoCancelamentoNFCe& prova) {
        ++impressos;
        EXPECT_EQ(prova.Pedido.ID, p.ID);
        EXPECT_EQ(prova.Retorno.CStat, 135);
        throw EInvalidOpException(QStringLiteral("Configure a impressora DANFE"));
    };
    int tentativas = 0;
    const auto gerar = [&] {
        ++tentativas;
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    };
    TResultadoCancelamentoVenda r = Coordenador().ProcessarComComprovante(pedido, gerar, emitir);
    EXPECT_EQ(impressos, 1);
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(r.ErroImpressao, QStringLiteral("Configure a impressora DANFE"));
    EXPECT_EQ(r.Situacao, cvPagamentosPendentes);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    // The next call finds it confirmed: no second receipt.
    r = Coordenador().ProcessarComComprovante(pedido, gerar, emitir);
    EXPECT_EQ(impressos, 1);
    EXPECT_TRUE(r.ErroImpressao.isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
