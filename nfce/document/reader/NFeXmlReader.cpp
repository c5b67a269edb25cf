// The document frame, its protocol and the header groups.
#include "nfce/document/reader/NFeXmlReader.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/document/LeituraXml.h"
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/document/reader/LeituraNFeInterna.h"
#include "nfce/document/reader/ReferenciasCaracteres.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;

namespace {

// "4.00", "3,10": the version as a number; EConvertError otherwise.
double LerVersao(const QString &bruto) {
    // Takes one to six digits with an optional fraction of one to six. Empty text, signs and
    // exponents do not match and raise.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,6}(?:[.,][0-9]{1,6})?$"));
    const QString texto = bruto.trimmed();
    if (!re.match(texto).hasMatch())
        throw Kestro::EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return QString(texto).replace(u',', u'.').toDouble();
}

} // namespace

bool TNFeXmlReader::LerXml() {
    // The group readers dereference FNFe without testing it, so this check has to precede them.
    if (!FNFe)
        throw ELeituraXml(QStringLiteral("Destino não informado, informe a classe [TNFe] de destino."));
    if (Arquivo.isEmpty())
        throw ELeituraXml(QStringLiteral("Arquivo xml da Nfe não carregado."));
    // Cleared before parsing, so alerts of an earlier reading do not mix with this one.
    ListaDeAlertas.clear();
    // A named object, so it lives until LerXml returns or throws; a temporary would be gone before
    // the first field is read.
    const TColetaAlertas alertas(ListaDeAlertas);
    CarregarDocumento();

    const TNo raiz = Document().Root();
    TNo documento = raiz;
    const QString nomeRaiz = raiz.LocalName();
    // The wrapper holds the protocol and the NFe side by side. Any other root is taken as the NFe
    // itself, and a wrong one is refused below for lack of infNFe. The protocol is read first, so
    // procNFe may already be filled when a later check raises.
    if (nomeRaiz == u"nfeProc" || nomeRaiz == u"procNFe") {
        Ler_protNFe(Filho(raiz, "protNFe"));
        documento = Filho(raiz, "NFe");
    }
    if (documento.IsNull())
        return true; // a processed form holding only the protocol

    const TNo infNFe = Filho(documento, "infNFe");
    if (infNFe.IsNull())
        throw ELeituraXml(QStringLiteral("Arquivo xml incorreto."));
    if (!TemAtributo(infNFe, "Id"))
        throw ELeituraXml(QStringLiteral("Não encontrei o atributo: Id"));
    FNFe->infNFe.ID = Atributo(infNFe, "Id");
    if (!TemAtributo(infNFe, "versao"))
        throw ELeituraXml(QStringLiteral("Não encontrei o atributo: versao"));
    // Stored before Ler_infNFe runs, because Ler_ide and Ler_dest choose what to read by Versao().
    FNFe->infNFe.Versao = LerVersao(Atributo(infNFe, "versao"));

    Ler_infNFe(infNFe);
    // These three groups are siblings of infNFe, so they are looked up in the document element and
    // not in infNFe.
    Ler_infNFeSupl(Filho(documento, "infNFeSupl"));
    Ler_infPAA(Filho(documento, "infPAA"));
    LerSignature(Filho(documento, "Signature"), FNFe->signature);
    return true;
}

void TNFeXmlReader::Ler_protNFe(const TNo &no) {
    // A missing protNFe arrives here as a null node and ends at the same test as a missing
    // infProt, with procNFe left untouched.
    const TNo inf = Filho(no, "infProt");
    if (inf.IsNull())
        return;
    TProcDFe &p = FNFe->procNFe;
    // Tested by presence and before any assignment, so a missing tag is reported by name and
    // procNFe stays unchanged. A tag that is present but empty goes on to StrToTipoAmbiente.
    if (Filho(inf, "tpAmb").IsNull())
        throw ELeituraXml(QStringLiteral("A tag <tpAmb> está ausente no grupo <infProt> do XML carregado."));
    p.tpAmb = StrToTipoAmbiente(Texto(inf, "tpAmb"));
    p.verAplic = Texto(inf, "verAplic");
    p.chDFe = Texto(inf, "chNFe");
    p.dhRecbto = DataHora(inf, "dhRecbto");
    p.nProt = Texto(inf, "nProt");
    p.digVal = Texto(inf, "digVal");
    p.cStat = Inteiro(inf, "cStat");
    p.xMotivo = Texto(inf, "xMotivo");
    p.cMsg = Inteiro(inf, "cMsg");
    p.xMsg = Texto(inf, "xMsg");
}

