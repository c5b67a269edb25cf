/*
 * Turns the settings of a report into PDF paths, print options and the text pieces of a DANFE that
 * concrete layouts put on paper. The printing operations of the base throw until a layout
 * overrides them, except the cancelled print, which goes through the normal one with a flag
 * raised. Report and component refer to each other: the report holds the component weakly and
 * registers itself there by plain pointer, so both ends must be undone together. The index of the
 * note being printed is shared state, set by the loop over the notes and read when a document or a
 * PDF folder is looked up.
 */
#include "printing/danfe/DANFeReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "printing/ImpressoraTexto.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Impressao {

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// An empty folder would come out as "/", the root, so callers must deal with empty text before
// they call.
QString ComBarra(QString pasta) {
    pasta = QDir::fromNativeSeparators(pasta);
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

// The mask for a fixed number of decimals: 0 gives ",0" and 3 gives ",0.000".
QString MascaraCasas(int casas) { return casas == 0 ? QStringLiteral(",0") : QStringLiteral(",0.") + QString(casas, u'0'); }

} // namespace

// --- TKacDFeReport ----------------------------------------------------------------------

TKacDFeReport::~TKacDFeReport() = default;

// The folder is worked out on each call, so the result can change from note to note while
// ParaCadaNota runs. The slash is added last because the text AplicarSeparadorPathPDF returns may
// lack it.
QString TKacDFeReport::PathPDF() {
    QString p = FPathPDF.trimmed();
    if (p.isEmpty())
        p = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pdf"));
    if (UsaSeparadorPathPDF)
        p = AplicarSeparadorPathPDF(p);
    return ComBarra(p);
}

void TKacDFeReport::SetPathPDF(const QString& valor) {
    QString v = QDir::fromNativeSeparators(valor.trimmed());
    // A last part with a suffix is taken as a file name: "C:/notas/nfce.pdf" sets the document
    // name to "nfce.pdf" and the folder to "C:/notas/". A folder with a dot in its last part, such
    // as "/saida/v1.2", must therefore be given with a closing slash.
    if (!QFileInfo(v).suffix().isEmpty() && !v.endsWith(u'/')) {
        FNomeDocumento = QFileInfo(v).fileName();
        v = QFileInfo(v).path();
    }
    // Empty stays empty, so that PathPDF still falls back to the "pdf" folder beside the program.
    FPathPDF = v.isEmpty() ? QString() : ComBarra(v);
}

void TKacDFeReport::SetNomeDocumento(const QString& valor) {
    QString v = QDir::fromNativeSeparators(valor.trimmed());
    if (v.isEmpty()) {
        FNomeDocumento.clear();
        return;
    }
    // A name that carries a folder also replaces the PDF folder: "saida/nota" leaves "saida/"
    // there and "nota.pdf" as the name. A bare name leaves the folder as it was.
    if (v.contains(u'/')) {
        FPathPDF = ComBarra(QFileInfo(v).path());
        v = QFileInfo(v).fileName();
    }
    if (QFileInfo(v).suffix().isEmpty())
        v += QStringLiteral(".pdf");
    FNomeDocumento = v;
}

// Hook for PathPDF. The base adds nothing; the DANFE report asks its component for the folder of
// the current note.
QString TKacDFeReport::AplicarSeparadorPathPDF(const QString& path) { return path; }

TOpcoesImpressaoGrafica TKacDFeReport::OpcoesImpressaoGrafica() const {
    TOpcoesImpressaoGrafica o;
    o.Impressora = Impressora;
    o.Copias = FNumCopias;
    o.FrenteVerso = FrenteVerso;
    o.MostraPreview = MostraPreview;
    // Preview wins over the setup dialog: with both switched on, only the preview is requested.
    o.MostraSetup = MostraSetup && !MostraPreview;
    return o;
}

// Whole quantities skip the mask unless decimals are forced, so 2 prints as "2". Unit prices and
// rates have no such shortcut and go through their mask even when whole.
QString TKacDFeReport::FormatarQuantidade(const TDecimal& valor, bool forcarDecimais) const {
    if (valor.EhInteiro() && !forcarDecimais)
        return QString::number(valor.ParteInteira());
    return FormatarMascara(valor, CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskqCom
                                                                        : MascaraCasas(CasasDecimais.qCom()));
}

