// The protocol query of one access key.
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

#include <QDateTime>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

QString DataLog(const QDateTime& d);
// Defined beside the authorisation service. These declarations must keep the same signatures as
// the definitions there, or the program no longer links.
void AnexarProtocolo(NotaFiscal& nota, const QString& versaoServico, const QString& xmlProt);
void ConferirDigest(TKacDFe& dono, TConfiguracoes& c, NotaFiscal& nota, const QString& digVal, bool ignorarCaixa,
                    const QString& prefixo, const QString& arqResp, const QByteArray& retorno);

namespace {

// The result includes the start mark and excludes the end mark. Without the start mark it is
// empty; without the end mark it runs to the end of the text.
QString Entre(const QString& texto, const QString& de, const QString& ate) {
    const qsizetype i = texto.indexOf(de);
    if (i < 0) return {};
    const qsizetype f = texto.indexOf(ate, i);
    return f < 0 ? texto.mid(i) : texto.mid(i, f - i);
}

QString PrimeiraVersao(const QString& texto) {
    const qsizetype i = texto.indexOf(QStringLiteral("versao=\""));
    if (i < 0) return {};
    // The 8 skips versao=" up to the value, so versao="1.00" yields 1.00.
    const qsizetype a = i + 8;
    return texto.mid(a, texto.indexOf(u'"', a) - a);
}

// Content of the first element of the name (prefix allowed).
QString ConteudoElemento(const QString& xml, const QString& nome) {
    // The inverted greediness makes .* stop at the first closing tag instead of the last. The
    // prefix groups do not capture, which keeps the content in group 1. The name enters the
    // pattern as it is, so it must be a plain element name.
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1(?:\\s[^>]*)?>(.*)</(?:\\w+:)?%1>").arg(nome),
                                QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption);
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TNFeConsulta::TNFeConsulta(TKacNFe& dono, TNotasFiscais& notas) : TNFeWebService(dono), FNotasFiscais(notas) { Clear(); }

TNFeConsulta::~TNFeConsulta() = default;

// Also run by the constructor. The key given to SetNFeChave is not among the fields reset here,
// while FprotNFe gets a new object and so is never null for TratarResposta and GerarMsgLog.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeConsulta;
    FPLayout = LayNfeConsulta;
    ArqEnv = QStringLiteral("ped-sit");
    ArqResp = QStringLiteral("sit");
    verAplic.clear();
    cStat = 0;
    XMotivo.clear();
    Protocolo.clear();
    DhRecbto = {};
    versao.clear();
    RetNFeDFe.clear();
    TpAmb = ConfigNFe().WebServices().Ambiente;
    cUF = ConfigNFe().WebServices().UFCodigo();
    FprotNFe = std::make_unique<TProcDFe>(VersaoServico, NameSpaceAtributoNFe(), QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    FretCancNFe = {};
    FprocEventoNFe.Clear();
}

// The key is stored without its prefix, the form in which TratarResposta compares it with NumID.
// An invalid key throws before the assignment, so the previous one stays in force.
void TNFeConsulta::SetNFeChave(const QString& chave) {
    if (chave == FNFeChave) return;
    const QString c = RemoverPrefixoChave(chave.trimmed());
    if (!ValidarChave(c)) throw EKacNFeException(QStringLiteral("Chave \"%1\" inválida.").arg(chave));
    FNFeChave = c;
}

// Model and UF come from the key itself, not from the configuration, so a key can be queried
// without its document being loaded: one starting with 35 gives cUF 35. The environment comes from
// the first document when there is one.
void TNFeConsulta::DefinirURL() {
    VersaoServico.clear();
    URL.clear();
    const TModeloDF modelo = ModeloDFDaChave(FNFeChave);
    cUF = FNFeChave.left(2).toInt();
    double versao = VersaoDFToDbl(ConfigNFe().Geral().VersaoDF);
    TpAmb = FNotasFiscais.IsEmpty() ? ConfigNFe().WebServices().Ambiente : FNotasFiscais[0].NFe().Ide.tpAmb;
    QString secao = CUFtoUF(cUF);
    // In contingency the query goes to the contingency authority and not to the UF in the key.
    if (ConfigNFe().Geral().FormaEmissao == teSVCAN) secao = QStringLiteral("SVC-AN");
    else if (ConfigNFe().Geral().FormaEmissao == teSVCRS) secao = QStringLiteral("SVC-RS");
    FPNFe.TKacDFe::LerServicoDeParams(modelo == moNFe ? QStringLiteral("NFe") : QStringLiteral("NFCe"), secao, TpAmb,
                                      QStringLiteral("NfeConsultaProtocolo"), versao, URL, Servico, SoapAction);
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeConsulta::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("/nfeConsultaNF"));
}

void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe c;
    c.tpAmb = TpAmb;
    c.chNFe = FNFeChave;
    c.Versao = VersaoServico;
    DadosMsg = c.GerarXML().toUtf8();
}

