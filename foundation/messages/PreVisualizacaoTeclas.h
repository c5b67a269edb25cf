#pragma once
// Lets a window see every key press before the focused control does (the
// "key preview" every screen relies on): installs itself on the window and on
// each child, present or added later.
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace Kestro::Mensagens {

class TPreVisualizacaoTeclas : public QObject {
    Q_OBJECT
public:
    // tratar answers true when it consumed the key.
    TPreVisualizacaoTeclas(QWidget* janela, std::function<bool(QKeyEvent*)> tratar);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void Instalar(QObject* objeto);
    std::function<bool(QKeyEvent*)> FTratar;
};

} // namespace Kestro::Mensagens
