/*
 * Takes a sale from its closing totals to its payments: consumer and discount or surcharge go into
 * one preparation request, the receipt rules are checked, and one payment attempt at a time is run
 * and judged. Both classes remember a request whose outcome is open, so that a repeat sends the
 * same one and not a second. An attempt passes ValidarInicio, is kept by Registrar and run by
 * Executar, which hands the outcome to TratarResultado. Recarregar rebuilds a pending SiTef
 * attempt from the stored payments.
 */
#include "checkout/fechamento/PreparacaoRecebimento.h"

#include "foundation/commercial/ComercialModelos.h"
#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

using Comercial::ArredondarABNT;
using Pagamentos::TSituacaoPagamento;

// A document made only of zeros counts as none: it skips the validity tests but does not satisfy a
// required identification.
bool DocumentoAusente(const QString& documento) {
    return documento.trimmed().isEmpty() || Fiscal::SomenteZeros(documento);
}

TPedidoPreparacaoPagamentos MontarPedidoPreparacao(const TDadosVenda& dados,
                                                   const TEntradaPreparacaoRecebimento& entrada,
                                                   const std::function<QString()>& novaChave,
                                                   const std::function<bool(const QString&)>& documentoValido,
                                                   const std::function<bool()>& autorizarSupervisor) {
    if (ArredondarABNT(entrada.Total) <= Currency())
        throw EVenda(QStringLiteral("Venda sem valor para pagamento"));
    TPedidoPreparacaoPagamentos pedido;
    pedido.ID = entrada.Venda;
    pedido.Chave = novaChave();
    pedido.RevisaoEsperada = dados.Revisao;
    pedido.Consumidor = dados.Consumidor;
    pedido.Consumidor.Documento = Fiscal::NFe::ApenasNumeros(entrada.Documento);
    pedido.Consumidor.Nome = entrada.Nome;
    if (!pedido.Consumidor.Documento.isEmpty() && !DocumentoAusente(entrada.Documento) &&
        !documentoValido(pedido.Consumidor.Documento))
        throw EVenda(QStringLiteral("CPF/CNPJ inválido. Volte à identificação do consumidor, corrija o documento "
                                    "e retome o fechamento."));
    // The sign chooses the field: total 95.00 over subtotal 100.00 gives -5.00, kept as a discount
    // of 5.00; 103.00 gives a surcharge of 3.00.
    const Currency diferenca = ArredondarABNT(entrada.Total - entrada.Subtotal);
    if (diferenca.IsNegative())
        pedido.Desconto = -diferenca;
    else
        pedido.Acrescimo = diferenca;
    // The supervisor is asked only when the values differ from those already in the sale, so
    // closing again with the same discount does not ask twice. Taking a discount off is a change
    // too.
    if ((pedido.Desconto != dados.DescontoGlobal || pedido.Acrescimo != dados.AcrescimoGlobal) &&
        !autorizarSupervisor())
        throw EVenda(QStringLiteral("Não é possível continuar sem que um supervisor libere a opção de "
                                    "desconto/acrescimo no total."));
    return pedido;
}

void TPreparacaoRecebimentoCheckout::Executar(const std::function<TPedidoPreparacaoPagamentos()>& montarPedido,
                                              const std::function<void(const TPedidoPreparacaoPagamentos&)>& gravar,
                                              const std::function<void()>& atualizar) {
    // A request left pending by a failed run is sent again as it is, with the same Chave;
    // montarPedido is not called, so later changes on the screen are not in it.
    if (!FPendente) {
        FPedido = montarPedido();
        FPendente = true;
    }
    try {
        gravar(FPedido);
    } catch (const EVenda&) {
        // An EVenda or a conflict ends the request and the next call builds a new one. Other
        // exceptions leave it pending, since gravar may have stored it before failing.
        FPendente = false;
        throw;
    } catch (const EConflitoVenda&) {
        FPendente = false;
        atualizar();
        throw;
    }
    // Refreshed before the flag is cleared: if atualizar throws, the request stays pending and the
    // next call repeats it.
    atualizar();
    FPendente = false;
}

void ExigirIdentificacaoConsumidor(const QString& documento, const QString& mensagem, Currency valorCobrar,
                                   Currency limite) {
    // The limit itself already requires identification: with a limit of 1000.00, 1000.00 needs a
    // document and 999.99 does not.
    if (valorCobrar >= limite && DocumentoAusente(documento))
        throw EVenda(mensagem);
}

void ExigirSemPendencia(const std::function<QString()>& consultar) {
    const QString texto = consultar ? consultar() : QString();
    if (!texto.isEmpty())
        throw EVenda(texto);
}

