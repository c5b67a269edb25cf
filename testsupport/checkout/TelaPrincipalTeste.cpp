/*
 * Runs the sale, cash and shift objects behind the checkout window on a test database, while
 * printing, sending, backup and invoice issuing only leave an entry in Chamadas. The constructor
 * seeds the data, then starts the module, the sale service and the cash objects. Registros,
 * ContextoFechamento and ContextoAbertura hand these to the screens as callbacks; those that
 * capture the fixture read its fields when called, so a test can change a flag or the clock Agora
 * with the window open. CriarTela joins window, callbacks and selection. Liberar followed by
 * Retomar rebuilds the objects over the same database.
 */
#include "testsupport/checkout/TelaPrincipalTeste.h"

#include <QApplication>
#include <QUuid>
#include <QtConcurrent/QtConcurrent>

#include "backoffice/StatusRetaguarda.h"
#include "cash/CaixaFireDAC.h"
#include "cash/ConsultasTurnoFireDAC.h"
#include "cash/PersistenciaOperacoesFireDAC.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TelaCupomContaReceber.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/EventosPendentes.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "payments/PagamentoManual.h"
#include "sale/PedidosVenda.h"
#include "sale/store/LiberacaoComPendenciaFiscal.h"
#include "sale/store/VendasComerciais.h"
#include "testsupport/cash/TerminalCaixaTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Apresentacao::Teste {

using namespace Kestro::PDV;
using Infraestrutura::TConsulta;

namespace {

// Each call yields a different key, so two commands sent through the fixture never share one by
// accident.
QString NovaChave() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The legacy coupon header of the sale on this terminal (exactly one row).
void ProjetarCupomTeste(BancoDados::TConexao& conexao, TConsulta& cabecalho, const QString& venda, int terminal) {
    // The query runs on the connection passed in, so it sees only what that connection's
    // transaction can see.
    cabecalho.DefinirConexao(conexao);
    // The sale row holds the coupon's register and issue date, and both take part in the join. The
    // extra test on ECF turns a sale from another terminal into zero rows.
    cabecalho.Abrir(QStringLiteral("select c.* from TB_CUPOM c join TB_PDV_VENDA v on v.LEGADO_ECF = c.ECF "
                                   "and v.LEGADO_EMISSAO = c.DT_EMISSAO where v.ID = :ID and c.ECF = :ECF"),
                    {{QStringLiteral("ID"), venda}, {QStringLiteral("ECF"), terminal}});
    // Zero rows (unknown sale, no coupon yet, other terminal) and several rows are refused alike,
    // so the caller never goes on with an arbitrary header.
    if (cabecalho.Quantidade() != 1)
        throw EInvalidOpException(QStringLiteral("Venda sem projecao comercial unica neste terminal"));
}

} // namespace

