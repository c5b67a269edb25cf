/*
 * Builds the database, the sale service and the ready-made sales that the store tests run on.
 * SetUp creates the database, opens a reading connection, seeds the register and then opens a
 * store on a second connection, so the assertions read what was really committed. The tax and
 * instalment fillers stand in for the real ones inside the projection chain and take their input
 * from JSON kept in the item or the payment. The sale helpers drive the service through its
 * commands in the order a sale goes through, deriving each command ID from the sale, item or
 * payment ID.
 */
#include "testsupport/sale/store/BancoVendaTeste.h"

#include "foundation/core/Excecao.h"
#include "sale/JsonCompacto.h"
#include "sale/Valores.h"
#include "sale/store/VendasComerciais.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Vendas::Teste {

using namespace BancoDados;

namespace {

// A member that is not there reads as an empty string, so callers cannot tell it from an empty
// one.
QString Membro(const TValorJson& o, const char16_t* nome) {
    const TValorJson* m = o.Membro(QStringView(nome));
    return m ? m->Texto() : QString();
}

// Percentage of a value, in cents rounded half to even.
Currency Percentual(Currency base, Currency aliquota) {
    // Multiplying two raw values brings the scale in twice: the divisor removes one of them
    // together with the percent, and the division by 100 then goes from raw units to cents. For
    // 10.00 at 18 % the raw values 100000 and 180000 give 18000, then 180 cents, 1.80.
    const auto q = MultiplicarDividir(base.Raw(), aliquota.Raw(), 100 * Currency::Escala);
    return CentavosParaValor(DividirArredondando(q.Quociente, 100));
}

} // namespace

// Only CFOP, origin, CST and rate come from the item's snapshot; the other codes are constants,
// and the emission time and both flags are ignored. An item without a snapshot, such as one made
// by Item() and not given one, stops the projection with an exception.
TTributosItemCupom PreencherTributosTeste(const TItemVenda& item, const QDateTime&, bool, bool) {
    if (item.DadosFiscais.isEmpty()) throw EArgumentException(QStringLiteral("Cadastro fiscal do produto incompleto"));
    const TValorJson f = TValorJson::Ler(item.DadosFiscais);
    TTributosItemCupom t;
    t.CFOP = Membro(f, u"cfop");
    t.ICMSOrigem = Membro(f, u"orig");
    t.ICMSCST = Membro(f, u"cst");
    t.ICMSBase = item.Total();
    t.ICMSAliquota = Currency::Parse(Membro(f, u"aliq"));
    t.ICMSValor = Percentual(item.Total(), t.ICMSAliquota);
    t.PISCST = QStringLiteral("07");
    t.COFINSCST = QStringLiteral("07");
    t.ClassificacaoTributaria = QStringLiteral("000001");
    t.BaseIBSCBS = item.Total();
    return t;
}

// A missing "parcelas" member is an error, while an empty list gives no instalments. Dates are
// expected in ISO form, such as "2026-04-20".
QList<TParcelaCrediario> ParcelasTeste(const TPagamentoVenda& pagamento) {
    QList<TParcelaCrediario> parcelas;
    const TValorJson d = TValorJson::Ler(pagamento.DadosRecuperacao);
    const TValorJson* lista = d.Membro(u"parcelas");
    if (!lista) throw EVenda(QStringLiteral("Parcelas do crediario ausentes"));
    for (const TValorJson& p : lista->Elementos())
        parcelas.append(
            {QDate::fromString(Membro(p, u"vencimento"), Qt::ISODate), Currency::Parse(Membro(p, u"valor"))});
    return parcelas;
}

// The rate of 18 makes the ICMS easy to work out by hand: an item total of 10.00 carries 1.80.
TItemVenda ItemFiscal(const QString& id, const char* quantidade, const char* unitario, int32_t produto) {
    TItemVenda i = Item(id, quantidade, unitario, produto);
    i.DadosFiscais = QStringLiteral(R"({"cfop":"5102","orig":"0","cst":"00","aliq":"18"})");
    return i;
}

