/*
 * Builds, signs, proves, sends and queries the cancellation event, and prints its receipt, through
 * one shared TKacNFe. The component's event list is the common state: steps clear and refill it,
 * so two operations on the same component must not interleave. Preparation checks the identity,
 * builds the envelope and signs it. Sending and querying first repeat the proof of the stored
 * envelope and read their answers through the same interpreter. Errors caught while building or
 * proving surface as EPreparacaoNFCe.
 */
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"

#include <cmath>

#include "foundation/commercial/ComercialModelos.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

bool Digitos(const QString& t) { return EhSomenteDigitos(t); }
// Maps the component's environment to the numbers a request stores: production is 1, anything else
// 2.
int Ambiente(TKacTipoAmbiente a) { return a == taProducao ? 1 : 2; }
int AmbienteDoComponente(TKacNFe& nfe) { return Ambiente(nfe.Configuracoes().WebServices().Ambiente); }


// Call it only from inside a catch block, since the bare throw rethrows the exception being
// handled and would terminate the program elsewhere. The event list is emptied first so that no
// half-built event stays in the component. An EPreparacaoNFCe passes unchanged; other exceptions
// are wrapped with their message.
[[noreturn]] void RelancarComoPreparacao(TKacNFe& nfe, const std::exception& e) {
    LimparEventosComponente(nfe);
    if (dynamic_cast<const EPreparacaoNFCe*>(&e))
        throw;
    throw EPreparacaoNFCe(MensagemExcecao(e));
}

// Ties the request to the component's configuration, because the environment and UF set there must
// be those the request was made for. It also leaves the event list empty, which the callers rely
// on before adding or loading their single event.
void ConferirComponenteCancelamento(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    LimparEventosComponente(nfe);
    ValidarIdentidadeCancelamentoNFCe(p);
    if (AmbienteDoComponente(nfe) != p.Ambiente ||
        nfe.Configuracoes().WebServices().UF().trimmed().toUpper() != p.UF.trimmed().toUpper())
        throw EPreparacaoNFCe(QStringLiteral("Componente diverge do contexto do cancelamento"));
}

} // namespace

void ValidarIdentidadeCancelamentoNFCe(const TPedidoCancelamentoNFCe& p) {
    if (p.ID.trimmed().isEmpty() || p.IDDocumento.trimmed().isEmpty() || p.Sequencia != 1 || !p.DataEvento.isValid() ||
        p.DataEvento.toMSecsSinceEpoch() <= 0 || (p.Ambiente != 1 && p.Ambiente != 2) || p.CNPJ.size() != 14 ||
        !Digitos(p.CNPJ))
        throw EPreparacaoNFCe(QStringLiteral("Identidade do cancelamento NFC-e invalida"));
    const QString& k = p.Chave;
    // The size test comes first because k[34] needs a full key. Counting from zero, 6 to 19 hold
    // the CNPJ, 20 and 21 the model (65), and 34 the emission form, 1 for normal or 9 for offline
    // contingency. The first two digits must map to the request's UF: a key starting with 35 needs
    // SP. An empty UF is refused whatever the lookup returns.
    if (k.size() != 44 || !Digitos(k) || !ValidarChave(k) || k.mid(6, 14) != p.CNPJ || k.mid(20, 2) != u"65" ||
        (k[34] != u'1' && k[34] != u'9') || CUFtoUF(k.left(2).toInt()) != p.UF.trimmed().toUpper() ||
        p.UF.trimmed().isEmpty())
        throw EPreparacaoNFCe(QStringLiteral("Chave nao representa NFC-e do estabelecimento"));
    if (p.ProtocoloAutorizacao.size() != 15 && p.ProtocoloAutorizacao.size() != 17)
        throw EPreparacaoNFCe(QStringLiteral("Protocolo de autorizacao invalido"));
    // The minimum is measured on trimmed text and the maximum on the raw text: 250 letters with 6
    // trailing spaces make 256 and are refused here.
    if (!Digitos(p.ProtocoloAutorizacao) || p.Justificativa.trimmed().size() < 15 || p.Justificativa.size() >= 256)
        throw EPreparacaoNFCe(QStringLiteral("Protocolo ou justificativa do cancelamento invalidos"));
    for (const QChar c : p.Justificativa)
        if (c != u'\t' && c != u'\n' && c != u'\r' && c.unicode() < 32)
            throw EPreparacaoNFCe(QStringLiteral("Justificativa contem caractere invalido"));
}

