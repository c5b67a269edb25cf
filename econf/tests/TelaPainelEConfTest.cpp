// The reconciliation panel: which next step each journal state offers, the
// confirmation before a transmission (none before analysing a captured
// answer), the refresh after every operation, the refusals of a row that
// needs analysis, the supervisor-confirmed end of a query left started, and
// the closing of an event whose two sends never answered.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "econf/EConfJSON.h"
#include "econf/telas/TelaPainelEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/EntradaDialogo.h"
#include "nfce/document/FusoHorarioUF.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::Tecla;
using Mensagens::Teste::TextoMensagem;

// The number is zero-padded to three digits, so rows numbered 1 to 10 get keys of one length that
// differ only in those digits.
QString Chave(int n) { return QStringLiteral("3526121122233300018165001000000%1123456789").arg(n, 3, 10, QChar(u'0')); }

// A healthy journal row with no attempt, query or cancellation; each test sets only the fields its
// case needs. Linha(2, ...) gets an ID ending in 002 and the moment 10:02:05 of 1 December 2026.
// The diagnosis repeats the state, and that is the last line the memo shows when nothing more
// pressing applies.
TResumoPainelEConf Linha(int n, const char* estado) {
    TResumoPainelEConf r;
    r.ID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC96%1").arg(n, 3, 10, QChar(u'0'));
    r.Chave = Chave(n);
    r.Estado = QString::fromLatin1(estado);
    r.DataEvento = SerialDeDataHora(QDateTime(QDate(2026, 12, 1), QTime(10, n % 60, 5)));
    r.Integro = true;
    r.Diagnostico = QStringLiteral("EConf: ") + r.Estado;
    return r;
}

class TelaPainelEConf : public Mensagens::Teste::TesteComJanelas {
protected:
    // Builds the window over scripted operations instead of the database. The listing returns
    // FLinhas as it stands at each refresh, so a test plays the journal's part by changing FLinhas
    // before the operation that makes the panel read it again. A test that needs the creation sets
    // FCriar before calling this.
    std::unique_ptr<TFrmPainelEConf> Painel(TInterrupcaoPainelEConf interrupcao = {}) {
        auto t = std::make_unique<TFrmPainelEConf>(
            nullptr, [this] { return FLinhas; },
            [this](const QString& id, bool c) {
                // The log keeps the operation, the last three characters of the ID, which Linha
                // made from the row's number, and " c" when the cancellation is meant: "consultar
                // 001" or "enviar 001 c".
                FChamadas << QStringLiteral("consultar ") + id.right(3) + (c ? QStringLiteral(" c") : QString());
                return FTexto;
            },
            FCriar,
            [this](const QString& id, bool c) {
                FChamadas << QStringLiteral("enviar ") + id.right(3) + (c ? QStringLiteral(" c") : QString());
                // The call is logged before the failure is thrown, so a test can tell a send that
                // was tried and failed from one the panel never started.
                if (FFalha)
                    throw EInvalidOpException(QStringLiteral("EConf ja possui envio iniciado. Consulte o "
                                                             "evento; nao sera reenviado."));
                return FTexto;
            },
            std::move(interrupcao));
        // The CNPJ and terminal 7 come back in the caption that the confirmation shows, and SP is
        // the state whose clock the list's moments are shown on.
        t->DefinirContexto({QStringLiteral("11222333000181"), QStringLiteral("SP"), 2, 7, 3});
        t->Atualizar();
        t->show();
        return t;
    }
    // Rows are picked by position, which is the order of the listing. Selecting also writes the
    // row's detail to the memo, so the tests read an operation's result before they select again.
    static void Selecionar(TFrmPainelEConf& t, int linha) {
        t.EventosConciliacao->setCurrentItem(t.EventosConciliacao->topLevelItem(linha));
    }

    // What the next refresh will read; changing it does nothing to a window until that window
    // reads the list again.
    QList<TResumoPainelEConf> FLinhas;
    QStringList FChamadas;
    // The answer of both the query and the send. It has two lines, and the memo is compared with
    // the whole of it.
    QString FTexto = QStringLiteral("Registro confirmado e vinculado.\nProtocolo: 135260000000001");
    // Makes the next sends throw, as when the journal already holds a started one.
    bool FFalha = false;
    TCriarPeloPainelEConf FCriar;
};

