/*
 * Loads the municipality table from its text file and answers searches by code or by name.
 * ObterIBGE is the entry to the data: it keeps one immutable table per absolute path in a
 * process-wide cache and reloads it when the file's modification time differs. The two lookup
 * functions at the end take their table from it and use the first match in file order. Searches
 * need no lock, because a table is not altered once Carregar has returned it.
 */
#include "nfce/document/MunicipiosIBGE.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/TextoXml.h"
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Applied both to the table's names and to the searched name; the two sides must go through the
// same steps or equal names would stop matching.
QString Normalizado(const QString& nome) { return NormalizarTextoXml(true, nome, true, false).toUpper(); }

QString Pasta(const QString& pasta) {
    const QString p = Aparar(pasta);
    return p.isEmpty() ? QCoreApplication::applicationDirPath() : p;
}

// Trava guards Itens, not the tables. A caller's shared_ptr keeps its table alive after a newer
// one has taken its place in the map.
struct TCacheTabelas {
    std::mutex Trava;
    struct TItem {
        std::shared_ptr<const TKacIBGE> Tabela;
        QDateTime Modificado;
    };
    std::map<QString, TItem> Itens;
};

TCacheTabelas& Cache() {
    static TCacheTabelas cache;
    return cache;
}

} // namespace

// One bad line rejects the whole file: the exception discards the partly filled table, so callers
// never see an incomplete one.
std::shared_ptr<const TKacIBGE> TKacIBGE::Carregar(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.exists())
        throw EKacException(QStringLiteral("Tabela de municípios do IBGE não encontrada: %1. Copie para essa pasta o "
                                           "arquivo %2 com uma linha \"código;UF;município\" por município.")
                                .arg(QDir::toNativeSeparators(arquivo), QString::fromLatin1(NomeArquivo)));
    if (!f.open(QIODevice::ReadOnly))
        throw EKacException(QStringLiteral("Não foi possível ler a tabela de municípios do IBGE %1: %2")
                                .arg(QDir::toNativeSeparators(arquivo), f.errorString()));
    auto tabela = std::make_shared<TKacIBGE>();
    tabela->FArquivo = arquivo;
    int numeroLinha = 0;
    while (!f.atEnd()) {
        ++numeroLinha;
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        // "#" counts only as the first character of the trimmed line; later in a line it is part
        // of the data.
        if (linha.isEmpty() || linha.startsWith(u'#'))
            continue;
        const QStringList partes = linha.split(u';');
        bool ok = false;
        const int codigo = partes.value(0).trimmed().toInt(&ok);
        // The size test comes first so that partes[2] is reached only when it exists. Fields after
        // the third are ignored.
        if (partes.size() < 3 || !ok || partes[2].trimmed().isEmpty())
            throw EKacException(QStringLiteral("Tabela de municípios do IBGE %1 com linha inválida (%2): %3")
                                    .arg(QDir::toNativeSeparators(arquivo))
                                    .arg(numeroLinha)
                                    .arg(linha));
        TCidadeIBGE c{partes[1].trimmed().toUpper(), partes[2].trimmed(), codigo};
        // Must run before the move below, which may leave c.Municipio empty. The two vectors grow
        // together, so index i means the same municipality in both.
        tabela->FNomesNormalizados.push_back(Normalizado(c.Municipio));
        tabela->FCidades.push_back(std::move(c));
    }
    return tabela;
}

std::vector<TCidadeIBGE> TKacIBGE::BuscarPorCodigo(int codigo) const {
    std::vector<TCidadeIBGE> r;
    for (const auto& c : FCidades)
        if (c.CodMunicipio == codigo)
            r.push_back(c);
    return r;
}

std::vector<TCidadeIBGE> TKacIBGE::BuscarPorNome(const QString& nome, const QString& uf, bool exata) const {
    const QString alvo = Normalizado(nome);
    const QString sigla = Aparar(uf).toUpper();
    std::vector<TCidadeIBGE> iguais, comecam;
    // Every name starts with an empty text, so without this exit a blank search would return the
    // whole state or table.
    if (alvo.isEmpty())
        return iguais;
    for (std::size_t i = 0; i < FCidades.size(); ++i) {
        if (!sigla.isEmpty() && FCidades[i].UF != sigla)
            continue;
        if (FNomesNormalizados[i] == alvo)
            iguais.push_back(FCidades[i]);
        else if (!exata && FNomesNormalizados[i].startsWith(alvo))
            comecam.push_back(FCidades[i]);
    }
    // One exact match hides all prefix matches: "Bom Jesus" does not bring "Bom Jesus da Lapa"
    // along if both are in the table.
    return iguais.empty() ? comecam : iguais;
}

std::shared_ptr<const TKacIBGE> ObterIBGE(const QString& pasta) {
    const QString arquivo = QDir(Pasta(pasta)).absoluteFilePath(QString::fromLatin1(TKacIBGE::NomeArquivo));
    // Taken before the file is read. If the file changes in between, the older time is stored, the
    // next call sees a difference and loads it again.
    const QDateTime modificado = QFileInfo(arquivo).lastModified();
    auto& cache = Cache();
    // Held during the load too, so threads asking at the same time wait and share one reading. If
    // Carregar raises, the lock is released and the map keeps what it had.
    std::lock_guard trava(cache.Trava);
    auto it = cache.Itens.find(arquivo);
    if (it != cache.Itens.end() && it->second.Modificado == modificado)
        return it->second.Tabela;
    auto tabela = TKacIBGE::Carregar(arquivo);
    cache.Itens[arquivo] = {tabela, modificado};
    return tabela;
}

void ObterMunicipioPorCodigo(int codigo, QString& uf, const QString& pasta, QString& municipio, bool levantarErro) {
    uf.clear();
    municipio.clear();
    // The state is what remains without the last five digits: 3550308 / 100000 is 35. An invalid
    // state returns before the table is touched, so it raises nothing even with levantarErro.
    if (!ValidarCodigoUF(codigo / 100000))
        return;
    try {
        const auto encontrados = ObterIBGE(pasta)->BuscarPorCodigo(codigo);
        if (!encontrados.empty()) {
            uf = encontrados.front().UF;
            municipio = encontrados.front().Municipio;
        }
    } catch (const Kestro::Exception& e) {
        if (levantarErro)
            throw EKacDFeException(e.Mensagem());
    }
}

int ObterCodigoMunicipio(const QString& municipio, const QString& uf, const QString& pasta) {
    // The search is not exact: without an equal name, the first one in the file that begins with
    // the given text supplies the code.
    const auto encontrados = ObterIBGE(pasta)->BuscarPorNome(municipio, uf, false);
    return encontrados.empty() ? 0 : encontrados.front().CodMunicipio;
}

} // namespace Kestro::PDV::Fiscal::NFe
