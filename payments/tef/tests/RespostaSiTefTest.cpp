// A card payment approved by the CliSiTef simulator through the session:
// its response read into the authorization, the whole road to the
// confirmation, the search among the response files after a crash, and the
// marking of the confirmed response in the session and in its backup file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <cmath>
#include <limits>

#include "foundation/core/ArquivoAtomico.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "sale/DataHora.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::EVenda;

// An amount may have at most four decimals. 10.1234 has exactly four and comes back exact, while
// 10.12345 has a fifth and is refused rather than rounded to a nearby amount.
TEST(ValorSiTef, PrecisaoEIntervalo) {
    EXPECT_RECUSA((void)ValorSiTefEmMoeda(10.12345), EVenda, "Precisao do valor SiTef invalida");
    EXPECT_EQ(ValorSiTefEmMoeda(10.1234), M("10.1234"));
    EXPECT_EQ(ValorSiTefEmMoeda(100.0), M("100"));
    // NaN and infinity are refused by the range check, with the same message as a finite amount
    // that is too large. Both signs of 1.0e13 are tried because a check against the upper end
    // alone would let the negative one through.
    for (const double fora : {std::nan(""), std::numeric_limits<double>::infinity(), 1.0e13, -1.0e13})
        EXPECT_RECUSA((void)ValorSiTefEmMoeda(fora), EVenda, "Valor SiTef fora do intervalo");
    // The same rule holds when the amount arrives as Currency instead of double. One unit above
    // 10^12 is already out of range.
    EXPECT_RECUSA((void)ValorSiTefEmMoeda(Currency::FromInt(1000000000001LL)), EVenda, "Valor SiTef fora do intervalo");
}

