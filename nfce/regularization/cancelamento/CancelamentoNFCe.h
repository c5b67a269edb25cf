#pragma once
// The cancellation of an authorised NFC-e of a concluded sale (event 110111):
// the operator's solicitation, the stored request, its attempts and the
// proven confirmation, with the ports of the register (over the database),
// the request validator, the preparation, the event gateway and the answer
// reader (over the NF-e component). The answer record is the one of the
// cancellation by substitution.
//
// Thread: the main thread; every port blocks on the database or the network.
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QUuid>

#include "nfce/emission/CancelamentoSubstituicao.h"

namespace Kestro::PDV::Fiscal {

// Request states (column ESTADO of TB_PDV_CANCEL_NFCE); the same texts as
// those of the cancellation by substitution.
namespace EstadoCancelamentoNFCe = EstadoCancelamentoSubstituicao;

// Attempt actions (column ACAO of TB_PDV_CANCEL_NFCE_TENT).
inline constexpr QLatin1String AcaoEnvioCancelamento{"ENVIO"};
inline constexpr QLatin1String AcaoConsultaCancelamento{"CONSULTA"};

// Trimmed, 36 characters, a GUID, rewritten upper case without braces;
// EArgumentException "Identificacao do pedido invalida" otherwise.
QString NormalizarIdentificacaoPedido(const QString& id);

// What the operator asks: the request's new identifier, the document (empty
// when the register resolves it from the sale), terminal, operator and the
// justification.
struct TSolicitacaoCancelamentoNFCe {
    QString ID;
    QString IDDocumento;
    int Terminal = 0;
    int Operador = 0;
    QString Justificativa;

    // A request for a sale: the identity as 36 upper-case characters, the
    // document left for the register to resolve.
    static TSolicitacaoCancelamentoNFCe ParaVenda(const QUuid& identidade, int terminal, int operador,
                                                  const QString& justificativa);
    // A copy with the identity canonical (EArgumentException "Identificacao
    // do pedido invalida"), the document trimmed and, at 36 characters,
    // canonical ("Identificacao do documento invalida"), the justification
    // trimmed.
    [[nodiscard]] TSolicitacaoCancelamentoNFCe Normalizado() const;
    // Over Normalizado: EArgumentException "Contexto da solicitacao de
    // cancelamento invalido" (no document or one longer than 36 characters,
    // terminal or operator not above zero, justification outside 15..255),
    // "Justificativa invalida" (a control character other than tab, LF, CR).
    void Validar() const;
    // SHA-256 of the canonical JSON of Normalizado: versao, id, documento,
    // terminal, operador, justificativa.
    [[nodiscard]] QString Assinatura() const;
};

struct TPedidoCancelamentoNFCe {
    QString ID;
    QString IDDocumento;
    QString IDVenda;
    int Terminal = 0;
    int Operador = 0;
    QString CNPJ;
    QString UF;
    int Ambiente = 0;
    QString Chave;
    QString ProtocoloAutorizacao;
    int Sequencia = 1;
    QDateTime DataEvento;
    QString Justificativa;
    QString Hash; // PEDIDO_HASH as stored
    QString Estado;
    QDateTime CriadaEm;
    QString XMLPreparado;
    QString XMLHash;
    QDateTime PreparadaEm;
    QString ProtocoloCancelamento;
    QDateTime CanceladaEm;

    // SHA-256 of the canonical JSON of the fields as they are: versao, id,
    // documento, venda, terminal, operador, cnpj, uf, chave, ambiente, evento
    // (110111), sequencia, data_ms (the event time in milliseconds since
    // 30 December 1899, local time), protocolo, justificativa.
    [[nodiscard]] QString Assinatura() const;
};

struct TTentativaCancelamentoNFCe {
    QString ID;
    QString Acao;
    QDateTime IniciadaEm;
    QDateTime ReservadaAte;
    QDateTime ConcluidaEm;  // invalid while open
    QDateTime RecuperadaEm; // set when concluded by recovery
    QString Resultado;
    QString XMLRetorno;
    QString RetornoTardio;
    QDateTime RetornoTardioEm;
    QDateTime ReconciliadaEm;
    QString ResultadoTardio;
};

struct TConfirmacaoCancelamentoNFCe {
    TPedidoCancelamentoNFCe Pedido;
    TRetornoCancelamentoSubstituicao Retorno;
    QString IDTentativa;
    QString XML;
    QString XMLHash;
    bool Consulta = false;
    bool RespostaTardia = false;
};

// The request is DESCONHECIDO and its journal (any order) proves every send
// of its event absent at the authority (PodeReenviarAposAusencia): the same
// prepared XML may be sent again. No cap: a send journaled and cut before it
// left looks like a lost one, and two such cuts would otherwise leave the
// sale uncancellable with its NFC-e authorised.
[[nodiscard]] bool PodeReenviarCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido,
                                                const QList<TTentativaCancelamentoNFCe>& tentativas);

