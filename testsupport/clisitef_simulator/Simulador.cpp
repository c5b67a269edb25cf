/*
 * Answers payment dialogues from scripts in a JSON scenario and keeps the resulting transactions
 * in a JSON state file. Iniciar picks a script, Continuar judges the answer to the exchange shown
 * before and hands out the next one, and Encerrar closes the dialogue with a status. The scenario
 * and the dialogue are statics of the process, while transactions and script use are read from the
 * state file and written back on change. A transaction starts as "pendente"; Finalizar makes it
 * "confirmada" or "desfeita". Entry points that touch this data take the lock and load the
 * scenario first, and the unnamed namespace's helpers count on both.
 */
#include "testsupport/clisitef_simulator/Simulador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace KestroSimuladorCliSiTef {

namespace {

// Means the dialogue goes on. Scripts use the same number: as "inicio" it opens a dialogue, as
// "final" it makes the script end in an endless wait.
constexpr int Continuar_ = 10000;

// Recursive, so a thread already inside one entry point can enter another without deadlocking. The
// helpers below never take it themselves.
std::recursive_mutex& Trava() {
    static std::recursive_mutex m;
    return m;
}

// Converts through a 512-byte block that is emptied into the result on each turn, so the input may
// have any length.
QByteArray Converter(const char* de, const char* para, const QByteArray& entrada) {
    iconv_t cd = iconv_open(para, de);
    // Without a converter for this pair the bytes go back unchanged; callers get no error.
    if (cd == reinterpret_cast<iconv_t>(-1)) return entrada;
    QByteArray saida;
    // iconv wants a writable pointer, so it walks a copy and the caller's bytes stay untouched.
    QByteArray origem = entrada;
    char* in = origem.data();
    size_t restante = static_cast<size_t>(origem.size());
    while (restante > 0) {
        char bloco[512];
        char* out = bloco;
        size_t livre = sizeof(bloco);
        const size_t r = iconv(cd, &in, &restante, &out, &livre);
        saida.append(bloco, static_cast<qsizetype>(sizeof(bloco) - livre));
        // E2BIG only says the block is full: its bytes were appended above and the next turn goes
        // on from where iconv stopped. Other errors need the skip below, or the loop would meet
        // the same byte for ever.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // What the page cannot carry becomes "?".
            saida.append('?');
            ++in;
            --restante;
        }
    }
    iconv_close(cd);
    return saida;
}

// --- Scenario --------------------------------------------------------------------------------

struct TCenario {
    QString Caminho;
    QString Pasta;
    QJsonObject Raiz;
    bool Carregado = false;

    // Looks up a file name in the scenario. A relative name counts from the scenario's folder, not
    // the caller's working directory; a missing key gives an empty string, which callers take as
    // "feature off".
    QString Arquivo(const QString& chave) const {
        const QString valor = Raiz.value(chave).toString();
        if (valor.isEmpty()) return {};
        return QDir(Pasta).absoluteFilePath(valor);
    }
};

// The dialogue in progress (in memory: it does not survive the caller).
struct TDialogo {
    bool Ativo = false;
    QJsonObject Roteiro;
    QJsonArray Trocas;
    int Funcao = 0;
    QString Documento, Data, Hora;
    // In cents, as CentavosDe returns it.
    qint64 Valor = 0;
    // Index in Trocas of the exchange the next Continuar shows. A step back lowers it; past the
    // end, the script's "final" decides.
    int Proxima = 0;
    // From 0 up it is the index of the exchange whose answer the next Continuar brings; -1 means
    // nothing was shown yet, so there is no answer to judge.
    int Apresentada = -1; // -2: a wait for the pin pad after the script (final 10000)
    int Esperas = 0;
    int Uso = 0;          // earlier uses of its script ("passo")
    QJsonObject Capturas; // the answers given, by field ("repete")
    // 0 while none is recorded; ids start at 1, so the two cannot be confused.
    qint64 Transacao = 0; // id of the transaction this dialogue recorded
    // "registrar": true records at a final 0, false never, absent at field 133.
    std::optional<bool> Registrar;
};

