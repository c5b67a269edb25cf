#include "foundation/migrations/CompletarEsquema.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "foundation/database/Comando.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Infraestrutura {

using namespace Kestro::BancoDados;

namespace {

using T = TTipoObjetoEsquema;

// An object name as written: a quoted one keeps its case, any other is upper case.
const QString kNome = QStringLiteral(R"(("(?:[^"]|"")+"|[A-Za-z][A-Za-z0-9_$]*))");

QString NomeCatalogo(const QString& escrito) {
    if (escrito.startsWith(u'"'))
        return escrito.mid(1, escrito.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return escrito.toUpper();
}

// The catalogue name as SQL writes it (quoted unless it is a plain upper-case name).
QString NomeSql(const QString& nome) {
    static const QRegularExpression simples(QStringLiteral(R"(^[A-Z][A-Z0-9_$]*$)"));
    if (simples.match(nome).hasMatch()) return nome;
    return u'"' + QString(nome).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QRegularExpression Padrao(const QString& texto) {
    return QRegularExpression(texto, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
}

// The statement with its comments taken out (literals and quoted names kept),
// for recognising it; what runs is the statement as written.
QString SemComentarios(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype fim = s.indexOf(c, i + 1);
            const qsizetype ate = fim < 0 ? s.size() : fim + 1;
            r += s.mid(i, ate - i);
            i = ate - 1;
        } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            const qsizetype fim = s.indexOf(u'\n', i);
            i = fim < 0 ? s.size() : fim;
            r += u' ';
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype fim = s.indexOf(QStringLiteral("*/"), i + 2);
            i = fim < 0 ? s.size() : fim + 1;
            r += u' ';
        } else {
            r += c;
        }
    }
    return r;
}

// Walks the text from `de` with the parenthesis depth outside literals and
// quoted names; `parar(i, nivel)` sees each character outside them and ends
// the walk by returning true. Returns where it stopped, or -1.
template <typename F>
qsizetype Percorrer(const QString& s, qsizetype de, F parar) {
    int nivel = 0;
    QChar aspas;
    for (qsizetype i = de; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!aspas.isNull()) {
            if (c == aspas) aspas = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspas = c;
            continue;
        }
        if (c == u'(')
            ++nivel;
        else if (c == u')')
            --nivel;
        if (parar(i, nivel)) return i;
    }
    return -1;
}

// Splits at the commas outside parentheses, literals and quoted names.
QStringList PartesSeparadas(const QString& s) {
    QStringList partes;
    qsizetype inicio = 0;
    Percorrer(s, 0, [&](qsizetype i, int nivel) {
        if (s[i] == u',' && nivel == 0) {
            partes << s.mid(inicio, i - inicio).trimmed();
            inicio = i + 1;
        }
        return false;
    });
    partes << s.mid(inicio).trimmed();
    partes.removeAll(QString());
    return partes;
}

// The text between the parenthesis at `abre` and the one that closes it.
QString Corpo(const QString& s, qsizetype abre) {
    const qsizetype fecha = Percorrer(s, abre, [&](qsizetype i, int nivel) { return s[i] == u')' && nivel == 0; });
    return fecha < 0 ? QString() : s.mid(abre + 1, fecha - abre - 1);
}

class TLeituraScripts {
public:
    std::vector<TComandoEsquema> Comandos;
    // Statements of a table's body: they run only on a table that already exists.
    std::vector<bool> DoCorpo;

