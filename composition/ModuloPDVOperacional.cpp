// The operational wiring of the central PDV module: the settings it applies
// at once, the checkout's sale service built on first use, the day-turnover
// cancellation, the emission context and the one SiTef session.
#include <QFileInfo>

#include "cash/MovimentoTurnoVenda.h"
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "foundation/core/Hash.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/queue/EstadoEmissaoSegundoPlano.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/PagamentoManual.h"
#include "payments/ValidacaoTransportes.h"
#include "payments/tef/AdaptadoresSiTefKac.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "payments/telas/TelaIntermediadores.h"
#include "printing/ImpressoraTexto.h"
#include "printing/PosPrinter.h"
#include "printing/fiscal/ImpressoNFeNaoFiscal.h"
#include "sale/VendaJSON.h"
#include "sale/store/VendasComerciais.h"

namespace Kestro::PDV::Composicao {

namespace {

// The one CliSiTef session, reserved for each change of its operator.
class TSessaoSiTefPDV final : public ISessaoSiTef {
public:
    explicit TSessaoSiTefPDV(const TConfiguracaoSessaoSiTef& config)
        : FConfig(config), FSessao(TEF::CriarSessaoSiTef(config)) {}
    void DefinirOperador(const QString& operador) override {
        const TEF::TReservaSessaoSiTef reserva(*FSessao, FConfig);
        FSessao->DadosTerminal.Operador = operador;
        FConfig.Operador = operador;
    }
    TEF::TSiTefComercial& Sessao() override { return *FSessao; }

private:
    TConfiguracaoSessaoSiTef FConfig;
    std::unique_ptr<TEF::TSiTefComercial> FSessao;
};

// The row a query holds; none when it is closed or empty.
BancoDados::TRegistro LinhaAtual(const TConsulta& consulta) {
    return consulta.Aberta() && !consulta.Vazia() ? consulta.Primeiro() : BancoDados::TRegistro();
}

} // namespace

TServicosSiTefPDV ServicosSiTefPDV() {
    return ServicosSiTefPDV(QFileInfo(Infraestrutura::CaminhoExecutavelPDV()).absolutePath());
}

TServicosSiTefPDV ServicosSiTefPDV(const QString& pastaPrograma) {
    TServicosSiTefPDV s;
    s.CarregarConfiguracao = [](TConfiguracaoSessaoSiTef& config, const TConsulta& empresa, const TConsulta& terminal) {
        const BancoDados::TRegistro e = LinhaAtual(empresa), t = LinhaAtual(terminal);
        config = TEF::CarregarConfiguracaoSiTef(config, &e, &t);
    };
    s.CriarSessao = [](const TConfiguracaoSessaoSiTef& config) -> std::shared_ptr<ISessaoSiTef> {
        return std::make_shared<TSessaoSiTefPDV>(config);
    };
    s.LocalizarDiretorioDLL = [pastaPrograma](const QString& configurado) {
        return TEF::LocalizarDiretorioDLLSiTef(configurado, QString(), pastaPrograma);
    };
    s.ConferirTransportesSimulados = [](BancoDados::TConexao& conexao) {
        return Pagamentos::TransportesSimulados(&conexao, Infraestrutura::CaminhoExecutavelPDV());
    };
    return s;
}

bool TransportesSimuladosConfigurados() {
    const QByteArray valor = qgetenv("PDV_VALIDACAO_TRANSPORTES");
    if (valor.isEmpty() || valor == "0") return false;
    if (valor == "1") return true;
    throw EArgumentException(QStringLiteral("PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1"));
}

void TDtmPDV::InicializarOpcoesOperacionais(TConfiguracaoImpressaoPDV impressao, TConfiguracaoCatalogoPDV catalogo) {
    FConfigImpressao = std::move(impressao);
    FConfigCatalogo = std::move(catalogo);
    try {
        Fiscal::TKacEAD* ead = FEAD.get();
        FExportadorPAFNFCe = std::make_unique<Fiscal::TExportadorPAFNFCe>(
            Infraestrutura::DiretorioArquivosPDV(),
            [ead](const QString& arquivo) { (void)ead->AssinarArquivoComEAD(arquivo, false); });
        FPosPrinter->ConfigLogo.IgnorarLogo = FConfigImpressao.ImprimirLogo && !FConfigImpressao.ImprimirLogo();
    } catch (const Kestro::Exception& e) {
        Mensagens::TMensagemControl::ShowErro(e.Mensagem());
    }
}

Vendas::TDependenciasVendasComerciais TDtmPDV::DependenciasVendas(bool comVerificacoes) {
    Vendas::TDependenciasVendasComerciais d;
    d.Conexao = FConexaoComercial;
    d.PodeAdiarTributacao = [this] { return PodeAdiarTributacao(); };
    d.PreencherTributos = FServicos.PreencherTributos;
    d.ParcelasCrediario = Pagamentos::ParcelasCrediario;
    d.RegistroCancelamento = FServicos.RegistroCancelamento;
    d.LeitorCancelamento = FServicos.LeitorCancelamento;
    if (comVerificacoes && FServicos.ValidarCertificadoNaAberturaVenda)
        d.ValidarNovaVenda = [this] { FServicos.ValidarCertificadoNaAberturaVenda(*this); };
    if (FRelogio.Agora) d.Relogio = FRelogio.Agora;
    // The coupon rows a command inserts join the fiscal tables' row count in its transaction.
    d.Controle = FControleInEx;
    // Each concluded sale moves the open shift's drawer in its own command.
    d.DecorarProjecao = [](std::shared_ptr<Vendas::IProjecaoVendaTransacional> interna) {
        return std::make_shared<Caixa::TProjecaoMovimentoTurnoVenda>(std::move(interna));
    };
    return d;
}

QString TDtmPDV::SituacaoEmissaoEmSegundoPlano(const QString& venda, bool& finalizado, bool& liberado) {
    (void)VendasComerciais();
    finalizado = false;
    liberado = false;
    const Fiscal::TTextoEmissaoSegundoPlano t =
        Fiscal::TextoEmissaoSegundoPlano(Fiscal::LerEstadoEmissaoSegundoPlano(*FConexaoComercial, venda));
    finalizado = t.Finalizado;
    liberado = t.Liberado;
    return t.Texto;
}

QString TDtmPDV::SituacaoEmissaoEmSegundoPlano(const QString& venda, bool& finalizado) {
    bool liberado = false;
    return SituacaoEmissaoEmSegundoPlano(venda, finalizado, liberado);
}

Vendas::TServicoVendas& TDtmPDV::VendasComerciais() {
    if (FServicoComercial) return *FServicoComercial;
    if (!FPersistenciaLocal.CriarConexao) throw EArgumentNilException(QStringLiteral("CriarConexao"));
    FConexaoComercial = std::make_shared<BancoDados::TConexao>(FPersistenciaLocal.CriarConexao());
    try {
        FConexaoComercial->Abrir();
        if (FPersistenciaLocal.DefinirChaveSessao) FPersistenciaLocal.DefinirChaveSessao(*FConexaoComercial);
        FServicoComercial = Vendas::CriarVendasComerciais(DependenciasVendas(true));
    } catch (...) {
        // Nothing half built stays: the next use starts over.
        FServicoComercial.reset();
        FConexaoComercial.reset();
        throw;
    }
    return *FServicoComercial;
}

QString TDtmPDV::CancelarVendaDaVirada(int terminal, const QDate& dataMovimento, const QDate& dataAtual) {
    (void)VendasComerciais();
    return Vendas::CancelarVendaDaVirada(DependenciasVendas(false), terminal, QDateTime(dataMovimento, QTime()),
                                         QDateTime(dataAtual, QTime()));
}

void TDtmPDV::AtualizarCadastrosNaBusca() {
    if (FConfigCatalogo.AtualizarNaBusca && FConfigCatalogo.AtualizarNaBusca() && FReceberDadosRetaguarda)
        FReceberDadosRetaguarda();
}

QString TDtmPDV::AutorizarSupervisorTEF() {
    if (FSessaoComercial.ValidarSupervisorTEF && FSessaoComercial.ValidarSupervisorTEF())
        return FSessaoComercial.NomeSupervisor ? FSessaoComercial.NomeSupervisor() : QString();
    return {};
}

bool TDtmPDV::SiTefSimulado() {
    if (qgetenv("PDV_VALIDACAO_TRANSPORTES") == "1") (void)VendasComerciais();
    if (!TransportesSimuladosConfigurados()) return false;
    if (!FServicos.SiTef.ConferirTransportesSimulados) RecusarIndisponivel(QStringLiteral("SiTef"));
    return FServicos.SiTef.ConferirTransportesSimulados(*FConexaoComercial);
}

void TDtmPDV::ValidarInterfaceParaEstorno() const {
    Cancelamento::ValidarEstornoNaInterface(NaThreadPrincipal(), OcupadoFiscalOuBancario());
}

TContextoEmissaoPDV TDtmPDV::ContextoEmissaoPDV(TEmitenteNFCe emitente) const {
    TContextoEmissaoPDV contexto;
    emitente.CNPJ = Fiscal::NFe::ApenasNumeros(emitente.CNPJ);
    contexto.Emitente = std::move(emitente);
    contexto.Versao = Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV());
    contexto.Producao = FNFe->Configuracoes().WebServices().Ambiente == Fiscal::NFe::taProducao;
    contexto.Serie = FIdentidadeConfigurada.NumeroNFCe ? FIdentidadeConfigurada.NumeroNFCe() : 0;
    contexto.Terminal = NumeroTerminal();
    return contexto;
}

