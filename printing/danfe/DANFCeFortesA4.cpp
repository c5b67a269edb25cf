// The graphic A4 DANFE NFC-e: the sale only.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "printing/danfe/DANFCeFortes.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Impressao {

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

const QString kArial = QStringLiteral("Arial");
// "Componente KacNFe não atribuído" with the soft hyphen the A4 layout's message has always carried.
const QString kSemComponenteA4 = QStringLiteral("Componente KacNFe não atribuí\u00ADdo");

// The mask has two sections split by the semicolon, and the second one gives negative amounts
// their own form, with the minus sign after the R$.
QString Valor(const TDecimal& v) { return FormatarMascara(v, QStringLiteral("R$ ,0.00;R$ -,0.00")); }

// The Logo setting can hold a file path or the image bytes themselves. A string that names an
// existing file is loaded from disk, and anything else is decoded as image data. An empty string
// or bytes that don't decode give a null image, which Desenhar tests to decide the height of the
// emitter block.
QImage LogoA4(const QString& logo) {
    if (logo.isEmpty())
        return {};
    QImage img;
    // Latin-1 turns each character up to U+00FF back into one byte, so binary data carried in a
    // QString comes out unchanged. UTF-8 would write two bytes for those above 0x7F and ruin the
    // image.
    if (QFile::exists(logo))
        img.load(logo);
    else
        img.loadFromData(logo.toLatin1());
    return img;
}

} // namespace

// Page size and margins are in millimetres, with A4 upright. The title set here does double duty,
// because Saida derives the PDF's file name from it.
TPaginaRelatorio TKacNFeDANFCeFortesA4::Pagina(const TNFe& nfe) const {
    TPaginaRelatorio p;
    p.LarguraMm = 210;
    p.AlturaMm = 297;
    p.MargemEsquerdaMm = MargemEsquerda;
    p.MargemDireitaMm = MargemDireita;
    p.MargemSuperiorMm = MargemSuperior;
    p.MargemInferiorMm = MargemInferior;
    // A NomeDocumento that is set wins as it stands. Otherwise the title is built from the access
    // key: "<key>-nfe.xml" for a normal sale and "<key>-cancelado-nfe.xml" when Cancelada is on.
    // Saida swaps the ending, so these become "<key>-nfe.pdf" and "<key>-cancelado-nfe.pdf".
    p.Titulo = !NomeDocumento().isEmpty()
                   ? NomeDocumento()
                   : ChaveDoDocumento(nfe) + (Cancelada ? QStringLiteral("-cancelado") : QString()) + QStringLiteral("-nfe.xml");
    p.Criador = Sistema;
    return p;
}

// All printing of this layout ends here, in one of three ways: pdf false goes to the printer, pdf
// with a stream writes into that stream, and pdf without a stream writes a file. The file name is
// filled only in the third case. The lambdas capture by reference, so they must not be kept beyond
// this call.
void TKacNFeDANFCeFortesA4::Saida(const TNFe& nfe, QIODevice* stream, bool pdf) {
    const TPaginaRelatorio pagina = Pagina(nfe);
    auto conteudo = [&](TTela& t) { Desenhar(t, nfe); };
    auto cabecalho = [&](TTela& t) { Cabecalhos(t); };
    // completeBaseName drops any folder and only the last suffix, so "venda.1.pdf" gives "venda.1"
    // and then "venda.1.pdf" again. The name is joined straight onto PathPDF(), which therefore
    // has to end with its separator.
    const QString arquivo =
        pdf && !stream ? PathPDF() + QFileInfo(pagina.Titulo).completeBaseName() + QStringLiteral(".pdf") : QString();
    EmitirRelatorioGrafico(OpcoesImpressaoGrafica(), pagina, conteudo, cabecalho, pdf, stream, arquivo);
    // Recorded only after the report has been produced, so an exception on the way never announces
    // this file as ready. Printer and stream output leave FArquivoPDF as it was.
    if (!arquivo.isEmpty())
        FArquivoPDF = arquivo;
}

// A document passed in can be printed without the component. It is required only for a null nfe,
// when the document has to come from somewhere else.
void TKacNFeDANFCeFortesA4::ImprimirDANFE(const TNFe* nfe) {
    if (!nfe && !KacNFe())
        throw EKacNFeException(kSemComponenteA4);
    Saida(DocumentoOuPrimeiro(nfe), nullptr, false);
}

