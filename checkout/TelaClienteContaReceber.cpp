/*
 * Two dialogs that collect open customer titles from the back office and turn a selection into one
 * cash operation. SetIdCliente fills FTitulos and the grid row for row, the selection drives the
 * totals, and the confirm button enters Receber, which either resumes an operation or builds a new
 * one. Building goes through the payment dialog, whose TCliPagtoRet comes back by value and
 * becomes the single line of the order. FPedidoRecebimento, FEstadoRecibo and
 * FRecebimentoPreparado hold that order between clicks, so a second attempt sends the same one
 * again. SetIdCliente must run before the screen is shown, and SetValorAReceber before the payment
 * dialog is.
 */
#include "checkout/TelaClienteContaReceber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "checkout/FormatacaoTela.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/entrada/CamposBuscaCliente.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/log/AoSair.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/startup/Consulta.h"

namespace Kestro::PDV::Pagamentos {

using Kestro::Mensagens::TMensagemControl;
using Vendas::TCamposBuscaCliente;

namespace {

// Fixed to Brazilian Portuguese so that amounts on these screens do not follow the regional
// settings of the machine.
const QLocale LocalTela(QLocale::Portuguese, QLocale::Brazil);

QString Moeda(Currency v) { return Apresentacao::FormatarMoedaTela(v, LocalTela); }
// Null is tested before the typed read: a null amount becomes zero here and a null date becomes an
// invalid QDate in DataOuNula, which Data then prints as empty text. A title without a due date
// therefore shows a blank cell.
Currency MoedaOuZero(const BancoDados::TRegistro& r, const char* c) { return r.Nulo(c) ? Currency() : r.Moeda(c); }
QDate DataOuNula(const BancoDados::TRegistro& r, const char* c) { return r.Nulo(c) ? QDate() : r.Data(c); }
QString Data(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Carries text meant for the operator. It is local to this unit, so code elsewhere can catch it
// only through a base class, as the btnConfirmarClick overrides do with Kestro::Exception.
KESTRO_DECLARAR_EXCECAO(EContasReceber, Exception);

} // namespace

// ---- receivables screen ----

TFrmClienteContaReceber::TFrmClienteContaReceber(QWidget* dono, const TContextoTelaContasReceber& contexto, QDate hoje)
    : TFrmBasicoDialogo(dono, QStringLiteral("Contas a receber do cliente")), FContexto(contexto), FHoje(hoje) {
    setObjectName(QStringLiteral("TFrmClienteContaReceber"));
    setWindowTitle(QStringLiteral("Contas a receber do cliente"));
    lblDescricaoTela->setText(QStringLiteral("Contas a receber do cliente"));
    lblSubtituloVenda->setText(QStringLiteral("Selecione os títulos a receber."));
    btnConfirmar->setText(QStringLiteral("Receber"));
    // An alias for the inherited confirm button, not a second button: enabling or disabling
    // btnReceber acts on btnConfirmar.
    btnReceber = btnConfirmar;
    auto* raiz = new QVBoxLayout(Conteudo());

    pgcCliente = new QTabWidget(Conteudo());
    pgcCliente->setObjectName(QStringLiteral("pgcCliente"));
    auto* dados = new QWidget;
    auto* fd = new QFormLayout(dados);
    lblNomeCliente = new QLabel(dados);
    lblNomeCliente->setObjectName(QStringLiteral("lblNomeCliente"));
    lblDocumentoCliente = new QLabel(dados);
    lblDocumentoCliente->setObjectName(QStringLiteral("lblDocumentoCliente"));
    fd->addRow(QStringLiteral("Cliente"), lblNomeCliente);
    fd->addRow(QStringLiteral("CPF / CNPJ"), lblDocumentoCliente);
    pgcCliente->addTab(dados, QStringLiteral("Dados do Cliente"));
    lblObservacao = new QLabel;
    lblObservacao->setWordWrap(true);
    pgcCliente->addTab(lblObservacao, QStringLiteral("Observações"));
    lblInformacoes = new QLabel;
    lblInformacoes->setWordWrap(true);
    pgcCliente->addTab(lblInformacoes, QStringLiteral("Informações relevantes"));
    raiz->addWidget(pgcCliente);

    grdTitulos = new QTableWidget(0, 11, Conteudo());
    grdTitulos->setObjectName(QStringLiteral("grdTitulos"));
    grdTitulos->setHorizontalHeaderLabels({QStringLiteral("Título"), QStringLiteral("Emissão"),
                                           QStringLiteral("Vencimento"), QStringLiteral("Documento"),
                                           QStringLiteral("Valor"), QStringLiteral("Juros"),
                                           QStringLiteral("Descontos"), QStringLiteral("Total"),
                                           QStringLiteral("Parc."), QStringLiteral("Qtd."),
                                           QStringLiteral("Histórico")});
    grdTitulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTitulos->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection makes a plain click toggle a row, so several titles can be marked without
    // holding Ctrl.
    grdTitulos->setSelectionMode(QAbstractItemView::MultiSelection);
    grdTitulos->verticalHeader()->setVisible(false);
    // Eleven columns must fit the dialog: each as wide as its content, the history takes the rest.
    grdTitulos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdTitulos->horizontalHeader()->setStretchLastSection(true);
    if (!FContexto.EstiloGrade.isEmpty()) grdTitulos->setStyleSheet(FContexto.EstiloGrade);
    raiz->addWidget(grdTitulos, 1);

    auto* rodape = new QGridLayout;
    lblSelecionados = new QLabel(Conteudo());
    lblSelecionados->setObjectName(QStringLiteral("lblSelecionados"));
    rodape->addWidget(lblSelecionados, 0, 0);
    // Puts a caption in row 0 and its value label in row 1 of the same column, and stores the new
    // label in the member passed by reference. Column 0 is already taken by lblSelecionados.
    const auto total = [&](const QString& rotulo, QLabel*& l, int coluna) {
        rodape->addWidget(new QLabel(rotulo, Conteudo()), 0, coluna);
        l = new QLabel(Conteudo());
        l->setAlignment(Qt::AlignRight);
        rodape->addWidget(l, 1, coluna);
    };
    total(QStringLiteral("Valor"), lblTotalOriginal, 1);
    total(QStringLiteral("Juros"), lblTotalJuros, 2);
    total(QStringLiteral("Descontos"), lblTotalDescontos, 3);
    total(QStringLiteral("Total"), lblTotalGeral, 4);
    raiz->addLayout(rodape);
    connect(grdTitulos->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { AtualizarSelecao(); });
    // No row is selected yet, so this first call writes zero totals and leaves the button disabled
    // until titles or pending receipts are loaded.
    AtualizarSelecao();
}

// Reads the customer first and the titles second, and throws when there is no back office
// connection, no such customer, or nothing to receive or resume. FCliente changes only once the
// customer row was found. The last check comes after the grid is filled, so a throw there leaves
// the loaded data in place.
void TFrmClienteContaReceber::SetIdCliente(int cliente) {
    if (!FContexto.ConexaoRetaguarda) throw EContasReceber(QStringLiteral("Retaguarda nao configurada"));
    BancoDados::TConexao& ret = *FContexto.ConexaoRetaguarda;
    const Infraestrutura::TConsulta c = Infraestrutura::AbrirConsulta(
        ret,
        QStringLiteral("select CLI_IDCLIENTE, CLI_SITUACAO, CLI_NOMEFANTASIA, CLI_RAZAOSOCIAL, CLI_CNPJCPF, "
                       "CLI_ENDERECO, CLI_ENDNUMERO, CLI_ENDBAIRRO, CLI_ENDCIDADE, CLI_ENDUF, CLI_ENDCEP, "
                       "CLI_VLRLIMITE, CLI_OBSERVACAO from TBCLIENTE where CLI_IDCLIENTE = :ID"),
        {{QStringLiteral("ID"), cliente}});
    if (c.Vazia()) throw EContasReceber(QStringLiteral("Cliente \"%1\" não encontrado!").arg(cliente));
    const BancoDados::TRegistro& r = c.Primeiro();
    FCliente = cliente;
    FNomeFantasia = r.Texto("CLI_NOMEFANTASIA").trimmed();
    lblNomeCliente->setText(QString::number(cliente) + QStringLiteral(" - ") + FNomeFantasia);
    lblDocumentoCliente->setText(TCamposBuscaCliente::ExibirCpfCnpj(r.Texto("CLI_CNPJCPF").trimmed()));
    lblObservacao->setText(r.Texto("CLI_OBSERVACAO"));
    lblInformacoes->setText(r.Texto("CLI_RAZAOSOCIAL").trimmed() + u'\n' + r.Texto("CLI_ENDERECO").trimmed() +
                            QStringLiteral(", ") + r.Texto("CLI_ENDNUMERO").trimmed() + u'\n' +
                            r.Texto("CLI_ENDBAIRRO").trimmed() + QStringLiteral(" - ") +
                            r.Texto("CLI_ENDCIDADE").trimmed() + u'/' + r.Texto("CLI_ENDUF").trimmed() + u' ' +
                            TCamposBuscaCliente::ExibirCEP(r.Texto("CLI_ENDCEP").trimmed()) +
                            QStringLiteral("\nLimite: ") + Moeda(MoedaOuZero(r, "CLI_VLRLIMITE")));

    // Only titles in situation 'A' are listed. The order by due date and then by ID fixes the row
    // order of the grid, and with it the order in which selected titles enter the receipt.
    const Infraestrutura::TConsulta q = Infraestrutura::AbrirConsulta(
        ret,
        QStringLiteral("select REC_IDRECEBER, REC_SITUACAO, REC_DTEMISSAO, REC_DTVENCIMENTO, REC_DTQUITACAO, "
                       "REC_HISTORICO, REC_NUMDOCUMENTO, REC_PARCNUMERO, REC_PARCQUANTIDADE, REC_VALOR, REC_TPJURO, "
                       "REC_TPTAXAJURO, REC_VLRJURO, REC_TPDESCONTO, REC_VLRDESCONTO, REC_DTVENCDESCONTO, "
                       "REC_VALOR_AMORTIZADO, REC_VALOR_RESTANTE from tbcontar where REC_SITUACAO = 'A' and "
                       "rec_idcliente = :ID order by REC_DTVENCIMENTO, REC_IDRECEBER"),
        {{QStringLiteral("ID"), cliente}});
    FTitulos.clear();
    for (const BancoDados::TRegistro& l : q.Registros()) {
        TTituloReceber t;
        t.ID = l.Inteiro64("REC_IDRECEBER");
        t.Situacao = l.Texto("REC_SITUACAO").trimmed();
        t.Emissao = DataOuNula(l, "REC_DTEMISSAO");
        t.Vencimento = DataOuNula(l, "REC_DTVENCIMENTO");
        t.Quitacao = DataOuNula(l, "REC_DTQUITACAO");
        t.Historico = l.Texto("REC_HISTORICO").trimmed();
        t.Documento = l.Texto("REC_NUMDOCUMENTO").trimmed();
        t.Parcela = l.Nulo("REC_PARCNUMERO") ? 0 : l.Inteiro("REC_PARCNUMERO");
        t.QuantidadeParcelas = l.Nulo("REC_PARCQUANTIDADE") ? 0 : l.Inteiro("REC_PARCQUANTIDADE");
        t.Valor = MoedaOuZero(l, "REC_VALOR");
        t.TipoJuro = l.Texto("REC_TPJURO").trimmed();
        t.TipoTaxaJuro = l.Texto("REC_TPTAXAJURO").trimmed();
        t.ValorJuro = MoedaOuZero(l, "REC_VLRJURO");
        t.TipoDesconto = l.Texto("REC_TPDESCONTO").trimmed();
        t.ValorDesconto = MoedaOuZero(l, "REC_VLRDESCONTO");
        t.VencimentoDesconto = DataOuNula(l, "REC_DTVENCDESCONTO");
        t.Amortizado = MoedaOuZero(l, "REC_VALOR_AMORTIZADO");
        t.Restante = MoedaOuZero(l, "REC_VALOR_RESTANTE");
        // Juros, Descontos and Total, shown in the grid and summed in the footer, have no column
        // of their own in the query. The call therefore comes after the raw fields are filled and
        // before the title is copied into the list. It takes the date given to the constructor, so
        // all titles of one screen are worked out for the same day.
        CalcularCamposTitulo(t, FHoje);
        FTitulos << t;
    }
    // Changing the row count can drop selected rows and fire selectionChanged while the grid is
    // only partly rebuilt. The blocker lasts until the method ends, which is why AtualizarSelecao
    // is called by hand at the bottom.
    const QSignalBlocker bloqueio(grdTitulos->selectionModel());
    grdTitulos->setRowCount(int(FTitulos.size()));
    for (int i = 0; i < FTitulos.size(); ++i) {
        const TTituloReceber& t = FTitulos[i];
        // The cells must keep the order of the header labels set in the constructor. Row i shows
        // FTitulos[i], and Selecionados relies on that match, so sorting the grid on its own would
        // make it return the wrong titles.
        const QStringList celulas{QString::number(t.ID), Data(t.Emissao), Data(t.Vencimento), t.Documento,
                                  Moeda(t.Valor), Moeda(t.Juros), Moeda(t.Descontos), Moeda(t.Total),
                                  QString::number(t.Parcela), QString::number(t.QuantidadeParcelas), t.Historico};
        for (int c = 0; c < celulas.size(); ++c) {
            auto* item = new QTableWidgetItem(celulas[c]);
            // Columns 4 to 7 are the four money columns, Valor, Juros, Descontos and Total.
            if (c >= 4 && c <= 7) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTitulos->setItem(i, c, item);
        }
    }
    const QList<Caixa::TOperacaoCaixa> pendentes =
        FContexto.ConsultarPendentes ? FContexto.ConsultarPendentes(cliente) : QList<Caixa::TOperacaoCaixa>{};
    FPossuiRecibosPendentes = !pendentes.isEmpty();
    // A customer with no open title is still accepted when a receipt is pending, because the
    // operator needs this screen to resume it.
    if (FTitulos.isEmpty() && !FPossuiRecibosPendentes)
        throw EContasReceber(QStringLiteral("Nenhum conta a receber aberta encontrada para o cliente informado!"));
    AtualizarSelecao();
}

// Turns the selected grid rows into titles. The set gives ascending row numbers whatever order the
// rows were clicked in: clicking rows 3, 0 and 2 returns titles 0, 2 and 3. The result holds
// copies, so it stays valid if the grid is loaded again.
QList<TTituloReceber> TFrmClienteContaReceber::Selecionados() const {
    std::set<int> linhas;
    for (const QModelIndex& i : grdTitulos->selectionModel()->selectedRows()) linhas.insert(i.row());
    QList<TTituloReceber> r;
    for (int l : linhas)
        if (l >= 0 && l < FTitulos.size()) r << FTitulos[l];
    return r;
}

int TFrmClienteContaReceber::TotalSelecionados() const { return int(Selecionados().size()); }

// This sum and the three after it walk the current selection on each call and cache nothing, so
// they follow the grid without any invalidation. With nothing selected they return zero.
Currency TFrmClienteContaReceber::ValorTotalOriginal() const {
    Currency s;
    for (const TTituloReceber& t : Selecionados()) s += t.Valor;
    return s;
}

Currency TFrmClienteContaReceber::ValorTotalJuros() const {
    Currency s;
    for (const TTituloReceber& t : Selecionados()) s += t.Juros;
    return s;
}

Currency TFrmClienteContaReceber::ValorTotalDescontos() const {
    Currency s;
    for (const TTituloReceber& t : Selecionados()) s += t.Descontos;
    return s;
}

Currency TFrmClienteContaReceber::ValorTotalGeral() const {
    Currency s;
    for (const TTituloReceber& t : Selecionados()) s += t.Total;
    return s;
}

void TFrmClienteContaReceber::AtualizarSelecao() {
    const int n = TotalSelecionados();
    lblSelecionados->setText(TextoTitulosSelecionados(n));
    lblTotalOriginal->setText(Moeda(ValorTotalOriginal()));
    lblTotalJuros->setText(Moeda(ValorTotalJuros()));
    lblTotalDescontos->setText(Moeda(ValorTotalDescontos()));
    lblTotalGeral->setText(Moeda(ValorTotalGeral()));
    // A pending receipt or an order already prepared enables the button even with no title
    // selected, since neither path needs a selection.
    btnReceber->setEnabled(n > 0 || FPossuiRecibosPendentes || FRecebimentoPreparado);
}

void TFrmClienteContaReceber::btnConfirmarClick() {
    // A nested message loop may deliver a second click while one runs.
    if (FRecebimentoEmAndamento) {
        TMensagemControl::ShowErro(QStringLiteral("Recebimento em andamento"));
        return;
    }
    FRecebimentoEmAndamento = true;
    // The destructor clears the flag on each way out, including an exception that the handlers
    // below do not catch. Without it one failure would leave the screen refusing further clicks.
    struct TFim {
        bool& f;
        ~TFim() { f = false; }
    } fim{FRecebimentoEmAndamento};
    try {
        Receber();
    } catch (const EAbort&) {
    } catch (const Kestro::Exception& e) {
        TMensagemControl::ShowErro(e.Mensagem());
    }
}

// Picks one of three paths, and their order matters. An order already prepared on this screen goes
// first, so a retry never builds a second one; then come receipts pending for the customer; a new
// receipt is started only when there are none. Closing the list of pending receipts without a
// choice ends the click and does not fall through to a new receipt.
void TFrmClienteContaReceber::Receber() {
    if (FRecebimentoPreparado) {
        ExecutarRecebimento();
        return;
    }
    if (FContexto.ConsultarPendentes) {
        // Asked again here instead of trusting FPossuiRecibosPendentes, which dates from when the
        // customer was loaded.
        const QList<Caixa::TOperacaoCaixa> pendentes = FContexto.ConsultarPendentes(FCliente);
        if (!pendentes.isEmpty()) {
            QStringList opcoes;
            for (const Caixa::TOperacaoCaixa& o : pendentes) opcoes << o.Pedido.ID + QStringLiteral(" - ") + o.Impressao;
            int indice = 0;
            if (!Apresentacao::SelecionarOpcaoPDV(QStringLiteral("Recibos pendentes"),
                                               QStringLiteral("Selecione o recibo a retomar:"), opcoes, indice) ||
                indice < 0 || indice >= pendentes.size())
                return;
            // The list may have changed while the operator chose.
            Caixa::TOperacaoCaixa atual;
            if (!Caixa::LocalizarRecebimentoPendente(pendentes[indice].Pedido, FContexto.ConsultarPendentes(FCliente),
                                                     atual)) {
                TMensagemControl::ShowAviso(QStringLiteral("Recibo atualizado"),
                                            QStringLiteral("O recibo selecionado deixou de estar pendente. Reabra a "
                                                           "consulta para conferir sua situacao."));
                return;
            }
            // The order and print state come from the second query, not from the entry the
            // operator clicked, so ExecutarRecebimento judges the current state. Once
            // FRecebimentoPreparado is set, later clicks go straight to this order.
            FPedidoRecebimento = atual.Pedido;
            FEstadoRecibo = atual.Impressao;
            FRecebimentoPreparado = true;
            // A receipt never printed has not had its change handed over yet.
            FRecebimentoAbrirGaveta = std::any_of(
                atual.Pedido.Linhas.cbegin(), atual.Pedido.Linhas.cend(),
                [](const Caixa::TLinhaOperacaoCaixa& l) { return l.OrigemFinanceira.Troco > Currency(); });
            ExecutarRecebimento();
            return;
        }
    }
    PrepararNovoRecebimento();
    if (FRecebimentoPreparado) ExecutarRecebimento();
}

// Checks the day, the operator and the needed callbacks before asking for money, then builds the
// order in local variables. The members are assigned only at the end, so a cancel or a throw at
// any step leaves the screen unprepared and the next click starts over.
void TFrmClienteContaReceber::PrepararNovoRecebimento() {
    if (!FContexto.DiaAberto || !FContexto.DiaAberto())
        throw EContasReceber(QStringLiteral("Dia não foi aberto não é possível continuar!"));
    if (!FContexto.OperadorInformado || !FContexto.OperadorInformado())
        throw EContasReceber(QStringLiteral("Operador não foi informado no PDV, impossível continuar!"));
    if (!FContexto.MostrarPagamento || !FContexto.NovoPedido)
        throw EInvalidOpException(QStringLiteral("Recebimento de cliente indisponivel nesta versao"));
    const QList<TTituloReceber> titulos = Selecionados();
    const Currency total = ValorTotalGeral();
    const TCliPagtoRet pagamento = FContexto.MostrarPagamento(total, this);
    // Finalizadora 0 means the payment dialog was cancelled. FRecebimentoPreparado stays false, so
    // Receber executes nothing.
    if (pagamento.Finalizadora == 0) return;
    if (pagamento.ValorPago <= Currency())
        throw EContasReceber(QStringLiteral("Não foi informado valor de pamento, impossível continuar."));
    // At most one of the two is above zero. For a total of 100.00, paying 120.00 gives change
    // 20.00 and remainder 0; paying 60.00 gives change 0 and remainder 40.00; paying 100.00 gives
    // zero for both.
    const Currency troco = total < pagamento.ValorPago ? pagamento.ValorPago - total : Currency();
    const Currency restante = total < pagamento.ValorPago ? Currency() : total - pagamento.ValorPago;

    // The identifier is created once per new receipt. Retries skip this method and send the stored
    // order, so they keep the same one.
    Caixa::TPedidoOperacaoCaixa pedido = FContexto.NovoPedido(QUuid::createUuid().toString(QUuid::WithoutBraces));
    pedido.Recebimento.Cliente = FCliente;
    for (const TTituloReceber& t : titulos) pedido.Recebimento.Titulos << t.ID;
    Caixa::TLinhaOperacaoCaixa linha;
    linha.Finalizadora = pagamento.Finalizadora;
    linha.Descricao = pagamento.FormaPagamento;
    linha.OrigemFinanceira = pagamento.OrigemFinanceira;
    // The line carries what settles the titles, not what was handed over. For a total of 100.00, a
    // payment of 120.00 is entered as 100.00, because 20.00 goes back as change, while a payment
    // of 60.00 is entered as 60.00.
    linha.Valor = Comercial::ArredondarABNT(troco > Currency()       ? total
                                            : restante > Currency() ? pagamento.ValorPago
                                                                    : total);
    pedido.Linhas = {linha};

    TDadosComprovanteRecebimento d;
    // Without the callback the receipt is laid out for 40 columns.
    d.Colunas = FContexto.ColunasRecibo ? FContexto.ColunasRecibo() : 40;
    d.Cliente = FCliente;
    d.Nome = FNomeFantasia;
    d.Titulos = titulos;
    d.Total = total;
    d.DataPagamento = Kestro::Relogio::Agora();
    d.Operador = FContexto.DescreverOperador ? FContexto.DescreverOperador() : QString();
    d.FormaPagamento = pagamento.FormaPagamento;
    d.ValorPago = pagamento.ValorPago;
    d.Troco = troco;
    d.Restante = restante;
    d.Operacao = pedido.ID;
    // The receipt is composed once and travels inside the order, so a later attempt from this
    // screen sends the same text with the same payment time. It has to be in place before Validar
    // checks the receipt data.
    pedido.Recebimento.Comprovante = MontarComprovanteRecebimento(d);
    pedido.Recebimento.Validar();

    FPedidoRecebimento = pedido;
    // The pending state is not one of those ExecutarRecebimento treats as uncertain, so the first
    // attempt goes ahead without a reprint question.
    FEstadoRecibo = QString::fromUtf16(Caixa::ImpressaoPendente);
    FRecebimentoAbrirGaveta = troco > Currency();
    FRecebimentoPreparado = true;
}

// Sends the prepared order and closes the screen only when the receipt comes back as printed. Any
// other outcome keeps the order and its new state, so the next click tries again. If Executar
// throws, the previous state stays and btnConfirmarClick shows the error.
void TFrmClienteContaReceber::ExecutarRecebimento() {
    if (!FContexto.Executar) throw EInvalidOpException(QStringLiteral("Recebimento de cliente indisponivel nesta versao"));
    // In these three states paper may already have come out, so new copies need the operator's
    // confirmation and then an authorisation. A missing Autorizar callback counts as a refusal.
    const bool incerto = FEstadoRecibo == QString::fromUtf16(Caixa::ImpressaoIncerta) ||
                         FEstadoRecibo == QString::fromUtf16(Caixa::ImpressaoImprimindo) ||
                         FEstadoRecibo == QString::fromUtf16(Caixa::ImpressaoFalhou);
    if (incerto) {
        if (TMensagemControl::ShowConfirmacao(
                QStringLiteral("O recibo pode ja ter sido impresso. Confirma a emissao de duas novas vias?")) !=
            Mensagens::mrYes)
            return;
        if (!FContexto.Autorizar || !FContexto.Autorizar()) return;
    }
    // The same flag that asked for confirmation is passed on, so Executar is told when this is a
    // confirmed reissue.
    const Caixa::TResultadoOperacaoCaixa r = FContexto.Executar(FPedidoRecebimento, incerto);
    FEstadoRecibo = r.Operacao.Impressao;
    if (FEstadoRecibo != QString::fromUtf16(Caixa::ImpressaoImpressa)) {
        // The screen stays open, and the prepared order keeps the button enabled for another
        // attempt.
        AtualizarSelecao();
        return;
    }
    if (FRecebimentoAbrirGaveta && FContexto.AbrirGaveta) {
        // Cleared before the call, so if opening the drawer throws, a further click does not open
        // it a second time.
        FRecebimentoAbrirGaveta = false;
        FContexto.AbrirGaveta();
    }
    TFrmBasicoDialogo::btnConfirmarClick();
}

// Runs the whole visit modally: customer choice, loading, then the screen. Only database errors
// are logged and turned into a warning here; the others, such as a customer with nothing to
// receive, reach the caller. A choice of zero or less ends the visit before the cleanup guard
// exists.
void TFrmClienteContaReceber::ShowContaReceberCliente(QWidget* dono, const TContextoTelaContasReceber& contexto) {
    if (!contexto.SelecionarCliente) throw EInvalidOpException(QStringLiteral("Procurar cliente indisponivel nesta versao"));
    const int cliente = contexto.SelecionarCliente(dono);
    if (cliente <= 0) return;
    // Declared before the dialog, so it is destroyed after it: the customer is cleared once the
    // screen is gone, on the early return and on exceptions too. It holds a reference, so the
    // context must outlive this call.
    struct TLimpar {
        const TContextoTelaContasReceber& c;
        ~TLimpar() { Infraestrutura::ExecutarAoSair("cliente das contas a receber", c.LimparCliente); }
    } limpar{contexto};
    TFrmClienteContaReceber tela(dono, contexto);
    tela.ConfigurarJanelaBusca();
    try {
        tela.SetIdCliente(cliente);
    } catch (const BancoDados::EBancoDados& e) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Falha ao carregar contas a receber: ") + NomeClasseExcecao(e) +
                                        QStringLiteral(": ") + e.Mensagem());
        TMensagemControl::ShowAviso(QStringLiteral("Contas a receber"),
                                    QStringLiteral("Nao foi possivel consultar as contas a receber.\nVerifique a "
                                                   "conexao e a configuracao da retaguarda e tente novamente."));
        return;
    }
    // NoUpdate places the keyboard cursor on the first row without selecting it, so no title is
    // included in the receipt until the operator marks it.
    if (tela.grdTitulos->rowCount() > 0) tela.grdTitulos->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    tela.grdTitulos->setFocus();
    tela.exec();
}

