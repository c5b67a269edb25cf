// The central PDV module's back-office NFC-e operations: the legacy NFC-e of
// the coupon table, the commercial NFC-e cancellation, the return of a sale
// to item editing and its reopening, the numbering conflict and the totals
// correction of a rejected NFC-e. Each one that uses the interactive NF-e
// component does so under the one guard of the component.
#include <QUuid>

#include "cancellation/native/CancelamentoDocumento.h"
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/corrections/Consultas562FireDAC.h"
#include "nfce/corrections/CorrecaoOfflineLegada.h"
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/PreparacaoXMLCorrigido.h"
#include "nfce/corrections/RegularizacaoCRTNFCe.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/corrections/RetornoVendaComercial.h"
#include "nfce/corrections/RevisaoTributariaLegada.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "payments/tef/CartaoSiTefNFCe.h"
#include "sale/Venda.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Composicao {

using Fiscal::Correcoes::TMensagensUsoNFe;
using Fiscal::Correcoes::TOcupacaoComponenteNFe;
using Fiscal::Correcoes::TUsoComponenteNFe;
using Fiscal::Correcoes::TUsoNFe;

namespace {

const TMensagensUsoNFe MensagensCancelamento{QStringLiteral("Cancelamento exige thread da interface"),
                                             QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento")};
const TMensagensUsoNFe MensagensLegado{QStringLiteral("Comunicacao NFC-e legada exige thread da interface"),
                                       QStringLiteral("Aguarde o processamento fiscal em andamento")};

// These two rejections are corrected through the company's tax regime (CRT); the other codes go
// through the classification review.
bool RegularizacaoRegime(int cStat) { return cStat == 180 || cStat == 386; }

} // namespace

// The flag ends up false both when no callback is installed and when the callback reports failure.
void TDtmPDV::ConfigurarNFe() {
    FConfiguracaoFiscalDisponivel = FServicos.ConfigurarNFe && FServicos.ConfigurarNFe(*this);
}

// Production is 1 and any other setting is 2. The value comes from the component, so it is current
// only after ConfigurarNFe has run.
int TDtmPDV::AmbienteNFe() const {
    return FNFe->Configuracoes().WebServices().Ambiente == Fiscal::NFe::taProducao ? 1 : 2;
}

// Returns 0 when the session offers no callback; callers treat anything below 1 as no operator
// identified.
int TDtmPDV::OperadorAtual() const { return FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0; }

// Runs one operation while holding the NF-e component. The use decides which flag is raised and
// which messages a refusal shows, and the component's notes are given to the guard to clear.
void TDtmPDV::UsarComponenteNFe(TUsoNFe uso, const std::function<void()>& operacao) {
    // Only offline use from the main thread takes this shortcut. An emission, or a call from
    // another thread, still meets the guard while the exclusive wrapper is running.
    if (uso == TUsoNFe::unEnvioOffline && FOperacaoLegadaExclusiva && NaThreadPrincipal()) {
        // The exclusive wrapper holds the component (and clears it at its end).
        operacao();
        return;
    }
    // The module keeps its flags apart; the guard works on a copy that the
    // module's own flag mirrors while it is held.
    TOcupacaoComponenteNFe ocupacao{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline,
                                    FProcessandoSiTefComercial};
    // This is a reference to the module's own field, because the guard sees only the copy. Other
    // methods test the field to learn that the component is taken.
    bool& flag = uso == TUsoNFe::unEnvioOffline ? FAndamentoFiscal.EnvioOffline : FAndamentoFiscal.EmissaoNFCe;
    // The guard is built before the flag is raised, so a refusal that throws here leaves the flag
    // of the operation already running untouched.
    const TUsoComponenteNFe guarda(
        ocupacao, uso, [this] { FNFe->NotasFiscais().Clear(); },
        uso == TUsoNFe::unEnvioOffline ? MensagensLegado : TMensagensUsoNFe{});
    flag = true;
    // Lowers the flag on a normal return and on an exception alike. Being declared after guarda,
    // it is destroyed first, so the flag is already down when the guard ends.
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{flag};
    operacao();
}

// Built on first use and then kept, so the dependencies are collected once. The reference points
// to an object owned by the module. This method takes no guard; the public wrappers below take it
// before calling in.
Fiscal::TOperacoesNFCeLegada& TDtmPDV::OperacoesLegadas() {
    if (!FOperacoesLegadas)
        FOperacoesLegadas = std::make_unique<Fiscal::TOperacoesNFCeLegada>(DependenciasNFCeLegada(*this));
    return *FOperacoesLegadas;
}

// ---- legacy NFC-e ----

Fiscal::TStatusServicoNFCe TDtmPDV::ConsultarStatusServicoNFCe() {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().ConsultarStatusServicoNFCe(); });
}

// Lets the caller run several of the legacy calls below under a single hold of the component. Each
// of them asks for the guard again and is let through by the shortcut in UsarComponenteNFe. An
// empty callback takes and releases the component without doing anything.
void TDtmPDV::ExecutarOperacaoNFCeLegada(const std::function<void()>& consultar) {
    // The wrapper is never entered twice: its inner operations skip the guard.
    if (FOperacaoLegadaExclusiva) throw Fiscal::EDocumentoFiscal(MensagensLegado.Ocupado);
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        // Raised inside the operation, after the guard has been won. Raised earlier, it would make
        // UsarComponenteNFe take the shortcut and skip the guard altogether.
        FOperacaoLegadaExclusiva = true;
        struct TSair {
            bool& Exclusiva;
            ~TSair() { Exclusiva = false; }
        } sair{FOperacaoLegadaExclusiva};
        if (consultar) consultar();
    });
}

// The file choice and the restore notice are passed on to the legacy operations, so whatever they
// do while this call runs happens with the component held.
void TDtmPDV::PrepararXMLConsultaLegada(const Fiscal::TCupomLegadoConsulta& cupom,
                                        const std::function<QString()>& selecionarArquivo,
                                        const std::function<void()>& aoRestaurar) {
    UsarComponenteNFe(TUsoNFe::unEnvioOffline,
                      [&] { OperacoesLegadas().PrepararXMLConsultaLegada(cupom, selecionarArquivo, aoRestaurar); });
}

