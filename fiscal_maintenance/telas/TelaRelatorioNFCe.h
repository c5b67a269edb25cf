#pragma once
// The NFC-e report: the terminal's documents of one situation in a period,
// shown in a preview that prints or exports PDF. Main thread; modal.
#include <QDate>
#include <QList>
#include <QString>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/forms/TelaBaseBranca.h"

class QButtonGroup;
class QDateEdit;
class QDialog;
class QPushButton;
class QRadioButton;
class QTextDocument;

namespace Kestro::PDV::Fiscal::Manutencao {

// The report of those rows as a document (A4, 10 mm margins) and as PDF.
class TRelatorioNFCe {
public:
    TRelatorioNFCe(QList<BancoDados::TRegistro> linhas, const QDate& inicial, const QDate& final_);
    [[nodiscard]] QString HTML() const;
    // Raises EInvalidOpException when the file cannot be written.
    void ExportarPDF(const QString& arquivo) const;

private:
    QList<BancoDados::TRegistro> FLinhas;
    QDate FInicial, FFinal;
};

class TFrmRelNFCe : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmRelNFCe(QWidget* dono, BancoDados::TConexao& conexao);
    static void ShowRelatorio(QWidget* dono, BancoDados::TConexao& conexao);

    // "A", "F", "C" or "X".
    [[nodiscard]] QString SituacaoEscolhida() const;

    QDateEdit* edtDataIni;
    QDateEdit* edtDataFim;
    QList<QRadioButton*> EdtSituacao;
    QPushButton* btnConfirmarRelatorio;
    QPushButton* btnVoltar;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Confirmar();

    BancoDados::TConexao& FConexao;
};

// The preview of a prepared report: the pages as drawn, with print and PDF export.
class TFrmPreviaRelatorioNFCe : public QDialog {
    Q_OBJECT
public:
    TFrmPreviaRelatorioNFCe(QWidget* dono, TRelatorioNFCe relatorio);
    [[nodiscard]] const TRelatorioNFCe& Relatorio() const { return FRelatorio; }

    QPushButton* btnExportarPDF;
    QPushButton* btnFechar;

private:
    TRelatorioNFCe FRelatorio;
};

} // namespace Kestro::PDV::Fiscal::Manutencao
