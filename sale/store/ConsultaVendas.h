#pragma once
// Read-only questions about a terminal's sales: is something open, which sale
// projects a legacy coupon, and the list of finished sales of a period.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/database/Conexao.h"
#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

struct TResumoVendaPDV {
    QString ID;
    QString Estado; // as stored ("CONCLUIDA", "CANCELADA")
    int Terminal = 0;
    int Operador = 0;
    int NumeroFiscal = 0;
    int SerieFiscal = 0;
    QDateTime CriadaEm;
    Currency Total;
};

// vaVendaComercial: a sale of the terminal in editing or payment (other than
// `ignorar`); else vaCupomLegado: a legacy coupon of the terminal still 'A'.
TOrigemVendaAberta ExisteVendaAbertaNoTerminal(TUnidadeTrabalho& unidade, int terminal, const QString& ignorar = {});
TOrigemVendaAberta ExisteVendaAbertaNoTerminal(BancoDados::TConexao& conexao, int terminal,
                                               const QString& ignorar = {});

// The sale whose legacy key is (terminal, emission); empty when none; two
// raise Kestro::Exception "Vinculo comercial ambiguo".
QString VendaDoCupomLegado(BancoDados::TConexao& conexao, int terminal, const QDateTime& emissao);

// Concluded and cancelled sales created from the start day to the end day
// (inclusive), newest first, with the number and series of their coupon.
// EArgumentException "Informe terminal e periodo validos, de ate um ano" for
// a terminal outside 1..32767, an invalid or reversed period, more than 366
// days, or a maximum outside 1..500.
QList<TResumoVendaPDV> ConsultarVendasTerminal(BancoDados::TConexao& conexao, int terminal, int maximo,
                                               const QDateTime& inicio, const QDateTime& fim);

// Concluded sales of the terminal holding a payment whose reversal is open
// (CANCELAMENTO_PENDENTE), oldest first.
QStringList VendasConcluidasComEstornoPendente(BancoDados::TConexao& conexao, int terminal);
// Concluded sales of the terminal whose non-fiscal cancellation order is
// still open, oldest first.
QStringList VendasConcluidasComCancelamentoNaoFiscalAberto(BancoDados::TConexao& conexao, int terminal);

// A new GUID text of 36 characters.
QString NovoID();

} // namespace Kestro::PDV::Vendas
