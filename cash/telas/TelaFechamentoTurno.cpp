/*
 * Closes one shift from the count the operator types, then prints its report. PrepararConferencia
 * takes the count to fill from IniciarConferencia and loads the grid; edits refresh the difference
 * through a lenient read. Confirming stores the strict read in FConferencia, passes it to
 * ConfirmarFechamentoTurno and goes on to ImprimirRelatorio only when that returns true. Printing
 * runs after the closing and outside its error handling, so a printer fault is not reported as a
 * failed closing.
 */
#include "cash/telas/TelaFechamentoTurno.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cash/telas/GradeConferencia.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Caixa {

using Mensagens::TMensagemControl;

// Nothing is read from the context here. The grid and the fiscal text are filled in
// PrepararConferencia, when the dialog is first shown.
TFrmTurnoFechamento::TFrmTurnoFechamento(QWidget* Dono, const TContextoFechamentoTurno& Contexto)
    : TFrmConferenciaCaixa(
          Dono,
          {QStringLiteral("Fechamento do turno"), QStringLiteral("frmTurnoFechamento"),
           QStringLiteral("Confira a operação antes de encerrar o turno."), QStringLiteral("Diferença total: R$ "),
           QStringLiteral("Diferença total: informe os valores conferidos"),
           QStringLiteral("Justificativa da diferença (obrigatória quando houver sobra ou falta)"),
           QStringLiteral("Conferi os valores e assumo a responsabilidade pelo fechamento deste turno.")}),
      FContexto(Contexto) {
    auto* l = new QVBoxLayout(Conteudo());
    Label3 = new QLabel(QStringLiteral("  Conferência obrigatória"), Conteudo());
    Label3->setObjectName(QStringLiteral("Label3"));
    Label1 =
        new QLabel(QStringLiteral("Informe os valores fisicamente conferidos. Diferenças ficam registradas no turno."),
                   Conteudo());
    Label1->setObjectName(QStringLiteral("Label1"));
    lblResumoFiscal = new QLabel(Conteudo());
    lblResumoFiscal->setObjectName(QStringLiteral("lblResumoFiscal"));
    lblResumoFiscal->setWordWrap(true);
    l->addWidget(Label3);
    l->addWidget(Label1);
    l->addWidget(grdConferencia, 1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblDiferenca, lblMotivo, memMotivo, chkConferido, lblResumoFiscal})
        l->addWidget(w);
    btnConfirmar->setText(QStringLiteral("Conferir e fechar"));
    connect(grdConferencia, &TGradeConferencia::ValorAlterado, this, [this] { AtualizarDiferenca(); });
    connect(memMotivo, &QPlainTextEdit::textChanged, this, [this] { AtualizarDiferenca(); });
    resize(720, 560);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmTurnoFechamento::PrepararConferencia() {
    FConferencia = FContexto.IniciarConferencia();
    // The grid must be loaded before the difference is worked out, since AtualizarDiferenca reads
    // the count back from it.
    grdConferencia->Carregar(FConferencia);
    AtualizarDiferenca();
    if (FContexto.ResumoFiscal) lblResumoFiscal->setText(FContexto.ResumoFiscal());
}

TConferenciaTurno TFrmTurnoFechamento::ConferenciaInformada(bool Exigir) const {
    TConferenciaTurno c = LerGrade(Exigir);
    // The supervisor code is fetched at each read, so the count carries the current one. Without
    // the callback the code is 0.
    c.Supervisor = FContexto.CodigoSupervisor ? FContexto.CodigoSupervisor() : 0;
    return c;
}

void TFrmTurnoFechamento::AtualizarDiferenca() {
    // The reason fields stay visible here.
    try {
        (void)MostrarDiferenca(ConferenciaInformada(false));
    } catch (const std::exception&) {
        MostrarIncompleta();
    }
}

void TFrmTurnoFechamento::btnConfirmarClick() {
    if (!Ocupar()) return;
    // Stays false when EAbort interrupts the attempt, so a cancellation takes the same silent path
    // as a plain refusal.
    bool fechado = false;
    try {
        // Stored in the member and not in a local because ImprimirRelatorio takes the shift number
        // from it after the closing.
        FConferencia = ConferenciaInformada(true);
        fechado = ConfirmarFechamentoTurno(
            FConferencia, chkConferido->isChecked(),
            [] { return Perguntar(QStringLiteral("Deseja realmente fechar o Turno ?<br>")); }, FContexto.Fechar,
            FContexto.AutorizarDiferenca);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Reading, validation, authorisation and closing failures keep the dialog open.
        Liberar();
        TMensagemControl::ShowErro(MensagemExcecao(e));
        return;
    }
    if (!fechado) {
        Liberar();
        return;
    }
    // The shift is already closed at this point, so the dialog ends with mrOk even if the report
    // could not be printed.
    ImprimirRelatorio();
    FProcessando = false;
    FecharCom(Mensagens::mrOk);
}

void TFrmTurnoFechamento::ImprimirRelatorio() {
    const int turno = FConferencia.Turno;
    try {
        FContexto.Imprimir(turno);
    } catch (const std::exception& e) {
        const QString erro = MensagemExcecao(e);
        // Recording the failure may fail as well, for instance for the same reason as the print.
        // That second error is dropped so the operator still gets the warning below.
        try {
            FContexto.MarcarFalhaImpressao(turno, erro);
        } catch (const std::exception&) {
            // The summary print already recorded the failure on the closing.
        }
        // The shift number is inserted before the error text. In the reverse order, a %1 inside
        // the error message could be taken for a place marker.
        TMensagemControl::ShowAviso(
            QStringLiteral("Relatorio pendente"),
            QStringLiteral("O turno %1 foi fechado e conferido. O relatório ficou pendente de impressão.\r\nConfira a "
                           "impressora. Depois, abra Consulta de turnos, selecione o turno e use Imprimir "
                           "(F11).\r\n\r\nDetalhes:\r\n%2")
                .arg(turno)
                .arg(erro));
    }
}

} // namespace Kestro::PDV::Caixa
