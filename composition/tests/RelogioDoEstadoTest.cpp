// The program's one clock, the issuing state's, on the whole roads: the real
// program of a fiscal terminal at the SEFAZ simulator, its checkout window
// driven by keys and its REST service, run again in one child process per
// computer zone (Tokyo, UTC, São Paulo), the program's and the simulator's
// clocks at 23:40 of 31 December on the state's clock and then past its
// midnight, the back office's IBS/CBS rule split at 1 January. Every stored
// moment, document, screen time and file day is compared with the state's
// clock; a second start under another computer zone moves none of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/MontagemRegistrosPAF.h"
#include "fiscal_files/PosicaoEstoqueSC.h"
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Dialogo.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

// A shop of the state (its address and registration the fixture's) and the zone of its clock.
struct TLoja {
    const char* UF;
    const char* Zona;
};
constexpr TLoja SaoPaulo{"SP", "America/Sao_Paulo"};
constexpr TLoja Amazonas{"AM", "America/Manaus"};
constexpr TLoja DistritoFederal{"DF", "America/Sao_Paulo"};
constexpr TLoja SantaCatarina{"SC", "America/Sao_Paulo"};

// The year whose last night the tests live: the current one, the clocks move a few days at most.
int Ano() { return QDate::currentDate().year(); }
QDate Dezembro31() { return {Ano(), 12, 31}; }
QDate Janeiro1() { return {Ano() + 1, 1, 1}; }
QDateTime NaLoja(const TLoja& l, const QDate& dia, const QTime& hora) {
    return QDateTime(dia, hora, QTimeZone(QByteArray(l.Zona)));
}
// The state's offset at the instant, as the documents write it ("-03:00").
QString Offset(const TLoja& l, const QDateTime& instante) {
    const int s = QTimeZone(QByteArray(l.Zona)).offsetFromUtc(instante);
    return QString(s < 0 ? u'-' : u'+') + QStringLiteral("%1:00").arg(std::abs(s) / 3600, 2, 10, QChar(u'0'));
}
// The wall clock of a stored moment, to the minute.
QString Minuto(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }
QString Minuto(const QDate& dia, const char* hora) {
    return dia.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(hora);
}

// The program's clock and the simulator's at the instant.
void AcertarRelogios(TProgramaRESTFiscal& p, const QDateTime& instante) {
    Relogio::AjustarRelogioParaTeste(instante);
    p.Sefaz.AjustarRelogio(instante);
}

// The fiscal terminal of a shop of the state (the settings centre's save, as the README makes it).
struct TTerminalNaLoja : TProgramaRESTFiscal {
    explicit TTerminalNaLoja(const TLoja& l) : TProgramaRESTFiscal(1, nullptr, QString::fromLatin1(l.UF)) {}
};

// The demonstration's IBS/CBS rule split at 1 January: 0,9% of CBS until 31 December, 8,8% from then on.
void DividirRegraNoAnoNovo(TProgramaRESTFiscal& p) {
    p.Sql(QStringLiteral("update TB_PDV_RTC_REGRA set FIM_VIGENCIA = '%1-12-31 00:00:00'").arg(Ano()));
    p.Sql(QStringLiteral("insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, CCLASSTRIB, CST_IBSCBS, INICIO_VIGENCIA, "
                         "ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS) select 'RTC-JANEIRO', ID_LOTE, 'R', CCLASSTRIB, "
                         "CST_IBSCBS, '%1-01-01 00:00:00', 0.1, 0, 8.8 from TB_PDV_RTC_REGRA")
              .arg(Ano() + 1));
}

// The installation's EAD key, as the install command leaves it, for the PAF files.
void InstalarChaveEAD(TProgramaRESTFiscal& p) {
    const QString pasta = NovaPastaTemporaria(QStringLiteral("ead-relogio"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genrsa"), QStringLiteral("-traditional"), QStringLiteral("-out"),
                   pasta + QStringLiteral("/origem.pem"), QStringLiteral("1024")});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    Configuracao::TConfigFile& config = *p.T.Config.Config;
    Fiscal::InstalarChaveAssinaturaEAD(pasta + QStringLiteral("/origem.pem"), config,
                                       QFileInfo(config.FileName()).absolutePath());
}

