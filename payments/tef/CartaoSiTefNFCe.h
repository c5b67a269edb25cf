#pragma once
// The fiscal side of a confirmed SiTef payment: the NFC-e card group taken
// from the confirmed authorization and the CliSiTef response it carries, and
// the comparison of an NFC-e's card payment with that transaction (the
// examination and correction of a rejection 392).
//
// Any thread; reads only what it is given. Every refusal raises at once and
// changes nothing: EVenda for the payment's data, EInvalidOpException for
// the document's comparison.
#include <QString>

#include "foundation/core/Currency.h"
#include "nfce/document/DadosCartaoNFCe.h"
#include "nfce/document/model/NFe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::TEF {

using Kestro::Currency;

// The card group of a confirmed SiTef payment of the sale: "Dados fiscais
// SiTef exigem pagamento aprovado da venda", "Autorizacao SiTef diverge do
// recebimento confirmado", "Resposta fiscal SiTef ilegivel", "Resposta fiscal
// SiTef pertence a outra operacao", "Bandeira fiscal ausente ou invalida na
// resposta SiTef", "CNPJ da credenciadora ausente ou invalido na resposta
// SiTef". The acquirer is "cnpj_credenciadora", else "campo_950"; with
// neither, Homologacao (the NF-e component in homologation) takes the test
// CNPJ "12345678000195".
[[nodiscard]] Fiscal::TDadosCartaoNFCe DadosCartaoSiTefNFCe(const QString& Venda,
                                                            const Vendas::TPagamentoVenda& Pagamento, bool Homologacao);

// The document's single card payment against the sale's single confirmed
// SiTef transaction: totals and payments (their messages), then "Mais de um
// pagamento ou transacao ausente. Confira o vinculo com o supervisor.",
// "Tipo, integracao, valor ou autorizacao nao comprovados na transacao
// SiTef.", "Bandeira da transacao SiTef diverge da NFC-e original.", "XML e
// SiTef ja correspondem. Confira o retorno da SEFAZ com o supervisor.". The
// summary of both sides; with Corrigir, and only after every check, the
// group's CNPJ and cAut become the confirmed ones.
[[nodiscard]] QString ConferirPagamentoSiTefXML(Fiscal::NFe::TNFe& NFe, const Vendas::TDadosVenda& Venda, bool Corrigir,
                                                Currency Total);

} // namespace Kestro::PDV::TEF
