#pragma once
// The tax-reform (IBS/CBS) rules of the back office copied into a new local
// batch of origin 'R' inside the master-data load's transaction: every rule
// must have exactly one classification and every monophase parameter its
// rule; a batch identical to the active one is not kept (the active one and
// its publication time stay), a different one is published and the previous
// one retired. Batches of origin 'W' are never touched.
#include <QString>

namespace Kestro::BancoDados {
class TTransacao;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

// A new identifier: a GUID in upper case, 36 characters without braces.
[[nodiscard]] QString NovoIdentificadorRTC();

// `local` is the load's active transaction, `retaguarda` a reading
// transaction of the back office. Raises EInvalidOpException: "Carga RTC
// exige conexoes e transacao local ativa", "Controle local indisponivel para
// a carga RTC", "Retaguarda sem catalogo ou regras RTC; ultima carga
// preservada", "Regra RTC sem classificacao correspondente: " + code,
// "Parametro monofasico RTC sem regra correspondente: " + code, "Carga RTC
// incompleta; ultima carga preservada".
void CarregarRTCRetaguarda(BancoDados::TTransacao* local, BancoDados::TTransacao* retaguarda);

} // namespace Kestro::PDV::IntegracaoRetaguarda