// Started at the instant on both clocks, its window shown (the EAD key installed before a first start).
void Iniciar(TProgramaRESTFiscal& p, const QDateTime& instante, bool primeira = true) {
    if (primeira) {
        ASSERT_NO_FATAL_FAILURE(InstalarChaveEAD(p));
    }
    AcertarRelogios(p, instante);
    ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
    p.ImprimirEm(p.PortaDANFE());
    ASSERT_NE(p.Modulos().Tela, nullptr);
    ASSERT_TRUE(MostrarJanelaIniciada(*p.Modulos().Tela));
}

// The day opened and one sale at the checkout window by keys: F12, one unit
// of a product, 100,00 in cash. What the window's header showed then.
QString VenderPorTeclado(TProgramaRESTFiscal& p) {
    Apresentacao::TFrmKestroVevUVU& tela = *p.Modulos().Tela;
    TRoteiroTeclado r(QStringLiteral("relogio-estado-") + p.UF);
    const auto principal = [&tela] { return ProntaParaTecla(tela, true); };
    const auto naJanela = [&](const QString& descricao, std::function<void(QWidget*)> acao) {
        r.Quando(descricao, principal, std::move(acao));
    };
    AbrirDiaComFundoPorTeclado(r, principal);
    naJanela(QStringLiteral("abrir venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.EmTitulo(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    naJanela(QStringLiteral("item"), [](QWidget*) {
        Digitar(Composicao::CodigosProdutosDemonstracao().value(2));
        Pressionar(Qt::Key_Return);
    });
    QString cabecalho;
    auto* documento = tela.findChild<QLabel*>(QStringLiteral("FDocumentoCabecalho"));
    r.Quando(
        QStringLiteral("cabecalho do cupom"),
        [&] { return principal() && documento && documento->text().contains(u'/'); },
        [&](QWidget*) {
            cabecalho = documento->text();
            Pressionar(Qt::Key_F12);
        });
    r.Em(QStringLiteral("Pagamentos da venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.Quando(QStringLiteral("pagina de pagamento"), NaPaginaDePagamento, [](QWidget*) {
        Digitar(QStringLiteral("100,00"));
        Pressionar(Qt::Key_F1);
    });
    // The conclusion's window; any other message there is the failure it tells.
    r.Quando(
        QStringLiteral("venda concluida"),
        [] {
            QWidget* ativa = QApplication::activeWindow();
            return ativa && (JanelaMostra(ativa, QStringLiteral("Venda concluída")) ||
                             qobject_cast<Mensagens::TfrmMensagemVCL*>(ativa));
        },
        [](QWidget* janela) {
            if (!JanelaMostra(janela, QStringLiteral("Venda concluída")))
                ADD_FAILURE() << TextoMensagem(janela).toStdString();
            Pressionar(Qt::Key_Return);
        });
    naJanela(QStringLiteral("janela pronta"), [](QWidget*) {});
    EXPECT_TRUE(r.Executar(120000)) << r.Executados().join(u'\n').toStdString();
    return cabecalho;
}

// A sale of the integrating system for the buyer 123.456.789-09; the answer.
TRespostaREST VenderPelaAPI(TProgramaRESTFiscal& p, const QString& pedido) {
    QJsonObject corpo = QJsonDocument::fromJson(CorpoVendaFiscal(pedido)).object();
    corpo.insert(QStringLiteral("cliente"),
                 QJsonObject{{QStringLiteral("cpf_cnpj"), QStringLiteral("12345678909")},
                             {QStringLiteral("nome"), QStringLiteral("CONSUMIDOR DA NOITE")}});
    return p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                    QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

// What the database holds of each sale, in the order they were created.
struct TVendida {
    QDateTime Emissao, Criada, Protocolo;
    QString Estado, XML;
};
QList<TVendida> Vendidas(const TProgramaRESTFiscal& p) {
    QList<TVendida> lista;
    BancoDados::TConexao c = p.T.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(QStringLiteral(
        "select C.DT_EMISSAO, V.CRIADA_EM, C.DFE_DTHRPROTOCOLO, D.ESTADO, D.XML_AUTORIZADO from TB_PDV_VENDA V "
        "join TB_CUPOM C on C.ECF = V.LEGADO_ECF and C.DT_EMISSAO = V.LEGADO_EMISSAO join TB_PDV_FISCAL_PENDENCIA P "
        "on P.ID_VENDA = V.ID left join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID order by V.CRIADA_EM"));
    while (r.Proximo())
        lista << TVendida{r.DataHora(0), r.DataHora(1), r.Nulo(2) ? QDateTime() : r.DataHora(2), r.Texto(3).trimmed(),
                          r.Texto(4)};
    return lista;
}

QString Tag(const QString& xml, const char* tag) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(xml).captured(1);
}