void TNFeXmlReader::Ler_infNFe(const TNo &no) {
    // The layout's limit: a document beyond it is refused, not read.
    const auto itens = Filhos(no, "det");
    // Exactly kMaximoItens items are still accepted. The count is checked before any group is
    // read, so a refused document fills no header or item, though ID, Versao and the protocol are
    // already set.
    if (itens.size() > kMaximoItens)
        throw ELeituraXml(QStringLiteral("O documento tem %1 itens (det); o máximo permitido é %2.")
                              .arg(itens.size())
                              .arg(kMaximoItens));
    Ler_ide(Filho(no, "ide"));
    Ler_emit(Filho(no, "emit"));
    Ler_avulsa(Filho(no, "avulsa"));
    Ler_dest(Filho(no, "dest"));
    // One routine serves both places; the target object is what tells them apart.
    Ler_local(Filho(no, "retirada"), FNFe->Retirada);
    Ler_local(Filho(no, "entrega"), FNFe->Entrega);
    // Each autXML adds an entry, even one with neither CNPJ nor CPF, whose CNPJCPF is then empty.
    for (const auto &aut : Filhos(no, "autXML"))
        FNFe->autXML.New().CNPJCPF = ObterCNPJCPF(aut);
    for (const auto &det : itens)
        Ler_det(det);
    Ler_total(Filho(no, "total"));
    Ler_transp(Filho(no, "transp"));
    // Receives infNFe itself, unlike its neighbours, which receive one child group.
    Ler_cobr_pag(no);
    Ler_infIntermed(Filho(no, "infIntermed"));
    Ler_pgtoVinc(Filho(no, "gPgtoVinc"), FNFe->pgtoVinc);
    Ler_infAdic(Filho(no, "infAdic"));
    Ler_exporta(Filho(no, "exporta"));
    Ler_compra(Filho(no, "compra"));
    Ler_cana(Filho(no, "cana"));
    Ler_infRespTec(Filho(no, "infRespTec"));
    Ler_agropecuario(Filho(no, "agropecuario"));
}

void TNFeXmlReader::Ler_ide(const TNo &no) {
    if (no.IsNull())
        return;
    TIde &ide = FNFe->Ide;
    ide.cUF = Inteiro(no, "cUF");
    // 0 keeps the rewritten key's numeric code at 00000000.
    ide.cNF = Inteiro(no, "cNF");
    // Whatever reads as 0, "00000000" included, is stored as -2, so users of the model must not
    // take cNF for the literal tag value.
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = Texto(no, "natOp");
    ide.indPag = StrToIndpag(Texto(no, "indPag"));
    ide.modelo = Inteiro(no, "mod");
    ide.serie = Inteiro(no, "serie");
    ide.nNF = Inteiro(no, "nNF");
    // Before 3.00 the exit date and exit time come in separate tags. From 3.00 on, dhSaiEnt puts
    // both into dSaiEnt and hSaiEnt is not touched. Version 2.00 takes the first branch; "3.10",
    // read as 3.1, takes the second.
    if (Versao() < 3.00) {
        ide.dEmi = Data(no, "dEmi");
        ide.dSaiEnt = Data(no, "dSaiEnt");
        ide.hSaiEnt = Hora(no, "hSaiEnt");
    } else {
        ide.dEmi = DataHora(no, "dhEmi");
        ide.dSaiEnt = DataHora(no, "dhSaiEnt");
    }
    ide.dPrevEntrega = Data(no, "dPrevEntrega");
    ide.tpNF = StrTotpNF(Texto(no, "tpNF"));
    ide.tpImp = StrToTipoImpressao(Texto(no, "tpImp"));
    ide.tpEmis = StrToTipoEmissao(Texto(no, "tpEmis"));
    ide.tpAmb = StrToTipoAmbiente(Texto(no, "tpAmb"));
    ide.procEmi = StrToProcessoEmissao(Texto(no, "procEmi"));
    // Below 3.00 these fields keep the value they had in the model. From 3.00 on, a missing tag
    // does overwrite them, because Leniente turns empty text into the list's first value.
    if (Versao() >= 3.00) {
        ide.idDest = Leniente(StrToDestinoOperacao, Texto(no, "idDest"));
        ide.indFinal = Leniente(StrToConsumidorFinal, Texto(no, "indFinal"));
        ide.indPres = Leniente(StrToPresencaComprador, Texto(no, "indPres"));
    }
    ide.cMunFG = Inteiro(no, "cMunFG");
    ide.cMunFGIBS = Inteiro(no, "cMunFGIBS");
    ide.cDV = Inteiro(no, "cDV");
    // Outside the version tests, so it is converted for every layout, and a missing tag gives the
    // first value of its list.
    ide.finNFe = Leniente(StrToFinNFe, Texto(no, "finNFe"));
    // A 3.10 document skips this block, leaving the three fields as the model had them.
    if (Versao() >= 4.00) {
        ide.tpNFDebito = StrTotpNFDebito(Texto(no, "tpNFDebito"));
        ide.tpNFCredito = StrTotpNFCredito(Texto(no, "tpNFCredito"));
        ide.indIntermed = Leniente(StrToindIntermed, Texto(no, "indIntermed"));
    }
    ide.verProc = Texto(no, "verProc");
    ide.dhCont = DataHora(no, "dhCont");
    ide.xJust = Texto(no, "xJust");
    ide.cIndOp = Texto(no, "cIndOp");
    for (const auto &ref : Filhos(no, "NFref"))
        Ler_NFref(ref);
    Ler_gCompraGov(Filho(no, "gCompraGov"), ide.gCompraGov);
    Ler_ide_gPagAntecipado(Filho(no, "gPagAntecipado"));
}

