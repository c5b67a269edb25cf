// The road of a concluded fiscal sale to its NFC-e without the screens: the
// sale service over the real store concludes it (the store writes its queue
// row and legacy coupon), the emission of the sale assembles, signs and
// sends it through the gateway over the NF-e component to the SEFAZ
// simulator over TLS, and the authorised XML lands in the fiscal document and
// the coupon; with the authority out of reach the same sale ends offline.
#include <cstring>

#include <gtest/gtest.h>

#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/pending/ResumoPendenciasFiscais.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/regularization/kac/RegularizacaoKacNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "sale/PedidosVenda.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/database/LeiturasTabela.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/AcervoVendas.h"
#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Vendas;
using Kestro::Teste::CertificadosTeste;

namespace {

class EmissaoVenda : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        // The sale is concluded on today's clock: the NFC-e is emitted now.
        FAgora = QDateTime::currentDateTime().addSecs(-60);
    }

    TEmissaoVendaFireDAC Emissao(TKacNFe& componente) {
        return Emissao(std::make_shared<TGatewayKacNFe>(&componente, DadosEmissaoDoDocumento));
    }
    TEmissaoVendaFireDAC Emissao(std::shared_ptr<IGatewayNFCe> gateway) {
        // The simulator remembers every number it saw: each test starts further on.
        FUltimoNumero += 100;
        return TEmissaoVendaFireDAC(
            FLoja.Conexao, FLoja.Servico, gateway,
            [ultimo = FUltimoNumero] {
                return TContextoEmissaoVenda::ParaPDV(Kestro::Teste::EmitenteNFCeTeste(), QStringLiteral("1.0.0"), false, 1, ultimo);
            },
            [](const QString&, const TPagamentoVenda& p) {
                TDadosCartaoNFCe c;
                c.IDPagamento = p.ID;
                return c;
            });
    }

    QString Concluida(const QString& id, const QString& integracao = {}) {
        TPedidoAberturaVenda abertura = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Vendas::Teste::Terminal,
                                                                      Vendas::Teste::Operador, 3);
        abertura.ID = id;
        abertura.Chave = QStringLiteral("AB-") + id;
        abertura.Vinculos.Integracao = integracao;
        FLoja.Servico->Abrir(abertura);
        FLoja.Servico->AdicionarItem(id, QStringLiteral("IT1-") + id, Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
        FLoja.Servico->IniciarPagamentos(id, QStringLiteral("INI-") + id);
        PagarDinheiro(*FLoja.Servico, id, QStringLiteral("PG-") + id, "20.00");
        (void)FLoja.Servico->Concluir(id, QStringLiteral("FIM-") + id, false);
        return id;
    }

    QString Documento(const QString& venda, const QString& coluna, const QString& filtro = QStringLiteral("1 = 1")) {
        return Valor(QStringLiteral("select D.%1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                    "P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V and %2")
                         .arg(coluna, filtro),
                     {{"V", venda}})
            .ComoTexto();
    }

    // The terminal's component at the simulator and the gateway over it with
    // the regularisation ports, the number counter left free.
    template <class TGateway>
    std::shared_ptr<TGateway> NoSimulador(TKacNFe& componente) {
        Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                     Kestro::Teste::PastaSchemas());
        auto gateway = std::make_shared<TGateway>(componente, FBanco);
        gateway->Ocupar = false;
        return gateway;
    }

    static inline int FUltimoNumero = 0;
};

} // namespace

TEST_F(EmissaoVenda, VendaConcluidaAutorizadaComXMLNoDocumentoENoCupom) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-AUTORIZADA"));
    // Legacy coupons already used numbers of the series beyond the configured last one.
    const int legado = FUltimoNumero + 400;
    Sql(QStringLiteral("update TB_CUPOM set DFE_MODELO = 65, DFE_SERIE = 1, DFE_NUMERO = :N"), {{"N", legado}});

    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(Documento(venda, QStringLiteral("NUMERO")).toInt(), legado + 1);
    EXPECT_EQ(r.Encaminhamento, efImprimir);
    EXPECT_FALSE(r.Protocolo.isEmpty());
    EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO")), QStringLiteral("AUTORIZADO"));
    const QString chave = Documento(venda, QStringLiteral("CHAVE"));
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 1);
    const QString xml = Documento(venda, QStringLiteral("XML_AUTORIZADO"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + r.Protocolo));
    // The authorised document is projected into the legacy coupon.
    EXPECT_EQ(Valor(QStringLiteral("select DFE_CHAVE from TB_CUPOM")).ComoTexto(), chave);
    EXPECT_EQ(Valor(QStringLiteral("select DFE_PROTOCOLO from TB_CUPOM")).ComoTexto(), r.Protocolo);
    EXPECT_TRUE(Valor(QStringLiteral("select DFE_XML from TB_CUPOM")).ComoTexto().contains(QStringLiteral("<protNFe")));
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("CONCLUIDA"));

    // Once concluded, a new run answers from the database alone.
    const int antes = FSefaz->Requisicoes();
    const TResultadoProcessamentoNFCe de_novo = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(de_novo.Situacao, pnAutorizada);
    EXPECT_EQ(de_novo.IDDocumento, r.IDDocumento);
    EXPECT_EQ(FSefaz->Requisicoes(), antes);
}

