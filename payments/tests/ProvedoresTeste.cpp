/*
 * Runs the scripted providers and puts a sale into payment for the tests: both provider ports log
 * the request and end in the same stored function, while the readers fetch payment rows straight
 * from the database.
 */
#include "payments/tests/ProvedoresTeste.h"

namespace Kestro::PDV::Pagamentos::Teste {

TResultadoGatewayPagamento TProvedorTeste::Executar(const TPedidoPagamento& Pedido) {
    // Counted before the answer runs, so a call that raises is counted too.
    ++Execucoes;
    Pedidos.append(Pedido);
    return FResposta(Pedido);
}

TResultadoGatewayPagamento TProvedorTeste::Consultar(const TPedidoPagamento& Persistido) {
    ++Consultas;
    Pedidos.append(Persistido);
    return FResposta(Persistido);
}

void FixturePagamento::SetUp() {
    FixtureVenda::SetUp();
    FLoja.Servico->Abrir(Venda, QStringLiteral("AB-V1"), Terminal, Operador, 1);
    FLoja.Servico->AdicionarItem(Venda, QStringLiteral("IT-1"), ItemFiscal(QStringLiteral("I1"), "10", "10", 10));
    FLoja.Servico->IniciarPagamentos(Venda, QStringLiteral("INI-V1"));
}

QString FixturePagamento::EstadoGravado(const QString& pagamento) {
    return Valor(QStringLiteral("select ESTADO from TB_PDV_PAGAMENTO where ID = :ID"), {{"ID", pagamento}})
        .ComoTexto();
}

QString FixturePagamento::RecuperacaoGravada(const QString& pagamento) {
    return Valor(QStringLiteral("select DADOS_RECUPERACAO from TB_PDV_PAGAMENTO where ID = :ID"), {{"ID", pagamento}})
        .ComoTexto();
}

TGerarIdentidade FixturePagamento::Sequencia() {
    // Pads to twelve digits, so the first call ends in 000000000001. The counter belongs to the
    // fixture, so separate generators continue one series.
    return [this] { return QStringLiteral("00000000-0000-0000-0000-%1").arg(++FSequencia, 12, 10, QLatin1Char('0')); };
}

} // namespace Kestro::PDV::Pagamentos::Teste
