#pragma once
// The manual voiding the register tests ask for (SC, homologation, terminal
// 3, operator 7, series 1 of this year) and its resumption over the register
// of a database, the real gateway and validator of the NF-e component.
#include <memory>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::Teste {

inline PDV::Fiscal::TPedidoInutilizacaoManual PedidoInutilizacaoManualTeste(int inicio, int fim) {
    PDV::Fiscal::TPedidoInutilizacaoManual p;
    p.ID = PDV::Fiscal::NovoIdentificadorFiscal();
    p.CNPJ = CNPJFiscalTeste;
    p.UF = QStringLiteral("SC");
    p.Ambiente = 2;
    p.Terminal = 3;
    p.Operador = 7;
    p.Faixa = {QDate::currentDate().year(), 1, inicio, fim, QStringLiteral("Numeracao pulada por falha do PDV")};
    return p;
}

inline PDV::Fiscal::TInutilizacaoManual RetomarInutilizacaoManual(std::shared_ptr<BancoDados::TConexao> conexao,
                                                                  PDV::Fiscal::TKacNFe& nfe, const QString& id) {
    using namespace PDV::Fiscal;
    auto registro = std::make_shared<TRegistroInutilizacaoManualFireDAC>(std::move(conexao));
    auto gateway = std::make_shared<TGatewayInutilizacaoManualKac>(nfe);
    auto validador = std::make_shared<TValidadorInutilizacaoManualKac>(nfe);
    return TCoordenadorInutilizacaoManual(registro, gateway, gateway, validador, validador,
                                          {3, 2, CNPJFiscalTeste, QStringLiteral("SC")}, NovoIdentificadorFiscal)
        .Retomar(id);
}

} // namespace Kestro::Teste
