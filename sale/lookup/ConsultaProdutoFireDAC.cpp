/*
 * Looks products up on the local database in short read-only transactions, through statements that
 * stay prepared on a shared connection. A typed code is first matched against EANs, references and
 * IDs; those candidates decide whether the row is read through the procedure, read by ID, or
 * chosen by the operator between two transactions. The usual path is to start a transaction,
 * prepare on first use, bind, copy the rows out and confirm. Text the character set cannot hold
 * turns into an empty answer, while other database errors reach the caller. The description
 * suggestions share none of this state, as they open and drop a connection of their own.
 */
#include "sale/lookup/ConsultaProdutoFireDAC.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Comando.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Vendas {

using namespace BancoDados;

namespace {

// The typed code is compared as text of the widest code column, so that a
// long code cannot overflow a shorter column's parameter; the casts are on
// the parameter side, which leaves the columns' indexes usable.
const QString SqlCandidatos = QStringLiteral(
    "select E.ID_PRODUTO, 'E' as ORIGEM from TB_PRODUTO_EAN E "
    " where E.EAN = cast(:CODIGO as varchar(60)) "
    "union all select R.ID_PRODUTO, 'A' from TB_PRODUTO_REFERENCIA R "
    " where R.REFERENCIA = cast(:CODIGO as varchar(60)) "
    "union all select P.ID_PRODUTO, 'R' from TB_PRODUTO P "
    " where P.REFERENCIA = cast(:CODIGO as varchar(60)) "
    "union all select P.ID_PRODUTO, 'I' from TB_PRODUTO P where P.ID_PRODUTO = :ID "
    "order by 2, 1");

// Gives the multiplier stored with an EAN, which is why an EAN match is read by code: SqlPorID
// fixes MULTIPLICADOR at 1. LerProduto reads both results, so a column added to or renamed in one
// must change in the other.
const QString SqlPorCodigo = QStringLiteral("select * from PR_PRODUTO_CODIGO_CONS(:CODIGO)");

// The same columns, names and rules as PR_PRODUTO_CODIGO_CONS.
const QString SqlPorID = QStringLiteral(
    "select P.ID_PRODUTO, P.ATIVO, 1 as MULTIPLICADOR, P.DESCRICAO, P.DEPARTAMENTO, P.UNIDADE, P.VL_UNITARIO, "
    " case when P.ALIQUOTA_TIPO = 'S ' then 0 else coalesce(P.QT_ESTOQUE, 0) end as QT_ESTOQUE, "
    " P.ALIQUOTA_TIPO, P.ALIQUOTA_VALOR, P.TIPO_PRODUCAO, P.TIPO_ARREDONDAMENTO, P.BALANCA, P.PESADO, "
    " P.UTILIZA_3DECIMAIS, P.LOCALIZACAO, P.REFERENCIA, P.DT_VENC_PROMOCAO, "
    " case when exists (select 1 from TB_PRODUTO_GRADE G where G.ID_PRODUTO = P.ID_PRODUTO) then 1 else 0 end "
    "   as POSSUI_GRADE, "
    " P.ORIGEM, P.NCM, P.CFOP, P.CST, P.CSOSN, P.CEST, coalesce(P.PIS_CST, '07') as PIS_CST, P.PIS_BC, "
    " coalesce(P.PIS_ALIQ, 0) as PIS_ALIQ, coalesce(P.COFINS_CST, '07') as COFINS_CST, P.COFINS_BC, "
    " coalesce(P.COFINS_ALIQ, 0) as COFINS_ALIQ, P.IMPRIME_COZINHA, P.IMPRIME_COPA, P.CCLASSTRIB, P.ALIQ_CBS, "
    " P.ALIQ_IBSMUN, P.ALIQ_IBSUF "
    "from TB_PRODUTO P where P.ID_PRODUTO = :ID");

// EANCadastrado tests only Executar's result, never the selected value, so one constant row is
// enough.
const QString SqlEAN =
    QStringLiteral("select first 1 1 from TB_PRODUTO_EAN where EAN = cast(:EAN as varchar(60))");

const QString SqlPesquisa = QStringLiteral("select * from PR_PRODUTO_CONS(:DESCRICAO)");

// GradeProduto reads these columns by position, so their order is part of the contract; a null
// stock arrives as 0.
const QString SqlGrade = QStringLiteral(
    "select ID_GRADE, ID_PRODUTO, COR, TAMANHO, coalesce(QT_ESTOQUE, 0) as QT_ESTOQUE from TB_PRODUTO_GRADE "
    "where ID_PRODUTO = :ID order by ID_GRADE");

// STARTING WITH takes the text literally and, unlike LIKE over a parameter,
// lets the engine use the index on UPPER(DESCRICAO).
const QString SqlSugestoes = QStringLiteral(
    "select ID_PRODUTO, DESCRICAO, VL_UNITARIO from TB_PRODUTO "
    "where ATIVO = 'S' and upper(DESCRICAO) starting with upper(cast(:TEXTO as varchar(120))) "
    "order by upper(DESCRICAO), ID_PRODUTO");

// The widest code column (references); a longer code matches nothing.
constexpr qsizetype TamanhoMaximoCodigo = 60;

// A typed text the database's character set cannot hold (an emoji, CJK
// text) is in no row: the search finds nothing instead of failing.
template <typename F>
auto SemLinhaForaDoConjunto(F&& busca) -> decltype(busca()) {
    // The whole of `busca` runs inside the try, so a transaction it opened is destroyed by the
    // unwinding before the empty answer is returned.
    try {
        return busca();
    } catch (const EBancoDados& e) {
        // Other failures must go on to the caller; swallowed here, a lost connection would look
        // like a product that does not exist.
        if (!e.TextoForaDoConjunto()) throw;
        // The braces take the return type of `busca`: an empty list, an empty optional, or false.
        return {};
    }
}

// Copies the current row by column name, so the two product queries may order their columns
// differently but must both supply every name read here.
TProdutoCadastro LerProduto(const TRegistro& r) {
    TProdutoCadastro p;
    p.IDProduto = r.Inteiro("ID_PRODUTO");
    p.Ativo = r.Texto("ATIVO");
    // A null multiplier becomes 1, the value SqlPorID also gives; a package EAN stored with 6
    // keeps its 6.
    p.Multiplicador = r.Nulo("MULTIPLICADOR") ? 1 : r.Inteiro("MULTIPLICADOR");
    p.Descricao = r.Texto("DESCRICAO");
    p.Departamento = r.Texto("DEPARTAMENTO");
    p.Unidade = r.Texto("UNIDADE");
    p.ValorUnitario = r.Moeda("VL_UNITARIO");
    p.Estoque = r.Moeda("QT_ESTOQUE");
    p.AliquotaTipo = r.Texto("ALIQUOTA_TIPO");
    p.AliquotaValor = r.Moeda("ALIQUOTA_VALOR");
    p.TipoProducao = r.Texto("TIPO_PRODUCAO");
    p.TipoArredondamento = r.Texto("TIPO_ARREDONDAMENTO");
    p.Balanca = r.Texto("BALANCA");
    p.Pesado = r.Texto("PESADO");
    p.Utiliza3Decimais = r.Texto("UTILIZA_3DECIMAIS");
    p.Localizacao = r.Texto("LOCALIZACAO");
    p.Referencia = r.Texto("REFERENCIA");
    p.VencimentoPromocao = r.Data("DT_VENC_PROMOCAO");
    p.PossuiGrade = r.Inteiro("POSSUI_GRADE");
    p.Origem = r.Inteiro("ORIGEM");
    p.NCM = r.Texto("NCM");
    p.CFOP = r.Inteiro("CFOP");
    p.CST = r.Texto("CST");
    p.CSOSN = r.Texto("CSOSN");
    p.CEST = r.Texto("CEST");
    p.PISCST = r.Texto("PIS_CST");
    p.PISBase = r.Moeda("PIS_BC");
    p.PISAliquota = r.Moeda("PIS_ALIQ");
    p.COFINSCST = r.Texto("COFINS_CST");
    p.COFINSBase = r.Moeda("COFINS_BC");
    p.COFINSAliquota = r.Moeda("COFINS_ALIQ");
    p.ImprimeCozinha = r.Texto("IMPRIME_COZINHA");
    p.ImprimeCopa = r.Texto("IMPRIME_COPA");
    p.ClassificacaoTributaria = r.Texto("CCLASSTRIB");
    p.AliquotaCBS = r.Moeda("ALIQ_CBS");
    p.AliquotaIBSMunicipal = r.Moeda("ALIQ_IBSMUN");
    p.AliquotaIBSUF = r.Moeda("ALIQ_IBSUF");
    return p;
}

} // namespace

