/*
 * Builds the list windows and edit dialogs for POS terminals and their acquirers on two shared
 * bases, one for the grid with its actions and one for the dialog with its save and cancel flow. A
 * list action runs through Executar, opens a dialog by way of AbrirCadastro and reloads the grid
 * when the dialog ends with mrOk. Inside the dialog, Salvar calls Validar, then Gravar, and closes
 * only when both succeed. Grid row n stands for element n of the vector read by the last
 * Recarregar, so grid and vector must be refreshed together and in the same order.
 */
#include "composition/settings/TelasCadastro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/database/ErroBanco.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/messages/Tipos.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Composicao {

namespace {

// The title band of the base forms over the registers too.
QLabel* Cabecalho(QWidget* dono, const QString& titulo, const QString& subtitulo, const char* nomeTitulo,
                  const char* nomeSubtitulo, QVBoxLayout* raiz) {
    const Apresentacao::TFaixaTitulo faixa = Apresentacao::MontarFaixaTitulo(
        dono, QStringLiteral("pnlCabecalhoVenda"), QString::fromLatin1(nomeSubtitulo));
    QWidget* painel = faixa.Faixa;
    QLabel* t = faixa.Titulo;
    // The name is used for lookup, not only for styling: the derived dialogs find this label by
    // "lblTituloCabecalhoVenda" and dereference the result, so renaming it in one place breaks
    // them.
    t->setObjectName(QString::fromLatin1(nomeTitulo));
    t->setText(titulo);
    faixa.Subtitulo->setText(subtitulo);
    faixa.Subtitulo->show();
    raiz->addWidget(painel);
    return t;
}

// The content's margins inside the window, under the band.
QVBoxLayout* Corpo(QVBoxLayout* raiz) {
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 12, 12, 12);
    // The stretch of 1 gives the body the height left over by the band and the footer.
    raiz->addLayout(corpo, 1);
    return corpo;
}

QLineEdit* Campo(QWidget* dono, QFormLayout* form, const QString& rotulo, const char* nome, const QString& valor,
                 const std::function<void()>& aoMudar) {
    auto* e = new QLineEdit(valor, dono);
    e->setObjectName(QString::fromLatin1(nome));
    form->addRow(rotulo, e);
    // textEdited fires for typing but not for setText, so filling a field from code does not mark
    // the form as changed. The callback is captured by copy because the reference parameter may be
    // bound to a temporary that is gone after this call.
    QObject::connect(e, &QLineEdit::textEdited, dono, [aoMudar] { aoMudar(); });
    return e;
}

} // namespace

// ---------------- TFrmBasicoCadastro ----------------

TFrmBasicoCadastro::TFrmBasicoCadastro(QWidget* dono, TInteracaoCentral interacao, bool novo)
    : TFrmBasico(dono), FInteracao(std::move(interacao)), FNovo(novo) {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    Cabecalho(this, QStringLiteral("Cadastro"), QStringLiteral("Preencha os dados do cadastro."),
              "lblTituloCabecalhoVenda", "lblSubtituloCabecalhoVenda", raiz);
    auto* paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("PageControl1"));
    // The page is left without a layout; each derived constructor installs its own QFormLayout on
    // it.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    paginas->addTab(TabSheet1, QStringLiteral("Cadastro"));
    Corpo(raiz)->addWidget(paginas, 1);
    QWidget* rodape = Apresentacao::CriarRodape(this);
    rodape->setObjectName(QStringLiteral("pnlBotton"));
    auto* botoes = new QHBoxLayout(rodape);
    botoes->setContentsMargins(12, 10, 12, 10);
    botoes->setSpacing(8);
    botoes->addStretch(1);
    btnRegistroCancelar = new QPushButton(QStringLiteral("Voltar"), rodape);
    btnRegistroCancelar->setObjectName(QStringLiteral("btnRegistroCancelar"));
    Apresentacao::DefinirPapelBotao(btnRegistroCancelar, Apresentacao::TPapelBotao::bpVoltar);
    btnRegistroSalvar = new QPushButton(QStringLiteral("Salvar"), rodape);
    btnRegistroSalvar->setObjectName(QStringLiteral("btnRegistroSalvar"));
    Apresentacao::DefinirPapelBotao(btnRegistroSalvar, Apresentacao::TPapelBotao::bpConfirmar);
    for (QPushButton* b : {btnRegistroCancelar, btnRegistroSalvar}) {
        // In a dialog, push buttons are auto-default, and Enter in a line edit would otherwise
        // click one of them.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    raiz->addWidget(rodape);
    connect(btnRegistroSalvar, &QPushButton::clicked, this, [this] { Salvar(); });
    connect(btnRegistroCancelar, &QPushButton::clicked, this, [this] { Voltar(); });
    AtualizarBotoes();
    // Sized before the first show, which centres the window by its size.
    resize(520, 320);
}