// ---- payment dialog ----

TFrmClienteContaReceberPagamento::TFrmClienteContaReceberPagamento(QWidget* dono,
                                                                   const TContextoPagamentoContaCliente& contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Receber parcelas")), FContexto(contexto) {
    setObjectName(QStringLiteral("TFrmClienteContaReceberPagamento"));
    setWindowTitle(QStringLiteral("Receber parcelas"));
    lblDescricaoTela->setText(QStringLiteral("Receber parcelas"));
    lblSubtituloVenda->setText(QStringLiteral("Confira o total e informe a forma de pagamento."));
    auto* form = new QFormLayout(Conteudo());
    edtFormaPagamento = new QComboBox(Conteudo());
    edtFormaPagamento->setObjectName(QStringLiteral("edtFormaPagamento"));
    edtFormaPagamento->setEditable(true);
    // The operator may type to search, but typed text is not added as an item. The combo therefore
    // keeps one entry per element of FFormas, which Confirmar needs.
    edtFormaPagamento->setInsertPolicy(QComboBox::NoInsert);
    edtValorTotal = new QLineEdit(Conteudo());
    edtValorTotal->setObjectName(QStringLiteral("edtValorTotal"));
    edtValorTotal->setReadOnly(true);
    edtValorPago = new QLineEdit(Conteudo());
    edtValorPago->setObjectName(QStringLiteral("edtValorPago"));
    lblTroco = new QLabel(QStringLiteral("TROCO :"), Conteudo());
    lblValorTroco = new QLabel(Conteudo());
    lblValorTroco->setObjectName(QStringLiteral("lblValorTroco"));
    form->addRow(QStringLiteral("Forma de pagamento"), edtFormaPagamento);
    form->addRow(QStringLiteral("Total a receber"), edtValorTotal);
    form->addRow(QStringLiteral("Valor recebido"), edtValorPago);
    form->addRow(lblTroco, lblValorTroco);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
    if (FContexto.Conexao)
        for (const TFormaPagamentoCheckout& f : Apresentacao::CarregarFormasPagamentoCheckout(*FContexto.Conexao,
                                                                                             FContexto.PossuiTEF)) {
            // The list and the combo are filled in the same pass, so a combo index is also an
            // index into FFormas. Without a connection both stay empty and Confirmar rejects the
            // payment.
            FFormas << TForma{f.ID, f.Descricao, f.Tipo, f.PermitirTroco == QLatin1String("S"), f.MaximoTroco};
            edtFormaPagamento->addItem(f.Descricao, f.ID);
        }
    // Adding the first item to an empty combo selects it, so the selection is removed here;
    // showEvent makes the initial choice.
    edtFormaPagamento->setCurrentIndex(-1);
    connect(edtValorPago, &QLineEdit::textChanged, this, [this] { AtualizarTroco(); });
}

