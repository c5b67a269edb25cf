/*
 * Builds a complete NFC-e in the component from a concluded sale and refuses it when the fiscal
 * total differs from the sale's. MontarNFCe drives the work: it empties the component, checks the
 * sale, then fills identification, issuer, consumer, items, totals and payments. Totals are
 * computed from the filled items, and the comparison with the sale reads those totals, so that
 * order must hold. A failure once the note exists empties the component again, so no half-built
 * note stays there. ConferirTotalFiscalDaVenda runs the issuer, item and total steps on a
 * temporary document to make the same comparison without a component.
 */
#include "nfce/emission/assembly/MontagemNFCe.h"

#include <limits>

#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/emission/assembly/ArredondamentoFiscal.h"
#include "nfce/emission/assembly/ImpostosIBSCBS.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;
using Vendas::EVenda;
using Vendas::TItemVenda;
using Vendas::TMeioPagamentoVenda;
using Vendas::TVenda;

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EArgumentException(texto); }

// The same class with the item's prefix in front of the message.
template <typename E>
void RelancarSeFor(const std::exception& e, const QString& mensagem) {
    // The cast also matches classes derived from E, which then leave as E. Without a match the
    // function returns, and the caller tries the next class.
    if (dynamic_cast<const E*>(&e))
        throw E(mensagem);
}

// Keeps the exception class, so callers can still tell the cases apart, and adds which product
// failed. The first match wins, so a derived class must be listed before its base or it would
// leave as the base. A class that matches none of them becomes a plain Exception.
[[noreturn]] void RelancarDoItem(const std::exception& e, const TItemVenda& item) {
    // Description and message go into one arg call, which replaces both in a single pass, so a
    // "%3" inside a product description is not taken for a marker.
    const QString m = QStringLiteral("Produto %1 - %2: %3").arg(item.IDProduto).arg(item.Descricao, MensagemExcecao(e));
    RelancarSeFor<ERegraRTCVigenteNaoEncontrada>(e, m);
    RelancarSeFor<EDatabaseError>(e, m);
    RelancarSeFor<Vendas::EProcessamentoPagamento>(e, m);
    RelancarSeFor<EVenda>(e, m);
    RelancarSeFor<Vendas::EValorVenda>(e, m);
    RelancarSeFor<EArgumentNilException>(e, m);
    RelancarSeFor<EArgumentException>(e, m);
    RelancarSeFor<EConvertError>(e, m);
    RelancarSeFor<EInvalidOpException>(e, m);
    RelancarSeFor<EEstouroDecimal>(e, m);
    RelancarSeFor<EEstouroMonetario>(e, m);
    throw Kestro::Exception(m);
}

// The first character of the CST is the origin and the next two are the situation: "060" gives
// "60". PreencherItemNFCe reads the origin from the same text.
QString SituacaoICMS(const TProdutoFiscalNFCe& p) { return p.CST.mid(1, 2); }
bool SubstituicaoTributaria(const QString& situacao) { return situacao == u"60" || situacao == u"61"; }

void PreencherItensNFCe(TNFe& nfe, const Vendas::TDadosVenda& venda, int crt, const QDateTime& dataFiscal) {
    const QDate dia = dataFiscal.date();
    for (const TItemVenda& itemVenda : venda.Itens) {
        // Cancelled items are skipped before numbering, so the numbers have no gaps: with the
        // second of three items cancelled, the others become 1 and 2.
        if (itemVenda.Cancelado)
            continue;
        try {
            // Tax data come from the snapshot kept in the sale item. Parsing is inside the try, so
            // a bad snapshot is also reported with its product.
            const TProdutoFiscalNFCe produto = TProdutoFiscalNFCe::DeJSON(itemVenda.DadosFiscais);
            const TRegraRTC& regra = produto.RegraRTC;
            // Compares days, not instants, with both ends included: a rule is still good late on
            // its last day. Only rules of origin "R" are checked.
            if (regra.Origem == u"R" && (dia < regra.Inicio.date() || (regra.TemFim && dia > regra.Fim.date())))
                Recusar(QStringLiteral("Regra RTC da venda fora da vigencia na data fiscal."));
            TDetCollectionItem& item = nfe.Det.New();
            item.Prod.nItem = nfe.Det.Count();
            // Regimes 1 and 4 take the Simples branch, and 4 also gets the MEI limits; 2 and 3
            // follow the normal ICMS branch.
            PreencherItemNFCe(item, itemVenda, produto, crt == 1 || crt == 4, crt == 4, dataFiscal);
        } catch (const std::exception& e) {
            RelancarDoItem(e, itemVenda);
        }
    }
    // Reached when the sale has no items or only cancelled ones. It is outside the loop, so the
    // message names no product.
    if (nfe.Det.Count() == 0)
        Recusar(QStringLiteral("NFC-e sem itens ativos"));
}