// On success the built event stays in the component's list and the unsigned envelope is returned;
// on failure the list is cleared.
QString MontarEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    ConferirComponenteCancelamento(nfe, p);
    try {
        TEventoNFe& lote = nfe.EventoNFe();
        lote.idLote = 1;
        lote.Versao = QStringLiteral("1.00");
        lote.TimeZoneConf = nfe.Configuracoes().WebServices().TimeZoneConf;
        TInfEvento& ev = lote.Evento.New().InfEvento;
        ev.SetcOrgao(p.Chave.left(2).toInt());
        // Taken from the component, which the check above has already proved equal to p.Ambiente.
        ev.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
        ev.CNPJ = p.CNPJ;
        ev.chNFe = p.Chave;
        ev.dhEvento = p.DataEvento;
        ev.tpEvento = teCancelamento;
        ev.nSeqEvento = p.Sequencia;
        ev.versaoEvento = QStringLiteral("1.00");
        ev.detEvento.nProt = p.ProtocoloAutorizacao;
        ev.detEvento.xJust = p.Justificativa;
        lote.GerarXml();
        // An alert raised while generating the XML counts as a failure, so an envelope with alerts
        // never reaches signing.
        if (!lote.ListaDeAlertas.isEmpty())
            throw EPreparacaoNFCe(lote.ListaDeAlertas.join(QStringLiteral("; ")));
        return lote.XmlEnvio;
    } catch (const std::exception& e) {
        RelancarComoPreparacao(nfe, e);
    }
}

QString PrepararEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    return AssinarEnvelopeEvento(nfe, MontarEventoCancelamentoNFCe(nfe, p), schcancNFe);
}

// Proves that the stored envelope still says what the request says before it is used. The fields
// are compared first, then the signature and the schema are checked over the stored text itself,
// not over a regenerated one.
void ConferirEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    LimparEventosComponente(nfe);
    try {
        namespace E = EstadoCancelamentoNFCe;
        // Only a prepared, transmitting or unknown request qualifies; any other state is refused
        // even when it holds an XML.
        if (p.XMLPreparado.isEmpty() ||
            (p.Estado != E::Preparado && p.Estado != E::Transmitindo && p.Estado != E::Desconhecido))
            throw EPreparacaoNFCe(QStringLiteral("Cancelamento comum sem preparacao para envio ou consulta"));
        ConferirComponenteCancelamento(nfe, p);
        TEventoNFe& lote = nfe.EventoNFe();
        if (!lote.LerXMLFromString(p.XMLPreparado) || lote.Evento.Count() != 1)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado nao contem um unico evento"));
        // A reference into the component's list, valid only until that list is cleared or
        // reloaded.
        const TInfEvento& ev = lote.Evento[0].InfEvento;
        // About one second, as the event time is written without milliseconds.
        const qint64 diferenca = std::llabs(ev.dhEvento.toMSecsSinceEpoch() - p.DataEvento.toMSecsSinceEpoch());
        const QString xJust = ev.detEvento.xJust;
        // A request time ending in .750 is written without the fraction, so the 750 ms gap passes,
        // while 1001 ms does not. The justification may match as stored or with its accents
        // removed. chNFeRef must be empty, as it belongs to cancellation by substitution.
        if (ev.chNFe != p.Chave || ev.cOrgao() != p.Chave.left(2).toInt() || ev.tpEvento != teCancelamento ||
            ev.nSeqEvento != p.Sequencia || Ambiente(ev.tpAmb) != p.Ambiente || ev.CNPJ != p.CNPJ ||
            !ev.dhEvento.isValid() || diferenca > 1000 || !ev.detEvento.chNFeRef.isEmpty() ||
            ev.detEvento.nProt != p.ProtocoloAutorizacao ||
            (xJust != p.Justificativa && xJust != Comercial::RemoverAcentos(p.Justificativa)))
            throw EPreparacaoNFCe(QStringLiteral("XML preparado diverge do pedido de cancelamento comum"));
        ConferirAssinaturaEvento(nfe, p.XMLPreparado);
        QString erro;
        if (!nfe.SSL().Validar(p.XMLPreparado.toUtf8(), ArquivoSchemaEnvelopeEvento(nfe), erro))
            throw EPreparacaoNFCe(erro);
        // These settings change only after the whole proof has passed, and they stay in the
        // component after the return.
        nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
        nfe.Configuracoes().Geral().FormaEmissao = teNormal;
    } catch (const std::exception& e) {
        RelancarComoPreparacao(nfe, e);
    }
    // The routing of the send reads the event list: keep the proved event.
    (void)nfe.EventoNFe().LerXMLFromString(p.XMLPreparado);
}

