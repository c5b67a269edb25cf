/*
 * Plays a script of modal windows from a timer and builds a complete cash terminal for the screens
 * to run on. On each tick the active modal window is compared with the first step; if it fits, the
 * step leaves the queue and its action runs from the event loop, where it may open the window of
 * the next step. The fixture creates the module first, then the users and the opened terminal, and
 * last the shift object and the cash facade. Those two need each other, so they are joined by
 * callbacks that read the fixture's members when called, which also lets a test change clock,
 * printer or operator midway.
 */
#include "cash/tests/TelasCaixaTeste.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "cash/ConsultasTurnoFireDAC.h"
#include "cash/PersistenciaOperacoesFireDAC.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Caixa::Teste {

namespace {

// Joins the non-empty parts with a bar, for example "Resumo do dia|Resumo enviado para
// impressao.", so tests can check the title with startsWith and the last part with endsWith.
QString TextoMensagem(QWidget* janela) {
    // Title, text, then the guidance and details the framework splits off.
    const auto texto = [janela](const char* nome) {
        const auto* l = janela->findChild<QLabel*>(QString::fromLatin1(nome));
        // A label the window does not have counts as empty and is skipped like one without text.
        return l ? l->text() : QString();
    };
    QString t = texto("lblTitulo");
    for (const char* nome : {"lblDescricao", "lblOrientacaoTitulo", "lblOrientacaoTexto"})
        if (!texto(nome).isEmpty()) t += u'|' + texto(nome);
    if (const auto* d = janela->findChild<QPlainTextEdit*>(QStringLiteral("memoDetalhes")))
        if (!d->toPlainText().isEmpty()) t += u'|' + d->toPlainText();
    return t;
}

// Wait windows share the class of the messages but expect no answer, so their type is excluded.
bool EhMensagem(QWidget* w) {
    const auto* m = qobject_cast<Mensagens::TfrmMensagemVCL*>(w);
    return m && m->Tipo() != Mensagens::tmAguardar;
}

} // namespace

TRoteiroJanelas::TRoteiroJanelas() {
    FTimer.setInterval(5);
    // The timer is a member, so the connection ends together with the object the lambda points to.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Verificar(); });
    FTimer.start();
    // Started here so that the waiting time is already valid on the first tick.
    FEspera.start();
}

TRoteiroJanelas::~TRoteiroJanelas() {
    // A step leaves the queue when its window is accepted, so what remains are steps whose window
    // never came.
    for (const TPasso& p : FPassos)
        ADD_FAILURE() << "janela esperada nao apareceu: " << p.Nome;
}

TRoteiroJanelas& TRoteiroJanelas::Mensagem(Mensagens::TModalResult Resposta) {
    FPassos.push_back({EhMensagem,
                       [this, Resposta](QWidget* w) {
                           // Here Mensagens is the list of this class, while before a :: it is the
                           // namespace. The text is taken before done(), which closes the window
                           // and makes its exec() return the answer.
                           Mensagens << TextoMensagem(w);
                           static_cast<QDialog*>(w)->done(Resposta);
                       },
                       "mensagem"});
    return *this;
}

TRoteiroJanelas& TRoteiroJanelas::Supervisor(const QString& Nome, const QString& Senha) {
    // Name and password are captured by value, because the action runs long after this call has
    // returned.
    return Quando<TFrmValidarSupervisor>([Nome, Senha](TFrmValidarSupervisor* t) {
        Escolher(t->edtUsuario, Nome);
        t->edtSenha->setText(Senha);
        t->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    });
}

TRoteiroJanelas& TRoteiroJanelas::RecusarSupervisor() {
    return Quando<TFrmValidarSupervisor>(
        [](TFrmValidarSupervisor* t) { t->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click(); });
}

