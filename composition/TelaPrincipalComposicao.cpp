/*
 * Fills the records of callbacks through which the main window reaches the terminal's modules,
 * then builds and configures that window. Each Criar function stores lambdas holding plain
 * pointers to the modules and the configuration, so both must outlive the window and any copy of
 * its records. Settings and module state are mostly read when a callback runs, not when it is
 * stored, so later changes are seen. RegistrosTelaPrincipal gathers the groups into one record;
 * CriarTelaPrincipalPDV creates the window, has the record checked for unfilled members, hands it
 * over, and only then attaches the actions and the fiscal interface.
 */
#include "composition/TelaPrincipalComposicao.h"

#include <QApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>

#include "cash/telas/FechamentoCaixa.h"
#include "cash/telas/TelaFechamentoDia.h"
#include "cash/telas/TelaFechamentoTurno.h"
#include "cash/telas/TelaResumoTurno.h"
#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TelaClienteContaReceber.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/FechamentoCheckoutPDV.h"
#include "composition/Indisponivel.h"
#include "composition/ManutencaoNFCePDV.h"
#include "composition/OrigensCheckoutPDV.h"
#include "composition/RegistrosPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/TabelaIBPTPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ModuloSpedDF.h"
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/EventosPendentes.h"
#include "foundation/messages/Tipos.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/pending/ResumoPendenciasFiscais.h"
#include "printing/PosPrinter.h"
#include "sale/KacInStore.h"
#include "webservice/VendaIntegrada.h"

