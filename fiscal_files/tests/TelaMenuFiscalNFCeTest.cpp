// The fiscal menu under the offscreen platform over a seeded test database,
// with the real exports module, the EAD signer and the complementary XML
// signed with the shop's test certificate: the pages, the Santa Catarina
// button, the partial stock, the register and identified-sales files with
// their dialogs and outcomes, and a failure midway.
#include "fiscal_files/telas/TelaMenuFiscalNFCe.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "fiscal_files/tests/BaseFiscalTeste.h"
#include "fiscal_files/tests/LeitorRegistrosPAF.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::TMensagemControl;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::Clicar;
using Mensagens::Teste::ResponderMensagem;
using Mensagens::Teste::Tecla;
using Mensagens::Teste::TextoMensagem;
using Teste::LerArquivoTeste;

// The generated-file dialog, closed with "Voltar" once its description and name are read.
void FecharDialogoArquivo(QString* descricao, QString* arquivo) {
    AoAbrir<TFrmDlgGeracaoArquivo>([=](TFrmDlgGeracaoArquivo* d) {
        *descricao = d->Descricao();
        *arquivo = d->PathArquivo();
        Clicar(d, "btnCancelar");
    });
}

class TelaMenuFiscalNFCe : public Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        B.Empresa();
        B.Produto(1, QStringLiteral("ARROZ TIPO 1 5KG"), QStringLiteral("UN"), "27.9", "12");
        B.Produto(2, QStringLiteral("BANANA PRATA KG"), QStringLiteral("KG"), "5.99", "3.5", QStringLiteral("F"), "0");
        ConfigurarGeralNFe(NFe);
        NFe.Configuracoes().Certificados().SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
        NFe.Configuracoes().Certificados().SetSenha(Kestro::Teste::CertificadosTeste().Senha);
        CopiarConfiguracaoNFeParaPAF(PAF, NFe);
    }

    TContextoExportacaoMenuFiscal ContextoExportacao() {
        TContextoExportacaoMenuFiscal c;
        c.UFEmpresa = [this] { return UF; };
        c.DiretorioArquivos = [this] { return Exportador.Diretorio(); };
        c.ExportarRegistrosSC = [this](const QList<int>& produtos, QString& arquivo, const QDateTime&,
                                       const QDateTime&) {
            ProdutosSC = produtos;
            arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe_SC.xml"));
        };
        c.ConexaoDatasets = [this] { return &Conexao; };
        c.AbrirEmpresa = [this]() -> std::optional<BancoDados::TRegistro> {
            BancoDados::TTransacao tx = Conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            return tx.ConsultarRegistro(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1"));
        };
        c.Identificacao = [] {
            return TIdentificacaoAplicativo::Criar(QStringLiteral("2026.03.01"),
                                                   [](const QString&, const QString& chave) {
                                                       if (chave == u"IE") return QStringLiteral("110042490114");
                                                       if (chave == u"UF") return QStringLiteral("SP");
                                                       return QString();
                                                   });
        };
        c.Exportador = [this] { return &Exportador; };
        c.Controle = [this] { return Controle; };
        c.RegistrarLog = [this](const QString& l) { Log << l; };
        c.GravarXMLComplementar = [this](const QString& arquivo) {
            return GravarXMLComplementarPAF(PAF, ModoNFCe, arquivo, QDateTime::currentDateTime());
        };
        return c;
    }
    TContextoMenuFiscalNFCe Contexto() {
        TContextoMenuFiscalNFCe c;
        c.ModoNFCe = true;
        c.UFEmpresa = [this] { return UF; };
        c.AnalisarPagamentosAntigos = [this] { ++Analises; };
        c.DiretorioArquivos = [this] { return Exportador.Diretorio(); };
        c.Identificacao = [this] { return ContextoExportacao().Identificacao().Linhas(); };
        c.BuscarProduto = [this](QWidget*) { return Buscado; };
        c.CriarOperacoes = [this](QObject* dono) { return CriarOperacoesMenuFiscal(dono, ContextoExportacao()); };
        return c;
    }
    QStringList Arquivos(const QString& filtro) const {
        return QDir(B.Pasta).entryList({filtro}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    Teste::TBaseFiscalTeste B;
    BancoDados::TConexao Conexao = B.Conectar();
    TKacNFe NFe;
    TKacPAFNFCe PAF;
    TExportadorPAFNFCe Exportador{B.Pasta, [this](const QString& a) { (void)B.EAD.AssinarArquivoComEAD(a); }};
    std::shared_ptr<const TControleInEx> Controle = std::make_shared<TControleInEx>(QStringLiteral("sal-teste1"));
    QString UF = QStringLiteral("SP");
    bool ModoNFCe = true;
    int Analises = 0;
    QList<int> ProdutosSC;
    QStringList Log;
    std::optional<TProdutoEscolhidoMenuFiscal> Buscado;
};

TEST_F(TelaMenuFiscalNFCe, ForaDoModoNFCeOErroEAbortoSilencioso) {
    TContextoMenuFiscalNFCe c = Contexto();
    c.ModoNFCe = false;
    QString texto;
    ResponderMensagem(QStringLiteral("Configure o modo"), &texto);
    EXPECT_THROW(ExibirMenuFiscalNFCe(nullptr, c), EAbort);
    EXPECT_TRUE(texto.contains(QStringLiteral("Configure o modo do PDV antes de abrir o menu fiscal.")))
        << texto.toStdString();
}

TEST_F(TelaMenuFiscalNFCe, SeisPaginasComARotaEOBotaoSoDeSC) {
    TFrmMenuFiscalNFCe tela(nullptr, Contexto());
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Menu Fiscal"));
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblTitulo"))->text(), QStringLiteral("Menu fiscal"));
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblSubtitulo"))->text(),
              QStringLiteral("Selecione a consulta ou o registro fiscal."));
    QStringList rotas;
    for (int i = 0; i < tela.lstRotas->count(); ++i)
        rotas << tela.lstRotas->item(i)->text();
    EXPECT_EQ(rotas,
              (QStringList{"Identificação do Paf-NFCe", "Registros do Paf-NFC-e", "Saídas identificadas pelo CPF/CNPJ",
                           "Requisições Externas Registradas", "Mesas Abertas", "Controle dos DAV"}));
    EXPECT_TRUE(tela.btnAnalisarPagamentos->isHidden());
    EXPECT_EQ(tela.cbMes->currentIndex() + 1, QDate::currentDate().month());
    EXPECT_EQ(tela.cbMes->itemText(2), QStringLiteral("Março"));
    EXPECT_EQ(tela.edtAno->value(), QDate::currentDate().year());
    EXPECT_EQ(tela.edtDataInicial->date(), QDate::currentDate());
    EXPECT_EQ(tela.pgcEstoque->currentIndex(), 0);
    EXPECT_TRUE(tela.edtCpfCnpj->text().isEmpty());
    tela.show();
    EXPECT_EQ(tela.lstIdentificacao->count(), 15);
    EXPECT_EQ(tela.lstIdentificacao->item(1)->text(), QStringLiteral("CNPJ...........: 99999999000191"));
    EXPECT_EQ(tela.lblTituloPagina->text(), QStringLiteral("Identificação do Paf-NFC-e"));
    EXPECT_FALSE(tela.btnProximo->isVisible());
    // Only the two pages without an action have the wizard's own buttons.
    const struct {
        int Pagina;
        const char* Titulo;
        const char* Texto;
        bool Assistente;
    } paginas[] = {
        {1, "Registros do Paf-NFC-e", nullptr, false},
        {2, "Vendas Identificadas pelo CPF/CNPJ", nullptr, false},
        {3, "Requisições Externas Enviadas", "PAF-NFC-e não utiliza requisições externas.", true},
        {4, "Mesas Abertas", "Não utiliza registros de mesas ou controle de comandas", true},
        {5, "Controle dos DAV", "Não utiliza controle de DAV", false},
    };
    for (const auto& p : paginas) {
        tela.lstRotas->setCurrentRow(p.Pagina);
        EXPECT_EQ(tela.Pagina(), p.Pagina);
        EXPECT_EQ(tela.lblTituloPagina->text(), QString::fromUtf8(p.Titulo));
        EXPECT_EQ(tela.btnProximo->isVisible(), p.Assistente) << p.Titulo;
        if (p.Texto) {
            bool achou = false;
            for (QLabel* l : tela.pgcPaginas->currentWidget()->findChildren<QLabel*>())
                achou = achou || l->text() == QString::fromUtf8(p.Texto);
            EXPECT_TRUE(achou) << p.Titulo;
        }
    }
    tela.lstRotas->setCurrentRow(3);
    tela.btnProximo->click();
    EXPECT_EQ(tela.Pagina(), 4);
    tela.btnAnterior->click();
    EXPECT_EQ(tela.Pagina(), 3);
    tela.lstRotas->setCurrentRow(1);
    tela.pgcEstoque->setCurrentIndex(1);
    Buscado = TProdutoEscolhidoMenuFiscal{QStringLiteral("2"), QStringLiteral("BANANA PRATA KG")};
    tela.IncluirProdutoClick();
    Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("menu-fiscal.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/menu-fiscal.png");
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/menu-fiscal.png"), docs);
    }
    tela.btnVoltar->click();
    EXPECT_FALSE(tela.isVisible());

    UF = QStringLiteral("sc");
    TFrmMenuFiscalNFCe sc(nullptr, Contexto());
    EXPECT_FALSE(sc.btnAnalisarPagamentos->isHidden());
    sc.btnAnalisarPagamentos->click();
    EXPECT_EQ(Analises, 1);
}

