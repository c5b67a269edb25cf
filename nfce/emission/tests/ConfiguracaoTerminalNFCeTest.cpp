// The terminal's NFC-e set-up on a real NF-e component and the checks before
// a sale, with an injected clock and the test company's real certificate.
#include <gtest/gtest.h>

#include <QFile>

#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;
using Kestro::Teste::CertificadosTeste;

namespace {

// The reference instant of the certificate tests; their clocks are set by an offset from it, and
// the expected texts spell out its date and time.
const QDateTime Validade(QDate(2026, 12, 21), QTime(10, 0));

// A clock that stands still: the time is captured by value, so repeated readings agree. A test in
// which time passes during the call has to supply its own closure.
TRelogio Em(const QDateTime& agora) {
    return [agora] { return agora; };
}
// An invalid date passed here stands for a certificate that is not available.
TLeitorValidadeCertificado Vence(const QDateTime& v) {
    return [v] { return v; };
}

// A column missing from the map reads as an empty text, as the reader type requires. The map is
// copied, so later changes to the original do not reach a reader already made.
TLeitorColuna Linha(const QMap<QString, QString>& colunas) {
    return [colunas](const QString& nome) { return colunas.value(nome); };
}

// Stands in for the terminal's database rows and records what the set-up hands out. The closures
// hold a pointer to this object, so it must outlive them and stay in place; a change to Colunas or
// SemEmpresa takes effect at the next configuration.
struct TTerminal {
    QMap<QString, QString> Colunas;
    QStringList Segredos; // the columns handed to AbrirSegredo
    TDependenciasConfiguracaoTerminalNFCe::TDANFE Danfe;
    bool SemEmpresa = false;

    // ConfigurarPosPrinter and ConfigurarKacPAFNFCe stay unset. Calling an empty std::function
    // throws, so the set-up has to test them before it runs them.
    TDependenciasConfiguracaoTerminalNFCe Dependencias() {
        TDependenciasConfiguracaoTerminalNFCe d;
        d.AbrirEmpresa = [this]() -> std::optional<TLeitorColuna> {
            if (SemEmpresa)
                return std::nullopt;
            return Linha({{QStringLiteral("CNPJ"), QStringLiteral("11222333000181")}});
        };
        d.AbrirConfiguracao = [this]() -> std::optional<TLeitorColuna> { return Linha(Colunas); };
        d.ConsultarIBPT = []() -> std::optional<TLeitorColuna> { return std::nullopt; };
        d.ConsultarWebservice = [] { return TOpcoesWebserviceNFCe{}; };
        d.ConfigurarDANFE = [this](const TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe,
                                   const TLeitorColuna&) { Danfe = danfe; };
        d.AbrirSegredo = [this](const QString& coluna, const QString& gravado) {
            Segredos << coluna;
            // Cutting four characters would damage a value that was not protected, so a plain
            // column sent here by mistake would show in the component.
            return gravado.mid(4); // "enc:" + value stands for the protected form
        };
        return d;
    }
};

} // namespace

TEST(CertificadoNFCe, BloqueioAvisoEPainelPeloRelogio) {
    // Valid until 10:00 tomorrow: blocked from 10:00 today, asked from 15
    // days before, expired at 10:00 tomorrow.
    struct {
        QDateTime Agora;
        bool Aviso, Bloqueio;
    } casos[] = {
        {Validade.addSecs(-360 * 3600 - 1), false, false},
        {Validade.addSecs(-360 * 3600), true, false},
        {Validade.addSecs(-24 * 3600 - 1), true, false},
        {Validade.addSecs(-24 * 3600), false, true},
    };
    // The rows sit on each limit and one second before it. 360 hours before 21/12 10:00 is 06/12
    // 10:00, where the warning begins; at 24 hours before, the block replaces the warning, so the
    // two texts are not filled together.
    for (const auto& c : casos) {
        const TAvisoCertificado a = AvisoVencimentoCertificado(Em(c.Agora), Vence(Validade));
        EXPECT_EQ(!a.Aviso.isEmpty(), c.Aviso) << c.Agora.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(!a.Bloqueio.isEmpty(), c.Bloqueio) << c.Agora.toString(Qt::ISODate).toStdString();
    }
    // The start of the block quoted in the text is the validity less 24 hours.
    EXPECT_EQ(AvisoVencimentoCertificado(Em(Validade.addSecs(-24 * 3600)), Vence(Validade)).Bloqueio,
              QStringLiteral("As vendas estão bloqueadas desde 20/12/2026 10:00:00. Falta 1 dia ou menos para o "
                             "certificado digital vencer em 21/12/2026 10:00:00. Selecione um certificado atualizado "
                             "na seção NFC-e em /CONFIG."));
    // The very instant of the validity already counts as expired, and the text changes from a
    // block in advance to an expired certificate.
    EXPECT_EQ(AvisoVencimentoCertificado(Em(Validade), Vence(Validade)).Bloqueio,
              QStringLiteral("O certificado digital venceu em 21/12/2026 10:00:00. Peça a renovação e selecione o "
                             "certificado válido na seção NFC-e em /CONFIG."));
    // An exception from the reader does not escape: it becomes a block, since a certificate that
    // cannot be read cannot be shown to be valid.
    EXPECT_EQ(AvisoVencimentoCertificado(Em(Validade), []() -> QDateTime { throw Exception(QStringLiteral("x")); })
                  .Bloqueio.left(50),
              QStringLiteral("Não foi possível acessar o certificado digital. Co"));
    EXPECT_EQ(AvisoVencimentoCertificado(Em(Validade), Vence({})).Bloqueio.left(40),
              QStringLiteral("O certificado digital está ausente ou se"));

    EXPECT_EQ(DiasAteVencimento(Validade, Validade), 0);
    // A started day counts as a whole one, so 60 seconds left give 1 and 0 is kept for an expired
    // certificate.
    EXPECT_EQ(DiasAteVencimento(Validade, Validade.addSecs(-60)), 1);
    // The panel shows at exactly 30 days left and stays hidden at 31.
    EXPECT_TRUE(AvisarVencimentoCertificado(DiasAteVencimento(Validade, Validade.addDays(-30))));
    EXPECT_FALSE(AvisarVencimentoCertificado(DiasAteVencimento(Validade, Validade.addDays(-31))));
}

