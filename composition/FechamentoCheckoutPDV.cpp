/*
 * Builds the closures that the checkout's opening and closing screens run on, and those for the
 * fiscal step of a concluded sale. CriarFechamentoFiscalCheckoutPDV is the joining point: it
 * stores the two context makers, so each screen receives a context made at that moment. Most
 * closures read the modules and settings when called, while a few members are copied as the
 * context is built and stay fixed for that screen. Payments by SiTef and item returns go to the
 * central module, terminal parameters and operator to the connection module. The modules, the
 * selection and the configuration are held by bare pointer and must outlive the closures.
 */
#include "composition/FechamentoCheckoutPDV.h"

#include <QInputDialog>
#include <QLineEdit>

#include "checkout/TelaCupomContaReceber.h"
#include "checkout/entrada/CamposBuscaCliente.h"
#include "composition/Indisponivel.h"
#include "composition/ServicosFiscaisPDV.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/core/Excecao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "payments/Intermediadores.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/telas/TelaSelecionarIntermediador.h"
#include "sale/store/LiberacaoComPendenciaFiscal.h"

namespace Kestro::PDV::Composicao {

using Infraestrutura::TDtmConexao;
namespace Tela = Apresentacao;

namespace {

// 0 stands for nobody signed in.
int CodigoOperador(const TDtmConexao& x) { return x.Operador() ? x.Operador()->Codigo() : 0; }

// The module outlives every screen: the service is lent, never owned.
std::shared_ptr<Vendas::TServicoVendas> ServicoEmprestado(TDtmPDV& p) {
    // The empty owner makes this a shared pointer that deletes nothing, however many screens copy
    // and release it.
    return std::shared_ptr<Vendas::TServicoVendas>(std::shared_ptr<void>(), &p.VendasComerciais());
}

// The release check of a sale concluded with its fiscal step pending.
std::function<void(const QString&)> ValidadorSaidaPendente(TDtmConexao* x, Configuracao::TConfigFile* c) {
    // The connection and the terminal number are read at each check, not when the closure is made.
    return [x, c](const QString& venda) { Caixa::Conferir(x->ConexaoDatasets(), venda, c->PDV().NumeroTerminal()); };
}

// An attempt picked up again carries what it stored (an authorization or a
// failure record): it runs from its own request.
Pagamentos::TResultadoProcessamentoPagamento
ProcessarPagamentoSiTefPDV(TDtmPDV& p, const Pagamentos::TPedidoPagamento& pedido, TAmbienteSiTef ambiente,
                           const QString& diretorioDLL, bool somenteRetomada) {
    // Starts as a copy, so a payment still in epCriado goes out exactly as the screen prepared it.
    Pagamentos::TPedidoPagamento atual = pedido;
    // For any other state the sale is read again and the pending request is loaded over the copy.
    // The call's own result is not used: if it leaves the copy untouched, the screen's request is
    // what goes on.
    if (pedido.Pagamento.Estado != Vendas::TEstadoPagamento::epCriado)
        (void)TEF::PedidoSiTefPendente(p.VendasComerciais().Recuperar(pedido.Venda), atual);
    return p.ProcessarPagamentoSiTefComercial(atual, ambiente, diretorioDLL, somenteRetomada);
}

TDtmPDV::TPerguntasSiTefPendente PerguntasSiTefPendentePDV() {
    TDtmPDV::TPerguntasSiTefPendente r;
    // Only an explicit yes counts as confirmation; closing the question or answering no gives
    // false.
    r.ConfirmarSemCobranca = [] {
        return Mensagens::TMensagemControl::ShowConfirmacao(
                   QStringLiteral("A CliSiTef nao lista mais esta tentativa como pendente. O SiTef ou a adquirente "
                                  "confirmou que ela ficou sem cobranca?"),
                   0x100) == Mensagens::mrYes;
    };
    r.PerguntarReferencia = [](const QString& documento, const QString& terminal, QString& referencia) {
        // `ok` tells a cancelled prompt from an answer. The typed text is passed on unchecked, so
        // an empty reference can come back with true.
        bool ok = false;
        referencia = QInputDialog::getText(
            nullptr, QStringLiteral("Pagamento SiTef sem cobranca"),
            QStringLiteral("Documento %1, terminal SiTef %2.\nReferencia da confirmacao junto a credenciadora:")
                .arg(documento, terminal),
            QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    // Captures `r` by copy at this point, so PerguntarReferencia has to be assigned above. Moved
    // before it, this closure would hold an empty function and fail when called.
    r.PerguntarCobranca = [r](const QString& documento, const QString& terminal, QString& referencia) {
        const bool cobrado =
            Mensagens::TMensagemControl::ShowConfirmacao(
                QStringLiteral("O SiTef nao confirma nem nega a transacao do documento %1. A credenciadora confirma a "
                               "cobranca?")
                    .arg(documento),
                0x100) == Mensagens::mrYes;
        // The reference is asked for after a yes and after a no alike. Yes with a reference gives
        // 1, no with a reference gives 0, and a cancelled prompt gives -1 even after a yes.
        if (!r.PerguntarReferencia(documento, terminal, referencia)) return -1;
        return cobrado ? 1 : 0;
    };
    return r;
}

} // namespace

Vendas::TIdentidadeIntermediadorPagamento SelecionarIntermediadorPDV(
    TDtmPDV& pdv, TDtmConexao& conexao, Vendas::TMeioPagamentoVenda meio,
    const Vendas::TIdentidadeIntermediadorPagamento& existente, const QString& contexto) {
    TDtmPDV* p = &pdv;
    TDtmConexao* x = &conexao;
    // The closure does the asking and writes the choice into `id`. It borrows `contexto` by
    // reference, which holds because it is used within this call.
    return Pagamentos::ResolverIntermediadorPagamento(
        x->ConsultarUFEmpresa(), meio, existente, [p, &contexto](Vendas::TIdentidadeIntermediadorPagamento& id) {
            QWidget* dono = nullptr;
            if (p->EstadoInterface().ProprietarioDialogo)
                dono = qobject_cast<QWidget*>(p->EstadoInterface().ProprietarioDialogo());
            bool confirmado = false;
            Pagamentos::TIntermediadoresFireDAC::EmSessaoLocal(
                [p](BancoDados::TParametrosConexao& parametros) {
                    parametros = p->PersistenciaLocal().Configurar(true);
                },
                [](const QString& cnpj) { return Fiscal::NFe::ValidarCNPJ(cnpj); },
                [&](Pagamentos::IIntermediadores& repositorio) {
                    // Stored in a flag instead of raising here, so the repository's session ends
                    // normally before a cancelled choice becomes an exception.
                    confirmado = Pagamentos::TFrmSelecionarIntermediador::TrySelecionar(dono, &repositorio, id,
                                                                                        contexto);
                });
            // EAbort keeps a cancelled choice from going back to the payment as if an intermediary
            // had been selected.
            if (!confirmado) throw EAbort(QStringLiteral("Selecao do intermediador cancelada"));
        });
}

// The checks object is shared by the closures that use it and lives as long as the last of them.
// The connection handed to the screen is copied once, here, whereas the loaders of payment forms
// and instalment plans fetch it at each call and need it to be connected by then.
Tela::TContextoTelaFechamentoVenda ContextoFechamentoVendaPDV(TModulosPDV& m, Configuracao::TConfigFile& config) {
    TDtmPDV* p = m.PDV.get();
    TDtmConexao* x = m.Conexao.get();
    Vendas::TSelecaoVendaCheckout* s = &m.Selecao;
    Configuracao::TConfigFile* c = &config;
    // One set of checks per screen: the certificate question's guard lives in it.
    std::shared_ptr<TVerificacoesFiscaisVenda> v = CriarVerificacoesFiscais(*p);

    Tela::TContextoTelaFechamentoVenda r;
    r.ConexaoDatasets = x->ConexaoDatasets();
    r.CriarConsultaLocal = [x] { return x->CriarConsultaLocal(); };
    r.AtualizarCadastros = [p] { p->AtualizarCadastrosNaBusca(); };
    // Reads the selection when asked, so the screen follows a sale selected after the context was
    // made.
    r.ConsultarVendaSelecionada = [s] { return s->ID(); };
    r.ObterServicoVendas = [p] { return ServicoEmprestado(*p); };
    r.AtualizarVendaSelecionada = [s] { s->Atualizar(); };
    r.CarregarFormasPagamento = [x](bool tef) { return Tela::CarregarFormasPagamentoCheckout(*x->ConexaoDatasets(), tef); };
    r.CarregarPlanosParcelamento = [x] { return Apresentacao::CarregarPlanosParcelamento(*x->ConexaoDatasets()); };
    // A non-fiscal terminal has no NFC-e configuration to check.
    r.BloqueioFiscalNFCe = [p, v] { return p->IsNFCE() ? v->BloqueioFiscalNFCe() : QString(); };
    r.PendenciasConfiguracaoNFCe = [p, v] { return p->IsNFCE() ? v->PendenciasConfiguracaoNFCe() : QString(); };
    r.ValidarCertificadoVendaNFCe = [v] { v->ValidarCertificadoVendaNFCe(); };
    r.PendenciasFiscaisDaVenda = [p, v](const Vendas::TDadosVenda& venda) {
        return p->IsNFCE() ? v->PendenciasFiscaisDaVenda(venda) : QString();
    };
    r.ValidarTotalFiscalDaVenda = [p, v](const Vendas::TDadosVenda& venda) {
        if (p->IsNFCE()) v->ValidarTotalFiscalDaVenda(venda);
    };
    // Made by the same function as ValidarSaidaPendente in the checkout's operations, so both
    // places apply one rule.
    r.ConferirSaidaComPendenciaFiscal = ValidadorSaidaPendente(x, c);
    r.ConsultarSiTefHabilitado = [p] { return p->PossuiTEF(); };
    r.RegularizarPagamentoSiTef = [p](const QString& venda, const QString& pagamento) {
        // Declining returns false before the module is touched, leaving the payment as it was.
        if (Mensagens::TMensagemControl::ShowConfirmacao(QStringLiteral(
                "A confirmacao deste pagamento SiTef foi interrompida. Regularizar com o supervisor?")) !=
            Mensagens::mrYes)
            return false;
        return p->RegularizarPagamentoSiTefComercial(venda, pagamento, PerguntasSiTefPendentePDV());
    };
    // Just an exact uppercase "S" switches the option on; an empty value or "s" leaves it off. The
    // total adjustment below follows the same rule.
    r.DigitarVendaPOS = [x] { return x->ParametrosPDV().DigitaVendaPOS == QLatin1String("S"); };
    r.PermitirAjusteTotal = [x] { return x->ParametrosPDV().AjusteTotalCupom == QLatin1String("S"); };
    r.ValidarSupervisor = [x] { return x->ValidarSupervisor(); };
    r.ValidarSupervisorTEF = [x] { return x->ValidarSupervisorTEF(); };
    r.CodigoSupervisor = [p] {
        const TSessaoComercialPDV& sessao = p->SessaoComercial();
        // 0 when the session supplies no supervisor closure.
        return sessao.CodigoSupervisor ? sessao.CodigoSupervisor() : 0;
    };
    r.SiTef.EmAndamento = [p] { return p->SiTefComercialEmAndamento(); };
    r.SiTef.ConsultarOpcoes = [p](TAmbienteSiTef& ambiente, QString& diretorioDLL) {
        // Cleared first, so a directory from an earlier query does not remain if reading the
        // options raises.
        diretorioDLL.clear();
        const TDtmPDV::TOpcoesSiTef opcoes = p->OpcoesSiTefComercial();
        ambiente = opcoes.Ambiente;
        diretorioDLL = opcoes.DiretorioDLL;
    };
    r.SiTef.PrepararPedido = [p](const TEF::TDadosPedidoSiTef& novo, TAmbienteSiTef ambiente,
                                 const QString& diretorioDLL,
                                 const Vendas::TIdentidadeIntermediadorPagamento& intermediador) {
        return p->PrepararPedidoSiTefComercial(novo, ambiente, diretorioDLL, intermediador);
    };
    r.SiTef.ProcessarPedido = [p](const Pagamentos::TPedidoPagamento& pedido, TAmbienteSiTef ambiente,
                                  const QString& diretorioDLL, bool somenteRetomada) {
        // Goes through the helper above instead of straight to the module, because an attempt
        // being resumed has to run from its stored request.
        return ProcessarPagamentoSiTefPDV(*p, pedido, ambiente, diretorioDLL, somenteRetomada);
    };
    r.SiTef.ConsultarComprovantes = [p](const QString& venda, const QString& pagamento, bool estorno) {
        return p->ComprovantesSiTefComerciais(venda, pagamento, estorno);
    };
    r.SiTef.ReimprimirVia = [p](const QString& venda, const QString& pagamento, int via, bool estorno) {
        return p->ReimprimirSiTefComercial(venda, pagamento, via, estorno);
    };
    r.SiTef.VerificarPagamento = [p](const QString& venda, bool& semPendencias) {
        return p->VerificarPagamentoSiTef(venda, semPendencias);
    };
    // The module's regularisation undoes such an attempt, asking the supervisor first.
    r.SiTef.DesfazerTentativa = [p](const QString& venda, const QString& pagamento) {
        // Leads to the same regularisation as RegularizarPagamentoSiTef; what differs is the
        // question the operator answers first.
        if (Mensagens::TMensagemControl::ShowConfirmacao(QStringLiteral(
                "Esta tentativa SiTef nao pode ser confirmada: a CliSiTef a conhece so pela consulta de pendencias "
                "ou sem os dados fiscais do cartao. Desfazer a tentativa na CliSiTef com o supervisor?")) !=
            Mensagens::mrYes)
            return false;
        return p->RegularizarPagamentoSiTefComercial(venda, pagamento, PerguntasSiTefPendentePDV());
    };
    r.SiTef.Estornar = [p](const QString& venda, const QString& pagamento, const QString& motivo) {
        return p->EstornarOuRegularizarSiTefComercial(venda, pagamento, motivo);
    };
    r.CodigoOperador = [x] { return CodigoOperador(*x); };
    r.NumeroTerminal = [c] { return c->PDV().NumeroTerminal(); };
    // Read from the configuration at each use; without the key the summary time is 8 seconds.
    r.TempoResumoFinal = [c] { return c->ReadInteger(QStringLiteral("PDV"), QStringLiteral("TempoResumoFinalSegundos"), 8); };
    r.LimiteVendaSemIdentificacao = [c] { return c->PDV().LimiteVendaSemIdentificacao(); };
    r.ModoNFCe = [p] { return p->IsNFCE(); };
    r.PerguntarEmissaoNFCe = [c] { return c->PDV().PerguntaEmitirCupomFiscal(); };
    r.UsaIntegracaoWS = [c] { return c->Integracao().UtilizaIntegracaoWS(); };
    // Its own connection, never the screens' shared one.
    r.SituacaoCliente = [p](int idCliente) {
        // Opened for this one lookup and released on leaving the closure, also when the query
        // raises.
        BancoDados::TConexao conexao = p->PersistenciaLocal().CriarConexao();
        conexao.Abrir();
        return Vendas::ConsultarSituacaoCliente(conexao, idCliente);
    };
    r.SelecionarIntermediador = [p, x](Vendas::TMeioPagamentoVenda meio,
                                       const Vendas::TIdentidadeIntermediadorPagamento& existente,
                                       const QString& contexto) {
        return SelecionarIntermediadorPDV(*p, *x, meio, existente, contexto);
    };
    r.LerDadosPixManual = [x] { return x->LerDadosPixManual(); };
    r.RetornarItens = [p](const QString& venda, const QString& comando, const QString& motivo, bool exigirSupervisor) {
        return p->RetornarItensComercial(venda, comando, motivo, exigirSupervisor);
    };
    // The drawer is the window's (it adds the cash register's).
    r.NovaChave = [] { return Tela::GerarIdentificador(); };
    // Accepts a CNPJ or a CPF, unlike the intermediary's check above, which takes a CNPJ alone.
    r.DocumentoValido = [](const QString& documento) { return Fiscal::NFe::ValidarCNPJouCPF(documento); };
    r.RegistrarLog = [](const QString& texto) { Infraestrutura::RegistrarLogPDV(texto); };
    return r;
}

// Terminal, operator, seller, customer and gift voucher are taken once, when the screen is
// prepared. A change of operator afterwards shows in the next context, not in this one. The list
// of sellers and the tax regime are still looked up on request.
Tela::TContextoTelaAberturaVenda ContextoAberturaVendaPDV(TModulosPDV& m, Configuracao::TConfigFile& config) {
    TDtmConexao* x = m.Conexao.get();
    Tela::TContextoTelaAberturaVenda r;
    r.Terminal = config.PDV().NumeroTerminal();
    r.Operador = CodigoOperador(*x);
    r.NomeOperador = x->Operador() ? x->Operador()->Nome() : QString();
    // Falls back to the user register when the signed-in operator carries no name: operator 7 with
    // an empty name is looked up by code 7. With nobody signed in the code is 0 and the name stays
    // empty, without a lookup.
    if (x->Operador() && r.NomeOperador.isEmpty() && r.Operador > 0) r.NomeOperador = x->GetNomeUsuario(r.Operador);
    r.ConexaoDatasets = x->ConexaoDatasets();
    r.Vendedor = x->Vendedor();
    r.Cliente = x->Cliente();
    r.ValePresente = x->ValePresente();
    r.AtualizarCadastros = [p = m.PDV.get()] { p->AtualizarCadastrosNaBusca(); };
    r.ListarVendedores = [x] {
        // Queried again on each request, so a seller deactivated meanwhile drops out. The rows
        // arrive sorted by name and the list keeps that order.
        QList<QPair<int, QString>> lista;
        const Infraestrutura::TConsulta q = Infraestrutura::AbrirConsulta(
            *x->ConexaoDatasets(),
            QStringLiteral("select ID_USUARIO, NOME from TB_USUARIO where ATIVO = 'S' order by NOME"));
        for (const BancoDados::TRegistro& linha : q.Registros())
            lista.append({linha.Inteiro("ID_USUARIO"), linha.Texto("NOME")});
        return lista;
    };
    r.ConsultarRegimeTributario = [x] { return x->RegimeTributarioEmpresa(); };
    r.ValidarDocumento = [](const QString& documento) { return Tela::ValidarDocumentoAbertura(documento); };
    return r;
}

// Fills the members assigned here and leaves the rest of both records as the caller had them. The
// operations in `o` serve the checkout around the payment; those in `f` answer for the sale's
// fiscal state and for taking its items back.
void CriarFechamentoFiscalCheckoutPDV(TModulosPDV& m, Configuracao::TConfigFile& config, Tela::TFiscalCheckoutPDV& f,
                                      Tela::TOperacoesFechamentoCheckout& o) {
    TModulosPDV* modulos = &m;
    TDtmPDV* p = m.PDV.get();
    TDtmConexao* x = m.Conexao.get();
    Vendas::TSelecaoVendaCheckout* s = &m.Selecao;
    Configuracao::TConfigFile* c = &config;

    // Holds the modules record, not its current members, so each call builds from the modules as
    // they are then.
    o.CriarContexto = [modulos, c] { return ContextoFechamentoVendaPDV(*modulos, *c); };
    o.CriarContextoAbertura = [modulos, c] { return ContextoAberturaVendaPDV(*modulos, *c); };
    // Checked before payment only where the NFC-e is emitted at once.
    o.Pendencias = [p, c](const Vendas::TDadosVenda& venda) {
        // Outside NFC-e mode there is nothing to check. Inside it, the check is skipped when the
        // operator is asked about issuing and the web service integration is off. With the
        // question on and the integration on, or with the question off, it runs.
        if (!p->IsNFCE() || (c->PDV().PerguntaEmitirCupomFiscal() && !c->Integracao().UtilizaIntegracaoWS()))
            return QString();
        // Uses checks created for this call, so no state is carried over from the closing screen's
        // shared set.
        return CriarVerificacoesFiscais(*p)->PendenciasFiscaisDaVenda(venda);
    };
    o.NumeroDocumento = [p](const QString& venda) {
        BancoDados::TConexao& conexao = p->ConexaoComercial();
        // Two steps: the sale leads to its main document's ID, and the document loaded by that ID
        // gives the number.
        const QString id = Fiscal::TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(conexao, venda);
        // The store receives the module's connection through a pointer without owner, so its
        // destruction at the end of the closure does not close it.
        Fiscal::TArmazenamentoFiscalFireDAC armazenamento(
            std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), &conexao));
        return armazenamento.CarregarDocumento(id).Numero;
    };
    o.ValidarSaidaPendente = ValidadorSaidaPendente(x, c);

