/*
 * Turns a sale, an event, a number voiding, a Cupom Verde or free text into lines of tagged text
 * for a receipt printer. Except for the free text, each print builds a TContexto holding a cleaned
 * copy of the document, the font tag and the column count. Those must be set before the section
 * methods run, because the sections read them while adding lines. The finished list goes to the
 * printer's buffer and a single Imprimir call sends it. Widths are counted in characters, while
 * page-mode regions and QR codes are measured in dots.
 */
#include "printing/danfe/DANFeESCPOS.h"

#include <cmath>

#include "nfce/document/ChaveAcesso.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Impressao {

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// A copy of the document whose printed texts cannot hold a tag.
TNFe DocumentoLimpo(const TNFe& original) {
    // The sections write document texts straight into tagged lines, so a text field that a section
    // starts to print has to be added to this list as well. Texts fetched later from the
    // component, such as the consultation address, are not covered and go through Limpo where they
    // are fetched.
    auto L = [](QString& s) { s = TKacDFeDANFeReport::Limpo(s); };
    TNFe d = original;
    L(d.Emit.xNome);
    L(d.Emit.xFant);
    L(d.Emit.IE);
    L(d.Emit.CNPJCPF);
    for (QString* s : {&d.Emit.EnderEmit.xLgr, &d.Emit.EnderEmit.nro, &d.Emit.EnderEmit.xCpl, &d.Emit.EnderEmit.xBairro,
                       &d.Emit.EnderEmit.xMun, &d.Emit.EnderEmit.UF, &d.Emit.EnderEmit.fone})
        L(*s);
    for (QString* s : {&d.Dest.xNome, &d.Dest.idEstrangeiro, &d.Dest.CNPJCPF, &d.Dest.EnderDest.xLgr,
                       &d.Dest.EnderDest.nro, &d.Dest.EnderDest.xCpl, &d.Dest.EnderDest.xBairro, &d.Dest.EnderDest.xMun,
                       &d.Dest.EnderDest.UF})
        L(*s);
    for (QString* s : {&d.Entrega.xNome, &d.Entrega.xLgr, &d.Entrega.nro, &d.Entrega.xCpl, &d.Entrega.xBairro,
                       &d.Entrega.xMun, &d.Entrega.UF})
        L(*s);
    for (auto& item : d.Det) {
        for (QString* s : {&item.Prod.cProd, &item.Prod.cEAN, &item.Prod.xProd, &item.Prod.uCom, &item.Prod.xPed,
                           &item.Prod.nItemPed, &item.infAdProd})
            L(*s);
    }
    for (auto& p : d.pag) {
        L(p.xPag);
        L(p.cAut);
    }
    L(d.InfAdic.infAdFisco);
    L(d.InfAdic.infCpl);
    for (auto& o : d.InfAdic.obsCont) {
        L(o.xCampo);
        L(o.xTexto);
    }
    for (auto& o : d.InfAdic.obsFisco) {
        L(o.xCampo);
        L(o.xTexto);
    }
    L(d.procNFe.xMsg);
    L(d.procNFe.nProt);
    L(d.infNFeSupl.qrCode);
    L(d.infNFeSupl.urlChave);
    return d;
}

// Does for events what DocumentoLimpo does for the sale. MontarEvento writes these fields as they
// are, so ImprimirEVENTO passes it this copy, never the component's own list. Numbers and dates
// need no cleaning.
std::vector<TEventoDANFE> EventosLimpos(const std::vector<TEventoDANFE>& originais) {
    auto L = [](QString& s) { s = TKacDFeDANFeReport::Limpo(s); };
    std::vector<TEventoDANFE> r = originais;
    for (auto& e : r) {
        for (QString* s : {&e.InfEvento.TipoEvento, &e.InfEvento.DescEvento, &e.InfEvento.versaoEvento,
                           &e.InfEvento.xJust, &e.InfEvento.xCorrecao, &e.RetInfEvento.xMotivo, &e.RetInfEvento.nProt})
            L(*s);
    }
    return r;
}

// Pads the label so that the values below one another start in the same column. It is decoded
// before padding because width must count characters: "Descrição:" is 10 characters but 12 bytes
// in UTF-8, and padded to 11 it leaves one space before the value.
QString Rotulo(const char* rotulo, int largura) { return CompletarDireita(QString::fromUtf8(rotulo), largura); }

} // namespace

// The working state of one print, created on the stack by the printing method and handed to each
// section.
struct TKacNFeDANFeESCPOS::TContexto {
    TContexto(TKacPosPrinter& impressora, TNFe doc) : Impressora(impressora), Doc(std::move(doc)) {}
    // Held by reference, so the printer has to outlive the context.
    TKacPosPrinter& Impressora;
    TNFe Doc;
    // The receipt built so far. An entry may itself contain line breaks, so the number of entries
    // is not the number of printed rows.
    QStringList Linhas;
    // Tag put in front of most lines to select the condensed font. It is empty when
    // SuportaCondensado is off, and W must then count normal columns.
    QString P;
    // Characters per line in the font chosen by P. The two are set together, because a width taken
    // from the other font would break or justify lines wrongly.
    int W = 0;
    // Allows two blocks side by side. It stays false unless the printing method sets it, and the
    // header is then stacked.
    bool ModoPagina = false;
    // Selects the simplified type 2 wording and the extra tax rows in the totals.
    bool Tipo2 = false;
};

TKacNFeDANFeESCPOS::TKacNFeDANFeESCPOS() = default;

// The printer is held weakly, and the lock ends on return. Whoever owns the printer has to keep it
// alive for as long as the returned reference is in use.
TKacPosPrinter& TKacNFeDANFeESCPOS::ExigirImpressora() const {
    auto p = FPosPrinter.lock();
    if (!p)
        throw EKacNFeException(QStringLiteral("Componente PosPrinter não associado"));
    return *p;
}

// --- The DANFE ---------------------------------------------------------------------------

void TKacNFeDANFeESCPOS::ImprimirDANFE(const TNFe* nfe) {
    // A cancelled sale prints as the event receipt, so the event must be loaded in the component
    // or ImprimirEVENTO throws.
    if (Cancelada) {
        ImprimirEVENTO(nfe);
        return;
    }
    TKacPosPrinter& impressora = ExigirImpressora();
    impressora.Ativar();
    TContexto c{impressora, DocumentoLimpo(DocumentoOuPrimeiro(nfe))};
    MontarDANFE(c);
    // Nothing enters the printer's buffer until the layout is complete, so an exception in
    // MontarDANFE leaves no half receipt waiting there.
    impressora.BufferAddStrings(c.Linhas);
    impressora.Imprimir(QString(), false, true, true, NumCopias());
}

