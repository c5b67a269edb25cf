// The crash test of the integrated sale: a process serving POST "/api/venda"
// is killed (SIGKILL) inside the sale's opening, after its NFC-e was sent
// (the answer late) and while the authorised NFC-e is being delivered,
// before the answer. The program started again over the same database
// recovers, and the same order asked again gives one sale, one number and
// no second authorisation request.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro;
using namespace Kestro::Teste;

TEST(VendaRESTInterrompida, MortaEmCadaFronteiraRepeteSemSegundaVendaNemSegundaAutorizacao) {
    const struct {
        const char* Marco;
        int Envios; // authorisation requests of the order's number, in all
    } casos[] = {{"abertura", 1}, {"enviada", 1}, {"entrega", 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Marco);
        const QString marco = QString::fromLatin1(c.Marco);
        TProgramaRESTFiscal p;
        PDV::Impressao::Teste::TImpressoraTcpTeste impressora;
        const QString url = p.Sefaz.Url().left(p.Sefaz.Url().lastIndexOf(u'/') + 1);
        if (marco == u"enviada") p.Sefaz.Comando(QStringLiteral("atraso-ms=30000"));
        std::atomic<bool> iniciado = false;
        std::thread cliente;
        bool morto = false;
        const QByteArray saida = MatarQuando(
            QStringLiteral("kestro_composition_venda_rest_interrompida"),
            {p.T.Banco.Caminho(), url, QString::number(p.Porta), impressora.Porta(), marco},
            [&](const QByteArray& s) {
                if (!s.contains("PRONTO")) return false;
                if (!iniciado.exchange(true))
                    cliente = std::thread([&] {
                        (void)ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/pdv/abrirdia"),
                                                  R"({"valor":0})");
                        (void)ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/venda"),
                                                  CorpoVendaFiscal(QStringLiteral("PED-MORTO")));
                    });
                if (marco == u"abertura") return s.contains("MARCO");
                if (marco == u"enviada")
                    return p.Sefaz.Comando(QStringLiteral("requisicoes=autorizacao")) != QStringLiteral("OK 0");
                return impressora.Conexoes() > 0;
            },
            &morto);
        if (cliente.joinable()) cliente.join();
        ASSERT_TRUE(morto) << saida.toStdString();
        p.Sefaz.Comando(QStringLiteral("atraso-ms=0"));

        // Started again: the start-up recovery, then the same order.
        ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
        p.Modulos().Conexao->Operador()->SetCodigo(1);
        p.ImprimirEm(p.PortaDANFE());
        TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                   CorpoVendaFiscal(QStringLiteral("PED-MORTO")));
        if (r.Status != 200) {
            // Not delivered: its answer is an outcome, and the order is then cancelled.
            EXPECT_TRUE(r.Status == 409 || r.Status == 502) << r.Corpo.constData();
            r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-MORTO"));
            EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
        }
        EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-MORTO'")),
                  QStringLiteral("1"));
        EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA")), QStringLiteral("1"));
        EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA where ESTADO in ('EDICAO', 'PAGAMENTO')")),
                  QStringLiteral("0"));
        EXPECT_EQ(p.Valor(QStringLiteral("select count(distinct NUMERO) from TB_PDV_FISCAL_DOCUMENTO")),
                  QStringLiteral("1"));
        const QString chave = p.Valor(QStringLiteral("select first 1 CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
        EXPECT_EQ(p.Sefaz.RequisicoesAutorizacao(chave), c.Envios) << chave.toStdString();
    }
}
