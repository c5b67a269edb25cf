/*
 * Builds the select for a DAV or a pre-sale, runs it in a short read transaction and checks the
 * rows before they become an import document. The DAV_Abrir and PreVenda_Abrir variants just fill
 * a TFiltroOrigem, which AbrirCabecalhosOrigem turns into conditions and bound parameters;
 * Embrulhar rewords what fails on the way. LerDocumentoOrigem picks the connection, reads the
 * header and then the items, and hands both to LerDocumentoOrigemDados, which works on rows alone.
 * No changeable state is kept between calls: what a step needs comes in through its arguments.
 */
#include "sale/origens/OrigensComerciais.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include "foundation/database/Transacao.h"
#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

using BancoDados::TConexao;
using BancoDados::TRegistro;

// davTodos has no letter of its own and falls out to the empty text, so callers test for it before
// using the result as a filter. With no default label, a compiler can warn when a new situation is
// left out of the switch.
QString TextoSituacao(TDAVSituacao s) {
    switch (s) {
    case TDAVSituacao::davAberto: return QStringLiteral("A");
    case TDAVSituacao::davLiberado: return QStringLiteral("L");
    case TDAVSituacao::davFechado: return QStringLiteral("F");
    case TDAVSituacao::davCancelado: return QStringLiteral("C");
    case TDAVSituacao::davTodos: break;
    }
    return {};
}

// Here the way out of the switch is the cancelled letter, so prvCancelado and a value outside the
// enumeration both give "C".
QString TextoSituacao(TPreVendaSituacao s) {
    switch (s) {
    case TPreVendaSituacao::prvAberto: return QStringLiteral("A");
    case TPreVendaSituacao::prvFechado: return QStringLiteral("F");
    case TPreVendaSituacao::prvCancelado: break;
    }
    return QStringLiteral("C");
}

QString TipoOrigemConhecido(const QString& tipo) {
    // " dav " becomes "DAV"; the helpers below compare the result exactly, so they depend on this
    // form.
    const QString t = tipo.trimmed().toUpper();
    if (t == QLatin1String("DAV") || t == QLatin1String("PREVENDA")) return t;
    throw EArgumentException(QStringLiteral("Tipo de origem desconhecido"));
}

TTabelasOrigemRetaguarda TabelasOrigemRetaguarda(const QString& tipo) {
    if (tipo.trimmed().toUpper() != QLatin1String("PREVENDA"))
        throw EArgumentException(QStringLiteral("Tipo de origem desconhecido"));
    // The values follow the field order of the struct, as the initialisation is positional. The
    // last one is written for an items table aliased I, and a null PRVI_SITUACAO counts there as
    // not cancelled.
    return {QStringLiteral("TBPREVENDA"),  QStringLiteral("TBPREVENDAITEM"), QStringLiteral("PRV_"),
            QStringLiteral("PRVI_"),       QStringLiteral("IDPREVENDA"),     QStringLiteral("IDPREVENDAITEM"),
            QStringLiteral("coalesce(I.PRVI_SITUACAO,'N')='C'")};
}

