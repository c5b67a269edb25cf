/*
 * Splits SQL scripts into statements and runs them on a connection or on a caller's transaction.
 * TDivisorScript yields one item at a time, and TExecucao first lays out the whole run as a list
 * of steps, expanding "@NAME" calls in place, then classifies and executes each step. The
 * terminator is one variable passed by reference through the whole split, so a SET TERM acts on
 * the text read after it, across scripts. Engine errors in an item are recorded in the result
 * rather than thrown, and the run goes on unless it was told to stop or the connection failed.
 */
#include "foundation/database/ScriptSql.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <algorithm>

#include "foundation/core/LeituraArquivo.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/internal/Codificacao.h"
#include "foundation/database/internal/Firebird.h"
#include "foundation/database/internal/Sql.h"

namespace Kestro::BancoDados {

using namespace Interno;

// ---- splitting ----

namespace {

// Reads a script one item at a time, each with the terminator in force when
// it is reached: a script called in the middle of another may change it for
// the rest of the run.
class TDivisorScript {
public:
    explicit TDivisorScript(const QString& texto) : FTexto(texto) {}

    // The next item, or nothing at the end of the text.
    std::optional<TItemScript> Proximo(QString& terminador);

private:
    // Ends the open statement just before fim; moving FPosicao is left to the caller.
    TItemScript Fechar(qsizetype fim, QString& terminador);
    void ContarLinhas(qsizetype de, qsizetype ate) {
        for (qsizetype k = de; k < ate; ++k)
            if (FTexto[k] == u'\n') ++FLinha;
    }

