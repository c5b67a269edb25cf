#pragma once
// The shared vocabulary of the NFC-e emission and the fiscal queue: the
// records of one fiscal document, of a worker's lease on a queue row and of
// the tax authority's answer; the exceptions of these layers; and the port of
// the fiscal document store with its optional companions.
//
// Identifiers are GUID texts of 36 characters without braces. A date-time
// that is not valid (QDateTime()) means "not set". Every text here is the
// system's own: states, actions and results are stored as written.
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

// Document states (column ESTADO of TB_PDV_FISCAL_DOCUMENTO).
namespace EstadoDocumentoFiscal {
inline constexpr QLatin1String Reservado{"RESERVADO"};
inline constexpr QLatin1String Preparado{"PREPARADO"};
inline constexpr QLatin1String Transmitindo{"TRANSMITINDO"};
inline constexpr QLatin1String Desconhecido{"DESCONHECIDO"};
inline constexpr QLatin1String Autorizado{"AUTORIZADO"};
inline constexpr QLatin1String Rejeitado{"REJEITADO"};
inline constexpr QLatin1String Cancelado{"CANCELADO"};
inline constexpr QLatin1String Regularizado{"REGULARIZADO"};
} // namespace EstadoDocumentoFiscal

// Attempt actions.
inline constexpr QLatin1String AcaoEnviar{"ENVIAR"};
inline constexpr QLatin1String AcaoConsultar{"CONSULTAR"};

// Worker identifiers of automatic regularisation runs begin with this.
inline constexpr QLatin1String PrefixoTrabalhadorAutoreg{"AUTOREG-"};

inline constexpr int TipoEmissaoNormal = 1;
inline constexpr int TipoEmissaoOffline = 9;

// The outcome of one transmission or consultation.
enum class TTipoRetornoFiscal {
    rfAutorizado,
    rfRejeitado,
    rfDesconhecido,  // outcome open: the request may have left
    rfNaoLocalizado, // the authority has no record of the key
    rfNaoEnviado,    // provably not sent: the failure came before the request left
};
using enum TTipoRetornoFiscal;

// "AUTORIZADO", "REJEITADO", "DESCONHECIDO", "NAO_LOCALIZADO", "NAO_ENVIADO".
QString NomeTipoRetornoFiscal(TTipoRetornoFiscal tipo);

// Where the caller must go next.
enum class TEncaminhamentoFiscal {
    efNenhum,
    efRetornarItens,        // back to the items: nothing prepared, sent or printed
    efConsultar,            // wait and query again
    efPrepararContingencia, // switch to offline contingency and issue a substitute
    efIntervencao,          // an operator or supervisor must act
    efImprimir,             // authorised: print the DANFE
};
using enum TEncaminhamentoFiscal;

// One NFC-e of a fiscal pendency (a queue row).
struct TDocumentoFiscal {
    QString ID;
    QString IDPendencia;
    QString IDOriginal; // the document an offline substitute replaces; empty for the first one
    QString CNPJ;
    QString IDVenda; // read from the queue row
    QString IDPeriodoContingencia;
    int Ambiente = 0; // 1 production, 2 homologation
    int Serie = 0;
    int Numero = 0;
    int CNF = 0;
    int TipoEmissao = 0; // 1 or 9
    QDateTime Emissao;
    QDateTime InicioContingencia;
    QString Justificativa;
    QString Estado;
    QString DadosMontagem; // the fiscal context JSON the document is assembled from
    QString Chave;
    QString XMLPreparado;
    QString XMLAutorizado;
    QString Protocolo;
    QString Mensagem;
    int CStat = 0;
    bool Reconstruir = false;
    // Computed on loading (see the fiscal store).
    bool ConsultaNaoLocalizadaConfirmada = false;
    bool EnvioComCertificadoVencido = false;
    // A normal document whose send is open: its conclusive "not found"
    // queries since that send.
    int ConsultasNaoLocalizadas = 0;
    int RevisaoVenda = 0;
    QDateTime ImpressaoOfflineEm;
    QDateTime ImpressaoOfflineConfirmadaEm;