// Reads the state of the key at the authority, then brings the matching note and the saved files
// into line with it. The result says whether the key is authorised or cancelled; a key outside the
// note list can still give true.
bool TNFeConsulta::TratarResposta() {
    ExtrairRetorno({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    TRetConsSitNFe r(VersaoServico);
    r.XmlRetorno = QString::fromUtf8(RetWS);
    (void)r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;
    // Becomes true once a cancellation has supplied Protocolo, DhRecbto and Msg, so that the
    // authorisation protocol further down does not replace them.
    bool estadoAtual = false;
    if (r.retCancNFe.cStat > 0) {
        FretCancNFe = r.retCancNFe;
        estadoAtual = true;
        Protocolo = r.retCancNFe.nProt;
        DhRecbto = r.retCancNFe.dhRecbto;
        Msg = r.xMotivo;
    }
    TProcDFe& p = *FprotNFe;
    p.PathDFe = r.protNFe.PathDFe;
    p.PathRetConsReciDFe = r.protNFe.PathRetConsReciDFe;
    p.PathRetConsSitDFe = r.protNFe.PathRetConsSitDFe;
    p.tpAmb = r.protNFe.tpAmb;
    p.verAplic = r.protNFe.verAplic;
    p.chDFe = r.protNFe.chDFe;
    p.dhRecbto = r.protNFe.dhRecbto;
    p.nProt = r.protNFe.nProt;
    p.digVal = r.protNFe.digVal;
    p.cStat = r.protNFe.cStat;
    p.xMotivo = r.protNFe.xMotivo;
    p.cMsg = r.protNFe.cMsg;
    p.xMsg = r.protNFe.xMsg;

    if (r.procEventoNFe && !r.procEventoNFe->IsEmpty()) {
        FprocEventoNFe = *r.procEventoNFe;
        // The events are read in the order of the answer, so the last cancellation among them
        // decides, also over the values taken from retCancNFe.
        for (const TRetEventoNFe& ev : FprocEventoNFe)
            for (const TRetInfEvento& ret : ev.retEvento)
                if (ret.tpEvento == teCancelamento || ret.tpEvento == teCancSubst) {
                    estadoAtual = true;
                    Protocolo = ret.nProt;
                    DhRecbto = ret.dhRegEvento;
                    Msg = ret.xMotivo;
                }
    }
    if (!estadoAtual && !r.protNFe.nProt.isEmpty()) {
        Protocolo = r.protNFe.nProt;
        DhRecbto = r.protNFe.dhRecbto;
        Msg = r.protNFe.xMotivo;
    }
    // The query's own status decides here, not the protocol's. On false the method ends before any
    // document or file is touched.
    const bool resultado = TKacNFe::CstatProcessado(cStat) || TKacNFe::CstatCancelada(cStat);
    if (!resultado) return false;

    const QString retWS = QString::fromUtf8(RetWS);
    const bool temEventos = retWS.contains(QStringLiteral("procEventoNFe"));
    const QString eventos = temEventos ? Entre(retWS, retWS.contains(QStringLiteral("<procEventoNFe"))
                                                          ? QStringLiteral("<procEventoNFe")
                                                          : QStringLiteral("procEventoNFe"),
                                               QStringLiteral("</retConsSitNFe"))
                                       : QString();
    TArquivosConfNFe& a = ConfigNFe().Arquivos();
    // With no notes loaded there is nothing to update, and only the events may be written, each
    // condition permitting.
    if (FNotasFiscais.IsEmpty()) {
        if (ExtrairEventos && a.SalvarEvento && temEventos) SalvarEventos(eventos, PrimeiraVersao(eventos));
        return true;
    }
    NotaFiscal* nota = nullptr;
    for (auto& n : FNotasFiscais)
        if (n->NumID() == FNFeChave) {
            nota = n.get();
            break;
        }
    if (!nota) return true;

    const bool cancelada = TKacNFe::CstatCancelada(cStat);
    const bool atualizarCancelado = ConfigNFe().Geral().AtualizarXMLCancelado;
    // Decides whether the note's XML is renewed. A returned protocol asks for it, and a cancelled
    // key with AtualizarXMLCancelado off withdraws that. The last test restores it when the
    // protocol itself has a processed status: a cancelled key whose protocol still says 100 gets
    // that protocol attached.
    bool atualizar = !r.XMLprotNFe.isEmpty();
    if (cancelada && !atualizarCancelado) atualizar = false;
    if (!atualizar && TKacNFe::CstatProcessado(r.protNFe.cStat)) atualizar = true;

    // Letter case is ignored here and a note without a digest is accepted, unlike after a send. A
    // mismatch throws before procNFe changes.
    ConferirDigest(FPNFe, ConfigNFe(), *nota, r.protNFe.digVal, true, GerarPrefixoArquivo(), ArqResp, RetWS);

    TProcDFe& doc = nota->NFe().procNFe;
    // Set even when the XML is not renewed. If a protocol is attached below, its own status
    // replaces this one.
    doc.cStat = cStat;
    if (atualizar) {
        // The cancelled form takes date and number from DhRecbto and Protocolo, which hold the
        // cancellation's values when the answer had them, and the XML is generated again. The
        // other branch copies the authorisation protocol and attaches it.
        if (cancelada && atualizarCancelado) {
            doc.tpAmb = r.protNFe.tpAmb;
            doc.verAplic = r.protNFe.verAplic;
            doc.chDFe = r.chNfe;
            doc.dhRecbto = DhRecbto;
            doc.nProt = Protocolo;
            doc.digVal = r.protNFe.digVal;
            doc.cStat = cStat;
            doc.xMotivo = r.xMotivo;
            nota->GerarXML();
        } else {
            doc.tpAmb = r.protNFe.tpAmb;
            doc.verAplic = r.protNFe.verAplic;
            doc.chDFe = r.protNFe.chDFe;
            doc.dhRecbto = r.protNFe.dhRecbto;
            doc.nProt = r.protNFe.nProt;
            doc.digVal = r.protNFe.digVal;
            doc.cStat = r.protNFe.cStat;
            doc.xMotivo = r.protNFe.xMotivo;
            doc.cMsg = r.protNFe.cMsg;
            doc.xMsg = r.protNFe.xMsg;
            doc.XML_prot = r.XMLprotNFe;
            AnexarProtocolo(*nota, VersaoServico, r.XMLprotNFe);
        }
    }
    if (temEventos) {
        // Read after the update above, since attaching the protocol is what puts nfeProc into the
        // original XML. If the element is missing, procNFe is left empty.
        const QString nfeProc = ConteudoElemento(nota->XMLOriginal(), QStringLiteral("nfeProc"));
        RetNFeDFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"%1\">%2</procNFe>%3</NFeDFe>")
                        .arg(versao.toHtmlEscaped(), nfeProc, eventos);
        RetNFeDFe.remove(u'\r').remove(u'\n');
    }
    // For a note in the list, files are written only when its XML was renewed; this includes the
    // events.
    if (a.Salvar && atualizar) {
        // The date selects the folder: the issue date if so configured, otherwise the current
        // time.
        const QDateTime data = a.EmissaoPathNFe ? nota->NFe().Ide.dEmi : Kestro::Relogio::Agora();
        const QString pasta =
            a.GetPathNFe(data, nota->NFe().Emit.CNPJCPF, nota->NFe().Emit.IE, nota->NFe().Ide.modelo);
        if (!RetNFeDFe.isEmpty())
            FPNFe.Gravar(FNFeChave + QStringLiteral("-NFeDFe.xml"), RetNFeDFe.toUtf8(), pasta, true);
        SalvarAutorizada(*nota);
        if (ExtrairEventos && temEventos) SalvarEventos(eventos, PrimeiraVersao(eventos));
    }
    return true;
}

// Cuts the text into single events and writes each to its own file. The version is taken once from
// the first event and used for all of them.
void TNFeConsulta::SalvarEventos(QString eventos, const QString& versaoEventos) {
    TArquivosConfNFe& a = ConfigNFe().Arquivos();
    // The closing tag must repeat the prefix of the opening one through \\1, and the lazy content
    // ends each match at its own event instead of running to the last.
    static const QRegularExpression evento(
        QStringLiteral("<((?:\\w+:)?)procEventoNFe(?:\\s[^>]*)?>(.*?)</\\1procEventoNFe>"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = evento.globalMatch(eventos); it.hasNext();) {
        const auto m = it.next();
        // The wrapper is written anew without a prefix and with the namespace, so that each event
        // stands as a document of its own; the content is kept as received.
        const QString texto = QStringLiteral("<procEventoNFe versao=\"%1\" %2>%3</procEventoNFe>")
                                  .arg(versaoEventos.toHtmlEscaped(), NameSpaceAtributoNFe(), m.captured(2));
        TRetEventoNFe ev;
        ev.XmlRetorno = texto;
        (void)ev.LerXml();
        // The file is named after the event Id's digits only: the answer is outside input.
        QString nome = RemoverPrefixoChave(ev.InfEvento.id);
        static const QRegularExpression digitos(QStringLiteral("^\\d{52}$"));
        // An Id that does not consist of exactly 52 digits is replaced by the current time as the
        // file name.
        if (!digitos.match(nome).hasMatch())
            nome = Kestro::Relogio::Agora().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString doc = ev.InfEvento.CNPJ;
        const QString pasta = a.GetPathEvento(ev.InfEvento.tpEvento, doc, {}, ev.InfEvento.dhEvento);
        // The setting is tested again here because the call for a listed note does not look at it.
        if (a.SalvarEvento) FPNFe.Gravar(nome + QStringLiteral("-procEventoNFe.xml"), texto.toUtf8(), pasta, true);
    }
}

// The first arg call fills %1 to %9; the second takes the lowest places left, %10 and %11, so the
// two calls must stay in this order.
QString TNFeConsulta::GerarMsgLog() {
    return QStringLiteral("Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\n"
                          "Recebimento: %9 \r\nProtocolo: %10 \r\nDigest Value: %11 \r\n")
        .arg(versao, FNFeChave, TipoAmbienteToStr(TpAmb), verAplic, QString::number(cStat), XMotivo, CUFtoUF(cUF),
             FNFeChave, DhRecbto.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
        .arg(Protocolo, FprotNFe->digVal);
}

QString TNFeConsulta::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Consulta:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace Kestro::PDV::Fiscal
