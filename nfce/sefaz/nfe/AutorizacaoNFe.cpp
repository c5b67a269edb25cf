// Authorisation of a batch and the receipt services.
#include "foundation/log/AoSair.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

QString DataLog(const QDateTime& d);

namespace {

// An XML declaration is only legal at the start of a document, and this text is about to be placed
// inside nfeProc. Text without a declaration, or with one that is never closed, comes back
// unchanged.
QString SemDeclaracaoXml(const QString& xml) {
    const qsizetype i = xml.indexOf(QStringLiteral("<?xml"));
    if (i < 0) return xml;
    const qsizetype f = xml.indexOf(QStringLiteral("?>"), i);
    return f < 0 ? xml : xml.left(i) + xml.mid(f + 2);
}

// Compares keys without their prefix. The pointer is borrowed from the list, which stays the
// owner; null means that no note has the key.
NotaFiscal* NotaDaChave(TNotasFiscais& notas, const QString& chave) {
    const QString c = RemoverPrefixoChave(chave);
    for (auto& n : notas)
        if (n->NumID() == c) return n.get();
    return nullptr;
}

// The first document decides the version for the whole batch. The configured one serves when the
// list is empty or the document's number matches no known version.
TVersaoDF VersaoDoPrimeiro(TNotasFiscais& notas, TVersaoDF configurada) {
    if (notas.IsEmpty()) return configurada;
    bool ok = false;
    const TVersaoDF v = DblToVersaoDF(ok, notas[0].NFe().infNFe.Versao);
    return ok ? v : configurada;
}

} // namespace

// Builds the authorised form of a document from its signed text and the
// protocol; the protocol must be the document's (key and digest).
void AnexarProtocolo(NotaFiscal& nota, const QString& versaoServico, const QString& xmlProt) {
    TProcDFe proc(versaoServico, NameSpaceAtributoNFe(), QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    // The signed text is preferred because the protocol's digest refers to it; the original XML is
    // used only when there is no signed text.
    proc.XML_DFe = SemDeclaracaoXml(nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado());
    proc.XML_prot = xmlProt;
    const QString autorizado = proc.GerarXML();
    // An empty result is how a mismatch shows. The exception comes before the note is changed, so
    // its XML stays as it was.
    if (autorizado.isEmpty())
        throw EKacNFeException(QStringLiteral("Protocolo de autorização não corresponde ao documento %1.").arg(nota.NumID()));
    nota.SetXMLOriginal(autorizado);
}

// The answer as it came, kept before a mismatch is reported: the protocol
// exists at the authority whatever this side makes of it.
void GuardarRetornoBruto(TKacDFe& dono, TConfiguracoes& c, const QString& prefixo, const QString& arqResp,
                         const QByteArray& retorno) {
    dono.Gravar(prefixo + u'-' + arqResp + QStringLiteral(".xml"), retorno, c.Arquivos().PathSalvar(), true);
}

// Compares the digest in the protocol with the one in the document's signature. It passes when
// checking is switched off or the protocol carries no digest. With ignorarCaixa, letter case is
// ignored and a document without a digest passes as well; without it, "aB=" against "AB=" or an
// empty document digest fails.
void ConferirDigest(TKacDFe& dono, TConfiguracoes& c, NotaFiscal& nota, const QString& digVal, bool ignorarCaixa,
                    const QString& prefixo, const QString& arqResp, const QByteArray& retorno) {
    if (!c.Geral().ValidarDigest || digVal.isEmpty()) return;
    const QString doc = nota.NFe().signature.DigestValue;
    if (ignorarCaixa ? (doc.isEmpty() || doc.toUpper() == digVal.toUpper()) : doc == digVal) return;
    GuardarRetornoBruto(dono, c, prefixo, arqResp, retorno);
    throw EKacNFeException(QStringLiteral("DigestValue do documento %1 não confere.").arg(nota.NumID()));
}

// The batch services' address: model, UF and environment of the first
// document (which must be the configured environment), the layout by the
// version, the contingency sections; an issuer without state registration
// goes to SVRS for the authorisation.
QString DefinirURLDoLote(TKacNFe& comp, TNotasFiscais& notas, TVersaoDF versaoDF, bool autorizacao, TLayOut& layout,
                         TKacTipoAmbiente& tpAmb, QString& url, QString& servico, QString& soapAction) {
    TConfiguracoesNFe& c = comp.Configuracoes();
    TModeloDF modelo = c.Geral().ModeloDF();
    int uf = c.WebServices().UFCodigo();
    if (!notas.IsEmpty()) {
        const TNFe& nfe = notas[0].NFe();
        // Any model other than 55 is handled as NFC-e.
        modelo = nfe.Ide.modelo == 55 ? moNFe : moNFCe;
        uf = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != c.WebServices().Ambiente)
            throw EKacNFeException(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                                  "(Configuracoes.WebServices.Ambiente)"));
    }
    double versao = VersaoDFToDbl(versaoDF);
    tpAmb = c.WebServices().Ambiente;
    url.clear();
    const bool lote = TKacNFe::EhAutorizacao(versaoDF, modelo, uf);
    // Two choices combine here: autorizacao separates sending from asking for the result, and
    // EhAutorizacao selects the authorisation or the reception family of layouts.
    // TNFeRecepcao::DefinirDadosMsg depends on the layout chosen here.
    layout = autorizacao ? (lote ? LayNfeAutorizacao : LayNfeRecepcao) : (lote ? LayNfeRetAutorizacao : LayNfeRetRecepcao);
    QString secao = CUFtoUF(uf);
    // The order matters: a contingency form of emission wins over the issuer's UF and also over
    // the SVRS case, which is tried only when neither contingency applies.
    if (c.Geral().FormaEmissao == teSVCAN) secao = QStringLiteral("SVC-AN");
    else if (c.Geral().FormaEmissao == teSVCRS) secao = QStringLiteral("SVC-RS");
    else if (autorizacao && !notas.IsEmpty() && notas[0].NFe().Emit.IE.trimmed().isEmpty()) secao = QStringLiteral("SVRS");
    comp.TKacDFe::LerServicoDeParams(modelo == moNFe ? QStringLiteral("NFe") : QStringLiteral("NFCe"), secao, tpAmb,
                                     LayOutToServico(layout), versao, url, servico, soapAction);
    // Two decimals are the form used in the version attribute of the message: 4 becomes "4.00".
    return QString::number(versao, 'f', 2);
}

