/*
 * Keeps at most one item inclusion pending, identified by its sale, its entry text and its command
 * key; a non-empty FComando is what marks it as pending. A reading starts in IniciarLeitura, which
 * builds the entry text and has an older inclusion settled first. Preparar then stores the new
 * one, Executar runs it, and ConfirmarVisualizacao clears it once it is shown or refused. The free
 * functions at the end repeat a reading and turn exceptions into reported messages.
 */
#include "sale/InclusaoItemCheckout.h"

#include "foundation/core/Excecao.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

// The length in front keeps a line that itself contains colons from blending with the fields after
// it: line "12" starts the key as "2:12:".
QString ChaveEntradaLeitura(const QString& linha, bool testarAtivo, Currency valorUnitario) {
    return QString::number(linha.size()) + u':' + linha + u':' + valorUnitario.TextoInvariante() + u':' +
           (testarAtivo ? QStringLiteral("True") : QStringLiteral("False"));
}

TInclusaoItemCheckout::TInclusaoItemCheckout(std::function<QString()> gerarComando)
    : FGerarComando(std::move(gerarComando)) {
    if (!FGerarComando) throw EArgumentNilException(QStringLiteral("GerarComando"));
}

void TInclusaoItemCheckout::Preparar(const QString& venda, const QString& entrada, const TItemVenda& item) {
    if (Pendente()) throw EConflitoVenda(QStringLiteral("Confirme a inclusao anterior antes de iniciar outra"));
    if (venda.isEmpty() || entrada.isEmpty()) throw EArgumentException(QStringLiteral("Venda e entrada obrigatorias"));
    item.ValidarGrade();
    // The key is taken only after the checks, and the fields are filled only once it is known not
    // to be empty, so a throw up to this point leaves nothing pending.
    const QString chave = FGerarComando();
    if (chave.isEmpty()) throw EInvalidOpException(QStringLiteral("Identidade do comando ausente"));
    FItem = item;
    FComando = chave;
    // The item ID and the command key are the same text, so the returned
    // sale shows which item this inclusion became.
    if (FItem.ID.isEmpty()) FItem.ID = chave;
    FVenda = venda;
    FEntrada = entrada;
}

void TInclusaoItemCheckout::Executar(const TAdicionarItemCheckout& adicionarItem, const QString& venda,
                                     TDadosVenda& dados, const QString& entrada) {
    // Both the sale and the entry must match the stored ones; otherwise another product's reading
    // would run under the pending key.
    if (!Pendente() || venda != FVenda || entrada != FEntrada)
        throw EConflitoVenda(QStringLiteral(
            "Há uma inclusão anterior aguardando confirmação. Retome a mesma venda e repita a leitura do produto "
            "pendente; depois repita a nova leitura. Não tente incluir outro produto antes de confirmar o anterior."));
    if (!adicionarItem) throw EArgumentNilException(QStringLiteral("Servico"));
    try {
        // The stored key and item are sent, so a repetition after an uncertain failure is the same
        // command as the first attempt.
        adicionarItem(FVenda, FComando, dados, FItem);
    } catch (const EVenda&) {
        // The sale rules refused it: nothing was written.
        ConfirmarVisualizacao();
        throw;
    } catch (const EValorVenda&) {
        ConfirmarVisualizacao();
        throw;
    }
}

void TInclusaoItemCheckout::ExecutarPendente(const TAdicionarItemCheckout& adicionarItem, TDadosVenda& dados) {
    // Passing the stored sale and entry makes the match test in Executar succeed, so its conflict
    // error arises here only when nothing is pending.
    Executar(adicionarItem, FVenda, dados, FEntrada);
}

void TInclusaoItemCheckout::ProjetarInclusaoPendente(const TAdicionarItemCheckout& adicionarItem,
                                                     const TProjetarInclusaoCheckout& projetar) {
    TDadosVenda dados;
    ExecutarPendente(adicionarItem, dados);
    // Must run before the pending data is cleared, because the lookup compares with FItem.ID.
    const TItemVenda item = ItemConfirmado(dados);
    if (projetar) projetar(dados, item);
    // Cleared last: if the command or the projection throws something other than a rule refusal,
    // the inclusion stays pending and can be repeated with its key.
    ConfirmarVisualizacao();
}

TItemVenda TInclusaoItemCheckout::ItemConfirmado(const TDadosVenda& dados) const {
    for (const auto& item : dados.Itens)
        if (item.ID == FItem.ID) return item;
    return FItem;
}

