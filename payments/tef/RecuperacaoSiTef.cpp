/*
 * Settles SiTef payments that were started and have no final outcome: they are resumed, undone,
 * recorded as not charged, or have an interrupted confirmation completed. The stored recovery data
 * steer the choice: whether they hold an authorisation separates the two main cases, and its phase
 * tells how far an authorised payment went. Work on the library checks the stored request against
 * payment and route, reserves the session and inspects the responses loaded in it before changing
 * anything. Outcomes reach the sale through ConciliarPagamento or the authorisation register,
 * after the external step they report. A pending count of 0 or -13 is read as nothing pending,
 * while other negative counts prove nothing.
 */
#include "payments/tef/RecuperacaoSiTef.h"

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/PontoFalha.h"
#include "payments/FalhaPagamento.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

using Pagamentos::TPedidoPagamento;
using Pagamentos::TResultadoProcessamentoPagamento;
using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

namespace {

// Both states mean that the charge may have reached the library. epCriado is left out because such
// a payment can still simply go on.
bool Iniciado(TEstadoPagamento e) {
    return e == TEstadoPagamento::epEmProcessamento || e == TEstadoPagamento::epResultadoDesconhecido;
}

// The pointer refers into `dados` and is valid only while that sale data lives unchanged; null
// when no payment has the ID.
const TPagamentoVenda* PagamentoPorID(const TDadosVenda& dados, const QString& id) {
    for (const TPagamentoVenda& p : dados.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

// The stored request of the payment, checked against it and against the route.
TDadosPedidoSiTef PedidoDaTentativa(const TPedidoPagamento& pedido, const TConfiguracaoSessaoSiTef& config) {
    // Reads only the plain request form, so callers first establish that the recovery data hold no
    // authorisation.
    const TDadosPedidoSiTef dados = TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    dados.Conferir(pedido);
    config.ConferirRota(dados);
    return dados;
}

TKacTEFAPIClassCliSiTef* BackEndCliSiTef(TKacTEFAPI& api) {
    // The state is tested before the back end is asked for. Null covers three cases alike: not
    // initialised, in a transaction, or a back end of another kind.
    return api.Inicializado() && !api.EmTransacao() ? dynamic_cast<TKacTEFAPIClassCliSiTef*>(&api.BackEnd()) : nullptr;
}

// A SiTef payment started and never authorized here.
bool TentativaSemAutorizacao(const TPagamentoVenda& p) {
    // All the conditions are needed: an external identification or a stored authorisation alone is
    // enough to keep the payment away from the undo.
    return p.Meio == TMeioPagamentoVenda::mpSiTef && Iniciado(p.Estado) && p.IdentificacaoExterna.isEmpty() &&
           !TDadosAutorizacaoSiTef::ContemAutorizacao(p.DadosRecuperacao);
}

// The session's CliSiTef back end, on the route, started and free (the caller holds its reservation).
TKacTEFAPIClassCliSiTef& CliSiTefLivre(TKacTEFAPI& api, const TConfiguracaoSessaoSiTef& config) {
    ConferirSessaoSiTef(&api, config);
    TKacTEFAPIClassCliSiTef* cliSiTef = BackEndCliSiTef(api);
    // The component being initialised is not enough; the library behind it must report that it is
    // initialised too.
    if (!cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada())
        throw EConciliacaoSiTef(QStringLiteral("Desfazimento exige sessao SiTef inicializada e livre"));
    return *cliSiTef;
}

} // namespace

TRetomadaSiTef SituacaoRetomadaSiTef(TResultadoProcessamentoPagamento& resultado,
                                     const TRecuperarLocalSiTef& recuperarLocal) {
    // Taken before the local recovery runs, since that callback receives `resultado` by reference
    // and may change it.
    const TEstadoPagamento estado = resultado.Pagamento.Estado;
    if (estado == TEstadoPagamento::epCriado) return TRetomadaSiTef::rsContinuar;
    if (!Iniciado(estado)) return TRetomadaSiTef::rsEncerrada;
    // Without a stored authorisation, local recovery gets one chance to supply it. A missing
    // callback or a false answer leads to the undo; true means that `resultado` now holds an
    // authorisation, which is read below.
    if (!TDadosAutorizacaoSiTef::ContemAutorizacao(resultado.Pagamento.DadosRecuperacao)) {
        if (!recuperarLocal || !recuperarLocal(resultado)) return TRetomadaSiTef::rsDesfazer;
    }
    const TDadosAutorizacaoSiTef autorizacao = TDadosAutorizacaoSiTef::DeJSON(resultado.Pagamento.DadosRecuperacao);
    // Only the authorised phase goes on with the checkout. A later one, such as an interrupted
    // confirmation, is not resumed here and has RegularizarConfirmacaoSiTef for its treatment.
    return autorizacao.Fase == QLatin1String(FaseAutorizada) ? TRetomadaSiTef::rsContinuar
                                                             : TRetomadaSiTef::rsEncerrada;
}

// Narrower than TentativaSemAutorizacao in state, as a payment still in process does not count,
// and wider in that the payment method is not tested.
bool ExigeRecuperacaoSiTef(const TPagamentoVenda& pagamento) {
    return pagamento.Estado == TEstadoPagamento::epResultadoDesconhecido && pagamento.IdentificacaoExterna.isEmpty() &&
           !TDadosAutorizacaoSiTef::ContemAutorizacao(pagamento.DadosRecuperacao);
}

// Records an undo as text for the payment's recovery data. `momento` is the fiscal date and time
// of the undone request, not the moment of the undo: 14:07:09 is written as hora 140709. The
// return is described in words because the library call gives no value back.
QString TextoNaoConfirmacaoCliSiTef(const QString& documento, const QDateTime& momento) {
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QStringLiteral("CLISITEF_NAO_CONFIRMACAO"));
    e.Membro(u"documento", documento);
    e.Membro(u"data", momento.toString(QStringLiteral("yyyyMMdd")));
    e.Membro(u"hora", momento.toString(QStringLiteral("HHmmss")));
    e.Membro(u"confirma", int64_t{0});
    e.Membro(u"retorno", QStringLiteral("VOID_SEM_EXCECAO"));
    e.FimObjeto();
    return e.Resultado();
}

namespace {

// The undo of a started attempt without authorization; `supervisionado`:
// one whose only traces are the pending query's entry or a safety copy cut
// before the card's fiscal data, with the library still holding the
// transaction.
QString Desfazer(TKacTEFAPI& api, const TPedidoPagamento& pedido, const TConfiguracaoSessaoSiTef& config,
                 bool supervisionado) {
    const TPagamentoVenda& p = pedido.Pagamento;
    // Repeated here although callers may have tested it: undoing a payment with a registered
    // authorisation would cancel a charge that the sale relies on.
    if (!TentativaSemAutorizacao(p))
        throw EConciliacaoSiTef(QStringLiteral("Desfazimento automatico exige tentativa sem autorizacao registrada"));
    const TDadosPedidoSiTef dados = PedidoDaTentativa(pedido, config);
    // Held until the function returns, so the inspection, the removal of copies and the undo all
    // happen under one reservation.
    const TReservaSessaoSiTef reserva(api, config);
    TKacTEFAPIClassCliSiTef* cliSiTef = &CliSiTefLivre(api, config);
    TKacTEFAPIRespostas& respostas = api.RespostasTEF();
    if (supervisionado) {
        // The working folder's files were loaded with the session: its responses are every local trace.
        int entradas = 0;
        for (int i = 0; i < respostas.Count(); ++i) {
            const TKacTEFResp& r = respostas.Items(i);
            if (r.DocumentoVinculado != dados.Documento) continue;
            // One response of any other kind for this document stops the undo. Nothing has been
            // removed by then, since removal starts only after the whole list has passed.
            if (!SomenteConsultaPendenciasSiTef(r) && !CopiaSegurancaSemDadosFiscais(r))
                throw EConciliacaoSiTef(
                    QStringLiteral("Desfazimento supervisionado exige somente a consulta 130 do documento"));
            ++entradas;
        }
        // No entry at all is refused as well: the supervised undo needs a local trace of the
        // document to act on.
        if (entradas == 0)
            throw EConciliacaoSiTef(
                QStringLiteral("Desfazimento supervisionado exige somente a consulta 130 do documento"));
        // Stricter than the other readings of this count: 0, -13 and every other negative value
        // stop the undo, because it needs a transaction that the library still holds.
        if (cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
                dados.DataFiscal.date(), Infraestrutura::ConverterTextoAnsiSemPerda(dados.Documento)) <= 0)
            throw EConciliacaoSiTef(QStringLiteral("Desfazimento supervisionado exige transacao pendente na CliSiTef"));
        // A copy cut before the fiscal data goes before the undo: nothing local names the undone charge as
        // pending afterwards, and a kill in between leaves it to the library's pending query.
        for (int i = respostas.Count() - 1; i >= 0; --i)
            if (respostas.Items(i).DocumentoVinculado == dados.Documento &&
                CopiaSegurancaSemDadosFiscais(respostas.Items(i)))
                respostas.ApagarRespostaTEF(i);
    } else {
        // `local` only receives the result. Finding an authorisation means that the attempt may
        // have been approved, so it has to be examined instead of undone.
        TDadosAutorizacaoSiTef local;
        if (RecuperarAutorizacaoLocalSiTef(pedido, config, local))
            throw EConciliacaoSiTef(QStringLiteral("Autorizacao recuperada; conferir antes do desfazimento"));
        for (int i = 0; i < respostas.Count(); ++i) {
            const TKacTEFResp& r = respostas.Items(i);
            if (r.DocumentoVinculado != dados.Documento || DialogoInterrompidoSemVias(r)) continue;
            // Any one of these signs is enough to stop: success, a confirmation already sent, or a
            // number that is not blank. Dialogues cut short without receipts were passed over
            // above and are removed below, from the end so that the remaining indexes stay valid.
            if (r.Sucesso || r.CNFEnviado() || !r.NSU.trimmed().isEmpty())
                throw EConciliacaoSiTef(QStringLiteral("Resposta autorizada exige recuperacao especifica"));
        }
        // The undone attempt's own copies go first, as the supervised undo's do:
        // kept, the next start would load them as an answer still owed.
        for (int i = respostas.Count() - 1; i >= 0; --i)
            if (respostas.Items(i).DocumentoVinculado == dados.Documento &&
                DialogoInterrompidoSemVias(respostas.Items(i)))
                respostas.ApagarRespostaTEF(i);
    }
    // The transaction is named by the document, date and time of the stored request. The current
    // time would name a different one.
    cliSiTef->DesfazerRequisicao(
        Infraestrutura::ConverterTextoAnsiSemPerda(dados.Documento),
        Infraestrutura::ConverterTextoAnsiSemPerda(dados.DataFiscal.toString(QStringLiteral("yyyyMMdd"))),
        Infraestrutura::ConverterTextoAnsiSemPerda(dados.DataFiscal.toString(QStringLiteral("HHmmss"))));
    // Reached only if the undo raised no exception. The text is returned, not saved;
    // NaoConfirmarPagamentoSiTef writes what its callback returns to the sale.
    return Pagamentos::RegistrarFalhaPagamento(p.DadosRecuperacao,
                                               TextoNaoConfirmacaoCliSiTef(dados.Documento, dados.DataFiscal),
                                               QString::fromLatin1(ErroNaoConfirmacaoCliSiTef));
}

} // namespace