    void Ler(const QString& texto, const TScriptSql& script, int linha) {
        static const QString criar = QStringLiteral(R"(^(?:CREATE\s+OR\s+ALTER|RECREATE|CREATE)\s+)");
        static const QRegularExpression tabela =
            Padrao(criar + QStringLiteral(R"((?:GLOBAL\s+TEMPORARY\s+)?TABLE\s+)") + kNome);
        static const QRegularExpression alterar =
            Padrao(QStringLiteral(R"(^ALTER\s+TABLE\s+)") + kNome + QStringLiteral(R"(\s+(.*)$)"));
        static const QRegularExpression indice =
            Padrao(QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+)") +
                   kNome + QStringLiteral(R"(\s+ON\s+)") + kNome);
        static const QRegularExpression simples = Padrao(
            criar + QStringLiteral(R"((SEQUENCE|GENERATOR|EXCEPTION|DOMAIN|VIEW|PROCEDURE|TRIGGER)\s+)") + kNome);
        static const QRegularExpression remover = Padrao(
            QStringLiteral(R"(^DROP\s+(TABLE|VIEW|PROCEDURE|TRIGGER|INDEX|SEQUENCE|GENERATOR|EXCEPTION|DOMAIN)\s+)") +
            kNome);

        const QString t = SemComentarios(texto).trimmed();
        if (auto m = tabela.match(t); m.hasMatch()) {
            const QString nome = NomeCatalogo(m.captured(1));
            Esquecer(T::Tabela, nome, {});
            Incluir({T::Tabela, nome, {}}, texto, script, linha, false);
            const qsizetype abre = t.indexOf(u'(', m.capturedEnd(0));
            if (abre >= 0)
                for (const QString& parte : PartesSeparadas(Corpo(t, abre)))
                    Adicao(nome, parte, script, linha, true);
        } else if (auto m = alterar.match(t); m.hasMatch()) {
            const QString nome = NomeCatalogo(m.captured(1));
            for (const QString& clausula : PartesSeparadas(m.captured(2)))
                Clausula(nome, clausula, script, linha);
        } else if (auto m = indice.match(t); m.hasMatch()) {
            Incluir({T::Indice, NomeCatalogo(m.captured(1)), NomeCatalogo(m.captured(2))}, texto, script, linha, false);
        } else if (auto m = simples.match(t); m.hasMatch()) {
            Incluir({Tipo(m.captured(1)), NomeCatalogo(m.captured(2)), {}}, texto, script, linha, false);
        } else if (auto m = remover.match(t); m.hasMatch()) {
            const QString nome = NomeCatalogo(m.captured(2));
            const T tipo = m.captured(1).toUpper() == u"INDEX" ? T::Indice : Tipo(m.captured(1));
            Esquecer(tipo, nome, {});
        }
    }

private:
    static T Tipo(const QString& palavra) {
        const QString p = palavra.toUpper();
        if (p == u"SEQUENCE" || p == u"GENERATOR") return T::Gerador;
        if (p == u"EXCEPTION") return T::Excecao;
        if (p == u"DOMAIN") return T::Dominio;
        if (p == u"VIEW") return T::Visao;
        if (p == u"PROCEDURE") return T::Procedimento;
        if (p == u"TRIGGER") return T::Gatilho;
        return T::Tabela;
    }

    void Incluir(const TObjetoEsquema& objeto, const QString& texto, const TScriptSql& script, int linha, bool corpo) {
        Comandos.push_back({objeto, texto, script.Nome, linha});
        DoCorpo.push_back(corpo);
    }

    // Forgets an object's statements (a table's: its columns and constraints too).
    void Esquecer(T tipo, const QString& nome, const QString& tabela) {
        for (size_t i = Comandos.size(); i-- > 0;) {
            const TObjetoEsquema& o = Comandos[i].Objeto;
            const bool mesmo = o.Tipo == tipo && o.Nome == nome && (tabela.isEmpty() || o.Tabela == tabela);
            const bool daTabela =
                tipo == T::Tabela && (o.Tipo == T::Coluna || o.Tipo == T::Restricao) && o.Tabela == nome;
            if (mesmo || daTabela) {
                Comandos.erase(Comandos.begin() + qsizetype(i));
                DoCorpo.erase(DoCorpo.begin() + qsizetype(i));
            }
        }
    }