namespace Kestro::PDV::Composicao {

using Infraestrutura::TConsulta;
using Infraestrutura::TDtmConexao;

// ---- small records ----

void CriarEstadoVCLTelaPrincipal(QWidget* tela, Tela::TEstadoVCLTelaPrincipal& r) {
    // A QPointer becomes null when the widget is destroyed, so the callback may outlast the window
    // it asks about.
    QPointer<QWidget> janela(tela);
    // The first test matters once the window is gone: with no active window in the application,
    // null would compare equal to null and a destroyed window would count as active. While one of
    // its own dialogs is active the answer is false too, since the dialog is then the active
    // window.
    r.FormularioAtivo = [janela] { return janela && QApplication::activeWindow() == janela; };
    r.PossuiJanelaModal = [] { return QApplication::activeModalWidget() != nullptr; };
    r.ProcessarMensagens = [] { Mensagens::ProcessarEventosSemEntrada(); };
}

// Agora and DataCivil read the program's clock at each call. DataOperacional instead works on the
// instant it is given, so the operating date of a past moment can be asked as well.
void CriarRelogioTelaPrincipal(Tela::TRelogioTelaPrincipal& r) {
    r.Agora = [] { return Kestro::Relogio::Agora(); };
    r.DataCivil = [] { return Kestro::Relogio::Hoje(); };
    r.DataOperacional = [](const QDateTime& instante) { return Infraestrutura::DataRelogioPDV(instante); };
}

void CriarConfiguracaoIntegracaoTela(Configuracao::TConfigFile& config, Tela::TConfiguracaoIntegracaoTela& r) {
    // The lambdas copy this pointer, not the settings, so a configuration changed while the
    // program runs is seen at the next call.
    Configuracao::TConfigFile* c = &config;
    r.UsaREST = [c] { return c->Integracao().UtilizaIntegracaoWS(); };
    r.UsaRetaguarda = [c] { return c->Integracao().IntegracaoRetaguarda(); };
    r.LimiteAtrasoMinutos = [c] { return c->Integracao().LimiteAtrasoRetaguardaMinutos(); };
    r.EnderecoRetaguarda = [c] { return c->ConexaoAutomacao().Ip(); };
    r.BloqueiaComandos = [c] { return c->Integracao().BloqueioComandos(); };
    r.ForcarOffline = [c] { return c->Webservice().ForcarOffLine(); };
}

// Splits a "server/port:path" database text. With "localhost/3050:C:\dados\pdv.fdb" the slash is
// at 9 and the first colon after it at 14, giving "localhost", "3050" and "C:\dados\pdv.fdb"; the
// drive's own colon stays in the path. In "C:/dados/pdv.fdb" no colon follows the first slash, so
// the whole text is the path and server and port stay empty.
void SepararTextoBanco(const QString& banco, QString& servidor, QString& porta, QString& caminho) {
    servidor.clear();
    porta.clear();
    const qsizetype barra = banco.indexOf(QLatin1Char('/'));
    // The search starts after the slash, so a drive letter's colon in front of it is not taken for
    // the end of the port.
    const qsizetype doisPontos = barra >= 0 ? banco.indexOf(QLatin1Char(':'), barra + 1) : -1;
    // A server needs something before the "/" (a bare "/path" is a path).
    if (barra > 0 && doisPontos > barra) {
        servidor = banco.left(barra);
        porta = banco.mid(barra + 1, doisPontos - barra - 1);
        caminho = banco.mid(doisPontos + 1);
    } else {
        caminho = banco;
    }
}

// Describes the local database for display. A null or closed connection gives an empty record; a
// database error while reading the version costs only the version, because server, port and path
// come from the connection's parameters and are filled before the query.
Tela::TDadosBancoLocalTela DadosBancoLocal(BancoDados::TConexao* conexao) {
    Tela::TDadosBancoLocalTela d;
    if (!conexao || !conexao->Aberta()) return d;
    SepararTextoBanco(conexao->Parametros().Banco, d.Servidor, d.Porta, d.Caminho);
    try {
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        d.Versao = tx.ConsultarValor(QStringLiteral("select first 1 VERSAO_BANCO from TB_CONTROLE")).ComoTexto();
        tx.Confirmar();
    } catch (const BancoDados::EBancoDados&) {
        // The error may also come from Confirmar, after the version was already read; clearing it
        // keeps a value from an unfinished transaction off the screen. Exceptions other than
        // EBancoDados pass on to the caller.
        d.Versao.clear();
    }
    return d;
}

void CriarConfiguracaoTerminalTela(Configuracao::TConfigFile& config, TDtmConexao& conexao,
                                   Tela::TConfiguracaoTerminalTela& r) {
    Configuracao::TConfigFile* c = &config;
    TDtmConexao* x = &conexao;
    r.Numero = [c] { return c->PDV().NumeroTerminal(); };
    // ConexaoDatasets() is asked at each call and may give null here, since DadosBancoLocal tests
    // it.
    r.ConsultarBancoLocal = [x] { return DadosBancoLocal(x->ConexaoDatasets()); };
    r.SolicitaObservacao = [c] { return c->Restaurante().UtilizaObservacaoItem(); };
    r.NomeRepresentante = [c] { return c->Representante().NomeFantasia(); };
    r.TelefoneRepresentante = [c] { return c->Representante().Telefone(); };
    r.QuantidadeBackups = [c] { return c->Backup().QtBackupsManter(); };
    // Read by section and key at each call, with true passed as the default value.
    r.FecharDiaAnterior = [c] {
        return c->ReadBool(QStringLiteral("PDV"), QStringLiteral("FecharDiaAnteriorAutomaticamente"), true);
    };
}

void CriarRetaguardaTela(TDtmConexao& conexao, TDtmAutomacaoImportar& importacao, Configuracao::TConfigFile& config,
                         Tela::TDependenciasRetaguardaTela& r) {
    Configuracao::TConfigFile* c = &config;
    TDtmConexao* x = &conexao;
    TDtmAutomacaoImportar* i = &importacao;
    r.Ativa = [c] { return c->Integracao().IntegracaoRetaguarda(); };
    r.ConsultarServidor = [c] {
        // Read here, on the caller's thread: the probe touches nothing but these values.
        const QString endereco = c->ConexaoAutomacao().Ip();
        const int porta = c->ConexaoAutomacao().Porta();
        // The probe runs on Qt's global thread pool and the caller gets its future at once, so an
        // unreachable server does not hold up the window. The lambda must go on capturing copies:
        // the configuration belongs to the caller's thread.
        return QtConcurrent::run([endereco, porta] { return Tela::ServidorAcessivel(endereco, porta, 500); });
    };
    // Dereferences the dataset connection, so it needs one to exist, unlike ConsultarBancoLocal,
    // which accepts null.
    r.LerEstado = [c, x] {
        return IntegracaoRetaguarda::CarregarStatusRetaguarda(*x->ConexaoDatasets(), c->PDV().NumeroTerminal());
    };
    r.LerUltimaSincronizacao = [c](bool envio) { return c->Integracao().UltimaSincronizacao(envio); };
    r.CarregarImagem = [i, c](int32_t produto, QLabel* imagem, bool& possuiImagem) {
        possuiImagem = CarregarImagemProdutoPDV(*i, *c, produto, imagem);
    };
}

// ---- cash, terminal, financial and documents ----

void CriarOperacoesCaixaTela(TDtmConexao& conexao, TDtmPDV& pdv, Tela::TOperacoesCaixaTela& r) {
    TDtmConexao* x = &conexao;
    TDtmPDV* p = &pdv;
    r.DataViradaConferida = [x] { return x->DataViradaConferida(); };
    r.ProcessarVirada = [x](const QDate& data) { return x->ProcessarViradaMovimento(data); };
    r.RetirarAvisoFechamento = [x] { return x->RetirarAvisoFechamentoInicializacao(); };
    r.DiaAberto = [x] { return x->MovimentoCaixa().DiaAberto == QLatin1String("S"); };
    // Not the opposite of DiaAberto: each compares with its own letter, so a day state that is
    // neither "S" nor "N", such as an empty one, makes both false. Code that needs a closed day
    // must ask this one rather than negate the other.
    r.DiaFechado = [x] { return x->MovimentoCaixa().DiaAberto == QLatin1String("N"); };
    r.DataMovimento = [x] { return x->MovimentoCaixa().DataAtual; };
    r.TemOperadorMovimento = [x] { return x->MovimentoCaixa().Operador > 0; };
    r.Operador = [x] { return x->Operador(); };
    // Zero stands for no supervisor, so callers need not test the pointer.
    r.CodigoSupervisor = [x] { return x->Supervisor() ? x->Supervisor()->Codigo() : 0; };
    r.AbrirOperadores = [x] { return x->AbrirOperadores(); };
    r.ValidarSupervisor = [x] { return x->ValidarSupervisor(); };
    r.ValidarOperador = [x] { return x->ValidarOperador(); };
    r.RegistrarOperador = [x](int operador, int supervisor) { x->RegistrarOperadorCaixa(operador, supervisor); };
    // Always today's balances of the current operator, whatever the query held.
    r.ConsultarSaldosSangria = [p](TConsulta&) {
        // The PDV module's own clock decides the day when it has one; the program's clock is the
        // fallback, which also avoids calling an empty function.
        const QDate hoje = p->Relogio().DataCivil ? p->Relogio().DataCivil() : Kestro::Relogio::Hoje();
        return p->MovimentacoesCaixa().SaldosSangria(hoje);
    };
}

void CriarOperacoesTerminalTela(TDtmConexao& conexao, TDtmBancoDadosAtualizacao& atualizacao, TDtmPDV& pdv,
                                Tela::TOperacoesTerminalTela& r) {
    TDtmConexao* x = &conexao;
    TDtmBancoDadosAtualizacao* a = &atualizacao;
    TDtmPDV* p = &pdv;
    r.AbrirConfiguracao = [x] { return x->AbrirConfiguracaoTerminal(); };
    r.AbrirEmpresa = [x] { return x->AbrirEmpresa(); };
    r.ConsultarUF = [x] { return x->ConsultarUFEmpresa(); };
    r.ClicheEmpresa = [x] { return x->GetClicheEmpresa(); };
    // The company and terminal numbers are read on the calling thread, before the backup thread is
    // asked for, and are passed as arguments.
    r.IniciarBackup = [a, p] { a->IniciarThreadBackup(p->CNPJEstabelecimento(), p->NumeroTerminal()); };
    // The window runs it at its first show.
    r.ImportarTabelaCEST = ImportarTabelaCESTPDV(atualizacao, conexao);
    r.LimparDiretorio = [](const QString& pasta, const QString& mascara, int manter) {
        TDtmConexao::LimparDiretorio(pasta, mascara, manter);
    };
    // Only the exact value "N" blocks. Any other content of the parameter, an empty one included,
    // lets a zero quantity through.
    r.BloquearQuantidadeZero = [x] { return x->ParametrosPDV().VendaQtdeZero == QLatin1String("N"); };
}

void CriarOperacoesFinanceiroTela(TDtmPDV& pdv, TDtmConexao& conexao, TDtmAutomacaoImportar& importar,
                                  Tela::TOperacoesFinanceiroTela& r) {
    TDtmPDV* p = &pdv;
    TDtmConexao* x = &conexao;
    TDtmAutomacaoImportar* a = &importar;
    // The supervisor check is handed over as a callback instead of being run first, so the
    // reconciliation itself controls when it is asked.
    r.AnalisarConciliacao = [p, x] { p->AnalisarConciliacaoFinanceira([x] { return x->ValidarSupervisor(); }); };
    r.ManterIntermediadores = [p] { p->ManterIntermediadores(); };
    // The back office's connection lives as long as the screen; it opens on the first query.
    r.AbrirContasReceber = [a](QWidget* dono, const Pagamentos::TContextoTelaContasReceber& contexto) {
        BancoDados::TParametrosConexao local, remota;
        // Fills the parameters of both databases in one call; only the back office's are needed to
        // build the connection below.
        a->CapturarConexoes(local, remota);
        BancoDados::TConexao retaguarda(remota);
        // The caller's context is const, so a copy takes the extra connection. The pointer set in
        // it refers to a local of this lambda and is valid only until the call returns: the screen
        // must finish inside ShowContaReceberCliente and keep nothing of it.
        Pagamentos::TContextoTelaContasReceber copia = contexto;
        copia.ConexaoRetaguarda = &retaguarda;
        Pagamentos::TFrmClienteContaReceber::ShowContaReceberCliente(dono, copia);
    };
    r.MostrarPagamento = [p, x](Currency valor, QWidget* dono) {
        // Built anew for each payment, so the connection and the TEF availability are those of the
        // moment the dialog opens, not those of the window's start.
        Pagamentos::TContextoPagamentoContaCliente c;
        c.Conexao = x->ConexaoDatasets();
        c.PossuiTEF = p->PossuiTEF();
        c.ConsultarUFEmpresa = [x] { return x->ConsultarUFEmpresa(); };
        c.SelecionarIntermediadorPix = [p, x] {
            return SelecionarIntermediadorPDV(*p, *x, Vendas::TMeioPagamentoVenda::mpPixManual, {},
                                              QStringLiteral("Recebimento de cliente"));
        };
        return Pagamentos::TFrmClienteContaReceberPagamento::ShowPagamento(valor, dono, c);
    };
}

void CriarOperacoesDocumentosTela(TDtmConexao& conexao, TDtmPDV& pdv, Tela::TOperacoesDocumentosTela& r) {
    TDtmPDV* p = &pdv;
    TDtmConexao* x = &conexao;
    // The parameters arrive as moment, end, start, while the generator below takes start, end,
    // moment. Both dates have the same type, so swapping them would still compile and only turn
    // the period round.
    r.GerarSped = [p, x](const QDateTime& momento, const QDate& fim, const QDate& inicio) {
        BancoDados::TConexao* c = x->ConexaoDatasets();
        // The generator takes the connection by reference, so its absence must be refused before
        // the call.
        if (!c) throw EInvalidOpException(QStringLiteral("Banco de dados do PDV nao conectado."));
        // Turns a query into an optional first row: no rows give nullopt, which lets the generator
        // tell a missing company or accountant from an empty record. The query is taken by value
        // and ends with the helper; only the row goes on.
        const auto primeira = [](TConsulta consulta) -> std::optional<BancoDados::TRegistro> {
            if (consulta.Vazia()) return std::nullopt;
            return consulta.Primeiro();
        };
        // Signing is passed as a callback that receives the file's path, which leaves the moment
        // of signing to the generator. Its result is discarded, so only an exception from it can
        // reach the caller.
        Fiscal::TKacEAD* ead = &p->EAD();
        return Fiscal::TDtmSpedDF::GerarArquivoSpedDF(
            inicio, fim, momento, *c, Infraestrutura::DiretorioArquivosPDV(),
            [x, primeira] { return primeira(x->AbrirEmpresa()); },
            [x, primeira] { return primeira(x->AbrirContador()); },
            [ead](const QString& arquivo) { (void)ead->AssinarArquivoComEAD(arquivo, false); });
    };
    r.AbrirHistoricoCancelamento = [p, x] { (void)AbrirHistoricoCancelamento(*p, *x); };
    r.AbrirCancelamentoVenda = [p, x](const QString& venda) { return AbrirCancelamentoVenda(*p, *x, venda); };
    r.SolicitarFilaFiscal = [p] { p->SolicitarProcessamentoFiscal(); };
}

// ---- sale editing, catalogue, data and scale ----

void CriarOperacoesEdicaoVendaTela(TDtmPDV& pdv, TDtmConexao& conexao, Vendas::TSelecaoVendaCheckout& selecao,
                                   Tela::TOperacoesEdicaoVendaTela& r) {
    TDtmPDV* p = &pdv;
    TDtmConexao* x = &conexao;
    Vendas::TSelecaoVendaCheckout* s = &selecao;
    r.Cliente = [x] { return x->Cliente(); };
    r.Vendedor = [x] { return x->Vendedor(); };
    r.Desconto = [x] { return x->Desconto(); };
    r.Acrescimo = [x] { return x->Acrescimo(); };
    r.LimparSelecao = [s] { s->Limpar(); };
    // Every call carries a new command identifier, so repeating it is a new command. In
    // DefinirAjusteItem and AdicionarItem the caller supplies the identifier and can send the same
    // one again. The revision comes from the caller in each case where one is passed.
    r.IdentificarConsumidor = [p](const QString& venda, const Vendas::TConsumidorVenda& consumidor, int32_t revisao) {
        (void)p->VendasComerciais().IdentificarConsumidor(venda, Kestro::NovoIdentificador(), consumidor, revisao);
    };
    r.CancelarItem = [p](const QString& venda, int numero, int32_t produto) {
        (void)p->VendasComerciais().CancelarItemSelecionado(venda, numero, produto);
    };
    r.DefinirAjusteItem = [p](const QString& venda, const QString& comando, const QString& item, int32_t revisao,
                              Currency desconto, Currency acrescimo) {
        (void)p->VendasComerciais().DefinirAjusteItem(venda, comando, item, revisao, desconto, acrescimo);
    };
    // The outer call builds the sale service (raising when it cannot); each
    // call of the command reads it again.
    r.AdicionarItem = [p]() -> Vendas::TAdicionarItemCheckout {
        (void)p->VendasComerciais();
        // The updated sale comes back through dados, assigned only after the service has returned.
        // If AdicionarItem raises, the caller's sale keeps its earlier content.
        return
            [p](const QString& venda, const QString& comando, Vendas::TDadosVenda& dados,
                const Vendas::TItemVenda& item) { dados = p->VendasComerciais().AdicionarItem(venda, comando, item); };
    };
    r.ImportarOrigem = [p]() -> Vendas::TImportarOrigemCheckout {
        (void)p->VendasComerciais();
        // Same two steps as AdicionarItem, except that the service's result is returned instead of
        // written into a parameter.
        return
            [p](const QString& venda, const QString& comando, int32_t revisao, const Vendas::TVinculosVenda& vinculos,
                const Vendas::TConsumidorVenda& consumidor, const QList<Vendas::TItemVenda>& itens) {
                return p->VendasComerciais().ImportarOrigem(venda, comando, revisao, vinculos, consumidor, itens);
            };
    };
    // Opens a sale to receive imported items. Each call makes a new UUID, so calling it twice asks
    // for two sales; without an operator the code sent is 0.
    r.AbrirVendaOrigem = [p, x] {
        const int regime = x->RegimeTributarioEmpresa();
        const int operador = x->Operador() ? x->Operador()->Codigo() : 0;
        return p->VendasComerciais().Abrir(
            Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), p->NumeroTerminal(), operador, regime));
    };
    r.PrepararComandos = [p] { p->VendasComerciais().PrepararComandos(); };
    r.ItensGravados = [p] { return p->VendasComerciais().UltimosItensGravados(); };
    r.CapturarFiscalItem = [p](int32_t produto, const QString& codigo) {
        return p->CapturarFiscalItem(produto, codigo);
    };
}

