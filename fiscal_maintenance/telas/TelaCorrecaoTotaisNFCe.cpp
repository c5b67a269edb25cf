/*
 * Leads the operator through the correction of one rejected NFC-e. The constructor adapts texts
 * and buttons to the kind of rejection, a chosen XML file is validated and put into the request,
 * and Executar confirms the request, obtains authorization and runs it through the functions
 * received. FIniciado marks the point of no return: once it is set, reason, tick and file are
 * frozen and a retry works on the same request. FProcessando is true only while the correction
 * runs and blocks closing.
 */
#include "fiscal_maintenance/telas/TelaCorrecaoTotaisNFCe.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringConverter>
#include <QTextCursor>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/messages/Control.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"

namespace Kestro::PDV::Fiscal::Manutencao {

using namespace Correcoes;

namespace {

const QString ConfirmacaoOffline = QStringLiteral("Conferi o DANFE original e o mesmo tipo de papel para a nova via.");
constexpr int TamanhoMaximoMotivo = 1000;
constexpr int LarguraArquivo = 420; // pixels; a longer name is elided, the hint keeps it whole

} // namespace

TFrmCorrecaoTotaisNFCe::TFrmCorrecaoTotaisNFCe(QWidget* dono, const TPedidoCorrecaoTotaisNFCe& pedido,
                                               const TDocumentoFiscal& documento, std::function<bool()> autorizar,
                                               TExecutarCorrecaoTotais executar)
    : TFrmBasicoBranco(dono), FPedido(pedido), FDocumentoFiscal(documento), FAutorizar(std::move(autorizar)),
      FExecutar(std::move(executar)) {
    // The request must belong to the document shown and both functions must be callable. Checking
    // here, before the widgets are built, lets Executar call them without testing again.
    if (FPedido.ID.isEmpty() || FPedido.IDDocumento != FDocumentoFiscal.ID || !FAutorizar || !FExecutar)
        throw EArgumentException(QStringLiteral("Contexto da correcao obrigatorio"));

    setObjectName(QStringLiteral("FrmCorrecaoTotaisNFCe"));
    const QString titulo = QStringLiteral("Correção da NFC-e rejeitada");
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);
    btnConfirmar->setText(QStringLiteral("Corrigir"));
    btnCancelar->setText(QStringLiteral("Fechar"));

    auto* layout = new QVBoxLayout(tbsDados);
    auto* subtitulo = new QLabel(QStringLiteral("Confira o documento e informe o motivo da revisão."), tbsDados);
    subtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    layout->addWidget(subtitulo);
    Documento = new QPlainTextEdit(tbsDados);
    Documento->setObjectName(QStringLiteral("Documento"));
    Documento->setReadOnly(true);
    Documento->setMaximumHeight(110);
    layout->addWidget(Documento);
    lblMotivo = new QLabel(QStringLiteral("Motivo da correção (obrigatório, 15 a 1000 caracteres):"), tbsDados);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    layout->addWidget(lblMotivo);
    Motivo = new QPlainTextEdit(tbsDados);
    Motivo->setObjectName(QStringLiteral("Motivo"));
    Motivo->setMaximumHeight(90);
    layout->addWidget(Motivo);
    Conferido = new QCheckBox(
        QStringLiteral("Confirmação obrigatória: conferi a nota e confirmo revisar apenas os somatórios."), tbsDados);
    Conferido->setObjectName(QStringLiteral("Conferido"));
    layout->addWidget(Conferido);
    auto* linhaArquivo = new QHBoxLayout;
    btnSelecionarXML = new QPushButton(QStringLiteral("Selecionar XML corrigido..."), tbsDados);
    btnSelecionarXML->setObjectName(QStringLiteral("btnSelecionarXML"));
    lblArquivoXML = new QLabel(tbsDados);
    lblArquivoXML->setObjectName(QStringLiteral("lblArquivoXML"));
    lblArquivoXML->setMinimumWidth(200);
    linhaArquivo->addWidget(btnSelecionarXML);
    linhaArquivo->addWidget(lblArquivoXML, 1);
    layout->addLayout(linhaArquivo);
    Resultado = new QPlainTextEdit(tbsDados);
    Resultado->setObjectName(QStringLiteral("Resultado"));
    Resultado->setReadOnly(true);
    Resultado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Resultado->setPlainText(
        QStringLiteral("A nota será consultada antes da correção. Se já estiver autorizada, será preservada."));
    layout->addWidget(Resultado, 1);

    dlgXMLCorrigido = new QFileDialog(this, QStringLiteral("Selecionar XML corrigido da NFC-e offline rejeitada"));
    dlgXMLCorrigido->setObjectName(QStringLiteral("dlgXMLCorrigido"));
    dlgXMLCorrigido->setNameFilter(QStringLiteral("XML da NFC-e (*.xml)"));
    dlgXMLCorrigido->setDefaultSuffix(QStringLiteral("xml"));
    dlgXMLCorrigido->setFileMode(QFileDialog::ExistingFile);
    dlgXMLCorrigido->setAcceptMode(QFileDialog::AcceptOpen);

