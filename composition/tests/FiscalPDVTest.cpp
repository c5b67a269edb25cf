// The PDV data module's fiscal units on a real NF-e component: the offline
// switch decided by the transport's numeric code, the backup copy written
// before signing, the status events in validation mode, the busy guard, the
// configuration of both components and the sale's fiscal checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "composition/fiscal/ProcessamentoNFCeComercial.h"
#include "composition/fiscal/VerificacoesFiscaisVenda.h"
#include "foundation/core/Hash.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/EstadoEmissaoSegundoPlano.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/pending/ResumoPendenciasFiscais.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Composicao;
using Kestro::Teste::CertificadosTeste;

namespace {

// Fakes for everything the processing unit asks of its surroundings, plus records of what it did.
// The lambdas handed out by Dependencias() capture this object's address, so a TModulo must stay
// in place and outlive the unit built on it. Because they read the fields when called, a test can
// flip a flag after the unit exists and the next call sees it.
struct TModulo {
    QStringList Log;
    QList<bool> Persistidos;
    bool REST = false;
    bool Emitir = true;
    bool Validacao = false;
    // Only a path at this point: nothing creates the folder here, so the backup code has to. One
    // test relies on that and puts a plain file at this very path to make the creation fail.
    QString PastaBackup = Teste::NovaPastaTemporaria() + QStringLiteral("/BACKUP_XML_VENDA");
    // The default returns a value-initialised result. ExecutarVenda goes through this field on
    // each call, so a test may assign its own function before or after asking for the
    // dependencies.
    std::function<TResultadoProcessamentoNFCe(const QString&, const QString&, bool)> Executar =
        [](const QString&, const QString&, bool) { return TResultadoProcessamentoNFCe{}; };

    TDependenciasProcessamentoNFCe Dependencias() {
        TDependenciasProcessamentoNFCe d;
        d.RecuperarVenda = [](const QString& id) {
            Vendas::TDadosVenda v;
            v.ID = id;
            // The sale "OUTRO" belongs to terminal 9 and any other id to terminal 3.
            // TerminalConfigurado below answers 3, so "OUTRO" is the one id that the terminal
            // check has to refuse.
            v.Terminal = id == QLatin1String("OUTRO") ? 9 : 3;
            return v;
        };
        d.TerminalConfigurado = [] { return 3; };
        d.OperadorAtual = [] { return 7; };
        d.ExecutarVenda = [this](const QString& v, const QString& t, bool c) { return Executar(v, t, c); };
        // The unit is told it already runs on the main thread, and work meant for that thread is
        // executed at once in the caller. That keeps the tests synchronous: no event loop has to
        // turn before a result can be checked.
        d.NaThreadPrincipal = [] { return true; };
        d.ExecutarNaThreadPrincipal = [](const std::function<void()>& f) { f(); };
        d.UsaREST = [this] { return REST; };
        d.EmitirCupomFiscal = [this] { return Emitir; };
        d.ModoNFCe = [] { return true; };
        d.ModoValidacaoLocal = [this] { return Validacao; };
        // Keeps each written value in order instead of just the last one. An empty list then means
        // that nothing was persisted, which a plain bool could not tell apart from a written
        // false.
        d.PersistirModoOffline = [this](bool v) { Persistidos << v; };
        d.PastaBackupXML = [this] { return PastaBackup; };
        d.RegistrarLogNFCe = [this](const QString& l) { Log << l; };
        return d;
    }
};

} // namespace

TEST(ProcessamentoNFCeComercial, ModoOfflinePeloCodigoDoTransporteNuncaPeloTexto) {
    // One row per transport failure: the two numeric codes, the address, whether REST integration
    // is on, whether the unit must end offline, and the refusal expected. A null Erro means the
    // call must return normally. Code 12029 appears twice, with REST off and on, to show that the
    // same failure switches to offline in the first case and raises in the second.
    struct {
        int Http, Interno;
        const char* Url;
        bool REST;
        bool Offline;
        const char* Erro;
    } casos[] = {
        {0, 12002, "https://sefaz/ws", false, true, nullptr},
        {0, 12029, "https://sefaz/ws", false, true, nullptr},
        {0, 12030, "https://sefaz/ws", false, true, nullptr},
        // A certificate fault whose address happens to hold "12002" is no time-out.
        {0, 12045, "https://sefaz/12002/TIMED OUT", false, false, nullptr},
        {500, 0, "https://sefaz/ws", false, false, nullptr},
        {0, 12029, "https://sefaz/ws", true, false,
         "ERRO TRANSMISSÃO: OCORREU ERRO DURANTE A TRANSMISSÃO DA NFC-E, HTTPERROR: 0, INTERNALERRO: 12029, URL: "
         "HTTPS://SEFAZ/WS"},
        {12175, 0, "https://sefaz/ws", false, false,
         "Sistema Operacional não suporta o protocolo TLS 1.2 exigido pela SEFAZ ou as configurações de conexão TLS "
         "não estão configuradas corretamente para NFC-e. \r\nPor favor verifique ou entre em contato com nosso "
         "suporte técnico."},
    };
    for (const auto& c : casos) {
        // A new module and unit for each row, since the offline state and the persisted values of
        // one row would otherwise carry over and make the next row's checks pass or fail for the
        // wrong reason.
        TModulo m;
        m.REST = c.REST;
        TProcessamentoNFCeComercial p(m.Dependencias());
        bool retentar = false, tratado = false;
        if (c.Erro)
            EXPECT_RECUSA(p.TratarErroTransmissao(c.Http, c.Interno, QString::fromLatin1(c.Url), retentar, tratado),
                          Exception, c.Erro);
        else
            p.TratarErroTransmissao(c.Http, c.Interno, QString::fromLatin1(c.Url), retentar, tratado);
        // State and persistence are checked together. For 12002 the unit must be offline and have
        // written exactly one true; for 12045 it must be online with an empty list, so even a
        // needless write of false would fail the row.
        EXPECT_EQ(p.NFCeModoOffLine(), c.Offline) << c.Interno << " " << c.Url;
        EXPECT_EQ(m.Persistidos, c.Offline ? QList<bool>{true} : QList<bool>{});
        EXPECT_FALSE(retentar);
    }
    // Outside fiscal emission the error is only marked handled.
    TModulo m;
    // Code 12029 would switch to offline if fiscal emission were on, as the table above shows.
    // With it off the call returns without raising, sets tratado and logs nothing.
    m.Emitir = false;
    TProcessamentoNFCeComercial p(m.Dependencias());
    bool retentar = false, tratado = false;
    p.TratarErroTransmissao(0, 12029, QString(), retentar, tratado);
    EXPECT_TRUE(tratado);
    EXPECT_TRUE(m.Log.isEmpty());
    // Offline is never entered with the REST integration, leaving it is.
    TModulo rest;
    rest.REST = true;
    TProcessamentoNFCeComercial r(rest.Dependencias());
    EXPECT_RECUSA(r.SetNFCeModoOffLine(true), Exception,
                  "Integração via Webservice não permite entrada em modo off-line de emissão de NFC-e");
    // The list ends up holding a single false, which proves two things at once: leaving offline is
    // persisted even with REST on, and the refused entry just before wrote nothing.
    r.SetNFCeModoOffLine(false);
    EXPECT_EQ(rest.Persistidos, QList<bool>{false});
}

