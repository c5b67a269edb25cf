/*
 * Builds the two databases a back-office test works on and fills them with pre-sales, coupons and
 * products through plain SQL. FixtureRetaguarda opens the connections; the test then hands them to
 * the fillers, which keep no state of their own. Each filler and reader starts its own transaction
 * and confirms it before returning, so a row written by one is there for the next, on the same
 * connection or another. A pre-sale's header and items go in by separate calls, linked by the id
 * the test chose, while a coupon goes in whole with its children.
 */
#include "testsupport/backoffice/RetaguardaTeste.h"

#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::Teste {

// The scripts are read from the source tree, so PastaFontes must resolve: a test started outside
// CTest needs KESTRO_SOURCE_DIR in its environment.
TModeloBanco ModeloRetaguarda() {
    return ModeloDeScripts(QStringLiteral("retaguarda"), PastaFontes() + QStringLiteral("/testsupport/backoffice/SCRIPTS"));
}

// A cliente of 0 or less is stored as null, not as 0, so such a pre-sale points to no customer.
void InserirPreVenda(BancoDados::TConexao& c, int id, int cliente, const QString& situacao) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TBPREVENDA (PRV_IDPREVENDA, PRV_SITUACAO, PRV_DTCADASTRO, PRV_IDCLIENTE)"
                               " values (:ID, :S, current_timestamp, :C)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("S"), situacao},
                 {QStringLiteral("C"), cliente > 0 ? BancoDados::TValor(cliente) : BancoDados::TValor()}});
    tx.Confirmar();
}

// preVenda must be the id already given to InserirPreVenda. Quantity and price arrive as text and
// go through Currency::Parse, so the test's literals never pass through a double here; the
// discount is fixed at 0.
void InserirItemPreVenda(BancoDados::TConexao& c, int preVenda, int item, int produto, const QString& quantidade,
                         const QString& unitario, const QString& situacao) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("insert into TBPREVENDAITEM (PRVI_IDPREVENDAITEM, PRVI_IDPREVENDA, PRVI_IDPRODUTO,"
                               " PRVI_QUANTIDADE, PRVI_VLRUNITARIO, PRVI_VLRDESCONTO, PRVI_SITUACAO)"
                               " values (:I, :P, :PR, :Q, :U, 0, :S)"),
                {{QStringLiteral("I"), item},
                 {QStringLiteral("P"), preVenda},
                 {QStringLiteral("PR"), produto},
                 {QStringLiteral("Q"), Currency::Parse(quantidade)},
                 {QStringLiteral("U"), Currency::Parse(unitario)},
                 {QStringLiteral("S"), situacao}});
    tx.Confirmar();
}

// The value is trimmed so that a test can compare it with a bare "A" even if the column pads it
// with blanks.
QString SituacaoPreVenda(BancoDados::TConexao& c, int id) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const QString s = tx.ConsultarValor(QStringLiteral("select PRV_SITUACAO from TBPREVENDA where PRV_IDPREVENDA = :ID"),
                                        {{QStringLiteral("ID"), id}})
                          .ComoTexto()
                          .trimmed();
    tx.Confirmar();
    return s;
}

