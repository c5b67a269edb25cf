/*
 * Parses the XML of an NFC-e and compares what it says about itself with the values the caller
 * holds, raising an exception at the first mismatch. The public checks build on one another:
 * restoration runs the identity check and, when a protocol is involved, the authorisation check,
 * which repeats the identity comparison. Each check loads the XML for itself and no state is kept
 * between calls. The overloads taking a fiscal document only unpack its fields into the full
 * parameter lists.
 */
#include "composition/fiscal/ValidacaoReenvioNFCe.h"

#include <vector>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Composicao {

namespace {

using Fiscal::Xml::TKacXmlDocument;
using Fiscal::Xml::TKacXmlNode;

const QString MensagemIdentidade =
    QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise");

// Every element of that local name under the node, in document order.
void Coletar(const TKacXmlNode& no, const QString& nome, std::vector<TKacXmlNode>& saida) {
    for (const TKacXmlNode& filho : no.Childrens()) {
        // A match is collected but not searched further, so an element nested inside another of
        // the same name is not counted. The starting node itself is never tested, which is why
        // Documentos looks at the root separately.
        if (filho.LocalName() == nome)
            saida.push_back(filho);
        else
            Coletar(filho, nome, saida);
    }
}

// Walks a path such as emit/CNPJ one element at a time, ignoring namespaces. A missing step gives
// an empty string rather than an exception, so callers see an absent element and a blank one
// alike.
QString Texto(const TKacXmlNode& no, const QString& caminho) {
    TKacXmlNode atual = no;
    for (const QString& parte : caminho.split(QLatin1Char('/'))) {
        if (!atual)
            return {};
        atual = atual.FindAnyNs(parte);
    }
    return atual ? atual.Content().trimmed() : QString();
}

struct TIdentidadeXML {
    QString CNPJ;
    int Ambiente = 0;
    QString Chave;
};

// Only a missing infNFe raises here. Other absent fields come back empty or as 0, and
// ConferirIdentidade then refuses them, since no accepted context has an empty CNPJ or environment
// 0.
TIdentidadeXML LerIdentidade(const TKacXmlNode& nfe) {
    const TKacXmlNode inf = nfe.FindAnyNs(QStringLiteral("infNFe"));
    if (!inf)
        throw EInvalidOpException(MensagemIdentidade);
    TIdentidadeXML i;
    i.CNPJ = Texto(inf, QStringLiteral("emit/CNPJ"));
    i.Ambiente = Texto(inf, QStringLiteral("ide/tpAmb")).toInt();
    i.Chave = inf.Attribute(QStringLiteral("Id")).Content().trimmed();
    // The Id attribute carries the access key behind the letters NFe, so an Id of 47 characters
    // becomes the 44-digit key. An Id without the prefix is taken as it stands.
    if (i.Chave.startsWith(QLatin1String("NFe")))
        i.Chave = i.Chave.mid(3);
    return i;
}

void ConferirContexto(const QString& cnpj, int ambiente, int numero, int serie) {
    // Zero is let through for number and series because it means the value is not known;
    // ConferirIdentidade then skips that comparison.
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || numero < 0 || serie < 0)
        throw EArgumentException(QStringLiteral("Contexto do reenvio NFC-e invalido"));
}

void ConferirIdentidade(const TIdentidadeXML& i, const QString& cnpj, int ambiente, int numero, int serie,
                        const QString& chave) {
    const bool chaveValida = i.Chave.size() == 44 && Fiscal::NFe::EhSomenteDigitos(i.Chave);
    // Number and series are taken from the key, not from the ide element. Counting from 0,
    // characters 22 to 24 are the series and 25 to 33 the number: 001 followed by 000000123 reads
    // as series 1, number 123. Nine digits fit an int. An invalid key gives 0 and -1, but
    // chaveValida already refuses it.
    const int numeroXML = chaveValida ? i.Chave.mid(25, 9).toInt() : 0;
    const int serieXML = chaveValida ? i.Chave.mid(22, 3).toInt() : -1;
    // The issuer, environment and a positive number are required in every case, while the expected
    // number, series and key are compared only when supplied. With numero 0 and serie 1, a key
    // holding number 123 and series 001 passes; with numero 124 it is refused.
    if (!chaveValida || i.CNPJ != cnpj || i.Ambiente != ambiente || numeroXML <= 0 ||
        (numero > 0 && numeroXML != numero) || (serie > 0 && serieXML != serie) ||
        (!chave.trimmed().isEmpty() && i.Chave != chave.trimmed()))
        throw EInvalidOpException(MensagemIdentidade);
}

TKacXmlDocument Carregar(const QString& xml) {
    TKacXmlDocument documento;
    try {
        documento.LoadFromXml(xml);
    } catch (const std::exception&) {
        // Parser failures are turned into the identity error, so unreadable XML reaches the caller
        // as the same exception type and text as a document that does not match.
        throw EInvalidOpException(MensagemIdentidade);
    }
    if (!documento.Root())
        throw EInvalidOpException(MensagemIdentidade);
    return documento;
}

