/*
 * Signs event envelopes, checks the signature of stored ones, and sends or queries events through
 * one shared component. Signing yields a finished text that later goes out unchanged, so nothing
 * may rewrite the envelope after it is signed. The send and the query both pass raw answers to an
 * interpreter supplied by the caller, and LerRetornoEvento does the common reading: the outcome
 * stays undecided unless exactly one result matches the request. The component's event list, query
 * service and settings are shared state, which is why a failed signing clears the list and the
 * query puts its extraction setting back.
 */
#include "nfce/regularization/kac/EventoPersistido.h"

#include "nfce/document/TextoXml.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/internal/Regularizacao.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

// The elements named anywhere below the node.
void Procurar(const Xml::TKacXmlNode& no, const QString& nome, std::vector<Xml::TKacXmlNode>& achados) {
    // The starting node itself is not tested, and the search does not go below a match, so an
    // element nested inside another of the same name is not counted.
    for (const Xml::TKacXmlNode& f : no.Childrens()) {
        if (f.LocalName() == nome)
            achados.push_back(f);
        else
            Procurar(f, nome, achados);
    }
}

// An XML declaration is legal only at the start of a document, so it must go before the signed
// text is inserted in the middle of the envelope. The 2 skips the closing mark of the declaration.
QByteArray SemDeclaracao(QByteArray xml) {
    if (xml.startsWith("<?xml"))
        xml = xml.mid(xml.indexOf("?>") + 2);
    return xml;
}

} // namespace

QString ArquivoSchemaEnvelopeEvento(TKacNFe& nfe) { return nfe.GerarNomeArqSchema(LayNFeEvento, 1.00); }

QString ArquivoSchemaDetalheEvento(TKacNFe& nfe, TSchemaNFe detalhe) {
    return nfe.GerarNomeArqSchemaEvento(detalhe, 1.00);
}

