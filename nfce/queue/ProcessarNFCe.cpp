/*
 * Takes the lease of a queue row, works out what its fiscal document needs next and leaves the row
 * concluded or released. Executar owns the lease and translates failures into releases, Processar
 * chooses and performs the step, and Concluir closes the pendency once a document is authorised.
 * The three share one TExecucao, whose communication flag decides whether a failed run returns to
 * the queue or goes to an operator. An attempt is stored before the gateway is called and its
 * answer is stored before it is interpreted, so that order must be kept.
 */
#include "nfce/queue/ProcessarNFCe.h"

#include <exception>

#include "foundation/core/PontoFalha.h"
#include "foundation/database/ErroBanco.h"
#include "nfce/queue/RecuperacaoNFCe.h"

namespace Kestro::PDV::Fiscal {

namespace E = EstadoDocumentoFiscal;

namespace {

bool EstadoEm(const QString& estado, std::initializer_list<QLatin1String> estados) {
    for (const QLatin1String e : estados)
        if (estado == e)
            return true;
    return false;
}

} // namespace

// Rethrows the original inside a try to recover its type, then throws a new object of the matching
// class with the longer message. Handlers are tried from top to bottom, so the general Exception
// must stay last; a class without its own handler comes out as plain Exception. An exception that
// matches none of them leaves unchanged, without the suffix. The pointer must not be null.
void RelancarComAcrescimo(std::exception_ptr original, const QString& sufixo) {
    try {
        std::rethrow_exception(original);
    } catch (const EPreparacaoNFCe& e) {
        throw EPreparacaoNFCe(e.Mensagem() + sufixo);
    } catch (const EComunicacaoFiscalAdiada& e) {
        // The delay is carried over as well, because Executar uses it as the release interval.
        throw EComunicacaoFiscalAdiada(e.Segundos(), e.Mensagem() + sufixo);
    } catch (const EDocumentoFiscal& e) {
        throw EDocumentoFiscal(e.Mensagem() + sufixo);
    } catch (const BancoDados::EBancoDados& e) {
        // Only the engine text grows; type, codes and SQL state are copied so the failure can
        // still be classified.
        throw BancoDados::EBancoDados(e.Tipo(), e.TextoMotor() + sufixo, e.Codigos(), e.SqlCode(), e.SqlState());
    } catch (const EArgumentException& e) {
        throw EArgumentException(e.Mensagem() + sufixo);
    } catch (const EInvalidOpException& e) {
        throw EInvalidOpException(e.Mensagem() + sufixo);
    } catch (const Exception& e) {
        throw Exception(e.Mensagem() + sufixo);
    }
}

namespace {

// Raises the failure again with the text of a failed release appended.
[[noreturn]] void RelancarComFalhaLiberacao(std::exception_ptr original, const QString& falhaLiberacao) {
    RelancarComAcrescimo(original, QStringLiteral(" | Falha ao liberar a reserva da emissao: ") + falhaLiberacao);
}

} // namespace

// State of one run, created by Executar and passed by reference to Processar and Concluir. What
// was filled in before a failure is therefore still there when Executar's handlers release the
// row.
struct TProcessarNFCe::TExecucao {
    // A reference, not a copy: the request must outlive the run. The nested call in Processar
    // meets this with a local that lives until that call returns.
    const TPedidoProcessamentoNFCe& Pedido;
    TReservaFiscal Reserva;
    TResultadoProcessamentoNFCe Resultado;
    TDocumentoFiscal Documento;
    // True once the authority may have heard of the document. Executar then releases a failed run
    // for a later query instead of asking for an operator.
    bool ComunicacaoPossivel = false;

