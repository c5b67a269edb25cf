/*
 * Checks a product's fiscal register data, attaches an IBS/CBS rule to it and converts the result
 * to and from a versioned JSON text. The pending lists report problems as messages and leave the
 * product as it is, while the two methods that attach a rule raise before their first assignment.
 * The attached rule then feeds the monophasic checks, which depend on the year as well as on the
 * rule. Writing and reading are two hand-kept lists of the same member names, so a change to one
 * has to be matched in the other or stored snapshots stop loading.
 */
#include "nfce/emission/context/ProdutoFiscalNFCe.h"

#include <cmath>

#include "nfce/document/TextoXml.h"
#include "nfce/emission/context/internal/LeituraJson.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Fiscal {

using Interno::TMembrosJson;
using Vendas::TEscritorJson;
using Vendas::TValorJson;

namespace {

// 24 x 60 x 60 x 1000. Kept as a double so that the division below retains the time of day as a
// fraction.
constexpr double MsPorDia = 86400000.0;

// A date-time as its day number in invariant notation ("46023", "46023.5").
QString DataParaTexto(const QDateTime& momento) {
    const int64_t ms = Vendas::DataHoraParaMs(momento);
    // Fifteen significant digits leave ten decimals after a five-digit day number. One millisecond
    // is about 0.0000000116 of a day, so it survives the trip through text.
    return QString::number(double(ms) / MsPorDia, 'g', 15);
}

// Reverses DataParaTexto; `nome` serves only to name the member in the error.
QDateTime TextoParaData(const QString& texto, const char* nome) {
    bool ok = false;
    const double dias = texto.toDouble(&ok);
    if (!ok || !std::isfinite(dias) || texto.contains(u','))
        TMembrosJson::Invalido(nome);
    // Rounds instead of truncating, since the binary fraction times 86400000 can land just under
    // the intended whole number and would lose a millisecond.
    return Vendas::MsParaDataHora(int64_t(std::llround(dias * MsPorDia)));
}

} // namespace

// Looks at the informed flag and not at the amount, so an ad rem rate informed as zero is not
// missing. The IBS test below works alike but starts two years later: in 2028 a monophasic rule
// with only the CBS rate passes both.
bool TRegraRTC::FaltaAdRemCBS(int ano) const { return Monofasico && ano >= 2027 && !AdRemCBSInformado; }

bool TRegraRTC::FaltaAdRemIBS(int ano) const { return Monofasico && ano >= 2029 && !AdRemIBSInformado; }

bool CFOPPermitidoNFCe(int cfop) {
    switch (cfop) {
    case 5101:
    case 5102:
    case 5103:
    case 5104:
    case 5115:
    case 5405:
    case 5656:
    case 5667:
    case 5933: return true;
    default: return false;
    }
}

// Both the classification and the ANP code must match. 620001 with ANP code 0 is therefore
// unsupported, as is any other monophasic classification. Blanks around the classification are
// ignored.
TClasseGLPMonofasico ClassificarGLPMonofasico(const QString& classificacao, int codigoANP) {
    const QString c = classificacao.trimmed();
    if (codigoANP == CodigoANPGLP && c == ClassificacaoGLPPadrao)
        return gmPadrao;
    if (codigoANP == CodigoANPGLP && c == ClassificacaoGLPRetido)
        return gmRetencaoAnterior;
    return gmNaoSuportado;
}

// Punctuation counts towards the size: "0901.21.00" has ten characters and fails a test for eight
// digits.
bool DigitosExatos(const QString& texto, int quantidade) {
    return texto.size() == quantidade && NFe::EhSomenteDigitos(texto);
}