TEST(CertificadoNFCe, AberturaDaVendaPerguntaRecusaEReavalia) {
    int perguntas = 0;
    const auto sim = [&](const QString&) {
        ++perguntas;
        return true;
    };
    ValidarCertificadoNaAberturaDaVenda(Em(Validade.addDays(-20)), Vence(Validade), sim);
    EXPECT_EQ(perguntas, 0);
    // Ten days left is within the 15 days of the warning. The check made after the answer finds
    // the same warning and does not ask again, so the count is 1.
    ValidarCertificadoNaAberturaDaVenda(Em(Validade.addDays(-10)), Vence(Validade), sim);
    EXPECT_EQ(perguntas, 1);
    EXPECT_RECUSA(ValidarCertificadoNaAberturaDaVenda(Em(Validade.addDays(-10)), Vence(Validade),
                                                      [](const QString&) { return false; }),
                  EAbort, "A abertura da venda foi cancelada pelo operador.");
    try {
        // With 20 hours left the block is raised before any question, which is why the count below
        // is still 1.
        ValidarCertificadoNaAberturaDaVenda(Em(Validade.addSecs(-20 * 3600)), Vence(Validade), sim);
        ADD_FAILURE() << "sem bloqueio";
    } catch (const EInvalidOpException& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("As vendas estão bloqueadas desde")));
    }
    EXPECT_EQ(perguntas, 1);
    // The operator answered just as the block began: the answer does not let the sale through.
    QDateTime agora = Validade.addSecs(-24 * 3600 - 5);
    // The clock is captured by reference and moves while the question is open: it starts 5 seconds
    // before the block and the answer takes 10, so the second check finds the block in force.
    EXPECT_THROW(ValidarCertificadoNaAberturaDaVenda(
                     [&] { return agora; }, Vence(Validade),
                     [&](const QString&) {
                         agora = agora.addSecs(10);
                         return true;
                     }),
                 EInvalidOpException);
}

