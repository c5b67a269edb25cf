#pragma once
// IBGE municipality lookup. The list ships beside the programs
// (nfce/document/dados/KacIBGE.txt, copied there by the build): it is read
// from the table file "KacIBGE.txt" in the given folder (the program's folder
// when none), one municipality per line as
// "code;UF;name" in UTF-8 ("#" starts a comment). A missing or malformed
// file raises EKacException naming the file. Each file is read once into an
// immutable table shared by every thread (reread when the file changes).
#include <QString>
#include <memory>
#include <vector>

namespace Kestro::PDV::Fiscal::NFe {

struct TCidadeIBGE {
    QString UF;
    QString Municipio;
    int CodMunicipio = 0;
};

class TKacIBGE {
public:
    static constexpr const char* NomeArquivo = "KacIBGE.txt";

    // Reads the table; raises EKacException when absent or malformed.
    static std::shared_ptr<const TKacIBGE> Carregar(const QString& arquivo);

    const QString& CacheArquivo() const { return FArquivo; }
    std::vector<TCidadeIBGE> BuscarPorCodigo(int codigo) const;
    // Name compared without accents, letter case and repeated blanks; when
    // not exact and nothing equals, the names that begin with it. An empty
    // UF searches every state.
    std::vector<TCidadeIBGE> BuscarPorNome(const QString& nome, const QString& uf = {}, bool exata = false) const;

private:
    QString FArquivo;
    std::vector<TCidadeIBGE> FCidades;
    std::vector<QString> FNomesNormalizados;
};

// The shared table of the folder's "KacIBGE.txt" (program folder when empty).
std::shared_ptr<const TKacIBGE> ObterIBGE(const QString& pasta);
// State and name of a municipality code; both empty when the code's state is
// invalid or nothing is found. A lookup error is raised again as
// EKacDFeException when `levantarErro`, ignored otherwise.
void ObterMunicipioPorCodigo(int codigo, QString& uf, const QString& pasta, QString& municipio,
                             bool levantarErro);
// Code of the first municipality of the state with that name, 0 when none.
// Lookup errors (a missing table) are raised.
int ObterCodigoMunicipio(const QString& municipio, const QString& uf, const QString& pasta);

} // namespace Kestro::PDV::Fiscal::NFe
