// The README's fiscal terminal as a shop lives it: the program's folder as
// scripts/sefaz-simulada.sh leaves it, the terminal made fiscal in the
// settings centre by keys ("Trying a fiscal sale", the certificate chosen by
// serial number among the password-protected files of CERTIFICADOS), then a
// cash sale at the real window while the authority answers HTTP 500: the
// NFC-e unknown, its offline substitute printed. While the queue cannot reach
// the authority the status panel (F8) shows its last failure, and past the
// offline deadline the NFC-e maintenance window says the deadline is over.
// With the authority back the program's own fiscal queue, within its cycle,
// queries the unknown NFC-e, sends both documents with the chosen certificate
// and cancels the original by substitution (110112); the till's pending
// indicator clears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <openssl/bn.h>
#include <openssl/x509.h>
#include <optional>

#include "checkout/TelaPrincipal.h"
#include "checkout/TelaStatusTerminal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

void Executar(const TProgramaTeste& t, const QString& sql) {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql);
    tx.Confirmar();
}

// A condition over the database for a keyboard step, read at most once a
// second (a step's condition runs on every tick of the script).
std::function<bool()> NoBanco(const TProgramaTeste& t, std::function<bool(const TProgramaTeste&)> condicao,
                              std::function<bool()> janela) {
    auto relogio = std::make_shared<QElapsedTimer>();
    return [&t, condicao = std::move(condicao), janela = std::move(janela), relogio] {
        if (!janela()) return false;
        if (relogio->isValid() && relogio->elapsed() < 1000) return false;
        relogio->start();
        return condicao(t);
    };
}

// The sale's documents, by number: "<number>/<tpEmis>/<state>" each.
QString Documentos(const TProgramaTeste& t) {
    return Valor(t, QStringLiteral("select list(NUMERO || '/' || TP_EMISSAO || '/' || trim(ESTADO), ' ') from "
                                   "(select NUMERO, TP_EMISSAO, ESTADO from TB_PDV_FISCAL_DOCUMENTO order by NUMERO)"));
}

// The serial number (upper-case hex) of every signing certificate in the
// simulator's raw requests of `servico` (its file suffix) after the first `desde`.
QStringList SeriesAssinantes(const QString& pasta, const QString& servico, int desde = 0) {
    QStringList series;
    const QStringList arquivos =
        QDir(pasta).entryList({QStringLiteral("*-") + servico + QStringLiteral(".txt")}, QDir::Files, QDir::Name);
    static const QRegularExpression certificado(QStringLiteral("<X509Certificate>([^<]+)</X509Certificate>"));
    for (int i = desde; i < arquivos.size(); ++i) {
        QFile f(QDir(pasta).filePath(arquivos[i]));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QRegularExpressionMatch m = certificado.match(QString::fromLatin1(f.readAll()));
        if (!m.hasMatch()) {
            series << QStringLiteral("(sem assinatura)");
            continue;
        }
        const QByteArray der =
            QByteArray::fromBase64(m.captured(1).remove(QRegularExpression(QStringLiteral("\\s"))).toLatin1());
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        X509* x = d2i_X509(nullptr, &p, der.size());
        if (!x) {
            series << QStringLiteral("(certificado ilegivel)");
            continue;
        }
        BIGNUM* n = ASN1_INTEGER_to_BN(X509_get_serialNumber(x), nullptr);
        char* hex = BN_bn2hex(n);
        series << QString::fromLatin1(hex).toUpper();
        OPENSSL_free(hex);
        BN_free(n);
        X509_free(x);
    }
    return series;
}

// Number of the simulator's raw requests of a service.
int Requisicoes(const QString& pasta, const QString& servico) {
    return int(QDir(pasta).entryList({QStringLiteral("*-") + servico + QStringLiteral(".txt")}, QDir::Files).size());
}

