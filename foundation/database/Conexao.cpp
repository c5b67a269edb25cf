#include "foundation/database/Conexao.h"

#include <QRegularExpression>
#include <algorithm>

#include "foundation/database/DefinicoesConexao.h"
#include "foundation/database/internal/Impl.h"

namespace Kestro::BancoDados {

using namespace Interno;

namespace {

// Canonical connection character set name for the DPB.
QString NomeConjunto(const QString& nome) {
    const QString n = nome.trimmed().toUpper();
    const auto c = ConjuntoPorNome(n);
    if (!c) ErroUso(QStringLiteral("Conjunto de caracteres nao suportado: %1").arg(nome));
    switch (*c) {
    case TConjunto::Utf8: return QStringLiteral("UTF8");
    case TConjunto::Latin1: return QStringLiteral("ISO8859_1");
    case TConjunto::Win1252: return n == u"NONE" ? QStringLiteral("NONE") : QStringLiteral("WIN1252");
    }
    return {};
}

void PreencherDpb(TXpb& dpb, const TParametrosConexao& p) {
    dpb.Marca(isc_dpb_utf8_filename);
    if (!p.Usuario.isEmpty()) dpb.Texto(isc_dpb_user_name, p.Usuario.toUtf8());
    if (!p.Senha.isEmpty()) dpb.Texto(isc_dpb_password, p.Senha.toUtf8());
    if (!p.Papel.isEmpty()) dpb.Texto(isc_dpb_sql_role_name, p.Papel.toUtf8());
    dpb.Texto(isc_dpb_lc_ctype, NomeConjunto(p.ConjuntoCaracteres).toUtf8());
    if (p.TempoLimiteConexao > 0) dpb.Inteiro(isc_dpb_connect_timeout, p.TempoLimiteConexao);
    // An embedded database collects the old versions a write leaves when the
    // next transaction meets them, inside that transaction's own writes,
    // instead of in a background thread that writes the same pages again:
    // with forced writes each of those writes waits for the disk. (A server
    // keeps its own setting.)
    if (!TEnderecoBanco::Decompor(p.Banco).Remoto)
        dpb.Texto(isc_dpb_config, QByteArrayLiteral("GCPolicy = cooperative"));
}

QByteArray CaminhoBanco(const TParametrosConexao& p) {
    const QString banco = p.Banco.trimmed();
    if (banco.isEmpty()) ErroUso(QStringLiteral("Banco de dados nao informado"));
    return banco.toUtf8();
}

void Desconectar(Firebird::IAttachment*& att, bool ignorarErros) {
    if (!att) return;
    TStatus st;
    att->detach(st.p());
    if (st.Falhou()) {
        att->release();
        att = nullptr;
        if (!ignorarErros) st.Verificar();
        return;
    }
    att = nullptr;
}

} // namespace

// ---- internal state ----

namespace Interno {

TConexaoImpl::~TConexaoImpl() { Fechar(true); }

Firebird::IAttachment* TConexaoImpl::Exigir() const {
    if (!Att) ErroUso(QStringLiteral("Conexao com o banco de dados fechada"));
    return Att;
}

int TConexaoImpl::Ativas() {
    std::erase_if(Transacoes, [](const auto& w) { return w.expired(); });
    return int(std::count_if(Transacoes.begin(), Transacoes.end(), [](const auto& w) {
        auto t = w.lock();
        return t && t->Tra;
    }));
}

QByteArray TConexaoImpl::CodificarSql(const QString& sql) const {
    auto bytes = Codificar(sql, Conjunto);
    if (!bytes) ErroUso(QStringLiteral("Texto do comando tem caractere fora do conjunto %1").arg(Parametros.ConjuntoCaracteres));
    return *bytes;
}

void TConexaoImpl::Fechar(bool ignorarErros) {
    for (auto& w : Transacoes)
        if (auto t = w.lock()) t->Abandonar();
    Transacoes.clear();
    for (auto& w : Comandos)
        if (auto c = w.lock()) c->Liberar();
    Comandos.clear();
    Vigia.reset();
    Desconectar(Att, ignorarErros);
}

} // namespace Interno

// ---- parameters ----

QString TParametrosConexao::TextoBanco(const QString& servidor, int porta, const QString& caminho) {
    return QStringLiteral("%1/%2:%3").arg(servidor.trimmed()).arg(porta).arg(caminho.trimmed());
}

TEnderecoBanco TEnderecoBanco::Decompor(const QString& banco) {
    TEnderecoBanco e;
    const QString t = banco.trimmed();
    const qsizetype doisPontos = t.indexOf(u':');
    // A plain path, or a drive letter ("C:\dados\pdv.fdb"), is local.
    if (doisPontos <= 1 || t.startsWith(u'/') || t.startsWith(u'.')) {
        e.Caminho = t;
        return e;
    }
    e.Remoto = true;
    const QString servidor = t.left(doisPontos);
    e.Caminho = t.mid(doisPontos + 1);
    const qsizetype barra = servidor.indexOf(u'/');
    e.Servidor = barra < 0 ? servidor : servidor.left(barra);
    if (barra >= 0) e.Porta = servidor.mid(barra + 1);
    return e;
}

QString TEnderecoBanco::ComNome(const QString& nome) const {
    if (!Remoto) return nome;
    return Servidor + (Porta.isEmpty() ? QString() : u'/' + Porta) + u':' + nome;
}

// ---- connection ----

TConexao::TConexao(TParametrosConexao parametros) : FImpl(std::make_shared<TConexaoImpl>()) {
    FImpl->Parametros = std::move(parametros);
    const auto c = ConjuntoPorNome(FImpl->Parametros.ConjuntoCaracteres);
    if (!c) ErroUso(QStringLiteral("Conjunto de caracteres nao suportado: %1").arg(FImpl->Parametros.ConjuntoCaracteres));
    FImpl->Conjunto = *c;
    const QString nome = NomeConjunto(FImpl->Parametros.ConjuntoCaracteres);
    FImpl->IdConjunto = nome == u"UTF8" ? CsUtf8 : nome == u"ISO8859_1" ? CsIso8859_1 : nome == u"NONE" ? CsNone : CsWin1252;
}

TConexao TConexao::PorDefinicao(const QString& nome) {
    auto p = ConexaoNomeada(nome);
    if (!p) ErroUso(QStringLiteral("Definicao de conexao \"%1\" inexistente").arg(nome));
    return TConexao(*p);
}

TConexao::~TConexao() {
    if (FImpl) FImpl->Fechar(true);
}

TConexao::TConexao(TConexao&&) noexcept = default;

TConexao& TConexao::operator=(TConexao&& o) noexcept {
    if (this != &o) {
        if (FImpl) FImpl->Fechar(true);
        FImpl = std::move(o.FImpl);
    }
    return *this;
}

static TConexaoImpl& Exigir(const std::shared_ptr<TConexaoImpl>& impl) {
    if (!impl) ErroUso(QStringLiteral("Conexao invalida (movida)"));
    return *impl;
}

void TConexao::Abrir() {
    auto& c = Exigir(FImpl);
    if (c.Att) return;
    const QByteArray caminho = CaminhoBanco(c.Parametros);
    TXpb dpb(Firebird::IXpbBuilder::DPB);
    PreencherDpb(dpb, c.Parametros);
    TStatus st;
    Firebird::IAttachment* att = Provedor()->attachDatabase(st.p(), caminho.constData(), dpb.Tamanho(), dpb.Buffer());
    st.Verificar(TTipoErroBanco::FalhaConexao);
    c.Att = att;
    if (c.Parametros.TempoLimiteComandoMs > 0 || c.Parametros.Interrompivel)
        c.Vigia = std::make_unique<TVigiaComando>(att, std::max(0, c.Parametros.TempoLimiteComandoMs));
}

void TConexao::Interromper() {
    if (FImpl && FImpl->Vigia) FImpl->Vigia->Interromper();
}

void TConexao::Fechar() {
    if (FImpl) FImpl->Fechar(false);
}

bool TConexao::Aberta() const { return FImpl && FImpl->Att; }

void TConexao::Verificar() {
    auto* att = Exigir(FImpl).Exigir();
    TStatus st;
    att->ping(st.p());
    st.Verificar(TTipoErroBanco::FalhaConexao);
}

const TParametrosConexao& TConexao::Parametros() const { return Exigir(FImpl).Parametros; }

TTransacao TConexao::IniciarTransacao(const TOpcoesTransacao& opcoes) {
    auto& c = Exigir(FImpl);
    auto* att = c.Exigir();
    TXpb tpb(Firebird::IXpbBuilder::TPB);
    switch (opcoes.Isolamento) {
    case TIsolamento::LeituraConfirmada:
        tpb.Marca(isc_tpb_read_committed);
        tpb.Marca(isc_tpb_rec_version);
        break;
    case TIsolamento::Instantaneo: tpb.Marca(isc_tpb_concurrency); break;
    case TIsolamento::Consistencia: tpb.Marca(isc_tpb_consistency); break;
    }
    tpb.Marca(opcoes.SomenteLeitura ? isc_tpb_read : isc_tpb_write);
    if (!opcoes.EsperaBloqueio) {
        tpb.Marca(isc_tpb_wait);
    } else if (*opcoes.EsperaBloqueio <= 0) {
        tpb.Marca(isc_tpb_nowait);
    } else {
        tpb.Marca(isc_tpb_wait);
        tpb.Inteiro(isc_tpb_lock_timeout, *opcoes.EsperaBloqueio);
    }
    TStatus st;
    Firebird::ITransaction* tra = att->startTransaction(st.p(), tpb.Tamanho(), tpb.Buffer());
    st.Verificar();
    auto t = std::make_shared<TTransacaoImpl>();
    t->Conexao = FImpl;
    t->Tra = tra;
    t->Opcoes = opcoes;
    Registrar(c.Transacoes, t);
    return TTransacao(std::move(t));
}

bool TConexao::EmTransacao() const { return TransacoesAtivas() > 0; }

int TConexao::TransacoesAtivas() const { return FImpl ? FImpl->Ativas() : 0; }

void TConexao::DefinirVariavelSessao(const QString& nome, const QString& valor) {
    TTransacao tx = IniciarTransacao();
    (void)tx.ConsultarValor(QStringLiteral("select rdb$set_context('USER_SESSION', :NOME, :VALOR) from rdb$database"),
                      {{QStringLiteral("NOME"), nome}, {QStringLiteral("VALOR"), valor}});
    tx.Confirmar();
}

void TConexao::CriarBanco(const TParametrosConexao& parametros, const TOpcoesCriacaoBanco& opcoes) {
    const QByteArray caminho = CaminhoBanco(parametros);
    TXpb dpb(Firebird::IXpbBuilder::DPB);
    PreencherDpb(dpb, parametros);
    dpb.Inteiro(isc_dpb_page_size, opcoes.TamanhoPagina);
    dpb.Inteiro(isc_dpb_sql_dialect, 3);
    dpb.Texto(isc_dpb_set_db_charset, NomeConjunto(opcoes.ConjuntoCaracteresPadrao).toUtf8());
    dpb.Inteiro(isc_dpb_force_write, opcoes.EscritaSincrona ? 1 : 0);
    TStatus st;
    Firebird::IAttachment* att = Provedor()->createDatabase(st.p(), caminho.constData(), dpb.Tamanho(), dpb.Buffer());
    st.Verificar(TTipoErroBanco::FalhaConexao);
    Desconectar(att, false);
}

void TConexao::DefinirEscritaSincrona(const TParametrosConexao& parametros, bool sincrona) {
    const QByteArray caminho = CaminhoBanco(parametros);
    TXpb dpb(Firebird::IXpbBuilder::DPB);
    PreencherDpb(dpb, parametros);
    dpb.Inteiro(isc_dpb_force_write, sincrona ? 1 : 0);
    TStatus st;
    Firebird::IAttachment* att = Provedor()->attachDatabase(st.p(), caminho.constData(), dpb.Tamanho(), dpb.Buffer());
    st.Verificar(TTipoErroBanco::FalhaConexao);
    Desconectar(att, false);
}

void TConexao::ExcluirBanco(const TParametrosConexao& parametros) {
    TConexao c(parametros);
    c.Abrir();
    TStatus st;
    c.FImpl->Att->dropDatabase(st.p());
    st.Verificar();
    c.FImpl->Att = nullptr;
}

QString IdentificadorSql(const QString& nome) {
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!valido.match(nome).hasMatch()) ErroUso(QStringLiteral("Identificador SQL invalido: \"%1\"").arg(nome));
    return u'"' + nome.toUpper() + u'"';
}

} // namespace Kestro::BancoDados
