#pragma once
// The 44-character access key of NF-e/NFC-e documents: layout, numeric code,
// check digit, generation, validation, print form and the fields inside.
// Every function is stateless and safe from any thread. Functions taking a
// key accept letters in front of it (the "NFe" of an Id attribute).
//
// Positions: 1-2 cUF, 3-6 AAMM, 7-20 CNPJ/CPF, 21-22 mod, 23-25 serie,
// 26-34 nNF, 35 tpEmis, 36-43 cNF (or site digit + 7-digit code), 44 cDV.
#include <QDate>
#include <QDateTime>
#include <QString>

#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Fiscal::NFe {

// A random numeric code of `digitos` digits that is neither the document
// number nor a forbidden value, drawn from the system's cryptographically
// secure generator.
int GerarCodigoDFe(int numeroDocumento, int digitos);
// False when the code equals the document number or, for 7 and 8 digits, one
// of the twenty forbidden values (compared as integers).
bool ValidarCodigoDFe(int codigo, int numeroDocumento, int digitos);
// The name the rejection-rule check uses for ValidarCodigoDFe.
inline bool ConferirCodigoNumerico(int codigo, int numeroDocumento, int largura) {
    return ValidarCodigoDFe(codigo, numeroDocumento, largura);
}
// The 44 characters. codigo -1 or 0 draws a code with GerarCodigoDFe; a code
// below -1 becomes 0. digitoSite -1 means none. The date is used as given.
QString GerarChaveAcesso(int cUF, const QString& cnpjCpf, int serie, const QDateTime& dataEmissao, int numero,
                         int tpEmis, int codigo, int modelo, int digitoSite = -1);
// Check digit over the first 43 characters (after the prefix, letters as
// capitals); false unless the text has exactly 43 characters.
bool CalcularDigitoChave(const QString& chave43, int& digito);
bool ValidarChave(const QString& chave);
bool ValidarCodigoUF(int cUF);
bool ValidarAAMM(const QString& aamm);
// Whether the key's AAMM is the month of the emission `emissao` (a stored
// instant) on the clock of the key's state, as the document writes it; or,
// for a key made before documents took the state's clock, on the computer's.
bool MesDaChaveConfere(const QString& chave, const QDateTime& emissao);
// Eleven groups of four separated by blanks.
QString FormatarChaveAcesso(const QString& chave);
// The text from its first pair of consecutive digits; empty when none.
QString RemoverPrefixoChave(const QString& s);

int ExtrairUFChaveAcesso(const QString& chave);
QString ExtrairModeloChaveAcesso(const QString& chave);
// 14 characters (CNPJ) or 11 (CPF), as the model, series and emission type say.
QString ExtrairCNPJCPFChaveAcesso(const QString& chave);
int ExtrairSerieChaveAcesso(const QString& chave);
// Raises EConvertError when the model positions are not a number.
int ExtrairCodigoChaveAcesso(const QString& chave);
int ExtrairTipoEmissaoChaveAcesso(const QString& chave);
int ExtrairDigitoChaveAcesso(const QString& chave);

} // namespace Kestro::PDV::Fiscal::NFe
