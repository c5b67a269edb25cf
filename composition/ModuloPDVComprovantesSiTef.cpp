// The receipt copies of the checkout's SiTef payments: listed for the
// payment screen and printed again when the operator asks.
#include <QUuid>

#include "composition/ModuloPDV.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::Composicao {

using Vendas::TEstadoPagamento;
using Vendas::TEstadoVenda;

// Both stores are handed back through the base type, so callers load and print without knowing
// which one they hold. FConexaoComercial must already be open; the callers reach this point after
// VendasComerciais().
std::unique_ptr<TEF::TComprovantesSiTefFireDAC> TDtmPDV::LojaComprovantesSiTef(bool estorno) {
    if (estorno) return std::make_unique<TEF::TComprovantesEstornoSiTefFireDAC>(FConexaoComercial);
    return std::make_unique<TEF::TComprovantesSiTefFireDAC>(FConexaoComercial);
}

std::vector<TEF::TComprovanteSiTef> TDtmPDV::ComprovantesSiTefComerciais(const QString& venda, const QString& pagamento,
                                                                         bool estorno) {
    if (venda.isEmpty()) throw EConciliacaoSiTef(QStringLiteral("Informe a venda dos comprovantes"));
    const Vendas::TDadosVenda dados = VendasComerciais().Recuperar(venda);
    // A missing callback counts as no selection, which sends the sale through the stricter test
    // below.
    const QString selecionada = FSessaoComercial.VendaSelecionada ? FSessaoComercial.VendaSelecionada() : QString();
    if (dados.ID != selecionada) {
        const bool encerrada = dados.Estado == TEstadoVenda::evConcluida || dados.Estado == TEstadoVenda::evCancelada;
        // A sale that is not selected can show only its reversal receipts, and only once it is
        // concluded or cancelled and tied to a cancellation order. A fiscal order counts for any
        // sale, a non-fiscal one only for a non-fiscal sale.
        const bool vinculada =
            !dados.IDCancelamentoFiscal.isEmpty() ||
            (dados.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal && !dados.IDCancelamentoNaoFiscal.isEmpty());
        if (!estorno || !encerrada || !vinculada)
            throw EConciliacaoSiTef(QStringLiteral("Selecione a venda dos comprovantes"));
    }
    if (dados.Terminal != NumeroTerminal()) throw EConciliacaoSiTef(QStringLiteral("Venda de outro terminal"));
    // The pointer refers into dados.Pagamentos and is valid only while dados lives. It stays null
    // when the payment is not in the sale, and permitido is then false.
    const Vendas::TPagamentoVenda* p = nullptr;
    for (const Vendas::TPagamentoVenda& x : dados.Pagamentos)
        if (x.ID == pagamento) p = &x;
    const bool permitido =
        p && p->Meio == Vendas::TMeioPagamentoVenda::mpSiTef &&
        (estorno ? p->Estado == TEstadoPagamento::epCancelamentoPendente || p->Estado == TEstadoPagamento::epCancelado
                 : p->Estado == TEstadoPagamento::epResultadoDesconhecido || p->Estado == TEstadoPagamento::epAprovado);
    if (!permitido) throw EConciliacaoSiTef(QStringLiteral("Pagamento nao permite reimprimir comprovante SiTef"));
    return LojaComprovantesSiTef(estorno)->Carregar(venda, pagamento, NumeroTerminal());
}

TEF::TSituacaoViaSiTef TDtmPDV::ReimprimirSiTefComercial(const QString& venda, const QString& pagamento, int via,
                                                         bool estorno) {
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Reimpressao exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    const int operador = FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
    if (operador <= 0) throw EConciliacaoSiTef(QStringLiteral("Identifique o operador"));
    // Listing the copies repeats the checks of sale, terminal and payment state. Exactly two
    // copies must be stored before either one can be printed, so one copy alone is refused
    // whatever via asks for.
    if (ComprovantesSiTefComerciais(venda, pagamento, estorno).size() != 2 ||
        (via != TEF::ViaClienteSiTef && via != TEF::ViaLojaSiTef))
        throw EConciliacaoSiTef(QStringLiteral("Via SiTef nao disponivel"));
    TEF::TPedidoImpressaoSiTef pedido;
    pedido.Venda = venda;
    pedido.Pagamento = pagamento;
    pedido.Terminal = NumeroTerminal();
    pedido.Operador = operador;
    pedido.Via = via;
    pedido.Reimpressao = true;
    // Each call gets a new key, so two reprints of the same copy are two distinct requests.
    pedido.Chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The flag goes up only after every check has passed. While it is up, fiscal cancellation and
    // other users of the NF-e component see the module as busy; fim lowers it even when printing
    // throws.
    FProcessandoSiTefComercial = true;
    struct TFim {
        bool& Flag;
        ~TFim() { Flag = false; }
    } fim{FProcessandoSiTefComercial};
    const std::unique_ptr<TEF::TComprovantesSiTefFireDAC> loja = LojaComprovantesSiTef(estorno);
    Impressao::TImpressoraSiTefKac impressora(FPosPrinter, true);
    return loja->Imprimir(pedido, &impressora);
}

} // namespace Kestro::PDV::Composicao