// The helpers build on each other. SetUp scripts one approved payment, Pagar runs it, Ler turns
// the session's last response into an authorization, and Confirmado takes that through to the
// confirmation. Copiar and Na then let a test run the file functions on a private folder, so it
// can damage or double the files without touching the working folder of the session.
class RespostaSiTef : public FixtureSiTef {
protected:
    void SetUp() override {
        FixtureSiTef::SetUp();
        // The script is in place before SessaoTeste creates and initialises the session, so the
        // simulator has it from the first call. It holds a single function, enough for one payment
        // per test.
        Ambiente.Cenario(QJsonObject{{QStringLiteral("funcoes"), QJsonArray{RoteiroPagamentoAprovado(3)}}});
        Sessao = SessaoTeste(Config);
    }
    // A credit card payment of PG-1 approved by the simulator, awaiting confirmation.
    TDadosPedidoSiTef Pagar() {
        // Preparing accepts only a new request, one not yet bound to a route, so the binding of
        // the test request is stripped first. The result carries the document and fiscal date of
        // the session's identifier, and from here on this prepared request is the one to use.
        const TDadosPedidoSiTef pedido =
            PrepararPedidoSiTefReservado(*Sessao, PedidoTeste(Config).SemVinculoDeRota(), Config);
        (void)Criar(pedido);
        // The reservation is given back when Pagar returns. The identifier check and the payment
        // run under it, and the later steps find the session free again.
        const TReservaSessaoSiTef reserva(*Sessao, Config);
        // Throws when the session's current identifier or its moment no longer match the request,
        // so a payment cannot start under a document other than the stored one.
        ConferirIdentificadorSiTef(*Sessao, pedido, Config);
        // EXPECT and not ASSERT: a fatal gtest assertion returns from the function without a
        // value, so it compiles only in functions that return void.
        EXPECT_TRUE(Sessao->EfetuarPagamento(pedido.Documento, pedido.Valor, TKacTEFModalidadePagamento::tefmpCartao,
                                             {TKacTEFTipoCartao::teftcCredito}));
        return pedido;
    }
    // Pairs the request as stored under PG-1 with the last response held by the session. It needs
    // Pagar to have run and the session to be alive, so it cannot be called after Sessao.reset().
    TDadosAutorizacaoSiTef Ler() {
        return LerAutorizacaoSiTefKac(PedidoPersistido(QStringLiteral("PG-1")), &Sessao->UltimaRespostaTEF(), Config);
    }
    // Approved, registered, printed and confirmed through the session; the
    // response files as they were before the confirmation are copied to Backup.
    TDadosAutorizacaoSiTef Confirmado() {
        (void)Pagar();
        // Read before the confirmation because the reader accepts only a response still waiting
        // for it. Once the response is marked, the same call is refused.
        const TDadosAutorizacaoSiTef a = Ler();
        (void)Registro->Registrar(a);
        Comprovantes->Agendar(a);
        EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsConfirmada);
        EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef), TSituacaoViaSiTef::vsConfirmada);
        // This is the last point at which the response file is still unmarked. The copy beside a
        // record that becomes confirmed gives the state a crash would leave between confirming the
        // payment and marking its file.
        Backup = Copiar(Config.DiretorioTrabalho, QStringLiteral("backup"));
        auto finalizador = std::make_shared<TFinalizadorSessaoTeste>(*Sessao, Config);
        TConfirmarPagamentoSiTef confirmacao(Registro, Comprovantes, finalizador);
        EXPECT_TRUE(confirmacao.Executar(Venda, QStringLiteral("PG-1")));
        // Loaded again because the local authorization still describes the state before the
        // confirmation. The loaded one has the phase CONFIRMADA and the confirmation's token,
        // moment and text.
        return Registro->Carregar(Venda, QStringLiteral("PG-1"));
    }
    // The response files of a folder copied into a new one.
    QString Copiar(const QString& origem, const QString& nome) {
        // The counter keeps the folders apart: after Confirmado has made backup1, the next calls
        // give outra2 and duas3. QFile::copy does not overwrite, so with a reused folder old files
        // would stay in place unnoticed. An origin that does not exist lists no files, and the
        // result is then an empty folder, which some tests use on purpose.
        const QString destino = Ambiente.Pasta + u'/' + nome + QString::number(++FCopias);
        QDir().mkpath(destino);
        for (const QString& a : Arquivos(origem))
            QFile::copy(QDir(origem).filePath(a), QDir(destino).filePath(a));
        return destino;
    }
    // Hidden files are listed too, so that a temporary file left behind would show up in the
    // counts. The order by name makes value(0) the same file on each call.
    static QStringList Arquivos(const QString& pasta) {
        return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Reads the flag from the file on disk, so it tells what was really written and not what a
    // session holds in memory.
    static bool Marcado(const QString& arquivo) {
        TKacTEFRespCliSiTef r;
        r.LeArquivo(arquivo);
        return r.CNFEnviado();
    }
    // Only the working folder changes. The route stays that of the persisted request, so a refusal
    // comes from what the folder holds and not from a diverging configuration.
    TConfiguracaoSessaoSiTef Na(const QString& pasta) const {
        TConfiguracaoSessaoSiTef c = Config;
        c.DiretorioTrabalho = pasta;
        return c;
    }

    // Held by pointer so that a test can destroy the session and go on with the files alone.
    std::unique_ptr<TSiTefComercial> Sessao;
    // Empty until Confirmado fills it.
    QString Backup;
    int FCopias = 0;
};

