// The operational wiring of the central PDV module: the settings it applies
// at once, the checkout's sale service built on first use, the day-turnover
// cancellation, the emission context and the one SiTef session.
#include <QApplication>
#include <QFileInfo>

#include "cash/MovimentoTurnoVenda.h"
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Entrada.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/queue/EstadoEmissaoSegundoPlano.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "payments/Intermediadores.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/PagamentoManual.h"
#include "payments/ValidacaoTransportes.h"
#include "payments/tef/AdaptadoresAdministracaoSiTefKac.h"
#include "payments/tef/AdaptadoresEstornoSiTefKac.h"
#include "payments/tef/AdaptadoresSiTefKac.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/ImpressaoAdministrativaSiTef.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/tef/PagamentoValidacaoSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "payments/telas/TelaAdministracaoSiTef.h"
#include "payments/telas/TelaIntermediadores.h"
#include "printing/ImpressoraTexto.h"
#include "printing/PosPrinter.h"
#include "printing/fiscal/ImpressoNFeNaoFiscal.h"
#include "sale/TextoValores.h"
#include "sale/VendaJSON.h"
#include "sale/store/ConsultaVendas.h"
#include "sale/store/VendasComerciais.h"

namespace Kestro::PDV::Composicao {

namespace {

// The one CliSiTef session, reserved for each change of its operator.
class TSessaoSiTefPDV final : public ISessaoSiTef {
public:
    // Keeps its own copy of the configuration next to the session created from it, because every
    // later reservation in DefinirOperador has to be made with that configuration.
    explicit TSessaoSiTefPDV(const TConfiguracaoSessaoSiTef& config)
        : FConfig(config), FSessao(TEF::CriarSessaoSiTef(config)) {}
    void DefinirOperador(const QString& operador) override {
        // The reservation object lives to the end of the method, so both operator fields change
        // while it is held. It is made with FConfig as it stood before the change.
        // FConfig.Operador then follows the session's operator, so that the next reservation is
        // made with the value the session really carries.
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
    // Primeiro() is reached only for an open query that holds rows. A closed or empty one yields a
    // blank record, so the caller can hand on the address of a record without testing for null.
    return consulta.Aberta() && !consulta.Vazia() ? consulta.Primeiro() : BancoDados::TRegistro();
}

} // namespace

// Uses the folder of the running executable as the program folder for the DLL search; the overload
// below builds the functions.
TServicosSiTefPDV ServicosSiTefPDV() {
    return ServicosSiTefPDV(QFileInfo(Infraestrutura::CaminhoExecutavelPDV()).absolutePath());
}

// Builds the set of functions through which the module reaches the TEF subsystem. The module calls
// SiTef configuration, session creation, DLL lookup and the simulation check through these
// members, so another set can stand in for the real one. A member left empty makes the module
// refuse the operation as unavailable where it needs it.
TServicosSiTefPDV ServicosSiTefPDV(const QString& pastaPrograma) {
    TServicosSiTefPDV s;
    s.CarregarConfiguracao = [](TConfiguracaoSessaoSiTef& config, const TConsulta& empresa, const TConsulta& terminal) {
        // Both records must stay alive during the call below, which receives their addresses; that
        // is why they are named locals and not temporaries inside a helper. The caller's partly
        // filled config goes in and the completed one replaces it.
        const BancoDados::TRegistro e = LinhaAtual(empresa), t = LinhaAtual(terminal);
        config = TEF::CarregarConfiguracaoSiTef(config, &e, &t);
    };
    s.CriarSessao = [](const TConfiguracaoSessaoSiTef& config) -> std::shared_ptr<ISessaoSiTef> {
        return std::make_shared<TSessaoSiTefPDV>(config);
    };
    // The folder is captured by value because this function outlives the parameter it comes from.
    s.LocalizarDiretorioDLL = [pastaPrograma](const QString& configurado) {
        return TEF::LocalizarDiretorioDLLSiTef(configurado, QString(), pastaPrograma);
    };
    s.ConferirTransportesSimulados = [](BancoDados::TConexao& conexao) {
        return Pagamentos::TransportesSimulados(&conexao, Infraestrutura::CaminhoExecutavelPDV());
    };
    return s;
}

// Reads the simulation switch from the environment. Unset, empty and "0" mean off, and "1" means
// on. The comparison is exact, so a value such as "true" or "1 " throws and is not silently taken
// as off, which would send a run meant as a simulation to the real transport.
bool TransportesSimuladosConfigurados() {
    const QByteArray valor = qgetenv("PDV_VALIDACAO_TRANSPORTES");
    if (valor.isEmpty() || valor == "0") return false;
    if (valor == "1") return true;
    throw EArgumentException(QStringLiteral("PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1"));
}

// Takes ownership of both option sets before anything that can fail, so the options are in place
// even when the exporter cannot be built. A Kestro::Exception is shown to the operator and
// start-up goes on; an exception of another type leaves the method.
void TDtmPDV::InicializarOpcoesOperacionais(TConfiguracaoImpressaoPDV impressao, TConfiguracaoCatalogoPDV catalogo) {
    FConfigImpressao = std::move(impressao);
    FConfigCatalogo = std::move(catalogo);
    try {
        // The signing callback holds this raw pointer and not the module. The object FEAD owns
        // here must therefore live as long as the exporter may sign, and replacing FEAD later
        // would call for a new exporter as well.
        Fiscal::TKacEAD* ead = FEAD.get();
        FExportadorPAFNFCe = std::make_unique<Fiscal::TExportadorPAFNFCe>(
            Infraestrutura::DiretorioArquivosPDV(),
            [ead](const QString& arquivo) { (void)ead->AssinarArquivoComEAD(arquivo, false); });
        // The first test asks whether the setting is bound, the second reads it. The logo is
        // ignored only when the setting exists and answers false; with no setting bound,
        // IgnorarLogo is false and the logo stays on.
        FPosPrinter->ConfigLogo.IgnorarLogo = FConfigImpressao.ImprimirLogo && !FConfigImpressao.ImprimirLogo();
    } catch (const Kestro::Exception& e) {
        Mensagens::TMensagemControl::ShowErro(e.Mensagem());
    }
}

// Collects what the sale service needs from the module. FConexaoComercial must already be set,
// since its current value is copied into the result. comVerificacoes decides whether opening a
// sale also validates the certificate: VendasComerciais asks for it, and the day-turnover
// cancellation leaves it out because it opens no sale.
Vendas::TDependenciasVendasComerciais TDtmPDV::DependenciasVendas(bool comVerificacoes) {
    Vendas::TDependenciasVendasComerciais d;
    d.Conexao = FConexaoComercial;
    d.PodeAdiarTributacao = [this] { return PodeAdiarTributacao(); };
    d.PreencherTributos = FServicos.PreencherTributos;
    d.ParcelasCrediario = Pagamentos::ParcelasCrediario;
    d.RegistroCancelamento = FServicos.RegistroCancelamento;
    d.LeitorCancelamento = FServicos.LeitorCancelamento;
    // The hook is bound only when a validation service exists, so the sale service can tell from
    // an empty ValidarNovaVenda that there is nothing to run. It captures the module, which
    // therefore has to outlive the sale service.
    if (comVerificacoes && FServicos.ValidarCertificadoNaAberturaVenda)
        d.ValidarNovaVenda = [this] { FServicos.ValidarCertificadoNaAberturaVenda(*this); };
    // With no clock configured, the default that TDependenciasVendasComerciais brings stays in
    // place; assigning an empty function here would wipe it out.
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
    // Both flags are cleared before the state is read, so a query that throws leaves the caller
    // with "not finished, not released" and not with values from an earlier call.
    finalizado = false;
    liberado = false;
    const Fiscal::TTextoEmissaoSegundoPlano t =
        Fiscal::TextoEmissaoSegundoPlano(Fiscal::LerEstadoEmissaoSegundoPlano(*FConexaoComercial, venda));
    finalizado = t.Finalizado;
    liberado = t.Liberado;
    return t.Texto;
}

// Shorter form for callers that do not need to know whether the sale was released; that flag is
// read and dropped.
QString TDtmPDV::SituacaoEmissaoEmSegundoPlano(const QString& venda, bool& finalizado) {
    bool liberado = false;
    return SituacaoEmissaoEmSegundoPlano(venda, finalizado, liberado);
}

// Returns the sale service, building it and its connection on the first call. Many methods of this
// class call it and discard the result, because a normal return guarantees that both
// FConexaoComercial and FServicoComercial are set. Code that dereferences either member has to go
// through this method first.
Vendas::TServicoVendas& TDtmPDV::VendasComerciais() {
    if (FServicoComercial) return *FServicoComercial;
    if (!FPersistenciaLocal.CriarConexao) throw EArgumentNilException(QStringLiteral("CriarConexao"));
    // The connection is stored in the member before it is opened, because DependenciasVendas reads
    // it from there.
    FConexaoComercial = std::make_shared<BancoDados::TConexao>(FPersistenciaLocal.CriarConexao());
    try {
        FConexaoComercial->Abrir();
        // The session key is set after the connection is open and before the service is created,
        // so the service receives a connection that is already prepared.
        if (FPersistenciaLocal.DefinirChaveSessao) FPersistenciaLocal.DefinirChaveSessao(*FConexaoComercial);
        FServicoComercial = Vendas::CriarVendasComerciais(DependenciasVendas(true));
    } catch (...) {
        // Nothing half built stays: the next use starts over.
        FServicoComercial.reset();
        // The service is released before the connection it may hold. Clearing both matters: a
        // connection left behind without a service would look ready to code that tests
        // FConexaoComercial alone.
        FConexaoComercial.reset();
        throw;
    }
    return *FServicoComercial;
}

QString TDtmPDV::CancelarVendaDaVirada(int terminal, const QDate& dataMovimento, const QDate& dataAtual) {
    (void)VendasComerciais();
    // The cancellation runs with its own set of dependencies, on the same connection but without
    // the certificate check. A QDateTime built from a valid date and a null QTime starts at
    // midnight, so both dates arrive as the start of their day.
    return Vendas::CancelarVendaDaVirada(DependenciasVendas(false), terminal, QDateTime(dataMovimento, QTime()),
                                         QDateTime(dataAtual, QTime()));
}

// Asks the back office for fresh records during a product search. The option is read again on each
// search, so a changed setting takes effect without a restart. Nothing happens when the option is
// unbound or false, or when there is no receiver.
void TDtmPDV::AtualizarCadastrosNaBusca() {
    if (FConfigCatalogo.AtualizarNaBusca && FConfigCatalogo.AtualizarNaBusca() && FReceberDadosRetaguarda)
        FReceberDadosRetaguarda();
}

// Returns the name of the supervisor who authorised. The result is empty when authorisation is
// refused or cannot be asked, and also when it was granted but no name provider is bound.
QString TDtmPDV::AutorizarSupervisorTEF() {
    if (FSessaoComercial.ValidarSupervisorTEF && FSessaoComercial.ValidarSupervisorTEF())
        return FSessaoComercial.NomeSupervisor ? FSessaoComercial.NomeSupervisor() : QString();
    return {};
}

// Tells whether SiTef runs are simulated. The environment switch only makes simulation possible;
// ConferirTransportesSimulados has the final say. When this returns true the commercial connection
// and the sale service exist, and the simulated branches of the payment methods rely on that.
bool TDtmPDV::SiTefSimulado() {
    // The check at the end dereferences FConexaoComercial, so the connection is opened first. This
    // is done only for "1": with the switch off, the question is answered without opening the
    // database.
    if (qgetenv("PDV_VALIDACAO_TRANSPORTES") == "1") (void)VendasComerciais();
    if (!TransportesSimuladosConfigurados()) return false;
    if (!FServicos.SiTef.ConferirTransportesSimulados) RecusarIndisponivel(QStringLiteral("SiTef"));
    return FServicos.SiTef.ConferirTransportesSimulados(*FConexaoComercial);
}

void TDtmPDV::ValidarInterfaceParaEstorno() const {
    Cancelamento::ValidarEstornoNaInterface(NaThreadPrincipal(), OcupadoFiscalOuBancario());
}

// Describes the issuer, program version, environment and numbering under which this terminal
// emits. The issuer is taken by value because its CNPJ is reduced to digits here, so 12.345/0
// becomes 123450, and the caller's copy keeps its punctuation.
TContextoEmissaoPDV TDtmPDV::ContextoEmissaoPDV(TEmitenteNFCe emitente) const {
    TContextoEmissaoPDV contexto;
    emitente.CNPJ = Fiscal::NFe::ApenasNumeros(emitente.CNPJ);
    contexto.Emitente = std::move(emitente);
    contexto.Versao = Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV());
    contexto.Producao = FNFe->Configuracoes().WebServices().Ambiente == Fiscal::NFe::taProducao;
    // Each terminal numbers its own series, so terminals of one shop never meet.
    contexto.Terminal = NumeroTerminal();
    // Terminal 3 emits in series 3. Changing a terminal's number therefore also moves it to
    // another numbering series.
    contexto.Serie = contexto.Terminal;
    // Zero when no starting number is configured.
    contexto.UltimoNumero = FIdentidadeConfigurada.NumeroNFCe ? FIdentidadeConfigurada.NumeroNFCe() : 0;
    return contexto;
}

Fiscal::TResultadoProcessamentoNFCe TDtmPDV::ProcessarNFCeComercial(const QString& venda, bool somenteConsulta,
                                                                    bool regularizarSelecionada) {
    // The empty function means that no special authorisation step is supplied; the processing is
    // otherwise the same as for maintenance.
    return ProcessarNFCeManutencao(venda, somenteConsulta, regularizarSelecionada, {});
}

Fiscal::TResultadoProcessamentoNFCe
TDtmPDV::ProcessarNFCeManutencao(const QString& venda, bool somenteConsulta, bool regularizarSelecionada,
                                 const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar) {
    // The processor is created on first use and kept, so Ligar runs once for the object and later
    // calls share its state. It receives FAndamentoFiscal, the same progress record the reversal
    // of a SiTef payment consults before it starts.
    if (!FProcessamentoNFCe) {
        FProcessamentoNFCe = CriarProcessamentoNFCe(*this, FAndamentoFiscal);
        // The automatic offline switch, the XML backup before signing and the status wait.
        FProcessamentoNFCe->Ligar(KacNFe());
    }
    return FProcessamentoNFCe->ProcessarNFCeManutencao(venda, somenteConsulta, regularizarSelecionada, autorizar);
}

void TDtmPDV::SetNFCeModoOffLine(bool valor) {
    // The switch itself is decided in AlterarModoOffline, which receives the current mode, a way
    // to persist the new one and a way to log. An exception from PersistirModoOffline, for example
    // when numbering is unavailable, surfaces through this call.
    Fiscal::AlterarModoOffline(
        UsaREST(), valor, FNFCeModoOffLine, [this](bool v) { PersistirModoOffline(v); },
        [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("NFCE")); });
}