TCenario& Cenario() {
    static TCenario c;
    return c;
}

TDialogo& Dialogo() {
    static TDialogo d;
    return d;
}

// Rereads the scenario when forced or when the environment variable names another path. Edits to
// the same file stay unseen until Configurar forces a load. A missing or malformed file leaves
// Raiz empty, and each lookup then falls to its default.
void Carregar(bool forcar) {
    TCenario& c = Cenario();
    const QString caminho = QString::fromLocal8Bit(qgetenv("KESTRO_CLISITEF_CENARIO"));
    if (!forcar && c.Carregado && c.Caminho == caminho) return;
    // Starts from a blank scenario, so no key of the previous one survives a failed read.
    c = TCenario();
    c.Caminho = caminho;
    c.Carregado = true;
    if (caminho.isEmpty()) return;
    c.Pasta = QFileInfo(caminho).absolutePath();
    QFile f(caminho);
    if (f.open(QIODevice::ReadOnly)) c.Raiz = QJsonDocument::fromJson(f.readAll()).object();
}

// The default covers a missing key and a value of another type, such as the string "3". A number
// with a fraction is still a number and gives 0, not the default.
int Inteiro(const QJsonObject& o, const QString& chave, int padrao) {
    const QJsonValue v = o.value(chave);
    return v.isDouble() ? v.toInt() : padrao;
}

// --- Call log and state file --------------------------------------------------------------------

void Anexar(const QJsonObject& linha) {
    // A scenario without "registro" keeps no log.
    const QString arquivo = Cenario().Arquivo(QStringLiteral("registro"));
    if (arquivo.isEmpty()) return;
    QByteArray texto = QJsonDocument(linha).toJson(QJsonDocument::Compact);
    texto.append('\n');
    // One write per line, appended: a killed caller leaves whole lines.
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t escrito = ::write(fd, texto.constData(), static_cast<size_t>(texto.size()));
    (void)escrito;
    ::close(fd);
}

// Events share the log with the calls; the "evento" key is what tells them apart, since some
// events carry "funcao" too.
void Evento(const QString& nome, QJsonObject dados) {
    dados.insert(QStringLiteral("evento"), nome);
    dados.insert(QStringLiteral("pid"), static_cast<qint64>(::getpid()));
    Anexar(dados);
}

// Reads the file afresh each time, so changes made by another load are seen. Without a file it
// builds the starting state in memory and does not write it; that happens at the first
// GravarEstado. With no "estado" in the scenario nothing persists, and each call starts over from
// "pendentes_iniciais".
QJsonObject LerEstado() {
    const QString arquivo = Cenario().Arquivo(QStringLiteral("estado"));
    QFile f(arquivo);
    if (!arquivo.isEmpty() && f.open(QIODevice::ReadOnly)) return QJsonDocument::fromJson(f.readAll()).object();
    // A new state: the transactions the scenario says were left pending earlier.
    QJsonObject estado;
    QJsonArray transacoes;
    qint64 id = 0;
    for (const QJsonValue v : Cenario().Raiz.value(QStringLiteral("pendentes_iniciais")).toArray()) {
        QJsonObject t = v.toObject();
        // The id given here replaces one in the scenario, keeping ids unique and counting from 1.
        t.insert(QStringLiteral("id"), ++id);
        if (!t.contains(QStringLiteral("situacao"))) t.insert(QStringLiteral("situacao"), QStringLiteral("pendente"));
        if (!t.contains(QStringLiteral("indice"))) t.insert(QStringLiteral("indice"), 1);
        transacoes.append(t);
    }
    estado.insert(QStringLiteral("transacoes"), transacoes);
    // With two initial transactions (ids 1 and 2) the next one recorded gets 3.
    estado.insert(QStringLiteral("proximo_id"), id + 1);
    estado.insert(QStringLiteral("roteiros_usados"), QJsonArray());
    return estado;
}