TEST_F(TelaMenuFiscalNFCe, EstoqueParcialPelaBuscaComConfirmacaoParaRemover) {
    UF = QStringLiteral("SC");
    TFrmMenuFiscalNFCe tela(nullptr, Contexto());
    tela.show();
    tela.MostrarPagina(1);
    tela.pgcEstoque->setCurrentIndex(1);
    QString texto;
    ResponderMensagem(QStringLiteral("Selecione pelo menos um produto"), &texto);
    tela.GravarRegistrosClick();
    EXPECT_TRUE(texto.contains(QStringLiteral("Selecione pelo menos um produto para o estoque parcial")));

    // The search answered nothing, then a product.
    tela.IncluirProdutoClick();
    EXPECT_EQ(tela.grdEstoqueParcial->model()->rowCount(), 0);
    Buscado = TProdutoEscolhidoMenuFiscal{2, QStringLiteral("BANANA PRATA KG")};
    tela.IncluirProdutoClick();
    Buscado = TProdutoEscolhidoMenuFiscal{QStringLiteral("1"), QStringLiteral("ARROZ TIPO 1 5KG")};
    tela.IncluirProdutoClick();
    QAbstractItemModel* m = tela.grdEstoqueParcial->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição do produto"));
    EXPECT_EQ(m->index(0, 0).data().toInt(), 2);

    // "Não" is the default answer: Enter keeps the product.
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { Tecla(j, Qt::Key_Return); },
                             [](TfrmMensagemVCL* j) { return TextoMensagem(j).contains(u"Deseja remover"); });
    tela.grdEstoqueParcial->selectRow(0);
    tela.RemoverProdutoClick();
    EXPECT_EQ(m->rowCount(), 2);
    ResponderMensagem(QStringLiteral("Deseja remover o produto selecionado?"));
    tela.RemoverProdutoClick();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toInt(), 1);

    // In Santa Catarina the state's file gets the chosen products.
    QString descricao, arquivo;
    FecharDialogoArquivo(&descricao, &arquivo);
    ResponderMensagem(QStringLiteral("Exportacao fiscal"));
    tela.GravarRegistrosClick();
    EXPECT_EQ(ProdutosSC, QList<int>{1});
    EXPECT_EQ(QFileInfo(arquivo).fileName(), QStringLiteral("RegistrosPAFNFCe_SC.xml"));
    EXPECT_EQ(Arquivos(QStringLiteral("RegistrosPAFNFCe_*.TXT")), QStringList());
}

