// Documents, the attempt journal, releases and completion of the fiscal store.
#include "testsupport/fiscal/FixtureFiscal.h"

#include "nfce/queue/FilaFiscal.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::CNPJFiscalTeste;

// Drives the fiscal store through the life of a sale's document: reserve the pending row, create
// the document, save its key and XML, start an attempt, conclude it with a fabricated answer, then
// release or complete the row. Each step goes through FArmazenamento under a reservation, while
// FDados reads the tables directly, or forces a state that would otherwise need more steps.
// Refusals are compared by their exact text through Falha, so rewording a message in the store
// breaks these tests. Many queries have no where clause and count on the test's own sale being the
// only row.
class TentativasFiscais : public FixtureFiscal {
protected:
    // Builds an answer that is coherent for its type, so a test can spoil one field and know which
    // check refused it. The key is copied from the document passed in, so that document must have
    // been loaded after its XML was saved.
    TRetornoFiscal Retorno(const TDocumentoFiscal& d, TTipoRetornoFiscal tipo, int cstat) {
        TRetornoFiscal r;
        r.Tipo = tipo;
        r.CStat = cstat;
        r.Chave = d.Chave;
        r.Mensagem = QStringLiteral("Resposta %1").arg(cstat);
        // A request that never left has no answer, so its XML stays empty.
        if (tipo != rfNaoEnviado)
            r.XML = QStringLiteral("<ret/>");
        // Only an authorisation carries a protocol and a receipt time. The protocol is fixed
        // because later checks compare it as literal text.
        if (tipo == rfAutorizado) {
            r.Protocolo = QStringLiteral("135260000000001");
            r.RecebidoEm = QDateTime::currentDateTime();
        }
        return r;
    }
    TGatewayRoteiro FGateway;
};

