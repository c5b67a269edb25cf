#include "SefazSimulada.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <stdexcept>

namespace Kestro::Teste::Simulador {

namespace {

constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kNsSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kVerAplic = "SIMULADOR-1.0";

struct FreeDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Doc = std::unique_ptr<xmlDoc, FreeDoc>;

void Silencio(void*, const char*, ...) {}
void SilencioEstruturado(void*, xmlError*) {}

// Parses without entities, DTD or network; a DOCTYPE is refused.
Doc Ler(const QByteArray& xml) {
    Doc d(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (d && (d->intSubset || d->extSubset)) d.reset();
    if (d && !xmlDocGetRootElement(d.get())) d.reset();
    return d;
}

bool Eh(const xmlNode* n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && qstrcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

xmlNode* Achar(xmlNode* inicio, const char* nome) {
    if (!inicio) return nullptr;
    if (Eh(inicio, nome)) return inicio;
    for (xmlNode* f = inicio->children; f; f = f->next)
        if (xmlNode* r = Achar(f, nome)) return r;
    return nullptr;
}

std::vector<xmlNode*> Filhos(xmlNode* pai, const char* nome) {
    std::vector<xmlNode*> r;
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Eh(f, nome)) r.push_back(f);
    return r;
}

xmlNode* PrimeiroElemento(xmlNode* pai) {
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE) return f;
    return nullptr;
}

QString Texto(xmlNode* inicio, const char* nome) {
    xmlNode* n = Achar(inicio, nome);
    if (!n) return {};
    xmlChar* v = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(v)).trimmed();
    xmlFree(v);
    return r;
}

QString Atributo(xmlNode* n, const char* nome) {
    xmlChar* v = n ? xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome)) : nullptr;
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

QByteArray Escapar(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

QByteArray Campo(const char* nome, const QString& valor) {
    return QByteArray("<") + nome + ">" + Escapar(valor) + "</" + nome + ">";
}

// The element alone in a document of its own, as the authority stores it.
Doc Isolar(xmlNode* no) {
    Doc d(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* copia = xmlDocCopyNode(no, d.get(), 1);
    xmlDocSetRootElement(d.get(), copia);
    return d;
}

QByteArray Serializar(xmlDoc* d) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, d, xmlDocGetRootElement(d), 0, 0);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

QString Agora() {
    return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(-3 * 3600)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("-03:00");
}

QString Limitar(const QString& s) { return s.left(255); }

QByteArray Envelope(const QByteArray& servico, const QByteArray& retorno) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + servico + "\">" + retorno +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

QByteArray Falha(const QString& motivo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
           "<soap:Text xml:lang=\"pt-BR\">" + Escapar(motivo) + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

struct TServico {
    const char* Nome;      // WSDL name, the last segment of the path
    const char* Chave;     // switch key
    const char* Mensagem;  // root of the request message
    const char* Schema;
};

const TServico kServicos[] = {
    {"NFeStatusServico4", "status", "consStatServ", "consStatServ_v4.00.xsd"},
    {"NFeAutorizacao4", "autorizacao", "enviNFe", "enviNFe_v4.00.xsd"},
    {"NFeRetAutorizacao4", "retautorizacao", "consReciNFe", "consReciNFe_v4.00.xsd"},
    {"NFeConsultaProtocolo4", "consulta", "consSitNFe", "consSitNFe_v4.00.xsd"},
    {"NFeInutilizacao4", "inutilizacao", "inutNFe", "inutNFe_v4.00.xsd"},
    {"NFeRecepcaoEvento4", "evento", "envEvento", "envEvento_v1.00.xsd"},
};

} // namespace

struct TSefazSimulada::TContexto {
    const TServico* Servico = nullptr;
    const TRequisicao* Req = nullptr;
    xmlNode* Msg = nullptr;
    bool SchemaOk = true;
    QString ErroSchema;
    TConfiguracao Config;
    std::pair<int, QString> Rejeicao{0, {}};
};

TSefazSimulada::TSefazSimulada(QString pastaSchemas, QString acPem, QString arquivoEstado, QString pastaRequisicoes,
                               TConfiguracao configuracao)
    : FPastaSchemas(std::move(pastaSchemas)), FArquivoEstado(std::move(arquivoEstado)),
      FPastaRequisicoes(std::move(pastaRequisicoes)), FConfig(std::move(configuracao)) {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silencio);
    if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
        throw std::runtime_error("xmlsec não inicializado");
    xmlSecKeysMngrPtr mngr = xmlSecKeysMngrCreate();
    if (!mngr || xmlSecCryptoAppDefaultKeysMngrInit(mngr) < 0 ||
        xmlSecCryptoAppKeysMngrCertLoad(mngr, acPem.toLocal8Bit().constData(), xmlSecKeyDataFormatPem,
                                        xmlSecKeyDataTypeTrusted) < 0)
        throw std::runtime_error("AC de teste não carregada no xmlsec");
    FChaves = mngr;
    Carregar();
}

