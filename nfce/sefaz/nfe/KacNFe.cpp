/*
 * Wires the NF-e component together and runs its operations: sending, querying, cancelling,
 * correcting and voiding documents, plus printing and mailing events. The component owns the
 * document collection, the event batch, the correction letters and the web services, and its
 * methods pass data between them. Cancelamento and EnviarCartaCorrecao fill the shared batch
 * EventoNFe and hand it to EnviarEvento, which completes it from the loaded documents and sends
 * it. Since the batch and the service objects are reused, their contents belong to the latest
 * operation. The remaining helpers choose schemas, service addresses and status classes.
 */
#include "nfce/sefaz/nfe/KacNFe.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/InutNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/document/DFeException.h"

#include <QBuffer>
#include <QDir>
#include <QThread>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

// Handed to the base constructor so that the settings object really is a TConfiguracoesNFe, which
// the static_cast in Configuracoes relies on.
std::unique_ptr<TConfiguracoes> CriarConfiguracoes(TKacDFe* dono) { return std::make_unique<TConfiguracoesNFe>(dono); }

} // namespace

TCartaCorrecao::TCartaCorrecao() : FCCe(std::make_unique<TEventoNFe>()) {}
// Defined here because the header only forward-declares TEventoNFe, and unique_ptr needs the
// complete type to delete it.
TCartaCorrecao::~TCartaCorrecao() = default;

// The base is constructed first, so the settings factory is already in place when the members are
// created with a reference to this component. The web services come last, after the objects their
// operations work on.
TKacNFe::TKacNFe() : TKacDFe(TComConfiguracoes{}, &CriarConfiguracoes) {
    Esperar = [](unsigned ms) { QThread::msleep(ms); };
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TinutDFe>(NameSpaceAtributoNFe(), QStringLiteral("NFe"), QStringLiteral("nNFIni"),
                                          QStringLiteral("nNFFin"));
    FWebServices = std::make_unique<TWebServices>(*this);
}

TKacNFe::~TKacNFe() {
    // The report is shared and may outlive the component, so its back link is cleared before
    // anything is destroyed. The members then go in reverse order of creation.
    if (FDANFE) FDANFE->SetKacNFe(nullptr);
    FWebServices.reset();
    FInutNFe.reset();
    FEventoNFe.reset();
    FCartaCorrecao.reset();
    FNotasFiscais.reset();
}

// A null report is accepted and just unlinks the present one. Setting the same report again
// returns early, which keeps its link from being cleared and set anew.
void TKacNFe::SetDANFE(std::shared_ptr<IDANFeReport> danfe) {
    if (danfe == FDANFE) return;
    if (FDANFE) FDANFE->SetKacNFe(nullptr);
    FDANFE = std::move(danfe);
    if (FDANFE) FDANFE->SetKacNFe(this);
}

void TKacNFe::SetStatus(TStatusKacNFe status) {
    if (status == FStatus) return;
    // Stored before the callback, so a handler that reads Status sees the new value.
    FStatus = status;
    if (OnStatusChange) OnStatusChange();
}

QString TKacNFe::GetNomeModeloDFe() const {
    // The cast is needed because Configuracoes is not const. A model other than NFC-e is named
    // NFe.
    return const_cast<TKacNFe*>(this)->Configuracoes().Geral().ModeloDF() == moNFCe ? QStringLiteral("NFCe")
                                                                                     : QStringLiteral("NFe");
}

QString TKacNFe::GetNameSpaceURI() const { return QString::fromLatin1(NamespaceNFe); }

QString TKacNFe::NomeServicoToNomeSchema(const QString& nomeServico) const {
    bool ok = false;
    const TLayOut l = ServicoToLayOut(ok, nomeServico);
    return ok ? SchemaNFeToStr(LayOutToSchema(l)) : QString();
}

// The state matters only for NFC-e in layout 3.10: cUF 13 gives false there, while model NF-e with
// the same version and state gives true. Layout 4.00 gives true for both.
bool TKacNFe::EhAutorizacao(TVersaoDF versao, TModeloDF modelo, int cUF) {
    if (modelo == moNFCe && versao == ve310) return cUF != 13;
    return versao == ve310 || versao == ve400;
}

bool TKacNFe::CstatConfirmada(int c) { return c == 100 || c == 120 || c == 150; }
bool TKacNFe::CstatProcessado(int c) { return CstatConfirmada(c); }
// Wider than the test in Cancelamento, which accepts only the event statuses 135 and 155.
bool TKacNFe::CstatCancelada(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }

