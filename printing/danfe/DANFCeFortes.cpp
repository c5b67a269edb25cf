// The graphic 80 mm DANFE NFC-e: the sale, cancellation and event reports.
#include "printing/danfe/DANFCeFortes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/ConversaoDFe.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Impressao {

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

const QString kArial = QStringLiteral("Arial");

// The argument is either the path of an image file or the image's own bytes held one per
// character, which is why the fallback turns it back with toLatin1(). An existing file wins, and
// if it cannot be decoded the bytes are not tried. Empty or undecodable input gives a null QImage,
// and Emitente tests isNull() before it reserves any room for a logo.
QImage CarregarLogo(const QString& logo) {
    if (logo.isEmpty())
        return {};
    QImage img;
    if (QFile::exists(logo)) {
        img.load(logo);
        return img;
    }
    img.loadFromData(logo.toLatin1());
    return img;
}

// The emitter's address on one line; each part brings its own separator, so an empty part leaves
// no stray comma or dash behind. Street "Rua A", number "10", district "Centro", city "Recife" and
// state "PE" give "Rua A, 10 Centro - Recife - PE". The postal code is a number here, and zero
// means it is absent.
QString Endereco80(const TenderEmit& e) {
    QString r = e.xLgr;
    if (!e.nro.isEmpty()) r += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty()) r += u' ' + e.xCpl;
    if (!e.xBairro.isEmpty()) r += u' ' + e.xBairro;
    if (!e.xMun.isEmpty()) r += QStringLiteral(" - ") + e.xMun;
    if (!e.UF.isEmpty()) r += QStringLiteral(" - ") + e.UF;
    if (e.CEP > 0) r += u' ' + FormatarCEP(e.CEP);
    return r;
}

QString EnderecoConsumidor(const TEnderDest& e) { return JuntarEndereco(e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun); }

// Chooses the consumer's label and hands the name back through `nome`, which must not be null. A
// foreign id wins over CPF or CNPJ, and without either the name is cleared, so a document that
// carries just a name still prints as unidentified.
QString RotuloConsumidor(const TDest& d, QString* nome) {
    const QString doc = d.CNPJCPF.trimmed();
    if (!d.idEstrangeiro.isEmpty()) {
        *nome = d.xNome;
        return QStringLiteral("CONSUMIDOR Id. Estrangeiro: ") + d.idEstrangeiro;
    }
    if (!doc.isEmpty()) {
        *nome = d.xNome;
        // The length tells the two apart: a CPF has 11 digits and falls below 12, a CNPJ has 14.
        // `doc` was trimmed above so that padding blanks do not count.
        return doc.size() < 12 ? QStringLiteral("CONSUMIDOR CPF: ") + FormatarCPF(doc)
                               : QStringLiteral("CONSUMIDOR CNPJ: ") + FormatarCNPJ(doc);
    }
    nome->clear();
    return QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
}

// Takes the text by value because QString::replace changes the string in place; the caller's
// document text stays as it was.
QString Substituir(QString texto, const QString& quebra) { return texto.replace(quebra, QStringLiteral("\n")); }

} // namespace

// Item lines are set in a fixed-pitch font so that their columns line up. DesenharVenda measures
// and draws them with this same member; using another font for one of the two would break the fit.
TKacNFeDANFCeFortes::TKacNFeDANFCeFortes() : FonteLinhaItem(FonteRelatorio(QStringLiteral("Lucida Console"), 7)) {}

// Shrinks the font one pixel at a time until the text fits `largura` or the size reaches `minimo`,
// so at the minimum the text may still be too wide. The font must be sized in pixels: for one
// sized in points pixelSize() returns -1 and the loop ends at once.
QFont TKacNFeDANFCeFortes::DiminuirFonteSeNecessario(const QString& texto, QFont fonte, double largura, int minimo) {
    // Qt ignores setPixelSize(0), so with a minimum of zero a text that never fits would stay at
    // one pixel and loop forever.
    if (minimo < 1)
        minimo = 1;
    while (fonte.pixelSize() > minimo && TTela::LarguraTexto(texto, fonte) > largura)
        fonte.setPixelSize(fonte.pixelSize() - 1);
    return fonte;
}

// Spreads the text over the drawn width by asking Justificar for one character more at a time and
// keeping the last result that fits. Counting characters alone would not do, since the width
// depends on the font.
QString TKacNFeDANFCeFortes::EspacejarTextoGrafico(const QString& texto, double largura, const QFont& fonte) {
    // The count starts at the text's length without its '|' marks. This first result is not
    // measured, so a text that is already too wide comes back at that length instead of empty.
    int n = static_cast<int>(QString(texto).remove(u'|').size());
    QString melhor = Justificar(texto, n);
    for (;; ++n) {
        const QString candidato = Justificar(texto, n + 1);
        // The limit on `n` ends the loop even when the measured width stops growing, as it would
        // if Justificar returned the text unchanged.
        if (TTela::LarguraTexto(candidato, fonte) > largura || n > 400)
            break;
        melhor = candidato;
    }
    return melhor;
}

// Builds the page from the layout's current settings on each output, so a margin or width changed
// between two prints takes effect on the next one.
TPaginaRelatorio TKacNFeDANFCeFortes::Pagina(const QString& titulo) const {
    TPaginaRelatorio p;
    // LarguraBobina counts pixels at 96 per inch, about 3.78 per millimetre, while the page wants
    // millimetres: 302 pixels give 79.9 and round to 80. The margins below are passed on without
    // conversion.
    p.LarguraMm = std::round(LarguraBobina / (96.0 / 25.4));
    p.Continua = FormularioContinuo;
    p.MargemEsquerdaMm = MargemEsquerda;
    p.MargemDireitaMm = MargemDireita;
    p.MargemSuperiorMm = MargemSuperior;
    p.MargemInferiorMm = MargemInferior;
    p.Titulo = titulo;
    p.Criador = Sistema;
    return p;
}

