/*
 * Derives the folder paths from one application folder and keeps that apart from creating them.
 * Building the record touches no disk; PrepararSaidas hands the output folders to a preparer, and
 * the single-folder functions create theirs on each call.
 */
#include "fiscal_files/DiretoriosDocumentos.h"

#include <QDir>

#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Fiscal {

namespace {

// An existing folder is left as it is, so repeated calls do no harm.
void CriarDiretorio(const QString& pasta) { QDir().mkpath(pasta); }

QString Criado(const QString& pasta) {
    CriarDiretorio(pasta);
    return pasta;
}

} // namespace

TDiretoriosDocumentosFiscais TDiretoriosDocumentosFiscais::APartirDe(const QString& diretorioAplicativo) {
    // The names below are joined by plain concatenation and rely on this slash: "/opt/pdv" leads
    // to "/opt/pdv/DOCUMENTOS/PDF/".
    const QString app = Infraestrutura::ComBarraFinal(diretorioAplicativo);
    TDiretoriosDocumentosFiscais d;
    d.Schemas = app + QStringLiteral("SCHEMAS/");
    // Must be set before the fields built on it.
    d.Documentos = app + QStringLiteral("DOCUMENTOS/");
    d.PDF = d.Documentos + QStringLiteral("PDF/");
    d.Arquivos = d.Documentos + QStringLiteral("ARQUIVOS/");
    d.Temporarios = d.Documentos + QStringLiteral("TMP/");
    d.PreVenda = d.Documentos + QStringLiteral("PRE-VENDA/");
    d.BackupXMLVenda = d.Documentos + QStringLiteral("BACKUP_XML_VENDA/");
    d.IBPT = app + QStringLiteral("IBPT/");
    d.EnvioFisco = app + QStringLiteral("FISCO_ENVIO/");
    d.BackupEnvioFisco = d.EnvioFisco + QStringLiteral("BKP/");
    return d;
}

void TDiretoriosDocumentosFiscais::PrepararSaidas(const TPrepararDiretorioFiscal& prepararDiretorio) const {
    // An exception from the preparer ends the loop, leaving the later folders unprepared.
    for (const QString* pasta : {&PDF, &Arquivos, &PreVenda, &Temporarios})
        prepararDiretorio(*pasta);
}

void TDiretoriosDocumentosFiscais::PrepararSaidas() const { PrepararSaidas(CriarDiretorio); }

TDiretoriosDocumentosFiscais DiretoriosDocumentosDoAplicativo() {
    return TDiretoriosDocumentosFiscais::APartirDe(Infraestrutura::DiretorioAplicativoPDV());
}

// The path is returned even if creation failed.
QString DiretorioBackupXMLVenda() { return Criado(DiretoriosDocumentosDoAplicativo().BackupXMLVenda); }
QString DiretorioIBPT() { return Criado(DiretoriosDocumentosDoAplicativo().IBPT); }
QString DiretorioEnvioFisco() { return Criado(DiretoriosDocumentosDoAplicativo().EnvioFisco); }

} // namespace Kestro::PDV::Fiscal
