// The manual voiding of a range over the register of the local database, the
// real NF-e component and the SEFAZ simulator: a range holding a number the
// authority knows ends rejected, a dropped answer is settled by the retry
// that the authority answers with the voiding it holds, and a process killed
// (SIGKILL) at each boundary of an attempt leaves what a fresh run finishes
// with one voiding at the authority.
#include <gtest/gtest.h>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "nfce/regularization/kac/tests/InutilizacaoManualTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;
namespace EM = EstadoInutilizacaoManual;

class InutilizacaoManualRegistro : public ::testing::Test {
protected:
    void SetUp() override {
        FUrlBase = FSefaz.Url(QStringLiteral("X"));
        FUrlBase.chop(QStringLiteral("X.asmx").size());
        ConfigurarComponenteRegularizacao(FNFe, FUrlBase);
        FNFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
    }
    // A fresh base whose counter passed `ultimo`, with one request of the range.
    QString Solicitado(int inicio, int fim, int ultimo) {
        FBanco = TBancoTeste::Novo(ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FDados->SemearNumeracao(ultimo);
        return TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao())
            .Solicitar(PedidoInutilizacaoManualTeste(inicio, fim))
            .Pedido.ID;
    }
    TInutilizacaoManual Retomar(const QString& id) { return RetomarInutilizacaoManual(FDados->NovaConexao(), FNFe, id); }
    int Envios() { return FSefaz.Comando(QStringLiteral("requisicoes=inutilizacao")).mid(3).toInt(); }
    int Tentativas(const QString& filtro) { return FDados->Contar(QStringLiteral("TB_PDV_INUT_MAN_TENT"), filtro); }
    // An NFC-e of the number authorised at the authority by another terminal.
    void AutorizadaNaSefaz(int numero) {
        TNFCeSimulada nota;
        nota.Numero = numero;
        const TDocumentoAssinado d = NFCeAssinada(nota);
        const QByteArray r = SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({d.Xml})),
                                                 FSefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        ASSERT_EQ(ValorXml(r, "nProt").size(), 15) << r.toStdString();
    }

    TSimuladorSefaz FSefaz;
    QString FUrlBase;
    TKacNFe FNFe;
    TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
};

TEST_F(InutilizacaoManualRegistro, FaixaComNotaAutorizadaNaSefazTerminaRejeitada) {
    AutorizadaNaSefaz(205);
    const QString id = Solicitado(203, 206, 300);
    const TInutilizacaoManual r = Retomar(id);
    EXPECT_EQ(r.Estado, QString(EM::Rejeitado));
    EXPECT_EQ(Tentativas(QStringLiteral("RESULTADO = 'REJEITADO' and CSTAT = 241")), 1);
    EXPECT_EQ(Envios(), 1);
    // Final: nothing is sent again.
    EXPECT_EQ(Retomar(id).Estado, QString(EM::Rejeitado));
    EXPECT_EQ(Envios(), 1);
}

TEST_F(InutilizacaoManualRegistro, RespostaPerdidaResolvidaPeloReenvioCom563) {
    const QString id = Solicitado(310, 312, 320);
    FSefaz.Programar(QStringLiteral("inutilizacao"), {QStringLiteral("fechar")});
    EXPECT_EQ(Retomar(id).Estado, QString(EM::Desconhecido));
    EXPECT_EQ(Tentativas(QStringLiteral("RESULTADO = 'DESCONHECIDO'")), 1);
    const TInutilizacaoManual r = Retomar(id);
    EXPECT_EQ(r.Estado, QString(EM::Homologado));
    EXPECT_EQ(r.Protocolo.size(), 15);
    EXPECT_EQ(Tentativas(QStringLiteral("RESULTADO = 'HOMOLOGADO' and CSTAT = 563")), 1);
    EXPECT_EQ(Envios(), 2);
}

TEST_F(InutilizacaoManualRegistro, ProcessoMortoEmCadaFronteiraTerminaComUmaInutilizacao) {
    struct TCaso {
        const char* Ponto;   // the crash point; empty: killed while the answer is late
        bool NotaAutorizada; // the range holds a number the authority knows
        int Envios;
        const char* Estado;
        int CStat;
    };
    const TCaso casos[] = {
        {"inutilizacao_manual.tentativa_gravada", false, 1, "HOMOLOGADO", 102},
        {"", false, 2, "HOMOLOGADO", 563},
        {"inutilizacao_manual.retorno_recebido", false, 2, "HOMOLOGADO", 563},
        {"inutilizacao_manual.retorno_recebido", true, 2, "REJEITADO", 241},
    };
    int base = 400;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(*c.Ponto ? c.Ponto : "em transito");
        base += 20;
        if (c.NotaAutorizada)
            AutorizadaNaSefaz(base + 1);
        const QString id = Solicitado(base, base + 2, base + 10);
        FDados->Fechar();
        const int antes = Envios();
        const QStringList argumentos{FBanco.Caminho(), FUrlBase, id};
        if (*c.Ponto) {
            const TExecucaoArmada x = ExecutarComPontoFalha(QStringLiteral("kestro_inutilizacao_manual_interrompida"),
                                                            argumentos, QString::fromLatin1(c.Ponto));
            ASSERT_TRUE(x.Morto) << x.Saida.toStdString() << x.Pontos.join(u' ').toStdString();
        } else {
            // No step of the helper runs while the request is at the authority.
            FSefaz.Comando(QStringLiteral("atraso-ms=4000"));
            bool morto = false;
            const QByteArray saida = MatarQuando(QStringLiteral("kestro_inutilizacao_manual_interrompida"), argumentos,
                                                 [&](const QByteArray&) { return Envios() > antes; }, &morto);
            FSefaz.Comando(QStringLiteral("atraso-ms=0"));
            ASSERT_TRUE(morto) << saida.toStdString();
        }
        EXPECT_EQ(FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_INUT_MANUAL")).ComoTexto(),
                  QStringLiteral("TRANSMITINDO"));
        // The lease of the killed attempt ran out.
        FDados->Sql(QStringLiteral("update TB_PDV_INUT_MAN_TENT set INICIADA_EM = dateadd(-200 second to "
                                   "INICIADA_EM), RESERVADA_ATE = dateadd(-200 second to RESERVADA_ATE)"));
        const TInutilizacaoManual r = Retomar(id);
        EXPECT_EQ(r.Estado, QString::fromLatin1(c.Estado));
        EXPECT_EQ(Envios() - antes, c.Envios);
        EXPECT_EQ(Tentativas(QStringLiteral("RECUPERADA_EM is not null and RESULTADO = 'DESCONHECIDO'")), 1);
        EXPECT_EQ(
            Tentativas(
                QStringLiteral("CSTAT = %1 and RESULTADO = '%2'").arg(c.CStat).arg(QString::fromLatin1(c.Estado))),
            1);
        EXPECT_EQ(r.Protocolo.size(), r.Estado == EM::Homologado ? 15 : 0);
        FDados->Fechar();
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