void TKacNFeDANFeESCPOS::ImprimirDANFEResumido(const TNFe* nfe) {
    // The summary is the ordinary receipt with the item section switched off for one call. The
    // flag goes back to its saved value on both ways out; without the catch, a missing printer
    // would leave items off for every later receipt. ImprimeItens is changed on the object itself,
    // so another print must not run on it meanwhile.
    const bool itens = ImprimeItens;
    ImprimeItens = false;
    try {
        ImprimirDANFE(nfe);
    } catch (...) {
        ImprimeItens = itens;
        throw;
    }
    ImprimeItens = itens;
}

// Fixes the fonts and widths first, then adds the sections in paper order. Consumer,
// identification and QR code are placed either side by side or one below the other, depending on
// whether a readable code fits the left column.
void TKacNFeDANFeESCPOS::MontarDANFE(TContexto& c) {
    TKacPosPrinter& p = c.Impressora;
    c.P = SuportaCondensado ? QStringLiteral("<c>") : QString();
    c.W = SuportaCondensado ? p.ColunasFonteCondensada() : p.ColunasFonteNormal;
    // All three conditions are needed: the condensed font, at least 48 columns, and a printer that
    // does not list <mp> as unsupported.
    c.ModoPagina = SuportaCondensado && p.Colunas() > 47 && !p.TagsNaoSuportadas().contains(QStringLiteral("<mp>"));
    c.Tipo2 = TipoDANFE == tiSimplificadoTipo2;

    Cabecalho(c);
    c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") +
                    Quebrar(c.Tipo2 ? QStringLiteral("DANFE Simplificado Tipo 2")
                                    : QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
                            c.W) +
                    QStringLiteral("</n>");
    // The fiscal notice is printed twice, here above the items and again with the identification.
    // Only the fill around the pending-authorisation line differs, with '=' used here.
    MensagemFiscal(c, u'=');
    if (ImprimeItens)
        Itens(c);
    Totais(c);
    Pagamentos(c);
    Consulta(c);

    const QString qr = TextoQRCode(c);
    // A zero height means no side layout at all, because of the printer or because
    // ImprimeQRCodeLateral is off.
    const int q = c.ModoPagina && ImprimeQRCodeLateral ? p.CalcularAlturaQRCodeAlfaNumM(qr) : 0;
    // Left margin that centres the code in the 270-dot column. A height of 280 gives (270 - 140) /
    // 2 = 65 and leaves 205 dots; 240 gives 75 and leaves 195, too few for the minimum size. From
    // 540 upwards the margin is zero.
    const int l = static_cast<int>(std::trunc(std::max(0, 270 - q / 2) / 2.0));
    // Zero also comes back when the code would be too small in that column, and then the stacked
    // branch is used although the printer has page mode.
    const int moduloLateral = q > 0 ? ModuloQRCodeLateral(c, qr, 270 - l) : 0;
    if (moduloLateral > 0) {
        c.Linhas << QStringLiteral(" ");
        // The text is collected apart from the receipt because both regions need their height
        // before anything is written into them.
        QStringList texto;
        texto << QString();
        Consumidor(c, true, texto);
        Identificacao(c, true, texto);
        ObservacoesFiscais(c, texto);
        QStringList mensagem;
        {
            // MensagemFiscal writes only to c.Linhas, so the receipt is swapped out, the notice
            // captured in an empty list, and the receipt swapped back. Leaving out the second swap
            // would lose everything printed so far. The null character asks for the half-width
            // form.
            QStringList salvas;
            salvas.swap(c.Linhas);
            MensagemFiscal(c, QChar(0));
            mensagem = c.Linhas;
            c.Linhas.swap(salvas);
        }
        texto << mensagem;
        // Joined and split again because single entries contain several lines. Counting entries
        // would make the region too low for the text.
        const QStringList linhas = texto.join(u'\n').split(u'\n');
        // Both regions share the height of the taller block, so neither the text nor the code is
        // cut off.
        const int h = std::max(p.CalcularAlturaTexto(static_cast<int>(linhas.size())), q);
        QStringList blocoQr;
        BlocoQRCode(c, qr, false, moduloLateral, blocoQr);
        // The code goes to the left from dot l, and the text starts at dot 270 with a width of
        // 325. <mp> is opened once before the first region and closed once after the second.
        c.Linhas << QStringLiteral("<mp>") + p.ConfigurarRegiaoModoPagina(l, 0, h, 270 - l, 0) + blocoQr.join(u'\n');
        c.Linhas << p.ConfigurarRegiaoModoPagina(270, 0, h, 325, 0) + linhas.join(u'\n') + QStringLiteral("</mp>");
    } else {
        Consumidor(c, false, c.Linhas);
        Identificacao(c, false, c.Linhas);
        ObservacoesFiscais(c, c.Linhas);
        MensagemFiscal(c, u' ');
        BlocoQRCode(c, qr, false, 0, c.Linhas);
    }
    Observacoes(c);
    Tributos(c);
    Rodape(c);
}

