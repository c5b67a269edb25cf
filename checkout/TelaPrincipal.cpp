// The checkout window: its components, the one scaling rule and the layout
// pass, the painting of the bands, the grid, the notice area, the
// quick-consult card, the entry focus and the keypad.
#include "checkout/TelaPrincipal.h"

#include <QApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include "checkout/BotaoVisualPDV.h"
#include "checkout/FormatacaoTela.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/LayoutTelaPrincipal.h"
#include "foundation/forms/PainelPDV.h"
#include "checkout/entrada/EntradaItemCheckout.h"
#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/FrameTeclado.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;

namespace {

QColor Cor(const char* hex) { return QColor(QString::fromLatin1(hex)); }

// Accepts a null widget and does nothing.
void DefinirFonte(QWidget* w, int pixels, bool negrito) {
    if (w) w->setFont(FonteTela(pixels, negrito));
}

// Starts from the label's current palette and replaces the text colour alone, so a background
// colour set on the label survives a later change of ink.
void DefinirTinta(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Plain text format keeps Qt from reading markup in the content: a customer name containing "<b>"
// is shown as typed. The pixel size given here lasts until the first layout pass, which sets the
// scaled font.
QLabel* Rotulo(QWidget* pai, const QString& texto, const char* nome, const QColor& tinta, int px, bool negrito) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setTextFormat(Qt::PlainText);
    DefinirTinta(l, tinta);
    DefinirFonte(l, px, negrito);
    return l;
}

TRotuloReticencias* RotuloReticencias(QWidget* pai, const QString& texto, const char* nome, const QColor& tinta, int px,
                                      bool negrito) {
    auto* l = new TRotuloReticencias(pai);
    l->setText(texto);
    l->setObjectName(QString::fromLatin1(nome));
    DefinirTinta(l, tinta);
    DefinirFonte(l, px, negrito);
    return l;
}

TPainelPDV* Painel(QWidget* pai, const char* nome, const QColor& fundo) {
    auto* p = new TPainelPDV(fundo, pai);
    p->setObjectName(QString::fromLatin1(nome));
    return p;
}

// The width the label's text needs in its font.
int LarguraTexto(const QLabel* l) { return l->fontMetrics().horizontalAdvance(l->text()) + 2; }

// One row describes one tile of the right column. The caption may hold accents and is read as
// UTF-8, while the remaining fields are plain Latin-1. The shortcut is handed to the button as
// text; key matching goes through the actions in AcaoDoAtalho.
struct TDefinicaoComando {
    const char* nome;
    const char* legenda;
    const char* fundo;
    const char* tinta;
    const char* atalho;
    const char* acao;
};

// The order here is the order on screen: the buttons are appended to FBotoesComando in sequence,
// and the layout pass asks RetanguloComando for a place by that index.
const TDefinicaoComando Comandos[] = {
    {"btnProduto", "Produto", "#E4EBFA", "#204478", "F3", "actProcurarProduto"},
    {"btnCliente", "Cliente", "#CDEEE1", "#125844", "F4", "actProcurarCliente"},
    {"FBotaoItem", "Item", "#FFDF9D", "#673802", "", ""},
    {"btnPreVenda", "Pré-venda", "#E8DCF9", "#572B81", "F11", "actRegistrarPreVenda"},
    {"btnIniciar", "Opções", "#E7E2D8", "#40392D", "F1", ""},
    {"btnMenuFiscal", "Menu fiscal", "#F6D5CC", "#792B20", "F2", "actMenuFiscal"},
};

// Parallel arrays: entry i of both describes the same indicator. The first is the visible caption
// and the second the suffix of the object names, so "NFC-e" is shown by a label named
// lblRodapeFiscal. The loops that use them count to 6.
const char* const NomesIndicadores[] = {"Internet", "Servidor", "Retaguarda", "NFC-e", "Impressora", "TEF"};
const char* const ChavesIndicadores[] = {"Internet", "Servidor", "Retaguarda", "Fiscal", "Impressora", "Tef"};

} // namespace

TFrmKestroVevUVU::TFrmKestroVevUVU(QWidget* dono) : TFrmBasico(dono) {
    // The program's look is this window's own (its layout draws it); the other windows take it from here.
    DispensarEstiloPDV();
    setObjectName(QStringLiteral("FrmKestroVevUVU"));
    // FormCreate: the window closes through its own close; Enter submits the entry.
    FFechamentoPermitido = true;
    SetEnterToTab(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(FonteTela(12));
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, Cor("#F2F0ED"));
    setPalette(fundo);
    resize(998, 742);
    FItensCupom.Preparar(QStringLiteral("SELECT * FROM VW_CUPOM_ITEM\r\nWHERE\r\n  1=1\r\n  AND ECF=:ECF\r\n  AND "
                                        "DT_EMISSAO=:DT_EMISSAO\r\nORDER BY ID_ITEM"));
    // The order matters. PrepararInterface raises the flag that lets the layout pass run, and that
    // pass uses the widgets built here without testing them for null.
    CriarComponentes();
    CriarAcoes();
    PrepararInterface();
}

// The delegated constructor has already finished when Configurar starts, so the widgets exist. If
// Configurar throws, the destructor still runs.
TFrmKestroVevUVU::TFrmKestroVevUVU(const TRegistrosTelaPrincipal& registros, QWidget* dono) : TFrmKestroVevUVU(dono) {
    Configurar(registros);
}

TFrmKestroVevUVU::~TFrmKestroVevUVU() {
    // The projection's cleaner may run while the children go: keep it off the widgets.
    FInterfacePreparada = false;
    FEntradaItem.reset();  // before the widgets it works on
}

// The locale is asked for on each call, so a changed setting shows the next time a text is
// formatted. Without a reader it is the application's default locale.
QLocale TFrmKestroVevUVU::Local() const { return FLerFormatacao ? FLerFormatacao() : QLocale(); }

QString TFrmKestroVevUVU::Moeda(Kestro::Currency valor) const { return FormatarMoedaTela(valor, Local()); }

// Scales a design measure by the unit stored in the last layout pass. RedimensionarInterface must
// store the new unit before its first call to M, or part of the window would be sized for the old
// one.
int TFrmKestroVevUVU::M(int valor) const { return MedidaVisual(valor, FUnidadeVisual); }

