// Frame of the document: the steps of GerarXml, the `infNFe` order, the
// identification `ide` with its referenced documents, `agropecuario`, the
// supplementary group with the QR code and the signature.
#include "nfce/document/writer/NFeXmlWriter.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;

namespace {

// Generates the whole document tree from the document object and returns its findings as alerts.
// GerarXml sets the switches, computes the access key, builds the root, then has the Gerar_
// methods fill it in, leaving the tax, total and billing groups to a helper that shares the same
// document. The run also changes the document: identifier, check digit, code and signature URI are
// stored back. FVersao, set early in GerarXml, steers most version choices, so the group methods
// rely on that step. AtualizarInfNFeSupl can later replace the QR code group in the finished tree.
QString Versao2Casas(double versao) { return QString::number(versao, 'f', 2); }

} // namespace

// The document is held by reference, not copied, so it has to outlive the writer, and changes made
// during generation are seen by the caller. The helper receives this writer, the same document and
// the writer's own options.
TNFeXmlWriter::TNFeXmlWriter(TNFe& nfe) : FNFe(nfe) {
    FImpostos = std::make_unique<TGeradorImpostosNFe>(*this, FNFe, static_cast<TOpcoesImpostosNFe&>(Opcoes()));
}

// Defined here, where TGeradorImpostosNFe is a complete type, because destroying the unique_ptr
// that owns it needs the full definition.
TNFeXmlWriter::~TNFeXmlWriter() = default;

// GerarXml binds Opcoes() to a TNFeXmlWriterOptions reference, so the object made here must be of
// that type or derived from it.
std::unique_ptr<TKacXmlWriterOptions> TNFeXmlWriter::CreateOptions() {
    return std::make_unique<TNFeXmlWriterOptions>();
}

// Built from the stored identifier, which GerarXml overwrites with the new key. Called earlier, it
// reflects whatever ID the document held before.
QString TNFeXmlWriter::ObterNomeArquivo() const {
    return RemoverPrefixoChave(FNFe.infNFe.ID) + QStringLiteral("-nfe.xml");
}

