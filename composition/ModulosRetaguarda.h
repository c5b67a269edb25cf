#pragma once
// The modules of the back-office exchange (master-data import and sending),
// created in their place in the program's order, and the local integration
// web service's host (webservice/ServidorIntegracao.h). This build has no
// back-office exchange: what the program calls on it by itself (the first
// send, the background load, the stops at shutdown) does nothing and logs
// once; what an operator starts raises "<operação> indisponivel nesta
// versao". Main thread.
#include <functional>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"
#include "foundation/messages/ResumoProcessamento.h"
#include "webservice/ServidorIntegracao.h"

namespace Kestro::PDV::Composicao {

// The master-data import from the back-office database.
class TDtmAutomacaoImportar {
public:
    explicit TDtmAutomacaoImportar(Configuracao::TConfigFile& config) : FConfig(config) {}

    // The local and the back-office connection parameters (read from the configuration).
    void CapturarConexoes(BancoDados::TParametrosConexao& local, BancoDados::TParametrosConexao& remota) const;
    // The full master-data import, started by an operator: refused.
    void AtualizarTudo();
    // The product picture of the back office: none here (no picture shown).
    bool LoadImagemProduto(int idProduto) const;
    // The summary of the last master-data load: nothing was loaded.
    const Aplicacao::TResumoProcessamento& ResumoUltimaCarga() const { return FResumoUltimaCarga; }

private:
    Configuracao::TConfigFile& FConfig;
    Aplicacao::TResumoProcessamento FResumoUltimaCarga;
};

// The sending of sales and cash movements and the background load.
class TDtmIntegracao {
public:
    void EnviarDados();
    void ReceberDadosSegundoPlano();
    // Started by an operator: refused.
    void AtualizarCadastrosAgora();
    // Nothing runs, so the sending has always ended.
    [[nodiscard]] bool EnvioEncerrado() const { return true; }
    void SolicitarParadaEnvio() {}
    void PararEnvio() {}
};

// The host of the local REST service.
using IntegracaoWS::TWebserviceIntegracao;

} // namespace Kestro::PDV::Composicao