namespace {

// Gives a pre-sale the header columns under common names, with constants or typed nulls where it
// stores nothing, such as ID_VENDEDOR 0. Totals are summed from the items that are not cancelled:
// 2 x 10.00 with 1.50 discount, plus a cancelled 1 x 5.00, gives VL_PRODUTOS 20.00, VL_DESCONTO
// 1.50 and VL_TOTAL 18.50. The coalesce around each sum yields 0 instead of null when no item
// counts. The left join keeps a pre-sale whose customer is not found; its CLIENTE_SITUACAO is then
// 'B'.
const QString& SqlCabecalhoPreVenda() {
    static const QString sql = QStringLiteral(
        "select D.PRV_IDPREVENDA as ID_PREVENDA, D.PRV_SITUACAO as SITUACAO, D.PRV_DTCADASTRO as DT_CADASTRO,"
        " cast(null as timestamp) as DT_FECHAMENTO, cast(null as timestamp) as DT_EXCLUSAO,"
        " 0 as ID_VENDEDOR, cast('' as varchar(80)) as VENDEDOR_NOME, D.PRV_IDCLIENTE as ID_CLIENTE,"
        " cast(case when C.CLI_SITUACAO = 'L' then 'L' else 'B' end as char(1)) as CLIENTE_SITUACAO,"
        " C.CLI_NOME as CLIENTE_NOME, C.CLI_CPFCNPJ as CLIENTE_CPF_CNPJ, C.CLI_ENDERECO as CLIENTE_ENDERECO,"
        " C.CLI_COMPLEMENTO as CLIENTE_COMPLEMENTO, C.CLI_BAIRRO as CLIENTE_BAIRRO, C.CLI_CIDADE as CLIENTE_CIDADE,"
        " C.CLI_UF as CLIENTE_UF, C.CLI_CEP as CLIENTE_CEP, C.CLI_FONE as CLIENTE_TELEFONE,"
        " 0 as ID_ECF, D.PRV_NUMCUPOM as COO_CUPOM, cast(null as integer) as COO_GERENCIAL,"
        " cast(null as integer) as CCF_CUPOM, 0 as CRO,"
        " cast('' as varchar(20)) as ECF_NUMERO_SERIE, cast('' as varchar(20)) as ECF_MF_ADICIONAL,"
        " cast('' as varchar(20)) as ECF_TIPO, cast('' as varchar(30)) as ECF_MARCA,"
        " cast('' as varchar(30)) as ECF_MODELO, cast('N' as char(1)) as IMPRESSO,"
        " (select cast(coalesce(sum(I.PRVI_VLRDESCONTO), 0) as numeric(18,2)) from TBPREVENDAITEM I"
        "   where I.PRVI_IDPREVENDA = D.PRV_IDPREVENDA and not (coalesce(I.PRVI_SITUACAO,'N')='C')) as VL_DESCONTO,"
        " (select cast(coalesce(sum(I.PRVI_VLRDESCONTO), 0) as numeric(18,2)) from TBPREVENDAITEM I"
        "   where I.PRVI_IDPREVENDA = D.PRV_IDPREVENDA and not (coalesce(I.PRVI_SITUACAO,'N')='C')) as VL_DESCONTOS,"
        " cast(0 as numeric(18,2)) as VL_ACRESCIMO,"
        " (select cast(coalesce(sum(I.PRVI_QUANTIDADE * I.PRVI_VLRUNITARIO - I.PRVI_VLRDESCONTO), 0) as numeric(18,2))"
        "   from TBPREVENDAITEM I"
        "   where I.PRVI_IDPREVENDA = D.PRV_IDPREVENDA and not (coalesce(I.PRVI_SITUACAO,'N')='C')) as VL_TOTAL,"
        " (select cast(coalesce(sum(I.PRVI_QUANTIDADE * I.PRVI_VLRUNITARIO), 0) as numeric(18,2))"
        "   from TBPREVENDAITEM I"
        "   where I.PRVI_IDPREVENDA = D.PRV_IDPREVENDA and not (coalesce(I.PRVI_SITUACAO,'N')='C')) as VL_PRODUTOS,"
        " cast(0 as numeric(18,2)) as VL_SERVICOS, cast('Orcamento' as varchar(30)) as TITULO,"
        " cast('' as varchar(300)) as OBSERVACOES, 0 as ALTERADO, 0 as ECF_ALTERADO"
        " from TBPREVENDA D left join VW_CLIENTE_CARGA_FULL C on C.CLI_CODCLIENTE = D.PRV_IDCLIENTE");
    return sql;
}

// Cancelled items stay in the rows with CANCELADO 'S', although the header totals leave them out.
// The rate and production columns are not part of this projection, so LerDocumentoOrigemDados
// reads them as absent. The left join keeps an item whose product is not found, with a null
// description and unit.
const QString& SqlItensPreVenda() {
    static const QString sql = QStringLiteral(
        "select I.PRVI_IDPREVENDA as ID_PREVENDA, I.PRVI_IDPREVENDAITEM as ID_ITEM, I.PRVI_IDPRODUTO as ID_PRODUTO,"
        " P.PROD_DESCRICAO as DESCRICAO, P.PROD_UNIDADE as UNIDADE, I.PRVI_QUANTIDADE as QUANTIDADE,"
        " I.PRVI_VLRUNITARIO as VL_UNITARIO, I.PRVI_VLRDESCONTO as VL_DESCONTO,"
        " cast(I.PRVI_QUANTIDADE * I.PRVI_VLRUNITARIO - I.PRVI_VLRDESCONTO as numeric(18,2)) as VL_TOTAL,"
        " cast(0 as numeric(18,4)) as VL_ACRESCIMO,"
        " cast(case when coalesce(I.PRVI_SITUACAO,'N')='C' then 'S' else 'N' end as char(1)) as CANCELADO"
        " from TBPREVENDAITEM I left join VW_PRODUTO_CARGA_FULL P on P.PROD_CODPRODUTO = I.PRVI_IDPRODUTO");
    return sql;
}

// Exact comparison: whatever is not "DAV" counts as a pre-sale, so the kind has to be validated
// and normalised first.
bool EhDAV(const QString& tipo) { return tipo == QLatin1String("DAV"); }

// The name is concatenated into SQL text, where a column cannot be a bound parameter; it therefore
// comes from these two literals and not from input.
QString ColunaId(const QString& tipo) { return EhDAV(tipo) ? QStringLiteral("ID_DAV") : QStringLiteral("ID_PREVENDA"); }

// Drops punctuation and spaces, so that "12345-678" becomes "12345678"; a text without digits
// gives an empty one.
QString Apenas(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (c.isDigit()) r += c;
    return r;
}

// The column's presence is tested before its value, because the two projections do not carry the
// same columns. An absent column and a null one both read as empty here, and Int and Moeda follow
// the same rule.
QString Txt(const TRegistro& r, const char* col) {
    const QString c = QString::fromLatin1(col);
    return r.TemColuna(c) && !r.Nulo(c) ? r.Texto(c) : QString();
}
// Absent or null reads as 0, which the identity checks further down rely on to refuse a row
// without a number.
int Int(const TRegistro& r, const char* col) {
    const QString c = QString::fromLatin1(col);
    return r.TemColuna(c) && !r.Nulo(c) ? r.Inteiro(c) : 0;
}
Currency Moeda(const TRegistro& r, const char* col) {
    const QString c = QString::fromLatin1(col);
    return r.TemColuna(c) && !r.Nulo(c) ? r.Moeda(c) : Currency();
}

} // namespace

