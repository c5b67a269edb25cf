// A day in the demonstration shop as an operator lives it: the program
// started as "/DEMO" starts it (the real composition and the real checkout
// window, offscreen), driven by keys alone through every window it opens:
// the day opened with its fund, sales typed by the README's codes (a
// quantity, a weight, a scale label, an item cancelled), a price check left
// with Esc, cash with change and PIX (its QR code read back with zbarimg), a
// withdrawal, a supply, the day closed, and the program closed with Alt+F4.
// The receipt file and the tables are read afterwards.
//
// The same day runs a second time with the terminal made fiscal as the
// README says: scripts/sefaz-simulada.sh starts the SEFAZ simulator on
// loopback, puts the service table, schemas and certificate beside the
// program and its test CA among the system's trusted authorities; the
// settings centre's fiscal page is filled in; both sales end authorised and
// each DANFE is printed once. The program the script starts is a link to
// this executable in a folder of its own, and the script runs in a private
// mount namespace over copies of the trusted authorities, so neither the
// build tree nor the machine is changed; two runs of that script at once keep
// each other's CA.
//
// The card road runs scripts/tef-simulado.sh the same way: a credit sale by
// keys and its cancellation, the card reversed on the CliSiTef simulator's
// demonstration scenario; and made fiscal, as the README's two commands say
// (scripts/sefaz-simulada.sh /CONFIG, then scripts/tef-simulado.sh
// --sefaz-simulada), a debit sale with its NFC-e and its cancellation: the
// card reversed, then the event 110111.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <iostream>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "foundation/database/Transacao.h"
#include "payments/tef/RespostaTEF.h"
#include "payments/telas/TelasSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/janelas/TeclasREADME.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

const QString SenhaOperador = QStringLiteral("1234");
const QString SenhaSupervisor = QStringLiteral("4321");

// The demonstration passwords in the environment while the test runs.
struct TSenhasNoAmbiente {
    TSenhasNoAmbiente() {
        qputenv(VariavelSenhaOperadorDemonstracao, SenhaOperador.toUtf8());
        qputenv(VariavelSenhaSupervisorDemonstracao, SenhaSupervisor.toUtf8());
    }
    ~TSenhasNoAmbiente() {
        qunsetenv(VariavelSenhaOperadorDemonstracao);
        qunsetenv(VariavelSenhaSupervisorDemonstracao);
    }
};