// Reacts to any edit without comparing it with the original, so typing a character and deleting it
// again still counts as a change.
void TFrmBasicoCadastro::MarcarAlterado() {
    FAlterado = true;
    AtualizarBotoes();
}

void TFrmBasicoCadastro::AtualizarBotoes() { btnRegistroSalvar->setEnabled(EmEdicao()); }

void TFrmBasicoCadastro::showEvent(QShowEvent* e) {
    // The title is read at show time, when the derived object is complete; during the base
    // constructor the derived part does not exist yet. FNovo chooses the suffix.
    setWindowTitle(TituloCadastro() + (FNovo ? QStringLiteral(" [Novo Registro]") : QStringLiteral(" [Alterando]")));
    TFrmBasico::showEvent(e);
}

void TFrmBasicoCadastro::Salvar() {
    // Validar reports its own problem to the user, so a refusal returns here without a second
    // message.
    if (!Validar()) return;
    try {
        Gravar();
    } catch (const BancoDados::EBancoDados& e) {
        // A unique key violation gets its own text, as the user can correct that by changing the
        // record; other database errors show the database's message. Either way the form stays
        // open with what was typed.
        FInteracao.Erro(e.ViolacaoChaveUnica()
                            ? QStringLiteral("Código já cadastrado!")
                            : QStringLiteral("Ocorreu o seguinte erro ao salvar o registro\n") + e.Mensagem());
        return;
    } catch (const Kestro::Exception& e) {
        FInteracao.Erro(QStringLiteral("Ocorreu o seguinte erro ao salvar o registro\n") + e.Mensagem());
        return;
    }
    // Reached only when Gravar did not raise, so a failed save never counts as saved. Closing with
    // mrOk is what makes AbrirCadastro reload the list.
    FGravado = true;
    AtualizarBotoes();
    FecharCom(Mensagens::mrOk);
}

// Drops the edits without asking. The flags are cleared before closing so that the form no longer
// counts as being edited, and mrCancel tells the list that no reload is needed.
void TFrmBasicoCadastro::Voltar() {
    FAlterado = false;
    FNovo = false;
    FecharCom(Mensagens::mrCancel);
}

// Returning true lets the window close. With edits pending it returns false, whatever the user
// answers.
bool TFrmBasicoCadastro::FormCloseQuery() {
    if (FFechamentoPermitido || !EmEdicao()) return true;
    // The question itself can let another close request in; refusing it here keeps a second
    // question from opening over the first.
    if (FPerguntando) return false;
    // Salvar and Voltar close the form themselves; otherwise it stays open.
    FPerguntando = true;
    // Yes to the first question saves. No leads to the second, where yes discards and no returns
    // to the form. A save stopped by validation or by an error does not go on to the discard
    // question.
    if (FInteracao.Confirmar(QStringLiteral("Deseja gravar as alteracoes pendentes?"), true))
        Salvar();
    else if (FInteracao.Confirmar(QStringLiteral("Deseja descartar as alteracoes pendentes?"), true))
        Voltar();
    FPerguntando = false;
    return false;
}

// ---------------- TFrmBasicoManutencao ----------------

