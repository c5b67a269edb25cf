/*
 * Three cash dialogs (withdrawal, supply, opening) collect and check input, while the callbacks
 * handed to them do the recording, so nothing here touches storage itself. Each confirmation runs
 * the same path: refuse a nested call, validate, ask for authorization, record inside a try block,
 * show success, and only then let the base dialog finish. Each dialog draws one operation key in
 * its constructor and passes it with each attempt, so a retry after a failure carries the same
 * key. The free functions at the end order an operator's entry and exit and hand failures to a
 * reporting callback.
 */
#include "checkout/acoes/TelasCaixaCheckout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "checkout/FormatacaoTela.h"
#include "foundation/core/Identificador.h"
#include "foundation/messages/Control.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Apresentacao {

using Mensagens::TMensagemControl;

// For labels and messages only: cells and entries, whose text LerValor reads back, are filled by
// FormatarMoedaTela without the prefix.
QString TextoMoedaCaixa(Currency valor) { return QStringLiteral("R$ ") + FormatarMoedaTela(valor, QLocale()); }

namespace {

// Typed money: "1.234,56", "12,5" or "12.50"; empty is zero.
std::optional<Currency> LerValor(const QString& texto) {
    QString t = texto.trimmed();
    if (t.isEmpty()) return Currency();
    // A comma marks the Brazilian form, so dots are thousands separators and go first: "1.234,56"
    // becomes "1234,56", then "1234.56". Swapping the two steps would delete the new decimal point
    // as well. Without a comma the dot stays as the decimal mark, as in "12.50".
    if (t.contains(u',')) t = t.remove(u'.').replace(u',', u'.');
    // Callers test the optional for text that does not parse, which keeps it apart from the zero
    // of an empty field.
    return Currency::FromString(t);
}

// Both buttons off while a confirmation runs; on again whatever happens.
struct TProcessando {
    bool& Flag;
    QPushButton* A;
    QPushButton* B;
    TProcessando(bool& f, QPushButton* a, QPushButton* b) : Flag(f), A(a), B(b) {
        Flag = true;
        A->setEnabled(false);
        B->setEnabled(false);
    }
    // Runs on each way out of a confirmation, early returns and exceptions included. It touches
    // the buttons after the base class's btnConfirmarClick has returned, so the dialog must still
    // exist then.
    ~TProcessando() {
        Flag = false;
        A->setEnabled(true);
        B->setEnabled(true);
    }
};

} // namespace

