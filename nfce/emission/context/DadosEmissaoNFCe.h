#pragma once
// The fiscal context of an NFC-e: everything its document is assembled from,
// gathered once when the document is created for a concluded sale and stored
// with it as a versioned JSON text (TDocumentoFiscal::DadosMontagem). Every
// later preparation rebuilds the NFC-e from that stored text, never from the
// live sale or the terminal's live settings.
//
// Plain values, safe on any thread. Date-times are local wall-clock times; a
// null QDateTime is the zero date (30 December 1899 00:00).
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/DadosCartaoNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {

using Vendas::TDadosVenda;

// Identity of the document: reserved by the fiscal store and copied in by the
// gateway before every assembly. The stored context carries only the program
// version here (the rest is zero, false or empty).
struct TIdentificacaoNFCe {
    int Serie = 0;
    int Numero = 0;
    int CodigoNumerico = 0; // cNF, 8 digits
    QDateTime Emissao;
    QDateTime InicioContingencia; // null when not offline
    bool Offline = false;
    QString Justificativa;
    QString VersaoAplicativo; // verProc

    bool operator==(const TIdentificacaoNFCe&) const = default;
};

// The shop: the terminal's issuer record, as the connection module reads it.
using Infraestrutura::TEmitenteNFCe;

struct TConsumidorNFCe {
    QString Documento; // CPF or CNPJ as typed
    QString Nome;

    bool operator==(const TConsumidorNFCe&) const = default;
};

// The software maker (infRespTec).
struct TResponsavelTecnicoNFCe {
    QString CNPJ;
    QString Contato;
    QString Email;
    QString Telefone;

    bool operator==(const TResponsavelTecnicoNFCe&) const = default;
};

struct TDadosEmissaoNFCe {
    TDadosVenda Venda;
    TIdentificacaoNFCe Identificacao;
    TEmitenteNFCe Emitente;
    TConsumidorNFCe Consumidor;
    TResponsavelTecnicoNFCe Responsavel;
    QList<TDadosCartaoNFCe> Cartoes; // one per electronic payment
    QString InformacoesAdicionais;

    bool operator==(const TDadosEmissaoNFCe&) const = default;
};

// What the terminal knows before a document exists.
struct TContextoEmissaoVenda {
    TDadosEmissaoNFCe Dados; // emitter, program version and technical responsible
    int Ambiente = 0;        // 1 production, 2 homologation
    int Serie = 0;
    int UltimoNumero = 0;

    // Everything empty or zero except the emitter, the program version, the
    // maker's technical responsible (build settings), Ambiente (1 when
    // `producao`, else 2), Serie and UltimoNumero.
    static TContextoEmissaoVenda ParaPDV(const TEmitenteNFCe& emitente, const QString& versaoAplicativo, bool producao,
                                         int serie, int ultimoNumero);
};

// Supplied by the composition: the terminal's current context.
using TCapturarContextoEmissao = std::function<TContextoEmissaoVenda()>;

// The card group of one approved electronic payment (SiTef, POS, other), as
// the payments subsystem derives it. Supplied by the composition.
using TDadosCartaoPagamento = std::function<TDadosCartaoNFCe(const Vendas::TPagamentoVenda&)>;

// The context a new document of the sale is stored with: the terminal's
// context with the sale, its consumer and additional information, and one
// card entry per approved payment of the means SiTef, POS or other (in
// payment order). EArgumentNilException "DadosCartao" when such a payment
// exists and no closure was given.
[[nodiscard]] TDadosEmissaoNFCe ComporDadosEmissao(const TContextoEmissaoVenda& contexto, const TDadosVenda& venda,
                                                   const TDadosCartaoPagamento& dadosCartao);

// The fiscal context JSON, version 1: compact, members in fixed order, plain
// ASCII (everything else escaped); the sale embedded as its snapshot text.
[[nodiscard]] QString DadosEmissaoParaJSON(const TDadosEmissaoNFCe& dados);
// Raises EConvertError "Contexto fiscal invalido" (not JSON, not an object),
// "Versao de contexto fiscal nao suportada" ("versao" not 1), the sale
// snapshot reader's errors, and EConvertError for a missing member or one of
// another type. Nothing partial is returned.
[[nodiscard]] TDadosEmissaoNFCe DadosEmissaoDeJSON(const QString& texto);

// A consumer document of zeros and punctuation (000.000.000-00): at least one
// "0" and otherwise only blanks, tabs, CR, LF, "-", "." and "/".
[[nodiscard]] bool SomenteZeros(const QString& texto);

// The terminal's operating mode (APP_TIPO of its configuration).
enum class TModoOperacaoPDV { mopNaoConfigurado, mopNFCe, mopNaoFiscal };
using enum TModoOperacaoPDV;

// Trimmed and upper-cased: "NFCE" or "NAO_FISCAL"; anything else raises
// EArgumentException "Tipo de aplicativo invalido: configure NFC-e ou nao fiscal.".
[[nodiscard]] TModoOperacaoPDV LerModoOperacaoPDV(const QString& texto);

} // namespace Kestro::PDV::Fiscal
