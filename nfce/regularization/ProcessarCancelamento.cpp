/*
 * Carries a replaced original through its cancellation and prepares voiding XML ahead of its
 * sending. RegularizarCancelamentoSubstituicao moves the stored request from creation to prepared
 * XML, then hands it to TProcessarCancelamento::Executar, which takes the lease, records an
 * attempt, calls the gateway and stores the answer. The stored state chooses the next action, so a
 * later call resumes where an earlier one stopped. The attempt must be recorded before the network
 * call and closed before the pendency is released or concluded. PrepararInutilizacaoPendente
 * stands apart: it takes no lease and guards its failure update with the reservation version it
 * read earlier.
 */
#include "nfce/regularization/ProcessarCancelamento.h"

#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/queue/DecisoesNumeracao.h"
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/internal/Regularizacao.h"

namespace Kestro::PDV::Fiscal {

namespace EC = EstadoCancelamentoSubstituicao;
namespace ED = EstadoDocumentoFiscal;

TProcessarCancelamento::TProcessarCancelamento(std::shared_ptr<IArmazenamentoFiscal> fiscal,
                                               std::shared_ptr<IArmazenamentoTentativasCancelamento> tentativas,
                                               std::shared_ptr<IGatewayCancelamentoSubstituicao> gateway,
                                               std::function<QString()> gerarIdentidade)
    : FFiscal(std::move(fiscal)), FTentativas(std::move(tentativas)), FGateway(std::move(gateway)),
      FGerarIdentidade(std::move(gerarIdentidade)) {
    // The members are tested rather than the parameters, which have already been moved from and
    // would look empty here.
    if (!FFiscal || !FTentativas || !FGateway || !FGerarIdentidade)
        throw EArgumentNilException(QStringLiteral("Dependencias do cancelamento"));
}

TResultadoProcessamentoCancelamento TProcessarCancelamento::Executar(const QString& pendencia, const QString& original,
                                                                     const QString& trabalhador, bool somenteConsulta) {
    TResultadoProcessamentoCancelamento resultado;
    TReservaFiscal reserva;
    // Without the lease the default result goes back, which is scOcupado with an empty message,
    // and nothing has to be released.
    if (!FFiscal->TentarReservar(pendencia, trabalhador, SegundosReserva, reserva))
        return resultado;
    // Tells the last handler whether an attempt is on record. Before that point a failure asks for
    // intervention; after it the outcome may be open, so the pendency is retried.
    bool iniciada = false;
    try {
        const TDadosCancelamentoSubstituicao dados = FTentativas->Carregar(original);
        // The request is loaded by original and the lease by pendency, so this ties the two
        // together. An empty IDOriginal means that no request was found.
        if (dados.IDOriginal.isEmpty() || dados.IDPendencia != reserva.IDPendencia)
            throw EDocumentoFiscal(QStringLiteral("Solicitacao nao pertence a pendencia reservada"));
        // An earlier step may have stored the confirmation and stopped before concluding the
        // pendency. Only that last part is done here, with no new attempt and no network call.
        if (dados.Estado == EC::Confirmado) {
            FFiscal->ConcluirPendencia(reserva);
            resultado.Situacao = scConfirmado;
            return resultado;
        }
        // A prepared event has not been sent, so there is nothing to query, and a query-only call
        // may not send it. The row is released for 30 seconds without intervention.
        if (dados.Estado == EC::Preparado && somenteConsulta) {
            resultado = {scAguardando, QStringLiteral("Cancelamento preparado. Aguardando envio automatico.")};
            FFiscal->Liberar(reserva, resultado.Mensagem, 30, false, false);
            return resultado;
        }
        QString acao;
        if (dados.Estado == EC::Preparado) {
            acao = AcaoCancelar;
        } else if (dados.Estado == EC::Transmitindo || dados.Estado == EC::Desconhecido) {
            // An undecided send is settled by a query; the journal's proof
            // that it never arrived lets the same event out again.
            const TReenvioCancelamento reenvio = FTentativas->Reenvio(reserva, original);
            // Once the sends are used up, neither a query nor a resend follows. The release
            // carries interval 0 and the intervention flag, so the pendency is left to a person.
            if (reenvio == rcnEsgotado) {
                resultado = {scIntervencao,
                             QStringLiteral("Cancelamento por substituicao (110112) enviado %1 vezes sem registro na "
                                            "SEFAZ: a NFC-e original segue autorizada sem o evento. Confira a nota "
                                            "original na manutencao da NFC-e; o prazo do evento e de 168 horas da "
                                            "autorizacao.")
                                 .arg(EnviosCancelamentoSubstituicao)};
                FFiscal->Liberar(reserva, resultado.Mensagem, 0, true, false);
                return resultado;
            }
            // Resending needs both the journal's consent and a call that may send. For example,
            // rcnReenviar with somenteConsulta true still gives AcaoConsultar, as does any other
            // answer that reaches this line.
            acao = reenvio == rcnReenviar && !somenteConsulta ? AcaoCancelar : AcaoConsultar;
        } else {
            throw EDocumentoFiscal(QStringLiteral("Solicitacao nao permite envio ou consulta automatica"));
        }
        // Validation comes before the attempt is recorded. If it throws, iniciada is still false,
        // the journal gains no attempt and the pendency goes to intervention.
        FGateway->ValidarCancelamento(dados);
        const QString tentativa = FGerarIdentidade();
        // The attempt is stored before anything goes out, so a stop during transmission leaves it
        // on record. A refusal by Iniciar ends the step before the gateway is called.
        if (!FTentativas->Iniciar(reserva, original, tentativa, acao))
            throw EDocumentoFiscal(QStringLiteral("Tentativa ja iniciada"));
        iniciada = true;
        PontoFalha("substituicao.tentativa_gravada");
        TRetornoCancelamentoSubstituicao retorno;
        // A gateway exception becomes an answer instead of leaving the method, so the attempt
        // opened above still gets closed. Partial data is dropped by resetting retorno.
        try {
            retorno = acao == AcaoCancelar ? FGateway->TransmitirCancelamento(dados)
                                           : FGateway->ConsultarCancelamento(dados);
        } catch (const std::exception& e) {
            retorno = {};
            retorno.Mensagem = TextoFalha(e);
            // A preparation failure proves that nothing left only when the action was a send.
            // During a query it says nothing about the earlier send, so the type keeps its
            // default.
            if (acao == AcaoCancelar && dynamic_cast<const EPreparacaoNFCe*>(&e))
                retorno.Tipo = rcNaoEnviado;
        }
        PontoFalha("substituicao.retorno_recebido");
        // The journal is closed first and the pendency changed afterwards. If the conclusion below
        // fails, the next step finds the stored outcome and does not have to send again.
        FTentativas->Concluir(reserva, tentativa, retorno);
        resultado.Mensagem = retorno.Mensagem;
        switch (retorno.Tipo) {
        case rcConfirmado:
            FFiscal->ConcluirPendencia(reserva);
            resultado.Situacao = scConfirmado;
            break;
        case rcRejeitado:
        case rcNaoEnviado:
            // A rejection and an unsent event end alike: interval 0 and intervention, with no
            // timed retry.
            FFiscal->Liberar(reserva, retorno.Mensagem, 0, true, false);
            resultado.Situacao = scIntervencao;
            break;
        case rcDesconhecido:
            // The event may have been registered, so the pendency returns in 30 seconds without
            // intervention and a later step consults Reenvio before acting.
            FFiscal->Liberar(reserva, QStringLiteral("Cancelamento incerto; consultar evento. ") + retorno.Mensagem,
                             30, false, false);
            resultado.Situacao = scAguardando;
            break;
        }
        return resultado;
    } catch (const EReservaFiscal&) {
        // A lease error passes through with no release, unlike the failures handled below.
        throw;
    } catch (const std::exception& e) {
        const QString motivo = MensagemExcecao(e);
        // The original exception is kept and raised again after the release. With iniciada false
        // the release asks for intervention; with it true the row waits 30 seconds and the open
        // attempt is settled later.
        LiberarERelancar(
            std::current_exception(), [&] { FFiscal->Liberar(reserva, motivo, 30, !iniciada, false); },
            QStringLiteral(" | Falha ao liberar a reserva do cancelamento: "));
    }
}

bool RegularizarCancelamentoSubstituicao(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                         const std::shared_ptr<IArmazenamentoFiscal>& fiscal,
                                         const std::shared_ptr<IGatewayNFCe>& gateway,
                                         TResultadoProcessamentoNFCe& resultado, bool somenteConsulta,
                                         const QString& trabalhador, const TDocumentoFiscal& documento) {
    // The capability is discovered by cast. A gateway without it makes the function return false,
    // so the caller goes on as if the case did not apply.
    const auto cancelamento = std::dynamic_pointer_cast<IGatewayCancelamentoSubstituicao>(gateway);
    if (documento.Estado != ED::Autorizado || documento.IDOriginal.isEmpty() || !cancelamento)
        return false;
    const TDocumentoFiscal original = fiscal->CarregarDocumento(documento.IDOriginal);
    if (original.IDPendencia != documento.IDPendencia)
        throw EDocumentoFiscal(QStringLiteral("Original pertence a outra pendencia"));
    resultado = {};
    // Intervention is the starting answer. The early returns below that set just a message rely on
    // it, and so does the scIntervencao case at the end.
    resultado.Situacao = pnIntervencao;
    resultado.IDDocumento = documento.ID;
    resultado.Encaminhamento = efIntervencao;
    if (original.Estado == ED::Transmitindo || original.Estado == ED::Desconhecido) {
        // Only a pendency parked in INTERVENCAO is moved, to become due again in 30 seconds. In
        // another state the update matches no row, yet the result is still to wait and query.
        ExecutarAvulso(*conexao,
                       QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                                      "dateadd(30 second to current_timestamp), ULTIMO_ERRO = 'Substituta autorizada. "
                                      "Consultar nota original antes de regularizar.' where ID = :P and ESTADO = "
                                      "'INTERVENCAO'"),
                       {{"P", documento.IDPendencia}});
        resultado.Situacao = pnAguardandoConsulta;
        resultado.Encaminhamento = efConsultar;
        resultado.Mensagem = QStringLiteral("Substituta autorizada. Nota original aguardando consulta.");
        return true;
    }
    TCancelamentoSubstituicaoFireDAC pedidos(conexao);
    TDadosCancelamentoSubstituicao dados = pedidos.Carregar(original.ID);
    if (dados.IDOriginal.isEmpty()) {
        // No request exists yet. The state is read in a short transaction, committed before
        // anything is created, and a pendency in PROCESSANDO is left alone by returning false.
        BancoDados::TTransacao t = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        const QString estado =
            t.ConsultarValor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", documento.IDPendencia}})
                .ComoTexto();
        t.Confirmar();
        if (estado == u"PROCESSANDO")
            return false;
        // Solicitar runs only if the original is Autorizado, because the test short-circuits.
        // Either failure returns true with the intervention result set above.
        if (original.Estado != ED::Autorizado || !pedidos.Solicitar(documento.IDPendencia)) {
            resultado.Mensagem = QStringLiteral("Original exige analise antes da regularizacao.");
            return true;
        }
        dados = pedidos.Carregar(original.ID);
    }
    if (dados.Estado == EC::Solicitado) {
        const auto preparar = std::dynamic_pointer_cast<IPrepararCancelamentoSubstituicao>(gateway);
        if (!preparar) {
            resultado.Mensagem = QStringLiteral("Gateway nao oferece preparacao do cancelamento.");
            return true;
        }
        // The XML is produced and stored, then the request is read again, so the checks below use
        // the stored state rather than an assumed one.
        pedidos.GravarXML(original.ID, preparar->PrepararCancelamento(dados));
        dados = pedidos.Carregar(original.ID);
    }
    // These are the four states Executar can handle; it would throw on others. The state is added
    // to the message so that the person who analyses it sees where the request stopped.
    if (dados.Estado != EC::Preparado && dados.Estado != EC::Transmitindo && dados.Estado != EC::Desconhecido &&
        dados.Estado != EC::Confirmado) {
        resultado.Mensagem = QStringLiteral("Cancelamento exige analise: ") + dados.Estado;
        return true;
    }
    // Reopening must precede Executar, which has to reserve this same pendency and does nothing
    // when it cannot.
    ReabrirPendenciaRegularizacao(*conexao, documento.IDPendencia, somenteConsulta);
    TProcessarCancelamento processar(fiscal, std::make_shared<TTentativasCancelamentoFireDAC>(conexao), cancelamento,
                                     NovaIdentidadeRegularizacao);
    const TResultadoProcessamentoCancelamento r =
        processar.Executar(documento.IDPendencia, original.ID, trabalhador, somenteConsulta);
    resultado.Mensagem = r.Mensagem;
    switch (r.Situacao) {
    case scOcupado:
        resultado.Situacao = pnOcupada;
        resultado.Encaminhamento = efNenhum;
        break;
    case scConfirmado:
        resultado.Situacao = pnAutorizada;
        resultado.Encaminhamento = efImprimir;
        break;
    case scAguardando:
        resultado.Situacao = pnAguardandoConsulta;
        resultado.Encaminhamento = efConsultar;
        break;
    case scIntervencao:
        break;
    }
    return true;
}

