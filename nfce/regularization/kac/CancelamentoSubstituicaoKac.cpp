/*
 * Builds, signs, checks, sends and queries the event that cancels an NFC-e in favour of the
 * offline one that replaced it. Preparation validates the stored data, fills the component's event
 * batch and signs the generated XML. Sending and querying both start by proving the prepared XML
 * against the same data, and both read replies through one interpreter. The component passed in is
 * shared state: building and checking each clear its event list first, and a successful check
 * leaves the proved event loaded.
 */
#include "nfce/regularization/kac/CancelamentoSubstituicaoKac.h"

#include <cmath>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"
#include "nfce/regularization/kac/internal/ComponenteRegularizacao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

QString MontarEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& d,
                                             const QString& aplicativo) {
    // New() below appends to the batch, so an event left from an earlier run would travel together
    // with this one.
    LimparEventosComponente(nfe);
    if (d.IDOriginal.isEmpty() || d.IDSubstituta.isEmpty() || d.IDOriginal == d.IDSubstituta ||
        d.TipoEvento != TipoEventoCancelamentoSubstituicao || d.Sequencia != 1 || !d.DataEvento.isValid() ||
        (d.Ambiente != 1 && d.Ambiente != 2) || d.CNPJ.size() != 14 || !NFe::EhSomenteDigitos(d.CNPJ))
        throw EPreparacaoNFCe(QStringLiteral("Identidade do cancelamento por substituicao invalida"));
    const QString& o = d.ChaveOriginal;
    const QString& s = d.ChaveSubstituta;
    // The sizes are tested first, which makes the fixed positions below valid. Counting from 0,
    // digits 0-1 are the state, 6-19 the CNPJ, 20-21 the model and 34 the emission type. The
    // original must have type 1 (normal) and the substitute type 9 (offline), with the same state
    // and issuer.
    if (o.size() != 44 || s.size() != 44 || !NFe::EhSomenteDigitos(o) || !NFe::EhSomenteDigitos(s) || !ValidarChave(o) || !ValidarChave(s) ||
        o.mid(6, 14) != d.CNPJ || s.mid(6, 14) != d.CNPJ || o.mid(20, 2) != u"65" || s.mid(20, 2) != u"65" ||
        o[34] != u'1' || s[34] != u'9' || o.left(2) != s.left(2))
        throw EPreparacaoNFCe(
            QStringLiteral("Chaves nao representam original normal e substituta NFC-e offline do emitente"));
    // The minimum of 15 counts the trimmed justification, but the maximum of 255 counts it as
    // given, because the untrimmed text is what goes into the event.
    if ((d.ProtocoloOriginal.size() != 15 && d.ProtocoloOriginal.size() != 17) || !NFe::EhSomenteDigitos(d.ProtocoloOriginal) ||
        d.Justificativa.trimmed().size() < 15 || d.Justificativa.size() >= 256 || aplicativo.trimmed().isEmpty() ||
        aplicativo.size() > 20)
        throw EPreparacaoNFCe(QStringLiteral("Protocolo, justificativa ou versao do cancelamento invalidos"));
    // The event takes its environment from the component's configuration and not from the stored
    // data, so the two must agree before anything is built.
    if (AmbienteDoComponente(nfe) != d.Ambiente)
        throw EPreparacaoNFCe(QStringLiteral("Ambiente configurado diverge do cancelamento persistido"));
    TEventoNFe& lote = nfe.EventoNFe();
    lote.idLote = 1;
    lote.Versao = QStringLiteral("1.00");
    lote.TimeZoneConf = nfe.Configuracoes().WebServices().TimeZoneConf;
    TInfEvento& ev = lote.Evento.New().InfEvento;
    // The first two digits of the key, such as 35 for São Paulo, serve both as the receiving body
    // and as the author body.
    const int orgao = o.left(2).toInt();
    ev.SetcOrgao(orgao);
    ev.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    ev.CNPJ = d.CNPJ;
    ev.chNFe = o;
    ev.dhEvento = d.DataEvento;
    ev.tpEvento = teCancSubst;
    ev.nSeqEvento = d.Sequencia;
    ev.versaoEvento = QStringLiteral("1.00");
    ev.detEvento.cOrgaoAutor = orgao;
    ev.detEvento.verAplic = aplicativo;
    ev.detEvento.nProt = d.ProtocoloOriginal;
    ev.detEvento.xJust = d.Justificativa;
    ev.detEvento.chNFeRef = s;
    lote.GerarXml();
    // Alerts from the generation count as failure: the half-accepted event is removed from the
    // component and the alerts are raised as one message.
    if (!lote.ListaDeAlertas.isEmpty()) {
        const QString alertas = lote.ListaDeAlertas.join(QStringLiteral("; "));
        LimparEventosComponente(nfe);
        throw EPreparacaoNFCe(alertas);
    }
    return lote.XmlEnvio;
}

QString PrepararEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& d,
                                               const QString& aplicativo) {
    // Arguments are evaluated before the call, so invalid data throws before any signing starts.
    return AssinarEnvelopeEvento(nfe, MontarEventoCancelamentoSubstituicao(nfe, d, aplicativo), schCancSubst);
}

void ConferirEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& d) {
    LimparEventosComponente(nfe);
    try {
        if (d.XMLPreparado.isEmpty() || (d.Ambiente != 1 && d.Ambiente != 2) || d.Ambiente != AmbienteDoComponente(nfe) ||
            d.TipoEvento != TipoEventoCancelamentoSubstituicao || d.Sequencia != 1)
            throw EPreparacaoNFCe(QStringLiteral("Identidade ou ambiente do cancelamento invalido"));
        TEventoNFe& lote = nfe.EventoNFe();
        // Exactly one event is required, since the comparison below looks only at the first and a
        // second would go unnoticed.
        if (!lote.LerXMLFromString(d.XMLPreparado) || lote.Evento.Count() != 1)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado nao contem um unico evento"));
        const TInfEvento& ev = lote.Evento[0].InfEvento;
        // A gap of up to 1000 ms is tolerated: a stored 10:30:15.999 still matches 10:30:15 in the
        // XML, while a gap of 1001 ms is refused.
        const qint64 diferenca = std::llabs(ev.dhEvento.toMSecsSinceEpoch() - d.DataEvento.toMSecsSinceEpoch());
        if (ev.chNFe != d.ChaveOriginal || ev.tpEvento != teCancSubst || ev.nSeqEvento != d.Sequencia ||
            AmbienteNumerico(ev.tpAmb) != d.Ambiente || ev.CNPJ != d.CNPJ || !ev.dhEvento.isValid() || diferenca > 1000 ||
            ev.detEvento.chNFeRef != d.ChaveSubstituta || ev.detEvento.nProt != d.ProtocoloOriginal ||
            ev.detEvento.xJust != d.Justificativa)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado diverge da solicitacao persistida"));
        // Signature and schema are checked on the stored text itself, the same text that is later
        // sent, and not on XML generated again from the parsed event.
        ConferirAssinaturaEvento(nfe, d.XMLPreparado);
        QString erro;
        if (!nfe.SSL().Validar(d.XMLPreparado.toUtf8(), ArquivoSchemaEnvelopeEvento(nfe), erro))
            throw EPreparacaoNFCe(erro);
        // These two settings stay on the component after the return, whatever model and emission
        // form it had before.
        nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
        nfe.Configuracoes().Geral().FormaEmissao = teNormal;
    } catch (const std::exception& e) {
        // A refused event must not stay loaded in the component. Preparation failures go on
        // unchanged and other standard exceptions are turned into EPreparacaoNFCe, so callers have
        // one class to handle.
        LimparEventosComponente(nfe);
        if (dynamic_cast<const EPreparacaoNFCe*>(&e))
            throw;
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
    // The routing of the send reads the event list: keep the proved event.
    (void)nfe.EventoNFe().LerXMLFromString(d.XMLPreparado);
}

TRetornoCancelamentoSubstituicao InterpretarRetornoCancelamentoSubstituicao(const TDadosCancelamentoSubstituicao& d,
                                                                            const QString& xml, bool consulta) {
    // Data that does not describe this event gives a default result carrying only the raw XML,
    // instead of an exception, so the reply text is not lost.
    if (d.TipoEvento != TipoEventoCancelamentoSubstituicao || d.Sequencia != 1 || (d.Ambiente != 1 && d.Ambiente != 2)) {
        TRetornoCancelamentoSubstituicao r;
        r.XML = xml;
        return r;
    }
    return LerRetornoEvento(xml, consulta,
                            {d.ChaveOriginal, teCancSubst, TipoEventoCancelamentoSubstituicao, d.Sequencia, d.Ambiente,
                             [&](const TInfEvento& ev) {
                                 // The substitute's key is compared as well, so an event that
                                 // cancels the same original in favour of another document is not
                                 // taken for this one.
                                 return ev.chNFe == d.ChaveOriginal && ev.tpEvento == teCancSubst &&
                                        ev.nSeqEvento == d.Sequencia && ev.detEvento.chNFeRef == d.ChaveSubstituta;
                             }});
}

TRetornoCancelamentoSubstituicao TransmitirEventoCancelamentoSubstituicao(TKacNFe& nfe,
                                                                          const TDadosCancelamentoSubstituicao& d) {
    // Throws before anything is sent when the stored XML no longer matches its data, and leaves
    // the event list loaded for the send.
    ConferirEventoCancelamentoSubstituicao(nfe, d);
    return EnviarEventoPersistido(nfe, d.XMLPreparado, [&](const QString& xml, bool consulta) {
        return InterpretarRetornoCancelamentoSubstituicao(d, xml, consulta);
    });
}

TRetornoCancelamentoSubstituicao ConsultarEventoCancelamentoSubstituicao(TKacNFe& nfe,
                                                                         const TDadosCancelamentoSubstituicao& d) {
    ConferirEventoCancelamentoSubstituicao(nfe, d);
    // The query is by the original's key and may bring back other events; the interpreter ties
    // each reply to this request.
    const TConsultaEventos c = ConsultarEventosDaChave(nfe, d.ChaveOriginal, [&](const QString& xml, bool consulta) {
        return InterpretarRetornoCancelamentoSubstituicao(d, xml, consulta);
    });
    // The first confirmed event wins; without one the general reply is returned, which also keeps
    // front() off an empty list.
    return c.Confirmados.isEmpty() ? c.Resposta : c.Confirmados.front();
}

} // namespace Kestro::PDV::Fiscal
