#pragma once
// The real program over the demonstration shop with SiTef on the CliSiTef
// simulator and its receipts on a loopback printer, as the card tests drive
// it by keys: the shop's set-up, the program started (optionally under its
// single-instance guard), the folders a killed program leaves for the next
// start, and the operator's steps of a card sale and its cancellation.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

#include <gtest/gtest.h>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/ProgramaPDV.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/printing/PerifericoTeste.h"

namespace Kestro::PDV::Composicao::Teste {

// A modal window nobody answers would hold the test: name it and close it.
inline void VigiarJanelas(QTimer& vigia) {
    QObject::connect(&vigia, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) {
                ADD_FAILURE() << "janela sem resposta: " << w->metaObject()->className() << " "
                              << Mensagens::Teste::TextoMensagem(w).toStdString();
                w->hide();
            }
    });
    vigia.start(8000);
}

// Processes events until pronto holds (five seconds at most).
inline void Esperar(const std::function<bool()>& pronto) {
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The simulator's demonstration scenario as shipped next to it.
inline QJsonObject CenarioDemonstracao() {
    QFile f(Kestro::Teste::PastaFontes() + QStringLiteral("/testsupport/clisitef_simulator/cenario-demonstracao.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The demonstration shop's terminal 1 with SiTef on the simulator, a debit
// and a credit card form, and its receipts on a loopback printer that answers
// its status as a ready one.
struct TVendaCartao {
    Kestro::Teste::TProgramaTeste T;
    Kestro::Teste::TAmbienteCliSiTef CliSiTef;
    Impressao::Teste::TImpressoraTcpTeste Impressora;

    // comLoja false: nothing prepared (a test takes another process's folders).
    // The printer answers its status as a ready one: the cash receipts it prints are proven.
    explicit TVendaCartao(bool comLoja = true) : T(comLoja) {
        Impressao::Teste::ResponderEpsonPronta(Impressora);
        if (!comLoja) return;
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '127.0.0.1', SITEF_LOJA = "
                           "'00000001', SITEF_TERMINAL = 'SE000001', SITEF_PORTAPINPAD = 0, IMP_MODELO = "
                           "'ppEscPosEpson', IMP_PORTA = :P where ID_CONFIGURACAO = 1"),
            {{"P", Impressora.Porta()}});
        const QString forma = QStringLiteral(
            "insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, TIPO, ID_PGTO_NFCE, "
            "ABRIR_GAVETA, PERMITIR_TROCO, VL_MAXIMO_TROCO, SOLICITAR_TEF, ATIVO) values (:ID, :D, :D, 3, :C, 'N', "
            ":TROCO, 5, 'S', 'S')");
        Sql(forma, {{"ID", 3}, {"D", QStringLiteral("CARTÃO DÉBITO")}, {"C", 4}, {"TROCO", QStringLiteral("N")}});
        // Change allowed on the form: the card still refuses a value above the balance.
        Sql(forma, {{"ID", 4}, {"D", QStringLiteral("CARTÃO CRÉDITO")}, {"C", 3}, {"TROCO", QStringLiteral("S")}});
        T.Config.Config->WriteString(QStringLiteral("TEF"), QStringLiteral("SiTefAmbiente"),
                                     QStringLiteral("HOMOLOGACAO"));
        T.Config.Config->WriteString(QStringLiteral("TEF"), QStringLiteral("SiTefDiretorioDLL"),
                                     CliSiTef.PastaBiblioteca);
        CliSiTef.Cenario(CenarioDemonstracao());
    }

    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {}) {
        BancoDados::TConexao c = T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(sql, std::move(parametros));
        tx.Confirmar();
    }
    QString Valor(const QString& sql, BancoDados::TListaParametros parametros = {}) {
        BancoDados::TConexao c = T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(sql, std::move(parametros));
        return r.Proximo() ? r.Texto(0).trimmed() : QString();
    }

    QStringList Confirmacoes() const { return CliSiTef.Confirmacoes(); }
    // The functions started (the pending query 130 of every session start left out).
    QList<int> Funcoes() const {
        QList<int> f;
        for (const QJsonObject& l : CliSiTef.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo"))) {
            const int funcao = l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt();
            if (funcao != 130) f << funcao;
        }
        return f;
    }
};

inline int IndiceForma(Apresentacao::TFrmCupomFechamento* f, const QString& trecho) {
    for (int i = 0; i < f->BotoesFormas.size(); ++i)
        if (f->BotoesFormas[i]->text().contains(trecho)) return i;
    ADD_FAILURE() << "forma ausente: " << trecho.toStdString();
    return 0;
}

struct TProgramaComCartao {
    TVendaCartao& V;
    TProgramaPDV Programa;
    QTimer Vigia;
    // instanciaUnica: the program takes the shop's single-instance guard, as it ships.
    explicit TProgramaComCartao(TVendaCartao& v, bool instanciaUnica = false)
        : V(v), Programa(Opcoes(v, instanciaUnica)) {
        VigiarJanelas(Vigia);
    }
    // The CliSiTef responses in this test's own folder.
    static TOpcoesProgramaPDV Opcoes(TVendaCartao& v, bool instanciaUnica) {
        TOpcoesProgramaPDV o = v.T.Opcoes();
        if (instanciaUnica) {
            o.InstanciaUnica = true;
            o.CaminhoInstanciaUnica = v.T.Banco.Caminho();
        }
        const auto carregar = o.ServicosPDV.SiTef.CarregarConfiguracao;
        const QString trabalho = v.CliSiTef.PastaTrabalho;
        o.ServicosPDV.SiTef.CarregarConfiguracao = [carregar, trabalho](TConfiguracaoSessaoSiTef& c, const TConsulta& e,
                                                                        const TConsulta& t) {
            c.DiretorioTrabalho = trabalho;
            carregar(c, e, t);
        };
        return o;
    }
    TModulosPDV& Iniciar(bool abrirDia = true) {
        EXPECT_TRUE(Programa.Iniciar());
        TModulosPDV& m = Programa.Modulos();
        if (abrirDia) Kestro::Teste::AbrirDiaDemonstracao(V.T);
        m.Conexao->Operador()->SetCodigo(1);
        m.Conexao->RecarregarMovimentoCaixa();
        EXPECT_TRUE(Kestro::Teste::MostrarTelaPrincipal(*m.Tela));
        return m;
    }
    // F12 and two of the first product (55.80).
    QString AbrirVenda(TModulosPDV& m) {
        EXPECT_TRUE(Kestro::Teste::AbrirVendaPorF12(*m.Tela));
        QTest::keyClicks(m.Tela->Digitacao(), QStringLiteral("2*1"));
        QTest::keyClick(m.Tela->Digitacao(), Qt::Key_Return);
        return m.Selecao.ID();
    }
};

// Once the payment screen shows the sale concluded, Enter closes it (its final state kept in `estado`).
inline void FecharQuandoConcluida(Apresentacao::TFrmCupomFechamento* f, QString* estado = nullptr) {
    const QPointer<Apresentacao::TFrmCupomFechamento> tela(f);
    Mensagens::Teste::Quando(
        [tela] { return !tela || tela->lblEstadoFinal->text() == QStringLiteral("Venda concluída"); },
        [estado, tela] {
            if (!tela) return;
            if (estado) *estado = tela->lblEstadoFinal->text();
            Mensagens::Teste::Tecla(tela, Qt::Key_Return);
        });
}

// The folders of a program the test kills, for the one that comes back over them.
inline void GravarPastas(const TVendaCartao& v, const QString& pasta) {
    QFile pastas(pasta + QStringLiteral("/pastas.json"));
    ASSERT_TRUE(pastas.open(QIODevice::WriteOnly));
    pastas.write(QJsonDocument(QJsonObject{{"banco", v.T.Banco.Caminho()},
                                           {"config", v.T.Config.Pasta},
                                           {"clisitef", v.CliSiTef.Pasta},
                                           {"biblioteca", v.CliSiTef.PastaBiblioteca},
                                           {"trabalho", v.CliSiTef.PastaTrabalho},
                                           {"cenario", v.CliSiTef.ArquivoCenario},
                                           {"estado", v.CliSiTef.ArquivoEstado},
                                           {"registro", v.CliSiTef.ArquivoRegistro}})
                     .toJson());
}

// The killed program's database, configuration and SiTef folders taken over
// by `v` (made with no shop of its own), its printer on this test's port.
inline QJsonObject Retomar(TVendaCartao& v, const QString& pasta) {
    QFile arquivo(pasta + QStringLiteral("/pastas.json"));
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QJsonObject pastas = QJsonDocument::fromJson(arquivo.readAll()).object();
    const auto texto = [&](const char* chave) { return pastas.value(QLatin1String(chave)).toString(); };
    v.T.Banco =
        Kestro::Teste::TBancoTeste::Existente(texto("banco"), Kestro::Teste::ModeloEsquema().ConjuntoCaracteres);
    v.T.Config.Pasta = texto("config");
    v.T.Config.Config = std::make_unique<Kestro::PDV::Configuracao::TConfigFile>(
        v.T.Config.Pasta + QStringLiteral("/config.ini"), v.T.Config.Pasta);
    v.CliSiTef.Pasta = texto("clisitef");
    v.CliSiTef.PastaBiblioteca = texto("biblioteca");
    v.CliSiTef.PastaTrabalho = texto("trabalho");
    v.CliSiTef.ArquivoCenario = texto("cenario");
    v.CliSiTef.ArquivoEstado = texto("estado");
    v.CliSiTef.ArquivoRegistro = texto("registro");
    qputenv("KESTRO_CLISITEF_CENARIO", v.CliSiTef.ArquivoCenario.toLocal8Bit());
    v.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set IMP_PORTA = :P where ID_CONFIGURACAO = 1"),
          {{"P", v.Impressora.Porta()}});
    return pastas;
}

