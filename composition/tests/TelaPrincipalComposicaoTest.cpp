// What the window's records answer over the started program's modules: the
// local database details, the day and parameter readings, the sale commands
// through the module's sale service, the deferred fiscal capture, the probe
// of an unset back office, and the refusals by name.
#include <gtest/gtest.h>

#include <QFuture>
#include <QUuid>

#include "checkout/entrada/TelaBuscaProduto.h"
#include "composition/Indisponivel.h"
#include "composition/TelaPrincipalComposicao.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/Transacao.h"
#include "sale/CriterioBuscaProduto.h"
#include "sale/origens/OrigensComerciais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;

TEST(TelaPrincipalComposicao, TextoDoBancoSeparaServidorPortaECaminho) {
    const struct {
        const char *banco, *servidor, *porta, *caminho;
    } casos[] = {
        {"caixa01/3050:C:\\PDV\\DADOS\\PDV.FDB", "caixa01", "3050", "C:\\PDV\\DADOS\\PDV.FDB"},
        {"/srv/pdv/DADOS/KESTRO_PDV.FDB", "", "", "/srv/pdv/DADOS/KESTRO_PDV.FDB"},
        {"C:\\PDV\\DADOS\\PDV.FDB", "", "", "C:\\PDV\\DADOS\\PDV.FDB"},
        {"caixa01:C:\\PDV\\PDV.FDB", "", "", "caixa01:C:\\PDV\\PDV.FDB"},
    };
    for (const auto& c : casos) {
        QString servidor, porta, caminho;
        SepararTextoBanco(QString::fromLatin1(c.banco), servidor, porta, caminho);
        EXPECT_EQ(servidor, QLatin1String(c.servidor)) << c.banco;
        EXPECT_EQ(porta, QLatin1String(c.porta)) << c.banco;
        EXPECT_EQ(caminho, QLatin1String(c.caminho)) << c.banco;
    }
    const Apresentacao::TDadosBancoLocalTela vazio = DadosBancoLocal(nullptr);
    EXPECT_TRUE(vazio.Servidor.isEmpty() && vazio.Porta.isEmpty() && vazio.Caminho.isEmpty() && vazio.Versao.isEmpty());
}

TEST(TelaPrincipalComposicao, RegistrosLeemOsModulosNaHoraDaChamada) {
    TProgramaTeste t;
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.CriarJanela = JanelaSubstituta;
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    const Apresentacao::TRegistrosTelaPrincipal r = RegistrosTelaPrincipal(m, *t.Config.Config, nullptr);

    // The movement's day flag: only exactly "S" / "N" count.
    EXPECT_TRUE(r.Caixa.DiaFechado());
    BancoDados::TConexao c = t.Banco.Conectar();
    {
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'X' where ID_MOVIMENTO = 1"));
        tx.Executar(QStringLiteral("update TB_ECF_PARAMETRO set VENDA_QTDE_ZERO = 'n'"));
        tx.Confirmar();
    }
    m.Conexao->RecarregarMovimentoCaixa();
    m.Conexao->RecarregarParametrosPDV();
    EXPECT_FALSE(r.Caixa.DiaAberto());
    EXPECT_FALSE(r.Caixa.DiaFechado());
    EXPECT_FALSE(r.OperacoesTerminal.BloquearQuantidadeZero());
    EXPECT_TRUE(r.Terminal.FecharDiaAnterior());
    t.Config.Config->WriteBool(QStringLiteral("PDV"), QStringLiteral("FecharDiaAnteriorAutomaticamente"), false);
    EXPECT_FALSE(r.Terminal.FecharDiaAnterior());

    // The demonstration product's fiscal data is complete; where it is not
    // (no IBS/CBS classification), a non-fiscal terminal defers it.
    EXPECT_TRUE(r.Edicao.CapturarFiscalItem(1, QStringLiteral("7899999000015")).contains(QStringLiteral("\"ncm\"")));
    {
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_PRODUTO set CCLASSTRIB = null where ID_PRODUTO = 1"));
        tx.Confirmar();
    }
    EXPECT_EQ(r.Edicao.CapturarFiscalItem(1, QStringLiteral("7899999000015")), QString());
    // The back office is not configured: the probe answers false at once.
    QFuture<bool> sonda = r.Retaguarda.ConsultarServidor();
    sonda.waitForFinished();
    EXPECT_FALSE(sonda.result());
    // The label mask of the settings (none: "2CCCCTTTTTTTD", a total) once the decoder is configured.
    r.Balanca.ConfigurarEtiqueta();
    EXPECT_EQ(r.Balanca.PrefixoEtiqueta(), QStringLiteral("2"));
    EXPECT_FALSE(r.Balanca.EtiquetaPorPeso());

    // Operations of parts not in this version refuse with their name.
    // The origins: DAVs are local; the pre-sales need the back office, not configured here.
    Infraestrutura::TConsulta davs;
    r.Documentos.ConsultarDAVLiberado(davs, QDate::currentDate(), QDate::currentDate().addDays(-7));
    EXPECT_TRUE(davs.Aberta());
    EXPECT_TRUE(davs.Vazia());
    EXPECT_RECUSA(r.Documentos.ImprimirDAV(1, false), Infraestrutura::EDatabaseError,
                  "Numero do DAV \"0000000000001\" não encontrado no Banco de Dados");
    EXPECT_RECUSA(r.Edicao.LerDocumentoOrigem(QStringLiteral("DAV"), 1, {}), Vendas::EVenda, "DAV nao encontrado");
    Infraestrutura::TConsulta preVendas;
    EXPECT_RECUSA(r.Documentos.ConsultarPreVendaAberta(preVendas), EOperacaoIndisponivel,
                  "Consulta de pre-venda indisponivel nesta versao");
    EXPECT_RECUSA(r.Edicao.LerDocumentoOrigem(QStringLiteral("PREVENDA"), 1, {}), EOperacaoIndisponivel,
                  "Consulta de pre-venda indisponivel nesta versao");
    // Nobody signed in: the SiTef administration is refused before any window.
    EXPECT_RECUSA(r.TEF.Administrar(), EInvalidOpException, "Identifique o operador");
    // No back office configured: the load says so and nothing is written.
    EXPECT_RECUSA(r.Servicos.AtualizarCadastros(), EInvalidOpException,
                  "Banco de dados da retaguarda nao configurado.");
    // No sale selected: nothing to resume.
    bool semPendencias = true;
    EXPECT_TRUE(r.TEF.ConsultarPendencia(semPendencias).isEmpty());
    EXPECT_FALSE(semPendencias);
}

