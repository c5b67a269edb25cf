#pragma once
// A central PDV module of terminal 7 over a started connection module on a
// migrated test database, given the records the composition gives it before
// the fiscal set-up.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "composition/InicializacaoConexaoPDV.h"
#include "composition/ModuloPDV.h"
#include "composition/RegistrosPDV.h"
#include "composition/ServicosExternosPDV.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"
#include "testsupport/environment/ConexaoTeste.h"

namespace Kestro::PDV::Composicao::Teste {

using Kestro::Teste::TConexaoTeste;

// Every DANFE proof on its way (the status read after a job) delivered to
// this thread; false when one is still pending after `ms`.
inline bool AguardarConferenciasDANFE(int ms = 15000) {
    QElapsedTimer espera;
    espera.start();
    while (Fiscal::ConferenciasEmAndamento() > 0 && espera.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Fiscal::ConferenciasEmAndamento() == 0;
}

// A started connection module on a migrated database and a central module
// given the records the composition gives it before the fiscal set-up.
struct TModuloTeste {
    TConexaoTeste Conexao;
    Vendas::TSelecaoVendaCheckout Selecao;
    std::unique_ptr<TDtmPDV> PDV;
    int ConexoesCriadas = 0;

    explicit TModuloTeste(TServicosExternosPDV servicos = ServicosExternosPadrao()) { Montar(std::move(servicos)); }
    // Over a database another process of the test made.
    TModuloTeste(TServicosExternosPDV servicos, const Kestro::Teste::TBancoTeste& banco) : Conexao(banco) {
        Montar(std::move(servicos));
    }
    // Over a database and configuration folder another process of the test
    // made (a terminal the settings centre saved: its secrets' key is there),
    // the services made over that configuration.
    TModuloTeste(const std::function<TServicosExternosPDV(Configuracao::TConfigFile&)>& servicos,
                 const Kestro::Teste::TBancoTeste& banco, const QString& pastaConfig)
        : Conexao(banco, pastaConfig) {
        Montar(servicos(*Conexao.Config.Config));
    }

    void Montar(TServicosExternosPDV servicos) {
        Conexao.Iniciar();
        PDV = std::make_unique<TDtmPDV>(std::move(servicos));
        TRelogioModuloPDV relogio;
        CriarRelogioModuloPDV(relogio);
        PDV->ConfigurarRelogio(relogio);
        TEstadoInterfacePDV estado;
        CriarEstadoInterfacePDV(estado);
        PDV->ConfigurarEstadoExecucao(estado, {});
        ConfigurarIdentidadeEIntegracaoPDV(*PDV, *Conexao.Config.Config);
        TConfiguracaoFiscalPDV fiscal;
        CriarConfiguracaoFiscalPDV(*Conexao.Config.Config, fiscal);
        TConfiguracaoSiTefPDV sitef;
        CriarConfiguracaoSiTefPDV(*Conexao.Config.Config, sitef);
        PDV->ConfigurarOpcoesFiscalESiTef(fiscal, sitef);
        TContextoTerminalPDV terminal;
        CriarContextoTerminalPDV(*Conexao.Modulo, terminal);
        TConsultaCadastroFiscalPDV cadastro;
        CriarConsultaCadastroFiscalPDV(*Conexao.Modulo, cadastro);
        PDV->ConfigurarContextoTerminal(terminal, cadastro);
        TPersistenciaLocalPDV persistencia;
        CriarPersistenciaLocalPDV(*Conexao.Modulo, persistencia);
        // Counted, so the tests see how often the module asks for a connection.
        const auto criar = persistencia.CriarConexao;
        persistencia.CriarConexao = [this, criar] {
            ++ConexoesCriadas;
            return criar();
        };
        PDV->ConfigurarPersistenciaLocal(persistencia);
        TSessaoComercialPDV sessao;
        CriarSessaoComercialPDV(*Conexao.Modulo, Selecao, sessao);
        PDV->ConfigurarSessaoComercial(sessao);
    }

    void Sql(const QString& sql) { Conexao.Sql(sql); }
    QString Texto(const QString& sql) {
        BancoDados::TConexao c = Conexao.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(sql).ComoTexto();
    }
    void TipoAplicativo(const QString& tipo) {
        Sql(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO) values (7, '%1') "
                           "matching (ID_CONFIGURACAO)")
                .arg(tipo));
    }
    // The company of SP; the program's clock on its state from here on, as every start after it adopts it
    // (this module started before the company existed).
    void Empresa(const QString& cnpj, int id = 1) {
        Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, UF, CRT) "
                           "values (%1, '%2', 'EMPRESA %1', 'SP', 1)")
                .arg(id)
                .arg(cnpj));
        Relogio::AdotarFusoDoEstado(QStringLiteral("SP"));
    }
};

} // namespace Kestro::PDV::Composicao::Teste