    // A reference, not a copy: the text must outlive the divider.
    const QString& FTexto;
    qsizetype FPosicao = 0;
    int FLinha = 1;
    int FNumero = 0;
    // Stays -1 while no statement is open.
    qsizetype FInicio = -1;   // first character of the statement being read
    int FLinhaInicio = 0;
    bool FInicioLinha = true; // only blanks so far on this line
};

// Must be called with a statement open. The terminator is outside the cut, so "SET TERM ^ ;"
// arrives here as "SET TERM ^" and sets terminador to "^" for the text that follows. The SET TERM
// item is still returned and numbered like any other.
TItemScript TDivisorScript::Fechar(qsizetype fim, QString& terminador) {
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    TItemScript item;
    item.Texto = FTexto.mid(FInicio, fim - FInicio).trimmed();
    item.Linha = FLinhaInicio;
    item.Numero = ++FNumero;
    const auto m = setTerm.match(item.Texto);
    if (m.hasMatch()) terminador = m.captured(1);
    FInicio = -1;
    return item;
}

// Walks the text character by character, resuming where the last call stopped. At each position a
// quoted text or comment is tried first, then the terminator, then "@", then plain characters.
// That order keeps a ";" or "@" inside quotes or comments from ending or calling anything.
std::optional<TItemScript> TDivisorScript::Proximo(QString& terminador) {
    const qsizetype n = FTexto.size();
    while (FPosicao < n) {
        const qsizetype i = FPosicao;
        bool fechado;
        TTrecho tipo;
        // A result equal to i means that no quoted text or comment starts here; otherwise j is
        // just past it.
        const qsizetype j = PularTrecho(FTexto, i, fechado, tipo);
        if (j != i) {
            // A comment does not open a statement, so one that stands before it is left out of
            // Texto and Linha points to the first real text. A comment inside an open statement
            // stays in it.
            if (tipo == TTrecho::Literal && FInicio < 0) {
                FInicio = i;
                FLinhaInicio = FLinha;
            }
            // Without a closing mark there is no way to tell where statements end, so the rest of
            // the text becomes a single error item and the reading is over.
            if (!fechado) {
                TItemScript item;
                // Points to the start of the statement when one is open, otherwise to the unclosed
                // comment.
                item.Linha = FInicio >= 0 ? FLinhaInicio : FLinha;
                item.Numero = ++FNumero;
                item.Erro = tipo == TTrecho::Literal ? QStringLiteral("Texto entre aspas sem fechamento")
                                                     : QStringLiteral("Comentario sem fechamento");
                item.Texto = FInicio >= 0 ? FTexto.mid(FInicio).trimmed() : QString();
                FInicio = -1;
                FPosicao = n;
                return item;
            }
            // The stretch is jumped over in one go, so its line breaks have to be counted here.
            ContarLinhas(i, j);
            FPosicao = j;
            FInicioLinha = false;
            continue;
        }
        // An empty terminator would match everywhere, hence the test; with none, the text is split
        // only by calls. A terminator with no statement open, as the second one in ";;", yields no
        // item.
        if (!terminador.isEmpty() && QStringView(FTexto).mid(i).startsWith(terminador, Qt::CaseInsensitive)) {
            // The terminator that ended the statement, not the one SET TERM may set now.
            FPosicao += terminador.size();
            FInicioLinha = false;
            if (FInicio >= 0) return Fechar(i, terminador);
            continue;
        }
        if (FTexto[i] == u'@' && FInicioLinha) {
            // "@NAME" on a line of its own calls another script of the run. No
            // statement starts with "@", so the line also ends one left open.
            if (FInicio >= 0) return Fechar(i, terminador);
            qsizetype fim = FTexto.indexOf(u'\n', i);
            if (fim < 0) fim = n;
            TItemScript item;
            item.Texto = FTexto.mid(i, fim - i).trimmed();
            item.Linha = FLinha;
            item.Numero = ++FNumero;
            item.Chamada = item.Texto.mid(1).trimmed();
            // The terminator after a call is optional: "@UP2.SQL;" and "@UP2.SQL" both call
            // UP2.SQL.
            if (!terminador.isEmpty() && item.Chamada.endsWith(terminador, Qt::CaseInsensitive))
                item.Chamada = item.Chamada.chopped(terminador.size()).trimmed();
            if (item.Chamada.isEmpty()) item.Erro = QStringLiteral("Chamada de script sem nome");
            // Stops on the line break rather than after it, so the next call counts the line and
            // sets FInicioLinha again.
            FPosicao = fim;
            return item;
        }
        if (FTexto[i] == u'\n') {
            ++FLinha;
            FInicioLinha = true;
        } else if (!FTexto[i].isSpace()) {
            FInicioLinha = false;
            if (FInicio < 0) {
                FInicio = i;
                FLinhaInicio = FLinha;
            }
        }
        ++FPosicao;
    }
    // The last statement of a text needs no terminator.
    if (FInicio >= 0) {
        if (!FTexto.mid(FInicio).trimmed().isEmpty()) return Fechar(n, terminador);
        FInicio = -1;
    }
    return std::nullopt;
}

} // namespace

// The terminator goes in and out: pass the same variable for the next text to carry on with the
// one left in force here. Calls come back as items with Chamada filled, not expanded.
std::vector<TItemScript> DividirScript(const QString& texto, QString& terminador) {
    std::vector<TItemScript> itens;
    TDivisorScript divisor(texto);
    while (auto item = divisor.Proximo(terminador)) itens.push_back(std::move(*item));
    return itens;
}

// A byte order mark decides the encoding when there is one. Otherwise valid UTF-8 is read as
// UTF-8, unless padraoWin1252 asks to skip that test, and the rest is read as WIN1252. For
// example, a lone byte E9 between ASCII letters is not valid UTF-8 and becomes "é".
QString LerArquivoScript(const QString& caminho, bool padraoWin1252) {
    QByteArray bytes;
    try {
        bytes = LerArquivoConfiavel(caminho, TamanhoMaximoScript);
    } catch (const ERecusaArquivo& e) {
        // Rethrown as the exception of this layer, so callers handle a refused file like any other
        // database error.
        throw EBancoDados(TTipoErroBanco::UsoIndevido,
                          QStringLiteral("Nao foi possivel ler o script %1: %2").arg(caminho, e.Mensagem()));
    }
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        QString t = d.decode(bytes);
        // The mark would otherwise become the first character of the first statement.
        if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
        return t;
    }
    if (!padraoWin1252 && Utf8Valido(bytes)) return QString::fromUtf8(bytes);
    return Decodificar(bytes, TConjunto::Win1252);
}