// The text has no order and no closing semicolon, since the openers place it inside a subselect.
QString SQLCabecalhoOrigem(const QString& tipo) {
    return EhDAV(TipoOrigemConhecido(tipo)) ? QStringLiteral("select * from VW_DAV") : SqlCabecalhoPreVenda();
}

QString SQLItensOrigem(const QString& tipo) {
    return EhDAV(TipoOrigemConhecido(tipo)) ? QStringLiteral("select * from VW_DAV_ITEM") : SqlItensPreVenda();
}

namespace {

// Reads every row into the list before closing the result and confirming the transaction, so the
// caller works on the rows with no transaction left open. The names in par must match the :NAME
// markers in the SQL.
QList<TRegistro> LerTudo(TConexao& conexao, const QString& sql, const QList<std::pair<QString, BancoDados::TValor>>& par) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TComando cmd = tx.Preparar(sql);
    for (const auto& [nome, valor] : par) cmd.Definir(nome, valor);
    BancoDados::TResultado r = cmd.Abrir();
    QList<TRegistro> linhas;
    while (r.Proximo()) linhas.append(r.Registro());
    r.Fechar();
    tx.Confirmar();
    return linhas;
}

// Whatever class derived from Exception was raised, it leaves as EDatabaseError, so a caller can
// tell the cause only from the message. The kind must already be normalised, or a DAV would get
// the pre-sale wording.
QList<TRegistro> Embrulhar(const QString& tipo, const std::function<QList<TRegistro>()>& abrir) {
    try {
        return abrir();
    } catch (const Exception& e) {
        throw EDatabaseError(
            (EhDAV(tipo) ? QStringLiteral("Ocorreu o seguinte erro durante a abertura do DAV: %1")
                         : QStringLiteral("Ocorreu o seguinte erro durante a abertura da Pré-Venda: %1"))
                .arg(e.Mensagem()));
    }
}

} // namespace

