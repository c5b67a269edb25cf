#include "checkout/TelaAberturaVenda.h"

#include <algorithm>
#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUuid>
#include <QValidator>

#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/messages/Control.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Apresentacao {

namespace {

// Upper case as typed; only the characters of `permitidos` when it is given.
class TValidadorCampo final : public QValidator {
public:
    TValidadorCampo(QObject* dono, QString permitidos = {}) : QValidator(dono), FPermitidos(std::move(permitidos)) {}
    State validate(QString& texto, int&) const override {
        texto = texto.toUpper();
        if (FPermitidos.isEmpty()) return Acceptable;
        for (const QChar c : texto)
            if (!FPermitidos.contains(c)) return Invalid;
        return Acceptable;
    }

private:
    QString FPermitidos;
};

const QString kDigitosDocumento = QStringLiteral("0123456789./-");

QLineEdit* Campo(QWidget* pai, const char* nome, int tamanho, const QString& permitidos = {}) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(tamanho);
    e->setValidator(new TValidadorCampo(e, permitidos));
    return e;
}

// The digits as shown: 11 as a CPF, 14 as a CNPJ; anything else as typed.
QString DocumentoExibido(const QString& texto) {
    const QString d = Fiscal::NFe::ApenasNumeros(texto);
    if (d.size() == 11 || d.size() == 14) return Vendas::TCamposBuscaCliente::ExibirCpfCnpj(d);
    return texto.trimmed();
}

// Eight digits as "99.999-999"; anything else as typed.
QString CEPExibido(const QString& texto) {
    const QString d = Fiscal::NFe::ApenasNumeros(texto);
    return d.size() == 8 ? Vendas::TCamposBuscaCliente::ExibirCEP(d) : texto.trimmed();
}

// Wide enough to show `amostra` whole (a mask's longest text).
void LarguraParaTexto(QLineEdit* e, const QString& amostra) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QMargins m = e->textMargins();
    // The line edit keeps two pixels of its own on each side of the text.
    const QSize texto(e->fontMetrics().horizontalAdvance(amostra) + m.left() + m.right() + 4,
                      e->fontMetrics().height());
    e->setMinimumWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &o, texto, e).width());
}

// A blank, then the 27 states.
const QStringList& UFs() {
    static const QStringList lista = QStringList{QString()} + Fiscal::NFe::SiglasUF();
    return lista;
}

} // namespace

QString ValidarDocumentoAbertura(const QString& documento) {
    const QString digitos = Fiscal::NFe::ApenasNumeros(documento);
    if (digitos.size() <= 11)
        return Fiscal::NFe::ValidarCPF(digitos) ? QString() : QStringLiteral("CPF inválido: ") + documento;
    return Fiscal::NFe::ValidarCNPJ(digitos) ? QString() : QStringLiteral("CNPJ inválido: ") + documento;
}

