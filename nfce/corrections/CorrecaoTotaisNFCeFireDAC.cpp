/*
 * Corrects the XML of a rejected document under a lease on its queue row, for a user's request or
 * for two automatic queue steps. Executar recognises repeated requests, checks that the rejection
 * allows the correction, takes the lease and checks again, then journals a query to the authority.
 * Only a proven absence of the key leads to the prepared XML, its audit record and the release of
 * the row to the normal flow. The queue steps choose a document by SQL, build a request marked
 * automatic and run the same path, differing in the function that prepares the XML. Document
 * store, audit store and queries share one connection, so the caller must not hold a transaction
 * on it.
 */
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/PreparacaoXMLCorrigido.h"
#include "nfce/corrections/RegistroCorrecaoXMLFireDAC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarEmissaoFila.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "sale/Venda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {

namespace {

// The lease lasts five minutes and has to cover the query, the preparation and the recording,
// which all run under it.
constexpr int SegundosReserva = 300;

// For these corrections the 217 code alone is not enough: ConfirmarConsulta217 must also accept
// the answer against the document.
bool ExigeConfirmacao217(const TDocumentoFiscal& d, const TPedidoCorrecaoTotaisNFCe& p) {
    return d.CStat == 704 || p.RegularizacaoRegime180 || !p.ClassificacaoConferida.CampoClassificacao.isEmpty();
}

// One automatic correction of the queue: the request and its run. A result
// that is neither corrected nor authorised becomes the step's outcome.
TResultadoCorrecaoTotaisNFCe CorrigirAutomaticamente(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                     const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                     const std::shared_ptr<IGatewayNFCe>& gateway,
                                                     TPrepararCorrecaoTotais preparar, const QString& id,
                                                     const QString& venda, const QString& documento,
                                                     const QString& motivo, int operador,
                                                     TResultadoProcessamentoNFCe& resultado) {
    TPedidoCorrecaoTotaisNFCe p;
    p.ID = id;
    p.IDVenda = venda;
    p.IDDocumento = documento;
    p.Motivo = motivo;
    p.Operador = operador;
    // This flag narrows what is admissible and turns on the check for an earlier correction, which
    // keeps the queue from correcting the same document over and over.
    p.Automatico = true;
    const TResultadoCorrecaoTotaisNFCe r =
        TCorrecaoTotaisNFCeFireDAC(conexao, vendas, gateway, std::move(preparar)).Executar(p);
    // Everything except a busy row is first reported as intervention, even a successful
    // correction. The callers therefore have to replace or clear this outcome when the run
    // succeeded.
    resultado.Situacao = r.Situacao == ctOcupada ? pnOcupada : pnIntervencao;
    resultado.IDDocumento = documento;
    resultado.Mensagem = r.Mensagem;
    return r;
}

} // namespace

TCorrecaoTotaisNFCeFireDAC::TCorrecaoTotaisNFCeFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                       std::shared_ptr<Vendas::TServicoVendas> vendas,
                                                       std::shared_ptr<IGatewayNFCe> gateway,
                                                       TPrepararCorrecaoTotais preparar)
    : FConexao(std::move(conexao)), FVendas(std::move(vendas)), FGateway(std::move(gateway)),
      FPreparar(std::move(preparar)) {
    // The members are tested and not the parameters, which have already been moved from at this
    // point.
    if (!FConexao || !FVendas || !FGateway || !FPreparar)
        throw EArgumentNilException(QStringLiteral("Dependencias da correcao obrigatorias"));
    FFiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao);
    FRegistro = std::make_shared<TRegistroCorrecaoXMLFireDAC>(FConexao);
}

TCorrecaoTotaisNFCeFireDAC::~TCorrecaoTotaisNFCeFireDAC() = default;