Fiscal::TResultadoProcessamentoNFCe TDtmPDV::ProcessarNFCeComercial(const QString& venda, bool somenteConsulta,
                                                                    bool regularizarSelecionada) {
    if (!FProcessamentoNFCe) {
        FProcessamentoNFCe = CriarProcessamentoNFCe(*this, FAndamentoFiscal);
        // The automatic offline switch, the XML backup before signing and the status wait.
        FProcessamentoNFCe->Ligar(KacNFe());
    }
    return FProcessamentoNFCe->ProcessarNFCeComercial(venda, somenteConsulta, regularizarSelecionada);
}

void TDtmPDV::SetNFCeModoOffLine(bool valor) {
    Fiscal::AlterarModoOffline(UsaREST(), valor, FNFCeModoOffLine, [this](bool v) { PersistirModoOffline(v); },
                               [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("NFCE")); });
}

BancoDados::TConexao& TDtmPDV::ConexaoComercial() {
    (void)VendasComerciais();
    return *FConexaoComercial;
}

void TDtmPDV::PersistirModoOffline(bool ativar) {
    (void)VendasComerciais();
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    if (!FServicos.InicializarNumeracaoNFCe) RecusarIndisponivel(QStringLiteral("Contingencia NFC-e"));
    FServicos.InicializarNumeracaoNFCe(*this, *FConexaoComercial, contexto, ativar);
}

