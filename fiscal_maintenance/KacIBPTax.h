#pragma once
// The reader of the IBPT table file: a semicolon-separated text, a header
// line and data lines of 13 fields (code, exception, table, description, the
// four rates, validity start and end, key, version, source). It opens the
// file from disk or downloads it, and parses it into rows; lines it cannot
// read are reported to OnErroImportacao and skipped. Main thread or any; one
// reader per call.
#include <QDate>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "fiscal_maintenance/ClienteHttpIBPT.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacIBPTax, Exception);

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

// The offending line's text and the message.
using TKacIBPTaxErroImportacao = std::function<void(const QString& linha, const QString& mensagem)>;

class TKacIBPTax {
public:
    // Opens the file (encoding from a byte-order mark, else Windows-1252) and
    // parses it; true when at least one row was read. An empty name downloads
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
    // não foi baixado!" when none is loaded.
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
// The lines of a text file, decoded by its byte-order mark, else as
// Windows-1252. EKacIBPTax when it cannot be read.
QStringList LerLinhasArquivo(const QString& arquivo);
// A rate written with "." or "," as the decimal mark (the last one found is
// it, earlier ones are dropped); empty or unreadable: 0.
double LerAliquotaIBPT(const QString& texto);

} // namespace Kestro::PDV::Fiscal
