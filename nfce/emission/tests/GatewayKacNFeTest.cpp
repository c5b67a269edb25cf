// The gateway over a real NF-e component against the SEFAZ simulator over
// TLS: every answer of the authority and failure of the transport as a
// fiscal result, the identity checks of a stored XML, and the registry of the
// program's components.
#include <gtest/gtest.h>

#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;
using Kestro::Teste::CertificadosTeste;

namespace {

// Digits only, as the documents store it. The emission data of the fixture carries the same number
// with punctuation.
const QString CNPJ = QStringLiteral("11222333000181");

// The test NFC-e of the emission data's identity; the additional
// information, when set, is the first item's price (another content under
// the same key).
void MontarTeste(TKacNFe& nfe, const TDadosEmissaoNFCe& dados) {
    // Start from an empty list, because the gateway expects exactly one note in the component
    // after assembly.
    nfe.NotasFiscais().Clear();
    Teste::TNFCeSimulada n;
    n.Numero = dados.Identificacao.Numero;
    n.Serie = dados.Identificacao.Serie;
    n.CodigoNumerico = dados.Identificacao.CodigoNumerico;
    n.Emissao = dados.Identificacao.Emissao;
    // The emission type is part of the access key, so it has to follow the offline flag. The
    // justification is set only in the offline case.
    n.TpEmis = dados.Identificacao.Offline ? 9 : 1;
    n.Contingencia = dados.Identificacao.InicioContingencia;
    if (dados.Identificacao.Offline)
        n.Justificativa = dados.Identificacao.Justificativa;
    // The ICMS value and rate go to zero together with the new price, so no tax amount belonging
    // to the default price stays in the note.
    if (!dados.InformacoesAdicionais.isEmpty()) {
        n.Preco = dados.InformacoesAdicionais;
        n.ValorICMS = QStringLiteral("0.00");
        n.AliquotaICMS = QStringLiteral("0.00");
    }
    NFe::TNFe& documento = nfe.NotasFiscais().Add().NFe();
    Teste::PreencherNFCe(documento, n);
    documento.Emit.IE = QStringLiteral("110042490114"); // a valid SP registration
}

// One simulator serves the whole suite, while each test has its own component and gateway. What
// the simulator has authorised outlives a test, so documents need numbers that do not repeat.
class GatewayKacNFe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FSefaz = new Teste::TSimuladorSefaz(); }
    static void TearDownTestSuite() {
        delete FSefaz;
        FSefaz = nullptr;
    }
    void SetUp() override {
        // Drops answers programmed by an earlier test that were not used up, which would otherwise
        // reach this one.
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
        // Keeps the address up to and including its last slash: "a/b/c" becomes "a/b/".
        const QString base = FSefaz->Url().left(FSefaz->Url().lastIndexOf(u'/') + 1);
        Teste::ConfigurarComponenteNFCeTeste(FComponente, base, 2000, NFe::tzPCN);
        FGateway = std::make_unique<TGatewayKacNFe>(
            &FComponente,
            [this](const TDocumentoFiscal&) {
                // Only issuer and price are given here. Number, series and the rest of the
                // identification are filled in by the gateway from the document before MontarTeste
                // runs. FPreco is read at each call, so a test can change it between two
                // preparations.
                TDadosEmissaoNFCe d;
                d.Emitente.CNPJ = QStringLiteral("11.222.333/0001-81");
                d.InformacoesAdicionais = FPreco;
                return d;
            },
            false, MontarTeste);
    }

    TDocumentoFiscal Documento() {
        TDocumentoFiscal d;
        // The counter is static and is raised here, before the other fields use it. The first
        // document of the suite becomes D-101 with number 101 and code 20000101, and no later one
        // shares its key.
        d.ID = QStringLiteral("D-%1").arg(++FNumero);
        d.CNPJ = CNPJ;
        d.Ambiente = 2;
        d.Serie = 1;
        d.Numero = FNumero;
        d.CNF = 20000000 + FNumero;
        d.TipoEmissao = 1;
        // Thirty seconds in the past, so the emission time does not lie after the moment of
        // sending.
        d.Emissao = QDateTime::currentDateTime().addSecs(-30);
        return d;
    }
    // Builds and signs a document and copies key and XML back into it, as if it had been stored.
    // The note stays loaded in the component afterwards.
    TDocumentoFiscal Preparado() {
        TDocumentoFiscal d = Documento();
        const TXMLPreparadoFiscal p = FGateway->Preparar(d);
        d.Chave = p.Chave;
        d.XMLPreparado = p.XML;
        EXPECT_EQ(FComponente.NotasFiscais().Count(), 1);
        return d;
    }

    static inline Teste::TSimuladorSefaz* FSefaz = nullptr;
    static inline int FNumero = 100;
    // The gateway keeps a pointer to this component and its callback reads FPreco, so both are
    // declared before FGateway and destroyed after it.
    TKacNFe FComponente;
    QString FPreco;
    std::unique_ptr<TGatewayKacNFe> FGateway;
};

} // namespace

