#include "composition/ModuloPDV.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include "composition/AdaptadoresDANFE.h"
#include "composition/Indisponivel.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/ConexaoLocal.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/legacy/ImpressaoCorrecaoLegada.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/danfe/DANFCeFortes.h"
#include "printing/danfe/DANFeESCPOS.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Composicao {

using Infraestrutura::RegistrarLogPDV;

TModoOperacaoPDV LerModoOperacaoPDV(const QString& texto) {
    const QString tipo = texto.trimmed().toUpper();
    if (tipo == QLatin1String("NFCE")) return TModoOperacaoPDV::mopNFCe;
    if (tipo == QLatin1String("NAO_FISCAL")) return TModoOperacaoPDV::mopNaoFiscal;
    throw EArgumentException(QStringLiteral("Tipo de aplicativo invalido: configure NFC-e ou nao fiscal."));
}

TDtmPDV::TDtmPDV(TServicosExternosPDV servicos)
    : FServicos(std::move(servicos)), FPosPrinter(std::make_shared<Impressao::TKacPosPrinter>()),
      FNFe(std::make_unique<Fiscal::TKacNFe>()), FNFeFila(std::make_unique<Fiscal::TKacNFe>()),
      FEAD(std::make_unique<Fiscal::TKacEAD>()), FPAFNFCe(std::make_unique<Fiscal::TKacPAFNFCe>()),
      FDANFeESCPOS(std::make_shared<Impressao::TKacNFeDANFeESCPOS>()),
      FDANFCe80(std::make_shared<Impressao::TKacNFeDANFCeFortes>()),
      FDANFCeA4(std::make_shared<Impressao::TKacNFeDANFCeFortesA4>()) {
    FNFe->Configuracoes().Geral().SetFormatoAlerta(
        QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    FNFe->Configuracoes().WebServices().SetUF(QStringLiteral("SP"));
    ConfigurarComponentesDANFE();
    FEtiquetas.SetCodificacao(QStringLiteral("2CCCCPPPPPPPD"));
    FEtiquetas.OnGetPrecoUnitario = [this](const QString& codigo, Currency& preco) {
        if (!FPersistenciaLocal.CriarConsulta) return;
        TConsulta consulta = FPersistenciaLocal.CriarConsulta();
        if (!consulta.Conexao()) return;
        Vendas::TConsultaProdutoFireDAC produtos(
            std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), consulta.Conexao()));
        preco = produtos.PrecoProdutoPorCodigo(codigo);
    };
}

void TDtmPDV::ConfigurarComponentesDANFE() {
    for (Impressao::TKacNFeDANFCEClass* danfe :
         std::initializer_list<Impressao::TKacNFeDANFCEClass*>{FDANFeESCPOS.get(), FDANFCe80.get(), FDANFCeA4.get()}) {
        danfe->CasasDecimais.MaskqCom = QStringLiteral(",0.00");
        danfe->CasasDecimais.MaskvUnCom = QStringLiteral(",0.00");
        danfe->CasasDecimais.MaskAliquota = QStringLiteral(",0.00");
        danfe->Sistema = QStringLiteral("Kestro PDV");
    }
    FDANFCe80->FonteLinhaItem.setFamily(QStringLiteral("Lucida Console"));
    FDANFeESCPOS->SetPosPrinter(FPosPrinter);
    FNFe->SetDANFE(std::make_shared<TRelatorioDANFEKac>(FDANFeESCPOS));
}

void TDtmPDV::ConfigurarDANFE(const Impressao::TConfiguracaoDANFE& configuracao) {
    const Impressao::TKacNFeDANFCEClass* escolhido =
        &Impressao::EscolherDANFE(*FDANFeESCPOS, *FDANFCe80, *FDANFCeA4, configuracao, nullptr);
    std::shared_ptr<Impressao::TKacDFeDANFeReport> layout = FDANFeESCPOS;
    if (escolhido == FDANFCe80.get()) layout = FDANFCe80;
    if (escolhido == FDANFCeA4.get()) layout = FDANFCeA4;
    // Linking through the report links the layout back to the component.
    FNFe->SetDANFE(std::make_shared<TRelatorioDANFEKac>(std::move(layout)));
}