// Drives the switch through a real component instead of calling the handler directly. Ligar
// connects the component's transmission errors to the unit, so it must come before Consultar. Port
// 1 of the local machine is used as an address where no server is expected, which makes the
// exchange fail at the connection stage.
TEST(ProcessamentoNFCeComercial, FalhaDeConexaoDoComponenteRealAcionaOffline) {
    TModulo m;
    TProcessamentoNFCeComercial p(m.Dependencias());
    TKacNFe nfe;
    Teste::ConfigurarComponenteNFCeTeste(nfe, QStringLiteral("https://127.0.0.1:1/ws/"), 2000);
    p.Ligar(nfe);
    try {
        nfe.Consultar(Teste::NFCeAssinada().Chave);
    } catch (const std::exception&) {
        // The exchange ends without an answer; what matters is the switch.
    }
    EXPECT_TRUE(p.NFCeModoOffLine());
    EXPECT_EQ(m.Persistidos, QList<bool>{true});
    EXPECT_TRUE(m.Log.contains(
        QStringLiteral("KacNFe1TransmitError: Entrando automaticamente em modo off-line por erros de conexão.")));

    // In the local validation mode the fiscal web service stays off.
    m.Validacao = true;
    // The same unit is used as above. Validation mode was turned on after it was built, and the
    // status handler still refuses, so the mode is consulted at the moment of the event and not
    // fixed at construction.
    EXPECT_RECUSA(p.TratarMudancaStatus(nfe), EInvalidOpException, "Webservice fiscal desativado na validacao local");

    // With the owner's flag the automatic switch lands there, and the unit reads it back.
    TModulo dono;
    // When ModoOffline and AlterarModoOffline are supplied, this variable is the single source of
    // truth. The lambdas hold it by reference, so it has to live as long as q.
    bool offlineDono = false;
    TDependenciasProcessamentoNFCe d = dono.Dependencias();
    d.ModoOffline = [&] { return offlineDono; };
    d.AlterarModoOffline = [&](bool v) { offlineDono = v; };
    TProcessamentoNFCeComercial q(std::move(d));
    TKacNFe outro;
    Teste::ConfigurarComponenteNFCeTeste(outro, QStringLiteral("https://127.0.0.1:1/ws/"), 2000);
    q.Ligar(outro);
    try {
        outro.Consultar(Teste::NFCeAssinada().Chave);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(offlineDono);
    EXPECT_TRUE(q.NFCeModoOffLine());
    // Changed behind the unit's back on purpose. If q kept a copy of the flag from the automatic
    // switch, the next check would still read true.
    offlineDono = false;
    EXPECT_FALSE(q.NFCeModoOffLine());
}

TEST(ProcessamentoNFCeComercial, BackupDoXMLAntesDaAssinaturaEFalhaSemOXMLNoLog) {
    TModulo m;
    TProcessamentoNFCeComercial p(m.Dependencias());
    TKacNFe nfe;
    Teste::ConfigurarComponenteNFCeTeste(nfe, QStringLiteral("https://127.0.0.1:1/ws/"), 2000);
    p.Ligar(nfe);
    Teste::TNFCeSimulada nota;
    nota.Numero = 77;
    nota.CpfDestinatario = QStringLiteral("12345678909");
    // The note is filled with a consumer CPF so that the second half of the test has a personal
    // value to look for in the log.
    Teste::PreencherNFCe(nfe.NotasFiscais().Add().NFe(), nota);
    nfe.NotasFiscais().Assinar();
    const NFe::TNFe& documento = nfe.NotasFiscais()[0].NFe();
    // The expected path is the backup folder, then year and month of issue, then the document's
    // Id. A note issued in June 2026 lands in 2026_06, in a file named after its Id with the
    // extension .XML. The month comes from the document's own issue date, not from the clock, so a
    // run at the turn of a month still finds it.
    const QString arquivo = m.PastaBackup + u'/' + documento.Ide.dEmi.toString(QStringLiteral("yyyy_MM")) + u'/' +
                            documento.infNFe.ID + QStringLiteral(".XML");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QByteArray copia = f.readAll();
    // The copy must be complete, closing tag and final newline included, and hold no signature,
    // while the component's XML checked below does have one. The pair of checks fixes the order:
    // backup first, signature second.
    EXPECT_TRUE(copia.endsWith("</NFe>\n"));
    EXPECT_TRUE(copia.contains("<infNFe"));
    EXPECT_FALSE(copia.contains("<Signature")); // written before signing
    EXPECT_TRUE(nfe.NotasFiscais()[0].XMLOriginal().contains(QStringLiteral("<Signature")));

    // The folder cannot be made: signing goes on, the log names key, path and
    // hash, never the XML with the consumer's CPF.
    TModulo falho;
    // A plain file now occupies the name the backup folder needs. Neither the folder nor its month
    // subfolder can be created under it, which forces the write to fail without depending on
    // permissions of the account running the tests.
    QFile bloqueio(falho.PastaBackup);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    TProcessamentoNFCeComercial q(falho.Dependencias());
    // The same component and note are signed again, this time linked to q, so the failure lands in
    // falho's log. The absence of an exception matters as much as the log entry: a failed backup
    // must not stop the signing.
    q.Ligar(nfe);
    nfe.NotasFiscais().Assinar();
    ASSERT_EQ(falho.Log.size(), 1);
    EXPECT_TRUE(falho.Log[0].startsWith(QStringLiteral("Erro ao gravar backup do XML: ")));
    // The Id is the prefix "NFe" followed by the 44-digit access key. Dropping three characters
    // leaves the key alone, so the check holds whether or not the log writes the prefix.
    EXPECT_TRUE(falho.Log[0].contains(documento.infNFe.ID.mid(3)));
    EXPECT_TRUE(falho.Log[0].contains(QStringLiteral("SHA-256 ")));
    EXPECT_FALSE(falho.Log[0].contains(QStringLiteral("12345678909")));
    EXPECT_FALSE(falho.Log[0].contains(QStringLiteral("<infNFe")));
}

TEST(ProcessamentoNFCeComercial, UmaEmissaoPorVezENoTerminalDaVenda) {
    TModulo m;
    // A pointer, because the function below has to call the unit that is built later from the same
    // module. It is assigned right after construction and before the first emission, the earliest
    // moment at which the function can run.
    TProcessamentoNFCeComercial* p = nullptr;
    QString segunda;
    QString trabalhador;
    // Runs inside the first emission and tries to start a second one for another sale. The refusal
    // is caught here so that the outer emission can still finish. If the guard worked per sale
    // instead of for the whole unit, V2 would be let in and segunda would stay empty.
    m.Executar = [&](const QString&, const QString& t, bool) {
        trabalhador = t;
        try {
            (void)p->ProcessarNFCeComercial(QStringLiteral("V2"), false, false);
        } catch (const EDocumentoFiscal& e) {
            segunda = e.Mensagem();
        }
        TResultadoProcessamentoNFCe r;
        r.Situacao = pnAutorizada;
        return r;
    };
    TProcessamentoNFCeComercial processamento(m.Dependencias());
    p = &processamento;
    // The outer call enters through the REST method and the inner one through the commercial
    // method, so the test also shows that both entries share the same guard.
    EXPECT_EQ(processamento.ProcessarNFCeREST(QStringLiteral("V1"), false).Situacao, pnAutorizada);
    EXPECT_EQ(segunda, QStringLiteral("Aguarde o processamento fiscal em andamento"));
    // The identifier handed to the worker has the length of a UUID written without braces: 32
    // hexadecimal digits and 4 hyphens.
    EXPECT_EQ(trabalhador.size(), 36);
    // The guard must be released once the emission returns. The refusals that follow depend on it:
    // a guard left set could answer them with the busy message instead of their own.
    EXPECT_FALSE(processamento.EmitindoComercial());
    EXPECT_RECUSA((void)processamento.ProcessarNFCeComercial(QStringLiteral("OUTRO"), false, false), EDocumentoFiscal,
                  "Emissao comercial pertence a outro terminal");
    EXPECT_RECUSA((void)processamento.ProcessarNFCeComercial(QStringLiteral("V3"), true, true), EDocumentoFiscal,
                  "Regularizacao fiscal indisponivel");
    // No emission is running now, yet the answer is the busy message again: sending offline notes
    // blocks a new emission just as another emission does.
    processamento.SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)processamento.ProcessarNFCeComercial(QStringLiteral("V4"), false, false), EDocumentoFiscal,
                  "Aguarde o processamento fiscal em andamento");
    // With the data module's flags: its offline sending holds the emission back too.
    TProcessamentoFiscalEmAndamento doModulo;
    TProcessamentoNFCeComercial compartilhado(m.Dependencias(), &doModulo);
    // Set after the unit was built. The unit received the address of doModulo, not its value, so
    // it sees the change; for the same reason doModulo is declared first and destroyed last.
    doModulo.EnvioOffline = true;
    EXPECT_RECUSA((void)compartilhado.ProcessarNFCeComercial(QStringLiteral("V5"), false, false), EDocumentoFiscal,
                  "Aguarde o processamento fiscal em andamento");
}

