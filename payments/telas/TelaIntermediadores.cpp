#include "payments/telas/TelaIntermediadores.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/forms/PainelPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Pagamentos {

namespace {

QLineEdit* Campo(QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

} // namespace

TFrmIntermediadores::TFrmIntermediadores(QWidget* Dono, IIntermediadores* Repositorio, TAvisar Avisar,
                                         TDescartar Descartar)
    : TFrmBasicoBranco(Dono), FRepositorio(Repositorio), FAvisar(std::move(Avisar)),
      FDescartar(std::move(Descartar)) {
    if (!FRepositorio) throw EArgumentNilException(QStringLiteral("Repositorio"));
    setWindowTitle(QStringLiteral("Intermediadores"));
    lblDescricaoTela->setText(QStringLiteral("Intermediadores"));
    btnConfirmar->setText(QStringLiteral("Salvar"));
    btnCancelar->setText(QStringLiteral("Fechar"));

    DefinirSubtitulo(QStringLiteral("Consulte e atualize os dados de identificação dos intermediadores."));
    auto* raiz = new QVBoxLayout(Dados());
    raiz->setContentsMargins(14, 14, 14, 14);
    raiz->setSpacing(10);
    auto* quadro = new Apresentacao::TQuadroOrientacao(Dados());
    auto* orientacao = new QLabel(QStringLiteral("Cadastre cada intermediador com o código definido pela loja. "
                                                 "Todos os campos abaixo são obrigatórios."),
                                  quadro);
    orientacao->setWordWrap(true);
    (new QVBoxLayout(quadro))->addWidget(orientacao);
    quadro->layout()->setContentsMargins(16, 10, 14, 10);
    raiz->addWidget(quadro);
    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(14);
    // The list wraps a long name instead of scrolling sideways.
    ListaIntermediadores = new QListWidget(Dados());
    ListaIntermediadores->setObjectName(QStringLiteral("ListaIntermediadores"));
    ListaIntermediadores->setWordWrap(true);
    ListaIntermediadores->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListaIntermediadores->setMinimumWidth(260);
    corpo->addWidget(ListaIntermediadores, 2);
    // Each label over its field: the fields take the column's whole width.
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(4);
    Codigo = Campo(Dados(), "Codigo");
    Nome = Campo(Dados(), "Nome");
    CNPJ = Campo(Dados(), "CNPJ");
    Identificacao = Campo(Dados(), "Identificacao");
    Ativo = new QCheckBox(QStringLiteral("Intermediador ativo"), Dados());
    Ativo->setObjectName(QStringLiteral("Ativo"));
    form->addRow(QStringLiteral("Código (até 10 caracteres) (obrigatório)"), Codigo);
    form->addRow(QStringLiteral("Nome fantasia (obrigatório)"), Nome);
    form->addRow(QStringLiteral("CNPJ sem máscara (obrigatório)"), CNPJ);
    form->addRow(QStringLiteral("Identificação da loja na plataforma (obrigatório)"), Identificacao);
    form->addRow(Ativo);
    corpo->addLayout(form, 3);
    raiz->addLayout(corpo, 1);
    Situacao = new QLabel(Dados());
    Situacao->setObjectName(QStringLiteral("Situacao"));
    Situacao->setWordWrap(true);
    raiz->addWidget(Situacao);
    auto* acoes = new QHBoxLayout;
    Novo = new QPushButton(QStringLiteral("Novo"), Dados());
    Novo->setObjectName(QStringLiteral("Novo"));
    Novo->setAutoDefault(false);
    Recarregar = new QPushButton(QStringLiteral("Recarregar"), Dados());
    Recarregar->setObjectName(QStringLiteral("Recarregar"));
    Recarregar->setAutoDefault(false);
    acoes->addWidget(Novo);
    acoes->addWidget(Recarregar);
    acoes->addStretch(1);
    raiz->addLayout(acoes);

    for (QLineEdit* e : {Codigo, Nome, CNPJ, Identificacao})
        connect(e, &QLineEdit::textEdited, this, [this] { MarcarAlterado(); });
    connect(Ativo, &QCheckBox::toggled, this, [this] { MarcarAlterado(); });
    connect(ListaIntermediadores, &QListWidget::currentRowChanged, this, [this](int linha) { ListaClicada(linha); });
    connect(Novo, &QPushButton::clicked, this, [this] { NovoClick(); });
    connect(Recarregar, &QPushButton::clicked, this, [this] { RecarregarClick(); });

    Apresentacao::DimensionarJanelaEscalada(this, 820, 560);
    Listar(QString());
    Preencher(TIntermediador{});
}

void TFrmIntermediadores::Listar(const QString& CodigoSelecionado) {
    FDados = FRepositorio->Listar();
    FSelecionandoLista = true;
    ListaIntermediadores->clear();
    for (const TIntermediador& i : FDados)
        ListaIntermediadores->addItem(i.Codigo + QStringLiteral(" - ") + i.Nome +
                                      (i.Ativo ? QString() : QStringLiteral(" (inativo)")));
    FSelecionandoLista = false;
    SelecionarNaLista(CodigoSelecionado);
}

void TFrmIntermediadores::SelecionarNaLista(const QString& Codigo) {
    int linha = -1;
    for (int i = 0; i < FDados.size(); ++i)
        if (!Codigo.isEmpty() && FDados.at(i).Codigo == Codigo) linha = i;
    FSelecionandoLista = true;
    ListaIntermediadores->setCurrentRow(linha);
    FSelecionandoLista = false;
}

void TFrmIntermediadores::Preencher(const TIntermediador& Registro) {
    FPreenchendo = true;
    const bool salvo = Registro.Revisao > 0;
    Codigo->setText(Registro.Codigo);
    Nome->setText(Registro.Nome);
    CNPJ->setText(Registro.CNPJ);
    Identificacao->setText(Registro.IdentificacaoEstabelecimento);
    Ativo->setChecked(Registro.Ativo);
    Codigo->setReadOnly(salvo);
    Recarregar->setEnabled(salvo);
    Situacao->setText(salvo ? QStringLiteral("Cadastro carregado. O codigo nao pode ser alterado.")
                            : QStringLiteral("Novo cadastro. Preencha os quatro campos obrigatorios."));
    FAtual = Registro;
    FAlterado = false;
    FPreenchendo = false;
}

void TFrmIntermediadores::MarcarAlterado() {
    if (FPreenchendo) return;
    FAlterado = true;
    Situacao->setText(QStringLiteral("Alteracoes ainda nao salvas."));
}

bool TFrmIntermediadores::PodeDescartar() {
    if (FOcupado) return false;
    if (!FAlterado) return true;
    if (FDescartar) return FDescartar();
    return Mensagens::TMensagemControl::ShowConfirmacao(
               QStringLiteral("Descartar as alteracoes que ainda nao foram salvas?")) == Mensagens::mrYes;
}

void TFrmIntermediadores::ListaClicada(int Linha) {
    if (FSelecionandoLista || Linha < 0) return;
    if (!FOcupado && PodeDescartar() && Linha < FDados.size()) {
        Preencher(FDados.at(Linha));
        return;
    }
    // Stay on the record being edited.
    SelecionarNaLista(FAtual.Revisao > 0 ? FAtual.Codigo : QString());
}

void TFrmIntermediadores::NovoClick() {
    if (!PodeDescartar()) return;
    Preencher(TIntermediador{});
    SelecionarNaLista(QString());
}

void TFrmIntermediadores::RecarregarClick() {
    if (FAtual.Revisao <= 0 || !PodeDescartar()) return;
    try {
        const TIntermediador registro = FRepositorio->Carregar(FAtual.Codigo);
        Listar(registro.Codigo);
        Preencher(registro);
    } catch (const std::exception& e) {
        Falhou(e);
    }
}

void TFrmIntermediadores::btnConfirmarClick() {
    if (FOcupado) return;
    FOcupado = true;
    for (QWidget* w : std::initializer_list<QWidget*>{btnConfirmar, Novo, ListaIntermediadores}) w->setEnabled(false);
    try {
        const TIntermediador editado =
            FAtual.ComAlteracoes(Codigo->text(), Nome->text(), CNPJ->text(), Identificacao->text(), Ativo->isChecked());
        const TIntermediador salvo = FRepositorio->Salvar(editado);
        Preencher(salvo);
        Situacao->setText(QStringLiteral("Cadastro salvo."));
        Listar(salvo.Codigo);
    } catch (const std::exception& e) {
        Falhou(e);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{btnConfirmar, Novo, ListaIntermediadores}) w->setEnabled(true);
    FOcupado = false;
}

void TFrmIntermediadores::btnCancelarClick() {
    if (PodeDescartar()) FecharCom(Mensagens::mrCancel);
}

void TFrmIntermediadores::Falhou(const std::exception& e) {
    const QString mensagem = MensagemExcecao(e);
    Situacao->setText(mensagem);
    if (FAvisar)
        FAvisar(mensagem);
    else
        Mensagens::TMensagemControl::ShowErro(mensagem);
}

} // namespace Kestro::PDV::Pagamentos
