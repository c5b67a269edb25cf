#pragma once
// The numbering decisions of replaced originals (TB_PDV_REG_NUMERACAO): a
// normal NFC-e whose outcome stayed open, replaced by an authorised offline
// substitute and proved never received, is either voided (INUTILIZAR) or
// closed by the state's rule (DISPENSADA). The fiscal store records the
// decision when it concludes the proving query; these read it and store the
// voiding XML prepared for it.
//
// Thread: the owner of the connection; blocks on the database.
#include <QString>

#include "foundation/database/Conexao.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

// The decision of the document with the queue row of that document; an empty
// record (empty IDOriginal) when there is none. A short read-only
// transaction of its own, or inside the caller's unit.
TPedidoInutilizacaoNFCe CarregarDecisaoNumeracao(BancoDados::TConexao& conexao, const QString& idDocumento);
TPedidoInutilizacaoNFCe CarregarDecisaoNumeracao(Vendas::TUnidadeTrabalho& unidade, const QString& idDocumento);

// Stores the signed voiding XML of a PENDENTE INUTILIZAR decision (state
// PREPARADO), in its own transaction, while no worker holds the queue row.
// EDocumentoFiscal "Gravacao exige transacao propria", "XML preparado
// obrigatorio", "Decisao de numeracao nao encontrada", "Decisao nao permite
// substituir o XML preparado", "Original nao permite preparar inutilizacao";
// EReservaFiscal "Aguarde a liberacao da pendencia para preparar
// inutilizacao"; EInutilizacaoNaoAplicavel when the state's rule no longer
// allows it. The same XML again changes nothing.
void GravarXMLInutilizacaoDecidida(BancoDados::TConexao& conexao, const QString& idDocumento, const QString& xml);

} // namespace Kestro::PDV::Fiscal