// A listing whose rows re-verified the test hands over.
struct TListagemRoteirizada : IListagemPainelEConf {
    QList<TResumoPainelEConf> Linhas;
    // Each pair is a row's index in Linhas and its verified content, in order of arrival. Entries
    // are only appended: the reader asks for what follows the count it already has, so inserting
    // or removing one would make it miss or repeat a row.
    QList<std::pair<int, TResumoPainelEConf>> Prontas;
    // Set by the test apart from Prontas, so it must come no later than the last row's turn to be
    // collected and no earlier than that row is appended.
    bool Fim = false;
    bool Listada() override { return true; }
    // Gives the rows as they are before verification: same order and count as Linhas, since
    // Prontas refers to them by index.
    QList<TResumoPainelEConf> Pendentes() override {
        QList<TResumoPainelEConf> p = Linhas;
        for (TResumoPainelEConf& r : p) {
            // Starting from an empty row and copying only the ID, key and state keeps attempts,
            // protocols and flags of the scripted row out of the pending one; a button enabled too
            // early would then come from the window itself.
            TResumoPainelEConf emConferencia;
            emConferencia.ID = r.ID;
            emConferencia.Chave = r.Chave;
            emConferencia.Estado = r.Estado;
            r = emConferencia;
            r.DataEvento = 0;
            r.Pendente = true;
            r.Diagnostico = QStringLiteral("Registro em conferencia");
        }
        return p;
    }
    // With one entry in Prontas, asking from 0 gives that entry and asking from 1 gives an empty
    // list until another is appended.
    QList<std::pair<int, TResumoPainelEConf>> Conferidas(int desde) override { return Prontas.mid(desde); }
    bool Conferida() override { return Fim; }
};

// With a listing read by its thread the window shows every request at once,
// each "Em conferencia" and without any action until its re-verification
// comes, in whatever order; the selected row takes its buttons then.
TEST_F(TelaPainelEConf, ListaAntesDeConferidaSemAcaoNasLinhasPendentes) {
    // Shared with the window, so the test can go on feeding the listing after the window has
    // started to read it.
    auto listagem = std::make_shared<TListagemRoteirizada>();
    listagem->Linhas = {Linha(1, "PREPARADO"), Linha(2, "REGISTRADO")};
    // The plain listing is mandatory in the constructor but returns nothing here, so the two rows
    // counted below can only have come through DefinirListagem.
    TFrmPainelEConf tela(
        nullptr, [] { return QList<TResumoPainelEConf>(); }, {}, {},
        [this](const QString& id, bool) {
            FChamadas << id.right(3);
            return FTexto;
        });
    tela.DefinirListagem([listagem] { return listagem; });
    tela.Atualizar();
    tela.show();
    ASSERT_EQ(tela.EventosConciliacao->topLevelItemCount(), 2);
    EXPECT_EQ(tela.EventosConciliacao->topLevelItem(0)->text(4), QStringLiteral("Em conferencia"));
    EXPECT_EQ(tela.EventosConciliacao->topLevelItem(1)->text(0), Chave(2));
    EXPECT_FALSE(tela.Conferida());
    Selecionar(tela, 0);
    EXPECT_FALSE(tela.EnviarEventoEConf->isEnabled());
    // Called directly because a click on a disabled button does nothing; the refusal has to hold
    // in the method too.
    EXPECT_RECUSA(tela.Transmitir(false), EInvalidOpException, "O registro selecionado ainda esta em conferencia");

    // The second row is verified first. The selected row is the other one, so its send must stay
    // disabled although part of the list is ready.
    listagem->Prontas.append({1, listagem->Linhas[1]});
    // The wait keeps the event loop running, which lets the window collect the new row; a plain
    // sleep would block it and the row would stay pending.
    QTest::qWait(60);
    EXPECT_EQ(tela.EventosConciliacao->topLevelItem(1)->text(4), QStringLiteral("Conferido"));
    EXPECT_EQ(tela.EventosConciliacao->topLevelItem(0)->text(4), QStringLiteral("Em conferencia"));
    EXPECT_FALSE(tela.EnviarEventoEConf->isEnabled());
    // The last row and the end mark are both set before events run again, so the window finds the
    // listing complete together with its final row.
    listagem->Prontas.append({0, listagem->Linhas[0]});
    listagem->Fim = true;
    QTest::qWait(60);
    EXPECT_TRUE(tela.Conferida());
    EXPECT_EQ(tela.EventosConciliacao->topLevelItem(0)->text(4), QStringLiteral("Conferido"));
    EXPECT_TRUE(tela.EnviarEventoEConf->isEnabled()) << "the selected row, verified, offers its send";
    // Enabling the button is all that verification may do; no send starts by itself.
    EXPECT_TRUE(FChamadas.isEmpty());
}

