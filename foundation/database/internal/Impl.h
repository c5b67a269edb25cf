#pragma once
// Private state behind the public handles. The handles share these objects
// so that any destruction order is safe; closing a connection invalidates
// what hangs from it.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/database/Conexao.h"
#include "foundation/database/internal/Codificacao.h"
#include "foundation/database/internal/Firebird.h"
#include "foundation/database/internal/Sql.h"
#include "foundation/database/internal/Vigia.h"

namespace Kestro::BancoDados::Interno {

struct TTransacaoImpl;
struct TComandoImpl;
struct TCursorImpl;

// Adds to a list of weak references, dropping the expired ones first so that
// a connection used all day does not accumulate them.
template <typename T>
void Registrar(std::vector<std::weak_ptr<T>>& lista, const std::shared_ptr<T>& item) {
    std::erase_if(lista, [](const std::weak_ptr<T>& w) { return w.expired(); });
    lista.push_back(item);
}

struct TConexaoImpl {
    TParametrosConexao Parametros;
    TConjunto Conjunto = TConjunto::Win1252;  // SQL text and NONE columns
    unsigned IdConjunto = CsWin1252;          // Firebird id of the connection's character set
    Firebird::IAttachment* Att = nullptr;
    std::vector<std::weak_ptr<TTransacaoImpl>> Transacoes;
    std::vector<std::weak_ptr<TComandoImpl>> Comandos;
    std::unique_ptr<TVigiaComando> Vigia; // when the parameters set a statement time-out

    ~TConexaoImpl();
    Firebird::IAttachment* Exigir() const;
    int Ativas();
    QByteArray CodificarSql(const QString& sql) const;
    void Fechar(bool ignorarErros);
};

struct TTransacaoImpl {
    std::shared_ptr<TConexaoImpl> Conexao;
    Firebird::ITransaction* Tra = nullptr;
    TOpcoesTransacao Opcoes;
    std::vector<std::weak_ptr<TCursorImpl>> Cursores;
    // Statements kept prepared by text while the transaction lasts (when asked).
    bool ManterPreparados = false;
    QHash<QString, std::shared_ptr<TComandoImpl>> Preparados;

    ~TTransacaoImpl();
    Firebird::ITransaction* Exigir() const;
    void FecharCursores();
    // Rolls back ignoring errors (destructor, connection close).
    void Abandonar();
};

struct TColuna {
    QString Nome;
    unsigned Tipo = 0;       // type in the message we receive
    unsigned TipoOriginal = 0;
    int Escala = 0;
    int SubTipo = 0;
    unsigned Conjunto = 0;   // character set id in the message we receive
    unsigned Tamanho = 0;
    unsigned Deslocamento = 0;
    unsigned DeslocamentoNulo = 0;
};

struct TColunas {
    std::vector<TColuna> Itens;
    QHash<QString, int> PorNome;  // upper-case name -> first index
    int Indice(const QString& nome) const;
};

// One field of an input message: the value's own type (the engine converts
// to the parameter's).
struct TCampoEntrada {
    TCampoEntrada() = default;
    TCampoEntrada(unsigned tipo, unsigned tamanho, int escala = 0, std::optional<unsigned> conjunto = std::nullopt,
                  std::optional<int> subTipo = std::nullopt)
        : Tipo(tipo), Tamanho(tamanho), Escala(escala), Conjunto(conjunto), SubTipo(subTipo) {}
    unsigned Tipo = 0;
    unsigned Tamanho = 0;
    int Escala = 0;
    std::optional<unsigned> Conjunto;
    std::optional<int> SubTipo;
    bool operator==(const TCampoEntrada&) const = default;
};

// A parameter as the prepared statement describes it.
struct TParametroEntrada {
    unsigned Tipo = 0;
    unsigned Tamanho = 0;
    unsigned Conjunto = 0;
    int Escala = 0;
    int SubTipo = 0;
};

struct TComandoImpl {
    std::shared_ptr<TConexaoImpl> Conexao;
    std::weak_ptr<TTransacaoImpl> Padrao;
    QString Sql;
    TSqlTraduzido Traducao;
    Firebird::IStatement* Stmt = nullptr;
    Firebird::IMessageMetadata* Entrada = nullptr;
    Firebird::IMessageMetadata* Saida = nullptr;  // with the text fields turned to UTF-8
    std::shared_ptr<TColunas> Colunas;
    unsigned Tipo = 0;
    bool Cursor = false;
    std::vector<TValor> Valores;    // per distinct name, or per "?" position
    std::vector<bool> Definidos;
    TRegistro Retorno;
    std::weak_ptr<TCursorImpl> CursorAtual;
    // Read from the engine once per preparation; a statement run again with
    // values of the same types reuses the last input message's layout.
    std::vector<TParametroEntrada> Parametros;
    std::vector<TCampoEntrada> CamposEntrada;
    Firebird::IMessageMetadata* MetaEntrada = nullptr;
    std::vector<std::pair<unsigned, unsigned>> DeslocamentosEntrada; // value, null flag
    unsigned TamanhoEntrada = 0;

    ~TComandoImpl();
    void Liberar();
    Firebird::IStatement* Exigir() const;
};

// The moment a timestamp column decoded to on the cursor's previous row: the
// rows of a list mostly repeat it (a coupon's items share its emission), and
// making a local moment asks the C library for the zone every time.
struct TUltimaDataHora {
    bool Valida = false;
    ISC_DATE Data = 0;
    ISC_TIME Hora = 0;
    QDateTime Valor;
};

struct TCursorImpl {
    std::shared_ptr<TComandoImpl> Comando;
    std::shared_ptr<TTransacaoImpl> Transacao;
    Firebird::IResultSet* Rs = nullptr;
    std::vector<unsigned char> Buffer;
    std::vector<TUltimaDataHora> DatasHoras; // per column

    ~TCursorImpl();
    void Fechar();
};

// The input message of one execution, built from the values set (BLOB
// parameters are written on `tra`).
struct TMensagemEntrada {
    Firebird::IMessageMetadata* Meta = nullptr;
    std::vector<unsigned char> Buffer;
    TMensagemEntrada() = default;
    TMensagemEntrada(const TMensagemEntrada&) = delete;
    TMensagemEntrada& operator=(const TMensagemEntrada&) = delete;
    ~TMensagemEntrada();
    void* Dados() { return Buffer.empty() ? nullptr : Buffer.data(); }
};
void MontarEntrada(TComandoImpl& comando, Firebird::ITransaction* tra, TMensagemEntrada& mensagem);

// Decodes one output message into values (BLOBs are read on `tra`); a
// cursor passes its previous row's timestamps.
std::vector<TValor> LerMensagem(TConexaoImpl& conexao, Firebird::ITransaction* tra, const TColunas& colunas,
                                const unsigned char* buffer, std::vector<TUltimaDataHora>* ultimas = nullptr);

} // namespace Kestro::BancoDados::Interno