Fiscal::TDocumentoFiscal TDtmPDV::IdentidadeParaRecuperarXMLLegado(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return OperacoesLegadas().IdentidadeParaRecuperarXMLLegado(cupom); });
}

Fiscal::TIdentidadeCopiaXMLLegada TDtmPDV::ConferirCopiaXMLLegada(const Fiscal::TDocumentoFiscal& documento,
                                                                  const Fiscal::TCupomLegadoConsulta& cupom,
                                                                  const QString& xml) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return OperacoesLegadas().ConferirCopiaXMLLegada(documento, cupom, xml); });
}

void TDtmPDV::ImportarXMLCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, const QString& arquivo) {
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] { OperacoesLegadas().ImportarXMLCupomLegado(cupom, arquivo); });
}

// The lambda captures arquivo by reference, so the search works on the caller's own string as well
// as returning a value.
QString TDtmPDV::BuscarCopiaLocalXMLLegado(const Fiscal::TCupomLegadoConsulta& cupom, QString& arquivo) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return OperacoesLegadas().BuscarCopiaLocalXMLLegado(cupom, arquivo); });
}

bool TDtmPDV::RestaurarXMLDeArquivos(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().RestaurarXMLDeArquivos(cupom); });
}

bool TDtmPDV::RestaurarXMLDoJournal(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().RestaurarXMLDoJournal(cupom); });
}

Fiscal::TRetornoFiscal TDtmPDV::ConsultarCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, bool enviar,
                                                     bool completarProtocolo) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return OperacoesLegadas().ConsultarCupomLegado(cupom, enviar, completarProtocolo); });
}

Fiscal::TRetornoFiscal TDtmPDV::ReassinarCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().ReassinarCupomLegado(cupom); });
}

// All three switches are passed on unchanged; this method adds only the hold on the component.
Fiscal::TRetornoFiscal TDtmPDV::ExecutarComunicacaoCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, bool enviar,
                                                               bool completarProtocolo, bool reassinar) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        return OperacoesLegadas().ExecutarComunicacaoCupomLegado(cupom, enviar, completarProtocolo, reassinar);
    });
}

int TDtmPDV::ConsultarSituacaoChaveLegada(const QString& chave) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return OperacoesLegadas().ConsultarSituacaoChaveLegada(chave); });
}

Fiscal::TVinculoCupom TDtmPDV::BuscarConciliacaoCupom(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().BuscarConciliacaoCupom(cupom); });
}

void TDtmPDV::RegistrarConciliacaoCupom(const Fiscal::TCupomLegadoConsulta& cupom,
                                        const Fiscal::TVinculoCupom& vinculo) {
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] { OperacoesLegadas().RegistrarConciliacaoCupom(cupom, vinculo); });
}

// ---- commercial NFC-e cancellation and manual refunds ----

bool TDtmPDV::OcupadoFiscalOuBancario() const {
    // One raised flag is enough to report busy. It only reads the flags and reserves nothing, so
    // the operation that follows still has to take the guard.
    return FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline || FProcessandoSiTefComercial;
}

// Must be called before UsarComponenteCancelamento. Inside that step the emission flag is already
// up, so this check would take the module's own work for another operation in progress.
void TDtmPDV::ExigirInterfaceCancelamento() const {
    Cancelamento::ValidarCancelamentoNaInterface(NaThreadPrincipal(), OcupadoFiscalOuBancario(),
                                                 MensagensCancelamento.Ocupado);
}

namespace {

std::shared_ptr<Fiscal::TRegistroCancelamentoNFCeFireDAC>
RegistroCancelamento(const std::shared_ptr<BancoDados::TConexao>& conexao) {
    // Each call creates a new registry with its own validator over the shared connection. The
    // methods that use it call VendasComerciais() first so that the connection exists.
    return std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
        conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
}

} // namespace

// The search is limited to this terminal. PedidoNativo reads an empty ID in the result as no order
// recorded for the sale.
Fiscal::TPedidoCancelamentoNFCe TDtmPDV::LocalizarCancelamentoComercial(const QString& venda) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    return RegistroCancelamento(FConexaoComercial)->PorVenda(venda, NumeroTerminal());
}

Fiscal::TPedidoCancelamentoNFCe TDtmPDV::SolicitarCancelamentoComercial(const QString& venda,
                                                                        const QString& justificativa) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    // The request is identified by a new UUID on each call, so two calls are two different
    // commands. A caller that wants to continue an earlier order looks it up first, as
    // PedidoNativo does.
    return RegistroCancelamento(FConexaoComercial)
        ->SolicitarPorVenda(venda, Fiscal::TSolicitacaoCancelamentoNFCe::ParaVenda(
                                       QUuid::createUuid(), NumeroTerminal(), OperadorAtual(), justificativa));
}

// Differs from UsarComponenteNFe in three ways: it always raises the emission flag, it clears the
// component's events as well as its notes, and it also clears before the operation starts.
void TDtmPDV::UsarComponenteCancelamento(const TMensagensUsoNFe& mensagens, const std::function<void()>& operacao) {
    // The emission flag is held for the whole step: the print timer, the
    // scheduler's permission and another emission wait for it.
    TOcupacaoComponenteNFe ocupacao{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline,
                                    FProcessandoSiTefComercial};
    // Run once directly before the operation and also handed to the guard. Without the first run,
    // notes or events left by earlier work could be mixed with this cancellation.
    const auto limpar = [this] {
        FNFe->NotasFiscais().Clear();
        Fiscal::LimparEventosComponente(*FNFe);
    };
    // Must come before the flag is raised: ocupacao was copied while the flag was still down, and
    // a refusal has to leave the module's flags as they were.
    const TUsoComponenteNFe guarda(ocupacao, TUsoNFe::unEmissaoComercial, limpar, mensagens);
    FAndamentoFiscal.EmissaoNFCe = true;
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{FAndamentoFiscal.EmissaoNFCe};
    limpar();
    operacao();
}

