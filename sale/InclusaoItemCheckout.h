#pragma once
// The pending item inclusion of the checkout. Every product read becomes one
// AdicionarItem command under a key chosen before the call; when the outcome
// is uncertain the command stays pending with its key, and the next reading
// either repeats it (the service replays the stored result) or resolves it
// before anything else is sold. Main thread only.
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

// Adds the item to the sale under the key and returns the sale after it.
using TAdicionarItemCheckout =
    std::function<void(const QString& venda, const QString& comando, TDadosVenda& dados, const TItemVenda& item)>;
// Shows a confirmed inclusion on the screen.
using TProjetarInclusaoCheckout = std::function<void(const TDadosVenda& dados, const TItemVenda& itemConfirmado)>;
// State of a sale by its ID.
using TRecuperarEstadoVenda = std::function<TEstadoVenda(const QString& venda)>;

enum class TAcaoRetomadaItemCheckout { riProsseguir, riConfirmarMesmaEntrada, riConfirmarAntesDeIncluir };

// "len:line:value:True|False": two readings are the same entry when equal.
[[nodiscard]] QString ChaveEntradaLeitura(const QString& linha, bool testarAtivo, Currency valorUnitario);

class TInclusaoItemCheckout {
public:
    // A missing generator raises EArgumentNilException "GerarComando".
    explicit TInclusaoItemCheckout(std::function<QString()> gerarComando);

    [[nodiscard]] bool Pendente() const { return !FComando.isEmpty(); }
    // Deep copy of the prepared item.
    [[nodiscard]] TItemVenda Item() const { return FItem; }
    [[nodiscard]] const QString& Comando() const { return FComando; }
    // The sale the pending inclusion belongs to.
    [[nodiscard]] const QString& Venda() const { return FVenda; }

    void Preparar(const QString& venda, const QString& entrada, const TItemVenda& item);
    // Runs the pending command; a rule refusal (EVenda, EValorVenda) drops it,
    // any other failure keeps it pending with the same key.
    void Executar(const TAdicionarItemCheckout& adicionarItem, const QString& venda, TDadosVenda& dados,
                  const QString& entrada);
    void ExecutarPendente(const TAdicionarItemCheckout& adicionarItem, TDadosVenda& dados);
    // Runs the pending command, shows it and forgets it.
    void ProjetarInclusaoPendente(const TAdicionarItemCheckout& adicionarItem, const TProjetarInclusaoCheckout& projetar);
    // The prepared item as the returned sale holds it (or as prepared).
    [[nodiscard]] TItemVenda ItemConfirmado(const TDadosVenda& dados) const;
    void ConfirmarVisualizacao();

    [[nodiscard]] TAcaoRetomadaItemCheckout AvaliarRetomada(const QString& venda, const QString& entrada,
                                                            const TRecuperarEstadoVenda& recuperarEstado);
    // True when the new reading may go on.
    [[nodiscard]] bool RetomarAntesDeIncluir(const QString& venda, const QString& entrada,
                                             const std::function<void()>& confirmarInclusao,
                                             const TRecuperarEstadoVenda& recuperarEstado);

    // First step of every reading; `instancia` may be null before the first
    // inclusion (then it never blocks the reading).
    [[nodiscard]] static bool IniciarLeitura(TInclusaoItemCheckout* instancia,
                                             const std::function<QString()>& vendaSelecionada,
                                             const std::function<void()>& verificarEstado, QString& entrada,
                                             const std::function<void()>& confirmarInclusao,
                                             const TRecuperarEstadoVenda& recuperarEstado, bool testarAtivo,
                                             Currency valorUnitario, const QString& linha);
    // Forgets the pending inclusion when it belongs to that sale; `instancia` may be null.
    static void DescartarPendenciaVenda(TInclusaoItemCheckout* instancia, const QString& venda);

private:
    std::function<QString()> FGerarComando;
    QString FVenda;
    QString FComando;
    QString FEntrada;
    TItemVenda FItem;
};

// Runs `ler` N times, N the integer in the text; anything else raises
// "Quantidade de vezes a repetir inválida!".
void RepetirLeitura(const QString& texto, const std::function<void()>& ler);

// Runs `executar`; a Kestro::Exception other than the silent abort is caught
// and its message handed to `reportar`. Other exceptions pass.
void ExecutarReportandoFalha(const std::function<void()>& executar,
                             const std::function<void(const QString&)>& reportar);

} // namespace Kestro::PDV::Vendas
