#include <gtest/gtest.h>

#include "checkout/SelecaoVendaCheckout.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/core/Excecao.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;

namespace {

// Builds a reader that ignores the id and returns a copy taken now. Changing the sale later does
// not change what an existing reader returns, so a test calls this again after each change.
TRecuperarVendaCheckout Leitor(const TDadosVenda& dados) {
    return [dados](const QString&) { return dados; };
}

// Selecting needs the projection callbacks, and refreshing needs a selection; both are refused
// before ConfigurarProjecao. Afterwards a projection that throws must not leave a half-selected
// sale behind.
TEST(SelecaoVendaCheckout, SelecionarSoComATelaEProjecaoQueFalhaLimpa) {
    TSelecaoVendaCheckout s;
    EXPECT_RECUSA(s.Selecionar(QStringLiteral("V1")), Kestro::EInvalidOpException,
                  "Tela do PDV ainda nao inicializada");
    EXPECT_RECUSA(s.Atualizar(), Kestro::EInvalidOpException, "Nenhuma venda comercial selecionada");

    int limpezas = 0;
    bool falhar = false;
    QStringList carregadas;
    s.ConfigurarProjecao(
        [&](const QString& id) {
            // Throws before the id is recorded, so carregadas lists successful loads alone.
            if (falhar) throw Kestro::Exception(QStringLiteral("Venda sem projecao comercial unica neste terminal"));
            carregadas << id;
            return true;
        },
        [&] { ++limpezas; });
    s.Selecionar(QStringLiteral("V1"));
    s.Atualizar();
    // V1 appears twice because Atualizar runs the load callback again for the id that Selecionar
    // stored.
    EXPECT_EQ(carregadas, QStringList({QStringLiteral("V1"), QStringLiteral("V1")}));
    EXPECT_EQ(s.ID(), QStringLiteral("V1"));

    falhar = true;
    // The exception reaches the caller, the id becomes empty instead of going back to V1, and the
    // cleanup callback runs once.
    EXPECT_THROW(s.Selecionar(QStringLiteral("V2")), Kestro::Exception);
    EXPECT_TRUE(s.ID().isEmpty());
    EXPECT_EQ(limpezas, 1);
}

TEST(ProjecaoCupomCheckout, VendaComercialOuCupomLegado) {
    TVenda v(VendaVazia());
    v.AdicionarItem(Item(QStringLiteral("I1"), "2", "10.25"));
    const TDadosVenda emEdicao = v.Dados();
    // The total comes from the sale, 2 x 10.25 = 20.5; the 99 passed as the legacy total is
    // ignored because an id was given.
    EXPECT_EQ(ProjetarCupomCheckout(QStringLiteral("V1"), Leitor(emEdicao), true, M("99")),
              (TProjecaoCupomCheckout{true, true, true, M("20.5")}));
    // Once payments start, the sale still counts as open with the same total, but the third flag
    // turns false: it takes no more origins.
    v.IniciarPagamentos();
    EXPECT_EQ(ProjetarCupomCheckout(QStringLiteral("V1"), Leitor(v.Dados()), false, {}),
              (TProjecaoCupomCheckout{true, true, false, M("20.5")}));
    // An empty id selects the legacy path, which works from the flag and the total alone. That is
    // why a null reader is acceptable here.
    EXPECT_EQ(ProjetarCupomCheckout(QString(), nullptr, true, M("12.3")),
              (TProjecaoCupomCheckout{false, true, false, M("12.3")}))
        << "an open legacy coupon refuses origins";
    // With no legacy coupon open the 12.3 is dropped and the total goes back to its default, while
    // origins are accepted again.
    EXPECT_EQ(ProjetarCupomCheckout(QString(), nullptr, false, M("12.3")),
              (TProjecaoCupomCheckout{false, false, true, {}}));
}

// The results are 0 for a sale already concluded, 1 for nothing to pay for, 2 for fiscal problems
// described in texto, and 3 for going on to payment.
TEST(ConferirVendaParaPagamento, ResultadosPorSituacao) {
    auto pendencias = [](const TDadosVenda&) { return QStringLiteral("Item 1: NCM ausente"); };
    auto semPendencias = [](const TDadosVenda&) { return QString(); };
    QString texto;

    TVenda v(VendaVazia());
    EXPECT_EQ(ConferirVendaParaPagamento(v.Dados(), pendencias, texto), 1);
    v.AdicionarItem(Item(QStringLiteral("I1"), "1", "5"));
    v.AdicionarItem(Item(QStringLiteral("I2"), "1", "5"));
    EXPECT_EQ(ConferirVendaParaPagamento(v.Dados(), pendencias, texto), 2);
    EXPECT_EQ(texto, QStringLiteral("Item 1: NCM ausente"));
    EXPECT_EQ(ConferirVendaParaPagamento(v.Dados(), semPendencias, texto), 3);

    TDadosVenda todosCancelados = v.Dados();
    // Cancelled items stay in the list, so a check on the size of the list alone would take this
    // sale for one with items.
    for (auto& i : todosCancelados.Itens)
        i.Cancelado = true;
    todosCancelados.Pagamentos.append(Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "1"));
    EXPECT_EQ(ConferirVendaParaPagamento(todosCancelados, pendencias, texto), 1)
        << "all items cancelled, even with payments";

