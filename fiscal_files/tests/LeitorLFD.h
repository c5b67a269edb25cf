#pragma once
// A reader of the digital fiscal book (LFD) written from the layout's field
// tables, independent of the writer: each line's register code, field count
// and the format of every field, and the file's counts recomputed from its
// lines (each block's closing count, the 9900 list, 9990 and 9999).
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal::Teste {

struct TLinhaLFD {
    QString Registro;
    // Field 1 is the register code, as the layout numbers them (index 0 is empty).
    QStringList Campos;
    QStringList Erros;
    [[nodiscard]] QString Campo(int numero) const { return Campos.value(numero); }
};

[[nodiscard]] TLinhaLFD LerLinhaLFD(const QString& linha);
// The file's lines (an EAD line at the end left out) against the layout and
// its own counts; empty when everything agrees.
[[nodiscard]] QStringList ConferirArquivoLFD(const QStringList& linhas);
// The lines of the file in Windows-1252, without the EAD line.
[[nodiscard]] QStringList LinhasArquivoLFD(const QString& arquivo);

} // namespace Kestro::PDV::Fiscal::Teste