// -------------------------------------------------------------- TNFeRecepcao

TNFeRecepcao::TNFeRecepcao(TKacNFe& dono, TNotasFiscais& notas) : TNFeWebService(dono), FNotasFiscais(notas) { Clear(); }

TNFeRecepcao::~TNFeRecepcao() = default;

// Also run by the constructor, so the fields start from the same state as after a reset.
// FNFeRetornoSincrono gets a new empty object rather than null, and the note list is left alone.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRecepcao;
    FPLayout = LayNfeAutorizacao;
    ArqEnv = QStringLiteral("env-lot");
    ArqResp = QStringLiteral("rec");
    versao.clear();
    TMed = 0;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    FRecibo.clear();
    dhRecbto = {};
    Protocolo.clear();
    ChaveNFe.clear();
    TpAmb = ConfigNFe().WebServices().Ambiente;
    cUF = ConfigNFe().WebServices().UFCodigo();
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>(VersaoServico);
}

// Enforces the batch limits by the configured model: one NFC-e, which is always sent
// synchronously, or up to 50 NF-e. An empty list passes these checks.
void TNFeRecepcao::InicializarServico() {
    if (ConfigNFe().Geral().ModeloDF() == moNFCe) {
        Sincrono = true;
        if (FNotasFiscais.Count() > 1)
            GerarException(QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: %1")
                               .arg(FNotasFiscais.Count()));
    } else if (FNotasFiscais.Count() > 50) {
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: %1")
                           .arg(FNotasFiscais.Count()));
    }
    // DefinirURL reads FVersaoDF, so it is set before the base class starts its own preparation.
    FVersaoDF = VersaoDoPrimeiro(FNotasFiscais, ConfigNFe().Geral().VersaoDF);
    TNFeWebService::InicializarServico();
}