std::vector<TKacXmlNode> Documentos(const TKacXmlDocument& documento) {
    std::vector<TKacXmlNode> nfes;
    const TKacXmlNode raiz = documento.Root();
    // The root may be the NFe itself or a wrapper around it, such as a processed document that
    // also holds the protocol. Coletar looks only below its starting node, so a bare NFe would be
    // missed without this test.
    if (raiz.LocalName() == QLatin1String("NFe"))
        nfes.push_back(raiz);
    else
        Coletar(raiz, QStringLiteral("NFe"), nfes);
    return nfes;
}

} // namespace

void ValidarIdentidadeReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                  const QString& chave) {
    ConferirContexto(cnpj, ambiente, numero, serie);
    const TKacXmlDocument documento = Carregar(xml);
    const std::vector<TKacXmlNode> nfes = Documentos(documento);
    // At least one NFC-e is needed and the first in document order is compared; the authorisation
    // check is stricter and demands exactly one.
    if (nfes.empty())
        throw EInvalidOpException(MensagemIdentidade);
    ConferirIdentidade(LerIdentidade(nfes.front()), cnpj, ambiente, numero, serie, chave);
}

void ValidarAutorizacaoReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                   const QString& chave) {
    ConferirContexto(cnpj, ambiente, numero, serie);
    const TKacXmlDocument documento = Carregar(xml);
    const std::vector<TKacXmlNode> nfes = Documentos(documento);
    if (nfes.size() != 1)
        throw EInvalidOpException(QStringLiteral("Retorno sem uma unica NFC-e"));
    const TIdentidadeXML identidade = LerIdentidade(nfes.front());
    ConferirIdentidade(identidade, cnpj, ambiente, numero, serie, chave);

    std::vector<TKacXmlNode> protocolos;
    // The search starts at the document root because the protocol normally stands beside the NFe,
    // not inside it. Both none and several are refused, so front below refers to the sole
    // protocol.
    Coletar(documento.Root(), QStringLiteral("infProt"), protocolos);
    if (protocolos.size() != 1)
        throw EInvalidOpException(QStringLiteral("NFC-e sem protocolo de autorizacao completo"));
    const TKacXmlNode& prot = protocolos.front();
    const int cStat = Texto(prot, QStringLiteral("cStat")).toInt();
    // A missing or non-numeric status converts to 0 and is refused here, before the completeness
    // of the protocol is looked at.
    if (cStat != 100 && cStat != 150)
        throw EInvalidOpException(QStringLiteral("NFC-e sem autorizacao confirmada"));
    // The protocol must be this document's: a protocol of another key proves nothing.
    const QString nProt = Texto(prot, QStringLiteral("nProt"));
    if (Texto(prot, QStringLiteral("dhRecbto")).isEmpty() || (nProt.size() != 15 && nProt.size() != 17) ||
        Texto(prot, QStringLiteral("chNFe")) != identidade.Chave)
        throw EInvalidOpException(QStringLiteral("NFC-e sem protocolo de autorizacao completo"));
    if (!Fiscal::NFe::EhSomenteDigitos(nProt))
        throw EInvalidOpException(QStringLiteral("Protocolo de autorizacao invalido"));
}

void ValidarRestauracaoNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                            const QString& chave, const QString& protocolo) {
    // The key is optional for the identity check alone, but a restoration must be tied to a known
    // original. Without this test an empty key would simply skip the key comparison.
    if (chave.trimmed().size() != 44)
        throw EArgumentException(QStringLiteral("Restauracao exige a chave original registrada"));
    ValidarIdentidadeReenvioNFCe(xml, cnpj, ambiente, numero, serie, chave);
    const TKacXmlDocument documento = Carregar(xml);
    std::vector<TKacXmlNode> protocolos;
    Coletar(documento.Root(), QStringLiteral("infProt"), protocolos);
    const QString doArquivo = protocolos.empty() ? QString() : Texto(protocolos.front(), QStringLiteral("nProt"));
    // With no protocol on either side, the identity check above is enough. If only the record has
    // one, the authorisation check below raises because the XML has no infProt; if only the XML
    // has one, it must still be complete and belong to the same key.
    if (protocolos.empty() && protocolo.trimmed().isEmpty())
        return;
    ValidarAutorizacaoReenvioNFCe(xml, cnpj, ambiente, numero, serie, chave);
    // Compared last, once the authorisation check has established that there is a single protocol,
    // so doArquivo came from the one that was verified.
    if (!protocolo.trimmed().isEmpty() && protocolo.trimmed() != doArquivo)
        throw EInvalidOpException(QStringLiteral("Protocolo do arquivo diverge do registro original"));
}

void ValidarRestauracaoNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    ValidarRestauracaoNFCe(xml, d.CNPJ, d.Ambiente, d.Numero, d.Serie, d.Chave, d.Protocolo);
}

void ValidarIdentidadeReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    ValidarIdentidadeReenvioNFCe(xml, d.CNPJ, d.Ambiente, d.Numero, d.Serie, d.Chave);
}

void ValidarAutorizacaoReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    ValidarAutorizacaoReenvioNFCe(xml, d.CNPJ, d.Ambiente, d.Numero, d.Serie, d.Chave);
}

} // namespace Kestro::PDV::Composicao
