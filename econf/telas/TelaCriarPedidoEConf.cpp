/*
 * Runs a modal dialog that turns the payments of one NFC-e into a reconciliation order. The
 * 44-digit key goes to the load callback, the returned draft is kept in FDados and listed row by
 * row, and the checked payments go to the save callback. The edit fields are shared by all rows:
 * FIndice says which payment they currently stand for, and their content is copied back into
 * FDados when the selection changes or saving starts. FChaveCarregada ties the draft to the key it
 * was loaded with, so a save needs a prior load of the same key. FProcessando blocks a second
 * action or a close while a callback runs.
 */
#include "econf/telas/TelaCriarPedidoEConf.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Control.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

// Held as plain char arrays with accented letters, so they have to be read through
// QString::fromUtf8; fromLatin1 would garble them.
const char Titulo[] = "Novo evento de conciliação";
const char IndicadorAVista[] = "0 - À vista";
const char IndicadorAPrazo[] = "1 - A prazo";

// The empty first entry stands for "no state chosen". Index 0 therefore yields an empty
// currentText, which the label and saving rules treat as not filled in.
QStringList UFs() {
    return {QString(),
            QStringLiteral("AC"),
            QStringLiteral("AL"),
            QStringLiteral("AP"),
            QStringLiteral("AM"),
            QStringLiteral("BA"),
            QStringLiteral("CE"),
            QStringLiteral("DF"),
            QStringLiteral("ES"),
            QStringLiteral("GO"),
            QStringLiteral("MA"),
            QStringLiteral("MT"),
            QStringLiteral("MS"),
            QStringLiteral("MG"),
            QStringLiteral("PA"),
            QStringLiteral("PB"),
            QStringLiteral("PR"),
            QStringLiteral("PE"),
            QStringLiteral("PI"),
            QStringLiteral("RJ"),
            QStringLiteral("RN"),
            QStringLiteral("RS"),
            QStringLiteral("RO"),
            QStringLiteral("RR"),
            QStringLiteral("SC"),
            QStringLiteral("SP"),
            QStringLiteral("SE"),
            QStringLiteral("TO")};
}

// The widget gets both a parent, which owns and deletes it, and an object name. The name goes
// through fromLatin1, so it should stay plain ASCII.
QLabel* Rotulo(const QString& texto, const char* nome, QWidget* dono) {
    auto* l = new QLabel(texto, dono);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// maximo caps what can be typed or pasted, but a shorter text is still accepted here; exact
// lengths are checked in Carregar and Gravar.
QLineEdit* Campo(const char* nome, int maximo, QWidget* dono) {
    auto* e = new QLineEdit(dono);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(maximo);
    return e;
}

QComboBox* ListaUF(const char* nome, QWidget* dono) {
    auto* c = new QComboBox(dono);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(UFs());
    c->setCurrentIndex(0);
    return c;
}

} // namespace

