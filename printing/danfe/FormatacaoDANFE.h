#pragma once
// Text rules of the DANFE layouts: number masks, wrapping and justified
// columns, zero-filled numbers, document numbers, dates.
#include <QDateTime>
#include <QString>

#include "nfce/document/Decimal.h"

namespace Kestro::PDV::Impressao {

using Kestro::PDV::Fiscal::NFe::TDecimal;

// A number mask of the original platform: "," groups thousands with ".", the
// zeros after "." are the decimals (decimal sign ","), other characters are
// literals; "pos;neg" gives the negative form its own section. Halves are
// rounded away from zero. ",0.00" gives 1.234,50; "R$ ,0.00" gives R$ 1.234,50.
QString FormatarMascara(const TDecimal& valor, const QString& mascara);
// ",0.00".
QString Dinheiro(const TDecimal& valor);

// Lines of at most n columns broken at blanks; line breaks kept; a word
// longer than n cut at n. Printer tags take no column. n <= 0 leaves the text.
QString Quebrar(const QString& texto, int n);
// "|" marks the seams: the text cut to n and trimmed, the blanks missing to
// n spread over the seams (the remainder to the last ones); without seams,
// padded on the right.
QString Justificar(const QString& texto, int n);
QString CompletarDireita(const QString& texto, int n, QChar c = u' ');
QString CompletarEsquerda(const QString& texto, int n, QChar c = u' ');
// Half the missing characters on the left, the rest on the right.
QString Centralizar(const QString& texto, int n, QChar c);
// An address on one line: the parts joined by blanks, the number only with a street.
QString JuntarEndereco(const QString& xLgr, const QString& nro, const QString& xCpl, const QString& xBairro,
                       const QString& xMun, const QString& uf = {});
// The integer zero-filled to d digits.
QString Zeros(qint64 n, int d);

QString SoDigitos(const QString& texto);
// 99.999.999/9999-99 from the digits left-filled to 14.
QString FormatarCNPJ(const QString& cnpj);
// 999.999.999-99 from the digits left-filled to 11.
QString FormatarCPF(const QString& cpf);
// A CNPJ (14 digits or more) or a CPF.
QString FormatarCNPJouCPF(const QString& documento);
// 99999-999 from the number left-filled to 8 digits.
QString FormatarCEP(int cep);
// "(11)3333-4444", "(11)93333-4444", "3333-4444" by digit count; other lengths as stored.
QString FormatarFone(const QString& fone);
// "dd/MM/yyyy hh:mm:ss"; empty for a date that is not set.
QString DataHora(const QDateTime& dt);
// The state abbreviation of an IBGE code (90 and 91 give "DF"); empty otherwise.
QString UFDoCodigo(int cUF);

} // namespace Kestro::PDV::Impressao