// Decides which kind of correction the request is and whether the rejection allows it. The order
// matters, since the first kind that matches settles the question and the later rules are not
// consulted. It runs twice, on the document as loaded and again on the one read under the lease.
void TCorrecaoTotaisNFCeFireDAC::VerificarAdmissivel(const TDocumentoFiscal& d,
                                                    const TPedidoCorrecaoTotaisNFCe& p) const {
    const TRevisaoCFOPLegado& classificacao = p.ClassificacaoConferida;
    if (!classificacao.CampoClassificacao.isEmpty()) {
        // The reviewed field must be the one the rejection complains about: 778 goes with NCM and
        // 806 with CEST. A request for CEST on a document rejected with 778 is refused.
        const bool campoDaRejeicao = (d.CStat == 778 && classificacao.CampoClassificacao == u"NCM") ||
                                     (d.CStat == 806 && classificacao.CampoClassificacao == u"CEST");
        if (!campoDaRejeicao || (d.TipoEmissao != 1 && d.TipoEmissao != 9) || !classificacao.PodeCorrigir())
            throw EDocumentoFiscal(QStringLiteral("Classificacao conferida nao corresponde a rejeicao da nota"));
        return;
    }
    if (!p.EvidenciaPagamento392.isEmpty()) {
        if (!PodeCorrigir392(d))
            throw EDocumentoFiscal(
                QStringLiteral("Dados de cartao exigem NFC-e normal rejeitada por 392 e sem autorizacao"));
        return;
    }
    if (p.RegularizacaoRegime180) {
        // This regularisation needs a person's request and is recalculated from the document, so
        // automatic runs and supplied files are both refused.
        if (p.Automatico || !p.XMLCorrigido.isEmpty() || !PodeRegularizar180(d))
            throw EDocumentoFiscal(QStringLiteral(
                "Regularizacao de CRT exige NFC-e normal rejeitada por 180, sem autorizacao ou impressao offline"));
        return;
    }
    // The queue's re-dating is accepted only for normal emission that was never printed offline. A
    // 704 request that misses one of these conditions falls through to the general rules below.
    if (p.Automatico && d.CStat == 704 && d.TipoEmissao == 1 && !d.ImpressaoOfflineEm.isValid() &&
        p.XMLCorrigido.isEmpty())
        return;
    // Without a file the correction is a recalculation, which only a totals rejection justifies.
    if (p.XMLCorrigido.isEmpty()) {
        ExigirRejeicaoDeSomatorioRegistrada(d.CStat);
        return;
    }
    // A supplied file is compared with the rejected XML only after emission type and status have
    // allowed this way of correcting.
    if (!CorrecaoOfflinePermitida(d.TipoEmissao, d.CStat))
        throw EDocumentoFiscal(
            QStringLiteral("Arquivo corrigido exige rejeicao offline sem duplicidade ou consumo indevido"));
    ValidarCorrecaoOffline(d.XMLPreparado, p.XMLCorrigido);
}

// Makes a request repeatable: false means that the ID is new, true that it was recorded with the
// same context, and a different context raises. The unit is writable because a repeat may also
// have to finish the release of the queue row.
bool TCorrecaoTotaisNFCeFireDAC::JaRegistrada(const TPedidoCorrecaoTotaisNFCe& p, const QString& motivo) {
    Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
    const auto c = u.Registro(
        QStringLiteral("select C.ID_DOCUMENTO, C.OPERADOR, C.MOTIVO, C.XML_CORRIGIDO, P.ID_VENDA, D.ID_PENDENCIA, "
                       "D.ESTADO, D.RECONSTRUIR, D.XML_PREPARADO from TB_PDV_FISCAL_CORRECAO C "
                       "join TB_PDV_FISCAL_DOCUMENTO D on D.ID = C.ID_DOCUMENTO "
                       "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where C.ID = :I"),
        {{"I", p.ID}});
    if (!c)
        return false;
    // The sale is compared through the document's queue row, as the correction row holds only the
    // document.
    if (c->Texto("ID_DOCUMENTO") != p.IDDocumento || c->Texto("ID_VENDA") != p.IDVenda ||
        c->Inteiro("OPERADOR") != p.Operador || c->Texto("MOTIVO") != motivo)
        throw EDocumentoFiscal(QStringLiteral("Pedido de correcao ja registrado com outro contexto"));
    // A crash between recording and release left the row in intervention.
    if (c->Texto("ESTADO") == EstadoDocumentoFiscal::Preparado && c->Inteiro("RECONSTRUIR") == 0 &&
        c->Texto("XML_PREPARADO") == c->Texto("XML_CORRIGIDO"))
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                                  "current_timestamp where P.ID = :P and P.ESTADO = 'INTERVENCAO' and exists (select "
                                  "1 from TB_PDV_FISCAL_DOCUMENTO D where D.ID = :D and D.ESTADO = 'PREPARADO' and "
                                  "D.RECONSTRUIR = 0)"),
                   {{"P", c->Texto("ID_PENDENCIA")}, {"D", p.IDDocumento}});
    // Commits in both cases, whether or not the row had to be put back in the queue.
    u.Confirmar();
    return true;
}

