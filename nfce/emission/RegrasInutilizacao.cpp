/*
 * Decides whether a range of numbers may be voided, first by state and date, then by the range's
 * own fields. Validar goes through ExigirInutilizacaoAplicavel, which turns a negative answer of
 * InutilizacaoAplicavel into an exception. The first broken rule raises, so one call reports one
 * problem.
 */
#include "nfce/emission/RegrasInutilizacao.h"

#include "nfce/document/FusoHorarioUF.h"

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

bool InutilizacaoAplicavel(const QString& uf, const QDateTime& data) {
    const QString u = uf.trimmed().toUpper();
    if (!data.isValid())
        throw EArgumentException(QStringLiteral("Data da solicitacao obrigatoria"));
    if (!UFComRegraRecuperacaoNFCe(u))
        throw EArgumentException(QStringLiteral("UF sem regra de inutilizacao verificada neste PDV"));
    // SP stopped taking voiding requests of NFC-e numbers from this day on
    // (midnight on São Paulo's clock, whatever the computer's zone).
    if (u == u"SP") {
        // This value only carries the calendar day and time; its local zone is dropped when the
        // instant is rebuilt with the state's offset. At -03:00 the limit is 03:00 UTC, and that
        // exact instant is already refused.
        const QDateTime inicio(QDate(2026, 11, 1), QTime(0, 0));
        return data <
               QDateTime(inicio.date(), inicio.time(), Qt::OffsetFromUTC, NFe::OffsetUF({NFe::tzPCN, {}}, u, inicio));
    }
    return true;
}

void ExigirInutilizacaoAplicavel(const QString& uf, const QDateTime& data) {
    // SP is the only state that can give false here, which is why the message names it; an invalid
    // date or unknown state has already raised.
    if (!InutilizacaoAplicavel(uf, data))
        throw EInutilizacaoNaoAplicavel(
            QStringLiteral("SP: desde 01/11/2026 nao se aplica pedido de inutilizacao de numero de NFC-e. Preserve o "
                           "historico da numeracao e prossiga com o numero seguinte."));
}

void TFaixaInutilizacaoNFCe::Validar(const QString& unidadeFederativa, const QDateTime& dataSolicitacao) const {
    // Must come first: it proves the date valid and the state known before the year check uses
    // them.
    ExigirInutilizacaoAplicavel(unidadeFederativa, dataSolicitacao);
    // The year on the state's calendar of the instant asked, whatever offset it is written with.
    if (Ano < 2006 || Ano > NFe::DiaNaUF(unidadeFederativa, dataSolicitacao).year())
        throw EArgumentException(QStringLiteral("Ano da inutilizacao invalido"));
    if (Serie < 0 || Serie > 999)
        throw EArgumentException(QStringLiteral("Serie deve estar entre 0 e 999"));
    if (NumeroInicial < 1 || NumeroInicial > 999999999 || NumeroFinal < 1 || NumeroFinal > 999999999 ||
        NumeroInicial > NumeroFinal)
        throw EArgumentException(QStringLiteral("Faixa de numeros da inutilizacao invalida"));
    // Both ends count: 1 to 10000 passes, 1 to 10001 is refused.
    if (int64_t(NumeroFinal) - int64_t(NumeroInicial) + 1 > 10000)
        throw EArgumentException(QStringLiteral("Faixa limitada a 10000 numeros por pedido"));
    // The minimum ignores surrounding blanks, while the maximum counts them.
    if (Justificativa.trimmed().size() < 15 || Justificativa.size() > 255)
        throw EArgumentException(QStringLiteral("Justificativa deve ter entre 15 e 255 caracteres"));
    // XML 1.0 allows no other characters below 32.
    for (const QChar c : Justificativa)
        if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
            throw EArgumentException(QStringLiteral("Justificativa possui caractere de controle invalido"));
}

} // namespace Kestro::PDV::Fiscal
