#pragma once
// Durable replacement of a file: the new content goes to a temporary file in
// the same folder, is flushed to disk and only then renamed over the target.
// An unfinished write (exception, crash, no Confirmar) leaves the old file intact.
#include <QByteArray>
#include <QString>

#include "foundation/core/Excecao.h"

namespace Kestro {

KESTRO_DECLARAR_EXCECAO(EArquivo, Exception);

class TGravacaoAtomica {
public:
    // nomeTemporario: file name (no folder) of the temporary; empty chooses one.
    // permissoes: the mode the temporary is created with (less the umask), so
    // that a secret is never readable by others, not even before the rename.
    explicit TGravacaoAtomica(QString destino, QString nomeTemporario = {}, int permissoes = 0644);
    ~TGravacaoAtomica();
    TGravacaoAtomica(const TGravacaoAtomica&) = delete;
    TGravacaoAtomica& operator=(const TGravacaoAtomica&) = delete;

    void Escrever(const QByteArray& dados);
    // Flushes, syncs and renames over the target; then syncs the folder.
    void Confirmar();
    const QString& CaminhoTemporario() const { return FTemporario; }

private:
    QString FDestino;
    QString FTemporario;
    int FDescritor = -1;
    bool FConfirmado = false;
};

void GravarArquivoAtomico(const QString& destino, const QByteArray& dados);

// Moves a file someone else wrote (in the target's folder) over the target:
// flushed to disk by its name, renamed, then the folder synced. EArquivo
// when it cannot be flushed or renamed (the target is then unchanged).
void SubstituirArquivoDuravel(const QString& origem, const QString& destino);

// Removes a file for good: unlinked, then its folder synced. Nothing to do
// when it is missing; EArquivo when it cannot be removed.
void RemoverArquivoDuravel(const QString& caminho);

} // namespace Kestro
