/*
 * Asks for a period and has the Ato Cotepe file generated by the closure given to the constructor.
 * Confirming checks the dates, asks once more, opens a wait window, calls the generator and passes
 * the file and the wait's identifier to ExibirArquivoGerado. The base class's confirmation comes
 * last, so it is not reached after a refused date, a "no" or a failure.
 */
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

const QString Titulo = QStringLiteral("Ato Cotepe 35/05");

QDateEdit* EditorData(QWidget* pai, const char* nome) {
    auto* e = new QDateEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The minimum stands for "no date", shown blank.
    e->setMinimumDate(QDate(1899, 12, 30));
    // Qt shows this text only when the date equals the minimum. It is a space because an empty
    // text would turn the feature off and show the date itself.
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(Kestro::Relogio::Hoje());
    return e;
}

// 30/12/1899 counts as no date; 31/12/1899 is already a date.
bool SemData(const QDateEdit* e) { return e->date() <= e->minimumDate(); }

// The wait window, closed however the generation ends.
struct TEsperaSped {
    // Creating the object opens the wait, and its destruction closes it, also when an exception
    // unwinds the block.
    Mensagens::TIdEspera Id = TMensagemControl::IniciarEspera(QStringLiteral("Gerando arquivos, aguarde..."));
    ~TEsperaSped() {
        Infraestrutura::ExecutarAoSair("espera do SPED", [this] { TMensagemControl::ConcluirEspera(Id); });
    }
};

} // namespace

// `gerarArquivo` must hold a function: it is called later without a test.
TFrmSpedDFGeracao::TFrmSpedDFGeracao(QWidget* dono, TGerarArquivoSpedDF gerarArquivo)
    : TFrmBasicoDialogo(dono, Titulo, QStringLiteral("FrmSpedDFGeracao")), FGerarArquivo(std::move(gerarArquivo)) {
    setWindowTitle(Titulo);
    lblDescricaoTela->setText(Titulo);
    lblSubtituloVenda->setText(QStringLiteral("Informe o período para gerar o arquivo."));
    lblSubtituloVenda->show();
    btnConfirmar->setText(QStringLiteral("Gerar"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* layout = new QVBoxLayout(Conteudo());
    auto* paginas = new QTabWidget(Conteudo());
    paginas->setObjectName(QStringLiteral("pgcDados"));
    auto* pagina = new QWidget(paginas);
    auto* campos = new QFormLayout(pagina);
    edtDataInicial = EditorData(pagina, "edtDataInicial");
    edtDataFinal = EditorData(pagina, "edtDataFinal");
    campos->addRow(QStringLiteral("Data inicial"), edtDataInicial);
    campos->addRow(QStringLiteral("Data final"), edtDataFinal);
    paginas->addTab(pagina, QStringLiteral("Emissão por período de data"));
    layout->addWidget(paginas);

    resize(460, 280);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmSpedDFGeracao::btnConfirmarClick() {
    try {
        // No return follows the message, so the check relies on ShowErro, called with true,
        // leaving by an exception. The focus is set before it for that reason.
        if (SemData(edtDataInicial)) {
            edtDataInicial->setFocus();
            TMensagemControl::ShowErro(QStringLiteral("Informe a data inicial."), true);
        }
        if (SemData(edtDataFinal)) {
            edtDataFinal->setFocus();
            TMensagemControl::ShowErro(QStringLiteral("Informe a data final."), true);
        }
        if (TMensagemControl::ShowConfirmacao(
                QStringLiteral("Deseja realmente gerar o arquivo para o período escolhido?")) != Mensagens::mrYes)
            return;
        {
            // The inner block ends the wait before the base class confirms and, on a failure,
            // before the handlers below show anything.
            TEsperaSped espera;
            const QDateTime momento = Agora ? Agora() : Kestro::Relogio::Agora();
            const QString arquivo = FGerarArquivo(edtDataInicial->date(), edtDataFinal->date(), momento);
            // This closes the wait through its identifier, and the destructor then asks for the
            // same one again, so concluding twice has to be harmless. The success notice waits
            // until the dialog is closed.
            ExibirArquivoGerado(QStringLiteral("Ato COTEPE/ICMS 35/05"), arquivo, espera.Id, this);
            Apresentacao::NotificarSucessoPDV(QStringLiteral("Exportacao concluida"),
                                              QStringLiteral("Arquivo Ato COTEPE/ICMS 35/05 gerado."),
                                              QStringLiteral("EXPORTACAO-COTEPE"));
        }
        TFrmBasicoDialogo::btnConfirmarClick();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Nothing is rethrown from here: `TratarErro` replaces the standard message when set, and
        // an EAbort ends without any message.
        if (TratarErro)
            TratarErro(e);
        else
            TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::Fiscal