void TResultadoScript::ExigirSucesso() const {
    if (Falhas == 0) return;
    // Falhar() raises the count and adds the detail together, so a count above zero guarantees a
    // first entry. Later failures are left out of the message.
    const TFalhaScript& f = DetalhesFalhas.front();
    // Failures found by the script layer itself carry no kind and are raised as Outro.
    throw EBancoDados(f.Tipo.value_or(TTipoErroBanco::Outro),
                      QStringLiteral("Falha no comando %1 (linha %2) de %3: %4")
                          .arg(f.Comando)
                          .arg(f.Linha)
                          .arg(f.Script, f.Mensagem));
}

// ---- running ----

namespace {

// What ExecutarItem() does with an item: Sql goes to the engine, Ignorada is just written to the
// output, Recusada counts as a failure with its Motivo, and the others act on the run itself.
enum class TDiretiva { Sql, Termo, Confirmar, Desfazer, AutoDDL, Bail, Ignorada, Recusada };

struct TClassificacao {
    TDiretiva Tipo = TDiretiva::Sql;
    std::optional<bool> Ligado;  // ON/OFF of AUTODDL and BAIL (nothing: toggle)
    QString Motivo;
};

// Decides by the leading words, with case and spacing evened out. Whatever matches no rule is
// taken as SQL and left for the engine to judge.
TClassificacao Classificar(const QString& texto) {
    const QString t = texto.simplified().toUpper();
    const QStringList p = t.split(u' ');
    const QString p0 = p.value(0), p1 = p.value(1);
    auto onOff = [&](const QString& v) -> std::optional<bool> {
        if (v == u"ON") return true;
        if (v == u"OFF") return false;
        return std::nullopt;
    };
    // Just the plain forms end the transaction here. Longer ones, such as "ROLLBACK TO SAVEPOINT
    // X" with four words, fall through and go to the engine as SQL.
    if ((p0 == u"COMMIT" || p0 == u"ROLLBACK") && (p.size() == 1 || (p.size() == 2 && p1 == u"WORK")))
        return {p0 == u"COMMIT" ? TDiretiva::Confirmar : TDiretiva::Desfazer, {}, {}};
    if (p0 == u"SET") {
        if (p1 == u"TERM") return {TDiretiva::Termo, {}, {}};
        if (p1 == u"AUTODDL" || p1 == u"AUTO") {
            // Two words mean toggle, so Ligado stays empty; a third word must be ON or OFF.
            if (p.size() > 3 || (p.size() == 3 && !onOff(p.value(2))))
                return {TDiretiva::Recusada, {}, QStringLiteral("Uso: SET AUTODDL ON|OFF")};
            return {TDiretiva::AutoDDL, onOff(p.value(2)), {}};
        }
        if (p1 == u"BAIL") {
            if (p.size() > 3 || (p.size() == 3 && !onOff(p.value(2))))
                return {TDiretiva::Recusada, {}, QStringLiteral("Uso: SET BAIL ON|OFF")};
            return {TDiretiva::Bail, onOff(p.value(2)), {}};
        }
        // These two begin with SET but are real SQL statements, so they must leave before the
        // refusal of unknown SET commands.
        if (p1 == u"GENERATOR" || p1 == u"STATISTICS") return {};
        if (p1 == u"SQL" && p.value(2) == u"DIALECT") {
            if (p.size() == 4 && p.value(3) == u"3") return {TDiretiva::Ignorada, {}, {}};
            return {TDiretiva::Recusada, {}, QStringLiteral("Somente o dialeto SQL 3 e suportado")};
        }
        // Display and session settings of isql with no effect on this runner; they are accepted so
        // that scripts written for isql run unchanged.
        static const QStringList inofensivas = {
            QStringLiteral("NAMES"),    QStringLiteral("ECHO"),          QStringLiteral("LIST"),
            QStringLiteral("COUNT"),    QStringLiteral("STATS"),         QStringLiteral("PLAN"),
            QStringLiteral("PLANONLY"), QStringLiteral("TIME"),          QStringLiteral("WARNINGS"),
            QStringLiteral("WNG"),      QStringLiteral("HEADING"),       QStringLiteral("HEAD"),
            QStringLiteral("BLOB"),     QStringLiteral("BLOBDISPLAY"),   QStringLiteral("ROWCOUNT"),
            QStringLiteral("WIDTH"),    QStringLiteral("SQLDA_DISPLAY"), QStringLiteral("EXPLAIN"),
            QStringLiteral("PER_TABLE_STATS")};
        if (inofensivas.contains(p1)) return {TDiretiva::Ignorada, {}, {}};
        if (p1 == u"TRANSACTION")
            return {TDiretiva::Recusada, {}, QStringLiteral("SET TRANSACTION nao e aceito em script; a transacao e do executor")};
        return {TDiretiva::Recusada, {}, QStringLiteral("Comando SET desconhecido: %1").arg(texto.simplified().left(60))};
    }
    // Commands of the isql tool itself, which the engine does not know as SQL; refusing them here
    // gives a clearer message than a syntax error.
    static const QStringList isql = {QStringLiteral("CONNECT"), QStringLiteral("SHOW"),     QStringLiteral("INPUT"),
                                     QStringLiteral("OUTPUT"),  QStringLiteral("SHELL"),    QStringLiteral("EDIT"),
                                     QStringLiteral("HELP"),    QStringLiteral("EXIT"),     QStringLiteral("QUIT"),
                                     QStringLiteral("BLOBDUMP"), QStringLiteral("BLOBVIEW")};
    if (isql.contains(p0))
        return {TDiretiva::Recusada, {}, QStringLiteral("Comando do isql nao suportado em script: %1").arg(p0)};
    if ((p0 == u"CREATE" || p0 == u"DROP") && (p1 == u"DATABASE" || p1 == u"SCHEMA"))
        return {TDiretiva::Recusada, {}, QStringLiteral("%1 DATABASE nao e aceito em script").arg(p0)};
    return {};
}

// The state of one run. Either conexao or transacao is given, not both: with a connection the run
// starts, ends and replaces its own transaction; with a transaction it works inside the caller's
// and leaves the final commit or rollback to the caller.
class TExecucao {
public:
    // AutoDDL commits after DDL, so it starts switched off when the script may not commit,
    // whatever the option says.
    TExecucao(const TOpcoesScript& opcoes, TConexao* conexao, TTransacao* transacao)
        : FOpcoes(opcoes), FConexao(conexao), FExterna(transacao), FAutoDDL(opcoes.AutoDDL && opcoes.PermitirConfirmacoes),
          FParar(opcoes.PararNoPrimeiroErro) {
        // Opened before the transaction starts, so a spool that cannot be opened fails with no
        // database work begun. Text is added after what the file already holds.
        if (!opcoes.ArquivoSpool.isEmpty()) {
            FSpool.setFileName(opcoes.ArquivoSpool);
            if (!FSpool.open(QIODevice::WriteOnly | QIODevice::Append))
                throw EBancoDados(TTipoErroBanco::UsoIndevido, QStringLiteral("Nao foi possivel abrir o spool %1: %2")
                                                                   .arg(opcoes.ArquivoSpool, FSpool.errorString()));
        }
        if (FConexao) FPropria = FConexao->IniciarTransacao(FOpcoes.Transacao);
    }

