#pragma once
// Small builders shared by the payment tests: the message of a refusal and a
// POS receipt as typed at the checkout.
#include <QDateTime>

#include "payments/PagamentoPOS.h"

namespace Kestro::PDV::Pagamentos::Teste {

// The message of the exception the action raises; empty when it passes.
template <typename Acao>
QString Recusa(Acao&& acao) {
    try {
        acao();
    } catch (const Exception& e) {
        return e.Mensagem();
    }
    return QString();
}

// A credit receipt of 24,90 on MasterCard (code 02), NSU 000123.
inline TDadosPagamentoPOS ComprovantePOS(const char* valor = "24.90") {
    TDadosPagamentoPOS d;
    d.Tipo = QStringLiteral("C");
    d.NSU = QStringLiteral("000123");
    d.Autorizacao = QStringLiteral("A1B2C3");
    d.Bandeira = QStringLiteral("Master Card");
    d.Adquirente = QStringLiteral("Rede");
    d.BandeiraFiscal = QStringLiteral("02");
    d.IDBandeira = 2;
    d.IDAdquirente = 4;
    d.Valor = Currency::Parse(QString::fromLatin1(valor));
    d.DataHora = QDateTime(QDate(2026, 3, 20), QTime(10, 15, 30));
    return d;
}

} // namespace Kestro::PDV::Pagamentos::Teste
