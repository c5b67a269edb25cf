/*
 * Carries one DANFE print from request to recorded outcome, and supplies the steps of the timer
 * tick. Executar asks the store for the document and for an earlier answer, validates, reserves,
 * prints, and then settles the reservation at once, through a later proof, or as uncertain.
 * Nothing goes to the printer without a reservation, and an exception from the print call becomes
 * an uncertain result instead of being raised. ImprimirNFCeConfirmada runs the same path under the
 * shared busy flag.
 */
#include "nfce/printing/ImprimirNFCe.h"

#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

TPedidoImpressaoNFCe TPedidoImpressaoNFCe::Criar(const QString& venda, int terminal, bool reimpressao,
                                                 const QUuid& identidade) {
    TPedidoImpressaoNFCe p;
    p.Venda = venda;
    // This text has 36 characters, exactly the longest key Executar accepts.
    p.Chave = identidade.toString(QUuid::WithoutBraces);
    p.Terminal = terminal;
    p.Reimpressao = reimpressao;
    return p;
}

void TResultadoImpressaoNFCe::ExigirConfirmacao() const {
    if (Situacao == ipConfirmada || Situacao == ipEnviada)
        return;
    if (!Mensagem.isEmpty())
        throw EImpressaoNFCe(Mensagem);
    throw EImpressaoNFCe(QStringLiteral(
        "Impressao em andamento ou incerta. Verifique o papel e utilize a reimpressao quando necessario."));
}

TImprimirNFCe::TImprimirNFCe(std::shared_ptr<IArmazenamentoImpressaoNFCe> armazenamento,
                             std::shared_ptr<IImpressoraNFCe> impressora)
    : FArmazenamento(std::move(armazenamento)), FImpressora(std::move(impressora)) {
    if (!FArmazenamento || !FImpressora)
        throw EArgumentNilException(QStringLiteral("Armazenamento e impressora obrigatorios"));
}

TResultadoImpressaoNFCe TImprimirNFCe::Executar(const TPedidoImpressaoNFCe& pedido) {
    if (pedido.Venda.isEmpty() || pedido.Chave.isEmpty() || pedido.Chave.size() > 36 || pedido.Terminal <= 0)
        throw EImpressaoNFCe(QStringLiteral("Pedido de impressao sem identidade estavel"));
    const TDocumentoImpressaoNFCe documento = FArmazenamento->Documento(pedido.Venda, pedido.Terminal);

    TResultadoImpressaoNFCe resultado;
    // Asked before the printer is touched, so a repeated key gets its recorded answer without a
    // second validation or print.
    if (FArmazenamento->ConsultarPedido(documento, pedido, resultado))
        return resultado;

    // Validation comes before the reservation, so a bad XML leaves no attempt behind and the sale
    // cannot end up uncertain.
    try {
        FImpressora->Validar(documento);
    } catch (const std::exception& e) {
        const QString erro = MensagemExcecao(e);
        FArmazenamento->AdiarPreparo(documento, erro);
        throw EPreparoImpressaoNFCe(erro);
    }

    TReservaImpressaoNFCe reserva;
    // The state may have changed since ConsultarPedido, so the store decides again here; only
    // ipIniciada permits the print.
    resultado = FArmazenamento->Iniciar(documento, pedido, reserva);
    if (resultado.Situacao != ipIniciada)
        return resultado;

    // From here on paper may have come out even if the call fails, so the exception is recorded as
    // uncertain and not as a print that can simply be repeated.
    try {
        PontoFalha("danfe.impressora_chamada");
        FImpressora->Imprimir(documento);
        PontoFalha("danfe.impressora_retornou");
    } catch (const std::exception& e) {
        QString erro = MensagemExcecao(e);
        try {
            FArmazenamento->RegistrarFalha(reserva, erro);
        } catch (const std::exception& f) {
            // Both texts reach the caller, the printer's first. The result is ipIncerta even when
            // the store could not record it.
            erro += QStringLiteral(" | Falha ao registrar a impressao incerta: ") + MensagemExcecao(f);
        }
        return {ipIncerta, erro};
    }
    // The proof may arrive after this object is gone (ImprimirNFCeConfirmada keeps it in a local),
    // so the callback holds its own share of the store and a copy of the reservation, never this.
    const std::shared_ptr<IArmazenamentoImpressaoNFCe> armazenamento = FArmazenamento;
    if (FImpressora->ComprovarDepois([armazenamento, reserva](const QString& falha) {
            if (falha.isEmpty())
                armazenamento->Confirmar(reserva);
            else
                armazenamento->RegistrarFalha(reserva, falha);
        }))
        return {ipEnviada, {}};
    FArmazenamento->Confirmar(reserva);
    return {ipConfirmada, {}};
}

