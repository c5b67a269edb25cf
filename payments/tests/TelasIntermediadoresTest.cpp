// The intermediary windows over the real register: what the operator sees,
// what a confirmation re-reads, and edits never dropped without asking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "foundation/messages/Tipos.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/telas/TelaIntermediadores.h"
#include "payments/telas/TelaSelecionarIntermediador.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Pagamentos {
namespace {

// Hands the repositories the real fiscal check instead of a stub, so the CNPJ numbers used in
// these tests have to be valid ones.
const TValidarCNPJ CNPJValido = [](const QString& c) { return Fiscal::NFe::ValidarCNPJ(c); };

// Builds a record that has not been stored yet. The store identification follows from the code,
// LOJA-PAY for PAY, so a test can tell which record a window is showing although the CNPJ is the
// same in all of them.
TIntermediador Registro(const char* codigo, const char* nome, bool ativo = true) {
    TIntermediador i;
    i.Codigo = QString::fromLatin1(codigo);
    i.Nome = QString::fromLatin1(nome);
    i.CNPJ = QStringLiteral("11222333000181");
    i.IdentificacaoEstabelecimento = QStringLiteral("LOJA-") + i.Codigo;
    i.Ativo = ativo;
    return i;
}

// Finds the button by its object name, which makes those names part of what the windows must keep.
// The expectation prints the name when the lookup fails.
QPushButton* Botao(QWidget* tela, const char* nome) {
    auto* b = tela->findChild<QPushButton*>(QString::fromLatin1(nome));
    EXPECT_NE(b, nullptr) << nome;
    return b;
}

// QLineEdit emits textEdited only for input by the user, not for setText. Emitting it by hand lets
// the window react as it does to typing, for example by marking the record as changed.
void Digitar(QLineEdit* campo, const QString& texto) {
    campo->setText(texto);
    emit campo->textEdited(texto);
}

class TelasIntermediadoresTest : public ::testing::Test {
protected:
    // Saves two active records and one inactive. The windows list them by code, BCO, OLD, PAY, and
    // not in the order saved here; the tests rely on those row numbers.
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Vendas::Teste::ModeloEsquema());
        FRepositorio = Novo();
        FRepositorio->Salvar(Registro("BCO", "Banco Um"));
        FRepositorio->Salvar(Registro("PAY", "Plataforma Dois"));
        FRepositorio->Salvar(Registro("OLD", "Antigo", false));
    }
    // Opens a separate connection to the same database, so a repository made here can play the
    // part of another window that changes a record behind the one under test.
    std::unique_ptr<TIntermediadoresFireDAC> Novo() {
        auto c = std::make_shared<BancoDados::TConexao>(FBanco.Parametros());
        c->Abrir();
        return std::make_unique<TIntermediadoresFireDAC>(c, CNPJValido);
    }
    // Declared before the repository because members are destroyed in reverse order: the
    // repository and its connection go first, the database last.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TIntermediadoresFireDAC> FRepositorio;
    // Collects the notices that the windows would otherwise show, so their text and number can be
    // checked without a dialog waiting for an answer.
    QStringList FAvisos;
};