// The rows are written before the module starts, so whatever it reads at start-up is already
// there. The three calls at the end are the same ones, in the same order, that Retomar repeats
// without seeding again.
TTelaPrincipalTeste::TTelaPrincipalTeste(const TOpcoesTelaTeste& opcoes) {
    // Has to be set before Conexao.Iniciar below, so that the module starts with the same day as
    // the cash opening.
    Conexao.Hoje = DiaTela();
    const auto banco = Conexao.Banco.Parametros();
    // Before a scope operator C++ looks up only namespaces, types and templates, so Caixa:: means
    // the namespace here even though the fixture also has a member called Caixa.
    Caixa::Teste::TOpcoesTerminalCaixa caixa;
    caixa.Terminal = TerminalTela;
    caixa.Operador = OperadorTela;
    caixa.ControlaTurno = opcoes.ControlaTurno;
    caixa.AbrirDia = opcoes.AbrirDia;
    // A shift is requested exactly when the terminal controls shifts; there is no separate option
    // for a terminal that controls shifts but starts without one.
    caixa.AbrirTurno = opcoes.ControlaTurno;
    caixa.Abertura = QDateTime(DiaTela(), QTime(8, 0));
    if (opcoes.AbrirDia)
        (void)Caixa::Teste::PrepararTerminalCaixa(banco, caixa);
    else
        Caixa::Teste::CadastrarTerminalCaixa(banco, caixa);
    // Matching on the fixed ID 1 makes this overwrite an existing company row instead of failing
    // on a duplicate key.
    Sql(QStringLiteral("update or insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, UF) "
                       "values (1, :R, :F, :C, 'SC') matching (ID_EMPRESA)"),
        {{"R", opcoes.Empresa}, {"F", QStringLiteral("BOA VISTA")}, {"C", opcoes.CNPJ}});
    // The ids are multiples of ten because AdicionarItem derives the description from the id; a
    // product added here also needs its name, in the same position, in the list there.
    const struct {
        int id;
        const char* descricao;
    } produtos[] = {{10, "ARROZ TIPO 1 5KG"}, {20, "FEIJAO PRETO 1KG"}, {30, "CAFE TORRADO 500G"}};
    for (const auto& p : produtos)
        Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                           "values (:P, :D, 'UN', 10, 100) matching (ID_PRODUTO)"),
            {{"P", p.id}, {"D", QString::fromLatin1(p.descricao)}});

    Modulo = &Conexao.Iniciar();

    Reconectar();

    CriarCaixa();
}

TTelaPrincipalTeste::~TTelaPrincipalTeste() = default;

// Cash movements and shift call each other, so both are wired through callbacks that look up the
// members when called. Caixa is built first, and its callbacks therefore test Turno, answering 0
// or false while there is none. The shift's callbacks use Caixa without a test and rely on this
// order.
void TTelaPrincipalTeste::CriarCaixa() {
    Caixa::TDependenciasOperacoesCaixa d;
    d.LerTerminal = [] { return TerminalTela; };
    d.Operador = [this] { return Modulo->MovimentoCaixa().Operador; };
    d.Supervisor = [] { return 0; };
    d.TurnoAberto = [this] { return Turno ? Turno->TurnoAberto() : 0; };
    d.ControlaTurno = [this] { return Turno && Turno->GetControlaTurno(); };
    d.RecuperarVenda = [this](const QString& id) { return Servico->Recuperar(id); };
    const auto banco = Conexao.Banco.Parametros();
    // The parameters are copied into the callback, and each persistence object receives a factory
    // that makes a new connection from them. Cash operations thus do not share the connection of
    // the sale service.
    d.CriarPersistencia = [banco, this] {
        return Caixa::CriarPersistenciaOperacoesCaixa([banco] { return BancoDados::TConexao(banco); },
                                                      [this] { return Agora; });
    };
    d.RecarregarMovimentos = [this] { Modulo->RecarregarMovimentoCaixa(); };
    d.GravarLog = [](const QString&) {};
    d.ExibirAviso = [](const QString&, const QString&) {};
    Caixa = std::make_unique<Caixa::TMovimentacoesCaixaPDV>(d);
    Caixa::TDependenciasOperacoesTurno t;
    t.Consultas = Caixa::CriarConsultasTurno([this] { return Modulo->CriarConsultaLocal(); },
                                             [this](int id) { return Modulo->GetNomeUsuario(id); },
                                             [] { return TerminalTela; }, [this] { return Agora; });
    t.DiaAberto = [this] { return Caixa->EstadoDia().Aberto; };
    t.AbrirTurno = [this](int s, int o, Currency f, const QString& k, bool avisos) {
        return Caixa->AbrirTurno(s, o, f, k, avisos);
    };
    // The operator passed in is ignored: the movement is reloaded through the module, and
    // d.Operador above reads the operator from there.
    t.AtualizarOperador = [this](int) { Modulo->RecarregarMovimentoCaixa(); };
    Turno = std::make_unique<Caixa::TTurno>(t);
}

