/*
 * Writes a sale's coupon in two layers: the commercial projection first, then the taxes of each
 * item on the rows it left. Salvar may stop after the first layer, for a non-fiscal sale no longer
 * open or while deferral is allowed. Otherwise it computes the taxes through the FPreencher
 * callback and updates only items that changed since the last projection. TributosProjetados in
 * the unit's memory of the sale tells whether the tax layer is complete.
 */
#include "sale/store/TributosCupom.h"

#include "foundation/core/Excecao.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;

TProjecaoTributosCupom::TProjecaoTributosCupom(TPodeAdiarFiscal podeAdiarFiscal, TPreencherTributosItem preencher,
                                               TParcelasCrediario parcelas)
    : FComercial(std::move(parcelas)), FPodeAdiarFiscal(std::move(podeAdiarFiscal)), FPreencher(std::move(preencher)) {
    // Tests the member because the parameter has already been moved from. FPodeAdiarFiscal may be
    // empty, in which case taxes are not deferred.
    if (!FPreencher) throw EArgumentNilException(QStringLiteral("PreencherTributos"));
}

namespace {

// An item's taxes depend on the item as sold (its cancellation aside).
TItemVenda ItemTributado(TItemVenda item) {
    item.Cancelado = false;
    return item;
}

} // namespace

namespace {
// The rows are found by terminal, emission time and item number, so they must exist before this
// runs. The ICMS, PIS and COFINS base percentages are fixed at 100.
const QString SqlGravarTributos = QStringLiteral(

    "update TB_CUPOM_ITEM set CFOP = :CFOP, ICMS_ORIGEM = :ICMS_ORIGEM, ICMS_CST = :ICMS_CST, "
    "ICMS_PBC = 100, ICMS_VBC = :ICMS_VBC, ICMS_VALIQ = :ICMS_VALIQ, ICMS_VIMPOSTO = :ICMS_VIMPOSTO, "
    "PIS_CST = :PIS_CST, PIS_PBC = 100, PIS_VBC = :PIS_VBC, PIS_VALIQ = :PIS_VALIQ, "
    "PIS_VIMPOSTO = :PIS_VIMPOSTO, COFINS_CST = :COFINS_CST, COFINS_PBC = 100, COFINS_VBC = :COFINS_VBC, "
    "COFINS_VALIQ = :COFINS_VALIQ, COFINS_VIMPOSTO = :COFINS_VIMPOSTO, CCLASSTRIB = :CCLASSTRIB, "
    "VL_BC_IBSCBS = :VL_BC_IBSCBS, ALIQ_IBSUF = :ALIQ_IBSUF, VL_IBSUF = :VL_IBSUF, "
    "ALIQ_IBSMUN = :ALIQ_IBSMUN, VL_IBSMUN = :VL_IBSMUN, ALIQ_CBS = :ALIQ_CBS, VL_CBS = :VL_CBS "
    "where ECF = :E and DT_EMISSAO = :D and ID_ITEM = :I");
} // namespace

// Appends the same text that Salvar executes, so the statement prepared ahead is the one used
// later.
QStringList TProjecaoTributosCupom::ComandosItem() const { return FComercial.ComandosItem() << SqlGravarTributos; }