// Builds the widgets with their parents, which own them, and gives them starting texts and
// colours. Positions and scaled fonts come from RedimensionarInterface, so a widget added here
// also needs a place there.
void TFrmKestroVevUVU::CriarComponentes() {
    const QColor branco(Qt::white);
    // Header band.
    auto* cabecalho = Painel(this, "FCabecalho", Cor("#004080"));
    FCabecalho = cabecalho;
    FNomeMarca = Rotulo(FCabecalho, QStringLiteral("KESTRO"), "FNomeMarca", branco, 12, true);
    FNomePDV = Rotulo(FCabecalho, QStringLiteral("|   Frente de Caixa"), "FNomePDV", branco, 19, true);
    FIdentificacaoFiscal =
        Rotulo(FCabecalho, QStringLiteral("NFC-e · Homologação"), "FIdentificacaoFiscal", branco, 13, true);
    FIdentificacaoFiscal->setToolTip(QStringLiteral("Ambiente de testes - sem valor fiscal"));
    FIdentificacaoFiscal->hide();
    lblECFCaixa = Rotulo(FCabecalho, QStringLiteral("Caixa: 000"), "lblECFCaixa", branco, 12, true);
    lblECFCaixa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblECFOperador =
        RotuloReticencias(FCabecalho, QStringLiteral("Operador: 000"), "lblECFOperador", branco, 12, false);
    lblECFOperador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The function returns the header width left of the visible right-hand labels. With a header
    // of 1008, a till label of 84 and an operator label of 187 it gives 737. The max keeps it at
    // least 1 when the labels take up the whole width.
    cabecalho->SetGradiente(Cor("#002851"), Cor("#1265A6"), [this] {
        int x = FCabecalho->width();
        // isHidden reports an explicit hide, while isVisible is also false as long as the window
        // itself is not shown. The layout code mostly tests isHidden for the same reason, so a
        // pass made before the first show gives the right result.
        if (!lblECFCaixa->isHidden()) x -= lblECFCaixa->width();
        if (!lblECFOperador->isHidden()) x -= lblECFOperador->width();
        return std::max(1, x);
    });
    // The outline lies outside the label's rectangle, where the label cannot paint, so the header
    // draws it from the label's current position.
    cabecalho->SetPintura([this](QPainter& p) {
        if (FIdentificacaoFiscal->isHidden()) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Cor("#E8A4AC"));
        p.setBrush(Qt::NoBrush);
        // On the pixels' centres: a one-pixel line in its colour, not two half-tinted ones.
        const QRectF contorno = FIdentificacaoFiscal->geometry().adjusted(-M(6), -M(4), M(6), M(4));
        p.drawRoundedRect(contorno.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    });

    // Right column.
    pnlDireita = Painel(this, "pnlDireita", branco);
    FComandos = Painel(pnlDireita, "FComandos", branco);
    for (const auto& c : Comandos) {
        auto* b = new TBotaoVisualPDV(FComandos);
        b->setObjectName(QString::fromLatin1(c.nome));
        b->setText(QString::fromUtf8(c.legenda));
        b->Configurar(Cor(c.fundo), Cor(c.tinta), QString::fromLatin1(c.atalho), false);
        b->SetIcone(IconeVisualPDV(Cor(c.tinta)));
        FBotoesComando.append(b);
    }
    FTeclado = Painel(pnlDireita, "FTeclado", Cor("#E7EEF4"));
    // The keypad takes the place of the command tiles. It starts hidden and AlternarTeclado swaps
    // the two.
    FTeclado->hide();
    FTeclasTouch = new TFraTecladoPDV(FTeclado);
    FTeclasTouch->setObjectName(QStringLiteral("FTeclasTouch"));
    if (FTeclasTouch->layout()) FTeclasTouch->layout()->setEnabled(false); // the layout pass places the keys
    // The keys are collected in the order the frame created them, and RetanguloTecla places them
    // by index. Direct children alone are taken, so buttons nested deeper do not shift the
    // numbering.
    for (QAbstractButton* t : FTeclasTouch->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        FTeclas.append(t);
    // A click arrives as the button itself. TagTecla turns it into the number that TeclaVirtual
    // switches on.
    connect(FTeclasTouch, &TFraTecladoPDV::OnTecla, this,
            [this](QAbstractButton* t) { TeclaVirtual(TFraTecladoPDV::TagTecla(t)); });
    pnlProdutoImagem = new QLabel(pnlDireita);
    pnlProdutoImagem->setObjectName(QStringLiteral("imgProdutoImagem"));
    pnlProdutoImagem->setAlignment(Qt::AlignCenter);
    pnlProdutoImagem->hide();
    auto* total = Painel(pnlDireita, "FTotal", Cor("#004080"));
    total->SetGradiente(Cor("#002851"), Cor("#1265A6"));
    FTotal = total;
    lblSubTotalDescr = Rotulo(FTotal, QStringLiteral("Total a pagar"), "lblSubTotalDescr", branco, 14, false);
    lblSubtotal = Rotulo(FTotal, QStringLiteral("R$ 0,00"), "lblSubtotal", branco, 29, true);
    FBotaoReceber = new TBotaoVisualPDV(FTotal);
    FBotaoReceber->setObjectName(QStringLiteral("FBotaoReceber"));
    FBotaoReceber->setText(QStringLiteral("Abrir cupom · F12"));
    FBotaoReceber->Configurar(Cor("#087353"), branco, QString(), true);
    FBotaoReceber->SetIcone(IconeVisualPDV(branco));

    // Main area.
    pnlGeral = Painel(this, "pnlGeral", branco);
    FFaixaInfo = Painel(pnlGeral, "FFaixaInfo", Cor("#FAF8F6"));
    imgLogomarca = new QLabel(FFaixaInfo);
    imgLogomarca->setObjectName(QStringLiteral("imgLogomarca"));
    imgLogomarca->setScaledContents(true);
    imgLogomarca->setPixmap(IconeVisualPDV(Cor("#004080"), 96));
    FTituloCupom = Rotulo(FFaixaInfo, QStringLiteral("Cupom em andamento"), "FTituloCupom", Cor("#102D46"), 19, true);
    lblInformacao = RotuloReticencias(FFaixaInfo, QString(), "lblInformacao", Cor("#415A73"), 13, false);
    FEmpresaCabecalho = Rotulo(FFaixaInfo, QString(), "FEmpresaCabecalho", Cor("#102D46"), 14, true);
    FEmpresaCabecalho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDocumentoCabecalho = Rotulo(FFaixaInfo, QString(), "FDocumentoCabecalho", Cor("#415A73"), 13, false);
    FDocumentoCabecalho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FNFCeCabecalho = Rotulo(FFaixaInfo, QString(), "FNFCeCabecalho", Cor("#004080"), 13, true);
    FNFCeCabecalho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    pnlProdutoValores = Painel(pnlGeral, "pnlProdutoValores", Cor("#E6F1F5"));
    pnlProdutoValores->hide();
    FRotuloConsulta =
        Rotulo(pnlProdutoValores, QStringLiteral("Produto"), "FRotuloConsulta", Cor("#415A73"), 13, false);
    FProdutoConsulta = RotuloReticencias(pnlProdutoValores, QString(), "FProdutoConsulta", Cor("#102D46"), 18, true);
    FInstrucaoConsulta = Rotulo(pnlProdutoValores, QString(), "FInstrucaoConsulta", Cor("#415A73"), 13, false);
    const char* const legendas[] = {"Quantidade", "Valor unitário", "Total"};
    const char* const valores[] = {"0,00", "R$ 0,00", "R$ 0,00"};
    for (int i = 0; i < 3; ++i) {
        auto* legenda =
            Rotulo(pnlProdutoValores, QString::fromUtf8(legendas[i]), "FLegendaConsulta", Cor("#415A73"), 13, false);
        auto* valor =
            Rotulo(pnlProdutoValores, QString::fromUtf8(valores[i]), "FValorConsulta", Cor("#102D46"), 19, true);
        legenda->setProperty("Tag", 1);
        valor->setProperty("Tag", 1);
        // The list alternates caption and value: entries 0 and 1 are the quantity, 2 and 3 the
        // unit price, 4 and 5 the total. AjustarCartaoConsulta relies on this when it reads 2 * i
        // and 2 * i + 1.
        FCartaoValores << legenda << valor;
    }

    FAreaAvisoCaixa = Painel(pnlGeral, "FAreaAvisoCaixa", branco);
    FAreaAvisoCaixa->hide();
    FTituloAvisoCaixa = Rotulo(FAreaAvisoCaixa, QString(), "FTituloAvisoCaixa", Cor("#216047"), 44, true);
    FTituloAvisoCaixa->setAlignment(Qt::AlignCenter);
    FDetalheAvisoCaixa = Rotulo(FAreaAvisoCaixa, QString(), "FDetalheAvisoCaixa", Cor("#415A73"), 18, false);
    FDetalheAvisoCaixa->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FDetalheAvisoCaixa->setWordWrap(true);

    pnlDigitacao = Painel(pnlGeral, "pnlDigitacao", Cor("#F1F0EB"));
    FRotuloCodigo =
        Rotulo(pnlDigitacao, QStringLiteral("Código de barras  ·  Para 3 unidades, digite 3* antes do código."),
               "FRotuloCodigo", Cor("#102D46"), 14, true);
    FRotuloLeitor =
        Rotulo(pnlDigitacao, QStringLiteral("Pronto para leitura"), "FRotuloLeitor", Cor("#216047"), 12, false);
    // This panel serves as the border of the entry field: the edit inside is smaller and white,
    // and the panel's colour shows around it. AtualizarFocoDigitacao changes that colour with the
    // focus.
    FEntrada = Painel(pnlDigitacao, "FEntrada", Cor("#92AABD"));
    FDigitacao = new QLineEdit(FEntrada);
    FDigitacao->setObjectName(QStringLiteral("edtDigitacao"));
    FDigitacao->setFrame(false);
    FDigitacao->setPlaceholderText(QStringLiteral("Bipe ou digite"));
    // The filter gives this window first sight of the field's keys and focus changes; eventFilter
    // depends on it for shortcuts and item entry.
    FDigitacao->installEventFilter(this);
    FBotaoTeclado = new TBotaoVisualPDV(pnlDigitacao);
    FBotaoTeclado->setObjectName(QStringLiteral("FBotaoTeclado"));
    FBotaoTeclado->setText(QStringLiteral("Teclado"));
    FBotaoTeclado->Configurar(Cor("#DCEBFF"), Cor("#004080"), QString(), true);
    FBotaoTeclado->SetIcone(IconeVisualPDV(Cor("#004080")));
    // click() called from code also works on a hidden button, so the visibility is tested before
    // the keypad is toggled.
    connect(FBotaoTeclado, &QAbstractButton::clicked, this, [this] {
        if (FBotaoTeclado->isVisible()) AlternarTeclado();
    });
    lstSugestoesProduto = new QListWidget(pnlGeral);
    lstSugestoesProduto->setObjectName(QStringLiteral("lstSugestoesProduto"));
    lstSugestoesProduto->hide();

    pnlCupom = Painel(pnlGeral, "pnlCupom", branco);
    lblCliente = Rotulo(pnlCupom, QString(), "lblCliente", Cor("#102D46"), 12, true);
    lblClicheEmpresa = Rotulo(pnlCupom, QString(), "lblClicheEmpresa", Cor("#415A73"), 12, false);
    lblClicheEmpresa->hide(); // pnlDadosEmpresa is hidden: the status screen shows it
    pnlGrid = Painel(pnlCupom, "pnlGrid", branco);
    FGrade = new TGradeVisualPDV(pnlGrid);
    FGrade->setObjectName(QStringLiteral("gridItens"));
    FModeloItens = new TModeloItensCupom(FGrade);
    FGrade->setModel(FModeloItens);
    // The delegate asks for the highlighted item through this function, and 0 means none. The
    // timer's running state is what ends a highlight, since FItemRealcado keeps its last value.
    // The pointer is tested because the timer is created further down.
    FGrade->setItemDelegate(new TDelegadoItensCupom(
        FGrade, [this] { return FTimerRealce && FTimerRealce->isActive() ? FItemRealcado : 0; }));
    // Touching the grid would otherwise keep the focus there, and the next scanned or typed code
    // would miss the entry field.
    connect(FGrade, &QAbstractItemView::clicked, this, [this] {
        if (FDigitacao->isEnabled()) FocarDigitacao(false);
    });
    FGradeSemItens =
        Rotulo(pnlGrid, QStringLiteral("Nenhum item registrado"), "FGradeSemItens", Cor("#92AABD"), 22, true);
    FGradeSemItens->setAlignment(Qt::AlignCenter);
    FGradeSemItens->hide();
    pnlSubTotal = Painel(pnlGrid, "pnlSubTotal", Cor("#F1F0EB"));
    FResumoCupom = Rotulo(pnlSubTotal, QString(), "FResumoCupom", Cor("#102D46"), 13, false);
    lblVendedor = Rotulo(pnlSubTotal, QString(), "lblVendedor", Cor("#415A73"), 11, false);
    lblVendedor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PnlAvisoCertificadoDigital = Rotulo(pnlCupom, QString(), "PnlAvisoCertificadoDigital", branco, 13, true);
    // A label does not paint its Window colour unless automatic filling is on.
    PnlAvisoCertificadoDigital->setAutoFillBackground(true);
    {
        QPalette p = PnlAvisoCertificadoDigital->palette();
        p.setColor(QPalette::Window, Cor("#400080"));
        PnlAvisoCertificadoDigital->setPalette(p);
    }
    PnlAvisoCertificadoDigital->setAlignment(Qt::AlignCenter);
    PnlAvisoCertificadoDigital->hide();
    PnlAmbienteHomologacao = Rotulo(pnlCupom, QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                                    "PnlAmbienteHomologacao", branco, 13, true);
    PnlAmbienteHomologacao->setAutoFillBackground(true);
    {
        QPalette p = PnlAmbienteHomologacao->palette();
        p.setColor(QPalette::Window, Qt::red);
        PnlAmbienteHomologacao->setPalette(p);
    }
    PnlAmbienteHomologacao->setAlignment(Qt::AlignCenter);
    PnlAmbienteHomologacao->hide();

    // Status bar.
    pnlBarraStatus = Painel(this, "pnlBarraStatus", Cor("#F1F0EB"));
    FAreaIndicadores = Painel(pnlBarraStatus, "FAreaIndicadores", branco);
    // The three lists grow together, so index i is the icon, caption and value of the same
    // indicator in the layout pass.
    for (int i = 0; i < 6; ++i) {
        auto* icone = new QLabel(FAreaIndicadores);
        icone->setObjectName(QStringLiteral("imgRodape%1").arg(QString::fromLatin1(ChavesIndicadores[i])));
        icone->setScaledContents(true);
        icone->setPixmap(IconeVisualPDV(Cor("#415A73"), 38));
        auto* nome =
            Rotulo(FAreaIndicadores, QString::fromUtf8(NomesIndicadores[i]), "lblRodape", Cor("#415A73"), 12, false);
        // Replaces the common name given through Rotulo with one that ends in the indicator's key,
        // so that each label can be found by name.
        nome->setObjectName(QStringLiteral("lblRodape%1").arg(QString::fromLatin1(ChavesIndicadores[i])));
        auto* valor = Rotulo(FAreaIndicadores, QStringLiteral("-"), "lblValorRodape", Cor("#216047"), 12, true);
        valor->setObjectName(QStringLiteral("lblValorRodape%1").arg(QString::fromLatin1(ChavesIndicadores[i])));
        FIconesIndicadores << icone;
        FIndicadores << nome;
        FValoresIndicadores << valor;
    }
    FBotaoStatus = new TBotaoVisualPDV(pnlBarraStatus);
    FBotaoStatus->setObjectName(QStringLiteral("FBotaoStatus"));
    FBotaoStatus->setText(QStringLiteral("Status"));
    FBotaoStatus->Configurar(Cor("#004080"), branco, QString(), true);
    FBotaoStatus->SetIcone(IconeVisualPDV(branco));
    connect(FBotaoStatus, &QAbstractButton::clicked, this, [this] { MostrarStatus(); });
    FFaixaContexto = Painel(pnlBarraStatus, "FFaixaContexto", Cor("#F1F0EB"));
    FSincronizacao = Rotulo(FFaixaContexto, QStringLiteral("Última carga  Sem registro     Último envio  Sem registro"),
                            "FSincronizacao", Cor("#415A73"), 12, false);
    FEstadoCaixa = Rotulo(FFaixaContexto, QStringLiteral("Caixa fechado"), "FEstadoCaixa", Cor("#102D46"), 12, true);
    pnlDataAtual = Rotulo(FFaixaContexto, QStringLiteral("Mov. --/--/----"), "pnlDataAtual", Cor("#102D46"), 13, false);
    pnlDataAtual->setAlignment(Qt::AlignCenter);
    FRelogio = Rotulo(FFaixaContexto, QStringLiteral("--:--:--"), "FRelogio", Cor("#102D46"), 12, true);
    FRelogio->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNomeRodape = Rotulo(pnlBarraStatus, QString(), "lblNomeRodape", Cor("#415A73"), 12, false);
    lblNomeRodape->hide(); // pnlHint is hidden: the status screen shows the support line

    // Single shot: it has already stopped when timeout is emitted. The delegate then sees an
    // inactive timer, and this repaint draws the row without its highlight.
    FTimerRealce = new QTimer(this);
    FTimerRealce->setInterval(1050);
    FTimerRealce->setSingleShot(true);
    connect(FTimerRealce, &QTimer::timeout, this, [this] { RepintarItem(FItemRealcado); });
    FTimerRelogio = new QTimer(this);
    FTimerRelogio->setInterval(1000);
    connect(FTimerRelogio, &QTimer::timeout, this, [this] { AtualizarRelogio(true); });
    FTimerRetaguarda = new QTimer(this);
    FTimerRetaguarda->setInterval(5000);
    connect(FTimerRetaguarda, &QTimer::timeout, this, [this] { AtualizarSincronizacaoRetaguarda(); });
    // Once started, it asks ten times a second whether the services have ended and then closes the
    // window. It is stopped before close, so a close that is refused or takes long is not
    // requested again on the next tick.
    FTimerEncerramento = new QTimer(this);
    FTimerEncerramento->setInterval(100);
    connect(FTimerEncerramento, &QTimer::timeout, this, [this] {
        if (FServicos.Encerrados && FServicos.Encerrados()) {
            FTimerEncerramento->stop();
            close();
        }
    });
}

// The keyboard button's visibility is settled first because the layout pass reserves width for it
// beside the entry field. The flag must be set before the call, or the pass would return at once.
void TFrmKestroVevUVU::PrepararInterface() {
    FBotaoTeclado->setVisible(TecladoTouchDisponivel());
    AtualizarFocoDigitacao();
    FInterfacePreparada = true;
    RedimensionarInterface();
}

void TFrmKestroVevUVU::resizeEvent(QResizeEvent* e) {
    TFrmBasico::resizeEvent(e);
    RedimensionarInterface();
}

// The single layout pass: it derives the unit from the client size, then places the bands, the two
// columns and their contents. The order matters, since later steps read positions set earlier. It
// does nothing while the window is minimised or has no size, and a nested call returns at once.
void TFrmKestroVevUVU::RedimensionarInterface() {
    if (FRedimensionando || !FInterfacePreparada || isMinimized() || width() <= 0 || height() <= 0) return;
    FRedimensionando = true;
    // Clears the flag on leaving the method, also through an exception. A flag left set would
    // block later passes.
    struct TFim {
        bool& f;
        ~TFim() { f = false; }
    } fim{FRedimensionando};

    // A restored window larger than its monitor's work area is brought inside it.
    if (!FTelaInteira && !isMaximized() && !isFullScreen() && !(windowFlags() & Qt::FramelessWindowHint) && screen()) {
        // The work area leaves out the taskbar. For an area of 1366 x 728 at 0,0 and a frame of
        // 1400 x 780 at 50,20, the size becomes 1366 x 728. The left edge is then max(0, min(50,
        // 1365 - 1366)), which is 0.
        const QRect area = screen()->availableGeometry();
        const QRect atual = frameGeometry();
        if (atual.width() > area.width() || atual.height() > area.height()) {
            const int w = std::min(atual.width(), area.width()), h = std::min(atual.height(), area.height());
            const int esquerda = std::max(area.left(), std::min(atual.left(), area.right() - w));
            const int topo = std::max(area.top(), std::min(atual.top(), area.bottom() - h));
            // setGeometry sizes the client area, so the thickness of the frame is taken off. The
            // resize event this causes is ignored by the guard, and the code below reads the
            // corrected width and height.
            setGeometry(esquerda, topo, w - (atual.width() - width()), h - (atual.height() - height()));
        }
    }

    const int W = width(), H = height();
    const int u = UnidadeVisual(W, H);
    FUnidadeVisual = u;
    const int G = M(12), P = M(8);
    setFont(FonteTela(M(13)));

    // Header.
    FCabecalho->setGeometry(0, 0, W, M(55));
    // The font comes first, here and below, because LarguraTexto and sizeHint measure with the
    // label's current font.
    DefinirFonte(FNomeMarca, M(12), true);
    FNomeMarca->setGeometry(M(16), M(19), LarguraTexto(FNomeMarca), FNomeMarca->sizeHint().height());
    DefinirFonte(FNomePDV, M(19), true);
    FNomePDV->setGeometry(M(104), M(14), LarguraTexto(FNomePDV), FNomePDV->sizeHint().height());
    DefinirFonte(FIdentificacaoFiscal, M(13), true);
    FIdentificacaoFiscal->setGeometry(M(290), M(18), LarguraTexto(FIdentificacaoFiscal),
                                      FIdentificacaoFiscal->sizeHint().height());
    DefinirFonte(lblECFCaixa, M(12), true);
    DefinirFonte(lblECFOperador, M(12), false);
    // A long till text widens its label to the left, and the operator label moves with it because
    // it is placed from the till label's x.
    const int larguraCaixa = std::max(M(84), LarguraTexto(lblECFCaixa));
    lblECFCaixa->setGeometry(W - larguraCaixa - M(12), 0, larguraCaixa, M(55));
    lblECFOperador->setGeometry(lblECFCaixa->x() - M(195), 0, M(195) - M(8), M(55));
    // The outline around the fiscal label follows the label's position but is painted by the
    // header, so the header has to be redrawn.
    FCabecalho->update();

    // Body: main area and right column, gap G between them.
    const int topo = M(55) + G, base = H - M(74) - G;
    // The column takes 236 parts in 1008 of the width. Adding 504, half the divisor, rounds to the
    // nearest pixel: a width of 1366 gives 320 and 1008 gives 236. The product is made in 64 bits
    // so it cannot overflow.
    const int larguraDireita = int((qint64(W) * 236 + 504) / 1008);
    pnlDireita->setGeometry(W - G - larguraDireita, topo, larguraDireita, std::max(0, base - topo));
    // The main area takes what the right column leaves: with W = 1008 and G = 12, the column
    // starts at 760 and this area is 736 wide.
    pnlGeral->setGeometry(G, topo, std::max(0, pnlDireita->x() - G - G), std::max(0, base - topo));

    // Right column: tiles (or keypad), picture, total card.
    const int Wd = pnlDireita->width(), Hd = pnlDireita->height();
    FComandos->setGeometry(0, 0, Wd, AlturaComandos(u));
    for (int i = 0; i < FBotoesComando.size(); ++i) {
        TBotaoVisualPDV* b = FBotoesComando[i];
        b->setGeometry(RetanguloComando(i, Wd, u));
        b->SetUnidadeVisual(u);
        DefinirFonte(b, M(14), false);
    }
    FTeclado->setGeometry(M(4), M(4), Wd - M(8), M(207));
    FTeclasTouch->setGeometry(0, 0, FTeclado->width(), FTeclado->height());
    for (int i = 0; i < FTeclas.size(); ++i) {
        QAbstractButton* t = FTeclas[i];
        t->setGeometry(RetanguloTecla(i, Wd, u));
        // Keys with a single character get the larger font; keys with a word need the smaller one.
        DefinirFonte(t, t->text().size() == 1 ? M(19) : M(13), false);
    }
    const int alturaTotal = M(130);
    FTotal->setGeometry(M(4), Hd - M(4) - alturaTotal, Wd - M(8), alturaTotal);
    // The picture fills the space between the tiles, or the keypad when it is shown, and the total
    // card fixed to the bottom. The 1 is added because QRect's bottom() is the last row inside the
    // rectangle.
    const int topoImagem = (!FTeclado->isHidden() ? FTeclado->geometry().bottom() : FComandos->geometry().bottom()) + 1;
    pnlProdutoImagem->setGeometry(0, topoImagem, Wd, std::max(0, FTotal->y() - topoImagem));
    const int Wl = Wd - M(36);
    DefinirFonte(lblSubTotalDescr, M(14), false);
    lblSubTotalDescr->setGeometry(M(14), M(13), Wl, M(21));
    DefinirFonte(lblSubtotal, M(29), true);
    lblSubtotal->setGeometry(M(14), M(32), Wl, M(34));
    FBotaoReceber->setGeometry(M(14), M(75), Wl, M(44));
    FBotaoReceber->SetUnidadeVisual(u);
    DefinirFonte(FBotaoReceber, M(13), true);

    // Main area: information band at the top, the entry strip and the card at the bottom.
    const int Wg = pnlGeral->width(), Hg = pnlGeral->height();
    FFaixaInfo->setGeometry(0, 0, Wg, M(76));
    DefinirFonte(FTituloCupom, M(19), true);
    // The width is kept as it was. AjustarCabecalhoCupom, called near the end of the pass, sets it
    // for this label and for lblInformacao.
    FTituloCupom->setGeometry(M(75), M(11), FTituloCupom->width(), M(26));
    // The notice style has to survive a resize. These measures are the same as in
    // MostrarAvisoOperacional and must change together with them.
    if (FInformacaoAviso) {
        DefinirFonte(lblInformacao, M(15), true);
        lblInformacao->setGeometry(M(75), M(34), lblInformacao->width(), M(41));
    } else {
        DefinirFonte(lblInformacao, M(13), false);
        lblInformacao->setGeometry(M(75), M(39), lblInformacao->width(), M(35));
    }
    // The lower limit of the coupon area. It starts at the bottom and moves up as the entry strip
    // and the price card claim their room.
    int baseGeral = Hg;
    if (!pnlDigitacao->isHidden()) {
        pnlDigitacao->setGeometry(M(4), Hg - M(4) - M(82), Wg - M(8), M(82));
        baseGeral = pnlDigitacao->y();
        const int Wp = pnlDigitacao->width();
        DefinirFonte(FRotuloCodigo, M(14), true);
        FRotuloCodigo->setGeometry(P, M(4), LarguraTexto(FRotuloCodigo), M(24));
        DefinirFonte(FRotuloLeitor, M(12), false);
        FRotuloLeitor->setGeometry(FRotuloCodigo->geometry().right() + P, M(6), LarguraTexto(FRotuloLeitor), M(20));
        const int faixa = M(47);
        // At scale 1 the field's strip starts at 82 - 6 - 47 = 29, just below the label row that
        // ends at 28.
        const int topoFaixa = M(82) - M(6) - faixa;
        // Without the keyboard button the entry field takes its room as well.
        const int larguraTeclado = !FBotaoTeclado->isHidden() ? M(84) + P : 0;
        FEntrada->setGeometry(P, topoFaixa, Wp - 2 * P - larguraTeclado, faixa);
        // FInteriorEntrada is the edit's own frame: 2 u border, padding l P, t 9, r P, b 7.
        FDigitacao->setGeometry(M(2) + P, M(2) + M(9) - M(6), FEntrada->width() - 2 * M(2) - 2 * P,
                                faixa - 2 * M(2) - M(9) - M(7) + M(12));
        DefinirFonte(FDigitacao, M(16), false);
        FDigitacao->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; }"));
        FBotaoTeclado->setGeometry(Wp - P - M(84), topoFaixa, M(84), faixa);
        FBotaoTeclado->SetUnidadeVisual(u);
        DefinirFonte(FBotaoTeclado, M(13), false);
    }
    // Called after the entry strip is placed, because the card sits on top of it, and before
    // baseGeral is read from the card.
    AjustarCartaoConsulta();
    if (!pnlProdutoValores->isHidden()) baseGeral = pnlProdutoValores->y() - M(6);
    // The till notice and the coupon share this rectangle, from below the information band down to
    // baseGeral.
    const QRect cliente(0, M(76), Wg, std::max(0, baseGeral - M(76)));
    FAreaAvisoCaixa->setGeometry(cliente);
    pnlCupom->setGeometry(cliente);
    lstSugestoesProduto->setGeometry(P, std::max(0, baseGeral - M(160)), std::max(0, Wg / 2), M(160));

    // The coupon: customer line, grid with the summary line, notices at the bottom.
    const int Wc = pnlCupom->width();
    // The grid starts at the top when the customer line is hidden, and at M(28) when it is shown.
    int yc = 0;
    DefinirFonte(lblCliente, M(12), true);
    if (!lblCliente->isHidden()) {
        lblCliente->setGeometry(G, M(4), Wc - 2 * G, M(22));
        yc = M(28);
    }
    int baseCupom = pnlCupom->height();
    // Visible notices stack upwards from the bottom, so the test environment notice stays lowest
    // and the certificate notice sits above it. A hidden one takes no height.
    for (QLabel* aviso : {PnlAmbienteHomologacao, PnlAvisoCertificadoDigital}) {
        DefinirFonte(aviso, M(13), true);
        if (!aviso->isHidden()) {
            aviso->setGeometry(0, baseCupom - M(26), Wc, M(26));
            baseCupom -= M(26);
        }
    }
    pnlGrid->setGeometry(0, yc, Wc, std::max(0, baseCupom - yc));
    const int alturaSubTotal = M(34);
    pnlSubTotal->setGeometry(0, pnlGrid->height() - alturaSubTotal, Wc, alturaSubTotal);
    DefinirFonte(FResumoCupom, M(13), false);
    DefinirFonte(lblVendedor, M(11), false);
    lblVendedor->setGeometry(Wc - G - M(190), 0, M(190), alturaSubTotal);
    // A first placement; DimensionarColunasCupom, at the end of the pass, trims the height to
    // whole rows.
    FGrade->setGeometry(0, 0, Wc, pnlSubTotal->y());
    FGrade->setFont(FonteTela(M(14)));
    FGrade->horizontalHeader()->setFont(FonteTela(M(14), true));

    // Status bar.
    pnlBarraStatus->setGeometry(0, H - M(74), W, M(74));
    const int faixaContexto = M(26);
    FFaixaContexto->setGeometry(0, M(74) - faixaContexto, W, faixaContexto);
    for (QLabel* l : {FSincronizacao, FEstadoCaixa, FRelogio})
        DefinirFonte(l, M(12), l != FSincronizacao);
    DefinirFonte(pnlDataAtual, M(13), false);
    // The right side is placed from the edge inwards: the clock first, then the date to its left.
    // The left side runs the other way, with the till state after the synchronisation text.
    FRelogio->setGeometry(W - M(9) - LarguraTexto(FRelogio), 0, LarguraTexto(FRelogio), faixaContexto);
    pnlDataAtual->setGeometry(FRelogio->x() - P - std::max(M(105), LarguraTexto(pnlDataAtual)), 0,
                              std::max(M(105), LarguraTexto(pnlDataAtual)), faixaContexto);
    FSincronizacao->setGeometry(M(10), 0, LarguraTexto(FSincronizacao), faixaContexto);
    FEstadoCaixa->setGeometry(FSincronizacao->geometry().right() + G, 0, LarguraTexto(FEstadoCaixa), faixaContexto);
    const int alturaIndicadores = M(74) - faixaContexto;
    FBotaoStatus->setGeometry(W - M(7) - M(72), M(3), M(72), alturaIndicadores - M(6));
    FBotaoStatus->SetUnidadeVisual(u);
    DefinirFonte(FBotaoStatus, M(13), false);
    FAreaIndicadores->setGeometry(0, 0, FBotaoStatus->x() - M(7), alturaIndicadores);
    // x runs along the strip: each indicator adds its icon, caption and value, then a gap of
    // M(13). A longer value therefore pushes the following indicators to the right.
    int x = M(9);
    for (int i = 0; i < 6; ++i) {
        QLabel *icone = FIconesIndicadores[i], *nome = FIndicadores[i], *valor = FValoresIndicadores[i];
        DefinirFonte(nome, M(12), false);
        DefinirFonte(valor, M(12), true);
        // A hidden indicator leaves no gap, since x is not advanced. Visibility is tested relative
        // to the parent, so it also holds before the window is shown.
        if (!nome->isVisibleTo(FAreaIndicadores)) continue;
        const int alto = alturaIndicadores - M(6);
        icone->setGeometry(x, M(3) + (alto - M(19)) / 2, M(19), M(19));
        x += M(19) + M(3);
        nome->setGeometry(x, M(3), LarguraTexto(nome), alto);
        x += nome->width() + M(3);
        valor->setGeometry(x, M(3), LarguraTexto(valor), alto);
        x += valor->width() + M(13);
    }

    AjustarCabecalhoCupom();
    // The summary gives up the seller's width while that label is shown, so it comes after
    // lblVendedor has been placed.
    FResumoCupom->setGeometry(
        G, 0, std::max(0, pnlSubTotal->width() - 2 * G - (!lblVendedor->isHidden() ? lblVendedor->width() : 0)),
        alturaSubTotal);
    const int canto = M(12);
    // The fields are typed as plain widgets; the cast finds the panels among them and skips
    // anything else.
    for (QWidget* w : {pnlGeral, pnlDireita, FTotal, FTeclado, pnlDigitacao, FEntrada})
        if (auto* p = qobject_cast<TPainelPDV*>(w)) p->SetCanto(canto);
    AjustarAvisoCaixa();
    // Comes last because it reads the final heights of pnlGrid and pnlSubTotal.
    DimensionarColunasCupom();
}