QString TKacDFeReport::FormatarValorUnitario(const TDecimal& valor) const {
    return FormatarMascara(valor, CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskvUnCom
                                                                        : MascaraCasas(CasasDecimais.vUnCom()));
}

QString TKacDFeReport::FormatarAliquota(const TDecimal& valor) const {
    return FormatarMascara(valor, CasasDecimais.Formato == tdetMascara ? CasasDecimais.MaskAliquota
                                                                        : MascaraCasas(CasasDecimais.Aliquota()));
}

// --- TKacDFeDANFeReport --------------------------------------------------------------------

TKacDFeDANFeReport::~TKacDFeDANFeReport() {
    // The component holds a plain pointer to this report, which would dangle after destruction.
    // The comparison keeps a report that has since taken this one's place registered.
    if (auto c = FKacNFe.lock(); c && c->DANFE() == this)
        c->DefinirDANFE(nullptr);
}

void TKacDFeDANFeReport::SetKacNFe(const std::shared_ptr<IKacNFeDANFE>& componente) {
    auto anterior = FKacNFe.lock();
    if (anterior == componente)
        return;
    // The former component is released before the new one is stored, and only if it still points
    // here, so that no more than one component is left pointing at this report by this call.
    if (anterior && anterior->DANFE() == this)
        anterior->DefinirDANFE(nullptr);
    FKacNFe = componente;
    if (componente)
        componente->DefinirDANFE(this);
}

// NomeClasse is virtual, so the message names the concrete layout that lacks the operation.
void TKacDFeDANFeReport::NaoImplementado(const char* operacao) const {
    throw EKacNFeException(QString::fromLatin1(operacao) + QStringLiteral(" não implementado em: ") +
                           QString::fromLatin1(NomeClasse()));
}

void TKacDFeDANFeReport::ImprimirDANFE(const TNFe*) { NaoImplementado("ImprimirDANFE"); }

