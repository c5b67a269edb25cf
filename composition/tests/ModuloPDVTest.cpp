// The central PDV module over a real database: the operating mode and the
// terminal register, the establishment's CNPJ, the checkout's sale service
// built once, the day-turnover cancellation, the SiTef session's refusals and
// the window binding.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

#include "composition/AdaptadoresDANFE.h"
#include "composition/AgendadorOrigensPDV.h"
#include "composition/InicializacaoConexaoPDV.h"
#include "composition/ModuloPDV.h"
#include "composition/RegistrosPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ModuloTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/danfe/DANFCeFortes.h"
#include "printing/danfe/DANFeESCPOS.h"
#include "sale/Estados.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/environment/ConexaoTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::BancoDados::TTransacao;
using Kestro::Teste::TConexaoTeste;
using Kestro::PDV::Composicao::Teste::TModuloTeste;


// Each case pairs the raw setting with the mode it gives and the TIPO written to the terminal's
// row. The blanks and lower case in " nfce " show that the setting is normalised before it is
// compared, and "NAO_FISCAL" is registered under the shorter code NFISCAL, so the stored value is
// not a copy of the setting.
TEST(ModuloPDV, ModoDoTerminalVemDaConfiguracaoERegistraOCaixa) {
    const struct {
        const char* tipo;
        TModoOperacaoPDV modo;
        const char* registro;
    } casos[] = {
        {" nfce ", TModoOperacaoPDV::mopNFCe, "NFCE"},
        {"NAO_FISCAL", TModoOperacaoPDV::mopNaoFiscal, "NFISCAL"},
    };
    for (const auto& c : casos) {
        // A new module for each case, so the mode set by the first cannot carry over into the
        // second.
        TModuloTeste t;
        t.TipoAplicativo(QString::fromLatin1(c.tipo));
        t.PDV->InicializarPDV();
        EXPECT_EQ(t.PDV->ModoOperacao(), c.modo) << c.tipo;
        EXPECT_EQ(t.Texto(QStringLiteral("select TIPO from TB_ECF where ECF_ID = 7")), QLatin1String(c.registro));
        // Without the emission subsystem the NF-e components are never ready.
        EXPECT_FALSE(t.PDV->ConfiguracaoFiscalDisponivel());
    }
}

// The blank in place of the underscore makes this a near miss of a valid type. It is refused
// rather than taken as non-fiscal, and the refusal comes before any write.
TEST(ModuloPDV, TipoDeAplicativoInvalidoParaAPartidaSemRegistrarOCaixa) {
    TModuloTeste t;
    t.TipoAplicativo(QStringLiteral("NAO FISCAL"));
    EXPECT_RECUSA(t.PDV->InicializarPDV(), EArgumentException,
                  "Tipo de aplicativo invalido: configure NFC-e ou nao fiscal.");
    EXPECT_EQ(t.PDV->ModoOperacao(), TModoOperacaoPDV::mopNaoConfigurado);
    // The whole table is counted, not just row 7, so a row registered under another number would
    // fail the test too.
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_ECF")), QStringLiteral("0"));
}

// The same failing fiscal set-up meets both modes. Non-fiscal mode absorbs the exception, finishes
// the set-up and registers the terminal; NFC-e mode lets it out to the caller.
TEST(ModuloPDV, NaoFiscalSegueQuandoAConfiguracaoFiscalFalha) {
    TServicosExternosPDV servicos = ServicosExternosPadrao();
    servicos.ConfigurarNFe = [&](TDtmPDV&) -> bool {
        throw EInvalidOpException(QStringLiteral("Certificado ausente"));
    };
    TModuloTeste t(servicos);
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    EXPECT_EQ(t.PDV->ModoOperacao(), TModoOperacaoPDV::mopNaoFiscal);
    EXPECT_FALSE(t.PDV->ConfiguracaoFiscalDisponivel());
    // With no fiscal configuration at hand, a non-fiscal terminal may still sell a product and
    // leave its taxation for later.
    EXPECT_TRUE(t.PDV->PodeAdiarTributacao());
    EXPECT_EQ(t.Texto(QStringLiteral("select TIPO from TB_ECF where ECF_ID = 7")), QStringLiteral("NFISCAL"));

    // In the NFC-e mode the same failure stops the set-up and leaves the mode unset.
    TModuloTeste n(servicos);
    n.TipoAplicativo(QStringLiteral("NFCE"));
    // The exception arrives with its own type and text, not wrapped in a general start-up error.
    EXPECT_RECUSA(n.PDV->InicializarPDV(), EInvalidOpException, "Certificado ausente");
    EXPECT_EQ(n.PDV->ModoOperacao(), TModoOperacaoPDV::mopNaoConfigurado);
}