// What the killed program left on disk, removed once the test is over.
inline void ApagarPastas(const QJsonObject& pastas) {
    for (const char* chave : {"clisitef", "config"})
        QDir(pastas.value(QLatin1String(chave)).toString()).removeRecursively();
    QDir(QFileInfo(pastas.value(QStringLiteral("banco")).toString()).absolutePath()).removeRecursively();
}

// A credit card payment of 10.00 (NSU 000321, host date 15/03/2024) and its
// reversal, function 210, SiTef's NSU (field 133) its last field, after both copies.
inline QJsonObject CenarioCreditoEEstorno() {
    return QJsonObject{{"funcoes", QJsonArray{TEF::Teste::RoteiroPagamentoAprovado(3, QStringLiteral("000321")),
                                              TEF::Teste::RoteiroEstornoAprovado(
                                                  210, QStringLiteral("000321"), QStringLiteral("15032024"),
                                                  QStringLiteral("000900"), QStringLiteral("1000"))}}};
}

// The demonstration sale of 55.80 concluded at the real window: the credit
// card of 10.00 (NSU 000321), then 45.80 in cash.
inline void VenderComCartaoEDinheiro(TProgramaComCartao& p, TModulosPDV& m) {
    (void)p.AbrirVenda(m);
    Mensagens::Teste::AoAbrir<Apresentacao::TFrmCupomFechamento>([&](Apresentacao::TFrmCupomFechamento* f) {
        Mensagens::Teste::Tecla(f, Qt::Key_F12);
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        Mensagens::Teste::Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("CRÉDITO")));
        f->edtValorFormaPagamento->setText(QStringLiteral("45,80"));
        Mensagens::Teste::Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
}