    // somentePrimeiro: the first script is the run, the others run where it calls them.
    TResultadoScript Executar(const std::vector<TScriptSql>& scripts, bool somentePrimeiro = false) {
        // Split everything first (the terminator carries over, calls expanded
        // where they stand) so that progress knows the total.
        QString terminador = QStringLiteral(";");
        std::vector<TPasso> passos;
        // The scripts being expanded at this moment, outermost first; used to detect circular
        // calls.
        std::vector<size_t> pilha;
        for (size_t s = 0; s < scripts.size() && (s == 0 || !somentePrimeiro); ++s)
            Planejar(scripts, s, terminador, pilha, passos);
        // Script headings are steps without an item and do not count, so the total matches the
        // Comandos reached by a run that is not stopped.
        int total = 0;
        for (const TPasso& p : passos)
            if (p.Item) ++total;
        for (const TPasso& passo : passos) {
            if (FResultado.Interrompido) break;
            if (!passo.Item) {
                Escrever(TTipoSaidaScript::Informacao, QStringLiteral("Script %1").arg(passo.Script->Nome));
                continue;
            }
            ++FResultado.Comandos;
            ExecutarItem(*passo.Script, *passo.Item);
            if (FOpcoes.AoProgredir) FOpcoes.AoProgredir(FResultado.Comandos, total);
        }
        // Not entered for a caller's transaction, which stays as the script left it.
        if (FConexao && FPropria.Ativa()) {
            // Undoes just the work since the last commit; what AutoDDL or a COMMIT in the script
            // has already confirmed stays.
            if (FResultado.Interrompido) {
                try {
                    FPropria.Desfazer();
                } catch (const EBancoDados&) {
                    // Connection already gone: nothing left to undo.
                }
            } else {
                try {
                    FPropria.Confirmar();
                } catch (const EBancoDados& e) {
                    // Work refused at the final commit (deferred DDL, a lost connection) is a failure too.
                    Falhar(TScriptSql{scripts.empty() ? QString() : scripts.back().Nome, {}}, TItemScript{},
                           e.Mensagem(), e.Tipo(), {});
                }
            }
        }
        Escrever(TTipoSaidaScript::Informacao,
                 QStringLiteral("Comandos: %1; com erro: %2").arg(FResultado.Comandos).arg(FResultado.Falhas));
        return FResultado;
    }

private:
    // One step of the run: entering a script (no item) or one of its items.
    struct TPasso {
        // Points into the caller's list, which must stay unchanged during the run.
        const TScriptSql* Script = nullptr;
        std::optional<TItemScript> Item;
    };

