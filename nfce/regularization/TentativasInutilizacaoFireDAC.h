#pragma once
// The voiding attempts of replaced numbers over the local database
// (TB_PDV_INUT_TENTATIVA): one row per voiding sent or about to be sent,
// opened only when the current query of the original still proves the
// number unused, closed once and only with coherent evidence. Moves the
// numbering decision through TRANSMITINDO and its final states and marks
// the original REGULARIZADO when its number was voided.
//
// Both writes run in one transaction under the queue row's lease
// (ExecutarComReservaFiscal). Thread: the owner of the connection.
#include <QStringView>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/InutilizacaoNFCe.h"

namespace Kestro::PDV::Fiscal {

class TTentativasInutilizacaoFireDAC final : public IArmazenamentoInutilizacaoNFCe {
public:
    // EArgumentNilException "Conexao".
    explicit TTentativasInutilizacaoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    TPedidoInutilizacaoNFCe Carregar(const QString& original) override;
    [[nodiscard]] bool Iniciar(const TReservaFiscal& reserva, const QString& original, const QString& tentativa,
                               const QString& acao, const QString& consulta) override;
    void Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                  const TRetornoInutilizacaoNFCe& retorno) override;

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Fiscal
