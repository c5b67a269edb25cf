#pragma once
// The IBPT table as the program keeps it: one item per code in key form with
// its four approximate rates, and the validity, key, version and source of
// the whole table.
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace Kestro::PDV::Fiscal {

struct TItemTabelaIBPT {
    QString Codigo; // key form: an NCM as FormatarCodigoNCM writes it, NBS and LST codes as read
    QString Excecao;
    int Tabela = 0;                                                                // 0 NCM, 1 NBS, 2 LST
    double FederalNacional = 0, FederalImportado = 0, Estadual = 0, Municipal = 0; // percent
};

struct TDadosTabelaIBPT {
    std::vector<TItemTabelaIBPT> Itens;
    QDate VigenciaInicio, VigenciaFim; // null when the file's were unreadable
    QString Chave, Versao, Fonte;
};

// Told the number of items before the first is stored.
using TIniciarGravacaoIBPT = std::function<void(int quantidade)>;
// Called after each item stored.
using TAvancarGravacaoIBPT = std::function<void()>;
// Stores a whole table (one transaction), reporting its progress.
using TGravarTabelaIBPT = std::function<void(const TDadosTabelaIBPT& tabela, const TIniciarGravacaoIBPT& iniciar,
                                             const TAvancarGravacaoIBPT& avancar)>;
// Obtains the table; antesDeBaixar runs just before a download.
using TObterTabelaIBPT = std::function<TDadosTabelaIBPT(const std::function<void()>& antesDeBaixar)>;

} // namespace Kestro::PDV::Fiscal
