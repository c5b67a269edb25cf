/*
 * Turns one stored NFC-e XML into its identity and refuses it unless the access key, ide, emit and
 * a protocol number, when there is one, agree. The text must first hold exactly one infNFe tag; it
 * is then parsed into the model, the key is compared piece by piece with the parsed fields, and
 * last the protocol group is tied to that key. A failed stage throws EArgumentException, so a
 * caller never receives a half-proven identity.
 */
#include "nfce/corrections/DocumentoHistoricoKac.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/reader/NFeXmlReader.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Opening infNFe tags, a prefixed one too: a text with two documents is not one NFC-e.
int ContarInfNFe(const QString& xml) {
    // The class after the name demands a space, a closing bracket or a slash, so infNFeSupl is not
    // counted as a second document.
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z_][\\w.-]*:)?infNFe[\\s>/]"),
                                        QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (auto it = tag.globalMatch(xml); it.hasNext(); it.next())
        ++n;
    return n;
}

// Positions `inicio`..`inicio + tamanho - 1` (from 1) as an integer; `seNaoNumero` otherwise.
int Trecho(const QString& chave, int inicio, int tamanho, int seNaoNumero) {
    // mid gives a shorter text when the key ends early, and the size test turns that into
    // seNaoNumero. Trecho(k, 26, 9, -1) reads indexes 25 to 33, so 000000123 gives 123.
    const QString t = chave.mid(inicio - 1, tamanho);
    bool ok = t.size() == tamanho;
    for (const QChar c : t)
        ok = ok && c >= u'0' && c <= u'9';
    return ok ? t.toInt() : seNaoNumero;
}

int Ambiente(NFe::TKacTipoAmbiente a) { return a == NFe::taProducao ? 1 : 2; }

} // namespace

TIdentificacaoDocumentoHistorico TLeitorDocumentoHistoricoKac::Ler(const QString& xml) {
    NFe::TNFe nota;
    return LerDocumentoHistorico(xml, nota);
}

TIdentificacaoDocumentoHistorico LerDocumentoHistorico(const QString& xml, NFe::TNFe& nota) {
    if (xml.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Documento historico sem XML original"));
    // A reused object must not keep fields of an earlier document. After a throw it may hold a
    // partly read one.
    nota = NFe::TNFe();
    bool lida = ContarInfNFe(xml) == 1;
    if (lida) {
        try {
            NFe::TNFeXmlReader leitor(nota);
            leitor.Arquivo = xml;
            lida = leitor.LerXml();
        } catch (const std::exception&) {
            lida = false;
        }
    }
    if (!lida)
        throw EArgumentException(QStringLiteral("XML historico deve conter uma unica NFC-e"));

    const NFe::TIde& ide = nota.Ide;
    const QString id = nota.infNFe.ID.trimmed();
    TIdentificacaoDocumentoHistorico r;
    r.Chave = id.startsWith(QStringLiteral("NFe")) ? id.mid(3) : id;
    r.CNPJ = nota.Emit.CNPJCPF.trimmed();
    r.UF = NFe::CUFtoUF(ide.cUF);
    r.Protocolo = nota.procNFe.nProt.trimmed();
    r.Ambiente = Ambiente(ide.tpAmb);
    r.Modelo = ide.modelo;

    const QString& k = r.Chave;
    const bool normal = ide.tpEmis == NFe::teNormal;
    // The size test comes before the indexing of k[34], which needs all 44 characters. Unreadable
    // series, number and code give -1 rather than 0, because 0 could equal a real field.
    const bool coerente = r.Modelo == 65 && r.CNPJ.size() == 14 && k.size() == 44 && NFe::ValidarChave(k) &&
                          k.mid(6, 14) == r.CNPJ && k.mid(20, 2) == u"65" && Trecho(k, 1, 2, 0) == ide.cUF &&
                          Trecho(k, 23, 3, -1) == ide.serie && Trecho(k, 26, 9, -1) == ide.nNF &&
                          Trecho(k, 36, 8, -1) == ide.cNF && k.mid(2, 4) == ide.dEmi.toString(QStringLiteral("yyMM")) &&
                          (k[34] == u'1' || k[34] == u'9') && (normal || ide.tpEmis == NFe::teOffLine) &&
                          (k[34] == u'1') == normal && (r.Ambiente == 1 || r.Ambiente == 2);
    if (!coerente)
        throw EArgumentException(QStringLiteral("Identidade do XML historico inconsistente"));

    const NFe::TProcDFe& p = nota.procNFe;
    // A document without nProt passes here with Protocolo empty; callers that need an
    // authorisation must ask for it themselves.
    if (!r.Protocolo.isEmpty() &&
        (p.chDFe.trimmed() != k || (p.cStat != 100 && p.cStat != 150) || p.tpAmb != ide.tpAmb))
        throw EArgumentException(QStringLiteral("Protocolo historico diverge da NFC-e"));
    return r;
}

} // namespace Kestro::PDV::Fiscal
