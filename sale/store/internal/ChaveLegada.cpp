#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas::Interno {

TChaveLegada LerChaveLegada(TUnidadeTrabalho& unidade, const QString& venda) {
    TChaveLegada chave;
    const auto r = unidade.Registro(
        QStringLiteral("select LEGADO_ECF, LEGADO_EMISSAO from TB_PDV_VENDA where ID = :ID"), {{"ID", venda}});
    if (!r) return chave;
    chave.VendaExiste = true;
    if (!r->Nulo("LEGADO_ECF")) chave.ECF = r->Inteiro("LEGADO_ECF");
    if (!r->Nulo("LEGADO_EMISSAO")) chave.Emissao = r->DataHora("LEGADO_EMISSAO");
    return chave;
}

QString FormatarDataHora(const QDateTime& momento) { return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

} // namespace Kestro::PDV::Vendas::Interno
