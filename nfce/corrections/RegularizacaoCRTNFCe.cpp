/*
 * Moves a rejected NFC-e to the issuer's current tax regime (CRT), or revises its item codes, and
 * proves that nothing else changed. RegularizarCRTLegado does the work: it loads the stored XML
 * into the component, copies the protected values, rewrites each item, adjusts totals, signs, and
 * reads the signed text back to compare it with those copies. PrepararRegularizacao180 is a
 * stricter way into it that also checks the sale's snapshot. The revision functions build a table
 * of original and proposed codes, and LeitorCSOSNConferido ties a later conversion to the table
 * that was reviewed. The component is shared state and may hold at most one note on entry.
 */
#include "nfce/corrections/RegularizacaoCRTNFCe.h"

#include "foundation/core/Excecao.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/reader/NFeXmlReader.h"
#include "nfce/emission/assembly/ArredondamentoFiscal.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/internal/PreparacaoComponente.h"

namespace Kestro::PDV::Fiscal::Correcoes {

using namespace Interno;
using NFe::TDecimal;
using NFe::TNFe;

namespace {

// The one ANP code that ClassificarCSTConversaoCRT3 accepts for CST 61.
constexpr int CodigoANPGLP = 210203001;

// Being noreturn, it lets functions such as CodigoCRTDoXML end in a refusal without a return
// value.
[[noreturn]] void Recusar(const QString& mensagem) { throw EPreparacaoNFCe(mensagem); }

TDecimal Distancia(const TDecimal& a, const TDecimal& b) {
    const TDecimal d = a - b;
    return d.IsNegative() ? -d : d;
}

// The limit itself passes: 10.000 against 10.001 is accepted, 10.002 is reported.
bool AcimaDeUmMilesimo(const TDecimal& a, const TDecimal& b) { return Distancia(a, b) > TDecimal::Parse(u"0.001"); }

// What the conversion must leave as it found (step by step of the check).
struct TProtegidos {
    QString Chave, CNPJ, URLChave, Justificativa;
    QDateTime Emissao, Contingencia;
    TDecimal Total;
    int Itens = 0;
    bool Offline = false;
    NFe::TpagCollection Pagamentos;