void CriarOperacoesCatalogoTela(TDtmPDV& pdv, TDtmConexao& conexao, Tela::TOperacoesCatalogoTela& r) {
    TDtmConexao* x = &conexao;
    TDtmPDV* p = &pdv;
    r.CriarConsultaProduto = [x] { return x->CriarConsultaLocal(); };
    // The search and grid dialogs share one product lookup over the screens'
    // connection, prepared on first use.
    auto consulta = std::make_shared<std::shared_ptr<Vendas::TConsultaProdutoFireDAC>>();
    // The outer shared_ptr is a slot common to every copy of this lambda: whichever dialog comes
    // first fills it and the others find it filled. Capturing the inner pointer directly would
    // give each copy its own null. The connection is wrapped with an empty owner, so the lookup
    // never deletes it; TDtmConexao must keep that same connection alive for as long as the lookup
    // is used, because it is not asked for again.
    const auto consultaProdutos = [x, consulta] {
        if (!*consulta)
            *consulta = std::make_shared<Vendas::TConsultaProdutoFireDAC>(
                std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), x->ConexaoDatasets()));
        return *consulta;
    };
    // The caller owns the dialog returned. Its context shares the lookup above, so closing one
    // search does not discard what the next will use.
    r.CriarBuscaProduto = [p, consultaProdutos](QWidget* dono) {
        Vendas::TContextoBuscaProduto contexto;
        contexto.Consulta = consultaProdutos();
        contexto.AtualizarCadastros = [p] { p->AtualizarCadastrosNaBusca(); };
        return std::make_unique<Vendas::TFrmProdutoBusca>(dono, contexto);
    };
    // The lookup is dereferenced at once, which is sound because consultaProdutos creates it when
    // the slot is still empty.
    r.SelecionarGrade = [consultaProdutos](QWidget* dono, int32_t produto, const QString& descricao, int& resposta) {
        return Vendas::TFrmProdutoGrade::ExibirSelecao(dono, *consultaProdutos(), produto, descricao, resposta);
    };
    // For a background search's own connection; stays in the process.
    r.ParametrosSugestoes = [x] {
        // The parameters are copied and flattened into "Name=value" strings, so the background
        // search can open its own connection without touching the window's connection object.
        const BancoDados::TParametrosConexao c = x->ConexaoDatasets()->Parametros();
        return QStringList{QStringLiteral("Database=") + c.Banco, QStringLiteral("User_Name=") + c.Usuario,
                           QStringLiteral("Password=") + c.Senha,
                           QStringLiteral("CharacterSet=") + c.ConjuntoCaracteres};
    };
    r.SelecionarCliente = [p, x](QWidget* dono, Vendas::TConsumidorVenda& consumidor, QString& situacao) {
        return Vendas::TFrmClienteBusca::SelecionarCliente(
            dono, *x->ConexaoDatasets(), [p] { p->AtualizarCadastrosNaBusca(); }, consumidor, situacao);
    };
}

