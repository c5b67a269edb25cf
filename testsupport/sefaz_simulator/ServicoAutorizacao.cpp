// Authorisation (NFeAutorizacao4) and the receipt query (NFeRetAutorizacao4).
#include "RegrasDocumento.h"
#include "SefazSimuladaInterno.h"

#include "nfce/document/ChaveAcesso.h"

#include <libxml/tree.h>

namespace Kestro::Teste::Simulador {

namespace {

// The synchronous batch with several documents also answers 452, so this text tells the other case
// apart: same code, a different reason.
const char* const kAssincronoUmaNFCe =
    "Rejeição: Solicitada resposta assíncrona para Lote com somente 1 (uma) NFC-e (indSinc=0)";

// The access key against the fields of ide and emit: cUF, AAMM of dhEmi,
// issuer, model, series, number, emission type, numeric code, check digit.
bool IdConfere(const QString& chave, xmlNode* ide, xmlNode* emitNo) {
    // The year and month are cut by position from the ISO text: 2026-11-01T10:00:00-03:00 gives
    // "26" and "11", so the key must carry 2611.
    const QString dhEmi = Texto(ide, "dhEmi");
    QString emitente = Texto(Filho(emitNo, "CNPJ"), "CNPJ");
    // The key has 14 places for the issuer, so an 11-digit CPF gets three leading zeros.
    if (emitente.isEmpty()) emitente = Texto(Filho(emitNo, "CPF"), "CPF").rightJustified(14, u'0');
    // The widths add up to 44: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1. Series 1 becomes 001 and number
    // 123 becomes 000000123. Padding doesn't cut a longer field, which therefore makes the
    // comparison fail.
    const QString esperada = Texto(ide, "cUF") + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) + emitente +
                             Texto(ide, "mod") + Texto(ide, "serie").rightJustified(3, u'0') +
                             Texto(ide, "nNF").rightJustified(9, u'0') + Texto(ide, "tpEmis") +
                             Texto(ide, "cNF").rightJustified(8, u'0') + Texto(ide, "cDV");
    return esperada == chave;
}

// The element name is part of the result, so a CPF and an idEstrangeiro with the same digits stay
// different. Without a recipient the text is empty, and two such documents count as equal in
// ReferenciaSubstituicao.
QString Destinatario(xmlNode* inf) {
    xmlNode* dest = Filho(inf, "dest");
    for (const char* n : {"CNPJ", "CPF", "idEstrangeiro"})
        if (xmlNode* d = Filho(dest, n)) return QString::fromLatin1(n) + u':' + Texto(d, n);
    return {};
}

// The values are joined as written, without parsing numbers, so quantities 1.00 and 1.0000 give
// different items when ReferenciaSubstituicao compares them.
QString PrimeiroItem(xmlNode* inf) {
    xmlNode* prod = Filho(Filho(inf, "det"), "prod");
    QStringList campos;
    for (const char* n : {"cProd", "xProd", "qCom", "vProd"}) campos << Texto(Filho(prod, n), n);
    return campos.join(u'|');
}

} // namespace

// Batch-level refusals come first, then each document goes through ProtocoloNFe. A synchronous
// request gets its protocol in this answer; an asynchronous one gets a receipt number under which
// RetAutorizacao finds the protocols.
QByteArray TSefazSimulada::Autorizacao(TContexto& c) {
    const std::vector<xmlNode*> notas = Filhos(c.Msg, "NFe");
    xmlNode* ide = Filho(Filho(notas.empty() ? nullptr : notas.front(), "infNFe"), "ide");
    const int cUF = CUFOu(Texto(ide, "cUF"));
    // Whatever isn't exactly "55" counts as 65, so a message that fails the schema still gets an
    // authoriser for its answer.
    const int modelo = Texto(ide, "mod") == u"55" ? 55 : 65;
    const TAutorizador a = AutorizadorDe(cUF, modelo, FConfig.Ambiente);
    auto lote = [&](int cStat, const QString& motivo, const QByteArray& resto) {
        return "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
               Cabecalho(FConfig.Ambiente, a, cStat, motivo) + Campo("cUF", QString::number(cUF)) +
               Campo("dhRecbto", DataHoraAutorizador(a, c.Agora)) + resto + "</retEnviNFe>";
    };
    if (!c.SchemaOk) return lote(225, Motivo(225), {});
    // Only codes that belong to the batch end here. Another programmed code passes on to
    // ProtocoloNFe, which applies it to the single document.
    if (CodigoDoLote(c.Forcado())) return lote(c.Forcado(), c.MotivoForcado(), {});
    const bool sincrono = Texto(c.Msg, "indSinc") == u"1";
    if (sincrono && notas.size() > 1) return lote(452, Motivo(452), {});
    if (!sincrono && notas.size() == 1 && modelo == 65) return lote(452, QString::fromUtf8(kAssincronoUmaNFCe), {});
    std::vector<QByteArray> protocolos;
    // The documents are decided in order, and an accepted one is stored before the next is looked
    // at. The same key twice in one batch therefore gets 204 the second time.
    for (xmlNode* nfe : notas) protocolos.push_back(ProtocoloNFe(c, nfe));
    if (sincrono) return lote(104, Motivo(104), protocolos.front());
    // Two digits of cUF plus the last 13 of a new protocol number make the 15 digits that
    // RetAutorizacao demands.
    const QString nRec = QStringLiteral("%1").arg(cUF, 2, 10, QChar(u'0')) + NovoProtocolo(cUF, c.Agora).right(13);
    // The documents are already decided and recorded at this point; the receipt merely delays when
    // the caller learns the result.
    FEstado.Lotes[nRec] = TLote{protocolos, FConfig.EmProcessamento, cUF, modelo, FConfig.Ambiente};
    return lote(103, Motivo(103), "<infRec>" + Campo("nRec", nRec) + Campo("tMed", QStringLiteral("1")) + "</infRec>");
}