    // Must run before the conversion edits the note, as the later comparison uses these copies.
    // The braces fill the fields in declaration order and the first four are all QString, so two
    // swapped lines would still compile.
    static TProtegidos De(const TNFe& n, const QString& chave) {
        return {chave,
                n.Emit.CNPJCPF,
                n.infNFeSupl.urlChave,
                n.Ide.xJust,
                n.Ide.dEmi,
                n.Ide.dhCont,
                n.Total.ICMSTot.vNF,
                n.Det.Count(),
                n.Ide.tpEmis == NFe::teOffLine,
                n.pag};
    }
};

// Two invalid dates are equal, and a valid one never equals an invalid one. Comparing epoch
// seconds ignores milliseconds and the way the offset is written: 10:00:00-03:00 equals 13:00:00Z.
bool MesmoSegundo(const QDateTime& a, const QDateTime& b) {
    return a.isValid() == b.isValid() && (!a.isValid() || a.toSecsSinceEpoch() == b.toSecsSinceEpoch());
}

// Position counts, so the same payments in another order are reported as a change.
bool MesmosPagamentos(const NFe::TpagCollection& a, const NFe::TpagCollection& b) {
    if (a.vTroco != b.vTroco || a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Gathers every difference before answering, so one refusal names them all, as in "chave; CRT; ".
// An empty result means that nothing protected moved. The CRT is compared with the target code,
// because it is the one field here that is meant to change.
QString AlteracoesProtegidas(const TProtegidos& antes, const TNFe& novo, const QString& chaveNova, int crtAtual,
                             bool offline, Currency totalVenda) {
    QString r;
    const auto marcar = [&r](bool mudou, const char* nome) {
        if (mudou)
            r += QLatin1String(nome) + QStringLiteral("; ");
    };
    marcar(chaveNova != antes.Chave, "chave");
    marcar(novo.Emit.CNPJCPF != antes.CNPJ, "CNPJ");
    marcar(CodigoCRTDoXML(novo.Emit.CRT) != crtAtual, "CRT");
    marcar((novo.Ide.tpEmis == NFe::teOffLine) != offline, "emissao");
    marcar(!MesmoSegundo(novo.Ide.dEmi, antes.Emissao), "data de emissao");
    if (offline) {
        marcar(!MesmoSegundo(novo.Ide.dhCont, antes.Contingencia), "inicio da contingencia");
        marcar(novo.Ide.xJust != antes.Justificativa, "justificativa da contingencia");
    }
    // Only the presence of the QR Code is required; its text is not compared with the earlier one.
    marcar(novo.infNFeSupl.qrCode.trimmed().isEmpty(), "QR Code ausente");
    marcar(novo.infNFeSupl.urlChave != antes.URLChave, "URL da chave");
    marcar(novo.Det.Count() != antes.Itens, "quantidade de itens");
    // The total must match both the original XML and the sale. A note that already disagreed with
    // its receipt is therefore refused even when the conversion left vNF alone.
    marcar(AcimaDeUmMilesimo(novo.Total.ICMSTot.vNF, antes.Total), "total original");
    marcar(AcimaDeUmMilesimo(novo.Total.ICMSTot.vNF, TDecimal::FromCurrency(totalVenda)), "total do cupom");
    marcar(!MesmosPagamentos(novo.pag, antes.Pagamentos), "pagamentos");
    return r;
}

// The local rules' only complaint is 704 (the emission date lies in the past).
bool SomenteRejeicao704(const QString& erros) {
    // Blank lines and the heading are dropped, and exactly one line must remain. A 704 next to any
    // other complaint, or two 704 lines, gives false.
    QStringList linhas;
    for (const QString& l : erros.split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && !t.startsWith(QStringLiteral("Erro(s) nas Regras de")))
            linhas << t;
    }
    return linhas.size() == 1 && linhas.front().startsWith(QStringLiteral("704-"));
}

// The restoration identity of an XML without protocol, refused as a preparation error.
void ConferirIdentidade(const QString& xml, const TDocumentoFiscal& d, const QString& chave) {
    try {
        ValidarRestauracaoNFCe(xml, d.CNPJ, d.Ambiente, {}, chave, d.Serie, d.Numero);
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception& e) {
        Recusar(MensagemExcecao(e));
    }
}

bool CodigoCRTValido(int crt) { return crt >= 1 && crt <= 4; }

// CSOSN 102 carries no ICMS of its own, so a base, rate or value left from the earlier code would
// contradict it.
void LimparICMSProprio(NFe::TICMS& icms) {
    icms.vBC = {};
    icms.pICMS = {};
    icms.vICMS = {};
}

} // namespace

int CodigoCRTDoXML(NFe::TCRT crt) {
    switch (crt) {
    case NFe::crtSimplesNacional: return 1;
    case NFe::crtSimplesExcessoReceita: return 2;
    case NFe::crtRegimeNormal: return 3;
    case NFe::crtMEI: return 4;
    }
    // Reached when the enum holds a value outside the four cases, so an unknown regime is refused
    // and never mapped to a default.
    Recusar(QStringLiteral("CRT do XML original nao suportado"));
}

// Must stay the exact inverse of CodigoCRTDoXML: the CRT set through this function is read back
// from the signed XML and compared through the other.
NFe::TCRT CRTDoCodigo(int codigo) {
    switch (codigo) {
    case 1: return NFe::crtSimplesNacional;
    case 2: return NFe::crtSimplesExcessoReceita;
    case 3: return NFe::crtRegimeNormal;
    case 4: return NFe::crtMEI;
    default: Recusar(QStringLiteral("CRT atual nao suportado"));
    }
}

// "00" is not a CST to write but the sign that no conversion applies: the conversion refuses such
// an item and the revision leaves its proposal unset. CFOP 5656 with the GLP code, KG and quantity
// 13 gives "61", and the same item in another unit gives "00". CFOP 5405 gives "60" only when the
// item has no ANP code.
QString ClassificarCSTConversaoCRT3(const QString& cfop, const QString& uTrib, int codigoANP, const TDecimal& qTrib) {
    if (cfop == u"5656" && codigoANP == CodigoANPGLP && uTrib == u"KG" && qTrib > TDecimal())
        return QStringLiteral("61");
    if (cfop == u"5405" && codigoANP == 0)
        return QStringLiteral("60");
    return QStringLiteral("00");
}

TRevisaoCFOPLegado ConferirCadastroFiscalDosItens(const TNFe& nfe, const QStringList& csosns, int crtProposto) {
    // The codes are matched to the items by position, so the counts must agree. An empty list is
    // refused even for a note without items.
    if (csosns.size() != nfe.Det.Count() || csosns.isEmpty())
        Recusar(QStringLiteral("Cadastro fiscal nao corresponde aos itens da NFC-e."));
    TRevisaoCFOPLegado r;
    r.CRTOriginal = CodigoCRTDoXML(nfe.Emit.CRT);
    r.CRTProposto = crtProposto;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const NFe::TProd& p = nfe.Det[i].Prod;
        const NFe::TICMS& icms = nfe.Det[i].Imposto.ICMS;
        TItemRevisaoCFOP item;
        item.Numero = p.nItem;
        item.Codigo = p.cProd;
        item.CFOPOriginal = p.CFOP;
        item.NCMOriginal = p.NCM;
        // Only one original code is recorded per item: the CST when the note is of CRT 3, the
        // CSOSN otherwise.
        if (r.CRTOriginal == 3)
            item.CSTOriginal = NFe::CSTICMSToStr(icms.CST);
        else
            item.CSOSNOriginal = NFe::CSOSNIcmsToStr(icms.CSOSN);
        item.CSOSNProposto = csosns[i];
        // A CST is proposed only for the change from CRT 1 to 3 on CSOSN 500, the same case that
        // RegularizarCRTLegado converts.
        if (r.CRTOriginal == 1 && crtProposto == 3 && icms.CSOSN == NFe::csosn500) {
            const QString cst = ClassificarCSTConversaoCRT3(p.CFOP, p.uTrib, p.comb.cProdANP, p.qTrib);
            if (cst != u"00")
                item.CSTProposto = cst;
        }
        r.Itens << item;
    }
    return r;
}

TRevisaoCFOPLegado CarregarXMLOriginalParaRevisao(TKacNFe& componente, const TDocumentoFiscal& d, int crtProposto,
                                                  const TLeitorCSOSNCadastro& leitor) {
    if (componente.NotasFiscais().Count() > 1)
        Recusar(QStringLiteral("A revisao exige um unico documento no componente fiscal."));
    // Created before the load, so that it sees the component as the caller left it.
    const TEstadoComponente estado(componente);
    if (!CarregarUmaNota(componente, d.XMLPreparado))
        Recusar(QStringLiteral("Nao foi possivel ler o XML original."));
    NotaFiscal& nota = componente.NotasFiscais().Items(0);
    if (nota.NumID() != d.Chave)
        Recusar(QStringLiteral("O XML gravado pertence a outra chave."));
    // Without a reader the list is empty, and the check of the counts refuses the revision.
    return ConferirCadastroFiscalDosItens(nota.NFe(), leitor ? leitor(nota.NFe()) : QStringList(), crtProposto);
}

// Rebuilds the revision table at the moment the codes are read and refuses if it no longer matches
// the reviewed one. The reader and the table are moved into the lambda, so it does not depend on
// the caller's objects.
TLeitorCSOSNCadastro LeitorCSOSNConferido(TLeitorCSOSNCadastro csosns, TRevisaoCFOPLegado revisada) {
    return [csosns = std::move(csosns), revisada = std::move(revisada)](const TNFe& nfe) {
        const QStringList lidos = csosns ? csosns(nfe) : QStringList();
        if (!ConferirCadastroFiscalDosItens(nfe, lidos, revisada.CRTProposto).Corresponde(revisada))
            Recusar(QStringLiteral("O CRT ou os CSOSNs mudaram. Confira a proposta novamente."));
        return lidos;
    };
}

TXMLPreparadoFiscal RegularizarCRTLegado(TKacNFe* componente, const TDocumentoFiscal& d, int crtAtual,
                                         Currency totalVenda, int crtSnapshot,
                                         const TLeitorCSOSNCadastro& leitorCadastro, const TLeitorAdRemGLP& adRem) {
    if (!componente)
        Recusar(QStringLiteral("Componente fiscal obrigatorio"));
    TKacNFe& c = *componente;
    const bool offline = d.TipoEmissao == 9;
    // Status 386 is open only with a reader of registered codes, because its correction consists
    // of replacing the item codes with them. Status 180 works with or without one.
    const bool rejeicaoTratavel = d.CStat == 180 || (d.CStat == 386 && leitorCadastro);
    if (d.Estado != u"REJEITADO" || !rejeicaoTratavel || d.Reconstruir || (d.TipoEmissao != 1 && !offline) ||
        !d.Protocolo.trimmed().isEmpty() || !d.XMLAutorizado.trimmed().isEmpty() || d.ImpressaoOfflineEm.isValid() ||
        d.Chave.size() != 44 || d.XMLPreparado.trimmed().isEmpty() ||
        d.Ambiente != c.Configuracoes().WebServices().AmbienteCodigo())
        Recusar(QStringLiteral("Regularizacao 180 legada exige NFC-e rejeitada, sem autorizacao ou impressao offline"));
    if (!CodigoCRTValido(crtAtual))
        Recusar(QStringLiteral("O CRT atual da empresa nao e valido"));
    if (c.NotasFiscais().Count() > 1)
        Recusar(QStringLiteral("Regularizacao exige o componente fiscal sem multiplas notas"));
    // Must precede both the load and the change of FormaEmissao further down, or it would see an
    // already altered component.
    const TEstadoComponente estado(c);

    ConferirIdentidade(d.XMLPreparado, d, d.Chave);
    if (!CarregarUmaNota(c, d.XMLPreparado))
        Recusar(QStringLiteral("Regularizacao exige XML legado unico"));
    NotaFiscal& nota = c.NotasFiscais().Items(0);
    TNFe& nfe = nota.NFe();
    const QString chave = nota.NumID();
    // Index 34 of the access key is its emission type digit, 1 for normal and 9 for offline, and
    // it must agree with the record. The length test stands earlier in the same condition, so the
    // index is never out of range.
    if (nfe.Emit.CNPJCPF != d.CNPJ || (nfe.Ide.tpEmis == NFe::teOffLine) != offline || chave.size() != 44 ||
        chave.at(34).digitValue() != d.TipoEmissao || !nfe.procNFe.nProt.trimmed().isEmpty())
        Recusar(QStringLiteral("XML legado diverge do emitente ou da modalidade de emissao"));

    const int original = CodigoCRTDoXML(nfe.Emit.CRT);
    if (d.CStat == 180 && crtAtual == original)
        Recusar(
            QStringLiteral("O CRT do XML ja corresponde ao cadastro atual; confirme a atualizacao na Receita Federal"));
    // A crtSnapshot below 1 means that none was supplied and skips the comparison.
    if (crtSnapshot >= 1 && crtSnapshot != original)
        Recusar(QStringLiteral("O CRT do XML original diverge do snapshot fiscal da venda"));
    // These are the only supported routes: under 180 from CRT 1 to 3, or from 3 to 1 or 2; under
    // 386 from 1 to 1, where the regime stays and only the items are revised. Other pairs, such as
    // 1 to 4 or 2 to 3, are refused before the note is touched.
    const bool paraNormal = d.CStat == 180 && original == 1 && crtAtual == 3;
    const bool paraSimples = d.CStat == 180 && original == 3 && (crtAtual == 1 || crtAtual == 2);
    const bool revisao386 = d.CStat == 386 && original == 1 && crtAtual == 1;
    if (!paraNormal && !paraSimples && !revisao386)
        Recusar(
            QStringLiteral("A conversao tributaria manual suporta somente CRT normal legado para Simples Nacional"));

    const TProtegidos antes = TProtegidos::De(nfe, chave);
    QStringList cadastro;
    if (leitorCadastro) {
        // Has to be called while the note still holds its original CRT and codes. A reader made by
        // LeitorCSOSNConferido compares them with the reviewed table and would refuse a note
        // already converted.
        cadastro = leitorCadastro(nfe);
        if (cadastro.size() != nfe.Det.Count())
            Recusar(QStringLiteral("Cadastro fiscal nao corresponde aos itens da NFC-e."));
    }

    nfe.Emit.CRT = CRTDoCodigo(crtAtual);
    TDecimal somaBaseMono, somaValorMono;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const int n = i + 1;
        NFe::TProd& p = nfe.Det[i].Prod;
        NFe::TICMS& icms = nfe.Det[i].Imposto.ICMS;
        // Tested before the reader, so a conversion to CRT 3 follows the CSOSN and product data of
        // the XML even when registered codes were read.
        if (paraNormal) {
            if (icms.CSOSN != NFe::csosn500)
                Recusar(QStringLiteral("Item %1: conversao para CRT 3 exige CSOSN 500 no XML original.").arg(n));
            const QString cst = ClassificarCSTConversaoCRT3(p.CFOP, p.uTrib, p.comb.cProdANP, p.qTrib);
            if (cst == u"60") {
                // Whenever one of CST and CSOSN is set the other is emptied, since an item carries
                // the code of a single regime.
                icms.CSOSN = NFe::csosnVazio;
                icms.CST = NFe::cst60;
            } else if (cst == u"61") {
                // The rate reader is needed only once an item turns out to be CST 61; a note with
                // only CST 60 items converts without it.
                if (!adRem)
                    Recusar(QStringLiteral("Informe a aliquota ad rem do GLP para a regularizacao."));
                const Currency aliquota = adRem(p.comb.cProdANP);
                if (aliquota <= Currency())
                    Recusar(QStringLiteral("Item %1: aliquota ad rem do GLP indisponivel.").arg(n));
                icms.CSOSN = NFe::csosnVazio;
                icms.CST = NFe::cst61;
                icms.qBCMonoRet = p.qTrib;
                icms.adRemICMSRet = TDecimal::FromCurrency(aliquota);
                // Quantity times the ad rem rate, rounded once to cents after the product: 13 at
                // 1.4139 is 18.3807, stored as 18.38. The rounded values are what the total adds
                // up, so the total matches its items.
                icms.vICMSMonoRet =
                    TDecimal::FromCurrency(TValorExato::De(p.qTrib.ToCurrency()).Vezes(aliquota).ArredondarNBR(2));
                somaBaseMono += icms.qBCMonoRet;
                somaValorMono += icms.vICMSMonoRet;
            } else {
                Recusar(
                    QStringLiteral("Item %1: CFOP %2 ou tributacao fora da conversao para CRT 3.").arg(n).arg(p.CFOP));
            }
        } else if (leitorCadastro) {
            const QString csosn = cadastro[i].trimmed();
            // The CFOP of the XML is never changed here, so the registered CSOSN must fit it: 102
            // with 5101 or 5102, and 500 with 5405. A registered 500 on CFOP 5102 is refused,
            // naming the product.
            if (csosn == u"102" && (p.CFOP == u"5101" || p.CFOP == u"5102")) {
                icms.CST = NFe::cstVazio;
                icms.CSOSN = NFe::csosn102;
                LimparICMSProprio(icms);
            } else if (csosn == u"500" && p.CFOP == u"5405") {
                icms.CST = NFe::cstVazio;
                icms.CSOSN = NFe::csosn500;
            } else {
                Recusar(QStringLiteral("Item %1, produto %2: CFOP %3 incompativel com CSOSN %4 do cadastro.")
                            .arg(n)
                            .arg(p.cProd, p.CFOP, csosn));
            }
        } else if (icms.CST == NFe::cst60 || icms.CST == NFe::cst61) {
            // An issuer over the Simples sublimit (CRT 2) keeps the normal
            // regime's CST: the layout takes no CSOSN from it.
            if (crtAtual != 2) {
                // CST 60 and 61 both stand for tax collected earlier in the chain, which CSOSN 500
                // expresses under the Simples.
                icms.CST = NFe::cstVazio;
                icms.CSOSN = NFe::csosn500;
            }
        } else if (offline && crtAtual == 1 && icms.CST == NFe::cst40) {
            // The exempt CST 40 becomes 102 only on an offline note going to CRT 1; on an online
            // note it falls to the refusal below.
            icms.CST = NFe::cstVazio;
            icms.CSOSN = NFe::csosn102;
        } else {
            Recusar(QStringLiteral(
                        "Conversao de CRT nao suportada para o ICMS do item %1; XML e cupom originais preservados")
                        .arg(n));
        }
    }