// The header has two forms. In page mode with ImprimeLogoLateral the logo stands at the left with
// the emitter's data beside it at half width, and the method returns early. Otherwise everything
// is stacked and centred.
void TKacNFeDANFeESCPOS::Cabecalho(TContexto& c) {
    TKacPosPrinter& p = c.Impressora;
    const TEmit& e = c.Doc.Emit;
    const TenderEmit& end = e.EnderEmit;
    const QString cnpj = FormatarCNPJouCPF(e.CNPJCPF);
    const QString fone = end.fone.trimmed().isEmpty() ? QString() : FormatarFone(end.fone);
    // A valid bitmap in Logo is printed from that setting; if it fails the check, the </logo> tag
    // is used instead.
    const QString linhaLogo = p.ValidaLogoBmp(Logo) ? QStringLiteral("<bmp>") + Logo + QStringLiteral("</bmp>")
                                                     : QStringLiteral("</lf></logo>");
    const bool fantasia = !e.xFant.trimmed().isEmpty() && ImprimeNomeFantasia;
    if (c.ModoPagina && ImprimeLogoLateral) {
        const int w = c.W / 2;
        // The text is built completely before the region is opened, because its number of rows
        // sets the region's height.
        QString bloco = c.P;
        if (fantasia)
            bloco += Quebrar(QStringLiteral("<n>") + e.xFant + QStringLiteral(" </n>"), w);
        bloco += Quebrar(QStringLiteral("<n>") + e.xNome + QStringLiteral("</n> CNPJ:") + cnpj + QStringLiteral(" IE:") +
                             e.IE,
                         w) +
                 u'\n';
        QString endereco = end.xLgr.trimmed();
        if (!end.nro.trimmed().isEmpty())
            endereco += QStringLiteral(", ") + end.nro.trimmed();
        endereco += u' ';
        if (!end.xCpl.trimmed().isEmpty())
            endereco += end.xCpl.trimmed() + u' ';
        if (!end.xBairro.trimmed().isEmpty())
            endereco += end.xBairro.trimmed() + u' ';
        endereco += end.xMun.trimmed() + u'-' + end.UF.trimmed() + u' ';
        if (!fone.isEmpty())
            endereco += QStringLiteral("<n>") + fone + QStringLiteral("</n>");
        bloco += Quebrar(endereco.trimmed(), w);
        // Rows are the line breaks plus one. The height never drops below 250, so a short address
        // still leaves room for the logo in the region beside it.
        const int linhas = static_cast<int>(bloco.count(u'\n')) + 1;
        const int h = std::max(p.CalcularAlturaTexto(linhas), 250);
        c.Linhas << QStringLiteral("</zera><mp>") + p.ConfigurarRegiaoModoPagina(0, 0, h, 270, 0);
        c.Linhas << linhaLogo;
        c.Linhas << p.ConfigurarRegiaoModoPagina(270, 0, h, 325, 0) + bloco + QStringLiteral("</mp>");
        return;
    }
    c.Linhas << QStringLiteral("</zera></ce>") + linhaLogo;
    if (fantasia)
        c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") + e.xFant + QStringLiteral("</n>");
    c.Linhas << QStringLiteral("</ce>") + c.P +
                    Quebrar(QStringLiteral("CNPJ: ") + cnpj + QStringLiteral(" <n>") + e.xNome + QStringLiteral("</n>"),
                            c.W);
    c.Linhas << c.P + Quebrar(end.xLgr + QStringLiteral(", ") + end.nro + u' ' + end.xCpl + u' ' + end.xBairro + u' ' +
                                  end.xMun + u'-' + end.UF + u' ' + FormatarCEP(end.CEP),
                              c.W);
    // Without a phone the state registration gets a line to itself, and the "Fone:" label is not
    // printed with nothing after it.
    if (fone.isEmpty())
        c.Linhas << QStringLiteral("</ce></fn>") + c.P + QStringLiteral("I.E.: ") + e.IE;
    else
        c.Linhas << QStringLiteral("</ce></fn>") + c.P +
                        Quebrar(QStringLiteral("Fone:<n>") + fone + QStringLiteral("</n> I.E.:") + e.IE, c.W);
}

// The fill character carries two meanings: a real character pads the pending line on both sides,
// while a null one selects the half-width form for the side layout. An authorised sale in
// production adds nothing.
void TKacNFeDANFeESCPOS::MensagemFiscal(TContexto& c, QChar preenchimento) {
    TKacPosPrinter& p = c.Impressora;
    const bool lateral = preenchimento.isNull();
    if (c.Doc.Ide.tpAmb == taHomologacao)
        c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") +
                        Quebrar(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                                lateral ? c.W / 2 : c.W) +
                        QStringLiteral("</n>");
    // Contingency is announced only while there is no protocol. Once the authorisation has
    // arrived, a reprint of the same note leaves the notice out.
    if (c.Doc.Ide.tpEmis != teNormal && c.Doc.procNFe.nProt.isEmpty()) {
        const QString texto = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
        // The size follows the room available: half of the normal columns beside the QR code,
        // normal bold below 46 columns, and expanded type from 46 up, broken at the expanded
        // font's own column count.
        if (lateral)
            c.Linhas << QStringLiteral("</ce></fn><n>") + Quebrar(texto, p.ColunasFonteNormal / 2) + QStringLiteral("</n>");
        else if (p.ColunasFonteNormal < 46)
            c.Linhas << QStringLiteral("</ce></fn><n>") + Quebrar(texto, p.ColunasFonteNormal) + QStringLiteral("</n>");
        else
            c.Linhas << QStringLiteral("</ce></fn><e><n>") + Quebrar(texto, p.ColunasFonteExpandida()) +
                            QStringLiteral("</n></e>");
        // No padding in the side layout, since a line filled to the full width would overrun the
        // half-width region.
        if (lateral)
            c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>Pendente de autorização</n>");
        else
            c.Linhas << c.P + QStringLiteral("<n>") +
                            Centralizar(QStringLiteral(" Pendente de autorização "), c.W, preenchimento) +
                            QStringLiteral("</n>");
    }
}