    connect(btnSelecionarXML, &QPushButton::clicked, this, [this] { SelecionarXML(); });
    connect(Motivo, &QPlainTextEdit::textChanged, this, [this] { MotivoAlterado(); });

    // Creation.
    if (FDocumentoFiscal.TipoEmissao == 9) Conferido->setText(ConfirmacaoOffline);
    const bool arquivo = CorrecaoOfflinePermitida(FDocumentoFiscal.TipoEmissao, FDocumentoFiscal.CStat);
    // The other methods read this decision back through btnSelecionarXML->isHidden(), which
    // reports an explicit hide even before the window is shown; isVisible() would be false until
    // then.
    btnSelecionarXML->setVisible(arquivo);
    lblArquivoXML->setVisible(arquivo);
    MostrarArquivo(QStringLiteral("Sem arquivo: revisar somente os somatorios."), {});
    Documento->setPlainText(QStringLiteral("Nota %1, serie %2 - rejeicao %3")
                                .arg(FDocumentoFiscal.Numero)
                                .arg(FDocumentoFiscal.Serie)
                                .arg(FDocumentoFiscal.CStat) +
                            QStringLiteral("\r\nChave: ") + FDocumentoFiscal.Chave);
    // The order of the cases matters: payment evidence wins over a totals rejection, and that one
    // over a rejection that merely permits a file. The first case also replaces the tick text set
    // above for emission type 9. If none applies, the default texts stay.
    if (!FPedido.EvidenciaPagamento392.isEmpty()) {
        btnConfirmar->setText(QStringLiteral("Corrigir dados do cartao"));
        Conferido->setText(QStringLiteral("Conferi os dados da mesma transacao SiTef."));
        AcrescentarDocumento(
            QStringLiteral("Os dados fiscais do cartao serao revisados mantendo a cobranca original."));
    } else if (RejeicaoDeSomatorio(FDocumentoFiscal.CStat)) {
        btnConfirmar->setText(QStringLiteral("Recalcular totais"));
        AcrescentarDocumento(QStringLiteral("Use Recalcular totais para revisar os somatorios pelos itens da venda."));
        MostrarArquivo(QStringLiteral("O XML da venda sera usado. Anexar outro XML e opcional."), {});
    } else if (arquivo) {
        btnConfirmar->setText(QStringLiteral("Corrigir com XML"));
        AcrescentarDocumento(QStringLiteral("Esta rejeicao exige um XML corrigido. Confira a nota antes de aplicar."));
        MostrarArquivo(QStringLiteral("XML corrigido obrigatorio para esta rejeicao."), {});
    }

    // Fitted to the monitor's work area.
    QSize tamanho(720, 560);
    // Width and height are limited separately: on a work area of 1366 x 520 the window becomes 720
    // x 520. Without a screen the preferred size is kept.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size());
    resize(tamanho);
}

void TFrmCorrecaoTotaisNFCe::AcrescentarDocumento(const QString& linha) {
    Documento->setPlainText(Documento->toPlainText() + QStringLiteral("\r\n") + linha);
}

void TFrmCorrecaoTotaisNFCe::MostrarArquivo(const QString& texto, const QString& dica) {
    const QFontMetrics fm(lblArquivoXML->font());
    // The text is cut once for a fixed width and does not follow later resizes. With an empty dica
    // the hint carries the uncut text; for a chosen file it carries the path while the label shows
    // only the name.
    lblArquivoXML->setText(fm.elidedText(texto, Qt::ElideRight, LarguraArquivo));
    lblArquivoXML->setToolTip(dica.isEmpty() ? texto : dica);
}

// Reads, decodes and validates before it touches the request, so a failure at any of these steps
// leaves the previous XMLCorrigido and the screen as they were. Failures leave as exceptions,
// which SelecionarXML turns into text.
void TFrmCorrecaoTotaisNFCe::AnexarXMLCorrigido(const QString& arquivo) {
    if (FIniciado || FProcessando || btnSelecionarXML->isHidden())
        throw EInvalidOpException(QStringLiteral("Arquivo nao pode ser alterado neste contexto"));
    QByteArray bytes;
    try {
        bytes = LerArquivoRegular(arquivo, TamanhoMaximoXMLCorrigido);
    } catch (const ERecusaArquivo& e) {
        if (e.Motivo() != TMotivoRecusaArquivo::ForaDoLimite) throw;
        // The 5 MB is written by hand, so a change of TamanhoMaximoXMLCorrigido has to be repeated
        // in this message.
        throw EArgumentException(QStringLiteral("XML corrigido excede 5 MB"));
    }
    // Stateless decoding takes the bytes as one complete text: a character cut off at the end
    // counts as an error instead of being held back for a next block.
    auto decodificar = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decodificar(bytes);
    // Drops a byte order mark still at the front, so that both the validated and the stored text
    // begin with the XML itself.
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    ValidarCorrecaoOffline(FDocumentoFiscal.XMLPreparado, texto);
    FPedido.XMLCorrigido = texto;
    btnConfirmar->setText(QStringLiteral("Corrigir com XML"));
    MostrarArquivo(QFileInfo(arquivo).fileName(), arquivo);
    Conferido->setText(FDocumentoFiscal.TipoEmissao == 9
                           ? ConfirmacaoOffline
                           : QStringLiteral("Conferi a correcao e a preservacao dos dados fiscais e pagamentos."));
    // An earlier tick referred to the earlier content, so the operator has to confirm again for
    // this file.
    Conferido->setChecked(false);
    Resultado->setPlainText(QStringLiteral(
        "Arquivo selecionado. Sera consultado, validado e assinado antes de gravar; sem nova cobranca."));
}

