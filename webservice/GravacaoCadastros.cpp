/*
 * Turns models received by the web service into rows of column names and values and writes them
 * with update-or-insert statements built from the columns the target table has. A service's
 * Atualizar does its checks and substitutions first, then enters EmTransacao, where it builds a
 * TComandoAtualizacao per table and runs Executar once per row. Values a service appends after the
 * model's own take precedence, which is how a parent's key or a fixed key is imposed on a row.
 * Insert counts are read after a statement's last row and before the commit, so they join the same
 * transaction.
 */
#include "webservice/GravacaoCadastros.h"

#include <algorithm>
#include <limits>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Comando.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "sale/ValidacaoEAN.h"

namespace Kestro::PDV::IntegracaoWS {

using BancoDados::TTransacao;
using BancoDados::TValor;

QString LimparTexto(const QString& texto) {
    QString t = SemCaracteresControle(texto);
    // One blank replaces each character and inner blanks are not merged: *A%B' ends as A B, while
    // A"&"B keeps three blanks. Trimming comes last so that blanks made at the edges go too.
    for (const QChar c : {QLatin1Char('\''), QLatin1Char('"'), QLatin1Char('%'), QLatin1Char('&'), QLatin1Char('*')})
        t.replace(c, QLatin1Char(' '));
    return t.trimmed();
}

int TamanhoLote(qint64 registros) {
    // Tested while still 64 bits wide; 2147483648 narrowed to int first would turn negative.
    if (registros < 0 || registros > std::numeric_limits<int32_t>::max())
        throw EGravacaoCadastro(QStringLiteral("Quantidade de registros fora do limite do lote"));
    return int(registros);
}

std::vector<TColunaDestino> LerColunasTabela(TTransacao& transacao, const QString& tabela) {
    std::vector<TColunaDestino> colunas;
    // The catalogue pads its names with blanks, hence the trim, and holds unquoted names in upper
    // case, hence toUpper. Computed columns are left out because the database refuses writes to
    // them.
    BancoDados::TResultado r = transacao.Consultar(
        QStringLiteral("select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH"
                       " from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                       " where rf.RDB$RELATION_NAME = :T and f.RDB$COMPUTED_BLR is null"
                       " order by rf.RDB$FIELD_POSITION"),
        {{QStringLiteral("T"), tabela.toUpper()}});
    while (r.Proximo()) {
        const int tipo = r.Nulo(1) ? 0 : r.Inteiro(1);
        const bool texto = tipo == 14 || tipo == 37; // CHAR, VARCHAR
        // The length is in characters, not bytes, so it can be compared with text length whatever
        // the column's character set.
        colunas.push_back({r.Texto(0).toUpper(), texto && !r.Nulo(2) ? r.Inteiro(2) : 0});
    }
    if (colunas.empty())
        throw EGravacaoCadastro(
            QStringLiteral("não foi possível obter a lista de campos da tabela \"%1\"").arg(tabela));
    return colunas;
}

TLimitesColunas TLimitesColunas::Ler(BancoDados::TConexao& conexao, const QStringList& tabelas) {
    TLimitesColunas l;
    TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    for (const QString& tabela : tabelas)
        for (const TColunaDestino& c : LerColunasTabela(tx, tabela))
            if (c.Tamanho > 0) l.FLimites.insert(tabela.toUpper() + u'.' + c.Nome, c.Tamanho);
    return l;
}

int TLimitesColunas::Limite(const QString& coluna, const QStringList& tabelas) const {
    int menor = 0;
    for (const QString& tabela : tabelas) {
        const int l = FLimites.value(tabela.toUpper() + u'.' + coluna.toUpper());
        // A lookup that finds nothing gives 0 and is skipped, so it can't pass for the smallest:
        // limits of 60, none and 40 give 40.
        if (l > 0 && (menor == 0 || l < menor)) menor = l;
    }
    return menor;
}

// Refuses where ValorParametro would cut. The text is measured as passed, before any cleaning, in
// UTF-16 units, so a character outside the basic plane counts as two.
void ExigirLimite(const QString& texto, int limite, const QString& campo) {
    if (limite <= 0 || texto.size() <= limite) return;
    throw EDadosRecusados(QStringLiteral("Dados recusados: o campo %1 aceita no maximo %2 caracteres (recebidos %3)")
                              .arg(campo)
                              .arg(limite)
                              .arg(texto.size()));
}

namespace {

TValor ValorParametro(const TValorCampo& valor, const TColunaDestino& coluna) {
    return std::visit(
        [&coluna](const auto& v) -> TValor {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                QString t = LimparTexto(v);
                // Cutting follows cleaning, so blanks trimmed from the edges use up no room. The
                // cut can expose a new trailing blank, removed next: ABCD EFG in a column of 5
                // becomes ABCD.
                if (coluna.Tamanho > 0 && t.size() > coluna.Tamanho) {
                    t.truncate(coluna.Tamanho);
                    while (!t.isEmpty() && t.back().isSpace())
                        t.chop(1);
                }
                return t.isEmpty() ? TValor() : TValor(t);
            } else {
                // Only text can become NULL here; a number 0 is stored as 0.
                return TValor(v);
            }
        },
        valor);
}

} // namespace

