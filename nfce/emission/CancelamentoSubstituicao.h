#pragma once
// The vocabulary of the cancellation by substitution (event 110112): a sale
// left with two authorised NFC-e by offline contingency withdraws the normal
// original with an event that names the offline substitute's key. The
// answer record serves the ordinary cancellation event (110111) as well.
//
// Ports: the attempt store (over the database), the event gateway and its
// preparation (over the NF-e component). A gateway that holds only an
// IGatewayNFCe is asked for these with std::dynamic_pointer_cast; a missing
// one means the step is not supported.
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// Request states (column ESTADO of TB_PDV_CANCEL_SUBST).
namespace EstadoCancelamentoSubstituicao {
inline constexpr QLatin1String Solicitado{"SOLICITADO"};
inline constexpr QLatin1String Preparado{"PREPARADO"};
inline constexpr QLatin1String Transmitindo{"TRANSMITINDO"};
inline constexpr QLatin1String Desconhecido{"DESCONHECIDO"};
inline constexpr QLatin1String Confirmado{"CONFIRMADO"};
inline constexpr QLatin1String Rejeitado{"REJEITADO"};
} // namespace EstadoCancelamentoSubstituicao

// Attempt actions of a cancellation event: send it, or query the original's
// events (AcaoConsultar).
inline constexpr QLatin1String AcaoCancelar{"CANCELAR"};

inline constexpr int TipoEventoCancelamentoNFCe = 110111;
inline constexpr int TipoEventoCancelamentoSubstituicao = 110112;

// The justification every request carries.
inline constexpr QLatin1String JustificativaCancelamentoSubstituicao{
    "Operacao acobertada por NFC-e emitida em contingencia. Cancelamento por substituicao."};

// One request as loaded; IDOriginal empty when there is none.
struct TDadosCancelamentoSubstituicao {
    QString IDOriginal; // also the request's key
    QString IDSubstituta;
    QString IDPendencia; // read from the original document
    QString CNPJ;
    QString ChaveOriginal;
    QString ChaveSubstituta;
    QString ProtocoloOriginal;
    QString Justificativa;
    QString Estado;
    QString XMLPreparado; // the signed event envelope, once prepared
    int Ambiente = 0;
    int TipoEvento = 0;
    int Sequencia = 0;
    QDateTime DataEvento;
};

enum class TTipoRetornoCancelamento {
    rcDesconhecido, // no proven decision
    rcConfirmado,   // event registered
    rcRejeitado,    // refused by the tax authority
    rcNaoEnviado,   // failed locally before anything was sent
};
using enum TTipoRetornoCancelamento;

// "DESCONHECIDO", "CONFIRMADO", "REJEITADO", "NAO_ENVIADO".
QString NomeTipoRetornoCancelamento(TTipoRetornoCancelamento tipo);

// The answer to a cancellation event of either kind.
struct TRetornoCancelamentoSubstituicao {
    TTipoRetornoCancelamento Tipo = rcDesconhecido;
    QString Chave;     // chNFe of the matching event result
    QString Protocolo; // nProt of the event
    QString XML;       // exactly as received (raw answer, or one processed event of a query)
    QString Mensagem;  // the authority's reason, or "<class name>: <message>" of a local failure
    int Ambiente = 0;
    int TipoEvento = 0; // set by the reader when it matched the event
    int Sequencia = 0;
    int CStat = 0; // of the event result, else of the envelope
    QDateTime RegistradoEm; // dhRegEvento; invalid when absent
};

enum class TReenvioCancelamento {
    rcnConsultar, // nothing proven: query
    rcnReenviar,  // proven absent: send the same event again
    rcnEsgotado,  // proven absent after the last send allowed: a person must act
};
using enum TReenvioCancelamento;

// Sends of one cancellation by substitution, in all.
inline constexpr int EnviosCancelamentoSubstituicao = 3;

// The attempts of a request under the pendency's lease (TB_PDV_CANCEL_TENTATIVA).
// Thread: the owner of the connection; blocks on the database. Raises
// EDocumentoFiscal and EReservaFiscal.
class IArmazenamentoTentativasCancelamento {
public:
    virtual ~IArmazenamentoTentativasCancelamento() = default;
    virtual TDadosCancelamentoSubstituicao Carregar(const QString& original) = 0;
    // True when the attempt was opened now; false when the same attempt
    // already exists for the same request, action and lease version.
    [[nodiscard]] virtual bool Iniciar(const TReservaFiscal& reserva, const QString& original,
                                       const QString& tentativa, const QString& acao) = 0;
    // Records the answer once and moves the request.
    virtual void Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                          const TRetornoCancelamentoSubstituicao& retorno) = 0;
    // What the journal of an undecided request (TRANSMITINDO, DESCONHECIDO)
    // allows, read under the lease: the same signed event once more when the
    // newest query proves the original authorised without it and no send
    // arrived; that proof after the last send allowed; or neither.
    [[nodiscard]] virtual TReenvioCancelamento Reenvio(const TReservaFiscal& reserva, const QString& original) = 0;
};

// The event over the NF-e component. Thread: the component's; blocks on the
// network. Validation raises EPreparacaoNFCe; transmission and query never
// raise after the proof: every failed call is an answer.
class IGatewayCancelamentoSubstituicao {
public:
    virtual ~IGatewayCancelamentoSubstituicao() = default;
    // Proves the persisted envelope against the request.
    virtual void ValidarCancelamento(const TDadosCancelamentoSubstituicao& dados) = 0;
    virtual TRetornoCancelamentoSubstituicao TransmitirCancelamento(const TDadosCancelamentoSubstituicao& dados) = 0;
    virtual TRetornoCancelamentoSubstituicao ConsultarCancelamento(const TDadosCancelamentoSubstituicao& dados) = 0;
};

class IPrepararCancelamentoSubstituicao {
public:
    virtual ~IPrepararCancelamentoSubstituicao() = default;
    // The signed, schema-valid event envelope of the request (EPreparacaoNFCe).
    virtual QString PrepararCancelamento(const TDadosCancelamentoSubstituicao& dados) = 0;
};

} // namespace Kestro::PDV::Fiscal