QString TDtmPDV::CapturarFiscalItem(int32_t produto, const QString& codigo) {
    try {
        if (FServicos.CapturarFiscalItem) return FServicos.CapturarFiscalItem(*this, produto, codigo);
        return CapturarFiscalVenda(produto, codigo, true).ParaJSON();
    } catch (const EArgumentException&) {
        if (PodeAdiarTributacao()) return {};
        throw;
    }
}

Fiscal::TProdutoFiscalNFCe TDtmPDV::CapturarFiscalVenda(int32_t produto, const QString& ean, bool usarRetaguardaRTC) {
    // One capture for the module and the sale's fiscal checks.
    return CriarVerificacoesFiscais(*this)->CapturarFiscalVenda(produto, ean, usarRetaguardaRTC);
}

QString TDtmPDV::MascaraEtiquetaBalanca() const {
    for (const QString& mascara :
         {FConfigCatalogo.MascaraEtiqueta ? FConfigCatalogo.MascaraEtiqueta().trimmed() : QString(),
          FTerminal.MascaraEtiqueta ? FTerminal.MascaraEtiqueta().trimmed() : QString()})
        if (!mascara.isEmpty()) return mascara;
    return QStringLiteral("2CCCCTTTTTTTD");
}

void TDtmPDV::ConfiguraCodificacaoEtiquetaBalanca() { FEtiquetas.SetCodificacao(MascaraEtiquetaBalanca()); }