    TDadosVenda comPagamento = v.Dados();
    comPagamento.Pagamentos.append(Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "1"));
    // The pendencias callback would return a message if its answer were used, so the empty texto
    // confirms that a sale with a payment skips that question.
    EXPECT_EQ(ConferirVendaParaPagamento(comPagamento, pendencias, texto), 3) << "payments: no fiscal question";
    EXPECT_TRUE(texto.isEmpty());

    TDadosVenda concluida = v.Dados();
    concluida.Estado = TEstadoVenda::evConcluida;
    EXPECT_EQ(ConferirVendaParaPagamento(concluida, pendencias, texto), 0);
}

// The document step depends on the sale as read back after the payments, and sending follows it.
// Four inputs decide: the state, whether the fiscal step already ran, who issues the document and
// the purpose of the sale.
TEST(ConcluirAposPagamentos, PassoFinalConformeAOrigemDaVenda) {
    TDadosVenda dados;
    QStringList passos;
    // Clears the list first, so each result shows the steps of one run, joined by commas; an empty
    // string means that no callback ran.
    auto rodar = [&](TDadosVenda venda, bool fiscalExecutado) {
        passos.clear();
        ConcluirAposPagamentos(
            QStringLiteral("V1"), QStringLiteral("V1"), fiscalExecutado, Leitor(venda),
            [&](const TDadosVenda&) { passos << QStringLiteral("nfce"); },
            [&](const TDadosVenda&) { passos << QStringLiteral("comprovante"); },
            [&] { passos << QStringLiteral("enviar"); }, dados);
        return passos.join(QLatin1Char(','));
    };
    TDadosVenda v = VendaVazia();
    EXPECT_EQ(rodar(v, false), QString()) << "not concluded: nothing";
    v.Estado = TEstadoVenda::evConcluida;
    EXPECT_EQ(rodar(v, false), QStringLiteral("nfce,enviar"));
    // With the fiscal step already executed the document is not issued a second time, but the
    // sending still takes place.
    EXPECT_EQ(rodar(v, true), QStringLiteral("enviar"));
    v.EmissaoRetaguarda = true;
    EXPECT_EQ(rodar(v, false), QStringLiteral("comprovante,enviar")) << "issued by the back office";
    // Put back to false so that the non-fiscal purpose is the one cause of the receipt in the next
    // run.
    v.EmissaoRetaguarda = false;
    v.Finalidade = TFinalidadeVenda::fvNaoFiscal;
    EXPECT_EQ(rodar(v, false), QStringLiteral("comprovante,enviar"));

    // The id before the payments and the id selected now differ, so the call is refused before it
    // reaches any of the null callbacks.
    EXPECT_RECUSA(ConcluirAposPagamentos(QStringLiteral("V1"), QStringLiteral("V2"), false, Leitor(v), nullptr, nullptr,
                                         nullptr, dados),
                  Kestro::EInvalidOpException, "A venda selecionada mudou durante os pagamentos");
}

