// Customer query and search dialog over the real register: code exact, name
// contains, CPF/CNPJ prefix, released or blocked; the display masks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "checkout/entrada/CamposBuscaCliente.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "checkout/entrada/tests/CatalogoTeste.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "nfce/document/ValidadorDocumentos.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

namespace {

class BuscaClienteTest : public PDV::Teste::FixtureEntrada {
protected:
    // Keeps the ids in the order in which the query returns them, so a comparison with a list
    // checks the sorting as well as the filter. The text is read as Latin-1, which is enough for
    // the plain ASCII searches used here.
    QList<int32_t> Codigos(const char* busca, bool liberados = true) {
        QList<int32_t> r;
        for (const auto& c : ConsultarClientes(*FLeitura, QString::fromLatin1(busca), liberados)) r << c.IDCliente;
        return r;
    }
};

// The fixture holds released customers 12, 120 and 7 and blocked customer 8. By name that gives
// ANA (7), JOAO (120), MARIA (12), which is why the expected lists are not in code order.
TEST_F(BuscaClienteTest, CodigoNomeEDocumento) {
    EXPECT_EQ(Codigos(""), (QList<int32_t>{7, 120, 12}));  // every released customer, by name
    EXPECT_EQ(Codigos("  "), (QList<int32_t>{7, 120, 12}));
    EXPECT_EQ(Codigos("12"), (QList<int32_t>{12}));        // code 12 exactly (not 120), CPF 123... by prefix
    EXPECT_EQ(Codigos("120"), (QList<int32_t>{120}));
    EXPECT_EQ(Codigos("silva"), (QList<int32_t>{12}));     // name contains, any case
    // Customer 120 has the document 98765432100, so 9876 matches its start, while 765 below occurs
    // inside the same number and must find nothing.
    EXPECT_EQ(Codigos("9876"), (QList<int32_t>{120}));
    EXPECT_EQ(Codigos("765"), (QList<int32_t>{}));         // a document matches by its start only
    EXPECT_EQ(Codigos("11222333"), (QList<int32_t>{7}));
    EXPECT_EQ(Codigos("", false), (QList<int32_t>{8}));    // blocked ones only
    // CARLOS exists but is blocked, so a search among released customers does not find him even by
    // name.
    EXPECT_EQ(Codigos("CARLOS"), (QList<int32_t>{}));
    EXPECT_EQ(ConsultarSituacaoCliente(*FLeitura, 8), "B");
    // An unknown customer gives an empty situation, which callers can tell apart from the stored
    // letters.
    EXPECT_EQ(ConsultarSituacaoCliente(*FLeitura, 999), "");
}

// Checks the three display masks on the same raw values, then the padding of the code and the
// conversion of a query row into the consumer of a sale.
TEST_F(BuscaClienteTest, MascarasDeExibicao) {
    // One raw value runs through all three masks. A document is masked at 11 or 14 digits and a
    // telephone at 10 or 11; the other lengths here come back as they are. The CEP mask takes the
    // first eight characters, so 12345678901 shows as 12.345-678. A value of blanks gives an empty
    // telephone but keeps its blanks as document and CEP.
    const struct {
        const char* Valor;
        const char* Documento;
        const char* Telefone;
        const char* CEP;
    } Casos[] = {
        {"12345678901", "123.456.789-01", "(12) 34567.8901", "12.345-678"},  // the mask ends the text
        {"11222333000181", "11.222.333/0001-81", "11222333000181", "11.222-333"},
        {"1234567890", "1234567890", "(12) 3456.7890", "12.345-678"},
        {"", "", "", ""},
        {"   ", "   ", "", "   "},
        {"88010000", "88010000", "88010000", "88.010-000"},
        {"8801", "8801", "8801", "88.01_-___"},  // positions the value does not reach
    };
    for (const auto& c : Casos) {
        const QString v = QString::fromLatin1(c.Valor);
        EXPECT_EQ(TCamposBuscaCliente::ExibirCpfCnpj(v), QString::fromLatin1(c.Documento)) << c.Valor;
        EXPECT_EQ(TCamposBuscaCliente::ExibirTelefone(v), QString::fromLatin1(c.Telefone)) << c.Valor;
        EXPECT_EQ(TCamposBuscaCliente::ExibirCEP(v), QString::fromLatin1(c.CEP)) << c.Valor;
    }
    EXPECT_EQ(TCamposBuscaCliente::ExibirCodigo(12), "00012");
    // Spaces and punctuation are dropped before the digits are counted: " 48 99999 8888 " leaves
    // the eleven digits 48999998888, and the next line leaves ten, so the first group has five
    // digits in one and four in the other.
    EXPECT_EQ(FormatarTelefone(" 48 99999 8888 "), "(48) 99999.8888");
    EXPECT_EQ(FormatarTelefone("(48) 3333-4444"), "(48) 3333.4444");

    const QList<TClienteBusca> maria = ConsultarClientes(*FLeitura, "MARIA", true);
    // Fatal on purpose: front() below needs a row.
    ASSERT_EQ(maria.size(), 1);
    const TConsumidorVenda c = ConsumidorDaConsulta(maria.front());
    EXPECT_EQ(c.IDCliente, 12);
    EXPECT_EQ(c.Documento, "123.456.789-01");  // as displayed
    EXPECT_EQ(c.CEP, "88.010-000");
    EXPECT_EQ(c.Telefone, "4833334444");       // as stored
    EXPECT_EQ(c.Cidade, "FLORIANOPOLIS");
}

// Runs the dialog twice over: first as a plain window whose widgets can be inspected between keys,
// then through the modal SelecionarCliente to check what the caller receives.
TEST_F(BuscaClienteTest, DialogoDevolveOConsumidorEscolhido) {
    PDV::Teste::TRespostasMensagens respostas;
    int atualizacoes = 0;
    {
        TFrmClienteBusca tela(nullptr, *FLeitura, [&] { ++atualizacoes; });
        // The callback has already run by the end of the constructor, before the window is shown.
        EXPECT_EQ(atualizacoes, 1);
        tela.show();
        EXPECT_EQ(tela.windowTitle(), "Procurar Cliente");
        EXPECT_TRUE(tela.CkbMostrarSomenteLiberados->isChecked());
        EXPECT_EQ(tela.Clientes().size(), 3);
        EXPECT_EQ(tela.gridClientes->model()->index(0, 0).data().toString(), "00007");
        EXPECT_EQ(tela.gridClientes->model()->index(0, 3).data().toString(), "11.222.333/0001-81");
        // The first row is current from the start. One Down reaches JOAO, who has no CEP, the
        // second reaches MARIA with 88010000, and the third has nowhere to go.
        QTest::keyClick(tela.edtFiltro, Qt::Key_Down);
        EXPECT_EQ(tela.edtCEP->text(), "");
        QTest::keyClick(tela.edtFiltro, Qt::Key_Down);
        QTest::keyClick(tela.edtFiltro, Qt::Key_Down);  // not past the end
        EXPECT_EQ(tela.gridClientes->currentIndex().row(), 2);
        EXPECT_EQ(tela.edtCEP->text(), "88.010-000");
        // Clearing the box runs the query again for blocked customers, which leaves the single row
        // of CARLOS.
        tela.CkbMostrarSomenteLiberados->click();
        EXPECT_EQ(tela.Clientes().size(), 1);
        EXPECT_EQ(tela.Clientes().front().Nome, "CARLOS BLOQUEADO");
        QTest::keyClicks(tela.edtFiltro, "ninguem");
        EXPECT_TRUE(tela.Clientes().isEmpty());
        // With no row to take, confirming shows the message and leaves the modal result at 0, so
        // the dialog stays open.
        tela.findChild<QPushButton*>("btnConfirmar")->click();
        EXPECT_EQ(respostas.Ultimo(), "Nenhum cliente foi informado, escolha um cliente antes de continuar.");
        EXPECT_EQ(tela.ModalResultado(), 0);
    }

    // The action has to be registered before SelecionarCliente, because that call returns only
    // once the dialog has been closed. Typing 9876 leaves customer 120 alone in the grid for the
    // confirmation.
    PDV::Teste::AoAbrir<TFrmClienteBusca>([](TFrmClienteBusca* t) {
        QTest::keyClicks(t->edtFiltro, "9876");
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    TConsumidorVenda consumidor;
    // Starts with a value the dialog would not give, so the check below proves that it was
    // written.
    QString situacao = "x";
    ASSERT_TRUE(TFrmClienteBusca::SelecionarCliente(nullptr, *FLeitura, {}, consumidor, situacao));
    EXPECT_EQ(consumidor.IDCliente, 120);
    EXPECT_EQ(consumidor.Documento, "987.654.321-00");
    EXPECT_EQ(situacao, "L");

    PDV::Teste::AoAbrir<TFrmClienteBusca>([](TFrmClienteBusca* t) { QTest::keyClick(t, Qt::Key_Escape); });
    // The consumer still holds customer 120 from the selection above, so these checks show that
    // leaving with Escape clears both outputs instead of keeping the old choice.
    EXPECT_FALSE(TFrmClienteBusca::SelecionarCliente(nullptr, *FLeitura, {}, consumidor, situacao));
    EXPECT_EQ(consumidor.IDCliente, 0);
    EXPECT_TRUE(situacao.isEmpty());
}

} // namespace

// The shared text routines of the customer fields and the document searches.
TEST(TextosCamposCliente, FiltrarFormatarTelefoneECPFCNPJ) {
    const auto verificar = [](const QString& d) {
        // As the document validator checks it: a CPF typed without its leading zeros is still a CPF.
        const QString documento = d.size() < 12 ? d.rightJustified(11, u'0') : d;
        // An empty text means that the document is accepted; any other text is the reason for
        // refusing it.
        return Kestro::PDV::Fiscal::NFe::ValidarCNPJouCPF(documento) ? QString() : QStringLiteral("Documento invalido");
    };
    // The allowed set has upper-case letters and the space. " Ana-Maria Silva 12 " loses its
    // hyphen and digits, and the blanks left at the ends are trimmed, giving "AnaMaria Silva".
    const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ");
    const struct {
        const char* Rotina;
        const char* Entrada;
        const char* Saida;
    } Casos[] = {
        // Lower-case letters pass in their own form; hyphens and digits go; the ends trimmed.
        {"filtrar", " Ana-Maria Silva 12 ", "AnaMaria Silva"},
        {"filtrar", "ção", "o"}, // only a-z are raised: accented letters are not in the set
        {"telefone", "(48) 99999-8888", "(48) 99999.8888"},
        {"telefone", "4833334444", "(48) 3333.4444"},
        {"telefone", " 999998888 ", "999998888"},    // nine digits: as typed, trimmed
        {"cpfcnpj", "1234567890", "012.345.678-90"}, // a valid CPF typed without its leading zero
        {"cpfcnpj", "11.222.333/0001-81", "11.222.333/0001-81"},
        {"cpfcnpj", "12345678900", ""}, // check digits wrong
        {"cpfcnpj", "11222333000182", ""},
    };
    for (const auto& c : Casos) {
        // The entries are decoded as UTF-8 so that the accented letters arrive as single
        // characters and are tested against the set as such.
        const QString entrada = QString::fromUtf8(c.Entrada);
        const QString rotina = QString::fromLatin1(c.Rotina);
        // Any routine name other than the first two falls to the CPF/CNPJ formatter, which returns
        // an empty text when verificar refuses the document.
        const QString r = rotina == "filtrar"    ? Kestro::PDV::Vendas::FiltrarCaracteres(entrada, letras)
                          : rotina == "telefone" ? Kestro::PDV::Vendas::FormatarTelefone(entrada)
                                                 : Kestro::PDV::Vendas::FormatarCPFCNPJ(entrada, verificar);
        EXPECT_EQ(r, QString::fromUtf8(c.Saida)) << c.Rotina << " " << c.Entrada;
    }
}