    f.Consultar = [p](const QString& venda) {
        // The state comes from the stored sale at each query, and the background issue's progress
        // is asked for through the closure passed along with it.
        const Vendas::TDadosVenda dados = p->VendasComerciais().Recuperar(venda);
        return Vendas::ConsultarSituacaoFiscalVenda(
            dados.ID, dados.Estado, [p](const QString& id, bool& finalizado, bool& liberado) {
                return p->SituacaoEmissaoEmSegundoPlano(id, finalizado, liberado);
            });
    };
    f.ReabrirAntesEnvio = [p, x, s](const QString& venda, const QString& falha) {
        // Each reopening gets its own identifier and records the failure text and the operator
        // signed in at that moment, or 0 when there is none.
        const Vendas::TPedidoReaberturaVenda pedido = Vendas::TPedidoReaberturaVenda::PorFalhaAntesDoEnvio(
            venda, Tela::GerarIdentificador(), falha, CodigoOperador(*x));
        // The reopening and the refresh of the selection are handed over as separate steps. The
        // first borrows the local request by reference, so it has to run before this call returns.
        return Vendas::RetornarItensAposFalhaFiscal(
            falha, [&] { (void)p->ReabrirAntesEnvioComercial(pedido, false); }, [s] { s->Atualizar(); });
    };
}

} // namespace Kestro::PDV::Composicao
