/*
 * Builds the envEvento batch that carries NF-e events to the tax authority, and reads event XML
 * back into the same Evento collection. GerarXml walks the collection: for each item it sets the
 * Id, lets GerarInfEvento write the common header and GerarDetEvento the body of that event type,
 * which hands the reform range over to GerarDetReforma. The finished text ends up in XmlEnvio. Bad
 * content raises an alert through wAlerta and writing goes on, so a caller has to look at the
 * alerts and not only at the result. In the other direction, LerXML and LerXMLFromString parse
 * through a TRetEventoNFe and add one item to Evento per call.
 */
#include "nfce/sefaz/nfe/EnvEventoNFe.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"
#include "nfce/document/DFeException.h"

#include <QFile>

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Reads the bytes as Latin-1, so it suits the plain ASCII tags and identifiers used here. Accented
// literals go through QStringLiteral instead; passed through here, their UTF-8 bytes would come
// out as two wrong characters each.
QString L(const char* s) { return QString::fromLatin1(s); }

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");

// These events come from the recipient, not from the issuer whose series is in the access key.
// GerarInfEvento uses this to keep the series from deciding how the author's document is cut.
bool ManifestacaoDestinatario(TKacTipoEvento t) {
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

// Events whose texts go with their accents (the reform texts are enumerated
// with them in their schemas).
bool TipoEventoMantemAcentos(TKacTipoEvento t) {
    // The second half is a range over the enumeration, so it depends on the declaration order of
    // TKacTipoEvento: a value inserted between the two ends keeps its accents without being named
    // here.
    return t == teAtorInteressadoNFe || t == teCancConcFinanceira ||
           (t >= tePagIntegLibCredPresAdq && t <= teAtualizacaoDataPrevisaoEntrega);
}

// Keeps letters as well as digits, so a CNPJ with letters survives: "12.abc.345/01de-35" becomes
// "12ABC34501DE35", 14 characters. The callers tell CNPJ from CPF by that length, so punctuation
// has to be gone before they measure.
QString SoLetrasDigitosMaiusculas(const QString& s) { return ApenasLetrasENumeros(s).toUpper(); }

// Fixed legal wording, sent as xCondUso by the interested-actor event when it grants permission.
// That event is on the list that keeps accents, so the text is meant to go out exactly as written
// here, within the 255 characters its field allows.
const QString kCondUsoAtor = QStringLiteral(
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e");

} // namespace

std::unique_ptr<TKacXmlWriterOptions> TEventoNFe::CreateOptions() { return std::make_unique<TKacXmlWriterOptions>(); }

// Gives descEvento an upper limit that the type's own description can't exceed: a 25-character
// text keeps the limit at 60, a 72-character one raises it to 72. The limit follows
// DescEventoDoTipo, so a longer description there needs no change here.
int TEventoNFe::TamanhoMaximoDescEvento(TKacTipoEvento tipo) {
    return std::max<int>(60, int(DescEventoDoTipo(tipo).size()));
}

// Shorthand for the writer's AddNode that also attaches the result to its parent. Since it appends
// at once, the order of the calls is the order of the elements in the XML. An ocorrencias of 0
// marks the field as optional and 1 as required; min and max bound its length.
void TEventoNFe::No(TKacXmlNode& pai, TKacTipoCampo tipo, const char* id, const char* tag, int min, int max,
                    int ocorrencias, const TKacValor& valor, const QString& descricao) {
    pai.AppendChild(AddNode(tipo, L(id), L(tag), min, max, ocorrencias, valor, descricao));
}

// Returns the moment as local time plus offset, or an empty string for an invalid or zero date.
// For a state at -03:00, 15:00:00 UTC on 2024-05-10 gives "2024-05-10T12:00:00-03:00": 19
// characters of date and time and 6 of offset, the 25 that the fixed-length date fields expect.
QString TEventoNFe::DataHoraUF(const QDateTime& dt, int cUF) const {
    if (!dt.isValid() || EhDataZero(dt.date())) return {};
    // A moment in any zone is written on the state's clock, as the NFC-e carries it.
    const QDateTime naUF = MomentoNaUF(TimeZoneConf, CUFtoUF(cUF), dt);
    // The offset is taken from the converted value and not from dt, so that the clock digits and
    // the offset name the same instant.
    return naUF.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + FormatarOffset(naUF.offsetFromUtc());
}

// Only warns. The callers have already written all the entries by then, so a group over its limit
// stays complete in the XML.
void TEventoNFe::AlertaOcorrencias(const char* tag, int limite) {
    wAlerta(QStringLiteral("#1"), L(tag), {},
            QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") + QString::number(limite));
}

// Rebuilds the whole batch from Evento and stores it in XmlEnvio. It returns true whatever the
// alerts say, so success here means that a text was produced, not that its content is valid.
bool TEventoNFe::GerarXml() {
    // Alerts and document are both emptied first, so that a second call on the same object starts
    // afresh and doesn't pile up on the first.
    ListaDeAlertas.clear();
    Document().Clear();
    const QString ns = L(NamespaceNFe);
    TKacXmlNode raiz = CreateElement(QStringLiteral("envEvento"), ns);
    raiz.SetAttribute(QStringLiteral("versao"), Versao);
    Document().SetRoot(raiz);
    No(raiz, tcInt64, "#1", "idLote", 1, 15, 1, idLote, QStringLiteral("Numero do Lote"));

    for (int i = 0; i < Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = Evento[i];
        TInfEvento& ev = item.InfEvento;
        // The Id is stored in the item itself, and must be set before GerarInfEvento, which copies
        // it into the Id attribute. Its parts add up to 54 characters: "ID" (2), event type (6),
        // access key without prefix (44) and sequence padded to two. Sequence 1 of event 110111
        // thus starts with "ID110111" and ends in the padded 1.
        ev.id = QStringLiteral("ID") + ev.TipoEvento() + RemoverPrefixoChave(ev.chNFe) +
                PreencherEsquerda(QString::number(ev.nSeqEvento), 2);
        // Fewer than 54 characters means that one of the parts is short, typically an empty or
        // truncated access key.
        if (ev.id.size() < 54) wAlerta(QStringLiteral("HP07"), QStringLiteral("ID"), {}, QStringLiteral("ID de Evento inválido"));
        TKacXmlNode evento = CreateElement(QStringLiteral("evento"), ns);
        evento.SetAttribute(QStringLiteral("versao"), Versao);
        // Switched off, not restored: the later events of the batch and later
        // calls keep the accents until a caller sets the option again.
        if (TipoEventoMantemAcentos(ev.tpEvento)) Opcoes().RetirarAcentos = false;
        evento.AppendChild(GerarInfEvento(item));
        // A signature is written only when the item already holds one, recognised by its URI. An
        // unsigned item yields an evento with infEvento alone. The signature goes in after
        // infEvento, the order the event layout has.
        if (!item.signature.URI.isEmpty()) evento.AppendChild(GerarSignature(item.signature));
        raiz.AppendChild(evento);
        // Each evento declares the namespace itself: it is signed and stored on its own.
        evento.SetNamespace(ns);
    }
    if (Evento.Count() > 20) AlertaOcorrencias("evento", 20);

    // The text is left without an XML declaration and on a single line. Removing CR and LF also
    // joins any text that still has a line break inside, with no space put in its place.
    QString texto = Document().SaveToXml({.OmitirDeclaracao = true, .Identar = false});
    texto.remove(u'\r');
    texto.remove(u'\n');
    XmlEnvio = texto;
    return true;
}

// Writes the part that is common to all event types and ends with the type's detEvento. It expects
// ev.id to be filled in already, and settles whether the author is a company (CNPJ) or a person
// (CPF).
TKacXmlNode TEventoNFe::GerarInfEvento(TInfEventoCollectionItem& item) {
    const TInfEvento& ev = item.InfEvento;
    TKacXmlNode inf = CreateElement(QStringLiteral("infEvento"));
    inf.SetAttribute(QStringLiteral("Id"), ev.id);
    No(inf, tcInt, "HP08", "cOrgao", 1, 2, 1, ev.cOrgao());
    No(inf, tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ev.tpAmb), QStringLiteral("Identificação do Ambiente"));

    QString autor = SoLetrasDigitosMaiusculas(ev.CNPJ);
    // Without an explicit author, the issuer named in the access key is taken as the author.
    if (autor.isEmpty()) autor = ExtrairCNPJCPFChaveAcesso(ev.chNFe);
    const int serie = ExtrairSerieChaveAcesso(ev.chNFe);
    // The key's issuer field has 14 positions, so a CPF sits there behind three zeros, and series
    // 910 to 969 make this code treat it as one. "00012345678909" loses its first three characters
    // and becomes "12345678909", whose 11 characters lead to the CPF branch below.
    if (autor.size() == 14 && serie >= 910 && serie <= 969 && !ManifestacaoDestinatario(ev.tpEvento)) autor = autor.mid(3);
    // The length alone decides. A value that isn't 14 characters long, an empty one included, is
    // written as CPF and left for the validation to report.
    if (autor.size() == 14) {
        No(inf, tcStr, "HP10", "CNPJ", 14, 14, 1, autor, QStringLiteral("CNPJ(MF)"));
        if (!ValidarCNPJ(autor)) wAlerta(QStringLiteral("HP10"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    } else {
        No(inf, tcStr, "HP11", "CPF", 11, 11, 1, autor, QStringLiteral("CPF"));
        if (!ValidarCPF(autor)) wAlerta(QStringLiteral("HP11"), QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    }
    No(inf, tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, QStringLiteral("Chave do DFe"));
    if (!ValidarChave(ev.chNFe))
        wAlerta(QStringLiteral("HP12"), QStringLiteral("chNFe"), {}, QStringLiteral("Chave de NF-e inválida"));
    // The event's time is shown on the clock of the state whose code is in cOrgao.
    No(inf, tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraUF(ev.dhEvento, ev.cOrgao()));
    No(inf, tcInt, "HP14", "tpEvento", 6, 6, 1, ev.TipoEvento());
    No(inf, tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento);
    // The version set on the batch wins; the event's own versaoEvento is used only when the batch
    // has none.
    No(inf, tcStr, "HP16", "verEvento", 1, 4, 1, Versao.isEmpty() ? ev.versaoEvento : Versao);
    inf.AppendChild(GerarDetEvento(ev));
    return inf;
}

// Works in three steps: choose the identifier for descEvento, turn away types it doesn't write,
// then write the body of the type. The identifiers serve the alerts and do not appear in the XML,
// whereas tags, order and limits shape the document.
TKacXmlNode TEventoNFe::GerarDetEvento(const TInfEvento& ev) {
    const TDetEvento& d = ev.detEvento;
    const TKacTipoEvento t = ev.tpEvento;
    // Also a range over the enumeration order, used three times below. A new event type declared
    // between these two ends is taken as a reform event and sent to GerarDetReforma.
    const bool reforma = t >= teCancGenerico && t <= teAtualizacaoDataPrevisaoEntrega;
    const char* idDesc = "HP19";
    switch (t) {
    case teConcFinanceira:
    case teCancConcFinanceira:
    case teVinculoPgto: idDesc = "P19"; break;
    // Needs its own case because it lies at the start of the reform range: through the default it
    // would get "P19" instead of keeping "HP19".
    case teCancGenerico: break;
    default:
        if (reforma) idDesc = "P19";
        break;
    }
    switch (t) {
    case teCCe: case teCancelamento: case teManifDestConfirmacao: case teManifDestCiencia:
    case teManifDestDesconhecimento: case teManifDestOperNaoRealizada: case teEPECNFe: case tePedProrrog1:
    case tePedProrrog2: case teCanPedProrrog1: case teCanPedProrrog2: case teCancSubst: case teComprEntregaNFe:
    case teCancComprEntregaNFe: case teAtorInteressadoNFe: case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe: case teConcFinanceira: case teCancConcFinanceira: case teVinculoPgto: break;
    default:
        // A type that is neither listed above nor in the reform range returns an empty node before
        // anything is created. A new event type therefore needs an entry here as well as a case in
        // the switch that writes the body.
        if (!reforma) return {};
    }

    TKacXmlNode det = CreateElement(QStringLiteral("detEvento"));
    det.SetAttribute(QStringLiteral("versao"), Versao);
    No(det, tcStr, idDesc, "descEvento", 4, TamanhoMaximoDescEvento(t), 1, ev.DescEvento());
    if (reforma) {
        GerarDetReforma(det, ev);
        return det;
    }
    // Writes the three author fields that several events share, with the identifiers each one
    // uses. With tpFixo the author type is "1" and d.tpAutor is ignored; only the interested-actor
    // event passes false and sends the caller's value.
    const auto autorComum = [&](const char* idOrgao, const char* idTp, const char* idVer, bool tpFixo) {
        No(det, tcInt, idOrgao, "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        No(det, tcStr, idTp, "tpAutor", 1, 1, 1, tpFixo ? QStringLiteral("1") : TipoAutorToStr(d.tpAutor));
        No(det, tcStr, idVer, "verAplic", 1, 20, 1, d.verAplic);
    };
    // Within each case the calls follow the element order of that event's layout. The schemas
    // check elements as a sequence, so moving a line can get the event rejected even though its
    // content is unchanged.
    switch (t) {
    case teCancelamento:
        No(det, tcStr, "HP20", "nProt", 15, 17, 1, d.nProt);
        No(det, tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
        break;
    case teCancSubst:
        autorComum("HP20", "HP21", "HP22", true);
        No(det, tcStr, "HP23", "nProt", 15, 17, 1, d.nProt);
        No(det, tcStr, "HP24", "xJust", 15, 255, 1, d.xJust);
        No(det, tcStr, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, QStringLiteral("Chave do DFe"));
        if (!ValidarChave(d.chNFeRef))
            wAlerta(QStringLiteral("HP25"), QStringLiteral("chNFeRef"), {}, QStringLiteral("Chave de NF-e Refenciada inválida"));
        break;
    case teCCe:
        No(det, tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
        No(det, tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
        break;
    // The justification is optional when the recipient doesn't know the operation, but required in
    // the next case, where the operation wasn't carried out. That is the only difference between
    // the two.
    case teManifDestDesconhecimento: No(det, tcStr, "HP20", "xJust", 15, 255, 0, d.xJust); break;
    case teManifDestOperNaoRealizada: No(det, tcStr, "HP20", "xJust", 15, 255, 1, d.xJust); break;
    case teEPECNFe: {
        autorComum("HP20", "HP21", "HP22", true);
        No(det, tcStr, "HP23", "dhEmi", 1, 50, 1, DataHoraUF(d.dhEmi, d.cOrgaoAutor));
        No(det, tcStr, "HP24", "tpNF", 1, 1, 1, tpNFToStr(d.tpNF));
        No(det, tcStr, "HP25", "IE", 2, 14, 1, d.IE);
        // The model is at positions 21 and 22 of the key, after state (2), year and month (4) and
        // issuer (14): 2 + 4 + 14 = 20 characters to skip. It selects one of the two layouts
        // below.
        const QString modelo = RemoverPrefixoChave(ev.chNFe).mid(20, 2);
        const QString docDest = SoLetrasDigitosMaiusculas(d.dest.CNPJCPF);
        // Identifies the recipient by exactly one document. A foreign identifier or state "EX"
        // comes first, so a CNPJ or CPF also filled in is then left out; otherwise 14 characters
        // mean CNPJ and any other length CPF.
        const auto identificacao = [&](TKacXmlNode& dest) {
            No(dest, tcStr, "HP27", "UF", 2, 2, 1, d.dest.UF);
            if (!d.dest.idEstrangeiro.isEmpty() || d.dest.UF == u"EX") {
                No(dest, tcStr, "HP30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
            } else if (docDest.size() == 14) {
                No(dest, tcStr, "HP28", "CNPJ", 14, 14, 1, docDest, QStringLiteral("CNPJ(MF)"));
                if (!ValidarCNPJ(docDest)) wAlerta(QStringLiteral("HP28"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
            } else {
                No(dest, tcStr, "HP29", "CPF", 11, 11, 1, docDest, QStringLiteral("CPF"));
                if (!ValidarCPF(docDest)) wAlerta(QStringLiteral("HP29"), QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
            }
        };
        // For model 55 the dest group is required and holds the totals, vST included. For other
        // models the totals are children of detEvento itself, without vST.
        if (modelo == u"55") {
            TKacXmlNode dest = CreateElement(QStringLiteral("dest"));
            identificacao(dest);
            No(dest, tcStr, "HP31", "IE", 2, 14, 0, d.dest.IE);
            No(dest, tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, QStringLiteral("Valor Total do DF-e"));
            No(dest, tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, QStringLiteral("Valor do ICMS"));
            No(dest, tcDe2, "HP34", "vST", 1, 15, 1, d.vST, QStringLiteral("Valor TOTAL Icms substituição Tributária"));
            det.AppendChild(dest);
        } else {
            // Here the recipient may be unknown: dest is written only with a state and some
            // document, since half an identification would leave required fields empty.
            if (!d.dest.UF.isEmpty() && (!d.dest.CNPJCPF.isEmpty() || !d.dest.idEstrangeiro.isEmpty())) {
                TKacXmlNode dest = CreateElement(QStringLiteral("dest"));
                identificacao(dest);
                det.AppendChild(dest);
            }
            No(det, tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, QStringLiteral("Valor Total do DF-e"));
            No(det, tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, QStringLiteral("Valor do ICMS"));
        }
        break;
    }
    case tePedProrrog1:
    case tePedProrrog2:
        No(det, tcStr, "HP20", "nProt", 15, 17, 1, d.nProt);
        for (int i = 0; i < d.itemPedido.Count(); ++i) {
            TKacXmlNode item = CreateElement(QStringLiteral("itemPedido"));
            item.SetAttribute(QStringLiteral("numItem"), QString::number(d.itemPedido[i].numItem));
            No(item, tcDe2, "HP22", "qtdeItem", 1, 15, 1, d.itemPedido[i].qtdeItem);
            det.AppendChild(item);
        }
        if (d.itemPedido.Count() > 990) AlertaOcorrencias("itemPedido", 990);
        break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        // This is the Id of the earlier extension request, hence the exact 54 characters, the same
        // length that GerarXml builds.
        No(det, tcStr, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
        No(det, tcStr, "HP21", "nProt", 15, 17, 1, d.nProt);
        break;
    case teComprEntregaNFe:
        autorComum("HP20", "HP21", "HP22", true);
        No(det, tcStr, "HP23", "dhEntrega", 25, 25, 1, DataHoraUF(d.dhEntrega, d.cOrgaoAutor), QStringLiteral("Data de emissão"));
        No(det, tcStr, "HP24", "nDoc", 2, 20, 1, d.nDoc);
        No(det, tcStr, "HP25", "xNome", 2, 60, 1, d.xNome);
        No(det, tcDe6, "HP26", "latGPS", 1, 10, 0, d.latGPS);
        No(det, tcDe6, "HP27", "longGPS", 1, 11, 0, d.longGPS);
        No(det, tcStr, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante);
        No(det, tcStr, "HP29", "dhHashComprovante", 25, 25, 1, DataHoraUF(d.dhHashComprovante, d.cOrgaoAutor),
           QStringLiteral("Data de emissão"));
        break;
    case teCancComprEntregaNFe:
        autorComum("HP20", "HP21", "HP22", true);
        No(det, tcStr, "HP23", "nProtEvento", 15, 17, 1, d.nProtEvento);
        break;
    case teAtorInteressadoNFe:
        autorComum("HP20", "HP21", "HP22", false);
        for (int i = 0; i < d.autXML.Count(); ++i) {
            TKacXmlNode aut = CreateElement(QStringLiteral("autXML"));
            aut.AppendChild(AddNodeCNPJCPF(QStringLiteral("HP24"), QStringLiteral("HP25"), d.autXML[i].CNPJCPF, true, true));
            det.AppendChild(aut);
        }
        if (d.autXML.Count() > 1) AlertaOcorrencias("autXML", 1);
        No(det, tcStr, "HP27", "tpAutorizacao", 1, 1, 0, AutorizacaoToStr(d.tpAutorizacao));
        // The condition text accompanies a permission only; with any other tpAutorizacao the
        // element is absent.
        if (d.tpAutorizacao == taPermite) No(det, tcStr, "HP28", "xCondUso", 1, 255, 1, kCondUsoAtor);
        break;
    case teInsucessoEntregaNFe:
        No(det, tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        No(det, tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        // The state comes from d.UF here, not from cOrgaoAutor as in the delivery receipt. It is
        // turned into a code because DataHoraUF takes one, and hashing time below uses the same
        // state.
        No(det, tcStr, "P30", "dhTentativaEntrega", 1, 50, 1, DataHoraUF(d.dhTentativaEntrega, UFtoCUF(d.UF)));
        No(det, tcInt, "P31", "nTentativa", 3, 3, 0, d.nTentativa);
        No(det, tcStr, "P32", "tpMotivo", 1, 1, 1, tpMotivoToStr(d.tpMotivo));
        // The free text explains the reason "other"; for the remaining reasons a filled
        // xJustMotivo is not sent.
        if (d.tpMotivo == tmOutro) No(det, tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
        No(det, tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS);
        No(det, tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS);
        // The schema's 20 bytes of digest, in Base64: 28 characters.
        No(det, tcStr, "P36", "hashTentativaEntrega", 28, 28, 1, d.hashTentativaEntrega);
        No(det, tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0, DataHoraUF(d.dhHashTentativaEntrega, UFtoCUF(d.UF)));
        break;
    case teCancInsucessoEntregaNFe:
        No(det, tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        No(det, tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        No(det, tcStr, "HP23", "nProtEvento", 15, 17, 1, d.nProtEvento);
        break;
    case teConcFinanceira:
        No(det, tcStr, "P20", "verAplic", 1, 20, 1, d.verAplic);
        for (int i = 0; i < d.detPag.Count(); ++i) {
            const TdetPagEventoItem& p = d.detPag[i];
            TKacXmlNode g = CreateElement(QStringLiteral("detPag"));
            if (p.indPag != ipNenhum)
                No(g, tcStr, "P22", "indPag", 1, 1, 0, IndpagToStr(p.indPag), QStringLiteral("Indicador da forma de pagamento"));
            No(g, tcStr, "P23", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), QStringLiteral("Forma de Pagamento"));
            No(g, tcStr, "P24", "xPag", 2, 60, 0, p.xPag, QStringLiteral("Descrição da forma de Pagamento"));
            No(g, tcDe2, "P25", "vPag", 1, 15, 1, p.vPag, QStringLiteral("Valor do Pagamento"));
            No(g, tcDat, "P26", "dPag", 10, 10, 1, p.dPag, QStringLiteral("Data de pagamento do Documento de Arrecadação"));
            // The fields of the paying side go together. One of CNPJPag and UFPag is enough to
            // open them, and both are then written as required, so that a missing half shows up as
            // an alert. With neither, tBand, cAut and CNPJIF are left out too. The receiving side
            // below follows the same rule.
            if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
                No(g, tcStr, "P28", "CNPJPag", 14, 14, 1, p.CNPJPag, QStringLiteral("CNPJ Transacional do Pagamento"));
                No(g, tcStr, "P29", "UFPag", 2, 2, 1, p.UFPag,
                   QStringLiteral("UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
                No(g, tcStr, "P30", "CNPJIF", 14, 14, 0, p.CNPJIF,
                   QStringLiteral("CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente."));
                No(g, tcStr, "P31", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), QStringLiteral("Bandeira da Operadora de Cartão"));
                No(g, tcStr, "P32", "cAut", 1, 128, 0, p.cAut, QStringLiteral("Número da Autorização"));
            }
            if (!p.CNPJReceb.isEmpty() || !p.UFReceb.isEmpty()) {
                No(g, tcStr, "P28", "CNPJReceb", 14, 14, 1, p.CNPJReceb, QStringLiteral("CNPJ do beneficiário do pagamento"));
                No(g, tcStr, "P29", "UFReceb", 2, 2, 1, p.UFReceb,
                   QStringLiteral("UF do CNPJ do estabelecimento beneficiário do pagamento."));
            }
            det.AppendChild(g);
        }
        if (d.detPag.Count() > 100) AlertaOcorrencias("detPag", 100);
        break;
    case teCancConcFinanceira:
        No(det, tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
        No(det, tcStr, "P23", "nProtEvento", 15, 17, 1, d.nProtEvento);
        break;
    case teVinculoPgto: {
        No(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        No(det, tcStr, "HP21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
        No(det, tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
        No(det, tcStr, "HP23", "nProt", 15, 17, 1, d.nProt);
        TKacXmlNode g = CreateElement(QStringLiteral("gPgto"));
        // The transaction id is an attribute of gPgto, not an element, so it doesn't pass through
        // the length checks given to No.
        g.SetAttribute(QStringLiteral("idTransacao"), d.pgto.idTransacao);
        No(g, tcStr, "#44", "tpMeioPgto", 2, 2, 1, d.pgto.tpMeioPgto, QStringLiteral("Meio de pagamento utilizado"));
        No(g, tcStr, "#44", "CNPJReceb", 14, 14, 1, SoLetrasDigitosMaiusculas(d.pgto.CNPJReceb),
           QStringLiteral("CNPJ do beneficiário do pagamento"));
        No(g, tcStr, "#44", "CNPJBasePSP", 8, 8, 1, SoLetrasDigitosMaiusculas(d.pgto.CNPJBasePSP),
           QStringLiteral("CNPJ base da instituição financeira"));
        det.AppendChild(g);
        break;
    }
    default: break;
    }
    return det;
}

// Fills in the detEvento that GerarDetEvento has already opened with descEvento. The author header
// comes first, then either a single field or a list of items, depending on the type.
void TEventoNFe::GerarDetReforma(TKacXmlNode& det, const TInfEvento& ev) {
    const TDetEvento& d = ev.detEvento;
    const TKacTipoEvento t = ev.tpEvento;
    // The header's identifiers: the acquirer's events use "HP", the supplier's "P".
    const bool fornecedor = t == teImporALCZFM || t == tePerecPerdaRouboFurtoTranspContratFornec ||
                            t == teFornecNaoRealizPagAntec || t == teManifPedTransfCredIBSSucessao ||
                            t == teManifPedTransfCredCBSSucessao || t == teAtualizacaoDataPrevisaoEntrega;
    No(det, tcInt, fornecedor ? "P20" : "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
    // The generic cancellation names the type and protocol of the event it cancels and has no
    // tpAutor, which is why it leaves before that field is written.
    if (t == teCancGenerico) {
        No(det, tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        No(det, tcStr, "HP22", "tpEventoAut", 6, 6, 1, d.tpEventoAut);
        No(det, tcStr, "HP23", "nProtEvento", 15, 17, 1, d.nProtEvento);
        return;
    }
    No(det, tcStr, fornecedor ? "P21" : "HP21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
    No(det, tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);

    // Describes one item list for escrever: the element name, the identifiers and tags of its two
    // values, the tags of quantity (q) and unit (u), and which optional parts it has. The list is
    // held by pointer and belongs to the event.
    struct TLista {
        const TColecao<TItemReformaEvento>* lista;
        const char *elemento, *tagAlerta, *idV1, *idV2, *v1, *v2, *q, *u;
        int maxQ;
        bool estoque, valoresNoEstoque, referencia;
    };
    // Writes one element per item straight under detEvento, with nItem as attribute, the two
    // values, then the stock and reference groups where the flags ask for them. An empty list
    // writes nothing and raises no alert here.
    const auto escrever = [&](const TLista& l) {
        for (int i = 0; i < l.lista->Count(); ++i) {
            const TItemReformaEvento& it = (*l.lista)[i];
            TKacXmlNode g = CreateElement(L(l.elemento));
            g.SetAttribute(QStringLiteral("nItem"), QString::number(it.nItem));
            No(g, tcDe2, l.idV1, l.v1, 1, 15, 1, it.vIBS);
            No(g, tcDe2, l.idV2, l.v2, 1, 15, 1, it.vCBS);
            if (l.estoque) {
                // The stock identifiers take their prefix from the first letter of idV1: "P25"
                // leads to "P28" and "P29", while "HP25" starts with 'H' and leads to "HP28" and
                // "HP29".
                const bool p = *l.idV1 == 'P';
                TKacXmlNode e = CreateElement(QStringLiteral("gControleEstoque"));
                No(e, tcDe4, p ? "P28" : "HP28", l.q, 1, l.maxQ, 1, it.gControleEstoque.quantidade);
                No(e, tcStr, p ? "P29" : "HP29", l.u, 1, 6, 1, it.gControleEstoque.unidade);
                if (l.valoresNoEstoque) {
                    No(e, tcDe2, "P31", "vIBS", 1, 15, 1, it.gControleEstoque.vIBS);
                    No(e, tcDe2, "P32", "vCBS", 1, 15, 1, it.gControleEstoque.vCBS);
                }
                g.AppendChild(e);
            }
            // The reference is optional per item: a key that is empty or only blanks leaves the
            // group out, even when the list allows it.
            if (l.referencia && !it.DFeReferenciado.chaveAcesso.trimmed().isEmpty()) {
                TKacXmlNode r = CreateElement(QStringLiteral("DFeReferenciado"));
                No(r, tcStr, "HP31", "chaveAcesso", 1, 44, 1, it.DFeReferenciado.chaveAcesso);
                No(r, tcInt, "HP32", "nItem", 1, 3, 1, it.DFeReferenciado.nItem);
                g.AppendChild(r);
            }
            det.AppendChild(g);
        }
        if (l.lista->Count() > 990) AlertaOcorrencias(l.tagAlerta, 990);
    };

    switch (t) {
    // The indicator has a single value in this event, so it is written as a constant and not read
    // from the data.
    case tePagIntegLibCredPresAdq: No(det, tcStr, "P23", "indQuitacao", 1, 1, 1, QStringLiteral("1")); break;
    case teImporALCZFM:
        escrever({&d.gConsumoZFM, "gConsumo", "gConsumo", "P25", "P26", "vIBS", "vCBS", "qtde", "unidade", 15, true, false, false});
        break;
    case tePerecPerdaRouboFurtoTranspContratFornec:
        escrever({&d.gPerecimentoForn, "gPerecimento", "gPerecimento", "P25", "P26", "vIBS", "vCBS", "qPerecimento",
                  "uPerecimento", 15, true, true, false});
        break;
    case teFornecNaoRealizPagAntec:
        escrever({&d.gItemNaoFornecido, "gItemNaoFornecido", "gItemNaoFornecido", "P24", "P25", "vIBS", "vCBS",
                  "qNaoFornecida", "uNaoFornecida", 14, true, false, false});
        break;
    case teSolicApropCredPres:
        // As the published schema has it: gCredPres with vBC and, per tax, the
        // code, rate and value of the presumed credit.
        for (int i = 0; i < d.gCredPres.Count(); ++i) {
            const TgCredPresCollectionItem& it = d.gCredPres[i];
            TKacXmlNode g = CreateElement(QStringLiteral("gCredPres"));
            g.SetAttribute(QStringLiteral("nItem"), QString::number(it.nItem));
            No(g, tcDe2, "HP22", "vBC", 1, 15, 1, it.vBCCredPres);
            // Writes gIBS and then gCBS with the same layout. The credit code belongs to the item
            // and is repeated in both; rate and value come from each tax's own group.
            for (auto [tag, grupo] : {std::pair{"gIBS", &it.gIBSCredPres}, std::pair{"gCBS", &it.gCBSCredPres}}) {
                TKacXmlNode c = CreateElement(L(tag));
                No(c, tcStr, "P25a", "cCredPres", 2, 2, 1, cCredPresToStr(it.cCredPres));
                No(c, tcDe2, "HP28", "pCredPres", 1, 7, 1, grupo->pCredPres);
                No(c, tcDe2, "HP29", "vCredPres", 1, 15, 1, grupo->vCredPres);
                g.AppendChild(c);
            }
            det.AppendChild(g);
        }
        if (d.gCredPres.Count() > 990) AlertaOcorrencias("gCredPres", 990);
        break;
    case teDestItemConsPessoal:
        escrever({&d.gConsumo, "gConsumo", "gConsumo", "HP25", "HP26", "vIBS", "vCBS", "qConsumo", "uConsumo", 15, true, false, true});
        break;
    case tePerecPerdaRouboFurtoTranspContratAqu:
        escrever({&d.gPerecimento, "gPerecimento", "gPerecimento", "HP25", "HP26", "vIBS", "vCBS", "qPerecimento",
                  "uPerecimento", 15, true, false, false});
        break;
    case teImobilizacaoItem:
        escrever({&d.gImobilizacao, "gImobilizacao", "gImobilizacao", "HP25", "HP26", "vIBS", "vCBS", "qImobilizado",
                  "uImobilizado", 15, true, false, false});
        break;
    case teSolicApropCredCombustivel:
        escrever({&d.gConsumoComb, "gConsumoComb", "gConsumoComb", "HP25", "HP26", "vIBS", "vCBS", "qComb", "uComb", 15,
                  true, false, false});
        break;
    case teSolicApropCredBensServicos:
        // Has no stock group, so the quantity and unit tags are nullptr. That holds only while
        // estoque is false, since escrever reads them under that flag.
        escrever({&d.gCredito, "gCredito", "gCredito", "HP25", "HP26", "vCredIBS", "vCredCBS", nullptr, nullptr, 15,
                  false, false, false});
        break;
    case teAceiteDebitoApuracaoNotaCredito:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao:
        No(det, tcStr, "P23", "indAceitacao", 1, 1, 1, IndAceitacaoToStr(d.indAceitacao));
        break;
    case teAtualizacaoDataPrevisaoEntrega: No(det, tcDat, "P23", "dPrevEntrega", 10, 10, 1, d.dPrevEntrega); break;
    default: break;
    }
}

// Names the file by batch number for correction, cancellation and manifestation, and by the first
// event's access key for the other types listed. With an empty collection the key part is empty
// and only the suffix remains. A type without a case throws EKacNFeException.
QString TEventoNFe::ObterNomeArquivo(TKacTipoEvento tpEvento) const {
    const QString lote = QString::number(idLote);
    const QString chave = Evento.IsEmpty() ? QString() : Evento[0].InfEvento.chNFe;
    switch (tpEvento) {
    case teCCe: return lote + QStringLiteral("-cce.xml");
    case teCancelamento:
    case teCancSubst: return lote + QStringLiteral("-can-eve.xml");
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + QStringLiteral("-man-des.xml");
    case teEPECNFe: return chave + QStringLiteral("-ped-epec.xml");
    case tePedProrrog1:
    case tePedProrrog2: return chave + QStringLiteral("-ped-prorr.xml");
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + QStringLiteral("-can-prorr.xml");
    case teComprEntregaNFe: return chave + QStringLiteral("-comp-entr.xml");
    case teCancComprEntregaNFe: return chave + QStringLiteral("-can-entr.xml");
    case teAtorInteressadoNFe: return chave + QStringLiteral("-ator-inter.xml");
    default: throw EKacNFeException(QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

// Adds the parsed event to Evento without clearing what is there, so reading several texts gathers
// them in one batch. The item is added even when LerXml fails, and the returned value is the
// parser's; a caller that rejects a failed read still has that item in the collection.
bool TEventoNFe::LerXMLFromString(const QString& xml) {
    TRetEventoNFe r;
    r.XmlRetorno = xml;
    const bool ok = r.LerXml();
    TInfEventoCollectionItem& item = Evento.New();
    item.XML = xml;
    item.InfEvento = r.InfEvento;
    item.InfEvento.SetcOrgao(r.InfEvento.cOrgao());
    // The version read from the event's body isn't carried over into the new item.
    item.InfEvento.detEvento.versao.clear();
    item.InfEvento.detEvento.SetxCondUso(r.InfEvento.detEvento.xCondUso());
    item.signature.URI = r.signature.URI;
    item.signature.DigestValue = r.signature.DigestValue;
    item.signature.SignatureValue = r.signature.SignatureValue;
    item.signature.X509Certificate = r.signature.X509Certificate;
    // Only the first returned result is kept, as the item holds one RetInfEvento. Without any,
    // that member stays as the new item had it.
    if (!r.retEvento.IsEmpty()) {
        item.RetInfEvento = r.retEvento[0];
        item.RetInfEvento.chNFePend.clear();
        item.RetInfEvento.NomeArquivo.clear();
    }
    return ok;
}

// Decodes the file as UTF-8, whatever encoding its declaration names. A file that can't be opened
// is handled as an empty text, so it too adds an item and returns what the parser makes of it.
bool TEventoNFe::LerXML(const QString& caminhoArquivo) {
    QFile f(caminhoArquivo);
    if (!f.open(QIODevice::ReadOnly)) return LerXMLFromString({});
    return LerXMLFromString(QString::fromUtf8(f.readAll()));
}

} // namespace Kestro::PDV::Fiscal::NFe
