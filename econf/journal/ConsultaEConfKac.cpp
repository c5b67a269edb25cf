/*
 * Asks the authority for the situation of a receipt and decides whether the answer proves that the
 * reserved event was registered. Consultar returns raw text; Interpretar later rebuilds the event
 * found in that text and compares it with the preserved request, and any doubt ends as unknown.
 * The component is shared with other work, so each gateway method first takes a guard that saves
 * its note, event and query settings and restores them on exit. The reader used alone takes no
 * guard and leaves the event list cleared.
 */
#include "econf/journal/ConsultaEConfKac.h"

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/journal/EnvelopeConsultaEventoKac.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "foundation/core/Excecao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Fiscal {

namespace {

TKacNFe* Exigir(TKacNFe* nfe) {
    if (nfe == nullptr) throw EArgumentNilException(QStringLiteral("Componente"));
    return nfe;
}

// Only these two outcomes count as proof; ComprovarEventoConsultaEConf turns the others into
// unknown.
bool Registrado(TTipoRetornoEConf t) {
    return t == TTipoRetornoEConf::reRegistradoVinculado || t == TTipoRetornoEConf::reRegistradoSemVinculo;
}

} // namespace

TLeitorConsultaEConfKac::TLeitorConsultaEConfKac(TKacNFe* componente) : FComponente(Exigir(componente)) {}

TRetornoEConf ComprovarEventoConsultaEConf(TKacNFe& componente, const QString& xmlPreservado,
                                           const QString& hashPreservado, const QString& resposta,
                                           const TEventoConsultadoEConf& evento,
                                           const TConferenciaConsultaEConf& conferencia) {
    TRetornoEConf r;
    // The message for an answer that proves nothing; it stands for the early return and is copied
    // again when the event found is not a registration.
    r.Mensagem = evento.SemProva;
    const QString maiusculo = resposta.toUpper();
    try {
        // The preserved text is hashed again first: if it no longer matches its stored hash, there
        // is nothing reliable to compare the answer with.
        if (xmlPreservado.isEmpty() || HashTextoEConf(xmlPreservado) != hashPreservado ||
            resposta.trimmed().isEmpty() || maiusculo.contains(QStringLiteral("<!DOCTYPE")) ||
            maiusculo.contains(QStringLiteral("<!ENTITY"))) {
            // This return skips the common ending below, so it repeats the clearing and keeps the
            // raw answer itself.
            LimparEventosComponente(componente);
            r.XML = resposta;
            return r;
        }
        // Preparar validates the preserved envelope and gives the expected organ code, so a bad
        // origin fails before the answer is parsed.
        const int orgao = conferencia.Preparar();
        const Xml::TKacXmlDocument documento =
            LerRetornoConsultaSituacao(&componente, resposta, evento.Chave, orgao, evento.Ambiente);
        const Xml::TKacXmlNode processado = LocalizarEventoProcessado(
            documento, evento.Chave, QString::number(evento.TipoEvento), evento.TipoCancelamento, evento.Sequencia);
        // The event the authority holds must be a valid signed event of this very request.
        conferencia.ValidarEnvelope(ReconstruirEventoProcessado(&componente, processado, evento.Esquema));
        // The detail is built apart from r and copied only after Conferir accepts it, so an
        // exception leaves none of its fields in the result.
        TRetornoEConf d = TLeitorRetornoEConfKac::InterpretarDetalhe(evento.Chave, evento.Ambiente, evento.Sequencia,
                                                                     evento.TipoEvento, orgao,
                                                                     processado.FindAnyNs(QStringLiteral("retEvento")));
        // A rejection found in the answer is not reported as one: its type and message are
        // replaced while the other fields, such as CStat, stay.
        if (!Registrado(d.Tipo)) {
            d.Tipo = TTipoRetornoEConf::reDesconhecido;
            d.Mensagem = r.Mensagem;
        }
        d.XML = resposta;
        conferencia.Conferir(d);
        r = d;
    } catch (const std::exception& e) {
        r.Tipo = TTipoRetornoEConf::reDesconhecido;
        r.Mensagem = evento.PrefixoFalha + MensagemExcecao(e);
    }
    r.XML = resposta;
    LimparEventosComponente(componente);
    return r;
}