// PIS or COFINS of an item: CST "07" when the register has none, no rate
// for the exempt CSTs 04 to 09, and the value only with a rate.
struct TContribuicao {
    QString CST;
    TDecimal Percentual, Base, Valor;
};

// Example: CST "01" at 1.65 on 90.00 is exactly 1.485, stored as 1.48 by the even-digit rule. With
// CST "06", or a rate of zero or less, only the CST is returned, and rate, base and value all stay
// zero. A CST that is not a number is never exempt, so the rate alone decides.
TContribuicao Contribuicao(const QString& cstCadastro, Currency aliquota, Currency base) {
    TContribuicao c;
    c.CST = cstCadastro.trimmed().isEmpty() ? QStringLiteral("07") : cstCadastro.trimmed();
    bool numero = false;
    const int n = c.CST.toInt(&numero);
    if ((numero && n >= 4 && n <= 9) || aliquota <= Currency())
        return c;
    c.Percentual = Dec(aliquota);
    c.Base = Dec(base);
    c.Valor = Dec(PercentualNBR(base, aliquota));
    return c;
}

// Only for codes written in this source, where an unknown one is a programming error. Codes that
// come from data need the refusal made in PreencherCartao.
TTipoPagamento TipoPagamento(const char* codigo) {
    bool ok = false;
    const TTipoPagamento t = StrToFormaPagamento(ok, QString::fromLatin1(codigo));
    Q_ASSERT(ok);
    return t;
}

void PreencherCartao(TpagCollectionItem& pag, const Vendas::TPagamentoVenda& p, const TDadosEmissaoNFCe& dados) {
    const TDadosCartaoNFCe* cartao = nullptr;
    // The loop goes on after a match so that a second record for the same payment is refused
    // instead of ignored. Exactly one record must exist.
    for (const auto& c : dados.Cartoes) {
        if (c.IDPagamento != p.ID)
            continue;
        if (cartao)
            Recusar(QStringLiteral("Dados fiscais de pagamento duplicados"));
        cartao = &c;
    }
    if (!cartao)
        Recusar(QStringLiteral("Dados fiscais do pagamento ausentes"));
    bool ok = false;
    const TTipoPagamento tipo = StrToFormaPagamento(ok, cartao->TipoFiscal);
    if (!ok)
        Recusar(QStringLiteral("Tipo fiscal de pagamento invalido"));
    static const QStringList eletronicos{QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("10"),
                                         QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                                         QStringLiteral("15"), QStringLiteral("17"), QStringLiteral("18")};
    // Compares the code converted back from the enum, so the list is matched against the type that
    // will be written.
    if (!eletronicos.contains(FormaPagamentoToStr(tipo)))
        Recusar(QStringLiteral("Tipo fiscal nao permite grupo de pagamentos eletronicos"));
    pag.tPag = tipo;
    pag.tpIntegra = cartao->Integrado ? tiPagIntegrado : tiPagNaoIntegrado;
    // The brand is optional: an empty one leaves the field at its default, while an unknown one is
    // refused.
    if (!cartao->Bandeira.isEmpty()) {
        pag.tBand = StrToBandeiraCartao(ok, cartao->Bandeira);
        if (!ok)
            Recusar(QStringLiteral("Bandeira de cartao invalida"));
    }
    // For SiTef and POS payments, PreencherPagamentosNFCe later compares this value with the
    // intermediary's and fills it when empty.
    pag.CNPJ = cartao->CNPJAdquirente;
    pag.cAut = cartao->Autorizacao;
}

} // namespace

// Refuses a count that does not fit instead of cutting it: 2147483648 raises, 2147483647 passes.
int ContagemParaInteiro(int64_t contagem) {
    if (contagem < std::numeric_limits<int>::min() || contagem > std::numeric_limits<int>::max())
        throw EArgumentException(QStringLiteral("Contagem fora do limite inteiro"));
    return int(contagem);
}

