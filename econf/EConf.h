#pragma once
// The financial reconciliation event of an authorised NFC-e of this terminal
// (EConf, event 110750: how its payments were settled) and its cancellation
// (event 110751): the value records every EConf step shares, the return
// types with their stored state texts, the ports between the use cases and
// the stores, and the operation context of the panel.
//
// Date-times are serials as the stored documents keep them: days since 30
// December 1899, the fraction the local time of day; 0 is "not set".
//
// Thread: main (the panel's).
#include <QList>
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Fiscal {

// One payment detail (detPag) of event 110750.
struct TPagamentoEConf {
    QString IDPagamento; // TB_PDV_PAGAMENTO.ID
    QString Indicador;   // "", "0" (immediate) or "1" (deferred)
    QString Meio;        // tPag code
    QString Descricao;   // only for means "99"
    Currency Valor;
    double DataPagamento = 0; // the day, no time part
    QString CNPJTransacional;
    QString UFTransacional;
    QString CNPJInstituicao;
    QString Bandeira;
    QString Autorizacao;
    QString CNPJRecebedor;
    QString UFRecebedor;
};

struct TPedidoEConf {
    QString ID;
    QString IDDocumento; // TB_PDV_FISCAL_DOCUMENTO.ID
    QString CNPJ;
    QString UF;
    QString Chave;
    QString VersaoAplicativo;
    int Ambiente = 0; // 1 production, 2 homologation
    int Sequencia = 0;
    int Terminal = 0;
    int Operador = 0;
    double DataEvento = 0;
    QList<TPagamentoEConf> Pagamentos;
};

struct TPedidoCancelamentoEConf {
    QString ID;
    QString IDPedidoEConf;
    QString CNPJ;
    QString UF;
    QString Chave;
    QString ProtocoloEConf;
    QString VersaoAplicativo;
    int Ambiente = 0;
    int Sequencia = 0;
    int SequenciaOriginal = 0;
    int Terminal = 0;
    int Operador = 0;
    double DataEvento = 0;
};

struct TXMLPreparadoEConf {
    TPedidoEConf Pedido;
    QString XML; // the signed envelope
    QString Hash;
    double PreparadoEm = 0;
};

struct TXMLPreparadoCancelamentoEConf {
    TPedidoCancelamentoEConf Pedido;
    QString XML;
    QString Hash;
    double PreparadoEm = 0;
};

// Stored as its ordinal in the result document, as a state text elsewhere.
enum class TTipoRetornoEConf : int {
    reDesconhecido = 0,
    reRegistradoVinculado = 1,  // cStat 135
    reRegistradoSemVinculo = 2, // cStat 136
    reRejeitado = 3,            // cStat 200 or more, not 573
    reDuplicidade = 4           // cStat 573
};

struct TRetornoEConf {
    TTipoRetornoEConf Tipo = TTipoRetornoEConf::reDesconhecido;
    QString XML;
    QString Mensagem;
    QString Chave;
    QString Protocolo;
    QString DataRegistro; // ISO 8601 with offset, as the answer gives it
    int Ambiente = 0;
    int TipoEvento = 0; // 110750 or 110751
    int Sequencia = 0;
    int CStat = 0;
    double RegistradoEmUTC = 0; // DataRegistro in UTC; 0 when it does not read
};

struct TRespostaBrutaEConf {
    QString XML;
    QString Erro;
};

struct TTentativaEConf {
    QString ID, IDPedido, HashXML, Estado, XMLRetorno, Erro, HashRetorno;
    double IniciadaEm = 0, CapturadaEm = 0;
    double ReenviadaEm = 0; // its second send opened (0: none)
    TXMLPreparadoEConf Preparado;
};

struct TTentativaCancelamentoEConf {
    QString ID, IDCancelamento, HashXML, Estado, XMLRetorno, Erro, HashRetorno;
    double IniciadaEm = 0, CapturadaEm = 0;
    double ReenviadaEm = 0; // its second send opened (0: none)
    TXMLPreparadoCancelamentoEConf Preparado;
};

struct TResultadoEConf {
    TTentativaEConf Tentativa;
    TRetornoEConf Retorno;
    QString Hash;
    double ConciliadoEm = 0;
};

struct TResultadoCancelamentoEConf {
    TTentativaCancelamentoEConf Tentativa;
    TRetornoEConf Retorno;
    QString Hash;
    double ConciliadoEm = 0;
};

// A query result applied to an attempt.
struct TRecuperacaoEConf {
    QString ID, IDPedido, IDTentativa, IDConsulta, Estado, Protocolo, HashXML, HashRetorno, HashResultado;
    double AplicadaEm = 0;
    bool Efetiva = false; // the one the request row points to
    TRetornoEConf Retorno;
};

// Where a send attempt stands: the request's state and the return in force
// (the current recovery's, else the attempt's result, else unknown).
struct TSituacaoEConf {
    TTentativaEConf Tentativa;
    QString Estado;
    TRetornoEConf Retorno;
    TRecuperacaoEConf Recuperacao; // ID empty without a current recovery
};

// One event query of a send attempt, as journaled.
struct TConsultaEConf {
    QString ID, IDPedido, IDTentativa, HashXML, Estado, XMLRetorno, Erro, HashRetorno, HashResultado;
    double IniciadaEm = 0, CapturadaEm = 0, ClassificadaEm = 0;
    TTentativaEConf Tentativa;
    TRetornoEConf Retorno; // once classified
};

struct TResultadoRecuperacaoEConf {
    TConsultaEConf Consulta;
    TRecuperacaoEConf Recuperacao; // ID empty when the query proved nothing
    TSituacaoEConf Situacao;
};

// A preserved sale payment offered for a request.
struct TCandidatoPagamentoEConf {
    TPagamentoEConf Dados;
    QString Instituicao; // the institution's name
    QString Diagnostico;
    bool Disponivel = false;
};

struct TRascunhoPedidoEConf {
    TPedidoEConf Pedido; // without payments
    QList<TCandidatoPagamentoEConf> Pagamentos;
};

// States of a request (and of a cancellation request) as stored.
inline constexpr char EstadoEConfReservado[] = "RESERVADO";
inline constexpr char EstadoEConfPreparado[] = "PREPARADO";
inline constexpr char EstadoEConfTransmitindo[] = "TRANSMITINDO";
// Both sends of its attempt never answered and a later query showed the NFC-e
// without the event: closed by the supervisor, it frees the key (or the
// registration) for a new request (or cancellation).
inline constexpr char EstadoEConfNaoRegistrado[] = "NAO_REGISTRADO";

// "DESCONHECIDO", "REGISTRADO", "SEM_VINCULO", "REJEITADO", "DUPLICIDADE";
// EArgumentException "Tipo de retorno EConf invalido" outside the enumeration.
[[nodiscard]] QString TipoRetornoEConfParaEstado(TTipoRetornoEConf tipo);

// Ports. Each raises on the first refusal.
class IValidadorPedidoEConf {
public:
    virtual ~IValidadorPedidoEConf() = default;
    virtual void Validar(const TPedidoEConf& pedido) = 0;
};

class IValidadorXMLEConf {
public:
    virtual ~IValidadorXMLEConf() = default;
    virtual void Validar(const TPedidoEConf& pedido, const QString& xml) = 0;
};

class IValidadorPedidoCancelamentoEConf {
public:
    virtual ~IValidadorPedidoCancelamentoEConf() = default;
    virtual void Validar(const TPedidoCancelamentoEConf& pedido) = 0;
};

class IValidadorXMLCancelamentoEConf {
public:
    virtual ~IValidadorXMLCancelamentoEConf() = default;
    virtual void Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) = 0;
};