    // A column or named constraint of a table (body element or ADD clause).
    void Adicao(const QString& tabela, const QString& definicao, const TScriptSql& script, int linha, bool corpo) {
        static const QRegularExpression restricao = Padrao(QStringLiteral(R"(^CONSTRAINT\s+)") + kNome);
        static const QRegularExpression anonima = Padrao(QStringLiteral(R"(^(PRIMARY|UNIQUE|FOREIGN|CHECK)\b)"));
        static const QRegularExpression coluna = Padrao(QStringLiteral("^") + kNome);
        const QString texto = QStringLiteral("ALTER TABLE %1 ADD %2").arg(NomeSql(tabela), definicao);
        if (auto m = restricao.match(definicao); m.hasMatch()) {
            Incluir({T::Restricao, NomeCatalogo(m.captured(1)), tabela}, texto, script, linha, corpo);
        } else if (anonima.match(definicao).hasMatch()) {
            return; // no name to look for: it goes with its table only
        } else if (auto m = coluna.match(definicao); m.hasMatch()) {
            Incluir({T::Coluna, NomeCatalogo(m.captured(1)), tabela}, texto, script, linha, corpo);
        }
    }

    void Clausula(const QString& tabela, const QString& clausula, const TScriptSql& script, int linha) {
        static const QRegularExpression adicionar = Padrao(QStringLiteral(R"(^ADD\s+(.*)$)"));
        static const QRegularExpression removerRestricao = Padrao(QStringLiteral(R"(^DROP\s+CONSTRAINT\s+)") + kNome);
        static const QRegularExpression removerColuna = Padrao(QStringLiteral(R"(^DROP\s+)") + kNome);
        if (auto m = adicionar.match(clausula); m.hasMatch())
            Adicao(tabela, m.captured(1).trimmed(), script, linha, false);
        else if (auto m = removerRestricao.match(clausula); m.hasMatch())
            Esquecer(T::Restricao, NomeCatalogo(m.captured(1)), tabela);
        else if (auto m = removerColuna.match(clausula); m.hasMatch())
            Esquecer(T::Coluna, NomeCatalogo(m.captured(1)), tabela);
    }
};

// The names the system tables hold, read once per transaction.
struct TCatalogo {
    QSet<QString> Relacoes, Colunas, Restricoes, Indices, Geradores, Excecoes, Dominios, Procedimentos, Gatilhos;