// A selected sale blocks the call, a sale in progress is resumed, and a new one is opened when
// neither exists. The last argument set to true, with nothing found to resume, is a contradiction
// and is refused.
TEST(AberturaDaVendaNoCheckout, GuardaRetomadaEAbertura) {
    TDadosVenda dados;
    int aberturas = 0;
    auto abrir = [&](TDadosVenda& d) {
        ++aberturas;
        d = VendaVazia(QStringLiteral("NOVA"));
        return true;
    };
    auto nenhuma = [](TDadosVenda&) { return false; };
    auto emAndamento = [](TDadosVenda& d) {
        d = VendaVazia(QStringLiteral("ANDAMENTO"));
        return true;
    };
    EXPECT_RECUSA(AbrirOuRetomarVenda(QStringLiteral("V1"), emAndamento, abrir, dados, false), EConflitoVenda,
                  "Ja existe uma venda selecionada");
    EXPECT_TRUE(AbrirOuRetomarVenda(QString(), emAndamento, abrir, dados, true));
    EXPECT_EQ(dados.ID, QStringLiteral("ANDAMENTO"));
    EXPECT_RECUSA(AbrirOuRetomarVenda(QString(), nenhuma, abrir, dados, true), EConflitoVenda,
                  "Existe venda aberta sem selecao; regularize a retomada antes de abrir outra");
    // Neither the two refusals nor the resumption may have opened a sale.
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(AbrirOuRetomarVenda(QString(), nenhuma, abrir, dados, false));
    EXPECT_EQ(dados.ID, QStringLiteral("NOVA"));

    QStringList passos;
    // The recovery step must run before the search for a sale in progress, and the sale found is
    // then handed to the last callback.
    RetomarVendaPersistida([&] { passos << QStringLiteral("recuperar"); }, emAndamento,
                           [&](const TDadosVenda& d) { passos << d.ID; });
    EXPECT_EQ(passos, QStringList({QStringLiteral("recuperar"), QStringLiteral("ANDAMENTO")}));
}

// A payment whose result is unknown may have been charged, so the flow reports it as pending and
// must not continue. Once the same payment is approved the flow continues and copia receives the
// sale.
TEST(PagamentosSiTefPendentes, IncertoBloqueiaAContinuacao) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "50")});
    TDadosVenda dados = v.Dados();
    TPagamentoVenda sitef = Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpSiTef, "50");
    sitef.Estado = TEstadoPagamento::epResultadoDesconhecido;
    // The payment is written straight into the record, which allows a state to be set without
    // running a payment.
    dados.Pagamentos = {sitef};
    int continuou = 0, pendente = 0;
    TDadosVenda copia;
    ConferirPagamentosSiTefPendentes(
        dados, [&](TDadosVenda&) { ++continuou; }, [&] { ++pendente; }, copia);
    EXPECT_EQ(pendente, 1);
    EXPECT_EQ(continuou, 0);
    dados.Pagamentos[0].Estado = TEstadoPagamento::epAprovado;
    ConferirPagamentosSiTefPendentes(
        dados, [&](TDadosVenda&) { ++continuou; }, [&] { ++pendente; }, copia);
    EXPECT_EQ(continuou, 1);
    EXPECT_EQ(copia, dados);
}

