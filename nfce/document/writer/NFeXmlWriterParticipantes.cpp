// Parties and places of the document: issuer, tax-office note, recipient,
// pick-up and delivery places and the parties authorised to the XML.
#include "nfce/document/CodigosUF.h"
#include "nfce/document/MunicipiosIBGE.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/ValidadorIE.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"
#include "nfce/document/writer/NFeXmlWriter.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;

namespace {

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
// Matched by exact equality, case included. A match keeps the word in the IE field; other values
// pass through ApenasNumeros, which would leave nothing of it.
const QString kIsento = QStringLiteral("ISENTO");
// Text the tax authority requires as the recipient's name in the test environment. Gerar_dest
// writes it over the stored name.
const QString kHomologacaoDest = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// Joins the group letter to the rest of a field id: 'G' and "02a" give "G02a".
QString Id(char letra, const char* resto) { return QChar::fromLatin1(letra) + QString::fromLatin1(resto); }

} // namespace

// Adjusts the caller's copies of city code, city name and UF in place, in two steps: a foreign
// country overrides all three, then, if NormatizarMunicipios is on, a missing code or a missing
// name is looked up from the other. Callers run it before writing the address, so that the
// elements carry the adjusted values.
void TNFeXmlWriter::AjustarMunicipioUF(int& cMun, QString& xMun, QString& uf, int cPais) {
    // A country code of 0 (not given) counts as domestic, like 1058. With cPais 249 the address
    // becomes 9999999, EXTERIOR, EX, whatever was stored.
    if (cPais != 0 && cPais != 1058) {
        cMun = 9999999;
        xMun = QStringLiteral("EXTERIOR");
        uf = QStringLiteral("EX");
    }
    const TNFeXmlWriterOptions& op = Opcoes();
    if (!op.NormatizarMunicipios)
        return;
    // Foreign addresses pass both branches untouched: after the override cMun is not 0 and xMun is
    // not empty. A domestic one with cMun 0 gets its code from name and UF; one with a code but no
    // name takes the other branch.
    if (cMun == 0 && xMun != QLatin1String("EXTERIOR")) {
        cMun = ObterCodigoMunicipio(xMun, uf, op.PathArquivoMunicipios);
    } else if (xMun.isEmpty() && cMun != 9999999) {
        // The results go to local variables first, so a lookup that finds no name leaves the
        // caller's city and UF as they were.
        QString ufAchada;
        QString nome;
        ObterMunicipioPorCodigo(cMun, ufAchada, op.PathArquivoMunicipios, nome, true);
        if (!nome.isEmpty()) {
            xMun = nome;
            uf = ufAchada;
        }
    }
}

