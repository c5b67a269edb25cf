// The simulator's own rules, called straight through dlopen as a caller
// would: which functions each variant exports, a scripted dialogue with
// its expected answers, the transactions of the state file across loads,
// and the pending counts.
#include <QJsonArray>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"

using namespace Kestro::Teste;

namespace {

using FConfigura = int (*)(const char*, const char*, const char*, short, const char*);
using FInicia = int (*)(int, const char*, const char*, const char*, const char*, const char*, const char*);
using FContinua = int (*)(int*, int*, short*, short*, char*, int, int);
using FFinaliza = void (*)(short, const char*, const char*, const char*, const char*);
using FPendentes = int (*)(const char*, const char*);

// The library loaded from the environment's folder, closed at the end.
class TBiblioteca {
public:
    // A failed load leaves a null handle; the tests check Carregada or call through Funcao, which
    // then gives null.
    explicit TBiblioteca(const TAmbienteCliSiTef& ambiente)
        : FModulo(dlopen((ambiente.PastaBiblioteca + QStringLiteral("/libclisitef.so")).toLocal8Bit().constData(),
                         RTLD_NOW | RTLD_LOCAL)) {}
    // Function pointers taken from Funcao must not be used after this.
    ~TBiblioteca() {
        if (FModulo) dlclose(FModulo);
    }
    // A copy would close the same handle twice.
    TBiblioteca(const TBiblioteca&) = delete;
    TBiblioteca& operator=(const TBiblioteca&) = delete;
    template <typename F>
    F Funcao(const char* nome) const {
        // On Linux a null handle means RTLD_DEFAULT, and dlsym would search the whole process, so
        // a failed load has to be caught here. The cast is unchecked: F must match the exported C
        // signature.
        return reinterpret_cast<F>(FModulo ? dlsym(FModulo, nome) : nullptr);
    }
    bool Carregada() const { return FModulo != nullptr; }

    // One exchange: the answer in, the library's next command out.
    int Continuar(const QByteArray& resposta, int navegacao, int& comando, int& campo, QByteArray& texto) const {
        // One buffer serves both ways: the answer goes in and the library's text comes back over
        // it. It starts zeroed, and qstrncpy ends the answer with a zero.
        char buffer[20480] = {};
        qstrncpy(buffer, resposta.constData(), sizeof(buffer));
        short minimo = 0, maximo = 0;
        // Calls the pointer without a check, so the variant loaded must export this function.
        const int r = Funcao<FContinua>("ContinuaFuncaoSiTefInterativo")(&comando, &campo, &minimo, &maximo, buffer,
                                                                         sizeof(buffer), navegacao);
        // Copies up to the first zero byte.
        texto = QByteArray(buffer);
        return r;
    }

private:
    void* FModulo;
};

} // namespace

TEST(SimuladorCliSiTef, CadaVarianteExportaSuasFuncoes) {
    const QStringList todas = {"ConfiguraIntSiTefInterativoEx",
                               "IniciaFuncaoSiTefInterativo",
                               "ContinuaFuncaoSiTefInterativo",
                               "FinalizaFuncaoSiTefInterativo",
                               "EscreveMensagemPinPad",
                               "EscreveMensagemPermanentePinPad",
                               "ObtemQuantidadeTransacoesPendentes",
                               "ValidaCampoCodigoEmBarras",
                               "EnviaRecebeSiTefDireto",
                               "VerificaPresencaPinPad",
                               "ObtemVersao",
                               "KeepAlivePinPad",
                               "ObtemDadoPinPadDiretoEx",
                               "LeDigitoPinPad",
                               "LeSimNaoPinPad",
                               "ObtemInformacoesPinPad"};
    const struct {
        // The one function this variant lacks is named next to it; the full variant leaves the
        // name empty, which matches no entry of the list, so each one must be found.
        TVarianteCliSiTef Variante;
        QString Ausente;
    } casos[] = {{TVarianteCliSiTef::Completa, {}},
                 {TVarianteCliSiTef::SemIniciaFuncao, QStringLiteral("IniciaFuncaoSiTefInterativo")},
                 {TVarianteCliSiTef::SemKeepAlive, QStringLiteral("KeepAlivePinPad")}};
    for (const auto& caso : casos) {
        TAmbienteCliSiTef ambiente(caso.Variante);
        // Declared after the environment, so it is destroyed first and the library is closed
        // before its folder's owner goes away.
        TBiblioteca biblioteca(ambiente);
        ASSERT_TRUE(biblioteca.Carregada());
        // Checks both directions: the absent name must give null and the others must not.
        for (const QString& nome : todas)
            EXPECT_EQ(biblioteca.Funcao<void*>(nome.toLatin1().constData()) != nullptr, nome != caso.Ausente)
                << nome.toStdString();
    }
}