TEST_F(TentativasFiscais, DiarioDeTentativas) {
    TPreparado p = Preparado(FGateway);
    const QString t = NovoIdentificadorFiscal();
    // The caller chooses the attempt's identifier, which lets a repeated call be recognised. True
    // means a new attempt was recorded.
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    EXPECT_EQ(EstadoDocumento(p.Documento.ID), QStringLiteral("TRANSMITINDO"));
    // The same attempt again is not a new one and counts nothing.
    EXPECT_FALSE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    // Two calls with one identifier leave the counter at 1.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select TENTATIVAS from TB_PDV_FISCAL_PENDENCIA")).ComoInteiro(), 1);
    // An identifier stays bound to its first action: started as a send, it cannot be reused for a
    // query.
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoConsultar); }),
              QStringLiteral("Tentativa ja pertence a outra operacao"));
    // The identifier is also taken here, yet the answer is about the type, so the action is
    // validated before the journal is compared.
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, QStringLiteral("X")); }),
              QStringLiteral("Tipo ou identidade da tentativa invalido"));

    const TRetornoFiscal desconhecido = Retorno(p.Documento, rfDesconhecido, 0);
    FArmazenamento->ConcluirTentativa(p.Reserva, t, desconhecido);
    // Only the message differs; type, status, key and XML stay equal, and that is enough to count
    // as the same evidence.
    TRetornoFiscal mesmaProva = desconhecido;
    mesmaProva.Mensagem = QStringLiteral("outra mensagem");
    FArmazenamento->ConcluirTentativa(p.Reserva, t, mesmaProva); // same evidence: accepted silently
    // A different type and status, 301 instead of 0, would rewrite a recorded outcome and is
    // refused.
    EXPECT_EQ(Falha([&] { FArmazenamento->ConcluirTentativa(p.Reserva, t, Retorno(p.Documento, rfRejeitado, 301)); }),
              QStringLiteral("Resultado de tentativa ja registrado"));
    // The first message stays: neither the repeated conclusion nor the refused one replaced
    // "Resposta 0".
    EXPECT_EQ(FDados->Valor(QStringLiteral("select MENSAGEM from TB_PDV_FISCAL_TENTATIVA")).ComoTexto(),
              QStringLiteral("Resposta 0"));
    EXPECT_EQ(EstadoDocumento(p.Documento.ID), QStringLiteral("DESCONHECIDO"));
    // An open outcome is only queried.
    EXPECT_EQ(Falha([&] {
                  (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(),
                                                         AcaoEnviar);
              }),
              QStringLiteral("Documento nao permite esta tentativa; consultar envio incerto"));
    // The query needs an identifier of its own. It stays open through the three refusals below,
    // which is why the same identifier can still be concluded with the authorisation afterwards.
    const QString consulta = NovoIdentificadorFiscal();
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, consulta, AcaoConsultar));
    // "Not sent" is accepted for a send, as NaoEnviadoVoltaAPreparadoSoParaEnvio shows, but it
    // cannot conclude a query.
    EXPECT_EQ(
        Falha([&] { FArmazenamento->ConcluirTentativa(p.Reserva, consulta, Retorno(p.Documento, rfNaoEnviado, 0)); }),
        QStringLiteral("Nao enviado exige prova local sem retorno fiscal"));
    TRetornoFiscal outraChave = Retorno(p.Documento, rfNaoLocalizado, 217);
    // Forty-four digits have the length of a real key, so the refusal comes from the comparison
    // with the document's key and not from the format.
    outraChave.Chave = QString(44, u'1');
    EXPECT_EQ(Falha([&] { FArmazenamento->ConcluirTentativa(p.Reserva, consulta, outraChave); }),
              QStringLiteral("Retorno pertence a outra chave"));
    TRetornoFiscal semProtocolo = Retorno(p.Documento, rfAutorizado, 100);
    // Everything else in the authorisation is valid; the missing protocol alone is enough to
    // refuse it.
    semProtocolo.Protocolo.clear();
    EXPECT_EQ(Falha([&] { FArmazenamento->ConcluirTentativa(p.Reserva, consulta, semProtocolo); }),
              QStringLiteral("Autorizacao sem identidade, XML ou protocolo coerentes"));
    FArmazenamento->ConcluirTentativa(p.Reserva, consulta, Retorno(p.Documento, rfAutorizado, 100));
    EXPECT_EQ(EstadoDocumento(p.Documento.ID), QStringLiteral("AUTORIZADO"));
    // A later not-found answer leaves the authorisation as it is.
    const QString tardia = NovoIdentificadorFiscal();
    // An authorised document may still be queried.
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, tardia, AcaoConsultar));
    FArmazenamento->ConcluirTentativa(p.Reserva, tardia, Retorno(p.Documento, rfNaoLocalizado, 217));
    // State and protocol are read together, so losing either one to the late 217 would show.
    EXPECT_EQ(
        FDados->Valor(QStringLiteral("select ESTADO || '/' || PROTOCOLO from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(),
        QStringLiteral("AUTORIZADO/135260000000001"));
    // The authorised DANFE waits for its print.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMPRESSAO"), QStringLiteral("TIPO = 'AUTORIZADA'")), 1);
    // Completion passes because the main document is authorised and no replaced original is left
    // open.
    FArmazenamento->ConcluirPendencia(p.Reserva);
    EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), QStringLiteral("CONCLUIDA"));
}

TEST_F(TentativasFiscais, NaoEnviadoVoltaAPreparadoSoParaEnvio) {
    TPreparado p = Preparado(FGateway);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    // Proof that nothing left the terminal takes the document back to PREPARADO. An unknown
    // outcome would leave it in DESCONHECIDO, where only queries are accepted.
    FArmazenamento->ConcluirTentativa(p.Reserva, t, Retorno(p.Documento, rfNaoEnviado, 0));
    EXPECT_EQ(EstadoDocumento(p.Documento.ID), QStringLiteral("PREPARADO"));
}

