// The totals correction of a rejected NFC-e over a real database and a
// scripted authority: nothing is corrected unless a clean 217 of the same key
// proves that the document never reached the authority, and the audited
// registration refuses a query that is not the last word on the document.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/CorrecaoTotaisNFCeFireDAC.h"
#include "nfce/corrections/RegistroCorrecaoXMLFireDAC.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Correcoes::TCorrecaoTotaisNFCeFireDAC;
using Correcoes::TPedidoCorrecaoTotaisNFCe;
using Kestro::Teste::TBancoFiscalTeste;

template <typename F>
QString Falha(F&& chamada) { return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada)); }

// The scripted authority, answering with another key when asked to.
class TGatewayCorrecao final : public IGatewayNFCe {
public:
    TGatewayRoteiro Roteiro;
    QString ChaveRespondida; // empty: the document's own

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& d) override { return Roteiro.Preparar(d); }
    void ValidarPreparado(const TDocumentoFiscal& d) override { Roteiro.ValidarPreparado(d); }
    TRetornoFiscal Transmitir(const TDocumentoFiscal& d) override { return Roteiro.Transmitir(d); }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override {
        TRetornoFiscal r = Roteiro.Consultar(d);
        if (!ChaveRespondida.isEmpty())
            r.Chave = r.IdentidadeConsulta.Chave = ChaveRespondida;
        return r;
    }
};

class CorrecaoTotaisNFCe : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace Kestro::PDV::Vendas;
        FGateway = std::make_shared<TGatewayCorrecao>();
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FDados->SemearNumeracao(0);
        FDados->Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                                   "values (10, 'Produto 10', 'UN', 10, 100)"));
        FDados->Sql(QStringLiteral(
            "insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, 'DINHEIRO', 1)"));
        FVendas = std::make_shared<TServicoVendas>(std::make_shared<TArmazenamentoVendaFireDAC>(FDados->NovaConexao()));
        FVendas->Abrir(QStringLiteral("V1"), QStringLiteral("AB-V1"), 3, 7, 1);
        FVendas->AdicionarItem(QStringLiteral("V1"), QStringLiteral("IT-1"),
                               Vendas::Teste::Item(QStringLiteral("I1"), "1", "10"));
        FVendas->IniciarPagamentos(QStringLiteral("V1"), QStringLiteral("INI"));
        FVendas->CriarPagamento(QStringLiteral("V1"), QStringLiteral("PG"),
                                Vendas::Teste::Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "10"));
        FVendas->IniciarProcessamentoPagamento(QStringLiteral("V1"), QStringLiteral("PROC"), QStringLiteral("P1"));
        FVendas->AtualizarPagamento(QStringLiteral("V1"), QStringLiteral("APROVA"), QStringLiteral("P1"),
                                    TEstadoPagamento::epAprovado, QString(), QString());
        const TDadosVenda venda = FVendas->Concluir(QStringLiteral("V1"), QStringLiteral("FIM"), false);
        FPendencia =
            FDados->Valor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = 'V1'")).ComoTexto();

        FArmazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(FDados->NovaConexao());
        GarantirTravaComunicacaoFiscal(*FDados->NovaConexao());
        // The sale's document, prepared and rejected for its totals.
        TReservaFiscal reserva;
        ASSERT_TRUE(FArmazenamento->TentarReservar(FPendencia, "FILA-TESTE", 300, reserva));
        const TDocumentoFiscal d =
            FArmazenamento->ObterOuCriarDocumento(reserva, Kestro::Teste::NovoDocumentoTeste(venda.Revisao));
        const TXMLPreparadoFiscal x = FGateway->Preparar(d);
        FArmazenamento->GravarXMLPreparado(reserva, d.ID, x.Chave, x.XML);
        FArmazenamento->Liberar(reserva, "rejeitada", 0, true, false);
        Rejeitar(d.ID);
        FDocumento = FArmazenamento->CarregarDocumento(d.ID);
        FCorrecao = std::make_unique<TCorrecaoTotaisNFCeFireDAC>(
            FDados->NovaConexao(), FVendas, FGateway,
            [this](const TDocumentoFiscal& documento, Currency total) {
                FTotalRecebido = total;
                return TXMLPreparadoFiscal{documento.Chave,
                                           QString(documento.XMLPreparado)
                                               .replace(QStringLiteral("<Signature"),
                                                        QStringLiteral("<total><vNF>10.00</vNF></total><Signature"))};
            });
    }
    void Rejeitar(const QString& documento, int cstat = 533) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REJEITADO', CSTAT = :C, MENSAGEM = "
                                   "'Rejeicao: Total da NF difere do somatorio' where ID = :D"),
                    {{"C", cstat}, {"D", documento}});
    }
    TPedidoCorrecaoTotaisNFCe Pedido(bool automatico = false) const {
        TPedidoCorrecaoTotaisNFCe p = TPedidoCorrecaoTotaisNFCe::CriarComercial("V1", FDocumento.ID, 7);
        p.Motivo = QStringLiteral("Total do XML divergente da venda");
        p.Automatico = automatico;
        return p;
    }
    QString EstadoPendencia() {
        return FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", FPendencia}})
            .ComoTexto();
    }
    TDocumentoFiscal Atual() { return FArmazenamento->CarregarDocumento(FDocumento.ID); }
    int Correcoes() { return FDados->Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO")); }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    std::shared_ptr<Vendas::TServicoVendas> FVendas;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FArmazenamento;
    std::shared_ptr<TGatewayCorrecao> FGateway;
    std::unique_ptr<TCorrecaoTotaisNFCeFireDAC> FCorrecao;
    QString FPendencia;
    TDocumentoFiscal FDocumento;
    Currency FTotalRecebido;
};