TEST(AberturaDaVendaNoCheckout, IdentificacaoInicialEPedido) {
    using namespace Kestro::PDV::Comercial;
    auto vendedor = CriarOperadorComercial();
    auto operador = CriarOperadorComercial();
    auto cliente = CriarClienteComercial();
    operador->SetCodigo(7);
    operador->SetNome(QStringLiteral("ANA"));
    TIdentificacaoInicialAbertura id;
    // The seller has no code yet, so the operator's code 7 and name are proposed, but not as
    // fixed: they are a default that can still be changed.
    PrepararIdentificacaoInicial(*vendedor, *operador, *cliente, id);
    EXPECT_FALSE(id.VendedorFixado);
    EXPECT_FALSE(id.ClienteFixado);
    EXPECT_EQ(id.Vendedor, 7);
    EXPECT_EQ(id.NomeVendedor, QStringLiteral("ANA"));

    vendedor->SetCodigo(3);
    vendedor->SetNome(QStringLiteral("JOAO"));
    cliente->SetCodigo(15);
    cliente->SetNome(QStringLiteral("Maria"));
    cliente->SetCPF(QStringLiteral("12345678909"));
    // Reuses the id record of the first call, so values left from it must be overwritten: code 3
    // replaces 7 and both Fixado flags turn true.
    PrepararIdentificacaoInicial(*vendedor, *operador, *cliente, id);
    EXPECT_TRUE(id.VendedorFixado && id.ClienteFixado);
    EXPECT_EQ(id.Vendedor, 3);
    EXPECT_EQ(id.Cliente.IDCliente, 15);
    EXPECT_EQ(id.Cliente.Documento, QStringLiteral("12345678909"));

    QString msg;
    // Recognises the bare "123" alone and answers with blanks around its message. The result for "
    // 123 " below therefore shows that the document is trimmed before the check and the message
    // after it.
    auto validar = [](const QString& d) {
        return d == QStringLiteral("123") ? QStringLiteral(" CPF inválido ") : QString();
    };
    // Both the name and the document are wrong here; the name is checked first, so the result is 1
    // and not 2.
    EXPECT_EQ(ValidarIdentificacaoAbertura(QString(), QStringLiteral("123"), validar, msg), 1);
    EXPECT_EQ(msg, QStringLiteral("Nome do vendedor não informado."));
    EXPECT_EQ(ValidarIdentificacaoAbertura(QStringLiteral("ANA"), QStringLiteral(" 123 "), validar, msg), 2);
    EXPECT_EQ(msg, QStringLiteral("CPF inválido"));
    EXPECT_EQ(ValidarIdentificacaoAbertura(QStringLiteral("ANA"), QStringLiteral("   "), validar, msg), 0);

    TConsumidorVenda c;
    c.Documento = QStringLiteral("123.456.789-09");
    c.Telefone = QStringLiteral("(48) 9999-0000");
    c.CEP = QStringLiteral("88.000-000");
    // Keeps the digits alone, so "(48) 9999-0000" becomes "4899990000" and the dots and hyphens of
    // the other two fields go too.
    NormalizarConsumidorAbertura(c);
    EXPECT_EQ(c.Documento + c.Telefone + c.CEP,
              QStringLiteral("12345678909") + QStringLiteral("4899990000") + QStringLiteral("88000000"));

    TPedidoAberturaVenda pedido;
    pedido.Consumidor = c;
    pedido.Consumidor.Nome = QStringLiteral("Pedro");
    pedido.Vinculos.Vendedor = 9;
    auto vale = CriarValePresenteComercial();
    // The customer model still holds code 15 from above. The request brings a consumer without a
    // code, so the old code must fall to 0 instead of staying attached to the new name. The
    // lower-case status is stored as "L".
    AplicarPedidoAbertura(*cliente, *vendedor, *vale, true, QStringLiteral("BETO"), QStringLiteral("l"), pedido);
    EXPECT_EQ(cliente->Nome(), QStringLiteral("Pedro"));
    EXPECT_EQ(cliente->Codigo(), 0);
    EXPECT_EQ(cliente->Situacao(), QStringLiteral("L"));
    EXPECT_EQ(vendedor->Codigo(), 9);
    EXPECT_EQ(vendedor->Nome(), QStringLiteral("BETO"));
    EXPECT_TRUE(vale->ValePresente());

    DefinirOperadorComercial(*vendedor, 9);
    EXPECT_EQ(vendedor->Nome(), QStringLiteral("BETO")) << "same code keeps the model";
    // A different code empties the name, because the name held belongs to the previous code.
    DefinirOperadorComercial(*vendedor, 4);
    EXPECT_EQ(vendedor->Codigo(), 4);
    EXPECT_TRUE(vendedor->Nome().isEmpty());
}

// The consumer of the selected sale over the real store: a sale changed while
// the operator was choosing is refused, and what the window shows afterwards
// is the consumer stored, not the one chosen.
class IdentificacaoVendaSelecionada : public FixtureVenda {};

