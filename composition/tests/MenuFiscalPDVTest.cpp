// The fiscal files through the real program and its checkout window: a
// dialog's F2 refused outside NFC-e mode; in an NFC-e terminal the fiscal menu with the
// application's identification, a partial stock chosen through the
// checkout's product search and the register file signed with the
// installation's EAD key beside its signed complementary XML; and
// "Geração Ato Cotepe ICMS 35/05" writing the signed SpeedDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <thread>

#include "checkout/TelaPrincipal.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "fiscal_files/ArquivoSC2026.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "fiscal_files/PosicaoEstoqueSC.h"
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"
#include "fiscal_files/telas/TelaMenuFiscalNFCe.h"
#include "fiscal_files/telas/TelaProvaDiaPagamento.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Notificacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/nfce/SslTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using Kestro::Mensagens::TfrmMensagemVCL;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::Clicar;
using Kestro::Mensagens::Teste::JanelaVisivel;
using Kestro::Mensagens::Teste::ResponderMensagem;
using Kestro::Mensagens::Teste::Tecla;
using Kestro::Mensagens::Teste::TextoMensagem;

namespace {

void Executar(TProgramaTeste& t, const QString& sql) {
    BancoDados::TConexao c = t.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql);
    tx.Confirmar();
}

// Outside tools as the independent check, run in `pasta`.
Fiscal::Teste::TResultadoProcesso Shell(const QString& comando, const QString& pasta) {
    return Fiscal::Teste::Executar(QStringLiteral("bash"),
                                   {QStringLiteral("-c"), QStringLiteral("cd '%1' && ").arg(pasta) + comando});
}

// The generated-file dialog, closed with "Voltar" once its file is read.
void LerDialogoArquivo(QString* descricao, QString* arquivo) {
    AoAbrir<Fiscal::TFrmDlgGeracaoArquivo>([=](Fiscal::TFrmDlgGeracaoArquivo* d) {
        *descricao = d->Descricao();
        *arquivo = d->PathArquivo();
        Clicar(d, "btnCancelar");
    });
}

// The program over the demonstration shop, its window shown, with this
// installation's EAD key installed; the public key beside it.
struct TProgramaFiscal {
    TProgramaTeste T;
    std::unique_ptr<TProgramaPDV> Programa;
    Apresentacao::TFrmKestroVevUVU* Tela = nullptr;
    QString PastaChave = NovaPastaTemporaria(QStringLiteral("ead-menu-fiscal"));
    QStringList Gerados;
    // A window nobody answers would hold the test: name it and close it.
    QTimer Vigia;

    void Iniciar(TOpcoesProgramaPDV opcoes) {
        QObject::connect(&Vigia, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isModal()) {
                    ADD_FAILURE() << "janela sem resposta: " << w->metaObject()->className() << " "
                                  << w->windowTitle().toStdString() << " "
                                  << Kestro::Mensagens::Teste::TextoMensagem(w).toStdString();
                    w->hide();
                }
        });
        Vigia.start(15000);
        const auto chave = Shell(QStringLiteral("openssl genrsa -traditional -out origem.pem 1024 2>/dev/null && "
                                                "openssl rsa -in origem.pem -pubout -out pub.pem 2>/dev/null"),
                                 PastaChave);
        ASSERT_EQ(chave.Codigo, 0) << chave.Saida.constData();
        Configuracao::TConfigFile& config = *T.Config.Config;
        Fiscal::InstalarChaveAssinaturaEAD(QDir(PastaChave).filePath(QStringLiteral("origem.pem")), config,
                                           QFileInfo(config.FileName()).absolutePath());
        Programa = std::make_unique<TProgramaPDV>(std::move(opcoes));
        ASSERT_TRUE(Programa->Iniciar()) << T.Erros.join(u'\n').toStdString();
        Tela = Programa->Modulos().Tela;
        ASSERT_NE(Tela, nullptr);
        ASSERT_TRUE(MostrarJanelaIniciada(*Tela));
    }
    // The EAD line verified with openssl against the installed key.
    QByteArray VerificarEAD(const QString& arquivo) {
        Gerados << arquivo;
        const QString copia = QDir(PastaChave).filePath(QStringLiteral("arquivo"));
        QFile::remove(copia);
        if (!QFile::copy(arquivo, copia)) return "copia falhou";
        return Shell(QStringLiteral("tail -c256 arquivo | xxd -r -p > s; head -c -259 arquivo > b; "
                                    "openssl dgst -md5 -verify pub.pem -signature s b"),
                     PastaChave)
            .Saida.trimmed();
    }
    // The files land in the program's own ARQUIVOS folder: none is left there.
    ~TProgramaFiscal() {
        for (const QString& a : Gerados) {
            QFile::remove(a);
            QFile::remove(a + QStringLiteral(".xml"));
        }
    }
};

} // namespace