TEST_F(TelaPainelEConf, CadaEstadoOfereceSoOProximoPasso) {
    // One journal state and what the panel must offer for it. The captions are checked for
    // disabled buttons as well, because a stale caption left by the row selected before would
    // mislead the operator.
    struct TCaso {
        const char* nome;
        TResumoPainelEConf linha;
        bool consultar, consultarCanc, enviar, cancelar, interromper;
        const char* legendaConsulta;
        const char* legendaEnvio;
        const char* legendaCancelamento;
        const char* memo; // its last line
    };
    // Takes the row by value, so the cases built from the same registered row change their own
    // copy and leave the base as it was.
    auto com = [](TResumoPainelEConf r, const std::function<void(TResumoPainelEConf&)>& f) {
        f(r);
        return r;
    };
    // Base of the cancellation cases, which therefore share its ID and key and are told apart only
    // by their position in the table.
    const TResumoPainelEConf registrado = com(Linha(2, "REGISTRADO"), [](TResumoPainelEConf& r) {
        r.IDTentativa = QStringLiteral("T2");
        r.Protocolo = QStringLiteral("135260000000002");
    });
    // The order matters: after the loop, positions 1 (registered) and 9 (requires analysis) are
    // used by number, so a new case belongs at the end.
    const TCaso casos[] = {
        {"reservado", Linha(1, "RESERVADO"), false, false, true, false, false, "Consultar EConf", "Enviar EConf",
         "Cancelar EConf", "EConf: RESERVADO"},
        {"registrado", registrado, true, false, false, true, false, "Consultar EConf", "Enviar EConf", "Cancelar EConf",
         "Protocolo do EConf: 135260000000002"},
        {"cancelamento reservado",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // Reserved but without an attempt: there is nothing to ask the authority about
                 // yet, so the query of the cancellation stays off and the button offers to send
                 // what is already reserved.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.EstadoCancelamento = QStringLiteral("RESERVADO");
             }),
         true, false, false, true, false, "Consultar EConf", "Enviar EConf", "Enviar cancelamento reservado",
         "Protocolo do EConf: 135260000000002"},
        {"cancelamento enviado",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // The captured answer of the query has to be analysed first, so no cancellation
                 // can be sent; the query button stays on, since it is the way to that analysis.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.IDTentativaCancelamento = QStringLiteral("TC2");
                 r.EstadoCancelamento = QStringLiteral("DESCONHECIDO");
                 r.EstadoConsultaCancelamento = QStringLiteral("CAPTURADA");
             }),
         true, true, false, false, false, "Consultar EConf", "Enviar EConf", "Enviar cancelamento reservado",
         "Consulta do cancelamento com resposta aguardando analise."},
        {"resposta do cancelamento pendente",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // Same state and attempt as the case before, but here it is the send's own answer
                 // that waits, so the cancellation button stays enabled and changes to analysing
                 // it.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.IDTentativaCancelamento = QStringLiteral("TC2");
                 r.EstadoCancelamento = QStringLiteral("DESCONHECIDO");
                 r.RespostaCancelamentoPendente = true;
             }),
         true, true, false, true, false, "Consultar EConf", "Enviar EConf", "Analisar resposta do cancelamento",
         "Protocolo do EConf: 135260000000002"},
        {"resposta pendente",
         com(Linha(3, "DESCONHECIDO"),
             [](TResumoPainelEConf& r) {
                 r.IDTentativa = QStringLiteral("T3");
                 r.RespostaEnvioPendente = true;
             }),
         true, false, true, false, false, "Consultar EConf", "Analisar resposta do envio", "Cancelar EConf",
         "EConf: DESCONHECIDO"},
        {"consulta capturada",
         com(Linha(4, "DESCONHECIDO"),
             [](TResumoPainelEConf& r) {
                 // A captured query blocks the send and turns the query button into a resumption,
                 // in contrast with the previous case, where the captured answer belongs to the
                 // send.
                 r.IDTentativa = QStringLiteral("T4");
                 r.EstadoConsulta = QStringLiteral("CAPTURADA");
             }),
         true, false, false, false, false, "Retomar consulta EConf", "Enviar EConf", "Cancelar EConf",
         "Consulta do EConf com resposta aguardando analise."},
        {"consulta iniciada",
         com(Linha(5, "DESCONHECIDO"),
             [](TResumoPainelEConf& r) {
                 // A query started and never answered may still be running, so neither a new query
                 // nor a send is offered, only the supervisor's interruption.
                 r.IDTentativa = QStringLiteral("T5");
                 r.EstadoConsulta = QStringLiteral("INICIADA");
             }),
         false, false, false, false, true, "Consultar EConf", "Enviar EConf", "Cancelar EConf",
         "Consulta do EConf iniciada sem resposta capturada. Verifique se o processamento continua."},
        {"rejeitado", com(Linha(6, "REJEITADO"), [](TResumoPainelEConf& r) { r.IDTentativa = QStringLiteral("T6"); }),
         true, false, false, false, false, "Consultar EConf", "Enviar EConf", "Cancelar EConf", "EConf: REJEITADO"},
        {"requer analise",
         com(Linha(7, "TRANSMITINDO"),
             [](TResumoPainelEConf& r) {
                 // Integrity outranks the rest: the started query would enable the interruption,
                 // as in the case of the query left started, yet every button must be off. The
                 // memo still ends with the query's warning, while the diagnosis goes to the
                 // status column.
                 r.Integro = false;
                 r.IDTentativa = QString();
                 r.EstadoConsulta = QStringLiteral("INICIADA");
                 r.Diagnostico = QStringLiteral("EConf possui estado de envio sem tentativa preservada");
             }),
         false, false, false, false, false, "Consultar EConf", "Enviar EConf", "Cancelar EConf",
         "Consulta do EConf iniciada sem resposta capturada. Verifique se o processamento continua."},
        {"envio sem resposta",
         com(Linha(8, "TRANSMITINDO"), [](TResumoPainelEConf& r) { r.IDTentativa = QStringLiteral("T8"); }), true,
         false, true, false, false, "Consultar EConf", "Reenviar EConf", "Cancelar EConf", "EConf: TRANSMITINDO"},
        {"cancelamento sem resposta",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // An attempt without any answer allows one more send, under a caption that says
                 // it is a repetition.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.IDTentativaCancelamento = QStringLiteral("TC2");
                 r.EstadoCancelamento = QStringLiteral("TRANSMITINDO");
             }),
         true, true, false, true, false, "Consultar EConf", "Enviar EConf", "Reenviar cancelamento",
         "Protocolo do EConf: 135260000000002"},
        {"envios esgotados",
         com(Linha(10, "TRANSMITINDO"),
             [](TResumoPainelEConf& r) {
                 // Differs from the case of the send without answer by this flag alone: the second
                 // send is spent, so sending is withdrawn and the supervisor's closing takes its
                 // place.
                 r.IDTentativa = QStringLiteral("T10");
                 r.EnvioEsgotado = true;
             }),
         true, false, false, false, false, "Consultar EConf", "Enviar EConf", "Cancelar EConf",
         "Os dois envios do EConf ficaram sem resposta. Consulte o evento: se a SEFAZ nao o tiver, o supervisor pode "
         "encerra-lo como nao registrado e um novo pedido pode ser criado."},
        {"cancelamento com envios esgotados",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // The same limit applied to the cancellation. The registered event itself is
                 // untouched, so its own query remains available.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.IDTentativaCancelamento = QStringLiteral("TC2");
                 r.EstadoCancelamento = QStringLiteral("TRANSMITINDO");
                 r.CancelamentoEsgotado = true;
             }),
         true, true, false, false, false, "Consultar EConf", "Enviar EConf", "Enviar cancelamento reservado",
         "Os dois envios do cancelamento ficaram sem resposta. Consulte o cancelamento: se a SEFAZ nao o tiver, o "
         "supervisor pode encerra-lo como nao registrado e cancelar o EConf de novo."},
        {"cancelamento encerrado como nao registrado",
         com(registrado,
             [](TResumoPainelEConf& r) {
                 // The attempt is kept after the closing, so that cancellation can still be
                 // queried, but the button returns to "Cancelar EConf" because a fresh one may be
                 // requested.
                 r.IDCancelamento = QStringLiteral("C2");
                 r.IDTentativaCancelamento = QStringLiteral("TC2");
                 r.EstadoCancelamento = QStringLiteral("NAO_REGISTRADO");
             }),
         true, true, false, true, false, "Consultar EConf", "Enviar EConf", "Cancelar EConf",
         "Protocolo do EConf: 135260000000002"},
    };
    for (const TCaso& c : casos)
        FLinhas.append(c.linha);
    // All three interruption operations are supplied, so a disabled button in the table comes from
    // the row's state and not from a missing operation.
    auto t = Painel({[] { return true; }, [](const QString&, bool, const QString&) { return QString(); },
                     [](const QString&, bool) { return QString(); }});
    ASSERT_EQ(t->EventosConciliacao->topLevelItemCount(), int(std::size(casos)));
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const TCaso& c = casos[i];
        SCOPED_TRACE(c.nome);
        Selecionar(*t, i);
        EXPECT_EQ(t->ConsultarEventoEConf->isEnabled(), c.consultar);
        EXPECT_EQ(t->ConsultarCancelamentoEConf->isEnabled(), c.consultarCanc);
        EXPECT_EQ(t->EnviarEventoEConf->isEnabled(), c.enviar);
        EXPECT_EQ(t->EnviarCancelamentoEConf->isEnabled(), c.cancelar);
        EXPECT_EQ(t->ConfirmarInterrupcaoConsulta->isEnabled(), c.interromper);
        // Derived from the row's flags rather than from a column of the table: it is expected only
        // in the two cases whose sends are spent.
        EXPECT_EQ(t->EncerrarNaoRegistrado->isEnabled(), c.linha.EnvioEsgotado || c.linha.CancelamentoEsgotado);
        EXPECT_EQ(t->ConsultarEventoEConf->text().toStdString(), c.legendaConsulta);
        EXPECT_EQ(t->EnviarEventoEConf->text().toStdString(), c.legendaEnvio);
        EXPECT_EQ(t->EnviarCancelamentoEConf->text().toStdString(), c.legendaCancelamento);
        // Only the first and last lines are fixed, the key and the most pressing message; what
        // lies between may change without breaking the table.
        const QStringList memo = t->DetalheConciliacao->toPlainText().split(u'\n');
        EXPECT_EQ(memo.front(), QStringLiteral("NFC-e: ") + c.linha.Chave);
        EXPECT_EQ(memo.back().toStdString(), c.memo);
    }
    // The moment the journal keeps on the machine's clock, shown on the shop's state's.
    EXPECT_EQ(t->EventosConciliacao->topLevelItem(1)->text(1),
              NFe::MomentoNaUF(QStringLiteral("SP"), QDateTime(QDate(2026, 12, 1), QTime(10, 2, 5)))
                  .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    EXPECT_EQ(t->EventosConciliacao->topLevelItem(1)->text(4), QStringLiteral("Conferido"));
    EXPECT_EQ(t->EventosConciliacao->topLevelItem(9)->text(4),
              QStringLiteral("Requer analise: EConf possui estado de envio sem tentativa preservada"));
    // Every action on a row that requires analysis is refused, nothing called.
    Selecionar(*t, 9);
    // The methods are called directly, past the disabled buttons, because each must refuse by
    // itself before reaching an operation.
    EXPECT_RECUSA(t->Transmitir(false), EInvalidOpException, "O registro selecionado requer analise");
    EXPECT_RECUSA(t->Transmitir(true), EInvalidOpException, "O registro selecionado requer analise");
    EXPECT_RECUSA(t->Consultar(false), EInvalidOpException, "O registro selecionado requer analise antes de consultar");
    EXPECT_RECUSA(t->ConfirmarInterrupcao(), EInvalidOpException, "O registro selecionado requer analise");
    EXPECT_TRUE(FChamadas.isEmpty());
    Selecionar(*t, 1);
    Mensagens::Teste::SalvarCaptura(*t, QStringLiteral("econf-painel.png"));
    // The documentation's picture is replaced only on request, so an ordinary run leaves the
    // source tree unchanged.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/econf-painel.png");
        // QFile::copy does not overwrite an existing file, so the old picture has to go first.
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/econf-painel.png"), docs);
    }
}

