#pragma once
// The register of manual voidings over the local database: one row per
// request (TB_PDV_INUT_MANUAL), one per send attempt (TB_PDV_INUT_MAN_TENT)
// and a range-key row (TB_PDV_INUT_MAN_LOCK) locked to serialise new requests
// of one key across terminals. Every change runs in its own read-committed,
// no-wait transaction that locks the request row first, so a request held by
// another terminal fails at once instead of waiting.
//
// Thread: the owner of the connection (the main thread).
#include <memory>

#include "foundation/database/BancoDados.h"
#include "nfce/regularization/InutilizacaoManual.h"

namespace Kestro::PDV::Fiscal {

class TRegistroInutilizacaoManualFireDAC final : public IRegistroInutilizacaoManual {
public:
    // EArgumentNilException "Conexao". The connection is not owned.
    explicit TRegistroInutilizacaoManualFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    TInutilizacaoManual Solicitar(const TPedidoInutilizacaoManual& pedido) override;
    TInutilizacaoManual Carregar(const QString& id) override;
    TInutilizacaoManual Preparar(const QString& id, const QString& xml,
                                 IValidadorInutilizacaoManual& validador) override;
    [[nodiscard]] bool IniciarEnvio(const QString& id, const QString& tentativa, int segundos) override;
    TInutilizacaoManual RecuperarEnvio(const QString& id, const QString& tentativa) override;
    TInutilizacaoManual ReconciliarRetornoTardio(const QString& id, const QString& tentativa,
                                                 ILeitorRetornoInutilizacaoManual& leitor) override;
    TInutilizacaoManual ArquivarSolicitacao(const QString& id, int terminal, int operador,
                                            const QString& motivo) override;
    QList<TTentativaInutilizacaoManual> ListarTentativas(const QString& id) override;
    QList<TInutilizacaoManual> Listar(int terminal, bool somentePendentes, int limite) override;
    TInutilizacaoManual ConcluirEnvio(const QString& id, const QString& tentativa,
                                      const TRetornoInutilizacaoNFCe& retorno) override;

    // The voiding history of the establishment: the legacy rows that do not
    // repeat an approved manual request, then the approved manual requests.
    // Columns DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE,
    // JUSTIFICATIVA, PROTOCOLO, DTHRRECBTO, XML; newest first.
    // EArgumentNilException "Consulta e conexao do historico obrigatorias".
    static BancoDados::TResultado AbrirHistorico(BancoDados::TTransacao* consulta, const QString& cnpj, int ambiente);

    // The journal text of an answer (its digest identifies the answer).
    static QString TextoDiario(const TRetornoInutilizacaoNFCe& retorno);

private:
    TInutilizacaoManual Concluir(const QString& id, const QString& tentativa, const TRetornoInutilizacaoNFCe& retorno,
                                 bool recuperacao);

    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Fiscal
