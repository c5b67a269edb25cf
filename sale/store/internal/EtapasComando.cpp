/*
 * Checks and completes one command on a stored sale, with TComandoVenda telling from the old and
 * new states which kind of change it is. The checks compare links, states and payments and may
 * already write the request, the cash movement or the reopening; the later steps update the
 * coupon, request, queue and origins from the sale as written. Each step returns quietly when the
 * change is not its own, and a conflict is raised as an exception, leaving the rollback to the
 * transaction.
 */
#include "sale/store/internal/EtapasComando.h"

#include "foundation/core/Identificador.h"
#include "sale/store/OrigensVenda.h"
#include "sale/store/ReaberturaVendaFireDAC.h"
#include "sale/store/internal/CancelamentoNaoFiscal.h"

namespace Kestro::PDV::Vendas::Interno {

namespace {

[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }

bool Aberta(TEstadoVenda e) { return e == TEstadoVenda::evEmEdicao || e == TEstadoVenda::evEmPagamento; }

// The request of the non-fiscal cancellation being concluded, locked: it
// must name the cancelling operator and reason the sale now carries.
void ConferirPedidoNaoFiscalAberto(const TComandoVenda& c) {
    const auto pedido = c.Unidade.Registro(
        QStringLiteral("select OPERADOR, MOTIVO from TB_PDV_CANCEL_NFISCAL where ID = :ID "
                       "and CONCLUIDA_EM is null with lock"),
        {{"ID", c.Atual.IDCancelamentoNaoFiscal}});
    if (!pedido || pedido->Inteiro("OPERADOR") != c.Novo.OperadorCancelamento ||
        pedido->Texto("MOTIVO") != c.Novo.MotivoCancelamento)
        Conflito(u"Conclusao diverge do responsavel ou motivo do pedido nao fiscal");
}

// A fiscal sale's emission queue row: a suspended one is re-armed, else a
// new one is inserted; a delegated emission leaves it suspended.
void ArmarFilaFiscal(TUnidadeTrabalho& u, const TDadosVenda& venda) {
    // Only a row in 'SUSPENSA' is re-armed; its reservation is cleared and VERSAO_RESERVA goes up
    // by one. Zero rows updated leads to the insert.
    const int64_t rearmadas = u.Executar(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PENDENTE', PROXIMA_EXECUCAO = "
                       "CURRENT_TIMESTAMP, ULTIMO_ERRO = null, RESERVADA_POR = null, RESERVADA_ATE = null, "
                       "VERSAO_RESERVA = VERSAO_RESERVA + 1 where ID_VENDA = :V and ESTADO = 'SUSPENSA'"),
        {{"V", venda.ID}});
    if (rearmadas == 0)
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) values (:ID, :V)"),
                   {{"ID", NovoIdentificador()}, {"V", venda.ID}});
    // Comes last so that the row exists by now, whether re-armed or inserted; a delegated sale
    // therefore ends in 'SUSPENSA' either way.
    if (venda.EmissaoRetaguarda)
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'SUSPENSA', ULTIMO_ERRO = "
                                  "'Emissao fiscal delegada a retaguarda. Vincule a nota emitida a esta venda.' "
                                  "where ID_VENDA = :V"),
                   {{"V", venda.ID}});
}

} // namespace

void ConferirCancelamento(const TComandoVenda& c, bool comProjecao, IValidadorCancelamentoTransacional* coordenador) {
    const TDadosVenda& atual = c.Atual;
    const TDadosVenda& novo = c.Novo;
    // Dereferences the photo, so the caller must have filled Fotografia whenever the stored sale
    // carries a non-fiscal link.
    if (c.PedidoNaoFiscal()) ConferirPagamentosCancelamento(atual, novo, *c.Fotografia);
    if (!atual.IDCancelamentoFiscal.isEmpty() && novo.IDCancelamentoFiscal != atual.IDCancelamentoFiscal)
        Conflito(u"Vinculo de cancelamento fiscal e imutavel");
    // The link can only be cleared, not exchanged, and only with each payment back as the photo
    // holds it.
    if (c.PedidoNaoFiscal() && novo.IDCancelamentoNaoFiscal != atual.IDCancelamentoNaoFiscal &&
        !(c.EncerrandoPedidoSemEfeito() && PagamentosComoNaFotografia(novo, *c.Fotografia)))
        Conflito(u"Vinculo de cancelamento nao fiscal e imutavel");
    // Reached only by the command that first sets the link; from then on the stored sale carries
    // it and the branch above applies.
    if (!c.PedidoNaoFiscal() && !novo.IDCancelamentoNaoFiscal.isEmpty())
        RegistrarPedidoNaoFiscal(c.Unidade, atual, novo);

    if (c.ConcluindoCancelamento()) {
        if (!comProjecao) Conflito(u"Conclusao do cancelamento exige projecao comercial e estoque");
        if (c.PedidoNaoFiscal()) {
            // The first check let payments refunded by earlier commands pass as unchanged.
            // Comparing from the photo makes their proofs be read again before the sale is
            // cancelled.
            ConferirPagamentosCancelamento(*c.Fotografia, novo, *c.Fotografia);
            ConferirPedidoNaoFiscalAberto(c);
            RegistrarMovimentoNaoFiscal(c.Unidade, *c.Fotografia, atual.IDCancelamentoNaoFiscal);
        }
    }
    if (!novo.IDCancelamentoFiscal.isEmpty()) {
        // Without a coordinator, a change carrying a fiscal link is refused rather than let
        // through unchecked.
        if (!coordenador) Conflito(u"Coordenacao fiscal do estorno nao configurada");
        coordenador->Validar(c.Unidade, atual, novo);
    }
}