// Confirming does not trust what the combo box loaded earlier: the record is read again, and the
// window closes only if it is still active and unchanged.
TEST_F(TelasIntermediadoresTest, SelecaoMostraAtivosEConfereAntesDeContinuar) {
    TFrmSelecionarIntermediador tela(nullptr, FRepositorio.get(), [this](const QString& m) { FAvisos << m; },
                                     QStringLiteral("Pagamento POS de R$ 30,00"));
    EXPECT_EQ(tela.windowTitle(), "Intermediador deste pagamento");
    EXPECT_TRUE(tela.lblOrientacao->text().startsWith("Pagamento POS de R$ 30,00\nSelecione o banco"));
    // OLD is inactive and so is not offered, which leaves two of the three records.
    ASSERT_EQ(tela.Intermediador->count(), 2);
    EXPECT_EQ(tela.Intermediador->itemText(0), "BCO - Banco Um - 11222333000181");
    // Nothing is chosen in advance, not even with few records, so the operator has to pick one
    // deliberately.
    EXPECT_EQ(tela.Intermediador->currentIndex(), -1);
    EXPECT_EQ(tela.DadosIntermediador->text(), "Escolha um intermediador para conferir CNPJ e identificacao da loja.");

    QPushButton* continuar = Botao(&tela, "btnConfirmar");
    EXPECT_EQ(continuar->text(), "Continuar");
    continuar->click();
    EXPECT_EQ(FAvisos.join('|'), "Selecione o intermediador obrigatorio deste pagamento.");
    // A result of 0 means that the window has not been closed.
    EXPECT_EQ(tela.ModalResultado(), 0);

    tela.Intermediador->setCurrentIndex(1);
    EXPECT_EQ(tela.DadosIntermediador->text(), "CNPJ: 11222333000181\nIdentificacao da loja: LOJA-PAY");
    // Another window deactivates the chosen record meanwhile.
    auto outra = Novo();
    // Loaded anew so that the change is saved on the current revision.
    TIntermediador pay = outra->Carregar("PAY");
    pay.Ativo = false;
    outra->Salvar(pay);
    continuar->click();
    EXPECT_EQ(FAvisos.last(), "Intermediador inativado. Selecione outro cadastro ativo.");
    // The list was read again after the refusal: PAY is gone, BCO remains, and the selection is
    // cleared so that BCO is not taken in its place.
    EXPECT_EQ(tela.Intermediador->count(), 1);
    EXPECT_EQ(tela.Intermediador->currentIndex(), -1);
    EXPECT_FALSE(tela.Selecionado().PossuiDados());

    // Renamed meanwhile: the current data are shown selected, then confirmed.
    tela.Intermediador->setCurrentIndex(0);
    TIntermediador bco = outra->Carregar("BCO");
    bco.Nome = QStringLiteral("Banco Um Novo");
    outra->Salvar(bco);
    // This click only refreshes the data and keeps the record selected; the next one finds nothing
    // changed and closes the window. The operator thus confirms the name that was actually on the
    // screen.
    continuar->click();
    EXPECT_EQ(FAvisos.last(), "Cadastro atualizado. Confira os dados e confirme novamente.");
    EXPECT_EQ(tela.Intermediador->itemText(tela.Intermediador->currentIndex()), "BCO - Banco Um Novo - 11222333000181");
    continuar->click();
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    EXPECT_EQ(tela.Selecionado().Nome, "Banco Um Novo");
    // The first save made revision 1 and the rename revision 2, so the selection carries the
    // current data.
    EXPECT_EQ(tela.Selecionado().Revisao, 2);
    // One notice each for no selection, the deactivated record and the renamed one; the final
    // confirmation adds none.
    EXPECT_EQ(FAvisos.size(), 3);
}

TEST_F(TelasIntermediadoresTest, SelecaoModalETelaSemCadastro) {
    TIdentidadeIntermediadorPagamento identidade;
    // Queued before the window opens, because TrySelecionar does not return until it closes. The
    // timer fires inside the window's own event loop and plays the operator.
    QTimer::singleShot(0, [] {
        auto* tela = qobject_cast<TFrmSelecionarIntermediador*>(QApplication::activeModalWidget());
        ASSERT_NE(tela, nullptr);
        tela->Intermediador->setCurrentIndex(0);
        Botao(tela, "btnConfirmar")->click();
    });
    EXPECT_TRUE(TFrmSelecionarIntermediador::TrySelecionar(nullptr, FRepositorio.get(), identidade, {}));
    EXPECT_EQ(identidade.Codigo, "BCO");

    QTimer::singleShot(0, [] { Botao(QApplication::activeModalWidget(), "btnCancelar")->click(); });
    EXPECT_FALSE(TFrmSelecionarIntermediador::TrySelecionar(nullptr, FRepositorio.get(), identidade, {}));
    // The variable still held BCO from the first selection. Cancelling clears it, so a caller
    // cannot go on with the earlier choice by mistake.
    EXPECT_FALSE(identidade.PossuiDados());

    // A second database with the same schema and no records, apart from the one filled in SetUp.
    auto vazio = Kestro::Teste::TBancoTeste::Novo(Vendas::Teste::ModeloEsquema());
    auto c = std::make_shared<BancoDados::TConexao>(vazio.Parametros());
    c->Abrir();
    TIntermediadoresFireDAC semCadastro(c, CNPJValido);
    TFrmSelecionarIntermediador tela(nullptr, &semCadastro, [](const QString&) {});
    EXPECT_TRUE(tela.DadosIntermediador->text().startsWith("Nenhum intermediador ativo cadastrado."));
    EXPECT_THROW(TFrmSelecionarIntermediador(nullptr, nullptr), EArgumentNilException);
    EXPECT_THROW(TFrmIntermediadores(nullptr, nullptr), EArgumentNilException);
}

