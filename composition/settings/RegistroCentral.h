#pragma once
// One row the settings centre edits: the company (TB_EMPRESA, ID_EMPRESA 1)
// or the terminal's configuration (TB_ECF_CONFIGURACAO of its number). The
// row is read into texts, edited in memory, and written inside the centre's
// save transaction: an update of the columns that changed, or an insert when
// the row does not exist yet (with the new-row values). Nothing is written
// until Gravar; Confirmar marks the written state after the commit.
//
// Secret columns (TSegredosBanco::ColunasTerminal) are opened on reading and
// protected on writing; a value stored in the clear is written protected at
// the next save even when untouched; a value this installation cannot open
// reads as empty and is kept unless a new one is typed.
//
// Column names come only from the fixed lists of this unit. Main thread.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/config/SegredosBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Composicao {

enum class TTipoColuna {
    Texto,   // VARCHAR/CHAR; empty text is stored as null
    Marca,   // CHAR(1) "S"/"N"
    Inteiro, // empty is null
    Decimal, // NUMERIC with two decimals; invariant text ("12.5")
};

struct TColunaRegistro {
    QString Nome;
    TTipoColuna Tipo = TTipoColuna::Texto;
};

class TRegistroCentral {
public:
    // `padroesNovo`: the values of a new row (the key column excluded).
    TRegistroCentral(QString tabela, QString colunaChave, int chave, std::vector<TColunaRegistro> colunas,
                     QHash<QString, QString> padroesNovo = {});

    // The company row and the terminal row of the centre.
    static TRegistroCentral Empresa();
    static TRegistroCentral Terminal(int terminal);

    const QString& Tabela() const { return FTabela; }
    int Chave() const { return FChave; }
    bool Existe() const { return FExiste; }
    const std::vector<TColunaRegistro>& Colunas() const { return FColunas; }
    bool TemColuna(const QString& coluna) const;

    // Reads the row (a missing one shows the new-row values). `segredos` opens
    // the secret columns; without it they read as empty.
    void Carregar(BancoDados::TTransacao& transacao, const Configuracao::TSegredosBanco* segredos);
    QString Valor(const QString& coluna) const;
    QString ValorCarregado(const QString& coluna) const;
    // EArgumentException for a column of another table.
    void DefinirValor(const QString& coluna, const QString& valor);
    // Columns whose value differs from the loaded one, in column order.
    QStringList ColunasAlteradas() const;
    bool Alterado() const { return !ColunasAlteradas().isEmpty(); }
    // A secret column whose stored value this installation cannot open.
    bool SegredoIlegivel(const QString& coluna) const { return FIlegiveis.contains(coluna); }
    QStringList SegredosIlegiveis() const { return FIlegiveis; }

    // Inside the caller's transaction: the changed columns (and secrets still
    // stored in the clear), or the whole new row. Does nothing when there is
    // nothing to write. Raises the database's errors and EArgumentException
    // for a number column holding no number.
    void Gravar(BancoDados::TTransacao& transacao, Configuracao::TSegredosBanco& segredos);
    // After the commit: what was written becomes the loaded state.
    void Confirmar();
    // Back to the loaded values.
    void Descartar();

private:
    const TColunaRegistro& Coluna(const QString& nome) const;
    BancoDados::TValor ValorBanco(const TColunaRegistro& coluna, Configuracao::TSegredosBanco& segredos) const;

    QString FTabela, FColunaChave;
    int FChave;
    std::vector<TColunaRegistro> FColunas;
    QHash<QString, QString> FPadroesNovo;
    QHash<QString, QString> FCarregados, FAtuais;
    QStringList FIlegiveis, FEmClaro;
    bool FExiste = false;
    bool FGravado = false;
};

} // namespace Kestro::PDV::Composicao