void ValidarRecebimentoConsumidor(const QString& documento, bool semEmissaoImediata, Currency valorCobrar,
                                  Currency limite, const std::function<bool(const QString&)>& documentoValido,
                                  const std::function<void()>& validarTotalFiscal,
                                  const std::function<QString()>& pendenciasConfiguracao) {
    if (!documento.isEmpty() && !DocumentoAusente(documento) && !documentoValido(Fiscal::NFe::ApenasNumeros(documento)))
        throw EVenda(QStringLiteral("Confira o CPF ou CNPJ do consumidor antes de receber."));
    ExigirIdentificacaoConsumidor(documento, QStringLiteral("Identifique o consumidor antes de receber esta venda."),
                                  valorCobrar, limite);
    if (!semEmissaoImediata) {
        if (validarTotalFiscal)
            validarTotalFiscal();
        ExigirSemPendencia(pendenciasConfiguracao);
    }
}

void ValidarCrediarioCliente(const QString& situacao) {
    if (situacao != QLatin1String("L"))
        throw EVenda(QStringLiteral("Cliente nao liberado para crediario"));
}

// Answers true when no client is needed or one is already set, and false when the selection gives
// none. identificar runs last, so an exception from conferirVenda or the credit rule leaves the
// chosen consumer unrecorded.
bool ExigirClienteDaForma(bool crediario, bool solicitarCliente, int idCliente,
                          const std::function<bool(TConsumidorVenda&, QString&)>& selecionar,
                          const std::function<void()>& conferirVenda,
                          const std::function<QString(const QString&)>& somenteDigitos,
                          const std::function<void(const TConsumidorVenda&)>& identificar) {
    if ((!crediario && !solicitarCliente) || idCliente >= 1) return true;
    TConsumidorVenda consumidor;
    QString situacao;
    if (!selecionar(consumidor, situacao) || consumidor.IDCliente < 1) return false;
    conferirVenda();
    if (crediario) ValidarCrediarioCliente(situacao);
    consumidor.Documento = somenteDigitos(consumidor.Documento);
    consumidor.CEP = somenteDigitos(consumidor.CEP);
    identificar(consumidor);
    return true;
}

TValoresVenda CalcularValoresVenda(const TDadosVenda& dados) {
    TValoresVenda v;
    v.Total = TVenda(dados).Total();
    // The total already carries discount and surcharge, so they are undone here: 95.00 with a
    // discount of 5.00 gives 100.00.
    v.Subtotal = v.Total + dados.DescontoGlobal - dados.AcrescimoGlobal;
    v.Diferenca = dados.AcrescimoGlobal - dados.DescontoGlobal;
    return v;
}

Currency CalcularPagoVenda(const TDadosVenda& dados) { return TVenda(dados).Pago(); }

TResumoValoresCheckout CalcularResumoPagamento(Currency valorCobrar, Currency subtotal, Currency pago) {
    TResumoValoresCheckout r;
    r.Total = ArredondarABNT(valorCobrar);
    r.Diferenca = ArredondarABNT(valorCobrar - subtotal);
    // Only one of the two is filled: 95.00 with 60.00 paid leaves a balance of 35.00, with 110.00
    // paid a change of 15.00.
    if (r.Total > pago)
        r.Saldo = r.Total - pago;
    else
        r.Troco = pago - r.Total;
    // 0 no difference, 1 discount, 2 surcharge.
    r.Sinal = r.Diferenca.IsZero() ? 0 : (r.Diferenca.IsNegative() ? 1 : 2);
    return r;
}

void TTentativaPagamentoCheckout::Registrar(const Pagamentos::TPedidoPagamento& pedido, int forma, Currency valor,
                                            const TIdentidadeIntermediadorPagamento& intermediador) {
    FPedido = pedido;
    FPedido.Pagamento.Intermediador = intermediador;
    FForma = forma;
    FValor = valor;
    FPendente = true;
}

void TTentativaPagamentoCheckout::Recarregar(TDadosVenda& dados, const std::function<TDadosVenda()>& recuperar,
                                             const std::function<void(const QList<TPagamentoVenda>&)>& retomarLocais) {
    dados = recuperar();
    retomarLocais(dados.Pagamentos);
    // Read again because retomarLocais may have changed payments, and the search below must see
    // their new states.
    dados = recuperar();
    Encerrar();
    int pendentes = 0;
    for (const TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Meio != TMeioPagamentoVenda::mpSiTef)
            continue;
        // Relies on the order of the enum: states placed before epAprovado count as unfinished.
        // Only one attempt can be held, so a second one throws, with dados already refreshed and
        // the first still registered.
        if (p.Estado < TEstadoPagamento::epAprovado || p.Estado == TEstadoPagamento::epCancelamentoPendente) {
            if (++pendentes > 1)
                throw EVenda(QStringLiteral("Existem varios pagamentos SiTef pendentes; concilie antes de cobrar "
                                            "novamente"));
            // Form and value come from the stored payment, so ValidarInicio recognises the same
            // charge after a reload.
            FPedido = {dados.ID, p};
            FForma = p.IDFinalizadora;
            FValor = p.Valor;
            FPendente = true;
        }
    }
}