// One NFC-e terminal goes through set-up, print layout, contingency, emission flags, the
// certificate and an item's snapshot. The steps share one database and build on each other's rows,
// so their order matters. The inner block ends the module's life, which lets the last checks look
// at what remains after its destruction.
TEST(ModuloPDV, ComponentesNFCeConfiguradosPelasLinhasDoTerminal) {
    {
        TModuloTeste t(ServicosExternosNFCe());
        t.Empresa(QStringLiteral("11.222.333/0001-81"));
        t.TipoAplicativo(QStringLiteral("NFCE"));
        // The row is changed before InicializarPDV because the component takes its state and
        // environment from it during that call. UF is checked on both components below as proof
        // that this row was the source.
        t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'MG', NFE_WS_TIPO_AMBIENTE = 'p' "
                             "where ID_CONFIGURACAO = 7"));
        t.PDV->InicializarPDV();
        EXPECT_EQ(t.PDV->ModoOperacao(), TModoOperacaoPDV::mopNFCe);
        EXPECT_TRUE(t.PDV->ConfiguracaoFiscalDisponivel());
        EXPECT_EQ(t.PDV->KacNFe().Configuracoes().WebServices().UF(), QStringLiteral("MG"));
        EXPECT_TRUE(t.PDV->EmHomologacao()); // a lower-case "p" is not production
        // The fiscal queue's component is the interactive one's copy.
        EXPECT_EQ(t.PDV->KacNFeFila().Configuracoes().WebServices().UF(), QStringLiteral("MG"));
        // Addresses are compared, not settings: the central accessor must hand out the module's
        // own component, and a copy with equal settings would fail here.
        EXPECT_EQ(&Fiscal::TKacNFeCentral::Obter(), &t.PDV->KacNFe());
        // The component prints with the layout the settings choose: A4, or tags on the direct ESC/POS port.
        const auto layout = [&t] {
            // The layout is looked up again at each call, since ConfigurarDANFE may have put
            // another in its place. A report of another type gives null, which makes the checks
            // below fail cleanly instead of dereferencing a bad pointer.
            const auto* r = dynamic_cast<const TRelatorioDANFEKac*>(t.PDV->KacNFe().DANFE().get());
            return r ? r->Layout().get() : nullptr;
        };
        Impressao::TConfiguracaoDANFE danfe;
        danfe.Impressora = QStringLiteral("EPSON TM-T20");
        danfe.UtilizaA4 = true;
        t.PDV->ConfigurarDANFE(danfe);
        EXPECT_NE(dynamic_cast<Impressao::TKacNFeDANFCeFortesA4*>(layout()), nullptr);
        // The printer name stays the same, so the move from the A4 layout to the other Fortes
        // layout is due to this flag alone.
        danfe.UtilizaA4 = false;
        t.PDV->ConfigurarDANFE(danfe);
        EXPECT_NE(dynamic_cast<Impressao::TKacNFeDANFCeFortes*>(layout()), nullptr);
        // The direct port is selected by a reserved printer name rather than a flag. UtilizaA4 is
        // still false here, so this case does not settle which of the two wins when both are set.
        danfe.Impressora = QString::fromUtf8(Fiscal::ImpressoraEscPosDireta);
        t.PDV->ConfigurarDANFE(danfe);
        EXPECT_NE(dynamic_cast<Impressao::TKacNFeDANFeESCPOS*>(layout()), nullptr);

        // The operator's offline switch opens the terminal's contingency period and closes it.
        t.PDV->SetNFCeModoOffLine(true);
        EXPECT_TRUE(t.PDV->NFCeModoOffLine());
        // A period counts as open while ENCERRADA_EM is null. The reason ends with the operator,
        // so just its fixed beginning is compared.
        EXPECT_TRUE(t.Texto(QStringLiteral("select MOTIVO from TB_PDV_CONTINGENCIA where ENCERRADA_EM is null"))
                        .startsWith(QStringLiteral("Entrada manual em contingencia NFC-e pelo operador ")));
        t.PDV->SetNFCeModoOffLine(false);
        EXPECT_FALSE(t.PDV->NFCeModoOffLine());
        EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_CONTINGENCIA where ENCERRADA_EM is null")),
                  QStringLiteral("0"));

        // The sale's emission runs under the module's busy flags.
        t.PDV->SetEnviandoOffLine(true);
        // No sale VENDA-1 exists, yet the message is about work in progress: the busy flag is
        // tested before the sale is looked up.
        EXPECT_RECUSA((void)t.PDV->ProcessarNFCeComercial(QStringLiteral("VENDA-1")), Fiscal::EDocumentoFiscal,
                      "Aguarde o processamento fiscal em andamento");
        // The flag has to come down first, or the next call would be refused for the same reason
        // and would not reach the missing sale.
        t.PDV->SetEnviandoOffLine(false);
        EXPECT_THROW((void)t.PDV->ProcessarNFCeComercial(QStringLiteral("VENDA-INEXISTENTE")), Exception);
        // The call above ended in an exception, so this checks that the emitting flag is cleared
        // on the failure path as well as on success.
        EXPECT_FALSE(t.PDV->EmitindoComercial());

        // A terminal whose certificate cannot be read sells nothing fiscal.
        t.Sql(QStringLiteral(
            "insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', current_date)"));
        // The movement row inserted above gives terminal 7 an open day, so the certificate is what
        // stands in the way of the sale. The check happens when the sale is opened, before any
        // item or payment exists.
        EXPECT_RECUSA((void)t.PDV->VendasComerciais().Abrir(
                          Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, 1, 1)),
                      EInvalidOpException,
                      "Não foi possível acessar o certificado digital. Confira o campo Certificado digital na seção "
                      "NFC-e em /CONFIG. Se estiver correto, peça ao suporte para verificar o acesso neste terminal.");
        // An item's fiscal snapshot from the product register, completed with the terminal's defaults.
        t.Sql(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO) values (0, '22.02.10.0.0')"));
        // CCLASSTRIB '000001' is the key that ties this product to the class and rule rows
        // inserted next. No CFOP is given here, which matters for the snapshot check below.
        t.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, ALIQUOTA_VALOR, PIS_CST, "
                             "COFINS_CST, CCLASSTRIB) values (10, 'REFRIGERANTE', '000', '22021000', 18, '01', '01', "
                             "'000001')"));
        // The back office's IBS/CBS rule for the classification, in force since the start of the year.
        t.Sql(QStringLiteral("insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO, PUBLICADO_EM) values ('L-1', 'R', 'S', "
                             "current_timestamp)"));
        // Batch, class and rule form a chain: the class names batch L-1, and the rule repeats the
        // batch, the class '000001' and the CST '000'. A change to one of these values has to be
        // made in all the rows that carry it.
        t.Sql(QStringLiteral("insert into TB_PDV_RTC_CLASSE (ID_LOTE, CCLASSTRIB, CST_IBSCBS, IND_NFCE) values "
                             "('L-1', '000001', '000', '1')"));
        // The start of validity is counted back one year from the moment of the run, so the rule
        // is already in force whatever day the test is executed.
        t.Sql(QStringLiteral("insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, CCLASSTRIB, CST_IBSCBS, "
                             "INICIO_VIGENCIA, ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS, P_RED_IBSUF, P_RED_IBSMUN, P_RED_CBS) "
                             "values ('R-1', 'L-1', 'R', '000001', '000', dateadd(-1 year to current_timestamp), 0.1, "
                             "0.05, 0.9, 0, 0, 0)"));
        // The inserted product has no bar code, so the row is found by ID 10 and not by the code
        // passed along with it.
        const QString fiscal = t.PDV->CapturarFiscalItem(10, QStringLiteral("7891000100103"));
        // The product row holds no CFOP, so 5102 has to come from the terminal's defaults, while
        // the NCM below is the product's own value.
        EXPECT_TRUE(fiscal.contains(QStringLiteral("\"cfop\":\"5102\""))) << fiscal.toStdString();
        EXPECT_TRUE(fiscal.contains(QStringLiteral("\"ncm\":\"22021000\""))) << fiscal.toStdString();
        // A product the register lacks reaches the window.
        EXPECT_RECUSA((void)t.PDV->CapturarFiscalItem(99, QString()), Exception,
                      "O produto 99 não está na base local do PDV. Confira o cadastro na retaguarda e atualize a carga "
                      "deste terminal.");
    }
    // The module took its components with it.
    EXPECT_RECUSA((void)Fiscal::TKacNFeCentral::Obter(), EInvalidOpException,
                  "KacNFe comercial do PDV ainda nao foi configurado");
    // Without the company row the NFC-e terminal does not start.
    TModuloTeste semEmpresa(ServicosExternosNFCe());
    // This terminal gets the same services and type as the one above, but Empresa is not called,
    // which leaves the company table without a row.
    semEmpresa.TipoAplicativo(QStringLiteral("NFCE"));
    EXPECT_RECUSA(semEmpresa.PDV->InicializarPDV(), Exception,
                  "Dados da empresa não foram configurados, impossível continuar!");
    EXPECT_EQ(semEmpresa.PDV->ModoOperacao(), TModoOperacaoPDV::mopNaoConfigurado);
}