// Recognises a message by the first marker found, in the order tested, so a text holding infNFe
// counts as a document whatever else it contains. Text with none of the markers also yields
// schNfe, and an infEvento of an unlisted or absent type yields schEnvCCe.
TSchemaNFe TKacNFe::IdentificaSchema(const QString& xml) {
    if (xml.contains(QStringLiteral("<infNFe"))) return schNfe;
    if (xml.contains(QStringLiteral("<infCanc"))) return schcancNFe;
    if (xml.contains(QStringLiteral("<infInut"))) return schInutNFe;
    if (!xml.contains(QStringLiteral("<infEvento"))) return schNfe;
    const qsizetype i = xml.indexOf(QStringLiteral("<tpEvento>"));
    const qsizetype f = xml.indexOf(QStringLiteral("</tpEvento>"));
    // The opening tag is 10 characters long. With i at 100 and f at 116 the code starts at 110 and
    // has 116 - 100 - 10 = 6 characters. Only the first tpEvento in the text is looked at.
    const QString tipo = i >= 0 && f > i ? xml.mid(i + 10, f - i - 10).trimmed() : QString();
    if (tipo == u"110111") return schEnvEventoCancNFe;
    if (tipo == u"210200" || tipo == u"210210" || tipo == u"210220" || tipo == u"210240") return schEnvConfRecebto;
    if (tipo == u"110140") return schEnvEPEC;
    return schEnvCCe;
}

QString TKacNFe::GerarNomeArqSchema(TLayOut layOut, double versaoServico) {
    const QString nome = SchemaNFeToStr(LayOutToSchema(layOut));
    if (nome.isEmpty()) return {};
    double v = versaoServico;
    QString arquivo;
    AchaArquivoSchema(nome, v, arquivo);
    return arquivo;
}

QString TKacNFe::GerarNomeArqSchemaEvento(TSchemaNFe schema, double versaoServico) {
    if (versaoServico <= 0) return {};
    QString base = SchemaEventoToStr(schema);
    // For this schema the file name also carries the document model, NFe or NFCe, as configured.
    if (schema == schEnvEPEC) base += GetNomeModeloDFe();
    const QDir pasta(Configuracoes().Arquivos().PathSchemas());
    const QString nome = base + QStringLiteral("_v") + VersaoSchemaToStr(versaoServico) + QStringLiteral(".xsd");
    if (!pasta.exists(nome)) {
        // A published package carries a file whose name has a stray blank
        // ("e112120_v1.00 .xsd"): the file of that name without blanks serves.
        for (const QString& arquivo : pasta.entryList({base + QStringLiteral("*.xsd")}, QDir::Files))
            if (QString(arquivo).remove(u' ') == nome) return pasta.filePath(arquivo);
    }
    // Reached when the exact file exists and also when no variant matched, so the returned path
    // may name a file that is not there.
    return pasta.filePath(nome);
}

// The version is purely an output on entry: the caller's value is replaced by the configured
// layout before the lookup receives it by reference.
void TKacNFe::LerServicoDeParams(TLayOut layOut, double& versao, QString& url, QString& servico, QString& soapAction) {
    TConfiguracoesNFe& c = Configuracoes();
    QString uf = c.WebServices().UF();
    // In these two emission forms the contingency service stands in for the state's own entry in
    // the table.
    if (c.Geral().FormaEmissao == teSVCAN) uf = QStringLiteral("SVC-AN");
    else if (c.Geral().FormaEmissao == teSVCRS) uf = QStringLiteral("SVC-RS");
    versao = VersaoDFToDbl(c.Geral().VersaoDF);
    url.clear();
    servico.clear();
    soapAction.clear();
    TKacDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente, LayOutToServico(layOut), versao, url,
                                servico, soapAction);
}

QString TKacNFe::LerVersaoDeParams(TLayOut layOut) {
    TConfiguracoesNFe& c = Configuracoes();
    const double v = TKacDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                                                LayOutToServico(layOut), VersaoDFToDbl(c.Geral().VersaoDF));
    return QString::number(v, 'f', 2);
}

bool TKacNFe::Enviar(const QString& lote, bool imprimir, bool sincrono, bool zipado) {
    // Cleared before the checks, so a call that throws early does not leave the previous batch's
    // answer to be read as this one's.
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    if (NotasFiscais().IsEmpty()) GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    if (NotasFiscais().Count() > 50)
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: %1")
                           .arg(NotasFiscais().Count()));
    // Signing comes first so that validation sees the signed documents, in the form they are sent.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();
    const bool resultado = WebServices().Envia(lote, sincrono, zipado);
    if (imprimir && FDANFE)
        for (auto& nota : NotasFiscais())
            if (nota->Confirmada()) nota->Imprimir();
    return resultado;
}