// The summary prints the same pages: no band of the A4 form leaves anything out for it.
void TKacNFeDANFCeFortesA4::ImprimirDANFEResumido(const TNFe* nfe) { ImprimirDANFE(nfe); }

// Each note goes through Saida separately, so every one is a PDF job of its own with its own
// title, not a page in a shared file.
void TKacNFeDANFCeFortesA4::VariasNotasPDF() {
    ParaCadaNota([&](const TNFe& nota) { Saida(nota, nullptr, true); });
}

// Here null means every loaded note, not just the first as in ImprimirDANFE. The component is
// required even when a document is passed.
void TKacNFeDANFCeFortesA4::ImprimirDANFEPDF(const TNFe* nfe) {
    if (!KacNFe())
        throw EKacNFeException(kSemComponenteA4);
    if (!nfe) {
        VariasNotasPDF();
        return;
    }
    // Cleared first, so that a failure in Saida doesn't leave the name of an earlier PDF behind.
    FArquivoPDF.clear();
    Saida(*nfe, nullptr, true);
}

// One stream holds one PDF, so a null nfe falls back to a single document here instead of looping
// over all the notes.
void TKacNFeDANFCeFortesA4::ImprimirDANFEPDF(QIODevice& destino, const TNFe* nfe) {
    if (!nfe && !KacNFe())
        throw EKacNFeException(kSemComponenteA4);
    Saida(DocumentoOuPrimeiro(nfe), &destino, true);
}

void TKacNFeDANFCeFortesA4::ImprimirDANFEResumidoPDF(const TNFe* nfe) { ImprimirDANFEPDF(nfe); }

void TKacNFeDANFCeFortesA4::ImprimirDANFEResumidoPDF(QIODevice& destino, const TNFe* nfe) {
    ImprimirDANFEPDF(destino, nfe);
}

// The column edges are fractions of the page width and have to match those of the item rows in
// Desenhar, which choose between the same two sets by ImprimeDescAcrescItem. The extra discount
// and surcharge columns are paid for mainly by the description, which shrinks from 0.14-0.58 to
// 0.12-0.44. Change an edge in both methods or the headings drift off their values.
void TKacNFeDANFCeFortesA4::Cabecalhos(TTela& t) {
    const QFont f = FonteRelatorio(kArial, 13, true);
    std::vector<TTela::TCelula> c;
    if (ImprimeDescAcrescItem)
        c = {{QStringLiteral("Produto"), 0, 0.12},
             {QStringLiteral("Descrição do Produto"), 0.12, 0.44},
             {QStringLiteral("Quantidade"), 0.44, 0.56, Qt::AlignRight},
             {QStringLiteral("Vlr.Unitário"), 0.56, 0.68, Qt::AlignRight},
             {QStringLiteral("Desconto"), 0.68, 0.78, Qt::AlignRight},
             {QStringLiteral("Acrésc/Frete"), 0.78, 0.89, Qt::AlignRight},
             {QStringLiteral("Valor Total"), 0.89, 1, Qt::AlignRight}};
    else
        c = {{QStringLiteral("Produto"), 0, 0.14},
             {QStringLiteral("Descrição do Produto"), 0.14, 0.58},
             {QStringLiteral("Quantidade"), 0.58, 0.72, Qt::AlignRight},
             {QStringLiteral("Vlr.Unitário"), 0.72, 0.86, Qt::AlignRight},
             {QStringLiteral("Valor Total"), 0.86, 1, Qt::AlignRight}};
    t.Linha(c, f);
    t.Regua();
}