// The job title, also used as the page title: the name set by the caller if there is one, else the
// access key with an ending for the kind of report.
QString TKacNFeDANFCeFortes::TituloTrabalho(const TNFe& nfe, TRelatorio tipo) const {
    if (!NomeDocumento().isEmpty())
        return NomeDocumento();
    // Indexed by the numeric value of TRelatorio, so the entries must stay in the order of that
    // enum, and a new report kind needs its ending here or the lookup runs past the array.
    static const char* sufixos[] = {"-nfe.xml", "-cancelado-nfe.xml", "-evento-nfe.xml"};
    return ChaveDoDocumento(nfe) + QString::fromLatin1(sufixos[static_cast<int>(tipo)]);
}

// A name set by the caller wins; otherwise the file is named after the access key. For an event
// the code of its type goes in front, which keeps the receipt from overwriting the PDF of the sale
// with the same key.
QString TKacNFeDANFCeFortes::NomeArquivoPDF(const TNFe& nfe, const TEventoDANFE* evento) {
    QString nome = NomeDocumento();
    if (nome.isEmpty())
        nome = (evento ? TpEventoToStr(evento->InfEvento.tpEvento) : QString()) + ChaveDoDocumento(nfe) +
               QStringLiteral("-nfe.pdf");
    // The ending is added only to a name without any suffix, so "cupom" becomes "cupom.pdf" and
    // "cupom.pdf" stays. The folder is then put in front without a separator, so a non-empty
    // PathPDF() has to end in one.
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".pdf");
    return PathPDF() + nome;
}

// The address stored in the document comes first, since it is the one the note was issued with;
// the component works it out from state, environment and version only when that is empty. Without
// a component the result is empty.
QString TKacNFeDANFCeFortes::UrlConsulta(const TNFe& nfe) {
    if (!nfe.infNFeSupl.urlChave.isEmpty())
        return nfe.infNFeSupl.urlChave;
    if (auto c = KacNFe())
        return c->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
    return {};
}

// Follows the same order as UrlConsulta: the stored code, then the component, then empty. Reusing
// the stored text makes a reprint carry the same QR code as the document itself. DesenharEvento
// relies on the empty result to leave its QR section out.
QString TKacNFeDANFCeFortes::TextoQRCode(const TNFe& nfe) {
    const QString qr = nfe.infNFeSupl.qrCode.trimmed();
    if (!qr.isEmpty())
        return qr;
    if (auto c = KacNFe())
        return c->GetURLQRCode(nfe);
    return {};
}

// The single way out for the print and PDF methods below: they differ only in the report, the
// summary flag and the target. `pdf` false goes to the printer, `pdf` with a stream writes there,
// and `pdf` without one writes a named file. `evento` may be null except for TRelatorio::Evento,
// where it is dereferenced.
void TKacNFeDANFCeFortes::Saida(const TNFe& nfe, TRelatorio tipo, const TEventoDANFE* evento, bool resumo,
                                QIODevice* stream, bool pdf) {
    const TPaginaRelatorio pagina = Pagina(TituloTrabalho(nfe, tipo));
    // The drawing is passed as a callback that holds references to the arguments of this call, so
    // it must not be kept or run after Saida returns. Turning ImprimeItens off has the same effect
    // as asking for the summary.
    auto conteudo = [&](TTela& t) {
        switch (tipo) {
        case TRelatorio::Venda: DesenharVenda(t, nfe, resumo || !ImprimeItens); break;
        case TRelatorio::Cancelamento: DesenharCancelamento(t, nfe, resumo || !ImprimeItens); break;
        case TRelatorio::Evento: DesenharEvento(t, nfe, *evento); break;
        }
    };
    // A file name is worked out only when a file is really written; the printer and stream cases
    // pass an empty one.
    const QString arquivo = pdf && !stream ? NomeArquivoPDF(nfe, evento) : QString();
    EmitirRelatorioGrafico(OpcoesImpressaoGrafica(), pagina, conteudo, {}, pdf, stream, arquivo);
    // Set after the output has returned, so an exception does not leave the path of a file that
    // was not finished.
    if (!arquivo.isEmpty())
        FArquivoPDF = arquivo;
}

// --- Entry points -----------------------------------------------------------------------------

void TKacNFeDANFCeFortes::ImprimirDANFE(const TNFe* nfe) {
    Saida(DocumentoOuPrimeiro(nfe), TRelatorio::Venda, nullptr, false, nullptr, false);
}

void TKacNFeDANFCeFortes::ImprimirDANFEResumido(const TNFe* nfe) {
    Saida(DocumentoOuPrimeiro(nfe), TRelatorio::Venda, nullptr, true, nullptr, false);
}

// Each note passes through Saida and overwrites FArquivoPDF, so the path kept is that of the last
// one written, not a list.
void TKacNFeDANFCeFortes::VariasNotasPDF(bool resumo) {
    ParaCadaNota([&](const TNFe& nota) { Saida(nota, TRelatorio::Venda, nullptr, resumo, nullptr, true); });
}

// A null document means the notes loaded in the component, one after the other, whereas the stream
// version below writes a single document.
void TKacNFeDANFCeFortes::ImprimirDANFEPDF(const TNFe* nfe) {
    if (!nfe) {
        VariasNotasPDF(false);
        return;
    }
    // Cleared before the work starts, so that after a failure the caller finds an empty path and
    // not the file of an earlier print.
    FArquivoPDF.clear();
    Saida(*nfe, TRelatorio::Venda, nullptr, false, nullptr, true);
}

