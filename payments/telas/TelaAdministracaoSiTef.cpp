#include "payments/telas/TelaAdministracaoSiTef.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Apresentacao {

using TEF::TAdministracaoSiTef;
using TEF::TEstadoAdministracaoSiTef;

QString RotuloEstadoAdministracaoSiTef(TEstadoAdministracaoSiTef estado) {
    switch (estado) {
    case TEstadoAdministracaoSiTef::asSolicitada: return QStringLiteral("Aguardando inicio");
    case TEstadoAdministracaoSiTef::asExecutando: return QStringLiteral("Em execucao");
    case TEstadoAdministracaoSiTef::asRespostaGravada: return QStringLiteral("Resposta recebida");
    case TEstadoAdministracaoSiTef::asConfirmando: return QStringLiteral("Confirmando");
    case TEstadoAdministracaoSiTef::asConcluida: return QStringLiteral("Concluida");
    case TEstadoAdministracaoSiTef::asIncerta: return QStringLiteral("Resultado incerto");
    }
    return {};
}

namespace {

QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    return b;
}

} // namespace

TFrmAdministracaoSiTef::TFrmAdministracaoSiTef(QWidget* dono, TOperacoesTelaAdministracaoSiTef operacoes)
    : TFrmBasicoBranco(dono), FOperacoes(std::move(operacoes)) {
    if (!FOperacoes.Consultar || !FOperacoes.ConsultarVias || !FOperacoes.Nova || !FOperacoes.Recuperar ||
        !FOperacoes.Imprimir)
        throw EArgumentException(QStringLiteral("Operacoes da administracao SiTef obrigatorias"));
    setObjectName(QStringLiteral("FrmAdministracaoSiTef"));
    lblDescricaoTela->setText(QStringLiteral("Administração SiTef"));
    ConfigurarJanelaBusca();
    setWindowTitle(lblDescricaoTela->text());
    btnConfirmar->hide();
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setText(QStringLiteral("Fechar"));

    auto* l = new QVBoxLayout(tbsDados);
    auto* subtitulo = new QLabel(
        QStringLiteral("Abra o menu TEF, acompanhe operações, recupere conclusões e imprima comprovantes."), tbsDados);
    subtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    l->addWidget(subtitulo);
    auto* orientacao = new QLabel(QStringLiteral("Histórico de operações administrativas. Selecione uma operação para "
                                                 "recuperar ou imprimir uma via."),
                                  tbsDados);
    orientacao->setObjectName(QStringLiteral("lblOrientacao"));
    orientacao->setWordWrap(true);
    l->addWidget(orientacao);

    FLista = new QTreeWidget(tbsDados);
    FLista->setObjectName(QStringLiteral("FLista"));
    FLista->setRootIsDecorated(false);
    FLista->setSelectionMode(QAbstractItemView::SingleSelection);
    FLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLista->setHeaderLabels({QStringLiteral("Situação"), QStringLiteral("Operador"), QStringLiteral("Rede / NSU"),
                             QStringLiteral("Identificação")});
    // The proportions the columns keep when the list spreads them over its width.
    for (const auto& [coluna, largura] : {std::pair{0, 150}, {1, 100}, {2, 170}, {3, 280}})
        FLista->header()->resizeSection(coluna, largura);
    connect(FLista, &QTreeWidget::itemSelectionChanged, this, [this] { Selecionar(); });
    l->addWidget(FLista, 3);

    auto* botoes = new QHBoxLayout;
    btnNovaOperacao = Botao(tbsDados, "btnNovaOperacao", QStringLiteral("Abrir menu administrativo TEF"));
    btnAtualizar = Botao(tbsDados, "btnAtualizar", QStringLiteral("Atualizar histórico"));
    btnRecuperar = Botao(tbsDados, "btnRecuperar", QStringLiteral("Recuperar operação"));
    btnImprimir = Botao(tbsDados, "btnImprimir", QStringLiteral("Imprimir via"));
    btnReimprimir = Botao(tbsDados, "btnReimprimir", QStringLiteral("Reimprimir via"));
    for (QPushButton* b : {btnNovaOperacao, btnAtualizar, btnRecuperar, btnImprimir, btnReimprimir})
        botoes->addWidget(b);
    l->addLayout(botoes);
    connect(btnNovaOperacao, &QPushButton::clicked, this, [this] { Nova(); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { Atualizar(); });
    connect(btnRecuperar, &QPushButton::clicked, this, [this] { Recuperar(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { Imprimir(); });
    connect(btnReimprimir, &QPushButton::clicked, this, [this] { Reimprimir(); });

    auto* vias = new QHBoxLayout;
    lblVia = new QLabel(QStringLiteral("Via para impressão"), tbsDados);
    lblVia->setObjectName(QStringLiteral("lblVia"));
    FVias = new QComboBox(tbsDados);
    FVias->setObjectName(QStringLiteral("FVias"));
    FVias->addItems({QStringLiteral("Via do cliente"), QStringLiteral("Via da loja")});
    FVias->setCurrentIndex(0);
    vias->addWidget(lblVia);
    vias->addWidget(FVias, 1);
    l->addLayout(vias);

    FTexto = new QPlainTextEdit(tbsDados);
    FTexto->setObjectName(QStringLiteral("FTexto"));
    FTexto->setReadOnly(true);
    // A copy keeps its printer columns; the screen has room for them, so a
    // scroll bar shows only for a copy wider than the screen.
    FTexto->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTexto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->addWidget(FTexto, 2);
    resize(900, 640);
}

void TFrmAdministracaoSiTef::Exibir(QWidget* dono, TOperacoesTelaAdministracaoSiTef operacoes) {
    TFrmAdministracaoSiTef tela(dono, std::move(operacoes));
    tela.Atualizar();
    tela.exec();
}

void TFrmAdministracaoSiTef::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    AjustarColunasLista(FLista);
    // Once the search window took its final size and the layout followed.
    QTimer::singleShot(0, this, [this] { AjustarColunasLista(FLista); });
}

QString TFrmAdministracaoSiTef::Selecionada() const {
    const QList<QTreeWidgetItem*> itens = FLista->selectedItems();
    return itens.isEmpty() ? QString() : itens.first()->text(3);
}

void TFrmAdministracaoSiTef::Atualizar() {
    if (FOcupada) return;
    const QSignalBlocker bloqueio(FLista);
    FLista->clear();
    FTexto->clear();
    FDados.clear();
    try {
        FDados = FOperacoes.Consultar();
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        Mensagens::TMensagemControl::ShowErro(Kestro::MensagemExcecao(e));
        return;
    }
    for (const TAdministracaoSiTef& a : FDados) {
        auto* item = new QTreeWidgetItem(FLista);
        item->setText(0, RotuloEstadoAdministracaoSiTef(a.Estado));
        item->setText(1, QString::number(a.Pedido.Operador));
        item->setText(2, a.Resposta.Rede + QStringLiteral(" / ") + a.Resposta.NSU);
        item->setText(3, a.Pedido.ID);
    }
}

void TFrmAdministracaoSiTef::Selecionar() {
    if (FOcupada) return;
    FTexto->clear();
    const QString id = Selecionada();
    const TAdministracaoSiTef* a = nullptr;
    for (const TAdministracaoSiTef& x : FDados)
        if (x.Pedido.ID == id) a = &x;
    if (!a) return;
    FTexto->appendPlainText(a->Resposta.Conteudo);
    if (!a->Diagnostico.isEmpty()) FTexto->appendPlainText(QStringLiteral("Ocorrencia: ") + a->Diagnostico);
    try {
        for (const TEF::TViaAdministracaoSiTef& v : FOperacoes.ConsultarVias(id)) {
            FTexto->appendPlainText(QString());
            FTexto->appendPlainText(QStringLiteral("Via %1 - %2").arg(v.Via).arg(v.Estado));
            FTexto->appendPlainText(v.Texto);
        }
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        Mensagens::TMensagemControl::ShowErro(Kestro::MensagemExcecao(e));
        return;
    }
    if (a->Estado == TEstadoAdministracaoSiTef::asIncerta)
        FTexto->appendPlainText(QStringLiteral("Confira o resultado na adquirente antes de qualquer nova operacao."));
}

template <typename F>
void TFrmAdministracaoSiTef::Acao(F&& acao) {
    if (FOcupada) return;
    FOcupada = true;
    try {
        acao();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        FOcupada = false;
        setResult(0);
        Atualizar();
        Mensagens::TMensagemControl::ShowErro(Kestro::MensagemExcecao(e));
        return;
    }
    FOcupada = false;
    setResult(0);
    Atualizar();
}

void TFrmAdministracaoSiTef::Nova() {
    Acao([this] { FOperacoes.Nova(); });
}

void TFrmAdministracaoSiTef::Recuperar() {
    Acao([this] {
        const QString id = Selecionada();
        if (id.isEmpty()) throw TEF::EAdministracaoSiTef(QStringLiteral("Selecione uma operacao"));
        FOperacoes.Recuperar(id);
    });
}

void TFrmAdministracaoSiTef::Imprimir() {
    Acao([this] {
        const QString id = Selecionada();
        if (id.isEmpty()) throw TEF::EAdministracaoSiTef(QStringLiteral("Selecione uma operacao"));
        FOperacoes.Imprimir(id, FVias->currentIndex() == 1 ? 2 : 1, false);
    });
}

void TFrmAdministracaoSiTef::Reimprimir() {
    Acao([this] {
        const QString id = Selecionada();
        if (id.isEmpty()) throw TEF::EAdministracaoSiTef(QStringLiteral("Selecione uma operacao"));
        if (Mensagens::TMensagemControl::ShowConfirmacao(QStringLiteral(
                "Confira o papel antes de continuar. Reimprimir a via selecionada?")) != Mensagens::mrYes)
            return;
        FOperacoes.Imprimir(id, FVias->currentIndex() == 1 ? 2 : 1, true);
    });
}

void TFrmAdministracaoSiTef::Fechar() {
    if (!FOcupada) FecharCom(Mensagens::mrCancel);
}

bool TFrmAdministracaoSiTef::FormCloseQuery() { return !FOcupada && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Apresentacao