// The series' legacy numbers are found without reading the coupons of a
// year of sales, of this terminal, the others and earlier years.
TEST_F(EmissaoVenda, NumeroLegadoDaSerieSemLerOAcervo) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    Kestro::Teste::TAcervoVendas a;
    a.Terminal = Vendas::Teste::Terminal;
    a.Quantidade = 3000;
    a.PrimeiroNumero = 700000; // beyond what the other tests ask the simulator
    a.Ate = FAgora.addSecs(-3600);
    const Kestro::Teste::TAcervoSemeado acervo = Kestro::Teste::SemearAcervoVendas(*FLeitura, a);
    const QString venda = Concluida(QStringLiteral("VENDA-ACERVO"));
    const int64_t antes = Kestro::Teste::LeiturasTabela(*FLoja.Conexao, QStringLiteral("TB_CUPOM"));
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    const int64_t lidas = Kestro::Teste::LeiturasTabela(*FLoja.Conexao, QStringLiteral("TB_CUPOM")) - antes;
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(Documento(venda, QStringLiteral("NUMERO")).toInt(), acervo.MaiorNumeroProprio + 1);
    EXPECT_LE(lidas, 10) << "a emissao leu os cupons do acervo";
}

// A number reserved in series 0 (before each terminal took its own series)
// whose sale was reopened before sending is finished in series 0 with that
// number, while the terminal's context now names series 1.
TEST_F(EmissaoVenda, NumeroReservadoNaSerieZeroTerminaNela) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzPCN, Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-SERIE-0"));
    const int numero = FUltimoNumero + 7;
    TArmazenamentoFiscalFireDAC fiscal(FLoja.Conexao);
    fiscal.InicializarNumeracao(Kestro::Teste::CNPJFiscalTeste, 2, 0, numero - 1);
    TReservaFiscal reserva;
    ASSERT_TRUE(fiscal.TentarReservar(
        Valor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"), {{"V", venda}}).ComoTexto(),
        QStringLiteral("FILA-ANTERIOR"), 300, reserva));
    TNovoDocumentoFiscal novo = Kestro::Teste::NovoDocumentoTeste(
        Valor(QStringLiteral("select REVISAO from TB_PDV_VENDA where ID = :V"), {{"V", venda}}).ComoInteiro());
    novo.CNPJ = Kestro::Teste::CNPJFiscalTeste;
    novo.Ambiente = 2;
    novo.Serie = 0;
    ASSERT_EQ(fiscal.ObterOuCriarDocumento(reserva, novo).Numero, numero);
    fiscal.Liberar(reserva, QStringLiteral("Venda reaberta antes do envio"), 0, false, false);
    // As the sale's reopening leaves it.
    Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set RECONSTRUIR = 1, DADOS_MONTAGEM = ''"));

    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(Documento(venda, QStringLiteral("SERIE || '/' || D.NUMERO")), QStringLiteral("0/%1").arg(numero));
    EXPECT_EQ(Documento(venda, QStringLiteral("CHAVE")).mid(22, 12),
              QStringLiteral("000%1").arg(numero, 9, 10, QChar(u'0')));
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO")).ComoInteiro(), 1);
}

TEST_F(EmissaoVenda, EnvioSemRespostaConsultadoNaHora) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-TEMPO"));
    // The authority processes the send, but its answer comes too late.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("atraso-6000")});
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Acao, AcaoConsultar);
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(Documento(venda, QStringLiteral("CHAVE"))), 1);
    EXPECT_TRUE(Valor(QStringLiteral("select MENSAGEM from TB_PDV_FISCAL_TENTATIVA where ACAO = 'ENVIAR'"))
                    .ComoTexto()
                    .startsWith(QStringLiteral("EKacDFeExceptionTimeOut: ")));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CONTINGENCIA")), 0);
}