QList<TRegistro> AbrirCabecalhosOrigem(TConexao& conexao, const QString& tipo, const TFiltroOrigem& filtro) {
    // Checked outside Embrulhar, so an unknown kind leaves as EArgumentException and not as an
    // opening error.
    const QString t = TipoOrigemConhecido(tipo);
    // The outer select lets the filters use column aliases and computed totals such as
    // VL_PRODUTOS, which a where inside the projection could not name. "where 1 = 1" lets each
    // optional filter start with " and " whichever others are present.
    QString sql = QStringLiteral("select * from (") + SQLCabecalhoOrigem(t) + QStringLiteral(") ORIGEM where 1 = 1");
    QList<std::pair<QString, BancoDados::TValor>> par;
    if (filtro.ID) {
        sql += QStringLiteral(" and ") + ColunaId(t) + QStringLiteral(" = :ID");
        par.append({QStringLiteral("ID"), *filtro.ID});
    }
    // Half-open range that takes in the whole last day: 01/03 to 05/03 becomes from 01/03 00:00 up
    // to but not including 06/03 00:00, so a DAV of 05/03 23:59 is listed. With just one of the
    // two dates set, no period is applied.
    if (filtro.Inicio && filtro.Fim) {
        sql += QStringLiteral(" and DT_CADASTRO >= :INICIO and DT_CADASTRO < :FIM");
        par.append({QStringLiteral("INICIO"), QDateTime(*filtro.Inicio, QTime(0, 0))});
        par.append({QStringLiteral("FIM"), QDateTime(filtro.Fim->addDays(1), QTime(0, 0))});
    }
    if (filtro.SomenteComProdutos) sql += QStringLiteral(" and VL_PRODUTOS > 0");
    if (filtro.Situacao) {
        sql += QStringLiteral(" and SITUACAO = :SITUACAO");
        par.append({QStringLiteral("SITUACAO"), *filtro.Situacao});
    }
    sql += QStringLiteral(" order by ") + ColunaId(t);
    return Embrulhar(t, [&] { return LerTudo(conexao, sql, par); });
}

// An id without items gives an empty list, not an error. The order by ID_ITEM carries through to
// the items of the import document.
QList<TRegistro> AbrirItensOrigem(TConexao& conexao, const QString& tipo, int id) {
    const QString t = TipoOrigemConhecido(tipo);
    const QString sql = QStringLiteral("select * from (") + SQLItensOrigem(t) + QStringLiteral(") ORIGEM where ") +
                        ColunaId(t) + QStringLiteral(" = :ID order by ID_ITEM");
    return Embrulhar(t, [&] { return LerTudo(conexao, sql, {{QStringLiteral("ID"), id}}); });
}

// Filters by number alone, whatever the situation; the import checks SITUACAO afterwards.
QList<TRegistro> DAV_Abrir(TConexao& local, int id) {
    TFiltroOrigem f;
    f.ID = id;
    return AbrirCabecalhosOrigem(local, QStringLiteral("DAV"), f);
}

// davTodos lists every DAV here too: comparing SITUACAO with an empty text
// would list nothing, which no caller can want.
QList<TRegistro> DAV_Abrir(TConexao& local, TDAVSituacao situacao) {
    TFiltroOrigem f;
    if (situacao != TDAVSituacao::davTodos) f.Situacao = TextoSituacao(situacao);
    return AbrirCabecalhosOrigem(local, QStringLiteral("DAV"), f);
}

