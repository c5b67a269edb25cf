#pragma once
// Small helpers shared by the tax-group writers: a group element being
// filled field by field through the engine, the layout's "above zero" test
// and the occurrence-count alert.
#include <QString>
#include <QStringView>
#include <cstddef>

#include "nfce/document/Decimal.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/ValorCampo.h"

namespace Kestro::PDV::Fiscal::NFe::Impostos {

// Occurrences handed to the engine.
inline constexpr int R = 1; // required: written even when empty or zero
inline constexpr int O = 0; // optional: left out when empty or zero

// The layout's "> 0": strictly above zero.
inline bool Positivo(const TDecimal& v) { return !v.IsZero() && !v.IsNegative(); }

class TGrupo {
public:
    TGrupo(TKacXmlWriter& escritor, const QString& nome) : FEscritor(escritor), FNo(escritor.CreateElement(nome)) {}

    // One field through AddNode (text cleaning on, no attribute); a field
    // the engine leaves out appends nothing.
    TGrupo& Campo(TKacTipoCampo tipo, const char* id, const char* tag, int min, int max, int ocorrencias,
                  const TKacValor& valor, QStringView descricao = {}) {
        FNo.AppendChild(FEscritor.AddNodeLiteral(tipo, id, tag, min, max, ocorrencias, valor, descricao));
        return *this;
    }
    // A description written as a literal: its length is known, not searched for.
    template <std::size_t N>
    TGrupo& Campo(TKacTipoCampo tipo, const char* id, const char* tag, int min, int max, int ocorrencias,
                  const TKacValor& valor, const char16_t (&descricao)[N]) {
        return Campo(tipo, id, tag, min, max, ocorrencias, valor, QStringView(descricao, qsizetype(N - 1)));
    }
    TGrupo& Anexar(const TKacXmlNode& filho) {
        FNo.AppendChild(filho);
        return *this;
    }

    TKacXmlNode No() const { return FNo; }
    TKacXmlWriter& Escritor() const { return FEscritor; }

private:
    TKacXmlWriter& FEscritor;
    TKacXmlNode FNo;
};

// Version-dependent formats of one generation.
struct TLeiaute {
    explicit TLeiaute(double versao)
        : Versao(versao), De310(versao >= 3.10), De400(versao >= 4.00), Taxa(De310 ? tcDe4 : tcDe2),
          MaxTaxa(De310 ? 7 : 5) {}
    double Versao;
    bool De310; // layout 3.10 or later
    bool De400; // layout 4.00 or later
    // Rates: tcDe4 with up to 7 digits from layout 3.10, tcDe2 with 5 before.
    TKacTipoCampo Taxa;
    int MaxTaxa;
};

// Records "Número de ocorrências maior que o máximo permitido - Máximo " + limit.
inline void AlertaOcorrencias(TKacXmlWriter& escritor, const char* id, const char* tag, QStringView descricao,
                              int limite) {
    escritor.wAlerta(QString::fromLatin1(id), QString::fromLatin1(tag), descricao.toString(),
                     QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") +
                         QString::number(limite));
}

} // namespace Kestro::PDV::Fiscal::NFe::Impostos