TDtmPDV::~TDtmPDV() {
    // Fiscal processing first: nothing may run against what is freed below.
    PararProcessamentoFiscal();
    FNFeFila->SetDANFE(nullptr);
    FNFe->SetDANFE(nullptr);
    if (FProcessamentoNFCe) {
        // Its events point at the processing unit, which goes before the component.
        FNFe->OnTransmitError = nullptr;
        FNFe->OnStatusChange = nullptr;
        FNFe->OnGerarLog = nullptr;
        FNFe->SetOnAntesDeAssinar(nullptr);
    }
    // Registered by the NFC-e configuration, when this build has it.
    Fiscal::TKacNFeCentral::Desregistrar(FNFeFila.get());
    Fiscal::TKacNFeCentral::Desregistrar(FNFe.get());
    FSiTefComercial.reset();
    PararProcessamentoOrigens();
    FServicoComercial.reset();
    FConexaoComercial.reset();
    BufferCupom.clear();
    FTurno.reset();
    if (FObservacaoDono) QObject::disconnect(FObservacaoDono);
}

// ---- records ----

void TDtmPDV::ConfigurarRelogio(TRelogioModuloPDV relogio) {
    FRelogio = std::move(relogio);
    const QDate hoje = FRelogio.DataCivil ? FRelogio.DataCivil() : Kestro::Relogio::Hoje();
    Impressao::PrepararImpressoraPDV(*FPosPrinter, Infraestrutura::DiretorioLogPDV(), hoje);
    FBalanca.ArqLOG =
        QDir(Infraestrutura::DiretorioLogPDV())
            .filePath(QStringLiteral("BAL_") + hoje.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".LOG"));
}

void TDtmPDV::ConfigurarEstadoExecucao(TEstadoInterfacePDV estado, TContadoresOciosidadePDV ociosidade) {
    FEstadoInterface = std::move(estado);
    FContadoresOciosidade = std::move(ociosidade);
}

void TDtmPDV::ConfigurarIdentidadeEIntegracao(TIdentidadeConfiguradaPDV identidade, std::function<bool()> usaREST,
                                              std::function<bool()> permiteImagemProduto) {
    FIdentidadeConfigurada = std::move(identidade);
    FUsaREST = std::move(usaREST);
    FPermiteImagemProduto = std::move(permiteImagemProduto);
}

void TDtmPDV::ConfigurarOpcoesFiscalESiTef(TConfiguracaoFiscalPDV fiscal, TConfiguracaoSiTefPDV sitef) {
    FConfigFiscal = std::move(fiscal);
    FConfigSiTef = std::move(sitef);
}

void TDtmPDV::ConfigurarContextoTerminal(TContextoTerminalPDV terminal, TConsultaCadastroFiscalPDV cadastroFiscal) {
    FTerminal = std::move(terminal);
    FCadastroFiscal = std::move(cadastroFiscal);
}

void TDtmPDV::ConfigurarPersistenciaLocal(TPersistenciaLocalPDV persistencia) {
    FPersistenciaLocal = std::move(persistencia);
}

void TDtmPDV::ConfigurarSessaoComercial(TSessaoComercialPDV sessao) { FSessaoComercial = std::move(sessao); }

void TDtmPDV::ConfigurarCaixaETurno(Caixa::TDependenciasOperacoesCaixa caixa,
                                    Caixa::TDependenciasOperacoesTurno turno) {
    FMovimentacoesCaixa = Caixa::TMovimentacoesCaixaPDV(std::move(caixa));
    FTurno.reset();
    FTurno = std::make_unique<Caixa::TTurno>(std::move(turno));
}

