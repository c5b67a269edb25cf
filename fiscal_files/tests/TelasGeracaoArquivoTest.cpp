// The generated-file dialog (countdown, actions through the desktop's
// handlers, the two names of a ".MF" file) and the SpeedDF dialog (the
// missing dates, the confirmation, the wait, the success notice and a
// failure that leaves it open).
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Notificacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::TfrmNotificacaoVCL;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::Clicar;
using Mensagens::Teste::JanelaVisivel;
using Mensagens::Teste::TextoMensagem;

// Receives what the dialog asks the desktop to open.
class TDesktopTeste : public QObject {
    Q_OBJECT
public:
    // Qt keeps URL handlers per scheme for the whole process, so while this object lives an
    // openUrl on a local file calls Abrir and starts no program. The slot is found by its name in
    // the meta-object system, which is why Abrir must stay a slot taking a QUrl.
    TDesktopTeste() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Abrir"); }
    ~TDesktopTeste() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Abertos;
public slots:
    void Abrir(const QUrl& url) { Abertos << url; }
};

class TelasGeracaoArquivo : public Mensagens::Teste::TesteComJanelas {};

TEST_F(TelasGeracaoArquivo, DialogoContaDe29AZeroEFechaSozinho) {
    TFrmDlgGeracaoArquivo dialogo;
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Arquivo gerado"));
    EXPECT_EQ(dialogo.findChild<QLabel*>(QStringLiteral("lblSubtituloVenda"))->text(),
              QStringLiteral("Confira o destino do arquivo e selecione uma ação."));
    dialogo.SetDescricao(QStringLiteral("Registros do PAF-NFC-e"));
    dialogo.SetPathArquivo(QStringLiteral("/tmp/ARQUIVOS/RegistrosPAFNFCe_20260310101010.TXT"));
    EXPECT_EQ(dialogo.lblNome->text(), QStringLiteral("RegistrosPAFNFCe_20260310101010.TXT"));
    EXPECT_EQ(dialogo.lblPasta->text(), QStringLiteral("/tmp/ARQUIVOS"));
    EXPECT_TRUE(dialogo.rbNenhumaAcao->isChecked());
    EXPECT_EQ(dialogo.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->text(), QStringLiteral("Executar"));
    EXPECT_EQ(dialogo.findChild<QPushButton*>(QStringLiteral("btnCancelar"))->text(), QStringLiteral("Voltar"));
    dialogo.show();
    // With the timer stopped, no further tick can come between the one made by hand on the next
    // line and the capture, so the image does not depend on the speed of the machine.
    dialogo.TimerFechamento->stop();
    dialogo.TimerFechamentoTimer();
    Mensagens::Teste::SalvarCaptura(dialogo, QStringLiteral("arquivo-gerado.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/arquivo-gerado.png");
        // QFile::copy refuses to overwrite, so the old image has to go first or the documentation
        // would keep it.
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/arquivo-gerado.png"), docs);
    }
    dialogo.hide();

    // The real timer, made fast: 30 ticks from 29 down to 0, then "Voltar".
    TFrmDlgGeracaoArquivo sozinho;
    sozinho.TimerFechamento->setInterval(2);
    QStringList contagem;
    // Takes the label's text once per tick. Counting from 29 to 0 inclusive gives 30 texts, so a
    // countdown that closed one tick early or late would fail the size check.
    QObject::connect(sozinho.TimerFechamento, &QTimer::timeout, &sozinho,
                     [&] { contagem << sozinho.lblFechamento->text(); });
    // Nobody clicks here: exec() returns because the countdown ends, with the result of a
    // cancelled dialog.
    EXPECT_EQ(sozinho.exec(), Mensagens::mrCancel);
    ASSERT_EQ(contagem.size(), 30);
    EXPECT_EQ(contagem.first(), QStringLiteral("Fechamento automático da tela em 29 segundo(s)..."));
    EXPECT_EQ(contagem.last(), QStringLiteral("Fechamento automático da tela em 0 segundo(s)..."));

    TFrmDlgGeracaoArquivo mf;
    // For a .mfd path the dialog lists two names in one label, the second made by changing the
    // extension to .TXT.
    mf.SetPathArquivo(QStringLiteral("/tmp/ARQUIVOS/Memoria.mfd"));
    EXPECT_EQ(mf.lblNome->text(), QStringLiteral("Memoria.mfd\nMemoria.TXT"));
}

