#pragma once
// The day summary: one fiscal day of a terminal in totals (the legacy
// coupons concluded, cancelled and still open; received and change per
// payment form; supplies, withdrawals and customer receipts), as the closing
// screen shows it, the "flash" prints it, the closing report stores it and
// the movement file keeps it. The reader is TResumoDiaFireDAC.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;

struct TResumoFormaDia {
    int Finalizadora = 0;
    QString Descricao; // TB_FINALIZADORA.DESCRICAO; empty when unregistered
    Currency Recebido; // concluded coupons' payments
    Currency Troco;
    Currency Suprimento;
    Currency Sangria;
    Currency RecebimentosClientes;

    // Recebido - Troco + Suprimento - Sangria + RecebimentosClientes.
    [[nodiscard]] Currency Saldo() const;
};

struct TResumoDia {
    int Terminal = 0;
    int Vendas = 0;         // concluded coupons
    int Cancelamentos = 0;  // cancelled coupons
    int Abertas = 0;        // neither
    int DatasInferidas = 0; // records counted by their registration date
    QDate Movimento;
    Currency Bruto, Descontos, Acrescimos, Liquido, ValorCancelado;
    QList<TResumoFormaDia> Formas; // by ascending Finalizadora

    // The text, lines ended by CR LF: for a printer of Colunas columns (with
    // the title "FLASH DE CAIXA" when Flash), or the screen and file form
    // ("label: value") for 0 or less.
    [[nodiscard]] QString Texto(int Colunas, bool Flash) const;
};

// "ResumoMovimento_YYYYMMDD_HHMMSS.TXT".
[[nodiscard]] QString NomeArquivoResumoMovimento(const QDateTime& Agora);
// Caminho := Pasta + the file name; then Escrever(Caminho, Texto).
void GravarResumoMovimento(const QString& Pasta, const QString& Texto,
                           const std::function<void(const QString& Caminho, const QString& Texto)>& Escrever,
                           QString& Caminho, const QDateTime& Agora);
// The movement file's writer: UTF-8 with a byte-order mark, the folder
// created when missing, written through a temporary and renamed.
void EscreverResumoMovimento(const QString& Caminho, const QString& Texto);

} // namespace Kestro::PDV::Caixa
