// The program's own fiscal scheduler: a fiscal sale concluded and left
// pending is taken by the scheduler's thread, on a connection of its own,
// over the fiscal-queue NF-e component, and authorised by the SEFAZ
// simulator over TLS; the main thread's connection is never used for it.
// A sale rejected 704 is re-dated and authorised by the same scheduler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdlib>

#include "composition/ModuloPDV.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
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

QString UrlBase(Kestro::Teste::TSimuladorSefaz& sefaz) { return sefaz.Url().left(sefaz.Url().lastIndexOf(u'/') + 1); }

// The shop and the terminal's NF-e components for the simulator.
TOpcoesProgramaPDV OpcoesNFCe(Kestro::Teste::TProgramaTeste& t, Kestro::Teste::TSimuladorSefaz& sefaz,
                              BancoDados::TConexao& banco) {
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
    const QString base = UrlBase(sefaz);
    opcoes.ServicosPDV.ConfigurarNFe = [base](TDtmPDV& pdv) {
        Kestro::Teste::ConfigurarComponenteNFCeTeste(pdv.KacNFe(), QStringLiteral("https://127.0.0.1:1/ws/"), 1000,
                                                     Fiscal::NFe::tzSistema, Kestro::Teste::PastaSchemas());
        Kestro::Teste::ConfigurarComponenteNFCeTeste(pdv.KacNFeFila(), base, 3000, Fiscal::NFe::tzSistema,
                                                     Kestro::Teste::PastaSchemas());
        return true;
    };
    return opcoes;
}

// The day opened by the first user, who concludes the fiscal sale `id`
// (its queue row created now); the operator.
int ConcluirVendaFiscal(BancoDados::TConexao& banco, const std::shared_ptr<Vendas::TServicoVendas>& vendas,
                        const QString& id) {
    const int operador = Texto(banco, QStringLiteral("select min(ID_USUARIO) from TB_USUARIO")).toInt();
    Executar(banco,
             QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'S', DATA_ATUAL = current_date, "
                            "ID_OPERADOR = :O where ID_MOVIMENTO = 1"),
             {{"O", operador}});
    Kestro::Teste::ConcluirVendaNFCe(*vendas, id, 1, operador);
    return operador;
}

std::shared_ptr<Vendas::TServicoVendas> ServicoVendas(const std::shared_ptr<BancoDados::TConexao>& conexao) {
    return std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
        conexao, Vendas::TValidarNovaVenda{}, nullptr, Vendas::Teste::CadeiaProjecao(true)));
}

// The operator is idle: the scheduler's cycle, asked for, works the row off.
QString AguardarConclusao(TModulosPDV& m, BancoDados::TConexao& banco) {
    QElapsedTimer relogio;
    relogio.start();
    QString estado;
    while (relogio.elapsed() < 20000) {
        m.PDV->SolicitarProcessamentoFiscal();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        estado = Texto(banco, QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA"));
        if (estado == u"CONCLUIDA") break;
    }
    return estado;
}

// The program started over the simulator, its fiscal scheduler running.
class AgendadorFiscalPDV : public ::testing::Test {
protected:
    void SetUp() override {
        FPrograma = std::make_unique<TProgramaPDV>(OpcoesNFCe(t, sefaz, banco));
        ASSERT_TRUE(FPrograma->Iniciar()) << t.Erros.join(u'\n').toStdString();
        m = &FPrograma->Modulos();
        ASSERT_FALSE(m->PDV->ProcessamentoFiscalEncerrado()) << "o agendador fiscal do programa nao iniciou";
    }
    // The queue row old enough for the scheduler.
    void EnvelhecerPendencia() {
        Executar(banco, QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to "
                                       "current_timestamp)"));
    }

    Kestro::Teste::TSimuladorSefaz sefaz;
    Kestro::Teste::TProgramaTeste t;
    BancoDados::TConexao banco = t.Banco.Conectar();
    std::unique_ptr<TProgramaPDV> FPrograma;
    TModulosPDV* m = nullptr;
};

} // namespace

