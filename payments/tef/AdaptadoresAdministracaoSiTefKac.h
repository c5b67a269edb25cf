#pragma once
// The library side of the SiTef administration: the CliSiTef administrative
// menu over the one session, the confirmation its answer may ask for, and
// the reading of the component's response into an administrative answer
// (with its "KAC_SITEF_ADMIN" content, version 3; versions 1 and 2 stored
// earlier still compare).
//
// One adapter serves one operation: it opens the menu once, holds the
// session's reservation from the menu until the confirmation (or until it
// is clear that none is needed) and sends the confirmation once. Main
// thread only; refusals are EAdministracaoSiTef.
#include <QString>
#include <functional>

#include "payments/tef/AdministracaoSiTef.h"
#include "payments/tef/RespostaTEF.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::TEF {

inline constexpr char OrigemKacAdministracao[] = "KAC_SITEF_ADMIN";

class TAdministrarSiTefKac final : public IGatewayAdministracaoSiTef {
public:
    // A missing session: EArgumentNilException "API"; "Terminal
    // administrativo invalido" outside 1..32767; the configuration must pass
    // Validar and be the session's (ConferirSessaoSiTef).
    TAdministrarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config, int Terminal);
    ~TAdministrarSiTefKac() override;
    TAdministrarSiTefKac(const TAdministrarSiTefKac&) = delete;
    TAdministrarSiTefKac& operator=(const TAdministrarSiTefKac&) = delete;

    // "Pedido administrativo diverge da sessao", "Adaptador administrativo ja
    // utilizado; concilie o resultado registrado", "Administracao exige
    // sessao inicializada e livre do operador", "CliSiTef nao inicializado",
    // "Sessao possui transacao pendente; concilie antes da administracao",
    // "Identificador local mudou durante a administracao", "Retorno
    // administrativo diverge da resposta do SDK", "Menu encerrou com
    // transacao pendente; exige conciliacao".
    TRespostaAdministracaoSiTef Executar(const TPedidoAdministracaoSiTef& Pedido) override;
    // "Administracao nao possui confirmacao exclusiva disponivel",
    // "Confirmacao diverge da resposta administrativa capturada", "Sessao nao
    // pertence mais a administracao", "Outra transacao pendente impede
    // confirmacao administrativa", "Recupere a resposta administrativa unica
    // antes de confirmar"; then one FinalizaFuncaoSiTefInterativo with the
    // answer's document and its 899-106 date and time.
    void Confirmar(const TPedidoAdministracaoSiTef& Pedido, const TRespostaAdministracaoSiTef& Resposta) override;

private:
    void ConferirPedido(const TPedidoAdministracaoSiTef& Pedido) const;
    void ExigirSessaoLivre() const;
    void Liberar();

    TKacTEFAPI* FAPI;
    TConfiguracaoSessaoSiTef FConfig;
    int FTerminal;
    int FReserva = 0;
    bool FExecutando = false;
    bool FConfirmacaoIniciada = false;
    QString FPedido;
    TRespostaAdministracaoSiTef FResposta;
};

// What a supervisor's regularisation did with an operation whose answer the
// journal never stored.
enum class TRegularizacaoAdministracaoSiTef {
    raNenhuma,    // refused or given up: nothing written
    raConfirmada, // the library still held it (answer stored, one confirmation) or got the journaled
                  // confirmation already: CONCLUIDA
    raLiberada,   // the library holds nothing: released with the acquirer's reference
    raDesfeita,   // only the library's pending query knew it: undone there, released
};

struct TOperacoesRegularizacaoAdministracaoSiTef {
    // Always asks; the supervisor's code, false when refused.
    std::function<bool(int& supervisor)> AutorizarSupervisor;
    // The acquirer's reference for the operation (at least 8 characters); false when refused.
    std::function<bool(const TAdministracaoSiTef& operacao, QString& referencia)> PerguntarReferencia;
};

// The supervised road out of an operation of this terminal neither
// concluded nor proven by its stored answer (EXECUTANDO, RESPOSTA,
// CONFIRMANDO, INCERTA, released or not), the supervisor always asked. Its
// answer (the journal's, else its own among the session's responses: the
// working folder's files, field 899-107 naming the operation) with the
// library's pending count for its document above 0: stored when only the
// file had it (GravarRespostaRecuperada), confirmed once under the
// journal's CONFIRMANDO, its file marked sent, concluded. A count of 0 or
// -13 with the confirmation journaled (CONFIRMANDO): the call reached the
// library, so its file is marked sent and the operation concluded
// (ConcluirConfirmacaoComprovada). A count of 0 or -13 otherwise, or no
// answer at all: released with the acquirer's reference, the
// file marked settled so the session stops holding it. No answer, and the
// library's pending query the only trace of the menu's transaction (a kill
// between SiTef's NSU and its safety copy): the query's entry dropped and,
// while the library still counts it, undone there and released
// (LiberarDesfeita); with a count of 0 or -13, the acquirer's road. Any other count
// refuses, nothing written ("Consulta de pendencias da CliSiTef
// inconclusiva (%d); tente de novo"); two answers: "Respostas
// administrativas ambiguas na sessao"; a proven one: "Operacao
// administrativa comprovada; recupere a conclusao". Main thread; the
// session reserved for the whole road.
TRegularizacaoAdministracaoSiTef RegularizarAdministracaoSiTef(TRegistroAdministracaoSiTefFireDAC& registro,
                                                               TKacTEFAPI* API, const TConfiguracaoSessaoSiTef& Config,
                                                               const TAdministracaoSiTef& operacao,
                                                               const TOperacoesRegularizacaoAdministracaoSiTef& op);

// "Resposta administrativa de outra rota", "Resposta administrativa nao
// pertence ao CliSiTef oficial", "Data administrativa ausente no SDK", "Data
// administrativa invalida no SDK", "Documento administrativo ausente no
// SDK", "Resposta nao representa operacao administrativa pendente de
// confirmacao"; then the answer's Validar.
[[nodiscard]] TRespostaAdministracaoSiTef LerRespostaAdministrativaSiTef(const TPedidoAdministracaoSiTef& Pedido,
                                                                         const TKacTEFResp* Resposta,
                                                                         const TConfiguracaoSessaoSiTef& Config);
// The component's response read again (brought to the stored content's
// version) must give the stored answer: "Resposta atual do SDK diverge do
// registro administrativo".
void ConferirRespostaAdministrativaSiTef(const TPedidoAdministracaoSiTef& Pedido,
                                         const TRespostaAdministracaoSiTef& Armazenada, const TKacTEFResp* Resposta,
                                         const TConfiguracaoSessaoSiTef& Config);

} // namespace Kestro::PDV::TEF