BancoDados::TConexao& TDtmPDV::ConexaoComercial() {
    (void)VendasComerciais();
    // The call above guarantees that the pointer is set. The reference is valid as long as the
    // module keeps its connection.
    return *FConexaoComercial;
}

void TDtmPDV::PersistirModoOffline(bool ativar) {
    (void)VendasComerciais();
    // The issuer is read again at the moment of the switch, so the numbering is initialised for
    // the company data currently stored and not for a copy kept since start-up.
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    // RecusarIndisponivel is relied on to leave by exception: the next line calls the function
    // without another test.
    if (!FServicos.InicializarNumeracaoNFCe) RecusarIndisponivel(QStringLiteral("Contingencia NFC-e"));
    FServicos.InicializarNumeracaoNFCe(*this, *FConexaoComercial, contexto, ativar);
}

// Returns the fiscal data of an item as JSON, from the bound service if there is one and otherwise
// from the module's own capture. An empty string means that the item goes on without its taxes, to
// be completed later.
QString TDtmPDV::CapturarFiscalItem(int32_t produto, const QString& codigo) {
    try {
        if (FServicos.CapturarFiscalItem) return FServicos.CapturarFiscalItem(*this, produto, codigo);
        return CapturarFiscalVenda(produto, codigo, true).ParaJSON();
    } catch (const EArgumentException&) {
        // Only an EArgumentException can be put off, and only while the module allows taxation to
        // be deferred. Any other failure, such as one of the database, still reaches the caller,
        // so that it is not mistaken for an incomplete product.
        if (PodeAdiarTributacao()) return {};
        throw;
    }
}

Fiscal::TProdutoFiscalNFCe TDtmPDV::CapturarFiscalVenda(int32_t produto, const QString& ean, bool usarRetaguardaRTC) {
    // One capture for the module and the sale's fiscal checks.
    return CriarVerificacoesFiscais(*this)->CapturarFiscalVenda(produto, ean, usarRetaguardaRTC);
}

QString TDtmPDV::MascaraEtiquetaBalanca() const {
    // The catalogue's mask wins over the terminal's. Values are trimmed first, so a setting
    // holding nothing but spaces counts as absent and the next one is tried. Both settings are
    // read before the loop starts, even when the first one is enough.
    for (const QString& mascara :
         {FConfigCatalogo.MascaraEtiqueta ? FConfigCatalogo.MascaraEtiqueta().trimmed() : QString(),
          FTerminal.MascaraEtiqueta ? FTerminal.MascaraEtiqueta().trimmed() : QString()})
        if (!mascara.isEmpty()) return mascara;
    // Used when neither setting gives a mask, so the label reader is configured with some layout
    // in every case.
    return QStringLiteral("2CCCCTTTTTTTD");
}

void TDtmPDV::ConfiguraCodificacaoEtiquetaBalanca() { FEtiquetas.SetCodificacao(MascaraEtiquetaBalanca()); }

void TDtmPDV::ImprimirComprovanteRetaguarda(const Vendas::TDadosVenda& dados) {
    (void)VendasComerciais(); // the commercial connection
    // Works on a copy, because for a non-fiscal cancellation the whole sale may be replaced by its
    // stored snapshot while the caller's data stays as it is.
    Vendas::TDadosVenda venda = dados;
    int numeroCupom = 0;
    {
        // This block keeps the read transaction short: it ends before printing starts. Printing
        // can take long, and its callback opens a transaction of its own on the same connection.
        BancoDados::TTransacao tx = FConexaoComercial->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // With a cancellation ID, the receipt is printed from the snapshot stored with that
        // cancellation and not from the data the caller passed. Without one, the caller's data is
        // printed as it came.
        if (!dados.IDCancelamentoNaoFiscal.isEmpty()) {
            const auto foto = tx.ConsultarRegistro(
                QStringLiteral(
                    "select ID_VENDA, TERMINAL, ORIGEM, ORIGEM_HASH from TB_PDV_CANCEL_NFISCAL where ID = :ID"),
                {{"ID", dados.IDCancelamentoNaoFiscal}});
            // The row is looked up by the cancellation's ID alone, so it still has to be matched
            // with the sale and the terminal. A row that belongs to another sale is reported
            // exactly like a missing one.
            if (!foto || foto->Texto("ID_VENDA") != dados.ID || foto->Inteiro("TERMINAL") != dados.Terminal)
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial da venda nao encontrada"));
            const QString origem = foto->Texto("ORIGEM");
            // The hash of the stored text must equal the hash stored beside it before the text is
            // parsed. Changing a single character of ORIGEM without its hash stops the printing
            // here.
            if (!IguaisTempoConstante(Sha256Hex(origem).toLatin1(), foto->Texto("ORIGEM_HASH").toLatin1()))
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial da venda foi alterada"));
            Vendas::TDadosVenda fotografia;
            // Text that has the right hash but cannot be read as a sale is reported with the same
            // message as a snapshot of another sale, so the caller has one business error to
            // handle and sees no parser detail.
            try {
                fotografia = Vendas::VendaDeJSON(origem);
            } catch (const Kestro::Exception&) {
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial pertence a outra venda"));
            }
            // The columns of the row were checked above; this checks the content itself. Both have
            // to name the same sale and terminal, and the snapshot has to be of a non-fiscal sale.
            if (fotografia.Finalidade != Vendas::TFinalidadeVenda::fvNaoFiscal || fotografia.ID != dados.ID ||
                fotografia.Terminal != dados.Terminal)
                throw Vendas::EVenda(QStringLiteral("Fotografia comercial pertence a outra venda"));
            // The state is the one field taken from the caller, because the snapshot carries the
            // state of the sale when it was stored. Items, payments and the rest stay as stored.
            fotografia.Estado = dados.Estado;
            venda = fotografia;
        }
        if (venda.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal) {
            // A non-fiscal sale finds its coupon through the legacy keys, register and emission
            // time, among rows of model 99. If none matches, or COO is null, the number stays 0.
            // Other sales skip the query and also print with 0.
            const BancoDados::TValor coo = tx.ConsultarValor(
                QStringLiteral("select C.COO from TB_PDV_VENDA V join TB_CUPOM C on C.ECF = V.LEGADO_ECF and "
                               "C.DT_EMISSAO = V.LEGADO_EMISSAO where V.ID = :ID and C.DFE_MODELO = 99"),
                {{"ID", venda.ID}});
            numeroCupom = coo.Nulo() ? 0 : coo.ComoInteiro();
        }
    }
    // The callback below captures this shared pointer by value, so it holds the connection itself
    // and does not depend on the module's member.
    const std::shared_ptr<BancoDados::TConexao> conexao = FConexaoComercial;
    Fiscal::TImpressoNFeNaoFiscal::ImprimirVendaRetaguarda(
        venda, FTerminal.LerEmitente(), *FPosPrinter, numeroCupom, [conexao](int finalizadora) {
            // Each lookup of a payment method's name runs in its own read transaction. An unknown
            // method or a null description gives an empty name, and the printing goes on.
            BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            const BancoDados::TValor d =
                tx.ConsultarValor(QStringLiteral("select DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA = :F"),
                                  {{"F", finalizadora}});
            return d.Nulo() ? QString() : d.ComoTexto();
        });
}

