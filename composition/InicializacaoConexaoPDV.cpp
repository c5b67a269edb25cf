/*
 * Wires the connection module, the central PDV module and the settings together through records of
 * closures, then starts the connection module with them. The small builders fill one record each
 * from raw pointers to the modules, so the modules must outlive the records. InicializarConexaoPDV
 * packs those builders into the first start-up closure and adds the closures for subscription,
 * fiscal set-up, CNPJ, scale and the turnover's sale. Nearly all values are fetched when a closure
 * is called, which lets the records be built before the modules are ready.
 */
#include "composition/InicializacaoConexaoPDV.h"

#include <QSysInfo>

#include "cash/ConsultasTurnoFireDAC.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/PersistenciaOperacoesFireDAC.h"
#include "composition/RegistrosPDV.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "printing/PosPrinter.h"

namespace Kestro::PDV::Composicao {

namespace {

// Without a company the checkout still opens: the start-up's warning says
// what that means instead of the step's own refusal.
template <class F>
auto ExplicarSemEmpresa(const TDtmPDV& pdv, F passo) {
    // Runs the step and returns its result, or nothing for a void step. Only a Kestro::Exception
    // is looked into; other exception types pass straight through.
    try {
        return passo();
    } catch (const Kestro::Exception&) {
        // The flag carries the answer out of the inner try, so the explanatory exception is thrown
        // outside the handler that swallows lookup failures.
        bool semEmpresa = false;
        try {
            semEmpresa = !pdv.EmpresaCadastrada();
        } catch (const std::exception&) {
            // The lookup's own failure: the step's error stands.
        }
        if (semEmpresa)
            throw EInvalidOpException(QStringLiteral(
                "Nenhuma empresa cadastrada neste caixa. O PDV abre sem empresa e não vende até que a central "
                "de configurações (inicie o PDV com /CONFIG) cadastre uma."));
        // The inner handler has ended by now, so this rethrows the step's own exception with its
        // type intact.
        throw;
    }
}

} // namespace

using Infraestrutura::TDtmConexao;

void CriarContextoTerminalPDV(TDtmConexao& conexao, TContextoTerminalPDV& r) {
    TDtmConexao* c = &conexao;
    r.AbrirConfiguracao = [c] { return c->AbrirConfiguracaoTerminal(); };
    r.AbrirEmpresa = [c] { return c->AbrirEmpresa(); };
    r.LerEmitente = [c] { return c->LerEmitenteFiscal(); };
    r.ConsultarUF = [c] { return c->UFEmpresa(); };
    r.ConsultarCNPJ = [c] { return c->CnpjEmpresa(); };
    r.ConsultarIP = [] { return TDtmConexao::GetIpLocal(); };
    r.MascaraEtiqueta = [c] { return c->ParametrosPDV().MascaraBalanca; };
}

void CriarConsultaCadastroFiscalPDV(TDtmConexao& conexao, TConsultaCadastroFiscalPDV& r) {
    TDtmConexao* c = &conexao;
    r.ExisteNCM = [c](const QString& ncm) { return c->IsNCMExisteIBPT(ncm); };
    r.ConsultarCEST = [c](const QString& ncm) { return c->GetCEST(ncm); };
    r.DescreverANP = [c](int codigo) { return c->GetDescricaoANP(codigo); };
}

void CriarPersistenciaLocalPDV(TDtmConexao& conexao, TPersistenciaLocalPDV& r) {
    TDtmConexao* c = &conexao;
    r.CriarConexao = [c] { return c->CriarConexaoLocal(); };
    r.CriarConsulta = [c] { return c->CriarConsultaLocal(); };
    r.ConexaoDatasets = [c] { return c->ConexaoDatasets(); };
    r.Configurar = [c](bool local) { return c->ConfigurarConexao(local); };
    // The new connection comes in by reference, so the key is set on the caller's own object.
    r.DefinirChaveSessao = [c](BancoDados::TConexao& conexaoNova) { c->DefinirChaveSessao(conexaoNova); };
}

void CriarSessaoComercialPDV(TDtmConexao& conexao, Vendas::TSelecaoVendaCheckout& selecao, TSessaoComercialPDV& r) {
    TDtmConexao* c = &conexao;
    Vendas::TSelecaoVendaCheckout* s = &selecao;
    r.VendaSelecionada = [s] { return s->ID(); };
    r.SelecionarVenda = [s](const QString& id) { s->Selecionar(id); };
    // Ends the whole sale context, not just the selected id: customer and seller are emptied too,
    // so they do not carry over into the next sale. Either may be null, in which case it is
    // skipped.
    r.LimparVenda = [c, s] {
        s->Limpar();
        if (c->Cliente()) c->Cliente()->Clear();
        if (c->Vendedor()) c->Vendedor()->Clear();
    };
    // Code 0 is also the answer when there is no operator; PossuiOperador tells that case apart.
    r.CodigoOperador = [c] { return c->Operador() ? c->Operador()->Codigo() : 0; };
    r.PossuiOperador = [c] { return c->Operador() != nullptr; };
    r.ValidarSupervisor = [c] { return c->ValidarSupervisor(); };
    r.ValidarSupervisorTEF = [c] { return c->ValidarSupervisorTEF(); };
    r.NomeSupervisor = [c] { return c->Supervisor() ? c->Supervisor()->Nome() : QString(); };
    r.CodigoSupervisor = [c] { return c->Supervisor() ? c->Supervisor()->Codigo() : 0; };
}

void DefinirOperadorCaixa(TDtmConexao& conexao, int idUsuario) {
    // The operator is asked for after the reload, not held across it. Without one, the movement
    // has still been reloaded and the user id is dropped.
    conexao.RecarregarMovimentoCaixa();
    if (!conexao.Operador()) return;
    conexao.Operador()->SetCodigo(idUsuario);
    conexao.Operador()->SetNome(conexao.GetNomeUsuario(idUsuario));
}

Caixa::TDependenciasOperacoesTurno DependenciasDoTurno(TDtmPDV& pdv, TDtmConexao& conexao,
                                                       std::function<QDateTime()> agora) {
    TDtmPDV* p = &pdv;
    TDtmConexao* c = &conexao;
    Caixa::TDependenciasOperacoesTurno d;
    // The queries receive a way to create a local query, not a query, so building the record opens
    // nothing. The terminal is likewise looked up when asked for.
    d.Consultas = Caixa::CriarConsultasTurno([c] { return c->CriarConsultaLocal(); },
                                             [c](int id) { return c->GetNomeUsuario(id); },
                                             [p] { return p->MovimentacoesCaixa().TerminalAtual(); }, std::move(agora));
    // MovimentacoesCaixa() is reached inside the closure because this record is itself an input to
    // ConfigurarCaixaETurno: at building time the cash register has not yet been given its
    // dependencies.
    d.DiaAberto = [p] { return p->MovimentacoesCaixa().EstadoDia().Aberto; };
    d.AbrirTurno = [p](int supervisor, int operador, Currency fundo, const QString& chave, bool avisos) {
        return p->MovimentacoesCaixa().AbrirTurno(supervisor, operador, fundo, chave, avisos);
    };
    d.AtualizarOperador = [c](int operador) { DefinirOperadorCaixa(*c, operador); };
    return d;
}

Caixa::TDependenciasOperacoesCaixa DependenciasDoCaixa(TDtmPDV& pdv, TDtmConexao& conexao,
                                                       Configuracao::TConfigFile& config,
                                                       std::function<void()> enviarDados) {
    TDtmPDV* p = &pdv;
    TDtmConexao* c = &conexao;
    Configuracao::TConfigFile* cfg = &config;
    // A printing-settings record of its own for the partial cut.
    TConfiguracaoImpressaoPDV impressao;
    // The record is local and ends with this function; only its CorteParcial is handed on below.
    CriarConfiguracaoImpressaoPDV(config, impressao);

    Caixa::TDependenciasOperacoesCaixa d;
    d.LerTerminal = [cfg] { return cfg->PDV().NumeroTerminal(); };
    d.Operador = [c] { return c->Operador() ? c->Operador()->Codigo() : 0; };
    d.Supervisor = [c] { return c->Supervisor() ? c->Supervisor()->Codigo() : 0; };
    // Without a shift object this gives 0, and ControlaTurno below gives false, so callers need no
    // null check of their own.
    d.TurnoAberto = [p] { return p->Turno() ? p->Turno()->TurnoAberto() : 0; };
    d.LerColunasImpressao = [p] { return p->PosPrinter()->ColunasFonteNormal; };
    d.ControlaTurno = [p] { return p->Turno() && p->Turno()->GetControlaTurno(); };
    d.CorteParcial = impressao.CorteParcial;
    d.ImpressoraCortaPapel = [p] { return p->PosPrinter()->CortaPapel; };
    d.Finalizadora = [c](const QString& nome) { return c->GetIDFinalizadora(nome); };
    // The same helper serves the shift record, so an operator change from either side also reloads
    // the cash movement.
    d.AtualizarOperador = [c](int operador) { DefinirOperadorCaixa(*c, operador); };
    d.RecarregarMovimentos = [c] { c->RecarregarMovimentoCaixa(); };
    d.EnviarDados = std::move(enviarDados);
    d.RecuperarVenda = [p](const QString& id) { return p->VendasComerciais().Recuperar(id); };
    d.CriarImpressora = [p](int vias, bool tags) -> std::shared_ptr<Caixa::IImpressoraOperacoesCaixa> {
        return std::make_shared<Caixa::TImpressoraCaixaKac>(p->PosPrinter(), vias, tags);
    };
    // Each call builds a new persistence object, and the clock is taken from the module at that
    // moment, not when the record is filled.
    d.CriarPersistencia = [c, p] {
        return Caixa::CriarPersistenciaOperacoesCaixa(
            [c] {
                // Each call makes a separate connection, opens it, and then sets the session key
                // on it. The receiver gets it ready for use and owns it; the module's own
                // connection is not lent out.
                BancoDados::TConexao nova = c->CriarConexaoLocal();
                nova.Abrir();
                c->DefinirChaveSessao(nova);
                return nova;
            },
            p->Relogio().Agora);
    };
    d.LerEstacao = [] { return QSysInfo::machineHostName(); };
    d.GravarLog = [](const QString& texto) { Infraestrutura::RegistrarLogPDV(texto); };
    d.ExibirAviso = [](const QString& titulo, const QString& texto) {
        Mensagens::TMensagemControl::ShowAviso(titulo, texto);
    };
    return d;
}

void InicializarConexaoPDV(TDtmConexao& conexao, TDtmPDV& pdv, Configuracao::TConfigFile& config,
                           const TOpcoesConexaoPDV& opcoes) {
    TDtmConexao* c = &conexao;
    TDtmPDV* p = &pdv;
    Configuracao::TConfigFile* cfg = &config;
    TRelogioModuloPDV relogio;
    CriarRelogioModuloPDV(relogio);

    Infraestrutura::TInicializacaoConexaoPDV operacoes;
    // The options and the clock are captured by copy, so the closure does not depend on the
    // caller's variables. Selecao is the exception: only its pointer is copied, so the selection
    // must outlive the closures made from it.
    operacoes.MontarCaixaETurno = [c, p, cfg, relogio, opcoes] {
        TConsultaCadastroFiscalPDV cadastro;
        CriarConsultaCadastroFiscalPDV(*c, cadastro);
        TContextoTerminalPDV terminal;
        CriarContextoTerminalPDV(*c, terminal);
        // Each record is filled in a local and then moved into the module, so the local must not
        // be read after its Configurar call.
        p->ConfigurarContextoTerminal(std::move(terminal), std::move(cadastro));

        TPersistenciaLocalPDV persistencia;
        CriarPersistenciaLocalPDV(*c, persistencia);
        p->ConfigurarPersistenciaLocal(std::move(persistencia));

        TSessaoComercialPDV sessao;
        // Selecao is dereferenced here without a test. Its default is null, so the caller has to
        // set it before starting.
        CriarSessaoComercialPDV(*c, *opcoes.Selecao, sessao);
        p->ConfigurarSessaoComercial(std::move(sessao));

        // Both dependency records are completed before either is handed over, since
        // ConfigurarCaixaETurno takes the two in a single call.
        Caixa::TDependenciasOperacoesTurno turno = DependenciasDoTurno(*p, *c, relogio.Agora);
        Caixa::TDependenciasOperacoesCaixa caixa = DependenciasDoCaixa(*p, *c, *cfg, opcoes.EnviarDados);
        p->ConfigurarCaixaETurno(std::move(caixa), std::move(turno));

        Infraestrutura::TCaixaInicializacao inicializacao;
        inicializacao.TerminalAtual = [p] { return p->MovimentacoesCaixa().TerminalAtual(); };
        // A closure given in the options replaces the cash register's closing entirely. With none,
        // FecharDia(true) goes to MovimentacoesCaixa().FecharDia(true) and its result is dropped,
        // because this closure returns nothing.
        inicializacao.FecharDia = opcoes.FecharDia ? opcoes.FecharDia : [p](bool automatico) {
            (void)p->MovimentacoesCaixa().FecharDia(automatico);
        };
        return inicializacao;
    };
    operacoes.VincularAssinatura = [p, cfg] { p->VincularAssinatura(*cfg); };
    // The optional hook runs first, so what it writes is there when InicializarPDV reads. It
    // stands outside ExplicarSemEmpresa: if it throws, its own error goes up unchanged and the
    // fiscal set-up does not run.
    operacoes.InicializarFiscal = [p, antes = opcoes.AntesDoFiscal] {
        if (antes) antes();
        ExplicarSemEmpresa(*p, [p] { p->InicializarPDV(); });
    };
    // Reading the CNPJ can also fail for lack of a company, so it gets the same explanation as the
    // fiscal set-up.
    operacoes.ConsultarCNPJ = [p] { return ExplicarSemEmpresa(*p, [p] { return p->CNPJEstabelecimento(); }); };
    operacoes.InicializarBalanca = [p] { p->InicializarBalanca(); };
    operacoes.CancelarVendaAnterior = [p](int terminal, const QDate& movimento, const QDate& hoje) {
        return p->CancelarVendaDaVirada(terminal, movimento, hoje);
    };
    // Up to here closures have only been stored. The steps run when the connection module calls
    // them, in the order it chooses, not the order of assignment above.
    conexao.Inicializar(operacoes);
}

} // namespace Kestro::PDV::Composicao
