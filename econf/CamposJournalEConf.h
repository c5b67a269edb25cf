#pragma once
// The SQL names of both events, the column readers, the test of a proven registration and the check of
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

// The journal's SQL names of each event, shared by its templates' traits.
struct TTabelasEConf {
    static constexpr const char* TabelaOrigem = "TB_PDV_ECONF_PEDIDO";
    static constexpr const char* TabelaTentativa = "TB_PDV_ECONF_TENTATIVA";
    static constexpr const char* TabelaResultado = "TB_PDV_ECONF_RESULTADO";
    static constexpr const char* TabelaConsulta = "TB_PDV_ECONF_CONSULTA";
    static constexpr const char* TabelaRecuperacao = "TB_PDV_ECONF_RECUPERACAO";
    static constexpr const char* ColunaOrigem = "ID_PEDIDO";
    static constexpr const char* ColunaRecuperacao = "ID_RECUPERACAO";
    // The origin's column naming its request (TB_PDV_ECONF_PEDIDO.ID).
    static constexpr const char* PedidoDaOrigem = "ID";
    static constexpr int TipoEvento = 110750;
};

struct TTabelasCancelamentoEConf {
    static constexpr const char* TabelaOrigem = "TB_PDV_ECONF_CANCELAMENTO";
    static constexpr const char* TabelaTentativa = "TB_PDV_ECONF_CAN_TENTATIVA";
    static constexpr const char* TabelaResultado = "TB_PDV_ECONF_CAN_RESULTADO";
    static constexpr const char* TabelaConsulta = "TB_PDV_ECONF_CAN_CONSULTA";
    static constexpr const char* TabelaRecuperacao = "TB_PDV_ECONF_CAN_RECUPERACAO";
    static constexpr const char* ColunaOrigem = "ID_CANCELAMENTO";
    static constexpr const char* ColunaRecuperacao = "ID_RECUPERACAO_CANCELAMENTO";
    static constexpr const char* PedidoDaOrigem = "ID_PEDIDO";
    static constexpr int TipoEvento = 110751;
};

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
