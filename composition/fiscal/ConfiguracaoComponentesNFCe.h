#pragma once
// How the PDV data module configures its NF-e components for NFC-e: the
// interactive component from the terminal's rows, then the fiscal queue's
// component as its exact copy, with the interactive executor dropped, the
// operating mode "not configured" and the fiscal scheduler stopped while it
// runs; and the weighed-goods label mask.
//
// Thread: the main thread.
#include <QString>
#include <functional>

#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/ssl/DadosCertificado.h"
#include "printing/danfe/ConfiguracaoDANFE.h"

namespace Kestro::PDV::Composicao {

struct TDependenciasConfiguracaoNFe {
    Fiscal::TKacNFe* Comercial = nullptr;
    Fiscal::TKacNFe* Fila = nullptr;
    std::function<Fiscal::TModoOperacaoPDV()> Modo;
    std::function<void(Fiscal::TModoOperacaoPDV)> DefinirModo;
    std::function<void(bool)> DefinirConfiguracaoFiscalDisponivel;
    std::function<void()> DescartarExecutorComercial;
    std::function<bool()> ProcessamentoFiscalAtivo;
    std::function<void()> PararProcessamentoFiscal;
    std::function<void()> IniciarProcessamentoFiscal;
    // Sets and creates the fiscal folders (documents, schemas, temporary).
    std::function<void()> ConfigurarDiretoriosFiscais;
    std::function<QString()> PastaArquivos, PastaSchemas, PastaTemporaria;
    // The folder whose PFX files hold the certificate the terminal names by its
    // serial number (the one the settings centre lists).
    std::function<QString()> PastaCertificados;
    // Optional: the DANFE's mail account, linked to the interactive component.
    std::function<void()> ConfigurarEmail;
    // Optional: records the certificate the configuration names, once it loads.
    std::function<void(const Fiscal::TDadosCertificado&)> RegistrarCertificado;
    Fiscal::TDependenciasConfiguracaoTerminalNFCe Terminal;
    std::function<bool()> ModoValidacaoLocal;
    std::function<void(const QString&)> RegistrarLog;
};

// Configures both components; on failure the non-fiscal mode is restored
// when it was the mode, the exception passes and the scheduler stays stopped.
void ConfigurarNFe(const TDependenciasConfiguracaoNFe& dependencias);

// The DANFE layouts' settings from the terminal row and what the terminal
// configuration read for them (tax key and source, margins), under the
// program's commercial name; the caller's closure hands them to
// EscolherDANFE. `utilizaA4` and `pastaPDF` are the printing settings'.
[[nodiscard]] Impressao::TConfiguracaoDANFE ConfiguracaoDANFEDoTerminal(
    const Fiscal::TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe, const Fiscal::TLeitorColuna& terminal,
    bool validacaoLocal, bool utilizaA4, const QString& pastaPDF);

// A label mask typed in the settings: trimmed and upper-cased into
// `normalizada`; empty is valid (the default applies); otherwise 13
// characters matching "^2C+(P+T*|T+P*)D$".
[[nodiscard]] bool ValidarMascaraEtiqueta(const QString& mascara, QString& normalizada);
// The first non-blank of the catalogue's mask, the terminal's and "2CCCCTTTTTTTD".
[[nodiscard]] QString MascaraEtiquetaBalanca(const QString& catalogo, const QString& terminal);

} // namespace Kestro::PDV::Composicao
