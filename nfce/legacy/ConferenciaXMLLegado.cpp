/*
 * Checks a legacy NFC-e's XML against its coupon before the text is accepted as a copy or signed
 * again. Coupon items are read from the database in item order and paired by position with the XML
 * items, while total, payments and change are compared in whole cents. Copy validation and
 * re-signing both load the XML into the fiscal component's shared document list, which is emptied
 * before loading and on leaving. Refusals are exceptions, and nothing here writes to the database.
 */
#include "nfce/legacy/ConferenciaXMLLegado.h"

#include "nfce/emission/assembly/ArredondamentoFiscal.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using NFe::TDecimal;
using Vendas::TUnidadeTrabalho;

namespace {

// The document's day against a stored instant, both on the clock the
// document was written with (its offset), whatever the computer's zone.
bool MesmoDia(const QDateTime& doDocumento, const QDateTime& guardado) {
    // A document time held as UTC carries no local offset to convert to, so the two dates are
    // compared as they stand.
    if (!doDocumento.isValid() || !guardado.isValid() || doDocumento.timeSpec() == Qt::UTC)
        return doDocumento.date() == guardado.date();
    // A document written at 23:30 -03:00 on the 1st and stored as 02:30 UTC on the 2nd converts
    // back to 23:30 on the 1st, so both fall on the same day.
    return doDocumento.date() == guardado.toOffsetFromUtc(doDocumento.offsetFromUtc()).date();
}

// Both sides of a money comparison pass through this same rounding, so equality can be tested
// exactly without a tolerance.
Currency Centavos(const TDecimal& valor) { return ArredondarNBR5891(valor.ToCurrency(), 2); }

TDecimal Diferenca(const TDecimal& a, const TDecimal& b) {
    const TDecimal d = a - b;
    return d.IsNegative() ? -d : d;
}

// CFOP is kept as text to compare with the XML, and is empty when the column is null. CSOSN comes
// from the product's current record, not from the coupon row.
struct TItemCupom {
    int Produto = 0;
    QString CFOP;
    TDecimal Quantidade, Preco, Desconto;
    QString CSOSN;
};

// Item rows are found by till and exact emission text, so the coupon is located first to obtain
// that text.
QList<TItemCupom> ItensCupom(TUnidadeTrabalho& u, const TDocumentoFiscal& d, int terminal, const QDateTime& emissao) {
    const QString exata = LocalizarCupomLegado(u, terminal, d.Chave, {}, emissao, d.XMLPreparado);
    QList<TItemCupom> r;
    // The left join keeps an item whose product record is gone; an inner join would drop it and
    // shift every later pairing. The order by ID_ITEM matters for the same reason, and cancelled
    // items are left out.
    for (const TRegistro& l : u.Linhas(
             QStringLiteral("select I.ID_PRODUTO, I.CFOP, I.QUANTIDADE, I.VL_UNITARIO, I.VL_DESCONTO, P.CSOSN from "
                            "TB_CUPOM_ITEM I left join TB_PRODUTO P on P.ID_PRODUTO = I.ID_PRODUTO where I.ECF = :T and "
                            "I.DT_EMISSAO = ") +
                 SqlEmissaoExata + QStringLiteral(" and coalesce(I.CANCELADO, 'N') <> 'S' order by I.ID_ITEM"),
             {{"T", terminal}, {"EXATA", exata}}))
        r << TItemCupom{l.Inteiro("ID_PRODUTO"), l.Nulo("CFOP") ? QString() : QString::number(l.Inteiro("CFOP")),
                        TDecimal::FromCurrency(l.Moeda("QUANTIDADE")), TDecimal::FromCurrency(l.Moeda("VL_UNITARIO")),
                        TDecimal::FromCurrency(l.Moeda("VL_DESCONTO")),
                        l.Texto("CSOSN").trimmed()};
    return r;
}

// The component's documents are emptied when the check ends, whatever happened.
struct TLimparNotas {
    // Declared after the list is obtained, it also runs when a check throws. References to the
    // loaded note must not be used after that point, so callers return copied strings.
    TNotasFiscais& Notas;
    ~TLimparNotas() { Notas.Clear(); }
};

// The text loaded as the component's only document; false unless it is one.
bool CarregarUmaNota(TNotasFiscais& notas, const QString& xml) {
    // Without clearing first, documents left from earlier work would be counted and a valid single
    // note refused.
    notas.Clear();
    try {
        return notas.LoadFromString(xml) && notas.Count() == 1;
    } catch (const std::exception&) {
        // A parsing failure becomes false, so each caller raises its own message.
        return false;
    }
}

// Leading zeros are ignored: "00123" gives 123. A code that isn't a number gives -1, which a
// coupon item with an ordinary positive product ID won't match.
int ProdutoDoXML(const QString& cProd) {
    bool ok = false;
    const int n = cProd.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Product, quantity, price and discount within their bounds.
bool MesmoItem(const NFe::TProd& p, const TItemCupom& c) {
    // The bounds are inclusive: a price of 10.001 matches 10.000, but a quantity of 1.23456
    // doesn't match 1.2345, as they differ by 0.00006.
    static const TDecimal limiteQuantidade = TDecimal::Parse(u"0.00001");
    static const TDecimal limiteValor = TDecimal::Parse(u"0.001");
    return ProdutoDoXML(p.cProd) == c.Produto && Diferenca(p.qCom, c.Quantidade) <= limiteQuantidade &&
           Diferenca(p.vUnCom, c.Preco) <= limiteValor && Diferenca(p.vDesc, c.Desconto) <= limiteValor;
}

} // namespace

// Requires a positive total equal to the sale's, and payments less change equal to that total. For
// a sale of 47.50, a payment of 50.00 with change of 2.50 passes.
void ConferirTotalEPagamentosNFe(const NFe::TNFe* nfe, Currency totalVenda) {
    if (!nfe)
        throw EArgumentNilException(QStringLiteral("NFe"));
    const TDecimal vNF = nfe->Total.ICMSTot.vNF;
    if (vNF.IsZero() || vNF.IsNegative())
        throw EInvalidOpException(QStringLiteral("Total fiscal invalido; revise a origem comercial"));
    const Currency total = Centavos(vNF);
    if (totalVenda <= Currency() || ArredondarNBR5891(totalVenda, 2) != total)
        throw EInvalidOpException(
            QStringLiteral("Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos"));
    Currency pagos;
    for (int i = 0; i < nfe->pag.Count(); ++i) {
        // Refused on its own, because a negative payment could otherwise be offset by a larger one
        // and still balance.
        if (nfe->pag[i].vPag.IsNegative())
            throw EInvalidOpException(QStringLiteral("Pagamento fiscal invalido"));
        // Each payment is rounded before adding: two of 10.004 make 20.00, not the 20.01 that
        // rounding their sum would give.
        pagos += Centavos(nfe->pag[i].vPag);
    }
    if (nfe->pag.vTroco.IsNegative())
        throw EInvalidOpException(QStringLiteral("Troco fiscal invalido"));
    if (nfe->pag.Count() == 0 || total != pagos - Centavos(nfe->pag.vTroco))
        throw EInvalidOpException(QStringLiteral(
            "Pagamentos e troco originais divergem da venda; confira os comprovantes antes de corrigir"));
}

// Runs in the caller's transaction, so with comTrava the rows stay locked until that transaction
// ends. The order is the one used for pairing with the XML items.
QList<int> ListarCFOPItensCupom(TUnidadeTrabalho& u, const TDocumentoFiscal& d, int terminal, const QDateTime& emissao,
                                bool comTrava) {
    const QString exata = LocalizarCupomLegado(u, terminal, d.Chave, {}, emissao, d.XMLPreparado);
    QList<int> r;
    for (const TRegistro& l :
         u.Linhas(QStringLiteral("select CFOP from TB_CUPOM_ITEM where ECF = :T and DT_EMISSAO = ") + SqlEmissaoExata +
                      QStringLiteral(" and coalesce(CANCELADO, 'N') <> 'S' order by ID_ITEM") +
                      (comTrava ? QStringLiteral(" with lock") : QString()),
                  {{"T", terminal}, {"EXATA", exata}}))
        r << l.Inteiro(0);
    return r;
}

// The stricter item check: CFOP must match too. The returned list holds one CSOSN per XML item, in
// the same positions.
QStringList ConferirItensCupomComXML(TConexao& conexao, const TDocumentoFiscal& d, int terminal,
                                     const QDateTime& emissao, const NFe::TNFe& nfe) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const QList<TItemCupom> itens = ItensCupom(u, d, terminal, emissao);
    QStringList csosn;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const NFe::TProd& p = nfe.Det[i].Prod;
        // The size test comes first, so an XML with more items than the coupon is refused before
        // the list is read out of range.
        if (i >= itens.size() || !MesmoItem(p, itens[i]) || p.CFOP.trimmed() != itens[i].CFOP)
            throw EDocumentoFiscal(
                QStringLiteral("Dados da venda divergem do XML no item %1 (produto %2).").arg(i + 1).arg(p.cProd));
        csosn << itens[i].CSOSN;
    }
    // The loop only proves that every XML item has its match; coupon items beyond them are caught
    // here.
    if (itens.size() > nfe.Det.Count())
        throw EDocumentoFiscal(QStringLiteral("A venda contem itens adicionais."));
    return csosn;
}

