#pragma once
// The legacy offline queue (a selection rule over TB_CUPOM for one terminal
// and environment) and the NFC-e maintenance queries: the SQL conditions the
// maintenance screen and the NFC-e report evaluate for each coupon row
// (alias C), the list of coupons with their fiscal situation, the report and
// item queries, the reading of one item of an NFC-e XML and of an external
// authorised XML file.
//
// Values always go as bound parameters (dates of the list included); the
// fragments refer to :AMB (the terminal's environment) where they need it.
// Thread: the caller's; each routine opens a short transaction of its own on
// a connection without one.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Fiscal {

// One queued legacy coupon.
struct TCupomOfflineLegado {
    QDateTime Emissao;
    QString EmissaoExata; // the cursor and lookup key
    QString XML;
    QString Chave;
    QString MensagemStatus;
    int Numero = 0;
    int Serie = 0;
    int Operador = 0;
    int Status = 0;
    Currency Total;
    bool SerieAusente = false;
};

inline const QString InicioFilaOfflineLegada = QStringLiteral("1900-01-01 00:00:00.0000");

// The queue rule over the coupon C for the environment :AMB.
[[nodiscard]] QString CondicaoFilaOfflineLegada();
// Up to 10 queued coupons of the terminal after the cursor (an exact emission
// text; empty: from the start), in emission order. EArgumentException
// "Conexao e terminal obrigatorios para a fila offline"; EInvalidOpException
// "Fila offline exige conexao sem transacao".
[[nodiscard]] QList<TCupomOfflineLegado> ListarFilaOfflineLegada(BancoDados::TConexao& conexao, int terminal,
                                                                 const QString& apos, int ambiente);
[[nodiscard]] bool CupomNaFilaOfflineLegada(BancoDados::TConexao& conexao, int terminal, const QString& chave,
                                            int ambiente);
// Takes the coupon out of the queue ("Fila requer revisao: ..."), only while
// it is as the record saw it and no lease holds its key.
void MarcarRevisaoFilaOfflineLegada(BancoDados::TConexao& conexao, int terminal, int ambiente, int cstat,
                                    const TCupomOfflineLegado& cupom, const QString& motivo);

// Conditions and texts over the coupon C.
[[nodiscard]] QString OrigemFilaDoCupom();
[[nodiscard]] QString OrigemIntervencaoDoCupom();
[[nodiscard]] QString MensagemFilaCupom();
[[nodiscard]] QString CondicaoCorrecaoLegadaPendente();
[[nodiscard]] QString CondicaoDANFEPendente();
[[nodiscard]] QString CondicaoPendenciaFiscal();
[[nodiscard]] QString CondicaoPendenciaLegada();
[[nodiscard]] QString CondicaoIntervencaoOuCorrecao();
[[nodiscard]] QString CondicaoPrecisaAcao();

// Literal formatters kept for the back-office exchange ("mm/dd/yyyy", ...).
[[nodiscard]] QString DataParaSQL(const QDate& data);
[[nodiscard]] QString DataHoraParaSQL(const QDateTime& dataHora);
[[nodiscard]] QString ValorParaSQL(double valor);

[[nodiscard]] int NormalizarFiltroManutencaoNFCe(int filtro);
// The list SQL; with a key (bound as :CHAVE) no date, model or filter applies;
// without one the dates are :DTINI and :DTFIM (the day after the final date).
[[nodiscard]] QString MontarConsultaManutencaoNFCe(int filtro, bool comChave);
[[nodiscard]] QList<BancoDados::TRegistro> ConsultarManutencaoNFCe(BancoDados::TConexao& conexao, int filtro,
                                                                   const QDate& inicial, const QDate& final_,
                                                                   const QString& chave, int ambiente);
// The count of the list's coupons, with the list's parameters.
[[nodiscard]] QString MontarContagemManutencaoNFCe(int filtro, bool comChave);