void TDtmPDV::ConfigurarRetaguarda(
    std::function<void()> receberDados,
    std::function<void(BancoDados::TParametrosConexao&, BancoDados::TParametrosConexao&)> capturarConexoes) {
    FReceberDadosRetaguarda = std::move(receberDados);
    FCapturarConexoesRetaguarda = std::move(capturarConexoes);
}

void TDtmPDV::ConfigurarFilaFiscal(TDependenciasFilaFiscalPDV dependencias) { FFilaFiscal = std::move(dependencias); }

void TDtmPDV::VincularInterfaceFiscal(QObject* dono, std::function<bool()> cupomLegadoEmAberto,
                                      std::function<bool()> interfaceDisponivel, std::function<void()> atualizarAviso) {
    if (FObservacaoDono) QObject::disconnect(FObservacaoDono);
    FDonoInterfaceFiscal = dono;
    FCupomLegadoEmAberto = std::move(cupomLegadoEmAberto);
    FInterfaceFiscalDisponivel = std::move(interfaceDisponivel);
    FAtualizarAvisoFiscal = std::move(atualizarAviso);
    if (dono)
        FObservacaoDono = QObject::connect(dono, &QObject::destroyed, [this] {
            // The window is gone: a legacy coupon reads as closed and the fiscal interface as unavailable.
            FDonoInterfaceFiscal = nullptr;
            FCupomLegadoEmAberto = nullptr;
            FInterfaceFiscalDisponivel = nullptr;
            FAtualizarAvisoFiscal = nullptr;
        });
}

bool TDtmPDV::CupomLegadoEmAberto() const { return FCupomLegadoEmAberto && FCupomLegadoEmAberto(); }

bool TDtmPDV::InterfaceFiscalDisponivel() const { return FInterfaceFiscalDisponivel && FInterfaceFiscalDisponivel(); }

// ---- mode ----

void TDtmPDV::InicializarPDV() {
    FModoOperacao = TModoOperacaoPDV::mopNaoConfigurado;
    RegistrarLogPDV(QStringLiteral("Inicializando configuracao do PDV..."));
    QString tipo;
    {
        const TConsulta configuracao = FTerminal.AbrirConfiguracao();
        if (!configuracao.Vazia()) tipo = configuracao.Primeiro().Texto(QStringLiteral("APP_TIPO"));
    }
    const TModoOperacaoPDV modo = LerModoOperacaoPDV(tipo);
    if (modo == TModoOperacaoPDV::mopNFCe) {
        FConfiguracaoFiscalDisponivel = FServicos.ConfigurarNFe && FServicos.ConfigurarNFe(*this);
        FModoOperacao = TModoOperacaoPDV::mopNFCe;
    } else {
        // The fiscal queue may still have documents issued before the switch.
        try {
            FConfiguracaoFiscalDisponivel = FServicos.ConfigurarNFe && FServicos.ConfigurarNFe(*this);
        } catch (const Kestro::Exception& e) {
            FConfiguracaoFiscalDisponivel = false;
            RegistrarLogPDV(
                QStringLiteral("Configuracao fiscal indisponivel no modo nao fiscal; pendencias preservadas: ") +
                e.Mensagem());
            ConfigurarPosPrinter();
        }
        FModoOperacao = TModoOperacaoPDV::mopNaoFiscal;
    }
    AtualizarRegistroTerminal(modo);
}

void TDtmPDV::AtualizarRegistroTerminal(TModoOperacaoPDV modo) {
    if (!FPersistenciaLocal.CriarConexao) throw EArgumentNilException(QStringLiteral("CriarConexao"));
    Infraestrutura::RegistrarTerminalBanco(
        FPersistenciaLocal.CriarConexao, NumeroTerminal(), modo == TModoOperacaoPDV::mopNFCe ? 1 : 2,
        FTerminal.ConsultarIP ? FTerminal.ConsultarIP : std::function<QString()>([] { return QString(); }),
        [this](BancoDados::TConexao& c) {
            if (FPersistenciaLocal.DefinirChaveSessao) FPersistenciaLocal.DefinirChaveSessao(c);
        },
        FControleInEx.get());
}