TEST_F(EmissaoVenda, SefazForaDoArTerminaOfflineComPeriodoDeContingencia) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, QStringLiteral("https://127.0.0.1:1/ws/"), 1000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-OFFLINE"));
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(r.Situacao, pnContingenciaPreparada) << r.Mensagem.toStdString();
    const QString motivo = Valor(QStringLiteral("select MOTIVO from TB_PDV_CONTINGENCIA")).ComoTexto();
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("Problemas tecnicos de comunicacao com a SEFAZ: "))) << motivo.toStdString();
    const QString chave = Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 9"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.at(34), u'9');
    EXPECT_EQ(Documento(venda, QStringLiteral("ID_ORIGINAL"), QStringLiteral("D.TP_EMISSAO = 9")),
              Documento(venda, QStringLiteral("ID"), QStringLiteral("D.TP_EMISSAO = 1")));
    const QString xml = Documento(venda, QStringLiteral("XML_PREPARADO"), QStringLiteral("D.TP_EMISSAO = 9"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>Problemas tecnicos de comunicacao com a SEFAZ: ")));

    // Under the open period the next sale is offline from the start, without
    // a send; a sale of the integration web service still is not.
    const QString seguinte = Concluida(QStringLiteral("VENDA-SEGUINTE"));
    EXPECT_EQ(emissao.Executar(seguinte, NovoIdentificadorFiscal()).Situacao, pnContingenciaPreparada);
    const QString rest = Concluida(QStringLiteral("VENDA-REST-PERIODO"), QStringLiteral("PEDIDO-2"));
    EXPECT_EQ(emissao.Executar(rest, NovoIdentificadorFiscal()).Situacao, pnAguardandoConsulta);
    const auto documentos = [this](const QString& v, const char* filtro) {
        return Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
                                     "D.ID_PENDENCIA"),
                      QStringLiteral("P.ID_VENDA = :V and ") + QLatin1String(filtro), {{"V", v}});
    };
    EXPECT_EQ(documentos(seguinte, "D.TP_EMISSAO = 9"), 1);
    EXPECT_EQ(documentos(seguinte, "D.TP_EMISSAO = 1"), 0);
    EXPECT_EQ(documentos(seguinte, "exists (select 1 from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID "
                                   "and T.ACAO = 'ENVIAR')"),
              0);
    EXPECT_EQ(documentos(rest, "D.TP_EMISSAO = 9"), 0);
    EXPECT_EQ(documentos(rest, "D.TP_EMISSAO = 1"), 1);
}

TEST_F(EmissaoVenda, VendaDaIntegracaoNuncaEntraOffline) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, QStringLiteral("https://127.0.0.1:1/ws/"), 1000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-REST"), QStringLiteral("PEDIDO-1"));
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Acao, AcaoConsultar); // its failed send was queried at once
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CONTINGENCIA")), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO"), QStringLiteral("TP_EMISSAO = 9")), 0);
}

namespace {

// The real gateway with the regularisation ports over the same component, as
// the terminal builds it; once the authority answered a send, the other
// terminal of the series takes the number counter until the test lets go.
class TGatewayContadorOcupado final : public IGatewayNFCe, public TRegularizacaoKacNFe {
public:
    TGatewayContadorOcupado(TKacNFe& componente, Kestro::Teste::TBancoTeste& banco)
        : TRegularizacaoKacNFe(componente), FReal(&componente, DadosEmissaoDoDocumento),
          FOutroTerminal(banco.Conectar()) {}

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& d) override { return FReal.Preparar(d); }
    void ValidarPreparado(const TDocumentoFiscal& d) override { FReal.ValidarPreparado(d); }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override { return FReal.Consultar(d); }
    TRetornoFiscal Transmitir(const TDocumentoFiscal& d) override {
        TRetornoFiscal r = FReal.Transmitir(d);
        if (Ocupar && !FTrava.Ativa()) {
            FOutroTerminal.Abrir();
            FTrava = FOutroTerminal.IniciarTransacao();
            (void)FTrava.ConsultarRegistro(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where "
                                                          "SERIE = :S with lock"),
                                           {{"S", d.Serie}});
        }
        return r;
    }
    void Liberar() {
        if (FTrava.Ativa())
            FTrava.Desfazer();
    }

    bool Ocupar = true;

private:
    TGatewayKacNFe FReal;
    BancoDados::TConexao FOutroTerminal;
    BancoDados::TTransacao FTrava;
};

} // namespace

namespace {

// The DANFE of the sale's offline NFC-e, printed and confirmed at the till.
void ImprimirOffline(const BancoDados::TParametrosConexao& banco, const QString& venda) {
    auto conexao = std::make_shared<BancoDados::TConexao>(banco);
    conexao->Abrir();
    TImpressaoNFCeFireDAC impressao(conexao);
    const TDocumentoImpressaoNFCe doc = impressao.Documento(venda, Vendas::Teste::Terminal);
    TReservaImpressaoNFCe reserva;
    ASSERT_EQ(impressao
                  .Iniciar(doc, TPedidoImpressaoNFCe::Criar(venda, Vendas::Teste::Terminal, false, QUuid::createUuid()),
                           reserva)
                  .Situacao,
              ipIniciada);
    impressao.Confirmar(reserva);
}

} // namespace

