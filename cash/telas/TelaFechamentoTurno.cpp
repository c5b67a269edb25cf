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

TFrmTurnoFechamento::TFrmTurnoFechamento(QWidget* Dono, const TContextoFechamentoTurno& Contexto)
    : TFrmBasicoDialogo(Dono, QStringLiteral("Fechamento do turno"), QStringLiteral("frmTurnoFechamento")),
      FContexto(Contexto) {
    lblDescricaoTela->setText(QStringLiteral("Fechamento do turno"));
    lblSubtituloVenda->setText(QStringLiteral("Confira a operação antes de encerrar o turno."));
    lblSubtituloVenda->show();
    auto* l = new QVBoxLayout(Conteudo());
    Label3 = new QLabel(QStringLiteral("  Conferência obrigatória"), Conteudo());
    Label3->setObjectName(QStringLiteral("Label3"));
    Label1 =
        new QLabel(QStringLiteral("Informe os valores fisicamente conferidos. Diferenças ficam registradas no turno."),
                   Conteudo());
    Label1->setObjectName(QStringLiteral("Label1"));
    grdConferencia = new TGradeConferencia(Conteudo());
    lblDiferenca = new QLabel(QStringLiteral("Diferença total: informe os valores conferidos"), Conteudo());
    lblDiferenca->setObjectName(QStringLiteral("lblDiferenca"));
    lblMotivo =
        new QLabel(QStringLiteral("Justificativa da diferença (obrigatória quando houver sobra ou falta)"), Conteudo());
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    memMotivo = new QPlainTextEdit(Conteudo());
    memMotivo->setObjectName(QStringLiteral("memMotivo"));
    memMotivo->setMaximumHeight(70);
    chkConferido = new QCheckBox(
        QStringLiteral("Conferi os valores e assumo a responsabilidade pelo fechamento deste turno."), Conteudo());
    chkConferido->setObjectName(QStringLiteral("chkConferido"));
    lblResumoFiscal = new QLabel(Conteudo());
    lblResumoFiscal->setObjectName(QStringLiteral("lblResumoFiscal"));
    lblResumoFiscal->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label1)})
        l->addWidget(w);
    l->addWidget(grdConferencia, 1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblDiferenca, lblMotivo, memMotivo, chkConferido, lblResumoFiscal})
        l->addWidget(w);
    btnConfirmar->setText(QStringLiteral("Conferir e fechar"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    connect(grdConferencia, &TGradeConferencia::ValorAlterado, this, [this] { AtualizarDiferenca(); });
    connect(memMotivo, &QPlainTextEdit::textChanged, this, [this] { AtualizarDiferenca(); });
    resize(720, 560);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmTurnoFechamento::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    if (FPreparada) return;
    FPreparada = true;
    PrepararConferencia();
}

void TFrmTurnoFechamento::PrepararConferencia() {
    FConferencia = FContexto.IniciarConferencia();
    grdConferencia->Carregar(FConferencia);
    AtualizarDiferenca();
    if (FContexto.ResumoFiscal) lblResumoFiscal->setText(FContexto.ResumoFiscal());
}

TConferenciaTurno TFrmTurnoFechamento::ConferenciaInformada(bool Exigir) const {
    TConferenciaTurno c = LerConferenciaInformada(
        FConferencia, [this](int i) { return grdConferencia->ValorDigitado(i); }, memMotivo->toPlainText(), Exigir);
    c.Supervisor = FContexto.CodigoSupervisor ? FContexto.CodigoSupervisor() : 0;
    return c;
}

void TFrmTurnoFechamento::AtualizarDiferenca() {
    try {
        const TConferenciaTurno c = ConferenciaInformada(false);
        grdConferencia->MostrarDiferencas(c);
        if (grdConferencia->Completa()) {
            lblDiferenca->setText(QStringLiteral("Diferença total: R$ ") + ValorComMilhar(c.Diferenca()));
            lblDiferenca->setStyleSheet(
                QStringLiteral("color: %1;").arg((c.PossuiDiferenca() ? CorComDiferenca : CorSemDiferenca).name()));
            return;
        }
    } catch (const std::exception&) {}
    lblDiferenca->setText(QStringLiteral("Diferença total: informe os valores conferidos"));
    lblDiferenca->setStyleSheet(QStringLiteral("color: %1;").arg(CorIncompleta.name()));
}

void TFrmTurnoFechamento::btnConfirmarClick() {
    if (FProcessando) return;
    FProcessando = true;
    btnConfirmar->setEnabled(false);
    btnCancelar->setEnabled(false);
    const auto liberar = [this] {
        FProcessando = false;
        btnConfirmar->setEnabled(true);
        btnCancelar->setEnabled(true);
    };
    bool fechado = false;
    try {
        FConferencia = ConferenciaInformada(true);
        fechado = ConfirmarFechamentoTurno(
            FConferencia, chkConferido->isChecked(),
            [] {
                return TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja realmente fechar o Turno ?<br>"),
                                                         256) == Mensagens::mrYes;
            },
            FContexto.Fechar, FContexto.AutorizarDiferenca);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Reading, validation, authorisation and closing failures keep the dialog open.
        liberar();
        TMensagemControl::ShowErro(MensagemExcecao(e));
        return;
    }
    if (!fechado) {
        liberar();
        return;
    }
    try {
        FContexto.Imprimir(FConferencia.Turno);
    } catch (const std::exception& e) {
        const QString erro = MensagemExcecao(e);
        try {
            FContexto.MarcarFalhaImpressao(FConferencia.Turno, erro);
        } catch (const std::exception&) {}
        TMensagemControl::ShowAviso(
            QStringLiteral("Relatorio pendente"),
            QStringLiteral("O turno %1 foi fechado e conferido. O relatório ficou pendente de impressão.\r\nConfira a "
                           "impressora. Depois, abra Consulta de turnos, selecione o turno e use Imprimir "
                           "(F11).\r\n\r\nDetalhes:\r\n%2")
                .arg(FConferencia.Turno)
                .arg(erro));
    }
    FProcessando = false;
    FecharCom(Mensagens::mrOk);
}

} // namespace Kestro::PDV::Caixa
