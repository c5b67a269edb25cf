#pragma once
// The emission queue (TB_PDV_FISCAL_PENDENCIA, one row per concluded fiscal
// sale): the conditions that admit a row to the background queue, the choice
// and order of a terminal's next rows, and the rejection-180 block that stops
// new emissions of an issuer until a supervisor releases it.
//
// Thread: the caller's; every routine blocks on the database and raises
// BancoDados::EBancoDados on its failures.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

// One admitted queue row.
struct TEntradaFilaFiscal {
    QString ID;
    QString Venda;
    int64_t Versao = 0; // VERSAO_RESERVA when it was read
    int Operador = 0;
    bool Regularizar = false; // run as automatic regularisation
};

// SQL conditions over the queue row P and its sale V, for the selection
// and the maintenance listing.
QString VendaAdmiteFila();
QString RegularizacaoDisponivel();
QString ConflitoDisponivel();
QString RecomposicaoDisponivel();
QString SubstituicaoDisponivel();
// Sale admitted and (regularisation, conflict or recomposition available).
QString RegularizacaoFilaDisponivel();

// At start-up, once the program proved itself the only running copy (its
// single-instance guard): the leases a dead earlier copy left on this
// terminal's rows lapse now instead of after their 300 s. A row's next run
// is the one any lapsed lease gets: an open send is queried, never sent
// again. The sales it concluded and never took to their emission are due
// now too, not after the checkout's 30 s. Answers the rows released. Own
// transaction. (The start-up calls ExpirarReservasInstanciaAnterior of
// nfce/printing, which also turns the DANFE it was printing uncertain.)
int ExpirarReservasFilaInstanciaAnterior(BancoDados::TConexao& conexao, int terminal);

// The terminal's next admitted rows, at most 10, rows with a transmission
// deadline first; `parar` is asked before every row.
QVector<TEntradaFilaFiscal> SelecionarEntradasFila(BancoDados::TConexao& conexao, int terminal,
                                                   const std::function<bool()>& parar = {});

// The active block of an issuer and environment.
struct TBloqueioFiscal180 {
    int64_t AteID = 0;  // highest identifier of the unreleased rows
    int Quantidade = 0; // 0: no block
    QString Chave;      // key of the first unreleased row
    QDateTime DetectadoEm;

    // Empty without a block; otherwise the operator's text.
    QString Mensagem() const;
};

TBloqueioFiscal180 CarregarBloqueioFiscal180(BancoDados::TConexao& conexao, const QString& cnpj, int ambiente);
// Releases the block as loaded, in a transaction of its own. Argument error
// "A liberacao exige supervisor, bloqueio ativo e referencia do atendimento
// de suporte (ate 120 caracteres)"; invalid operation "A liberacao do
// bloqueio fiscal exige transacao propria"; "O bloqueio fiscal mudou. ..."
// when it changed since it was loaded.
void LiberarBloqueioFiscal180(BancoDados::TConexao& conexao, const QString& cnpj, int ambiente,
                              const TBloqueioFiscal180& bloqueio, int supervisor, const QString& chamado);

} // namespace Kestro::PDV::Fiscal