// The number is read from the company table and must come from exactly one row with a complete
// CNPJ. No row, a malformed number and a second row each have their own message, so an operator
// can tell what to correct.
TEST(ModuloPDV, CNPJDoEstabelecimentoExigeUmaEmpresaValida) {
    {
        TModuloTeste t;
        EXPECT_RECUSA((void)t.PDV->CNPJEstabelecimento(), EInvalidOpException, "Cadastre a empresa antes de operar.");
    }
    {
        TModuloTeste t;
        // The punctuation is acceptable, but 11.222.333/0001 has 12 digits where a CNPJ has 14:
        // the two check digits are absent.
        t.Empresa(QStringLiteral("11.222.333/0001"));
        EXPECT_RECUSA((void)t.PDV->CNPJEstabelecimento(), EInvalidOpException,
                      "CNPJ do estabelecimento nao configurado corretamente.");
    }
    {
        TModuloTeste t;
        t.Empresa(QStringLiteral("11.222.333/0001-81"));
        // The punctuation is stripped: callers get the bare 14 digits whichever way the number was
        // stored.
        EXPECT_EQ(t.PDV->CNPJEstabelecimento(), QStringLiteral("11222333000181"));
        // The second row repeats the same CNPJ and is still refused, so rows are counted and not
        // distinct numbers. The same module answered correctly a moment ago, which shows that the
        // table is read again and the first answer is not kept.
        t.Empresa(QStringLiteral("11222333000181"), 2);
        EXPECT_RECUSA((void)t.PDV->CNPJEstabelecimento(), EInvalidOpException,
                      "Existe mais de uma empresa cadastrada no banco do PDV.");
    }
}

TEST(ModuloPDV, NumeroDoCaixaNaoConfiguradoRecusaAntesDoBanco) {
    TModuloTeste t;
    // Zero stands for a terminal number that was not configured. It is set after the fixture is
    // built, so NumeroTerminal has to take the value from the configuration when it is called.
    t.Conexao.Config.Config->PDV().SetNumeroTerminal(0);
    EXPECT_RECUSA((void)t.PDV->NumeroTerminal(), EArgumentException, "Configure o numero do caixa antes de operar.");
}