void TDtmPDV::InicializarBalanca() {
    FBalanca.Desativar();
    FBalanca.LimparLeitura();
    FRecusaBalanca.clear();
    QString modelo, porta, monitorar;
    int velocidade = 9600;
    if (FTerminal.AbrirConfiguracao) {
        const TConsulta configuracao = FTerminal.AbrirConfiguracao();
        if (!configuracao.Vazia()) {
            const BancoDados::TRegistro& r = configuracao.Primeiro();
            modelo = r.Texto(QStringLiteral("BAL_MODELO")).trimmed();
            porta = r.Texto(QStringLiteral("BAL_PORTA")).trimmed();
            monitorar = r.Texto(QStringLiteral("BAL_MONITORAR")).trimmed();
            if (!r.Nulo(QStringLiteral("BAL_VELOCIDADE"))) velocidade = r.Inteiro(QStringLiteral("BAL_VELOCIDADE"));
        }
    }
    try {
        FBalanca.SetModelo(modelo);
    } catch (const Impressao::EKacBAL& e) {
        // The start-up goes on; the operator is told at the first weighing.
        FBalanca.SetModelo(QString());
        FRecusaBalanca = e.Mensagem();
        RegistrarLogPDV(FRecusaBalanca);
        return;
    }
    // No model: port, watch and speed stay as they were.
    if (FBalanca.Protocolo() == Impressao::TProtocoloBalanca::Nenhum) return;
    FBalanca.SetPorta(porta);
    FBalanca.SetMonitorar(monitorar.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0);
    FBalanca.SetVelocidade(velocidade > 0 ? velocidade : 9600);
}

bool TDtmPDV::BalancaConfigurada() const {
    if (!FRecusaBalanca.isEmpty()) throw Impressao::EKacBAL(FRecusaBalanca);
    return FBalanca.Protocolo() != Impressao::TProtocoloBalanca::Nenhum;
}

bool TDtmPDV::PodeAdiarTributacao() const {
    if (FModoOperacao == TModoOperacaoPDV::mopNaoFiscal) return true;
    if (FModoOperacao == TModoOperacaoPDV::mopNFCe)
        return FConfigFiscal.PerguntarEmissao && FConfigFiscal.PerguntarEmissao();
    return false;
}

bool TDtmPDV::PossuiTEF() const {
    if (!FTerminal.AbrirConfiguracao) return false;
    const TConsulta configuracao = FTerminal.AbrirConfiguracao();
    return !configuracao.Vazia() && configuracao.Primeiro().Texto(QStringLiteral("TEF_SITEF")) == QLatin1String("S");
}

bool TDtmPDV::EmHomologacao() const {
    return FNFe->Configuracoes().WebServices().Ambiente == Fiscal::NFe::taHomologacao;
}

// ---- small queries ----

int TDtmPDV::NumeroTerminal() const {
    const int terminal = FIdentidadeConfigurada.NumeroTerminal ? FIdentidadeConfigurada.NumeroTerminal() : 0;
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
    return terminal;
}

QString TDtmPDV::CNPJEstabelecimento() const {
    TConsulta consulta = FPersistenciaLocal.CriarConsulta();
    consulta.Abrir(QStringLiteral("select CNPJ from TB_EMPRESA"));
    if (consulta.Vazia()) throw EInvalidOpException(QStringLiteral("Cadastre a empresa antes de operar."));
    const QString cnpj = Fiscal::NFe::ApenasNumeros(consulta.Primeiro().Texto(QStringLiteral("CNPJ")));
    if (cnpj.size() != 14)
        throw EInvalidOpException(QStringLiteral("CNPJ do estabelecimento nao configurado corretamente."));
    if (consulta.Quantidade() > 1)
        throw EInvalidOpException(QStringLiteral("Existe mais de uma empresa cadastrada no banco do PDV."));
    return cnpj;
}