// Users go before what they use: the shift and cash objects call the service and the module, and
// the service works on the storage and its connection. The raw pointer Modulo is cleared before
// its owner destroys the object. A window configured earlier still holds the old pointers in its
// callbacks, so it must not be used after this call.
void TTelaPrincipalTeste::Liberar() {
    Turno.reset();
    Caixa.reset();
    Servico.reset();
    Armazenamento.reset();
    ConexaoVendas.reset();
    Modulo = nullptr;
    Conexao.Modulo.reset();
}

// Meant to follow Liberar. Sales, cash rows and products stay as the database holds them, and
// fixture fields such as Agora, Chamadas and the flags keep their values. A window must be created
// anew to receive the new pointers.
void TTelaPrincipalTeste::Retomar() {
    Modulo = &Conexao.Iniciar();
    Reconectar();
    CriarCaixa();
}

// Sales get a connection of their own, apart from the module's, so a change made here is seen by
// the module's queries only once it is committed. The storage shares ownership of the connection,
// and the service shares ownership of the storage.
void TTelaPrincipalTeste::Reconectar() {
    ConexaoVendas = std::make_shared<BancoDados::TConexao>(Conexao.Banco.Parametros());
    ConexaoVendas->Abrir();
    Armazenamento = std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(ConexaoVendas, Vendas::TValidarNovaVenda{},
                                                                         nullptr,
        // The store-credit instalments as the checkout records them (the payment's own record).
        Vendas::CriarProjecaoComercial([] { return true; }, Vendas::Teste::PreencherTributosTeste,
                                       Pagamentos::ParcelasCrediario));
    // The clock is read on each use, so moving Agora affects later commands without rebuilding the
    // service.
    Servico = std::make_shared<Vendas::TServicoVendas>(Armazenamento, [this] { return Agora; });
}

// Uses a short-lived connection and commits before returning, so transactions started afterwards
// on the other connections see the change. If the statement throws, the commit is not reached and
// the exception goes to the test.
void TTelaPrincipalTeste::Sql(const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TConexao c = Conexao.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql, std::move(parametros));
    tx.Confirmar();
}

