#pragma once

#include <QString>

#include <map>
#include <optional>

namespace Kestro::PDV::Fiscal::XmlLibXml2 {

// Tells whether anything in a folder may have changed, without asking the
// file system about each file: watched folders count every write,
// replacement or removal in them, and a caller compares the count it saw
// before reading its files with the count now. Not thread-safe: the caller
// locks.
class TVigiaPastas {
public:
    TVigiaPastas();
    ~TVigiaPastas();
    TVigiaPastas(const TVigiaPastas&) = delete;
    TVigiaPastas& operator=(const TVigiaPastas&) = delete;

    // Starts watching the folder (an absolute path); false if it cannot be.
    bool Vigiar(const QString& pasta);
    // The events that came in since the last call, counted.
    void Atualizar();
    // The folder's count of changes; none while it is not watched.
    std::optional<unsigned> Geracao(const QString& pasta) const;

private:
    int FDescritor = -1;
    std::map<int, QString> FPastas; // watch -> folder
    std::map<QString, int> FVigias; // folder -> watch
    std::map<QString, unsigned> FGeracoes;
    unsigned FPerdas = 0; // events lost by the kernel: every folder changed
};

} // namespace Kestro::PDV::Fiscal::XmlLibXml2
