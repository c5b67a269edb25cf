/*
 * Runs a select in one short transaction and hands out its rows from memory, so callers read them
 * with no cursor open. Preparar stores text and parameters, Abrir makes sure the connection is
 * open, and Executar does the run. The prepared statement is reused only while its text and its
 * connection both match the last run, so binding another connection leads to a new preparation.
 */
#include "foundation/startup/Consulta.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Comando.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Infraestrutura {

using namespace Kestro::BancoDados;

namespace {
const QString NomeConexaoPropria = QStringLiteral("ConexaoPropria");
}

// The connection is placed on the heap because FConexao points at it: moving the query moves the
// unique_ptr inside the map, and the address stays valid.
TConsulta::TConsulta(TConexao&& propria) {
    auto conexao = std::make_unique<TConexao>(std::move(propria));
    FConexao = conexao.get();
    FProprias.emplace(NomeConexaoPropria, std::move(conexao));
}

void TConsulta::Preparar(const QString& sql, TParametrosConsulta parametros) {
    Fechar();
    FSql = sql;
    FParametros = std::move(parametros);
}

void TConsulta::Abrir(const QString& sql, TParametrosConsulta parametros) {
    Preparar(sql, std::move(parametros));
    Abrir();
}

void TConsulta::Abrir() {
    Fechar();
    if (!FConexao) throw Kestro::EInvalidOpException(QStringLiteral("Consulta sem conexao"));
    if (FSql.isEmpty()) throw Kestro::EInvalidOpException(QStringLiteral("Consulta sem comando"));
    if (!FConexao->Aberta()) FConexao->Abrir();
    // A statement kept from an earlier run that no longer works (its
    // connection was reopened, the objects it reads were changed) is prepared
    // again once, as a first run would.
    const bool mantido = FComando.Preparado() && FSqlComando == FSql && FConexaoComando == FConexao;
    try {
        Executar(mantido);
    } catch (const EBancoDados&) {
        FComando = TComando();
        if (!mantido) throw;
        Executar(false);
    }
}

void TConsulta::Executar(bool mantido) {
    TTransacao tx = FConexao->IniciarTransacao(SomenteLeitura ? TOpcoesTransacao::Leitura() : TOpcoesTransacao::Padrao());
    if (!mantido) {
        FComando = tx.Preparar(FSql);
        FSqlComando = FSql;
        FConexaoComando = FConexao;
    } else {
        // Without this, a value bound by the previous run could remain for a name that FParametros
        // no longer carries.
        FComando.LimparParametros();
    }
    for (const auto& [nome, valor] : FParametros)
        FComando.Definir(nome, valor);
    TResultado r = FComando.Abrir(tx);
    // Rows gather in a local list and reach FRegistros only after the commit. A failure midway
    // leaves the query closed and empty, and the second run in Abrir cannot add duplicates.
    std::vector<TRegistro> linhas;
    while (r.Proximo()) linhas.push_back(r.Registro());
    r.Fechar();
    tx.Confirmar();
    FRegistros = std::move(linhas);
    FAberta = true;
}

const TRegistro& TConsulta::Primeiro() const {
    if (FRegistros.empty()) throw Kestro::EArgumentException(QStringLiteral("Consulta sem registros"));
    return FRegistros.front();
}

// Values that are not equal as they stand still match when their texts agree, which lets a key
// typed as text find a numeric column. A null takes no part in the text comparison. The result is
// a copy, so it outlives a later Fechar.
std::optional<TRegistro> TConsulta::Localizar(const QString& coluna, const TValor& valor) const {
    for (const TRegistro& r : FRegistros) {
        const TValor& v = r.Valor(coluna);
        if (v == valor || (!v.Nulo() && !valor.Nulo() && v.ComoTexto() == valor.ComoTexto())) return r;
    }
    return std::nullopt;
}

TConexao& TConsulta::ConexaoPropria(const QString& nome, const std::function<TConexao()>& criar) {
    auto it = FProprias.find(nome);
    // criar runs only for a name not yet in the map. If it throws, the map and the current binding
    // stay as they were.
    if (it == FProprias.end()) it = FProprias.emplace(nome, std::make_unique<TConexao>(criar())).first;
    FConexao = it->second.get();
    return *FConexao;
}

TConsulta AbrirConsulta(TConexao& conexao, const QString& sql, const TParametrosConsulta& parametros) {
    TConsulta consulta(conexao);
    consulta.Abrir(sql, parametros);
    return consulta;
}

} // namespace Kestro::PDV::Infraestrutura