// Both callbacks are kept for the life of the dialog and are called later, from Carregar and
// Gravar. Exibir rejects empty ones before getting here.
TFrmCriarPedidoEConf::TFrmCriarPedidoEConf(QWidget* Dono, TCarregarRascunhoEConf Carregar, TGravarPedidoEConf Gravar)
    : TFrmBasicoBranco(Dono), FCarregar(std::move(Carregar)), FGravar(std::move(Gravar)) {
    setObjectName(QStringLiteral("frmCriarPedidoEConf"));
    lblDescricaoTela->setText(QString::fromUtf8(Titulo));
    setWindowTitle(lblDescricaoTela->text());

    auto* l = new QVBoxLayout(Dados());
    lblSubtituloEvento = Rotulo(QStringLiteral("Carregue os pagamentos da NFC-e e confira os dados do evento."),
                                "lblSubtituloEvento", Dados());
    l->addWidget(lblSubtituloEvento);

    lblChave = Rotulo(QStringLiteral("Chave da NFC-e * (44 dígitos)"), "lblChave", Dados());
    l->addWidget(lblChave);
    auto* linhaChave = new QHBoxLayout;
    ChaveNFCeEConf = Campo("ChaveNFCeEConf", 44, Dados());
    CarregarNFCeEConf = new QPushButton(QStringLiteral("Carregar pagamentos"), Dados());
    CarregarNFCeEConf->setObjectName(QStringLiteral("CarregarNFCeEConf"));
    // Keeps this button from becoming the dialog's automatic target for the Enter key.
    CarregarNFCeEConf->setAutoDefault(false);
    linhaChave->addWidget(ChaveNFCeEConf, 1);
    linhaChave->addWidget(CarregarNFCeEConf);
    l->addLayout(linhaChave);

    PagamentosCriacaoEConf = new QTreeWidget(Dados());
    PagamentosCriacaoEConf->setObjectName(QStringLiteral("PagamentosCriacaoEConf"));
    // The tree is used as a flat table, so the expand markers of the top-level rows are hidden.
    PagamentosCriacaoEConf->setRootIsDecorated(false);
    PagamentosCriacaoEConf->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One selected row at a time matches the single FIndice. Choosing which payments enter the
    // order is done with the check boxes, independently of the selection.
    PagamentosCriacaoEConf->setSelectionMode(QAbstractItemView::SingleSelection);
    PagamentosCriacaoEConf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PagamentosCriacaoEConf->setHeaderLabels({QStringLiteral("Selecionar pagamentos *"), QStringLiteral("Meio"),
                                             QStringLiteral("Valor recebido"), QStringLiteral("Dia comprovado"),
                                             QStringLiteral("Situação")});
    Apresentacao::AjustarColunasALargura(PagamentosCriacaoEConf->header(), 4);
    l->addWidget(PagamentosCriacaoEConf, 1);

    FCampos = new QWidget(Dados());
    FCampos->setObjectName(QStringLiteral("FCampos"));
    auto* g = new QGridLayout(FCampos);
    g->setContentsMargins(0, 0, 0, 0);
    FOrigem = Rotulo(QStringLiteral("Selecione um pagamento para conferir os dados financeiros preservados."),
                     "FOrigem", FCampos);
    FOrigem->setWordWrap(true);
    g->addWidget(FOrigem, 0, 0, 1, 4);
    FTransLabel = Rotulo(QStringLiteral("CNPJ estabelecimento transacional"), "FTransLabel", FCampos);
    CNPJTransacionalEConf = Campo("CNPJTransacionalEConf", 14, FCampos);
    FUFLabel = Rotulo(QStringLiteral("UF transacional"), "FUFLabel", FCampos);
    UFTransacionalEConf = ListaUF("UFTransacionalEConf", FCampos);
    FRecLabel = Rotulo(QStringLiteral("CNPJ recebedor (opcional)"), "FRecLabel", FCampos);
    CNPJRecebedorEConf = Campo("CNPJRecebedorEConf", 14, FCampos);
    FUFRecLabel = Rotulo(QStringLiteral("UF recebedor"), "FUFRecLabel", FCampos);
    UFRecebedorEConf = ListaUF("UFRecebedorEConf", FCampos);
    g->addWidget(FTransLabel, 1, 0);
    g->addWidget(FUFLabel, 1, 1);
    g->addWidget(FRecLabel, 1, 2);
    g->addWidget(FUFRecLabel, 1, 3);
    g->addWidget(CNPJTransacionalEConf, 2, 0);
    g->addWidget(UFTransacionalEConf, 2, 1);
    g->addWidget(CNPJRecebedorEConf, 2, 2);
    g->addWidget(UFRecebedorEConf, 2, 3);
    lblIndicador = Rotulo(QStringLiteral("Indicador do pagamento (opcional)"), "lblIndicador", FCampos);
    IndicadorPagamentoEConf = new QComboBox(FCampos);
    IndicadorPagamentoEConf->setObjectName(QStringLiteral("IndicadorPagamentoEConf"));
    // The list index is one above the stored code: index 0 stores an empty text, index 1 stores
    // "0" and index 2 stores "1". Selecionar and AplicarCampos both depend on this order.
    IndicadorPagamentoEConf->addItems(
        {QStringLiteral("Não informar"), QString::fromUtf8(IndicadorAVista), QString::fromUtf8(IndicadorAPrazo)});
    IndicadorPagamentoEConf->setCurrentIndex(0);
    lblDescricao = Rotulo(QStringLiteral("Descrição * somente para meio Outros (99)"), "lblDescricao", FCampos);
    DescricaoPagamentoEConf = Campo("DescricaoPagamentoEConf", 60, FCampos);
    g->addWidget(lblIndicador, 3, 0);
    g->addWidget(lblDescricao, 3, 1, 1, 3);
    g->addWidget(IndicadorPagamentoEConf, 4, 0);
    g->addWidget(DescricaoPagamentoEConf, 4, 1, 1, 3);
    // The fields stay locked until Selecionar shows an available payment, since before that there
    // is no record to receive what is typed.
    FCampos->setEnabled(false);
    l->addWidget(FCampos);

    FDiagnostico = Rotulo(QStringLiteral("* Preenchimento obrigatório. Valor, meio, dia e dados bancários preservados "
                                         "não podem ser alterados."),
                          "FDiagnostico", Dados());
    FDiagnostico->setWordWrap(true);
    l->addWidget(FDiagnostico);

    btnConfirmar->setText(QStringLiteral("Gravar pedido"));
    // Saving is unlocked by Carregar once at least one payment is available.
    btnConfirmar->setEnabled(false);
    btnCancelar->setText(QStringLiteral("Voltar"));
    resize(900, 600);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
    ChaveNFCeEConf->setFocus();

    // Any edit of the key drops the loaded draft, so payments of one NFC-e can't remain on screen
    // under another key.
    connect(ChaveNFCeEConf, &QLineEdit::textChanged, this, [this] { ChaveAlterada(); });
    // The exception is caught inside the slot because it must not travel through Qt's event loop.
    connect(CarregarNFCeEConf, &QPushButton::clicked, this, [this] {
        try {
            // this-> is required: the constructor parameter Carregar hides the method of the same
            // name.
            this->Carregar();
        } catch (const std::exception& e) {
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
    connect(PagamentosCriacaoEConf, &QTreeWidget::itemSelectionChanged, this, [this] { Selecionar(); });
    // These four inputs decide which labels carry the required mark. The indicator and description
    // don't affect it, so they are not connected.
    for (QLineEdit* e : {CNPJTransacionalEConf, CNPJRecebedorEConf})
        connect(e, &QLineEdit::textChanged, this, [this] { AtualizarObrigatorios(); });
    for (QComboBox* c : {UFTransacionalEConf, UFRecebedorEConf})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { AtualizarObrigatorios(); });
}

// Blocks until the dialog closes. Returns the ID of the saved order, or an empty string when it
// was closed without a successful save. An invalid context or an empty callback raises an
// exception before any window is built.
QString TFrmCriarPedidoEConf::Exibir(const TContextoOperacaoEConf& Contexto, TCarregarRascunhoEConf Carregar,
                                     TGravarPedidoEConf Gravar, QWidget* Dono) {
    Contexto.Validar();
    if (!Carregar || !Gravar) throw EArgumentNilException(QStringLiteral("Carga e gravacao de pedido EConf"));
    TFrmCriarPedidoEConf tela(Dono, std::move(Carregar), std::move(Gravar));
    tela.DefinirContexto(Contexto);
    tela.exec();
    return tela.ModalResultado() == Mensagens::mrOk ? tela.FResultado : QString();
}

void TFrmCriarPedidoEConf::DefinirContexto(const TContextoOperacaoEConf& Contexto) {
    // The title is rebuilt from lblDescricaoTela rather than from the current title, so calling
    // this again replaces the suffix instead of adding a second one. Ambiente 1 shows as Producao
    // and any other value as Homologacao.
    setWindowTitle(lblDescricaoTela->text() + QStringLiteral(" - ") + Contexto.CNPJ + QStringLiteral(" - Terminal ") +
                   QString::number(Contexto.Terminal) +
                   (Contexto.Ambiente == 1 ? QStringLiteral(" - Producao") : QStringLiteral(" - Homologacao")));
}

// A failed condition leaves the message on the form, moves the focus to the field at fault and
// throws, so callers can treat the lines after it as validated.
void TFrmCriarPedidoEConf::Exigir(bool Condicao, const QString& Mensagem, QWidget* Controle) {
    if (Condicao) return;
    FDiagnostico->setText(Mensagem);
    // A disabled or hidden control is skipped because it can't take the focus; the exception is
    // thrown all the same.
    if (Controle && Controle->isEnabled() && Controle->isVisible()) Controle->setFocus();
    throw EArgumentException(Mensagem);
}

void TFrmCriarPedidoEConf::Limpar() {
    // Reset before the data goes, so that a later AplicarCampos finds no payment to write old
    // field content into.
    FIndice = -1;
    FChaveCarregada.clear();
    FDados = {};
    {
        // Without the blocker, clearing the rows could fire itemSelectionChanged and run
        // Selecionar halfway through the reset.
        const QSignalBlocker bloqueio(PagamentosCriacaoEConf);
        PagamentosCriacaoEConf->clear();
    }
    btnConfirmar->setEnabled(false);
    FCampos->setEnabled(false);
}

void TFrmCriarPedidoEConf::ChaveAlterada() { Limpar(); }

// Runs Acao synchronously with the form locked and the wait cursor shown. The state is undone by a
// destructor, so it is also restored when Acao throws, and the exception goes on to the caller.
void TFrmCriarPedidoEConf::Processar(QWidget* Botao, const std::function<void()>& Acao) {
    FProcessando = true;
    if (Botao) Botao->setEnabled(false);
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestaurar {
        TFrmCriarPedidoEConf* Tela;
        QWidget* Botao;
        bool Habilitado;
        ~TRestaurar() {
            QApplication::restoreOverrideCursor();
            Tela->setEnabled(true);
            if (Botao) Botao->setEnabled(Habilitado);
            Tela->FProcessando = false;
        }
    };
    // Habilitado is true just for btnConfirmar, which is enabled again so a failed save can be
    // retried. Another button passed here would end up disabled; with nullptr no button is
    // touched, and whatever Acao set stays.
    const TRestaurar restaurar{this, Botao, Botao == btnConfirmar};
    Acao();
}

void TFrmCriarPedidoEConf::Carregar() {
    if (FProcessando) return;
    const QString chave = ChaveNFCeEConf->text().trimmed();
    Exigir(chave.size() == 44, QStringLiteral("Informe a chave da NFC-e com 44 digitos."), ChaveNFCeEConf);
    bool digitos = true;
    // Compares against the range 0 to 9 because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : chave)
        digitos = digitos && c >= u'0' && c <= u'9';
    Exigir(digitos, QStringLiteral("A chave da NFC-e deve conter somente digitos."), ChaveNFCeEConf);
    // nullptr is passed so that the state the lambda gives btnConfirmar survives the restore step.
    Processar(nullptr, [&] {
        // Clearing comes before the callback, so a failed load leaves an empty list, no loaded key
        // and saving disabled instead of the previous draft.
        Limpar();
        FDados = FCarregar(chave);
        FChaveCarregada = chave;
        // Holds back selection signals until the lambda ends, so Selecionar doesn't run on a
        // partly filled list.
        const QSignalBlocker bloqueio(PagamentosCriacaoEConf);
        bool disponivel = false;
        const QLocale formato;
        // Row i stands for Pagamentos[i], and Selecionar and Gravar map back by position. Sorting
        // or filtering the rows would attach edits to the wrong payment.
        for (qsizetype i = 0; i < FDados.Pagamentos.size(); ++i) {
            const TCandidatoPagamentoEConf& c = FDados.Pagamentos[i];
            auto* item = new QTreeWidgetItem(PagamentosCriacaoEConf);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setText(0, QStringLiteral("Pagamento ") + QString::number(i + 1));
            // Available payments start checked. An unavailable one can still be checked by hand,
            // and Gravar then refuses it with its diagnostic.
            item->setCheckState(0, c.Disponivel ? Qt::Checked : Qt::Unchecked);
            item->setText(1, c.Dados.Meio);
            item->setText(2, c.Disponivel ? Vendas::FormatarMoeda(c.Dados.Valor, formato)
                                          : QStringLiteral("Nao conferido"));
            // A serial date of zero or less means no proven day, so text is shown instead of a
            // converted date.
            item->setText(3, c.Dados.DataPagamento > 0
                                 ? DataHoraDeSerial(c.Dados.DataPagamento).date().toString(QStringLiteral("dd/MM/yyyy"))
                                 : QStringLiteral("Nao comprovado"));
            item->setText(4, c.Diagnostico);
            disponivel = disponivel || c.Disponivel;
        }
        btnConfirmar->setEnabled(disponivel);
    });
    // Done after the lambda because its signal blocker is gone by then: this selection has to
    // reach Selecionar, which fills the fields for the first payment.
    if (PagamentosCriacaoEConf->topLevelItemCount() > 0)
        PagamentosCriacaoEConf->setCurrentItem(PagamentosCriacaoEConf->topLevelItem(0));
}

// One filled value among the three is enough. It makes the transactional CNPJ and UF mandatory,
// both in the labels and in Gravar.
bool TFrmCriarPedidoEConf::DadosFinanceiros(const TPagamentoEConf& p) const {
    return !p.CNPJInstituicao.isEmpty() || !p.Bandeira.isEmpty() || !p.Autorizacao.isEmpty();
}

void TFrmCriarPedidoEConf::Selecionar() {
    // Must come first: FIndice still points to the row being left, and its edits would be lost
    // once the fields are overwritten below.
    AplicarCampos();
    const QList<QTreeWidgetItem*> itens = PagamentosCriacaoEConf->selectedItems();
    const int i = itens.isEmpty() ? -1 : PagamentosCriacaoEConf->indexOfTopLevelItem(itens.first());
    if (i < 0 || i >= FDados.Pagamentos.size()) {
        FIndice = -1;
        FCampos->setEnabled(false);
        return;
    }
    FIndice = -1; // the fields are filled below; nothing is applied meanwhile
    const TCandidatoPagamentoEConf& c = FDados.Pagamentos[i];
    const TPagamentoEConf& d = c.Dados;
    FCampos->setEnabled(c.Disponivel);
    FOrigem->setText(QStringLiteral("Instituicao preservada: ") + c.Instituicao + QStringLiteral(" - ") +
                     d.CNPJInstituicao + QStringLiteral("\nBandeira: ") + d.Bandeira +
                     QStringLiteral("   Autorizacao: ") + d.Autorizacao);
    CNPJTransacionalEConf->setText(d.CNPJTransacional);
    UFTransacionalEConf->setCurrentIndex(d.UFTransacional.isEmpty() ? 0
                                                                    : UFTransacionalEConf->findText(d.UFTransacional));
    CNPJRecebedorEConf->setText(d.CNPJRecebedor);
    UFRecebedorEConf->setCurrentIndex(d.UFRecebedor.isEmpty() ? 0 : UFRecebedorEConf->findText(d.UFRecebedor));
    IndicadorPagamentoEConf->setCurrentIndex(d.Indicador == u"0" ? 1 : d.Indicador == u"1" ? 2 : 0);
    DescricaoPagamentoEConf->setText(d.Descricao);
    // Works inside FCampos, so for an unavailable payment the description stays locked even when
    // the method is 99.
    DescricaoPagamentoEConf->setEnabled(d.Meio == u"99");
    // From here on the fields belong to row i. The label update needs this index, since it returns
    // early while FIndice is -1.
    FIndice = i;
    FDiagnostico->setText(c.Diagnostico);
    AtualizarObrigatorios();
}

// Reads the widgets, not FDados, because typed text is not applied yet. The conditions mirror
// those in Gravar and have to change together with them. For example, a single digit in the
// recipient CNPJ marks both recipient labels as required, and erasing it makes them optional
// again.
void TFrmCriarPedidoEConf::AtualizarObrigatorios() {
    if (FIndice < 0 || FIndice >= FDados.Pagamentos.size()) return;
    const bool transacional = DadosFinanceiros(FDados.Pagamentos[FIndice].Dados) ||
                              !CNPJTransacionalEConf->text().trimmed().isEmpty() ||
                              !UFTransacionalEConf->currentText().isEmpty();
    FTransLabel->setText(transacional ? QStringLiteral("CNPJ estabelecimento transacional *")
                                      : QStringLiteral("CNPJ transacional (opcional)"));
    FUFLabel->setText(transacional ? QStringLiteral("UF transacional *") : QStringLiteral("UF transacional"));
    const bool recebedor =
        !CNPJRecebedorEConf->text().trimmed().isEmpty() || !UFRecebedorEConf->currentText().isEmpty();
    FRecLabel->setText(recebedor ? QStringLiteral("CNPJ estabelecimento recebedor *")
                                 : QStringLiteral("CNPJ recebedor (opcional)"));
    FUFRecLabel->setText(recebedor ? QStringLiteral("UF recebedor *") : QStringLiteral("UF recebedor"));
}

// Copies the shared fields into the payment at FIndice and does nothing when no row is loaded.
// Value, method, date and bank data are never written here.
void TFrmCriarPedidoEConf::AplicarCampos() {
    if (FIndice < 0 || FIndice >= FDados.Pagamentos.size()) return;
    TPagamentoEConf& d = FDados.Pagamentos[FIndice].Dados;
    d.CNPJTransacional = CNPJTransacionalEConf->text().trimmed();
    d.UFTransacional = UFTransacionalEConf->currentText();
    d.CNPJRecebedor = CNPJRecebedorEConf->text().trimmed();
    d.UFRecebedor = UFRecebedorEConf->currentText();
    const int indicador = IndicadorPagamentoEConf->currentIndex();
    d.Indicador = indicador == 1 ? QStringLiteral("0") : indicador == 2 ? QStringLiteral("1") : QString();
    // For methods other than 99 the description keeps its loaded value, as its field is locked.
    if (d.Meio == u"99") d.Descricao = DescricaoPagamentoEConf->text().trimmed();
}

void TFrmCriarPedidoEConf::Gravar() {
    if (FProcessando) return;
    Exigir(!FChaveCarregada.isEmpty() && ChaveNFCeEConf->text().trimmed() == FChaveCarregada,
           QStringLiteral("Carregue a NFC-e antes de gravar o pedido."), ChaveNFCeEConf);
    // The selected row may hold edits not yet stored, since they are otherwise copied only on a
    // selection change.
    AplicarCampos();
    // Works on a copy: the order keeps its other loaded data while its payment list is rebuilt
    // from the checked rows. With three rows and the second unchecked, payments 1 and 3 are sent,
    // in that order.
    TPedidoEConf pedido = FDados.Pedido;
    pedido.Pagamentos.clear();
    for (int i = 0; i < PagamentosCriacaoEConf->topLevelItemCount() && i < FDados.Pagamentos.size(); ++i) {
        QTreeWidgetItem* item = PagamentosCriacaoEConf->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        // Selecting the row loads its values through Selecionar, so a failed check below shows and
        // focuses the fields of the payment at fault.
        PagamentosCriacaoEConf->setCurrentItem(item);
        const TCandidatoPagamentoEConf& c = FDados.Pagamentos[i];
        const TPagamentoEConf& d = c.Dados;
        Exigir(c.Disponivel,
               QStringLiteral("Pagamento ") + QString::number(i + 1) + QStringLiteral(": ") + c.Diagnostico,
               PagamentosCriacaoEConf);
        // The pair is all or nothing: one of CNPJ or UF filled in, or any bank data present, makes
        // both mandatory. If all are empty, the payment passes without them.
        if (DadosFinanceiros(d) || !d.CNPJTransacional.isEmpty() || !d.UFTransacional.isEmpty()) {
            Exigir(d.CNPJTransacional.size() == 14,
                   QStringLiteral("Informe o CNPJ do estabelecimento transacional com 14 digitos."),
                   CNPJTransacionalEConf);
            Exigir(d.UFTransacional.size() == 2, QStringLiteral("Selecione a UF do estabelecimento transacional."),
                   UFTransacionalEConf);
        }
        // Same pairing for the recipient, but here bank data alone does not make it mandatory.
        if (!d.CNPJRecebedor.isEmpty() || !d.UFRecebedor.isEmpty()) {
            Exigir(d.CNPJRecebedor.size() == 14,
                   QStringLiteral("Informe o CNPJ do estabelecimento recebedor com 14 digitos."), CNPJRecebedorEConf);
            Exigir(d.UFRecebedor.size() == 2, QStringLiteral("Selecione a UF do estabelecimento recebedor."),
                   UFRecebedorEConf);
        }
        if (d.Meio == u"99")
            Exigir(d.Descricao.size() >= 2, QStringLiteral("Informe a descricao do meio Outros."),
                   DescricaoPagamentoEConf);
        pedido.Pagamentos.append(d);
    }
    // Checked after the loop, because only then is the number of checked payments known.
    Exigir(!pedido.Pagamentos.isEmpty() && pedido.Pagamentos.size() <= 100,
           QStringLiteral("Selecione de 1 a 100 pagamentos."), PagamentosCriacaoEConf);
    TPedidoEConf gravado;
    // If the callback throws, the lines below are skipped: the dialog stays open with its edits
    // and FResultado stays unset.
    Processar(btnConfirmar, [&] { gravado = FGravar(pedido); });
    FResultado = gravado.ID;
    // Closing comes after Processar has returned, when FProcessando is false again and
    // FormCloseQuery no longer refuses.
    FecharCom(Mensagens::mrOk);
}

// Single exit for errors of the save path, whether from a failed check or from the callback; the
// form stays open for correction.
void TFrmCriarPedidoEConf::btnConfirmarClick() {
    try {
        Gravar();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

void TFrmCriarPedidoEConf::btnCancelarClick() {
    // Leaving during a callback would tear down the form that the callback's result still has to
    // reach.
    if (FProcessando) return;
    TFrmBasicoBranco::btnCancelarClick();
}

// Covers closing by other means than the button. The base class is asked only when nothing is
// running, and its refusal also counts.
bool TFrmCriarPedidoEConf::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Fiscal