TFrmCupomAbertura::TFrmCupomAbertura(QWidget* dono, const TContextoTelaAberturaVenda& contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Abrir cupom")), FContexto(contexto) {
    setObjectName(QStringLiteral("TFrmCupomAbertura"));
    setWindowTitle(QStringLiteral("Abrir cupom"));
    lblDescricaoTela->setText(QStringLiteral("Abrir cupom"));
    lblSubtituloVenda->setText(QStringLiteral("Identifique o vendedor e, quando necessário, o cliente."));
    btnConfirmar->setText(QStringLiteral("Abrir cupom"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* raiz = new QVBoxLayout(Conteudo());
    auto* gbxVendedor = new QGroupBox(QStringLiteral("Vendedor"), Conteudo());
    gbxVendedor->setObjectName(QStringLiteral("gbxVendedor"));
    auto* fv = new QFormLayout(gbxVendedor);
    edtVendedorNome = new QComboBox(gbxVendedor);
    edtVendedorNome->setObjectName(QStringLiteral("edtVendedorNome"));
    edtVendedorCodigo = new QLineEdit(gbxVendedor);
    edtVendedorCodigo->setObjectName(QStringLiteral("edtVendedorCodigo"));
    edtVendedorCodigo->setEnabled(false);
    ckValePresente = new QCheckBox(QStringLiteral("Imprimir Vale Presente [F11]"), gbxVendedor);
    ckValePresente->setObjectName(QStringLiteral("ckValePresente"));
    fv->addRow(QStringLiteral("Vendedor"), edtVendedorNome);
    fv->addRow(QStringLiteral("Código do vendedor"), edtVendedorCodigo);
    fv->addRow(QString(), ckValePresente);
    raiz->addWidget(gbxVendedor);

    auto* gbxCliente = new QGroupBox(QStringLiteral("Cliente"), Conteudo());
    gbxCliente->setObjectName(QStringLiteral("gbxCliente"));
    auto* g = new QGridLayout(gbxCliente);
    edtNOME = Campo(gbxCliente, "edtNOME", 50);
    edtCPF_CNPJ = Campo(gbxCliente, "edtCPF_CNPJ", 18, kDigitosDocumento);
    edtTELEFONE = Campo(gbxCliente, "edtTELEFONE", 20, QStringLiteral("0123456789()-. "));
    edtENDERECO = Campo(gbxCliente, "edtENDERECO", 60);
    edtCOMPLEMENTO = Campo(gbxCliente, "edtCOMPLEMENTO", 30);
    edtBAIRRO = Campo(gbxCliente, "edtBAIRRO", 30);
    edtCIDADE = Campo(gbxCliente, "edtCIDADE", 30);
    edtCEP = Campo(gbxCliente, "edtCEP", 10, QStringLiteral("0123456789.-"));
    edtUF = new QComboBox(gbxCliente);
    edtUF->setObjectName(QStringLiteral("edtUF"));
    edtUF->addItems(UFs());
    edtID_CLIENTE = Campo(gbxCliente, "edtID_CLIENTE", 10);
    edtID_CLIENTE->setEnabled(false);
    edtSituacao = Campo(gbxCliente, "edtSituacao", 30);
    edtSituacao->setEnabled(false);
    btnClienteBusca = new QPushButton(QStringLiteral("Procurar cliente"), gbxCliente);
    btnClienteBusca->setObjectName(QStringLiteral("btnClienteBusca"));
    btnClienteBusca->setAutoDefault(false);
    const auto rotulo = [&](const char* texto, QWidget* campo, int linha, int coluna, int largura = 1) {
        auto* l = new QLabel(QString::fromUtf8(texto), gbxCliente);
        l->setBuddy(campo);
        g->addWidget(l, linha * 2, coluna, 1, largura);
        g->addWidget(campo, linha * 2 + 1, coluna, 1, largura);
    };
    rotulo("Nome do cliente *", edtNOME, 0, 0, 3);
    g->addWidget(btnClienteBusca, 1, 3);
    rotulo("CPF / CNPJ *", edtCPF_CNPJ, 1, 0);
    rotulo("Telefone", edtTELEFONE, 1, 1);
    rotulo("Código", edtID_CLIENTE, 1, 2);
    rotulo("Situação", edtSituacao, 1, 3);
    rotulo("Endereço *", edtENDERECO, 2, 0, 3);
    rotulo("Complemento", edtCOMPLEMENTO, 2, 3);
    rotulo("Bairro *", edtBAIRRO, 3, 0);
    rotulo("Cidade *", edtCIDADE, 3, 1, 2);
    rotulo("UF *", edtUF, 3, 3);
    rotulo("CEP *", edtCEP, 4, 0);
    raiz->addWidget(gbxCliente);
    // Room below the groups for the touch keyboard when the form grows for it.
    raiz->addStretch(1);
    LarguraParaTexto(edtCPF_CNPJ, QStringLiteral("00.000.000/0000-00"));
    LarguraParaTexto(edtTELEFONE, QStringLiteral("(00) 00000.0000"));

    btnClienteLimpar = new QPushButton(QStringLiteral("Limpar cliente"), pnlBotton);
    btnClienteLimpar->setObjectName(QStringLiteral("btnClienteLimpar"));
    btnClienteLimpar->setAutoDefault(false);
    btnTeclado = new QPushButton(QStringLiteral("⌨ Teclado"), pnlBotton);
    btnTeclado->setObjectName(QStringLiteral("btnTeclado"));
    btnTeclado->setAutoDefault(false);
    // Touched, it leaves the focus on the field the keyboard is to type into.
    btnTeclado->setFocusPolicy(Qt::NoFocus);
    if (auto* rodape = qobject_cast<QBoxLayout*>(pnlBotton->layout())) {
        rodape->insertWidget(0, btnClienteLimpar);
        rodape->insertWidget(1, btnTeclado);
    }
    Teclado = new TFraEntradaTouchPDV(this);
    Teclado->setObjectName(QStringLiteral("TecladoTouch"));
    Teclado->hide();
    VincularTecladoTouch(Teclado, btnTeclado, pnlBotton);
    // The fields it types into, in its order; the state is chosen by its two letters.
    Teclado->Vincular(edtCPF_CNPJ, QStringLiteral("CPF / CNPJ"), mtDocumento);
    Teclado->Vincular(edtNOME, QStringLiteral("Nome do cliente"), mtTexto);
    Teclado->Vincular(edtTELEFONE, QStringLiteral("Telefone"), mtDocumento);
    Teclado->Vincular(edtENDERECO, QStringLiteral("Endereço"), mtTexto);
    Teclado->Vincular(edtCOMPLEMENTO, QStringLiteral("Complemento"), mtTexto);
    Teclado->Vincular(edtCEP, QStringLiteral("CEP"), mtDocumento);
    Teclado->Vincular(edtBAIRRO, QStringLiteral("Bairro"), mtTexto);
    Teclado->Vincular(edtCIDADE, QStringLiteral("Cidade"), mtTexto);
    Teclado->Vincular(edtUF, QStringLiteral("UF"), mtTexto);
    connect(btnTeclado, &QPushButton::clicked, this, [this] { TecladoTouchClick(); });
    connect(Teclado, &TFraEntradaTouchPDV::OnLayout, this, [this] { LayoutTeclado(); });

    // Tab goes as the form reads: the seller, the name and its search, then row by row.
    QWidget* ordem[] = {edtVendedorNome, ckValePresente, edtNOME,          btnClienteBusca, edtCPF_CNPJ, edtTELEFONE,
                        edtID_CLIENTE,   edtSituacao,    edtENDERECO,      edtCOMPLEMENTO,  edtBAIRRO,   edtCIDADE,
                        edtUF,           edtCEP,         btnClienteLimpar, btnConfirmar,    btnCancelar};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    const QList<QPair<int, QString>> vendedores =
        FContexto.ListarVendedores ? FContexto.ListarVendedores() : QList<QPair<int, QString>>{};
    for (const auto& [codigo, nome] : vendedores)
        edtVendedorNome->addItem(nome, codigo);
    connect(edtVendedorNome, &QComboBox::currentIndexChanged, this, [this](int i) {
        edtVendedorCodigo->setText(i >= 0 ? edtVendedorNome->itemData(i).toString() : QString());
    });
    // A seller chosen at the checkout is fixed; otherwise the operator is proposed.
    Vendas::TIdentificacaoInicialAbertura inicial;
    {
        const auto semVendedor = Comercial::CriarOperadorComercial();
        const auto semCliente = Comercial::CriarClienteComercial();
        const auto operador = Comercial::CriarOperadorComercial();
        operador->SetCodigo(FContexto.Operador);
        operador->SetNome(FContexto.NomeOperador);
        Vendas::PrepararIdentificacaoInicial(FContexto.Vendedor ? *FContexto.Vendedor : *semVendedor, *operador,
                                             FContexto.Cliente ? *FContexto.Cliente : *semCliente, inicial);
    }
    int indice = edtVendedorNome->findData(inicial.Vendedor);
    if (indice < 0 && !inicial.NomeVendedor.isEmpty()) {
        edtVendedorNome->addItem(inicial.NomeVendedor, inicial.Vendedor);
        indice = edtVendedorNome->count() - 1;
    }
    edtVendedorNome->setCurrentIndex(indice);
    edtVendedorCodigo->setText(indice >= 0 ? QString::number(inicial.Vendedor) : QString());
    edtVendedorNome->setEnabled(!inicial.VendedorFixado);

    // The released customers, for the name lookup (free typing allowed).
    FNomesClientes = new QStringListModel(this);
    auto* lookup = new QCompleter(FNomesClientes, edtNOME);
    lookup->setObjectName(QStringLiteral("lookupClientes"));
    lookup->setCaseSensitivity(Qt::CaseInsensitive);
    lookup->setFilterMode(Qt::MatchContains);
    edtNOME->setCompleter(lookup);
    CarregarClientes();
    connect(edtNOME, &QLineEdit::textChanged, this, [this] { NomeAlterado(); });
    connect(edtTELEFONE, &QLineEdit::editingFinished, this, [this] {
        if (!edtTELEFONE->text().trimmed().isEmpty())
            edtTELEFONE->setText(Vendas::FormatarTelefone(edtTELEFONE->text()));
    });
    connect(edtCPF_CNPJ, &QLineEdit::editingFinished, this,
            [this] { edtCPF_CNPJ->setText(DocumentoExibido(edtCPF_CNPJ->text())); });
    connect(edtCEP, &QLineEdit::editingFinished, this, [this] { edtCEP->setText(CEPExibido(edtCEP->text())); });
    connect(btnClienteBusca, &QPushButton::clicked, this, [this] { ProcurarCliente(); });
    connect(btnClienteLimpar, &QPushButton::clicked, this, [this] {
        edtNOME->clear();
        NomeAlterado(); // also when the name was empty already
    });

    FPedidoAbertura =
        Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), FContexto.Terminal, FContexto.Operador, 0);
    if (FContexto.ConsultarRegimeTributario) FPedidoAbertura.RegimeTributario = FContexto.ConsultarRegimeTributario();
    if (inicial.ClienteFixado) FixarCliente(inicial.Cliente, FContexto.Cliente->Situacao());
}