void PreencherEmitenteNFCe(TNFe& nfe, const TEmitenteNFCe& e) {
    TEmit& g = nfe.Emit;
    g.CNPJCPF = e.CNPJ;
    g.IE = e.IE;
    g.xNome = e.RazaoSocial;
    g.xFant = e.Fantasia;
    TenderEmit& end = g.EnderEmit;
    end.fone = e.Telefone;
    end.CEP = e.CEP;
    end.xLgr = e.Logradouro;
    end.nro = e.Numero;
    end.xCpl = e.Complemento;
    end.xBairro = e.Bairro;
    end.cMun = e.CodigoMunicipio;
    end.xMun = e.Municipio;
    end.UF = e.UF;
    end.cPais = 1058;
    end.xPais = QStringLiteral("BRASIL");
    // Mapped case by case, so a regime outside 1 to 4 is refused and does not become an undefined
    // enum value.
    switch (e.CRT) {
    case 1: g.CRT = crtSimplesNacional; break;
    case 2: g.CRT = crtSimplesExcessoReceita; break;
    case 3: g.CRT = crtRegimeNormal; break;
    case 4: g.CRT = crtMEI; break;
    default: Recusar(QStringLiteral("CRT nao suportado"));
    }
}

// Works in stages that feed each other: product values, ICMS, PIS and COFINS, taxable unit, then
// IBS and CBS, and last the fuel group. The caller has already added the item to the document, so
// after an exception the whole document must be dropped.
void PreencherItemNFCe(TDetCollectionItem& item, const TItemVenda& v, const TProdutoFiscalNFCe& p, bool simples,
                       bool mei, const QDateTime& dataFiscal) {
    if (v.Cancelado)
        Recusar(QStringLiteral("Item cancelado nao compoe NFC-e"));
    if (Vendas::AliquotaDeServico(v.AliquotaTipo))
        throw EVenda(QStringLiteral("Item de servico nao compoe NFC-e"));
    // Guards against taxing one product with the snapshot of another.
    if (p.IDProduto != v.IDProduto)
        Recusar(QStringLiteral("Retrato fiscal pertence a outro produto"));
    if (mei) {
        // A blank CSOSN counts as 102 in this check. The CFOP below has no such default, so a
        // blank one is refused.
        const QString csosn = p.CSOSN.trimmed().isEmpty() ? QStringLiteral("102") : p.CSOSN.trimmed();
        if (csosn != u"102" && csosn != u"300")
            Recusar(QStringLiteral("MEI: produto %1 (%2) usa CSOSN %3; NFC-e aceita somente 102 ou 300.")
                        .arg(p.IDProduto)
                        .arg(v.Descricao, csosn));
        if (p.CFOP.trimmed() != u"5102")
            Recusar(QStringLiteral("MEI: produto %1 (%2) usa CFOP %3; NFC-e aceita somente 5102.")
                        .arg(p.IDProduto)
                        .arg(v.Descricao, p.CFOP.trimmed()));
    }

    TProd& prod = item.Prod;
    prod.cProd = QString::number(v.IDProduto);
    prod.xProd = v.Descricao;
    prod.uCom = v.Unidade;
    prod.qCom = Dec(v.Quantidade);
    prod.vUnCom = Dec(v.Unitario);
    // The gross value goes here, with discount and surcharge in their own fields, because
    // CalcularTotaisNFCe applies them to reach vNF. A net value here would count the discount
    // twice.
    prod.vProd = Dec(v.Bruto());
    prod.vDesc = Dec(v.DescontoTotal());
    prod.vOutro = Dec(v.AcrescimoTotal());
    prod.CEST = p.CEST;
    prod.NCM = p.NCM;
    prod.CFOP = p.CFOP;

    TICMS& icms = item.Imposto.ICMS;
    const QString situacao = SituacaoICMS(p);
    icms.orig = StrToOrig(p.CST.left(1));
    if (!simples) {
        icms.vBC = Dec(v.Total());
        icms.pICMS = Dec(p.AliquotaICMS);
        icms.vICMS = Dec(PercentualNBR(v.Total(), p.AliquotaICMS));
        icms.modBC = dbiValorOperacao;
        icms.CST = StrToCSTICMS(situacao);
        // Only cst00 keeps the base, rate and value computed above. The reset matters beyond the
        // ICMS group, since the IBS/CBS step subtracts vICMS from its base.
        if (icms.CST != cst00) {
            icms.pRedBC = icms.vBC = icms.pICMS = icms.vICMS = TDecimal();
        }
    } else {
        // The product's own CSOSN wins; without one the ICMS situation decides: CST "060" gives
        // "500" and "000" gives "102".
        const QString csosn = !p.CSOSN.isEmpty()
                                  ? p.CSOSN
                                  : (SubstituicaoTributaria(situacao) ? QStringLiteral("500") : QStringLiteral("102"));
        icms.CSOSN = StrToCSOSNIcms(csosn);
    }

    // PIS and COFINS on the item's own value: tying them to the ICMS base
    // would drop them for goods under tax substitution or Simples Nacional.
    const TContribuicao pis = Contribuicao(p.PISCST, p.AliquotaPIS, v.Total());
    TPIS& gPIS = item.Imposto.PIS;
    gPIS.CST = StrToCSTPIS(pis.CST);
    gPIS.pPIS = pis.Percentual;
    gPIS.vBC = pis.Base;
    gPIS.vPIS = pis.Valor;
    const TContribuicao cofins = Contribuicao(p.COFINSCST, p.AliquotaCOFINS, v.Total());
    TCOFINS& gCOFINS = item.Imposto.COFINS;
    gCOFINS.CST = StrToCSTCOFINS(cofins.CST);
    gCOFINS.pCOFINS = cofins.Percentual;
    gCOFINS.vBC = cofins.Base;
    gCOFINS.vCOFINS = cofins.Valor;

    prod.cEAN = p.EAN;
    // A code that fails the prefix check is cleared, not refused, so it ends as "SEM GTIN" just
    // like a missing one.
    if (!prod.cEAN.isEmpty() && !ValidarPrefixoGTIN(prod.cEAN))
        prod.cEAN.clear();
    if (prod.cEAN.isEmpty())
        prod.cEAN = QStringLiteral("SEM GTIN");
    // The taxable fields start as copies of the commercial ones, and the product then overrides
    // each on its own. This must come after the "SEM GTIN" step so the copy is not left empty.
    prod.cEANTrib = prod.cEAN;
    prod.uTrib = prod.uCom;
    prod.qTrib = prod.qCom;
    prod.vUnTrib = prod.vUnCom;
    if (!p.GTINTrib.isEmpty())
        prod.cEANTrib = p.GTINTrib;
    if (!p.UnidadeTrib.isEmpty())
        prod.uTrib = p.UnidadeTrib;
    // The quantity is multiplied and the price divided by the same factor, so the amount stays the
    // same but for rounding: 2 at 110.00 with multiplier 13 become 26 at 8.4615384615. Without a
    // positive multiplier the copies stand, and DividirDecimal, which refuses a divisor of zero or
    // less, is not called.
    if (p.MultiplicadorTrib > Currency()) {
        prod.qTrib = TValorExato::De(v.Quantidade).Vezes(p.MultiplicadorTrib).Decimal(4);
        prod.vUnTrib = DividirDecimal(v.Unitario, p.MultiplicadorTrib, 10);
    }

    // Must stay after the stages above: a tax filled later would not be taken out of the IBS/CBS
    // base, and the monophasic path needs the final taxable unit and quantity.
    PreencherIBSCBSItem(item, p, dataFiscal);

    if (p.CodigoANP > 0) {
        TComb& comb = prod.comb;
        comb.cProdANP = p.CodigoANP;
        comb.descANP = p.DescricaoANP;
        comb.UFcons = p.UFConsumo;
        if (p.CodigoANP == CodigoANPGLP) {
            // An exact comparison with four decimals: three shares of 33.3333 add up to 99.9999
            // and are refused.
            if (p.PercentualGLP + p.PercentualGNn + p.PercentualGNi != Currency::FromInt(100))
                Recusar(QStringLiteral("Percentuais GLP/GN devem somar 100"));
            if (p.ValorPartida <= Currency())
                Recusar(QStringLiteral("Valor de partida GLP invalido"));
            comb.pGLP = Dec(p.PercentualGLP);
            comb.pGNn = Dec(p.PercentualGNn);
            comb.pGNi = Dec(p.PercentualGNi);
            comb.vPart = Dec(p.ValorPartida);
            // Uses the taxable quantity, with the multiplier already applied, and keeps four
            // decimals: 26 at 1.2571 give 32.6846. CalcularTotaisNFCe does not add this value to
            // any total.
            if (p.AdRemICMS > Currency() && icms.CST == cst61) {
                icms.qBCMonoRet = prod.qTrib;
                icms.adRemICMSRet = Dec(p.AdRemICMS);
                icms.vICMSMonoRet = TValorExato::De(Moeda(prod.qTrib)).Vezes(p.AdRemICMS).Decimal(4);
            }
        }
    }
}