QString DesfazerTentativaSiTef(TKacTEFAPI& api, const TPedidoPagamento& pedido,
                               const TConfiguracaoSessaoSiTef& config) {
    // Without the supervised flag, the attempt must show no sign of authorisation locally, and the
    // library's pending count is not consulted.
    return Desfazer(api, pedido, config, false);
}

QString DesfazerTentativaSomente130SiTef(TKacTEFAPI& api, const TPedidoPagamento& pedido,
                                         const TConfiguracaoSessaoSiTef& config) {
    return Desfazer(api, pedido, config, true);
}

// Asks without changing the payment or the responses. The number is returned raw, negative codes
// included, and MensagemPendenciaSiTef interprets it.
int ContarPendenciasSiTef(TKacTEFAPI& api, const TPedidoPagamento& pedido, const TConfiguracaoSessaoSiTef& config) {
    const TDadosPedidoSiTef dados = PedidoDaTentativa(pedido, config);
    const TReservaSessaoSiTef reserva(api, config);
    TKacTEFAPIClassCliSiTef* cliSiTef = BackEndCliSiTef(api);
    if (!cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada())
        throw EConciliacaoSiTef(QStringLiteral("Consulta de pendencias exige sessao SiTef inicializada e livre"));
    return cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
        dados.DataFiscal.date(), Infraestrutura::ConverterTextoAnsiSemPerda(dados.Documento));
}