bool TFrmCupomAbertura::ValePresente() const { return ckValePresente->isChecked(); }

void TFrmCupomAbertura::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    if (FMostrado) return;
    FMostrado = true;
    (edtNOME->isEnabled() ? static_cast<QWidget*>(edtNOME) : btnConfirmar)->setFocus();
}

// A customer chosen at the checkout is shown and locked with both buttons.
void TFrmCupomAbertura::FixarCliente(Vendas::TConsumidorVenda v, const QString& situacao) {
    if (v.IDCliente < 0) v.IDCliente = 0;
    v.Documento = DocumentoExibido(v.Documento);
    v.CEP = CEPExibido(v.CEP);
    FEscolhido = std::pair{v, situacao};
    edtNOME->setText(v.Nome);
    MostrarCliente(v, situacao);
    for (QWidget* w : std::initializer_list<QWidget*>{edtNOME, edtCPF_CNPJ, edtTELEFONE, edtENDERECO, edtCOMPLEMENTO,
                                                      edtBAIRRO, edtCIDADE, edtCEP, edtUF, edtID_CLIENTE, edtSituacao,
                                                      btnClienteBusca, btnClienteLimpar})
        w->setEnabled(false);
}

void TFrmCupomAbertura::MostrarCliente(const Vendas::TConsumidorVenda& c, const QString& situacao) {
    edtID_CLIENTE->setText(c.IDCliente > 0 ? Vendas::TCamposBuscaCliente::ExibirCodigo(c.IDCliente) : QString());
    edtCPF_CNPJ->setText(c.Documento);
    edtTELEFONE->setText(Vendas::FormatarTelefone(c.Telefone));
    edtENDERECO->setText(c.Endereco);
    edtCOMPLEMENTO->setText(c.Complemento);
    edtBAIRRO->setText(c.Bairro);
    edtCIDADE->setText(c.Cidade);
    edtCEP->setText(c.CEP);
    edtUF->setCurrentIndex(std::max(0, int(UFs().indexOf(c.UF.trimmed().toUpper()))));
    edtSituacao->setText(situacao);
}