TEST(ConfiguracaoComponentesNFCe, FilaCopiaDoComercialComAgendadorParadoDuranteAConfiguracao) {
    TKacNFe comercial, fila;
    // The registry is given the addresses of two local objects. Both are taken out again further
    // down, before this test's variables are destroyed, or the registry would be left pointing at
    // dead objects for the tests that follow. The checks in between are EXPECT, not ASSERT, so a
    // failed one does not skip that step.
    TKacNFeCentral::RegistrarComercial(&comercial);
    TKacNFeCentral::RegistrarFila(&fila);
    // Callbacks and log lines go into the same list. That lets one comparison check the order
    // between them, for example that the scheduler stops before the configuring message is logged.
    QStringList passos;
    TModoOperacaoPDV modo = mopNaoFiscal;
    bool disponivel = false, semEmpresa = false;
    TDependenciasConfiguracaoNFe d;
    d.Comercial = &comercial;
    d.Fila = &fila;
    d.Modo = [&] { return modo; };
    d.DefinirModo = [&](TModoOperacaoPDV m) { modo = m; };
    d.DefinirConfiguracaoFiscalDisponivel = [&](bool v) { disponivel = v; };
    d.DescartarExecutorComercial = [&] { passos << QStringLiteral("executor"); };
    d.ProcessamentoFiscalAtivo = [] { return true; };
    d.PararProcessamentoFiscal = [&] { passos << QStringLiteral("parar"); };
    d.IniciarProcessamentoFiscal = [&] { passos << QStringLiteral("iniciar"); };
    d.ConfigurarDiretoriosFiscais = [&] { passos << QStringLiteral("pastas"); };
    const QString pasta = Teste::NovaPastaTemporaria();
    d.PastaArquivos = d.PastaSchemas = d.PastaTemporaria = [pasta] { return pasta; };
    d.PastaCertificados = [pasta] { return pasta + QStringLiteral("/CERTIFICADOS"); };
    d.ModoValidacaoLocal = [] { return false; };
    d.RegistrarLog = [&](const QString& l) { passos << l; };
    // An empty optional stands for a company row that could not be opened. When it is opened, the
    // reader answers an empty text for whatever column is asked, which is enough for the
    // configuration to go through.
    d.Terminal.AbrirEmpresa = [&]() -> std::optional<TLeitorColuna> {
        if (semEmpresa)
            return std::nullopt;
        return TLeitorColuna([](const QString&) { return QString(); });
    };
    // The destination UF is the single column with a value. It is checked later on the queue's
    // component, so the value read from the terminal's row has to reach that component as well.
    d.Terminal.AbrirConfiguracao = []() -> std::optional<TLeitorColuna> {
        return TLeitorColuna([](const QString& c) {
            return c == QLatin1String("NFE_WS_UF_DESTINO") ? QStringLiteral("MG") : QString();
        });
    };
    d.Terminal.ConsultarIBPT = []() -> std::optional<TLeitorColuna> { return std::nullopt; };
    d.Terminal.ConsultarWebservice = [] { return TOpcoesWebserviceNFCe{}; };
    d.Terminal.AbrirSegredo = [](const QString&, const QString& v) { return v; };
    ConfigurarNFe(d);
    // The order is the point. The executor is discarded and the scheduler stopped before the
    // components are touched, and the scheduler starts again as the last step, so the queue never
    // works with a half-configured component.
    EXPECT_EQ(passos, (QStringList{QStringLiteral("executor"), QStringLiteral("parar"),
                                   QStringLiteral("Configurando KacNFe para NFC-e"), QStringLiteral("pastas"),
                                   QStringLiteral("iniciar")}));
    EXPECT_EQ(modo, mopNaoFiscal); // the non-fiscal mode stays
    EXPECT_TRUE(disponivel);
    EXPECT_EQ(fila.Configuracoes().WebServices().UF(), QStringLiteral("MG"));
    // The certificate named by its serial number is looked for in the terminal's folder by both.
    EXPECT_EQ(comercial.Configuracoes().Certificados().PastaPFX(), pasta + QStringLiteral("/CERTIFICADOS"));
    EXPECT_EQ(fila.Configuracoes().Certificados().PastaPFX(), pasta + QStringLiteral("/CERTIFICADOS"));
    EXPECT_EQ(&TKacNFeCentral::Obter(), &comercial);

    // The list is cleared so that the later search for "iniciar" looks at this run alone, and the
    // mode is set to NFC-e so that its change to not configured can be seen. A failure has to
    // leave the terminal without a usable fiscal configuration, not with the one from the first
    // run.
    passos.clear();
    modo = mopNFCe;
    semEmpresa = true;
    EXPECT_RECUSA(ConfigurarNFe(d), Exception, "Dados da empresa não foram configurados, impossível continuar!");
    EXPECT_EQ(modo, mopNaoConfigurado);
    EXPECT_FALSE(disponivel);
    EXPECT_FALSE(passos.contains(QStringLiteral("iniciar"))); // the scheduler stays stopped
    TKacNFeCentral::Desregistrar(&comercial);
    TKacNFeCentral::Desregistrar(&fila);

    QString normalizada;
    // A mask has 13 positions. This one is 2, three C, five P, three T and D, which gives 1 + 3 +
    // 5 + 3 + 1 = 13 once the outer spaces are dropped, and it comes back in upper case.
    EXPECT_TRUE(ValidarMascaraEtiqueta(QStringLiteral(" 2cccppppptttd "), normalizada));
    EXPECT_EQ(normalizada, QStringLiteral("2CCCPPPPPTTTD"));
    EXPECT_TRUE(ValidarMascaraEtiqueta(QString(), normalizada));
    // Two ways to be wrong. This mask has 13 characters but its P and T groups are split in two;
    // the next has whole groups but just two T, so 12 characters. An empty mask, tested before, is
    // accepted.
    EXPECT_FALSE(ValidarMascaraEtiqueta(QStringLiteral("2CCCPPTTPPTTD"), normalizada));
    EXPECT_FALSE(ValidarMascaraEtiqueta(QStringLiteral("2CCCPPPPPTTD"), normalizada));
    // With neither an own mask nor a usable second value, a blank counting as empty, the default
    // applies: 2, four C, seven T and D, again 13 positions.
    EXPECT_EQ(MascaraEtiquetaBalanca(QString(), QStringLiteral(" ")), QStringLiteral("2CCCCTTTTTTTD"));
}