TEST_F(TentativasFiscais, ContingenciaSoTransmiteDepoisDaImpressaoConfirmada) {
    TPreparado p = Preparado(FGateway, 9);
    // Preparing an offline document already queues its contingency print, before any attempt
    // exists.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMPRESSAO"), QStringLiteral("TIPO = 'CONTINGENCIA'")), 1);
    EXPECT_EQ(Falha([&] {
                  (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(),
                                                         AcaoEnviar);
              }),
              QStringLiteral("Confirme a impressao da contingencia antes de transmitir"));
    // The print rule holds back sends only; a query passes without any confirmation.
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoConsultar));
    FArmazenamento->IniciarImpressaoOffline(p.Reserva, p.Documento.ID);
    // Starting the print is not confirming it, so the confirmation column is filled directly. The
    // send below then passes, even though the query started above was never concluded.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_CONF_EM = current_timestamp"));
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoEnviar));
    // The transmission deadline is the emission plus 24 hours.
    EXPECT_EQ(
        FDados
            ->Valor(QStringLiteral("select datediff(second from D.EMISSAO to P.PRAZO_TRANSMISSAO) from "
                                   "TB_PDV_FISCAL_PENDENCIA P join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID"))
            .ComoInteiro(),
        86400);
}

TEST_F(TentativasFiscais, LimiteDeConsultasAutomaticas) {
    TPreparado p = Preparado(FGateway);
    // The worker's name is changed both in the row and in the reservation, so the two still agree
    // when the store is called.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_POR = 'AUTOREG-1'"));
    p.Reserva.Trabalhador = QStringLiteral("AUTOREG-1");
    // Starting the queries is enough to use up the limit; none of these three is concluded.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoConsultar));
    EXPECT_EQ(Falha([&] {
                  (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(),
                                                         AcaoConsultar);
              }),
              QStringLiteral("Limite de tentativas automaticas atingido. Consulte a manutencao de NFC-e."));
    // An operator's query is not limited by it.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_POR = 'OP7-1'"));
    // Same row and same earlier queries: only the worker's name differs, and the query refused to
    // AUTOREG-1 is accepted for OP7-1.
    p.Reserva.Trabalhador = QStringLiteral("OP7-1");
    EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoConsultar));
}

TEST_F(TentativasFiscais, LiberarComPisoDeReconsultaEMarcador) {
    TPreparado p = Preparado(FGateway);
    const QString envio = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, envio, AcaoEnviar));
    // The uncertain send and the two queries after it set up the case for the minimum wait checked
    // below.
    FArmazenamento->ConcluirTentativa(p.Reserva, envio, Retorno(p.Documento, rfDesconhecido, 0));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(
            FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoConsultar));
    FArmazenamento->Liberar(p.Reserva, QStringLiteral("aguardando"), 30, false, false);
    // The caller asked for 30 seconds, but a document with an uncertain send and these queries
    // waits 120.
    EXPECT_EQ(FDados->SegundosAteProximaExecucao(p.Venda.Pendencia), 120);
    // Releasing ends the reservation, so the row is made due and reserved again before the next
    // release.
    FDados->TornarDevida(p.Venda.Pendencia);
    p.Reserva = Reservar(p.Venda);
    FArmazenamento->Liberar(p.Reserva, QStringLiteral("intervencao"), 30, true, false);
    // With the fourth argument true the row goes to intervention, and the 30 seconds are kept as
    // given, without the minimum.
    EXPECT_EQ(FDados->SegundosAteProximaExecucao(p.Venda.Pendencia), 30);
    // The row was left in intervention, so it is put back to AGUARDANDO before it is reserved
    // again.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO'"));
    FDados->TornarDevida(p.Venda.Pendencia);
    p.Reserva = Reservar(p.Venda);
    // The last argument adds the "[AUTOREG] " marker, 10 characters. With 995 of text that makes
    // 1005, so the stored error is cut to 1000: the marker stays whole and the text loses its last
    // 5 characters.
    FArmazenamento->Liberar(p.Reserva, QString(995, u'x'), 0, true, true);
    const QString erro = FDados->Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto();
    EXPECT_EQ(erro.size(), 1000);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("[AUTOREG] ")));
    // 86401 is one second more than a day. The interval is refused although the call above already
    // gave the reservation up.
    EXPECT_EQ(Falha([&] { FArmazenamento->Liberar(p.Reserva, QString(), 86401, false, false); }),
              QStringLiteral("Intervalo de reprocessamento invalido"));
}

