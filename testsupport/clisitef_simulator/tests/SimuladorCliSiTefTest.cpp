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
    explicit TBiblioteca(const TAmbienteCliSiTef& ambiente)
        : FModulo(dlopen((ambiente.PastaBiblioteca + QStringLiteral("/libclisitef.so")).toLocal8Bit().constData(),
                         RTLD_NOW | RTLD_LOCAL)) {}
    ~TBiblioteca() {
        if (FModulo) dlclose(FModulo);
    }
    TBiblioteca(const TBiblioteca&) = delete;
    TBiblioteca& operator=(const TBiblioteca&) = delete;
    template <typename F>
    F Funcao(const char* nome) const {
        return reinterpret_cast<F>(FModulo ? dlsym(FModulo, nome) : nullptr);
    }
    bool Carregada() const { return FModulo != nullptr; }

    // One exchange: the answer in, the library's next command out.
    int Continuar(const QByteArray& resposta, int navegacao, int& comando, int& campo, QByteArray& texto) const {
        char buffer[20480] = {};
        qstrncpy(buffer, resposta.constData(), sizeof(buffer));
        short minimo = 0, maximo = 0;
        const int r = Funcao<FContinua>("ContinuaFuncaoSiTefInterativo")(&comando, &campo, &minimo, &maximo, buffer,
                                                                         sizeof(buffer), navegacao);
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
        TVarianteCliSiTef Variante;
        QString Ausente;
    } casos[] = {{TVarianteCliSiTef::Completa, {}},
                 {TVarianteCliSiTef::SemIniciaFuncao, QStringLiteral("IniciaFuncaoSiTefInterativo")},
                 {TVarianteCliSiTef::SemKeepAlive, QStringLiteral("KeepAlivePinPad")}};
    for (const auto& caso : casos) {
        TAmbienteCliSiTef ambiente(caso.Variante);
        TBiblioteca biblioteca(ambiente);
        ASSERT_TRUE(biblioteca.Carregada());
        for (const QString& nome : todas)
            EXPECT_EQ(biblioteca.Funcao<void*>(nome.toLatin1().constData()) != nullptr, nome != caso.Ausente)
                << nome.toStdString();
    }
}

TEST(SimuladorCliSiTef, RoteiroConfereRespostasERegistraAprovacaoNoEstado) {
    TAmbienteCliSiTef ambiente;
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
    ASSERT_EQ(b.Funcao<FConfigura>("ConfiguraIntSiTefInterativoEx")("127.0.0.1", "00000000", "SE000001", 0, ""), 0);
    const auto inicia = b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo");
    ASSERT_EQ(inicia(3, "1.234,50", "DOC1", "20240102", "101112", "op", ""), 10000);
    int comando = -1, campo = -1;
    QByteArray texto;
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    EXPECT_EQ(comando, 21);
    EXPECT_EQ(texto, "1:A vista;2:Parcelado");
    ASSERT_EQ(b.Continuar("1", 0, comando, campo, texto), 10000);
    EXPECT_EQ(campo, 133);
    // Approved at SiTef's NSU: the state file already holds it, awaiting confirmation.
    ASSERT_EQ(ambiente.Transacoes("pendente").size(), 1);
    EXPECT_EQ(ambiente.Transacoes().first().value("valor").toInteger(), 123450);
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    EXPECT_EQ(texto, "VIA\nCLIENTE");
    EXPECT_EQ(b.Continuar("", 0, comando, campo, texto), 0);
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240102", "DOC1"), 1);

    // The second script answers a wrong choice with "Dados inválidos".
    ASSERT_EQ(inicia(3, "1,00", "DOC2", "20240102", "101500", "op", ""), 10000);
    ASSERT_EQ(b.Continuar("", 0, comando, campo, texto), 10000);
    EXPECT_EQ(b.Continuar("2", 0, comando, campo, texto), -41);
    // Both scripts are used up; a third payment has none.
    EXPECT_EQ(inicia(3, "1,00", "DOC3", "20240102", "101600", "op", ""), -3);

    b.Funcao<FFinaliza>("FinalizaFuncaoSiTefInterativo")(1, "DOC1", "20240102", "101112", "");
    EXPECT_EQ(ambiente.Transacoes("confirmada").size(), 1);
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240102", "DOC1"), 0);
    const auto divergencias = [&] {
        int n = 0;
        for (const QJsonObject& l : ambiente.Registro())
            n += l.value("evento").toString() == "resposta_divergente";
        return n;
    }();
    EXPECT_EQ(divergencias, 1);
}

TEST(SimuladorCliSiTef, PendentesSobrevivemAoRecarregarEContagensFixas) {
    TAmbienteCliSiTef ambiente;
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
        EXPECT_EQ(pendentes("20240301", "D9"), -13);
        EXPECT_EQ(pendentes("20240301", "OUTRO"), -13);
        // Function 130 lists them.
        ASSERT_EQ(b.Funcao<FInicia>("IniciaFuncaoSiTefInterativo")(130, "0,00", "X", "20240301", "100000", "", ""),
                  10000);
        QStringList campos;
        int comando = 0, campo = 0;
        QByteArray texto;
        while (b.Continuar("", 0, comando, campo, texto) == 10000)
            campos << QStringLiteral("%1=%2").arg(campo).arg(QString::fromLatin1(texto));
        EXPECT_EQ(campos, (QStringList{"210=1", "160=D1", "161=2", "163=20240301", "164=090000", "1319=1500"}));
        b.Funcao<FFinaliza>("FinalizaFuncaoSiTefInterativo")(0, "D1", "20240301", "090000", "{NumeroPagamentoCupom=2}");
    }
    // Another load reads the same state file.
    TBiblioteca b(ambiente);
    EXPECT_EQ(b.Funcao<FPendentes>("ObtemQuantidadeTransacoesPendentes")("20240301", "D1"), 0);
    EXPECT_EQ(ambiente.Transacoes("desfeita").size(), 1);
}