// Draws the form from top to bottom, and the order of the calls is the order on paper. Nearly
// everything comes from nfe and the layout's settings; the component is consulted only for a
// consultation address or QR text the document lacks, so a complete document prints without one.
void TKacNFeDANFCeFortesA4::Desenhar(TTela& t, const TNFe& nfe) {
    const QFont normal = FonteRelatorio(kArial, 13);
    const QFont negrito = FonteRelatorio(kArial, 13, true);
    const QFont item = FonteRelatorio(kArial, 11);
    const TEmit& e = nfe.Emit;
    const TICMSTot& tot = nfe.Total.ICMSTot;
    const TDecimal zero;
    const QString quebra = CaractereQuebraDeLinha();
    const QString numero = NumeroTexto(nfe);

    // Receipt stub, first page only, for a named receiver.
    if (!nfe.Dest.xNome.trimmed().isEmpty()) {
        const QFont pequena = FonteRelatorio(kArial, 10);
        t.Lado(
            t.Largura * 0.78,
            [&](TTela& x) {
                x.Texto(QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO")
                            .arg(e.xNome),
                        pequena);
                x.Linha({{QStringLiteral("DATA DE RECEBIMENTO"), 0, 0.3},
                         {QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), 0.3, 1}},
                        pequena);
                // Blank height under the two labels, where the receiver writes the date and signs.
                x.Espaco(18);
            },
            [&](TTela& x) {
                x.Texto(QStringLiteral("NFC-e"), negrito, Qt::AlignHCenter);
                x.Texto(QStringLiteral("Nº ") + numero, negrito, Qt::AlignHCenter);
                x.Texto(QStringLiteral(" Série ") + Zeros(nfe.Ide.serie, 3), normal, Qt::AlignHCenter);
            });
        t.Texto(QStringLiteral("EMISSÃO: ") + nfe.Ide.dEmi.toString(QStringLiteral("dd/MM/yyyy")) +
                    QStringLiteral("  -  DEST. / REM.: ") + nfe.Dest.xNome + QStringLiteral("  -  VALOR TOTAL: R$ ") +
                    Dinheiro(tot.vNF),
                pequena);
        t.Regua(true);
    }

    // Emitter.
    const QImage logo = LogoA4(Logo);
    // The logo sits in a fixed column of 80, within a 75 by 70 box. The last argument passes the
    // box height only when there is an image, so an emitter without a logo doesn't get an empty
    // 70-high block.
    t.Lado(
        80, [&](TTela& x) { x.Imagem(logo, 75, 70, Qt::AlignLeft); },
        [&](TTela& x) {
            if (ImprimeNomeFantasia)
                x.Texto(e.xFant, FonteRelatorio(kArial, 15, true), Qt::AlignHCenter);
            x.Texto(e.xNome, normal, Qt::AlignHCenter);
            x.Texto(QStringLiteral("CNPJ: ") + FormatarCNPJouCPF(e.CNPJCPF), normal, Qt::AlignHCenter);
            if (!e.IM.trimmed().isEmpty())
                x.Texto(QStringLiteral("Inscrição Municipal: ") + e.IM, normal, Qt::AlignHCenter);
            if (!e.IE.trimmed().isEmpty())
                x.Texto(QStringLiteral("Inscrição Estadual: ") + e.IE, normal, Qt::AlignHCenter);
            const TenderEmit& end = e.EnderEmit;
            // Each part brings its own separator, so a missing one leaves no stray dash: street,
            // number, district and town without a complement give "Rua A, 10 - Centro - Campinas".
            // The CEP is a number, and zero counts as not filled in.
            QString endereco = end.xLgr;
            if (!end.nro.isEmpty()) endereco += QStringLiteral(", ") + end.nro;
            if (!end.xCpl.isEmpty()) endereco += QStringLiteral(" - ") + end.xCpl;
            if (!end.xBairro.isEmpty()) endereco += QStringLiteral(" - ") + end.xBairro;
            if (!end.xMun.isEmpty()) endereco += QStringLiteral(" - ") + end.xMun;
            if (!end.UF.isEmpty()) endereco += QStringLiteral(" - ") + end.UF;
            if (end.CEP > 0) endereco += QStringLiteral(" - ") + FormatarCEP(end.CEP);
            if (!end.fone.isEmpty()) endereco += QStringLiteral(" - TEL: ") + FormatarFone(end.fone);
            x.Texto(endereco, normal, Qt::AlignHCenter);
        },
        logo.isNull() ? 0 : 70);
    t.Texto(QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), negrito,
            Qt::AlignHCenter);
    t.Texto(QStringLiteral("Não permite aproveitamento de crédito de ICMS"), negrito, Qt::AlignHCenter);
    t.Regua();
    Cabecalhos(t);

    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const TDetCollectionItem& d = nfe.Det[i];
        const TProd& p = d.Prod;
        QString descricao = p.xProd;
        // The replacement works on a copy, since replace() changes the string in place and the
        // document is const. The configured break mark becomes a real line break inside the
        // description cell.
        if (!d.infAdProd.isEmpty())
            descricao += QStringLiteral(" - ") + QString(d.infAdProd).replace(quebra, QStringLiteral("\n"));
        const QString quantidade = FormatarQuantidade(p.qCom, true) + u' ' + p.uCom;
        const QString unitario = QStringLiteral("R$ ") + FormatarValorUnitario(p.vUnCom);
        // This is the item's stored vProd. Discount and charges are never netted into it, even
        // when their columns are shown.
        const QString total = FormatarMascara(p.vProd, QStringLiteral("R$ ,0.00"));
        // Freight, insurance and other charges share a single column: 5,00 + 2,00 + 1,00 appears
        // as 8,00. The edges repeat those in Cabecalhos.
        if (ImprimeDescAcrescItem)
            t.Linha({{p.cProd, 0, 0.12},
                     {descricao, 0.12, 0.44},
                     {quantidade, 0.44, 0.56, Qt::AlignRight},
                     {unitario, 0.56, 0.68, Qt::AlignRight},
                     {FormatarMascara(p.vDesc, QStringLiteral(",0.00")), 0.68, 0.78, Qt::AlignRight},
                     {FormatarMascara(p.vFrete + p.vSeg + p.vOutro, QStringLiteral(",0.00")), 0.78, 0.89, Qt::AlignRight},
                     {total, 0.89, 1, Qt::AlignRight}},
                    item);
        else
            t.Linha({{p.cProd, 0, 0.14},
                     {descricao, 0.14, 0.58},
                     {quantidade, 0.58, 0.72, Qt::AlignRight},
                     {unitario, 0.72, 0.86, Qt::AlignRight},
                     {total, 0.86, 1, Qt::AlignRight}},
                    item);
    }
    t.Regua();

    // Counts the item lines, not the units sold: three lines of five pieces each show 3.
    t.Par(QStringLiteral("Quantidade Total de Itens:"), FormatarMascara(TDecimal::FromInt(nfe.Det.Count()), QStringLiteral(",0")),
          normal);
    t.Par(QStringLiteral("Subtotal :"), Valor(tot.vProd), negrito);
    if (tot.vDesc > zero)
        t.Par(QStringLiteral("Valor Desconto :"), Valor(tot.vDesc), normal);
    if (tot.vFrete + tot.vSeg + tot.vOutro > zero)
        t.Par(QStringLiteral("Valor Acréscimo :"), Valor(tot.vSeg + tot.vOutro), normal);
    if (tot.vFrete > zero)
        t.Par(QStringLiteral("Valor Frete :"), Valor(tot.vFrete), normal);
    t.Par(QStringLiteral("VALOR TOTAL :"), Valor(tot.vNF), negrito);

    t.Regua();
    t.Par(QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor Pago"), negrito);
    for (const auto& pag : nfe.pag)
        t.Par(FormaPagamentoToDescricao(pag.tPag, pag.xPag), FormatarMascara(pag.vPag, QStringLiteral("R$ ,0.00")), normal);
    // The change row appears only when there is change to give.
    const TDecimal troco = Troco(nfe);
    if (troco > zero)
        t.Par(QStringLiteral("Troco :"), FormatarMascara(troco, QStringLiteral("R$ ,0.00")), negrito);
    t.Regua();

    // These three amounts are set on the layout and are not read from nfe. The document's own
    // figure, vTotTrib, is used further down.
    const TDecimal fed = TDecimal::FromCurrency(vTribFed), est = TDecimal::FromCurrency(vTribEst),
                   mun = TDecimal::FromCurrency(vTribMun);
    const TDecimal soma = fed + est + mun;
    if (ImprimeTributos == trbNormal && soma > zero) {
        QString frase = QStringLiteral("Tributos aproxidamente R$:");
        // Picks the joining words. With 10,00, 5,00 and 2,00 the phrase ends "10,00 Federal, 5,00
        // Estadual e 2,00 municipal"; with no municipal tax it ends "10,00 Federal e 5,00
        // Estadual".
        const bool tres = est > zero && mun > zero;
        if (fed > zero) frase += u' ' + Dinheiro(fed) + (tres ? QStringLiteral(" Federal, ") : QStringLiteral(" Federal e "));
        if (est > zero) frase += u' ' + Dinheiro(est) + (tres ? QStringLiteral(" Estadual e ") : QStringLiteral(" Estadual"));
        if (mun > zero) frase += u' ' + Dinheiro(mun) + QStringLiteral(" municipal");
        t.Texto(frase, normal);
    } else if (ImprimeTributos == trbSeparadamente) {
        t.Texto(QStringLiteral("Você pagou aproximadamente : "), normal);
        t.Par(QStringLiteral("Tributos Federais :"), FormatarMascara(fed, QStringLiteral("R$ ,0.00")), normal);
        t.Par(QStringLiteral("Tributos Estaduais :"), FormatarMascara(est, QStringLiteral("R$ ,0.00")), normal);
        t.Par(QStringLiteral("Tributos Municipais :"), FormatarMascara(mun, QStringLiteral("R$ ,0.00")), normal);
        // The taxes present tell what was sold: federal and municipal without state tax means
        // services, federal and state without municipal means products. Any other mix keeps the
        // combined label.
        QString rotulo = QStringLiteral("pelos produtos/serviços :");
        if (fed > zero && mun > zero && est.IsZero())
            rotulo = QStringLiteral("pelos serviços :");
        else if (fed > zero && est > zero && mun.IsZero())
            rotulo = QStringLiteral("pelos produtos :");
        // What is left for the goods once the taxes are taken out. With products 100,00, discount
        // 10,00, freight 5,00 and taxes 20,00 the row shows 75,00.
        t.Par(rotulo, FormatarMascara(tot.vProd - tot.vDesc + tot.vOutro + tot.vFrete - soma, QStringLiteral("R$ ,0.00")),
              normal);
    }
    // The sum of the three configured amounts is preferred when they are printed separately.
    // Otherwise the document's vTotTrib supplies the total, if it is above zero.
    if (ImprimeTributos == trbSeparadamente && soma > zero)
        t.Texto(QStringLiteral("Informação dos Tributos Totais (Lei Federal 12.741/2012 ) ") +
                    FormatarMascara(soma, QStringLiteral("R$ ,0.00")),
                normal);
    else if (tot.vTotTrib > zero)
        t.Texto(QStringLiteral("Informação dos Tributos Totais (Lei Federal 12.741/2012 ) ") +
                    FormatarMascara(tot.vTotTrib, QStringLiteral("R$ ,0.00")),
                normal);
    if (!FonteTributos.trimmed().isEmpty())
        t.Texto(QStringLiteral("Fonte : ") + FonteTributos + QStringLiteral("  ") + ChaveTributos + u' ', normal);

    // Trimmed after the break marks are replaced, so a text made up only of marks counts as empty.
    const QString infCpl = QString(nfe.InfAdic.infCpl).replace(quebra, QStringLiteral("\n")).trimmed();
    if (!infCpl.isEmpty()) {
        t.Texto(QStringLiteral("ÁREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE"), negrito, Qt::AlignHCenter);
        // Contributor notes come first, then the complementary text, then the delivery address,
        // all joined into one block. A filled street is what marks the delivery group as present.
        QStringList linhas;
        if (ImprimeInfContr)
            for (const auto& o : nfe.InfAdic.obsCont)
                linhas << QString(o.xCampo + QStringLiteral(": ") + o.xTexto).replace(quebra, QStringLiteral("\n"));
        linhas << infCpl;
        const TEntrega& en = nfe.Entrega;
        if (!en.xLgr.isEmpty()) {
            linhas << QStringLiteral("INFORMAÇÕES SOBRE A ENTREGA");
            if (!en.xNome.isEmpty())
                linhas << en.xNome;
            linhas << JuntarEndereco(en.xLgr, en.nro, en.xCpl, en.xBairro, en.xMun, en.UF);
        }
        t.Texto(linhas.join(u'\n'), normal);
    }

    // Only one heading is drawn, so a test-environment note issued in contingency needs the
    // combined wording. Any tpEmis other than teNormal counts as contingency here.
    const bool homologacao = nfe.Ide.tpAmb == taHomologacao;
    const bool contingencia = nfe.Ide.tpEmis != teNormal;
    QString cabecalhoFiscal = QStringLiteral("ÁREA DE MENSAGEM FISCAL");
    if (homologacao && contingencia)
        cabecalhoFiscal = QStringLiteral("EMITIDA EM CONTINGÊNCIA - AMBIENTE DE HOMOLOGAÇÃO -  SEM VALOR FISCAL");
    else if (homologacao)
        cabecalhoFiscal = QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    else if (contingencia)
        cabecalhoFiscal = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
    t.Texto(cabecalhoFiscal, negrito, Qt::AlignHCenter);
    t.Texto(QStringLiteral("Número ") + numero + QStringLiteral(" Série ") + Zeros(nfe.Ide.serie, 3) +
                QStringLiteral(" Emissão ") + DataHora(nfe.Ide.dEmi),
            normal, Qt::AlignHCenter);
    // The address stored in the document wins. The component works one out from state, environment
    // and version only when it is missing, and with neither the label stands alone.
    QString url = nfe.infNFeSupl.urlChave;
    if (url.isEmpty())
        if (auto c = KacNFe())
            url = c->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
    t.Texto(QStringLiteral("Consulte pela Chave de Acesso em ") + url, normal, Qt::AlignHCenter);
    t.Texto(QStringLiteral("CHAVE DE ACESSO"), negrito, Qt::AlignHCenter);
    // The notice takes the place of the key, so a note that was not sent shows no key to look up.
    if (NaoEnviadaParaSefaz(nfe))
        t.Texto(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ"), negrito, Qt::AlignHCenter, Qt::red);
    else
        t.Texto(FormatarChaveAcesso(ChaveDoDocumento(nfe)), normal, Qt::AlignHCenter);
    if (Cancelada)
        t.Texto(QStringLiteral("NF-e CANCELADA"), negrito, Qt::AlignHCenter);
    t.Texto(nfe.procNFe.xMsg, normal, Qt::AlignHCenter);

    t.Texto(QStringLiteral("CONSUMIDOR"), negrito, Qt::AlignHCenter);
    const QString doc = nfe.Dest.CNPJCPF.trimmed();
    // A foreign id takes precedence over CNPJCPF. Otherwise length decides the format: an 11-digit
    // number is shown as a CPF, a 14-digit one as a CNPJ.
    if (nfe.Dest.idEstrangeiro.isEmpty() && doc.isEmpty())
        t.Texto(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), normal, Qt::AlignHCenter);
    else
        t.Texto(QStringLiteral("CNPJ/CPF/ID Estrangeiro -") +
                    (!nfe.Dest.idEstrangeiro.isEmpty() ? nfe.Dest.idEstrangeiro
                                                       : (doc.size() < 12 ? FormatarCPF(doc) : FormatarCNPJ(doc))) +
                    u' ' + nfe.Dest.xNome,
                normal, Qt::AlignHCenter);
    const TEnderDest& ed = nfe.Dest.EnderDest;
    t.Texto(JuntarEndereco(ed.xLgr, ed.nro, ed.xCpl, ed.xBairro, ed.xMun), normal, Qt::AlignHCenter);

    // The code the authority received: the stored one, computed only when the document has none.
    QString qr = nfe.infNFeSupl.qrCode.trimmed();
    if (qr.isEmpty())
        if (auto c = KacNFe())
            qr = c->GetURLQRCode(nfe);
    t.Texto(QStringLiteral("Consulta via leitor de QR Code"), normal, Qt::AlignHCenter);
    t.Imagem(ImagemQRCode(qr), 180, 180);
    t.Texto(QStringLiteral("Protocolo de Autorização: ") + nfe.procNFe.nProt + u' ' + DataHora(nfe.procNFe.dhRecbto),
            FonteRelatorio(kArial, 8, true), Qt::AlignHCenter);
    t.Texto(Sistema.trimmed().isEmpty() ? QStringLiteral("Kestro PDV") : Sistema, FonteRelatorio(kArial, 8, true, true),
            Qt::AlignRight);
}

} // namespace Kestro::PDV::Impressao