TEST_F(TelaPainelEConf, TransmissaoConfirmadaAnaliseSemPerguntaEListaAtualizada) {
    FLinhas = {Linha(1, "RESERVADO")};
    auto t = Painel();
    // The list has a row but none is selected yet, so both operations refuse before any question
    // is asked.
    EXPECT_RECUSA(t->Transmitir(false), EInvalidOpException, "Selecione uma NFC-e para prosseguir");
    EXPECT_RECUSA(t->Consultar(false), EInvalidOpException, "Selecione uma NFC-e para consultar");
    Selecionar(*t, 0);
    // Enter takes the default "Não": nothing is sent.
    QString pergunta;
    // Registered before the click, because the click returns only once the question has been
    // answered.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        // The labels' texts are added after the message, each closed by a bar; searching below for
        // a line between two bars then accepts only a label that holds exactly that line.
        pergunta = TextoMensagem(j);
        for (QLabel* l : j->findChildren<QLabel*>())
            pergunta += l->text() + u'|';
        Tecla(j, Qt::Key_Return);
    });
    t->EnviarEventoEConf->click();
    // Question, key and caption, one line each.
    for (const QString& linha :
         {QStringLiteral("Transmitir o EConf desta NFC-e?"), QStringLiteral("NFC-e: ") + Chave(1),
          QStringLiteral("Conciliação financeira - 11222333000181 - Terminal 7 - Homologacao")})
        EXPECT_TRUE(pergunta.contains(u'|' + linha + u'|')) << pergunta.toStdString();
    EXPECT_TRUE(FChamadas.isEmpty());

    // "Sim": sent, the list is read again and the memo shows the result.
    FLinhas[0].Estado = QStringLiteral("REGISTRADO");
    // The scripted send does not touch the rows, so the journal's new state is prepared before the
    // click. The window still holds the reserved row and offers the send; REGISTRADO can appear
    // only if the panel reads the list again afterwards.
    FLinhas[0].IDTentativa = QStringLiteral("T1");
    Mensagens::Teste::ResponderMensagem(QStringLiteral("Transmitir o EConf"));
    t->EnviarEventoEConf->click();
    EXPECT_EQ(FChamadas, QStringList{QStringLiteral("enviar 001")});
    EXPECT_EQ(t->EventosConciliacao->topLevelItem(0)->text(2), QStringLiteral("REGISTRADO"));
    // The result must survive the refresh: if reading the list put the row's detail back, the
    // operator would never see the protocol.
    EXPECT_EQ(t->DetalheConciliacao->toPlainText(), FTexto);
    EXPECT_FALSE(t->EnviarEventoEConf->isEnabled());
    EXPECT_TRUE(t->Fechar()->isEnabled());

    // The cancellation asks its own question.
    Selecionar(*t, 0);
    Mensagens::Teste::ResponderMensagem(QStringLiteral("Esta operacao cancela somente o evento de conciliacao "
                                                       "financeira."));
    t->EnviarCancelamentoEConf->click();
    EXPECT_EQ(FChamadas.back(), QStringLiteral("enviar 001 c"));

    // A captured answer is analysed at once; a failure is shown after the refresh.
    FLinhas[0].Estado = QStringLiteral("DESCONHECIDO");
    // The row changes behind the window's back, so it takes an explicit refresh and a new
    // selection before the button offers the analysis.
    FLinhas[0].RespostaEnvioPendente = true;
    t->Atualizar();
    Selecionar(*t, 0);
    ASSERT_EQ(t->EnviarEventoEConf->text(), QStringLiteral("Analisar resposta do envio"));
    FFalha = true;
    // Cleared only in the journal, after the window has read the row: the click still acts as an
    // analysis, and the refresh that follows the failure finds the answer already dealt with.
    FLinhas[0].RespostaEnvioPendente = false;
    QString erro;
    // A single reply is prepared and the text it captures must be the failure's, so a confirmation
    // asked before the analysis would show up here.
    Mensagens::Teste::ResponderMensagem(QString(), &erro);
    t->EnviarEventoEConf->click();
    EXPECT_EQ(FChamadas.back(), QStringLiteral("enviar 001"));
    EXPECT_TRUE(erro.contains(QStringLiteral("EConf ja possui envio iniciado. Consulte o evento; nao sera reenviado.")))
        << erro.toStdString();
    EXPECT_EQ(t->EventosConciliacao->topLevelItemCount(), 1);
    // The busy state has to end after a failure too, or the panel would stay locked and refuse to
    // close.
    EXPECT_FALSE(t->Processando());

    // A query asks nothing.
    Selecionar(*t, 0);
    t->ConsultarEventoEConf->click();
    EXPECT_EQ(FChamadas.back(), QStringLiteral("consultar 001"));
    EXPECT_EQ(t->DetalheConciliacao->toPlainText(), FTexto);
}