void TFrmCorrecaoTotaisNFCe::SelecionarXML() {
    // Same condition as in AnexarXMLCorrigido, but here it ends quietly before the file dialog
    // opens instead of throwing.
    if (FIniciado || FProcessando || btnSelecionarXML->isHidden()) return;
    if (dlgXMLCorrigido->exec() != QDialog::Accepted || dlgXMLCorrigido->selectedFiles().isEmpty()) return;
    try {
        AnexarXMLCorrigido(dlgXMLCorrigido->selectedFiles().constFirst());
    } catch (const std::exception& e) {
        Resultado->setPlainText(MensagemExcecao(e));
    }
}

void TFrmCorrecaoTotaisNFCe::MotivoAlterado() {
    if (Motivo->toPlainText().size() > TamanhoMaximoMotivo) {
        // setPlainText puts the caret at the start, so this cursor is moved to the end and set
        // again to let typing go on there. The replacement also fires textChanged: 1005 pasted
        // characters are cut to 1000, and the nested call finds 1000, which is within the limit,
        // and does not cut again.
        QTextCursor cursor = Motivo->textCursor();
        Motivo->setPlainText(Motivo->toPlainText().left(TamanhoMaximoMotivo));
        cursor.movePosition(QTextCursor::End);
        Motivo->setTextCursor(cursor);
    }
    // A changed reason invalidates the confirmation. After the start the tick must survive,
    // because a retry reads it again.
    if (!FIniciado) Conferido->setChecked(false);
}

void TFrmCorrecaoTotaisNFCe::btnConfirmarClick() {
    if (FProcessando || !btnConfirmar->isEnabled()) return;
    Executar();
}

void TFrmCorrecaoTotaisNFCe::Executar() {
    try {
        // Runs on each attempt, retries included, and FIniciado tells it which kind this is. No
        // result is read, so only an exception stops the flow here; on a first attempt the fields
        // then stay editable.
        ConfirmarPedidoCorrecao(FPedido, Motivo->toPlainText(), FDocumentoFiscal.CStat, FIniciado,
                                Conferido->isChecked());
        // A granted authorization is remembered, so a retry does not ask again. A refusal is not:
        // the next click asks anew.
        if (!FAutorizado) FAutorizado = FAutorizar();
        if (!FAutorizado) {
            Resultado->setPlainText(QStringLiteral("Correcao nao autorizada."));
            return;
        }
        // Set before the call and not reset here, since a correction that fails midway may already
        // have had effects. Reason, tick and file stay locked for the same reason; only the two
        // buttons can come back.
        FIniciado = true;
        btnSelecionarXML->setEnabled(false);
        btnConfirmar->setEnabled(false);
        btnCancelar->setEnabled(false);
        Conferido->setEnabled(false);
        Motivo->setReadOnly(true);
        FProcessando = true;
        TResultadoCorrecaoTotaisNFCe r;
        try {
            r = FExecutar(FPedido);
        } catch (...) {
            // Released before the exception travels on; otherwise btnCancelarClick and
            // FormCloseQuery would keep refusing and the window could not be closed.
            FProcessando = false;
            btnCancelar->setEnabled(true);
            throw;
        }
        FProcessando = false;
        btnCancelar->setEnabled(true);
        Resultado->setPlainText(r.Mensagem);
        // Only a busy or inconclusive result allows another attempt with the same request. After
        // any other result the operator can just close.
        btnConfirmar->setEnabled(r.Situacao == ctOcupada || r.Situacao == ctInconclusiva);
    } catch (const std::exception& e) {
        QString texto = MensagemExcecao(e);
        if (texto.isEmpty()) texto = QStringLiteral("Operacao interrompida.");
        // Once started, the operator also learns that the request is kept. An exception without
        // text then reads "Operacao interrompida. Pedido mantido para retomada ou conferencia na
        // manutencao."
        if (FIniciado) texto += QStringLiteral(" Pedido mantido para retomada ou conferencia na manutencao.");
        Resultado->setPlainText(texto);
        btnConfirmar->setEnabled(true);
    }
}

void TFrmCorrecaoTotaisNFCe::btnCancelarClick() {
    if (FProcessando) return;
    FecharCom(Mensagens::mrCancel);
}

// Answers from the same flag as btnCancelarClick, so both refuse while FExecutar is still working
// on the request.
bool TFrmCorrecaoTotaisNFCe::FormCloseQuery() { return !FProcessando; }

} // namespace Kestro::PDV::Fiscal::Manutencao