void TNFeXmlReader::Ler_NFref(const TNo &no) {
    // Each NFref element adds one entry, whichever kind of reference it holds; the parts without a
    // tag of their own keep the new entry's initial values.
    TNFrefCollectionItem &ref = FNFe->Ide.NFref.New();
    ref.refNFe = Texto(no, "refNFe");
    ref.refNFeSig = Texto(no, "refNFeSig");
    ref.refCTe = Texto(no, "refCTe");
    if (const TNo nf = Filho(no, "refNF")) {
        ref.RefNF.cUF = Inteiro(nf, "cUF");
        ref.RefNF.AAMM = Texto(nf, "AAMM");
        ref.RefNF.CNPJ = Texto(nf, "CNPJ");
        ref.RefNF.modelo = Inteiro(nf, "mod");
        ref.RefNF.serie = Inteiro(nf, "serie");
        ref.RefNF.nNF = Inteiro(nf, "nNF");
    }
    if (const TNo nfp = Filho(no, "refNFP")) {
        ref.RefNFP.cUF = Inteiro(nfp, "cUF");
        ref.RefNFP.AAMM = Texto(nfp, "AAMM");
        // This reference may be identified by CNPJ or CPF, whereas refNF above reads a CNPJ alone.
        ref.RefNFP.CNPJCPF = ObterCNPJCPF(nfp);
        ref.RefNFP.IE = Texto(nfp, "IE");
        // The field is text but passes through a number, which drops leading zeros: "04" is stored
        // as "4".
        ref.RefNFP.modelo = QString::number(Inteiro(nfp, "mod"));
        ref.RefNFP.serie = Inteiro(nfp, "serie");
        ref.RefNFP.nNF = Inteiro(nfp, "nNF");
    }
    if (const TNo ecf = Filho(no, "refECF")) {
        ref.RefECF.modelo = Leniente(StrToECFModRef, Texto(ecf, "mod"));
        ref.RefECF.nECF = Texto(ecf, "nECF");
        ref.RefECF.nCOO = Texto(ecf, "nCOO");
    }
}

void TNFeXmlReader::Ler_ide_gPagAntecipado(const TNo &no) {
    // The node in hand is already the refNFe element, so its own content is taken with
    // ObterConteudo; Texto would look for a child of that name. There is no null test, so an
    // absent group must give an empty list from Filhos.
    for (const auto &ref : Filhos(no, "refNFe"))
        FNFe->Ide.gPagAntecipado.refNFe.New().refDFEChave = ObterConteudo(ref, tcStr).Texto();
}