void TDtmPDV::ManterIntermediadores() {
    QWidget* dono = nullptr;
    // The cast gives null when the provider returns something other than a widget. The form then
    // opens without a parent, which Qt allows.
    if (FEstadoInterface.ProprietarioDialogo) dono = qobject_cast<QWidget*>(FEstadoInterface.ProprietarioDialogo());
    // Runs the screen inside a local session that lends the repository to the last callback.
    // exec() does not return until the form closes, so the repository reference is valid for as
    // long as the form uses it. A non-modal show() would break that.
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
    // Settles the environment and the DLL folder for a SiTef run. A simulated run must be in
    // homologation and returns with the DLL folder blank, since no library is loaded for it. A
    // real run asks the lookup service for the folder, passing the configured one or an empty
    // text.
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
    // Built anew for each operation, so changes in the company, terminal or operator are noticed.
    // PrepararSessaoSiTefComercial compares the result with the configuration of the open session
    // and decides whether that session may go on being used.
    TConfiguracaoSessaoSiTef c;
    c.CNPJSoftwareHouse = QString::fromLatin1(Fiscal::CNPJDesenvolvedorPAF); // the maker, as on the fiscal menu
    c.NomeSoftwareHouse = QStringLiteral("KESTRO");
    c.NomeAplicacao = QStringLiteral("KESTRO FRENTE DE CAIXA");
    c.VersaoAplicacao = Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV());
    c.MensagemPinPad = FConfigSiTef.MensagemPinPad ? FConfigSiTef.MensagemPinPad() : QString();
    // The operator travels as text: code 12 becomes "12", and a missing provider becomes "0".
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
    // The session is tied to the operator's screens, so it may be prepared only on the interface
    // thread. This comes before any configuration is read, so a call from a worker thread touches
    // nothing.
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Prepare a sessao SiTef na thread da interface"));
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    if (FSiTefComercial) {
        // The session was opened for one route, one library folder and one working folder, and its
        // pending operations belong to them. If any of the three differs, the call is refused and
        // the session is not replaced, since replacing it would lose sight of operations still to
        // be recovered.
        if (config.Assinatura() != FConfiguracaoSiTefComercial.Assinatura() ||
            config.DiretorioDLL != FConfiguracaoSiTefComercial.DiretorioDLL ||
            config.DiretorioTrabalho != FConfiguracaoSiTefComercial.DiretorioTrabalho)
            throw EConciliacaoSiTef(
                QStringLiteral("Configuracao SiTef mudou; encerre e recupere operacoes antes de trocar a sessao"));
        // The operator may change between payments without a new session, so it is the one thing
        // updated here.
        FSiTefComercial->DefinirOperador(config.Operador);
        return *FSiTefComercial;
    }
    if (!FServicos.SiTef.CriarSessao) RecusarIndisponivel(QStringLiteral("SiTef"));
    if (FConfigSiTef.RetencaoRespostasDias) {
        // Once per run, before the session reads the folder: confirmed responses past the backups' retention go.
        try {
            // Archiving is housekeeping. A failure is logged and the session is still created, so
            // a locked file does not stop the shop from taking cards.
            const TEF::TArquivamentoRespostasTEF a =
                TEF::ArquivarRespostasConfirmadas(config.DiretorioTrabalho, FConfigSiTef.RetencaoRespostasDias());
            if (a.Movidas > 0)
                Infraestrutura::RegistrarLogNFCe(
                    QStringLiteral("%1 respostas SiTef confirmadas arquivadas em %2").arg(a.Movidas).arg(a.Pasta));
        } catch (const std::exception& e) {
            Infraestrutura::RegistrarLogNFCe(QStringLiteral("Falha arquivando respostas SiTef confirmadas: ") +
                                             Kestro::MensagemExcecao(e));
        }
    }
    FSiTefComercial = FServicos.SiTef.CriarSessao(config);
    if (!FSiTefComercial) throw EArgumentNilException(QStringLiteral("Sessao SiTef"));
    // Stored only after the session exists. If creation fails, FSiTefComercial stays null and the
    // next call builds a session with a fresh configuration, so the comparison above runs only
    // against the configuration of a real session.
    FConfiguracaoSiTefComercial = config;
    return *FSiTefComercial;
}

