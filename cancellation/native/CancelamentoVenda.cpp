/*
 * Carries a sale cancellation across the fiscal request and the sale service, and decides what the
 * screen may offer meanwhile. Processar stores no progress of its own: it reads request and sale,
 * does what their states allow and returns a situation, so calling it again resumes the work. The
 * free functions work on copies of that data and reach the outside only through callbacks.
 * ProcessarPedidoCancelamento fixes the order: SiTef reversals, processing, manual refunds,
 * processing again.
 */
#include "cancellation/native/CancelamentoVenda.h"

#include "cancellation/native/EstornoManual.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"

namespace Kestro::PDV::Cancelamento {

using namespace Vendas;
namespace E = Fiscal::EstadoCancelamentoNFCe;
using enum TEstadoPagamento;
using enum TEstadoVenda;

namespace {

[[noreturn]] void Operacao(const char* texto) { throw EInvalidOpException(QString::fromLatin1(texto)); }

// A payment merely created or refused is as final as a cancelled one, so it never holds a
// cancellation back. Approved and reversal-pending payments are not final.
bool Final(TEstadoPagamento e) { return e == epCriado || e == epRecusado || e == epCancelado; }
bool AprovadoOuPendente(TEstadoPagamento e) { return e == epAprovado || e == epCancelamentoPendente; }
bool SiTef(const TPagamentoVenda& p) { return p.Meio == TMeioPagamentoVenda::mpSiTef; }

// A sale without payments gives true and can be cancelled straight away.
bool TodosFinais(const TDadosVenda& v) {
    for (const TPagamentoVenda& p : v.Pagamentos)
        if (!Final(p.Estado)) return false;
    return true;
}

bool SiTefPendente(const TDadosVenda& v) {
    for (const TPagamentoVenda& p : v.Pagamentos)
        if (SiTef(p) && !Final(p.Estado)) return true;
    return false;
}

} // namespace

bool MeioManual(TMeioPagamentoVenda meio) { return meio != TMeioPagamentoVenda::mpSiTef; }

TCoordenadorCancelamentoVenda::TCoordenadorCancelamentoVenda(
    TServicoVendas* vendas, std::shared_ptr<Fiscal::IRegistroCancelamentoNFCe> registro,
    std::shared_ptr<Fiscal::IPrepararCancelamentoNFCe> preparador,
    std::shared_ptr<Fiscal::IGatewayCancelamentoNFCe> gateway,
    std::shared_ptr<Fiscal::ILeitorRetornoCancelamentoNFCe> leitor, TContextoCancelamentoVenda contexto)
    : FVendas(vendas), FRegistro(std::move(registro)), FPreparador(std::move(preparador)), FGateway(std::move(gateway)),
      FLeitor(std::move(leitor)), FContexto(std::move(contexto)) {
    // The fields are tested, not the parameters, because the shared pointers were moved from and
    // are null by now.
    if (!FVendas || !FRegistro || !FPreparador || !FGateway || !FLeitor)
        throw EArgumentNilException(QStringLiteral("Dependencias do cancelamento"));
    // Only the lengths of CNPJ and UF are checked here; their content matters later, when
    // ConferirContexto compares it exactly.
    if (FContexto.Terminal <= 0 || (FContexto.Ambiente != 1 && FContexto.Ambiente != 2) ||
        FContexto.CNPJ.size() != 14 || FContexto.UF.size() != 2)
        throw EArgumentException(QStringLiteral("Contexto de cancelamento invalido"));
}

void TCoordenadorCancelamentoVenda::ConferirContexto(const TPedidoFiscal& p, const TDadosVenda& v) const {
    if (p.Terminal != FContexto.Terminal || v.Terminal != FContexto.Terminal || p.CNPJ != FContexto.CNPJ ||
        p.UF != FContexto.UF || p.Ambiente != FContexto.Ambiente || p.IDVenda != v.ID)
        Operacao("Cancelamento pertence a outro contexto comercial/fiscal");
    // An empty link passes, since the sale is linked only after the fiscal confirmation; a link to
    // this same request passes too, which lets a later call resume.
    if (!v.IDCancelamentoFiscal.isEmpty() && v.IDCancelamentoFiscal != p.ID)
        Operacao("Venda vinculada a outro cancelamento");
}

TResultadoCancelamentoVenda TCoordenadorCancelamentoVenda::Processar(const QString& id, const QString& tentativa) {
    TResultadoCancelamentoVenda r;
    r.Fiscal = FRegistro->Carregar(id);
    r.Venda = FVendas->Recuperar(r.Fiscal.IDVenda);
    ConferirContexto(r.Fiscal, r.Venda);
    if (r.Venda.Estado == evCancelada) {
        // A repeated call on a finished cancellation ends here without touching the gateway. The
        // confirmation is fetched and discarded, so an exception from it still prevents
        // cvConcluido from being reported.
        if (r.Fiscal.Estado != E::Confirmado || r.Venda.IDCancelamentoFiscal != r.Fiscal.ID)
            Operacao("Venda cancelada sem vinculo fiscal correspondente");
        (void)FRegistro->ObterConfirmacao(r.Fiscal.ID, FLeitor.get());
        r.Situacao = cvConcluido;
        return r;
    }
    if (r.Venda.Estado != evConcluida) Operacao("Cancelamento fiscal exige venda concluida");
    // Card approvals are reversed before the event is prepared or sent.
    if ((r.Fiscal.Estado == E::Solicitado || r.Fiscal.Estado == E::Preparado) && SiTefPendente(r.Venda)) {
        r.Situacao = cvPagamentosPendentes;
        return r;
    }
    // Preparation happens only in Solicitado. A request already Preparado goes straight to the
    // processor, so a resumed call does not prepare the event twice.
    if (r.Fiscal.Estado == E::Solicitado)
        r.Fiscal = FRegistro->Preparar(r.Fiscal.ID, FPreparador->Preparar(r.Fiscal), FGateway.get());
    r.Fiscal = Fiscal::TProcessadorCancelamentoNFCe(FRegistro, FGateway, FLeitor).Processar(r.Fiscal.ID, tentativa);
    // Both records may have changed during the processing, so the sale is read again and the
    // context is checked on the new pair.
    r.Venda = FVendas->Recuperar(r.Fiscal.IDVenda);
    ConferirContexto(r.Fiscal, r.Venda);
    if (r.Fiscal.Estado != E::Confirmado) {
        r.Situacao = cvFiscalPendente;
        return r;
    }
    // The sale may have become cancelled during the processing; it then counts as concluded and
    // the link and cancel commands are skipped.
    if (r.Venda.Estado == evCancelada) {
        r.Situacao = cvConcluido;
        return r;
    }
    if (r.Venda.Estado != evConcluida) Operacao("Venda alterada durante cancelamento");
    // The link comes before the payment test because TRegistroEstornoManual refuses a sale whose
    // IDCancelamentoFiscal is empty. Testing first would leave manual payments with no way to
    // become final.
    r.Venda =
        FVendas->VincularCancelamentoFiscal(r.Venda.ID, QStringLiteral("CANC_FISC_VINC:") + r.Fiscal.ID, r.Fiscal.ID);
    PontoFalha("cancelamento_venda.vinculada");
    // Manual payments are refunded by hand once the link exists.
    if (!TodosFinais(r.Venda)) {
        r.Situacao = cvPagamentosPendentes;
        return r;
    }
    r.Venda = FVendas->Cancelar(r.Venda.ID, QStringLiteral("CANC_FISC_CONCL:") + r.Fiscal.ID, r.Fiscal.Operador,
                                r.Fiscal.Justificativa);
    r.Situacao = cvConcluido;
    return r;
}

TResultadoCancelamentoVenda TCoordenadorCancelamentoVenda::ProcessarComComprovante(
    const QString& id, const std::function<QString()>& gerarTentativa, const TEmitirComprovanteCancelamento& emitir) {
    // Read before Processar, because afterwards the state is Confirmado whether the confirmation
    // is new or old. A later call finds true here and prints nothing, even if the first receipt
    // failed.
    const bool confirmadoAntes = FRegistro->Carregar(id).Estado == E::Confirmado;
    TResultadoCancelamentoVenda r = Processar(id, gerarTentativa());
    // Printed only by the call that saw the confirmation happen.
    if (emitir && !confirmadoAntes && r.Fiscal.Estado == E::Confirmado) {
        // The request is already confirmed, so a failure to print must not look like a failure to
        // cancel. Fetching the confirmation is inside the try and is reported the same way.
        try {
            emitir(r.Fiscal, FRegistro->ObterConfirmacao(r.Fiscal.ID, FLeitor.get()));
        } catch (const std::exception& e) {
            r.ErroImpressao = MensagemExcecao(e);
        }
    }
    return r;
}

// A request with an empty ID is accepted, as it stands for a sale that has no request yet.
void ConferirDadosCancelamento(const QString& venda, const TDadosVenda& dados, const TPedidoFiscal& pedido) {
    if (dados.ID != venda || (!pedido.ID.isEmpty() && pedido.IDVenda != venda))
        Operacao("Dados de outra venda no cancelamento");
}

void DevolverPagamentoManual(const TPagamentoVenda& pagamento, const TAcaoPagamento& solicitar,
                             const TAcaoPagamento& confirmar) {
    // With the payment already epCancelamentoPendente only the confirmation runs, which completes
    // a refund interrupted between the two actions.
    if (pagamento.Estado == epAprovado) solicitar(pagamento);
    confirmar(pagamento);
}

void EstornarPagamentosSiTef(const TDadosVenda& venda, const TAcaoPagamento& estornar) {
    // An exception from estornar ends the loop and leaves the later payments untouched; those
    // still approved or pending are picked up when the function runs again on fresh data.
    for (const TPagamentoVenda& p : venda.Pagamentos)
        if (SiTef(p) && AprovadoOuPendente(p.Estado)) estornar(p);
}

void EstornarSiTefVendaVinculada(const TDadosVenda& dados, const QString& venda, const QString& pedido,
                                 const TAcaoPagamento& estornar) {
    if (dados.ID != venda || dados.Estado != evConcluida || dados.IDCancelamentoFiscal != pedido)
        Operacao("A venda mudou; atualize os dados do cancelamento");
    EstornarPagamentosSiTef(dados, estornar);
}

TResultadoCancelamentoVenda ProcessarPedidoCancelamento(const QString& estadoPedido,
                                                        const std::function<TDadosVenda()>& carregarVenda,
                                                        const TAcaoPagamento& estornar,
                                                        const std::function<TResultadoCancelamentoVenda()>& processar,
                                                        const TAcaoPagamento& solicitar,
                                                        const TAcaoPagamento& confirmar) {
    // The reversals must come first, as Processar stops at an unfinished SiTef payment in these
    // two states. In other states carregarVenda is not called.
    if (estadoPedido == E::Solicitado || estadoPedido == E::Preparado)
        EstornarPagamentosSiTef(carregarVenda(), estornar);
    TResultadoCancelamentoVenda r = processar();
    // When processar wraps ProcessarComComprovante, its second run starts from a confirmed request
    // and returns an empty ErroImpressao, so the first message is saved here.
    const QString erroImpressao = r.ErroImpressao;
    // cvPagamentosPendentes is also returned before the event is sent, so the Confirmado test
    // keeps manual refunds from starting while the fiscal side is open.
    if (r.Fiscal.Estado == E::Confirmado && r.Situacao == cvPagamentosPendentes) {
        for (const TPagamentoVenda& p : r.Venda.Pagamentos)
            if (MeioManual(p.Meio) && AprovadoOuPendente(p.Estado)) DevolverPagamentoManual(p, solicitar, confirmar);
        r = processar();
    }
    r.ErroImpressao = erroImpressao;
    return r;
}

TSituacaoPagamentoCancelamento SituacaoPagamentoOrigem(const TDadosVenda& origem, const TPagamentoVenda& pagamento) {
    TSituacaoPagamentoCancelamento s;
    bool aprovadoNaOrigem = false;
    for (const TPagamentoVenda& p : origem.Pagamentos)
        if (p.ID == pagamento.ID) {
            aprovadoNaOrigem = p.Estado == epAprovado;
            break;
        }
    // Without a loaded origin aprovadoNaOrigem stays false, and every cancelled payment would seem
    // closed at the origin; the ID test prevents that.
    s.EncerradoNaOrigem = !origem.ID.isEmpty() && !aprovadoNaOrigem && pagamento.Estado == epCancelado;
    // A refunded payment stays Devolvivel, so its amount can still be shown. The amount comes from
    // the preserved sale, not the current one.
    s.Devolvivel = aprovadoNaOrigem && MeioManual(pagamento.Meio) &&
                   (AprovadoOuPendente(pagamento.Estado) || pagamento.Estado == epCancelado);
    if (s.Devolvivel) s.ValorDevolver = TRegistroEstornoManual::ValorDevolver(origem, pagamento.ID);
    return s;
}

bool CancelamentoFiscalVinculado(const TDadosVenda& venda, const TPedidoFiscal& pedido, bool valido,
                                 bool pedidoExiste) {
    return valido && pedidoExiste && pedido.Estado == E::Confirmado && venda.IDCancelamentoFiscal == pedido.ID &&
           venda.Estado == evConcluida;
}

bool PodeReimprimirEstornoSiTef(const TPagamentoVenda& pagamento, bool livre) {
    return livre && !pagamento.ID.isEmpty() && SiTef(pagamento) &&
           (pagamento.Estado == epCancelamentoPendente || pagamento.Estado == epCancelado);
}

TAcoesCancelamentoVenda AcoesCancelamentoVenda(const TDadosVenda& venda, const TPedidoFiscal& pedido,
                                               const TPagamentoVenda& selecionado, bool valido, bool processando) {
    const bool livre = valido && !processando;
    const bool existe = !pedido.ID.isEmpty();
    TAcoesCancelamentoVenda a;
    a.Vinculado = CancelamentoFiscalVinculado(venda, pedido, valido, existe);
    a.EditarProva = a.Vinculado && livre && MeioManual(selecionado.Meio) && AprovadoOuPendente(selecionado.Estado);
    a.ConfirmarManual = a.EditarProva && !selecionado.ID.isEmpty();
    bool sitef = false;
    for (const TPagamentoVenda& p : venda.Pagamentos)
        sitef = sitef || (SiTef(p) && AprovadoOuPendente(p.Estado));
    // Looks at the whole sale, unlike the manual actions, which depend on the selected payment.
    a.EstornarSiTef = a.Vinculado && livre && sitef;
    a.ReimprimirSiTef = PodeReimprimirEstornoSiTef(selecionado, livre);
    // For a linked sale with one manual payment, this is false while the payment is epAprovado and
    // true once it is epCancelado. Before the link it is true for an existing request.
    a.ExibirContinuar = existe && venda.Estado == evConcluida && (!a.Vinculado || TodosFinais(venda));
    // A rejected request keeps the action visible but disabled.
    a.Continuar = a.ExibirContinuar && livre && pedido.Estado != E::Rejeitado;
    a.Iniciar = !existe && livre && venda.Estado == evConcluida;
    return a;
}

} // namespace Kestro::PDV::Cancelamento
