/*
 * Builds a window of three stacked parts, title band, data page and button footer, and ties its
 * two buttons to overridable handlers. A click, or Esc through FBotaoCancelar, reaches the
 * handler, which closes through FecharCom with mrOk or mrCancel. Descendants add their content to
 * the data page after this constructor has run.
 */
#include "foundation/forms/TelaBaseBranca.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Apresentacao {

TFrmBasicoBranco::TFrmBasicoBranco(QWidget* Dono) : TFrmBasico(Dono) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    const TFaixaTitulo faixa = MontarFaixaTitulo(this, QStringLiteral("pnlTitulo"), QStringLiteral("lblSubtituloTela"));
    pnlTitulo = faixa.Faixa;
    imgFundoTitulo = faixa.Fundo;
    imgLogo = faixa.Logo;
    lblDescricaoTela = faixa.Titulo;
    lblDescricaoTela->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblSubtituloTela = faixa.Subtitulo;
    raiz->addWidget(pnlTitulo);

    pgcInfo = new QTabWidget(this);
    pgcInfo->setObjectName(QStringLiteral("pgcInfo"));
    pgcInfo->tabBar()->hide();
    // Its focus would go to the hidden bar, where no key arrives: Tab and the
    // window's first focus pass it by.
    pgcInfo->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because addTab hands it to the tab widget, which then owns it.
    tbsDados = new QWidget;
    tbsDados->setObjectName(QStringLiteral("tbsDados"));
    pgcInfo->addTab(tbsDados, QStringLiteral("Dados..."));
    auto* cartao = new QVBoxLayout;
    cartao->setContentsMargins(12, 12, 12, 12);
    cartao->addWidget(pgcInfo);
    raiz->addLayout(cartao, 1);

    pnlBotoes = CriarRodape(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->setContentsMargins(12, 10, 12, 10);
    botoes->setSpacing(8);
    botoes->addStretch(1);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlBotoes);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // With autoDefault left on, QDialog could press a button on Enter while another field has the
    // focus; here Enter belongs to FormKeyDown of the base.
    btnCancelar->setAutoDefault(false);
    DefinirPapelBotao(btnCancelar, TPapelBotao::bpVoltar);
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), pnlBotoes);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setAutoDefault(false);
    DefinirPapelBotao(btnConfirmar, TPapelBotao::bpConfirmar);
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnConfirmar);
    raiz->addWidget(pnlBotoes);

    // The base clicks this button on Esc, so Esc and the mouse share one cancel path.
    FBotaoCancelar = btnCancelar;
    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        // The cell being edited must reach the grid's model before the handler reads it. The
        // handler is virtual and is called at click time, so a descendant's override runs.
        ConfirmarEdicaoGrade(this);
        btnConfirmarClick();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

void TFrmBasicoBranco::DefinirSubtitulo(const QString& Texto) {
    lblSubtituloTela->setText(Texto);
    lblSubtituloTela->setVisible(!Texto.isEmpty());
}

// An override that checks its input closes the window by calling this, and keeps it open by
// returning without it.
void TFrmBasicoBranco::btnConfirmarClick() { FecharCom(Mensagens::mrOk); }

void TFrmBasicoBranco::btnCancelarClick() { FecharCom(Mensagens::mrCancel); }

} // namespace Kestro::PDV::Apresentacao
