/*
 * Drives the POS terminal and acquirer lists and their edit forms against a test database, as an
 * operator would: actions are triggered, keys typed and buttons clicked. A replaceable callback
 * fills in each form in place of the modal loop, and the test rig supplies the answers to
 * questions and records the errors shown. Results are then read from the list and straight from
 * the tables. The steps of a test build on each other, since they share one database and one list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "composition/settings/TelasCadastro.h"
#include "composition/settings/tests/CentralTeste.h"
#include "foundation/startup/DadosTerminal.h"

using namespace Kestro;
using namespace Kestro::PDV::Composicao;
using Kestro::Teste::TCentralTeste;

namespace {

// Types through key events, so the form sees the same changes as from an operator. An empty text
// just leaves the field cleared.
void Digitar(QLineEdit* campo, const QString& texto) {
    campo->clear();
    QTest::keyClicks(campo, texto);
}

// The list window over the terminal's database, with its forms driven by `preencher`.
struct TListaTeste {
    // Must stay ahead of Contexto: members are initialised in declaration order and the context is
    // made from this object.
    TCentralTeste Terminal;
    TContextoCentralConfiguracao Contexto = Terminal.Contexto();
    // Swapped before each action to play the next operator; when empty, the form is only shown and
    // its result returned.
    std::function<void(TFrmBasicoCadastro&)> Preencher;
    QStringList Titulos;

    template <typename T>
    void Ligar(T& lista) {
        // Replaces the modal execution, which would wait for a person. The form is shown, filled
        // in by the callback and its result handed back as the modal call would. The lambda keeps
        // `this`, so this object has to outlive the list.
        lista.ExecutarFormCadastro = [this](TFrmBasicoCadastro& form) {
            form.show();
            // Noted before the callback runs, since that usually closes the form.
            Titulos << form.windowTitle();
            if (Preencher) Preencher(form);
            return form.ModalResultado();
        };
        lista.show();
    }
};

} // namespace

// Two registrations over the same connection factory stand for two terminals. The second gets 2
// although the first stored no row, so an identifier is used up when it is asked for, not when the
// record is saved.
TEST(CadastrosPOS, IdentificadoresDoGeradorNaoColidemComOsJaCadastrados) {
    TCentralTeste t;
    const auto fabrica = t.Contexto().CriarConexaoLocal;
    TCadastroPOS a(fabrica), b(fabrica);
    EXPECT_EQ(a.NovoIdTerminal(), 1); // an empty table
    EXPECT_EQ(b.NovoIdTerminal(), 2); // another terminal appending meanwhile
    // Rows that arrived with identifiers of their own stay behind the generator.
    t.Sql(QStringLiteral(
        "insert into TB_ADQUIRENTE (ID_ADQUIRENTE, DESCRICAO, CNPJ) values (40, 'CARGA', '11222333000181')"));
    // The loaded row holds 40, so the next identifiers must be 41 and 42; a restart at 1 would
    // sooner or later run into that row.
    const int id = a.NovoIdAdquirente();
    EXPECT_EQ(id, 41);
    EXPECT_EQ(b.NovoIdAdquirente(), 42);
}

// One record goes through its whole life: created as SN-001, copied in vain, edited and finally
// deleted. Each stage needs the row left by the one before, so they cannot be reordered.
TEST(CadastrosPOS, TerminalPOSIncluidoAlteradoDuplicadoEExcluido) {
    TListaTeste l;
    TFrmPOSManutencao lista(
        nullptr, l.Contexto.CriarConexaoLocal, [] { return QStringLiteral("11222333000181"); }, l.Contexto.Interacao);
    l.Ligar(lista);
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Terminais POS"));
    // An empty list: only "new" is enabled, and delete refuses without asking.
    EXPECT_FALSE(lista.actCadastroAlterar->isEnabled() || lista.actCadastroExcluir->isEnabled() ||
                 lista.actTelaAtualizar->isEnabled());
    EXPECT_RECUSA(lista.Excluir(), PDV::Infraestrutura::EDatabaseError,
                  "Não existem registros selecionados que se possa apagar!");
    // No question recorded: the refusal comes before the confirmation, not after it.
    EXPECT_TRUE(l.Terminal.Perguntas.isEmpty());

    const auto novo = [&](const QString& descricao, const QString& serie) {
        // The two texts are captured by copy because the callback stays stored after this helper
        // returns, when its reference parameters are gone.
        l.Preencher = [&, descricao, serie](TFrmBasicoCadastro& f) {
            auto& pos = static_cast<TFrmPOSCadastro&>(f);
            EXPECT_FALSE(pos.btnRegistroSalvar->isEnabled() && !pos.Novo());
            Digitar(pos.edtDescricao, descricao);
            Digitar(pos.edtNumeroSerie, serie);
            QTest::mouseClick(pos.btnRegistroSalvar, Qt::LeftButton);
        };
        // Runs to the end before returning: form opened, filled in, saved and list reloaded, so
        // the results can be checked on the next line.
        lista.actCadastroNovo->trigger();
    };
    novo(QStringLiteral("POS balcao"), QStringLiteral("SN-001"));
    ASSERT_EQ(lista.Quantidade(), 1);
    EXPECT_EQ(l.Titulos.last(), QStringLiteral("Cadastro de terminal POS [Novo Registro]"));
    // The three parts come from three sources: 1 from the generator on an empty table, the CNPJ
    // from the function given to the list, the serial from the typed field.
    EXPECT_EQ(
        l.Terminal.Valor(QStringLiteral("select ID_POS || '|' || CNPJ_EMPRESA || '|' || NUMERO_SERIE from TB_POS"))
            .ComoTexto(),
        QStringLiteral("1|11222333000181|SN-001"));
    EXPECT_TRUE(lista.actCadastroExcluir->isEnabled());

    // The same serial again: the database's unique violation, shown as such; the form stays open.
    bool ficouAberto = false;
    l.Preencher = [&](TFrmBasicoCadastro& f) {
        auto& pos = static_cast<TFrmPOSCadastro&>(f);
        Digitar(pos.edtDescricao, QStringLiteral("POS copia"));
        Digitar(pos.edtNumeroSerie, QStringLiteral("SN-001"));
        QTest::mouseClick(pos.btnRegistroSalvar, Qt::LeftButton);
        // Read here, while the form is still up after the refused save; the assertion on it
        // follows once the action has returned.
        ficouAberto = pos.isVisible() && pos.EmEdicao();
        // Closing now asks to save (no), then to discard (yes).
        l.Terminal.Respostas = {false, true};
        pos.close();
    };
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(l.Terminal.Erros, QStringList{QStringLiteral("Código já cadastrado!")});
    EXPECT_TRUE(ficouAberto);
    // Only the last two questions are compared, so that earlier ones do not matter; their order
    // has to be save first, then discard.
    EXPECT_EQ(l.Terminal.Perguntas.mid(l.Terminal.Perguntas.size() - 2),
              (QStringList{QStringLiteral("Deseja gravar as alteracoes pendentes?"),
                           QStringLiteral("Deseja descartar as alteracoes pendentes?")}));
    EXPECT_EQ(lista.Quantidade(), 1);

    // A required field left empty: the save error with the reason.
    l.Terminal.Erros.clear();
    l.Preencher = [&](TFrmBasicoCadastro& f) {
        auto& pos = static_cast<TFrmPOSCadastro&>(f);
        // The description is deliberately left untouched, so the refusal comes from the store and
        // not from a duplicate: SN-002 is a new serial.
        Digitar(pos.edtNumeroSerie, QStringLiteral("SN-002"));
        QTest::mouseClick(pos.btnRegistroSalvar, Qt::LeftButton);
        pos.Voltar();
    };
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(l.Terminal.Erros, QStringList{QStringLiteral(
                                    "Ocorreu o seguinte erro ao salvar o registro\nO campo Descrição é obrigatório.")});

    // Edit: the existing record opens unchanged, "Salvar" waits for a change.
    l.Preencher = [&](TFrmBasicoCadastro& f) {
        auto& pos = static_cast<TFrmPOSCadastro&>(f);
        EXPECT_FALSE(pos.btnRegistroSalvar->isEnabled());
        Digitar(pos.edtDescricao, QStringLiteral("POS balcao 2"));
        EXPECT_TRUE(pos.btnRegistroSalvar->isEnabled());
        QTest::mouseClick(pos.btnRegistroSalvar, Qt::LeftButton);
    };
    // Edit works on the current row. Column 1 is chosen because column 0 holds the hidden key.
    lista.gridRegistros->setCurrentCell(0, 1);
    lista.actCadastroAlterar->trigger();
    EXPECT_EQ(l.Titulos.last(), QStringLiteral("Cadastro de terminal POS [Alterando]"));
    EXPECT_EQ(l.Terminal.Valor(QStringLiteral("select DESCRICAO from TB_POS where ID_POS = 1")).ComoTexto(),
              QStringLiteral("POS balcao 2"));

    // Delete asks with "Não" as the answer kept, then deletes on "Sim".
    l.Terminal.Respostas = {false};
    lista.actCadastroExcluir->trigger();
    EXPECT_EQ(lista.Quantidade(), 1);
    EXPECT_EQ(l.Terminal.Perguntas.last(), QStringLiteral("Deseja realmente apagar o registro selecionado?"));
    l.Terminal.Respostas = {true};
    lista.actCadastroExcluir->trigger();
    // Both sides are checked: the grid was refilled and the row is really gone from the table.
    EXPECT_EQ(lista.Quantidade(), 0);
    EXPECT_EQ(l.Terminal.Valor(QStringLiteral("select count(*) from TB_POS")).ComoInteiro(), 0);
}

TEST(CadastrosPOS, AdquirenteConfereNomeCNPJETerminal) {
    TListaTeste l;
    // Inserted before the window opens, so that the acquirer form has a terminal to offer.
    l.Terminal.Sql(QStringLiteral("insert into TB_POS (ID_POS, DESCRICAO, NUMERO_SERIE) values (3, 'POS 3', 'SN-3')"));
    TFrmAdquirenteManutencao lista(nullptr, l.Contexto.CriarConexaoLocal, l.Contexto.Interacao);
    l.Ligar(lista);
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Adquirentes do POS"));
    // An empty Erro marks a case that must be saved.
    struct TCaso {
        QString Nome, CNPJ;
        bool ComPOS;
        QString Erro;
    };
    // The first four cases break one rule each and are otherwise valid; 11222333000182 differs
    // from the good CNPJ only in its last check digit. The valid case comes last, so the single
    // row found at the end also proves that the refused ones stored nothing.
    const TCaso casos[] = {
        {QStringLiteral("  "), QStringLiteral("11222333000181"), true, QStringLiteral("Informe o nome da adquirente.")},
        // Punctuated, 18 characters: refused although its digits are right.
        {QStringLiteral("REDE"), QStringLiteral("11.222.333/0001-81"), true,
         QStringLiteral("Informe um CNPJ valido com 14 digitos.")},
        {QStringLiteral("REDE"), QStringLiteral("11222333000182"), true,
         QStringLiteral("Informe um CNPJ valido com 14 digitos.")},
        {QStringLiteral("REDE"), QStringLiteral("11222333000181"), false,
         QStringLiteral("Selecione o terminal POS. Cadastre um terminal se a lista estiver vazia.")},
        {QStringLiteral("REDE"), QStringLiteral("11222333000181"), true, QString()},
    };
    for (const TCaso& c : casos) {
        l.Terminal.Erros.clear();
        l.Preencher = [&](TFrmBasicoCadastro& f) {
            auto& a = static_cast<TFrmAdquirenteCadastro&>(f);
            // Two entries: index 0 selects no terminal, index 1 is the row inserted above. A
            // failed ASSERT leaves only this lambda, and the loop goes on.
            ASSERT_EQ(a.cbxPOS->count(), 2);
            EXPECT_EQ(a.cbxPOS->itemText(1), QStringLiteral("SN-3 - POS 3"));
            Digitar(a.edtDescricao, c.Nome);
            Digitar(a.edtCNPJ, c.CNPJ);
            Digitar(a.edtMerchantId, QStringLiteral("MID-9"));
            a.cbxPOS->setCurrentIndex(c.ComPOS ? 1 : 0);
            QTest::mouseClick(a.btnRegistroSalvar, Qt::LeftButton);
            // A refused save leaves the form open and it has to be discarded; after a good save it
            // is already closed.
            if (a.isVisible()) a.Voltar();
        };
        lista.actCadastroNovo->trigger();
        // With no errors the join is empty and matches the valid case, while a second message
        // would show up after ";" and fail the comparison.
        EXPECT_EQ(l.Terminal.Erros.join(u';'), c.Erro) << c.CNPJ.toStdString();
    }
    EXPECT_EQ(l.Terminal
                  .Valor(QStringLiteral("select count(*) || '|' || max(ID_POS) || '|' || max(MERCHANTID) "
                                        "from TB_ADQUIRENTE"))
                  .ComoTexto(),
              QStringLiteral("1|3|MID-9"));
    EXPECT_EQ(lista.Quantidade(), 1);
}
