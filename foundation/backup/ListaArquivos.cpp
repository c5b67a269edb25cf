/*
 * Lists the files of a folder that match a mask and deletes the oldest beyond a given count.
 * Popular takes a snapshot and remembers its folder and mask; sorting and deletion work on that
 * snapshot, and ApagarAntigos uses the remembered values to read the folder again.
 */
#include "foundation/backup/ListaArquivos.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Kestro::PDV::Configuracao {

TArquivo::TArquivo(QString diretorio, QString nome, QDateTime dataHora)
    : FDataHora(std::move(dataHora)), FNome(std::move(nome)), FDiretorio(std::move(diretorio)) {}

QString TArquivo::PathArquivo() const {
    return FDiretorio.endsWith(QLatin1Char('/')) ? FDiretorio + FNome : FDiretorio + QLatin1Char('/') + FNome;
}

void TArquivo::ApagarArquivo() const {
    const QString caminho = PathArquivo();
    if (::unlink(QFile::encodeName(caminho).constData()) != 0)
        throw EFilerError(QStringLiteral("Erro ao apagar o arquivo \"%1\": %2")
                              .arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
}

void TListaArquivos::Popular(const QString& diretorio, const QString& mascara) {
    FDiretorioAtual = diretorio;
    FMascaraAtual = mascara;
    FItens.clear();
    QDir pasta(diretorio);
    pasta.setNameFilters({mascara});
    pasta.setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    pasta.setSorting(QDir::Unsorted);
    for (const QFileInfo& info : pasta.entryInfoList())
        FItens.emplace_back(diretorio, info.fileName(), info.lastModified());
}

void TListaArquivos::OrdenarAsc() {
    // Files with equal times keep their relative order.
    std::stable_sort(FItens.begin(), FItens.end(),
                     [](const TArquivo& a, const TArquivo& b) { return a.DataHora() < b.DataHora(); });
}

void TListaArquivos::OrdenarDesc() {
    std::stable_sort(FItens.begin(), FItens.end(),
                     [](const TArquivo& a, const TArquivo& b) { return a.DataHora() > b.DataHora(); });
}

void TListaArquivos::ApagarAntigos(int manter) {
    if (manter < 0)
        throw EListaArquivos(QStringLiteral("Quantidade de arquivos a manter dever ser maior ou igual a 0 (zero)!"));
    if (FItens.empty()) return;
    // Newest first puts the files to keep at indexes 0 to manter - 1. With 20 files and manter 15,
    // indexes 15 to 19 are deleted; with manter 30 the loop does not run.
    OrdenarDesc();
    for (std::size_t i = std::size_t(manter); i < FItens.size(); ++i) FItens[i].ApagarArquivo();
    // Not reached when a deletion throws; the list then still holds entries for files already
    // deleted.
    Popular(FDiretorioAtual, FMascaraAtual);
}

} // namespace Kestro::PDV::Configuracao
