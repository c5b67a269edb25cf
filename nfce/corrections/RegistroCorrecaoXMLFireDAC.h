#pragma once
// The audited registration of a supervised XML correction over the fiscal
// store's tables: under the queue row's lease, in one transaction, it proves
// that the document is still the rejected one the request saw, that its query
// is a clean 217 of the same key that nothing came after, checks the change
// against the treated rejection, stores the corrected XML with the original
// key and writes the audit row with the SHA-256 of both texts. Anything
// refused rolls back whole.
//
// Thread: the thread that owns the connection; blocks on the database.
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes {

class TRegistroCorrecaoXMLFireDAC final : public IRegistroCorrecaoXMLFiscal {
public:
    // EArgumentNilException "Conexao" without a connection.
    explicit TRegistroCorrecaoXMLFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // EDocumentoFiscal with the refusal; EReservaFiscal when the lease no
    // longer holds. A repeat of the same request changes nothing.
    void RegistrarCorrecaoXML(const TReservaFiscal& reserva, const TPedidoCorrecaoXMLFiscal& pedido) override;

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Fiscal::Correcoes
