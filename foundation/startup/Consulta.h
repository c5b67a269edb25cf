#pragma once
// A query for screens and services: runs a select in a short read-only
// transaction and keeps its rows, which stay readable afterwards (the
// terminal's lists are small). It runs either on a connection it is bound to
// (the shared ConexaoDatasets) or on connections it owns, created on demand
// and freed with it; owned connections carry a name, so preparing the same
// query again reuses them. The statement stays prepared between runs of the
// same select on the same connection (a screen reloads its lists after every
// command).
//
// Threads: one owner; the thread of its connection.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/database/Comando.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Valor.h"

namespace Kestro::PDV::Infraestrutura {

using TParametrosConsulta = std::vector<std::pair<QString, BancoDados::TValor>>;

class TConsulta {
public:
    TConsulta() = default;
    // Bound to a connection the caller keeps open (or opens) and outlives the query.
    explicit TConsulta(BancoDados::TConexao& conexao) : FConexao(&conexao) {}
    // Owning a connection (opened on the first Abrir), freed with the query.
    explicit TConsulta(BancoDados::TConexao&& propria);
    TConsulta(TConsulta&&) noexcept = default;
    TConsulta& operator=(TConsulta&&) noexcept = default;

    // Keeps the select and its parameters without running it.
    void Preparar(const QString& sql, TParametrosConsulta parametros = {});
    // Runs the prepared select and keeps its rows (again: reopens); raises the
    // database's errors (the previous rows are gone then).
    void Abrir();
    void Abrir(const QString& sql, TParametrosConsulta parametros = {});
    void Fechar() { FRegistros.clear(); FAberta = false; }
    // Keeps rows another routine read (the query is then open, with no select of its own).
    void Carregar(std::vector<BancoDados::TRegistro> registros) {
        FRegistros = std::move(registros);
        FAberta = true;
    }
    bool Aberta() const { return FAberta; }
    const QString& Sql() const { return FSql; }

    bool Vazia() const { return FRegistros.empty(); }
    int Quantidade() const { return int(FRegistros.size()); }
    const std::vector<BancoDados::TRegistro>& Registros() const { return FRegistros; }
    // The first row; EArgumentException when there is none.
    const BancoDados::TRegistro& Primeiro() const;
    // The first row whose column equals the value, if any.
    std::optional<BancoDados::TRegistro> Localizar(const QString& coluna, const BancoDados::TValor& valor) const;

    BancoDados::TConexao* Conexao() const { return FConexao; }
    void DefinirConexao(BancoDados::TConexao& conexao) { FConexao = &conexao; }
    // The owned connection of that name, created by `criar` the first time; the query is bound to it.
    BancoDados::TConexao& ConexaoPropria(const QString& nome, const std::function<BancoDados::TConexao()>& criar);
    bool PossuiConexao(const QString& nome) const { return FProprias.count(nome) > 0; }

    bool SomenteLeitura = true;

private:
    void Executar(bool mantido);

    BancoDados::TConexao* FConexao = nullptr;
    std::map<QString, std::unique_ptr<BancoDados::TConexao>> FProprias;
    std::vector<BancoDados::TRegistro> FRegistros;
    QString FSql;
    // The statement of the last run, with its text and connection.
    BancoDados::TComando FComando;
    QString FSqlComando;
    BancoDados::TConexao* FConexaoComando = nullptr;
    TParametrosConsulta FParametros;
    bool FAberta = false;
};

// A new query on the given connection, opened with the SQL (the caller owns it).
TConsulta AbrirConsulta(BancoDados::TConexao& conexao, const QString& sql, const TParametrosConsulta& parametros = {});

} // namespace Kestro::PDV::Infraestrutura
