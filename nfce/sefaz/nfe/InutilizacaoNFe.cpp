// The voiding of a range of document numbers.
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/nfe/InutNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/document/DFeException.h"

#include <QDir>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

QString DataLog(const QDateTime& d);

TNFeInutilizacao::TNFeInutilizacao(TKacNFe& dono) : TNFeWebService(dono) { Clear(); }

// Resets the answer fields and reloads environment and state from the settings. The base runs
// first so that the values assigned here are the ones that stand. The range, CNPJ and
// justification are not assigned here; Inutiliza sets them before each run.
void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeInutilizacao;
    FPLayout = LayNfeInutilizacao;
    ArqEnv = QStringLiteral("ped-inu");
    ArqResp = QStringLiteral("inu");
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    versao.clear();
    dhRecbto = {};
    Protocolo.clear();
    XML_ProcInutNFe.clear();
    TpAmb = ConfigNFe().WebServices().Ambiente;
    cUF = ConfigNFe().WebServices().UFCodigo();
}

// The length is measured after trimming, so 14 letters padded with blanks are still refused. Only
// the trimmed text is stored.
void TNFeInutilizacao::SetJustificativa(const QString& justificativa) {
    const QString j = justificativa.trimmed();
    if (j.isEmpty())
        GerarException(QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
    if (j.size() < 15)
        GerarException(QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter "
                                      "no minimo 15 caracteres"));
    FJustificativa = j;
}

// Looks the service up by this request's Modelo, not by the configured model, and throws when the
// model is unknown.
void TNFeInutilizacao::DefinirURL() {
    VersaoServico.clear();
    URL.clear();
    bool ok = false;
    const TModeloDF modelo = StrToModeloDF(ok, QString::number(Modelo));
    if (!ok) throw EKacNFeException(QStringLiteral("Modelo Inválido: %1").arg(Modelo));
    TConfiguracoesNFe& c = ConfigNFe();
    double v = VersaoDFToDbl(c.Geral().VersaoDF);
    // The qualified name selects the base lookup with the configured UF. The layout overload of
    // TKacNFe would take the model from the settings and switch to SVC-AN or SVC-RS in those
    // emission forms.
    FPNFe.TKacDFe::LerServicoDeParams(modelo == moNFe ? QStringLiteral("NFe") : QStringLiteral("NFCe"), c.WebServices().UF(),
                                      c.WebServices().Ambiente, QStringLiteral("NfeInutilizacao"), v, URL, Servico,
                                      SoapAction);
    // Two decimals are kept because this text becomes the versao attribute: 4 is written as 4.00.
    VersaoServico = QString::number(v, 'f', 2);
}

void TNFeInutilizacao::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeInutilizacao4"), QStringLiteral("/nfeInutilizacaoNF"));
}

// Builds the request in a local TinutDFe, so the component's own InutNFe object is not touched.
// VersaoServico must already be set by DefinirURL, since it goes into the XML.
void TNFeInutilizacao::DefinirDadosMsg() {
    TinutDFe inut(NameSpaceAtributoNFe(), QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"));
    inut.tpAmb = ConfigNFe().WebServices().Ambiente;
    inut.cUF = ConfigNFe().WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNumIni = NumeroInicial;
    inut.nNumFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = VersaoServico;
    const QString texto = inut.GerarXML();
    AssinarXML(texto.toUtf8(), QStringLiteral("inutNFe"), QStringLiteral("infInut"),
               QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica "));
    // ID exists only after GerarXML has run; GerarPrefixoArquivo needs it later to name the stored
    // file.
    ID = inut.ID;
}

// Copies the answer into the service fields and, for two statuses, assembles the stored record.
// The result of LerXml is ignored: an answer that cannot be parsed leaves cStat at 0, so the
// method returns false.
bool TNFeInutilizacao::TratarResposta() {
    ExtrairRetorno({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
    TRetInutDFe r(QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"));
    r.XmlRetorno = QString::fromUtf8(RetWS);
    (void)r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.dhRecbto;
    Protocolo = r.nProt;
    Msg = xMotivo;
    // Status 563 also builds and stores the record, yet only 102 returns true, so Inutiliza still
    // raises for 563.
    if (cStat == 102 || cStat == 563) {
        QByteArray pedido = DadosMsg;
        // An XML declaration may stand only at the very start of a document, so the request's own
        // one is cut off before it is nested.
        if (pedido.startsWith("<?xml")) pedido = pedido.mid(pedido.indexOf("?>") + 2);
        QByteArray registro = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" + VersaoServico.toUtf8() +
                              "\" xmlns=\"" + QByteArray(NamespaceNFe) + "\">" + pedido + RetWS + "</ProcInutNFe>";
        registro.replace("\r", "").replace("\n", "");
        XML_ProcInutNFe = QString::fromUtf8(registro);
        const QString pasta = GerarPathInutilizacao();
        NomeArquivo = QDir(pasta).filePath(GerarPrefixoArquivo() + QStringLiteral("-procInutNFe.xml"));
        // The setting governs only the write to disk; XML_ProcInutNFe and NomeArquivo are filled
        // either way.
        if (ConfigNFe().Arquivos().Salvar) FPNFe.Gravar(NomeArquivo, registro, {}, true);
    }
    return cStat == 102;
}

// The CNPJ is passed for the path only when folders are separated by it. The conversion flag is
// not tested here; DefinirURL is where an unknown model throws.
QString TNFeInutilizacao::GerarPathInutilizacao() {
    bool ok = false;
    const TModeloDF modelo = StrToModeloDF(ok, QString::number(Modelo));
    TArquivosConfNFe& a = ConfigNFe().Arquivos();
    return a.GetPathInu(a.SepararPorCNPJ ? CNPJ : QString(), {}, ModeloDFToPrefixo(modelo));
}

QString TNFeInutilizacao::GerarPrefixoArquivo() { return RemoverPrefixoChave(ID.trimmed()); }

QString TNFeInutilizacao::GerarMsgLog() {
    // The single arg call with seven strings replaces the markers in one pass, so a percent sign
    // and digit inside xMotivo are not taken for a marker.
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\nRecebimento: %7 \r\n")
        .arg(versao, TipoAmbienteToStr(TpAmb), verAplic, QString::number(cStat), xMotivo, CUFtoUF(cUF), DataLog(dhRecbto));
}

QString TNFeInutilizacao::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Inutilização de numeração:\r\n- Inativo ou Inoperante tente novamente.");
}

// The document is checked before the service object is touched, while the justification is checked
// after the other fields are set. A refusal by the authority becomes an exception carrying Msg, so
// the method either returns true or throws.
bool TWebServices::Inutiliza(const QString& cnpj, const QString& justificativa, int ano, int modelo, int serie,
                             int numeroInicial, int numeroFinal) {
    const QString doc = ApenasLetrasENumeros(cnpj).toUpper();
    if (!ValidarCNPJouCPF(doc)) throw EKacNFeException(QStringLiteral("CNPJ: %1, inválido.").arg(doc));
    TNFeInutilizacao& s = *FInutilizacao;
    s.CNPJ = doc;
    s.Modelo = modelo;
    s.Serie = serie;
    s.Ano = ano;
    s.NumeroInicial = numeroInicial;
    s.NumeroFinal = numeroFinal;
    s.SetJustificativa(justificativa);
    if (!s.Executar()) FDono.GerarException(s.Msg);
    return true;
}

} // namespace Kestro::PDV::Fiscal