// Conexao is declared before the statements, so it is released after them when this is destroyed.
struct TConsultaProdutoFireDAC::TImpl {
    std::shared_ptr<TConexao> Conexao;
    TComando Candidatos, PorCodigo, PorID, EAN, Pesquisa, Grade;

    // Prepared on first use and kept for the connection's life.
    TComando& Preparado(TComando& comando, const QString& sql) {
        // The command is replaced in place and `sql` is used only while it is unprepared, so each
        // command must be passed with the same text every time.
        if (!comando.Preparado()) {
            // PrepararLeitura comes here without starting a transaction first, so the connection
            // may still be closed.
            if (!Conexao->Aberta()) Conexao->Abrir();
            comando = TComando(*Conexao, sql);
        }
        return comando;
    }
    // The caller owns the returned transaction and confirms it once its rows are copied out.
    TTransacao Leitura() {
        if (!Conexao->Aberta()) Conexao->Abrir();
        return Conexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    }

    // Expects the parameters already bound and reads one row at most: if a query gives several,
    // its own order decides which product is returned.
    std::optional<TProdutoCadastro> Produto(TComando& comando, TTransacao& tx) {
        TResultado r = comando.Abrir(tx);
        if (!r.Proximo()) return std::nullopt;
        TProdutoCadastro p = LerProduto(r);
        // The row is already copied into `p`, so the result can close here, ahead of the caller's
        // Confirmar.
        r.Fechar();
        return p;
    }
    std::optional<TProdutoCadastro> PorCodigoEm(TTransacao& tx, const QString& codigo) {
        // Tested before anything is prepared or bound: 60 characters go through, 61 give nothing.
        if (codigo.size() > TamanhoMaximoCodigo) return std::nullopt;
        TComando& c = Preparado(PorCodigo, SqlPorCodigo);
        c.Definir(QStringLiteral("CODIGO"), codigo);
        return Produto(c, tx);
    }
    std::optional<TProdutoCadastro> PorIDEm(TTransacao& tx, int32_t id) {
        TComando& c = Preparado(PorID, SqlPorID);
        c.Definir(QStringLiteral("ID"), id);
        return Produto(c, tx);
    }
    // One product can appear twice: `union all` keeps its EAN match and its reference match as
    // separate candidates, and nothing here merges them.
    QList<TCandidatoCodigoProduto> CandidatosEm(TTransacao& tx, const QString& codigo, int32_t id) {
        if (codigo.size() > TamanhoMaximoCodigo) return {};
        TComando& c = Preparado(Candidatos, SqlCandidatos);
        c.Definir(QStringLiteral("CODIGO"), codigo);
        c.Definir(QStringLiteral("ID"), id);
        QList<TCandidatoCodigoProduto> lista;
        TResultado r = c.Abrir(tx);
        while (r.Proximo()) lista.append({QString::number(r.Inteiro(0)), r.Texto(1) == u"E"});
        return lista;
    }
    // Relies on PesquisarProdutos having already turned away blank text and text over 255
    // characters.
    QList<TLinhaBuscaProduto> Pesquisar(const QString& texto);
};