    // Expands a script depth first. If A holds a1, "@B", a2 and B holds b1, the steps are: heading
    // A, a1, heading B, b1, a2. The call itself leaves no step but has used a number, so a2 is
    // item 3 of A. Being shared by reference, a terminator changed in B is still in force for a2.
    void Planejar(const std::vector<TScriptSql>& scripts, size_t indice, QString& terminador,
                  std::vector<size_t>& pilha, std::vector<TPasso>& passos) {
        const TScriptSql& script = scripts[indice];
        pilha.push_back(indice);
        passos.push_back({&script, std::nullopt});
        TDivisorScript divisor(script.Texto);
        while (std::optional<TItemScript> proximo = divisor.Proximo(terminador)) {
            TItemScript& item = *proximo;
            // Ordinary statements and items already marked with an error keep their place; the
            // error is reported when the run reaches it, not now.
            if (item.Chamada.isEmpty() || !item.Erro.isEmpty()) {
                passos.push_back({&script, std::move(item)});
                continue;
            }
            // The name must match exactly, including case.
            const auto chamado = std::find_if(scripts.begin(), scripts.end(),
                                              [&](const TScriptSql& s) { return s.Nome == item.Chamada; });
            const size_t k = size_t(chamado - scripts.begin());
            // Looked up before the circular test, since k is not a valid index when the name is
            // missing.
            if (chamado == scripts.end())
                item.Erro = QStringLiteral("Script %1 nao encontrado entre os scripts da execucao").arg(item.Chamada);
            else if (std::find(pilha.begin(), pilha.end(), k) != pilha.end())
                item.Erro = QStringLiteral("Chamada circular do script %1").arg(item.Chamada);
            if (!item.Erro.isEmpty()) {
                passos.push_back({&script, std::move(item)});
                continue;
            }
            Planejar(scripts, k, terminador, pilha, passos);
        }
        // Removed once expanded, so a script may be called twice in a row; only a call from within
        // itself, direct or through others, is circular.
        pilha.pop_back();
    }

    TTransacao& Atual() { return FExterna ? *FExterna : FPropria; }

    void Escrever(TTipoSaidaScript tipo, const QString& linha) {
        if (FOpcoes.AoEscrever) FOpcoes.AoEscrever(tipo, linha);
        if (FSpool.isOpen()) {
            FSpool.write(linha.toUtf8());
            FSpool.write("\n");
            // Flushed line by line, so the spool shows how far the run got even if the process
            // ends abruptly.
            FSpool.flush();
        }
    }

