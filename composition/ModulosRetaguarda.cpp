/*
 * Wires the back-office import and integration modules to the program's settings, logs and
 * connections by filling structures of closures. CriarImportacaoPDV builds the import;
 * ConfigurarOperacoesRetaguarda then joins it to the integration module, which receives the
 * sending round and the loads as functions to call. The closures keep plain pointers to the
 * settings and to the import, so both must outlive whatever holds the closures. A setting read
 * inside a closure follows later changes, while one read outside is taken once.
 */
#include "composition/ModulosRetaguarda.h"

#include <QPixmap>

#include "backoffice/ModuloEnvio.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

namespace Kestro::PDV::Composicao {

std::shared_ptr<const Fiscal::TControleInEx> CriarControleInExPDV(Configuracao::TConfigFile& config) {
    return std::make_shared<const Fiscal::TControleInEx>(Fiscal::SalControleInEx(config.Credenciais()),
                                                         &Fiscal::TKacEAD::MD5FromString);
}

IntegracaoRetaguarda::TCapturarParametros CapturaConexoesPDV(Configuracao::TConfigFile& config) {
    Configuracao::TConfigFile* c = &config;
    // ConfigurarConexao takes the opposite flag: remoto true is passed on as false, and remoto
    // false as true.
    return [c](BancoDados::TParametrosConexao& p, bool remoto) { p = Infraestrutura::ConfigurarConexao(*c, !remoto); };
}

std::unique_ptr<TDtmAutomacaoImportar> CriarImportacaoPDV(Configuracao::TConfigFile& config,
                                                          std::shared_ptr<const Fiscal::TControleInEx> controle) {
    Configuracao::TConfigFile* c = &config;
    IntegracaoRetaguarda::TAmbienteImportacao a;
    a.NumeroTerminal = [c] { return c->PDV().NumeroTerminal(); };
    a.RegistrarLog = [](const QString& t) { Infraestrutura::RegistrarLogDRX(t); };
    a.RegistrarLeitura = [c] { c->Integracao().RegistrarSincronizacao(false); };
    // Both keys are evaluated once, here, unlike the closures above, which ask the settings at
    // each call.
    a.ChaveSessao = Infraestrutura::ChaveSessaoConfigurada(config);
    a.ChaveSenhas = config.Integracao().ChaveSenhasRetaguarda();
    a.Controle = std::move(controle);
    auto importacao = std::make_unique<TDtmAutomacaoImportar>(std::move(a));
    // Read at each load, so a change of the settings counts at the next one.
    importacao->ConfigurarCapturaConexoes(CapturaConexoesPDV(config));
    return importacao;
}

IntegracaoRetaguarda::TDisponibilidadeIntegracao DisponibilidadeIntegracaoPDV(Configuracao::TConfigFile& config) {
    Configuracao::TConfigFile* c = &config;
    IntegracaoRetaguarda::TDisponibilidadeIntegracao d;
    d.ValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
    d.ComandosBloqueados = [c] { return c->Integracao().BloqueioComandos(); };
    d.IntegracaoAtiva = [c] { return c->Integracao().IntegracaoRetaguarda(); };
    d.NumeroTerminal = [c] { return c->PDV().NumeroTerminal(); };
    d.RegistrarDTX = [](const QString& t) { Infraestrutura::RegistrarLogDTX(t); };
    d.RegistrarDRX = [](const QString& t) { Infraestrutura::RegistrarLogDRX(t); };
    // False records a reading; the sending closure in ConfigurarOperacoesRetaguarda passes true to
    // the same method.
    d.RegistrarLeitura = [c] { c->Integracao().RegistrarSincronizacao(false); };
    return d;
}

void ConfigurarOperacoesRetaguarda(TDtmIntegracao& integracao, TDtmAutomacaoImportar& importacao,
                                   std::function<void()> recarregarParametros, Configuracao::TConfigFile& config) {
    TDtmAutomacaoImportar* i = &importacao;
    const IntegracaoRetaguarda::TCapturarParametros capturar = CapturaConexoesPDV(config);
    Configuracao::TConfigFile* c = &config;
    // Starts from the program's own sending environment and replaces two members before the
    // sending closure copies it, so a change made to envio after that copy would not count.
    IntegracaoRetaguarda::TAmbienteEnvio envio = IntegracaoRetaguarda::TAmbienteEnvio::Programa();
    envio.NumeroTerminal = [c] { return c->PDV().NumeroTerminal(); };
    envio.RegistrarSincronizacao = [c] { c->Integracao().RegistrarSincronizacao(true); };
    // The import is reached through a plain pointer, except by the last closure: it carries a copy
    // of the import's environment, since the detached load does not go through the object.
    integracao.ConfigurarOperacoes(
        [capturar, envio] {
            (void)IntegracaoRetaguarda::TDtmEnviarDadosIntegracao::SincronizarRetaguarda(capturar, envio);
        },
        [i] { i->AtualizarTudo(); }, std::move(recarregarParametros),
        [i](BancoDados::TParametrosConexao& l, BancoDados::TParametrosConexao& r) { i->CapturarConexoes(l, r); },
        [ambiente = importacao.Ambiente()](const BancoDados::TParametrosConexao& l,
                                           const BancoDados::TParametrosConexao& r, int terminal) {
            TDtmAutomacaoImportar::ImportarEmSegundoPlano(l, r, terminal, ambiente);
        });
}

bool CarregarImagemProdutoPDV(TDtmAutomacaoImportar& importacao, Configuracao::TConfigFile& config, int produto,
                              QLabel* imagem) {
    // The settings and arguments are tested before any picture is requested. A product of 0 or
    // below counts as none, and an address or path made only of blanks counts as empty.
    if (!config.Integracao().UtilizaImagemProduto() || produto <= 0 || !imagem ||
        !config.Integracao().IntegracaoRetaguarda() || config.ConexaoAutomacao().Ip().trimmed().isEmpty() ||
        config.ConexaoAutomacao().Caminho().trimmed().isEmpty())
        return false;
    const QByteArray bytes = importacao.LoadImagemProduto(produto);
    QPixmap figura;
    // Empty or undecodable bytes leave the label with the picture it already had.
    if (bytes.isEmpty() || !figura.loadFromData(bytes)) return false;
    imagem->setPixmap(figura);
    return true;
}

} // namespace Kestro::PDV::Composicao
