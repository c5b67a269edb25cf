// The settings centre's window: its frame, the nine sections and every setting on them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "composition/settings/CentralConfiguracao.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/config/PersistenciaConfiguracao.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Composicao {

using Configuracao::TDefinicaoConfigPDV;

namespace {

// Builds the settings window: the frame with side list, search field and stacked pages, then the
// nine sections with their groups and controls. The constructor checks its context, creates the
// frame, reads the stored records and calls CriarSecoes, which needs the pages to exist. Controls
// come in two kinds: Catalogo binds one to a catalogue option and just reports changes, while
// Coluna binds one to a record column and also writes each edit into that record. FSecoes,
// FGrupos, FLigacoes and FControlesCatalogo collect what was built, and the loading, search and
// enabling code works from them.
struct TSecaoCentral {
    const char* Lista;
    const char* Pagina;
    QStyle::StandardPixmap Icone;
};

// The position is the section number used in Grupo calls, page indexes and MostrarSecao. Moving a
// row means renumbering those as well.
const TSecaoCentral kSecoes[TFrmConfigPdv::QuantidadeSecoes] = {
    {"Empresa", "Empresa", QStyle::SP_DirHomeIcon},
    {"Caixa e venda", "Caixa e venda", QStyle::SP_ComputerIcon},
    {"Aparência", "Aparência e operação", QStyle::SP_DesktopIcon},
    {"NFC-e", "NFC-e", QStyle::SP_FileDialogDetailedView},
    {"Pagamentos", "Pagamentos", QStyle::SP_DialogApplyButton},
    {"Equipamentos", "Equipamentos", QStyle::SP_DriveHDIcon},
    {"Conexões", "Conexões e integrações", QStyle::SP_DriveNetIcon},
    {"Backup e suporte", "Backup e diagnóstico", QStyle::SP_DialogSaveButton},
    {"Pedidos e delivery", "Pedidos, mesas e delivery", QStyle::SP_FileDialogListView},
};

using TOpcoes = std::vector<std::pair<QString, QString>>; // value, caption

// The caption is what the operator sees and the value travels as item data, which is what
// ColocarValorColuna searches for. The box has no parent yet; it gets one when Linha adds it to a
// form.
QComboBox* Lista(const TOpcoes& opcoes, bool editavel = false) {
    auto* c = new QComboBox;
    c->setEditable(editavel);
    for (const auto& [valor, legenda] : opcoes)
        c->addItem(legenda, valor);
    return c;
}

// For lists where the stored value is also what is shown, such as port speeds and printer names.
TOpcoes Iguais(const QStringList& valores) {
    TOpcoes o;
    for (const QString& v : valores)
        o.emplace_back(v, v);
    return o;
}

// With senha set, the typed characters are masked on screen; text() still gives the real content,
// so saving and loading are not affected.
QLineEdit* NovoTexto(bool senha = false) {
    auto* e = new QLineEdit;
    if (senha) e->setEchoMode(QLineEdit::Password);
    return e;
}

// The range also acts when values are loaded, since a spin box moves an outside value to its
// nearest limit.
QSpinBox* Inteiro(int minimo, int maximo) {
    auto* s = new QSpinBox;
    s->setRange(minimo, maximo);
    return s;
}

// Shows two decimals in the Brazilian manner, such as 12,50, while the stored text goes through
// the locale independent conversions in ColocarValor and ValorColuna. A value with more decimals
// is rounded when it is set.
QDoubleSpinBox* Decimal(double maximo) {
    auto* s = new QDoubleSpinBox;
    s->setDecimals(2);
    s->setRange(0, maximo);
    s->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return s;
}

// Runs through the enum from first to last model, both included. It relies on the values being
// consecutive, and a model added after ppExterno would need a new upper limit here.
QStringList ModelosImpressora() {
    QStringList r;
    for (int m = Impressao::ppTexto; m <= Impressao::ppExterno; ++m)
        r << Impressao::ModeloToStr(static_cast<Impressao::TKacPosPrinterModelo>(m));
    return r;
}

// Built the same way as the model list, so the same rule holds: consecutive values between pcNone
// and pc1252.
QStringList PaginasCodigo() {
    QStringList r;
    for (int p = Impressao::pcNone; p <= Impressao::pc1252; ++p)
        r << Impressao::PaginaCodigoToStr(static_cast<Impressao::TKacPosPaginaCodigo>(p));
    return r;
}

// Runs `acao` on every change of the control's value.
void AoMudar(QObject* dono, QWidget* controle, const std::function<void()>& acao) {
    // The connection belongs to dono, so it ends when dono or the control is destroyed. A widget
    // of a type not listed here gets no connection and no message, so a new kind of control needs
    // its own branch.
    if (auto* c = qobject_cast<QCheckBox*>(controle))
        QObject::connect(c, &QCheckBox::toggled, dono, acao);
    else if (auto* s = qobject_cast<QSpinBox*>(controle))
        QObject::connect(s, &QSpinBox::valueChanged, dono, acao);
    else if (auto* s = qobject_cast<QDoubleSpinBox*>(controle))
        QObject::connect(s, &QDoubleSpinBox::valueChanged, dono, acao);
    else if (auto* e = qobject_cast<QLineEdit*>(controle))
        QObject::connect(e, &QLineEdit::textChanged, dono, acao);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(controle))
        QObject::connect(m, &QPlainTextEdit::textChanged, dono, acao);
    else if (auto* l = qobject_cast<QComboBox*>(controle)) {
        // An editable list can change by choice or by typing, and each has its own signal.
        // Choosing an item may fire both, so the action must bear being run twice for one change.
        QObject::connect(l, &QComboBox::currentIndexChanged, dono, acao);
        if (l->isEditable()) QObject::connect(l, &QComboBox::editTextChanged, dono, acao);
    }
}

} // namespace

// A context without a configuration is refused in the initialiser list, because the members after
// FConfig are built from it. The controls stay without stored values here; showEvent fills them.
TFrmConfigPdv::TFrmConfigPdv(QWidget* dono, TContextoCentralConfiguracao contexto)
    : TFrmBasicoBranco(dono), FContexto(std::move(contexto)),
      FConfig(FContexto.Configuracao
                  ? *FContexto.Configuracao
                  : throw EInvalidOpException(QStringLiteral("Central sem configuracao do terminal"))),
      FPersistencia(Configuracao::PersistenciaConfiguracaoDe(FConfig)), FSegredos(FConfig.Credenciais()),
      FCatalogo(Configuracao::CatalogoConfiguracaoPDV()), FTerminalConfigurado(FConfig.PDV().NumeroTerminal()),
      FEmpresa(TRegistroCentral::Empresa()), FTerminal(TRegistroCentral::Terminal(FTerminalConfigurado)) {
    // Checked before CarregarRegistros, which calls through this pointer.
    if (!FPersistencia)
        throw EInvalidOpException(QStringLiteral("Configuracao do terminal nao conectada ao banco de dados"));
    // Default way to run a child dialog: modal, until it is closed. Being a stored callable, it
    // can be replaced by another one.
    ExecutarJanela = [](QDialog& janela) { janela.exec(); };
    Rastrear(QStringLiteral("CONFIG_CREATE"));
    setWindowTitle(QStringLiteral("Central de configurações"));
    CriarJanela();
    CarregarRegistros();
    // The sections fill the offered lists (printers, scale models, ports).
    CriarSecoes();
    Rastrear(QStringLiteral("CONFIG_IMPRESSORAS"));
    // Keeps the operating mode as it was stored when the window opened, so it must be read after
    // CarregarRegistros and before the operator can edit it.
    FModoInicial = FTerminal.Valor(QStringLiteral("APP_TIPO")).trimmed();
    Rastrear(QStringLiteral("CONFIG_CREATE_OK"));
}

