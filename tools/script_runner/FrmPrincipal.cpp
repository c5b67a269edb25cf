/*
 * Builds the window and carries out the operator's choices: picking a database, picking a folder
 * and running the selected scripts. A connection lives only inside one handler: cbxEmpresasChange
 * and btnScriptExecutarClick open it through Reconectar and drop it through FecharConexao before
 * they return. The folder field drives the script list through its change signal, and the database
 * list's index is also the index into FEmpresas. Handlers that use the database catch exceptions,
 * keep their text and show it after the connection is closed.
 */
#include "tools/script_runner/FrmPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>


#include "foundation/config/ArquivoIni.h"
#include "foundation/config/ArquivoIniEmDisco.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/forms/EstiloFoco.h"
#include "tools/script_runner/CredenciaisExecutor.h"

namespace Kestro::Ferramentas::ExecutorScripts {

using namespace BancoDados;

namespace {

// The wait cursor while the database is busy (never over a message box).
struct TCursorEspera {
    TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and remove an override set by another scope.
    TCursorEspera(const TCursorEspera&) = delete;
    TCursorEspera& operator=(const TCursorEspera&) = delete;
};

// Shows a modal box and returns the value of the button pressed. Captions are replaced just on the
// buttons the box has, since button() gives null for the others.
int Mostrar(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto,
            QMessageBox::StandardButtons botoes = QMessageBox::Ok,
            QMessageBox::StandardButton padrao = QMessageBox::NoButton) {
    QMessageBox caixa(icone, titulo, texto, botoes, pai);
    if (QAbstractButton* sim = caixa.button(QMessageBox::Yes)) sim->setText(QStringLiteral("Sim"));
    if (QAbstractButton* nao = caixa.button(QMessageBox::No)) nao->setText(QStringLiteral("Não"));
    if (padrao != QMessageBox::NoButton) caixa.setDefaultButton(padrao);
    return caixa.exec();
}

void MensagemSimples(QWidget* pai, const QString& texto) { Mostrar(pai, QMessageBox::NoIcon, TituloAplicacao, texto); }

// Section CONFIG of "config.ini": read as it always was, used for nothing,
// never written. An unreadable file leaves the defaults.
TConfigBD LerBancoConfigurado(const QString& arquivo) {
    TConfigBD banco;
    banco.Servidor = QStringLiteral("LOCALHOST");
    banco.Caminho = QStringLiteral("DADOS.FDB");
    try {
        const auto ini = PDV::Configuracao::TArquivoIni::DeBytes(PDV::Configuracao::LerBytesArquivo(arquivo));
        const QString secao = QStringLiteral("CONFIG");
        // Each read passes the current field as its default, so a key absent from the file keeps
        // the value set above.
        banco.Servidor = ini.ReadString(secao, QStringLiteral("BancoServidor"), banco.Servidor);
        banco.Porta = ini.ReadInteger(secao, QStringLiteral("BancoPorta"), banco.Porta);
        banco.Caminho = ini.ReadString(secao, QStringLiteral("BancoCaminho"), banco.Caminho);
    } catch (const Kestro::Exception&) {
        // Nothing depends on it.
    }
    return banco;
}

} // namespace

void PrepararAplicacaoExecutor() {
    QApplication::setApplicationName(TituloAplicacao);
    // The application takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new PDV::Apresentacao::TEstiloFocoVisivel);
}

// The paths are made absolute once, so a later change of working directory does not move them.
// MontarTela must come before FormCreate, which fills the widgets it makes.
TfrmPrincipal::TfrmPrincipal(const QString& executavel, QWidget* parent) : QWidget(parent) {
    const QFileInfo info(executavel);
    FPasta = QDir::toNativeSeparators(info.absolutePath());
    // "/opt/pdv/Kestro_RunScript" gives "/opt/pdv/Kestro_RunScript.log".
    FArquivoSpool = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".log"));
    FArquivoCredenciais = ArquivoCredenciaisExecutor(info.absoluteFilePath());
    MontarTela();
    FormCreate();
}