// Runs on each timer tick and handles at most one window, always against the first step only, so
// the order of the steps is part of what a test checks.
void TRoteiroJanelas::Verificar() {
    QWidget* ativa = QApplication::activeModalWidget();
    // The last condition skips a window whose action is queued but has not run yet; without it the
    // next step could take the same window too early.
    if (!ativa || !ativa->isVisible() || ativa == FPendente) return;
    if (!FPassos.empty() && FPassos.front().Aceita(ativa)) {
        // Run from the event loop, not from the timer: an action that opens
        // a window of its own must not hold the next steps back.
        TPasso passo = FPassos.front();
        FPassos.pop_front();
        // The time limit counts from the last accepted step, not from the start of the script.
        FEspera.restart();
        FPendente = ativa;
        // The window may be destroyed before the queued action runs; the pointer then turns null
        // and the action is skipped.
        QPointer<QWidget> alvo(ativa);
        QTimer::singleShot(0, [this, passo, alvo] {
            // Cleared before the action, which may block in a nested window: a later step must be
            // able to take this same window again, as after a wrong password.
            FPendente = nullptr;
            if (alvo) passo.Agir(alvo);
        });
        return;
    }
    // Reached also when the first step waits for another kind of window: the message is recorded,
    // the test fails and cancelling lets the blocked code go on.
    if (EhMensagem(ativa)) {
        ADD_FAILURE() << "mensagem inesperada: " << TextoMensagem(ativa).toStdString();
        Mensagens << TextoMensagem(ativa);
        static_cast<QDialog*>(ativa)->done(Mensagens::mrCancel);
        return;
    }
    // Any other modal window gets 10 seconds without a step being accepted before it is closed.
    if (FEspera.elapsed() > 10000) {
        ADD_FAILURE() << "a janela esperada nao apareceu a tempo: "
                      << (FPassos.empty() ? "nenhuma" : FPassos.front().Nome);
        static_cast<QDialog*>(ativa)->reject();
        ativa->hide();
        // Gives the next window a full period of its own.
        FEspera.restart();
    }
}

void FixtureTelasCaixa::SetUp() {
    // Numbers then use the decimal comma the tests compare, such as 100,00 and -4,50.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Mensagens::TMensagemControl::DefinirTerminando(false);
    FAmbiente = std::make_unique<Kestro::Teste::TConexaoTeste>(ModeloEsquemaCaixa());
    // A fixed day, the same as the terminal's opening below, keeps dates on screens and reports
    // predictable.
    FAmbiente->Hoje = QDate(2026, 3, 20);
    Infraestrutura::TAmbienteConexaoPDV ambiente = FAmbiente->Ambiente();
    // FModulo is still null at this point; the callback reads it only when the screen opens. The
    // query lives until Executar returns, so the dialog can read from it the whole time.
    ambiente.TelaValidarSupervisor = [this](BancoDados::TConexao& conexao, Comercial::IOperadorComercial& supervisor) {
        Infraestrutura::TConsulta lista(conexao);
        FModulo->AbrirSupervisoresAtivos(lista);
        return TFrmValidarSupervisor::Executar(
            nullptr, lista,
            [this](int id, const QString& senha) { return FModulo->ConferirSenhaSupervisor(id, senha); }, supervisor);
    };
    FAmbiente->Modulo = std::make_unique<Infraestrutura::TDtmConexao>(*FAmbiente->Config, ambiente);
    FModulo = FAmbiente->Modulo.get();
    FModulo->Inicializar({});
    // A fatal failure here skips the rest of the setup and the test body, but TearDown still runs.
    ASSERT_FALSE(FModulo->InicializacaoInterrompida()) << FAmbiente->Erros.join(u';').toStdString();
    // A connection apart from the module's, used by Sql and Valor to prepare and check data.
    FLeitura = std::make_unique<BancoDados::TConexao>(FAmbiente->Banco.Conectar());
    // The password is written in its stored form, because the module's own check reads it from
    // this table.
    Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values "
                       "(2, 'ANA SUPERVISORA', '%1', 'S', 'S')")
            .arg(Kestro::FormaArmazenadaSenha(QStringLiteral("Abc123"))));
    Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values "
                       "(5, 'BETO INATIVO', '%1', 'S', 'N')")
            .arg(Kestro::FormaArmazenadaSenha(QStringLiteral("x"))));
    Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values "
                       "(7, 'JOAO OPERADOR', '%1', 'O', 'S')")
            .arg(Kestro::FormaArmazenadaSenha(QStringLiteral("1234"))));
    TOpcoesTerminalCaixa opcoes;
    opcoes.Terminal = Terminal;
    opcoes.Operador = 7;
    opcoes.Abertura = QDateTime(QDate(2026, 3, 20), QTime(8, 0));
    // Virtual, and called from SetUp instead of a constructor, so a derived fixture's choice takes
    // effect.
    opcoes.AbrirDia = AbrirDiaNaPreparacao();
    (void)PrepararTerminalCaixa(FAmbiente->Banco.Parametros(), opcoes);
    // One hour after the opening at 8:00, so movements come later than the day's start. The
    // callbacks read this member on each call, and a test can move the clock.
    FAgora = QDateTime(QDate(2026, 3, 20), QTime(9, 0));
    Bancada = std::make_unique<TBancadaImpressora>();

    const BancoDados::TParametrosConexao banco = FAmbiente->Banco.Parametros();
    // Created before Caixa gets its dependencies further down; that works because the callbacks
    // only use Caixa when called.
    Turno = std::make_unique<TTurno>(
        TDependenciasOperacoesTurno{CriarConsultasTurno([this] { return FModulo->CriarConsultaLocal(); },
                                                        [this](int id) { return FModulo->GetNomeUsuario(id); },
                                                        [] { return Terminal; }, [this] { return FAgora; }),
                                    [this] { return Caixa.EstadoDia().Aberto; },
                                    [this](int s, int o, Currency f, const QString& k, bool avisos) {
                                        return Caixa.AbrirTurno(s, o, f, k, avisos);
                                    },
                                    [this](int o) { AssinarOperador(o); }});
    TDependenciasOperacoesCaixa d;
    d.LerTerminal = [] { return Terminal; };
    d.Operador = [this] { return FModulo->Operador()->Codigo(); };
    d.Supervisor = [this] { return FModulo->Supervisor()->Codigo(); };
    // The other half of the link: the facade asks the shift object, which in turn opens shifts
    // through the facade.
    d.TurnoAberto = [this] { return Turno->TurnoAberto(); };
    // A fixed width keeps the report lines that tests compare byte by byte stable.
    d.LerColunasImpressao = [] { return 48; };
    d.ControlaTurno = [this] { return Turno->GetControlaTurno(); };
    d.CorteParcial = [] { return false; };
    d.ImpressoraCortaPapel = [] { return false; };
    d.Finalizadora = [this](const QString& nome) { return FModulo->GetIDFinalizadora(nome); };
    d.AtualizarOperador = [this](int o) { AssinarOperador(o); };
    d.RecarregarMovimentos = [this] { FModulo->RecarregarMovimentoCaixa(); };
    d.RecuperarVenda = [this](const QString& id) { return Servico->Recuperar(id); };
    d.CriarImpressora = [this](int vias, bool tags) -> std::shared_ptr<IImpressoraOperacoesCaixa> {
        // Chosen for each new printer, so a test can switch to a failing one and back between two
        // prints.
        return std::make_shared<TImpressoraCaixaKac>(Impressora ? Impressora : Bancada->Impressora, vias, tags);
    };
    // The connection parameters are captured by value since they are local to SetUp, and
    // connections are opened from them later.
    d.CriarPersistencia = [this, banco] {
        return CriarPersistenciaOperacoesCaixa([banco] { return BancoDados::TConexao(banco); },
                                               [this] { return FAgora; });
    };
    d.LerEstacao = [] { return QStringLiteral("CAIXA-07"); };
    d.GravarLog = [this](const QString& t) { Logs << t; };
    // Shows a real message window, so a test that triggers a warning needs a Mensagem step for it.
    d.ExibirAviso = [](const QString& titulo, const QString& texto) {
        Mensagens::TMensagemControl::ShowAviso(titulo, texto);
    };
    Caixa = TMovimentacoesCaixaPDV(d);
    Autorizacao = CriarAutorizacaoFechamentoCaixa(*FModulo);
    // Comes last because the name is looked up through the module among the users inserted above.
    AssinarOperador(7);
}