// Carries an existing order through the authority and back to the sale. Interface checks and the
// sales service come first; then, with the component held, it builds the issuer context, the
// gateway, the return reader and the coordinator, which does the processing.
Cancelamento::TResultadoCancelamentoVenda TDtmPDV::ProcessarCancelamentoComercial(const QString& pedido,
                                                                                  bool imprimir) {
    ExigirInterfaceCancelamento();
    Vendas::TServicoVendas& vendas = VendasComerciais();
    return ComComponenteCancelamento(MensagensCancelamento, [&] {
        const TContextoEmissaoPDV emissao = ContextoEmissaoPDV(FTerminal.LerEmitente());
        // The context gives the coordinator the terminal, the environment as 1 or 2, the CNPJ and
        // the state. The state is normalised, so " sp " becomes "SP".
        const Cancelamento::TContextoCancelamentoVenda contexto{
            NumeroTerminal(), emissao.Producao ? 1 : 2, emissao.Emitente.CNPJ, emissao.Emitente.UF.trimmed().toUpper()};
        // One gateway object fills two of the coordinator's roles, which is why it is passed twice
        // below. It receives a raw pointer to the component, which the module goes on owning.
        auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(FNFe.get());
        auto leitor = std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
        Cancelamento::TCoordenadorCancelamentoVenda coordenador(&vendas, RegistroCancelamento(FConexaoComercial), gateway,
                                                                gateway, leitor, contexto);
        // Left empty when no printing is wanted, which is how CancelarNFCeREST runs the same
        // processing without a receipt.
        Cancelamento::TEmitirComprovanteCancelamento comprovante;
        if (imprimir)
            comprovante = [this](const Fiscal::TPedidoCancelamentoNFCe& p,
                                 const Fiscal::TConfirmacaoCancelamentoNFCe& prova) {
                // The document is loaded when the receipt is printed, because the print needs its
                // authorised XML together with the proof of cancellation. This load has no busy
                // check, so it works with the emission flag raised.
                const Fiscal::TDocumentoFiscal d = CarregarDocumentoNFCeComercial(p.IDVenda, p.IDDocumento);
                Fiscal::ImprimirCancelamentoNFCe(*FNFe, d.XMLAutorizado, prova);
            };
        return coordenador.ProcessarComComprovante(
            pedido, [] { return NovoIdentificador(); }, comprovante);
    });
}

// Processing demands the main thread, so a call from another thread is handed over through the
// interface callback, and no receipt is printed on either path. The lambda writes to a local
// variable by reference, so the callback has to finish the work before it returns.
Cancelamento::TResultadoCancelamentoVenda TDtmPDV::CancelarNFCeREST(const QString& pedido) {
    if (NaThreadPrincipal()) return ProcessarCancelamentoComercial(pedido, false);
    std::optional<Cancelamento::TResultadoCancelamentoVenda> resultado;
    if (FEstadoInterface.ExecutarNaThreadPrincipal)
        FEstadoInterface.ExecutarNaThreadPrincipal([&] { resultado = ProcessarCancelamentoComercial(pedido, false); });
    // Covers both a missing callback and one that returned without running the work. An exception
    // that reaches this thread from the callback passes through instead.
    if (!resultado) throw EInvalidOpException(QStringLiteral("Cancelamento NFC-e nao executado na thread principal"));
    return *resultado;
}

QString TDtmPDV::DiagnosticoCancelamentoComercial(const QString& pedido) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    const auto registro = RegistroCancelamento(FConexaoComercial);
    Fiscal::TLeitorRetornoCancelamentoNFCeKac leitor;
    // At most 100 attempts of the order are asked for. The reader only interprets stored returns
    // here; the NF-e component is not used, so no guard is taken.
    return Fiscal::DescreverRetornoCancelamentoNFCe(registro->Carregar(pedido), registro->ListarTentativas(pedido, 100),
                                                    leitor);
}

// Loads the sale first, because the cancellation order is worked out from its data and this
// terminal's number. That order is then the key to the original sale data.
Vendas::TDadosVenda TDtmPDV::OrigemVendaParaEstorno(const QString& venda) {
    ValidarInterfaceParaEstorno();
    const Vendas::TDadosVenda dados = VendasComerciais().Recuperar(venda);
    return Vendas::CarregarOrigemComercial(*FConexaoComercial,
                                           Cancelamento::PedidoCancelamentoDaVenda(dados, NumeroTerminal()));
}

// Joins the manual refund logic to the sales service by way of four functions. They hold a raw
// pointer to the module, so the returned object must not outlive it. The service is fetched again
// at each call instead of being kept.
Cancelamento::TRegistroEstornoManual TDtmPDV::CriarRegistroEstornoManualComercial() {
    ValidarInterfaceParaEstorno();
    (void)VendasComerciais();
    TDtmPDV* p = this;
    return Cancelamento::TRegistroEstornoManual(
        [p](const QString& venda) { return p->VendasComerciais().Recuperar(venda); },
        [p](const QString& venda, const QString& comando, const QString& recuperacao,
            const Vendas::TPagamentoVenda& antes) {
            // The order of arguments changes here: the registry gives the recovery data before the
            // previous payment, while the service takes them the other way round.
            return p->VendasComerciais().SolicitarCancelamentoPagamento(venda, comando, antes, recuperacao);
        },
        [p](const QString& venda, const QString& comando, const QString& recuperacao, const QString& externo,
            Vendas::TEstadoPagamento estado, const Vendas::TPagamentoVenda& antes) {
            // The registry passes comando, recuperacao, externo, estado and antes; the service
            // wants comando, antes, estado, externo and recuperacao. Several of these are strings,
            // so swapping two of them would still compile.
            return p->VendasComerciais().ConciliarPagamento(venda, comando, antes, estado, externo, recuperacao);
        },
        [p](const QString& venda) { return p->OrigemVendaParaEstorno(venda); });
}

Cancelamento::TEstornoManual TDtmPDV::CarregarEstornoManualComercial(const QString& venda, const QString& pagamento) {
    return CriarRegistroEstornoManualComercial().Carregar(venda, pagamento);
}

Cancelamento::TEstornoManual TDtmPDV::SolicitarEstornoManualComercial(const QString& venda, const QString& pagamento) {
    // The operator is read from the session at this moment and is not chosen by the caller.
    // Confirming a refund does the same, so the request and the confirmation may carry different
    // operators.
    return CriarRegistroEstornoManualComercial().Solicitar(venda, pagamento, OperadorAtual());
}

