#pragma once
// Answers the next message window with its primary button (or, for the
// text input, types the answer and confirms) and keeps its texts.
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Apresentacao::Teste {

struct TMensagens {
    QStringList Textos;
    void Esperar(const char* entrada = nullptr) {
        Mensagens::Teste::AoAbrir<QDialog>(
            [this, entrada](QDialog* d) {
                QString t;
                for (auto* l : d->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) t += l->text() + u'|';
                Textos << t;
                if (entrada) {
                    if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("edtValor"))) e->setText(QString::fromUtf8(entrada));
                    if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnConfirmar"))) return b->click();
                }
                if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"))) return b->click();
                d->reject();
            },
            [](QDialog* d) {
                // A wait window has the same buttons, hidden.
                auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"));
                return (b && b->isVisible()) || d->objectName() == u"FrmMensagemEntradaPDV";
            });
    }
    [[nodiscard]] bool Contem(const QString& texto) const {
        for (const QString& t : Textos)
            if (t.contains(texto)) return true;
        return false;
    }
};

} // namespace Kestro::PDV::Apresentacao::Teste
