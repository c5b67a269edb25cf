#pragma once
// The journal of the query of a divergent key (rejection 562) over the local
// database: a query is journaled before the tax authority is called, counts
// as running for 300 seconds, and a new one of the same document never
// starts sooner than 61 seconds after the previous start. The queue row stays
// in INTERVENCAO without a lease throughout; its reservation version names
// the situation the operator saw, and every write re-reads and locks the row
// and the document and refuses when they changed. Each operation runs in a
// transaction of its own on a connection without an open transaction.
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Vendas {
class TUnidadeTrabalho;
}

namespace Kestro::PDV::Fiscal::Correcoes {

class TConsultas562FireDAC {
public:
    // EArgumentNilException "Conexao" without a connection.
    explicit TConsultas562FireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // True when the query was journaled now and the gateway may be called;
    // false when it need not (the same query already journaled, or another
    // query of the document still running). EReservaFiscal "Pendencia 562
    // mudou antes da consulta" when the situation changed;
    // EComunicacaoFiscalAdiada with the wait inside the 61 s interval or
    // from the rate guard.
    [[nodiscard]] bool IniciarConsulta562(const QString& documento, const QString& tentativa, const QString& chave,
                                          const QString& xmlOriginal, int64_t versao, int ambiente);
    // Records the answer (once); true when the query still describes the
    // row's and the document's current situation.
    [[nodiscard]] bool ConcluirConsulta562(const QString& tentativa, const TRetornoFiscal& retorno);
    // The supervisor's link of the rejected document to the authorised key,
    // in one transaction: the link row, the document authorised under that
    // key, the coupon, the print reservation and the row concluded with its
    // version raised. EDocumentoFiscal "Evidencia fiscal incompleta para
    // confirmar vinculo", "Pendencia mudou durante a consulta; atualize a
    // tela" or "Documento mudou ou a chave ja pertence a outro cupom".
    void VincularChave562(const QString& venda, const QString& documento, const QString& chaveRejeitada,
                          const QString& xmlRejeitado, const QString& motivo, int64_t versao, int terminal,
                          int operador, const TRetornoFiscal& retorno);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

// On the row in INTERVENCAO without a worker and of that version: next run
// `pausa` seconds ahead and the diagnostic as its last error (an
// "[AUTOREG]" block kept in front). A row that changed is left alone.
// Runs on the caller's unit of work.
void RegistrarDiagnosticoIntervencao(Vendas::TUnidadeTrabalho& unidade, const QString& pendencia,
                                     const QString& diagnostico, int64_t versao, int pausa);

// The database's resolution of the sale's numbering conflict (the stored
// procedure PDV_RESOLVER_CONFLITO) on the caller's unit of work, action
// "REEMITIR" or "ENCERRAR": a re-issued document takes the next number and
// goes back to the queue, and the coupon shows it. The procedure's refusals
// arrive as EDocumentoFiscal with its text.
void ResolverConflitoNumeracao(Vendas::TUnidadeTrabalho& unidade, const QString& venda, int terminal, int operador,
                               const QString& acao, const QString& justificativa);

// The automatic re-emission of a sale whose divergent key is proven to be
// another legacy coupon's (same key and protocol, coupon F or C of another
// terminal or emission), in a transaction of its own: false with a blank
// protocol or when the row, its version or the proof do not hold.
bool ReemitirPorChaveDeOutroCupom(BancoDados::TConexao& conexao, const QString& venda, const QString& pendencia,
                                  const QString& documento, const QString& divergente, const QString& protocolo,
                                  int64_t versao);

} // namespace Kestro::PDV::Fiscal::Correcoes