TResultadoCorrecaoTotaisNFCe TCorrecaoTotaisNFCeFireDAC::Executar(const TPedidoCorrecaoTotaisNFCe& p) {
    TResultadoCorrecaoTotaisNFCe resultado;
    ValidarPedidoCorrecaoTotais(p);
    if (FConexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Correcao exige conexao sem transacao em andamento"));
    if (FVendas->Recuperar(p.IDVenda).Estado != Vendas::TEstadoVenda::evConcluida)
        throw EDocumentoFiscal(QStringLiteral("Correcao fiscal exige venda concluida"));
    // The text is built from the request, stored with the audit row and compared when the same ID
    // returns. It must come out identical for identical requests, or a harmless repeat would be
    // refused as another context.
    const QString motivo = DescreverPedidoCorrecao(p).trimmed();
    // Comes before the state checks, because a corrected document is no longer rejected and a
    // repeat of its request would fail there.
    if (JaRegistrada(p, motivo))
        return {ctJaRegistrada, QStringLiteral("Pedido ja registrado. Atualize a consulta fiscal.")};

    TDocumentoFiscal d = FFiscal->CarregarDocumento(p.IDDocumento);
    {
        Vendas::TUnidadeTrabalho u(*FConexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
        // The request names sale and document separately, so the link between them is confirmed
        // through the queue row before anything is changed.
        if (!u.Registro(QStringLiteral("select 1 from TB_PDV_FISCAL_PENDENCIA where ID = :P and ID_VENDA = :V"),
                        {{"P", d.IDPendencia}, {"V", p.IDVenda}}))
            throw EDocumentoFiscal(QStringLiteral("Documento pertence a outra venda"));
    }
    if (d.Estado == EstadoDocumentoFiscal::Autorizado)
        return {ctAutorizada, QStringLiteral("Documento ja autorizado. Nenhuma correcao aplicada.")};
    if (d.Estado != EstadoDocumentoFiscal::Rejeitado)
        throw EDocumentoFiscal(QStringLiteral("Selecione o documento rejeitado da venda"));
    VerificarAdmissivel(d, p);

    // Manual requests and 704 runs first set the row to waiting and due now, which also takes it
    // out of intervention. Other automatic runs leave the row as it is. The state list keeps rows
    // in any other state from being touched.
    if (!p.Automatico || d.CStat == 704) {
        Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                                  "current_timestamp where ID = :P and ID_VENDA = :V and ESTADO in ('INTERVENCAO', "
                                  "'AGUARDANDO', 'PENDENTE')"),
                   {{"P", d.IDPendencia}, {"V", p.IDVenda}});
        u.Confirmar();
    }

    TReservaFiscal reserva;
    // The request's ID serves as the owner of the lease. When another process holds the row, the
    // caller gets a message and no exception, and no query is sent.
    if (!FFiscal->TentarReservar(d.IDPendencia, p.ID, SegundosReserva, reserva)) {
        resultado.Mensagem = QStringLiteral("Aguarde o processamento fiscal em andamento.");
        return resultado;
    }
    // The arguments after the message are the delay in seconds, whether the row goes to
    // intervention and whether it is blocked. Each way out after the lease has to pass here, or
    // the row would stay held until the lease runs out.
    const auto liberar = [&](const QString& motivoLiberacao, int segundos, bool intervencao, bool bloquear) {
        FFiscal->Liberar(reserva, motivoLiberacao, segundos, intervencao, bloquear);
    };
    try {
        // The document was loaded before the lease and may have been sent, authorised or replaced
        // since. From here on only the copy read under the lease counts, so its admissibility is
        // checked again.
        const TDocumentoFiscal principal = FFiscal->DocumentoPrincipal(reserva);
        if (principal.ID != p.IDDocumento || principal.Estado != EstadoDocumentoFiscal::Rejeitado)
            throw EDocumentoFiscal(QStringLiteral("Documento mudou; atualize a consulta"));
        d = principal;
        VerificarAdmissivel(d, p);

        if (p.Automatico) {
            Vendas::TUnidadeTrabalho u(*FConexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
            // A 704 run looks only for an earlier 704 correction, any other run for a correction
            // of any kind. A document whose totals were corrected and which is then rejected with
            // 704 still gets one re-dating; one that was re-dated and then rejected for its totals
            // goes to a person.
            const bool anterior =
                d.CStat == 704
                    ? u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_CORRECAO where ID_DOCUMENTO = :D "
                                                "and CSTAT_REJEICAO = 704"),
                                 {{"D", d.ID}})
                          .has_value()
                    : u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_CORRECAO where ID_DOCUMENTO = :D"),
                                 {{"D", d.ID}})
                          .has_value();
            // Ends the read transaction before the release below writes through the same
            // connection.
            u.Desfazer();
            if (anterior) {
                resultado = {ctInconclusiva, QStringLiteral("A correcao anterior nao resolveu a rejeicao. Confira "
                                                            "os totais na manutencao da NFC-e.")};
                liberar(resultado.Mensagem, 0, true, false);
                return resultado;
            }
        }
        // A history of duplicity means that the key may be known to the authority in another form,
        // so it has to be reconciled before the XML changes.
        if (FFiscal->TemDuplicidade(d.ID))
            throw EDocumentoFiscal(QStringLiteral("Historico exige reconciliacao antes de corrigir"));

        const QString consulta = NovoIdentificadorFiscal();
        try {
            // The attempt is journaled before the gateway is called, so a crash during the call
            // still leaves a trace of the query. Its ID later ties the audit row to the answer
            // that justified the correction.
            if (!FFiscal->IniciarTentativa(reserva, d.ID, consulta, AcaoConsultar))
                throw EDocumentoFiscal(QStringLiteral("Consulta de correcao ja iniciada"));
        } catch (const EComunicacaoFiscalAdiada& e) {
            // A postponed communication is not a failure: the row goes back to the queue for the
            // requested number of seconds, without intervention.
            liberar(e.Mensagem(), e.Segundos(), false, false);
            resultado.Mensagem = e.Mensagem();
            return resultado;
        }
        PontoFalha("correcao.totais.consulta_iniciada");
        TRetornoFiscal r;
        try {
            r = FGateway->Consultar(d);
        } catch (const std::exception& e) {
            // A failed query proves nothing: journaled as an unknown answer.
            r = TRetornoFiscal{};
            r.Tipo = rfDesconhecido;
            r.Chave = d.Chave;
            r.Mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        PontoFalha("correcao.totais.consulta_respondida");
        if (!r.Chave.isEmpty() && r.Chave != d.Chave) {
            // The journal takes no answer of another key; it is kept as an
            // unknown outcome of this document, which proves nothing.
            TRetornoFiscal registrado = r;
            registrado.Tipo = rfDesconhecido;
            registrado.Chave.clear();
            registrado.Protocolo.clear();
            registrado.Mensagem = QStringLiteral("Consulta respondeu outra chave %1: %2").arg(r.Chave, r.Mensagem);
            FFiscal->ConcluirTentativa(reserva, consulta, registrado);
        } else {
            FFiscal->ConcluirTentativa(reserva, consulta, r);
        }

        // The row is released as due at once, so the normal processing can complete the
        // authorisation with the XML as it was.
        if (r.Tipo == rfAutorizado) {
            liberar(QStringLiteral("Autorizacao confirmada; retomar processamento fiscal normal"), 0, false, false);
            return {ctAutorizada, QStringLiteral("SEFAZ confirmou autorizacao. Nenhuma correcao aplicada; a pendencia "
                                                 "segue seu processamento.")};
        }
        // Every part must hold. A 217 with a body, the same key, HTTP 200 and internal code 0 is
        // proof; the same answer with HTTP 500 or without a key is not. HTTP 0 is accepted like
        // 200. A failed query arrives here as unknown and therefore never counts.
        const bool provado = r.Tipo == rfNaoLocalizado && r.CStat == 217 && !r.FalhaComunicacao &&
                             !r.XML.isEmpty() && r.Chave == d.Chave && (r.CodigoHTTP == 0 || r.CodigoHTTP == 200) &&
                             r.CodigoInterno == 0 && (!ExigeConfirmacao217(d, p) || ConfirmarConsulta217(d, r));
        if (!provado) {
            resultado = {ctInconclusiva, QStringLiteral("Consulta inconclusiva. XML preservado e rejeicao mantida; "
                                                        "nenhuma correcao aplicada. ") +
                                             r.Mensagem};
            // The row goes to intervention, since repeating the same query unattended would not
            // settle the matter.
            liberar(resultado.Mensagem, 0, true, false);
            return resultado;
        }

        // The sale is read again after the query, so the total given to the preparation is the
        // current one of a sale that still validates as concluded.
        const Vendas::TVenda venda(FVendas->Recuperar(p.IDVenda));
        venda.ValidarConclusao();
        const TXMLPreparadoFiscal preparado = FPreparar(d, venda.Total());

        TPedidoCorrecaoXMLFiscal auditoria;
        auditoria.ID = p.ID;
        auditoria.IDDocumento = d.ID;
        // The audit row joins the query that proved the absence, the XML before and after, the
        // operator and the rejection, so that the change can be reconstructed later.
        auditoria.IDConsulta = consulta;
        auditoria.Chave = preparado.Chave;
        auditoria.Motivo = motivo;
        auditoria.XMLAnterior = d.XMLPreparado;
        auditoria.XMLCorrigido = preparado.XML;
        auditoria.Operador = p.Operador;
        auditoria.StatusRejeicao = d.CStat;
        auditoria.ItemClassificacao = p.ClassificacaoConferida.ItemClassificacao;
        // Only the 704 correction moves the emission date. The new date is derived by comparing
        // both XMLs with the program's clock; for other rejections the field keeps its default.
        if (d.CStat == 704)
            auditoria.NovaEmissao = ConferirRegularizacaoData(d.XMLPreparado, preparado.XML, Kestro::Relogio::Agora());
        // Recording comes before the release, so the queue cannot pick up the row while it still
        // has the rejected XML. If the process dies between the two, a repeat of the request finds
        // the record and JaRegistrada frees the row.
        FRegistro->RegistrarCorrecaoXML(reserva, auditoria);
        PontoFalha("correcao.totais.registrada");

        liberar(QStringLiteral("Correcao auditada; XML preparado para fluxo fiscal"), 0, false, false);
        resultado.Situacao = ctCorrigida;
        // For offline documents the next step depends on whether the contingency print was
        // confirmed: if it was, the corrected DANFE follows the authorisation, otherwise the user
        // must check the first delivery.
        if (d.TipoEmissao != TipoEmissaoOffline)
            resultado.Mensagem = QStringLiteral("Correcao gravada. A nota permanece na fila de envio.");
        else if (d.ImpressaoOfflineConfirmadaEm.isValid())
            resultado.Mensagem = QStringLiteral(
                "Correcao gravada. A nota segue para autorizacao e depois sera impresso o DANFE corrigido.");
        else
            resultado.Mensagem =
                QStringLiteral("Correcao gravada. Confira a entrega inicial da contingencia antes do reenvio.");
        return resultado;
    } catch (...) {
        // The prefix marks requests whose ID came from an automatic regularisation worker. Their
        // row is blocked as well as sent to intervention, while other requests only go to
        // intervention.
        const bool autoreg = p.ID.startsWith(QStringLiteral("AUTOREG-"));
        try {
            liberar(autoreg ? QStringLiteral("Correcao interrompida. Consulte a manutencao de NFC-e.")
                            : QStringLiteral("Correcao interrompida. Confira os totais e os pagamentos na manutencao "
                                             "da NFC-e."),
                    0, true, autoreg);
        } catch (const std::exception& e) {
            // A failure to release is logged and swallowed here, so that the rethrow below still
            // passes on the original error.
            RegistrarFalhaRecuperacao(QStringLiteral("Liberacao da reserva de correcao de totais"), e);
        }
        throw;
    }
}