TSefazSimulada::~TSefazSimulada() {
    xmlSecKeysMngrDestroy(static_cast<xmlSecKeysMngrPtr>(FChaves));
}

QString TSefazSimulada::NovoProtocolo(const QString& cUF) {
    ++FSequencia;
    return QStringLiteral("1%1%2%3")
        .arg(cUF.left(2).rightJustified(2, u'0'))
        .arg(QDate::currentDate().toString(QStringLiteral("yy")))
        .arg(FSequencia, 10, 10, QChar(u'0'));
}

TResposta TSefazSimulada::Atender(const TRequisicao& req) {
    std::lock_guard trava(FTrava);
    xmlSetStructuredErrorFunc(nullptr, SilencioEstruturado);
    TResposta r;
    TContexto c;
    c.Req = &req;
    c.Config = FConfig;
    r.AtrasoMs = c.Config.AtrasoMs;
    r.FecharSemResponder = c.Config.FecharAposReceber;
    ++FRequisicoes;

    QByteArray caminho = req.Caminho;
    caminho = caminho.left(caminho.indexOf('?') < 0 ? caminho.size() : caminho.indexOf('?'));
    QByteArray nome = caminho.mid(caminho.lastIndexOf('/') + 1);
    if (nome.toLower().endsWith(".asmx")) nome.chop(5);
    for (const auto& s : kServicos)
        if (nome.compare(s.Nome, Qt::CaseInsensitive) == 0) c.Servico = &s;

    if (!FPastaRequisicoes.isEmpty()) {
        QDir().mkpath(FPastaRequisicoes);
        QFile f(QDir(FPastaRequisicoes).filePath(QStringLiteral("%1-%2.txt").arg(FRequisicoes, 4, 10, QChar(u'0'))
                                                     .arg(QString::fromLatin1(c.Servico ? c.Servico->Nome : "desconhecido"))));
        if (f.open(QIODevice::WriteOnly)) f.write(req.Bruta);
    }
    if (!c.Config.Redirecionar.isEmpty()) {
        r.Status = 302;
        r.Cabecalhos["Location"] = c.Config.Redirecionar;
        r.Corpo = Falha(QStringLiteral("Movido"));
        return r;
    }
    if (c.Config.Http500) {
        r.Status = 500;
        r.Corpo = Falha(QStringLiteral("Erro interno simulado"));
        return r;
    }
    if (!c.Servico) {
        r.Status = 404;
        r.Corpo = Falha(QStringLiteral("Serviço não encontrado: ") + QString::fromUtf8(caminho));
        return r;
    }
    const QByteArray tipo = req.Cabecalhos.count("content-type") ? req.Cabecalhos.at("content-type") : QByteArray();
    Doc envelope = req.Metodo == "POST" && tipo.startsWith("application/soap+xml") ? Ler(req.Corpo) : nullptr;
    xmlNode* raiz = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
    xmlNode* corpo = raiz && Eh(raiz, "Envelope") && raiz->ns && qstrcmp(reinterpret_cast<const char*>(raiz->ns->href), kNsSoap) == 0
                         ? Filhos(raiz, "Body").empty() ? nullptr : Filhos(raiz, "Body").front()
                         : nullptr;
    xmlNode* dados = corpo ? PrimeiroElemento(corpo) : nullptr;
    c.Msg = dados && Eh(dados, "nfeDadosMsg") ? PrimeiroElemento(dados) : nullptr;
    if (!c.Msg || !Eh(c.Msg, c.Servico->Mensagem)) {
        r.Status = 500;
        r.Corpo = Falha(QStringLiteral("Requisição SOAP 1.2 inválida para ") + QString::fromLatin1(c.Servico->Nome));
        return r;
    }

    // Schema of the message, validated standalone.
    Doc mensagem = Isolar(c.Msg);
    c.Msg = xmlDocGetRootElement(mensagem.get());
    {
        const QByteArray arq = QFile::encodeName(QDir(FPastaSchemas).filePath(QString::fromLatin1(c.Servico->Schema)));
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(arq.constData());
        xmlSchemaPtr schema = p ? xmlSchemaParse(p) : nullptr;
        xmlSchemaValidCtxtPtr v = schema ? xmlSchemaNewValidCtxt(schema) : nullptr;
        QString* erro = &c.ErroSchema;
        if (v)
            xmlSchemaSetValidStructuredErrors(
                v, [](void* u, xmlError* e) {
                    auto* s = static_cast<QString*>(u);
                    if (s->isEmpty() && e && e->message) *s = QString::fromUtf8(e->message).trimmed();
                }, erro);
        c.SchemaOk = v && xmlSchemaValidateDoc(v, mensagem.get()) == 0;
        if (!v) c.ErroSchema = QStringLiteral("schema não carregado");
        xmlSchemaFreeValidCtxt(v);
        xmlSchemaFree(schema);
        xmlSchemaFreeParserCtxt(p);
    }
    if (auto it = c.Config.Rejeicoes.find(QString::fromLatin1(c.Servico->Chave)); it != c.Config.Rejeicoes.end())
        c.Rejeicao = it->second;

    QByteArray retorno;
    const QByteArray chave = c.Servico->Chave;
    if (chave == "status") retorno = StatusServico(c);
    else if (chave == "autorizacao") retorno = Autorizacao(c);
    else if (chave == "retautorizacao") retorno = RetAutorizacao(c);
    else if (chave == "consulta") retorno = Consulta(c);
    else if (chave == "inutilizacao") retorno = Inutilizacao(c);
    else retorno = Evento(c);
    Salvar();
    r.Corpo = Envelope(c.Servico->Nome, retorno);
    return r;
}

