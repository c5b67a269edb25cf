/*
 * Reads, validates and writes the service and delivery parameters, and keeps the list of products
 * exempt from service. The parameters travel as texts: the texts loaded are kept by the caller and
 * compared with those typed, and only differences are parsed and written. The exemptions work in a
 * similar way, with an edited list beside the loaded one and the difference sent to the database
 * by Aplicar. Neither part commits, so the caller confirms the list only once its transaction has
 * succeeded.
 */
#include "composition/settings/ParametrosPedidos.h"

#include <algorithm>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

namespace {

// "12,50": the stored number as the operator types it.
QString TextoBrasileiro(const BancoDados::TValor& v) {
    // A null stays an empty text, distinct from a stored zero, which becomes "0,00".
    if (v.Nulo()) return {};
    const auto c = Currency::FromString(v.ComoTexto());
    if (!c) return v.ComoTexto();
    const int64_t centavos = c->ToScaled(2);
    // The sign is handled apart from the digits because integer division would lose it: -50 cents
    // divided by 100 is 0, yet the text must be "-0,50". The remainder is padded to two digits, so
    // 1205 cents gives "12,05".
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    return QStringLiteral("%1%2,%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(absoluto / 100)
        .arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

// A money text with at most two decimals within the bounds; empty gives 0.
Currency Valor(const QString& texto, Currency maximo, const QString& mensagem) {
    if (texto.isEmpty()) return {};
    const auto v = Currency::FromString(texto);
    // Raw counts ten-thousandths, so a remainder of 100 reveals a third or fourth decimal: 12,34
    // is 123400 and passes, 12,345 is 123450 and is refused. The maximum itself is allowed.
    if (!v || v->IsNegative() || *v > maximo || v->Raw() % 100 != 0) throw EArgumentException(mensagem);
    return *v;
}

} // namespace

TParametrosPedidosTexto LerParametrosPedidos(BancoDados::TTransacao& tx) {
    const auto r = tx.ConsultarRegistro(QStringLiteral(
        "SELECT REST_COD_SERV_GARCOM, REST_PERC_SERV_GARCOM, VL_TAXA_SERV_DEF\r\nFROM TB_ECF_PARAMETRO\r\n"
        "WHERE ID_PARAMETRO = 1"));
    // A missing row looks the same as three null columns here; the difference only surfaces on
    // writing, which raises.
    if (!r) return {};
    return {r->Nulo(0) ? QString() : QString::number(r->Inteiro64(0)), TextoBrasileiro(r->Valor(1)),
            TextoBrasileiro(r->Valor(2))};
}

TParametrosPedidosValidados ValidarParametrosPedidos(const TParametrosPedidosTexto& atuais,
                                                     const TParametrosPedidosTexto& carregados,
                                                     const std::function<bool(int)>& produtoExiste) {
    TParametrosPedidosValidados r;
    const QString produto = atuais.Produto.trimmed(), percentual = atuais.Percentual.trimmed(),
                  taxa = atuais.Taxa.trimmed();
    // The comparison is between texts, not amounts: typing "12,5" over a loaded "12,50" counts as
    // a change and leads to a write of the same value.
    r.AlterouProduto = produto != carregados.Produto;
    r.AlterouPercentual = percentual != carregados.Percentual;
    r.AlterouTaxa = taxa != carregados.Taxa;
    // Product and percentage are validated as a pair, so changing one also parses the other.
    // Otherwise the cross-check below would see a zero for the untouched one.
    if (r.AlterouProduto || r.AlterouPercentual) {
        if (!produto.isEmpty()) {
            bool ok = false;
            r.Produto = produto.toInt(&ok);
            if (!ok || r.Produto < 0) throw EArgumentException(QStringLiteral("Informe um codigo de produto valido."));
        }
        r.Percentual = Valor(percentual, Currency::FromInt(100),
                             QStringLiteral("Informe um percentual de 0 a 100 com ate duas casas decimais."));
    }
    // The fee stands alone, with a limit of 99999999,99, the largest value that NUMERIC(10,2) is
    // meant to hold.
    if (r.AlterouTaxa)
        r.Taxa = Valor(taxa, Currency::FromScaled(9999999999, 2),
                       QStringLiteral("Informe uma taxa de entrega valida com ate duas casas decimais."));
    // Zero percent with no product passes and means no service charge. Ten percent with no product
    // is refused, and a product given with zero percent must still exist. An empty produtoExiste
    // refuses any product.
    if ((r.AlterouProduto || r.AlterouPercentual) && (!r.Percentual.IsZero() || r.Produto > 0) &&
        (r.Produto <= 0 || !produtoExiste || !produtoExiste(r.Produto)))
        throw EArgumentException(QStringLiteral("Selecione o produto usado para cobrar o servico."));
    return r;
}

void GravarParametrosPedidosBanco(BancoDados::TTransacao& tx, const TParametrosPedidosTexto& atuais,
                                  const TParametrosPedidosTexto& carregados) {
    // The existence check runs in the same transaction as the update, so both see the same data.
    const TParametrosPedidosValidados v = ValidarParametrosPedidos(atuais, carregados, [&tx](int produto) {
        return tx.ConsultarValor(QStringLiteral("SELECT COUNT(*) FROM TB_PRODUTO WHERE ID_PRODUTO = :P"),
                                 {{QStringLiteral("P"), produto}})
                   .ComoInteiro() == 1;
    });
    if (!v.Alterado()) return;
    // A default TValor stands for null, so clearing the product empties the column instead of
    // storing 0.
    const BancoDados::TValor produto = v.Produto > 0 ? BancoDados::TValor(v.Produto) : BancoDados::TValor();
    // One statement serves every combination: a flag of 0 makes the column keep its own value, so
    // the zeros left in unparsed fields are never stored. Product and percentage share the same
    // condition because they were validated together.
    const int64_t linhas = tx.Executar(
        QStringLiteral(
            "UPDATE TB_ECF_PARAMETRO SET "
            "REST_COD_SERV_GARCOM = CASE WHEN :FP = 1 THEN CAST(:P AS INTEGER) ELSE REST_COD_SERV_GARCOM END, "
            "REST_PERC_SERV_GARCOM = CASE WHEN :FR = 1 THEN CAST(:R AS NUMERIC(5,2)) ELSE REST_PERC_SERV_GARCOM END, "
            "VL_TAXA_SERV_DEF = CASE WHEN :FT = 1 THEN CAST(:T AS NUMERIC(10,2)) ELSE VL_TAXA_SERV_DEF END "
            "WHERE ID_PARAMETRO = 1"),
        {{QStringLiteral("FP"), v.AlterouProduto || v.AlterouPercentual ? 1 : 0},
         {QStringLiteral("P"), produto},
         {QStringLiteral("FR"), v.AlterouProduto || v.AlterouPercentual ? 1 : 0},
         {QStringLiteral("R"), v.Percentual},
         {QStringLiteral("FT"), v.AlterouTaxa ? 1 : 0},
         {QStringLiteral("T"), v.Taxa}});
    // Zero rows means that parameter row 1 does not exist; raising keeps the save from appearing
    // to succeed.
    if (linhas != 1) throw Kestro::Exception(QStringLiteral("Parametros de restaurante e delivery nao encontrados."));
}

void TExcecoesServico::Carregar(BancoDados::TTransacao& tx) {
    FCarregados.clear();
    // The inner join lists only exemptions whose product is still registered.
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("SELECT E.ID_PRODUTO, P.DESCRICAO FROM TB_SERVICO_GARCOM_EXCECAO E "
                                    "INNER JOIN TB_PRODUTO P ON P.ID_PRODUTO = E.ID_PRODUTO ORDER BY E.ID_PRODUTO"));
    while (r.Proximo())
        FCarregados.push_back({r.Inteiro(0), r.Texto(1)});
    // Both lists start equal, so nothing is pending after a load and earlier unsaved edits are
    // gone.
    FItens = FCarregados;
}

bool TExcecoesServico::Contem(int produto) const {
    return std::any_of(FItens.begin(), FItens.end(), [&](const TProdutoIsento& p) { return p.Produto == produto; });
}

bool TExcecoesServico::Adicionar(const TProdutoIsento& produto) {
    if (Contem(produto.Produto)) return false;
    FItens.push_back(produto);
    return true;
}

void TExcecoesServico::Remover(int produto) {
    std::erase_if(FItens, [&](const TProdutoIsento& p) { return p.Produto == produto; });
}

// Compares codes without regard to order. Equal sizes plus every loaded code present is enough,
// since Adicionar admits no duplicates. Removing product 3 and adding it again therefore leaves
// nothing to save.
bool TExcecoesServico::Alterada() const {
    if (FItens.size() != FCarregados.size()) return true;
    for (const TProdutoIsento& p : FCarregados)
        if (!Contem(p.Produto)) return true;
    return false;
}

void TExcecoesServico::Aplicar(BancoDados::TTransacao& tx) {
    if (!Alterada()) return;
    try {
        // Deletes what was loaded and is no longer listed, then inserts what is listed and was not
        // loaded. From 3 and 7 to 7 and 9, this deletes 3, inserts 9 and leaves 7 alone.
        for (const TProdutoIsento& p : FCarregados)
            if (!Contem(p.Produto))
                tx.Executar(QStringLiteral("DELETE FROM TB_SERVICO_GARCOM_EXCECAO WHERE ID_PRODUTO = :P"),
                            {{QStringLiteral("P"), p.Produto}});
        for (const TProdutoIsento& p : FItens)
            if (std::none_of(FCarregados.begin(), FCarregados.end(),
                             [&](const TProdutoIsento& c) { return c.Produto == p.Produto; }))
                tx.Executar(QStringLiteral("INSERT INTO TB_SERVICO_GARCOM_EXCECAO (ID_PRODUTO) VALUES (:P)"),
                            {{QStringLiteral("P"), p.Produto}});
    } catch (const std::exception& e) {
        // Neither list has been touched at this point, so the pending changes survive a failure
        // and can be applied again.
        throw Kestro::Exception(QStringLiteral("Falha ao gravar as excecoes de servico. ") + MensagemExcecao(e));
    }
}

// Makes the edited list the new baseline. Called before the commit, it would hide the changes from
// a later Aplicar if the transaction were rolled back.
void TExcecoesServico::Confirmar() { FCarregados = FItens; }

// Returns to the last loaded or confirmed list without touching the database.
void TExcecoesServico::Descartar() { FItens = FCarregados; }

} // namespace Kestro::PDV::Composicao
