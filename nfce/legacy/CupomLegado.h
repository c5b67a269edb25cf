#pragma once
// Legacy NFC-e kept only in the coupon table (TB_CUPOM): the exact emission
// text through which every lookup by emission is made, the date windows
// around them, the local copies of their XML (the component's file and the
// monthly backup), the XML the legacy journal kept, the links between a
// coupon without NFC-e and its authorised twin, the status readers of a
// legacy result and the guards of the legacy operations.
//
// Every routine takes its connection or transaction from the caller; those
// taking a TConexao open a short transaction of their own. Thread: the
// caller's. Rule failures raise EDocumentoFiscal, EInvalidOpException or
// EArgumentException with the texts of the system; database failures pass
// as BancoDados::EBancoDados.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

struct TIdentidadeCopiaXMLLegada {
    QString Digest;    // DigestValue of the copy's signature
    QString Protocolo; // empty when the copy carries none
};

// A legacy coupon as the maintenance screen lists it.
struct TCupomLegadoConsulta {
    int Terminal = 0;
    int Numero = 0;
    int Serie = 0;
    int Status = 0;
    QDateTime Emissao;
    Currency Total;
    QString Chave;
    QString Protocolo;
    QString XML;
    QString MensagemStatus;
    bool NumeroAusente = false;
    bool SerieAusente = false;
    bool Offline = false;
};

// The stored text (trimmed) when not empty, else "yyyy-MM-dd hh:mm:ss.zzz"
// followed by "0": the text Firebird gives for cast(DT_EMISSAO as varchar(30)).
[[nodiscard]] QString TextoDataEmissaoExata(const QString& armazenado, const QDateTime& emissao);
[[nodiscard]] inline QString TextoDataEmissaoExata(const QDateTime& emissao) {
    return TextoDataEmissaoExata({}, emissao);
}
// The SQL that turns the bound exact text back into the stored timestamp.
inline const QString SqlEmissaoExata = QStringLiteral("cast(cast(:EXATA as varchar(30)) as timestamp)");

// The exact emission text of the terminal's coupon of that key whose XML is
// `xml` (or `xmlAlternativo`; NULL when `xml` is empty). No coupon: the
// formed text. EInvalidOpException "Data da origem diverge do
// cupom selecionado" or "Chave e XML repetidos em mais de um cupom; confira
// a origem".
[[nodiscard]] QString LocalizarCupomLegado(Vendas::TUnidadeTrabalho& unidade, int terminal, const QString& chave,
                                           const QString& xmlAlternativo, const QDateTime& emissao,
                                           const QString& xml);
[[nodiscard]] QString LocalizarCupomLegado(BancoDados::TConexao& conexao, int terminal, const QString& chave,
                                           const QString& xmlAlternativo, const QDateTime& emissao,
                                           const QString& xml);

// 0 valid; 1 no first date; 2 no last date; 3 first after last; 4 three
// calendar months or more apart.
[[nodiscard]] int ClassificarDataCupomLegado(const QDate& primeira, const QDate& ultima);
// "Informe a data inicial." ... for the codes 1 to 4; empty for 0.
[[nodiscard]] QString MensagemDataCupomLegado(int codigo);
// The day lies between the reference day minus two calendar months and the
// reference day, both included.
[[nodiscard]] bool DataNoPeriodoDeConsulta(const QDate& referencia, const QDate& data);
inline const QString MensagemPeriodoRecuperacao = QStringLiteral("Recuperacao restrita as emissoes dos ultimos dois meses");

// The monthly backup folder: backup folder + "YYYY_MM/".
[[nodiscard]] QString PastaBackupMensal(const QString& pastaBackup, const QDate& dia);
// Files that may hold a copy of the key's XML, in search order: in the
// component's folder "<key>-nfe.xml", in the monthly backup folder
// "NFe<key>.xml", each matched in any letter case (the backup writes
// ".XML"). Nothing unless the key is 44 digits; a blank folder is left out.
[[nodiscard]] QStringList CandidatasCopiaXMLLegada(const QString& pastaNFe, const QString& pastaBackup,
                                                   const QString& chave, const QDateTime& emissao);

