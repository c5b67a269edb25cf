// The event reception service: a batch of events signed per evento,
// validated, sent, and each registered event's procEventoNFe composed.
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/xml/KacXmlDocument.h"

#include <QDir>

namespace Kestro::PDV::Fiscal {

using namespace NFe;
using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

QString DataLog(const QDateTime& d);

namespace {

// The detail schema of an event type ("e<code>"), schErro for the types without one.
TSchemaNFe SchemaDoTipo(TKacTipoEvento tipo) {
    // Builds the name to look for, so a type whose code is 110110 searches for "e110110". The scan
    // walks the enumerators by value, so a detail schema is found only if it lies between schErro
    // and schnfceDownloadXML.
    const QString nome = QStringLiteral("e") + TpEventoToStr(tipo);
    for (int s = schErro; s <= schnfceDownloadXML; ++s)
        if (SchemaEventoToStr(TSchemaNFe(s)) == nome) return TSchemaNFe(s);
    return schErro;
}

// The element copied by local names into the target document: attributes
// and texts kept, prefixes of the source gone (the copy takes the default
// namespace it is appended under).
TKacXmlNode CopiarElemento(TKacXmlDocument& destino, const TKacXmlNode& origem) {
    // Recurses depth first and builds each node in the target document. Text is copied only from
    // elements without children, so whitespace between the children of a source element is
    // dropped.
    TKacXmlNode copia = destino.CreateElement(origem.LocalName());
    for (const auto& a : origem.Attributes()) copia.SetAttribute(a.LocalName(), a.Content());
    const std::vector<TKacXmlNode> filhos = origem.Childrens();
    if (filhos.empty()) copia.SetContent(origem.Content());
    for (const TKacXmlNode& f : filhos) copia.AppendChild(CopiarElemento(destino, f));
    return copia;
}

// Returns matches in document order at any depth, but does not test the starting node itself and
// does not look inside a match.
std::vector<TKacXmlNode> Descendentes(const TKacXmlNode& no, const QString& nome) {
    std::vector<TKacXmlNode> r;
    for (const TKacXmlNode& f : no.Childrens()) {
        if (f.LocalName() == nome) r.push_back(f);
        else
            for (const TKacXmlNode& d : Descendentes(f, nome)) r.push_back(d);
    }
    return r;
}

// A missing child and an empty one both give an empty string, so callers cannot tell them apart.
QString TextoFilho(const TKacXmlNode& no, const char* nome) {
    const TKacXmlNode f = no.FindAnyNs(QString::fromLatin1(nome));
    return f ? f.Content().trimmed() : QString();
}

} // namespace

TNFeEnvEvento::TNFeEnvEvento(TKacNFe& dono, TEventoNFe& evento) : TNFeWebService(dono), FEvento(evento) { Clear(); }

TNFeEnvEvento::~TNFeEnvEvento() = default;

// The base reset runs first because the lines after it set this service's own values. The previous
// FEventoRetorno is destroyed here, so references into it do not survive a Clear.
void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeEvento;
    FPLayout = LayNFeEvento;
    ArqEnv = QStringLiteral("ped-eve");
    ArqResp = QStringLiteral("eve");
    cStat = 0;
    xMotivo.clear();
    FCNPJ.clear();
    TpAmb = ConfigNFe().WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// The first event decides environment, model, section and layout for the whole batch, so events
// meant for different destinations need separate batches. An empty batch raises before Evento[0]
// is read.
void TNFeEnvEvento::DefinirURL() {
    if (FEvento.Evento.IsEmpty()) GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    TConfiguracoesNFe& c = ConfigNFe();
    FPLayout = LayNFeEvento;
    double versao = VersaoDFToDbl(c.Geral().VersaoDF);
    const TInfEvento& ev = FEvento.Evento[0].InfEvento;
    FCNPJ = ev.CNPJ;
    TpAmb = ev.tpAmb;
    FIE = ev.detEvento.IE;
    const QString modelo = ModeloDFDaChave(ev.chNFe) == moNFe ? QStringLiteral("NFe") : QStringLiteral("NFCe");
    // Starts from the state in the access key, then lets a contingency emission form replace it.
    // The switch below may still override both.
    QString secao = CUFtoUF(ExtrairUFChaveAcesso(ev.chNFe));
    if (c.Geral().FormaEmissao == teSVCAN) secao = QStringLiteral("SVC-AN");
    else if (c.Geral().FormaEmissao == teSVCRS) secao = QStringLiteral("SVC-RS");
    const TKacTipoEvento t = ev.tpEvento;
    // This case changes only the layout; the section chosen above stays as it is.
    if (t == teEPECNFe && c.WebServices().UFCodigo() == 35 && c.Geral().ModeloDF() == moNFCe) {
        FPLayout = LayNFCeEPEC;
    } else {
        switch (t) {
        // These types keep the section already chosen, whether state or contingency.
        case teCCe: case teCancelamento: case tePedProrrog1: case tePedProrrog2: case teCanPedProrrog1:
        case teCanPedProrrog2: case teCancSubst: break;
        case teInsucessoEntregaNFe:
        case teCancInsucessoEntregaNFe: secao = QStringLiteral("SVRS"); break;
        case teConcFinanceira:
        case teCancConcFinanceira:
            // For the other model the section of the state or of the contingency is kept.
            if (c.Geral().ModeloDF() == moNFe) secao = QStringLiteral("SVRS");
            break;
        default:
            // Compares enumerator values, so the declaration order of TKacTipoEvento matters: a
            // type inserted between these two bounds is routed to SVRS, one placed outside them to
            // AN.
            if (t >= teCancGenerico && t <= teAtualizacaoDataPrevisaoEntrega) {
                secao = QStringLiteral("SVRS");
            } else {
                // The remaining types, the recipient's manifestations among them, go to the
                // national environment even when a contingency form is set.
                FPLayout = LayNFeEventoAN;
                secao = QStringLiteral("AN");
            }
        }
    }
    URL.clear();
    FPNFe.TKacDFe::LerServicoDeParams(modelo, secao, TpAmb, LayOutToServico(FPLayout), versao, URL, Servico, SoapAction);
    // Two fixed decimals, so 1 becomes "1.00". The same text is later the version written in the
    // XML and the number that selects the schema files.
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeEnvEvento::DefinirServicoEAction() {
    DefinirServicoPadrao(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("/nfeRecepcaoEvento"));
}

// Works on a copy of the batch and depends on TpAmb, FPLayout and VersaoServico as DefinirURL
// leaves them. The caller's events receive only their Ids, at the very end, so a validation
// failure leaves them unchanged.
void TNFeEnvEvento::DefinirDadosMsg() {
    TConfiguracoesNFe& c = ConfigNFe();
    TEventoNFe pedido;
    pedido.idLote = idLote;
    TSchemaNFe schemaLote = schErro;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        const TInfEvento& origem = FEvento.Evento[i].InfEvento;
        TInfEvento& ev = pedido.Evento.New().InfEvento;
        ev = origem;
        // One request has one environment, so that of the batch replaces whatever each event held.
        ev.tpAmb = TpAmb;
        // Stores the resolved code: an event with 0 stored and a key starting with 35 gets 35.
        ev.SetcOrgao(origem.cOrgao());
        // Used afterwards only as a flag: it stays schErro when no event of the batch has a detail
        // schema.
        if (const TSchemaNFe s = SchemaDoTipo(origem.tpEvento); s != schErro) schemaLote = s;
    }
    pedido.Versao = VersaoServico;
    TKacXmlWriterOptions& o = pedido.Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
    pedido.TimeZoneConf = c.WebServices().TimeZoneConf;
    // Fills both the text and the node tree used below and gives each copied event its Id, which
    // the signature refers to.
    pedido.GerarXml();

    // Each evento is signed on its own, as the authority checks and stores it.
    const QString texto = pedido.XmlEnvio;
    // "<envEvento" does not match this search, so the text to the left of the position is the
    // batch opening with its header fields.
    const qsizetype inicio = texto.indexOf(QStringLiteral("<evento"));
    QByteArray assinados;
    for (const TKacXmlNode& evento : pedido.Document().Root().Childrens()) {
        if (evento.LocalName() != u"evento") continue;
        // AssinarXML leaves its result in DadosMsg, which serves as a scratch buffer in this loop;
        // each piece must be taken out before the next event overwrites it.
        AssinarXML(evento.OuterXmlAutonomo().toUtf8(), QStringLiteral("evento"), QStringLiteral("infEvento"),
                   QStringLiteral("Falha ao assinar o Envio de Evento "));
        QByteArray peca = DadosMsg;
        // An XML declaration is legal only at the start of a document, so it is cut from each
        // piece before joining; the 2 skips the "?>" itself.
        if (peca.startsWith("<?xml")) peca = peca.mid(peca.indexOf("?>") + 2);
        assinados += peca;
    }
    // The unsigned events and the writer's closing tag are dropped with the right part of the
    // text, hence the tag added by hand. The cut is made before the UTF-8 conversion because the
    // position counts QString characters, not bytes.
    DadosMsg = (inicio < 0 ? texto : texto.left(inicio)).toUtf8() + assinados + "</envEvento>";

    Msg.clear();
    const bool valido = FPNFe.SSL().Validar(DadosMsg, FPNFe.GerarNomeArqSchema(FPLayout, VersaoServico.toDouble()), Msg);
    if (!valido || schemaLote == schErro) {
        // The validator's own message is kept when there is one.
        if (schemaLote == schErro && Msg.isEmpty()) Msg = QStringLiteral("Schema do Evento não foi definido");
        throw EKacNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + Msg);
    }
    // Each detail against its own type's schema.
    int i = 0;
    for (const TKacXmlNode& evento : pedido.Document().Root().Childrens()) {
        if (evento.LocalName() != u"evento") continue;
        // The index advances only on evento elements and before the continue below, so the nth
        // element stays paired with the nth entry even when a detail is skipped.
        const TSchemaNFe s = SchemaDoTipo(pedido.Evento[i++].InfEvento.tpEvento);
        const TKacXmlNode det = evento.FindAnyNs(QStringLiteral("infEvento")).FindAnyNs(QStringLiteral("detEvento"));
        if (s == schErro || !det) continue;
        Msg.clear();
        if (!FPNFe.SSL().Validar(det.OuterXmlAutonomo().toUtf8(), FPNFe.GerarNomeArqSchemaEvento(s, VersaoServico.toDouble()), Msg))
            throw EKacNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + Msg);
    }
    // TratarResposta needs these Ids to find each event's signed element in DadosMsg.
    for (int k = 0; k < FEvento.Evento.Count(); ++k) FEvento.Evento[k].InfEvento.id = pedido.Evento[k].InfEvento.id;
}