// Writes a temporary file beside the target and renames it over, so a reader sees the old state or
// the new one, never half of either. The pid in the name keeps two processes from writing the same
// temporary file.
void GravarEstado(const QJsonObject& estado) {
    const QString arquivo = Cenario().Arquivo(QStringLiteral("estado"));
    if (arquivo.isEmpty()) return;
    const QString temporario = arquivo + QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray texto = QJsonDocument(estado).toJson(QJsonDocument::Indented);
    const int fd = ::open(QFile::encodeName(temporario).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Flushed to disk before the rename, so the new name does not point to data still unwritten.
    // After a short write the temporary file is dropped and the old state stays.
    const ssize_t escrito = ::write(fd, texto.constData(), static_cast<size_t>(texto.size()));
    ::fsync(fd);
    ::close(fd);
    if (escrito == texto.size())
        ::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivo).constData());
    else
        ::unlink(QFile::encodeName(temporario).constData());
}

// The text an exchange hands over in this dialogue: "repete" gives back the
// answer to the capture of that field; "passo" adds passo times the script's
// earlier uses to the text's last number, keeping its width.
QString TextoDaTroca(const TDialogo& d, const QJsonObject& t) {
    if (t.contains(QStringLiteral("repete")))
        return d.Capturas.value(QString::number(Inteiro(t, QStringLiteral("repete"), 0))).toString();
    const QString texto = t.value(QStringLiteral("texto")).toString();
    const int passo = Inteiro(t, QStringLiteral("passo"), 0);
    // The first use has Uso 0 and gets the text as written.
    if (passo == 0 || d.Uso == 0) return texto;
    // Takes the last run of digits and whatever non-digits follow it, so text on both sides of the
    // number is kept.
    static const QRegularExpression numero(QStringLiteral("(\\d+)(\\D*)$"));
    const QRegularExpressionMatch m = numero.match(texto);
    if (!m.hasMatch()) return texto;
    const QString digitos = m.captured(1);
    const QString novo = QString::number(digitos.toLongLong() + qint64(passo) * d.Uso);
    // "000777" with passo 2 on the second use (Uso 1) gives 777 + 2 = 779, padded back to
    // "000779". A result with more digits than the original is not cut: "999" plus 1 becomes
    // "1000".
    return texto.left(m.capturedStart(1)) + novo.rightJustified(digitos.size(), u'0') + m.captured(2);
}

// Dots are dropped as thousands separators and the comma splits off the decimals, which are padded
// or cut to two digits. "1.234,50" gives 1234 * 100 + 50 = 123450, "1,5" gives 150 and "10" gives
// 1000. Text that is no number counts as 0.
qint64 CentavosDe(const QString& valor) {
    QString t = valor.trimmed();
    t.remove(u'.');
    const qsizetype virgula = t.indexOf(u',');
    QString inteira = virgula < 0 ? t : t.left(virgula);
    QString decimais = virgula < 0 ? QString() : t.mid(virgula + 1);
    decimais = decimais.leftJustified(2, u'0').left(2);
    return inteira.toLongLong() * 100 + decimais.toLongLong();
}