    explicit TExecucao(const TPedidoProcessamentoNFCe& p) : Pedido(p) {}
};

TProcessarNFCe::TProcessarNFCe(std::shared_ptr<IArmazenamentoFiscal> armazenamento,
                               std::shared_ptr<IGatewayNFCe> gateway, std::function<QString()> gerarIdentidade)
    : FArmazenamento(std::move(armazenamento)), FGateway(std::move(gateway)),
      FGerarIdentidade(std::move(gerarIdentidade)) {
    // The members are tested, not the parameters, which have already been moved from.
    if (!FArmazenamento || !FGateway)
        throw EArgumentNilException(QStringLiteral("Armazenamento/Gateway"));
    if (!FGerarIdentidade)
        throw EArgumentNilException(QStringLiteral("GerarIdentidade"));
}

// Takes the lease, lets Processar fill the result and maps each kind of failure to a release. On
// the normal paths Processar or Concluir has already released or concluded the row, so nothing is
// released here after them.
TResultadoProcessamentoNFCe TProcessarNFCe::Executar(const TPedidoProcessamentoNFCe& pedido) {
    // Checked before the lease is taken, so there is no row to release when this is raised.
    if (pedido.RegularizarSelecionada && !pedido.SomenteConsulta)
        throw EDocumentoFiscal(QStringLiteral("Regularizacao selecionada exige consulta previa"));
    TExecucao x(pedido);
    // When the lease is not obtained, the untouched default result goes back, and its situation is
    // pnOcupada.
    if (!FArmazenamento->TentarReservar(pedido.IDPendencia, pedido.Trabalhador, SegundosReserva, x.Reserva))
        return x.Resultado;
    try {
        Processar(x);
        return x.Resultado;
    } catch (const EReservaFiscal&) {
        // The lease itself failed, so this run must not write to the row, not even to release it.
        throw;
    } catch (const EComunicacaoFiscalAdiada& e) {
        // A postponement is an ordinary outcome: the row waits the seconds the exception carries,
        // not the request's interval, and the caller gets a result instead of an exception.
        FArmazenamento->Liberar(x.Reserva, e.Mensagem(), e.Segundos(), false, false);
        x.Resultado.Situacao = pnAguardandoConsulta;
        x.Resultado.Encaminhamento = efConsultar;
        x.Resultado.Mensagem = e.Mensagem();
        return x.Resultado;
    } catch (const Exception& e) {
        // Captured before the release is tried, because inside the inner handler the current
        // exception would be the release failure and the first cause would be lost.
        const std::exception_ptr original = std::current_exception();
        // A row or counter another terminal is writing is no cause for an
        // operator: the row goes back to the queue.
        const auto* banco = dynamic_cast<const BancoDados::EBancoDados*>(&e);
        const bool bloqueio = banco && banco->ConflitoBloqueio();
        try {
            // An uncertain send or a lock conflict puts the row back to wait, without
            // intervention. Otherwise nothing was sent and the row goes to intervention; a run of
            // the automatic regularisation is the one case here that also sets the last flag, with
            // no waiting time.
            if (x.ComunicacaoPossivel || bloqueio)
                FArmazenamento->Liberar(x.Reserva, e.Mensagem(), pedido.IntervaloReconsulta, false, false);
            else if (pedido.RegularizacaoAutomatica)
                FArmazenamento->Liberar(x.Reserva, e.Mensagem(), 0, true, true);
            else
                FArmazenamento->Liberar(x.Reserva, e.Mensagem(), pedido.IntervaloReconsulta, true, false);
        } catch (const std::exception& falha) {
            RelancarComFalhaLiberacao(original, MensagemExcecao(falha));
        }
        // Reached when the release succeeded; it raises the first failure again with its own type
        // and text.
        throw;
    }
}

// Works through the document's state from top to bottom, and each early return has released or
// concluded the row first. The order matters: repairs and refusals come before a document is
// created, preparation comes before the choice of action, and the answer is judged only after it
// was stored. Failures that are not handled here reach Executar, which releases according to
// ComunicacaoPossivel.
void TProcessarNFCe::Processar(TExecucao& x) {
    const TPedidoProcessamentoNFCe& p = x.Pedido;
    TResultadoProcessamentoNFCe& res = x.Resultado;
    // An alias of the run's document, so each reload below is also what Concluir reads.
    TDocumentoFiscal& d = x.Documento;
    IArmazenamentoFiscal& arm = *FArmazenamento;
    const auto liberar = [&](const QString& motivo, int intervalo, bool intervencao) {
        arm.Liberar(x.Reserva, motivo, intervalo, intervencao, false);
    };
    // Fills the result and releases the row to intervention in one go, so both carry the same
    // message. The caller still has to return.
    const auto intervir = [&](const QString& mensagem, TEncaminhamentoFiscal encaminhamento) {
        res.Situacao = pnIntervencao;
        res.Encaminhamento = encaminhamento;
        res.Mensagem = mensagem;
        liberar(mensagem, 0, true);
    };

    d = arm.DocumentoPrincipal(x.Reserva);
    if (!p.IDDocumentoConsulta.isEmpty()) {
        // The current document must be the direct substitute of the one to be queried. A rejected
        // substitute is accepted as well as an authorised one, and the branch for an original's
        // answer further down relies on that.
        if (!p.SomenteConsulta || !EstadoEm(d.Estado, {E::Autorizado, E::Rejeitado}) ||
            d.IDOriginal != p.IDDocumentoConsulta)
            throw EDocumentoFiscal(QStringLiteral("Consulta da original exige substituta autorizada e vinculo direto"));
        // From here on the run works on the original instead of the substitute. It must belong to
        // the leased row and have an uncertain send; otherwise there is nothing to ask the
        // authority.
        d = arm.CarregarDocumento(p.IDDocumentoConsulta);
        if (d.IDPendencia != x.Reserva.IDPendencia || !EstadoEm(d.Estado, {E::Transmitindo, E::Desconhecido}))
            throw EDocumentoFiscal(QStringLiteral("Documento original nao possui envio incerto a consultar"));
    }

    const bool recompor = p.RegularizarSelecionada || p.RecomporXMLAusente;
    if (recompor && d.PodeReporXMLPreparado()) {
        res.IDDocumento = d.ID;
        // Intervention is set first and replaced only after the XML has been stored, so a failure
        // in either call leaves the right outcome in place.
        res.Situacao = pnIntervencao;
        res.Encaminhamento = efIntervencao;
        try {
            const TXMLPreparadoFiscal preparado = FGateway->Preparar(d);
            arm.GravarXMLPreparado(x.Reserva, d.ID, preparado.Chave, preparado.XML);
            res.Situacao = pnAguardandoConsulta;
            res.Encaminhamento = efNenhum;
            res.Mensagem = QStringLiteral("XML recomposto com a fotografia fiscal da venda; disponivel para a fila.");
        } catch (const EReservaFiscal&) {
            // Must come before the general handler, which would turn a lost lease into a message
            // and then release a row this run no longer holds.
            throw;
        } catch (const Exception& e) {
            res.Mensagem = QStringLiteral("Recomposicao de XML exige revisao: ") + e.Mensagem();
        }
        // The intervention flag follows the situation set above. The run ends without contacting
        // the authority; a recomposed XML is left for a later round.
        liberar(res.Mensagem, 0, res.Situacao == pnIntervencao);
        return;
    }
    if (recompor && d.Estado == E::Preparado && d.XMLPreparado.trimmed().isEmpty()) {
        res.IDDocumento = d.ID;
        intervir(QStringLiteral("XML ausente sem fotografia fiscal suficiente para recompor este documento."),
                 efIntervencao);
        return;
    }

    // No send exists to be queried. The result asks for an operator, but the row is released
    // without the intervention flag, which is why intervir is not used.
    if (p.SomenteConsulta && !EstadoEm(d.Estado, {E::Transmitindo, E::Desconhecido, E::Autorizado, E::Rejeitado})) {
        res.IDDocumento = d.ID;
        res.Situacao = pnIntervencao;
        res.Encaminhamento = efIntervencao;
        res.Mensagem = QStringLiteral("Documento ainda nao possui envio a consultar");
        liberar(res.Mensagem, 0, false);
        return;
    }
    if (!p.SomenteConsulta && p.SemContingencia && d.TipoEmissao == TipoEmissaoOffline) {
        res.IDDocumento = d.ID;
        intervir(QStringLiteral("Venda REST possui contingencia anterior. Consulte o documento fiscal na manutencao."),
                 efIntervencao);
        return;
    }

    // The document is built again from the request's current data, but it keeps its own emission
    // type and its link to an original, so rebuilding cannot turn an offline note into a normal
    // one.
    if (d.Reconstruir) {
        TNovoDocumentoFiscal n = p.NovoDocumento;
        n.TipoEmissao = d.TipoEmissao;
        n.IDOriginal = d.IDOriginal;
        // A normal note carries no contingency data. An offline one keeps its own start and
        // justification when the request is not offline; when both are offline, the request's
        // values stand.
        if (d.TipoEmissao == TipoEmissaoNormal) {
            n.InicioContingencia = {};
            n.Justificativa.clear();
        } else if (p.NovoDocumento.TipoEmissao != TipoEmissaoOffline) {
            n.InicioContingencia = d.InicioContingencia;
            n.Justificativa = d.Justificativa;
        }
        d = arm.ObterOuCriarDocumento(x.Reserva, n);
    }
    // Creates the first document, or an offline substitute for a normal one that is not
    // authorised. For example, with a normal document in Desconhecido and an offline request, the
    // new document gets the old identifier as IDOriginal. A run that queries an original is left
    // out, because it would otherwise replace the very document it came to ask about.
    if (p.IDDocumentoConsulta.isEmpty() &&
        (d.ID.isEmpty() || (p.NovoDocumento.TipoEmissao == TipoEmissaoOffline && d.TipoEmissao == TipoEmissaoNormal &&
                            d.Estado != E::Autorizado))) {
        TNovoDocumentoFiscal n = p.NovoDocumento;
        if (!d.ID.isEmpty())
            n.IDOriginal = d.ID;
        d = arm.ObterOuCriarDocumento(x.Reserva, n);
    }
    res.IDDocumento = d.ID;

    // Set from the stored state before anything can fail below: an earlier run may have sent this
    // document. A 656 rejection counts too, since it is followed by a query and not by a
    // correction.
    x.ComunicacaoPossivel = EstadoEm(d.Estado, {E::Transmitindo, E::Desconhecido, E::Autorizado}) ||
                            (d.Estado == E::Rejeitado && d.CStat == 656);

    // Preparation failures: nothing was sent; back to the items unless an
    // offline print already went out.
    const auto falhaPreparo = [&](const Exception& e) {
        intervir(e.Mensagem(), d.TipoEmissao == TipoEmissaoNormal || !d.ImpressaoOfflineEm.isValid() ? efRetornarItens
                                                                                                     : efIntervencao);
    };
    if (d.Estado == E::Reservado) {
        TXMLPreparadoFiscal preparado;
        try {
            preparado = FGateway->Preparar(d);
        } catch (const EReservaFiscal&) {
            throw;
        } catch (const Exception& e) {
            falhaPreparo(e);
            return;
        }
        // The XML is stored and the document read again before going on, because the tests below
        // depend on the state and XML held by the store.
        arm.GravarXMLPreparado(x.Reserva, d.ID, preparado.Chave, preparado.XML);
        d = arm.CarregarDocumento(d.ID);
    }

    // A rejected document is not sent again as it stands. Status 656 is left out because it only
    // paused the service, and it continues to the query below.
    if (d.Estado == E::Rejeitado && d.CStat != 656 && !p.SomenteConsulta) {
        intervir(QStringLiteral("NFC-e rejeitada (%1). ").arg(d.CStat) + OrientacaoRejeicaoNFCe(d.CStat),
                 efIntervencao);
        return;
    }
    // An offline note is held back until transmission is allowed and its print is confirmed;
    // either one missing keeps it waiting. The row returns after the normal interval.
    if (d.TipoEmissao == TipoEmissaoOffline && d.Estado == E::Preparado &&
        (!p.PermitirTransmissaoOffline || !d.ImpressaoOfflineConfirmadaEm.isValid())) {
        res.Situacao = pnContingenciaPreparada;
        res.Mensagem = QStringLiteral("XML de contingencia preparado");
        liberar(res.Mensagem, p.IntervaloReconsulta, false);
        return;
    }
    // Nothing is left to ask the authority. With no answer at hand, Concluir takes the protocol
    // from the document.
    if (d.Estado == E::Autorizado) {
        Concluir(x, nullptr);
        return;
    }

    QString acao;
    // A document that is prepared, or offline and allowed to be sent again, is transmitted. An
    // uncertain one is queried, because sending it blindly could repeat a note the authority
    // already holds.
    if (d.Estado == E::Preparado || (!p.SomenteConsulta && p.PermitirTransmissaoOffline && d.PodeReenviarOffline())) {
        acao = AcaoEnviar;
        try {
            // Validated before the attempt is stored, so an unusable XML is reported as a
            // preparation failure and leaves no attempt behind.
            FGateway->ValidarPreparado(d);
        } catch (const EReservaFiscal&) {
            throw;
        } catch (const Exception& e) {
            falhaPreparo(e);
            return;
        }
    } else if (EstadoEm(d.Estado, {E::Desconhecido, E::Transmitindo}) ||
               (d.Estado == E::Rejeitado && (p.SomenteConsulta || d.CStat == 656))) {
        acao = AcaoConsultar;
    } else {
        // No communication is assumed for the states that end up here, so Executar releases the
        // row to intervention.
        throw EDocumentoFiscal(QStringLiteral("Estado de documento exige tratamento especifico"));
    }

    const QString tentativa = FGerarIdentidade();
    // The attempt must be stored before the call: if the process dies in between, the next run
    // finds a trace of a possible send. A refusal means that the attempt already exists, and
    // nothing is communicated.
    if (!arm.IniciarTentativa(x.Reserva, d.ID, tentativa, acao))
        throw EDocumentoFiscal(QStringLiteral("Tentativa ja iniciada; recuperar antes de comunicar"));
    // Raised only after the attempt is stored and before the call, so a failure from here on
    // returns the row to the queue.
    x.ComunicacaoPossivel = true;
    PontoFalha("fila.tentativa_gravada");

    TRetornoFiscal r;
    bool falhaPreparacao = false;
    try {
        // A failed call is turned into an answer instead of being raised, so the attempt can still
        // be concluded. A timeout while sending becomes rfDesconhecido and must be queried,
        // whereas EPreparacaoNFCe while sending becomes rfNaoEnviado because nothing left. The
        // same exception during a query stays unknown, since it says nothing about the earlier
        // send.
        r = acao == AcaoConsultar ? FGateway->Consultar(d) : FGateway->Transmitir(d);
    } catch (const std::exception& e) {
        r = TRetornoFiscal{};
        r.Tipo = rfDesconhecido;
        r.Chave = d.Chave;
        r.Mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
        if (dynamic_cast<const EPreparacaoNFCe*>(&e)) {
            falhaPreparacao = true;
            if (acao == AcaoEnviar)
                r.Tipo = rfNaoEnviado;
        }
    }
    PontoFalha("fila.retorno_recebido");
    // Stored before it is interpreted, so the branches below may raise or return without losing
    // the answer. The document in d is not read again afterwards and still shows the state from
    // before this attempt.
    arm.ConcluirTentativa(x.Reserva, tentativa, r);

    // Special query outcomes: a re-signing after an expired certificate, or
    // an audited re-send after a signature rejection.
    if (p.PrepararReassinatura && acao == AcaoConsultar &&
        ClassificarConsultaRegularizacao(d, r, d.EnvioComCertificadoVencido) == 3) {
        auto correcao = std::dynamic_pointer_cast<IRegistroCorrecaoXMLFiscal>(FArmazenamento);
        auto historico = std::dynamic_pointer_cast<IHistoricoContingenciaFiscal>(FArmazenamento);
        // Re-signing needs a store that can record the correction and report duplicates; a cast to
        // an interface it does not implement gives null. A known duplicate also stops here, before
        // the supervisor is asked.
        if (!correcao || !historico || historico->TemDuplicidade(d.ID))
            throw EDocumentoFiscal(QStringLiteral("Historico fiscal exige reconciliacao antes da reassinatura"));
        res.IDDocumento = d.ID;
        res.Acao = QStringLiteral("REASSINAR");
        res.Situacao = pnIntervencao;
        res.Encaminhamento = efIntervencao;
        try {
            const TReassinaturaNFCe reassinada = p.PrepararReassinatura(d);
            // An empty XML means that the authorisation was not given: nothing is recorded and the
            // intervention set above stands.
            if (!reassinada.XML.isEmpty()) {
                TPedidoCorrecaoXMLFiscal c;
                c.ID = FGerarIdentidade();
                c.IDDocumento = d.ID;
                // Ties the correction to the query that justified it, the attempt concluded just
                // above.
                c.IDConsulta = tentativa;
                c.Chave = d.Chave;
                c.Motivo = QStringLiteral("Reassinatura de NFC-e normal apos falha de envio por certificado vencido");
                c.XMLAnterior = d.XMLPreparado;
                c.XMLCorrigido = reassinada.XML;
                c.Operador = reassinada.Operador;
                c.StatusRejeicao = 217;
                // The outcome changes to waiting only after the correction is recorded. If
                // recording fails, the row is released to intervention with the reason.
                correcao->RegistrarCorrecaoXML(x.Reserva, c);
                res.Situacao = pnAguardandoConsulta;
                res.Encaminhamento = efNenhum;
                res.Mensagem =
                    QStringLiteral("NFC-e reassinada. O envio da mesma chave foi encaminhado para a fila fiscal.");
            } else {
                res.Mensagem = QStringLiteral("Reassinatura pendente de autorizacao do supervisor.");
            }
        } catch (const EReservaFiscal&) {
            throw;
        } catch (const Exception& e) {
            res.Mensagem = QStringLiteral("Nao foi possivel reassinar a NFC-e: ") + e.Mensagem();
        }
        liberar(res.Mensagem, 0, res.Situacao == pnIntervencao);
        return;
    }
    if (p.RegularizarSelecionada && acao == AcaoConsultar && ClassificarConsultaRegularizacao(d, r, false) == 2) {
        auto regularizacao = std::dynamic_pointer_cast<IRegularizacaoSelecionadaFiscal>(FArmazenamento);
        if (!regularizacao)
            throw EDocumentoFiscal(QStringLiteral("Auditoria de regularizacao indisponivel"));
        regularizacao->PrepararReenvio(x.Reserva, d, tentativa);
        // The lease must be given back before Executar is called again, because the nested run
        // takes its own. The zero interval leaves the row without a waiting time.
        liberar(QStringLiteral("Consulta 217 auditada; reenvio preparado"), 0, false);
        TPedidoProcessamentoNFCe reenvio = p;
        // Both flags go off together: Executar refuses a selected regularisation that is not
        // query-only, and with the second one off the nested run cannot enter this branch again,
        // so the nesting stops at one level. Its result replaces this one entirely and may be
        // pnOcupada if another worker took the row in between.
        reenvio.SomenteConsulta = false;
        reenvio.RegularizarSelecionada = false;
        res = Executar(reenvio);
        return;
    }

    // General outcome.
    TContextoRecuperacaoNFCe ctx;
    ctx.UF = d.Chave.isEmpty() ? p.UF : UFDaChaveNFCe(d.Chave);
    ctx.Acao = acao;
    ctx.Documento = d;
    ctx.Retorno = r;
    // The history is optional in a store. HistoricoVerificado keeps a store that found no
    // duplicate apart from one that could not be asked.
    if (auto historico = std::dynamic_pointer_cast<IHistoricoContingenciaFiscal>(FArmazenamento)) {
        ctx.HistoricoVerificado = true;
        ctx.DuplicidadeConhecida = historico->TemDuplicidade(d.ID);
    }
    TEncaminhamentoFiscal enc = DecidirEncaminhamentoFiscal(ctx);
    // The query could not even be prepared, so repeating it on a timer would not help.
    if (falhaPreparacao && acao == AcaoConsultar)
        enc = efIntervencao;
    QString msg = r.Mensagem;

    if (p.RegularizarSelecionada && acao == AcaoConsultar && r.Tipo == rfNaoLocalizado &&
        ClassificarConsultaRegularizacao(d, r, false) != 2) {
        // Only the message is chosen here, not the routing. The first cause that applies is
        // reported: an answer whose identity does not match, then a document state that does not
        // allow another send, then a rejection that still needs correcting.
        if (!ConfirmarConsulta217(d, r))
            msg = QStringLiteral(
                      "Consulta %1 sem identidade confirmada. Esperado: chave %2, ambiente %3, UF %4. Recebido: "
                      "chave [%5], ambiente [%6], UF [%7], status [%8]. HTTP %9, erro de transporte %10. "
                      "Suporte: confira o retorno XML; se houver divergencia, confira ambiente e UF em "
                      "/CONFIG. %11")
                      .arg(r.CStat)
                      .arg(d.Chave)
                      .arg(d.Ambiente)
                      .arg(d.Chave.left(2), r.IdentidadeConsulta.Chave, r.IdentidadeConsulta.Ambiente,
                           r.IdentidadeConsulta.UF, r.IdentidadeConsulta.Status)
                      .arg(r.CodigoHTTP)
                      .arg(r.CodigoInterno)
                      .arg(r.Mensagem);
        else if (d.Estado != E::Rejeitado)
            msg =
                QStringLiteral("Consulta 217 confirmada, mas o documento em estado %1, emissao %2, nao permite reenvio "
                               "por esta operacao. Suporte: confira o historico fiscal sem alterar venda, XML ou "
                               "pagamento.")
                    .arg(d.Estado)
                    .arg(d.TipoEmissao);
        else
            msg = QStringLiteral("Rejeicao %1 ainda exige correcao. %2 %3")
                      .arg(d.CStat)
                      .arg(d.Mensagem, OrientacaoRejeicaoNFCe(d.CStat));
    }
    // A known duplicate overrides the decision above: unless this query authorised the note, an
    // operator has to look at it.
    if (acao == AcaoConsultar && ctx.DuplicidadeConhecida && r.Tipo != rfAutorizado) {
        enc = efIntervencao;
        msg = QStringLiteral("Duplicidade sem autorizacao confirmada para esta chave. Confira a nota na SEFAZ. ") +
              r.Mensagem;
    } else if (p.SemContingencia && enc == efPrepararContingencia) {
        // Such a sale may not get an offline substitute, so it keeps being queried. This also
        // makes it eligible for the limit on not-found answers further down.
        enc = efConsultar;
    }
    res.Acao = acao;
    res.FalhaComunicacao = r.FalhaComunicacao;
    res.Encaminhamento = enc;
    res.Mensagem = msg;

    // The reason goes to the row only. The result keeps the message it already has, so the two
    // texts can differ.
    const auto aguardar = [&](const QString& motivo, int intervalo) {
        res.Situacao = pnAguardandoConsulta;
        liberar(motivo, intervalo, false);
    };
    // Unlike intervir, it leaves the routing untouched, so each branch sets Encaminhamento itself
    // or keeps the one decided above.
    const auto intervencao = [&](const QString& mensagem) {
        res.Situacao = pnIntervencao;
        res.Mensagem = mensagem;
        liberar(mensagem, 0, true);
    };

    if (r.Tipo == rfRejeitado && r.CStat == 656 && p.IDDocumentoConsulta.isEmpty()) {
        // Tested first, because the pause concerns the service and not the note. The wait is fixed
        // at 3601 seconds, one more than the hour announced, whatever interval the request has.
        res.Mensagem = r.Mensagem + QStringLiteral(" Consumo indevido (656): servico pausado por uma hora. ") +
                       QStringLiteral("O PDV retomara por consulta, sem alterar a venda ou repetir o pagamento.");
        res.Encaminhamento = efConsultar;
        aguardar(res.Mensagem, 3601);
    } else if (d.Estado == E::Rejeitado && d.CStat == 656 && d.TipoEmissao != TipoEmissaoOffline &&
               acao == AcaoConsultar && r.Tipo == rfNaoLocalizado && r.CStat == 217) {
        // The query made after the pause shows that the note never arrived. One such answer is
        // enough here; the count of three used below does not apply.
        res.Encaminhamento = efIntervencao;
        intervencao(QStringLiteral("A pausa terminou, mas a NFC-e normal nao foi localizada. Regularize a nota na "
                                   "manutencao; preserve a data, a venda e o pagamento. Nao cobre novamente."));
    } else if (r.Tipo != rfAutorizado && !p.IDDocumentoConsulta.isEmpty()) {
        res.Mensagem = QStringLiteral("Documento original: ") + r.Mensagem +
                       QStringLiteral(". Regularizacao mantida; nao retransmitir a venda.");
        // The substitute is read again because d holds the original in this run.
        const bool substitutaRejeitada = arm.DocumentoPrincipal(x.Reserva).Estado == E::Rejeitado;
        // The document was loaded before this query, so one is added for the current answer: with
        // 2 stored, 2 + 1 reaches the limit of 3 and the row goes to intervention; with 1 stored,
        // it does not. While the substitute is not rejected, this limit is not applied.
        if (substitutaRejeitada && EnvioNaoRecebido(ctx) &&
            d.ConsultasNaoLocalizadas + 1 >= ConsultasNaoLocalizadasAteIntervencao) {
            res.Encaminhamento = efIntervencao;
            intervencao(QStringLiteral("Nota original nao localizada na SEFAZ em %1 consultas e NFC-e de "
                                       "contingencia rejeitada: corrija a contingencia pela manutencao da NFC-e. "
                                       "Venda e pagamento preservados; nao cobre novamente.")
                            .arg(d.ConsultasNaoLocalizadas + 1));
        } else if (falhaPreparacao || r.Tipo == rfRejeitado || enc == efIntervencao) {
            res.Encaminhamento = efIntervencao;
            intervencao(res.Mensagem);
        } else {
            res.Encaminhamento = efConsultar;
            aguardar(res.Mensagem, p.IntervaloReconsulta);
        }
    } else if (enc == efConsultar && EnvioNaoRecebido(ctx) &&
               d.ConsultasNaoLocalizadas + 1 >= ConsultasNaoLocalizadasAteIntervencao) {
        // No substitute may replace it here (an integrated sale, a state
        // without recovery rules): the operator re-issues the sale.
        res.Encaminhamento = efIntervencao;
        intervencao(QStringLiteral("217: NFC-e nao localizada na SEFAZ em %1 consultas depois do envio; o envio nao "
                                   "chegou e o XML normal nao pode ser reenviado. Reemita na mesma venda pela "
                                   "manutencao da NFC-e. Venda e pagamento preservados; nao cobre novamente.")
                        .arg(d.ConsultasNaoLocalizadas + 1));
    } else if (r.Tipo == rfRejeitado && acao == AcaoEnviar && RejeicaoDeTotais(r.CStat) && !p.SemContingencia) {
        // The queue's totals step takes over.
        aguardar(r.Mensagem, 0);
    } else if (r.Tipo != rfAutorizado) {
        // The original is loaded only when a substitute was sent and rejected; in the other cases
        // a default document takes its place.
        const TDocumentoFiscal original = r.Tipo == rfRejeitado && acao == AcaoEnviar && !d.IDOriginal.isEmpty()
                                              ? arm.CarregarDocumento(d.IDOriginal)
                                              : TDocumentoFiscal{};
        if (r.Tipo == rfRejeitado)
            msg = r.Mensagem + QStringLiteral(" ") + OrientacaoRejeicaoNFCe(r.CStat);
        if (EstadoEm(original.Estado, {E::Transmitindo, E::Desconhecido})) {
            // The original may be valid at the authority: it is queried on
            // its own schedule before anyone acts on the rejection.
            res.Encaminhamento = efConsultar;
            aguardar(msg + QStringLiteral(" Nota original ") + original.Estado +
                         QStringLiteral(": a fila segue consultando a original; nao reenvie a contingencia antes do "
                                        "resultado dela."),
                     p.IntervaloReconsulta);
        } else if (falhaPreparacao || r.Tipo == rfRejeitado || enc == efIntervencao) {
            // Covers a rejection, a preparation failure and a routing that already asks for an
            // operator. What remains open after these waits for the next query.
            intervencao(msg);
        } else {
            aguardar(r.Mensagem, p.IntervaloReconsulta);
        }
    } else {
        Concluir(x, &r);
    }
}

// Asks the store to conclude the pendency and turns a refusal into a release. It is called with
// the answer just received, or with null when the document was already authorised at the start of
// the run.
void TProcessarNFCe::Concluir(TExecucao& x, const TRetornoFiscal* retorno) {
    TResultadoProcessamentoNFCe& res = x.Resultado;
    try {
        FArmazenamento->ConcluirPendencia(x.Reserva);
    } catch (const EComunicacaoFiscalAdiada&) {
        // Left to Executar, which releases the row with the delay the exception carries.
        throw;
    } catch (const EDocumentoFiscal& e) {
        // An authorised substitute whose original is still open: the queue
        // settles the original first (its query, then the cancellation by
        // substitution) and concludes the sale after that, with nobody to
        // step in. Released in the same commit, so a kill after it leaves
        // the row to the next round.
        const TDocumentoFiscal principal = FArmazenamento->DocumentoPrincipal(x.Reserva);
        // The current document is read from the store because the run may have been querying the
        // original, in which case x.Documento is not the substitute.
        if (principal.Estado == E::Autorizado && !principal.IDOriginal.isEmpty()) {
            const TDocumentoFiscal original = FArmazenamento->CarregarDocumento(principal.IDOriginal);
            if (EstadoEm(original.Estado, {E::Transmitindo, E::Desconhecido, E::Autorizado})) {
                // An authorised original only lacks its cancellation, so the row is released with
                // interval 0. One still uncertain waits the request's interval before it is
                // queried.
                const bool autorizada = original.Estado == E::Autorizado;
                res.Situacao = pnAguardandoConsulta;
                res.Encaminhamento = efConsultar;
                res.Mensagem = autorizada ? QStringLiteral("Substituta autorizada. Cancelamento da nota original por "
                                                           "substituicao pendente.")
                                          : QStringLiteral("Substituta autorizada. Nota original aguardando consulta.");
                FArmazenamento->Liberar(x.Reserva, res.Mensagem, autorizada ? 0 : x.Pedido.IntervaloReconsulta, false,
                                        false);
                PontoFalha("fila.conclusao_adiada");
                return;
            }
        }
        // The refusal has no cause the queue can settle alone, so the store's own text goes to
        // both the operator and the row.
        res.Situacao = pnIntervencao;
        res.Encaminhamento = efIntervencao;
        res.Mensagem = e.Mensagem();
        FArmazenamento->Liberar(x.Reserva, res.Mensagem, 0, true, false);
        PontoFalha("fila.conclusao_adiada");
        return;
    }
    res.Situacao = pnAutorizada;
    res.Encaminhamento = efImprimir;
    // The protocol just received wins. The document's own is used when there was no answer, when
    // the answer is not an authorisation or when it came without a protocol.
    res.Protocolo = retorno && retorno->Tipo == rfAutorizado && !retorno->Protocolo.isEmpty() ? retorno->Protocolo
                                                                                              : x.Documento.Protocolo;
}

} // namespace Kestro::PDV::Fiscal