// The flag is copied into the callback, so a chain keeps the same answer for its whole life; a
// test that needs the other one builds another chain.
std::shared_ptr<IProjecaoVendaTransacional> CadeiaProjecao(bool adiarFiscal) {
    return CriarProjecaoComercial([adiarFiscal] { return adiarFiscal; }, PreencherTributosTeste, ParcelasTeste);
}

Kestro::Teste::TBancoTeste FixtureVenda::CriarBanco() { return Kestro::Teste::TBancoTeste::Novo(ModeloEsquema()); }

TParametrosConexao FixtureVenda::ParametrosBanco() const { return FBanco.Parametros(); }

// The order matters: ParametrosBanco reads FBanco, so the database comes first, and Sql works
// through FLeitura, so that connection must be open before the first insert. FAgora falls on the
// movement day, in line with the open day seeded below.
void FixtureVenda::SetUp() {
    FBanco = CriarBanco();
    FLeitura = std::make_unique<TConexao>(ParametrosBanco());
    FLeitura->Abrir();
    FAgora = QDateTime(DiaMovimento(), QTime(10, 15, 30, 250));
    // The other process has already inserted these rows, so only a store and service of this
    // process's own are added.
    if (MundoTomado()) {
        FLoja = NovaLoja();
        return;
    }
    // The ID 3 here and in the next two inserts is Terminal, and the 7 in the movement is
    // Operador; the sale helpers open their sales with those constants, so the values must change
    // together.
    Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (3, 'NFCE')"));
    Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, ID_OPERADOR) "
                       "values (3, 'S', :D, 7)"),
        {{"D", DiaMovimento()}});
    Sql(
        QStringLiteral("insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, CONTROLAR_TURNO) "
                       "values (3, 'NFCE', 'N')"));
    // Every product starts with price 10 and stock 100, the base for assertions on Estoque. Only
    // product 40 gets grid rows, 401 and 402.
    for (const int p : {10, 20, 30, 40})
        Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                           "values (:P, :D, 'UN', 10, 100)"),
            {{"P", p}, {"D", QStringLiteral("Produto %1").arg(p)}});
    Sql(QStringLiteral(
        "insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO) values (401, 40, 'AZUL', 'M')"));
    Sql(QStringLiteral(
        "insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO) values (402, 40, 'AZUL', 'G')"));
    // Means 1 and 3 share type 1, which gives tests two distinct cash means; PagarDinheiro uses 1
    // unless told otherwise.
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
    Sql(QStringLiteral(
        "insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (2, 'CARTAO CREDITO POS', 3)"));
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (3, 'DINHEIRO 2', 1)"));
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (5, 'CREDIARIO', 5)"));
    FLoja = NovaLoja();
}

// Each call opens a connection of its own, so two stores in one test work on the same database as
// two separate sessions would.
FixtureVenda::TLoja FixtureVenda::NovaLoja(const TOpcoesLoja& opcoes) {
    TLoja loja;
    loja.Conexao = std::make_shared<TConexao>(ParametrosBanco());
    loja.Conexao->Abrir();
    std::shared_ptr<IProjecaoVendaTransacional> projecao;
    if (opcoes.Projecao) projecao = CadeiaProjecao(opcoes.AdiarFiscal);
    // Runs after the chain is chosen, so the hook surrounds the whole chain. With Projecao false
    // it receives a null pointer and must cope with that.
    if (opcoes.Envolver) projecao = opcoes.Envolver(projecao);
    loja.Armazenamento = std::make_shared<TArmazenamentoVendaFireDAC>(loja.Conexao, opcoes.ValidarNovaVenda,
                                                                      opcoes.Cancelamento, projecao, opcoes.Controle);
    // The clock reads FAgora at each call, so a test moves time by assigning to it. The lambda
    // holds the fixture's pointer, so the service must not be used after the fixture is gone.
    loja.Servico = std::make_shared<TServicoVendas>(loja.Armazenamento, [this] { return FAgora; });
    return loja;
}

