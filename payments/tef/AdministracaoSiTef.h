#pragma once
// The SiTef administrative journal (TB_PDV_TEF_ADMIN, with the receipt copies
// of each answer in TB_PDV_TEF_ADM_IMP): one row per opening of the CliSiTef
// administrative menu, written before the library is called, its answer
// stored once with a hash over the request and the answer, the copies one
// row each. Here: the records with their checks and hashes, the journal
// (every step in a transaction of its own that first writes the terminal's
// row of TB_PDV_TEF_ADM_TRAVA, so one terminal's steps run one at a time
// across processes; every row it returns is proven), and the coordinator
// that drives one opening of the menu over the journal and the library.
// The historic cancellation's TEF reconciliation proves reversals from it.
//
//   SOLICITADA -> EXECUTANDO (the menu about to open) -> RESPOSTA (answer
//   stored) -> [CONFIRMANDO, with CONFIRMACAO_ENVIADA_EM once it returned]
//   -> CONCLUIDA; a failure from EXECUTANDO on leaves INCERTA.
// An operation neither SOLICITADA nor CONCLUIDA blocks new ones on its
// terminal until the operator regularises it: RecuperarConclusao when the
// stored answer proves the outcome, else a supervised release, which keeps
// it INCERTA with the acquirer's reference and stops it blocking.
//
// Errors: EAdministracaoSiTef for every refusal (a missing row, a broken
// hash, a step out of order); EArgumentNilException "Conexao"/"Registro/Gateway".
// Nothing is logged. Thread: any, one connection per store.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::TEF {

KESTRO_DECLARAR_EXCECAO(EAdministracaoSiTef, Exception);

struct TPedidoAdministracaoSiTef {
    QString ID;   // 36-character GUID text, also the library's transaction identifier
    QString CNPJ; // 14 digits
    QString Rota; // TConfiguracaoSessaoSiTef::Assinatura, 1..64 characters
    int Terminal = 0;
    int Operador = 0;

    // "Identidade administrativa invalida", "Contexto administrativo
    // incompleto", "CNPJ administrativo invalido".
    void Validar() const;
    bool operator==(const TPedidoAdministracaoSiTef&) const = default;
};

struct TRespostaAdministracaoSiTef {
    bool Sucesso = false;
    bool ExigeConfirmacao = false;
    QString Rede;
    QString NSU;
    QString Documento;
    QString Conteudo; // the KAC_SITEF_ADMIN JSON
    QString ViaCliente;
    QString ViaLoja;

    // "Identidade bancaria administrativa excede o limite", "Via
    // administrativa sem conteudo", "Resposta administrativa vazia",
    // "Resposta sem identidade para confirmacao bancaria".
    void Validar() const;
    bool operator==(const TRespostaAdministracaoSiTef&) const = default;
};

enum class TEstadoAdministracaoSiTef {
    asSolicitada,
    asExecutando,
    asRespostaGravada,
    asConfirmando,
    asConcluida,
    asIncerta
};
using enum TEstadoAdministracaoSiTef;

// "SOLICITADA", "EXECUTANDO", "RESPOSTA", "CONFIRMANDO", "CONCLUIDA", "INCERTA".
[[nodiscard]] QString TextoEstadoAdministracaoSiTef(TEstadoAdministracaoSiTef estado);
[[nodiscard]] bool EstadoAdministracaoSiTefDeTexto(const QString& texto, TEstadoAdministracaoSiTef& estado);

struct TAdministracaoSiTef {
    TPedidoAdministracaoSiTef Pedido;
    TEstadoAdministracaoSiTef Estado = asSolicitada;
    TRespostaAdministracaoSiTef Resposta; // empty before it is stored
    QString Diagnostico;
    bool ConfirmacaoEnviada = false;
    QDateTime CriadaEm;
    QString HashResposta;  // empty until the answer is stored
    bool Liberada = false; // INCERTA released under supervision: blocks nothing
    int OperadorRegularizacao = 0;

    // Neither SOLICITADA nor CONCLUIDA, and not released: blocks new operations.
    [[nodiscard]] bool Pendente() const;
    // The stored answer proves the outcome: RESPOSTA, CONFIRMANDO or INCERTA
    // with an answer and, when it asks for confirmation, the confirmation sent.
    [[nodiscard]] bool Comprovada() const;
};

// One receipt copy of an answer.
struct TViaAdministracaoSiTef {
    QString Administracao;
    QString Texto;
    QString Estado; // print state: "PENDENTE", "IMPRIMINDO", "CONFIRMADA", "INCERTA"
    QString HashResposta;
    int Terminal = 0;
    int Via = 0; // 1 customer, 2 shop
    QDateTime CriadaEm;
    bool OperacaoConcluida = false;
};

