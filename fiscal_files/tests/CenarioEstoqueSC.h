#pragma once
// A Santa Catarina shop for the opening-stock tests: the test company in SC,
// a product register, and concluded sales sent through the real fiscal
// store, whose capture seam photographs the stock as the program's does.
#include <QString>
#include <memory>

#include "fiscal_files/PosicaoEstoqueSC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

namespace Kestro::PDV::Fiscal::Teste {

// The store options with the send capture (the composition fills the same).
TOpcoesArmazenamentoFiscal OpcoesCapturaSC();

// The company row (one establishment, state `uf`) and `produtos` products
// 1..N with a stock of N each.
void SemearLojaSC(Kestro::Teste::TBancoFiscalTeste& dados, int produtos, const QString& uf = QStringLiteral("SC"));

class TCenarioEstoqueSC {
public:
    explicit TCenarioEstoqueSC(const BancoDados::TParametrosConexao& parametros, int produtos = 3,
                               TOpcoesArmazenamentoFiscal opcoes = OpcoesCapturaSC());

    struct TEnvio {
        Kestro::Teste::TVendaFiscalTeste Venda;
        TReservaFiscal Reserva;
        TDocumentoFiscal Documento;
        QString Tentativa;
    };
    // A concluded sale whose normal document is prepared (key of SC).
    TEnvio Preparar(int tipoEmissao = 1);
    // Prepared and its send started (the capture runs here).
    TEnvio Enviar();
    // The authority's answer recorded.
    void Responder(TEnvio& envio, const TResposta& resposta);

    Kestro::Teste::TBancoFiscalTeste Dados;
    std::shared_ptr<BancoDados::TConexao> Conexao;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> Armazenamento;
    TGatewayRoteiro Gateway;
};

} // namespace Kestro::PDV::Fiscal::Teste
