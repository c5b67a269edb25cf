#pragma once
// The identification of the developer and of the PAF-NFC-e: fixed data of
// this program joined with the values the installer keeps in section
// IDENTIFICACAO_APLICATIVO of the configuration file. Shown on the fiscal
// menu's first page and written in the Z2 and Z3 registers and the Santa
// Catarina file. Nothing here validates (the Z2 and Z9 checks do).
//
// Thread: any; the reader given decides where the values come from.
#include <QString>
#include <QStringList>
#include <functional>

namespace Kestro::PDV::Fiscal {

struct TIdentificacaoDesenvolvedor {
    QString CNPJ, RazaoSocial, EnderecoCompleto, Telefone, ResponsavelTecnico, Site, IE, IM, UF;
};

// Reads a value of the configuration (empty when missing).
using TLerValorConfiguracao = std::function<QString(const QString& secao, const QString& chave)>;

// The developer's and the application's fixed data. The one place of the
// software house's identity (PAF files, fiscal menu, SiTef's automation
// data): the CNPJ is a placeholder with valid check digits, not a maker's,
// until a certified developer's name and CNPJ replace both.
inline constexpr char CNPJDesenvolvedorPAF[] = "99999999000191";
inline constexpr char RazaoSocialDesenvolvedorPAF[] = "Kestro Sistemas de Automacao Comercial Ltda";
inline constexpr char TelefoneDesenvolvedorPAF[] = "(11) 4003-5378";
inline constexpr char SiteDesenvolvedorPAF[] = "https://www.kestro.com.br";
inline constexpr char NomeComercialPAF[] = "Kestro PDV";
inline constexpr char SecaoIdentificacaoAplicativo[] = "IDENTIFICACAO_APLICATIVO";

struct TIdentificacaoAplicativo {
    TIdentificacaoDesenvolvedor Desenvolvedor;
    QString Nome, Versao, DataAtualizacaoInstalada;

    // The fixed data, `versao` and the configuration's values.
    static TIdentificacaoAplicativo Criar(const QString& versao, const TLerValorConfiguracao& lerValor);
    // EArgumentNilException "Configuracao" without a reader.
    void CarregarConfiguracao(const TLerValorConfiguracao& lerValor);
    // The 15 lines of the fiscal menu; a blank value is "Nao cadastrado".
    [[nodiscard]] QStringList Linhas() const;
};

// The identification of the running program: the executable's build stamp
// ("YYYY.MM.DD.zzz") and the global configuration file.
[[nodiscard]] TIdentificacaoAplicativo IdentificacaoAplicativo();

} // namespace Kestro::PDV::Fiscal