Cancelamento::TEstornoManual TDtmPDV::ConfirmarEstornoManualComercial(const QString& venda, const QString& pagamento,
                                                                      const QString& comprovante) {
    return CriarRegistroEstornoManualComercial().Confirmar(venda, pagamento, OperadorAtual(), comprovante);
}

// ---- the sale's fiscal documents ----

Fiscal::TDocumentoFiscal TDtmPDV::CarregarDocumentoNFCeComercial(const QString& venda, const QString& documento) {
    // The sale's terminal, this terminal and the document load are passed as functions, leaving
    // the order of the checks to CarregarDocumentoFiscalDaVenda. The sale is read only if its
    // terminal is asked for.
    Vendas::TServicoVendas& vendas = VendasComerciais();
    return Fiscal::CarregarDocumentoFiscalDaVenda(
        venda, documento, [&] { return vendas.Recuperar(venda).Terminal; }, [this] { return NumeroTerminal(); },
        [this](const QString& id) {
            return Fiscal::TArmazenamentoFiscalFireDAC(FConexaoComercial).CarregarDocumento(id);
        });
}

Fiscal::TDocumentoFiscal TDtmPDV::DocumentoPrincipalNFCeComercial(const QString& venda) {
    (void)VendasComerciais();
    // The lookup finds only the ID. The load then goes through CarregarDocumentoNFCeComercial, so
    // the main document gets the same handling as one named by the caller.
    return CarregarDocumentoNFCeComercial(
        venda, Fiscal::TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(*FConexaoComercial, venda));
}

// ---- sale maintenance ----

namespace {

// Packs the module's services for the return to editing and for the reopening, so both rules work
// through the same functions. They keep a pointer to the module and read its session at the time
// of each call.
Fiscal::Correcoes::TServicosRetornoVenda ServicosRetorno(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    Fiscal::Correcoes::TServicosRetornoVenda s;
    s.Recuperar = [p](const QString& venda) { return p->VendasComerciais().Recuperar(venda); };
    // With no supervisor callback installed the answer is false, so a missing callback counts as a
    // refusal.
    s.ValidarSupervisor = [p] {
        return p->SessaoComercial().ValidarSupervisor && p->SessaoComercial().ValidarSupervisor();
    };
    s.EstornarSiTef = [p](const QString& venda, const QString& pagamento, const QString& motivo) {
        return p->EstornarSiTefComercial(venda, pagamento, motivo);
    };
    s.RetornarEdicao = [p](const QString& venda, const QString& chave) {
        return p->VendasComerciais().RetornarEdicao(venda, chave);
    };
    s.ReabrirAntesEnvio = [p](const Vendas::TPedidoReaberturaVenda& pedido) {
        return p->VendasComerciais().ReabrirAntesEnvio(pedido);
    };
    // Selecting the sale is optional: without a callback nothing happens and no error is raised.
    s.SelecionarVenda = [p](const QString& venda) {
        if (p->SessaoComercial().SelecionarVenda) p->SessaoComercial().SelecionarVenda(venda);
    };
    return s;
}

// The classification review of a commercial NFC-e reads NCM and CEST from the register on that connection.
Fiscal::Correcoes::TOperacoesCorrecaoTributaria
OperacoesClassificacaoComercial(const std::shared_ptr<BancoDados::TConexao>& conexao) {
    // Only the register lookup is filled in. The correction adds ConferirProposta itself, while
    // the examination leaves it empty because there is no confirmed proposal to compare yet. The
    // lambda shares ownership of the connection, so the connection lives as long as the operations
    // do.
    Fiscal::Correcoes::TOperacoesCorrecaoTributaria o;
    o.ConsultarCadastro = [conexao](int produto, const QString& campo, QString& valor) {
        return Fiscal::Correcoes::LerCampoFiscalProduto(*conexao, produto, campo, valor);
    };
    return o;
}

} // namespace

Vendas::TDadosVenda TDtmPDV::RetornarItensComercial(const QString& venda, const QString& comando, const QString& motivo,
                                                    bool exigirSupervisor) {
    // The supervisor rule and the order of the steps belong to the called function. The services
    // are built for this one call and nothing in them is kept by the module.
    return Fiscal::Correcoes::RetornarItensComercial(ServicosRetorno(*this), venda, comando, motivo, exigirSupervisor);
}

Vendas::TDadosVenda TDtmPDV::ReabrirAntesEnvioComercial(const Vendas::TPedidoReaberturaVenda& pedido,
                                                        bool exigirSupervisor) {
    return Fiscal::Correcoes::ReabrirAntesEnvioComercial(ServicosRetorno(*this), pedido, exigirSupervisor);
}

// Offers the conflict handling its two operations, confirming the link and resolving the conflict,
// plus the supervisor check. Which of them run follows from acao inside the called function.
void TDtmPDV::TratarConflitoNumeracaoNFCe(const QString& venda, Fiscal::Correcoes::TAcaoConflitoNumeracao acao,
                                          const QString& motivo) {
    Fiscal::Correcoes::TOperacoesConflitoNumeracao o;
    o.ConfirmarVinculo = [this](const QString& v, const QString& m, int terminal, int operador) {
        // The link queries the authority: the component's guard holds it.
        UsarComponenteNFe(TUsoNFe::unEmissaoComercial, [&] {
            // The component is configured after the guard is won, so the settings are not changed
            // under another operation that is using it.
            ConfigurarNFe();
            Fiscal::Correcoes::ConfirmarVinculo562(NovaConexaoPDV(*this), *FNFe, v, m, terminal, operador);
        });
    };
    // Resolving works on the database alone, so it does not take the component. It has a
    // connection and unit of work of its own; Confirmar is reached only when the resolution
    // returns, and an exception skips it.
    o.Resolver = [this](const QString& v, int terminal, int operador, const QString& a, const QString& justificativa) {
        const std::shared_ptr<BancoDados::TConexao> conexao = NovaConexaoPDV(*this);
        Vendas::TUnidadeTrabalho u(*conexao, nullptr);
        Fiscal::Correcoes::ResolverConflitoNumeracao(u, v, terminal, operador, a, justificativa);
        u.Confirmar();
    };
    o.SupervisorValidado = [this] {
        return FSessaoComercial.ValidarSupervisor && FSessaoComercial.ValidarSupervisor();
    };
    Fiscal::Correcoes::TratarConflitoNumeracaoNFCe(venda, acao, motivo, NumeroTerminal(), OperadorAtual(), o);
}

