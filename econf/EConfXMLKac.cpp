/*
 * Builds reconciliation and cancellation events as envelope text, and checks a stored signed
 * envelope by generating the unsigned one again from the same request and comparing the two.
 * Control runs in layers: filling validates the request, resolves the route and puts one event in
 * the component; generation turns that event into text; assembly signs the text. The layers share
 * the component's event object, so one build has to end before another starts on the same
 * component. After generation only text passes between steps, because the event is cleared as soon
 * as its envelope has been taken.
 */
#include "econf/EConfXMLKac.h"

#include <algorithm>

#include "econf/EConfJSON.h"
#include "econf/MontadorEConf.h"
#include "foundation/core/Excecao.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/Decimal.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

// The filling functions call this outside Limpo, so a null component surfaces as
// EArgumentNilException and is not converted to EPreparacaoNFCe.
TKacNFe& Exigir(TKacNFe* nfe) {
    if (nfe == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    return *nfe;
}

[[noreturn]] void Recusar(const QString& mensagem) { throw EPreparacaoNFCe(mensagem); }

// Runs a builder step; any failure leaves the component's events empty and
// is raised as EPreparacaoNFCe with its message.
template <typename F>
auto Limpo(TKacNFe& nfe, F&& passo) -> decltype(passo()) {
    try {
        return passo();
    } catch (const std::exception& e) {
        LimparEventosComponente(nfe);
        // The bare throw passes the original refusal on unchanged; other standard exceptions keep
        // only their message.
        if (dynamic_cast<const EPreparacaoNFCe*>(&e) != nullptr) throw;
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

int AmbienteComponente(TKacNFe& nfe) { return nfe.Configuracoes().WebServices().AmbienteCodigo(); }

// The component's event settings and one new event of the request's identity.
TInfEvento& NovoEvento(TKacNFe& nfe, const TRotaEConf& rota, const QString& cnpj, const QString& chave, double data,
                       TKacTipoEvento tipo, int sequencia, const QString& aplicativo) {
    TEventoNFe& lote = nfe.EventoNFe();
    lote.Versao = QStringLiteral("1.00");
    lote.idLote = 1;
    lote.TimeZoneConf = nfe.Configuracoes().WebServices().TimeZoneConf;
    lote.Opcoes().RetirarAcentos = false;
    // New() adds to the component's list, so both filling functions clear it first; an event left
    // from an earlier build would otherwise share the envelope.
    TInfEvento& ev = lote.Evento.New().InfEvento;
    ev.SetcOrgao(rota.Orgao);
    ev.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    ev.CNPJ = cnpj;
    ev.chNFe = chave;
    ev.dhEvento = DataHoraDeSerial(data);
    ev.tpEvento = tipo;
    ev.nSeqEvento = sequencia;
    ev.versaoEvento = QStringLiteral("1.00");
    ev.detEvento.verAplic = aplicativo;
    return ev;
}

// The envelope's text; the component keeps nothing of it.
QString Gerar(TKacNFe& nfe) {
    TEventoNFe& lote = nfe.EventoNFe();
    lote.GerarXml();
    // Alerts refuse the envelope before its text is read. The clearing on this path is left to the
    // Limpo that wraps each call.
    if (!lote.ListaDeAlertas.isEmpty()) Recusar(lote.ListaDeAlertas.join(QStringLiteral("; ")));
    // Copied before the clearing below, which also wipes the component's last envelope.
    const QString xml = lote.XmlEnvio;
    LimparEventosComponente(nfe);
    return xml;
}

// The length marks where a text ends, so joined pieces cannot be confused: "ab" and "c" give
// 2:ab1:c, while "a" and "bc" give 1:a2:bc.
QString PrefixarTamanho(const QString& t) { return QString::number(t.size()) + u':' + t; }

// Collects descendants at any depth in document order, by local name whatever the namespace. The
// starting node itself is not tested, and a match is still searched for further matches inside it.
std::vector<Xml::TKacXmlNode> Todos(const Xml::TKacXmlNode& no, const QString& nome) {
    std::vector<Xml::TKacXmlNode> r;
    for (const Xml::TKacXmlNode& f : no.Childrens()) {
        if (f.LocalName() == nome) r.push_back(f);
        const std::vector<Xml::TKacXmlNode> abaixo = Todos(f, nome);
        r.insert(r.end(), abaixo.begin(), abaixo.end());
    }
    return r;
}

// The envelope's one event and identity.
struct TEnvelope {
    // Kept beside the nodes because later checks go back to the root for the batch and the
    // signature.
    Xml::TKacXmlDocument Documento;
    Xml::TKacXmlNode Evento, InfEvento;
};

void Ler(TEnvelope& e, const QString& texto) {
    e.Documento.LoadFromXml(texto.toUtf8());
    const Xml::TKacXmlNode raiz = e.Documento.Root();
    if (!raiz || raiz.LocalName() != u"envEvento") Recusar(QStringLiteral("Envelope do evento obrigatorio"));
    const std::vector<Xml::TKacXmlNode> eventos = raiz.FindAllAnyNs(QStringLiteral("evento"));
    // Searched through the whole tree, so a second infEvento hidden at another level is counted
    // and refuses the envelope.
    std::vector<Xml::TKacXmlNode> identidades = Todos(raiz, QStringLiteral("infEvento"));
    if (raiz.LocalName() == u"infEvento") identidades.push_back(raiz);
    if (eventos.size() != 1 || identidades.size() != 1)
        Recusar(QStringLiteral("XML do evento deve conter um unico evento e detalhe de identidade"));
    e.Evento = eventos.front();
    // The single identity counted under the root must also be found from the event itself.
    e.InfEvento = e.Evento.FindAnyNs(QStringLiteral("infEvento"));
    if (!e.InfEvento) Recusar(QStringLiteral("Identidade do evento ausente"));
}

} // namespace

TRotaEConf ResolverRotaEvento(TKacNFe* componente, const QString& uf, const QString& chave, int ambiente) {
    TKacNFe& nfe = Exigir(componente);
    TConfiguracoesNFe& c = nfe.Configuracoes();
    // The key, the UF, the environment and the component's settings must all agree before any
    // service is looked up. A key starting with 35, for example, passes only with UF "SP" and a
    // component set to SP.
    if ((ambiente != 1 && ambiente != 2) || chave.size() != 44 || CUFtoUF(chave.left(2).toInt()) != uf ||
        c.WebServices().UF() != uf || ambiente != AmbienteComponente(nfe) || c.Geral().ModeloDF() != moNFCe ||
        c.Geral().VersaoDF != ve400)
        Recusar(QStringLiteral("Contexto NFC-e diverge do roteamento EConf"));
    TRotaEConf rota;
    rota.Orgao = chave.left(2).toInt();
    const QString sufixo = ambiente == 1 ? QStringLiteral("_P") : QStringLiteral("_H");
    QString secao = QStringLiteral("NFCe_") + uf + sufixo;
    nfe.LerParamsIni(true);
    // Follows the chain of sections: one with its own RecepcaoEvento ends it, otherwise "Usar"
    // names the next. For SP in environment 1 it starts at NFCe_SP_P. The walk exists to learn
    // which section finally answers, since that decides the issuing body.
    for (int passo = 1;; ++passo) {
        double versao = 4.00;
        if (!nfe.LerServicoChaveDeParams(secao, QStringLiteral("RecepcaoEvento"), versao).isEmpty()) {
            // The body comes from the key (35 for a key starting with 35) unless the chain ends in
            // the SVRS section of the same environment, which makes it 92.
            if (secao.compare(QStringLiteral("NFCe_SVRS") + sufixo, Qt::CaseInsensitive) == 0) rota.Orgao = 92;
            break;
        }
        double versaoUsar = 4.00;
        const QString usar = nfe.LerServicoChaveDeParams(secao, QStringLiteral("Usar"), versaoUsar).trimmed();
        // A chain that ends without a service is not refused here; the address check after the
        // lookup deals with it.
        if (usar.isEmpty()) break;
        // At most ten sections are read, that is nine hops; if the tenth still points to another,
        // the chain is taken as circular.
        if (passo >= 10) Recusar(QStringLiteral("Roteamento EConf possui heranca circular de parametros"));
        secao = usar;
    }
    rota.Versao = 4.00;
    nfe.LerServicoDeParams(QStringLiteral("NFCe"), uf, ambiente == 1 ? taProducao : taHomologacao,
                           QStringLiteral("RecepcaoEvento"), rota.Versao, rota.URL, rota.Servico, rota.SoapAction);
    // Set again after the lookup, which receives this field, so the route carries 4.00 whatever
    // the call leaves in it.
    rota.Versao = 4.00;
    // An empty address fails this test too, so an unconfigured service and one without https get
    // the same refusal.
    if (!rota.URL.toLower().startsWith(QStringLiteral("https://")))
        Recusar(QStringLiteral("Servico de eventos NFC-e nao configurado para EConf"));
    return rota;
}

TRotaEConf ResolverRotaEConf(TKacNFe* nfe, const TPedidoEConf& pedido) {
    return ResolverRotaEvento(nfe, pedido.UF, pedido.Chave, pedido.Ambiente);
}

void PreencherEventoEConf(TKacNFe* componente, const TPedidoEConf& p) {
    TKacNFe& nfe = Exigir(componente);
    LimparEventosComponente(nfe);
    // A failure partway, say at the third payment, clears the event with the payments already
    // added, so a half-filled event is not left for sending.
    Limpo(nfe, [&] {
        ValidarPedidoEConf(p);
        // The route resolution tests these two again; testing them here first gives this mismatch
        // its own message.
        if (AmbienteComponente(nfe) != p.Ambiente || nfe.Configuracoes().WebServices().UF() != p.UF)
            Recusar(QStringLiteral("Componente diverge do contexto EConf"));
        const TRotaEConf rota = ResolverRotaEConf(&nfe, p);
        TInfEvento& ev =
            NovoEvento(nfe, rota, p.CNPJ, p.Chave, p.DataEvento, teConcFinanceira, p.Sequencia, p.VersaoAplicativo);
        for (const TPagamentoEConf& g : p.Pagamentos) {
            TdetPagEventoItem& d = ev.detEvento.detPag.New();
            // An empty indicator means none was given and maps to ipNenhum without going through
            // the converter; the card brand below follows the same rule.
            d.indPag = g.Indicador.isEmpty() ? ipNenhum : StrToIndpag(g.Indicador);
            bool ok = false;
            d.tPag = StrToFormaPagamento(ok, g.Meio);
            d.xPag = g.Descricao;
            d.vPag = TDecimal::FromCurrency(g.Valor);
            // Only the calendar day is kept: serial 45000.75, 18:00 on 15 March 2023, gives 15
            // March 2023.
            d.dPag = DataHoraDeSerial(g.DataPagamento).date();
            d.CNPJPag = g.CNPJTransacional;
            d.UFPag = g.UFTransacional;
            d.CNPJIF = g.CNPJInstituicao;
            d.tBand = g.Bandeira.isEmpty() ? bcNenhum : StrToBandeiraCartao(ok, g.Bandeira);
            d.cAut = g.Autorizacao;
            d.CNPJReceb = g.CNPJRecebedor;
            d.UFReceb = g.UFRecebedor;
        }
    });
}

void PreencherEventoCancelamentoEConf(TKacNFe* componente, const TPedidoCancelamentoEConf& p) {
    TKacNFe& nfe = Exigir(componente);
    LimparEventosComponente(nfe);
    Limpo(nfe, [&] {
        ValidarPedidoCancelamentoEConf(p);
        // The route resolution also compares UF and environment with the component, so this path
        // has no separate check for them.
        const TRotaEConf rota = ResolverRotaEvento(&nfe, p.UF, p.Chave, p.Ambiente);
        TInfEvento& ev =
            NovoEvento(nfe, rota, p.CNPJ, p.Chave, p.DataEvento, teCancConcFinanceira, p.Sequencia, p.VersaoAplicativo);
        // The protocol is the only link from the cancellation to the reconciliation it cancels.
        ev.detEvento.nProtEvento = p.ProtocoloEConf;
    });
}

QString GerarXMLEventoEConf(TKacNFe* componente, const TPedidoEConf& pedido) {
    PreencherEventoEConf(componente, pedido);
    // Dereferencing relies on the filling step above having refused a null component.
    return Limpo(*componente, [&] { return Gerar(*componente); });
}

QString GerarXMLEventoCancelamentoEConf(TKacNFe* componente, const TPedidoCancelamentoEConf& pedido) {
    PreencherEventoCancelamentoEConf(componente, pedido);
    return Limpo(*componente, [&] { return Gerar(*componente); });
}

QString MontarXMLAssinadoEConf(TKacNFe* componente, const TPedidoEConf& pedido) {
    const QString envelope = GerarXMLEventoEConf(componente, pedido);
    return Limpo(*componente, [&] {
        const QString assinado = AssinarEnvelopeEvento(*componente, envelope, schConcFinanceira);
        // Generation has already cleared the event; this second clearing removes whatever signing
        // may have left in the component.
        LimparEventosComponente(*componente);
        return assinado;
    });
}

QString MontarXMLAssinadoCancelamentoEConf(TKacNFe* componente, const TPedidoCancelamentoEConf& pedido) {
    const QString envelope = GerarXMLEventoCancelamentoEConf(componente, pedido);
    return Limpo(*componente, [&] {
        // Differs from the reconciliation only in the schema, which must match the event type that
        // was filled.
        const QString assinado = AssinarEnvelopeEvento(*componente, envelope, schCancConcFinanceira);
        LimparEventosComponente(*componente);
        return assinado;
    });
}

// An element a with attribute x of value 1 and text t gives E1:aA3:x.1T1:te, where the dot stands
// for the U+0001 separator. The order of children counts, the order of attributes does not.
QString AssinaturaEstruturalXML(const Xml::TKacXmlNode& elemento) {
    QString r = u'E' + PrefixarTamanho(elemento.LocalName());
    QStringList atributos;
    for (const Xml::TKacXmlAttribute& a : elemento.Attributes())
        atributos << a.Name() + QChar(1) + a.Content();
    std::sort(atributos.begin(), atributos.end());
    for (const QString& a : atributos)
        r += u'A' + PrefixarTamanho(a);
    for (const Xml::TKacXmlNode& f : elemento.ChildrensWithText()) {
        if (!f.IsText())
            r += AssinaturaEstruturalXML(f);
        else if (const QString t = f.Content(); !t.trimmed().isEmpty())
            r += u'T' + PrefixarTamanho(t);
    }
    // The closing mark records nesting: b holding c gives E1:bE1:cee, while b followed by its
    // sibling c gives E1:beE1:ce.
    return r + u'e';
}

void ValidarEnvelopeEvento(TKacNFe* componente, const QString& assinado, const QString& gerado, const QString& schema) {
    TKacNFe& nfe = Exigir(componente);
    // A plain text search that runs before parsing, so a document with such declarations does not
    // reach the parser.
    if (assinado.trimmed().isEmpty() || assinado.contains(QStringLiteral("<!DOCTYPE"), Qt::CaseInsensitive) ||
        assinado.contains(QStringLiteral("<!ENTITY"), Qt::CaseInsensitive))
        Recusar(QStringLiteral("XML do evento vazio ou com declaracao externa nao permitida"));
    TEnvelope a, g;
    try {
        Ler(a, assinado);
        Ler(g, gerado);
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception&) {
        // Parser errors become a refusal with a fixed message, while the refusals raised by Ler
        // keep their own.
        Recusar(QStringLiteral("Envelope do evento obrigatorio"));
    }
    const Xml::TKacXmlNode loteA = a.Documento.Root().FindAnyNs(QStringLiteral("idLote"));
    const Xml::TKacXmlNode loteG = g.Documento.Root().FindAnyNs(QStringLiteral("idLote"));
    // The batch number lies outside infEvento, so the structural comparison at the end would not
    // notice a change in it.
    if (!loteA || !loteG || loteA.Content() != loteG.Content())
        Recusar(QStringLiteral("Lote do XML do evento diverge do envelope reservado"));
    const std::vector<Xml::TKacXmlNode> assinaturas = Todos(a.Documento.Root(), QStringLiteral("Signature"));
    // Both searches cover the whole tree, so an extra Signature or an Object at any level is
    // refused.
    if (assinaturas.size() != 1 || !Todos(a.Documento.Root(), QStringLiteral("Object")).empty())
        Recusar(QStringLiteral("Assinatura do evento deve identificar somente o evento reservado"));
    const Xml::TKacXmlNode assinatura = assinaturas.front();
    // The signature must be a direct child of the event; one placed under the root or inside
    // infEvento is refused.
    if (assinatura.Parent() != a.Evento) Recusar(QStringLiteral("Assinatura do evento ausente"));
    const Xml::TKacXmlNode info = assinatura.FindAnyNs(QStringLiteral("SignedInfo"));
    if (!info) Recusar(QStringLiteral("SignedInfo EConf ausente"));
    const std::vector<Xml::TKacXmlNode> referencias = info.FindAllAnyNs(QStringLiteral("Reference"));
    if (referencias.size() != 1) Recusar(QStringLiteral("Assinatura do evento deve conter uma unica referencia"));
    const Xml::TKacXmlAttribute uri = referencias.front().Attribute(QStringLiteral("URI"));
    // The Id comes from the freshly generated envelope, not the stored one, which ties the
    // reference to the request: Id "X" requires URI "#X".
    const Xml::TKacXmlAttribute id = g.InfEvento.Attribute(QStringLiteral("Id"));
    if (!uri || !id || id.Content().isEmpty() || uri.Content() != u'#' + id.Content())
        Recusar(QStringLiteral("Assinatura do evento referencia outra identidade"));
    QString erro;
    // The name is appended with no separator, so PathSchemas() has to end with one.
    const QString arquivo = nfe.Configuracoes().Arquivos().PathSchemas() + schema;
    if (!nfe.SSL().Validar(assinado.toUtf8(), arquivo, erro)) Recusar(QStringLiteral("Schema do evento: ") + erro);
    // Emptied so that a signature refusal does not carry text from the schema check.
    erro.clear();
    if (!nfe.SSL().VerificarAssinatura(a.Evento.OuterXmlAutonomo().toUtf8(), erro, QStringLiteral("infEvento")))
        Recusar(QStringLiteral("Assinatura do evento: ") + erro);
    // A valid signature only shows that the event is unchanged since signing. This comparison
    // shows that it is the event of this request: a correctly signed one with another payment
    // value gets this far and is refused here.
    if (AssinaturaEstruturalXML(a.InfEvento) != AssinaturaEstruturalXML(g.InfEvento))
        Recusar(QStringLiteral("XML do evento diverge do pedido reservado"));
}

// The pointer is kept but not owned, so the component must outlive the validator. Null is refused
// here, which lets Validar dereference it.
TValidadorXMLEConfKac::TValidadorXMLEConfKac(TKacNFe* nfe) : FComponente(&Exigir(nfe)) {}

void TValidadorXMLEConfKac::Validar(const TPedidoEConf& pedido, const QString& xml) {
    try {
        // The expected envelope is generated before the check begins, so an invalid request is
        // refused before the stored text is examined.
        ValidarEnvelopeEvento(FComponente, xml, GerarXMLEventoEConf(FComponente, pedido),
                              QStringLiteral("envEventoEConf_v1.00.xsd"));
    } catch (...) {
        // The envelope check runs outside Limpo, so its failures are cleaned up here, whatever
        // their type, and then passed on unchanged.
        LimparEventosComponente(*FComponente);
        throw;
    }
    LimparEventosComponente(*FComponente);
}

TValidadorXMLCancelamentoEConfKac::TValidadorXMLCancelamentoEConfKac(TKacNFe* nfe) : FComponente(&Exigir(nfe)) {}

void TValidadorXMLCancelamentoEConfKac::Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) {
    try {
        // The same sequence as for the reconciliation, with the cancellation's generator and
        // schema file; the two must be changed together.
        ValidarEnvelopeEvento(FComponente, xml, GerarXMLEventoCancelamentoEConf(FComponente, pedido),
                              QStringLiteral("envEventoCancEConf_v1.00.xsd"));
    } catch (...) {
        LimparEventosComponente(*FComponente);
        throw;
    }
    LimparEventosComponente(*FComponente);
}

} // namespace Kestro::PDV::Fiscal
