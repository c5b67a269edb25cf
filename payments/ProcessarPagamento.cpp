/*
 * Takes a payment from creation through the provider call to a recorded answer, and later settles
 * payments whose outcome stayed open. Executar and RetomarCriado meet in ProcessarPagamentoCriado,
 * which marks the payment as started before it calls the gateway. TConciliarPagamento picks up
 * what remains open, asks the query port and stores the reply with the same service command. Both
 * hand that command the payment as it stood before the provider was asked, and on a conflict they
 * reread the sale. Provider errors become unknown outcomes, while other errors of the sale service
 * reach the caller.
 */
#include "payments/ProcessarPagamento.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "payments/FalhaPagamento.h"

namespace Kestro::PDV::Pagamentos {

using E = TEstadoPagamento;
using Vendas::EConflitoVenda;
using Vendas::EProcessamentoPagamento;
using Vendas::EVenda;

namespace {

// The length of a GUID text without braces: 32 hexadecimal digits and 4 hyphens.
constexpr qsizetype MaximoIdentidadePagamento = 36;

// Calling an empty std::function throws, so the default is put in once at construction and the
// later calls need no test.
TGerarIdentidade OuPadrao(TGerarIdentidade gerar) {
    return gerar ? std::move(gerar) : TGerarIdentidade([] { return NovoIdentificador(); });
}

// The answer of a provider call, with every failure (a raise or a state the
// call may not answer) turned into an unknown outcome and a failure record
// over the request's recovery text.
template <typename Chamada>
TResultadoGatewayPagamento ChamarProvedor(const QString& recuperacaoPedido, Chamada&& chamada,
                                          bool (*estadoAceito)(E), const QString& recusa) {
    // Declared outside the try so that a reply with an unacceptable state keeps its reference and
    // recovery text for the failure handling below. If the call itself raises, both are still
    // empty.
    TResultadoGatewayPagamento resposta;
    QString falha;
    try {
        resposta = chamada();
        // Thrown into the handler just below, so a wrong state ends like a raising provider.
        // Executar answering epCancelado, for example, becomes epResultadoDesconhecido.
        if (!estadoAceito(resposta.Estado)) throw EArgumentException(recusa);
        return resposta;
    } catch (const std::exception& e) {
        falha = TextoFalhaExcecao(e);
    } catch (...) {
        falha = QStringLiteral("Exception: falha desconhecida do provedor de pagamento");
    }
    // Never a refusal: an error does not tell whether the charge went through, and a refused
    // payment would invite a second one.
    resposta.Estado = E::epResultadoDesconhecido;
    resposta.Recuperacao = RegistrarFalhaPagamento(recuperacaoPedido, resposta.Recuperacao, falha);
    return resposta;
}

bool AceitoNaExecucao(E estado) {
    return estado == E::epResultadoDesconhecido || estado == E::epAprovado || estado == E::epRecusado;
}

bool AceitoNaConsulta(E estado) { return AceitoNaExecucao(estado) || estado == E::epCancelado; }

} // namespace

TResultadoProcessamentoPagamento TResultadoProcessamentoPagamento::DeVenda(const TDadosVenda& Dados, const QString& ID) {
    for (const TPagamentoVenda& p : Dados.Pagamentos) {
        if (p.ID != ID) continue;
        TResultadoProcessamentoPagamento r;
        r.Dados = Dados;
        r.Pagamento = p;
        switch (p.Estado) {
        case E::epAprovado: r.Situacao = TSituacaoPagamento::ppAprovado; break;
        case E::epRecusado: r.Situacao = TSituacaoPagamento::ppRecusado; break;
        case E::epCancelado: r.Situacao = TSituacaoPagamento::ppCancelado; break;
        // Open states share this branch, so a state added later would ask for reconciliation
        // instead of passing as approved.
        default: r.Situacao = TSituacaoPagamento::ppConciliacao; break;
        }
        return r;
    }
    throw EVenda(QStringLiteral("Pagamento nao encontrado depois do comando"));
}

TProcessarPagamento::TProcessarPagamento(std::shared_ptr<Vendas::TServicoVendas> Servico,
                                         std::shared_ptr<IGatewayPagamento> Gateway,
                                         TGerarIdentidade GerarIdentidadeInicio)
    : FServico(std::move(Servico)), FGateway(std::move(Gateway)),
      FGerarIdentidadeInicio(OuPadrao(std::move(GerarIdentidadeInicio))) {
    // The members are tested, not the parameters, because the moves have already left those null.
    if (!FServico || !FGateway) throw EArgumentNilException(QStringLiteral("Servico e gateway obrigatorios"));
}

TResultadoProcessamentoPagamento TProcessarPagamento::Executar(const TPedidoPagamento& Pedido) {
    const TPagamentoVenda& p = Pedido.Pagamento;
    if (Pedido.Venda.isEmpty() || p.ID.isEmpty() || p.ID.size() > MaximoIdentidadePagamento || p.Estado != E::epCriado)
        throw EArgumentException(QStringLiteral("Pedido de pagamento incompleto ou sem identidade estavel"));
    const TDadosVenda dados = FServico->CriarPagamento(Pedido.Venda, QStringLiteral("PAG_CRIAR:") + p.ID, p);
    // When the creation repeats an earlier one, the returned sale may show the payment further on;
    // the state check in the next step then ends the run.
    return ProcessarPagamentoCriado(Pedido, dados);
}

TResultadoProcessamentoPagamento TProcessarPagamento::RetomarCriado(const QString& Venda, const QString& Pagamento) {
    const TDadosVenda dados = FServico->Recuperar(Venda);
    const TResultadoProcessamentoPagamento atual = TResultadoProcessamentoPagamento::DeVenda(dados, Pagamento);
    // The request is rebuilt from the stored payment, so the provider receives what the sale holds
    // and not what a caller remembers.
    return ProcessarPagamentoCriado(TPedidoPagamento{Venda, atual.Pagamento}, dados);
}

TResultadoProcessamentoPagamento TProcessarPagamento::ProcessarPagamentoCriado(const TPedidoPagamento& Pedido,
                                                                                const TDadosVenda& Dados) {
    const QString& venda = Pedido.Venda;
    const QString& id = Pedido.Pagamento.ID;
    TResultadoProcessamentoPagamento atual = TResultadoProcessamentoPagamento::DeVenda(Dados, id);
    // Keeps a repeated call from charging again: a payment already started, approved or refused is
    // returned before the gateway is touched.
    if (atual.Pagamento.Estado != E::epCriado) return atual;

    TDadosVenda iniciada;
    try {
        // A key made from the payment ID would give a repeated start the stored success of the
        // first, and the run would go on to call the gateway again. A new GUID makes each start a
        // command of its own.
        iniciada =
            FServico->IniciarProcessamentoPagamento(venda, QStringLiteral("PAG_INICIAR:") + FGerarIdentidadeInicio(), id);
    } catch (const EProcessamentoPagamento&) {
        // Another attempt of the sale is open: settle that one first.
        TResultadoProcessamentoPagamento r = TResultadoProcessamentoPagamento::DeVenda(FServico->Recuperar(venda), id);
        // Set whatever state this payment has, since the obstacle is the open attempt on the sale.
        r.Situacao = TSituacaoPagamento::ppConciliacao;
        return r;
    }
    // Taken from the sale after the start, because the start changed the payment. Pedido still
    // shows epCriado and would not match as the expected state when the answer is stored.
    const TPagamentoVenda antes = TResultadoProcessamentoPagamento::DeVenda(iniciada, id).Pagamento;

    TResultadoGatewayPagamento resposta = ChamarProvedor(
        Pedido.Pagamento.DadosRecuperacao, [&] { return FGateway->Executar(Pedido); }, AceitoNaExecucao,
        QStringLiteral("Resposta de pagamento invalida; concilie a tentativa"));
    // An answer without recovery text must not erase the request's: a POS query, for instance,
    // reads the receipt from there.
    if (resposta.Recuperacao.isEmpty()) resposta.Recuperacao = Pedido.Pagamento.DadosRecuperacao;

    TDadosVenda final;
    try {
        final = FServico->ConciliarPagamento(venda, QStringLiteral("PAG_RESPOSTA_V2:") + id, antes, resposta.Estado,
                                             resposta.Externo, resposta.Recuperacao);
    } catch (const EConflitoVenda&) {
        // An answer is already stored (another run got there first): it holds.
        final = FServico->Recuperar(venda);
    }
    // Built from the stored sale and not from the provider's answer, so after a conflict the
    // caller sees what was really recorded.
    return TResultadoProcessamentoPagamento::DeVenda(final, id);
}

TConciliarPagamento::TConciliarPagamento(std::shared_ptr<Vendas::TServicoVendas> Servico,
                                         std::shared_ptr<IConsultaPagamento> Consulta,
                                         TGerarIdentidade GerarIdentidadeConsulta)
    : FServico(std::move(Servico)), FConsulta(std::move(Consulta)),
      FGerarIdentidadeConsulta(OuPadrao(std::move(GerarIdentidadeConsulta))) {
    if (!FServico || !FConsulta) throw EArgumentNilException(QStringLiteral("Servico e consulta obrigatorios"));
}

TResultadoProcessamentoPagamento TConciliarPagamento::Executar(const QString& Venda, const QString& Pagamento) {
    if (Venda.isEmpty() || Pagamento.isEmpty())
        throw EArgumentException(QStringLiteral("Identidade do pagamento obrigatoria"));
    const TResultadoProcessamentoPagamento atual =
        TResultadoProcessamentoPagamento::DeVenda(FServico->Recuperar(Venda), Pagamento);
    const TPagamentoVenda& persistido = atual.Pagamento;
    // A payment still epCriado also leaves here, shown as ppConciliacao although no query was
    // made; RetomarCriado is what moves it on.
    if (!Vendas::PagamentoPendenteConciliacao(persistido.Estado)) return atual;

    // This same snapshot goes to the provider and then to the service as the expected state.
    // Rereading the payment in between would hide a change made during the query.
    const TPedidoPagamento pedido{Venda, persistido};
    TResultadoGatewayPagamento resposta = ChamarProvedor(
        persistido.DadosRecuperacao, [&] { return FConsulta->Consultar(pedido); }, AceitoNaConsulta,
        QStringLiteral("Resultado da consulta invalido"));
    // A query may answer with a state alone; the stored reference and recovery text then stay, so
    // a later query can still identify the payment.
    if (resposta.Externo.isEmpty()) resposta.Externo = persistido.IdentificacaoExterna;
    if (resposta.Recuperacao.isEmpty()) resposta.Recuperacao = persistido.DadosRecuperacao;

    TDadosVenda final;
    try {
        // Each query has its own key because one may end without a result and be repeated. A fixed
        // key would bring back the first stored reply.
        final = FServico->ConciliarPagamento(Venda, QStringLiteral("PAG_CONSULTA:") + FGerarIdentidadeConsulta(),
                                             persistido, resposta.Estado, resposta.Externo, resposta.Recuperacao);
    } catch (const EConflitoVenda&) {
        // The payment changed while the provider was being asked, so this answer is dropped and
        // the stored one is returned.
        final = FServico->Recuperar(Venda);
    }
    return TResultadoProcessamentoPagamento::DeVenda(final, Pagamento);
}

} // namespace Kestro::PDV::Pagamentos