void ConferirTotalNFCe(const TNFe& nfe, Currency totalVenda) {
    const Currency vNF = Moeda(nfe.Total.ICMSTot.vNF);
    Currency diferenca = vNF - totalVenda;
    if (diferenca.IsNegative())
        diferenca = -diferenca;
    // The raw unit is 0.0001, so one cent is 100 and already exceeds the limit of 10. The sign was
    // removed above, so a difference either way is refused.
    if (diferenca > Currency::FromRaw(10)) // 0.001
        Recusar(QStringLiteral("Total fiscal (R$ %1) diverge do total da venda (R$ %2). Confira descontos e "
                               "acrescimos.")
                    .arg(Dec(vNF).Texto(2), Dec(totalVenda).Texto(2)));
}

void CalcularTotaisNFCe(TNFe& nfe) {
    TICMSTot& t = nfe.Total.ICMSTot;
    // Zeroed first, so a second run on the same document gives the same totals.
    t.vBC = t.vICMS = t.vBCST = t.vST = t.vProd = t.vFrete = t.vSeg = t.vDesc = t.vII = t.vIPI = t.vPIS = t.vCOFINS =
        t.vOutro = TDecimal();
    // Rounds each item's value to cents before adding, so the total matches the sum of the rounded
    // items and not the rounding of the exact sum.
    const auto somar = [](TDecimal& total, const TDecimal& valor) { total += Dec(ArredondarNBR5891(Moeda(valor))); };
    for (const TDetCollectionItem& item : nfe.Det) {
        const TImposto& imp = item.Imposto;
        somar(t.vBC, imp.ICMS.vBC);
        somar(t.vICMS, imp.ICMS.vICMS);
        somar(t.vBCST, imp.ICMS.vBCST);
        somar(t.vST, imp.ICMS.vICMSST);
        somar(t.vProd, item.Prod.vProd);
        somar(t.vFrete, item.Prod.vFrete);
        somar(t.vSeg, item.Prod.vSeg);
        somar(t.vDesc, item.Prod.vDesc);
        somar(t.vII, imp.II.vII);
        somar(t.vIPI, imp.IPI.vIPI);
        somar(t.vPIS, imp.PIS.vPIS);
        somar(t.vCOFINS, imp.COFINS.vCOFINS);
        somar(t.vOutro, item.Prod.vOutro);
    }
    // Example: products 100.00, discount 10.00 and surcharge 2.50 give 92.50. ICMS, PIS, COFINS,
    // IBS and CBS are not added. PreencherItemNFCe leaves freight, insurance, ST, II and IPI at
    // their defaults, so for its items only the first three terms count.
    t.vNF = t.vProd - t.vDesc + t.vOutro + t.vST + t.vFrete + t.vSeg + t.vII + t.vIPI;
    CalcularTotaisIBSCBS(nfe);
}