// The transaction the dialogue reached approval for, recorded as awaiting confirmation.
void RegistrarTransacao(TDialogo& d) {
    // One transaction per dialogue: stepping back over field 133, or a final 0 after it, must not
    // record a second one.
    if (d.Transacao != 0) return;
    QJsonObject estado = LerEstado();
    QJsonArray transacoes = estado.value(QStringLiteral("transacoes")).toArray();
    // The index comes from the script's "indice", else from an exchange with field 161, else from
    // the count below.
    int indice = Inteiro(d.Roteiro, QStringLiteral("indice"), 0);
    QString nsu;
    // Scans the whole script, not just what was shown, so an NSU in an exchange after field 133 is
    // recorded as well.
    for (const QJsonValue v : d.Trocas) {
        const QJsonObject t = v.toObject();
        const int campo = Inteiro(t, QStringLiteral("campo"), 0);
        if (Inteiro(t, QStringLiteral("comando"), 0) != 0) continue;
        if (campo == 161 && indice == 0) indice = TextoDaTroca(d, t).toInt();
        // Field 134 wins wherever it stands; field 133 only fills in while no NSU was found.
        if (campo == 134 || (campo == 133 && nsu.isEmpty())) nsu = TextoDaTroca(d, t);
    }
    if (indice == 0) {
        int mesmoDocumento = 0;
        // Counts transactions of the document in any situation and on any date, so an undone one
        // still uses up its index. With two recorded, the new one gets 3.
        for (const QJsonValue v : transacoes)
            if (v.toObject().value(QStringLiteral("documento")).toString() == d.Documento) ++mesmoDocumento;
        indice = mesmoDocumento + 1;
    }
    const qint64 id = estado.value(QStringLiteral("proximo_id")).toInteger(1);
    QJsonObject t;
    t.insert(QStringLiteral("id"), id);
    t.insert(QStringLiteral("funcao"), d.Funcao);
    t.insert(QStringLiteral("documento"), d.Documento);
    t.insert(QStringLiteral("data"), d.Data);
    t.insert(QStringLiteral("hora"), d.Hora);
    t.insert(QStringLiteral("valor"), d.Valor);
    t.insert(QStringLiteral("indice"), indice);
    t.insert(QStringLiteral("nsu"), nsu);
    t.insert(QStringLiteral("situacao"), QStringLiteral("pendente"));
    transacoes.append(t);
    estado.insert(QStringLiteral("transacoes"), transacoes);
    estado.insert(QStringLiteral("proximo_id"), id + 1);
    // Saved before the id is set in the dialogue and the event is logged.
    GravarEstado(estado);
    d.Transacao = id;
    Evento(QStringLiteral("transacao_registrada"), t);
}

// Rewrites the state with one transaction's situation changed; an id not found changes none.
void MudarSituacao(qint64 id, const QString& situacao) {
    QJsonObject estado = LerEstado();
    QJsonArray transacoes = estado.value(QStringLiteral("transacoes")).toArray();
    for (qsizetype i = 0; i < transacoes.size(); ++i) {
        QJsonObject t = transacoes[i].toObject();
        if (t.value(QStringLiteral("id")).toInteger() != id) continue;
        t.insert(QStringLiteral("situacao"), situacao);
        transacoes[i] = t;
    }
    estado.insert(QStringLiteral("transacoes"), transacoes);
    GravarEstado(estado);
}

// The answer to function 130: the transactions awaiting confirmation.
QJsonObject RoteiroPendentes() {
    QJsonArray trocas;
    const auto campo = [&](int numero, const QString& texto) {
        trocas.append(QJsonObject{
            {QStringLiteral("comando"), 0}, {QStringLiteral("campo"), numero}, {QStringLiteral("texto"), texto}});
    };
    QJsonArray pendentes;
    for (const QJsonValue v : LerEstado().value(QStringLiteral("transacoes")).toArray())
        if (v.toObject().value(QStringLiteral("situacao")).toString() == u"pendente") pendentes.append(v);
    campo(210, QString::number(pendentes.size()));
    for (const QJsonValue v : pendentes) {
        const QJsonObject t = v.toObject();
        campo(160, t.value(QStringLiteral("documento")).toString());
        campo(161, QString::number(t.value(QStringLiteral("indice")).toInt()));
        campo(163, t.value(QStringLiteral("data")).toString());
        campo(164, t.value(QStringLiteral("hora")).toString());
        // The value goes out in cents without separators: 15,00 is "1500".
        campo(1319, QString::number(t.value(QStringLiteral("valor")).toInteger()));
    }
    return QJsonObject{{QStringLiteral("funcao"), 130},
                       {QStringLiteral("trocas"), trocas},
                       {QStringLiteral("final"), 0},
                       {QStringLiteral("registrar"), false}};
}

