#pragma once
// The two receipt copies of a SiTef reversal, kept, printed and proved by
// the payment receipts' engine over tables of their own
// (TB_PDV_TEF_EST_IMP, TB_PDV_TEF_EST_TENT), bound to the hash of the
// stored reversal answer. A payment thus has up to four copies: two of its
// authorization and two of its reversal, each pair independent. Copies are
// created only while the answer is stored and the confirmation not started;
// existing ones can be reprinted in any later phase. Main thread only.
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/EstornoSiTef.h"

namespace Kestro::PDV::TEF {

class TComprovantesEstornoSiTefFireDAC final : public TComprovantesSiTefFireDAC, public IComprovantesEstornoSiTef {
public:
    using TComprovantesSiTefFireDAC::TComprovantesSiTefFireDAC;

    // The answer validated, its copies prepared against its hash ("Vias do
    // estorno divergem da resposta"), then the print evidence ("As duas vias
    // exigem evidencia persistida de impressao" while one is not printed).
    QString Evidencia(const TRespostaEstornoSiTef& resposta) override;

protected:
    QString OrigemEvidencia() const override { return QStringLiteral("SITEF_ESTORNO_IMPRESSAO"); }
    QString TabelaVias() const override { return QStringLiteral("TB_PDV_TEF_EST_IMP"); }
    QString TabelaTentativas() const override { return QStringLiteral("TB_PDV_TEF_EST_TENT"); }
    // "Estorno diverge do pagamento ou terminal".
    void LerComprovacao(const Vendas::TDadosVenda& venda, const Pagamentos::TPedidoPagamento& pedido, int terminal,
                        QString& hash, QString& viaCliente, QString& viaLoja, bool& podeCriar) override;
};

} // namespace Kestro::PDV::TEF
