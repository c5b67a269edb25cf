#pragma once
// The payment-day proof panel's store: every payment of the terminal without
// an approval time, with what its journaled commands prove, and the
// registration of a proven day followed at once by the sale's A2 receipts.
//
// Thread: main, on the caller's connection (no transaction open to list).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

// One line of the list.
struct TResumoProvaDiaPagamento {
    QString Venda;
    QString Pagamento;
    QString Meio; // "Dinheiro", "Pix manual", "SiTef", "POS", "Outros"; "Nao identificado" when unreadable
    QString Estado;
    QString Diagnostico;
    Currency Valor;
    QDate Dia;
    QDateTime Inicio;
    QDateTime Confirmacao;
    bool Comprovada = false;
    bool Registrada = false;
};

using TListarProvasDiaPagamento = std::function<QList<TResumoProvaDiaPagamento>()>;
// The text to show after registering the payment's day.
using TRegistrarProvaDiaPagamento = std::function<QString(const QString& pagamento)>;

class TPainelProvaDiaPagamentoFireDAC {
public:
    // EArgumentNilException "Conexao"; EArgumentException "Terminal obrigatorio".
    TPainelProvaDiaPagamentoFireDAC(BancoDados::TConexao* Conexao, int Terminal);
    // In one snapshot read-only transaction; a payment whose data cannot be
    // read is a line with its database error as the diagnosis.
    [[nodiscard]] QList<TResumoProvaDiaPagamento> Listar();
    // Registration failures pass through; the A2 outcome is in the text.
    [[nodiscard]] QString Registrar(const QString& Pagamento);

private:
    BancoDados::TConexao* FConexao;
    int FTerminal;
};

} // namespace Kestro::PDV::Fiscal