// Splits the information band between the title on the left and the company data on the right. At
// scale 1 and width 736, the right block gets min(345, 338) = 338 and starts at 384. The left
// labels get 384 - 86 = 298: starting at 75 they end at 373, which leaves 11 free.
void TFrmKestroVevUVU::AjustarCabecalhoCupom() {
    const int largura = FFaixaInfo->width();
    const int b = std::min(M(345), largura * 46 / 100);
    const int x = largura - b - M(14);
    const int t = std::max(0, x - M(86));
    imgLogomarca->setGeometry(M(14), M(12), M(48), M(48));
    FTituloCupom->resize(t, FTituloCupom->height());
    lblInformacao->resize(t, lblInformacao->height());
    DefinirFonte(FEmpresaCabecalho, M(14), true);
    FEmpresaCabecalho->setGeometry(x, M(7), b, M(23));
    DefinirFonte(FDocumentoCabecalho, M(13), false);
    FDocumentoCabecalho->setGeometry(x, M(31), b, M(19));
    DefinirFonte(FNFCeCabecalho, M(13), true);
    FNFCeCabecalho->setGeometry(x, M(50), b, M(19));
}

// Centres a block of M(136): a title of 58, a gap of 8 and a detail of 70. An area 400 high puts
// it at 132. In a low area the block stays at the margin M(24) instead of moving off the top.
void TFrmKestroVevUVU::AjustarAvisoCaixa() {
    const int m = M(24);
    const int t = std::max(m, (FAreaAvisoCaixa->height() - M(136)) / 2);
    const int w = std::max(0, FAreaAvisoCaixa->width() - 2 * m);
    DefinirFonte(FTituloAvisoCaixa, M(44), true);
    FTituloAvisoCaixa->setGeometry(m, t, w, M(58));
    DefinirFonte(FDetalheAvisoCaixa, M(18), false);
    FDetalheAvisoCaixa->setGeometry(m, t + M(66), w, M(70));
}