TEST_F(AgendadorFiscalPDV, VendaFiscalPendenteAutorizadaPeloAgendadorDoPrograma) {
    // A fiscal sale concluded a minute ago whose NFC-e nobody emitted.
    (void)ConcluirVendaFiscal(banco, ServicoVendas(std::make_shared<BancoDados::TConexao>(t.Banco.Conectar())),
                              QStringLiteral("VENDA-FILA"));
    EnvelhecerPendencia();
    ASSERT_EQ(Texto(banco, QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")), QStringLiteral("PENDENTE"));

    const QString estado = AguardarConclusao(*m, banco);
    EXPECT_EQ(estado, QStringLiteral("CONCLUIDA")) << m->PDV->ErroProcessamentoFiscal().toStdString();
    const QString chave = Texto(banco, QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where ESTADO = "
                                                      "'AUTORIZADO' and TP_EMISSAO = 1"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(chave), 1);
    // One send, authorised at once: no contingency, no query.
    EXPECT_EQ(Texto(banco, QStringLiteral("select list(ACAO || ' ' || RESULTADO) from TB_PDV_FISCAL_TENTATIVA")),
              QStringLiteral("ENVIAR AUTORIZADO"));
    EXPECT_EQ(m->PDV->ErroProcessamentoFiscal(), QString());
    m->PDV->PararProcessamentoFiscal();
    EXPECT_TRUE(m->PDV->ProcessamentoFiscalEncerrado());
}

TEST_F(AgendadorFiscalPDV, VendaRejeitada704ReemitidaComDataAtualPeloAgendadorDoPrograma) {
    // The sale's NFC-e sent while the terminal's clock ran 10 minutes behind
    // the authority's (the queue row is still too young for the scheduler).
    const auto conexao = std::make_shared<BancoDados::TConexao>(t.Banco.Conectar());
    const std::shared_ptr<Vendas::TServicoVendas> vendas = ServicoVendas(conexao);
    (void)ConcluirVendaFiscal(banco, vendas, QStringLiteral("VENDA-704"));
    Fiscal::TKacNFe nfe;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(nfe, UrlBase(sefaz), 3000, Fiscal::NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    nfe.Configuracoes().Arquivos().PathNFe = Kestro::Teste::NovaPastaTemporaria("nfe-704");
    const TContextoEmissaoPDV c = m->PDV->ContextoEmissaoPDV(m->PDV->Terminal().LerEmitente());
    const Fiscal::TContextoEmissaoVenda contexto =
        Fiscal::TContextoEmissaoVenda::ParaPDV(c.Emitente, c.Versao, c.Producao, c.Serie, 0);
    sefaz.AvancarRelogio(600);
    const Fiscal::TResultadoProcessamentoNFCe rejeitada =
        CriarEmissaoVendaPDV(
            conexao, vendas, nfe, [contexto] { return contexto; }, Infraestrutura::CaminhoExecutavelPDV())
            ->Executar(QStringLiteral("VENDA-704"), Fiscal::NovoIdentificadorFiscal());
    sefaz.AjustarRelogio(QDateTime::currentDateTime());
    const QString doc = QStringLiteral("select %1 from TB_PDV_FISCAL_DOCUMENTO");
    ASSERT_EQ(Texto(banco, doc.arg(u"ESTADO || ' ' || CSTAT")), QStringLiteral("REJEITADO 704"))
        << rejeitada.Mensagem.toStdString();
    // Its stored XML is really 10 minutes old now: sent again as it is, the
    // authority would still refuse it.
    Fiscal::TNotasFiscais& notas = nfe.NotasFiscais();
    notas.Clear();
    ASSERT_TRUE(notas.LoadFromString(Texto(banco, doc.arg(u"XML_PREPARADO"))));
    const QDateTime antiga = notas.Items(0).NFe().Ide.dEmi.addSecs(-600);
    notas.Items(0).NFe().Ide.dEmi = antiga;
    notas.Items(0).Assinar();
    Executar(banco,
             QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X, EMISSAO = dateadd(-600 "
                            "second to EMISSAO)"),
             {{"X", notas.Items(0).XMLOriginal()}});
    notas.Clear();
    const QString chave = Texto(banco, doc.arg(u"CHAVE"));
    EnvelhecerPendencia();

    // The scheduler's run re-dates the same number and key to now and has it authorised.
    const QString estado = AguardarConclusao(*m, banco);
    EXPECT_EQ(estado, QStringLiteral("CONCLUIDA")) << m->PDV->ErroProcessamentoFiscal().toStdString();
    EXPECT_EQ(Texto(banco, doc.arg(u"ESTADO || ' ' || CHAVE")), QStringLiteral("AUTORIZADO ") + chave);
    const QString xml = Texto(banco, doc.arg(u"XML_AUTORIZADO"));
    const QString dhEmi = QRegularExpression(QStringLiteral("<dhEmi>([^<]+)</dhEmi>")).match(xml).captured(1);
    EXPECT_LT(std::abs(QDateTime::fromString(dhEmi, Qt::ISODate).secsTo(QDateTime::currentDateTime())), 120)
        << dhEmi.toStdString();
    EXPECT_EQ(Texto(banco, QStringLiteral("select count(*) from TB_PDV_FISCAL_CORRECAO where CSTAT_REJEICAO = 704 "
                                          "and HASH_ANTERIOR <> HASH_CORRIGIDO")),
              QStringLiteral("1"));
    m->PDV->PararProcessamentoFiscal();
}
