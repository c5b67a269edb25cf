/*
 * Prints a sales slip that is not a fiscal document, by way of a TNFe filled in from the sale.
 * ImprimirVendaRetaguarda fills the note first, then gathers the payment names and only then
 * prints, so an exception while filling comes before this code touches the printer buffer.
 * Imprimir clears the buffer, adds heading, items, totals, payments and footer in that order and
 * sends them together. The sections take their data from the note, except for the payment names,
 * which come in a separate list matched to the payments by position.
 */
#include "printing/fiscal/ImpressoNFeNaoFiscal.h"

#include <memory>

#include "nfce/emission/assembly/MontagemNFCe.h"
#include "printing/ImpressoraTexto.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/FormatacaoDANFE.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;
using namespace Impressao;
using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;

namespace {

const QString NaoFiscal = QStringLiteral("</ce><c><e>NAO E DOCUMENTO FISCAL</e>");

TDecimal Valor(Kestro::Currency v) { return TDecimal::FromCurrency(v); }

// A data field in tag text: no "<" or ">", so it can never be taken for a
// tag (a product named "</abre_gaveta>" must not open the drawer).
QString SemTags(QString texto) {
    // Apply this to the data before joining it with the tags of the layout, or those would lose
    // their brackets too. "</abre_gaveta>" becomes the plain text "/abre_gaveta".
    texto.remove(u'<');
    texto.remove(u'>');
    return texto;
}

QString Linha(int w, QChar c) { return QString(w, c); }

} // namespace

TImpressoNFeNaoFiscal::TImpressoNFeNaoFiscal(QStringList descricoesPagamento, const TNFe& nfe,
                                             TKacPosPrinter& impressora)
    : FPosPrinter(impressora), FNFeAtual(nfe), FDescricoesPagamento(std::move(descricoesPagamento)) {}

// Adds to the note and its totals without clearing them, so it expects a freshly created note.
void TImpressoNFeNaoFiscal::MontarComprovanteRetaguarda(TNFe& nota, const TDadosVenda& dados,
                                                        const Infraestrutura::TEmitenteNFCe& emitente,
                                                        int numeroCupom) {
    PreencherEmitenteNFCe(nota, emitente);
    TICMSTot& t = nota.Total.ICMSTot;
    for (const Vendas::TItemVenda& item : dados.Itens) {
        // Cancelled items are neither printed nor counted in the totals.
        if (item.Cancelado) continue;
        TDetCollectionItem& det = nota.Det.New();
        // New has already added the entry, so Count is its number starting at 1. With the second
        // of three items cancelled, the others get 1 and 2, without a gap.
        det.Prod.nItem = nota.Det.Count();
        det.Prod.cProd = item.Codigo;
        det.Prod.xProd = item.Descricao;
        det.Prod.uCom = item.Unidade;
        det.Prod.qCom = Valor(item.Quantidade);
        det.Prod.vUnCom = Valor(item.Unitario);
        det.Prod.vProd = Valor(item.Bruto());
        // The gross value, the discount and the surcharge are summed apart, because Totais prints
        // each on a line of its own.
        t.vProd += det.Prod.vProd;
        t.vDesc += Valor(item.DescontoTotal());
        t.vOutro += Valor(item.AcrescimoTotal());
    }
    // The total and the change come from TVenda, so the slip shows the sale's own results instead
    // of a sum worked out again from the lines above.
    const Vendas::TVenda venda(dados);
    t.vNF = Valor(venda.Total());
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos) {
        // DescricoesFinalizadoras uses the same filter and order. The two loops have to stay
        // alike, or names would be printed beside the wrong amounts.
        if (p.Estado != TEstadoPagamento::epAprovado) continue;
        TpagCollectionItem& pag = nota.pag.New();
        pag.vPag = Valor(p.Valor);
        switch (p.Meio) {
        case TMeioPagamentoVenda::mpDinheiro: pag.tPag = fpDinheiro; break;
        case TMeioPagamentoVenda::mpPixManual: pag.tPag = fpPagamentoInstantaneoEstatico; break;
        // Both card routes are recorded as "other" with their own text, and Pagamentos hands that
        // text on when it has no name from the list.
        case TMeioPagamentoVenda::mpSiTef:
        case TMeioPagamentoVenda::mpPOS:
            pag.tPag = fpOutro;
            pag.xPag = QStringLiteral("Cartao");
            break;
        case TMeioPagamentoVenda::mpCheque: pag.tPag = fpCheque; break;
        case TMeioPagamentoVenda::mpAlimentacao: pag.tPag = fpValeAlimentacao; break;
        case TMeioPagamentoVenda::mpCrediario: pag.tPag = fpCreditoLoja; break;
        case TMeioPagamentoVenda::mpCreditoManual:
            pag.tPag = fpCartaoCredito;
            // Manual card entries are marked as not integrated, unlike the card routes above,
            // which set no such mark.
            pag.tpIntegra = tiPagNaoIntegrado;
            break;
        case TMeioPagamentoVenda::mpDebitoManual:
            pag.tPag = fpCartaoDebito;
            pag.tpIntegra = tiPagNaoIntegrado;
            break;
        case TMeioPagamentoVenda::mpOutros: pag.tPag = fpOutro; break;
        }
    }
    nota.pag.vTroco = Valor(venda.Troco());

    const QString criada = dados.CriadaEm.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (dados.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal) {
        // A non-fiscal sale needs a positive coupon number. Zero or less stops here, before
        // anything is added to the printer buffer.
        if (numeroCupom <= 0) throw Vendas::EVenda(QStringLiteral("Numero do cupom nao fiscal nao encontrado"));
        // The semicolons separate lines: Rodape turns each into a line break, so date, "Cupom: 12"
        // and "Terminal: 3" come out as three lines.
        nota.InfAdic.infCpl = criada + QStringLiteral(";Cupom: ") + QString::number(numeroCupom) +
                              QStringLiteral(";Terminal: ") + QString::number(dados.Terminal);
        if (dados.Estado == Vendas::TEstadoVenda::evCancelada)
            nota.InfAdic.infCpl += QStringLiteral(";VENDA CANCELADA");
    } else {
        nota.InfAdic.infCpl =
            criada + QStringLiteral(";Venda: ") + dados.ID + QStringLiteral(";Emissao fiscal pela retaguarda");
    }
}