// Gathers the problems instead of stopping at the first; an empty list means nothing is pending.
// Without a `consultarNCM` closure the table lookup is skipped and only the format of the NCM is
// checked.
QStringList TProdutoFiscalNFCe::PendenciasCadastroNFCe(const TConsultarNCMFiscal& consultarNCM) const {
    QStringList p;
    if (!DigitosExatos(NCM, 8))
        p << QStringLiteral("NCM deve conter oito digitos");
    else if (consultarNCM && !consultarNCM(NCM))
        p << QStringLiteral("NCM nao encontrado na tabela IBPT");
    // The digit test comes first, so toInt only ever sees four digits.
    if (!DigitosExatos(CFOP, 4) || !CFOPPermitidoNFCe(CFOP.toInt()))
        p << QStringLiteral("CFOP nao permitido para NFC-e");
    if (!DigitosExatos(CST, 3))
        p << QStringLiteral("CST incompleto ou invalido");
    // Drops the origin digit: "060" gives "60". A CST that is too short gives a shorter piece, so
    // it is reported for its own format and does not also demand a CEST.
    const QString situacao = CST.mid(1, 2);
    // A CEST that is filled in must be well formed whatever the CST; an empty one is a problem
    // only for situations 60 and 61.
    if (!CEST.isEmpty() && !DigitosExatos(CEST, 7))
        p << QStringLiteral("CEST deve conter sete digitos");
    else if (CEST.isEmpty() && (situacao == u"60" || situacao == u"61"))
        p << QStringLiteral("CEST obrigatorio para o CST informado");
    return p;
}

// Does nothing for a rule that is not monophasic. The required rates change with the year: 2026
// needs ad valorem IBS and CBS, 2027 and 2028 need ad valorem IBS with ad rem CBS, and from 2029
// both are ad rem.
QStringList TProdutoFiscalNFCe::PendenciasMonofasicas(int ano) const {
    QStringList p;
    const TRegraRTC& r = RegraRTC;
    if (!r.Monofasico)
        return p;
    switch (ClassificarGLPMonofasico(r.Classificacao, CodigoANP)) {
    case gmRetencaoAnterior:
        p << QStringLiteral("GLP 620006 exige valores de IBS e CBS retidos anteriormente, indisponiveis no PDV");
        break;
    case gmNaoSuportado: p << QStringLiteral("regra monofasica RTC ainda nao suportada para este codigo ANP"); break;
    case gmPadrao: break;
    }
    if (r.UnidadeMonofasica.trimmed().isEmpty())
        p << QStringLiteral("unidade tributavel monofasica nao informada");
    // The limit must stay in step with FaltaAdRemIBS, which takes over in 2029; moving only one of
    // them would leave a year with no IBS check or with two.
    if (ano < 2029 && (!r.AliquotaUFInformada || !r.AliquotaMunicipioInformada))
        p << QStringLiteral("aliquotas monofasicas ad valorem do IBS nao informadas");
    if (ano == 2026 && !r.AliquotaCBSInformada)
        p << QStringLiteral("aliquota monofasica ad valorem da CBS nao informada");
    if (r.FaltaAdRemCBS(ano))
        p << QStringLiteral("aliquota monofasica ad rem da CBS nao informada");
    if (r.FaltaAdRemIBS(ano))
        p << QStringLiteral("aliquota monofasica ad rem do IBS nao informada");
    // Added for a web-service rule even when its ad rem flags are set, because the origin alone
    // decides here.
    if (r.Origem == u"W" && ano > 2026)
        p << QStringLiteral("o JSON atual do webservice nao informa os valores monofasicos ad rem deste ano");
    return p;
}

// The checks precede the assignments, which is what keeps the product unchanged on an exception.
// When both rates are missing, the CBS message is the one raised. CClassTrib is left as captured,
// while the product's three IBS/CBS rates are replaced by the rule's.
void TProdutoFiscalNFCe::AplicarRTCRetaguarda(const TRegraRTC& regra, int ano) {
    if (regra.FaltaAdRemCBS(ano))
        throw EArgumentException(
            QStringLiteral("Configure na retaguarda a aliquota monofasica ad rem da CBS para este codigo ANP."));
    if (regra.FaltaAdRemIBS(ano))
        throw EArgumentException(
            QStringLiteral("Configure na retaguarda a aliquota monofasica ad rem do IBS para este codigo ANP."));
    RegraRTC = regra;
    AliquotaIBSUF = regra.AliquotaUF;
    AliquotaIBSMun = regra.AliquotaMunicipio;
    AliquotaCBS = regra.AliquotaCBS;
}

