// The manual voiding screen over the real data module and connection module:
// the context the composition builds, a range voided through the module's
// interactive NF-e component against the SEFAZ simulator.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "composition/InicializacaoConexaoPDV.h"
#include "composition/InutilizacaoNFCePDV.h"
#include "composition/tests/ModuloFiscalTeste.h"
#include "foundation/messages/Dialogo.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Composicao::Teste {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::TextoMensagem;

// Arms a handler for one message window and lets that handler arm the next, so a chain of
// `quantas` windows is answered in order. With 2, the first handler arms one for 1, the second
// calls with 0 and the chain ends. The list is held by pointer and must outlive the handlers.
void Responder(QStringList* textos, int quantas) {
    if (quantas == 0) return;
    AoAbrir<TfrmMensagemVCL>([=](TfrmMensagemVCL* m) {
        *textos << TextoMensagem(m);
        // Armed before the click, because the click may open the next window before it returns.
        Responder(textos, quantas - 1);
        Mensagens::Teste::Clicar(m, "btnPrimario");
    });
}

class InutilizacaoNFCePDV : public Mensagens::Teste::TesteComJanelas {};

TEST_F(InutilizacaoNFCePDV, FaixaInutilizadaPeloComponenteDoModulo) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloFiscal t;
    t.Conexao.Config.Config->PDV().SetNumeroTerminal(7);
    t.PDV->ConfigurarCaixaETurno(
        DependenciasDoCaixa(*t.PDV, *t.Conexao.Modulo, *t.Conexao.Config.Config, {}),
        DependenciasDoTurno(*t.PDV, *t.Conexao.Modulo, [] { return QDateTime::currentDateTime(); }));
    t.UrlSimulador(sefaz);
    t.PDV->KacNFe().Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
    t.Sql(QStringLiteral("update TB_EMPRESA set UF = 'SC'"));
    const int terminal = t.PDV->MovimentacoesCaixa().TerminalAtual();
    // Number 40 is the one coupon in the terminal's series, so the range 31 to 33 typed below lies
    // under a number already used and no coupon holds it.
    t.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO) values "
                         "(1, '2026-01-02 10:00', 'F', 65, %1, 40)")
              .arg(terminal));
    Fiscal::TFrmNfeInutilizar tela(nullptr, ContextoInutilizacaoNFCe(*t.PDV, *t.Conexao.Modulo));
    tela.show();
    EXPECT_EQ(tela.edtSerie->value(), terminal);
    tela.edtNumeroInicial->setText(QStringLiteral("31"));
    tela.edtNumeroFinal->setText(QStringLiteral("33"));
    tela.edtJustificativa->setText(QStringLiteral("Numeracao pulada por queda de energia"));
    QStringList textos;
    // Two windows are expected from the one click below, so both answers are armed first. The
    // second text, at index 1, carries the protocol.
    Responder(&textos, 2);
    tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[1].contains(u"Faixa inutilizada. Protocolo: 1")) << textos[1].toStdString();
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    // The simulator is asked for its own count: one voiding request reached it, so the range was
    // not sent twice.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=inutilizacao")), QStringLiteral("OK 1"));
}

} // namespace
} // namespace Kestro::PDV::Composicao::Teste