TEST_F(TelaPainelEConf, ListaVaziaNovoPedidoENaoFechaOcupado) {
    // The listing is the one operation the panel cannot do without; the others may be empty and
    // are refused when used.
    EXPECT_RECUSA(TFrmPainelEConf(nullptr, {}, {}, {}, {}), EArgumentNilException, "Listagem de conciliacao");
    {
        auto t = Painel();
        EXPECT_EQ(t->EventosConciliacao->topLevelItemCount(), 0);
        EXPECT_EQ(t->DetalheConciliacao->toPlainText(),
                  QStringLiteral("Nenhum pedido EConf encontrado para esta empresa, ambiente e terminal."));
        EXPECT_RECUSA(t->NovoPedido(), EInvalidOpException, "Criacao de pedido indisponivel");
    }
    // Stands for the creation window: it adds the row to the journal and returns the new ID, so
    // the panel must read the list again to show it.
    FCriar = [this] {
        FLinhas = {Linha(8, "RESERVADO")};
        return FLinhas[0].ID;
    };
    auto t = Painel();
    t->NovoPedidoEConf->click();
    EXPECT_EQ(t->EventosConciliacao->topLevelItemCount(), 1);
    EXPECT_EQ(t->DetalheConciliacao->toPlainText(),
              QStringLiteral("Pedido EConf gravado. Selecione-o na lista para transmitir."));

    // Neither "Fechar" nor the window's close leaves while a send runs.
    bool visivel = false;
    // The send's callback needs the panel that is only built with that callback as an argument. It
    // captures this pointer by reference, and the pointer is moved to the new panel before any
    // send can run.
    TFrmPainelEConf* p = t.get();
    auto painel = std::make_unique<TFrmPainelEConf>(
        nullptr, [this] { return FLinhas; }, TConsultarPainelEConf{}, TCriarPeloPainelEConf{},
        [&](const QString&, bool) {
            p->Fechar()->click();
            p->close();
            // Read while the send is still running, after both ways of closing were tried; a check
            // made only afterwards could not show that they were refused during it.
            visivel = p->isVisible();
            return QString();
        });
    p = painel.get();
    painel->Atualizar();
    painel->show();
    Selecionar(*painel, 0);
    EXPECT_RECUSA(painel->Consultar(false), EInvalidOpException, "Consulta indisponivel");
    Mensagens::Teste::ResponderMensagem(QStringLiteral("Transmitir"));
    painel->EnviarEventoEConf->click();
    EXPECT_TRUE(visivel);
    EXPECT_TRUE(painel->isVisible());
    // The same button closes the panel once the send is over, so the refusal above was due to the
    // running operation alone.
    painel->Fechar()->click();
    EXPECT_FALSE(painel->isVisible());
}

