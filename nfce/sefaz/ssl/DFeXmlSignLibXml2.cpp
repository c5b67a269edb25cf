#include "nfce/sefaz/ssl/DFeXmlSignLibXml2.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/sefaz/ssl/internal/XmlLibXml2.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>

namespace Kestro::PDV::Fiscal {

using namespace XmlLibXml2;

namespace {

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kC14NComentarios = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
constexpr const char* kExcC14N = "http://www.w3.org/2001/10/xml-exc-c14n#";
constexpr const char* kExcC14NComentarios = "http://www.w3.org/2001/10/xml-exc-c14n#WithComments";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

bool DeclaradoUtf8(const QByteArray& xml) {
    const QByteArray inicio = xml.left(50).toLower();
    const int enc = inicio.indexOf("encoding");
    return enc >= 0 && inicio.indexOf("utf-8", enc) >= 0;
}

QByteArray SemDeclaracao(const QByteArray& xml) {
    const int a = xml.indexOf("<?");
    const int b = a < 0 ? -1 : xml.indexOf("?>", a);
    if (a < 0 || b < 0 || !xml.left(a).trimmed().isEmpty()) return xml;
    return xml.mid(b + 2);
}

QByteArray SemQuebras(QByteArray texto) {
    texto.replace("\r\n", "\n");
    texto.replace('\r', '\n');
    texto.replace("\n", "");
    return texto;
}

// The signature template (XMLDSig, no line breaks).
QByteArray Modelo(const QByteArray& uri, const QString& idSignature, TSSLC14NMode modo, const QString& idSignatureValue,
                  TSSLDgst dgst) {
    const QByteArray c14n = modo == TSSLC14NMode::cmC14N_EXCLUSIVE ? kExcC14N : kC14N;
    QByteArray metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1", digest = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (dgst == TSSLDgst::dgstSHA256) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digest = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (dgst == TSSLDgst::dgstSHA512) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digest = "http://www.w3.org/2001/04/xmlenc#sha512";
    }
    return "<Signature xmlns=\"" + QByteArray(kNsXmlDSig) + "\"" + idSignature.toUtf8() + "><SignedInfo>" +
           "<CanonicalizationMethod Algorithm=\"" + c14n + "\" />" + "<SignatureMethod Algorithm=\"" + metodo + "\" />" +
           "<Reference URI=\"" + (uri.isEmpty() ? QByteArray() : "#" + uri) + "\"><Transforms>" +
           "<Transform Algorithm=\"" + kEnveloped + "\" />" + "<Transform Algorithm=\"" + c14n + "\" />" +
           "</Transforms><DigestMethod Algorithm=\"" + digest + "\" /><DigestValue></DigestValue></Reference>" +
           "</SignedInfo><SignatureValue" + idSignatureValue.toUtf8() + "></SignatureValue>" +
           "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
}

QByteArray Serializar(xmlDoc* doc) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_AS_XML);
    xmlSaveDoc(ctxt, doc);
    xmlSaveClose(ctxt);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

void RemoverAssinaturas(xmlNode* pai) {
    for (xmlNode* f = pai ? pai->children : nullptr; f;) {
        xmlNode* proximo = f->next;
        if (Corresponde(f, "Signature", kNsXmlDSig)) {
            xmlUnlinkNode(f);
            xmlFreeNode(f);
        }
        f = proximo;
    }
}

void Preencher(xmlNode* assinatura, const char* nome, const QByteArray& valor) {
    xmlNode* no = Localizar(assinatura, nome, kNsXmlDSig);
    if (!no) throw EKacDFeException(QStringLiteral("Node %1 não encontrado").arg(QString::fromLatin1(nome)));
    xmlNodeSetContent(no, reinterpret_cast<const xmlChar*>(valor.constData()));
}