void TTentativaPagamentoCheckout::RecarregarVenda(TDadosVenda& dados, const std::shared_ptr<TServicoVendas>& servico,
                                                  const QString& venda) {
    Recarregar(
        dados, [&] { return servico->Recuperar(venda); },
        [&](const QList<TPagamentoVenda>& pagamentos) {
            Pagamentos::RetomarPagamentosPendentes(servico, venda, pagamentos);
        });
}

// Reconciliation leaves the attempt pending; the other outcomes end it. Encerrar comes before
// atualizar so that a failing refresh does not leave a settled attempt open. Refusal and
// cancellation still throw, so the caller does not go on as if paid.
void TTentativaPagamentoCheckout::TratarResultado(TSituacaoPagamento situacao, const std::function<void()>& atualizar) {
    switch (situacao) {
    case TSituacaoPagamento::ppConciliacao:
        if (UsaSiTef()) {
            const QString& dados = FPedido.Pagamento.DadosRecuperacao;
            // The recovery data hold either an authorization with the request inside it or the
            // request alone; both lead to the document, terminal and date shown.
            const TEF::TDadosPedidoSiTef pedido = TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(dados)
                                                      ? TEF::TDadosAutorizacaoSiTef::DeJSON(dados).Pedido
                                                      : TEF::TDadosPedidoSiTef::DeJSON(dados);
            throw EVenda(
                QStringLiteral("Resultado SiTef pendente. Confira no SiTef o documento %1, terminal %2, de %3. "
                               "Depois use Verificar TEF.")
                    .arg(pedido.Documento, pedido.TerminalSiTef,
                         pedido.DataFiscal.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        }
        throw EVenda(QStringLiteral("Pagamento precisa de conciliacao antes de continuar"));
    case TSituacaoPagamento::ppAprovado:
        Encerrar();
        atualizar();
        return;
    case TSituacaoPagamento::ppRecusado:
        Encerrar();
        atualizar();
        throw EVenda(QStringLiteral("Pagamento recusado. Escolha como receber o saldo."));
    case TSituacaoPagamento::ppCancelado:
        Encerrar();
        atualizar();
        throw EVenda(QStringLiteral("Pagamento cancelado. Escolha como receber o saldo."));
    }
}

bool TTentativaPagamentoCheckout::ValidarInicio(int forma, Currency valor,
                                                const std::function<QString()>& pendenciasFiscais,
                                                const std::function<bool()>& formaDisponivel,
                                                const std::function<bool()>& formaPOS,
                                                const std::function<bool()>& exigeSupervisor,
                                                const std::function<bool()>& autorizarSupervisor) const {
    // Checked before the fiscal and availability rules, so that these cannot stop the repeat of a
    // charge whose outcome is open. False means the kept request is to be repeated, which takes
    // the same form and the same value.
    if (FPendente) {
        if (forma == FForma && valor == FValor)
            return false;
        if (UsaSiTef())
            throw EVenda(QStringLiteral("Existe um pagamento SiTef pendente nesta venda. Use Verificar TEF antes de "
                                        "receber em dinheiro ou por outra forma de pagamento."));
        throw EVenda(QStringLiteral("Repita a tentativa anterior para verificar o pagamento"));
    }
    const QString texto = pendenciasFiscais ? pendenciasFiscais() : QString();
    if (!texto.isEmpty())
        throw EVenda(QStringLiteral("Corrija os dados fiscais antes de receber:\r\n") + texto);
    if (!formaDisponivel())
        throw EVenda(formaPOS() ? QStringLiteral("Habilite Digitar dados do POS em /CONFIG, Pagamentos, POS e cadastros")
                                : QStringLiteral("Forma de pagamento indisponivel nesta operacao"));
    // Asked last, after the rules that could refuse the payment anyway. A denial leaves as EAbort,
    // which tells it from a broken rule.
    if (exigeSupervisor() && !autorizarSupervisor())
        throw EAbort(QStringLiteral("Operation aborted"));
    return true;
}

void TTentativaPagamentoCheckout::Executar(const TExecutarPedido& executarSiTef, const TExecutarPedido& executarLocal,
                                           const std::function<void()>& atualizar) {
    Pagamentos::TResultadoProcessamentoPagamento resultado;
    if (UsaSiTef()) {
        try {
            resultado = executarSiTef(FPedido);
        } catch (...) {
            // Refreshed on failure too, as the run may have changed the stored payment before
            // throwing; the attempt stays pending.
            atualizar();
            throw;
        }
        atualizar();
        // The request as the run left it: its document and fiscal date are the ones sent.
        if (resultado.Pagamento.ID == FPedido.Pagamento.ID && !resultado.Pagamento.DadosRecuperacao.isEmpty())
            FPedido.Pagamento = resultado.Pagamento;
    } else {
        resultado = executarLocal(FPedido);
    }
    // Comes after the returned payment was taken over, because the reconciliation message reads
    // its data from FPedido.
    TratarResultado(resultado.Situacao, atualizar);
}

} // namespace Kestro::PDV::Vendas
