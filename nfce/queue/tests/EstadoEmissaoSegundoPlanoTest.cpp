// The status line of the last sale's NFC-e while the queue works on it:
// read from the real rows of a rejected and an authorised sale, and the
// texts of every combination the checkout shows.
#include "testsupport/fiscal/FixtureFiscal.h"

#include "nfce/queue/EstadoEmissaoSegundoPlano.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// The rows under test are written by a real processing run, so a change in what the processing
// stores shows up here as a change in the status text.
class EstadoEmissaoSegundoPlano : public FixtureFiscal {
protected:
    // Concludes a new sale and processes its queue row once with the given answer as the whole
    // script. A second call to the gateway would find the script empty and raise an exception, so
    // the answer must settle the run in one call.
    TVendaFiscalTeste Processada(const TResposta& resposta) {
        const TVendaFiscalTeste v = FDados->VendaConcluida();
        TGatewayRoteiro gateway;
        gateway.Respostas.push_back(resposta);
        // The gateway lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local object.
        auto g = std::shared_ptr<IGatewayNFCe>(&gateway, [](IGatewayNFCe*) {});
        (void)TProcessarNFCe(FArmazenamento, g, NovoIdentificadorFiscal).Executar(Pedido(v));
        return v;
    }
    // Reads the rows again on each call, so it shows the effect of any SQL run since the previous
    // one.
    QString Texto(const QString& venda) {
        return TextoEmissaoSegundoPlano(LerEstadoEmissaoSegundoPlano(*FConexao, venda)).Texto;
    }
};

TEST_F(EstadoEmissaoSegundoPlano, LidoDasLinhasDaVenda) {
    const TVendaFiscalTeste rejeitada = Processada(Status(rfRejeitado, 778));
    const TEstadoEmissaoSegundoPlano e = LerEstadoEmissaoSegundoPlano(*FConexao, rejeitada.Venda);
    EXPECT_EQ(e.Fila, u"INTERVENCAO");
    EXPECT_EQ(e.Documento, u"REJEITADO");
    // The fixture seeds the numbering at 0, so the first document takes number 1. The authorised
    // sale below takes 2, which its final text shows.
    EXPECT_EQ(e.Numero, u"1");
    EXPECT_EQ(e.Codigo, 778);
    EXPECT_TRUE(e.SemImpressaoOffline);
    EXPECT_EQ(Texto(rejeitada.Venda), u"NFC-e rejeitada (778). Consulte a Manutencao de NFC-e.");

    const TVendaFiscalTeste autorizada = Processada(Autorizada());
    EXPECT_EQ(Texto(autorizada.Venda), u"NFC-e autorizada. Aguardando impressao do DANFE.");
    // There is no where clause because the database belongs to this test alone. Confirming the
    // print is what moves the text from waiting to printed and sets both flags.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'CONFIRMADA'"));
    const TTextoEmissaoSegundoPlano t = TextoEmissaoSegundoPlano(LerEstadoEmissaoSegundoPlano(*FConexao, autorizada.Venda));
    EXPECT_EQ(t.Texto, u"DANFE impresso. NFC-e 2.");
    EXPECT_TRUE(t.Finalizado);
    EXPECT_TRUE(t.Liberado);

    // An unknown sale gives an empty state instead of an exception, and the text then falls back
    // to the one for a sale still in the queue.
    const TEstadoEmissaoSegundoPlano nada = LerEstadoEmissaoSegundoPlano(*FConexao, QStringLiteral("SEM-VENDA"));
    EXPECT_EQ(nada.Fila, QString());
    EXPECT_EQ(TextoEmissaoSegundoPlano(nada).Texto, u"NFC-e na fila. DANFE ainda nao impresso.");
}

TEST(TextoEmissaoSegundoPlano, CadaSituacao) {
    struct TCaso {
        const char* Impressao;
        const char* Fila;
        const char* Documento;
        int Codigo;
        bool SemOffline;
        const char* Texto;
        bool Finalizado;
        bool Liberado;
    };
    // A confirmed print outranks the queue: with INTERVENCAO the text is still "DANFE impresso",
    // but Liberado stays false. Rejection 301 shows its code when SemOffline is true, and becomes
    // the general attention text when a print is PENDENTE and SemOffline is false. Liberado is
    // true just in the first case, while Finalizado also covers cases that need a person.
    const TCaso casos[] = {
        {"CONFIRMADA", "CONCLUIDA", "AUTORIZADO", 100, true, "DANFE impresso. NFC-e 7.", true, true},
        {"CONFIRMADA", "INTERVENCAO", "PREPARADO", 0, false, "DANFE impresso. NFC-e 7.", true, false},
        {"INCERTA", "CONCLUIDA", "AUTORIZADO", 100, true, "Confira a impressao do DANFE na manutencao da NFC-e.", true,
         false},
        {"", "INTERVENCAO", "REJEITADO", 301, true, "NFC-e rejeitada (301). Consulte a Manutencao de NFC-e.", true,
         false},
        {"PENDENTE", "INTERVENCAO", "REJEITADO", 301, false,
         "NFC-e precisa de atenção. Consulte a manutenção da NFC-e.", true, false},
        {"", "AGUARDANDO", "DESCONHECIDO", 539, true, "NFC-e (539) em consulta. DANFE nao impresso.", false, false},
        {"", "AGUARDANDO", "REJEITADO", 656, true, "NFC-e em revisao automatica. DANFE ainda nao impresso.", false,
         false},
        {"PENDENTE", "CONCLUIDA", "AUTORIZADO", 100, true, "NFC-e autorizada. Aguardando impressao do DANFE.", false,
         false},
        {"", "PENDENTE", "", 0, true, "NFC-e na fila. DANFE ainda nao impresso.", false, false},
    };
    for (const TCaso& c : casos) {
        TEstadoEmissaoSegundoPlano e;
        e.Impressao = QString::fromUtf8(c.Impressao);
        e.Fila = QString::fromUtf8(c.Fila);
        e.Documento = QString::fromUtf8(c.Documento);
        e.Codigo = c.Codigo;
        // Code 0 stands for no answer yet and must leave the text empty, or "0" could appear in
        // the status line; 539 becomes "539".
        e.CodigoTexto = c.Codigo ? QString::number(c.Codigo) : QString();
        e.Numero = QStringLiteral("7");
        e.SemImpressaoOffline = c.SemOffline;
        const TTextoEmissaoSegundoPlano t = TextoEmissaoSegundoPlano(e);
        EXPECT_EQ(t.Texto, QString::fromUtf8(c.Texto)) << c.Texto;
        EXPECT_EQ(t.Finalizado, c.Finalizado) << c.Texto;
        EXPECT_EQ(t.Liberado, c.Liberado) << c.Texto;
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
