/*
 * Opens the settings window over a test terminal's database and works its controls by object name,
 * then compares what is shown, what is stored and what the test rig recorded as questions, errors,
 * warnings and supervisor requests. One test walks the whole configuration catalogue through load
 * and save with generated values; others cover search, dependent controls, the backup-only mode,
 * keyboard navigation and certificates. The last one renders two pages to image files. Values are
 * stored before the window is opened, because it is the loading that is under test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include "composition/settings/tests/CentralTeste.h"
#include "foundation/messages/Tipos.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Configuracao::TDefinicaoConfigPDV;
using Kestro::Teste::TCentralTeste;

namespace {

// A valid value of the entry, different from its default (variante 0) and
// from variante 0 (variante 1).
QString ValorTeste(const TDefinicaoConfigPDV& d, int variante, const QString& pastaBackup) {
    // Entries with a format of their own are picked by section and key first; the general rules by
    // type further down would give them values that do not fit, such as a plain text for a date.
    const QString id = d.Identificador();
    const bool v0 = variante == 0;
    if (id == QLatin1String("TEF|SITEFAMBIENTE"))
        return v0 ? QStringLiteral("HOMOLOGACAO") : QStringLiteral("PRODUCAO");
    if (id == QLatin1String("CALENDARIO_FISCAL|INICIO"))
        return v0 ? QStringLiteral("01/01/2027") : QStringLiteral("02/01/2027");
    if (id == QLatin1String("CALENDARIO_FISCAL|FIM"))
        return v0 ? QStringLiteral("31/12/2027") : QStringLiteral("30/12/2027");
    if (id == QLatin1String("CALENDARIO_FISCAL|SEMEXPEDIENTE"))
        return v0 ? QStringLiteral("25/12/2027") : QStringLiteral("01/05/2027");
    if (id == QLatin1String("CALENDARIO_FISCAL|EXPEDIENTEEXCEPCIONAL"))
        return v0 ? QStringLiteral("24/12/2027") : QStringLiteral("02/05/2027");
    // Both masks have the 13 characters the check demands: the 2, six C, five P or T, and the D.
    if (id == QLatin1String("PDV|MASCARAETIQUETABALANCA"))
        return v0 ? QStringLiteral("2CCCCCCPPPPPD") : QStringLiteral("2CCCCCCTTTTTD");
    if (id == QLatin1String("RESTAURANTE|IMPRESSORACOPA") || id == QLatin1String("RESTAURANTE|IMPRESSORACOZINHA"))
        return v0 ? QStringLiteral("Termica_Caixa") : QStringLiteral("Laser_Escritorio");
    // Two different folders under the same root, so that a test can tell which of them the save
    // created.
    if (id == QLatin1String("BACKUP|DIRETORIOBACKUP"))
        return pastaBackup + (v0 ? QStringLiteral("/a") : QStringLiteral("/b"));
    // Variant 0 is the opposite of the default and variant 1 the default itself: with default "1"
    // they give "0" and "1", with any other default "1" and "0".
    if (d.Tipo == QLatin1Char('B'))
        return (d.Padrao == QLatin1String("1")) == v0 ? QStringLiteral("0") : QStringLiteral("1");
    if (d.Tipo == QLatin1Char('S') && (d.Padrao == QLatin1String("N") || d.Padrao == QLatin1String("S")))
        return v0 ? QStringLiteral("S") : QStringLiteral("N");
    if (d.Tipo == QLatin1Char('I')) {
        // Starts just above the minimum and steps over the default. With minimum 0 and default 1,
        // variant 0 moves from 1 to 3 and variant 1 stays at 2; with default 2 they are 1 and 4.
        // The two never meet, but the entry's range must have room for up to Minimo + 4.
        int v = d.Minimo + (v0 ? 1 : 2);
        if (QString::number(v) == d.Padrao) v += 2;
        return QString::number(v);
    }
    // Both have few enough digits for QString::number to print them unchanged in its default
    // six-digit form.
    if (d.Tipo == QLatin1Char('D')) return v0 ? QStringLiteral("1234.5") : QStringLiteral("99.25");
    // The key is part of the text, so a value that ends up under another key of this kind is
    // noticed.
    return QStringLiteral("T%1 %2").arg(variante).arg(d.Chave);
}

// Sets a control from a stored value, whatever its class. A null pointer or a class not listed
// changes nothing, since every cast then fails.
void Colocar(QWidget* w, const QString& valor) {
    if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(valor == u"1" || valor == u"S");
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(valor.toInt());
    else if (auto* s = qobject_cast<QDoubleSpinBox*>(w))
        s->setValue(valor.toDouble());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(valor);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(valor);
    else if (auto* l = qobject_cast<QComboBox*>(w)) {
        // An entry that carries the value as its data is preferred to typing it; setEditText has
        // an effect only in an editable combo box.
        const int i = l->findData(valor);
        if (i >= 0)
            l->setCurrentIndex(i);
        else
            l->setEditText(valor);
    }
}

// The counterpart of Colocar, but it returns what is displayed, not what is stored: a check box
// always gives "1" or "0", even for an S/N key, and a combo box gives its visible text. Mostrado
// converts the expected value to match.
QString Lido(QWidget* w) {
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) return QString::number(s->value());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* l = qobject_cast<QComboBox*>(w)) return l->currentText();
    // No setting holds this text, so an unexpected kind of control fails the comparison instead of
    // passing as empty.
    return QStringLiteral("<controle?>");
}

// The form the control shows a stored value in.
QString Mostrado(const TDefinicaoConfigPDV& d, const QString& valor) {
    if (d.Tipo == QLatin1Char('B')) return valor;
    // S/N keys are shown as check boxes, which Lido reports as "1" or "0"; so "S" becomes "1".
    if (d.Tipo == QLatin1Char('S') && (d.Padrao == QLatin1String("N") || d.Padrao == QLatin1String("S")))
        return valor == u"S" ? QStringLiteral("1") : QStringLiteral("0");
    // Formatted the same way as Lido formats the spin box, so that only the number counts and not
    // how it was written.
    if (d.Tipo == QLatin1Char('D')) return QString::number(valor.toDouble());
    return valor;
}

template <typename T>
T* Controle(TFrmConfigPdv& c, const char* nome) {
    // Finds by class and object name together. EXPECT is used because ASSERT cannot leave a
    // function that returns a value; a missing control is therefore reported by name and null is
    // still returned.
    T* w = c.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

} // namespace

// Every entry takes the same route: variant 0 is stored, the window opens and must show it,
// variant 1 is put into the controls and saved, and the database must then hold it. Two distinct
// variants are needed so that neither loading nor saving can pass by leaving things alone.
TEST(CentralConfiguracao, CadaChaveDoCatalogoCarregaEGravaNoBanco) {
    TCentralTeste t;
    const QString pastaBackup = Teste::NovaPastaTemporaria();
    const auto catalogo = PDV::Configuracao::CatalogoConfiguracaoPDV();
    // Pins the size of the catalogue: adding or removing an entry means changing this number, and
    // a look at whether ValorTeste yields a valid value for it.
    ASSERT_EQ(catalogo.size(), 82u);
    for (const TDefinicaoConfigPDV& d : catalogo)
        t.Config().WriteString(d.Secao, d.Chave, ValorTeste(d, 0, pastaBackup));

    auto contexto = t.Contexto();
    QStringList rastro;
    // Set before the window is created, since the first lines expected below come from its
    // creation.
    contexto.Rastrear = [&rastro](const QString& linha) { rastro << linha; };
    auto central = t.Abrir(contexto);
    EXPECT_EQ(central->windowTitle(), QStringLiteral("Central de configuracoes"));
    EXPECT_EQ(central->lblTerminal->text(), QStringLiteral("Terminal 007\r\nConfiguracoes deste caixa"));
    // The trace of creation and showing, in order (other lines may come between).
    qsizetype proxima = 0;
    for (const char* linha : {"CONFIG_CREATE", "CONFIG_EMPRESA_ABERTA", "CONFIG_TERMINAL_ABERTO", "CONFIG_BALANCAS",
                              "CONFIG_IMPRESSORAS", "CONFIG_CREATE_OK", "CONFIG_SHOW", "CONFIG_FOCO",
                              "CONFIG_CAMPOS_CARREGADOS", "CONFIG_SECAO_MOSTRADA", "CONFIG_DIMENSIONADA"}) {
        // Each search starts after the previous hit, so a line that came too early counts as
        // missing and gives -1.
        const qsizetype i = rastro.indexOf(QString::fromLatin1(linha), proxima);
        EXPECT_GE(i, proxima) << linha << " em " << rastro.join(u' ').toStdString();
        // After a missing line the position stays where it was, and the remaining lines are still
        // checked in order.
        if (i >= 0) proxima = i + 1;
    }
    for (const TDefinicaoConfigPDV& d : catalogo) {
        QWidget* w = central->findChild<QWidget*>(d.Controle);
        ASSERT_NE(w, nullptr) << d.Chave.toStdString();
        if (d.Chave == u"ControlePorta" || d.Chave == u"LinhasBuffer") continue; // fixed on the terminal
        EXPECT_EQ(Lido(w), Mostrado(d, ValorTeste(d, 0, pastaBackup))) << d.Chave.toStdString();
        // Read-only entries must show their value but refuse input.
        if (d.SomenteLeitura) {
            EXPECT_FALSE(w->isEnabled()) << d.Chave.toStdString();
        }
    }
    // Filling the controls from the database must not count as a change by the operator.
    EXPECT_FALSE(central->Alterada());
    EXPECT_TRUE(Controle<QCheckBox>(*central, "cfgPDVControlePorta")->isChecked());

    // Read-only entries are skipped and must keep variant 0 through the save, as expected further
    // down.
    for (const TDefinicaoConfigPDV& d : catalogo)
        if (!d.SomenteLeitura) Colocar(central->findChild<QWidget*>(d.Controle), ValorTeste(d, 1, pastaBackup));
    EXPECT_TRUE(central->Alterada());
    central->CentralSalvarClick();
    ASSERT_TRUE(t.Erros.isEmpty() && t.Estruturados.isEmpty()) << (t.Erros + t.Estruturados).join(u';').toStdString();
    EXPECT_EQ(central->ModalResultado(), Kestro::Mensagens::mrOk);
    // One approval covers the whole save, however many values changed.
    EXPECT_EQ(t.Supervisores, 1);
    for (const TDefinicaoConfigPDV& d : catalogo) {
        // Compared in normalised form, since the text typed and the text stored may differ while
        // meaning the same value.
        const QString esperado = d.SomenteLeitura ? d.Normalizar(ValorTeste(d, 0, pastaBackup))
                                                  : d.Normalizar(ValorTeste(d, 1, pastaBackup));
        EXPECT_EQ(t.Catalogo(d.Secao, d.Chave), esperado) << d.Chave.toStdString();
    }
    // Only the name of this folder was entered; the write check made before saving creates it.
    EXPECT_TRUE(QDir(pastaBackup + QStringLiteral("/b")).exists());
}

TEST(CentralConfiguracao, BuscaPeloRotuloRevelaASecaoEAsOpcoesAvancadas) {
    TCentralTeste t;
    auto central = t.Abrir();
    EXPECT_EQ(central->SecaoAtual(), 0);
    EXPECT_EQ(central->lblTituloSecao->text(), QStringLiteral("Empresa"));
    EXPECT_FALSE(central->chkOpcoesAvancadas->isChecked());
    auto* cfop = Controle<QSpinBox>(*central, "cfgPDVCFOPTributados");
    // isVisibleTo asks whether the control would be seen inside the window, without depending on
    // the window itself being on screen.
    EXPECT_FALSE(cfop->isVisibleTo(central.get()));

    QTest::keyClicks(central->edtBuscaConfiguracao, QStringLiteral("cfop"));
    // A single search has to do three things: change from section 0 to 3, tick the advanced
    // options and thereby reveal the field.
    EXPECT_EQ(central->SecaoAtual(), 3);
    EXPECT_TRUE(central->chkOpcoesAvancadas->isChecked());
    EXPECT_TRUE(cfop->isVisibleTo(central.get()));

    struct TCaso {
        QString Texto;
        int Secao;
    };
    // The cases cover the sources the search looks in: catalogue labels, terminal column labels,
    // group names and section captions. "logomarca" settles the precedence, with the catalogue
    // label's section 5 expected.
    const TCaso casos[] = {
        {QStringLiteral("largura do papel"), 8}, // a catalogue label
        {QStringLiteral("Token CSC"), 3},        // a label of a terminal column
        {QStringLiteral("gavetas"), 3},          // nothing matches: the section stays
        {QStringLiteral("diagnostico"), 7},      // a group's name, accents ignored ("Diagnóstico")
        {QStringLiteral("backup e suporte"), 7}, // a section caption
        {QStringLiteral("logomarca"), 5},        // the catalogue first: "Imprimir logomarca da loja"
    };
    for (const TCaso& c : casos) {
        central->edtBuscaConfiguracao->clear();
        // Every case starts from section 3, after the old text is cleared, so that the result
        // depends on its own text alone. For "gavetas" a 3 therefore means that the search did not
        // move.
        central->MostrarSecao(3);
        central->edtBuscaConfiguracao->setText(c.Texto);
        EXPECT_EQ(central->SecaoAtual(), c.Secao) << c.Texto.toStdString();
    }
    // The last case ended in section 5, so the title must have followed the search too.
    EXPECT_EQ(central->lblTituloSecao->text(), QStringLiteral("Equipamentos"));
}

// Follows the rules between controls in one session. The steps depend on each other: the
// integration boxes are ticked in turn, and the final cancel has to throw away all that was
// altered on the way.
TEST(CentralConfiguracao, RegrasDeHabilitacaoSerieECalendario) {
    TCentralTeste t;
    t.Config().WriteString(QStringLiteral("PDV"), QStringLiteral("GravarLogImpressora"), QStringLiteral("s"));
    t.Config().WriteString(QStringLiteral("CALENDARIO_FISCAL"), QStringLiteral("Confirmado"), QStringLiteral("1"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'S' where ID_CONFIGURACAO = 7"));
    auto contexto = t.Contexto();
    // Must be in the context before the window opens, because the shift control is expected to be
    // locked right after loading.
    contexto.TurnoAberto = [] { return true; };
    auto central = t.Abrir(contexto);

    // A lower-case "s" of an S/N key loads as checked; shift control is locked by the open shift.
    EXPECT_TRUE(Controle<QCheckBox>(*central, "cfgPDVGravarLogImpressora")->isChecked());
    EXPECT_FALSE(Controle<QCheckBox>(*central, "terCONTROLAR_TURNO")->isEnabled());

    auto* ws = Controle<QCheckBox>(*central, "ckIntegracaoWS");
    auto* retaguarda = Controle<QCheckBox>(*central, "cfgINTEGRACAOIntegracaoRetaguarda");
    auto* pergunta = Controle<QCheckBox>(*central, "cfgPDVPerguntaEmitirCupomFiscal");
    auto* porta = Controle<QSpinBox>(*central, "EdtIntegracaoWSPorta");
    // The port is closed until its own integration is ticked, which happens further down.
    EXPECT_FALSE(porta->isEnabled());
    retaguarda->setChecked(true);
    // With the back office keeping the company data, its identification is locked here while the
    // visual identity stays editable.
    EXPECT_FALSE(central->findChild<QGroupBox*>(QStringLiteral("grpIdentificacaodaempresa"))->isEnabled());
    EXPECT_TRUE(central->findChild<QGroupBox*>(QStringLiteral("grpIdentidadevisual"))->isEnabled());
    EXPECT_TRUE(Controle<QLabel>(*central, "lblOrigemDados")
                    ->text()
                    .startsWith(QStringLiteral("Dados mantidos pela retaguarda")));
    // The two integrations exclude each other.
    ws->setChecked(true);
    // Ticking the second integration has to undo the first completely: box cleared, receipt
    // question locked, port opened and the company identification editable again.
    EXPECT_FALSE(retaguarda->isChecked());
    EXPECT_FALSE(pergunta->isEnabled());
    EXPECT_TRUE(porta->isEnabled());
    EXPECT_TRUE(central->findChild<QGroupBox*>(QStringLiteral("grpIdentificacaodaempresa"))->isEnabled());
    EXPECT_EQ(central->lblEstado->text(), QStringLiteral("Alteracoes pendentes - salvar ou cancelar."));

    auto* sitef = Controle<QCheckBox>(*central, "terTEF_SITEF");
    auto* cliente = Controle<QCheckBox>(*central, "terTEF_TEFDIAL");
    // Ticked first on purpose, so that enabling the other one must clear it as well as disable it.
    cliente->setChecked(true);
    sitef->setChecked(true);
    EXPECT_FALSE(cliente->isEnabled());
    EXPECT_FALSE(cliente->isChecked());

    auto* numero = Controle<QLineEdit>(*central, "edtNumeroTerminal");
    auto* serie = Controle<QLabel>(*central, "lblSerieNFCe");
    EXPECT_EQ(serie->text(), QStringLiteral("Série da NFC-e: 007"));
    // 0 and 1000 lie just outside the accepted 1 to 999 and show a dash; 12 is padded to three
    // digits. The labels are read as UTF-8 because of the accent.
    for (const auto& [texto, rotulo] : {std::pair{"0", "Série da NFC-e: -"}, std::pair{"1000", "Série da NFC-e: -"},
                                        std::pair{"12", "Série da NFC-e: 012"}}) {
        numero->setText(QString::fromLatin1(texto));
        EXPECT_EQ(serie->text(), QString::fromUtf8(rotulo));
    }

    // Editing the calendar takes the confirmation back.
    auto* confirmado = Controle<QCheckBox>(*central, "cfgCALENDARIOFISCALConfirmado");
    EXPECT_TRUE(confirmado->isChecked());
    // The date is a valid one: any edit is enough to withdraw the confirmation, not just a wrong
    // entry.
    Controle<QLineEdit>(*central, "cfgCALENDARIOFISCALInicio")->setText(QStringLiteral("01/02/2027"));
    EXPECT_FALSE(confirmado->isChecked());

    // Cancel closes and leaves everything stored as it was.
    const QString antes = t.Fotografia();
    // The snapshot was taken after all the edits, so equality shows that the cancel itself writes
    // nothing.
    central->CentralCancelarClick();
    EXPECT_EQ(central->ModalResultado(), Kestro::Mensagens::mrCancel);
    EXPECT_EQ(t.Fotografia(), antes);
}

// Runs the restricted mode twice over: navigation must be locked to section 7, and the save must
// leave settings of other sections alone even if their controls were changed.
TEST(CentralConfiguracao, SoBackupMostraEGravaSoAsCopiasDeSeguranca) {
    TCentralTeste t;
    const QString pasta = Teste::NovaPastaTemporaria();
    auto contexto = t.Contexto();
    // Built directly rather than through the rig's Abrir, because the restriction is applied
    // before the window is shown.
    auto central = std::make_unique<TFrmConfigPdv>(nullptr, contexto);
    central->RestringirAoBackup();
    central->show();
    EXPECT_EQ(central->SecaoAtual(), 7);
    EXPECT_FALSE(central->edtBuscaConfiguracao->isEnabled());
    EXPECT_FALSE(central->lstSecoes->isEnabled());
    EXPECT_TRUE(central->findChild<QGroupBox*>(QStringLiteral("grpCopiasdeseguranca"))->isVisibleTo(central.get()));
    EXPECT_FALSE(central->findChild<QGroupBox*>(QStringLiteral("grpDiagnostico"))->isVisibleTo(central.get()));
    // A request for another section by code must be ignored too, not only the disabled list and
    // search box.
    central->MostrarSecao(0);
    EXPECT_EQ(central->SecaoAtual(), 7);

    Controle<QSpinBox>(*central, "cfgBACKUPQtBackupsManter")->setValue(30);
    Controle<QLineEdit>(*central, "cfgBACKUPDiretorioBackup")->setText(pasta);
    // The control exists although its page cannot be reached; the save must ignore it, so 48 is
    // still read below and not 40.
    Controle<QSpinBox>(*central, "cfgPDVColunasNaoFiscal")->setValue(40); // not this window's
    central->CentralSalvarClick();
    EXPECT_TRUE(t.Erros.isEmpty() && t.Estruturados.isEmpty()) << (t.Erros + t.Estruturados).join(u';').toStdString();
    EXPECT_EQ(t.Perguntas.last(), QStringLiteral("Salvar as configuracoes deste terminal?"));
    EXPECT_EQ(t.Supervisores, 0); // nothing of the orders changed
    EXPECT_EQ(t.Catalogo(QStringLiteral("BACKUP"), QStringLiteral("QtBackupsManter")), QStringLiteral("30"));
    EXPECT_EQ(t.Catalogo(QStringLiteral("BACKUP"), QStringLiteral("DiretorioBackup")), pasta);
    EXPECT_EQ(t.Catalogo(QStringLiteral("PDV"), QStringLiteral("ColunasNaoFiscal")), QStringLiteral("48"));
}

// Tab on every page goes from field to field: no stop the operator cannot
// see (the page's scroll area), and each stop is on the page shown.
TEST(CentralConfiguracao, TabDeCadaPaginaSoParaEmControlesVisiveis) {
    TCentralTeste t;
    auto central = t.Abrir();
    central->show();
    // Focus moves only in an active window, so the tab order cannot be followed before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(central.get()));
    QApplication::setActiveWindow(central.get());
    auto* lista = Controle<QListWidget>(*central, "lstSecoes");
    for (int secao = 0; secao < lista->count(); ++secao) {
        central->MostrarSecao(secao);
        // Lets the page finish showing and laying out before visibility is read.
        QApplication::processEvents();
        const QList<QWidget*> paradas = Mensagens::Teste::ParadasDeTab(lista);
        // Guards the loop below: with an empty list of stops it would pass without having checked
        // anything.
        EXPECT_GT(paradas.size(), 3) << secao;
        for (QWidget* w : paradas) {
            EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr) << secao << ": " << w->objectName().toStdString();
            EXPECT_TRUE(w->isVisible()) << secao << ": " << w->objectName().toStdString();
        }
    }
}

// Takes the certificate from a PFX file in the folder to the filled-in fields, then spoils first
// the serial number and then the password to see both failures reported.
TEST(CentralConfiguracao, CertificadoDaPastaPFXSelecionadoEConsultado) {
    TCentralTeste t;
    const auto& c = Teste::CertificadosTeste();
    // Copied in before the window opens and looks in that folder.
    QFile::copy(c.EmpresaPfx, QDir(t.PastaCertificados).filePath(QFileInfo(c.EmpresaPfx).fileName()));
    auto central = t.Abrir();
    auto* serie = Controle<QLineEdit>(*central, "terNFE_CERTIFICADO_NUMERO");
    auto* senha = Controle<QLineEdit>(*central, "terNFE_CERTIFICADO_SENHA");
    auto* titular = Controle<QLineEdit>(*central, "edtTitularCertificado");
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Controle<QLineEdit>(*central, "terNFE_TOKEN_NUMERO")->echoMode(), QLineEdit::Password);

    // Needed before the selection: a PFX file is protected by its password, and holder and serial
    // can be read only once it opens.
    senha->setText(QString::fromLatin1(c.Senha));
    QStringList oferecidos;
    // Stands in for the selection dialog: keeps the offered lines for inspection and picks the
    // first.
    t.Escolha = [&](const QStringList& opcoes) {
        oferecidos = opcoes;
        return 0;
    };
    QTest::mouseClick(Controle<QPushButton>(*central, "btnSelecionarCertificado"), Qt::LeftButton);
    // ASSERT, because the next checks index the first line.
    ASSERT_EQ(oferecidos.size(), 1);
    EXPECT_TRUE(
        oferecidos[0].startsWith(c.EmpresaSerie + QStringLiteral(" | EMPRESA TESTE LTDA | CNPJ 11.222.333/0001-81")));
    EXPECT_TRUE(oferecidos[0].endsWith(QStringLiteral(" | A1"))) << oferecidos[0].toStdString();
    EXPECT_EQ(serie->text(), c.EmpresaSerie);
    EXPECT_EQ(titular->text(), QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(Controle<QLineEdit>(*central, "edtCNPJCertificado")->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_FALSE(Controle<QLineEdit>(*central, "edtValidadeCertificado")->text().isEmpty());

    // No button is pressed here: changing the serial is enough to look the certificate up again
    // and replace the holder's name with the notice.
    serie->setText(QStringLiteral("ABCDEF"));
    EXPECT_EQ(titular->text(), QStringLiteral("Certificado nao encontrado neste computador"));
    senha->setText(QStringLiteral("errada"));
    QTest::mouseClick(Controle<QPushButton>(*central, "btnSelecionarCertificado"), Qt::LeftButton);
    // With the wrong password the selection ends in a warning. A total of one also shows that the
    // earlier, successful selection gave none.
    EXPECT_EQ(t.Avisos.size(), 1);
}

// Prepares a complete company, certificate and NFC-e setup so that the two pages are captured with
// realistic content, and checks that each image has the right size and is not blank.
TEST(CentralConfiguracao, CapturaDeDuasPaginas) {
    TCentralTeste t;
    t.Sql(QStringLiteral(
        "insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, INSCR_ESTADUAL, CRT, CEP, UF, "
        "CIDADE, ENDERECO, NUMERO, BAIRRO, FONE, EMAIL) values (1, 'MERCADO BOM PRECO LTDA', 'BOM PRECO', "
        "'11222333000181', '123456789110', 1, '01310100', 'SP', 'Sao Paulo', 'Avenida Paulista', '1000', "
        "'Bela Vista', '1133334444', 'contato@bompreco.com.br')"));
    const auto& c = Teste::CertificadosTeste();
    QFile::copy(c.EmpresaPfx, QDir(t.PastaCertificados).filePath(QFileInfo(c.EmpresaPfx).fileName()));
    // Made from the terminal's own credentials, so that the window can recover the values
    // protected here. Each secret is protected under the name of the column it is stored in.
    PDV::Configuracao::TSegredosBanco segredos(t.Config().Credenciais());
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'H', NFE_WS_UF_DESTINO = 'SP', "
                         "NFE_TOKEN_ID = '000001', NFE_TOKEN_NUMERO = '%1', NFE_CERTIFICADO_NUMERO = '%2', "
                         "NFE_CERTIFICADO_SENHA = '%3' where ID_CONFIGURACAO = 7")
              .arg(segredos.Proteger(QStringLiteral("NFE_TOKEN_NUMERO"),
                                     QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123")),
                   c.EmpresaSerie,
                   segredos.Proteger(QStringLiteral("NFE_CERTIFICADO_SENHA"), QString::fromLatin1(c.Senha))));
    auto central = t.Abrir();
    // The holder can appear only if the stored password was recovered and opened the PFX file, so
    // this covers the whole chain before the capture.
    EXPECT_EQ(central->findChild<QLineEdit*>(QStringLiteral("edtTitularCertificado"))->text(),
              QStringLiteral("EMPRESA TESTE LTDA"));
    // A fixed size keeps the captures comparable; the check on the image further down expects
    // exactly these pixels, which holds at a device pixel ratio of 1.
    central->resize(1280, 820);
    const QString pasta = Teste::PastaBuild() + QStringLiteral("/screenshots");
    QDir().mkpath(pasta);
    for (const auto& [secao, nome] :
         {std::pair{0, "central-configuracoes-empresa.png"}, std::pair{3, "central-configuracoes-nfce.png"}}) {
        central->MostrarSecao(secao);
        // The new page has to be laid out before it is grabbed, or the image could still show the
        // previous state.
        QApplication::processEvents();
        const QImage imagem = central->grab().toImage();
        ASSERT_FALSE(imagem.isNull());
        EXPECT_EQ(imagem.size(), QSize(1280, 820));
        const QString arquivo = QDir(pasta).filePath(QString::fromLatin1(nome));
        ASSERT_TRUE(imagem.save(arquivo));
        // Not a blank page: the page draws its settings.
        QSet<QRgb> cores;
        // Every seventh pixel in both directions is enough: 118 rows by 183 columns, about 21,600
        // samples. An empty page would give a single colour.
        for (int y = 0; y < imagem.height(); y += 7)
            for (int x = 0; x < imagem.width(); x += 7)
                cores.insert(imagem.pixel(x, y));
        EXPECT_GT(cores.size(), 4);
        // The picture in the documentation is replaced only on request through this variable, so
        // an ordinary run leaves the source folder untouched.
        if (secao == 3 && qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
            // Removed first because QFile::copy does not overwrite an existing file.
            QFile::remove(Teste::PastaFontes() + QStringLiteral("/docs/central-configuracoes-nfce.png"));
            QFile::copy(arquivo, Teste::PastaFontes() + QStringLiteral("/docs/central-configuracoes-nfce.png"));
        }
    }
}