TEST_F(GatewayKacNFe, RespostasDaSefazComoRetornoFiscal) {
    TDocumentoFiscal d = Preparado();
    ASSERT_EQ(d.Chave.size(), 44);
    // The CNPJ starts at position 6 of the key, after two digits for the state and four for year
    // and month.
    EXPECT_EQ(d.Chave.mid(6, 14), CNPJ);

    const TRetornoFiscal autorizado = FGateway->Transmitir(d);
    ASSERT_EQ(autorizado.Tipo, rfAutorizado) << autorizado.Mensagem.toStdString();
    EXPECT_EQ(autorizado.CStat, 100);
    EXPECT_FALSE(autorizado.Protocolo.isEmpty());
    EXPECT_TRUE(autorizado.RecebidoEm.isValid());
    EXPECT_TRUE(autorizado.XML.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(autorizado.XML.contains(QStringLiteral("<nProt>") + autorizado.Protocolo));
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(d.Chave), 1);

    // The prepared XML sent again is a duplicity: the outcome stays open.
    const TRetornoFiscal duplicidade = FGateway->Transmitir(d);
    EXPECT_EQ(duplicidade.CStat, 204);
    // A duplicity is not a rejection: the first send was authorised, so treating this answer as
    // final would lose a valid document. Only a query can settle it.
    EXPECT_EQ(duplicidade.Tipo, rfDesconhecido);

    // The authorised XML is never transmitted, only queried.
    TDocumentoFiscal comProtocolo = d;
    comProtocolo.XMLPreparado = autorizado.XML;
    EXPECT_RECUSA(FGateway->Transmitir(comProtocolo), EPreparacaoNFCe,
                  "XML possui protocolo; consulte para recuperar a autorizacao, sem transmitir");
    const TRetornoFiscal consulta = FGateway->Consultar(comProtocolo);
    EXPECT_EQ(consulta.Tipo, rfAutorizado) << consulta.Mensagem.toStdString();
    EXPECT_EQ(consulta.Protocolo, autorizado.Protocolo);
    // A query also works from the prepared XML without a protocol, which is how an authorisation
    // is recovered when its answer was lost.
    const TRetornoFiscal consultaPreparado = FGateway->Consultar(d);
    EXPECT_EQ(consultaPreparado.Tipo, rfAutorizado) << consultaPreparado.Mensagem.toStdString();
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 1);

    // Another content under the same key: the authority's digest is not ours.
    FPreco = QStringLiteral("11.00");
    TDocumentoFiscal outro = d;
    // Preparing d again keeps number, series, code and emission time, so the key is the same and
    // only the price differs. The copy thus has a valid signature over content the authority did
    // not authorise.
    outro.XMLPreparado = FGateway->Preparar(d).XML;
    ASSERT_NE(outro.XMLPreparado, d.XMLPreparado);
    const TRetornoFiscal divergente = FGateway->Consultar(outro);
    EXPECT_EQ(divergente.Tipo, rfDesconhecido);
    EXPECT_EQ(divergente.Mensagem,
              QStringLiteral("A assinatura do XML gravado diverge da autorizacao retornada pela SEFAZ."));
    // Without this, the document prepared next would carry the changed price too.
    FPreco.clear();

    // A key the authority never saw: not found, with the identity it echoed.
    const TDocumentoFiscal novo = Preparado();
    const TRetornoFiscal naoLocalizado = FGateway->Consultar(novo);
    EXPECT_EQ(naoLocalizado.Tipo, rfNaoLocalizado);
    EXPECT_EQ(naoLocalizado.CStat, 217);
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.Chave, novo.Chave);
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.Ambiente, QStringLiteral("2"));
    // 35 is the state code of Sao Paulo, the state of the issuer's registration set in
    // MontarTeste.
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.UF, QStringLiteral("35"));
    EXPECT_EQ(naoLocalizado.IdentidadeConsulta.Status, QStringLiteral("217"));

    // The document was queried but not yet sent, so this programmed answer is the first one its
    // transmission receives.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("301")});
    const TRetornoFiscal denegado = FGateway->Transmitir(novo);
    EXPECT_EQ(denegado.CStat, 301);
    // Status 301 has no result type of its own here; it ends as a rejection, unlike 204, which
    // stays open.
    EXPECT_EQ(denegado.Tipo, rfRejeitado);
}

