// The supervised correction of a rejected offline legacy NFC-e: the journal
// asks the authority first, over a real database with a scripted authority,
// and only a 217 lets the audited restoration write the corrected XML.
#include "nfce/corrections/tests/FixtureRestauracao.h"

#include "foundation/core/Excecao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/CorrecaoOfflineLegada.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Correcoes;

class CorrecaoOfflineLegada : public FixtureRestauracao {
protected:
    void SetUp() override {
        FixtureRestauracao::SetUp();
        GarantirTravaComunicacaoFiscal(*FConexao);
        FGateway = std::make_shared<TGatewayRoteiro>();
        FProposta = Trocar(FNota.XML, QStringLiteral("<vICMS>1.80</vICMS><vICMSDeson>"),
                           QStringLiteral("<vICMS>1.70</vICMS><vICMSDeson>"));
        Cupom(FNota.XML, 532, QStringLiteral("NFC-e legada (cStat 532): Rejeicao: Total do ICMS difere"));
        FDocumento.ID = QStringLiteral("LEGADO-DOC-1");
        FDocumento.Estado = EstadoDocumentoFiscal::Rejeitado;
        FDocumento.TipoEmissao = TipoEmissaoOffline;
        FDocumento.CStat = 532;
        FDocumento.Chave = FNota.Chave;
        FDocumento.CNPJ = CNPJFiscalTeste;
        FDocumento.Ambiente = AmbienteFiscalTeste;
        FDocumento.XMLPreparado = FNota.XML;
        FDocumento.CompletarIdentidadePelaChave(true, true);
        FPedido = TPedidoCorrecaoTotaisNFCe::CriarLegado(FNota.Chave, FDocumento.ID, OperadorFiscalTeste);
        FPedido.Motivo = QStringLiteral("ICMS total refeito pelos itens");
        FPedido.ConfirmouDANFEOriginal = true;
    }

    TResultadoCorrecaoTotaisNFCe Corrigir(const TPedidoCorrecaoTotaisNFCe& pedido) {
        return CorrigirNFCeOfflineLegada(
            FConexao, pedido, FDocumento, TerminalFiscalTeste, Emissao(), FGateway,
            [&](const TDocumentoFiscal& d, Currency total) {
                ++FPreparacoes;
                EXPECT_EQ(total, *Currency::FromString(QStringLiteral("10.00")));
                return TXMLPreparadoFiscal{d.Chave, FProposta};
            },
            [](const TRetornoFiscal&) {});
    }
    QString XMLDoCupom() { return FDados->Valor(QStringLiteral("select DFE_XML from TB_CUPOM")).ComoTexto(); }

    std::shared_ptr<TGatewayRoteiro> FGateway;
    TDocumentoFiscal FDocumento;
    TPedidoCorrecaoTotaisNFCe FPedido;
    QString FProposta;
    int FPreparacoes = 0;
};

TEST_F(CorrecaoOfflineLegada, Consulta217CorrigeUmaVezEARepeticaoNaoConsultaDeNovo) {
    FGateway->Respostas.push_back(NaoLocalizada());
    const TResultadoCorrecaoTotaisNFCe r = Corrigir(FPedido);
    EXPECT_EQ(r.Situacao, ctCorrigida) << r.Mensagem.toStdString();
    EXPECT_EQ(XMLDoCupom(), FProposta);
    EXPECT_EQ(LocalizarCorrecaoLegada(*FConexao, TerminalFiscalTeste, FNota.Chave, FProposta, Emissao()), FPedido.ID);
    // The totals correction without a file audits the document's own XML hash.
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select HASH_PROPOSTO from TB_PDV_XML_RESTAURACAO where ID = :I"),
                          {{"I", FPedido.ID}})
                  .ComoTexto(),
              Sha256Hex(FNota.XML));

    const TResultadoCorrecaoTotaisNFCe repetida = Corrigir(FPedido);
    EXPECT_EQ(repetida.Situacao, ctJaRegistrada);
    EXPECT_EQ(FGateway->Chamadas.size(), 1);
    TPedidoCorrecaoTotaisNFCe outro = FPedido;
    outro.Motivo = QStringLiteral("Outro motivo para a mesma correcao");
    EXPECT_RECUSA((void)Corrigir(outro), EDocumentoFiscal,
                  "Pedido de correcao ja registrado com outro contexto ou arquivo");
    EXPECT_EQ(FPreparacoes, 1);

    // Superseded corrections are not the coupon's correction.
    FDados->Sql(QStringLiteral("update TB_PDV_LEG_DOC_CORR set ESTADO = 'SUBSTITUIDO'"));
    EXPECT_EQ(LocalizarCorrecaoLegada(*FConexao, TerminalFiscalTeste, FNota.Chave, FProposta, Emissao()), QString());
}

TEST_F(CorrecaoOfflineLegada, SemConsulta217NadaECorrigido) {
    const struct {
        const char* Caso;
        TResposta Resposta;
        TSituacaoCorrecaoTotaisNFCe Situacao;
    } casos[] = {
        {"falha de comunicacao", TempoEsgotado(), ctInconclusiva},
        // Last: the authorisation is written to the coupon by the query itself.
        {"autorizada entretanto", Autorizada(), ctAutorizada},
    };
    for (const auto& c : casos) {
        FGateway->Respostas = {c.Resposta};
        TPedidoCorrecaoTotaisNFCe p = FPedido;
        p.ID = NovoIdentificadorFiscal();
        const TResultadoCorrecaoTotaisNFCe r = Corrigir(p);
        EXPECT_EQ(r.Situacao, c.Situacao) << c.Caso << ": " << r.Mensagem.toStdString();
        EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_XML_RESTAURACAO")), 0) << c.Caso;
        EXPECT_NE(XMLDoCupom(), FProposta) << c.Caso;
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_LEG_RES set PROXIMA_EXECUCAO = current_timestamp"));
    }
    EXPECT_EQ(FPreparacoes, 0);
}

TEST_F(CorrecaoOfflineLegada, SoNFCeOfflineRejeitadaEArquivoQueMudaApenasOPermitido) {
    TDocumentoFiscal normal = FDocumento;
    normal.TipoEmissao = 1;
    EXPECT_RECUSA((void)CorrigirNFCeOfflineLegada(
                      FConexao, FPedido, normal, TerminalFiscalTeste, Emissao(), FGateway,
                      [](const TDocumentoFiscal&, Currency) { return TXMLPreparadoFiscal{}; },
                      [](const TRetornoFiscal&) {}),
                  EDocumentoFiscal, "Selecione uma NFC-e offline legada rejeitada sem autorizacao ou duplicidade");
    // Without a file, only a totals rejection can be corrected.
    FDocumento.CStat = 778;
    EXPECT_RECUSA((void)Corrigir(FPedido), EInvalidOpException,
                  "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original");
    FDocumento.CStat = 532;
    TPedidoCorrecaoTotaisNFCe arquivo = FPedido;
    arquivo.XMLCorrigido = Trocar(FNota.XML, QStringLiteral("<vNF>10.00</vNF>"), QStringLiteral("<vNF>9.00</vNF>"));
    EXPECT_THROW((void)Corrigir(arquivo), EInvalidOpException);
    // The coupon moved on since the document was read.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 539"));
    EXPECT_RECUSA((void)Corrigir(FPedido), EDocumentoFiscal, "Cupom mudou antes da correcao legada");
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
