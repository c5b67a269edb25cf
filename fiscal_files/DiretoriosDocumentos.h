#pragma once
// Where the fiscal documents, schemas, temporary files, XML backups, the
// IBPT table and the outgoing files for the tax authority live below the
// application folder, and the creation of the folders that are written to.
//
// Thread: any. The routines raise nothing of their own: a folder that cannot
// be created is left missing and the later write reports it.
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal {

// Receives one folder path and makes sure it exists.
using TPrepararDiretorioFiscal = std::function<void(const QString& pasta)>;

// Every field ends with "/".
struct TDiretoriosDocumentosFiscais {
    QString Schemas;          // <app>/SCHEMAS/
    QString Documentos;       // <app>/DOCUMENTOS/
    QString PDF;              // Documentos + PDF/
    QString Arquivos;         // Documentos + ARQUIVOS/
    QString Temporarios;      // Documentos + TMP/
    QString PreVenda;         // Documentos + PRE-VENDA/
    QString BackupXMLVenda;   // Documentos + BACKUP_XML_VENDA/
    QString IBPT;             // <app>/IBPT/
    QString EnvioFisco;       // <app>/FISCO_ENVIO/
    QString BackupEnvioFisco; // EnvioFisco + BKP/

    // The record for that folder (a trailing "/" is added when missing).
    // Nothing is created.
    static TDiretoriosDocumentosFiscais APartirDe(const QString& diretorioAplicativo);

    // Calls the preparer for PDF, Arquivos, PreVenda and Temporarios, in that order.
    void PrepararSaidas(const TPrepararDiretorioFiscal& prepararDiretorio) const;
    // The same with the default preparer: the folder and its missing parents.
    void PrepararSaidas() const;
};

// The record for the executable's folder.
TDiretoriosDocumentosFiscais DiretoriosDocumentosDoAplicativo();
// The executable's folders, created (with their parents) when missing.
QString DiretorioBackupXMLVenda();
QString DiretorioIBPT();
QString DiretorioEnvioFisco();

} // namespace Kestro::PDV::Fiscal