// Only records the alert; the callers compare the count themselves and write every occurrence
// regardless of the limit.
void TNFeXmlWriter::AlertaOcorrencias(const char* id, const char* tag, const QString& descricao, int limite) {
    wAlerta(QString::fromLatin1(id), QString::fromLatin1(tag), descricao,
            QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") + QString::number(limite));
}

// Gives an empty text for an invalid or zero date. Otherwise the offset depends on TimeZoneConf
// and on the state in the document's cUF, so cUF must be filled for the times to come out right.
QString TNFeXmlWriter::DataHoraComFuso(const QDateTime& dt) const {
    if (!dt.isValid() || EhDataZero(dt.date()))
        return {};
    return DataHoraComFusoUF(TimeZoneConf, CUFtoUF(FNFe.Ide.cUF), dt);
}

// The numbered steps depend on each other: switches before groups, cleared alerts before the first
// new one, version and key before the elements that use them. The only return value is true;
// problems found on the way are in ListaDeAlertas, which the caller has to read.
bool TNFeXmlWriter::GerarXml() {
    TNFeXmlWriterOptions& op = Opcoes();
    TGeradorImpostosNFe& imp = *FImpostos;

    // 1-4. Per-document switches.
    imp.IniciarDocumento();
    // Taken from the writer's ModeloDF, whereas the element tests in Gerar_infNFe and Gerar_ide
    // read Ide.modelo from the document. Callers need to set both to the same model.
    imp.ModelosDFe = ModeloDF == moNFe ? mdfNFe : mdfNFCe;
    if (ModeloDF == moNFe) {
        // An issuer registration without digits, other than the exact text ISENTO, switches off
        // the ICMS groups: an empty IE does so, "ISENTO" and "123" do not. Return documents
        // (fnDevolucao) and credit notes of type tcRetorno keep the groups in any case.
        const QString ie = Aparar(FNFe.Emit.IE);
        if (ApenasNumeros(ie).isEmpty() && ie != QLatin1String("ISENTO") && FNFe.Ide.finNFe != fnDevolucao &&
            FNFe.Ide.tpNFCredito != tcRetorno) {
            imp.FpGerarGrupoICMS = false;
            imp.FpGerarGrupoICMSUFDest = false;
        }
    }
    imp.tpNFDebito = FNFe.Ide.tpNFDebito;
    const TCRT crt = FNFe.Emit.CRT;
    const TtpRegimeIBSCBS regime = FNFe.Emit.tpRegimeIBSCBS;
    // Sets three switches for the tax-reform groups; each case assigns all of them, so nothing
    // carries over from the previous document. There is no default, so a new enum value needs a
    // case of its own.
    switch (op.GerargIBSCBSEgTribSN) {
    case fggNunca: imp.GerargIBSCBS = imp.GerargIBSSN = imp.GerargCBSSN = false; break;
    case fggSempre: imp.GerargIBSCBS = imp.GerargIBSSN = imp.GerargCBSSN = true; break;
    case fggSomentegIBSCBS:
        imp.GerargIBSCBS = true;
        imp.GerargIBSSN = imp.GerargCBSSN = false;
        break;
    case fggPelasRegrasNT:
        // The rules combine tax regime and IBS/CBS regime. crtSimplesNacional with trNenhum gives
        // false, true, true in the order of these assignments; crtSimplesExcessoReceita with
        // trNenhum gives true, false, true; crtSimplesNacional with any other regime gives true,
        // false, false.
        imp.GerargIBSCBS = crt != crtSimplesNacional || regime != trNenhum;
        imp.GerargIBSSN = (crt == crtSimplesNacional && regime == trNenhum) ||
                          (crt == crtRegimeNormal && regime == trNormalPendenteCRT1SemRegimeRegular);
        imp.GerargCBSSN = ((crt == crtSimplesNacional || crt == crtSimplesExcessoReceita) && regime == trNenhum) ||
                          (crt == crtRegimeNormal && (regime == trNormalPendenteCRT1SemRegimeRegular ||
                                                      regime == trNormalPendenteCRT2SemRegimeRegular));
        break;
    }

    // 5. Alerts start over; the obsolete settings are reported first.
    ListaDeAlertas.clear();
    // The two values still take effect in the switch above; this adds only a notice. It must
    // follow the clear, which would otherwise remove it.
    if (op.GerargIBSCBSEgTribSN == fggNunca || op.GerargIBSCBSEgTribSN == fggSempre)
        ListaDeAlertas << QStringLiteral("GerargIBSCBSEgTribSN: os valores fggNunca e fggSempre estão obsoletos. "
                                         "Use fggPelasRegrasNT ou fggSomentegIBSCBS");

    // 6. Version-dependent formats.
    FVersao = FNFe.infNFe.Versao;
    // Below version 2.00 these values use the four-decimal type, from 2.00 on the ten-decimal one.
    FormatoValor10ou4 = FVersao >= 2.00 ? tcDe10 : tcDe4;

    // 7. Access key; the document takes its identifier, check digit and code.
    const QString emitente = Aparar(FNFe.Avulsa.CNPJ).isEmpty() ? FNFe.Emit.CNPJCPF : FNFe.Avulsa.CNPJ;
    // A non-blank CNPJ in Avulsa takes the place of the issuer's in the key. Gerar_infNFe uses the
    // same test to write the avulsa group, so the two stay consistent.
    FpChaveNFe = GerarChaveAcesso(FNFe.Ide.cUF, emitente, FNFe.Ide.serie, FNFe.Ide.dEmi, FNFe.Ide.nNF,
                                  TipoEmissaoToStr(FNFe.Ide.tpEmis).toInt(), FNFe.Ide.cNF, FNFe.Ide.modelo);
    // The identifier comes first because both extractions read it. Taking cDV and cNF back from
    // the finished key makes the fields in ide agree with the Id attribute; all three must be set
    // before Gerar_infNFe writes them.
    FNFe.infNFe.ID = QStringLiteral("NFe") + FpChaveNFe;
    FNFe.Ide.cDV = ExtrairDigitoChaveAcesso(FNFe.infNFe.ID);
    FNFe.Ide.cNF = ExtrairCodigoChaveAcesso(FNFe.infNFe.ID);

    // 8. Root: the document, inside its authorised form when it has a protocol.
    Document().Clear();
    const QString ns = QString::fromLatin1(NamespaceNFe);
    const bool autorizado = !FNFe.procNFe.nProt.isEmpty();
    // Nodes behave as handles: nfe is attached to the tree here and filled afterwards, and the
    // later additions still reach the document.
    TKacXmlNode nfe = CreateElement(QStringLiteral("NFe"), ns);
    TKacXmlNode raiz = nfe;
    if (autorizado) {
        // With a protocol number the root becomes nfeProc, with NFe as its first child and the
        // protocol appended at the very end. Without one, raiz and nfe are the same node.
        raiz = CreateElement(QStringLiteral("nfeProc"), ns);
        raiz.SetAttribute(QStringLiteral("versao"), Versao2Casas(FVersao));
        Document().SetRoot(raiz);
        raiz.AppendChild(nfe);
    } else {
        Document().SetRoot(nfe);
    }

    // 9-11.
    Gerar_infNFe(nfe);
    nfe.AppendChild(Gerar_infNFeSupl());
    const TSignature& sig = FNFe.signature;
    // The two flags are not opposites: a signature with only a DigestValue is neither complete nor
    // empty. In that state only taSempre writes the group.
    const bool temTudo = !sig.DigestValue.isEmpty() && !sig.SignatureValue.isEmpty() && !sig.X509Certificate.isEmpty();
    const bool temNada = sig.DigestValue.isEmpty() && sig.SignatureValue.isEmpty() && sig.X509Certificate.isEmpty();
    const bool assinar = op.GerarTagAssinatura == taSempre ||
                         (op.GerarTagAssinatura == taSomenteSeAssinada && temTudo) ||
                         (op.GerarTagAssinatura == taSomenteParaNaoAssinada && temNada);
    if (assinar) {
        // Must equal "#" plus the Id attribute of infNFe, since an XML signature finds the signed
        // element through this reference.
        FNFe.signature.URI = QStringLiteral("#NFe") + FpChaveNFe;
        nfe.AppendChild(GerarSignature(FNFe.signature));
    }

    // 12.
    if (autorizado)
        raiz.AppendChild(Gerar_protNFe());
    return true;
}

// Attaches its element to nfe itself, unlike the other group methods, which leave that to the
// caller. The sequence of calls below fixes the element order.
TKacXmlNode TNFeXmlWriter::Gerar_infNFe(TKacXmlNode nfe) {
    TKacXmlNode inf = nfe.AppendChild(CreateElement(QStringLiteral("infNFe")));
    inf.SetAttribute(QStringLiteral("Id"), FNFe.infNFe.ID);
    inf.SetAttribute(QStringLiteral("versao"), Versao2Casas(FVersao));

    inf.AppendChild(Gerar_ide());
    inf.AppendChild(Gerar_emit());
    if (!Aparar(FNFe.Avulsa.CNPJ).isEmpty())
        inf.AppendChild(Gerar_avulsa());
    // An NFC-e without an identified buyer has no recipient.
    if (FNFe.Ide.modelo != 65 || FNFe.Dest.Identificado())
        inf.AppendChild(Gerar_dest());
    // The street name alone decides whether the pickup address is written; if it is blank, the
    // other address fields are ignored. The delivery address below follows the same rule.
    if (!Aparar(FNFe.Retirada.xLgr).isEmpty())
        inf.AppendChild(Gerar_local(FNFe.Retirada, "retirada", 'F'));
    if (!Aparar(FNFe.Entrega.xLgr).isEmpty())
        inf.AppendChild(Gerar_local(FNFe.Entrega, "entrega", 'G'));
    for (const auto& no : Gerar_autXML())
        inf.AppendChild(no);

    // Just a warning: with 991 items the alert is raised and the loop below still writes them all.
    if (FNFe.Det.Count() > 990)
        AlertaOcorrencias("H02", "nItem", QStringLiteral("Numero do item"), 990);
    for (int i = 0; i < FNFe.Det.Count(); ++i)
        inf.AppendChild(Gerar_det(i));

    inf.AppendChild(FImpostos->Gerar_total());
    inf.AppendChild(Gerar_transp());
    inf.AppendChild(FImpostos->Gerar_cobr());
    // Model 65 gets the payment groups from version 3.00, model 55 only from 4.00. At 3.10 a model
    // 65 document has them and a model 55 document does not.
    if ((FVersao >= 3.00 && FNFe.Ide.modelo != 55) || FVersao >= 4.00)
        for (const auto& no : Gerar_pag())
            inf.AppendChild(no);
    inf.AppendChild(Gerar_infIntermed());
    inf.AppendChild(FImpostos->Gerar_pgtoVinc());
    inf.AppendChild(Gerar_infAdic());
    inf.AppendChild(Gerar_exporta());
    inf.AppendChild(Gerar_compra());
    inf.AppendChild(Gerar_cana());
    if (FVersao >= 4.00)
        inf.AppendChild(Gerar_infRespTec());
    inf.AppendChild(Gerar_agropecuario());
    return inf;
}

// Expects cNF, cDV and FVersao as GerarXml has set them. Invalid codes are written all the same
// and reported by an alert next to the field, so the output stays complete for inspection.
TKacXmlNode TNFeXmlWriter::Gerar_ide() {
    TIde& ide = FNFe.Ide;
    const double v = FVersao;
    TGrupo g(*this, QStringLiteral("ide"));
    g.Campo(tcInt, "B02", "cUF", 2, 2, R, ide.cUF, u"Código IBGE da UF");
    if (!ValidarCodigoUF(ide.cUF))
        wAlerta(QStringLiteral("B02"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"),
                QStringLiteral("Conteúdo inválido"));
    g.Campo(tcInt, "B03", "cNF", 8, 8, R, ide.cNF, u"Código do Documento Fiscal");
    g.Campo(tcStr, "B04", "natOp", 1, 60, R, ide.natOp, u"Descrição da Natureza da Operação");
    if (v < 4.00)
        g.Campo(tcStr, "B05", "indPag", 1, 1, R, IndpagToStr(ide.indPag), u"Indicador da forma de pagamento");
    g.Campo(tcInt, "B06", "mod", 2, 2, R, ide.modelo, u"Modelo do Documento Fiscal");
    g.Campo(tcInt, "B07", "serie", 1, 3, R, ide.serie, u"Série do Documento Fiscal");
    g.Campo(tcInt, "B08", "nNF", 1, 9, R, ide.nNF, u"Numero do Documento Fiscal");
    // From 3.00 on, dates carry time and offset in one text of 25 characters, such as
    // 2024-01-31T10:20:30-03:00. Older versions use a plain date, with the time of departure in a
    // separate field.
    if (v >= 3.00) {
        g.Campo(tcStr, "B09", "dhEmi", 25, 25, R, DataHoraComFuso(ide.dEmi), u"Data de emissão");
        // The departure time is written for model 55 only, and only for a real date; the guard
        // keeps an unset date from reaching Campo as an empty text.
        if (ide.modelo == 55 && ide.dSaiEnt.isValid() && !EhDataZero(ide.dSaiEnt.date()))
            g.Campo(tcStr, "B10", "dhSaiEnt", 25, 25, O, DataHoraComFuso(ide.dSaiEnt),
                    u"Data de saída ou entrada da mercadoria/produto");
    } else {
        g.Campo(tcDat, "B09", "dEmi", 10, 10, R, ide.dEmi, u"Data de emissão");
        g.Campo(tcDat, "B10", "dSaiEnt", 10, 10, O, ide.dSaiEnt, u"Data de saída ou entrada da mercadoria/produto");
        // An hour without a valid departure date is left out.
        if (ide.dSaiEnt.isValid() && !EhDataZero(ide.dSaiEnt.date()))
            g.Campo(tcHor, "B10a", "hSaiEnt", 8, 8, O, ide.hSaiEnt, u"Hora de saída ou entrada da mercadoria/produto");
    }
    g.Campo(tcDat, "B09", "dPrevEntrega", 10, 10, O, ide.dPrevEntrega, u"Data de previsão de entrega");
    g.Campo(tcStr, "B11", "tpNF", 1, 1, R, tpNFToStr(ide.tpNF), u"Tipo do Documento Fiscal");
    if (v >= 3.00)
        g.Campo(tcStr, "B11a", "idDest", 1, 1, R, DestinoOperacaoToStr(ide.idDest), u"Destino da Operação");
    g.Campo(tcInt, "B12", "cMunFG", 7, 7, R, ide.cMunFG, u"Código do Município FG");
    if (!ValidarMunicipio(ide.cMunFG))
        wAlerta(QStringLiteral("B12"), QStringLiteral("cMunFG"), QStringLiteral("Código do Município FG"),
                QStringLiteral("Conteúdo inválido"));
    // The field is optional, so the check runs only when it is filled; a zero would otherwise go
    // through ValidarMunicipio as if it were a code.
    if (ide.cMunFGIBS > 0) {
        g.Campo(tcInt, "B12a", "cMunFGIBS", 7, 7, O, ide.cMunFGIBS,
                u"Código do Município de consumo, fato gerador do IBS / CBS");
        if (!ValidarMunicipio(ide.cMunFGIBS))
            wAlerta(QStringLiteral("B12a"), QStringLiteral("cMunFGIBS"),
                    QStringLiteral("Código do Município de consumo, fato gerador do IBS / CBS"),
                    QStringLiteral("Conteúdo inválido"));
    }
    // The references sit here before version 3.00 and after the contingency fields from 3.00 on.
    // The two conditions exclude each other, so Gerar_NFref and its alerts run once per document.
    if (v < 3.00)
        for (const auto& no : Gerar_NFref())
            g.Anexar(no);
    g.Campo(tcStr, "B21", "tpImp", 1, 1, R, TipoImpressaoToStr(ide.tpImp),
            u"Formato de Impressão do Documento Auxiliar");
    g.Campo(tcStr, "B22", "tpEmis", 1, 1, R, TipoEmissaoToStr(ide.tpEmis), u"Tipo de Emissão");
    g.Campo(tcInt, "B23", "cDV", 1, 1, R, ide.cDV, u"Digito Verificador");
    g.Campo(tcStr, "B24", "tpAmb", 1, 1, R, TipoAmbienteToStr(ide.tpAmb), u"Identificação do Ambiente");
    g.Campo(tcStr, "B25", "finNFe", 1, 1, R, FinNFeToStr(ide.finNFe), u"Finalidade de emissão da NFe");
    // The debit and credit types depend on the purpose as well as the version: a tpNFDebito filled
    // in a document with another finNFe is not written.
    if (v >= 4.00 && ide.finNFe == fnDebito)
        g.Campo(tcStr, "B25a", "tpNFDebito", 2, 2, O, tpNFDebitoToStr(ide.tpNFDebito), u"Tipo de Nota de Débito");
    if (v >= 4.00 && ide.finNFe == fnCredito)
        g.Campo(tcStr, "B25b", "tpNFCredito", 2, 2, O, tpNFCreditoToStr(ide.tpNFCredito),
                u"Tipo de Nota de Crédito");
    if (v >= 3.00) {
        g.Campo(tcStr, "B25a", "indFinal", 1, 1, R, ConsumidorFinalToStr(ide.indFinal),
                u"Indicador de Operação com Consumidor Final");
        g.Campo(tcStr, "B25b", "indPres", 1, 1, R, PresencaCompradorToStr(ide.indPres),
                u"Indicador de Presença do Consumidor Final");
    }
    if (v >= 4.00) {
        g.Campo(tcStr, "B25b", "indIntermed", 1, 1, O, indIntermedToStr(ide.indIntermed),
                u"Indicador de Intermediador/marketplace");
        g.Campo(tcNumStr, "B25c", "cIndOp", 6, 6, O, ide.cIndOp,
                u"Código indicador do local da operação de fornecimento");
    }
    g.Campo(tcStr, "B26", "procEmi", 1, 1, R, ProcessoEmissaoToStr(ide.procEmi), u"Processo de emissão do DF-e");
    g.Campo(tcStr, "B27", "verProc", 1, 20, R, ide.verProc, u"Versão do processo de emissão");
    // Either the date or the reason is enough to open the contingency block, and inside it both
    // fields are required. With xJust alone, dhCont is passed as an empty required text instead of
    // being skipped.
    const bool temContingencia = (ide.dhCont.isValid() && !EhDataZero(ide.dhCont.date())) || !ide.xJust.isEmpty();
    if (temContingencia) {
        // The lengths differ because of the offset: 25 characters with it, 19 without, as in
        // 2010-01-31T10:20:30.
        if (v >= 3.00)
            g.Campo(tcStr, "B28", "dhCont", 25, 25, R, DataHoraComFuso(ide.dhCont),
                    u"Data e Hora da entrada em contingência");
        else
            g.Campo(tcStr, "B28", "dhCont", 19, 19, R,
                    ide.dhCont.isValid() ? ide.dhCont.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) : QString(),
                    u"Data e Hora da entrada em contingência");
        g.Campo(tcStr, "B29", "xJust", 1, 256, R, ide.xJust, u"Justificativa da entrada em contingência");
    }
    if (v >= 3.00)
        for (const auto& no : Gerar_NFref())
            g.Anexar(no);
    g.Anexar(FImpostos->Gerar_gCompraGov());
    // Advance payments the document refers to (debit notes of the reform).
    if (ide.gPagAntecipado.refNFe.Count() > 0) {
        TGrupo pa(*this, QStringLiteral("gPagAntecipado"));
        for (const auto& ref : ide.gPagAntecipado.refNFe)
            pa.Campo(tcStr, "B31", "refNFe", 44, 44, R, RemoverPrefixoChave(ref.refDFEChave),
                     u"Chave de acesso da NF-e de antecipação de pagamento");
        // As with the other limits, the references beyond 99 remain in the group and one alert is
        // raised.
        if (ide.gPagAntecipado.refNFe.Count() > 99)
            AlertaOcorrencias("B31", "refNFe", QStringLiteral("Chave de acesso da NF-e de antecipação de pagamento"),
                              99);
        g.Anexar(pa.No());
    }
    return g.No();
}

// Returns one NFref node per entry for Gerar_ide to attach. The tests are independent, not
// alternatives, so an entry with several kinds of reference filled puts them all in the same node.
std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_NFref() {
    std::vector<TKacXmlNode> lista;
    const TNFrefCollection& refs = FNFe.Ide.NFref;
    if (refs.Count() > 999)
        AlertaOcorrencias("B12a", "NFref", QStringLiteral("Quantidade de Documento Fiscal"), 999);
    lista.reserve(static_cast<std::size_t>(refs.Count()));
    for (int i = 0; i < refs.Count(); ++i) {
        const TNFrefCollectionItem& r = refs[i];
        TKacXmlNode no = CreateElement(QStringLiteral("NFref"));
        if (!r.refNFe.isEmpty() || !r.refNFeSig.isEmpty())
            no.AppendChild(Gerar_refNFe(i));
        if (r.RefNF.nNF > 0)
            no.AppendChild(Gerar_refNF(i));
        if (r.RefNFP.nNF > 0)
            no.AppendChild(Gerar_refNFP(i));
        if (!r.refCTe.isEmpty())
            no.AppendChild(Gerar_refCTe(i));
        if (!r.RefECF.nCOO.isEmpty())
            no.AppendChild(Gerar_refECF(i));
        lista.push_back(no);
    }
    return lista;
}

// refNFe takes precedence: when both keys are filled, refNFeSig is not written. Only refNFe goes
// through ValidarChave. The prefix is removed first because the field takes exactly 44 characters.
TKacXmlNode TNFeXmlWriter::Gerar_refNFe(int i) {
    const TNFrefCollectionItem& r = FNFe.Ide.NFref[i];
    const QString desc = QStringLiteral("Chave de acesso das NF-e referenciadas");
    if (!r.refNFe.isEmpty()) {
        const QString chave = RemoverPrefixoChave(r.refNFe);
        TKacXmlNode no = AddNode(tcStr, QStringLiteral("B13"), QStringLiteral("refNFe"), 44, 44, 1, chave, desc);
        if (!ValidarChave(chave))
            wAlerta(QStringLiteral("B13"), QStringLiteral("refNFe"), desc, QStringLiteral("Conteúdo inválido"));
        return no;
    }
    return AddNode(tcStr, QStringLiteral("B13"), QStringLiteral("refNFeSig"), 44, 44, 1,
                   RemoverPrefixoChave(r.refNFeSig), desc);
}

// Called only for entries with a document number above zero. State, period and model are each
// checked after being written, so one faulty reference can raise several alerts.
TKacXmlNode TNFeXmlWriter::Gerar_refNF(int i) {
    const TRefNF& r = FNFe.Ide.NFref[i].RefNF;
    TGrupo g(*this, QStringLiteral("refNF"));
    g.Campo(tcInt, "B15", "cUF", 2, 2, R, r.cUF, u"Código IBGE da UF");
    if (!ValidarCodigoUF(r.cUF))
        wAlerta(QStringLiteral("B15"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"),
                QStringLiteral("Conteúdo inválido"));
    g.Campo(tcEsp, "B16", "AAMM", 4, 4, R, r.AAMM, u"Ano e Mês");
    if (!ValidarAAMM(r.AAMM))
        wAlerta(QStringLiteral("B16"), QStringLiteral("AAMM"), QStringLiteral("Ano e Mês"),
                QStringLiteral("Periodo inválido"));
    g.Anexar(AddNodeCNPJ(QStringLiteral("B17"), r.CNPJ, 1058, true));
    g.Campo(tcInt, "B18", "mod", 2, 2, R, r.modelo, u"Modelo do Documento Fiscal");
    // Which models are accepted depends on the layout version, so FVersao must already be set.
    if (!ValidarModeloRefNF(r.modelo, FVersao))
        wAlerta(QStringLiteral("B18"), QStringLiteral("mod"), QStringLiteral("Modelo do Documento Fiscal"),
                QStringLiteral("Modelo de documento inválido"));
    g.Campo(tcInt, "B19", "serie", 1, 3, R, r.serie, u"Série do Documento Fiscal");
    g.Campo(tcInt, "B20", "nNF", 1, 9, R, r.nNF, u"Numero do Documento Fiscal");
    return g.No();
}

TKacXmlNode TNFeXmlWriter::Gerar_refNFP(int i) {
    const TRefNFP& r = FNFe.Ide.NFref[i].RefNFP;
    TGrupo g(*this, QStringLiteral("refNFP"));
    g.Campo(tcInt, "B20b", "cUF", 2, 2, R, r.cUF, u"Código IBGE da UF");
    if (!ValidarCodigoUF(r.cUF))
        wAlerta(QStringLiteral("B20b"), QStringLiteral("cUF"), QStringLiteral("Código IBGE da UF"),
                QStringLiteral("Conteúdo inválido"));
    g.Campo(tcEsp, "B20c", "AAMM", 4, 4, R, r.AAMM, u"Ano e Mês");
    if (!ValidarAAMM(r.AAMM))
        wAlerta(QStringLiteral("B20c"), QStringLiteral("AAMM"), QStringLiteral("Ano e Mês"),
                QStringLiteral("Periodo inválido"));
    // The issuer may have either a CNPJ or a CPF, hence the two IDs; Gerar_refNF accepts a CNPJ
    // only.
    g.Anexar(AddNodeCNPJCPF(QStringLiteral("B20d"), QStringLiteral("B20e"), r.CNPJCPF, true, true));
    g.Campo(tcStr, "B20f", "IE", 1, 14, R, r.IE, u"Inscrição Estadual");
    g.Campo(tcInt, "B20f", "mod", 2, 2, R, r.modelo, u"Modelo do Documento Fiscal");
    g.Campo(tcInt, "B20g", "serie", 1, 3, R, r.serie, u"Série do Documento Fiscal");
    g.Campo(tcInt, "B20h", "nNF", 1, 9, R, r.nNF, u"Numero do Documento Fiscal");
    return g.No();
}

// The key is validated without its prefix, in the same form in which it is written, so an
// identifier stored with the prefix is accepted as well.
TKacXmlNode TNFeXmlWriter::Gerar_refCTe(int i) {
    const QString chave = RemoverPrefixoChave(FNFe.Ide.NFref[i].refCTe);
    const QString desc = QStringLiteral("Chave de acesso do CT-e referenciado");
    TKacXmlNode no = AddNode(tcStr, QStringLiteral("B20i"), QStringLiteral("refCTe"), 44, 44, 1, chave, desc);
    if (!ValidarChave(chave))
        wAlerta(QStringLiteral("B20i"), QStringLiteral("refCTe"), desc, QStringLiteral("Conteúdo inválido"));
    return no;
}

// Reached only when nCOO is not empty; Gerar_NFref uses that field to tell whether the reference
// exists.
TKacXmlNode TNFeXmlWriter::Gerar_refECF(int i) {
    const TRefECF& r = FNFe.Ide.NFref[i].RefECF;
    TGrupo g(*this, QStringLiteral("refECF"));
    g.Campo(tcStr, "B20k", "mod", 2, 2, R, ECFModRefToStr(r.modelo), u"Modelo do Documento Fiscal");
    g.Campo(tcInt, "B20l", "nECF", 3, 3, R, r.nECF, u"Número de ordem seqüencial do ECF");
    g.Campo(tcInt, "B20m", "nCOO", 6, 6, R, r.nCOO, u"Número do Contador de Ordem de Operação - COO");
    return g.No();
}

// Holds either the pesticide entries or the transit guide, never both. If there is at least one
// defensivo, a filled guide is ignored.
TKacXmlNode TNFeXmlWriter::Gerar_agropecuario() {
    const Tagropecuario& a = FNFe.agropecuario;
    if (a.defensivo.Count() > 0) {
        TKacXmlNode no = CreateElement(QStringLiteral("agropecuario"));
        for (const auto& d : Gerar_defensivo())
            no.AppendChild(d);
        return no;
    }
    // tpgNenhum marks the guide as absent; its other fields are not looked at.
    if (a.guiaTransito.tpGuia == tpgNenhum)
        return {};
    const TguiaTransito& gt = a.guiaTransito;
    TGrupo guia(*this, QStringLiteral("guiaTransito"));
    guia.Campo(tcStr, "ZF06", "tpGuia", 0, 1, R, tpGuiaToStr(gt.tpGuia));
    guia.Campo(tcStr, "ZF05", "UFGuia", 0, 2, R, gt.UFGuia);
    guia.Campo(tcStr, "ZF07", "serieGuia", 1, 9, O, gt.serieGuia);
    guia.Campo(tcStr, "ZF08", "nGuia", 1, 9, R, gt.nGuia);
    TKacXmlNode no = CreateElement(QStringLiteral("agropecuario"));
    no.AppendChild(guia.No());
    return no;
}

std::vector<TKacXmlNode> TNFeXmlWriter::Gerar_defensivo() {
    std::vector<TKacXmlNode> lista;
    const TdefensivoCollection& defs = FNFe.agropecuario.defensivo;
    for (const auto& d : defs) {
        TGrupo g(*this, QStringLiteral("defensivo"));
        g.Campo(tcStr, "ZF03", "nReceituario", 1, 30, R, d.nReceituario);
        g.Campo(tcStr, "ZF03a", "CPFRespTec", 1, 11, R, d.CPFRespTec);
        lista.push_back(g.No());
    }
    // The alert has no description, and entries beyond 20 are still returned.
    if (defs.Count() > 20)
        AlertaOcorrencias("ZF02", "defensivo", {}, 20);
    return lista;
}

// Rebuilds the QR code group in an existing tree without touching infNFe, the element the
// signature refers to. Gerar_infNFeSupl reads FVersao, so this belongs after a GerarXml run. With
// an empty qrCode the old group is removed and no new one is built.
void TNFeXmlWriter::AtualizarInfNFeSupl() {
    TKacXmlNode nfe = Document().Root();
    // The root may be nfeProc, in which case NFe is searched for below it, whatever its namespace.
    if (nfe && nfe.LocalName() != u"NFe")
        nfe = nfe.FindAnyNs(QStringLiteral("NFe"));
    if (!nfe)
        return;
    // infNFe, then infNFeSupl, then whatever followed (the signature).
    std::vector<TKacXmlNode> depois;
    bool aposInf = false;
    // For infNFe, infNFeSupl, Signature the old group is removed and only Signature is collected.
    // Testing for infNFeSupl first keeps the old group out of the list that is put back later.
    for (const TKacXmlNode& f : nfe.Childrens()) {
        if (f.LocalName() == u"infNFeSupl")
            nfe.RemoveChild(f);
        else if (aposInf)
            depois.push_back(f);
        else if (f.LocalName() == u"infNFe")
            aposInf = true;
    }
    // AppendChild adds at the end, so the following nodes are detached, the new group is added and
    // they are put back in their former order. The result is infNFe, infNFeSupl, Signature again.
    for (const TKacXmlNode& f : depois)
        nfe.RemoveChild(f);
    nfe.AppendChild(Gerar_infNFeSupl());
    for (const TKacXmlNode& f : depois)
        nfe.AppendChild(f);
}

// The QR text decides whether the group exists: without it, urlChave is not written either.
// GerarXml and AtualizarInfNFeSupl both use this method, so a first build and a later update give
// the same form.
TKacXmlNode TNFeXmlWriter::Gerar_infNFeSupl() {
    const TinfNFeSupl& s = FNFe.infNFeSupl;
    if (s.qrCode.isEmpty())
        return {};
    TKacXmlNode supl = CreateElement(QStringLiteral("infNFeSupl"));
    TKacXmlNode qr = AddNode(tcStr, QStringLiteral("ZX02"), QStringLiteral("qrCode"), 60, 1000, 1, s.qrCode,
                             QStringLiteral("Texto com o QR-Code impresso no DANFE NFC-e."), false);
    // Only the older QR texts (without "?p=") travel as a CDATA section; a
    // text that would close the section early stays plain (escaped) text.
    if (qr && !s.qrCode.contains(QLatin1String("?p=")) && !s.qrCode.contains(QLatin1String("]]>")))
        qr.SetContentCDATA(Aparar(s.qrCode));
    supl.AppendChild(qr);
    // The consultation address belongs to the group from version 4.00 on; earlier versions have
    // the QR code alone.
    if (FVersao >= 4.00)
        supl.AppendChild(AddNode(tcStr, QStringLiteral("ZX03"), QStringLiteral("urlChave"), 21, 100, 1, s.urlChave,
                                 QStringLiteral("URL de consulta por chave de acesso a ser impressa no DANFE NFC-e"),
                                 false));
    return supl;
}

} // namespace Kestro::PDV::Fiscal::NFe
