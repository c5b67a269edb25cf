/*
 * Locates and checks the chat page address and prepares the environment of the embedded browser; a
 * Kestro::Exception while reading becomes text in Erro, so the window can show it.
 */
#include "tools/support_chat/ConfiguracaoChat.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include "foundation/config/ArquivoIni.h"
#include "foundation/config/ArquivoIniEmDisco.h"

namespace Kestro::Ferramentas::ChatSuporte {

QString ArquivoConfiguracaoChat(const QString& executavel) {
    const QFileInfo info(executavel);
    // Only the last suffix is dropped: "/opt/chat.v2.bin" gives "/opt/chat.v2.ini".
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".ini"));
}

TEnderecoChat LerEnderecoChat(const QString& arquivo) {
    QString texto;
    try {
        const auto ini = PDV::Configuracao::TArquivoIni::DeBytes(PDV::Configuracao::LerBytesArquivo(arquivo));
        texto = ini.ReadString(QStringLiteral("CHAT"), QStringLiteral("Endereco"), {}).trimmed();
    } catch (const Kestro::Exception& e) {
        return {{}, e.Mensagem()};
    }
    if (texto.isEmpty())
        return {{},
                QStringLiteral("O endereço do chat não está configurado (arquivo %1, seção [CHAT], chave Endereco).")
                    .arg(arquivo)};
    const QUrl url(texto, QUrl::StrictMode);
    // StrictMode makes malformed text invalid instead of repairing it. The host is checked
    // separately, since a scheme alone gives no page to open.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return {{}, QStringLiteral("O endereço do chat precisa ser um endereço seguro (https://): %1").arg(texto)};
    return {url, {}};
}

void PrepararNavegadorEmbutido() {
    // A non-empty value already in the environment is left as it is.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace Kestro::Ferramentas::ChatSuporte