// Emptying FComando is what makes Pendente() false; the other fields go with it so that no later
// comparison meets old values.
void TInclusaoItemCheckout::ConfirmarVisualizacao() {
    FVenda.clear();
    FComando.clear();
    FEntrada.clear();
    FItem = {};
}

TAcaoRetomadaItemCheckout TInclusaoItemCheckout::AvaliarRetomada(const QString& venda, const QString& entrada,
                                                                 const TRecuperarEstadoVenda& recuperarEstado) {
    if (!Pendente()) return TAcaoRetomadaItemCheckout::riProsseguir;
    if (venda == FVenda)
        return entrada == FEntrada ? TAcaoRetomadaItemCheckout::riConfirmarMesmaEntrada
                                   : TAcaoRetomadaItemCheckout::riConfirmarAntesDeIncluir;
    // Looks up the sale that owns the pending inclusion, not the one now being read; for the same
    // sale no lookup is needed.
    const TEstadoVenda estado = recuperarEstado(FVenda);
    if (estado == TEstadoVenda::evConcluida || estado == TEstadoVenda::evCancelada) {
        // A concluded or cancelled sale takes no more items, so its pending inclusion is dropped
        // and the new reading goes on.
        ConfirmarVisualizacao();
        return TAcaoRetomadaItemCheckout::riProsseguir;
    }
    throw EConflitoVenda(QStringLiteral(
        "Há uma inclusão anterior pendente em outra venda. Para continuar, retome essa venda e repita a leitura do "
        "produto pendente. A leitura atual não foi registrada; depois de resolver a pendência, digite-a novamente."));
}

bool TInclusaoItemCheckout::RetomarAntesDeIncluir(const QString& venda, const QString& entrada,
                                                  const std::function<void()>& confirmarInclusao,
                                                  const TRecuperarEstadoVenda& recuperarEstado) {
    const TAcaoRetomadaItemCheckout acao = AvaliarRetomada(venda, entrada, recuperarEstado);
    if (acao == TAcaoRetomadaItemCheckout::riProsseguir) return true;
    // The callback is expected to run and clear the pending inclusion; if it is still pending
    // afterwards, the reading stops. With entry A pending, reading A again confirms it and returns
    // false, so A isn't sold twice, while reading B confirms A and returns true, so B follows.
    confirmarInclusao();
    // The same entry was the repetition of the pending reading, just confirmed.
    if (Pendente() || acao == TAcaoRetomadaItemCheckout::riConfirmarMesmaEntrada) return false;
    return true;
}

bool TInclusaoItemCheckout::IniciarLeitura(TInclusaoItemCheckout* instancia,
                                           const std::function<QString()>& vendaSelecionada,
                                           const std::function<void()>& verificarEstado, QString& entrada,
                                           const std::function<void()>& confirmarInclusao,
                                           const TRecuperarEstadoVenda& recuperarEstado, bool testarAtivo,
                                           Currency valorUnitario, const QString& linha) {
    // Cleared before anything can throw, so a failed start doesn't leave the caller with the entry
    // of an earlier reading.
    entrada.clear();
    const QString venda = vendaSelecionada ? vendaSelecionada() : QString();
    if (venda.isEmpty()) throw EVenda(QStringLiteral("Selecione uma venda persistida para incluir produtos"));
    if (verificarEstado) verificarEstado();
    entrada = ChaveEntradaLeitura(linha, testarAtivo, valorUnitario);
    if (!instancia) return true;
    return instancia->RetomarAntesDeIncluir(venda, entrada, confirmarInclusao, recuperarEstado);
}

void TInclusaoItemCheckout::DescartarPendenciaVenda(TInclusaoItemCheckout* instancia, const QString& venda) {
    // A pending inclusion of a different sale is left as it is.
    if (instancia && instancia->Pendente() && instancia->FVenda == venda) instancia->ConfirmarVisualizacao();
}

void RepetirLeitura(const QString& texto, const std::function<void()>& ler) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok, 10);
    // " 3 " reads three times and "0" not at all; blank text, "2x" and "-1" raise the error. An
    // exception from ler ends the repetition.
    if (!ok || n < 0) throw Kestro::Exception(QStringLiteral("Quantidade de vezes a repetir inválida!"));
    for (int i = 0; i < n; ++i) ler();
}

void ExecutarReportandoFalha(const std::function<void()>& executar,
                             const std::function<void(const QString&)>& reportar) {
    try {
        executar();
    } catch (const EAbort&) {
        // This handler has to stand before the wider one, or the silent abort would be reported as
        // a failure.
        throw;
    } catch (const Kestro::Exception& e) {
        if (reportar) reportar(e.Mensagem());
    }
}

} // namespace Kestro::PDV::Vendas
