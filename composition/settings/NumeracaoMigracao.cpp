/*
 * Reads and raises the last NFC-e number of a fiscal identity during migration. Loading takes the
 * highest number known from three sources and remembers the identity it belongs to. On saving,
 * AjustarNumeracaoNaGravacao compares the typed number and the current identity with that
 * snapshot, and only a real change reaches Aplicar. Aplicar trusts nothing from loading: it checks
 * everything again in the caller's transaction, under a row lock, before writing. Committing is
 * left to the caller.
 */
#include "composition/settings/NumeracaoMigracao.h"

#include <algorithm>

#include "composition/settings/VerificacoesCentral.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

using BancoDados::TTransacao;

namespace {

// One below 999999999, so that the number following it still fits in nine digits.
constexpr int MaximoUltimoNumero = 999999998;

// Selects by series alone, without CNPJ or environment, and counts coupons with no model as NFC-e.
// With no coupon the coalesce gives 0, which never wins over a higher number.
int UltimoLegado(TTransacao& tx, int serie) {
    return tx
        .ConsultarValor(QStringLiteral("select coalesce(max(DFE_NUMERO),0) from TB_CUPOM where DFE_SERIE=:S and "
                                       "(DFE_MODELO=65 or DFE_MODELO is null)"),
                        {{QStringLiteral("S"), serie}})
        .ComoInteiro();
}

bool Existe(TTransacao& tx, const QString& sql, BancoDados::TListaParametros parametros) {
    return tx.ConsultarValor(sql, parametros).ComoInteiro64() > 0;
}

} // namespace

// Surrounding spaces are ignored but case is not: " P " gives 1, while "p" and an empty text give
// 2.
int AmbienteNumeracao(const QString& tipoAmbiente) { return tipoAmbiente.trimmed() == QLatin1String("P") ? 1 : 2; }