void TFrmClienteContaReceberPagamento::SetValorAReceber(Currency valor) {
    // Must be set before the text of edtValorPago, whose change signal runs AtualizarTroco against
    // this amount. Both fields start equal, so the change begins at zero.
    FValorAReceber = valor;
    edtValorTotal->setText(Moeda(valor));
    edtValorPago->setText(Moeda(valor));
}

void TFrmClienteContaReceberPagamento::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // Only an empty selection is replaced, so a form chosen before the dialog is shown is kept.
    if (edtFormaPagamento->count() > 0 && edtFormaPagamento->currentIndex() < 0) edtFormaPagamento->setCurrentIndex(0);
    edtFormaPagamento->setFocus();
}

// Refreshes the change while the operator types. Text that LerMoedaTela rejects counts as zero
// instead of raising an error on each keystroke. With 100.00 to receive, typing 120.00 shows TROCO
// 20.00 and typing 80.00 shows RESTANTE 20.00; the sign is dropped because the label already tells
// the direction.
void TFrmClienteContaReceberPagamento::AtualizarTroco() {
    Currency pago;
    try {
        pago = Apresentacao::LerMoedaTela(edtValorPago->text());
    } catch (const Kestro::Exception&) {
    }
    const Currency diferenca = Comercial::ArredondarABNT(pago - FValorAReceber);
    lblTroco->setText(diferenca.IsNegative() ? QStringLiteral("RESTANTE :") : QStringLiteral("TROCO :"));
    lblValorTroco->setText(Moeda(diferenca.IsNegative() ? -diferenca : diferenca));
}