TEST_F(CorrecaoTotaisNFCe, Prova217GravaAuditoriaComOsDoisHashesEMantemAChave) {
    FGateway->Roteiro.Respostas = {NaoLocalizada()};
    const TPedidoCorrecaoTotaisNFCe pedido = Pedido();
    const auto r = FCorrecao->Executar(pedido);
    ASSERT_EQ(r.Situacao, Correcoes::ctCorrigida) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Mensagem, "Correcao gravada. A nota permanece na fila de envio.");
    EXPECT_EQ(FTotalRecebido, Currency::FromInt(10));

    const TDocumentoFiscal d = Atual();
    EXPECT_EQ(d.Estado, EstadoDocumentoFiscal::Preparado);
    EXPECT_EQ(d.Chave, FDocumento.Chave);
    EXPECT_TRUE(d.XMLPreparado.contains("<vNF>10.00</vNF>"));
    ASSERT_EQ(Correcoes(), 1);
    EXPECT_EQ(FDados->Valor("select HASH_ANTERIOR from TB_PDV_FISCAL_CORRECAO").ComoTexto(),
              Sha256Hex(FDocumento.XMLPreparado.toUtf8()));
    EXPECT_EQ(FDados->Valor("select HASH_CORRIGIDO from TB_PDV_FISCAL_CORRECAO").ComoTexto(),
              Sha256Hex(d.XMLPreparado.toUtf8()));
    EXPECT_EQ(FDados->Valor("select CHAVE from TB_PDV_FISCAL_CORRECAO").ComoTexto(), FDocumento.Chave);
    EXPECT_EQ(EstadoPendencia(), "AGUARDANDO");

    // The same request again answers from the audit row and writes nothing.
    const auto repetido = FCorrecao->Executar(pedido);
    EXPECT_EQ(repetido.Situacao, Correcoes::ctJaRegistrada);
    EXPECT_EQ(repetido.Mensagem, "Pedido ja registrado. Atualize a consulta fiscal.");
    EXPECT_EQ(Correcoes(), 1);
    EXPECT_EQ(FGateway->Roteiro.Chamadas.size(), 1);
    // ... but not with another reason.
    TPedidoCorrecaoTotaisNFCe outro = pedido;
    outro.Motivo = QStringLiteral("Outro motivo para a mesma correcao");
    EXPECT_EQ(Falha([&] { (void)FCorrecao->Executar(outro); }), "Pedido de correcao ja registrado com outro contexto");

    // An automatic retry after the correction was rejected again does not
    // try a second time.
    Rejeitar(FDocumento.ID);
    FDados->Sql("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = current_timestamp");
    const auto automatico = FCorrecao->Executar(Pedido(true));
    EXPECT_EQ(automatico.Situacao, Correcoes::ctInconclusiva);
    EXPECT_EQ(automatico.Mensagem,
              "A correcao anterior nao resolveu a rejeicao. Confira os totais na manutencao da NFC-e.");
    EXPECT_EQ(EstadoPendencia(), "INTERVENCAO");
    EXPECT_EQ(FGateway->Roteiro.Chamadas.size(), 1);
    EXPECT_EQ(Correcoes(), 1);
}

