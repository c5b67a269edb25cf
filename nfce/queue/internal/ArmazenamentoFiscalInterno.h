#pragma once
// The fiscal store's working parts shared by its source files: the
// transactions, the reading of a document row and the steps that several
// operations run inside their transaction.
#include <QString>
#include <QStringView>
#include <atomic>
#include <memory>
#include <optional>

#include "foundation/core/PontoFalha.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/queue/ApoioArmazenamento.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

// Proves the lease inside the unit: with `travar`, by a touch of the queue
// row that keeps it locked until the end of the transaction; otherwise by a
// plain read. EReservaFiscal when it no longer holds.
void ProvarReservaFiscal(Vendas::TUnidadeTrabalho& u, const TReservaFiscal& reserva, bool travar);

// A short read-only snapshot: it ends without writing a page, while a
// read-committed read-only one leaves the transaction inventory for the next
// writing transaction to write once more (a synchronous write with forced
// writes on). Only for reads that end at once: an open snapshot keeps the old
// versions it may see from being collected.
inline BancoDados::TOpcoesTransacao LeituraCurta() { return {BancoDados::TIsolamento::Instantaneo, true, 0}; }

class TArmazenamentoFiscalFireDAC::TImpl {
public:
    TImpl(std::shared_ptr<BancoDados::TConexao> conexao, TOpcoesArmazenamentoFiscal opcoes);

    std::shared_ptr<BancoDados::TConexao> Conexao;
    TOpcoesArmazenamentoFiscal Opcoes;
    Vendas::TComandosPreparados Comandos;

    // The operation as one transaction under the lease (see
    // ExecutarComReservaFiscal), passing the crash point `ponto` right
    // before its commit.
    template <typename F>
    void ComReserva(const TReservaFiscal& reserva, const char* ponto, F&& acao) {
        ExecutarComReservaFiscal(
            *Conexao, reserva,
            [&](Vendas::TUnidadeTrabalho& u) {
                acao(u);
                PontoFalha(ponto);
            },
            &Comandos);
    }
    // A read under the lease: a short read-only transaction that checks the
    // lease without locking the row (nothing is written, so nothing can be
    // written late). The worker reads between its steps: a snapshot costs
    // those steps no page.
    template <typename F>
    void ComReservaLeitura(const TReservaFiscal& reserva, F&& acao) {
        ExigirSemTransacao(QStringLiteral("Operacao fiscal exige transacao propria"));
        Vendas::TUnidadeTrabalho u(*Conexao, &Comandos, LeituraCurta());
        ProvarReservaFiscal(u, reserva, false);
        acao(u);
    }
    // A read-write transaction of its own: EReservaFiscal "Operacao exige
    // transacao propria" when the connection already has one.
    template <typename F>
    auto EmTransacaoPropria(F&& acao) {
        ExigirSemTransacao(QStringLiteral("Operacao exige transacao propria"));
        return ConfirmarAoFim(*Conexao, &Comandos, std::forward<F>(acao));
    }
    // A short read-only transaction (a snapshot, as above).
    template <typename F>
    auto Leitura(F&& acao) {
        Vendas::TUnidadeTrabalho u(*Conexao, &Comandos, LeituraCurta());
        return acao(u);
    }
    void ExigirSemTransacao(const QString& mensagem) const;

    // --- documents ----------------------------------------------------------
    // The document with its computed flags; EDocumentoFiscal "Documento
    // fiscal nao encontrado".
    TDocumentoFiscal Ler(Vendas::TUnidadeTrabalho& u, const QString& id);
    // Same, and it must belong to the lease's row (EReservaFiscal "Documento
    // pertence a outra pendencia").
    TDocumentoFiscal LerDaPendencia(Vendas::TUnidadeTrabalho& u, const TReservaFiscal& reserva, const QString& id);
    int RevisaoVenda(Vendas::TUnidadeTrabalho& u, const QString& venda);
    bool Substituido(Vendas::TUnidadeTrabalho& u, const QString& idDocumento);
    bool TemDuplicidade(Vendas::TUnidadeTrabalho& u, const QString& idDocumento);
    void AplicarXMLPreparado(Vendas::TUnidadeTrabalho& u, const TReservaFiscal& reserva, const QString& idDocumento,
                             bool permitirSubstituirIncerto, const QString& xml, const QString& chave);
    // Copies the document into the sale's legacy coupon row, inside the
    // caller's transaction.
    void ProjetarDocumentoNoCupom(Vendas::TUnidadeTrabalho& u, const QString& idDocumento);

    // --- numbering decisions of replaced originals --------------------------
    void RegistrarDecisaoNumeracao(Vendas::TUnidadeTrabalho& u, const QString& idOriginal, const QString& idTentativa);
    void FinalizarDispensaNumeracao(Vendas::TUnidadeTrabalho& u, const QString& idOriginal);
    void SuperarDecisaoNumeracao(Vendas::TUnidadeTrabalho& u, const QString& idDocumento);
};

bool SomenteDigitos(const QString& texto);
// Issuer, environment and series of a counter or of a new document.
void ValidarIdentidadeNumeracao(const QString& cnpj, int ambiente, int serie);

} // namespace Kestro::PDV::Fiscal
