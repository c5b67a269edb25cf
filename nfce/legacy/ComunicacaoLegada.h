#pragma once
// The communication journal of legacy NFC-e (those kept only in TB_CUPOM):
// one reservation row per key and environment (TB_PDV_FISC_LEG_RES) and one
// row per attempt (TB_PDV_FISC_LEG_TENT), journaled before the call and
// concluded after it. Over these primitives run the three flows: automatic
// offline recovery, the operator's resend and the operator's query. Nothing
// is ever sent before the authority answered, in this journal, that this
// exact XML is not in its base (217), and no rejected XML is sent twice.
//
// Exclusion rests on the database: the reservation row is read with lock and
// changed by compare-and-set updates without lock waits; a lease lasts 300 s
// of the database clock and a holder that outlives it loses every later
// write. Every operation needs a connection without an open transaction and
// runs in its own.
//
// Thread: one at a time per object (the scheduler's thread with its own
// connection, or the main thread with another).
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

// The caller's handle on a held reservation.
struct TReservaComunicacaoLegada {
    QString Chave;
    QString CNPJ;
    QString XML;
    QString Hash; // SHA-256 of XML
    QString Token;
    int Ambiente = 0;
    int Terminal = 0;
    QDateTime Emissao;
    QString EmissaoTexto; // the coupon's exact emission text
    int64_t Versao = 0;
    bool IntervencaoInicial = false;
};

using TValidarAutorizacaoLegada = std::function<void(const TRetornoFiscal&)>;
using TValidarEnvioLegado = std::function<void()>;

class TComunicacaoLegada {
public:
    // EArgumentNilException "Conexao".
    explicit TComunicacaoLegada(std::shared_ptr<BancoDados::TConexao> conexao);

    static constexpr int SegundosReserva = 300;

    // True when the lease was taken. EDocumentoFiscal "Identidade legada
    // invalida", "Chave legada invalida", "Origem ou XML legado mudou;
    // confira o historico antes de comunicar"; EReservaFiscal "Data exata do
    // cupom diverge do historico; confira a origem antes de comunicar".
    [[nodiscard]] bool Reservar(const QString& chave, const QString& cnpj, const QString& xml, int ambiente,
                                int terminal, const QDateTime& emissao, TReservaComunicacaoLegada& reserva,
                                bool consultaManual);
    // True when a new attempt row was inserted; false when this ID already
    // is this key's attempt of that action.
    [[nodiscard]] bool Iniciar(const TReservaComunicacaoLegada& reserva, const QString& id, const QString& acao,
                               bool conferirOrigem);
    void Concluir(const TReservaComunicacaoLegada& reserva, const QString& id, const TRetornoFiscal& retorno);
    void Liberar(const TReservaComunicacaoLegada& reserva, const QString& motivo, int segundos, bool intervencao);
    void RegistrarDiagnostico(const TReservaComunicacaoLegada& reserva, const QString& motivo, bool intervencao);
    void ConfirmarAutorizacao(TReservaComunicacaoLegada& reserva, const TRetornoFiscal& retorno, bool completarXML);

    // The flows. The result of the first two is the reason of the outcome,
    // empty when the document was authorised and confirmed.
    [[nodiscard]] QString RecuperarOffline(const TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                                           const std::shared_ptr<IGatewayNFCe>& gateway,
                                           const TValidarAutorizacaoLegada& validarAutorizacao,
                                           const TValidarEnvioLegado& validarEnvio);
    [[nodiscard]] QString ReenviarManual(const TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                                         const std::shared_ptr<IGatewayNFCe>& gateway,
                                         const TValidarAutorizacaoLegada& validarAutorizacao,
                                         const TValidarEnvioLegado& validarEnvio);
    [[nodiscard]] TRetornoFiscal ConsultarManual(const TDocumentoFiscal& documento, int terminal,
                                                 const QDateTime& emissao, const std::shared_ptr<IGatewayNFCe>& gateway,
                                                 const TValidarAutorizacaoLegada& validarAutorizacao,
                                                 bool completarXML, const QString& xmlReassinado);

    // "Outro processo esta disputando a reserva ..." or "Nova tentativa a
    // partir de dd/MM/yyyy hh:mm:ss." with the last result.
    [[nodiscard]] QString TextoReservaOcupada(const QString& chave, int ambiente);

private:
    enum class TModoCupom { Leitura, Pendente, Completar };
    void ComReserva(const TReservaComunicacaoLegada& reserva,
                    const std::function<void(Vendas::TUnidadeTrabalho&)>& acao);
    void ConferirCupomLegado(Vendas::TUnidadeTrabalho& u, const TReservaComunicacaoLegada& r, TModoCupom modo);
    [[nodiscard]] bool ConsultaConclusiva217(Vendas::TUnidadeTrabalho& u, const TReservaComunicacaoLegada& r);
    [[nodiscard]] QString Recuperar(const TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                                    const std::shared_ptr<IGatewayNFCe>& gateway,
                                    const TValidarAutorizacaoLegada& validarAutorizacao,
                                    const TValidarEnvioLegado& validarEnvio, bool manual);
    int ConsultasRecentes(const QString& chave, int ambiente);
    void ExigirSemTransacao() const;

    std::shared_ptr<BancoDados::TConexao> FConexao;
};

// The infNFe element of the XML as text, tags included (names compared in
// any case, a prefixed tag found too); empty when absent.
[[nodiscard]] QString ElementoInfNFe(const QString& xml);

} // namespace Kestro::PDV::Fiscal