void ExigirConsultaForaDeSVC(TKacNFe& componente, const QString& emSVC) {
    const NFe::TKacTipoEmissao forma = componente.Configuracoes().Geral().FormaEmissao;
    if (forma == NFe::teSVCAN || forma == NFe::teSVCRS) throw EPreparacaoNFCe(emSVC);
}

TRespostaBrutaEConf ExecutarConsultaSituacaoEConf(TKacNFe& nfe, const TFabricaConsultaEConf& fabrica,
                                                  const QString& chave, const QString& naoCriado) {
    // The component's notes are dropped here, so a caller that needs them must hold a
    // TGuardaConsultaEConfKac, as Consultar does.
    nfe.NotasFiscais().Clear();
    std::unique_ptr<TNFeConsulta> servico =
        fabrica ? fabrica(nfe) : std::make_unique<TNFeConsulta>(nfe, nfe.NotasFiscais());
    // Thrown outside the try below: a service that was not created is an error for the caller,
    // while a failing call becomes text in Erro.
    if (!servico) throw EPreparacaoNFCe(naoCriado);
    // The service leaves the events alone; they are read afterwards from the raw answer by
    // ComprovarEventoConsultaEConf.
    servico->ExtrairEventos = false;
    TRespostaBrutaEConf r;
    try {
        servico->SetNFeChave(chave);
        (void)servico->Executar();
    } catch (const std::exception& e) {
        r.Erro = TextoFalhaEConf(e);
    }
    // Reached after a failed call too, so an answer that arrived before the failure is kept beside
    // Erro. If RetWS is blank, RetornoWS is taken instead.
    r.XML = TextoRespostaEConf(servico->RetWS.trimmed().isEmpty() ? servico->RetornoWS : servico->RetWS);
    return r;
}

TGuardaConsultaEConfKac::~TGuardaConsultaEConfKac() {
    // An exception leaving a destructor would end the program, so a failed restore is dropped
    // here.
    try {
        FEstado.Restaurar(FComponente);
    } catch (...) {}
}

TRetornoEConf TLeitorConsultaEConfKac::Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) {
    const TPedidoEConf& p = preparado.Pedido;
    TValidadorXMLEConfKac validador(FComponente);
    TEventoConsultadoEConf evento;
    evento.Chave = p.Chave;
    evento.Ambiente = p.Ambiente;
    evento.Sequencia = p.Sequencia;
    evento.TipoEvento = 110750;
    evento.TipoCancelamento = QStringLiteral("110751");
    evento.Esquema = QStringLiteral("procEventoEConf_v1.00.xsd");
    evento.SemProva = QStringLiteral("Consulta nao comprova registro do EConf reservado");
    evento.PrefixoFalha = QStringLiteral("Consulta nao comprova EConf: ");
    // The lambdas refer to locals and to preparado, which works because they are run before this
    // method returns. The first validates the preserved envelope, the second the one rebuilt from
    // the answer, both against the same request p.
    const TConferenciaConsultaEConf conferencia{
        [&] {
            validador.Validar(p, preparado.XML);
            return ResolverRotaEConf(FComponente, p).Orgao;
        },
        [&](const QString& envelope) { validador.Validar(p, envelope); },
        [&](const TRetornoEConf& retorno) { ConferirRetornoEConf(p, retorno); }};
    return ComprovarEventoConsultaEConf(*FComponente, preparado.XML, preparado.Hash, xml, evento, conferencia);
}

TEstadoConsultaEConfKac::TEstadoConsultaEConfKac(TKacNFe* componente) {
    TKacNFe& nfe = *Exigir(componente);
    TNFeConsulta& propria = nfe.WebServices().Consulta();
    FExtrairEventos = propria.ExtrairEventos;
    FChaveConsulta = propria.NFeChave();
    // One note and one event are saved: the XML to reload them from, plus the few fields needed to
    // make a bare replacement when the XML cannot be reloaded.
    FTemNota = nfe.NotasFiscais().Count() > 0;
    if (FTemNota) {
        NotaFiscal& n = nfe.NotasFiscais()[0];
        FXMLNota = n.XMLOriginal();
        FNumeroNota = n.NFe().Ide.nNF;
        FAmbienteNota = n.NFe().Ide.tpAmb;
    }
    FTemEvento = nfe.EventoNFe().Evento.Count() > 0;
    if (FTemEvento) FChaveEvento = nfe.EventoNFe().Evento[0].InfEvento.chNFe;
    FXMLEvento = nfe.EventoNFe().XmlEnvio;
}