TResultadoProcessamentoPagamento
NaoConfirmarPagamentoSiTef(Vendas::TServicoVendas& servico, const QString& venda, const TPagamentoVenda& pagamento,
                           const std::function<QString(const TPagamentoVenda&)>& desfazer) {
    // The undo comes before the record. If it throws, the sale is not touched and the payment
    // keeps its started state, so it can be tried again; the reverse order could show a cancelled
    // payment whose charge still stands.
    const QString recuperacao = desfazer(pagamento);
    const TDadosVenda dados =
        servico.ConciliarPagamento(venda, QStringLiteral("SITEF_NAO_CONFIRMAR:") + pagamento.ID, pagamento,
                                   TEstadoPagamento::epCancelado, pagamento.IdentificacaoExterna, recuperacao);
    PontoFalha("tef.pagamento.desfeito_gravado");
    return TResultadoProcessamentoPagamento::DeVenda(dados, pagamento.ID);
}

// A count of 2 gives the message with the number and leaves `semPendencias` false; 0 or -13 sets
// it to true; -1 gives only the base text and false. A failed query therefore never opens the way
// to recording that there was no charge.
QString MensagemPendenciaSiTef(int pendentes, bool& semPendencias) {
    semPendencias = false;
    const QString base = QString::fromLatin1(TextoBasePendenciaSiTef);
    if (pendentes > 0)
        return QStringLiteral("SiTef encontrou %1 transacao(oes) aguardando confirmacao para este documento. %2")
            .arg(pendentes)
            .arg(base);
    if (pendentes == 0 || pendentes == -13) {
        semPendencias = true;
        return QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao para este documento. ") + base;
    }
    return base;
}