void TDtmPDV::ImprimirComprovanteRetaguarda(const Vendas::TDadosVenda& dados) {
    (void)VendasComerciais(); // the commercial connection
    Vendas::TDadosVenda venda = dados;
    int numeroCupom = 0;
    {
        BancoDados::TTransacao tx = FConexaoComercial->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        if (!dados.IDCancelamentoNaoFiscal.isEmpty()) {
            const auto foto = tx.ConsultarRegistro(
                QStringLiteral(
                    "select ID_VENDA, TERMINAL, ORIGEM, ORIGEM_HASH from TB_PDV_CANCEL_NFISCAL where ID = :ID"),
                {{"ID", dados.IDCancelamentoNaoFiscal}});
            if (!foto || foto->Texto("ID_VENDA") != dados.ID || foto->Inteiro("TERMINAL") != dados.Terminal)
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial da venda nao encontrada"));
            const QString origem = foto->Texto("ORIGEM");
            if (!IguaisTempoConstante(Sha256Hex(origem).toLatin1(), foto->Texto("ORIGEM_HASH").toLatin1()))
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial da venda foi alterada"));
            Vendas::TDadosVenda fotografia;
            try {
                fotografia = Vendas::VendaDeJSON(origem);
            } catch (const Kestro::Exception&) {
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial pertence a outra venda"));
            }
            if (fotografia.Finalidade != Vendas::TFinalidadeVenda::fvNaoFiscal || fotografia.ID != dados.ID ||
                fotografia.Terminal != dados.Terminal)
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial pertence a outra venda"));
            fotografia.Estado = dados.Estado;
            venda = fotografia;
        }
        if (venda.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal) {
            const BancoDados::TValor coo = tx.ConsultarValor(
                QStringLiteral("select C.COO from TB_PDV_VENDA V join TB_CUPOM C on C.ECF = V.LEGADO_ECF and "
                               "C.DT_EMISSAO = V.LEGADO_EMISSAO where V.ID = :ID and C.DFE_MODELO = 99"),
                {{"ID", venda.ID}});
            numeroCupom = coo.Nulo() ? 0 : coo.ComoInteiro();
        }
    }
    const std::shared_ptr<BancoDados::TConexao> conexao = FConexaoComercial;
    Fiscal::TImpressoNFeNaoFiscal::ImprimirVendaRetaguarda(
        venda, FTerminal.LerEmitente(), *FPosPrinter, numeroCupom, [conexao](int finalizadora) {
            BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            const BancoDados::TValor d =
                tx.ConsultarValor(QStringLiteral("select DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA = :F"),
                                  {{"F", finalizadora}});
            return d.Nulo() ? QString() : d.ComoTexto();
        });
}

void TDtmPDV::ManterIntermediadores() {
    QWidget* dono = nullptr;
    if (FEstadoInterface.ProprietarioDialogo) dono = qobject_cast<QWidget*>(FEstadoInterface.ProprietarioDialogo());
    Pagamentos::TIntermediadoresFireDAC::EmSessaoLocal(
        [this](BancoDados::TParametrosConexao& parametros) { parametros = FPersistenciaLocal.Configurar(true); },
        [](const QString& cnpj) { return Fiscal::NFe::ValidarCNPJ(cnpj); },
        [dono](Pagamentos::IIntermediadores& repositorio) {
            Pagamentos::TFrmIntermediadores tela(dono, &repositorio);
            tela.setWindowTitle(QStringLiteral("Intermediadores"));
            tela.exec();
        });
}

// ---- SiTef ----

TDtmPDV::TOpcoesSiTef TDtmPDV::OpcoesSiTefComercial() {
    TOpcoesSiTef opcoes;
    opcoes.Ambiente = AmbienteSiTef(FConfigSiTef.Ambiente ? FConfigSiTef.Ambiente() : QString());
    if (SiTefSimulado()) {
        if (opcoes.Ambiente != TAmbienteSiTef::ambHomologacao)
            throw EConciliacaoSiTef(QStringLiteral("Simulacao exige SiTef em homologacao"));
        return opcoes;
    }
    if (!FServicos.SiTef.LocalizarDiretorioDLL) RecusarIndisponivel(QStringLiteral("SiTef"));
    opcoes.DiretorioDLL =
        FServicos.SiTef.LocalizarDiretorioDLL(FConfigSiTef.DiretorioDLL ? FConfigSiTef.DiretorioDLL() : QString());
    return opcoes;
}