// A given key empties the collection and is queried alone; otherwise the loaded documents are
// queried one after the other. A negative answer does not end the loop, but an exception does.
bool TKacNFe::Consultar(const QString& chave, bool extrairEventos) {
    if (NotasFiscais().IsEmpty() && chave.trimmed().isEmpty())
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.ExtrairEventos = extrairEventos;
    if (!chave.trimmed().isEmpty()) {
        NotasFiscais().Clear();
        consulta.SetNFeChave(chave);
        return consulta.Executar();
    }
    // Every loaded document is asked about; the result says whether all of
    // them are authorised or cancelled.
    bool todas = true;
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        consulta.SetNFeChave(NotasFiscais()[i].NumID());
        if (!consulta.Executar()) todas = false;
    }
    return todas;
}

// Works through the documents one at a time, each with its own query and its own one-event batch.
// An exception at the third document therefore leaves the first two already sent, and a refused
// event only turns the result to false.
bool TKacNFe::Cancelamento(const QString& justificativa, qint64 lote) {
    if (NotasFiscais().IsEmpty()) GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));
    TConfiguracoesNFe& c = Configuracoes();
    bool todas = true;
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        NotaFiscal& nota = NotasFiscais()[i];
        TNFeConsulta& consulta = WebServices().Consulta();
        consulta.SetNFeChave(nota.NumID());
        // Without the query's protocol the event would go out with whatever
        // the query left: nothing is sent.
        if (!consulta.Executar()) GerarException(consulta.Msg);
        TEventoNFe& eventos = EventoNFe();
        // Emptied for each document so that the batch holds just this event, which is why index 0
        // is read after sending. At the end only the last document's event remains.
        eventos.Evento.Clear();
        TInfEvento& ev = eventos.Evento.New().InfEvento;
        ev.CNPJ = nota.NFe().Emit.CNPJCPF;
        bool numerico = false;
        // The access key starts with the two-digit state code: a key beginning with 35 gives 35. A
        // key that does not start with digits gives 0.
        const int orgao = consulta.NFeChave().left(2).toInt(&numerico);
        ev.SetcOrgao(numerico ? orgao : 0);
        ev.dhEvento = DataHoraAtualUF(c.WebServices().TimeZoneConf, c.WebServices().UF());
        ev.tpEvento = teCancelamento;
        ev.chNFe = consulta.NFeChave();
        ev.detEvento.nProt = consulta.Protocolo;
        ev.detEvento.xJust = justificativa;
        try {
            EnviarEvento(lote);
        } catch (const EKacDFeExceptionSemResposta&) {
            throw;
        } catch (const EKacDFeException&) {
            const QString motivo = WebServices().EnvEvento().xMotivo;
            // With no reason from the authority, the original exception is passed on with its own
            // message.
            if (motivo.isEmpty()) throw;
            GerarException(motivo);
        }
        const int cStat = eventos.Evento[0].RetInfEvento.cStat;
        if (cStat != 135 && cStat != 155) todas = false;
    }
    return todas;
}

// Completes the events in place, so the values filled in stay in EventoNFe after sending. The
// limits of 1 to 20 events are checked before anything is changed.
bool TKacNFe::EnviarEvento(qint64 idLote) {
    TEventoNFe& eventos = EventoNFe();
    if (eventos.Evento.IsEmpty()) GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    if (eventos.Evento.Count() > 20)
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: %1")
                           .arg(eventos.Evento.Count()));
    TNFeEnvEvento& servico = WebServices().EnvEvento();
    servico.idLote = idLote;
    for (int i = 0; i < eventos.Evento.Count(); ++i) {
        TInfEvento& ev = eventos.Evento[i].InfEvento;
        if (ev.nSeqEvento == 0) ev.nSeqEvento = 1;
        ev.tpAmb = Configuracoes().WebServices().Ambiente;
        // With no documents loaded there is nothing to complete from: the event keeps the caller's
        // key, CNPJ and protocol, and only sequence and environment are set.
        if (NotasFiscais().IsEmpty()) continue;
        const QString chave = RemoverPrefixoChave(ev.chNFe.trimmed());
        NotaFiscal* nota = nullptr;
        // An event without a key is taken to mean the first loaded document; one with a key must
        // match a loaded document or the call throws.
        if (chave.isEmpty()) nota = &NotasFiscais()[0];
        for (int k = 0; !nota && k < NotasFiscais().Count(); ++k)
            if (NotasFiscais()[k].NumID() == chave) nota = &NotasFiscais()[k];
        if (!nota) GerarException(QStringLiteral("Não existe NFe com a chave [%1] carregada").arg(chave));
        if (ev.CNPJ.trimmed().isEmpty()) ev.CNPJ = nota->NFe().Emit.CNPJCPF;
        // Must come before the protocol step, whose query uses ev.chNFe.
        if (chave.isEmpty()) ev.chNFe = nota->NumID();
        // For a cancellation the protocol is taken from the event, then from the loaded document,
        // and only when both are blank from a query.
        if ((ev.tpEvento == teCancelamento || ev.tpEvento == teCancSubst) && ev.detEvento.nProt.trimmed().isEmpty()) {
            ev.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (ev.detEvento.nProt.trimmed().isEmpty()) {
                TNFeConsulta& consulta = WebServices().Consulta();
                consulta.SetNFeChave(ev.chNFe);
                if (!consulta.Executar()) GerarException(consulta.Msg);
                ev.detEvento.nProt = consulta.Protocolo;
            }
        }
    }
    if (!servico.Executar()) GerarException(servico.Msg);
    return true;
}