// The sale service is created on first use and then kept. The first half checks that a second call
// reuses both the object and its connection; the second half checks that a failed creation is not
// remembered.
TEST(ModuloPDV, ServicoDeVendasEConstruidoUmaVezEUmaFalhaNaoDeixaNada) {
    TModuloTeste t;
    Vendas::TServicoVendas& primeiro = t.PDV->VendasComerciais();
    Vendas::TServicoVendas& segundo = t.PDV->VendasComerciais();
    EXPECT_EQ(&primeiro, &segundo);
    EXPECT_EQ(t.ConexoesCriadas, 1);

    // A connection that cannot open leaves no service behind; the next use tries again.
    TModuloTeste f;
    // This is a copy of the module's current persistence settings. One function is replaced and
    // the rest go back unchanged, so the failure can be put down to the connection.
    TPersistenciaLocalPDV quebrada = f.PDV->PersistenciaLocal();
    int tentativas = 0;
    quebrada.CriarConexao = [&] {
        ++tentativas;
        BancoDados::TParametrosConexao p;
        // The folder is real but the file in it does not exist, which makes the opening fail
        // without any server set-up.
        p.Banco = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/nao-existe.fdb");
        return BancoDados::TConexao(p);
    };
    f.PDV->ConfigurarPersistenciaLocal(quebrada);
    EXPECT_THROW((void)f.PDV->VendasComerciais(), BancoDados::EBancoDados);
    // VendasComerciaisCriadas reports what exists and does not try to build it. The final count
    // confirms this: two attempts for the two VendasComerciais calls, none for this one.
    EXPECT_EQ(f.PDV->VendasComerciaisCriadas(), nullptr);
    EXPECT_THROW((void)f.PDV->VendasComerciais(), BancoDados::EBancoDados);
    EXPECT_EQ(tentativas, 2);
}

// A sale left open when the day changes is cancelled by CancelarVendaDaVirada, which receives the
// terminal, the day that ends and the day that begins.
TEST(ModuloPDV, VendaDoDiaAnteriorECanceladaNaVirada) {
    TModuloTeste t;
    t.Empresa(QStringLiteral("11222333000181"));
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    // Fixed dates keep the test independent of the day it runs. The open movement row below
    // carries the earlier one.
    const QDate ontem(2026, 12, 4), hoje(2026, 12, 5);
    t.Sql(QStringLiteral(
        "insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', '2026-12-04')"));
    // The sale opened yesterday, by the terminal's clock of then.
    TRelogioModuloPDV relogioOntem{[&] { return QDateTime(ontem, QTime(18, 0)); }, [&] { return ontem; }};
    // The clock is replaced before the service is first requested, so that the sale opens on
    // 2026-12-04, the same day as the movement row. With the real clock the two dates would not
    // agree.
    t.PDV->ConfigurarRelogio(relogioOntem);
    const Vendas::TDadosVenda aberta =
        t.PDV->VendasComerciais().Abrir(Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, 1, 1));
    // The result is the ID of the cancelled sale, and the state is then read back through the
    // service to confirm that the cancellation was stored.
    const QString cancelada = t.PDV->CancelarVendaDaVirada(7, ontem, hoje);
    EXPECT_EQ(cancelada, aberta.ID);
    EXPECT_EQ(t.PDV->VendasComerciais().Recuperar(aberta.ID).Estado, Vendas::TEstadoVenda::evCancelada);
    // Repeating the call for the same days is harmless: no open sale is left, so the ID comes back
    // empty and no error is raised.
    EXPECT_TRUE(t.PDV->CancelarVendaDaVirada(7, ontem, hoje).isEmpty());
}

// Each step supplies what the last refusal asked for and meets the next one. InicializarPDV is not
// called here, so these checks depend on the terminal's row and not on a finished set-up.
TEST(ModuloPDV, SessaoSiTefRecusaPeloQueOTerminalTem) {
    TModuloTeste t;
    t.Empresa(QStringLiteral("11.222.333/0001-81"));
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    EXPECT_RECUSA((void)t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, {}), EArgumentException,
                  "SiTef nao habilitado neste terminal");
    EXPECT_FALSE(t.PDV->PossuiTEF());
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '127.0.0.1', "
                         "SITEF_LOJA = '00000001', SITEF_TERMINAL = 'SE000007' where ID_CONFIGURACAO = 7"));
    // The answer changes right after the update on the same module, so the switch is read from the
    // row and not remembered from the first call.
    EXPECT_TRUE(t.PDV->PossuiTEF());
    // The update filled in the server, store and terminal but not the pinpad port, so that is the
    // next thing found lacking.
    EXPECT_RECUSA((void)t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, {}), EArgumentException,
                  "Configure a porta do pinpad SiTef");

    // Off the main thread nothing is read at all.
    QString mensagem;
    // A real second thread is needed because the check concerns the calling thread. The pinpad
    // port is still unset, yet the message is about the thread, so that check comes first.
    std::thread outra([&] {
        try {
            (void)t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, {});
        } catch (const EConciliacaoSiTef& e) {
            // The text is carried out in a variable and compared on the main thread. An exception
            // of another type would escape the thread function and end the whole test program.
            mensagem = e.Mensagem();
        }
    });
    // The join must come before the comparison: it guarantees that the other thread has finished
    // writing the message.
    outra.join();
    EXPECT_EQ(mensagem, QStringLiteral("Prepare a sessao SiTef na thread da interface"));
}

