/*
 * Holds the consistency rules for returns and for the operation context. The two public return
 * checks share one private check and differ only in the event type they pass, while both context
 * comparisons validate the context itself before looking at the request. No state is kept, and the
 * first broken rule throws, so the order of the tests decides which message appears.
 */
#include "econf/EConf.h"

#include <cmath>

#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

namespace {

// True for an empty text, so callers also test the length. Only ASCII 0 to 9 pass, not other
// Unicode digits.
bool SomenteDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void ConferirRetorno(const QString& chave, int ambiente, int sequencia, int tipoEvento, const TRetornoEConf& r) {
    const int tipo = static_cast<int>(r.Tipo);
    // An enum class can carry any int after a cast, so the range is tested before the type steers
    // the checks below.
    if (tipo < 0 || tipo > 4) throw EArgumentException(QStringLiteral("Tipo de retorno EConf invalido"));
    if (r.Tipo == TTipoRetornoEConf::reDesconhecido) return;
    if (r.Chave != chave || r.Ambiente != ambiente || r.TipoEvento != tipoEvento || r.Sequencia != sequencia)
        throw EArgumentException(QStringLiteral("Resultado EConf diverge da identidade reservada"));
    if (r.Tipo == TTipoRetornoEConf::reDuplicidade) {
        if (r.CStat != 573) throw EArgumentException(QStringLiteral("Classificacao EConf diverge do status"));
        return;
    }
    if (r.Tipo == TTipoRetornoEConf::reRejeitado) {
        if (r.CStat < 200 || r.CStat == 573)
            throw EArgumentException(QStringLiteral("Classificacao EConf diverge do status"));
        return;
    }
    // The other types have returned by now, so only the two registered ones remain: linked demands
    // 135, unlinked 136.
    const int esperado = r.Tipo == TTipoRetornoEConf::reRegistradoVinculado ? 135 : 136;
    if (r.CStat != esperado || (r.Protocolo.size() != 15 && r.Protocolo.size() != 17))
        throw EArgumentException(QStringLiteral("Registro EConf sem status ou protocolo valido"));
    if (!SomenteDigitos(r.Protocolo)) throw EArgumentException(QStringLiteral("Protocolo EConf deve ser numerico"));
    // The UTC serial is recomputed from the text. 1e-8 of a day is 0.864 ms, so rounding noise
    // passes but a whole millisecond of difference does not. The finite test is needed because a
    // NaN makes both comparisons false.
    const double utc = SerialUTCDeISO8601(r.DataRegistro);
    if (!std::isfinite(r.RegistradoEmUTC) || utc <= 0 || std::fabs(utc - r.RegistradoEmUTC) > 1e-8)
        throw EArgumentException(QStringLiteral("Registro EConf sem horario UTC comprovado"));
}

} // namespace

QString TipoRetornoEConfParaEstado(TTipoRetornoEConf tipo) {
    switch (tipo) {
    case TTipoRetornoEConf::reDesconhecido: return QStringLiteral("DESCONHECIDO");
    case TTipoRetornoEConf::reRegistradoVinculado: return QStringLiteral("REGISTRADO");
    case TTipoRetornoEConf::reRegistradoSemVinculo: return QStringLiteral("SEM_VINCULO");
    case TTipoRetornoEConf::reRejeitado: return QStringLiteral("REJEITADO");
    case TTipoRetornoEConf::reDuplicidade: return QStringLiteral("DUPLICIDADE");
    }
    // Reached only by a value outside the enumeration.
    throw EArgumentException(QStringLiteral("Tipo de retorno EConf invalido"));
}

void TContextoOperacaoEConf::Validar() const {
    if (CNPJ.size() != 14 || UF.size() != 2 || UF != UF.toUpper() || (Ambiente != 1 && Ambiente != 2) ||
        Terminal <= 0 || Operador <= 0)
        throw EArgumentException(QStringLiteral("Empresa, UF, ambiente, terminal e operador obrigatorios"));
    if (!SomenteDigitos(CNPJ)) throw EArgumentException(QStringLiteral("CNPJ deve conter somente digitos"));
}

// Never returns false: a mismatch throws, so the result carries no extra information.
bool TContextoOperacaoEConf::Conferir(const TPedidoEConf& pedido) const {
    Validar();
    if (pedido.CNPJ != CNPJ || pedido.UF != UF || pedido.Ambiente != Ambiente || pedido.Terminal != Terminal)
        throw EInvalidOpException(QStringLiteral("EConf pertence a outra empresa, UF, ambiente ou terminal"));
    return true;
}

bool TContextoOperacaoEConf::Conferir(const TPedidoCancelamentoEConf& pedido) const {
    Validar();
    if (pedido.CNPJ != CNPJ || pedido.UF != UF || pedido.Ambiente != Ambiente || pedido.Terminal != Terminal)
        throw EInvalidOpException(
            QStringLiteral("Cancelamento EConf pertence a outra empresa, UF, ambiente ou terminal"));
    return true;
}

void ConferirRetornoEConf(const TPedidoEConf& pedido, const TRetornoEConf& retorno) {
    ConferirRetorno(pedido.Chave, pedido.Ambiente, pedido.Sequencia, 110750, retorno);
}

// Compares the cancellation's own Sequencia, not the SequenciaOriginal of the event it cancels.
void ConferirRetornoCancelamentoEConf(const TPedidoCancelamentoEConf& pedido, const TRetornoEConf& retorno) {
    ConferirRetorno(pedido.Chave, pedido.Ambiente, pedido.Sequencia, 110751, retorno);
}

} // namespace Kestro::PDV::Fiscal
