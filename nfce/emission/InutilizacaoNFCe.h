#pragma once
// The vocabulary of the voiding of a replaced number: a normal NFC-e whose
// outcome stayed open, covered by an authorised offline substitute, that
// the tax authority never received. Its numbering decision says whether the
// number is voided (INUTILIZAR) or the state's rule dispenses that
// (DISPENSADA); the voided range is always the original's one number.
//
// Ports: the voiding attempt store, the voiding gateway and the preparation
// of the signed voiding XML. A gateway that holds only an IGatewayNFCe is
// asked for the last two with std::dynamic_pointer_cast.
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// Decision actions and the attempt actions of a voiding.
inline constexpr QLatin1String AcaoInutilizar{"INUTILIZAR"};
inline constexpr QLatin1String AcaoDispensada{"DISPENSADA"};
inline constexpr QLatin1String AcaoRepetir{"REPETIR"}; // a send repeated after an open outcome

// Decision states (column ESTADO of TB_PDV_REG_NUMERACAO).
namespace EstadoDecisaoNumeracao {
inline constexpr QLatin1String Pendente{"PENDENTE"};
inline constexpr QLatin1String Preparado{"PREPARADO"};
inline constexpr QLatin1String Transmitindo{"TRANSMITINDO"};
inline constexpr QLatin1String Desconhecido{"DESCONHECIDO"};
inline constexpr QLatin1String Homologado{"HOMOLOGADO"};
inline constexpr QLatin1String Rejeitado{"REJEITADO"};
inline constexpr QLatin1String Superada{"SUPERADA"};
inline constexpr QLatin1String Dispensada{"DISPENSADA"};
} // namespace EstadoDecisaoNumeracao

// The rules recorded with a decision.
inline constexpr QLatin1String RegraInutilizar{"SINIEF19-16-C16"};
inline constexpr QLatin1String RegraDispensa{"SINIEF38-26-C16P6"};
inline constexpr QLatin1String JustificativaInutilizacaoDecidida{
    "Numeracao normal nao autorizada; operacao acobertada por NFC-e emitida em contingencia."};

// The voiding request of one replaced number, as its decision holds it;
// IDOriginal empty when there is no decision.
struct TPedidoInutilizacaoNFCe {
    QString IDOriginal;
    QString IDSubstituta;
    QString IDConsulta; // the query attempt the decision was taken on
    QString IDPendencia; // read from the original document
    QString CNPJ;
    QString UF;
    QString ChaveOriginal;
    QString ChaveSubstituta;
    QString Acao;
    QString Estado;
    QString Justificativa;
    QString XMLPreparado; // the signed voiding XML, once prepared
    int Ambiente = 0;
    int Ano = 0; // four digits
    int Serie = 0;
    int Numero = 0;
    QDateTime DecididaEm;
};

enum class TTipoRetornoInutilizacao {
    riDesconhecido, // outcome not established
    riHomologado,   // the number was voided
    riRejeitado,    // explicit rejection
    riNaoEnviado,   // proved not sent
};
using enum TTipoRetornoInutilizacao;

// "DESCONHECIDO", "HOMOLOGADO", "REJEITADO", "NAO_ENVIADO".
QString NomeTipoRetornoInutilizacao(TTipoRetornoInutilizacao tipo);

// The classified answer to a voiding request. The identity of the range is
// the request's (filled only when the answer was accepted).
struct TRetornoInutilizacaoNFCe {
    TTipoRetornoInutilizacao Tipo = riDesconhecido;
    QString CNPJ;
    QString UF;
    QString Protocolo;
    QString XML; // the raw answer text
    QString Mensagem;
    int Ambiente = 0;
    int Ano = 0;
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    int CStat = 0;
    QDateTime RecebidoEm; // invalid when absent
    // The answer lacked part of the range's identity, which was taken from the request.
    bool IdentidadeCorrelacionada = false;
};

enum class TSituacaoInutilizacao {
    siOcupada,    // the lease on the queue row was refused
    siHomologada, // number voided, pendency concluded
    siAguardando, // released to waiting
    siIntervencao,
};
using enum TSituacaoInutilizacao;

struct TResultadoProcessamentoInutilizacao {
    TSituacaoInutilizacao Situacao = siOcupada;
    QString Mensagem;
};

// The voiding attempts under the pendency's lease (TB_PDV_INUT_TENTATIVA).
// Thread: the owner of the connection; blocks on the database. Raises
// EDocumentoFiscal and EReservaFiscal.
class IArmazenamentoInutilizacaoNFCe {
public:
    virtual ~IArmazenamentoInutilizacaoNFCe() = default;
    virtual TPedidoInutilizacaoNFCe Carregar(const QString& original) = 0;
    // True when the attempt was recorded now; `consulta` is the query
    // attempt that proves the number is still free.
    [[nodiscard]] virtual bool Iniciar(const TReservaFiscal& reserva, const QString& original,
                                       const QString& tentativa, const QString& acao, const QString& consulta) = 0;
    virtual void Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                          const TRetornoInutilizacaoNFCe& retorno) = 0;
};

// The voiding over the NF-e component. Thread: the component's. Validation
// raises EPreparacaoNFCe; transmission never raises after it.
class IGatewayInutilizacaoNFCe {
public:
    virtual ~IGatewayInutilizacaoNFCe() = default;
    // Proves the persisted XML still is the request's, signed and valid.
    virtual void ValidarInutilizacao(const TPedidoInutilizacaoNFCe& pedido) = 0;
    virtual TRetornoInutilizacaoNFCe TransmitirInutilizacao(const TPedidoInutilizacaoNFCe& pedido) = 0;
};

class IPrepararInutilizacaoNFCe {
public:
    virtual ~IPrepararInutilizacaoNFCe() = default;
    // The signed, schema-valid voiding XML of the request (EPreparacaoNFCe).
    virtual QString PrepararInutilizacao(const TPedidoInutilizacaoNFCe& pedido) = 0;
};

} // namespace Kestro::PDV::Fiscal
