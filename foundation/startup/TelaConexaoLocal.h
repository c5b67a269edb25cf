#pragma once
// The connection settings screen: server, port and database path of
// CONEXAO_LOCAL, written only after a test connection to that database
// succeeded (see ConfiguracaoConexaoLocal.h). Opened by the start-up when the
// local database cannot be opened, and by the settings centre. Main thread.
#include <QDialog>
#include <functional>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Kestro::PDV::Infraestrutura {

class TFrmConfigConexaoLocal : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConfigConexaoLocal(QWidget* parent = nullptr);

    // Shows the screen modally over `config`, with `motivo` (why the database
    // could not be opened) above the fields when given; true when the
    // settings were tested and saved.
    static bool Executar(Configuracao::TConfigFile& config, const QString& motivo = {}, QWidget* parent = nullptr);
    // Keeps the configuration and fills the fields from CONEXAO_LOCAL.
    void Carregar(Configuracao::TConfigFile& config);
    // The reason shown above the fields (lblMotivo); empty hides it.
    void DefinirMotivo(const QString& motivo);

    // How a refusal is shown (default: the message framework's error dialog)
    // and how the database is tested (default: TestarBancoTerminal).
    void DefinirMostrarErro(std::function<void(const QString&)> mostrar) { FMostrarErro = std::move(mostrar); }
    void DefinirTestar(std::function<void(const BancoDados::TParametrosConexao&)> testar) { FTestar = std::move(testar); }

private slots:
    void btnTestarSalvarClick();

private:
    Configuracao::TConfigFile* FConfig = nullptr;
    std::function<void(const QString&)> FMostrarErro;
    std::function<void(const BancoDados::TParametrosConexao&)> FTestar;
    QLabel* lblTitulo;
    QLabel* lblAjuda;
    QLabel* lblMotivo;
    QLabel* lblServidor;
    QLineEdit* edtServidor;
    QLabel* lblPorta;
    QLineEdit* edtPorta;
    QLabel* lblBase;
    QLineEdit* edtBase;
    QPushButton* btnTestarSalvar;
    QPushButton* btnCancelar;
};

} // namespace Kestro::PDV::Infraestrutura