QString TDtmPDV::UFEstabelecimento() const {
    TConsulta consulta = FPersistenciaLocal.CriarConsulta();
    consulta.Abrir(QStringLiteral("select first 1 UF from TB_EMPRESA order by ID_EMPRESA"));
    if (consulta.Vazia()) return {};
    const QString uf = consulta.Primeiro().Texto(QStringLiteral("UF")).trimmed().toUpper();
    return Fiscal::NFe::UFtoCUF(uf) == 0 ? QString() : uf;
}

bool TDtmPDV::EmpresaCadastrada() const {
    TConsulta consulta = FPersistenciaLocal.CriarConsulta();
    consulta.Abrir(QStringLiteral("select first 1 1 from TB_EMPRESA"));
    return !consulta.Vazia();
}

bool TDtmPDV::EmitirCupomFiscal() const { return UsaREST() || FEmitirCupomFiscal; }

void TDtmPDV::SetEmitirCupomFiscal(bool valor) { FEmitirCupomFiscal = UsaREST() || valor; }

bool TDtmPDV::NaThreadPrincipal() const {
    return FEstadoInterface.NaThreadPrincipal ? FEstadoInterface.NaThreadPrincipal()
                                              : QThread::currentThread() == qApp->thread();
}

// ---- receipt printer ----

void TDtmPDV::ConfigurarPosPrinter() {
    if (Infraestrutura::ModoValidacaoLocal()) {
        Impressao::ConfigurarImpressoraValidacao(*FPosPrinter, Infraestrutura::DiretorioAplicativoPDV());
        return;
    }
    Impressao::TConfiguracaoImpressoraTerminal c;
    {
        const TConsulta configuracao = FTerminal.AbrirConfiguracao();
        if (!configuracao.Vazia()) {
            const BancoDados::TRegistro& r = configuracao.Primeiro();
            const auto texto = [&](const char* coluna) {
                return r.TemColuna(QLatin1String(coluna)) ? r.Texto(QLatin1String(coluna)) : QString();
            };
            const auto inteiro = [&](const char* coluna, int padrao) {
                return r.TemColuna(QLatin1String(coluna)) && !r.Nulo(QLatin1String(coluna))
                           ? r.Inteiro(QLatin1String(coluna))
                           : padrao;
            };
            c.Modelo = texto("IMP_MODELO");
            c.Porta = texto("IMP_PORTA");
            c.Impressora = texto("IMPRESSORA");
            c.PaginaCodigo = texto("IMP_PAGINA_CODIGO");
            c.IgnorarFormatacao = texto("IMP_IGNORA_FORMATACAO");
            c.EspacoEntreLinhas = inteiro("IMP_ESPACOENTRELINHAS", 0);
            c.Velocidade = inteiro("IMP_VELOCIDADE", 9600);
            c.LinhasEntreCupons = inteiro("ECF_LINHAS_ENTRE_CUPOM", 0);
        }
    }
    c.CortarPapel = !FConfigImpressao.CortarEntreVias || FConfigImpressao.CortarEntreVias();
    c.ImprimirLogo = !FConfigImpressao.ImprimirLogo || FConfigImpressao.ImprimirLogo();
    c.ColunasNaoFiscal = FConfigImpressao.ColunasNaoFiscal ? FConfigImpressao.ColunasNaoFiscal() : 48;
    c.CortePacial = FConfigImpressao.CorteParcial && FConfigImpressao.CorteParcial();
    c.TimeOutMs = 30000;
    Impressao::ConfigurarImpressoraTerminal(*FPosPrinter, c);
}

// ---- fiscal and origins processing ----

void TDtmPDV::IniciarProcessamentoOrigens() {
    if (FAgendadorOrigens) return;
    if (!FServicos.CriarAgendadorOrigens) {
        RegistrarIndisponivel(QStringLiteral("Processamento das origens de venda (DAV e pre-venda)"));
        return;
    }
    FAgendadorOrigens = FServicos.CriarAgendadorOrigens(*this);
}