TEST_F(TelasGeracaoArquivo, AcoesPelosManipuladoresDoDesktop) {
    TDesktopTeste desktop;
    // Blanks, a semicolon and "$(...)" mean something to a command shell. The expected URLs hold
    // them unchanged, so the path has to reach the desktop as one URL and not as a command line.
    const QString arquivo = QStringLiteral("/tmp/ARQUIVOS/arquivo com espaco; e $(nome).TXT");
    const struct {
        const char* Opcao;
        QList<QUrl> Esperado;
    } casos[] = {
        {"rbNenhumaAcao", {}},
        {"rbVisualizarArquivo", {QUrl::fromLocalFile(arquivo)}},
        {"rbAbrirPasta", {QUrl::fromLocalFile(QStringLiteral("/tmp/ARQUIVOS"))}},
    };
    for (const auto& c : casos) {
        desktop.Abertos.clear();
        TFrmDlgGeracaoArquivo d;
        d.SetPathArquivo(arquivo);
        // Armed before exec(), which blocks until the dialog closes: the callback chooses the
        // option and presses the button from inside that modal loop.
        AoAbrir<TFrmDlgGeracaoArquivo>([&](TFrmDlgGeracaoArquivo* j) {
            j->findChild<QRadioButton*>(QString::fromLatin1(c.Opcao))->setChecked(true);
            j->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        EXPECT_EQ(d.exec(), Mensagens::mrOk) << c.Opcao;
        EXPECT_EQ(desktop.Abertos, c.Esperado) << c.Opcao;
    }
}

TEST_F(TelasGeracaoArquivo, SpedDFPedeDatasConfirmaGeraENotifica) {
    int chamadas = 0;
    QDate inicio, fim;
    bool falhar = false;
    // Plays the part of the generator. The call is counted before the possible throw, so a failed
    // attempt also adds to chamadas.
    TFrmSpedDFGeracao tela(nullptr, [&](const QDate& i, const QDate& f, const QDateTime& momento) -> QString {
        ++chamadas;
        inicio = i;
        fim = f;
        EXPECT_EQ(momento, QDateTime(QDate(2026, 7, 3), QTime(14, 5, 9)));
        if (falhar) throw EInvalidOpException(QStringLiteral("Falha de teste"));
        return QStringLiteral("/tmp/ARQUIVOS/SpeedDF_03072026140509.txt");
    });
    tela.Agora = [] { return QDateTime(QDate(2026, 7, 3), QTime(14, 5, 9)); };
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Ato Cotepe 35/05"));
    EXPECT_EQ(tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->text(), QStringLiteral("Gerar"));
    // The fields start with the system's date and not with the fixed moment, which reaches the
    // generator as momento.
    EXPECT_EQ(tela.edtDataInicial->date(), QDate::currentDate());
    EXPECT_EQ(tela.edtDataFinal->date(), QDate::currentDate());
    tela.show();

    // Prepares the answer to the next message box whose text contains trecho. It has to run before
    // the click, because btnConfirmarClick does not return until the box is closed. The callbacks
    // outlive this call, so they copy their captures; texto is copied as a pointer and must point
    // to a variable still alive when the box opens, or be null.
    const auto responder = [](const QString& trecho, bool sim, QString* texto) {
        AoAbrir<TfrmMensagemVCL>(
            [=](TfrmMensagemVCL* m) {
                if (texto) *texto = TextoMensagem(m);
                m->findChild<QPushButton*>(QString::fromLatin1(sim ? "btnPrimario" : "btnSecundario"))->click();
            },
            [trecho](TfrmMensagemVCL* m) { return TextoMensagem(m).contains(trecho); });
    };
    QString texto;
    // The field's minimum date stands for "not filled in".
    tela.edtDataInicial->setDate(tela.edtDataInicial->minimumDate());
    responder(QStringLiteral("Informe a data inicial."), true, &texto);
    tela.btnConfirmarClick();
    EXPECT_TRUE(texto.contains(QStringLiteral("Informe a data inicial.")));
    tela.edtDataInicial->setDate(QDate(2026, 6, 1));
    // The initial date is now valid, so the check gets as far as the final one.
    tela.edtDataFinal->setDate(tela.edtDataFinal->minimumDate());
    responder(QStringLiteral("Informe a data final."), true, &texto);
    tela.btnConfirmarClick();
    EXPECT_TRUE(texto.contains(QStringLiteral("Informe a data final.")));
    tela.edtDataFinal->setDate(QDate(2026, 6, 30));
    // Declined: nothing generated, the dialog stays.
    responder(QStringLiteral("Deseja realmente gerar o arquivo para o período escolhido?"), false, nullptr);
    tela.btnConfirmarClick();
    // Three clicks so far, two stopped by a missing date and one declined, and none reached the
    // generator.
    EXPECT_EQ(chamadas, 0);
    EXPECT_TRUE(tela.isVisible());

    // A failure: shown, the dialog stays open, no notice.
    falhar = true;
    QString erro;
    // Receives the generator's exception inside the click, so nothing propagates to the test and
    // the text can be compared.
    tela.TratarErro = [&](const std::exception& e) { erro = MensagemExcecao(e); };
    responder(QStringLiteral("Deseja realmente gerar"), true, nullptr);
    tela.btnConfirmarClick();
    EXPECT_EQ(erro, QStringLiteral("Falha de teste"));
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(JanelaVisivel<TfrmNotificacaoVCL>(), nullptr);

    falhar = false;
    QString descricao;
    responder(QStringLiteral("Deseja realmente gerar"), true, nullptr);
    // The confirmation and this dialog both open within the single click below, so both answers
    // have to be ready beforehand.
    AoAbrir<TFrmDlgGeracaoArquivo>([&](TFrmDlgGeracaoArquivo* d) {
        descricao = d->Descricao();
        d->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    });
    tela.btnConfirmarClick();
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(inicio, QDate(2026, 6, 1));
    EXPECT_EQ(fim, QDate(2026, 6, 30));
    EXPECT_EQ(descricao, QStringLiteral("Ato COTEPE/ICMS 35/05"));
    EXPECT_FALSE(tela.isVisible());
    auto* aviso = JanelaVisivel<TfrmNotificacaoVCL>();
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->Chave(), QStringLiteral("PDV-EXPORTACAO-COTEPE"));
    bool registrado = false;
    for (const auto& r : Mensagens::TMensagemControl::Historico())
        registrado = registrado || r.Texto.contains(QStringLiteral("Arquivo Ato COTEPE/ICMS 35/05 gerado."));
    EXPECT_TRUE(registrado);
}

} // namespace
} // namespace Kestro::PDV::Fiscal

#include "TelasGeracaoArquivoTest.moc"
