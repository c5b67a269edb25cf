/*
 * Sends a preserved envelope through the component's event service and reads the authority's
 * answer into a typed result. Transmitir proves the attempt coherent, validates the XML again,
 * fills the component and clears it on the way out; the raw text it returns is what Interpretar is
 * later given. Interpretar checks the batch and leaves the single event to InterpretarDetalhe,
 * which decides the outcome. Gateway and reader hold the same kind of unowned component pointer,
 * which must outlive them.
 */
#include "econf/journal/GatewayEConfKac.h"

#include <QStringDecoder>

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/MontadorEConf.h"
#include "econf/journal/EnviarEConf.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Lets the constructors refuse a null component while initializing their members, so the methods
// can use the pointer without testing it.
TKacNFe* Exigir(TKacNFe* nfe) {
    if (nfe == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    return nfe;
}

bool ComDeclaracaoExterna(const QString& xml) {
    const QString maiusculo = xml.toUpper();
    return maiusculo.contains(QStringLiteral("<!DOCTYPE")) || maiusculo.contains(QStringLiteral("<!ENTITY"));
}

// Empty text fails the conversion too, so a missing code raises instead of passing as 0;
// Interpretar turns that into an unknown result.
int Inteiro(const QString& texto, const char* campo) {
    bool ok = false;
    const int v = texto.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("%1 do retorno EConf nao numerico").arg(QLatin1String(campo)));
    return v;
}