    explicit TCatalogo(TTransacao& tx) {
        Ler(tx, Relacoes, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS");
        Ler(tx, Colunas, "select trim(RDB$RELATION_NAME) || '.' || trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS");
        Ler(tx, Restricoes, "select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS");
        Ler(tx, Indices, "select trim(RDB$INDEX_NAME) from RDB$INDICES");
        Ler(tx, Geradores, "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS");
        Ler(tx, Excecoes, "select trim(RDB$EXCEPTION_NAME) from RDB$EXCEPTIONS");
        Ler(tx, Dominios, "select trim(RDB$FIELD_NAME) from RDB$FIELDS");
        Ler(tx, Procedimentos, "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES");
        Ler(tx, Gatilhos, "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS");
    }

    bool Existe(const TObjetoEsquema& o) const {
        switch (o.Tipo) {
        case T::Tabela:
        case T::Visao: return Relacoes.contains(o.Nome);
        case T::Coluna: return Colunas.contains(o.Tabela + u'.' + o.Nome);
        case T::Restricao: return Restricoes.contains(o.Nome);
        case T::Indice: return Indices.contains(o.Nome);
        case T::Gerador: return Geradores.contains(o.Nome);
        case T::Excecao: return Excecoes.contains(o.Nome);
        case T::Dominio: return Dominios.contains(o.Nome);
        case T::Procedimento: return Procedimentos.contains(o.Nome);
        case T::Gatilho: return Gatilhos.contains(o.Nome);
        }
        return false;
    }

private:
    static void Ler(TTransacao& tx, QSet<QString>& nomes, const char* sql) {
        TResultado r = tx.Consultar(QString::fromLatin1(sql));
        while (r.Proximo())
            nomes.insert(r.Texto(0));
    }
};

// What must run, in script order: every statement of an object missing in
// the catalogue; a table body's column or constraint only when the table
// itself exists (a missing table gets them from its CREATE).
std::vector<TComandoEsquema> Pendentes(const TLeituraScripts& leitura, const TCatalogo& catalogo) {
    std::vector<TComandoEsquema> r;
    for (size_t i = 0; i < leitura.Comandos.size(); ++i) {
        const TComandoEsquema& c = leitura.Comandos[i];
        if (catalogo.Existe(c.Objeto)) continue;
        if (leitura.DoCorpo[i] && !catalogo.Relacoes.contains(c.Objeto.Tabela)) continue;
        r.push_back(c);
    }
    return r;
}

TLeituraScripts LerScripts(const std::vector<TScriptSql>& scripts) {
    TLeituraScripts leitura;
    QString terminador = QStringLiteral(";");
    for (const TScriptSql& script : scripts)
        for (const TItemScript& item : DividirScript(script.Texto, terminador))
            if (item.Erro.isEmpty()) leitura.Ler(item.Texto, script, item.Linha);
    return leitura;
}

QString TextoMotor(const EBancoDados& e) { return QString(e.TextoMotor()).replace(u'\n', u' ').simplified(); }

void Conferir(TTransacao& tx, const TScriptSql& passo, const std::function<void(const QString&)>& registrar) {
    QString terminador = QStringLiteral(";");
    static const QRegularExpression bloco = Padrao(QStringLiteral(R"(^EXECUTE\s+BLOCK\b)"));
    for (const TItemScript& item : DividirScript(passo.Texto, terminador)) {
        if (!bloco.match(SemComentarios(item.Texto).trimmed()).hasMatch()) continue;
        try {
            TComando(tx, item.Texto, TTextoSql::Literal).Executar();
        } catch (const EBancoDados& e) {
            registrar(QStringLiteral("ERRO na conferencia do esquema (%1, linha %2): %3")
                          .arg(passo.Nome)
                          .arg(item.Linha)
                          .arg(TextoMotor(e)));
            throw EEsquemaIncompleto(
                QStringLiteral("O banco de dados local não passou na conferência do esquema (%1): %2. "
                               "Nenhuma alteração foi gravada; informe ao suporte técnico.")
                    .arg(passo.Nome, TextoMotor(e)));
        }
    }
}

// Constraints that earlier scripts made and the current ones replaced (a
// unique constraint by a unique index, a check by a wider check): a database
// those scripts made keeps them (the completion only creates), and they would
// refuse what the replacement allows. Nothing else is ever dropped.
// isc_obj_in_use (iberror.h): another connection uses the object a DDL change drops.
constexpr intptr_t kObjetoEmUso = 335544453;

struct TRestricaoSubstituida {
    QString Tabela, Restricao, Substituta;
    // CHECK: a check replaced by another check (Substituta a constraint);
    // else a unique constraint replaced by a unique index.
    bool Verificacao = false;
};
const TRestricaoSubstituida kRestricoesSubstituidas[] = {
    // One EConf request per key, and one cancellation per request, for good:
    // now only open ones, so a request closed as never registered gives way.
    {QStringLiteral("TB_PDV_ECONF_PEDIDO"), QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE"),
     QStringLiteral("UQ_PDV_ECONF_PEDIDO_ABERTO")},
    {QStringLiteral("TB_PDV_ECONF_CANCELAMENTO"), QStringLiteral("UQ_PDV_ECONF_CANCELAMENTO_PED"),
     QStringLiteral("UQ_PDV_ECONF_CANC_ABERTO")},
    // Two sends of a historic cancellation's event at most: now one more on
    // each proof that every earlier one never arrived.
    {QStringLiteral("TB_PDV_CANCEL_HIST_TENT"), QStringLiteral("CK_PDV_CANCEL_HIST_TENT_ENVIO"),
     QStringLiteral("CK_PDV_CANCEL_HIST_TENT_ENVIOS"), true},
};

// The replaced constraints the database still has (of their kind, on their
// table) whose replacement already stands on that table.
std::vector<TRestricaoSubstituida> Substituidas(TTransacao& tx) {
    std::vector<TRestricaoSubstituida> r;
    const auto restricao = [&tx](const QString& nome, const QString& tabela, const QString& tipo) {
        return tx
            .ConsultarRegistro(QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :R "
                                              "and RDB$RELATION_NAME = :T and RDB$CONSTRAINT_TYPE = :K"),
                               {{QStringLiteral("R"), nome}, {QStringLiteral("T"), tabela}, {QStringLiteral("K"), tipo}})
            .has_value();
    };
    for (const TRestricaoSubstituida& s : kRestricoesSubstituidas) {
        const QString tipo = s.Verificacao ? QStringLiteral("CHECK") : QStringLiteral("UNIQUE");
        if (!restricao(s.Restricao, s.Tabela, tipo)) continue;
        const bool substituta =
            s.Verificacao
                ? restricao(s.Substituta, s.Tabela, tipo)
                : tx.ConsultarRegistro(QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :I "
                                                      "and RDB$RELATION_NAME = :T and RDB$UNIQUE_FLAG = 1 "
                                                      "and coalesce(RDB$INDEX_INACTIVE, 0) = 0"),
                                       {{QStringLiteral("I"), s.Substituta}, {QStringLiteral("T"), s.Tabela}})
                      .has_value();
        if (substituta) r.push_back(s);
    }
    return r;
}

