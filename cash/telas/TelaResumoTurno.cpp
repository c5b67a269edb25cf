/*
 * Shows a shift's report and prints it, and lists the shifts of a period to pick one from. In the
 * preview, CarregarResumo must run before anything is printed: it settles the shift number, keeps
 * the shift's data and fills the list box, and the printed text is rebuilt from that list. The
 * query dialog knows nothing of the preview; it reads the shift number from the selected row and
 * hands it to one of two callbacks given by its creator.
 */
#include "cash/telas/TelaResumoTurno.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cash/FechamentoTurno.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Caixa {

using Mensagens::TMensagemControl;

// Only builds the window. The shift is not read until CarregarResumo, which the two static entry
// points call before showing or printing.
TFrmTurnoPreview::TFrmTurnoPreview(QWidget* Dono, const TContextoResumoTurno& Contexto, int Turno)
    : TFrmBasicoDialogo(Dono, QStringLiteral("Resumo do turno"), QStringLiteral("frmTurnoPreview")),
      FContexto(Contexto), FTurnoID(Turno) {
    lblDescricaoTela->setText(QStringLiteral("Resumo do turno"));
    lblSubtituloVenda->setText(QStringLiteral("Confira os movimentos e o total do turno."));
    lblSubtituloVenda->show();
    auto* l = new QVBoxLayout(Conteudo());
    FResumo = new QLabel(Conteudo());
    FResumo->setObjectName(QStringLiteral("FResumo"));
    ListBox1 = new QListWidget(Conteudo());
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->addWidget(FResumo);
    l->addWidget(ListBox1, 1);
    btnConfirmar->setText(QStringLiteral("Imprimir"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    resize(520, 640);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmTurnoPreview::CarregarResumo() {
    // The number found is kept, so a later load or print stays on this shift even if another one
    // is opened meanwhile.
    if (FTurnoID == 0) FTurnoID = FContexto.TurnoAberto();
    if (FTurnoID == 0) throw Kestro::Exception(QStringLiteral("Não existe Turno de Caixa em aberto!"));
    ListBox1->clear();
    FTurno = FContexto.LerTurno(FTurnoID);
    // A valid closing time is what marks a shift as closed: shift 12 without one reads "Turno 12 ·
    // Aberto".
    FResumo->setText(QStringLiteral("   Turno %1 · %2")
                         .arg(FTurnoID)
                         .arg(FTurno.DT_Fechamento.isValid() ? QStringLiteral("Fechado") : QStringLiteral("Aberto")));
    const Mensagens::TIdEspera espera =
        TMensagemControl::IniciarEspera(QStringLiteral("Aguarde, obtendo os dados do turno..."), 0, 0, false);
    try {
        // The lines are collected first and added in one go. If the report fails halfway, the list
        // stays empty, as cleared above, and does not show part of a report.
        QStringList linhas;
        MontarRelatorioResumoTurno(FTurno, FContexto.Relatorio, linhas);
        ListBox1->addItems(linhas);
    } catch (...) {
        TMensagemControl::ConcluirEspera(espera);
        throw;
    }
    TMensagemControl::ConcluirEspera(espera);
}

// Each line gets its own ending, the last one included: "A" and "B" give "A\r\nB\r\n". An empty
// list gives an empty text.
QString TFrmTurnoPreview::TextoRelatorio() const {
    QString t;
    for (int i = 0; i < ListBox1->count(); ++i)
        t += ListBox1->item(i)->text() + QStringLiteral("\r\n");
    return t;
}

void TFrmTurnoPreview::Imprimir() {
    // Open or closed is judged by the data of the last CarregarResumo, not by a new read.
    const bool fechado = FTurno.DT_Fechamento.isValid();
    const int turno = FTurnoID;
    // The three steps are recovering the closing, printing, and recording the result;
    // ImprimirRegistrandoResultado gets them with the closed flag and runs them. The lambdas
    // capture locals by reference, so they must not be kept beyond this call.
    ImprimirRegistrandoResultado(
        fechado, [&] { FContexto.RecuperarFechamento(turno); }, [&] { FContexto.ImprimirRelatorio(TextoRelatorio()); },
        [&](bool sucesso, const QString& erro) { FContexto.MarcarRelatorio(turno, sucesso, erro); });
}

// Failures end in a message here because the window stays in use. ImprimirTurno calls Imprimir
// directly and leaves the error to its caller.
void TFrmTurnoPreview::btnConfirmarClick() {
    try {
        Imprimir();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

void TFrmTurnoPreview::ExibirTurno(const TContextoResumoTurno& Contexto, int Turno, QWidget* Dono) {
    TFrmTurnoPreview tela(Dono, Contexto, Turno);
    tela.CarregarResumo();
    tela.exec();
}

void TFrmTurnoPreview::ImprimirTurno(const TContextoResumoTurno& Contexto, int Turno) {
    // The window is built though never shown, because the report text is taken from its list box.
    // A QApplication must therefore exist even for a plain print.
    TFrmTurnoPreview tela(nullptr, Contexto, Turno);
    tela.CarregarResumo();
    tela.Imprimir();
}

// ---- query ------------------------------------------------------------------

TFrmTurnoConsulta::TFrmTurnoConsulta(QWidget* Dono, BancoDados::TConexao& Conexao, TAcaoTurno ExibirTurno,
                                     TAcaoTurno ImprimirTurno, const QDate& Hoje)
    : TFrmBasicoDialogo(Dono, QStringLiteral("Consulta de turnos"), QStringLiteral("frmTurnoConsulta")),
      FConexao(Conexao), FExibirTurno(std::move(ExibirTurno)), FImprimirTurno(std::move(ImprimirTurno)) {
    lblDescricaoTela->setText(QStringLiteral("Consulta de turnos"));
    lblSubtituloVenda->setText(QStringLiteral("Consulte os turnos pelo período de abertura."));
    lblSubtituloVenda->show();
    auto* l = new QVBoxLayout(Conteudo());
    auto* periodo = new QGroupBox(QStringLiteral("Período de abertura"), Conteudo());
    auto* p = new QHBoxLayout(periodo);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. On a Wednesday the shift is 1 - 3 = -2
    // days, on a Sunday 1 - 7 = -6, both landing on the Monday of that week.
    const QDate segunda = Hoje.addDays(1 - Hoje.dayOfWeek());
    edtDataInicial = new QDateEdit(segunda, periodo);
    edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
    edtDataFinal = new QDateEdit(segunda.addDays(6), periodo);
    edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
    btnProcessar = new QPushButton(QStringLiteral("Processar"), periodo);
    btnProcessar->setObjectName(QStringLiteral("btnProcessar"));
    // Keeps Enter for the dialog's own default button instead of this one when it has the focus.
    btnProcessar->setAutoDefault(false);
    p->addWidget(edtDataInicial);
    p->addWidget(edtDataFinal);
    p->addWidget(btnProcessar);
    l->addWidget(periodo);
    dbGridTurnos = new QTableWidget(0, 4, Conteudo());
    dbGridTurnos->setObjectName(QStringLiteral("dbGridTurnos"));
    dbGridTurnos->setHorizontalHeaderLabels({QStringLiteral("Turno"), QStringLiteral("Abertura"),
                                             QStringLiteral("Fechamento"), QStringLiteral("Operador")});
    dbGridTurnos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbGridTurnos->setSelectionMode(QAbstractItemView::SingleSelection);
    dbGridTurnos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbGridTurnos->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(dbGridTurnos, 1);
    btnImprimir = new QPushButton(QStringLiteral("Imprimir [F11]"), pnlBotton);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setAutoDefault(false);
    // The bottom panel must have a QHBoxLayout, as the cast does not check it.
    static_cast<QHBoxLayout*>(pnlBotton->layout())->insertWidget(1, btnImprimir);
    btnConfirmar->setText(QStringLiteral("Visualizar"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    connect(btnProcessar, &QPushButton::clicked, this, [this] { Processar(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { Executar(FImprimirTurno); });
    resize(720, 480);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
    // Fills the grid for the starting week. Changing a date later does not read again until
    // btnProcessar is pressed.
    Processar();
}

void TFrmTurnoConsulta::Processar() {
    // Declared before the result set, so it is destroyed after it and stays alive while the rows
    // are read.
    BancoDados::TTransacao tx = FConexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    // The period is half-open, so the whole last day counts: with a final date of the 10th, the
    // limit is the 11th at 00:00, which takes in 23:59:59 of the 10th and leaves out midnight of
    // the 11th. The left joins keep shifts whose user is not found, such as an open shift with no
    // closing user.
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("select T.ID, T.DTHR_ABERTURA, T.DTHR_FECHAMENTO, S.NOME as SUPERVISOR_ABERTURA, "
                                    "O.NOME as OPERADOROR_ABERTURA, SF.NOME as SUPERVISOR_FECHAMENTO, OF_.NOME as "
                                    "OPERADOROR_FECHAMENTO from TB_CAIXA_TURNO T "
                                    "left join TB_USUARIO S on S.ID_USUARIO = T.ID_SUPERVISOR "
                                    "left join TB_USUARIO O on O.ID_USUARIO = T.ID_OPERADOR "
                                    "left join TB_USUARIO SF on SF.ID_USUARIO = T.ID_SUPERVISOR_FECH "
                                    "left join TB_USUARIO OF_ on OF_.ID_USUARIO = T.ID_OPERADOR_FECH "
                                    "where T.DTHR_ABERTURA >= :I and T.DTHR_ABERTURA < :F order by T.DTHR_ABERTURA"),
                     {{"I", QDateTime(edtDataInicial->date(), QTime(0, 0))},
                      {"F", QDateTime(edtDataFinal->date().addDays(1), QTime(0, 0))}});
    // Cleared only after the query succeeded; if it throws, the previous rows stay on screen.
    dbGridTurnos->setRowCount(0);
    // A null time becomes an empty cell, which is how a shift still open appears in the closing
    // column.
    const auto momento = [](const QDateTime& m) {
        return m.isValid() ? m.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    };
    while (r.Proximo()) {
        const int linha = dbGridTurnos->rowCount();
        dbGridTurnos->insertRow(linha);
        // Executar reads the shift number back from the text of this column, so it must stay first
        // and hold the plain number.
        dbGridTurnos->setItem(linha, 0, new QTableWidgetItem(QString::number(r.Inteiro("ID"))));
        dbGridTurnos->setItem(linha, 1, new QTableWidgetItem(momento(r.DataHora("DTHR_ABERTURA"))));
        dbGridTurnos->setItem(linha, 2, new QTableWidgetItem(momento(r.DataHora("DTHR_FECHAMENTO"))));
        // The alias is spelled as in the query and must change in both places together.
        dbGridTurnos->setItem(linha, 3, new QTableWidgetItem(r.Texto("OPERADOROR_ABERTURA")));
    }
}

// Runs one of the two actions on the selected shift. A missing selection and a failure inside the
// action both end in the same error box, so the dialog stays open for another try.
void TFrmTurnoConsulta::Executar(const TAcaoTurno& Acao) {
    try {
        const QList<QTableWidgetItem*> selecao = dbGridTurnos->selectedItems();
        if (selecao.isEmpty()) throw Kestro::Exception(QStringLiteral("Por favor, selecione o Turno!"));
        // With whole-row selection the list holds the cells of a single row, so the first one is
        // enough to find it.
        Acao(dbGridTurnos->item(selecao.first()->row(), 0)->text().toInt());
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

void TFrmTurnoConsulta::btnConfirmarClick() { Executar(FExibirTurno); }

bool TFrmTurnoConsulta::FormKeyDown(QKeyEvent* e) {
    // Does the same as btnImprimir. Returning true marks the key as handled; other keys go on to
    // the base dialog.
    if (e->key() == Qt::Key_F11) {
        Executar(FImprimirTurno);
        return true;
    }
    return TFrmBasicoDialogo::FormKeyDown(e);
}

void TFrmTurnoConsulta::ExibirConsultarTurnos(BancoDados::TConexao& Conexao, TAcaoTurno ExibirTurno,
                                              TAcaoTurno ImprimirTurno, QWidget* Dono) {
    TFrmTurnoConsulta tela(Dono, Conexao, std::move(ExibirTurno), std::move(ImprimirTurno));
    tela.exec();
}

} // namespace Kestro::PDV::Caixa
