/*
 * Turns keys typed in the checkout entry field into price checks or items sold. ProcessarTecla
 * filters each key and, on Enter, passes the line to ProcessarEntradaDigitada, which chooses
 * between a price check and a sale; both routes interpret the line, resolve the product and fill
 * the same card. A sale also validates the item and prepares it in FInclusao, and the screen
 * changes only from the projection callback, once there is a confirmed item. FInclusao outlives a
 * single reading, so a reading first settles whatever the previous one left pending. The surcharge
 * and discount dialogs do not sell: they work on shared objects that the next sale reads and then
 * clears unless they are fixed.
 */
#include "checkout/entrada/EntradaItemCheckout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "checkout/entrada/TelaAjusteLeitura.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/log/AoSair.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "sale/CriterioBuscaProduto.h"
#include "sale/TextoValores.h"
#include "sale/Valores.h"
#include "sale/ValoresItemDigitado.h"
#include "sale/Venda.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Apresentacao {

using namespace Vendas;
using Comercial::IProdutoComercial;
using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;

namespace {

// MostrarItemConfirmado recognises the notice by comparing the label with this exact text. Whoever
// shows the notice must use the same wording, otherwise the label is not switched to the customer
// line.
const QString InformacaoVendaSalva = QStringLiteral("Venda salva. Inclua itens ou continue o pagamento.");

// The currency sign is fixed; only the number follows the given locale.
QString Moeda(Currency valor, const QLocale& formato) {
    return QStringLiteral("R$ ") + FormatarNumero(valor, 2, 2, true, formato);
}

} // namespace

// Takes no input for the window for the life of the scope: keys, clicks,
// wheel, touch and shortcuts aimed at its widgets are dropped, while the
// dialogs the reading opens (their own windows) work as usual. Unlike
// QWidget::setEnabled(false) this does not repaint the whole window greyed
// for every reading.
struct TEntradaItemCheckout::TDesabilitarJanela : QObject {
    explicit TDesabilitarJanela(QWidget* j) : Janela(j) {
        // Installed on the application rather than on the window, because a filter on the window
        // would not see events delivered directly to its child widgets.
        if (Janela) qApp->installEventFilter(this);
    }
    ~TDesabilitarJanela() override {
        if (Janela) qApp->removeEventFilter(this);
    }
    // Returning true drops the event. Types outside the list leave through the default branch, so
    // painting, timers and focus changes go on while the window is blocked.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default: return false;
        }
        // window() gives the top-level widget. A dialog is its own top level even when the
        // checkout window is its parent, so its events do not match here and it stays usable.
        if (auto* w = qobject_cast<QWidget*>(alvo); w && Janela && w->window() == Janela->window()) return true;
        // Shortcuts and actions of the window arrive at non-widget objects too.
        return e->type() == QEvent::Shortcut && alvo->parent() && alvo->parent() == Janela;
    }
    // Becomes null if the window is destroyed during the scope, which the tests above rely on.
    QPointer<QWidget> Janela;
};

// Own and prorated parts are added into one amount: a discount of 1.00 with 0.50 prorated becomes
// a discount of 1.50. Both kinds are set to tvValor because the item already carries money
// amounts.
std::shared_ptr<IProdutoComercial> ProdutoDoItemVenda(const TItemVenda& item) {
    auto p = Comercial::CriarProdutoComercial();
    p->SetCodigo(QString::number(item.IDProduto));
    p->SetEAN(item.Codigo);
    p->SetDescricao(item.Descricao);
    p->SetUnidade(item.Unidade);
    p->SetQuantidade(item.Quantidade);
    p->SetValorUnitario(item.Unitario);
    p->Desconto()->SetTipo(Comercial::TTipoValorComercial::tvValor);
    p->Desconto()->SetValor(item.Desconto + item.DescontoRateado);
    p->Acrescimo()->SetTipo(Comercial::TTipoValorComercial::tvValor);
    p->Acrescimo()->SetValor(item.Acrescimo + item.AcrescimoRateado);
    p->SetArredondamento(Comercial::TTipoArredondamentoComercial::taArredondar);
    return p;
}