TEST_F(TelaPainelEConf, InterrupcaoDaConsultaExigeSupervisorEMotivo) {
    TResumoPainelEConf r = Linha(5, "DESCONHECIDO");
    r.IDTentativa = QStringLiteral("T5");
    r.EstadoConsulta = QStringLiteral("INICIADA");
    FLinhas = {r};
    // Captured by reference, so the same panel can first be refused by the supervisor and then
    // released.
    bool liberar = false;
    QStringList interrupcoes;
    auto t = Painel({[&] { return liberar; },
                     [&](const QString& id, bool c, const QString& motivo) {
                         interrupcoes << id.right(3) + (c ? QStringLiteral(" c ") : QStringLiteral(" ")) + motivo;
                         // Plays the journal's part: with the query no longer started, the refresh
                         // that follows must offer a new query and withdraw the interruption.
                         FLinhas[0].EstadoConsulta.clear();
                         return QStringLiteral("Consulta encerrada como interrompida.");
                     },
                     {}});
    Selecionar(*t, 0);
    ASSERT_TRUE(t->ConfirmarInterrupcaoConsulta->isEnabled());
    EXPECT_FALSE(t->ConsultarEventoEConf->isEnabled());
    t->ConfirmarInterrupcaoConsulta->click(); // the supervisor refused
    EXPECT_TRUE(interrupcoes.isEmpty());

    liberar = true;
    // Prepares the answer to the reason's dialog, so it must be called before the interruption is
    // confirmed. The text is captured by value because the handler runs after this function has
    // returned, when its parameter no longer exists.
    auto digitar = [](const QString& texto) {
        AoAbrir<Mensagens::TfrmEntradaMensagemVCL>([texto](Mensagens::TfrmEntradaMensagemVCL* j) {
            j->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(texto);
            Mensagens::Teste::Clicar(j, "btnPrimario");
        });
    };
    // Blanks alone count as no reason: the supervisor has already agreed, but the interruption is
    // refused and the operation is not called.
    digitar(QStringLiteral("   "));
    EXPECT_EQ(Kestro::Teste::MensagemDaFalha([&] { t->ConfirmarInterrupcao(); }),
              QStringLiteral("Motivo da interrupcao da consulta obrigatorio"));
    EXPECT_TRUE(interrupcoes.isEmpty());
    digitar(QStringLiteral(" Terminal reiniciado durante a consulta "));
    t->ConfirmarInterrupcao();
    // The reason arrives without its outer spaces; the single space after 005 is the one the log
    // adds.
    EXPECT_EQ(interrupcoes, QStringList{QStringLiteral("005 Terminal reiniciado durante a consulta")});
    EXPECT_EQ(t->DetalheConciliacao->toPlainText(), QStringLiteral("Consulta encerrada como interrompida."));
    Selecionar(*t, 0);
    EXPECT_TRUE(t->ConsultarEventoEConf->isEnabled());
    EXPECT_FALSE(t->ConfirmarInterrupcaoConsulta->isEnabled());
}

