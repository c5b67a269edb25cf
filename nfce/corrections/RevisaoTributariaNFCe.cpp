/*
 * Examines and corrects the tax data of a rejected NFC-e whose XML is already signed. Examination
 * and preparation share CorrigirTributacaoXML: it checks the document's identity, loads the XML
 * into the component, builds a proposal or recomputes a total according to the rejection code, and
 * then signs and checks the result. Examination leaves that path once the proposal is built,
 * before the note is changed. The database and the user's confirmation come in through callbacks,
 * so the callbacks supplied decide which rejections can be corrected.
 */
#include "nfce/corrections/RevisaoTributariaNFCe.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/TextoXml.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/internal/PreparacaoComponente.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"

namespace Kestro::PDV::Fiscal::Correcoes {

using namespace Interno;
using NFe::TDecimal;
using NFe::TNFe;

namespace {

// Blank, non-numeric and overflowing text all give 0, which the callers here treat as no valid
// item or product number.
int Inteiro(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Accepts ASCII digits only, unlike QChar::isDigit. A negative tamanho matches no text, which
// RevisaoClassificacaoValida relies on for an unknown field.
bool SoDigitos(const QString& texto, int tamanho) {
    if (texto.size() != tamanho)
        return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The item number a rejection message names; empty without one.
QString ItemDaMensagem(const QString& mensagem) {
    // Takes the first match, so "[nItem: 3]" yields "3". Letter case and spaces around the colon
    // do not matter.
    static const QRegularExpression re(QStringLiteral("nItem\\s*:\\s*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(mensagem);
    return m.hasMatch() ? m.captured(1) : QString();
}

[[noreturn]] void Invalida(const QString& mensagem) { throw EInvalidOpException(mensagem); }

// Pairs the sale's CFOPs with the XML items by position, so the list must be in the order of the
// items. When the counts differ no CFOP is assigned, and PodeCorrigir then refuses the proposal.
TRevisaoCFOPLegado MontarRevisaoCFOP(const TNFe& nfe, const QList<int>& cfops) {
    TRevisaoCFOPLegado r;
    r.RegimeCompativel = nfe.Emit.CRT == NFe::crtSimplesNacional;
    r.ItensCorrespondem = cfops.size() == nfe.Det.Count();
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const auto& det = nfe.Det[i];
        TItemRevisaoCFOP item;
        item.Numero = det.Prod.nItem;
        item.Codigo = det.Prod.cProd;
        item.CFOPOriginal = det.Prod.CFOP;
        item.NCMOriginal = det.Prod.NCM;
        if (r.RegimeCompativel)
            item.CSOSNOriginal = NFe::CSOSNIcmsToStr(det.Imposto.ICMS.CSOSN);
        if (r.ItensCorrespondem)
            item.CFOPVenda = cfops[i];
        r.Itens << item;
    }
    return r;
}

TRevisaoCFOPLegado MontarRevisaoClassificacao(const TNFe& nfe, const TDocumentoFiscal& d,
                                              const TConsultarCampoProdutoNFCe& cadastro) {
    // The empty list leaves ItensCorrespondem false for a note with items. It becomes true below
    // only if the named item is found and the product register answers for it.
    TRevisaoCFOPLegado r = MontarRevisaoCFOP(nfe, {});
    r.CampoClassificacao = d.CStat == 806 ? QStringLiteral("CEST") : QStringLiteral("NCM");
    r.ItemClassificacao = Inteiro(ItemDaMensagem(d.Mensagem));
    for (const auto& det : nfe.Det) {
        const int produto = Inteiro(det.Prod.cProd);
        // The item's cProd must be a positive integer, because it serves as the product id in the
        // register lookup.
        if (det.Prod.nItem != r.ItemClassificacao || r.ItemClassificacao <= 0 || produto <= 0)
            continue;
        QString valor;
        if (cadastro && cadastro(produto, r.CampoClassificacao, valor)) {
            r.ValorClassificacaoOriginal = d.CStat == 778 ? det.Prod.NCM : det.Prod.CEST;
            // Dots are dropped so that a register value such as "2203.00.00" becomes "22030000"
            // and can pass the digits-only length check.
            r.ValorClassificacaoProposto = valor.trimmed().remove(u'.');
            r.ItensCorrespondem = true;
        }
        break;
    }
    return r;
}

// Loads the prepared XML as the component's only document and checks it.
NotaFiscal& CarregarXMLParaCorrecaoTributaria(TKacNFe& componente, const TDocumentoFiscal& d,
                                              const TConferirItensCupomNFCe& conferirItens, Currency totalVenda) {
    if (!CarregarUmaNota(componente, d.XMLPreparado))
        Invalida(QStringLiteral("Correcao exige o XML original da propria venda"));
    NotaFiscal& nota = componente.NotasFiscais().Items(0);
    const TNFe& nfe = nota.NFe();
    // The signature is checked on the XML as loaded, before any field changes, because a later
    // edit would no longer match it.
    if (!nfe.procNFe.nProt.trimmed().isEmpty() || nfe.Det.Count() == 0 || !nota.VerificarAssinatura())
        Invalida(QStringLiteral("Correcao exige XML original assinado, com itens e sem autorizacao"));
    // Only 778 and 806 may go without the item check; 382 and 532 are refused without it.
    if (conferirItens)
        conferirItens(nfe);
    else if (d.CStat != 778 && d.CStat != 806)
        throw EArgumentNilException(QStringLiteral("Conferencia dos itens da venda obrigatoria para esta rejeicao"));
    ConferirTotalEPagamentosNFe(&nfe, totalVenda);
    return nota;
}

// Replaces the ICMS total with the sum of the items. With items of 1.20 and 0.80 and a total of
// 1.90 the difference is 0.10, so 2.00 is written. A difference of up to 0.001 either way counts
// as equal and is refused, since there would be nothing to correct.
void CorrigirICMSTotalDosItens(TNFe& nfe) {
    TDecimal soma;
    for (const auto& det : nfe.Det)
        soma += det.Imposto.ICMS.vICMS;
    const TDecimal diferenca = soma - nfe.Total.ICMSTot.vICMS;
    if ((diferenca.IsNegative() ? -diferenca : diferenca) <= TDecimal::Parse(u"0.001"))
        Invalida(QStringLiteral("O ICMS total ja corresponde aos itens. Confira a tributacao da venda."));
    nfe.Total.ICMSTot.vICMS = soma;
}

// Shared by the examination (examinar: the proposal only, nothing signed)
// and the preparation; returns the signed XML.
QString CorrigirTributacaoXML(TKacNFe& componente, const TDocumentoFiscal& d,
                              const TConferirItensCupomNFCe& conferirItens, Currency totalVenda,
                              const TOperacoesCorrecaoTributaria& op, bool examinar, TRevisaoCFOPLegado& revisao) {
    revisao = {};
    // Runs before the component is touched, so a document whose XML fails this check leaves the
    // component as it was.
    ValidarRestauracaoNFCe(d.XMLPreparado, d.CNPJ, d.Ambiente, {}, d.Chave, d.Serie, d.Numero);
    const TEstadoComponente estado(componente);
    NotaFiscal& nota = CarregarXMLParaCorrecaoTributaria(componente, d, conferirItens, totalVenda);
    TNFe& nfe = nota.NFe();
    switch (d.CStat) {
    case 382: {
        // Without LerCFOP the list is empty, so the proposal can still be examined but not
        // applied.
        revisao = MontarRevisaoCFOP(nfe, op.LerCFOP ? op.LerCFOP() : QList<int>());
        // Returns before PodeCorrigir, so the caller also receives a proposal that cannot be
        // applied and can see what is lacking.
        if (examinar)
            return {};
        if (!revisao.PodeCorrigir())
            Invalida(QStringLiteral("Rejeicao 382 exige CFOP historico e CSOSN compativel em cada item"));
        // The callback's only way to stop the correction is to throw, so it must run before the
        // items are changed. It is optional here but mandatory for 778 and 806.
        if (op.ConferirProposta)
            op.ConferirProposta(revisao);
        // The shared index is valid because MontarRevisaoCFOP adds one entry per item, in the same
        // order.
        for (int i = 0; i < nfe.Det.Count(); ++i)
            nfe.Det[i].Prod.CFOP = QString::number(revisao.Itens[i].CFOPVenda);
        break;
    }
    case 532: CorrigirICMSTotalDosItens(nfe); break;
    case 778:
    case 806: {
        revisao = MontarRevisaoClassificacao(nfe, d, op.ConsultarCadastro);
        if (examinar)
            return {};
        if (!revisao.PodeCorrigir() || !op.ConferirProposta)
            Invalida(QStringLiteral("Classificacao exige item identificado, cadastro valido e revisao do supervisor"));
        op.ConferirProposta(revisao);
        for (auto& det : nfe.Det) {
            if (det.Prod.nItem != revisao.ItemClassificacao)
                continue;
            (d.CStat == 778 ? det.Prod.NCM : det.Prod.CEST) = revisao.ValorClassificacaoProposto;
        }
        break;
    }
    default: Invalida(QStringLiteral("Rejeicao sem correcao tributaria especifica"));
    }
    // Set before signing so that the component works under the emission type the note itself
    // declares.
    componente.Configuracoes().Geral().FormaEmissao = nfe.Ide.tpEmis;
    nota.Assinar();
    const QString xml = nota.XMLAssinado();
    // Compares the original with the newly signed XML, so it has to follow the signing. The text
    // is returned only if this and the signature check below raise nothing.
    ValidarCorrecaoTributaria(d.XMLPreparado, xml, d.CStat, revisao.ItemClassificacao);
    ConferirNotaAssinada(nota, QStringLiteral("Assinatura invalida apos correcao: "),
                         [](const QString& m) { Invalida(m); });
    return xml;
}

} // namespace

// Only two pairs are accepted: 5405 with CSOSN 500 and 5102 with CSOSN 102. Any other pair, such
// as 5102 with 500, blocks the whole correction through PodeCorrigir.
bool TItemRevisaoCFOP::Comprovado() const {
    return (CFOPVenda == 5405 && CSOSNOriginal == u"500") || (CFOPVenda == 5102 && CSOSNOriginal == u"102");
}

bool TRevisaoCFOPLegado::RevisaoClassificacaoValida() const {
    // An unknown field gets length -1, which no text has, so the proposal is invalid.
    const int tamanho = CampoClassificacao == u"NCM" ? 8 : CampoClassificacao == u"CEST" ? 7 : -1;
    return SoDigitos(ValorClassificacaoProposto, tamanho) && ItensCorrespondem && ItemClassificacao > 0 &&
           ValorClassificacaoProposto != ValorClassificacaoOriginal;
}

// A filled CampoClassificacao selects the NCM or CEST rules; otherwise the CFOP rules apply. Those
// need every item proven and at least one CFOP that changes: an item with 5102 in the XML, 5405 in
// the sale and CSOSN 500 qualifies, but a note whose CFOPs all match already does not.
bool TRevisaoCFOPLegado::PodeCorrigir() const {
    if (!CampoClassificacao.isEmpty())
        return RevisaoClassificacaoValida();
    if (!RegimeCompativel || !ItensCorrespondem || Itens.isEmpty())
        return false;
    bool difere = false;
    for (const TItemRevisaoCFOP& i : Itens) {
        if (!i.Comprovado())
            return false;
        difere = difere || Inteiro(i.CFOPOriginal) != i.CFOPVenda;
    }
    return difere;
}

// Compares the proposals field by field. A field added to the type must be added here too, or two
// proposals differing only in it would pass as equal.
bool TRevisaoCFOPLegado::Corresponde(const TRevisaoCFOPLegado& o) const {
    return ItemClassificacao == o.ItemClassificacao && CampoClassificacao == o.CampoClassificacao &&
           ValorClassificacaoOriginal == o.ValorClassificacaoOriginal &&
           ValorClassificacaoProposto == o.ValorClassificacaoProposto && CRTOriginal == o.CRTOriginal &&
           CRTProposto == o.CRTProposto && RegimeCompativel == o.RegimeCompativel &&
           ItensCorrespondem == o.ItensCorrespondem && Itens == o.Itens;
}

// False means the product does not exist. True may still come with an empty valor when the column
// is blank, so callers must check the value too.
bool LerCampoFiscalProduto(BancoDados::TConexao& conexao, int produto, const QString& campo, QString& valor) {
    valor.clear();
    // The name is used below to pick the column from the row, so only the two columns in the query
    // are let through.
    if (campo != u"NCM" && campo != u"CEST")
        throw EArgumentException(QStringLiteral("Campo fiscal do produto invalido"));
    BancoDados::TTransacao t = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const auto linha =
        t.ConsultarRegistro(QStringLiteral("select NCM, CEST from TB_PRODUTO where ID_PRODUTO = :P"), {{"P", produto}});
    t.Desfazer();
    if (!linha)
        return false;
    valor = linha->Texto(campo).trimmed();
    return true;
}

// Gathers what it can without throwing for missing data itself. With no item number, no XML or no
// reader, only the rejection and the field are filled in.
TDiagnosticoItemNFCe DiagnosticarItemRejeitado(int rejeicao, const QString& mensagem, const QString& xml,
                                               const TConsultarCampoProdutoNFCe& cadastro,
                                               const TLeitorItemXMLNFCe& leitor) {
    TDiagnosticoItemNFCe r;
    r.Rejeicao = rejeicao;
    r.Campo = rejeicao == 806 ? QStringLiteral("CEST") : QStringLiteral("NCM");
    const QString item = ItemDaMensagem(mensagem);
    if (item.isEmpty() || xml.trimmed().isEmpty() || !leitor)
        return r;
    r.NumeroItem = item;
    r.Situacao = leitor(xml, item, r.Campo, r.CodigoProduto, r.ValorOriginal);
    const int produto = Inteiro(r.CodigoProduto);
    // The register is asked only when the reader identified the item and its code is a positive
    // integer; otherwise CadastroLocalizado keeps its initial value.
    if (r.Situacao == siIdentificado && produto > 0 && cadastro)
        r.CadastroLocalizado = cadastro(produto, r.Campo, r.ValorCadastro);
    return r;
}

TRevisaoCFOPLegado ExaminarRevisaoTributaria(TKacNFe& componente, const TDocumentoFiscal& documento,
                                             const TConferirItensCupomNFCe& conferirItens, Currency totalVenda,
                                             const TOperacoesCorrecaoTributaria& operacoes) {
    // 532 is left out because its correction recomputes a total and builds no proposal to show.
    if (documento.CStat != 382 && documento.CStat != 778 && documento.CStat != 806)
        throw EArgumentException(QStringLiteral("Revisao exige rejeicao 382, 778 ou 806"));
    TOperacoesCorrecaoTributaria semConfirmacao = operacoes;
    // Works on a copy, so the caller's operations keep their confirmation callback.
    semConfirmacao.ConferirProposta = nullptr;
    TRevisaoCFOPLegado revisao;
    (void)CorrigirTributacaoXML(componente, documento, conferirItens, totalVenda, semConfirmacao, true, revisao);
    return revisao;
}

QString PrepararCorrecaoTributaria(TKacNFe& componente, const TDocumentoFiscal& documento,
                                   const TConferirItensCupomNFCe& conferirItens, Currency totalVenda,
                                   const TOperacoesCorrecaoTributaria& operacoes) {
    TRevisaoCFOPLegado revisao;
    return CorrigirTributacaoXML(componente, documento, conferirItens, totalVenda, operacoes, false, revisao);
}

std::function<QString(BancoDados::TConexao&, int, const TDocumentoFiscal&, Currency)>
PreparadorCorrecao532Legada(TKacNFe& componente) {
    // The component is captured by reference and must outlive the returned function.
    return [&componente](BancoDados::TConexao& conexao, int terminal, const TDocumentoFiscal& d, Currency total) {
        return PrepararCorrecaoTributaria(
            componente, d, [&](const TNFe& nfe) { ConferirXMLComItensCupom(conexao, d, terminal, d.Emissao, nfe); },
            total, {});
    };
}

} // namespace Kestro::PDV::Fiscal::Correcoes