// Counts the decimals after the point in the invariant text. 12.5 has one, so it is shown with two
// decimals; 2.999 has three and keeps them; a price with four decimals is still shown with three.
// A text without a point counts as zero decimals.
QString FormatarValorUnitario(Currency valor, const QLocale& formato) {
    const QString curto = valor.TextoInvariante();
    const qsizetype ponto = curto.indexOf(u'.');
    const int casas = ponto < 0 ? 0 : int(curto.size() - ponto - 1);
    return casas < 3 ? FormatarNumero(valor, 2, 2, true, formato) : FormatarNumero(valor, 3, 3, true, formato);
}

TEntradaItemCheckout::TEntradaItemCheckout(TDependenciasEntrada dependencias, QObject* pai)
    : QObject(pai), F(std::move(dependencias)) {
    // These widgets and the product lookup are used later without a null test, so construction
    // stops when one is missing. Many of the other closures are optional and are tested at the
    // point of use.
    if (!F.Widgets.Digitacao || !F.Widgets.Janela) throw EArgumentNilException(QStringLiteral("Digitacao"));
    if (!F.Consulta) throw EArgumentNilException(QStringLiteral("Consulta"));
    TDependenciasSugestoes s;
    s.Edicao = F.Widgets.Digitacao;
    s.PainelDigitacao = F.Widgets.PainelDigitacao;
    // The suggestions need a parent for their list, so the window itself stands in when there is
    // no general panel.
    s.PainelGeral = F.Widgets.PainelGeral ? F.Widgets.PainelGeral : F.Widgets.Janela;
    s.Lista = F.Widgets.Sugestoes;
    s.Parametros = F.ParametrosSugestoes;
    s.Formato = F.Formato;
    s.MedidaVisual = F.MedidaVisual;
    s.Buscar = F.BuscarSugestoes;
    FSugestoes = std::make_unique<TSugestoesDescricao>(s);
}

TEntradaItemCheckout::~TEntradaItemCheckout() = default;

QLocale TEntradaItemCheckout::Formato() const { return F.Formato ? F.Formato() : QLocale(); }

void TEntradaItemCheckout::TextoAlterado() { FSugestoes->Alterado(); }

// An EAbort leaves before the field is touched, so what was typed stays. For other errors the
// field is reset and focused first, and then the message is shown.
void TEntradaItemCheckout::Reportar(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;  // the silent abort
    if (F.FocarDigitacao) F.FocarDigitacao(true);
    TMensagemControl::ShowErro(MensagemExcecao(e));
}