TEST_F(EmissaoVenda, RecusaDoEnvioSemSubstitutaSegueParaAContingenciaNaRodadaSeguinte) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    auto gateway = std::make_shared<TGatewayContadorOcupado>(componente, FBanco);
    TEmissaoVendaFireDAC emissao = Emissao(gateway);
    const QString venda = Concluida(QStringLiteral("VENDA-108"));
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("108")});

    // The refused send opens the contingency, but the period cannot be had
    // while the counter is held: the run fails with the row released.
    try {
        (void)emissao.Executar(venda, NovoIdentificadorFiscal());
        ADD_FAILURE() << "a contingencia nao deveria abrir com o contador ocupado";
    } catch (const BancoDados::EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.Mensagem().toStdString();
    }
    gateway->Liberar();
    gateway->Ocupar = false;
    const QString normal = Documento(venda, QStringLiteral("ID"), QStringLiteral("D.TP_EMISSAO = 1"));
    EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 1")),
              QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO"), QStringLiteral("TP_EMISSAO = 9")), 0);
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("AGUARDANDO"));

    // Its time comes: the query finds nothing, and the contingency the refusal
    // began goes on with the offline substitute, the normal one never sent again.
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(r.Situacao, pnContingenciaPreparada) << r.Mensagem.toStdString();
    EXPECT_EQ(Documento(venda, QStringLiteral("ID_ORIGINAL"), QStringLiteral("D.TP_EMISSAO = 9")), normal);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CONTINGENCIA")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"),
                     QStringLiteral("ID_DOCUMENTO = :D and ACAO = 'CONSULTAR' and CSTAT = 217"), {{"D", normal}}),
              1);
    EXPECT_EQ(
        FSefaz->RequisicoesAutorizacao(Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 1"))),
        1);
}

TEST_F(EmissaoVenda, SubstitutaAutorizadaComOContadorOcupadoSegueParaARegularizacaoDaOriginal) {
    TKacNFe componente;
    auto gateway = NoSimulador<TGatewayContadorOcupado>(componente);
    TEmissaoVendaFireDAC emissao = Emissao(gateway);
    const QString venda = Concluida(QStringLiteral("VENDA-SUBSTITUTA"));
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("108")});
    ASSERT_EQ(emissao.Executar(venda, NovoIdentificadorFiscal()).Situacao, pnContingenciaPreparada);
    // The operator's DANFE of the offline NFC-e, confirmed.
    ImprimirOffline(ParametrosBanco(), venda);

    // The substitute is authorised while the other terminal holds the series'
    // counter, so its contingency period cannot be closed now: the original's
    // regularisation goes on all the same.
    gateway->Ocupar = true;
    Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
    const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    gateway->Liberar();
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
    EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 9")),
              QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("AGUARDANDO"));

    // Its time comes: the original, never received, is regularised, and the
    // run after that concludes the sale.
    for (int rodada = 0; rodada < 2; ++rodada) {
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
        (void)emissao.Executar(venda, NovoIdentificadorFiscal());
    }
    EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 1")),
              QStringLiteral("REGULARIZADO"));
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("CONCLUIDA"));
    EXPECT_EQ(
        FSefaz->RequisicoesAutorizacao(Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 1"))),
        1);
}