TEST_F(GatewayKacNFe, ProtocoloDeOutroAmbienteNaoAutorizaADocumentoDeHomologacao) {
    // The answer to a homologation NFC-e carries a production protocol, in the
    // send and in every later query: neither is an authorisation of it.
    FSefaz->Comando(QStringLiteral("ambiente-protocolo=1"));
    const TDocumentoFiscal d = Preparado();
    const TRetornoFiscal envio = FGateway->Transmitir(d);
    const TRetornoFiscal consulta = FGateway->Consultar(d);
    // Back to normal before the checks, because the simulator is shared and the document sent at
    // the end needs a matching protocol.
    FSefaz->Comando(QStringLiteral("normal"));
    for (const TRetornoFiscal& r : {envio, consulta}) {
        EXPECT_EQ(r.Tipo, rfDesconhecido);
        // The foreign protocol must not reach the result, or a caller could store it as the
        // authorisation of this document.
        EXPECT_TRUE(r.Protocolo.isEmpty());
        EXPECT_EQ(r.Mensagem, QStringLiteral("Protocolo da SEFAZ de outro ambiente (tpAmb) que o da NFC-e; retorno nao "
                                             "correlacionado ao XML original."));
    }
    // The query asked for the status only; it did not send the document a second time.
    EXPECT_EQ(FSefaz->RequisicoesAutorizacao(d.Chave), 1);
    // The same document under a protocol of its own environment still is.
    const TDocumentoFiscal outro = Preparado();
    EXPECT_EQ(FGateway->Transmitir(outro).Tipo, rfAutorizado);
}

TEST_F(GatewayKacNFe, FalhaDeTransporteEResultadoAbertoComCodigos) {
    const TDocumentoFiscal d = Preparado();
    // The answer is held back for 4000, beyond the 2000 the component was configured with, so the
    // client gives up first. The document may still have reached the authority, hence the unknown
    // result.
    FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("atraso-4000")});
    const TRetornoFiscal r = FGateway->Transmitir(d);
    EXPECT_EQ(r.Tipo, rfDesconhecido);
    EXPECT_TRUE(r.FalhaComunicacao);
    // The transport code tells the failures apart: 12002 for an answer that came too late, 12029
    // below for a connection that could not be made.
    EXPECT_EQ(r.CodigoInterno, 12002);
    EXPECT_EQ(r.Chave, d.Chave);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("EKacDFe"))) << r.Mensagem.toStdString();
    // A transport failure leaves the note loaded, unlike the identity refusals, which empty the
    // component.
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 1);

    // Nobody listens: no answer at all, a transient failure too.
    TKacNFe surdo;
    Teste::ConfigurarComponenteNFCeTeste(surdo, QStringLiteral("https://127.0.0.1:1/ws/"), 2000, NFe::tzPCN);
    // The callback returns empty emission data. That is enough for Consultar, which works from the
    // stored XML and does not assemble the note again.
    TGatewayKacNFe gateway(&surdo, [](const TDocumentoFiscal&) { return TDadosEmissaoNFCe{}; }, false, MontarTeste);
    const TRetornoFiscal recusado = gateway.Consultar(d);
    EXPECT_EQ(recusado.Tipo, rfDesconhecido);
    EXPECT_TRUE(recusado.FalhaComunicacao);
    EXPECT_EQ(recusado.CodigoInterno, 12029);
}