// Builds the issuer group from FNFe.Emit, without changing it. The calls follow the element order
// of the NF-e schema, which is a fixed sequence, so a new field has to be inserted at its schema
// position and not just at the end.
TKacXmlNode TNFeXmlWriter::Gerar_emit() {
    const TEmit& e = FNFe.Emit;
    TGrupo g(*this, QStringLiteral("emit"));
    g.Anexar(AddNodeCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), e.CNPJCPF, true, true));
    g.Campo(tcStr, "C03", "xNome", 2, 60, R, e.xNome, u"Razão social ou Nome");
    g.Campo(tcStr, "C04", "xFant", 1, 60, O, e.xFant, u"Nome fantasia");
    g.Anexar(Gerar_enderEmit());
    // The exempt word goes out literally as a required field. Other values are reduced to digits
    // and are optional, so "12.345-6" is written as 123456.
    if (e.IE == kIsento)
        g.Campo(tcStr, "C17", "IE", 0, 14, R, e.IE, u"Inscrição Estadual");
    else
        g.Campo(tcStr, "C17", "IE", 0, 14, O, ApenasNumeros(e.IE), u"Inscrição Estadual");
    // These checks only raise alerts; the IE element is already in the group. ValidarIE gets the
    // IE as stored, not the digits written above, and the state comes from Ide.cUF, not from the
    // issuer's address.
    if (Opcoes().ValidarInscricoes && FNFe.Ide.procEmi != peAvulsaFisco) {
        if (e.IE.isEmpty())
            wAlerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"),
                    QStringLiteral("Nenhum valor informado"));
        else if (!ValidarIE(e.IE, CUFtoUF(FNFe.Ide.cUF)))
            wAlerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"),
                    kConteudoInvalido);
    }
    g.Campo(tcStr, "C18", "IEST", 2, 14, O, e.IEST, u"Inscrição Estadual do Substituto tributário");
    g.Campo(tcStr, "C19", "IM", 1, 15, O, e.IM, u"Inscrição Municipal");
    // CNAE accompanies the municipal registration: without IM it is left out even when filled in.
    if (!e.IM.isEmpty())
        g.Campo(tcStr, "C20", "CNAE", 7, 7, O, e.CNAE, u"Classificação Nacional de Atividades Econômicas");
    // The tax regime code belongs to layout 2.00 and later; older layouts get no CRT element.
    if (FVersao >= 2.00)
        g.Campo(tcStr, "C21", "CRT", 1, 1, R, CRTToStr(e.CRT), u"Código de Regime Tributário");
    g.Campo(tcStr, "#104", "tpRegimeIBSCBS", 1, 1, O, tpRegimeIBSCBSToStr(e.tpRegimeIBSCBS),
            u"Tipo de Regime de Apuração do IBS e da CBS");
    g.Campo(tcStr, "C22", "ISUFEmit", 8, 9, O, e.ISUFEmit, u"Inscrição do emitente da Suframa");
    const TgIdentificacaoAdicional& ad = e.gIdentificacaoAdicional;
    // The group is created only if a CPF or CNPJ survives the filtering.
    // Gerar_gIdentificacaoAdicional relies on this, because without a CPF it writes the CNPJ as
    // required.
    if (!ApenasNumeros(ad.CPFAdicional).isEmpty() || !ApenasLetrasENumeros(ad.CNPJAdicional).isEmpty())
        g.Anexar(Gerar_gIdentificacaoAdicional(ad));
    if (ModeloDF == moNFe && e.gContranotaPR.cIndOpCN != iocnNenhum)
        g.Anexar(Gerar_gContranotaPR());
    return g.No();
}

