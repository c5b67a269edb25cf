/*
 * Assembles the NFC-e queue scheduler for a checkout module. CriarAgendadorFiscalPDV returns a
 * factory that checks the application type, has the executor built and wraps both in a
 * TAgendadorFiscalPDV, which starts its cycle at once. The cycle consults the checkout state for
 * permission, and the executor builds a fresh set of services for each run over the connection it
 * is given. The closures keep raw pointers to the module and its queue component, so the module
 * must outlive the scheduler as well as the executor.
 */
#include "composition/AgendadorFiscalPDV.h"

#include "composition/ModuloPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "fiscal_files/ConciliacaoA2.h"
#include "fiscal_files/ConciliacaoEstoqueSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "payments/ValidacaoTransportes.h"
#include "sale/store/VendasComerciais.h"

namespace Kestro::PDV::Composicao {

namespace {

// Adapts the cycle to the module's scheduler port: the constructor starts it and the other methods
// forward to it. A closure holds the address of FCiclo, so the object must stay where it was
// constructed.
class TAgendadorFiscalPDV final : public IAgendadorPDV {
public:
    TAgendadorFiscalPDV(TDtmPDV& pdv, std::shared_ptr<Fiscal::IExecutorFilaFiscal> executor, uint32_t intervalo) {
        const TDependenciasFilaFiscalPDV& fila = pdv.FilaFiscal();
        TDtmPDV* p = &pdv;
        Fiscal::TCicloAgendadorFiscal* ciclo = &FCiclo;
        // The terminal number and the permission are callbacks, evaluated whenever the cycle asks.
        // The checkout state is collected again on each evaluation, so a callback replaced in the
        // module later is picked up.
        FCiclo.Iniciar(
            fila.ConfigurarPersistencia, [p] { return p->NumeroTerminal(); }, std::move(executor), fila.ConsultarUF,
            [p, ciclo] { return Fiscal::PodeProcessarFilaFiscal(*ciclo, EstadoCheckoutFilaFiscal(*p)); },
            OpcoesAgendadorFiscalPDV(), intervalo);
    }
    void SolicitarParada() override { FCiclo.SolicitarParada(); }
    [[nodiscard]] bool Encerrado() const override { return FCiclo.Encerrado(); }
    void SolicitarCiclo() override { FCiclo.SolicitarCiclo(); }
    [[nodiscard]] bool EmProcessamento() const override { return FCiclo.EmProcessamento(); }
    [[nodiscard]] QString UltimoErro() const override { return FCiclo.UltimoErro(); }

private:
    Fiscal::TCicloAgendadorFiscal FCiclo;
};

} // namespace

Fiscal::TOpcoesAgendadorFiscal OpcoesAgendadorFiscalPDV() {
    Fiscal::TOpcoesAgendadorFiscal o;
    // The UF is passed on as it comes, unlike the A2 step below, which filters the state itself.
    // Only the last error of the result is handed back.
    o.ConciliacaoEstoque = [](const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal, const QString& uf,
                              const std::function<bool()>& parar) {
        return Fiscal::ConciliarEstoqueSC(conexao.get(), uf, terminal, parar).UltimoErro;
    };
    o.ConciliacaoA2 = [](const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal, const QString& uf,
                         const std::function<bool()>& parar) {
        // The comparison ignores surrounding blanks and case, so " sc " goes on, while "PR"
        // returns here before the reconciliation object is created.
        if (uf.trimmed().toUpper() != u"SC") return QString();
        return Fiscal::TConciliacaoA2FireDAC(conexao).ProcessarTerminal(uf, terminal, parar).UltimoErro;
    };
    return o;
}

// Gathers callbacks without evaluating them, except that the interface, session and idle callbacks
// are copied from the module at this moment. The lambdas capture a pointer to the module, so the
// result must not outlive it.
Fiscal::TEstadoCheckoutFilaFiscal EstadoCheckoutFilaFiscal(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    Fiscal::TEstadoCheckoutFilaFiscal e;
    e.NaThreadPrincipal = p->EstadoInterface().NaThreadPrincipal;
    // One of the three activities is enough to count as busy: a commercial emission, an offline
    // transmission or a card operation.
    e.Ocupado = [p] { return p->EmitindoComercial() || p->EnviandoOffLine() || p->SiTefComercialEmAndamento(); };
    e.PossuiJanelaModal = p->EstadoInterface().PossuiJanelaModal;
    e.VendaSelecionada = p->SessaoComercial().VendaSelecionada;
    e.CupomLegadoEmAberto = [p] { return p->CupomLegadoEmAberto(); };
    e.UltimaEntrada = p->Ociosidade().UltimaEntrada;
    e.ContadorAtual = p->Ociosidade().ContadorAtual;
    return e;
}

// A non-fiscal terminal with its fiscal configuration available answers "NFCE" without consulting
// the queue. Otherwise the queue's callback decides, and when it is unset the empty text fails the
// comparison with "NFCE", so no scheduler starts.
QString TipoAplicativoFilaFiscal(TDtmPDV& pdv) {
    if (pdv.ModoOperacao() == TModoOperacaoPDV::mopNaoFiscal && pdv.ConfiguracaoFiscalDisponivel())
        return QStringLiteral("NFCE");
    return pdv.FilaFiscal().ConsultarTipoAplicativo ? pdv.FilaFiscal().ConsultarTipoAplicativo() : QString();
}

std::shared_ptr<Fiscal::IExecutorFilaFiscal> CriarExecutorFilaFiscalPDV(TDtmPDV& pdv) {
    // This one component serves all runs, which is why each run has to clear its notes at the end.
    Fiscal::TKacNFe* componente = &pdv.KacNFeFila();
    const TContextoEmissaoPDV c = pdv.ContextoEmissaoPDV(pdv.Terminal().LerEmitente());
    const Fiscal::TContextoEmissaoVenda contexto =
        Fiscal::TContextoEmissaoVenda::ParaPDV(c.Emitente, c.Versao, c.Producao, c.Serie, c.UltimoNumero);
    const QString executavel = Infraestrutura::CaminhoExecutavelPDV();
    // Read here like the scheduler's own (main thread); the environment is the interactive component's.
    const int terminal = pdv.NumeroTerminal();
    const bool homologacao = !c.Producao;
    // Everything the run needs from the module is captured by value or as the component pointer;
    // pdv itself is left out. The run therefore works on the issuer, series and environment read
    // when the executor was created.
    return std::make_shared<Fiscal::TExecutorFila>(
        [componente, contexto, executavel, terminal,
         homologacao](const std::shared_ptr<BancoDados::TConexao>& conexao) {
            // The run only reads the sale; the store keeps the checkout's projections all the same.
            const auto vendas = std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
                conexao, Vendas::TValidarNovaVenda{}, nullptr,
                Vendas::CriarProjecaoComercial([] { return false; }, PreencherTributosItemCupom)));
            // The emission and the automatic corrections share the run's gateway.
            const std::shared_ptr<Fiscal::IGatewayNFCe> gateway = CriarGatewayNFCePDV(conexao, *componente, executavel);
            // The emission uses the same sale service and gateway objects as the corrections
            // below, so within a run they all work over one connection. The context callback
            // returns the captured copy and does not read the configuration again.
            const auto emissao = std::make_shared<Fiscal::TEmissaoVendaFireDAC>(
                conexao, vendas, gateway, [contexto] { return contexto; },
                [homologacao](const QString& venda, const Vendas::TPagamentoVenda& pagamento) {
                    return DadosCartaoEmissaoPDV(homologacao, venda, pagamento);
                },
                OpcoesArmazenamentoFiscalPDV());
            Fiscal::TExecucaoFila x;
            // These closures hold shared pointers to the connection and services, which keeps them
            // alive for as long as the run's callbacks exist, even after this function returns.
            x.Emitir = [emissao](const QString& venda, const QString& trabalhador, bool somenteConsulta,
                                 bool regularizar, bool recompor, const Fiscal::TPrepararReassinaturaNFCe& reassinar) {
                return emissao->Executar(venda, trabalhador, somenteConsulta, regularizar, recompor, reassinar);
            };
            // The date regularisation also receives the emission, unlike the totals correction
            // below, which works with the sale service and gateway alone.
            x.RegularizarData = [conexao, componente, vendas, gateway,
                                 emissao](const QString& venda, const QString& trabalhador, int operador) {
                return Fiscal::Correcoes::RegularizarDataFiscalFila(conexao, *componente, vendas, gateway, *emissao,
                                                                    venda, trabalhador, operador);
            };
            x.RecalcularTotais = [conexao, componente, vendas, gateway](const QString& venda) {
                return Fiscal::Correcoes::RecalcularTotaisFila(conexao, *componente, vendas, gateway, venda);
            };
            // Without an operator: a link to the divergent key is the supervisor's.
            x.ConferirConflito = [conexao, componente, terminal](const QString& venda, bool comConsulta) {
                return Fiscal::Correcoes::ConferirConflito562Kac(conexao, *componente, venda, {}, terminal, 0,
                                                                 comConsulta);
            };
            // Evaluated once as the run is put together, so this value stays fixed for the run,
            // while the callbacks around it do their work when called.
            x.TransportesSimulados = Pagamentos::TransportesSimulados(conexao.get(), executavel);
            // The component outlives the run, so its notes are emptied to keep them from reaching
            // the next one.
            x.Encerrar = [componente] { componente->NotasFiscais().Clear(); };
            return x;
        },
        true, ProcessamentoLegadoFilaPDV(*componente, c.Emitente.CNPJ));
}

TCriarAgendadorPDV CriarAgendadorFiscalPDV(TCriarExecutorFilaFiscalPDV criarExecutor, uint32_t intervalo) {
    // An empty function is refused while the program is being wired; otherwise it would fail only
    // when the factory calls it for a module.
    if (!criarExecutor)
        throw EArgumentNilException(QStringLiteral("criarExecutor"));
    return [criarExecutor, intervalo](TDtmPDV& pdv) -> std::unique_ptr<IAgendadorPDV> {
        // The type is checked before criarExecutor is called, so a terminal of another type does
        // not build an executor for nothing. Case is ignored: "nfce" is accepted too.
        if (TipoAplicativoFilaFiscal(pdv).compare(QStringLiteral("NFCE"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return std::make_unique<TAgendadorFiscalPDV>(pdv, criarExecutor(pdv), intervalo);
    };
}

} // namespace Kestro::PDV::Composicao
