#pragma once
// The README's roads by keys, read as the operator would read them. A road is
// a table under a line "**By keys: <road>**", one row per window: the window,
// its keys in backticks, what they do. The keys are one notation:
//   Enter Esc Tab Espaço Home End ↑ ↓ ← → F1…F12, a letter or digit (S, 1),
//   a modifier in front (Ctrl+X, Alt+F7, Shift+Tab, Ctrl+Shift+R),
//   a repeat (Tab×7), a typed text in double quotes ("50,00"), and a value the
//   operator gets elsewhere in angle brackets (<Token CSC>).
// A test takes a road's rows in their order, so a window whose keys change
// fails it until the README says the new ones.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Kestro::Mensagens::Teste {

struct TTeclaREADME {
    int Tecla = 0; // a Qt::Key; 0 for a typed text or a value
    Qt::KeyboardModifiers Modificadores;
    QString Texto; // the typed text
    QString Valor; // the name of a value in angle brackets
    bool operator==(const TTeclaREADME&) const = default;
};

// The keys of one sequence; empty with `erro` set when a part does not read.
QList<TTeclaREADME> LerTeclasREADME(const QString& sequencia, QString* erro = nullptr);

struct TPassoREADME {
    QString Janela;    // the window's cell, quotes taken off
    QString Sequencia; // the keys as written
    QList<TTeclaREADME> Teclas;
    int Linha = 0; // in the README, from 1
};

// The names of the roads the README gives by keys, in its order.
QStringList EstradasREADME(const QString& markdown);

class TEstradaREADME {
public:
    TEstradaREADME(const QString& markdown, const QString& nome);
    // The road of the README.md at the sources' root.
    explicit TEstradaREADME(const QString& nome);

    [[nodiscard]] const QString& Erro() const { return FErro; }
    [[nodiscard]] const QList<TPassoREADME>& Passos() const { return FPassos; }
    // The keys of the next row, which has to be `janela`'s (a test failure
    // and no keys otherwise).
    QList<TTeclaREADME> Proxima(const QString& janela);
    // The keys of the `ocorrencia`-th row of `janela`, wherever it is.
    [[nodiscard]] QList<TTeclaREADME> Da(const QString& janela, int ocorrencia = 1) const;
    // The rows no `Proxima` took yet.
    [[nodiscard]] QStringList Restantes() const;

private:
    QString FNome;
    QString FErro;
    QList<TPassoREADME> FPassos;
    qsizetype FProximo = 0;
};

// The texts the keys type, one after the other.
QString TextoDigitado(const QList<TTeclaREADME>& teclas);

// Presses the keys where the focus is; a value is the sequence `valores`
// gives for its name (a failure when none).
void PressionarTeclas(const QList<TTeclaREADME>& teclas, const QMap<QString, QString>& valores = {});

} // namespace Kestro::Mensagens::Teste
