/*
 * Gates an NFC-e XML before it is resent or restored, reporting refusals as exceptions and
 * acceptance as a plain return. The three identity entry points check their own arguments first,
 * then read the XML once through Ler and hand that single TLida on, so identity and authorisation
 * are judged on the same reading. The signature check stands apart: it parses the text itself and
 * ties the signing certificate to the issuer.
 */
#include "nfce/queue/corrections/IdentidadeRestauracaoNFCe.h"

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/model/NFe.h"
#include "nfce/queue/corrections/DocumentoHistoricoKac.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::Correcoes {

namespace {

// The identity proven by the historic document reader and the document it read.
struct TLida {
    TIdentificacaoDocumentoHistorico Identidade;
    NFe::TNFe Nota;
};

TLida Ler(const QString& xml) {
    TLida r;
    r.Identidade = LerDocumentoHistorico(xml, r.Nota);
    return r;
}

// Compares with ASCII '0' to '9', whereas QChar::isDigit would also take other Unicode digits.
// Empty text would pass the loop, hence the last test.
bool SoDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return !t.isEmpty();
}

// Number and series come from the 44-digit access key, counted from zero: series at 22 to 24,
// number at 25 to 33. A key slice of "000000123" gives 123 and must equal numero when that is
// above 0. A slice that is not a number leaves numerico false and is refused even when the caller
// gave no number to compare.
void ConferirIdentidade(const TLida& l, const QString& cnpj, int ambiente, int numero, int serie,
                        const QString& chave) {
    const TIdentificacaoDocumentoHistorico& id = l.Identidade;
    bool numerico = false;
    const int numeroChave = id.Chave.mid(25, 9).toInt(&numerico);
    const int serieChave = id.Chave.mid(22, 3).toInt();
    const bool confere = id.CNPJ == cnpj && id.Ambiente == ambiente && numerico && numeroChave > 0 &&
                         (numero <= 0 || numeroChave == numero) && (serie <= 0 || serieChave == serie) &&
                         (chave.isEmpty() || id.Chave == chave);
    if (!confere)
        throw EInvalidOpException(
            QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise"));
}

// Runs before the XML is read, so a bad argument is reported as such and not as a divergent
// document. A CNPJ with its punctuation has 18 characters and is refused.
void ConferirContexto(const QString& cnpj, int ambiente, int numero, int serie) {
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || serie < 0 || numero < 0)
        throw EArgumentException(QStringLiteral("Contexto do reenvio NFC-e invalido"));
}

void ConferirAutorizacao(const TLida& l) {
    const NFe::TProcDFe& p = l.Nota.procNFe;
    const QString prot = p.nProt.trimmed();
    // A protocol proves only the key it names.
    if ((p.cStat != 100 && p.cStat != 150) || !p.dhRecbto.isValid() || (prot.size() != 15 && prot.size() != 17) ||
        p.chDFe.trimmed() != l.Identidade.Chave)
        throw EInvalidOpException(QStringLiteral("NFC-e sem protocolo de autorizacao completo"));
    if (!SoDigitos(prot))
        throw EInvalidOpException(QStringLiteral("Protocolo de autorizacao invalido"));
}

} // namespace

void ValidarIdentidadeReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                  const QString& chave) {
    ConferirContexto(cnpj, ambiente, numero, serie);
    ConferirIdentidade(Ler(xml), cnpj, ambiente, numero, serie, chave);
}

void ValidarAutorizacaoReenvioNFCe(const QString& xml, const QString& cnpj, int ambiente, int numero, int serie,
                                   const QString& chave) {
    ConferirContexto(cnpj, ambiente, numero, serie);
    const TLida l = Ler(xml);
    ConferirIdentidade(l, cnpj, ambiente, numero, serie, chave);
    ConferirAutorizacao(l);
}

void ValidarRestauracaoNFCe(const QString& xml, const QString& cnpj, int ambiente, const QString& protocolo,
                            const QString& chave, int serie, int numero) {
    // The key is mandatory here because ConferirIdentidade skips the comparison when it is empty.
    if (chave.size() != 44)
        throw EArgumentException(QStringLiteral("Restauracao exige a chave original registrada"));
    ConferirContexto(cnpj, ambiente, numero, serie);
    const TLida l = Ler(xml);
    ConferirIdentidade(l, cnpj, ambiente, numero, serie, chave);
    const QString doArquivo = l.Identidade.Protocolo;
    const QString registrado = protocolo.trimmed();
    // With no protocol on either side there is no authorisation to compare, and the matching
    // identity is enough.
    if (doArquivo.isEmpty() && registrado.isEmpty())
        return;
    ConferirAutorizacao(l);
    // A protocol in the file with none registered is accepted, as ConferirAutorizacao has already
    // found it complete.
    if (!registrado.isEmpty() && registrado != doArquivo)
        throw EInvalidOpException(QStringLiteral("Protocolo do arquivo diverge do registro original"));
}

void ExigirAssinaturaNFCe(const QString& xml, const QString& cnpj) {
    const auto alterado = [](const QString& motivo) {
        return EInvalidOpException(QStringLiteral("A assinatura digital do XML nao confere (%1). O XML foi alterado "
                                                  "depois de assinado ou nao e o documento emitido.")
                                       .arg(motivo));
    };
    Xml::TKacXmlDocument documento;
    // Text that does not parse gets the same refusal as a broken signature, with the parser's
    // message as the reason.
    try {
        documento.LoadFromXml(xml);
    } catch (const std::exception& e) {
        throw alterado(MensagemExcecao(e));
    }
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    QString erro;
    if (!ssl.VerificarAssinaturaDocumento(documento, erro, QStringLiteral("NFe"), QStringLiteral("infNFe")))
        throw alterado(erro.isEmpty() ? QStringLiteral("valor da assinatura") : erro);

    // The signature just verified is NFe's only one: its certificate signed it.
    const Xml::TKacXmlNode raiz = documento.Root();
    // The root may be NFe itself or an envelope around it.
    const Xml::TKacXmlNode nfe =
        raiz.LocalName() == QLatin1String("NFe") ? raiz : raiz.FindAnyNs(QStringLiteral("NFe"));
    const Xml::TKacXmlNode certificado = nfe.FindAnyNs(QStringLiteral("Signature"))
                                             .FindAnyNs(QStringLiteral("KeyInfo"))
                                             .FindAnyNs(QStringLiteral("X509Data"))
                                             .FindAnyNs(QStringLiteral("X509Certificate"));
    const QString emitente = NFe::ApenasNumeros(cnpj);
    QString titular;
    // A missing or unloadable certificate leaves titular empty, which the size test below refuses.
    if (certificado && ssl.CarregarCertificadoPublico(certificado.Content().toLatin1()))
        titular = ssl.DadosCertificado().CNPJ;
    ssl.DescarregarCertificado();
    // Only the first 8 digits, the company root, must agree, so a head office certificate may sign
    // for a branch: 12345678000190 matches 12345678000271.
    if (emitente.size() != 14 || titular.size() != 14 || titular.left(8) != emitente.left(8))
        throw EInvalidOpException(QStringLiteral("O XML nao foi assinado pelo certificado do emitente %1 (certificado "
                                                 "de %2).")
                                      .arg(emitente, titular.isEmpty() ? QStringLiteral("titular sem CNPJ") : titular));
}

} // namespace Kestro::PDV::Fiscal::Correcoes