// Ends the dialogue and passes the status through. Continuar must leave through here, since a
// failed status also has to undo the transaction recorded along the way.
int Encerrar(TDialogo& d, int status) {
    // Records only when the script says "registrar": true; if field 133 already did it, the call
    // does nothing.
    if (status == 0 && d.Registrar.value_or(false)) RegistrarTransacao(d);
    // A transaction approved in a dialogue that did not end well is undone by the library itself.
    if (status != 0 && d.Transacao != 0) MudarSituacao(d.Transacao, QStringLiteral("desfeita"));
    // Later Continuar calls get -9 until a new Iniciar.
    d.Ativo = false;
    return status;
}

// Tells whether a repeated script needs its uses counted; without a "passo" its text is the same
// each time and the state need not be written.
bool PassoNasTrocas(const QJsonObject& roteiro) {
    for (const QJsonValue v : roteiro.value(QStringLiteral("trocas")).toArray())
        if (Inteiro(v.toObject(), QStringLiteral("passo"), 0) != 0) return true;
    return false;
}

// "espera_nsu": the answer is the NSU of a confirmed transaction of that function.
bool NSUConfirmado(const QString& nsu, int funcao) {
    for (const QJsonValue v : LerEstado().value(QStringLiteral("transacoes")).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("funcao")).toInt() == funcao && t.value(QStringLiteral("nsu")).toString() == nsu &&
            t.value(QStringLiteral("situacao")).toString() == u"confirmada")
            return true;
    }
    return false;
}

// The commands Continuar takes as questions when it looks for a place to step back to; others,
// such as 0, are passed over.
bool Pergunta(int comando) {
    return comando == 20 || comando == 21 || (comando >= 30 && comando <= 35) || comando == 41;
}

} // namespace

QByteArray ParaCP1252(const QString& texto) { return Converter("UTF-8", "CP1252", texto.toUtf8()); }

QString DeCP1252(const QByteArray& bytes) { return QString::fromUtf8(Converter("CP1252", "UTF-8", bytes)); }

QJsonObject Secao(const QString& secao) {
    std::lock_guard trava(Trava());
    Carregar(false);
    return Cenario().Raiz.value(secao).toObject();
}

// Leaves "saidas" out of the line when the call had none.
void RegistrarChamada(const char* funcao, const QJsonObject& argumentos, const QJsonObject& saidas,
                      const QJsonValue& retorno) {
    std::lock_guard trava(Trava());
    Carregar(false);
    QJsonObject linha{{QStringLiteral("pid"), static_cast<qint64>(::getpid())},
                      {QStringLiteral("funcao"), QString::fromLatin1(funcao)},
                      {QStringLiteral("argumentos"), argumentos},
                      {QStringLiteral("retorno"), retorno}};
    if (!saidas.isEmpty()) linha.insert(QStringLiteral("saidas"), saidas);
    Anexar(linha);
}

int Configurar(const QByteArray&, const QByteArray&, const QByteArray&, int, const QByteArray&) {
    std::lock_guard trava(Trava());
    // Forced, so a scenario rewritten under the same path takes effect here.
    Carregar(true);
    // Drops a dialogue in progress without logging "dialogo_abandonado"; the state file is left
    // alone.
    Dialogo() = TDialogo();
    return Inteiro(Cenario().Raiz.value(QStringLiteral("configuracao")).toObject(), QStringLiteral("retorno"), 0);
}

