#include "foundation/forms/TelaBaseBranca.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Apresentacao {

TFrmBasicoBranco::TFrmBasicoBranco(QWidget* Dono) : TFrmBasico(Dono) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    pnlTitulo = new QWidget(this);
    pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
    pnlTitulo->setMinimumHeight(56);
    imgFundoTitulo = new QLabel(pnlTitulo);
    imgFundoTitulo->setObjectName(QStringLiteral("imgFundoTitulo"));
    imgFundoTitulo->setScaledContents(true);
    auto* topo = new QHBoxLayout(pnlTitulo);
    imgLogo = new QLabel(pnlTitulo);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    lblDescricaoTela = new QLabel(QStringLiteral("Descrição"), pnlTitulo);
    lblDescricaoTela->setObjectName(QStringLiteral("lblDescricaoTela"));
    lblDescricaoTela->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont f = lblDescricaoTela->font();
    f.setBold(true);
    f.setPixelSize(18);
    lblDescricaoTela->setFont(f);
    topo->addWidget(imgLogo);
    topo->addWidget(lblDescricaoTela, 1);
    raiz->addWidget(pnlTitulo);

    pgcInfo = new QTabWidget(this);
    pgcInfo->setObjectName(QStringLiteral("pgcInfo"));
    pgcInfo->tabBar()->hide();
    // Its focus would go to the hidden bar, where no key arrives: Tab and the
    // window's first focus pass it by.
    pgcInfo->setFocusPolicy(Qt::NoFocus);
    tbsDados = new QWidget;
    tbsDados->setObjectName(QStringLiteral("tbsDados"));
    pgcInfo->addTab(tbsDados, QStringLiteral("Dados..."));
    raiz->addWidget(pgcInfo, 1);

    pnlBotoes = new QWidget(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->addStretch(1);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlBotoes);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), pnlBotoes);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setAutoDefault(false);
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnConfirmar);
    raiz->addWidget(pnlBotoes);

    FBotaoCancelar = btnCancelar;
    connect(btnConfirmar, &QPushButton::clicked, this, [this] {
        ConfirmarEdicaoGrade(this);
        btnConfirmarClick();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

void TFrmBasicoBranco::btnConfirmarClick() { FecharCom(Mensagens::mrOk); }

void TFrmBasicoBranco::btnCancelarClick() { FecharCom(Mensagens::mrCancel); }

} // namespace Kestro::PDV::Apresentacao