// A row's moment formatted from its serial, the state's clock taken once
// per hour: the same text as each moment converted on its own, over years of
// moments that cross the state's summer times (Sao Paulo's until 2019), in
// a state without them and without a state.
TEST(DataEventoPainel, ComoAConversaoDeCadaMomento) {
    // The 6000 steps of about 73 minutes cover some 304 days, to the start of August 2018, so they
    // cross both the start and the end of Sao Paulo's summer time of 2017/2018.
    const QDateTime inicio(QDate(2017, 10, 1), QTime(0, 0));
    for (const char* uf : {"SP", "AM", ""}) {
        SCOPED_TRACE(uf);
        // One formatter serves all the moments of a state, so whatever it keeps from one hour must
        // not spoil the text of a later one.
        TDataEventoPainel painel{QString::fromLatin1(uf)};
        for (qint64 k = 0; k < 6000; ++k) {
            // Every 1h 13m 7.3s: each minute and second of the clock, both sides of each change.
            const QDateTime momento = inicio.addMSecs(k * 4387300);
            // An empty state means no conversion: the expected text is the moment on the machine's
            // own clock.
            const QDateTime esperado = *uf ? NFe::MomentoNaUF(QString::fromLatin1(uf), momento) : momento;
            // The fraction of a second must be dropped, not rounded: for k = 2 the moment is
            // 02:26:14.6 on the machine's clock, and its text has to end in 14, even after passing
            // through the serial number.
            ASSERT_EQ(painel.Texto(SerialDeDataHora(momento)).toStdString(),
                      esperado.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString())
                << momento.toString(Qt::ISODateWithMs).toStdString();
        }
        // Serial 0 means no date and gives an empty text instead of the serial's day zero; rows
        // still being verified carry this value.
        EXPECT_TRUE(painel.Texto(0).isEmpty());
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