// Rebuilds the event batch from the correction letters, discarding what it held; the letters
// themselves stay unchanged. An empty list of letters is caught by EnviarEvento.
bool TKacNFe::EnviarCartaCorrecao(qint64 idLote) {
    TEventoNFe& eventos = EventoNFe();
    TEventoNFe& cartas = CartaCorrecao().CCe();
    eventos.Evento.Clear();
    for (int i = 0; i < cartas.Evento.Count(); ++i) {
        const TInfEvento& de = cartas.Evento[i].InfEvento;
        TInfEvento& para = eventos.Evento.New().InfEvento;
        para.id = de.id;
        para.SetcOrgao(de.cOrgao());
        para.tpAmb = de.tpAmb;
        para.CNPJ = de.CNPJ;
        para.chNFe = de.chNFe;
        para.dhEvento = de.dhEvento;
        // The type is forced, whatever the letter says. The copied tpAmb, by contrast, is
        // overwritten by EnviarEvento with the configured environment.
        para.tpEvento = teCCe;
        para.nSeqEvento = de.nSeqEvento;
        para.versaoEvento = de.versaoEvento;
        para.detEvento.versao = de.detEvento.versao;
        para.detEvento.descEvento = de.detEvento.descEvento;
        para.detEvento.SetxCondUso(de.detEvento.xCondUso());
        para.detEvento.xCorrecao = de.detEvento.xCorrecao;
    }
    return EnviarEvento(idLote);
}

bool TKacNFe::Inutilizar(const QString& cnpj, const QString& justificativa, int ano, int serie, int numeroInicial,
                         int numeroFinal) {
    return WebServices().Inutiliza(cnpj, justificativa, ano, Configuracoes().Geral().ModeloDFCodigo(), serie,
                                   numeroInicial, numeroFinal);
}

namespace {
// Gives the print methods a report reference that is known to be non-null, raising when none is
// linked.
IDANFeReport& DANFeExigido(TKacNFe& comp) {
    if (!comp.DANFE()) comp.GerarException(QStringLiteral("Componente DANFE não associado."));
    return *comp.DANFE();
}
} // namespace

void TKacNFe::ImprimirEvento() { DANFeExigido(*this).ImprimirEVENTO(); }
void TKacNFe::ImprimirEventoPDF() { DANFeExigido(*this).ImprimirEVENTOPDF(); }
void TKacNFe::ImprimirInutilizacao() { DANFeExigido(*this).ImprimirINUTILIZACAO(); }
void TKacNFe::ImprimirInutilizacaoPDF() { DANFeExigido(*this).ImprimirINUTILIZACAOPDF(); }

bool TKacNFe::GravarStream(QIODevice& destino) {
    TEventoNFe& eventos = EventoNFe();
    // Existing request text is reused as it stands; changes made to the events after it was
    // generated appear only once XmlEnvio has been emptied.
    if (eventos.XmlEnvio.isEmpty()) eventos.GerarXml();
    // Writing from position 0 does not shorten a buffer: 5 bytes over an old 8 would leave the
    // last 3 behind.
    if (auto* b = qobject_cast<QBuffer*>(&destino)) b->buffer().clear();
    destino.seek(0);
    destino.write(eventos.XmlEnvio.toUtf8());
    return true;
}

void TKacNFe::EnviarEmailEvento(const QString& sPara, const QString& sAssunto, const QString& sMensagem,
                                const QStringList& sCC, const QStringList& anexos, const QStringList& sReplyTo) {
    QStringList arquivos = anexos;
    // Raises when no report is linked, so the mail is not sent and the DANFE pointer used next
    // cannot be null.
    ImprimirEventoPDF();
    if (const QString pdf = DANFE()->ArquivoPDF(); !pdf.isEmpty()) arquivos << pdf;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    GravarStream(xml);
    // Writing left the position at the end; without the rewind a reader would find nothing to
    // attach.
    xml.seek(0);
    const QString id = EventoNFe().Evento.IsEmpty() ? QString() : EventoNFe().Evento[0].InfEvento.id;
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, arquivos, &xml, RemoverPrefixoChave(id) + QStringLiteral("-procEventoNFe.xml"),
                sReplyTo);
}

} // namespace Kestro::PDV::Fiscal
