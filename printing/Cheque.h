#pragma once
// Cheque layouts per bank: where the amount, the amount in words, the payee,
// the city, the date and the remarks go on a cheque, in layout units. Read
// from "KacPosCheque.ini" beside the program, or from the built-in table of
// nine banks (default bank 341). Also the texts printed on a cheque.
#include <QDate>
#include <QPoint>
#include <QString>
#include <vector>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Impressao {

struct TKacPosCheque {
    int CodBanco = 0;
    QString Nome;
    QPoint Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento;
};

class TKacPosCheques {
public:
    // fileName empty: the program's folder followed by "KacPosCheque.ini".
    explicit TKacPosCheques(const QString& fileName = {});

    const QString& FileName() const { return FFileName; }
    // A non-empty name of a missing file raises "Arquivo: %s não encontrado";
    // a new name marks the list as not loaded.
    void SetFileName(const QString& nome);

    QPoint Dimensao() const { return FDimensao; }
    int BancoPadrao() const { return FBancoPadrao; }
    const std::vector<TKacPosCheque>& Itens() const { return FItens; }

    // From FileName when it exists, else the built-in table; "Erro ao
    // carregar Posições de Cheques" when neither can be read.
    void Load();
    // The bank's layout, or the default bank's when asked and none; null otherwise.
    const TKacPosCheque* FindPosCheque(int codBanco, bool usaPadraoSeNaoAchar);

    // The built-in layout text (INI).
    static QString TextoPadrao();

private:
    void Clear();
    void LerBytes(const QByteArray& bytes);

    QString FFileName;
    QPoint FDimensao{154, 93};
    int FBancoPadrao = 0;
    std::vector<TKacPosCheque> FItens;
    bool FCarregado = false;
};

// "#1.234,50#".
QString ValorChequeFormatado(Kestro::Currency valor);
// The amount written out as a sum of money in Portuguese
// ("mil duzentos e trinta e quatro reais e cinquenta centavos").
QString ValorPorExtenso(Kestro::Currency valor);
// "Janeiro" … "Dezembro".
QString NomeMes(int mes);
// The bank number at the start of a CMC7 line (its first three digits); 0 when none.
int BancoDoCMC7(const QString& cmc7);

} // namespace Kestro::PDV::Impressao