TEST_F(TelaMenuFiscalNFCe, GravarRegistrosComODialogoEOXMLComplementar) {
    TFrmMenuFiscalNFCe tela(nullptr, Contexto());
    tela.show();
    tela.MostrarPagina(1);
    QString descricao, arquivo, resultado;
    FecharDialogoArquivo(&descricao, &arquivo);
    ResponderMensagem(QStringLiteral("Exportacao fiscal"), &resultado);
    // Enter on the page reaches its "Gravar" (the page's default button).
    tela.findChild<QListWidget*>(QStringLiteral("lstRotas"))->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&tela),
                    Qt::Key_Return);
    EXPECT_EQ(descricao, QStringLiteral("Registros do PAF-NFC-e"));
    static const QRegularExpression nome(QStringLiteral("^RegistrosPAFNFCe_\\d{14}\\.TXT$"));
    EXPECT_TRUE(nome.match(QFileInfo(arquivo).fileName()).hasMatch()) << arquivo.toStdString();
    EXPECT_TRUE(resultado.contains(QStringLiteral("Sucessos: 2"))) << resultado.toStdString();
    const QByteArray conteudo = LerArquivoTeste(arquivo);
    EXPECT_TRUE(conteudo.startsWith("U1")) << conteudo.left(40).constData();
    EXPECT_EQ(B.VerificarComOpenSSL(arquivo), QByteArray("Verified OK"));

    // The signed complementary XML beside it carries the file in Base64.
    const QByteArray xml = LerArquivoTeste(arquivo + QStringLiteral(".xml"));
    EXPECT_TRUE(xml.contains("nroArquivo=\"I\"")) << xml.left(300).constData();
    static const QRegularExpression base64(QStringLiteral("<arquivo [^>]*>([^<]+)</arquivo>"));
    const QRegularExpressionMatch m = base64.match(QString::fromLatin1(xml));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(QByteArray::fromBase64(m.captured(1).toLatin1()), conteudo + "\r\n");
    QProcess xmlsec;
    xmlsec.setProcessChannelMode(QProcess::MergedChannels);
    xmlsec.start(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Kestro::Teste::CertificadosTeste().AcPem,
                  arquivo + QStringLiteral(".xml")});
    ASSERT_TRUE(xmlsec.waitForFinished(30000));
    EXPECT_EQ(xmlsec.exitCode(), 0) << xmlsec.readAll().constData();

    // Without the XML the outcome is the single pending item.
    ModoNFCe = false;
    QString pendencia;
    FecharDialogoArquivo(&descricao, &arquivo);
    ResponderMensagem(QStringLiteral("Exportacao fiscal - XML complementar"), &pendencia);
    tela.GravarRegistrosClick();
    EXPECT_TRUE(pendencia.contains(QStringLiteral("1 pendencias encontradas."))) << pendencia.toStdString();
}

