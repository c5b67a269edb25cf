// The first run and the settings centre with its registers.
#include <QListWidget>

#include "composition/TelaPrimeiraUtilizacao.h"
#include "composition/settings/CentralConfiguracao.h"
#include "composition/settings/TelasCadastro.h"
#include "composition/tests/galeria/Galeria.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Galeria {

using namespace Composicao;

namespace {

// Copies the parameters of the checkout's connection out now and captures the copy, so the
// returned factory keeps no reference to the environment. A call to the factory builds a new
// TConexao with those same parameters, on the database the checkout uses.
TFabricaConexaoCentral Fabrica(TAmbienteGaleria& a) {
    const auto parametros = a.Checkout.Conexao.Banco.Parametros();
    return [parametros] { return BancoDados::TConexao(parametros); };
}

// Two acquirers and a POS terminal of the gallery's shop.
TCadastroPOS& CadastroPOS(TAmbienteGaleria& a) {
    // The inserts sit inside the creating lambda, under one resource key, so they belong to the
    // creation of the register and not to its later uses. They use fixed ids, so running them
    // again would insert the same terminal and acquirer twice.
    return a.Recurso<TCadastroPOS>(QStringLiteral("cadastro-pos"), [&a] {
        auto c = std::make_shared<TCadastroPOS>(Fabrica(a));
        a.Sql(QStringLiteral("insert into TB_POS (ID_POS, CNPJ_EMPRESA, DESCRICAO, NUMERO_SERIE) values "
                             "(1, '12345678000195', 'MAQUININHA DO BALCAO', 'SN-2026-000417')"));
        // ID_POS 1 ties the acquirer to the terminal inserted just before it, so the order and the
        // two ids must stay in step.
        a.Sql(QStringLiteral("insert into TB_ADQUIRENTE (ID_ADQUIRENTE, ID_POS, DESCRICAO, CNPJ, MERCHANTID) values "
                             "(1, 1, 'CREDENCIADORA NACIONAL DE CARTOES', '11222333000181', '000000012345678')"));
        return c;
    });
}

// Fills the settings centre with the shop's real configuration and connection, and answers the
// rest with fixed values. The lists of printers, ports and scales therefore look the same in the
// pictures on any machine, and the actions change nothing.
TContextoCentralConfiguracao ContextoCentral(TAmbienteGaleria& a) {
    TContextoCentralConfiguracao c;
    // A plain pointer into what the checkout owns, like the connection below. The context must not
    // outlive the checkout.
    c.Configuracao = a.Checkout.Conexao.Config.Config.get();
    c.ConexaoLocal = &a.Conexao();
    c.CriarConexaoLocal = Fabrica(a);
    c.Impressoras = [] { return QStringList{QStringLiteral("Termica_Caixa"), QStringLiteral("Laser_Escritorio")}; };
    c.ListarPortasSeriais = [] { return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")}; };
    c.ModelosBalanca = [] { return QStringList{QStringLiteral("balNenhum"), QStringLiteral("balToledo")}; };
    // With no shift open and authorization granted, neither answer depends on the state of the
    // sale in progress.
    c.TurnoAberto = [] { return false; };
    c.Autorizar = [] { return true; };
    c.RecarregarParametros = [] {};
    c.ListarCertificados = [](const QString&) { return std::vector<TDetalhesCertificadoCentral>(); };
    c.AtualizarCadastros = [] {};
    // An empty optional stands for no summary, as the one in BuscarProduto stands for no product
    // chosen.
    c.ResumoCarga = [] { return std::optional<Aplicacao::TResumoProcessamento>(); };
    c.BuscarProduto = [](QWidget*) { return std::optional<TProdutoEscolhido>(); };
    // The same CNPJ as the terminal inserted by CadastroPOS, so the company and its terminal
    // agree.
    c.ObterCNPJEmpresa = [] { return QStringLiteral("12345678000195"); };
    c.AlterarConexaoLocal = [](Configuracao::TConfigFile&) { return false; };
    c.ValidarCalendarioFiscal = [](const TLeituraCalendarioCentral&) {};
    // Does nothing, so a request to end the application leaves the test process running.
    c.EncerrarAplicacao = [] {};
    c.Rastrear = [](const QString&) {};
    return c;
}

// The settings centre at each of its pages; the pictured one is the first.
TJanelaGaleria Central() {
    // Built by hand, because one opening of this window reports several pages: the callback runs
    // once for a section, with the same window.
    return {QStringLiteral("TFrmConfigPdv"), QStringLiteral("Start-up and settings"),
            QStringLiteral("`/CONFIG` as the program's first argument, or F1 > \"Ferramentas\" > the settings centre."),
            [](TAmbienteGaleria& a, const TExibida& exibida) {
                auto tela = std::make_unique<TFrmConfigPdv>(a.Dono(), ContextoCentral(a));
                tela->show();
                Assentar();
                // Counts down so that section 0 is shown last. With three sections the order is 2,
                // 1, 0. The loop relies on QuantidadeSecoes matching the rows of lstSecoes, since
                // the row's text names the page.
                for (int i = TFrmConfigPdv::QuantidadeSecoes - 1; i >= 0; --i) {
                    tela->MostrarSecao(i);
                    Assentar();
                    // An empty page name marks the picture that stands for the window: the gallery
                    // test saves it under the bare class name and copies it to the docs. Other
                    // sections pass their list text, which becomes a suffix of the file name.
                    exibida(tela.get(), i == 0 ? QString() : tela->lstSecoes->item(i)->text());
                }
                tela->hide();
            }};
}

} // namespace

// The lambdas only run when the gallery opens the window, so building this list touches no
// database. The road text must be identical to the one in Central(), because the gallery page
// groups windows by comparing that string.
QList<TJanelaGaleria> JanelasInicio() {
    const QString inicio = QStringLiteral("Start-up and settings");
    return {
        Janela<TFrmPrimeiraUtilizacao>(
            inicio, QStringLiteral("The program's first start on a database without a company."),
            [](TAmbienteGaleria& a) { return std::make_unique<TFrmPrimeiraUtilizacao>(a.Dono()); }),
        Central(),
        Janela<TFrmPOSManutencao>(inicio, QStringLiteral("The settings centre: \"Pagamentos\" > \"Terminais POS...\"."),
                                  [](TAmbienteGaleria& a) {
                                      (void)CadastroPOS(a);
                                      // The register call above is made for its effect alone: the
                                      // terminal's row has to be there before the window, which
                                      // gets its own connection factory, can list it.
                                      return std::make_unique<TFrmPOSManutencao>(
                                          a.Dono(), Fabrica(a), [] { return QStringLiteral("12345678000195"); },
                                          TInteracaoCentral::Padrao());
                                  }),
        Janela<TFrmPOSCadastro>(inicio, QStringLiteral("\"Novo\" or \"Alterar\" on the POS terminals."),
                                [](TAmbienteGaleria& a) {
                                    // Repeats the row CadastroPOS inserts, so the form shows a
                                    // record that exists in the database. Change both together.
                                    TTerminalPOS t;
                                    t.Id = 1;
                                    t.CNPJEmpresa = QStringLiteral("12345678000195");
                                    t.Descricao = QStringLiteral("MAQUININHA DO BALCAO");
                                    t.NumeroSerie = QStringLiteral("SN-2026-000417");
                                    return std::make_unique<TFrmPOSCadastro>(a.Dono(), CadastroPOS(a), t, false,
                                                                             TInteracaoCentral::Padrao());
                                }),
        Janela<TFrmAdquirenteManutencao>(
            inicio, QStringLiteral("The settings centre: \"Pagamentos\" > \"Adquirentes do POS...\"."),
            [](TAmbienteGaleria& a) {
                (void)CadastroPOS(a);
                // As with the terminals, the register is asked for first so that the acquirer's
                // row exists when the window reads.
                return std::make_unique<TFrmAdquirenteManutencao>(a.Dono(), Fabrica(a), TInteracaoCentral::Padrao());
            }),
        Janela<TFrmAdquirenteCadastro>(inicio, QStringLiteral("\"Novo\" or \"Alterar\" on the acquirers."),
                                       [](TAmbienteGaleria& a) {
                                           // Mirrors the inserted acquirer, and IdPOS 1 points to
                                           // the inserted terminal.
                                           TAdquirentePOS ad;
                                           ad.Id = 1;
                                           ad.IdPOS = 1;
                                           ad.Descricao = QStringLiteral("CREDENCIADORA NACIONAL DE CARTOES");
                                           ad.CNPJ = QStringLiteral("11222333000181");
                                           ad.MerchantId = QStringLiteral("000000012345678");
                                           return std::make_unique<TFrmAdquirenteCadastro>(
                                               a.Dono(), CadastroPOS(a), ad, false, TInteracaoCentral::Padrao());
                                       }),
    };
}

} // namespace Kestro::PDV::Galeria