    auto& geral = c.Configuracoes().Geral();
    geral.SetModeloDF(NFe::moNFCe);
    // Set before signing, so that the component handles the note in the emission form it was
    // issued with.
    geral.FormaEmissao = offline ? NFe::teOffLine : NFe::teNormal;
    NFe::TICMSTot& tot = nfe.Total.ICMSTot;
    // Totals follow the rewritten items. Going to CRT 3, the single-phase totals are the sums of
    // the CST 61 items, or zero when there are none. The 386 route leaves the totals as they were.
    if (paraNormal) {
        tot.qBCMonoRet = somaBaseMono;
        tot.vICMSMonoRet = somaValorMono;
    } else if (leitorCadastro && d.CStat == 180) {
        tot.vBC = {};
        tot.vICMS = {};
    }

    // No field of the note may change after this, because the signature covers its content.
    nota.Assinar();
    const QString xml = nota.XMLAssinado();
    // An online conversion to the normal regime is sent late by nature: 704 alone is expected.
    const auto tolerar = [&](const QString& erros) { return paraNormal && !offline && SomenteRejeicao704(erros); };
    ConferirNotaAssinada(
        nota, QStringLiteral("Assinatura invalida: "), [](const QString& m) { Recusar(m); }, tolerar);

    // The signed text is parsed into a fresh object, so the comparison covers what was really
    // written out and not just the values in memory.
    TNFe novo;
    NFe::TNFeXmlReader leitor(novo);
    leitor.Arquivo = xml;
    leitor.LerXml();
    TXMLPreparadoFiscal r{NFe::RemoverPrefixoChave(novo.infNFe.ID), xml};
    const QString alteracoes = AlteracoesProtegidas(antes, novo, r.Chave, crtAtual, offline, totalVenda);
    if (!alteracoes.isEmpty())
        Recusar(QStringLiteral("A regularizacao alterou dados protegidos da NFC-e: ") + alteracoes);

