#pragma once
// The checkout's selected sale: at most one sale at a time, identified by its
// ID, shown by the main window. The record keeps the selection; the routines
// around it (opening guard, checks before and after the payment screen,
// recovery at start-up, the consumer of the selected sale, the copying of the
// opening data into the commercial models) keep no state: everything they use
// arrives as arguments. Main thread only.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/commercial/ComercialContratos.h"
#include "foundation/core/Currency.h"
#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Vendas {

using TRecuperarVendaCheckout = std::function<TDadosVenda(const QString& id)>;
// The terminal's sale in progress, or false.
using TObterVendaCheckout = std::function<bool(TDadosVenda& dados)>;
// The text of a sale's pending fiscal data; empty when none.
using TConsultarPendenciasCheckout = std::function<QString(const TDadosVenda& dados)>;
using TIdentificarConsumidorVenda =
    std::function<void(const QString& venda, const TConsumidorVenda& consumidor, int32_t revisaoEsperada)>;
// One finishing step for a concluded sale.
using TExecutarFiscalAposPagamento = std::function<void(const TDadosVenda& dados)>;

class TSelecaoVendaCheckout {
public:
    // Carregar shows the sale on the main window (false while it does not
    // exist yet); Limpar clears what it shows.
    void ConfigurarProjecao(std::function<bool(const QString& id)> carregar, std::function<void()> limpar);
    // Shows the sale and keeps it selected. A failing projection clears the
    // selection and passes on; without a window EInvalidOpException "Tela do
    // PDV ainda nao inicializada" and nothing is kept.
    void Selecionar(const QString& id);
    // Reloads the selected sale; EInvalidOpException "Nenhuma venda comercial selecionada" without one.
    void Atualizar();
    void Limpar();
    [[nodiscard]] const QString& ID() const { return FID; }

private:
    QString FID;
    std::function<bool(const QString&)> FCarregar;
    std::function<void()> FLimpar;
};

struct TProjecaoCupomCheckout {
    bool Comercial = false;    // a sale of the sale core is selected
    bool Aberto = false;       // that sale, or a legacy coupon, is open
    bool AceitaOrigem = false; // a DAV or pre-sale may still be imported
    Currency Subtotal;         // "Total a pagar"
    bool operator==(const TProjecaoCupomCheckout&) const = default;
};

struct TIdentificacaoInicialAbertura {
    int Vendedor = 0;
    QString NomeVendedor;
    bool VendedorFixado = false;
    bool ClienteFixado = false;
    TConsumidorVenda Cliente;
};

[[nodiscard]] TProjecaoCupomCheckout ProjetarCupomCheckout(const QString& id,
                                                           const TRecuperarVendaCheckout& recuperarVenda,
                                                           bool cupomLegadoAberto, Currency subtotalLegado);
[[nodiscard]] Currency TotalDadosVenda(const TDadosVenda& dados);
[[nodiscard]] bool VendaEncerrada(TEstadoVenda estado);
// 0 none or still open, 1 concluded, 2 cancelled.
[[nodiscard]] int SituacaoVendaEncerrada(const QString& id, const TRecuperarVendaCheckout& recuperarVenda);
[[nodiscard]] bool MesmaVendaSelecionada(const QString& id, const QString& atual);
[[nodiscard]] bool MesmoItemVenda(int numero, int32_t produto, int numeroAtual, int32_t produtoAtual);

// F12 with no selected sale: resumes the terminal's sale in progress (true)
// or opens a new one. EConflitoVenda "Ja existe uma venda selecionada" /
// "Existe venda aberta sem selecao; regularize a retomada antes de abrir outra".
bool AbrirOuRetomarVenda(const QString& selecionada, const TObterVendaCheckout& retomarVenda,
                         const std::function<bool(TDadosVenda&)>& abrirVenda, TDadosVenda& dados,
                         bool existeAbertaSemSelecao);
// Start-up: settles the open sales, then selects the sale in progress.
void RetomarVendaPersistida(const std::function<void()>& recuperarAbertas, const TObterVendaCheckout& retomarVenda,
                            const std::function<void(const TDadosVenda&)>& selecionar);
// Before the payment screen: 0 already ended, 1 no active item, 2 pending
// fiscal data (in texto), 3 go on.
[[nodiscard]] int ConferirVendaParaPagamento(const TDadosVenda& dados, const TConsultarPendenciasCheckout& pendencias,
                                             QString& texto);
// After the payment screen: a concluded sale gets its finishing step (the
// receipt for back-office or non-fiscal sales, the NFC-e otherwise) and the
// back-office sending. EInvalidOpException "A venda selecionada mudou durante
// os pagamentos" when the selection changed.
void ConcluirAposPagamentos(const QString& idAbertura, const QString& idSelecionada, bool fiscalExecutado,
                            const TRecuperarVendaCheckout& recuperarVenda, const TExecutarFiscalAposPagamento& fiscal,
                            const TExecutarFiscalAposPagamento& naoFiscal, const std::function<void()>& enviarDados,
                            TDadosVenda& dados);
// A SiTef payment still uncertain runs siTefPendente and nothing else;
// otherwise an open sale goes on through continuar.
void ConferirPagamentosSiTefPendentes(const TDadosVenda& dados, const std::function<void(TDadosVenda&)>& continuar,
                                      const std::function<void()>& siTefPendente, TDadosVenda& copia);
// F4 with a sale selected: the chosen customer becomes the sale's consumer
// under the revision read first (a sale changed meanwhile is refused); at the
// end, whatever happened, the stored consumer is shown again while the sale
// is still the selected one.
void IdentificarConsumidorSelecionado(const QString& id, const std::function<QString()>& vendaSelecionada,
                                      const TRecuperarVendaCheckout& recuperarVenda,
                                      const std::function<bool(TConsumidorVenda&)>& selecionarCliente,
                                      const std::function<bool(const QString& nome)>& confirmar,
                                      const TIdentificarConsumidorVenda& identificar,
                                      const std::function<void(const TConsumidorVenda&)>& mostrar);

// Sale-opening dialog routines.
void PrepararIdentificacaoInicial(const Comercial::IOperadorComercial& vendedor,
                                  const Comercial::IOperadorComercial& operador,
                                  const Comercial::IClienteComercial& cliente,
                                  TIdentificacaoInicialAbertura& identificacao);
// 1 no seller name, 2 the document refused (mensagem), 0 fine.
[[nodiscard]] int ValidarIdentificacaoAbertura(const QString& nomeVendedor, const QString& documento,
                                               const std::function<QString(const QString&)>& validarDocumento,
                                               QString& mensagem);
void NormalizarConsumidorAbertura(TConsumidorVenda& consumidor);
void CopiarConsumidorComercial(Comercial::IClienteComercial& cliente, const TConsumidorVenda& consumidor);
void AplicarPedidoAbertura(Comercial::IClienteComercial& cliente, Comercial::IOperadorComercial& vendedor,
                           Comercial::IValePresenteComercial& valePresente, bool imprimirValePresente,
                           const QString& nomeVendedor, const QString& situacao, const TPedidoAberturaVenda& pedido);
void DefinirOperadorComercial(Comercial::IOperadorComercial& modelo, int codigo);

} // namespace Kestro::PDV::Vendas