TEST_F(TentativasFiscais, ConclusaoExigeOriginalRegularizada) {
    TPreparado p = Preparado(FGateway);
    const QString envio = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, envio, AcaoEnviar));
    FArmazenamento->ConcluirTentativa(p.Reserva, envio, Retorno(p.Documento, rfDesconhecido, 0));
    EXPECT_EQ(Falha([&] { FArmazenamento->ConcluirPendencia(p.Reserva); }),
              QStringLiteral("Documento principal ainda nao autorizado"));
    // An offline substitute of the open original, authorised.
    TNovoDocumentoFiscal substituta = Kestro::Teste::NovoDocumentoTeste(1, 9);
    // This link makes the new document a substitute; without it the store could not tie it to the
    // open original.
    substituta.IDOriginal = p.Documento.ID;
    const TDocumentoFiscal s = FArmazenamento->ObterOuCriarDocumento(p.Reserva, substituta);
    EXPECT_EQ(s.IDOriginal, p.Documento.ID);
    // From here on the substitute is the sale's main document, and completion looks at it first.
    EXPECT_EQ(FArmazenamento->DocumentoPrincipal(p.Reserva).ID, s.ID);
    const TXMLPreparadoFiscal x = FGateway.Preparar(s);
    FArmazenamento->GravarXMLPreparado(p.Reserva, s.ID, x.Chave, x.XML);
    // Both print columns are filled because an offline document may not be sent before its print
    // is confirmed.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = current_timestamp, "
                               "IMPRESSAO_OFFLINE_CONF_EM = current_timestamp where ID = :D"),
                {{"D", s.ID}});
    // The copy in s was read before the key was saved. The answer must carry the stored key, so
    // the document is loaded again.
    const TDocumentoFiscal preparada = FArmazenamento->CarregarDocumento(s.ID);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, s.ID, t, AcaoEnviar));
    FArmazenamento->ConcluirTentativa(p.Reserva, t, Retorno(preparada, rfAutorizado, 100));
    // The substitute is authorised, but the original is still DESCONHECIDO and may yet turn out to
    // exist at SEFAZ, so the row stays open.
    EXPECT_EQ(Falha([&] { FArmazenamento->ConcluirPendencia(p.Reserva); }),
              QStringLiteral("Existe documento original pendente de regularizacao"));
    // The replaced original may not be sent again.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'PREPARADO' where ID = :D"),
                {{"D", p.Documento.ID}});
    // PREPARADO would normally allow a send, so this refusal can only come from the document
    // having been replaced.
    EXPECT_EQ(Falha([&] {
                  (void)FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(),
                                                         AcaoEnviar);
              }),
              QStringLiteral("Documento substituido nao pode ser retransmitido; regularize a original"));
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REGULARIZADO' where ID = :D"),
                {{"D", p.Documento.ID}});
    // Nothing changed since the refused completion except the original's state, now REGULARIZADO.
    FArmazenamento->ConcluirPendencia(p.Reserva);
    EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), QStringLiteral("CONCLUIDA"));
}