void PrepararInutilizacaoPendente(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                  const std::shared_ptr<IGatewayNFCe>& gateway, const QString& idDocumento) {
    // The function opens its own transactions, and the XML is prepared between them with none
    // open. A caller's transaction would break both conditions.
    if (conexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Preparacao exige conexao sem transacao"));
    const TPedidoInutilizacaoNFCe decisao = CarregarDecisaoNumeracao(*conexao, idDocumento);
    const auto preparar = std::dynamic_pointer_cast<IPrepararInutilizacaoNFCe>(gateway);
    // A decision that already has its XML returns here, so calling again does not prepare it
    // twice. An unsuitable decision or gateway also ends quietly, without an error.
    if (decisao.IDOriginal.isEmpty() || decisao.Estado != EstadoDecisaoNumeracao::Pendente ||
        decisao.Acao != AcaoInutilizar || !decisao.XMLPreparado.isEmpty() || !preparar)
        return;
    BancoDados::TTransacao t = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const auto p = t.ConsultarRegistro(
        QStringLiteral("select ESTADO, VERSAO_RESERVA from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
        {{"P", decisao.IDPendencia}});
    t.Confirmar();
    if (!p || (p->Texto("ESTADO") != u"AGUARDANDO" && p->Texto("ESTADO") != u"INTERVENCAO"))
        return;
    // Kept for the failure update. If 7 is read here and the row stands at 8 when preparation
    // fails, the update matches nothing and the newer state survives.
    const int64_t versao = p->Inteiro64("VERSAO_RESERVA");
    try {
        GravarXMLInutilizacaoDecidida(*conexao, idDocumento, preparar->PrepararInutilizacao(decisao));
    } catch (const std::exception& e) {
        // The cut comes after the prefix is joined. The prefix has 31 characters, so at most 969
        // of the exception's own text are stored.
        const QString motivo = (QStringLiteral("Falha preparando inutilizacao: ") + MensagemExcecao(e)).left(1000);
        LiberarERelancar(
            std::current_exception(),
            [&] {
                // The failure is written only if the version is unchanged, the pendency is still
                // idle and the decision is still PENDENTE. Otherwise the row stays as it is and
                // the exception is raised all the same.
                ExecutarAvulso(*conexao,
                               QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'INTERVENCAO', "
                                              "P.ULTIMO_ERRO = :M where P.ID = :P and P.VERSAO_RESERVA = :V and "
                                              "P.ESTADO in ('AGUARDANDO', 'INTERVENCAO') and exists (select 1 from "
                                              "TB_PDV_REG_NUMERACAO R where R.ID_DOCUMENTO = :D and R.ESTADO = "
                                              "'PENDENTE')"),
                               {{"M", motivo}, {"P", decisao.IDPendencia}, {"V", versao}, {"D", idDocumento}});
            },
            QStringLiteral(" | Falha ao registrar a falha de preparo da inutilizacao: "));
    }
}

} // namespace Kestro::PDV::Fiscal