void FixtureTelasCaixa::TearDown() {
    // The shift object calls into the module, which FAmbiente owns, so it goes first and the
    // environment last.
    Turno.reset();
    FLeitura.reset();
    FAmbiente.reset();
}

// Sets code and name together so they never disagree; the shift and the facade also call it when
// they change the operator.
void FixtureTelasCaixa::AssinarOperador(int codigo) {
    FModulo->Operador()->SetCodigo(codigo);
    FModulo->Operador()->SetNome(FModulo->GetNomeUsuario(codigo));
}

void FixtureTelasCaixa::Sql(const QString& sql, BancoDados::TListaParametros parametros) const {
    BancoDados::TTransacao tx = FLeitura->IniciarTransacao();
    tx.Executar(sql, parametros);
    // Confirmed at once, so the other connections can see the prepared data.
    tx.Confirmar();
}

BancoDados::TValor FixtureTelasCaixa::Valor(const QString& sql, BancoDados::TListaParametros parametros) const {
    // Opened for reading and never confirmed, as there is nothing to write.
    BancoDados::TTransacao tx = FLeitura->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql, parametros);
}

QByteArray FixtureTelasCaixa::Impresso() {
    const QByteArray b = Bancada->Recebido();
    // Clearing after the read makes each call return only new output; tests also call it just to
    // discard earlier receipts.
    Bancada->Periferico.LimparRecebido();
    return b;
}

void Escolher(QComboBox* caixa, const QString& texto) {
    // Needs the exact text, case included; when it is not found the index is -1, which fails the
    // test and clears the selection.
    const int i = caixa->findText(texto);
    EXPECT_GE(i, 0) << texto.toStdString();
    caixa->setCurrentIndex(i);
}

} // namespace Kestro::PDV::Caixa::Teste
