#pragma once
// How many fiscal obligations of a terminal are still open, for the checkout:
// the queue rows of its concluded sales and their unconfirmed prints, the
// legacy NFC-e coupons no current sale projects, the next run, the last
// authorisation and error, a rejection repeated across sales within 30
// minutes, the concluded sales (and their value) still without an
// authorised NFC-e, and the oldest sale with an open obligation. Read only.
//
// Thread: the caller's (the checkout's connection, main thread); every
// routine blocks on the database and raises BancoDados::EBancoDados.
#include <QString>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// The text when the database has the table TB_CUPOM, else empty.
[[nodiscard]] QString TrechoCupomLegado(BancoDados::TConexao& conexao, const QString& sql);

// Concluded sales of the terminal whose queue row is open or whose
// authorised document has a print not confirmed.
[[nodiscard]] int ContarPendenciasFilaTerminal(BancoDados::TConexao& conexao, int terminal);
// Legacy NFC-e coupons still open (0 without TB_CUPOM). EArgumentException
// "Conexao e terminal obrigatorios para consultar pendencias" without a
// connection or with a terminal of 0 or less.
[[nodiscard]] int ContarPendenciasCupomLegado(BancoDados::TConexao* conexao, int terminal);
[[nodiscard]] int ContarPendenciasFiscaisTerminal(BancoDados::TConexao& conexao, int terminal);

// Quantidade, ProximaExecucao, UltimaAutorizacao, UltimoErro and the
// repeated rejection (a code above 0 other than 656 on 2 or more sales or
// coupons); the other fields 0. Same argument error.
[[nodiscard]] TResumoPendenciaFiscal ResumirPendenciasFiscaisTerminal(BancoDados::TConexao* conexao, int terminal);
// QuantidadeSemAutorizacao and ValorSemAutorizacao; the other fields 0.
// Same argument error.
[[nodiscard]] TResumoPendenciaFiscal ResumirVendasSemAutorizacao(BancoDados::TConexao* conexao, int terminal);
// The sale of the first open row by creation, then identifier; empty when none.
[[nodiscard]] QString PrimeiraVendaComPendenciaFiscal(BancoDados::TConexao& conexao, int terminal);

} // namespace Kestro::PDV::Fiscal