// The product's rates come from the arguments, not from `regra`, whose own rates stay inside
// RegraRTC. The classification prefix selects the monophasic checks, whatever `regra.Monofasico`
// says.
void TProdutoFiscalNFCe::AplicarRTCWeb(const TRegraRTC& regra, const QString& classificacao, Currency aliquotaUF,
                                       Currency aliquotaMunicipio, Currency aliquotaCBSWeb, int ano) {
    const bool monofasica = classificacao.trimmed().left(3) == u"620";
    if (monofasica) {
        switch (ClassificarGLPMonofasico(classificacao, CodigoANP)) {
        case gmRetencaoAnterior:
            throw EArgumentException(QStringLiteral(
                "GLP 620006 exige valores de IBS e CBS retidos anteriormente, ausentes no JSON de venda atual."));
        case gmNaoSuportado:
            throw EArgumentException(
                QStringLiteral("A venda webservice nao informou os dados necessarios para esta regra monofasica RTC."));
        case gmPadrao:
            // Standard LPG is accepted up to 2026 only, before the first ad rem rate becomes
            // mandatory in 2027.
            if (ano > 2026)
                throw EArgumentException(QStringLiteral("O JSON atual do webservice nao informa as aliquotas ad rem "
                                                        "necessarias para esta regra monofasica RTC."));
            break;
        }
    }
    RegraRTC = regra;
    CClassTrib = classificacao;
    AliquotaIBSUF = aliquotaUF;
    AliquotaIBSMun = aliquotaMunicipio;
    AliquotaCBS = aliquotaCBSWeb;
    // Has to follow the copy of `regra`, which would otherwise overwrite both members. The unit is
    // the taxable unit already captured for the product.
    if (monofasica) {
        RegraRTC.Monofasico = true;
        RegraRTC.UnidadeMonofasica = UnidadeTrib;
    }
}