// ---- corrections of rejected NFC-e ----

Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe
TDtmPDV::CorrigirTotaisNFCeComercial(const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido) {
    // The context is validated before the sales service and the document are touched, so a wrong
    // thread, a busy module or another operator stops the correction before any reading.
    const bool ocupado = FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline || FProcessandoSiTefComercial;
    (void)Fiscal::Correcoes::ValidarContextoCorrecao(pedido, NaThreadPrincipal(), ocupado, OperadorAtual());
    (void)VendasComerciais();

    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    const int ambiente = contexto.Producao ? 1 : 2;
    const Fiscal::TDocumentoFiscal documento =
        Fiscal::TArmazenamentoFiscalFireDAC(FConexaoComercial).CarregarDocumento(pedido.IDDocumento);
    // The document must belong to the company and environment configured now. A homologation
    // document, for example, is not to be corrected while the terminal is in production.
    documento.ValidarEstabelecimentoEAmbiente(contexto.Emitente.CNPJ, ambiente);
    // The regime correction writes the company's current CRT into the note, so the register has to
    // be usable first. The CNPJ is compared by digits alone, leaving punctuation out, and a CRT
    // outside 1 to 4 is refused: 0 and 5 both stop here.
    if (pedido.RegularizacaoRegime180) {
        const TEmitenteNFCe emitente = FTerminal.LerEmitente();
        if (Fiscal::NFe::ApenasNumeros(emitente.CNPJ) != documento.CNPJ || emitente.CRT < 1 || emitente.CRT > 4)
            throw Fiscal::EDocumentoFiscal(
                QStringLiteral("Confira o CNPJ e o CRT atuais no cadastro da empresa antes da regularizacao."));
    }

    return ComComponenteNFe(TUsoNFe::unEmissaoComercial, [&] {
        // Notes are cleared by the guard but events are not, so they are cleared here before the
        // work and by limparEventos after it.
        Fiscal::LimparEventosComponente(*FNFe);
        // The gateway asks this function for emission data when a note has to be built anew.
        // Throwing makes sure the correction starts from the stored document and not from the
        // present register.
        auto gateway = std::make_shared<Fiscal::TGatewayKacNFe>(
            FNFe.get(), [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                throw Fiscal::EDocumentoFiscal(QStringLiteral("Correcao nao remonta cadastro ou snapshot comercial"));
            });
        // This local copy shares ownership of the service, so the service stays alive throughout
        // the correction.
        const std::shared_ptr<Vendas::TServicoVendas> vendas = FServicoComercial;
        const auto preparar = [&](const Fiscal::TDocumentoFiscal& d, Currency total) {
            // The preparation tries its cases in a fixed order: regime, classification, card
            // payment, then totals. The first one the order asks for wins, so a request with the
            // regime flag set never reaches the other three.
            if (pedido.RegularizacaoRegime180) {
                // The regime of the company now, over the document's own fiscal context.
                return Fiscal::Correcoes::PrepararRegularizacao180(
                    FNFe.get(), d, Fiscal::DadosEmissaoDeJSON(d.DadosMontagem), FTerminal.LerEmitente().CRT, total,
                    [this](int anp) { return Fiscal::BuscarAdRemICMSCombustivel(*FConexaoComercial, anp); });
            }
            const Fiscal::Correcoes::TRevisaoCFOPLegado& conferida = pedido.ClassificacaoConferida;
            if (!conferida.CampoClassificacao.isEmpty()) {
                // The register is read again: the proposal must still be the one confirmed.
                Fiscal::Correcoes::TOperacoesCorrecaoTributaria o = OperacoesClassificacaoComercial(FConexaoComercial);
                // Called with the proposal worked out from the register and XML as they are now.
                // If either changed since the operator confirmed, the exception stops the
                // correction before an XML is returned.
                o.ConferirProposta = [&conferida](const Fiscal::Correcoes::TRevisaoCFOPLegado& agora) {
                    if (!agora.Corresponde(conferida))
                        throw Fiscal::EDocumentoFiscal(QStringLiteral(
                            "O cadastro ou o XML mudou. Confira a proposta de classificacao novamente."));
                };
                // The document keeps its access key; only the XML is new. The empty argument is
                // the check against coupon items, which the legacy path supplies and a commercial
                // sale does not use.
                return Fiscal::TXMLPreparadoFiscal{
                    d.Chave, Fiscal::Correcoes::PrepararCorrecaoTributaria(*FNFe, d, {}, total, o)};
            }
            if (!pedido.EvidenciaPagamento392.isEmpty()) {
                // The sale read again: the evidence the operator confirmed must be what it shows now.
                return Fiscal::Correcoes::PrepararCorrecaoCartao392(
                    FNFe.get(), d,
                    [&](Fiscal::NFe::TNFe& nfe) {
                        const Vendas::TDadosVenda dados = vendas->Recuperar(pedido.IDVenda);
                        // This first pass, with false, only gathers the comparison text, as the
                        // examination does. The pass with true runs on the same note after the
                        // evidence has been found equal.
                        const QString conferencia = TEF::ConferirPagamentoSiTefXML(nfe, dados, false, total);
                        // The evidence is recomputed from the prepared XML and the new comparison,
                        // the same way ExaminarPagamento392 produced it, so any difference between
                        // the two moments shows up as unequal strings.
                        if (Fiscal::Correcoes::EvidenciaPagamento392(d.XMLPreparado, conferencia) !=
                            pedido.EvidenciaPagamento392)
                            throw Fiscal::EDocumentoFiscal(
                                QStringLiteral("A evidencia mudou. Confira novamente a nota e o pagamento."));
                        (void)TEF::ConferirPagamentoSiTefXML(nfe, dados, true, total);
                    },
                    false);
            }
            // The operator's corrected file when given, else the totals recomputed.
            return Fiscal::Correcoes::PrepararCorrecaoXML(FNFe.get(), d, pedido.XMLCorrigido, total);
        };
        // Clears the events on every way out of the step. The exception is swallowed because a
        // destructor that lets one escape ends the program, and it would also hide the error
        // already on its way.
        struct TLimparEventos {
            Fiscal::TKacNFe& NFe;
            ~TLimparEventos() {
                try {
                    Fiscal::LimparEventosComponente(NFe);
                } catch (...) {}
            }
        } limparEventos{*FNFe};
        // Declared after limparEventos, so it is destroyed before the events are cleared.
        Fiscal::Correcoes::TCorrecaoTotaisNFCeFireDAC correcao(FConexaoComercial, vendas, gateway, preparar);
        return correcao.Executar(pedido);
    });
}