// Ecf and Emissao together tie the coupon to its items, grids, payments and instalments and are
// also how it is found again at the end. Emissao has no default, so the test sets it, with a
// different moment for each coupon of the same Ecf.
QString InserirCupomLocal(BancoDados::TConexao& c, const TCupomTeste& cupom) {
    using BancoDados::TValor;
    BancoDados::TTransacao tx = c.IniciarTransacao();
    // Chave alone decides whether the coupon is fiscal. When it is empty, number, series, key,
    // status, XML and protocol go in as null, whatever Status and Xml hold, so their defaults do
    // not make a coupon fiscal. With a key and the default Coo, the document gets number 456 and
    // series 1.
    const bool fiscal = !cupom.Chave.isEmpty();
    tx.Executar(
        QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, SITUACAO, CANCELADO, ID_CLIENTE, VL_TOTAL, "
                       "DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_STATUS, DFE_XML, DFE_PROTOCOLO) "
                       "values (:ECF, :E, :COO, :S, :C, :CLI, 10, 65, :NUM, :SERIE, :CHAVE, :STATUS, :XML, :PROT)"),
        {{QStringLiteral("ECF"), cupom.Ecf},
         {QStringLiteral("E"), cupom.Emissao},
         {QStringLiteral("COO"), cupom.Coo},
         {QStringLiteral("S"), cupom.Situacao},
         {QStringLiteral("C"), cupom.Cancelado ? "S" : "N"},
         {QStringLiteral("CLI"), cupom.Cliente > 0 ? TValor(cupom.Cliente) : TValor()},
         {QStringLiteral("NUM"), fiscal ? TValor(cupom.Coo) : TValor()},
         {QStringLiteral("SERIE"), fiscal ? TValor(1) : TValor()},
         {QStringLiteral("CHAVE"), fiscal ? TValor(cupom.Chave) : TValor()},
         {QStringLiteral("STATUS"), fiscal ? TValor(cupom.Status) : TValor()},
         {QStringLiteral("XML"), fiscal ? TValor(cupom.Xml) : TValor()},
         {QStringLiteral("PROT"), fiscal ? TValor(QStringLiteral("135260000000001")) : TValor()}});
    int n = 0;
    for (const TItemCupomTeste& i : cupom.Itens) {
        // Items have no number of their own: position in the vector gives it, starting at 1.
        ++n;
        tx.Executar(
            QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                           "VL_TOTAL, CANCELADO, ALIQUOTA_TIPO, ALIQUOTA_VALOR, CFOP, ICMS_CST) "
                           "values (:ECF, :E, :N, :P, :Q, :U, :U, :C, :AT, :AV, 5102, '00')"),
            {{QStringLiteral("ECF"), cupom.Ecf},
             {QStringLiteral("E"), cupom.Emissao},
             {QStringLiteral("N"), n},
             {QStringLiteral("P"), i.Produto},
             {QStringLiteral("Q"), Currency::Parse(QString::fromLatin1(i.Quantidade))},
             {QStringLiteral("U"), Currency::Parse(QString::fromLatin1(i.Unitario))},
             {QStringLiteral("C"), i.Cancelado ? "S" : "N"},
             {QStringLiteral("AT"), i.AliquotaTipo},
             {QStringLiteral("AV"), Currency::Parse(QString::fromLatin1(i.AliquotaValor))}});
        // The grid row repeats the item's number, product and quantity, so n must still be the
        // current item's here. An item with Grade 0 gets no such row.
        if (i.Grade > 0)
            tx.Executar(
                QStringLiteral("insert into TB_CUPOM_ITEM_GRADE (ECF, DT_EMISSAO, ID_ITEM, ID_GRADE, ID_PRODUTO, "
                               "QUANTIDADE) values (:ECF, :E, :N, :G, :P, :Q)"),
                {{QStringLiteral("ECF"), cupom.Ecf},
                 {QStringLiteral("E"), cupom.Emissao},
                 {QStringLiteral("N"), n},
                 {QStringLiteral("G"), i.Grade},
                 {QStringLiteral("P"), i.Produto},
                 {QStringLiteral("Q"), Currency::Parse(QString::fromLatin1(i.Quantidade))}});
    }
    for (const TFinalizadoraCupomTeste& f : cupom.Finalizadoras)
        tx.Executar(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, "
                                   "VL_LIQUIDO, VL_TROCO) values (:ECF, :E, :F, :L, :L, :T)"),
                    {{QStringLiteral("ECF"), cupom.Ecf},
                     {QStringLiteral("E"), cupom.Emissao},
                     {QStringLiteral("F"), f.Finalizadora},
                     {QStringLiteral("L"), Currency::Parse(QString::fromLatin1(f.Liquido))},
                     {QStringLiteral("T"), Currency::Parse(QString::fromLatin1(f.Troco))}});
    // The counter starts again for the instalments, which are numbered apart from the items.
    // NUMERO is bound as text: two instalments become "1" and "2".
    n = 0;
    for (const TParcelaCupomTeste& p : cupom.Parcelas)
        tx.Executar(QStringLiteral("insert into TB_CUPOM_PARCELA (ECF, DT_EMISSAO, NUMERO, DT_VENCIMENTO, VL_PARCELA) "
                                   "values (:ECF, :E, :N, :V, :VL)"),
                    {{QStringLiteral("ECF"), cupom.Ecf},
                     {QStringLiteral("E"), cupom.Emissao},
                     {QStringLiteral("N"), QString::number(++n)},
                     {QStringLiteral("V"), p.Vencimento},
                     {QStringLiteral("VL"), Currency::Parse(QString::fromLatin1(p.Valor))}});
    // No insert above supplies ID_VENDA_RETAGUARDA, so its value comes from the database's side
    // and has to be read back. Reading in the same transaction works before the commit, because a
    // transaction sees its own rows.
    const QString venda = tx.ConsultarValor(QStringLiteral("select ID_VENDA_RETAGUARDA from TB_CUPOM "
                                                           "where ECF = :ECF and DT_EMISSAO = :E"),
                                            {{QStringLiteral("ECF"), cupom.Ecf}, {QStringLiteral("E"), cupom.Emissao}})
                              .ComoTexto();
    tx.Confirmar();
    return venda;
}

// The product is matched by id, so calling this again for it is harmless, whereas the grid is a
// plain insert. Calls with (5, 11) and (5, 12) leave one product 5 with two grids of 10 in stock;
// a grade of 0 adds the product alone.
void InserirProdutoRetaguarda(BancoDados::TConexao& c, int produto, int64_t grade) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(
        QStringLiteral("update or insert into TBPRODUTO (PROD_IDPRODUTO, PROD_DESCRICAO) values (:P, 'PRODUTO') "
                       "matching (PROD_IDPRODUTO)"),
        {{QStringLiteral("P"), produto}});
    if (grade > 0)
        tx.Executar(
            QStringLiteral("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, QT_ENTRADAS, QT_SAIDAS, QT_ESTOQUE) "
                           "values (:G, :P, 10, 0, 10)"),
            {{QStringLiteral("G"), grade}, {QStringLiteral("P"), produto}});
    tx.Confirmar();
}

// The read has a transaction of its own, so rows that another transaction has not confirmed yet do
// not show, even when that one was started by the same test. Contagem goes through here too.
BancoDados::TValor ValorConsulta(BancoDados::TConexao& c, const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TValor v = tx.ConsultarValor(sql, parametros);
    tx.Confirmar();
    return v;
}

// RetaguardaRemota is asked here rather than in a constructor, so a derived fixture's override
// takes effect. In the remote case FRetBanco stays as default-constructed and FRetParametros alone
// describes the database.
void FixtureRetaguarda::SetUp() {
    FLocalBanco = TBancoTeste::Novo(ModeloEsquema());
    if (RetaguardaRemota()) {
        FRetParametros = NovoBancoRemoto(ModeloRetaguarda());
    } else {
        FRetBanco = TBancoTeste::Novo(ModeloRetaguarda());
        FRetParametros = FRetBanco.Parametros();
    }
    FLocal = std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar());
    // Both branches end in FRetParametros, so one path opens the back office either way. The
    // connections are declared after the databases in the class and are therefore destroyed first.
    FRet = std::make_unique<BancoDados::TConexao>(FRetParametros);
    FRet->Abrir();
}

} // namespace Kestro::Teste