TConsultaProdutoFireDAC::TConsultaProdutoFireDAC(std::shared_ptr<TConexao> conexao) : F(std::make_unique<TImpl>()) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    // The connection is only stored; if closed, it opens at the first transaction or preparation.
    F->Conexao = std::move(conexao);
}

// Defaulted here, where TImpl is complete, because unique_ptr cannot delete a type that is only
// declared, as it is in the header.
TConsultaProdutoFireDAC::~TConsultaProdutoFireDAC() = default;

QList<TCandidatoCodigoProduto> TConsultaProdutoFireDAC::ConsultarCandidatosCodigo(const QString& codigo,
                                                                                 int32_t id) {
    return SemLinhaForaDoConjunto([&] {
        TTransacao tx = F->Leitura();
        QList<TCandidatoCodigoProduto> lista = F->CandidatosEm(tx, codigo, id);
        tx.Confirmar();
        return lista;
    });
}

// When several products hold the code, the procedure's first row is taken without a question;
// AbrirProdutoDigitado is the path that asks.
std::optional<TProdutoCadastro> TConsultaProdutoFireDAC::AbrirProdutoPorCodigo(const QString& codigo) {
    return SemLinhaForaDoConjunto([&] {
        TTransacao tx = F->Leitura();
        auto p = F->PorCodigoEm(tx, codigo);
        tx.Confirmar();
        return p;
    });
}

