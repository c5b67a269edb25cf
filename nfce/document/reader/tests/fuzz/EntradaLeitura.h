#pragma once
// One input of the reader's fuzzing, also replayed by the corpus test: the
// bytes go through the file decoding, the document reader and the legacy
// tag reader. Only the program's own exceptions may come out; anything
// else (a crash, a std:: exception) is a fault.
#include <QByteArray>
#include <QString>

#include "foundation/core/Excecao.h"
#include "nfce/document/legacy/Leitor.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/reader/NFeXmlReader.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

// How the input ended: read, or refused with one of the reader's errors.
enum class TResultadoEntrada { Lido, Recusado };

inline TResultadoEntrada LerEntrada(const QByteArray &bytes) {
    TResultadoEntrada r = TResultadoEntrada::Lido;
    QString texto;
    try {
        texto = TKacXmlReader::TextoDeBytes(bytes);
    } catch (const Kestro::Exception &) {
        r = TResultadoEntrada::Recusado;
        texto = QString::fromUtf8(bytes);
    }
    try {
        TNFe nfe;
        TNFeXmlReader leitor(nfe);
        leitor.Arquivo = texto;
        leitor.LerXml();
    } catch (const Kestro::Exception &) {
        r = TResultadoEntrada::Recusado;
    }
    try {
        TLeitor l;
        l.Arquivo = texto;
        l.Grupo = texto;
        l.rExtrai(1, QStringLiteral("det"), {}, 2);
        l.rCampo(tcStr, QStringLiteral("xNome"), QStringLiteral("ide"));
        l.rCampo(tcDatHor, QStringLiteral("dhEmi"));
        l.rCampo(tcDe2, QStringLiteral("vNF"));
        l.rCampo(tcInt, QStringLiteral("nNF"));
        l.rAtributo(QStringLiteral("Id"), QStringLiteral("<infNFe"));
        l.rAtributo(QStringLiteral("Reference URI="));
    } catch (const Kestro::Exception &) {
    }
    return r;
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