// The one variant that also asks for VL_PRODUTOS above 0, so a DAV without product value appears
// in the other lists but not in this one.
QList<TRegistro> DAV_Abrir(TConexao& local, const QDate& inicio, const QDate& fim, TDAVSituacao situacao) {
    TFiltroOrigem f;
    f.Inicio = inicio;
    f.Fim = fim;
    f.SomenteComProdutos = true;
    if (situacao != TDAVSituacao::davTodos) f.Situacao = TextoSituacao(situacao);
    return AbrirCabecalhosOrigem(local, QStringLiteral("DAV"), f);
}

QList<TRegistro> PreVenda_Abrir(TConexao& retaguarda, int id) {
    TFiltroOrigem f;
    f.ID = id;
    return AbrirCabecalhosOrigem(retaguarda, QStringLiteral("PREVENDA"), f);
}

QList<TRegistro> PreVenda_Abrir(TConexao& retaguarda, TPreVendaSituacao situacao) {
    TFiltroOrigem f;
    f.Situacao = TextoSituacao(situacao);
    return AbrirCabecalhosOrigem(retaguarda, QStringLiteral("PREVENDA"), f);
}

// Without a situation every pre-sale of the period is listed, cancelled ones included, and no
// product value is required.
QList<TRegistro> PreVenda_Abrir(TConexao& retaguarda, const QDate& inicio, const QDate& fim,
                                std::optional<TPreVendaSituacao> situacao) {
    TFiltroOrigem f;
    f.Inicio = inicio;
    f.Fim = fim;
    if (situacao) f.Situacao = TextoSituacao(*situacao);
    return AbrirCabecalhosOrigem(retaguarda, QStringLiteral("PREVENDA"), f);
}

