#pragma once
// The master-data upload into the terminal's database: one "update or insert"
// statement per target table, prepared once per request over the columns the
// table has and the model fills (read from the database at the time of the
// request), executed once per row. Only the model's columns are written: what
// other parts of the system keep in the same rows (a payment form's ATIVO and
// DESCRICAO_NFCE, the fuel and tax columns of a product) is left as it is.
//
// Binding a model to a row: a text is cleaned (LimparTexto), cut to its
// column's length and stored as NULL when it ends empty; digit-only fields
// give their digits; numbers, integers and dates are stored as they are (a
// date never set is the zero date, 30/12/1899).
//
// Every upload runs in one transaction of its own connection (read committed,
// waiting up to 5 s for a row another writer holds): a list, a product list
// with its EAN codes, a DAV or pre-sale with its items are written whole or
// not at all. The product and DAV uploads keep the row-count control of
// TB_PRODUTO, TB_DAV and TB_DAV_ITEM in step inside that transaction.
//
// Threads: any (the web service's connection threads); a service and its
// connection belong to one request. Failures raise: EGravacaoCadastro with
// the messages below, EArgumentException of the EAN rule, the database
// layer's errors (constraint, conversion, lock conflict).
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "webservice/CamposModelo.h"
#include "webservice/ModelosCadastro.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::IntegracaoWS {

KESTRO_DECLARAR_EXCECAO(EGravacaoCadastro, Exception);
// A value the database could not keep, refused before anything is written.
KESTRO_DECLARAR_EXCECAO(EDadosRecusados, Exception);

// Each of ' " % & * and each control character (SemCaracteresControle)
// becomes a blank, then the text is trimmed.
[[nodiscard]] QString LimparTexto(const QString& texto);
// The batch size of a record count; outside 0..2147483647 EGravacaoCadastro
// "Quantidade de registros fora do limite do lote".
[[nodiscard]] int TamanhoLote(qint64 registros);

struct TColunaDestino {
    QString Nome;    // upper case
    int Tamanho = 0; // characters of a CHAR/VARCHAR column; 0 for other types
};

// The writable columns of the table in the database's order; none (a missing
// table) raises EGravacaoCadastro "não foi possível obter a lista de campos
// da tabela "<tabela>"".
[[nodiscard]] std::vector<TColunaDestino> LerColunasTabela(BancoDados::TTransacao& transacao, const QString& tabela);

// The character limits of the text columns of some tables, as the
// database's schema declares them (read when asked, never from a list of
// our own that could drift from it).
class TLimitesColunas {
public:
    // One read of each table's columns (LerColunasTabela's refusals).
    [[nodiscard]] static TLimitesColunas Ler(BancoDados::TConexao& conexao, const QStringList& tabelas);
    // The smallest limit of the column among the tables that have it as a
    // text column; 0 when none has.
    [[nodiscard]] int Limite(const QString& coluna, const QStringList& tabelas) const;

private:
    QHash<QString, int> FLimites; // "TABELA.COLUNA"
};

// EDadosRecusados "Dados recusados: o campo <campo> aceita no maximo <limite>
// caracteres (recebidos <n>)" when the text is longer than a limit above 0.
void ExigirLimite(const QString& texto, int limite, const QString& campo);

// Values of one row by column name (compared without regard to case).
using TValoresLinha = std::vector<std::pair<QString, TValorCampo>>;

template <class T>
TValoresLinha ValoresModelo(const T& modelo) {
    TValoresLinha v;
    for (const TCampo<T>& c : T::Campos())
        v.emplace_back(c.ColunaTabela(), c.Obter(modelo));
    return v;
}

// One "update or insert" statement over the columns of `campos` the table has.
class TComandoAtualizacao {
public:
    // `matching`: the MATCHING column (empty: the primary key); `colunaChave`:
    // a key column read back as OLD to tell an insert from an update (empty: not told).
    TComandoAtualizacao(BancoDados::TTransacao& transacao, const QString& tabela, const QStringList& campos,
                        const QString& matching = {}, const QString& colunaChave = {});
    // Binds the row (columns without a value are NULL) and executes it.
    void Executar(const TValoresLinha& valores);
    // Rows executed and, with a key column, rows inserted.
    [[nodiscard]] int Linhas() const { return FLinhas; }
    [[nodiscard]] int Inclusoes() const { return FInclusoes; }
    [[nodiscard]] const QStringList& Colunas() const;

private:
    std::vector<TColunaDestino> FColunas;
    QStringList FNomes, FParametros;
    std::vector<int> FMapa; // column -> position in the row's values (-1: none)
    std::vector<QString> FNomesMapa;
    size_t FTamanhoMapa = 0;
    BancoDados::TComando FComando;
    bool FContarInclusoes = false;
    int FLinhas = 0, FInclusoes = 0;
};