void TFrmCupomAbertura::LimparCamposCliente() {
    for (QLineEdit* e : {edtID_CLIENTE, edtCPF_CNPJ, edtTELEFONE, edtENDERECO, edtCOMPLEMENTO, edtBAIRRO, edtCIDADE,
                         edtCEP, edtSituacao})
        e->clear();
    edtUF->setCurrentIndex(0);
    edtCPF_CNPJ->setEnabled(true);
}

// A registered customer's name fills its data and locks the document; any
// other name is a consumer typed in, whose data the operator gives; no name,
// no customer.
void TFrmCupomAbertura::NomeAlterado() {
    const QString nome = edtNOME->text().trimmed();
    if (nome.isEmpty()) {
        FEscolhido.reset();
        FCadastrado = false;
        LimparCamposCliente();
        // The lookup offers every released customer again.
        if (QCompleter* lookup = edtNOME->completer()) lookup->setCompletionPrefix(QString());
        return;
    }
    const auto cadastrado = [this](const Vendas::TConsumidorVenda& c, const QString& situacao) {
        MostrarCliente(c, situacao);
        edtCPF_CNPJ->setEnabled(false);
        FCadastrado = true;
    };
    if (FEscolhido && FEscolhido->first.Nome.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
        return cadastrado(FEscolhido->first, FEscolhido->second);
    FEscolhido.reset();
    for (const Vendas::TClienteBusca& c : FClientes)
        if (c.Nome.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return cadastrado(Vendas::ConsumidorDaConsulta(c), c.Situacao);
    // A registered customer's data goes with its name; what the operator
    // typed for a consumer stays while the name is being corrected.
    const bool saiuDoCadastro = FCadastrado;
    FCadastrado = false;
    edtCPF_CNPJ->setEnabled(true);
    if (saiuDoCadastro) LimparCamposCliente();
}

void TFrmCupomAbertura::ProcurarCliente() {
    if (!FContexto.ConexaoDatasets) return;
    Vendas::TConsumidorVenda consumidor;
    QString situacao;
    if (!Vendas::TFrmClienteBusca::SelecionarCliente(this, *FContexto.ConexaoDatasets, FContexto.AtualizarCadastros,
                                                     consumidor, situacao))
        return;
    // The refresh may have brought new customers.
    CarregarClientes();
    FEscolhido = std::pair{consumidor, situacao};
    if (edtNOME->text() == consumidor.Nome)
        NomeAlterado();
    else
        edtNOME->setText(consumidor.Nome);
}

void TFrmCupomAbertura::CarregarClientes() {
    if (!FContexto.ConexaoDatasets) return;
    FClientes = Vendas::ConsultarClientes(*FContexto.ConexaoDatasets, QString(), true);
    QStringList nomes;
    for (const Vendas::TClienteBusca& c : FClientes)
        nomes << c.Nome;
    nomes.removeDuplicates();
    FNomesClientes->setStringList(nomes);
}

void TFrmCupomAbertura::LayoutTeclado() {
    const QScreen* monitor = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = monitor ? monitor->availableGeometry() : QRect();
    const int moldura = frameGeometry().height() - height();
    if (Teclado->Aberto()) {
        if (FAlturaSemTeclado == 0) {
            FAlturaSemTeclado = height();
            FTopoSemTeclado = y();
            int disponivel = area.height() - moldura;
            if (maximumHeight() < QWIDGETSIZE_MAX) disponivel = std::min(disponivel, maximumHeight());
            int desejada = FAlturaSemTeclado + Teclado->height();
            if (desejada > disponivel) {
                // The content takes what the title, the footer and the keyboard leave: it
                // shrinks (letters, margins and spacing, to half at most) until its fields fit there.
                const int espaco = disponivel - pnlTop->height() - pnlBotton->height() - Teclado->height();
                QLayout* conteudo = Conteudo()->layout();
                for (double fator = 0.95; conteudo->minimumSize().height() > espaco && espaco > 0 && fator >= 0.5;
                     fator -= 0.05)
                    EscalarConteudo(fator);
                desejada = disponivel;
            }
            setMinimumHeight(0);
            resize(width(), desejada);
            if (area.isValid()) move(x(), area.top() + std::max(0, (area.height() - desejada - moldura) / 2));
        }
        // Along the footer, over the room the form grew by.
        const int topoRodape = pnlBotton->mapTo(this, QPoint(0, 0)).y();
        Teclado->setGeometry(0, topoRodape - Teclado->height() + 1, width(), Teclado->height());
        Teclado->raise();
    } else if (FAlturaSemTeclado != 0) {
        RestaurarEscalaConteudo();
        resize(width(), FAlturaSemTeclado);
        move(x(), FTopoSemTeclado);
        FAlturaSemTeclado = 0;
    }
}

void TFrmCupomAbertura::EscalarConteudo(double fator) {
    if (!FEscalaConteudo) {
        FEscalaConteudo = TEscalaConteudo{Conteudo()->font(), Conteudo()->testAttribute(Qt::WA_SetFont), {}};
        QList<QLayout*> layouts = Conteudo()->findChildren<QLayout*>();
        layouts.prepend(Conteudo()->layout());
        for (QLayout* l : layouts) {
            TEscalaConteudo::TLayout e{l, l->contentsMargins(), l->spacing(), l->spacing()};
            if (auto* g = qobject_cast<QGridLayout*>(l))
                e = {l, l->contentsMargins(), g->horizontalSpacing(), g->verticalSpacing()};
            if (auto* f = qobject_cast<QFormLayout*>(l))
                e = {l, l->contentsMargins(), f->horizontalSpacing(), f->verticalSpacing()};
            FEscalaConteudo->Layouts.append(e);
        }
    }
    const auto escalar = [fator](int v) { return v < 0 ? v : int(v * fator); };
    Conteudo()->setFont(FonteEscalada(FEscalaConteudo->Fonte, fator));
    for (const TEscalaConteudo::TLayout& e : std::as_const(FEscalaConteudo->Layouts)) {
        if (!e.Layout) continue;
        const QMargins& m = e.Margens;
        e.Layout->setContentsMargins(escalar(m.left()), escalar(m.top()), escalar(m.right()), escalar(m.bottom()));
        if (auto* g = qobject_cast<QGridLayout*>(e.Layout)) {
            g->setHorizontalSpacing(escalar(e.Horizontal));
            g->setVerticalSpacing(escalar(e.Vertical));
        } else if (auto* fl = qobject_cast<QFormLayout*>(e.Layout)) {
            fl->setHorizontalSpacing(escalar(e.Horizontal));
            fl->setVerticalSpacing(escalar(e.Vertical));
        } else {
            e.Layout->setSpacing(escalar(e.Vertical));
        }
        e.Layout->invalidate();
    }
}

void TFrmCupomAbertura::RestaurarEscalaConteudo() {
    if (!FEscalaConteudo) return;
    EscalarConteudo(1.0);
    // An empty font would not give the inherited one back under the window's
    // style sheet: the content keeps the font it had, inheriting again.
    if (!FEscalaConteudo->FontePropria) Conteudo()->setAttribute(Qt::WA_SetFont, false);
    FEscalaConteudo.reset();
}

bool TFrmCupomAbertura::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_F11) {
        ckValePresente->toggle();
        return true;
    }
    return TFrmBasicoDialogo::FormKeyDown(e);
}