TEST_F(TentativasFiscais, XMLPreparadoConfereAChave) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    const TReservaFiscal r = Reservar(v);
    const TDocumentoFiscal d = FArmazenamento->ObterOuCriarDocumento(r, Kestro::Teste::NovoDocumentoTeste());
    const TXMLPreparadoFiscal x = FGateway.Preparar(d);
    // The access key holds only the year and month of emission, so a whole month is moved. The
    // generator computes the check digit again, which leaves a well-formed key that belongs to
    // another emission.
    const QString outroMes =
        NFe::GerarChaveAcesso(35, d.CNPJ, d.Serie, d.Emissao.addMonths(-1), d.Numero, 1, d.CNF, 65);
    QString comLetra = x.Chave;
    // One letter in place of a digit keeps the length at 44, so the length check passes and the
    // digit check answers.
    comLetra[10] = u'A';
    const struct {
        QString Chave;
        const char* Mensagem;
    } recusas[] = {
        {outroMes, "Chave diverge da identidade reservada"},
        {NFe::GerarChaveAcesso(35, d.CNPJ, d.Serie, d.Emissao, d.Numero + 1, 1, d.CNF, 65),
         "Chave diverge da identidade reservada"},
        {x.Chave.left(43), "Chave ou XML preparado invalido"},
        {comLetra, "Chave deve conter somente digitos"},
    };
    for (const auto& c : recusas)
        EXPECT_EQ(Falha([&] { FArmazenamento->GravarXMLPreparado(r, d.ID, c.Chave, x.XML); }),
                  QString::fromLatin1(c.Mensagem));
    // None of the refused keys moved the document out of RESERVADO.
    EXPECT_EQ(EstadoDocumento(d.ID), QStringLiteral("RESERVADO"));
    FArmazenamento->GravarXMLPreparado(r, d.ID, x.Chave, x.XML);
    FArmazenamento->GravarXMLPreparado(r, d.ID, x.Chave, x.XML); // the same again changes nothing
    // A single trailing space makes it another XML, even with the same key. The saved text is
    // compared exactly.
    EXPECT_EQ(Falha([&] { FArmazenamento->GravarXMLPreparado(r, d.ID, x.Chave, x.XML + QStringLiteral(" ")); }),
              QStringLiteral("XML ja preparado ou com envio iniciado nao pode ser substituido"));
    EXPECT_EQ(FDados->Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO")).ComoTexto(), x.Chave);
}

TEST_F(TentativasFiscais, ProjecaoNoCupomMarcaReenvioARetaguarda) {
    Kestro::Teste::TOpcoesVendaFiscal comCupom;
    comCupom.Cupom = true;
    const TVendaFiscalTeste v = FDados->VendaConcluida(comCupom);
    const TReservaFiscal r = Reservar(v);
    const TDocumentoFiscal d = FArmazenamento->ObterOuCriarDocumento(r, Kestro::Teste::NovoDocumentoTeste());
    const TXMLPreparadoFiscal x = FGateway.Preparar(d);
    FArmazenamento->GravarXMLPreparado(r, d.ID, x.Chave, x.XML);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(r, d.ID, t, AcaoEnviar));
    // Both flags are set to 'S' first, so the "NN" expected below proves that the projection
    // cleared them and the coupon will go out again.
    FDados->Sql(QStringLiteral("update TB_CUPOM set ENVIADO = 'S', SINCRONIZADO = 'S'"));
    TRetornoFiscal aut = Retorno(FArmazenamento->CarregarDocumento(d.ID), rfAutorizado, 100);
    // 400 characters go in and the coupon keeps 300, as the length read back shows.
    aut.Mensagem = QString(400, u'm');
    FArmazenamento->ConcluirTentativa(r, t, aut);
    // A null in any of these columns would make the whole concatenation null, so this one
    // comparison also proves that each of them was filled.
    EXPECT_EQ(
        FDados
            ->Valor(QStringLiteral("select DFE_MODELO || '/' || DFE_SERIE || '/' || DFE_NUMERO || '/' || DFE_CHAVE "
                                   "|| '/' || DFE_STATUS || '/' || DFE_PROTOCOLO || '/' || DFE_NFCE_OFFLINE || '/' "
                                   "|| char_length(DFE_STATUS_MSG) || '/' || ENVIADO || SINCRONIZADO from TB_CUPOM"))
            .ComoTexto(),
        QStringLiteral("65/1/%1/%2/100/135260000000001/N/300/NN").arg(d.Numero).arg(x.Chave));
    EXPECT_FALSE(FDados->Valor(QStringLiteral("select DFE_DTHRPROTOCOLO from TB_CUPOM")).Nulo());
    // A sale linked to half a coupon cannot be projected.
    FDados->Sql(QStringLiteral("update TB_PDV_VENDA set LEGADO_ECF = null"));
    const TVendaFiscalTeste outra = FDados->VendaConcluida();
    // Only one field of the coupon link is filled. The store refuses this when the document is
    // created, before any key or XML exists.
    FDados->Sql(QStringLiteral("update TB_PDV_VENDA set LEGADO_EMISSAO = current_timestamp where ID = :V"),
                {{"V", outra.Venda}});
    const TReservaFiscal r2 = Reservar(outra);
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(r2, Kestro::Teste::NovoDocumentoTeste()); }),
              QStringLiteral("Vinculo do cupom incompleto"));
}