// The module pointer is copied into the callbacks and the cash pointers are stored raw, so the
// result is valid only until Liberar or the next CriarCaixa. Fields read inside a callback stay
// live; decisions taken while building, such as EmissaoNFCe, are fixed for that window.
TRegistrosTelaPrincipal TTelaPrincipalTeste::Registros() {
    TRegistrosTelaPrincipal r;
    auto* m = Modulo;
    r.EstadoVCL.FormularioAtivo = [] { return true; };
    r.EstadoVCL.PossuiJanelaModal = [] { return QApplication::activeModalWidget() != nullptr; };
    r.EstadoVCL.ProcessarMensagens = [] { Mensagens::ProcessarEventosSemEntrada(); };
    r.Formatacao = [] { return QLocale(QLocale::Portuguese, QLocale::Brazil); };
    r.Relogio.Agora = [this] { return Agora; };
    r.Relogio.DataCivil = [this] { return Agora.date(); };
    r.Relogio.DataOperacional = [](const QDateTime& instante) { return instante.date(); };

    r.Integracao.UsaREST = [this] { return UsaREST; };
    r.Integracao.UsaRetaguarda = [this] { return UsaRetaguarda; };
    r.Integracao.LimiteAtrasoMinutos = [] { return 60; };
    r.Integracao.EnderecoRetaguarda = [this] { return EnderecoRetaguarda; };
    r.Integracao.BloqueiaComandos = [this] { return BloqueiaComandos; };
    r.Integracao.ForcarOffline = [this] { return ForcarOffline; };

    r.Terminal.Numero = [] { return TerminalTela; };
    r.Terminal.ConsultarBancoLocal = [m] {
        TDadosBancoLocalTela dados;
        BancoDados::TConexao* c = m->ConexaoDatasets();
        // Without an open connection the caller gets the default, empty data instead of an
        // exception.
        if (!c || !c->Aberta()) return dados;
        const auto endereco = BancoDados::TEnderecoBanco::Decompor(c->Parametros().Banco);
        dados.Servidor = endereco.Servidor;
        dados.Porta = endereco.Porta;
        dados.Caminho = endereco.Caminho;
        // The version is optional: if the query or reading its first row fails, Versao stays
        // empty, and the server, port and path filled in above are still returned.
        try {
            dados.Versao =
                Infraestrutura::AbrirConsulta(*c, QStringLiteral("select first 1 VERSAO_BANCO from TB_CONTROLE"))
                    .Primeiro()
                    .Texto(0);
        } catch (const std::exception&) {}
        return dados;
    };
    r.Terminal.SolicitaObservacao = [] { return false; };
    r.Terminal.NomeRepresentante = [this] { return NomeRepresentante; };
    r.Terminal.TelefoneRepresentante = [this] { return TelefoneRepresentante; };
    r.Terminal.QuantidadeBackups = [] { return 15; };
    r.Terminal.FecharDiaAnterior = [this] { return FecharDiaAnterior; };

    r.Caixa.DataViradaConferida = [m] { return m->DataViradaConferida(); };
    // Recorded and also carried out, unlike the entries that only write to Chamadas. The record
    // comes first, so it remains even when the module throws.
    r.Caixa.ProcessarVirada = [this, m](const QDate& data) {
        Chamadas << QStringLiteral("ProcessarVirada ") + data.toString(Qt::ISODate);
        return m->ProcessarViradaMovimento(data);
    };
    r.Caixa.RetirarAvisoFechamento = [m] { return m->RetirarAvisoFechamentoInicializacao(); };
    // Open and closed are tested separately: a movement whose flag is neither S nor N answers
    // false to both, so one must not be taken as the negation of the other.
    r.Caixa.DiaAberto = [m] { return m->MovimentoCaixa().DiaAberto == u"S"; };
    r.Caixa.DiaFechado = [m] { return m->MovimentoCaixa().DiaAberto == u"N"; };
    r.Caixa.DataMovimento = [m] { return m->MovimentoCaixa().DataAtual; };
    r.Caixa.TemOperadorMovimento = [m] { return m->MovimentoCaixa().Operador > 0; };
    r.Caixa.Operador = [m] { return m->Operador(); };
    // Zero stands for no supervisor, the same value d.Supervisor gives in CriarCaixa.
    r.Caixa.CodigoSupervisor = [m] { return m->Supervisor() ? m->Supervisor()->Codigo() : 0; };
    r.Caixa.AbrirOperadores = [m] { return m->AbrirOperadores(); };
    r.Caixa.ValidarSupervisor = [m] { return m->ValidarSupervisor(); };
    r.Caixa.ValidarOperador = [m] { return m->ValidarOperador(); };
    r.Caixa.RegistrarOperador = [m](int operador, int supervisor) { m->RegistrarOperadorCaixa(operador, supervisor); };
    // The query object offered by the screen is not used; the balances are returned directly.
    // Operador() is dereferenced without a test, so an operator must exist by then.
    r.Caixa.ConsultarSaldosSangria = [this, m](TConsulta&) {
        return Caixa::TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(*m->ConexaoDatasets(), TerminalTela,
                                                                         m->Operador()->Codigo(), Agora.date());
    };

    r.OperacoesTerminal.AbrirConfiguracao = [m] { return m->AbrirConfiguracaoTerminal(); };
    r.OperacoesTerminal.AbrirEmpresa = [m] { return m->AbrirEmpresa(); };
    r.OperacoesTerminal.ConsultarUF = [m] { return m->ConsultarUFEmpresa(); };
    r.OperacoesTerminal.ClicheEmpresa = [m] { return m->GetClicheEmpresa(); };
    r.OperacoesTerminal.IniciarBackup = [this] { Chamadas << QStringLiteral("IniciarBackup"); };
    r.OperacoesTerminal.ImportarTabelaCEST = [this] { Chamadas << QStringLiteral("ImportarTabelaCEST"); };
    // Nothing is deleted. Folder "logs", mask "*.txt" and 5 leave the entry "LimparDiretorio logs
    // *.txt 5", which a test can compare as a whole.
    r.OperacoesTerminal.LimparDiretorio = [this](const QString& pasta, const QString& mascara, int manter) {
        Chamadas << QStringLiteral("LimparDiretorio %1 %2 %3").arg(pasta, mascara).arg(manter);
    };
    r.OperacoesTerminal.BloquearQuantidadeZero = [m] { return m->ParametrosPDV().VendaQtdeZero == u"N"; };

    r.Documentos.SolicitarFilaFiscal = [this] { Chamadas << QStringLiteral("SolicitarFilaFiscal"); };

    r.Edicao.Cliente = [m] { return m->Cliente(); };
    r.Edicao.Vendedor = [m] { return m->Vendedor(); };
    r.Edicao.Desconto = [m] { return m->Desconto(); };
    r.Edicao.Acrescimo = [m] { return m->Acrescimo(); };
    r.Edicao.LimparSelecao = [this] { Selecao.Limpar(); };
    // A new command key is made for each call, while the revision comes from the screen.
    r.Edicao.IdentificarConsumidor = [this](const QString& venda, const Vendas::TConsumidorVenda& c, int32_t revisao) {
        (void)Servico->IdentificarConsumidor(venda, NovaChave(), c, revisao);
    };
    r.Edicao.CancelarItem = [this](const QString& venda, int numero, int32_t produto) {
        (void)Servico->CancelarItemSelecionado(venda, numero, produto);
    };
    r.Edicao.DefinirAjusteItem = [this](const QString& venda, const QString& comando, const QString& item,
                                        int32_t revisao, Currency desconto, Currency acrescimo) {
        (void)Servico->DefinirAjusteItem(venda, comando, item, revisao, desconto, acrescimo);
    };
    // Calling the entry returns the command to run, not the result of adding. When that command
    // runs, dados is replaced only after the service returns; if it throws, the screen keeps its
    // previous data.
    r.Edicao.AdicionarItem = [this]() -> Vendas::TAdicionarItemCheckout {
        return [this](const QString& venda, const QString& comando, Vendas::TDadosVenda& dados,
                      const Vendas::TItemVenda& item) { dados = Servico->AdicionarItem(venda, comando, item); };
    };
    r.Edicao.ImportarOrigem = [this]() -> Vendas::TImportarOrigemCheckout {
        return [this](const QString& venda, const QString& comando, int32_t revisao, const Vendas::TVinculosVenda& v,
                      const Vendas::TConsumidorVenda& c, const QList<Vendas::TItemVenda>& itens) {
            return Servico->ImportarOrigem(venda, comando, revisao, v, c, itens);
        };
    };
    r.Edicao.AbrirVendaOrigem = [this, m] {
        return Servico->Abrir(Vendas::TPedidoAberturaVenda::Iniciar(
            QUuid::createUuid(), TerminalTela, m->Operador()->Codigo(), m->RegimeTributarioEmpresa()));
    };
    r.Edicao.CapturarFiscalItem = [](int32_t, const QString&) { return QString(); };
    r.Edicao.PrepararComandos = [this] { Servico->PrepararComandos(); };
    r.Edicao.ItensGravados = [this] { return Servico->UltimosItensGravados(); };

    r.Catalogo.CriarConsultaProduto = [m] { return m->CriarConsultaLocal(); };
    r.Catalogo.ParametrosSugestoes = [] { return QStringList(); };

    r.Dados.VincularItensCupom = [m](TConsulta& itens) { itens.DefinirConexao(*m->ConexaoDatasets()); };
    r.Dados.ProjetarCupom = [m](TConsulta& cabecalho, const QString& venda) {
        ProjetarCupomTeste(*m->ConexaoDatasets(), cabecalho, venda, TerminalTela);
    };

    r.Fiscal.ModoOffline = [this] { return ModoOffline; };
    r.Fiscal.EnviandoOffline = [this] { return EnviandoOffline; };
    r.Fiscal.Processando = [this] { return ProcessandoFila; };
    r.Fiscal.ErroProcessamento = [this] { return ErroFila; };
    r.Fiscal.ResumoFila = [this] { return ResumoFila; };
    r.Fiscal.ResumoSemAutorizacao = [this] { return ResumoFila; };
    r.Fiscal.PrimeiraPendencia = [] { return QString(); };
    r.Fiscal.NFCeHabilitada = [this] { return NFCeHabilitada; };
    r.Fiscal.EmHomologacao = [this] { return EmHomologacao; };
    r.Fiscal.DiasCertificado = [this] { return DiasCertificado; };
    // The list keeps every switch in order, while the flag holds just the last one and feeds
    // ModoOffline above. Switching on and then off leaves true, false in the list and false in the
    // flag.
    r.Fiscal.DefinirModoOffline = [this](bool offline) {
        ModosOffline << offline;
        ModoOffline = offline;
    };

    r.TEF.Disponivel = [this] { return TEFDisponivel; };
    r.TEF.EmAndamento = [] { return false; };

    r.Retaguarda.Ativa = [this] { return UsaRetaguarda; };
    r.Retaguarda.ConsultarServidor = [this] {
        // The address is copied because the check runs on a pool thread, where reading the field
        // could collide with a test changing it or with the end of the fixture.
        const QString host = EnderecoRetaguarda;
        return QtConcurrent::run([host] { return ServidorAcessivel(host, 3050, 500); });
    };
    r.Retaguarda.LerEstado = [m] {
        return IntegracaoRetaguarda::CarregarStatusRetaguarda(*m->ConexaoDatasets(), TerminalTela);
    };
    r.Retaguarda.LerUltimaSincronizacao = [this](bool envio) { return envio ? UltimoEnvio : UltimaCarga; };

    // The fixture keeps ownership; the window only borrows these two objects.
    r.CaixaETurno.Movimentacoes = Caixa.get();
    r.CaixaETurno.Turno = Turno.get();

    r.FechamentoCheckout.RetomarVenda = [this](Vendas::TDadosVenda& dados) {
        return Servico->RetomarTerminal(TerminalTela, dados);
    };
    r.FechamentoCheckout.RecuperarAbertas = [this] { Chamadas << QStringLiteral("RecuperarAbertas"); };
    r.FechamentoCheckout.SelecionarVenda = [this](const Vendas::TDadosVenda& dados) { Selecao.Selecionar(dados.ID); };
    r.FechamentoCheckout.AbrirVenda = [this](const Vendas::TPedidoAberturaVenda& p) { return Servico->Abrir(p); };
    r.FechamentoCheckout.VendaSelecionada = [this] { return Selecao.ID(); };
    r.FechamentoCheckout.RecuperarVenda = [this](const QString& id) { return Servico->Recuperar(id); };
    r.FechamentoCheckout.LimparSessao = [this] { Selecao.Limpar(); };
    r.FechamentoCheckout.AtualizarSelecao = [this] { Selecao.Atualizar(); };
    r.FechamentoCheckout.CriarContexto = [this] { return ContextoFechamento(); };
    r.FechamentoCheckout.CriarContextoAbertura = [this] { return ContextoAbertura(); };
    r.FechamentoCheckout.ImprimirComprovante = [this](const Vendas::TDadosVenda& d) {
        Chamadas << QStringLiteral("ImprimirComprovante:") + d.ID;
    };
    r.FechamentoCheckout.EnviarDados = [this] { Chamadas << QStringLiteral("EnviarDados"); };
    r.FechamentoCheckout.SolicitarProcessamento = [this] { Chamadas << QStringLiteral("SolicitarProcessamento"); };
    // Checks on the sale service's own connection, so it sees the same state as the service.
    r.FechamentoCheckout.ValidarSaidaPendente = [this](const QString& venda) {
        Caixa::Conferir(ConexaoVendas.get(), venda, TerminalTela);
    };
    // Decided once, while the registers are built: set EmissaoNFCe before CriarTela. When it is
    // false the callback stays unset instead of being present and failing.
    if (EmissaoNFCe)
        r.FiscalCheckout.Emitir = [this](const QString& venda) {
            Chamadas << QStringLiteral("Emitir:") + venda;
            Fiscal::TResultadoProcessamentoNFCe resultado;
            // The answer is always "busy", so no document is ever authorized here, and the sale
            // goes through the path for an issue that has not finished.
            resultado.Situacao = Fiscal::pnOcupada;
            return resultado;
        };

    r.Servicos.Encerrados = [this] { return ServicosEncerrados; };
    // Counts each attempt but does not change the outcome: it keeps answering false until the test
    // sets ServicosEncerrados.
    r.Servicos.TentarEncerrar = [this] {
        ++TentativasEncerrar;
        return ServicosEncerrados;
    };
    return r;
}

