/*
 * Drives the closing of a sale through three pages: values and consumer, payments, and conclusion
 * with its fiscal outcome. CarregarComercial is the common refresh, reading the sale from the
 * service and rebuilding the model, the summary and the fields; commands check the selected sale,
 * act through the service and then reload. A payment is first registered in FTentativaPagamento
 * and then executed, so one left pending is resumed rather than created again. Reaching the last
 * page queues the conclusion, after which AplicarResultadoFiscal and a timer drive the screen.
 * Methods report trouble by throwing, and Relatar turns that into a message at the event handlers.
 */
#include "checkout/TelaFechamentoVenda.h"

#include <QAction>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "checkout/FormatacaoTela.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/PainelPDV.h"
#include "checkout/TelaCapturaDadosPOS.h"
#include "checkout/TelaCupomContaReceber.h"
#include "checkout/TelaEstornoSiTef.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/core/Excecao.h"
#include "foundation/log/AoSair.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "nfce/document/TextoXml.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "sale/InclusaoItemCheckout.h"

namespace Kestro::PDV::Apresentacao {

using namespace Vendas;
using Kestro::Mensagens::TMensagemControl;
namespace Mensagens = Kestro::Mensagens;
using Pagamentos::TFluxoPagamento;
using Pagamentos::TFormaPagamentoCheckout;

namespace {

const QLocale LocalTela(QLocale::Portuguese, QLocale::Brazil);

QString Moeda(Currency v) { return FormatarMoedaTela(v, LocalTela); }

qint64 Agora() { return QDateTime::currentMSecsSinceEpoch(); }

QString Indisponivel(const QString& operacao) { return operacao + QStringLiteral(" indisponivel nesta versao"); }

// The final page's colours by fiscal state.
constexpr QRgb CorTotalNormal = 0xFF105A4B;
constexpr QRgb CorTotalPendencia = 0xFF792C3B;
constexpr QRgb CorFiscalNormal = 0xFFEAF1F7;
constexpr QRgb CorFiscalPendencia = 0xFFFCE8E8;
constexpr QRgb CorFiscalAguardando = 0xFFFBEFD3;

// The change is what the operator reads out to the customer: as legible as the total.
QFont FonteTrocoFinal() { return FonteTela(36, true); }
// Zero or a negative amount reads "Sem troco": 7.50 shows the amount after "R$ ", while 0.00 shows
// the words.
QString TextoTroco(Currency troco) {
    return troco > Currency() ? QStringLiteral("R$ ") + Moeda(troco) : QStringLiteral("Sem troco");
}

// Clears the screen's SiTef action mark on every way out.
struct TFimAcaoSiTef {
    // Points at a flag owned by the screen, so the guard must not outlive it. It is declared after
    // the flag was raised, never before.
    bool* Marca;
    ~TFimAcaoSiTef() { *Marca = false; }
};

} // namespace

// Gives 36 characters, hyphens included and letters in upper case. NovaChave falls back to it when
// the context supplies no generator.
QString GerarIdentificador() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The order of the rows matters: the constructor gives the first form the first button and F1, the
// second F2, and so on. A NULL type becomes 0, which matches neither of the types the screen tests
// for (1 and 7); a NULL change limit becomes zero, and a NULL fiscal code an empty text.
QList<TFormaPagamentoCheckout> CarregarFormasPagamentoCheckout(BancoDados::TConexao& conexao, bool tef) {
    QList<TFormaPagamentoCheckout> formas;
    const Infraestrutura::TConsulta q = Infraestrutura::AbrirConsulta(
        conexao, QStringLiteral("SELECT * FROM PR_FINALIZADORA_CONS(:TEF)"),
        {{QStringLiteral("TEF"), tef ? QStringLiteral("S") : QStringLiteral("N")}});
    for (const BancoDados::TRegistro& r : q.Registros()) {
        TFormaPagamentoCheckout f;
        f.ID = r.Inteiro("ID_FINALIZADORA");
        f.Descricao = r.Texto("DESCRICAO").trimmed();
        f.Tipo = r.Nulo("TIPO") ? 0 : r.Inteiro("TIPO");
        f.SolicitarTEF = r.Texto("SOLICITAR_TEF").trimmed();
        f.SolicitarSupervisor = r.Texto("SOLICITAR_SUPERVISOR").trimmed();
        f.SolicitarCliente = r.Texto("SOLICITAR_CLIENTE").trimmed();
        f.PermitirTroco = r.Texto("PERMITIR_TROCO").trimmed();
        f.MaximoTroco = r.Nulo("VL_MAXIMO_TROCO") ? Currency() : r.Moeda("VL_MAXIMO_TROCO");
        f.CodigoFiscal = r.Nulo("ID_PGTO_NFCE") ? QString() : QString::number(r.Inteiro("ID_PGTO_NFCE"));
        formas.append(f);
    }
    return formas;
}

// ---------------------------------------------------------------- PIX

TFrmCupomFechamentoPix::TFrmCupomFechamentoPix(QWidget* dono, const QString& codigo)
    : TFrmBasicoDialogo(dono, QStringLiteral("Recebimento por Pix manual")) {
    setObjectName(QStringLiteral("TFrmCupomFechamentoPix"));
    setWindowTitle(QStringLiteral("Recebimento por Pix manual"));
    lblDescricaoTela->setText(QStringLiteral("Recebimento por Pix manual"));
    auto* grade = new QHBoxLayout(Conteudo());
    ImgQRCode = new QLabel(Conteudo());
    ImgQRCode->setObjectName(QStringLiteral("ImgQRCode"));
    ImgQRCode->setFixedSize(315, 300);
    // The image is requested at the label's fixed size, 315 by 300, so the code is shown without
    // being rescaled. The same code stands beside it as selectable text.
    ImgQRCode->setPixmap(QPixmap::fromImage(Pagamentos::ImagemQRCodePix(codigo, 315, 300)));
    auto* lado = new QVBoxLayout;
    memPix = new QPlainTextEdit(codigo, Conteudo());
    memPix->setObjectName(QStringLiteral("memPix"));
    memPix->setReadOnly(true);
    auto* aviso = new QLabel(QStringLiteral("ATENÇÃO, \r\n\r\nÉ DE INTEIRA RESPONSABILIDADE DO OPERADOR DE CAIXA A "
                                            "CONFERÊNCIA DO RECEBIMENTO PIX MANUAL INFORMADO VIA QRCODE."),
                             Conteudo());
    aviso->setWordWrap(true);
    lado->addWidget(memPix);
    lado->addWidget(aviso);
    grade->addWidget(ImgQRCode);
    grade->addLayout(lado);
}

// The code is generated before the dialog exists, so a failure there goes to the caller and no
// window appears. True means the operator confirmed the dialog; nothing in this method asks a bank
// whether the money arrived.
bool TFrmCupomFechamentoPix::PagamentoComPix(QWidget* dono, const Pagamentos::TGerarCodigoPix& gerarCodigo) {
    const QString codigo = gerarCodigo();
    TFrmCupomFechamentoPix tela(dono, codigo);
    return tela.exec() == Kestro::Mensagens::mrOk;
}

// ---------------------------------------------------------------- payment screen

TFrmCupomFechamento::TFrmCupomFechamento(QWidget* dono, const TContextoTelaFechamentoVenda& contexto)
    : TFrmBasico(dono), FContexto(contexto) {
    setObjectName(QStringLiteral("TFrmCupomFechamento"));
    setWindowTitle(QStringLiteral("Pagamentos da venda"));
    // The widgets must exist before the rest of the constructor, which fills buttons, loads fields
    // and chooses a page.
    CriarComponentes();
    // The sale is fixed here for the life of the screen. Later commands compare it with the
    // current selection, and an empty ID is refused, so FVendaID is never empty afterwards.
    FVendaID = FContexto.ConsultarVendaSelecionada ? FContexto.ConsultarVendaSelecionada() : QString();
    if (FVendaID.isEmpty())
        throw EVenda(QStringLiteral("Selecione uma venda persistida para os pagamentos"));
    (void)Servico();
    FCarregando = true;
    const bool tef = FContexto.ConsultarSiTefHabilitado && FContexto.ConsultarSiTefHabilitado();
    FFormas = FContexto.CarregarFormasPagamento ? FContexto.CarregarFormasPagamento(tef) : QList<TFormaPagamentoCheckout>{};
    const bool pos = FContexto.DigitarVendaPOS && FContexto.DigitarVendaPOS();
    // Buttons and forms are matched by position. With four forms, buttons 1 to 4 carry F1 to F4,
    // and the other seven are hidden with their actions disabled, so their keys do nothing either.
    for (int i = 0; i < BotoesFormas.size(); ++i) {
        QAction* acao = FAcoesFormas[i];
        QPushButton* botao = BotoesFormas[i];
        if (i >= FFormas.size()) {
            botao->setVisible(false);
            acao->setEnabled(false);
            continue;
        }
        const TFormaPagamentoCheckout& f = FFormas[i];
        const bool disponivel = Pagamentos::FormaPagamentoDisponivel(f, tef, pos);
        QString legenda = QStringLiteral("F%1 - %2").arg(i + 1).arg(f.Descricao);
        // A disabled button of this type says in its caption where it can be enabled; other
        // unavailable forms are just greyed out.
        if (f.Tipo == 7 && !disponivel)
            legenda += QStringLiteral("\nAtive Digitar dados do POS em /CONFIG");
        acao->setData(f.ID);
        acao->setEnabled(disponivel);
        botao->setText(legenda);
        botao->setEnabled(disponivel);
        botao->setVisible(true);
    }
    FCarregando = false;
    CarregarComercial();
    // A sale that already left editing skips the first page. If it is also fully paid, showEvent
    // moves it on to the closing page.
    if (FModelo.Estado != TEstadoVenda::evEmEdicao) {
        PrepararComercial();
        MostrarPagina(TPaginaFechamento::pfPagamento);
    } else {
        MostrarPagina(TPaginaFechamento::pfInicio);
    }
}

TFrmCupomFechamento::~TFrmCupomFechamento() = default;

void TFrmCupomFechamento::CriarComponentes() {
    resize(784, 525);
    // Laid out as the checkout window it covers: a white card on its warm
    // grey, the checkout's fonts, the step marks of its header.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(12, 12, 12, 12);
    raiz->setSpacing(8);

    auto* cabecalho = new QHBoxLayout;
    lblEtapa = new QLabel(this);
    lblEtapa->setObjectName(QStringLiteral("lblEtapa"));
    lblEtapa->setFont(FonteTela(22, true));
    cabecalho->addWidget(lblEtapa, 1);
    for (const char* nome : {"Início", "Pagamento", "Fechamento"}) {
        auto* l = new QLabel(QString::fromUtf8(nome), this);
        l->setFont(FonteTela(14));
        l->setMargin(6);
        l->setAlignment(Qt::AlignCenter);
        QFont negrito = l->font();
        negrito.setBold(true);
        // Measured in bold because AtualizarEtapa makes the current step bold; measured in the
        // normal weight, the header would shift as the pages change.
        l->setMinimumWidth(QFontMetrics(negrito).horizontalAdvance(l->text()) + 24);
        FEtapas << l;
        cabecalho->addWidget(l);
    }
    raiz->addLayout(cabecalho);

    auto* barra = new QHBoxLayout;
    btnVoltar = new QPushButton(QStringLiteral("Voltar à venda"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    DefinirPapelBotao(btnVoltar, TPapelBotao::bpVoltar);
    MarcarAtalho(btnVoltar, QStringLiteral("Esc"));
    lblContagem = new QLabel(this);
    // Reserves the width of a long countdown text, so the progress bar beside it does not move as
    // the digits change.
    lblContagem->setMinimumWidth(lblContagem->fontMetrics().horizontalAdvance(QStringLiteral("Próxima venda em 60 s")) + 8);
    FBarra = new QProgressBar(this);
    FBarra->setTextVisible(false);
    FBarra->setMaximumHeight(8);
    FBarra->setVisible(false);
    btnDinheiro = new QPushButton(QStringLiteral("Fechar em dinheiro · F9"), this);
    btnDinheiro->setObjectName(QStringLiteral("btnDinheiro"));
    btnAvancar = new QPushButton(QStringLiteral("Ir para pagamento"), this);
    btnAvancar->setObjectName(QStringLiteral("btnAvancar"));
    DefinirPapelBotao(btnAvancar, TPapelBotao::bpConfirmar);
    MarcarAtalho(btnAvancar, QStringLiteral("F12"));
    barra->addWidget(btnVoltar);
    barra->addWidget(lblContagem);
    barra->addWidget(FBarra, 1);
    barra->addWidget(btnDinheiro);
    barra->addWidget(btnAvancar);
    raiz->addLayout(barra);

    auto* cartao = CriarCartao(this);
    cartao->setObjectName(QStringLiteral("pnlPaginas"));
    auto* dentro = new QVBoxLayout(cartao);
    dentro->setContentsMargins(14, 14, 14, 14);
    FPaginas = new QStackedWidget(cartao);
    dentro->addWidget(FPaginas);
    raiz->addWidget(cartao, 1);

    // Início
    auto* inicio = new QWidget(FPaginas);
    auto* hi = new QHBoxLayout(inicio);
    hi->setContentsMargins(0, 0, 0, 0);
    hi->setSpacing(14);
    // Takes the member pointer by reference and stores the new field in it. The label is returned
    // because the one for the difference is renamed later, in CalcularComercial.
    auto linha = [&](QFormLayout* g, const QString& rotulo, QLineEdit*& campo, const char* nome) {
        auto* l = new QLabel(rotulo, g->parentWidget());
        campo = new QLineEdit(g->parentWidget());
        campo->setObjectName(QString::fromLatin1(nome));
        campo->setFont(FonteTela(16));
        g->addRow(l, campo);
        return l;
    };
    auto* valores = new QGroupBox(QStringLiteral("Valores do cupom"), inicio);
    auto* gi = new QFormLayout(valores);
    gi->setVerticalSpacing(10);
    linha(gi, QStringLiteral("Subtotal"), edtValorSubTotal, "edtValorSubTotal");
    edtValorSubTotal->setReadOnly(true);
    linha(gi, QStringLiteral("Valor a cobrar"), edtValorPagar, "edtValorPagar");
    lblDiferenca = linha(gi, QStringLiteral("Diferença"), edtValorDescAcresc, "edtValorDescAcresc");
    edtValorDescAcresc->setReadOnly(true);
    auto* dica = new QLabel(QStringLiteral("Altere o valor a cobrar para informar desconto ou acréscimo."), valores);
    dica->setWordWrap(true);
    gi->addRow(dica);
    auto* consumidor = new QGroupBox(QStringLiteral("Identificação do consumidor"), inicio);
    auto* gc = new QFormLayout(consumidor);
    gc->setVerticalSpacing(10);
    linha(gc, QStringLiteral("CPF ou CNPJ"), EdtClienteCPF, "EdtClienteCPF");
    linha(gc, QStringLiteral("Nome"), EdtClienteNome, "EdtClienteNome");
    EdtClienteNome->setMaxLength(60);
    // textEdited is emitted for the user's typing and not for setText, so writing the upper-case
    // text back does not call this again.
    connect(EdtClienteNome, &QLineEdit::textEdited, this,
            [this](const QString& t) { EdtClienteNome->setText(t.toUpper()); });
    for (QGroupBox* g : {valores, consumidor}) {
        auto* coluna = new QVBoxLayout;
        coluna->addWidget(g);
        coluna->addStretch(1);
        hi->addLayout(coluna, 1);
    }
    // The order in which pages are added is part of the logic: Pagina() casts the stack index to
    // TPaginaFechamento, and AtualizarEtapa uses the same index for titles and step marks. A page
    // inserted between these must be reflected in all three.
    FPaginas->addWidget(inicio);
    // Reacts to typing alone, so CarregarComercial can fill the field without starting a
    // calculation from here.
    connect(edtValorPagar, &QLineEdit::textEdited, this, [this] {
        if (!FCarregando) Relatar([this] { CalcularComercial(); });
    });

    // Pagamento
    auto* pagamento = new QWidget(FPaginas);
    auto* hp = new QHBoxLayout(pagamento);
    hp->setContentsMargins(0, 0, 0, 0);
    hp->setSpacing(14);
    auto* grupoFormas = new QGroupBox(QStringLiteral("Formas de pagamento"), pagamento);
    auto* formas = new QGridLayout(grupoFormas);
    formas->setSpacing(8);
    // Each form has a button and an action leading to the same method, so mouse and keyboard
    // behave alike. Index 0 is named 01 and index 10 is named 11; index 5 lands in row 2, column
    // 1. The actions start disabled until the constructor matches them with the forms loaded.
    for (int i = 0; i < 11; ++i) {
        auto* b = new QPushButton(grupoFormas);
        b->setObjectName(QStringLiteral("btnFormaPagamento%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        b->setMinimumHeight(48);
        b->setFont(FonteTela(14));
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("actReceberForma%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        a->setEnabled(false);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { ClicarBotaoFormaPagamento(i); });
        connect(b, &QPushButton::clicked, this, [this, i] { ClicarBotaoFormaPagamento(i); });
        formas->addWidget(b, i / 2, i % 2);
        BotoesFormas << b;
        FAcoesFormas << a;
    }
    // Eleven buttons in two columns fill rows 0 to 5, so row 6 is empty and takes the spare
    // height.
    formas->setRowStretch(6, 1);
    auto* ladoPag = new QVBoxLayout;
    ladoPag->setSpacing(6);
    ladoPag->addWidget(new QLabel(QStringLiteral("Valor do pagamento"), pagamento));
    edtValorFormaPagamento = new QLineEdit(pagamento);
    edtValorFormaPagamento->setObjectName(QStringLiteral("edtValorFormaPagamento"));
    edtValorFormaPagamento->setFont(FonteTela(18, true));
    ladoPag->addWidget(edtValorFormaPagamento);
    auto* lancados = new QGroupBox(QStringLiteral("Pagamentos lançados"), pagamento);
    auto* gl = new QVBoxLayout(lancados);
    grdPagamentos = new QTableWidget(0, 2, lancados);
    grdPagamentos->setObjectName(QStringLiteral("grdPagamentos"));
    grdPagamentos->setHorizontalHeaderLabels({QStringLiteral("Forma de pagamento"), QStringLiteral("Valor")});
    AjustarColunasALargura(grdPagamentos->horizontalHeader(), 0);
    grdPagamentos->verticalHeader()->setVisible(false);
    grdPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the keyboard on the payment amount when the grid is clicked.
    grdPagamentos->setFocusPolicy(Qt::NoFocus);
    gl->addWidget(grdPagamentos);
    ladoPag->addWidget(lancados, 1);
    // The amounts as the checkout's total card reads them: the balance is the one asked for.
    auto* totais = new QGridLayout;
    totais->setVerticalSpacing(2);
    lblTotalVenda = new QLabel(pagamento);
    lblValorPago = new QLabel(pagamento);
    lblSaldoPagar = new QLabel(pagamento);
    for (QLabel* v : {lblTotalVenda, lblValorPago}) {
        v->setFont(FonteTela(15, true));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lblSaldoPagar->setFont(FonteTela(22, true));
    lblSaldoPagar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto rotulo = [pagamento](const QString& texto) {
        auto* l = new QLabel(texto, pagamento);
        l->setFont(FonteTela(14));
        return l;
    };
    totais->addWidget(rotulo(QStringLiteral("Total da venda")), 0, 0);
    totais->addWidget(lblTotalVenda, 0, 1);
    totais->addWidget(rotulo(QStringLiteral("Valor pago")), 1, 0);
    totais->addWidget(lblValorPago, 1, 1);
    totais->addWidget(rotulo(QStringLiteral("Saldo a pagar")), 2, 0);
    totais->addWidget(lblSaldoPagar, 2, 1);
    ladoPag->addLayout(totais);
    hp->addWidget(grupoFormas, 41);
    hp->addLayout(ladoPag, 59);
    FPaginas->addWidget(pagamento);

    // Fechamento
    auto* fechamento = new QWidget(FPaginas);
    auto* hf = new QHBoxLayout(fechamento);
    hf->setContentsMargins(0, 0, 0, 0);
    hf->setSpacing(14);
    auto* painelTotal = new QWidget(fechamento);
    painelTotal->setObjectName(QStringLiteral("pnlTotalFinal"));
    painelTotal->setAutoFillBackground(true);
    auto* vt = new QVBoxLayout(painelTotal);
    vt->setContentsMargins(18, 16, 18, 16);
    lblEstadoFinal = new QLabel(QStringLiteral("Venda concluída"), painelTotal);
    lblEstadoFinal->setObjectName(QStringLiteral("lblEstadoFinal"));
    lblEstadoFinal->setFont(FonteTela(20, true));
    lblTotalFinal = new QLabel(painelTotal);
    lblTotalFinal->setFont(FonteTela(46, true));
    vt->addWidget(lblEstadoFinal);
    lblRotuloTotalFinal = new QLabel(QStringLiteral("Total da venda"), painelTotal);
    lblRotuloTotalFinal->setObjectName(QStringLiteral("lblRotuloTotalFinal"));
    lblRotuloTotalFinal->setFont(FonteTela(14));
    vt->addWidget(lblRotuloTotalFinal);
    vt->addWidget(lblTotalFinal);
    vt->addStretch(1);
    auto* grupoResumo = new QGroupBox(QStringLiteral("Resumo da venda"), fechamento);
    auto* resumo = new QVBoxLayout(grupoResumo);
    lblPagoFinal = new QLabel(grupoResumo);
    lblPagoFinal->setFont(FonteTela(18, true));
    lblRotuloTroco = new QLabel(QStringLiteral("Troco"), grupoResumo);
    lblRotuloTroco->setObjectName(QStringLiteral("lblRotuloTroco"));
    lblTrocoFinal = new QLabel(grupoResumo);
    lblTrocoFinal->setObjectName(QStringLiteral("lblTrocoFinal"));
    lblTrocoFinal->setFont(FonteTrocoFinal());
    resumo->addWidget(new QLabel(QStringLiteral("Valor pago"), grupoResumo));
    resumo->addWidget(lblPagoFinal);
    resumo->addWidget(lblRotuloTroco);
    resumo->addWidget(lblTrocoFinal);
    // The fiscal outcome in the colour of its state (awaited, pending, settled).
    pnlFiscalFinal = new TPainelPDV(QColor(CorFiscalNormal), grupoResumo);
    pnlFiscalFinal->setObjectName(QStringLiteral("pnlFiscalFinal"));
    pnlFiscalFinal->SetCanto(12);
    auto* fiscal = new QVBoxLayout(pnlFiscalFinal);
    fiscal->setContentsMargins(12, 10, 12, 10);
    lblMensagemUsuario = new QLabel(pnlFiscalFinal);
    lblMensagemUsuario->setObjectName(QStringLiteral("lblMensagemUsuario"));
    lblMensagemUsuario->setWordWrap(true);
    fiscal->addWidget(lblMensagemUsuario);
    fiscal->addStretch(1);
    resumo->addWidget(pnlFiscalFinal, 1);
    hf->addWidget(painelTotal, 56);
    hf->addWidget(grupoResumo, 44);
    FPaginas->addWidget(fechamento);

    actFecharCupomDinheiro = new QAction(this);
    addAction(actFecharCupomDinheiro);
    // Cash closing in one step, accepted from the first page alone. The sale is prepared, the
    // whole balance goes to the cash form and the closing page opens, where the conclusion is
    // queued. If a step throws, the page change is skipped and the operator stays where the
    // message can be acted on.
    connect(actFecharCupomDinheiro, &QAction::triggered, this, [this] {
        Relatar([this] {
            ConferirVendaSelecionada();
            if (Pagina() != TPaginaFechamento::pfInicio) return;
            PrepararComercial();
            ReceberSaldoEmDinheiro(true);
            MostrarPagina(TPaginaFechamento::pfFechamento);
        });
    });
    connect(btnDinheiro, &QPushButton::clicked, actFecharCupomDinheiro, &QAction::trigger);
    actProximaPagina = new QAction(this);
    addAction(actProximaPagina);
    connect(actProximaPagina, &QAction::triggered, this, [this] { Avancar(); });
    connect(btnAvancar, &QPushButton::clicked, this, [this] { Avancar(); });
    connect(btnVoltar, &QPushButton::clicked, this, [this] { Relatar([this] { VoltarClick(); }); });
    actEstornarSiTef = new QAction(QStringLiteral("Estornar ou retomar estorno SiTef..."), this);
    actEstornarSiTef->setObjectName(QStringLiteral("actEstornarSiTef"));
    actEstornarSiTef->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    addAction(actEstornarSiTef);
    connect(actEstornarSiTef, &QAction::triggered, this, [this] { Relatar([this] { EstornarSiTefClick(); }); });
    actReimprimirSiTef = new QAction(QStringLiteral("Reimprimir comprovante SiTef..."), this);
    actReimprimirSiTef->setObjectName(QStringLiteral("actReimprimirSiTef"));
    actReimprimirSiTef->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addAction(actReimprimirSiTef);
    connect(actReimprimirSiTef, &QAction::triggered, this, [this] { Relatar([this] { ReimprimirSiTefClick(); }); });
    // The popup menus of the forms area and of the payments grid.
    for (QWidget* w : {static_cast<QWidget*>(pagamento), static_cast<QWidget*>(grdPagamentos)}) {
        w->addAction(actReimprimirSiTef);
        w->addAction(actEstornarSiTef);
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    tmResumo = new QTimer(this);
    // Four ticks a second keep the countdown bar moving smoothly. Fiscal queries do not follow
    // that pace: FConsultarApos spaces them by at least a second.
    tmResumo->setInterval(250);
    connect(tmResumo, &QTimer::timeout, this, [this] { AtualizarResumoTimer(); });
}

// Meant to be called between construction and showing, since setWindowFlags hides a window that is
// already visible. The area is given in the coordinates of referencia and converted to global
// ones; without a reference or with an invalid area, the window keeps its own frame and size.
// While emissaoDisponivel is false, FinalizarComercial refuses to conclude a fiscal sale.
void TFrmCupomFechamento::Integrar(QWidget* referencia, const QRect& area, TExecutarFiscalCheckout executarFiscal,
                                   std::function<TResultadoFiscalCheckout(const QString&)> consultarFiscal,
                                   std::function<void()> tratarFiscal, bool emissaoDisponivel) {
    FExecutarFiscal = std::move(executarFiscal);
    FConsultarFiscal = std::move(consultarFiscal);
    FTratarFiscal = std::move(tratarFiscal);
    FEmissaoDisponivel = emissaoDisponivel;
    if (referencia && area.isValid()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setGeometry(QRect(referencia->mapToGlobal(area.topLeft()), area.size()));
    }
}

void TFrmCupomFechamento::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    // A document already recorded in the sale locks both consumer fields; they stay editable for
    // an unidentified consumer.
    const bool semDocumento = FModelo.Consumidor.Documento.isEmpty();
    EdtClienteCPF->setEnabled(semDocumento);
    EdtClienteNome->setEnabled(semDocumento);
    // Resumes a sale that was paid but not concluded. With a total of 50.00 and a balance of 0.00
    // the closing page opens at once; a pending attempt prevents it, and so does a zero total,
    // where a zero balance proves nothing.
    if (FModelo.Estado == TEstadoVenda::evEmPagamento && !FTentativaPagamento.Pendente() &&
        FResumo.Total > Currency() && Saldo() <= Currency() && Pagina() != TPaginaFechamento::pfFechamento)
        MostrarPagina(TPaginaFechamento::pfFechamento);
}

TPaginaFechamento TFrmCupomFechamento::Pagina() const {
    return static_cast<TPaginaFechamento>(FPaginas->currentIndex());
}

Currency TFrmCupomFechamento::Saldo() const { return FResumo.Saldo; }

std::shared_ptr<TServicoVendas> TFrmCupomFechamento::Servico() const {
    // Asked at every command: after a lost connection the composition may hand a service over a new one.
    auto servico = FContexto.ObterServicoVendas ? FContexto.ObterServicoVendas() : nullptr;
    // Callers dereference the result directly, so a missing service has to end here as an
    // exception and never as a null pointer.
    if (!servico)
        throw EInvalidOpException(Indisponivel(QStringLiteral("Servico de vendas")));
    return servico;
}

QString TFrmCupomFechamento::NovaChave() const {
    return FContexto.NovaChave ? FContexto.NovaChave() : GerarIdentificador();
}

// The pointer refers into FFormas and holds as long as that list is unchanged. Null means the form
// is not offered on this terminal, which can happen for a payment already in the sale.
const TFormaPagamentoCheckout* TFrmCupomFechamento::Forma(int id) const {
    for (const TFormaPagamentoCheckout& f : FFormas)
        if (f.ID == id) return &f;
    return nullptr;
}

// The boundary between Qt's signals and methods that throw. Handlers that can fail go through
// here, because an exception must not travel back through Qt's event loop.
void TFrmCupomFechamento::Relatar(const std::function<void()>& executar) {
    ExecutarReportandoFalha(executar, [](const QString& m) { TMensagemControl::ShowErro(m); });
}

// Guards against acting on a sale that is no longer the one selected. It is repeated around
// dialogs, since the selection may change while one is open. Without the callback the current ID
// is empty and can never equal FVendaID, so the check fails.
void TFrmCupomFechamento::ConferirVendaSelecionada() const {
    const QString atual = FContexto.ConsultarVendaSelecionada ? FContexto.ConsultarVendaSelecionada() : QString();
    if (atual != FVendaID)
        throw EVenda(QStringLiteral("A venda selecionada mudou; retome a venda dos pagamentos"));
}

// The order matters: the model is reloaded first, the fields are filled from it, CalcularComercial
// then derives FResumo from the field just written, and only after that is Saldo() current for the
// payment amount. Callers rely on FModelo, FResumo and the pending attempt being fresh when this
// returns.
void TFrmCupomFechamento::CarregarComercial() {
    ConferirVendaSelecionada();
    FCarregando = true;
    // Lowers the loading flag even when the reload throws; left raised, it would silence the
    // recalculation while the operator types.
    struct TFimCarga {
        bool& f;
        ~TFimCarga() { f = false; }
    } fim{FCarregando};
    FTentativaPagamento.RecarregarVenda(FModelo, Servico(), FVendaID);
    if (FContexto.AtualizarVendaSelecionada) FContexto.AtualizarVendaSelecionada();
    const TValoresVenda valores = CalcularValoresVenda(FModelo);
    FSubtotal = valores.Subtotal;
    edtValorSubTotal->setText(Moeda(valores.Subtotal));
    edtValorPagar->setText(Moeda(valores.Total));
    edtValorDescAcresc->setText(Moeda(valores.Diferenca));
    EdtClienteCPF->setText(FModelo.Consumidor.Documento);
    EdtClienteNome->setText(FModelo.Consumidor.Nome);
    const bool edicao = FModelo.Estado == TEstadoVenda::evEmEdicao;
    edtValorPagar->setEnabled(edicao);
    // Editable when the sale is still being edited and the context permits changing the total; a
    // missing permission callback means read-only. The difference field follows the same condition
    // through isReadOnly.
    edtValorPagar->setReadOnly(!(edicao && FContexto.PermitirAjusteTotal && FContexto.PermitirAjusteTotal()));
    edtValorDescAcresc->setEnabled(!edtValorPagar->isReadOnly());
    CalcularComercial();
    // With an attempt pending the field shows that attempt's amount instead of the balance, since
    // that is the amount a retry will use.
    edtValorFormaPagamento->setText(Moeda(FTentativaPagamento.Pendente() ? FTentativaPagamento.Valor() : Saldo()));
    AtualizarGrade();
    AtualizarEtapa();
}

// The total comes from the text on screen while the amount paid comes from the model, so typing
// previews a discount or surcharge that nothing has saved yet; PrepararComercial sends it to the
// service. FResumo is what Saldo(), the change rule and the closing page read afterwards. Any
// Sinal other than 1 or 2 gets the neutral label.
void TFrmCupomFechamento::CalcularComercial() {
    const Currency pago = CalcularPagoVenda(FModelo);
    FResumo = CalcularResumoPagamento(LerMoedaTela(edtValorPagar->text()), FSubtotal, pago);
    edtValorDescAcresc->setText(Moeda(FResumo.Diferenca));
    lblDiferenca->setText(FResumo.Sinal == 1 ? QStringLiteral("Desconto")
                                             : (FResumo.Sinal == 2 ? QStringLiteral("Acréscimo") : QStringLiteral("Diferença")));
    lblTotalVenda->setText(QStringLiteral("R$ ") + Moeda(FResumo.Total));
    lblValorPago->setText(QStringLiteral("R$ ") + Moeda(pago));
    lblSaldoPagar->setText(QStringLiteral("R$ ") + Moeda(FResumo.Saldo));
}

// Lists approved payments alone, so a pending or cancelled one never looks like money received. A
// payment whose form is not offered on this terminal appears by its number.
void TFrmCupomFechamento::AtualizarGrade() {
    grdPagamentos->setRowCount(0);
    for (const TPagamentoVenda& p : FModelo.Pagamentos) {
        if (p.Estado != TEstadoPagamento::epAprovado) continue;
        const TFormaPagamentoCheckout* f = Forma(p.IDFinalizadora);
        const int r = grdPagamentos->rowCount();
        grdPagamentos->insertRow(r);
        grdPagamentos->setItem(r, 0, new QTableWidgetItem(f ? f->Descricao : QString::number(p.IDFinalizadora)));
        auto* valor = new QTableWidgetItem(Moeda(p.Valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdPagamentos->setItem(r, 1, valor);
    }
}

// Hands FPreparacao three steps: build the request from the screen, send it to the service and
// reload. It is called before leaving the first page, before a new payment and before concluding,
// so the service holds the consumer and total the operator sees.
void TFrmCupomFechamento::PrepararComercial() {
    ConferirVendaSelecionada();
    FPreparacao.Executar(
        [this] {
            const TEntradaPreparacaoRecebimento entrada{FVendaID, EdtClienteCPF->text(), EdtClienteNome->text(),
                                                        LerMoedaTela(edtValorPagar->text()), FSubtotal};
            // A missing document check or supervisor check counts as accepted here.
            // AdicionarComercial treats it the other way round: there, without ValidarSupervisor,
            // the authorisation is refused.
            return MontarPedidoPreparacao(
                FModelo, entrada, [this] { return NovaChave(); },
                [this](const QString& d) { return !FContexto.DocumentoValido || FContexto.DocumentoValido(d); },
                [this] { return !FContexto.ValidarSupervisor || FContexto.ValidarSupervisor(); });
        },
        [this](const TPedidoPreparacaoPagamentos& p) { (void)Servico()->PrepararPagamentos(p); },
        [this] { CarregarComercial(); });
}

void TFrmCupomFechamento::ClicarBotaoFormaPagamento(int indice) {
    if (Pagina() != TPaginaFechamento::pfPagamento || indice < 0 || indice >= FFormas.size() ||
        !FAcoesFormas[indice]->isEnabled())
        return;
    // Only approved payments count as used, so a form whose payment was cancelled is not held
    // against the new one.
    QList<int> usadas;
    for (const TPagamentoVenda& p : FModelo.Pagamentos)
        if (p.Estado == TEstadoPagamento::epAprovado) usadas << p.IDFinalizadora;
    const QString recusa = Pagamentos::ValidarNovaFormaPagamento(usadas, FFormas[indice].ID, Saldo());
    if (!recusa.isEmpty()) {
        edtValorFormaPagamento->setFocus();
        TMensagemControl::ShowErro(recusa);
        return;
    }
    // Blocks Avancar and VoltarClick while the payment runs, as its dialogs process events and
    // those keys could otherwise act on a half-made payment.
    FPaginasHabilitadas = false;
    Relatar([&] {
        // Lives inside the callable so that the flag is restored when the payment throws, before
        // Relatar shows the message.
        struct TReabilitar {
            bool& f;
            ~TReabilitar() { f = true; }
        } r{FPaginasHabilitadas};
        const Currency valor = Comercial::ArredondarABNT(LerMoedaTela(edtValorFormaPagamento->text()));
        AdicionarComercial(FFormas[indice].ID, valor);
    });
    // Decides by the state reached, not by whether the call succeeded, since a failure was already
    // reported by Relatar. On a total of 100.00, a payment of 60.00 leaves 40.00 proposed and
    // selected in the field; paying that clears the balance and opens the closing page. A pending
    // attempt keeps its own amount for the retry.
    if (FTentativaPagamento.Pendente()) {
        edtValorFormaPagamento->setText(Moeda(FTentativaPagamento.Valor()));
    } else if (Saldo() > Currency()) {
        edtValorFormaPagamento->setText(Moeda(Saldo()));
        edtValorFormaPagamento->setFocus();
        edtValorFormaPagamento->selectAll();
    } else {
        MostrarPagina(TPaginaFechamento::pfFechamento);
    }
}

// Works in two halves. The first validates and registers a new attempt; the second executes
// whatever attempt is registered. When ValidarInicio reports that an attempt already exists, the
// first half is skipped, so a retry reuses the registered order instead of creating another
// charge. Returning early in the first half, as when a dialog is cancelled, leaves nothing
// registered.
void TFrmCupomFechamento::AdicionarComercial(int forma, Currency valor) {
    ConferirVendaSelecionada();
    const TFormaPagamentoCheckout* fp = Forma(forma);
    if (!fp)
        throw EVenda(QStringLiteral("A forma de pagamento de código %1 não está disponível neste terminal. Selecione "
                                    "outra forma ou peça ao supervisor para conferir Pagamentos em /CONFIG.")
                         .arg(forma));
    // Copied from the list so that the form's rules stay the same through the reloads and dialogs
    // below.
    const TFormaPagamentoCheckout f = *fp;
    CarregarComercial();
    const bool tef = FContexto.ConsultarSiTefHabilitado && FContexto.ConsultarSiTefHabilitado();
    const bool pos = FContexto.DigitarVendaPOS && FContexto.DigitarVendaPOS();
    const bool modoNFCe = FContexto.ModoNFCe && FContexto.ModoNFCe();
    const bool perguntar = FContexto.PerguntarEmissaoNFCe && FContexto.PerguntarEmissaoNFCe();
    // The checks are passed as callables, so a supervisor prompt or a fiscal query runs when
    // ValidarInicio gets to it and not beforehand.
    const bool novo = FTentativaPagamento.ValidarInicio(
        forma, valor,
        [&] {
            // The general fiscal block is asked first and its text wins. The sale's own fiscal
            // problems are looked up here when an NFC-e is certain: the mode is on, and either the
            // operator is not asked or the WS integration is used. With the mode on, the question
            // enabled and no integration, they are left to FinalizarComercial, after the operator
            // answers.
            QString t = modoNFCe && FContexto.BloqueioFiscalNFCe ? FContexto.BloqueioFiscalNFCe() : QString();
            const bool certo = modoNFCe && (!perguntar || (FContexto.UsaIntegracaoWS && FContexto.UsaIntegracaoWS()));
            if (t.isEmpty() && certo && FContexto.PendenciasFiscaisDaVenda) t = FContexto.PendenciasFiscaisDaVenda(FModelo);
            return t;
        },
        [&] { return Pagamentos::FormaPagamentoDisponivel(f, tef, pos); }, [&] { return f.Tipo == 7; },
        [&] { return f.SolicitarSupervisor == QLatin1String("S"); },
        [&] { return FContexto.ValidarSupervisor && FContexto.ValidarSupervisor(); });
    if (novo) {
        // Checked before any money is taken, so a certificate problem stops the sale while nothing
        // has been charged.
        if (FContexto.ValidarCertificadoVendaNFCe) FContexto.ValidarCertificadoVendaNFCe();
        PrepararComercial();
        const TFluxoPagamento fluxo = Pagamentos::FluxoPagamentoFinalizadora(f);
        // A false result means the customer was not identified, and the payment ends with nothing
        // registered. When one is chosen, the identification is saved against the current revision
        // and the sale reloaded, so the steps below see the new customer and revision.
        if (!ExigirClienteDaForma(
                fluxo == TFluxoPagamento::fpCrediario, f.SolicitarCliente == QLatin1String("S"),
                FModelo.Consumidor.IDCliente,
                [this](Vendas::TConsumidorVenda& consumidor, QString& situacao) {
                    if (!FContexto.ConexaoDatasets)
                        throw EVenda(Indisponivel(QStringLiteral("Identificacao do cliente no pagamento")));
                    return Vendas::TFrmClienteBusca::SelecionarCliente(this, *FContexto.ConexaoDatasets,
                                                                      FContexto.AtualizarCadastros, consumidor,
                                                                      situacao);
                },
                [this] { ConferirVendaSelecionada(); },
                [](const QString& texto) { return Fiscal::NFe::ApenasNumeros(texto); },
                [this](const Vendas::TConsumidorVenda& consumidor) {
                    (void)Servico()->IdentificarConsumidor(FVendaID, NovaChave(), consumidor, FModelo.Revisao);
                    CarregarComercial();
                }))
            return;
        // Without a configured limit, 3000 stands in for it. As with the other optional checks on
        // documents, a missing validator accepts the document.
        ValidarRecebimentoConsumidor(
            FModelo.Consumidor.Documento, perguntar || !modoNFCe, FResumo.Total,
            FContexto.LimiteVendaSemIdentificacao ? FContexto.LimiteVendaSemIdentificacao() : Currency::FromInt(3000),
            [this](const QString& d) { return !FContexto.DocumentoValido || FContexto.DocumentoValido(d); },
            [this] {
                if (FContexto.ValidarTotalFiscalDaVenda) FContexto.ValidarTotalFiscalDaVenda(FModelo);
            },
            FContexto.PendenciasConfiguracaoNFCe);
        // Checked before any card or Pix step. Receiving 100.00 on a balance of 80.00 implies
        // 20.00 of change, which the form must permit and its maximum must cover.
        Pagamentos::ValidarTroco(f.PermitirTroco == QLatin1String("S"), valor, Saldo(), f.MaximoTroco);
        const TMeioPagamentoVenda meio = Pagamentos::MeioPagamentoFinalizadora(f);
        TIdentidadeIntermediadorPagamento intermediador;
        // Chosen before the flows split, because each of them registers its attempt with it.
        if (FContexto.SelecionarIntermediador)
            intermediador = FContexto.SelecionarIntermediador(
                meio, {}, f.Descricao + QStringLiteral(": R$ ") + Moeda(valor));
        QList<TParcelaCrediario> parcelas;
        switch (fluxo) {
        case TFluxoPagamento::fpSiTef: {
            // SiTef orders are prepared and registered here but sent later, by the processing
            // callable given to Executar. An order must be in FTentativaPagamento first, or a lost
            // answer would leave nothing to resume.
            Pagamentos::ValidarValorSiTef(valor, Saldo());
            if (!FContexto.SiTef.PrepararPedido) throw EVenda(Indisponivel(QStringLiteral("Pagamento SiTef")));
            const TEF::TDadosPedidoSiTef novo = TEF::TDadosPedidoSiTef::IniciarNoCheckout(
                FVendaID, FContexto.NumeroTerminal ? FContexto.NumeroTerminal() : 0, f.ID,
                Pagamentos::OperacaoSiTefPelaDescricao(f.Descricao), valor, [this] { return NovaChave(); });
            TEF::TKacTEFAPIAmbiente ambiente = TEF::TKacTEFAPIAmbiente::ambNaoDefinido;
            QString diretorio;
            OpcoesSiTef(ambiente, diretorio);
            FTentativaPagamento.Registrar(FContexto.SiTef.PrepararPedido(novo, ambiente, diretorio, intermediador),
                                          forma, valor, intermediador);
            break;
        }
        case TFluxoPagamento::fpPOS: {
            if (!FContexto.CriarConsultaLocal) throw EVenda(Indisponivel(QStringLiteral("Captura dos dados do POS")));
            // An empty fiscal code converts to 0, so a form without one still reaches the
            // classifier.
            const Pagamentos::TClassificacaoCartaoPOS cartao = Pagamentos::ClassificarCartaoPOS(f.CodigoFiscal.toInt());
            Pagamentos::TDadosPagamentoPOS pos;
            if (!TFrmCapturaDadosPOS::TryCapturar(this, FContexto.CriarConsultaLocal, valor, pos,
                                                  cartao.Credito ? TTipoTEF::tefCredito : TTipoTEF::tefDebito,
                                                  cartao.TipoFixo, cartao.Alimentacao))
                return;
            // The receipt's value is what the card was charged: the change rule holds for it as well.
            if (pos.Valor != valor)
                Pagamentos::ValidarTroco(f.PermitirTroco == QLatin1String("S"), pos.Valor, Saldo(), f.MaximoTroco);
            // Registered with the captured amount, which may differ from the one typed.
            FTentativaPagamento.Registrar(
                pos.CriarPedidoCheckout(FVendaID, forma, intermediador, [this] { return NovaChave(); }), forma,
                pos.Valor, intermediador);
            break;
        }
        case TFluxoPagamento::fpCrediario:
            // The customer's situation is judged before the plans are offered. The instalments
            // chosen stay in parcelas and go into the common manual order after the switch.
            if (FContexto.SituacaoCliente) ValidarCrediarioCliente(FContexto.SituacaoCliente(FModelo.Consumidor.IDCliente));
            if (!FContexto.CarregarPlanosParcelamento)
                throw EVenda(Indisponivel(QStringLiteral("Parcelamento do crediario")));
            if (!TFrmCupomContaReceber::ShowParcelas(this, FContexto.CarregarPlanosParcelamento(), QString(), valor,
                                                     parcelas))
                return;
            break;
        case TFluxoPagamento::fpPix:
            // The code is generated for this exact amount, and the payment goes on when the
            // operator confirms having received it.
            if (!TFrmCupomFechamentoPix::PagamentoComPix(
                    this, [&] { return Pagamentos::GerarCodigoPixManual(FContexto.LerDadosPixManual, valor); }))
                return;
            break;
        case TFluxoPagamento::fpManual:
            break;
        }
        // POS and SiTef have registered their own orders by now. Cash, Pix, store credit and other
        // manual forms share this one, with parcelas empty for all but store credit.
        if (fluxo != TFluxoPagamento::fpPOS && fluxo != TFluxoPagamento::fpSiTef) {
            const Pagamentos::TPedidoPagamento pedido = Pagamentos::CriarPedidoPagamentoManualCheckout(
                FVendaID, forma, meio, parcelas, [this] { return NovaChave(); }, valor);
            FTentativaPagamento.Registrar(pedido, forma, valor, intermediador);
        }
    }
    // Repeated because the dialogs above may have stayed open for a while; this is the last check
    // before the payment is carried out.
    ConferirVendaSelecionada();
    // Receives one way to process SiTef orders, one for payments recorded through the sales
    // service, and the reload. The SiTef options are read again here, since a resumed attempt
    // never went through the preparation above.
    FTentativaPagamento.Executar(
        [this](const Pagamentos::TPedidoPagamento& p) -> Pagamentos::TResultadoProcessamentoPagamento {
            if (!FContexto.SiTef.ProcessarPedido) throw EVenda(Indisponivel(QStringLiteral("Pagamento SiTef")));
            TEF::TKacTEFAPIAmbiente ambiente = TEF::TKacTEFAPIAmbiente::ambNaoDefinido;
            QString diretorio;
            OpcoesSiTef(ambiente, diretorio);
            return FContexto.SiTef.ProcessarPedido(p, ambiente, diretorio, false);
        },
        [this](const Pagamentos::TPedidoPagamento& p) {
            return Pagamentos::ProcessarPagamentoVenda(Servico(), FVendaID, p);
        },
        [this] { CarregarComercial(); });
}

// Takes the first cash form (type 1) in list order. Without one it throws if cash was explicitly
// asked for, and otherwise does nothing, leaving the open balance for the caller to report.
void TFrmCupomFechamento::ReceberSaldoEmDinheiro(bool obrigatorio) {
    for (const TFormaPagamentoCheckout& f : FFormas) {
        if (f.Tipo == 1) {
            AdicionarComercial(f.ID, Saldo());
            return;
        }
    }
    if (obrigatorio)
        throw EVenda(QStringLiteral("Forma de pagamento em dinheiro nao encontrada"));
}

// Decides whether the payment page may be left; parar set to true, or an exception, keeps the
// operator there. A pending SiTef attempt is verified rather than charged again.
void TFrmCupomFechamento::ValidarAvancoPagamento(bool& parar) {
    CarregarComercial();
    if (FTentativaPagamento.Pendente() && FTentativaPagamento.UsaSiTef()) {
        if (!FContexto.SiTef.VerificarPagamento) throw EVenda(Indisponivel(QStringLiteral("Verificar TEF")));
        bool semPendencias = false;
        QString mensagem;
        // The page is locked while the verification runs, and each of the three ways out has to
        // unlock it: the return, the consultation-only case and any other exception.
        FPaginasHabilitadas = false;
        FPaginas->setEnabled(false);
        try {
            mensagem = FContexto.SiTef.VerificarPagamento(FVendaID, semPendencias);
        } catch (const TEF::ETentativaSomenteConsultaSiTef& e) {
            FPaginasHabilitadas = true;
            FPaginas->setEnabled(true);
            // If the attempt could be dealt with on the spot, the message was already shown and
            // the page simply stays; otherwise the original exception goes on to Relatar.
            if (!DesfazerTentativaSomenteConsulta(e.Mensagem())) throw;
            parar = true;
            return;
        } catch (...) {
            FPaginasHabilitadas = true;
            FPaginas->setEnabled(true);
            throw;
        }
        FPaginasHabilitadas = true;
        FPaginas->setEnabled(true);
        // An empty message means the verification had nothing to report, so the registered attempt
        // is resumed with its own form and amount. A message is shown and settled separately, and
        // the balance left afterwards decides whether to stay.
        if (!mensagem.isEmpty())
            TratarAvisoPagamentoSiTef(mensagem, semPendencias);
        else
            AdicionarComercial(FTentativaPagamento.Forma(), FTentativaPagamento.Valor());
        parar = Saldo() > Currency();
        return;
    }
    // Advancing with nothing paid is taken as paying it all in cash: a total of 30.00 becomes one
    // cash payment of 30.00. After a first partial payment this no longer applies, and the open
    // balance is refused instead.
    if (CalcularPagoVenda(FModelo).IsZero())
        ReceberSaldoEmDinheiro(false);
    if (Saldo() > Currency()) {
        parar = true;
        throw EVenda(QStringLiteral("Ainda existe saldo a pagar"));
    }
}

// Returns true when the failure was handled and shown here, even if the service declined to undo
// the attempt; false tells the caller to rethrow. An attempt with an external identification is
// never undone by this path, because something outside already knows of it.
bool TFrmCupomFechamento::DesfazerTentativaSomenteConsulta(const QString& falha) {
    if (!FContexto.SiTef.DesfazerTentativa) return false;
    CarregarComercial();
    if (!FTentativaPagamento.Pendente() || !FTentativaPagamento.UsaSiTef() ||
        !FTentativaPagamento.Pedido().Pagamento.IdentificacaoExterna.isEmpty())
        return false;
    TMensagemControl::ShowErro(falha);
    if (FContexto.SiTef.DesfazerTentativa(FVendaID, FTentativaPagamento.IDPagamento())) {
        // The attempt is dropped before the reload, so the screen is rebuilt without it and a new
        // form can be chosen.
        FTentativaPagamento.Encerrar();
        CarregarComercial();
        TMensagemControl::ShowAviso(QStringLiteral("Verificar TEF"), QString::fromLatin1(TEF::MensagemSiTefEncerrado));
    }
    return true;
}

// Shows the notice and then tries to settle the attempt, if the reload still finds one pending.
// There are two paths: an unknown result with an external identification goes to supervised
// regularisation, and the rest to a declaration that nothing was charged.
void TFrmCupomFechamento::TratarAvisoPagamentoSiTef(const QString& avisoSiTef, bool semPendencias) {
    CarregarComercial();
    TMensagemControl::ShowAviso(QStringLiteral("Verificar TEF"), avisoSiTef);
    if (!FTentativaPagamento.Pendente() || !FTentativaPagamento.UsaSiTef()) return;
    const QString pagamento = FTentativaPagamento.IDPagamento();
    // Do not read pendente after Encerrar or a reload, since it may refer into the attempt; the ID
    // above is a copy for that reason.
    const TPagamentoVenda& pendente = FTentativaPagamento.Pedido().Pagamento;
    // Authorized and left unconfirmed: only the supervised regularisation settles it,
    // once its confirmation was reserved; before that the copies are still the operator's to print.
    if (pendente.Estado == TEstadoPagamento::epResultadoDesconhecido && !pendente.IdentificacaoExterna.isEmpty()) {
        if (TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(pendente.DadosRecuperacao) &&
            TEF::TDadosAutorizacaoSiTef::DeJSON(pendente.DadosRecuperacao).Fase == QLatin1String(TEF::FaseAutorizada))
            return;
        // Whatever the answer, the method returns here: a payment that may have been authorised
        // must not reach the "no charge" declaration below.
        if (FContexto.RegularizarPagamentoSiTef && FContexto.RegularizarPagamentoSiTef(FVendaID, pagamento)) {
            FTentativaPagamento.Encerrar();
            CarregarComercial();
        }
        return;
    }
    // Declaring that nothing was charged takes the operator's confirmation, an external reference
    // of at least 8 characters and a supervisor. These are supplied as callables, and
    // RegistrarSemCobrancaSiTef conducts them.
    TEF::TOperacoesSemCobrancaSiTef op;
    op.Operador = FContexto.CodigoOperador ? FContexto.CodigoOperador() : 0;
    op.Confirmar = [] {
        return TMensagemControl::ShowConfirmacao(
                   QStringLiteral("O SiTef ou a adquirente confirmou que esta tentativa foi negada, cancelada ou ficou "
                                  "sem cobranca? A lista de pendencias vazia nao confirma isso."),
                   0x100) == Mensagens::mrYes;
    };
    op.PerguntarReferencia = [](const QString& documento, const QString& terminal, QString& referencia) {
        Mensagens::TEntradaMensagem e = Mensagens::TEntradaMensagem::Criar(
            Mensagens::teTexto, QStringLiteral("Confirmar tentativa sem cobranca"),
            QStringLiteral("Informe a referencia da confirmacao externa para o documento ") + documento +
                QStringLiteral(", terminal ") + terminal + QStringLiteral(" (minimo de 8 caracteres):"));
        e.TamanhoMinimo = 8;
        int indice = -1;
        return TMensagemControl::SolicitarEntrada(e, referencia, indice);
    };
    op.AutorizarSupervisor = [this](int& supervisor) {
        // Without the TEF supervisor check the authorisation is refused, unlike the checks in
        // PrepararComercial.
        if (!FContexto.ValidarSupervisorTEF || !FContexto.ValidarSupervisorTEF()) return false;
        supervisor = FContexto.CodigoSupervisor ? FContexto.CodigoSupervisor() : 0;
        return true;
    };
    // The attempt is dropped only after the registration succeeds; otherwise it stays pending and
    // can be verified again.
    if (TEF::RegistrarSemCobrancaSiTef(*Servico(), semPendencias, FVendaID, pagamento, op)) {
        FTentativaPagamento.Encerrar();
        CarregarComercial();
    }
}

void TFrmCupomFechamento::Avancar() {
    // The decision depends on the page, the lock and the fiscal state. The last value tells
    // whether both fiscal callbacks exist, because action 5 calls them without testing.
    const int acao = AcaoAvancarFechamento(
        {FPaginasHabilitadas, Pagina(), FConcluindo, FEstadoFiscal, FTratarFiscal && FConsultarFiscal});
    switch (acao) {
    case 1:
        Relatar([this] {
            PrepararComercial();
            MostrarPagina(TPaginaFechamento::pfPagamento);
        });
        break;
    case 2:
        Relatar([this] {
            // The page changes just when the validation neither stops nor throws, so an open
            // balance or an unresolved card attempt keeps the payment page.
            bool parar = false;
            ValidarAvancoPagamento(parar);
            if (!parar) MostrarPagina(TPaginaFechamento::pfFechamento);
        });
        break;
    case 3: Relatar([this] { FinalizarComercial(); }); break;
    case 4: EncerrarFechamento(); break;
    case 5:
        Relatar([this] {
            // The operator's treatment runs first and the query after it, so the screen shows the
            // state the treatment led to.
            FTratarFiscal();
            ConsultarEAplicarFiscal(FOperacaoFiscalAtiva, true, [this] { return FConsultarFiscal(FVendaID); },
                                    [this](TEstadoFiscalCheckout e, const QString& m) { AplicarResultadoFiscal(e, m); });
        });
        break;
    default: break;
    }
}

// Changes the page and prepares what it needs. For the closing page the labels are filled from the
// summary before it becomes visible, as the conclusion that follows can hold the thread.
void TFrmCupomFechamento::MostrarPagina(TPaginaFechamento pagina) {
    if (pagina == TPaginaFechamento::pfFechamento) {
        lblTotalFinal->setText(QStringLiteral("R$ ") + Moeda(FResumo.Total));
        lblPagoFinal->setText(QStringLiteral("R$ ") + Moeda(CalcularPagoVenda(FModelo)));
        lblTrocoFinal->setText(TextoTroco(FResumo.Troco));
        lblEstadoFinal->setText(QStringLiteral("Finalizando venda..."));
        MostrarMensagemUsuario(QStringLiteral("Conferindo o pagamento."));
    }
    // On the closing page Enter has a meaning of its own in FormKeyDown, so it must not be turned
    // into Tab there.
    SetEnterToTab(pagina != TPaginaFechamento::pfFechamento);
    FPaginas->setCurrentIndex(static_cast<int>(pagina));
    AtualizarEtapa();
    if (pagina == TPaginaFechamento::pfFechamento) {
        // Queued, so the conclusion starts after the caller has returned. The caller may be the
        // constructor, showEvent or a payment still unwinding, and closing the form from inside
        // those would be too early.
        QMetaObject::invokeMethod(this, [this] { FinalizarAutomaticamente(); }, Qt::QueuedConnection);
    } else if (pagina == TPaginaFechamento::pfInicio) {
        edtValorPagar->setFocus();
        edtValorPagar->selectAll();
    } else {
        edtValorFormaPagamento->setFocus();
        edtValorFormaPagamento->selectAll();
    }
}

void TFrmCupomFechamento::AtualizarEtapa() {
    const int atual = FPaginas->currentIndex();
    static const char* titulos[] = {"Início", "Pagamento", "Fechamento"};
    lblEtapa->setText(QString::fromUtf8(titulos[atual]));
    for (int i = 0; i < FEtapas.size(); ++i) {
        QFont f = FEtapas[i]->font();
        f.setBold(i == atual);
        FEtapas[i]->setFont(f);
        FEtapas[i]->setStyleSheet(i == atual ? QStringLiteral("border-bottom: 3px solid #105A4B;") : QString());
    }
    // Also frees F9: on the payment page this action is disabled and the key goes to the ninth
    // form.
    actFecharCupomDinheiro->setEnabled(atual == 0);
    btnDinheiro->setVisible(atual == 0);
    btnVoltar->setVisible(!FConcluindo);
    // On the closing page the caption is set here only until the conclusion starts. After that
    // AplicarResultadoFiscal owns it, and this method must not overwrite "Nova venda" or
    // "Regularizar NFC-e".
    if (atual == 0)
        btnAvancar->setText(QStringLiteral("Ir para pagamento"));
    else if (atual == 1)
        btnAvancar->setText(FTentativaPagamento.Pendente() && FTentativaPagamento.UsaSiTef() ? QStringLiteral("Verificar TEF")
                                                                                             : QStringLiteral("Próximo"));
    else if (!FConcluindo)
        btnAvancar->setText(QStringLiteral("Finalizar"));
}

// The conditions are tested again because this runs later than the page change that queued it: the
// page may have changed, the form may be closing or the sale may already be concluding.
void TFrmCupomFechamento::FinalizarAutomaticamente() {
    if (!DeveFinalizarAutomaticamente(Pagina() == TPaginaFechamento::pfFechamento, FConcluindo, ModalResultado() != 0,
                                      FTentativaPagamento.Pendente(), Saldo()))
        return;
    // Paints the page now, since the conclusion may keep the thread busy before the next paint
    // event.
    repaint();
    Relatar([this] { FinalizarComercial(); });
}

// Asks the service for the stored state instead of trusting FModelo, as the sale may have been
// ended elsewhere. True means the form is already closing, with mrOk for a concluded sale and
// mrCancel for a cancelled one, and the caller must stop.
bool TFrmCupomFechamento::EncerrarSeVendaTerminada() {
    const TDadosVenda dados = Servico()->Recuperar(FVendaID);
    if (dados.Estado == TEstadoVenda::evConcluida) {
        FecharCom(Mensagens::mrOk);
        return true;
    }
    if (dados.Estado == TEstadoVenda::evCancelada) {
        FecharCom(Mensagens::mrCancel);
        return true;
    }
    return false;
}

// Checks that can refuse the conclusion come first, then the conclusion with the drawer, and the
// fiscal step last. Before the conclusion an exception leaves the sale open for another try; after
// it the sale is recorded, and the fiscal result alone decides what the screen offers.
void TFrmCupomFechamento::FinalizarComercial() {
    if (FConcluindo || EncerrarSeVendaTerminada()) return;
    ConferirVendaSelecionada();
    PrepararComercial();
    ExigirIdentificacaoConsumidor(
        FModelo.Consumidor.Documento, QStringLiteral("Identifique o consumidor para concluir esta venda"), FResumo.Total,
        FContexto.LimiteVendaSemIdentificacao ? FContexto.LimiteVendaSemIdentificacao() : Currency::FromInt(3000));
    // Created once and kept, so a retry after a failure sends the same key and the service can
    // recognise it as the same request.
    if (FConclusao.isEmpty()) FConclusao = NovaChave();
    const bool modoNFCe = FContexto.ModoNFCe && FContexto.ModoNFCe();
    // The question's callable returns true when the operator declines the NFC-e, not when it is
    // accepted. The sale's fiscal problems are passed as a callable and looked up on demand.
    const TFinalidadeVenda finalidade = DecidirFinalidadeVenda(
        modoNFCe, FContexto.PerguntarEmissaoNFCe && FContexto.PerguntarEmissaoNFCe(),
        [] {
            return TMensagemControl::ShowConfirmacao(
                       QStringLiteral("Deseja emitir NFC-e para esta venda? Se escolher Nao, sera impresso um "
                                      "comprovante de venda sem validade fiscal."),
                       0) != Mensagens::mrOk;
        },
        [this] { return FContexto.PendenciasFiscaisDaVenda ? FContexto.PendenciasFiscaisDaVenda(FModelo) : QString(); },
        FContexto.PendenciasConfiguracaoNFCe);
    const bool naoFiscal = finalidade == TFinalidadeVenda::fvNaoFiscal;
    if (!naoFiscal) {
        // Until the emission is wired a fiscal sale is not concluded: the money would be taken without its NFC-e.
        if (!FEmissaoDisponivel)
            throw EVenda(QStringLiteral("Emissao de NFC-e indisponivel nesta versao"));
        if (FContexto.ValidarTotalFiscalDaVenda) FContexto.ValidarTotalFiscalDaVenda(FModelo);
    }
    if (FContexto.ValidarCertificadoVendaNFCe) FContexto.ValidarCertificadoVendaNFCe();
    // Conclusion, drawer and log are handed over as separate steps, with the drawer kept apart
    // from the sale's recording. Without a log callback the text goes to the program's own log.
    ConcluirEAbrirGaveta(
        FConcluindo,
        [&] {
            if (naoFiscal)
                (void)Servico()->ConcluirNaoFiscal(FVendaID, FConclusao);
            else
                (void)Servico()->Concluir(FVendaID, FConclusao, false);
        },
        [this] {
            if (FContexto.AbrirGavetaVenda) FContexto.AbrirGavetaVenda(FVendaID);
        },
        [this](const QString& t) {
            if (FContexto.RegistrarLog) FContexto.RegistrarLog(t);
            else Infraestrutura::RegistrarLogPDV(t);
        });
    // FOperacaoFiscalAtiva is passed along because the timer, the close check and
    // EsperaNoEncerramento consult it to know that an emission is running.
    ExecutarFiscalNaTela(
        FVendaID, naoFiscal, FOperacaoFiscalAtiva, [](const QString& m) { TMensagemControl::ShowErro(m); },
        [this] { EncerrarFechamento(); },
        [this](TEstadoFiscalCheckout e, const QString& m) { AplicarResultadoFiscal(e, m); }, FExecutarFiscal);
}

// Painted immediately, as the caller often goes straight into work that blocks the thread.
void TFrmCupomFechamento::MostrarMensagemUsuario(const QString& mensagem) {
    lblMensagemUsuario->setText(mensagem);
    lblMensagemUsuario->repaint();
}

// The one place where a fiscal state reaches the screen; emission, timer queries and the
// operator's treatment all end here. It may run many times for one sale, so it resets labels,
// colours and fonts before applying the state. With FConcluindo raised, Voltar no longer leads to
// the items but to leaving with a pendency.
void TFrmCupomFechamento::AplicarResultadoFiscal(TEstadoFiscalCheckout estado, const QString& mensagem) {
    FConcluindo = true;
    FEstadoFiscal = estado;
    const TAparenciaResultadoFiscal a = AparenciaResultadoFiscal(estado);
    btnVoltar->setText(QStringLiteral("Voltar ao caixa"));
    btnVoltar->setVisible(a.VoltarVisivel);
    btnAvancar->setEnabled(a.AvancarHabilitado);
    btnAvancar->setDefault(a.AvancarPadrao);
    lblContagem->setVisible(a.ContagemVisivel);
    FBarra->setVisible(a.ContagemVisivel);
    lblRotuloTroco->setVisible(a.TrocoVisivel);
    lblTrocoFinal->setVisible(a.TrocoVisivel);
    // Holds the next timer query back for a second, counted from the moment this state arrived.
    FConsultarApos = Agora() + 1000;
    // Every state starts from the summary's own labels: a state that follows a pending one gets them back.
    lblTotalFinal->setText(QStringLiteral("R$ ") + Moeda(FResumo.Total));
    lblRotuloTotalFinal->setText(QStringLiteral("Total da venda"));
    lblRotuloTroco->setText(QStringLiteral("Troco"));
    lblTrocoFinal->setText(TextoTroco(FResumo.Troco));
    lblTrocoFinal->setFont(FonteTrocoFinal());
    QRgb corTotal = CorTotalNormal;
    QRgb corFiscal = CorFiscalNormal;
    switch (estado) {
    case fcLiberado:
        lblEstadoFinal->setText(QStringLiteral("Venda concluída"));
        btnAvancar->setText(QStringLiteral("Nova venda"));
        // The end is stored as a moment in milliseconds rather than counted down per tick, so late
        // ticks do not stretch it. With a duration of 8000 and 3000 elapsed, the timer finds 5000
        // left.
        FResumoDuracao = DuracaoResumoFinal(FContexto.TempoResumoFinal ? FContexto.TempoResumoFinal() : 8);
        FResumoAte = Agora() + FResumoDuracao;
        break;
    // Both states share the warning colours but ask for different things: one to regularise the
    // NFC-e, the other to go back and correct the items.
    case fcIntervencao:
    case fcReaberto:
        lblEstadoFinal->setText(QStringLiteral("Pendência fiscal registrada"));
        btnAvancar->setText(estado == fcIntervencao ? QStringLiteral("Regularizar NFC-e") : QStringLiteral("Voltar aos itens"));
        // Where the change was read: what the NFC-e asks of the operator.
        lblRotuloTroco->setText(QStringLiteral("NFC-e"));
        lblTrocoFinal->setText(estado == fcIntervencao ? QStringLiteral("Pendência fiscal")
                                                       : QStringLiteral("Corrija os itens"));
        lblTrocoFinal->setFont(FonteTela(30, true));
        corTotal = CorTotalPendencia;
        corFiscal = CorFiscalPendencia;
        break;
    case fcCancelado:
        lblEstadoFinal->setText(QStringLiteral("Venda cancelada"));
        btnAvancar->setText(QStringLiteral("Voltar ao caixa"));
        break;
    case fcEnviando:
    case fcPendente:
        lblEstadoFinal->setText(QStringLiteral("Emissão em andamento"));
        btnAvancar->setText(QStringLiteral("Aguardando SEFAZ"));
        corFiscal = CorFiscalAguardando;
        break;
    }
    // The panel is found by the object name given in CriarComponentes, and the style sheet selects
    // on the same name. Renaming it in one place would make the search return null.
    findChild<QWidget*>(QStringLiteral("pnlTotalFinal"))
        ->setStyleSheet(QStringLiteral("#pnlTotalFinal { background: %1; } #pnlTotalFinal QLabel { color: white; }")
                            .arg(QColor(corTotal).name()));
    pnlFiscalFinal->SetFundo(QColor(corFiscal));
    MostrarMensagemUsuario(mensagem);
    // The appearance table decides whether the timer goes on. A released sale gets its first
    // countdown text at once instead of after the first 250 ms tick; stopping covers states that
    // wait for the operator.
    if (a.TemporizadorAtivo) {
        tmResumo->start();
        if (estado == fcLiberado) AtualizarResumoTimer();
    } else {
        tmResumo->stop();
    }
    repaint();
}

// One timer serves two purposes, chosen by the state: querying an unfinished NFC-e and counting
// down the final summary. The remaining time is clamped at 0, so a late tick never shows a
// negative value.
void TFrmCupomFechamento::AtualizarResumoTimer() {
    const qint64 restante = std::max<qint64>(0, FResumoAte - Agora());
    switch (AcaoTemporizadorResumo(FContinuarComPendencia, FConfirmandoContinuacao, FOperacaoFiscalAtiva, FEstadoFiscal,
                                   bool(FConsultarFiscal), Agora() >= FConsultarApos, restante)) {
    case 1:
        // Moved forward before the query runs, so one that fails is tried again a second later and
        // not on the next tick.
        FConsultarApos = Agora() + 1000;
        Relatar([this] {
            ConsultarEAplicarFiscal(FOperacaoFiscalAtiva, false, [this] { return FConsultarFiscal(FVendaID); },
                                    [this](TEstadoFiscalCheckout e, const QString& m) { AplicarResultadoFiscal(e, m); });
        });
        break;
    case 2:
        lblContagem->setText(TextoContagemResumo(restante));
        // The maximum is kept at 1 or more because a range of 0 to 0 turns a QProgressBar into a
        // busy indicator.
        FBarra->setRange(0, std::max(1, FResumoDuracao));
        FBarra->setValue(int(restante));
        break;
    case 3: EncerrarFechamento(); break;
    default: break;
    }
}

// The timer stops first, so no tick can query or close again while the form is going away.
void TFrmCupomFechamento::EncerrarFechamento() {
    tmResumo->stop();
    FecharCom(Mensagens::mrOk);
}

bool TFrmCupomFechamento::ConfirmarContinuacaoComPendencia() {
    return TMensagemControl::ShowConfirmacao(
               QStringLiteral("Voltar ao caixa mantendo a pendencia fiscal?\r\nA venda e o pagamento permanecem "
                              "gravados; nao cobre novamente.\r\nEsta acao nao autoriza nem regulariza a nota.\r\n"
                              "Regularize a pendencia pela Manutencao de NFC-e."),
               0) == Mensagens::mrOk;
}

// Leaves a concluded sale whose NFC-e is still unsettled. It does nothing if that was already
// accepted, if the question is open or if an emission is running.
void TFrmCupomFechamento::ContinuarComPendenciaFiscal() {
    if (FContinuarComPendencia || FConfirmandoContinuacao || FOperacaoFiscalAtiva) return;
    // The timer is paused while the question is open, because a tick could change the state or
    // close the form beneath it. It restarts just when it was running and the operator stayed.
    const bool ativo = tmResumo->isActive();
    tmResumo->stop();
    FConfirmandoContinuacao = true;
    const bool aceito = ConfirmarSaidaComPendencia(
        [this] { return ConfirmarContinuacaoComPendencia(); },
        [this] {
            // The missing check is raised as an error so that it prevents leaving, rather than
            // letting the operator out unchecked.
            if (!FContexto.ConferirSaidaComPendenciaFiscal)
                throw EInvalidOpException(Indisponivel(QStringLiteral("Conferencia da pendencia fiscal")));
            FContexto.ConferirSaidaComPendenciaFiscal(FVendaID);
        },
        [](const QString& m) { TMensagemControl::ShowErro(m); });
    FConfirmandoContinuacao = false;
    if (aceito) {
        // Set before closing, as FormCloseQuery consults it; mrIgnore lets the caller tell this
        // exit from a normal conclusion.
        FContinuarComPendencia = true;
        FecharCom(Mensagens::mrIgnore);
    } else if (ativo) {
        tmResumo->start();
    }
}

// Goes back as far as the sale's state permits. After conclusion this means leaving with the
// pendency; before it, the items are reopened if the sale was in payment, and the form closes.
void TFrmCupomFechamento::VoltarClick() {
    if (FConcluindo) {
        ContinuarComPendenciaFiscal();
        return;
    }
    if (!FPaginasHabilitadas || EncerrarSeVendaTerminada()) return;
    ConferirVendaSelecionada();
    CarregarComercial();
    // A card payment without a final result keeps the sale in payment, because reopening the items
    // could change a sale whose charge may exist. The screen stays open and explains how to
    // resume.
    if (PagamentoSiTefPendente()) {
        TMensagemControl::ShowAviso(QStringLiteral("Pagamento SiTef pendente"),
                                    QStringLiteral("A venda continua aberta com o pagamento pendente. Para retomar, "
                                                   "abra o fechamento e use Verificar TEF."));
        return;
    }
    if (FModelo.Estado == TEstadoVenda::evEmPagamento) {
        if (!FContexto.RetornarItens)
            throw EVenda(Indisponivel(QStringLiteral("Retorno aos itens")));
        FModelo = FContexto.RetornarItens(FVendaID, NovaChave(), QStringLiteral("Retorno aos itens solicitado pelo operador"),
                                          true);
    }
    if (FContexto.AtualizarVendaSelecionada) FContexto.AtualizarVendaSelecionada();
    // The state is read once more, so a sale concluded in the meantime is reported as mrOk and not
    // as a return to the items.
    FecharCom(Servico()->Recuperar(FVendaID).Estado == TEstadoVenda::evConcluida ? Mensagens::mrOk : Mensagens::mrCancel);
}

// Covers the states whose outcome is still open: in processing, unknown result and reversal
// pending. Approved and cancelled payments do not count.
bool TFrmCupomFechamento::PagamentoSiTefPendente() const {
    for (const TPagamentoVenda& p : FModelo.Pagamentos)
        if (p.Meio == TMeioPagamentoVenda::mpSiTef &&
            (p.Estado == TEstadoPagamento::epEmProcessamento || p.Estado == TEstadoPagamento::epResultadoDesconhecido ||
             p.Estado == TEstadoPagamento::epCancelamentoPendente))
            return true;
    return false;
}

// Names what a shutdown has to wait for; an empty text means there is nothing to wait for. The
// card dialog comes before the NFC-e when both apply.
QString TFrmCupomFechamento::EsperaNoEncerramento() const {
    if (FReimprimindoSiTef || (FContexto.SiTef.EmAndamento && FContexto.SiTef.EmAndamento()))
        return QStringLiteral("o dialogo do cartao (SiTef)");
    if (FOperacaoFiscalAtiva) return QStringLiteral("o envio da NFC-e");
    return {};
}

// Closes the screen for a system shutdown without asking the operator. The flag raised first is
// what lets FormCloseQuery accept without its usual questions.
void TFrmCupomFechamento::CancelarNoEncerramento() {
    FEncerramentoSistema = true;
    tmResumo->stop();
    if (FConcluindo) {
        // The sale is concluded, or its NFC-e pending: the queue takes the NFC-e up at the next start.
        if (FEstadoFiscal == fcLiberado) {
            EncerrarFechamento();
        } else {
            // mrIgnore reports a concluded sale that keeps its fiscal pendency; any other state at
            // this point ends as mrCancel.
            FContinuarComPendencia = PendenciaFiscalEmConclusao(FConcluindo, FEstadoFiscal);
            FecharCom(FContinuarComPendencia ? Mensagens::mrIgnore : Mensagens::mrCancel);
        }
        return;
    }
    Relatar([this] {
        if (EncerrarSeVendaTerminada()) return;
        CarregarComercial();
        // An attempt the next start's check settles: the sale stays in payment with it.
        if (PagamentoSiTefPendente()) {
            // Handled before VoltarClick, which would show a notice for such a payment and keep
            // the window open.
            FecharCom(Mensagens::mrCancel);
            return;
        }
        VoltarClick();
    });
}

// Reversal and reprint share one mark, so neither can start during the other or during a payment.
// It throws before raising the mark, and callers create the clearing guard after this call; in the
// opposite order, a refused second action would clear the mark of the first.
void TFrmCupomFechamento::IniciarAcaoSiTef() {
    if (FReimprimindoSiTef || (FContexto.SiTef.EmAndamento && FContexto.SiTef.EmAndamento()))
        throw EVenda(QStringLiteral("Operacao SiTef em andamento"));
    FReimprimindoSiTef = true;
}

// Throws instead of returning, so no caller goes on with the undefined environment it started
// from.
void TFrmCupomFechamento::OpcoesSiTef(TEF::TKacTEFAPIAmbiente& ambiente, QString& diretorioDLL) const {
    if (!FContexto.SiTef.ConsultarOpcoes) throw EVenda(Indisponivel(QStringLiteral("Pagamento SiTef")));
    FContexto.SiTef.ConsultarOpcoes(ambiente, diretorioDLL);
}

void TFrmCupomFechamento::EstornarSiTefClick() {
    IniciarAcaoSiTef();
    const TFimAcaoSiTef fim{&FReimprimindoSiTef};
    ConferirVendaSelecionada();
    CarregarComercial();
    const auto estornar = FContexto.SiTef.Estornar;
    if (!estornar) throw EInvalidOpException(Indisponivel(QStringLiteral("Estorno SiTef")));
    const auto validar = FContexto.ValidarSupervisor;
    bool estornado = false;
    {
        // Declared before the dialog and so destroyed after it: the attempt is dropped and the
        // sale reloaded once the dialog is gone, whether it succeeded, failed or was cancelled. A
        // destructor must not let an exception out, hence ExecutarAoSair.
        struct TRecarga {
            TFrmCupomFechamento* F;
            ~TRecarga() {
                // A failed reload is shown by the next action, which reloads again.
                Infraestrutura::ExecutarAoSair("recarga do estorno SiTef", [this] {
                    F->FTentativaPagamento.Encerrar();
                    F->CarregarComercial();
                });
            }
        } recarga{this};
        TFrmEstornoSiTefPagamento dialogo(
            this, FVendaID,
            [this] {
                ConferirVendaSelecionada();
                return Servico()->Recuperar(FVendaID);
            },
            [validar] { return validar ? validar() : true; },
            [this, estornar](const QString& pagamento, const QString& motivo) {
                ConferirVendaSelecionada();
                // An answer other than cancelled becomes an exception, which the dialog shows
                // after reloading its list.
                if (estornar(FVendaID, pagamento, motivo).Estado != TEstadoPagamento::epCancelado)
                    throw EVenda(QStringLiteral("Estorno permanece pendente de conciliacao"));
            });
        dialogo.exec();
        estornado = dialogo.ModalResultado() == Mensagens::mrOk;
    }
    // Written after the scope above has ended, so the message follows the reload.
    if (estornado)
        MostrarMensagemUsuario(QStringLiteral("Pagamento estornado. Continue os pagamentos ou retorne aos itens."));
}

// Goes from payment to copy to confirmation, and leaves quietly if the operator makes no choice at
// any of them. Errors are thrown to Relatar.
void TFrmCupomFechamento::ReimprimirSiTefClick() {
    IniciarAcaoSiTef();
    const TFimAcaoSiTef fim{&FReimprimindoSiTef};
    ConferirVendaSelecionada();
    CarregarComercial();
    struct TCandidato {
        QString Pagamento;
        bool Estorno = false;
    };
    QList<TCandidato> candidatos;
    QStringList opcoes;
    for (const TPagamentoVenda& p : FModelo.Pagamentos) {
        if (p.Meio != TMeioPagamentoVenda::mpSiTef ||
            !TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(p.DadosRecuperacao))
            continue;
        // An approved payment or one with an unknown result offers its payment receipt; a
        // reversal, pending or done, offers the reversal's. A payment in any other state is
        // skipped, though it holds an authorisation.
        const bool pagamento =
            p.Estado == TEstadoPagamento::epResultadoDesconhecido || p.Estado == TEstadoPagamento::epAprovado;
        const bool estorno =
            p.Estado == TEstadoPagamento::epCancelamentoPendente || p.Estado == TEstadoPagamento::epCancelado;
        if (!pagamento && !estorno) continue;
        const QString nsu = TEF::TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao).NSU;
        // Both lists grow together, so the menu index can be used directly in candidatos; vias and
        // nomes below follow the same rule.
        candidatos.append({p.ID, estorno});
        opcoes << (estorno ? QStringLiteral("Estorno R$ ") + Moeda(p.Valor) + QStringLiteral(" - NSU original ") + nsu
                           : QStringLiteral("R$ ") + Moeda(p.Valor) + QStringLiteral(" - NSU ") + nsu);
    }
    if (candidatos.isEmpty()) throw EVenda(QStringLiteral("Nao ha comprovantes SiTef disponiveis nesta venda"));
    Pagamentos::TInteracaoOperadorSiTefVCL menu(Currency(), {});
    const int escolhido = menu.Menu(QStringLiteral("Selecione o pagamento para reimprimir"), opcoes);
    if (escolhido < 0 || escolhido >= candidatos.size()) return;
    const TCandidato c = candidatos[escolhido];
    if (!FContexto.SiTef.ConsultarComprovantes || !FContexto.SiTef.ReimprimirVia)
        throw EVenda(Indisponivel(QStringLiteral("Reimpressao do comprovante SiTef")));
    QList<int> vias;
    QStringList nomes;
    for (const TEF::TComprovanteSiTef& v : FContexto.SiTef.ConsultarComprovantes(FVendaID, c.Pagamento, c.Estorno)) {
        // A copy still marked PENDENTE is left out: this command repeats an earlier print attempt
        // and does not make the first one.
        if (v.Estado == QLatin1String("PENDENTE")) continue;
        vias << v.Via;
        nomes << (v.Via == TEF::ViaClienteSiTef ? QStringLiteral("Via do cliente") : QStringLiteral("Via da loja"));
    }
    if (vias.isEmpty()) throw EVenda(QStringLiteral("Nenhuma via tem tentativa de impressao anterior para repetir"));
    const int via = menu.Menu(QStringLiteral("Selecione a via para reimprimir"), nomes);
    if (via < 0 || via >= vias.size()) return;
    if (TMensagemControl::ShowConfirmacao(
            QStringLiteral("A via anterior pode ja ter sido impressa. Deseja emitir outra copia?"), 0x100) !=
        Mensagens::mrYes)
        return;
    TEF::TSituacaoViaSiTef situacao = TEF::TSituacaoViaSiTef::vsIncerta;
    // The sale is reloaded whether the print returns or throws, so the screen matches what was
    // stored even when the error is passed on.
    try {
        situacao = FContexto.SiTef.ReimprimirVia(FVendaID, c.Pagamento, vias[via], c.Estorno);
    } catch (...) {
        CarregarComercial();
        throw;
    }
    CarregarComercial();
    // Only a confirmed print ends in silence. A busy printer job and an uncertain result get
    // different messages, since the first asks the operator to wait and the second to look at the
    // paper.
    if (situacao == TEF::TSituacaoViaSiTef::vsOcupada)
        throw EVenda(QStringLiteral("Existe impressao em andamento; aguarde antes de repetir"));
    if (situacao != TEF::TSituacaoViaSiTef::vsConfirmada)
        throw EVenda(QStringLiteral("Resultado da impressao exige verificacao do papel"));
}

// Keys are handled in two sets. Before the closing page they trigger payments and navigation
// directly; on it their meaning depends on the fiscal state and is decided by AcaoTeclaFechamento.
bool TFrmCupomFechamento::FormKeyDown(QKeyEvent* e) {
    if (Pagina() != TPaginaFechamento::pfFechamento) {
        // The screen's keys (F9 only while its action is enabled, so F9 is the ninth form on the payment page).
        const int k = e->key();
        if (k == Qt::Key_F12) {
            Avancar();
            return true;
        }
        if (k == Qt::Key_F9 && actFecharCupomDinheiro->isEnabled()) {
            actFecharCupomDinheiro->trigger();
            return true;
        }
        if (k >= Qt::Key_F1 && k <= Qt::Key_F11) {
            // F1 gives index 0 and F11 index 10, matching the eleven actions created. The key of
            // an unavailable form is consumed without effect, so it does not reach the base form.
            const int i = k - Qt::Key_F1;
            if (FAcoesFormas[i]->isEnabled()) FAcoesFormas[i]->trigger();
            return true;
        }
        if (k == Qt::Key_Escape) {
            Relatar([this] { VoltarClick(); });
            return true;
        }
        return TFrmBasico::FormKeyDown(e);
    }
    TTeclaFechamento tecla = TTeclaFechamento::tfOutra;
    const int k = e->key();
    // Alt+F4 is tested before the F1 to F11 range, which would otherwise take it as a plain
    // function key.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) tecla = TTeclaFechamento::tfEnter;
    else if (k == Qt::Key_Escape) tecla = TTeclaFechamento::tfEsc;
    else if (k == Qt::Key_F12) tecla = TTeclaFechamento::tfF12;
    else if (k == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) tecla = TTeclaFechamento::tfAltF4;
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F11) tecla = TTeclaFechamento::tfFuncao;
    // Action 1 swallows the key with no effect; a code not listed leaves it to the base form.
    switch (AcaoTeclaFechamento(tecla, FConcluindo, FEstadoFiscal)) {
    case 1: return true;
    case 2: ContinuarComPendenciaFiscal(); return true;
    case 3: EncerrarFechamento(); return true;
    case 4: Avancar(); return true;
    case 5: Relatar([this] { VoltarClick(); }); return true;
    default: return TFrmBasico::FormKeyDown(e);
    }
}

bool TFrmCupomFechamento::FormCloseQuery() {
    // A shutdown keeps what the database holds; it waits only for what is being sent.
    if (FEncerramentoSistema && !FOperacaoFiscalAtiva && !FConfirmandoContinuacao) return true;
    // Action 2 asks the operator and closes only if the pendency was accepted, which is what the
    // flag returned tells. The first two results close or refuse outright, and any other leaves
    // the decision to the base form.
    switch (AcaoFecharFechamento(FContinuarComPendencia, FConfirmandoContinuacao, FOperacaoFiscalAtiva, FConcluindo,
                                 FEstadoFiscal)) {
    case 1: return true;
    case 0: return false;
    case 2: ContinuarComPendenciaFiscal(); return FContinuarComPendencia;
    default: return TFrmBasico::FormCloseQuery();
    }
}

} // namespace Kestro::PDV::Apresentacao