// True means the batch was processed, not that each event was registered; that is told by the
// cStat in each entry's RetInfEvento. With a batch status other than 128 the entries are left
// untouched.
bool TNFeEnvEvento::TratarResposta() {
    FEvento.idLote = idLote;
    ExtrairRetorno({"nfeRecepcaoEventoNFResult", "nfeRecepcaoEventoResult", "nfeResultMsg"});
    TRetEventoNFe& r = *FEventoRetorno;
    r.XmlRetorno = QString::fromUtf8(RetWS);
    (void)r.LerXml();
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    Msg = xMotivo;
    TpAmb = r.tpAmb;
    if (cStat != 128) return false;

    TKacXmlDocument pedido, resposta;
    // Parsed again from the sent bytes because the signatures exist only there, not in the tree
    // the writer built.
    pedido.LoadFromXml(DadosMsg);
    resposta.LoadFromXml(RetWS);
    const std::vector<TKacXmlNode> eventos = Descendentes(pedido.Root(), QStringLiteral("evento"));
    std::vector<TKacXmlNode> retornos;
    for (const TKacXmlNode& ret : Descendentes(resposta.Root(), QStringLiteral("retEvento")))
        if (const TKacXmlNode inf = ret.FindAnyNs(QStringLiteral("infEvento"))) retornos.push_back(inf);
    const QString ns = QString::fromLatin1(NamespaceNFe);
    const QString versao = VersaoServico;

    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = FEvento.Evento[i];
        // Returns are matched by access key rather than by position, so the answer may list them
        // in another order. An event without a return keeps its former RetInfEvento.
        const QString chave = item.InfEvento.chNFe;
        int j = 0;
        while (j < r.retEvento.Count() && r.retEvento[j].chNFe != chave) ++j;
        if (j >= r.retEvento.Count()) continue;
        TRetInfEvento& ret = r.retEvento[j];
        TRetInfEvento& destino = item.RetInfEvento;
        destino.tpAmb = ret.tpAmb;
        destino.nProt = ret.nProt;
        destino.dhRegEvento = ret.dhRegEvento;
        destino.cStat = ret.cStat;
        destino.xMotivo = ret.xMotivo;
        // Only these statuses count as registered. With another one the entry keeps the status and
        // reason copied above but gets no procEventoNFe.
        if (ret.cStat != 135 && ret.cStat != 136 && ret.cStat != 155) continue;

        // This event's own evento (by its Id) and its return (by the key).
        TKacXmlNode infPedido, assinatura;
        for (const TKacXmlNode& e : eventos) {
            const TKacXmlNode inf = e.FindAnyNs(QStringLiteral("infEvento"));
            if (inf && inf.Attribute(QStringLiteral("Id")).Content() == item.InfEvento.id) {
                infPedido = inf;
                assinatura = e.FindAnyNs(QStringLiteral("Signature"));
                break;
            }
        }
        TKacXmlNode infRetorno;
        for (const TKacXmlNode& inf : retornos)
            if (TextoFilho(inf, "chNFe") == chave) {
                infRetorno = inf;
                break;
            }
        // The composed document needs both halves, the request and its return.
        if (!infPedido || !infRetorno) continue;

        TKacXmlDocument proc;
        TKacXmlNode raiz = proc.CreateElement(QStringLiteral("procEventoNFe"), ns);
        raiz.SetAttribute(QStringLiteral("versao"), versao);
        proc.SetRoot(raiz);
        TKacXmlNode evento = proc.CreateElement(QStringLiteral("evento"));
        evento.SetAttribute(QStringLiteral("versao"), versao);
        raiz.AppendChild(evento);
        evento.AppendChild(CopiarElemento(proc, infPedido));
        // Created with the XML signature namespace and attached before it is filled, so the copied
        // children fall under that namespace instead of the NF-e one.
        TKacXmlNode sig = proc.CreateElement(QStringLiteral("Signature"), QString::fromLatin1(AlgoritmosXmlDSig::Namespace));
        evento.AppendChild(sig);
        if (assinatura)
            for (const TKacXmlNode& f : assinatura.Childrens()) sig.AppendChild(CopiarElemento(proc, f));
        TKacXmlNode retEvento = proc.CreateElement(QStringLiteral("retEvento"));
        retEvento.SetAttribute(QStringLiteral("versao"), versao);
        raiz.AppendChild(retEvento);
        retEvento.AppendChild(CopiarElemento(proc, infRetorno));
        // The declaration is left out here and put back after the line breaks are removed.
        QByteArray texto = proc.SaveToBytes({.OmitirDeclaracao = true});
        texto.replace("\r", "").replace("\n", "");
        const QByteArray xml = XmlComDeclaracaoUtf8(texto);

        if (ConfigNFe().Arquivos().SalvarEvento) {
            QString pasta = GerarPathEvento(item.InfEvento.CNPJ, item.InfEvento.detEvento.IE);
            // The Id joins type, key and sequence, so several events of one document get distinct
            // file names.
            const QString nome = QDir(pasta).filePath(RemoverPrefixoChave(item.InfEvento.id) + QStringLiteral("-procEventoNFe.xml"));
            FPNFe.Gravar(nome, xml, {}, true);
            ret.NomeArquivo = nome;
            destino.NomeArquivo = nome;
        }
        // The XML is kept in both the service's return and the caller's entry even when saving is
        // off; NomeArquivo is set only when a file is written.
        ret.XML = xml;
        destino.XML = xml;
    }
    return true;
}