TEST(SimuladorCliSiTef, RoteiroConfereRespostasERegistraAprovacaoNoEstado) {
    TAmbienteCliSiTef ambiente;
    // Both scripts are for function 3 and neither repeats, so the first payment takes the first
    // one and the second payment the other.
    ambiente.Cenario(QJsonObject{
        {"funcoes",
         QJsonArray{
             QJsonObject{{"funcao", 3},
                         {"trocas",
                          QJsonArray{QJsonObject{{"comando", 21}, {"texto", "1:A vista;2:Parcelado"}, {"espera", "1"}},
                                     CampoCliSiTef(133, "999001"), CampoCliSiTef(121, "VIA\nCLIENTE")}}},
             QJsonObject{
                 {"funcao", 3},
                 {"trocas", QJsonArray{QJsonObject{{"comando", 21}, {"texto", "1:A;2:B"}, {"espera", "1"}}}}}}}});
    TBiblioteca b(ambiente);
    ASSERT_TRUE(b.Carregada());
    // Makes the simulator read the scenario written just above; its return is 0 because no
    // "configuracao" section says otherwise.
    ASSERT_EQ(b.Funcao<FConfigura>("ConfiguraIntSiTefInterativoEx")("127.0.0.1", "00000000", "SE000001", 0, ""), 0);
    const auto inicia = b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo");
    ASSERT_EQ(inicia(3, "1.234,50", "DOC1", "20240102", "101112", "op", ""), 10000);
    int comando = -1, campo = -1;
    QByteArray texto;
    // The first call has no earlier exchange to answer, so its empty answer is not compared with
    // "espera".
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    EXPECT_EQ(comando, 21);
    EXPECT_EQ(texto, "1:A vista;2:Parcelado");
    // "1" is what the menu expects, so the dialogue moves on to field 133, and showing that field
    // records the transaction.
    ASSERT_EQ(b.Continuar("1", 0, comando, campo, texto), 10000);
    EXPECT_EQ(campo, 133);
    // Approved at SiTef's NSU: the state file already holds it, awaiting confirmation.
    ASSERT_EQ(ambiente.Transacoes("pendente").size(), 1);
    // "1.234,50" is kept in cents: 1234 * 100 + 50.
    EXPECT_EQ(ambiente.Transacoes().first().value("valor").toInteger(), 123450);
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    EXPECT_EQ(texto, "VIA\nCLIENTE");
    // No "final" in the script means 0. The transaction was recorded at field 133 and is not
    // recorded again here.
    EXPECT_EQ(b.Continuar("", 0, comando, campo, texto), 0);
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240102", "DOC1"), 1);

    // The second script answers a wrong choice with "Dados inválidos".
    ASSERT_EQ(inicia(3, "1,00", "DOC2", "20240102", "101500", "op", ""), 10000);
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    // The script expects "1"; a different answer ends the dialogue with the default -41, before
    // any field 133, so DOC2 leaves no transaction behind.
    EXPECT_EQ(b.Continuar("2", 0, comando, campo, texto), -41);
    // Both scripts are used up; a third payment has none.
    EXPECT_EQ(inicia(3, "1,00", "DOC3", "20240102", "101600", "op", ""), -3);

    // No NumeroPagamentoCupom in the parameters, so whatever is pending for DOC1 on that date is
    // confirmed.
    b.Funcao<FFinaliza>("FinalizaFuncaoSiTefInterativo")(1, "DOC1", "20240102", "101112", "");
    EXPECT_EQ(ambiente.Transacoes("confirmada").size(), 1);
    // DOC1 is still known to the state, with nothing pending any more.
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240102", "DOC1"), 0);
    // Counts the log lines of that event; each comparison adds 0 or 1.
    const auto divergencias = [&] {
        int n = 0;
        for (const QJsonObject& l : ambiente.Registro())
            n += l.value("evento").toString() == "resposta_divergente";
        return n;
    }();
    // Only DOC2's wrong choice logged one; the answers DOC1 gave were accepted.
    EXPECT_EQ(divergencias, 1);
}

TEST(SimuladorCliSiTef, PendentesSobrevivemAoRecarregarEContagensFixas) {
    TAmbienteCliSiTef ambiente;
    // The initial transaction names no situation, so it starts as pending. D9 has a fixed count,
    // and a document found nowhere gets its own code.
    ambiente.Cenario(QJsonObject{
        {"pendentes_iniciais",
         QJsonArray{QJsonObject{
             {"documento", "D1"}, {"data", "20240301"}, {"hora", "090000"}, {"valor", 1500}, {"indice", 2}}}},
        {"pendentes_por_documento", QJsonObject{{"D9", -13}}},
        {"documento_desconhecido", -13}});
    {
        TBiblioteca b(ambiente);
        ASSERT_EQ(b.Funcao<FConfigura>("ConfiguraIntSiTefInterativoEx")("", "", "", 0, ""), 0);
        const auto pendentes = b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes");
        EXPECT_EQ(pendentes("20240301", "D1"), 1);
        // The same -13 comes by two routes: D9 from the fixed table, OUTRO from
        // "documento_desconhecido".
        EXPECT_EQ(pendentes("20240301", "D9"), -13);
        EXPECT_EQ(pendentes("20240301", "OUTRO"), -13);
        // Function 130 lists them.
        ASSERT_EQ(b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo")(130, "0,00", "X", "20240301", "100000", "", ""),
                  10000);
        QStringList campos;
        int comando = 0, campo = 0;
        QByteArray texto;
        // Ends at the script's final 0, after the six fields of the list have been collected.
        while (b.Continuar("", 0, comando, campo, texto) == 10000)
            campos << QStringLiteral("%1=%2").arg(campo).arg(QString::fromLatin1(texto));
        // One pending transaction: the count first, then its document, index, date, time and value
        // in cents.
        EXPECT_EQ(campos, (QStringList{"210=1", "160=D1", "161=2", "163=20240301", "164=090000", "1319=1500"}));
        // Confirma 0 undoes, and the index in the parameters must match the 2 from the scenario or
        // nothing would be settled.
        b.Funcao<FFinaliza>("FinalizaFuncaoSiTefInterativo")(0, "D1", "20240301", "090000", "{NumeroPagamentoCupom=2}");
    }
    // Another load reads the same state file.
    TBiblioteca b(ambiente);
    // Gives 0 and not -13: the undone transaction still makes D1 a known document.
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240301", "D1"), 0);
    EXPECT_EQ(ambiente.Transacoes("desfeita").size(), 1);
}