TComandoAtualizacao::TComandoAtualizacao(TTransacao& transacao, const QString& tabela, const QStringList& campos,
                                         const QString& matching, const QString& colunaChave) {
    QStringList desejados;
    for (const QString& c : campos)
        desejados << c.toUpper();
    QStringList parametros;
    for (const TColunaDestino& c : LerColunasTabela(transacao, tabela)) {
        // The loop follows the table's columns, so a field the table lacks is dropped silently and
        // a name repeated in campos still yields one column.
        if (!desejados.contains(c.Nome) || FNomes.contains(c.Nome)) continue;
        // The number is taken before the column is added, which keeps FParametros, FColunas and
        // FNomes aligned by index: the first column is P0.
        FParametros << QStringLiteral("P%1").arg(FColunas.size());
        parametros << QLatin1Char(':') + FParametros.back();
        FColunas.push_back(c);
        FNomes << c.Nome;
    }
    QStringList quoted;
    for (const QString& n : FNomes)
        quoted << BancoDados::IdentificadorSql(n);
    QString sql = QStringLiteral("UPDATE OR INSERT INTO %1 (%2) values (%3)")
                      .arg(BancoDados::IdentificadorSql(tabela), quoted.join(u','), parametros.join(u','));
    if (!matching.isEmpty()) sql += QStringLiteral(" MATCHING (%1)").arg(BancoDados::IdentificadorSql(matching));
    if (!colunaChave.isEmpty()) {
        sql += QStringLiteral(" RETURNING OLD.%1").arg(BancoDados::IdentificadorSql(colunaChave));
        FContarInclusoes = true;
    }
    FComando = transacao.Preparar(sql);
}

const QStringList& TComandoAtualizacao::Colunas() const { return FNomes; }

void TComandoAtualizacao::Executar(const TValoresLinha& valores) {
    // Rows of one statement come from one model: the positions found for the
    // first row serve the next ones while the names there still match.
    bool mapaValido = FMapa.size() == FColunas.size() && FTamanhoMapa == valores.size();
    // Columns mapped to -1 are not looked up again, so rows given to one command must carry the
    // same names in the same order. The comparison is exact, case included, which is why the row's
    // own spelling is kept in FNomesMapa.
    for (size_t i = 0; mapaValido && i < FColunas.size(); ++i)
        mapaValido = FMapa[i] < 0 || valores[size_t(FMapa[i])].first == FNomesMapa[i];
    if (!mapaValido) {
        FMapa.assign(FColunas.size(), -1);
        FNomesMapa.assign(FColunas.size(), QString());
        // The last value given for a column wins (a forced key after the model's own).
        for (size_t j = 0; j < valores.size(); ++j)
            for (size_t i = 0; i < FColunas.size(); ++i)
                if (valores[j].first.compare(FColunas[i].Nome, Qt::CaseInsensitive) == 0) {
                    FMapa[i] = int(j);
                    FNomesMapa[i] = valores[j].first;
                }
        FTamanhoMapa = valores.size();
    }
    // Each parameter is set on every run, if only to NULL, so nothing from the previous row
    // carries over.
    for (size_t i = 0; i < FColunas.size(); ++i)
        FComando.Definir(FParametros[i],
                         FMapa[i] < 0 ? TValor() : ValorParametro(valores[size_t(FMapa[i])].second, FColunas[i]));
    FComando.Executar();
    ++FLinhas;
    // An inserted row has no old version, so its OLD key comes back NULL; an updated row returns
    // the key it had.
    if (FContarInclusoes && FComando.Retorno().Nulo(0)) ++FInclusoes;
}