// The PDF goes to the caller's device, which is passed by reference and stays the caller's;
// FArquivoPDF is left untouched because no file is named.
void TKacNFeDANFCeFortes::ImprimirDANFEPDF(QIODevice& destino, const TNFe* nfe) {
    Saida(DocumentoOuPrimeiro(nfe), TRelatorio::Venda, nullptr, false, &destino, true);
}

void TKacNFeDANFCeFortes::ImprimirDANFEResumidoPDF(const TNFe* nfe) {
    if (!nfe) {
        VariasNotasPDF(true);
        return;
    }
    FArquivoPDF.clear();
    Saida(*nfe, TRelatorio::Venda, nullptr, true, nullptr, true);
}

void TKacNFeDANFCeFortes::ImprimirDANFEResumidoPDF(QIODevice& destino, const TNFe* nfe) {
    Saida(DocumentoOuPrimeiro(nfe), TRelatorio::Venda, nullptr, true, &destino, true);
}

void TKacNFeDANFCeFortes::ImprimirDANFECancelado(const TNFe* nfe) {
    Saida(DocumentoOuPrimeiro(nfe), TRelatorio::Cancelamento, nullptr, true, nullptr, false);
}

// Shared by the three event methods. The events come from the component even when the caller
// passes the document, so it must have them loaded; a missing note or an empty event list raises
// an exception instead of printing a blank receipt.
void TKacNFeDANFCeFortes::Eventos(const TNFe* nfe, QIODevice* stream, bool pdf) {
    auto c = KacNFe();
    const TNFe* documento = nfe;
    if (!documento) {
        if (!c)
            throw EKacNFeException(QStringLiteral("Componente KacNFe não atribuído"));
        if (c->QuantidadeNotas() <= 0)
            throw EKacNFeException(QStringLiteral("Nenhuma nota fiscal atribuída para o impresso"));
        documento = &c->Nota(0);
    }
    const std::vector<TEventoDANFE>* eventos = c ? c->EventoNFe() : nullptr;
    if (!eventos || eventos->empty())
        throw EKacNFeException(QStringLiteral("Nenhum evento carregado para ser impresso"));
    const QString chave = ChaveDoDocumento(*documento);
    for (const TEventoDANFE& e : *eventos) {
        // Both keys are compared without their prefix, as the event and the document may write it
        // differently. The check runs event by event just before its output, so the receipts of
        // earlier matching events have already gone out when a later one raises.
        if (RemoverPrefixoChave(e.InfEvento.chNFe) != chave)
            throw EKacNFeException(QStringLiteral("Evento não pertence à NFC-e atribuída"));
        // Cancellation has a report of its own, drawn from the document; the other event types use
        // the general one, which prints the event's request and answer. The event is passed in
        // both cases because the PDF name depends on it.
        const TRelatorio tipo = e.InfEvento.tpEvento == teCancelamento ? TRelatorio::Cancelamento : TRelatorio::Evento;
        Saida(*documento, tipo, &e, tipo == TRelatorio::Cancelamento, stream, pdf);
        // A stream can hold one PDF, and a second one written after it would spoil the first, so
        // only the first event goes there.
        if (stream)
            break;
    }
}

void TKacNFeDANFCeFortes::ImprimirEVENTO(const TNFe* nfe) { Eventos(nfe, nullptr, false); }

void TKacNFeDANFCeFortes::ImprimirEVENTOPDF(const TNFe* nfe) {
    FArquivoPDF.clear();
    Eventos(nfe, nullptr, true);
}

void TKacNFeDANFCeFortes::ImprimirEVENTOPDF(QIODevice& destino, const TNFe* nfe) { Eventos(nfe, &destino, true); }

// --- The sale report -----------------------------------------------------------------------------

void TKacNFeDANFCeFortes::Emitente(TTela& t, const TNFe& nfe) {
    const TEmit& e = nfe.Emit;
    const QImage logo = CarregarLogo(Logo);
    // A size of zero or less means it was not set, and the defaults of 77 by 50 apply to each
    // dimension on its own.
    const int larguraLogo = TamanhoLogoWidth > 0 ? TamanhoLogoWidth : 77;
    const int alturaLogo = TamanhoLogoHeight > 0 ? TamanhoLogoHeight : 50;
    QString endereco = Endereco80(e.EnderEmit);
    if (!e.EnderEmit.fone.isEmpty())
        endereco += QStringLiteral(" Fone: ") + FormatarFone(e.EnderEmit.fone);
    if (!e.IE.isEmpty())
        endereco += QStringLiteral(" I.E.: ") + e.IE;
    // The same text block serves both arrangements: left-aligned beside the logo, centred below it
    // or without one.
    auto textos = [&](TTela& x, Qt::Alignment al) {
        if (ImprimeNomeFantasia)
            x.Texto(e.xFant, FonteRelatorio(kArial, 12, true), al);
        x.Texto(QStringLiteral("CNPJ: ") + FormatarCNPJouCPF(e.CNPJCPF) + u' ' + e.xNome, FonteRelatorio(kArial, 9), al);
        x.Texto(endereco, FonteRelatorio(kArial, 9), al);
    };
    if (ImprimeLogoLateral && !logo.isNull()) {
        // The column is four pixels wider than the logo box to keep the text off the picture, so
        // 81 with the default width.
        t.Lado(
            larguraLogo + 4,
            [&](TTela& x) {
                // The logo is scaled into the box with its proportions kept: a 200 by 100 picture
                // in 77 by 50 is limited by the width and comes out at 77 by 38.
                const QSize s = logo.size().scaled(larguraLogo, alturaLogo, Qt::KeepAspectRatio);
                x.Imagem(logo, s.width(), s.height());
            },
            [&](TTela& x) { textos(x, Qt::AlignLeft); }, alturaLogo);
        return;
    }
    if (!logo.isNull()) {
        // The expanded logo may take the full drawing width but at most twice the configured
        // height, 100 pixels by default, so a square picture does not use up a long piece of
        // paper.
        const QSize s = ExpandeLogoMarca ? logo.size().scaled(static_cast<int>(t.Largura), alturaLogo * 2, Qt::KeepAspectRatio)
                                         : logo.size().scaled(larguraLogo, alturaLogo, Qt::KeepAspectRatio);
        t.Imagem(logo, s.width(), s.height());
    }
    textos(t, Qt::AlignHCenter);
}

