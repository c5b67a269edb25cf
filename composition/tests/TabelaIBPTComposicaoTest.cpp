// The fiscal tables through the real program over the demonstration shop:
// the CEST file dropped into RECEBER applied at the window's first show, and
// "Atualizar tabela IBPT" storing the state's table from the update service
// on loopback.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "checkout/TelaPrincipal.h"
#include "composition/tests/ProgramaTeste.h"
#include "fiscal_maintenance/LinhaCEST.h"
#include "fiscal_maintenance/telas/TelaAtualizarTabelaIBPT.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Dialogo.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/ibpt/ServicoIBPTTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using Kestro::Mensagens::TfrmMensagemVCL;
using Kestro::Mensagens::Teste::AoAbrir;

namespace {

void Clicar(QWidget* janela, const char* botao) {
    auto* b = janela->findChild<QPushButton*>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    b->click();
}

// The program started with its window shown, once the first show's work is done.
struct TProgramaComJanela {
    std::unique_ptr<TProgramaPDV> Programa;
    Apresentacao::TFrmKestroVevUVU* Tela = nullptr;

    explicit TProgramaComJanela(TOpcoesProgramaPDV opcoes)
        : Programa(std::make_unique<TProgramaPDV>(std::move(opcoes))) {
        if (!Programa->Iniciar()) return;
        Tela = Programa->Modulos().Tela;
        if (!MostrarJanelaIniciada(*Tela)) Tela = nullptr;
    }
};

TEST(TabelaIBPTComposicao, PrimeiraExibicaoImportaOArquivoCEST) {
    TProgramaTeste t;
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX) values (0, '22.03.00.0.0', '')"));
        tx.Confirmar();
    }
    const QString arquivo = Fiscal::ArquivoTabelaCEST(t.Config.Pasta);
    GravarTexto(arquivo, QStringLiteral("22030000||03.021.00\r\n"));
    TProgramaComJanela p(t.Opcoes());
    ASSERT_NE(p.Tela, nullptr) << t.Erros.join(u'\n').toStdString();
    EXPECT_EQ(Valor(t, QStringLiteral("select CEST from TB_IBPT where CODIGO = '22.03.00.0.0'")),
              QStringLiteral("0302100"));
    EXPECT_FALSE(QFile::exists(arquivo));
    // The checks of a product read it from there.
    EXPECT_EQ(p.Programa->Modulos().Conexao->GetCEST(QStringLiteral("22030000")), QStringLiteral("0302100"));
}

TEST(TabelaIBPTComposicao, AtualizarTabelaIBPTGravaATabelaDoServico) {
    TServicoIBPTTeste servico;
    servico.DefinirVersao(QStringLiteral("26.1.A"));
    servico.DefinirArquivo(QStringLiteral("TabelaIBPTaxSP26.1.A.csv"), ArquivoIBPTTeste(120));
    TProgramaTeste t;
    t.Config.Config->WriteString(QStringLiteral("IBPT"), QStringLiteral("EnderecoServico"), servico.Url());
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    // The terminal trusts the test CA, as it trusts the simulators'.
    opcoes.ServicosPDV.ConfigurarNFe = [](TDtmPDV& pdv) {
        pdv.KacNFe().SSL().ArquivoCA = CertificadosTeste().AcPem;
        return false;
    };
    TProgramaComJanela p(std::move(opcoes));
    ASSERT_NE(p.Tela, nullptr) << t.Erros.join(u'\n').toStdString();

    QString informacao;
    bool abriu = false;
    AoAbrir<Fiscal::TFrmAtualizarTabelaIBPT>([&](Fiscal::TFrmAtualizarTabelaIBPT* d) {
        abriu = true;
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* pergunta) {
            AoAbrir<TfrmMensagemVCL>(
                [&](TfrmMensagemVCL* fim) {
                    informacao = fim->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text();
                    Clicar(fim, "btnPrimario");
                },
                [](TfrmMensagemVCL* m) {
                    return m->findChild<QLabel*>(QStringLiteral("lblTitulo"))->text() == u"Atualização";
                });
            Clicar(pergunta, "btnPrimario");
        });
        Clicar(d, "btnConfirmar");
    });
    p.Tela->Acao(QStringLiteral("actAtualizarTabelaIBPT"))->trigger();
    ASSERT_TRUE(abriu);
    EXPECT_EQ(informacao, QStringLiteral("Tabela atualizada com sucesso!"));
    // The service's rows, with their rates (the demonstration shop's NCMs stand there without).
    EXPECT_EQ(Valor(t, QStringLiteral("select count(*) from TB_IBPT where TABELA = 0 and ALIQ_ESTADUAL is not null")),
              QStringLiteral("120"));
    EXPECT_EQ(Valor(t, QStringLiteral("select VERSAO || '|' || CHAVE || '|' || FONTE || '|' || VIGENCIA_FIM from "
                                      "TB_IBPT_TABELA where ID = 1")),
              QStringLiteral("26.1.A|A1B2C3|IBPT|2026-06-30"));
    EXPECT_EQ(Valor(t, QStringLiteral("select ALIQ_ESTADUAL from TB_IBPT where CODIGO = '10.00.00.0.0'")),
              QStringLiteral("18.0000"));
    EXPECT_EQ(servico.Caminhos(),
              (QStringList{QStringLiteral("/ibpt/versao.php"), QStringLiteral("/ibpt/TabelaIBPTaxSP26.1.A.csv")}));
    EXPECT_TRUE(p.Programa->Modulos().Conexao->IsNCMExisteIBPT(QStringLiteral("10000001")));

    // A newer version cut short in the transfer: refused whole, and the operator
    // reads that the table in force stays; it does, untouched.
    const QByteArray nova = ArquivoIBPTTeste(120);
    servico.DefinirVersao(QStringLiteral("26.1.B"));
    servico.DefinirArquivo(QStringLiteral("TabelaIBPTaxSP26.1.B.csv"), nova.left(nova.size() / 2));
    QString recusa;
    abriu = false;
    AoAbrir<Fiscal::TFrmAtualizarTabelaIBPT>([&](Fiscal::TFrmAtualizarTabelaIBPT* d) {
        abriu = true;
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* pergunta) { Clicar(pergunta, "btnPrimario"); });
        // What escapes the click is what the program's handler shows the operator.
        try {
            Clicar(d, "btnConfirmar");
        } catch (const std::exception& e) {
            recusa = MensagemExcecao(e);
        }
        Clicar(d, "btnCancelar");
    });
    p.Tela->Acao(QStringLiteral("actAtualizarTabelaIBPT"))->trigger();
    ASSERT_TRUE(abriu);
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Linha "))) << recusa.toStdString();
    EXPECT_TRUE(recusa.endsWith(QStringLiteral("\nA tabela inteira foi recusada; a tabela IBPT em vigor foi mantida.")))
        << recusa.toStdString();
    EXPECT_EQ(Valor(t, QStringLiteral("select VERSAO from TB_IBPT_TABELA where ID = 1")), QStringLiteral("26.1.A"));
    EXPECT_EQ(Valor(t, QStringLiteral("select count(*) from TB_IBPT where TABELA = 0 and ALIQ_ESTADUAL is not null")),
              QStringLiteral("120"));
}

} // namespace
