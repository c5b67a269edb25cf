// The recovery policies as tables of cases.
#include <gtest/gtest.h>

#include "nfce/queue/RecuperacaoNFCe.h"

namespace Kestro::PDV::Fiscal {
namespace {

// The expected wait starts at the interval and doubles per query made: 30, 60, 120, 240, 480. Five
// queries would give 960, so the row expects the ceiling of 900, and 50 queries stay there without
// overflowing. A count of -1 is treated as 0. An interval of 600 after 2 queries stays 600,
// neither multiplied nor cut, and an interval of 0 with no queries stays 0.
TEST(RecuperacaoNFCe, PisoDeReconsulta) {
    const struct {
        int Consultas, Intervalo, Espera;
    } casos[] = {{0, 30, 30},  {-1, 30, 30}, {1, 30, 60},   {2, 30, 120},  {3, 30, 240},
                 {4, 30, 480}, {5, 30, 900}, {50, 30, 900}, {2, 600, 600}, {0, 0, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(EsperaMinimaReconsulta(c.Consultas, c.Intervalo), c.Espera) << c.Consultas;
}

// No row is both a configuration failure and a transient one. When signals of both kinds meet,
// configuration wins: HTTP 403 with inner code 12002 and the timeout flag set is not transient,
// although 12002 without an HTTP status is. HTTP 200 and inner code 12152 belong to neither class,
// so a caller has to handle that third outcome too.
TEST(RecuperacaoNFCe, ClassesDeFalhaDeTransporte) {
    const struct {
        int Http, Interno;
        bool Tempo, Configuracao, Transitoria;
    } casos[] = {
        {0, 12002, false, false, true},  {0, 12007, false, false, true},  {0, 12029, false, false, true},
        {0, 12030, false, false, true},  {0, 10054, false, false, true},  {0, 11001, false, false, true},
        {503, 0, false, false, true},    {408, 0, false, false, true},    {0, 0, true, false, true},
        {404, 0, false, true, false},    {407, 0, false, true, false},    {0, 12175, false, true, false},
        {0, 12045, false, true, false},  {403, 12002, true, true, false}, {200, 0, false, false, false},
        {0, 12152, false, false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FalhaConfiguracaoComunicacao(c.Http, c.Interno), c.Configuracao) << c.Http << '/' << c.Interno;
        // The timeout flag goes to the transient check alone; the row with both codes 0 is
        // transient through that flag and nothing else.
        EXPECT_EQ(FalhaComunicacaoTransitoria(c.Http, c.Interno, c.Tempo), c.Transitoria) << c.Http << '/' << c.Interno;
    }
}

TEST(RecuperacaoNFCe, EstadosComRegraEUFDaChave) {
    // Letter case and surrounding blanks must not matter, hence "go" and " SP ".
    for (const char* uf : {"MG", "go", " SP ", "SC", "PR"})
        EXPECT_TRUE(UFComRegraRecuperacaoNFCe(QString::fromLatin1(uf)));
    for (const char* uf : {"RJ", "RS", ""})
        EXPECT_FALSE(UFComRegraRecuperacaoNFCe(QString::fromLatin1(uf)));
    // These are the 42 digits that follow the two-digit state code in a 44-digit access key. The
    // last digit stays the same under every code below, so the lookup cannot depend on a correct
    // check digit.
    const QString resto = QStringLiteral("260111222333000181650010000000011000000010");
    const struct {
        const char* Codigo;
        const char* UF;
    } chaves[] = {{"31", "MG"}, {"35", "SP"}, {"41", "PR"}, {"42", "SC"}, {"52", "GO"}, {"33", ""}, {"53", ""}};
    // Codes 33 and 53 give an empty state although the key is well formed: the lookup answers just
    // for states that have recovery rules, in line with RJ being refused above.
    for (const auto& c : chaves)
        EXPECT_EQ(UFDaChaveNFCe(QString::fromLatin1(c.Codigo) + resto), QString::fromLatin1(c.UF));
    // Two digits plus 41 make 43, one short of a key, so even the known code 35 gives an empty
    // result. The next case has the full length but a letter in the code.
    EXPECT_EQ(UFDaChaveNFCe(QStringLiteral("35") + resto.left(41)), QString());
    EXPECT_EQ(UFDaChaveNFCe(QStringLiteral("3X") + resto), QString());
}

TEST(RecuperacaoNFCe, XMLSemAssinatura) {
    const QString a = QStringLiteral("<NFe><infNFe>1</infNFe><Signature xmlns=\"x\"><v>A</v></Signature></NFe>");
    const QString b = QStringLiteral("<NFe><infNFe>1</infNFe><Signature xmlns=\"x\"><v>B</v></Signature></NFe>");
    // The whole element goes, attributes and nested content included, and the text around it is
    // left untouched.
    EXPECT_EQ(RemoverAssinaturaXML(a), QStringLiteral("<NFe><infNFe>1</infNFe></NFe>"));
    // An opening tag without its closing tag yields an empty string instead of a partly cut XML.
    EXPECT_EQ(RemoverAssinaturaXML(QStringLiteral("<NFe><Signature>x</NFe>")), QString());
    EXPECT_TRUE(MesmoXMLSemAssinatura(a, b));
    // Identical texts are expected to fail: the comparison asks for equal content under a
    // different signature, so the same signed XML twice does not qualify. Do not use it as a plain
    // equality test.
    EXPECT_FALSE(MesmoXMLSemAssinatura(a, a));
    QString c = b;
    c.replace(QStringLiteral(">1<"), QStringLiteral(">2<"));
    EXPECT_FALSE(MesmoXMLSemAssinatura(a, c));
    EXPECT_FALSE(MesmoXMLSemAssinatura(QStringLiteral("<NFe/>"), QStringLiteral("<NFe/><x/>")));
}

TEST(RecuperacaoNFCe, OrientacaoPorRejeicao) {
    const QString fim = QStringLiteral(" Venda e pagamento preservados; nao cobre novamente.");
    EXPECT_TRUE(OrientacaoRejeicaoNFCe(656).startsWith(QStringLiteral("Consumo indevido")));
    EXPECT_TRUE(OrientacaoRejeicaoNFCe(284).startsWith(QStringLiteral("Confira a validade, a cadeia")));
    EXPECT_TRUE(OrientacaoRejeicaoNFCe(282).startsWith(QStringLiteral("Consulte o codigo")));
    // Both codes are totals rejections, as the loop below shows, and so share one guidance text.
    EXPECT_EQ(OrientacaoRejeicaoNFCe(564), OrientacaoRejeicaoNFCe(531));
    EXPECT_TRUE(OrientacaoRejeicaoNFCe(602).startsWith(QStringLiteral("Confira os totais")));
    EXPECT_TRUE(OrientacaoRejeicaoNFCe(778).endsWith(fim));
    for (const int c : {531, 538, 564, 601, 604})
        EXPECT_TRUE(RejeicaoDeTotais(c)) << c;
    // These codes sit right beside accepted ones (530 before 531, 539 after 538, 563 before 564,
    // 605 after 604), so a range widened by one fails here.
    for (const int c : {530, 539, 563, 605})
        EXPECT_FALSE(RejeicaoDeTotais(c)) << c;
}

// The defaults fit the answer built by NaoLocalizado: environment 2 and a key starting with 35.
// Changing either here without changing the identity there breaks the confirmation of a 217.
TDocumentoFiscal Documento(const char* estado, int tipo = 1) {
    TDocumentoFiscal d;
    d.ID = QStringLiteral("D");
    d.Estado = QString::fromLatin1(estado);
    d.TipoEmissao = tipo;
    d.Ambiente = 2;
    d.Chave = QStringLiteral("35260111222333000181650010000000011000000010");
    d.XMLPreparado = QStringLiteral("<NFe/>");
    return d;
}

// Builds a 217 answer that agrees with the document on key, environment and state code, and
// carries no protocol. Tests start from it and spoil one field at a time.
TRetornoFiscal NaoLocalizado(const TDocumentoFiscal& d) {
    TRetornoFiscal r;
    r.Tipo = rfNaoLocalizado;
    r.CStat = 217;
    r.Chave = d.Chave;
    r.XML = QStringLiteral("<retConsSitNFe/>");
    r.IdentidadeConsulta = {d.Chave, QStringLiteral("2"), QStringLiteral("35"), QStringLiteral("217")};
    return r;
}

TEST(RecuperacaoNFCe, ConfirmacaoDo217EClassificacaoDaConsulta) {
    const TDocumentoFiscal desconhecido = Documento("DESCONHECIDO");
    EXPECT_TRUE(ConfirmarConsulta217(desconhecido, NaoLocalizado(desconhecido)));
    // Each change alone must void the proof: another environment, state 42 against a key starting
    // with 35, an HTTP error, no XML to show for the answer, or a protocol, which contradicts "not
    // found".
    const std::function<void(TRetornoFiscal&)> quebras[] = {
        [](TRetornoFiscal& r) { r.IdentidadeConsulta.Ambiente = QStringLiteral("1"); },
        [](TRetornoFiscal& r) { r.IdentidadeConsulta.UF = QStringLiteral("42"); },
        [](TRetornoFiscal& r) { r.CodigoHTTP = 500; },
        [](TRetornoFiscal& r) { r.XML.clear(); },
        [](TRetornoFiscal& r) { r.Protocolo = QStringLiteral("1"); },
    };
    for (const auto& quebrar : quebras) {
        TRetornoFiscal r = NaoLocalizado(desconhecido);
        quebrar(r);
        EXPECT_FALSE(ConfirmarConsulta217(desconhecido, r));
    }
    // The same document and answer give 3 or 0 depending on the last argument alone. The rejected
    // documents below reach 2 with that argument false.
    EXPECT_EQ(ClassificarConsultaRegularizacao(desconhecido, NaoLocalizado(desconhecido), true), 3);
    EXPECT_EQ(ClassificarConsultaRegularizacao(desconhecido, NaoLocalizado(desconhecido), false), 0);
    TDocumentoFiscal rejeitado = Documento("REJEITADO");
    rejeitado.CStat = 297;
    EXPECT_EQ(ClassificarConsultaRegularizacao(rejeitado, NaoLocalizado(rejeitado), false), 2);
    // Refused whole for improper use (656) and not at the authority: the same XML may go out again.
    TDocumentoFiscal consumo = rejeitado;
    consumo.CStat = 656;
    EXPECT_EQ(ClassificarConsultaRegularizacao(consumo, NaoLocalizado(consumo), false), 2);
    TDocumentoFiscal consumoOffline = consumo;
    consumoOffline.TipoEmissao = 9;
    // Code 656 is not enough by itself: emission type 9, or a document marked Reconstruir, falls
    // back to 0 with the same 217 answer.
    EXPECT_EQ(ClassificarConsultaRegularizacao(consumoOffline, NaoLocalizado(consumoOffline), false), 0);
    TDocumentoFiscal consumoReconstruir = consumo;
    consumoReconstruir.Reconstruir = true;
    EXPECT_EQ(ClassificarConsultaRegularizacao(consumoReconstruir, NaoLocalizado(consumoReconstruir), false), 0);
    TDocumentoFiscal outraRejeicao = rejeitado;
    outraRejeicao.CStat = 539;
    EXPECT_EQ(ClassificarConsultaRegularizacao(outraRejeicao, NaoLocalizado(outraRejeicao), false), 0);
    // Derived from the 217 answer, so its query identity still says 217; the result 1 follows the
    // return's own type, status and protocol.
    TRetornoFiscal autorizado = NaoLocalizado(rejeitado);
    autorizado.Tipo = rfAutorizado;
    autorizado.CStat = 150;
    autorizado.Protocolo = QStringLiteral("135260000000001");
    EXPECT_EQ(ClassificarConsultaRegularizacao(rejeitado, autorizado, false), 1);
    TDocumentoFiscal impresso = desconhecido;
    impresso.ImpressaoOfflineEm = QDateTime::currentDateTime();
    // A recorded offline print blocks the result 3 that this document got above with the same
    // arguments.
    EXPECT_EQ(ClassificarConsultaRegularizacao(impresso, NaoLocalizado(impresso), true), 0);
}

TEST(RecuperacaoNFCe, Encaminhamento) {
    // The document's key starts with 35 whatever state is passed, so the differing SC and RJ
    // results come from the context's UF. The history counts as verified by default, so that it
    // does not hide the rule under test.
    const auto contexto = [](const char* uf, const char* acao, TTipoRetornoFiscal tipo, int cstat) {
        TContextoRecuperacaoNFCe c;
        c.UF = QString::fromLatin1(uf);
        c.Acao = QString::fromLatin1(acao);
        c.Documento = Documento("TRANSMITINDO");
        c.Retorno.Tipo = tipo;
        c.Retorno.CStat = cstat;
        c.HistoricoVerificado = true;
        return c;
    };
    // Status 108 on a send leads to contingency in SC but to a query in RJ, which has no recovery
    // rules. Statuses 204 and 0 lead to a query even in SC, and the same 108 under REASSINAR asks
    // for intervention.
    const struct {
        TContextoRecuperacaoNFCe Contexto;
        TEncaminhamentoFiscal Esperado;
    } casos[] = {
        {contexto("SC", "ENVIAR", rfAutorizado, 100), efImprimir},
        {contexto("SC", "ENVIAR", rfRejeitado, 301), efIntervencao},
        {contexto("SC", "ENVIAR", rfDesconhecido, 108), efPrepararContingencia},
        {contexto("RJ", "ENVIAR", rfDesconhecido, 108), efConsultar},
        {contexto("SC", "ENVIAR", rfDesconhecido, 204), efConsultar},
        {contexto("SC", "ENVIAR", rfDesconhecido, 0), efConsultar},
        {contexto("SC", "ENVIAR", rfNaoEnviado, 0), efRetornarItens},
        {contexto("SC", "REASSINAR", rfDesconhecido, 108), efIntervencao},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecidirEncaminhamentoFiscal(c.Contexto), c.Esperado);

    TContextoRecuperacaoNFCe consulta = contexto("SC", "CONSULTAR", rfDesconhecido, 0);
    consulta.Retorno.FalhaComunicacao = true;
    EXPECT_EQ(DecidirEncaminhamentoFiscal(consulta), efPrepararContingencia);
    // A failed query allows contingency just while the history is verified and shows no duplicity.
    // The flag is set back to true afterwards so that the next check fails on duplicity alone.
    consulta.HistoricoVerificado = false;
    EXPECT_EQ(DecidirEncaminhamentoFiscal(consulta), efConsultar);
    consulta.HistoricoVerificado = true;
    consulta.DuplicidadeConhecida = true;
    EXPECT_EQ(DecidirEncaminhamentoFiscal(consulta), efConsultar);
    TContextoRecuperacaoNFCe offline = contexto("SC", "ENVIAR", rfDesconhecido, 108);
    // A document already issued with type 9 is queried, not replaced by another offline one.
    offline.Documento.TipoEmissao = 9;
    EXPECT_EQ(DecidirEncaminhamentoFiscal(offline), efConsultar);
    TContextoRecuperacaoNFCe configuracao = contexto("SC", "ENVIAR", rfDesconhecido, 0);
    // 12175 is in the configuration class tested above; without it this context would be sent to a
    // query.
    configuracao.Retorno.CodigoInterno = 12175;
    EXPECT_EQ(DecidirEncaminhamentoFiscal(configuracao), efIntervencao);
    // A query proving the authority never received the open send: the sale
    // goes offline where the state's rules are known, never for a document
    // whose send failed locally on an expired certificate, already printed
    // offline, or whose duplicity history is unknown or shows one.
    const auto naoRecebido = [&](const char* uf, const char* estado) {
        // The document must be set before the return, because NaoLocalizado copies its key. That
        // assignment also replaces the type and status passed to contexto.
        TContextoRecuperacaoNFCe c = contexto(uf, "CONSULTAR", rfNaoLocalizado, 217);
        c.Documento = Documento(estado);
        c.Retorno = NaoLocalizado(c.Documento);
        return c;
    };
    EXPECT_EQ(DecidirEncaminhamentoFiscal(naoRecebido("SP", "DESCONHECIDO")), efPrepararContingencia);
    EXPECT_EQ(DecidirEncaminhamentoFiscal(naoRecebido("SP", "TRANSMITINDO")), efPrepararContingencia);
    // Proof and routing are separate: the send counts as not received in RJ as well, but the
    // missing state rules still turn the route into a query.
    EXPECT_TRUE(EnvioNaoRecebido(naoRecebido("RJ", "DESCONHECIDO")));
    EXPECT_EQ(DecidirEncaminhamentoFiscal(naoRecebido("RJ", "DESCONHECIDO")), efConsultar);
    // The last two changes attack the proof itself: an identity from another environment, and a
    // 217 that came under a send instead of a query.
    const std::function<void(TContextoRecuperacaoNFCe&)> semContingencia[] = {
        [](TContextoRecuperacaoNFCe& c) { c.Documento.EnvioComCertificadoVencido = true; },
        [](TContextoRecuperacaoNFCe& c) { c.Documento.ImpressaoOfflineEm = QDateTime::currentDateTime(); },
        [](TContextoRecuperacaoNFCe& c) { c.HistoricoVerificado = false; },
        [](TContextoRecuperacaoNFCe& c) { c.DuplicidadeConhecida = true; },
        [](TContextoRecuperacaoNFCe& c) { c.Retorno.IdentidadeConsulta.Ambiente = QStringLiteral("1"); },
        [](TContextoRecuperacaoNFCe& c) { c.Acao = QStringLiteral("ENVIAR"); },
    };
    for (const auto& mudar : semContingencia) {
        TContextoRecuperacaoNFCe c = naoRecebido("SP", "DESCONHECIDO");
        mudar(c);
        EXPECT_EQ(DecidirEncaminhamentoFiscal(c), efConsultar);
    }
    // Without the XML this context returns the items, as in the table above. A "not sent" result
    // that nevertheless carries a response contradicts itself, so a person has to decide.
    TContextoRecuperacaoNFCe naoEnviadoComRetorno = contexto("SC", "ENVIAR", rfNaoEnviado, 0);
    naoEnviadoComRetorno.Retorno.XML = QStringLiteral("<x/>");
    EXPECT_EQ(DecidirEncaminhamentoFiscal(naoEnviadoComRetorno), efIntervencao);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
