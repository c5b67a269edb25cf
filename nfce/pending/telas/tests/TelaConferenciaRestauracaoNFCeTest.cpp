// The conference window under the offscreen platform: the terminal's text,
// a file chosen in its own dialog, the warning of a refused XML, and the
// supervised record asked with "Não" as the default answer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/messages/Dialogo.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/pending/telas/TelaConferenciaRestauracaoNFCe.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;

// Each label found is followed by a bar, so a message reads "title|description|"; an absent label
// adds nothing.
QString Texto(QWidget* janela) {
    QString t;
    for (const char* nome : {"lblTitulo", "lblDescricao"})
        if (auto* l = janela->findChild<QLabel*>(QString::fromLatin1(nome)))
            t += l->text() + u'|';
    return t;
}

// The assertion leaves only this helper; the test that called it goes on, already marked as
// failed.
void Clicar(QWidget* janela, const char* botao) {
    auto* b = janela->findChild<QPushButton*>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr);
    b->click();
}

// Types the name in the dialog's own field and opens it, as the operator does.
void Escolher(QFileDialog* d, const QString& arquivo) {
    // This is the name Qt gives the field in its own file dialog; a native dialog has no such
    // child.
    auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    nome->setText(arquivo);
    // QFileDialog declares accept as protected while QDialog has it public. The call is virtual,
    // so the file dialog's own version, with its file checks, still runs.
    static_cast<QDialog*>(d)->accept();
}

class TelaConferenciaRestauracao : public Mensagens::Teste::TesteComJanelas {};