// While the coupon is hidden the card uses a taller design with larger fonts; otherwise it is a
// compact strip. In both cases its lower edge stays M(6) above the entry strip, or above the
// bottom of the main area when that strip is hidden.
void TFrmKestroVevUVU::AjustarCartaoConsulta() {
    const bool grande = pnlCupom->isHidden();
    const int m = grande ? M(24) : M(14);
    const int altura = grande ? M(234) : M(135);
    const int margemEsquerda = M(8), margemDireita = M(8), margemBaixo = M(6);
    const int base = !pnlDigitacao->isHidden() ? pnlDigitacao->y() : pnlGeral->height();
    pnlProdutoValores->setGeometry(margemEsquerda, base - margemBaixo - altura,
                                   pnlGeral->width() - margemEsquerda - margemDireita, altura);
    // Three equal columns inside the card's margins. At scale 1, a main area of 736 with the small
    // margin gives (736 - 16 - 28) / 3 = 230.
    const int c = std::max(0, pnlGeral->width() - margemEsquerda - margemDireita - 2 * m) / 3;
    DefinirFonte(FRotuloConsulta, M(13), false);
    FRotuloConsulta->setGeometry(m, M(5), c * 3, M(20));
    DefinirFonte(FProdutoConsulta, grande ? M(26) : M(18), true);
    FProdutoConsulta->setGeometry(m, M(24), c * 3, grande ? M(61) : M(43));
    DefinirFonte(FInstrucaoConsulta, M(13), false);
    FInstrucaoConsulta->setGeometry(m, grande ? M(193) : M(113), c * 3, M(20));
    for (int i = 0; i < 3; ++i) {
        QLabel *legenda = FCartaoValores[2 * i], *valor = FCartaoValores[2 * i + 1];
        DefinirFonte(legenda, M(13), false);
        legenda->setGeometry(m + i * c, grande ? M(108) : M(66), c, M(18));
        // The middle column is the unit price, which gets the largest figures.
        const int fonte = i == 1 ? (grande ? M(42) : M(25)) : (grande ? M(25) : M(19));
        DefinirFonte(valor, fonte, true);
        valor->setGeometry(m + i * c, grande ? M(126) : M(84), c, grande ? M(55) : M(31));
    }
    if (auto* p = qobject_cast<TPainelPDV*>(pnlProdutoValores)) p->SetCanto(M(12));
}