// The sale of the night at the window, authorised with December's rule: its
// coupon, creation, document and header on the state's clock.
void ConferirVendaDaNoite(const TLoja& l, const QString& cabecalho, const TVendida& v) {
    EXPECT_TRUE(cabecalho.contains(Dezembro31().toString(QStringLiteral("dd/MM/yyyy 23:40"))))
        << cabecalho.toStdString();
    EXPECT_EQ(Minuto(v.Emissao), Minuto(Dezembro31(), "23:40"));
    EXPECT_EQ(Minuto(v.Criada), Minuto(Dezembro31(), "23:40"));
    ASSERT_EQ(v.Estado, QStringLiteral("AUTORIZADO"));
    const QString dhEmi = Tag(v.XML, "dhEmi");
    EXPECT_TRUE(dhEmi.startsWith(Dezembro31().toString(QStringLiteral("yyyy-MM-ddT23:40")))) << dhEmi.toStdString();
    EXPECT_TRUE(dhEmi.endsWith(Offset(l, NaLoja(l, Dezembro31(), QTime(23, 40))))) << dhEmi.toStdString();
    EXPECT_EQ(Tag(v.XML, "pCBS"), QStringLiteral("0.9000"));
    // The protocol's time stored on the state's clock too.
    EXPECT_EQ(v.Protocolo.date(), Dezembro31());
}

// The register file's J1 days and the identified-sales file's Z4 of a month, from the program's database,
// signed with its EAD key; written in a folder of this process's own (the program's ARQUIVOS is shared
// by the children of the computer zones, and each export there removes the others' temporaries).
struct TArquivosPAF {
    TProgramaRESTFiscal& P;
    QString Pasta = NovaPastaTemporaria(QStringLiteral("paf-relogio"));
    Fiscal::TExportadorPAFNFCe Exportador{
        Pasta, [this](const QString& a) { (void)P.Modulos().PDV->EAD().AssinarArquivoComEAD(a, false); }};

