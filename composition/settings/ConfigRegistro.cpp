/*
 * Keeps a few installation values as text in a per-user INI file. The accessors go through one
 * read helper and one write helper, each opening the file anew with QSettings, so no value is
 * cached in the object. Reads fall back to empty text, while failed writes throw EArquivo.
 */
#include "composition/settings/ConfigRegistro.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Composicao {

namespace {

const QString kChave = QStringLiteral("SOFTWARE/Kestro/Kestro Vev-UVU");

QString ArquivoDoUsuario() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kestro/Kestro Vev-UVU.ini");
}

} // namespace

// An empty path selects the per-user default file.
TConfigRegistro::TConfigRegistro(QString arquivo)
    : FArquivo(arquivo.isEmpty() ? ArquivoDoUsuario() : std::move(arquivo)) {}

QString TConfigRegistro::Ler(const QString& nome) const {
    QSettings s(FArquivo, QSettings::IniFormat);
    // An unreadable file looks the same to callers as a missing key.
    if (s.status() != QSettings::NoError) return {};
    return s.value(kChave + u'/' + nome).toString();
}

void TConfigRegistro::Gravar(const QString& nome, const QString& valor) {
    // Creates the folder first, since it may not exist on the first write.
    QDir().mkpath(QFileInfo(FArquivo).absolutePath());
    QSettings s(FArquivo, QSettings::IniFormat);
    s.setValue(kChave + u'/' + nome, valor);
    // Forces the write now, so that status() below reports its outcome; otherwise it would wait
    // for the destructor.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw EArquivo(QStringLiteral("Nao foi possivel gravar os dados de instalacao em %1").arg(FArquivo));
}

QString TConfigRegistro::CaminhoPadrao() const { return Ler(QStringLiteral("CaminhoPadrao")); }
void TConfigRegistro::SetCaminhoPadrao(const QString& valor) { Gravar(QStringLiteral("CaminhoPadrao"), valor); }

QDate TConfigRegistro::DataInstalacao() const {
    const QString texto = Ler(QStringLiteral("DataInstalacao"));
    if (texto.isEmpty()) return {};
    const QDate data = QDate::fromString(texto, Qt::ISODate);
    // A missing date returns silently; only text that fails to parse is logged, and the invalid
    // QDate is returned.
    if (!data.isValid())
        Infraestrutura::RegistrarLogPDV(
            QStringLiteral("Falha de recuperacao: Leitura da data de instalacao: valor gravado nao e uma data"));
    return data;
}

void TConfigRegistro::SetDataInstalacao(const QDate& valor) {
    // An invalid date becomes empty text, which DataInstalacao reads back as no date.
    Gravar(QStringLiteral("DataInstalacao"), valor.toString(Qt::ISODate));
}

QString TConfigRegistro::DiretorioInstalacao() const { return Ler(QStringLiteral("DiretorioInstalacao")); }
void TConfigRegistro::SetDiretorioInstalacao(const QString& valor) {
    Gravar(QStringLiteral("DiretorioInstalacao"), valor);
}
QString TConfigRegistro::VersaoAplicativo() const { return Ler(QStringLiteral("VersaoAplicativo")); }
void TConfigRegistro::SetVersaoAplicativo(const QString& valor) { Gravar(QStringLiteral("VersaoAplicativo"), valor); }

TConfigRegistro& ConfigRegistro() {
    // Built on the first call and shared by later callers.
    static TConfigRegistro registro;
    return registro;
}

} // namespace Kestro::PDV::Composicao
