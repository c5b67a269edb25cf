/*
 * Completes a payment request with a simulated route and runs the SiTef checkout with one object
 * answering as authoriser, finaliser and receipt printer. Preparation stores the document, date
 * and environment in the request; Autorizar reads them back from the payment's recovery data, asks
 * the scenario for an answer and builds an authorisation, and Finalizar turns that authorisation
 * into evidence. The fixture check comes first in each of these steps, ahead of any answer, log
 * entry or document number. The environment mark set at preparation is demanded again at
 * authorisation and finalisation, so a request for another environment stops at either one.
 */
#include "payments/tef/PagamentoValidacaoSiTef.h"

#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "payments/ValidacaoTransportes.h"
#include "payments/internal/JsonPagamento.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

namespace J = Pagamentos::Interno;

namespace {

// Written by the preparation and compared by Autorizar and Finalizar; if one of them used another
// text, the simulated payments would be refused.
const QString Homologacao = QStringLiteral("HOMOLOGACAO");

// The KAC_SITEF record of a simulated authorisation: what the NFC-e card data reads.
QString RespostaSimuladaKacSiTef(const TDadosPedidoSiTef& pedido, const QString& nsu, const QString& rede,
                                 const QString& autorizacao) {
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, QStringLiteral("KAC_SITEF"));
    J::EscreverLogico(e, u"simulacao", true);
    J::Escrever(e, u"documento", pedido.Documento);
    // Digits only, without separators: a time of 14:07:09 ends the text as 140709.
    J::Escrever(e, u"data_documento", pedido.DataFiscal.toString(QStringLiteral("yyyyMMddHHmmss")));
    J::Escrever(e, u"nsu", nsu);
    J::Escrever(e, u"rede", rede);
    J::Escrever(e, u"autorizacao", autorizacao);
    J::Escrever(e, u"valor", pedido.Valor.TextoInvariante());
    J::Escrever(e, u"bandeira_fiscal", QStringLiteral("01"));
    J::Escrever(e, u"cnpj_credenciadora", QStringLiteral("12345678000195"));
    e.FimObjeto();
    return e.Resultado();
}

} // namespace

Pagamentos::TPedidoPagamento
PrepararPedidoSiTefSimulado(BancoDados::TConexao& conexao, const QString& executavel, const TDadosPedidoSiTef& novo,
                            const Vendas::TIdentidadeIntermediadorPagamento& intermediador) {
    Pagamentos::ValidarFixtureSimulada(&conexao, executavel);
    TDadosPedidoSiTef pedido = novo;
    // A request that already carries a document keeps it, so preparing it again takes no new
    // number from the sequence.
    if (pedido.Documento.isEmpty()) pedido.Documento = ProximoDocumentoSiTef(&conexao);
    pedido.CodigoLoja = QStringLiteral("00000001");
    pedido.TerminalSiTef = QStringLiteral("LAB00001");
    pedido.IndiceFinalizadora = QString::number(pedido.Finalizadora);
    pedido.CNPJEstabelecimento = QString::fromLatin1(Pagamentos::CNPJEmitenteSintetico);
    pedido.Servidor = QStringLiteral("SIMULADO_LOCAL");
    pedido.AmbienteSiTef = Homologacao;
    // The hash covers the folder alone: runs from the same folder give the same signature, another
    // folder a different one.
    pedido.AssinaturaRota = Sha256Hex(Pagamentos::DiretorioExecutavel(executavel));
    // A date that is valid but converts to zero milliseconds or less also counts as absent. The
    // test has to precede CriarPedido, which builds the request from these fields.
    if (!pedido.DataFiscal.isValid() || Vendas::DataHoraParaMs(pedido.DataFiscal) <= 0)
        pedido.DataFiscal = Kestro::Relogio::Agora();
    Pagamentos::TPedidoPagamento resultado = pedido.CriarPedido();
    // Set on the finished request because CriarPedido receives no intermediary.
    resultado.Pagamento.Intermediador = intermediador;
    return resultado;
}

// Keeps a reference to the connection, which must therefore outlive this object. The fixture is
// checked on construction, so no instance exists over a connection that fails the check.
TPortasValidacao::TPortasValidacao(BancoDados::TConexao& conexao, QString executavel)
    : FConexao(conexao), FExecutavel(std::move(executavel)) {
    Pagamentos::ValidarFixtureSimulada(&FConexao, FExecutavel);
}