TFrmConfigPdv::~TFrmConfigPdv() = default;

// Builds the frame without any setting: side list and terminal label on the left; title, search,
// pages and status line on the right. FSecoes must be complete when this returns, as Grupo indexes
// it.
void TFrmConfigPdv::CriarJanela() {
    lblDescricaoTela->setText(QStringLiteral("Central de configurações"));
    btnConfirmar->setText(QStringLiteral("Salvar alterações"));
    btnCancelar->setText(QStringLiteral("Cancelar"));

    auto* raiz = new QHBoxLayout(Dados());
    auto* lateral = new QVBoxLayout;
    lblTerminal = new QLabel(Dados());
    lblTerminal->setObjectName(QStringLiteral("lblTerminal"));
    lateral->addWidget(lblTerminal);
    lstSecoes = new QListWidget(Dados());
    lstSecoes->setObjectName(QStringLiteral("lstSecoes"));
    lstSecoes->setFixedWidth(220);
    lstSecoes->setStyleSheet(
        QStringLiteral("QListWidget { background: white; color: rgb(20,45,69); border: none; }"
                       "QListWidget::item { padding: 8px 4px; }"
                       "QListWidget::item:selected { background: rgb(236,244,232); color: rgb(10,111,81); }"));
    // Entries are added in table order, which makes the list row equal to the section number.
    for (const TSecaoCentral& s : kSecoes)
        lstSecoes->addItem(new QListWidgetItem(style()->standardIcon(s.Icone), QString::fromUtf8(s.Lista)));
    // The stretch factor gives the list the height that the terminal label leaves free.
    lateral->addWidget(lstSecoes, 1);
    raiz->addLayout(lateral);

    auto* direita = new QVBoxLayout;
    auto* topo = new QHBoxLayout;
    lblTituloSecao = new QLabel(Dados());
    lblTituloSecao->setObjectName(QStringLiteral("lblTituloSecao"));
    QFont f = lblTituloSecao->font();
    f.setBold(true);
    f.setPixelSize(16);
    lblTituloSecao->setFont(f);
    edtBuscaConfiguracao = new QLineEdit(Dados());
    edtBuscaConfiguracao->setObjectName(QStringLiteral("edtBuscaConfiguracao"));
    edtBuscaConfiguracao->setPlaceholderText(QStringLiteral("Buscar configuração"));
    edtBuscaConfiguracao->setClearButtonEnabled(true);
    chkOpcoesAvancadas = new QCheckBox(QStringLiteral("Opções avançadas"), Dados());
    chkOpcoesAvancadas->setObjectName(QStringLiteral("chkOpcoesAvancadas"));
    chkOpcoesAvancadas->setToolTip(QStringLiteral("Mostrar opcoes tecnicas em todas as secoes desta central."));
    topo->addWidget(lblTituloSecao, 1);
    topo->addWidget(edtBuscaConfiguracao, 1);
    topo->addWidget(chkOpcoesAvancadas);
    direita->addLayout(topo);

    FPaginas = new QStackedWidget(Dados());
    FPaginas->setObjectName(QStringLiteral("pgcCentral"));
    for (int i = 0; i < QuantidadeSecoes; ++i) {
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(QStringLiteral("scrollCentral%1").arg(i));
        // Lets the page follow the width of the scroll area, so that forms use the room available
        // and scrolling is needed only when they do not fit.
        rolagem->setWidgetResizable(true);
        auto* conteudo = new QWidget;
        auto* layout = new QVBoxLayout(conteudo);
        layout->setSpacing(8);
        // The stretch at the end pushes the groups to the top of a short page. Grupo counts on it
        // being the last item.
        layout->addStretch(1);
        rolagem->setWidget(conteudo);
        FPaginas->addWidget(rolagem);
        // Pushed in the same order as the pages, so FSecoes[i] and page i describe the same
        // section.
        FSecoes.push_back({rolagem, layout});
    }
    direita->addWidget(FPaginas, 1);
    lblEstado = new QLabel(QStringLiteral("Alterações aplicadas somente após salvar."), Dados());
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    direita->addWidget(lblEstado);
    raiz->addLayout(direita, 1);

    // A row of -1 means no selection and is ignored. The comparison with the current page avoids a
    // second pass when the page already matches the row.
    connect(lstSecoes, &QListWidget::currentRowChanged, this, [this](int linha) {
        if (linha >= 0 && FPaginas->currentIndex() != linha) MostrarSecao(linha);
    });
    // The search runs on each keystroke, without waiting for Enter.
    connect(edtBuscaConfiguracao, &QLineEdit::textChanged, this, [this](const QString& t) { Buscar(t); });
    connect(chkOpcoesAvancadas, &QCheckBox::toggled, this, [this] { AtualizarAvancadas(); });
}

// Creates a titled group at the end of a section and records it with its section and advanced
// flag. AtualizarAvancadas uses that record to show or hide the group, and
// AtualizarEstadoControles uses it to lock the company data.
QGroupBox* TFrmConfigPdv::Grupo(int secao, const QString& titulo, bool avancado) {
    auto* g = new QGroupBox(titulo);
    QString nome = QStringLiteral("grp");
    // Keeps only unaccented letters and digits, so "Cópias de segurança" gives
    // grpCopiasdeseguranca. Spaces and signs such as the middle dot are dropped. Code that looks a
    // group up by name depends on its title through this rule.
    for (const QChar c : Comercial::RemoverAcentos(titulo))
        if (c.isLetterOrNumber() && c.unicode() < 128) nome += c;
    g->setObjectName(nome);
    // The layout installs itself on the group. Linha casts the group's layout to this type, so it
    // must not be replaced by another kind.
    new QFormLayout(g);
    QVBoxLayout* layout = FSecoes[size_t(secao)].Layout;
    // Inserts before the closing stretch: the first group goes to position 0 with the stretch at
    // 1, the second to position 1 with the stretch at 2.
    layout->insertWidget(layout->count() - 1, g);
    FGrupos.push_back({g, secao, avancado});
    return g;
}

// Adding the row makes the control a child of the group. Campo can find it by name from then on,
// and the group takes over deleting it. With no label text the control spans the whole row.
void TFrmConfigPdv::Linha(QGroupBox* grupo, const QString& rotulo, QWidget* controle) {
    auto* form = static_cast<QFormLayout*>(grupo->layout());
    if (rotulo.isEmpty())
        form->addRow(controle);
    else
        form->addRow(new QLabel(rotulo), controle);
}

