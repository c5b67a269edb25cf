/*
 * Completes the database start-up with dialogs and then hands over to the start-up without
 * screens, whose log and stderr defaults reach just what is still empty. It also registers the
 * editor for the initial settings and supplies that editor with closures for loading the
 * registers, reporting on the load and finding a product. Those closures keep a bare pointer to
 * the connection module, so they must not be called once it is gone.
 */
#include "composition/BancoLocalPDVTelas.h"

#include <cstdlib>

#include "checkout/entrada/TelaBuscaProduto.h"
#include "composition/ModulosRetaguarda.h"
#include "composition/settings/EdicaoInicial.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Tipos.h"
#include "foundation/startup/StatusInicializacao.h"
#include "foundation/startup/TelaConexaoLocal.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Infraestrutura {

// Draws on two records because the fatal exit belongs to the update module's ports, while the
// other three closures belong to the connection module.
std::vector<Composicao::TLigacao> LigacoesTelasPDV(const TAmbienteConexaoPDV& ambiente,
                                                   const Composicao::TPortasAtualizacaoBanco& portas) {
    return {
        {QStringLiteral("TAmbienteConexaoPDV.ConfigurarConexaoLocal"), bool(ambiente.ConfigurarConexaoLocal)},
        {QStringLiteral("TAmbienteConexaoPDV.MostrarErro"), bool(ambiente.MostrarErro)},
        {QStringLiteral("TAmbienteConexaoPDV.MostrarAviso"), bool(ambiente.MostrarAviso)},
        {QStringLiteral("TPortasAtualizacaoBanco.EncerrarFatal"), bool(portas.EncerrarFatal)},
    };
}

// Works in place on both records and keeps what the caller already supplied.
void TelasConexaoPDV(TAmbienteConexaoPDV& ambiente, Composicao::TPortasAtualizacaoBanco& portas) {
    if (!ambiente.ConfigurarConexaoLocal)
        ambiente.ConfigurarConexaoLocal = [](Configuracao::TConfigFile& c, const QString& motivo) {
            return TFrmConfigConexaoLocal::Executar(c, motivo);
        };
    if (!ambiente.MostrarErro) ambiente.MostrarErro = [](const QString& m) { Mensagens::TMensagemControl::ShowErro(m); };
    if (!ambiente.MostrarAviso)
        ambiente.MostrarAviso = [](const QString& t, const QString& m) { Mensagens::TMensagemControl::ShowAviso(t, m); };
    if (!portas.EncerrarFatal)
        portas.EncerrarFatal = [](const QString& m) {
            // The fatal exit: the operator reads why before the program ends.
            RegistrarLogPDV(m);
            Mensagens::TMensagemControl::ShowErro(m);
            // std::exit does not unwind the stack: local objects up the call chain are not
            // destroyed and control never returns to the update module. The log line and the
            // dialog therefore have to come before it.
            std::exit(1);
        };
}

Composicao::TServicosCargaCentral ServicosCargaCentral(TDtmConexao& modulo) {
    using Composicao::TDtmAutomacaoImportar;
    TDtmConexao* m = &modulo;
    // The import exists from the first load on, for as long as the centre's closures.
    auto importacao = std::make_shared<std::unique_ptr<TDtmAutomacaoImportar>>();
    Composicao::TServicosCargaCentral s;
    // Both closures hold the same shared slot, so ResumoCarga reads the very import created here.
    // Later loads reuse it instead of building another.
    s.AtualizarCadastros = [m, importacao] {
        if (!*importacao)
            *importacao = Composicao::CriarImportacaoPDV(m->Config(), Composicao::CriarControleInExPDV(m->Config()));
        (*importacao)->AtualizarTudo();
        // Reached only when the import returns normally; if it throws, the parameters are not
        // reloaded.
        m->RecarregarParametrosPDV();
    };
    // An empty optional means that no load was attempted yet, which differs from a load that
    // brought nothing.
    s.ResumoCarga = [importacao]() -> std::optional<Aplicacao::TResumoProcessamento> {
        if (!*importacao) return std::nullopt;
        return (*importacao)->ResumoUltimaCarga();
    };
    // The checkout's product search over the screens' connection.
    s.BuscarProduto = [m](QWidget* dono) -> std::optional<Composicao::TProdutoEscolhido> {
        // Looked up on each search, so the closure can be made before the database is connected.
        BancoDados::TConexao* conexao = m->ConexaoDatasets();
        if (!conexao) throw EInvalidOpException(QStringLiteral("Banco de dados do PDV nao conectado."));
        Vendas::TContextoBuscaProduto busca;
        // The pointer has an empty owner: releasing the query object does not delete the
        // connection, which stays the module's.
        busca.Consulta = std::make_shared<Vendas::TConsultaProdutoFireDAC>(
            std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), conexao));
        Vendas::TFrmProdutoBusca tela(dono, busca);
        tela.setWindowTitle(QStringLiteral("Buscar produto"));
        // Cancelling and confirming without a product give the caller the same empty answer.
        if (tela.exec() != Mensagens::mrOk || !tela.Produto()) return std::nullopt;
        return Composicao::TProdutoEscolhido{tela.Produto()->Codigo().toInt(), tela.Produto()->Descricao()};
    };
    return s;
}

TBancoLocalPDV IniciarBancoLocalPDVComTelas(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente,
                                            TInicializacaoConexaoPDV operacoes,
                                            Composicao::TPortasAtualizacaoBanco portas) {
    // Must run before the hand-over below, or errors and warnings would take the log and stderr
    // defaults. The editor that follows is registered just when none is set, so one configured
    // earlier stays.
    TelasConexaoPDV(ambiente, portas);
    // "/CONFIG": the settings centre.
    if (!EditorConfiguracaoInicial())
        ConfigurarEditorConfiguracaoInicial(
            [](TDtmConexao& m) { return Composicao::EditarConfiguracaoNoInicio(m, nullptr, ServicosCargaCentral(m)); });
    Composicao::ExigirLigacoes(LigacoesTelasPDV(ambiente, portas));
    return IniciarBancoLocalPDV(config, std::move(ambiente), std::move(operacoes), std::move(portas));
}

} // namespace Kestro::PDV::Infraestrutura
