#pragma once
// The checkout's authorizer and finaliser over the one SiTef session: the
// interactive payment of a stored request, with what CliSiTef left decided
// as a certain refusal or an open outcome, and the confirmation of one
// authorized payment, sent at most once per object.
//
// Both hold the session's reservation for their call and refuse re-entry.
// Main thread only (the library runs its dialogue inside the call).
#include <QString>
#include <QStringList>

#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::TEF {

inline constexpr char OrigemFinalizacaoIndividual[] = "KAC_SITEF_FINALIZACAO_INDIVIDUAL";

class TAutorizarSiTefKac final : public IAutorizadorPagamentoSiTef {
public:
    // A missing session: EArgumentNilException "API"; the configuration must pass Validar.
    TAutorizarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config);

    // EConciliacaoSiTef "Sessao SiTef ocupada" (re-entry), "Inicialize a
    // sessao SiTef antes de executar o pagamento", "Interacao SiTef nao
    // configurada", "SiTef nao gravou nova resposta para o pagamento"; the
    // stored request and the component's identifier checked before and
    // after the library. Debit (2) accepts debit cards only, credit (3)
    // credit only, anything else both. A refusal is certain only when
    // nothing was stored, the last response is the request's, unsuccessful,
    // asks no confirmation, has no NSU and its operator text is the
    // library's own text of -2, -6, -40 or "Negada pelo autorizador (n)":
    // ERecusaSiTef; otherwise EConciliacaoSiTef "SiTef sem autorizacao
    // comprovada; recupere a tentativa existente".
    TDadosAutorizacaoSiTef Autorizar(const Pagamentos::TPedidoPagamento& Pedido) override;

private:
    TKacTEFAPI* FAPI;
    TConfiguracaoSessaoSiTef FConfig;
    bool FExecutando = false;
};

class TFinalizarSiTefKac final : public IFinalizarPagamentoSiTef {
public:
    // As TAutorizarSiTefKac.
    TFinalizarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config);

    // The extra parameters of the confirmation: "{NumeroPagamentoCupom=n}"
    // for a payment index above 0, else empty. Validar and the route; only in
    // "CONFIRMANDO" (EConciliacaoSiTef "Finalizacao exige reserva persistida").
    [[nodiscard]] static QString Parametros(const TDadosAutorizacaoSiTef& Autorizacao);

    // EConciliacaoSiTef "Finalizacao SiTef em andamento" (re-entry),
    // "Finalizacao exige sessao inicializada e livre", "API SiTef nao
    // inicializada", "Finalizacao ja iniciada; recupere resultado persistido"
    // (this object sent that token already), "Resposta do SDK diverge da
    // autorizacao persistida", "Recupere a resposta unica do pagamento antes
    // de finalizar". Then FinalizaFuncaoSiTefInterativo with confirm 1 for
    // the request's document and fiscal moment; the evidence is the
    // KAC_SITEF_FINALIZACAO_INDIVIDUAL record.
    TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& Autorizacao) override;

private:
    TKacTEFAPI* FAPI;
    TConfiguracaoSessaoSiTef FConfig;
    QStringList FEnviadas;
    bool FExecutando = false;
};

} // namespace Kestro::PDV::TEF