// Validates an offered copy (ValidarCopiaXMLLegada bound by the caller).
using TValidadorCopiaXMLLegada = std::function<TIdentidadeCopiaXMLLegada(const QString& xml)>;
struct TCopiaXMLLegada {
    QString Arquivo;
    QString XML;
};
// The one valid local copy, or empty. A candidate failing with a document,
// argument or invalid-operation error is skipped; two valid copies with
// different digests (or protocols, both set) raise EDocumentoFiscal
// "Existem copias fiscais diferentes nos arquivos do PDV. Confira o
// historico da venda."; of two with the same digest the one carrying the
// protocol is kept.
[[nodiscard]] TCopiaXMLLegada LocalizarCopiaXMLLegada(const QString& pastaNFe, const QString& pastaBackup,
                                                      const QString& chave, const QDateTime& emissao,
                                                      const TValidadorCopiaXMLLegada& validar);

struct TBackupXMLNFCe {
    std::function<bool()> Habilitado; // NFC-e mode and the component holds a document
    std::function<QString()> PastaBackup;
    std::function<QDateTime()> Agora;
    std::function<QString()> IdDocumento; // infNFe Id ("NFe" + key)
    std::function<QString()> XML;         // the document's XMLOriginal
    std::function<void(const QString& arquivo, const QByteArray& conteudo)> Gravar;
    std::function<void(const QString& texto)> Log;
};
// Writes "<monthly folder>NFe<key>.XML" (UTF-8 and a line break). Never
// raises: a failure is logged with the key and the XML's digest only (the
// XML holds the consumer's data).
void GravarBackupXMLNFCe(const TBackupXMLNFCe& backup);

// The sent XML of the legacy key from the journal, its hash checked; empty
// when none. EDocumentoFiscal "O historico tem mais de um XML para esta
// chave; confira a origem fiscal" / "O XML de envio nao corresponde ao
// ultimo registro fiscal do cupom".
[[nodiscard]] QString LerXMLEnviadoDoJournal(BancoDados::TConexao& conexao, int terminal,
                                             const TDocumentoFiscal& documento, const QDateTime& emissao);
// The authorisation answer kept in the journal; empty when none.
// EDocumentoFiscal "O historico tem copias diferentes para o mesmo protocolo".
[[nodiscard]] QString LerXMLRetornoDoJournal(BancoDados::TConexao& conexao, int terminal,
                                             const TDocumentoFiscal& documento, const QDateTime& emissao);

struct TRestauracaoXMLLegado {
    std::function<void(const QString& chave)> ValidarIdentidade;
    std::function<QString()> EscolherArquivo;
    std::function<void()> AposImportar;
    std::function<void()> AoFalhar;
    std::function<void(const QString& arquivo)> Importar;
};
// Makes sure the coupon's XML can be consulted, importing a file when not.
void ValidarRestauracaoXMLLegado(const TCupomLegadoConsulta& cupom, const TRestauracaoXMLLegado& passos);

// Status code of a legacy result (-1 unknown, 0 none), read from the message
// "NFC-e legada (cStat NNN): ..." or, for -1, "NNN - ...".
[[nodiscard]] int ExtrairCStatLegado(int codigo, const QString& mensagem);
[[nodiscard]] bool FalhaAssinaturaLegada(int codigo, const QString& mensagem);
// 180, 382, 386, 532, 778 or 806, else 0.
[[nodiscard]] int RejeicaoTratavelLegada(int codigo, const QString& mensagem);
[[nodiscard]] bool StatusLegadoAdmiteRecuperacao(int codigo, const QString& mensagem);