TFrmBasicoManutencao::TFrmBasicoManutencao(QWidget* dono, TInteracaoCentral interacao)
    : TFrmBasico(dono), FInteracao(std::move(interacao)) {
    // Running the dialog goes through this callable, by default a modal exec. A replacement must
    // return mrOk after a save, or the grid keeps showing the old rows.
    ExecutarFormCadastro = [](TFrmBasicoCadastro& f) { return f.exec(); };
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* menu = new QMenuBar(this);
    QMenu* registros = menu->addMenu(QStringLiteral("Registros"));
    registros->setObjectName(QStringLiteral("menuManutencao"));
    raiz->setMenuBar(menu);
    Cabecalho(this, QStringLiteral("Manutenção"),
              QStringLiteral("Use a barra de ações para consultar e manter os registros."), "lblTituloCabecalho",
              "lblSubtituloCabecalho", raiz);
    QVBoxLayout* corpo = Corpo(raiz);
    auto* barra = new QToolBar(this);
    // Makes one action and shares it between toolbar and menu, so enabling or disabling it affects
    // both. The trigger goes through Executar, which turns a Kestro::Exception into a message
    // instead of letting it escape into Qt's event loop. The method pointer is captured by copy
    // because this lambda's parameters are gone when the action fires.
    const auto acao = [&](QAction*& alvo, const char* nome, const QString& texto,
                          void (TFrmBasicoManutencao::*metodo)(), bool noMenu) {
        alvo = new QAction(texto, this);
        alvo->setObjectName(QString::fromLatin1(nome));
        barra->addAction(alvo);
        if (noMenu) registros->addAction(alvo);
        connect(alvo, &QAction::triggered, this, [this, metodo] { Executar([this, metodo] { (this->*metodo)(); }); });
    };
    acao(actCadastroNovo, "actCadastroNovo", QStringLiteral("Novo Registro"), &TFrmBasicoManutencao::Novo, true);
    acao(actCadastroAlterar, "actCadastroAlterar", QStringLiteral("Editar Registro"), &TFrmBasicoManutencao::Alterar,
         true);
    acao(actCadastroExcluir, "actCadastroExcluir", QStringLiteral("Excluir Registro"), &TFrmBasicoManutencao::Excluir,
         true);
    acao(actTelaAtualizar, "actTelaAtualizar", QStringLiteral("Atualizar Tela"), &TFrmBasicoManutencao::AtualizarTela,
         true);
    // Built apart from the others because it works on no record: it closes directly, without
    // Executar, and is not added to the menu.
    actTelaFechar = new QAction(QStringLiteral("Fechar"), this);
    actTelaFechar->setObjectName(QStringLiteral("actTelaFechar"));
    barra->addAction(actTelaFechar);
    connect(actTelaFechar, &QAction::triggered, this, [this] { FecharCom(Mensagens::mrOk); });
    corpo->addWidget(barra);
    gridRegistros = new QTableWidget(this);
    gridRegistros->setObjectName(QStringLiteral("gridRegistros"));
    // Whole-row, single selection lets currentRow stand for the one record that Alterar and
    // Excluir act on.
    gridRegistros->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridRegistros->setSelectionMode(QAbstractItemView::SingleSelection);
    gridRegistros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRegistros->horizontalHeader()->setStretchLastSection(true);
    gridRegistros->verticalHeader()->hide();
    // Double-clicking follows the same path as the edit action, including its error message and
    // the refresh of the actions.
    connect(gridRegistros, &QTableWidget::cellDoubleClicked, this, [this] { Executar([this] { Alterar(); }); });
    corpo->addWidget(gridRegistros, 1);
    // Sized before the first show, which centres the window by its size.
    resize(720, 480);
}

void TFrmBasicoManutencao::Executar(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const Kestro::Exception& e) {
        FInteracao.Erro(e.Mensagem());
    }
    // Runs after a failure too, so the buttons match the grid however the action ended.
    AtualizarAcoes();
}

int TFrmBasicoManutencao::Quantidade() const { return gridRegistros->rowCount(); }

// With an empty grid only Novo stays enabled. The derived constructors call this as well, so the
// actions start out right before any row has been read.
void TFrmBasicoManutencao::AtualizarAcoes() {
    const bool temLinhas = Quantidade() > 0;
    actCadastroNovo->setEnabled(true);
    actCadastroAlterar->setEnabled(temLinhas);
    actCadastroExcluir->setEnabled(temLinhas);
    actTelaAtualizar->setEnabled(temLinhas);
}

void TFrmBasicoManutencao::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    // Only the first show loads the rows; showing the window again keeps them. The flag is set
    // before Recarregar, so a failed first load is reported once and not retried on each show.
    if (FJanelaDimensionada) return;
    FJanelaDimensionada = true;
    Executar([this] { Recarregar(); });
}