// Needs no transaction, and a second call finds the four statements prepared and does nothing. The
// F3 search and grid statements wait for their first use, as a typed code does not need them.
void TConsultaProdutoFireDAC::PrepararLeitura() {
    (void)F->Preparado(F->Candidatos, SqlCandidatos);
    (void)F->Preparado(F->PorCodigo, SqlPorCodigo);
    (void)F->Preparado(F->PorID, SqlPorID);
    (void)F->Preparado(F->EAN, SqlEAN);
}

// An integer key has no text to convert, so no character-set guard is needed.
std::optional<TProdutoCadastro> TConsultaProdutoFireDAC::AbrirProdutoPorID(int32_t id) {
    TTransacao tx = F->Leitura();
    auto p = F->PorIDEm(tx, id);
    tx.Confirmar();
    return p;
}

std::optional<TProdutoCadastro> TConsultaProdutoFireDAC::AbrirProdutoDigitado(const QString& codigo,
                                                                              const TEscolherProdutoCodigo& escolher,
                                                                              bool& cancelado) {
    // Cleared before anything can fail, so that a true left from an earlier call is not taken for
    // a cancelled choice.
    cancelado = false;
    TTransacao tx = F->Leitura();
    // Only this step is guarded: unsuitable text gives an empty list and the same transaction goes
    // on to its Confirmar. The later read by code uses text that has already passed here.
    const QList<TCandidatoCodigoProduto> candidatos =
        SemLinhaForaDoConjunto([&] { return F->CandidatosEm(tx, codigo, NumeroSeInteiro(codigo)); });
    int32_t id = 0;
    int resultado = ClassificarCandidatos(candidatos, id);
    if (resultado == rcAmbiguo) {
        // The operator chooses outside any transaction.
        tx.Confirmar();
        // The lambda hands back the list already read, since no transaction is open while the
        // operator decides.
        resultado = ResolverCandidatosCodigo(
            codigo, [&](const QString&, int32_t) { return candidatos; }, escolher, cancelado, id);
        // The first transaction has ended, so the row needs a new one; it is opened after a
        // cancelled choice too, because the Confirmar below runs on every path. A product deleted
        // while the operator was deciding gives no row.
        tx = F->Leitura();
    }
    // An EAN goes by code to bring its multiplier, anything else by ID with multiplier 1. Not
    // found and cancelled match neither branch and leave `p` empty.
    std::optional<TProdutoCadastro> p;
    if (resultado == rcPorEAN)
        p = F->PorCodigoEm(tx, codigo);
    else if (resultado == rcPorID)
        p = F->PorIDEm(tx, id);
    tx.Confirmar();
    return p;
}

// A missing product and one priced at 0 look the same here, and the multiplier is not applied: a
// package EAN gives the row's VL_UNITARIO.
Currency TConsultaProdutoFireDAC::PrecoProdutoPorCodigo(const QString& codigo) {
    auto p = AbrirProdutoPorCodigo(codigo);
    return p ? p->ValorUnitario : Currency();
}

bool TConsultaProdutoFireDAC::EANCadastrado(const QString& ean) {
    if (ean.size() > TamanhoMaximoCodigo) return false;
    return SemLinhaForaDoConjunto([&] {
        TTransacao tx = F->Leitura();
        TComando& c = F->Preparado(F->EAN, SqlEAN);
        c.Definir(QStringLiteral("EAN"), ean);
        const bool existe = c.Executar(tx) > 0;
        tx.Confirmar();
        return existe;
    });
}

// Trimming serves only the emptiness test; the text is searched with its spaces.
QList<TLinhaBuscaProduto> TConsultaProdutoFireDAC::PesquisarProdutos(const QString& texto) {
    // The procedure takes 255 characters; nothing longer can match a code or a description.
    if (texto.trimmed().isEmpty() || texto.size() > 255) return {};
    return SemLinhaForaDoConjunto([&] { return F->Pesquisar(texto); });
}