// The document is built in a local variable and returned at the end, so a refusal at any item
// leaves the caller with nothing half filled. The header is checked for kind, owner and situation
// before any item is looked at.
TDocumentoOrigemComercial LerDocumentoOrigemDados(const QString& tipoInformado, int id,
                                                  const std::optional<TRegistro>& cabecalho,
                                                  const QList<TRegistro>& itens,
                                                  const TEnriquecerItemLoteOrigem& enriquecer) {
    // Normalised here instead of through TipoOrigemConhecido, so that a bad kind is refused as
    // EVenda like the other import refusals.
    const QString tipo = tipoInformado.trimmed().toUpper();
    if ((tipo != QLatin1String("DAV") && tipo != QLatin1String("PREVENDA")) || id < 1)
        throw EVenda(QStringLiteral("Origem de importacao invalida"));
    if (!cabecalho || cabecalho->Vazio())
        throw EVenda(QStringLiteral("Confirme os dados da origem antes de importar"));
    // Kept in a local because Int takes a raw pointer into it; the bytes must outlive each use in
    // the loop below.
    const QByteArray colId = ColunaId(tipo).toLatin1();
    const TRegistro& c = *cabecalho;
    // A header without the id column reads as 0 and fails here too, since id is at least 1.
    if (Int(c, colId.constData()) != id) throw EVenda(QStringLiteral("Cabecalho pertence a outra origem"));
    const QString situacao = Txt(c, "SITUACAO").trimmed();
    // A DAV may be imported while open or released, a pre-sale just while open; "F" and "C" are
    // refused for both.
    const bool situacaoOk = EhDAV(tipo) ? (situacao == QLatin1String("A") || situacao == QLatin1String("L"))
                                        : situacao == QLatin1String("A");
    if (!situacaoOk) throw EVenda(QStringLiteral("Situacao da origem nao permite importacao"));

    TDocumentoOrigemComercial doc;
    doc.Tipo = tipo;
    doc.ID = id;
    doc.Vendedor = Int(c, "ID_VENDEDOR");
    doc.Consumidor.IDCliente = Int(c, "ID_CLIENTE");
    doc.Consumidor.Nome = Txt(c, "CLIENTE_NOME");
    doc.Consumidor.Documento = Apenas(Txt(c, "CLIENTE_CPF_CNPJ"));
    doc.Consumidor.Telefone = Apenas(Txt(c, "CLIENTE_TELEFONE"));
    doc.Consumidor.Endereco = Txt(c, "CLIENTE_ENDERECO");
    doc.Consumidor.Complemento = Txt(c, "CLIENTE_COMPLEMENTO");
    doc.Consumidor.Bairro = Txt(c, "CLIENTE_BAIRRO");
    doc.Consumidor.Cidade = Txt(c, "CLIENTE_CIDADE");
    doc.Consumidor.UF = Txt(c, "CLIENTE_UF");
    doc.Consumidor.CEP = Apenas(Txt(c, "CLIENTE_CEP"));

    QSet<QString> vistos;
    for (const TRegistro& r : itens) {
        if (Int(r, colId.constData()) != id) throw EVenda(QStringLiteral("Itens misturam origens diferentes"));
        const int idItem = Int(r, "ID_ITEM");
        if (idItem < 1) throw EVenda(QStringLiteral("Item de origem sem identidade"));
        TItemVenda item;
        // Item 3 of DAV 12 becomes "DAV:12:3". Kind and number are part of the key, so equal item
        // numbers from different origins do not collide within one sale.
        item.ID = tipo + u':' + QString::number(id) + u':' + QString::number(idItem);
        if (vistos.contains(item.ID)) throw EVenda(QStringLiteral("Item de origem repetido"));
        vistos.insert(item.ID);
        item.IDProduto = Int(r, "ID_PRODUTO");
        item.Codigo = QString::number(item.IDProduto);
        item.Descricao = Txt(r, "DESCRICAO");
        item.Unidade = Txt(r, "UNIDADE");
        item.Quantidade = Moeda(r, "QUANTIDADE");
        item.Unitario = Moeda(r, "VL_UNITARIO");
        item.Desconto = Moeda(r, "VL_DESCONTO");
        item.Acrescimo = Moeda(r, "VL_ACRESCIMO");
        // Cancelled items are kept in the document with the flag set, not skipped.
        item.Cancelado = Txt(r, "CANCELADO").trimmed() == QLatin1String("S");
        item.AliquotaTipo = Txt(r, "ALIQUOTA_TIPO");
        item.AliquotaIndice = Int(r, "ALIQUOTA_INDICE");
        item.AliquotaValor = Moeda(r, "ALIQUOTA_VALOR");
        item.Arredondamento = QStringLiteral("A");
        item.Producao = Txt(r, "TIPO_PRODUCAO");
        // A single service item refuses the whole origin, not just that item.
        if (AliquotaDeServico(item.AliquotaTipo))
            throw EVenda(QStringLiteral("Origem possui servico; NFC-e exige mercadorias"));
        // enriquecer receives the item by reference and may complete the other fields, such as
        // rate or description. Comparing with this copy makes sure the sale carries the product,
        // quantity and prices agreed in the origin: a unit price changed from 10.00 to 9.99 stops
        // the import.
        const TItemVenda antes = item;
        if (enriquecer) enriquecer(item);
        if (item.ID != antes.ID || item.IDProduto != antes.IDProduto || item.Quantidade != antes.Quantidade ||
            item.Unitario != antes.Unitario || item.Desconto != antes.Desconto || item.Acrescimo != antes.Acrescimo ||
            item.Cancelado != antes.Cancelado)
            throw EVenda(QStringLiteral("Preparo fiscal/grade alterou identidade ou valores da origem"));
        // Runs after enriquecer, so it judges the item as it enters the document.
        item.ValidarGrade();
        doc.Itens.append(item);
    }
    if (doc.Itens.isEmpty()) throw EVenda(QStringLiteral("Origem sem itens para importar"));
    return doc;
}