// Returns the card to its waiting state, with the instructions in place of values. Outside consult
// mode it just hides the card, so it also serves to leave that mode.
void TFrmKestroVevUVU::PrepararConsulta() {
    pnlProdutoValores->hide();
    if (!FConsultarProduto) return;
    FProdutoConsulta->setText(QStringLiteral("Bipe ou digite o código do produto."));
    FInstrucaoConsulta->setText(QStringLiteral("Esc para sair da consulta."));
    for (QLabel* l : FCartaoValores)
        l->hide();
    FRotuloConsulta->show();
    FProdutoConsulta->show();
    FInstrucaoConsulta->show();
    // The card must lie above its sibling widgets. Just the card is placed here, so it covers part
    // of the coupon until the next full layout pass shrinks the coupon area.
    pnlProdutoValores->raise();
    pnlProdutoValores->show();
    AjustarCartaoConsulta();
}

void TFrmKestroVevUVU::DimensionarColunasCupom() {
    if (FRedimensionando && !FInterfacePreparada) return;
    // The widths below are written for exactly six columns; with another model shape nothing is
    // changed.
    if (!FGrade || FModeloItens->columnCount() != 6) return;
    // The 0 marks the flexible second column, which takes the rest. At scale 1 the others add up
    // to 416, so a viewport of 736 leaves it 318. It never goes below M(90), and the columns may
    // then exceed the viewport.
    const int larguras[] = {M(54), 0, M(94), M(86), M(88), M(94)};
    int outras = 0;
    for (int i = 0; i < 6; ++i)
        outras += larguras[i];
    const int cliente = FGrade->viewport()->width();
    // Sizes that did not change are not set again: setting them repaints the
    // header and every row.
    for (int i = 0; i < 6; ++i) {
        const int largura = i == 1 ? std::max(M(90), cliente - M(2) - outras) : larguras[i];
        if (FGrade->columnWidth(i) != largura) FGrade->setColumnWidth(i, largura);
    }
    const int linha = M(30);
    if (FGrade->verticalHeader()->defaultSectionSize() != linha) FGrade->verticalHeader()->setDefaultSectionSize(linha);
    if (FGrade->horizontalHeader()->minimumHeight() != linha || FGrade->horizontalHeader()->maximumHeight() != linha)
        FGrade->horizontalHeader()->setFixedHeight(linha);
    const int espaco = pnlGrid->height() - pnlSubTotal->height();
    // Cuts the grid so that no half row shows at the bottom. With 400 available and rows of 30,
    // (400 - 30) % 30 = 10 is cut, which leaves 390: the header and 12 rows. Below two rows of
    // space nothing is cut.
    const int margem = espaco < 2 * linha ? 0 : (espaco - linha) % linha;
    FGrade->setGeometry(0, 0, pnlGrid->width(), std::max(0, espaco - margem));
    DefinirFonte(FGradeSemItens, M(22), true);
    // Centred in the grid, but never over the header row.
    FGradeSemItens->setGeometry(0, std::max(linha, (FGrade->height() - M(28)) / 2), FGrade->width(), M(28));
}