// One document of the batch: the published checks in the order of the
// manual (signature, key, fields, dates, then the database), and the
// protocol it gets.
QByteArray TSefazSimulada::ProtocoloNFe(TContexto& c, xmlNode* no) {
    // The isolated copy owns the nodes used below, so nfe, inf, ide and emitNo are valid only
    // while it lives.
    TDoc isolada = Isolar(no);
    xmlNode* nfe = Raiz(isolada.get());
    xmlNode* inf = Filho(nfe, "infNFe");
    xmlNode* ide = Filho(inf, "ide");
    xmlNode* emitNo = Filho(inf, "emit");
    // The Id attribute is "NFe" followed by the key; mid(3) drops that prefix.
    const QString chave = Atributo(inf, "Id").mid(3);
    const int cUF = CUFOu(Texto(ide, "cUF"));
    const int modelo = Texto(ide, "mod").toInt();
    const int tpEmis = Texto(ide, "tpEmis").toInt();
    const TAutorizador a = AutorizadorDe(cUF, modelo, FConfig.Ambiente);
    const QString dh = DataHoraAutorizador(a, c.Agora);
    auto recusa = [&](int cStat, const QString& motivo) {
        return ProtNFeXml(FConfig.Ambiente, a, chave, dh, {}, {}, cStat, motivo);
    };

    // The first failing check decides the code, so moving one changes the answer to a document
    // with several faults.
    if (!FAssinaturas->Valida(isolada.get(), "infNFe")) return recusa(297, Motivo(297));
    if (!PDV::Fiscal::NFe::ValidarChave(chave)) return recusa(236, Motivo(236));
    if (!IdConfere(chave, ide, emitNo)) return recusa(502, Motivo(502));
    if (Texto(ide, "tpAmb").toInt() != FConfig.Ambiente) return recusa(252, Motivo(252));
    QString cnpj = Texto(Filho(emitNo, "CNPJ"), "CNPJ");
    if (cnpj.isEmpty()) cnpj = Texto(Filho(emitNo, "CPF"), "CPF");
    // The first eight digits identify the company, so a certificate of 12345678/0001 may send
    // documents of 12345678/0002. Without a CNPJ from the client certificate the comparison is
    // skipped.
    if (!c.Req->CnpjCliente.isEmpty() && cnpj.left(8) != c.Req->CnpjCliente.left(8)) return recusa(213, Motivo(213));
    if (modelo == 65 && !Filho(nfe, "infNFeSupl")) return recusa(394, Motivo(394));
    if (modelo == 65)
        if (const int r = ConferirQRCode(nfe, chave, FConfig.Ambiente, FCSCs)) return recusa(r, Motivo(r));

    const qint64 emissao = Instante(Texto(ide, "dhEmi"));
    if (emissao > c.Agora + 5 * kMinutoMs) return recusa(703, Motivo(703));
    // The lower limit applies to NFC-e of normal emission alone. An offline one may arrive late,
    // and line by line its delay is judged further down by the choice between 150 and 100.
    if (modelo == 65 && tpEmis == 1 && emissao < c.Agora - 5 * kMinutoMs) return recusa(704, Motivo(704));
    if (tpEmis != 1) {
        if (Texto(ide, "xJust").isEmpty()) return recusa(557, Motivo(557));
        if (Instante(Texto(ide, "dhCont")) > c.Agora) return recusa(558, Motivo(558));
    }
    if (const int r = ConferirConteudo(inf, FConfig.Ambiente)) return recusa(r, Motivo(r));

    const int serie = Texto(ide, "serie").toInt(), numero = Texto(ide, "nNF").toInt();
    if (auto it = FEstado.Notas.find(chave); it != FEstado.Notas.end()) {
        const TNota& n = it->second;
        return CodigoDenegacao(n.CStat) ? recusa(205, Motivo(205).arg(n.NProt, n.DhRecbto))
                                        : recusa(204, Motivo(204).arg(n.NProt, n.DhRecbto));
    }
    // This catches the same number under a different key, for example after cNF changed. The exact
    // key was handled above, so it gets 204 or 205 and not 539.
    const QString natural = ChaveNatural(cnpj, modelo, serie, numero, tpEmis);
    if (auto it = FEstado.Naturais.find(natural); it != FEstado.Naturais.end()) {
        // Both maps are filled together when a document is stored, which is why at() can expect to
        // find the key.
        const TNota& n = FEstado.Notas.at(it->second);
        return recusa(539, Motivo(539).arg(n.Chave, n.NProt, n.DhRecbto));
    }
    if (tpEmis == 1 && Inutilizado(cnpj, modelo, serie, numero)) return recusa(206, Motivo(206));

    // A contingency document received 25 hours after issue gets 150, one received after 23 hours
    // gets 100. Normal emission gets 100 whatever its age.
    int cStat = tpEmis != 1 && c.Agora - emissao > 24 * kHoraMs ? 150 : 100;
    QString motivo = Motivo(cStat);
    // A programmed code takes effect only on a document that passed the checks above; otherwise
    // the real rejection is returned.
    if (const int forcado = c.Forcado()) {
        // A denial uses the number; any other programmed code is a plain rejection.
        if (!CodigoDenegacao(forcado) && forcado != 150) return recusa(forcado, c.MotivoForcado());
        cStat = forcado;
        motivo = c.MotivoForcado();
    }
    TNota n;
    n.Chave = chave;
    n.Cnpj = cnpj;
    n.Modelo = modelo;
    n.Serie = serie;
    n.Numero = numero;
    n.TpEmis = tpEmis;
    n.CStat = cStat;
    n.NProt = NovoProtocolo(cUF, c.Agora);
    n.DhRecbto = dh;
    n.AutorizadaEm = c.Agora;
    n.EmitidaEm = emissao;
    // A nonzero AmbienteProtocolo replaces the environment in this protocol, while refusals keep
    // the configured one.
    n.ProtNFe = ProtNFeXml(FConfig.AmbienteProtocolo ? FConfig.AmbienteProtocolo : FConfig.Ambiente, a, chave, dh,
                           n.NProt, Texto(nfe, "DigestValue"), cStat, motivo);
    xmlNode* total = Filho(Filho(inf, "total"), "ICMSTot");
    n.VNF = Texto(Filho(total, "vNF"), "vNF");
    n.VICMS = Texto(Filho(total, "vICMS"), "vICMS");
    n.Destinatario = Destinatario(inf);
    n.PrimeiroItem = PrimeiroItem(inf);
    FEstado.Naturais[natural] = chave;
    // The copy must be taken before the move below, which leaves n without a usable ProtNFe.
    const QByteArray protocolo = n.ProtNFe;
    FEstado.Notas[chave] = std::move(n);
    return protocolo;
}