// Takes one record through a refused save, a good save and a conflict with another window,
// checking at each step that the typed text survives until the operator agrees to drop it.
TEST_F(TelasIntermediadoresTest, CadastroNovoSalvoEAlteradoPorOutraJanela) {
    // Both variables are captured by reference, so the test can change the operator's answer
    // halfway and count how often the question was asked.
    bool descartar = false;
    int perguntas = 0;
    TFrmIntermediadores tela(nullptr, FRepositorio.get(), [this](const QString& m) { FAvisos << m; },
                             [&] { ++perguntas; return descartar; });
    // Unlike the selection window, the register also lists inactive records, otherwise they could
    // not be activated again.
    ASSERT_EQ(tela.ListaIntermediadores->count(), 3);
    EXPECT_EQ(tela.ListaIntermediadores->item(1)->text(), "OLD - Antigo (inativo)");
    EXPECT_EQ(tela.Situacao->text(), "Novo cadastro. Preencha os quatro campos obrigatorios.");
    // There is no stored record to go back to yet.
    EXPECT_FALSE(tela.Recarregar->isEnabled());
    EXPECT_EQ(Botao(&tela, "btnConfirmar")->text(), "Salvar");

    // Typed with spaces and in lower case on purpose; after saving, the field shows the stored
    // form, MKT-1.
    Digitar(tela.Codigo, QStringLiteral(" mkt-1 "));
    Digitar(tela.Nome, QStringLiteral("Marketplace"));
    Digitar(tela.CNPJ, QStringLiteral("11.444.777/0001-61"));
    Digitar(tela.Identificacao, QStringLiteral("VENDEDOR 77"));
    EXPECT_EQ(tela.Situacao->text(), "Alteracoes ainda nao salvas.");
    Botao(&tela, "btnConfirmar")->click();
    // With its punctuation the number has 18 characters, so it is refused for its length; the
    // window does not strip the signs.
    EXPECT_EQ(FAvisos.last(), "CNPJ do intermediador: limite de 14 caracteres.");
    EXPECT_EQ(tela.Situacao->text(), FAvisos.last());
    EXPECT_EQ(tela.CNPJ->text(), "11.444.777/0001-61");  // what was typed stays

    Digitar(tela.CNPJ, QStringLiteral("11444777000161"));
    Botao(&tela, "btnConfirmar")->click();
    EXPECT_EQ(tela.Situacao->text(), "Cadastro salvo.");
    EXPECT_EQ(tela.Codigo->text(), "MKT-1");
    // The code identifies the stored record, so it is locked from the first save on.
    EXPECT_TRUE(tela.Codigo->isReadOnly());
    EXPECT_TRUE(tela.Recarregar->isEnabled());
    EXPECT_EQ(tela.Atual().Revisao, 1);
    EXPECT_EQ(tela.ListaIntermediadores->currentItem()->text(), "MKT-1 - Marketplace");
    EXPECT_EQ(FRepositorio->Carregar("MKT-1").IdentificacaoEstabelecimento, "VENDEDOR 77");

    // A second window saved the same record first.
    auto outra = Novo();
    TIntermediador mkt = outra->Carregar("MKT-1");
    mkt.Nome = QStringLiteral("Marketplace Outro");
    outra->Salvar(mkt);
    Digitar(tela.Nome, QStringLiteral("Marketplace Meu"));
    Botao(&tela, "btnConfirmar")->click();
    // The window still holds revision 1 while the other save made it 2. Writing anyway would
    // silently undo the other window's change.
    EXPECT_EQ(FAvisos.last(), "Cadastro alterado por outra operacao. Recarregue antes de salvar.");
    EXPECT_EQ(tela.Nome->text(), "Marketplace Meu");

    // Reload asks before dropping the typed name; refused, nothing changes.
    tela.Recarregar->click();
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(tela.Nome->text(), "Marketplace Meu");
    descartar = true;
    tela.Recarregar->click();
    EXPECT_EQ(tela.Nome->text(), "Marketplace Outro");
    // The reload brings in the new revision together with the new name, so a later save starts
    // from the current record.
    EXPECT_EQ(tela.Atual().Revisao, 2);
    EXPECT_FALSE(tela.Alterado());
}

