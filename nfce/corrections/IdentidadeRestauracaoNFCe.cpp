/*
 * Proves that an XML to be resent or restored is the document the register expects, and separately
 * that its issuer signed it. For the identity, the caller's context is checked first, the historic
 * reader then parses the XML and proves it consistent, and the result is compared with the
 * registered values and, where required, with a complete authorisation. For the signature, the XML
 * is verified, the signer's CNPJ is matched to the issuer, and the signer must be a certificate of
 * the terminal or chain to a root in the configured folder. Success is a plain return; failures
 * throw.
 */
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"

#include "foundation/config/ConfiguracaoBanco.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/corrections/CertificadosTerminal.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/xml/KacXmlDocument.h"

#include <QDir>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <memory>

namespace Kestro::PDV::Fiscal::Correcoes {

namespace {

// The identity proven by the historic document reader and the document it read.
struct TLida {
    TIdentificacaoDocumentoHistorico Identidade;
    NFe::TNFe Nota;
};

// The whole note is kept beside the identity because the authorisation check needs the status and
// receipt date, which the identity does not carry. The reader's EArgumentException passes through
// to the caller.
TLida Ler(const QString& xml) {
    TLida r;
    r.Identidade = LerDocumentoHistorico(xml, r.Nota);
    return r;
}

bool SoDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    // Empty text has no wrong character but is not a number either.
    return !t.isEmpty();
}

// A numero or serie of zero and an empty chave mean that the caller does not know them, and that
// comparison is skipped. With numero 0 and serie 1, a key of series 001 passes whatever its
// positive number. Issuer and environment are compared in all cases.
void ConferirIdentidade(const TLida& l, const QString& cnpj, int ambiente, int numero, int serie,
                        const QString& chave) {
    const TIdentificacaoDocumentoHistorico& id = l.Identidade;
    bool numerico = false;
    // Index 25 is position 26 of the key. The reader has already matched these digits with ide, so
    // comparing the key also covers the document's own number and series.
    const int numeroChave = id.Chave.mid(25, 9).toInt(&numerico);
    const int serieChave = id.Chave.mid(22, 3).toInt();
    const bool confere = id.CNPJ == cnpj && id.Ambiente == ambiente && numerico && numeroChave > 0 &&
                         (numero <= 0 || numeroChave == numero) && (serie <= 0 || serieChave == serie) &&
                         (chave.isEmpty() || id.Chave == chave);
    if (!confere)
        throw EInvalidOpException(
            QStringLiteral("Identidade da NFC-e diverge do registro ou do contexto de reenvio; requer analise"));
}

// Bad arguments are the caller's error and raise EArgumentException before the XML is read; a
// document that does not match raises EInvalidOpException later. Zero is allowed for series and
// number because it means unknown.
void ConferirContexto(const QString& cnpj, int ambiente, int numero, int serie) {
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || serie < 0 || numero < 0)
        throw EArgumentException(QStringLiteral("Contexto do reenvio NFC-e invalido"));
}

// The historic reader accepts a note without nProt, so this is where an authorisation becomes
// mandatory. An empty protocol fails by its length, which must be 15 or 17.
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

// Every certificate of the folder (PEM, several per file, or one DER): the
// self-signed ones are the anchors, the others may complete the chain.
struct TRaizes {
    // Holds the self-signed certificates, at which a chain may end; those in the stack below can
    // only link a signer to one of them.
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> Ancoras{X509_STORE_new(), &X509_STORE_free};
    // The stack owns its certificates and releases each of them together with itself.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> Intermediarias{
        sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }};
    int Quantas = 0;
};

// Takes ownership of c. The store adds a reference of its own, so the caller's is released at
// once; the stack keeps the pointer it is given.
void Acrescentar(TRaizes& r, X509* c) {
    if (X509_check_issued(c, c) == X509_V_OK) {
        X509_STORE_add_cert(r.Ancoras.get(), c);
        X509_free(c);
        ++r.Quantas;
    } else {
        sk_X509_push(r.Intermediarias.get(), c);
    }
}

