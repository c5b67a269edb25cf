#pragma once
// The intermediaries register over the local database (TB_PDV_INTERMEDIADOR).
// Every save runs in its own short transaction (read committed, no lock
// wait) and is serialised against other writers by the compare-and-set on
// REVISAO and the unique code; nothing is ever deleted (deactivation retires
// a record). One connection per window; main thread of that window.
#include <memory>

#include "foundation/database/Conexao.h"
#include "payments/Intermediadores.h"

namespace Kestro::PDV::Pagamentos {

class TIntermediadoresFireDAC final : public IIntermediadores {
public:
    // Conexao (open, not owned beyond this store) and ValidarCNPJ required:
    // EArgumentNilException "Conexao" / "ValidarCNPJ".
    TIntermediadoresFireDAC(std::shared_ptr<BancoDados::TConexao> Conexao, TValidarCNPJ ValidarCNPJ);

    // Normalises and validates first. "Cadastro exige transacao propria."
    // while the connection is in a transaction, "Codigo do intermediador ja
    // cadastrado." for a new record whose code exists, "Cadastro alterado por
    // outra operacao. Recarregue antes de salvar." when the stored revision
    // is not the one read (or another save holds the row).
    TIntermediador Salvar(const TIntermediador& Intermediador) override;
    TIntermediador Carregar(const QString& Codigo) override;
    QList<TIntermediador> Listar() override;

    // A new connection set up by Configurar, opened, a store over it given
    // to Executar, and the connection closed afterwards (also on failure).
    static void EmSessaoLocal(const std::function<void(BancoDados::TParametrosConexao&)>& Configurar,
                              const TValidarCNPJ& ValidarCNPJ,
                              const std::function<void(IIntermediadores&)>& Executar);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TValidarCNPJ FValidarCNPJ;
};

} // namespace Kestro::PDV::Pagamentos