// Drops the replaced constraints still there, in a transaction of its own
// that holds the version row (another terminal doing the same fails the lock
// at once, and its caller waits and tries again, then finds them gone). Runs
// after the completion committed, so a table is never without its rule.
void RetirarSubstituidas(TConexao& conexao, const std::function<void(const QString&)>& registrar) {
    {
        TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
        const bool nada = Substituidas(tx).empty();
        tx.Confirmar();
        if (nada) return;
    }
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Padrao());
    {
        TResultado r = tx.Consultar(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE with lock"));
        while (r.Proximo()) {}
    }
    const std::vector<TRestricaoSubstituida> retirar = Substituidas(tx);
    QStringList nomes, retiradas;
    try {
        for (const TRestricaoSubstituida& s : retirar) {
            nomes << s.Restricao;
            TComando(tx, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(s.Tabela, s.Restricao),
                     TTextoSql::Literal)
                .Executar();
            retiradas << (s.Verificacao ? QStringLiteral("Retirada restrição %1 de %2, substituída pela restrição %3")
                                        : QStringLiteral("Retirada restrição %1 de %2, substituída pelo índice %3"))
                             .arg(s.Restricao, s.Tabela, s.Substituta);
        }
        tx.Confirmar();
    } catch (const EBancoDados& e) {
        // A terminal at work holds the old index in a statement: the rule is
        // kept by the replacement already, so the start goes on and the next
        // one retires it. Waiting here would hold this terminal's start.
        if (e.TemCodigo(kObjetoEmUso)) {
            registrar(QStringLiteral("Restrição(ões) %1 em uso por outra conexão: retirada(s) na próxima partida (%2)")
                          .arg(nomes.join(QStringLiteral(", ")), TextoMotor(e)));
            return;
        }
        if (e.ConflitoBloqueio()) throw; // another terminal at the same step: the caller waits
        registrar(QStringLiteral("ERRO ao retirar a(s) restrição(ões) %1: %2")
                      .arg(nomes.join(QStringLiteral(", ")), TextoMotor(e)));
        throw EEsquemaIncompleto(
            QStringLiteral("Não foi possível retirar a(s) restrição(ões) %1 do banco de dados local: %2. "
                           "A retirada foi desfeita; informe ao suporte técnico.")
                .arg(nomes.join(QStringLiteral(", ")), TextoMotor(e)));
    }
    for (const QString& linha : retiradas)
        registrar(linha);
}

} // namespace

