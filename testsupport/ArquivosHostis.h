#pragma once
// Files named like one the program reads, that it must refuse without
// reading them: a FIFO nobody writes (opening it plainly would wait for
// ever), a symbolic link to /etc/passwd, and a sparse file of
// `tamanhoGrande` bytes. Each in a folder of its own under `pasta`, as `nome`.
#include <QString>

namespace Kestro::Teste {

struct TArquivosHostis {
    QString Fifo, Link, Grande;
};
TArquivosHostis CriarArquivosHostis(const QString& pasta, const QString& nome, qint64 tamanhoGrande);

} // namespace Kestro::Teste