    // The one place where failures are counted. The message goes to the result in one piece, while
    // the engine's lines, when given, are written to the output one by one.
    void Falhar(const TScriptSql& script, const TItemScript& item, const QString& mensagem,
                std::optional<TTipoErroBanco> tipo, const QStringList& linhasMotor) {
        ++FResultado.Falhas;
        FResultado.DetalhesFalhas.push_back({script.Nome, item.Linha, item.Numero, mensagem, tipo});
        if (linhasMotor.isEmpty()) {
            Escrever(TTipoSaidaScript::Erro, QStringLiteral("ERROR: ") + mensagem);
        } else {
            Escrever(TTipoSaidaScript::Erro, QStringLiteral("ERROR: ") + linhasMotor.front());
            for (qsizetype k = 1; k < linhasMotor.size(); ++k) Escrever(TTipoSaidaScript::Erro, linhasMotor[k]);
        }
        if (item.Linha > 0)
            Escrever(TTipoSaidaScript::Erro,
                     QStringLiteral("Na linha %1 (comando %2) de %3").arg(item.Linha).arg(item.Numero).arg(script.Nome));
        // A lost connection stops the run even when errors are tolerated, as the following
        // statements would fail too.
        if (FParar || tipo == TTipoErroBanco::FalhaConexao) FResultado.Interrompido = true;
    }

    // Ends the transaction as COMMIT/ROLLBACK of the script asks.
    void Encerrar(bool confirmar) {
        // The caller's transaction object must remain usable after the script's COMMIT or
        // ROLLBACK, so the variants that keep it active are used.
        if (FExterna) {
            if (confirmar) FExterna->ConfirmarMantendo();
            else FExterna->DesfazerMantendo();
            return;
        }
        if (confirmar) FPropria.Confirmar();
        else FPropria.Desfazer();
        // The next statement needs an active transaction, opened with the same options as the
        // first.
        FPropria = FConexao->IniciarTransacao(FOpcoes.Transacao);
    }

    // Runs one item and turns an EBancoDados into a recorded failure, so that the loop in
    // Executar() can go on.
    void ExecutarItem(const TScriptSql& script, const TItemScript& item) {
        if (!item.Erro.isEmpty()) {
            Falhar(script, item, item.Erro, std::nullopt, {});
            return;
        }
        const TClassificacao c = Classificar(item.Texto);
        auto negarConfirmacao = [&] {
            Falhar(script, item, QStringLiteral("Este script nao pode confirmar nem desfazer a transacao"), std::nullopt, {});
        };
        try {
            switch (c.Tipo) {
            // The splitter has already applied the new terminator; here the command is just
            // written out.
            case TDiretiva::Termo:
            case TDiretiva::Ignorada: Escrever(TTipoSaidaScript::Comando, item.Texto.simplified()); return;
            case TDiretiva::Recusada: Falhar(script, item, c.Motivo, std::nullopt, {}); return;
            case TDiretiva::Bail:
                // Without ON or OFF the present state is inverted.
                FParar = c.Ligado.value_or(!FParar);
                Escrever(TTipoSaidaScript::Comando, item.Texto.simplified());
                return;
            case TDiretiva::AutoDDL: {
                const bool ligar = c.Ligado.value_or(!FAutoDDL);
                // Switching on is refused when commits are not allowed; switching off passes.
                if (ligar && !FOpcoes.PermitirConfirmacoes) return negarConfirmacao();
                FAutoDDL = ligar;
                Escrever(TTipoSaidaScript::Comando, item.Texto.simplified());
                return;
            }
            case TDiretiva::Confirmar:
            case TDiretiva::Desfazer:
                if (!FOpcoes.PermitirConfirmacoes) return negarConfirmacao();
                Escrever(TTipoSaidaScript::Comando, item.Texto.simplified());
                Encerrar(c.Tipo == TDiretiva::Confirmar);
                return;
            case TDiretiva::Sql: break;
            }
            // A TamanhoEco of 80 writes the first 80 characters; 0 or less writes the whole
            // statement.
            Escrever(TTipoSaidaScript::Eco, FOpcoes.TamanhoEco > 0 ? item.Texto.left(FOpcoes.TamanhoEco) : item.Texto);
            TComando comando = PrepararLiteral(item.Texto);
            // Item numbers start at 1 and the list at 0, so item 3 takes Valores[2]. Calls and SET
            // commands use up numbers too, and their slots must be present in the list. Items
            // beyond its end run without values.
            if (item.Numero > 0 && size_t(item.Numero) <= script.Valores.size()) {
                const std::vector<TValor>& valores = script.Valores[size_t(item.Numero) - 1];
                for (size_t i = 0; i < valores.size(); ++i)
                    comando.Definir(int(i), valores[i]);
            }
            if (comando.TemCursor()) {
                TResultado r = comando.Abrir();
                // The rows are dropped, but they have to be fetched: a selectable procedure does
                // its work as its rows are read.
                while (r.Proximo()) {
                }
            } else {
                comando.Executar();
            }
            // Commits everything pending, not the DDL alone: an INSERT before a CREATE TABLE is
            // confirmed with it, and a later ROLLBACK no longer undoes it.
            if (FAutoDDL && (comando.Tipo() == TTipoComando::DDL || comando.Tipo() == TTipoComando::Gerador)) {
                try {
                    Encerrar(true);
                } catch (const EBancoDados&) {
                    // A DDL refused at commit: its work is undone, the run goes on in a new transaction.
                    if (!FExterna) {
                        FPropria.Desfazer();
                        FPropria = FConexao->IniciarTransacao(FOpcoes.Transacao);
                    }
                    // Passed on to the outer handler, which records the failure with the item's
                    // line and number.
                    throw;
                }
            }
        } catch (const EBancoDados& e) {
            QString texto = e.TextoMotor();
            Falhar(script, item, texto.replace(u'\n', u' ').simplified(), e.Tipo(), e.TextoMotor().split(u'\n'));
        }
    }