void TDtmPDV::IniciarProcessamentoFiscal() {
    if (FAgendadorFiscal || FTimerImpressaoComercial) return;
    // A terminal switched to non-fiscal still transmits what it issued before.
    const QString tipo =
        FModoOperacao == TModoOperacaoPDV::mopNaoFiscal && FConfiguracaoFiscalDisponivel
            ? QStringLiteral("NFCE")
            : (FFilaFiscal.ConsultarTipoAplicativo ? FFilaFiscal.ConsultarTipoAplicativo() : QString());
    if (tipo.trimmed().compare(QLatin1String("NFCE"), Qt::CaseInsensitive) != 0) return;
    if (Infraestrutura::ModoValidacaoLocal() && !(qgetenv("PDV_VALIDACAO_FILA_FISCAL") == "1" && EmHomologacao()))
        return;
    // The rate guard's lock row, which a schema completed at start-up lacks.
    if (FPersistenciaLocal.CriarConexao) {
        BancoDados::TConexao conexao = FPersistenciaLocal.CriarConexao();
        conexao.Abrir();
        Fiscal::GarantirTravaComunicacaoFiscal(conexao);
    }
    if (FServicos.CriarAgendadorFiscal)
        FAgendadorFiscal = FServicos.CriarAgendadorFiscal(*this);
    else
        RegistrarIndisponivel(QStringLiteral("Processamento da fila fiscal em segundo plano"));
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(2000);
    QObject::connect(timer.get(), &QTimer::timeout, [this] { TimerImpressaoComercial(); });
    FTimerImpressaoComercial = std::move(timer);
    FTimerImpressaoComercial->start();
}

namespace {

// The DANFE of a document of one of the two print stores (the queue's NFC-e,
// or a corrected legacy NFC-e), on the module's receipt printer.
void ImprimirDocumentoFiscalPDV(TDtmPDV& pdv, Fiscal::TProcessamentoFiscalEmAndamento& andamento,
                                const std::function<std::shared_ptr<Fiscal::IArmazenamentoImpressaoNFCe>()>& armazenamento,
                                const QString& id, bool reimpressao) {
    Fiscal::ImprimirNFCeConfirmada(
        andamento, armazenamento,
        [&pdv] {
            return std::make_shared<Fiscal::TImpressoraNFCeKac>(
                &pdv.KacNFe(), [](Fiscal::IDANFeReport& relatorio) -> Impressao::TKacNFeDANFCEClass* {
                    auto* kac = dynamic_cast<TRelatorioDANFEKac*>(&relatorio);
                    return kac ? dynamic_cast<Impressao::TKacNFeDANFCEClass*>(kac->Layout().get()) : nullptr;
                },
                [](const Impressao::TKacPosPrinterStatus&, const QString& falha) {
                    if (falha.isEmpty()) return;
                    RegistrarLogPDV(falha);
                    Mensagens::TMensagemControl::NotificarAviso(QStringLiteral("DANFE não confirmado"), falha, 15000);
                },
                pdv.ConferenciasImpressao());
        },
        id, pdv.NumeroTerminal(), reimpressao);
}

} // namespace

void TDtmPDV::ImprimirNFCeComercial(const QString& venda, bool reimpressao) {
    (void)VendasComerciais(); // the commercial connection
    const std::shared_ptr<BancoDados::TConexao> conexao = FConexaoComercial;
    ImprimirDocumentoFiscalPDV(
        *this, FAndamentoFiscal,
        [conexao] { return std::make_shared<Fiscal::TImpressaoNFCeFireDAC>(conexao, OpcoesImpressaoNFCePDV()); }, venda,
        reimpressao);
}

void TDtmPDV::ImprimirCorrecaoLegada(const QString& correcao, bool reimpressao) {
    (void)VendasComerciais(); // the commercial connection
    const std::shared_ptr<BancoDados::TConexao> conexao = FConexaoComercial;
    ImprimirDocumentoFiscalPDV(
        *this, FAndamentoFiscal, [conexao] { return std::make_shared<Fiscal::TImpressaoCorrecaoLegada>(conexao); },
        correcao, reimpressao);
}

