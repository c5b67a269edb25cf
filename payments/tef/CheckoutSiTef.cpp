/*
 * Takes one card payment of a sale from request to confirmation, so that what the library did can
 * still be found on the sale after a failure. The checkout builds a gateway and hands it to the
 * generic payment processor, which calls it back once the payment is stored as started. The
 * gateway runs the authorization, records it and schedules the receipts. The checkout then reads
 * the stored authorization, prints both copies and confirms. Control passes between these steps
 * through the stored sale more than through return values, so a later run can pick up a payment
 * that is already authorized.
 */
#include "payments/tef/CheckoutSiTef.h"

#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "payments/FalhaPagamento.h"
#include "payments/ProcessarPagamento.h"
#include "payments/tef/internal/FlagEscopo.h"

namespace Kestro::PDV::TEF {

using Pagamentos::TPedidoPagamento;
using Pagamentos::TResultadoGatewayPagamento;
using Pagamentos::TResultadoProcessamentoPagamento;
using Vendas::EConflitoVenda;
using Vendas::EProcessamentoPagamento;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;

namespace {

// Null means that the sale has no payment with this ID: the gateway refuses on it, while the
// checkout takes it as the sign of a new payment.
const TPagamentoVenda* PagamentoNaVenda(const Vendas::TDadosVenda& venda, const QString& id) {
    for (const TPagamentoVenda& p : venda.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

} // namespace

// ---- Gateway ----------------------------------------------------------------------------------

TGatewayAutorizacaoSiTef::TGatewayAutorizacaoSiTef(std::shared_ptr<Vendas::TServicoVendas> Servico,
                                                   std::shared_ptr<IAutorizadorPagamentoSiTef> Autorizador,
                                                   std::shared_ptr<IAgendarComprovantesSiTef> Agenda)
    : FServico(std::move(Servico)), FAutorizador(std::move(Autorizador)), FAgenda(std::move(Agenda)) {
    // The schedule may be missing, so it is not checked here and Executar tests it before use.
    if (!FServico || !FAutorizador) throw EArgumentNilException(QStringLiteral("Servico/Autorizador"));
}

TResultadoGatewayPagamento TGatewayAutorizacaoSiTef::Executar(const TPedidoPagamento& Pedido) {
    // The authorization runs the operator's dialogue inside this call, so a second call can arrive
    // on the same thread before the first returns.
    if (FExecutando) throw EProcessamentoPagamento(QStringLiteral("Autorizacao SiTef ja esta em andamento"));
    const Interno::TFlagEscopo executando(FExecutando);

    // The request travels as the payment's recovery text. It is parsed and checked against the
    // payment before anything reaches the library, so a mismatch costs no transaction.
    const TDadosPedidoSiTef pedido = TDadosPedidoSiTef::DeJSON(Pedido.Pagamento.DadosRecuperacao);
    pedido.ValidarRota();
    pedido.Conferir(Pedido);
    const TPagamentoVenda* armazenado = PagamentoNaVenda(FServico->Recuperar(Pedido.Venda), Pedido.Pagamento.ID);
    if (!armazenado || armazenado->Estado != TEstadoPagamento::epEmProcessamento)
        throw EProcessamentoPagamento(QStringLiteral("SiTef exige inicio persistido pelo processador de pagamentos"));
    if (armazenado->DadosRecuperacao != Pedido.Pagamento.DadosRecuperacao)
        throw EConflitoVenda(QStringLiteral("Contexto SiTef mudou antes da autorizacao"));

    TDadosAutorizacaoSiTef autorizacao;
    // Only a certain refusal becomes an answer. Any other exception passes through to the caller,
    // because the card may have been charged and epRecusado would hide that.
    try {
        autorizacao = FAutorizador->Autorizar(Pedido);
    } catch (const ERecusaSiTef& e) {
        TResultadoGatewayPagamento recusa;
        recusa.Estado = TEstadoPagamento::epRecusado;
        recusa.Recuperacao = Pagamentos::RegistrarFalhaPagamento(Pedido.Pagamento.DadosRecuperacao, {}, e.Mensagem());
        return recusa;
    }
    // The library answered; nothing of it is written yet.
    PontoFalha("tef.pagamento.autorizada");
    // This comes after the library answered, so a mismatch must raise rather than answer
    // epRecusado: a transaction may exist.
    if (autorizacao.Pedido.ParaJSON() != pedido.ParaJSON())
        throw EConflitoVenda(QStringLiteral("Autorizacao SiTef nao pertence ao pedido executado"));
    // The authorization goes onto the sale before its copies are scheduled, so a failing schedule
    // cannot lose it.
    const TPagamentoVenda registrado = TRegistroAutorizacaoSiTef(FServico).Registrar(autorizacao);
    if (FAgenda) FAgenda->Agendar(autorizacao);
    // The generic step's answer then meets the payment changed and reads it back.
    return {registrado.Estado, registrado.IdentificacaoExterna, registrado.DadosRecuperacao};
}

// ---- Checkout ---------------------------------------------------------------------------------

TProcessarCheckoutSiTef::TProcessarCheckoutSiTef(TDependenciasCheckoutSiTef Dependencias) : F(std::move(Dependencias)) {
    // GerarChaveVia is left out of this check because Executar falls back to NovoIdentificador
    // without it.
    if (!F.EmTransacao || !F.Agenda || !F.Verificador || !F.Comprovantes || !F.Servico || !F.Autorizador ||
        !F.Finalizador || !F.Impressora)
        throw EArgumentNilException(QStringLiteral("Dependencias do checkout SiTef"));
}

TResultadoProcessamentoPagamento TProcessarCheckoutSiTef::Executar(const TPedidoPagamento& Pedido, int Operador) {
    if (FExecutando) throw EInvalidOpException(QStringLiteral("Checkout SiTef em andamento"));
    // Inside a caller's transaction, a rollback could erase the record of an authorization the
    // library has already made.
    if (F.EmTransacao()) throw EInvalidOpException(QStringLiteral("Checkout SiTef exige transacoes proprias"));
    if (Operador <= 0) throw EArgumentException(QStringLiteral("Identifique o operador"));
    const TDadosPedidoSiTef pedido = TDadosPedidoSiTef::DeJSON(Pedido.Pagamento.DadosRecuperacao);
    pedido.Conferir(Pedido);

    const Interno::TFlagEscopo executando(FExecutando);
    // This gateway lives for one call, so its own re-entry flag starts clear each time; the
    // checkout's flag is what stops a second click.
    const auto gateway = std::make_shared<TGatewayAutorizacaoSiTef>(F.Servico, F.Autorizador, F.Agenda);
    Pagamentos::TProcessarPagamento processador(F.Servico, gateway);

    const Vendas::TDadosVenda venda = F.Servico->Recuperar(Pedido.Venda);
    TResultadoProcessamentoPagamento resultado;
    if (const TPagamentoVenda* armazenado = PagamentoNaVenda(venda, Pedido.Pagamento.ID)) {
        // A payment already started is never started again here.
        resultado = TDadosPedidoSiTef::PodeRetomarCriado(*armazenado, Pedido.Pagamento)
                        ? processador.RetomarCriado(Pedido.Venda, Pedido.Pagamento.ID)
                        : TResultadoProcessamentoPagamento::DeVenda(venda, Pedido.Pagamento.ID);
    } else {
        resultado = processador.Executar(Pedido);
    }
    // An authorized but unconfirmed payment is stored as epResultadoDesconhecido with an
    // authorization in its recovery text. A refusal, or an unknown outcome without an
    // authorization, has nothing to print or confirm and goes back as it is.
    if (resultado.Pagamento.Estado != TEstadoPagamento::epResultadoDesconhecido ||
        !TDadosAutorizacaoSiTef::ContemAutorizacao(resultado.Pagamento.DadosRecuperacao))
        return resultado;

    const auto registro = std::make_shared<TRegistroAutorizacaoSiTef>(F.Servico, F.Verificador);
    const TDadosAutorizacaoSiTef autorizacao = registro->Carregar(Pedido.Venda, Pedido.Pagamento.ID);
    // A confirmation reserved before is the recovery's to settle.
    if (autorizacao.Fase != QLatin1String(FaseAutorizada)) return resultado;
    // A payment found already authorized never passed through the gateway in this run, so its
    // copies are scheduled here as well.
    F.Agenda->Agendar(autorizacao);

    for (const int via : {ViaClienteSiTef, ViaLojaSiTef}) {
        TPedidoImpressaoSiTef impressao;
        impressao.Venda = Pedido.Venda;
        impressao.Pagamento = Pedido.Pagamento.ID;
        impressao.Chave = F.GerarChaveVia ? F.GerarChaveVia() : NovoIdentificador();
        impressao.Terminal = pedido.Terminal;
        impressao.Via = via;
        impressao.Operador = Operador;
        impressao.Reimpressao = false;
        // If via 1 prints and via 2 does not, the run ends here unconfirmed, and the sale is read
        // again so the caller sees its current state.
        if (F.Comprovantes->Imprimir(impressao, F.Impressora.get()) != TSituacaoViaSiTef::vsConfirmada)
            return TResultadoProcessamentoPagamento::DeVenda(F.Servico->Recuperar(Pedido.Venda), Pedido.Pagamento.ID);
    }
    (void)TConfirmarPagamentoSiTef(registro, F.Verificador, F.Finalizador).Executar(Pedido.Venda, Pedido.Pagamento.ID);
    return TResultadoProcessamentoPagamento::DeVenda(F.Servico->Recuperar(Pedido.Venda), Pedido.Pagamento.ID);
}

TCheckoutSiTef::TCheckoutSiTef(std::shared_ptr<BancoDados::TConexao> Conexao,
                               std::shared_ptr<Vendas::TServicoVendas> Servico,
                               std::shared_ptr<IAutorizadorPagamentoSiTef> Autorizador,
                               std::shared_ptr<IFinalizarPagamentoSiTef> Finalizador,
                               std::shared_ptr<Impressao::IImpressoraTexto> Impressora) {
    // Only the connection is checked here, because the receipt store is built on it; the other
    // dependencies are checked by the constructor of TProcessarCheckoutSiTef.
    if (!Conexao) throw EArgumentNilException(QStringLiteral("Dependencias do checkout SiTef"));
    const auto comprovantes = std::make_shared<TComprovantesSiTefFireDAC>(Conexao);
    TDependenciasCheckoutSiTef d;
    d.EmTransacao = [Conexao] { return Conexao->EmTransacao(); };
    // One receipt store serves as schedule, verifier and printer port, so the three work on the
    // same connection as the transaction test above.
    d.Agenda = comprovantes;
    d.Verificador = comprovantes;
    d.Comprovantes = comprovantes;
    d.Servico = std::move(Servico);
    d.Autorizador = std::move(Autorizador);
    d.Finalizador = std::move(Finalizador);
    d.Impressora = std::move(Impressora);
    FProcessador = std::make_unique<TProcessarCheckoutSiTef>(std::move(d));
}

TResultadoProcessamentoPagamento TCheckoutSiTef::Executar(const TPedidoPagamento& Pedido, int Operador) {
    return FProcessador->Executar(Pedido, Operador);
}

} // namespace Kestro::PDV::TEF