// ---- services ----

TBaseService::TBaseService(TDependenciasGravacao dependencias) : FDependencias(std::move(dependencias)) {}

TBaseService::~TBaseService() = default;

// The connection opens on first use and is kept for later calls on the same service. An exception
// from gravar skips Confirmar, so nothing of that call is committed.
void TBaseService::EmTransacao(const std::function<void(TTransacao&)>& gravar) {
    if (!FConexao) {
        if (!FDependencias.CriarConexao)
            throw EInvalidOpException(QStringLiteral("Conexao do servico de integracao nao configurada"));
        FConexao.emplace(FDependencias.CriarConexao());
    }
    TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::ComEspera(5));
    gravar(tx);
    tx.Confirmar();
}

void TBaseService::RegistrarInclusoes(TTransacao& transacao, const QString& tabela, int linhas) const {
    if (FDependencias.Controle) FDependencias.Controle->RegistrarInclusoes(transacao, tabela, linhas);
}

void TClienteService::Atualizar(const std::vector<TCliente>& clientes) {
    // No matching column is passed down, so rows are matched on the primary key. An empty list
    // returns before a connection is opened.
    AtualizarLista(QStringLiteral("TB_CLIENTE"), clientes);
}

void TFinalizadoraService::Atualizar(const std::vector<TFinalizadora>& finalizadoras) {
    AtualizarLista(QStringLiteral("TB_FINALIZADORA"), finalizadoras);
}

void TUnidadeService::Atualizar(const std::vector<TUnidade>& unidades) {
    AtualizarLista(QStringLiteral("TB_UNIDADE"), unidades);
}

void TUsuarioService::Atualizar(const std::vector<TUsuario>& usuarios) {
    std::vector<TUsuario> armazenados = usuarios;
    // The password as received, never cleaned or trimmed: those would change what the user types.
    for (TUsuario& u : armazenados)
        u.SENHA = u.SENHA.trimmed().isEmpty() ? FormaArmazenadaSemSenha() : FormaArmazenadaSenha(u.SENHA);
    AtualizarLista(QStringLiteral("TB_USUARIO"), armazenados);
}

void TContadorService::Atualizar(const TContador& contador) {
    AtualizarLinhaUnica(QStringLiteral("TB_CONTADOR"), QStringLiteral("ID_CONTADOR"), contador);
}

void TEmpresaService::Atualizar(const TEmpresa& empresa) {
    AtualizarLinhaUnica(QStringLiteral("TB_EMPRESA"), QStringLiteral("ID_EMPRESA"), empresa);
}

void TProdutoService::CadastrarItem(const TProduto& produto) {
    // A list of one gives the single product the same checks and transaction as a batch; it
    // outlives the call that receives its address.
    const std::vector<TProduto> lista{produto};
    Atualizar(&lista);
}