    // nota and nfe refer into this collection and must not be used from here on; the remaining
    // checks work on the two texts.
    c.NotasFiscais().Clear();
    ConferirIdentidade(r.XML, d, r.Chave);
    try {
        // Last proof, made on the original and corrected texts under the rule of the rejection
        // being treated, 180 or 386.
        ValidarRegularizacaoCRT180(d.XMLPreparado, r.XML, d.CStat);
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception& e) {
        Recusar(MensagemExcecao(e));
    }
    return r;
}

// Entry for an online note that still has its assembly data. Unlike RegularizarCRTLegado, it
// reports a null component as EArgumentNilException.
TXMLPreparadoFiscal PrepararRegularizacao180(TKacNFe* componente, const TDocumentoFiscal& d,
                                             const TDadosEmissaoNFCe& dados, int crtAtual, Currency totalVenda,
                                             const TLeitorAdRemGLP& adRem) {
    if (!componente)
        throw EArgumentNilException(QStringLiteral("Componente fiscal obrigatorio"));
    if (d.Estado != u"REJEITADO" || d.CStat != 180 || d.TipoEmissao != 1 || d.Reconstruir ||
        !d.Protocolo.trimmed().isEmpty() || !d.XMLAutorizado.trimmed().isEmpty() || d.ImpressaoOfflineEm.isValid() ||
        d.Chave.size() != 44 || d.XMLPreparado.trimmed().isEmpty() || d.DadosMontagem.trimmed().isEmpty() ||
        d.Ambiente != componente->Configuracoes().WebServices().AmbienteCodigo())
        Recusar(QStringLiteral("Regularizacao 180 exige NFC-e normal rejeitada, sem autorizacao ou impressao offline"));
    if (!CodigoCRTValido(crtAtual))
        Recusar(QStringLiteral("O CRT atual da empresa nao e valido"));
    const int crtEmitente = dados.Emitente.CRT;
    // The issuer and the sale in the snapshot must name the same regime, for the same CNPJ and
    // sale as the document; otherwise the snapshot cannot vouch for the original CRT.
    if (dados.Emitente.CNPJ != d.CNPJ || !CodigoCRTValido(crtEmitente) || dados.Venda.ID != d.IDVenda ||
        dados.Venda.RegimeTributario != crtEmitente)
        Recusar(QStringLiteral("Snapshot fiscal diverge da venda ou do emitente original"));
    if (crtAtual == crtEmitente)
        Recusar(QStringLiteral(
            "O CRT da nota ja corresponde ao cadastro atual; confirme a atualizacao do regime na Receita Federal"));
    // The snapshot's CRT goes along to be compared with the one in the XML. The empty reader makes
    // the items follow the codes of the XML.
    return RegularizarCRTLegado(componente, d, crtAtual, totalVenda, crtEmitente, {}, adRem);
}

} // namespace Kestro::PDV::Fiscal::Correcoes