QByteArray TSefazSimulada::RetAutorizacao(TContexto& c) {
    const QString nRec = Texto(c.Msg, "nRec");
    // A receipt number of the wrong form isn't looked up and counts as not found.
    auto it = Casa(nRec, "[0-9]{15}") ? FEstado.Lotes.find(nRec) : FEstado.Lotes.end();
    const bool achado = it != FEstado.Lotes.end();
    const int cUF = achado ? it->second.CUF : CUFOu(nRec.left(2));
    const TAutorizador a = AutorizadorDe(cUF, achado ? it->second.Modelo : 65, FConfig.Ambiente);
    int cStat = 104;
    QString motivo;
    QByteArray protocolos;
    if (!c.SchemaOk) {
        cStat = 215;
    } else if (c.Forcado()) {
        cStat = c.Forcado();
        motivo = c.MotivoForcado();
    } else if (!achado) {
        cStat = 106;
    } else if (it->second.Restantes > 0) {
        // With Restantes at 2, two queries get 105 and the third gets 104. Forced answers and
        // schema failures don't use up a turn, and the batch stays stored, so later queries return
        // the same protocols.
        --it->second.Restantes;
        cStat = 105;
    } else {
        for (const QByteArray& p : it->second.Protocolos) protocolos += p;
    }
    if (motivo.isEmpty()) motivo = Motivo(cStat);
    return "<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           Campo("tpAmb", QString::number(FConfig.Ambiente)) + Campo("verAplic", a.VerAplic) +
           Campo("nRec", Casa(nRec, "[0-9]{15}") ? nRec : QString(15, u'0')) + Campo("cStat", QString::number(cStat)) +
           Campo("xMotivo", motivo.left(255)) + Campo("cUF", QString::number(cUF)) +
           Campo("dhRecbto", DataHoraAutorizador(a, c.Agora)) + protocolos + "</retConsReciNFe>";
}

} // namespace Kestro::Teste::Simulador
