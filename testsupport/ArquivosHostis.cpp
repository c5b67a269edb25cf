#include "testsupport/ArquivosHostis.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Kestro::Teste {

TArquivosHostis CriarArquivosHostis(const QString& pasta, const QString& nome, qint64 tamanhoGrande) {
    TArquivosHostis a;
    const auto em = [&](const char* sub) {
        const QDir d(pasta + u'/' + QLatin1String(sub));
        EXPECT_TRUE(QDir().mkpath(d.path()));
        return d.filePath(nome);
    };
    a.Fifo = em("fifo");
    EXPECT_EQ(::mkfifo(QFile::encodeName(a.Fifo).constData(), 0600), 0) << a.Fifo.toStdString();
    a.Link = em("link");
    EXPECT_EQ(::symlink("/etc/passwd", QFile::encodeName(a.Link).constData()), 0) << a.Link.toStdString();
    a.Grande = em("grande");
    QFile f(a.Grande);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(tamanhoGrande)) << a.Grande.toStdString();
    return a;
}

} // namespace Kestro::Teste
