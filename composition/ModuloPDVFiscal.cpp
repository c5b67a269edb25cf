// The central PDV module's back-office NFC-e operations: the legacy NFC-e of
// the coupon table, the commercial NFC-e cancellation, the return of a sale
// to item editing and its reopening, the numbering conflict and the totals
// correction of a rejected NFC-e. Each one that uses the interactive NF-e
// component does so under the one guard of the component.
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/ValidacaoReenvioNFCe.h"
#include "foundation/core/Identificador.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/queue/corrections/RetornoVendaComercial.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/document/TextoXml.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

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

} // namespace

void TDtmPDV::ConfigurarNFe() {
    FConfiguracaoFiscalDisponivel = FServicos.ConfigurarNFe && FServicos.ConfigurarNFe(*this);
}

int TDtmPDV::OperadorAtual() const {
    return FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
}

void TDtmPDV::UsarComponenteNFe(TUsoNFe uso, const std::function<void()>& operacao) {
    if (uso == TUsoNFe::unEnvioOffline && FOperacaoLegadaExclusiva && NaThreadPrincipal()) {
        // The exclusive wrapper holds the component (and clears it at its end).
        operacao();
        return;
    }
    // The module keeps its flags apart; the guard works on a copy that the
    // module's own flag mirrors while it is held.
    TOcupacaoComponenteNFe ocupacao{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline,
                                    FProcessandoSiTefComercial};
    bool& flag = uso == TUsoNFe::unEnvioOffline ? FAndamentoFiscal.EnvioOffline : FAndamentoFiscal.EmissaoNFCe;
    const TUsoComponenteNFe guarda(ocupacao, uso, [this] { FNFe->NotasFiscais().Clear(); },
                                   uso == TUsoNFe::unEnvioOffline ? MensagensLegado : TMensagensUsoNFe{});
    flag = true;
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{flag};
    operacao();
}

Fiscal::TOperacoesNFCeLegada& TDtmPDV::OperacoesLegadas() {
    if (!FOperacoesLegadas)
        FOperacoesLegadas = std::make_unique<Fiscal::TOperacoesNFCeLegada>(DependenciasNFCeLegada(*this));
    return *FOperacoesLegadas;
}

// ---- legacy NFC-e ----

Fiscal::TStatusServicoNFCe TDtmPDV::ConsultarStatusServicoNFCe() {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().ConsultarStatusServicoNFCe(); });
}

void TDtmPDV::ExecutarOperacaoNFCeLegada(const std::function<void()>& consultar) {
    // The wrapper is never entered twice: its inner operations skip the guard.
    if (FOperacaoLegadaExclusiva)
        throw Fiscal::EDocumentoFiscal(MensagensLegado.Ocupado);
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        FOperacaoLegadaExclusiva = true;
        struct TSair {
            bool& Exclusiva;
            ~TSair() { Exclusiva = false; }
        } sair{FOperacaoLegadaExclusiva};
        if (consultar)
            consultar();
    });
}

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
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        return OperacoesLegadas().ConsultarCupomLegado(cupom, enviar, completarProtocolo);
    });
}

Fiscal::TRetornoFiscal TDtmPDV::ReassinarCupomLegado(const Fiscal::TCupomLegadoConsulta& cupom) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] { return OperacoesLegadas().ReassinarCupomLegado(cupom); });
}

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
    UsarComponenteNFe(TUsoNFe::unEnvioOffline,
                      [&] { OperacoesLegadas().RegistrarConciliacaoCupom(cupom, vinculo); });
}

// ---- commercial NFC-e cancellation ----

void TDtmPDV::ExigirInterfaceCancelamento() const {
    if (!NaThreadPrincipal())
        throw EInvalidOpException(MensagensCancelamento.ForaDaInterface);
    if (FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline || FProcessandoSiTefComercial)
        throw EInvalidOpException(MensagensCancelamento.Ocupado);
}