TEST_F(CorrecaoTotaisNFCe, ConsultaQueNaoProvaInexistenciaNaoCorrige) {
    struct TCaso {
        const char* Nome;
        std::deque<TResposta> Respostas; // empty: the query raises
        bool OutraChave;
        Correcoes::TSituacaoCorrecaoTotaisNFCe Situacao;
        const char* Mensagem; // null: the transport's own text after the prefix
        const char* Pendencia;
    };
    const QString inconclusiva =
        QStringLiteral("Consulta inconclusiva. XML preservado e rejeicao mantida; nenhuma correcao aplicada. ");
    const TCaso casos[] = {
        {"autorizada", {Autorizada()}, false, Correcoes::ctAutorizada,
         "SEFAZ confirmou autorizacao. Nenhuma correcao aplicada; a pendencia segue seu processamento.", "AGUARDANDO"},
        {"217 de outra chave", {NaoLocalizada()}, true, Correcoes::ctInconclusiva, "Resposta 217", "INTERVENCAO"},
        {"tempo esgotado", {TempoEsgotado()}, false, Correcoes::ctInconclusiva, nullptr, "INTERVENCAO"},
        {"falha do transporte", {}, false, Correcoes::ctInconclusiva, "EDocumentoFiscal: roteiro sem resposta",
         "INTERVENCAO"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        SetUp();
        FGateway->Roteiro.Respostas = c.Respostas;
        if (c.OutraChave)
            FGateway->ChaveRespondida = FDocumento.Chave.left(43) + (FDocumento.Chave.endsWith('9') ? "1" : "9");
        const auto r = FCorrecao->Executar(Pedido());
        EXPECT_EQ(r.Situacao, c.Situacao);
        if (!c.Mensagem)
            EXPECT_TRUE(r.Mensagem.startsWith(inconclusiva) && r.Mensagem.size() > inconclusiva.size());
        else
            EXPECT_EQ(r.Mensagem, c.Situacao == Correcoes::ctInconclusiva ? inconclusiva + c.Mensagem
                                                                          : QString::fromUtf8(c.Mensagem));
        EXPECT_EQ(EstadoPendencia(), c.Pendencia);
        EXPECT_EQ(Correcoes(), 0);
        EXPECT_EQ(FDados->Contar("TB_PDV_FISCAL_TENTATIVA", "ACAO = 'CONSULTAR' and CONCLUIDA_EM is not null"), 1);
        if (c.Situacao != Correcoes::ctAutorizada) {
            EXPECT_EQ(Atual().XMLPreparado, FDocumento.XMLPreparado);
            EXPECT_EQ(Atual().Estado, EstadoDocumentoFiscal::Rejeitado);
        }
    }
}

TEST_F(CorrecaoTotaisNFCe, DocumentoAutorizadoNaoTocaAPendencia) {
    FDados->Sql("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'AUTORIZADO', PROTOCOLO = '135260000000001'");
    const auto r = FCorrecao->Executar(Pedido());
    EXPECT_EQ(r.Situacao, Correcoes::ctAutorizada);
    EXPECT_EQ(r.Mensagem, "Documento ja autorizado. Nenhuma correcao aplicada.");
    EXPECT_EQ(EstadoPendencia(), "INTERVENCAO");
    EXPECT_TRUE(FGateway->Roteiro.Chamadas.isEmpty());
}

// The registration itself: the query must be the document's last word, and a
// duplicity blocks any correction. Nothing is written when refused.
TEST_F(CorrecaoTotaisNFCe, RegistroRecusaConsultaSuperadaEDuplicidade) {
    Correcoes::TRegistroCorrecaoXMLFireDAC registro(FDados->NovaConexao());
    const auto consultar = [&](TReservaFiscal& reserva) {
        FDados->Sql("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = current_timestamp");
        EXPECT_TRUE(FArmazenamento->TentarReservar(FPendencia, "CORRECAO", 300, reserva));
        const QString id = NovoIdentificadorFiscal();
        EXPECT_TRUE(FArmazenamento->IniciarTentativa(reserva, FDocumento.ID, id, AcaoConsultar));
        FGateway->Roteiro.Respostas = {NaoLocalizada()};
        FArmazenamento->ConcluirTentativa(reserva, id, FGateway->Consultar(Atual()));
        return id;
    };
    const auto pedido = [&](const QString& consulta) {
        TPedidoCorrecaoXMLFiscal p;
        p.ID = NovoIdentificadorFiscal();
        p.IDDocumento = FDocumento.ID;
        p.IDConsulta = consulta;
        p.Chave = FDocumento.Chave;
        p.Motivo = QStringLiteral("Total do XML divergente da venda");
        p.XMLAnterior = FDocumento.XMLPreparado;
        p.XMLCorrigido = FDocumento.XMLPreparado + QStringLiteral("<!-- corrigido -->");
        p.Operador = 7;
        p.StatusRejeicao = 533;
        return p;
    };
    // A query concluded "not found" sets the document to DESCONHECIDO; the
    // rejection is what the correction treats.
    TReservaFiscal reserva;
    const QString primeira = consultar(reserva);
    FArmazenamento->Liberar(reserva, "consultada", 0, false, false);
    consultar(reserva);
    Rejeitar(FDocumento.ID);
    EXPECT_EQ(Falha([&] { registro.RegistrarCorrecaoXML(reserva, pedido(primeira)); }),
              "Ha tentativa posterior ou ordem ambigua; repita a consulta");

    FDados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, RESULTADO, CSTAT, "
                               "INICIADA_EM, CONCLUIDA_EM) values ('DUP', :D, 'ENVIAR', 'REJEITADO', 539, "
                               "dateadd(-1 hour to current_timestamp), dateadd(-1 hour to current_timestamp))"),
                {{"D", FDocumento.ID}});
    const QString ultima = FDados->Valor("select first 1 ID from TB_PDV_FISCAL_TENTATIVA where ACAO = 'CONSULTAR' "
                                         "order by INICIADA_EM desc").ComoTexto();
    EXPECT_EQ(Falha([&] { registro.RegistrarCorrecaoXML(reserva, pedido(ultima)); }),
              "Duplicidade exige reconciliacao antes da correcao");
    EXPECT_EQ(Correcoes(), 0);
    EXPECT_EQ(Atual().XMLPreparado, FDocumento.XMLPreparado);
    EXPECT_EQ(Atual().Estado, EstadoDocumentoFiscal::Rejeitado);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
