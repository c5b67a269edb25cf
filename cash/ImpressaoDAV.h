#pragma once
// DAV printing: a DAV (quotation or order printed on the receipt printer) is
// printed at most once per terminal unless a copy is asked for, and its
// printed text never changes afterwards. TProcessarImpressaoDAV keeps the
// text, reserves the print, prints and records the outcome through the port
// IArmazenamentoImpressaoDAV (TImpressaoDAVFireDAC on TB_PDV_DAV_IMPRESSAO).
//
// Main thread; several processes may share the database: the reservation
// (120 s on the database clock) keeps two of them from printing one DAV.
#include <QString>
#include <memory>

#include "cash/ImpressoraCaixa.h"

namespace Kestro::PDV::Caixa {

// Print states of a DAV.
inline constexpr char16_t DAVPendente[] = u"PENDENTE";
inline constexpr char16_t DAVImprimindo[] = u"IMPRIMINDO";
inline constexpr char16_t DAVImpressa[] = u"IMPRESSA";
inline constexpr char16_t DAVIncerta[] = u"INCERTA";

struct TImpressaoDAV {
    int Terminal = 0;
    int DAV = 0;
    QString Texto;
    QString Hash;    // SHA-256 of the text's UTF-8 bytes, lower-case hex
    QString Estado;  // PENDENTE, IMPRIMINDO, IMPRESSA or INCERTA
    QString Erro;
};

class IArmazenamentoImpressaoDAV {
public:
    virtual ~IArmazenamentoImpressaoDAV() = default;
    // Keeps the text the first time; another text later raises
    // "DAV mudou depois do preparo da impressao; exige analise".
    virtual TImpressaoDAV Preparar(int Terminal, int DAV, const QString& Texto) = 0;
    virtual TImpressaoDAV Carregar(int Terminal, int DAV) = 0;
    // True with a new token when this caller may print now.
    virtual bool Reservar(int Terminal, int DAV, int Operador, bool Copia, QString& Token) = 0;
    virtual void Concluir(int Terminal, int DAV, const QString& Token, bool Sucesso, const QString& Erro) = 0;
};

class TProcessarImpressaoDAV {
public:
    // EArgumentNilException "Repositorio/Impressora".
    TProcessarImpressaoDAV(std::shared_ptr<IArmazenamentoImpressaoDAV> Repositorio,
                           std::shared_ptr<IImpressoraCaixa> Impressora);
    // The DAV as stored after the call: printed only under a granted
    // reservation, with the text prepared the first time. A printer failure
    // is recorded as "INCERTA" and not raised. EArgumentException "Identifique
    // o operador" for an operator below 1.
    TImpressaoDAV Executar(int Terminal, int DAV, int Operador, const QString& Texto, bool Copia);

private:
    std::shared_ptr<IArmazenamentoImpressaoDAV> FRepositorio;
    std::shared_ptr<IImpressoraCaixa> FImpressora;
};

} // namespace Kestro::PDV::Caixa