// Cancelada is what tells the overridden ImprimirDANFE to print the cancelled form. It goes back
// to false on success and on an exception alike; left raised, it would mark the next normal print
// as cancelled.
void TKacDFeDANFeReport::ImprimirDANFECancelado(const TNFe* nfe) {
    Cancelada = true;
    try {
        ImprimirDANFE(nfe);
    } catch (...) {
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TKacDFeDANFeReport::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TKacDFeDANFeReport::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TKacDFeDANFeReport::ImprimirDANFEPDF(QIODevice&, const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TKacDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TKacDFeDANFeReport::ImprimirDANFEResumidoPDF(QIODevice&, const TNFe*) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TKacDFeDANFeReport::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TKacDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TKacDFeDANFeReport::ImprimirEVENTOPDF(QIODevice&, const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TKacDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TKacDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TKacDFeDANFeReport::ImprimirINUTILIZACAOPDF(QIODevice&, const TNFe*) {
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}
void TKacDFeDANFeReport::ImprimirCupomVerde(const QString&, const QString&, const TNFe*) {
    NaoImplementado("ImprimirCupomVerde");
}

// A document passed in wins and needs no component. Otherwise the note at the current print index
// is used, or the first when the index lies past the end of the list.
const TNFe& TKacDFeDANFeReport::DocumentoOuPrimeiro(const TNFe* nfe) const {
    if (nfe)
        return *nfe;
    auto c = FKacNFe.lock();
    if (!c)
        throw EKacNFeException(QStringLiteral("Componente KacNFe não atribuído"));
    const int indice = FIndiceImpressao < c->QuantidadeNotas() ? FIndiceImpressao : 0;
    // On an empty list the index has already fallen back to 0, and that is the number the message
    // shows.
    if (c->QuantidadeNotas() <= 0)
        throw EKacNFeException(QStringLiteral("Índice da lista fora dos limites (%1)").arg(indice));
    return c->Nota(indice);
}

// Calls the function for each loaded note in list order; the first exception ends the run. The
// local shared pointer keeps the component alive for the whole loop, even if its owner lets go
// meanwhile.
void TKacDFeDANFeReport::ParaCadaNota(const std::function<void(const TNFe&)>& imprimir) {
    auto c = FKacNFe.lock();
    if (!c)
        throw EKacNFeException(QStringLiteral("Componente KacNFe não atribuído"));
    FArquivoPDF.clear();
    // Resets the index on every way out, exceptions included, so a later single print starts again
    // from the first note.
    struct TZerar {
        int& indice;
        ~TZerar() { indice = 0; }
    } zerar{FIndiceImpressao};
    for (int i = 0; i < c->QuantidadeNotas(); ++i) {
        // Must be set before the call: PathPDF and DocumentoOuPrimeiro, when used inside it, find
        // the current note through this index.
        FIndiceImpressao = i;
        imprimir(c->Nota(i));
    }
}

QString TKacDFeDANFeReport::AplicarSeparadorPathPDF(const QString& path) {
    auto c = FKacNFe.lock();
    if (!c || c->QuantidadeNotas() <= 0)
        return path;
    const int indice = FIndiceImpressao < c->QuantidadeNotas() ? FIndiceImpressao : 0;
    return c->CaminhoPDF(path, c->Nota(indice));
}

// The result is not empty, and callers rely on that: replacing an empty text would insert the
// separator between all characters, and endsWith would hold for any text.
QString TKacDFeDANFeReport::CaractereQuebraDeLinha() const {
    if (auto c = FKacNFe.lock()) {
        const QString q = c->QuebradeLinha();
        if (!q.isEmpty())
            return q;
    }
    return QStringLiteral("|");
}

QString TKacDFeDANFeReport::Limpo(const QString& campo) { return LimparTextoComprovante(campo); }

QString TKacDFeDANFeReport::SeparadorDetalhamentos() const {
    return QuebraLinhaEmDetalhamentos ? QStringLiteral("\n") : QStringLiteral(" - ");
}

QString TKacDFeDANFeReport::ManterCodigo(const QString& cEAN, const QString& cProd) const {
    const QString ean = cEAN.trimmed();
    // "SEM GTIN" is the text a document carries for a product without a barcode number, so it
    // counts as no code and cProd is printed.
    if (ImprimeCodigoEan && !ean.isEmpty() && ean != QLatin1String("SEM GTIN"))
        return ean;
    return cProd.trimmed();
}

QString TKacDFeDANFeReport::ManterCodigoXProd(const QString& cProd, const QString& xProd) const {
    if (ImprimeCodigoProduto && !cProd.trimmed().isEmpty())
        return cProd + QStringLiteral(" - ") + xProd;
    return xProd;
}

QString TKacDFeDANFeReport::ManterNomeImpresso(const QString& xNome, const QString& xFant) const {
    return ImprimeNomeFantasia && !xFant.isEmpty() ? xFant : xNome;
}

QString TKacDFeDANFeReport::ManterUnidades(const QString& uCom, const QString& uTrib) const {
    return uTrib.trimmed().isEmpty() ? uCom : uCom + u'\n' + uTrib;
}

// Forces decimals on both lines, so even whole quantities follow the mask. The second line appears
// only for a taxable quantity above zero.
QString TKacDFeDANFeReport::ManterQuantidades(const TDecimal& qCom, const TDecimal& qTrib) const {
    QString r = FormatarQuantidade(qCom, true);
    if (qTrib > TDecimal())
        r += u'\n' + FormatarQuantidade(qTrib, true);
    return r;
}

QString TKacDFeDANFeReport::ManterValoresUnitarios(const TDecimal& vUnCom, const TDecimal& vUnTrib) const {
    QString r = FormatarValorUnitario(vUnCom);
    if (vUnTrib > TDecimal())
        r += u'\n' + FormatarValorUnitario(vUnTrib);
    return r;
}

QString TKacDFeDANFeReport::ManterInfAdFisco(const TNFe& nfe) const {
    QString r = nfe.InfAdic.infAdFisco;
    const QString q = CaractereQuebraDeLinha();
    const bool outros = !nfe.InfAdic.infCpl.isEmpty() || !nfe.InfAdic.obsFisco.IsEmpty() ||
                        !nfe.InfAdic.procRef.IsEmpty() || !nfe.InfAdic.obsCont.IsEmpty();
    // The break is added only when more text follows, and not twice if the text already ends with
    // one.
    if (outros && !r.endsWith(q))
        r += q;
    return r;
}

QString TKacDFeDANFeReport::TrataDocumento(const QString& documento) const {
    if (documento.isEmpty())
        return {};
    // Only digits are counted, so punctuation does not affect the choice: a CPF has 11, a CNPJ 14.
    // The label starts with a space so that it can follow other text directly.
    return SoDigitos(documento).size() > 11 ? QStringLiteral(" CNPJ: ") + FormatarCNPJ(documento)
                                            : QStringLiteral(" CPF: ") + FormatarCPF(documento);
}

QString TKacDFeDANFeReport::ManterinfAdProd(const TNFe& nfe, int item) const {
    if (ExibeInforAdicProduto != infDescricao || item < 0 || item >= nfe.Det.Count())
        return {};
    QString r = nfe.Det[item].infAdProd.trimmed();
    r.replace(CaractereQuebraDeLinha(), SeparadorDetalhamentos());
    // Tested after trimming, so a blank text leaves no stray separator behind the description.
    // With "|" as break and " - " as separator, "Lote 7|Azul" becomes " - Lote 7 - Azul".
    if (!r.isEmpty())
        r.prepend(SeparadorDetalhamentos());
    return r;
}

QString TKacDFeDANFeReport::ManterXPedNItemPed(const TNFe& nfe, int item) const {
    if (!ImprimeXPedNItemPed || item < 0 || item >= nfe.Det.Count())
        return {};
    const TProd& p = nfe.Det[item].Prod;
    if (p.xPed.isEmpty() && p.nItemPed.isEmpty())
        return {};
    // The leading ";" stands in for the separator and is swapped below. Order 45, item 3 gives a
    // new line or " - ", then "N.Pedido = 45  N.Item = 3".
    QString r = QStringLiteral(";N.Pedido = ") + p.xPed + QStringLiteral("  N.Item = ") + p.nItemPed;
    r.replace(u';', SeparadorDetalhamentos());
    return r;
}

QString TKacDFeDANFeReport::ManterXProd(const TNFe& nfe, int item) const {
    if (item < 0 || item >= nfe.Det.Count())
        return {};
    // Both additions bring their own leading separator or are empty, so they are joined with
    // nothing between.
    return nfe.Det[item].Prod.xProd + ManterinfAdProd(nfe, item) + ManterXPedNItemPed(nfe, item);
}

QString TKacDFeDANFeReport::ManterInfCompl(const TNFe& nfe) const { return nfe.InfAdic.infCpl; }

namespace {
QString Entradas(const auto& colecao, const QString& quebra) {
    QStringList partes;
    for (const auto& e : colecao)
        partes << e.xCampo + QStringLiteral(": ") + e.xTexto;
    if (partes.isEmpty())
        return {};
    // The closing break puts whatever is appended next on its own line. With "|", two entries give
    // "A: 1|B: 2| ".
    return partes.join(quebra) + quebra + u' ';
}
} // namespace

QString TKacDFeDANFeReport::ManterInfContr(const TNFe& nfe) const {
    return ImprimeInfContr ? Entradas(nfe.InfAdic.obsCont, CaractereQuebraDeLinha()) : QString();
}

QString TKacDFeDANFeReport::ManterObsFisco(const TNFe& nfe) const {
    return Entradas(nfe.InfAdic.obsFisco, CaractereQuebraDeLinha());
}

QString TKacDFeDANFeReport::ManterProcreferenciado(const TNFe& nfe) const {
    // Without this test, an empty list would be indexed at -1 below.
    if (nfe.InfAdic.procRef.IsEmpty())
        return {};
    const auto& p = nfe.InfAdic.procRef[nfe.InfAdic.procRef.Count() - 1];
    return QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: ") + p.nProc + QStringLiteral(" - ORIGEM: ") +
           indProcToStr(p.indProc) + CaractereQuebraDeLinha() + u' ';
}

QString TKacDFeDANFeReport::ManterVprod(const TDecimal& vProd, const TDecimal& vDesc) const {
    return Dinheiro(ImprimeTotalLiquido ? vProd - vDesc : vProd);
}

QString TKacDFeDANFeReport::ManterCst(TCRT crt, TCSOSNIcms csosn, TCSTIcms cst) const {
    // The regimes crtSimplesNacional and crtMEI print the CSOSN, except for these four situations,
    // which are printed as CST under any regime.
    if ((crt != crtSimplesNacional && crt != crtMEI) || cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61)
        return CSTICMSToStr(cst);
    return CSOSNIcmsToStr(csosn);
}

QString TKacDFeDANFeReport::ManterdvTotTrib(const TDecimal& v) const {
    // When the option is off the result is a formatted zero, not an empty text.
    return Dinheiro(ExibeTotalTributosItem ? v : TDecimal());
}

TDecimal TKacDFeDANFeReport::CalcularValorDescontoItem(const TNFe& nfe, int item) const {
    if (item < 0 || item >= nfe.Det.Count())
        return {};
    const auto& d = nfe.Det[item];
    // With the option on, relieved ICMS counts as discount: 5.00 plus 2.00 gives 7.00.
    // CalcularValorLiquidoItem subtracts this same sum, so the option also lowers the net value.
    TDecimal r = d.Prod.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += d.Imposto.ICMS.vICMSDeson;
    return r;
}

TDecimal TKacDFeDANFeReport::CalcularValorDescontoTotal(const TNFe& nfe) const {
    // Taken from the document's totals group, not added up from the items.
    TDecimal r = nfe.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += nfe.Total.ICMSTot.vICMSDeson;
    return r;
}

// The bits of partes choose what enters the value; 0 gives the plain vProd. With vProd 100,
// discount 10 and other expenses 3, TVLDesconto | TVLOutros gives 93.
TDecimal TKacDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& nfe, int item, int partes) const {
    if (item < 0 || item >= nfe.Det.Count())
        return {};
    const TProd& p = nfe.Det[item].Prod;
    TDecimal r = p.vProd;
    if (partes & TVLDesconto)
        r -= CalcularValorDescontoItem(nfe, item);
    if (partes & TVLOutros)
        r += p.vOutro;
    if (partes & (TVLFrete | TVLSeguros))
        r += p.vFrete + p.vSeg;
    return r;
}

// --- TKacNFeDANFCEClass ------------------------------------------------------------------

QString TKacNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& pagamento) const {
    // Worked out before the try because it is also the fallback: if a later description throws,
    // the payment is still printed with its type, even when icaTipo is not among the chosen parts.
    const QString tipo = FormaPagamentoToDescricao(pagamento.tPag, pagamento.xPag) + u' ';
    try {
        QString r;
        if (DescricaoPagamentos.Tem(icaTipo))
            r += tipo;
        if (DescricaoPagamentos.Tem(icaBandeira) && pagamento.tBand != bcNenhum)
            r += BandeiraCartaoToDescStr(pagamento.tBand) + u' ';
        if (DescricaoPagamentos.Tem(icaAutorizacao) && !pagamento.cAut.isEmpty())
            r += QStringLiteral("- Aut: ") + pagamento.cAut;
        return r;
    } catch (...) {
        return tipo;
    }
}

QString TKacNFeDANFCEClass::NumeroTexto(const TNFe& nfe) const {
    // With the option on, 123 becomes "000000123"; longer or shorter display elsewhere depends on
    // this one choice.
    return FormatarNumeroDocumento ? Zeros(nfe.Ide.nNF, 9) : QString::number(nfe.Ide.nNF);
}

TDecimal TKacNFeDANFCEClass::Troco(const TNFe& nfe) const {
    // The change stated in the document comes first; the report's own vTroco serves only when that
    // is zero or negative.
    return nfe.pag.vTroco > TDecimal() ? nfe.pag.vTroco : TDecimal::FromCurrency(vTroco);
}

QString ChaveDoDocumento(const TNFe& nfe) { return RemoverPrefixoChave(nfe.infNFe.ID); }

// Only normal emission counts. A contingency receipt may be handed over before the authority
// answers, so a cStat of 0 is expected there.
bool NaoEnviadaParaSefaz(const TNFe& nfe) { return nfe.Ide.tpEmis == teNormal && nfe.procNFe.cStat == 0; }

} // namespace Kestro::PDV::Impressao