    explicit TArquivosPAF(TProgramaRESTFiscal& p) : P(p) {}
    BancoDados::TRegistro Empresa() const {
        BancoDados::TConexao c = P.T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return *tx.ConsultarRegistro(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1"));
    }
    QStringList J1(const QDate& dia) {
        BancoDados::TConexao c = P.T.Banco.Conectar();
        Fiscal::MontarRegistrosPAFNFCe(
            c, Empresa(), {}, [](const QString&) {}, [](const QString&) { return true; }, Exportador, dia, dia);
        Exportador.GerarRegistros(QStringLiteral("RegistrosPAFNFCe.TXT"));
        QStringList dias;
        for (const QString& linha : Linhas(QStringLiteral("RegistrosPAFNFCe.TXT")))
            if (linha.startsWith(QStringLiteral("J1"))) dias << linha.mid(16, 8);
        return dias;
    }
    QStringList Z4(int mes, int ano) {
        BancoDados::TConexao c = P.T.Banco.Conectar();
        // The developer's registration as the installation's identification gives it.
        const auto identificacao = Fiscal::TIdentificacaoAplicativo::Criar(
            QStringLiteral("2026.03.01"), [](const QString&, const QString& chave) {
                if (chave == u"IE") return QStringLiteral("110042490114");
                if (chave == u"UF") return QStringLiteral("SP");
                return QString();
            });
        Fiscal::MontarVendasIdentificadasPAF(mes, ano, {}, Exportador, identificacao, Empresa(), c,
                                             QDir(Pasta).filePath(QStringLiteral("ArqZ.TXT")));
        QStringList linhas;
        for (const QString& linha : Linhas(QStringLiteral("ArqZ.TXT")))
            if (linha.startsWith(QStringLiteral("Z4"))) linhas << linha.mid(2, 14) + u'/' + linha.mid(58, 16);
        return linhas;
    }
    QStringList Linhas(const QString& nome) const {
        QFile f(QDir(Pasta).filePath(nome));
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                   : QStringList();
    }
};

// The night in a shop of the state: the sale of 23:40 at the window, one of
// 23:45 over the REST service, the day closed at 23:50 and the next opened at
// 00:10 with its sale, and the PAF files of both days.
void NoiteNaLoja(const TLoja& l) {
    TTerminalNaLoja p(l);
    DividirRegraNoAnoNovo(p);
    ASSERT_NO_FATAL_FAILURE(Iniciar(p, NaLoja(l, Dezembro31(), QTime(23, 40))));
    const QString cabecalho = VenderPorTeclado(p);
    QList<TVendida> vendidas = Vendidas(p);
    ASSERT_EQ(vendidas.size(), 1);
    ConferirVendaDaNoite(l, cabecalho, vendidas[0]);

    AcertarRelogios(p, NaLoja(l, Dezembro31(), QTime(23, 45)));
    const TRespostaREST dezembro = VenderPelaAPI(p, QStringLiteral("PED-DEZEMBRO"));
    ASSERT_EQ(dezembro.Status, 200) << dezembro.Corpo.constData();
    // The integrator closes the day before the state's midnight and opens the next one after it (an open
    // day left across midnight is the window's turnover to settle, at a moment of its own).
    AcertarRelogios(p, NaLoja(l, Dezembro31(), QTime(23, 50)));
    const TRespostaREST fechado = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/fechardia"));
    ASSERT_EQ(fechado.Status, 200) << fechado.Corpo.constData();
    AcertarRelogios(p, NaLoja(l, Janeiro1(), QTime(0, 10)));
    const TRespostaREST aberto = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})");
    ASSERT_EQ(aberto.Status, 200) << aberto.Corpo.constData();
    const TRespostaREST janeiro = VenderPelaAPI(p, QStringLiteral("PED-JANEIRO"));
    ASSERT_EQ(janeiro.Status, 200) << janeiro.Corpo.constData();
    // The answer's protocol time is the state's wall clock, as it was written.
    const auto protocolo = [](const TRespostaREST& r) {
        return r.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("dthrprotocolo")).toString();
    };
    EXPECT_TRUE(protocolo(dezembro).startsWith(Dezembro31().toString(QStringLiteral("yyyy-MM-ddT23:45"))))
        << protocolo(dezembro).toStdString();
    EXPECT_TRUE(protocolo(janeiro).startsWith(Janeiro1().toString(QStringLiteral("yyyy-MM-ddT00:10"))))
        << protocolo(janeiro).toStdString();
    vendidas = Vendidas(p);
    ASSERT_EQ(vendidas.size(), 3);
    EXPECT_EQ(Minuto(vendidas[1].Emissao), Minuto(Dezembro31(), "23:45"));
    EXPECT_EQ(Minuto(vendidas[2].Emissao), Minuto(Janeiro1(), "00:10"));
    const QString dhEmi = Tag(vendidas[2].XML, "dhEmi");
    EXPECT_TRUE(dhEmi.startsWith(Janeiro1().toString(QStringLiteral("yyyy-MM-ddT00:10")))) << dhEmi.toStdString();
    EXPECT_TRUE(dhEmi.endsWith(Offset(l, NaLoja(l, Janeiro1(), QTime(0, 10))))) << dhEmi.toStdString();

    // The files of that night, each coupon on its state day.
    TArquivosPAF paf(p);
    const QString d31 = Dezembro31().toString(QStringLiteral("yyyyMMdd")),
                  j1 = Janeiro1().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(paf.J1(Dezembro31()), (QStringList{d31, d31}));
    EXPECT_EQ(paf.J1(Janeiro1()), QStringList{j1});
    EXPECT_EQ(paf.Z4(12, Ano()), QStringList{QStringLiteral("00012345678909/") + d31 + d31});
    EXPECT_EQ(paf.Z4(1, Ano() + 1), QStringList{QStringLiteral("00012345678909/") + j1 + j1});
}

// The generated-file dialog read and closed with "Voltar".
void LerDialogoArquivo(QString* arquivo) {
    AoAbrir<Fiscal::TFrmDlgGeracaoArquivo>([=](Fiscal::TFrmDlgGeracaoArquivo* d) {
        *arquivo = d->PathArquivo();
        Clicar(d, "btnCancelar");
    });
}