namespace {

// The run's flag, cleared on every way out.
class TSiTefEmAndamento {
public:
    // Sets the flag without looking at it. Whoever creates this object must first check that no
    // run is active, because a nested one would clear the flag when it ends while the outer run is
    // still going.
    explicit TSiTefEmAndamento(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TSiTefEmAndamento() { FFlag = false; }
    // Copying is forbidden because the destructor of a copy would clear the flag in the middle of
    // the run.
    TSiTefEmAndamento(const TSiTefEmAndamento&) = delete;
    TSiTefEmAndamento& operator=(const TSiTefEmAndamento&) = delete;

private:
    bool& FFlag;
};

// The module's one session with the operator's screens bound to it and the
// library initialised; the screens answer until the object goes.
class TSessaoSiTefVinculada {
public:
    // The order matters: the module's session is obtained first, then the bridge that sends its
    // questions to the operator's screens is attached, and only then is the library initialised,
    // so that questions asked during initialisation are already answered. If initialisation
    // throws, the bridge is destroyed with the unfinished object, while the session stays with the
    // module.
    TSessaoSiTefVinculada(TDtmPDV& pdv, const TConfiguracaoSessaoSiTef& config, Currency valor)
        : Sessao(pdv.PrepararSessaoSiTefComercial(config.Ambiente, config.DiretorioDLL).Sessao()),
          FPonte(&Sessao, std::make_shared<Pagamentos::TInteracaoOperadorSiTefVCL>(
                              valor, [&pdv] { return pdv.AutorizarSupervisorTEF(); })) {
        TEF::InicializarSessaoSiTef(Sessao, config);
    }
    TEF::TSiTefComercial& Sessao;

private:
    // Declared after Sessao because members are initialised in order of declaration and the bridge
    // takes the address of that session.
    const TEF::TInteracaoSiTefKac FPonte;
};

// The checkout of one payment over the session: authorizer, finaliser and
// the receipt printer cutting after each copy.
Pagamentos::TResultadoProcessamentoPagamento
CheckoutNaSessao(const std::shared_ptr<BancoDados::TConexao>& conexao,
                 const std::shared_ptr<Vendas::TServicoVendas>& servico,
                 const std::shared_ptr<Impressao::TKacPosPrinter>& impressora, TEF::TSiTefComercial& sessao,
                 const TConfiguracaoSessaoSiTef& config, const Pagamentos::TPedidoPagamento& pedido, int operador) {
    // The authoriser and the finaliser must work on the same session and configuration, as the
    // second completes what the first started. ExecutarSessaoPagamentoSiTef and
    // ExecutarCheckoutSiTefComercial both come through here, so they run the same checkout.
    TEF::TCheckoutSiTef checkout(conexao, servico, std::make_shared<TEF::TAutorizarSiTefKac>(&sessao, config),
                                 std::make_shared<TEF::TFinalizarSiTefKac>(&sessao, config),
                                 std::make_shared<Impressao::TImpressoraSiTefKac>(impressora, true));
    return checkout.Executar(pedido, operador);
}

// The TEF supervisor, always asked; the code of who authorised.
std::function<bool(int&)> SupervisorTEF(const TSessaoComercialPDV& sessao) {
    // Captures the session by reference, so the returned function may be used only while that
    // object lives; the callers pass the module's own member. The supervisor argument is written
    // only after authorisation, and gets 0 when no code provider is bound.
    return [&sessao](int& supervisor) {
        if (!sessao.ValidarSupervisorTEF || !sessao.ValidarSupervisorTEF()) return false;
        supervisor = sessao.CodigoSupervisor ? sessao.CodigoSupervisor() : 0;
        return true;
    };
}

// What the start-up check says of a payment whose reversal is open, and where the operator settles it.
QString AvisoEstornoSiTefPendente(const Vendas::TPagamentoVenda& p, const QString& onde) {
    // Starts with the identification kept on the payment and replaces it with the NSU of the
    // stored authorisation when that can be read. Recovery data that cannot be parsed does not
    // prevent the notice from being shown.
    QString nsu = p.IdentificacaoExterna;
    try {
        nsu = TEF::TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao).NSU;
    } catch (const Kestro::Exception&) {
        // The payment's own NSU names it as well.
    }
    // An empty onde means the sale is still being paid: the text then points to Ctrl+Shift+E on
    // the payment screen. Otherwise it adds that the sale is concluded and uses onde as the place
    // to settle it.
    return QStringLiteral("Estorno SiTef pendente do pagamento de %1 (NSU %2)%3. Nada foi repetido; retome ou "
                          "regularize o estorno %4.")
        .arg(Vendas::FormatarMoeda(p.Valor, QLocale()), nsu,
             onde.isEmpty() ? QString() : QStringLiteral(" de uma venda concluida"),
             onde.isEmpty() ? QStringLiteral("com Ctrl+Shift+E na tela de pagamento") : onde);
}

// The result points into dados.Pagamentos, or is null when the ID is not there. It becomes invalid
// once that sale object is reassigned or its list changes.
const Vendas::TPagamentoVenda* PagamentoDaVenda(const Vendas::TDadosVenda& dados, const QString& id) {
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

} // namespace

Pagamentos::TPedidoPagamento
TDtmPDV::PrepararPedidoSiTefComercial(const TEF::TDadosPedidoSiTef& novo, TAmbienteSiTef ambiente,
                                      const QString& diretorioDLL,
                                      const Vendas::TIdentidadeIntermediadorPagamento& intermediador) {
    // Prepares a payment request without charging anything or storing the payment. Running
    // operations, another terminal's request and an invalid intermediary are refused before any
    // session is opened. The finished request is later passed to ProcessarPagamentoSiTefComercial.
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    if (NumeroTerminal() != novo.Terminal)
        throw EConciliacaoSiTef(QStringLiteral("Pedido SiTef pertence a outro terminal"));
    Pagamentos::ValidarIntermediadorPagamento(FTerminal.ConsultarUF ? FTerminal.ConsultarUF() : QString(),
                                              Vendas::TMeioPagamentoVenda::mpSiTef, intermediador);
    // A simulated request is prepared without configuration or session. SiTefSimulado has already
    // opened the connection dereferenced here.
    if (SiTefSimulado()) {
        if (ambiente != TAmbienteSiTef::ambHomologacao)
            throw EConciliacaoSiTef(QStringLiteral("Simulacao exige SiTef em homologacao"));
        return TEF::PrepararPedidoSiTefSimulado(*FConexaoComercial, Infraestrutura::CaminhoExecutavelPDV(), novo,
                                                intermediador);
    }
    (void)VendasComerciais(); // the document sequence is read on the commercial connection
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    // The bound object is a temporary: it attaches the screens and initialises the library, then
    // goes at the end of this statement. The reference remains valid because it refers to the
    // session the module owns, not to a part of the temporary.
    TEF::TSiTefComercial& sessao = TSessaoSiTefVinculada(*this, config, novo.Valor).Sessao;
    TEF::TDadosPedidoSiTef pedido;
    {
        // The session is reserved while the document number is taken and the request is prepared
        // with it. The braces release it as soon as the request is ready.
        const TEF::TReservaSessaoSiTef reserva(sessao, config);
        TEF::TDadosPedidoSiTef copia = novo;
        // Only blanks are filled, so values the caller chose are kept. Store and terminal come
        // from the configuration, and the payment method's index defaults to its own code: method
        // 4 gives "4".
        if (copia.Documento.isEmpty()) copia.Documento = TEF::ProximoDocumentoSiTef(FConexaoComercial.get());
        if (copia.CodigoLoja.isEmpty()) copia.CodigoLoja = config.Loja;
        if (copia.TerminalSiTef.isEmpty()) copia.TerminalSiTef = config.Terminal;
        if (copia.IndiceFinalizadora.isEmpty()) copia.IndiceFinalizadora = QString::number(copia.Finalizadora);
        pedido = TEF::PrepararPedidoSiTefSessao(sessao, copia, config);
    }
    Pagamentos::TPedidoPagamento resultado = pedido.CriarPedido();
    // CriarPedido receives no intermediary, so the one validated above is put on the payment here.
    // Without this line the payment would be stored without it, and the later validations would
    // look at a blank one.
    resultado.Pagamento.Intermediador = intermediador;
    return resultado;
}

Pagamentos::TResultadoProcessamentoPagamento
TDtmPDV::ProcessarPagamentoSiTefComercial(const Pagamentos::TPedidoPagamento& pedido, TAmbienteSiTef ambiente,
                                          const QString& diretorioDLL, bool somenteRetomada) {
    // Entry point for charging a new payment or resuming a started one. It checks thread,
    // activity, operator, terminal and route, and then hands over to the simulated or the real
    // processing. With somenteRetomada set, a payment that was not started before is refused in
    // the real processing and nothing new is charged.
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    int operador = FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
    // A resume may come without an identified operator, for example at start-up, because the
    // sale's own operator takes over further on. A new charge needs one with a code above zero.
    if (operador <= 0 && !somenteRetomada)
        throw EConciliacaoSiTef(QStringLiteral("Identifique o operador antes do pagamento"));
    // The request carries its SiTef data as JSON inside the payment. Conferir compares the two, so
    // that a request whose amount or identity no longer matches its SiTef data stops before any
    // contact with the library.
    const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    dados.Conferir(pedido);
    if (dados.Terminal != NumeroTerminal())
        throw EConciliacaoSiTef(QStringLiteral("Pagamento pertence a outro terminal"));

    if (SiTefSimulado()) {
        if (ambiente != TAmbienteSiTef::ambHomologacao)
            throw EConciliacaoSiTef(QStringLiteral("Simulacao exige SiTef em homologacao"));
        // A resume runs under the operator of the sale.
        if (somenteRetomada) operador = VendasComerciais().Recuperar(pedido.Venda).Operador;
        // Raised after the checks above, so a refused call leaves the flag alone. It covers the
        // whole simulated run.
        const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
        return TEF::ProcessarPagamentoSiTefSimulado(FConexaoComercial, FServicoComercial,
                                                    Infraestrutura::CaminhoExecutavelPDV(), pedido, operador);
    }
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    // The route is the one the request was prepared for. It is checked before the flag is raised
    // and before a session exists, so a request made under another configuration goes no further.
    config.ConferirRota(dados);
    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
    return ProcessarTentativaSiTefReal(pedido, dados, somenteRetomada, operador, config);
}

Pagamentos::TResultadoProcessamentoPagamento
TDtmPDV::ProcessarTentativaSiTefReal(const Pagamentos::TPedidoPagamento& pedido, const TEF::TDadosPedidoSiTef& dados,
                                     bool somenteRetomada, int operador, const TConfiguracaoSessaoSiTef& config) {
    using Vendas::TEstadoPagamento;
    // Brings the stored sale and the request into agreement, then decides from the payment's state
    // what is left: nothing, only the backup, undoing, or going on with the charge. The database
    // is the reference here; the request received may be older than what is stored.
    Vendas::TServicoVendas& vendas = VendasComerciais();
    Vendas::TDadosVenda venda = vendas.Recuperar(pedido.Venda);
    const QString uf = FTerminal.ConsultarUF ? FTerminal.ConsultarUF() : QString();

    // Create or resume the payment.
    if (const Vendas::TPagamentoVenda* armazenado = PagamentoDaVenda(venda, pedido.Pagamento.ID)) {
        // The payment is already stored, so this is a repeated call. The SiTef data must also
        // match the stored version, not only the request the caller brought.
        dados.Conferir(Pagamentos::TPedidoPagamento{venda.ID, *armazenado});
        // While the payment is merely created, its recovery data must still equal the request's; a
        // difference means that someone prepared it again. Once started, the data may differ
        // legitimately, because the authorisation is recorded in the same field.
        if (armazenado->Estado == TEstadoPagamento::epCriado &&
            armazenado->DadosRecuperacao != pedido.Pagamento.DadosRecuperacao)
            throw Vendas::EConflitoVenda(QStringLiteral("Pedido SiTef mudou; recarregue a venda"));
        if (somenteRetomada) {
            // A resume accepts a payment in processing, with unknown result or approved. One that
            // is only created has charged nothing, and starting it here would be a new charge
            // without the operator asking for it.
            if (armazenado->Estado != TEstadoPagamento::epEmProcessamento &&
                armazenado->Estado != TEstadoPagamento::epResultadoDesconhecido &&
                armazenado->Estado != TEstadoPagamento::epAprovado)
                throw EConciliacaoSiTef(QStringLiteral("Retomada automatica exige tentativa SiTef ja iniciada"));
            operador = venda.Operador;
        }
    } else {
        if (somenteRetomada)
            throw EConciliacaoSiTef(QStringLiteral("Retomada automatica exige tentativa SiTef ja iniciada"));
        Pagamentos::ValidarIntermediadorPagamento(uf, Vendas::TMeioPagamentoVenda::mpSiTef,
                                                  pedido.Pagamento.Intermediador);
        // The command key is derived from the payment's ID, so payment P1 gives "PAG_CRIAR:P1",
        // and repeating the creation of the same payment presents the same key. The returned sale
        // replaces the one read earlier and already contains the payment.
        venda =
            vendas.CriarPagamento(pedido.Venda, QStringLiteral("PAG_CRIAR:") + pedido.Pagamento.ID, pedido.Pagamento);
        PontoFalha("tef.pagamento.criado");
    }
    Pagamentos::TResultadoProcessamentoPagamento resultado =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(venda, pedido.Pagamento.ID);
    // Repeated for a payment that was stored by an earlier attempt and not yet started, since the
    // rules on intermediaries may give another answer now. Once the payment has started, it is no
    // longer stopped for this.
    if (resultado.Pagamento.Estado == TEstadoPagamento::epCriado)
        Pagamentos::ValidarIntermediadorPagamento(uf, Vendas::TMeioPagamentoVenda::mpSiTef,
                                                  resultado.Pagamento.Intermediador);

    // What is left to do.
    if (resultado.Pagamento.Estado == TEstadoPagamento::epAprovado) {
        // An approved payment is not charged again; at most its backup still has to be marked as
        // confirmed. The open session is used if there is one, and null is passed otherwise, so
        // that no session is opened just for this.
        TEF::SincronizarBackupConfirmadoSiTef(resultado.Pagamento,
                                              FSiTefComercial ? &FSiTefComercial->Sessao() : nullptr, config);
        return resultado;
    }
    // Before deciding, the callback looks for an authorisation that reached the local files but
    // not the sale, as after a crash between the two. If it finds one, it records it, reads the
    // sale again into r and returns true, so the decision is made on the updated payment.
    const TEF::TRetomadaSiTef situacao =
        TEF::SituacaoRetomadaSiTef(resultado, [&](Pagamentos::TResultadoProcessamentoPagamento& r) {
            TEF::TDadosAutorizacaoSiTef autorizacao;
            if (!TEF::RecuperarAutorizacaoLocalSiTef(Pagamentos::TPedidoPagamento{pedido.Venda, r.Pagamento}, config,
                                                     autorizacao))
                return false;
            (void)TEF::TRegistroAutorizacaoSiTef(FServicoComercial).Registrar(autorizacao);
            r = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(vendas.Recuperar(pedido.Venda),
                                                                      pedido.Pagamento.ID);
            return true;
        });
    if (situacao == TEF::TRetomadaSiTef::rsEncerrada) return resultado;
    // Going on will print receipts on this printer. Text still in its buffer would come out mixed
    // with them, so the run stops before the library is called. Undoing prints nothing and is
    // therefore not held back.
    if (situacao == TEF::TRetomadaSiTef::rsContinuar && !FPosPrinter->Buffer().isEmpty())
        throw EConciliacaoSiTef(QStringLiteral("Impressora possui texto pendente"));
    return ExecutarSessaoPagamentoSiTef(pedido, dados, operador, static_cast<int>(situacao), resultado, config);
}

Pagamentos::TResultadoProcessamentoPagamento TDtmPDV::ExecutarSessaoPagamentoSiTef(
    Pagamentos::TPedidoPagamento pedido, const TEF::TDadosPedidoSiTef& dados, int operador, int situacao,
    const Pagamentos::TResultadoProcessamentoPagamento& atual, const TConfiguracaoSessaoSiTef& config) {
    // Keeps the operator's screens attached for the whole method, including the undoing after a
    // failed checkout. It has to be a named object: a temporary would detach them before the first
    // question.
    const TSessaoSiTefVinculada vinculada(*this, config, pedido.Pagamento.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    Vendas::TServicoVendas& vendas = VendasComerciais();
    // One way to undo, shared by the two places below. NaoConfirmarPagamentoSiTef handles the
    // sale's side and calls back for the library's side, so the payment's state and the undone
    // transaction are dealt with together.
    const auto naoConfirmar = [&](const Vendas::TPagamentoVenda& pagamento) {
        return TEF::NaoConfirmarPagamentoSiTef(vendas, pedido.Venda, pagamento, [&](const Vendas::TPagamentoVenda& p) {
            return TEF::DesfazerTentativaSiTef(sessao, Pagamentos::TPedidoPagamento{pedido.Venda, p}, config);
        });
    };
    if (situacao == static_cast<int>(TEF::TRetomadaSiTef::rsDesfazer)) return naoConfirmar(atual.Pagamento);

    // A created payment may have waited since it was prepared. It is prepared again in the
    // reserved session, without its old route link, and revalidated against the request. pedido is
    // this method's own copy, and the checkout below runs with it as the revalidation leaves it.
    if (atual.Pagamento.Estado == Vendas::TEstadoPagamento::epCriado) {
        const TEF::TDadosPedidoSiTef novo = TEF::PrepararPedidoSiTefReservado(sessao, dados.SemVinculoDeRota(), config);
        TEF::RevalidarPedidoSiTef(FServicoComercial.get(), novo, pedido);
    }
    Pagamentos::TResultadoProcessamentoPagamento resultado =
        CheckoutNaSessao(FConexaoComercial, FServicoComercial, FPosPrinter, sessao, config, pedido, operador);
    // A result that still needs recovery is undone at once, while the session and the screens are
    // available, and is not left for the next start-up.
    if (TEF::ExigeRecuperacaoSiTef(resultado.Pagamento)) {
        resultado = naoConfirmar(resultado.Pagamento);
    } else if (auto* cliSiTef = dynamic_cast<TEF::TKacTEFAPIClassCliSiTef*>(&sessao.BackEnd());
               cliSiTef && cliSiTef->IniciouRequisicao() &&
               resultado.Pagamento.Estado == Vendas::TEstadoPagamento::epRecusado) {
        // A start the library refused leaves the request open: end it so the next payment may start.
        const TEF::TDadosPedidoSiTef p = TEF::TDadosPedidoSiTef::DeJSON(resultado.Pagamento.DadosRecuperacao);
        // The request is identified by document, date and time, as they were when it was started.
        // The moment is split in two texts: eight digits for the date and six for the time, so
        // 09:05:07 becomes "090507".
        cliSiTef->DesfazerRequisicao(Infraestrutura::ConverterTextoAnsiSemPerda(p.Documento),
                                     p.DataFiscal.toString(QStringLiteral("yyyyMMdd")).toLatin1(),
                                     p.DataFiscal.toString(QStringLiteral("HHmmss")).toLatin1());
    }
    // The backup is marked only for a final approval. For any other state the local copy must stay
    // pending, as recovery depends on it.
    if (resultado.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado)
        TEF::SincronizarBackupConfirmadoSiTef(resultado.Pagamento, &sessao, config);
    return resultado;
}

QString TDtmPDV::VerificarPagamentoSiTef(const QString& venda, bool& semPendencias) {
    using Vendas::TEstadoPagamento;
    // Checks a sale for a SiTef payment cut short, finishes it if possible and returns the text
    // for the operator. Empty text means there is nothing to say. semPendencias stays false on
    // every path except the last one, where the library itself has been asked, so it cannot be
    // taken as true from an early return.
    semPendencias = false;
    if (venda.isEmpty()) return {};
    const Vendas::TDadosVenda dados = VendasComerciais().Recuperar(venda);
    // Sales in another state are not handled here; open reversals of concluded ones are gathered
    // by EstornosSiTefPendentesDeVendasConcluidas.
    if (dados.Estado != Vendas::TEstadoVenda::evEmPagamento) return {};
    bool iniciado = false;
    // Started means in processing or with unknown result. A payment that is only created has no
    // outcome to recover and does not count.
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos)
        iniciado = iniciado || (p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef &&
                                (p.Estado == TEstadoPagamento::epEmProcessamento ||
                                 p.Estado == TEstadoPagamento::epResultadoDesconhecido));
    if (!iniciado) {
        // Marking runs before the search for open reversals, so the backups are settled even when
        // the reversal notice is what the operator gets to see.
        const bool marcou = MarcarConfirmadosSiTef(dados);
        // A reversal left open is named, never resumed here: the operator resumes or regularises it.
        for (const Vendas::TPagamentoVenda& p : dados.Pagamentos)
            if (p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef && p.Estado == TEstadoPagamento::epCancelamentoPendente)
                return AvisoEstornoSiTefPendente(p, {});
        return marcou ? QString::fromLatin1(TEF::MensagemSiTefRecuperado) : QString();
    }
    Pagamentos::TPedidoPagamento pedido;
    if (!TEF::PedidoSiTefPendente(dados, pedido)) return {};

    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    // The last argument allows a resume only: this check can complete a charge already started but
    // cannot begin a new one.
    const Pagamentos::TResultadoProcessamentoPagamento r =
        ProcessarPagamentoSiTefComercial(pedido, opcoes.Ambiente, opcoes.DiretorioDLL, true);
    // Approved, refused and cancelled are final, and the answer is given at once. Any other state
    // goes on below to find out what holds the payment back.
    switch (r.Pagamento.Estado) {
    case TEstadoPagamento::epAprovado: return QString::fromLatin1(TEF::MensagemSiTefRecuperado);
    case TEstadoPagamento::epRecusado:
    case TEstadoPagamento::epCancelado: return QString::fromLatin1(TEF::MensagemSiTefEncerrado);
    default: break;
    }
    // Authorized, its copies not all confirmed on paper: the operator checks the paper, not the acquirer.
    if (TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(r.Pagamento.DadosRecuperacao) &&
        TEF::TDadosAutorizacaoSiTef::DeJSON(r.Pagamento.DadosRecuperacao).Fase == QLatin1String(TEF::FaseAutorizada))
        for (const TEF::TComprovanteSiTef& v :
             TEF::TComprovantesSiTefFireDAC(FConexaoComercial).Carregar(venda, pedido.Pagamento.ID, NumeroTerminal())) {
            const QString via =
                v.Via == TEF::ViaClienteSiTef ? QStringLiteral("do cliente") : QStringLiteral("da loja");
            // A copy still being printed calls for waiting, while an uncertain one calls for
            // looking at the paper. Both messages end by telling the operator not to charge again,
            // since the card is already authorised. The first copy found in either state decides
            // the message.
            if (v.Estado == u"IMPRIMINDO")
                return QStringLiteral("A via %1 do pagamento SiTef esta em impressao. Aguarde e use Verificar TEF; "
                                      "nao cobre novamente.")
                    .arg(via);
            if (v.Estado == u"INCERTA")
                return QStringLiteral("A impressao da via %1 do pagamento SiTef ficou incerta. Confira o papel, "
                                      "reimprima a via com Ctrl+Shift+R se preciso e use Verificar TEF para concluir; "
                                      "nao cobre novamente.")
                    .arg(via);
        }
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    // The resume above detached its screens when it returned, so the session is bound again to ask
    // the library for its pending transactions.
    const TSessaoSiTefVinculada vinculada(*this, config, pedido.Pagamento.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    return TEF::MensagemPendenciaSiTef(TEF::ContarPendenciasSiTef(sessao, pedido, config), semPendencias);
}

QString TDtmPDV::EstornosSiTefPendentesDeVendasConcluidas() {
    (void)VendasComerciais();
    // Gathers what the cancellations of concluded sales left unfinished, from three sources:
    // reversals still open, NFC-e cancellations whose card was already refunded, and the same for
    // non-fiscal sales. It only reports and changes nothing.
    QStringList avisos;
    for (const QString& venda : Vendas::VendasConcluidasComEstornoPendente(*FConexaoComercial, NumeroTerminal())) {
        const Vendas::TDadosVenda dados = VendasComerciais().Recuperar(venda);
        // The button of the sale's own cancellation screen.
        const QString onde = dados.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal
                                 ? QStringLiteral("no cancelamento da venda (Ctrl+X, Confirmar cancelamento)")
                                 : QStringLiteral("no cancelamento da venda (Ctrl+X, Continuar cancelamento)");
        // Each open payment gets its own line, so a sale paid with two cards, both with pending
        // reversals, gives two notices.
        for (const Vendas::TPagamentoVenda& p : dados.Pagamentos)
            if (p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef &&
                p.Estado == Vendas::TEstadoPagamento::epCancelamentoPendente)
                avisos << AvisoEstornoSiTefPendente(p, onde);
    }
    // A card the cancellation already refunded while its order was left open (a kill between the reversal and
    // the 110111, or the non-fiscal conclusion): the money is back with the customer and the sale still stands.
    const auto estornado = [this](const QString& venda) -> std::optional<Currency> {
        // The sale is read again for every candidate. A value is returned only if the sale is
        // still concluded and one of its SiTef payments was cancelled through a recorded
        // cancellation request. That request is what tells a refunded card from a payment that was
        // simply dropped. The first such payment gives the amount.
        const Vendas::TDadosVenda dados = VendasComerciais().Recuperar(venda);
        if (dados.Estado != Vendas::TEstadoVenda::evConcluida) return std::nullopt;
        for (const Vendas::TPagamentoVenda& p : dados.Pagamentos)
            if (p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef && p.Estado == Vendas::TEstadoPagamento::epCancelado &&
                TEF::TSolicitacaoCancelamentoSiTef::ContemCancelamento(p.DadosRecuperacao))
                return p.Valor;
        return std::nullopt;
    };
    Fiscal::TRegistroCancelamentoNFCeFireDAC pedidos(FConexaoComercial,
                                                     std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
    // An open cancellation request alone is not reported here. It appears only when the card was
    // already refunded, which is the case where money and sale disagree.
    for (const Fiscal::TPedidoCancelamentoNFCe& c : pedidos.Listar(NumeroTerminal(), true, 500))
        if (const std::optional<Currency> valor = estornado(c.IDVenda))
            avisos << QStringLiteral("Cancelamento da NFC-e pendente de uma venda concluida cujo cartao SiTef de %1 ja "
                                     "foi estornado. Nada foi repetido; conclua o cancelamento na janela da venda "
                                     "(Ctrl+X, Continuar cancelamento).")
                          .arg(Vendas::FormatarMoeda(*valor, QLocale()));
    for (const QString& venda :
         Vendas::VendasConcluidasComCancelamentoNaoFiscalAberto(*FConexaoComercial, NumeroTerminal()))
        if (const std::optional<Currency> valor = estornado(venda))
            avisos << QStringLiteral("Cancelamento pendente de uma venda nao fiscal concluida cujo cartao SiTef de %1 "
                                     "ja foi estornado. Nada foi repetido; conclua o cancelamento na janela da venda "
                                     "(Ctrl+X, Confirmar cancelamento).")
                          .arg(Vendas::FormatarMoeda(*valor, QLocale()));
    // One notice per line; an empty list gives an empty text.
    return avisos.join(u'\n');
}

// Marks the backups of approved payments that the library's files still show as pending. The
// result is true if at least one was marked, and VerificarPagamentoSiTef then tells the operator
// that something was recovered.
bool TDtmPDV::MarcarConfirmadosSiTef(const Vendas::TDadosVenda& dados) {
    bool marcou = false;
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Meio != Vendas::TMeioPagamentoVenda::mpSiTef || p.Estado != Vendas::TEstadoPagamento::epAprovado)
            continue;
        // The try is inside the loop, so a failure with one payment is logged and the next one is
        // still examined.
        try {
            if (SiTefSimulado()) continue;
            const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
            const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
            // The backup is examined before it is synchronised. Without this test every approved
            // payment would count as marked, and the operator would read of a recovery that did
            // not happen.
            if (!TEF::TRecuperarSiTefKac::BackupPendente(TEF::TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao),
                                                         config))
                continue;
            TEF::SincronizarBackupConfirmadoSiTef(p, FSiTefComercial ? &FSiTefComercial->Sessao() : nullptr, config);
            marcou = true;
        } catch (const std::exception& e) {
            // Marking is bookkeeping: the payment is final whatever happens here.
            Infraestrutura::RegistrarLogNFCe(QStringLiteral("Falha conferindo backup SiTef do pagamento %1: %2")
                                                 .arg(p.ID, Kestro::MensagemExcecao(e)));
        }
    }
    return marcou;
}