bool PedidoSiTefPendente(const TDadosVenda& dados, TPedidoPagamento& pedido) {
    const TPagamentoVenda* pendente = nullptr;
    for (const TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Meio != TMeioPagamentoVenda::mpSiTef) continue;
        // Created, started and awaiting cancellation all count as pending; payments in other
        // states are skipped.
        if (p.Estado != TEstadoPagamento::epCriado && !Iniciado(p.Estado) &&
            p.Estado != TEstadoPagamento::epCancelamentoPendente)
            continue;
        // With two candidates there is no ground for choosing one, and taking the first could
        // charge again while the other is open.
        if (pendente)
            throw Vendas::EVenda(
                QStringLiteral("Existem varios pagamentos SiTef pendentes; concilie antes de cobrar novamente"));
        pendente = &p;
    }
    if (!pendente) return false;
    // The request is stored in one of two forms: inside the authorisation once there is one,
    // otherwise on its own. Reading must follow the form found.
    const TDadosPedidoSiTef armazenado = TDadosAutorizacaoSiTef::ContemAutorizacao(pendente->DadosRecuperacao)
                                             ? TDadosAutorizacaoSiTef::DeJSON(pendente->DadosRecuperacao).Pedido
                                             : TDadosPedidoSiTef::DeJSON(pendente->DadosRecuperacao);
    armazenado.Conferir(TPedidoPagamento{dados.ID, *pendente});
    // `pedido` is written only here, after the stored request agreed with the payment; when the
    // answer is false it stays as the caller passed it.
    pedido = armazenado.CriarPedido();
    return true;
}