TSSLDgst DigestDoAlgoritmo(const QByteArray& alg) {
    if (alg == "http://www.w3.org/2000/09/xmldsig#sha1") return TSSLDgst::dgstSHA1;
    if (alg == "http://www.w3.org/2001/04/xmlenc#sha256") return TSSLDgst::dgstSHA256;
    if (alg == "http://www.w3.org/2001/04/xmlenc#sha512") return TSSLDgst::dgstSHA512;
    throw EKacDFeException(QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(QString::fromUtf8(alg)));
}

// Canonicalisation named by an Algorithm; false for one that is not.
bool ModoC14N(const QByteArray& alg, bool& exclusivo, bool& comentarios) {
    if (alg == kC14N || alg == kC14NComentarios || alg == kExcC14N || alg == kExcC14NComentarios) {
        exclusivo = alg.startsWith(kExcC14N);
        comentarios = alg.endsWith("#WithComments");
        return true;
    }
    return false;
}

// Parsed schemas, per file, reused while the file is unchanged.
class TCacheSchemas {
public:
    struct TItem {
        xmlSchemaPtr Schema = nullptr;
        QDateTime Modificado;
        ~TItem() { xmlSchemaFree(Schema); }
    };

    std::shared_ptr<TItem> Obter(const QString& endereco, const QString& arquivo, QString& msgErro) {
        const QDateTime modificado = QFileInfo(arquivo).lastModified();
        const QString chave = QFileInfo(arquivo).absoluteFilePath();
        {
            std::lock_guard trava(FTrava);
            auto it = FItens.find(chave);
            if (it != FItens.end() && it->second->Modificado == modificado) return it->second;
        }
        TColetorErros coletor;
        const QByteArray caminho = QFile::encodeName(endereco);
        xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(caminho.constData());
        if (!pctxt) {
            msgErro = coletor.Anexar(QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema"));
            return nullptr;
        }
        xmlSchemaSetParserStructuredErrors(pctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar), &coletor);
        xmlSchemaPtr schema = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
        if (!schema) {
            msgErro = coletor.Anexar(QStringLiteral("Erro: Schema inválido"));
            return nullptr;
        }
        auto item = std::make_shared<TItem>();
        item->Schema = schema;
        item->Modificado = modificado;
        std::lock_guard trava(FTrava);
        FItens[chave] = item;
        return item;
    }

private:
    std::mutex FTrava;
    std::map<QString, std::shared_ptr<TItem>> FItens;
};

TCacheSchemas& CacheSchemas() {
    static TCacheSchemas cache;
    return cache;
}

} // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL) : TDFeSSLXmlSignClass(dfeSSL) { Inicializar(); }