TEST_F(GatewayKacNFe, IdentidadeDoXMLGravadoConferidaAntesDeQualquerEnvio) {
    const TDocumentoFiscal d = Preparado();
    // Remembered so that the end of the loop can show that no refusal reached the simulator.
    const int antes = FSefaz->Requisicoes();
    // Each row changes one field of a valid document. Emission type 2 is not supported at all,
    // while 9 is supported but contradicts an XML built as type 1. The XML must hold exactly one
    // note, so both an empty text and two notes joined together are refused.
    struct {
        std::function<void(TDocumentoFiscal&)> Alterar;
        const char* Mensagem;
    } casos[] = {
        {[](TDocumentoFiscal& x) { x.Ambiente = 1; }, "Ambiente configurado diverge do documento persistido"},
        {[](TDocumentoFiscal& x) { x.TipoEmissao = 2; }, "Tipo de emissao nao suportado"},
        {[](TDocumentoFiscal& x) { x.Numero += 1; }, "XML diverge da identidade fiscal persistida"},
        {[](TDocumentoFiscal& x) { x.TipoEmissao = 9; }, "XML diverge da identidade fiscal persistida"},
        {[](TDocumentoFiscal& x) { x.CNPJ = QStringLiteral("11444777000161"); },
         "XML diverge da identidade fiscal persistida"},
        {[](TDocumentoFiscal& x) { x.XMLPreparado.clear(); },
         "XML preparado invalido ou quantidade de notas incorreta"},
        {[](TDocumentoFiscal& x) { x.XMLPreparado += x.XMLPreparado.mid(x.XMLPreparado.indexOf(u'>') + 1); },
         "XML preparado invalido ou quantidade de notas incorreta"},
        {[](TDocumentoFiscal& x) { x.XMLPreparado = RemoverAssinaturaXML(x.XMLPreparado); },
         "XML preparado ainda nao possui assinatura"},
    };
    for (const auto& c : casos) {
        TDocumentoFiscal x = d;
        c.Alterar(x);
        EXPECT_RECUSA(FGateway->Transmitir(x), EPreparacaoNFCe, c.Mensagem);
        // The component held one note after preparation, so a count of zero means each refusal
        // also clears it. A note left there could be taken for the current one.
        EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
    }
    EXPECT_EQ(FSefaz->Requisicoes(), antes);
    // The unchanged document still passes, so the refusals came from the alterations.
    FGateway->ValidarPreparado(d);

    // The callback goes on giving the first issuer while the document was reserved for another.
    // Preparation compares the two and stops.
    TDocumentoFiscal outroEmitente = Documento();
    outroEmitente.CNPJ = QStringLiteral("11444777000161");
    EXPECT_RECUSA((void)FGateway->Preparar(outroEmitente), EPreparacaoNFCe, "Emitente diverge da identidade reservada");
    // A stage failure names its stage and leaves nothing in the component.
    TDocumentoFiscal semNumero = Documento();
    // The issuer matches here, so the failure comes from the assembly callback. Its argument error
    // is turned into the gateway's own exception type, with the stage name placed before the
    // original text.
    TGatewayKacNFe falho(&FComponente, [](const TDocumentoFiscal&) {
        TDadosEmissaoNFCe x;
        x.Emitente.CNPJ = CNPJ;
        return x;
    }, false, [](TKacNFe&, const TDadosEmissaoNFCe&) { throw EArgumentException(QStringLiteral("CRT nao suportado")); });
    EXPECT_RECUSA((void)falho.Preparar(semNumero), EPreparacaoNFCe, "Montagem da NFC-e: CRT nao suportado");
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);

    // Signing again with the same certificate is refused.
    EXPECT_RECUSA((void)FGateway->ReassinarNFCeNormal(d), EPreparacaoNFCe,
                  "A reassinatura exige outro certificado e deve preservar integralmente o XML fiscal");
    EXPECT_EQ(FComponente.NotasFiscais().Count(), 0);
}

// The registry is shared by the whole program and keeps pointers to these local components. All of
// them have to be unregistered before the test ends, and the first check relies on no commercial
// component being configured yet.
TEST(KacNFeCentral, ComponentesComercialEDaFila) {
    TKacNFe comercial, fila, outro;
    EXPECT_RECUSA(TKacNFeCentral::Obter(), EInvalidOpException, "KacNFe comercial do PDV ainda nao foi configurado");
    TKacNFeCentral::RegistrarComercial(&comercial);
    EXPECT_RECUSA(TKacNFeCentral::RegistrarComercial(&outro), EInvalidOpException,
                  "O KacNFe comercial ja esta registrado no PDV");
    // The queue may not share the commercial component, since each clears and loads notes in the
    // component it uses.
    EXPECT_RECUSA(TKacNFeCentral::RegistrarFila(&comercial), EInvalidOpException,
                  "A fila fiscal exige componente KacNFe proprio");
    TKacNFeCentral::RegistrarFila(&fila);
    EXPECT_RECUSA(TKacNFeCentral::RegistrarFila(&outro), EInvalidOpException,
                  "O KacNFe da fila ja esta registrado no PDV");
    // Registering is not enough: Obter keeps refusing until the commercial component is marked as
    // configured.
    EXPECT_RECUSA(TKacNFeCentral::Obter(), EInvalidOpException, "KacNFe comercial do PDV ainda nao foi configurado");
    EXPECT_RECUSA(TKacNFeCentral::MarcarConfigurado(&outro), EInvalidOpException,
                  "Somente KacNFe registrado pode ser configurado");
    TKacNFeCentral::MarcarConfigurado(&comercial);
    EXPECT_EQ(&TKacNFeCentral::Obter(), &comercial);
    // Unregistering a component that was not registered raises no error and leaves the others in
    // place.
    TKacNFeCentral::Desregistrar(&outro);
    TKacNFeCentral::Desregistrar(&comercial);
    TKacNFeCentral::Desregistrar(&fila);
    // Once the commercial component is unregistered, Obter refuses again and does not return the
    // old pointer.
    EXPECT_THROW(TKacNFeCentral::Obter(), EInvalidOpException);
}