void TNFeXmlReader::Ler_emit(const TNo &no) {
    if (no.IsNull())
        return;
    TEmit &e = FNFe->Emit;
    e.CNPJCPF = ObterCNPJCPF(no);
    e.xNome = Texto(no, "xNome");
    e.xFant = Texto(no, "xFant");
    e.IE = Texto(no, "IE");
    e.IEST = Texto(no, "IEST");
    e.IM = Texto(no, "IM");
    e.CNAE = Texto(no, "CNAE");
    // A missing or unknown CRT is not reported: it becomes the first value of the list.
    e.CRT = Leniente(StrToCRT, Texto(no, "CRT"));
    e.tpRegimeIBSCBS = StrTotpRegimeIBSCBS(Texto(no, "tpRegimeIBSCBS"));
    e.ISUFEmit = Texto(no, "ISUFEmit");
    Ler_enderEmit(Filho(no, "enderEmit"));
    Ler_gIdentificacaoAdicional(Filho(no, "gIdentificacaoAdicional"), e.gIdentificacaoAdicional);
    Ler_gContranotaPR(Filho(no, "gContranotaPR"));
}

namespace {

// A template because issuer and recipient addresses are filled by the same code. Callers test for
// a null node first; otherwise an absent address would still receive the country defaults below.
template <typename TEndereco> void LerEndereco(const TKacXmlNode &no, TEndereco &e) {
    e.xLgr = Texto(no, "xLgr");
    e.nro = Texto(no, "nro");
    e.xCpl = Texto(no, "xCpl");
    e.xBairro = Texto(no, "xBairro");
    e.cMun = Inteiro(no, "cMun");
    e.xMun = Texto(no, "xMun");
    e.UF = Texto(no, "UF");
    e.CEP = Inteiro(no, "CEP");
    e.cPais = Inteiro(no, "cPais");
    // The code and the name default independently: a cPais that reads as 0 becomes 1058, and an
    // empty xPais becomes BRASIL. An address without either tag therefore ends up with both.
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = Texto(no, "xPais");
    if (e.xPais.isEmpty())
        e.xPais = QStringLiteral("BRASIL");
    e.fone = Texto(no, "fone");
}

} // namespace

void TNFeXmlReader::Ler_enderEmit(const TNo &no) {
    if (!no.IsNull())
        LerEndereco(no, FNFe->Emit.EnderEmit);
}

void TNFeXmlReader::Ler_enderDest(const TNo &no) {
    if (!no.IsNull())
        LerEndereco(no, FNFe->Dest.EnderDest);
}

void TNFeXmlReader::Ler_gIdentificacaoAdicional(const TNo &no, TgIdentificacaoAdicional &g) {
    if (no.IsNull())
        return;
    g.CPFAdicional = Texto(no, "CPFAdicional");
    g.CNPJAdicional = Texto(no, "CNPJAdicional");
}

void TNFeXmlReader::Ler_gContranotaPR(const TNo &no) {
    if (!no.IsNull())
        FNFe->Emit.gContranotaPR.cIndOpCN = StrTocIndOpCN(Texto(no, "cIndOpCN"));
}

void TNFeXmlReader::Ler_avulsa(const TNo &no) {
    if (no.IsNull())
        return;
    TAvulsa &a = FNFe->Avulsa;
    a.CNPJ = Texto(no, "CNPJ");
    a.xOrgao = Texto(no, "xOrgao");
    a.matr = Texto(no, "matr");
    a.xAgente = Texto(no, "xAgente");
    a.fone = Texto(no, "fone");
    a.UF = Texto(no, "UF");
    a.nDAR = Texto(no, "nDAR");
    a.dEmi = Data(no, "dEmi");
    a.vDAR = Decimal(no, "vDAR");
    a.repEmi = Texto(no, "repEmi");
    a.dPag = Data(no, "dPag");
}

void TNFeXmlReader::Ler_dest(const TNo &no) {
    TDest &d = FNFe->Dest;
    // A missing recipient is a valid case with a meaning of its own: indIEDest is set to
    // non-contributor, and the other recipient fields stay as they were.
    if (no.IsNull()) {
        d.indIEDest = inNaoContribuinte;
        return;
    }
    d.CNPJCPF = ObterCNPJCPF(no);
    if (Versao() >= 3.00)
        d.idEstrangeiro = Texto(no, "idEstrangeiro");
    // The parser has already resolved the XML's own references once. This second pass deals with
    // references that remain in the text, as in a name that was escaped twice.
    d.xNome = DecodificarReferenciasCaracteres(Texto(no, "xNome"));
    // Below 3.00 indIEDest is not assigned, so it keeps the value the model had.
    if (Versao() >= 3.00)
        d.indIEDest = StrToindIEDest(Texto(no, "indIEDest"));
    d.IE = Texto(no, "IE");
    d.ISUF = Texto(no, "ISUF");
    if (Versao() >= 3.00)
        d.IM = Texto(no, "IM");
    d.Email = Texto(no, "email");
    Ler_enderDest(Filho(no, "enderDest"));
    d.cCIBObra = Texto(no, "cCIBObra");
    Ler_gIdentificacaoAdicional(Filho(no, "gIdentificacaoAdicional"), d.gIdentificacaoAdicional);
}

