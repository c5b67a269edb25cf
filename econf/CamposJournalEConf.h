#pragma once
// The column readers, the test of a proven registration and the check of
// the connection that the journals of both events share.
#include <QString>
#include <memory>

#include "econf/EConf.h"
#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal::JournalEConf {

inline double Serial(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? 0 : SerialDeDataHora(l.DataHora(coluna));
}

inline QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

// EArgumentNilException "Conexao".
inline std::shared_ptr<BancoDados::TConexao> ExigirConexao(std::shared_ptr<BancoDados::TConexao> conexao) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    return conexao;
}

inline bool Registrado(TTipoRetornoEConf tipo) {
    return tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo;
}

// A read composed in the caller's transaction: a writing one takes the
// row lock by `travar` first, a snapshot reads as it is, any other is refused.
template <class F>
void ExigirLeituraComposta(BancoDados::TTransacao& tx, const QString& semTransacao, const QString& semBloqueio,
                           F&& travar) {
    if (!tx.Ativa()) throw EInvalidOpException(semTransacao);
    const auto& o = tx.Opcoes();
    if (o.Isolamento == BancoDados::TIsolamento::LeituraConfirmada && !o.SomenteLeitura)
        travar();
    else if (o.Isolamento != BancoDados::TIsolamento::Instantaneo)
        throw EInvalidOpException(semBloqueio);
}

} // namespace Kestro::PDV::Fiscal::JournalEConf
