/*
 * Counts changes in watched folders from inotify events, read without blocking. Two maps kept as
 * inverses tie a folder to its watch, so an event's watch number finds its folder. Vigiar fills
 * them, Atualizar drains the kernel's queue into the counters, and Geracao reads the counters
 * alone, so a caller updates first to see recent changes.
 */
#include "nfce/sefaz/ssl/internal/VigiaPastas.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace Kestro::PDV::Fiscal::XmlLibXml2 {

namespace {

constexpr uint32_t kEventos = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

TVigiaPastas::TVigiaPastas() : FDescritor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

TVigiaPastas::~TVigiaPastas() {
    if (FDescritor >= 0)
        ::close(FDescritor);
}

bool TVigiaPastas::Vigiar(const QString& pasta) {
    if (FVigias.count(pasta))
        return true;
    if (FDescritor < 0)
        return false;
    const int vigia = inotify_add_watch(FDescritor, QFile::encodeName(pasta).constData(), kEventos);
    if (vigia < 0)
        return false;
    FVigias[pasta] = vigia;
    FPastas[vigia] = pasta;
    return true;
}

void TVigiaPastas::Atualizar() {
    if (FDescritor < 0)
        return;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::read(FDescritor, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // With nothing left to read, the non-blocking descriptor gives -1 (EAGAIN), which ends the
        // drain.
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + i);
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                // A lost event may belong to any folder, so Geracao adds this to each count: 3
                // changes and 1 loss give 4.
                ++FPerdas;
                continue;
            }
            const auto it = FPastas.find(e->wd);
            if (it == FPastas.end())
                continue;
            // A copy, since the entry it comes from is erased before the name's last use.
            const QString pasta = it->second;
            ++FGeracoes[pasta];
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder itself went away: it is no longer watched.
                if (!(e->mask & IN_IGNORED))
                    inotify_rm_watch(FDescritor, e->wd);
                FPastas.erase(it);
                // FGeracoes keeps its entry, so a folder watched again goes on from its old count
                // instead of 0.
                FVigias.erase(pasta);
            }
        }
    }
}

std::optional<unsigned> TVigiaPastas::Geracao(const QString& pasta) const {
    if (!FVigias.count(pasta))
        return std::nullopt;
    const auto it = FGeracoes.find(pasta);
    return (it == FGeracoes.end() ? 0u : it->second) + FPerdas;
}

} // namespace Kestro::PDV::Fiscal::XmlLibXml2