TEST(ModuloPDV, SessaoSiTefUnicaPelaConfiguracaoDoTerminal) {
    // Declared before the module so that it is destroyed after it: the session built below uses
    // this environment's library folder.
    const Kestro::Teste::TAmbienteCliSiTef ambiente;
    TModuloTeste t(ServicosExternosPadrao());
    t.Empresa(QStringLiteral("11.222.333/0001-81"));
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    // Two values are edge cases on purpose. The address has blanks around it, which must be gone
    // in the component, and pinpad port 0 is a configured port that must arrive as the text "0",
    // not be treated as unset.
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = ' 127.0.0.1 ', "
                         "SITEF_LOJA = '00000001', SITEF_TERMINAL = 'SE000007', SITEF_PORTAPINPAD = 0, "
                         "SITEF_PARAMETROS = 'A=1' where ID_CONFIGURACAO = 7"));

    // No folder configured and none beside the program.
    EXPECT_RECUSA((void)t.PDV->OpcoesSiTefComercial(), EArgumentException, "DLL SiTef nao localizada na instalacao");
    // The folder is passed in by the caller, which replaces the lookup that has just failed.
    ISessaoSiTef& sessao =
        t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, ambiente.PastaBiblioteca);
    TEF::TSiTefComercial& componente = sessao.Sessao();
    EXPECT_EQ(componente.DadosEstabelecimento.CNPJ, QStringLiteral("11222333000181"));
    // The maker's registration, the one the fiscal menu identifies.
    EXPECT_EQ(componente.DadosAutomacao.CNPJSoftwareHouse, QString::fromLatin1(Fiscal::CNPJDesenvolvedorPAF));
    EXPECT_EQ(componente.DadosTerminal.EnderecoServidor, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(componente.DadosTerminal.PortaPinPad, QStringLiteral("0"));
    EXPECT_EQ(componente.PathDLL(), ambiente.PastaBiblioteca);
    // Only the tail is compared, since the start of the working folder depends on where the
    // program runs.
    EXPECT_TRUE(componente.DiretorioTrabalho().endsWith(QStringLiteral("TEF/COMERCIAL/")));
    // Preparing again with the same settings returns the existing component, recognised by its
    // address, instead of opening a second session.
    EXPECT_EQ(&t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, ambiente.PastaBiblioteca).Sessao(),
              &componente);
    // Neither of the two preparations may leave a reservation behind, or the block below would
    // fail for the wrong reason.
    EXPECT_EQ(componente.Reserva(), 0);

    // The operator is rewritten under the session's reservation.
    {
        // The reservation lasts as long as this object and uses the same settings as the session.
        // The refusal inside the block is therefore due to the reservation alone, and leaving the
        // block releases it before the next step.
        const TEF::TReservaSessaoSiTef outra(
            componente, t.PDV->ConfiguracaoSiTefComercial(TAmbienteSiTef::ambHomologacao, ambiente.PastaBiblioteca));
        EXPECT_RECUSA(
            (void)t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, ambiente.PastaBiblioteca),
            EConciliacaoSiTef, "Sessao SiTef reservada por outra operacao");
    }
    // One changed store code is enough. The session is neither rebuilt nor kept with old values in
    // silence: the caller is told to close it and recover its operations first.
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000002' where ID_CONFIGURACAO = 7"));
    EXPECT_RECUSA((void)t.PDV->PrepararSessaoSiTefComercial(TAmbienteSiTef::ambHomologacao, ambiente.PastaBiblioteca),
                  EConciliacaoSiTef, "Configuracao SiTef mudou; encerre e recupere operacoes antes de trocar a sessao");
}