int Iniciar(int funcao, const QByteArray& valor, const QByteArray& documento, const QByteArray& data,
            const QByteArray& hora, const QByteArray&, const QByteArray&) {
    std::lock_guard trava(Trava());
    Carregar(false);
    TDialogo& d = Dialogo();
    // The abandoned dialogue is only logged. A transaction it recorded stays "pendente" for a
    // later Finalizar to settle.
    if (d.Ativo)
        Evento(QStringLiteral("dialogo_abandonado"),
               QJsonObject{{QStringLiteral("funcao"), d.Funcao}, {QStringLiteral("documento"), d.Documento}});
    d = TDialogo();
    d.Funcao = funcao;
    d.Documento = DeCP1252(documento);
    d.Data = DeCP1252(data);
    d.Hora = DeCP1252(hora);
    d.Valor = CentavosDe(DeCP1252(valor));

    // The first script not used yet for this function (and document, when it names one).
    QJsonObject estado = LerEstado();
    QJsonArray usados = estado.value(QStringLiteral("roteiros_usados")).toArray();
    const QJsonArray roteiros = Cenario().Raiz.value(QStringLiteral("funcoes")).toArray();
    std::optional<QJsonObject> roteiro;
    for (qsizetype i = 0; i < roteiros.size() && !roteiro; ++i) {
        const QJsonObject r = roteiros[i].toObject();
        const bool repetir = r.value(QStringLiteral("repetir")).toBool(false);
        // Used scripts are remembered by their position in "funcoes", so reordering that list
        // while a state file exists changes which ones count as used.
        if (!repetir && usados.contains(QJsonValue(static_cast<qint64>(i)))) continue;
        // The pending query (130) takes only a script that names it.
        if (r.contains(QStringLiteral("funcao")) ? Inteiro(r, QStringLiteral("funcao"), -1) != funcao : funcao == 130)
            continue;
        if (r.contains(QStringLiteral("documento")) && r.value(QStringLiteral("documento")).toString() != d.Documento)
            continue;
        roteiro = r;
        if (!repetir) {
            usados.append(static_cast<qint64>(i));
            estado.insert(QStringLiteral("roteiros_usados"), usados);
            // Marked as used when it is handed out, so a dialogue that fails or is killed has
            // still spent its script.
            GravarEstado(estado);
        } else if (PassoNasTrocas(r)) {
            // Each use of a script that hands out a growing number is kept, so the next one differs.
            QJsonObject usos = estado.value(QStringLiteral("usos")).toObject();
            // Read before the count goes up: the first use gets 0, the second 1.
            d.Uso = usos.value(QString::number(i)).toInt();
            usos.insert(QString::number(i), d.Uso + 1);
            estado.insert(QStringLiteral("usos"), usos);
            GravarEstado(estado);
        }
    }
    // A script that names 130 comes first; the list built from the state serves when there is
    // none.
    if (!roteiro && funcao == 130) roteiro = RoteiroPendentes();
    if (!roteiro) {
        const int sts = Inteiro(Cenario().Raiz, QStringLiteral("sem_roteiro"), -3);
        Evento(QStringLiteral("sem_roteiro"), QJsonObject{{QStringLiteral("funcao"), funcao}});
        return sts;
    }
    d.Roteiro = *roteiro;
    d.Trocas = d.Roteiro.value(QStringLiteral("trocas")).toArray();
    if (d.Roteiro.value(QStringLiteral("registrar")).isBool())
        d.Registrar = d.Roteiro.value(QStringLiteral("registrar")).toBool();
    // Any "inicio" other than 10000 is the call's whole answer: no dialogue opens, and a 0 with
    // "registrar": true records the transaction right here.
    const int inicio = Inteiro(d.Roteiro, QStringLiteral("inicio"), Continuar_);
    if (inicio == Continuar_)
        d.Ativo = true;
    else if (inicio == 0 && d.Registrar.value_or(false))
        RegistrarTransacao(d);
    return inicio;
}