// The commit is what makes the change visible to the stores, which use other connections.
void FixtureVenda::Sql(const QString& sql, TListaParametros parametros) {
    TTransacao tx = FLeitura->IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

// A new read transaction per call lets it see what the stores have committed up to then. Nothing
// was written, so it ends with a rollback.
TValor FixtureVenda::Valor(const QString& sql, TListaParametros parametros) {
    TTransacao tx = FLeitura->IniciarTransacao(TOpcoesTransacao::Leitura());
    TValor v = tx.ConsultarValor(sql, parametros);
    tx.Desfazer();
    return v;
}

// The filter is pasted into the SQL after "where"; values belong in the parameters, as in
// "ID_PRODUTO = :P" with P bound to 10.
int FixtureVenda::Contar(const QString& tabela, const QString& filtro, TListaParametros parametros) {
    return Valor(QStringLiteral("select count(*) from ") + tabela +
                     (filtro.isEmpty() ? QString() : QStringLiteral(" where ") + filtro),
                 parametros)
        .ComoInteiro();
}

Currency FixtureVenda::Estoque(int produto) {
    return Valor(QStringLiteral("select QT_ESTOQUE from TB_PRODUTO where ID_PRODUTO = :P"), {{"P", produto}})
        .ComoMoeda();
}

// Three commands, in the order a payment advances: created, processing, approved. Their IDs differ
// only by prefix, so payment "PG-1" yields "CRIAR-PG-1", "PROC-PG-1" and "APROVA-PG-1".
void FixtureVenda::PagarDinheiro(TServicoVendas& servico, const QString& id, const QString& pagamento,
                                 const char* valor, int finalizadora) {
    TPagamentoVenda p = Pagamento(pagamento, TMeioPagamentoVenda::mpDinheiro, valor, finalizadora);
    servico.CriarPagamento(id, QStringLiteral("CRIAR-") + pagamento, p);
    servico.IniciarProcessamentoPagamento(id, QStringLiteral("PROC-") + pagamento, pagamento);
    servico.AtualizarPagamento(id, QStringLiteral("APROVA-") + pagamento, pagamento, TEstadoPagamento::epAprovado,
                               QString(), QString());
}

// Items need distinct IDs within a sale, because the item ID is what sets their command IDs apart.
// `dinheiro` is the amount of the single payment, passed on as given and not compared with the
// item total here.
TDadosVenda FixtureVenda::VendaConcluida(TServicoVendas& servico, const QString& id, const QList<TItemVenda>& itens,
                                         const char* dinheiro, bool fiscal, int* comandos) {
    int n = 1;
    servico.Abrir(id, QStringLiteral("AB-") + id, Terminal, Operador, 1);
    for (const TItemVenda& item : itens) {
        servico.AdicionarItem(id, QStringLiteral("IT-") + id + item.ID, item);
        ++n;
    }
    servico.IniciarPagamentos(id, QStringLiteral("INI-") + id);
    PagarDinheiro(servico, id, QStringLiteral("PG-") + id, dinheiro);
    // One for starting the payments and three inside PagarDinheiro. A sale of two items thus
    // counts 1 + 2 + 4 + 1 = 8 commands; a step added to either helper must be added here too.
    n += 4;
    const TDadosVenda d = fiscal ? servico.Concluir(id, QStringLiteral("FIM-") + id, false)
                                 : servico.ConcluirNaoFiscal(id, QStringLiteral("FIM-") + id);
    ++n;
    // Written only once everything has succeeded; if a command throws, the caller's counter keeps
    // its old value.
    if (comandos) *comandos = n;
    return d;
}

} // namespace Kestro::PDV::Vendas::Teste