void CriarOperacoesDadosTela(TDtmConexao& conexao, Configuracao::TConfigFile& config, Tela::TOperacoesDadosTela& r) {
    TDtmConexao* x = &conexao;
    Configuracao::TConfigFile* c = &config;
    // Only binds the query to the window's connection; opening it is left to the caller.
    r.VincularItensCupom = [x](TConsulta& itens) { itens.DefinirConexao(*x->ConexaoDatasets()); };
    // The legacy coupon header of the sale, on this terminal only.
    r.ProjetarCupom = [x, c](TConsulta& cabecalho, const QString& venda) {
        cabecalho.DefinirConexao(*x->ConexaoDatasets());
        // The sale's row holds the coupon's key in LEGADO_ECF and LEGADO_EMISSAO. When either is
        // null the join matches nothing, and a sale of another terminal falls out through the ECF
        // filter; both cases end in the refusal below.
        cabecalho.Abrir(QStringLiteral("select C.* from TB_PDV_VENDA V join TB_CUPOM C on C.ECF = V.LEGADO_ECF and "
                                       "C.DT_EMISSAO = V.LEGADO_EMISSAO where V.ID = :ID and C.ECF = :ECF"),
                        {{QStringLiteral("ID"), venda}, {QStringLiteral("ECF"), c->PDV().NumeroTerminal()}});
        // Exactly one header is accepted: none means no coupon for this sale here, and several
        // would leave the choice to row order. The query is closed before raising, so the caller
        // is not left with an open result that was refused.
        if (cabecalho.Quantidade() != 1) {
            cabecalho.Fechar();
            throw Vendas::EVenda(QStringLiteral("Venda sem projecao comercial unica neste terminal"));
        }
    };
    r.GravarIBPT = GravarTabelaIBPTPDV(conexao);
    r.ConsultarTurnos = [x](const std::function<void(int)>& mostrar, const std::function<void(int)>& imprimir) {
        Caixa::TFrmTurnoConsulta::ExibirConsultarTurnos(*x->ConexaoDatasets(), mostrar, imprimir);
    };
}