TEST(ModuloPDV, PortasSiTefDestaVersao) {
    const TServicosSiTefPDV programa = ServicosSiTefPDV();
    // An ASSERT, because the lines below call some of these functions and cannot go on if they are
    // empty.
    ASSERT_TRUE(programa.CarregarConfiguracao && programa.CriarSessao && programa.LocalizarDiretorioDLL &&
                programa.ConferirTransportesSimulados);
    // The program folder is the last place the library is looked for.
    const QString pasta =
        Kestro::Teste::PrepararPastaCliSiTef(Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/programa"));
    // Blanks count as no configured folder, so the search falls through to the program folder,
    // which here holds the library.
    EXPECT_EQ(ServicosSiTefPDV(pasta).LocalizarDiretorioDLL(QStringLiteral("  ")), pasta);
    // The program folder would have served, but a relative setting is an error of its own and does
    // not fall back to it.
    EXPECT_RECUSA((void)ServicosSiTefPDV(pasta).LocalizarDiretorioDLL(QStringLiteral("CliSiTef")), EArgumentException,
                  "Diretorio SiTef deve ser absoluto");
    EXPECT_RECUSA((void)programa.LocalizarDiretorioDLL({}), EArgumentException,
                  "DLL SiTef nao localizada na instalacao");

    // A query that is not open counts as no row.
    TConfiguracaoSessaoSiTef c;
    EXPECT_RECUSA(programa.CarregarConfiguracao(c, TConsulta(), TConsulta()), EArgumentException,
                  "Carregue empresa e configuracao do terminal antes de configurar SiTef");
}

// Both settings are strict about their values. The environment name ignores case and surrounding
// blanks, and the transport switch accepts empty, 0 or 1; anything else tried here raises an error
// instead of being read as a default.
TEST(ModuloPDV, AmbienteSiTefETransportesSimulados) {
    EXPECT_EQ(AmbienteSiTef(QStringLiteral(" producao ")), TAmbienteSiTef::ambProducao);
    EXPECT_EQ(AmbienteSiTef(QStringLiteral("Homologacao")), TAmbienteSiTef::ambHomologacao);
    EXPECT_RECUSA((void)AmbienteSiTef(QStringLiteral("TESTE")), EArgumentException,
                  "Ambiente SiTef invalido: use PRODUCAO ou HOMOLOGACAO");
    for (const char* valor : {"", "0"}) {
        // This changes the environment of the whole process, and the function sees each new value,
        // so it reads the variable at every call.
        qputenv("PDV_VALIDACAO_TRANSPORTES", valor);
        EXPECT_FALSE(TransportesSimuladosConfigurados()) << valor;
    }
    qputenv("PDV_VALIDACAO_TRANSPORTES", "1");
    EXPECT_TRUE(TransportesSimuladosConfigurados());
    qputenv("PDV_VALIDACAO_TRANSPORTES", "sim");
    EXPECT_RECUSA((void)TransportesSimuladosConfigurados(), EArgumentException,
                  "PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1");
    // Removed so that tests running later in the same process do not inherit the last, invalid
    // value.
    qunsetenv("PDV_VALIDACAO_TRANSPORTES");
}

TEST(ModuloPDV, JanelaDestruidaSoltaAsLigacoesFiscais) {
    TModuloTeste t;
    auto janela = std::make_unique<QWidget>();
    // Both questions are bound to answers of true, so the false results after the window is
    // destroyed cannot come from the functions themselves. The module has to notice that the
    // window is gone and stop asking them.
    t.PDV->VincularInterfaceFiscal(
        janela.get(), [] { return true; }, [] { return true; }, [] {});
    EXPECT_TRUE(t.PDV->CupomLegadoEmAberto());
    EXPECT_TRUE(t.PDV->InterfaceFiscalDisponivel());
    janela.reset();
    // A gone window: no legacy coupon open and no interface free to print.
    EXPECT_FALSE(t.PDV->CupomLegadoEmAberto());
    EXPECT_FALSE(t.PDV->InterfaceFiscalDisponivel());
}

TEST(ModuloPDV, OperacoesDeSubsistemasAusentesRecusamPeloNome) {
    TModuloTeste t;
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.PDV->InicializarPDV();
    // An NFC-e terminal captures from its own register and cannot defer a product it lacks.
    EXPECT_RECUSA((void)t.PDV->CapturarFiscalItem(10, QStringLiteral("789")), Infraestrutura::EDatabaseError,
                  "O produto 10 não está na base local do PDV. Confira o cadastro na retaguarda e atualize a carga "
                  "deste terminal.");
    // Unlike the automatic start further down, a contingency change is an explicit request, so it
    // fails with an error the caller can show.
    EXPECT_RECUSA(t.PDV->PersistirModoOffline(true), EInvalidOpException,
                  "Contingencia NFC-e indisponivel nesta versao");
    // What the program starts by itself only logs; the rate guard's lock row
    // a completed schema lacks is written all the same.
    t.Sql(QStringLiteral("delete from TB_PDV_FISC_LIM_TRAVA"));
    // Just the terminal type is supplied; the other dependencies keep their defaults, and starting
    // has to cope with that.
    TDependenciasFilaFiscalPDV fila;
    fila.ConsultarTipoAplicativo = [] { return QStringLiteral("nfce"); };
    t.PDV->ConfigurarFilaFiscal(fila);
    EXPECT_NO_THROW(t.PDV->IniciarProcessamentoFiscal());
    // Nothing was left running by the start, so the module already reports the processing as
    // ended.
    EXPECT_TRUE(t.PDV->ProcessamentoFiscalEncerrado());
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_FISC_LIM_TRAVA where ID = 1")), QStringLiteral("1"));
}

// A cash sale goes from opening to receipt on a terminal that controls shifts. The rows for the
// day, the payment method, the product and the shift are in place before the module is initialised
// and the sale begins.
TEST(ModuloPDV, VendaConcluidaMovimentaOTurnoAberto) {
    TModuloTeste t;
    t.Empresa(QStringLiteral("11222333000181"));
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'S' where ID_CONFIGURACAO = 7"));
    // This test keeps the real clock, so the open day must be the current date and not a fixed
    // one.
    t.Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', "
                         "CURRENT_DATE)"));
    t.Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                         "values (1, 'DINHEIRO', 1, 'S')"));
    t.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                         "values (10, 'PRODUTO 10', 'UN', 10, 100)"));
    // The shift starts one hour before the run, so the payment falls after its opening.
    t.Sql(QStringLiteral("insert into TB_CAIXA_TURNO (ID, CAIXA_ID, DTHR_ABERTURA, ID_OPERADOR) "
                         "values (1, 7, dateadd(-1 hour to CURRENT_TIMESTAMP), 1)"));
    t.PDV->InicializarPDV();
    Vendas::TServicoVendas& servico = t.PDV->VendasComerciais();
    const QString id = servico.Abrir(Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, 1, 1)).ID;
    (void)servico.AdicionarItem(id, QStringLiteral("IT-1"), Vendas::Teste::ItemFiscal(QStringLiteral("I1"), "2", "10"));
    (void)servico.IniciarPagamentos(id, QStringLiteral("INI-1"));
    // The module owns the service; the payment use case only borrows it.
    const std::shared_ptr<Vendas::TServicoVendas> emprestado(std::shared_ptr<void>{}, &servico);
    // The sale is worth 2 x 10 = 20 and the customer hands over 25, so change is due.
    const auto pago = Pagamentos::ProcessarPagamentoVenda(
        emprestado, id,
        Pagamentos::CriarPedidoPagamentoManual(id, QStringLiteral("P1"), QStringLiteral("K-P1"), {},
                                               Currency::FromInt(25), Vendas::TMeioPagamentoVenda::mpDinheiro, 1));
    // An ASSERT, since the sale cannot be expected to conclude without an approved payment.
    ASSERT_EQ(pago.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado);
    ASSERT_EQ(servico.ConcluirNaoFiscal(id, QStringLiteral("FIM-1")).Estado, Vendas::TEstadoVenda::evConcluida);
    // What the drawer received and the change it gave, on the open shift.
    EXPECT_EQ(t.Texto(QStringLiteral("select list(TIPO || ':' || VALOR, ' ') from (select TIPO, VALOR from "
                                     "TB_CAIXA_TURNO_MOVIMENTO where ID_TURNO = 1 order by ID)")),
              QStringLiteral("V:25.00 T:5.00"));

    // Its receipt on the receipt printer, the payment named from the register.
    const QTemporaryDir pasta;
    // The printer's output goes to a file in a temporary folder, so the receipt can be read back
    // without a device.
    Impressao::ConfigurarImpressoraValidacao(*t.PDV->PosPrinter(), pasta.path());
    t.PDV->ImprimirComprovanteRetaguarda(servico.Recuperar(id));
    QFile impresso(pasta.filePath(QStringLiteral("impressao-validacao.txt")));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    // Carriage returns are dropped so that "Cupom: 1\n" matches either line ending. The line break
    // in that text matters: without it, number 10 would match as well.
    const QString texto = QString::fromLatin1(impresso.readAll()).remove(QLatin1Char('\r'));
    for (const char* linha : {"NAO E DOCUMENTO FISCAL", "Produto 10", "DINHEIRO", "Cupom: 1\n"})
        EXPECT_TRUE(texto.contains(QLatin1String(linha))) << linha << "\n" << texto.toStdString();
}