QByteArray TDFeSSLXmlSignLibXml2::Assinar(const QByteArray& conteudoXML, const QString& docElement,
                                          const QString& infElement, const QString&, const QString&,
                                          const QString& idSignature, const QString& idAttr,
                                          const QString& idSignatureValue) {
    // Whitespace is normalised before the digest, so the signed text is what is sent.
    QByteArray texto = conteudoXML.trimmed().isEmpty() ? conteudoXML : SemQuebras(conteudoXML);
    const bool utf8 = DeclaradoUtf8(texto);
    if (!utf8) texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + SemDeclaracao(texto);

    QString erro;
    Documento doc = LerSeguro(texto, erro);
    if (!doc) throw EKacDFeException(erro);
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    xmlNode* alvo = docElement.trimmed().isEmpty() ? raiz : Localizar(raiz, NomeLocal(docElement));
    if (!alvo) throw EKacDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNode* assinado = nullptr;
    if (!NomeLocal(infElement).isEmpty()) {
        assinado = Localizar(raiz, NomeLocal(infElement));
        if (!assinado) throw EKacDFeException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    }
    const QByteArray atributoId = idAttr.trimmed().isEmpty() ? QByteArray("Id") : idAttr.trimmed().toUtf8();
    const QByteArray id = assinado ? Atributo(assinado, atributoId) : QByteArray();

    RemoverAssinaturas(alvo);
    if (assinado && assinado->parent != alvo) RemoverAssinaturas(assinado->parent);

    const bool exclusivo = FpDFeSSL.SSLC14NMode == TSSLC14NMode::cmC14N_EXCLUSIVE;
    const QByteArray canonico = id.isEmpty() ? Canonizar(doc.get(), nullptr, false, false, nullptr)
                                             : Canonizar(doc.get(), assinado, exclusivo, false, nullptr);
    if (canonico.isEmpty()) throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));

    QString erroModelo;
    Documento modelo = LerSeguro(
        "<a>" + Modelo(id, idSignature, FpDFeSSL.SSLC14NMode, idSignatureValue, FpDFeSSL.SSLDgst) + "</a>", erroModelo);
    if (!modelo) throw EKacDFeException(erroModelo);
    xmlNode* copia = xmlDocCopyNode(xmlDocGetRootElement(modelo.get())->children, doc.get(), 1);
    xmlNode* assinatura = xmlAddChild(alvo, copia);
    if (!assinatura) throw EKacDFeException(QStringLiteral("Nenhum elemento encontrado"));

    Preencher(assinatura, "DigestValue", FpDFeSSL.CalcHash(canonico, FpDFeSSL.SSLDgst, TSSLHashOutput::outBase64, false));
    xmlNode* signedInfo = Localizar(assinatura, "SignedInfo", kNsXmlDSig);
    if (!signedInfo) throw EKacDFeException(QStringLiteral("Node SignedInfo não encontrado"));
    const QByteArray si = Canonizar(doc.get(), signedInfo, exclusivo, false, nullptr);
    if (si.isEmpty()) throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    Preencher(assinatura, "SignatureValue", FpDFeSSL.CalcHash(si, FpDFeSSL.SSLDgst, TSSLHashOutput::outBase64, true));
    Preencher(assinatura, "X509Certificate", FpDFeSSL.DadosCertificado().DERBase64.toLatin1());

    QByteArray saida = Serializar(doc.get());
    if (!utf8) saida = SemDeclaracao(saida);
    return SemQuebras(saida);
}

