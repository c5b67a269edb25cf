#pragma once
// The operator's SiTef screens behind the interaction port, for one SiTef
// operation: messages (the wait window that stays while the library works,
// or a blocking message), menus and field requests on the screens of
// TelasSiTef.h, the supervisor's authorisation of field 500 through the
// caller's callback, and the wait for the pin pad that lets the operator's
// "Cancelar operação" reach the library.
//
// Main thread only: the constructor and every operation raise
// EInvalidOpException "Interacao SiTef deve executar na thread da interface"
// elsewhere, before showing anything.
#include <QPointer>
#include <functional>

#include "foundation/core/Currency.h"
#include "payments/tef/InteracaoSiTef.h"

namespace Kestro::PDV::Pagamentos {

using Kestro::Currency;
class TFrmSitefMensagem;

class TInteracaoOperadorSiTefVCL final : public TEF::IInteracaoOperadorSiTef {
public:
    // The authorising supervisor's name, or empty when refused.
    using TAutorizarSupervisor = std::function<QString()>;

    // Valor is shown in every screen's header (not when zero).
    TInteracaoOperadorSiTefVCL(Currency Valor, TAutorizarSupervisor AutorizarSupervisor);
    // Frees the wait window.
    ~TInteracaoOperadorSiTefVCL() override;
    TInteracaoOperadorSiTefVCL(const TInteracaoOperadorSiTefVCL&) = delete;
    TInteracaoOperadorSiTefVCL& operator=(const TInteracaoOperadorSiTefVCL&) = delete;

    // Empty: the wait window goes. Below 0: the wait window (created once,
    // its text replaced) with "Cancelar operação", and returns. 0: a blocking
    // message closed only by "Confirmar" (or Enter). Above 0: a blocking
    // message without buttons that closes by itself after that time.
    void Mensagem(const QString& Texto, TEF::TKacTEFAPITela Terminal, int Milissegundos) override;
    // After a cancel on the wait window: -1 without showing anything.
    int Menu(const QString& Titulo, const QStringList& Opcoes) override;
    // After a cancel on the wait window: acsCancelar without showing
    // anything. Field 500 shows no screen: the callback's name (not blank)
    // confirms it, validated by the program; otherwise cancel.
    TEF::TColetaCampoSiTef Campo(const TEF::TKacTEFAPIDefinicaoCampo& Definicao) override;
    // Delivers the operator's input queued for the wait window, then reports
    // (and clears) a cancel.
    void Esperar(TEF::TKacTEFAPIOperacaoAPI Operacao, bool& Cancelar) override;

    // The wait window while it exists (tests look at it).
    [[nodiscard]] TFrmSitefMensagem* Espera() const;

private:
    void LiberarEspera();

    Currency FValor;
    TAutorizarSupervisor FAutorizarSupervisor;
    QPointer<TFrmSitefMensagem> FEspera;
    QPointer<TFrmSitefMensagem> FModal;
    bool FPermitirFecharMensagem = false;
    bool FCancelar = false;
};

} // namespace Kestro::PDV::Pagamentos