bool TDtmPDV::RegistrarSemCobrancaSiTefComercial(const QString& venda, const QString& pagamento, bool semPendencias,
                                                 const TPerguntasSiTefPendente& perguntas) {
    // Closes a payment as not charged, without opening a session. semPendencias is passed on as
    // the caller obtained it, so the caller has to ask the library beforehand. The operator's
    // confirmation, the reference and the supervisor are supplied as functions for
    // RegistrarSemCobrancaSiTef to call.
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    TEF::TOperacoesSemCobrancaSiTef op;
    op.Operador = FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
    op.Confirmar = perguntas.ConfirmarSemCobranca;
    op.PerguntarReferencia = perguntas.PerguntarReferencia;
    op.AutorizarSupervisor = SupervisorTEF(FSessaoComercial);
    return TEF::RegistrarSemCobrancaSiTef(VendasComerciais(), semPendencias, venda, pagamento, op);
}

bool TDtmPDV::RegularizarPagamentoSiTefComercial(const QString& venda, const QString& pagamento,
                                                 const TPerguntasSiTefPendente& perguntas) {
    // Settles a payment whose confirmation was interrupted. A payment without a stored
    // authorisation is closed or undone with the supervisor; one that has it goes through the
    // regularisation with receipts and finaliser. False means that it was not settled.
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    Pagamentos::TPedidoPagamento pedido;
    // The sale must still have a pending SiTef payment, and it must be the one the caller names. A
    // screen showing older data cannot regularise another payment this way.
    if (!TEF::PedidoSiTefPendente(VendasComerciais().Recuperar(venda), pedido) || pedido.Pagamento.ID != pagamento)
        throw EConciliacaoSiTef(QStringLiteral("Regularizacao SiTef exige confirmacao interrompida"));
    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    config.ConferirRota(TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao));
    // Created before the bound session and therefore destroyed after it: the screens are detached
    // before another run is allowed in.
    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
    const TSessaoSiTefVinculada vinculada(*this, config, pedido.Pagamento.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    Vendas::TServicoVendas& vendas = VendasComerciais();
    // The sale is read again after the session has been initialised, so the choice below rests on
    // its present state and not on the reading used for the checks.
    const Vendas::TDadosVenda dados = vendas.Recuperar(venda);
    // The pointer leads into dados, which stays alive and unchanged until the end of the method,
    // so the callbacks below may use it.
    if (const Vendas::TPagamentoVenda* iniciado = PagamentoDaVenda(dados, pagamento);
        iniciado && !TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(iniciado->DadosRecuperacao)) {
        // Known only from the pending query, which no longer lists it (an undo cut off once the library had
        // taken it): nothing left to undo, closed as not charged with the supervisor.
        TEF::TOperacoesSemCobrancaSiTef semCobranca;
        semCobranca.Operador = FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
        semCobranca.Confirmar = perguntas.ConfirmarSemCobranca;
        semCobranca.PerguntarReferencia = perguntas.PerguntarReferencia;
        semCobranca.AutorizarSupervisor = SupervisorTEF(FSessaoComercial);
        // An empty optional means that this way does not apply, and the code goes on to undo the
        // transaction. A value, true or false, is the final answer.
        if (const std::optional<bool> encerrada = TEF::EncerrarSomente130SemPendenciaSiTef(
                sessao, vendas, Pagamentos::TPedidoPagamento{venda, *iniciado}, config, semCobranca))
            return *encerrada;
        // Started, never authorized here, and only the pending query knows of it: undone with the supervisor.
        int supervisor = 0;
        // The supervisor is asked before anything is undone, and a refusal leaves the payment as
        // it is. The code is needed only to make the call and is not passed on.
        if (!SupervisorTEF(FSessaoComercial)(supervisor)) return false;
        (void)TEF::NaoConfirmarPagamentoSiTef(vendas, venda, *iniciado, [&](const Vendas::TPagamentoVenda& p) {
            return TEF::DesfazerTentativaSomente130SiTef(sessao, Pagamentos::TPedidoPagamento{venda, p}, config);
        });
        return true;
    }
    TEF::TOperacoesRegularizacaoSiTef op;
    op.Operador = FSessaoComercial.CodigoOperador ? FSessaoComercial.CodigoOperador() : 0;
    op.AutorizarSupervisor = SupervisorTEF(FSessaoComercial);
    // The pending transactions are counted when the regularisation asks, not beforehand, so the
    // number reflects what the library holds at that moment. The callbacks refer to locals of this
    // method and may not be kept after the call.
    op.ContarPendencias = [&] { return TEF::ContarPendenciasSiTef(sessao, pedido, config); };
    op.PerguntarCobranca = perguntas.PerguntarCobranca;
    TEF::TFinalizarSiTefKac finalizador(&sessao, config);
    const bool regularizado = TEF::RegularizarConfirmacaoSiTef(
        FServicoComercial, std::make_shared<TEF::TComprovantesSiTefFireDAC>(FConexaoComercial), finalizador, venda,
        pagamento, op);
    // Regularised does not have to mean approved. The payment is read again, and the backup is
    // marked as confirmed only if it ended approved.
    if (regularizado) {
        const Pagamentos::TResultadoProcessamentoPagamento r =
            Pagamentos::TResultadoProcessamentoPagamento::DeVenda(VendasComerciais().Recuperar(venda), pagamento);
        if (r.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado)
            TEF::SincronizarBackupConfirmadoSiTef(r.Pagamento, &sessao, config);
    }
    return regularizado;
}

