#pragma once
// How one pending NFC-e of the maintenance screen is resolved, and when
// several marked legacy coupons share one tax correction confirmed once.
// Every collaborator is a closure; nothing here touches the database, a
// component or a window. Main thread; no state.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "fiscal_maintenance/ManutencaoNFCe.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal::Manutencao {

// ---- one tax proposal confirmed once for several marked legacy coupons ----

class TRevisaoLoteFiscal {
public:
    // Rejection 180 or 386, no protocol, a stored XML and a 44-character key.
    [[nodiscard]] bool PodeAnalisar(const TCupomLegadoConsulta& cupom) const;
    // The first coupon fixes the proposal and the rejection; the others must match both.
    bool Incluir(const TCupomLegadoConsulta& cupom, const Correcoes::TRevisaoCFOPLegado& proposta);
    // Two coupons or more, and this one (same terminal, emission, key and XML) among them.
    [[nodiscard]] bool Abrange(const TCupomLegadoConsulta& cupom, const Correcoes::TRevisaoCFOPLegado& proposta) const;
    [[nodiscard]] QList<TCupomLegadoConsulta> CuponsConferidos() const { return FCupons; }
    void RegistrarConfirmacao(bool aprovada, const QString& motivo);

    [[nodiscard]] const Correcoes::TRevisaoCFOPLegado& Proposta() const { return FProposta; }
    [[nodiscard]] int Rejeicao() const { return FRejeicao; }
    [[nodiscard]] const QString& Motivo() const { return FMotivo; }
    [[nodiscard]] bool Recusada() const { return FRecusada; }

private:
    QList<TCupomLegadoConsulta> FCupons;
    Correcoes::TRevisaoCFOPLegado FProposta;
    int FRejeicao = 0;
    QString FMotivo;
    bool FRecusada = false;
};

struct TNotaRevisaoLote {
    bool Encontrada = false;
    bool VendaPersistida = false;
    TCupomLegadoConsulta Cupom; // without its XML
};

// Empty unless every one of two or more marked notes is a legacy coupon of
// the last two months whose proposal matches the first one's. A closure's
// Kestro::Exception gives an empty batch.
[[nodiscard]] TRevisaoLoteFiscal
MontarRevisaoLote(int quantidade, const std::function<TNotaRevisaoLote(int indice)>& localizar,
                  const std::function<QString()>& lerXML,
                  const std::function<Correcoes::TRevisaoCFOPLegado(const TCupomLegadoConsulta& cupom)>& examinar,
                  const QDate& referencia);

// ---- one pending note ----

[[nodiscard]] QString TextoDiagnosticoItem(const Correcoes::TDiagnosticoItemNFCe& diagnostico);

struct TCupomParaResolver {
    QString Chave;
    QString Protocolo;
    bool ExigeReassinatura = false; // offline coupon whose stored result is a signature failure
    int RejeicaoTributaria = 0;     // 180, 382, 386, 532, 778 or 806, else 0
    bool Finalizado = false;
    bool NFCe = false;
    bool ImportacaoPermitida = false; // one note is being resolved
    bool TemNumeroESerie = false;
};

enum class TSituacaoResolucaoPendencia { rpSemAcao, rpNaFila, rpIntervencao, rpConcluida };
using enum TSituacaoResolucaoPendencia;

struct TResultadoResolucaoPendencia {
    TSituacaoResolucaoPendencia Situacao = rpSemAcao;
    QString Orientacao;
    bool XMLOriginalAusente = false;
    bool TemRetornoLegado = false;
    TRetornoFiscal RetornoLegado;
};

using TTentarRegularizacaoCRT =
    std::function<bool(const QString& venda, const QString& idDocumento, TResultadoResolucaoPendencia& resultado)>;

// Unassigned optional operations are skipped; BuscarVenda, ProcessarVenda,
// DiagnosticarXML and RecuperarLegado are always called when reached, and
// ImportarOriginal only when the coupon allows importing.
struct TOperacoesResolverPendencia {
    std::function<QString()> BuscarVenda;
    TTentarRegularizacaoCRT RegularizarCRT;
    std::function<TResultadoProcessamentoNFCe(const QString& venda)> ProcessarVenda;
    std::function<QString(const QString& venda)> RevisarXMLManual;
    std::function<bool()> RevisaoAplicouCorrecao;
    std::function<TSituacaoXMLLegado()> DiagnosticarXML;
    std::function<bool()> IdentidadeLegadaConfirmada;
    std::function<bool()> RecuperarXMLDoHistorico;
    std::function<bool()> RecuperarXMLDeArquivos;
    std::function<QString()> DiagnosticarChavesDivergentes;
    std::function<QString()> DiagnosticarRejeicaoItem;
    std::function<bool()> ImportarOriginal;
    std::function<TRetornoFiscal(bool enviar, bool completarProtocolo)> RecuperarLegado;
    std::function<void(const QString& motivo)> CorrigirICMSTotalLegado;
    std::function<bool()> RegularizarTributacaoLegada;
    std::function<bool()> ConciliarLegado;
    std::function<TRetornoFiscal()> ReassinarLegado;
};

// Never raises for a business outcome: every dead end is an intervention
// whose guidance names the next step. Closures raise as their owners do.
[[nodiscard]] TResultadoResolucaoPendencia ResolverPendencia(const TCupomParaResolver& cupom,
                                                             const TOperacoesResolverPendencia& operacoes);

} // namespace Kestro::PDV::Fiscal::Manutencao