TEST_F(EmissaoVenda, EnvioPerdidoAntesDaSefazSegueDaSubstitutaOfflineAteOFimDaVenda) {
    const struct {
        const char* Falha;    // what happens to the normal send
        bool OriginalAparece; // the normal NFC-e reaches the authority after all
        const char* Original; // its end
        const char* Pedido;   // the cancellation by substitution, when one was needed
    } casos[] = {
        {"http500", false, "REGULARIZADO", ""},
        {"descartar", false, "REGULARIZADO", ""},
        {"descartar", true, "CANCELADO", "CONFIRMADO"},
    };
    TKacNFe componente;
    auto gateway = NoSimulador<TGatewayContadorOcupado>(componente);
    TEmissaoVendaFireDAC emissao = Emissao(gateway);
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Falha + std::string(c.OriginalAparece ? " aparece" : ""));
        Sql(QStringLiteral(
            "update TB_PDV_CONTINGENCIA set ENCERRADA_EM = current_timestamp where ENCERRADA_EM is null"));
        const QString venda = Concluida(QStringLiteral("VENDA-PERDIDA-%1").arg(++n));
        FSefaz->Programar(QStringLiteral("autorizacao"), {QString::fromLatin1(c.Falha)});

        // The send is lost; the query at once proves the authority never got
        // it: the sale goes on offline, the normal XML is never sent again.
        const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
        ASSERT_EQ(r.Situacao, pnContingenciaPreparada) << r.Mensagem.toStdString();
        const QString filtroNormal = QStringLiteral("D.TP_EMISSAO = 1");
        const QString filtroOffline = QStringLiteral("D.TP_EMISSAO = 9");
        const QString original = Documento(venda, QStringLiteral("ID"), filtroNormal);
        const QString chaveOriginal = Documento(venda, QStringLiteral("CHAVE"), filtroNormal);
        EXPECT_EQ(Documento(venda, QStringLiteral("ID_ORIGINAL"), filtroOffline), original);
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), filtroNormal), QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"),
                         QStringLiteral("ID_DOCUMENTO = :D and ACAO = 'CONSULTAR' and CSTAT = 217"), {{"D", original}}),
                  1);
        if (c.OriginalAparece) {
            // A copy the authority received late (within its five minutes).
            const QByteArray xml = Documento(venda, QStringLiteral("XML_PREPARADO"), filtroNormal).toUtf8();
            const QByteArray resposta = Kestro::Teste::SSLPedidos().Enviar(
                Kestro::Teste::EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), Kestro::Teste::EnviNFe({xml})),
                FSefaz->Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
            ASSERT_EQ(Kestro::Teste::ValorXml(Kestro::Teste::ElementoXml(resposta, "protNFe"), "cStat"),
                      QByteArray("100"));
        }

        ImprimirOffline(ParametrosBanco(), venda);
        for (int rodada = 0; rodada < 4 && Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where "
                                                                "ID_VENDA = :V"),
                                                 {{"V", venda}})
                                                   .ComoTexto() != u"CONCLUIDA";
             ++rodada) {
            Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
            (void)emissao.Executar(venda, NovoIdentificadorFiscal());
        }
        EXPECT_EQ(
            Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"), {{"V", venda}})
                .ComoTexto(),
            QStringLiteral("CONCLUIDA"));
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), filtroOffline), QStringLiteral("AUTORIZADO"));
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), filtroNormal), QString::fromLatin1(c.Original));
        EXPECT_EQ(Valor(QStringLiteral("select coalesce(max(ESTADO), '') from TB_PDV_CANCEL_SUBST where ID_DOCUMENTO = "
                                       ":D"),
                        {{"D", original}})
                      .ComoTexto(),
                  QString::fromLatin1(c.Pedido));
        // One send of each document from the terminal (and the late copy).
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chaveOriginal), c.OriginalAparece ? 2 : 1);
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(Documento(venda, QStringLiteral("CHAVE"), filtroOffline)), 1);
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"),
                         QStringLiteral("ID_DOCUMENTO = :D and ACAO = 'ENVIAR'"), {{"D", original}}),
                  1);
    }
}

TEST_F(EmissaoVenda, EnvioPerdidoDeVendaDaIntegracaoVaiParaIntervencaoNaTerceiraConsulta) {
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    const QString venda = Concluida(QStringLiteral("VENDA-REST-PERDIDA"), QStringLiteral("PEDIDO-9"));
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("descartar")});
    TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
    EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
    const QString chave = Documento(venda, QStringLiteral("CHAVE"));
    // The second and third queries, when they fall due.
    for (int consulta = 2; consulta <= 3; ++consulta) {
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp"));
        r = emissao.Executar(venda, NovoIdentificadorFiscal());
    }
    EXPECT_EQ(r.Situacao, pnIntervencao) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("217: NFC-e nao localizada na SEFAZ em 3 consultas")))
        << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO || ' ' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("INTERVENCAO ") + r.Mensagem);
    EXPECT_EQ(ContarPendenciasFilaTerminal(*FLoja.Conexao, Vendas::Teste::Terminal), 1);
    EXPECT_EQ(Documento(venda, QStringLiteral("CSTAT")), QStringLiteral("217"));
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(chave), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CONTINGENCIA")), 0);
}

