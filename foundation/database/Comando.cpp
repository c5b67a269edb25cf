#include "foundation/database/Comando.h"

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/database/internal/Impl.h"

namespace Kestro::BancoDados {

using namespace Interno;

namespace Interno {

TComandoImpl::~TComandoImpl() { Liberar(); }

void TComandoImpl::Liberar() {
    if (auto cur = CursorAtual.lock()) cur->Fechar();
    if (Entrada) Entrada->release();
    if (Saida) Saida->release();
    if (MetaEntrada) MetaEntrada->release();
    Entrada = Saida = MetaEntrada = nullptr;
    Parametros.clear();
    CamposEntrada.clear();
    DeslocamentosEntrada.clear();
    if (Stmt) {
        TStatus st;
        if (Conexao->Att) Stmt->free(st.p());
        if (!Conexao->Att || st.Falhou()) Stmt->release();
        Stmt = nullptr;
    }
}

Firebird::IStatement* TComandoImpl::Exigir() const {
    if (!Stmt) ErroUso(QStringLiteral("Comando nao preparado ou conexao fechada"));
    Conexao->Exigir();
    return Stmt;
}

int TColunas::Indice(const QString& nome) const {
    // The names are kept in upper case: a name asked as kept needs no copy.
    if (const auto it = PorNome.constFind(nome); it != PorNome.constEnd()) return *it;
    return PorNome.value(nome.toUpper(), -1);
}

} // namespace Interno

namespace {

// Output message with text fields received in UTF-8 (the engine transliterates
// from the column's character set); NONE and OCTETS stay as they are.
void PrepararSaida(TComandoImpl& c) {
    TStatus st;
    Firebird::IMessageMetadata* descrita = c.Stmt->getOutputMetadata(st.p());
    st.Verificar();
    const unsigned n = descrita->getCount(st.p());
    Firebird::IMetadataBuilder* b = descrita->getBuilder(st.p());
    if (st.Falhou()) {
        descrita->release();
        st.Verificar();
    }
    std::vector<unsigned> originais(n);
    for (unsigned i = 0; i < n && !st.Falhou(); ++i) {
        const unsigned tipo = descrita->getType(st.p(), i);
        originais[i] = tipo;
        if (tipo != SQL_TEXT && tipo != SQL_VARYING) continue;
        const unsigned cs = descrita->getCharSet(st.p(), i);
        if (cs == CsNone || cs == CsOctets) continue;
        const unsigned bytesPorCaractere = cs == CsUtf8 ? 4 : cs == CsUnicodeFss ? 3 : 1;
        const unsigned tamanho = std::min(32765u, descrita->getLength(st.p(), i) / bytesPorCaractere * 4);
        b->setType(st.p(), i, SQL_VARYING);
        b->setLength(st.p(), i, std::max(1u, tamanho));
        b->setCharSet(st.p(), i, CsUtf8);
    }
    if (!st.Falhou()) c.Saida = b->getMetadata(st.p());
    b->release();
    descrita->release();
    st.Verificar();

    auto colunas = std::make_shared<TColunas>();
    colunas->Itens.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        TColuna& col = colunas->Itens[i];
        const char* alias = c.Saida->getAlias(st.p(), i);
        const char* campo = c.Saida->getField(st.p(), i);
        col.Nome = QString::fromUtf8(alias && *alias ? alias : campo);
        col.Tipo = c.Saida->getType(st.p(), i);
        col.TipoOriginal = originais[i];
        col.Escala = c.Saida->getScale(st.p(), i);
        col.SubTipo = c.Saida->getSubType(st.p(), i);
        col.Conjunto = c.Saida->getCharSet(st.p(), i);
        col.Tamanho = c.Saida->getLength(st.p(), i);
        col.Deslocamento = c.Saida->getOffset(st.p(), i);
        col.DeslocamentoNulo = c.Saida->getNullOffset(st.p(), i);
        st.Verificar();
        const QString chave = col.Nome.toUpper();
        if (!colunas->PorNome.contains(chave)) colunas->PorNome.insert(chave, int(i));
    }
    c.Colunas = std::move(colunas);
}

std::shared_ptr<TComandoImpl> Preparar(const std::shared_ptr<TConexaoImpl>& conexao, Firebird::ITransaction* tra,
                                       const QString& sql, TTextoSql modo) {
    auto c = std::make_shared<TComandoImpl>();
    c->Conexao = conexao;
    c->Sql = sql;
    c->Traducao = TraduzirParametros(sql, modo == TTextoSql::ParametrosNomeados);
    const QByteArray texto = conexao->CodificarSql(c->Traducao.Sql);
    TStatus st;
    c->Stmt = conexao->Exigir()->prepare(st.p(), tra, unsigned(texto.size()), texto.constData(), 3,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    st.Verificar();
    c->Tipo = c->Stmt->getType(st.p());
    c->Cursor = (c->Stmt->getFlags(st.p()) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
    st.Verificar();
    if (c->Tipo == isc_info_sql_stmt_start_trans || c->Tipo == isc_info_sql_stmt_commit ||
        c->Tipo == isc_info_sql_stmt_rollback)
        ErroUso(QStringLiteral("Transacoes se controlam pela TTransacao, nao por comando SQL"));
    c->Entrada = c->Stmt->getInputMetadata(st.p());
    st.Verificar();
    const unsigned n = c->Entrada->getCount(st.p());
    st.Verificar();
    if (n != c->Traducao.Posicoes.size())
        ErroUso(QStringLiteral("Comando com %1 parametros, %2 reconhecidos no texto: %3")
                    .arg(n)
                    .arg(c->Traducao.Posicoes.size())
                    .arg(sql.left(80)));
    const size_t valores = c->Traducao.Nomes.isEmpty() ? n : size_t(c->Traducao.Nomes.size());
    c->Valores.assign(valores, TValor());
    c->Definidos.assign(valores, false);
    PrepararSaida(*c);
    Registrar(conexao->Comandos, c);
    return c;
}

TComandoImpl& Exigir(const std::shared_ptr<TComandoImpl>& c) {
    if (!c) ErroUso(QStringLiteral("Comando nao preparado"));
    return *c;
}

std::shared_ptr<TTransacaoImpl> TransacaoDe(TComandoImpl& c, std::shared_ptr<TTransacaoImpl> t) {
    if (!t || !t->Tra) ErroUso(QStringLiteral("Comando sem transacao ativa"));
    if (t->Conexao != c.Conexao) ErroUso(QStringLiteral("Transacao de outra conexao"));
    t->Exigir();
    return t;
}

std::shared_ptr<TCursorImpl> AbrirCursor(const std::shared_ptr<TComandoImpl>& c,
                                         const std::shared_ptr<TTransacaoImpl>& tp) {
    TTransacaoImpl& t = *tp;
    if (auto anterior = c->CursorAtual.lock()) anterior->Fechar();
    TMensagemEntrada entrada;
    MontarEntrada(*c, t.Tra, entrada);
    TStatus st;
    TGuardaTempo guarda(c->Conexao->Vigia.get());
    Firebird::IResultSet* rs = c->Exigir()->openCursor(st.p(), t.Tra, entrada.Meta, entrada.Dados(), c->Saida, 0);
    st.Verificar(guarda.Encerrar(&st));
    auto cur = std::make_shared<TCursorImpl>();
    cur->Comando = c;
    cur->Transacao = tp;
    cur->Rs = rs;
    cur->Buffer.assign(c->Saida->getMessageLength(st.p()), 0);
    st.Verificar();
    c->CursorAtual = cur;
    Registrar(t.Cursores, cur);
    return cur;
}

} // namespace

TComando::TComando() = default;

TComando::TComando(TConexao& conexao, const QString& sql, TTextoSql modo) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    FImpl = Preparar(conexao.Impl(), tx.Impl()->Tra, sql, modo);
    tx.Confirmar();
}

TComando::TComando(TTransacao& transacao, const QString& sql, TTextoSql modo) {
    auto t = transacao.Impl();
    if (!t || !t->Tra) ErroUso(QStringLiteral("Transacao encerrada"));
    t->Exigir();
    FImpl = Preparar(t->Conexao, t->Tra, sql, modo);
    FImpl->Padrao = t;
}

TComando::TComando(std::shared_ptr<TComandoImpl> impl) : FImpl(std::move(impl)) {}

TComando::~TComando() = default;
TComando::TComando(TComando&&) noexcept = default;
TComando& TComando::operator=(TComando&&) noexcept = default;

void TComando::Definir(const QString& nome, const TValor& valor) {
    auto& c = Exigir(FImpl);
    const QString n = nome.startsWith(u':') ? nome.mid(1).toUpper() : nome.toUpper();
    const qsizetype k = c.Traducao.Nomes.indexOf(n);
    if (k < 0) ErroUso(QStringLiteral("Parametro %1 nao existe no comando").arg(nome));
    c.Valores[size_t(k)] = valor;
    c.Definidos[size_t(k)] = true;
}

void TComando::Definir(int indice, const TValor& valor) {
    auto& c = Exigir(FImpl);
    if (indice < 0 || size_t(indice) >= c.Valores.size())
        ErroUso(QStringLiteral("Parametro %1 fora dos limites do comando").arg(indice));
    c.Valores[size_t(indice)] = valor;
    c.Definidos[size_t(indice)] = true;
}

void TComando::LimparParametros() {
    auto& c = Exigir(FImpl);
    std::fill(c.Valores.begin(), c.Valores.end(), TValor());
    std::fill(c.Definidos.begin(), c.Definidos.end(), false);
}

int TComando::QuantidadeParametros() const { return int(Exigir(FImpl).Valores.size()); }

QStringList TComando::NomesParametros() const { return Exigir(FImpl).Traducao.Nomes; }

int64_t TComando::Executar() { return Executar(Exigir(FImpl).Padrao.lock()); }

int64_t TComando::Executar(TTransacao& transacao) { return Executar(transacao.Impl()); }

int64_t TComando::Executar(const std::shared_ptr<Interno::TTransacaoImpl>& transacao) {
    auto& c = Exigir(FImpl);
    const auto tp = TransacaoDe(c, transacao);
    TTransacaoImpl& t = *tp;
    c.Retorno = TRegistro(c.Colunas, {});
    if (c.Cursor) {
        auto cur = AbrirCursor(FImpl, tp);
        TStatus st;
        TGuardaTempo guarda(c.Conexao->Vigia.get());
        const int r = cur->Rs->fetchNext(st.p(), cur->Buffer.data());
        st.Verificar(guarda.Encerrar(&st));
        int64_t linhas = 0;
        if (r == Firebird::IStatus::RESULT_OK) {
            c.Retorno = TRegistro(c.Colunas, LerMensagem(*c.Conexao, t.Tra, *c.Colunas, cur->Buffer.data()));
            linhas = 1;
        }
        cur->Fechar();
        return linhas;
    }
    TMensagemEntrada entrada;
    MontarEntrada(c, t.Tra, entrada);
    TStatus st;
    const bool comSaida = !c.Colunas->Itens.empty();
    std::vector<unsigned char> saida(comSaida ? c.Saida->getMessageLength(st.p()) : 0);
    TGuardaTempo guarda(c.Conexao->Vigia.get());
    c.Exigir()->execute(st.p(), t.Tra, entrada.Meta, entrada.Dados(), comSaida ? c.Saida : nullptr,
                        comSaida ? saida.data() : nullptr);
    st.Verificar(guarda.Encerrar(&st));
    if (comSaida) c.Retorno = TRegistro(c.Colunas, LerMensagem(*c.Conexao, t.Tra, *c.Colunas, saida.data()));
    if (c.Tipo == isc_info_sql_stmt_ddl) return 0;
    const ISC_UINT64 n = c.Stmt->getAffectedRecords(st.p());
    st.Verificar();
    return int64_t(n);
}

const TRegistro& TComando::Retorno() const { return Exigir(FImpl).Retorno; }

TResultado TComando::Abrir() { return Abrir(Exigir(FImpl).Padrao.lock()); }

TResultado TComando::Abrir(TTransacao& transacao) { return Abrir(transacao.Impl()); }

TResultado TComando::Abrir(const std::shared_ptr<Interno::TTransacaoImpl>& transacao) {
    auto& c = Exigir(FImpl);
    if (!c.Cursor) ErroUso(QStringLiteral("Comando nao retorna cursor: %1").arg(c.Sql.left(80)));
    return TResultado(AbrirCursor(FImpl, TransacaoDe(c, transacao)));
}

TTipoComando TComando::Tipo() const {
    switch (Exigir(FImpl).Tipo) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd: return TTipoComando::Consulta;
    case isc_info_sql_stmt_insert: return TTipoComando::Insercao;
    case isc_info_sql_stmt_update: return TTipoComando::Atualizacao;
    case isc_info_sql_stmt_delete: return TTipoComando::Exclusao;
    case isc_info_sql_stmt_ddl: return TTipoComando::DDL;
    case isc_info_sql_stmt_exec_procedure: return TTipoComando::Procedimento;
    case isc_info_sql_stmt_set_generator: return TTipoComando::Gerador;
    default: return TTipoComando::Outro;
    }
}

bool TComando::TemCursor() const { return Exigir(FImpl).Cursor; }
const QString& TComando::Sql() const { return Exigir(FImpl).Sql; }
bool TComando::Preparado() const { return FImpl && FImpl->Stmt; }

} // namespace Kestro::BancoDados