// A negative row asks for a new record, otherwise it is an index into the loaded list. The
// unique_ptr destroys the dialog on return, even if the reload raises, so closed dialogs do not
// pile up under the parent window.
void TFrmBasicoManutencao::AbrirCadastro(int linha) {
    std::unique_ptr<TFrmBasicoCadastro> form = CriarFormCadastro(linha);
    if (ExecutarFormCadastro(*form) == Mensagens::mrOk) Recarregar();
}

void TFrmBasicoManutencao::Novo() { AbrirCadastro(-1); }

void TFrmBasicoManutencao::Alterar() {
    if (Quantidade() == 0) return;
    // currentRow is -1 when no cell is current, and max turns that into the first row. The check
    // above guarantees that the row exists.
    AbrirCadastro(std::max(0, gridRegistros->currentRow()));
}

void TFrmBasicoManutencao::Excluir() {
    // Unlike Alterar, which returns silently on an empty grid, this raises so that the user is
    // told why nothing was deleted.
    if (Quantidade() == 0)
        throw Infraestrutura::EDatabaseError(QStringLiteral("Não existem registros selecionados que se possa apagar!"));
    if (!FInteracao.Confirmar(QStringLiteral("Deseja realmente apagar o registro selecionado?"), true)) return;
    // The reload follows the deletion because the later rows move up by one and the old positions
    // no longer match. If the deletion raises, the reload is skipped and the grid stays as it was.
    ExcluirLinha(std::max(0, gridRegistros->currentRow()));
    Recarregar();
}

void TFrmBasicoManutencao::AtualizarTela() {
    if (FInteracao.Confirmar(QStringLiteral("Deseja realmente atualizar a tela?"), false)) Recarregar();
}

namespace {

// Expects the identifier as the first text of each row: column 0 is filled but hidden, so the user
// does not see it.
void PreencherGrade(QTableWidget* grade, const QStringList& titulos, const std::vector<QStringList>& linhas) {
    // Read before clear, which resets the model and loses the current cell.
    const int linhaAtual = grade->currentRow();
    grade->clear();
    grade->setColumnCount(int(titulos.size()));
    grade->setHorizontalHeaderLabels(titulos);
    grade->setRowCount(int(linhas.size()));
    // value(c) gives empty text when a row has fewer entries than there are titles. The table
    // takes ownership of the items.
    for (int l = 0; l < int(linhas.size()); ++l)
        for (int c = 0; c < int(titulos.size()); ++c)
            grade->setItem(l, c, new QTableWidgetItem(linhas[size_t(l)].value(c)));
    grade->setColumnHidden(0, true);
    // Keeps the selection near where it was: row 4 of a list that now has 3 rows becomes row 2,
    // and -1 becomes row 0. Column 1 is used because column 0 is hidden. An empty list is skipped,
    // since clamp needs its upper bound not to be below the lower one.
    if (!linhas.empty()) grade->setCurrentCell(std::clamp(linhaAtual, 0, int(linhas.size()) - 1), 1);
}

} // namespace

// ---------------- POS terminals ----------------

TFrmPOSManutencao::TFrmPOSManutencao(QWidget* dono, TFabricaConexaoCentral criarConexao,
                                     std::function<QString()> obterCNPJEmpresa, TInteracaoCentral interacao)
    : TFrmBasicoManutencao(dono, std::move(interacao)), FCadastro(std::move(criarConexao)),
      FObterCNPJEmpresa(std::move(obterCNPJEmpresa)) {
    setWindowTitle(QStringLiteral("Terminais POS"));
    // Sets the actions for the still empty grid; the rows are read on the first show.
    AtualizarAcoes();
}

// The vector is replaced only once the query has returned, so a failed read leaves both the old
// list and the old grid in place and still matching.
void TFrmPOSManutencao::Recarregar() {
    FTerminais = FCadastro.ListarTerminais();
    std::vector<QStringList> linhas;
    for (const TTerminalPOS& t : FTerminais)
        linhas.push_back({QString::number(t.Id), t.Descricao, t.NumeroSerie});
    PreencherGrade(gridRegistros,
                   {QStringLiteral("ID_POS"), QStringLiteral("Descrição"), QStringLiteral("Número de Série")}, linhas);
    AtualizarAcoes();
}