TEST_F(EmissaoVenda, DiscoCheioNaEmissaoVoltaAFilaQuandoAVendaEProcessadaDeNovo) {
    // A full disk fails the write before anything is sent: before the first
    // document, or when its signed XML is stored. The row goes to a person;
    // once space is back, processing the sale again (the operator's entry)
    // puts it back in the queue and it ends authorised, sent once.
    const struct {
        const char* Momento;
        const char* Gatilho;
    } casos[] = {
        {"antes do documento", "before insert"},
        {"ao gravar o XML", "before update"},
    };
    Sql(QStringLiteral("create exception E_TESTE_DISCO_CHEIO 'I/O error during \"write\" operation for file "
                       "\"kestro.fdb\" - Error while trying to write to file - No space left on device'"));
    TKacNFe componente;
    Kestro::Teste::ConfigurarComponenteNFCeTeste(componente, Base(), 3000, NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
    TEmissaoVendaFireDAC emissao = Emissao(componente);
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Momento);
        const QString venda = Concluida(QStringLiteral("VENDA-DISCO-%1").arg(++n));
        Sql(QStringLiteral("create trigger TR_TESTE_DISCO_CHEIO for TB_PDV_FISCAL_DOCUMENTO %1 as begin if "
                           "(new.XML_PREPARADO is not null or inserting) then exception E_TESTE_DISCO_CHEIO; end")
                .arg(QString::fromLatin1(c.Gatilho)));
        EXPECT_ANY_THROW((void)emissao.Executar(venda, NovoIdentificadorFiscal()));
        const QString pendencia = QStringLiteral("select ESTADO || ' ' || coalesce(ULTIMO_ERRO, '') from "
                                                 "TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V");
        const QString parada = Valor(pendencia, {{"V", venda}}).ComoTexto();
        EXPECT_TRUE(parada.startsWith(QStringLiteral("INTERVENCAO "))) << parada.toStdString();
        EXPECT_TRUE(parada.contains(QStringLiteral("No space left on device"))) << parada.toStdString();
        // Counted at the till (with the earlier sales' DANFE not printed yet).
        EXPECT_EQ(ContarPendenciasFilaTerminal(*FLoja.Conexao, Vendas::Teste::Terminal), n);
        const QString daVenda = QStringLiteral("ID_DOCUMENTO in (select D.ID from TB_PDV_FISCAL_DOCUMENTO D join "
                                               "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = "
                                               ":V)");
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), daVenda, {{"V", venda}}), 0);

        Sql(QStringLiteral("drop trigger TR_TESTE_DISCO_CHEIO"));
        const TResultadoProcessamentoNFCe r = emissao.Executar(venda, NovoIdentificadorFiscal());
        EXPECT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(pendencia, {{"V", venda}}).ComoTexto(), QStringLiteral("CONCLUIDA "));
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(Documento(venda, QStringLiteral("CHAVE"))), 1);
        EXPECT_EQ(Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), daVenda + QStringLiteral(" and ACAO = 'ENVIAR'"),
                         {{"V", venda}}),
                  1);
    }
}

namespace {

// The queue's rounds of a sale as processes of their own over the loopback
// server, as the terminal's scheduler runs them, one of them killed at a
// crash point.
class EmissaoVendaInterrompida : public EmissaoVenda {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    QString Pendencia(const QString& venda) {
        return Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"), {{"V", venda}})
            .ComoTexto();
    }
    int Eventos110112() {
        return FSefaz->Comando(QStringLiteral("requisicoes=evento:110112")).mid(3).toInt();
    }
    // One round for the sale, its time come and a dead worker's lease over
    // (its event attempts aged past their lease).
    Kestro::Teste::TExecucaoArmada Rodada(const QString& venda, const QString& ponto = {}) {
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = current_timestamp, RESERVADA_ATE = "
                           "case when RESERVADA_ATE is null then null else current_timestamp end, CRIADA_EM = "
                           "dateadd(-60 second to CRIADA_EM) where ID_VENDA = :V"),
            {{"V", venda}});
        Sql(QStringLiteral("update TB_PDV_CANCEL_TENTATIVA set INICIADA_EM = dateadd(-400 second to INICIADA_EM), "
                           "CONCLUIDA_EM = dateadd(-400 second to CONCLUIDA_EM)"));
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_nfce_emissao_interrompida"),
                                                    {p.Banco, Base(), QString::number(Vendas::Teste::Terminal)}, ponto,
                                                    {QStringLiteral("KESTRO_TESTE_SENHA_BANCO=") + p.Senha});
    }
    // Rounds until the sale's row is concluded (at most `rodadas`); the points each passed.
    QList<QStringList> Concluir(const QString& venda, int rodadas) {
        QList<QStringList> pontos;
        for (int i = 0; i < rodadas && Pendencia(venda) != u"CONCLUIDA"; ++i) {
            const Kestro::Teste::TExecucaoArmada x = Rodada(venda);
            EXPECT_FALSE(x.Quebrou) << x.Saida.toStdString();
            pontos.append(x.Pontos);
        }
        return pontos;
    }
    // The normal NFC-e authorised at the authority, its answer late and the
    // query failed: the sale's offline substitute, printed and confirmed.
    QString SubstitutaImpressa(int n) {
        // The earlier sale's period over: this one starts normal.
        Sql(QStringLiteral("delete from TB_PDV_CONTINGENCIA_ATIVA"));
        Sql(QStringLiteral(
            "update TB_PDV_CONTINGENCIA set ENCERRADA_EM = current_timestamp where ENCERRADA_EM is null"));
        const QString venda = Concluida(QStringLiteral("VENDA-SUBST-%1").arg(n));
        FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("atraso-3000")});
        FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
        const Kestro::Teste::TExecucaoArmada x = Rodada(venda);
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 9")),
                  QStringLiteral("PREPARADO"))
            << x.Saida.toStdString();
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
        ImprimirOffline(ParametrosBanco(), venda);
        return venda;
    }
    // The sale ended on its substitute, the original cancelled by one 110112.
    void ConferirFim(const QString& venda, int eventosAntes) {
        EXPECT_EQ(Pendencia(venda), QStringLiteral("CONCLUIDA"));
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 9")),
                  QStringLiteral("AUTORIZADO"));
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 1")),
                  QStringLiteral("CANCELADO"));
        EXPECT_EQ(Valor(QStringLiteral("select coalesce(max(C.ESTADO), '') from TB_PDV_CANCEL_SUBST C join "
                                       "TB_PDV_FISCAL_DOCUMENTO D on D.ID = C.ID_DOCUMENTO join "
                                       "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V"),
                        {{"V", venda}})
                      .ComoTexto(),
                  QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(
                      Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 1"))),
                  1);
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(
                      Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 9"))),
                  1);
        EXPECT_EQ(Eventos110112() - eventosAntes, 1);
    }
};

} // namespace