// Validates the form and fills FResultado in its last statement, so a refusal or an exception on
// the way leaves the earlier result untouched.
void TFrmClienteContaReceberPagamento::Confirmar() {
    if (edtFormaPagamento->currentText().trimmed().isEmpty())
        throw EContasReceber(QStringLiteral("Forma de pagamento não foi informada!"));
    const int i = edtFormaPagamento->currentIndex();
    // The combo is editable, so its index can still point to an item while the text says something
    // else. Requiring both to agree prevents charging a form other than the one displayed.
    if (i < 0 || i >= FFormas.size() || edtFormaPagamento->currentText() != edtFormaPagamento->itemText(i))
        throw EContasReceber(QStringLiteral("Selecione uma forma de pagamento valida."));
    const Currency pago = Apresentacao::LerMoedaTela(edtValorPago->text());
    if (pago <= Currency()) throw EContasReceber(QStringLiteral("Informe o valor recebido!"));
    // A partial payment is allowed once confirmed. Refusing raises EAbort, which btnConfirmarClick
    // swallows, so the dialog stays open with the typed amount and no error message.
    if (pago < FValorAReceber &&
        TMensagemControl::ShowConfirmacao(
            QStringLiteral("Valor pago é menor do que o valor a receber, deseja continuar mesmo assim?"), 0x100) !=
            Mensagens::mrYes)
        throw EAbort(QStringLiteral("Recebimento menor nao confirmado"));
    const TForma& f = FFormas[i];
    TCliPagtoRet r;
    r.Finalizadora = f.ID;
    // Only types 1 and 8 get a manually prepared financial origin; the others leave that field as
    // the record creates it.
    if (f.Tipo == 1 || f.Tipo == 8) {
        const Currency recebido = Comercial::ArredondarABNT(pago);
        // The received amount keeps the overpayment and the net one is capped at the debt. For
        // 100.00 due, paying 120.00 gives 120.00 and 100.00, while paying 60.00 gives 60.00 for
        // both. The form's own change permission and limit go along with them.
        const Currency liquido = Comercial::ArredondarABNT(std::min(pago, FValorAReceber));
        r.OrigemFinanceira = Caixa::TOrigemFinanceiraCaixa::PrepararManual(
            FContexto.ConsultarUFEmpresa ? FContexto.ConsultarUFEmpresa() : QString(), f.Tipo, recebido, liquido,
            f.PermitirTroco, f.MaximoTroco,
            f.Tipo == 8 && FContexto.SelecionarIntermediadorPix ? FContexto.SelecionarIntermediadorPix()
                                                                : Vendas::TIdentidadeIntermediadorPagamento{});
    }
    r.FormaPagamento = f.Descricao;
    r.ValorPago = pago;
    FResultado = r;
}

// The base handler, which accepts the dialog, is reached only when Confirmar returned normally, so
// an accepted dialog has a filled result.
void TFrmClienteContaReceberPagamento::btnConfirmarClick() {
    try {
        Confirmar();
    } catch (const EAbort&) {
        return;
    } catch (const Kestro::Exception& e) {
        TMensagemControl::ShowErro(e.Mensagem());
        return;
    }
    TFrmBasicoDialogo::btnConfirmarClick();
}

TCliPagtoRet TFrmClienteContaReceberPagamento::ShowPagamento(Currency valorAReceber, QWidget* dono,
                                                             const TContextoPagamentoContaCliente& contexto) {
    TFrmClienteContaReceberPagamento tela(dono, contexto);
    tela.SetValorAReceber(valorAReceber);
    // Any other way of closing yields an empty record. PrepararNovoRecebimento recognises a cancel
    // by Finalizadora being 0, so the default of that field must remain 0.
    if (tela.exec() != Kestro::Mensagens::mrOk) return {};
    return tela.Resultado();
}

} // namespace Kestro::PDV::Pagamentos
