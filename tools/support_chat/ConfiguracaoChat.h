#pragma once
// Settings of the support chat program: the address of the maker's chat page,
// in "<executable name>.ini" beside the program, section CHAT, key Endereco.
// Only a secure web address (https, with a host) is used.
#include <QString>
#include <QUrl>

namespace Kestro::Ferramentas::ChatSuporte {

struct TEnderecoChat {
    QUrl Endereco; // valid only when Erro is empty
    QString Erro;  // why there is no address to open, for the window
};

// "/opt/pdv/Kestro_ChatSuporte" -> "/opt/pdv/Kestro_ChatSuporte.ini".
QString ArquivoConfiguracaoChat(const QString& executavel);
// The configured address, or the reason it is refused (missing file or key,
// not an https address).
TEnderecoChat LerEnderecoChat(const QString& arquivo);

// Before the application object: the embedded browser runs without its
// sandbox only when the program runs as root, where the sandbox cannot start.
void PrepararNavegadorEmbutido();

} // namespace Kestro::Ferramentas::ChatSuporte