namespace {

std::shared_ptr<Fiscal::TRegistroCancelamentoNFCeFireDAC> RegistroCancelamento(
    const std::shared_ptr<BancoDados::TConexao>& conexao) {
    return std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
        conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
}

} // namespace

Fiscal::TPedidoCancelamentoNFCe TDtmPDV::LocalizarCancelamentoComercial(const QString& venda) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    return RegistroCancelamento(FConexaoComercial)->PorVenda(venda, NumeroTerminal());
}

Fiscal::TPedidoCancelamentoNFCe TDtmPDV::SolicitarCancelamentoComercial(const QString& venda,
                                                                       const QString& justificativa) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    Fiscal::TSolicitacaoCancelamentoNFCe s;
    s.ID = NovoIdentificador();
    s.Terminal = NumeroTerminal();
    s.Operador = OperadorAtual();
    s.Justificativa = justificativa;
    return RegistroCancelamento(FConexaoComercial)->SolicitarPorVenda(venda, s);
}

Fiscal::TPedidoCancelamentoNFCe TDtmPDV::ProcessarCancelamentoComercial(const QString& pedido) {
    ExigirInterfaceCancelamento();
    (void)VendasComerciais();
    std::optional<Fiscal::TPedidoCancelamentoNFCe> r;
    // The emission flag is held for the whole step: the print timer, the
    // scheduler's permission and another emission wait for it.
    TOcupacaoComponenteNFe ocupacao{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline,
                                    FProcessandoSiTefComercial};
    const TUsoComponenteNFe guarda(ocupacao, TUsoNFe::unEmissaoComercial,
                                   [this] {
                                       FNFe->NotasFiscais().Clear();
                                       Fiscal::LimparEventosComponente(*FNFe);
                                   },
                                   MensagensCancelamento);
    FAndamentoFiscal.EmissaoNFCe = true;
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{FAndamentoFiscal.EmissaoNFCe};
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(FNFe.get());
    Fiscal::TProcessadorCancelamentoNFCe processador(RegistroCancelamento(FConexaoComercial), gateway, gateway,
                                                     std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>());
    r.emplace(processador.Processar(pedido));
    return *r;
}

// ---- sale maintenance ----

namespace {

Fiscal::Correcoes::TServicosRetornoVenda ServicosRetorno(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    Fiscal::Correcoes::TServicosRetornoVenda s;
    s.Recuperar = [p](const QString& venda) { return p->VendasComerciais().Recuperar(venda); };
    s.ValidarSupervisor = [p] {
        return p->SessaoComercial().ValidarSupervisor && p->SessaoComercial().ValidarSupervisor();
    };
    // The SiTef reversal of the checkout is not in this build.
    s.EstornarSiTef = [](const QString&, const QString&, const QString&) -> Vendas::TPagamentoVenda {
        RecusarIndisponivel(QStringLiteral("Estorno SiTef"));
    };
    s.RetornarEdicao = [p](const QString& venda, const QString& chave) {
        return p->VendasComerciais().RetornarEdicao(venda, chave);
    };
    s.ReabrirAntesEnvio = [p](const Vendas::TPedidoReaberturaVenda& pedido) {
        return p->VendasComerciais().ReabrirAntesEnvio(pedido);
    };
    s.SelecionarVenda = [p](const QString& venda) {
        if (p->SessaoComercial().SelecionarVenda)
            p->SessaoComercial().SelecionarVenda(venda);
    };
    return s;
}

} // namespace

Vendas::TDadosVenda TDtmPDV::RetornarItensComercial(const QString& venda, const QString& comando,
                                                    const QString& motivo, bool exigirSupervisor) {
    return Fiscal::Correcoes::RetornarItensComercial(ServicosRetorno(*this), venda, comando, motivo,
                                                     exigirSupervisor);
}

Vendas::TDadosVenda TDtmPDV::ReabrirAntesEnvioComercial(const Vendas::TPedidoReaberturaVenda& pedido,
                                                        bool exigirSupervisor) {
    return Fiscal::Correcoes::ReabrirAntesEnvioComercial(ServicosRetorno(*this), pedido, exigirSupervisor);
}