// Built anew for each closing screen, so the connection pointer is the one the module has at that
// moment. Callbacks that capture the fixture still follow later changes to its fields.
TContextoTelaFechamentoVenda TTelaPrincipalTeste::ContextoFechamento() {
    TContextoTelaFechamentoVenda c;
    auto* m = Modulo;
    c.ConexaoDatasets = m->ConexaoDatasets();
    c.CriarConsultaLocal = [m] { return m->CriarConsultaLocal(); };
    c.ConsultarVendaSelecionada = [this] { return Selecao.ID(); };
    c.ObterServicoVendas = [this] { return Servico; };
    c.AtualizarVendaSelecionada = [this] { Selecao.Atualizar(); };
    c.CarregarFormasPagamento = [m](bool tef) { return CarregarFormasPagamentoCheckout(*m->ConexaoDatasets(), tef); };
    c.CarregarPlanosParcelamento = [m] { return CarregarPlanosParcelamento(*m->ConexaoDatasets()); };
    c.ConferirSaidaComPendenciaFiscal = [this](const QString& venda) {
        Caixa::Conferir(ConexaoVendas.get(), venda, TerminalTela);
    };
    c.ConsultarSiTefHabilitado = [this] { return TEFDisponivel; };
    c.DigitarVendaPOS = [m] { return m->ParametrosPDV().DigitaVendaPOS == u"S"; };
    c.PermitirAjusteTotal = [m] { return m->ParametrosPDV().AjusteTotalCupom == u"S"; };
    c.ValidarSupervisor = [m] { return m->ValidarSupervisor(); };
    // Fixed to the test operator, whoever is logged on in the module; the cash entries in
    // Registros ask the module instead.
    c.CodigoOperador = [] { return OperadorTela; };
    c.NumeroTerminal = [] { return TerminalTela; };
    c.TempoResumoFinal = [this] { return TempoResumoFinal; };
    c.LimiteVendaSemIdentificacao = [] { return Currency::FromInt(3000); };
    c.ModoNFCe = [this] { return VendaFiscal; };
    c.PerguntarEmissaoNFCe = [] { return false; };
    c.UsaIntegracaoWS = [] { return false; };
    c.LerDadosPixManual = [m] { return m->LerDadosPixManual(); };
    c.RetornarItens = [this](const QString& venda, const QString& comando, const QString&, bool) {
        return Servico->RetornarEdicao(venda, comando);
    };
    // The key is listed before the hook runs, so it can be found in ChavesGeradas even if the hook
    // throws. The hook runs before the screen receives the key, which lets a test act between its
    // creation and its use.
    c.NovaChave = [this] {
        const QString chave = NovaChave();
        ChavesGeradas << chave;
        if (AoGerarChave) AoGerarChave(chave);
        return chave;
    };
    c.DocumentoValido = [](const QString& d) { return Fiscal::NFe::ValidarCNPJouCPF(d); };
    c.RegistrarLog = [this](const QString& t) { Chamadas << QStringLiteral("Log:") + t; };
    // Runs last so that a test can replace any entry set above.
    if (AjustarContextoFechamento) AjustarContextoFechamento(c);
    return c;
}