void TFrmKestroVevUVU::AtualizarIdentificacaoCupom() {
    // Each label is set once with its final text: the same text set again
    // repaints nothing, clearing it first would.
    QString documento, nfce;
    // Primeiro is read only when the header query is open and has a row. Otherwise both texts stay
    // empty and the labels are blanked.
    if (FCabecalhoAberto && !FCabecalhoCupom.Vazia()) {
        const auto& r = FCabecalhoCupom.Primeiro();
        documento = QStringLiteral("Cupom");
        // A column is looked up before it is read, because the query may not bring it. Numbers go
        // through the locale, so 1234 can appear as 1.234.
        if (r.TemColuna(QStringLiteral("COO")) && r.Inteiro("COO") > 0)
            documento += QStringLiteral(" nº ") + Local().toString(r.Inteiro("COO"));
        if (r.TemColuna(QStringLiteral("DT_EMISSAO")) && !r.Nulo("DT_EMISSAO"))
            documento += QStringLiteral("  ·  ") +
                         Local().toString(r.DataHora("DT_EMISSAO"), QStringLiteral("dd/MM/yyyy HH:mm"));
        // Model 65 is the NFC-e. Other models, a null number or a number of 0 leave the label
        // empty.
        if (r.TemColuna(QStringLiteral("DFE_MODELO")) && !r.Nulo("DFE_MODELO") && r.Inteiro("DFE_MODELO") == 65 &&
            !r.Nulo("DFE_NUMERO") && r.Inteiro("DFE_NUMERO") > 0)
            nfce = QStringLiteral("NFC-e nº ") + Local().toString(r.Inteiro("DFE_NUMERO"));
    }
    FDocumentoCabecalho->setText(documento);
    FNFCeCabecalho->setText(nfce);
}