// Works in two steps: first judge the answer to the exchange shown by the previous call, then show
// the next one or end. On the first call nothing was shown, so the answer and the navigation are
// ignored, even a cancel.
int Continuar(const QByteArray& resposta, int tamanho, int navegacao, TTrocaApresentada& saida) {
    std::lock_guard trava(Trava());
    Carregar(false);
    saida = TTrocaApresentada();
    TDialogo& d = Dialogo();
    if (!d.Ativo) return -9;

    const QJsonObject& roteiro = d.Roteiro;
    const int aoCancelar = Inteiro(roteiro, QStringLiteral("ao_cancelar"), -2);
    // During the final wait only a cancel matters; other calls fall through and wait again.
    if (d.Apresentada == -2) {
        if (navegacao == -1) return Encerrar(d, aoCancelar);
    } else if (d.Apresentada >= 0) {
        const QJsonObject anterior = d.Trocas[d.Apresentada].toObject();
        // The exchange's own "ao_cancelar" comes before the script's, and -2 applies when neither
        // is set.
        if (navegacao == -1) return Encerrar(d, Inteiro(anterior, QStringLiteral("ao_cancelar"), aoCancelar));
        if (navegacao == 1) {
            // Back: the exchange it names, else the nearest earlier question, else this one again.
            int volta = Inteiro(anterior, QStringLiteral("ao_voltar"), -1);
            if (volta < 0) {
                volta = d.Apresentada;
                // If exchanges 0, 1 and 2 have commands 21, 0 and 30, going back from 2 lands on
                // 0, because 1 asks nothing.
                for (int i = d.Apresentada - 1; i >= 0; --i)
                    if (Pergunta(Inteiro(d.Trocas[i].toObject(), QStringLiteral("comando"), 0))) {
                        volta = i;
                        break;
                    }
            }
            d.Proxima = volta;
        } else {
            const QString recebida = DeCP1252(resposta);
            // Kept even if the check below rejects it. Command 0 is skipped because it only hands
            // data over. A later answer to the same field replaces the earlier one.
            if (Inteiro(anterior, QStringLiteral("comando"), 0) != 0)
                d.Capturas.insert(QString::number(Inteiro(anterior, QStringLiteral("campo"), 0)), recebida);
            // "espera_nsu" takes precedence over "espera"; with neither, any answer passes.
            const bool confere = anterior.contains(QStringLiteral("espera_nsu"))
                                     ? NSUConfirmado(recebida, Inteiro(anterior, QStringLiteral("espera_nsu"), 0))
                                     : !anterior.contains(QStringLiteral("espera")) ||
                                           recebida == anterior.value(QStringLiteral("espera")).toString();
            if (!confere) {
                const QString esperada = anterior.contains(QStringLiteral("espera_nsu"))
                                             ? QStringLiteral("NSU confirmado da funcao %1")
                                                   .arg(Inteiro(anterior, QStringLiteral("espera_nsu"), 0))
                                             : anterior.value(QStringLiteral("espera")).toString();
                Evento(QStringLiteral("resposta_divergente"), QJsonObject{{QStringLiteral("troca"), d.Apresentada},
                                                                          {QStringLiteral("esperada"), esperada},
                                                                          {QStringLiteral("recebida"), recebida}});
                return Encerrar(d, Inteiro(roteiro, QStringLiteral("ao_divergir"), -41));
            }
        }
    }

    if (d.Proxima < d.Trocas.size()) {
        const QJsonObject t = d.Trocas[d.Proxima].toObject();
        // Remembers the index so that the next call can judge its answer, then moves on.
        d.Apresentada = d.Proxima++;
        saida.Comando = Inteiro(t, QStringLiteral("comando"), 0);
        saida.Campo = Inteiro(t, QStringLiteral("campo"), 0);
        saida.Minimo = Inteiro(t, QStringLiteral("minimo"), 0);
        saida.Maximo = Inteiro(t, QStringLiteral("maximo"), 0);
        // Leaves one byte of the caller's buffer for the terminating zero. CP1252 uses one byte
        // per character, so the cut cannot split one.
        saida.Texto = ParaCP1252(TextoDaTroca(d, t)).left(std::max(tamanho - 1, 0));
        // SiTef's NSU means the host approved: from here on the transaction awaits confirmation.
        if (saida.Comando == 0 && saida.Campo == 133 && d.Registrar.value_or(true)) RegistrarTransacao(d);
        return Continuar_;
    }
    const int final = Inteiro(roteiro, QStringLiteral("final"), 0);
    if (final == Continuar_) {
        // The library keeps waiting for the pin pad until the automation cancels.
        if (++d.Esperas > Inteiro(roteiro, QStringLiteral("limite_espera"), 100)) return Encerrar(d, -5);
        // Keeps the next call away from the last exchange's answer check. With "limite_espera" 2,
        // two calls get command 23 and the third ends with -5.
        d.Apresentada = -2;
        saida.Comando = 23;
        return Continuar_;
    }
    return Encerrar(d, final);
}