TEST(ConfiguracaoComponentesNFCe, DANFEDaLinhaDoTerminal) {
    Impressao::TLayoutsDANFE layouts;
    Impressao::PrepararLayoutsDANFE(layouts, nullptr);
    // The terminal's data arrive in two forms: this structure with values already typed, such as
    // margins, and the row below read column by column as text. The checks on the chosen layout
    // cover fields from both.
    TDependenciasConfiguracaoTerminalNFCe::TDANFE lido;
    lido.ChaveTributos = QStringLiteral("A1B2C3");
    lido.FonteTributos = QStringLiteral("IBPT");
    lido.MargemTopo = 3;
    lido.MargemEsquerda = 2.5;
    QHash<QString, QString> linha{{QStringLiteral("IMPRESSORA"), QString::fromUtf8(ImpressoraEscPosDireta)},
                                  {QStringLiteral("IMP_UMA_LINHA"), QStringLiteral("S")},
                                  {QStringLiteral("IMP_QRCODE_LATERAL"), QStringLiteral("s")},
                                  {QStringLiteral("APP_EMAIL"), QStringLiteral("loja@exemplo.com.br")}};
    // Holds linha by reference, so changing the printer in the table later is seen by the next
    // call without building a new reader.
    const TLeitorColuna leitor = [&](const QString& c) { return linha.value(c); };
    const QString pdf = Teste::NovaPastaTemporaria();

    // The address returned is compared with the members of layouts, so the test checks which
    // prepared layout was chosen and not merely one with equal settings. The lateral QR code
    // column holds a lower-case "s" and must still count as yes.
    Impressao::TKacNFeDANFCEClass* escolhido =
        &Impressao::EscolherDANFE(layouts, ConfiguracaoDANFEDoTerminal(lido, leitor, false, false, pdf), nullptr);
    EXPECT_EQ(escolhido, layouts.EscPos.get());
    EXPECT_EQ(escolhido->Sistema, QStringLiteral("KESTRO FRENTE DE CAIXA"));
    EXPECT_EQ(escolhido->ChaveTributos, QStringLiteral("A1B2C3"));
    EXPECT_EQ(escolhido->FonteTributos, QStringLiteral("IBPT"));
    EXPECT_EQ(escolhido->MargemSuperior, 3);
    EXPECT_EQ(escolhido->MargemEsquerda, 2.5);
    EXPECT_TRUE(escolhido->ImprimeQRCodeLateral);

    // A system printer: the graphic layout the printing settings choose, A4 without the lateral QR code.
    linha[QStringLiteral("IMPRESSORA")] = QStringLiteral("HP LaserJet");
    escolhido = &Impressao::EscolherDANFE(layouts, ConfiguracaoDANFEDoTerminal(lido, leitor, false, true, pdf), nullptr);
    EXPECT_EQ(escolhido, layouts.GraficoA4.get());
    EXPECT_EQ(escolhido->Impressora, QStringLiteral("HP LaserJet"));
    EXPECT_EQ(escolhido->Email, QStringLiteral("loja@exemplo.com.br"));
    // The row still says "s" for the lateral QR code. The A4 layout turns it off regardless, so
    // the value on the layout is not a plain copy of the column.
    EXPECT_FALSE(escolhido->ImprimeQRCodeLateral);
    // In the local validation mode the receipt printer's layout, whatever the row says.
    escolhido = &Impressao::EscolherDANFE(layouts, ConfiguracaoDANFEDoTerminal(lido, leitor, true, true, pdf), nullptr);
    EXPECT_EQ(escolhido, layouts.EscPos.get());
}

TEST(VerificacoesFiscaisVenda, ConfiguracaoComTerminalEAmbienteECertificadoReal) {
    const Teste::TBancoTeste banco = Teste::TBancoTeste::Novo(Teste::ModeloEsquema());
    TKacNFe nfe;
    Teste::ConfigurarComponenteNFCeTeste(nfe, QStringLiteral("https://127.0.0.1:1/ws/"), 2000);
    // The clock the checks use. Moving this variable lets the test bring the certificate close to
    // its end without needing a second certificate.
    QDateTime agora = QDateTime::currentDateTime();
    bool fiscal = true;
    TDependenciasVerificacoesFiscais d;
    d.CriarConexao = [&] { return std::make_shared<BancoDados::TConexao>(banco.Conectar()); };
    d.Componente = [&]() -> TKacNFe& { return nfe; };
    d.Agora = [&] { return agora; };
    d.Terminal = [] { return 3; };
    d.ModoNFCe = [&] { return fiscal; };
    d.ModoValidacaoLocal = [] { return false; };
    d.CNPJEstabelecimento = [] { return QStringLiteral("11222333000181"); };
    // The company's CNPJ is given here with punctuation, while CNPJEstabelecimento returns bare
    // digits. The empty list of pending items below shows that the two count as the same number.
    d.LerEmitente = [] {
        TEmitenteNFCe e;
        e.CNPJ = QStringLiteral("11.222.333/0001-81");
        e.UF = QStringLiteral("MG");
        return e;
    };
    d.ArquivoExiste = [](const QString& f) { return QFile::exists(f); };
    d.Confirmar = [](const QString&) { return true; };
    d.ExisteNCM = [](const QString&) { return true; };
    TVerificacoesFiscaisVenda v(d);
    EXPECT_EQ(v.PendenciasConfiguracaoNFCe(), QString());
    const QDateTime validade = v.LerVencimentoCertificadoNFCe();
    ASSERT_TRUE(validade.isValid());
    EXPECT_GT(v.GetDiasVencimentoCertificadoDigital(), 30);
    // 20 × 3600 = 72000 seconds before the end, so the certificate is still valid but has less
    // than a full day left. Both checks must already refuse, each with its own exception type: one
    // for the sale, one for opening it.
    agora = validade.addSecs(-20 * 3600);
    EXPECT_THROW(v.ValidarCertificadoVendaNFCe(), Vendas::EVenda);
    EXPECT_THROW(v.ValidarCertificadoNaAberturaVenda(), EInvalidOpException);
    fiscal = false;
    // The largest 32-bit signed integer, meaning that no expiry applies. Returning zero or a
    // negative number here would make a non-fiscal terminal look as if its certificate had run
    // out.
    EXPECT_EQ(v.GetDiasVencimentoCertificadoDigital(), 2147483647);
    v.ValidarCertificadoNaAberturaVenda(); // outside NFC-e mode nothing is read
    fiscal = true;
    // Mode and clock are put back first, so that the CSC emptied next is the one thing missing and
    // the message can be compared word for word.
    agora = QDateTime::currentDateTime();
    nfe.Configuracoes().Geral().SetCSC(QString());
    EXPECT_EQ(v.PendenciasConfiguracaoNFCe(),
              QStringLiteral("Terminal 3, NFC-e em homologação. Falta o CSC ou seu identificador. Peça ao responsável "
                             "fiscal para preencher os dois campos do ambiente em uso na seção NFC-e em /CONFIG."));
    // The component's UF (SP) is not the company's (MG).
    Vendas::TDadosVenda venda;
    EXPECT_RECUSA(v.ValidarTotalFiscalDaVenda(venda), Vendas::EVenda,
                  "Terminal 3. A UF da NFC-e (SP) diverge da UF da empresa (MG). Confira a UF na seção NFC-e e o "
                  "endereço na seção Empresa em /CONFIG.");
}