TEST(ModuloPDV, TimerDeImpressaoSegueOProcessamentoFiscal) {
    TModuloTeste t;
    t.Empresa(QStringLiteral("11222333000181"));
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.PDV->InicializarPDV();
    // The lambda below captures this variable by reference, so assigning to it changes the type
    // that the next start finds.
    QString tipo = QStringLiteral("NAO_FISCAL");
    TDependenciasFilaFiscalPDV fila;
    fila.ConsultarTipoAplicativo = [&] { return tipo; };
    t.PDV->ConfigurarFilaFiscal(fila);
    // Nothing fiscal runs for a terminal of another type.
    t.PDV->IniciarProcessamentoFiscal();
    // The terminal was initialised as NFC-e, yet no timer appears: the start follows the type
    // returned by the queue's dependency and not the mode set earlier.
    EXPECT_EQ(t.PDV->TimerImpressao(), nullptr);
    tipo = QStringLiteral("nfce");
    t.PDV->IniciarProcessamentoFiscal();
    ASSERT_NE(t.PDV->TimerImpressao(), nullptr);
    // The interval is in milliseconds, so pending prints are looked for every two seconds.
    EXPECT_EQ(t.PDV->TimerImpressao()->interval(), 2000);
    EXPECT_TRUE(t.PDV->TimerImpressao()->isActive());

    QObject janela;
    int avisos = 0;
    // The last function is the notice; counting its calls shows whether a tick did its work or was
    // skipped.
    t.PDV->VincularInterfaceFiscal(
        &janela, [] { return false; }, [] { return true; }, [&] { ++avisos; });
    bool modal = false;
    TEstadoInterfacePDV estado;
    // The state is filled with its usual functions first, and then just the modal window question
    // is replaced by one the test controls.
    CriarEstadoInterfacePDV(estado);
    estado.PossuiJanelaModal = [&] { return modal; };
    t.PDV->ConfigurarEstadoExecucao(estado, {});
    // A tick over the real print store with nothing pending: the notice is
    // refreshed and the timer runs again.
    t.PDV->TimerImpressaoComercial();
    // The tick is called directly and the test runs no event loop of its own, so the count is
    // exact and does not depend on the two-second interval.
    EXPECT_EQ(avisos, 1);
    EXPECT_TRUE(t.PDV->TimerImpressao()->isActive());
    // Under a modal window nothing happens.
    modal = true;
    t.PDV->TimerImpressaoComercial();
    // The count is still 1, so the tick gave up before refreshing the notice.
    EXPECT_EQ(avisos, 1);

    t.PDV->SolicitarParadaProcessamentoFiscal();
    // Stopping does more than pause the timer: the accessor returns null again, as it did before
    // the start, so callers must check it.
    EXPECT_EQ(t.PDV->TimerImpressao(), nullptr);
}

