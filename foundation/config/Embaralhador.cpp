#include "foundation/config/Embaralhador.h"

#include <QRandomGenerator>

namespace Kestro::PDV::Infraestrutura {

namespace {

// Cycles through the key: 1, 2, ..., n, 1, 2, ... (1-based positions).
class TCursorChave {
public:
    explicit TCursorChave(const QString& chave) : FChave(chave) {}
    int Proximo() {
        FPosicao = FPosicao < FChave.size() ? FPosicao + 1 : 1;
        return FChave.at(FPosicao - 1).unicode();
    }

private:
    const QString& FChave;
    qsizetype FPosicao = 0;
};

// Value of two ASCII hexadecimal digits (either case), -1 otherwise.
int ParHex(QStringView par) {
    if (par.size() != 2) return -1;
    int v = 0;
    for (const QChar d : par) {
        const char16_t u = d.unicode();
        int n;
        if (u >= '0' && u <= '9') n = u - '0';
        else if (u >= 'a' && u <= 'f') n = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F') n = u - 'A' + 10;
        else return -1;
        v = v * 16 + n;
    }
    return v;
}

QString Hex2(int valor) { return QString::number(valor, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

QString Embaralhar(const QString& texto, const QString& chave) {
    TCursorChave cursor(chave);
    int c = int(QRandomGenerator::global()->bounded(256));
    QString r = Hex2(c);
    for (const QChar x : texto) {
        c = ((c + x.unicode()) % 255) ^ cursor.Proximo();
        r += Hex2(c);
    }
    return r;
}

QString Desembaralhar(const QString& texto, const QString& chave) {
    TCursorChave cursor(chave);
    int c = ParHex(QStringView(texto).mid(0, 2));
    if (c < 0) return {};
    QString r;
    // 1-based position 3 onwards, pairs while the position is below the length.
    for (qsizetype pos = 2; pos + 1 < texto.size(); pos += 2) {
        const int e = ParHex(QStringView(texto).mid(pos, 2));
        if (e < 0) return {};
        const int f = e ^ cursor.Proximo();
        const int codigo = c < f ? f - c : f - c + 255;
        if (codigo < 0 || codigo > 0xFFFF) return {};
        r += QChar(char16_t(codigo));
        c = e;
    }
    return r;
}

} // namespace

QString EmbaralharTextoHex(int modo, const QString& texto, const QString& chave) {
    if (texto.isEmpty() || chave.isEmpty()) return {};
    try {
        if (modo == 0) return Embaralhar(texto, chave);
        if (modo == 1) return Desembaralhar(texto, chave);
    } catch (...) {
    }
    return {};
}

} // namespace Kestro::PDV::Infraestrutura
