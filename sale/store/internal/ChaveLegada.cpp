/*
 * Reads a sale's legacy coupon key through the memory of the unit of work, so that the steps of
 * one command share one query. Code that writes the key must call LembrarChaveLegada, or later
 * reads get the old one.
 */
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas::Interno {

TChaveLegada LerChaveLegada(TUnidadeTrabalho& unidade, const QString& venda) {
    if (const TMemoriaVenda* m = unidade.MemoriaDe(venda); m && m->ChaveConhecida)
        return {m->Existe, m->LegadoECF, m->LegadoEmissao};
    const auto r = unidade.Registro(
        QStringLiteral("select LEGADO_ECF, LEGADO_EMISSAO from TB_PDV_VENDA where ID = :ID"), {{"ID", venda}});
    TChaveLegada chave;
    // Unset columns leave their fields unset. A sale that was not found is remembered too, with
    // VendaExiste false, and is not queried again.
    if (r) {
        chave.VendaExiste = true;
        if (!r->Nulo("LEGADO_ECF")) chave.ECF = r->Inteiro("LEGADO_ECF");
        if (!r->Nulo("LEGADO_EMISSAO")) chave.Emissao = r->DataHora("LEGADO_EMISSAO");
    }
    LembrarChaveLegada(unidade, venda, chave);
    return chave;
}

void LembrarChaveLegada(TUnidadeTrabalho& unidade, const QString& venda, const TChaveLegada& chave) {
    TMemoriaVenda& m = unidade.Memoria(venda);
    m.ChaveConhecida = true;
    m.Existe = chave.VendaExiste;
    m.LegadoECF = chave.ECF;
    m.LegadoEmissao = chave.Emissao;
}

const TVendaProjetada* VendaProjetada(const TUnidadeTrabalho& unidade, const QString& venda) {
    const TMemoriaVenda* m = unidade.MemoriaDe(venda);
    return m ? m->Projetada : nullptr;
}

QString FormatarDataHora(const QDateTime& momento) { return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

} // namespace Kestro::PDV::Vendas::Interno