    // Number (key characters 26-34) and series (23-25) when asked, always
    // CNF (36-43) and the emission type (9 when character 35 is "9", else 1).
    // A slice that is not a number raises EConvertError.
    void CompletarIdentidadePelaChave(bool completarNumero, bool completarSerie);
    // EDocumentoFiscal "Documento fiscal pertence a outra venda".
    void ValidarVinculoComVenda(const QString& venda) const;
    // EDocumentoFiscal "Documento pertence a outro estabelecimento ou ambiente".
    void ValidarEstabelecimentoEAmbiente(const QString& cnpjEsperado, int ambienteEsperado) const;
    // A normal first document in PREPARADO whose prepared XML is missing and
    // may be recomposed from its assembly data.
    bool PodeReporXMLPreparado() const;
    // An offline document proved not found, with its print confirmed: it may
    // be transmitted again.
    bool PodeReenviarOffline() const;
};

// What the store needs to create the pendency's document.
struct TNovoDocumentoFiscal {
    QString CNPJ;
    QString IDOriginal;
    QString DadosMontagem;
    QString Justificativa;
    QString IDPeriodoContingencia;
    int Ambiente = 0;
    int Serie = 0;
    int TipoEmissao = 0;
    int RevisaoVenda = 0;
    QDateTime Emissao;
    QDateTime InicioContingencia;
};

// A worker's lease on one queue row. Every write under it re-checks all four.
struct TReservaFiscal {
    QString IDPendencia;
    QString IDVenda;
    QString Trabalhador; // at most 36 characters
    int64_t Versao = 0;
};

// The identity a consultation answer echoes, as texts.
struct TIdentidadeConsultaFiscal {
    QString Chave;    // chNFe
    QString Ambiente; // tpAmb
    QString UF;       // cUF, two digits
    QString Status;   // cStat
};

struct TRetornoFiscal {
    TIdentidadeConsultaFiscal IdentidadeConsulta;
    TTipoRetornoFiscal Tipo = rfDesconhecido;
    QString Chave;
    QString XML; // the answer, or the authorised XML with its protocol
    QString Protocolo;
    QString Mensagem;
    int CStat = 0;
    QDateTime RecebidoEm;
    bool FalhaComunicacao = false; // transient transport failure: the call may not have arrived
    int CodigoHTTP = 0;
    int CodigoInterno = 0; // socket or WinHTTP-style error number of the transport
};

struct TStatusServicoNFCe {
    int Codigo = 0;
    int TempoMedio = 0;
    QString Motivo;
    QString Observacao;
};

// A supervised correction of a document's XML.
struct TPedidoCorrecaoXMLFiscal {
    QString ID;
    QString IDDocumento;
    QString IDConsulta;
    QString Chave;
    QString Motivo;
    QString XMLAnterior;
    QString XMLCorrigido;
    int Operador = 0;
    int StatusRejeicao = 0;
    int ItemClassificacao = 0;
    QDateTime NovaEmissao;
};

// The terminal's fiscal queue summary shown at the checkout.
struct TResumoPendenciaFiscal {
    int Quantidade = 0;
    int QuantidadeSemAutorizacao = 0;
    Currency ValorSemAutorizacao;
    int CodigoRejeicaoRepetida = 0;
    int VendasComRejeicaoRepetida = 0;
    QDateTime ProximaExecucao;
    QDateTime UltimaAutorizacao;
    QString UltimoErro;
};

// The lease is missing, expired or taken over; bad lease or interval
// arguments; a store operation on a connection that already has a
// transaction. Callers never swallow it: the row is left untouched.
KESTRO_DECLARAR_EXCECAO(EReservaFiscal, Exception);
// A rule of the fiscal document model or of the processing is violated.
KESTRO_DECLARAR_EXCECAO(EDocumentoFiscal, Exception);

// Communication about this key must wait `Segundos`.
class EComunicacaoFiscalAdiada : public EDocumentoFiscal {
public:
    explicit EComunicacaoFiscalAdiada(int segundos, const QString& mensagem = MensagemPadrao());
    int Segundos() const noexcept { return FSegundos; }
    static QString MensagemPadrao();

private:
    int FSegundos;
};

// MG, GO, SP, SC and PR (trimmed, any case): the states whose contingency
// and recovery rules this system knows.
[[nodiscard]] bool UFComRegraRecuperacaoNFCe(const QString& uf);
// The state of a 44-digit key's first two digits (31 MG, 35 SP, 41 PR,
// 42 SC, 52 GO); empty for any other code or key.
[[nodiscard]] QString UFDaChaveNFCe(const QString& chave);

// Loads the fiscal document of a sale for screens: EDocumentoFiscal
// "Documento fiscal fora do contexto da venda" for an empty identifier or a
// sale of another terminal, then the document must belong to the sale.
TDocumentoFiscal CarregarDocumentoFiscalDaVenda(const QString& venda, const QString& idDocumento,
                                                const std::function<int()>& terminalDaVenda,
                                                const std::function<int()>& terminalAtual,
                                                const std::function<TDocumentoFiscal(const QString&)>& carregar);