// The balances are read once, here, and lerSaldos is not kept: the limits checked later are those
// from when the dialog opened. FSaldos and FRetiradas run parallel, one entry per grid row, and
// the row number indexes both.
TFrmCaixaSangria::TFrmCaixaSangria(QWidget* dono, std::function<QList<Caixa::TSaldoFinalizadoraSangria>()> lerSaldos,
                                   std::function<bool()> autorizar,
                                   std::function<Caixa::TPedidoOperacaoCaixa(const QString&)> novoPedido,
                                   std::function<void(const Caixa::TPedidoOperacaoCaixa&)> registrarSangria)
    : TFrmBasicoDialogo(dono, QStringLiteral("Sangria de caixa")), FChaveOperacao(NovoIdentificador()),
      FAutorizar(std::move(autorizar)), FNovoPedido(std::move(novoPedido)),
      FRegistrarSangria(std::move(registrarSangria)) {
    setWindowTitle(QStringLiteral("Sangria de caixa"));
    lblDescricaoTela->setText(QStringLiteral("Sangria de caixa"));
    lblSubtituloVenda->setText(QStringLiteral("Informe o valor a retirar em cada finalizadora."));
    btnConfirmar->setText(QStringLiteral("Confirmar retirada"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* v = new QVBoxLayout(Conteudo());
    grdSangria = new QTableWidget(Conteudo());
    grdSangria->setObjectName(QStringLiteral("grdSangria"));
    grdSangria->setColumnCount(5);
    grdSangria->setHorizontalHeaderLabels({QStringLiteral("Finalizadora"), QStringLiteral("Valor entradas"),
                                           QStringLiteral("Valor saídas"), QStringLiteral("Valor disponível"),
                                           QStringLiteral("Valor da retirada")});
    grdSangria->verticalHeader()->hide();
    v->addWidget(grdSangria);
    lblValorCaixa = new QLabel(Conteudo());
    lblValorRetirada = new QLabel(Conteudo());
    v->addWidget(lblValorCaixa);
    v->addWidget(lblValorRetirada);
    FSaldos = lerSaldos ? lerSaldos() : QList<Caixa::TSaldoFinalizadoraSangria>();
    FPreenchendo = true;
    grdSangria->setRowCount(int(FSaldos.size()));
    for (int i = 0; i < FSaldos.size(); ++i) {
        const auto& s = FSaldos[i];
        const QStringList textos{s.Descricao, FormatarMoedaTela(s.Entradas, QLocale()),
                                 FormatarMoedaTela(s.Saidas, QLocale()), FormatarMoedaTela(s.Disponivel, QLocale()),
                                 FormatarMoedaTela(Currency(), QLocale())};
        for (int j = 0; j < textos.size(); ++j) {
            auto* item = new QTableWidgetItem(textos[j]);
            // Only column 4, the withdrawal, can be edited; the others show the balances read
            // above.
            if (j != 4) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grdSangria->setItem(i, j, item);
        }
        FRetiradas.append(Currency());
    }
    FPreenchendo = false;
    if (!FSaldos.isEmpty()) grdSangria->setCurrentCell(0, 4);
    // The result can be ignored because DefinirRetirada itself puts the old value back in a
    // refused cell. The flag filters out the changes made by code, which emit the same signal as
    // typing.
    connect(grdSangria, &QTableWidget::cellChanged, this, [this](int linha, int coluna) {
        if (!FPreenchendo && coluna == 4) DefinirRetirada(linha, grdSangria->item(linha, 4)->text());
    });
    AtualizarTotais();
    // Every column whole: the payment form's name takes what the values leave.
    QHeaderView* cabecalho = grdSangria->horizontalHeader();
    // This call sets the mode of all columns, so the stretch for column 0 has to come after it or
    // would be overwritten.
    cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
    cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
    grdSangria->setWordWrap(false);
    resize(720, 400);
    AjustarJanelaAreaTrabalho(this);
}

// Takes the typed text of one row and returns whether it was accepted. FRetiradas changes only on
// acceptance, so it holds valid amounts between zero and the row's available balance. With 100,00
// available, "100" is accepted and "100,01" refused. Zero and empty text are accepted too, which
// is how a row is cleared.
bool TFrmCaixaSangria::DefinirRetirada(int linha, const QString& texto) {
    if (linha < 0 || linha >= FSaldos.size()) return false;
    const auto valor = LerValor(texto);
    // Rewrites the cell from the last accepted amount. The flag is up around setText because the
    // change would otherwise come back through cellChanged into this method.
    const auto restaurar = [&] {
        FPreenchendo = true;
        grdSangria->item(linha, 4)->setText(FormatarMoedaTela(FRetiradas[linha], QLocale()));
        FPreenchendo = false;
        grdSangria->setCurrentCell(linha, 4);
    };
    if (!valor || valor->IsNegative()) {
        // Restored before the message opens, so the grid already shows the amount that still
        // counts while the operator reads it.
        restaurar();
        TMensagemControl::ShowErro(QStringLiteral("Informe um valor de retirada maior que zero para registrar a sangria."));
        return false;
    }
    if (*valor > FSaldos[linha].Disponivel) {
        restaurar();
        TMensagemControl::ShowErro(QStringLiteral("A retirada de %1 em %2 ultrapassa o saldo de %3. Reduza o valor da "
                                                  "sangria ou confira o saldo do caixa.")
                                       .arg(TextoMoedaCaixa(*valor), FSaldos[linha].Descricao,
                                            TextoMoedaCaixa(FSaldos[linha].Disponivel)));
        return false;
    }
    FRetiradas[linha] = *valor;
    FPreenchendo = true;
    // Normalizes what was typed, so "12.5" ends up in the same money format as the other cells.
    grdSangria->item(linha, 4)->setText(FormatarMoedaTela(*valor, QLocale()));
    FPreenchendo = false;
    AtualizarTotais();
    return true;
}

// Sums both lists over the same index. With balances of 100,00 and 50,00 and withdrawals of 30,00
// and 0,00, the labels show 150,00 and 30,00; the cash total is not reduced by the withdrawal.
void TFrmCaixaSangria::AtualizarTotais() {
    Currency caixa, retirada;
    for (int i = 0; i < FSaldos.size(); ++i) {
        caixa += FSaldos[i].Disponivel;
        retirada += FRetiradas[i];
    }
    lblValorCaixa->setText(QStringLiteral("Valor em caixa: ") + TextoMoedaCaixa(caixa));
    lblValorRetirada->setText(QStringLiteral("Valor da retirada: ") + TextoMoedaCaixa(retirada));
}

void TFrmCaixaSangria::btnConfirmarClick() {
    // Must come before the guard: a nested call that built its own guard would, on leaving, clear
    // the flag and enable the buttons while the first call is still running.
    if (FProcessando) return;
    TProcessando guarda(FProcessando, btnConfirmar, btnCancelar);
    Currency total;
    for (Currency r : FRetiradas) total += r;
    // No single amount is negative, so this is true only when every row is zero.
    if (total <= Currency()) {
        TMensagemControl::ShowErro(QStringLiteral("Informe um valor de retirada maior que zero."));
        return;
    }
    // A missing authorization callback counts as a refusal. Either way the dialog stays open with
    // its amounts and no message from here.
    if (!FAutorizar || !FAutorizar()) return;
    try {
        // Built inside the try block so that a failure in preparing the request is shown like one
        // in recording it.
        Caixa::TPedidoOperacaoCaixa pedido = FNovoPedido(FChaveOperacao);
        // Every row goes into the request, those with a zero withdrawal included, together with
        // the balance it was checked against.
        for (int i = 0; i < FSaldos.size(); ++i)
            pedido.AdicionarRetirada(FSaldos[i].Finalizadora, FSaldos[i].Descricao, FRetiradas[i], FSaldos[i].Disponivel);
        FRegistrarSangria(pedido);
    } catch (const EAbort&) {
        // An abort ends the attempt without a message; the dialog stays open and can be confirmed
        // again.
        return;
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Erro na sangria de caixa:<br><br>%1").arg(e.Mensagem()));
        return;
    }
    TMensagemControl::ShowInformacao(QStringLiteral("Sangria"), QStringLiteral("Sangria de caixa gravada com sucesso."));
    // Reached only after recording succeeded; the failure paths above return first, which keeps
    // the dialog open.
    TFrmBasicoDialogo::btnConfirmarClick();
}

TFrmCaixaSuprimento::TFrmCaixaSuprimento(QWidget* dono, std::function<bool()> autorizar,
                                         std::function<void(Currency, const QString&)> registrarSuprimento)
    : TFrmBasicoDialogo(dono, QStringLiteral("Suprimento de caixa")), FChaveOperacao(NovoIdentificador()),
      FAutorizar(std::move(autorizar)), FRegistrarSuprimento(std::move(registrarSuprimento)) {
    setWindowTitle(QStringLiteral("Suprimento de caixa"));
    lblDescricaoTela->setText(QStringLiteral("Suprimento de caixa"));
    lblSubtituloVenda->setText(QStringLiteral("Registre uma entrada de dinheiro no caixa."));
    btnConfirmar->setText(QStringLiteral("Confirmar entrada"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* f = new QFormLayout(Conteudo());
    edtValor = new QLineEdit(FormatarMoedaTela(Currency(), QLocale()), Conteudo());
    edtValor->setObjectName(QStringLiteral("edtValor"));
    f->addRow(QStringLiteral("Valor do suprimento"), edtValor);
    AjustarJanelaAreaTrabalho(this);
}

void TFrmCaixaSuprimento::btnConfirmarClick() {
    if (FProcessando) return;
    TProcessando guarda(FProcessando, btnConfirmar, btnCancelar);
    const auto valor = LerValor(edtValor->text());
    // Zero is refused here, and so is an empty field, since LerValor reads it as zero.
    if (!valor || *valor <= Currency()) {
        edtValor->setFocus();
        TMensagemControl::ShowErro(QStringLiteral("Digite um valor de suprimento maior que zero."));
        return;
    }
    if (!FAutorizar || !FAutorizar()) return;
    try {
        FRegistrarSuprimento(*valor, FChaveOperacao);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Erro no suprimento de caixa:<br><br>%1").arg(e.Mensagem()));
        return;
    }
    TMensagemControl::ShowInformacao(QStringLiteral("Suprimento"), QStringLiteral("Suprimento de caixa gravado com sucesso."));
    TFrmBasicoDialogo::btnConfirmarClick();
}

TFrmDiaAbertura::TFrmDiaAbertura(QWidget* dono, TContextoAberturaDia contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Abertura do caixa")), FContexto(std::move(contexto)),
      FChaveAbertura(NovoIdentificador()) {
    // Asked here only for the wording; btnConfirmarClick asks again before deciding what to open.
    const bool turno = FContexto.ControlaTurno && FContexto.ControlaTurno();
    const QString titulo = turno ? QStringLiteral("Abertura do turno") : QStringLiteral("Abertura do caixa");
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);
    lblSubtituloVenda->setText(turno ? QStringLiteral("Identifique o operador e informe o fundo do turno.")
                                     : QStringLiteral("Identifique o operador e informe o fundo inicial."));
    btnConfirmar->setText(turno ? QStringLiteral("Abrir turno") : QStringLiteral("Abrir caixa"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* f = new QFormLayout(Conteudo());
    edtFundo = new QLineEdit(FormatarMoedaTela(Currency(), QLocale()), Conteudo());
    edtFundo->setObjectName(QStringLiteral("edtFundo"));
    edtFundo->setToolTip(QStringLiteral("Informe o valor inicial de troco. Use R$ 0,00 se não houver fundo."));
    cbxOperador = new QComboBox(Conteudo());
    cbxOperador->setObjectName(QStringLiteral("cbxOperador"));
    // The blank first entry is the one selected at the start, so no operator is preselected and
    // the confirmation refuses until one is picked.
    cbxOperador->addItem(QString(), 0);
    if (FContexto.AbrirOperadores)
        for (const TOperadorAbertura& o : FContexto.AbrirOperadores()) cbxOperador->addItem(o.Nome, o.ID);
    f->addRow(QStringLiteral("Fundo de caixa"), edtFundo);
    f->addRow(QStringLiteral("Operador"), cbxOperador);
    AjustarJanelaAreaTrabalho(this);
}

void TFrmDiaAbertura::btnConfirmarClick() {
    if (FProcessando) return;
    TProcessando guarda(FProcessando, btnConfirmar, btnCancelar);
    if (cbxOperador->currentText().trimmed().isEmpty()) {
        cbxOperador->setFocus();
        TMensagemControl::ShowErro(QStringLiteral("Operador nao informado."));
        return;
    }
    const auto fundo = LerValor(edtFundo->text());
    // Unlike a supply, an opening may be zero: an empty field or "0,00" means there is no change
    // fund.
    if (!fundo || fundo->IsNegative()) {
        edtFundo->setFocus();
        TMensagemControl::ShowErro(QStringLiteral("Informe um fundo de caixa valido."));
        return;
    }
    const int operador = cbxOperador->currentData().toInt();
    // The question comes before the authorization, so nobody is asked to authorize an opening the
    // operator then gives up.
    if (TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja efetuar a abertura do caixa com fundo de R$ ") +
                                          FormatarMoedaTela(*fundo, QLocale()) + u'?') != Mensagens::mrYes)
        return;
    if (!FContexto.Autorizar || !FContexto.Autorizar()) return;
    try {
        const bool turno = FContexto.ControlaTurno && FContexto.ControlaTurno();
        // Both states are read at each attempt, not kept from the constructor. If the day opens
        // but the shift fails, the next try opens only the shift, provided DiaAberto then answers
        // yes.
        const bool diaAberto = FContexto.DiaAberto && FContexto.DiaAberto();
        // Without shift control only AbrirDia runs, whatever DiaAberto says. With it, a closed day
        // gets AbrirDia and then AbrirTurno, and an open day only AbrirTurno. When both run they
        // receive the same operator, fund and key.
        if (!diaAberto || !turno) FContexto.AbrirDia(operador, *fundo, FChaveAbertura);
        if (turno) FContexto.AbrirTurno(operador, *fundo, FChaveAbertura);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Erro na abertura do caixa:<br><br>%1").arg(e.Mensagem()));
        return;
    }
    TMensagemControl::ShowInformacao(QStringLiteral("Abertura"), QStringLiteral("Abertura do caixa confirmada."));
    TFrmBasicoDialogo::btnConfirmarClick();
}

// The second step runs only if the first did not throw. An Exception from either is reported and
// goes no further, so the caller does not learn of it from here.
void ExecutarSessaoOperador(const std::function<void()>& primeiro, const std::function<void()>& segundo,
                            const std::function<void(const QString&)>& reportar) {
    try {
        primeiro();
        segundo();
    } catch (const Exception& e) {
        reportar(e.Mensagem());
    }
}

void EntrarOperador(bool validacaoConfirmada, const std::function<void()>& registrarEntrada,
                    const std::function<void()>& definirOperador, const std::function<void(const QString&)>& reportar) {
    // An unconfirmed validation does nothing and reports nothing. Otherwise the operator is set
    // only once the entry has been recorded.
    if (validacaoConfirmada) ExecutarSessaoOperador(registrarEntrada, definirOperador, reportar);
}

// Returns false only when the shift had to be closed and was not. True means the exit was
// attempted: a failure in recording it goes to reportar and does not change the result.
bool SairOperador(const std::function<bool()>& vendaAberta, const std::function<bool()>& controlaTurno,
                  const std::function<bool()>& fecharTurno, const std::function<void(const QString&)>& reportar,
                  const std::function<void()>& registrarSaida, const std::function<void()>& limparOperador) {
    // Thrown outside ExecutarSessaoOperador, so this conflict reaches the caller instead of
    // reportar. A missing vendaAberta counts as no open sale.
    if (vendaAberta && vendaAberta())
        throw Vendas::EConflitoVenda(QStringLiteral("Conclua ou cancele a venda antes da saida do operador"));
    // Under shift control a missing fecharTurno counts as a shift not closed. Returning here
    // leaves the exit unrecorded and the operator in place.
    if (controlaTurno && controlaTurno() && !(fecharTurno && fecharTurno())) return false;
    // The operator is cleared after the exit is recorded, so a failed recording leaves the
    // operator set.
    ExecutarSessaoOperador(registrarSaida, limparOperador, reportar);
    return true;
}

} // namespace Kestro::PDV::Apresentacao