// ---- tax review of rejected NFC-e ----

Fiscal::TDocumentoFiscal TDtmPDV::DocumentoRevisaoLegada(const Fiscal::TCupomLegadoConsulta& cupom) {
    // Comes first because AmbienteNFe below reads the environment from the component. Neither call
    // takes the guard; the methods that use this one already hold it.
    ConfigurarNFe();
    return Fiscal::Correcoes::DocumentoParaRevisaoTributariaLegada(cupom, NumeroTerminal(), CNPJEstabelecimento(),
                                                                   AmbienteNFe());
}

void TDtmPDV::RevisarTotaisCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom, const std::function<void()>& aoGravar,
                                       const std::function<void()>& aoConfirmarAutorizacao) {
    // A coupon that already has a protocol is left alone: the method returns without an error and
    // calls neither callback.
    if (!cupom.Protocolo.trimmed().isEmpty()) return;
    // The one guard: the review below holds the offline-sending flag itself.
    TUsoComponenteNFe::Exigir(
        TOcupacaoComponenteNFe{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline, FProcessandoSiTefComercial},
        MensagensLegado);
    // The steps are handed over as functions and ExecutarRevisaoTotaisLegados decides their order.
    // They capture the coupon by reference, so they are usable only during this call.
    Fiscal::TOperacoesRevisaoTotaisLegados o;
    // Two conditions on the original: its status must be a totals rejection, and its XML must
    // agree with the company, the environment and the coupon's protocol, key, series and number.
    // The key is trimmed before it is compared.
    o.ConferirOriginal = [&] {
        Fiscal::Correcoes::ExigirRejeicaoDeTotais(cupom.Status);
        Fiscal::Correcoes::ValidarRestauracaoNFCe(cupom.XML, CNPJEstabelecimento(), AmbienteNFe(), cupom.Protocolo,
                                                  cupom.Chave.trimmed(), cupom.Serie, cupom.Numero);
    };
    o.Limpar = [this] { FNFe->NotasFiscais().Clear(); };
    o.CarregarOriginal = [&] {
        // Clearing first makes the count below speak for this XML alone. The result of the load is
        // ignored, so the count is what catches an XML that gave no note, or more than one.
        FNFe->NotasFiscais().Clear();
        (void)FNFe->NotasFiscais().LoadFromString(cupom.XML);
        if (FNFe->NotasFiscais().Count() != 1)
            throw EInvalidOpException(QStringLiteral("Revisao exige uma unica NFC-e original"));
    };
    // Goes straight to the legacy operations and not to the module's ConsultarCupomLegado, which
    // would ask for the guard while this review itself has the offline flag raised.
    o.Consultar = [&] { return OperacoesLegadas().ConsultarCupomLegado(cupom, false, false); };
    // Works on the note that CarregarOriginal left in the component. The totals have to be revised
    // before signing, since the signature covers the content, and validation and the returned XML
    // both use the signed result.
    o.Revisar = [&] {
        Fiscal::NotaFiscal& nota = FNFe->NotasFiscais().Items(0);
        Fiscal::Correcoes::RevisarTotaisNFe(&nota.NFe(), cupom.Total);
        nota.Assinar();
        nota.Validar();
        return nota.XMLAssinado();
    };
    o.Gravar = [&](const QString& xml) {
        OperacoesLegadas().GravarRestauracaoXMLLegado(cupom, xml, Fiscal::OrigemRevisaoTotaisXML, false);
    };
    o.AoGravar = aoGravar;
    o.AoConfirmarAutorizacao = aoConfirmarAutorizacao;
    // The flag is passed as the module's own field, so the review can raise it for other methods
    // to see.
    Fiscal::ExecutarRevisaoTotaisLegados(cupom, FAndamentoFiscal.EnvioOffline, o);
}

Fiscal::TDocumentoFiscal TDtmPDV::DocumentoParaRevisaoTributariaLegada(const Fiscal::TCupomLegadoConsulta& cupom) {
    // DocumentoRevisaoLegada configures the component, so even this read needs the offline hold.
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return DocumentoRevisaoLegada(cupom); });
}

// Produces the proposal that the operator confirms and that CorrigirTributacaoLegada later
// receives as conferida. The document's status chooses between the regime review and the
// classification review.
Fiscal::Correcoes::TRevisaoCFOPLegado TDtmPDV::ExaminarTributacaoLegada(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        const Fiscal::TDocumentoFiscal d = DocumentoRevisaoLegada(cupom);
        const std::shared_ptr<BancoDados::TConexao> conexao = NovaConexaoPDV(*this);
        // For 180 and 386 the original XML is loaded for review with the company's current CRT,
        // and its items are matched with the coupon's. With 778, for instance, the method goes on
        // to the classification review below.
        if (RegularizacaoRegime(d.CStat)) {
            const TEmitenteNFCe emitente = FTerminal.LerEmitente();
            return Fiscal::Correcoes::CarregarXMLOriginalParaRevisao(
                *FNFe, d, emitente.CRT, [&](const Fiscal::NFe::TNFe& nfe) {
                    return Fiscal::ConferirItensCupomComXML(*conexao, d, cupom.Terminal, cupom.Emissao, nfe);
                });
        }
        const Fiscal::Correcoes::TOperacoesCorrecaoTributaria o =
            OperacoesTributariasCupomLegado(*conexao, d, cupom.Terminal, cupom.Emissao);
        // The item check runs on the parsed note, tying the XML to this coupon by terminal and
        // emission time, so a proposal is not drawn from another sale's items.
        return Fiscal::Correcoes::ExaminarRevisaoTributaria(
            *FNFe, d,
            [&](const Fiscal::NFe::TNFe& nfe) {
                Fiscal::ConferirXMLComItensCupom(*conexao, d, cupom.Terminal, cupom.Emissao, nfe);
            },
            cupom.Total, o);
    });
}