// Settles pending transactions by document and date; the time is not compared. Confirma 1 confirms
// and other values undo. Settled ones are skipped, so repeating the call changes nothing, though
// the event is logged each time with the ids it settled.
void Finalizar(int confirma, const QByteArray& documento, const QByteArray& data, const QByteArray&,
               const QByteArray& parametros) {
    std::lock_guard trava(Trava());
    Carregar(false);
    Dialogo().Ativo = false;
    const QString doc = DeCP1252(documento), dia = DeCP1252(data);
    static const QRegularExpression individual(QStringLiteral("NumeroPagamentoCupom=(\\d+)"));
    const auto m = individual.match(DeCP1252(parametros));
    // "{NumeroPagamentoCupom=2}" settles index 2 alone; without the parameter it is 0 and the
    // document's pending transactions of that date are settled together.
    const int indice = m.hasMatch() ? m.captured(1).toInt() : 0;
    QJsonObject estado = LerEstado();
    QJsonArray transacoes = estado.value(QStringLiteral("transacoes")).toArray();
    QJsonArray liquidadas;
    for (qsizetype i = 0; i < transacoes.size(); ++i) {
        QJsonObject t = transacoes[i].toObject();
        if (t.value(QStringLiteral("situacao")).toString() != u"pendente") continue;
        if (t.value(QStringLiteral("documento")).toString() != doc || t.value(QStringLiteral("data")).toString() != dia)
            continue;
        if (indice != 0 && t.value(QStringLiteral("indice")).toInt() != indice) continue;
        t.insert(QStringLiteral("situacao"), confirma == 1 ? QStringLiteral("confirmada") : QStringLiteral("desfeita"));
        transacoes[i] = t;
        liquidadas.append(t.value(QStringLiteral("id")));
    }
    estado.insert(QStringLiteral("transacoes"), transacoes);
    if (!liquidadas.isEmpty()) GravarEstado(estado);
    Evento(QStringLiteral("finalizacao"), QJsonObject{{QStringLiteral("confirma"), confirma},
                                                      {QStringLiteral("documento"), doc},
                                                      {QStringLiteral("liquidadas"), liquidadas}});
}

// A count fixed in "pendentes_por_documento" wins, whatever the date. Otherwise the state is
// counted, and a document it never saw gets "documento_desconhecido".
int QuantidadePendentes(const QByteArray& data, const QByteArray& documento) {
    std::lock_guard trava(Trava());
    Carregar(false);
    const QString doc = DeCP1252(documento), dia = DeCP1252(data);
    const QJsonObject fixos = Cenario().Raiz.value(QStringLiteral("pendentes_por_documento")).toObject();
    if (fixos.contains(doc)) return fixos.value(doc).toInt();
    int pendentes = 0;
    bool conhecido = false;
    for (const QJsonValue v : LerEstado().value(QStringLiteral("transacoes")).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("documento")).toString() != doc) continue;
        // Set for any date and situation, so a document whose transactions are settled gives 0
        // instead of the code for an unknown one.
        conhecido = true;
        if (t.value(QStringLiteral("data")).toString() == dia &&
            t.value(QStringLiteral("situacao")).toString() == u"pendente")
            ++pendentes;
    }
    return conhecido ? pendentes : Inteiro(Cenario().Raiz, QStringLiteral("documento_desconhecido"), 0);
}

} // namespace KestroSimuladorCliSiTef