// Draws from top to bottom on `t`, so the order of the calls is the order on paper. `resumo`
// leaves out just the item block; totals, payments, key, consumer and QR code are printed either
// way. Model 55 shares this layout with its own titles and totals.
void TKacNFeDANFCeFortes::DesenharVenda(TTela& t, const TNFe& nfe, bool resumo) {
    const QFont normal = FonteRelatorio(kArial, 9);
    const QFont negrito = FonteRelatorio(kArial, 9, true);
    const bool modelo55 = nfe.Ide.modelo == 55;
    const TICMSTot& tot = nfe.Total.ICMSTot;
    const TDecimal zero;
    const bool semProtocolo = nfe.procNFe.nProt.trimmed().isEmpty();
    // Contingency counts only while there is no protocol: a note issued offline and authorised
    // later prints its protocol instead of the pending notice.
    const bool contingencia = nfe.Ide.tpEmis != teNormal && semProtocolo;
    const bool homologacao = nfe.Ide.tpAmb == taHomologacao;
    const QString quebra = CaractereQuebraDeLinha();

    Emitente(t, nfe);
    t.Texto(modelo55 ? QStringLiteral("DANFE Simplificado Tipo 2")
                     : QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA"),
            FonteRelatorio(kArial, 7, true), Qt::AlignHCenter);
    if (nfe.Ide.tpEmis != teNormal || homologacao) {
        if (homologacao) {
            t.Texto(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), negrito, Qt::AlignHCenter);
            t.Texto(QStringLiteral("SEM VALOR FISCAL"), negrito, Qt::AlignHCenter);
        }
        if (contingencia) {
            t.Texto(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), negrito, Qt::AlignHCenter);
            t.Texto(QStringLiteral("Pendente de Autorização"), negrito, Qt::AlignHCenter);
        }
    }

    if (!resumo) {
        t.Texto(EspacejarTextoGrafico(QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total"), t.Largura - 10, negrito),
                negrito);
        for (int i = 0; i < nfe.Det.Count(); ++i) {
            const TProd& p = nfe.Det[i].Prod;
            const QString n = Zeros(p.nItem, 3);
            const QString k = ManterCodigo(p.cEAN, p.cProd);
            const QString q = FormatarQuantidade(p.qCom, false);
            const QString u = p.uCom.trimmed();
            const QString v = FormatarValorUnitario(p.vUnCom);
            const QString total = Dinheiro(p.vProd);
            const QString xProd = p.xProd.trimmed();
            // `modelo` is the whole line with [DesProd] where the description goes, so quantity,
            // unit and price are measured along with it and only the description gives way. The
            // starting 10 characters are not measured and stay even if the line is too wide; the
            // loop stops before 200.
            auto ajustar = [&](const QString& modelo, double largura) {
                // The description grows from 10 characters until the drawn line reaches the width.
                if (largura <= 0)
                    return QString(modelo).replace(QStringLiteral("[DesProd]"), QString());
                QString melhor = QString(modelo).replace(QStringLiteral("[DesProd]"), CompletarDireita(xProd, 10));
                for (int tam = 11; tam < 200; ++tam) {
                    const QString c = QString(modelo).replace(QStringLiteral("[DesProd]"), CompletarDireita(xProd, tam));
                    if (TTela::LarguraTexto(c, FonteLinhaItem) > largura)
                        break;
                    melhor = c;
                }
                return melhor;
            };
            if (ImprimeEmUmaLinha()) {
                t.Texto(ajustar(n + u' ' + k + u' ' + QStringLiteral("[DesProd] ") + q + u' ' + u + QStringLiteral(" X ") +
                                    v + u' ' + total,
                                t.Largura - 40),
                        FonteLinhaItem);
            } else {
                // In two lines the description is cut or padded to fit the first. Otherwise it is
                // printed in full, and this is the only arrangement that adds the item's
                // additional information.
                if (ImprimeEmDuasLinhas())
                    t.Texto(ajustar(n + u' ' + k + u' ' + QStringLiteral("[DesProd]"), t.Largura - 40), FonteLinhaItem);
                else
                    t.Texto(n + u' ' + k + u' ' + xProd + Substituir(ManterinfAdProd(nfe, i), quebra), FonteLinhaItem);
                // Quantity, unit and price share the left 70 per cent and the item total is
                // right-aligned in the rest. On a width of 280 the left column has 196 pixels and
                // its text is spread over 186, so the two do not touch.
                const double largura2 = t.Largura * 0.7;
                t.Linha({{EspacejarTextoGrafico(QStringLiteral("| ") + q + u'|' + u + QStringLiteral(" X ") + v + u'|',
                                                largura2 - 10, FonteLinhaItem),
                          0, 0.7, Qt::AlignLeft},
                         {total, 0.7, 1, Qt::AlignRight}},
                        FonteLinhaItem);
            }
            // The net value appears once per item, after its last adjustment, which is why each
            // step looks at the ones still to come. With a discount of 2.00, freight of 3.00 and
            // no other charges, the discount line prints alone, then the freight line, then the
            // net value with both applied. The flags name the adjustments printed so far.
            if (ImprimeDescAcrescItem) {
                const TDecimal desconto = CalcularValorDescontoItem(nfe, i);
                // Insurance and other expenses are shown as one surcharge, here and in the totals
                // below.
                const TDecimal outros = p.vSeg + p.vOutro;
                if (desconto > zero) {
                    t.Par(QStringLiteral("Desconto"), FormatarMascara(desconto, QStringLiteral("-,0.00")), FonteLinhaItem);
                    if ((p.vFrete + outros).IsZero())
                        t.Par(QStringLiteral("Valor Líquido"), Dinheiro(CalcularValorLiquidoItem(nfe, i, TVLDesconto)),
                              FonteLinhaItem);
                }
                if (p.vFrete > zero) {
                    t.Par(QStringLiteral("Frete"), FormatarMascara(p.vFrete, QStringLiteral("+,0.00")), normal);
                    if (outros.IsZero())
                        t.Par(QStringLiteral("Valor Líquido"),
                              Dinheiro(CalcularValorLiquidoItem(nfe, i, TVLDesconto | TVLFrete)), normal);
                }
                if (outros > zero) {
                    t.Par(QStringLiteral("Acréscimo"), FormatarMascara(outros, QStringLiteral("+,0.00")), FonteLinhaItem);
                    t.Par(QStringLiteral("Valor Líquido"),
                          Dinheiro(CalcularValorLiquidoItem(nfe, i, TVLDesconto | TVLFrete | TVLOutros)), FonteLinhaItem);
                }
            }
        }
        t.Espaco(2);
    }

    t.Par(QStringLiteral("QTD. TOTAL DE ITENS"), Zeros(nfe.Det.Count(), 3), negrito);
    // The gross total of goods and services, before discounts and charges, which follow on lines
    // of their own.
    t.Par(QStringLiteral("VALOR TOTAL R$"), Dinheiro(tot.vProd + nfe.Total.ISSQNtot.vServ), negrito);
    const TDecimal descontos = CalcularValorDescontoTotal(nfe);
    if (descontos > zero)
        t.Par(QStringLiteral("Descontos R$"), u'-' + Dinheiro(descontos), normal);
    if (tot.vFrete > zero)
        t.Par(QStringLiteral("Frete R$"), u'+' + Dinheiro(tot.vFrete), normal);
    if (tot.vSeg + tot.vOutro > zero)
        t.Par(QStringLiteral("Acréscimos R$"), u'+' + Dinheiro(tot.vSeg + tot.vOutro), normal);
    // Model 55 takes the amount to pay from vNFTot, after the CBS, IBS and IS lines, and prints it
    // in every case. The other model uses vNF and prints it only when a charge or discount makes
    // it differ from the total above: a plain sale of 100.00 goes straight on to the payments.
    if (modelo55) {
        t.Par(QStringLiteral("(+) CBS R$"), Dinheiro(nfe.Total.IBSCBSTot.gCBS.vCBS), normal);
        t.Par(QStringLiteral("(+) IBS R$"), Dinheiro(nfe.Total.IBSCBSTot.gIBS.vIBS), normal);
        if (nfe.Total.ISTot.vIS > zero)
            t.Par(QStringLiteral("(+) IS R$"), Dinheiro(nfe.Total.ISTot.vIS), normal);
        t.Par(QStringLiteral("VALOR A PAGAR R$"), Dinheiro(nfe.Total.vNFTot), negrito);
    } else if (tot.vFrete + tot.vSeg + tot.vOutro > zero || tot.vDesc > zero) {
        t.Par(QStringLiteral("VALOR A PAGAR R$"), Dinheiro(tot.vNF), negrito);
    }
    t.Par(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("Valor Pago"), negrito);
    for (const auto& pag : nfe.pag)
        t.Par(ManterDescricaoPagamentos(pag), Dinheiro(pag.vPag), normal);
    const TDecimal troco = Troco(nfe);
    if (troco > zero)
        t.Par(QStringLiteral("Troco R$"), Dinheiro(troco), normal);

    t.Texto(QStringLiteral("Consulte pela Chave de Acesso em"), negrito, Qt::AlignHCenter);
    const QString url = UrlConsulta(nfe);
    // The address has to stay on one line to be readable, so it starts at 13 and shrinks to 5 at
    // the lowest.
    t.Texto(url, DiminuirFonteSeNecessario(url, FonteRelatorio(kArial, 13), t.Largura, 5), Qt::AlignHCenter);
    // A document not yet sent shows a red warning in the place of its access key.
    if (NaoEnviadaParaSefaz(nfe))
        t.Texto(modelo55 ? QStringLiteral("NF-E NÃO ENVIADA PARA SEFAZ") : QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ"),
                negrito, Qt::AlignHCenter, Qt::red);
    else
        t.Texto(FormatarChaveAcesso(ChaveDoDocumento(nfe)), normal, Qt::AlignHCenter);

    QString nome;
    const QString rotulo = RotuloConsumidor(nfe.Dest, &nome);
    const QString enderecoDest = EnderecoConsumidor(nfe.Dest.EnderDest);
    // The copy is named only while there is no protocol. For an NFC-e the text is " Via
    // Consumidor" or " Via Empresa", depending on ViaConsumidor. The leading blank separates it
    // from the issue date it is appended to; the side layout gives it its own line and trims it.
    const QString via = semProtocolo ? QStringLiteral(" Via ") + (ViaConsumidor ? QStringLiteral("Consumidor")
                                                                                 : (modelo55 ? QStringLiteral("do Estabelecimento")
                                                                                             : QStringLiteral("Empresa")))
                                     : QString();
    const QString numero = (modelo55 ? QStringLiteral("NF-e nº ") : QStringLiteral("NFC-e nº ")) + NumeroTexto(nfe);
    const QString serie = QStringLiteral("Série ") + Zeros(nfe.Ide.serie, 3);
    const QString emissao = DataHora(nfe.Ide.dEmi);
    const QImage qr = ImagemQRCode(TextoQRCode(nfe));

    if (!ImprimeQRCodeLateral) {
        t.Texto(rotulo, negrito, Qt::AlignHCenter);
        t.Texto(nome.trimmed(), normal, Qt::AlignHCenter);
        t.Texto(enderecoDest, normal, Qt::AlignHCenter);
        t.Texto(numero + u' ' + serie + u' ' + emissao + via, negrito, Qt::AlignHCenter);
        if (!semProtocolo) {
            t.Texto(QStringLiteral("Protocolo de Autorização: ") + nfe.procNFe.nProt, normal, Qt::AlignHCenter);
            if (nfe.procNFe.dhRecbto.isValid())
                t.Texto(QStringLiteral("Data de Autorização ") + DataHora(nfe.procNFe.dhRecbto), normal, Qt::AlignHCenter);
        }
        if (contingencia) {
            t.Texto(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), negrito, Qt::AlignHCenter);
            t.Texto(QStringLiteral("Pendente de Autorização"), negrito, Qt::AlignHCenter);
        }
    }
    // The cancellation notice belongs to both layouts and sits between the consumer's data and the
    // QR code in this one, above the two columns in the other. That is why ImprimeQRCodeLateral is
    // tested again right after it.
    if (Cancelada)
        t.Texto(modelo55 ? QStringLiteral("NF-e CANCELADA") : QStringLiteral("NFC-e CANCELADA"), negrito, Qt::AlignHCenter);
    if (!ImprimeQRCodeLateral) {
        if (homologacao) {
            t.Texto(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), negrito, Qt::AlignHCenter);
            t.Texto(QStringLiteral("SEM VALOR FISCAL"), negrito, Qt::AlignHCenter);
        }
        t.Texto(nfe.procNFe.xMsg, normal, Qt::AlignHCenter);
        // The QR code takes 55 per cent of the width and at most 150 pixels: a width of 280 would
        // give 154 and is held at 150, one of 200 gives 110.
        const double lado = std::min(t.Largura * 0.55, 150.0);
        t.Imagem(qr, lado, lado);
    } else {
        const QFont f8 = FonteRelatorio(kArial, 8);
        const QFont f8n = FonteRelatorio(kArial, 8, true);
        // The code is 120 pixels wide in a column of 144, so 24 are left as the clear space
        // scanners need around it. Number, series and date get a line each because the column
        // beside it is narrow.
        t.Lado(
            144, [&](TTela& x) { x.Imagem(qr, 120, 120); },
            [&](TTela& x) {
                x.Texto(rotulo, f8n, Qt::AlignHCenter);
                x.Texto(nome.trimmed(), f8n, Qt::AlignHCenter);
                x.Texto(enderecoDest, f8, Qt::AlignHCenter);
                x.Texto(numero + u' ', f8n, Qt::AlignHCenter);
                x.Texto(serie + u' ', f8n, Qt::AlignHCenter);
                x.Texto(emissao, f8n, Qt::AlignHCenter);
                x.Texto(via.trimmed(), f8n, Qt::AlignHCenter);
                if (!semProtocolo) {
                    x.Texto(QStringLiteral("Protocolo de Autorização: ") + nfe.procNFe.nProt, f8n, Qt::AlignHCenter);
                    if (nfe.procNFe.dhRecbto.isValid())
                        x.Texto(QStringLiteral("Data de Autorização ") + DataHora(nfe.procNFe.dhRecbto), f8n,
                                Qt::AlignHCenter);
                }
                if (contingencia) {
                    x.Texto(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), f8n, Qt::AlignHCenter);
                    x.Texto(QStringLiteral("Pendente de Autorização"), f8n, Qt::AlignHCenter);
                }
                if (homologacao) {
                    x.Texto(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), f8n, Qt::AlignHCenter);
                    x.Texto(QStringLiteral("SEM VALOR FISCAL"), f8n, Qt::AlignHCenter);
                    x.Texto(nfe.procNFe.xMsg, f8, Qt::AlignHCenter);
                }
            },
            120);
    }

    // The remarks are collected first and drawn as one text. ImprimeInfContr governs only the
    // taxpayer's named fields; the complementary information and the delivery data depend on being
    // filled in, and the delivery on its street.
    QStringList observacoes;
    if (ImprimeInfContr)
        for (const auto& o : nfe.InfAdic.obsCont)
            observacoes << Substituir(o.xCampo + QStringLiteral(": ") + o.xTexto, quebra);
    if (!nfe.InfAdic.infCpl.isEmpty())
        observacoes << Substituir(nfe.InfAdic.infCpl, quebra);
    const TEntrega& e = nfe.Entrega;
    if (!e.xLgr.isEmpty()) {
        observacoes << QStringLiteral("INFORMAÇÕES SOBRE A ENTREGA");
        if (!e.xNome.isEmpty())
            observacoes << e.xNome;
        observacoes << JuntarEndereco(e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.UF);
    }
    t.Texto(observacoes.join(u'\n'), normal, Qt::AlignHCenter);
    if (ImprimeTributos != trbNenhum) {
        const TDecimal fed = TDecimal::FromCurrency(vTribFed), est = TDecimal::FromCurrency(vTribEst),
                       mun = TDecimal::FromCurrency(vTribMun);
        // The three separate amounts come from this layout's properties, not from the document:
        // 1.50 federal, 2.00 state and 0.00 municipal print a total of 3.50. If all are zero, or
        // the single form was chosen, the document's own vTotTrib is used, and with that at zero
        // no tax line appears.
        if (ImprimeTributos == trbSeparadamente && fed + est + mun > zero)
            t.Texto(QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 Estadual R$ %3 "
                                   "Municipal R$ %4")
                        .arg(Dinheiro(fed + est + mun), Dinheiro(fed), Dinheiro(est), Dinheiro(mun)),
                    normal, Qt::AlignHCenter);
        else if (tot.vTotTrib > zero)
            t.Texto(QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ %1").arg(Dinheiro(tot.vTotTrib)),
                    normal, Qt::AlignHCenter);
    }
    t.Texto((Sistema.isEmpty() ? QStringLiteral("Kestro PDV") : Sistema) + QString(8, u' '),
            FonteRelatorio(kArial, 8, true, true), Qt::AlignRight);
    t.Espaco(EspacoFinal);
}