// The normal NFC-e and its offline substitute both authorised: the queue
// queries the original, then sends its cancellation by substitution, and
// only then concludes the sale, with nobody stepping in. Killed at every
// point from the substitute's send to the 110112's answer, the rounds after
// reach the same end, the authority having one send of each NFC-e and one
// 110112.
TEST_F(EmissaoVendaInterrompida, SubstitutaEOriginalAutorizadasChegamAoCancelamentoPorSubstituicao) {
    int eventos = Eventos110112();
    const QString base = SubstitutaImpressa(0);
    const QList<QStringList> rodadas = Concluir(base, 6);
    ConferirFim(base, eventos);

    struct TPonto {
        int Rodada;
        QString Ponto; // "name:n"
    };
    QList<TPonto> pontos;
    for (int r = 0; r < rodadas.size(); ++r) {
        QHash<QString, int> passagens;
        for (const QString& nome : rodadas[r])
            if (nome.startsWith(u"fila.") || nome.startsWith(u"substituicao."))
                pontos.append({r, nome + u':' + QString::number(++passagens[nome])});
    }
    QStringList nomes;
    for (const TPonto& p : pontos)
        nomes << p.Ponto;
    // The substitute's send and its row released, the original's query, the request, its XML, its send.
    for (const char* esperado : {"fila.conclusao_adiada", "substituicao.solicitada", "substituicao.preparada",
                                 "substituicao.tentativa_gravada", "substituicao.retorno_recebido"})
        EXPECT_TRUE(nomes.join(u' ').contains(QLatin1String(esperado))) << nomes.join(u' ').toStdString();

    int n = 0;
    for (const TPonto& p : pontos) {
        SCOPED_TRACE(QStringLiteral("rodada %1, %2").arg(p.Rodada).arg(p.Ponto).toStdString());
        eventos = Eventos110112();
        const QString venda = SubstitutaImpressa(++n);
        for (int r = 0; r < p.Rodada; ++r)
            (void)Rodada(venda);
        const Kestro::Teste::TExecucaoArmada morto = Rodada(venda, p.Ponto);
        ASSERT_TRUE(morto.Morto) << morto.Saida.toStdString();
        (void)Concluir(venda, 8);
        ConferirFim(venda, eventos);
    }
}