// The fiscal document store. Every operation that takes a TReservaFiscal runs
// in its own read-committed transaction without lock waits on a connection
// with no open transaction, proves the lease first (EReservaFiscal "Reserva
// fiscal ausente, expirada ou substituida" when it no longer holds) and
// commits only when everything succeeded; rule violations raise
// EDocumentoFiscal. Database failures pass as BancoDados::EBancoDados.
//
// Thread: the thread that owns the store's connection. Every member blocks
// on the database.
class IArmazenamentoFiscal {
public:
    virtual ~IArmazenamentoFiscal() = default;

    // Seeds the counter of issuer, environment and series with the last
    // number used. Own transaction, no lease.
    virtual void InicializarNumeracao(const QString& cnpj, int ambiente, int serie, int ultimo) = 0;
    // Takes the lease for `segundos` (10-3600) under `trabalhador`; false
    // with an empty reservation when the row is not eligible or is locked.
    [[nodiscard]] virtual bool TentarReservar(const QString& idPendencia, const QString& trabalhador, int segundos,
                                              TReservaFiscal& reserva) = 0;
    // The pendency's document of novo.TipoEmissao, created with the next
    // number in RESERVADO when there is none.
    virtual TDocumentoFiscal ObterOuCriarDocumento(const TReservaFiscal& reserva, const TNovoDocumentoFiscal& novo) = 0;
    // One document with its computed flags; no lease, no transaction.
    virtual TDocumentoFiscal CarregarDocumento(const QString& id) = 0;
    // The pendency's current document (offline substitute first); empty ID when none.
    virtual TDocumentoFiscal DocumentoPrincipal(const TReservaFiscal& reserva) = 0;
    // Records the start of the offline DANFE print (keeps an earlier time).
    virtual void IniciarImpressaoOffline(const TReservaFiscal& reserva, const QString& idDocumento) = 0;
    // Stores key and signed XML; the document becomes PREPARADO.
    virtual void GravarXMLPreparado(const TReservaFiscal& reserva, const QString& idDocumento, const QString& chave,
                                    const QString& xml) = 0;
    // Journals an attempt before the gateway is called; false when this
    // attempt already exists for the same document and action. May raise
    // EComunicacaoFiscalAdiada (the tax authority's rate guard).
    [[nodiscard]] virtual bool IniciarTentativa(const TReservaFiscal& reserva, const QString& idDocumento,
                                                const QString& idTentativa, const QString& acao) = 0;
    // Records the outcome of the attempt once and moves the document.
    virtual void ConcluirTentativa(const TReservaFiscal& reserva, const QString& idTentativa,
                                   const TRetornoFiscal& retorno) = 0;
    // Ends the lease: AGUARDANDO (or INTERVENCAO) with the next run
    // `intervaloSegundos` (0-86400) ahead, raised to the retry backoff.
    virtual void Liberar(const TReservaFiscal& reserva, const QString& motivo, int intervaloSegundos, bool intervencao,
                         bool bloquearRegularizacaoAutomatica) = 0;
    // Closes the row as CONCLUIDA once its document is authorised and
    // nothing else is open.
    virtual void ConcluirPendencia(const TReservaFiscal& reserva) = 0;
};

// Companions offered by some stores (ask with std::dynamic_pointer_cast).
class IRegistroCorrecaoXMLFiscal {
public:
    virtual ~IRegistroCorrecaoXMLFiscal() = default;
    // Stores a supervised XML correction and applies it to the document.
    virtual void RegistrarCorrecaoXML(const TReservaFiscal& reserva, const TPedidoCorrecaoXMLFiscal& pedido) = 0;
};

class IRegularizacaoSelecionadaFiscal {
public:
    virtual ~IRegularizacaoSelecionadaFiscal() = default;
    // After an audited 217 query of a document rejected for its signature,
    // makes it sendable again.
    virtual void PrepararReenvio(const TReservaFiscal& reserva, const TDocumentoFiscal& documento,
                                 const QString& idConsulta) = 0;
};

class IHistoricoContingenciaFiscal {
public:
    virtual ~IHistoricoContingenciaFiscal() = default;
    // True when an attempt of the document answered a duplicity (204 or 539).
    [[nodiscard]] virtual bool TemDuplicidade(const QString& idDocumento) = 0;
};

} // namespace Kestro::PDV::Fiscal
