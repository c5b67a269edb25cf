/*
 * Lets the operator discount or cancel an item of the current receipt, or write a note for one.
 * The discount and cancel dialogs show the receipt's items and reach the sale through the
 * callbacks in their context; both compare the selected sale again just before changing it, then
 * refresh the sale and reload the list. The discount dialog also keeps its prepared adjustment in
 * members, so a later click can repeat it instead of preparing a new one. The note dialog touches
 * no sale and only hands its text back.
 */
#include "checkout/entrada/TelaItensVendidos.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "checkout/entrada/TelaAjusteLeitura.h"
#include "checkout/entrada/internal/ListaItensCupom.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Apresentacao {

using Mensagens::TMensagemControl;
using Vendas::EConflitoVenda;
using Vendas::EVenda;
using Vendas::TItemVenda;

namespace {

void Cabecalho(TFrmBasicoDialogo* tela, QLabel* titulo, QLabel* subtitulo, const QString& texto) {
    tela->setWindowTitle(texto);
    titulo->setText(texto);
    subtitulo->setText(QStringLiteral("Selecione o item do cupom para continuar."));
    subtitulo->show();
}

// The discount of the chosen kind and value on the item's quantity and price,
// in cents by the ABNT rule.
Currency CalcularDescontoItem(const TItemVenda& item, const Comercial::IDescontoComercial& desconto) {
    // A temporary product does the arithmetic, so the discount object shared through the context
    // is only read.
    auto produto = Comercial::CriarProdutoComercial();
    produto->SetQuantidade(item.Quantidade);
    produto->SetValorUnitario(item.Unitario);
    produto->Desconto()->SetTipo(desconto.Tipo());
    produto->Desconto()->SetValor(desconto.Valor());
    return Comercial::ArredondarABNT(produto->ValorDesconto());
}

} // namespace