namespace {

// The XMLDSig of the element checked by xmlsec1 against the test CA.
bool AssinaturaValida(xmlSecKeysMngrPtr chaves, xmlDoc* doc, const char* assinado) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    xmlNode* inf = Achar(raiz, assinado);
    xmlNode* assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
    if (!inf || !assinatura) return false;
    const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
    xmlSecAddIDs(doc, inf, ids);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(chaves);
    const bool ok = ctx && xmlSecDSigCtxVerify(ctx, assinatura) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
    xmlSecDSigCtxDestroy(ctx);
    return ok;
}

QByteArray ProtNFeXml(const QString& tpAmb, const QString& chave, const QString& dh, const QString& nProt,
                      const QString& digVal, int cStat, const QString& xMotivo) {
    return "<protNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infProt>" + Campo("tpAmb", tpAmb) +
           Campo("verAplic", QString::fromLatin1(kVerAplic)) + Campo("chNFe", chave) + Campo("dhRecbto", dh) +
           (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt)) + (digVal.isEmpty() ? QByteArray() : Campo("digVal", digVal)) +
           Campo("cStat", QString::number(cStat)) + Campo("xMotivo", Limitar(xMotivo)) + "</infProt></protNFe>";
}

QByteArray Cabecalho(const QString& tpAmb, int cStat, const QString& xMotivo) {
    return Campo("tpAmb", tpAmb) + Campo("verAplic", QString::fromLatin1(kVerAplic)) + Campo("cStat", QString::number(cStat)) +
           Campo("xMotivo", Limitar(xMotivo));
}

} // namespace

QByteArray TSefazSimulada::StatusServico(TContexto& c) {
    const QString tpAmb = Texto(c.Msg, "tpAmb"), cUF = Texto(c.Msg, "cUF");
    int cStat = 107;
    QString motivo = QStringLiteral("Servico em Operacao");
    if (!c.SchemaOk) {
        cStat = 215;
        motivo = QStringLiteral("Rejeição: Falha no schema XML [%1]").arg(c.ErroSchema);
    } else if (c.Rejeicao.first) {
        std::tie(cStat, motivo) = c.Rejeicao;
    }
    return "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           Cabecalho(tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb, cStat, motivo) +
           Campo("cUF", cUF.isEmpty() ? QStringLiteral("35") : cUF) + Campo("dhRecbto", Agora()) + Campo("tMed", QStringLiteral("1")) +
           "</retConsStatServ>";
}

