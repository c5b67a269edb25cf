#pragma once
// A reader of PAF register lines written from the published layout tables
// (positions, widths, kinds of field), independent of the writers: it splits
// a line into its fields and says what is wrong with it.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal::Teste {

struct TLinhaPAF {
    QString Registro;
    QMap<QString, QString> Campos; // as written (padding included)
    QStringList Erros;             // empty: the line follows its layout

    // The field without its padding (blanks on the right, "0" on the left for
    // zero-filled fields, "?" marks).
    [[nodiscard]] QString Valor(const QString& campo) const;
    [[nodiscard]] QString Bruto(const QString& campo) const { return Campos.value(campo); }
    // The field read as a number with `decimais` implied decimals ("-" allowed).
    [[nodiscard]] QString Numero(const QString& campo, int decimais) const;
    // Whether the field is filled with "?" and has no blank.
    [[nodiscard]] bool Marcado(const QString& campo) const;
};

// Width of the register's line in the PAF-NFC-e layout (0 for a register
// with a variable field: D3, D4).
[[nodiscard]] int LarguraRegistroPAF(const QString& registro);
[[nodiscard]] TLinhaPAF LerLinhaPAF(const QString& linha);
// Every line read, each expected to follow its layout at the published width
// (a failure of the test otherwise).
[[nodiscard]] QList<TLinhaPAF> LerLinhasConferidasPAF(const QStringList& linhas);
// The register codes of the lines, in order.
[[nodiscard]] QStringList RegistrosPAF(const QList<TLinhaPAF>& linhas);

} // namespace Kestro::PDV::Fiscal::Teste
