#pragma once
// The stores of the cancellation by substitution over the local database:
// the request of an original document (TB_PDV_CANCEL_SUBST, one per
// original) and its transmission and query attempts under the queue row's
// lease (TB_PDV_CANCEL_TENTATIVA).
//
// Every write runs in one read committed, no-wait transaction of its own
// and refuses a connection already in a transaction; nothing is left half
// written. Thread: the owner of the connection; blocks on the database.
#include <QStringView>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/CancelamentoSubstituicao.h"

namespace Kestro::PDV::Fiscal {

class TCancelamentoSubstituicaoFireDAC {
public:
    // EArgumentNilException "Conexao".
    explicit TCancelamentoSubstituicaoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // Records the request owed by the pendency's pair of authorised NFC-e
    // (normal original, offline substitute with its print confirmed). True
    // when the pair exists (request created or already there). Raises
    // EArgumentException "Pendencia obrigatoria", EDocumentoFiscal
    // "Solicitacao exige transacao propria", "Pendencia nao encontrada",
    // "Original ou substituta sem identidade fiscal completa", "Solicitacao
    // existente diverge da identidade fiscal persistida", "Par de
    // substituicao ambiguo"; EReservaFiscal "Aguarde o processamento fiscal
    // antes de solicitar regularizacao".
    [[nodiscard]] bool Solicitar(const QString& pendencia);
    // Empty IDOriginal when there is none.
    TDadosCancelamentoSubstituicao Carregar(const QString& original);
    // Stores the signed envelope (state PREPARADO); the same XML again
    // changes nothing. EDocumentoFiscal "XML do cancelamento obrigatorio",
    // "Preparacao exige transacao propria", "Solicitacao de cancelamento nao
    // encontrada", "XML do cancelamento ja preparado ou envio iniciado".
    void GravarXML(const QString& original, const QString& xml);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

class TTentativasCancelamentoFireDAC final : public IArmazenamentoTentativasCancelamento {
public:
    // EArgumentNilException "Conexao".
    explicit TTentativasCancelamentoFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    TDadosCancelamentoSubstituicao Carregar(const QString& original) override;
    [[nodiscard]] bool Iniciar(const TReservaFiscal& reserva, const QString& original, const QString& tentativa,
                               const QString& acao) override;
    void Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                  const TRetornoCancelamentoSubstituicao& retorno) override;
    // PodeReenviarAposAusencia over the request's journal: an attempt left
    // open under an older lease (its worker died) counts as closed without
    // an answer when that lease ended; a lease ends at most 300 s after the
    // attempt began.
    [[nodiscard]] TReenvioCancelamento Reenvio(const TReservaFiscal& reserva, const QString& original) override;

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentoSubstituicaoFireDAC FLeitura;
};

} // namespace Kestro::PDV::Fiscal