void TFrmKestroVevUVU::AtualizarResumoCupom() {
    AtualizarIdentificacaoCupom();
    // The empty grid message needs an open coupon: with none open, neither the message nor the
    // summary appears.
    FGradeSemItens->setVisible(FCabecalhoAberto && (!FItensAbertos || FItensCupom.Vazia()));
    if (!FCabecalhoAberto || !FItensAbertos || FCabecalhoCupom.Vazia()) {
        FResumoCupom->setText(QString());
        return;
    }
    const auto& r = FCabecalhoCupom.Primeiro();
    // The first arg fills %1. The second call fills the other three places in one go, so the
    // formatted amounts are not searched for further place markers.
    FResumoCupom->setText(
        QStringLiteral("%1 itens  ·  Subtotal R$ %2  ·  Desconto R$ %3  ·  Acréscimo R$ %4")
            .arg(FItensCupom.Quantidade())
            .arg(Moeda(r.Moeda("VL_SUBTOTAL")), Moeda(r.Moeda("VL_DESCONTO")), Moeda(r.Moeda("VL_ACRESCIMO"))));
}

// Takes over the coupon area with a large title and detail. The small information label is hidden
// because the detail now carries the message. A later MostrarAvisoOperacional writes into this
// notice while it is visible.
void TFrmKestroVevUVU::MostrarAvisoCaixa(const QString& titulo, const QString& detalhe, const QColor& cor) {
    FTituloAvisoCaixa->setText(titulo);
    DefinirTinta(FTituloAvisoCaixa, cor);
    FDetalheAvisoCaixa->setText(detalhe);
    lblInformacao->hide();
    FAreaAvisoCaixa->show();
    AjustarAvisoCaixa();
}

// Shows the message where the operator is looking: in the detail line of the till notice when that
// is open, otherwise in the information band. The text is stored in lblInformacao in both cases.
void TFrmKestroVevUVU::MostrarAvisoOperacional(const QString& mensagem) {
    lblInformacao->setText(mensagem);
    if (!FAreaAvisoCaixa->isHidden()) {
        FDetalheAvisoCaixa->setText(mensagem);
        return;
    }
    // The notice style: bold, wrapped, the operational ink.
    FInformacaoAviso = true;
    DefinirTinta(lblInformacao, Cor("#864F2E"));
    DefinirFonte(lblInformacao, M(15), true);
    lblInformacao->setGeometry(M(75), M(34), lblInformacao->width(), M(41));
    lblInformacao->show();
}

// A blank path keeps the current picture without a log entry. A file that cannot be read is logged
// with the reader's reason and also leaves the picture as it was, so the band is never left
// without one.
void TFrmKestroVevUVU::CarregarLogomarcaLoja(const QString& caminho) {
    if (caminho.trimmed().isEmpty()) return;
    QImageReader leitor(caminho.trimmed());
    const QImage imagem = leitor.read();
    if (imagem.isNull()) {
        RegistrarLogPDV(QStringLiteral("Logomarca da loja: ") + leitor.errorString());
        return;
    }
    // The label scales its contents, so the picture is stretched to the label's square whatever
    // its own proportions.
    imgLogomarca->setPixmap(QPixmap::fromImage(imagem));
}

