#pragma once
// The read-only sale routes of the local web service: the sales of one
// external order, the sales of a period (every terminal) and the stored XML
// of a fiscal document by access key. The sale objects come from the legacy
// coupon rows every sale is projected into, completed with the items and
// approved payments of the sale itself. Everything runs on the connection
// thread on connections of its own; nothing reaches the main thread.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/database/Conexao.h"
#include "webservice/ModelosVenda.h"
#include "webservice/RespostasIntegracao.h"
#include "webservice/RotasVenda.h"

namespace Kestro::PDV::IntegracaoWS {

struct TDependenciasConsultaVendas {
    std::function<BancoDados::TConexao()> CriarConexao; // the local database, open
    std::function<bool()> UsaNFCe;                      // the terminal issues NFC-e
};

// A path date "ddmmyyyy": EConvertError "data informada "%s" invalida
// (formato valido ddmmyyyy)" when not 8 characters, EConvertError when the
// date is impossible.
[[nodiscard]] QDate LerDataDDMMYYYY(const QString& texto);

// The sales of the coupons bound to the order (compared as received).
[[nodiscard]] std::vector<TVenda> ConsultarVendasPedido(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                        bool usaNFCe, const QString& idPreVenda);
// The sales of the coupons emitted from the first to the last day, both included.
[[nodiscard]] std::vector<TVenda> ConsultarVendasPeriodo(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                         bool usaNFCe, const QDate& inicial, const QDate& final_);
// DFE_XML of the first coupon with the key; empty when none.
[[nodiscard]] QString ConsultarXMLFiscal(BancoDados::TConexao& conexao, const QString& chave);

// The three routes' actions ("Parametros" as the host decodes them).
[[nodiscard]] TRespostaHTTP GetVendaPorIDHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req);
[[nodiscard]] TRespostaHTTP GetVendaPorPeriodoHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req);
[[nodiscard]] TRespostaHTTP GetXMLCFeHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req);

} // namespace Kestro::PDV::IntegracaoWS
