// The about and splash screens on real widgets.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "checkout/TelaSobre.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

TEST(TelaSobre, DadosAusentesMostramIndisponivel) {
    TFrmSobrePDV tela;
    TDadosSobrePDV dados;
    dados.RazaoSocial = QStringLiteral("MERCADO BOA VISTA LTDA");
    dados.CNPJ = QStringLiteral("   ");
    dados.Caixa = QStringLiteral("007");
    tela.ExibirDados(dados);
    EXPECT_EQ(tela.Valor(QStringLiteral("edRazaoSocial")), QStringLiteral("MERCADO BOA VISTA LTDA"));
    EXPECT_EQ(tela.Valor(QStringLiteral("edCNPJ")), QStringLiteral("Indisponível"));
    EXPECT_EQ(tela.Valor(QStringLiteral("edComputador")), QStringLiteral("Indisponível"));
    EXPECT_EQ(tela.Valor(QStringLiteral("edAplicativo")), QStringLiteral("PDV NFC-e"));
    EXPECT_EQ(tela.findChild<QLineEdit*>(QStringLiteral("edCaixa"))->toolTip(), QStringLiteral("007"));
    // Wide: the two panels side by side; narrow: stacked.
    tela.show();
    tela.resize(780, 500);
    EXPECT_FALSE(tela.PaineisEmpilhados());
    tela.resize(600, 500);
    EXPECT_TRUE(tela.PaineisEmpilhados());
    tela.hide();
}

TEST(TelaSplash, EtapaNuncaVoltaECompactaEmTelaBaixa) {
    TFrmSplash splash;
    splash.ExibirEtapa(TEtapaInicializacao::eiFiscal);
    splash.ExibirEtapa(TEtapaInicializacao::eiCaixa);
    EXPECT_EQ(splash.Etapa(), TEtapaInicializacao::eiFiscal);
    splash.SetStatus(QStringLiteral("Abrindo o banco local"));
    EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Abrindo o banco local"));

    splash.OrganizarPara(QRect(0, 0, 1920, 1040), 96);
    EXPECT_FALSE(splash.Compacto());
    EXPECT_EQ(splash.size(), QSize(640, 322));
    EXPECT_EQ(splash.geometry().center(), QRect(0, 0, 1920, 1040).center());

    // A work area lower than 354 is too low: compact, 280 high (302 when the version drops below the legal line).
    splash.OrganizarPara(QRect(0, 0, 1024, 340), 96);
    EXPECT_TRUE(splash.Compacto());
    const auto* direitos = splash.findChild<QLabel*>(QStringLiteral("lblDireitos"));
    const auto* versao = splash.findChild<QLabel*>(QStringLiteral("lblVersao"));
    const bool abaixo = versao->y() > direitos->y();
    EXPECT_EQ(splash.height(), abaixo ? 302 : 280);
    EXPECT_FALSE(versao->geometry().intersects(direitos->geometry()));
    // Narrower than 560: compact as well, and the version under the legal line when it does not fit beside it.
    splash.OrganizarPara(QRect(0, 0, 420, 800), 96);
    EXPECT_TRUE(splash.Compacto());
    EXPECT_EQ(splash.width(), 388);
    EXPECT_EQ(versao->x(), 32);
    EXPECT_EQ(splash.height(), 302);
}

} // namespace