QString LerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QString LerQRCode(const QImage& imagem) {
    const QString arquivo = NovaPastaTemporaria() + QStringLiteral("/pix.png");
    if (!imagem.save(arquivo)) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    zbar.waitForFinished(20000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The program as its main function starts it, over the test's terminal.
TOpcoesProgramaPDV OpcoesDoPrograma(TProgramaTeste& t) {
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
    return opcoes;
}

// The steps of a day that end at the checks: the cash sale's change and the PIX code read.
struct TDiaPercorrido {
    QString Troco;
    QString Pix;
};

// The day at the window of a started program, by keys, until Alt+F4 closes
// it; the screenshots are named after `prefixo`.
TDiaPercorrido PercorrerODia(TProgramaPDV& programa, const QString& prefixo) {
    TDiaPercorrido dia;
    TModulosPDV& m = programa.Modulos();
    EXPECT_NE(m.Tela, nullptr);
    if (!m.Tela) return dia;
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    bool iniciada = false;
    QObject::connect(&tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    const QStringList codigos = CodigosProdutosDemonstracao();
    EXPECT_EQ(codigos.size(), 20);

    TRoteiroTeclado r(prefixo);
    const auto principal = [&] { return ProntaParaTecla(tela, iniciada); };
    const auto naJanela = [&](const QString& descricao, std::function<void(QWidget*)> acao) {
        r.Quando(descricao, principal, std::move(acao));
    };

    // The README's day, its keys taken row by row in the order the steps are
    // written; the steps only wait for each window and look at it.
    TEstradaREADME e(QStringLiteral("the day"));
    const auto teclas = [&e](const QString& janela) {
        return [t = e.Proxima(janela)](QWidget*) { PressionarTeclas(t); };
    };
    const QString checkout = QStringLiteral("checkout");
    const QString pergunta = QStringLiteral("question");
    const QString aviso = QStringLiteral("notice");
    const QString opcoes = QStringLiteral("options");
    const QString caixa = QStringLiteral("Caixa");

    // Opening of the day. The window opened maximised (no full-screen setting
    // in the demonstration terminal).
    AbrirDiaComFundoPorTeclado(r, principal, &e, [&tela] {
        EXPECT_TRUE(tela.windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(tela.windowState() & Qt::WindowFullScreen);
    });

    // A price check with no sale: the card, then Esc leaves it (and never the program).
    naJanela(QStringLiteral("consulta de preco"), teclas(checkout));
    r.Quando(
        QStringLiteral("cartao da consulta"),
        [&] { return principal() && JanelaMostra(&tela, QStringLiteral("pressione Esc para sair")); },
        [&, t = e.Proxima(checkout)](QWidget*) {
            SalvarCaptura(tela, prefixo + QStringLiteral("-consulta.png"));
            PressionarTeclas(t);
        });
    r.Quando(
        QStringLiteral("consulta encerrada"),
        [&] { return principal() && !JanelaMostra(&tela, QStringLiteral("pressione Esc para sair")); },
        [&](QWidget*) {
            EXPECT_TRUE(tela.Digitacao()->text().isEmpty());
            // Esc on the window itself (nothing focused) never asks to close the program.
            QTest::keyClick(&tela, Qt::Key_Escape);
        });

    // First sale: two of a product, a weight, a scale label, an item cancelled, cash with change.
    naJanela(QStringLiteral("abrir venda"), teclas(checkout));
    r.EmTitulo(QStringLiteral("Abrir cupom"), teclas(QStringLiteral("Abrir cupom")));
    naJanela(QStringLiteral("itens"), teclas(checkout));
    // The product search (F3) shows whole descriptions; Esc goes back.
    naJanela(QStringLiteral("busca de produto"), [](QWidget*) { Pressionar(Qt::Key_F3); });
    r.EmTitulo(QStringLiteral("Buscar produto"), [](QWidget*) { Digitar(QStringLiteral("BANANA")); });
    r.Quando(
        QStringLiteral("produtos encontrados"),
        [] {
            auto* grade =
                QApplication::activeWindow()
                    ? QApplication::activeWindow()->findChild<QAbstractItemView*>(QStringLiteral("gridProduto"))
                    : nullptr;
            return grade && grade->model()->rowCount() > 0;
        },
        [&](QWidget* janela) {
            SalvarCaptura(*janela, prefixo + QStringLiteral("-busca.png"));
            Pressionar(Qt::Key_Escape);
        });
    naJanela(QStringLiteral("cancelar item"), [&, t = e.Proxima(checkout)](QWidget*) {
        SalvarCaptura(tela, prefixo + QStringLiteral("-itens.png"));
        PressionarTeclas(t);
    });
    r.Em(QStringLiteral("Cancelar item"), teclas(QStringLiteral("Cancelar item")));
    r.Em(QStringLiteral("Confirma o cancelamento do item \"004\""), [&, t = e.Proxima(pergunta)](QWidget*) {
        SalvarCaptura(*QApplication::activeWindow(), prefixo + QStringLiteral("-confirma-cancelamento.png"));
        PressionarTeclas(t);
    });
    r.Quando(
        QStringLiteral("item cancelado na lista"),
        [] { return JanelaMostra(QApplication::activeWindow(), QStringLiteral("Cancelar item")); },
        [&, t = e.Proxima(QStringLiteral("Cancelar item"))](QWidget* janela) {
            SalvarCaptura(*janela, prefixo + QStringLiteral("-cancelar-item.png"));
            PressionarTeclas(t);
        });

    // 75,00 received with 100,00 in cash: 25,00 of change.
    naJanela(QStringLiteral("receber"), [&, t = e.Proxima(checkout)](QWidget*) {
        SalvarCaptura(tela, prefixo + QStringLiteral("-venda.png"));
        PressionarTeclas(t);
    });
    r.Em(QStringLiteral("Pagamentos da venda"), teclas(QStringLiteral("Pagamentos da venda")));
    r.Quando(QStringLiteral("pagina de pagamento"), NaPaginaDePagamento, teclas(QStringLiteral("payment forms")));
    r.Em(QStringLiteral("Venda concluída"), [&, t = e.Proxima(QStringLiteral("Venda concluída"))](QWidget* janela) {
        dia.Troco = static_cast<Apresentacao::TFrmCupomFechamento*>(janela)->lblTrocoFinal->text();
        SalvarCaptura(*janela, prefixo + QStringLiteral("-troco.png"));
        PressionarTeclas(t);
    });

    // Second sale, paid by PIX: its QR code shows the static BR Code of the shop's key.
    naJanela(QStringLiteral("segunda venda"), teclas(checkout));
    r.EmTitulo(QStringLiteral("Abrir cupom"), teclas(QStringLiteral("Abrir cupom")));
    naJanela(QStringLiteral("item da segunda venda"), teclas(checkout));
    naJanela(QStringLiteral("receber por pix"), teclas(checkout));
    r.Em(QStringLiteral("Pagamentos da venda"), teclas(QStringLiteral("Pagamentos da venda")));
    r.Quando(QStringLiteral("pagina de pagamento da segunda venda"), NaPaginaDePagamento,
             [&, t = e.Proxima(QStringLiteral("payment forms"))](QWidget* janela) {
                 SalvarCaptura(*janela, prefixo + QStringLiteral("-formas.png"));
                 PressionarTeclas(t);
             });
    r.Em(QStringLiteral("Recebimento por Pix manual"),
         [&, t = e.Proxima(QStringLiteral("Recebimento por Pix manual"))](QWidget* janela) {
             auto* qr = janela->findChild<QLabel*>(QStringLiteral("ImgQRCode"));
             if (qr) dia.Pix = LerQRCode(qr->pixmap().toImage());
             SalvarCaptura(*janela, prefixo + QStringLiteral("-pix.png"));
             PressionarTeclas(t);
         });
    r.Em(QStringLiteral("Venda concluída"), teclas(QStringLiteral("Venda concluída")));

    // A withdrawal of 30,00 in cash.
    naJanela(QStringLiteral("menu da sangria"), teclas(checkout));
    r.Em(caixa, teclas(opcoes));
    r.Em(QStringLiteral("Sangria de caixa"), teclas(caixa));
    r.EmTitulo(QStringLiteral("Sangria de caixa"),
               [&, t = e.Proxima(QStringLiteral("Sangria de caixa"))](QWidget* janela) {
                   SalvarCaptura(*janela, prefixo + QStringLiteral("-sangria-antes.png"));
                   // The amount typed in the cash row, then F12 with the cell still open.
                   PressionarTeclas(t);
               });
    r.Em(QStringLiteral("Sangria de caixa gravada com sucesso."), teclas(aviso));

    // A supply of 20,00.
    naJanela(QStringLiteral("menu do suprimento"), teclas(checkout));
    r.Em(caixa, teclas(opcoes));
    r.Em(QStringLiteral("Suprimento de caixa"), [&, t = e.Proxima(caixa)](QWidget* janela) {
        SalvarCaptura(*janela, prefixo + QStringLiteral("-menu-caixa.png"));
        PressionarTeclas(t);
    });
    r.EmTitulo(QStringLiteral("Suprimento de caixa"),
               [&, t = e.Proxima(QStringLiteral("Suprimento de caixa"))](QWidget* janela) {
                   SalvarCaptura(*janela, prefixo + QStringLiteral("-suprimento.png"));
                   PressionarTeclas(t);
               });
    r.Em(QStringLiteral("Suprimento de caixa gravado com sucesso."), [&, t = e.Proxima(aviso)](QWidget* janela) {
        SalvarCaptura(*janela, prefixo + QStringLiteral("-suprimento-fim.png"));
        PressionarTeclas(t);
    });

    // The day closed: the counted cash and PIX typed in the "Conferido" column, then the responsibility box.
    naJanela(QStringLiteral("menu do fechamento"), teclas(checkout));
    r.Em(caixa, teclas(opcoes));
    r.Em(QStringLiteral("Fechamento do dia"), teclas(caixa));
    r.EmTitulo(QStringLiteral("Fechamento do dia"), teclas(QStringLiteral("Fechamento do dia")));
    r.Quando(
        QStringLiteral("valores conferidos"),
        [] {
            auto* marcado =
                QApplication::activeWindow()
                    ? QApplication::activeWindow()->findChild<QAbstractButton*>(QStringLiteral("chkConferido"))
                    : nullptr;
            return marcado && marcado->isChecked();
        },
        [&, t = e.Proxima(QStringLiteral("Fechamento do dia"))](QWidget* janela) {
            SalvarCaptura(*janela, prefixo + QStringLiteral("-fechamento.png"));
            PressionarTeclas(t);
        });
    r.Em(QStringLiteral("Deseja realmente fechar o movimento do dia?"), teclas(pergunta));
    r.Em(QStringLiteral("Fechamento financeiro confirmado."), teclas(aviso));

    // Closing: Alt+F4 and the question answered with its default (Sim).
    naJanela(QStringLiteral("fechar"), [&, t = e.Proxima(checkout)](QWidget*) {
        SalvarCaptura(tela, prefixo + QStringLiteral("-fim.png"));
        PressionarTeclas(t);
    });
    r.Em(QStringLiteral("Deseja realmente fechar o aplicativo?"), teclas(pergunta));
    // Every row of the README's day has its step.
    EXPECT_TRUE(e.Restantes().isEmpty()) << e.Restantes().join(u'\n').toStdString();

    r.Iniciar();
    // The program's own loop until its window closes (a failed step ends it too).
    EXPECT_EQ(programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    return dia;
}

// The shop's static PIX code: its CNPJ key, the amount, its name and city.
void ConferirPix(const QString& pix) {
    EXPECT_TRUE(pix.startsWith(QStringLiteral("000201"))) << pix.toStdString();
    for (const char* campo :
         {"0014BR.GOV.BCB.PIX011411222333000181", "54044.99", "5917LOJA DEMONSTRACAO", "6009SAO PAULO"})
        EXPECT_TRUE(pix.contains(QLatin1String(campo))) << campo << " em " << pix.toStdString();
}

// The tables: two sales concluded, the cancelled item kept as cancelled, the
// cash operations, and the day closed.
void ConferirTabelas(const TProgramaTeste& t) {
    EXPECT_EQ(Valor(t, QStringLiteral("select list(TOTAL || '/' || TROCO, ' ') from (select TOTAL, TROCO from "
                                      "TB_PDV_VENDA where ESTADO = 'CONCLUIDA' order by CRIADA_EM)")),
              QStringLiteral("75.00/25.00 4.99/0.00"));
    EXPECT_EQ(Valor(t, QStringLiteral("select count(*) from TB_CUPOM_ITEM where CANCELADO = 'S' and ID_PRODUTO = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(
        Valor(t, QStringLiteral("select list(TIPO, ' ') from (select TIPO from TB_PDV_CAIXA order by CRIADA_EM)")),
        QStringLiteral("SP SG SP"));
    EXPECT_EQ(Valor(t, QStringLiteral("select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 1")),
              QStringLiteral("N"));
}

// What the receipt printer got, in order: the fund, the two sales' receipts
// (`vendas`), the withdrawal, the supply and the day's summary with its
// conference; each piece after the one before it. The cancelled item is on none.
void ConferirRecibos(const QString& recibos, std::initializer_list<const char*> vendas) {
    QStringList trechos{QStringLiteral("SUPRIMENTO"), QStringLiteral("DINHEIRO: 50,00")};
    for (const char* v : vendas)
        trechos << QString::fromUtf8(v);
    for (const char* t : {"SANGRIA", "DINHEIRO: 30,00", "SUPRIMENTO", "DINHEIRO: 20,00", "RESUMO DO MOVIMENTO",
                          "Saldo do movimento", "119,99", "DIFERENCA TOTAL:", "0,00"})
        trechos << QString::fromLatin1(t);
    qsizetype posicao = 0;
    for (const QString& trecho : trechos) {
        const qsizetype achado = recibos.indexOf(trecho, posicao);
        EXPECT_GE(achado, 0) << "falta \"" << trecho.toStdString() << "\" depois da posicao " << posicao << " em:\n"
                             << recibos.toStdString();
        if (achado < 0) break;
        posicao = achado + trecho.size();
    }
    EXPECT_FALSE(recibos.contains(QStringLiteral("FEIJAO")));
}

// The program started over the test's terminal, the day at its window, and
// what the day leaves: the change, the PIX code and the tables.
void UmDiaNoPrograma(TProgramaTeste& t, const QString& prefixo) {
    TProgramaPDV programa(OpcoesDoPrograma(t));
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    const TDiaPercorrido dia = PercorrerODia(programa, prefixo);
    EXPECT_EQ(dia.Troco, QStringLiteral("R$ 25,00"));
    ConferirPix(dia.Pix);
    ConferirTabelas(t);
}

} // namespace

TEST(DiaDemonstracao, UmDiaInteiroNaJanelaRealSoComTeclas) {
    TSenhasNoAmbiente senhas;
    TProgramaTeste t(false);
    t.Argumentos = {QStringLiteral("/DEMO")};
    UmDiaNoPrograma(t, QStringLiteral("dia-demonstracao"));
    ConferirRecibos(LerArquivo(t.Config.Pasta + QStringLiteral("/impressao-demonstracao.txt")),
                    {"COMPROVANTE DE VENDA", "ARROZ BRANC 2 UN X 27,90 55,80", "BANANA PRA 0,75 KG X 6,98 5,24",
                     "BANANA PRATA KG         2 KG X 6,98 13,96", "Valor total R$", "75,00", "Troco R$", "25,00",
                     "ACUCAR REFINA 1 UN X 4,99 4,99", "PIX"});
}

namespace {

bool Gravar(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dados) == dados.size();
}

// Set in the fiscal run's child: the program's folder it was copied into.
constexpr const char* VariavelPastaFiscal = "KESTRO_DIA_FISCAL_PASTA";
// The system's trusted authorities, as update-ca-certificates keeps them.
constexpr const char* PastaCertificadosSistema = "/etc/ssl/certs";
constexpr const char* PastaAutoridadesLocais = "/usr/local/share/ca-certificates";

// "/CONFIG" at the program's start: the terminal made fiscal in its own
// settings centre with the certificate's password and the CSC the fiscal
// script made in `estado`. The program ends there (a new operation mode is
// applied by the next start).
void TornarFiscalNoConfig(TProgramaTeste& t, const QString& estado, const QString& nome) {
    const QString senhaCertificado = LerArquivo(estado + QStringLiteral("/senha-certificado.txt")).trimmed();
    const QString csc = LerArquivo(estado + QStringLiteral("/csc.txt")).trimmed();
    ASSERT_FALSE(senhaCertificado.isEmpty());
    ASSERT_EQ(csc.size(), 32);
    t.Argumentos = {QStringLiteral("/CONFIG")};
    TOpcoesProgramaPDV opcoes = OpcoesDoPrograma(t);
    opcoes.EditorConfiguracao = nullptr; // the program's own settings centre
    TRoteiroTeclado r(nome);
    TornarTerminalFiscalPorTeclas(r, senhaCertificado, QStringLiteral("000001"), csc, QStringLiteral("SP"),
                                  SenhaSupervisor, QStringLiteral("dia-fiscal-configuracao-nfce.png"));
    r.Iniciar();
    TProgramaPDV programa(opcoes);
    EXPECT_FALSE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    t.Argumentos.clear();
}

// The fiscal run itself, in the child: the demonstration shop, the settings
// centre, then the day at the window of the terminal now fiscal.
void DiaFiscalNoProcessoFilho() {
    const QString pasta = qEnvironmentVariable(VariavelPastaFiscal);
    ASSERT_EQ(QDir(QCoreApplication::applicationDirPath()).canonicalPath(), QDir(pasta).canonicalPath());
    TSenhasNoAmbiente senhas;
    TProgramaTeste t;
    TornarFiscalNoConfig(t, QDir(pasta).filePath(QStringLiteral("../sefaz-simulada")),
                         QStringLiteral("dia-fiscal-configuracao"));
    ASSERT_EQ(Valor(t, QStringLiteral("select APP_TIPO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 1")),
              QStringLiteral("NFCE"));

    UmDiaNoPrograma(t, QStringLiteral("dia-fiscal"));

    // Both sales authorised by the simulator, each DANFE printed and confirmed once.
    EXPECT_EQ(Valor(t, QStringLiteral("select list(ESTADO || '/' || CSTAT, ' ') from (select ESTADO, CSTAT from "
                                      "TB_PDV_FISCAL_DOCUMENTO order by NUMERO)")),
              QStringLiteral("AUTORIZADO/100 AUTORIZADO/100"));
    EXPECT_EQ(Valor(t, QStringLiteral("select list(ESTADO, ' ') from TB_PDV_FISCAL_IMPRESSAO")),
              QStringLiteral("CONFIRMADA CONFIRMADA"));
    const QString recibos = LerArquivo(t.Config.Pasta + QStringLiteral("/impressao-demonstracao.txt"));
    for (int numero : {1, 2}) {
        const QString chave =
            Valor(t, QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where NUMERO = :N"), {{"N", numero}});
        const QString protocolo = Valor(
            t, QStringLiteral("select PROTOCOLO from TB_PDV_FISCAL_DOCUMENTO where NUMERO = :N"), {{"N", numero}});
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(recibos.count(QStringLiteral("Protocolo de Autorização: ") + protocolo), 1)
            << protocolo.toStdString();
        // The key under "Consulte pela Chave de Acesso" and in the QR code's address.
        EXPECT_EQ(recibos.count(chave), 2) << chave.toStdString();
    }
    // The DANFE of each sale where the non-fiscal run printed its receipt.
    ConferirRecibos(
        recibos,
        {"Documento Auxiliar da Nota Fiscal de Consumidor", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR",
         "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
         "2               UN     X 27,90             55,80", "BANANA PRATA KG",
         "0,75            KG     X 6,98               5,24", "2               KG     X 6,98              13,96",
         "Valor total R$     75,00", "Dinheiro                                  100,00",
         "Troco R$                                   25,00", "NFC-e nº 000000001", "Protocolo de Autorização",
         "qrcode?p=", "Documento Auxiliar da Nota Fiscal de Consumidor", "Valor total R$      4,99", "PIX",
         "NFC-e nº 000000002", "Protocolo de Autorização"});
    // Terminal 1 issues in series 001; emission and authorisation on São Paulo's clock, whatever the machine's.
    const QRegularExpression emitida(
        QStringLiteral("NFC-e nº 000000001 Série 001 (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
    const QRegularExpression autorizada(
        QStringLiteral("Data de Autorização (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
    const auto horario = [&](const QRegularExpression& re) {
        return QDateTime::fromString(re.match(recibos).captured(1), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    const QDateTime emissao = horario(emitida), autorizacao = horario(autorizada);
    const QDateTime agoraEmSaoPaulo =
        QDateTime::currentDateTime().toTimeZone(QTimeZone(QByteArray("America/Sao_Paulo")));
    const QDateTime relogio(agoraEmSaoPaulo.date(), agoraEmSaoPaulo.time());
    ASSERT_TRUE(emissao.isValid() && autorizacao.isValid()) << recibos.toStdString();
    EXPECT_LE(std::abs(emissao.secsTo(autorizacao)), 60);
    EXPECT_LE(std::abs(emissao.secsTo(relogio)), 600) << emissao.toString().toStdString();
    // The cash sale's DANFE as the printer got it, for the README.
    const qsizetype inicio = recibos.indexOf(QStringLiteral("CNPJ: 11.222.333/0001-81"));
    const qsizetype fim = recibos.indexOf(QStringLiteral("https://www.kestro.com.br"), inicio);
    ASSERT_GT(fim, inicio);
    EXPECT_TRUE(Gravar(PastaCapturas() + QStringLiteral("/dia-fiscal-danfe.txt"),
                       recibos.mid(inicio, fim - inicio + 25).toUtf8() + '\n'));
}

// The fiscal run's program folder, as the script expects it: this executable
// as the program (linked, else copied) and the simulator beside it.
QString PrepararPastaDoPrograma() {
    const QString pasta = QDir(NovaPastaTemporaria(QStringLiteral("dia-fiscal"))).filePath(QStringLiteral("bin"));
    QDir().mkpath(pasta);
    const QString origem = QCoreApplication::applicationFilePath();
    const QString executavel = QDir(pasta).filePath(QStringLiteral("Kestro_VevUvu"));
    if (::link(QFile::encodeName(origem).constData(), QFile::encodeName(executavel).constData()) != 0 &&
        !QFile::copy(origem, executavel))
        return {};
    if (!QFile::link(TSimuladorSefaz::Programa(), QDir(pasta).filePath(QStringLiteral("kestro_sefaz_simulator"))))
        return {};
    return pasta;
}

// `comando` in a mount namespace of its own, over copies (in `copias`) of the
// system's trusted authorities, so that what it adds to them stays there.
QStringList ArgumentosNamespace(const QString& copias, const QStringList& comando) {
    return QStringList{
               QStringLiteral("-m"),
               QStringLiteral("--propagation"),
               QStringLiteral("private"),
               QStringLiteral("sh"),
               QStringLiteral("-c"),
               QStringLiteral("cp -a %1 \"$0/certs\" && cp -a %2 \"$0/locais\" && "
                              "mount --bind \"$0/certs\" %1 && mount --bind \"$0/locais\" %2 && exec \"$@\"")
                   .arg(QString::fromLatin1(PastaCertificadosSistema), QString::fromLatin1(PastaAutoridadesLocais)),
               copias} +
           comando;
}

// Starts a README script over the program's folder `pasta` (named in
// `variavel` and in KESTRO_PASTA_PROGRAMA), this test's filter last: the
// program the script starts is this test again, as its child.
void IniciarScriptComOFilho(QProcess& script, const char* variavel, const QString& pasta, const QString& programa,
                            QStringList argumentos) {
    const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(variavel), pasta);
    ambiente.insert(QStringLiteral("KESTRO_PASTA_PROGRAMA"), pasta);
    script.setProcessEnvironment(ambiente);
    script.setProcessChannelMode(QProcess::MergedChannels);
    argumentos << QStringLiteral("--gtest_filter=%1.%2")
                      .arg(QString::fromLatin1(teste->test_suite_name()), QString::fromLatin1(teste->name()));
    script.start(programa, argumentos);
}

// Why the tests that need one cannot have a mount namespace of their own; empty when they can.
QString SemNamespaceDeMontagem() {
    QProcess sonda;
    sonda.start(QStringLiteral("unshare"),
                ArgumentosNamespace(NovaPastaTemporaria(QStringLiteral("sonda")), {QStringLiteral("true")}));
    if (sonda.waitForFinished(10000) && sonda.exitStatus() == QProcess::NormalExit && sonda.exitCode() == 0) return {};
    return QStringLiteral("sem namespace de montagem proprio (unshare -m): ") +
           QString::fromUtf8(sonda.readAllStandardError());
}

// A README script run to its end with this test as its program; its output.
QString ExecutarScriptComOFilho(const char* variavel, const QString& pasta, const QString& programa,
                                const QStringList& argumentos, int esperaMs = 120000) {
    QProcess script;
    IniciarScriptComOFilho(script, variavel, pasta, programa, argumentos);
    EXPECT_TRUE(script.waitForFinished(esperaMs));
    const QString saida = QString::fromUtf8(script.readAll());
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << saida.toStdString();
    return saida;
}

// What runs of the fiscal script leave among the trusted authorities (the
// copies in `copias`): no file of theirs, and neither a bundle entry nor a
// link of the test CA in `estado`.
void ConferirAutoridadesSemAC(const QString& copias, const QString& estado) {
    EXPECT_TRUE(QDir(copias + QStringLiteral("/locais"))
                    .entryList({QStringLiteral("kestro-sefaz-simulada*")}, QDir::Files | QDir::System)
                    .isEmpty());
    const QString ac = LerArquivo(estado + QStringLiteral("/ac.pem"));
    ASSERT_TRUE(ac.contains(QStringLiteral("BEGIN CERTIFICATE")));
    EXPECT_FALSE(LerArquivo(copias + QStringLiteral("/certs/ca-certificates.crt")).contains(ac.trimmed()));
    for (const QFileInfo& link : QDir(copias + QStringLiteral("/certs")).entryInfoList(QDir::System | QDir::Files))
        EXPECT_FALSE(link.isSymLink() && link.symLinkTarget().contains(QStringLiteral("kestro-sefaz-simulada")))
            << link.fileName().toStdString() << " -> " << link.symLinkTarget().toStdString();
}

// The simulator's requests of one web service (its file suffix, "NFeAutorizacao4") that reached it.
qsizetype RequisicoesSefaz(const QString& estado, const QString& servico) {
    return QDir(estado + QStringLiteral("/requisicoes"))
        .entryList({QStringLiteral("*-") + servico + QStringLiteral(".txt")}, QDir::Files)
        .size();
}

} // namespace

TEST(DiaDemonstracao, OMesmoDiaComOTerminalFiscalEANFCeAutorizadaPelaSefazSimulada) {
    if (qEnvironmentVariableIsSet(VariavelPastaFiscal)) {
        DiaFiscalNoProcessoFilho();
        return;
    }
    if (const QString sem = SemNamespaceDeMontagem(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    // The README's script starts the simulator and "the program": this test's
    // child, which runs the day at the real window over what the script left
    // beside it.
    const QString pasta = PrepararPastaDoPrograma();
    ASSERT_FALSE(pasta.isEmpty());
    const QString copias = NovaPastaTemporaria(QStringLiteral("autoridades"));
    const QString saida = ExecutarScriptComOFilho(
        VariavelPastaFiscal, pasta, QStringLiteral("unshare"),
        ArgumentosNamespace(copias, {PastaFontes() + QStringLiteral("/scripts/sefaz-simulada.sh")}));
    // What it told the user to type in the settings centre.
    const QString estado = QDir(pasta).filePath(QStringLiteral("../sefaz-simulada"));
    EXPECT_TRUE(
        saida.contains(QStringLiteral("Token CSC: ") + LerArquivo(estado + QStringLiteral("/csc.txt")).trimmed()))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Senha do certificado: ") +
                               LerArquivo(estado + QStringLiteral("/senha-certificado.txt")).trimmed()));
    // Two authorisations reached the simulator; afterwards the service table
    // is gone and the test CA is no longer trusted.
    EXPECT_EQ(RequisicoesSefaz(estado, QStringLiteral("NFeAutorizacao4")), 2);
    EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("KestroNFeServicos.ini"))));
    ConferirAutoridadesSemAC(copias, estado);
}

// Two runs of the fiscal script at once on one machine, each over a program
// folder of its own: the first run's CA stays trusted while the second runs
// and after it has ended, and neither leaves anything among the authorities.
// The program each starts is a probe that asks the system's authorities, as
// the program's TLS does, whether they vouch for its run's simulator: once at
// its start and once more when told (the first run's, after the second ended).
TEST(DiaDemonstracao, DuasExecucoesDoScriptDaSefazSimuladaNaoTiramAACUmaDaOutra) {
    if (const QString sem = SemNamespaceDeMontagem(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    const QByteArray sonda =
        "#!/bin/sh\n"
        "aqui=$(dirname \"$0\")\n"
        "confia() { openssl verify -CAfile /etc/ssl/certs/ca-certificates.crt \"$aqui/../sefaz-simulada/servidor.pem\" "
        ">/dev/null 2>&1 && echo sim || echo nao; }\n"
        "confia > \"$aqui/inicio.tmp\" && mv \"$aqui/inicio.tmp\" \"$aqui/inicio\"\n"
        "if [ -n \"${1:-}\" ]; then while [ ! -e \"$1\" ]; do sleep 0.1; done; fi\n"
        "confia > \"$aqui/fim\"\n";
    QStringList raizes;
    for (const char* nome : {"sefaz-primeira", "sefaz-segunda"}) {
        const QString raiz = NovaPastaTemporaria(QString::fromLatin1(nome));
        const QString bin = raiz + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(Gravar(bin + QStringLiteral("/Kestro_VevUvu"), sonda));
        ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/Kestro_VevUvu"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(QFile::link(TSimuladorSefaz::Programa(), bin + QStringLiteral("/kestro_sefaz_simulator")));
        raizes << raiz;
    }
    // The second run starts once the first one's program is up, and the first
    // one's program asks again once the second run has ended.
    const QString copias = NovaPastaTemporaria(QStringLiteral("autoridades"));
    QProcess execucoes;
    execucoes.setProcessChannelMode(QProcess::MergedChannels);
    execucoes.start(
        QStringLiteral("unshare"),
        ArgumentosNamespace(
            copias,
            {QStringLiteral("bash"), QStringLiteral("-c"),
             QStringLiteral("KESTRO_PASTA_PROGRAMA=$1/bin \"$3\" \"$1/segunda-encerrada\" > \"$1/saida\" 2>&1 &\n"
                            "while [ ! -e \"$1/bin/inicio\" ]; do sleep 0.1; done\n"
                            "KESTRO_PASTA_PROGRAMA=$2/bin \"$3\" > \"$2/saida\" 2>&1 || exit 2\n"
                            "touch \"$1/segunda-encerrada\"\n"
                            "wait $! || exit 1"),
             QStringLiteral("execucoes"), raizes[0], raizes[1],
             PastaFontes() + QStringLiteral("/scripts/sefaz-simulada.sh")}));
    ASSERT_TRUE(execucoes.waitForFinished(120000));
    EXPECT_EQ(execucoes.exitCode(), 0) << execucoes.readAll().toStdString() << "\n"
                                       << LerArquivo(raizes[0] + QStringLiteral("/saida")).toStdString() << "\n"
                                       << LerArquivo(raizes[1] + QStringLiteral("/saida")).toStdString();
    EXPECT_EQ(LerArquivo(raizes[0] + QStringLiteral("/bin/inicio")).trimmed(), QStringLiteral("sim"));
    EXPECT_EQ(LerArquivo(raizes[1] + QStringLiteral("/bin/inicio")).trimmed(), QStringLiteral("sim"));
    EXPECT_EQ(LerArquivo(raizes[0] + QStringLiteral("/bin/fim")).trimmed(), QStringLiteral("sim"))
        << "a segunda execucao tirou a AC da primeira";
    for (const QString& raiz : raizes) {
        SCOPED_TRACE(raiz.toStdString());
        ConferirAutoridadesSemAC(copias, raiz + QStringLiteral("/sefaz-simulada"));
    }
}

namespace {

// Set in the card runs' children: the program's folder the script prepared.
constexpr const char* VariavelPastaCartao = "KESTRO_DIA_CARTAO_PASTA";
constexpr const char* VariavelPastaCartaoFiscal = "KESTRO_DIA_CARTAO_FISCAL_PASTA";

QString ArquivoBancoDemonstracao(const QString& pasta) {
    return QDir(pasta).filePath(QStringLiteral("DADOS/KESTRO_PDV.FDB"));
}

// The program's folder as the README leaves it after "scripts/run.sh /DEMO":
// this executable as the program and the shop's database beside it (every
// catalogue key at its default, as the first start leaves them; then
// `alteracao`, when given); the simulator's library where the build puts it.
// Empty when it could not be made.
QString PrepararPastaDaLoja(const QString& prefixo, const QString& alteracao = {}) {
    const QString raiz = NovaPastaTemporaria(prefixo);
    const QString pasta = QDir(raiz).filePath(QStringLiteral("bin"));
    const QString origem = QCoreApplication::applicationFilePath();
    const QString executavel = QDir(pasta).filePath(QStringLiteral("Kestro_VevUvu"));
    if (!QDir().mkpath(pasta + QStringLiteral("/DADOS")) ||
        !QDir().mkpath(raiz + QStringLiteral("/clisitef/completa")) ||
        !QFile::copy(BibliotecaCliSiTefSimulada(), raiz + QStringLiteral("/clisitef/completa/libclisitef.so")) ||
        (::link(QFile::encodeName(origem).constData(), QFile::encodeName(executavel).constData()) != 0 &&
         !QFile::copy(origem, executavel)))
        return {};
    TBancoTeste banco = TBancoTeste::NovoEm(ArquivoBancoDemonstracao(pasta), ModeloEsquema());
    BancoDados::TConexao c = banco.Conectar();
    CriarLojaDemonstracao(c, 1, {SenhaOperador, SenhaSupervisor}, pasta);
    BancoDados::TTransacao tx = c.IniciarTransacao();
    for (const auto& [chave, valor] : {std::pair{"SITEFAMBIENTE", "PRODUCAO"}, std::pair{"SITEFDIRETORIODLL", ""}})
        tx.Executar(QStringLiteral("insert into TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) "
                                   "values (1, 'TEF', :C, 'S', :V)"),
                    {{"C", QString::fromLatin1(chave)}, {"V", QString::fromLatin1(valor)}});
    if (!alteracao.isEmpty()) tx.Executar(alteracao);
    tx.Confirmar();
    return pasta;
}

// What the script adds to the demonstration shop, one line per piece: its
// card forms, terminal 1's SiTef data and the SiTef environment setting.
QString CartaoNoBanco(const QString& arquivo) {
    const TProgramaTeste t(TBancoTeste::Existente(arquivo));
    return Valor(t, QStringLiteral("select list(ID_FINALIZADORA || ':' || DESCRICAO || ':' || ATIVO, ' ') "
                                   "from TB_FINALIZADORA where TIPO = 3")) +
           u'|' +
           Valor(t, QStringLiteral("select TEF_SITEF || coalesce(SITEF_TERMINAL, '') from TB_ECF_CONFIGURACAO "
                                   "where ID_CONFIGURACAO = 1")) +
           u'|' +
           Valor(t, QStringLiteral("select VALOR from TB_PDV_CONFIGURACAO where ID_TERMINAL = 1 and GRUPO = 'TEF' "
                                   "and CHAVE = 'SITEFAMBIENTE'"));
}

// The transactions of the simulator's state the script's run left, in their
// order: "<function>:<situation>".
QString TransacoesCliSiTef(const QString& cenario) {
    QFile f(QFileInfo(cenario).dir().filePath(QStringLiteral("estado.json")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList r;
    for (const QJsonValue v :
         QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("transacoes")).toArray())
        r << QStringLiteral("%1:%2")
                 .arg(v.toObject().value(QStringLiteral("funcao")).toInt())
                 .arg(v.toObject().value(QStringLiteral("situacao")).toString());
    return r.join(u' ');
}

// The card run's window, started over the shop's own file as the script left it.
struct TJanelaCartao {
    TSenhasNoAmbiente Senhas;
    TProgramaTeste T;
    TProgramaPDV Programa;
    bool Iniciada = false;

    TJanelaCartao(const QString& arquivo, const QString& pastaConfig = {})
        : T(TBancoTeste::Existente(arquivo), 1, pastaConfig), Programa(OpcoesDoPrograma(T)) {}
    // Started; the window as the steps see it.
    Apresentacao::TFrmKestroVevUVU* Iniciar() {
        if (!Programa.Iniciar() || !Programa.Modulos().Tela) return nullptr;
        QObject::connect(Programa.Modulos().Tela, &Apresentacao::TFrmKestroVevUVU::Iniciada,
                         [this] { Iniciada = true; });
        return Programa.Modulos().Tela;
    }
    std::function<bool()> Principal() {
        return [this] { return ProntaParaTecla(*Programa.Modulos().Tela, Iniciada); };
    }
};

// The README's card sale from its payment forms on, by its rows of `e` (the
// next one "payment forms"): the F-key of the card form `forma`, "A vista"
// and the card's last four digits; the concluded page closed. With
// `morrerEm` ("SiTef menu", "SiTef field") the program is killed once that
// window is open, before its keys.
void PagarNoCartaoPorTeclado(TRoteiroTeclado& r, const std::function<bool()>& principal, const QString& forma,
                             const QString& prefixo, TEstradaREADME& e, const QString& morrerEm = {}) {
    r.Quando(QStringLiteral("cartao na pagina de pagamento"), NaPaginaDePagamento,
             [forma, prefixo, t = e.Proxima(QStringLiteral("payment forms"))](QWidget* janela) {
                 auto* f = static_cast<Apresentacao::TFrmCupomFechamento*>(janela);
                 int cartao = -1;
                 for (int i = 0; i < f->BotoesFormas.size(); ++i)
                     if (f->BotoesFormas[i]->text().contains(forma)) cartao = i;
                 EXPECT_GE(cartao, 0) << forma.toStdString();
                 SalvarCaptura(*janela, prefixo + QStringLiteral("-formas.png"));
                 PressionarTeclas(t, {{QStringLiteral("the card form's F-key"),
                                       QStringLiteral("F%1").arg(std::max(cartao, 0) + 1)}});
             });
    const auto teclasOuMorte = [&e, morrerEm](const QString& janela) {
        return [t = e.Proxima(janela), morrer = janela == morrerEm](QWidget*) {
            if (morrer) ::kill(::getpid(), SIGKILL);
            PressionarTeclas(t);
        };
    };
    r.Quando(
        QStringLiteral("menu do cartao"),
        [] { return qobject_cast<Pagamentos::TFrmSitefMenu*>(QApplication::activeModalWidget()); },
        teclasOuMorte(QStringLiteral("SiTef menu")));
    if (morrerEm == u"SiTef menu") return;
    r.Quando(
        QStringLiteral("digitos do cartao"),
        [] { return qobject_cast<Pagamentos::TFrmSitefObtemCampo*>(QApplication::activeModalWidget()); },
        teclasOuMorte(QStringLiteral("SiTef field")));
    if (!morrerEm.isEmpty()) return;
    // The concluded page, or already the free till once its countdown ran out.
    r.Quando(
        QStringLiteral("venda concluida"),
        [principal] {
            return JanelaMostra(QApplication::activeWindow(), QStringLiteral("Venda concluída")) ||
                   (principal() && JanelaMostra(QApplication::activeWindow(), QStringLiteral("Caixa livre")));
        },
        [prefixo, t = e.Proxima(QStringLiteral("Venda concluída"))](QWidget* janela) {
            if (janela) SalvarCaptura(*janela, prefixo + QStringLiteral("-concluida.png"));
            if (!qobject_cast<Apresentacao::TFrmKestroVevUVU*>(janela)) PressionarTeclas(t);
        });
    EXPECT_TRUE(e.Restantes().isEmpty()) << e.Restantes().join(u'\n').toStdString();
}

// The README's card sale by its keys at a started window: the day opened
// with its fund (unless it is open already), the sale up to its payment
// forms, then paid by the card form `forma` (PagarNoCartaoPorTeclado).
void VenderNoCartaoPorTeclado(TRoteiroTeclado& r, const std::function<bool()>& principal, const QString& forma,
                              const QString& prefixo, bool abrirDia = true, const QString& morrerEm = {}) {
    if (abrirDia) AbrirDiaComFundoPorTeclado(r, principal);
    TEstradaREADME e(QStringLiteral("the card sale"));
    VenderAtePagamentoPorTeclado(r, principal, &e);
    PagarNoCartaoPorTeclado(r, principal, forma, prefixo, e, morrerEm);
}

// The sale just made, opened from the sales history by the cancellation
// road's first rows (`e`): Ctrl+X with no sale, then "Abrir venda" on it.
void AbrirVendaPeloHistorico(TRoteiroTeclado& r, const std::function<bool()>& principal, TEstradaREADME& e) {
    r.Quando(QStringLiteral("historico"), principal,
             [t = e.Proxima(QStringLiteral("checkout"))](QWidget*) { PressionarTeclas(t); });
    r.EmTitulo(QStringLiteral("Histórico de cancelamentos"),
               [t = e.Proxima(QStringLiteral("Histórico de cancelamentos"))](QWidget*) { PressionarTeclas(t); });
}

// The modal window on top once it shows `texto`, made the active one (offscreen
// no window manager hands the focus back to a window a closed one covered).
std::function<bool()> ModalAtivaCom(const QString& texto) {
    return [texto] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && QApplication::activeWindow() != modal && JanelaMostra(modal, texto)) modal->activateWindow();
        return modal && QApplication::activeWindow() == modal && JanelaMostra(modal, texto);
    };
}

// Back at the history once the cancellation's window has closed, the road's
// last rows: out of the history, then the program closed.
void SairDoHistoricoEFechar(TRoteiroTeclado& r, const std::function<bool()>& principal, TEstradaREADME& e) {
    r.Quando(QStringLiteral("historico de novo"), ModalAtivaCom(QStringLiteral("Histórico de cancelamentos")),
             [t = e.Proxima(QStringLiteral("Histórico de cancelamentos"))](QWidget*) { PressionarTeclas(t); });
    r.Quando(QStringLiteral("fechar"), principal,
             [t = e.Proxima(QStringLiteral("checkout"))](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Deseja realmente fechar o aplicativo?"),
         [t = e.Proxima(QStringLiteral("question"))](QWidget*) { PressionarTeclas(t); });
    EXPECT_TRUE(e.Restantes().isEmpty()) << e.Restantes().join(u'\n').toStdString();
}

// The card run in the child: what the script left beside the program, then
// a credit card sale by keys at the real window over the shop's own file, and
// its cancellation from the sales history in the edit cancellation screen
// with its typed reason: the card reversed on the simulator.
void DiaCartaoNoProcessoFilho() {
    const QString pasta = qEnvironmentVariable(VariavelPastaCartao);
    ASSERT_EQ(QDir(QCoreApplication::applicationDirPath()).canonicalPath(), QDir(pasta).canonicalPath());
    const QString arquivo = ArquivoBancoDemonstracao(pasta);
    ASSERT_EQ(CartaoNoBanco(arquivo), QStringLiteral("901:CARTÃO DÉBITO:S 902:CARTÃO CRÉDITO:S|SSE000001|HOMOLOGACAO"));
    EXPECT_TRUE(QFile::exists(QDir(pasta).filePath(QStringLiteral("libclisitef.so"))));
    const QString cenario = qEnvironmentVariable("KESTRO_CLISITEF_CENARIO");
    ASSERT_TRUE(QFile::exists(cenario)) << cenario.toStdString();

    TJanelaCartao j(arquivo);
    ASSERT_NE(j.Iniciar(), nullptr) << j.T.Erros.join(u'\n').toStdString();
    TRoteiroTeclado r(QStringLiteral("dia-cartao"));
    VenderNoCartaoPorTeclado(r, j.Principal(), QStringLiteral("CARTÃO CRÉDITO"), QStringLiteral("dia-cartao"));
    TEstradaREADME cancelamento(QStringLiteral("the card sale's cancellation"));
    AbrirVendaPeloHistorico(r, j.Principal(), cancelamento);
    r.Em(QStringLiteral("Cancelar venda em andamento"),
         [t = cancelamento.Proxima(QStringLiteral("Cancelar venda em andamento"))](QWidget* janela) {
             SalvarCaptura(*janela, QStringLiteral("dia-cartao-cancelamento.png"));
             PressionarTeclas(t);
         });
    SairDoHistoricoEFechar(r, j.Principal(), cancelamento);
    r.Iniciar();
    EXPECT_EQ(j.Programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();

    // The sale paid by the credit function and cancelled: the charge and its
    // reversal each confirmed once at the library, their copies printed.
    EXPECT_EQ(Valor(j.T, QStringLiteral("select list(ESTADO || '/' || TOTAL || '/' || TROCO, ' ') from TB_PDV_VENDA")),
              QStringLiteral("CANCELADA/55.80/0.00"));
    EXPECT_EQ(TransacoesCliSiTef(cenario), QStringLiteral("3:confirmada 210:confirmada"));
    const QString recibos = LerArquivo(pasta + QStringLiteral("/impressao-demonstracao.txt"));
    for (const char* via : {"CREDITO A VISTA", "VIA LOJA", "ESTORNO CREDITO"})
        EXPECT_TRUE(recibos.contains(QString::fromLatin1(via))) << via << " em " << recibos.toStdString();
}

// The card road made fiscal, in the child. "/CONFIG" among the program's
// arguments: the settings centre's fiscal set-up, as in the fiscal day. Else
// the debit sale, whose NFC-e the simulator authorises, and its cancellation
// from the sales history in the NFC-e cancellation window with its typed
// justification: the card reversed first, then the event 110111.
void DiaCartaoFiscalNoProcessoFilho() {
    const QString pasta = qEnvironmentVariable(VariavelPastaCartaoFiscal);
    ASSERT_EQ(QDir(QCoreApplication::applicationDirPath()).canonicalPath(), QDir(pasta).canonicalPath());
    const QString arquivo = ArquivoBancoDemonstracao(pasta);
    if (QCoreApplication::arguments().contains(QStringLiteral("/CONFIG"))) {
        TSenhasNoAmbiente senhas;
        // The configuration beside the program, as the next run reads it.
        TProgramaTeste t(TBancoTeste::Existente(arquivo), 1, pasta);
        TornarFiscalNoConfig(t, QDir(pasta).filePath(QStringLiteral("../sefaz-simulada")),
                             QStringLiteral("dia-cartao-fiscal-configuracao"));
        EXPECT_EQ(Valor(t, QStringLiteral("select APP_TIPO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 1")),
                  QStringLiteral("NFCE"));
        return;
    }
    ASSERT_EQ(CartaoNoBanco(arquivo), QStringLiteral("901:CARTÃO DÉBITO:S 902:CARTÃO CRÉDITO:S|SSE000001|HOMOLOGACAO"));
    const QString cenario = qEnvironmentVariable("KESTRO_CLISITEF_CENARIO");
    const QString justificativa = TextoDigitado(TEstradaREADME(QStringLiteral("the NFC-e card sale's cancellation"))
                                                    .Da(QStringLiteral("Cancelamento da venda")));
    TJanelaCartao j(arquivo, pasta);
    ASSERT_NE(j.Iniciar(), nullptr) << j.T.Erros.join(u'\n').toStdString();
    TRoteiroTeclado r(QStringLiteral("dia-cartao-fiscal"));
    VenderNoCartaoPorTeclado(r, j.Principal(), QStringLiteral("CARTÃO DÉBITO"), QStringLiteral("dia-cartao-fiscal"));
    TEstradaREADME cancelamento(QStringLiteral("the NFC-e card sale's cancellation"));
    AbrirVendaPeloHistorico(r, j.Principal(), cancelamento);
    r.Em(QStringLiteral("Cancelamento da venda"),
         [t = cancelamento.Proxima(QStringLiteral("Cancelamento da venda"))](QWidget*) { PressionarTeclas(t); });
    r.Quando(QStringLiteral("cancelamento concluido"), ModalAtivaCom(QStringLiteral("Cancelamento concluido.")),
             [t = cancelamento.Proxima(QStringLiteral("Cancelamento concluido."))](QWidget* janela) {
                 SalvarCaptura(*janela, QStringLiteral("dia-cartao-fiscal-cancelamento.png"));
                 PressionarTeclas(t);
             });
    SairDoHistoricoEFechar(r, j.Principal(), cancelamento);
    r.Iniciar();
    EXPECT_EQ(j.Programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();

    // The sale's NFC-e authorised and then cancelled by the 110111 with the
    // typed justification; the charge and its one reversal confirmed; the
    // DANFE, the card's copies, the reversal's and the cancellation's proof printed.
    EXPECT_EQ(Valor(j.T, QStringLiteral("select list(ESTADO || '/' || TOTAL, ' ') from TB_PDV_VENDA")),
              QStringLiteral("CANCELADA/55.80"));
    EXPECT_EQ(Valor(j.T, QStringLiteral("select list(ESTADO || '/' || CSTAT, ' ') from TB_PDV_FISCAL_DOCUMENTO")),
              QStringLiteral("CANCELADO/100"));
    EXPECT_EQ(Valor(j.T, QStringLiteral("select list(TIPO_EVENTO || '/' || ESTADO || '/' || JUSTIFICATIVA, ' ') "
                                        "from TB_PDV_CANCEL_NFCE")),
              QStringLiteral("110111/CONFIRMADO/") + justificativa);
    EXPECT_EQ(TransacoesCliSiTef(cenario), QStringLiteral("2:confirmada 211:confirmada"));
    const QString recibos = LerArquivo(pasta + QStringLiteral("/impressao-demonstracao.txt"));
    for (const char* trecho : {"Documento Auxiliar da Nota Fiscal de Consumidor", "Protocolo de Autorização",
                               "VIA CLIENTE", "VIA LOJA", "ESTORNO DEBITO", "Evento:    110111"})
        EXPECT_TRUE(recibos.contains(QString::fromUtf8(trecho))) << trecho << " em " << recibos.toStdString();
}

constexpr const char* VariavelPastaCartoes = "KESTRO_DIA_CARTOES_PASTA";

// The values of the first column, every row, sorted.
QStringList ValoresOrdenados(const TProgramaTeste& t, const QString& sql) {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(sql);
    QStringList valores;
    while (r.Proximo())
        valores << r.Texto(0).trimmed();
    valores.sort();
    return valores;
}

// The card road walked four times in one folder, in the child: credit,
// debit, credit, debit by keys at the real window. Each sale is charged once
// under its own document and NSU and confirmed; nothing is undone.
void QuatroVendasNoCartaoNoProcessoFilho() {
    const QString pasta = qEnvironmentVariable(VariavelPastaCartoes);
    ASSERT_EQ(QDir(QCoreApplication::applicationDirPath()).canonicalPath(), QDir(pasta).canonicalPath());
    const QString arquivo = ArquivoBancoDemonstracao(pasta);
    ASSERT_EQ(CartaoNoBanco(arquivo), QStringLiteral("901:CARTÃO DÉBITO:S 902:CARTÃO CRÉDITO:S|SSE000001|HOMOLOGACAO"));
    const QString cenario = qEnvironmentVariable("KESTRO_CLISITEF_CENARIO");

    TJanelaCartao j(arquivo);
    ASSERT_NE(j.Iniciar(), nullptr) << j.T.Erros.join(u'\n').toStdString();
    TRoteiroTeclado r(QStringLiteral("dia-cartoes"));
    const QString formas[] = {QStringLiteral("CARTÃO CRÉDITO"), QStringLiteral("CARTÃO DÉBITO"),
                              QStringLiteral("CARTÃO CRÉDITO"), QStringLiteral("CARTÃO DÉBITO")};
    for (int i = 0; i < 4; ++i)
        VenderNoCartaoPorTeclado(r, j.Principal(), formas[i], QStringLiteral("dia-cartoes-%1").arg(i + 1), i == 0);
    r.Quando(QStringLiteral("fechar"), j.Principal(), [](QWidget*) { Pressionar(Qt::Key_F4, Qt::AltModifier); });
    Confirmar(r, QStringLiteral("Deseja realmente fechar o aplicativo?"));
    r.Iniciar();
    EXPECT_EQ(j.Programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();

    EXPECT_EQ(ValoresOrdenados(j.T, QStringLiteral("select ESTADO || '/' || TOTAL from TB_PDV_VENDA")),
              QStringList(4, QStringLiteral("CONCLUIDA/55.80")));
    EXPECT_EQ(TransacoesCliSiTef(cenario), QStringLiteral("3:confirmada 2:confirmada 3:confirmada 2:confirmada"));
    EXPECT_EQ(ValoresOrdenados(j.T, QStringLiteral("select ESTADO || '/' || IDENTIFICACAO_EXTERNA from "
                                                   "TB_PDV_PAGAMENTO")),
              (QStringList{"APROVADO/000777", "APROVADO/000778", "APROVADO/000779", "APROVADO/000780"}));
    // One confirmed file per sale, each under its own document.
    const QDir tef(QDir(pasta).filePath(QStringLiteral("TEF/COMERCIAL")));
    QStringList documentos;
    for (const QString& nome : tef.entryList({QStringLiteral("Kac_*.tef")}, QDir::Files)) {
        TEF::TKacTEFRespCliSiTef resposta;
        resposta.LeArquivo(tef.filePath(nome));
        EXPECT_TRUE(resposta.CNFEnviado()) << nome.toStdString();
        documentos << resposta.DocumentoVinculado;
    }
    EXPECT_EQ(documentos.size(), 4) << documentos.join(u' ').toStdString();
    documentos.removeDuplicates();
    EXPECT_EQ(documentos.size(), 4) << documentos.join(u' ').toStdString();
}

} // namespace

// The README's card road sells as often as it is walked in one folder: two
// credit and two debit sales, each a new NSU of the simulator's scenario.
TEST(DiaDemonstracao, DuasVendasNoCreditoEDuasNoDebitoNaMesmaPastaPeloScriptDoTEFSimulado) {
    if (qEnvironmentVariableIsSet(VariavelPastaCartoes)) {
        QuatroVendasNoCartaoNoProcessoFilho();
        return;
    }
    const QString pasta = PrepararPastaDaLoja(QStringLiteral("dia-cartoes"));
    ASSERT_FALSE(pasta.isEmpty());
    (void)ExecutarScriptComOFilho(VariavelPastaCartoes, pasta,
                                  PastaFontes() + QStringLiteral("/scripts/tef-simulado.sh"), {}, 300000);
    EXPECT_EQ(CartaoNoBanco(ArquivoBancoDemonstracao(pasta)),
              QStringLiteral("901:CARTÃO DÉBITO:N 902:CARTÃO CRÉDITO:N|N|PRODUCAO"));
}

TEST(DiaDemonstracao, UmaVendaNoCartaoDeCreditoECancelamentoPeloScriptDoTEFSimulado) {
    if (qEnvironmentVariableIsSet(VariavelPastaCartao)) {
        DiaCartaoNoProcessoFilho();
        return;
    }
    const QString pasta = PrepararPastaDaLoja(QStringLiteral("dia-cartao"));
    ASSERT_FALSE(pasta.isEmpty());
    const QString arquivo = ArquivoBancoDemonstracao(pasta);
    EXPECT_EQ(CartaoNoBanco(arquivo), QStringLiteral("|N|PRODUCAO"));
    (void)ExecutarScriptComOFilho(VariavelPastaCartao, pasta,
                                  PastaFontes() + QStringLiteral("/scripts/tef-simulado.sh"), {});
    // Afterwards the shop is as it was: no SiTef, no library, and of the card
    // forms only the one paid with, inactive.
    EXPECT_EQ(CartaoNoBanco(arquivo), QStringLiteral("902:CARTÃO CRÉDITO:N|N|PRODUCAO"));
    EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("libclisitef.so"))));
}

// The README's card road made fiscal, its two commands as written: once
// "scripts/sefaz-simulada.sh /CONFIG", the settings centre's fiscal set-up;
// then "scripts/tef-simulado.sh --sefaz-simulada", the debit sale with its
// NFC-e and its cancellation. The simulator got one authorisation and one
// event; the shop's card set-up and the trusted authorities are as they were.
TEST(DiaDemonstracao, UmaVendaNoCartaoComNFCeECancelamentoPelosScriptsDoTEFEDaSefazSimulados) {
    if (qEnvironmentVariableIsSet(VariavelPastaCartaoFiscal)) {
        DiaCartaoFiscalNoProcessoFilho();
        return;
    }
    if (const QString sem = SemNamespaceDeMontagem(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    const QString pasta = PrepararPastaDaLoja(QStringLiteral("dia-cartao-fiscal"));
    ASSERT_FALSE(pasta.isEmpty());
    ASSERT_TRUE(
        QFile::link(TSimuladorSefaz::Programa(), QDir(pasta).filePath(QStringLiteral("kestro_sefaz_simulator"))));
    for (const QStringList& comando :
         {QStringList{QStringLiteral("scripts/sefaz-simulada.sh"), QStringLiteral("/CONFIG")},
          QStringList{QStringLiteral("scripts/tef-simulado.sh"), QStringLiteral("--sefaz-simulada")}}) {
        SCOPED_TRACE(comando.join(u' ').toStdString());
        const QString copias = NovaPastaTemporaria(QStringLiteral("autoridades"));
        (void)ExecutarScriptComOFilho(
            VariavelPastaCartaoFiscal, pasta, QStringLiteral("unshare"),
            ArgumentosNamespace(copias, QStringList{PastaFontes() + u'/' + comando[0]} + comando.mid(1)));
        ConferirAutoridadesSemAC(copias, QDir(pasta).filePath(QStringLiteral("../sefaz-simulada")));
    }
    const QString estado = QDir(pasta).filePath(QStringLiteral("../sefaz-simulada"));
    EXPECT_EQ(RequisicoesSefaz(estado, QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(RequisicoesSefaz(estado, QStringLiteral("NFeRecepcaoEvento4")), 1);
    EXPECT_EQ(CartaoNoBanco(ArquivoBancoDemonstracao(pasta)), QStringLiteral("901:CARTÃO DÉBITO:N|N|PRODUCAO"));
    EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("libclisitef.so"))));
}

// A database that is not the demonstration shop as it was made (another
// company, a terminal with a SiTef of its own) is refused before anything
// changes, and the program is not started.
TEST(DiaDemonstracao, OScriptDoTEFSimuladoSoAlteraALojaDeDemonstracao) {
    const struct {
        const char* Alteracao;
        const char* Recusa;
    } casos[] = {
        {"update TB_EMPRESA set CNPJ = '44555666000177', RAZAO_SOCIAL = 'MERCADO DO BAIRRO'",
         "O banco nao e o da loja de demonstracao"},
        {"update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '10.0.0.5', SITEF_LOJA = '00000042', "
         "SITEF_TERMINAL = 'SE000042', SITEF_PORTAPINPAD = 1 where ID_CONFIGURACAO = 1",
         "O terminal 1 ja tem um SiTef configurado"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Recusa);
        const QString pasta = PrepararPastaDaLoja(QStringLiteral("tef-recusa"), QString::fromLatin1(caso.Alteracao));
        ASSERT_FALSE(pasta.isEmpty());
        const QString arquivo = ArquivoBancoDemonstracao(pasta);
        const QString antes = CartaoNoBanco(arquivo);
        QProcess script;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KESTRO_PASTA_PROGRAMA"), pasta);
        script.setProcessEnvironment(ambiente);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(PastaFontes() + QStringLiteral("/scripts/tef-simulado.sh"), {});
        ASSERT_TRUE(script.waitForFinished(60000));
        const QString saida = QString::fromUtf8(script.readAll());
        EXPECT_EQ(script.exitCode(), 1) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QString::fromLatin1(caso.Recusa))) << saida.toStdString();
        EXPECT_EQ(CartaoNoBanco(arquivo), antes);
        EXPECT_FALSE(QFile::exists(QDir(pasta).filePath(QStringLiteral("libclisitef.so"))));
    }
}

namespace {

constexpr const char* VariavelPastaCartaoInterrompido = "KESTRO_DIA_CARTAO_INTERROMPIDO_PASTA";
// Set for the first run: the window the program is killed at.
constexpr const char* VariavelMorrerEm = "KESTRO_DIA_CARTAO_MORRER_EM";

// The README's sentence on a copy killed before the card data: its message
// in double quotes after the window's title.
QString MensagemDoREADMEAposMorte() {
    const QString readme = LerArquivo(PastaFontes() + QStringLiteral("/README.md"));
    const QRegularExpression frase(
        QStringLiteral("killed before the card data[^\"]*\"Retomada do pagamento SiTef\"[^\"]*\"([^\"]+)\""));
    return frase.match(readme).captured(1).simplified();
}

// In the child. First run: the README's credit sale up to `morrerEm`, the
// program killed there. Second run: the start-up's message, answered as the
// README says, and the sale, kept at the checkout with its items, paid by the
// same card road from its F12 on; the program closed.
void CartaoInterrompidoNoProcessoFilho() {
    const QString pasta = qEnvironmentVariable(VariavelPastaCartaoInterrompido);
    TJanelaCartao j(ArquivoBancoDemonstracao(pasta));
    ASSERT_NE(j.Iniciar(), nullptr) << j.T.Erros.join(u'\n').toStdString();
    TRoteiroTeclado r(QStringLiteral("dia-cartao-interrompido"));
    const QString morrerEm = qEnvironmentVariable(VariavelMorrerEm);
    if (!morrerEm.isEmpty()) {
        VenderNoCartaoPorTeclado(r, j.Principal(), QStringLiteral("CARTÃO CRÉDITO"),
                                 QStringLiteral("dia-cartao-interrompido"), true, morrerEm);
        r.Iniciar();
        (void)j.Programa.ExecutarLaco();
        ADD_FAILURE() << "o programa nao foi morto: " << r.Executados().join(u'\n').toStdString();
        return;
    }
    QString mensagem;
    r.Quando(QStringLiteral("retomada na partida"), ModalAtivaCom(QStringLiteral("Retomada do pagamento SiTef")),
             [&mensagem](QWidget* janela) {
                 mensagem = Mensagens::Teste::TextoMensagem(janela);
                 SalvarCaptura(*janela, QStringLiteral("dia-cartao-interrompido-retomada.png"));
                 Pressionar(Qt::Key_Return);
             });
    // The card road again from the sale left at the checkout with its items.
    TEstradaREADME e(QStringLiteral("the card sale"));
    for (const char* janela : {"checkout", "Abrir cupom", "checkout"})
        (void)e.Proxima(QString::fromLatin1(janela));
    r.Quando(QStringLiteral("receber de novo"), j.Principal(),
             [t = e.Proxima(QStringLiteral("checkout"))](QWidget* janela) {
                 SalvarCaptura(*janela, QStringLiteral("dia-cartao-interrompido-caixa.png"));
                 PressionarTeclas(t);
             });
    // The payment screen opens at its payment forms: the sale was already in payment.
    (void)e.Proxima(QStringLiteral("Pagamentos da venda"));
    PagarNoCartaoPorTeclado(r, j.Principal(), QStringLiteral("CARTÃO CRÉDITO"),
                            QStringLiteral("dia-cartao-interrompido"), e);
    r.Quando(QStringLiteral("fechar"), j.Principal(), [](QWidget*) { Pressionar(Qt::Key_F4, Qt::AltModifier); });
    Confirmar(r, QStringLiteral("Deseja realmente fechar o aplicativo?"));
    r.Iniciar();
    EXPECT_EQ(j.Programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    EXPECT_EQ(mensagem, QStringLiteral("Retomada do pagamento SiTef|") +
                            MensagemDoREADMEAposMorte() + u'|');
    EXPECT_FALSE(MensagemDoREADMEAposMorte().isEmpty());
}

// The simulator's calls of one function, each as its arguments' `campos`
// joined by '/', in their order.
QStringList ChamadasCliSiTef(const QString& cenario, const QString& funcao, const QStringList& campos) {
    QFile f(QFileInfo(cenario).dir().filePath(QStringLiteral("registro.jsonl")));
    QStringList r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    while (!f.atEnd()) {
        const QJsonObject linha = QJsonDocument::fromJson(f.readLine()).object();
        if (linha.value(QStringLiteral("funcao")).toString() != funcao) continue;
        QStringList valores;
        for (const QString& campo : campos)
            valores << linha.value(QStringLiteral("argumentos")).toObject().value(campo).toVariant().toString();
        r << valores.join(u'/');
    }
    return r;
}

} // namespace

// The README's card sale with the demonstration's copy killed before the
// card data (the SiTef menu, the last four digits' field): the next run of
// the script undoes the attempt by itself at the start, says what the
// README says, and the sale, kept on its payment screen, is paid by card
// once. The simulator holds one charge, the second attempt's.
TEST(DiaDemonstracao, UmaVendaNoCartaoInterrompidaAntesDosDadosDoCartaoEDesfeitaNaPartidaSeguinte) {
    if (qEnvironmentVariableIsSet(VariavelPastaCartaoInterrompido)) {
        CartaoInterrompidoNoProcessoFilho();
        return;
    }
    for (const char* morrerEm : {"SiTef menu", "SiTef field"}) {
        SCOPED_TRACE(morrerEm);
        const QString pasta = PrepararPastaDaLoja(QStringLiteral("dia-cartao-interrompido"));
        ASSERT_FALSE(pasta.isEmpty());
        const QString cenario = QDir(pasta).filePath(QStringLiteral("../tef-simulado/cenario.json"));
        qputenv(VariavelMorrerEm, morrerEm);
        QProcess morta;
        IniciarScriptComOFilho(morta, VariavelPastaCartaoInterrompido, pasta,
                               PastaFontes() + QStringLiteral("/scripts/tef-simulado.sh"), {});
        const bool terminou = morta.waitForFinished(120000);
        qunsetenv(VariavelMorrerEm);
        ASSERT_TRUE(terminou);
        const QString saida = QString::fromUtf8(morta.readAll());
        ASSERT_NE(morta.exitCode(), 0) << saida.toStdString();
        ASSERT_TRUE(saida.contains(QStringLiteral("Killed"))) << saida.toStdString();
        // Killed: the attempt started at the library, nothing approved.
        ASSERT_EQ(ChamadasCliSiTef(cenario, QStringLiteral("IniciaFuncaoSiTefInterativo"), {QStringLiteral("funcao")})
                      .join(u' '),
                  QStringLiteral("130 3"));
        EXPECT_EQ(TransacoesCliSiTef(cenario), QString());

        (void)ExecutarScriptComOFilho(VariavelPastaCartaoInterrompido, pasta,
                                      PastaFontes() + QStringLiteral("/scripts/tef-simulado.sh"), {});
        // The killed attempt undone at the library under its own document, the
        // second one charged and confirmed: one charge held, the sale paid once.
        const QStringList finalizacoes =
            ChamadasCliSiTef(cenario, QStringLiteral("FinalizaFuncaoSiTefInterativo"),
                             {QStringLiteral("confirma"), QStringLiteral("documento")});
        ASSERT_EQ(finalizacoes.size(), 2) << finalizacoes.join(u' ').toStdString();
        EXPECT_TRUE(finalizacoes[0].startsWith(u"0/")) << finalizacoes[0].toStdString();
        EXPECT_TRUE(finalizacoes[1].startsWith(u"1/")) << finalizacoes[1].toStdString();
        EXPECT_NE(finalizacoes[0].mid(2), finalizacoes[1].mid(2));
        EXPECT_EQ(TransacoesCliSiTef(cenario), QStringLiteral("3:confirmada"));
        const TProgramaTeste t(TBancoTeste::Existente(ArquivoBancoDemonstracao(pasta)));
        EXPECT_EQ(Valor(t, QStringLiteral("select list(ESTADO || '/' || TOTAL, ' ') from TB_PDV_VENDA")),
                  QStringLiteral("CONCLUIDA/55.80"));
        EXPECT_EQ(ValoresOrdenados(t, QStringLiteral("select ESTADO || '/' || coalesce(IDENTIFICACAO_EXTERNA, '') "
                                                     "from TB_PDV_PAGAMENTO")),
                  (QStringList{"APROVADO/000780", "CANCELADO/"}));
    }
}
