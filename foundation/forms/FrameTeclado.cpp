/*
 * Builds a fixed four-by-four keypad whose keys type nothing themselves: a click is passed on as
 * OnTecla with the button, and the receiver can learn which key it was through TagTecla.
 */
#include "foundation/forms/FrameTeclado.h"

#include <QGridLayout>
#include <QToolButton>

namespace Kestro::PDV::Apresentacao {

TFraTecladoPDV::TFraTecladoPDV(QWidget* pai) : QFrame(pai) {
    setObjectName(QStringLiteral("FraTecladoPDV"));
    const struct {
        const char* nome;
        const char* legenda;
        int tag;
    } teclas[] = {
        {"btnTecla7", "7", 55}, {"btnTecla8", "8", 56}, {"btnTecla9", "9", 57}, {"btnTeclaApagar", "Apagar", 8},
        {"btnTecla4", "4", 52}, {"btnTecla5", "5", 53}, {"btnTecla6", "6", 54}, {"btnTeclaLimpar", "Limpar", 12},
        {"btnTecla1", "1", 49}, {"btnTecla2", "2", 50}, {"btnTecla3", "3", 51}, {"btnTeclaFechar", "Fechar", 27},
        {"btnTeclaAsterisco", "*", 42}, {"btnTecla0", "0", 48}, {"btnTeclaVirgula", ",", 44}, {"btnTeclaOK", "OK", 13},
    };
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setSpacing(4);
    int i = 0;
    for (const auto& t : teclas) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(t.nome));
        b->setText(QString::fromUtf8(t.legenda));
        b->setProperty("Tag", t.tag);
        // Clicking a key leaves the focus in the field that had it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, b] { ClicarTecla(b); });
        // The table's order is the screen order: entry 6, the "6" key, goes to row 1, column 2.
        grade->addWidget(b, i / 4, i % 4);
        ++i;
    }
}

// Gives 0 for a null button or one without the property; no key in the table uses that value.
int TFraTecladoPDV::TagTecla(const QAbstractButton* Tecla) { return Tecla ? Tecla->property("Tag").toInt() : 0; }

void TFraTecladoPDV::ClicarTecla(QAbstractButton* Tecla) { emit OnTecla(Tecla); }

} // namespace Kestro::PDV::Apresentacao
