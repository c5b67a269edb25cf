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
        bool morto = false, esgotado = false;
        QElapsedTimer relogio;
        relogio.start();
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
                if (relogio.elapsed() > 60000) return esgotado = true;
                if (marco == u"abertura") return s.contains("MARCO");
                if (marco == u"enviada")
                    return p.Sefaz.Comando(QStringLiteral("requisicoes=autorizacao")) != QStringLiteral("OK 0");
                return impressora.Conexoes() > 0;
            },
            &morto);
        if (cliente.joinable()) cliente.join();
        ASSERT_TRUE(morto) << saida.toStdString();
        ASSERT_FALSE(esgotado) << "o ponto nao foi alcancado em 60 s";
        p.Sefaz.Comando(QStringLiteral("atraso-ms=0"));
        // The dead process's leases run out, as minutes would make them.
        p.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = dateadd(-1 hour to current_timestamp) "
                             "where RESERVADA_ATE is not null"));
        p.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set "
                             "INICIADA_EM = dateadd(-1 hour to INICIADA_EM) where CONCLUIDA_EM is null"));

        // Started again: the start-up recovery, then the same order.
        ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
        p.Modulos().Conexao->Operador()->SetCodigo(1);
        p.ImprimirEm(p.PortaDANFE());
        TRespostaREST r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                                   CorpoVendaFiscal(QStringLiteral("PED-MORTO")));
        if (r.Status != 200) {
            // Not delivered: its answer is an outcome, and the order is then cancelled.
            EXPECT_TRUE(r.Status == 409 || r.Status == 502) << r.Corpo.constData();
            // The program's fiscal scheduler may be consulting that document right now.
            relogio.restart();
            do {
                r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/PED-MORTO"));
                if (r.Mensagem() != u"Aguarde o processamento fiscal em andamento") break;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
            } while (relogio.elapsed() < 20000);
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
