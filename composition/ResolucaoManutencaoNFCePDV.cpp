// The closures behind "Resolver pendência" of the NFC-e maintenance window:
// the supervised corrections and legacy restorations of the central module.
#include "composition/ManutencaoNFCePDV.h"
#include "composition/ModuloPDV.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Composicao {

void PreencherResolucaoManutencaoNFCe(Fiscal::Manutencao::TContextoTelaManutencaoNFCe& c, TDtmPDV& pdv,
                                      Infraestrutura::TDtmConexao& banco) {
    TDtmPDV* p = &pdv;
    Infraestrutura::TDtmConexao* b = &banco;
    using Fiscal::TCupomLegadoConsulta;
    c.ValidarSupervisorObrigatorio = [b] { return b->ValidarSupervisorObrigatorio(); };
    c.Resolucao.ExaminarTributacaoLegada = [p](const TCupomLegadoConsulta& cupom) {
        return p->ExaminarTributacaoLegada(cupom);
    };
    c.Resolucao.CorrigirTributacaoLegada = [p](const TCupomLegadoConsulta& cupom, const QString& motivo,
                                               const Fiscal::Correcoes::TRevisaoCFOPLegado& proposta) {
        p->CorrigirTributacaoLegada(cupom, motivo, proposta);
    };
    c.Resolucao.RecuperarXMLDoHistorico = [p](const TCupomLegadoConsulta& cupom) {
        return p->RestaurarXMLDoJournal(cupom);
    };
    c.Resolucao.RecuperarXMLDeArquivos = [p](const TCupomLegadoConsulta& cupom) {
        return p->RestaurarXMLDeArquivos(cupom);
    };
    c.Resolucao.ImportarXMLCupom = [p](const TCupomLegadoConsulta& cupom, const QString& arquivo) {
        p->ImportarXMLCupomLegado(cupom, arquivo);
    };
    c.Resolucao.ReassinarLegado = [p](const TCupomLegadoConsulta& cupom) { return p->ReassinarCupomLegado(cupom); };
    c.Comercial.CorrigirTotais = [p](const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido) {
        return p->CorrigirTotaisNFCeComercial(pedido);
    };
    c.Comercial.ExaminarPagamento392 = [p](const QString& venda, QString& evidencia) {
        return p->ExaminarPagamento392(venda, evidencia);
    };
}

} // namespace Kestro::PDV::Composicao
