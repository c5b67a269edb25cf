#include "fiscal_maintenance/telas/TelaItensNFCe.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"

namespace Kestro::PDV::Fiscal::Manutencao {

namespace {

struct TColunaItem {
    const char* Campo;
    const char* Titulo;
    bool Valor; // "#0.00"
};

// The titles of the narrow fiscal columns on two lines: the fourteen columns
// fit a 1024-pixel screen without scrolling sideways.
const TColunaItem Colunas[] = {
    {"ID_ITEM", "Item.", false},
    {"ID_PRODUTO", "Cód.\nProd.", false},
    {"DESCRICAO", "Descrição", false},
    {"CFOP", "CFOP", false},
    {"NCM", "NCM", false},
    {"CEST", "CEST", false},
    {"CST", "CST", false},
    {"CSOSN", "CSOSN", false},
    {"PIS_CST", "CST\nPis", false},
    {"PIS_BC", "BC\nPis", true},
    {"PIS_ALIQ", "Aliq.\nPis", true},
    {"COFINS_CST", "CST\nCofins", false},
    {"COFINS_BC", "BC\nCofins", true},
    {"COFINS_ALIQ", "Aliq.\nCofins", true},
};

} // namespace

TFrmNFCeItens::TFrmNFCeItens(QWidget* dono, const TCarregarItens& carregar) : TFrmBasicoBranco(dono) {
    setObjectName(QStringLiteral("FrmNFCeItens"));
    lblDescricaoTela->setText(QStringLiteral("Itens da NFC-e"));
    setWindowTitle(lblDescricaoTela->text());
    btnConfirmar->hide();
    btnCancelar->hide();
    SetEnterToTab(false);
    Apresentacao::DimensionarJanelaEscalada(this, 1180, 560);

    const QList<BancoDados::TRegistro> itens = carregar();

    auto* l = new QVBoxLayout(Dados());
    lblSubtitulo = new QLabel(Dados());
    lblSubtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    const int numero = itens.isEmpty() ? 0 : itens.constFirst().Inteiro("DFE_NUMERO");
    lblSubtitulo->setText(
        numero < 1
            ? QStringLiteral("Consulte os produtos e os dados fiscais dos itens.")
            : QStringLiteral("Documento %1 · Série %2").arg(numero).arg(itens.constFirst().Inteiro("DFE_SERIE")));
    l->addWidget(lblSubtitulo);

    constexpr int total = int(std::size(Colunas));
    GridItens = new QTableWidget(int(itens.size()), total, Dados());
    GridItens->setObjectName(QStringLiteral("GridItens"));
    QStringList titulos;
    for (const TColunaItem& c : Colunas)
        titulos << QString::fromUtf8(c.Titulo);
    GridItens->setHorizontalHeaderLabels(titulos);
    GridItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridItens->setAlternatingRowColors(true);
    GridItens->setWordWrap(true);
    GridItens->verticalHeader()->hide();
    Apresentacao::AjustarColunasALargura(GridItens->horizontalHeader(), 2);
    for (int i = 0; i < itens.size(); ++i)
        for (int c = 0; c < total; ++c) {
            const BancoDados::TRegistro& r = itens[i];
            const QString campo = QString::fromLatin1(Colunas[c].Campo);
            QString texto = r.Texto(campo).trimmed();
            if (Colunas[c].Valor && !r.Nulo(campo)) texto = QString::number(r.Real(campo), 'f', 2);
            auto* item = new QTableWidgetItem(texto);
            if (Colunas[c].Valor) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridItens->setItem(i, c, item);
        }
    l->addWidget(GridItens, 1);
    lblVazio = new QLabel(QStringLiteral("Nenhum item neste documento."), Dados());
    lblVazio->setObjectName(QStringLiteral("lblVazio"));
    lblVazio->setAlignment(Qt::AlignCenter);
    lblVazio->setVisible(itens.isEmpty());
    l->addWidget(lblVazio);

    auto* botoes = new QHBoxLayout;
    btnVoltar = new QPushButton(QStringLiteral("Voltar"), Dados());
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    botoes->addStretch(1);
    botoes->addWidget(btnVoltar);
    l->addLayout(botoes);
    connect(btnVoltar, &QPushButton::clicked, this, [this] { FecharCom(QDialog::Rejected); });
}

void TFrmNFCeItens::ShowItens(QWidget* dono, const TCarregarItens& carregar) {
    TFrmNFCeItens tela(dono, carregar);
    tela.exec();
}

} // namespace Kestro::PDV::Fiscal::Manutencao