void TNFeRecepcao::DefinirURL() {
    VersaoServico = DefinirURLDoLote(FPNFe, FNotasFiscais, FVersaoDF, true, FPLayout, TpAmb, URL, Servico, SoapAction);
}

void TNFeRecepcao::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeAutorizacao4"), QStringLiteral("/nfeAutorizacaoLote"));
    BodyElement = QStringLiteral("nfeDadosMsg");
}

void TNFeRecepcao::DefinirDadosMsg() {
    // The element exists only in the authorisation layout; for the others the text stays empty and
    // is left out of the message.
    const QString indSinc = FPLayout == LayNfeAutorizacao ? (Sincrono ? QStringLiteral("1") : QStringLiteral("0")) : QString();
    QString docs;
    for (auto& n : FNotasFiscais) {
        const QString assinado = n->XMLAssinado();
        const qsizetype i = assinado.indexOf(QStringLiteral("<NFe"));
        const qsizetype f = assinado.indexOf(QStringLiteral("</NFe>"), i);
        // The signed element is copied character by character, since any change inside it would
        // break the signature; only what surrounds it, such as a declaration, is dropped. The 6 is
        // the length of "</NFe>". A note without a complete element adds nothing to the batch.
        if (i >= 0 && f > i) docs += assinado.mid(i, f + 6 - i);
    }
    QString msg = QStringLiteral("<enviNFe %1 versao=\"%2\"><idLote>%3</idLote>")
                      .arg(NameSpaceAtributoNFe(), VersaoServico.toHtmlEscaped(), FLote.toHtmlEscaped());
    if (!indSinc.isEmpty()) msg += QStringLiteral("<indSinc>") + indSinc + QStringLiteral("</indSinc>");
    msg += docs + QStringLiteral("</enviNFe>");
    // 512000 is 500 times 1024, and a message of exactly that size still passes. A size of 614400
    // is reported as 600.
    if (msg.size() > 512000)
        GerarException(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: %1 Kbytes")
                           .arg(msg.size() / 1024));
    DadosMsg = msg.toUtf8();
    // The receipt of an earlier send must not remain, because GerarPrefixoArquivo names files by
    // the receipt whenever there is one.
    FRecibo.clear();
}

