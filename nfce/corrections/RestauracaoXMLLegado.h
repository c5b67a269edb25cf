#pragma once
// Requests that change the XML of a legacy NFC-e (TB_CUPOM.DFE_XML): the
// request of the maintenance screen, the kinds its origin marks, the checks
// every request passes before any transaction, and the totals revision of an
// unauthorised NFC-e used by the totals corrections.
//
// Thread: the caller's. The checks read the coupon on the caller's
// connection (which must hold no transaction) and write nothing. Rule
// failures raise EArgumentException / EArgumentNilException /
// EInvalidOpException with the system's texts; the guards' own errors pass
// unchanged.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"

namespace Kestro::PDV::Fiscal::NFe {
class TNFe;
}

namespace Kestro::PDV::Fiscal::Correcoes {

inline const QString PrefixoRegularizacaoCRT = QStringLiteral("REGULARIZACAO_CRT_");
inline constexpr int TamanhoMaximoOrigem = 1024;
inline constexpr int TamanhoMinimoMotivo = 15;
inline constexpr int TamanhoMaximoMotivo = 880;

// The kinds a request's flags and origin mark.
[[nodiscard]] bool EhCorrecaoOffline(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhRegularizacaoCRT(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhCorrecaoTributaria(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhRevisaoTotais(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhReassinatura(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhPedidoJournal(const TPedidoRestauracaoXML& p);
[[nodiscard]] bool EhCorrecao(const TPedidoRestauracaoXML& p);
// Character 35 of the key is '9'.
[[nodiscard]] bool ChaveOffline(const QString& chave);

// The request of the maintenance screen: cleared, the terminal set and
// checked against the one the program runs as, the operator, the selected
// coupon's number, series, emission, key and protocol (`preencherOrigem`),
// CNPJ, environment, origin (with the rejection status of a totals
// revision), the previous and the new XML. The caller then sets
// ExigeCopiaOriginal, RetomarEnvio and TotalOriginal as the case needs.
[[nodiscard]] TPedidoRestauracaoXML
MontarPedidoRestauracaoXML(int terminal, int terminalOperacional, int operador, int ambiente, const QString& cnpj,
                           const QString& origem, const QString& anterior, const QString& recuperado,
                           const std::function<void(TPedidoRestauracaoXML&)>& preencherOrigem,
                           const std::function<int()>& lerStatus);

// EInvalidOpException "Revisao de totais exige rejeicao de somatorio
// registrada; consulte e confira a nota original" unless a totals rejection.
void ExigirRejeicaoDeTotais(int status);

// Recomputes the totals group of an unauthorised NFC-e from its items and
// checks its total and payments against `totalEsperado`.
// EArgumentNilException "NFe"; EInvalidOpException "Documento autorizado nao
// permite revisao de totais", "XML sem itens originais".
void RevisarTotaisNFe(NFe::TNFe* nfe, Currency totalEsperado);

// The ten checks of a restoration, in order, before any transaction, the new
// XML's signature proved right after its identity (ExigirAssinaturaNFCe);
// the result is the coupon's exact emission text.
[[nodiscard]] QString ConferirPedidoRestauracaoXML(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                   const TPedidoRestauracaoXML& pedido);

} // namespace Kestro::PDV::Fiscal::Correcoes

namespace Kestro::PDV::Fiscal::Correcoes {

// The checks above, then one transaction (read committed, no lock wait) on
// the caller's connection: the coupon locked and checked again, the audit
// row of TB_PDV_XML_RESTAURACAO, the coupon's new XML (flagged for the back
// office), the legacy journal re-based on it with proof that the replaced
// XML is not at the authority (or that the new one is what it authorised),
// the coupon's status text and, for an offline correction, its
// TB_PDV_LEG_DOC_CORR row with the print reservation of the new DANFE. A
// request repeated after it succeeded is recognised by its hashes: the same
// `id`, no second change. Any failure rolls everything back; a row locked by
// another transaction fails at once as BancoDados::EBancoDados.
void RestaurarXMLLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, const TPedidoRestauracaoXML& pedido,
                        QString& id);
// The same on a new connection of the named definition (the maintenance
// screen uses CONEXAO_SERVIDOR_DMC), closed afterwards.
void RestaurarXMLNaConexao(const QString& nomeConexao, const TPedidoRestauracaoXML& pedido);

// RestaurarXMLLegado as the restoration port of the legacy offline step
// (TDependenciasOfflineLegado::RestaurarXML).
[[nodiscard]] std::function<void(const std::shared_ptr<BancoDados::TConexao>&, const TPedidoRestauracaoXML&)>
PortaRestauracaoXMLLegado();

} // namespace Kestro::PDV::Fiscal::Correcoes