void TFrmCupomAbertura::btnConfirmarClick() {
    QString mensagem;
    const auto validar = FContexto.ValidarDocumento ? FContexto.ValidarDocumento : ValidarDocumentoAbertura;
    const int falha = Vendas::ValidarIdentificacaoAbertura(edtVendedorNome->currentText().trimmed(),
                                                           edtCPF_CNPJ->text(), validar, mensagem);
    if (falha != 0) {
        if (falha == 1)
            edtVendedorNome->setFocus();
        else if (edtCPF_CNPJ->isEnabled())
            edtCPF_CNPJ->setFocus();
        Kestro::Mensagens::TMensagemControl::ShowErro(mensagem);
        return;
    }
    Vendas::TConsumidorVenda consumidor;
    consumidor.IDCliente = edtID_CLIENTE->text().trimmed().toInt();
    consumidor.Nome = edtNOME->text().trimmed();
    consumidor.Documento = edtCPF_CNPJ->text().trimmed();
    consumidor.Telefone = edtTELEFONE->text().trimmed();
    consumidor.Endereco = edtENDERECO->text().trimmed();
    consumidor.Complemento = edtCOMPLEMENTO->text().trimmed();
    consumidor.Bairro = edtBAIRRO->text().trimmed();
    consumidor.Cidade = edtCIDADE->text().trimmed();
    consumidor.UF = edtUF->currentText();
    consumidor.CEP = edtCEP->text().trimmed();
    Vendas::NormalizarConsumidorAbertura(consumidor);
    FPedidoAbertura.Consumidor = consumidor;
    FPedidoAbertura.Vinculos.Vendedor = edtVendedorCodigo->text().toInt();
    if (FContexto.Cliente && FContexto.Vendedor && FContexto.ValePresente)
        Vendas::AplicarPedidoAbertura(*FContexto.Cliente, *FContexto.Vendedor, *FContexto.ValePresente,
                                      ckValePresente->isChecked(), edtVendedorNome->currentText().trimmed(),
                                      edtSituacao->text().trimmed(), FPedidoAbertura);
    TFrmBasicoDialogo::btnConfirmarClick();
}

void TFrmCupomAbertura::btnCancelarClick() {
    if (FContexto.Cliente) FContexto.Cliente->Clear();
    if (FContexto.Vendedor) FContexto.Vendedor->Clear();
    TFrmBasicoDialogo::btnCancelarClick();
}

} // namespace Kestro::PDV::Apresentacao