TEST(VerificacoesFiscaisVenda, CapturaDoItemComAdRemDoGLPDaTabelaDeCombustiveis) {
    const Teste::TBancoTeste banco = Teste::TBancoTeste::Novo(Teste::ModeloEsquema());
    auto comercial = std::make_shared<BancoDados::TConexao>(banco.Conectar());
    // Each statement is committed in its own transaction. An uncommitted insert would be invisible
    // to a reader on another connection or transaction, and the capture would then work without
    // the row.
    const auto sql = [&](const QString& texto) {
        BancoDados::TTransacao tx = comercial->IniciarTransacao();
        tx.Executar(texto);
        tx.Confirmar();
    };
    // Bottled LPG already taxed (CST 61), with the unit and percentages the NFC-e needs.
    sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, CFOP, CEST, ALIQUOTA_VALOR, PIS_CST, "
                       "COFINS_CST, CPRODANP, TRIB_UNID, TRIB_QT, GAS_PGLP, GAS_PGNN, GAS_PGNI, GAS_VPART) values (1, "
                       "'GAS P13', '061', '27111910', 5656, '0601100', 0, '04', '04', 210203001, 'KG', 13, 100, 0, 0, "
                       "6.5)"));
    TKacNFe nfe;
    TDependenciasVerificacoesFiscais d;
    d.CriarConexao = [&] { return std::make_shared<BancoDados::TConexao>(banco.Conectar()); };
    d.Componente = [&]() -> TKacNFe& { return nfe; };
    d.Agora = [] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)); };
    d.Terminal = [] { return 3; };
    d.ModoNFCe = [] { return true; };
    d.ModoValidacaoLocal = [] { return false; };
    d.CNPJEstabelecimento = [] { return QStringLiteral("11222333000181"); };
    d.LerEmitente = [] { return TEmitenteNFCe{}; };
    d.ArquivoExiste = [](const QString&) { return true; };
    d.Confirmar = [](const QString&) { return true; };
    d.ExisteNCM = [](const QString&) { return true; };
    {
        // Built while ConexaoComercial and the product lookups are still unset. The capture has to
        // refuse with a clear message in that state instead of calling an empty function, which
        // would throw std::bad_function_call.
        TVerificacoesFiscaisVenda semCadastro(d);
        EXPECT_RECUSA((void)semCadastro.CapturarFiscalVenda(1, QString(), false), EInvalidOpException,
                      "Captura fiscal do item indisponivel nesta versao");
    }
    d.ConexaoComercial = [&]() -> BancoDados::TConexao& { return *comercial; };
    d.CFOP = [] { return TConfiguracaoCFOP{}; };
    d.UF = [] { return QStringLiteral("SP"); };
    d.ConsultarCEST = [](const QString&) { return QString(); };
    d.DescreverANP = [](int anp) { return anp == 210203001 ? QStringLiteral("GLP") : QString(); };
    TVerificacoesFiscaisVenda v(d);
    // No rate registered for the fuel: none in the snapshot.
    EXPECT_EQ(v.CapturarFiscalVenda(1, QString(), false).AdRemICMS, Currency());
    // Inserted after v has already captured this product once. The second capture on the same
    // object must find the rate, so the earlier zero may not be remembered.
    sql(QStringLiteral("insert into TB_COMBUSTIVEIS_MONOFASICA (CPRODANP, ADREMICMS) values (210203001, 1.4139)"));
    const TProdutoFiscalNFCe p = v.CapturarFiscalVenda(1, QString(), false);
    // Compared as an exact value with four decimals: a rate rounded to cents, 1.41, would fail.
    EXPECT_EQ(p.AdRemICMS, Currency::Parse(QStringLiteral("1.4139")));
    EXPECT_EQ(p.DescricaoANP, QStringLiteral("GLP"));
    EXPECT_EQ(p.UFConsumo, QStringLiteral("SP"));
    // The product row stores the CFOP as a number, 5656, and the snapshot carries it as text.
    EXPECT_EQ(p.CFOP, QStringLiteral("5656"));
}

TEST(EmissaoFiscalPDV, TransportesSimuladosSoNoServidorLocalDaFixture) {
    const QString pasta = Teste::NovaPastaTemporaria() + QStringLiteral("/.codex-build/validation");
    QDir().mkpath(pasta);
    const auto conexao = std::make_shared<BancoDados::TConexao>(
        Teste::TBancoTeste::NovoEm(pasta + QStringLiteral("/validacao.fdb"), Teste::ModeloEsquema()).Conectar());
    TKacNFe nfe;
    // Just a path placed beside the database; no such file is created here. The simulated
    // transports are tied to the folder and database of the validation run, so the two are kept
    // together.
    const QString executavel = pasta + QStringLiteral("/Kestro_VevUvu");
    // Outside the validation mode: the gateway over the component, with the
    // regularisation ports the emission of a sale asks it for.
    const auto gateway = CriarGatewayNFCePDV(conexao, nfe, executavel);
    // Each cast asks whether the one gateway object also offers another interface. A null result
    // would mean that the emission could not void a number or cancel by substitution through it.
    EXPECT_NE(std::dynamic_pointer_cast<IGatewayInutilizacaoNFCe>(gateway), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IPrepararInutilizacaoNFCe>(gateway), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IGatewayCancelamentoSubstituicao>(gateway), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IPrepararCancelamentoSubstituicao>(gateway), nullptr);
    // Environment variables belong to the whole process. They are removed again right after the
    // refusal, since tests running later in the same program would otherwise find themselves in
    // validation mode.
    qputenv("PDV_VALIDACAO_LOCAL", "1");
    qputenv("PDV_VALIDACAO_TRANSPORTES", "1");
    // The embedded engine attaches in-process: no loopback server, no simulation.
    EXPECT_RECUSA((void)CriarGatewayNFCePDV(conexao, nfe, executavel), EInvalidOpException,
                  "Transporte simulado exige conexao loopback");
    qunsetenv("PDV_VALIDACAO_TRANSPORTES");
    qunsetenv("PDV_VALIDACAO_LOCAL");
    // A SiTef payment goes to its confirmed transaction; any other electronic means is not in this build.
    Vendas::TPagamentoVenda tef;
    // The payment carries nothing but its means, so it has no approved transaction behind it. The
    // refusal shows that card data are not made up from an incomplete payment.
    tef.Meio = Vendas::TMeioPagamentoVenda::mpSiTef;
    EXPECT_RECUSA((void)DadosCartaoEmissaoPDV(false, QStringLiteral("V1"), tef), Vendas::EVenda,
                  "Dados fiscais SiTef exigem pagamento aprovado da venda");
    Vendas::TPagamentoVenda outro;
    outro.Meio = Vendas::TMeioPagamentoVenda::mpOutros;
    EXPECT_RECUSA((void)DadosCartaoEmissaoPDV(false, QStringLiteral("V1"), outro), EInvalidOpException,
                  "Dados fiscais do cartao TEF indisponivel nesta versao");
}

namespace {

// A store whose database is the synthetic fixture beside the program in its
// validation folder, reached through the loopback server.
class VendaValidacaoTransportes : public Vendas::Teste::FixtureVenda {
protected:
    // Also decides FPasta, which SetUp needs for the certificate and the tests need for the
    // scenario. The folder must exist before the database file can be created in it.
    Teste::TBancoTeste CriarBanco() override {
        FPasta = Teste::NovaPastaTemporaria() + QStringLiteral("/loja/.codex-build/validation");
        QDir().mkpath(FPasta);
        return Teste::TBancoTeste::NovoEm(FPasta + QStringLiteral("/validacao.fdb"), Teste::ModeloEsquema());
    }
    // Same database file, but reached through the test server instead of the embedded engine. The
    // simulated transports demand a loopback connection, as the test above shows by being refused
    // without one.
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    void SetUp() override {
        FixtureVenda::SetUp();
        // A new identifier for each test. It is written to the validation row here and again into
        // the scenario file by the test, which ties a scenario to the database it was made for.
        FExecucao = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Sql(QStringLiteral("insert into TB_PDV_VALIDACAO (REGISTRO, TIPO, ID_EXECUCAO) values (1, 'SINTETICO', :I)"),
            {{"I", FExecucao}});
        Sql(QStringLiteral("update or insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (1, '11222333000181', "
                           "'MG') matching (ID_EMPRESA)"));
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'H'"));
        QFile::copy(CertificadosTeste().EmpresaPfx, FPasta + QStringLiteral("/certificado-validacao.pfx"));
        FAgora = QDateTime::currentDateTime().addSecs(-60);
    }
    // Runs even when an ASSERT ended the test early, so the variables set in the test body cannot
    // leak into the next test. The base class comes last because it owns what SetUp built first.
    void TearDown() override {
        qunsetenv("PDV_VALIDACAO_TRANSPORTES");
        qunsetenv("PDV_VALIDACAO_LOCAL");
        qunsetenv("PDV_VALIDACAO_SENHA_CERTIFICADO");
        FixtureVenda::TearDown();
    }

