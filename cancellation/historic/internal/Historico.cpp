#include "cancellation/historic/internal/Historico.h"

#include <limits>

namespace Kestro::PDV::Cancelamento::Interno {

QString TextoFalha(const std::exception& e) { return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e); }

void TReservasDiario::Expirar(Vendas::TUnidadeTrabalho& u, const QString& pedido) const {
    u.Executar(QStringLiteral("update %1 set ESTADO = 'EXPIRADA', CONCLUIDA_EM = current_timestamp where ID_PEDIDO = "
                              ":P and ESTADO = 'RESERVADA' and RESERVADA_ATE <= current_timestamp")
                   .arg(FTabela),
               {{"P", pedido}});
}

QString TReservasDiario::Existente(Vendas::TUnidadeTrabalho& u, const QString& pedido, const QString& tentativa,
                                   const QString& outroPedido) const {
    if (const auto r =
            u.Registro(QStringLiteral("select ID_PEDIDO from %1 where ID = :I").arg(FTabela), {{"I", tentativa}})) {
        if (r->Texto("ID_PEDIDO") != pedido) Operacao(outroPedido);
        return tentativa;
    }
    const auto viva = u.Registro(
        QStringLiteral("select first 1 ID from %1 where ID_PEDIDO = :P and ESTADO = 'RESERVADA'").arg(FTabela),
        {{"P", pedido}});
    return viva ? viva->Texto("ID") : QString();
}

int64_t TReservasDiario::ProximaVersao(Vendas::TUnidadeTrabalho& u, const QString& pedido,
                                       const QString& invalida) const {
    const auto v =
        u.Registro(QStringLiteral("select max(VERSAO) from %1 where ID_PEDIDO = :P").arg(FTabela), {{"P", pedido}});
    const int64_t n = v->Nulo(0) ? 0 : v->Inteiro64(0);
    if (n < 0 || n == std::numeric_limits<int64_t>::max()) Operacao(invalida);
    return n + 1;
}

} // namespace Kestro::PDV::Cancelamento::Interno