TEST(TelaPrincipalComposicao, ComandosDaVendaPassamPeloServicoDoModulo) {
    TProgramaTeste t;
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.CriarJanela = JanelaSubstituta;
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', DATA_ATUAL = current_date "
                                   "where ID_MOVIMENTO = 1"));
        tx.Confirmar();
    }
    // The operator of the demonstration signed in.
    m.Conexao->Operador()->SetCodigo(1);
    const Apresentacao::TRegistrosTelaPrincipal r = RegistrosTelaPrincipal(m, *t.Config.Config, nullptr);
    EXPECT_EQ(m.PDV->VendasComerciaisCriadas(), nullptr);
    const Vendas::TDadosVenda aberta = r.Edicao.AbrirVendaOrigem();
    ASSERT_NE(m.PDV->VendasComerciaisCriadas(), nullptr);
    EXPECT_EQ(aberta.Terminal, 1);
    EXPECT_EQ(aberta.Operador, 1);
    EXPECT_EQ(aberta.RegimeTributario, 1);
    // Two openings are two sales under two keys.
    EXPECT_NE(r.Edicao.AbrirVendaOrigem().ID, aberta.ID);

    Vendas::TDadosVenda dados;
    Vendas::TItemVenda item;
    item.ID = Kestro::NovoIdentificador();
    item.IDProduto = 1;
    item.Codigo = QStringLiteral("7899999000011");
    item.Descricao = QStringLiteral("ARROZ BRANCO TIPO 1 5KG");
    item.Unidade = QStringLiteral("UN");
    item.Quantidade = Currency::Parse(QStringLiteral("2"));
    item.Unitario = Currency::Parse(QStringLiteral("27.90"));
    r.Edicao.AdicionarItem()(aberta.ID, Kestro::NovoIdentificador(), dados, item);
    ASSERT_EQ(dados.Itens.size(), 1);
    EXPECT_EQ(r.FechamentoCheckout.RecuperarVenda(aberta.ID).Itens.size(), 1);
    // The window's coupon header: the sale's legacy coupon on this terminal.
    Infraestrutura::TConsulta cabecalho;
    r.Dados.ProjetarCupom(cabecalho, aberta.ID);
    EXPECT_EQ(cabecalho.Primeiro().Inteiro("ECF"), 1);
    EXPECT_EQ(cabecalho.Primeiro().Moeda("VL_TOTAL"), Currency::Parse(u"55.80"));
    EXPECT_RECUSA(r.Dados.ProjetarCupom(cabecalho, Kestro::NovoIdentificador()), Vendas::EVenda,
                  "Venda sem projecao comercial unica neste terminal");
    EXPECT_TRUE(cabecalho.Vazia());
    r.Edicao.CancelarItem(aberta.ID, 1, 1);
    EXPECT_TRUE(r.FechamentoCheckout.RecuperarVenda(aberta.ID).Itens.first().Cancelado);

    // The product search opens over the shop's catalogue.
    const std::unique_ptr<Vendas::TFrmProdutoBusca> busca = r.Catalogo.CriarBuscaProduto(nullptr);
    ASSERT_NE(busca, nullptr);
}

