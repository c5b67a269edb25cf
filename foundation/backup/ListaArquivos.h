#pragma once
// The files of a folder that match a mask, newest or oldest first, and the
// removal of all but the N newest (backup archives, old logs).
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Configuracao {

class EListaArquivos : public Kestro::Exception {
public:
    using Exception::Exception;
};
// A file that could not be deleted: "Erro ao apagar o arquivo \"%s\": %s".
class EFilerError : public Kestro::Exception {
public:
    using Exception::Exception;
};

class TArquivo {
public:
    TArquivo(QString diretorio, QString nome, QDateTime dataHora);
    const QDateTime& DataHora() const { return FDataHora; }
    const QString& Nome() const { return FNome; }
    const QString& Diretorio() const { return FDiretorio; }
    // Folder with a trailing '/' + name.
    QString PathArquivo() const;
    // EFilerError when the file cannot be deleted.
    void ApagarArquivo() const;

private:
    QDateTime FDataHora;
    QString FNome;
    QString FDiretorio;
};

// Not thread-safe; one owner.
class TListaArquivos {
public:
    // Every regular file of the folder whose name matches the mask (wildcards,
    // any letter case), with its last-write time; replaces the previous entries.
    void Popular(const QString& diretorio, const QString& mascara);
    void OrdenarAsc();   // oldest first
    void OrdenarDesc();  // newest first
    // Deletes all but the `manter` newest files, then fills the list again.
    // EListaArquivos for manter < 0; EFilerError at the first file that cannot
    // be deleted (the ones before it stay deleted).
    void ApagarAntigos(int manter);

    const std::vector<TArquivo>& Itens() const { return FItens; }
    int Quantidade() const { return int(FItens.size()); }

private:
    std::vector<TArquivo> FItens;
    QString FDiretorioAtual;
    QString FMascaraAtual;
};

} // namespace Kestro::PDV::Configuracao