TEST(PendenciasNFCe, SerieCSCSchemasECertificadoNaOrdem) {
    const auto existe = [](const QString& f) { return QFile::exists(f); };
    const QString schemas = Teste::PastaSchemas(QStringLiteral("PL_009_V4"));
    // The clock stands 40 days before Validade, clear of both the warning and the block, so a
    // certificate valid until then reports nothing. One that ended at 41 days before is already a
    // day past.
    const auto pendencia = [&](int serie, bool csc, const QString& pasta, const QDateTime& validade) {
        return PendenciaConfiguracaoNFCe(false, {serie, csc, pasta}, Em(Validade.addDays(-40)), existe,
                                         Vence(validade));
    };
    // Both ends of the series range, 999 and 0, are accepted.
    EXPECT_EQ(pendencia(999, true, schemas, Validade), QString());
    EXPECT_EQ(pendencia(0, true, schemas, Validade), QString());
    EXPECT_EQ(pendencia(1000, true, schemas, Validade),
              QStringLiteral("A série da NFC-e (1000) está fora do intervalo de 0 a 999. Confira o número deste "
                             "terminal na seção Caixa e venda em /CONFIG."));
    // These rows carry several problems at once, and the message shows which check comes first:
    // series, then CSC, then schema files, then certificate.
    EXPECT_TRUE(pendencia(-1, false, {}, {}).startsWith(QStringLiteral("A série da NFC-e (-1)")));
    EXPECT_TRUE(pendencia(1, false, {}, {}).startsWith(QStringLiteral("Falta o CSC")));
    EXPECT_TRUE(pendencia(1, true, {}, {}).startsWith(QStringLiteral("Os arquivos de validação")));
    // A folder that exists but holds no schema files is reported like a missing path.
    EXPECT_TRUE(pendencia(1, true, Teste::NovaPastaTemporaria(), {}).startsWith(QStringLiteral("Os arquivos")));
    EXPECT_TRUE(pendencia(1, true, schemas, Validade.addDays(-41)).startsWith(QStringLiteral("O certificado digital "
                                                                                             "venceu em")));
    // Validation mode returns before any check counts, even with a bad series, no CSC and no
    // certificate.
    EXPECT_EQ(PendenciaConfiguracaoNFCe(true, {1000, false, {}}, Em(Validade), existe, Vence({})), QString());

    // The company's UF is compared without outer blanks and without regard to case.
    EXPECT_EQ(PendenciaUFNFCe(false, QStringLiteral(" sp "), QStringLiteral("SP")), QString());
    // An empty company UF is a divergence, not a reason to skip the check.
    EXPECT_EQ(PendenciaUFNFCe(false, QString(), QStringLiteral("SP")),
              QStringLiteral("A UF da NFC-e (SP) diverge da UF da empresa (). Confira a UF na seção NFC-e e o "
                             "endereço na seção Empresa em /CONFIG."));
    EXPECT_FALSE(PendenciaUFNFCe(false, QStringLiteral("MG"), QStringLiteral("SP")).isEmpty());
    EXPECT_EQ(PendenciaUFNFCe(true, QStringLiteral("MG"), QStringLiteral("SP")), QString());
}