    // Reads the transport log, one JSON object per line, and returns the channel names in the
    // order of use. If the log does not exist the list is empty, so a comparison with the expected
    // channels fails instead of passing unnoticed.
    QStringList Canais() const {
        QFile f(FPasta + QStringLiteral("/transportes-validacao.log"));
        QStringList canais;
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd())
                canais << QJsonDocument::fromJson(f.readLine()).object().value(QStringLiteral("canal")).toString();
        return canais;
    }

    QString FPasta, FExecucao;
};

} // namespace

TEST_F(VendaValidacaoTransportes, VendaConcluidaAutorizadaPeloCenarioSemRede) {
    // Written and closed before the emission is created, so its content is on disk when it is
    // read. Each channel has a list of outcomes; here one preparation and one authorisation,
    // matching the two entries expected in the log at the end.
    QFile cenario(FPasta + QStringLiteral("/transportes-validacao.json"));
    ASSERT_TRUE(cenario.open(QIODevice::WriteOnly));
    cenario.write(QJsonDocument(QJsonObject{{QStringLiteral("execucao"), FExecucao},
                                            {QStringLiteral("caso"), QStringLiteral("venda-1")},
                                            {QStringLiteral("fiscal_preparar"), QJsonArray{QStringLiteral("PREPARAR")}},
                                            {QStringLiteral("fiscal_transmitir"),
                                             QJsonArray{QStringLiteral("AUTORIZAR")}}})
                      .toJson());
    cenario.close();
    const QString id = QStringLiteral("VENDA-VALIDACAO");
    // The sale follows its fixed path: open, add the item, start payments, pay, conclude. Two
    // units at 5.00 make 10.00, which the cash payment covers exactly. Every command gets an
    // identifier of its own, made from a prefix and the sale's id.
    FLoja.Servico->Abrir(id, QStringLiteral("AB-") + id, Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
    FLoja.Servico->AdicionarItem(id, QStringLiteral("IT-") + id, Teste::ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
    FLoja.Servico->IniciarPagamentos(id, QStringLiteral("INI-") + id);
    PagarDinheiro(*FLoja.Servico, id, QStringLiteral("PG-") + id, "10.00");
    (void)FLoja.Servico->Concluir(id, QStringLiteral("FIM-") + id, false);

    // Nobody answers at the component's address: the scenario decides alone.
    TKacNFe nfe;
    Teste::ConfigurarComponenteNFCeTeste(nfe, QStringLiteral("https://127.0.0.1:1/ws/"), 1000, NFe::tzSistema,
                                         Teste::PastaSchemas());
    nfe.Configuracoes().WebServices().SetUF(QStringLiteral("MG"));
    nfe.Configuracoes().WebServices().Params = Teste::TabelaServicosCom({
        QStringLiteral("[NFCe_MG_H]"),
        QStringLiteral("NfeAutorizacao_4.00=https://127.0.0.1:1/ws/NFeAutorizacao4"),
        QStringLiteral("NfeConsultaProtocolo_4.00=https://127.0.0.1:1/ws/NFeConsultaProtocolo4"),
    });
    // Called after the UF and the service table are in place, because the section wanted is the
    // one for MG in homologation. The UF was set by hand for this: the company row of this fixture
    // is in MG.
    nfe.LerParamsIni(false);
    const auto contexto = [] {
        return TContextoEmissaoVenda::ParaPDV(Teste::EmitenteNFCeTeste(true), QStringLiteral("1.0.0"), false, 1, 0);
    };
    const QString executavel = FPasta + QStringLiteral("/Kestro_VevUvu");
    qputenv("PDV_VALIDACAO_LOCAL", "1");
    qputenv("PDV_VALIDACAO_TRANSPORTES", "1");
    qputenv("PDV_VALIDACAO_SENHA_CERTIFICADO", CertificadosTeste().Senha);
    // The variables above must be set first: whether the transports are simulated is decided from
    // them while the emission and its gateway are being built.
    const auto emissao = CriarEmissaoVendaPDV(FLoja.Conexao, FLoja.Servico, nfe, contexto, executavel);
    const TResultadoProcessamentoNFCe r = emissao->Executar(id, NovoIdentificadorFiscal());
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    // The protocol given by the scenario has to agree in three places: the result returned, the
    // sale's receipt row and the authorised XML kept with the document. A mismatch would mean that
    // a step stored something other than what was answered.
    EXPECT_EQ(r.Protocolo, QStringLiteral("131000000000001"));
    EXPECT_EQ(Valor(QStringLiteral("select DFE_PROTOCOLO from TB_CUPOM")).ComoTexto(), r.Protocolo);
    EXPECT_TRUE(Valor(QStringLiteral("select XML_AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO"))
                    .ComoTexto()
                    .contains(QStringLiteral("<nProt>131000000000001</nProt>")));
    // Exactly two uses, in this order. A query or a second transmission would add a line and fail
    // the check.
    EXPECT_EQ(Canais(), (QStringList{QStringLiteral("fiscal_preparar"), QStringLiteral("fiscal_transmitir")}));
}

namespace {

// The stand-in for the receipt printer: records what it printed and runs a
// hook while "printing" (where the operator's next action may come in).
class TImpressoraRegistro final : public IImpressoraNFCe {
public:
    QStringList Impressos;
    std::function<void()> AoImprimir;
    // Accepts nothing but XML carrying the authorisation protocol. This printer therefore suits
    // tests of authorised notes; an offline note, which has no protocol yet, needs the other
    // printer below.
    void Validar(const TDocumentoImpressaoNFCe& d) override {
        if (!d.XML.contains(QStringLiteral("<protNFe")))
            throw EImpressaoNFCe(QStringLiteral("XML sem protocolo"));
    }
    // The hook runs before the sale is recorded, so whatever it tries happens while the print is
    // still unfinished. If the hook threw, the sale would not be listed as printed.
    void Imprimir(const TDocumentoImpressaoNFCe& d) override {
        if (AoImprimir)
            AoImprimir();
        Impressos << d.Venda;
    }
};

// A receipt printer that can be switched off: the job then fails as the
// printer's own exception does, after nothing came out.
class TImpressoraLigavel final : public IImpressoraNFCe {
public:
    bool Ligada = true;
    QStringList Impressos;
    // Accepts any document, because the offline DANFE is printed before the authority has given a
    // protocol.
    void Validar(const TDocumentoImpressaoNFCe&) override {}
    void Imprimir(const TDocumentoImpressaoNFCe& d) override {
        if (!Ligada) throw EImpressaoNFCe(QStringLiteral("Impressora Desligada"));
        Impressos << d.Venda;
    }
};

// Sales run against one simulator that is started once for the whole suite. Since it outlives each
// test, the programmed answers and the note numbers need care: Emissao clears the former and moves
// the latter forward.
class ImpressaoComercial : public Vendas::Teste::FixtureVenda {
protected:
    static void SetUpTestSuite() { FSefaz = new Teste::TSimuladorSefaz(); }
    static void TearDownTestSuite() {
        delete FSefaz;
        FSefaz = nullptr;
    }
    // The emission step the terminal builds, over a component at the simulator.
    std::unique_ptr<TEmissaoVendaFireDAC> Emissao(TKacNFe& nfe, int tempoLimiteMs) {
        FAgora = QDateTime::currentDateTime().addSecs(-60);
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
        // Cuts the simulator's address after its last slash, so that an address ending in
        // /ws/Servico becomes one ending in /ws/. The component gets the base to which service
        // names are added.
        Teste::ConfigurarComponenteNFCeTeste(nfe, FSefaz->Url().left(FSefaz->Url().lastIndexOf(u'/') + 1),
                                             tempoLimiteMs, NFe::tzSistema, Teste::PastaSchemas());
        // The simulator remembers every number it saw: each run starts further on.
        const int ultimo = int(QDateTime::currentSecsSinceEpoch() % 100000) * 10 + 5 * FExecucoes++;
        // Worked example for the last number used: if the seconds modulo 100000 give 12345, the
        // first run starts after 123450 and a second run in the same second after 123455. Each run
        // thus has five numbers before it could meet the next one's. The value is captured by
        // copy, since the function is called after this method has returned.
        return CriarEmissaoVendaPDV(
            FLoja.Conexao, FLoja.Servico, nfe,
            [ultimo] {
                return TContextoEmissaoVenda::ParaPDV(Teste::EmitenteNFCeTeste(), QStringLiteral("1.0.0"), false, 1,
                                                      ultimo);
            },
            QStringLiteral("/opt/pdv/Kestro_VevUvu"));
    }
    // The module's processing over the emission step and that printer, the
    // print store on a connection of its own.
    TDependenciasProcessamentoNFCe Dependencias(TModulo& m, TEmissaoVendaFireDAC& emissao,
                                                std::shared_ptr<IImpressoraNFCe> impressora) {
        // Starts from the fakes of TModulo and replaces those that must be real here. The emission
        // is captured by reference and the module by address, so both have to outlive the
        // processing unit; the tests declare them before it.
        TDependenciasProcessamentoNFCe d = m.Dependencias();
        d.RecuperarVenda = [this](const QString& v) { return FLoja.Servico->Recuperar(v); };
        d.ExecutarVenda = [&emissao](const QString& v, const QString& t, bool c) { return emissao.Executar(v, t, c); };
        // Opens a new connection per store. The store shares ownership of it, so the connection
        // stays open as long as the store needs it and closes with it.
        d.CriarArmazenamentoImpressao = [this] {
            auto c = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
            c->Abrir();
            return std::make_shared<TImpressaoNFCeFireDAC>(c);
        };
        d.CriarImpressora = [impressora] { return impressora; };
        d.InterfaceFiscalDisponivel = [] { return true; };
        return d;
    }
    // A fiscal sale of one item paid in cash, concluded.
    void Concluir(const QString& venda, const char* valor) {
        // One unit at valor, paid with exactly valor, so there is no change to give. The
        // identifiers derive from the sale's id, so sales concluded in the same database must have
        // different ids.
        FLoja.Servico->Abrir(venda, QStringLiteral("AB-") + venda, Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        FLoja.Servico->AdicionarItem(venda, QStringLiteral("IT-") + venda,
                                     Teste::ItemVendaNFCe(QStringLiteral("1"), "1", valor));
        FLoja.Servico->IniciarPagamentos(venda, QStringLiteral("INI-") + venda);
        PagarDinheiro(*FLoja.Servico, venda, QStringLiteral("PG-") + venda, valor);
        (void)FLoja.Servico->Concluir(venda, QStringLiteral("FIM-") + venda, false);
    }

    static inline Teste::TSimuladorSefaz* FSefaz = nullptr;
    // Counts across the tests of the suite and is never reset, which keeps the number ranges of
    // runs started in the same second apart.
    static inline int FExecucoes = 0;
};

} // namespace

TEST_F(ImpressaoComercial, ImpressaoEEmissaoSeExcluemEOTimerImprimeOPendente) {
    TKacNFe nfe;
    const auto emissao = Emissao(nfe, 3000);
    auto impressora = std::make_shared<TImpressoraRegistro>();
    QString selecionada;
    int avisos = 0;
    TModulo m;
    TDependenciasProcessamentoNFCe d = Dependencias(m, *emissao, impressora);
    d.VendaSelecionada = [&] { return selecionada; };
    d.AtualizarAvisoFiscal = [&] { ++avisos; };
    TProcessamentoNFCeComercial p(d);

    const QString venda = QStringLiteral("VENDA-IMPRESSAO");
    Concluir(venda, "7.50");
    // The authorisation alone prints nothing. It leaves a print job pending, which the timer below
    // picks up; the empty printer after the first tick shows this.
    const TResultadoProcessamentoNFCe r = p.ProcessarNFCeComercial(venda, false, false);
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();

    // While a sale is selected on the window the timer leaves the print alone.
    QList<bool> timer;
    const auto ativar = [&](bool ativo) { timer << ativo; };
    selecionada = venda;
    // Nothing printed and no entry in the timer list: the tick gives up before it even stops the
    // timer, so the next tick can try again by itself.
    p.TimerImpressaoComercial(ativar);
    EXPECT_TRUE(impressora->Impressos.isEmpty());
    EXPECT_TRUE(timer.isEmpty());

    // During the print the operator's emission and another print wait.
    QString emissaoDurante, impressaoDurante;
    // Both attempts are made on the same unit from inside the print. They are caught here so that
    // the print itself can finish. The two entries report the same message through different
    // exception types, EDocumentoFiscal for the emission and EImpressaoNFCe for the print.
    impressora->AoImprimir = [&] {
        try {
            (void)p.ProcessarNFCeComercial(venda, true, false);
        } catch (const EDocumentoFiscal& e) {
            emissaoDurante = e.Mensagem();
        }
        try {
            p.ImprimirNFCeComercial(venda, true);
        } catch (const EImpressaoNFCe& e) {
            impressaoDurante = e.Mensagem();
        }
    };
    selecionada.clear();
    p.TimerImpressaoComercial(ativar);
    EXPECT_EQ(impressora->Impressos, QStringList{venda});
    EXPECT_EQ(emissaoDurante, QStringLiteral("Aguarde o processamento fiscal em andamento"));
    EXPECT_EQ(impressaoDurante, QStringLiteral("Aguarde o processamento fiscal em andamento"));
    // The timer is switched off before the print and on again afterwards, so that a tick arriving
    // during a slow print cannot start another one. The single notice counted below covers both
    // ticks so far: the skipped one raised none.
    EXPECT_EQ(timer, (QList<bool>{false, true}));
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(p.EmitindoComercial());

    // Confirmed: nothing is pending any more; a reprint is the operator's.
    impressora->AoImprimir = nullptr;
    // Two ticks and still one print. The job was confirmed by the first print, so the timer no
    // longer finds it, while the explicit call below prints again.
    p.TimerImpressaoComercial(ativar);
    p.TimerImpressaoComercial(ativar);
    EXPECT_EQ(impressora->Impressos.size(), 1);
    p.ImprimirNFCeComercial(venda, true);
    EXPECT_EQ(impressora->Impressos.size(), 2);
    // No legacy correction store in this build: logged once, never raised by the timer.
    EXPECT_EQ(m.Log.count(QStringLiteral("Impressao da correcao legada indisponivel nesta versao")), 1);
    // Sending offline notes holds back a print as well, even one the operator asks for.
    p.SetEnviandoOffLine(true);
    EXPECT_RECUSA(p.ImprimirNFCeComercial(venda, true), EImpressaoNFCe, "Aguarde o processamento fiscal em andamento");
    EXPECT_RECUSA(p.ImprimirCorrecaoLegada(QStringLiteral("C-1"), false), EImpressaoNFCe,
                  "Impressao da correcao legada indisponivel nesta versao");
}

TEST_F(ImpressaoComercial, SubstitutaAutorizadaComOriginalAutorizadoPedeCancelamentoPorSubstituicao) {
    TKacNFe nfe;
    // The limit of 2000 ms has to stay below the delay of 4000 programmed further down. With a
    // longer limit the answer would arrive in time and the sale would simply be authorised, never
    // reaching the offline path under test.
    const auto emissao = Emissao(nfe, 2000);
    const QString venda = QStringLiteral("VENDA-PAR");
    Concluir(venda, "4.00");

    // The authority takes the send but its answer comes too late, and the
    // query finds no one: the sale ends offline.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("atraso-4000")});
    // The query after the time-out is cut off too. Without an answer to either request the fate of
    // the first note stays unknown, and that is what makes an offline substitute necessary.
    FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("fechar")});
    ASSERT_EQ(emissao->Executar(venda, NovoIdentificadorFiscal()).Situacao, pnContingenciaPreparada);
    // Reads one column of one of the sale's two documents. TP_EMISSAO 1 is the normal note and 9
    // its offline substitute, so the filter must name one of them for a single row to come back.
    const auto documento = [this](const char* filtro, const char* coluna) {
        return Valor(QStringLiteral("select D.%1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                    "P.ID = D.ID_PENDENCIA where P.ID_VENDA = 'VENDA-PAR' and %2")
                         .arg(QLatin1String(coluna), QLatin1String(filtro)))
            .ComoTexto();
    };
    const QString original = documento("D.TP_EMISSAO = 1", "ID");
    // The offline DANFE was printed and confirmed; the row is due again.
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = current_timestamp, "
                       "IMPRESSAO_OFFLINE_CONF_EM = current_timestamp where TP_EMISSAO = 9"));
    // Puts the next run one second in the past. The emission leaves a row alone until its time has
    // come, and the test would otherwise have to wait for the real interval.
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to "
                       "current_timestamp)"));

    // Back online: the substitute is authorised and the original turns out authorised too.
    FSefaz->Comando(QStringLiteral("limpar-programacao"));
    EXPECT_EQ(emissao->Executar(venda, NovoIdentificadorFiscal()).Mensagem,
              QStringLiteral("Substituta autorizada. Nota original aguardando consulta."));
    // The next run queries the original.
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to "
                       "current_timestamp)"));
    // The pair is settled one step per run: the first sends the substitute, this one queries the
    // original and prepares its cancellation. Each step is stored before the next begins.
    EXPECT_EQ(emissao->Executar(venda, NovoIdentificadorFiscal()).Mensagem,
              QStringLiteral("Cancelamento preparado. Aguardando envio automatico."));
    // Both notes are authorised at this point, which is the double authorisation to be undone. The
    // original keeps that state because its cancellation event has been prepared but not yet sent.
    EXPECT_EQ(documento("D.TP_EMISSAO = 9", "ESTADO"), QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(documento("D.TP_EMISSAO = 1", "ESTADO"), QStringLiteral("AUTORIZADO"));
    // The duplicate authorisation is to be cancelled by substitution, its event prepared.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CANCEL_SUBST"), QStringLiteral("ID_DOCUMENTO = :D"), {{"D", original}}), 1);
    EXPECT_TRUE(Valor(QStringLiteral("select XML_PREPARADO from TB_PDV_CANCEL_SUBST")).ComoTexto().contains(
        QStringLiteral("<tpEvento>110112</tpEvento>")));
}