// Empty when the folder's certificates could be read; else why they are not
// trusted. A root is trusted only as the program's own files are: the folder
// and each of its files owned by the program's user or root and writable by
// nobody else, so another local user cannot plant one.
QString LerRaizes(const QString& pasta, TRaizes& r) {
    const QDir dir(pasta);
    // A folder that does not exist is let through. It lists no files, and MotivoCadeia then
    // reports that there is no root in it.
    if (dir.exists() && !PastaConfiavel(pasta))
        return QStringLiteral("pasta de raizes fiscais \"%1\" recusada: precisa ser do usuario do programa ou do root, "
                              "sem permissao de escrita para outros")
            .arg(pasta);
    for (const QString& nome : dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        QByteArray dados;
        try {
            dados = LerArquivoConfiavel(dir.filePath(nome), 1024 * 1024);
        } catch (const ERecusaArquivo& e) {
            // One file that others could alter refuses the whole folder, while a file refused for
            // another reason is merely skipped.
            if (e.Motivo() == TMotivoRecusaArquivo::Inseguro)
                return QStringLiteral("raiz \"%1\" recusada: so vale um arquivo do usuario do programa ou do root que "
                                      "ninguem mais possa alterar")
                    .arg(dir.filePath(nome));
            continue; // not a certificate file a shop would put there
        }
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(dados.constData(), int(dados.size())), &BIO_free);
        bool algum = false;
        // One file may hold several PEM blocks, so reading goes on until none is left.
        while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            Acrescentar(r, c);
            algum = true;
        }
        // The loop ends on a failed read even for a good file, and that leaves an entry in
        // OpenSSL's error queue. It is cleared so that a later call does not report it as its own.
        ERR_clear_error();
        // DER is tried only when no PEM block was found.
        if (!algum) {
            // d2i_X509 advances the pointer it is given, so it receives a copy.
            const auto* p = reinterpret_cast<const unsigned char*>(dados.constData());
            if (X509* c = d2i_X509(nullptr, &p, long(dados.size())))
                Acrescentar(r, c);
            ERR_clear_error();
        }
    }
    return {};
}

// Empty when the signer's chain verifies to an anchor of the folder at `momento`; else why not.
QString MotivoCadeia(const QByteArray& der, const QString& pasta, const QDateTime& momento) {
    if (pasta.trimmed().isEmpty())
        return QStringLiteral("pasta de raizes fiscais nao configurada");
    TRaizes raizes;
    if (const QString recusa = LerRaizes(pasta, raizes); !recusa.isEmpty())
        return recusa;
    // Intermediates alone cannot end a chain, so a folder with nothing self-signed gets its own
    // message instead of a verification error.
    if (raizes.Quantas == 0)
        return QStringLiteral("nenhuma raiz na pasta de raizes fiscais \"%1\"").arg(pasta);
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // The context below borrows the leaf, the store and the stack. All are declared before it and
    // so are destroyed after it.
    std::unique_ptr<X509, decltype(&X509_free)> folha(d2i_X509(nullptr, &p, long(der.size())), &X509_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!folha || !ctx ||
        X509_STORE_CTX_init(ctx.get(), raizes.Ancoras.get(), folha.get(), raizes.Intermediarias.get()) != 1)
        return QStringLiteral("certificado ilegivel");
    // Validity is judged at the given moment and not today, so a note signed with a certificate
    // that has since expired can still verify.
    X509_STORE_CTX_set_time(ctx.get(), 0, time_t(momento.toSecsSinceEpoch()));
    const bool ok = X509_verify_cert(ctx.get()) == 1;
    const QString erro = QString::fromLatin1(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get())));
    ERR_clear_error();
    return ok ? QString() : QStringLiteral("%1, pasta de raizes fiscais \"%2\"").arg(erro, pasta);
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

// Stricter than the resend check: the registered key is required, since ConferirIdentidade would
// skip the comparison for an empty one.
void ValidarRestauracaoNFCe(const QString& xml, const QString& cnpj, int ambiente, const QString& protocolo,
                            const QString& chave, int serie, int numero) {
    if (chave.size() != 44)
        throw EArgumentException(QStringLiteral("Restauracao exige a chave original registrada"));
    ConferirContexto(cnpj, ambiente, numero, serie);
    const TLida l = Ler(xml);
    ConferirIdentidade(l, cnpj, ambiente, numero, serie, chave);
    const QString doArquivo = l.Identidade.Protocolo;
    const QString registrado = protocolo.trimmed();
    // With no protocol on either side, the note is restored on its identity alone. If just the
    // register has one, the next check fails because the file's is empty; if just the file has
    // one, it must be complete and is accepted.
    if (doArquivo.isEmpty() && registrado.isEmpty())
        return;
    ConferirAutorizacao(l);
    if (!registrado.isEmpty() && registrado != doArquivo)
        throw EInvalidOpException(QStringLiteral("Protocolo do arquivo diverge do registro original"));
}