QString AssinarEnvelopeEvento(TKacNFe& nfe, const QString& envelope, TSchemaNFe detalhe) {
    try {
        Xml::TKacXmlDocument documento;
        documento.LoadFromXml(envelope);
        std::vector<Xml::TKacXmlNode> eventos;
        Procurar(documento.Root(), QStringLiteral("evento"), eventos);
        // One signature covers one event. With none or several, the text replacement below would
        // have no single span to replace.
        if (eventos.size() != 1)
            throw EPreparacaoNFCe(QStringLiteral("Assinatura exige envelope com um unico evento"));
        const QByteArray assinado = SemDeclaracao(nfe.SSL().Assinar(
            eventos.front().OuterXmlAutonomo().toUtf8(), QStringLiteral("evento"), QStringLiteral("infEvento")));
        if (!assinado.contains("<evento"))
            throw EPreparacaoNFCe(QStringLiteral("Assinatura nao retornou o evento"));
        // The replacement works on text, not on nodes, so everything around the event stays
        // exactly as given. The envEvento tags do not match these searches, since their names do
        // not begin with evento.
        const qsizetype inicio = envelope.indexOf(QStringLiteral("<evento"));
        const qsizetype fim = envelope.lastIndexOf(QStringLiteral("</evento>"));
        if (inicio < 0 || fim < inicio)
            throw EPreparacaoNFCe(QStringLiteral("Assinatura nao retornou o evento"));
        // The tail starts after the closing tag, which has 9 characters: with fim at 900, copying
        // resumes at 909.
        const QString resultado = envelope.left(inicio) + QString::fromUtf8(assinado) +
                                  envelope.mid(fim + int(QStringLiteral("</evento>").size()));
        // The envelope read once: validated, then its detail taken from it.
        QString erro;
        Xml::TKacXmlDocument final;
        final.LoadFromXml(resultado.toUtf8());
        if (!nfe.SSL().ValidarDocumento(final, ArquivoSchemaEnvelopeEvento(nfe), erro))
            throw EPreparacaoNFCe(erro);
        // The detail has a schema of its own, chosen by the caller, so it is validated as a
        // standalone document after the envelope has passed.
        std::vector<Xml::TKacXmlNode> detalhes;
        Procurar(final.Root(), QStringLiteral("detEvento"), detalhes);
        if (detalhes.size() != 1 ||
            !nfe.SSL().Validar(detalhes.front().OuterXmlAutonomo().toUtf8(), ArquivoSchemaDetalheEvento(nfe, detalhe),
                               erro))
            throw EPreparacaoNFCe(erro.isEmpty() ? QStringLiteral("Detalhe do evento ausente") : erro);
        return resultado;
    } catch (const std::exception& e) {
        // The list is cleared for failures of either kind, so no event that failed to be signed
        // stays behind in the component. An EPreparacaoNFCe is rethrown as it is and other
        // exceptions are converted, which leaves callers a single type to handle.
        nfe.EventoNFe().Evento.Clear();
        if (dynamic_cast<const EPreparacaoNFCe*>(&e))
            throw;
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

void ConferirAssinaturaEvento(TKacNFe& nfe, const QString& envelope) {
    Xml::TKacXmlDocument documento;
    documento.LoadFromXml(envelope);
    std::vector<Xml::TKacXmlNode> digest, valor;
    Procurar(documento.Root(), QStringLiteral("DigestValue"), digest);
    Procurar(documento.Root(), QStringLiteral("SignatureValue"), valor);
    // Looking for a non-blank digest and value first gives an unsigned envelope its own message.
    // The cryptographic proof comes after, in VerificarAssinatura.
    if (digest.empty() || valor.empty() || digest.front().Content().trimmed().isEmpty() ||
        valor.front().Content().trimmed().isEmpty())
        throw EPreparacaoNFCe(QStringLiteral("Evento preparado sem assinatura"));
    std::vector<Xml::TKacXmlNode> eventos;
    Procurar(documento.Root(), QStringLiteral("evento"), eventos);
    QString erro;
    if (eventos.size() != 1 || !nfe.SSL().VerificarAssinatura(eventos.front().OuterXmlAutonomo().toUtf8(), erro,
                                                              QStringLiteral("infEvento")))
        throw EPreparacaoNFCe(erro.isEmpty() ? QStringLiteral("Evento preparado sem assinatura") : erro);
}

TEnvEventoPersistido::TEnvEventoPersistido(TKacNFe& nfe, QString xml)
    : TNFeEnvEvento(nfe, nfe.EventoNFe()), FXML(std::move(xml)) {}

void TEnvEventoPersistido::DefinirDadosMsg() {
    if (FXML.trimmed().isEmpty())
        throw EPreparacaoNFCe(QStringLiteral("XML do evento nao preparado"));
    DadosMsg = FXML.toUtf8();
}

void CopiarResultadoEvento(const TRetInfEvento& e, int tipoEvento, TRetornoCancelamentoSubstituicao& r) {
    r.Chave = e.chNFe;
    r.TipoEvento = tipoEvento;
    r.Sequencia = e.nSeqEvento;
    r.Ambiente = e.tpAmb == taProducao ? 1 : 2;
    r.CStat = e.cStat;
    r.Protocolo = e.nProt;
    r.RegistradoEm = e.dhRegEvento;
    r.Mensagem = e.xMotivo;
    // The status alone does not confirm: 135 with a 15-digit protocol but no valid registration
    // time falls through both tests, as 135 is below 200, and ends as rcDesconhecido. 573 is kept
    // out of the rejections for the same reason, since a duplicate does not show that the event
    // failed.
    if ((e.cStat == 135 || e.cStat == 155) && (e.nProt.size() == 15 || e.nProt.size() == 17) &&
        EhSomenteDigitos(e.nProt) && e.dhRegEvento.isValid())
        r.Tipo = rcConfirmado;
    else if (e.cStat >= 200 && e.cStat != 573)
        r.Tipo = rcRejeitado;
    else
        r.Tipo = rcDesconhecido;
}

TRetornoCancelamentoSubstituicao LerRetornoEvento(const QString& xml, bool consulta, const TEventoEsperado& esperado) {
    TRetornoCancelamentoSubstituicao r;
    r.XML = xml;
    if (xml.trimmed().isEmpty())
        return r;
    try {
        TRetEventoNFe ret;
        ret.XmlRetorno = xml;
        if (!ret.LerXml())
            return r;
        // For a transmission, the batch status and reason are stored first and remain if no event
        // result matches. For a query, an empty correlation function counts as a refusal.
        if (!consulta) {
            if (ret.cStat != 128)
                return r;
            r.CStat = ret.cStat;
            r.Mensagem = ret.xMotivo;
        } else if (!esperado.ConsultaCorrelacionada || !esperado.ConsultaCorrelacionada(ret.InfEvento)) {
            return r;
        }
        int encontrados = 0;
        for (const TRetInfEvento& e : ret.retEvento) {
            if (e.chNFe != esperado.Chave || e.tpEvento != esperado.Tipo || e.nSeqEvento != esperado.Sequencia ||
                (e.tpAmb == taProducao ? 1 : 2) != esperado.Ambiente)
                continue;
            ++encontrados;
            CopiarResultadoEvento(e, esperado.TipoEvento, r);
        }
        // Two matching results leave the second one's fields in the answer, but the type is set
        // back to undecided, so neither can confirm or reject.
        if (encontrados != 1)
            r.Tipo = rcDesconhecido;
    } catch (...) {
        r.Tipo = rcDesconhecido;
    }
    return r;
}

void LimparEventosComponente(TKacNFe& nfe) {
    nfe.EventoNFe().Evento.Clear();
    nfe.EventoNFe().XmlEnvio.clear();
}

TRetornoCancelamentoSubstituicao EnviarEventoPersistido(TKacNFe& nfe, const QString& xml,
                                                        const TInterpretarEvento& interpretar) {
    TEnvEventoPersistido envio(nfe, xml);
    envio.idLote = 1;
    QString falha;
    try {
        (void)envio.Executar();
    } catch (const std::exception& e) {
        falha = TextoFalha(e);
    }
    // The answer is read even when the send raised, because RetWS may already hold it. A
    // confirmation found there outweighs the failure text.
    TRetornoCancelamentoSubstituicao r = interpretar(QString::fromUtf8(envio.RetWS), false);
    if (!falha.isEmpty() && r.Tipo != rcConfirmado)
        r.Mensagem = falha;
    return r;
}

TConsultaEventos ConsultarEventosDaChave(TKacNFe& nfe, const QString& chave, const TInterpretarEvento& interpretar) {
    TConsultaEventos c;
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    consulta.Clear();
    // The flag belongs to the shared query service. It is saved here and restored after the catch,
    // so a failed query does not leave extraction switched on for later users.
    const bool extrair = consulta.ExtrairEventos;
    consulta.ExtrairEventos = true;
    nfe.NotasFiscais().Clear();
    QString falha;
    try {
        consulta.SetNFeChave(chave);
        (void)consulta.Executar();
    } catch (const std::exception& e) {
        falha = TextoFalha(e);
    }
    consulta.ExtrairEventos = extrair;
    c.Resposta.XML = QString::fromUtf8(consulta.RetWS);
    c.Resposta.CStat = consulta.cStat;
    c.Resposta.Mensagem = falha.isEmpty() ? consulta.XMotivo : falha;
    for (const TRetEventoNFe& ev : consulta.procEventoNFe()) {
        // Each processed event is judged on its own XML. Rejected and undecided ones are dropped,
        // so an empty list means only that no confirmation was read; Resposta tells how the query
        // itself went.
        TRetornoCancelamentoSubstituicao e = interpretar(ev.XmlRetorno, true);
        if (e.Tipo == rcConfirmado)
            c.Confirmados.append(std::move(e));
    }
    return c;
}

} // namespace Kestro::PDV::Fiscal
