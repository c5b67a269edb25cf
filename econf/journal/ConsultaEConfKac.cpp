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

bool Registrado(TTipoRetornoEConf t) {
    return t == TTipoRetornoEConf::reRegistradoVinculado || t == TTipoRetornoEConf::reRegistradoSemVinculo;
}

void ExigirForaDeSVC(TKacNFe& nfe) {
    const NFe::TKacTipoEmissao forma = nfe.Configuracoes().Geral().FormaEmissao;
    if (forma == NFe::teSVCAN || forma == NFe::teSVCRS)
        throw EPreparacaoNFCe(QStringLiteral("NFC-e nao utiliza consulta de EConf em SVC"));
}

// Puts the component back as it was when the scope ends.
struct TEstadoGuardado {
    explicit TEstadoGuardado(TKacNFe* nfe) : Nfe(nfe), Estado(nfe) {}
    ~TEstadoGuardado() {
        try {
            Estado.Restaurar(Nfe);
        } catch (...) {}
    }
    TKacNFe* Nfe;
    TEstadoConsultaEConfKac Estado;
};

} // namespace

TLeitorConsultaEConfKac::TLeitorConsultaEConfKac(TKacNFe* componente) : FComponente(Exigir(componente)) {}

TRetornoEConf TLeitorConsultaEConfKac::Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) {
    TRetornoEConf r;
    r.Mensagem = QStringLiteral("Consulta nao comprova registro do EConf reservado");
    r.XML = xml;
    const QString maiusculo = xml.toUpper();
    try {
        if (preparado.XML.isEmpty() || HashTextoEConf(preparado.XML) != preparado.Hash || xml.trimmed().isEmpty() ||
            maiusculo.contains(QStringLiteral("<!DOCTYPE")) || maiusculo.contains(QStringLiteral("<!ENTITY"))) {
            LimparEventosComponente(*FComponente);
            return r;
        }
        const TPedidoEConf& p = preparado.Pedido;
        TValidadorXMLEConfKac validador(FComponente);
        validador.Validar(p, preparado.XML);
        const TRotaEConf rota = ResolverRotaEConf(FComponente, p);
        const Xml::TKacXmlDocument documento =
            LerRetornoConsultaSituacao(FComponente, xml, p.Chave, rota.Orgao, p.Ambiente);
        const Xml::TKacXmlNode processado = LocalizarEventoProcessado(documento, p.Chave, QStringLiteral("110750"),
                                                                      QStringLiteral("110751"), p.Sequencia);
        // The event the authority holds must be a valid signed event of this very request.
        validador.Validar(
            p, ReconstruirEventoProcessado(FComponente, processado, QStringLiteral("procEventoEConf_v1.00.xsd")));
        TRetornoEConf d = TLeitorRetornoEConfKac::InterpretarDetalhe(
            p, processado.FindAnyNs(QStringLiteral("retEvento")), rota.Orgao);
        if (!Registrado(d.Tipo)) {
            d.Tipo = TTipoRetornoEConf::reDesconhecido;
            d.Mensagem = r.Mensagem;
        }
        d.XML = xml;
        ConferirRetornoEConf(p, d);
        r = d;
    } catch (const std::exception& e) {
        r.Tipo = TTipoRetornoEConf::reDesconhecido;
        r.Mensagem = QStringLiteral("Consulta nao comprova EConf: ") + MensagemExcecao(e);
    }
    r.XML = xml;
    LimparEventosComponente(*FComponente);
    return r;
}

TEstadoConsultaEConfKac::TEstadoConsultaEConfKac(TKacNFe* componente) {
    TKacNFe& nfe = *Exigir(componente);
    TNFeConsulta& propria = nfe.WebServices().Consulta();
    FExtrairEventos = propria.ExtrairEventos;
    FChaveConsulta = propria.NFeChave();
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
    eventos.XmlEnvio = FXMLEvento;
    TNFeConsulta& propria = nfe.WebServices().Consulta();
    propria.ExtrairEventos = FExtrairEventos;
    if (!FChaveConsulta.isEmpty()) propria.SetNFeChave(FChaveConsulta);
}

TGatewayConsultaEConfKac::TGatewayConsultaEConfKac(TKacNFe* componente, TFabricaConsultaEConf fabrica)
    : FOrigem(Exigir(componente)), FFabrica(std::move(fabrica)) {}

void TGatewayConsultaEConfKac::Validar(const TPedidoEConf& pedido, const QString& xml) {
    TEstadoGuardado guardado(FOrigem);
    ExigirForaDeSVC(*FOrigem);
    TValidadorXMLEConfKac(FOrigem).Validar(pedido, xml);
}

TRetornoEConf TGatewayConsultaEConfKac::Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) {
    TEstadoGuardado guardado(FOrigem);
    return TLeitorConsultaEConfKac(FOrigem).Interpretar(preparado, xml);
}

TRespostaBrutaEConf TGatewayConsultaEConfKac::Consultar(const TConsultaEConf& c) {
    const TXMLPreparadoEConf& x = c.Tentativa.Preparado;
    if (c.ID.isEmpty() || c.Estado != u"INICIADA" || c.IniciadaEm <= 0 || c.IDTentativa != c.Tentativa.ID ||
        c.IDPedido != c.Tentativa.IDPedido || c.HashXML != x.Hash || c.HashXML != HashTextoEConf(x.XML))
        throw EPreparacaoNFCe(QStringLiteral("Consulta EConf sem inicio confirmado ou origem coerente"));
    TKacNFe& nfe = *FOrigem;
    TEstadoGuardado guardado(FOrigem); // declared first: runs after the service is gone
    ExigirForaDeSVC(nfe);
    TValidadorXMLEConfKac(FOrigem).Validar(x.Pedido, x.XML);
    nfe.NotasFiscais().Clear();
    std::unique_ptr<TNFeConsulta> servico =
        FFabrica ? FFabrica(nfe) : std::make_unique<TNFeConsulta>(nfe, nfe.NotasFiscais());
    if (!servico) throw EPreparacaoNFCe(QStringLiteral("Servico de consulta EConf nao criado"));
    servico->ExtrairEventos = false;
    TRespostaBrutaEConf r;
    try {
        servico->SetNFeChave(x.Pedido.Chave);
        (void)servico->Executar();
    } catch (const std::exception& e) {
        r.Erro = TextoFalhaEConf(e);
    }
    r.XML = TextoRespostaEConf(servico->RetWS.trimmed().isEmpty() ? servico->RetornoWS : servico->RetWS);
    return r;
}

} // namespace Kestro::PDV::Fiscal