// Each item takes one line or two, depending on ImprimeEmUmaLinha(), followed by its adjustments
// and its additional information. The "|" marks are the seams where Justificar spreads the text
// across the line.
void TKacNFeDANFeESCPOS::Itens(TContexto& c) {
    c.Linhas << QStringLiteral("</ae>") + c.P +
                    Justificar(QStringLiteral("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total"), c.W);
    const TNFe& d = c.Doc;
    for (int i = 0; i < d.Det.Count(); ++i) {
        const TDetCollectionItem& item = d.Det[i];
        const TProd& prod = item.Prod;
        const QString n = Zeros(prod.nItem, 3);
        const QString k = ManterCodigo(prod.cEAN, prod.cProd);
        // The description may span several lines. split() always returns at least one element, so
        // descricao[0] exists even for an empty text.
        const QStringList descricao = ManterXProd(d, i).split(u'\n');
        const QString q = FormatarQuantidade(prod.qCom, false);
        const QString u = prod.uCom.trimmed();
        const QString v = FormatarValorUnitario(prod.vUnCom);
        const QString t = Dinheiro(prod.vProd);
        if (ImprimeEmUmaLinha()) {
            QString linha = n + u' ' + k + u' ' + QStringLiteral("[DesProd]") + u' ' + q + u' ' + u + QStringLiteral(" X ") +
                            v + u' ' + t;
            // The placeholder is 9 characters long, so adding 9 back gives the columns left over
            // by the other fields. With 64 columns and a line of 49 including the placeholder, the
            // description gets 64 - 49 + 9 = 24. When nothing is left it is dropped, and the code,
            // quantity and values stay.
            const int espaco = c.W - static_cast<int>(linha.size()) + 9;
            linha.replace(QStringLiteral("[DesProd]"), espaco > 0 ? CompletarDireita(descricao[0], espaco) : QString());
            // Indents the following lines to where the description starts. A 3-digit number and a
            // 13-digit code, each with a space after it, give 18 columns.
            const QString recuo(n.size() + 1 + k.size() + 1, u' ');
            for (qsizetype j = 1; j < descricao.size(); ++j)
                linha += u'\n' + recuo + descricao[j];
            c.Linhas << QStringLiteral("</ae>") + c.P + linha;
        } else {
            c.Linhas << QStringLiteral("</ae>") + c.P + n + u' ' + k + u' ' + descricao.join(u'\n');
            // From 48 columns up, quantity, unit and price are padded so they line up between
            // items. They take 15 + 1 + 6 + 3 + 13 = 38 characters, which leaves 10 for the total
            // at 48 columns. Narrower paper has no room for that, so the parts are only justified.
            const QString l = c.W < 48 ? q + u'|' + u + QStringLiteral(" X ") + v + u'|' + t
                                       : CompletarDireita(q, 15) + u' ' + CompletarDireita(u, 6) + QStringLiteral(" X ") +
                                             CompletarDireita(v, 13) + u'|' + t;
            c.Linhas << QStringLiteral("</ae>") + c.P + Justificar(l, c.W);
        }
        if (ImprimeDescAcrescItem) {
            const TDecimal s = prod.vSeg + prod.vOutro;
            const TDecimal f = prod.vFrete;
            // The net value is worked out once here and shown on just one of the adjustment lines
            // below.
            const TDecimal r = CalcularValorLiquidoItem(d, i);
            const TDecimal x = CalcularValorDescontoItem(d, i);
            const TDecimal zero;
            // Prints one adjustment, right-aligned in 15 columns. comLiquido adds the item's net
            // value at the end of the line.
            auto linha = [&](const char* rotulo, const TDecimal& valor, const char* mascara, bool comLiquido) {
                c.Linhas << QStringLiteral("</ae>") + c.P +
                                Justificar(QString::fromUtf8(rotulo) +
                                               CompletarEsquerda(FormatarMascara(valor, QString::fromLatin1(mascara)), 15) +
                                               (comLiquido ? u'|' + Dinheiro(r) : QString()),
                                           c.W);
            };
            // The net value belongs on the last adjustment printed, so each line checks that none
            // follows it. With a discount and freight but no surcharge, the discount line stands
            // alone and the freight line carries the net. A new kind of adjustment has to join
            // these tests, or the net would appear twice or too early.
            if (x > zero)
                linha("Desconto ", x, "-,0.00", (s + f).IsZero());
            if (f > zero)
                linha("Frete ", f, "+,0.00", s.IsZero());
            if (s > zero)
                linha("Acréscimo ", s, "+,0.00", true);
        }
        if (ExibeInforAdicProduto == infSeparadamente && !item.infAdProd.trimmed().isEmpty())
            c.Linhas << c.P + item.infAdProd;
    }
}

// Two shapes are possible: a plain sale gets a single emphasised total, while an adjusted or type
// 2 sale lists each adjustment and ends with the amount payable.
void TKacNFeDANFeESCPOS::Totais(TContexto& c) {
    const TNFe& d = c.Doc;
    const TICMSTot& t = d.Total.ICMSTot;
    // The <e> tag prints double-width characters, so an emphasised line is justified to half the
    // columns: 64 becomes 32. Below 46 columns the emphasis is dropped and the full width is kept.
    const bool enfase = c.W >= 46;
    const QString e = enfase ? QStringLiteral("<e>") : QString();
    const QString fimE = enfase ? QStringLiteral("</e>") : QString();
    const int divisor = enfase ? 2 : 1;
    const QString sufixo = ImprimeDescAcrescItem ? QStringLiteral(" total") : QString();
    const TDecimal zero;
    // Exempted ICMS counts as an adjustment only when the layout is set to show it as a discount.
    const bool ajustado = t.vDesc > zero || (t.vICMSDeson > zero && ExibeICMSDesoneradoComoDesconto) ||
                          t.vOutro + t.vFrete + t.vSeg > zero;
    // Services are totalled separately from products in the document, so both are added here.
    const TDecimal totalProdutos = t.vProd + d.Total.ISSQNtot.vServ;
    c.Linhas << c.P + Justificar(QStringLiteral("Qtde. total de itens|") + Zeros(d.Det.Count(), 3), c.W);
    // With nothing added or taken off, the total closes the section and the method returns. Type 2
    // always continues, because its CBS and IBS rows and the payable amount follow.
    if (c.Tipo2 || ajustado) {
        c.Linhas << c.P + Justificar(QStringLiteral("Valor total R$|") + Dinheiro(totalProdutos), c.W);
    } else {
        c.Linhas << QStringLiteral("</ae>") + c.P + e +
                        Justificar(QStringLiteral("Valor total R$|") + Dinheiro(totalProdutos), c.W / divisor) + fimE;
        return;
    }
    const TDecimal desconto = CalcularValorDescontoTotal(d);
    if (desconto > zero)
        c.Linhas << c.P + Justificar(QStringLiteral("Desconto") + sufixo + u'|' +
                                         FormatarMascara(desconto, QStringLiteral("-,0.00")),
                                     c.W);
    if (t.vOutro + t.vSeg > zero)
        c.Linhas << c.P + Justificar(QStringLiteral("Acréscimo") + sufixo + u'|' +
                                         FormatarMascara(t.vOutro + t.vSeg, QStringLiteral("+,0.00")),
                                     c.W);
    if (t.vFrete > zero)
        c.Linhas << c.P + Justificar(QStringLiteral("Frete") + sufixo + u'|' +
                                         FormatarMascara(t.vFrete, QStringLiteral("+,0.00")),
                                     c.W);
    // CBS and IBS are printed even at zero, whereas IS appears only when there is an amount.
    if (c.Tipo2) {
        const TIBSCBSTot& r = d.Total.IBSCBSTot;
        c.Linhas << c.P + Justificar(QStringLiteral("(+) CBS R$|") + Dinheiro(r.gCBS.vCBS), c.W);
        c.Linhas << c.P + Justificar(QStringLiteral("(+) IBS R$|") + Dinheiro(r.gIBS.vIBS), c.W);
        if (d.Total.ISTot.vIS > zero)
            c.Linhas << c.P + Justificar(QStringLiteral("(+) IS R$|") + Dinheiro(d.Total.ISTot.vIS), c.W);
    }
    c.Linhas << QStringLiteral("</ae>") + c.P + e +
                    Justificar(QStringLiteral("Valor a Pagar R$|") + Dinheiro(t.vNF), c.W / divisor) + fimE;
}