void TProjecaoTributosCupom::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    FComercial.Salvar(u, d);
    TMemoriaVenda& memoria = u.Memoria(d.ID);
    // Lowered before any early return or exception below, so a deferred or failed run cannot pass
    // for projected taxes.
    memoria.TributosProjetados = false;

    const bool aberta = d.Estado == TEstadoVenda::evEmEdicao || d.Estado == TEstadoVenda::evEmPagamento;
    if (d.Finalidade == TFinalidadeVenda::fvNaoFiscal && !aberta) return;
    // A sale cancelled before its conclusion never had its taxes projected and
    // may lack the fiscal data; while deferral is allowed it is left alone so
    // that it can always be cancelled.
    const bool adiavel = aberta || d.Estado == TEstadoVenda::evCancelada;
    // A concluded sale does not reach the callback and goes on to its taxes even while deferral is
    // allowed.
    if (adiavel && FPodeAdiarFiscal && FPodeAdiarFiscal()) return;

    if (d.RegimeTributario < 1 || d.RegimeTributario > 4)
        throw EVenda(QStringLiteral("Projecao fiscal exige regime tributario historico"));
    if (d.Itens.isEmpty()) {
        // With no items there is nothing left to write, so the taxes count as projected without a
        // legacy key being needed.
        memoria.TributosProjetados = true;
        return;
    }

    const TChaveLegada chave = LerChaveLegada(u, d.ID);
    if (!chave.Definida()) throw EVenda(QStringLiteral("Cabecalho sem chave legada"));
    // Regime 4 sets both flags, regime 1 only simples, and regimes 2 and 3 neither.
    const bool mei = d.RegimeTributario == 4;
    const bool simples = d.RegimeTributario == 1 || d.RegimeTributario == 4;
    // Items whose taxes the coupon already holds are not filled again.
    const TVendaProjetada* antes = memoria.Projetada;
    // Earlier taxes are reusable only if the last projection included them under the same regime;
    // a change of regime fills all items again.
    const bool emDia = antes && antes->Tributos && antes->Dados.RegimeTributario == d.RegimeTributario;

    for (qsizetype i = 0; i < d.Itens.size(); ++i) {
        const TItemVenda item = ItemTributado(d.Itens[i]);
        // Items are compared by position. Adding a fourth item to three unchanged ones fills only
        // i = 3, written as ID_ITEM 4, and cancelling the second fills none.
        if (emDia && i < antes->Dados.Itens.size() && ItemTributado(antes->Dados.Itens[i]) == item) continue;
        const TTributosItemCupom t = FPreencher(item, chave.Emissao, mei, simples);
        bool cfopValido = false;
        // A CFOP of " 5102 " is stored as 5102, while empty or non-numeric text is stored as null.
        const int cfop = t.CFOP.trimmed().toInt(&cfopValido);
        const int64_t n =
            u.Executar(SqlGravarTributos, {{"CFOP", cfopValido ? BancoDados::TValor(cfop) : BancoDados::TValor()},
                                           {"ICMS_ORIGEM", t.ICMSOrigem},
                                           {"ICMS_CST", t.ICMSCST},
                                           {"ICMS_VBC", t.ICMSBase},
                                           {"ICMS_VALIQ", t.ICMSAliquota},
                                           {"ICMS_VIMPOSTO", t.ICMSValor},
                                           {"PIS_CST", t.PISCST},
                                           {"PIS_VBC", t.PISBase},
                                           {"PIS_VALIQ", t.PISAliquota},
                                           {"PIS_VIMPOSTO", t.PISValor},
                                           {"COFINS_CST", t.COFINSCST},
                                           {"COFINS_VBC", t.COFINSBase},
                                           {"COFINS_VALIQ", t.COFINSAliquota},
                                           {"COFINS_VIMPOSTO", t.COFINSValor},
                                           {"CCLASSTRIB", NuloSeVazio(t.ClassificacaoTributaria)},
                                           {"VL_BC_IBSCBS", t.BaseIBSCBS},
                                           {"ALIQ_IBSUF", t.AliquotaIBSUF},
                                           {"VL_IBSUF", t.ValorIBSUF},
                                           {"ALIQ_IBSMUN", t.AliquotaIBSMun},
                                           {"VL_IBSMUN", t.ValorIBSMun},
                                           {"ALIQ_CBS", t.AliquotaCBS},
                                           {"VL_CBS", t.ValorCBS},
                                           {"E", d.Terminal},
                                           {"D", chave.Emissao},
                                           {"I", int(i + 1)}});
        // Exactly one row must match; otherwise the exception leaves TributosProjetados false.
        if (n != 1) throw EVenda(QStringLiteral("Item fiscal projetado nao encontrado"));
        u.RegistrarItemGravado(d.ID, int(i + 1));
    }
    memoria.TributosProjetados = true;
}

} // namespace Kestro::PDV::Vendas