// Operator name, seller, customer and gift voucher are taken when the context is built; the seller
// list and the tax regime are read again on each call.
TContextoTelaAberturaVenda TTelaPrincipalTeste::ContextoAbertura() {
    TContextoTelaAberturaVenda c;
    c.Terminal = TerminalTela;
    c.Operador = OperadorTela;
    c.NomeOperador = Modulo->GetNomeUsuario(OperadorTela);
    auto* m = Modulo;
    c.ConexaoDatasets = m->ConexaoDatasets();
    c.Vendedor = m->Vendedor();
    c.Cliente = m->Cliente();
    c.ValePresente = m->ValePresente();
    c.ListarVendedores = [m] {
        QList<QPair<int, QString>> lista;
        const TConsulta q = Infraestrutura::AbrirConsulta(
            *m->ConexaoDatasets(), QStringLiteral("select ID_USUARIO, NOME from TB_USUARIO where ATIVO = 'S' order by NOME"));
        for (const BancoDados::TRegistro& r : q.Registros())
            lista.append({r.Inteiro("ID_USUARIO"), r.Texto("NOME")});
        return lista;
    };
    c.ConsultarRegimeTributario = [m] { return m->RegimeTributarioEmpresa(); };
    return c;
}

// The caller owns the window, and the fixture keeps only a plain pointer to it. The fixture must
// outlive the window, because the window's callbacks and the destroyed handler point back to it.
std::unique_ptr<TFrmKestroVevUVU> TTelaPrincipalTeste::CriarTela() {
    auto tela = std::make_unique<TFrmKestroVevUVU>();
    Tela = tela.get();
    // The selection can be used with no window: loading then reports false and clearing does
    // nothing.
    Selecao.ConfigurarProjecao([this](const QString& id) { return Tela && Tela->CarregarProjecaoVenda(id); },
                               [this] {
                                   if (Tela) Tela->LimparProjecaoVenda();
                               });
    // Clears the pointer when the window goes away, including when Configurar throws below and the
    // local owner deletes it.
    QObject::connect(tela.get(), &QObject::destroyed, [this] { Tela = nullptr; });
    TRegistrosTelaPrincipal registros = Registros();
    // Has to come before Configurar, which receives the registers with the test's replacements
    // already in place.
    if (AjustarRegistros) AjustarRegistros(registros);
    tela->Configurar(registros);
    return tela;
}