void TKacNFeDANFeESCPOS::Pagamentos(TContexto& c) {
    c.Linhas << c.P + Justificar(QStringLiteral("FORMA DE PAGAMENTO | VALOR PAGO R$"), c.W);
    // One row per payment entry, so two payments of the same kind stay two rows.
    for (const auto& pag : c.Doc.pag)
        c.Linhas << c.P + Justificar(ManterDescricaoPagamentos(pag) + u'|' + Dinheiro(pag.vPag), c.W);
    const TDecimal troco = Troco(c.Doc);
    if (troco > TDecimal())
        c.Linhas << c.P + Justificar(QStringLiteral("Troco R$|") + Dinheiro(troco), c.W);
}

// Prints where to look the note up, followed by the key. The document's own address wins; one
// obtained from the component was not in the copy cleaned by DocumentoLimpo, so it goes through
// Limpo here.
void TKacNFeDANFeESCPOS::Consulta(TContexto& c) {
    const TNFe& d = c.Doc;
    QString url = d.infNFeSupl.urlChave;
    if (url.isEmpty())
        if (auto nfe = KacNFe())
            url = Limpo(nfe->GetURLConsultaNFCe(d.Ide.cUF, d.Ide.tpAmb, d.infNFe.Versao));
    c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>Consulte pela Chave de Acesso em</n>");
    c.Linhas << QStringLiteral("</ce>") + c.P + Quebrar(url, c.W);
    // The notice replaces the key when the note was not sent. Type 2 prints the key in its
    // formatted form, the ordinary receipt in its plain form.
    if (NaoEnviadaParaSefaz(d))
        c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>NFC-E NÃO ENVIADA PARA SEFAZ</n>");
    else
        c.Linhas << QStringLiteral("</ce>") + c.P +
                        Quebrar(c.Tipo2 ? FormatarChaveAcesso(ChaveDoDocumento(d)) : ChaveDoDocumento(d), c.W);
}

// The stored text is preferred because it is the one that went out with the document. Without it
// the component builds one, and without a component the result is empty.
QString TKacNFeDANFeESCPOS::TextoQRCode(TContexto& c) {
    QString qr = c.Doc.infNFeSupl.qrCode.trimmed();
    if (qr.isEmpty())
        if (auto nfe = KacNFe())
            qr = Limpo(nfe->GetURLQRCode(c.Doc));
    return qr;
}

// Writes to destino so that the same code serves both layouts: the side layout passes a separate
// list and half width, the stacked one passes c.Linhas itself.
void TKacNFeDANFeESCPOS::Consumidor(TContexto& c, bool meiaLargura, QStringList& destino) {
    const TDest& dest = c.Doc.Dest;
    const int w = meiaLargura ? c.W / 2 : c.W;
    const QString id = dest.idEstrangeiro.trimmed();
    const QString doc = dest.CNPJCPF.trimmed();
    // With neither a foreign id nor a CNPJ/CPF the consumer counts as unidentified, and a name or
    // address in the document is left out as well.
    if (id.isEmpty() && doc.isEmpty()) {
        destino << c.P + QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        return;
    }
    QString rotulo;
    // The foreign id comes first. Otherwise fewer than 12 characters means a CPF and anything
    // longer a CNPJ.
    if (!id.isEmpty())
        rotulo = (c.Tipo2 ? QStringLiteral("CONSUMIDOR Id. Estrangeiro: ") : QStringLiteral("CONSUMIDOR - Id. Estrangeiro ")) + id;
    else if (doc.size() < 12)
        rotulo = (c.Tipo2 ? QStringLiteral("CONSUMIDOR CPF: ") : QStringLiteral("CONSUMIDOR - CPF ")) + FormatarCPF(doc);
    else
        rotulo = (c.Tipo2 ? QStringLiteral("CONSUMIDOR CNPJ: ") : QStringLiteral("CONSUMIDOR - CNPJ ")) + FormatarCNPJ(doc);
    destino << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") + Quebrar(rotulo, w) + QStringLiteral("</n> ");
    destino << Quebrar(dest.xNome.trimmed(), w);
    const TEnderDest& e = dest.EnderDest;
    const QString endereco = JuntarEndereco(e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.UF);
    if (!endereco.isEmpty())
        destino << c.P + Quebrar(endereco, w);
}

// Number, series, issue date and protocol are written once for both layouts. The "|" marks the
// places where half width starts a new line and full width puts a space.
void TKacNFeDANFeESCPOS::Identificacao(TContexto& c, bool lateral, QStringList& destino) {
    const TNFe& d = c.Doc;
    const int w = lateral ? c.W / 2 : c.W;
    const QString s = lateral ? QStringLiteral("\n") : QStringLiteral(" ");
    // Takes its text by value because replace() changes the string in place.
    auto trocar = [&s](QString t) { return t.replace(u'|', s); };
    const QString rotulo = (c.Tipo2 ? QStringLiteral("NF-e nº ") : QStringLiteral("NFC-e nº ")) + NumeroTexto(d);
    QString via;
    // The copy label for consumer or company is printed only while there is no protocol, so an
    // authorised receipt carries none.
    if (d.procNFe.nProt.trimmed().isEmpty())
        via = ViaConsumidor ? QStringLiteral("|Via Consumidor")
                            : (c.Tipo2 ? QStringLiteral("|Via Estabelecimento") : QStringLiteral("|Via Empresa"));
    destino << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") +
                   Quebrar(trocar(rotulo + QStringLiteral(" Série ") + Zeros(d.Ide.serie, 3) + u'|' +
                                  DataHora(d.Ide.dEmi) + QStringLiteral("</n>") + via),
                           w) +
                   u'\n';
    // An offline sale that is still waiting has no protocol to show, so both authorisation rows
    // are skipped. The date has a check of its own, as it may be missing when the rest is there.
    const bool offlineSemProtocolo = d.Ide.tpEmis == teOffLine && d.procNFe.nProt.trimmed().isEmpty();
    if (!offlineSemProtocolo) {
        destino << c.P + Quebrar(trocar(QStringLiteral("<n>Protocolo de Autorização:</n>|") + d.procNFe.nProt), w) + u'\n';
        if (d.procNFe.dhRecbto.isValid())
            destino << c.P + Quebrar(trocar(QStringLiteral("<n>Data de Autorização</n>|") + DataHora(d.procNFe.dhRecbto)), w) +
                           u'\n';
    }
    // Ends the condensed font opened by c.P, so that what comes next starts in the normal font.
    destino << QStringLiteral("</fn>");
}

// Texts about the authority: its notes from the document and the message of the authorisation.
// Blank ones add no line, which matters in the side layout because the line count sets the height.
void TKacNFeDANFeESCPOS::ObservacoesFiscais(TContexto& c, QStringList& destino) {
    const TNFe& d = c.Doc;
    if (!d.InfAdic.infAdFisco.trimmed().isEmpty()) {
        QString t = d.InfAdic.infAdFisco;
        destino << c.P + t.replace(CaractereQuebraDeLinha(), QStringLiteral("\n"));
    }
    if (!d.procNFe.xMsg.trimmed().isEmpty())
        destino << c.P + d.procNFe.xMsg;
}