void PreencherPagamentosNFCe(TNFe& nfe, const TDadosEmissaoNFCe& dados) {
    // Clearing first keeps a second call from adding the same payments again.
    nfe.pag.Clear();
    nfe.pag.vTroco = TDecimal();
    for (const Vendas::TPagamentoVenda& p : dados.Venda.Pagamentos) {
        // Only approved payments reach the document; those in another state are left out without
        // an error.
        if (p.Estado != Vendas::TEstadoPagamento::epAprovado)
            continue;
        TpagCollectionItem& pag = nfe.pag.New();
        pag.vPag = Dec(p.Valor);
        switch (p.Meio) {
        case TMeioPagamentoVenda::mpDinheiro: pag.tPag = TipoPagamento("01"); break;
        case TMeioPagamentoVenda::mpPixManual:
            pag.tPag = TipoPagamento("20");
            pag.tpIntegra = tiNaoInformado;
            break;
        case TMeioPagamentoVenda::mpCheque: pag.tPag = TipoPagamento("02"); break;
        case TMeioPagamentoVenda::mpAlimentacao: pag.tPag = TipoPagamento("10"); break;
        case TMeioPagamentoVenda::mpCrediario: pag.tPag = TipoPagamento("05"); break;
        case TMeioPagamentoVenda::mpCreditoManual:
            pag.tPag = TipoPagamento("03");
            pag.tpIntegra = tiPagNaoIntegrado;
            break;
        case TMeioPagamentoVenda::mpDebitoManual:
            pag.tPag = TipoPagamento("04");
            pag.tpIntegra = tiPagNaoIntegrado;
            break;
        case TMeioPagamentoVenda::mpSiTef:
        case TMeioPagamentoVenda::mpPOS:
        // These means have no fixed code. The type comes from the fiscal record of the payment,
        // and a missing record refuses the note.
        case TMeioPagamentoVenda::mpOutros: PreencherCartao(pag, p, dados); break;
        }

        // Runs for each approved payment, so bad intermediary data stop the note even where the
        // means of payment would not use them.
        p.Intermediador.Validar();
        if (p.Intermediador.PossuiDados() &&
            (p.Meio == TMeioPagamentoVenda::mpSiTef || p.Meio == TMeioPagamentoVenda::mpPOS)) {
            const QString cnpj = p.Intermediador.CNPJ;
            if (!ValidarCNPJ(cnpj))
                Recusar(QStringLiteral("CNPJ do intermediador preservado invalido"));
            // A CNPJ already taken from the card record must equal the intermediary's; only an
            // empty one is filled in.
            if (!pag.CNPJ.isEmpty() && pag.CNPJ != cnpj)
                Recusar(QStringLiteral("CNPJ da operacao de pagamento diverge do intermediador preservado"));
            pag.CNPJ = cnpj;
        }
    }
    nfe.pag.vTroco = Dec(TVenda(dados.Venda).Troco());
}

