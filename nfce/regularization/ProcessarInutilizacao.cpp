/*
 * Voids the number of a replaced original, after a query has shown that the number qualifies.
 * Executar works under the pendency's lease: it records and runs the query, weighs the answer as
 * proof, then records a send attempt tied to that query and transmits.
 * RegularizarInutilizacaoOriginal chooses the path from the stored numbering decision, settles a
 * waived one without the gateway and translates the outcome of Executar for the emission queue.
 * The proof is not carried between calls, so each send needs a fresh query in the same step.
 */
#include "nfce/regularization/ProcessarInutilizacao.h"

#include "foundation/core/PontoFalha.h"
#include "nfce/queue/DecisoesNumeracao.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/regularization/TentativasInutilizacaoFireDAC.h"
#include "nfce/regularization/internal/Regularizacao.h"

namespace Kestro::PDV::Fiscal {

namespace ED = EstadoDecisaoNumeracao;

TProcessarInutilizacao::TProcessarInutilizacao(std::shared_ptr<IArmazenamentoFiscal> fiscal,
                                               std::shared_ptr<IArmazenamentoInutilizacaoNFCe> armazenamento,
                                               std::shared_ptr<IGatewayNFCe> consulta,
                                               std::shared_ptr<IGatewayInutilizacaoNFCe> gateway,
                                               std::function<QString()> gerarIdentidade)
    : FFiscal(std::move(fiscal)), FArmazenamento(std::move(armazenamento)), FConsulta(std::move(consulta)),
      FGateway(std::move(gateway)), FGerarIdentidade(std::move(gerarIdentidade)) {
    // The check reads the members because the constructor's parameters were emptied by the moves
    // above. One missing dependency is enough to refuse the object.
    if (!FFiscal || !FArmazenamento || !FConsulta || !FGateway || !FGerarIdentidade)
        throw EArgumentNilException(QStringLiteral("Dependencias da inutilizacao"));
}

TResultadoProcessamentoInutilizacao TProcessarInutilizacao::Executar(const QString& pendencia, const QString& original,
                                                                     const QString& trabalhador, bool somenteConsulta) {
    TResultadoProcessamentoInutilizacao resultado;
    TReservaFiscal reserva;
    if (!FFiscal->TentarReservar(pendencia, trabalhador, SegundosReserva, reserva))
        return resultado;
    // Decides how an unexpected failure is released: intervention while false, a retry in 30
    // seconds once true.
    bool consultaIniciada = false;
    // Set once a release has been attempted, so that the handlers at the end do not release the
    // same reservation twice.
    bool liberada = false;
    const auto liberar = [&](const QString& motivo, int intervalo, bool intervencao) {
        // The flag is raised before the call. If Liberar itself throws, the outer handlers pass
        // that exception on instead of trying again.
        liberada = true;
        FFiscal->Liberar(reserva, motivo, intervalo, intervencao, false);
    };
    try {
        const TPedidoInutilizacaoNFCe pedido = FArmazenamento->Carregar(original);
        // The request was loaded by original, so it must be matched to the leased pendency, and
        // its decision must be to void. A failure here leads to intervention.
        if (pedido.IDOriginal.isEmpty() || pedido.IDPendencia != reserva.IDPendencia || pedido.Acao != AcaoInutilizar)
            throw EDocumentoFiscal(QStringLiteral("Pedido nao pertence a inutilizacao reservada"));
        QString acao;
        if (pedido.Estado == ED::Homologado) {
            // No query runs on this path. The flag is set so that a failure to conclude an
            // approved voiding is retried in 30 seconds instead of going to intervention.
            consultaIniciada = true;
            FFiscal->ConcluirPendencia(reserva);
            resultado.Situacao = siHomologada;
            return resultado;
        }
        // The action also changes what counts as proof below. A first send accepts one kind of
        // answer, while a repeat accepts a second, since an earlier send may have taken effect.
        if (pedido.Estado == ED::Preparado)
            acao = AcaoInutilizar;
        else if (pedido.Estado == ED::Transmitindo || pedido.Estado == ED::Desconhecido)
            acao = AcaoRepetir;
        else
            throw EDocumentoFiscal(QStringLiteral("Estado exige analise antes de inutilizar"));
        const TDocumentoFiscal documento = FFiscal->CarregarDocumento(original);
        // An authorised original cannot be voided. The exception comes before the query is
        // recorded, so the pendency goes to intervention.
        if (documento.Estado == EstadoDocumentoFiscal::Autorizado)
            throw EDocumentoFiscal(QStringLiteral("Original autorizada exige cancelamento, nao inutilizacao"));

        const QString idConsulta = FGerarIdentidade();
        // The query gets its own journal entry before it goes out. Its identity is used again
        // further down, when the send attempt is opened.
        if (!FFiscal->IniciarTentativa(reserva, original, idConsulta, AcaoConsultar))
            throw EDocumentoFiscal(QStringLiteral("Consulta ja iniciada"));
        consultaIniciada = true;
        TRetornoFiscal consulta;
        bool preparacaoNaConsulta = false;
        // A failed query is turned into an unknown answer for the same key, so the recorded
        // attempt can still be closed. Whether the failure was in local preparation is remembered
        // separately, as the answer does not carry it.
        try {
            consulta = FConsulta->Consultar(documento);
        } catch (const std::exception& e) {
            consulta = {};
            consulta.Tipo = rfDesconhecido;
            consulta.Chave = documento.Chave;
            consulta.Mensagem = TextoFalha(e);
            preparacaoNaConsulta = dynamic_cast<const EPreparacaoNFCe*>(&e) != nullptr;
        }
        FFiscal->ConcluirTentativa(reserva, idConsulta, consulta);

        // The original turned out to be authorised, so voiding is dropped. The pendency is
        // released for 30 seconds without intervention, leaving the cancellation route to a later
        // step.
        if (consulta.Tipo == rfAutorizado) {
            liberar(QStringLiteral("Original autorizada; encaminhar cancelamento por substituicao"), 30, false);
            resultado = {siAguardando, QStringLiteral("Original autorizada; inutilizacao superada.")};
            return resultado;
        }
        // Preparation and configuration failures go to a person with interval 0, and are tested
        // before the proof so that they are not treated as an ordinary inconclusive answer.
        if (preparacaoNaConsulta || FalhaConfiguracaoComunicacao(consulta.CodigoHTTP, consulta.CodigoInterno)) {
            liberar(consulta.Mensagem, 0, true);
            resultado = {siIntervencao, consulta.Mensagem};
            return resultado;
        }
        // All conditions must hold together. Not found with 217, the same key, an XML, no
        // protocol, HTTP 200 and internal code 0 is proof. A rejection with 206 is proof only when
        // repeating; on a first send it fails and leads to intervention. HTTP 0 is accepted like
        // 200.
        const bool prova = ((consulta.Tipo == rfNaoLocalizado && consulta.CStat == 217) ||
                            (acao == AcaoRepetir && consulta.Tipo == rfRejeitado && consulta.CStat == 206)) &&
                           consulta.Chave == pedido.ChaveOriginal && !consulta.XML.isEmpty() &&
                           consulta.Protocolo.isEmpty() && !consulta.FalhaComunicacao &&
                           (consulta.CodigoHTTP == 0 || consulta.CodigoHTTP == 200) && consulta.CodigoInterno == 0;
        if (!prova) {
            // A definite answer that is not proof needs a person, for example not found with 217
            // but for another key. An unknown answer, such as one made from a failed query, just
            // waits 30 seconds.
            const bool intervencao = consulta.Tipo == rfRejeitado || consulta.Tipo == rfNaoLocalizado;
            liberar(QStringLiteral("Consulta nao confirma elegibilidade para inutilizar: ") + consulta.Mensagem, 30,
                    intervencao);
            resultado = {intervencao ? siIntervencao : siAguardando, consulta.Mensagem};
            return resultado;
        }
        const auto historico = std::dynamic_pointer_cast<IHistoricoContingenciaFiscal>(FFiscal);
        // A store that does not offer the contingency history is refused in the same way as one
        // that reports a duplicate, because the absence of duplicates cannot be shown.
        if (!historico || historico->TemDuplicidade(original))
            throw EDocumentoFiscal(QStringLiteral("Historico nao permite inutilizar com seguranca"));
        // The query is already journaled, but a query-only call may not send. The later sending
        // call runs its own query again.
        if (somenteConsulta) {
            liberar(QStringLiteral("Consulta concluida. Inutilizacao aguarda envio automatico."), 30, false);
            resultado = {siAguardando, QString()};
            return resultado;
        }
        try {
            FGateway->ValidarInutilizacao(pedido);
        } catch (const std::exception& e) {
            // Released here because the outer handler would choose a timed retry, the query having
            // started. With liberada set, the rethrown exception passes through it unchanged.
            liberar(QStringLiteral("Falha local preparando envio: ") + MensagemExcecao(e), 0, true);
            throw;
        }
        const QString idTentativa = FGerarIdentidade();
        // Opening the attempt with idConsulta links the send to the query that justified it. It is
        // stored before transmission, so an interrupted send leaves a record.
        if (!FArmazenamento->Iniciar(reserva, original, idTentativa, acao, idConsulta))
            throw EDocumentoFiscal(QStringLiteral("Tentativa de inutilizacao ja iniciada"));
        PontoFalha("inutilizacao.tentativa_gravada");
        TRetornoInutilizacaoNFCe retorno;
        bool falhaPreparacao = false;
        try {
            retorno = FGateway->TransmitirInutilizacao(pedido);
        } catch (const std::exception& e) {
            retorno = {};
            retorno.Mensagem = TextoFalha(e);
            falhaPreparacao = dynamic_cast<const EPreparacaoNFCe*>(&e) != nullptr;
            // Only a first send can be declared unsent. When repeating, an earlier send may have
            // arrived, so a local failure now does not settle it, though falhaPreparacao still
            // forces intervention.
            if (falhaPreparacao && acao == AcaoInutilizar)
                retorno.Tipo = riNaoEnviado;
        }
        PontoFalha("inutilizacao.retorno_recebido");
        bool intervencaoForcada = false;
        try {
            FArmazenamento->Concluir(reserva, idTentativa, retorno);
        } catch (const EReservaFiscal&) {
            throw;
        } catch (const EDocumentoFiscal& e) {
            // Only a refused approval is downgraded; a refusal of another type is a real failure
            // and goes up.
            if (retorno.Tipo != riHomologado)
                throw;
            // An answer not coherent enough to count as a voiding stays open.
            retorno.Tipo = riDesconhecido;
            retorno.Mensagem = e.Mensagem();
            FArmazenamento->Concluir(reserva, idTentativa, retorno);
            // The downgraded answer is of unknown type, which alone would mean waiting. This flag
            // sends it to intervention instead.
            intervencaoForcada = true;
        }
        resultado.Mensagem = retorno.Mensagem;
        if (retorno.Tipo == riHomologado) {
            // Reached only after the journal has accepted the approval. If this fails, the next
            // step can finish from the stored Homologado state.
            FFiscal->ConcluirPendencia(reserva);
            resultado.Situacao = siHomologada;
            return resultado;
        }
        // Preparation failure, downgraded approval, rejection and unsent all need a person. What
        // remains is an undecided send, which waits 30 seconds and then goes out as a repeat.
        const bool intervencao = falhaPreparacao || intervencaoForcada || retorno.Tipo == riRejeitado ||
                                 retorno.Tipo == riNaoEnviado;
        liberar(QStringLiteral("Inutilizacao pendente: ") + retorno.Mensagem, 30, intervencao);
        resultado.Situacao = intervencao ? siIntervencao : siAguardando;
        return resultado;
    } catch (const EReservaFiscal&) {
        throw;
    } catch (const EComunicacaoFiscalAdiada& e) {
        // A postponed communication is not an error for the caller. The exception supplies its own
        // delay, so 45 from Segundos releases the row for 45 seconds and returns siAguardando.
        if (liberada)
            throw;
        liberar(e.Mensagem(), e.Segundos(), false);
        return {siAguardando, e.Mensagem()};
    } catch (const std::exception& e) {
        // A failure after the row was released (the local proof of the
        // stored XML) passes as it is.
        if (liberada)
            throw;
        const QString motivo = MensagemExcecao(e);
        // The reason is stored and the same exception raised again. Intervention is asked for only
        // if the failure came before the query was recorded.
        LiberarERelancar(
            std::current_exception(), [&] { liberar(motivo, 30, !consultaIniciada); },
            QStringLiteral(" | Falha ao liberar a reserva da inutilizacao: "));
    }
}

// Returns false, with resultado untouched, when this route does not apply, and true when resultado
// holds the outcome. A decision that names another pendency or substitute raises EDocumentoFiscal.
bool RegularizarInutilizacaoOriginal(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                     const std::shared_ptr<IArmazenamentoFiscal>& fiscal,
                                     const std::shared_ptr<IGatewayNFCe>& gateway, const TDocumentoFiscal& documento,
                                     const QString& trabalhador, bool somenteConsulta,
                                     TResultadoProcessamentoNFCe& resultado) {
    const auto inutilizacao = std::dynamic_pointer_cast<IGatewayInutilizacaoNFCe>(gateway);
    if (documento.IDOriginal.isEmpty() || documento.Estado != EstadoDocumentoFiscal::Autorizado || !inutilizacao)
        return false;
    const TPedidoInutilizacaoNFCe decisao = CarregarDecisaoNumeracao(*conexao, documento.IDOriginal);
    // A waiver counts only if the original is also Regularizado. The original is loaded last,
    // after the two cheaper tests on the decision have passed.
    if (decisao.Acao == AcaoDispensada && decisao.Estado == ED::Dispensada &&
        fiscal->CarregarDocumento(documento.IDOriginal).Estado == EstadoDocumentoFiscal::Regularizado) {
        if (decisao.IDPendencia != documento.IDPendencia || decisao.IDSubstituta != documento.ID)
            throw EDocumentoFiscal(QStringLiteral("Dispensa diverge da substituta autorizada"));
        resultado = {};
        resultado.IDDocumento = documento.ID;
        // Busy is set in advance, so a failed reservation can return at once with the right
        // answer.
        resultado.Situacao = pnOcupada;
        TReservaFiscal reserva;
        if (!fiscal->TentarReservar(documento.IDPendencia, trabalhador, 60, reserva))
            return true;
        try {
            // The gateway is not contacted, since the waiver already settles the number. What is
            // left is to conclude the pendency under a short lease of 60 seconds.
            fiscal->ConcluirPendencia(reserva);
        } catch (const std::exception& e) {
            const QString motivo = MensagemExcecao(e);
            LiberarERelancar(
                std::current_exception(), [&] { fiscal->Liberar(reserva, motivo, 30, false, false); },
                QStringLiteral(" | Falha ao liberar a reserva da regularizacao: "));
        }
        resultado.Situacao = pnAutorizada;
        resultado.Encaminhamento = efImprimir;
        resultado.Mensagem = QStringLiteral("Numeracao regularizada com dispensa de inutilizacao registrada.");
        return true;
    }
    // No decision, another action, a superseded one or one still Pendente leaves the case to the
    // caller. Pendente is the state in which PrepararInutilizacaoPendente still has XML to store.
    if (decisao.IDOriginal.isEmpty() || decisao.Acao != AcaoInutilizar || decisao.Estado == ED::Superada ||
        decisao.Estado == ED::Pendente)
        return false;
    if (decisao.IDPendencia != documento.IDPendencia || decisao.IDSubstituta != documento.ID)
        throw EDocumentoFiscal(QStringLiteral("Pedido de inutilizacao diverge da substituta autorizada"));
    if (somenteConsulta && decisao.Estado == ED::Rejeitado)
        return false;
    // Done before Executar, which must be able to reserve the pendency, and after the checks
    // above, so a diverging decision does not reopen anything.
    ReabrirPendenciaRegularizacao(*conexao, decisao.IDPendencia, somenteConsulta);
    // The same gateway object serves two roles here: through its general interface it queries the
    // original, and through the cast one it validates and transmits the voiding.
    TProcessarInutilizacao processar(fiscal, std::make_shared<TTentativasInutilizacaoFireDAC>(conexao), gateway,
                                     inutilizacao, NovaIdentidadeRegularizacao);
    const TResultadoProcessamentoInutilizacao r =
        processar.Executar(decisao.IDPendencia, decisao.IDOriginal, trabalhador, somenteConsulta);
    resultado = {};
    resultado.IDDocumento = documento.ID;
    resultado.Mensagem = r.Mensagem;
    switch (r.Situacao) {
    case siHomologada:
        resultado.Situacao = pnAutorizada;
        resultado.Encaminhamento = efImprimir;
        break;
    case siAguardando:
        resultado.Situacao = pnAguardandoConsulta;
        resultado.Encaminhamento = efConsultar;
        break;
    case siIntervencao:
        resultado.Situacao = pnIntervencao;
        resultado.Encaminhamento = efIntervencao;
        break;
    // No lease was obtained, so only the state is set and Encaminhamento keeps its default.
    case siOcupada:
        resultado.Situacao = pnOcupada;
        break;
    }
    return true;
}

} // namespace Kestro::PDV::Fiscal
