#pragma once
// The window of the numbering conference after a database restore: the
// supervisor picks a terminal, sees its local numbering, compares authorised
// XML files of the outside archive and records the conclusion for support.
// Main thread only; modal.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"
#include "nfce/pending/ConferenciaRestauracaoNFCe.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kestro::PDV::Fiscal {

class TFrmConferenciaRestauracaoNFCe : public QDialog {
    Q_OBJECT
public:
    using TConsultar = std::function<QString(int terminal)>;
    using TComparar = std::function<TComparacaoAcervoNFCe(int terminal, const QString& arquivo)>;
    using TRegistrarConclusao = std::function<bool(int terminal, const QString& texto)>;

    TFrmConferenciaRestauracaoNFCe(QWidget* dono, const QList<int>& terminais, int terminalAtual, TConsultar consultar,
                                   TComparar comparar, TRegistrarConclusao registrarConclusao);

    // The terminal selected in the combo, 0 when none.
    int TerminalSelecionado() const;

    QLabel* lblTerminal;
    QComboBox* cbxTerminal;
    QPlainTextEdit* Resultado;
    QPushButton* btnComparar;
    QPushButton* btnRegistrar;
    QPushButton* btnFechar;
    QFileDialog* dlgXMLAutorizado;

private:
    void SelecionarTerminal();
    void CompararXML();
    void Registrar();

    TConsultar FConsultar;
    TComparar FComparar;
    TRegistrarConclusao FRegistrar;
    QString FConferenciaExterna;
};

// Shows the window modally over the connection and the context (the
// terminals of TB_ECF and the active one) and frees it.
void AbrirConferenciaRestauracaoNFCe(QWidget* dono, BancoDados::TConexao& conexao,
                                     const TContextoConferenciaRestauracao& contexto);

} // namespace Kestro::PDV::Fiscal