void TDtmPDV::CorrigirTributacaoLegada(const Fiscal::TCupomLegadoConsulta& cupom, const QString& motivo,
                                       const Fiscal::Correcoes::TRevisaoCFOPLegado& conferida) {
    // The minimum is measured without the outer spaces and the maximum with them. A reason of
    // blanks is therefore too short, while padding still counts towards the upper limit.
    if (motivo.trimmed().size() < Fiscal::Correcoes::TamanhoMinimoMotivo ||
        motivo.size() > Fiscal::Correcoes::TamanhoMaximoMotivo)
        throw Fiscal::EDocumentoFiscal(QStringLiteral("Informe o motivo da regularizacao para auditoria"));
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        // The document and its status are worked out again under the guard instead of being taken
        // from the examination, so the path chosen here follows the coupon as it is passed now.
        const Fiscal::TDocumentoFiscal d = DocumentoRevisaoLegada(cupom);
        const bool regime = RegularizacaoRegime(d.CStat);
        // The same connection serves the item checks, the register lookups and the final
        // restoration.
        const std::shared_ptr<BancoDados::TConexao> conexao = NovaConexaoPDV(*this);
        const auto conferirItens = [&](const Fiscal::NFe::TNFe& nfe) {
            Fiscal::ConferirXMLComItensCupom(*conexao, d, cupom.Terminal, cupom.Emissao, nfe);
        };
        QString recuperado;
        if (regime) {
            const TEmitenteNFCe emitente = FTerminal.LerEmitente();
            if (Fiscal::NFe::ApenasNumeros(emitente.CNPJ) != d.CNPJ)
                throw Fiscal::EDocumentoFiscal(QStringLiteral("Confira o emitente do cupom"));
            // The reader combines a new match of coupon and XML items with the proposal the
            // operator confirmed, and RegularizarCRTLegado takes the item codes from it.
            const Fiscal::Correcoes::TLeitorCSOSNCadastro leitor = Fiscal::Correcoes::LeitorCSOSNConferido(
                [&](const Fiscal::NFe::TNFe& nfe) {
                    return Fiscal::ConferirItensCupomComXML(*conexao, d, cupom.Terminal, cupom.Emissao, nfe);
                },
                conferida);
            recuperado = Fiscal::Correcoes::RegularizarCRTLegado(
                             FNFe.get(), d, emitente.CRT, cupom.Total, 0, leitor,
                             [&](int anp) { return Fiscal::BuscarAdRemICMSCombustivel(*conexao, anp); })
                             .XML;
        } else {
            Fiscal::Correcoes::TOperacoesCorrecaoTributaria o =
                OperacoesTributariasCupomLegado(*conexao, d, cupom.Terminal, cupom.Emissao);
            // Compares the proposal computed now with the confirmed one. The throw comes before
            // the restoration request is built, so a changed proposal records nothing.
            o.ConferirProposta = [&](const Fiscal::Correcoes::TRevisaoCFOPLegado& agora) {
                if (!agora.Corresponde(conferida))
                    throw Fiscal::EDocumentoFiscal(
                        QStringLiteral("A proposta fiscal mudou. Revise novamente os itens antes de confirmar."));
            };
            recuperado = Fiscal::Correcoes::PrepararCorrecaoTributaria(*FNFe, d, conferirItens, cupom.Total, o);
        }
        // The origin text records which correction was made. In the regime case it is the prefix
        // followed by the status and, for an offline coupon, a suffix: 180 offline ends in
        // "180_OFFLINE", 386 online ends in "386". Other statuses use one fixed origin.
        Fiscal::TPedidoRestauracaoXML r = OperacoesLegadas().MontarPedidoRestauracaoXML(
            cupom, recuperado,
            regime ? Fiscal::Correcoes::PrefixoRegularizacaoCRT + QString::number(d.CStat) +
                         (cupom.Offline ? QStringLiteral("_OFFLINE") : QString())
                   : Fiscal::OrigemCorrecaoTributariaLegada,
            false);
        r.StatusRevisao = d.CStat;
        // Despite the name, this is also true for status 386, because regime covers both codes.
        // StatusRevisao is what tells them apart.
        r.RegularizacaoCRT180 = regime;
        r.RegularizacaoCRT180Offline = cupom.Offline;
        r.ItemClassificacao = conferida.ItemClassificacao;
        // Sending resumes only for an offline coupon rejected with 532, 778 or 806. An offline 778
        // gives true; the same status on a normal coupon, or an offline 180, gives false.
        r.RetomarEnvio = cupom.Offline && (d.CStat == 532 || d.CStat == 778 || d.CStat == 806);
        r.Motivo = motivo;
        // The hash is taken from the XML held in the request, so it has to follow the building of
        // the request and any later change to Recuperado would make it stale.
        r.HashProposto = Sha256Hex(r.Recuperado);
        QString id;
        Fiscal::Correcoes::RestaurarXMLLegado(conexao, r, id);
    });
}

Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe
TDtmPDV::CorrigirTotaisNFCeLegada(const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido,
                                  const Fiscal::TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                                  const QString& chaveSelecionada) {
    // An early refusal for offline sending only; the guard taken below deals with the other uses
    // of the component.
    if (FAndamentoFiscal.EnvioOffline) throw Fiscal::EDocumentoFiscal(QStringLiteral("Aguarde o processamento fiscal"));
    // The screen may have been left open while things changed. The session's operator, the
    // terminal and the selected key must all still match what the correction was opened with.
    if (OperadorAtual() != pedido.Operador || terminal != NumeroTerminal() || chaveSelecionada != documento.Chave)
        throw Fiscal::EDocumentoFiscal(QStringLiteral("Operador ou cupom mudou; reabra a correcao"));
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        const std::shared_ptr<BancoDados::TConexao> conexao = NovaConexaoPDV(*this);
        // As in the commercial correction, building the note anew is refused: the legacy coupon is
        // corrected from its own stored XML.
        auto gateway = std::make_shared<Fiscal::TGatewayKacNFe>(
            FNFe.get(), [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                throw Fiscal::EPreparacaoNFCe(QStringLiteral("Correcao legada nao remonta venda"));
            });
        // The operator's corrected file when given, else the original's totals recomputed.
        const auto preparar = [&](const Fiscal::TDocumentoFiscal& d, Currency total) {
            return Fiscal::Correcoes::PrepararCorrecaoXML(FNFe.get(), d, pedido.XMLCorrigido, total);
        };
        // The last argument checks the returned XML against the original document's CNPJ,
        // environment, number, series and key, so an authorisation of some other note is not
        // accepted for this coupon.
        return Fiscal::Correcoes::CorrigirNFCeOfflineLegada(conexao, pedido, documento, terminal, emissao, gateway,
                                                            preparar, [&documento](const Fiscal::TRetornoFiscal& r) {
                                                                Fiscal::Correcoes::ValidarAutorizacaoReenvioNFCe(
                                                                    r.XML, documento.CNPJ, documento.Ambiente,
                                                                    documento.Numero, documento.Serie, documento.Chave);
                                                            });
    });
}