bool TDFeSSLXmlSignLibXml2::Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro) {
    msgErro.clear();
    Documento doc = LerSeguro(conteudoXML, msgErro);
    if (!doc) return false;
    QString endereco = arqSchema;
    endereco.replace(u'\\', u'/');
    if (endereco.startsWith(QStringLiteral("//"))) endereco.prepend(QStringLiteral("file:///"));
    auto schema = CacheSchemas().Obter(endereco, arqSchema, msgErro);
    if (!schema) return false;
    TColetorErros coletor;
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema->Schema);
    if (!vctxt) {
        msgErro = coletor.Anexar(QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema"));
        return false;
    }
    xmlSchemaSetValidStructuredErrors(vctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar), &coletor);
    const int rc = xmlSchemaValidateDoc(vctxt, doc.get());
    xmlSchemaFreeValidCtxt(vctxt);
    if (rc == 0) return true;
    msgErro = coletor.Vazio() ? QStringLiteral("Erro indefinido, ao validar o Documento com o Schema") : coletor.Anexar({});
    return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro,
                                                const QString& infElement, const QString&, const QString&,
                                                const QString&, const QString& idAttr) {
    msgErro.clear();
    struct TDescarregar {
        TDFeSSL& Ssl;
        ~TDescarregar() { Ssl.DescarregarCertificado(); }
    } descarregar{FpDFeSSL};

    Documento doc = LerSeguro(conteudoXML, msgErro);
    if (!doc) return false;
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    std::vector<xmlNode*> assinaturas;
    LocalizarTodos(raiz, "Signature", kNsXmlDSig, assinaturas);
    if (assinaturas.empty()) {
        msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        return false;
    }
    if (assinaturas.size() > 1) {
        msgErro = QStringLiteral("Erro: o documento contém %1 assinaturas; é esperada uma só").arg(assinaturas.size());
        return false;
    }
    xmlNode* assinatura = assinaturas.front();
    xmlNode* signedInfo = Filho(assinatura, "SignedInfo");
    std::vector<xmlNode*> referencias;
    LocalizarTodos(signedInfo, "Reference", kNsXmlDSig, referencias);
    if (!signedInfo || referencias.size() != 1) {
        msgErro = QStringLiteral("Erro: a assinatura deve ter um SignedInfo com uma única Reference");
        return false;
    }
    xmlNode* referencia = referencias.front();
    const QByteArray uri = Atributo(referencia, "URI");

    xmlNode* assinado = nullptr;
    if (!NomeLocal(infElement).isEmpty()) {
        assinado = Localizar(raiz, NomeLocal(infElement));
        if (!assinado) {
            msgErro = QStringLiteral("Erro: Falha ao localizar o nó \"%1\"").arg(infElement);
            return false;
        }
    }
    const QByteArray atributoId = idAttr.trimmed().isEmpty() ? QByteArray("Id") : idAttr.trimmed().toUtf8();
    const QByteArray id = assinado ? Atributo(assinado, atributoId) : QByteArray();
    if (uri != (id.isEmpty() ? QByteArray() : "#" + id)) {
        msgErro = QStringLiteral("Erro: a referência da assinatura (\"%1\") não é o Id do elemento \"%2\"")
                      .arg(QString::fromUtf8(uri), infElement);
        return false;
    }

    bool exclusivo = false, comentarios = false;
    for (xmlNode* t = Filho(Filho(referencia, "Transforms"), "Transform"); t; t = t->next) {
        if (!Corresponde(t, "Transform", kNsXmlDSig)) continue;
        const QByteArray alg = Atributo(t, "Algorithm");
        if (alg != kEnveloped && !ModoC14N(alg, exclusivo, comentarios)) {
            msgErro = QStringLiteral("Erro: transformação \"%1\" não suportada").arg(QString::fromUtf8(alg));
            return false;
        }
    }
    const TSSLDgst digest = DigestDoAlgoritmo(Atributo(Filho(referencia, "DigestMethod"), "Algorithm"));
    const QByteArray canonico = Canonizar(doc.get(), uri.isEmpty() ? nullptr : assinado, exclusivo, comentarios, assinatura);
    if (canonico.isEmpty()) throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    const QByteArray esperado = QByteArray::fromBase64(Conteudo(Filho(referencia, "DigestValue")).trimmed());
    if (esperado.isEmpty() || !FpDFeSSL.ValidarHash(canonico, digest, esperado, false)) {
        msgErro = QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(infElement);
        return false;
    }

    const QByteArray certificado = Conteudo(Localizar(assinatura, "X509Certificate", kNsXmlDSig));
    if (!FpDFeSSL.CarregarCertificadoPublico(certificado)) {
        msgErro = QStringLiteral("Erro: certificado da assinatura não pôde ser lido");
        return false;
    }
    bool exclusivoSI = false, comentariosSI = false;
    const QByteArray algSI = Atributo(Filho(signedInfo, "CanonicalizationMethod"), "Algorithm");
    if (!ModoC14N(algSI, exclusivoSI, comentariosSI)) {
        msgErro = QStringLiteral("Erro: canonicalização \"%1\" não suportada").arg(QString::fromUtf8(algSI));
        return false;
    }
    const QByteArray metodo = "SignatureMethod Algorithm=\"" + Atributo(Filho(signedInfo, "SignatureMethod"), "Algorithm") + "\"";
    const TSSLDgst digestAssinatura = ObterDigestAssinatura(metodo);
    const QByteArray si = Canonizar(doc.get(), signedInfo, exclusivoSI, comentariosSI, nullptr);
    const QByteArray valor = QByteArray::fromBase64(Conteudo(Filho(assinatura, "SignatureValue")).trimmed());
    if (si.isEmpty() || valor.isEmpty()) return false;
    return FpDFeSSL.ValidarHash(si, digestAssinatura, valor, true);
}

} // namespace Kestro::PDV::Fiscal
