/*
 * Takes a non-fiscal cancellation from its request to its cash movement. The request keeps the
 * whole concluded sale as JSON with a SHA-256 in TB_PDV_CANCEL_NFISCAL, and later commands read
 * that photo back through the hash check and hold each payment against it. SiTef payments must
 * carry the proof of their reversal in the recovery JSON; other means need a manual refund record.
 * The functions share only the unit of work, and several reads lock their rows, so they belong
 * inside the command's transaction.
 */
#include "sale/store/internal/CancelamentoNaoFiscal.h"

#include <QSet>

#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/MovimentoCancelamento.h"
#include "sale/store/internal/ChaveLegada.h"
#include "sale/store/internal/JsonDocumento.h"

namespace Kestro::PDV::Vendas::Interno {

namespace {

using E = TEstadoPagamento;

// Being noreturn, it lets the code after a failed check dereference pointers and optionals without
// testing them again.
[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }

// Null when no payment has the id. The pointer goes into the list of `d`, so it holds only while
// that list is left unchanged.
const TPagamentoVenda* Achar(const TDadosVenda& d, const QString& id) {
    for (const auto& p : d.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

// The same recovery record, written byte for byte or to the same rendering.
bool MesmaRecuperacao(const QString& a, const QString& b) {
    if (a == b) return true;
    // Text that does not parse can match only byte for byte, because both sides must be readable
    // before their renderings are compared.
    const auto x = LerObjetoJson(a), y = LerObjetoJson(b);
    return x && y && EscreverSem(*x, {}) == EscreverSem(*y, {});
}

// `a` is the payment before the change, `d` after it, and `o` the same payment in the photo. A
// changed payment may end in three ways: pending with a running phase, cancelled with full proof,
// or back to approved from pending.
void ConferirEstornoSiTef(const TPagamentoVenda& a, const TPagamentoVenda& d, const TDadosVenda& fotografia) {
    const TPagamentoVenda* o = Achar(fotografia, d.ID);
    if (!o || o->Meio != TMeioPagamentoVenda::mpSiTef || o->IdentificacaoExterna != d.IdentificacaoExterna)
        Conflito(u"Pagamento SiTef nao corresponde a aprovacao original");
    // An untouched payment passes without its proof being read again, so a command on another
    // payment is not held up by it. When the cancellation is concluded the photo itself is passed
    // as `a`; a payment approved there and cancelled since differs from it and goes through the
    // full check.
    if (d.Estado == a.Estado && d.DadosRecuperacao == a.DadosRecuperacao) return;
    if (o->Estado != E::epAprovado) Conflito(u"Estorno SiTef exige pagamento originalmente aprovado");
    // A reversal the acquirer never made, ended with no refund: the card stands as the photo approved it.
    if (a.Estado == E::epCancelamentoPendente && d.Estado == E::epAprovado) {
        // Compared by rendering and not by raw text alone, so an approval that was written out
        // again as equivalent JSON still counts as restored.
        if (!MesmaRecuperacao(d.DadosRecuperacao, o->DadosRecuperacao))
            Conflito(u"Estorno SiTef encerrado sem devolucao deve restaurar a aprovacao original");
        return;
    }
    if (d.Estado != E::epCancelamentoPendente && d.Estado != E::epCancelado)
        Conflito(u"Estado de estorno SiTef invalido");

    const auto original = LerObjetoJson(o->DadosRecuperacao);
    const auto atual = LerObjetoJson(d.DadosRecuperacao);
    if (!original || !atual) Conflito(u"Autorizacao SiTef ilegivel");
    const TValorJson* cancelamento = atual->Membro(u"cancelamento");
    if (!cancelamento || !cancelamento->EhObjeto()) Conflito(u"Estorno SiTef sem solicitacao");

    const QString fase = TextoMembro(*cancelamento, u"fase");
    // A pending reversal only has to show a phase that is under way; the proof is demanded once
    // the payment becomes epCancelado.
    if (d.Estado == E::epCancelamentoPendente) {
        if (fase != u"SOLICITADA" && fase != u"EM_EXECUCAO" && fase != u"FINALIZANDO")
            Conflito(u"Estorno SiTef sem comprovacao da fase correspondente");
    } else {
        if (fase != u"CANCELADA" || TextoMembro(*cancelamento, u"comprovacao").trimmed().isEmpty() ||
            InteiroMembro(*cancelamento, u"concluida_ms") <= 0)
            Conflito(u"Estorno SiTef sem comprovacao da fase correspondente");

        // The proof is a JSON object embedded in the `comprovacao` member, so it has to be parsed
        // on its own before its fields can be read.
        const auto prova = ObjetoEmbutido(*cancelamento, u"comprovacao");
        if (!prova) Conflito(u"Comprovacao SiTef ilegivel");
        const TValorJson* concluido = prova->Membro(u"estorno_concluido");
        const auto valor = Currency::FromString(TextoMembro(*prova, u"valor"));
        // The proved amount must equal the whole payment: for a payment of 50.00, a proof of 49.99
        // is refused, so a partial reversal never cancels it.
        if (TextoMembro(*prova, u"origem") != u"SITEF_ESTORNO_COMPROVADO" || InteiroMembro(*prova, u"versao") != 1 ||
            !concluido || !concluido->EhLogico() || !concluido->Logico() ||
            TextoMembro(*prova, u"nsu_estorno").trimmed().isEmpty() ||
            TextoMembro(*prova, u"rede").trimmed().isEmpty() || TextoMembro(*prova, u"resultado").trimmed().isEmpty() ||
            InteiroMembro(*prova, u"finalizada_ms") <= 0 || !valor || *valor != d.Valor)
            Conflito(u"Comprovacao SiTef incompleta ou divergente");
        // The network is compared only when the original authorization names one; otherwise a
        // non-blank network in the proof is enough.
        const QString redeOriginal = TextoMembro(*original, u"rede");
        if (!redeOriginal.isEmpty() && TextoMembro(*prova, u"rede") != redeOriginal)
            Conflito(u"Rede do estorno SiTef diverge da autorizacao original");

        // `solicitacao` is the authorization as it stood while the reversal ran, with its own
        // `cancelamento` member. The checks below tie it to both the current record and the
        // original one.
        const auto solicitacao = ObjetoEmbutido(*prova, u"solicitacao");
        if (!solicitacao) Conflito(u"Comprovacao SiTef sem solicitacao original");
        const TValorJson* pedido = solicitacao->Membro(u"cancelamento");
        if (!pedido || !pedido->EhObjeto()) Conflito(u"Comprovacao SiTef nao corresponde a solicitacao");
        const QString faseSolicitada = TextoMembro(*pedido, u"fase");
        const QString id = TextoMembro(*pedido, u"id");
        const QString token = TextoMembro(*pedido, u"token");
        // Empty id and token are refused first, since two missing values would otherwise compare
        // as equal.
        if (id.isEmpty() || token.isEmpty() || id != TextoMembro(*cancelamento, u"id") ||
            token != TextoMembro(*cancelamento, u"token") ||
            (faseSolicitada != u"EM_EXECUCAO" && faseSolicitada != u"FINALIZANDO"))
            Conflito(u"Comprovacao SiTef nao corresponde a solicitacao");
        // Leaves out just what conclusion changes: the phase on both sides, and the end time and
        // proof on the concluded side. A request with id, token and EM_EXECUCAO thus matches one
        // with the same id and token, CANCELADA, `concluida_ms` and `comprovacao`; a difference in
        // another member is refused.
        if (EscreverSem(*pedido, {u"fase"}) != EscreverSem(*cancelamento, {u"fase", u"concluida_ms", u"comprovacao"}))
            Conflito(u"Comprovacao SiTef diverge da solicitacao");
        if (EscreverSem(*solicitacao, {u"cancelamento"}) != EscreverSem(*original, {}))
            Conflito(u"Comprovacao SiTef diverge da autorizacao original");
    }
    // Applies to pending and cancelled payments alike. `cancelamento` is the one member a reversal
    // may add; the original is rendered whole, so changing or dropping anything else in the
    // authorization is a conflict.
    if (EscreverSem(*atual, {u"cancelamento"}) != EscreverSem(*original, {}))
        Conflito(u"Autorizacao original SiTef foi alterada");
}

// Manual refunds have no pending stage: the payment goes from approved to cancelled in one
// command, with its proof.
void ConferirDevolucaoManual(const TPagamentoVenda& a, const TPagamentoVenda& d, const TDadosVenda& depois,
                             const TDadosVenda& fotografia) {
    // With the state unchanged, the recovery data and external identification are frozen, so a
    // proof once recorded cannot be swapped later.
    if (d.Estado == a.Estado) {
        if (d.DadosRecuperacao != a.DadosRecuperacao || d.IdentificacaoExterna != a.IdentificacaoExterna)
            Conflito(u"Comprovacao manual nao pode ser substituida");
        return;
    }
    if (a.Estado != E::epAprovado || d.Estado != E::epCancelado || d.IdentificacaoExterna != a.IdentificacaoExterna)
        Conflito(u"Devolucao manual exige confirmacao integral");
    const auto prova = LerObjetoJson(d.DadosRecuperacao);
    if (!prova) Conflito(u"Comprovacao de devolucao manual invalida");
    // Binds the proof to this request, sale and payment, and to the approval data it replaces, so
    // a proof made for another payment does not fit. The receipt text needs at least three
    // characters after trimming.
    if (TextoMembro(*prova, u"origem") != u"DEVOLUCAO_MANUAL_NAO_FISCAL" ||
        TextoMembro(*prova, u"cancelamento_nao_fiscal") != depois.IDCancelamentoNaoFiscal ||
        TextoMembro(*prova, u"venda") != depois.ID || TextoMembro(*prova, u"pagamento") != d.ID ||
        TextoMembro(*prova, u"aprovacao_original") != a.DadosRecuperacao ||
        TextoMembro(*prova, u"externo_original") != a.IdentificacaoExterna ||
        TextoMembro(*prova, u"comprovante").trimmed().size() < 3 || InteiroMembro(*prova, u"operador") < 1)
        Conflito(u"Comprovacao nao corresponde ao pagamento original");
    const auto original = Currency::FromString(TextoMembro(*prova, u"valor_original"));
    const auto troco = Currency::FromString(TextoMembro(*prova, u"troco_entregue_declarado"));
    const auto devolvido = Currency::FromString(TextoMembro(*prova, u"valor_devolvido"));
    // For a payment of 100.00 with 30.00 of change declared, the refund must be 70.00.
    // ValorDevolverManual, worked out from the photo, must give 70.00 too, so the declared change
    // cannot be chosen freely.
    if (!original || !troco || !devolvido || *original != d.Valor || troco->IsNegative() ||
        *devolvido != *original - *troco || *devolvido != TVenda(fotografia).ValorDevolverManual(d.ID))
        Conflito(u"Devolucao diverge do valor e troco da venda original");
}

} // namespace

// `antes` becomes the photo and must not yet carry a link, because ConferirFotografiaNaoFiscal
// later refuses a photo that has one. Only the link, operator and reason come from `novo`.
void RegistrarPedidoNaoFiscal(TUnidadeTrabalho& u, const TDadosVenda& antes, const TDadosVenda& novo) {
    if (!u.Ativa() || antes.ID != novo.ID || antes.Estado != TEstadoVenda::evConcluida ||
        antes.Finalidade != TFinalidadeVenda::fvNaoFiscal || !antes.IDCancelamentoNaoFiscal.isEmpty() ||
        novo.IDCancelamentoNaoFiscal.isEmpty())
        Conflito(u"Pedido nao fiscal exige venda concluida sem cancelamento anterior");
    const TChaveLegada chave = LerChaveLegada(u, antes.ID);
    // Both halves of the key are needed to find the coupon. An unset ECF is an empty optional,
    // which never equals the terminal, so it is refused here as well.
    if (chave.ECF != antes.Terminal || !chave.Definida()) Conflito(u"Venda nao possui chave comercial segura");
    const auto cupom = u.Registro(
        QStringLiteral("select DFE_MODELO, COO, DFE_CHAVE, DFE_XML, DFE_PROTOCOLO from TB_CUPOM where ECF = :E "
                       "and DT_EMISSAO = :D and SITUACAO = 'F' and CANCELADO = 'N' with lock"),
        {{"E", antes.Terminal}, {"D", chave.Emissao}});
    // The coupon must carry no electronic document data at all. The positive COO is demanded
    // already at the request because RegistrarMovimentoNaoFiscal needs it at the conclusion.
    if (!cupom || cupom->Inteiro("DFE_MODELO") != 99 || cupom->Inteiro("COO") <= 0 || !cupom->Nulo("DFE_CHAVE") ||
        !cupom->Nulo("DFE_XML") || !cupom->Nulo("DFE_PROTOCOLO"))
        Conflito(u"Cupom nao fiscal nao possui identidade comercial segura");
    // A queue row blocks the request whatever its ESTADO, since the query does not filter by it.
    if (u.Registro(QStringLiteral("select first 1 ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                   {{"V", antes.ID}}))
        Conflito(u"Venda possui pendencia fiscal e nao pode usar cancelamento nao fiscal");
    // Serialized once, so that the hash covers exactly the text stored in ORIGEM.
    const QString origem = VendaParaJSON(antes);
    u.Executar(
        QStringLiteral("insert into TB_PDV_CANCEL_NFISCAL (ID, ID_VENDA, TERMINAL, OPERADOR, MOTIVO, SOLICITADA_EM, "
                       "ORIGEM, ORIGEM_HASH) values (:ID, :V, :T, :O, :M, CURRENT_TIMESTAMP, :ORIGEM, :HASH)"),
        {{"ID", novo.IDCancelamentoNaoFiscal},
         {"V", antes.ID},
         {"T", antes.Terminal},
         {"O", novo.OperadorCancelamento},
         {"M", novo.MotivoCancelamento},
         {"ORIGEM", origem},
         {"HASH", Sha256Hex(origem)}});
}

// Locks the request row, then accepts the photo only if the row, its hash and the decoded sale all
// agree with `venda`.
TDadosVenda ConferirFotografiaNaoFiscal(TUnidadeTrabalho& u, const TDadosVenda& venda) {
    const auto pedido = u.Registro(
        QStringLiteral("select ID_VENDA, TERMINAL, CONCLUIDA_EM, ORIGEM, ORIGEM_HASH from TB_PDV_CANCEL_NFISCAL "
                       "where ID = :ID with lock"),
        {{"ID", venda.IDCancelamentoNaoFiscal}});
    const bool aberto = pedido && pedido->Nulo("CONCLUIDA_EM");
    // Request and sale must be at the same stage: open with a concluded sale, or closed with a
    // cancelled one. The null test comes first because `aberto` is also false when no row was
    // found.
    if (!pedido || pedido->Texto("ID_VENDA") != venda.ID || pedido->Inteiro("TERMINAL") != venda.Terminal ||
        !((aberto && venda.Estado == TEstadoVenda::evConcluida) ||
          (!aberto && venda.Estado == TEstadoVenda::evCancelada)))
        Conflito(u"Pedido nao fiscal nao corresponde a venda pendente");
    const QString origem = pedido->Texto("ORIGEM");
    if (!IguaisTempoConstante(Sha256Hex(origem).toLatin1(), pedido->Texto("ORIGEM_HASH").toLatin1()))
        Conflito(u"Fotografia do cancelamento nao fiscal foi alterada");
    TDadosVenda foto;
    // A photo that cannot be decoded is turned into the same conflict as one of the wrong sale, so
    // callers handle a single kind of refusal.
    try {
        foto = VendaDeJSON(origem);
    } catch (const Kestro::Exception&) {
        Conflito(u"Fotografia nao corresponde a venda nao fiscal original");
    }
    if (foto.ID != venda.ID || foto.Terminal != venda.Terminal || foto.Estado != TEstadoVenda::evConcluida ||
        foto.Finalidade != TFinalidadeVenda::fvNaoFiscal || !foto.IDCancelamentoNaoFiscal.isEmpty())
        Conflito(u"Fotografia nao corresponde a venda nao fiscal original");
    return foto;
}

// ConferirCancelamento calls this against the stored sale, and at the conclusion once more with
// the photo as `antes`.
void ConferirPagamentosCancelamento(const TDadosVenda& antes, const TDadosVenda& depois,
                                    const TDadosVenda& fotografia) {
    if (depois.Pagamentos.size() != antes.Pagamentos.size())
        Conflito(u"Cancelamento nao pode alterar a lista de pagamentos");
    for (const TPagamentoVenda& d : depois.Pagamentos) {
        const TPagamentoVenda* a = Achar(antes, d.ID);
        if (!a) Conflito(u"Cancelamento nao pode acrescentar pagamentos");
        // These fields may not change in either kind of refund; state, recovery data and external
        // identification are left to the checks below.
        if (d.Valor != a->Valor || d.Meio != a->Meio || d.IDFinalizadora != a->IDFinalizadora ||
            d.ChaveComando != a->ChaveComando)
            Conflito(u"Identidade do pagamento original foi alterada");
        if (d.Meio == TMeioPagamentoVenda::mpSiTef)
            ConferirEstornoSiTef(*a, d, fotografia);
        else
            ConferirDevolucaoManual(*a, d, depois, fotografia);
    }
}

// Payments are matched by id, so their order does not matter, and two empty lists count as equal.
bool PagamentosComoNaFotografia(const TDadosVenda& venda, const TDadosVenda& fotografia) {
    if (venda.Pagamentos.size() != fotografia.Pagamentos.size()) return false;
    for (const TPagamentoVenda& p : venda.Pagamentos) {
        const TPagamentoVenda* o = Achar(fotografia, p.ID);
        if (!o || o->Estado != p.Estado || o->Valor != p.Valor || o->IdentificacaoExterna != p.IdentificacaoExterna ||
            !MesmaRecuperacao(o->DadosRecuperacao, p.DadosRecuperacao))
            return false;
    }
    return true;
}

// Expects `novo` to still carry the request's link, so it has to be asked before the link is
// cleared; TComandoVenda::EncerrandoPedidoSemEfeito recognizes the state after that.
bool EncerraPedidoSemEfeito(const TDadosVenda& atual, const TDadosVenda& novo, const TDadosVenda& fotografia) {
    if (atual.IDCancelamentoNaoFiscal.isEmpty() || atual.Estado != TEstadoVenda::evConcluida ||
        novo.Estado != TEstadoVenda::evConcluida || novo.IDCancelamentoNaoFiscal != atual.IDCancelamentoNaoFiscal)
        return false;
    bool semDevolucao = false;
    // At least one payment must go from pending back to approved in this very change, so a request
    // whose reversals have not started is not closed. With two cards pending, restoring the first
    // returns false because the second still differs from the photo; restoring the second returns
    // true.
    for (const TPagamentoVenda& d : novo.Pagamentos)
        if (const TPagamentoVenda* a = Achar(atual, d.ID);
            a && a->Estado == E::epCancelamentoPendente && d.Estado == E::epAprovado)
            semDevolucao = true;
    return semDevolucao && PagamentosComoNaFotografia(novo, fotografia);
}

// Needs the coupon still at SITUACAO 'F' and CANCELADO 'N', so it must run before anything marks
// the coupon as cancelled.
void RegistrarMovimentoNaoFiscal(TUnidadeTrabalho& u, const TDadosVenda& fotografia, const QString& pedido) {
    if (!u.Ativa() || fotografia.Estado != TEstadoVenda::evConcluida ||
        fotografia.Finalidade != TFinalidadeVenda::fvNaoFiscal || pedido.isEmpty())
        Conflito(u"Movimento exige venda nao fiscal original e transacao ativa");
    const TChaveLegada chave = LerChaveLegada(u, fotografia.ID);
    if (chave.ECF != fotografia.Terminal || !chave.Definida()) Conflito(u"Venda sem projecao comercial original");
    const auto cupom = u.Registro(QStringLiteral("select DFE_MODELO, SITUACAO, CANCELADO, COO from TB_CUPOM "
                                                 "where ECF = :E and DT_EMISSAO = :D with lock"),
                                  {{"E", fotografia.Terminal}, {"D", chave.Emissao}});
    if (!cupom || cupom->Inteiro("DFE_MODELO") != 99 || cupom->Texto("SITUACAO") != u"F" ||
        cupom->Texto("CANCELADO") != u"N")
        Conflito(u"Cupom nao fiscal original indisponivel para cancelamento");
    if (cupom->Inteiro("COO") <= 0) Conflito(u"Cupom nao fiscal sem COO valido");
    // The photo is passed because its payments still have the states of the concluded sale;
    // RepartirTroco counts only approved ones and would miss those already refunded.
    RegistrarMovimentoCancelamento(u, fotografia, pedido, cupom->Inteiro("COO"), chave.Emissao);
}

} // namespace Kestro::PDV::Vendas::Interno
