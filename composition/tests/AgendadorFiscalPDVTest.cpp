// The program's own fiscal scheduler: a fiscal sale concluded and left
// pending is taken by the scheduler's thread, on a connection of its own,
// over the fiscal-queue NF-e component, and authorised by the SEFAZ
// simulator over TLS; the main thread's connection is never used for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "composition/ModuloPDV.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;

namespace {

QString Texto(BancoDados::TConexao& c, const QString& sql, BancoDados::TListaParametros parametros = {}) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const BancoDados::TValor v = tx.ConsultarValor(sql, parametros);
    tx.Desfazer();
    return v.Nulo() ? QString() : v.ComoTexto().trimmed();
}

void Executar(BancoDados::TConexao& c, const QString& sql, BancoDados::TListaParametros parametros = {}) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

} // namespace

TEST(AgendadorFiscalPDV, VendaFiscalPendenteAutorizadaPeloAgendadorDoPrograma) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    Kestro::Teste::TProgramaTeste t;
    BancoDados::TConexao banco = t.Banco.Conectar();
    // The demonstration shop issues as the test company (the certificate's CNPJ).
    Executar(banco,
             QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = '110042490114', CRT = 3 where ID_EMPRESA = 1"));
    Executar(banco, QStringLiteral("update or insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (3550308, "
                                   "'SAO PAULO', 'SP') matching (COD_IBGE)"));
    Executar(banco, QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, "
                                   "QT_ESTOQUE) values (10, 'Produto 10', 'UN', 5, 1000) matching (ID_PRODUTO)"));

    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
    // Both components as the terminal sets them; only the fiscal queue's one
    // reaches the simulator (the interactive one's address answers nobody).
    const QString base = sefaz.Url().left(sefaz.Url().lastIndexOf(u'/') + 1);
    opcoes.ServicosPDV.ConfigurarNFe = [base](TDtmPDV& pdv) {
        Kestro::Teste::ConfigurarComponenteNFCeTeste(pdv.KacNFe(), QStringLiteral("https://127.0.0.1:1/ws/"), 1000,
                                                     Fiscal::NFe::tzSistema, Kestro::Teste::PastaSchemas());
        Kestro::Teste::ConfigurarComponenteNFCeTeste(pdv.KacNFeFila(), base, 3000, Fiscal::NFe::tzSistema,
                                                     Kestro::Teste::PastaSchemas());
        return true;
    };
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    TModulosPDV& m = programa.Modulos();
    ASSERT_FALSE(m.PDV->ProcessamentoFiscalEncerrado()) << "o agendador fiscal do programa nao iniciou";

    // A fiscal sale concluded a minute ago whose NFC-e nobody emitted.
    const int operador = Texto(banco, QStringLiteral("select min(ID_USUARIO) from TB_USUARIO")).toInt();
    Executar(banco,
             QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', DATA_ATUAL = current_date, "
                            "ID_OPERADOR = :O where ID_MOVIMENTO = 1"),
             {{"O", operador}});
    {
        auto conexao = std::make_shared<BancoDados::TConexao>(t.Banco.Conectar());
        Vendas::TServicoVendas vendas(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
            conexao, Vendas::TValidarNovaVenda{}, nullptr, Vendas::Teste::CadeiaProjecao(true)));
        Kestro::Teste::ConcluirVendaNFCe(vendas, QStringLiteral("VENDA-FILA"), 1, operador);
    }
    Executar(banco, QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to "
                                   "current_timestamp)"));
    ASSERT_EQ(Texto(banco, QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")), QStringLiteral("PENDENTE"));

    // The operator is idle: the scheduler's cycle, asked for, works the row off.
    QElapsedTimer relogio;
    relogio.start();
    QString estado;
    while (relogio.elapsed() < 20000) {
        m.PDV->SolicitarProcessamentoFiscal();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        estado = Texto(banco, QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA"));
        if (estado == u"CONCLUIDA") break;
    }
    EXPECT_EQ(estado, QStringLiteral("CONCLUIDA")) << m.PDV->ErroProcessamentoFiscal().toStdString();
    const QString chave = Texto(banco, QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where ESTADO = "
                                                      "'AUTORIZADO' and TP_EMISSAO = 1"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(chave), 1);
    // One send, authorised at once: no contingency, no query.
    EXPECT_EQ(Texto(banco, QStringLiteral("select list(ACAO || ' ' || RESULTADO) from TB_PDV_FISCAL_TENTATIVA")),
              QStringLiteral("ENVIAR AUTORIZADO"));
    EXPECT_EQ(m.PDV->ErroProcessamentoFiscal(), QString());
    m.PDV->PararProcessamentoFiscal();
    EXPECT_TRUE(m.PDV->ProcessamentoFiscalEncerrado());
}
