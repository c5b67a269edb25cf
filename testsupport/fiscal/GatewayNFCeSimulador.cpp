#include "testsupport/fiscal/GatewayNFCeSimulador.h"

#include <QElapsedTimer>
#include <optional>

#include "nfce/document/model/NFe.h"
#include "nfce/document/tests/DocumentoNFeTeste.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/sefaz/DFeWebService.h"
#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/ssl/DFeException.h"
#include "nfce/xml/KacXmlDocument.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::Teste {

using namespace Kestro::PDV::Fiscal;

namespace {

const QString NamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

QByteArray SemDeclaracao(const QByteArray& xml) {
    if (!xml.startsWith("<?xml")) return xml;
    return xml.mid(xml.indexOf("?>") + 2);
}

// The first element of that local name, depth first.
Xml::TKacXmlNode Procurar(const Xml::TKacXmlNode& no, const QString& nome) {
    for (const Xml::TKacXmlNode& filho : no.Childrens()) {
        if (filho.LocalName() == nome) return filho;
        if (Xml::TKacXmlNode achado = Procurar(filho, nome)) return achado;
    }
    return {};
}

QString Texto(const Xml::TKacXmlNode& no, const QString& nome) {
    const Xml::TKacXmlNode n = no ? Procurar(no, nome) : Xml::TKacXmlNode();
    return n ? n.Content() : QString();
}

} // namespace

class TGatewayNFCeSimulador::TComponente : public TKacDFe {
public:
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFCe"); }
    QString GetNameSpaceURI() const override { return NamespaceNFe; }
};

namespace {

// One SOAP call to the simulator through the floor's call template.
class TServicoSimulador final : public TDFeWebService {
public:
    TServicoSimulador(TKacDFe& dono, QString url, const QString& servico, const QString& acao, QByteArray mensagem)
        : TDFeWebService(dono), FUrl(std::move(url)), FServico(servico), FAcao(acao), FMensagem(std::move(mensagem)) {
        HeaderElement.clear();
    }

protected:
    QString NomeClasse() const override { return QStringLiteral("TServicoSimulador"); }
    void DefinirURL() override { URL = FUrl; }
    void DefinirServicoEAction() override {
        Servico = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + FServico;
        SoapAction = Servico + u'/' + FAcao;
    }
    void DefinirDadosMsg() override { DadosMsg = FMensagem; }
    bool TratarResposta() override {
        RetWS = RetornoWS;
        return true;
    }

private:
    QString FUrl, FServico, FAcao;
    QByteArray FMensagem;
};

} // namespace

struct TGatewayNFCeSimulador::TChamada {
    QByteArray Resposta;
    std::optional<TRetornoFiscal> Falha; // the transport failed
};

TGatewayNFCeSimulador::TGatewayNFCeSimulador(TOpcoesGatewaySimulador opcoes)
    : FOpcoes(std::move(opcoes)), FComponente(std::make_unique<TComponente>()) {
    TConfiguracoes& c = FComponente->Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().Salvar = false;
    c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(CertificadosTeste().Senha);
    c.WebServices().SetTimeOut(FOpcoes.TempoLimiteMs);
    FComponente->SSL().ArquivoCA = CertificadosTeste().AcPem;
}

TGatewayNFCeSimulador::~TGatewayNFCeSimulador() = default;