// The DF book of a day through the window's "Ferramentas" (the dialog's dates set to it): its C600 days.
QStringList LivroDF(TProgramaRESTFiscal& p, const QDate& dia) {
    QString arquivo;
    AoAbrir<Fiscal::TFrmSpedDFGeracao>([&](Fiscal::TFrmSpedDFGeracao* d) {
        d->edtDataInicial->setDate(dia);
        d->edtDataFinal->setDate(dia);
        ResponderMensagem(QStringLiteral("Deseja realmente gerar"));
        LerDialogoArquivo(&arquivo);
        Clicar(d, "btnConfirmar");
    });
    p.Modulos().Tela->Acao(QStringLiteral("actCotepe3505"))->trigger();
    QStringList dias;
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly))
        for (const QString& linha : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")))
            if (linha.startsWith(QStringLiteral("|C600|"))) dias << linha.split(u'|').value(11);
    QFile::remove(arquivo);
    return dias;
}

} // namespace

// In SP with the computer anywhere (Tokyo the case of the fault): the sale of
// 23:40 on 31 December is authorised with December's rule, and the night's
// documents and PAF files keep each coupon on the state's day.
TEST(RelogioDoEstado, NoiteDeAnoNovoEmSaoPaulo) {
    if (RodarEmCadaFusoDoComputador()) return;
    NoiteNaLoja(SaoPaulo);
}

// The same in AM, an hour behind Brasília (a computer on São Paulo time the case of the fault).
TEST(RelogioDoEstado, NoiteDeAnoNovoNoAmazonas) {
    if (RodarEmCadaFusoDoComputador()) return;
    NoiteNaLoja(Amazonas);
}

// The DF books generated at 23:50 from the window: 31 December's holds the
// coupon of 23:40, 1 January's does not.
TEST(RelogioDoEstado, LivroDoDFDaNoiteDeAnoNovo) {
    if (RodarEmCadaFusoDoComputador()) return;
    TTerminalNaLoja p(DistritoFederal);
    DividirRegraNoAnoNovo(p);
    p.Sql(QStringLiteral("update or insert into TB_CONTADOR (ID_CONTADOR, NOME, CRC, CPF, CIDADE, CEP, FONE) values "
                         "(1, 'ESCRITORIO CONTABIL', 'DF-012345/O-1', '12345678909', 'BRASILIA', '70000000', "
                         "'6130000000') matching (ID_CONTADOR)"));
    ASSERT_NO_FATAL_FAILURE(Iniciar(p, NaLoja(DistritoFederal, Dezembro31(), QTime(23, 40))));
    (void)VenderPorTeclado(p);
    ASSERT_EQ(Vendidas(p).value(0).Estado, QStringLiteral("AUTORIZADO"))
        << p.Valor(QStringLiteral("select list(ULTIMO_ERRO) from TB_PDV_FISCAL_PENDENCIA")).toStdString();
    AcertarRelogios(p, NaLoja(DistritoFederal, Dezembro31(), QTime(23, 50)));
    EXPECT_EQ(LivroDF(p, Dezembro31()), QStringList{Dezembro31().toString(QStringLiteral("ddMMyyyy"))});
    EXPECT_EQ(LivroDF(p, Janeiro1()), QStringList());
}