TDocumentoOrigemComercial LerDocumentoOrigem(TConexao& local, const std::function<TConexao&()>& retaguarda,
                                             const QString& tipoInformado, int id,
                                             const TEnriquecerItemLoteOrigem& enriquecer) {
    const QString tipo = tipoInformado.trimmed().toUpper();
    // Refused before retaguarda() is called, so a bad kind does not open the back-office
    // connection.
    if (tipo != QLatin1String("DAV") && tipo != QLatin1String("PREVENDA"))
        throw EVenda(QStringLiteral("Origem de importacao invalida"));
    TConexao& conexao = EhDAV(tipo) ? local : retaguarda();
    const QList<TRegistro> cab = EhDAV(tipo) ? DAV_Abrir(conexao, id) : PreVenda_Abrir(conexao, id);
    // Tested before cab.first() below, which requires a non-empty list.
    if (cab.isEmpty())
        throw EVenda(EhDAV(tipo) ? QStringLiteral("DAV nao encontrado") : QStringLiteral("Pre-venda nao encontrada"));
    const QList<TRegistro> itens = AbrirItensOrigem(conexao, tipo, id);
    return LerDocumentoOrigemDados(tipo, id, cab.first(), itens, enriquecer);
}

// The product number is compared again because the row comes from the caller: a row left on
// another product would otherwise lend its rate and stock to this one.
TProdutoOrigemCheckout LerProdutoPedido(const std::optional<TRegistro>& produto, int idProduto) {
    if (!produto || produto->Vazio() || Int(*produto, "ID_PRODUTO") != idProduto)
        throw EVenda(QStringLiteral("O produto %1 do pedido não está na base local do PDV. Confira o cadastro na "
                                    "retaguarda, atualize a carga e retome a importação do mesmo pedido.")
                         .arg(idProduto));
    const TRegistro& r = *produto;
    TProdutoOrigemCheckout p;
    // Needs an explicit "N"; a null, empty or absent PESADO leaves the product as not sold by
    // unit.
    p.VendaPorUnidade = Txt(r, "PESADO").trimmed() == QLatin1String("N");
    p.AliquotaTipo = Txt(r, "ALIQUOTA_TIPO");
    p.AliquotaValor = Moeda(r, "ALIQUOTA_VALOR");
    p.Producao = Txt(r, "TIPO_PRODUCAO");
    p.Estoque = Moeda(r, "QT_ESTOQUE");
    p.PossuiGrade = Int(r, "POSSUI_GRADE") != 0;
    return p;
}

namespace {
// Day and month may have one digit, the year needs four: "5/3/2024" is 5 March 2024. The captures
// go to QDate in reverse, as it takes year, month, day. "31/02/2024" fits the pattern but is
// refused by isValid.
std::optional<QDate> DataBR(const QString& texto) {
    static const QRegularExpression formato(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = formato.match(texto.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid() || d < QDate(1899, 12, 31)) return std::nullopt;
    return d;
}
} // namespace

// Both dates are cleared first and set together at the end, so any code other than 0 leaves them
// null. The first problem found decides the code: an empty start gives 1 even when the end is also
// wrong. Equal dates are a valid one-day period, while 10/03/2024 to 09/03/2024 gives 5.
int ValidarPeriodoBusca(const QString& inicio, const QString& fim, QDate& dataInicio, QDate& dataFim) {
    dataInicio = QDate();
    dataFim = QDate();
    if (inicio.trimmed().isEmpty()) return 1;
    const auto di = DataBR(inicio);
    if (!di) return 2;
    if (fim.trimmed().isEmpty()) return 3;
    const auto df = DataBR(fim);
    if (!df) return 4;
    if (*df < *di) return 5;
    dataInicio = *di;
    dataFim = *df;
    return 0;
}

// clienteAtual carries the state between calls: the caller passes the same variable for each
// selected DAV and starts a new selection with it empty. After "Loja A", the text "LOJA A " is
// accepted and the stored spelling stays "Loja A".
void ValidarClienteDAVSelecionado(const QString& cliente, QString& clienteAtual) {
    const QString c = cliente.trimmed();
    if (c.isEmpty()) return;
    if (clienteAtual.isEmpty()) {
        clienteAtual = c;
        return;
    }
    if (c.compare(clienteAtual, Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Os DAV´s selecionados não são do mesmo cliente."));
}

} // namespace Kestro::PDV::Vendas