QString TObjetoEsquema::Descricao() const {
    switch (Tipo) {
    case T::Tabela: return QStringLiteral("tabela ") + Nome;
    case T::Coluna: return QStringLiteral("coluna %1.%2").arg(Tabela, Nome);
    case T::Restricao: return QStringLiteral("restrição %1 de %2").arg(Nome, Tabela);
    case T::Indice: return QStringLiteral("índice ") + Nome;
    case T::Gerador: return QStringLiteral("gerador ") + Nome;
    case T::Excecao: return QStringLiteral("exceção ") + Nome;
    case T::Dominio: return QStringLiteral("domínio ") + Nome;
    case T::Visao: return QStringLiteral("visão ") + Nome;
    case T::Procedimento: return QStringLiteral("procedimento ") + Nome;
    case T::Gatilho: return QStringLiteral("gatilho ") + Nome;
    }
    return Nome;
}

std::vector<TComandoEsquema> ComandosDeCriacao(const std::vector<TScriptSql>& scripts) {
    return LerScripts(scripts).Comandos;
}

std::vector<TObjetoEsquema> CompletarEsquema(TConexao& conexao, const std::vector<TScriptSql>& legados,
                                             const TScriptSql& passoExigido,
                                             const std::function<void(const QString&)>& registrar) {
    const TLeituraScripts leitura = LerScripts(legados);
    {
        TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
        if (Pendentes(leitura, TCatalogo(tx)).empty()) {
            Conferir(tx, passoExigido, registrar);
            tx.Confirmar();
            RetirarSubstituidas(conexao, registrar);
            return {};
        }
    }

    // Read committed, no wait: the version row held by another terminal that
    // is doing the same fails at once and the caller waits for it.
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Padrao());
    {
        TResultado r = tx.Consultar(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE with lock"));
        while (r.Proximo()) {}
    }
    const std::vector<TComandoEsquema> pendentes = Pendentes(leitura, TCatalogo(tx));
    std::vector<TObjetoEsquema> criados;
    if (!pendentes.empty())
        registrar(QStringLiteral("Esquema incompleto: criando %1 objeto(s) dos scripts").arg(pendentes.size()));
    for (const TComandoEsquema& c : pendentes) {
        try {
            TComando(tx, c.Texto, TTextoSql::Literal).Executar();
        } catch (const EBancoDados& e) {
            registrar(QStringLiteral("ERRO ao criar %1 (%2, linha %3): %4")
                          .arg(c.Objeto.Descricao(), c.Script)
                          .arg(c.Linha)
                          .arg(TextoMotor(e)));
            throw EEsquemaIncompleto(
                QStringLiteral("Não foi possível criar %1 (%2, linha %3) no banco de dados local: %4. "
                               "Nenhuma alteração foi gravada; informe ao suporte técnico.")
                    .arg(c.Objeto.Descricao(), c.Script)
                    .arg(c.Linha)
                    .arg(TextoMotor(e)));
        }
        registrar(QStringLiteral("Criado(a) %1 (%2, linha %3)").arg(c.Objeto.Descricao(), c.Script).arg(c.Linha));
        if (std::find(criados.begin(), criados.end(), c.Objeto) == criados.end()) criados.push_back(c.Objeto);
    }
    Conferir(tx, passoExigido, registrar);
    try {
        tx.Confirmar();
    } catch (const EBancoDados& e) {
        registrar(QStringLiteral("ERRO ao confirmar o esquema: ") + TextoMotor(e));
        throw EEsquemaIncompleto(
            QStringLiteral("Não foi possível gravar os objetos que faltavam no banco de dados local: "
                           "%1. Nenhuma alteração foi gravada; informe ao suporte técnico.")
                .arg(TextoMotor(e)));
    }
    if (!criados.empty()) registrar(QStringLiteral("Esquema completado: %1 objeto(s) criado(s)").arg(criados.size()));
    RetirarSubstituidas(conexao, registrar);
    return criados;
}

} // namespace Kestro::PDV::Infraestrutura