// Checks the fields of a good reading first, then changes one thing at a time in the response or
// the configuration and expects the message of that one refusal.
TEST_F(RespostaSiTef, AutorizacaoLidaDaResposta) {
    const TDadosPedidoSiTef pedido = Pagar();
    const TDadosAutorizacaoSiTef a = Ler();
    EXPECT_EQ(a.Pedido, pedido);
    EXPECT_EQ(a.NSU, QStringLiteral("000123"));
    EXPECT_EQ(a.Rede, QStringLiteral("REDE"));
    EXPECT_EQ(a.CodigoAutorizacao, QStringLiteral("AUT999"));
    EXPECT_EQ(a.Tipo, QStringLiteral("C"));
    EXPECT_EQ(a.IndicePagamento, 1);
    EXPECT_EQ(a.Valor, M("100"));
    EXPECT_EQ(a.DataHost, QDateTime(QDate(2024, 3, 15), QTime(10, 11, 12)));
    EXPECT_EQ(a.ComprovanteCliente, QStringLiteral("VIA CLIENTE\nAPROVADO"));
    EXPECT_EQ(a.ComprovanteLoja, QStringLiteral("VIA LOJA\nAPROVADO"));
    EXPECT_EQ(a.Fase, QStringLiteral("AUTORIZADA"));
    const QString momento = pedido.DataFiscal.toString(QStringLiteral("yyyyMMddHHmmss"));
    // The original response is compared as text and not parsed, so the order of its keys is fixed
    // as well. Its start and end are checked whole, and the middle by two fragments.
    EXPECT_TRUE(a.RespostaOriginal.startsWith(QStringLiteral(R"({"origem":"KAC_SITEF","versao":1,"documento":")") +
                                              pedido.Documento + QStringLiteral(R"(","data_documento":")") + momento +
                                              QStringLiteral(R"(","nsu":"000123","rede":"REDE",)")))
        << a.RespostaOriginal.toStdString();
    // The amount is stored as a decimal string, "100", not as a JSON number.
    EXPECT_TRUE(a.RespostaOriginal.contains(QStringLiteral(R"("valor":"100","data_host_ms":)")));
    EXPECT_TRUE(a.RespostaOriginal.contains(QStringLiteral(R"("cnpj_credenciadora":"01027058000191")")));
    EXPECT_TRUE(a.RespostaOriginal.endsWith(QStringLiteral(R"("quantidade_parcelas":0,"parcelas":[]})")));

    const TKacTEFResp& ultima = Sessao->UltimaRespostaTEF();
    // Gives the message of the refusal, or an empty text when the reading succeeds. The request is
    // loaded again on each call.
    const auto ler = [&](const TKacTEFResp& r) {
        return MensagemDaFalha(
            [&] { (void)LerAutorizacaoSiTefKac(PedidoPersistido(QStringLiteral("PG-1")), &r, Config); });
    };
    EXPECT_RECUSA((void)LerAutorizacaoSiTefKac(PedidoPersistido(QStringLiteral("PG-1")), nullptr, Config),
                  EArgumentNilException, "Resposta");
    // An object of the base type is refused although it was filled from the real response. The
    // copy of the CliSiTef type below is filled by the same Assign, gets past this check and fails
    // at the later ones.
    TKacTEFResp generica;
    generica.Assign(ultima);
    EXPECT_EQ(ler(generica), QStringLiteral("Resposta nao pertence ao CliSiTef oficial"));
    TKacTEFRespCliSiTef copia;
    // Assign is repeated before each change, which undoes the one before. Without it the refusals
    // below could come from an earlier alteration.
    copia.Assign(ultima);
    copia.DocumentoVinculado = QStringLiteral("100000000009");
    EXPECT_EQ(ler(copia), QStringLiteral("Documento/data SiTef divergem do pedido persistido"));
    copia.Assign(ultima);
    // The moment is compared to the second: one second more than the fiscal date of the request is
    // a divergence.
    copia.Conteudo.GravaDataHora(Interno::Campo, Interno::Momento, pedido.DataFiscal.addSecs(1));
    EXPECT_EQ(ler(copia), QStringLiteral("Documento/data SiTef divergem do pedido persistido"));
    copia.Assign(ultima);
    copia.SetCNFEnviado(true);
    EXPECT_EQ(ler(copia), QStringLiteral("Resposta SiTef nao representa autorizacao pendente de confirmacao"));
    copia.Assign(ultima);
    // The payment was made as credit, so with the debit flag set as well the response claims both
    // kinds. The reader refuses instead of choosing one.
    copia.Debito = true;
    EXPECT_EQ(ler(copia), QStringLiteral("Modalidade SiTef ambigua ou nao suportada"));
    copia.Assign(ultima);
    // A withdrawal of 10 in a payment of 100 that asked for none is left to reconciliation and not
    // accepted.
    copia.Saque = M("10");
    EXPECT_EQ(ler(copia), QStringLiteral("Valores da autorizacao exigem conciliacao antes de confirmar"));

    // Four decimals read from a floating amount are then refused by the record.
    TDadosAutorizacaoSiTef fracionado = a;
    fracionado.Valor = ValorSiTefEmMoeda(10.1234);
    EXPECT_RECUSA(fracionado.Validar(), EVenda, "Valores da autorizacao exigem conciliacao antes de confirmar");
    // Another route reads nothing.
    TConfiguracaoSessaoSiTef outraLoja = Config;
    // Request and response are unchanged here. The store number is part of the route kept with the
    // request, so another store is enough for the refusal.
    outraLoja.Loja = QStringLiteral("00000002");
    EXPECT_RECUSA((void)LerAutorizacaoSiTefKac(PedidoPersistido(QStringLiteral("PG-1")), &ultima, outraLoja), EVenda,
                  "Configuracao SiTef diverge da rota persistida; exige conciliacao");
}

TEST_F(RespostaSiTef, DoPedidoAConfirmacao) {
    const TDadosAutorizacaoSiTef a = Confirmado();
    EXPECT_EQ(a.Fase, QStringLiteral("CONFIRMADA"));
    // Registering an authorization leaves the payment at epResultadoDesconhecido. It becomes
    // approved through the confirmation.
    EXPECT_EQ(Pagamento(QStringLiteral("PG-1")).Estado, TEstadoPagamento::epAprovado);
    const QList<QJsonObject> finalizacoes = Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo"));
    // Fatal, because the next line indexes the list. One call also means that the confirmation was
    // sent to the library once and not repeated.
    ASSERT_EQ(finalizacoes.size(), 1);
    const QJsonObject argumentos = finalizacoes[0].value(QStringLiteral("argumentos")).toObject();
    EXPECT_EQ(argumentos.value(QStringLiteral("confirma")).toInt(), 1);
    EXPECT_EQ(argumentos.value(QStringLiteral("documento")).toString(), a.Pedido.Documento);
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);

    // The session and its file already know; synchronising finds them and logs nothing.
    QStringList linhas;
    // Problems are reported through this callback and not thrown, so an empty list is the sign
    // that both the session and the file were in order.
    SincronizarBackupConfirmadoSiTef(Pagamento(QStringLiteral("PG-1")), Sessao.get(), Config,
                                     [&](const QString& l) { linhas << l; });
    EXPECT_TRUE(linhas.isEmpty()) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(Sessao->RespostasTEF().Items(0).CNFEnviado());
}

// The search must give the same authorization as the live reading, give nothing when there is
// nothing, and refuse to choose when more than one answer fits.
TEST_F(RespostaSiTef, AutorizacaoPerdidaEncontradaNosArquivos) {
    const TDadosPedidoSiTef pedido = Pagar();
    const TDadosAutorizacaoSiTef lida = Ler();
    // After a crash: only the files are left.
    Sessao.reset();
    // Taken from the store, since after a crash no object in memory could supply it.
    const Pagamentos::TPedidoPagamento persistido = PedidoPersistido(QStringLiteral("PG-1"));
    TDadosAutorizacaoSiTef achada;
    ASSERT_TRUE(RecuperarAutorizacaoLocalSiTef(persistido, Config, achada));
    EXPECT_EQ(achada, lida);

    TDadosAutorizacaoSiTef nenhuma;
    // A missing folder counts as nothing found, not as an error, and the search does not create
    // it.
    EXPECT_FALSE(
        RecuperarAutorizacaoLocalSiTef(persistido, Na(Ambiente.Pasta + QStringLiteral("/nao-existe")), nenhuma));
    EXPECT_FALSE(QDir(Ambiente.Pasta + QStringLiteral("/nao-existe")).exists());
    // The origin does not exist, so this is simply a new empty folder.
    const QString vazia = Copiar(Ambiente.Pasta + QStringLiteral("/nada"), QStringLiteral("vazia"));
    EXPECT_FALSE(RecuperarAutorizacaoLocalSiTef(persistido, Na(vazia), nenhuma));

    const QString duas = Copiar(Config.DiretorioTrabalho, QStringLiteral("duas"));
    const QStringList arquivos = Arquivos(duas);
    // Exactly one file is needed here, so that the copy made next is the second one and the index
    // is valid.
    ASSERT_EQ(arquivos.size(), 1);
    // Even a byte for byte copy under another response name is ambiguous. Two files for one
    // request are refused, whatever they hold, unless one is the safety copy treated below.
    QFile::copy(QDir(duas).filePath(arquivos[0]), QDir(duas).filePath(QStringLiteral("Kac_002.tef")));
    EXPECT_RECUSA((void)RecuperarAutorizacaoLocalSiTef(persistido, Na(duas), nenhuma), EConciliacaoSiTef,
                  "Varias respostas locais para o mesmo pedido; exige analise");

    // A crash between storing the response and removing its safety copy
    // leaves the copy (function 999) of the same transaction beside it: the
    // stored one is recovered, the copy is not a second answer. A copy of
    // another NSU still is.
    const auto comCopia = [&](const char* nsu) {
        // Starts from the stored response, so the copy differs from it only in the function and
        // possibly in field 133.
        const QString pasta = Copiar(Config.DiretorioTrabalho, QStringLiteral("copia"));
        TKacTEFRespCliSiTef copia;
        copia.LeArquivo(QDir(pasta).filePath(Arquivos(pasta).value(0)));
        copia.Conteudo.GravaInformacao(Interno::Campo, Interno::Funcao, QStringLiteral("999"));
        // Field 133 decides here. With SITEF000123 the copy belongs to the same transaction and is
        // passed over; with SITEF000124 it counts as a second answer, although field 134 is 000123
        // in both.
        copia.Conteudo.GravaInformacao(133, 0, QString::fromLatin1(nsu));
        // The path is set before writing, so the changed content goes to a file of its own and the
        // stored response beside it stays as it was.
        copia.SetArqBackup(QDir(pasta).filePath(QStringLiteral("Kac_999.tef")));
        GravarConteudoResposta(copia);
        return pasta;
    };
    const QString mesma = comCopia("SITEF000123");
    ASSERT_EQ(Arquivos(mesma).size(), 2);
    ASSERT_TRUE(RecuperarAutorizacaoLocalSiTef(persistido, Na(mesma), nenhuma));
    EXPECT_EQ(nenhuma, lida);
    EXPECT_EQ(Arquivos(mesma).size(), 2); // reading removes nothing
    EXPECT_RECUSA((void)RecuperarAutorizacaoLocalSiTef(persistido, Na(comCopia("SITEF000124")), nenhuma),
                  EConciliacaoSiTef, "Varias respostas locais para o mesmo pedido; exige analise");
    EXPECT_EQ(pedido.Documento, lida.Pedido.Documento);
    // A recovered authorization can be registered like one read live. It still waits for its
    // confirmation, so the result of the payment remains unknown.
    EXPECT_EQ(Registro->Registrar(achada).Estado, TEstadoPagamento::epResultadoDesconhecido);
}

TEST_F(RespostaSiTef, BackupMarcadoUmaVezPorSubstituicao) {
    const TDadosAutorizacaoSiTef a = Confirmado();
    const QString arquivo = QDir(Backup).filePath(Arquivos(Backup).value(0));
    // Without this check the test could pass on a file that was marked from the start.
    ASSERT_FALSE(Marcado(arquivo)) << "a copia e de antes da confirmacao";
    // The reader refuses what is already confirmed; the marking reads a copy without the flag.
    EXPECT_TRUE(TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(Backup)));
    EXPECT_TRUE(Marcado(arquivo));
    // The marked content replaces the file under its own name. A second file would mean a leftover
    // temporary, or a marked copy beside the unmarked one.
    EXPECT_EQ(Arquivos(Backup).size(), 1) << Arquivos(Backup).join(u' ').toStdString();
    TKacTEFRespCliSiTef marcada;
    marcada.LeArquivo(arquivo);
    EXPECT_RECUSA((void)LerAutorizacaoSiTefKac(a.Pedido.CriarPedido(), &marcada, Config), EVenda,
                  "Resposta SiTef nao representa autorizacao pendente de confirmacao");
    // Marking twice is harmless: a file already marked counts as success, so the step can be
    // repeated after an interruption. The session on the next line was already marked by the
    // confirmation and gives the same answer.
    EXPECT_TRUE(TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(Backup)));
    EXPECT_TRUE(TRecuperarSiTefKac::MarcarConfirmadaSessao(*Sessao, a, Config));
    // Nothing to mark is reported as false. Exceptions are kept for the cases that need somebody
    // to look.
    EXPECT_FALSE(TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(Ambiente.Pasta + QStringLiteral("/nao-existe"))));

    // The phase goes back together with the three confirmation fields, so the record is a plain
    // authorization again and is refused for lacking a confirmation.
    TDadosAutorizacaoSiTef autorizada = a;
    autorizada.Fase = QStringLiteral("AUTORIZADA");
    autorizada.TokenConfirmacao.clear();
    autorizada.ConfirmadaEm = {};
    autorizada.ConfirmacaoOriginal.clear();
    EXPECT_RECUSA((void)TRecuperarSiTefKac::MarcarConfirmadaLocal(autorizada, Na(Backup)), EConciliacaoSiTef,
                  "Backup exige confirmacao persistida");

    // A file of the same document and moment that reads otherwise.
    const QString outra = Copiar(Backup, QStringLiteral("outra"));
    const QString caminho = QDir(outra).filePath(Arquivos(outra).value(0));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray conteudo = f.readAll();
    f.close();
    // The backup was marked earlier in this test, so the flag in 899-001 is put back to N along
    // with the changed NSU. The file is then a pending response that differs from the
    // authorization in its NSU. QByteArray::replace changes nothing when the text is absent, so
    // both strings must follow the line format of the file.
    conteudo.replace("134-000 = 000123", "134-000 = 000124");
    conteudo.replace("899-001 = S", "899-001 = N");
    Kestro::GravarArquivoAtomico(caminho, conteudo);
    EXPECT_RECUSA((void)TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(outra)), EConciliacaoSiTef,
                  "Resposta diverge da autorizacao confirmada");

    const QString duas = Copiar(Backup, QStringLiteral("duas"));
    QFile::copy(QDir(duas).filePath(Arquivos(duas).value(0)), QDir(duas).filePath(QStringLiteral("Kac_002.tef")));
    EXPECT_RECUSA((void)TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(duas)), EConciliacaoSiTef,
                  "Backup SiTef ambiguo");
}