void CriarOperacoesBalancaTela(TDtmPDV& pdv, Tela::TOperacoesBalancaTela& r) {
    TDtmPDV* p = &pdv;
    // The order matters: whether a scale is configured is asked only after the initialisation has
    // run.
    r.Inicializar = [p] {
        p->InicializarBalanca();
        return p->BalancaConfigurada();
    };
    r.Ativar = [p] { p->Balanca().Ativar(); };
    r.Desativar = [p] { p->Balanca().Desativar(); };
    r.LerPeso = [p] { return p->Balanca().LePeso(10000); };
    r.UltimoPeso = [p] { return p->Balanca().UltimoPesoLido(); };
    // The weighed-goods labels go through the module's decoder.
    r.ConfigurarEtiqueta = [p] { p->ConfiguraCodificacaoEtiquetaBalanca(); };
    r.PrefixoEtiqueta = [p] { return p->DecodificadorEtiquetas().Prefixo(); };
    // The layout counts as by weight when its text holds a capital "P" anywhere; the comparison is
    // case-sensitive, so a small "p" does not count.
    r.EtiquetaPorPeso = [p] { return p->DecodificadorEtiquetas().Codificacao().contains(QLatin1Char('P')); };
    r.LerEtiqueta = [p](const QString& etiqueta) {
        return Vendas::LerEtiquetaBalanca(p->DecodificadorEtiquetas(), etiqueta);
    };
    // Takes no label: it reads the total the shared decoder holds at that moment, so LerEtiqueta
    // must run first for the label in question and no other label may be read in between.
    r.TotalEtiqueta = [p] { return p->DecodificadorEtiquetas().Total(); };
}

// ---- the window's fiscal, TEF, printer, cash and closing records ----

