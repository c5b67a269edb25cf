#pragma once
// The terminal's NFC-e set-up: the interactive NF-e component configured from
// the company row, the terminal's configuration row and the IBPT table; its
// copy onto the fiscal queue's component; the checks the checkout makes
// before a sale (UF, series, CSC, schema files, digital certificate) with the
// certificate's warning and block; the manual offline switch; the receipt
// printer's port rules.
//
// Thread: the main thread (the caller stops the fiscal scheduler while the
// interactive component is configured). The configuration raises on failure;
// the checks return texts (empty: nothing to report) and only the opening of
// a sale and the offline switch raise.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Resultado.h"

namespace Kestro::BancoDados {
class TConexao;
class TTransacao;
} // namespace Kestro::BancoDados

namespace Kestro::PDV::Fiscal {

class TKacDFe;
class TKacNFe;

// The WEBSERVICE section of the configuration file.
struct TOpcoesWebserviceNFCe {
    bool Salvar = false;
    bool AjustaAguardaConsultaRet = true;
    int TimeOut = 60000;              // ms
    int AguardarConsultaRet = 15000;  // ms
    int IntervaloTentativas = 10000;  // ms
    int Tentativas = 10;
};

// A column of a row as text (NULL or absent: empty).
using TLeitorColuna = std::function<QString(const QString& coluna)>;
// The reader over a row read from the database.
[[nodiscard]] TLeitorColuna LeitorDoRegistro(BancoDados::TRegistro registro);

// The DANFE settings the nfce layer cannot reach (the layouts live in the
// printing area): the caller's closures, run in this order.
struct TDependenciasConfiguracaoTerminalNFCe {
    // The company row (TB_EMPRESA, ID_EMPRESA = 1); nullopt when missing.
    std::function<std::optional<TLeitorColuna>()> AbrirEmpresa;
    // The terminal's row of TB_ECF_CONFIGURACAO; nullopt when missing.
    std::function<std::optional<TLeitorColuna>()> AbrirConfiguracao;
    // "SELECT FIRST 1 CHAVE, FONTE FROM TB_IBPT_TABELA"; nullopt when empty.
    std::function<std::optional<TLeitorColuna>()> ConsultarIBPT;
    std::function<TOpcoesWebserviceNFCe()> ConsultarWebservice;
    std::function<void()> ConfigurarPosPrinter;
    std::function<void()> ConfigurarKacPAFNFCe;
    // Chooses the DANFE (the receipt printer's in validation mode or for
    // "ESCPOS (COMUNICAÇÃO DIRETA)", else the graphic one) and configures it
    // from the row, with the tax key and source of the IBPT table.
    struct TDANFE {
        bool EscPos = false;
        QString ChaveTributos, FonteTributos;
        double MargemTopo = 0, MargemRodape = 0, MargemDireita = 0, MargemEsquerda = 0;
    };
    std::function<void(const TDANFE& danfe, const TLeitorColuna& terminal)> ConfigurarDANFE;
    // The secret columns (certificate password, CSC token, proxy password)
    // are stored protected; this turns the stored form back into the value,
    // kept only in memory for the component.
    std::function<QString(const QString& coluna, const QString& gravado)> AbrirSegredo;
};

inline constexpr char ImpressoraEscPosDireta[] = "ESCPOS (COMUNICAÇÃO DIRETA)";

// Configures the component (files, general, CSC and certificate, web
// service) and runs the caller's printer, PAF and DANFE closures. Raises
// "Dados da empresa não foram configurados, impossível continuar!" or
// "Módulo DF-e ainda não foi configurado, impossível continuar!"; the
// closures' and the settings' exceptions pass unchanged.
void ConfigurarTerminalNFCe(TKacNFe& componente, const QString& pastaDocumentos, const QString& pastaTemporaria,
                            const QString& pastaSchemas, const TDependenciasConfiguracaoTerminalNFCe& dependencias,
                            bool modoValidacao);
void ConfigurarArquivosNFe(TKacNFe& componente, const QString& pastaDocumentos, const QString& pastaTemporaria,
                           const QString& pastaSchemas);
void ConfigurarGeralNFe(TKacNFe& componente);
// `coluna` gives the secret columns already opened.
void ConfigurarCSCECertificado(TKacNFe& componente, const TLeitorColuna& coluna);
void ConfigurarWebserviceNFe(TKacNFe& componente, const TOpcoesWebserviceNFCe& opcoes, const TLeitorColuna& coluna);
// Only "P" selects production.
[[nodiscard]] bool AmbienteProducaoDoTerminal(const QString& tipoAmbiente);

// The fiscal queue's component becomes a copy of the configured interactive
// one: documents and events cleared, every setting assigned, the
// certificate's password included (a serial number is looked up among the
// password-protected PFX files, as for the PAF copy).
void CopiarConfiguracaoNFe(TKacNFe& destino, TKacNFe& origem);
// The PAF-NFC-e component signs with the terminal's settings: the security
// libraries, alert format, state, query wait, line break, CSRT identifier and
// the certificate with its password (the whole source of it: serial number,
// folder, PFX file or data, since here a certificate is never a store entry
// alone).
void CopiarConfiguracaoNFeParaPAF(TKacDFe& paf, TKacNFe& nfe);

// What the configuration pendencies read of the component.
struct TConfiguracaoEmissaoNFCe {
    int Serie = 0;
    bool TemCSC = false;
    QString PastaSchemas;
};

using TRelogio = std::function<QDateTime()>;
// The certificate's validity; invalid: none available. May raise.
using TLeitorValidadeCertificado = std::function<QDateTime()>;

// The first configuration problem (series, CSC, schemas, certificate);
// empty in validation mode or when all is well.
[[nodiscard]] QString PendenciaConfiguracaoNFCe(bool modoValidacao, const TConfiguracaoEmissaoNFCe& configuracao,
                                                const TRelogio& agora,
                                                const std::function<bool(const QString&)>& arquivoExiste,
                                                const TLeitorValidadeCertificado& validade);
// The UF of the NFC-e against the company's; empty in validation mode.
[[nodiscard]] QString PendenciaUFNFCe(bool modoValidacao, const QString& ufEmpresa, const QString& ufNFCe);

struct TAvisoCertificado {
    QString Aviso;    // asked at the opening of a sale (15 days before)
    QString Bloqueio; // sales blocked (24 hours before, or the check failed)
};
[[nodiscard]] TAvisoCertificado AvisoVencimentoCertificado(const TRelogio& agora,
                                                           const TLeitorValidadeCertificado& validade);
// Raises EInvalidOpException with the block; asks the warning (false: EAbort
// "A abertura da venda foi cancelada pelo operador."), then checks again.
void ValidarCertificadoNaAberturaDaVenda(const TRelogio& agora, const TLeitorValidadeCertificado& validade,
                                         const std::function<bool(const QString&)>& perguntar);
// 0 at or after the validity, else whole days, at least 1.
[[nodiscard]] int DiasAteVencimento(const QDateTime& validade, const QDateTime& agora);
// The main window's certificate panel: below 31 days.
[[nodiscard]] bool AvisarVencimentoCertificado(int dias);

// The manual offline switch. With the REST integration in use, turning it
// on logs and raises "Integração via Webservice não permite entrada em modo
// off-line de emissão de NFC-e"; otherwise the setter applies it, the flag
// keeps it and the log gets "ENTRANDO NO MODO OFF-LINE" / "SAINDO DO MODO
// OFF-LINE".
void AlterarModoOffline(bool integracaoREST, bool novoModo, bool& modo, const std::function<void(bool)>& aplicar,
                        const std::function<void(const QString&)>& registrar);
[[nodiscard]] bool PermiteAlternarModoOffline(bool nfceHabilitada, int pendentes);
// 1 REST integration, 2 offline forced by configuration, 3 manual offline, 0 none.
[[nodiscard]] int IndicadorModoEmissao(bool integracaoREST, bool offlineForcado, bool offlineManual);

[[nodiscard]] bool ImpressoraComunicacaoDireta(const QString& impressora);
// The configured port for direct communication, else "RAW:" + printer name.
[[nodiscard]] QString PortaImpressora(bool direta, const QString& porta, const QString& impressora);
// "FILE:" + the program folder + "impressao-validacao.txt".
[[nodiscard]] QString PortaImpressaoValidacao(const QString& pastaPrograma);

// The ICMS ad rem rate of a fuel by its ANP code (TB_COMBUSTIVEIS_MONOFASICA),
// four decimals; 0 when the code is not there. The second form reads in a
// transaction of its own on `conexao`.
[[nodiscard]] Currency LerAdRemICMSCombustivel(BancoDados::TTransacao& transacao, int codigoANP);
[[nodiscard]] Currency BuscarAdRemICMSCombustivel(BancoDados::TConexao& conexao, int codigoANP);

} // namespace Kestro::PDV::Fiscal
