#pragma once
// A list of "name=value" lines: extra parameters of the CliSiTef library and
// the prepared answers of a dialogue, keyed by field code. Names compare
// without regard to case; writing an empty value removes the line.
#include <QString>
#include <QStringList>

namespace Kestro::PDV::TEF {

class TKacTEFParametros {
public:
    void Clear() { FLinhas.clear(); }
    int Count() const { return static_cast<int>(FLinhas.size()); }
    bool Vazio() const { return FLinhas.isEmpty(); }
    const QStringList& Linhas() const { return FLinhas; }
    void Add(const QString& linha) { FLinhas.append(linha); }
    void Insert(int indice, const QString& linha) { FLinhas.insert(indice, linha); }
    void RemoveAt(int indice) { FLinhas.removeAt(indice); }
    // The lines joined by line breaks, and back (CR LF, LF or CR).
    QString Text() const { return FLinhas.join(u'\n'); }
    void SetText(const QString& texto);

    int IndexOfName(const QString& nome) const;
    QString Values(const QString& nome) const;
    void SetValues(const QString& nome, const QString& valor);
    // By field code (the name is its decimal text).
    QString GetValueInfo(int info) const { return Values(QString::number(info)); }
    void SetValueInfo(int info, const QString& valor) { SetValues(QString::number(info), valor); }

    // The lines, trimmed, joined by `separador`.
    QString Juntar(const QString& separador) const;

private:
    QStringList FLinhas;
};

} // namespace Kestro::PDV::TEF
