/*
 * Sends a cancellation envelope through the NF-e component and turns the authority's text into a
 * typed outcome. Transmitir checks the attempt, validates and loads the event, runs the service
 * and gives back raw text; reading that text is a separate call to Interpretar, so it can be
 * repeated on a stored answer without sending. Both classes keep a plain pointer to the component
 * they were given, which must outlive them.
 */
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/MontadorEConf.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

namespace {

TKacNFe* Exigir(TKacNFe* nfe) {
    if (nfe == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    return nfe;
}

} // namespace

TLeitorRetornoCancelamentoEConfKac::TLeitorRetornoCancelamentoEConfKac(TKacNFe* componente)
    : FComponente(Exigir(componente)) {}

TRetornoEConf TLeitorRetornoCancelamentoEConfKac::Interpretar(const TPedidoCancelamentoEConf& pedido,
                                                              const QString& xml) {
    // Early returns hand back r as built so far: the raw text kept and Tipo still at its default.
    TRetornoEConf r;
    r.XML = xml;
    try {
        ValidarPedidoCancelamentoEConf(pedido);
        // The route comes from the request, not from the answer, so the cOrgao compared below is
        // an independent expectation.
        const TRotaEConf rota = ResolverRotaEvento(FComponente, pedido.UF, pedido.Chave, pedido.Ambiente);
        const QString maiusculo = xml.toUpper();
        // Searching an upper-case copy catches these declarations in whatever case they are
        // written, before the text reaches the schema check or the parser.
        if (pedido.Sequencia < 1 || xml.trimmed().isEmpty() || maiusculo.contains(QStringLiteral("<!DOCTYPE")) ||
            maiusculo.contains(QStringLiteral("<!ENTITY")))
            return r;
        QString erro;
        if (!FComponente->SSL().Validar(xml.toUtf8(),
                                        FComponente->Configuracoes().Arquivos().PathSchemas() +
                                            QStringLiteral("retEventoCancEConf_v1.00.xsd"),
                                        erro))
            return r;
        Xml::TKacXmlDocument documento;
        documento.LoadFromXml(xml.toUtf8());
        const Xml::TKacXmlNode raiz = documento.Root();
        if (!raiz || raiz.LocalName() != u"retEnvEvento" || TextoFilhoEConf(raiz, QStringLiteral("idLote")) != u"1" ||
            TextoFilhoEConf(raiz, QStringLiteral("tpAmb")) != QString::number(pedido.Ambiente) ||
            TextoFilhoEConf(raiz, QStringLiteral("cOrgao")) != QString::number(rota.Orgao))
            return r;
        bool ok = false;
        r.CStat = TextoFilhoEConf(raiz, QStringLiteral("cStat")).toInt(&ok);
        if (!ok) {
            r.CStat = 0;
            return r;
        }
        r.Mensagem = TextoFilhoEConf(raiz, QStringLiteral("xMotivo"));
        const std::vector<Xml::TKacXmlNode> eventos = raiz.FindAllAnyNs(QStringLiteral("retEvento"));
        // Only status 128 with exactly one retEvento is read down to the event. With another
        // status, or with two events, r keeps the batch's own cStat and xMotivo and no
        // registration is concluded.
        if (r.CStat == 128 && eventos.size() == 1) {
            r = TLeitorRetornoEConfKac::InterpretarDetalhe(pedido.Chave, pedido.Ambiente, pedido.Sequencia, 110751,
                                                           rota.Orgao, eventos.front());
            // InterpretarDetalhe replaced the whole of r, so the full answer is put back before
            // the check, which may throw.
            r.XML = xml;
            ConferirRetornoCancelamentoEConf(pedido, r);
        }
    } catch (const std::exception&) {
        // CStat and Mensagem read before the failure stay; only the outcome is reset.
        r.Tipo = TTipoRetornoEConf::reDesconhecido;
    }
    return r;
}

TGatewayCancelamentoEConfKac::TGatewayCancelamentoEConfKac(TKacNFe* componente, TFabricaEnvioCancelamentoEConf fabrica)
    : FComponente(Exigir(componente)), FFabrica(std::move(fabrica)) {}

TRetornoEConf TGatewayCancelamentoEConfKac::Interpretar(const TPedidoCancelamentoEConf& pedido, const QString& xml) {
    return TLeitorRetornoCancelamentoEConfKac(FComponente).Interpretar(pedido, xml);
}

void TGatewayCancelamentoEConfKac::Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) {
    const NFe::TKacTipoEmissao forma = FComponente->Configuracoes().Geral().FormaEmissao;
    if (forma == NFe::teSVCAN || forma == NFe::teSVCRS)
        throw EPreparacaoNFCe(QStringLiteral("NFC-e nao utiliza cancelamento EConf em SVC"));
    TValidadorXMLCancelamentoEConfKac(FComponente).Validar(pedido, xml);
}

TRespostaBrutaEConf TGatewayCancelamentoEConfKac::Transmitir(const TTentativaCancelamentoEConf& t) {
    const TXMLPreparadoCancelamentoEConf& x = t.Preparado;
    // The two hash tests form a chain: the attempt's hash equals the prepared one, which equals
    // the hash computed now from the text. A change in any of the three stops the send before the
    // component is touched. The negated comparison also refuses a NaN date.
    if (t.ID.trimmed().isEmpty() || t.IDCancelamento != x.Pedido.ID || t.Estado != u"INICIADA" || !(t.IniciadaEm > 0) ||
        x.XML.isEmpty() || t.HashXML != x.Hash || x.Hash != HashTextoEConf(x.XML))
        throw EPreparacaoNFCe(
            QStringLiteral("Tentativa de cancelamento sem inicio confirmado ou XML preservado coerente"));
    TKacNFe& nfe = *FComponente;
    // Declared first, so it runs after the service is gone.
    struct TLimpeza {
        TKacNFe& Nfe;
        // Runs as well when Validar or the filling below throws, so the event list is not left
        // holding this cancellation.
        ~TLimpeza() { LimparEventosComponente(Nfe); }
    } limpeza{nfe};
    Validar(x.Pedido, x.XML);
    PreencherEventoCancelamentoEConf(&nfe, x.Pedido);
    return ExecutarEnvioEventoEConf(nfe, x.XML, FFabrica, QStringLiteral("Servico de cancelamento EConf nao criado"));
}

} // namespace Kestro::PDV::Fiscal