TRetornoCancelamentoSubstituicao InterpretarRetornoCancelamentoNFCe(const TPedidoCancelamentoNFCe& p,
                                                                    const QString& xml, bool consulta) {
    bool valido = p.Sequencia == 1 && (p.Ambiente == 1 || p.Ambiente == 2);
    try {
        if (valido)
            ValidarIdentidadeCancelamentoNFCe(p);
    } catch (const std::exception&) {
        valido = false;
    }
    // A request with an invalid identity raises nothing here: the caller gets a record at its
    // defaults, carrying only the raw answer.
    if (!valido) {
        TRetornoCancelamentoSubstituicao r;
        r.XML = xml;
        return r;
    }
    return LerRetornoEvento(xml, consulta,
                            {p.Chave, teCancelamento, TipoEventoCancelamentoNFCe, p.Sequencia, p.Ambiente,
                             [&](const TInfEvento& ev) {
                                 // Binds an event to this request by key, type, sequence, CNPJ,
                                 // environment and authorisation protocol. Event time and
                                 // justification are not compared here.
                                 return ev.chNFe == p.Chave && ev.tpEvento == teCancelamento &&
                                        ev.nSeqEvento == p.Sequencia && ev.CNPJ == p.CNPJ &&
                                        Ambiente(ev.tpAmb) == p.Ambiente &&
                                        ev.detEvento.nProt == p.ProtocoloAutorizacao;
                             }});
}

TRetornoCancelamentoSubstituicao TransmitirEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    // The proof raises before anything is sent; after it, the stored text is handed over as it is,
    // so a repeated send carries the same signed event.
    ConferirEventoCancelamentoNFCe(nfe, p);
    return EnviarEventoPersistido(nfe, p.XMLPreparado, [&](const QString& xml, bool consulta) {
        return InterpretarRetornoCancelamentoNFCe(p, xml, consulta);
    });
}

TRetornoCancelamentoSubstituicao ConsultarEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& p) {
    ConferirEventoCancelamentoNFCe(nfe, p);
    TConsultaEventos c = ConsultarEventosDaChave(nfe, p.Chave, [&](const QString& xml, bool consulta) {
        return InterpretarRetornoCancelamentoNFCe(p, xml, consulta);
    });
    // Only one registered cancellation proves it; none or two decide nothing.
    if (c.Confirmados.size() == 1)
        return c.Confirmados.front();
    // The rest of the answer is kept for the caller; only its type is forced to unknown, for
    // example when two confirmations came back.
    c.Resposta.Tipo = rcDesconhecido;
    return c.Resposta;
}

// Refusing null here lets the methods dereference the pointer without a test. The gateway does not
// own the component, which must outlive it.
TGatewayCancelamentoNFCeKac::TGatewayCancelamentoNFCeKac(TKacNFe* componente) : FComponente(componente) {
    if (!FComponente)
        throw EArgumentNilException(QStringLiteral("Componente"));
}

QString TGatewayCancelamentoNFCeKac::Preparar(const TPedidoCancelamentoNFCe& p) {
    return PrepararEventoCancelamentoNFCe(*FComponente, p);
}
void TGatewayCancelamentoNFCeKac::Validar(const TPedidoCancelamentoNFCe& p) {
    ConferirEventoCancelamentoNFCe(*FComponente, p);
}
TRetornoCancelamentoSubstituicao TGatewayCancelamentoNFCeKac::Transmitir(const TPedidoCancelamentoNFCe& p) {
    return TransmitirEventoCancelamentoNFCe(*FComponente, p);
}
TRetornoCancelamentoSubstituicao TGatewayCancelamentoNFCeKac::Consultar(const TPedidoCancelamentoNFCe& p) {
    return ConsultarEventoCancelamentoNFCe(*FComponente, p);
}

void ImprimirCancelamentoNFCe(TKacNFe& nfe, const QString& xmlAutorizado, const TConfirmacaoCancelamentoNFCe& c) {
    if (!nfe.DANFE())
        throw EInvalidOpException(QStringLiteral("Configure a impressora DANFE"));
    // Clearing first makes the count of one below prove that only this NFC-e is loaded. A parser
    // exception and a wrong count end in the same error.
    nfe.NotasFiscais().Clear();
    bool lida = false;
    try {
        lida = nfe.NotasFiscais().LoadFromString(xmlAutorizado) && nfe.NotasFiscais().Count() == 1;
    } catch (const std::exception&) {
        lida = false;
    }
    if (!lida)
        throw EInvalidOpException(QStringLiteral("XML da NFC-e indisponivel para impressao"));
    LimparEventosComponente(nfe);
    try {
        lida = nfe.EventoNFe().LerXMLFromString(c.Pedido.XMLPreparado) && nfe.EventoNFe().Evento.Count() == 1;
    } catch (const std::exception&) {
        lida = false;
    }
    if (!lida)
        throw EInvalidOpException(QStringLiteral("XML de cancelamento indisponivel para impressao"));
    // The prepared XML holds only the request, so the authority's status, message, protocol and
    // registration time are copied from the confirmation before printing.
    TRetInfEvento& ret = nfe.EventoNFe().Evento[0].RetInfEvento;
    ret.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    ret.cStat = c.Retorno.CStat;
    ret.xMotivo = c.Retorno.Mensagem;
    ret.nProt = c.Retorno.Protocolo;
    ret.dhRegEvento = c.Retorno.RegistradoEm;
    nfe.ImprimirEvento();
}

} // namespace Kestro::PDV::Fiscal