// The series is padded to three digits, so 7 is shown as 007.
QString TNumeracaoCarregada::LinhaIdentidade() const {
    return QStringLiteral("CNPJ %1 | Serie %2 | %3")
        .arg(Identidade.CNPJ)
        .arg(Identidade.Serie, 3, 10, QLatin1Char('0'))
        .arg(Identidade.Ambiente == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao"));
}

// Starts from the configured number and only lets the other sources raise it. With 120 configured,
// a counter of 150 and a legacy maximum of 140, the result is 150. Nothing is locked here, so the
// value may be out of date by the time of saving.
TNumeracaoCarregada CarregarNumeracaoMigracao(TTransacao& tx, const TIdentidadeNumeracao& identidade, int terminal,
                                              int numeroNFCeConfigurado) {
    TNumeracaoCarregada c{identidade, terminal, numeroNFCeConfigurado};
    const auto linha = tx.ConsultarRegistro(
        QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ=:C and AMBIENTE=:A and SERIE=:S"),
        {{QStringLiteral("C"), identidade.CNPJ},
         {QStringLiteral("A"), identidade.Ambiente},
         {QStringLiteral("S"), identidade.Serie}});
    if (linha) c.NumeroInicial = std::max(c.NumeroInicial, linha->Inteiro(0));
    c.NumeroInicial = std::max(c.NumeroInicial, UltimoLegado(tx, identidade.Serie));
    return c;
}

void TNumeracaoMigracao::Aplicar(TTransacao& tx, const QString& cnpj, int ambiente, int novoUltimo,
                                 int numeroNFCeConfigurado, int terminal, int serie) {
    // The lock, the checks and the write must share one transaction; otherwise the lock would be
    // gone before the update.
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Ajuste de numeracao exige transacao da central."));
    // The series must be the terminal's own number, from 1 to 999: terminal 5 with series 6 is
    // refused.
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || serie < 1 || serie > 999 || serie != terminal)
        throw EArgumentException(QStringLiteral("Identidade fiscal do terminal invalida."));
    if (novoUltimo < 0 || novoUltimo > MaximoUltimoNumero)
        throw EArgumentException(QStringLiteral("Ultimo numero: informe de 0 a 999999998."));

    const BancoDados::TListaParametros identidade = {
        {QStringLiteral("C"), cnpj}, {QStringLiteral("A"), ambiente}, {QStringLiteral("S"), serie}};
    // "with lock" holds the counter row until the transaction ends, so another connection cannot
    // change it between the comparison and the update.
    const auto linha = tx.ConsultarRegistro(
        QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ=:C and AMBIENTE=:A and SERIE=:S "
                       "with lock"),
        identidade);
    // The floor is the larger of the stored counter and the configured number. With a counter of
    // 150 and 120 configured, 149 is refused and 150 is accepted.
    const int atual = linha ? std::max(linha->Inteiro(0), numeroNFCeConfigurado) : numeroNFCeConfigurado;
    if (novoUltimo < atual) throw EArgumentException(QStringLiteral("Nao e permitido reduzir a numeracao fiscal."));

    if (ContarVendasAbertas(tx, terminal) > 0)
        throw EInvalidOpException(QStringLiteral("Conclua as vendas e pendencias antes do ajuste inicial."));
    // A single document row of the identity blocks the adjustment, whatever state that document is
    // in.
    if (Existe(
            tx,
            QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO where CNPJ=:C and AMBIENTE=:A and SERIE=:S"),
            identidade))
        throw EInvalidOpException(
            QStringLiteral("Ajuste de migracao permitido somente antes da primeira reserva fiscal."));
    if (Existe(tx, QStringLiteral("select count(*) from TB_PDV_INUT_MANUAL where CNPJ=:C and AMBIENTE=:A and SERIE=:S"),
               identidade))
        throw EInvalidOpException(QStringLiteral("Ja existe pedido de inutilizacao nesta identidade fiscal."));
    // Looks at the same coupons as UltimoLegado, so a legacy maximum above zero at loading means a
    // refusal here. Coupons without a number do not count.
    if (Existe(tx,
               QStringLiteral("select count(*) from TB_CUPOM where DFE_SERIE=:S and DFE_NUMERO>0 and "
                              "(DFE_MODELO=65 or DFE_MODELO is null)"),
               {{QStringLiteral("S"), serie}}))
        throw EInvalidOpException(QStringLiteral("Ja existe numeracao no acervo de cupons desta serie."));

    // The row read under the lock decides between update and insert; an identity without a counter
    // gets its first row here.
    if (linha)
        tx.Executar(QStringLiteral("update TB_PDV_FISCAL_NUMERACAO set ULTIMO_NUMERO=:N where CNPJ=:C and AMBIENTE=:A "
                                   "and SERIE=:S"),
                    {{QStringLiteral("N"), novoUltimo},
                     {QStringLiteral("C"), cnpj},
                     {QStringLiteral("A"), ambiente},
                     {QStringLiteral("S"), serie}});
    else
        tx.Executar(QStringLiteral("insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) "
                                   "values (:C, :A, :S, :N)"),
                    {{QStringLiteral("C"), cnpj},
                     {QStringLiteral("A"), ambiente},
                     {QStringLiteral("S"), serie},
                     {QStringLiteral("N"), novoUltimo}});
}

bool AjustarNumeracaoNaGravacao(TTransacao& tx, const QString& numeroDigitado, const TNumeracaoCarregada& carregada,
                                const TIdentidadeNumeracao& identidadeAtual, int terminalConfigurado,
                                int terminalDigitado, int numeroNFCeConfigurado) {
    bool ok = false;
    // An empty text, letters or a value too large for int all fail the conversion. A negative
    // number converts and is left for Aplicar to refuse.
    const int numero = numeroDigitado.trimmed().toInt(&ok);
    if (!ok) throw EArgumentException(QStringLiteral("Informe o ultimo numero inteiro da NFC-e."));
    // This return comes before the identity check on purpose of order: changing the terminal or
    // CNPJ while leaving the number untouched must not raise.
    if (numero == carregada.NumeroInicial) return false;
    // The configured, typed and loaded terminals must all agree, because the number on screen was
    // read for the loaded identity and would be written to the wrong counter otherwise.
    if (identidadeAtual.Ambiente != carregada.Identidade.Ambiente || terminalConfigurado != carregada.Terminal ||
        terminalDigitado != carregada.Terminal || identidadeAtual.CNPJ != carregada.Identidade.CNPJ)
        throw EInvalidOpException(QStringLiteral(
            "Salve e reabra a central apos alterar CNPJ, terminal ou ambiente antes de ajustar a numeracao."));
    // The terminal is passed twice, once as terminal and once as series, which satisfies Aplicar's
    // rule that they be equal.
    TNumeracaoMigracao::Aplicar(tx, carregada.Identidade.CNPJ, carregada.Identidade.Ambiente, numero,
                                numeroNFCeConfigurado, carregada.Terminal, carregada.Terminal);
    return true;
}

} // namespace Kestro::PDV::Composicao