// A repeated script with "passo" hands each transaction a new NSU, kept in
// the state across loads; a reversal takes only an NSU the state holds
// confirmed for that function ("espera_nsu") and hands it back ("repete").
TEST(SimuladorCliSiTef, NSUNovoACadaTransacaoEEstornoSoDoConfirmado) {
    TAmbienteCliSiTef ambiente;
    QJsonObject nsu = CampoCliSiTef(134, "000777");
    // Each use after the first adds 2, so the NSU runs 000777, 000779, 000781.
    nsu.insert("passo", 2);
    // The 2 is the function of the original payment, not a count: the answer must be the NSU of a
    // confirmed transaction of function 2.
    QJsonObject pedirNSU{{"comando", 30}, {"campo", 516}, {"texto", "NSU DA TRANSACAO ORIGINAL"}, {"espera_nsu", 2}};
    ambiente.Cenario(QJsonObject{
        {"funcoes",
         QJsonArray{
             QJsonObject{{"funcao", 2}, {"repetir", true}, {"trocas", QJsonArray{nsu, CampoCliSiTef(133, "S")}}},
             QJsonObject{
                 {"funcao", 211},
                 {"repetir", true},
                 {"trocas", QJsonArray{pedirNSU, QJsonObject{{"comando", 0}, {"campo", 516}, {"repete", 516}}}}}}}});
    // Runs one whole debit in its own load of the library and returns the NSU handed over in field
    // 134.
    const auto debito = [&](const char* documento) {
        TBiblioteca b(ambiente);
        EXPECT_EQ(b.Funcao<FConfigura>("ConfiguraIntSiTefInterativoEx")("", "", "", 0, ""), 0);
        EXPECT_EQ(b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo")(2, "1,00", documento, "20240102", "101112", "", ""),
                  10000);
        int comando = 0, campo = 0;
        QByteArray texto, dado;
        while (b.Continuar("", 0, comando, campo, texto) == 10000)
            if (campo == 134) dado = texto;
        // Confirmed here because the reversal below accepts no NSU that is still pending.
        b.Funcao<FFinaliza>("FinalizaFuncaoSiTefInterativo")(1, documento, "20240102", "101112", "");
        return dado;
    };
    EXPECT_EQ(debito("D1"), "000777");
    // 777 + 2 * 1, with the zeros kept.
    EXPECT_EQ(debito("D2"), "000779"); // another load: the count is in the state
    QStringList registrados;
    for (const QJsonObject& t : ambiente.Transacoes("confirmada"))
        registrados << t.value("nsu").toString();
    // The recorded NSU is the one shown to the caller. It comes from field 134, although the
    // recording happens at field 133, whose text is "S".
    EXPECT_EQ(registrados, (QStringList{"000777", "000779"}));

    const struct {
        const char* Nsu;
        int Final;
    } estornos[] = {{"000779", 0}, {"000781", -41}};
    for (const auto& e : estornos) {
        SCOPED_TRACE(e.Nsu);
        TBiblioteca b(ambiente);
        ASSERT_EQ(b.Funcao<FConfigura>("ConfiguraIntSiTefInterativoEx")("", "", "", 0, ""), 0);
        // The reversal script repeats, so both cases get it.
        ASSERT_EQ(b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo")(211, "1,00", "E1", "20240102", "103000", "", ""),
                  10000);
        int comando = 0, campo = 0;
        QByteArray texto;
        ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
        EXPECT_EQ(campo, 516);
        int r = b.Continuar(e.Nsu, 0, comando, campo, texto);
        // Only an accepted NSU reaches the second exchange, whose "repete" hands the answer back;
        // one more call then gives the final 0. A rejected NSU has already ended the dialogue with
        // -41.
        if (e.Final == 0) {
            ASSERT_EQ(r, 10000);
            EXPECT_EQ(texto, QByteArray(e.Nsu));
            r = b.Continuar("", 0, comando, campo, texto);
        }
        EXPECT_EQ(r, e.Final);
    }
}