// What the authority does while the sale is made, and how the sale ends.
struct TCasoOffline {
    QStringList Comportamentos; // the simulator's control lines before the sale
    const char* Falha;          // in the queue's last failure the status panel shows
    const char* Documentos;     // the sale's documents in the end
    const char* Original;       // what the authority holds of NFC-e 1
    const char* Eventos110112;  // the cancellations by substitution it received
    const char* Captura;        // in the screenshots' names
    // The shop's certificate file taken away once the sale is made: the
    // queue cannot sign, and the program is closed after the checks.
    bool SemCertificado = false;
};

void VenderOfflineETransmitirQuandoASefazVolta(const TCasoOffline& c) {
    TOpcoesSimulador opcoesSefaz;
    opcoesSefaz.PastaRequisicoes = NovaPastaTemporaria(QStringLiteral("requisicoes-sefaz"));
    TSimuladorSefaz sefaz(opcoesSefaz);
    TProgramaTeste t; // the demonstration shop, terminal 1
    PrepararPastaProgramaFiscal(sefaz);
    TornarTerminalFiscal(t.Banco.Caminho(), 1, t.Config.Pasta);
    const QString serie = Valor(t, QStringLiteral("select NFE_CERTIFICADO_NUMERO from TB_ECF_CONFIGURACAO where "
                                                  "ID_CONFIGURACAO = 1"))
                              .toUpper();
    ASSERT_FALSE(serie.isEmpty());

    for (const QString& linha : c.Comportamentos)
        sefaz.Comando(linha);
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    ASSERT_NE(programa.Modulos().Tela, nullptr);
    Apresentacao::TFrmKestroVevUVU& tela = *programa.Modulos().Tela;
    bool iniciada = false;
    QObject::connect(&tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    const auto principal = [&] { return ProntaParaTecla(tela, iniciada); };
    const QString codigo = CodigosProdutosDemonstracao().value(2);

    // The queue works in the background for minutes: the script waits that long.
    TRoteiroTeclado r(QStringLiteral("readme-fiscal"), 420000);
    AbrirDiaComFundoPorTeclado(r, principal);
    r.Quando(QStringLiteral("abrir venda"), principal, [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.EmTitulo(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Quando(QStringLiteral("item"), principal, [&](QWidget*) {
        Digitar(codigo);
        Pressionar(Qt::Key_Return);
    });
    r.Quando(QStringLiteral("receber"), principal, [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Em(QStringLiteral("Pagamentos da venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Quando(QStringLiteral("pagina de pagamento"), NaPaginaDePagamento, [](QWidget*) {
        Digitar(QStringLiteral("10,00"));
        Pressionar(Qt::Key_F1);
    });
    r.Em(QStringLiteral("Venda concluída"), [&](QWidget* janela) {
        if (c.SemCertificado) {
            QDir certificados(QCoreApplication::applicationDirPath() + QStringLiteral("/CERTIFICADOS"));
            for (const QString& arquivo : certificados.entryList({QStringLiteral("*.pfx")}, QDir::Files))
                EXPECT_TRUE(certificados.remove(arquivo)) << arquivo.toStdString();
        }
        SalvarCaptura(*janela, QStringLiteral("readme-fiscal-%1-offline-concluida.png").arg(QLatin1String(c.Captura)));
        Pressionar(Qt::Key_Return);
    });

    // The offline substitute printed; the queue has tried and failed.
    std::optional<QString> detalheFila;
    r.Quando(QStringLiteral("falha da fila"),
             NoBanco(
                 t,
                 [&c](const TProgramaTeste& t) {
                     return Valor(t, QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA"))
                         .contains(QString::fromUtf8(c.Falha));
                 },
                 principal),
             [&](QWidget*) { Pressionar(Qt::Key_F8); });
    r.Quando(
        QStringLiteral("painel de status"),
        [] { return qobject_cast<Apresentacao::TFrmStatusTerminal*>(QApplication::activeModalWidget()); },
        [&](QWidget*) {
            auto* status = qobject_cast<Apresentacao::TFrmStatusTerminal*>(QApplication::activeModalWidget());
            detalheFila = status->lblFila->text();
            SalvarCaptura(*status, QStringLiteral("readme-fiscal-%1-status-falha.png").arg(QLatin1String(c.Captura)));
            status->btnVoltar->setFocus();
            Pressionar(Qt::Key_Space);
        });

    // Past the offline deadline (aged here), the maintenance window says so.
    QString mensagemManutencao;
    r.Quando(QStringLiteral("prazo vencido"), principal, [&](QWidget*) {
        Executar(t, QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PRAZO_TRANSMISSAO = dateadd(-1 minute to "
                                   "current_timestamp)"));
        Pressionar(Qt::Key_F1);
    });
    r.Em(QStringLiteral("Manutenção de NFC-e"), [](QWidget*) { Pressionar(Qt::Key_F9, Qt::AltModifier); });
    // "Pendências fiscais" (one up from "Precisa de ação"), then "Filtrar".
    r.Quando(
        QStringLiteral("manutencao aberta"),
        [] { return qobject_cast<Fiscal::Manutencao::TFrmNFCeManutencao*>(QApplication::activeWindow()); },
        [](QWidget* janela) {
            auto* filtro = Controle<QComboBox>(janela, "CbxTipoFiltro");
            filtro->setFocus(Qt::MouseFocusReason);
            while (filtro->currentText() != QString::fromUtf8("Pendências fiscais") && filtro->currentIndex() > 0)
                Pressionar(Qt::Key_Up);
            PressionarBotao(janela, "btnFiltrar");
        });
    r.Quando(
        QStringLiteral("pendencia listada"),
        [] {
            auto* m = qobject_cast<Fiscal::Manutencao::TFrmNFCeManutencao*>(QApplication::activeWindow());
            return m && m->GridNFCe->rowCount() > 0;
        },
        [&](QWidget* janela) {
            auto* m = static_cast<Fiscal::Manutencao::TFrmNFCeManutencao*>(janela);
            m->GridNFCe->setFocus();
            Pressionar(Qt::Key_Home, Qt::ControlModifier);
            mensagemManutencao = m->lblMensagem->text();
            SalvarCaptura(*janela,
                          QStringLiteral("readme-fiscal-%1-manutencao-prazo.png").arg(QLatin1String(c.Captura)));
            Pressionar(Qt::Key_Escape);
        });

    if (c.SemCertificado) {
        r.Quando(QStringLiteral("fechar"), principal, [](QWidget*) { Pressionar(Qt::Key_F4, Qt::AltModifier); });
        Confirmar(r, QStringLiteral("Deseja realmente fechar o aplicativo?"));
    }

    // The authority back: the program's own queue sends both within its cycle.
    QHash<QString, int> antes;
    const QStringList servicos{QStringLiteral("NFeAutorizacao4"), QStringLiteral("NFeConsultaProtocolo4"),
                               QStringLiteral("NFeRecepcaoEvento4")};
    if (!c.SemCertificado) r.Quando(QStringLiteral("sefaz de volta"), principal, [&](QWidget*) {
        for (const QString& servico : servicos)
            antes[servico] = Requisicoes(opcoesSefaz.PastaRequisicoes, servico);
        sefaz.Comando(QStringLiteral("http500=0"));
    });
    if (!c.SemCertificado) r.Quando(QStringLiteral("fila concluida"),
             NoBanco(
                 t,
                 [&](const TProgramaTeste& t) {
                     return Valor(t, QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")) == u"CONCLUIDA" &&
                            tela.ValoresIndicadores()[3]->text() == u"Modo normal";
                 },
                 principal),
             [&](QWidget*) {
                 SalvarCaptura(tela,
                               QStringLiteral("readme-fiscal-%1-fila-concluida.png").arg(QLatin1String(c.Captura)));
                 Pressionar(Qt::Key_F4, Qt::AltModifier);
             });
    if (!c.SemCertificado) Confirmar(r, QStringLiteral("Deseja realmente fechar o aplicativo?"));
    r.Iniciar();
    EXPECT_EQ(programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();

    // What the queue's failure showed.
    ASSERT_TRUE(detalheFila.has_value());
    EXPECT_TRUE(detalheFila->contains(QStringLiteral("Fila NFC-e: 1 pendente(s)"))) << detalheFila->toStdString();
    EXPECT_TRUE(detalheFila->contains(QStringLiteral("\nUltima falha: ")) &&
                detalheFila->contains(QString::fromUtf8(c.Falha)))
        << detalheFila->toStdString();
    EXPECT_TRUE(mensagemManutencao.startsWith(QStringLiteral("Meta operacional de reenvio ultrapassada. ")) &&
                mensagemManutencao.contains(QString::fromUtf8(c.Falha)))
        << mensagemManutencao.toStdString();
    if (c.SemCertificado) return;

    // The unknown NFC-e 1 and its offline substitute 2: the queue queried the
    // first, sent the second and settled the first, every request it made
    // signed with the certificate the settings centre chose.
    EXPECT_EQ(Documentos(t), QString::fromLatin1(c.Documentos));
    EXPECT_EQ(Valor(t, QStringLiteral("select I.ESTADO from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO "
                                      "D on D.ID = I.ID_DOCUMENTO where D.TP_EMISSAO = 9")),
              QStringLiteral("CONFIRMADA"));
    EXPECT_EQ(sefaz.Situacao(Valor(t, QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where NUMERO = 1"))),
              QString::fromLatin1(c.Original));
    EXPECT_EQ(sefaz.Situacao(Valor(t, QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where NUMERO = 2"))),
              QStringLiteral("100"));
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento:110112")), QStringLiteral("OK ") + c.Eventos110112);
    EXPECT_GT(Requisicoes(opcoesSefaz.PastaRequisicoes, QStringLiteral("NFeConsultaProtocolo4")),
              antes.value(QStringLiteral("NFeConsultaProtocolo4")));
    QStringList assinantes;
    for (const QString& servico : {QStringLiteral("NFeAutorizacao4"), QStringLiteral("NFeRecepcaoEvento4")})
        assinantes << SeriesAssinantes(opcoesSefaz.PastaRequisicoes, servico, antes.value(servico));
    ASSERT_FALSE(assinantes.isEmpty());
    for (const QString& s : assinantes)
        EXPECT_EQ(s, serie);
    const QString recibos = [&] {
        QFile f(t.Config.Pasta + QStringLiteral("/impressao-demonstracao.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }();
    EXPECT_TRUE(recibos.contains(QString::fromUtf8("EMITIDA EM CONTINGÊNCIA"))) << recibos.toStdString();
}

} // namespace

// Every request answered HTTP 500: NFC-e 1 never reached the authority and is
// settled without it; the substitute is authorised.
TEST(TerminalFiscalREADME, VendaOfflineComHTTP500TransmitidaPelaFilaQuandoASefazVolta) {
    if (const QString sem = SemPastaProgramaPropria(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    VenderOfflineETransmitirQuandoASefazVolta(
        {{QStringLiteral("http500=1")}, "Erro HTTP: 500", "1/1/REGULARIZADO 2/9/AUTORIZADO", "217", "0", "http500"});
}

// Its send processed and its answer lost, then HTTP 500: NFC-e 1 is found
// authorised and cancelled by substitution (110112) once the substitute is.
TEST(TerminalFiscalREADME, VendaOfflineComRespostaPerdidaCanceladaPorSubstituicaoQuandoASefazVolta) {
    if (const QString sem = SemPastaProgramaPropria(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    VenderOfflineETransmitirQuandoASefazVolta(
        {{QStringLiteral("programar=autorizacao:fechar"), QStringLiteral("http500=1")},
         "Erro HTTP: 500",
         "1/1/CANCELADO 2/9/AUTORIZADO",
         "101 110112",
         "1",
         "resposta-perdida"});
}

// The shop's certificate file gone once the offline sale is made: the queue
// cannot sign nor identify itself to the authority, and says so.
TEST(TerminalFiscalREADME, FilaSemOCertificadoMostraAFalhaNoStatusENaManutencao) {
    if (const QString sem = SemPastaProgramaPropria(); !sem.isEmpty()) GTEST_SKIP() << sem.toStdString();
    VenderOfflineETransmitirQuandoASefazVolta(
        {{QStringLiteral("http500=1")}, "não encontrado!", "", "", "", "sem-certificado", true});
}
