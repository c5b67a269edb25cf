#pragma once
// TFrmSpedDFGeracao: the operator's dialog of the Federal District's digital
// fiscal book: the period (today to today by default), a confirmation, the
// generation under a blocking wait, the generated-file dialog and the success
// notice. A failed generation leaves the dialog open and goes to TratarErro.
//
// Thread: main; modal.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>

#include "foundation/forms/TelaBaseDialogo.h"

class QDateEdit;

namespace Kestro::PDV::Fiscal {

// Writes the file of the period named after the moment; its full name.
using TGerarArquivoSpedDF = std::function<QString(const QDate& inicio, const QDate& fim, const QDateTime& momento)>;

class TFrmSpedDFGeracao : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmSpedDFGeracao(QWidget* dono, TGerarArquivoSpedDF gerarArquivo);

    // A date editor at its minimum is a date not given.
    QDateEdit* edtDataInicial = nullptr;
    QDateEdit* edtDataFinal = nullptr;
    // The moment of the file name (the clock when empty).
    std::function<QDateTime()> Agora;
    // A failure of the generation (a message box when empty).
    std::function<void(const std::exception&)> TratarErro;

    // "Gerar".
    void btnConfirmarClick() override;

private:
    TGerarArquivoSpedDF FGerarArquivo;
};

} // namespace Kestro::PDV::Fiscal
