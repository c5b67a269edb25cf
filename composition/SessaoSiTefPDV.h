#pragma once
// The one SiTef session of the checkout as the central PDV module reaches it:
// the session configuration it fills from the company and terminal rows, and
// the ports through which the TEF subsystem completes that configuration,
// creates the session, locates its library and checks the simulated
// transports. The records themselves belong to payments/tef.
#include <QString>
#include <functional>
#include <memory>

#include "composition/RegistrosModuloPDV.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/ConfiguracaoSiTef.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::Composicao {

using TEF::AmbienteSiTef;
using TEF::EConciliacaoSiTef;
using TEF::TConfiguracaoSessaoSiTef;
using TAmbienteSiTef = TEF::TKacTEFAPIAmbiente;

// PDV_VALIDACAO_TRANSPORTES: empty or "0" false, "1" true; anything else
// raises EArgumentException "PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1".
bool TransportesSimuladosConfigurados();

// The session object of the TEF subsystem; its operator is rewritten per operation.
class ISessaoSiTef {
public:
    virtual ~ISessaoSiTef() = default;
    // Reserves the session, writes the operator into its terminal data and
    // releases the reservation (also when writing fails).
    virtual void DefinirOperador(const QString& operador) = 0;
    // The component itself, for the SiTef flows that run on it.
    virtual TEF::TSiTefComercial& Sessao() = 0;
};

struct TServicosSiTefPDV {
    // Completes and checks the configuration from the open company and
    // terminal rows (TEF_SITEF, CNPJ and name, server, store, terminal,
    // pin-pad port and parameters); raises the configuration's refusals.
    std::function<void(TConfiguracaoSessaoSiTef& config, const TConsulta& empresa, const TConsulta& terminal)>
        CarregarConfiguracao;
    std::function<std::shared_ptr<ISessaoSiTef>(const TConfiguracaoSessaoSiTef& config)> CriarSessao;
    // The folder of the SiTef library from the configured one (absolute only),
    // else the program's folder when the library is there.
    std::function<QString(const QString& configurado)> LocalizarDiretorioDLL;
    // The synthetic fixture of the simulated transports, checked on the connection.
    std::function<bool(BancoDados::TConexao& conexao)> ConferirTransportesSimulados;
};

// The ports over the TEF subsystem of this build (the program folder is the
// running executable's).
TServicosSiTefPDV ServicosSiTefPDV();
// The same with another program folder (tests).
TServicosSiTefPDV ServicosSiTefPDV(const QString& pastaPrograma);

} // namespace Kestro::PDV::Composicao
