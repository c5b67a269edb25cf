#pragma once
// The cancellation of a historic NFC-e (one kept only in the legacy coupon
// tables): the preserved document, the operator's order with its signature
// over the request and the document, and the status query of the document
// at the authority with its ports (gateway and answer reader over the NF-e
// component). The stores that keep them live with the cancellation area.
//
// Thread: the main thread (the ports use the commercial component).
#include <QDateTime>
#include <QLatin1String>
#include <QString>

namespace Kestro::PDV::Fiscal {

// A legacy NFC-e whose original XML was copied once, with its hash, into
// TB_PDV_DOCUMENTO_HIST.
struct TDocumentoHistorico {
    QString ID;
    QString CNPJ;
    QString Chave;
    QString UF;
    QString XML; // byte for byte as TB_CUPOM.DFE_XML held it
    QString XMLHash;
    QString Protocolo; // the authorisation the XML carries (may be empty)
    int Terminal = 0;
    int Ambiente = 0;
    int Operador = 0;
    QDateTime EmissaoOriginal; // TB_CUPOM.DT_EMISSAO
    QDateTime PreservadoEm;
};

// Trimmed, 36 characters (EArgumentException `mensagem` otherwise), a GUID
// (EConvertError otherwise), rewritten upper case without braces.
[[nodiscard]] QString NormalizarIdentidadeHistorica(const QString& id, const QString& mensagem);

// What the operator asks: the order's new identity, the preserved document,
// the justification, terminal and operator.
struct TSolicitacaoCancelamentoHistorico {
    QString ID;
    QString Documento;
    QString Justificativa;
    int Terminal = 0;
    int Operador = 0;

    // Identities canonical ("Identidade do cancelamento historico invalida"),
    // justification trimmed; EArgumentException "Informe terminal, operador e
    // justificativa do cancelamento historico" (terminal outside 1..32767,
    // operator below 1, justification outside 15..255), "Justificativa
    // historica contem caractere invalido" (a control character other than
    // tab, LF, CR).
    [[nodiscard]] TSolicitacaoCancelamentoHistorico Normalizada() const;
    // SHA-256 of the canonical JSON: versao, id, documento, terminal,
    // operador, justificativa, then the document's cnpj, ambiente, uf,
    // emissao_original_ms, chave, xml_hash, protocolo_informado.
    // EArgumentException "Documento historico pertence a outro contexto" for
    // a document of another identity or terminal.
    [[nodiscard]] QString Assinatura(const TDocumentoHistorico& origem) const;
};

// A stored order (TB_PDV_CANCEL_HIST) with its preserved document.
struct TPedidoCancelamentoHistorico {
    TSolicitacaoCancelamentoHistorico Solicitacao;
    TDocumentoHistorico Origem;
    QString Estado; // always "SOLICITADO"
    QString Hash;   // COMANDO_HASH: the request's signature
    QDateTime CriadaEm;
};

// What the authority says of the document (RESULTADO of TB_PDV_CANCEL_HIST_CONS).
enum class TSituacaoConsultaHistorica {
    chIndefinida,
    chAutorizacaoInformada,
    chCancelamentoInformado,
    chNaoLocalizada
};
using enum TSituacaoConsultaHistorica;

[[nodiscard]] QString TextoSituacaoConsultaHistorica(TSituacaoConsultaHistorica situacao);
// False for a text that names no situation.
[[nodiscard]] bool SituacaoConsultaHistoricaDeTexto(const QString& texto, TSituacaoConsultaHistorica& situacao);

struct TRetornoConsultaHistorica {
    TSituacaoConsultaHistorica Situacao = chIndefinida;
    int CStat = 0;
    QString Protocolo;
    QString XML; // the answer exactly as handed to the reader
};

class IGatewayConsultaHistorica {
public:
    virtual ~IGatewayConsultaHistorica() = default;
    // Raises unless the order may be queried on the component's context.
    virtual void Validar(const TPedidoCancelamentoHistorico& pedido) = 0;
    // The raw answer; an answer that arrived before a failure is returned instead of raising.
    [[nodiscard]] virtual QString Consultar(const TPedidoCancelamentoHistorico& pedido) = 0;
};

// Never raises: a bad answer is chIndefinida.
class ILeitorConsultaHistorica {
public:
    virtual ~ILeitorConsultaHistorica() = default;
    [[nodiscard]] virtual TRetornoConsultaHistorica Interpretar(const TPedidoCancelamentoHistorico& pedido,
                                                                const QString& xml) = 0;
};

} // namespace Kestro::PDV::Fiscal