void MontarNFCe(TKacNFe* componente, const TDadosEmissaoNFCe& dados) {
    if (!componente)
        throw EArgumentNilException(QStringLiteral("Kac"));
    TNotasFiscais& notas = componente->NotasFiscais();
    // Emptied before the sale is checked, so a refused sale does not leave the previous note in
    // the component.
    notas.Clear();
    const Vendas::TDadosVenda& venda = dados.Venda;
    // A sale stored with regime 0 skips this comparison; any other value must match the issuer's.
    if (venda.RegimeTributario != 0 && venda.RegimeTributario != dados.Emitente.CRT)
        Recusar(QStringLiteral("Regime do emitente diverge da venda persistida"));
    if (venda.Estado != Vendas::TEstadoVenda::evConcluida)
        Recusar(QStringLiteral("Somente venda concluida pode gerar NFC-e"));
    // The sale's own object repeats its conclusion checks and later supplies the total that the
    // note is compared with.
    const TVenda agregado(venda);
    agregado.ValidarConclusao();

    try {
        TNFe& nfe = notas.Add().NFe();
        const TIdentificacaoNFCe& id = dados.Identificacao;
        const TEmitenteNFCe& emitente = dados.Emitente;
        // The stored instants on the issuing state's clock: the key's month,
        // the day of the tax rules and every written time are that state's.
        const TTimeZoneConf& fuso = componente->Configuracoes().WebServices().TimeZoneConf;
        const QDateTime emissao = NoRelogioUF(fuso, emitente.UF, id.Emissao);

        // Identification.
        if (id.Serie < 0 || id.Serie > 999 || id.Numero < 1 || id.Numero > 999999999 || id.CodigoNumerico < 1 ||
            id.CodigoNumerico > 99999999 || !id.Emissao.isValid())
            Recusar(QStringLiteral("Identidade fiscal invalida ou nao reservada"));
        // Past the check above, the series is 0 to 999, the number 1 to 999999999 and the numeric
        // code 1 to 99999999; a zero number or code, as in an identity not yet reserved, has been
        // refused.
        nfe.infNFe.Versao = 4.00;
        TIde& ide = nfe.Ide;
        ide.modelo = 65;
        ide.serie = id.Serie;
        ide.nNF = id.Numero;
        ide.cNF = id.CodigoNumerico;
        ide.dEmi = emissao;
        // The environment comes from the component's configuration, not from the emission data, so
        // the component must be configured before the assembly.
        ide.tpAmb = componente->Configuracoes().WebServices().Ambiente;
        ide.verProc = id.VersaoAplicativo;
        ide.tpImp = tiNFCe;
        ide.natOp = QStringLiteral("VENDA A CONSUMIDOR FINAL");
        ide.indPag = ipVista;
        ide.tpNF = tnSaida;
        ide.finNFe = fnNormal;
        ide.indFinal = cfConsumidorFinal;
        ide.indPres = pcPresencial;
        ide.idDest = doInterna;
        ide.procEmi = peAplicativoContribuinte;
        ide.cUF = UFtoCUF(emitente.UF);
        ide.cMunFG = emitente.CodigoMunicipio;
        // The default, replaced below only for an offline note.
        ide.tpEmis = teNormal;
        if (id.Offline) {
            // The reason needs 15 characters without the outer spaces, so padding does not help;
            // the text itself is stored as given.
            if (!id.InicioContingencia.isValid() || id.Justificativa.trimmed().size() < 15)
                Recusar(QStringLiteral("Dados da contingencia incompletos"));
            ide.tpEmis = teOffLine;
            ide.dhCont = NoRelogioUF(fuso, emitente.UF, id.InicioContingencia);
            ide.xJust = id.Justificativa;
        }

        PreencherEmitenteNFCe(nfe, emitente);

        // Consumer: a document of zeros is no consumer.
        if (SomenteZeros(dados.Consumidor.Documento)) {
            nfe.Dest = TDest{};
        } else {
            nfe.Dest.CNPJCPF = dados.Consumidor.Documento;
            nfe.Dest.xNome = dados.Consumidor.Nome;
        }
        // Set after both branches, because the reset of the consumer would erase it.
        nfe.Dest.indIEDest = inNaoContribuinte;

        PreencherItensNFCe(nfe, venda, emitente.CRT, emissao);
        ide.dEmi = emissao;
        CalcularTotaisNFCe(nfe);
        nfe.Transp.modFrete = mfSemFrete;
        PreencherPagamentosNFCe(nfe, dados);

        nfe.InfAdic.infCpl = dados.InformacoesAdicionais;
        // Depends on the emission type and contingency start set earlier. The sentence is joined
        // to existing text with "; " or stands alone when there is none, and its time is on the
        // issuing state's clock because dhCont was already converted.
        if (ide.cUF == 42 && ide.tpEmis == teOffLine && ide.dhCont.isValid()) {
            const QString inicio =
                QStringLiteral("Inicio da contingencia: ") + ide.dhCont.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            nfe.InfAdic.infCpl =
                nfe.InfAdic.infCpl.isEmpty() ? inicio : nfe.InfAdic.infCpl + QStringLiteral("; ") + inicio;
        }

        nfe.infRespTec.CNPJ = dados.Responsavel.CNPJ;
        nfe.infRespTec.xContato = dados.Responsavel.Contato;
        nfe.infRespTec.email = dados.Responsavel.Email;
        nfe.infRespTec.fone = dados.Responsavel.Telefone;

        // Kept inside the try, so a total that diverges also removes the finished note.
        ConferirTotalNFCe(nfe, agregado.Total());
    } catch (...) {
        notas.Clear();
        // The bare throw passes on the same exception with its class intact, which a copy of a
        // base class would lose.
        throw;
    }
}

// Uses the same item and total functions as MontarNFCe, so both reach the same fiscal total for
// the same data and date. The date is used as given, while MontarNFCe converts it first, so the
// caller must pass it on the issuing state's clock: its day and year decide which tax rules apply.
void ConferirTotalFiscalDaVenda(const TEmitenteNFCe& emitente, const Vendas::TDadosVenda& venda,
                                const QDateTime& dataFiscal) {
    TNFe nfe;
    PreencherEmitenteNFCe(nfe, emitente);
    nfe.Ide.dEmi = dataFiscal;
    PreencherItensNFCe(nfe, venda, emitente.CRT, dataFiscal);
    CalcularTotaisNFCe(nfe);
    ConferirTotalNFCe(nfe, TVenda(venda).Total());
}

} // namespace Kestro::PDV::Fiscal
