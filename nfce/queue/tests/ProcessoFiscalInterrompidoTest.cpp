// The exactly-once road against the SEFAZ simulator: a process working a
// queue row is killed (SIGKILL) at each boundary of the road, and a fresh
// run finishes the document with no second number, no second authorisation
// request for a document that may have been received, and nothing lost.
#include "testsupport/fiscal/FixtureFiscal.h"

#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

class ProcessoFiscalInterrompido : public ::testing::Test {
protected:
    void SetUp() override {
        FSefaz = std::make_unique<Kestro::Teste::TSimuladorSefaz>();
        FUrlBase = FSefaz->Url(QStringLiteral("X"));
        FUrlBase.chop(QStringLiteral("X.asmx").size());
    }

    int Requisicoes() { return FSefaz->Requisicoes(); }

    // Runs the helper on the database with `ponto` armed; it must die there.
    void MatarEm(const QString& banco, const QString& pendencia, const char* modo, const char* ponto) {
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_nfce_queue_interrompido"), {banco, FUrlBase, pendencia, QString::fromLatin1(modo)},
            QString::fromLatin1(ponto));
        ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    }

    QString FUrlBase;
    std::unique_ptr<Kestro::Teste::TSimuladorSefaz> FSefaz;
};

TEST_F(ProcessoFiscalInterrompido, MortoEmCadaFronteiraTerminaSemSegundoNumeroNemSegundoEnvio) {
    const struct {
        const char* Ponto;
        const char* Modo;
        int Envios;             // authorisation requests of the key, in all
        int ChamadasNaRetomada; // requests of the fresh run
        TSituacaoProcessamentoNFCe Situacao;
        const char* Documento;
        const char* Pendencia;
        TEncaminhamentoFiscal Encaminhamento;
    } casos[] = {
        // Journaled, nothing left: the open outcome is resolved by a query,
        // which proves the authority has no record; never sent again, the
        // sale goes on through an offline substitute (the emission's step).
        {"fila.tentativa_gravada", "normal", 0, 1, pnAguardandoConsulta, "DESCONHECIDO", "AGUARDANDO", efPrepararContingencia},
        // The request reached the authority, its answer is late.
        {"fila.retorno_recebido", "atraso", 1, 1, pnAutorizada, "AUTORIZADO", "CONCLUIDA", efImprimir},
        {"fila.retorno_recebido", "normal", 1, 1, pnAutorizada, "AUTORIZADO", "CONCLUIDA", efImprimir},
        {"fila.concluir_tentativa", "normal", 1, 1, pnAutorizada, "AUTORIZADO", "CONCLUIDA", efImprimir},
        {"fila.concluir_pendencia", "normal", 1, 0, pnAutorizada, "AUTORIZADO", "CONCLUIDA", efImprimir},
    };
    // One simulator for every case: each uses numbers of its own, as the
    // authority refuses a number already authorised for another key.
    int semente = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.Ponto) + ' ' + c.Modo);
        semente += 100;
        const QString modo = QString::fromLatin1(c.Modo);
        Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        TBancoFiscalTeste dados(banco.Parametros());
        dados.SemearNumeracao(semente);
        const TVendaFiscalTeste venda = dados.VendaConcluida();
        dados.Fechar(); // the embedded engine holds the file for one process at a time

        if (modo == u"atraso")
            FSefaz->Comando(QStringLiteral("atraso-ms=30000"));
        MatarEm(banco.Caminho(), venda.Pendencia, c.Modo, c.Ponto);
        FSefaz->Comando(QStringLiteral("normal"));

        // Whatever was left is there: one document with one number.
        ASSERT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 1);
        const QString chave = dados.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto();
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("ACAO = 'ENVIAR'")), 1);
        EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
                  QStringLiteral("PROCESSANDO"));

        // A fresh run once the dead worker's lease ran out (aged in the database).
        dados.ExpirarReserva(venda.Pendencia);
        auto conexao = dados.NovaConexao();
        auto armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
        Kestro::Teste::TOpcoesGatewaySimulador g;
        g.UrlBase = FUrlBase;
        auto gateway = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(g);
        TPedidoProcessamentoNFCe pedido;
        pedido.IDPendencia = venda.Pendencia;
        pedido.Trabalhador = QStringLiteral("RETOMADA");
        pedido.UF = QStringLiteral("SP");
        pedido.NovoDocumento = Kestro::Teste::NovoDocumentoTeste();
        pedido.IntervaloReconsulta = 30;
        const int antes = Requisicoes();
        const TResultadoProcessamentoNFCe r =
            TProcessarNFCe(armazenamento, gateway, NovoIdentificadorFiscal).Executar(pedido);
        EXPECT_EQ(r.Situacao, c.Situacao) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Encaminhamento, c.Encaminhamento);
        EXPECT_EQ(Requisicoes() - antes, c.ChamadasNaRetomada);
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), c.Envios);
        EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(),
                  QString::fromLatin1(c.Documento));
        EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
                  QString::fromLatin1(c.Pendencia));
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 1);
        EXPECT_EQ(dados.Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(),
                  semente + 1);
        // No transmission was journaled by the fresh run.
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("ACAO = 'ENVIAR'")), 1);
        if (QString::fromLatin1(c.Documento) == u"AUTORIZADO") {
            EXPECT_EQ(
                dados.Valor(QStringLiteral("select char_length(PROTOCOLO) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(),
                15);
            EXPECT_EQ(r.Protocolo.size(), 15);
        } else {
            EXPECT_EQ(dados.Valor(QStringLiteral("select CSTAT from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(), 217);
        }
        conexao.reset();
        dados.Fechar();
    }
}

TEST_F(ProcessoFiscalInterrompido, VendaConcluidaPelaLojaEAutorizadaPeloSimulador) {
    // The sale store writes the queue row in the sale's transaction; the
    // processing works it off against the simulator.
    using namespace Kestro::PDV::Vendas;
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    TBancoFiscalTeste dados(banco.Parametros());
    dados.SemearNumeracao(77);
    dados.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) values "
                             "(10, 'Produto 10', 'UN', 10, 100)"));
    dados.Sql(
        QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
    auto conexaoVendas = dados.NovaConexao();
    TServicoVendas vendas(std::make_shared<TArmazenamentoVendaFireDAC>(conexaoVendas));
    vendas.Abrir(QStringLiteral("V1"), QStringLiteral("AB-V1"), 3, 7, 1);
    vendas.AdicionarItem(QStringLiteral("V1"), QStringLiteral("IT-1"),
                         Vendas::Teste::Item(QStringLiteral("I1"), "1", "10"));
    vendas.IniciarPagamentos(QStringLiteral("V1"), QStringLiteral("INI"));
    vendas.CriarPagamento(QStringLiteral("V1"), QStringLiteral("PG"),
                          Vendas::Teste::Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "10"));
    vendas.IniciarProcessamentoPagamento(QStringLiteral("V1"), QStringLiteral("PROC"), QStringLiteral("P1"));
    vendas.AtualizarPagamento(QStringLiteral("V1"), QStringLiteral("APROVA"), QStringLiteral("P1"),
                              TEstadoPagamento::epAprovado, QString(), QString());
    const TDadosVenda venda = vendas.Concluir(QStringLiteral("V1"), QStringLiteral("FIM"), false);
    const QString pendencia =
        dados.Valor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = 'V1'")).ComoTexto();
    ASSERT_FALSE(pendencia.isEmpty());

    auto armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(dados.NovaConexao());
    Kestro::Teste::TOpcoesGatewaySimulador g;
    g.UrlBase = FUrlBase;
    TPedidoProcessamentoNFCe pedido;
    pedido.IDPendencia = pendencia;
    pedido.Trabalhador = NovoIdentificadorFiscal();
    pedido.UF = QStringLiteral("SP");
    pedido.NovoDocumento = Kestro::Teste::NovoDocumentoTeste(venda.Revisao);
    pedido.IntervaloReconsulta = 30;
    const TResultadoProcessamentoNFCe r =
        TProcessarNFCe(armazenamento, std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(g),
                       NovoIdentificadorFiscal)
            .Executar(pedido);
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Encaminhamento, efImprimir);
    const TDocumentoFiscal d = armazenamento->CarregarDocumento(r.IDDocumento);
    EXPECT_EQ(d.Numero, 78);
    EXPECT_EQ(d.Protocolo, r.Protocolo);
    EXPECT_TRUE(d.XMLAutorizado.startsWith(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(d.XMLAutorizado.contains(QStringLiteral("<nProt>") + r.Protocolo));
    EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("CONCLUIDA"));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_IMPRESSAO"), QStringLiteral("ESTADO = 'PENDENTE'")), 1);
    // Once concluded, nothing more happens to the row.
    EXPECT_EQ(TProcessarNFCe(armazenamento, std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(g),
                             NovoIdentificadorFiscal)
                  .Executar(pedido)
                  .Situacao,
              pnOcupada);
}