// Finds the payment that may be recorded as not charged, under the same conditions as
// TentativaSemAutorizacao plus a query that found nothing pending. The pointer belongs to `dados`.
const TPagamentoVenda* PagamentoSiTefSemAutorizacao(bool semPendencias, const TDadosVenda& dados,
                                                    const QString& pagamento) {
    if (!semPendencias) return nullptr;
    const TPagamentoVenda* p = PagamentoPorID(dados, pagamento);
    if (!p || p->Meio != TMeioPagamentoVenda::mpSiTef || !Iniciado(p->Estado) || !p->IdentificacaoExterna.isEmpty() ||
        TDadosAutorizacaoSiTef::ContemAutorizacao(p->DadosRecuperacao))
        return nullptr;
    return p;
}

void ValidarReferenciaConfirmacaoExterna(const QString& referencia) {
    // Outer spaces do not count: seven characters surrounded by blanks are refused, while 12345678
    // passes.
    if (referencia.trimmed().size() < 8)
        throw Vendas::EVenda(QStringLiteral("Informe a referencia da confirmacao externa (minimo de 8 caracteres)."));
}

QString MotivoSemCobranca(const QString& recuperacao, int operador, int supervisor, const QString& referencia) {
    // The second argument is empty because this reason rests on people's statements; the undo
    // passes the record of its library call there.
    return Pagamentos::RegistrarFalhaPagamento(
        recuperacao, QString(),
        QStringLiteral("Sem cobranca confirmada. Operador %1. Supervisor %2. Referencia: %3")
            .arg(operador)
            .arg(supervisor)
            .arg(referencia.trimmed()));
}

bool RegistrarSemCobrancaSiTef(Vendas::TServicoVendas& servico, bool semPendencias, const QString& venda,
                               const QString& pagamento, const TOperacoesSemCobrancaSiTef& operacoes) {
    // Read again from the service, so the decision rests on the stored sale and not on the
    // caller's copy.
    const TDadosVenda dados = servico.Recuperar(venda);
    const TPagamentoVenda* p = PagamentoSiTefSemAutorizacao(semPendencias, dados, pagamento);
    if (!p) return false;
    const TPagamentoVenda antes = *p;
    const TDadosPedidoSiTef pedido = TDadosPedidoSiTef::DeJSON(antes.DadosRecuperacao);
    // The questions run in a fixed order: confirmation, reference, supervisor. A missing callback
    // counts as a no, and a no at any point returns with nothing recorded. A reference that is too
    // short throws instead.
    if (!operacoes.Confirmar || !operacoes.Confirmar()) return false;
    QString referencia;
    if (!operacoes.PerguntarReferencia ||
        !operacoes.PerguntarReferencia(pedido.Documento, pedido.TerminalSiTef, referencia))
        return false;
    ValidarReferenciaConfirmacaoExterna(referencia);
    int supervisor = 0;
    if (!operacoes.AutorizarSupervisor || !operacoes.AutorizarSupervisor(supervisor)) return false;
    // Runs after the last question, so giving up earlier leaves the local traces in place.
    if (operacoes.AntesDeRegistrar) operacoes.AntesDeRegistrar();
    (void)servico.ConciliarPagamento(
        venda, QStringLiteral("SITEF_SEM_COBRANCA:") + antes.ID, antes, TEstadoPagamento::epRecusado, QString(),
        MotivoSemCobranca(antes.DadosRecuperacao, operacoes.Operador, supervisor, referencia));
    PontoFalha("tef.pagamento.sem_cobranca_gravada");
    return true;
}