QList<TLinhaBuscaProduto> TConsultaProdutoFireDAC::TImpl::Pesquisar(const QString& texto) {
    QList<TLinhaBuscaProduto> linhas;
    TTransacao tx = Leitura();
    TComando& c = Preparado(Pesquisa, SqlPesquisa);
    c.Definir(QStringLiteral("DESCRICAO"), texto);
    TResultado r = c.Abrir(tx);
    while (r.Proximo()) {
        TLinhaBuscaProduto l;
        l.IDProduto = r.Inteiro("ID_PRODUTO");
        l.Descricao = r.Texto("DESCRICAO");
        l.Estoque = r.Moeda("QT_ESTOQUE");
        l.Unidade = r.Texto("UNIDADE");
        l.ValorUnitario = r.Moeda("VL_UNITARIO");
        l.AliquotaTipo = r.Texto("ALIQUOTA_TIPO");
        l.AliquotaValor = r.Moeda("ALIQUOTA_VALOR");
        l.TipoProducao = r.Texto("TIPO_PRODUCAO");
        l.TipoArredondamento = r.Texto("TIPO_ARREDONDAMENTO");
        // Inactive products are kept, and this flag lets the caller filter them.
        l.Ativo = r.Texto("ATIVO");
        l.Referencia = r.Texto("REFERENCIA");
        linhas.append(l);
    }
    tx.Confirmar();
    return linhas;
}

QList<TGradeProduto> TConsultaProdutoFireDAC::GradeProduto(int32_t idProduto) {
    QList<TGradeProduto> linhas;
    TTransacao tx = F->Leitura();
    TComando& c = F->Preparado(F->Grade, SqlGrade);
    c.Definir(QStringLiteral("ID"), idProduto);
    TResultado r = c.Abrir(tx);
    while (r.Proximo())
        linhas.append({r.Inteiro64(0), r.Inteiro(1), r.Texto(2), r.Texto(3), r.Moeda(4)});
    tx.Confirmar();
    return linhas;
}

// Database, server and port are gathered first and joined after the loop, because the items may
// come in any order. A repeated name keeps its last value.
TParametrosConexao ParametrosConexaoDeLista(const QStringList& parametros) {
    TParametrosConexao p;
    QString banco, servidor, porta;
    for (const QString& item : parametros) {
        const qsizetype igual = item.indexOf(u'=');
        // Items without "=" or with nothing before it are skipped. Only the first "=" splits, so
        // the value in "Password=a=b" is "a=b".
        if (igual <= 0) continue;
        const QString nome = item.left(igual).trimmed().toUpper();
        const QString valor = item.mid(igual + 1);
        // Password, user and role keep their spaces, which may be part of the value; the other
        // values are trimmed.
        if (nome == u"DATABASE") banco = valor.trimmed();
        else if (nome == u"SERVER") servidor = valor.trimmed();
        else if (nome == u"PORT") porta = valor.trimmed();
        else if (nome == u"USER_NAME") p.Usuario = valor;
        else if (nome == u"PASSWORD") p.Senha = valor;
        else if (nome == u"ROLENAME") p.Papel = valor;
        else if (nome == u"CHARACTERSET") p.ConjuntoCaracteres = valor.trimmed();
    }
    // A server without a database leaves Banco unset, since there is nothing to join it to.
    if (!banco.isEmpty())
        p.Banco = servidor.isEmpty() ? banco
                                     : TParametrosConexao::TextoBanco(servidor, porta.isEmpty() ? 3050 : porta.toInt(),
                                                                      banco);
    return p;
}

QList<TProdutoSugestaoDigitacao> BuscarSugestoesDescricao(const TParametrosConexao& parametros, const QString& texto) {
    // Opened outside the guarded search, so a connection failure is raised, not answered with an
    // empty list; it also outlives the transaction and result created inside.
    TConexao conexao(parametros);
    conexao.Abrir();
    return SemLinhaForaDoConjunto([&] {
        QList<TProdutoSugestaoDigitacao> linhas;
        TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
        TResultado r = tx.Consultar(SqlSugestoes, {{QStringLiteral("TEXTO"), texto}});
        while (r.Proximo())
            linhas.append({r.Inteiro(0), r.Texto(1).trimmed(), r.Moeda(2)});
        tx.Confirmar();
        return linhas;
    });
}

} // namespace Kestro::PDV::Vendas
