#include "nfce/sefaz/nfe/WebServicesNFe.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/document/DFeException.h"
#include "nfce/xml/KacXmlDocument.h"

#include <QFileInfo>

namespace Kestro::PDV::Fiscal {

using namespace NFe;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

namespace {

// Depth-first: the first element whose local name matches, any case.
TKacXmlNode Procurar(const TKacXmlNode& no, const QString& nome) {
    if (no.LocalName().compare(nome, Qt::CaseInsensitive) == 0) return no;
    for (const TKacXmlNode& f : no.Childrens())
        if (const TKacXmlNode r = Procurar(f, nome)) return r;
    return {};
}

} // namespace

QString DataLog(const QDateTime& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// ------------------------------------------------------------ TNFeWebService

TNFeWebService::TNFeWebService(TKacNFe& dono) : TDFeWebService(dono), FPNFe(dono) {}

TConfiguracoesNFe& TNFeWebService::ConfigNFe() const { return FPNFe.Configuracoes(); }

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = stIdle;
    FPNFe.SSL().UseCertificateHTTP = true;
}

void TNFeWebService::InicializarServico() {
    Clear();
    TDFeWebService::InicializarServico();
    FOldSSLType = FPNFe.SSL().SSLType;
    FOldHeaderElement = HeaderElement;
    HeaderElement.clear();
    FPNFe.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    double versao = 0;
    FPNFe.LerServicoDeParams(FPLayout, versao, URL, Servico, SoapAction);
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeWebService::FinalizarServico() {
    FPNFe.SSL().SSLType = FOldSSLType;
    HeaderElement = FOldHeaderElement;
    FPNFe.SetStatus(stIdle);
}

QByteArray TNFeWebService::GerarVersaoDadosSoap() {
    if (VersaoServico.isEmpty()) VersaoServico = FPNFe.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + VersaoServico.toUtf8() + "</versaoDados>";
}

void TNFeWebService::DefinirServicoPadrao(const QString& nomeServico, const QString& operacao) {
    if (Servico.isEmpty()) Servico = GetUrlWsdl() + nomeServico;
    if (SoapAction.isEmpty()) SoapAction = Servico + operacao;
}

void TNFeWebService::ExtrairRetorno(std::initializer_list<const char*> elementos) {
    RetWS.clear();
    try {
        TKacXmlDocument doc;
        doc.LoadFromXml(RetornoWS);
        for (const char* nome : elementos) {
            const TKacXmlNode no = Procurar(doc.Root(), QString::fromLatin1(nome));
            if (!no) continue;
            QString conteudo;
            for (const TKacXmlNode& f : no.Childrens()) conteudo += f.OuterXmlAutonomo();
            if (no.Childrens().empty()) conteudo = no.Content();
            conteudo = conteudo.trimmed();
            if (!conteudo.isEmpty()) {
                RetWS = conteudo.toUtf8();
                break;
            }
        }
    } catch (const std::exception&) {
        RetWS.clear(); // an answer that is no XML: reported as no answer below
    }
    VerificarSemResposta();
}

TModeloDF TNFeWebService::ModeloDFDaChave(const QString& chave) const {
    const QString c = RemoverPrefixoChave(chave.trimmed());
    if (c.size() >= 22) {
        bool ok = false;
        const TModeloDF m = StrToModeloDF(ok, c.mid(20, 2));
        if (ok) return m;
    }
    return ConfigNFe().Geral().ModeloDF();
}

void TNFeWebService::SalvarAutorizada(NotaFiscal& nota) {
    TArquivosConfNFe& a = ConfigNFe().Arquivos();
    if (!a.Salvar || (a.SalvarApenasNFeProcessadas && !nota.Processada())) return;
    QString gravado;
    if (!nota.NomeArq().isEmpty() && QFileInfo::exists(nota.NomeArq())) {
        FPNFe.Gravar(nota.NomeArq(), nota.XMLOriginal().toUtf8(), {}, true);
        gravado = nota.NomeArq();
    }
    if (gravado != nota.CalcularNomeArquivoCompleto()) nota.GravarXML();
}

// --------------------------------------------------------- TNFeStatusServico

TNFeStatusServico::TNFeStatusServico(TKacNFe& dono) : TNFeWebService(dono) { Clear(); }

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeStatusServico;
    FPLayout = LayNfeStatusServico;
    ArqEnv = QStringLiteral("ped-sta");
    ArqResp = QStringLiteral("sta");
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    dhRecbto = {};
    TMed = 0;
    dhRetorno = {};
    xObs.clear();
    tpAmb = ConfigNFe().WebServices().Ambiente;
    cUF = ConfigNFe().WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeStatusServico4"), QStringLiteral("/nfeStatusServicoNF"));
}

void TNFeStatusServico::DefinirDadosMsg() {
    TConsStatServ c(VersaoServico, NameSpaceAtributoNFe(), {}, true);
    c.tpAmb = ConfigNFe().WebServices().Ambiente;
    c.cUF = ConfigNFe().WebServices().UFCodigo();
    DadosMsg = c.GerarXML().toUtf8();
}

bool TNFeStatusServico::TratarResposta() {
    ExtrairRetorno({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
    TRetConsStatServ r;
    r.XmlRetorno = QString::fromUtf8(RetWS);
    (void)r.LerXml();
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    // The reception time as the authority wrote it: no clock correction.
    dhRecbto = r.dhRecbto;
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    Msg = xMotivo + QStringLiteral("\r\n") + xObs;
    TWebServicesConf& ws = ConfigNFe().WebServices();
    // The authority's average time sets the first wait of the receipt
    // polling (a negative time, which the layout does not allow, waits nothing).
    if (ws.AjustaAguardaConsultaRet)
        ws.AguardarConsultaRet = unsigned(std::max(TMed, 0)) * 1000u;
    return cStat == 107;
}

QString TNFeStatusServico::GerarMsgLog() {
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\n"
                          "Status Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\nRetorno: %9\r\n"
                          "Observação: %10\r\n")
        .arg(versao, TipoAmbienteToStr(tpAmb), verAplic, QString::number(cStat), xMotivo, CUFtoUF(cUF),
             DataLog(dhRecbto), QString::number(TMed), DataLog(dhRetorno))
        .arg(xObs);
}

QString TNFeStatusServico::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}

// -------------------------------------------------------------- TWebServices

TWebServices::TWebServices(TKacNFe& dono)
    : FDono(dono),
      FStatusServico(std::make_unique<TNFeStatusServico>(dono)),
      FEnviar(std::make_unique<TNFeRecepcao>(dono, dono.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(dono, dono.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(dono, dono.NotasFiscais())),
      FConsulta(std::make_unique<TNFeConsulta>(dono, dono.NotasFiscais())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(dono)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(dono, dono.EventoNFe())) {}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const QString& lote, bool sincrono, bool zipado) {
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(lote);
    FEnviar->Sincrono = sincrono;
    FEnviar->Zipado = zipado;
    if (!FEnviar->Executar()) FDono.GerarException(FEnviar->Msg);
    if (FEnviar->Sincrono && (FEnviar->Recibo().isEmpty() || FEnviar->cStat != 103)) return true;
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FDono.GerarException(FRetorno->Msg);
    return true;
}

} // namespace Kestro::PDV::Fiscal