// What only the tests used to give the window: every member of every record
// filled (an emptied one is named), the scale labels decoded over the
// catalogue, a selected sale's customer and seller, the status notice after
// a concluded sale, and the program's Brazilian format settings.
TEST(TelaPrincipalComposicao, LigacoesQueAntesSoOsTestesDavam) {
    // A machine whose locale is C, as Debian's root has it.
    QLocale::setDefault(QLocale::c());
    TProgramaTeste t;
    // The real window: a selected sale is projected on it.
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    Apresentacao::TRegistrosTelaPrincipal r = RegistrosTelaPrincipal(m, *t.Config.Config, m.Tela);

    EXPECT_EQ(LigacoesVazias(LigacoesTelaPrincipal(r)), QStringList());
    Apresentacao::TRegistrosTelaPrincipal incompleto = r;
    incompleto.Balanca.LerEtiqueta = nullptr;
    incompleto.FiscalCheckout.ConsultarAviso = nullptr;
    EXPECT_EQ(LigacoesVazias(LigacoesTelaPrincipal(incompleto)),
              QStringList({QStringLiteral("Balanca.LerEtiqueta"), QStringLiteral("FiscalCheckout.ConsultarAviso")}));
    EXPECT_RECUSA(ExigirLigacoes(LigacoesTelaPrincipal(incompleto)), EComposicaoIncompleta,
                  "Composição do programa incompleta: falta Balanca.LerEtiqueta, FiscalCheckout.ConsultarAviso.");

    // The format settings are the program's, whatever the machine says.
    EXPECT_EQ(r.Formatacao().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));

    // A scale label of the default mask ("2CCCCTTTTTTTD"): product 20 (6,98 the kilo), 13,96 in total.
    r.Balanca.ConfigurarEtiqueta();
    EXPECT_EQ(r.Balanca.PrefixoEtiqueta(), QStringLiteral("2"));
    const Vendas::TDecomposicaoQuantidade etiqueta = r.Balanca.LerEtiqueta(QStringLiteral("2002000013965"));
    EXPECT_EQ(etiqueta.Codigo, QStringLiteral("20"));
    EXPECT_EQ(etiqueta.Quantidade, Currency::Parse(u"2"));
    EXPECT_EQ(r.Balanca.TotalEtiqueta(), Currency::Parse(u"13.96"));
    EXPECT_RECUSA(r.Balanca.LerEtiqueta(QStringLiteral("2002000013964")), Kestro::Exception,
                  "Digito verificador do código EAN13 inválido!");

    // A sale selected (as a resumed one is) brings its customer and seller to the screen.
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', DATA_ATUAL = current_date "
                                   "where ID_MOVIMENTO = 1"));
        tx.Confirmar();
    }
    Vendas::TPedidoAberturaVenda pedido = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 1, 1, 1);
    pedido.Consumidor.Nome = QStringLiteral("MARIA DA SILVA");
    pedido.Consumidor.Documento = QStringLiteral("12345678909");
    pedido.Vinculos.Vendedor = 2;
    const Vendas::TDadosVenda venda = r.FechamentoCheckout.AbrirVenda(pedido);
    m.Conexao->Cliente()->Clear();
    m.Conexao->Vendedor()->Clear();
    r.FechamentoCheckout.SelecionarVenda(venda);
    EXPECT_EQ(r.FechamentoCheckout.VendaSelecionada(), venda.ID);
    EXPECT_EQ(m.Conexao->Cliente()->Nome(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(m.Conexao->Cliente()->CPF(), QStringLiteral("12345678909"));
    EXPECT_EQ(m.Conexao->Vendedor()->Codigo(), 2);
    r.FechamentoCheckout.LimparSessao();
    EXPECT_TRUE(m.Conexao->Cliente()->Nome().isEmpty());

    // The notice after a concluded fiscal sale is its background emission's status.
    Kestro::Teste::TOpcoesVendaFiscal fiscal;
    fiscal.Terminal = 1;
    const Kestro::Teste::TVendaFiscalTeste concluida =
        Kestro::Teste::TBancoFiscalTeste(t.Banco.Parametros()).VendaConcluida(fiscal);
    bool finalizado = true;
    EXPECT_EQ(r.FiscalCheckout.ConsultarAviso(concluida.Venda, finalizado),
              QStringLiteral("NFC-e na fila. DANFE ainda nao impresso."));
    EXPECT_FALSE(finalizado);
}