QString TProdutoFiscalNFCe::ParaJSON() const {
    TEscritorJson w;
    Interno::TMembrosEscritos m(w);
    w.IniciarObjeto();
    m.Numero("versao", 1);
    m.Numero("produto", IDProduto);
    m.Numero("anp", CodigoANP);
    m.Texto("ean", EAN);
    m.Texto("cfop", CFOP);
    m.Texto("ncm", NCM);
    m.Texto("cst", CST);
    m.Texto("csosn", CSOSN);
    m.Texto("cest", CEST);
    m.Texto("pis_cst", PISCST);
    m.Texto("cofins_cst", COFINSCST);
    m.Texto("cclass", CClassTrib);
    m.Texto("gtin_trib", GTINTrib);
    m.Texto("unidade_trib", UnidadeTrib);
    m.Texto("anp_descricao", DescricaoANP);
    m.Texto("uf_consumo", UFConsumo);
    m.Moeda("icms", AliquotaICMS);
    m.Moeda("pis", AliquotaPIS);
    m.Moeda("cofins", AliquotaCOFINS);
    m.Moeda("ibs_uf", AliquotaIBSUF);
    m.Moeda("ibs_mun", AliquotaIBSMun);
    m.Moeda("cbs", AliquotaCBS);
    m.Moeda("multiplicador", MultiplicadorTrib);
    m.Moeda("glp", PercentualGLP);
    m.Moeda("gnn", PercentualGNn);
    m.Moeda("gni", PercentualGNi);
    m.Moeda("partida", ValorPartida);
    m.Moeda("ad_rem", AdRemICMS);
    // A rule without an ID counts as no rule: its other members are not written, and reading the
    // text back gives a default RegraRTC.
    if (!RegraRTC.ID.isEmpty()) {
        const TRegraRTC& r = RegraRTC;
        w.Chave(u"rtc");
        w.IniciarObjeto();
        m.Texto("id", r.ID);
        m.Texto("origem", r.Origem);
        m.Texto("classe", r.Classificacao);
        m.Texto("cst", r.CST);
        m.Texto("inicio", DataParaTexto(r.Inicio));
        m.Texto("fim", DataParaTexto(r.Fim));
        // The end date above is written even when there is none, because DeJSON requires "fim";
        // this flag tells whether it means anything.
        m.Logico("tem_fim", r.TemFim);
        m.Moeda("aliq_uf", r.AliquotaUF);
        m.Moeda("aliq_mun", r.AliquotaMunicipio);
        m.Moeda("aliq_cbs", r.AliquotaCBS);
        m.Logico("aliq_uf_informada", r.AliquotaUFInformada);
        m.Logico("aliq_mun_informada", r.AliquotaMunicipioInformada);
        m.Logico("aliq_cbs_informada", r.AliquotaCBSInformada);
        m.Moeda("aliq_is", r.AliquotaIS);
        m.Moeda("red_uf", r.ReducaoUF);
        m.Moeda("red_mun", r.ReducaoMunicipio);
        m.Moeda("red_cbs", r.ReducaoCBS);
        m.Moeda("dif_uf", r.DiferimentoUF);
        m.Moeda("dif_mun", r.DiferimentoMunicipio);
        m.Moeda("dif_cbs", r.DiferimentoCBS);
        m.Moeda("dev_uf", r.DevolucaoUF);
        m.Moeda("dev_mun", r.DevolucaoMunicipio);
        m.Moeda("dev_cbs", r.DevolucaoCBS);
        m.Moeda("credito_ibs", r.CreditoIBS);
        m.Moeda("credito_cbs", r.CreditoCBS);
        m.Texto("cst_is", r.CSTIS);
        m.Texto("classe_is", r.ClassificacaoIS);
        m.Texto("codigo_credito", r.CodigoCredito);
        m.Logico("monofasico", r.Monofasico);
        m.Logico("cbs_pendente", r.CBSPendente);
        m.Texto("unidade_monofasica", r.UnidadeMonofasica);
        m.Moeda("adrem_ibs", r.AdRemIBS);
        m.Moeda("adrem_cbs", r.AdRemCBS);
        m.Logico("adrem_ibs_informado", r.AdRemIBSInformado);
        m.Logico("adrem_cbs_informado", r.AdRemCBSInformado);
        w.FimObjeto();
    }
    w.FimObjeto();
    return w.Resultado();
}