TEST_F(ImpressaoComercial, DanfeOfflineIncertoSegueSoDepoisDaReimpressaoConfirmada) {
    TKacNFe nfe;
    const auto emissao = Emissao(nfe, 3000);
    auto impressora = std::make_shared<TImpressoraLigavel>();
    TModulo m;
    TDependenciasProcessamentoNFCe d = Dependencias(m, *emissao, impressora);
    // No sale selected on the window, so the timer is free to print. With one selected it would
    // leave the job alone and the printer's failure would never happen.
    d.VendaSelecionada = [] { return QString(); };
    TProcessamentoNFCeComercial p(d);
    const auto ativar = [](bool) {};
    const auto documento = [this](const QString& venda, const char* coluna) {
        return Valor(QStringLiteral("select D.%1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                    "P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V and D.TP_EMISSAO = 9")
                         .arg(QLatin1String(coluna)),
                     {{"V", venda}})
            .ComoTexto();
    };

    // The authority pauses: the sale goes on offline.
    const QString venda = QStringLiteral("VENDA-IMPRESSAO-INCERTA");
    Concluir(venda, "6.00");
    // Status 108 says that the service is paused. Unlike a lost answer it is a reply, yet the sale
    // ends the same way, with an offline note prepared.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("108")});
    ASSERT_EQ(p.ProcessarNFCeComercial(venda, false, false).Situacao, pnContingenciaPreparada);
    const QString chave = documento(venda, "CHAVE");
    // An ASSERT because the key is used later to count requests. With an empty key the expected
    // count of zero would prove nothing.
    ASSERT_EQ(chave.size(), 44);

    // The printer is off: the DANFE is uncertain and never printed again by itself.
    impressora->Ligada = false;
    // The tick with the printer off leaves the job as INCERTA. After a failed print nobody can
    // tell from the program whether paper came out, so the second tick, with the printer on, must
    // not repeat it and risk a duplicate.
    p.TimerImpressaoComercial(ativar);
    impressora->Ligada = true;
    p.TimerImpressaoComercial(ativar);
    EXPECT_TRUE(impressora->Impressos.isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO")).ComoTexto(),
              QStringLiteral("INCERTA"));
    // The till names it and counts the sale.
    {
        // A separate connection, as another part of the till would have. It sees committed data
        // only, so the uncertain print must really have been stored.
        BancoDados::TConexao caixa(ParametrosBanco());
        caixa.Abrir();
        EXPECT_EQ(TextoEmissaoSegundoPlano(LerEstadoEmissaoSegundoPlano(caixa, venda)).Texto,
                  QStringLiteral("Confira a impressao do DANFE na manutencao da NFC-e."));
        EXPECT_EQ(ContarPendenciasFilaTerminal(caixa, Vendas::Teste::Terminal), 1);
    }
    // Nor is the offline NFC-e sent while its print is unconfirmed.
    for (int rodada = 0; rodada < 2; ++rodada) {
        // The row is made due before each of the two attempts. Time is then no reason to hold the
        // note back, and the zero requests counted below can be put down to the unconfirmed print.
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
        (void)p.ProcessarNFCeComercial(venda, false, false);
    }
    // Counts by the offline note's own key. The request that was answered with 108 belonged to the
    // original note, which has a different key, and so does not appear here.
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 0);

    // The operator's reprint confirms the offline print; the queue then sends it.
    p.ImprimirNFCeComercial(venda, true);
    EXPECT_EQ(impressora->Impressos, QStringList{venda});
    TResultadoProcessamentoNFCe r;
    // Settling the pair may take several runs, so up to four are allowed and the loop stops as
    // soon as the offline note is authorised. The last result is kept for the failure message.
    for (int rodada = 0; rodada < 4 && documento(venda, "ESTADO") != u"AUTORIZADO"; ++rodada) {
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
        r = p.ProcessarNFCeComercial(venda, false, false);
    }
    EXPECT_EQ(documento(venda, "ESTADO"), QStringLiteral("AUTORIZADO")) << r.Mensagem.toStdString();
    // Exactly one transmission over all the rounds, so repeated runs did not send the same note
    // twice.
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 1);
    // Within the legal deadline of an offline NFC-e (24 hours from its issue).
    EXPECT_LT(Valor(QStringLiteral("select datediff(hour from D.EMISSAO to current_timestamp) from "
                                   "TB_PDV_FISCAL_DOCUMENTO D where D.CHAVE = :K"),
                    {{"K", chave}})
                  .ComoInteiro(),
              24);
}