std::unique_ptr<TFrmBasicoCadastro> TFrmPOSManutencao::CriarFormCadastro(int linha) {
    TTerminalPOS t;
    if (linha < 0) {
        // The identifier is taken when the record is appended.
        t.Id = FCadastro.NovoIdTerminal();
        // Without a function to supply it, the company's CNPJ is left empty; calling an empty
        // std::function would throw.
        t.CNPJEmpresa = FObterCNPJEmpresa ? FObterCNPJEmpresa() : QString();
    } else {
        // The dialog works on a copy, so cancelling leaves the listed record untouched.
        t = FTerminais.at(size_t(linha));
    }
    return std::make_unique<TFrmPOSCadastro>(this, FCadastro, t, linha < 0, FInteracao);
}

// The grid position is translated to the terminal's Id through the loaded list, which therefore
// must not have changed since the grid was filled.
void TFrmPOSManutencao::ExcluirLinha(int linha) { FCadastro.ExcluirTerminal(FTerminais.at(size_t(linha)).Id); }

TFrmPOSCadastro::TFrmPOSCadastro(QWidget* dono, TCadastroPOS& cadastro, TTerminalPOS terminal, bool novo,
                                 TInteracaoCentral interacao)
    : TFrmBasicoCadastro(dono, std::move(interacao), novo), FCadastro(cadastro), FTerminal(std::move(terminal)) {
    // The base constructor has already created TabSheet1, so the fields can be placed on it here.
    auto* form = new QFormLayout(TabSheet1);
    const auto mudou = [this] { MarcarAlterado(); };
    edtDescricao = Campo(TabSheet1, form, QStringLiteral("Descrição *"), "edtDescricao", FTerminal.Descricao, mudou);
    edtNumeroSerie =
        Campo(TabSheet1, form, QStringLiteral("Número de série *"), "edtNumeroSerie", FTerminal.NumeroSerie, mudou);
    // Replaces the general "Cadastro" set by the base constructor, which runs before this class's
    // part of the object exists.
    findChild<QLabel*>(QStringLiteral("lblTituloCabecalhoVenda"))->setText(TituloCadastro());
}

void TFrmPOSCadastro::Gravar() {
    // Starting from the loaded record carries Id and CNPJEmpresa along, as they have no field on
    // the form. FTerminal itself is not changed, so a failed save can simply be tried again.
    TTerminalPOS t = FTerminal;
    t.Descricao = edtDescricao->text().trimmed();
    t.NumeroSerie = edtNumeroSerie->text().trimmed();
    // Checked after trimming, so a field with only spaces counts as empty. Raising here makes
    // Salvar show the text and keep the dialog open.
    if (t.Descricao.isEmpty()) throw Kestro::Exception(QStringLiteral("O campo Descrição é obrigatório."));
    if (t.NumeroSerie.isEmpty()) throw Kestro::Exception(QStringLiteral("O campo Número de Série é obrigatório."));
    FCadastro.GravarTerminal(t, Novo());
}

// ---------------- Acquirers ----------------

TFrmAdquirenteManutencao::TFrmAdquirenteManutencao(QWidget* dono, TFabricaConexaoCentral criarConexao,
                                                   TInteracaoCentral interacao)
    : TFrmBasicoManutencao(dono, std::move(interacao)), FCadastro(std::move(criarConexao)) {
    setWindowTitle(QStringLiteral("Adquirentes do POS"));
    AtualizarAcoes();
}

void TFrmAdquirenteManutencao::Recarregar() {
    FAdquirentes = FCadastro.ListarAdquirentes();
    std::vector<QStringList> linhas;
    // An acquirer without a terminal has IdPOS 0 and shows a blank cell instead of "0".
    for (const TAdquirentePOS& a : FAdquirentes)
        linhas.push_back({QString::number(a.Id), a.IdPOS > 0 ? QString::number(a.IdPOS) : QString(), a.Descricao,
                          a.CNPJ, a.MerchantId});
    PreencherGrade(gridRegistros,
                   {QStringLiteral("ID_ADQUIRENTE"), QStringLiteral("POS"), QStringLiteral("Descrição"),
                    QStringLiteral("CNPJ"), QStringLiteral("Estabelecimento")},
                   linhas);
    AtualizarAcoes();
}

// A new acquirer gets only its identifier; an existing one is copied from the loaded list, as for
// the terminals.
std::unique_ptr<TFrmBasicoCadastro> TFrmAdquirenteManutencao::CriarFormCadastro(int linha) {
    TAdquirentePOS a;
    if (linha < 0)
        a.Id = FCadastro.NovoIdAdquirente();
    else
        a = FAdquirentes.at(size_t(linha));
    return std::make_unique<TFrmAdquirenteCadastro>(this, FCadastro, a, linha < 0, FInteracao);
}