void TFrmKestroVevUVU::RealcarItem(int idItem) {
    // The old item is read before it is overwritten, and counts only while its highlight is still
    // running. Starting the timer again gives the new item its full 1050 ms, and it must be
    // running before the rows are repainted.
    const int anterior = FTimerRealce->isActive() ? FItemRealcado : 0;
    FItemRealcado = idItem;
    FTimerRealce->start();
    // Only the rows whose highlight changes are painted again.
    RepintarItem(anterior);
    RepintarItem(idItem);
}

void TFrmKestroVevUVU::RepintarItem(int idItem) {
    // 0 stands for no item, as in the delegate's function.
    if (idItem == 0) return;
    const auto& linhas = FModeloItens->Linhas();
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (FModeloItens->IdItem(i) != idItem) continue;
        const QModelIndex primeira = FModeloItens->index(int(i), 0);
        const QModelIndex ultima = FModeloItens->index(int(i), TModeloItensCupom::QuantidadeColunas - 1);
        // The first and last cells joined cover the whole row. The loop goes on after a match, so
        // each row with this id is repainted.
        FGrade->viewport()->update(FGrade->visualRect(primeira).united(FGrade->visualRect(ultima)));
    }
}

// The window is brought forward even when the field cannot take the focus. Without limpar the
// cursor goes to the end with nothing selected, so the next character is added to the text instead
// of replacing it.
void TFrmKestroVevUVU::FocarDigitacao(bool limpar) {
    TrazerJanelaParaFrente(this);
    if (!FDigitacao->isVisibleTo(this) || !FDigitacao->isEnabled()) return;
    if (limpar)
        FDigitacao->clear();
    else
        FDigitacao->end(false);
    FDigitacao->setFocus();
}

// Qt has already moved the focus when the filter sees FocusIn or FocusOut, so hasFocus gives the
// new state.
void TFrmKestroVevUVU::AtualizarFocoDigitacao() {
    const bool foco = FDigitacao->hasFocus();
    if (auto* p = qobject_cast<TPainelPDV*>(FEntrada)) p->SetFundo(foco ? Cor("#1776C2") : Cor("#92AABD"));
    FRotuloLeitor->setVisible(foco);
}

// Returns the first action with this shortcut, even a disabled one, and leaves it to the caller to
// decide. Actions without a shortcut are skipped, so a key event that carries no key code matches
// nothing.
QAction* TFrmKestroVevUVU::AcaoDoAtalho(const QKeyEvent& tecla) const {
    const QKeySequence sequencia(tecla.keyCombination());
    for (QAction* a : std::as_const(FAcoes))
        if (!a->shortcut().isEmpty() && a->shortcut() == sequencia) return a;
    return nullptr;
}

// Works in a fixed order: focus changes, shortcuts, then item entry, and what is left goes to the
// base class. A focus event is not consumed, since the field still needs it for its cursor.
bool TFrmKestroVevUVU::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == FDigitacao && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut))
        AtualizarFocoDigitacao();
    // The window's shortcuts win over the entry field's own keys (Ctrl+X is
    // "Cancelar cupom", not cut): the field takes the key and hands it to the action.
    if (objeto == FDigitacao && evento->type() == QEvent::ShortcutOverride &&
        AcaoDoAtalho(*static_cast<QKeyEvent*>(evento))) {
        evento->accept();
        return true;
    }
    if (objeto == FDigitacao && evento->type() == QEvent::KeyPress) {
        if (QAction* acao = AcaoDoAtalho(*static_cast<QKeyEvent*>(evento))) {
            // The key is consumed even when the action is disabled. With "Cancelar cupom"
            // disabled, Ctrl+X does nothing rather than cutting the typed text.
            if (acao->isEnabled()) acao->trigger();
            return true;
        }
    }
    // The entry handler may not exist yet, so it is tested first. Keys it does not handle go on to
    // the field.
    if (objeto == FDigitacao && evento->type() == QEvent::KeyPress && FEntradaItem &&
        FEntradaItem->ProcessarTecla(static_cast<QKeyEvent*>(evento)))
        return true;
    return TFrmBasico::eventFilter(objeto, evento);
}

// Exactly one of keypad and tiles is left visible. The full layout pass is needed because the
// picture starts below whichever is shown. The focus then returns to the field so typing can go
// on.
void TFrmKestroVevUVU::AlternarTeclado() {
    const bool mostrar = FTeclado->isHidden();
    FTeclado->setVisible(mostrar);
    FComandos->setVisible(!mostrar);
    RedimensionarInterface();
    FocarDigitacao(false);
}

// Keypad presses become key events sent to the field, so they pass through eventFilter like the
// physical keyboard. Tags 12 and 27 are commands: they clear the field and switch the keypad off
// or on, and 27 is not sent as Esc. Other tags are character codes, so 55 types "7".
void TFrmKestroVevUVU::TeclaVirtual(int tag) {
    if (!FDigitacao->isEnabled() || !FDigitacao->isVisibleTo(this)) return;
    FocarDigitacao(false);
    switch (tag) {
    case 12: FDigitacao->clear(); return;
    case 27: AlternarTeclado(); return;
    case 8: {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent apagar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(FDigitacao, &apagar);
        return;
    }
    case 13: {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(FDigitacao, &enter);
        return;
    }
    default: {
        const QString texto = QString(QChar(tag));
        // The key code is 0 and the character travels as text, so no shortcut can match it.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, texto);
        QApplication::sendEvent(FDigitacao, &tecla);
    }
    }
}

void TFrmKestroVevUVU::AplicarTelaInteira() {
    if (!FTelaInteira) return;
    // Full screen over the whole monitor, the taskbar included.
    setWindowState((windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized)) | Qt::WindowFullScreen);
    // The geometry is corrected only when it differs from the monitor's, so repeated calls do not
    // cause another resize.
    if (screen() && geometry() != screen()->geometry()) setGeometry(screen()->geometry());
}

void TFrmKestroVevUVU::changeEvent(QEvent* e) {
    TFrmBasico::changeEvent(e);
    // The price card is drawn over the window, not over the dialogs that come after it.
    if (e->type() == QEvent::ActivationChange && pnlProdutoValores) {
        if (!isActiveWindow() && !pnlProdutoValores->isHidden()) {
            pnlProdutoValores->hide();
            // Remembers that the card was hidden by losing activation. On return it is shown again
            // only if consult mode is still on; the mark is cleared either way.
            FConsultaEncoberta = true;
        } else if (isActiveWindow() && FConsultaEncoberta) {
            FConsultaEncoberta = false;
            if (FConsultarProduto) pnlProdutoValores->show();
        }
    }
    // Re-applied after activation or a display change, once they have finished.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && FTelaInteira)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call runs later from the event loop, and the window may have been minimised
                // meanwhile. Full screen would then bring it back against the operator's wish.
                if (!isMinimized()) AplicarTelaInteira();
            },
            Qt::QueuedConnection);
    // Applies when the window leaves the minimised state: layout passes were skipped while it was
    // down, so the screen is refreshed once the state change has finished. Since this is the
    // context object, the queued call is dropped if the window is destroyed first.
    if (e->type() == QEvent::WindowStateChange && !isMinimized() &&
        (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) && FInterfacePreparada)
        QMetaObject::invokeMethod(
            this, [this] { AtualizarTela(); }, Qt::QueuedConnection);
}

} // namespace Kestro::PDV::Apresentacao