Pagamentos::TResultadoProcessamentoPagamento
TDtmPDV::ExecutarCheckoutSiTefComercial(const Pagamentos::TPedidoPagamento& pedido, int operador,
                                        TAmbienteSiTef ambiente, const QString& diretorioDLL) {
    // Runs the checkout directly with the operator given by the caller. Unlike
    // ProcessarPagamentoSiTefComercial, it neither creates the payment nor examines earlier
    // attempts, and it leaves an uncertain result as the checkout returned it.
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Pagamento SiTef em andamento"));
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(ambiente, diretorioDLL);
    config.ConferirRota(TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao));
    (void)VendasComerciais();
    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
    // The bridge outlives the checkout: the screens answer until the run is over.
    const TSessaoSiTefVinculada vinculada(*this, config, pedido.Pagamento.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    Pagamentos::TResultadoProcessamentoPagamento resultado =
        CheckoutNaSessao(FConexaoComercial, FServicoComercial, FPosPrinter, sessao, config, pedido, operador);
    if (resultado.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado)
        TEF::SincronizarBackupConfirmadoSiTef(resultado.Pagamento, &sessao, config);
    return resultado;
}

// ---- the reversal of a SiTef payment ----

Vendas::TPagamentoVenda TDtmPDV::EstornarSiTefComercial(const QString& venda, const QString& pagamento,
                                                        const QString& motivo) {
    // Reverses an approved payment or resumes a reversal already requested. The path is: validate
    // the situation, write or load the request, use an answer already stored if there is one,
    // otherwise ask the library, then print the copies, confirm, and synchronise the backup. Each
    // stage is recorded before the next, which is what makes resuming possible.
    TEF::TContextoPreparacaoEstornoSiTef contexto;
    contexto.NaThreadDaInterface = NaThreadPrincipal();
    // The flag's value is taken here, before this method raises it, so the validation sees only an
    // operation started by someone else.
    contexto.OperacaoSiTefAtiva = FProcessandoSiTefComercial;
    contexto.LerOperador = [this] { return OperadorAtual(); };
    contexto.LerTerminal = [this] { return NumeroTerminal(); };
    contexto.RecuperarVenda = [this](const QString& v) { return VendasComerciais().Recuperar(v); };
    // Either an emission in progress or an offline transmission counts as fiscal activity.
    contexto.ProcessamentoFiscalAtivo = [this] {
        return FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline;
    };
    // The registry is built when the function is called and not now, because FConexaoComercial may
    // still be null until the sale service has been used.
    contexto.EstadoCancelamento = [this](const QString& v) {
        return Fiscal::TRegistroCancelamentoNFCeFireDAC(FConexaoComercial,
                                                        std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>())
            .PorVenda(v, NumeroTerminal())
            .Estado;
    };
    contexto.VendaSelecionada = [this] {
        return FSessaoComercial.VendaSelecionada ? FSessaoComercial.VendaSelecionada() : QString();
    };
    Pagamentos::TResultadoProcessamentoPagamento lido;
    int terminal = 0;
    // Fills lido with the payment as stored and terminal with the number used for the receipts;
    // both are used from here on.
    TEF::ValidarContextoEstornoSiTef(venda, pagamento, contexto, lido, terminal);

    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    TConfiguracaoSessaoSiTef config;
    // Only a new reversal is checked here. One being resumed already has its request, and
    // ConfigurarSessao checks the route against that.
    if (lido.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado) {
        // Another route is refused before the request is written.
        config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
        config.ConferirRota(TEF::TDadosAutorizacaoSiTef::DeJSON(lido.Pagamento.DadosRecuperacao).Pedido);
    }
    const auto registro = std::make_shared<TEF::TRegistroCancelamentoSiTef>(FServicoComercial);
    // An approved payment gets a new request with operator and reason. In any other state accepted
    // by the validation, the existing request is loaded, so resuming keeps the original reason and
    // does not write a second request.
    TEF::TSolicitacaoCancelamentoSiTef solicitacao =
        lido.Pagamento.Estado == Vendas::TEstadoPagamento::epAprovado
            ? registro->Solicitar(venda, pagamento, OperadorAtual(), motivo)
            : registro->Carregar(venda, pagamento);

    TEF::TOperacoesRetomadaEstornoSiTef retomada;
    // Runs for a reversal that is already concluded. If the configuration cannot be read, the
    // failure is logged and swallowed, because the refund stands and only the backup mark is
    // missing.
    retomada.AnunciarConcluido = [&] {
        try {
            config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
        } catch (const std::exception& e) {
            Infraestrutura::RegistrarLogNFCe(QStringLiteral("Falha sincronizando backup do estorno %1: %2")
                                                 .arg(pagamento, Kestro::MensagemExcecao(e)));
            return;
        }
        TEF::SincronizarBackupEstornoSiTef(lido.Pagamento, FSiTefComercial ? &FSiTefComercial->Sessao() : nullptr,
                                           config);
    };
    // When a reversal is resumed, config is still blank until this function fills it.
    // RecuperarLocal and the session bound further down use the same variable, so they depend on
    // it having run.
    retomada.ConfigurarSessao = [&](const TEF::TSolicitacaoCancelamentoSiTef& s) {
        config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
        config.ConferirRota(s.Autorizacao.Pedido);
    };
    retomada.RecuperarLocal = [&](const TEF::TSolicitacaoCancelamentoSiTef& s, TEF::TRespostaEstornoSiTef& r) {
        return TEF::RecuperarEstornoLocalSiTef(s, config, r);
    };
    retomada.RegistrarResposta = [&](const TEF::TRespostaEstornoSiTef& r) { (void)registro->RegistrarResposta(r); };
    retomada.Recarregar = [&] { return registro->Carregar(venda, pagamento); };
    // Lets the resume stop while the printer still holds text, since the copies of the reversal go
    // to the same printer.
    retomada.ImpressoraPendente = [this] { return !FPosPrinter->Buffer().isEmpty(); };
    // False means that nothing is left for the library or the printer, and the payment is returned
    // as it was read at the start.
    if (!TEF::RetomarEstornoSiTef(solicitacao, retomada)) return lido.Pagamento;

    // The screens answer until the run is over.
    const TSessaoSiTefVinculada vinculada(*this, config, solicitacao.Autorizacao.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    // The function is handed over and not called here, so ObterRespostaEstornoSiTef can use an
    // answer the request already holds. Calling the library again in that case could ask for a
    // second refund.
    const TEF::TRespostaEstornoSiTef resposta = TEF::ObterRespostaEstornoSiTef(solicitacao, [&] {
        TEF::TDadosPedidoSiTef novo = solicitacao.Autorizacao.Pedido.SemVinculoDeRota();
        // A request that already has a document number keeps it, so a repeated attempt is
        // recognisable as the same reversal. A new number is taken from the sequence only the
        // first time.
        novo.Documento = solicitacao.DocumentoEstorno.isEmpty() ? TEF::ProximoDocumentoSiTef(FConexaoComercial.get())
                                                                : solicitacao.DocumentoEstorno;
        const TEF::TDadosPedidoSiTef preparado = TEF::PrepararPedidoSiTefReservado(sessao, novo, config);
        (void)registro->Preparar(venda, pagamento, preparado.Documento, preparado.DataFiscal);
        // Comes after registro->Preparar has recorded the document and fiscal date. If the program
        // dies during the authorisation, the number needed to find the transaction is already
        // stored.
        TEF::TAutorizarCancelamentoSiTef autorizar(registro, std::make_shared<TEF::TEstornarSiTefKac>(&sessao, config));
        TEF::TRespostaEstornoSiTef r;
        // An unclear outcome leaves through its own exception type, which
        // EstornarOuRegularizarSiTefComercial catches to offer the regularisation.
        if (!autorizar.Executar(venda, pagamento, r))
            throw TEF::EEstornoInterrompidoSiTef(QStringLiteral("Estorno aguarda conciliacao"));
        return r;
    });

    const auto comprovantes = std::make_shared<TEF::TComprovantesEstornoSiTefFireDAC>(FConexaoComercial);
    Impressao::TImpressoraSiTefKac impressora(FPosPrinter, true);
    TEF::TOperacoesViasEstornoSiTef vias;
    // Preparing, printing and finalising are passed as separate steps for ConcluirViasEstornoSiTef
    // to run. Printing reports success only for a confirmed copy, so an uncertain one is not taken
    // as delivered.
    vias.Preparar = [&] { (void)comprovantes->Preparar(venda, pagamento, terminal, QString()); };
    vias.Imprimir = [&](int via) {
        // Each print attempt has an identifier of its own, so two attempts at the same copy can be
        // told apart.
        const TEF::TPedidoImpressaoSiTef pedido{venda,           pagamento, NovoIdentificador(), terminal, via,
                                                OperadorAtual(), false};
        return comprovantes->Imprimir(pedido, &impressora) == TEF::TSituacaoViaSiTef::vsConfirmada;
    };
    vias.Finalizar = [&] {
        return TEF::TFinalizarCancelamentoSiTef(registro, comprovantes,
                                                std::make_shared<TEF::TFinalizarEstornoSiTefKac>(&sessao, config))
            .Executar(venda, pagamento);
    };
    TEF::ConcluirViasEstornoSiTef(resposta, vias);

    // The payment is read again from the sale, because lido still shows it as it was before the
    // reversal. This final state is what the backup is synchronised with and what the caller
    // receives.
    const Vendas::TPagamentoVenda final =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(VendasComerciais().Recuperar(venda), pagamento).Pagamento;
    TEF::SincronizarBackupEstornoSiTef(final, &sessao, config);
    return final;
}

bool TDtmPDV::RegularizarEstornoSiTefComercial(
    const QString& venda, const QString& pagamento,
    const std::function<bool(const TEF::TSolicitacaoCancelamentoSiTef&, bool, TEF::TEstornoNaAdquirente&)>&
        perguntarAdquirente,
    bool* desfeita) {
    // Settles an interrupted reversal with the supervisor and the acquirer's report. desfeita is
    // optional; it starts false and becomes true only if this call really undoes a transaction in
    // the library, which lets the caller choose its message.
    if (desfeita) *desfeita = false;
    if (!NaThreadPrincipal()) throw EConciliacaoSiTef(QStringLiteral("Estorno exige thread da interface"));
    if (FProcessandoSiTefComercial) throw EConciliacaoSiTef(QStringLiteral("Operacao SiTef em andamento"));
    (void)VendasComerciais();
    auto registro = TEF::TRegistroCancelamentoSiTef(FServicoComercial);
    const TEF::TSolicitacaoCancelamentoSiTef s = registro.Carregar(venda, pagamento);
    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    // The request must belong to the route now configured. Otherwise the pending transactions
    // counted below would be those of another store or terminal.
    config.ConferirRota(s.Autorizacao.Pedido);
    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);
    const TSessaoSiTefVinculada vinculada(*this, config, s.Autorizacao.Valor);
    TEF::TSiTefComercial& sessao = vinculada.Sessao;
    TEF::TOperacoesRegularizacaoEstornoSiTef op;
    op.Operador = OperadorAtual();
    op.AutorizarSupervisor = SupervisorTEF(FSessaoComercial);
    // momento joins date and time in one text, yyyyMMddHHmmss. Its first eight characters give the
    // fiscal date, and together with the document number they identify the transaction whose
    // pending entries are counted.
    op.ContarPendencias = [&](const QString& documento, const QString& momento) {
        const TEF::TReservaSessaoSiTef reserva(sessao, config);
        auto* cliSiTef = dynamic_cast<TEF::TKacTEFAPIClassCliSiTef*>(&sessao.BackEnd());
        // Counting is a function of the CliSiTef library, so a session with another back end, or
        // with none yet, cannot answer. Returning zero here would read as "nothing pending", hence
        // the exception.
        if (!cliSiTef) throw EConciliacaoSiTef(QStringLiteral("API SiTef nao inicializada"));
        return cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
            QDate::fromString(momento.left(8), QStringLiteral("yyyyMMdd")),
            Infraestrutura::ConverterTextoAnsiSemPerda(documento));
    };
    op.DocumentosNaBiblioteca = [&](const TEF::TSolicitacaoCancelamentoSiTef& solicitacao) {
        return TEF::DocumentosPendentesEstornoSiTef(solicitacao, sessao.RespostasTEF());
    };
    op.Desfazer = [&](const QString& documento, const QString& momento) {
        const TEF::TReservaSessaoSiTef reserva(sessao, config);
        auto* cliSiTef = dynamic_cast<TEF::TKacTEFAPIClassCliSiTef*>(&sessao.BackEnd());
        if (!cliSiTef) throw EConciliacaoSiTef(QStringLiteral("API SiTef nao inicializada"));
        // The same text is split at position 8: 14 characters give eight digits of date and six of
        // time.
        cliSiTef->DesfazerRequisicao(Infraestrutura::ConverterTextoAnsiSemPerda(documento), momento.left(8).toLatin1(),
                                     momento.mid(8).toLatin1());
        // Set after the call returns, so an undo that throws is not reported as done.
        if (desfeita) *desfeita = true;
    };
    op.PerguntarAdquirente = perguntarAdquirente;
    TEF::TFinalizarEstornoSiTefKac finalizador(&sessao, config);
    if (!TEF::RegularizarEstornoSiTef(registro, finalizador, venda, pagamento, op)) return false;
    const Vendas::TPagamentoVenda final =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(VendasComerciais().Recuperar(venda), pagamento).Pagamento;
    // Reached only when the reversal was regularised. The payment has just been read again, so the
    // backup follows the state that was really stored.
    TEF::SincronizarBackupEstornoSiTef(final, &sessao, config);
    // A regularised reversal can also end without a refund, with the payment approved again. Only
    // a cancelled payment gives true, so false covers both "not settled" and "settled without
    // refund"; the caller reads the payment to tell them apart.
    return final.Estado == Vendas::TEstadoPagamento::epCancelado;
}

