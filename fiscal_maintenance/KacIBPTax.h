#pragma once
// The reader of the IBPT table file: a semicolon-separated text, a header
// line and data lines of 13 fields (code, exception, table, description, the
// four rates, validity start and end, key, version, source). It opens the
// file from disk or downloads it, and parses it into rows. A table is taken
// whole or not at all: one line that does not read (a field count other than
// 13, a table that is no 0-2, a rate that is no number of 0 to 100, a
// validity that is no date, a row after an empty line) refuses it, naming the
// line. Main thread or any; one reader per call.
#include <QDate>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "fiscal_maintenance/ClienteHttpIBPT.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacIBPTax, Exception);

// A state's published table is a few megabytes; a file of more is refused
// before it is read.
inline constexpr qint64 TamanhoMaximoTabelaIBPT = 32 * 1024 * 1024;

// The second line of a whole table's refusal: what the shop still has.
inline const QString TabelaRecusadaMantida =
    QStringLiteral("A tabela inteira foi recusada; a tabela IBPT em vigor foi mantida.");

enum class TKacIBPTaxTabela { tabNCM = 0, tabNBS = 1, tabLST = 2 };

struct TKacIBPTaxRegistro {
    TKacIBPTaxTabela Tabela = TKacIBPTaxTabela::tabNCM;
    QString Excecao;
    QString NCM; // the row's code, whatever its table
    QString Descricao;
    double Estadual = 0, FederalNacional = 0, FederalImportado = 0, Municipal = 0; // percent
};

// The rows in file order; references stay valid while rows are appended.
class TKacIBPTaxRegistros {
public:
    TKacIBPTaxRegistro& New() { return FItens.emplace_back(); }
    [[nodiscard]] int Count() const { return int(FItens.size()); }
    const TKacIBPTaxRegistro& operator[](int i) const { return FItens[size_t(i)]; }
    void Clear() { FItens.clear(); }

private:
    std::deque<TKacIBPTaxRegistro> FItens;
};

// The offending line's text and the message, just before the table is refused.
using TKacIBPTaxErroImportacao = std::function<void(const QString& linha, const QString& mensagem)>;

class TKacIBPTax {
public:
    // Opens the file (a regular file of at most TamanhoMaximoTabelaIBPT, read
    // with LerArquivoRegular; encoding from a byte-order mark, else
    // Windows-1252) and parses it; true when at least one row was read. A
    // link, FIFO or oversized file raises EKacIBPTax. An empty name downloads
    // URLDownload instead, unless lines are loaded already. Raises EKacIBPTax
    // "Arquivo informado \"<nome>\" não encontrando!" for a missing file and
    // "URL para download da tabela IBPT não foi informada!" without an address.
    bool AbrirTabela(const QString& arquivo);
    // GET of URLDownload over Http; the body of an accepted answer (UTF-8
    // when declared so, else Windows-1252) replaces the loaded lines and is
    // parsed. False when the server refused (a status outside 200-202);
    // EKacIBPTax without an address; the client's transport errors unchanged.
    bool DownloadTabela();
    // Parses the loaded lines; the number of rows. EKacIBPTax "Arquivo de itens
    // não foi baixado!" when none is loaded, "Linha <n>: <motivo>" (n counted
    // from 1, the header included) and TabelaRecusadaMantida on a second line
    // for the first line that does not read; no row is kept then.
    int LerItensTabelaIBPT();

    QStringList Arquivo; // the loaded lines
    TKacIBPTaxRegistros Itens;
    QDate VigenciaInicio, VigenciaFim;
    QString ChaveArquivo, VersaoArquivo, Fonte;
    QString URLDownload;
    TConfiguracaoHttpIBPT Http;
    TKacIBPTaxErroImportacao OnErroImportacao;
};

// The fields of one line: `separador` between them; a field that begins with
// a double quote runs to the next lone one ("" is one quote); with
// `pularBrancos`, blanks and control characters before a field are skipped; a
// line ending in the separator has an empty last field; an empty line has none.
QStringList DividirCamposIBPT(const QString& linha, QChar separador, bool pularBrancos);
// The lines of a text as a text file holds them (CR, LF or CR LF; no empty
// line after the last break).
QStringList DividirLinhasTexto(const QString& texto);
// The lines of a regular file of at most `maximo` bytes, decoded by its
// byte-order mark, else as Windows-1252. EKacIBPTax with LerArquivoRegular's
// text when it is missing, a link, no regular file, too big or unreadable.
QStringList LerLinhasArquivo(const QString& arquivo, qint64 maximo);
// A rate written with "." or "," as the decimal mark (the last one found is
// it, earlier ones are dropped); empty or unreadable: 0.
double LerAliquotaIBPT(const QString& texto);

} // namespace Kestro::PDV::Fiscal
