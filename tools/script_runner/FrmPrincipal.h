#pragma once
// The runner's only window, "Executor de scripts": a database of the list, a
// folder and some of its ".SQL" files, run as one script in one transaction
// on that database, then committed or undone as the operator decides. The
// engine's output is shown and kept in the spool log beside the executable
// ("<executable name>.log", the last run only). Everything runs on the main
// thread; a run blocks the window until it ends.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/database/ScriptSql.h"
#include "tools/script_runner/ListaEmpresas.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace Kestro::BancoDados {
class TConexao;
}

namespace Kestro::Ferramentas::ExecutorScripts {

// The application's title: taskbar and message boxes.
inline const QString TituloAplicacao = QStringLiteral("Executor de Scripts");

// The application as the program starts it: its name and the widget style
// that marks the focused control however the focus arrived (the window opens
// with its focus on the database list, plainly shown).
void PrepararAplicacaoExecutor();

class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    // `executavel`: the program's path; its folder holds "empresas.xml",
    // "config.ini", the credentials file and the spool log, and is where the
    // script folder starts.
    explicit TfrmPrincipal(const QString& executavel, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // The handlers, public for the tests that drive the window.
    void cbxEmpresasChange();
    void btnProcurarPastaClick();
    void edtPastaScriptsChange();
    void lstScriptsDblClick(QListWidgetItem* item);
    void btnScriptExecutarClick();

    QString ArquivoSpool() const { return FArquivoSpool; }
    // The database configured in "config.ini" (section CONFIG); read, not offered.
    const TConfigBD& BancoConfigurado() const { return FBancoConfigurado; }

    QComboBox* cbxEmpresas = nullptr;
    QLineEdit* edtPastaScripts = nullptr;
    QPushButton* btnProcurarPasta = nullptr;
    QListWidget* lstScripts = nullptr;
    QPushButton* btnScriptExecutar = nullptr;
    QLabel* lblConexao = nullptr;
    QPlainTextEdit* mmoSaida = nullptr;
    QProgressBar* pbProgresso = nullptr;

private:
    void FormCreate();
    void CarregarBancos();
    void MontarTela();
    // Closes the window's connection and opens a new one on the selected entry.
    void Reconectar();
    void FecharConexao();
    void ADScriptConsolePut(BancoDados::TTipoSaidaScript tipo, const QString& texto);
    void ADScriptProgress(int feitos, int total);
    void ErroPadrao(const QString& mensagem);

    QString FPasta;
    QString FArquivoSpool;
    QString FArquivoCredenciais;
    std::vector<TEmpresa> FEmpresas;
    TConfigBD FBancoConfigurado;
    std::unique_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::Ferramentas::ExecutorScripts