namespace {

QDateTime LerDataHoraAdquirente(const QString& texto) {
    // Tries the most complete format first. Text without seconds or without a time is accepted
    // too, and a date alone becomes midnight. Text that fits none of the three gives an invalid
    // QDateTime.
    for (const char* formato : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        const QDateTime d = QDateTime::fromString(texto.trimmed(), QString::fromLatin1(formato));
        if (d.isValid()) return d;
    }
    return {};
}

bool SolicitarTextoAdquirente(const QString& instrucao, int minimo, QString& valor) {
    Mensagens::TEntradaMensagem e =
        Mensagens::TEntradaMensagem::Criar(Mensagens::teTexto, QStringLiteral("Regularizar estorno SiTef"), instrucao);
    // The minimum length is left to the input dialog to enforce. The index it also returns has no
    // use for a text entry and is dropped.
    e.TamanhoMinimo = minimo;
    int indice = -1;
    return Mensagens::TMensagemControl::SolicitarEntrada(e, valor, indice);
}

// The acquirer's report of an interrupted reversal, asked of the supervisor on screen.
bool PerguntarEstornoNaAdquirente(const TEF::TSolicitacaoCancelamentoSiTef& s, bool semResposta,
                                  TEF::TEstornoNaAdquirente& a) {
    // "Não" by default: Enter by reflex must not record a refund.
    a.Estornado = Mensagens::TMensagemControl::ShowConfirmacao(
                      QStringLiteral("O relatorio da adquirente mostra o estorno do pagamento de %1 (NSU original "
                                     "%2)? Sem esse relatorio, responda Nao e confira com a adquirente.")
                          .arg(Vendas::FormatarMoeda(s.Autorizacao.Valor, QLocale()), s.Autorizacao.NSU),
                      0x100) == Mensagens::mrYes;
    // "Not refunded" is a complete answer, so the result is true with Estornado false. False as a
    // result is kept for a question the supervisor left unanswered.
    if (!a.Estornado) return true;
    if (!SolicitarTextoAdquirente(
            QStringLiteral("Informe a referencia do estorno no relatorio da adquirente (minimo de 8 caracteres):"), 8,
            a.Referencia))
        return false;
    // When an answer to the reversal is already stored, the reference is enough. Otherwise the NSU
    // and the moment of the reversal have to come from the report.
    if (!semResposta) return true;
    QString data;
    // The minimum of 10 characters is the length of dd/MM/yyyy, the shortest form
    // LerDataHoraAdquirente accepts.
    if (!SolicitarTextoAdquirente(QStringLiteral("NSU do estorno no relatorio da adquirente:"), 1, a.NSU) ||
        !SolicitarTextoAdquirente(
            QStringLiteral("Data e hora do estorno no relatorio da adquirente (dd/mm/aaaa hh:mm:ss):"), 10, data))
        return false;
    a.DataHost = LerDataHoraAdquirente(data);
    return true;
}

} // namespace