void ConferirReabertura(const TComandoVenda& c, const TPedidoReaberturaVenda& pedido) {
    // EncerrarREST lets a concluded sale through this step even when its new state is not an open
    // one.
    if (!c.EraConcluida() || !(Aberta(c.Novo.Estado) || pedido.EncerrarREST)) return;
    if (pedido.IDVenda != c.Atual.ID) Conflito(u"Reabertura exige coordenacao fiscal explicita");
    RegistrarReabertura(c.Unidade, pedido, c.Atual);
}

void ConferirConclusao(const TComandoVenda& c, bool comProjecao) {
    // Applies only on the step into evConcluida; a sale that was already concluded is not checked
    // again.
    if (!c.Concluindo() || c.Novo.Finalidade != TFinalidadeVenda::fvNaoFiscal) return;
    if (!comProjecao) Conflito(u"Conclusao nao fiscal exige projecao comercial transacional");
    if (c.Unidade.Registro(QStringLiteral("select first 1 ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                           {{"V", c.Atual.ID}}))
        Conflito(u"Venda possui pendencia fiscal anterior e nao pode ser concluida como nao fiscal");
}

void ConcluirCancelamento(const TComandoVenda& c, const TDadosVenda& gravada) {
    TUnidadeTrabalho& u = c.Unidade;
    if (c.ConcluindoCancelamento() && c.PedidoNaoFiscal()) {
        // Exactly one coupon must be touched. A sale with a null legacy key matches no row, so the
        // command is refused instead of ending unsynchronized.
        if (u.Executar(QStringLiteral("update TB_CUPOM C set C.ENVIADO = 'N', C.SINCRONIZADO = 'N' where exists ("
                                      "select 1 from TB_PDV_VENDA V where V.ID = :V and V.LEGADO_ECF = C.ECF "
                                      "and V.LEGADO_EMISSAO = C.DT_EMISSAO)"),
                       {{"V", gravada.ID}}) != 1)
            Conflito(u"Cupom cancelado nao encontrado para sincronizacao");
        // The CONCLUIDA_EM test makes closing a one-time act: a request already closed updates
        // zero rows and raises.
        if (u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFISCAL set CONCLUIDA_EM = CURRENT_TIMESTAMP "
                                      "where ID = :ID and CONCLUIDA_EM is null"),
                       {{"ID", c.Atual.IDCancelamentoNaoFiscal}}) != 1)
            Conflito(u"Pedido nao fiscal nao foi concluido");
    }
    if (c.EncerrandoPedidoSemEfeito() &&
        u.Executar(QStringLiteral("update TB_PDV_CANCEL_NFISCAL set CONCLUIDA_EM = CURRENT_TIMESTAMP "
                                  "where ID = :ID and CONCLUIDA_EM is null"),
                   {{"ID", c.Atual.IDCancelamentoNaoFiscal}}) != 1)
        Conflito(u"Pedido nao fiscal nao foi encerrado");
    // Wider than the conclusion above: a sale cancelled while still being edited or paid also
    // gives its origins back.
    if (c.Cancelando()) LiberarOrigensCancelamento(u, gravada);
}

void RegistrarConclusao(const TComandoVenda& c, const TDadosVenda& gravada) {
    if (!c.Concluindo()) return;
    // The queue is for fvNFCe only, while origins are recorded for every conclusion.
    if (gravada.Finalidade == TFinalidadeVenda::fvNFCe) ArmarFilaFiscal(c.Unidade, gravada);
    RegistrarOrigensConclusao(c.Unidade, gravada);
}

} // namespace Kestro::PDV::Vendas::Interno