// --- Cancellation and event reports ----------------------------------------------------------------

void TKacNFeDANFCeFortes::DesenharCancelamento(TTela& t, const TNFe& nfe, bool resumo) {
    // This receipt has no items, totals or payments; it identifies the cancelled document.
    // `resumo` changes nothing but one ruled line.
    const QFont normal = FonteRelatorio(kArial, 9);
    const QFont negrito = FonteRelatorio(kArial, 9, true);
    const TEmit& e = nfe.Emit;
    t.Texto(e.xFant, FonteRelatorio(kArial, 15, true), Qt::AlignHCenter);
    t.Texto(e.xNome, normal, Qt::AlignHCenter);
    QString ids = QStringLiteral("CNPJ:") + e.CNPJCPF;
    if (!e.IE.isEmpty())
        ids += QStringLiteral(" IE:") + e.IE;
    if (!e.IM.isEmpty())
        ids += QStringLiteral(" IM:") + e.IM;
    t.Texto(ids, normal, Qt::AlignHCenter);
    t.Texto(Endereco80(e.EnderEmit), normal, Qt::AlignHCenter);
    t.Regua();
    const QFont titulo = FonteRelatorio(kArial, 11, true);
    t.Texto(QStringLiteral("DANFE NFC-e - Documento Auxiliar"), titulo, Qt::AlignHCenter);
    t.Texto(QStringLiteral("da Nota Fiscal Eletrônica para Consumidor Final"), titulo, Qt::AlignHCenter);
    t.Texto(QStringLiteral("DOCUMENTO CANCELADO"), titulo, Qt::AlignHCenter);
    if (!resumo)
        t.Regua();
    if (!nfe.InfAdic.infCpl.isEmpty()) {
        t.Regua();
        t.Texto(QStringLiteral("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE"), negrito, Qt::AlignHCenter);
        t.Texto(Substituir(nfe.InfAdic.infCpl, CaractereQuebraDeLinha()), normal, Qt::AlignHCenter);
    }
    t.Regua();
    t.Texto(QStringLiteral("CONSUMIDOR"), negrito, Qt::AlignHCenter);
    QString nome;
    QString rotulo = RotuloConsumidor(nfe.Dest, &nome);
    // The shared helper writes the label as the sale report does; only the foreign id is spelled
    // differently here, and the other labels pass through unchanged.
    rotulo.replace(QStringLiteral("Id. Estrangeiro"), QStringLiteral("ID Estrangeiro"));
    t.Texto(nome.isEmpty() ? rotulo : rotulo + u' ' + nome, normal, Qt::AlignHCenter);
    t.Texto(EnderecoConsumidor(nfe.Dest.EnderDest), normal, Qt::AlignHCenter);
    t.Regua();
    // One notice at most: the test environment hides the contingency one. Contingency is judged by
    // the issue type alone, so unlike in the sale report it still appears after the note was
    // authorised.
    if (nfe.Ide.tpAmb == taHomologacao)
        t.Texto(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), negrito, Qt::AlignHCenter);
    else if (nfe.Ide.tpEmis != teNormal)
        t.Texto(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), negrito, Qt::AlignHCenter);
    t.Texto(QStringLiteral("Número ") + NumeroTexto(nfe) + QStringLiteral(" - Série ") + Zeros(nfe.Ide.serie, 3), normal,
            Qt::AlignHCenter);
    // The copy is named here whether or not there is a protocol, unlike in the sale report.
    t.Texto(QStringLiteral("Emissão ") + DataHora(nfe.Ide.dEmi) + QStringLiteral(" - Via ") +
                (ViaConsumidor ? QStringLiteral("Consumidor") : QStringLiteral("Estabelecimento")),
            normal, Qt::AlignHCenter);
    t.Regua();
    const QString consulta = QStringLiteral("Consulte pela Chave de Acesso em ") + UrlConsulta(nfe);
    // The sentence and the address are measured together, so a long address shrinks the whole
    // line.
    t.Texto(consulta, DiminuirFonteSeNecessario(consulta, FonteRelatorio(kArial, 9), t.Largura, 5), Qt::AlignHCenter);
    t.Texto(QStringLiteral("CHAVE DE ACESSO"), negrito, Qt::AlignHCenter);
    // A status of zero means no answer from SEFAZ is recorded for the note, and the warning takes
    // the place of the key.
    if (nfe.procNFe.cStat == 0)
        t.Texto(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ"), negrito, Qt::AlignHCenter, Qt::red);
    else
        t.Texto(FormatarChaveAcesso(ChaveDoDocumento(nfe)), normal, Qt::AlignHCenter);
    if (Cancelada)
        t.Texto(QStringLiteral("NFC-e CANCELADA"), negrito, Qt::AlignHCenter);
    t.Texto(nfe.procNFe.xMsg, normal, Qt::AlignHCenter);
    t.Regua();
    t.Texto(QStringLiteral("Consulta via leitor de QR Code"), normal, Qt::AlignHCenter);
    const double lado = std::min(t.Largura * 0.55, 150.0);
    t.Imagem(ImagemQRCode(TextoQRCode(nfe)), lado, lado);
    t.Texto(QStringLiteral("Protocolo de Autorização: ") + nfe.procNFe.nProt + u' ' + DataHora(nfe.procNFe.dhRecbto),
            FonteRelatorio(kArial, 8, true), Qt::AlignHCenter);
    t.Texto((Sistema.isEmpty() ? QStringLiteral("Kestro PDV") : Sistema) + QString(8, u' '),
            FonteRelatorio(kArial, 8, true, true), Qt::AlignRight);
    t.Espaco(EspacoFinal);
}