TEST_F(TentativasFiscais, Rejeicao180BloqueiaOEmitenteAteALiberacao) {
    TPreparado p = Preparado(FGateway);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    // Concluding the attempt with status 180 is what records the block; the test inserts nothing
    // for it.
    FArmazenamento->ConcluirTentativa(p.Reserva, t, Retorno(p.Documento, rfRejeitado, 180));
    const TBloqueioFiscal180 b = CarregarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2);
    EXPECT_EQ(b.Quantidade, 1);
    EXPECT_EQ(b.Chave, p.Documento.Chave);
    EXPECT_TRUE(
        b.Mensagem().startsWith(QStringLiteral("Vendas fiscais bloqueadas pela rejeicao 180 (regime tributario). "
                                               "Chave ") +
                                p.Documento.Chave));
    // The block belongs to one issuer in one environment: the same CNPJ in environment 1 has none,
    // and its message is empty.
    EXPECT_TRUE(CarregarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 1).Mensagem().isEmpty());
    // A release must name a supervisor; zero is refused.
    EXPECT_THROW(LiberarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2, b, 0, QStringLiteral("CH-1")),
                 EArgumentException);
    EXPECT_THROW(LiberarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2, b, 9, QString(121, u'c')), EArgumentException);
    // A second occurrence arrives after b was read, as if another terminal had been rejected
    // meanwhile.
    FDados->Sql(QStringLiteral("insert into TB_PDV_BLOQUEIO_NFCE_180 (CNPJ, AMBIENTE, CHAVE) values (:C, 2, 'X')"),
                {{"C", CNPJFiscalTeste}});
    // b still describes one occurrence while the table holds two, so the release is refused:
    // nobody clears a block they have not seen.
    EXPECT_EQ(Falha([&] { LiberarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2, b, 9, QStringLiteral(" CH-1 ")); }),
              QStringLiteral("O bloqueio fiscal mudou. Confira a ocorrencia antes de liberar."));
    LiberarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2, CarregarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2), 9,
                             QStringLiteral(" CH-1 "));
    EXPECT_EQ(CarregarBloqueioFiscal180(*FConexao, CNPJFiscalTeste, 2).Quantidade, 0);
    // Releasing keeps the rows and stamps both with the supervisor and the ticket, whose
    // surrounding spaces were trimmed.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_BLOQUEIO_NFCE_180"),
                             QStringLiteral("CHAMADO = 'CH-1' and SUPERVISOR = 9")),
              2);
}

