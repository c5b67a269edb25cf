/*
 * Prepares the folder in which a test runs the simulated library and reads back what it left
 * there. The constructor derives the paths from one fresh temporary folder, copies the library in
 * and writes an empty scenario. Cenario then replaces that scenario, and an environment variable
 * carries its path to the simulator. The results come back through two files: Registro parses the
 * call log and Chamadas and Confirmacoes filter it, while Estado parses the state file and
 * Transacoes filters that. The readers open their file again on each call, so they show its
 * content at that moment.
 */
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

// The paths are macros set by the build. Completa leaves the switch by break, so the last return
// also serves a value outside the enumeration.
QString BibliotecaCliSiTefSimulada(TVarianteCliSiTef variante) {
    switch (variante) {
    case TVarianteCliSiTef::SemIniciaFuncao: return QStringLiteral(KESTRO_CLISITEF_SEM_INICIA_ARQUIVO);
    case TVarianteCliSiTef::SemKeepAlive: return QStringLiteral(KESTRO_CLISITEF_SEM_KEEPALIVE_ARQUIVO);
    case TVarianteCliSiTef::Completa: break;
    }
    return QStringLiteral(KESTRO_CLISITEF_COMPLETA);
}

QString PrepararPastaCliSiTef(const QString& pasta, TVarianteCliSiTef variante) {
    QDir().mkpath(pasta);
    // mkpath applies the process umask and leaves an existing folder's mode alone, so the mode is
    // set explicitly.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString destino = QDir(pasta).filePath(QStringLiteral("libclisitef.so"));
    // QFile::copy refuses to overwrite, so a library left by an earlier call must go first or the
    // old variant would stay.
    QFile::remove(destino);
    if (!QFile::copy(BibliotecaCliSiTefSimulada(variante), destino))
        ADD_FAILURE() << "nao copiou o simulador CliSiTef para " << destino.toStdString();
    // The copy takes over the mode of the built file, which may let the group write, so it is set
    // again here.
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return pasta;
}

QJsonObject TrocaCliSiTef(int comando, int campo, const QString& texto) {
    QJsonObject t{{QStringLiteral("comando"), comando}, {QStringLiteral("campo"), campo}};
    // An empty text leaves the key out altogether: TrocaCliSiTef(23, 0) gives just comando 23 and
    // campo 0.
    if (!texto.isEmpty()) t.insert(QStringLiteral("texto"), texto);
    return t;
}

QJsonObject CampoCliSiTef(int campo, const QString& texto) { return TrocaCliSiTef(0, campo, texto); }

// The later paths are built from Pasta, so it must stay the first of these members in the class
// declaration.
TAmbienteCliSiTef::TAmbienteCliSiTef(TVarianteCliSiTef variante)
    : Pasta(NovaPastaTemporaria(QStringLiteral("clisitef"))),
      PastaBiblioteca(PrepararPastaCliSiTef(Pasta + QStringLiteral("/sitef"), variante)),
      PastaTrabalho(Pasta + QStringLiteral("/TEF/COMERCIAL")), ArquivoCenario(Pasta + QStringLiteral("/cenario.json")),
      ArquivoEstado(Pasta + QStringLiteral("/estado.json")),
      ArquivoRegistro(Pasta + QStringLiteral("/chamadas.jsonl")) {
    Cenario({});
}

// The object is taken by value, so the two inserts replace any estado or registro of the test
// without touching the caller's copy. The state and log files are not cleared here.
void TAmbienteCliSiTef::Cenario(QJsonObject cenario) const {
    cenario.insert(QStringLiteral("estado"), ArquivoEstado);
    cenario.insert(QStringLiteral("registro"), ArquivoRegistro);
    QFile f(ArquivoCenario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cenario CliSiTef nao gravado";
    f.write(QJsonDocument(cenario).toJson());
    qputenv("KESTRO_CLISITEF_CENARIO", QFile::encodeName(ArquivoCenario));
}

QJsonObject TAmbienteCliSiTef::Descricao() const {
    return {{QStringLiteral("pasta"), Pasta},
            {QStringLiteral("biblioteca"), PastaBiblioteca},
            {QStringLiteral("trabalho"), PastaTrabalho},
            {QStringLiteral("cenario"), ArquivoCenario},
            {QStringLiteral("estado"), ArquivoEstado},
            {QStringLiteral("registro"), ArquivoRegistro}};
}

// Takes over the paths without writing a scenario, so the one already on disk stays in force. A
// key missing from the description leaves an empty path.
void TAmbienteCliSiTef::Retomar(const QJsonObject& descricao) {
    const auto texto = [&](const char* chave) { return descricao.value(QLatin1String(chave)).toString(); };
    Pasta = texto("pasta");
    PastaBiblioteca = texto("biblioteca");
    PastaTrabalho = texto("trabalho");
    ArquivoCenario = texto("cenario");
    ArquivoEstado = texto("estado");
    ArquivoRegistro = texto("registro");
    qputenv("KESTRO_CLISITEF_CENARIO", QFile::encodeName(ArquivoCenario));
}

QList<QJsonObject> TAmbienteCliSiTef::Registro() const {
    QList<QJsonObject> linhas;
    QFile f(ArquivoRegistro);
    if (!f.open(QIODevice::ReadOnly)) return linhas;
    // The log holds one JSON object per line. The blank piece after the last line break is
    // skipped, but a line that does not parse still counts, as an empty object.
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (!linha.trimmed().isEmpty()) linhas << QJsonDocument::fromJson(linha).object();
    return linhas;
}

QList<QJsonObject> TAmbienteCliSiTef::Chamadas(const QString& funcao) const {
    QList<QJsonObject> r;
    for (const QJsonObject& l : Registro()) {
        // Lines without funcao are not calls, so this list can be shorter than Registro.
        if (!l.contains(QStringLiteral("funcao"))) continue;
        if (funcao.isEmpty() || l.value(QStringLiteral("funcao")).toString() == funcao) r << l;
    }
    return r;
}

// A state file that does not exist yet reads as an empty object, which makes Transacoes return an
// empty list.
QJsonObject TAmbienteCliSiTef::Estado() const {
    QFile f(ArquivoEstado);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList TAmbienteCliSiTef::Confirmacoes() const {
    QStringList c;
    // The log keeps confirma as a number. A confirmation followed by an undo reads back as "1",
    // "0".
    for (const QJsonObject& l : Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")))
        c << QString::number(
            l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("confirma")).toInt());
    return c;
}

QList<QJsonObject> TAmbienteCliSiTef::Transacoes(const QString& situacao) const {
    QList<QJsonObject> r;
    for (const QJsonValue v : Estado().value(QStringLiteral("transacoes")).toArray()) {
        const QJsonObject t = v.toObject();
        if (situacao.isEmpty() || t.value(QStringLiteral("situacao")).toString() == situacao) r << t;
    }
    return r;
}

} // namespace Kestro::Teste