// Shared start of the two examinations below. It only tests that the component is free and holds
// nothing afterwards, so each examination takes the guard itself when it comes to use the
// component.
Fiscal::TDocumentoFiscal TDtmPDV::DocumentoPrincipalParaExame(const QString& venda) {
    const TMensagensUsoNFe mensagens{QStringLiteral("Aguarde o processamento fiscal ou bancario."),
                                     QStringLiteral("Aguarde o processamento fiscal ou bancario.")};
    TUsoComponenteNFe::Exigir(
        TOcupacaoComponenteNFe{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline, FProcessandoSiTefComercial},
        mensagens);
    (void)VendasComerciais();
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    const QString id =
        Fiscal::TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(*FConexaoComercial, venda);
    const Fiscal::TDocumentoFiscal d = Fiscal::TArmazenamentoFiscalFireDAC(FConexaoComercial).CarregarDocumento(id);
    // Refuses a document of another company or environment before its contents are examined.
    d.ValidarEstabelecimentoEAmbiente(contexto.Emitente.CNPJ, contexto.Producao ? 1 : 2);
    return d;
}

QString TDtmPDV::ExaminarPagamento392(const QString& venda, QString& evidencia) {
    // Emptied first, so after any exception the caller does not keep evidence from an earlier
    // examination.
    evidencia.clear();
    const QString exige = QStringLiteral("Conferencia de cartao exige NFC-e normal rejeitada por 392");
    const Fiscal::TDocumentoFiscal d = DocumentoPrincipalParaExame(venda);
    const Vendas::TDadosVenda dados = FServicoComercial->Recuperar(venda);
    // The aggregate is built from the same data used in the comparison. It must be fit for
    // conclusion, and its total is the amount the XML's payment is compared with.
    const Vendas::TVenda agregado(dados);
    agregado.ValidarConclusao();
    // All three must hold: normal emission (type 1), rejected state and status 392. An offline
    // note rejected with 392 is refused as well.
    if (d.TipoEmissao != 1 || d.Estado != Fiscal::EstadoDocumentoFiscal::Rejeitado || d.CStat != 392)
        throw Fiscal::EDocumentoFiscal(exige);
    // The XML's card payment against the confirmed SiTef transaction, the document left as it is.
    QString conferencia;
    // Both the comparison and the preparation run in examination mode here, and the prepared
    // result is thrown away. Only the comparison text is kept, through the captured variable.
    ComComponenteNFe(TUsoNFe::unEmissaoComercial, [&] {
        (void)Fiscal::Correcoes::PrepararCorrecaoCartao392(
            FNFe.get(), d,
            [&](Fiscal::NFe::TNFe& nfe) {
                conferencia = TEF::ConferirPagamentoSiTefXML(nfe, dados, false, agregado.Total());
            },
            true);
    });
    // Ties the comparison to the exact prepared XML. CorrigirTotaisNFCeComercial rebuilds this
    // value and goes on only if it equals the one in the request, so both places must compute it
    // alike.
    evidencia = Fiscal::Correcoes::EvidenciaPagamento392(d.XMLPreparado, conferencia);
    return conferencia;
}

Fiscal::Correcoes::TRevisaoCFOPLegado TDtmPDV::ExaminarClassificacaoNFCeComercial(const QString& venda) {
    const QString exige = QStringLiteral("Classificacao exige NFC-e rejeitada por NCM ou CEST, sem autorizacao.");
    const Fiscal::TDocumentoFiscal d = DocumentoPrincipalParaExame(venda);
    // Besides being rejected with 778 or 806, the note must not be marked for rebuilding and must
    // carry neither a protocol nor an authorised XML. Blanks in those two fields count as empty.
    if (d.Estado != Fiscal::EstadoDocumentoFiscal::Rejeitado || d.Reconstruir || (d.CStat != 778 && d.CStat != 806) ||
        !d.Protocolo.trimmed().isEmpty() || !d.XMLAutorizado.trimmed().isEmpty())
        throw Fiscal::EDocumentoFiscal(exige);
    const Vendas::TVenda agregado(FServicoComercial->Recuperar(venda));
    agregado.ValidarConclusao();
    return ComComponenteNFe(TUsoNFe::unEmissaoComercial, [&] {
        // Uses the same register lookup as the correction, so the proposal shown here can be
        // computed again and compared when the operator confirms. No proposal check is set, as
        // nothing has been confirmed yet.
        return Fiscal::Correcoes::ExaminarRevisaoTributaria(*FNFe, d, {}, agregado.Total(),
                                                            OperacoesClassificacaoComercial(FConexaoComercial));
    });
}

QString TDtmPDV::BuscarCorrecaoOfflineLegada(int terminal, const QString& chave, const QString& xml,
                                             const QDateTime& emissao) {
    // Only the database is read, on a connection obtained for this call, so neither the
    // component's guard nor the commercial connection is needed.
    const std::shared_ptr<BancoDados::TConexao> conexao = NovaConexaoPDV(*this);
    return Fiscal::Correcoes::LocalizarCorrecaoLegada(*conexao, terminal, chave, xml, emissao);
}

} // namespace Kestro::PDV::Composicao
