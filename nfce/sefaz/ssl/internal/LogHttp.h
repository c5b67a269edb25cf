#pragma once
// The step log of the HTTP back end: one line per step appended to a file,
// "hh:mm:ss:zzz - <text>". Writing never fails the exchange.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal {

class TLogHttp {
public:
    explicit TLogHttp(QString arquivo) : FArquivo(std::move(arquivo)) {}
    bool Ativo() const { return !FArquivo.isEmpty(); }
    void Escrever(const QString& texto) const;
    static QString SimNao(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
    // Header lines as logged: an Authorization value is left out.
    static QString TextoCabecalho(const QStringList& linhas);

private:
    QString FArquivo;
};

} // namespace Kestro::PDV::Fiscal
