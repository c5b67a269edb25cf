/*
 * Gives each test a freshly created database with a prepared terminal, and a loopback printer
 * whose received bytes can be compared exactly. SetUp must run before the other fixture methods,
 * since they depend on its database, its reading connection, its terminal and its clock. Stores
 * work on connections of their own, while the checks go through the reading connection, so a test
 * sees only what a store has committed. On the printer side, a mark sent behind the jobs tells
 * when everything before it has been recorded.
 */
#include "cash/tests/CaixaTeste.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

namespace Kestro::PDV::Caixa::Teste {

using namespace BancoDados;

void FixtureCaixa::SetUp() {
    FBanco = Kestro::Teste::TBancoTeste::Novo(ModeloEsquemaCaixa());
    FLeitura = std::make_unique<TConexao>(FBanco.Conectar());
    const TOpcoesTerminalCaixa opcoes = Opcoes();
    FTerminal = PrepararTerminalCaixa(FBanco.Parametros(), opcoes);
    // Two hours and 250 ms after the opening, so a test starts at an instant that has a fraction
    // of a second.
    FAgora = opcoes.Abertura.addSecs(2 * 3600).addMSecs(250);
}

std::shared_ptr<TConexao> FixtureCaixa::NovaConexao() const {
    auto c = std::make_shared<TConexao>(FBanco.Parametros());
    c->Abrir();
    return c;
}

std::shared_ptr<TArmazenamentoCaixaFireDAC> FixtureCaixa::NovoArmazenamento() const {
    // The clock reads FAgora at each call, so moving it also moves stores already created. It
    // captures the fixture, which must outlive the store.
    return std::make_shared<TArmazenamentoCaixaFireDAC>(NovaConexao(), [this] { return FAgora; });
}

void FixtureCaixa::Sql(const QString& sql, TListaParametros parametros) const {
    TTransacao tx = FLeitura->IniciarTransacao();
    tx.Executar(sql, parametros);
    // Without the commit, stores on other connections would not see the change.
    tx.Confirmar();
}

TValor FixtureCaixa::Valor(const QString& sql, TListaParametros parametros) const {
    // One transaction per query, so each reading starts after the commits made before it.
    TTransacao tx = FLeitura->IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql, parametros);
}

int FixtureCaixa::Contar(const QString& tabela, const QString& filtro, TListaParametros parametros) const {
    // Table and filter enter the SQL text as they are; only values can go through the parameters.
    return Valor(QStringLiteral("select count(*) from ") + tabela +
                     (filtro.isEmpty() ? QString() : QStringLiteral(" where ") + filtro),
                 parametros)
        .ComoInteiro();
}

TPedidoOperacaoCaixa FixtureCaixa::Pedido(TTipoOperacaoCaixa tipo, const QString& id, const QString& chave) const {
    TPedidoOperacaoCaixa p;
    p.ID = id;
    p.Chave = chave;
    p.Tipo = tipo;
    p.Terminal = FTerminal.Terminal;
    p.Operador = FTerminal.Operador;
    p.Turno = FTerminal.Turno;
    return p;
}

void CompararGolden(const char* nome, const QString& texto) {
    QByteArray obtido = texto.toUtf8();
    obtido.replace("\r\n", "\n");
    QFile f(Kestro::Teste::PastaFontes() + QStringLiteral("/cash/tests/golden/") + QString::fromLatin1(nome));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_GOLDEN") == 1) {
        // ASSERT leaves only this function: the calling test goes on. When rewriting, nothing is
        // compared.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nome;
        f.write(obtido);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    EXPECT_EQ(QString::fromUtf8(obtido).toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome;
}

TBancadaImpressora::TBancadaImpressora() : Impressora(std::make_shared<Impressao::TKacPosPrinter>()) {
    Impressao::Teste::ResponderEpsonPronta(Periferico);
    Impressora->SetModelo(Impressao::ppEscPosEpson);
    Impressora->SetPorta(Periferico.Porta());
    Impressora->ControlePorta = true;
    Impressora->LinhasEntreCupons = 0;
    auto agora = std::make_shared<qint64>(0);
    // Waiting only advances a counter, so a 500 ms wait ends at once. Both lambdas share ownership
    // of the counter, which outlives the constructor.
    Impressora->Relogio.Esperar = [agora](int ms) { *agora += ms; };
    Impressora->Relogio.AgoraMs = [agora] { return *agora; };
}

namespace {

// Bytes the listener records after everything the printer sent before them.
const QByteArray Marca("\x02KESTRO-SYNC\x03");

// Sends the mark on a connection of its own: the listener accepts and reads
// connections in order, so once the mark arrived every earlier byte did.
void EnviarMarca(quint16 porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        (void)!::send(s, Marca.constData(), size_t(Marca.size()), MSG_NOSIGNAL);
    ::close(s);
}

} // namespace

QByteArray TBancadaImpressora::Recebido() {
    // Earlier marks stay in the listener's record, so a second call finds one and must wait for
    // two.
    const qsizetype antes = Periferico.Recebido().count(Marca);
    EnviarMarca(Periferico.NumeroPorta());
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QByteArray r = Periferico.Recebido();
    while (r.count(Marca) <= antes && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        r = Periferico.Recebido();
    }
    EXPECT_GT(r.count(Marca), antes) << "the printer stand-in did not answer";
    return Impressao::Teste::SemConsultasEpson(r.replace(Marca, QByteArray()));
}

std::shared_ptr<Impressao::TKacPosPrinter> ImpressoraDesligada() {
    auto p = std::make_shared<Impressao::TKacPosPrinter>();
    p->SetModelo(Impressao::ppEscPosEpson);
    // The listener is destroyed on return; the printer keeps only its port.
    Impressao::Teste::TImpressoraTcpTeste fechada;
    p->SetPorta(fechada.Porta());
    p->ControlePorta = true;
    return p;
}

QByteArray InicioEpson() { return Impressao::Teste::Hex("1B 32 1B 74 02"); }

QByteArray ViaEpson(const QByteArray& texto) {
    // "UM\n" becomes initialisation, "UM\n\n", initialisation, cut: text and cut are separate
    // transmissions.
    QByteArray t = texto;
    t.replace("\r\n", "\n");
    return InicioEpson() + t + "\n" + InicioEpson() + Impressao::Teste::Hex("1D 56 00");
}

} // namespace Kestro::PDV::Caixa::Teste