// The original's answer lost and its query failed, the offline substitute
// printed and then rejected: the original is not abandoned. The queue goes
// on querying it, the substitute never sent again. Found authorised, the
// sale is concluded on the original (its protocol in the coupon, its DANFE
// to print), also when a round dies around that query; never found, the
// person is told so.
TEST_F(EmissaoVendaInterrompida, SubstitutaRejeitadaComOriginalIncertaSegueConsultandoAOriginal) {
    const struct {
        const char* Envio;    // what became of the normal send
        const char* Ponto;    // where the round that queries the original dies
        const char* Original; // the original's state in the end
        const char* Fim;      // the row's state in the end
        const char* Aviso;    // the start of what the person reads
    } casos[] = {
        {"fechar", "", "AUTORIZADO", "CONCLUIDA", ""},
        {"fechar", "fila.tentativa_gravada", "AUTORIZADO", "CONCLUIDA", ""},
        {"fechar", "fila.retorno_recebido", "AUTORIZADO", "CONCLUIDA", ""},
        {"descartar", "", "DESCONHECIDO", "INTERVENCAO", "Nota original nao localizada na SEFAZ em 3 consultas"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.Envio) + " " + c.Ponto);
        Sql(QStringLiteral("delete from TB_PDV_CONTINGENCIA_ATIVA"));
        Sql(QStringLiteral(
            "update TB_PDV_CONTINGENCIA set ENCERRADA_EM = current_timestamp where ENCERRADA_EM is null"));
        const QString venda = Concluida(QStringLiteral("VENDA-999-%1").arg(++n));
        FSefaz->Programar(QStringLiteral("autorizacao"), {QString::fromLatin1(c.Envio), QStringLiteral("999")});
        FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
        (void)Rodada(venda);
        ASSERT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 9")),
                  QStringLiteral("PREPARADO"));
        ImprimirOffline(ParametrosBanco(), venda);

        // The substitute's send is refused; the row waits for the original's query.
        (void)Rodada(venda);
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 9")),
                  QStringLiteral("REJEITADO"));
        EXPECT_EQ(Pendencia(venda), QStringLiteral("AGUARDANDO"));
        const QString erro = QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V");
        EXPECT_TRUE(Valor(erro, {{"V", venda}}).ComoTexto().contains(QStringLiteral("Nota original DESCONHECIDO")));

        // Each query of the original waits out the rate guard's pause.
        bool morto = false;
        for (int r = 0; r < 6 && Pendencia(venda) != u"INTERVENCAO" && Pendencia(venda) != u"CONCLUIDA"; ++r) {
            const Kestro::Teste::TExecucaoArmada x = Rodada(venda, morto ? QString() : QString::fromLatin1(c.Ponto));
            morto = morto || x.Morto;
            if (Pendencia(venda) == u"AGUARDANDO" && !x.Morto) {
                EXPECT_GE(Valor(QStringLiteral("select datediff(second from current_timestamp to PROXIMA_EXECUCAO) "
                                               "from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                                {{"V", venda}})
                              .ComoInteiro(),
                          110);
            }
        }
        EXPECT_EQ(morto, *c.Ponto != '\0');
        EXPECT_EQ(Pendencia(venda), QString::fromLatin1(c.Fim));
        EXPECT_EQ(Valor(erro, {{"V", venda}}).ComoTexto().left(int(std::strlen(c.Aviso))), QLatin1String(c.Aviso));
        EXPECT_EQ(Documento(venda, QStringLiteral("ESTADO"), QStringLiteral("D.TP_EMISSAO = 1")),
                  QString::fromLatin1(c.Original));
        if (Pendencia(venda) == u"CONCLUIDA") {
            const QString original = Documento(venda, QStringLiteral("ID"), QStringLiteral("D.TP_EMISSAO = 1"));
            EXPECT_EQ(TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(*FLoja.Conexao, venda), original);
            const QString cupom = QStringLiteral("select C.%1 from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = "
                                                 "C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO where V.ID = :V");
            EXPECT_EQ(Valor(cupom.arg(u"DFE_CHAVE"), {{"V", venda}}).ComoTexto(),
                      Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 1")));
            const QString protocolo = Documento(venda, QStringLiteral("PROTOCOLO"), QStringLiteral("D.TP_EMISSAO = 1"));
            EXPECT_FALSE(protocolo.isEmpty());
            EXPECT_EQ(Valor(cupom.arg(u"DFE_PROTOCOLO"), {{"V", venda}}).ComoTexto(), protocolo);
            EXPECT_EQ(Valor(cupom.arg(u"DFE_NFCE_OFFLINE"), {{"V", venda}}).ComoTexto(), QStringLiteral("N"));
            // The customer holds a DANFE of the rejected substitute: the
            // original's own is printed.
            EXPECT_EQ(Valor(QStringLiteral("select ESTADO || ' ' || TIPO from TB_PDV_FISCAL_IMPRESSAO where "
                                           "ID_DOCUMENTO = :D"),
                            {{"D", original}})
                          .ComoTexto(),
                      QStringLiteral("PENDENTE AUTORIZADA"));
            auto conexao = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
            conexao->Abrir();
            TImpressaoNFCeFireDAC impressao(conexao);
            EXPECT_TRUE(impressao.Pendentes(Vendas::Teste::Terminal).contains(venda));
            const TDocumentoImpressaoNFCe danfe = impressao.Documento(venda, Vendas::Teste::Terminal);
            EXPECT_EQ(danfe.ID, original);
            EXPECT_EQ(danfe.Protocolo, protocolo);
        }
        // Nothing more goes out.
        (void)Rodada(venda);
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(
                      Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 9"))),
                  1);
        EXPECT_EQ(FSefaz->RequisicoesAutorizacao(
                      Documento(venda, QStringLiteral("CHAVE"), QStringLiteral("D.TP_EMISSAO = 1"))),
                  1);
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
    }
}