// Works through the service, without going through the screen. A new UUID per call makes each
// opening a separate request.
QString TTelaPrincipalTeste::AbrirVenda() {
    const Vendas::TDadosVenda dados = Servico->Abrir(Vendas::TPedidoAberturaVenda::Iniciar(
        QUuid::createUuid(), TerminalTela, OperadorTela, Modulo->RegimeTributarioEmpresa()));
    // Before the window exists the sale waits for the start-up recovery.
    if (Tela) Selecao.Selecionar(dados.ID);
    return dados.ID;
}

// The item and the command get separate keys, both new, so adding the same product twice sends two
// distinct items in two distinct commands.
Vendas::TDadosVenda TTelaPrincipalTeste::AdicionarItem(const QString& venda, int produto, const char* quantidade,
                                                       const char* unitario) {
    Vendas::TItemVenda item = Vendas::Teste::ItemFiscal(NovaChave(), quantidade, unitario, produto);
    const char* const nomes[] = {"ARROZ TIPO 1 5KG", "FEIJAO PRETO 1KG", "CAFE TORRADO 500G"};
    // Product 10 gives index 0, 20 gives 1 and 30 gives 2. Other ids are clamped into the list: 5
    // gives -1 and becomes 0, 70 gives 6 and becomes 2, so an unknown product borrows a name
    // instead of reading past the array.
    item.Descricao = QString::fromLatin1(nomes[std::clamp(produto / 10 - 1, 0, 2)]);
    const Vendas::TDadosVenda dados = Servico->AdicionarItem(venda, NovaChave(), item);
    // The service was called behind the window's back, so the selection has to be refreshed to
    // show the item. For a sale that is not selected there is nothing on screen to update.
    if (Selecao.ID() == venda) Selecao.Atualizar();
    return dados;
}

} // namespace Kestro::PDV::Apresentacao::Teste
