#pragma once
// Rows read from the database: a TRegistro is one row (its values are read
// eagerly, BLOBs included, so it outlives its cursor and transaction); a
// TResultado is an open cursor whose current row it is.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/database/Valor.h"

namespace Kestro::BancoDados {

namespace Interno {
struct TColunas;
struct TCursorImpl;
}

// A column by index (from 0) or by name (the alias of the select list,
// case-insensitive; the first of equal names wins).
class TColunaRef {
public:
    TColunaRef(int indice) : FIndice(indice) {}
    TColunaRef(const QString& nome) : FNome(nome) {}
    TColunaRef(QStringView nome) : FNome(nome.toString()) {}
    TColunaRef(QLatin1StringView nome) : FNome(nome) {}
    TColunaRef(const char* nome) : FNome(QString::fromUtf8(nome)) {}
    TColunaRef(const char16_t* nome) : FNome(QString::fromUtf16(nome)) {}
    bool PorNome() const { return FIndice < 0; }
    int Indice() const { return FIndice; }
    const QString& Nome() const { return FNome; }

private:
    int FIndice = -1;
    QString FNome;
};

// An unknown name or an index out of range raises EBancoDados (UsoIndevido).
// Getters of a null column give the empty value of the type (0, "", false,
// an invalid date/time, zero money); Nulo() tells them apart. CHAR columns
// come without their trailing blanks. Conversions that would lose digits
// (Inteiro of 1.5, Moeda of a value with six decimals) raise UsoIndevido.
class TRegistro {
public:
    TRegistro();

    int Colunas() const;
    QString NomeColuna(int indice) const;
    QStringList NomesColunas() const;
    int IndiceColuna(const QString& nome) const;  // -1 when absent
    bool TemColuna(const QString& nome) const { return IndiceColuna(nome) >= 0; }
    // True when both rows come from one description of the same statement:
    // a column's index found on one then holds on the other.
    bool MesmasColunas(const TRegistro& outro) const { return FColunas && FColunas == outro.FColunas; }
    // A row with no values that keeps only this row's description, for
    // MesmasColunas.
    TRegistro Descricao() const { return TRegistro(FColunas, {}); }
    // True before the first row of a cursor and after its end.
    bool Vazio() const { return FValores.empty(); }

    const TValor& Valor(const TColunaRef& coluna) const;

    bool Nulo(const TColunaRef& c) const { return Valor(c).Nulo(); }
    QString Texto(const TColunaRef& c) const { return Valor(c).ComoTexto(); }
    int32_t Inteiro(const TColunaRef& c) const { return Valor(c).ComoInteiro(); }
    int64_t Inteiro64(const TColunaRef& c) const { return Valor(c).ComoInteiro64(); }
    // NUMERIC/DECIMAL with up to four decimals (and integers) exactly.
    Currency Moeda(const TColunaRef& c) const { return Valor(c).ComoMoeda(); }
    // Any scale exactly: mantissa and number of decimals.
    TDecimal Decimal(const TColunaRef& c) const { return Valor(c).ComoDecimal(); }
    double Real(const TColunaRef& c) const { return Valor(c).ComoReal(); }
    bool Logico(const TColunaRef& c) const { return Valor(c).ComoLogico(); }
    QByteArray Binario(const TColunaRef& c) const { return Valor(c).ComoBinario(); }
    QDate Data(const TColunaRef& c) const { return Valor(c).ComoData(); }
    QTime Hora(const TColunaRef& c) const { return Valor(c).ComoHora(); }
    QDateTime DataHora(const TColunaRef& c) const { return Valor(c).ComoDataHora(); }

    // Used by this layer to fill a row.
    TRegistro(std::shared_ptr<const Interno::TColunas> colunas, std::vector<TValor> valores);

protected:
    std::shared_ptr<const Interno::TColunas> FColunas;
    std::vector<TValor> FValores;
};

// The positions of a fixed list of columns (-1 for an absent name) in rows
// of one description, looked up again only when a row of another
// description comes: a reader of many rows finds its columns once.
template <std::size_t N>
class TPosicoesColunas {
public:
    explicit TPosicoesColunas(const char* const (&nomes)[N]) : FNomes(nomes) {}
    const std::array<int, N>& De(const TRegistro& r) {
        if (!FDescricao.MesmasColunas(r)) {
            FDescricao = r.Descricao();
            for (std::size_t c = 0; c < N; ++c)
                FPosicoes[c] = r.IndiceColuna(QString::fromLatin1(FNomes[c]));
        }
        return FPosicoes;
    }

private:
    const char* const (&FNomes)[N];
    TRegistro FDescricao;
    std::array<int, N> FPosicoes{};
};

// An open cursor. Move-only; it must be read while its transaction is active
// (a commit closes it). The getters read the current row.
//     TResultado r = tx.Consultar("select ID, NOME from T where X = :X", {{"X", 1}});
//     while (r.Proximo()) use(r.Texto("NOME"));
class TResultado : public TRegistro {
public:
    TResultado();
    ~TResultado();
    TResultado(TResultado&&) noexcept;
    TResultado& operator=(TResultado&&) noexcept;
    TResultado(const TResultado&) = delete;
    TResultado& operator=(const TResultado&) = delete;

    // Moves to the next row; false at the end (the cursor is then closed).
    bool Proximo();
    bool Aberto() const;
    void Fechar();
    // A copy of the current row.
    TRegistro Registro() const { return TRegistro(*this); }

    explicit TResultado(std::shared_ptr<Interno::TCursorImpl> cursor);

private:
    std::shared_ptr<Interno::TCursorImpl> FCursor;
};

} // namespace Kestro::BancoDados