// IdentificarConsumidorSelecionado reads the sale, lets the operator choose, checks that the same
// sale is still selected, asks for confirmation and stores with the revision read first. Each
// block below makes one of these steps go differently.
TEST_F(IdentificacaoVendaSelecionada, RevisaoAntigaRecusadaEConsumidorArmazenadoMostrado) {
    TServicoVendas& servico = *FLoja.Servico;
    const QString id = QStringLiteral("9E4B2C10-0000-4000-8000-000000000001");
    servico.Abrir(id, id, Terminal, Operador, 1);
    servico.AdicionarItem(id, QStringLiteral("ITEM-1"), ItemFiscal(QStringLiteral("I1"), "1", "10"));

    auto recuperar = [&](const QString& v) { return servico.Recuperar(v); };
    // Gives each store command its own key, IDENT-1, IDENT-2 and so on, so the repeated choice is
    // not sent under the key of the refused one.
    int chaves = 0;
    auto identificar = [&](const QString& v, const TConsumidorVenda& c, int32_t revisao) {
        servico.IdentificarConsumidor(v, QStringLiteral("IDENT-%1").arg(++chaves), c, revisao);
    };
    QList<TConsumidorVenda> mostrados;
    auto mostrar = [&](const TConsumidorVenda& c) { mostrados << c; };
    auto escolher = [](const char* nome) {
        return [nome](TConsumidorVenda& c) {
            c.Nome = QString::fromUtf8(nome);
            return true;
        };
    };

    // Meanwhile another command names the consumer: the revision read first is old.
    auto escolherEnquantoMuda = [&](TConsumidorVenda& c) {
        // Runs inside the choice, after the sale was read and before it is stored. The -1 stands
        // in place of a revision and lets this command through, while the outer one still carries
        // the old number.
        TConsumidorVenda outro;
        outro.Nome = QStringLiteral("Cliente do balcao");
        servico.IdentificarConsumidor(id, QStringLiteral("OUTRA-ESTACAO"), outro, -1);
        c.Nome = QStringLiteral("Maria");
        return true;
    };
    EXPECT_THROW(IdentificarConsumidorSelecionado(
                     id, [&] { return id; }, recuperar, escolherEnquantoMuda, [](const QString&) { return true; },
                     identificar, mostrar),
                 EConflitoVenda);
    // The stored consumer is shown even though the call ends in an exception. The assertion stops
    // the test here because last() needs a list that is not empty.
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_EQ(mostrados.last().Nome, QStringLiteral("Cliente do balcao"));
    EXPECT_EQ(servico.Recuperar(id).Consumidor.Nome, QStringLiteral("Cliente do balcao"));

    // The same choice on a fresh read goes through.
    IdentificarConsumidorSelecionado(
        id, [&] { return id; }, recuperar, escolher("Maria"), [](const QString&) { return true; }, identificar,
        mostrar);
    EXPECT_EQ(mostrados.last().Nome, QStringLiteral("Maria"));
    EXPECT_EQ(servico.Recuperar(id).Consumidor.Nome, QStringLiteral("Maria"));

    // Another sale became selected during the search: nothing changes, nothing is shown.
    mostrados.clear();
    EXPECT_RECUSA(IdentificarConsumidorSelecionado(
                      id, [] { return QStringLiteral("OUTRA"); }, recuperar, escolher("Pedro"),
                      [](const QString&) { return true; }, identificar, mostrar),
                  EConflitoVenda, "Venda selecionada mudou durante a busca");
    EXPECT_TRUE(mostrados.isEmpty());
    EXPECT_EQ(servico.Recuperar(id).Consumidor.Nome, QStringLiteral("Maria"));

    // Declining the customer changes nothing and shows the stored one.
    IdentificarConsumidorSelecionado(
        id, [&] { return id; }, recuperar, escolher("Pedro"), [](const QString&) { return false; }, identificar,
        mostrar);
    // The list was emptied before the refused call, which added nothing, so this entry comes from
    // the declined choice.
    EXPECT_EQ(mostrados.last().Nome, QStringLiteral("Maria"));
}

} // namespace