TEST_F(TentativasFiscais, RetomadaLocalSoSemEnvio) {
    TPreparado p = Preparado(FGateway);
    FArmazenamento->Liberar(p.Reserva, QStringLiteral("intervencao"), 0, true, false);
    // The last argument identifies who resumes the work, and zero is refused with an exception
    // rather than with false.
    EXPECT_THROW(TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, p.Venda.Venda, p.Documento.ID, 0),
                 EArgumentException);
    EXPECT_TRUE(TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, p.Venda.Venda, p.Documento.ID, 3));
    EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), QStringLiteral("AGUARDANDO"));
    // The resumed row is due at once, so Reservar can take it again below.
    EXPECT_EQ(FDados->SegundosAteProximaExecucao(p.Venda.Pendencia), 0);
    // A document with a query is not local any more.
    p.Reserva = Reservar(p.Venda);
    // The query is only started, never concluded, and that already rules out a local resumption.
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, NovoIdentificadorFiscal(), AcaoConsultar));
    FArmazenamento->Liberar(p.Reserva, QStringLiteral("intervencao"), 0, true, false);
    // The refusal returns false and leaves the row in intervention.
    EXPECT_FALSE(TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, p.Venda.Venda, p.Documento.ID, 3));
    EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), QStringLiteral("INTERVENCAO"));
    // Without a document named, only a row that never got one comes back.
    EXPECT_FALSE(TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, p.Venda.Venda, QString(), 3));
    EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), QStringLiteral("INTERVENCAO"));
}

TEST_F(TentativasFiscais, DocumentoDaVendaEDuplicidade) {
    TPreparado p = Preparado(FGateway);
    EXPECT_EQ(TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(*FConexao, p.Venda.Venda),
              p.Documento.ID);
    // An unknown sale raises an error instead of returning an empty identifier.
    EXPECT_EQ(Falha([&] { (void)TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(*FConexao, "X"); }),
              QStringLiteral("Venda sem documento fiscal preparado"));
    EXPECT_FALSE(FArmazenamento->TemDuplicidade(p.Documento.ID));
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    // The outcome is still unknown, but status 204 reports a duplicate, and that is what turns
    // TemDuplicidade true.
    FArmazenamento->ConcluirTentativa(p.Reserva, t, Retorno(p.Documento, rfDesconhecido, 204));
    EXPECT_TRUE(FArmazenamento->TemDuplicidade(p.Documento.ID));
    TNovoDocumentoFiscal substituta = Kestro::Teste::NovoDocumentoTeste(1, 9);
    substituta.IDOriginal = p.Documento.ID;
    // After an unknown outcome with status 0 a substitute was accepted, as in
    // ConclusaoExigeOriginalRegularizada. With 204 the original must be dealt with instead.
    EXPECT_EQ(Falha([&] { (void)FArmazenamento->ObterOuCriarDocumento(p.Reserva, substituta); }),
              QStringLiteral("Rejeicao ou duplicidade exige tratamento da nota original, sem substituicao offline"));
}

TEST_F(TentativasFiscais, EnvioComCertificadoVencidoReconhecidoAoCarregar) {
    TPreparado p = Preparado(FGateway);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
    // Filled by hand because the message is what matters here; Retorno would write its own text
    // and add an XML.
    TRetornoFiscal r;
    r.Tipo = rfDesconhecido;
    r.Chave = p.Documento.Chave;
    r.Mensagem = QStringLiteral("EKacDFeException: Data de Validade do Certificado já expirou: 01/01/2026");
    FArmazenamento->ConcluirTentativa(p.Reserva, t, r);
    EXPECT_TRUE(FArmazenamento->CarregarDocumento(p.Documento.ID).EnvioComCertificadoVencido);
    // Only the journal's message changes and the flag turns false, so it is worked out from that
    // text on each load and not kept with the document.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set MENSAGEM = 'EKacDFeException: Connection refused'"));
    EXPECT_FALSE(FArmazenamento->CarregarDocumento(p.Documento.ID).EnvioComCertificadoVencido);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