namespace {

void CriarFiscalETEF(TDtmPDV& pdv, TDtmConexao& conexao, Tela::TOperacoesFiscalTelaPrincipal& f,
                     Tela::TOperacoesTEFTelaPrincipal& t) {
    TDtmPDV* p = &pdv;
    f.ModoOffline = [p] { return p->NFCeModoOffLine(); };
    f.EnviandoOffline = [p] { return p->EnviandoOffLine(); };
    f.Processando = [p] { return p->ProcessamentoFiscalEmAndamento(); };
    f.ErroProcessamento = [p] { return p->ErroProcessamentoFiscal(); };
    // The fiscal queue's summaries, on the window's connection (main thread).
    TDtmConexao* x = &conexao;
    f.ResumoFila = [p, x] { return Fiscal::ResumirPendenciasFiscaisTerminal(x->ConexaoDatasets(), p->NumeroTerminal()); };
    f.ResumoSemAutorizacao = [p, x] {
        return Fiscal::ResumirVendasSemAutorizacao(x->ConexaoDatasets(), p->NumeroTerminal());
    };
    f.PrimeiraPendencia = [p, x] {
        BancoDados::TConexao* c = x->ConexaoDatasets();
        // With no connection the result is an empty string, the same type of answer as a sale
        // identifier, so the caller has no exception to handle.
        return c ? Fiscal::PrimeiraVendaComPendenciaFiscal(*c, p->NumeroTerminal()) : QString();
    };
    f.SituacaoEmissao = [p](const QString& venda, bool& finalizado, bool& liberado) {
        return p->SituacaoEmissaoEmSegundoPlano(venda, finalizado, liberado);
    };
    f.NFCeHabilitada = [p] { return p->IsNFCE(); };
    f.EmHomologacao = [p] { return p->EmHomologacao(); };
    // A non-fiscal terminal signs nothing: no certificate notice.
    f.DiasCertificado = [p]() -> int {
        // The largest int keeps a "fewer than so many days left" test false whatever limit the
        // window uses. Returning 0 here would look like a certificate at its end.
        if (!p->IsNFCE()) return std::numeric_limits<int>::max();
        return CriarVerificacoesFiscais(*p)->GetDiasVencimentoCertificadoDigital();
    };
    f.DefinirModoOffline = [p](bool offline) { p->SetNFCeModoOffLine(offline); };
    f.AbrirMenu = [p] { p->ExibirMenuFiscalNFCe(nullptr); };
    // The cast gives null when the owner is not the main window. The owner itself is still passed
    // as the last argument, so the maintenance screen has it in either case.
    f.AbrirManutencao = [p, x](QWidget* dono) {
        AbrirManutencaoNFCe(qobject_cast<Apresentacao::TFrmKestroVevUVU*>(dono), *p, *x, dono);
    };

    t.Disponivel = [p] { return p->PossuiTEF(); };
    t.EmAndamento = [p] { return p->SiTefComercialEmAndamento(); };
    t.Administrar = [p] { p->AdministrarTEF(); };
    // The start-up check: the selected sale's started SiTef payment resumed,
    // else the open reversals of concluded sales named.
    t.ConsultarPendencia = [p](bool& semPendencias) {
        // The selection callback of the session may be unset; it is then replaced by an empty sale
        // identifier.
        const TSessaoComercialPDV& sessao = p->SessaoComercial();
        const QString aviso =
            p->VerificarPagamentoSiTef(sessao.VendaSelecionada ? sessao.VendaSelecionada() : QString(), semPendencias);
        // The reversals are looked up only when the first check has nothing to say, so a payment
        // to resume takes precedence. semPendencias is set by the first check alone; the text of
        // the second query does not change it.
        return aviso.isEmpty() ? p->EstornosSiTefPendentesDeVendasConcluidas() : aviso;
    };
}

void CriarImpressoraTela(TDtmPDV& pdv, Configuracao::TConfigFile& config, Tela::TImpressoraTelaPrincipal& r) {
    TDtmPDV* p = &pdv;
    Configuracao::TConfigFile* c = &config;
    // Polling is allowed only when four conditions hold: no REST integration, no offline sending,
    // no SiTef operation under way and a printer that can be asked. They are tested in that order,
    // so the printer object is not touched when an earlier one already refuses.
    r.PermitirConsulta = [p, c] {
        if (c->Integracao().UtilizaIntegracaoWS()) return false;
        return !p->EnviandoOffLine() && !p->SiTefComercialEmAndamento() &&
               Tela::PodeConsultarPosPrinter(*p->PosPrinter());
    };
    r.PodeLer = [p] { return p->PosPrinter()->PodeLerDaPorta(); };
    r.ConsultarStatus = [p] { return Tela::IniciarConsultaStatusPosPrinter(*p->PosPrinter()); };
    r.LerColunasRecibo = [p] { return p->PosPrinter()->Colunas(); };
}

void CriarFechamentoCheckout(TModulosPDV& m, Configuracao::TConfigFile& config, Tela::TFiscalCheckoutPDV& fiscal,
                             Tela::TOperacoesFechamentoCheckout& o) {
    // m keeps the ownership; the lambdas hold these raw pointers as they are now. A module created
    // or replaced after this point would not be seen, so PDV, Conexao and Integracao must be in
    // place before the call.
    TDtmPDV* p = m.PDV.get();
    TDtmConexao* x = m.Conexao.get();
    TDtmIntegracao* integracao = m.Integracao.get();
    Vendas::TSelecaoVendaCheckout* s = &m.Selecao;
    o.RetomarVenda = [p](Vendas::TDadosVenda& dados) {
        return p->VendasComerciais().RetomarTerminal(p->NumeroTerminal(), dados);
    };
    // Sales of the REST service interrupted before their emission are ended; the
    // checkout's own sales stay for the operator to resume.
    o.RecuperarAbertas = [p] {
        Vendas::TServicoVendas& vendas = p->VendasComerciais();
        // The list of open sales is complete before the first one is ended. The callback holds the
        // service by reference, so it is meant for use within this call only.
        IntegracaoWS::RecuperarVendasRESTInterrompidas(
            vendas.EmAndamento(p->NumeroTerminal()),
            [&vendas](const Vendas::TPedidoReaberturaVenda& pedido) { (void)vendas.EncerrarREST(pedido); });
    };
    // The customer and the seller follow the sale (a resumed sale shows its own).
    o.SelecionarVenda = [s, x](const Vendas::TDadosVenda& dados) {
        s->Selecionar(dados.ID);
        if (x->Cliente()) Vendas::CopiarConsumidorComercial(*x->Cliente(), dados.Consumidor);
        if (x->Vendedor()) Vendas::DefinirOperadorComercial(*x->Vendedor(), dados.Vinculos.Vendedor);
    };
    o.AbrirVenda = [p](const Vendas::TPedidoAberturaVenda& pedido) { return p->VendasComerciais().Abrir(pedido); };
    o.VendaSelecionada = [s] { return s->ID(); };
    o.RecuperarVenda = [p](const QString& id) { return p->VendasComerciais().Recuperar(id); };
    o.SolicitarProcessamento = [p] { p->SolicitarProcessamentoFiscal(); };
    // The counterpart of SelecionarVenda: besides the selection it clears the shared customer and
    // seller, otherwise the next sale would begin with those of the last one.
    o.LimparSessao = [s, x] {
        s->Limpar();
        if (x->Cliente()) x->Cliente()->Clear();
        if (x->Vendedor()) x->Vendedor()->Clear();
    };
    // With no sale on screen there is nothing to reload (a start-up notice refreshes it before it shows).
    o.AtualizarSelecao = [s] {
        if (!s->ID().isEmpty()) s->Atualizar();
    };
    o.EnviarDados = [integracao] { integracao->EnviarDados(); };
    o.ImprimirComprovante = [p](const Vendas::TDadosVenda& dados) { p->ImprimirComprovanteRetaguarda(dados); };

    fiscal.Emitir = [p](const QString& venda) { return p->ProcessarNFCeComercial(venda); };
    fiscal.Imprimir = [p](const QString& venda) { p->ImprimirNFCeComercial(venda, false); };
    fiscal.ConsultarAviso = [p](const QString& venda, bool& finalizado) {
        return p->SituacaoEmissaoEmSegundoPlano(venda, finalizado);
    };
    // Comes last because it receives both records: the callbacks above are already set when it
    // runs, and moving it up would show it empty ones.
    CriarFechamentoFiscalCheckoutPDV(m, config, fiscal, o);
}

// "Geração Ato Cotepe ICMS 35/05": the fiscal book dialog over the window's GerarSped.
void DefinirAcaoGeracaoSped(Apresentacao::TFrmKestroVevUVU& janela) {
    Apresentacao::TFrmKestroVevUVU* t = &janela;
    janela.DefinirAcao(QStringLiteral("actCotepe3505"), [t] {
        // The action is started from Qt's event loop, through which an exception must not travel.
        // Whatever leaves the dialog's construction or exec goes to the window's handler instead.
        try {
            Fiscal::TFrmSpedDFGeracao tela(t, [t](const QDate& inicio, const QDate& fim, const QDateTime& momento) {
                // Looked up when the dialog asks for the file, not when the action is defined. An
                // empty callback is refused under the feature's name before it could be called.
                const auto& gerar = t->OperacoesDocumentos().GerarSped;
                if (!gerar) RecusarIndisponivel(QStringLiteral("Livro fiscal digital (SPED DF)"));
                // The dialog supplies start, end, moment and GerarSped takes moment, end, start,
                // so the order is turned here.
                return gerar(momento, fim, inicio);
            });
            // Errors the dialog meets while it stays open go to the same handler as those caught
            // below, so both are shown alike.
            tela.TratarErro = [t](const std::exception& e) { t->TratarExcecao(e); };
            tela.exec();
        } catch (const std::exception& e) {
            t->TratarExcecao(e);
        }
    });
}

} // namespace