void TProdutoService::Atualizar(const std::vector<TProduto>* produtos) {
    if (!produtos) throw EGravacaoCadastro(QStringLiteral("Lista de produtos nao informada."));
    (void)TamanhoLote(qint64(produtos->size()));
    if (produtos->empty()) return;

    // Everything is checked before the first statement runs.
    std::vector<TValoresLinha> linhasEan;
    for (const TProduto& p : *produtos) {
        if (p.ID_PRODUTO < 1) throw EGravacaoCadastro(QStringLiteral("Produto sem identificacao valida."));
        for (const TProdutoEan& e : p.Eans) {
            Vendas::TDadosEANImportado dados;
            // A false answer skips just this code, while an exception from the rule abandons the
            // whole upload before a transaction starts.
            if (!Vendas::CriarEANImportado(e.EAN, p.ID_PRODUTO, e.UNIDADE, e.MULTIPLICADOR, dados)) continue;
            TValoresLinha v = ValoresModelo(e);
            // Appended after the model's values so that these win: the owner's identifier, and the
            // code and unit as the rule returned them. Product 42 with two codes, one lacking a
            // unit, yields one row carrying ID_PRODUTO 42.
            v.emplace_back(QStringLiteral("ID_PRODUTO"), p.ID_PRODUTO);
            v.emplace_back(QStringLiteral("EAN"), dados.Codigo);
            v.emplace_back(QStringLiteral("UNIDADE"), dados.Unidade);
            linhasEan.push_back(std::move(v));
        }
    }
    (void)TamanhoLote(qint64(linhasEan.size()));

    EmTransacao([&](TTransacao& tx) {
        TComandoAtualizacao produto(tx, QStringLiteral("TB_PRODUTO"), NomesCampos<TProduto>(), {},
                                    QStringLiteral("ID_PRODUTO"));
        for (const TProduto& p : *produtos)
            produto.Executar(ValoresModelo(p));
        if (!linhasEan.empty()) {
            QStringList campos = NomesCampos<TProdutoEan>();
            // Only names listed here become columns; without this one the identifier appended to
            // each row would be ignored.
            campos << QStringLiteral("ID_PRODUTO");
            TComandoAtualizacao ean(tx, QStringLiteral("TB_PRODUTO_EAN"), campos);
            for (const TValoresLinha& v : linhasEan)
                ean.Executar(v);
        }
        // Updates are not counted: three products of which one is new register 1.
        RegistrarInclusoes(tx, QStringLiteral("TB_PRODUTO"), produto.Inclusoes());
    });
}

void TDAVService::Atualizar(const TDAV& dav) {
    TDAV d = dav;
    // NOT NULL columns with CHECKs: an empty value takes the column's default.
    if (LimparTexto(d.SITUACAO).isEmpty()) d.SITUACAO = QStringLiteral("A");
    if (LimparTexto(d.IMPRESSO).isEmpty()) d.IMPRESSO = QStringLiteral("N");
    EmTransacao([&](TTransacao& tx) {
        TComandoAtualizacao cabecalho(tx, QStringLiteral("TB_DAV"), NomesCampos<TDAV>(), {}, QStringLiteral("ID_DAV"));
        cabecalho.Executar(ValoresModelo(d));
        int itensIncluidos = 0;
        if (!d.Itens.empty()) {
            QStringList campos = NomesCampos<TDAVItem>();
            campos << QStringLiteral("ID_DAV");
            // ID_DAV serves here only to tell new items from existing ones; rows are still matched
            // on the primary key. Nothing deletes, so items stored earlier and absent from this
            // upload stay.
            TComandoAtualizacao itens(tx, QStringLiteral("TB_DAV_ITEM"), campos, {}, QStringLiteral("ID_DAV"));
            for (const TDAVItem& i : d.Itens) {
                TValoresLinha v = ValoresModelo(i);
                v.emplace_back(QStringLiteral("ID_DAV"), d.ID_DAV);
                itens.Executar(v);
            }
            itensIncluidos = itens.Inclusoes();
        }
        RegistrarInclusoes(tx, QStringLiteral("TB_DAV"), cabecalho.Inclusoes());
        RegistrarInclusoes(tx, QStringLiteral("TB_DAV_ITEM"), itensIncluidos);
    });
}

void TPreVendaService::Atualizar(const TPreVenda& prevenda) {
    EmTransacao([&](TTransacao& tx) {
        TComandoAtualizacao cabecalho(tx, QStringLiteral("TB_PREVENDA"), NomesCampos<TPreVenda>());
        cabecalho.Executar(ValoresModelo(prevenda));
        // Leaves only the callback; EmTransacao still commits the header.
        if (prevenda.Itens.empty()) return;
        QStringList campos = NomesCampos<TPreVendaItem>();
        campos << QStringLiteral("ID_PREVENDA");
        TComandoAtualizacao itens(tx, QStringLiteral("TB_PREVENDA_ITEM"), campos);
        for (const TPreVendaItem& i : prevenda.Itens) {
            TValoresLinha v = ValoresModelo(i);
            v.emplace_back(QStringLiteral("ID_PREVENDA"), prevenda.ID_PREVENDA);
            itens.Executar(v);
        }
    });
}

} // namespace Kestro::PDV::IntegracaoWS