TEST(MenuFiscalPDV, ForaDoModoNFCeOF2RecusaEOLivroFiscalDoDFSaiAssinado) {
    TProgramaFiscal p;
    ASSERT_NO_FATAL_FAILURE(p.Iniciar(p.T.Opcoes()));

    // "Ferramentas": the fiscal book of today, confirmed, shown, noticed. In
    // the dialog, F2 asks for the fiscal menu, which the demonstration shop's
    // non-fiscal terminal refuses.
    QString descricao, arquivo, recusa;
    bool abriu = false;
    AoAbrir<Fiscal::TFrmSpedDFGeracao>([&](Fiscal::TFrmSpedDFGeracao* d) {
        abriu = true;
        ResponderMensagem(QStringLiteral("Configure o modo"), &recusa);
        Tecla(d, Qt::Key_F2);
        ResponderMensagem(QStringLiteral("Deseja realmente gerar"));
        LerDialogoArquivo(&descricao, &arquivo);
        Clicar(d, "btnConfirmar");
    });
    p.Tela->Acao(QStringLiteral("actCotepe3505"))->trigger();
    ASSERT_TRUE(abriu);
    EXPECT_TRUE(recusa.contains(QStringLiteral("Configure o modo do PDV antes de abrir o menu fiscal.")))
        << recusa.toStdString();
    EXPECT_EQ(JanelaVisivel<Fiscal::TFrmMenuFiscalNFCe>(), nullptr);
    EXPECT_EQ(descricao, QStringLiteral("Ato COTEPE/ICMS 35/05"));
    EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(QStringLiteral("SpeedDF_"))) << arquivo.toStdString();
    EXPECT_EQ(QFileInfo(arquivo).absolutePath() + u'/', Infraestrutura::DiretorioArquivosPDV());
    EXPECT_EQ(p.VerificarEAD(arquivo), QByteArray("Verified OK"));
    const QStringList linhas = QString::fromLatin1(Fiscal::Teste::LerArquivo(arquivo)).split(QStringLiteral("\r\n"));
    ASSERT_GT(linhas.size(), 2);
    EXPECT_TRUE(linhas.first().startsWith(QStringLiteral("|0000|"))) << linhas.first().toStdString();
    EXPECT_TRUE(linhas.first().contains(QStringLiteral("|11222333000181|"))) << linhas.first().toStdString();
    auto* aviso = JanelaVisivel<Mensagens::TfrmNotificacaoVCL>();
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->Chave(), QStringLiteral("PDV-EXPORTACAO-COTEPE"));
}