// One window goes through the whole sequence, and each stage relies on what the previous one left:
// the number of records, the stored comparison and the text shown.
TEST_F(TelaConferenciaRestauracao, ComparaRegistraEAvisaDaRecusa) {
    QStringList consultas;
    QStringList arquivos;
    QList<std::pair<int, QString>> registros;
    // Turned on later to make the same comparer refuse the file.
    bool recusar = false;
    TComparacaoAcervoNFCe comparacao;
    // Only the document is filled in: environment 2, series 5, number 125. The situation and the
    // counter flag keep their defaults.
    comparacao.Documento = {QString(44, u'3'), QStringLiteral("135260000000125"), 2, 5, 125};
    TFrmConferenciaRestauracaoNFCe tela(
        nullptr, {5, 6}, 5,
        [&](int t) {
            consultas << QString::number(t);
            return QStringLiteral("Numeracao do terminal %1.").arg(t);
        },
        [&](int, const QString& arquivo) {
            arquivos << arquivo;
            if (recusar)
                throw EDocumentoFiscal(QStringLiteral(
                    "XML precisa ter autorizacao e pertencer ao emitente, ambiente e serie selecionados."));
            return comparacao;
        },
        [&](int t, const QString& texto) {
            registros.append({t, texto});
            return true;
        });
    // Must come before the dialog is opened, since Escolher looks for a child widget of Qt's own
    // dialog.
    tela.dlgXMLAutorizado->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Conferência pós-restauração de NFC-e"));
    EXPECT_EQ(tela.TerminalSelecionado(), 5);
    // The constructor has already consulted terminal 5, with no signal from the combo.
    EXPECT_EQ(
        tela.Resultado->toPlainText(),
        QStringLiteral("Numeracao do terminal 5.\nCompare um XML autorizado do acervo externo posterior ao backup. "
                       "A copia local sozinha nao comprova a sequencia da SEFAZ."));
    EXPECT_EQ(tela.dlgXMLAutorizado->defaultSuffix(), QStringLiteral("xml"));
    EXPECT_EQ(tela.dlgXMLAutorizado->nameFilters(), QStringList{QStringLiteral("XML autorizado (*.xml)")});

    // Registering before any comparison records the pending text, after "Sim".
    QString pergunta;
    bool informou = false;
    // Armed before the click, because the click does not return until the modal question has been
    // answered.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
        pergunta = Texto(m);
        // The information box opens as soon as the question is accepted, so its handler is armed
        // first. Both boxes are of the same class, and the predicate on the text tells them apart.
        AoAbrir<TfrmMensagemVCL>(
            [&](TfrmMensagemVCL* info) {
                informou = true;
                Clicar(info, "btnPrimario");
            },
            [](TfrmMensagemVCL* info) { return Texto(info).contains(u"Resultado registrado no log do PDV."); });
        Clicar(m, "btnPrimario");
    });
    tela.btnRegistrar->click();
    EXPECT_TRUE(pergunta.contains(u"Registrar o resultado da conferencia para o suporte?\nSem documento externo "
                                  u"comparado; sequencia pendente de conferencia."))
        << pergunta.toStdString();
    EXPECT_TRUE(informou);
    // Stops the test here if nothing was recorded, before the first element is read.
    ASSERT_EQ(registros.size(), 1);
    EXPECT_EQ(registros[0].second,
              QStringLiteral("Sem documento externo comparado; sequencia pendente de conferencia."));

    // A file chosen in the window's dialog is compared and its description appended.
    QTemporaryDir pasta;
    // The dialog accepts existing files only, so a real one is created. Its content does not
    // matter, as the comparer here never opens it.
    const QString arquivo = pasta.filePath(QStringLiteral("acervo-125.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<nfeProc/>");
    f.close();
    AoAbrir<QFileDialog>([&](QFileDialog* d) { Escolher(d, arquivo); });
    tela.btnComparar->click();
    // The path typed in the dialog reaches the comparer unchanged, and exactly once.
    EXPECT_EQ(arquivos, QStringList{arquivo});
    EXPECT_TRUE(tela.Resultado->toPlainText().endsWith(DescreverComparacaoAcervo(comparacao)));
    Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("conferencia-restauracao-nfce.png"));

    // "Não" records nothing; "Sim" records the comparison.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) { Clicar(m, "btnSecundario"); });
    tela.btnRegistrar->click();
    // Still the single record made before the comparison.
    EXPECT_EQ(registros.size(), 1);

    // A refused file is a warning titled for the conference; nothing is appended.
    recusar = true;
    AoAbrir<QFileDialog>([&](QFileDialog* d) { Escolher(d, arquivo); });
    QString aviso;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
        aviso = Texto(m);
        Clicar(m, "btnPrimario");
    });
    tela.btnComparar->click();
    // The title comes from the window and the description is the text of the exception, which
    // CompararXML catches.
    EXPECT_EQ(aviso, QStringLiteral("Conferencia pos-restauracao|XML precisa ter autorizacao e pertencer ao emitente, "
                                    "ambiente e serie selecionados.|"));
    // The description appended by the earlier successful comparison is gone too, because the
    // numbering is reloaded before the file is compared.
    EXPECT_FALSE(tela.Resultado->toPlainText().contains(u"Acervo externo"));

    // Another terminal: its own text, the previous comparison forgotten.
    tela.cbxTerminal->setCurrentIndex(1);
    EXPECT_EQ(consultas.last(), QStringLiteral("6"));
    EXPECT_TRUE(tela.Resultado->toPlainText().startsWith(u"Numeracao do terminal 6."));
}

// The active terminal 5 is not in the list {6}, so the combo starts with no selection. The compare
// and record callbacks are empty, which the window must also accept.
TEST_F(TelaConferenciaRestauracao, TerminalAtivoForaDaListaFicaSemSelecao) {
    int consultas = 0;
    TFrmConferenciaRestauracaoNFCe tela(nullptr, {6}, 5, [&](int) { return QString::number(++consultas); }, {}, {});
    EXPECT_EQ(tela.TerminalSelecionado(), 0);
    // The constructor's initial selection returns before it reaches the callback.
    EXPECT_EQ(consultas, 0);
    EXPECT_TRUE(tela.Resultado->toPlainText().isEmpty());
    // A question opened here would be modal, and no handler is armed to answer it.
    tela.btnRegistrar->click(); // nothing selected: nothing asked
}

} // namespace
} // namespace Kestro::PDV::Fiscal