// Ctrl+X with no sale on screen: the history, its first sale opened, and
// `acao` on the edit cancellation screen (closed afterwards when still up).
inline void NaEdicaoPeloHistorico(TModulosPDV& m,
                                  const std::function<void(Cancelamento::TFrmCancelamentoEdicao*)>& acao) {
    Mensagens::Teste::AoAbrir<Cancelamento::TFrmHistoricoCancelamentoVenda>(
        [&](Cancelamento::TFrmHistoricoCancelamentoVenda* h) {
            Mensagens::Teste::AoAbrir<Cancelamento::TFrmCancelamentoEdicao>(
                [&](Cancelamento::TFrmCancelamentoEdicao* e) {
                    acao(e);
                    if (e->isVisible()) e->Fechar();
                });
            h->FLista->setCurrentItem(h->FLista->topLevelItem(0));
            QPushButton* abrir = h->findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
            abrir->setFocus();
            Mensagens::Teste::Tecla(abrir, Qt::Key_Space);
            h->Fechar();
        });
    Mensagens::Teste::Tecla(m.Tela, Qt::Key_X, Qt::ControlModifier);
}

// The screen's lines filled as the operator does (the cash handed back with
// its proof), "Conferi..." checked and "Confirmar cancelamento" pressed.
inline void ConfirmarCancelamento(Cancelamento::TFrmCancelamentoEdicao* e, const QString& motivo) {
    if (!e->Motivo->isReadOnly()) e->Motivo->setPlainText(motivo);
    for (const Cancelamento::TFrmCancelamentoEdicao::TLinha& l : e->Linhas())
        if (l.Prova) l.Prova->setText(QStringLiteral("Devolvido em especie"));
    e->Conferido->setChecked(true);
    QPushButton* confirmar = e->findChild<QPushButton*>(QStringLiteral("Confirmar"));
    confirmar->setFocus();
    Mensagens::Teste::Tecla(confirmar, Qt::Key_Space);
}

// The supervisor's window answered by the demonstration supervisor.
inline void AutorizarSupervisorDemonstracao() {
    Mensagens::Teste::AoAbrir<Caixa::TFrmValidarSupervisor>([](Caixa::TFrmValidarSupervisor* s) {
        s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
        s->edtSenha->setText(QStringLiteral("4321"));
        s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    });
}

} // namespace Kestro::PDV::Composicao::Teste