TEST(MenuFiscalPDV, F2DoTerminalNFCeGravaOsRegistrosDoEstoqueEscolhidoNaBusca) {
    TProgramaFiscal p;
    Executar(p.T, QStringLiteral("update TB_ECF_CONFIGURACAO set APP_TIPO = 'NFCE' where ID_CONFIGURACAO = 1"));
    Executar(p.T, QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = '110042490114', CRT = 3"));
    TOpcoesProgramaPDV opcoes = p.T.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(p.T.Config.Config.get());
    // The terminal's component with the shop's certificate; no SEFAZ is reached.
    opcoes.ServicosPDV.ConfigurarNFe = [](TDtmPDV& pdv) {
        ConfigurarComponenteNFCeTeste(pdv.KacNFe(), QStringLiteral("https://127.0.0.1:1/ws/"), 1000);
        pdv.ConfigurarKacPAFNFCe();
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(p.Iniciar(std::move(opcoes)));
    ASSERT_TRUE(p.Programa->Modulos().PDV->IsNFCE());

    QStringList identificacao, escolhidos;
    QString descricao, arquivo, resultado;
    bool abriu = false;
    AoAbrir<Fiscal::TFrmMenuFiscalNFCe>([&](Fiscal::TFrmMenuFiscalNFCe* menu) {
        abriu = true;
        for (int i = 0; i < menu->lstIdentificacao->count(); ++i)
            identificacao << menu->lstIdentificacao->item(i)->text();
        menu->lstRotas->setCurrentRow(1);
        menu->pgcEstoque->setCurrentIndex(1);
        // The checkout's own product search answers the partial stock.
        AoAbrir<Vendas::TFrmProdutoBusca>([](Vendas::TFrmProdutoBusca* busca) {
            QTest::keyClicks(busca->edtDescricaoProduto, QStringLiteral("FEIJAO"));
            QElapsedTimer relogio;
            relogio.start();
            while (busca->Linhas().isEmpty() && relogio.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            busca->gridProduto->selectRow(0);
            Clicar(busca, "btnConfirmar");
        });
        menu->btnIncluirProduto->click();
        QAbstractItemModel* estoque = menu->grdEstoqueParcial->model();
        for (int i = 0; estoque && i < estoque->rowCount(); ++i)
            escolhidos << estoque->index(i, 1).data().toString();
        LerDialogoArquivo(&descricao, &arquivo);
        ResponderMensagem(QStringLiteral("Exportacao fiscal"), &resultado);
        menu->btnGravarRegistros->click();
        menu->btnVoltar->click();
    });
    p.Tela->Acao(QStringLiteral("actMenuFiscal"))->trigger();
    ASSERT_TRUE(abriu);
    ASSERT_EQ(identificacao.size(), 15);
    EXPECT_EQ(identificacao.value(1), QStringLiteral("CNPJ...........: 99999999000191"));
    EXPECT_EQ(escolhidos, QStringList{QStringLiteral("FEIJAO CARIOCA 1KG")});
    EXPECT_EQ(descricao, QStringLiteral("Registros do PAF-NFC-e"));
    EXPECT_TRUE(resultado.contains(QStringLiteral("Sucessos: 2"))) << resultado.toStdString();
    ASSERT_TRUE(QFileInfo(arquivo).fileName().startsWith(QStringLiteral("RegistrosPAFNFCe_"))) << arquivo.toStdString();
    EXPECT_EQ(p.VerificarEAD(arquivo), QByteArray("Verified OK"));

    // U1 of the shop, one E2 for the one product chosen, the XML beside it signed.
    const QStringList linhas = QString::fromLatin1(Fiscal::Teste::LerArquivo(arquivo)).split(QStringLiteral("\r\n"));
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.first().startsWith(QStringLiteral("U111222333000181"))) << linhas.first().toStdString();
    EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^E2"))).size(), 1);
    const auto xmlsec = Shell(QStringLiteral("xmlsec1 --verify --trusted-pem '%1' '%2'")
                                  .arg(CertificadosTeste().AcPem, arquivo + QStringLiteral(".xml")),
                              p.PastaChave);
    EXPECT_EQ(xmlsec.Codigo, 0) << xmlsec.Saida.constData();
}

// In a Santa Catarina shop the register option writes the state's signed
// XML of the period chosen in the menu, and no PAF text file.
TEST(MenuFiscalPDV, F2DaLojaDeSCGravaOXMLAssinadoDoPeriodoSemArquivoTexto) {
    TProgramaFiscal p;
    Executar(p.T, QStringLiteral("update TB_ECF_CONFIGURACAO set APP_TIPO = 'NFCE' where ID_CONFIGURACAO = 1"));
    Executar(p.T, QStringLiteral("update TB_EMPRESA set UF = 'SC', INSCR_ESTADUAL = '255123456', CRT = 3"));
    Executar(p.T, QStringLiteral("update TB_PRODUTO set TIPO_ARREDONDAMENTO = 'A', ALIQ_IBSUF = 0.1, ALIQ_IBSMUN = 0"));
    {
        // Captured on the clock the program will run on: its shop's state's, adopted at its start.
        Relogio::AdotarFusoDoEstado(QStringLiteral("SC"));
        BancoDados::TConexao c = p.T.Banco.Conectar();
        (void)Fiscal::TPosicaoEstoqueSCFireDAC(&c).Capturar(QStringLiteral("11222333000181"), 1);
    }
    TOpcoesProgramaPDV opcoes = p.T.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(p.T.Config.Config.get());
    opcoes.ServicosPDV.ConfigurarNFe = [](TDtmPDV& pdv) {
        ConfigurarComponenteNFCeTeste(pdv.KacNFe(), QStringLiteral("https://127.0.0.1:1/ws/"), 1000);
        pdv.ConfigurarKacPAFNFCe();
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(p.Iniciar(std::move(opcoes)));
    TDtmPDV& pdv = *p.Programa->Modulos().PDV;

    QString descricao, arquivo, resultado;
    bool abriu = false;
    AoAbrir<Fiscal::TFrmMenuFiscalNFCe>([&](Fiscal::TFrmMenuFiscalNFCe* menu) {
        abriu = true;
        menu->lstRotas->setCurrentRow(1);
        LerDialogoArquivo(&descricao, &arquivo);
        ResponderMensagem(QStringLiteral("Exportacao fiscal"), &resultado);
        menu->btnGravarRegistros->click();
        menu->btnVoltar->click();
    });
    p.Tela->Acao(QStringLiteral("actMenuFiscal"))->trigger();
    ASSERT_TRUE(abriu);
    p.Gerados << arquivo;
    // One file and no other step: the PAF text file and its complementary XML
    // would be two (ARQUIVOS is shared with tests running beside this one).
    for (const char* linha : {"Total: 1", "Sucessos: 1", "Avisos: 0", "Erros: 0"})
        EXPECT_TRUE(resultado.contains(QString::fromLatin1(linha))) << resultado.toStdString();
    static const QRegularExpression nome(QStringLiteral("^RegistrosPAFNFCe_\\d{14}_[0-9A-F]{8}\\.xml$"));
    ASSERT_TRUE(nome.match(QFileInfo(arquivo).fileName()).hasMatch()) << arquivo.toStdString();
    EXPECT_EQ(QFileInfo(arquivo).absolutePath() + u'/', Infraestrutura::DiretorioArquivosPDV());
    const auto xmlsec =
        Shell(QStringLiteral("xmlsec1 --verify --trusted-pem '%1' '%2'").arg(CertificadosTeste().AcPem, arquivo),
              p.PastaChave);
    EXPECT_EQ(xmlsec.Codigo, 0) << xmlsec.Saida.constData();
    // The whole product register and its stock travel in the file.
    const QByteArray xml = Fiscal::Teste::LerArquivo(arquivo);
    static const QRegularExpression cdata(QStringLiteral("<!\\[CDATA\\[(.*)\\]\\]>"));
    const QString texto =
        QString::fromLatin1(QByteArray::fromBase64(cdata.match(QString::fromUtf8(xml)).captured(1).toLatin1()));
    EXPECT_TRUE(texto.startsWith(QStringLiteral("U111222333000181"))) << texto.left(80).toStdString();
    EXPECT_GT(texto.count(QStringLiteral("\r\nP2")), 0);
    EXPECT_GT(texto.count(QStringLiteral("\r\nE2")), 0);

    // Two exports within one second are two files; one date with times is its whole day.
    const QDateTime agora = QDateTime::currentDateTime();
    QString a, b;
    // While it signs, the export holds the emission flag.
    bool emitindoAoAssinar = false;
    pdv.KacNFe().SetOnAntesDeAssinar([&](QByteArray&, const QString&, const QString&, const QString&, const QString&,
                                         const QString&) { emitindoAoAssinar = pdv.EmitindoComercial(); });
    pdv.ExportarRegistrosSC(agora, agora.addSecs(-60), {}, a);
    pdv.KacNFe().SetOnAntesDeAssinar({});
    EXPECT_TRUE(emitindoAoAssinar);
    pdv.ExportarRegistrosSC(agora, agora, {}, b);
    p.Gerados << a << b;
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));

    // Busy with an offline sending: refused, nothing written.
    pdv.SetEnviandoOffLine(true);
    QString c;
    EXPECT_RECUSA(pdv.ExportarRegistrosSC(agora, agora, {}, c), Fiscal::EArquivoSC2026,
                  "Aguarde o processamento em andamento");
    EXPECT_RECUSA(pdv.AnalisarDiaPagamentosAntigos(), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario");
    pdv.SetEnviandoOffLine(false);
    EXPECT_TRUE(c.isEmpty());
    // The emission flag is free again after every export.
    EXPECT_FALSE(pdv.EmitindoComercial());

    // "Analisar pagamentos antigos" opens the payment-day proof panel of this terminal.
    QString memo;
    AoAbrir<Fiscal::TFrmMenuFiscalNFCe>([&](Fiscal::TFrmMenuFiscalNFCe* menu) {
        AoAbrir<Fiscal::TFrmProvaDiaPagamento>([&](Fiscal::TFrmProvaDiaPagamento* painel) {
            memo = painel->EvidenciaPagamento->toPlainText();
            Clicar(painel, "btnCancelar");
        });
        EXPECT_FALSE(menu->btnAnalisarPagamentos->isHidden());
        menu->btnAnalisarPagamentos->click();
        menu->btnVoltar->click();
    });
    p.Tela->Acao(QStringLiteral("actMenuFiscal"))->trigger();
    EXPECT_EQ(memo, QStringLiteral("Nenhum pagamento sem horario original neste terminal."));
    // Off the main thread it is refused.
    QString foraDaInterface;
    std::thread([&] {
        try {
            pdv.AnalisarDiaPagamentosAntigos();
        } catch (const std::exception& e) {
            foraDaInterface = MensagemExcecao(e);
        }
    }).join();
    EXPECT_EQ(foraDaInterface, QStringLiteral("Analise exige thread da interface"));
}

// Outside Santa Catarina neither the SC export nor the day analysis runs.
TEST(MenuFiscalPDV, ForaDeSCExportacaoEAnaliseDeSCRecusam) {
    TProgramaFiscal p;
    ASSERT_NO_FATAL_FAILURE(p.Iniciar(p.T.Opcoes()));
    TDtmPDV& pdv = *p.Programa->Modulos().PDV;
    QString arquivo;
    EXPECT_RECUSA(pdv.ExportarRegistrosSC({}, {}, {}, arquivo), Fiscal::EArquivoSC2026, "Exportacao especifica de SC");
    EXPECT_RECUSA(pdv.AnalisarDiaPagamentosAntigos(), EInvalidOpException, "Analise da apuracao exclusiva de SC");
}