QByteArray TSefazSimulada::ProtocoloNFe(TContexto& c, void* no) {
    auto* nfe = static_cast<xmlNode*>(no);
    Doc isolada = Isolar(nfe);
    xmlNode* inf = Achar(xmlDocGetRootElement(isolada.get()), "infNFe");
    const QString chave = Atributo(inf, "Id").mid(3);
    const QString tpAmb = Texto(inf, "tpAmb");
    const QString dh = Agora();
    const QString digVal = Texto(xmlDocGetRootElement(isolada.get()), "DigestValue");
    auto recusa = [&](int cStat, const QString& motivo) { return ProtNFeXml(tpAmb, chave, dh, {}, {}, cStat, motivo); };

    if (!AssinaturaValida(static_cast<xmlSecKeysMngrPtr>(FChaves), isolada.get(), "infNFe"))
        return recusa(297, QStringLiteral("Rejeição: Assinatura difere do calculado"));
    if (auto it = FNotas.find(chave); it != FNotas.end())
        return recusa(204, QStringLiteral("Rejeição: Duplicidade de NF-e [chNFe:%1][nProt:%2]").arg(chave, it->second.NProt));
    const QString cnpj = Texto(Achar(inf, "emit"), "CNPJ");
    if (!c.Req->CnpjCliente.isEmpty() && cnpj.left(8) != c.Req->CnpjCliente.left(8))
        return recusa(213, QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
    if (c.Rejeicao.first) return recusa(c.Rejeicao.first, c.Rejeicao.second);

    int cStat = 100;
    QString motivo = QStringLiteral("Autorizado o uso da NF-e");
    const QDateTime emissao = QDateTime::fromString(Texto(inf, "dhEmi"), Qt::ISODate);
    if (Texto(inf, "tpEmis") != u"1" && emissao.isValid() && emissao.secsTo(QDateTime::currentDateTimeUtc()) > 24 * 3600) {
        cStat = 150;
        motivo = QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo");
    }
    TNota nota;
    nota.NProt = NovoProtocolo(chave.left(2));
    nota.CStat = cStat;
    nota.AutorizadaEm = QDateTime::currentMSecsSinceEpoch();
    nota.ProtNFe = ProtNFeXml(tpAmb, chave, dh, nota.NProt, digVal, cStat, motivo);
    FNotas[chave] = nota;
    return nota.ProtNFe;
}

QByteArray TSefazSimulada::Autorizacao(TContexto& c) {
    const std::vector<xmlNode*> notas = Filhos(c.Msg, "NFe");
    xmlNode* primeira = notas.empty() ? nullptr : Achar(notas.front(), "infNFe");
    const QString tpAmb = primeira ? Texto(primeira, "tpAmb") : QStringLiteral("2");
    const QString cUF = primeira ? Texto(primeira, "cUF") : QStringLiteral("35");
    auto lote = [&](int cStat, const QString& motivo, const QByteArray& resto) {
        return "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Cabecalho(tpAmb, cStat, motivo) +
               Campo("cUF", cUF) + Campo("dhRecbto", Agora()) + resto + "</retEnviNFe>";
    };
    if (!c.SchemaOk) return lote(225, QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe [%1]").arg(c.ErroSchema), {});
    const bool sincrono = Texto(c.Msg, "indSinc") == u"1";
    if (sincrono && notas.size() > 1)
        return lote(452, QStringLiteral("Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e"), {});
    std::vector<QByteArray> protocolos;
    for (xmlNode* nfe : notas) protocolos.push_back(ProtocoloNFe(c, nfe));
    if (sincrono) return lote(104, QStringLiteral("Lote processado"), protocolos.front());
    const QString nRec = QStringLiteral("%1").arg(cUF.left(2)) + NovoProtocolo(cUF).right(13);
    FLotes[nRec] = TLote{protocolos, c.Config.EmProcessamento};
    return lote(103, QStringLiteral("Lote recebido com sucesso"),
                "<infRec>" + Campo("nRec", nRec) + Campo("tMed", QStringLiteral("1")) + "</infRec>");
}

QByteArray TSefazSimulada::RetAutorizacao(TContexto& c) {
    const QString tpAmb = Texto(c.Msg, "tpAmb"), nRec = Texto(c.Msg, "nRec");
    const QString cUF = nRec.left(2);
    int cStat = 104;
    QString motivo = QStringLiteral("Lote processado");
    QByteArray protocolos;
    auto it = FLotes.find(nRec);
    if (!c.SchemaOk) {
        cStat = 215;
        motivo = QStringLiteral("Rejeição: Falha no schema XML [%1]").arg(c.ErroSchema);
    } else if (c.Rejeicao.first) {
        std::tie(cStat, motivo) = c.Rejeicao;
    } else if (it == FLotes.end()) {
        cStat = 106;
        motivo = QStringLiteral("Lote não Localizado");
    } else if (it->second.Restantes > 0) {
        --it->second.Restantes;
        cStat = 105;
        motivo = QStringLiteral("Lote em processamento");
    } else {
        for (const QByteArray& p : it->second.Protocolos) protocolos += p;
    }
    return "<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Campo("tpAmb", tpAmb) +
           Campo("verAplic", QString::fromLatin1(kVerAplic)) + Campo("nRec", nRec.isEmpty() ? QStringLiteral("0") : nRec) +
           Campo("cStat", QString::number(cStat)) + Campo("xMotivo", Limitar(motivo)) + Campo("cUF", cUF.isEmpty() ? QStringLiteral("35") : cUF) +
           Campo("dhRecbto", Agora()) + protocolos + "</retConsReciNFe>";
}

QByteArray TSefazSimulada::Consulta(TContexto& c) {
    const QString tpAmb = Texto(c.Msg, "tpAmb"), chave = Texto(c.Msg, "chNFe");
    int cStat = 217;
    QString motivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    QByteArray resto;
    auto it = FNotas.find(chave);
    if (!c.SchemaOk) {
        cStat = 215;
        motivo = QStringLiteral("Rejeição: Falha no schema XML [%1]").arg(c.ErroSchema);
    } else if (c.Rejeicao.first) {
        std::tie(cStat, motivo) = c.Rejeicao;
    } else if (it != FNotas.end()) {
        cStat = it->second.Cancelada ? 101 : it->second.CStat;
        motivo = it->second.Cancelada ? QStringLiteral("Cancelamento de NF-e homologado")
                 : cStat == 150       ? QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo")
                                      : QStringLiteral("Autorizado o uso da NF-e");
        resto = it->second.ProtNFe;
        for (const auto& e : it->second.Eventos) resto += e.Proc;
    }
    return "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Cabecalho(tpAmb, cStat, motivo) +
           Campo("cUF", chave.left(2).isEmpty() ? QStringLiteral("35") : chave.left(2)) + Campo("dhRecbto", Agora()) +
           Campo("chNFe", chave) + resto + "</retConsSitNFe>";
}

QByteArray TSefazSimulada::Inutilizacao(TContexto& c) {
    xmlNode* inf = Achar(c.Msg, "infInut");
    const QString tpAmb = Texto(inf, "tpAmb"), cUF = Texto(inf, "cUF");
    QStringList campos;
    for (const char* n : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"}) campos << Texto(inf, n);
    int cStat = 102;
    QString motivo = QStringLiteral("Inutilização de número homologado"), nProt;
    const QString faixa = cUF + u'|' + campos.join(u'|');
    if (!c.SchemaOk) {
        cStat = 215;
        motivo = QStringLiteral("Rejeição: Falha no schema XML [%1]").arg(c.ErroSchema);
    } else if (!AssinaturaValida(static_cast<xmlSecKeysMngrPtr>(FChaves), c.Msg->doc, "infInut")) {
        cStat = 297;
        motivo = QStringLiteral("Rejeição: Assinatura difere do calculado");
    } else if (c.Rejeicao.first) {
        std::tie(cStat, motivo) = c.Rejeicao;
    } else if (FInutilizacoes.count(faixa)) {
        cStat = 563;
        motivo = QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    } else {
        nProt = NovoProtocolo(cUF);
        FInutilizacoes[faixa] = nProt;
    }
    QByteArray corpo = Cabecalho(tpAmb, cStat, motivo) + Campo("cUF", cUF);
    if (c.SchemaOk) {
        const char* nomes[] = {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"};
        for (int i = 0; i < 6; ++i) corpo += Campo(nomes[i], campos[i]);
    }
    corpo += Campo("dhRecbto", Agora()) + (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt));
    return "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut>" + corpo + "</infInut></retInutNFe>";
}

QByteArray TSefazSimulada::Evento(TContexto& c) {
    const QString idLote = Texto(c.Msg, "idLote");
    const std::vector<xmlNode*> eventos = Filhos(c.Msg, "evento");
    xmlNode* primeiro = eventos.empty() ? nullptr : Achar(eventos.front(), "infEvento");
    const QString tpAmb = primeiro ? Texto(primeiro, "tpAmb") : QStringLiteral("2");
    const QString cOrgao = primeiro ? Texto(primeiro, "cOrgao") : QStringLiteral("35");
    auto lote = [&](int cStat, const QString& motivo, const QByteArray& resto) {
        return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
               Campo("idLote", idLote.isEmpty() ? QStringLiteral("0") : idLote) + Campo("tpAmb", tpAmb) +
               Campo("verAplic", QString::fromLatin1(kVerAplic)) + Campo("cOrgao", cOrgao) +
               Campo("cStat", QString::number(cStat)) + Campo("xMotivo", Limitar(motivo)) + resto + "</retEnvEvento>";
    };
    if (!c.SchemaOk) return lote(215, QStringLiteral("Rejeição: Falha no schema XML [%1]").arg(c.ErroSchema), {});

    QByteArray resultados;
    for (xmlNode* ev : eventos) {
        Doc isolado = Isolar(ev);
        xmlNode* inf = Achar(xmlDocGetRootElement(isolado.get()), "infEvento");
        const QString chave = Texto(inf, "chNFe"), tipo = Texto(inf, "tpEvento"), seq = Texto(inf, "nSeqEvento");
        const bool cancelamento = tipo == u"110111" || tipo == u"110112";
        int cStat = 135;
        QString motivo = QStringLiteral("Evento registrado e vinculado a NF-e"), nProt;
        auto nota = FNotas.find(chave);
        bool duplicado = false;
        if (nota != FNotas.end())
            for (const auto& e : nota->second.Eventos) duplicado = duplicado || (e.Tipo == tipo.toInt() && e.Sequencia == seq.toInt());
        if (!AssinaturaValida(static_cast<xmlSecKeysMngrPtr>(FChaves), isolado.get(), "infEvento")) {
            cStat = 297;
            motivo = QStringLiteral("Rejeição: Assinatura difere do calculado");
        } else if (c.Rejeicao.first) {
            std::tie(cStat, motivo) = c.Rejeicao;
        } else if (duplicado || (cancelamento && nota != FNotas.end() && nota->second.Cancelada)) {
            cStat = 573;
            motivo = QStringLiteral("Rejeição: Duplicidade de Evento");
        } else if (nota == FNotas.end()) {
            cStat = cancelamento ? 217 : 136;
            motivo = cancelamento ? QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ")
                                  : QStringLiteral("Evento registrado, mas não vinculado a NF-e");
        } else if (cancelamento && Texto(inf, "nProt") != nota->second.NProt) {
            cStat = 222;
            motivo = QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
        } else if (cancelamento && QDateTime::currentMSecsSinceEpoch() - nota->second.AutorizadaEm > 30 * 60 * 1000) {
            cStat = 155;
            motivo = QStringLiteral("Cancelamento homologado fora de prazo");
        }
        const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
        if (registrado) nProt = NovoProtocolo(cOrgao);
        QString xEvento = Texto(inf, "descEvento");
        if (xEvento.size() < 5) xEvento = QStringLiteral("Evento");
        const QByteArray ret = "<retEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento>" +
                               Cabecalho(Texto(inf, "tpAmb"), cStat, motivo).replace("<cStat>", Campo("cOrgao", Texto(inf, "cOrgao")) + "<cStat>") +
                               Campo("chNFe", chave) + Campo("tpEvento", tipo) + Campo("xEvento", xEvento.left(60)) +
                               Campo("nSeqEvento", seq) + Campo("dhRegEvento", Agora()) +
                               (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt)) + "</infEvento></retEvento>";
        resultados += ret;
        if (registrado && nota != FNotas.end()) {
            const QByteArray proc = "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                                    Serializar(isolado.get()) + ret + "</procEventoNFe>";
            nota->second.Eventos.push_back({tipo.toInt(), seq.toInt(), proc});
            if (cancelamento) nota->second.Cancelada = true;
        }
    }
    return lote(128, QStringLiteral("Lote de Evento Processado"), resultados);
}

QString TSefazSimulada::Controlar(const QString& linha) {
    std::lock_guard trava(FTrava);
    const QString chave = linha.section(u'=', 0, 0).trimmed();
    const QString valor = linha.section(u'=', 1).trimmed();
    bool ok = true;
    if (chave == u"atraso-ms") FConfig.AtrasoMs = valor.toInt(&ok);
    else if (chave == u"fechar-apos-receber") FConfig.FecharAposReceber = valor == u"1";
    else if (chave == u"http500") FConfig.Http500 = valor == u"1";
    else if (chave == u"redirecionar") FConfig.Redirecionar = valor.toUtf8();
    else if (chave == u"em-processamento") FConfig.EmProcessamento = valor.toInt(&ok);
    else if (chave == u"limpar-rejeicoes") FConfig.Rejeicoes.clear();
    else if (chave == u"rejeitar") {
        const QStringList p = valor.split(u':');
        const int cStat = p.value(1).toInt(&ok);
        if (!ok || p.size() < 2) return QStringLiteral("ERRO rejeitar=SERVICO:CSTAT[:texto]");
        FConfig.Rejeicoes[p[0]] = {cStat, p.size() > 2 ? p.mid(2).join(u':') : QStringLiteral("Rejeição: simulada")};
    } else if (chave == u"requisicoes") return QStringLiteral("OK %1").arg(FRequisicoes);
    else if (chave == u"normal") FConfig = TConfiguracao();
    else return QStringLiteral("ERRO chave desconhecida: ") + chave;
    return ok ? QStringLiteral("OK") : QStringLiteral("ERRO valor inválido: ") + valor;
}

void TSefazSimulada::Salvar() {
    if (FArquivoEstado.isEmpty()) return;
    QJsonObject notas;
    for (const auto& [chave, n] : FNotas) {
        QJsonArray eventos;
        for (const auto& e : n.Eventos)
            eventos.append(QJsonObject{{"tipo", e.Tipo}, {"seq", e.Sequencia}, {"proc", QString::fromUtf8(e.Proc)}});
        notas[chave] = QJsonObject{{"prot", QString::fromUtf8(n.ProtNFe)}, {"nProt", n.NProt}, {"cStat", n.CStat},
                                   {"autorizadaEm", double(n.AutorizadaEm)}, {"cancelada", n.Cancelada}, {"eventos", eventos}};
    }
    QJsonObject inut;
    for (const auto& [faixa, p] : FInutilizacoes) inut[faixa] = p;
    const QJsonObject estado{{"notas", notas}, {"inutilizacoes", inut}, {"sequencia", double(FSequencia)}};
    QFile f(FArquivoEstado + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(estado).toJson()) > 0) {
        f.close();
        QFile::remove(FArquivoEstado);
        f.rename(FArquivoEstado);
    }
}

void TSefazSimulada::Carregar() {
    QFile f(FArquivoEstado);
    if (FArquivoEstado.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    const QJsonObject estado = QJsonDocument::fromJson(f.readAll()).object();
    FSequencia = qint64(estado["sequencia"].toDouble());
    const QJsonObject notas = estado["notas"].toObject();
    for (auto it = notas.begin(); it != notas.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        TNota n;
        n.ProtNFe = o["prot"].toString().toUtf8();
        n.NProt = o["nProt"].toString();
        n.CStat = o["cStat"].toInt();
        n.AutorizadaEm = qint64(o["autorizadaEm"].toDouble());
        n.Cancelada = o["cancelada"].toBool();
        for (const auto& e : o["eventos"].toArray()) {
            const QJsonObject eo = e.toObject();
            n.Eventos.push_back({eo["tipo"].toInt(), eo["seq"].toInt(), eo["proc"].toString().toUtf8()});
        }
        FNotas[it.key()] = n;
    }
    const QJsonObject inut = estado["inutilizacoes"].toObject();
    for (auto it = inut.begin(); it != inut.end(); ++it) FInutilizacoes[it.key()] = it.value().toString();
}

} // namespace Kestro::Teste::Simulador
