// The integrating system drives the terminal's day and its sales over the
// local REST service of the real program: real HTTP on 127.0.0.1 with the
// integration token, the program's own modules and sale store.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "cash/OperacoesTurno.h"
#include "composition/ModuloPDV.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "foundation/startup/DtmConexao.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

bool DiaAberto(TProgramaREST& p) {
    return p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status"))
        .Json()
        .value(QStringLiteral("dia"))
        .toObject()
        .value(QStringLiteral("aberto"))
        .toBool();
}

} // namespace

TEST(VendaRESTComposicao, AbreEFechaODiaPelaAPIComAsRecusasDoCorpo) {
    TProgramaREST p;
    ASSERT_TRUE(p.Iniciar());
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    EXPECT_FALSE(DiaAberto(p));

    struct TCaso {
        const char* Corpo;
        const char* Mensagem;
    };
    const std::string chave61 = R"({"valor":100,"chave":")" + std::string(61, 'k') + R"("})";
    const TCaso recusas[] = {
        {R"({"valor":100.505})", "Fundo deve ter no maximo duas casas decimais"},
        {R"({"valor":-1})", "Fundo deve ser positivo ou zero, em centavos"},
        {R"({"valor":"100"})", "Valor do fundo deve ser numero JSON"},
        {R"({"valor":0,"operador":0})", "Informe operador real ou identifique o operador no PDV"},
        {R"({"valor":0,"operador":999})", "Operador da abertura nao cadastrado"},
        {chave61.c_str(), "Chave da abertura deve ter de 1 a 60 caracteres"},
        {"[]", "Informe o objeto da abertura do dia"},
    };
    for (const TCaso& c : recusas) {
        const TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), c.Corpo);
        EXPECT_EQ(r.Status, 500) << c.Corpo;
        EXPECT_EQ(r.Mensagem(), QString::fromUtf8(c.Mensagem)) << c.Corpo;
    }
    EXPECT_FALSE(DiaAberto(p));

    TRespostaREST r =
        p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":100,"chave":"abertura-1"})");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Abertura do dia confirmada"));
    const QJsonObject status = p.Chamar(QStringLiteral("GET"), QStringLiteral("/api/pdv/status")).Json();
    EXPECT_TRUE(status.value(QStringLiteral("dia")).toObject().value(QStringLiteral("aberto")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("operador")).toInt(), 1);
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_DIA where CHAVE_COMANDO = 'API:abertura-1' "
                                     "and FECHADA_EM is null")),
              QStringLiteral("1"));
    // The same key again is the same opening.
    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":100,"chave":"abertura-1"})");
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();

    r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/fechardia"));
    EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
    EXPECT_EQ(r.Mensagem(), QStringLiteral("Fechamento financeiro do dia confirmado"));
    EXPECT_FALSE(DiaAberto(p));
}
