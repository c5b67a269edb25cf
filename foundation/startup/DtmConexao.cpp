// Connections of the local connection module.
#include "foundation/startup/DtmConexao.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include "foundation/backup/ListaArquivos.h"
#include "foundation/config/ModoValidacaoLocal.h"

namespace Kestro::PDV::Infraestrutura {

using BancoDados::TConexao;

// The configuration is held by reference and is used again in the destructor, so it must outlive
// the module.
TDtmConexao::TDtmConexao(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente)
    : FConfig(config), FAmbiente(std::move(ambiente)) {}

TDtmConexao::~TDtmConexao() {
    // The configuration is detached from the store before the module drops its own reference to
    // it.
    FConfig.DesconectarBanco(FPersistenciaConfiguracao);
    FPersistenciaConfiguracao.reset();
    // An exception leaving a destructor would end the program, so a failure to close stops here;
    // the unique_ptr members still destroy both connections.
    try {
        if (FConexaoDatasets) FConexaoDatasets->Fechar();
        if (FConexaoVendaPOS) FConexaoVendaPOS->Fechar();
    } catch (const std::exception&) {
        // Shutting down: a connection that cannot be closed cleanly is dropped.
    }
}

BancoDados::TParametrosConexao TDtmConexao::ConfigurarConexao(bool local) const {
    return Infraestrutura::ConfigurarConexao(FConfig, local);
}

TConexao TDtmConexao::CriarConexaoLocal() const { return Infraestrutura::CriarConexaoLocal(FConfig); }

TFabricaConexaoLocal TDtmConexao::FabricaConexaoLocal() const {
    // Captures the configuration's address instead of this, so the factory stays usable after the
    // module is gone, as long as the configuration lives.
    Configuracao::TConfigFile* config = &FConfig;
    return [config] { return Infraestrutura::CriarConexaoLocal(*config); };
}

TConsulta TDtmConexao::CriarConsultaLocal() const { return TConsulta(CriarConexaoLocal()); }

void TDtmConexao::PrepararConsultaRetaguarda(TConsulta& consulta) const {
    // The lambda captures this, so the module must still exist whenever the query calls it.
    consulta.ConexaoPropria(QStringLiteral("ConexaoOrigemRetaguarda"),
                            [this] { return TConexao(ConfigurarConexao(false)); });
    consulta.SomenteLeitura = true;
}

void TDtmConexao::DefinirChaveSessao(TConexao& conexao) const { Infraestrutura::DefinirChaveSessao(conexao, FConfig); }

void TDtmConexao::RegistrarTerminal(int modo) const {
    RegistrarTerminalBanco(FabricaConexaoLocal(), FConfig.PDV().NumeroTerminal(), modo, [] { return GetIpLocal(); },
                           [this](TConexao& c) { DefinirChaveSessao(c); });
}

TConexao& TDtmConexao::Datasets() const {
    // Turns use before the connection exists into a clear exception; ConexaoDatasets returns null
    // in the same situation.
    if (!FConexaoDatasets) throw Kestro::EInvalidOpException(QStringLiteral("Banco de dados local nao conectado"));
    return *FConexaoDatasets;
}

QString TDtmConexao::GetIpLocal() {
    // The host name of a Debian machine resolves to 127.0.1.1: take the first
    // address of an interface that is up and not the loopback.
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback()) continue;
            const quint32 v = a.toIPv4Address();
            return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
        }
    }
    // Without a usable IPv4 interface the caller still gets a well-formed address, the loopback
    // one.
    return QStringLiteral("127.0.0.1");
}

void TDtmConexao::LimparDiretorio(const QString& diretorio, const QString& mascara, int manter) {
    Configuracao::TListaArquivos lista;
    // The list must be filled before ApagarAntigos, which works on what it holds.
    lista.Popular(diretorio, mascara);
    lista.ApagarAntigos(manter);
}

} // namespace Kestro::PDV::Infraestrutura