void TEstadoConsultaEConfKac::Restaurar(TKacNFe* componente) {
    TKacNFe& nfe = *Exigir(componente);
    TNotasFiscais& notas = nfe.NotasFiscais();
    notas.Clear();
    if (FTemNota) {
        bool ok = false;
        try {
            // An empty XML skips the load, and a load counts only when it yields exactly one note.
            // With two, ok is false, the list is cleared again and a single note gets just the
            // saved number and environment.
            ok = !FXMLNota.isEmpty() && notas.LoadFromString(FXMLNota) && notas.Count() == 1;
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            notas.Clear();
            NotaFiscal& n = notas.Add();
            n.NFe().Ide.nNF = FNumeroNota;
            n.NFe().Ide.tpAmb = FAmbienteNota;
        }
    }
    NFe::TEventoNFe& eventos = nfe.EventoNFe();
    eventos.Evento.Clear();
    if (FTemEvento) {
        bool ok = false;
        try {
            // The key is compared as well, so an envelope text that belongs to a different event
            // is not restored in place of the saved one.
            ok = !FXMLEvento.isEmpty() && eventos.LerXMLFromString(FXMLEvento) && eventos.Evento.Count() == 1 &&
                 eventos.Evento[0].InfEvento.chNFe == FChaveEvento;
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            eventos.Evento.Clear();
            eventos.Evento.New().InfEvento.chNFe = FChaveEvento;
        }
    }
    // Set after the reload, so it ends with the saved text whatever the reading did to it.
    eventos.XmlEnvio = FXMLEvento;
    TNFeConsulta& propria = nfe.WebServices().Consulta();
    propria.ExtrairEventos = FExtrairEventos;
    if (!FChaveConsulta.isEmpty()) propria.SetNFeChave(FChaveConsulta);
}

TGatewayConsultaEConfKac::TGatewayConsultaEConfKac(TKacNFe* componente, TFabricaConsultaEConf fabrica)
    : FOrigem(Exigir(componente)), FFabrica(std::move(fabrica)) {}

void TGatewayConsultaEConfKac::Validar(const TPedidoEConf& pedido, const QString& xml) {
    TGuardaConsultaEConfKac guardado(FOrigem);
    ExigirConsultaForaDeSVC(*FOrigem, QStringLiteral("NFC-e nao utiliza consulta de EConf em SVC"));
    TValidadorXMLEConfKac(FOrigem).Validar(pedido, xml);
}

TRetornoEConf TGatewayConsultaEConfKac::Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) {
    TGuardaConsultaEConfKac guardado(FOrigem);
    return TLeitorConsultaEConfKac(FOrigem).Interpretar(preparado, xml);
}

TRespostaBrutaEConf TGatewayConsultaEConfKac::Consultar(const TConsultaEConf& c) {
    const TXMLPreparadoEConf& x = c.Tentativa.Preparado;
    // Ties the query to its attempt, the attempt to its request and the hash to the XML as it is
    // now. One mismatch stops the call before the guard is taken or the network used.
    if (c.ID.isEmpty() || c.Estado != u"INICIADA" || c.IniciadaEm <= 0 || c.IDTentativa != c.Tentativa.ID ||
        c.IDPedido != c.Tentativa.IDPedido || c.HashXML != x.Hash || c.HashXML != HashTextoEConf(x.XML))
        throw EPreparacaoNFCe(QStringLiteral("Consulta EConf sem inicio confirmado ou origem coerente"));
    TKacNFe& nfe = *FOrigem;
    TGuardaConsultaEConfKac guardado(FOrigem); // declared first: runs after the service is gone
    ExigirConsultaForaDeSVC(nfe, QStringLiteral("NFC-e nao utiliza consulta de EConf em SVC"));
    TValidadorXMLEConfKac(FOrigem).Validar(x.Pedido, x.XML);
    return ExecutarConsultaSituacaoEConf(nfe, FFabrica, x.Pedido.Chave,
                                         QStringLiteral("Servico de consulta EConf nao criado"));
}

} // namespace Kestro::PDV::Fiscal
