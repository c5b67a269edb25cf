/*
 * Sends the situation query for a cancellation and decides whether its answer proves that the
 * preserved signed event was registered. The reader describes the expected event and hands it,
 * with its checks as callbacks, to the shared proof routine. The gateway runs that reader and the
 * validator under a guard over the one component they all use. A query goes out only once its
 * record, attempt and preserved XML agree.
 */
#include "econf/cancellation/ConsultaCancelamentoEConfKac.h"

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Runs in the initializer lists, so a null component fails the construction and the methods can
// dereference the pointer without testing it.
TKacNFe* Exigir(TKacNFe* nfe) {
    if (nfe == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    return nfe;
}

const QString& EmSVC() {
    static const QString t = QStringLiteral("NFC-e nao utiliza consulta de cancelamento EConf em SVC");
    return t;
}

} // namespace

TLeitorConsultaCancelamentoEConfKac::TLeitorConsultaCancelamentoEConfKac(TKacNFe* componente)
    : FComponente(Exigir(componente)) {}

TRetornoEConf TLeitorConsultaCancelamentoEConfKac::Interpretar(const TXMLPreparadoCancelamentoEConf& preparado,
                                                               const QString& xml) {
    const TPedidoCancelamentoEConf& p = preparado.Pedido;
    TValidadorXMLCancelamentoEConfKac validador(FComponente);
    // The expected values come from the stored request, never from the answer being judged.
    TEventoConsultadoEConf evento;
    evento.Chave = p.Chave;
    evento.Ambiente = p.Ambiente;
    evento.Sequencia = p.Sequencia;
    evento.TipoEvento = 110751;
    evento.Esquema = QStringLiteral("procEventoCancEConf_v1.00.xsd");
    evento.SemProva = QStringLiteral("Consulta nao comprova registro do cancelamento EConf reservado");
    evento.PrefixoFalha = QStringLiteral("Consulta nao comprova cancelamento EConf: ");
    // The callbacks hold references to locals of this call, so they must not outlive it. The first
    // validates the preserved XML before it resolves the route whose Orgao it returns.
    const TConferenciaConsultaEConf conferencia{
        [&] {
            validador.Validar(p, preparado.XML);
            return ResolverRotaEvento(FComponente, p.UF, p.Chave, p.Ambiente).Orgao;
        },
        [&](const QString& envelope) { validador.Validar(p, envelope); },
        [&](const TRetornoEConf& retorno) { ConferirRetornoCancelamentoEConf(p, retorno); }};
    return ComprovarEventoConsultaEConf(*FComponente, preparado.XML, preparado.Hash, xml, evento, conferencia);
}

TGatewayConsultaCancelamentoEConfKac::TGatewayConsultaCancelamentoEConfKac(TKacNFe* componente,
                                                                           TFabricaConsultaCancelamentoEConf fabrica)
    : FOrigem(Exigir(componente)), FFabrica(std::move(fabrica)) {}

TRetornoEConf TGatewayConsultaCancelamentoEConfKac::Interpretar(const TXMLPreparadoCancelamentoEConf& preparado,
                                                                const QString& xml) {
    // The reader takes no guard itself, so the gateway holds one for the whole reading.
    TGuardaConsultaEConfKac guardado(FOrigem);
    return TLeitorConsultaCancelamentoEConfKac(FOrigem).Interpretar(preparado, xml);
}

void TGatewayConsultaCancelamentoEConfKac::Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) {
    TGuardaConsultaEConfKac guardado(FOrigem);
    ExigirConsultaForaDeSVC(*FOrigem, EmSVC());
    TValidadorXMLCancelamentoEConfKac(FOrigem).Validar(pedido, xml);
}

TRespostaBrutaEConf TGatewayConsultaCancelamentoEConfKac::Consultar(const TConsultaCancelamentoEConf& c) {
    const TXMLPreparadoCancelamentoEConf& x = c.Tentativa.Preparado;
    // Ties the query to its attempt and cancellation, and the stored hashes to each other. The
    // last test recomputes the hash, so XML that changed is refused even while the stored hashes
    // still agree. An ID of only spaces trims to empty and is refused too.
    if (c.ID.trimmed().isEmpty() || c.Estado != u"INICIADA" || !(c.IniciadaEm > 0) || c.IDTentativa.isEmpty() ||
        c.IDTentativa != c.Tentativa.ID || c.IDCancelamento != c.Tentativa.IDCancelamento ||
        c.IDCancelamento != x.Pedido.ID || c.HashXML != c.Tentativa.HashXML || c.HashXML != x.Hash ||
        c.HashXML != HashTextoEConf(x.XML))
        throw EPreparacaoNFCe(QStringLiteral("Consulta de cancelamento sem inicio confirmado ou origem coerente"));
    TGuardaConsultaEConfKac guardado(FOrigem); // declared first: runs after the service is gone
    ExigirConsultaForaDeSVC(*FOrigem, EmSVC());
    TValidadorXMLCancelamentoEConfKac(FOrigem).Validar(x.Pedido, x.XML);
    // The query carries only the Chave of the request; whether the answer covers this cancellation
    // is settled later, in Interpretar.
    return ExecutarConsultaSituacaoEConf(*FOrigem, FFabrica, x.Pedido.Chave,
                                         QStringLiteral("Servico de consulta de cancelamento nao criado"));
}

} // namespace Kestro::PDV::Fiscal