void TDtmPDV::TimerImpressaoComercial() {
    QTimer* timer = FTimerImpressaoComercial.get();
    const bool modal = FEstadoInterface.PossuiJanelaModal && FEstadoInterface.PossuiJanelaModal();
    if (!Fiscal::PodeImprimirPendente(
            // A DANFE never interleaves with a card receipt.
            FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline || FProcessandoSiTefComercial, modal,
            [this] { return InterfaceFiscalDisponivel(); },
            [this] {
                return (FSessaoComercial.VendaSelecionada && !FSessaoComercial.VendaSelecionada().isEmpty()) ||
                       CupomLegadoEmAberto();
            }))
        return;
    Fiscal::ExecutarCicloImpressao(
        [timer] {
            if (timer) timer->stop();
        },
        [this] {
            (void)VendasComerciais();
            const int terminal = NumeroTerminal();
            Fiscal::ImprimirPrimeiraPendente(
                [this, terminal] { return Fiscal::TImpressaoNFCeFireDAC(FConexaoComercial).Pendentes(terminal); },
                [this, terminal] { return Fiscal::TImpressaoCorrecaoLegada(FConexaoComercial).Pendentes(terminal); },
                [this](const QString& venda) { ImprimirNFCeComercial(venda, false); },
                [this](const QString& correcao) { ImprimirCorrecaoLegada(correcao, false); });
        },
        [this] {
            if (FAtualizarAvisoFiscal) FAtualizarAvisoFiscal();
        },
        [this, timer] {
            // The timer may have been freed by what ran meanwhile.
            if (timer && FTimerImpressaoComercial.get() == timer) timer->start();
        },
        [](const QString& mensagem) { RegistrarLogPDV(QStringLiteral("Impressao NFC-e pendente: ") + mensagem); });
}

void TDtmPDV::SolicitarParadaProcessamentoOrigens() {
    if (FAgendadorOrigens) FAgendadorOrigens->SolicitarParada();
}

void TDtmPDV::SolicitarParadaProcessamentoFiscal() {
    FTimerImpressaoComercial.reset();
    if (FAgendadorFiscal) FAgendadorFiscal->SolicitarParada();
}

void TDtmPDV::PararProcessamentoOrigens() {
    std::unique_ptr<IAgendadorPDV> agendador = std::move(FAgendadorOrigens);
    agendador.reset();
}

void TDtmPDV::PararProcessamentoFiscal() {
    FTimerImpressaoComercial.reset();
    std::unique_ptr<IAgendadorPDV> agendador = std::move(FAgendadorFiscal);
    agendador.reset();
}

bool TDtmPDV::ProcessamentoOrigensEncerrado() const { return !FAgendadorOrigens || FAgendadorOrigens->Encerrado(); }

bool TDtmPDV::ProcessamentoFiscalEncerrado() const {
    // A DANFE's proof still on its way is awaited (its status read is bounded).
    return (!FAgendadorFiscal || FAgendadorFiscal->Encerrado()) && FConferenciasImpressao->children().isEmpty();
}

bool TDtmPDV::ProcessamentoFiscalEmAndamento() const { return FAgendadorFiscal && FAgendadorFiscal->EmProcessamento(); }

QString TDtmPDV::ErroProcessamentoFiscal() const {
    return FAgendadorFiscal ? FAgendadorFiscal->UltimoErro() : QString();
}

void TDtmPDV::SolicitarProcessamentoFiscal() {
    if (FAgendadorFiscal)
        FAgendadorFiscal->SolicitarCiclo();
    else if (!FServicos.CriarAgendadorFiscal)
        RegistrarIndisponivel(QStringLiteral("Processamento da fila fiscal em segundo plano"));
    // Otherwise the terminal runs no fiscal queue (not fiscal, or the validation mode): nothing to wake.
}

} // namespace Kestro::PDV::Composicao