Tela::TRegistrosTelaPrincipal RegistrosTelaPrincipal(TModulosPDV& m, Configuracao::TConfigFile& config, QWidget* tela) {
    Tela::TRegistrosTelaPrincipal r;
    CriarEstadoVCLTelaPrincipal(tela, r.EstadoVCL);
    r.Formatacao = [] { return FormatacaoPDV(); };
    CriarRelogioTelaPrincipal(r.Relogio);
    CriarConfiguracaoTerminalTela(config, *m.Conexao, r.Terminal);
    CriarConfiguracaoIntegracaoTela(config, r.Integracao);
    CriarOperacoesFinanceiroTela(*m.PDV, *m.Conexao, *m.Importacao, r.Financeiro);
    CriarOperacoesDocumentosTela(*m.Conexao, *m.PDV, r.Documentos);
    CriarOperacoesTerminalTela(*m.Conexao, *m.Atualizacao, *m.PDV, r.OperacoesTerminal);
    CriarOperacoesCaixaTela(*m.Conexao, *m.PDV, r.Caixa);
    CriarOperacoesDadosTela(*m.Conexao, config, r.Dados);
    CriarOperacoesBalancaTela(*m.PDV, r.Balanca);
    CriarOperacoesCatalogoTela(*m.PDV, *m.Conexao, r.Catalogo);
    CriarOperacoesEdicaoVendaTela(*m.PDV, *m.Conexao, m.Selecao, r.Edicao);
    CriarFiscalETEF(*m.PDV, *m.Conexao, r.Fiscal, r.TEF);
    CriarImpressoraTela(*m.PDV, config, r.Impressora);
    CriarRetaguardaTela(*m.Conexao, *m.Importacao, config, r.Retaguarda);

    r.CaixaETurno.Movimentacoes = &m.PDV->MovimentacoesCaixa();
    // This pointer is taken once, now, while the shift dialog below asks p->Turno() at each
    // opening. The shift object must therefore stay the same for as long as the record is used.
    r.CaixaETurno.Turno = m.PDV->Turno();
    TDtmPDV* p = m.PDV.get();
    r.CaixaETurno.LerColunasImpressao = [p] { return p->PosPrinter()->ColunasFonteNormal; };
    auto autorizacao =
        std::make_shared<Caixa::TAutorizacaoFechamentoCaixa>(Caixa::CriarAutorizacaoFechamentoCaixa(*m.Conexao));
    // One authorisation object is shared by this field and both closing dialogs. Copies of the
    // record share it too, and it lives until the last of them is gone.
    r.CaixaETurno.Autorizacao = autorizacao;
    // The lambdas capture the module set rather than the window, so m.Tela is read at each call:
    // without a window the fiscal summary is simply empty.
    TModulosPDV* modulos = &m;
    // The fiscal queue's lines of the day report come from the window itself.
    const auto resumoFiscal = [modulos] { return modulos->Tela ? modulos->Tela->ResumoFiscalFechamento() : QString(); };
    // Runs the dialog to its end on the stack. Only mrOk counts as closed; any other way out
    // returns false, and the caller must not treat the day as closed.
    r.CaixaETurno.ExibirFechamentoDia = [p, autorizacao, resumoFiscal](QWidget* dono) {
        Caixa::TFrmDiaFechamento tela(
            dono, Caixa::CriarContextoFechamentoDia(p->MovimentacoesCaixa(), *autorizacao, resumoFiscal));
        tela.exec();
        return tela.ModalResultado() == Mensagens::mrOk;
    };
    r.CaixaETurno.ExibirFechamentoTurno = [p, autorizacao, resumoFiscal](QWidget* dono) {
        // The summary context is built for each opening and copied into the print callback, so
        // printing a shift does not depend on this local variable.
        const Caixa::TContextoResumoTurno resumo =
            Caixa::CriarContextoResumoTurno(p->MovimentacoesCaixa(), *p->Turno());
        Caixa::TFrmTurnoFechamento tela(
            dono, Caixa::CriarContextoFechamentoTurno(
                      p->MovimentacoesCaixa(), *p->Turno(), *autorizacao, resumoFiscal,
                      [resumo](int turno) { Caixa::TFrmTurnoPreview::ImprimirTurno(resumo, turno); }));
        tela.exec();
        return tela.ModalResultado() == Mensagens::mrOk;
    };

    CriarFechamentoCheckout(m, config, r.FiscalCheckout, r.FechamentoCheckout);
    CriarOrigensTela(m, config, r);

    // The list of services is made again at each call, so both callbacks judge the modules as they
    // stand at that moment.
    r.Servicos.Encerrados = [modulos] { return ServicosEncerrados(ServicosEncerramentoDe(*modulos)); };
    r.Servicos.TentarEncerrar = [modulos] { return TentarEncerrarServicos(ServicosEncerramentoDe(*modulos)); };
    r.Servicos.AtualizarCadastros = [modulos] { modulos->Integracao->AtualizarCadastrosAgora(); };
    r.Servicos.ResumoCarga = [modulos] { return modulos->Importacao->ResumoUltimaCarga(); };
    return r;
}