namespace {

// The DANFE NFC-e manual asks for a QR code of at least 25 mm: 200 dots at
// the receipt printer's 203 dpi.
constexpr int kPontosMinimosQRCode = 200;

// The printable width in dots: font A is 12 dots wide (48 columns, 72 mm).
int LarguraPapel(const TKacPosPrinter& p) { return p.ColunasFonteNormal * 12; }

} // namespace

// Finds the dots per QR module. The minimum is 200 divided by the module count, rounded up: 57
// modules need (200 + 56) / 57 = 4, or 228 dots. A configured 3 is therefore raised to 4, but in a
// 195-dot column the width limit 195 / 57 = 3 wins. The width has the last word, so the result may
// fall short of the minimum size. It is never below 1, and an unknown module count returns the
// initial value.
int TKacNFeDANFeESCPOS::ModuloQRCodeMinimo(TContexto& c, const QString& qr, int inicial, int largura) const {
    const int modulos = ModulosQRCode(qr, c.Impressora.ConfigQRCode.ErrorLevel());
    if (modulos <= 0) return inicial;
    const int minimo = (kPontosMinimosQRCode + modulos - 1) / modulos;
    return std::max(std::min(std::max(inicial, minimo), largura / modulos), 1);
}

// Returns the module for the side layout, or zero when the column can't hold a code of the minimum
// size, which sends MontarDANFE to the stacked form. In 205 dots a code of 41 modules fits at 5
// (205 dots), but one of 57 gets only 3 (171 dots) and is refused.
int TKacNFeDANFeESCPOS::ModuloQRCodeLateral(TContexto& c, const QString& qr, int coluna) const {
    int m = c.Impressora.ConfigQRCode.LarguraModulo();
    // Type 2 starts from three quarters of the configured module, so 4 becomes 3.
    // ModuloQRCodeMinimo may raise it again.
    if (c.Tipo2) m = std::max(static_cast<int>(std::trunc(0.75 * m)), 1);
    const int modulos = ModulosQRCode(qr, c.Impressora.ConfigQRCode.ErrorLevel());
    if (modulos <= 0) return 0;
    m = ModuloQRCodeMinimo(c, qr, m, coluna);
    return m * modulos >= kPontosMinimosQRCode ? m : 0;
}

// Writes the code and its settings as tags into destino. A positive modulo is used unchanged, as
// the side layout has already worked it out. Zero has it calculated here, within largura or, if
// that is zero too, the whole paper width. legenda adds the caption above and the protocol below,
// which the sale prints in Identificacao instead.
void TKacNFeDANFeESCPOS::BlocoQRCode(TContexto& c, const QString& qr, bool legenda, int modulo, QStringList& destino,
                                     int largura) {
    TKacPosPrinter& p = c.Impressora;
    const int configurado = p.ConfigQRCode.LarguraModulo();
    const int m =
        modulo > 0 ? modulo : ModuloQRCodeMinimo(c, qr, configurado, largura > 0 ? largura : LarguraPapel(p));
    if (legenda) {
        destino << QStringLiteral("</fn></linha_simples>");
        destino << QStringLiteral("</ce>Consulta via leitor de QR Code");
    }
    // Another module than the configured one is put back on the code's own line.
    destino << QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>") +
                   QString::number(m) + QStringLiteral("</qrcode_largura><qrcode>") + qr + QStringLiteral("</qrcode>") +
                   (m != configurado ? QStringLiteral("<qrcode_largura>") + QString::number(configurado) +
                                           QStringLiteral("</qrcode_largura>")
                                     : QString());
    if (legenda) {
        const TNFe& d = c.Doc;
        destino << c.P + QStringLiteral("Protocolo de Autorização");
        destino << c.P + d.procNFe.nProt + u' ' + DataHora(d.procNFe.dhRecbto) + QStringLiteral("</fn>");
        destino << QStringLiteral("</linha_simples>");
    }
}

// Free texts close the body of the receipt. ImprimeInfContr governs only the contributor's fields;
// the complementary text and the delivery address don't depend on it.
void TKacNFeDANFeESCPOS::Observacoes(TContexto& c) {
    const TNFe& d = c.Doc;
    const QString q = CaractereQuebraDeLinha();
    if (ImprimeInfContr)
        for (const auto& o : d.InfAdic.obsCont) {
            QString t = o.xCampo.trimmed() + QStringLiteral(": ") + o.xTexto.trimmed();
            c.Linhas << c.P + t.replace(q, QStringLiteral("\n"));
        }
    if (!d.InfAdic.infCpl.trimmed().isEmpty()) {
        QString t = d.InfAdic.infCpl;
        c.Linhas << c.P + t.replace(q, QStringLiteral("\n"));
    }
    const TEntrega& e = d.Entrega;
    // A filled street marks the delivery group as present. The heading, name and address are added
    // as one entry, so they stay together.
    if (!e.xLgr.isEmpty()) {
        QString bloco = c.P + QStringLiteral("INFORMAÇÕES SOBRE A ENTREGA");
        if (!e.xNome.isEmpty())
            bloco += u'\n' + Quebrar(e.xNome, c.W);
        const QString endereco = JuntarEndereco(e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.UF);
        if (!endereco.isEmpty())
            bloco += u'\n' + c.P + Quebrar(endereco, c.W);
        c.Linhas << bloco;
    }
}

// The split by federal, state and municipal tax needs both trbSeparadamente and a sum above zero:
// 10,00, 5,00 and 0,00 print a total of 15,00. In the other modes, or without those amounts, the
// document's vTotTrib is shown if it is positive. trbNenhum suppresses both.
void TKacNFeDANFeESCPOS::Tributos(TContexto& c) {
    if (ImprimeTributos == trbNenhum)
        return;
    const TDecimal fed = TDecimal::FromCurrency(vTribFed), est = TDecimal::FromCurrency(vTribEst),
                   mun = TDecimal::FromCurrency(vTribMun);
    const TDecimal soma = fed + est + mun;
    if (ImprimeTributos == trbSeparadamente && soma > TDecimal()) {
        c.Linhas << c.P + Quebrar(QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 "
                                                 "Estadual R$ %3 Municipal R$ %4")
                                      .arg(Dinheiro(soma), Dinheiro(fed), Dinheiro(est), Dinheiro(mun)),
                                  c.W);
    } else if (c.Doc.Total.ICMSTot.vTotTrib > TDecimal()) {
        c.Linhas << c.P + Quebrar(QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ %1")
                                      .arg(Dinheiro(c.Doc.Total.ICMSTot.vTotTrib)),
                                  c.W);
    }
}