// The SC file of 31 December, exported at 23:50: its stock position (taken at
// 23:40) and every E2 dated the 31st, as the XML's date.
TEST(RelogioDoEstado, ArquivoDeSCDaNoiteDeAnoNovo) {
    if (RodarEmCadaFusoDoComputador()) return;
    TTerminalNaLoja p(SantaCatarina);
    p.Sql(QStringLiteral("update TB_PRODUTO set TIPO_ARREDONDAMENTO = 'A', ALIQ_IBSUF = 0.1, ALIQ_IBSMUN = 0"));
    AcertarRelogios(p, NaLoja(SantaCatarina, Dezembro31(), QTime(23, 40)));
    Relogio::AdotarFusoDoEstado(QStringLiteral("SC")); // as the program does at its start
    {
        BancoDados::TConexao c = p.T.Banco.Conectar();
        (void)Fiscal::TPosicaoEstoqueSCFireDAC(&c).Capturar(QStringLiteral("11222333000181"), 1);
    }
    ASSERT_NO_FATAL_FAILURE(Iniciar(p, NaLoja(SantaCatarina, Dezembro31(), QTime(23, 40))));
    AcertarRelogios(p, NaLoja(SantaCatarina, Dezembro31(), QTime(23, 50)));
    QString arquivo;
    const QDateTime dia(Dezembro31(), QTime(0, 0));
    p.Modulos().PDV->ExportarRegistrosSC(dia, dia, {}, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QString xml = QString::fromUtf8(f.readAll());
    f.close();
    QFile::remove(arquivo);
    EXPECT_TRUE(xml.contains(QStringLiteral(" data=\"") + Dezembro31().toString(QStringLiteral("ddMMyyyy")) +
                             QStringLiteral("\" hora=\"2350")))
        << xml.left(300).toStdString();
    static const QRegularExpression cdata(QStringLiteral("<!\\[CDATA\\[(.*)\\]\\]>"));
    const QString texto = QString::fromLatin1(QByteArray::fromBase64(cdata.match(xml).captured(1).toLatin1()));
    const QString d31 = Dezembro31().toString(QStringLiteral("yyyyMMdd"));
    int e2 = 0;
    for (const QString& linha : texto.split(QStringLiteral("\r\n")))
        if (linha.startsWith(QStringLiteral("E2"))) {
            ++e2;
            EXPECT_TRUE(linha.endsWith(d31 + d31)) << linha.toStdString();
        }
    EXPECT_GT(e2, 0);
}

// Sold under UTC, started again under Tokyo: the stored moments, the REST
// answer and the PAF days read the same in both starts.
TEST(RelogioDoEstado, OutroFusoDoComputadorEntreDuasPartidasNadaMove) {
    struct TLido {
        QStringList Banco;
        QString Resposta;
        QStringList J1;
        bool operator==(const TLido&) const = default;
    };
    TTerminalNaLoja p(SaoPaulo);
    const auto ler = [&p] {
        TLido l;
        l.Banco << p.Valor(QStringLiteral("select list(DT_EMISSAO || '/' || coalesce(DFE_DTHRPROTOCOLO, ''), ' ') "
                                          "from TB_CUPOM"))
                << p.Valor(QStringLiteral("select list(CRIADA_EM, ' ') from TB_PDV_VENDA"))
                << p.Valor(QStringLiteral("select list(AUTORIZADO_EM, ' ') from TB_PDV_FISCAL_DOCUMENTO"));
        // The order as the query answers it, less the models' own "now" of each answer.
        static const QRegularExpression agora(QStringLiteral("\"dt_alteracao\":\"[^\"]*\",?"));
        l.Resposta = QString::fromUtf8(p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/venda/PED-DEZEMBRO")).Corpo)
                         .remove(agora);
        l.J1 = TArquivosPAF(p).J1(Dezembro31());
        return l;
    };
    TLido antes;
    {
        const TFusoDoProcesso utc("UTC");
        ASSERT_NO_FATAL_FAILURE(Iniciar(p, NaLoja(SaoPaulo, Dezembro31(), QTime(23, 40))));
        p.Modulos().Conexao->Operador()->SetCodigo(1);
        const TRespostaREST dia =
            p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})");
        ASSERT_EQ(dia.Status, 200) << dia.Corpo.constData();
        ASSERT_EQ(VenderPelaAPI(p, QStringLiteral("PED-DEZEMBRO")).Status, 200);
        antes = ler();
        p.Programa.reset();
    }
    const TFusoDoProcesso toquio("Asia/Tokyo");
    ASSERT_NO_FATAL_FAILURE(Iniciar(p, NaLoja(SaoPaulo, Dezembro31(), QTime(23, 50)), false));
    const TLido depois = ler();
    EXPECT_EQ(depois.Banco, antes.Banco);
    EXPECT_TRUE(depois.Resposta == antes.Resposta) << antes.Resposta.toStdString() << "\n"
                                                   << depois.Resposta.toStdString();
    EXPECT_TRUE(antes.Resposta.contains(
        QStringLiteral("\"dthrprotocolo\":\"%1T23:40").arg(Dezembro31().toString(Qt::ISODate))));
    EXPECT_EQ(depois.J1, antes.J1);
    EXPECT_TRUE(antes.Banco.value(0).startsWith(Minuto(Dezembro31(), "23:40"))) << antes.Banco.value(0).toStdString();
    EXPECT_EQ(antes.J1, QStringList{Dezembro31().toString(QStringLiteral("yyyyMMdd"))});
}