std::vector<TLigacao> LigacoesTelaPrincipal(const Tela::TRegistrosTelaPrincipal& r) {
    std::vector<TLigacao> ligacoes;
    // Each member of the record gives one entry with its name and whether it is filled. Unfilled
    // ones are kept with false, so the check that follows can name what is lacking.
    ParaCadaMembro(r, [&ligacoes](const QString& nome, bool preenchido) { ligacoes.push_back({nome, preenchido}); });
    return ligacoes;
}

// Builds the ready window and passes its ownership to the caller as a plain QWidget; m.Tela only
// refers to it.
std::unique_ptr<QWidget> CriarTelaPrincipalPDV(TModulosPDV& m, Configuracao::TConfigFile& config) {
    auto tela = std::make_unique<Tela::TFrmKestroVevUVU>();
    Tela::TFrmKestroVevUVU* janela = tela.get();
    // Set before the records are made, because callbacks such as the fiscal summary find the
    // window through m.Tela.
    m.Tela = janela;
    const Tela::TRegistrosTelaPrincipal registros = RegistrosTelaPrincipal(m, config, janela);
    // The check stands before Configurar, so a refusal of an incomplete record comes before the
    // window has received any callback.
    ExigirLigacoes(LigacoesTelaPrincipal(registros));
    janela->Configurar(registros);
    // The actions live as long as the window.
    auto* acoes = new Tela::TAcoesTelaPrincipal(*janela, DependenciasAcoesTela(m, config));
    // The window becomes the Qt parent and deletes the actions together with itself, which is why
    // they are created with a plain new and not deleted here.
    acoes->setParent(janela);
    acoes->Configurar();
    DefinirAcaoTabelaIBPT(*janela, *m.PDV, config);
    DefinirAcaoGeracaoSped(*janela);
    // The PDV module now holds three callbacks with a raw pointer to the window, which is also
    // given as the first argument. They may be called only while the window exists, so this
    // binding must not be used after its destruction.
    m.PDV->VincularInterfaceFiscal(
        janela, [janela] { return janela->CupomLegadoEmAberto(); },
        [janela] { return janela->DisponivelParaImpressaoFiscal(); }, [janela] { janela->AtualizarAvisoFiscal(); });
    return tela;
}

} // namespace Kestro::PDV::Composicao