class IRegistroAdministracaoSiTef {
public:
    virtual ~IRegistroAdministracaoSiTef() = default;
    virtual TAdministracaoSiTef Solicitar(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual TAdministracaoSiTef Iniciar(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual TAdministracaoSiTef GravarResposta(const TPedidoAdministracaoSiTef& pedido,
                                               const TRespostaAdministracaoSiTef& resposta) = 0;
    virtual void IniciarConfirmacao(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual TAdministracaoSiTef RegistrarConfirmacaoEnviada(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual TAdministracaoSiTef Concluir(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual void MarcarIncerta(const TPedidoAdministracaoSiTef& pedido, const QString& diagnostico) = 0;
};

// The library side of one operation: the menu, then its confirmation.
class IGatewayAdministracaoSiTef {
public:
    virtual ~IGatewayAdministracaoSiTef() = default;
    virtual TRespostaAdministracaoSiTef Executar(const TPedidoAdministracaoSiTef& pedido) = 0;
    virtual void Confirmar(const TPedidoAdministracaoSiTef& pedido, const TRespostaAdministracaoSiTef& resposta) = 0;
};

// SHA-256 (lower-case hex) of the compact ASCII JSON of the request: id,
// cnpj, rota, terminal, operador.
[[nodiscard]] QString HashComandoAdministracaoSiTef(const TPedidoAdministracaoSiTef& pedido);
// Of the answer: pedido (the command hash), sucesso, confirmar ("S"/"N"),
// rede, nsu, documento, conteudo and, when a copy is present, via_cliente and
// via_loja.
[[nodiscard]] QString HashRespostaAdministracaoSiTef(const QString& comandoHash,
                                                     const TRespostaAdministracaoSiTef& resposta);

class TRegistroAdministracaoSiTefFireDAC final : public IRegistroAdministracaoSiTef {
public:
    // EArgumentNilException "Conexao".
    explicit TRegistroAdministracaoSiTefFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // The steps, each refused out of order (see the state line above):
    // "Administracao exige transacao propria", "Contexto administrativo
    // divergente ou ausente", "Administracao ja iniciada; exige
    // conciliacao", "Terminal possui administracao pendente", "Resposta
    // exige tentativa iniciada", "Resposta administrativa imutavel",
    // "Confirmacao exige resposta gravada e identidade bancaria", "Retorno
    // de confirmacao exige intencao e resposta apropriadas", "Conclusao
    // exige resposta e confirmacao apropriadas", "Nao ha tentativa
    // administrativa iniciada".
    TAdministracaoSiTef Solicitar(const TPedidoAdministracaoSiTef& pedido) override;
    TAdministracaoSiTef Iniciar(const TPedidoAdministracaoSiTef& pedido) override;
    TAdministracaoSiTef GravarResposta(const TPedidoAdministracaoSiTef& pedido,
                                       const TRespostaAdministracaoSiTef& resposta) override;
    void IniciarConfirmacao(const TPedidoAdministracaoSiTef& pedido) override;
    TAdministracaoSiTef RegistrarConfirmacaoEnviada(const TPedidoAdministracaoSiTef& pedido) override;
    TAdministracaoSiTef Concluir(const TPedidoAdministracaoSiTef& pedido) override;
    // The first 1000 characters kept; CONCLUIDA and INCERTA stay as they are.
    void MarcarIncerta(const TPedidoAdministracaoSiTef& pedido, const QString& diagnostico) override;
    // The operation's own answer, found in the library's working folder
    // with its confirmation still owed, stored by a supervisor's
    // regularisation when the journal never got it (a crash after the
    // library handed it out): from EXECUTANDO or INCERTA to RESPOSTA, the
    // supervisor as the regularisation's operator; then the usual
    // confirmation steps. "Identifique o supervisor da regularizacao",
    // "Resposta recuperada exige confirmacao pendente", "Resposta exige
    // tentativa iniciada", "Resposta administrativa imutavel".
    TAdministracaoSiTef GravarRespostaRecuperada(const TPedidoAdministracaoSiTef& pedido,
                                                 const TRespostaAdministracaoSiTef& resposta, int supervisor);
    // A supervisor's regularisation closes an operation whose confirmation
    // was journaled (CONFIRMANDO) and which the library no longer holds
    // pending: the call reached it, so the operation is concluded, the
    // supervisor its regularisation's operator. "Identifique o supervisor da
    // regularizacao", "Conclusao exige confirmacao iniciada e resposta
    // apropriadas".
    TAdministracaoSiTef ConcluirConfirmacaoComprovada(const TPedidoAdministracaoSiTef& pedido, int supervisor);
    // The operator closes a proven operation: "Identifique o operador da
    // regularizacao", "Sem comprovacao local suficiente; confira o resultado
    // na adquirente sem repetir a chamada".
    TAdministracaoSiTef RecuperarConclusao(const TPedidoAdministracaoSiTef& pedido, int operador);
    // A supervisor releases an unproven one after checking it at the
    // acquirer: it becomes (or stays) INCERTA with the reference, prints
    // nothing and blocks nothing more. "Identifique o supervisor da
    // liberacao", "Informe a referencia da adquirente (ao menos 8
    // caracteres)", "Administracao SiTef em curso neste processo; aguarde
    // antes de liberar", "Operacao administrativa comprovada; recupere a
    // conclusao", "Operacao administrativa nao exige liberacao".
    TAdministracaoSiTef LiberarSupervisionada(const TPedidoAdministracaoSiTef& pedido, int supervisor,
                                              const QString& referencia);
    // The same release once the supervisor had the library undo the
    // operation's transaction, known only to its pending query, under the
    // library's document: "Informe o documento desfeito na CliSiTef" when
    // empty, else LiberarSupervisionada's refusals but the reference.
    TAdministracaoSiTef LiberarDesfeita(const TPedidoAdministracaoSiTef& pedido, int supervisor,
                                        const QString& documento);
    // The copies of an operation of the terminal, by via, each the answer's
    // own: "Comprovantes de outro terminal", "Projecao da via administrativa
    // diverge da resposta", "Vias administrativas incompletas".
    [[nodiscard]] QList<TViaAdministracaoSiTef> Comprovantes(const QString& id, int terminal);
    [[nodiscard]] QList<TViaAdministracaoSiTef> Comprovantes(BancoDados::TTransacao& transacao, const QString& id,
                                                             int terminal);

    // One operation, proven: "Administracao nao encontrada", "Integridade do
    // contexto administrativo invalida", "Estado administrativo invalido",
    // "Indicadores da resposta administrativa ausentes", "Integridade da via
    // administrativa invalida", "Via administrativa invalida", "Integridade
    // da resposta administrativa invalida", "Resposta administrativa ausente".
    [[nodiscard]] TAdministracaoSiTef Carregar(const QString& id);
    // Inside the caller's transaction (the same checks).
    [[nodiscard]] TAdministracaoSiTef Carregar(BancoDados::TTransacao& transacao, const QString& id);
    // The terminal's operations, newest first (CRIADA_EM, then ID):
    // "Terminal administrativo invalido" outside 1..32767.
    [[nodiscard]] QList<TAdministracaoSiTef> Listar(int terminal);

private:
    TAdministracaoSiTef Liberar(const TPedidoAdministracaoSiTef& pedido, int supervisor, const QString& linha,
                                const char* ponto);
    template <typename F>
    // One step in its transaction, then the step's named crash point.
    TAdministracaoSiTef NoTerminal(const TPedidoAdministracaoSiTef& pedido, bool criar, const char* ponto, F&& acao);
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

// Writes the terminal's row of TB_PDV_TEF_ADM_TRAVA: its lock serialises the
// administrative steps (journal and prints) of one terminal.
void TravarTerminalAdministrativo(BancoDados::TTransacao& transacao, int terminal);

// True while an adapter of this process holds the session for an operation.
[[nodiscard]] bool AdministracaoSiTefEmCurso();

// One opening of the menu: the journal written before each library call,
// the menu never opened twice for one ID ("Operacao administrativa iniciada
// exige conciliacao; nao repetir o menu"), a failure from the call on left
// INCERTA with its message (a failure to record that is appended after " |
// Falha ao registrar a situacao incerta da administracao SiTef: ").
class TCoordenadorAdministracaoSiTef {
public:
    TCoordenadorAdministracaoSiTef(std::shared_ptr<IRegistroAdministracaoSiTef> registro,
                                   std::shared_ptr<IGatewayAdministracaoSiTef> gateway);
    TAdministracaoSiTef Executar(const TPedidoAdministracaoSiTef& pedido);

private:
    std::shared_ptr<IRegistroAdministracaoSiTef> FRegistro;
    std::shared_ptr<IGatewayAdministracaoSiTef> FGateway;
};

} // namespace Kestro::PDV::TEF
