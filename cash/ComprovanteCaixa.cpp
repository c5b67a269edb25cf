/*
 * Builds the text of a cash receipt from a stored operation and returns it, leaving the printing
 * to the caller. One function assembles the receipt line by line, while the small formatters turn
 * amounts, dates and times into fixed forms. A customer receipt that carries its own context skips
 * the assembly and gives back the text stored with it.
 */
#include "cash/ComprovanteCaixa.h"

#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::Caixa {

using Impressao::LimparTextoComprovante;

QString ValorComprovante(Currency valor) {
    int64_t bruto = valor.Raw();
    const bool negativo = bruto < 0;
    // The sign is set aside so that the rounding works on a positive number: -12.3450 is raw
    // -123450, which gives 1235 centavos and prints as -12,35.
    if (negativo) bruto = -bruto;
    // Half away from zero at the third decimal, as the receipt pattern does.
    const int64_t centavos = (bruto + 50) / 100;
    return QStringLiteral("%1%2,%3")
        .arg(negativo ? QStringLiteral("-") : QString())
        .arg(centavos / 100)
        .arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

QString DataHoraComprovante(const QDateTime& momento) {
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString DataComprovante(const QDate& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

QString TextoComprovanteCaixa(const TOperacaoCaixa& o) {
    // DataHora is required even when OcorridaEm supplies the printed date, because it is the
    // fallback below.
    if (o.Pedido.ID.isEmpty() || !o.DataHora.isValid())
        throw EArgumentException(QStringLiteral("Comprovante exige operacao persistida"));
    const TPedidoOperacaoCaixa& p = o.Pedido;
    // A customer receipt without its context falls through and gets the layout built below.
    if (p.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente && p.Recebimento.Preenchido()) {
        // Runs before the text is handed out, so an exception here leaves the caller with no
        // receipt.
        p.Recebimento.Validar();
        return p.Recebimento.Comprovante;
    }
    const QString fim = QStringLiteral("\r\n");
    const QString traco(32, u'-');
    QString t = QStringLiteral("COMPROVANTE NAO FISCAL") + fim;
    switch (p.Tipo) {
        case TTipoOperacaoCaixa::ocSangria:
            t += QStringLiteral("SANGRIA") + fim;
            break;
        case TTipoOperacaoCaixa::ocSuprimento:
            t += QStringLiteral("SUPRIMENTO") + fim;
            break;
        case TTipoOperacaoCaixa::ocRecebimentoCliente:
            t += QStringLiteral("RECEBIMENTO DE CLIENTE") + fim;
            break;
    }
    t += QStringLiteral("Operacao: ") + LimparTextoComprovante(p.ID) + fim;
    if (o.OcorridaEm.isValid())
        t += QStringLiteral("Data: ") + DataHoraComprovante(o.OcorridaEm) + fim;
    else
        t += QStringLiteral("Data registrada no legado: ") + DataHoraComprovante(o.DataHora) + fim;
    if (o.DataMovimento.isValid()) t += QStringLiteral("Movimento: ") + DataComprovante(o.DataMovimento) + fim;
    t += QStringLiteral("Terminal: %1  Operador: %2").arg(p.Terminal).arg(p.Operador) + fim;
    t += QStringLiteral("Supervisor: %1  Turno: %2").arg(p.Supervisor).arg(p.Turno) + fim;
    t += traco + fim;
    Currency total;
    for (const TLinhaOperacaoCaixa& l : p.Linhas) {
        t += LimparTextoComprovante(l.Descricao) + QStringLiteral(": ") + ValorComprovante(l.Valor) + fim;
        // Adds the amounts at full precision; rounding to centavos happens only when the total is
        // printed.
        total += l.Valor;
    }
    t += QStringLiteral("TOTAL: ") + ValorComprovante(total) + fim;
    t += traco + fim;
    t += QStringLiteral("Assinatura:") + fim;
    t += fim + fim;
    return t;
}

} // namespace Kestro::PDV::Caixa