// Accepts 15 or 17 characters, each from 0 to 9; comparing the range keeps out the digits of other
// scripts, which Unicode also classes as digits.
bool ProtocoloValido(const QString& p) {
    if (p.size() != 15 && p.size() != 17) return false;
    for (const QChar c : p)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

QString TextoRespostaEConf(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. A lone byte E7 followed by a plain letter is likewise invalid UTF-8 and leads to
    // the system page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(bytes);
    // The decoding takes place in the conversion to QString above, so the error flag has a meaning
    // only after it.
    if (!utf8.hasError()) return texto;
    return Infraestrutura::CodificacaoPadraoSistema()->Decodificar(bytes);
}

QString TextoFilhoEConf(const Xml::TKacXmlNode& no, const QString& nome) {
    if (!no) return {};
    const Xml::TKacXmlNode f = no.FindAnyNs(nome);
    return f ? f.Content() : QString();
}

TRespostaBrutaEConf ExecutarEnvioEventoEConf(TKacNFe& nfe, const QString& xml, const TFabricaServicoEConf& fabrica,
                                             const QString& naoCriado) {
    nfe.EventoNFe().XmlEnvio = xml;
    std::unique_ptr<TNFeEnvEvento> servico =
        fabrica ? fabrica(nfe, xml) : std::make_unique<TEnvEventoPersistido>(nfe, xml);
    // Thrown outside the try below: a service that was not created means nothing was sent, and
    // must not look like a failed call.
    if (!servico) throw EPreparacaoNFCe(naoCriado);
    // Interpretar demands idLote 1 in the answer, so the two values have to change together.
    servico->idLote = 1;
    TRespostaBrutaEConf r;
    // Caught here rather than by the caller because the service may already hold an answer, which
    // is still read from it after the failure.
    try {
        (void)servico->Executar();
    } catch (const std::exception& e) {
        r.Erro = TextoFalhaEConf(e);
    }
    // A blank RetWS falls back to RetornoWS, so what was received is kept even when no extracted
    // answer is there.
    r.XML = TextoRespostaEConf(servico->RetWS.trimmed().isEmpty() ? servico->RetornoWS : servico->RetWS);
    return r;
}

TGatewayEConfKac::TGatewayEConfKac(TKacNFe* componente, TFabricaServicoEConf fabrica)
    : FComponente(Exigir(componente)), FFabrica(std::move(fabrica)) {}

void TGatewayEConfKac::Validar(const TPedidoEConf& pedido, const QString& xml) {
    TValidadorXMLEConfKac(FComponente).Validar(pedido, xml);
}

TRespostaBrutaEConf TGatewayEConfKac::Transmitir(const TTentativaEConf& t) {
    const TXMLPreparadoEConf& x = t.Preparado;
    // The hash is compared along the whole chain: the attempt's equals the prepared XML's, which
    // equals the one computed now from the text. A change to the text or to either stored hash
    // stops the send before the component is touched.
    if (t.ID.isEmpty() || t.IDPedido != x.Pedido.ID || t.Estado != u"INICIADA" || t.IniciadaEm <= 0 ||
        x.XML.isEmpty() || t.HashXML != x.Hash || x.Hash != HashTextoEConf(x.XML))
        throw EPreparacaoNFCe(QStringLiteral("Tentativa EConf sem inicio confirmado ou XML preservado coerente"));
    Validar(x.Pedido, x.XML);
    TKacNFe& nfe = *FComponente;
    // Declared first, so it runs after the service is gone.
    struct TLimpeza {
        TKacNFe& Nfe;
        ~TLimpeza() { LimparEventosComponente(Nfe); }
    } limpeza{nfe};
    // Filled after limpeza exists, so a failure halfway through filling also leaves the component
    // cleared.
    PreencherEventoEConf(&nfe, x.Pedido);
    return ExecutarEnvioEventoEConf(nfe, x.XML, FFabrica, QStringLiteral("Servico EConf nao criado"));
}

TLeitorRetornoEConfKac::TLeitorRetornoEConfKac(TKacNFe* componente) : FComponente(Exigir(componente)) {}

TRetornoEConf TLeitorRetornoEConfKac::Interpretar(const TPedidoEConf& pedido, const QString& xml) {
    TRetornoEConf r;
    r.XML = xml;
    try {
        // Inside the try on purpose: an invalid request or an unresolved route also ends as an
        // unknown result instead of an exception.
        ValidarPedidoEConf(pedido);
        const TRotaEConf rota = ResolverRotaEConf(FComponente, pedido);
        if (pedido.Sequencia < 1 || xml.trimmed().isEmpty() || ComDeclaracaoExterna(xml)) return r;
        QString erro;
        if (!FComponente->SSL().Validar(xml.toUtf8(),
                                        FComponente->Configuracoes().Arquivos().PathSchemas() +
                                            QStringLiteral("retEventoEConf_v1.00.xsd"),
                                        erro))
            return r;
        Xml::TKacXmlDocument documento;
        documento.LoadFromXml(xml.toUtf8());
        const Xml::TKacXmlNode raiz = documento.Root();
        if (!raiz || raiz.LocalName() != u"retEnvEvento" || TextoFilhoEConf(raiz, QStringLiteral("idLote")) != u"1" ||
            TextoFilhoEConf(raiz, QStringLiteral("tpAmb")) != QString::number(pedido.Ambiente) ||
            TextoFilhoEConf(raiz, QStringLiteral("cOrgao")) != QString::number(rota.Orgao))
            return r;
        r.CStat = Inteiro(TextoFilhoEConf(raiz, QStringLiteral("cStat")), "cStat");
        r.Mensagem = TextoFilhoEConf(raiz, QStringLiteral("xMotivo"));
        const std::vector<Xml::TKacXmlNode> eventos = raiz.FindAllAnyNs(QStringLiteral("retEvento"));
        // The batch code 128 says nothing of the event itself. With another code, or with none or
        // several retEvento, the batch's code and message stay in the result and no event outcome
        // is set.
        if (r.CStat == 128 && eventos.size() == 1) {
            r = InterpretarDetalhe(pedido, eventos.front(), rota.Orgao);
            // The assignment above replaced the whole result, so the raw answer has to be put
            // back.
            r.XML = xml;
        }
    } catch (const std::exception&) {
        // Fields read before the failure remain: with an unreadable registration date the detail
        // is never assigned, and CStat still shows the batch's 128.
        r.Tipo = TTipoRetornoEConf::reDesconhecido;
    }
    return r;
}

TRetornoEConf TLeitorRetornoEConfKac::InterpretarDetalhe(const TPedidoEConf& pedido, const Xml::TKacXmlNode& evento,
                                                         int orgao) {
    return InterpretarDetalhe(pedido.Chave, pedido.Ambiente, pedido.Sequencia, 110750, orgao, evento);
}

TRetornoEConf TLeitorRetornoEConfKac::InterpretarDetalhe(const QString& chave, int ambiente, int sequencia,
                                                         int tipoEvento, int orgao, const Xml::TKacXmlNode& evento) {
    TRetornoEConf r;
    const Xml::TKacXmlNode inf = evento ? evento.FindAnyNs(QStringLiteral("infEvento")) : Xml::TKacXmlNode();
    if (!inf) return r;
    auto campo = [&](const char* nome) { return TextoFilhoEConf(inf, QString::fromLatin1(nome)); };
    // An event that differs in one of these five fields returns before anything is copied, so a
    // filled Chave means that the identity matched.
    if (campo("chNFe") != chave || campo("tpAmb") != QString::number(ambiente) ||
        campo("cOrgao") != QString::number(orgao) || campo("tpEvento") != QString::number(tipoEvento) ||
        campo("nSeqEvento") != QString::number(sequencia))
        return r;
    r.Chave = campo("chNFe");
    r.Ambiente = ambiente;
    r.TipoEvento = tipoEvento;
    r.Sequencia = sequencia;
    r.CStat = Inteiro(campo("cStat"), "cStat");
    r.Mensagem = campo("xMotivo");
    r.Protocolo = campo("nProt");
    r.DataRegistro = campo("dhRegEvento");
    r.RegistradoEmUTC = SerialUTCDeISO8601(r.DataRegistro);
    // Checked before the outcome is chosen, so even a rejection needs a readable date to count as
    // one.
    if (r.RegistradoEmUTC <= 0) throw EConvertError(QStringLiteral("Data de registro do evento EConf ilegivel"));
    const bool comprovado = ProtocoloValido(r.Protocolo);
    // Registration needs the code and a valid protocol: 135 with 15 digits is registered and
    // linked, while 135 with 14 digits falls through each branch, being below 200, and leaves the
    // type as it started. Duplicity and rejection do not depend on the protocol.
    if (r.CStat == 135 && comprovado)
        r.Tipo = TTipoRetornoEConf::reRegistradoVinculado;
    else if (r.CStat == 136 && comprovado)
        r.Tipo = TTipoRetornoEConf::reRegistradoSemVinculo;
    else if (r.CStat == 573)
        r.Tipo = TTipoRetornoEConf::reDuplicidade;
    else if (r.CStat >= 200 && r.CStat != 573)
        r.Tipo = TTipoRetornoEConf::reRejeitado;
    return r;
}

} // namespace Kestro::PDV::Fiscal