// The name lets other code replace the text later, as is done for lblOrigemDados and
// lblIdentidadeNumeracao, which start empty.
QLabel* TFrmConfigPdv::Nota(QGroupBox* grupo, const QString& texto, const char* nome) {
    auto* l = new QLabel(texto);
    l->setObjectName(QString::fromLatin1(nome));
    l->setWordWrap(true);
    Linha(grupo, {}, l);
    return l;
}

QPushButton* TFrmConfigPdv::Botao(QGroupBox* grupo, const QString& texto, const char* nome,
                                  const std::function<void()>& acao) {
    auto* b = new QPushButton(texto);
    b->setObjectName(QString::fromLatin1(nome));
    // Inside a dialog, an auto default button could be pressed by Enter while the operator is
    // typing in a field.
    b->setAutoDefault(false);
    // The action is copied into the handler, because the parameter is a reference that may be gone
    // by the time the button is clicked.
    connect(b, &QPushButton::clicked, this, [this, acao] {
        try {
            acao();
        } catch (const Kestro::Exception& e) {
            // Errors of the program's own type end as a message here, so the button actions can
            // throw them instead of each showing its own dialog. They must not travel on into the
            // event loop.
            FContexto.Interacao.Erro(e.Mensagem());
        }
    });
    Linha(grupo, {}, b);
    return b;
}

QWidget* TFrmConfigPdv::Catalogo(QGroupBox* grupo, const char* secao, const char* chave, const QString& rotulo,
                                 const QString& sufixo) {
    const auto definicao =
        Configuracao::LocalizarDefinicaoConfig(QString::fromLatin1(secao), QString::fromLatin1(chave));
    // A misspelt section or key in CriarSecoes stops the window from being built, instead of
    // leaving a control bound to nothing.
    if (!definicao)
        throw EArgumentException(QStringLiteral("Opcao ausente do catalogo: ") + QString::fromLatin1(chave));
    const TDefinicaoConfigPDV& d = *definicao;
    const QString id = d.Identificador();
    QWidget* controle = nullptr;
    // An option is drawn as a check box if its type is B, or if its type is S and its default is
    // "N" or "S". A text option with any other default, even an empty one, becomes a text field.
    bool marca = d.Tipo == QLatin1Char('B') ||
                 (d.Tipo == QLatin1Char('S') && (d.Padrao == QLatin1String("N") || d.Padrao == QLatin1String("S")));
    // Options that need a special widget are picked out by identifier before the general choice by
    // type. The identifier is the section and the key in capitals, joined by a bar.
    if (id == QLatin1String("TEF|SITEFAMBIENTE")) {
        controle = Lista(Iguais({QStringLiteral("PRODUCAO"), QStringLiteral("HOMOLOGACAO")}));
    } else if (id == QLatin1String("RESTAURANTE|IMPRESSORACOPA") ||
               id == QLatin1String("RESTAURANTE|IMPRESSORACOZINHA")) {
        // The list is editable, so a printer name can be typed when it is not offered or when no
        // printer list was supplied.
        controle = Lista(Iguais(FContexto.Impressoras ? FContexto.Impressoras() : QStringList()), true);
    } else if (id == QLatin1String("CALENDARIO_FISCAL|SEMEXPEDIENTE") ||
               id == QLatin1String("CALENDARIO_FISCAL|EXPEDIENTEEXCEPCIONAL")) {
        auto* memo = new QPlainTextEdit;
        // Limits the memo to a few lines so that the date lists do not push the rest of the
        // calendar down; longer content scrolls inside it.
        memo->setMaximumHeight(70);
        controle = memo;
    } else if (marca) {
        controle = new QCheckBox(rotulo);
    } else if (d.Tipo == QLatin1Char('I')) {
        // The limits come from the catalogue. The suffix is display text only: value() leaves it
        // out, so " minuto(s)" never reaches the stored setting.
        auto* s = Inteiro(d.Minimo, d.Maximo);
        s->setSuffix(sufixo);
        controle = s;
    } else if (d.Tipo == QLatin1Char('D')) {
        auto* s = Decimal(d.Maximo);
        // Decimal starts its range at 0, so the catalogue's own minimum has to be set afterwards.
        s->setMinimum(d.Minimo);
        controle = s;
    } else {
        auto* e = NovoTexto();
        if (id == QLatin1String("CALENDARIO_FISCAL|INICIO") || id == QLatin1String("CALENDARIO_FISCAL|FIM"))
            e->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
        controle = e;
    }
    // CentralAlterada and AtualizarEstadoControles look controls up by these catalogue names, for
    // example cfgPDVPerguntaEmitirCupomFiscal. Renaming one in the catalogue means changing it
    // there too.
    controle->setObjectName(d.Controle);
    controle->setToolTip(d.Ajuda);
    // A check box carries its own caption, so its row gets no label and the text does not appear
    // twice.
    Linha(grupo, marca ? QString() : rotulo, controle);
    // This entry is what ControleDe returns and what the check at the end of CriarSecoes looks
    // for.
    FControlesCatalogo.insert(id, controle);

    // Connected last, so that setting up the control is not taken for an edit. The handler stores
    // no value; a catalogue option is read from its control when it is needed.
    AoMudar(this, controle, [this, controle] { CentralAlterada(controle); });
    return controle;
}

// Binds a control to one column of the company or terminal record. The caller creates the control,
// so each column can have its own list, range or masking, and gets it back to add a tooltip.
QWidget* TFrmConfigPdv::Coluna(QGroupBox* grupo, TRegistroCentral& registro, const QString& coluna,
                               const QString& rotulo, QWidget* controle) {
    // The address of the record decides the prefix, so PIX_CHAVE of the terminal becomes
    // terPIX_CHAVE. The prefix also keeps columns of the two records apart if they share a name.
    controle->setObjectName((&registro == &FEmpresa ? QStringLiteral("emp") : QStringLiteral("ter")) + coluna);
    const bool marca = qobject_cast<QCheckBox*>(controle) != nullptr;
    if (marca) static_cast<QCheckBox*>(controle)->setText(rotulo);
    Linha(grupo, marca ? QString() : rotulo, controle);
    // CarregarColunas goes through this list, so a control missing from it would never show its
    // stored value.
    FLigacoes.push_back({&registro, coluna, controle});
    const auto mudou = [this, r = &registro, coluna, controle] {
        // While values are being loaded the text comes from the record itself, so writing it back
        // is pointless and would count as an edit.
        if (FCarregando) return;
        // The record is updated before the rules run. CentralAlterada may then change other
        // columns of the terminal, and its result must be the last one written. The captured
        // pointer refers to a member of the window, so it lives as long as the handler.
        r->DefinirValor(coluna, ValorColuna(controle));
        CentralAlterada(controle);
    };
    AoMudar(this, controle, mudou);
    return controle;
}

