#pragma once
// The operator's side of a SiTef dialogue. IInteracaoOperadorSiTef is what
// the screens implement (messages, menus, field capture, the wait for the
// pin pad); TInteracaoSiTefKac binds the four dialogue events of one TEF
// component to such a port for one SiTef operation and unbinds them when it
// goes away.
//
// Main thread only: the component raises its events synchronously from
// inside a transaction call. The operator's cancel and back choices are
// answers (-1/-2, acsCancelar/acsVoltar), never exceptions.
#include <QString>
#include <QStringList>
#include <memory>

#include "payments/tef/ComponenteTEF.h"
#include "payments/tef/TiposTEF.h"

namespace Kestro::PDV::TEF {

// The supervisor's authorisation the library asks for in a field of this type.
inline constexpr int CampoSupervisorSiTef = 500;

enum class TAcaoCampoSiTef { acsConfirmar, acsVoltar, acsCancelar };

// The answer to one field request.
struct TColetaCampoSiTef {
    TAcaoCampoSiTef Acao = TAcaoCampoSiTef::acsCancelar;
    QString Texto;
    // The answer is an authorisation the program gave itself (the
    // supervisor's name), not text the operator typed.
    bool ValidadoLocalmente = false;
};

class IInteracaoOperadorSiTef {
public:
    virtual ~IInteracaoOperadorSiTef() = default;
    // Empty text removes the wait message; milissegundos < 0 shows it and
    // returns; 0 waits for the operator; > 0 shows it that long. `terminal`
    // is informative: everything goes to the operator's screen.
    virtual void Mensagem(const QString& Texto, TKacTEFAPITela Terminal, int Milissegundos) = 0;
    // The chosen index (0-based), -1 cancel, -2 back.
    virtual int Menu(const QString& Titulo, const QStringList& Opcoes) = 0;
    virtual TColetaCampoSiTef Campo(const TKacTEFAPIDefinicaoCampo& Definicao) = 0;
    // Lets the wait window take the operator's input; sets Cancelar when
    // the operator asked to cancel since the last call.
    virtual void Esperar(TKacTEFAPIOperacaoAPI Operacao, bool& Cancelar) = 0;
};

// The bridge between the component's events and the port, for one operation.
class TInteracaoSiTefKac {
public:
    // Either missing: EArgumentNilException "API/Tela"; a component that is
    // not CliSiTef: EInvalidOpException "Interacao exige sessao CliSiTef";
    // one whose message, menu, field or wait event is bound already:
    // EInvalidOpException "Sessao SiTef ja possui interacao configurada".
    // The component must outlive the bridge.
    TInteracaoSiTefKac(TKacTEFAPI* API, std::shared_ptr<IInteracaoOperadorSiTef> Tela);
    // Unbinds each of the four events that still points at this bridge.
    ~TInteracaoSiTefKac();
    TInteracaoSiTefKac(const TInteracaoSiTefKac&) = delete;
    TInteracaoSiTefKac& operator=(const TInteracaoSiTefKac&) = delete;

    // The events, as the component raises them. An event raised while
    // another is being answered: EInvalidOpException "Interacao SiTef ja em
    // andamento".
    void ExibirMensagem(const QString& Mensagem, TKacTEFAPITela Terminal, int Milissegundos);
    // A menu answer outside the list (or below -2) becomes -1.
    void PerguntarMenu(const QString& Titulo, const QStringList& Opcoes, int& ItemSelecionado);
    // Typed card data (512 to 514) is always asked hidden, numeric and
    // without an initial value; the range limits never reach the screen.
    // Only field 500 may come back validated by the program.
    void PerguntarCampo(const TKacTEFAPIDefinicaoCampo& Definicao, QString& Resposta, bool& Validado, bool& Cancelado);
    void EsperarOperacao(TKacTEFAPIOperacaoAPI Operacao, bool& Cancelar);

private:
    TKacTEFAPI* FAPI;
    std::shared_ptr<IInteracaoOperadorSiTef> FTela;
    bool FAtendendo = false;
};

} // namespace Kestro::PDV::TEF
