#pragma once
// The one SiTef session of the checkout as the central PDV module reaches it:
// the session configuration it fills from the company and terminal rows and
// the port through which the TEF subsystem completes it, creates the session
// and locates its library. Until TEF is part of the build the port refuses
// with "SiTef indisponivel nesta versao".
#include <QString>
#include <functional>
#include <memory>

#include "composition/RegistrosModuloPDV.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

// SiTef refusals and reconciliation conflicts.
KESTRO_DECLARAR_EXCECAO(EConciliacaoSiTef, Exception);

enum class TAmbienteSiTef { ambNaoDefinido, ambHomologacao, ambProducao };

// "PRODUCAO" or "HOMOLOGACAO", trimmed, any case; else EArgumentException
// "Ambiente SiTef invalido: use PRODUCAO ou HOMOLOGACAO".
TAmbienteSiTef AmbienteSiTef(const QString& texto);

// PDV_VALIDACAO_TRANSPORTES: empty or "0" false, "1" true; anything else
// raises EArgumentException "PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1".
bool TransportesSimuladosConfigurados();

struct TConfiguracaoSessaoSiTef {
    QString CNPJ;
    QString CNPJSoftwareHouse;
    QString RazaoSocial;
    QString NomeSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
    QString Servidor, Loja, Terminal;
    int PortaPinPad = -1;
    QString Operador;
    QString Parametros;
    QString MensagemPinPad;
    QString DiretorioTrabalho;
    QString DiretorioDLL;
    TAmbienteSiTef Ambiente = TAmbienteSiTef::ambNaoDefinido;

    // SHA-256 (lower-case hex) of the route: CNPJ, software-house CNPJ,
    // server, store, terminal, environment, pin-pad port and parameters.
    QString Assinatura() const;
};

// The session object of the TEF subsystem; its operator is rewritten per operation.
class ISessaoSiTef {
public:
    virtual ~ISessaoSiTef() = default;
    // Reserves the session, writes the operator into its terminal data and
    // releases the reservation (also when writing fails).
    virtual void DefinirOperador(const QString& operador) = 0;
};

struct TServicosSiTefPDV {
    // Completes and checks the configuration from the open company and
    // terminal rows (the terminal row already said TEF_SITEF = "S").
    std::function<void(TConfiguracaoSessaoSiTef& config, const TConsulta& empresa, const TConsulta& terminal)>
        CarregarConfiguracao;
    std::function<std::shared_ptr<ISessaoSiTef>(const TConfiguracaoSessaoSiTef& config)> CriarSessao;
    // The folder of the SiTef library from the configured one (absolute only).
    std::function<QString(const QString& configurado)> LocalizarDiretorioDLL;
    // The synthetic fixture of the simulated transports, checked on the connection.
    std::function<bool(BancoDados::TConexao& conexao)> ConferirTransportesSimulados;
};

} // namespace Kestro::PDV::Composicao