TResultadoEtapaEmissaoFila RegularizarDataFiscalFila(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                     TKacNFe& componente,
                                                     const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                     const std::shared_ptr<IGatewayNFCe>& gateway,
                                                     TEmissaoVendaFireDAC& emissao, const QString& venda,
                                                     const QString& trabalhador, int operador) {
    TResultadoEtapaEmissaoFila etapa;
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    QList<BancoDados::TRegistro> documentos;
    {
        Vendas::TUnidadeTrabalho u(*conexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
        // Two rows are enough to tell a single document from an ambiguous case. Documents that
        // another one names as its original are left out, as they have already been replaced.
        documentos = u.Linhas(
            QStringLiteral("select first 2 D.ID, V.ID_OPERADOR from TB_PDV_FISCAL_DOCUMENTO D join "
                           "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = "
                           "P.ID_VENDA where P.ID_VENDA = :V and D.ESTADO = 'REJEITADO' and D.CSTAT = 704 and not "
                           "exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID)"),
            {{"V", venda}});
    }
    // The step stays unhandled, so the queue carries on with the sale as usual.
    if (documentos.isEmpty())
        return etapa;
    if (documentos.size() > 1)
        throw EDocumentoFiscal(QStringLiteral("Documento 704 ambiguo"));

    // The queue's own runs carry no operator; the audit names the sale's.
    const TResultadoCorrecaoTotaisNFCe r = CorrigirAutomaticamente(
        conexao, vendas, gateway,
        [&componente](const TDocumentoFiscal& d, Currency total) {
            return PrepararRegularizacaoData704(&componente, d, total);
        },
        trabalhador.startsWith(QStringLiteral("AUTOREG-")) ? trabalhador : NovoIdentificadorFiscal(), venda,
        documentos.first().Texto("ID"),
        QStringLiteral("Regularizacao automatica 704: data fiscal atual apos consulta SEFAZ"),
        operador > 0 ? operador : documentos.first().Inteiro("ID_OPERADOR"), etapa.Resultado);
    // Both outcomes go on to emission, and its result replaces the provisional intervention. The
    // last argument is true only when the authority already had the authorisation, and false after
    // a correction.
    if (r.Situacao == ctCorrigida || r.Situacao == ctAutorizada)
        etapa.Resultado = emissao.Executar(venda, trabalhador, r.Situacao == ctAutorizada);
    // Once a document was found the step counts as handled, even when the correction was refused,
    // busy or inconclusive.
    etapa.Tratada = true;
    return etapa;
}

TResultadoEtapaEmissaoFila RecalcularTotaisFila(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                TKacNFe& componente,
                                                const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                                                const std::shared_ptr<IGatewayNFCe>& gateway, const QString& venda) {
    TResultadoEtapaEmissaoFila etapa;
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    std::optional<BancoDados::TRegistro> d;
    {
        Vendas::TUnidadeTrabalho u(*conexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
        // Excluding documents that have a correction limits this step to one attempt per document.
        // The order puts emission type 1 before 9, then goes by ID.
        d = u.Registro(
            QStringLiteral("select first 1 D.ID, D.CSTAT, V.ID_OPERADOR from TB_PDV_FISCAL_DOCUMENTO D join "
                           "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = "
                           "P.ID_VENDA where P.ID_VENDA = :V and D.ESTADO = 'REJEITADO' and not exists (select 1 from "
                           "TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID) and not exists (select 1 from "
                           "TB_PDV_FISCAL_CORRECAO C where C.ID_DOCUMENTO = D.ID) order by D.TP_EMISSAO, D.ID"),
            {{"V", venda}});
    }
    // Only the first document is looked at: if its status is missing or is no totals rejection,
    // the step ends without trying the next one. The null test precedes the numeric read.
    if (!d || d->Nulo("CSTAT") || !RejeicaoDeSomatorio(d->Inteiro("CSTAT")))
        return etapa;
    const TResultadoCorrecaoTotaisNFCe r = CorrigirAutomaticamente(
        conexao, vendas, gateway,
        [&componente](const TDocumentoFiscal& documento, Currency total) {
            return PrepararCorrecaoTotaisXML(&componente, documento, total);
        },
        NovoIdentificadorFiscal(), venda, d->Texto("ID"),
        QStringLiteral("Fila fiscal: recalculo automatico dos totais do XML"), d->Inteiro("ID_OPERADOR"),
        etapa.Resultado);
    etapa.Tratada = r.Situacao == ctOcupada || r.Situacao == ctInconclusiva;
    // Clears the intervention that the shared helper filled in, so that a corrected or authorised
    // document is not reported as needing a person.
    if (!etapa.Tratada)
        etapa.Resultado = {};
    return etapa;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