// Reads almost the same tags as LerEndereco but applies no country defaults, so a cPais that reads
// as 0 stays 0 and an empty xPais stays empty. Sharing one routine would change what pickup and
// delivery places hold.
void TNFeXmlReader::Ler_local(const TNo &no, TLocal &l) {
    if (no.IsNull())
        return;
    l.CNPJCPF = ObterCNPJCPF(no);
    l.xNome = DecodificarReferenciasCaracteres(Texto(no, "xNome"));
    l.xLgr = Texto(no, "xLgr");
    l.nro = Texto(no, "nro");
    l.xCpl = Texto(no, "xCpl");
    l.xBairro = Texto(no, "xBairro");
    l.cMun = Inteiro(no, "cMun");
    l.xMun = Texto(no, "xMun");
    l.UF = Texto(no, "UF");
    l.CEP = Inteiro(no, "CEP");
    l.cPais = Inteiro(no, "cPais");
    l.xPais = Texto(no, "xPais");
    l.fone = Texto(no, "fone");
    l.Email = Texto(no, "email");
    l.IE = Texto(no, "IE");
}

void TNFeXmlReader::Ler_agropecuario(const TNo &no) {
    if (no.IsNull())
        return;
    Tagropecuario &a = FNFe->agropecuario;
    // Each defensivo adds an item, while guiaTransito is a single object overwritten when its tag
    // is present.
    for (const auto &def : Filhos(no, "defensivo")) {
        TdefensivoCollectionItem &item = a.defensivo.New();
        item.nReceituario = Texto(def, "nReceituario");
        item.CPFRespTec = Texto(def, "CPFRespTec");
    }
    if (const TNo guia = Filho(no, "guiaTransito")) {
        a.guiaTransito.UFGuia = Texto(guia, "UFGuia");
        a.guiaTransito.tpGuia = StrTotpGuia(Texto(guia, "tpGuia"));
        a.guiaTransito.serieGuia = Texto(guia, "serieGuia");
        a.guiaTransito.nGuia = Texto(guia, "nGuia");
    }
}

void TNFeXmlReader::Ler_infNFeSupl(const TNo &no) {
    if (no.IsNull())
        return;
    // A CDATA section is unwrapped by the parser; markers written as text stay.
    QString qr = Texto(no, "qrCode");
    // The opening marker has 9 characters and the closing one 3. Each is removed on its own, first
    // occurrence only, so text with just one of them is still stripped of it.
    const qsizetype ini = qr.indexOf(QStringLiteral("<![CDATA["));
    if (ini >= 0)
        qr.remove(ini, 9);
    // Searched after the first removal, since that shifts the positions of everything behind it.
    const qsizetype fim = qr.indexOf(QStringLiteral("]]>"));
    if (fim >= 0)
        qr.remove(fim, 3);
    FNFe->infNFeSupl.qrCode = qr;
    FNFe->infNFeSupl.urlChave = Texto(no, "urlChave");
}

void TNFeXmlReader::Ler_infPAA(const TNo &no) {
    if (no.IsNull())
        return;
    TinfPAA &paa = FNFe->infPAA;
    paa.CNPJPAA = Texto(no, "CNPJPAA");
    // The levels are nested: without PAASignature none of the three values is assigned, and
    // without RSAKeyValue the signature value is kept while Modulus and Exponent stay as they
    // were.
    if (const TNo assinatura = Filho(no, "PAASignature")) {
        paa.SignatureValue = Texto(assinatura, "SignatureValue");
        if (const TNo chave = Filho(assinatura, "RSAKeyValue")) {
            paa.Modulus = Texto(chave, "Modulus");
            paa.Exponent = Texto(chave, "Exponent");
        }
    }
}

} // namespace Kestro::PDV::Fiscal::NFe