void TDtmPDV::TratarConflitoNumeracaoNFCe(const QString& venda, Fiscal::Correcoes::TAcaoConflitoNumeracao acao,
                                          const QString& motivo) {
    Fiscal::Correcoes::TOperacoesConflitoNumeracao o;
    // The link to the authorised key and the database's resolution belong to
    // the fiscal queue's conflict treatment, not in this build.
    o.ConfirmarVinculo = [](const QString&, const QString&, int, int) {
        RecusarIndisponivel(QStringLiteral("Vinculo da chave autorizada"));
    };
    o.Resolver = [](const QString&, int, int, const QString&, const QString&) {
        RecusarIndisponivel(QStringLiteral("Resolucao do conflito de numeracao"));
    };
    o.SupervisorValidado = [this] { return FSessaoComercial.ValidarSupervisor && FSessaoComercial.ValidarSupervisor(); };
    Fiscal::Correcoes::TratarConflitoNumeracaoNFCe(venda, acao, motivo, NumeroTerminal(), OperadorAtual(), o);
}

// ---- corrections of rejected NFC-e ----

Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe TDtmPDV::CorrigirTotaisNFCeComercial(
    const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido) {
    const bool ocupado = FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline || FProcessandoSiTefComercial;
    (void)Fiscal::Correcoes::ValidarContextoCorrecao(pedido, NaThreadPrincipal(), ocupado, OperadorAtual());
    (void)VendasComerciais();

    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    const int ambiente = contexto.Producao ? 1 : 2;
    const Fiscal::TDocumentoFiscal documento =
        Fiscal::TArmazenamentoFiscalFireDAC(FConexaoComercial).CarregarDocumento(pedido.IDDocumento);
    documento.ValidarEstabelecimentoEAmbiente(contexto.Emitente.CNPJ, ambiente);
    if (pedido.RegularizacaoRegime180) {
        const TEmitenteNFCe emitente = FTerminal.LerEmitente();
        if (Fiscal::NFe::ApenasNumeros(emitente.CNPJ) != documento.CNPJ || emitente.CRT < 1 || emitente.CRT > 4)
            throw Fiscal::EDocumentoFiscal(QStringLiteral(
                "Confira o CNPJ e o CRT atuais no cadastro da empresa antes da regularizacao."));
    }

    return ComComponenteNFe(TUsoNFe::unEmissaoComercial, [&] {
        Fiscal::LimparEventosComponente(*FNFe);
        auto gateway = std::make_shared<Fiscal::TGatewayKacNFe>(
            FNFe.get(), [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                throw Fiscal::EDocumentoFiscal(QStringLiteral("Correcao nao remonta cadastro ou snapshot comercial"));
            });
        const std::shared_ptr<Vendas::TServicoVendas> vendas = FServicoComercial;
        const auto preparar = [&pedido](const Fiscal::TDocumentoFiscal& d, Currency) {
            // Only the operator's corrected file is taken here: its identity must be
            // the document's, and the store's guards check what it changes.
            if (pedido.XMLCorrigido.trimmed().isEmpty() || pedido.RegularizacaoRegime180 ||
                !pedido.EvidenciaPagamento392.isEmpty())
                RecusarIndisponivel(QStringLiteral("Preparacao da correcao da NFC-e"));
            ValidarIdentidadeReenvioNFCe(pedido.XMLCorrigido, d);
            return Fiscal::TXMLPreparadoFiscal{d.Chave, pedido.XMLCorrigido};
        };
        struct TLimparEventos {
            Fiscal::TKacNFe& NFe;
            ~TLimparEventos() {
                try {
                    Fiscal::LimparEventosComponente(NFe);
                } catch (...) {
                }
            }
        } limparEventos{*FNFe};
        Fiscal::Correcoes::TCorrecaoTotaisNFCeFireDAC correcao(FConexaoComercial, vendas, gateway, preparar);
        return correcao.Executar(pedido);
    });
}

} // namespace Kestro::PDV::Composicao
