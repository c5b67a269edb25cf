/*
 * Builds the request messages of the NF-e services as byte arrays, signs those that need it, and
 * reads single elements back out of XML. NFCeAssinada takes the longest path: PreencherNFCe fills
 * the tree, the writer yields the access key, the QR code is made from that key, the tree is
 * written again and Assinar signs it. Voidings and events are joined as text and pass through the
 * same Assinar. The signing facade is shared by the whole process, so the code here calls it under
 * one mutex. Finished messages go into EnvelopeSoap.
 */
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/ServicosEmbutidos.h"
#include "nfce/sefaz/TabelaServicos.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/certificates/CertificadosTeste.h"

#include <QCryptographicHash>
#include <map>
#include <memory>
#include <mutex>

namespace Kestro::Teste {

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {

const QByteArray kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

TDecimal D(const QString& s) { return TDecimal::Parse(s); }

// Used both to compute the dates in RelogioDaUF and by the writer in NFCeAssinada. The two must
// agree, or the written offset could differ from the one the clock time was worked out with.
NFe::TTimeZoneConf ZonaDaUF() {
    NFe::TTimeZoneConf conf;
    conf.ModoDeteccao = tzPCN;
    return conf;
}

// The state's wall clock at the instant, as the writer takes dhEmi.
QDateTime RelogioDaUF(int cUF, const QDateTime& instante) {
    // An invalid instant means now, and the clock is read again at each call.
    return DataHoraUF(ZonaDaUF(), CUFtoUF(cUF), instante.isValid() ? instante : QDateTime::currentDateTimeUtc());
}

// A state registration each state's check-digit rule accepts, for the test company.
QString InscricaoEstadualDaUF(int cUF) {
    static const std::map<int, const char*> ies{
        {11, "043617318"},  {12, "0113546756601"}, {13, "789807769"},      {14, "242126538"}, {15, "775805599"},
        {16, "037485644"},  {17, "340517824"},     {21, "127959858"},      {22, "845384716"}, {23, "635487578"},
        {24, "200905481"},  {25, "120066831"},     {26, "26740082561365"}, {27, "248423975"}, {28, "254732992"},
        {29, "90929375"},   {31, "0623079040081"}, {32, "080846041"},      {33, "48380999"},  {35, "110042490114"},
        {41, "1197784411"}, {42, "523962363"},     {43, "9127937025"},     {50, "286684519"}, {51, "36943288712"},
        {52, "117840157"},  {53, "0793383451889"},
    };
    // A code outside the list does not fail: it gets the literal "ISENTO" as its registration.
    const auto it = ies.find(cUF);
    return QString::fromLatin1(it == ies.end() ? "ISENTO" : it->second);
}

// The address the state publishes, from the project's built-in service table.
QString EnderecoDaUF(int cUF, int tpAmb, const QString& chave) {
    // Loaded and split into lines once, on the first call, because every QR code needs two
    // addresses from it.
    static const TTabelaServicos tabela = [] {
        TTabelaServicos t;
        t.Carregar(QString::fromUtf8(ServicosEmbutidos(QStringLiteral("KestroNFeServicos"))).split(u'\n'));
        return t;
    }();
    // State 35 in environment 2 reads the section "NFCe_SP_H". Only environment 1 selects "P";
    // other values fall to "H".
    return tabela.Ler(
        QStringLiteral("NFCe_%1_%2").arg(CUFtoUF(cUF), tpAmb == 1 ? QStringLiteral("P") : QStringLiteral("H")), chave);
}

int MunicipioDaUF(int cUF) {
    switch (cUF) {
    case 35: return 3550308; // São Paulo
    case 51: return 5103403; // Cuiabá
    case 43: return 4314902; // Porto Alegre
    case 11: return 1100205; // Porto Velho
    // Not a looked-up municipality, just a seven-digit number that begins with the state code: 42
    // gives 4200001.
    default: return cUF * 100000 + 1;
    }
}

// The tax is not computed here. The base is the full price, and the caller must pass a rate and an
// amount that fit it: 10.00 at 18.00 needs 1.80. Changing the price alone leaves the old tax
// amount in place.
void AdicionarItem(TNFe& nfe, const QString& cProd, const QString& preco, const QString& aliquota,
                   const QString& icms) {
    TDetCollectionItem& item = nfe.Det.New();
    TProd& p = item.Prod;
    // Count is read after New has added the item, so numbering starts at 1.
    p.nItem = nfe.Det.Count();
    p.cProd = cProd;
    p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
    p.xProd = QStringLiteral("PRODUTO ") + cProd;
    p.NCM = QStringLiteral("21069090");
    p.CFOP = QStringLiteral("5102");
    p.uCom = p.uTrib = QStringLiteral("UN");
    p.qCom = p.qTrib = D(QStringLiteral("1"));
    // The quantity is fixed at one, which is why the unit price and the item total can be the same
    // value.
    p.vUnCom = p.vUnTrib = p.vProd = D(preco);
    p.IndTot = itSomaTotalNFe;
    TImposto& imp = item.Imposto;
    imp.ICMS.orig = oeNacional;
    imp.ICMS.CST = cst00;
    imp.ICMS.modBC = dbiValorOperacao;
    imp.ICMS.vBC = p.vProd;
    imp.ICMS.pICMS = D(aliquota);
    imp.ICMS.vICMS = D(icms);
    imp.PIS.CST = pis07;
    imp.COFINS.CST = cof07;
}

// The facade is one per process and not thread-safe (its first signature
// loads the certificate): the schedulers of a soak sign from their own threads.
std::mutex GAssinatura;

// The first name is the element that receives the signature, the second the child it covers, as in
// "evento" and "infEvento". The result loses its XML declaration because it is later nested inside
// a batch, where a declaration is not allowed.
QByteArray Assinar(const QByteArray& xml, const char* documento, const char* assinado) {
    std::lock_guard trava(GAssinatura);
    return SemDeclaracao(SSLPedidos().Assinar(xml, QString::fromLatin1(documento), QString::fromLatin1(assinado)));
}

// The offset comes from the same local time that is printed, so the pair still names the original
// instant: 15:00 UTC for São Paulo is written as 12:00 with the offset of minus three hours.
QString DataHora(int cUF, const QDateTime& instante) {
    const QDateTime local = RelogioDaUF(cUF, instante);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + FormatarOffset(local.offsetFromUtc());
}

} // namespace

TDFeSSL& SSLPedidos() {
    // The lambda sets every option before the pointer is stored, so no caller sees a
    // half-configured facade. Construction happens once even with several threads, but that does
    // not cover later calls on the object: those still need GAssinatura.
    static std::unique_ptr<TDFeSSL> ssl = [] {
        auto s = std::make_unique<TDFeSSL>();
        s->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        s->SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        s->SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        s->SetArquivoPFX(CertificadosTeste().EmpresaPfx);
        s->SetSenha(CertificadosTeste().Senha);
        s->ArquivoCA = CertificadosTeste().AcPem;
        return s;
    }();
    return *ssl;
}

// Expects a fresh tree: items are appended and totals are added to what is already there, so
// filling the same object twice would double them.
void PreencherNFCe(TNFe& nfe, const TNFCeSimulada& d) {
    nfe.infNFe.Versao = 4.00;
    TIde& ide = nfe.Ide;
    ide.cUF = d.CUF;
    // Number 7 gives 10000007. Since 0 selects this default, a cNF of zero cannot be requested
    // through the field.
    ide.cNF = d.CodigoNumerico ? d.CodigoNumerico : 10000000 + d.Numero;
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR");
    ide.modelo = 65;
    ide.serie = d.Serie;
    ide.nNF = d.Numero;
    ide.dEmi = RelogioDaUF(d.CUF, d.Emissao);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = MunicipioDaUF(d.CUF);
    ide.tpImp = tiNFCe;
    ide.tpEmis = d.TpEmis == 9 ? teOffLine : teNormal;
    ide.tpAmb = d.Ambiente == 1 ? taProducao : taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiSemOperacao;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = QStringLiteral("Kestro PDV 1.0");
    if (d.TpEmis != 1 && !d.Justificativa.isEmpty()) {
        ide.dhCont = RelogioDaUF(d.CUF, d.Contingencia.isValid() ? d.Contingencia : d.Emissao);
        ide.xJust = d.Justificativa;
    }
    TEmit& e = nfe.Emit;
    e.CNPJCPF = QString::fromLatin1(kCnpjTeste);
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = ide.cMunFG;
    e.EnderEmit.xMun = QStringLiteral("MUNICIPIO TESTE");
    e.EnderEmit.UF = CUFtoUF(d.CUF);
    e.EnderEmit.CEP = 1001000;
    e.IE = InscricaoEstadualDaUF(d.CUF);
    e.CRT = crtRegimeNormal;
    if (!d.CpfDestinatario.isEmpty()) {
        nfe.Dest.CNPJCPF = d.CpfDestinatario;
        nfe.Dest.indIEDest = inNaoContribuinte;
    }
    AdicionarItem(nfe, d.Produto, d.Preco, d.AliquotaICMS, d.ValorICMS);
    if (!d.PrecoSegundoItem.isEmpty())
        AdicionarItem(nfe, QStringLiteral("2002"), d.PrecoSegundoItem, QStringLiteral("0.00"), QStringLiteral("0.00"));
    TICMSTot& t = nfe.Total.ICMSTot;
    // Totals are summed from the items so that they always agree with them. With a second item of
    // 5.00 the base becomes 15.00 while the tax stays 1.80, because that item has a base but a
    // zero rate.
    for (const auto& item : nfe.Det) {
        t.vBC += item.Imposto.ICMS.vBC;
        t.vICMS += item.Imposto.ICMS.vICMS;
        t.vProd += item.Prod.vProd;
    }
    t.vNF = t.vProd;
    nfe.Transp.modFrete = mfSemFrete;
    TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = fpDinheiro;
    // The payment equals the total exactly; a smaller one is what code 865 rejects.
    pag.vPag = t.vNF;
    // Runs last, so nothing set above overwrites the caller's change. For the same reason the
    // totals and the payment do not follow it.
    if (d.AjustarNFe) d.AjustarNFe(nfe);
}

// The tree is written twice when there is a QR code: once to obtain the key and once to include
// the finished code. The references ide and t point into the tree, so changes made by AjustarNFe
// also reach the QR code.
TDocumentoAssinado NFCeAssinada(const TNFCeSimulada& d) {
    TNFe nfe;
    PreencherNFCe(nfe, d);
    TIde& ide = nfe.Ide;
    TICMSTot& t = nfe.Total.ICMSTot;

    TNFeXmlWriter w(nfe);
    w.TimeZoneConf = ZonaDaUF();
    w.GerarXml(); // the key first: the QR code carries it
    if (d.QRCode) {
        // As the component makes them, at the state's address. Version 2: the
        // SHA-1 of the parameters and the CSC; offline, with the day, the
        // total and the digest of the signed document (infNFeSupl is outside
        // what is signed). Version 3 offline: the parameters signed.
        const QString chave = w.ChaveNFe();
        const bool offline = d.TpEmis != 1;
        // With the defaults this starts as key|2|2. Version 3 online adds nothing more. Version 2
        // online ends as key|2|2|1|hash, and offline as key|2|2|day|10.00|digest|1|hash.
        QString texto = chave + u'|' + QString::number(d.VersaoQRCode) + u'|' + QString::number(d.Ambiente);
        if (d.VersaoQRCode == 3 && offline) {
            const QString cpf = nfe.Dest.CNPJCPF;
            // Without a recipient both the type and the number are empty but their separators
            // stay, giving key|3|2|day|10.00||| before the signature.
            texto += u'|' + ide.dEmi.toString(QStringLiteral("dd")) + u'|' + t.vNF.Texto(2) + u'|' +
                     (cpf.isEmpty() ? QString() : QStringLiteral("2")) + u'|' + cpf;
            // Must be released at the end of this branch: Assinar locks the same non-recursive
            // mutex further down, and holding it until then would deadlock.
            std::lock_guard trava(GAssinatura);
            texto += u'|' + QString::fromLatin1(SSLPedidos().CalcHash(texto.toUtf8(), TSSLDgst::dgstSHA1,
                                                                      TSSLHashOutput::outBase64, true));
        } else if (d.VersaoQRCode != 3) {
            texto += u'|';
            if (offline) {
                // Signs a provisional copy just to learn its digest. The hex is taken from the
                // characters of the base64 text, not from the decoded bytes, so 28 characters
                // become 56 hex digits.
                const QByteArray digest = ValorXml(Assinar(w.Xml().toUtf8(), "NFe", "infNFe"), "DigestValue");
                const QString hex = QString::fromLatin1(digest.toHex());
                // States 35, 41 and 50 take the digest in lower case, the others in upper case.
                // The choice also changes the hash below, which covers this text.
                texto += ide.dEmi.toString(QStringLiteral("dd")) + u'|' + t.vNF.Texto(2) + u'|' +
                         (d.CUF == 35 || d.CUF == 41 || d.CUF == 50 ? hex : hex.toUpper()) + u'|';
            }
            texto += QString::number(kIdCSCTeste);
            const QString csc = d.CSC.isEmpty() ? QString::fromLatin1(kCSCTeste) : d.CSC;
            // The secret goes into the hash but never into the text itself. The right side is
            // evaluated before the append, so the last separator is not part of what is hashed.
            texto += u'|' +
                     QString::fromLatin1(
                         QCryptographicHash::hash((texto + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
        }
        const QString versao = QStringLiteral("URL-QRCode_%1.00").arg(d.VersaoQRCode);
        nfe.infNFeSupl.qrCode = EnderecoDaUF(d.CUF, d.Ambiente, versao) + QStringLiteral("?p=") + texto;
        nfe.infNFeSupl.urlChave = EnderecoDaUF(d.CUF, d.Ambiente, QStringLiteral("URL-ConsultaNFCe"));
        // The hash is already made, so a change here is not reflected in it. It has to come before
        // the second writing, which copies both fields into the XML.
        if (d.AjustarQRCode) d.AjustarQRCode(nfe.infNFeSupl.qrCode, nfe.infNFeSupl.urlChave);
        w.GerarXml();
    }
    QByteArray xml = w.Xml().toUtf8();
    // Comes before the signature, so the signature covers the changed text. An offline version 2
    // QR code keeps the digest taken before this change.
    if (d.AjustarXml) d.AjustarXml(xml);
    TDocumentoAssinado r;
    r.Xml = Assinar(xml, "NFe", "infNFe");
    // The key is the writer's, so a key altered by AjustarXml does not show here, whereas the
    // digest and the emission date are read from the signed text.
    r.Chave = w.ChaveNFe();
    r.DigestValue = ValorXml(r.Xml, "DigestValue");
    r.DhEmi = QString::fromUtf8(ValorXml(r.Xml, "dhEmi"));
    return r;
}

QByteArray AssinarNFCe(const QByteArray& xml) { return Assinar(xml, "NFe", "infNFe"); }

// Neither the number of documents nor its match with the synchronous flag is checked, so a
// synchronous batch of two, the case of code 452, can be built.
QByteArray EnviNFe(const QList<QByteArray>& documentos, bool sincrono, const QString& idLote) {
    QByteArray r = "<enviNFe " + kNs + " versao=\"4.00\"><idLote>" + idLote.toUtf8() + "</idLote><indSinc>" +
                   (sincrono ? "1" : "0") + "</indSinc>";
    for (const QByteArray& d : documentos) r += SemDeclaracao(d);
    return r + "</enviNFe>";
}

QByteArray ConsReciNFe(const QString& nRec, int ambiente) {
    return "<consReciNFe " + kNs + " versao=\"4.00\"><tpAmb>" + QByteArray::number(ambiente) + "</tpAmb><nRec>" +
           nRec.toUtf8() + "</nRec></consReciNFe>";
}

QByteArray ConsSitNFe(const QString& chave, int ambiente) {
    return "<consSitNFe " + kNs + " versao=\"4.00\"><tpAmb>" + QByteArray::number(ambiente) +
           "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave.toUtf8() + "</chNFe></consSitNFe>";
}

QByteArray ConsStatServ(int cUF, int ambiente) {
    return "<consStatServ " + kNs + " versao=\"4.00\"><tpAmb>" + QByteArray::number(ambiente) + "</tpAmb><cUF>" +
           QByteArray::number(cUF) + "</cUF><xServ>STATUS</xServ></consStatServ>";
}

QByteArray InutNFe(const TInutilizacaoSimulada& p) {
    // The numbers are padded to fixed widths: series 1 becomes 001 and each end of the range nine
    // digits. The defaults give ID42261122233300018165001000000001000000001.
    const QString id = QStringLiteral("ID%1%2%3%4%5%6%7")
                           .arg(p.CUF)
                           .arg(p.Ano, 2, 10, QChar(u'0'))
                           .arg(p.Cnpj)
                           .arg(p.Modelo)
                           .arg(p.Serie, 3, 10, QChar(u'0'))
                           .arg(p.Inicio, 9, 10, QChar(u'0'))
                           .arg(p.Fim, 9, 10, QChar(u'0'));
    // Here the series and the range are written without padding, unlike in the Id; the year keeps
    // two digits in both. The justification is inserted as it stands, so "&" or "<" must arrive
    // already escaped.
    const QByteArray xml = "<inutNFe " + kNs + " versao=\"4.00\"><infInut Id=\"" + id.toUtf8() + "\"><tpAmb>" +
                           QByteArray::number(p.Ambiente) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" +
                           QByteArray::number(p.CUF) + "</cUF><ano>" + QByteArray::number(p.Ano).rightJustified(2, '0') +
                           "</ano><CNPJ>" + p.Cnpj.toUtf8() + "</CNPJ><mod>" + QByteArray::number(p.Modelo) +
                           "</mod><serie>" + QByteArray::number(p.Serie) + "</serie><nNFIni>" +
                           QByteArray::number(p.Inicio) + "</nNFIni><nNFFin>" + QByteArray::number(p.Fim) +
                           "</nNFFin><xJust>" + p.Justificativa.toUtf8() + "</xJust></infInut></inutNFe>";
    return Assinar(xml, "inutNFe", "infInut");
}

QByteArray EventoNFe(const QString& chave, int tipo, int sequencia, const QByteArray& detalhe, const QDateTime& dhEvento,
                     int ambiente) {
    // The sequence is padded to two digits in the Id alone: 1 gives 01 here and 1 in nSeqEvento.
    const QByteArray id = "ID" + QByteArray::number(tipo) + chave.toUtf8() + QByteArray::number(sequencia).rightJustified(2, '0');
    // State and author are cut from the access key: digits 1 to 2 are the state and 7 to 20 the
    // CNPJ. The event is therefore always sent in the issuer's name and at the local time of its
    // state.
    const QByteArray xml = "<evento " + kNs + " versao=\"1.00\"><infEvento Id=\"" + id + "\"><cOrgao>" +
                           chave.left(2).toUtf8() + "</cOrgao><tpAmb>" + QByteArray::number(ambiente) + "</tpAmb><CNPJ>" +
                           chave.mid(6, 14).toUtf8() + "</CNPJ><chNFe>" + chave.toUtf8() + "</chNFe><dhEvento>" +
                           DataHora(chave.left(2).toInt(), dhEvento).toUtf8() + "</dhEvento><tpEvento>" +
                           QByteArray::number(tipo) + "</tpEvento><nSeqEvento>" + QByteArray::number(sequencia) +
                           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" + detalhe +
                           "</detEvento></infEvento></evento>";
    return Assinar(xml, "evento", "infEvento");
}

QByteArray DetalheCancelamento(const QString& nProt, const QString& justificativa) {
    return "<descEvento>Cancelamento</descEvento><nProt>" + nProt.toUtf8() + "</nProt><xJust>" +
           justificativa.toUtf8() + "</xJust>";
}

// The protocol belongs to the document being cancelled, while chNFeRef names the one that replaces
// it.
QByteArray DetalheSubstituicao(const QString& nProt, const QString& chaveSubstituta, int cOrgaoAutor) {
    return "<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>" + QByteArray::number(cOrgaoAutor) +
           "</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>Kestro 1.0</verAplic><nProt>" + nProt.toUtf8() +
           "</nProt><xJust>Venda coberta por NFC-e emitida em contingencia</xJust><chNFeRef>" +
           chaveSubstituta.toUtf8() + "</chNFeRef>";
}

QByteArray DetalheConciliacao(const QString& valor, const QDate& data) {
    return "<descEvento>ECONF</descEvento><verAplic>Kestro 1.0</verAplic><detPag><tPag>01</tPag><vPag>" +
           valor.toUtf8() + "</vPag><dPag>" + data.toString(Qt::ISODate).toUtf8() + "</dPag></detPag>";
}

QByteArray EnvEvento(const QList<QByteArray>& eventos, const QString& idLote) {
    QByteArray r = "<envEvento " + kNs + " versao=\"1.00\"><idLote>" + idLote.toUtf8() + "</idLote>";
    for (const QByteArray& e : eventos) r += SemDeclaracao(e);
    return r + "</envEvento>";
}

QByteArray SemDeclaracao(QByteArray xml) {
    // Acts on the very start of the text alone. Leading blanks keep the declaration in place, and
    // a line break after it is left behind.
    if (xml.startsWith("<?")) xml.remove(0, xml.indexOf("?>") + 2);
    return xml;
}

QByteArray EnvelopeSoap(const QString& servico, const QByteArray& mensagem) {
    return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico.toUtf8() + "\">" + SemDeclaracao(mensagem) + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

QByteArray ElementoXml(const QByteArray& xml, const QByteArray& nome) {
    int ini = xml.indexOf("<" + nome + ">");
    const int comAtributos = xml.indexOf("<" + nome + " ");
    // Takes whichever form of the opening tag comes first, bare or with attributes; both are -1
    // when the name is absent. Requiring ">" or a space after the name keeps "NFe" from matching a
    // longer name.
    if (ini < 0 || (comAtributos >= 0 && comAtributos < ini)) ini = comAtributos;
    const int fim = ini < 0 ? -1 : xml.indexOf("</" + nome + ">", ini);
    // The 3 counts the "</" and ">" of the closing tag. In <a>1</a> the closing tag starts at 4,
    // so the length is 4 + 1 + 3 = 8.
    return ini < 0 || fim < 0 ? QByteArray() : xml.mid(ini, fim + nome.size() + 3 - ini);
}

QByteArray ValorXml(const QByteArray& xml, const QByteArray& nome) {
    const QByteArray e = ElementoXml(xml, nome);
    const int ini = e.indexOf('>') + 1;
    // For <nProt>12</nProt>, 17 bytes long, the text starts at 7 and has 17 - 7 - 5 - 3 = 2 bytes.
    // Entities are not decoded, and a missing element looks the same as an empty one.
    return e.isEmpty() ? QByteArray() : e.mid(ini, e.size() - ini - nome.size() - 3);
}

} // namespace Kestro::Teste