TEST_F(TelaMenuFiscalNFCe, FalhaNoMeioMostraExportacaoInterrompidaEOArquivoAnteriorFica) {
    TFrmMenuFiscalNFCe tela(nullptr, Contexto());
    tela.show();
    tela.MostrarPagina(1);
    const QString anterior = B.Arquivo(QStringLiteral("RegistrosPAFNFCe_20260101000000.TXT"));
    Teste::GravarArquivoTeste(anterior, "arquivo anterior\r\n");
    // The folder made read-only (as root, immutable).
    const QString pasta = QFileInfo(B.Pasta).absoluteFilePath();
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup);
    const bool imutavel =
        geteuid() == 0 && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), pasta}) == 0;
    struct TDesfazer {
        QString Pasta;
        bool Imutavel;
        ~TDesfazer() {
            if (Imutavel) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Pasta});
            QFile::setPermissions(Pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } desfazer{pasta, imutavel};
    if (QFile(B.Arquivo(QStringLiteral("sonda"))).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "a pasta continua gravavel aqui";
    QString resultado;
    ResponderMensagem(QStringLiteral("Exportacao fiscal interrompida"), &resultado);
    tela.GravarRegistrosClick();
    EXPECT_TRUE(resultado.contains(QStringLiteral("Erros: 1"))) << resultado.toStdString();
    EXPECT_EQ(LerArquivoTeste(anterior), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(Arquivos(QStringLiteral("*.tmp")), QStringList());
    EXPECT_EQ(Arquivos(QStringLiteral("RegistrosPAFNFCe_*.TXT")), QStringList{QFileInfo(anterior).fileName()});
    EXPECT_FALSE(Log.filter(QStringLiteral("Erro ao gerar registros do PAF-NFC-e: ")).isEmpty());
}

TEST_F(TelaMenuFiscalNFCe, VendasIdentificadasComODialogoOuOErro) {
    TFrmMenuFiscalNFCe tela(nullptr, Contexto());
    tela.show();
    tela.MostrarPagina(2);
    QString texto;
    ResponderMensagem(QStringLiteral("Sem movimento de vendas"), &texto);
    tela.EmitirVendasIdentificadasClick();
    EXPECT_TRUE(texto.contains(QStringLiteral("Sem movimento de vendas para CPF/CNPJ no mês informado!")));
    EXPECT_EQ(Arquivos(QStringLiteral("ArqZ_*")), QStringList());

    const QDateTime agora = QDateTime::currentDateTime();
    B.Cupom(3, agora.addSecs(-60), 65, QStringLiteral("35260311222333000181650010000012341000012340"),
            QStringLiteral("N"), "12.5", QStringLiteral("12345678909"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
    tela.cbMes->setCurrentIndex(agora.date().month() - 1);
    tela.edtAno->setValue(agora.date().year());
    QString descricao, arquivo;
    FecharDialogoArquivo(&descricao, &arquivo);
    tela.EmitirVendasIdentificadasClick();
    EXPECT_EQ(descricao, QStringLiteral("Vendas identificadas pelo CPF/CNPJ"));
    static const QRegularExpression nome(QStringLiteral("^ArqZ_\\d{14}\\.TXT$"));
    EXPECT_TRUE(nome.match(QFileInfo(arquivo).fileName()).hasMatch()) << arquivo.toStdString();
    EXPECT_EQ(Teste::RegistrosPAF(Teste::LerLinhasConferidasPAF(Teste::LinhasSemEAD(arquivo))),
              (QStringList{"Z1", "Z2", "Z3", "Z4", "Z9"}));
    EXPECT_TRUE(QFile::exists(arquivo + QStringLiteral(".xml")));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