Vendas::TPagamentoVenda TDtmPDV::EstornarOuRegularizarSiTefComercial(const QString& venda, const QString& pagamento,
                                                                     const QString& motivo) {
    try {
        // The normal way. Only an interrupted reversal is caught below; refusals by the
        // validation, the route or the database go straight to the caller.
        return EstornarSiTefComercial(venda, pagamento, motivo);
    } catch (const TEF::EEstornoInterrompidoSiTef& e) {
        // Named only when this run undid it: a library holding nothing has nothing undone to report.
        bool desfeita = false;
        // The regularisation runs only if the operator says yes, since the second part of the
        // condition is not evaluated otherwise. The block is entered when the operator declines or
        // when no refund came out of it.
        if (Mensagens::TMensagemControl::ShowConfirmacao(
                e.Mensagem() + QStringLiteral("\n\nRegularizar este estorno agora, com o supervisor e o relatorio "
                                              "da adquirente?"),
                0x100) != Mensagens::mrYes ||
            !RegularizarEstornoSiTefComercial(venda, pagamento, PerguntarEstornoNaAdquirente, &desfeita)) {
            const Vendas::TPagamentoVenda p =
                Pagamentos::TResultadoProcessamentoPagamento::DeVenda(VendasComerciais().Recuperar(venda), pagamento)
                    .Pagamento;
            // An approved payment means that the reversal is closed and the customer's charge
            // stands, so the original "interrupted" error would mislead. The message depends on
            // whether this run undid something. In any other state the reversal is still open, and
            // the original exception is thrown again.
            if (p.Estado == Vendas::TEstadoPagamento::epAprovado)
                throw EConciliacaoSiTef(QString::fromLatin1(desfeita ? TEF::MensagemEstornoEncerradoSemDevolucao
                                                                     : TEF::MensagemEstornoEncerradoSemPendencia));
            throw;
        }
    }
    // Reached when the regularisation ended in a refund; the payment returned is the one now
    // stored.
    return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(VendasComerciais().Recuperar(venda), pagamento)
        .Pagamento;
}

// ---- SiTef administration ----------------------------------------------------------------------

void TDtmPDV::ImprimirAdministracaoSiTef(const QString& id, int via, bool reimpressao) {
    (void)VendasComerciais();
    const int terminal = NumeroTerminal();
    const TEF::TAdministracaoSiTef a = TEF::TRegistroAdministracaoSiTefFireDAC(FConexaoComercial).Carregar(id);
    // The record is loaded by its ID alone, so it is matched with this terminal before anything is
    // printed.
    if (a.Pedido.Terminal != terminal) throw TEF::EAdministracaoSiTef(QStringLiteral("Operacao de outro terminal"));
    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    const TConfiguracaoSessaoSiTef config = ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    TEF::TPedidoImpressaoAdministrativa pedido;
    pedido.Administracao = id;
    // A new key for each request, also for a reprint, keeps the attempts at the same copy
    // separate.
    pedido.Chave = NovoIdentificador();
    // Company and route come from the present configuration, not from the stored operation, so the
    // printing service can compare the two.
    pedido.CNPJ = config.CNPJ;
    pedido.Rota = config.Assinatura();
    pedido.Terminal = terminal;
    pedido.Via = via;
    pedido.Operador = OperadorAtual();
    pedido.Reimpressao = reimpressao;
    TEF::TImprimirAdministracaoSiTef imprimir(
        std::make_shared<TEF::TImpressaoAdministrativaSiTefFireDAC>(FConexaoComercial),
        std::make_shared<Impressao::TImpressoraSiTefKac>(FPosPrinter, true));
    // Anything but a confirmed copy is an error for the caller. The paper may still have come out,
    // which is why the message asks for a look at it before another print.
    if (imprimir.Executar(pedido) != TEF::iaConfirmada)
        throw TEF::EAdministracaoSiTef(
            QStringLiteral("Via nao confirmada. Confira o papel e a situacao antes de solicitar reimpressao."));
}

void TDtmPDV::AdministrarTEF() {
    // Opens the SiTef administration screen. It demands the interface thread, no SiTef or fiscal
    // operation in progress, no open sale and an identified operator, and checks them in that
    // order before the database is used.
    if (!NaThreadPrincipal())
        throw EInvalidOpException(QStringLiteral("Administracao SiTef exige a thread da interface"));
    if (FProcessandoSiTefComercial || EmitindoComercial() || EnviandoOffLine())
        throw EInvalidOpException(QStringLiteral("Aguarde a operacao em andamento"));
    if (FMovimentacoesCaixa.VendaAberta())
        throw EInvalidOpException(QStringLiteral("Conclua ou cancele a venda antes da administracao SiTef"));
    if (OperadorAtual() < 1) throw EInvalidOpException(QStringLiteral("Identifique o operador"));
    (void)VendasComerciais();
    const int terminal = NumeroTerminal();
    const auto registro = std::make_shared<TEF::TRegistroAdministracaoSiTefFireDAC>(FConexaoComercial);
    // Held until the screen returns, so payments and reversals are refused while it is open.
    // ImprimirAdministracaoSiTef does not test this flag, which is why the functions below can
    // call it.
    const TSiTefEmAndamento emAndamento(FProcessandoSiTefComercial);

    // Prints the stored copies in turn. The first one not confirmed throws, and the remaining ones
    // stay unprinted until the operator deals with it.
    const auto imprimirVias = [this, registro, terminal](const QString& id) {
        for (const TEF::TViaAdministracaoSiTef& v : registro->Comprovantes(id, terminal))
            ImprimirAdministracaoSiTef(id, v.Via, false);
    };
    // Reads the configuration when an operation starts, not when the screen opens, because the
    // screen may stay open for a long time.
    const auto configuracao = [this] {
        const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
        return ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    };
    Apresentacao::TOperacoesTelaAdministracaoSiTef operacoes;
    operacoes.Consultar = [registro, terminal] { return registro->Listar(terminal); };
    operacoes.ConsultarVias = [registro, terminal](const QString& id) { return registro->Comprovantes(id, terminal); };
    // Starts a new operation unless the terminal still has a pending one: two open operations
    // could not be told apart when their results are recovered. The copies are printed only if the
    // operation was concluded.
    operacoes.Nova = [this, registro, terminal, imprimirVias, configuracao] {
        for (const TEF::TAdministracaoSiTef& a : registro->Listar(terminal))
            if (a.Pendente())
                throw TEF::EAdministracaoSiTef(QStringLiteral(
                    "Existe operacao administrativa pendente. Confira o resultado antes de iniciar outra."));
        const TConfiguracaoSessaoSiTef config = configuracao();
        // An administrative operation has no amount, so the operator's interaction receives a zero
        // value.
        const TSessaoSiTefVinculada vinculada(*this, config, Currency());
        TEF::TPedidoAdministracaoSiTef pedido;
        pedido.ID = NovoIdentificador();
        pedido.CNPJ = config.CNPJ;
        pedido.Rota = config.Assinatura();
        pedido.Terminal = terminal;
        pedido.Operador = OperadorAtual();
        TEF::TCoordenadorAdministracaoSiTef coordenador(
            registro, std::make_shared<TEF::TAdministrarSiTefKac>(&vinculada.Sessao, config, terminal));
        if (coordenador.Executar(pedido).Estado == TEF::asConcluida) imprimirVias(pedido.ID);
    };
    operacoes.Recuperar = [this, registro, terminal, imprimirVias, configuracao](const QString& id) {
        // Recovers an operation by ID: without stored proof of its outcome it goes through the
        // regularisation, and otherwise its conclusion is restored from the record and the copies
        // are printed.
        const TEF::TAdministracaoSiTef a = registro->Carregar(id);
        if (a.Pedido.Terminal != terminal) throw TEF::EAdministracaoSiTef(QStringLiteral("Operacao de outro terminal"));
        const TConfiguracaoSessaoSiTef config = configuracao();
        // The result can be confirmed only under the company and route in which the operation was
        // made, so a changed configuration stops the recovery here.
        if (a.Pedido.CNPJ != config.CNPJ || a.Pedido.Rota != config.Assinatura())
            throw TEF::EAdministracaoSiTef(
                QStringLiteral("Contexto administrativo mudou; confira a operacao original"));
        // All three tests must hold for the regularisation to run. An operation with proof, one
        // merely requested and one already concluded skip it, and so no session is opened for
        // them.
        if (!a.Comprovada() && a.Estado != TEF::asSolicitada && a.Estado != TEF::asConcluida) {
            // Nothing stored proves the outcome: one more confirmation while the library still waits for the
            // answer (the journal's or a file of the working folder), else the supervisor and the acquirer's
            // reference.
            const TSessaoSiTefVinculada vinculada(*this, config, Currency());
            TEF::TOperacoesRegularizacaoAdministracaoSiTef op;
            op.AutorizarSupervisor = SupervisorTEF(FSessaoComercial);
            op.PerguntarReferencia = [](const TEF::TAdministracaoSiTef&, QString& referencia) {
                return Mensagens::TMensagemControl::SolicitarTexto(
                    QStringLiteral("Liberar administração SiTef"),
                    QStringLiteral("Referência da resposta na adquirente (ao menos 8 caracteres)"), referencia);
            };
            // Only a confirmation leads to printing. With any other outcome the operation may have
            // been released, but no copies are sent to the printer.
            if (TEF::RegularizarAdministracaoSiTef(*registro, &vinculada.Sessao, config, a, op) ==
                TEF::TRegularizacaoAdministracaoSiTef::raConfirmada)
                imprimirVias(id);
            return;
        }
        (void)registro->RecuperarConclusao(a.Pedido, OperadorAtual());
        imprimirVias(id);
    };
    operacoes.Imprimir = [this](const QString& id, int via, bool reimpressao) {
        ImprimirAdministracaoSiTef(id, via, reimpressao);
    };
    // The operations are moved into the screen. They hold the registry by shared pointer and the
    // module by plain pointer, so the module must outlive the screen.
    Apresentacao::TFrmAdministracaoSiTef::Exibir(QApplication::activeWindow(), std::move(operacoes));
}

} // namespace Kestro::PDV::Composicao
