#pragma once
// The card data of one payment as the back office keeps it, read from the
// payment's recovery record: a manual POS capture, or a SiTef authorisation
// (with the proof of its reversal when it was reversed), and the instalment
// plan of a SiTef answer. Pure: no database.
#include <QDate>
#include <QString>
#include <vector>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

struct THistoricoCartaoRetaguarda {
    QString Meio; // "POS", "SITEF"; empty: no card payment known here
    QString Tipo, NSU, Autorizacao, Rede, Bandeira;
    QString CNPJ; // SiTef: exactly 14 characters or empty
    QString NSUEstorno;
    QString RespostaSiTef; // the raw answer kept in the authorisation
    bool operator==(const THistoricoCartaoRetaguarda&) const = default;
};

struct TParcelaCartaoRetaguarda {
    QString NSU;
    Currency Valor;
    QDate Vencimento;
    bool operator==(const TParcelaCartaoRetaguarda&) const = default;
};

// Raises the readers' own errors on a record that claims to be one of the
// two and cannot be read.
[[nodiscard]] THistoricoCartaoRetaguarda LerHistoricoCartao(const QString& recuperacao, bool cancelado);

// Brand and acquirer CNPJ from the SiTef answer ("bandeira_fiscal";
// "cnpj_credenciadora", else "campo_950"; kept only with 14 characters).
void CompletarBandeiraSiTef(THistoricoCartaoRetaguarda& historico);

// The instalments of a SiTef payment (empty for other media or without a
// plan). EConvertError "Quantidade de parcelas SiTef divergente.", "Resposta
// SiTef sem os detalhes das parcelas.", "Valor ou vencimento de parcela SiTef
// invalido.", "Soma das parcelas SiTef diverge do pagamento.".
[[nodiscard]] std::vector<TParcelaCartaoRetaguarda> LerParcelasCartao(const THistoricoCartaoRetaguarda& historico,
                                                                      Currency valorPagamento);

} // namespace Kestro::PDV::IntegracaoRetaguarda
