/*
 * Writes, reads and lists real files and reports their permission bits, so a test can check the
 * disk itself and not just what the configuration object says.
 */
#pragma once
// File helpers of the configuration tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace Kestro::Teste {

inline void Gravar(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("gravar");
    f.write(dados);
}

inline QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QStringList Arquivos(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline int Permissoes(const QString& caminho) {
    struct stat st{};
    // -1 cannot be mistaken for permission bits.
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

} // namespace Kestro::Teste