// Prints what was asked, from InfEvento, and what SEFAZ answered, from RetInfEvento. The document
// supplies only the model, series, number, key and QR code, so its values and consumer do not
// appear.
void TKacNFeDANFCeFortes::DesenharEvento(TTela& t, const TNFe& nfe, const TEventoDANFE& evento) {
    const QFont normal = FonteRelatorio(kArial, 9);
    const QFont negrito = FonteRelatorio(kArial, 9, true);
    const QFont titulo = FonteRelatorio(kArial, 11, true);
    t.Texto(QStringLiteral("DOCUMENTO AUXILIAR DE EVENTO DA NFC-E"), titulo, Qt::AlignHCenter);
    t.Texto(QStringLiteral("Não possui valor fiscal, simples representação do fato indicado abaixo."), normal,
            Qt::AlignHCenter);
    t.Texto(QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA."), normal, Qt::AlignHCenter);
    t.Regua();
    t.Texto(QStringLiteral("MODELO: %1 SÉRIE: %2 NÚMERO: %3").arg(nfe.Ide.modelo).arg(nfe.Ide.serie).arg(nfe.Ide.nNF),
            normal, Qt::AlignHCenter);
    t.Texto(QStringLiteral("CHAVE DE ACESSO"), negrito, Qt::AlignHCenter);
    t.Texto(FormatarChaveAcesso(ChaveDoDocumento(nfe)), normal, Qt::AlignHCenter);
    const QString qr = TextoQRCode(nfe);
    // Without a code the whole section is left out, its rule and heading included.
    if (!qr.isEmpty()) {
        t.Regua();
        t.Texto(QStringLiteral("CONSULTAR VIA LEITOR DE QR CODE"), negrito, Qt::AlignHCenter);
        const double lado = std::min(t.Largura * 0.55, 150.0);
        t.Imagem(ImagemQRCode(qr), lado, lado);
    }
    const TInfEventoDANFE& i = evento.InfEvento;
    const TRetInfEventoDANFE& r = evento.RetInfEvento;
    t.Regua();
    t.Texto(i.DescricaoTipoEvento, titulo, Qt::AlignHCenter);
    t.Regua();
    // Writes the label in bold and the value on the line below it. The labels are plain char
    // literals with accents, so they go through fromUtf8, and this source has to stay in UTF-8.
    auto par = [&](const char* rotulo, const QString& valor, const QFont& f) {
        t.Texto(QString::fromUtf8(rotulo), negrito);
        t.Texto(valor, f);
    };
    par("TIPO DO EVENTO", i.TipoEvento + QStringLiteral(" - ") + i.DescricaoTipoEvento, normal);
    par("DATA/HORA PEDIDO", DataHora(i.dhEvento), normal);
    // Taken from the answer, not from the document; any value other than production is printed as
    // the test environment.
    par("AMBIENTE", (r.tpAmb == taProducao ? QStringLiteral("1 - PRODUÇÃO") : QStringLiteral("2 - HOMOLOGAÇÃO")), normal);
    par("ÓRGÃO", UFDoCodigo(i.cOrgao), normal);
    par("AUTOR", FormatarCNPJouCPF(i.CNPJ), normal);
    par("SEQUENCIAL ANO", Zeros(i.nSeqEvento, 10), normal);
    par("NÚMERO DO PROTOCOLO", r.nProt, FonteRelatorio(kArial, 12, true));
    par("DATA/HORA DO REGISTRO", DataHora(r.dhRegEvento), normal);
    // The application version is optional in the answer, and the brackets are printed only when it
    // is there.
    par("ÓRGÃO RECEPÇÃO", UFDoCodigo(r.cOrgao) + (r.verAplic.isEmpty() ? QString() : QStringLiteral(" (") + r.verAplic + u')'),
        normal);
    par("SITUAÇÃO DO EVENTO", QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo, normal);
    t.Regua();
    // An empty Sistema falls back to a fixed name on paper, while Pagina passes the empty value on
    // as the creator.
    t.Texto((Sistema.isEmpty() ? QStringLiteral("Kestro PDV") : Sistema) + QString(8, u' '),
            FonteRelatorio(kArial, 8, true, true), Qt::AlignRight);
    t.Espaco(EspacoFinal);
}

} // namespace Kestro::PDV::Impressao