// True means the key was consumed; false lets the field handle it normally. The order of the tests
// matters: arrows go to the suggestions first, and Escape and Insert are handled before the
// character filter sees them.
bool TEntradaItemCheckout::ProcessarTecla(QKeyEvent* e) {
    QLineEdit* campo = F.Widgets.Digitacao;
    // Keys before the character.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && FSugestoes->MoverSelecao(e->key() == Qt::Key_Down))
        return true;
    if (e->key() == Qt::Key_Escape) {
        campo->clear();
        if (F.DefinirConsultandoPreco) F.DefinirConsultandoPreco(false);
        if (F.AtualizarTela) F.AtualizarTela();
        return true;
    }
    // Replaces the whole field with the ASCII digits of the clipboard, so a copied "789-10 x"
    // becomes "78910". A clipboard without digits empties the field.
    if (e->key() == Qt::Key_Insert) {
        QString digitos;
        for (const QChar c : QApplication::clipboard()->text())
            if (c >= u'0' && c <= u'9') digitos += c;
        campo->setText(digitos.trimmed());
        return true;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Arrows, function keys and other keys without text are left to the field. Enter is let
    // through even when its event has no text, and is represented by a carriage return below.
    if (e->text().isEmpty() && !enter) return false;
    const QChar original = enter ? QChar(u'\r') : e->text().front();
    QChar tecla = original;
    try {
        // The filter may rewrite tecla. A false result means the character belongs to a
        // description and is typed as it is; a null character means the key is swallowed.
        if (!FiltrarTeclaDigitacao(campo->text(), Formato(), tecla)) return false;  // part of a description
        if (tecla.isNull()) return true;
        if (enter) {
            const QString linha = FSugestoes->LinhaParaEnter(campo->text().trimmed());
            ProcessarEntradaDigitada(linha);
            return true;
        }
        // Minus opens the discount and plus the surcharge, so the flag is true for minus only.
        if (tecla == u'+' || tecla == u'-') {
            AjusteLeitura(tecla == u'-');
            return true;
        }
        if (tecla == u'/') {
            Pesar();
            return true;
        }
    } catch (const std::exception& erro) {
        // Errors from the filter, the sale, the dialogs and the scale end here, so no standard
        // exception travels out into Qt's event handling. The key still counts as consumed.
        Reportar(erro);
        return true;
    }
    // When the filter substituted another character, it is inserted by hand and the original key
    // is consumed. Returning false here would let the field type the original as well.
    if (tecla != original) {
        campo->insert(QString(tecla));
        return true;
    }
    // Control characters other than backspace go nowhere.
    return tecla.unicode() < 32 && e->key() != Qt::Key_Backspace;
}

// The state check may raise, which ends in ProcessarTecla's catch. Without a supervisor closure
// the adjustment is refused. The result of exec is ignored because the dialog works on the shared
// object that CupomVenderItem later reads through F.Desconto or F.Acrescimo.
void TEntradaItemCheckout::AjusteLeitura(bool desconto) {
    if (F.VerificarEstadoAjuste) F.VerificarEstadoAjuste();
    if (!F.ValidarSupervisor || !F.ValidarSupervisor()) return;
    if (desconto) {
        TFrmProdutoDesconto tela(Janela(), F.Desconto ? F.Desconto() : nullptr);
        tela.exec();
    } else {
        TFrmProdutoAcrescimo tela(Janela(), F.Acrescimo ? F.Acrescimo() : nullptr);
        tela.exec();
    }
}

void TEntradaItemCheckout::ProcessarEntradaDigitada(const QString& linha) {
    if (linha.trimmed().isEmpty()) return;
    QLineEdit* campo = F.Widgets.Digitacao;
    campo->setEnabled(false);
    if (F.SuspenderAcoes) F.SuspenderAcoes(true);
    // Undoes the blocking on normal return and on exceptions alike. When an error is thrown, this
    // runs before Reportar, so the field is already enabled when the message appears.
    struct TRestaurar {
        TEntradaItemCheckout* E;
        ~TRestaurar() {
            // Enabling must come before the focus call, since a disabled widget cannot take the
            // focus. The closures run inside ExecutarAoSair because an exception leaving a
            // destructor would terminate the program.
            E->F.Widgets.Digitacao->setEnabled(true);
            Infraestrutura::ExecutarAoSair("entrada de item", [this] {
                if (E->F.SuspenderAcoes) E->F.SuspenderAcoes(false);
                if (E->F.FocarDigitacao) E->F.FocarDigitacao(true);
            });
        }
    } restaurar{this};
    const QString venda = F.VendaSelecionada ? F.VendaSelecionada() : QString();
    // Without a selected sale there is nothing to add to, so the line becomes a price check even
    // when that mode is off.
    if (venda.isEmpty() || (F.ConsultandoPreco && F.ConsultandoPreco())) {
        ConsultarProdutoDigitado(linha);
    } else {
        if (F.Widgets.PainelValores) F.Widgets.PainelValores->hide();
        (void)CupomVenderItem(linha, Currency(), true, true);
    }
}

// etiqueta is written on each call: false when no label reader is configured, otherwise the result
// of the label test. Both the sale and the price check go through here, so they read a line the
// same way.
TDecomposicaoQuantidade TEntradaItemCheckout::InterpretarEntradaProduto(const QString& linha, bool& etiqueta) {
    const TBalancaEntrada& b = F.Balanca;
    etiqueta = b.LerEtiqueta &&
               EtiquetaBalancaDigitada(
                   linha, [this](const QString& codigo) { return F.Consulta->EANCadastrado(codigo); },
                   [&b]() -> QString {
                       // The label configuration is refreshed before its prefix is read, so the
                       // test uses the current settings.
                       if (b.ConfigurarEtiqueta) b.ConfigurarEtiqueta();
                       return b.PrefixoEtiqueta ? b.PrefixoEtiqueta() : QString();
                   });
    if (etiqueta) return b.LerEtiqueta(linha.trimmed());
    // The length limit applies to typed codes only, because labels have already returned. It is
    // tested on the code left after the quantity is split off: 14 characters pass and 15 raise
    // EVenda before the product lookup.
    TDecomposicaoQuantidade d = DecomporQuantidade(linha, Formato());
    if (d.Codigo.size() > 14)
        throw EVenda(QStringLiteral("Código do produto digitado \"%1\" inválido.").arg(d.Codigo));
    return d;
}

std::optional<TProdutoCadastro> TEntradaItemCheckout::ResolverProdutoDigitado(const QString& codigo,
                                                                             bool& cancelado) {
    // An ambiguous code: the product search in exact-code mode decides.
    const TEscolherProdutoCodigo escolher = [this](const QString& c, QString& escolhido) {
        // The callback returns false when no search can be created or the operator does not
        // confirm it, and escolhido is then left untouched.
        if (!F.CriarBuscaProduto) return false;
        std::unique_ptr<TFrmProdutoBusca> busca = F.CriarBuscaProduto(Janela());
        if (!busca) return false;
        busca->SetTextoInicial(c);
        busca->SetModoCodigoExato(true);
        if (busca->exec() != Mensagens::mrOk) return false;
        escolhido = busca->Produto()->Codigo();
        return true;
    };
    return F.Consulta->AbrirProdutoDigitado(codigo, escolher, cancelado);
}

std::shared_ptr<IProdutoComercial> TEntradaItemCheckout::CupomVenderItem(const QString& linha, Currency valorUnitario,
                                                                        bool testarAtivo, bool atualizarTela) {
    // Stays null until projetar runs. That can happen for an earlier pending item as well as for
    // the new one, because both paths share the same callback.
    std::shared_ptr<IProdutoComercial> confirmado;
    const TProjetarInclusaoCheckout projetar = [&](const TDadosVenda& dados, const TItemVenda& item) {
        ProjetarItemConfirmado(dados, item, atualizarTela, confirmado);
    };
    const auto adicionar = [this] { return F.AdicionarItem ? F.AdicionarItem() : TAdicionarItemCheckout(); };
    // Uses FInclusao without a null test, so it may be called only when an inclusion exists. It
    // blocks the window just for its own duration, as the wider block below has not started yet.
    const auto confirmarPendente = [&] {
        TDesabilitarJanela desabilitar(Janela());
        FInclusao->ProjetarInclusaoPendente(adicionar(), projetar);
    };
    // RecuperarVenda is called without testing for an empty closure, so it has to be supplied for
    // selling.
    const TRecuperarEstadoVenda estado = [this](const QString& venda) { return F.RecuperarVenda(venda).Estado; };

    // 1. A pending inclusion is resolved before anything else is sold.
    QString entrada;
    // entrada is passed in here and reaches Preparar unchanged further down. FInclusao may still
    // be null at the first reading.
    if (!TInclusaoItemCheckout::IniciarLeitura(
            FInclusao.get(), [this] { return F.VendaSelecionada ? F.VendaSelecionada() : QString(); },
            [this] {
                if (F.VerificarEstadoLeitura) F.VerificarEstadoLeitura();
            },
            entrada, confirmarPendente, estado, testarAtivo, valorUnitario, linha))
        return confirmado;

    // 2-3. The line and its product.
    bool etiqueta = false;
    const TDecomposicaoQuantidade d = InterpretarEntradaProduto(linha, etiqueta);
    bool cancelado = false;
    const std::optional<TProdutoCadastro> consulta = ResolverProdutoDigitado(d.Codigo, cancelado);
    // Returns nullptr rather than confirmado, which may already hold the earlier pending item and
    // would look like the result of this reading.
    if (cancelado) return nullptr;

    // 4. From here to the end the window takes nothing else.
    TDesabilitarJanela desabilitar(Janela());
    // p refers to the record held in consulta, and several lambdas below capture it by reference,
    // so consulta must stay alive until the end of the method.
    const TProdutoCadastro& p = ExigirProdutoEncontrado(consulta, d.Codigo);
    if (testarAtivo) ValidarProdutoAtivoConsulta(p);
    const TUnidadeVendaProduto unidade = LerUnidadeVendaProduto(p);
    // The weight mask is asked about only when the line really was a label; for typed codes the
    // flag is false.
    const bool etiquetaPorPeso = etiqueta && F.Balanca.EtiquetaPorPeso && F.Balanca.EtiquetaPorPeso();
    const Currency quantidade = ValidarQuantidadeDigitada(unidade.Multiplicador, etiquetaPorPeso, unidade.Balanca,
                                                          d.Quantidade, unidade.VendaPorUnidade);

    auto produto = Comercial::CriarProdutoComercial();
    PreencherIdentificacaoProduto(p, *produto);
    // Set after the identification is filled in, so that the typed code is the one that remains.
    produto->SetEAN(d.Codigo);

    // 10. Quantity and price (the grid dialog for a product with grid).
    TEntradaValoresItem e;
    e.IDProduto = QString::number(p.IDProduto);
    e.Descricao = p.Descricao;
    e.PossuiGrade = PossuiGrade(p);
    e.EtiquetaBalanca = etiqueta;
    e.VendaPorUnidade = unidade.VendaPorUnidade;
    e.ValorUnitarioInformado = valorUnitario;
    e.Quantidade = quantidade;
    // Price, label total and grid are handed over as closures, so each is obtained only if
    // ResolverValoresItemDigitado asks for it. They capture locals by reference and must not be
    // kept after that call.
    e.ValorUnitarioProduto = [&p] { return ValorUnitarioProduto(p); };
    e.ValorEtiqueta = [this] { return F.Balanca.TotalEtiqueta ? F.Balanca.TotalEtiqueta() : Currency(); };
    e.SelecionarGrade = [&](TSelecaoGradeItemDigitado& selecao) {
        if (!F.SelecionarGrade) return;
        int resposta = 0;
        const std::unique_ptr<TFrmProdutoGrade> grade = F.SelecionarGrade(Janela(), p.IDProduto, p.Descricao, resposta);
        // A grid that was cancelled or not filled in leaves selecao unchanged, and
        // ResolverValoresItemDigitado decides what that means.
        if (!grade || resposta != Mensagens::mrOk || !grade->GradeSetada()) return;
        selecao.Quantidade = grade->Quantidade();
        selecao.Grade = grade->SelecaoGrade();
    };
    const TValoresItemDigitado valores = ResolverValoresItemDigitado(e);
    produto->SetQuantidade(valores.Quantidade);
    produto->SetValorUnitario(valores.Unitario);
    PreencherComplementoProduto(p, *produto);

    // 12. The pending discount and surcharge of the reading, then the checks in order.
    const auto desconto = F.Desconto ? F.Desconto() : nullptr;
    const auto acrescimo = F.Acrescimo ? F.Acrescimo() : nullptr;
    // Kind and value are copied, so the shared object stays as it was. If a check below raises,
    // the operator's discount or surcharge is still there for the next attempt; it is cleared only
    // in ProjetarItemConfirmado.
    if (desconto) {
        produto->Desconto()->SetTipo(desconto->Tipo());
        produto->Desconto()->SetValor(desconto->Valor());
    }
    if (acrescimo) {
        produto->Acrescimo()->SetTipo(acrescimo->Tipo());
        produto->Acrescimo()->SetValor(acrescimo->Valor());
    }
    produto->SetArredondamento(Comercial::TTipoArredondamentoComercial::taArredondar);
    // Read only after quantity, price, kinds and rounding are set on the product. The rounded
    // amounts are the ones validated and stored in the item, in place of the kind and value that
    // were entered.
    const Currency valorDesconto = Comercial::ArredondarABNT(produto->ValorDesconto());
    const Currency valorAcrescimo = Comercial::ArredondarABNT(produto->ValorAcrescimo());
    ValidarDescontoItem(valorDesconto, ValorQuantidadePreco(valores.Quantidade, valores.Unitario));
    const TAliquotaCadastroProduto aliquota = AliquotaCadastroProduto(p);
    DefinirAliquotaProduto(aliquota, *produto);
    ValidarItemServico(aliquota.Tipo, e.IDProduto, p.Descricao, aliquota.Tipo, aliquota.ValorTexto);
    // Without the blocking closure the flag is false. The stock is passed as a closure so that it
    // is read only if the check needs it.
    ValidarEstoqueItem(e.IDProduto, p.Descricao, F.BloquearQuantidadeZero && F.BloquearQuantidadeZero(),
                       [&p] { return EstoqueProduto(p); }, valores.Quantidade);
    ValidarPrecoItem(e.IDProduto, p.Descricao, valores.Unitario);

    // 13. The note of a bar or kitchen item.
    QString observacao;
    // Asked only for products printed at the bar or in the kitchen. Closing the dialog without
    // confirming does not stop the sale; the item simply goes without a note.
    if (F.SolicitaObservacao && F.SolicitaObservacao() && (produto->ImprimeCopa() || produto->ImprimeCozinha())) {
        TFrmObservacaoItem nota(Janela());
        if (nota.exec() == Mensagens::mrOk) observacao = nota.Observacao();
    }

    // 14. The item handed to the sale.
    TItemVenda item;
    item.IDProduto = p.IDProduto;
    // The code as typed or read from the label, not the product ID. ProdutoDoItemVenda later puts
    // it back as the EAN.
    item.Codigo = d.Codigo;
    item.Descricao = produto->Descricao();
    item.Unidade = produto->Unidade();
    item.Quantidade = valores.Quantidade;
    item.Unitario = valores.Unitario;
    item.Desconto = valorDesconto;
    item.Acrescimo = valorAcrescimo;
    item.AliquotaTipo = Comercial::TipoToStr(produto->Aliquota()->Tipo()).trimmed();
    item.AliquotaIndice = produto->Aliquota()->Indice();
    item.AliquotaValor = produto->Aliquota()->Aliquota();
    item.Arredondamento = QStringLiteral("A");
    item.Producao = Comercial::ProducaoToStr(produto->Producao());
    item.Observacao = observacao;
    item.Grade = valores.Grade;
    if (F.CapturarFiscalItem) item.DadosFiscais = F.CapturarFiscalItem(item.IDProduto, item.Codigo);

    // 15. One keyed command; an uncertain outcome keeps it pending for the next reading.
    if (!FInclusao) FInclusao = std::make_unique<TInclusaoItemCheckout>(F.GerarIdentificador);
    // Preparar must come first, so that the command is already held in FInclusao when it is sent.
    // If the next call throws, the object survives this method and the following reading meets it
    // at IniciarLeitura.
    FInclusao->Preparar(F.VendaSelecionada(), entrada, item);
    FInclusao->ProjetarInclusaoPendente(adicionar(), projetar);
    return confirmado;
}

void TEntradaItemCheckout::ProjetarItemConfirmado(const TDadosVenda& dados, const TItemVenda& item,
                                                  bool atualizarTela, std::shared_ptr<IProdutoComercial>& confirmado) {
    // The selection is reloaded first, so the coupon already contains the new row when
    // RealcarUltimoItem highlights the last one.
    if (F.AtualizarSelecao) F.AtualizarSelecao();
    confirmado = ProdutoDoItemVenda(item);
    // This is the product ID as text, because ProdutoDoItemVenda sets the code from IDProduto.
    FUltimoItem = confirmado->Codigo();
    if (atualizarTela) MostrarItemConfirmado(*confirmado, dados, item);
    // The reading's discount and surcharge stay only when fixed.
    if (F.Desconto)
        if (const auto d = F.Desconto(); d && !d->Fixar()) d->Clear();
    if (F.Acrescimo)
        if (const auto a = F.Acrescimo(); a && !a->Fixar()) a->Clear();
}

void TEntradaItemCheckout::MostrarItemConfirmado(const IProdutoComercial& produto, const TDadosVenda& dados,
                                                 const TItemVenda& item) {
    const QLocale formato = Formato();
    // The card, the customer line, the totals and the new row are painted together, once.
    MostrarItemTela(produto, false);
    if (QLabel* info = F.Widgets.Informacao; info && info->text() == InformacaoVendaSalva) {
        // The notice gives way to the customer line.
        const auto m = [this](int n) { return F.MedidaVisual ? F.MedidaVisual(n) : n; };
        QFont fonte = info->font();
        fonte.setBold(false);
        fonte.setPixelSize(m(13));
        info->setFont(fonte);
        info->setAlignment(Qt::AlignCenter);
        info->setStyleSheet(QStringLiteral("color: rgb(65, 90, 115);"));
        // Top and height are scaled through MedidaVisual, while left edge and width stay as laid
        // out.
        info->setGeometry(info->x(), m(39), info->width(), m(35));
        const auto cliente = F.Cliente ? F.Cliente() : nullptr;
        const QString nome = cliente ? cliente->Nome().trimmed() : QString();
        const QString texto = nome.isEmpty() ? QStringLiteral("Consumidor final") : nome;
        info->setToolTip(texto);
        // Elision depends on the font and the width, so it has to follow setFont and setGeometry.
        // The tooltip keeps the full name when the label is cut.
        info->setText(info->fontMetrics().elidedText(texto, Qt::ElideRight, std::max(info->width(), 1)));
    }
    // Replaces the total MostrarItemTela has just written with the one computed by the sale item
    // itself.
    if (F.Widgets.Total) F.Widgets.Total->setText(Moeda(item.Total(), formato));
    if (F.Widgets.Subtotal) F.Widgets.Subtotal->setText(Moeda(TVenda(dados).Total(), formato));
    if (F.RealcarUltimoItem) F.RealcarUltimoItem();
    if (F.ProcessarMensagens) F.ProcessarMensagens();
    if (F.FocarDigitacao) F.FocarDigitacao(true);
}

// Serves both routes. The consult texts and the values panel are touched only in price-check mode,
// while the price, quantity, total and picture labels are filled in either case.
void TEntradaItemCheckout::MostrarItemTela(const IProdutoComercial& produto, bool processar) {
    const QLocale formato = Formato();
    const TWidgetsEntrada& w = F.Widgets;
    if (F.ConsultandoPreco && F.ConsultandoPreco()) {
        if (w.ProdutoConsulta) w.ProdutoConsulta->setText(produto.Descricao());
        if (w.InstrucaoConsulta)
            w.InstrucaoConsulta->setText(F.PainelCupomVisivel && F.PainelCupomVisivel()
                                             ? QStringLiteral("Próxima leitura registra na venda. Ctrl+C para "
                                                              "consultar novamente.")
                                             : QStringLiteral("Bipe outro produto ou pressione Esc para sair."));
        if (w.PainelValores) {
            // Only direct children are shown again; deeper widgets keep their own visibility. The
            // panel itself may have been hidden by an earlier sale.
            for (QWidget* c : w.PainelValores->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->show();
            w.PainelValores->raise();
            w.PainelValores->show();
        }
    }
    if (w.Unitario) w.Unitario->setText(QStringLiteral("R$ ") + FormatarValorUnitario(produto.ValorUnitario(), formato));
    if (w.Quantidade) {
        const Currency q = produto.Quantidade();
        // A remainder against the scale means the quantity has a fraction: 1.5 is shown with three
        // decimals as 1.500, and 2 is shown as plain 2, with the locale's separators.
        const bool fracao = q.Raw() % Currency::Escala != 0;
        w.Quantidade->setText((fracao ? FormatarNumero(q, 3, 3, true, formato) : FormatarNumero(q, 0, 4, true, formato)) +
                              u' ' + produto.Unidade());
    }
    if (w.Total) w.Total->setText(Moeda(produto.ValorTotalProduto(), formato));
    if (w.Imagem && F.CarregarImagem) {
        bool possui = false;
        // A picture that fails to load is logged and hidden, so it cannot interrupt a sale that
        // has already been confirmed.
        try {
            F.CarregarImagem(produto.Codigo().toInt(), w.Imagem, possui);
        } catch (const std::exception& e) {
            RegistrarLogPDV(QStringLiteral("MostrarItemTela: Erro ao ler imagem do produto: ") + MensagemExcecao(e));
            possui = false;
        }
        w.Imagem->setVisible(possui);
    }
    if (!processar) return;
    if (F.ProcessarMensagens) F.ProcessarMensagens();
    if (F.FocarDigitacao) F.FocarDigitacao(true);
}

// Never touches FInclusao, so a pending item is neither resolved nor lost by a price check. Unlike
// the sale, it does not test whether the product is active, nor its stock.
void TEntradaItemCheckout::ConsultarProdutoDigitado(const QString& linha) {
    bool etiqueta = false;
    const TDecomposicaoQuantidade d = InterpretarEntradaProduto(linha, etiqueta);
    bool cancelado = false;
    const std::optional<TProdutoCadastro> consulta = ResolverProdutoDigitado(d.Codigo, cancelado);
    if (cancelado) return;
    const TProdutoCadastro& p = ExigirProdutoEncontrado(consulta, d.Codigo);
    auto produto = Comercial::CriarProdutoComercial();
    PreencherIdentificacaoProduto(p, *produto);
    produto->SetValorUnitario(ValorUnitarioProduto(p));
    // A product sold by unit is shown for one unit when a fraction was typed.
    produto->SetQuantidade(VendaPorUnidade(p) && FracaoNaoPermitida(true, d.Quantidade) ? Currency::FromInt(1)
                                                                                      : d.Quantidade);
    DefinirAliquotaProduto(AliquotaCadastroProduto(p), *produto);
    // The mode is switched on before drawing because MostrarItemTela shows the consult card only
    // then. Afterwards it stays on only if no sale is shown: with one open it turns off, and the
    // next line is sold.
    if (F.DefinirConsultandoPreco) F.DefinirConsultandoPreco(true);
    MostrarItemTela(*produto);
    if (F.DefinirConsultandoPreco) F.DefinirConsultandoPreco(!(F.CabecalhoAberto && F.CabecalhoAberto()));
}

void TEntradaItemCheckout::Pesar() {
    const TBalancaEntrada& b = F.Balanca;
    // A missing closure is treated like a scale that is not configured, and nothing has been
    // activated or suspended at this point.
    if (!b.Inicializar || !b.Inicializar()) {
        TMensagemControl::ShowInformacao(QStringLiteral("Balança"),
                                         QStringLiteral("Não foi configurado nenhum modelo de balança para ser utilizado."));
        return;
    }
    if (b.Ativar) b.Ativar();
    if (F.SuspenderAcoes) F.SuspenderAcoes(true);
    const Mensagens::TIdEspera espera =
        TMensagemControl::IniciarEspera(QStringLiteral("Aguarde, tentando obter o peso da balança..."));
    try {
        // The weight goes in as the beginning of a line and the cursor moves to the end, so the
        // product code can be typed or scanned right after it.
        const QString prefixo = PrefixoPesoBalanca(b.LerPeso, b.UltimoPeso, Formato());
        F.Widgets.Digitacao->setText(prefixo);
        F.Widgets.Digitacao->end(false);
    } catch (const std::exception& e) {
        // Handled here instead of in Reportar, so execution continues after the catch, where the
        // actions are released and the scale is deactivated. The wait notice is closed before the
        // error is shown.
        F.Widgets.Digitacao->clear();
        TMensagemControl::ConcluirEspera(espera);
        TMensagemControl::ShowErro(QStringLiteral("Ocorreu o seguinte erro ao tentar obter o peso na balança:<br><br>") +
                                   MensagemExcecao(e));
    }
    TMensagemControl::ConcluirEspera(espera);
    if (F.SuspenderAcoes) F.SuspenderAcoes(false);
    if (b.Desativar) b.Desativar();
}

void TEntradaItemCheckout::DescartarPendenciaVenda(const QString& venda) {
    // Static call, so it also works before the first sale, when there is no inclusion yet and the
    // pointer passed is null.
    TInclusaoItemCheckout::DescartarPendenciaVenda(FInclusao.get(), venda);
}

} // namespace Kestro::PDV::Apresentacao
