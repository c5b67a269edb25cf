#pragma once
// TEventoNFe: a batch of NF-e/NFC-e events and the writer of its request,
// the envEvento of the published event layout 1.00 (one evento per entry,
// its infEvento with the detail group of its type, tax-reform groups
// included, and the entry's Signature when it carries one), with the
// reading of an event document back into one more entry.
//
// GerarXml never raises for content: every field that breaks a size,
// occurrence or content rule is one line of ListaDeAlertas and the XML is
// written all the same (callers refuse a request with alerts). Accent
// removal is switched off only for the event that keeps its accents; the
// option comes back for the next event. Date-times are written in the zone
// of the state of cOrgao (or cOrgaoAutor) by TimeZoneConf: the same instant
// with that state's offset (a plain wall clock, marked UTC, keeps its clock).
// One batch belongs to one thread at a time.
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/Signature.h"
#include "nfce/sefaz/nfe/EventoNFe.h"

#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    QString XML; // the document the entry was read from
};

class TEventoNFe : public TKacXmlWriter {
public:
    qint64 idLote = 0;
    TColecao<TInfEventoCollectionItem> Evento;
    // Version of envEvento, evento and detEvento; also verEvento unless empty.
    QString Versao;
    QString XmlEnvio; // the text of the last GerarXml, without line breaks
    TTimeZoneConf TimeZoneConf;

    // Writes XmlEnvio; every entry gets its Id ("ID" + type + key + sequence).
    bool GerarXml() override;
    // The request's file name for the type; EKacNFeException "Obter nome do
    // arquivo de Evento não Implementado!" for the types without one.
    QString ObterNomeArquivo(TKacTipoEvento tpEvento) const;
    using TKacXmlWriter::ObterNomeArquivo;
    // Appends one entry read from the document (envEvento: its first event;
    // procEventoNFe: the event and its return; evento: the event and its
    // signature). Always appends; false when the text could not be read
    // (the entry keeps what was read). Raises nothing.
    bool LerXMLFromString(const QString& xml);
    bool LerXML(const QString& caminhoArquivo);

    // The longest descEvento the layout accepts for the type: 60, or the
    // length of the one text a tax-reform schema enumerates when longer.
    static int TamanhoMaximoDescEvento(TKacTipoEvento tipo);

protected:
    std::unique_ptr<TKacXmlWriterOptions> CreateOptions() override;

private:
    TKacXmlNode GerarInfEvento(TInfEventoCollectionItem& item);
    TKacXmlNode GerarDetEvento(const TInfEvento& ev);
    void GerarDetReforma(TKacXmlNode& det, const TInfEvento& ev);
    // Appends a field to the parent (skips a null node).
    void No(TKacXmlNode& pai, TKacTipoCampo tipo, const char* id, const char* tag, int min, int max, int ocorrencias,
            const TKacValor& valor, const QString& descricao = {});
    QString DataHoraUF(const QDateTime& dt, int cUF) const;
    void AlertaOcorrencias(const char* tag, int limite);
};

} // namespace Kestro::PDV::Fiscal::NFe