QStringList TImpressoNFeNaoFiscal::DescricoesFinalizadoras(const TDadosVenda& dados,
                                                           const TConsultarFinalizadora& consultar) {
    QStringList descricoes;
    // For other sales the list stays empty, and Pagamentos then describes each payment from its
    // type.
    if (dados.Finalidade != Vendas::TFinalidadeVenda::fvNaoFiscal) return descricoes;
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Estado != TEstadoPagamento::epAprovado) continue;
        QString d = consultar ? LimparTextoComprovante(consultar(p.IDFinalizadora).trimmed()) : QString();
        // Every approved payment must add exactly one entry, even without a lookup or with a blank
        // name, to keep the positions aligned. Number 7 then appears as "Finalizadora 7".
        if (d.isEmpty()) d = QStringLiteral("Finalizadora ") + QString::number(p.IDFinalizadora);
        descricoes << d;
    }
    return descricoes;
}

void TImpressoNFeNaoFiscal::ImprimirVendaRetaguarda(const TDadosVenda& dados,
                                                    const Infraestrutura::TEmitenteNFCe& emitente,
                                                    TKacPosPrinter& impressora, int numeroCupom,
                                                    const TConsultarFinalizadora& consultarFinalizadora) {
    // The note lives until this function ends, so it is still there while Imprimir reads it.
    const auto nota = std::make_unique<TNFe>();
    MontarComprovanteRetaguarda(*nota, dados, emitente, numeroCupom);
    TImpressoNFeNaoFiscal impresso(DescricoesFinalizadoras(dados, consultarFinalizadora), *nota, impressora);
    impresso.Imprimir();
}

