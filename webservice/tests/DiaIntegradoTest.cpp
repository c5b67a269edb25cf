// The day opening's body as the integrating system sends it: every field read
// in its written form, every refusal with its own message, the shift rule.
#include <gtest/gtest.h>

#include <QList>

#include "foundation/core/Excecao.h"
#include "webservice/DiaIntegrado.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

// One body to refuse, the operator identified at the till (0 for none) and the exact message
// expected.
struct TCasoRecusa {
    const char* Corpo;
    int OperadorAtual;
    const char* Mensagem;
};

// Gives the refusal's message, or "<aceito>" when the body is read; no row expects that text, so
// an accepted body fails its row. An exception of another type is not caught here and fails the
// test.
QString Recusa(const char* corpo, int operadorAtual) {
    try {
        (void)LerPedidoDiaIntegrado(QString::fromUtf8(corpo), operadorAtual);
    } catch (const EArgumentException& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<aceito>");
}

} // namespace

TEST(DiaIntegrado, LeFundoOperadorEChaveComoEscritos) {
    TPedidoDiaIntegrado p = LerPedidoDiaIntegrado(QStringLiteral(R"({"valor":100})"), 3);
    EXPECT_EQ(p.Fundo, Currency::FromInt(100));
    // The body names no operator, so the one passed in (3) is taken; in the next body operador 7
    // counts although 0 is passed.
    EXPECT_EQ(p.Operador, 3);
    EXPECT_TRUE(p.Chave.isEmpty());
    p = LerPedidoDiaIntegrado(QStringLiteral(R"({"valor":100.5,"operador":7,"chave":"abc-1"})"), 0);
    EXPECT_EQ(p.Fundo, Currency::Parse(u"100.50"));
    EXPECT_EQ(p.Operador, 7);
    // The key comes back with "API:" in front, so it never equals the text that was sent.
    EXPECT_EQ(p.Chave, QStringLiteral("API:abc-1"));
    p = LerPedidoDiaIntegrado(QStringLiteral(R"({"valor":0.07,"chave":")") + QString(60, u'k') + QStringLiteral("\"}"),
                              1);
    EXPECT_EQ(p.Fundo, Currency::Parse(u"0.07"));
    // The longest key allowed, 60 characters, plus the 4 of "API:".
    EXPECT_EQ(p.Chave.size(), 64);
}

TEST(DiaIntegrado, RecusasNaOrdemDoCorpo) {
    // One character over the limit of 60. The string must outlive the table below, which keeps
    // only its c_str() pointer.
    const std::string chave61 = R"({"valor":1,"chave":")" + std::string(61, 'k') + R"("})";
    // Some refusals are easy to miss: 1e2 is turned down although it equals 100, and an explicit
    // operador 0 does not fall back to the current operator 1, while a missing one does.
    const TCasoRecusa casos[] = {
        {"", 1, "Informe o objeto da abertura do dia"},
        {"nao e json", 1, "Informe o objeto da abertura do dia"},
        {"[1]", 1, "Informe o objeto da abertura do dia"},
        {R"({})", 1, "Valor do fundo deve ser numero JSON"},
        {R"({"valor":"100"})", 1, "Valor do fundo deve ser numero JSON"},
        {R"({"valor":100.505})", 1, "Fundo deve ter no maximo duas casas decimais"},
        {R"({"valor":-1})", 1, "Fundo deve ser positivo ou zero, em centavos"},
        {R"({"valor":1e2})", 1, "Fundo deve ser positivo ou zero, em centavos"},
        {R"({"valor":0,"operador":0})", 1, "Informe operador real ou identifique o operador no PDV"},
        {R"({"valor":0})", 0, "Informe operador real ou identifique o operador no PDV"},
        {R"({"valor":0,"operador":"1"})", 1, "Operador deve ser inteiro"},
        {R"({"valor":0,"operador":1.5})", 1, "Operador deve ser inteiro"},
        {R"({"valor":0,"chave":1})", 1, "Chave da abertura deve ser texto"},
        {R"({"valor":0,"chave":""})", 1, "Chave da abertura deve ter de 1 a 60 caracteres"},
        {chave61.c_str(), 1, "Chave da abertura deve ter de 1 a 60 caracteres"},
        {R"({"valor":0,"chave":"a b"})", 1, "Chave da abertura deve usar ASCII sem espacos"},
        {"{\"valor\":0,\"chave\":\"a\xc3\xa7\"}", 1, "Chave da abertura deve usar ASCII sem espacos"},
    };
    for (const TCasoRecusa& c : casos)
        EXPECT_EQ(Recusa(c.Corpo, c.OperadorAtual), QString::fromUtf8(c.Mensagem)) << c.Corpo;
}

TEST(DiaIntegrado, OperadorCadastradoETurnoSemFundo) {
    bool controlaTurno = false;
    QList<TPedidoDiaIntegrado> abertos;
    TOperacoesDiaHTTP dia;
    dia.FOperadorAtual = [] { return 1; };
    // An unknown operator comes back as blanks, not as an empty string, so the lookup has to treat
    // a name of spaces as not found.
    dia.FBuscarOperador = [](int id) { return id == 1 ? QStringLiteral("OPERADOR") : QStringLiteral("  "); };
    dia.FControlaTurno = [&] { return controlaTurno; };
    dia.FAbrir = [&](const TPedidoDiaIntegrado& p) { abertos << p; };
    // Shift control is still off and the fund is valid, so operator 9, unknown to the lookup, is
    // the ground for this refusal.
    EXPECT_THROW(dia.Abrir(QStringLiteral(R"({"valor":10,"operador":9})")), EArgumentException);
    controlaTurno = true;
    try {
        dia.Abrir(QStringLiteral(R"({"valor":50})"));
        ADD_FAILURE() << "fundo aceito com controle de turno";
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Com controle de turno, informe o fundo na abertura do turno no PDV"));
    }
    // Neither refused body may have reached FAbrir: the checks come before the opening.
    EXPECT_TRUE(abertos.isEmpty());
    // Shift control is still on: a fund of zero passes where 50 did not, and the operator comes
    // from FOperadorAtual.
    dia.Abrir(QStringLiteral(R"({"valor":0})"));
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].Operador, 1);
}
