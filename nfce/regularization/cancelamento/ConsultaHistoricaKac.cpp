/*
 * Asks the authority for the status of a historic NFC-e and turns the raw answer into a situation.
 * The gateway checks the order against the component's state and environment, runs the query by
 * key and hands back the raw text; the reader then interprets that text without touching the
 * component. The gateway works on the component's own query and note list and clears both before a
 * query, so notes loaded there do not survive a call to Consultar. The reader takes a situation
 * only from an answer whose key, environment and state match the order.
 */
#include "nfce/regularization/cancelamento/ConsultaHistoricaKac.h"

#include <optional>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

// Gives the environment in the layout's coding, 1 for production and 2 otherwise, so that it
// compares directly with the order's Ambiente.
int AmbienteDoComponente(TKacNFe& nfe) { return nfe.Configuracoes().WebServices().Ambiente == NFe::taProducao ? 1 : 2; }

// The first element of the subtree (the node included) with the local name.
std::optional<TKacXmlNode> Primeiro(const TKacXmlNode& no, const QString& nome) {
    // Searches depth first, so the answer is found even inside an envelope.
    if (no.LocalName() == nome)
        return no;
    for (const TKacXmlNode& filho : no.Childrens())
        if (auto achado = Primeiro(filho, nome))
            return achado;
    return std::nullopt;
}

QString Filho(const TKacXmlNode& no, const char* nome) {
    return no.FindAnyNs(QString::fromLatin1(nome)).Content().trimmed();
}

// Text that is not a whole int gives 0, a value that no status test here accepts.
int Inteiro(const QString& t) {
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

// The key's complete authorisation in the answer's protocol group.
bool AutorizacaoCompleta(const TKacXmlNode& retorno, const QString& chave, const QString& ambiente,
                         QString& protocolo) {
    // The outer cStat alone is no proof: the protocol group must name the key and environment by
    // itself.
    const TKacXmlNode prot = retorno.FindAnyNs(QStringLiteral("protNFe"));
    const TKacXmlNode inf = prot ? prot.FindAnyNs(QStringLiteral("infProt")) : TKacXmlNode();
    if (!inf)
        return false;
    const QString nProt = Filho(inf, "nProt");
    const int cstat = Inteiro(Filho(inf, "cStat"));
    if (Filho(inf, "chNFe") != chave || Filho(inf, "tpAmb") != ambiente || (cstat != 100 && cstat != 150) ||
        Filho(inf, "dhRecbto").isEmpty() || (nProt.size() != 15 && nProt.size() != 17) || !NFe::EhSomenteDigitos(nProt))
        return false;
    // Written only after the checks passed, so on false the caller's protocol stays as it was.
    protocolo = nProt;
    return true;
}

} // namespace

TGatewayConsultaHistoricaKac::TGatewayConsultaHistoricaKac(TKacNFe* componente) : FComponente(componente) {
    if (!FComponente)
        throw EArgumentNilException(QStringLiteral("Componente"));
}

void TGatewayConsultaHistoricaKac::Validar(const TPedidoCancelamentoHistorico& p) {
    bool assinado = false;
    try {
        // An exception while the signature is recomputed counts as unsigned, so the caller sees
        // the same refusal as for a wrong hash.
        assinado = !p.Hash.isEmpty() && p.Solicitacao.Assinatura(p.Origem) == p.Hash;
    } catch (const std::exception&) {
        assinado = false;
    }
    const QString uf = FComponente->Configuracoes().WebServices().UF().trimmed().toUpper();
    if (!assinado || p.Origem.Chave.size() != 44 || !NFe::EhSomenteDigitos(p.Origem.Chave) ||
        uf != p.Origem.UF.trimmed().toUpper() || AmbienteDoComponente(*FComponente) != p.Origem.Ambiente)
        throw EPreparacaoNFCe(QStringLiteral("Consulta historica pertence a outro contexto fiscal"));
}

QString TGatewayConsultaHistoricaKac::Consultar(const TPedidoCancelamentoHistorico& p) {
    Validar(p);
    TNFeConsulta& consulta = FComponente->WebServices().Consulta();
    consulta.Clear();
    FComponente->NotasFiscais().Clear();
    try {
        consulta.SetNFeChave(p.Origem.Chave);
        (void)consulta.Executar();
    } catch (const std::exception&) {
        // With text in RetWS the exception is dropped, because the reader judges the answer
        // itself.
        if (consulta.RetWS.trimmed().isEmpty())
            throw;
    }
    return QString::fromUtf8(consulta.RetWS);
}

TRetornoConsultaHistorica TLeitorConsultaHistoricaKac::Interpretar(const TPedidoCancelamentoHistorico& p,
                                                                   const QString& xml) {
    TRetornoConsultaHistorica r;
    r.XML = xml;
    try {
        if (xml.trimmed().isEmpty())
            return r;
        TKacXmlDocument d;
        d.LoadFromXml(xml);
        const std::optional<TKacXmlNode> retorno = Primeiro(d.Root(), QStringLiteral("retConsSitNFe"));
        // The first two digits of a key are its state's code: a key beginning with 35 needs cUF 35
        // in the answer.
        const QString chave = p.Origem.Chave;
        const QString ambiente = QString::number(p.Origem.Ambiente);
        // An answer of another layout is not read as this one.
        if (!retorno || retorno->Attribute(QStringLiteral("versao")).Content().trimmed() != u"4.00" ||
            chave.size() != 44 || Filho(*retorno, "chNFe") != chave ||
            Filho(*retorno, "tpAmb") != ambiente || Filho(*retorno, "cUF") != chave.left(2))
            return r;
        r.CStat = Inteiro(Filho(*retorno, "cStat"));
        // 150 and 151 are the late forms of 100 and 101, so each pair shares a case; 217 says the
        // authority does not have the note.
        switch (r.CStat) {
        case 100:
        case 150:
            if (AutorizacaoCompleta(*retorno, chave, ambiente, r.Protocolo))
                r.Situacao = chAutorizacaoInformada;
            break;
        case 101:
        case 151: r.Situacao = chCancelamentoInformado; break;
        case 217: r.Situacao = chNaoLocalizada; break;
        default: break;
        }
    } catch (const std::exception&) {
        // Drops whatever was set before the failure, so a half-read answer cannot pass for a
        // status; the raw text is put back.
        r = TRetornoConsultaHistorica();
        r.XML = xml;
    }
    return r;
}

} // namespace Kestro::PDV::Fiscal