TConfiguracaoSessaoSiTef TDtmPDV::ConfiguracaoSiTefComercial(TAmbienteSiTef ambiente, const QString& diretorioDLL) {
    TConfiguracaoSessaoSiTef c;
    c.CNPJSoftwareHouse = QString::fromLatin1(Fiscal::CNPJDesenvolvedorPAF); // the maker, as on the fiscal menu
    c.NomeSoftwareHouse = QStringLiteral("KESTRO");
    c.NomeAplicacao = QStringLiteral("KESTRO FRENTE DE CAIXA");
    c.VersaoAplicacao = Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV());
    c.MensagemPinPad = FConfigSiTef.MensagemPinPad ? FConfigSiTef.MensagemPinPad() : QString();
    c.Operador = QString::number(FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0);
    c.DiretorioTrabalho = TEF::DiretorioRespostasTEFComercial();
    c.DiretorioDLL = diretorioDLL;
    c.Ambiente = ambiente;

    // The company and terminal rows complete it; the TEF subsystem refuses what is missing.
    const TConsulta empresa = FTerminal.AbrirEmpresa();
    const TConsulta terminal = FTerminal.AbrirConfiguracao();
    if (!FServicos.SiTef.CarregarConfiguracao) RecusarIndisponivel(QStringLiteral("SiTef"));
    FServicos.SiTef.CarregarConfiguracao(c, empresa, terminal);
    return c;
}

ISessaoSiTef& TDtmPDV::PrepararSessaoSiTefComercial(TAmbienteSiTef ambiente, const QString& diretorioDLL) {
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Prepare a sessao SiTef na thread da interface"));
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    if (FSiTefComercial) {
        if (config.Assinatura() != FConfiguracaoSiTefComercial.Assinatura() ||
            config.DiretorioDLL != FConfiguracaoSiTefComercial.DiretorioDLL ||
            config.DiretorioTrabalho != FConfiguracaoSiTefComercial.DiretorioTrabalho)
            throw EConciliacaoSiTef(
                QStringLiteral("Configuracao SiTef mudou; encerre e recupere operacoes antes de trocar a sessao"));
        FSiTefComercial->DefinirOperador(config.Operador);
        return *FSiTefComercial;
    }
    if (!FServicos.SiTef.CriarSessao) RecusarIndisponivel(QStringLiteral("SiTef"));
    FSiTefComercial = FServicos.SiTef.CriarSessao(config);
    if (!FSiTefComercial) throw EArgumentNilException(QStringLiteral("Sessao SiTef"));
    FConfiguracaoSiTefComercial = config;
    return *FSiTefComercial;
}

Pagamentos::TResultadoProcessamentoPagamento
TDtmPDV::ExecutarCheckoutSiTefComercial(const Pagamentos::TPedidoPagamento& pedido, int operador,
                                        TAmbienteSiTef ambiente, const QString& diretorioDLL) {
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    config.ConferirRota(TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao));
    TEF::TSiTefComercial& sessao = PrepararSessaoSiTefComercial(ambiente, diretorioDLL).Sessao();
    (void)VendasComerciais();

    struct TEmAndamento {
        bool& Flag;
        explicit TEmAndamento(bool& flag) : Flag(flag) { Flag = true; }
        ~TEmAndamento() { Flag = false; }
    } emAndamento(FProcessandoSiTefComercial);
    // The bridge outlives the checkout: the screens answer until the run is over.
    const TEF::TInteracaoSiTefKac ponte(
        &sessao, std::make_shared<Pagamentos::TInteracaoOperadorSiTefVCL>(pedido.Pagamento.Valor,
                                                                          [this] { return AutorizarSupervisorTEF(); }));
    TEF::InicializarSessaoSiTef(sessao, config);
    Pagamentos::TResultadoProcessamentoPagamento resultado;
    {
        TEF::TCheckoutSiTef checkout(FConexaoComercial, FServicoComercial,
                                     std::make_shared<TEF::TAutorizarSiTefKac>(&sessao, config),
                                     std::make_shared<TEF::TFinalizarSiTefKac>(&sessao, config),
                                     std::make_shared<Impressao::TImpressoraSiTefKac>(FPosPrinter, true));
        resultado = checkout.Executar(pedido, operador);
    }
    if (resultado.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado)
        TEF::SincronizarBackupConfirmadoSiTef(resultado.Pagamento, &sessao, config);
    return resultado;
}

} // namespace Kestro::PDV::Composicao