// The identity functions above compare the XML's own issuer with the register; here cnpj is held
// against the certificate that signed.
void ExigirAssinaturaNFCe(BancoDados::TConexao& conexao, int terminal, const QString& xml, const QString& cnpj,
                         const QDateTime& emissao) {
    // Builds the exception and leaves the throw to the caller, so unreadable XML and a failed
    // verification share one text with their own reason.
    const auto alterado = [](const QString& motivo) {
        return EInvalidOpException(QStringLiteral("A assinatura digital do XML nao confere (%1). O XML foi alterado "
                                                  "depois de assinado ou nao e o documento emitido.")
                                       .arg(motivo));
    };
    Xml::TKacXmlDocument documento;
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
    // NFe may be the root itself or lie inside a wrapper that also carries the protocol.
    const Xml::TKacXmlNode nfe =
        raiz.LocalName() == QLatin1String("NFe") ? raiz : raiz.FindAnyNs(QStringLiteral("NFe"));
    const Xml::TKacXmlNode certificado = nfe.FindAnyNs(QStringLiteral("Signature"))
                                             .FindAnyNs(QStringLiteral("KeyInfo"))
                                             .FindAnyNs(QStringLiteral("X509Data"))
                                             .FindAnyNs(QStringLiteral("X509Certificate"));
    const QString emitente = NFe::ApenasNumeros(cnpj);
    // XML may break the base64 over several lines. All blanks are removed because this one text is
    // used to load the certificate, to compute its fingerprint and to decode it for the chain.
    const QString base64 = certificado ? certificado.Content().simplified().remove(u' ') : QString();
    QString titular;
    if (!base64.isEmpty() && ssl.CarregarCertificadoPublico(base64.toLatin1()))
        titular = ssl.DadosCertificado().CNPJ;
    // The holder's CNPJ is copied before the certificate is unloaded.
    ssl.DescarregarCertificado();
    // Only the first eight digits must agree, as branches of one company share them: 12345678 with
    // branch 0001 matches 12345678 with branch 0002. A certificate that is missing, unreadable or
    // without a CNPJ leaves titular short of 14 digits and is refused.
    if (emitente.size() != 14 || titular.size() != 14 || titular.left(8) != emitente.left(8))
        throw EInvalidOpException(QStringLiteral("O XML nao foi assinado pelo certificado do emitente %1 (certificado "
                                                 "de %2).")
                                      .arg(emitente, titular.isEmpty() ? QStringLiteral("titular sem CNPJ") : titular));

    // A CNPJ in a certificate proves nothing by itself: the signer is one
    // this terminal has held, or one a trusted fiscal root vouches for, at
    // the emission the terminal registered (the XML's own date is the
    // signer's word).
    // The terminal's own certificate may be younger than the emission: a
    // document re-signed after a renewal keeps its first emission.
    const QDateTime momento = emissao.isValid() ? emissao : Kestro::Relogio::Agora();
    const auto proprio = CertificadoDoTerminal(conexao, ImpressaoCertificado(base64));
    // A moment equal to ValidoAte still passes. A terminal certificate that does not meet these
    // terms is not refused here; it goes on to the chain check like an unknown one.
    if (proprio && proprio->CNPJ.left(8) == emitente.left(8) && momento <= proprio->ValidoAte)
        return;
    // The default is empty, which MotivoCadeia reports as a folder not configured. A terminal
    // without that setting therefore accepts only its own certificates.
    const QString pasta = Configuracao::TConfiguracaoBancoPDV(&conexao, terminal)
                              .Ler(QString::fromLatin1(GrupoRaizesFiscais), QString::fromLatin1(ChaveRaizesFiscais),
                                   u'S', {});
    // Uses the same moment as the test above, so both ways of accepting a signer judge validity at
    // one point in time.
    const QString motivo = MotivoCadeia(QByteArray::fromBase64(base64.toLatin1()), pasta, momento);
    if (motivo.isEmpty())
        return;
    throw EInvalidOpException(
        QStringLiteral("O certificado que assinou o XML nao e um dos certificados deste terminal para o CNPJ %1 "
                       "validos em %2 nem verifica ate uma raiz da pasta de raizes fiscais (%3). Coloque as raizes "
                       "ICP-Brasil na pasta configurada ou confira a origem do XML.")
            .arg(emitente, momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), motivo));
}

} // namespace Kestro::PDV::Fiscal::Correcoes