// Builds the groups section by section, in the order in which they appear. Nearly every row is a
// call to Coluna or Catalogo; the few fields belonging to neither get their name and change
// handler by hand and are loaded by code that knows that name.
void TFrmConfigPdv::CriarSecoes() {
    const QStringList impressoras = FContexto.Impressoras ? FContexto.Impressoras() : QStringList();
    TOpcoes ufs;
    // Without an open local connection the list of states holds just the blank entry. A stored
    // state is then added by ColocarValorColuna when loading, so it stays visible and is not lost.
    if (FContexto.ConexaoLocal && FContexto.ConexaoLocal->Aberta()) {
        BancoDados::TTransacao tx = FContexto.ConexaoLocal->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        BancoDados::TResultado r = tx.Consultar(QStringLiteral("SELECT UF, DESCRICAO FROM TB_UF ORDER BY DESCRICAO"));
        // The value is the state code alone and the caption joins code and name: the row SP, São
        // Paulo is shown as "SP - São Paulo" and stored as "SP".
        while (r.Proximo())
            ufs.emplace_back(r.Texto(0), r.Texto(0) + QStringLiteral(" - ") + r.Texto(1));
    }
    // The blank entry comes first, so a record with no state selects it instead of showing the
    // first real state.
    ufs.insert(ufs.begin(), {QString(), QString()});

    // 0 Empresa
    QGroupBox* g = Grupo(0, QStringLiteral("Origem dos dados"));
    // Starts empty; AtualizarEstadoControles writes the text according to the back office tick. It
    // also exempts this group from the lock by its title.
    Nota(g, {}, "lblOrigemDados");
    g = Grupo(0, QStringLiteral("Identificação da empresa"));
    Coluna(g, FEmpresa, QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão social"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("NOME_FANTASIA"), QStringLiteral("Nome fantasia"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("INSCR_ESTADUAL"), QStringLiteral("Inscrição estadual"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("INSCR_MUNICIPAL"), QStringLiteral("Inscrição municipal"), NovoTexto());
    // The blank entry stands for a regime not yet chosen. The stored value is the digit alone,
    // without the description beside it.
    Coluna(g, FEmpresa, QStringLiteral("CRT"), QStringLiteral("Regime tributário"),
           Lista({{QString(), QString()},
                  {QStringLiteral("1"), QStringLiteral("1 - Simples Nacional")},
                  {QStringLiteral("2"), QStringLiteral("2 - Simples com excesso de sublimite")},
                  {QStringLiteral("3"), QStringLiteral("3 - Regime normal")},
                  {QStringLiteral("4"), QStringLiteral("4 - MEI")}}));
    g = Grupo(0, QStringLiteral("Endereço"));
    Coluna(g, FEmpresa, QStringLiteral("CEP"), QStringLiteral("CEP"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("UF"), QStringLiteral("UF"), Lista(ufs));
    Coluna(g, FEmpresa, QStringLiteral("CIDADE"), QStringLiteral("Município"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("ENDERECO"), QStringLiteral("Logradouro"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("NUMERO"), QStringLiteral("Número"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("BAIRRO"), QStringLiteral("Bairro"), NovoTexto());
    g = Grupo(0, QStringLiteral("Contato"));
    Coluna(g, FEmpresa, QStringLiteral("CONTATO"), QStringLiteral("Contato"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("FONE"), QStringLiteral("Telefone"), NovoTexto());
    Coluna(g, FEmpresa, QStringLiteral("EMAIL"), QStringLiteral("E-mail"), NovoTexto());
    g = Grupo(0, QStringLiteral("Identidade visual"));
    // The path belongs to the terminal record although the group stands in the company section.
    // Together with the exemption of "Identidade visual" from the lock, this keeps the logo
    // editable while the back office maintains the company data.
    Coluna(g, FTerminal, QStringLiteral("LOGOMARCA"), QStringLiteral("Logomarca da loja (padrão quando ausente)"),
           NovoTexto())
        ->setToolTip(QStringLiteral("PNG, JPG ou BMP de ate 2 MB e 2048 x 2048 pixels. Vazio: logo padrao."));
    Botao(g, QStringLiteral("Escolher logomarca..."), "btnLogomarca", [this] { EscolherLogomarca(); });

    // 1 Caixa e venda
    g = Grupo(1, QStringLiteral("Emissao da NFC-e"));
    Coluna(g, FTerminal, QStringLiteral("APP_TIPO"), QStringLiteral("Modo de operacao deste caixa"),
           Lista({{QStringLiteral("NFCE"), QStringLiteral("NFC-e")},
                  {QStringLiteral("NAO_FISCAL"), QStringLiteral("Nao fiscal")}}));
    Catalogo(g, "PDV", "PerguntaEmitirCupomFiscal", QStringLiteral("Perguntar se a NFC-e sera emitida neste PDV"));
    g = Grupo(1, QStringLiteral("Identificacao do caixa"));
    // The terminal number belongs to neither the catalogue nor a record binding. showEvent fills
    // the field by its name, and the handler below reports its changes.
    auto* numero = NovoTexto();
    numero->setObjectName(QStringLiteral("edtNumeroTerminal"));
    numero->setValidator(new QIntValidator(0, 99999, numero));
    Linha(g, QStringLiteral("Número do terminal"), numero);
    Nota(g, QStringLiteral("Série da NFC-e: -"), "lblSerieNFCe");
    // The series label is refreshed even during loading, as AtualizarSerie does not look at the
    // guard; that is how it gets its first text. CentralAlterada ignores the same signal until
    // loading has ended.
    connect(numero, &QLineEdit::textChanged, this, [this, numero] {
        AtualizarSerie();
        CentralAlterada(numero);
    });
    Coluna(g, FTerminal, QStringLiteral("CONTROLAR_TURNO"), QStringLiteral("Controle de turno"), new QCheckBox);
    Catalogo(g, "PDV", "FecharDiaAnteriorAutomaticamente", QStringLiteral("Fechar dia anterior automaticamente"));
    g = Grupo(1, QStringLiteral("Valores e identificacao do consumidor"));
    Catalogo(g, "VENDA", "AjusteTotalCupom", QStringLiteral("Ajustar total da venda"));
    Catalogo(g, "PDV", "LimiteVendaSemIdentificacao", QStringLiteral("Limite sem identificação do consumidor"));

    // 2 Aparência
    g = Grupo(2, QStringLiteral("Exibição"));
    Coluna(g, FTerminal, QStringLiteral("TELA_INTEIRA"), QStringLiteral("Usar tela inteira"), new QCheckBox);
    Catalogo(g, "INTEGRACAO", "UtilizaImagemProduto", QStringLiteral("Imagem dos produtos"));
    g = Grupo(2, QStringLiteral("Operação"));
    Catalogo(g, "PDV", "AutoAtualizar", QStringLiteral("Atualizar cadastros nas buscas"));
    Catalogo(g, "PDV", "MostraTecladoTouch", QStringLiteral("Teclado touch (detecção automática mantida)"));
    g = Grupo(2, QStringLiteral("Resumo da venda concluida"));
    Catalogo(g, "PDV", "TempoResumoFinalSegundos", QStringLiteral("Tempo do resumo final (segundos)"));

    // 3 NFC-e
    g = Grupo(3, QStringLiteral("Ambiente e autorização"));
    // The stored letter is P or H. The value also goes into the identity of the NFC-e counter when
    // the numbering is loaded.
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_TIPO_AMBIENTE"), QStringLiteral("Ambiente fiscal"),
           Lista({{QStringLiteral("P"), QStringLiteral("Produção")},
                  {QStringLiteral("H"), QStringLiteral("Homologação")}}));
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_UF_DESTINO"), QStringLiteral("UF de emissão"), Lista(ufs));
    Coluna(g, FTerminal, QStringLiteral("NFE_TOKEN_ID"), QStringLiteral("Identificador do CSC"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("NFE_TOKEN_NUMERO"), QStringLiteral("Token CSC"), NovoTexto(true));
    g = Grupo(3, QStringLiteral("Certificado digital"));
    Coluna(g, FTerminal, QStringLiteral("NFE_CERTIFICADO_NUMERO"), QStringLiteral("Certificado digital"), NovoTexto());
    Botao(g, QStringLiteral("Selecionar certificado..."), "btnSelecionarCertificado",
          [this] { SelecionarCertificado(); });
    Coluna(g, FTerminal, QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("Senha do certificado"),
           NovoTexto(true));
    // These three fields only display what ConsultarCertificado finds. They have no binding and no
    // change handler, so filling them does not mark the window as altered.
    for (const auto& [nome, rotulo] : {std::pair{"edtValidadeCertificado", "Validade do certificado"},
                                       std::pair{"edtCNPJCertificado", "CNPJ do certificado"},
                                       std::pair{"edtTitularCertificado", "Titular do certificado"}}) {
        auto* e = NovoTexto();
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        Linha(g, QString::fromUtf8(rotulo), e);
    }
    // Connected after Coluna has connected its own handler to the same signal. Qt runs the
    // handlers in the order of connection, so FTerminal already holds the new serial number when
    // ConsultarCertificado reads it.
    connect(static_cast<QLineEdit*>(Campo(QStringLiteral("terNFE_CERTIFICADO_NUMERO"))), &QLineEdit::textChanged, this,
            [this] {
                if (!FCarregando) ConsultarCertificado();
            });
    g = Grupo(3, QStringLiteral("Contingência e envio"));
    Catalogo(g, "PDV", "DiasVerificacaoNFCeOFFLine", QStringLiteral("Dias para verificar NFC-e offline"),
             QStringLiteral(" dia(s)"));
    Catalogo(g, "PDV", "TempoEsperaEnvioOffline", QStringLiteral("Intervalo de envio offline"),
             QStringLiteral(" minuto(s)"));
    Catalogo(g, "PDV", "VerificarAntesEnviar", QStringLiteral("Verificação antes do envio"));
    Catalogo(g, "WEBSERVICE", "EnviaEmSegundoPlano", QStringLiteral("Envio em segundo plano"));
    Catalogo(g, "WEBSERVICE", "VerificaWsAntesAbrirCupom", QStringLiteral("Consulta antes de abrir cupom"));
    // The last argument marks the group as advanced, which keeps it hidden until the advanced box
    // is ticked. Its options are still loaded like the others.
    g = Grupo(3, QStringLiteral("Parâmetros fiscais avançados"), true);
    Catalogo(g, "PDV", "CFOPTributados", QStringLiteral("CFOP dos produtos tributados"));
    Catalogo(g, "PDV", "CFOPST", QStringLiteral("CFOP de substituicao tributaria"));
    Catalogo(g, "PDV", "CFOPNaoTributados", QStringLiteral("CFOP dos produtos nao tributados"));
    Catalogo(g, "PDV", "IBPTModoCompacto", QStringLiteral("Consultar IBPT em modo compacto"));
    Catalogo(g, "PDV", "GravarXMLEnviado", QStringLiteral("Gravar XML enviado"));
    g = Grupo(3, QStringLiteral("Comunicação fiscal avançada"), true);
    Catalogo(g, "WEBSERVICE", "TimeOut", QStringLiteral("Timeout fiscal (milissegundos)"));
    Catalogo(g, "WEBSERVICE", "AguardarConsultaRet", QStringLiteral("Espera da consulta (milissegundos)"));
    Catalogo(g, "WEBSERVICE", "IntervaloTentativas", QStringLiteral("Intervalo de tentativas (milissegundos)"));
    Catalogo(g, "WEBSERVICE", "Tentativas", QStringLiteral("Tentativas de consulta fiscal"));
    Catalogo(g, "WEBSERVICE", "AjustaAguardaConsultaRet", QStringLiteral("Ajustar espera da consulta automaticamente"));
    Catalogo(g, "WEBSERVICE", "ForcarOffLine", QStringLiteral("Operar em contingencia offline"));
    Catalogo(g, "NFCE", "PastaRaizesFiscais", QStringLiteral("Pasta das raízes fiscais confiáveis (ICP-Brasil)"));
    g = Grupo(3, QStringLiteral("Numeracao inicial para migracao"), true);
    // CarregarNumeracaoMigracao fills this label and the number below it. In the restricted modes
    // that step is skipped and both stay empty.
    Nota(g, {}, "lblIdentidadeNumeracao");
    auto* ultimo = NovoTexto();
    ultimo->setObjectName(QStringLiteral("edtUltimoNumeroNFCe"));
    // Allows at most nine digits to be typed.
    ultimo->setValidator(new QIntValidator(0, 999999999, ultimo));
    ultimo->setToolTip(
        QStringLiteral("Ultimo numero da NFC-e (migracao). Ex.: 500 para a proxima ser 501. Somente avancar, antes da "
                       "primeira reserva "
                       "ou emissao nesta identidade. Aplicado ao salvar; cancelar nao altera o contador."));
    Linha(g, QStringLiteral("Ultimo numero da NFC-e"), ultimo);
    // The field is outside the catalogue and the records, so its change has to be reported by
    // hand.
    connect(ultimo, &QLineEdit::textChanged, this, [this, ultimo] { CentralAlterada(ultimo); });
    g = Grupo(3, QStringLiteral("Calendário fiscal da contingência offline"), true);
    // CentralAlterada clears this tick whenever another calendar field changes, so the
    // confirmation refers to the contents as they stand.
    Catalogo(g, "CALENDARIO_FISCAL", "Confirmado",
             QStringLiteral("Conferi a aplicabilidade deste calendário ao prazo da NFC-e neste município."));
    Catalogo(g, "CALENDARIO_FISCAL", "Municipio", QStringLiteral("Município do emitente (IBGE)"));
    Catalogo(g, "CALENDARIO_FISCAL", "Inicio", QStringLiteral("Vigência inicial"));
    Catalogo(g, "CALENDARIO_FISCAL", "Fim", QStringLiteral("Vigência final"));
    Catalogo(g, "CALENDARIO_FISCAL", "Fonte", QStringLiteral("Ato e endereço HTTPS da fonte oficial"));
    const char* dias[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    // The keys count from 1 with Sunday first: i = 0 gives Dia1 with "Dom" and i = 6 gives Dia7
    // with "Sáb". The temporary key text lives until the call ends, and Catalogo makes its own
    // copy of it.
    for (int i = 0; i < 7; ++i)
        Catalogo(g, "CALENDARIO_FISCAL", QStringLiteral("Dia%1").arg(i + 1).toLatin1().constData(),
                 QString::fromUtf8(dias[i]));
    Catalogo(g, "CALENDARIO_FISCAL", "SemExpediente", QStringLiteral("Sem expediente (dd/mm/aaaa; ...)"));
    Catalogo(g, "CALENDARIO_FISCAL", "ExpedienteExcepcional",
             QStringLiteral("Aberturas excepcionais (dd/mm/aaaa; ...)"));
    Nota(g,
         QStringLiteral("Prazo: transmitir assim que a comunicação voltar, até o final do primeiro dia útil seguinte à "
                        "emissão. O calendário apenas apura o limite; nunca adia ou bloqueia o envio."),
         "lblAjudaCalendario");

    // 4 Pagamentos
    g = Grupo(4, QStringLiteral("SiTef"));
    // Ticking SiTef clears the option below through CentralAlterada, and AtualizarEstadoControles
    // keeps that one disabled for as long as SiTef is ticked.
    Coluna(g, FTerminal, QStringLiteral("TEF_SITEF"), QStringLiteral("Utilizar SiTef"), new QCheckBox);
    Coluna(g, FTerminal, QStringLiteral("TEF_TEFDIAL"), QStringLiteral("Utilizar TEF cliente"), new QCheckBox);
    Coluna(g, FTerminal, QStringLiteral("SITEF_IP"), QStringLiteral("Servidor SiTef"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SITEF_LOJA"), QStringLiteral("Código da loja"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SITEF_TERMINAL"), QStringLiteral("Código do terminal SiTef"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SITEF_PORTAPINPAD"), QStringLiteral("Porta do pinpad (0 = automática)"),
           Inteiro(0, 999));
    Catalogo(g, "TEF", "SiTefAmbiente", QStringLiteral("Ambiente SiTef (PRODUCAO/HOMOLOGACAO)"));
    Catalogo(g, "TEF", "MensagemPinPad", QStringLiteral("Mensagem no pinpad"));
    g = Grupo(4, QStringLiteral("SiTef · opções avançadas"), true);
    Coluna(g, FTerminal, QStringLiteral("SITEF_PARAMETROS"), QStringLiteral("Parâmetros adicionais SiTef"),
           NovoTexto());
    Catalogo(g, "TEF", "SiTefDiretorioDLL", QStringLiteral("Pasta da biblioteca SiTef Win32"));
    g = Grupo(4, QStringLiteral("POS e cadastros"));
    Catalogo(g, "VENDA", "DigitaVendaPOS", QStringLiteral("Digitar dados do POS"));
    Botao(g, QStringLiteral("Adquirentes do POS..."), "btnAdquirentes", [this] { AbrirAdquirentes(); });
    Botao(g, QStringLiteral("Terminais POS..."), "btnTerminaisPOS", [this] { AbrirTerminaisPOS(); });
    g = Grupo(4, QStringLiteral("PIX"));
    Coluna(g, FTerminal, QStringLiteral("PIX_CHAVE"), QStringLiteral("Chave PIX"), NovoTexto());

    // 5 Equipamentos
    g = Grupo(5, QStringLiteral("Impressora"));
    // The direct ESC/POS entry stands before the installed printers. The list is editable, so a
    // name that is not installed at the moment can still be kept or typed.
    Coluna(g, FTerminal, QStringLiteral("IMPRESSORA"), QStringLiteral("Impressora"),
           Lista(Iguais(QStringList{QString::fromUtf8(Impressao::ImpressoraEscPosDireta)} + impressoras), true));
    Coluna(g, FTerminal, QStringLiteral("IMP_MODELO"), QStringLiteral("Modelo de impressão"),
           Lista(Iguais(ModelosImpressora())));
    QStringList portas = FContexto.ListarPortasSeriais ? FContexto.ListarPortasSeriais() : QStringList();
    // Each installed printer is also offered as a raw queue: a printer named Cozinha adds the port
    // "RAW:Cozinha" after the serial ports.
    for (const QString& i : impressoras)
        portas << QStringLiteral("RAW:") + i;
    auto* porta = Lista(Iguais(portas), true);
    porta->setToolTip(QStringLiteral("Porta serial, /dev/usb/lp0, TCP:endereco:9100 ou RAW:fila de impressao"));
    Coluna(g, FTerminal, QStringLiteral("IMP_PORTA"), QStringLiteral("Porta da impressora"), porta);
    // Two speeds are offered and the list cannot be typed in. Another stored speed is added on
    // loading and stays selected.
    Coluna(g, FTerminal, QStringLiteral("IMP_VELOCIDADE"), QStringLiteral("Velocidade da impressora"),
           Lista(Iguais({QStringLiteral("9600"), QStringLiteral("115200")})));
    Coluna(g, FTerminal, QStringLiteral("IMP_PAGINA_CODIGO"), QStringLiteral("Página de código"),
           Lista(Iguais(PaginasCodigo())));
    Catalogo(g, "PDV", "UtilizaImpressoraA4", QStringLiteral("Impressão A4"));
    // This title is tied to other code: it gives the name grpComprovantes, and it is one of the
    // groups that stay visible in orders mode.
    g = Grupo(5, QStringLiteral("Comprovantes"));
    Coluna(g, FTerminal, QStringLiteral("IMP_UMA_LINHA"), QStringLiteral("Item em uma linha"), new QCheckBox);
    Catalogo(g, "PDV", "ImprimirClienteRodape", QStringLiteral("Cliente no rodapé do comprovante"));
    Catalogo(g, "PDV", "ImprimirMensagemSecaoRodape", QStringLiteral("Mensagem da seção no comprovante"));
    Catalogo(g, "PDV", "ImprimirLogo", QStringLiteral("Imprimir logomarca da loja"));
    Catalogo(g, "PDV", "CortarPapelEntreVias", QStringLiteral("Cortar papel entre as vias"));
    Catalogo(g, "PDV", "CorteParcial", QStringLiteral("Usar corte parcial"));
    Coluna(g, FTerminal, QStringLiteral("IMP_ESPACOENTRELINHAS"), QStringLiteral("Espaço entre linhas"),
           Inteiro(0, 255));
    Coluna(g, FTerminal, QStringLiteral("ECF_LINHAS_ENTRE_CUPOM"), QStringLiteral("Linhas entre comprovantes"),
           Inteiro(1, 99));
    Catalogo(g, "PDV", "ColunasNaoFiscal", QStringLiteral("Colunas dos comprovantes"));
    Coluna(g, FTerminal, QStringLiteral("IMP_QRCODE_LATERAL"), QStringLiteral("QR Code lateral no DANFE NFC-e"),
           new QCheckBox)
        ->setToolTip(
            QStringLiteral("Ative somente se a impressora suportar o QR Code lateral. Desmarcado, imprime no centro."));
    g = Grupo(5, QStringLiteral("Margens de impressão"));
    Coluna(g, FTerminal, QStringLiteral("IMP_MARGEM_TOPO"), QStringLiteral("Margem superior"), Decimal(100));
    Coluna(g, FTerminal, QStringLiteral("IMP_MARGEM_RODAPE"), QStringLiteral("Margem inferior"), Decimal(100));
    Coluna(g, FTerminal, QStringLiteral("IMP_MARGEM_ESQUERDA"), QStringLiteral("Margem esquerda"), Decimal(100));
    Coluna(g, FTerminal, QStringLiteral("IMP_MARGEM_DIREITA"), QStringLiteral("Margem direita"), Decimal(100));
    g = Grupo(5, QStringLiteral("Balança e etiqueta"));
    // Without a supplied list of scale models, "balNenhum" is the one model offered.
    Coluna(g, FTerminal, QStringLiteral("BAL_MODELO"), QStringLiteral("Modelo da balança"),
           Lista(Iguais(FContexto.ModelosBalanca ? FContexto.ModelosBalanca()
                                                 : QStringList{QStringLiteral("balNenhum")})));
    Rastrear(QStringLiteral("CONFIG_BALANCAS"));
    Coluna(g, FTerminal, QStringLiteral("BAL_PORTA"), QStringLiteral("Porta da balança"),
           Lista(Iguais(FContexto.ListarPortasSeriais ? FContexto.ListarPortasSeriais() : QStringList()), true));
    Coluna(g, FTerminal, QStringLiteral("BAL_VELOCIDADE"), QStringLiteral("Velocidade da balança"),
           Lista(Iguais({QStringLiteral("110"), QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                         QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                         QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"),
                         QStringLiteral("56000"), QStringLiteral("57600")})));
    Catalogo(g, "PDV", "MascaraEtiquetaBalanca", QStringLiteral("Máscara da etiqueta (vazio = padrão legado)"));
    Coluna(g, FTerminal, QStringLiteral("BAL_MONITORAR"), QStringLiteral("Monitorar a leitura da balanca"),
           new QCheckBox);
    g = Grupo(5, QStringLiteral("Impressão · opções avançadas"), true);
    // CarregarValoresCentral ticks this option and sets the buffer below to zero after loading,
    // whatever was stored. Both must exist under their catalogue names.
    Catalogo(g, "PDV", "ControlePorta", QStringLiteral("Controle de porta (sempre ativo no PDV)"));
    Catalogo(g, "PDV", "LinhasBuffer", QStringLiteral("Buffer de impressao (fixo em zero)"));
    Coluna(g, FTerminal, QStringLiteral("IMP_IGNORA_FORMATACAO"),
           QStringLiteral("Ignorar tags de formatacao na impressao"), new QCheckBox);
    g = Grupo(5, QStringLiteral("Balança · dados legados (consulta)"), true);
    Coluna(g, FTerminal, QStringLiteral("BAL_TIMEOUT"), QStringLiteral("Timeout da balança"), Inteiro(0, 600000));
    Coluna(g, FTerminal, QStringLiteral("BAL_DATA_BITS"), QStringLiteral("Data bits"),
           Lista(Iguais({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")})));
    // The value stored is the code and the caption is the usual notation, so "s1eMeio" is shown as
    // "1,5".
    Coluna(g, FTerminal, QStringLiteral("BAL_STOP_BITS"), QStringLiteral("Stop bits"),
           Lista({{QStringLiteral("s1"), QStringLiteral("1")},
                  {QStringLiteral("s1eMeio"), QStringLiteral("1,5")},
                  {QStringLiteral("s2"), QStringLiteral("2")}}));
    Coluna(g, FTerminal, QStringLiteral("BAL_PARIDADE"), QStringLiteral("Paridade"),
           Lista({{QStringLiteral("pNone"), QStringLiteral("Nenhuma")},
                  {QStringLiteral("pOdd"), QStringLiteral("pOdd")},
                  {QStringLiteral("pEven"), QStringLiteral("pEven")},
                  {QStringLiteral("pMark"), QStringLiteral("pMark")},
                  {QStringLiteral("pSpace"), QStringLiteral("pSpace")}}));
    Coluna(g, FTerminal, QStringLiteral("BAL_CONTROLE_FLUXO"), QStringLiteral("Controle de fluxo"),
           Lista({{QStringLiteral("hsNenhum"), QStringLiteral("Nenhuma")},
                  {QStringLiteral("hsXON_XOFF"), QStringLiteral("XON / XOFF")},
                  {QStringLiteral("hsRTS_CTS"), QStringLiteral("RTS / CTS")},
                  {QStringLiteral("hsDTR_DSR"), QStringLiteral("DTR / DTS")}}));

    // 6 Conexões
    g = Grupo(6, QStringLiteral("Banco deste terminal"));
    Nota(g, QStringLiteral("Dados de inicializacao mantidos no INI. Alterar exige reabrir o PDV."),
         "lblNotaConexaoLocal");
    // The connection of this terminal is not edited in place, so the group has a note and a button
    // but no bound field.
    Botao(g, QStringLiteral("Testar e alterar conexao local"), "btnConexaoLocal", [this] { AlterarConexaoLocal(); });
    g = Grupo(6, QStringLiteral("Retaguarda"));
    Catalogo(g, "CONEXAO_AUTOMACAO", "ip", QStringLiteral("Servidor da retaguarda"));
    Catalogo(g, "CONEXAO_AUTOMACAO", "porta", QStringLiteral("Porta"));
    Catalogo(g, "CONEXAO_AUTOMACAO", "caminho", QStringLiteral("Base da retaguarda"));
    Catalogo(g, "INTEGRACAO", "IntegracaoRetaguarda", QStringLiteral("Usar integracao com a retaguarda"));
    Nota(g, QStringLiteral("Recebe cadastros e envia vendas e movimentos pela mesma conexao."), "lblNotaIntegracao");
    // Available only while the integration is ticked and no change is pending;
    // AtualizarEstadoControles finds the button by this name.
    Botao(g, QStringLiteral("Fazer carga inicial"), "btnCargaInicialRetaguarda", [this] { FazerCargaInicial(); });
    Catalogo(g, "INTEGRACAO", "Intervalo", QStringLiteral("Intervalo da integracao (segundos)"));
    Catalogo(g, "INTEGRACAO", "LimiteAtrasoRetaguardaMinutos", QStringLiteral("Atraso da retaguarda (minutos)"));
    g = Grupo(6, QStringLiteral("Webservice de integração"));
    Catalogo(g, "INTEGRACAO", "UtilizaIntegracaoWS", QStringLiteral("Habilitar webservice"));
    Catalogo(g, "INTEGRACAO", "PortaWS", QStringLiteral("Porta do webservice"));
    Catalogo(g, "INTEGRACAO", "BloqueiaMenusComando", QStringLiteral("Bloquear comandos pela integracao"));
    g = Grupo(6, QStringLiteral("E-mail"));
    Coluna(g, FTerminal, QStringLiteral("APP_EMAIL"), QStringLiteral("E-mail da loja / remetente"), NovoTexto());
    Catalogo(g, "INTEGRACAO", "EmailContador", QStringLiteral("E-mail do contador"));
    Coluna(g, FTerminal, QStringLiteral("SMTP_SERVIDOR"), QStringLiteral("Servidor SMTP"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SMTP_PORTA"), QStringLiteral("Porta SMTP"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SMTP_USUARIO"), QStringLiteral("Usuário SMTP"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("SMTP_SENHA"), QStringLiteral("Senha SMTP"), NovoTexto(true));
    Coluna(g, FTerminal, QStringLiteral("SMTP_SSL"), QStringLiteral("SMTP com SSL"), new QCheckBox);
    Coluna(g, FTerminal, QStringLiteral("SMTP_TLS"), QStringLiteral("SMTP com TLS"), new QCheckBox);
    g = Grupo(6, QStringLiteral("Proxy · opções avançadas"), true);
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_PROXY_HOST"), QStringLiteral("Servidor proxy"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_PROXY_PORTA"), QStringLiteral("Porta proxy"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_PROXY_USUARIO"), QStringLiteral("Usuário proxy"), NovoTexto());
    Coluna(g, FTerminal, QStringLiteral("NFE_WS_PROXY_SENHA"), QStringLiteral("Senha proxy"), NovoTexto(true));

    // 7 Backup e suporte
    g = Grupo(7, QStringLiteral("Contato de suporte"));
    Catalogo(g, "REPRESENTANTE", "NomeFantasia", QStringLiteral("Nome do suporte"));
    Catalogo(g, "REPRESENTANTE", "Fone", QStringLiteral("Telefone do suporte"));
    // AtualizarAvancadas compares this title letter by letter to choose the one group shown in
    // backup mode, so the button and the options for backups must stay inside it.
    g = Grupo(7, QStringLiteral("Cópias de segurança"));
    Catalogo(g, "BACKUP", "DiretorioBackup", QStringLiteral("Pasta das copias de seguranca"));
    Botao(g, QStringLiteral("Escolher pasta..."), "btnPastaBackup", [this] { EscolherPastaBackup(); });
    Catalogo(g, "BACKUP", "QtBackupsManter", QStringLiteral("Quantidade de backups a manter"));
    Catalogo(g, "BACKUP", "BackupSemanal", QStringLiteral("Manter backup semanal"));
    Catalogo(g, "BACKUP", "BackupMensal", QStringLiteral("Manter backup mensal"));
    Catalogo(g, "BACKUP", "LogDetalhado", QStringLiteral("Gravar log detalhado do backup"));
    g = Grupo(7, QStringLiteral("Diagnóstico"));
    Catalogo(g, "PDV", "GravarLogImpressora", QStringLiteral("Gravar log da impressora"));
    Catalogo(g, "WEBSERVICE", "Salvar", QStringLiteral("Salvar mensagens do webservice fiscal"));
    // The title alone does not lock these fields. Loading disables a control when the catalogue
    // marks its option as SomenteLeitura.
    g = Grupo(7, QStringLiteral("Sincronização · somente leitura"));
    Catalogo(g, "INTEGRACAO", "UltimaLeituraRetaguarda", QStringLiteral("Ultima carga da retaguarda"));
    Catalogo(g, "INTEGRACAO", "UltimoEnvioRetaguarda", QStringLiteral("Ultimo envio a retaguarda"));
    g = Grupo(7, QStringLiteral("Controle do backup - somente leitura"), true);
    Catalogo(g, "BACKUP", "DiaAtual", QStringLiteral("Controle do backup diario"));
    Catalogo(g, "BACKUP", "SemanaAtual", QStringLiteral("Controle do backup semanal"));
    Catalogo(g, "BACKUP", "MesAtual", QStringLiteral("Controle do backup mensal"));

    // 8 Pedidos e delivery
    g = Grupo(8, QStringLiteral("Pedidos e mesas"));
    Catalogo(g, "RESTAURANTE", "UtilizaObservacaoItem", QStringLiteral("Solicitar observacao nos itens de pedido"));
    Catalogo(g, "RESTAURANTE", "QuantidadeMesas", QStringLiteral("Quantidade de mesas"));
    g = Grupo(8, QStringLiteral("Impressoras de pedidos"));
    Catalogo(g, "RESTAURANTE", "ImpressoraCopa", QStringLiteral("Impressora da copa"));
    Catalogo(g, "RESTAURANTE", "ImpressoraCozinha", QStringLiteral("Impressora da cozinha"));
    Catalogo(g, "RESTAURANTE", "LarguraBobina", QStringLiteral("Largura do papel dos pedidos (mm)"));
    g = Grupo(8, QStringLiteral("Restaurante e Delivery"));
    // These three are order parameters and not catalogue options. CarregarParametrosPedidos reads
    // and fills them by these names, hence the handler connected by hand.
    for (const auto& [nome, rotulo] :
         {std::pair{"edtProdutoServico", "Produto do serviço do garçom"},
          std::pair{"edtPercentualServico", "Serviço (%)"}, std::pair{"edtTaxaEntrega", "Taxa de entrega (R$)"}}) {
        auto* e = NovoTexto();
        e->setObjectName(QString::fromLatin1(nome));
        Linha(g, QString::fromUtf8(rotulo), e);
        connect(e, &QLineEdit::textChanged, this, [this, e] { CentralAlterada(e); });
    }
    Botao(g, QStringLiteral("Buscar..."), "btnBuscarProdutoServico", [this] { BuscarProdutoServico(); });
    g = Grupo(8, QStringLiteral("Produtos isentos da taxa de servico"));
    // Starts without rows; PreencherExcecoes adds one for each exempt product, with its number and
    // description in the two columns.
    FGradeExcecoes = new QTableWidget(0, 2);
    FGradeExcecoes->setObjectName(QStringLiteral("gridExcecoes"));
    FGradeExcecoes->setHorizontalHeaderLabels({QStringLiteral("Id.Produto"), QStringLiteral("Descrição do Produto")});
    FGradeExcecoes->horizontalHeader()->setStretchLastSection(true);
    FGradeExcecoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid is for display and selection. Products are added and removed with the buttons
    // below, so a cell cannot come to differ from FExcecoes through typing.
    FGradeExcecoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGradeExcecoes->setMinimumHeight(120);
    Linha(g, {}, FGradeExcecoes);
    Botao(g, QStringLiteral("Adicionar"), "btnAdicionarExcecao", [this] { AdicionarExcecao(); });
    Botao(g, QStringLiteral("Remover"), "btnRemoverExcecao", [this] { RemoverExcecao(); });
    // The Remove button is enabled only while a row is current, so each move of the selection has
    // to refresh the states.
    connect(FGradeExcecoes, &QTableWidget::currentCellChanged, this, [this] { AtualizarEstadoControles(); });

    // Runs after all sections are built and demands a control for each catalogue option. An option
    // added to the catalogue but to no section therefore stops the window here, naming the key,
    // instead of being left out unnoticed.
    for (const TDefinicaoConfigPDV& d : FCatalogo)
        if (!FControlesCatalogo.contains(d.Identificador()))
            throw EArgumentException(QStringLiteral("Opcao ausente da central: ") + d.Chave);
}

} // namespace Kestro::PDV::Composicao
