#pragma once
// The states of Brazil by IBGE code and abbreviation.
#include <QString>
#include <QStringList>

namespace Kestro::PDV::Fiscal::NFe {

// IBGE code of a state abbreviation ("SP" gives 35); 0 for any other text.
// The abbreviation is compared in upper case after trimming.
int UFtoCUF(const QString& uf);
// Abbreviation of an IBGE state code (35 gives "SP"); empty for any other code.
QString CUFtoUF(int cUF);
// The 27 abbreviations in alphabetical order.
const QStringList& SiglasUF();

} // namespace Kestro::PDV::Fiscal::NFe