// Has three answers: no value when the conditions for this path are not met, false when it was
// given up or the payment no longer qualifies, and true when the payment was recorded as not
// charged.
std::optional<bool> EncerrarSomente130SemPendenciaSiTef(TKacTEFAPI& api, Vendas::TServicoVendas& servico,
                                                        const TPedidoPagamento& pedido,
                                                        const TConfiguracaoSessaoSiTef& config,
                                                        TOperacoesSemCobrancaSiTef operacoes) {
    const TPagamentoVenda& p = pedido.Pagamento;
    if (!TentativaSemAutorizacao(p)) return std::nullopt;
    const TDadosPedidoSiTef dados = PedidoDaTentativa(pedido, config);
    const TReservaSessaoSiTef reserva(api, config);
    TKacTEFAPIClassCliSiTef* cliSiTef = &CliSiTefLivre(api, config);
    // The working folder's files were loaded with the session: its responses are every local trace.
    TKacTEFAPIRespostas& respostas = api.RespostasTEF();
    bool consulta = false;
    for (int i = 0; i < respostas.Count(); ++i) {
        const TKacTEFResp& r = respostas.Items(i);
        if (r.DocumentoVinculado != dados.Documento) continue;
        // The pending query's entry must be the only kind of trace; any other response for this
        // document leaves the case to another path.
        if (!SomenteConsultaPendenciasSiTef(r)) return std::nullopt;
        consulta = true;
    }
    // The library's own pending query, run as the session loaded, no longer lists it, nor does its count.
    if (!consulta || !cliSiTef->ConsultouPendencias() || cliSiTef->PendenciaListada(dados.Documento))
        return std::nullopt;
    const int pendentes = cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
        dados.DataFiscal.date(), Infraestrutura::ConverterTextoAnsiSemPerda(dados.Documento));
    // An unexpected negative count is not taken as proof that nothing is pending, nor is a
    // positive one.
    if (pendentes != 0 && pendentes != -13) return std::nullopt;
    // Gone first: a kill before the record leaves an attempt with no local trace, which the next
    // check undoes by itself; the other way round the entry would outlive its payment.
    operacoes.AntesDeRegistrar = [&] { (void)cliSiTef->DescartarConsultasPendencias(respostas, dados.Documento); };
    // Passes true because the checks above have just established that nothing is pending. The hook
    // refers to locals of this function, which is sound because it runs inside this call, with the
    // reservation still held.
    return RegistrarSemCobrancaSiTef(servico, true, pedido.Venda, p.ID, operacoes);
}