// The identity rules of every request (EPreparacaoNFCe).
class IValidadorPedidoCancelamentoNFCe {
public:
    virtual ~IValidadorPedidoCancelamentoNFCe() = default;
    virtual void ValidarPedido(const TPedidoCancelamentoNFCe& pedido) = 0;
};

class IPrepararCancelamentoNFCe {
public:
    virtual ~IPrepararCancelamentoNFCe() = default;
    // The signed, schema-valid envelope (EPreparacaoNFCe).
    virtual QString Preparar(const TPedidoCancelamentoNFCe& pedido) = 0;
};

// Validar proves a stored envelope (EPreparacaoNFCe); Transmitir and
// Consultar never raise after the proof: a failed call is an answer.
class IGatewayCancelamentoNFCe {
public:
    virtual ~IGatewayCancelamentoNFCe() = default;
    virtual void Validar(const TPedidoCancelamentoNFCe& pedido) = 0;
    virtual TRetornoCancelamentoSubstituicao Transmitir(const TPedidoCancelamentoNFCe& pedido) = 0;
    virtual TRetornoCancelamentoSubstituicao Consultar(const TPedidoCancelamentoNFCe& pedido) = 0;
};

// Reads an answer XML trusting nothing else; never raises.
class ILeitorRetornoCancelamentoNFCe {
public:
    virtual ~ILeitorRetornoCancelamentoNFCe() = default;
    virtual TRetornoCancelamentoSubstituicao Interpretar(const TPedidoCancelamentoNFCe& pedido, const QString& xml,
                                                         bool consulta) = 0;
};

class IRegistroCancelamentoNFCe {
public:
    virtual ~IRegistroCancelamentoNFCe() = default;
    virtual TPedidoCancelamentoNFCe Solicitar(const TSolicitacaoCancelamentoNFCe& solicitacao) = 0;
    virtual TPedidoCancelamentoNFCe PorVenda(const QString& venda, int terminal) = 0;
    virtual TPedidoCancelamentoNFCe SolicitarPorVenda(const QString& venda,
                                                      const TSolicitacaoCancelamentoNFCe& solicitacao) = 0;
    virtual QList<TPedidoCancelamentoNFCe> Listar(int terminal, bool somentePendentes, int limite) = 0;
    virtual TPedidoCancelamentoNFCe Carregar(const QString& id) = 0;
    virtual TPedidoCancelamentoNFCe Preparar(const QString& id, const QString& xml,
                                             IGatewayCancelamentoNFCe* validador) = 0;
    [[nodiscard]] virtual bool IniciarTentativa(const QString& id, const QString& tentativa, const QString& acao,
                                                int segundos) = 0;
    virtual TPedidoCancelamentoNFCe ConcluirTentativa(const QString& id, const QString& tentativa, const QString& xml,
                                                      ILeitorRetornoCancelamentoNFCe* leitor) = 0;
    virtual TPedidoCancelamentoNFCe RecuperarTentativa(const QString& id, const QString& tentativa) = 0;
    virtual TPedidoCancelamentoNFCe ReconciliarRetornoTardio(const QString& id, const QString& tentativa,
                                                             ILeitorRetornoCancelamentoNFCe* leitor) = 0;
    virtual QList<TTentativaCancelamentoNFCe> ListarTentativas(const QString& id, int limite) = 0;
    virtual TPedidoCancelamentoNFCe PublicarConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* leitor) = 0;
    virtual TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* leitor) = 0;
};

} // namespace Kestro::PDV::Fiscal