// Fills a local product and returns it only at the end, so an exception at any member leaves the
// caller with nothing half read. The order of members in the text does not matter, as they are
// looked up by name.
TProdutoFiscalNFCe TProdutoFiscalNFCe::DeJSON(const QString& texto) {
    const TValorJson raiz = Interno::LerRaizVersao1(texto, QStringLiteral("Retrato fiscal invalido"),
                                                    QStringLiteral("Versao do retrato fiscal nao suportada"));
    // Holds a reference to `raiz`, which must therefore stay alive as long as `m` is used.
    const TMembrosJson m(raiz);

    TProdutoFiscalNFCe p;
    p.IDProduto = m.Inteiro("produto");
    p.CodigoANP = m.Inteiro("anp");
    p.EAN = m.Texto("ean");
    p.CFOP = m.Texto("cfop");
    p.NCM = m.Texto("ncm");
    p.CST = m.Texto("cst");
    p.CSOSN = m.Texto("csosn");
    p.CEST = m.Texto("cest");
    p.PISCST = m.Texto("pis_cst");
    p.COFINSCST = m.Texto("cofins_cst");
    p.CClassTrib = m.Texto("cclass");
    p.GTINTrib = m.Texto("gtin_trib");
    p.UnidadeTrib = m.Texto("unidade_trib");
    p.DescricaoANP = m.Texto("anp_descricao");
    p.UFConsumo = m.Texto("uf_consumo");
    p.AliquotaICMS = m.Moeda("icms");
    p.AliquotaPIS = m.Moeda("pis");
    p.AliquotaCOFINS = m.Moeda("cofins");
    p.AliquotaIBSUF = m.Moeda("ibs_uf");
    p.AliquotaIBSMun = m.Moeda("ibs_mun");
    p.AliquotaCBS = m.Moeda("cbs");
    p.MultiplicadorTrib = m.Moeda("multiplicador");
    p.PercentualGLP = m.Moeda("glp");
    p.PercentualGNn = m.Moeda("gnn");
    p.PercentualGNi = m.Moeda("gni");
    p.ValorPartida = m.Moeda("partida");
    p.AdRemICMS = m.Moeda("ad_rem");

    // An absent group is the normal form of a product without a rule; one that is present must be
    // an object.
    const TValorJson* rtc = m.Opcional("rtc");
    if (!rtc)
        return p;
    if (!rtc->EhObjeto())
        TMembrosJson::Invalido("rtc");
    const TMembrosJson r(*rtc);
    // Members added after the first snapshots default when absent.
    const auto logicoOpcional = [&r](const char* nome) {
        // Only absence is tolerated: a member that is present with another type still raises. A
        // new member should be read this way too, because requiring it would make snapshots
        // already stored under version 1 unreadable.
        const TValorJson* x = r.Opcional(nome);
        return x ? TMembrosJson::ComoLogico(*x, nome) : false;
    };
    // The default amount alone cannot tell an absent rate from one of zero; the informed flags
    // read below carry that difference.
    const auto moedaOpcional = [&r](const char* nome) {
        const TValorJson* x = r.Opcional(nome);
        return x ? TMembrosJson::ComoMoeda(*x, nome) : Currency();
    };
    TRegraRTC& g = p.RegraRTC;
    g.ID = r.Texto("id");
    g.Origem = r.Texto("origem");
    g.Classificacao = r.Texto("classe");
    g.CST = r.Texto("cst");
    g.Inicio = TextoParaData(r.Texto("inicio"), "inicio");
    g.Fim = TextoParaData(r.Texto("fim"), "fim");
    g.TemFim = r.Logico("tem_fim");
    g.AliquotaUF = r.Moeda("aliq_uf");
    g.AliquotaMunicipio = r.Moeda("aliq_mun");
    g.AliquotaCBS = r.Moeda("aliq_cbs");
    g.AliquotaUFInformada = logicoOpcional("aliq_uf_informada");
    g.AliquotaMunicipioInformada = logicoOpcional("aliq_mun_informada");
    g.AliquotaCBSInformada = logicoOpcional("aliq_cbs_informada");
    g.AliquotaIS = r.Moeda("aliq_is");
    g.ReducaoUF = r.Moeda("red_uf");
    g.ReducaoMunicipio = r.Moeda("red_mun");
    g.ReducaoCBS = r.Moeda("red_cbs");
    g.DiferimentoUF = r.Moeda("dif_uf");
    g.DiferimentoMunicipio = r.Moeda("dif_mun");
    g.DiferimentoCBS = r.Moeda("dif_cbs");
    g.DevolucaoUF = r.Moeda("dev_uf");
    g.DevolucaoMunicipio = r.Moeda("dev_mun");
    g.DevolucaoCBS = r.Moeda("dev_cbs");
    g.CreditoIBS = r.Moeda("credito_ibs");
    g.CreditoCBS = r.Moeda("credito_cbs");
    g.CSTIS = r.Texto("cst_is");
    g.ClassificacaoIS = r.Texto("classe_is");
    g.CodigoCredito = r.Texto("codigo_credito");
    g.Monofasico = r.Logico("monofasico");
    g.CBSPendente = r.Logico("cbs_pendente");
    const TValorJson* unidade = r.Opcional("unidade_monofasica");
    g.UnidadeMonofasica = unidade ? TMembrosJson::ComoTexto(*unidade, "unidade_monofasica") : QString();
    g.AdRemIBS = moedaOpcional("adrem_ibs");
    g.AdRemCBS = moedaOpcional("adrem_cbs");
    g.AdRemIBSInformado = logicoOpcional("adrem_ibs_informado");
    g.AdRemCBSInformado = logicoOpcional("adrem_cbs_informado");
    return p;
}

} // namespace Kestro::PDV::Fiscal
