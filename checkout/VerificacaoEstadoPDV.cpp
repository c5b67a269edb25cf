/*
 * Stops an operation at the first condition the terminal does not meet, and decides whether the
 * window may close. Each fact is a closure called only when its condition is asked for, so
 * unrequested facts cost nothing. The functions hold no state; the closing confirmation is
 * remembered in the caller's variable.
 */
#include "checkout/VerificacaoEstadoPDV.h"

#include "foundation/core/Excecao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Caixa {

using Vendas::EConflitoVenda;
using Vendas::EVenda;

void ExigirDiaAberto(const TFatosEstadoPDV& fatos) {
    // A closed day is reported first, and ViradaMovimento is then not called. Any nonzero result
    // from it blocks.
    if (fatos.DiaFechado()) throw EVenda(QStringLiteral("O dia está fechado, para continuar efetue a abertura do dia"));
    if (fatos.ViradaMovimento() != 0)
        throw EVenda(QStringLiteral("O movimento do dia anterior esta aberto. Confira e confirme o fechamento do dia "
                                    "antes de continuar."));
}

void VerificarEstadosPDV(const TEstadosPDV& verificacoes, const TFatosEstadoPDV& fatos) {
    if (verificacoes.Contem(TEstadoPDV::estCupomFechado) && fatos.VendaAberta())
        throw EConflitoVenda(
            QStringLiteral("Cupom fiscal aberto, feche ou cancele o cupom fiscal atual antes de continuar."));
    if (verificacoes.Contem(TEstadoPDV::estCupomAberto) && !fatos.CupomAberto())
        throw EConflitoVenda(QStringLiteral("O cupom fiscal deve estar aberto para se utilizar esta opção."));
    // This flag and estPDVBloqueado name the state that stops the operation, whereas the coupon
    // flags and estOperadorInformado name the state it requires.
    if (verificacoes.Contem(TEstadoPDV::estDiaFechado)) ExigirDiaAberto(fatos);
    if (verificacoes.Contem(TEstadoPDV::estPDVBloqueado) && fatos.Bloqueado())
        throw EVenda(QStringLiteral("PDV bloqueado, não é possível continuar"));
    if (verificacoes.Contem(TEstadoPDV::estOperadorInformado) && fatos.CodigoOperador() <= 0)
        throw EVenda(QStringLiteral("Operador não informado, efetua a entrada do operador antes de continuar."));
}

bool PodeFecharTela(bool desligarComputador, bool& encerramentoConfirmado, const std::function<bool()>& temVendaAberta,
                    const std::function<void()>& avisarVendaAberta, const std::function<bool()>& confirmarFechamento) {
    if (desligarComputador || encerramentoConfirmado) return true;
    if (temVendaAberta()) {
        avisarVendaAberta();
        return false;
    }
    // A refusal stores false, so the next attempt asks again; a yes lets later calls return before
    // the open-sale test.
    encerramentoConfirmado = confirmarFechamento();
    return encerramentoConfirmado;
}

void ExigirCaixaLivre(bool bloqueado, const std::function<bool()>& temVendaAberta) {
    if (bloqueado) throw EInvalidOpException(QStringLiteral("PDV bloqueado"));
    if (temVendaAberta())
        throw EInvalidOpException(QStringLiteral("Conclua ou cancele a venda antes da operacao de caixa"));
}

} // namespace Kestro::PDV::Caixa