// The product's fiscal data travels as JSON inside the sale item, and PreencherTributosItemCupom
// rebuilds the printed taxes from that snapshot. No module or database is involved.
TEST(ModuloPDV, TributosDoItemDoCupomVemDaMontagemNFCe) {
    Fiscal::TProdutoFiscalNFCe p;
    p.IDProduto = 10;
    p.EAN = QStringLiteral("7891000315507");
    p.CFOP = QStringLiteral("5102");
    p.NCM = QStringLiteral("09012100");
    p.CST = QStringLiteral("000");
    p.PISCST = QStringLiteral("01");
    p.COFINSCST = QStringLiteral("01");
    p.CClassTrib = QStringLiteral("000001");
    p.UFConsumo = QStringLiteral("SP");
    p.AliquotaICMS = Currency::Parse(u"18");
    p.AliquotaPIS = Currency::Parse(u"1.65");
    p.AliquotaCOFINS = Currency::Parse(u"7.6");
    p.AliquotaIBSUF = Currency::Parse(u"0.1");
    p.AliquotaCBS = Currency::Parse(u"0.9");
    Vendas::TItemVenda item = Vendas::Teste::ItemFiscal(QStringLiteral("I1"), "2", "10", 10);
    // The item carries the same code as the product, so that item and snapshot agree.
    item.Codigo = p.EAN;
    item.AliquotaTipo = QStringLiteral("T");
    item.DadosFiscais = p.ParaJSON();
    // A fixed emission date keeps the result independent of the day the test runs.
    const QDateTime emissao(QDate(2026, 3, 20), QTime(10, 0));

    const Vendas::TTributosItemCupom t = PreencherTributosItemCupom(item, emissao, false, false);
    EXPECT_EQ(t.CFOP, QStringLiteral("5102"));
    // The three-digit CST "000" is split in two: the first digit is the origin, "0", and the other
    // two are the CST proper, "00".
    EXPECT_EQ(t.ICMSOrigem, QStringLiteral("0"));
    EXPECT_EQ(t.ICMSCST, QStringLiteral("00"));
    // The base is quantity times price, 2 x 10 = 20. The amounts follow from it: ICMS 18% gives
    // 3.60, PIS 1.65% gives 0.33 and COFINS 7.6% gives 1.52.
    EXPECT_EQ(t.ICMSBase, Currency::Parse(u"20"));
    EXPECT_EQ(t.ICMSAliquota, Currency::Parse(u"18"));
    EXPECT_EQ(t.ICMSValor, Currency::Parse(u"3.6"));
    EXPECT_EQ(t.PISCST, QStringLiteral("01"));
    EXPECT_EQ(t.PISValor, Currency::Parse(u"0.33"));
    EXPECT_EQ(t.COFINSCST, QStringLiteral("01"));
    EXPECT_EQ(t.COFINSValor, Currency::Parse(u"1.52"));
    EXPECT_EQ(t.ClassificacaoTributaria, QStringLiteral("000001"));
    EXPECT_EQ(t.AliquotaCBS, Currency::Parse(u"0.9"));
    // Just the sign is checked, so this test does not fix how the IBS/CBS base is worked out.
    EXPECT_GT(t.BaseIBSCBS.Raw(), 0);

    // An item without a readable snapshot is refused, never projected empty.
    item.DadosFiscais = QStringLiteral("{}");
    // "{}" is well-formed JSON without a single field, so it takes more than a successful parse
    // for a snapshot to be accepted.
    EXPECT_THROW((void)PreencherTributosItemCupom(item, emissao, false, false), Kestro::Exception);
}

// The origins scheduler runs only where the back office is configured, and stops when asked.
TEST(AgendadorOrigensPDV, SoComRetaguardaConfiguradaEParaQuandoPedido) {
    // Declared first so that it is destroyed last: the factory below receives a plain pointer to
    // its configuration and does not own it.
    Kestro::Teste::TProgramaTeste t(false);
    TDtmPDV pdv;
    const TCriarAgendadorPDV criar = CriarAgendadorOrigensPDV(t.Config.Config.get());
    // Null is a normal answer meaning that there is nothing to schedule, so whoever calls the
    // factory has to test for it.
    EXPECT_EQ(criar(pdv), nullptr);
    t.Config.Config->Integracao().SetIntegracaoRetaguarda(true);
    // The same factory is called again after these changes and now gives a scheduler, so it reads
    // the configuration at each call and not when it is created.
    t.Config.Config->ConexaoAutomacao().SetCaminho(t.Banco.Caminho());
    const std::unique_ptr<IAgendadorPDV> agendador = criar(pdv);
    ASSERT_NE(agendador, nullptr);
    EXPECT_FALSE(agendador->Encerrado());
    agendador->SolicitarParada();
    // Stopping is a request that may take a while to be met. The loop polls for up to 500 x 10 ms
    // = 5 seconds and leaves as soon as the scheduler has ended, so a stuck one fails the check
    // below instead of hanging the test here.
    for (int i = 0; i < 500 && !agendador->Encerrado(); ++i) QThread::msleep(10);
    EXPECT_TRUE(agendador->Encerrado());
}
