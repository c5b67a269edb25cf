#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "foundation/forms/EstiloFoco.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

// Pixels of the widget painted in the highlight colour.
int PixelsDestaque(QWidget* w) {
    const QImage imagem = w->grab().toImage();
    const QRgb destaque = w->palette().color(QPalette::Highlight).rgb();
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if ((imagem.pixel(x, y) & 0xFFFFFF) == (destaque & 0xFFFFFF)) ++n;
    return n;
}

} // namespace

// Focus given by a shortcut or by the program (not by Tab) is still marked on
// a button, a combo and a list, as Fusion alone does not.
TEST(EstiloFoco, FocoSemTabEMarcadoEmBotaoComboELista) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TEstiloFocoVisivel visivel;
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* botao = new QPushButton(QStringLiteral("Salvar"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("NFC-e"), QStringLiteral("Nao fiscal")});
    auto* lista = new QListWidget;
    lista->addItems({QStringLiteral("Empresa"), QStringLiteral("NFC-e")});
    lista->setCurrentRow(0);
    for (QWidget* w : {static_cast<QWidget*>(botao), static_cast<QWidget*>(combo), static_cast<QWidget*>(lista)})
        l->addWidget(w);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    for (QWidget* w : {static_cast<QWidget*>(botao), static_cast<QWidget*>(combo), static_cast<QWidget*>(lista)}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setFocus(Qt::ShortcutFocusReason);
        ASSERT_TRUE(w->hasFocus());
        w->setStyle(fusion.get());
        const int semMarca = PixelsDestaque(w);
        w->setStyle(&visivel);
        const int comMarca = PixelsDestaque(w);
        // A frame round the control: at least its perimeter, where Fusion drew none or little.
        EXPECT_GT(comMarca - semMarca, w->width() + w->height()) << semMarca << " -> " << comMarca;
        w->setStyle(nullptr);
    }
}