TFrmDescontoItemVendido::TFrmDescontoItemVendido(QWidget* Dono, TContextoDescontoItemVendido Contexto)
    : TFrmBasicoDialogo(Dono), FContexto(std::move(Contexto)) {
    // Both objects are later used without a test, so the dialog cannot be built without them.
    if (!FContexto.Desconto || !FContexto.Acrescimo) throw EArgumentNilException(QStringLiteral("Desconto"));
    setObjectName(QStringLiteral("frmDescontoItemVendido"));
    Cabecalho(this, lblDescricaoTela, lblSubtituloVenda, QStringLiteral("Desconto em item vendido"));
    btnConfirmar->setText(QStringLiteral("Informar desconto"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* l = new QVBoxLayout(Conteudo());
    Lista = new Interno::TListaItensCupom(Conteudo(), true);
    l->addWidget(Lista);
    if (FContexto.ItensCupom) Lista->Recarregar(FContexto.ItensCupom());
    resize(760, 480);
    AjustarJanelaAreaTrabalho(this);
}

TFrmDescontoItemVendido::~TFrmDescontoItemVendido() = default;

// Does not call the base method, so the dialog is not closed from here and further items can be
// handled. Exceptions from the steps below end as a message instead of leaving the click handler.
void TFrmDescontoItemVendido::btnConfirmarClick() {
    const QString venda = FContexto.VendaSelecionada ? FContexto.VendaSelecionada() : QString();
    if (venda.isEmpty()) {
        TMensagemControl::ShowErro(QStringLiteral("Retome uma venda comercial para aplicar desconto ao item."));
        return;
    }
    try {
        AplicarDescontoComercial();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

// Works in two stages: with no command in FAjuste it asks for the discount and prepares the
// adjustment, otherwise it goes straight to executing the one already prepared.
void TFrmDescontoItemVendido::AplicarDescontoComercial() {
    if (FAjuste.Comando.isEmpty()) {
        // FVenda, FNumero and FProduto record what the adjustment was prepared for; the checks
        // further down compare the current selection with them.
        FVenda = FContexto.VendaSelecionada();
        const Vendas::TDadosVenda dados = FContexto.RecuperarVenda(FVenda);
        const Vendas::TLinhaItemCupom* linha = Lista->LinhaAtual();
        if (!linha) throw EVenda(QStringLiteral("Selecione o item do cupom para continuar."));
        FNumero = linha->IDItem;
        FProduto = linha->IDProduto;
        // The item comes from the sale just read, not from the displayed list, so the checks on
        // cancellation and existing discount do not depend on how fresh the list is.
        const TItemVenda item = dados.ResolverItem(FNumero, FProduto);
        if (item.Cancelado) throw EVenda(QStringLiteral("Item cancelado nao permite desconto"));
        if (item.DescontoTotal() > Currency()) throw EVenda(QStringLiteral("Item ja possui desconto"));
        TFrmProdutoDesconto dialogo(this, FContexto.Desconto);
        if (dialogo.exec() != Mensagens::mrOk) {
            // Clears the shared objects so that the next discount starts empty. FAjuste still has
            // no command, so another click asks again.
            FContexto.Desconto->Clear();
            FContexto.Acrescimo->Clear();
            return;
        }
        const Currency valor = CalcularDescontoItem(item, *FContexto.Desconto);
        // Carries the revision read before the discount dialog opened. If the sale changes while
        // that dialog is up, DefinirAjuste still receives the earlier revision.
        FAjuste = Vendas::TAjusteItemCheckout::Preparar(item, dados.Revisao, valor);
        FContexto.Desconto->Clear();
        FContexto.Acrescimo->Clear();
    }
    // A pending adjustment is repeated only where it was prepared.
    if (FContexto.VendaSelecionada() != FVenda) throw EConflitoVenda(QStringLiteral("Retome a venda do desconto pendente"));
    // The row is fetched again because the list may have been reloaded or the selection moved
    // since preparation. Both item number and product must match: a pending discount for item 3 is
    // refused while item 4 is selected.
    const Vendas::TLinhaItemCupom* linha = Lista->LinhaAtual();
    if (!linha || linha->IDItem != FNumero || linha->IDProduto != FProduto)
        throw EConflitoVenda(QStringLiteral("Selecione o item do desconto pendente antes de repetir"));
    FAjuste.Executar(
        [this](const Vendas::TAjusteItemCheckout& a) {
            FContexto.DefinirAjuste(FVenda, a.Comando, a.Item, a.Revisao, a.Desconto, a.Acrescimo);
        },
        [this] {
            if (FContexto.AtualizarVenda) FContexto.AtualizarVenda();
            if (FContexto.ItensCupom) Lista->Recarregar(FContexto.ItensCupom());
        });
}

TFrmCupomItemCancelar::TFrmCupomItemCancelar(QWidget* Dono, TContextoTelaCancelarItem Contexto)
    : TFrmBasicoDialogo(Dono), FContexto(std::move(Contexto)) {
    setObjectName(QStringLiteral("frmCupomItemCancelar"));
    Cabecalho(this, lblDescricaoTela, lblSubtituloVenda, QStringLiteral("Cancelar item"));
    btnConfirmar->setText(QStringLiteral("Cancelar item"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* l = new QVBoxLayout(Conteudo());
    // Takes the address of the member, since the constructor parameter is gone once the
    // constructor returns.
    Lista = new Interno::TListaItensCupom(Conteudo(), false, &FContexto.EstiloCancelado);
    l->addWidget(Lista);
    auto* nota = new QLabel(QStringLiteral("Confira o produto e a quantidade antes de confirmar."), Conteudo());
    nota->setObjectName(QStringLiteral("lblNota"));
    l->addWidget(nota);
    if (FContexto.ItensCupom) Lista->Recarregar(FContexto.ItensCupom());
    resize(760, 480);
    AjustarJanelaAreaTrabalho(this);
}

TFrmCupomItemCancelar::~TFrmCupomItemCancelar() = default;

// Leaves the dialog open after a cancellation, as it does not call the base method, so several
// items can be cancelled in one visit.
void TFrmCupomItemCancelar::btnConfirmarClick() {
    const QString venda = FContexto.VendaSelecionada ? FContexto.VendaSelecionada() : QString();
    if (venda.isEmpty()) {
        TMensagemControl::ShowErro(QStringLiteral("Selecione uma venda persistida para cancelar itens"));
        return;
    }
    const Vendas::TLinhaItemCupom* linha = Lista->LinhaAtual();
    if (!linha) return;
    if (linha->Cancelado) {
        TMensagemControl::ShowInformacao(QStringLiteral("Cancelamento"),
                                         QStringLiteral("O item selecionado já se encontra cancelado."));
        return;
    }
    // Copied out of the row because the authorisation and the question may run their own event
    // loops, and a list reload meanwhile could invalidate the pointer.
    const int numero = linha->IDItem;
    const int32_t produto = linha->IDProduto;
    // Authorisation first, then the operator's confirmation ("Não" by default).
    if (!FContexto.Autorizar || !FContexto.Autorizar()) return;
    // The item number is padded to three digits, so item 7 is shown as "007". Any answer other
    // than yes leaves the item untouched.
    if (TMensagemControl::ShowConfirmacao(
            QStringLiteral("Confirma o cancelamento do item \"%1\"").arg(numero, 3, 10, QChar(u'0')),
            Mensagens::BotaoPadraoSegundo) !=
        Mensagens::mrYes)
        return;
    try {
        // Compares with the sale read at the start, because the selection may have changed while
        // the operator was answering.
        if (FContexto.VendaSelecionada() != venda) throw EConflitoVenda(QStringLiteral("Venda selecionada mudou"));
        FContexto.Cancelar(venda, numero, produto);
        if (FContexto.AtualizarVenda) FContexto.AtualizarVenda();
        if (FContexto.ItensCupom) Lista->Recarregar(FContexto.ItensCupom());
        FOcorreuCancelamento = true;
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Ocorreu o seguinte erro ao cancelar o item: <br>") +
                                   MensagemExcecao(e));
    }
}

// Raises for an empty sale before counting; without a counter the result is 0.
int QuantidadeItensParaCancelar(const QString& vendaSelecionada, const std::function<int()>& contar) {
    if (vendaSelecionada.isEmpty()) throw EVenda(QStringLiteral("Selecione uma venda persistida para cancelar itens"));
    return contar ? contar() : 0;
}

TFrmObservacaoItem::TFrmObservacaoItem(QWidget* Dono) : TFrmBasicoDialogo(Dono) {
    setObjectName(QStringLiteral("frmObservacaoItem"));
    setWindowTitle(QStringLiteral("Observação do item"));
    lblDescricaoTela->setText(QStringLiteral("Observação do item"));
    lblSubtituloVenda->setText(QStringLiteral("Digite a observação que acompanha este item."));
    lblSubtituloVenda->show();
    SetEnterToTab(false);  // Enter breaks the line of the note
    auto* l = new QVBoxLayout(Conteudo());
    memObservacao = new QPlainTextEdit(Conteudo());
    memObservacao->setObjectName(QStringLiteral("memObservacao"));
    l->addWidget(memObservacao);
    // Runs on pasted text as well as typing and keeps the first TamanhoMaximo characters, so an
    // insertion in the middle of a full note pushes out its end.
    connect(memObservacao, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memObservacao->toPlainText();
        if (t.size() <= TamanhoMaximo) return;
        // Without the blocker, setPlainText would emit textChanged and enter this handler again.
        const QSignalBlocker b(memObservacao);
        memObservacao->setPlainText(t.left(TamanhoMaximo));
        // setPlainText puts the cursor at the start, so it is moved back to the end for typing to
        // continue.
        memObservacao->moveCursor(QTextCursor::End);
    });
    resize(480, 300);
    AjustarJanelaAreaTrabalho(this);
}

void TFrmObservacaoItem::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // Clears the editor at each showing, so text set before the dialog is shown is lost.
    memObservacao->clear();
    memObservacao->setFocus();
}

void TFrmObservacaoItem::btnConfirmarClick() {
    // Stored as typed, without trimming, and before the base class handles the confirmation, so
    // Exibir can read it after exec returns.
    FObservacao = memObservacao->toPlainText();
    TFrmBasicoDialogo::btnConfirmarClick();
}

// No value means the operator left without confirming, while an empty string means an empty note
// was confirmed; callers must keep the two apart.
std::optional<QString> TFrmObservacaoItem::Exibir(QWidget* Dono) {
    TFrmObservacaoItem tela(Dono);
    if (tela.exec() != Mensagens::mrOk) return std::nullopt;
    return tela.Observacao();
}

} // namespace Kestro::PDV::Apresentacao