QString TNFeEnvEvento::GerarPathEvento(const QString& cnpj, const QString& ie) {
    // The first event's type chooses the folder for the whole batch; an empty batch uses
    // teNaoMapeado.
    const TKacTipoEvento tipo = FEvento.Evento.IsEmpty() ? teNaoMapeado : FEvento.Evento[0].InfEvento.tpEvento;
    return ConfigNFe().Arquivos().GetPathEvento(tipo, cnpj, ie, Kestro::Relogio::Agora());
}

QString TNFeEnvEvento::GerarMsgLog() {
    // All values go into one arg call, which substitutes in a single pass, so a "%1" inside the
    // authority's text is not expanded.
    QString m = QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                               "Status Descrição: %5 \r\n")
                    .arg(FEventoRetorno->versao, TipoAmbienteToStr(FEventoRetorno->tpAmb), FEventoRetorno->verAplic,
                         QString::number(FEventoRetorno->cStat), FEventoRetorno->xMotivo);
    if (!FEventoRetorno->retEvento.IsEmpty())
        m += QStringLiteral("Recebimento: %1 \r\n").arg(DataLog(FEventoRetorno->retEvento[0].dhRegEvento));
    return m;
}

// The exception's own text is not used; the message is the same for every failure.
QString TNFeEnvEvento::GerarMsgErro(const std::exception&) {
    return QStringLiteral("WebService Evento:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace Kestro::PDV::Fiscal
