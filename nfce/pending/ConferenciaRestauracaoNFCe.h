#pragma once
// The numbering conference after a database restore: the terminal's local
// NFC-e numbering (counter, documents, legacy coupons, manual voiding
// requests) and one authorised NFC-e XML from an outside archive made after
// the backup, compared with the restored database; a supervisor records the
// conclusion in the log for support. Reads the database and writes the log;
// nothing else. In this system the NFC-e series of a terminal is its number.
//
// Thread: the caller's (the maintenance screen's), with its own connection.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Conexao.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"

namespace Kestro::PDV::Fiscal {

struct TDocumentoAcervoNFCe {
    QString Chave;
    QString Protocolo;
    int Ambiente = 0;
    int Serie = 0;
    int Numero = 0;
};

enum class TSituacaoAcervoNFCe { saProtocoloAusente, saProtocoloLocalizado, saConflitoChave };
using enum TSituacaoAcervoNFCe;

struct TComparacaoAcervoNFCe {
    TDocumentoAcervoNFCe Documento;
    TSituacaoAcervoNFCe Situacao = saProtocoloAusente;
    bool ContadorInsuficiente = false; // no counter, or below the document's number
};

using TLerDocumentoHistorico = std::function<TIdentificacaoDocumentoHistorico(const QString& xml)>;

// The numbering text of the terminal ("" for a CNPJ not of 14 characters,
// an environment other than 1 or 2 or a terminal outside 1..999).
// `referencia` is the number the terminal's configuration holds (0 for
// another terminal); `hoje` dates the manual voiding requests.
[[nodiscard]] QString DescreverNumeracaoLocal(BancoDados::TConexao& conexao, const QString& cnpj, int ambiente,
                                              int terminal, int referencia,
                                              const QDate& hoje = Kestro::Relogio::Hoje());

// ECF_ID of TB_ECF from 1 to 999 and the active terminal, ascending, once each.
[[nodiscard]] QList<int> ListarTerminaisConferencia(BancoDados::TConexao& conexao, int terminalAtivo);

[[nodiscard]] TComparacaoAcervoNFCe CompararAcervoNFCe(BancoDados::TConexao& conexao, const QString& cnpj,
                                                       const TDocumentoAcervoNFCe& documento);

// EDocumentoFiscal "XML precisa ter autorizacao e pertencer ao emitente,
// ambiente e serie selecionados."; the reader's failures and those of the
// restoration identity check (ValidarRestauracaoNFCe: key, protocol, series
// and number must hold together with a complete authorisation) and of the
// signature's proof (ExigirAssinaturaNFCe: signed by the issuer, unchanged,
// a proven signer at the emission the base registered for the key, with the
// fiscal roots folder of `terminalAtivo`).
[[nodiscard]] TComparacaoAcervoNFCe ConferirXMLAcervoNFCe(BancoDados::TConexao& conexao, int terminalAtivo,
                                                          int terminal, int ambiente, const QString& cnpj,
                                                          const QString& xml,
                                                          const TLerDocumentoHistorico& lerIdentidade);

[[nodiscard]] QString DescreverComparacaoAcervo(const TComparacaoAcervoNFCe& comparacao);

// What the conference window works with.
struct TContextoConferenciaRestauracao {
    QString CNPJ;
    int Ambiente = 0;
    int TerminalAtivo = 0;
    int SementeAtiva = 0; // the NFC-e number held in the active terminal's configuration
    // A supervisor's code, 0 when none was authorised.
    std::function<int()> AutorizarSupervisor;
    // The identity reader (TLeitorDocumentoHistoricoKac).
    TLerDocumentoHistorico LerIdentidade;
    // The rolling log (text, category); RegistrarLogPDV when empty.
    std::function<void(const QString&, const QString&)> RegistrarLog;
};

// The three functions the window is given, over one connection.
class TConferenciaRestauracaoNFCe {
public:
    TConferenciaRestauracaoNFCe(BancoDados::TConexao& conexao, TContextoConferenciaRestauracao contexto);

    [[nodiscard]] QList<int> Terminais();
    [[nodiscard]] QString Consultar(int terminal);
    // Reads the file (at most 5 MB) and compares its XML.
    [[nodiscard]] TComparacaoAcervoNFCe Comparar(int terminal, const QString& arquivo);
    // With a supervisor: the line "Supervisor %d, CNPJ %s, terminal %d, serie
    // %d, ambiente %d. <texto>" in the log (category "NFCe pos-restauracao")
    // and true; without one nothing is written and false.
    [[nodiscard]] bool RegistrarConclusao(int terminal, const QString& texto);

private:
    BancoDados::TConexao& FConexao;
    TContextoConferenciaRestauracao FContexto;
};

} // namespace Kestro::PDV::Fiscal