TEST(ConfiguracaoTerminalNFCe, ComponenteDaLinhaDoTerminalECopiaParaAFila) {
    const auto& cert = CertificadosTeste();
    TTerminal t;
    t.Colunas = {{QStringLiteral("NFE_TOKEN_ID"), QStringLiteral("000001")},
                 {QStringLiteral("NFE_TOKEN_NUMERO"), QStringLiteral("enc:0123456789ABCDEF")},
                 {QStringLiteral("NFE_CERTIFICADO_NUMERO"), cert.EmpresaSerie},
                 {QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("enc:") + QString::fromLatin1(cert.Senha)},
                 {QStringLiteral("NFE_WS_UF_DESTINO"), QStringLiteral("MG")},
                 {QStringLiteral("NFE_WS_TIPO_AMBIENTE"), QStringLiteral("p")},
                 {QStringLiteral("IMPRESSORA"), QString::fromUtf8(ImpressoraEscPosDireta)},
                 {QStringLiteral("IMP_MARGEM_TOPO"), QStringLiteral("2.5")}};
    TKacNFe nfe;
    const QString pasta = Teste::NovaPastaTemporaria();
    ConfigurarTerminalNFCe(nfe, pasta, pasta + QStringLiteral("/tmp"), Teste::PastaSchemas(QStringLiteral("PL_009_V4")),
                           t.Dependencias(), false);
    // A reference into the component, so the checks after each later configuration read the
    // current settings.
    TConfiguracoesNFe& c = nfe.Configuracoes();
    EXPECT_EQ(c.WebServices().Ambiente, NFe::taHomologacao); // lower-case "p" is not production
    EXPECT_EQ(c.WebServices().UF(), QStringLiteral("MG"));
    EXPECT_EQ(c.WebServices().TimeZoneConf.ModoDeteccao, NFe::tzPCN);
    EXPECT_EQ(c.WebServices().TimeOut(), 60000);
    EXPECT_EQ(c.Geral().ModeloDF(), NFe::moNFCe);
    EXPECT_EQ(c.Geral().CSC(), QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(c.Certificados().Senha(), cert.Senha);
    // The proxy password is the third secret column but is absent from the row, and it does not
    // appear here: a secret with nothing stored is not handed to be opened.
    EXPECT_EQ(t.Segredos, (QStringList{QStringLiteral("NFE_TOKEN_NUMERO"), QStringLiteral("NFE_CERTIFICADO_SENHA")}));
    EXPECT_TRUE(t.Danfe.EscPos);
    // The margin text is read with a point as the decimal separator.
    EXPECT_EQ(t.Danfe.MargemTopo, 2.5);
    EXPECT_EQ(t.Danfe.ChaveTributos, QString()); // an empty IBPT table is no error

    t.Colunas[QStringLiteral("NFE_WS_TIPO_AMBIENTE")] = QStringLiteral("P");
    t.Colunas[QStringLiteral("IMPRESSORA")] = QStringLiteral("Balcao");
    // The same component is configured again over its earlier settings. The folder given for the
    // schemas has no schema files, and the set-up does not raise for that; the configuration check
    // reports it.
    ConfigurarTerminalNFCe(nfe, pasta, pasta, pasta, t.Dependencias(), false);
    EXPECT_EQ(c.WebServices().Ambiente, NFe::taProducao);
    EXPECT_FALSE(t.Danfe.EscPos);
    ConfigurarTerminalNFCe(nfe, pasta, pasta, pasta, t.Dependencias(), true);
    EXPECT_TRUE(t.Danfe.EscPos); // validation mode prints on the receipt printer's file

    // The queue's copy opens the certificate chosen by serial number among the
    // password-protected files of the certificates folder, as the terminal does.
    const QString certificados = Teste::NovaPastaTemporaria(QStringLiteral("CERTIFICADOS"));
    // The file name says nothing of the serial number, so the certificate can be found only by
    // opening the file with the password.
    ASSERT_TRUE(QFile::copy(cert.EmpresaPfx, certificados + QStringLiteral("/loja.pfx")));
    // The queue's component learns of this folder through the copy, so it has to be set before the
    // copy is made.
    c.Certificados().SetPastaPFX(certificados);
    TKacNFe fila;
    CopiarConfiguracaoNFe(fila, nfe);
    EXPECT_EQ(fila.Configuracoes().WebServices().UF(), QStringLiteral("MG"));
    EXPECT_EQ(fila.Configuracoes().WebServices().TimeZoneConf.ModoDeteccao, NFe::tzPCN);
    EXPECT_EQ(fila.Configuracoes().Certificados().NumeroSerie(), cert.EmpresaSerie);
    EXPECT_EQ(fila.Configuracoes().Certificados().Senha(), cert.Senha);
    // Loading succeeds only if folder, serial number and password all reached the copy.
    EXPECT_NO_THROW(fila.SSL().CarregarCertificado());
    EXPECT_EQ(fila.SSL().CertNumeroSerie(), cert.EmpresaSerie);

    t.SemEmpresa = true;
    EXPECT_RECUSA(ConfigurarTerminalNFCe(nfe, pasta, pasta, pasta, t.Dependencias(), false), Exception,
                  "Dados da empresa não foram configurados, impossível continuar!");
}

TEST(ModoOfflineNFCe, IntegracaoRESTNuncaEntraOffline) {
    QStringList log;
    bool modo = false;
    QList<bool> aplicados;
    const auto aplicar = [&](bool v) { aplicados << v; };
    const auto registrar = [&](const QString& s) { log << s; };
    // The refusal comes before the setter runs and before the flag changes, as the next two checks
    // show.
    EXPECT_RECUSA(AlterarModoOffline(true, true, modo, aplicar, registrar), Exception,
                  "Integração via Webservice não permite entrada em modo off-line de emissão de NFC-e");
    EXPECT_FALSE(modo);
    EXPECT_TRUE(aplicados.isEmpty());
    // Leaving offline mode is allowed under the REST integration, and the setter runs even though
    // the flag was already false.
    AlterarModoOffline(true, false, modo, aplicar, registrar);
    AlterarModoOffline(false, true, modo, aplicar, registrar);
    EXPECT_TRUE(modo);
    EXPECT_EQ(aplicados, (QList<bool>{false, true}));
    // The first entry is the one logged by the refused attempt, so the comparison starts at the
    // second.
    EXPECT_EQ(log.mid(1), (QStringList{QStringLiteral("SAINDO DO MODO OFF-LINE"),
                                       QStringLiteral("ENTRANDO NO MODO OFF-LINE")}));
    // A single pending document forbids the switch while NFC-e is enabled; when it is disabled,
    // pending documents do not count.
    EXPECT_FALSE(PermiteAlternarModoOffline(true, 1));
    EXPECT_TRUE(PermiteAlternarModoOffline(false, 1));
    // When several conditions hold, the REST integration wins over the forced offline mode, and
    // that one over the manual switch.
    EXPECT_EQ(IndicadorModoEmissao(true, true, true), 1);
    EXPECT_EQ(IndicadorModoEmissao(false, true, true), 2);
    EXPECT_EQ(IndicadorModoEmissao(false, false, true), 3);
    EXPECT_EQ(IndicadorModoEmissao(false, false, false), 0);
    // Without direct communication the configured port is ignored and the printer's name is used.
    EXPECT_EQ(PortaImpressora(false, QStringLiteral("/dev/usb/lp0"), QStringLiteral("Balcao")),
              QStringLiteral("RAW:Balcao"));
    EXPECT_EQ(PortaImpressaoValidacao(QStringLiteral("/opt/pdv")), QStringLiteral("FILE:/opt/pdv/impressao-validacao.txt"));
}