// Works on local copies of city and UF, so the adjustment reaches the XML but not FNFe.
TKacXmlNode TNFeXmlWriter::Gerar_enderEmit() {
    const TenderEmit& en = FNFe.Emit.EnderEmit;
    int cMun = en.cMun;
    QString xMun = en.xMun;
    QString uf = en.UF;
    // The fixed 1058 keeps the foreign override from running: an issuer is always treated as
    // domestic, whatever country its address holds.
    AjustarMunicipioUF(cMun, xMun, uf, 1058);
    TGrupo g(*this, QStringLiteral("enderEmit"));
    g.Campo(tcStr, "C06", "xLgr", 2, 60, R, en.xLgr, u"Logradouro");
    g.Campo(tcStr, "C07", "nro", 1, 60, R, AjustarNro(Opcoes().AjustarTagNro, en.nro), u"Número do Logradouro");
    g.Campo(tcStr, "C08", "xCpl", 1, 60, O, en.xCpl, u"Complemento");
    g.Campo(tcStr, "C09", "xBairro", 2, 60, R, en.xBairro, u"Bairro");
    g.Campo(tcInt, "C10", "cMun", 1, 7, R, cMun, u"Código IBGE do município");
    // The check is on the adjusted code, so a code found by the lookup raises no alert for having
    // been stored as 0.
    if (!ValidarMunicipio(cMun))
        wAlerta(QStringLiteral("C10"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"),
                kConteudoInvalido);
    g.Campo(tcStr, "C11", "xMun", 2, 60, R, xMun, u"Nome do município");
    g.Campo(tcStr, "C12", "UF", 2, 2, R, uf, u"Sigla da UF");
    if (!ValidarUF(uf))
        wAlerta(QStringLiteral("C12"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    g.Campo(tcInt, "C13", "CEP", 8, 8, R, en.CEP, u"CEP");
    // The country code is the same constant passed to AjustarMunicipioUF, while the country name
    // below comes from the stored address.
    g.Campo(tcInt, "C14", "cPais", 4, 4, O, 1058, u"Código do País");
    g.Campo(tcStr, "C15", "xPais", 1, 60, O, en.xPais, u"Nome do País");
    g.Campo(tcStr, "C16", "fone", 6, 14, O, ApenasNumeros(en.fone), u"Telefone");
    return g.No();
}

// Writes one additional identification, CPF or CNPJ, for issuer and recipient alike. The CPF wins:
// with both filled in, an alert is raised and only CPFAdicional is written. The caller must make
// sure that at least one is present.
TKacXmlNode TNFeXmlWriter::Gerar_gIdentificacaoAdicional(const TgIdentificacaoAdicional& ad) {
    const QString cpf = ApenasNumeros(ad.CPFAdicional);
    // Letters are kept and upper-cased, since a CNPJ may be alphanumeric; the CPF above is digits
    // only.
    const QString cnpj = ApenasLetrasENumeros(ad.CNPJAdicional).toUpper();
    if (!cpf.isEmpty() && !cnpj.isEmpty())
        wAlerta(QStringLiteral("C24"), QStringLiteral("CPFAdicional e CNPJ Adicional"),
                QStringLiteral("Nao preencher os dois, somente um"), kConteudoInvalido);
    TGrupo g(*this, QStringLiteral("gIdentificacaoAdicional"));
    if (!cpf.isEmpty())
        g.Campo(tcStr, "C24", "CPFAdicional", 11, 11, R, cpf, u"CPF");
    else
        g.Campo(tcStr, "C25", "CNPJAdicional", 14, 14, R, cnpj, u"CNPJ(MF)");
    return g.No();
}

// Expects an indicator other than iocnNenhum, which Gerar_emit checks, along with the document
// model, before calling.
TKacXmlNode TNFeXmlWriter::Gerar_gContranotaPR() {
    TGrupo g(*this, QStringLiteral("gContranotaPR"));
    g.Campo(tcStr, "C27", "cIndOpCN", 1, 1, R, cIndOpCNToStr(FNFe.Emit.gContranotaPR.cIndOpCN),
            u"Código do tipo de operação da contranota de produtor rural");
    return g.No();
}

// Writes the tax office's data as stored. The group carries no city or country, so there is no
// AjustarMunicipioUF step and the UF is checked directly.
TKacXmlNode TNFeXmlWriter::Gerar_avulsa() {
    const TAvulsa& a = FNFe.Avulsa;
    TGrupo g(*this, QStringLiteral("avulsa"));
    g.Campo(tcStr, "D02", "CNPJ", 14, 14, R, a.CNPJ, u"CNPJ(MF)");
    g.Campo(tcStr, "D03", "xOrgao", 1, 60, R, a.xOrgao, u"Orgão emitente");
    g.Campo(tcStr, "D04", "matr", 1, 60, R, a.matr, u"Matrícula do agente");
    g.Campo(tcStr, "D05", "xAgente", 1, 60, R, a.xAgente, u"Nome do agente");
    g.Campo(tcStr, "D06", "fone", 6, 14, O, ApenasNumeros(a.fone), u"Telefone");
    g.Campo(tcStr, "D07", "UF", 2, 2, R, a.UF, u"Sigla da UF");
    if (!ValidarUF(a.UF))
        wAlerta(QStringLiteral("D07"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    g.Campo(tcStr, "D08", "nDAR", 1, 60, O, a.nDAR, u"Número do Documento Arrecadação de Receita");
    g.Campo(tcDat, "D09", "dEmi", 10, 10, O, a.dEmi, u"Data de emissão");
    g.Campo(tcDe2, "D10", "vDAR", 1, 15, O, a.vDAR,
            u"Valor total constante no Documento de arrecadação de Receita");
    g.Campo(tcStr, "D11", "repEmi", 1, 60, R, a.repEmi, u"Repartição Fiscal emitente");
    g.Campo(tcDat, "D12", "dPag", 10, 10, O, a.dPag, u"Data de pagamento do Documento de Arrecadação");
    return g.No();
}

// Builds the recipient group and, unlike the issuer's, may change the document: FNFe.Dest is taken
// by non-const reference, and the test-environment name and, before 3.10, the IE indicator are
// stored in it. Code that reads the recipient after this call sees the new values.
TKacXmlNode TNFeXmlWriter::Gerar_dest() {
    TDest& d = FNFe.Dest;
    const bool nfe55 = FNFe.Ide.modelo == 55;
    TGrupo g(*this, QStringLiteral("dest"));
    const int cPais = d.EnderDest.cPais;
    // From 3.00 on, a foreign id or a foreign country selects idEstrangeiro in place of CNPJ/CPF.
    // The minimum length 0 lets the tag be empty: with cPais 249 and no id, an empty idEstrangeiro
    // is still requested. A country code of 0 alone does not make the recipient foreign.
    if (FVersao >= 3.00 && (!d.idEstrangeiro.isEmpty() || (cPais != 0 && cPais != 1058)))
        g.Campo(tcStr, "E03a", "idEstrangeiro", 0, 20, R, d.idEstrangeiro,
                u"Documento de Identificação do Estrangeiro");
    else
        g.Anexar(AddNodeCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), d.CNPJCPF, nfe55, true));

    // An empty name is replaced as well, so in the test environment xNome is filled even for a
    // model where it is optional.
    if (FNFe.Ide.tpAmb == taHomologacao)
        d.xNome = kHomologacaoDest;
    g.Campo(tcStr, "E04", "xNome", 2, 60, nfe55 ? R : O, d.xNome, u"Razão social ou Nome");

    // Filled by Gerar_enderDest and used by the IE check further down, so the address has to be
    // built first. It stays empty when the address is skipped, which happens for models other than
    // 55 with no street.
    QString ufDest;
    if (nfe55 || !d.EnderDest.xLgr.isEmpty())
        g.Anexar(Gerar_enderDest(ufDest));

    // Layouts before 3.10 have no indicator element. Setting inContribuinte stops a stored
    // inIsento from suppressing the IE block below.
    if (FVersao >= 3.10)
        g.Campo(tcStr, "E16a", "indIEDest", 1, 1, R, indIEDestToStr(d.indIEDest), u"Indicador da IE do Destinatário");
    else
        d.indIEDest = inContribuinte;

    // From 3.00 on, an empty IE produces no tag. Before that the tag is required: in layout 2.00
    // the indicator was just set to inContribuinte, so an empty IE reaches this block and is
    // written as an empty element.
    if (d.indIEDest != inIsento && (!d.IE.isEmpty() || FVersao < 3.00)) {
        // Three forms: an empty tag, the literal exempt word, or digits only. For model 65 an IE
        // made of blanks gets no tag at all.
        if (d.IE.isEmpty())
            g.Campo(tcStr, "E17", "IE", 0, 14, R, QString(), u"Inscrição Estadual");
        else if (d.IE == kIsento)
            g.Campo(tcStr, "E17", "IE", 0, 14, R, d.IE, u"Inscrição Estadual");
        else if (!(FNFe.Ide.modelo == 65 && Aparar(d.IE).isEmpty()))
            g.Campo(tcStr, "E17", "IE", 0, 14, R, ApenasNumeros(d.IE), u"Inscrição Estadual");
        // Checked against the recipient's own state as adjusted by Gerar_enderDest, not the
        // issuer's. Empty and exempt values are not checked.
        if (Opcoes().ValidarInscricoes && !d.IE.isEmpty() && d.IE != kIsento && !ValidarIE(d.IE, ufDest))
            wAlerta(QStringLiteral("E17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"),
                    kConteudoInvalido);
    }
    g.Campo(tcStr, "E18", "ISUF", 8, 9, O, d.ISUF, u"Inscrição na SUFRAMA");
    if (Opcoes().ValidarInscricoes && !d.ISUF.isEmpty() && !ValidarISUF(d.ISUF))
        wAlerta(QStringLiteral("E18"), QStringLiteral("ISUF"), QStringLiteral("Inscrição na SUFRAMA"),
                kConteudoInvalido);
    g.Campo(tcStr, "E18a", "IM", 1, 15, O, d.IM, u"Inscrição Municipal");
    g.Campo(tcStr, "E19", "email", 1, 60, O, d.Email, u"Endereço de E-mail");
    g.Campo(tcStr, "E20", "cCIBObra", 12, 12, O, d.cCIBObra, u"Código do CIB-Obras");
    const TgIdentificacaoAdicional& ad = d.gIdentificacaoAdicional;
    if (!ApenasNumeros(ad.CPFAdicional).isEmpty() || !ApenasLetrasENumeros(ad.CNPJAdicional).isEmpty())
        g.Anexar(Gerar_gIdentificacaoAdicional(ad));
    return g.No();
}

// Writes the recipient's address and hands the adjusted UF back through ufDest, which Gerar_dest
// needs to check the IE. FNFe keeps the stored address.
TKacXmlNode TNFeXmlWriter::Gerar_enderDest(QString& ufDest) {
    const TEnderDest& en = FNFe.Dest.EnderDest;
    int cMun = en.cMun;
    QString xMun = en.xMun;
    QString uf = en.UF;
    // The address's own country is passed here, so a foreign recipient is written, and checked
    // below, with 9999999, EXTERIOR and EX.
    AjustarMunicipioUF(cMun, xMun, uf, en.cPais);
    ufDest = uf;
    TGrupo g(*this, QStringLiteral("enderDest"));
    g.Campo(tcStr, "E06", "xLgr", 2, 60, R, en.xLgr, u"Logradouro");
    g.Campo(tcStr, "E07", "nro", 1, 60, R, AjustarNro(Opcoes().AjustarTagNro, en.nro), u"Número do Logradouro");
    g.Campo(tcStr, "E08", "xCpl", 1, 60, O, en.xCpl, u"Complemento");
    g.Campo(tcStr, "E09", "xBairro", 1, 60, R, en.xBairro, u"Bairro");
    g.Campo(tcInt, "E10", "cMun", 1, 7, R, cMun, u"Código IBGE do município");
    if (!ValidarMunicipio(cMun))
        wAlerta(QStringLiteral("E10"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"),
                kConteudoInvalido);
    g.Campo(tcStr, "E11", "xMun", 2, 60, R, xMun, u"Nome do município");
    g.Campo(tcStr, "E12", "UF", 2, 2, R, uf, u"Sigla da UF");
    if (!ValidarUF(uf))
        wAlerta(QStringLiteral("E12"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    g.Campo(tcInt, "E13", "CEP", 8, 8, O, en.CEP, u"CEP");
    g.Campo(tcInt, "E14", "cPais", 2, 4, O, en.cPais, u"Código do País");
    // Only a result of -1 raises the alert; the code has been written by then in either case.
    if (ValidarCodigoPais(en.cPais) == -1)
        wAlerta(QStringLiteral("E14"), QStringLiteral("cPais"), QStringLiteral("Código do País"), kConteudoInvalido);
    g.Campo(tcStr, "E15", "xPais", 2, 60, O, en.xPais, u"Nome do País");
    g.Campo(tcStr, "E16", "fone", 6, 14, O, ApenasNumeros(en.fone), u"Telefone");
    return g.No();
}

// Serves both pick-up and delivery places: tagGrupo names the element and letra prefixes the field
// ids, so "07" becomes "G07" for letra 'G'. The same prefix goes into the alerts, so a message
// points to the right group.
TKacXmlNode TNFeXmlWriter::Gerar_local(const TLocal& l, const char* tagGrupo, char letra) {
    // Affects only the alerts. For delivery they check the city code and UF as stored, for the
    // other place the adjusted ones; the XML carries the adjusted values in both cases.
    const bool entrega = letra == 'G';
    int cMun = l.cMun;
    QString xMun = l.xMun;
    QString uf = l.UF;
    AjustarMunicipioUF(cMun, xMun, uf, l.cPais);
    auto id = [letra](const char* resto) { return Id(letra, resto); };
    // Same argument order as AddNode, but takes the id without its letter and the tag as a plain
    // literal.
    auto campo = [&](TKacTipoCampo tipo, const char* resto, const char* tag, int min, int max, int occ,
                     const TKacValor& valor, const QString& desc) {
        return AddNode(tipo, id(resto), QString::fromLatin1(tag), min, max, occ, valor, desc);
    };
    TKacXmlNode no = CreateElement(QString::fromLatin1(tagGrupo));
    no.AppendChild(AddNodeCNPJCPF(id("02"), id("02a"), l.CNPJCPF, true, false));
    no.AppendChild(campo(tcStr, "02b", "xNome", 2, 60, O, l.xNome, QStringLiteral("Razão social ou Nome")));
    no.AppendChild(campo(tcStr, "03", "xLgr", 2, 60, R, l.xLgr, QStringLiteral("Logradouro")));
    no.AppendChild(campo(tcStr, "04", "nro", 1, 60, R, AjustarNro(Opcoes().AjustarTagNro, l.nro),
                         QStringLiteral("Número do Logradouro")));
    no.AppendChild(campo(tcStr, "05", "xCpl", 1, 60, O, l.xCpl, QStringLiteral("Complemento")));
    no.AppendChild(campo(tcStr, "06", "xBairro", 2, 60, R, l.xBairro, QStringLiteral("Bairro")));
    no.AppendChild(campo(tcInt, "07", "cMun", 1, 7, R, cMun, QStringLiteral("Código IBGE do município")));
    if (!ValidarMunicipio(entrega ? l.cMun : cMun))
        wAlerta(id("07"), QStringLiteral("cMun"), QStringLiteral("Código IBGE do município"), kConteudoInvalido);
    no.AppendChild(campo(tcStr, "08", "xMun", 2, 60, R, xMun, QStringLiteral("Nome do município")));
    no.AppendChild(campo(tcStr, "09", "UF", 2, 2, R, uf, QStringLiteral("Sigla da UF")));
    if (!ValidarUF(entrega ? l.UF : uf))
        wAlerta(id("09"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    no.AppendChild(campo(tcInt, "10", "CEP", 8, 8, O, l.CEP, QStringLiteral("CEP")));
    no.AppendChild(campo(tcInt, "11", "cPais", 1, 4, O, l.cPais, QStringLiteral("Código do País")));
    if (ValidarCodigoPais(l.cPais) == -1)
        wAlerta(id("11"), QStringLiteral("cPais"), QStringLiteral("Código do País"), kConteudoInvalido);
    no.AppendChild(campo(tcStr, "12", "xPais", 2, 60, O, l.xPais, QStringLiteral("Nome do País")));
    no.AppendChild(campo(tcStr, "13", "fone", 6, 14, O, ApenasNumeros(l.fone), QStringLiteral("Telefone")));
    no.AppendChild(campo(tcStr, "14", "email", 1, 60, O, l.Email, QStringLiteral("Endereço de E-mail")));
    no.AppendChild(campo(tcStr, "15", "IE", 2, 14, O, ApenasNumeros(l.IE), QStringLiteral("Inscrição Estadual")));
    return no;
}

// Returns one autXML element per authorised party, in list order, for the caller to attach. An
// empty list gives an empty vector.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_autXML() {
    std::vector<TKacXmlNode> lista;
    for (const auto& a : FNFe.autXML) {
        TKacXmlNode no = CreateElement(QStringLiteral("autXML"));
        no.AppendChild(AddNodeCNPJCPF(QStringLiteral("G51"), QStringLiteral("G52"), a.CNPJCPF, true, true));
        lista.push_back(no);
    }
    // Going over the limit only raises an alert and drops nothing: 12 parties give 12 elements and
    // one alert.
    if (FNFe.autXML.Count() > 10)
        AlertaOcorrencias("G50", "autXML", {}, 10);
    return lista;
}

} // namespace Kestro::PDV::Fiscal::NFe