// Reads the authority's answer to a send; never raises for a bad answer.
class ILeitorRetornoEConf {
public:
    virtual ~ILeitorRetornoEConf() = default;
    virtual TRetornoEConf Interpretar(const TPedidoEConf& pedido, const QString& xml) = 0;
};

// The journal of a send, as the send use case needs it.
class IRegistroEnvioEConf {
public:
    virtual ~IRegistroEnvioEConf() = default;
    virtual TTentativaEConf IniciarTentativa(const QString& idPedido, const QString& idTentativa,
                                             IValidadorXMLEConf* validador) = 0;
    virtual TTentativaEConf CapturarRetorno(const QString& id, const QString& xml, const QString& erro) = 0;
    virtual TResultadoEConf ClassificarRetorno(const QString& idTentativa, ILeitorRetornoEConf* leitor) = 0;
};

class IGatewayEConf {
public:
    virtual ~IGatewayEConf() = default;
    virtual TRespostaBrutaEConf Transmitir(const TTentativaEConf& tentativa) = 0;
};

// Reads a situation query's answer for the preserved event; proves a
// registration or nothing.
class ILeitorConsultaEConf {
public:
    virtual ~ILeitorConsultaEConf() = default;
    virtual TRetornoEConf Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) = 0;
};

class IGatewayConsultaEConf {
public:
    virtual ~IGatewayConsultaEConf() = default;
    virtual TRespostaBrutaEConf Consultar(const TConsultaEConf& consulta) = 0;
};

// The journals a recovery runs over: the query's, the recovery's and the
// attempt's situation.
class IFluxoRecuperacaoEConf {
public:
    virtual ~IFluxoRecuperacaoEConf() = default;
    virtual TConsultaEConf Iniciar(const QString& idTentativa, const QString& idConsulta,
                                   IValidadorXMLEConf* validador) = 0;
    virtual TConsultaEConf Carregar(const QString& id) = 0;
    virtual TConsultaEConf Capturar(const QString& id, const QString& xml, const QString& erro) = 0;
    virtual TConsultaEConf Classificar(const QString& id, ILeitorConsultaEConf* leitor) = 0;
    virtual TRecuperacaoEConf Aplicar(const QString& idConsulta) = 0;
    virtual TSituacaoEConf Situacao(const QString& idTentativa) = 0;
};

// Who operates the panel.
struct TContextoOperacaoEConf {
    QString CNPJ;
    QString UF;
    int Ambiente = 0;
    int Terminal = 0;
    int Operador = 0;

    // EArgumentException "Empresa, UF, ambiente, terminal e operador
    // obrigatorios" (CNPJ of 14 characters, UF of 2 in upper case, environment
    // 1 or 2, terminal and operator above 0), then "CNPJ deve conter somente digitos".
    void Validar() const;
    // Validar, then company, UF, environment and terminal equal (the operator
    // is not compared), else EInvalidOpException "EConf pertence a outra
    // empresa, UF, ambiente ou terminal" ("Cancelamento EConf pertence ...").
    bool Conferir(const TPedidoEConf& pedido) const;
    bool Conferir(const TPedidoCancelamentoEConf& pedido) const;
};

// The return agrees with the request it answers (key, environment, event
// type and sequence; status and protocol of its type); EArgumentException
// otherwise. An unknown outcome passes whatever it names.
void ConferirRetornoEConf(const TPedidoEConf& pedido, const TRetornoEConf& retorno);
void ConferirRetornoCancelamentoEConf(const TPedidoCancelamentoEConf& pedido, const TRetornoEConf& retorno);

} // namespace Kestro::PDV::Fiscal