// A proposed link of a coupon without NFC-e to its authorised twin.
struct TVinculoCupom {
    QString Origem;  // exact emission text of the coupon without NFC-e
    QString Destino; // exact emission text of the authorised coupon
    QString Chave;
    QString Protocolo;
    Currency Total;
    [[nodiscard]] bool Corresponde(const TVinculoCupom& outro) const {
        return Origem == outro.Origem && Destino == outro.Destino && Chave == outro.Chave &&
               Protocolo == outro.Protocolo && Total == outro.Total;
    }
};
// Checks the twin's XML (ValidarRestauracaoNFCe with the company CNPJ, the
// environment and the twin's protocol, key, series and number).
using TValidarXMLCorrespondente =
    std::function<void(const QString& xml, const QString& protocolo, const QString& chave, int serie, int numero)>;
// The one authorised coupon of the same day that corresponds in every value,
// item and payment. EInvalidOpException "Nenhuma NFC-e autorizada
// corresponde integralmente ao cupom." or "Mais de uma NFC-e corresponde ao
// cupom. Confira as operacoes antes de vincular.".
[[nodiscard]] TVinculoCupom BuscarNFCeCorrespondente(Vendas::TUnidadeTrabalho& unidade, int terminal,
                                                     const QString& emissao, const TValidarXMLCorrespondente& validar);
// Records the operator's link in its own transaction (both coupons locked,
// the search run again). "Conciliacao exige operador e transacao propria";
// "Correspondencia mudou. Atualize a grade.".
void RegistrarConciliacaoCupom(BancoDados::TConexao& conexao, int terminal, int operador, const QString& emissao,
                               const TVinculoCupom& esperado, const TValidarXMLCorrespondente& validar);

// Busy flag of the data module: "Aguarde o processamento fiscal em
// andamento." when set; else runs the operation, then always the completion
// and clears the flag.
void ExecutarOperacaoFiscalExclusiva(bool& ocupado, const std::function<void()>& conclusao,
                                     const std::function<void()>& operacao);
void ValidarOperacaoLegadaPermitida(bool vendaPersistidaSelecionada, bool cupomSelecionado,
                                    const std::function<bool()>& emCancelamentoHistorico);
[[nodiscard]] TResultadoProcessamentoNFCe
ExecutarProcessamentoNFCeDoTerminal(bool& ocupado, bool enviandoOffline, int terminalEmissao, int terminal,
                                    const std::function<TResultadoProcessamentoNFCe()>& processar);

// Consult, then re-send, for a re-signed offline legacy NFC-e: a re-signed
// XML that differs from the stored one is queried first and, only when the
// authority does not know it (217), recorded as a restoration and sent; the
// unchanged XML is sent as it is; any other answer is the result.
struct TPassosConsultaChaveLegada {
    std::function<QString()> Reassinar;
    std::function<TRetornoFiscal(const QString& xml)> Consultar;
    std::function<void(const QString& xml)> GravarRestauracao;
    std::function<TRetornoFiscal(const QString& xml)> Reenviar;
};
[[nodiscard]] TRetornoFiscal ConsultarChaveLegada(const QString& xmlArmazenado, const TPassosConsultaChaveLegada& passos);

// The fixed steps of a legacy totals revision, in this order.
struct TOperacoesRevisaoTotaisLegados {
    std::function<void()> ConferirOriginal;
    std::function<void()> CarregarOriginal;
    std::function<TRetornoFiscal()> Consultar;
    std::function<QString()> Revisar;
    std::function<void(const QString& xml)> Gravar;
    std::function<void()> AoGravar;
    std::function<void()> AoConfirmarAutorizacao;
    std::function<void()> Limpar;
};
// Leaves a coupon with a protocol alone; "Aguarde o processamento fiscal em
// andamento" when busy; an authorised answer raises "SEFAZ confirmou
// autorizacao; XML preservado sem revisao", anything but a 217 "Consulta
// fiscal inconclusiva para revisao; preserve o XML original".
void ExecutarRevisaoTotaisLegados(const TCupomLegadoConsulta& cupom, bool& ocupado,
                                  const TOperacoesRevisaoTotaisLegados& operacoes);

// SQL condition (over the coupon aliased `alias`) of a historic cancellation
// event reserved for its terminal and emission.
[[nodiscard]] QString CondicaoCancelamentoHistorico(const QString& alias);

} // namespace Kestro::PDV::Fiscal
