#pragma once
// Pieces shared by the regularisation steps.
#include <QString>
#include <exception>
#include <functional>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

// "<class name>: <message>" of a failure turned into an answer.
inline QString TextoFalha(const std::exception& e) { return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e); }

// Runs `liberar` after the failure `original`; when it fails too, raises the
// original failure again with `prefixo` and the release failure's text
// appended, keeping the classes callers tell apart. Otherwise raises
// `original` unchanged.
[[noreturn]] void LiberarERelancar(std::exception_ptr original, const std::function<void()>& liberar,
                                   const QString& prefixo);

// One statement in a transaction of its own on a connection without one.
void ExecutarAvulso(BancoDados::TConexao& conexao, const QString& sql, BancoDados::TListaParametros parametros);

// A new GUID text (36 characters, no braces).
QString NovaIdentidadeRegularizacao();

// Brings a queue row held for intervention back to waiting, due now; a
// query-only run also makes a waiting row due now.
void ReabrirPendenciaRegularizacao(BancoDados::TConexao& conexao, const QString& idPendencia, bool somenteConsulta);

// A text as a JSON string, every character outside printable ASCII as
// \uXXXX: the form stored signatures and answer journals are computed over.
QString TextoJSONInutilizacao(const QString& texto);

} // namespace Kestro::PDV::Fiscal