// Pairs items as the stricter check does, but a different CFOP alone doesn't refuse the XML.
void ConferirXMLComItensCupom(TConexao& conexao, const TDocumentoFiscal& d, int terminal, const QDateTime& emissao,
                              const NFe::TNFe& nfe) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const QList<TItemCupom> itens = ItensCupom(u, d, terminal, emissao);
    for (int i = 0; i < nfe.Det.Count(); ++i)
        if (i >= itens.size() || !MesmoItem(nfe.Det[i].Prod, itens[i]))
            throw EDocumentoFiscal(QStringLiteral("Os produtos, quantidades ou precos do XML divergem do cupom."));
    if (itens.size() > nfe.Det.Count())
        throw EDocumentoFiscal(QStringLiteral("O cupom contem itens adicionais."));
}

// Returns the signature digest and the protocol, which is empty when the XML carries none.
// Documents already loaded in the component are lost.
TIdentidadeCopiaXMLLegada ValidarCopiaXMLLegada(TKacNFe& componente, const TDocumentoFiscal& d, const QString& xml,
                                                Currency totalVenda,
                                                const std::function<void(const QString&)>& validarIdentidade,
                                                const std::function<void(const NFe::TNFe&)>& conferirItens) {
    if (validarIdentidade)
        validarIdentidade(xml);
    TNotasFiscais& notas = componente.NotasFiscais();
    const TLimparNotas limpar{notas};
    if (!CarregarUmaNota(notas, xml))
        throw EDocumentoFiscal(QStringLiteral("Recuperacao exige uma unica NFC-e original"));
    NotaFiscal& nota = notas.Items(0);
    // The component's environment enum starts at 0 and the document's at 1, hence the +1 below. An
    // Ambiente of 0 skips that comparison.
    const NFe::TNFe& nfe = nota.NFe();
    // The key carries issuer, model, series and number: a copy of another
    // document never passes, whatever the caller's identity check does.
    if (nfe.infNFe.ID != QStringLiteral("NFe") + d.Chave ||
        (d.Ambiente != 0 && int(nfe.Ide.tpAmb) + 1 != d.Ambiente))
        throw EDocumentoFiscal(QStringLiteral("A copia nao pertence a chave e ao ambiente do cupom"));
    if (!MesmoDia(nfe.Ide.dEmi, d.Emissao) || nfe.Det.Count() == 0)
        throw EDocumentoFiscal(QStringLiteral("Data ou itens do arquivo divergem da venda"));
    if (!nota.VerificarAssinatura())
        throw EDocumentoFiscal(QStringLiteral("Recuperacao exige assinatura valida da NFC-e original"));
    // This digest ties a protocol to the signed content: if a protocol is present, its digVal must
    // be filled and equal to it.
    const QString digest = nfe.signature.DigestValue.trimmed();
    if (!nfe.procNFe.nProt.trimmed().isEmpty() &&
        (nfe.procNFe.digVal.trimmed().isEmpty() || nfe.procNFe.digVal.trimmed() != digest))
        throw EDocumentoFiscal(QStringLiteral("O protocolo do XML nao corresponde a assinatura da NFC-e"));
    if (conferirItens)
        conferirItens(nfe);
    ConferirTotalEPagamentosNFe(&nfe, totalVenda);
    if (digest.isEmpty())
        throw EDocumentoFiscal(QStringLiteral("A assinatura do arquivo nao identifica o conteudo fiscal"));
    return {digest, nfe.procNFe.nProt.trimmed()};
}

} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal {

// Returns the original text when its signature is still valid, otherwise a newly signed text with
// the same infNFe. Storing the result is left to the caller.
QString ReassinarNFCeOfflineLegada(TKacNFe& componente, const TDocumentoFiscal& d,
                                   const std::function<void(const QString&)>& validarIdentidade,
                                   const std::function<void(const NFe::TNFe&)>& conferirItens, const QDateTime& emissao,
                                   Currency totalVenda) {
    if (validarIdentidade)
        validarIdentidade(d.XMLPreparado);
    // Taken from the original text before the component touches it, as the reference for the
    // comparison after signing.
    const QString antes = ElementoInfNFe(d.XMLPreparado);
    TNotasFiscais& notas = componente.NotasFiscais();
    const TLimparNotas limpar{notas};
    if (antes.isEmpty() || !CarregarUmaNota(notas, d.XMLPreparado))
        throw EInvalidOpException(QStringLiteral("XML original indisponivel para conferir a reassinatura"));
    NotaFiscal& nota = notas.Items(0);
    const NFe::TNFe& nfe = nota.NFe();
    // Only an offline note without a protocol may be signed again; one with a protocol is already
    // tied to its existing signature.
    if (nfe.Ide.tpEmis != NFe::teOffLine || !MesmoDia(nfe.Ide.dEmi, emissao) ||
        !nfe.procNFe.nProt.trimmed().isEmpty() || nfe.Det.Count() == 0)
        throw EInvalidOpException(
            QStringLiteral("A reassinatura exige a NFC-e offline original, com itens e sem protocolo"));
    if (conferirItens)
        conferirItens(nfe);
    ConferirTotalEPagamentosNFe(&nfe, totalVenda);
    if (nota.VerificarAssinatura())
        return d.XMLPreparado;
    nota.Assinar();
    const QString novo = nota.XMLAssinado();
    // The signature lies outside infNFe, so a new one doesn't affect this comparison. Any textual
    // change inside the element discards the new XML.
    if (ElementoInfNFe(novo) != antes)
        throw EInvalidOpException(QStringLiteral(
            "O componente fiscal alterou o conteudo fiscal ao reassinar. O XML original foi preservado."));
    // Other exception types are rethrown as EInvalidOpException with their message, so validation
    // failures reach the caller as one type.
    try {
        nota.Validar();
    } catch (const EInvalidOpException&) {
        throw;
    } catch (const std::exception& e) {
        throw EInvalidOpException(MensagemExcecao(e));
    }
    if (!nota.ValidarRegrasdeNegocios() && !nota.ErroRegrasdeNegocios().trimmed().isEmpty())
        throw EInvalidOpException(nota.ErroRegrasdeNegocios());
    if (!nota.VerificarAssinatura())
        throw EInvalidOpException(QStringLiteral("Assinatura invalida apos a reassinatura: ") + nota.ErroValidacao());
    return novo;
}

// The validator holds the component by reference, so the component must outlive it; the identity
// function is copied in.
TValidadorCopiaCupomLegado ValidadorCopiaXMLLegadaKac(TKacNFe& componente,
                                                      std::function<void(const QString& xml)> validarIdentidade) {
    return [&componente, validarIdentidade](BancoDados::TConexao& conexao, const TDocumentoFiscal& d,
                                            const TCupomLegadoConsulta& cupom, const QString& xml) {
        // The item check captures local references, which is sound because it is called before
        // ValidarCopiaXMLLegada returns.
        return ValidarCopiaXMLLegada(componente, d, xml, cupom.Total, validarIdentidade, [&](const NFe::TNFe& nfe) {
            ConferirXMLComItensCupom(conexao, d, cupom.Terminal, cupom.Emissao, nfe);
        });
    };
}

} // namespace Kestro::PDV::Fiscal