void TImpressoNFeNaoFiscal::Imprimir() {
    // The width in columns of the condensed font, passed to each section so that rules, columns
    // and wrapped text share the same measure.
    const int w = FPosPrinter.ColunasFonteCondensada();
    // Drops text left in the buffer by an earlier job, which would otherwise be printed at the top
    // of this slip.
    FPosPrinter.BufferClear();
    Cabecalho(w);
    Itens(w);
    Totais(w);
    Pagamentos(w);
    Rodape(w);
    FPosPrinter.Imprimir({}, false, true, true, 1);
}

void TImpressoNFeNaoFiscal::Cabecalho(int w) {
    const TEmit& e = FNFeAtual.Emit;
    const TenderEmit& end = e.EnderEmit;
    TKacPosPrinter& p = FPosPrinter;
    p.BufferAdd(QStringLiteral("</zera>"));
    p.BufferAdd(QStringLiteral("</ce><c><n>") + SemTags(e.xFant) + QStringLiteral("</n>"));
    // Only the data passes through SemTags. The tags around the name are added afterwards and have
    // to survive.
    p.BufferAdd(QStringLiteral("</ce><c>") +
                Quebrar(QStringLiteral("CNPJ: ") + FormatarCNPJ(e.CNPJCPF) + QStringLiteral(" <n>") + SemTags(e.xNome) +
                            QStringLiteral("</n>"),
                        w));
    // The address has no tags of its own inside, so it can be cleaned in one go after joining.
    // Each part is trimmed first, yet an empty complement still leaves its separating space.
    p.BufferAdd(QStringLiteral("</ce><c>") +
                Quebrar(SemTags(end.xLgr.trimmed() + QStringLiteral(", ") + end.nro.trimmed() + u' ' +
                                end.xCpl.trimmed() + u' ' + end.xBairro.trimmed() + u' ' + end.xMun.trimmed() + u'-' +
                                end.UF.trimmed() + u' ' + FormatarCEP(end.CEP)),
                        w));
    // Without a phone number the state registration stands alone, so no empty "Fone:" label is
    // printed.
    if (end.fone.trimmed().isEmpty())
        p.BufferAdd(QStringLiteral("</ce></fn><c>I.E.: ") + SemTags(e.IE));
    else
        p.BufferAdd(QStringLiteral("</ce></fn><c>") + Quebrar(QStringLiteral("Fone:<n>") + FormatarFone(end.fone) +
                                                                  QStringLiteral("</n> I.E.:") + SemTags(e.IE),
                                                              w));
    p.BufferAdd(Linha(w, u'='));
    p.BufferAdd(QStringLiteral("</ce><c><n>COMPROVANTE DE VENDA</n>"));
    p.BufferAdd(NaoFiscal);
    p.BufferAdd(Linha(w, u'='));
}

void TImpressoNFeNaoFiscal::Itens(int w) {
    TKacPosPrinter& p = FPosPrinter;
    p.BufferAdd(QStringLiteral("<c>") +
                Justificar(QStringLiteral("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total"), w));
    // Holds the place of the description until the length of everything else on the line is known.
    const QString marcador = QStringLiteral("[DesProd]");
    for (int i = 0; i < FNFeAtual.Det.Count(); ++i) {
        const TProd& prod = FNFeAtual.Det[i].Prod;
        const QString codigo = SemTags(prod.cProd);
        QString linha = Zeros(prod.nItem, 3) + u' ' + codigo + u' ' + marcador + u' ' +
                        prod.qCom.TextoInvariante().replace(u'.', u',') + u' ' + SemTags(prod.uCom.trimmed()) +
                        QStringLiteral(" X ") + Dinheiro(prod.vUnCom) + u' ' + Dinheiro(prod.vProd);
        QString descricao = SemTags(prod.xProd);
        QString resto;
        // Only the first line of a description fits the column. "Camisa\r\nAzul" gives "Camisa"
        // for the column and "Azul" for the line below.
        if (const qsizetype quebra = descricao.indexOf(QStringLiteral("\r\n")); quebra >= 0) {
            resto = descricao.mid(quebra + 2);
            descricao = descricao.left(quebra);
        }
        // The description gets what the other fields leave free. With w = 64 and a line of 45
        // characters including the 9 of the marker, that is 64 - 45 + 9 = 28. Long codes or
        // amounts could make it negative, so it stops at 0.
        const int largura = std::max(0, w - int(linha.size()) + int(marcador.size()));
        // Has to be found before the marker is replaced, since the position also indents the
        // continuation. After "001 789 " it is 8, so the second line starts below the description.
        const qsizetype coluna = linha.indexOf(marcador);
        linha.replace(coluna, marcador.size(), CompletarDireita(descricao, largura));
        if (!resto.isEmpty()) linha += u'\n' + QString(coluna, u' ') + resto;
        p.BufferAdd(QStringLiteral("</ae><c>") + linha);
    }
    p.BufferAdd(Linha(w, u'='));
}