bool RegularizarConfirmacaoSiTef(const std::shared_ptr<Vendas::TServicoVendas>& servico,
                                 const std::shared_ptr<IVerificarImpressaoSiTef>& comprovantes,
                                 IFinalizarPagamentoSiTef& finalizador, const QString& venda, const QString& pagamento,
                                 const TOperacoesRegularizacaoSiTef& operacoes) {
    const TDadosVenda dados = servico->Recuperar(venda);
    const TPagamentoVenda* p = PagamentoPorID(dados, pagamento);
    // The order matters: the authorisation is parsed only after the recovery data are known to
    // hold one. Only an unknown result stopped in the confirming phase qualifies.
    if (!p || p->Meio != TMeioPagamentoVenda::mpSiTef || p->Estado != TEstadoPagamento::epResultadoDesconhecido ||
        !TDadosAutorizacaoSiTef::ContemAutorizacao(p->DadosRecuperacao) ||
        TDadosAutorizacaoSiTef::DeJSON(p->DadosRecuperacao).Fase != QLatin1String(FaseConfirmando))
        throw EConciliacaoSiTef(QStringLiteral("Regularizacao SiTef exige confirmacao interrompida"));
    const TPagamentoVenda antes = *p;
    int supervisor = 0;
    // The supervisor is asked before the pending count and before any change; a refusal returns
    // with the payment as it was.
    if (!operacoes.AutorizarSupervisor || !operacoes.AutorizarSupervisor(supervisor)) return false;
    const int pendentes = operacoes.ContarPendencias();
    TRegistroAutorizacaoSiTef registro(servico, comprovantes);
    // Shared by both ways of finishing: after a real call and on the operator's word. It joins the
    // finalisation result with the printing evidence for the terminal of the request.
    const auto confirmar = [&](const TDadosAutorizacaoSiTef& reservada, const TResultadoFinalizacaoSiTef& r) {
        (void)registro.Confirmar(
            venda, pagamento,
            ComprovacaoFinalizada(reservada, r,
                                  comprovantes->EvidenciaImpressao(venda, pagamento, reservada.Pedido.Terminal)));
    };

    if (pendentes > 0) {
        // The confirmation never reached the library: one more, journaled before the call.
        QString token;
        // Renewing the reservation yields a new token; if it is refused, the library is not
        // called.
        if (!registro.RenovarConfirmacao(venda, pagamento, token)) return false;
        const TDadosAutorizacaoSiTef reservada = registro.Carregar(venda, pagamento);
        // The record is loaded again and must carry the token just obtained. A different one means
        // that the reservation changed hands, and calling now could confirm twice.
        if (reservada.TokenConfirmacao != token)
            throw Vendas::EConflitoVenda(QStringLiteral("Reserva da confirmacao mudou antes da chamada externa"));
        const TResultadoFinalizacaoSiTef r = finalizador.Finalizar(reservada);
        // Without an executed finalisation nothing is confirmed in the register, and the renewed
        // reservation remains.
        if (!r.Executada) return false;
        confirmar(reservada, r);
        return true;
    }
    // Other negative counts leave it open whether something is pending, so the operator is not
    // asked to settle the matter.
    if (pendentes != 0 && pendentes != -13) return false;

    const TDadosPedidoSiTef pedido = TDadosAutorizacaoSiTef::DeJSON(antes.DadosRecuperacao).Pedido;
    QString referencia;
    const int cobranca = operacoes.PerguntarCobranca
                             ? operacoes.PerguntarCobranca(pedido.Documento, pedido.TerminalSiTef, referencia)
                             : -1;
    // 0 means not charged and 1 charged. Anything else, including the -1 used when the callback is
    // missing, leaves the payment unchanged.
    if (cobranca != 0 && cobranca != 1) return false;
    // Both answers need a reference, since from here on it is the only outside support for the
    // record.
    ValidarReferenciaConfirmacaoExterna(referencia);
    // Closed as refused under the same key as in RegistrarSemCobrancaSiTef, so for payment P1 both
    // paths use SITEF_SEM_COBRANCA:P1.
    if (cobranca == 0) {
        (void)servico->ConciliarPagamento(
            venda, QStringLiteral("SITEF_SEM_COBRANCA:") + antes.ID, antes, TEstadoPagamento::epRecusado, QString(),
            MotivoSemCobranca(antes.DadosRecuperacao, operacoes.Operador, supervisor, referencia));
        PontoFalha("tef.pagamento.sem_cobranca_gravada");
        return true;
    }
    // The charge exists and the library has nothing left to confirm, so the finaliser is not
    // called. The evidence names who vouched for it and keeps the raw count, 0 or -13.
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QStringLiteral("SITEF_REGULARIZACAO"));
    e.Membro(u"pendencias", int64_t{pendentes});
    e.Membro(u"operador", int64_t{operacoes.Operador});
    e.Membro(u"supervisor", int64_t{supervisor});
    e.Membro(u"referencia", referencia.trimmed());
    e.FimObjeto();
    TResultadoFinalizacaoSiTef r;
    // Marks the finalisation as done on the strength of the reference, with the current time
    // because the real moment of confirmation is not known here.
    r.Executada = true;
    r.FinalizadaEm = QDateTime::currentDateTime();
    r.Evidencia = e.Resultado();
    // No reservation was renewed on this path, so the authorisation is loaded as the register
    // holds it now.
    confirmar(registro.Carregar(venda, pagamento), r);
    return true;
}

} // namespace Kestro::PDV::TEF
