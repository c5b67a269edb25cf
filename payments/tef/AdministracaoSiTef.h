#pragma once
// The SiTef administrative journal (TB_PDV_TEF_ADMIN, with the receipt copies
// of each answer in TB_PDV_TEF_ADM_IMP): one row per opening of the CliSiTef
// administrative menu, written before the library is called, its answer
// stored once with a hash over the request and the answer, the copies one
// row each. Here: the records with their checks and hashes, and the reading
// side of the journal, which proves every row it returns. The historic
// cancellation's TEF reconciliation proves reversals from it.
//
// Errors: EAdministracaoSiTef for every refusal (a missing row, a broken
// hash); EArgumentNilException "Conexao". Nothing is logged.
// Thread: any, one connection per store.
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
};

// SHA-256 (lower-case hex) of the compact ASCII JSON of the request: id,
// cnpj, rota, terminal, operador.
[[nodiscard]] QString HashComandoAdministracaoSiTef(const TPedidoAdministracaoSiTef& pedido);
// Of the answer: pedido (the command hash), sucesso, confirmar ("S"/"N"),
// rede, nsu, documento, conteudo and, when a copy is present, via_cliente and
// via_loja.
[[nodiscard]] QString HashRespostaAdministracaoSiTef(const QString& comandoHash,
                                                     const TRespostaAdministracaoSiTef& resposta);

class TRegistroAdministracaoSiTefFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TRegistroAdministracaoSiTefFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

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
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::TEF