// Reads the answer to a send, and when it already carries a processed protocol, attaches it to the
// matching note and saves that note. The result is true only for such an answer; one with just a
// receipt gives false and leaves FRecibo for the later query.
bool TNFeRecepcao::TratarResposta() {
    ExtrairRetorno({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult", "nfeResultMsg",
                    "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
    QString texto = QString::fromUtf8(RetWS);
    // The root element is renamed so that the reader of the key query can parse this answer too.
    // Only the local copy changes: RetWS keeps the bytes as received, and those are what
    // ConferirDigest stores on a mismatch.
    if (texto.contains(QStringLiteral("retEnviNFe"), Qt::CaseInsensitive))
        texto.replace(QStringLiteral("retEnviNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    else if (texto.contains(QStringLiteral("retConsReciNFe"), Qt::CaseInsensitive))
        texto.replace(QStringLiteral("retConsReciNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>(VersaoServico);
    TRetConsSitNFe& r = *FNFeRetornoSincrono;
    r.XmlRetorno = texto;
    (void)r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    dhRecbto = r.dhRecbto;
    FRecibo = r.nRec;
    cUF = r.cUF;
    ChaveNFe = r.protNFe.chDFe;
    // The protocol's status and reason take precedence over the batch's. A batch status of 104
    // with a protocol status of 100 gives 100; without a protocol, the 104 stays.
    cStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    xMotivo = !r.protNFe.xMotivo.isEmpty() ? r.protNFe.xMotivo : r.xMotivo;
    Msg = xMotivo;
    // The batch status is tested on r because the cStat member may by now hold the protocol's.
    if (r.cStat != 104 || !TKacNFe::CstatProcessado(r.protNFe.cStat)) return false;
    Protocolo = r.protNFe.nProt;
    // A protocol whose key is not in the list attaches nothing, yet the method still returns true.
    if (NotaFiscal* nota = NotaDaChave(FNotasFiscais, r.protNFe.chDFe)) {
        // Checked before procNFe is written, so a mismatch throws with the note's protocol data
        // untouched. ArqResp is passed by reference, so ConferirDigest sees the value that
        // GerarPrefixoArquivo sets during this same call.
        ConferirDigest(FPNFe, ConfigNFe(), *nota, r.protNFe.digVal, false, GerarPrefixoArquivo(), ArqResp, RetWS);
        TProcDFe& p = nota->NFe().procNFe;
        p.cStat = r.protNFe.cStat;
        p.chDFe = r.protNFe.chDFe;
        p.dhRecbto = r.protNFe.dhRecbto;
        p.nProt = r.protNFe.nProt;
        p.digVal = r.protNFe.digVal;
        p.xMotivo = r.protNFe.xMotivo;
        p.cMsg = r.protNFe.cMsg;
        p.xMsg = r.protNFe.xMsg;
        p.tpAmb = r.tpAmb;
        p.verAplic = r.verAplic;
        p.XML_prot = r.XMLprotNFe;
        // The protocol is attached before saving, because SalvarAutorizada is meant for a note
        // that already has its authorised XML.
        AnexarProtocolo(*nota, VersaoServico, r.XMLprotNFe);
        SalvarAutorizada(*nota);
    }
    return true;
}

// All values go into one arg call, which fills the places in a single pass; a "%1" inside a reason
// text from the server is therefore not taken for a place.
QString TNFeRecepcao::GerarMsgLog() {
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchNFe: %8 \r\n")
        .arg(versao, TipoAmbienteToStr(TpAmb), verAplic, QString::number(cStat), xMotivo, CUFtoUF(cUF), DataLog(dhRecbto),
             ChaveNFe);
}

QString TNFeRecepcao::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Retorno Recepção:\r\n- Inativo ou Inoperante tente novamente.");
}

// Besides returning the prefix, this sets ArqResp to match it, so it has to be called before
// ArqResp is used for a file name. With a receipt the pair is the receipt and "pro-rec", otherwise
// the batch number and "pro-lot".
QString TNFeRecepcao::GerarPrefixoArquivo() {
    if (!Recibo().isEmpty()) {
        ArqResp = QStringLiteral("pro-rec");
        return Recibo();
    }
    ArqResp = QStringLiteral("pro-lot");
    return Lote();
}

// ------------------------------------------------------------ TNFeReciboBase

TNFeReciboBase::TNFeReciboBase(TKacNFe& dono, TNotasFiscais& notas) : TNFeWebService(dono), FNotasFiscais(notas) {}

// The reset common to both receipt services; status and layout are set by their own Clear. It
// replaces FNFeRetorno, so whatever is still needed from the last answer must be read before this
// call.
void TNFeReciboBase::LimparRetorno() {
    ArqEnv = QStringLiteral("ped-rec");
    ArqResp = QStringLiteral("pro-rec");
    versao.clear();
    xMsg.clear();
    cMsg = 0;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    TpAmb = ConfigNFe().WebServices().Ambiente;
    cUF = ConfigNFe().WebServices().UFCodigo();
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

void TNFeReciboBase::InicializarServico() {
    FVersaoDF = VersaoDoPrimeiro(FNotasFiscais, ConfigNFe().Geral().VersaoDF);
    TNFeWebService::InicializarServico();
}

// The false selects the layouts that ask for a result and leaves out the SVRS case for issuers
// without state registration.
void TNFeReciboBase::DefinirURL() {
    VersaoServico = DefinirURLDoLote(FPNFe, FNotasFiscais, FVersaoDF, false, FPLayout, TpAmb, URL, Servico, SoapAction);
}

void TNFeReciboBase::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("/nfeRetAutorizacaoLote"));
}

void TNFeReciboBase::DefinirDadosMsg() {
    TConsReciDFe c(VersaoServico, NameSpaceAtributoNFe(), QStringLiteral("NFe"));
    c.tpAmb = TpAmb;
    c.nRec = Recibo();
    DadosMsg = c.GerarXML().toUtf8();
}

void TNFeReciboBase::LerRetorno() {
    ExtrairRetorno({"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
    // Each answer gets a new object, so protocols of an earlier poll cannot mix with those of the
    // current one.
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
    FNFeRetorno->XmlRetorno = QString::fromUtf8(RetWS);
    (void)FNFeRetorno->LerXML();
    const TRetConsReciDFe& r = *FNFeRetorno;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    cUF = r.cUF;
    xMotivo = r.xMotivo;
    Msg = xMotivo;
    cMsg = r.cMsg;
    xMsg = r.xMsg;
}

// ----------------------------------------------------------- TNFeRetRecepcao

TNFeRetRecepcao::TNFeRetRecepcao(TKacNFe& dono, TNotasFiscais& notas) : TNFeReciboBase(dono, notas) { Clear(); }

// On the call from the constructor FNFeRetorno is still null and no document is touched. Later
// calls must walk the old protocols before LimparRetorno discards them.
void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRetRecepcao;
    FPLayout = LayNfeRetRecepcao;
    // Protocol data of an earlier answer leaves the documents it touched.
    if (FNFeRetorno)
        for (const TProtDFeCollectionItem& p : FNFeRetorno->ProtDFe)
            if (NotaFiscal* n = NotaDaChave(FNotasFiscais, p.chDFe)) {
                TProcDFe& pr = n->NFe().procNFe;
                pr.verAplic.clear();
                pr.chDFe.clear();
                pr.dhRecbto = {};
                pr.nProt.clear();
                pr.digVal.clear();
                pr.cStat = 0;
                pr.xMotivo.clear();
                pr.cMsg = 0;
                pr.xMsg.clear();
            }
    LimparRetorno();
}

// Asks for the batch result until it is no longer being processed or the attempts run out, then
// applies the protocols. Only a final status of 104 leads to the documents; anything else,
// including a batch still in process after the last attempt, returns false.
bool TNFeRetRecepcao::Executar() {
    FPNFe.SetStatus(stNFeRetRecepcao);
    // Returns the component to idle on every way out, exceptions included. The handler goes
    // through ExecutarAoSair because an exception leaving a destructor would end the program.
    struct TAoFim {
        TKacNFe& c;
        // The status change runs the component's handler (a closure of the program).
        ~TAoFim() {
            PDV::Infraestrutura::ExecutarAoSair("status do componente NFC-e", [this] { c.SetStatus(stIdle); });
        }
    } aoFim{FPNFe};
    TWebServicesConf& ws = ConfigNFe().WebServices();
    if (ws.AguardarConsultaRet > 0) FPNFe.Esperar(ws.AguardarConsultaRet);
    // A configured interval below 1000 is raised to 1000, so 200 waits 1000 and 3000 stays 3000.
    const unsigned intervalo = std::max(ws.IntervaloTentativas(), 1000u);
    int tentativas = 0;
    // The qualified name runs the base version; an unqualified call would enter this method again.
    // True means that the batch is still being processed, as TratarResposta reports it.
    bool emProcessamento = TDFeWebService::Executar();
    // The first query is not counted: with 3 attempts configured, up to 4 queries are sent.
    while (emProcessamento && tentativas < ws.Tentativas()) {
        ++tentativas;
        FPNFe.Esperar(intervalo);
        emProcessamento = TDFeWebService::Executar();
    }
    return cStat == 104 ? TratarProtocolosDoLote() : false;
}

void TNFeRetRecepcao::FinalizarServico() {
    // The component stays in the polling status until Executar ends.
    const TStatusKacNFe s = FPNFe.Status();
    TNFeWebService::FinalizarServico();
    FPNFe.SetStatus(s);
}

// True here asks for another poll and does not mean success; TNFeRecibo gives the opposite sense
// to its result.
bool TNFeRetRecepcao::TratarResposta() {
    LerRetorno();
    return cStat == 105;
}

// Spreads the batch's protocols over the notes with the same keys and sums up the outcome. The
// result is true when at least one note is confirmed, even if others were refused.
bool TNFeRetRecepcao::TratarProtocolosDoLote() {
    const TProtDFeCollection& prots = FNFeRetorno->ProtDFe;
    if (!prots.IsEmpty()) Msg = xMotivo = prots[0].xMotivo;
    for (const TProtDFeCollectionItem& p : prots) {
        NotaFiscal* nota = NotaDaChave(FNotasFiscais, p.chDFe);
        if (!nota) continue;
        // A mismatch throws in the middle of the loop: notes handled before it keep their
        // protocols, and those after it are not reached.
        ConferirDigest(FPNFe, ConfigNFe(), *nota, p.digVal, false, GerarPrefixoArquivo(), ArqResp, RetWS);
        TProcDFe& pr = nota->NFe().procNFe;
        pr.tpAmb = p.tpAmb;
        pr.verAplic = p.verAplic;
        pr.chDFe = p.chDFe;
        pr.dhRecbto = p.dhRecbto;
        pr.nProt = p.nProt;
        pr.digVal = p.digVal;
        pr.cStat = p.cStat;
        pr.xMotivo = p.xMotivo;
        pr.cMsg = p.cMSg;
        pr.xMsg = p.xMsg;
        pr.XML_prot = p.XMLprotDFe;
        // A refused note also receives status and reason above, which feed the message below, but
        // only a processed one gets the authorised XML and is saved.
        if (TKacNFe::CstatProcessado(p.cStat)) {
            AnexarProtocolo(*nota, VersaoServico, p.XMLprotDFe);
            SalvarAutorizada(*nota);
        }
    }
    bool algumaConfirmada = false, algumaPendente = false;
    // The conditional picks which flag to set. Of three notes with two confirmed, both flags end
    // up true: Msg then lists the third one and the method still returns true.
    for (auto& n : FNotasFiscais) (n->Confirmada() ? algumaConfirmada : algumaPendente) = true;
    if (algumaPendente) {
        Msg = QStringLiteral("Nota(s) não confirmadas:\r\n");
        for (auto& n : FNotasFiscais)
            if (!n->Confirmada())
                Msg += QStringLiteral("%1->%2-%3\r\n").arg(n->NFe().Ide.nNF).arg(n->cStat()).arg(n->Msg());
    }
    // From here cStat is the first protocol's status and no longer the batch's, so this comes
    // after Executar has tested for 104.
    if (!prots.IsEmpty()) {
        ChaveNFe = prots[0].chDFe;
        Protocolo = prots[0].nProt;
        cStat = prots[0].cStat;
    }
    return algumaConfirmada;
}

QString TNFeRetRecepcao::GerarMsgLog() {
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\ncMsg: %8 \r\nxMsg: %9 \r\n")
        .arg(versao, TipoAmbienteToStr(TpAmb), verAplic, FNFeRetorno ? FNFeRetorno->nRec : QString(),
             QString::number(cStat), xMotivo, CUFtoUF(cUF), QString::number(cMsg), xMsg);
}

QString TNFeRetRecepcao::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Retorno Recepção:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---------------------------------------------------------------- TNFeRecibo

TNFeRecibo::TNFeRecibo(TKacNFe& dono, TNotasFiscais& notas) : TNFeReciboBase(dono, notas) { Clear(); }

void TNFeRecibo::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRecibo;
    FPLayout = LayNfeRetRecepcao;
    LimparRetorno();
}

// A single query without polling. The notes are not changed; the protocols stay in FNFeRetorno for
// whoever asked.
bool TNFeRecibo::TratarResposta() {
    LerRetorno();
    return cStat == 104;
}

QString TNFeRecibo::GerarMsgLog() {
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\n")
        .arg(versao, TipoAmbienteToStr(TpAmb), verAplic, FNFeRetorno ? FNFeRetorno->nRec : QString(),
             QString::number(cStat), xMotivo, CUFtoUF(cUF));
}

QString TNFeRecibo::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Recibo:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace Kestro::PDV::Fiscal