TXMLPreparadoFiscal TGatewayNFCeSimulador::Preparar(const TDocumentoFiscal& d) {
    using namespace Kestro::PDV::Fiscal::NFe;
    TNFe nfe;
    QElapsedTimer relogio;
    relogio.start();
    Kestro::PDV::Fiscal::NFe::Teste::PreencherVenda(nfe, 1);
    nfe.Ide.cUF = FOpcoes.CodigoUF;
    nfe.Ide.serie = d.Serie;
    nfe.Ide.nNF = d.Numero;
    nfe.Ide.cNF = d.CNF;
    nfe.Ide.dEmi = QDateTime(d.Emissao.date(), d.Emissao.time(), Qt::UTC);
    nfe.Ide.tpAmb = d.Ambiente == 1 ? taProducao : taHomologacao;
    nfe.Ide.tpEmis = d.TipoEmissao == TipoEmissaoOffline ? teOffLine : teNormal;
    if (d.TipoEmissao == TipoEmissaoOffline) {
        nfe.Ide.dhCont = QDateTime(d.InicioContingencia.date(), d.InicioContingencia.time(), Qt::UTC);
        nfe.Ide.xJust = d.Justificativa;
    }
    nfe.Emit.CNPJCPF = d.CNPJ;
    TNFeXmlWriter w(nfe);
    w.tpAmb = nfe.Ide.tpAmb;
    w.tpEmis = nfe.Ide.tpEmis;
    w.ModeloDF = moNFCe;
    w.TimeZoneConf.ModoDeteccao = tzManual;
    w.TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
    w.GerarXml();
    if (!w.ListaDeAlertas.isEmpty())
        throw EPreparacaoNFCe(QStringLiteral("Montagem da NFC-e: ") + w.ListaDeAlertas.join(QStringLiteral("; ")));
    QByteArray assinado;
    try {
        assinado = FComponente->SSL().Assinar(w.Xml().toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    } catch (const Kestro::Exception& e) {
        throw EPreparacaoNFCe(QStringLiteral("Assinatura da NFC-e: ") + e.Mensagem());
    }
    FMsPreparacao += double(relogio.nsecsElapsed()) / 1e6;
    return {w.ChaveNFe(), QString::fromUtf8(assinado)};
}

void TGatewayNFCeSimulador::ValidarPreparado(const TDocumentoFiscal& d) {
    if (d.XMLPreparado.isEmpty() || !d.XMLPreparado.contains(QStringLiteral("Id=\"NFe") + d.Chave + u'"') ||
        d.XMLPreparado.contains(QStringLiteral("<protNFe")))
        throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: XML diverge da identidade fiscal persistida"));
    QElapsedTimer relogio;
    relogio.start();
    QString msg;
    const bool valido =
        FComponente->SSL().Validar(d.XMLPreparado.toUtf8(), PastaSchemas() + QStringLiteral("/nfe_v4.00.xsd"), msg);
    FMsPreparacao += double(relogio.nsecsElapsed()) / 1e6;
    if (!valido) throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: ") + msg);
}

TGatewayNFCeSimulador::TChamada TGatewayNFCeSimulador::Chamar(const QString& servico, const QString& acao,
                                                             const QByteArray& mensagem, const TDocumentoFiscal& d) {
    QElapsedTimer relogio;
    relogio.start();
    TServicoSimulador chamada(*FComponente, FOpcoes.UrlBase + servico + QStringLiteral(".asmx"), servico, acao, mensagem);
    TChamada c;
    try {
        chamada.Executar();
        c.Resposta = chamada.RetornoWS;
    } catch (const EKacDFeException& e) {
        TRetornoFiscal r;
        r.Tipo = rfDesconhecido;
        r.Chave = d.Chave;
        r.Mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + e.Mensagem();
        r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
        r.CodigoInterno = FComponente->SSL().InternalErrorCode();
        r.FalhaComunicacao = FalhaComunicacaoTransitoria(r.CodigoHTTP, r.CodigoInterno,
                                                         dynamic_cast<const EKacDFeExceptionTimeOut*>(&e) != nullptr);
        r.XML = QString::fromUtf8(chamada.RetornoWS);
        c.Falha = r;
    }
    FMsNoSimulador += double(relogio.nsecsElapsed()) / 1e6;
    if (FOpcoes.AposResposta) FOpcoes.AposResposta(servico);
    return c;
}

namespace {

QDateTime Recebimento(const QString& texto) {
    QDateTime t = QDateTime::fromString(texto, Qt::ISODate);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

// The authorised form: the prepared NFC-e with the protocol of the answer.
QString Autorizado(const TDocumentoFiscal& d, const Xml::TKacXmlNode& prot) {
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
           QString::fromUtf8(SemDeclaracao(d.XMLPreparado.toUtf8())) + prot.OuterXml() + QStringLiteral("</nfeProc>");
}

} // namespace

TRetornoFiscal TGatewayNFCeSimulador::Transmitir(const TDocumentoFiscal& d) {
    const QByteArray envio = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                             "<indSinc>1</indSinc>" +
                             SemDeclaracao(d.XMLPreparado.toUtf8()) + "</enviNFe>";
    TChamada c = Chamar(QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"), envio, d);
    if (c.Falha) return *c.Falha;
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(c.Resposta);
    const Xml::TKacXmlNode ret = Procurar(doc.Root(), QStringLiteral("retEnviNFe"));
    TRetornoFiscal r;
    r.Chave = d.Chave;
    r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
    r.XML = ret ? ret.OuterXml() : QString::fromUtf8(c.Resposta);
    const int loteStatus = Texto(ret, QStringLiteral("cStat")).toInt();
    const Xml::TKacXmlNode prot = ret ? Procurar(ret, QStringLiteral("protNFe")) : Xml::TKacXmlNode();
    const Xml::TKacXmlNode inf = prot ? Procurar(prot, QStringLiteral("infProt")) : Xml::TKacXmlNode();
    r.CStat = inf ? Texto(inf, QStringLiteral("cStat")).toInt() : loteStatus;
    r.Mensagem = inf ? Texto(inf, QStringLiteral("xMotivo")) : Texto(ret, QStringLiteral("xMotivo"));
    if (r.CStat == 100 || r.CStat == 150) {
        r.Tipo = rfAutorizado;
        r.Protocolo = Texto(inf, QStringLiteral("nProt"));
        r.RecebidoEm = Recebimento(Texto(inf, QStringLiteral("dhRecbto")));
        r.XML = Autorizado(d, prot);
    } else if (r.CStat == 204 || r.CStat == 539 || (r.CStat >= 103 && r.CStat <= 105) || r.CStat == 108 ||
               r.CStat == 109) {
        r.Tipo = rfDesconhecido;
    } else {
        r.Tipo = rfRejeitado;
    }
    return r;
}

TRetornoFiscal TGatewayNFCeSimulador::Consultar(const TDocumentoFiscal& d) {
    const QByteArray consulta = "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(d.Ambiente) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                                d.Chave.toLatin1() + "</chNFe></consSitNFe>";
    TChamada c = Chamar(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), consulta, d);
    if (c.Falha) return *c.Falha;
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(c.Resposta);
    const Xml::TKacXmlNode ret = Procurar(doc.Root(), QStringLiteral("retConsSitNFe"));
    TRetornoFiscal r;
    r.Chave = Texto(ret, QStringLiteral("chNFe"));
    r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
    r.XML = ret ? ret.OuterXml() : QString::fromUtf8(c.Resposta);
    r.CStat = Texto(ret, QStringLiteral("cStat")).toInt();
    r.Mensagem = Texto(ret, QStringLiteral("xMotivo"));
    r.IdentidadeConsulta = {r.Chave, Texto(ret, QStringLiteral("tpAmb")), Texto(ret, QStringLiteral("cUF")),
                            Texto(ret, QStringLiteral("cStat"))};
    const Xml::TKacXmlNode prot = ret ? Procurar(ret, QStringLiteral("protNFe")) : Xml::TKacXmlNode();
    if ((r.CStat == 100 || r.CStat == 150) && prot) {
        r.Tipo = rfAutorizado;
        r.Protocolo = Texto(prot, QStringLiteral("nProt"));
        r.RecebidoEm = Recebimento(Texto(prot, QStringLiteral("dhRecbto")));
        r.XML = Autorizado(d, prot);
    } else if (r.CStat == 217) {
        r.Tipo = rfNaoLocalizado;
    } else if (r.CStat == 108 || r.CStat == 109 || r.CStat == 0) {
        r.Tipo = rfDesconhecido;
    } else {
        r.Tipo = rfRejeitado;
    }
    return r;
}

} // namespace Kestro::Teste