void TFrmAdquirenteManutencao::ExcluirLinha(int linha) {
    FCadastro.ExcluirAdquirente(FAdquirentes.at(size_t(linha)).Id);
}

TFrmAdquirenteCadastro::TFrmAdquirenteCadastro(QWidget* dono, TCadastroPOS& cadastro, TAdquirentePOS adquirente,
                                               bool novo, TInteracaoCentral interacao)
    : TFrmBasicoCadastro(dono, std::move(interacao), novo), FCadastro(cadastro), FAdquirente(std::move(adquirente)) {
    auto* form = new QFormLayout(TabSheet1);
    const auto mudou = [this] { MarcarAlterado(); };
    edtCNPJ = Campo(TabSheet1, form, QStringLiteral("CNPJ *"), "edtCNPJ", FAdquirente.CNPJ, mudou);
    edtDescricao =
        Campo(TabSheet1, form, QStringLiteral("Nome da adquirente *"), "edtDescricao", FAdquirente.Descricao, mudou);
    cbxPOS = new QComboBox(TabSheet1);
    cbxPOS->setObjectName(QStringLiteral("cbxPOS"));
    // The blank entry carries 0, the same value as an acquirer with no terminal, and must stay
    // first because index 0 is the fallback below.
    cbxPOS->addItem(QString(), 0);
    // The terminals are read while the dialog is being built, so a database error leaves
    // CriarFormCadastro and is reported by the list window without the dialog opening.
    for (const TTerminalPOS& t : FCadastro.ListarTerminais())
        cbxPOS->addItem(t.NumeroSerie + QStringLiteral(" - ") + t.Descricao, t.Id);
    // findData returns -1 for a terminal that is no longer listed: with IdPOS 7 deleted, max(0,
    // -1) selects the blank entry.
    cbxPOS->setCurrentIndex(std::max(0, cbxPOS->findData(FAdquirente.IdPOS)));
    form->addRow(QStringLiteral("Terminal POS *"), cbxPOS);
    // activated fires only on a choice by the user, so the setCurrentIndex above does not mark the
    // form as changed, in line with textEdited on the text fields.
    connect(cbxPOS, &QComboBox::activated, this, [this] { MarcarAlterado(); });
    edtMerchantId = Campo(TabSheet1, form, QStringLiteral("Estabelecimento (MerchantID)"), "edtMerchantId",
                          FAdquirente.MerchantId, mudou);
    findChild<QLabel*>(QStringLiteral("lblTituloCabecalhoVenda"))->setText(TituloCadastro());
}

// Validar and Gravar both build the record here, so what is checked is what gets stored. The copy
// of FAdquirente carries over whatever the form does not edit, such as the Id.
TAdquirentePOS TFrmAdquirenteCadastro::Atual() const {
    TAdquirentePOS a = FAdquirente;
    a.CNPJ = edtCNPJ->text().trimmed();
    a.Descricao = edtDescricao->text().trimmed();
    a.IdPOS = cbxPOS->currentData().toInt();
    a.MerchantId = edtMerchantId->text().trimmed();
    return a;
}

bool TFrmAdquirenteCadastro::Validar() {
    QString mensagem;
    // The result is 0 for a valid record, otherwise a number for the field to correct: 1 the
    // description, 2 the CNPJ, anything else the terminal list. A changed numbering in
    // CampoInvalidoAdquirente would send the focus to the wrong field.
    const int campo = CampoInvalidoAdquirente(Atual(), mensagem);
    if (campo == 0) return true;
    FInteracao.Erro(mensagem);
    QWidget* alvo = campo == 1   ? static_cast<QWidget*>(edtDescricao)
                    : campo == 2 ? static_cast<QWidget*>(edtCNPJ)
                                 : cbxPOS;
    // Focus is set after the message, so the user returns straight to the field that needs
    // correcting.
    alvo->setFocus();
    return false;
}

// Makes no checks of its own: Salvar reaches it only after Validar accepted the same field
// contents.
void TFrmAdquirenteCadastro::Gravar() { FCadastro.GravarAdquirente(Atual(), Novo()); }

} // namespace Kestro::PDV::Composicao
