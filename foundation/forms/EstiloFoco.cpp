#include "foundation/forms/EstiloFoco.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace Kestro::PDV::Apresentacao {

namespace {

// For the call, the option says the focus came by Tab, so the base style marks
// it; the caller's option (of whatever derived type) is given back unchanged.
class TFocoDeTeclado {
public:
    explicit TFocoDeTeclado(const QStyleOption* opcao)
        : FOpcao(const_cast<QStyleOption*>(opcao)), FEstado(opcao ? opcao->state : QStyle::State_None) {
        if (FOpcao && (FEstado & QStyle::State_HasFocus)) FOpcao->state |= QStyle::State_KeyboardFocusChange;
    }
    ~TFocoDeTeclado() {
        if (FOpcao) FOpcao->state = FEstado;
    }
    TFocoDeTeclado(const TFocoDeTeclado&) = delete;
    TFocoDeTeclado& operator=(const TFocoDeTeclado&) = delete;

private:
    QStyleOption* FOpcao;
    QStyle::State FEstado;
};

} // namespace

TEstiloFocoVisivel::TEstiloFocoVisivel() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TEstiloFocoVisivel::drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* p,
                                       const QWidget* widget) const {
    if (elemento == PE_FrameFocusRect && opcao) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(opcao->palette.color(QPalette::Highlight), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRect(opcao->rect.adjusted(1, 1, -1, -1));
        p->restore();
        return;
    }
    QProxyStyle::drawPrimitive(elemento, opcao, p, widget);
}

void TEstiloFocoVisivel::drawControl(ControlElement elemento, const QStyleOption* opcao, QPainter* p,
                                     const QWidget* widget) const {
    {
        const TFocoDeTeclado foco(opcao);
        QProxyStyle::drawControl(elemento, opcao, p, widget);
    }
    // Fusion marks a focused button only by a faint tint of its bevel.
    if (elemento == CE_PushButton && opcao && (opcao->state & State_HasFocus)) {
        QStyleOptionFocusRect foco;
        foco.QStyleOption::operator=(*opcao);
        drawPrimitive(PE_FrameFocusRect, &foco, p, widget);
    }
}

void TEstiloFocoVisivel::drawComplexControl(ComplexControl controle, const QStyleOptionComplex* opcao, QPainter* p,
                                            const QWidget* widget) const {
    {
        const TFocoDeTeclado foco(opcao);
        QProxyStyle::drawComplexControl(controle, opcao, p, widget);
    }
    if (!opcao) return;
    // Fusion's combo marks its focus faintly; the frame makes it plain.
    if (controle == CC_ComboBox && (opcao->state & State_HasFocus)) {
        QStyleOptionFocusRect foco;
        foco.QStyleOption::operator=(*opcao);
        drawPrimitive(PE_FrameFocusRect, &foco, p, widget);
    }
}

} // namespace Kestro::PDV::Apresentacao
