#include "foundation/config/Credenciais.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Kestro::PDV::Configuracao {

bool ChaveSecreta(const QString&, const QString& chave) {
    const QString c = chave.trimmed().toUpper();
    static const QStringList exatas = {QStringLiteral("CSC"),
                                       QStringLiteral("CSRT"),
                                       QStringLiteral("KESTRO_KEY"),
                                       QStringLiteral("CHAVESESSAO"),
                                       QStringLiteral("CHAVESENHASRETAGUARDA"),
                                       QStringLiteral("CHAVESEGREDOSBANCO"),
                                       QStringLiteral("CHAVECONTROLETABELAS"),
                                       QStringLiteral("TOKENINTEGRACAOWS")};
    return c.startsWith(QLatin1String("SENHA")) || c.startsWith(QLatin1String("PASSWORD")) ||
           c.endsWith(QLatin1String("PASS")) || c.endsWith(QLatin1String("PASSWORD")) || exatas.contains(c);
}

TCredenciaisPDV::TCredenciaisPDV(QString arquivo) : FArquivo(std::move(arquivo), true) {
    const QString& caminho = FArquivo.Caminho();
    RecusarSeNaoRegular(caminho);
    struct stat st{};
    // A file others can read is replaced by a new owner-only one with the same
    // content: the mode of a file the program did not make is never changed.
    if (::lstat(QFile::encodeName(caminho).constData(), &st) == 0 && (st.st_mode & 077) != 0)
        GravarArquivoIniAtomico(caminho, LerBytesArquivo(caminho), {}, 0600);
}

QString TCredenciaisPDV::ArquivoPara(const QString& arquivoConfiguracao) {
    const QFileInfo info(arquivoConfiguracao);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".credenciais.ini"));
}

QString TCredenciaisPDV::Ler(const QString& secao, const QString& chave, const QString& padrao) const {
    return FArquivo.Ler([&](const TArquivoIni& ini) { return ini.ReadString(secao, chave, padrao); });
}

void TCredenciaisPDV::Gravar(const QString& secao, const QString& chave, const QString& valor) {
    GravarLote({{secao, chave, valor}});
}

void TCredenciaisPDV::GravarLote(const std::vector<TItem>& itens) {
    FArquivo.Alterar([&](TArquivoIni& ini) {
        bool mudou = false;
        for (const TItem& item : itens) {
            if (item.Valor.isEmpty()) {
                mudou = ini.EraseKey(item.Secao, item.Chave) || mudou;
            } else if (!ini.ValueExists(item.Secao, item.Chave) || ini.ReadString(item.Secao, item.Chave, {}) != item.Valor) {
                // Quoted, so that blanks at either end survive the reading rules.
                ini.WriteString(item.Secao, item.Chave, QLatin1Char('"') + item.Valor + QLatin1Char('"'));
                mudou = true;
            }
        }
        return mudou;
    });
}

QString TCredenciaisPDV::LerOuCriar(const QString& secao, const QString& chave, const std::function<QString()>& criar) {
    QString valor;
    FArquivo.Alterar([&](TArquivoIni& ini) {
        valor = ini.ReadString(secao, chave, {});
        if (!valor.isEmpty()) return false;
        valor = criar();
        ini.WriteString(secao, chave, QLatin1Char('"') + valor + QLatin1Char('"'));
        return true;
    });
    return valor;
}

bool TCredenciaisPDV::Definida(const QString& secao, const QString& chave) const {
    return !Ler(secao, chave).isEmpty();
}

} // namespace Kestro::PDV::Configuracao