TDadosAutorizacaoSiTef TPortasValidacao::Autorizar(const Pagamentos::TPedidoPagamento& pedidoPagamento) {
    Pagamentos::ValidarFixtureSimulada(&FConexao, FExecutavel);
    const TDadosPedidoSiTef pedido = TDadosPedidoSiTef::DeJSON(pedidoPagamento.Pagamento.DadosRecuperacao);
    // The recovery data must agree with the payment that carries them before the scenario is asked
    // for an answer.
    pedido.Conferir(pedidoPagamento);
    if (pedido.AmbienteSiTef != Homologacao)
        throw EInvalidOpException(QStringLiteral("Pagamento simulado proibido em producao"));
    const QString resposta =
        Pagamentos::RespostaSimulada(FConexao, FExecutavel, QStringLiteral("pagamento_autorizar"), pedido.Documento);
    // The refusal has an exception type of its own, so a caller can tell a definite no from an
    // unknown result. An answer outside the three expected ones also throws and never counts as
    // approval.
    if (resposta == u"RECUSAR") throw ERecusaSiTef(QStringLiteral("SIMULACAO: pagamento recusado"));
    if (resposta == u"SEM_RESPOSTA") throw EInvalidOpException(QStringLiteral("SIMULACAO: resultado desconhecido"));
    if (resposta != u"APROVAR") throw EInvalidOpException(QStringLiteral("Resposta de pagamento nao permitida"));

    TDadosAutorizacaoSiTef a;
    a.Pedido = pedido;
    // Derived from the document, so different documents get different numbers: document 000123
    // gives SIM000123.
    a.NSU = QStringLiteral("SIM") + pedido.Documento;
    a.Rede = QStringLiteral("SIMULADA");
    a.CodigoAutorizacao = QStringLiteral("SIM001");
    // Every operation other than debit is marked C.
    a.Tipo = pedido.Operacao == OperacaoSiTefDebito ? QStringLiteral("D") : QStringLiteral("C");
    a.DataHost = pedido.DataFiscal;
    a.Valor = pedido.Valor;
    a.Fase = QString::fromLatin1(FaseAutorizada);
    // Both copies must begin with the prefix that Validar demands, or the printer port would
    // reject them.
    a.ComprovanteCliente = QStringLiteral("SIMULACAO SEM VALOR - CLIENTE");
    a.ComprovanteLoja = QStringLiteral("SIMULACAO SEM VALOR - LOJA");
    // Built after the fields above because it repeats the number, network and code already set in
    // them.
    a.RespostaOriginal = RespostaSimuladaKacSiTef(pedido, a.NSU, a.Rede, a.CodigoAutorizacao);
    a.Validar();
    return a;
}

TResultadoFinalizacaoSiTef TPortasValidacao::Finalizar(const TDadosAutorizacaoSiTef& autorizacao) {
    Pagamentos::ValidarFixtureSimulada(&FConexao, FExecutavel);
    autorizacao.Validar();
    if (autorizacao.Pedido.AmbienteSiTef != Homologacao)
        throw EInvalidOpException(QStringLiteral("Confirmacao simulada proibida em producao"));
    // Logged before the result is built: if the logging throws, no result claims that the
    // confirmation was executed.
    Pagamentos::RegistrarTransporteSimulado(FConexao, FExecutavel, QStringLiteral("pagamento_confirmar"),
                                            autorizacao.Pedido.Documento, QStringLiteral("CONFIRMAR"));
    TResultadoFinalizacaoSiTef r;
    r.Executada = true;
    r.FinalizadaEm = Kestro::Relogio::Agora();
    r.Evidencia = QStringLiteral("SIMULACAO:") + autorizacao.IdentidadeAutorizacao();
    return r;
}

void TPortasValidacao::Validar(const QString& texto) {
    Pagamentos::ValidarFixtureSimulada(&FConexao, FExecutavel);
    if (!texto.startsWith(QLatin1String("SIMULACAO SEM VALOR")))
        throw EInvalidOpException(QStringLiteral("Via fora do contexto sintetico"));
}

void TPortasValidacao::Imprimir(const QString& texto) {
    // Checks the text again even if the caller has already done so, so nothing is logged as
    // printed without the synthetic prefix.
    Validar(texto);
    Pagamentos::RegistrarTransporteSimulado(FConexao, FExecutavel, QStringLiteral("pagamento_comprovante"), QString(),
                                            QStringLiteral("REGISTRAR_SEM_IMPRESSORA"));
}

Pagamentos::TResultadoProcessamentoPagamento
ProcessarPagamentoSiTefSimulado(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                const std::shared_ptr<Vendas::TServicoVendas>& servico, const QString& executavel,
                                const Pagamentos::TPedidoPagamento& pedido, int operador) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    Pagamentos::ValidarFixtureSimulada(conexao.get(), executavel);
    // One shared object fills all three port parameters. It only refers to the connection, which
    // the caller's shared pointer keeps alive during the checkout.
    const auto portas = std::make_shared<TPortasValidacao>(*conexao, executavel);
    TCheckoutSiTef checkout(conexao, servico, portas, portas, portas);
    return checkout.Executar(pedido, operador);
}

} // namespace Kestro::PDV::TEF