// A normal NFC-e refused whole with 656: while the pause runs nothing is
// asked; after it the maintenance's audited query (217) makes the same XML
// sendable. The process is killed once that preparation committed and
// before the row was released; the fresh run sends it once: authorised, the
// authority counting one refused and one authorised request of the key.
TEST_F(ProcessoFiscalInterrompido, Reenvio656MortoDepoisDaPreparacaoEnviaUmaVez) {
    Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    TBancoFiscalTeste dados(banco.Parametros());
    dados.SemearNumeracao(700);
    const TVendaFiscalTeste venda = dados.VendaConcluida();
    const auto pedido = [&](const QString& trabalhador) {
        TPedidoProcessamentoNFCe p;
        p.IDPendencia = venda.Pendencia;
        p.Trabalhador = trabalhador;
        p.UF = QStringLiteral("SP");
        p.NovoDocumento = Kestro::Teste::NovoDocumentoTeste();
        p.IntervaloReconsulta = 30;
        return p;
    };
    const auto processar = [&](const TPedidoProcessamentoNFCe& p) {
        auto conexao = dados.NovaConexao();
        auto armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
        Kestro::Teste::TOpcoesGatewaySimulador g;
        g.UrlBase = FUrlBase;
        auto gateway = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(g);
        return TProcessarNFCe(armazenamento, gateway, NovoIdentificadorFiscal).Executar(p);
    };

    FSefaz->Comando(QStringLiteral("rejeitar=autorizacao:656"));
    TResultadoProcessamentoNFCe r = processar(pedido(QStringLiteral("FILA")));
    FSefaz->Comando(QStringLiteral("normal"));
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
    const QString chave = dados.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 1);
    EXPECT_EQ(dados.Valor(QStringLiteral("select CSTAT from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(), 656);

    // The pause over (aged in the database), the maintenance queries and is killed after the preparation.
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = dateadd(-2 hour to INICIADA_EM), "
                             "CONCLUIDA_EM = dateadd(-2 hour to CONCLUIDA_EM)"));
    dados.TornarDevida(venda.Pendencia);
    dados.Fechar();
    MatarEm(banco.Caminho(), venda.Pendencia, "reenvio", "fila.liberar");
    EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(),
              QStringLiteral("PREPARADO"));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO"),
                           QStringLiteral("CSTAT_REJEICAO = 656 and OPERADOR = 9 and ID_CONSULTA in (select ID from "
                                          "TB_PDV_FISCAL_TENTATIVA where ACAO = 'CONSULTAR' and CSTAT = 217)")),
              1);
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 1) << "nothing sent by the killed process";

    // The next run sends it once.
    dados.ExpirarReserva(venda.Pendencia);
    dados.TornarDevida(venda.Pendencia);
    r = processar(pedido(QStringLiteral("RETOMADA")));
    EXPECT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 2);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("ACAO = 'ENVIAR'")), 2);
    EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(),
              QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("CONCLUIDA"));
    dados.Fechar();
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