// The answer to the discard question is no throughout this test, so a step that does leave the
// record proves that no question stood in its way.
TEST_F(TelasIntermediadoresTest, CadastroNaoPerdeEdicaoSemPerguntar) {
    bool descartar = false;
    TFrmIntermediadores tela(nullptr, FRepositorio.get(), [this](const QString& m) { FAvisos << m; },
                             [&] { return descartar; });
    // The form is untouched at this point, so the first record loads although discarding would be
    // refused.
    tela.ListaIntermediadores->setCurrentRow(0);
    EXPECT_EQ(tela.Codigo->text(), "BCO");
    EXPECT_TRUE(tela.Codigo->isReadOnly());
    EXPECT_EQ(tela.Situacao->text(), "Cadastro carregado. O codigo nao pode ser alterado.");

    // A check box counts as an edit just as typed text does.
    tela.Ativo->setChecked(false);
    EXPECT_TRUE(tela.Alterado());
    // Choosing another record, "Novo" and "Fechar" all keep the edit when refused.
    tela.ListaIntermediadores->setCurrentRow(2);
    EXPECT_EQ(tela.Codigo->text(), "BCO");
    // The list had already moved to row 2 and is set back, so the highlighted row and the form
    // keep showing the same record.
    EXPECT_EQ(tela.ListaIntermediadores->currentRow(), 0);
    Botao(&tela, "Novo")->click();
    EXPECT_EQ(tela.Codigo->text(), "BCO");
    Botao(&tela, "btnCancelar")->click();
    EXPECT_EQ(tela.ModalResultado(), 0);

    // Saving the deactivation, then moving on needs no question.
    Botao(&tela, "btnConfirmar")->click();
    EXPECT_EQ(tela.ListaIntermediadores->currentItem()->text(), "BCO - Banco Um (inativo)");
    // The same move that was refused above now goes through, because saving cleared the pending
    // change.
    tela.ListaIntermediadores->setCurrentRow(2);
    EXPECT_EQ(tela.Codigo->text(), "PAY");
    Botao(&tela, "Novo")->click();
    EXPECT_TRUE(tela.Codigo->text().isEmpty());
    EXPECT_FALSE(tela.Codigo->isReadOnly());
    // A new record matches no row, so the list keeps none selected.
    EXPECT_EQ(tela.ListaIntermediadores->currentRow(), -1);
    Botao(&tela, "btnCancelar")->click();
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrCancel);
    // Keeping an edit is silent: the refused moves above left no notice behind.
    EXPECT_TRUE(FAvisos.isEmpty()) << FAvisos.join('|').toStdString();
    // Read from the database, which shows that the deactivation was stored and not just displayed.
    EXPECT_FALSE(FRepositorio->Carregar("BCO").Ativo);
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