// Defined here because the header only forward-declares TConexao, and destroying the unique_ptr
// needs the full type.
TfrmPrincipal::~TfrmPrincipal() { FecharConexao(); }

// Widgets get a parent on creation or through a layout, so Qt deletes them with the window. The
// signals are connected last, once every widget they reach exists.
void TfrmPrincipal::MontarTela() {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Executor de scripts"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(797, 522);
    // Centres the window. On a free area of 1920 x 1080 at the origin the centre is (959, 539) and
    // the window's own is (398, 260), so it moves to (561, 279). Without a screen the position is
    // left alone.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    auto* grpOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    grpOpcoes->setFixedHeight(58);
    cbxEmpresas = new QComboBox(grpOpcoes);
    cbxEmpresas->setEditable(false);
    edtPastaScripts = new QLineEdit(grpOpcoes);
    // The operator cannot type a path; it changes through the folder dialog or from code.
    edtPastaScripts->setReadOnly(true);
    btnProcurarPasta = new QPushButton(QStringLiteral("Procurar"), grpOpcoes);
    auto* opcoes = new QGridLayout(grpOpcoes);
    opcoes->setContentsMargins(8, 2, 8, 4);
    opcoes->setVerticalSpacing(1);
    opcoes->addWidget(new QLabel(QStringLiteral("Banco de dados"), grpOpcoes), 0, 0);
    opcoes->addWidget(new QLabel(QStringLiteral("Pasta de scripts"), grpOpcoes), 0, 1);
    opcoes->addWidget(cbxEmpresas, 1, 0);
    opcoes->addWidget(edtPastaScripts, 1, 1);
    opcoes->addWidget(btnProcurarPasta, 1, 2);
    opcoes->setColumnStretch(0, 2);
    opcoes->setColumnStretch(1, 3);

    auto* grpScripts = new QGroupBox(QStringLiteral("Scripts"), this);
    grpScripts->setFixedWidth(213);
    lstScripts = new QListWidget(grpScripts);
    lstScripts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnScriptExecutar = new QPushButton(QStringLiteral("Executar Scripts"), grpScripts);
    auto* scripts = new QVBoxLayout(grpScripts);
    scripts->addWidget(lstScripts);
    scripts->addWidget(btnScriptExecutar);

    auto* grpStatus = new QGroupBox(QStringLiteral("Status"), this);
    lblConexao = new QLabel(grpStatus);
    mmoSaida = new QPlainTextEdit(grpStatus);
    mmoSaida->setReadOnly(true);
    mmoSaida->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoSaida->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoSaida->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pbProgresso = new QProgressBar(grpStatus);
    auto* status = new QVBoxLayout(grpStatus);
    status->addWidget(lblConexao);
    status->addWidget(mmoSaida, 1);
    status->addWidget(pbProgresso);

    auto* baixo = new QHBoxLayout;
    baixo->addWidget(grpScripts);
    baixo->addWidget(grpStatus, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    raiz->addWidget(grpOpcoes);
    raiz->addLayout(baixo, 1);

    // Only the operator's choice, as the list's change event: filling the list
    // calls the handler itself.
    connect(cbxEmpresas, &QComboBox::activated, this, [this] { cbxEmpresasChange(); });
    connect(btnProcurarPasta, &QPushButton::clicked, this, [this] { btnProcurarPastaClick(); });
    // textChanged also fires for setText and clear, so any change of the path lists the files
    // again; FormCreate and btnProcurarPastaClick rely on that.
    connect(edtPastaScripts, &QLineEdit::textChanged, this, [this] { edtPastaScriptsChange(); });
    connect(lstScripts, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { lstScriptsDblClick(i); });
    connect(btnScriptExecutar, &QPushButton::clicked, this, [this] { btnScriptExecutarClick(); });
}

void TfrmPrincipal::FormCreate() {
    CarregarBancos();
    mmoSaida->clear();
    pbProgresso->hide();
    // This fills the script list too, through the field's change signal.
    edtPastaScripts->setText(FPasta);
}

// Rebuilds the list and connects to its first entry. A load error is held back until the list is
// repainting again, because the message box blocks.
void TfrmPrincipal::CarregarBancos() {
    cbxEmpresas->setUpdatesEnabled(false);
    cbxEmpresas->clear();
    // Cleared before loading, so a failed load leaves no entries from an earlier one.
    FEmpresas.clear();
    FBancoConfigurado = LerBancoConfigurado(QDir(FPasta).filePath(QStringLiteral("config.ini")));
    QString erro;
    try {
        FEmpresas = CarregarEmpresas(QDir(FPasta).filePath(QStringLiteral("empresas.xml")));
    } catch (const std::exception& e) {
        erro = MensagemExcecao(e);
    }
    // Items go in with the same order and count as FEmpresas; the selected index is used directly
    // on the vector.
    for (const TEmpresa& e : FEmpresas)
        cbxEmpresas->addItem(e.Descricao);
    if (!FEmpresas.empty()) cbxEmpresas->setCurrentIndex(0);
    cbxEmpresas->setUpdatesEnabled(true);
    if (!erro.isEmpty()) ErroPadrao(erro);
    cbxEmpresasChange();
}

// Needs a selected entry: an index of -1 turns into a huge size_t and at() throws. Both callers
// check the index first.
void TfrmPrincipal::Reconectar() {
    FecharConexao();
    const TConfigBD& banco = FEmpresas.at(size_t(cbxEmpresas->currentIndex())).Banco;
    // Read again for each connection, so an edited file counts without a restart. If this throws,
    // FConexao is already empty.
    const TCredenciaisBanco credenciais = LerCredenciaisExecutor(FArquivoCredenciais);
    TParametrosConexao p;
    p.Banco = banco.TextoBanco();
    p.Usuario = credenciais.Usuario;
    p.Senha = credenciais.Senha;
    p.ConjuntoCaracteres = QStringLiteral("ISO8859_1");
    FConexao = std::make_unique<TConexao>(std::move(p));
    // The object is stored before it is opened, so a failure here leaves a connection that the
    // caller's FecharConexao discards.
    FConexao->Abrir();
    // The scripts' current_timestamp (the embedded engine runs here) and the spool's times on the company's
    // state's clock, as the checkout's own; a database without a company keeps the computer's.
    try {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        const QString uf =
            tx.ConsultarValor(QStringLiteral("select first 1 UF from TB_EMPRESA order by ID_EMPRESA")).ComoTexto();
        // The read ends before the clock changes, and a database error in it skips the change.
        // Errors of other kinds go on to the caller.
        tx.Confirmar();
        Kestro::Relogio::AdotarFusoDoEstado(uf);
    } catch (const EBancoDados&) {
        // Not a shop's database: nothing to adopt.
    }
}

// Does nothing without a connection, so callers need not check. A database error while closing is
// swallowed and the object is still released.
void TfrmPrincipal::FecharConexao() {
    if (!FConexao) return;
    try {
        FConexao->Fechar();
    } catch (const EBancoDados&) {
        // A connection already lost has nothing left to close.
    }
    FConexao.reset();
}

void TfrmPrincipal::cbxEmpresasChange() {
    const int indice = cbxEmpresas->currentIndex();
    // The index is -1 when the list is empty: no label, no connection and no message.
    if (indice < 0 || size_t(indice) >= FEmpresas.size()) return;
    // Set before connecting, so after a failure the label still names the chosen database, just
    // without a version.
    lblConexao->setText(QStringLiteral("Conectado a: ") + FEmpresas[size_t(indice)].Banco.GetStringConexao());
    QString erro;
    {
        // The inner block ends before the error box below, which gives the normal cursor back
        // first.
        TCursorEspera espera;
        try {
            Reconectar();
            TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
            const QString versao =
                tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoTexto();
            tx.Confirmar();
            lblConexao->setText(lblConexao->text() + QStringLiteral("       Versão: ") + versao);
        } catch (const std::exception& e) {
            erro = MensagemExcecao(e);
        }
        // The read transaction went out of scope with the try block, so none is open when the
        // connection closes.
        FecharConexao();
    }
    if (!erro.isEmpty()) ErroPadrao(erro);
}

void TfrmPrincipal::btnProcurarPastaClick() {
    // Emptied before the dialog opens, which also empties the script list. Cancelling therefore
    // leaves no folder chosen rather than the previous one.
    edtPastaScripts->clear();
    QFileDialog dialogo(this,
                        QStringLiteral("Selecione o diretório onde se encontram os scripts que deseja executar:"));
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
        edtPastaScripts->setText(QDir::toNativeSeparators(dialogo.selectedFiles().constFirst()));
}

void TfrmPrincipal::edtPastaScriptsChange() {
    lstScripts->clear();
    const QString pasta = edtPastaScripts->text();
    // QDir takes an empty path as the working directory, whose files would otherwise be listed.
    if (pasta.trimmed().isEmpty()) return;
    const QFileIconProvider icones;
    // Name filters ignore case by default, so "c.sql" is listed too. Folders and hidden files are
    // left out, and the sorting ignores case: "A.SQL", "b.SQL", "c.sql".
    const QFileInfoList arquivos =
        QDir(pasta).entryInfoList({QStringLiteral("*.SQL")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& arquivo : arquivos) {
        // Giving the list as parent both appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(icones.icon(arquivo), arquivo.fileName(), lstScripts);
        // The full path travels with the item; opening and running the file read it from here.
        item->setData(Qt::UserRole, arquivo.absoluteFilePath());
    }
}

void TfrmPrincipal::lstScriptsDblClick(QListWidgetItem* item) {
    // The desktop's program for the file, never a command line made from its name.
    if (item) QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
}

// Checks the choices, connects, loads the selected files, runs them in one transaction and settles
// it by the number of failures. Once past the two checks, success and failure both reach the
// closing steps at the end, which restore the button, the bar and the label.
void TfrmPrincipal::btnScriptExecutarClick() {
    mmoSaida->clear();
    if (edtPastaScripts->text().trimmed().isEmpty()) {
        ErroPadrao(QStringLiteral("Informe a pasta onde se encontram os scripts que deseja executar!"));
        return;
    }
    if (cbxEmpresas->currentIndex() < 0) {
        ErroPadrao(QStringLiteral("Informe o banco de dados onde deseja executar o script escolhido!"));
        return;
    }
    // Declared outside the try so that the handler can undo it; Ativa() tells whether there is
    // anything to undo.
    TTransacao transacao;
    QString erro;
    try {
        {
            TCursorEspera espera;
            // The old log goes before anything else can fail, so a run that stops early leaves no
            // earlier log to be mistaken for its own.
            if (QFile::exists(FArquivoSpool) && !QFile::remove(FArquivoSpool))
                throw Kestro::Exception(QStringLiteral("Não foi possível apagar o log %1").arg(FArquivoSpool));
            Reconectar();
            transacao = FConexao->IniciarTransacao(TOpcoesTransacao::ComEspera(std::nullopt));
        }
        // Enabled again after the try and its handler, whichever way the run ends.
        btnScriptExecutar->setEnabled(false);
        std::vector<TScriptSql> scripts;
        // Walks the rows instead of asking for the selected items, so the order is that of the
        // list and not that of the clicks.
        for (int i = 0; i < lstScripts->count(); ++i) {
            const QListWidgetItem* item = lstScripts->item(i);
            if (item->isSelected())
                scripts.push_back({item->text(), LerArquivoScript(item->data(Qt::UserRole).toString(), true)});
        }
        if (scripts.empty()) throw Kestro::Exception(QStringLiteral("Nenhum script foi selecionado para execução!"));
        // The first script calls the others, so they run in list order as one script.
        if (scripts.size() >= 2) {
            QString& primeiro = scripts.front().Texto;
            // The calls need a line of their own. With B.SQL and C.SQL also selected, a first text
            // ending in "V = 'A'" becomes that text, a line break, "@B.SQL", a line break,
            // "@C.SQL" and a line break.
            if (!primeiro.endsWith(u'\n')) primeiro += u'\n';
            for (size_t i = 1; i < scripts.size(); ++i)
                primeiro += u'@' + scripts[i].Nome + u'\n';
        }

        TOpcoesScript opcoes;
        // A failed statement is counted in Falhas and the run goes on, which is why the operator
        // is asked at the end.
        opcoes.PararNoPrimeiroErro = false;
        opcoes.AutoDDL = false;
        // Longest echo of a statement, in characters; a longer one is cut.
        opcoes.TamanhoEco = 50;
        opcoes.ArquivoSpool = FArquivoSpool;
        opcoes.AoEscrever = [this](TTipoSaidaScript tipo, const QString& texto) { ADScriptConsolePut(tipo, texto); };
        opcoes.AoProgredir = [this](int feitos, int total) { ADScriptProgress(feitos, total); };
        TResultadoScript resultado;
        {
            // Ends with the run, so the outcome boxes below appear with the normal cursor.
            TCursorEspera espera;
            resultado = TExecutorScript(opcoes).ExecutarPrimeiro(transacao, scripts);
        }
        if (resultado.Falhas == 0) {
            // Committed before the message, so the transaction does not stay open while the box
            // waits.
            transacao.Confirmar();
            MensagemSimples(this, QStringLiteral("Script executado corretamente!"));
        } else if (Mostrar(this, QMessageBox::Question, QStringLiteral("Erro"),
                           QStringLiteral("Ocorreram \"%1\" erros durante a execução do script, deseja confirmar as "
                                          "transações efetudas mesmo assim?")
                               .arg(resultado.Falhas),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            transacao.Confirmar();
            MensagemSimples(this, QStringLiteral("Script executado com erros, alterações foram GRAVADAS!"));
        } else {
            // Anything but "Sim" ends here, including dismissing the box, and "Não" is the default
            // button.
            transacao.Desfazer();
            MensagemSimples(this, QStringLiteral("Script executado com erros, alterações foram DESFEITAS!"));
        }
    } catch (const std::exception& e) {
        erro = MensagemExcecao(e);
        try {
            // Undone while the connection is still open; FecharConexao comes later.
            if (transacao.Ativa()) transacao.Desfazer();
        } catch (const EBancoDados&) {
            // A lost connection undoes the transaction by itself.
        }
    }
    pbProgresso->hide();
    FecharConexao();
    btnScriptExecutar->setEnabled(true);
    // Connects afresh to show the version the scripts may have changed. If that fails, its own box
    // comes before the run's error.
    cbxEmpresasChange();
    if (!erro.isEmpty())
        Mostrar(this, QMessageBox::Critical, QStringLiteral("Erro"),
                QStringLiteral("Ocorreu o seguinte erro: \r\n") + erro);
}

void TfrmPrincipal::ADScriptConsolePut(TTipoSaidaScript tipo, const QString& texto) {
    // Other kinds of output are not shown in the window.
    if (tipo != TTipoSaidaScript::Eco && tipo != TTipoSaidaScript::Erro && tipo != TTipoSaidaScript::Comando) return;
    mmoSaida->appendPlainText(texto.trimmed());
    // An error or a command is followed by an empty line, an echo is not.
    if (tipo != TTipoSaidaScript::Eco) mmoSaida->appendPlainText(QString());
}

void TfrmPrincipal::ADScriptProgress(int feitos, int total) {
    // The maximum goes first because QProgressBar ignores a value outside its range: 3 would be
    // lost while the maximum was still 2.
    pbProgresso->setMaximum(total);
    pbProgresso->setValue(feitos);
    if (pbProgresso->isHidden()) pbProgresso->show();
    // No events run during a run: paint the bar now.
    pbProgresso->repaint();
}

// Titled with the application's name, while a run that fails with an exception uses a box titled
// "Erro".
void TfrmPrincipal::ErroPadrao(const QString& mensagem) {
    Mostrar(this, QMessageBox::Critical, TituloAplicacao, mensagem);
}

} // namespace Kestro::Ferramentas::ExecutorScripts