struct TDependenciasGravacao {
    // A new open connection to the terminal's database (CONEXAO_SERVIDOR_DMC).
    std::function<BancoDados::TConexao()> CriarConexao;
    // The row-count control; null: not kept (no register file is written).
    std::shared_ptr<const Fiscal::TControleInEx> Controle;
};

// The connection of one request and the transaction every upload runs in.
class TBaseService {
public:
    explicit TBaseService(TDependenciasGravacao dependencias);
    virtual ~TBaseService();
    TBaseService(const TBaseService&) = delete;
    TBaseService& operator=(const TBaseService&) = delete;

protected:
    // Runs `gravar` in a new transaction and commits; rolled back on failure.
    void EmTransacao(const std::function<void(BancoDados::TTransacao&)>& gravar);
    // Adds the rows this upload inserted to the table's control record.
    void RegistrarInclusoes(BancoDados::TTransacao& transacao, const QString& tabela, int linhas) const;

    // Writes every model of the list to the table in one transaction.
    template <class T>
    void AtualizarLista(const QString& tabela, const std::vector<T>& lista) {
        (void)TamanhoLote(qint64(lista.size()));
        if (lista.empty()) return;
        EmTransacao([&](BancoDados::TTransacao& tx) {
            TComandoAtualizacao comando(tx, tabela, NomesCampos<T>());
            for (const T& m : lista)
                comando.Executar(ValoresModelo(m));
        });
    }

    // The table's one row, matched on `chave` (given the value 1 whatever the model holds).
    template <class T>
    void AtualizarLinhaUnica(const QString& tabela, const QString& chave, const T& modelo) {
        EmTransacao([&](BancoDados::TTransacao& tx) {
            TComandoAtualizacao comando(tx, tabela, NomesCampos<T>() << chave, chave);
            TValoresLinha valores = ValoresModelo(modelo);
            valores.emplace_back(chave, int32_t(1));
            comando.Executar(valores);
        });
    }

    template <class T>
    static QStringList NomesCampos() {
        QStringList n;
        for (const TCampo<T>& c : T::Campos())
            n << c.ColunaTabela();
        return n;
    }

private:
    TDependenciasGravacao FDependencias;
    std::optional<BancoDados::TConexao> FConexao;
};

class TClienteService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const std::vector<TCliente>& clientes);
};

// The accountant is row 1 of TB_CONTADOR, replaced by every upload.
class TContadorService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const TContador& contador);
};

// The company is row 1 of TB_EMPRESA whatever the body holds.
class TEmpresaService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const TEmpresa& empresa);
};

class TFinalizadoraService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const std::vector<TFinalizadora>& finalizadoras);
};

class TUnidadeService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const std::vector<TUnidade>& unidades);
};

// SENHA is written in the terminal's stored password form (Argon2id) of the
// password as received; a blank one gives the stored value no password
// matches (FormaArmazenadaSemSenha).
class TUsuarioService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const std::vector<TUsuario>& usuarios);
};

// Products and their EAN codes in one transaction. Every product and EAN code
// is checked before anything is written: EGravacaoCadastro "Lista de
// produtos nao informada." (null), "Produto sem identificacao valida." (an
// identifier below 1), and the EAN rule's refusals; an EAN without code or
// unit is skipped. Grids and references are not written.
class TProdutoService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const std::vector<TProduto>* produtos);
    void CadastrarItem(const TProduto& produto);
};

// The header and its items in one transaction; an absent or empty
// "situacao"/"impresso" is written as the columns' defaults 'A'/'N'.
class TDAVService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const TDAV& dav);
};

class TPreVendaService : public TBaseService {
public:
    using TBaseService::TBaseService;
    void Atualizar(const TPreVenda& prevenda);
};

} // namespace Kestro::PDV::IntegracaoWS