    // Statements of a script go as written: no named parameters.
    TComando PrepararLiteral(const QString& sql) { return TComando(Atual(), sql, TTextoSql::Literal); }

    // Refers to the executor's options; the run is a temporary that ends before the executor's
    // call returns.
    const TOpcoesScript& FOpcoes;
    TConexao* FConexao;
    TTransacao* FExterna;
    TTransacao FPropria;
    bool FAutoDDL;
    bool FParar;
    QFile FSpool;
    TResultadoScript FResultado;
};

} // namespace

TExecutorScript::TExecutorScript(TOpcoesScript opcoes) : FOpcoes(std::move(opcoes)) {}

// Runs every script of the list in order, and a script that another one calls runs at that point
// as well. The run has a transaction of its own, separate from others active on the connection.
TResultadoScript TExecutorScript::Executar(TConexao& conexao, const std::vector<TScriptSql>& scripts) {
    return TExecucao(FOpcoes, &conexao, nullptr).Executar(scripts);
}

TResultadoScript TExecutorScript::Executar(TTransacao& transacao, const std::vector<TScriptSql>& scripts) {
    if (!transacao.Ativa()) throw EBancoDados(TTipoErroBanco::UsoIndevido, QStringLiteral("Transacao encerrada"));
    return TExecucao(FOpcoes, nullptr, &transacao).Executar(scripts);
}

// Unlike Executar(), the scripts after the first are just a library for "@NAME" calls: one that
// nobody calls does not run.
TResultadoScript TExecutorScript::ExecutarPrimeiro(TTransacao& transacao, const std::vector<TScriptSql>& scripts) {
    if (!transacao.Ativa()) throw EBancoDados(TTipoErroBanco::UsoIndevido, QStringLiteral("Transacao encerrada"));
    return TExecucao(FOpcoes, nullptr, &transacao).Executar(scripts, true);
}

TResultadoScript TExecutorScript::Executar(TConexao& conexao, const QString& texto, const QString& nome) {
    return Executar(conexao, std::vector<TScriptSql>{{nome, texto}});
}

TResultadoScript TExecutorScript::Executar(TTransacao& transacao, const QString& texto, const QString& nome) {
    return Executar(transacao, std::vector<TScriptSql>{{nome, texto}});
}

// Loads the update scripts of a folder in name order. The order is textual, so "UP10.SQL" comes
// before "UP9.SQL" and numbers need leading zeros to sort by value. A folder with no matching file
// gives an empty list.
std::vector<TScriptSql> LerScriptsAtualizacao(const QString& pasta) {
    const QDir dir(pasta);
    QStringList nomes = dir.entryList({QStringLiteral("UP*.SQL")}, QDir::Files);
    nomes.sort(Qt::CaseInsensitive);
    std::vector<TScriptSql> lista;
    // The file name becomes the script's name, which is what an "@NAME" call has to match. A file
    // that cannot be read raises an error, so no partial list is returned.
    for (const QString& n : nomes)
        lista.push_back({n, LerArquivoScript(dir.filePath(n))});
    return lista;
}

} // namespace Kestro::BancoDados