// The maintenance list as a window reads it: how many coupons it holds, and
// the rows in the list's order as they are asked for. Either read by the
// caller on demand (a reader function), or read by a thread of its own ahead
// of the caller (AbrirListaManutencaoNFCe), whose rows the caller may take
// without waiting as they come. Copies share the same list; the last one to
// go stops a reading thread. Main thread (the caller's).
class TListaManutencaoNFCe {
public:
    // Up to `maximo` next rows; fewer only at the end.
    using TLeitor = std::function<QList<BancoDados::TRegistro>(int maximo)>;
    TListaManutencaoNFCe() = default;
    explicit TListaManutencaoNFCe(QList<BancoDados::TRegistro> linhas);
    TListaManutencaoNFCe(int quantidade, TLeitor leitor);
    // As counted when the list opened (waits for the opening).
    [[nodiscard]] int Quantidade() const;
    // False once the last row was handed out (or the list is empty).
    [[nodiscard]] bool Pendente() const;
    // The count known and the first rows read: Quantidade and the first
    // Proximas do not wait.
    [[nodiscard]] bool Aberta() const;
    // `quantidade` more rows (or the end) can be handed out without waiting.
    [[nodiscard]] bool Prontas(int quantidade) const;
    // Up to `maximo` next rows, waiting for them; fewer only at the end. A
    // failed read raises here, once, and ends the list.
    [[nodiscard]] QList<BancoDados::TRegistro> Proximas(int maximo);
    // Up to `maximo` next rows that need no wait for the database: what a
    // reading thread already has; on demand, read now.
    [[nodiscard]] QList<BancoDados::TRegistro> ProximasProntas(int maximo);

    struct TLeitura;
    // What the thread of a list read ahead hands it (the thread's own calls).
    class TEntrega {
    public:
        // One more row; then, once, how many the list holds: the list is open
        // from then (or from the end, when no count comes: its rows).
        void Linha(BancoDados::TRegistro linha);
        void Contagem(int quantidade);
        // The list is gone: the thread stops.
        [[nodiscard]] bool Parar() const;
        // While set (null clears), the list's end interrupts the running
        // statement of this connection (opened Interrompivel).
        void Interromper(BancoDados::TConexao* conexao);

    private:
        friend class TListaManutencaoNFCe;
        explicit TEntrega(TLeitura& leitura) : FLeitura(leitura) {}
        TLeitura& FLeitura;
    };
    // A list read by `leitura` on a thread of its own; its end when `leitura`
    // returns, the failure it raises when the caller next asks for rows.
    [[nodiscard]] static TListaManutencaoNFCe EmThread(std::function<void(TEntrega&)> leitura);

private:
    int FQuantidade = 0;
    TLeitor FLeitor;
    std::shared_ptr<TLeitura> FLeitura;
};

// The list of ConsultarManutencaoNFCe read from one snapshot, on a connection
// and a thread of their own: the first `primeiras` rows at once, then the
// count when more follow, then the rest ahead of the caller; the connection
// closes with the last row or, interrupting its statement, with the list.
[[nodiscard]] TListaManutencaoNFCe AbrirListaManutencaoNFCe(BancoDados::TConexao& conexao, int filtro,
                                                            const QDate& inicial, const QDate& final_,
                                                            const QString& chave, int ambiente, int primeiras = 100);

// The NFC-e report of the situation letter between the dates.
[[nodiscard]] QList<BancoDados::TRegistro> ConsultarRelatorioNFCe(BancoDados::TConexao& conexao, const QString& situacao,
                                                                  const QDate& inicial, const QDate& final_);
[[nodiscard]] QList<BancoDados::TRegistro> ConsultarItensCupomNFCe(BancoDados::TConexao& conexao, int terminal,
                                                                   const QDateTime& emissao);
// One paragraph per local record of the key (fiscal documents, then legacy
// journal rows) for support; empty when the key has none.
[[nodiscard]] QString DiagnosticarOrigemNFCe(BancoDados::TConexao& conexao, const QString& chave);
// "Registros no banco para este cupom: %d de itens e %d de pagamentos."
[[nodiscard]] QString ResumirRegistrosCupom(BancoDados::TConexao& conexao, int terminal, const QString& emissaoExata);

// siSemItem: no item named (the rejection's diagnosis); the reader never returns it.
enum class TSituacaoItemNFCe { siSemItem, siXMLIlegivel, siItemNaoConfirmado, siIdentificado };
using enum TSituacaoItemNFCe;
[[nodiscard]] TSituacaoItemNFCe LerProdutoDoItemXML(const QString& xml, const QString& item, const QString& elemento,
                                                    QString& produto, QString& valor);
// At most 5 MB; UTF-8 unless a byte order mark names another encoding.
// EArgumentException "Selecione um XML autorizado de ate 5 MB.";
// EInvalidOpException for a missing or unreadable file, a link, a FIFO or a
// device (refused without blocking, see foundation/core/LeituraArquivo.h).
[[nodiscard]] QString LerXMLAutorizadoExterno(const QString& arquivo);

} // namespace Kestro::PDV::Fiscal