// Has to be the last section, because it cuts the paper, or feeds it when CortaPapel is off. Lines
// added after it would land on the next receipt.
void TKacNFeDANFeESCPOS::Rodape(TContexto& c) {
    if (!Sistema.isEmpty())
        c.Linhas << QStringLiteral("</ce>") + c.P + Quebrar(Sistema, c.W);
    if (!Site.isEmpty())
        c.Linhas << QStringLiteral("</ce>") + c.P + Quebrar(Site, c.W);
    c.Linhas << (c.Impressora.CortaPapel ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
}

// --- Event receipt -------------------------------------------------------------------------

void TKacNFeDANFeESCPOS::ImprimirDANFECancelado(const TNFe* nfe) { ImprimirEVENTO(nfe); }

// The sale may be passed in, but the event is always taken from the component. All checks on the
// data come before the printer is asked for, so missing data fails without touching it.
void TKacNFeDANFeESCPOS::ImprimirEVENTO(const TNFe* nfe) {
    auto componente = KacNFe();
    const TNFe* documento = nfe;
    if (!documento) {
        if (!componente)
            throw EKacNFeException(QStringLiteral("Componente KacNFe não atribuído"));
        if (componente->QuantidadeNotas() <= 0)
            throw EKacNFeException(QStringLiteral("XML da NFe não informado, obrigatório para o modelo ESCPOS"));
        // Points into the component, which the local componente keeps hold of until the method
        // ends.
        documento = &componente->Nota(0);
    }
    // A null list is an error, but an empty one is let through, and MontarEvento then leaves out
    // the event's own part.
    const std::vector<TEventoDANFE>* eventos = componente ? componente->EventoNFe() : nullptr;
    if (!eventos)
        throw EKacNFeException(QStringLiteral("Arquivo de Evento não informado!"));
    TKacPosPrinter& impressora = ExigirImpressora();
    impressora.Ativar();
    TContexto c{impressora, DocumentoLimpo(*documento)};
    c.P = SuportaCondensado ? QStringLiteral("<c>") : QString();
    c.W = SuportaCondensado ? impressora.ColunasFonteCondensada() : impressora.ColunasFonteNormal;
    // Tipo2 is not set here, so the consumer block uses the ordinary wording. Page mode only
    // affects the header, since this receipt always stacks its QR code.
    c.ModoPagina = SuportaCondensado && impressora.Colunas() > 47 &&
                   !impressora.TagsNaoSuportadas().contains(QStringLiteral("<mp>"));
    MontarEvento(c, EventosLimpos(*eventos));
    impressora.BufferAddStrings(c.Linhas);
    impressora.Imprimir(QString(), false, true, true, NumCopias());
}

// Prints the first event of the list and ignores the others. With an empty list the header,
// consumer, QR code and footer remain.
void TKacNFeDANFeESCPOS::MontarEvento(TContexto& c, const std::vector<TEventoDANFE>& eventos) {
    const TNFe& d = c.Doc;
    Cabecalho(c);
    if (!eventos.empty()) {
        const TEventoDANFE& ev = eventos.front();
        c.Linhas << QStringLiteral("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
        c.Linhas << QStringLiteral("Número: ") + NumeroTexto(d) + QStringLiteral(" Série: ") + Zeros(d.Ide.serie, 3);
        c.Linhas << QStringLiteral("Emissão: ") + DataHora(d.Ide.dEmi) + QStringLiteral("</n>");
        if (d.Total.ICMSTot.vNF > TDecimal())
            c.Linhas << QStringLiteral("Valor Documento: R$ ") + Dinheiro(d.Total.ICMSTot.vNF) + QStringLiteral("</n>");
        c.Linhas << QStringLiteral(" ");
        c.Linhas << c.P + QStringLiteral("CHAVE ACESSO");
        c.Linhas << FormatarChaveAcesso(ChaveDoDocumento(d));
        c.Linhas << QStringLiteral("</linha_simples>");
        c.Linhas << QStringLiteral("</fn><n>EVENTO</n>");
        const TInfEventoDANFE& i = ev.InfEvento;
        const TRetInfEventoDANFE& r = ev.RetInfEvento;
        // The labels are padded to 11 columns, one more than the longest of them, so the values
        // line up.
        c.Linhas << QStringLiteral("</fn></ae>") + Rotulo("Evento:", 11) + i.TipoEvento;
        c.Linhas << Rotulo("Descrição:", 11) + i.DescEvento;
        c.Linhas << Rotulo("Orgão:", 11) + QString::number(i.cOrgao);
        // Any environment other than production is labelled as having no fiscal value.
        c.Linhas << Rotulo("Ambiente:", 11) +
                        (r.tpAmb == taProducao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
        c.Linhas << Rotulo("Emissão:", 11) + DataHora(i.dhEvento);
        c.Linhas << Rotulo("Sequencia:", 11) + QString::number(i.nSeqEvento);
        c.Linhas << Rotulo("Versão:", 11) + i.versaoEvento;
        c.Linhas << Rotulo("Status:", 11) + r.xMotivo;
        c.Linhas << Rotulo("Protocolo:", 11) + r.nProt;
        c.Linhas << Rotulo("Registro:", 11) + DataHora(r.dhRegEvento);
        c.Linhas << QStringLiteral("</linha_simples>");
    }
    Consumidor(c, false, c.Linhas);
    if (!eventos.empty()) {
        const TInfEventoDANFE& i = eventos.front().InfEvento;
        // At most one reason is printed. A justification takes precedence, and a correction text
        // is used only when there is none.
        if (!i.xJust.isEmpty()) {
            c.Linhas << QStringLiteral("</linha_simples>") << QStringLiteral("</fn></ce><n>JUSTIFICATIVA</n>")
                     << QStringLiteral("</fn></ae>") + i.xJust;
        } else if (!i.xCorrecao.isEmpty()) {
            c.Linhas << QStringLiteral("</linha_simples>") << QStringLiteral("</fn></ce><n>CORREÇÃO</n>")
                     << QStringLiteral("</fn></ae>") + i.xCorrecao;
        }
    }
    // The captioned form also prints the protocol. Zero lets the module be worked out from the
    // paper width.
    BlocoQRCode(c, TextoQRCode(c), true, 0, c.Linhas);
    Rodape(c);
}

// --- Number voiding ----------------------------------------------------------------------------

void TKacNFeDANFeESCPOS::ImprimirINUTILIZACAO(const TNFe* nfe) {
    // The component is needed even when a document is passed, because the voiding result is read
    // from it. The document itself is optional and only supplies the emitter's header.
    auto componente = KacNFe();
    if (!componente)
        throw EKacNFeException(QStringLiteral("Componente KacNFe não atribuído"));
    const TNFe* documento = nfe;
    if (!documento && componente->QuantidadeNotas() > 0)
        documento = &componente->Nota(0);
    const TRetInutDANFE* inut = componente->InutNFe();
    if (!inut)
        throw EKacNFeException(QStringLiteral("Objeto de inutilização não atribuído."));
    // The caller has set up the printer: the voiding receipt neither checks nor activates it.
    TKacPosPrinter& impressora = ExigirImpressora();
    // Without a document an empty TNFe fills the context, and the header below is skipped so that
    // it prints no blank emitter.
    TContexto c{impressora, documento ? DocumentoLimpo(*documento) : TNFe{}};
    c.P = SuportaCondensado ? QStringLiteral("<c>") : QString();
    c.W = SuportaCondensado ? impressora.ColunasFonteCondensada() : impressora.ColunasFonteNormal;
    c.Linhas << QStringLiteral("</ce>") + c.P + QStringLiteral("<n>") +
                    Quebrar(QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"), c.W) + QStringLiteral("</n>");
    c.Linhas << QStringLiteral("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
    c.Linhas << QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
    c.Linhas << QStringLiteral("</linha_simples>");
    if (documento) {
        Cabecalho(c);
        c.Linhas << QStringLiteral("</linha_simples>");
    }
    const TRetInutDANFE& r = *inut;
    c.Linhas << QStringLiteral("</fn></ce><n>INUTILIZAÇÃO</n>");
    // The column is 18 wide because the longest label, "NUM. INUTILIZADA:", has 17 characters and
    // needs a space after it.
    c.Linhas << QStringLiteral("</fn></ae>") + Rotulo("ÓRGÃO:", 18) + QString::number(r.cUF);
    c.Linhas << Rotulo("AMBIENTE:", 18) +
                    (r.tpAmb == taProducao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    c.Linhas << Rotulo("ANO:", 18) + QString::number(r.ano);
    c.Linhas << Rotulo("MODELO:", 18) + QString::number(r.Modelo);
    c.Linhas << Rotulo("SERIE:", 18) + QString::number(r.Serie);
    c.Linhas << Rotulo("NUM. INUTILIZADA:", 18) + QString::number(r.nNumIni) + QStringLiteral(" a ") +
                    QString::number(r.nNumFin);
    // DocumentoLimpo covers only the sale, so each text of the voiding result is cleaned at the
    // point where it is printed.
    c.Linhas << Rotulo("STATUS:", 18) + QString::number(r.cStat) + QStringLiteral(" - ") + Limpo(r.xMotivo);
    c.Linhas << Rotulo("NÚM. PROTOCOLO:", 18) + Limpo(r.nProt) + u' ' + DataHora(r.dhRecbto);
    c.Linhas << QStringLiteral("</linha_simples>");
    if (!r.xJust.isEmpty())
        c.Linhas << QStringLiteral("</fn></ce><n>JUSTIFICATIVA</n>") << QStringLiteral("</fn></ae>") + Limpo(r.xJust)
                 << QStringLiteral("</linha_simples>");
    Rodape(c);
    impressora.BufferAddStrings(c.Linhas);
    impressora.Imprimir(QString(), false, true, true, NumCopias());
}

// --- Cupom Verde and report ----------------------------------------------------------------------

void TKacNFeDANFeESCPOS::ImprimirCupomVerde(const QString& qrCode, const QString& msgRodape, const TNFe* nfe) {
    // Puts the given QR code at the left and the note's identification at the right, using the
    // same 270 and 325 dot columns as the sale. The texts passed by the caller are cleaned here,
    // since they are not part of the document.
    TKacPosPrinter& impressora = ExigirImpressora();
    impressora.Ativar();
    TContexto c{impressora, DocumentoLimpo(DocumentoOuPrimeiro(nfe))};
    c.P = SuportaCondensado ? QStringLiteral("<c>") : QString();
    c.W = SuportaCondensado ? impressora.ColunasFonteCondensada() : impressora.ColunasFonteNormal;
    c.Tipo2 = TipoDANFE == tiSimplificadoTipo2;
    c.Linhas << QStringLiteral("<n>") + ChaveDoDocumento(c.Doc) + QStringLiteral("</n>");
    c.Linhas << QStringLiteral(" ");
    QStringList bloco;
    Identificacao(c, true, bloco);
    // Split again because one entry can hold several lines, and the height is worked out from real
    // lines.
    const QStringList linhas = bloco.join(u'\n').split(u'\n');
    const int h = impressora.CalcularAlturaTexto(static_cast<int>(linhas.size()));
    // The margin depends on the height of the text here, not on that of the code: a height of 180
    // gives (270 - 90) / 2 = 90 and leaves 180 dots.
    const int l = static_cast<int>(std::trunc(std::max(0, 270 - h / 2) / 2.0));
    QStringList qr;
    // Passing the remaining width keeps the code inside its region. Measured against the whole
    // paper, it could run into the text beside it.
    BlocoQRCode(c, Limpo(qrCode), false, 0, qr, 270 - l);
    c.Linhas << QStringLiteral("<mp>") + impressora.ConfigurarRegiaoModoPagina(l, 0, h, 270 - l, 0) + qr.join(u'\n');
    c.Linhas << impressora.ConfigurarRegiaoModoPagina(270, 0, h, 325, 0) + linhas.join(u'\n') + QStringLiteral("</mp>");
    c.Linhas << QStringLiteral("</ce>") + c.P + Limpo(msgRodape);
    Rodape(c);
    impressora.BufferAddStrings(c.Linhas);
    // Always a single copy, whatever NumCopias() says.
    impressora.Imprimir(QString(), false, true, true, 1);
}

// The text is sent as given, so tags the caller puts in it take effect. Logo and cutting are
// decided by the arguments, not by the layout's settings.
void TKacNFeDANFeESCPOS::ImprimirRelatorio(const QStringList& texto, int vias, bool cortaPapel, bool logo) {
    TKacPosPrinter& impressora = ExigirImpressora();
    QStringList linhas;
    linhas << QStringLiteral("</zera>") + (logo ? QStringLiteral("</ce></logo>") : QString()) + QStringLiteral("</ae>");
    linhas << texto;
    linhas << (cortaPapel ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
    impressora.BufferAddStrings(linhas);
    impressora.Imprimir(QString(), true, true, true, vias);
}

} // namespace Kestro::PDV::Impressao