// Setting the immutable flag normally needs root and a file system that supports it. Where chattr
// fails the test is skipped, not failed.
TEST_F(RespostaSiTef, MudancaFalhaDeixaOArquivoAntigo) {
    const TDadosAutorizacaoSiTef a = Confirmado();
    const QString arquivo = QDir(Backup).filePath(Arquivos(Backup).value(0));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray antes = f.readAll();
    f.close();
    // An immutable file: the rename over it fails, as on a locked or read-only share.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), arquivo}) != 0)
        GTEST_SKIP() << "chattr +i indisponivel neste sistema";
    // The exception is caught here so that the flag is removed on the next line before anything is
    // asserted. Otherwise a failing test would leave a file that cannot be deleted.
    const QString erro = MensagemDaFalha([&] { (void)TRecuperarSiTefKac::MarcarConfirmadaLocal(a, Na(Backup)); });
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), arquivo});
    EXPECT_TRUE(erro.contains(QStringLiteral("Falha ao substituir"))) << erro.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    // The listing includes hidden files, so a temporary would be seen under a dot name too.
    EXPECT_EQ(Arquivos(Backup), QStringList{QFileInfo(arquivo).fileName()}) << "o temporario foi removido";
}

// Synchronising comes after a payment already confirmed, so its failures become log lines and do
// not reach the caller as exceptions.
TEST_F(RespostaSiTef, SincronizacaoSoRelata) {
    const TDadosAutorizacaoSiTef a = Confirmado();
    const TPagamentoVenda confirmado = Pagamento(QStringLiteral("PG-1"));
    QStringList linhas;
    const auto registrar = [&](const QString& l) { linhas << l; };

    const QString vazia = Copiar(Ambiente.Pasta + QStringLiteral("/nada"), QStringLiteral("vazia"));
    // No session is a valid case: the session part is skipped and the folder is still searched.
    SincronizarBackupConfirmadoSiTef(confirmado, nullptr, Na(vazia), registrar);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Backup SiTef confirmado nao localizado para pagamento PG-1")});

    // The session taken by another operation: reported, and the file is still marked.
    linhas.clear();
    {
        // Marking the session needs a reservation, which this scope holds. The single line
        // expected below shows that the failure in the session did not stop the work on the file.
        const TReservaSessaoSiTef outra(*Sessao, Config);
        SincronizarBackupConfirmadoSiTef(confirmado, Sessao.get(), Na(Backup), registrar);
    }
    EXPECT_EQ(linhas, QStringList{QStringLiteral(
                          "Falha sincronizando sessao SiTef PG-1: Sessao SiTef reservada por outra operacao")});
    EXPECT_TRUE(Marcado(QDir(Backup).filePath(Arquivos(Backup).value(0))));

    linhas.clear();
    const QString duas = Copiar(Backup, QStringLiteral("duas"));
    QFile::copy(QDir(duas).filePath(Arquivos(duas).value(0)), QDir(duas).filePath(QStringLiteral("Kac_002.tef")));
    // The session is free again, so the ambiguous folder is the one complaint left.
    EXPECT_NO_THROW(SincronizarBackupConfirmadoSiTef(confirmado, Sessao.get(), Na(duas), registrar));
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Falha sincronizando backup SiTef PG-1: Backup SiTef ambiguo")});

    // Another state or means: nothing at all.
    linhas.clear();
    // These calls use the empty folder on purpose. If the state or the means were not checked
    // first, the search would log that the backup was not found, so silence proves that it never
    // began.
    TPagamentoVenda pendente = confirmado;
    pendente.Estado = TEstadoPagamento::epResultadoDesconhecido;
    SincronizarBackupConfirmadoSiTef(pendente, Sessao.get(), Na(vazia), registrar);
    TPagamentoVenda dinheiro = confirmado;
    dinheiro.Meio = Vendas::TMeioPagamentoVenda::mpDinheiro;
    SincronizarBackupConfirmadoSiTef(dinheiro, Sessao.get(), Na(vazia), registrar);
    TPagamentoVenda ilegivel = confirmado;
    // An unclosed brace is not valid JSON. The list is not cleared between the three calls, so the
    // single line below belongs to this one and the two before it added nothing.
    ilegivel.DadosRecuperacao = QStringLiteral("{");
    SincronizarBackupConfirmadoSiTef(ilegivel, Sessao.get(), Na(vazia), registrar);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Falha sincronizando backup SiTef PG-1: Autorizacao SiTef ilegivel")});
    EXPECT_EQ(a.Fase, QStringLiteral("CONFIRMADA"));
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