void TImpressoNFeNaoFiscal::Totais(int w) {
    TKacPosPrinter& p = FPosPrinter;
    const TICMSTot& t = FNFeAtual.Total.ICMSTot;
    p.BufferAdd(QStringLiteral("<c>") +
                Justificar(QStringLiteral("Qtde. total de itens|") + Zeros(FNFeAtual.Det.Count(), 3), w));
    // Adds the service total to the product total. This is the value before the discount and
    // surcharge lines that follow.
    p.BufferAdd(QStringLiteral("<c>") +
                Justificar(QStringLiteral("Valor total R$|") + Dinheiro(t.vProd + FNFeAtual.Total.ISSQNtot.vServ), w));
    // Discount and surcharge lines appear only when there is an amount, and their sign is part of
    // the format mask.
    if (t.vDesc > TDecimal())
        p.BufferAdd(QStringLiteral("<c>") +
                    Justificar(QStringLiteral("Desconto|") + FormatarMascara(t.vDesc, QStringLiteral("-,0.00")), w));
    if (t.vOutro + t.vSeg > TDecimal())
        p.BufferAdd(
            QStringLiteral("<c>") +
            Justificar(QStringLiteral("Acréscimo|") + FormatarMascara(t.vOutro + t.vSeg, QStringLiteral("+,0.00")), w));
    // Taken from the note as stored, not computed from the lines above it.
    p.BufferAdd(QStringLiteral("<c>") + Justificar(QStringLiteral("Valor a Pagar R$|") + Dinheiro(t.vNF), w));
}

void TImpressoNFeNaoFiscal::Pagamentos(int w) {
    TKacPosPrinter& p = FPosPrinter;
    p.BufferAdd(QStringLiteral("<c>") + Justificar(QStringLiteral("FORMA DE PAGAMENTO | VALOR PAGO R$"), w));
    for (int i = 0; i < FNFeAtual.pag.Count(); ++i) {
        const TpagCollectionItem& pag = FNFeAtual.pag[i];
        // A name from the list wins over the one derived from the payment type. The index check
        // covers an empty or shorter list.
        const QString descricao =
            i < FDescricoesPagamento.size() ? FDescricoesPagamento[i] : FormaPagamentoToDescricao(pag.tPag, pag.xPag);
        p.BufferAdd(QStringLiteral("<c>") + Justificar(descricao + u'|' + Dinheiro(pag.vPag), w));
    }
    if (FNFeAtual.pag.vTroco > TDecimal())
        p.BufferAdd(QStringLiteral("<c>") +
                    Justificar(QStringLiteral("Troco R$|") + Dinheiro(FNFeAtual.pag.vTroco), w));
}

void TImpressoNFeNaoFiscal::Rodape(int w) {
    TKacPosPrinter& p = FPosPrinter;
    p.BufferAdd(QString());
    p.BufferAdd(Linha(w, u'='));
    p.BufferAdd(NaoFiscal);
    p.BufferAdd(Linha(w, u'='));
    const QString informacoes = FNFeAtual.InfAdic.infCpl;
    if (!informacoes.trimmed().isEmpty()) {
        p.BufferAdd(QString());
        // Works on a copy, because replace changes the string in place and `informacoes` is
        // constant.
        p.BufferAdd(QStringLiteral("<c>") + QString(informacoes).replace(u';', u'\n'));
        p.BufferAdd(Linha(w, u'-'));
    }
    p.BufferAdd(QStringLiteral("</corte>"));
}

} // namespace Kestro::PDV::Fiscal
