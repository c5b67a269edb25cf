/*
 * Keeps one terminal's settings in an in-memory cache backed by database rows. Construction opens
 * a private connection, loads the cache and imports the catalogue entries still missing; from then
 * on single reads come from the cache and single writes go to the database first. An edit diverts
 * writes into a buffer, which is saved in one transaction and reaches the cache by a reload. The
 * recursive mutex guards the cache, the buffer and the connection, and an open edit keeps one
 * extra hold on it between calls.
 */
#include "foundation/config/PersistenciaConfiguracao.h"

#include "foundation/config/ImportacaoConfiguracao.h"
#include "foundation/database/ErroBanco.h"

namespace Kestro::PDV::Configuracao {

using BancoDados::TOpcoesTransacao;
using BancoDados::TTransacao;

namespace {

using TTrava = std::lock_guard<std::recursive_mutex>;

// Works on a second connection so that the store's transactions stay apart from the caller's. The
// caller's connection is used just to read the session variables, in a short read-only
// transaction.
BancoDados::TConexao NovaConexao(BancoDados::TConexao& origem) {
    if (!origem.Aberta()) throw EArgumentNilException(QStringLiteral("Origem da configuracao"));
    BancoDados::TConexao conexao(origem.Parametros());
    conexao.Abrir();
    // The database accepts writes only with the session key the caller's connection carries.
    TTransacao tx = origem.IniciarTransacao(TOpcoesTransacao::Leitura());
    // Firebird context variable names are case-sensitive, so both spellings are looked up, and
    // each one that has a value is copied under its own name.
    for (const QString& nome : {QStringLiteral("KESTRO_KEY"), QStringLiteral("kestro_key")}) {
        const QString valor = tx.ConsultarValor(QStringLiteral("select rdb$get_context('USER_SESSION', :NOME) from rdb$database"),
                                                {{QStringLiteral("NOME"), nome}})
                                  .ComoTexto();
        if (!valor.isEmpty()) conexao.DefinirVariavelSessao(nome, valor);
    }
    tx.Confirmar();
    return conexao;
}

TParametrosVendaLegados LerParametrosVendaLegados(BancoDados::TConexao& conexao) {
    TParametrosVendaLegados p;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    p.TabelaExiste = tx.ConsultarRegistro(QStringLiteral(
                           "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'TB_ECF_PARAMETRO'"))
                         .has_value();
    // The table is looked up in the system catalogue first, because a select that names a missing
    // table fails when it is prepared.
    if (p.TabelaExiste)
        if (const auto linha = tx.ConsultarRegistro(QStringLiteral(
                "select DESCACRES_TOTAL_CUPOM, DIGITA_VENDA_POS from TB_ECF_PARAMETRO where ID_PARAMETRO = 1"))) {
            // A null column leaves the field nullopt, which keeps it distinct from a stored empty
            // text.
            if (!linha->Nulo(0)) p.DescAcresTotalCupom = linha->Texto(0);
            if (!linha->Nulo(1)) p.DigitaVendaPOS = linha->Texto(1);
        }
    tx.Confirmar();
    return p;
}

std::vector<TValorConfiguracaoPDV> ValoresDoBuffer(const QHash<QString, QString>& buffer) {
    std::vector<TValorConfiguracaoPDV> valores;
    for (auto it = buffer.constBegin(); it != buffer.constEnd(); ++it) {
        const QString secao = it.key().section(QLatin1Char('|'), 0, 0);
        // Takes everything after the first bar, so a key that itself contains a bar stays whole.
        const QString chave = it.key().section(QLatin1Char('|'), 1);
        const auto d = LocalizarDefinicaoConfig(secao, chave);
        if (!d) throw EArgumentException(QStringLiteral("Configuracao ausente do catalogo: ") + it.key());
        valores.push_back(TValorConfiguracaoPDV::Criar(d->Secao, d->Chave, d->Tipo, d->Normalizar(it.value())));
    }
    return valores;
}

} // namespace

// FConexao is declared before FRepositorio, so it exists when the repository receives its address.
// The cache must be loaded before the import, which treats whatever the cache lacks as missing.
TPersistenciaConfiguracao::TPersistenciaConfiguracao(BancoDados::TConexao& origem, int terminal, const TIniTipado& ini)
    : FConexao(NovaConexao(origem)), FRepositorio(&FConexao, terminal) {
    RecarregarCache();
    Importar(ini);
}

TPersistenciaConfiguracao::~TPersistenciaConfiguracao() = default;

TFabricaPersistenciaConfiguracao TPersistenciaConfiguracao::Fabrica(BancoDados::TConexao& origem) {
    // The connection is captured by reference and must outlive the returned factory.
    return [&origem](int terminal, const TIniTipado& ini) -> std::shared_ptr<IPersistenciaConfiguracao> {
        return std::make_shared<TPersistenciaConfiguracao>(origem, terminal, ini);
    };
}

void TPersistenciaConfiguracao::RecarregarCache() {
    TTrava trava(FMutex);
    FRepositorio.Carregar(FCache);
}

// Collects the missing entries first and writes them in one batch, so a value refused along the
// way stops the import before anything is stored. It takes no lock of its own: it runs from the
// constructor, before the object is shared.
void TPersistenciaConfiguracao::Importar(const TIniTipado& ini) {
    std::optional<TParametrosVendaLegados> parametros;
    const auto cache = [this](const QString& id) -> std::optional<QString> {
        const auto it = FCache.constFind(id);
        if (it == FCache.constEnd()) return std::nullopt;
        return *it;
    };
    std::vector<TValorConfiguracaoPDV> ausentes;
    for (const TDefinicaoConfigPDV& d : CatalogoConfiguracaoPDV()) {
        if (FCache.contains(d.Identificador())) continue;
        // The legacy table is queried at the first missing entry and at most once; a terminal with
        // a complete set of keys never reaches it.
        if (!parametros) parametros = LerParametrosVendaLegados(FConexao);
        ausentes.push_back(
            TValorConfiguracaoPDV::Criar(d.Secao, d.Chave, d.Tipo, ValorImportadoConfiguracao(d, cache, ini, *parametros)));
    }
    if (ausentes.empty()) return;
    FRepositorio.GravarLote(ausentes, true);
    RecarregarCache();
}

QString TPersistenciaConfiguracao::Ler(const QString& secao, const QString& chave, const QString& padrao) {
    TTrava trava(FMutex);
    // Builds the same form as the cache keys: " pdv " and "NumeroTerminal" become
    // "PDV|NUMEROTERMINAL". During an edit this still returns the value from before it, since the
    // buffer is not consulted.
    return FCache.value((secao.trimmed() + QLatin1Char('|') + chave.trimmed()).toUpper(), padrao);
}

void TPersistenciaConfiguracao::Gravar(const QString& secao, const QString& chave, const QString& valor) {
    TTrava trava(FMutex);
    const auto d = LocalizarDefinicaoConfig(secao, chave);
    if (!d) throw EArgumentException(QStringLiteral("Configuracao ausente do catalogo"));
    const QString normalizado = d->Normalizar(valor);
    // Nothing reaches the database yet; a second write to the same key replaces the first in the
    // buffer. The value is normalised already, so a bad one is refused at this call and not at the
    // save.
    if (FEdicao) {
        FEdicao->insert(d->Identificador(), normalizado);
        return;
    }
    // The database comes first: if it throws, the cache keeps the old value and still matches the
    // rows.
    FRepositorio.GravarLote({TValorConfiguracaoPDV::Criar(d->Secao, d->Chave, d->Tipo, normalizado)}, false);
    FCache.insert(d->Identificador(), normalizado);
}

void TPersistenciaConfiguracao::IniciarEdicao() {
    FMutex.lock();  // held until the edit ends
    // The mutex is recursive, so a second start on the same thread gets through the lock. It must
    // give back its own hold before throwing, or the mutex would stay locked after the first edit
    // ends.
    if (FEdicao) {
        FMutex.unlock();
        throw EInvalidOpException(QStringLiteral("Edicao de configuracoes ja iniciada"));
    }
    FEdicao.emplace();
}

// While an edit is open, a call from another thread waits for it to end; only the editing thread
// can see true.
bool TPersistenciaConfiguracao::EdicaoAberta() const {
    TTrava trava(FMutex);
    return FEdicao.has_value();
}

// Writes the buffer but neither commits nor closes the edit; the owner of the transaction does
// both.
void TPersistenciaConfiguracao::GravarEdicaoNaTransacao(TTransacao& transacao) {
    TTrava trava(FMutex);
    if (!FEdicao) throw EInvalidOpException(QStringLiteral("Edicao de configuracoes nao iniciada"));
    FRepositorio.GravarNaTransacao(transacao, ValoresDoBuffer(*FEdicao));
}

void TPersistenciaConfiguracao::ConcluirEdicao() {
    TTrava trava(FMutex);
    if (!FEdicao) throw EInvalidOpException(QStringLiteral("Edicao de configuracoes nao iniciada"));
    // Reloaded before the buffer is dropped: if this throws, the edit is still open and
    // CancelarEdicao can release its lock.
    RecarregarCache();
    FEdicao.reset();
    FMutex.unlock();  // the edit's own hold
}

void TPersistenciaConfiguracao::CancelarEdicao() {
    TTrava trava(FMutex);
    // Having no edit open is accepted, and no unlock happens then, since there is no extra hold to
    // release.
    if (!FEdicao) return;
    FEdicao.reset();
    FMutex.unlock();
}

void TPersistenciaConfiguracao::SalvarEdicao(const std::function<void()>& preparar,
                                             const std::function<void(TTransacao&)>& aplicar,
                                             const std::function<void()>& confirmar, bool& gravada) {
    // Set before anything can throw, so after an exception the caller can tell whether the rows
    // were committed.
    gravada = false;
    // Stays outside the try: if an edit is already open, the refusal must not reach
    // CancelarEdicao, which would end that outer edit.
    IniciarEdicao();
    QHash<QString, QString> gravados;
    try {
        if (preparar) preparar();
        {
            TTransacao tx = FConexao.IniciarTransacao();
            if (aplicar) aplicar(tx);
            GravarEdicaoNaTransacao(tx);
            // A copy of exactly what this transaction wrote, so later changes to the buffer cannot
            // reach the fallback in the catch block.
            gravados = *FEdicao;
            tx.Confirmar();
        }
        // Set only after the commit returns; a commit that throws leaves it false and the cache
        // untouched.
        gravada = true;
        if (confirmar) confirmar();
        ConcluirEdicao();
    } catch (...) {
        if (gravada) {
            // The rows are committed: the cache must show them whatever failed after.
            try {
                RecarregarCache();
            } catch (...) {
                // The reload failed too, perhaps for the same lost connection, so the committed
                // values are put into the cache by hand.
                for (auto it = gravados.constBegin(); it != gravados.constEnd(); ++it) FCache.insert(it.key(), it.value());
            }
        }
        CancelarEdicao();
        throw;
    }
}

TFalhaEnderecoEmpresa TPersistenciaConfiguracao::ValidarEndereco(const QString& unidadeFederativa, const QString& cidade) {
    TTrava trava(FMutex);
    TTransacao tx = FConexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto contar = [&tx](const QString& sql, BancoDados::TListaParametros parametros) {
        return tx.ConsultarValor(sql, parametros).ComoInteiro64() != 0;
    };
    // Both look-ups run in the same read transaction and pass the texts as parameters, so an
    // apostrophe in a city name needs no escaping.
    const auto falha = VerificarEnderecoEmpresa(
        unidadeFederativa, cidade,
        [&](const QString& uf) {
            return contar(QStringLiteral("select count(*) from TB_UF where UF = :UF"), {{QStringLiteral("UF"), uf}});
        },
        [&](const QString& uf, const QString& c) {
            return contar(QStringLiteral("select count(*) from TB_CIDADE where UF = :UF and DESCRICAO = :CIDADE"),
                          {{QStringLiteral("UF"), uf}, {QStringLiteral("CIDADE"), c}});
        });
    tx.Confirmar();
    return falha;
}

void TPersistenciaConfiguracao::LimparIni(const QString& arquivo, bool consumidoresLegadosRevisados) {
    TTrava trava(FMutex);
    if (FEdicao) throw EInvalidOpException(QStringLiteral("Conclua a edicao antes de limpar o INI"));
    // The decision to remove a key from the file rests on this cache, so it is refreshed to show
    // the rows stored now.
    RecarregarCache();
    LimparIniConfiguracao(arquivo, consumidoresLegadosRevisados, [this](const QString& id) { return FCache.contains(id); });
}

// The transaction is local to this call, so `leitura` must not keep a reference to it.
void TPersistenciaConfiguracao::ExecutarLeitura(const std::function<void(TTransacao&)>& leitura) {
    TTrava trava(FMutex);
    TTransacao tx = FConexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    leitura(tx);
    tx.Confirmar();
}

std::vector<TValorConfiguracaoPDV> TPersistenciaConfiguracao::LerGrupo(const QString& grupo) {
    TTrava trava(FMutex);
    // Goes to the repository instead of the cache, and holds the lock because it shares the
    // connection with the other operations.
    return FRepositorio.LerGrupo(grupo);
}

std::shared_ptr<TPersistenciaConfiguracao> PersistenciaConfiguracaoDe(const TConfigFile& configuracao) {
    // Gives null when the configuration has no store or one of another class, so the caller has to
    // test the result.
    return std::dynamic_pointer_cast<TPersistenciaConfiguracao>(configuracao.Persistencia());
}

} // namespace Kestro::PDV::Configuracao