bool PodeImprimirPendente(bool emissaoOuEnvioEmAndamento, bool janelaModalAberta,
                          const std::function<bool()>& interfaceFiscalDisponivel,
                          const std::function<bool()>& vendaSelecionadaOuCupomLegadoAberto) {
    if (emissaoOuEnvioEmAndamento || janelaModalAberta)
        return false;
    if (!interfaceFiscalDisponivel())
        return false;
    return !vendaSelecionadaOuCupomLegadoAberto();
}

void ImprimirPrimeiraPendente(const std::function<QStringList()>& pendentesFila,
                              const std::function<QStringList()>& pendentesLegadas,
                              const std::function<void(const QString&)>& imprimirFila,
                              const std::function<void(const QString&)>& imprimirLegada) {
    // The legacy list is not even read while the queue has a pending document, so legacy prints
    // wait until the queue is empty.
    if (const QStringList fila = pendentesFila(); !fila.isEmpty()) {
        imprimirFila(fila.first());
        return;
    }
    if (const QStringList legadas = pendentesLegadas(); !legadas.isEmpty())
        imprimirLegada(legadas.first());
}

void ExecutarCicloImpressao(const std::function<void()>& desativarTimer,
                            const std::function<void()>& imprimirPrimeiraPendente,
                            const std::function<void()>& atualizarAvisoFiscal, const std::function<void()>& ativarTimer,
                            const std::function<void(const QString&)>& registrarFalha) {
    // The timer comes back on also when something outside the exception
    // family passes.
    struct TReativar {
        const std::function<void()>& Ativar;
        // Runs in a destructor, so the function must not throw: that would end the program.
        ~TReativar() { Ativar(); }
    } reativar{ativarTimer};
    // The guard already exists at this point, so the timer is switched on again even if switching
    // it off fails.
    desativarTimer();
    try {
        imprimirPrimeiraPendente();
        atualizarAvisoFiscal();
    } catch (const std::exception& e) {
        registrarFalha(MensagemExcecao(e));
    }
}

void ImprimirNFCeConfirmada(TProcessamentoFiscalEmAndamento& andamento,
                            const std::function<std::shared_ptr<IArmazenamentoImpressaoNFCe>()>& criarArmazenamento,
                            const std::function<std::shared_ptr<IImpressoraNFCe>()>& criarImpressora,
                            const QString& identificador, int terminal, bool reimpressao) {
    if (andamento.EmissaoNFCe || andamento.EnvioOffline)
        throw EImpressaoNFCe(QStringLiteral("Aguarde o processamento fiscal em andamento"));
    // Set only after the check above, so a refused call never clears the flag of the operation
    // that is running.
    andamento.EmissaoNFCe = true;
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{andamento.EmissaoNFCe};
    TImprimirNFCe imprimir(criarArmazenamento(), criarImpressora());
    // With ipEnviada this returns and releases the flag while the printer's proof is still to
    // come.
    imprimir.Executar(TPedidoImpressaoNFCe::Criar(identificador, terminal, reimpressao, QUuid::createUuid()))
        .ExigirConfirmacao();
}

} // namespace Kestro::PDV::Fiscal
