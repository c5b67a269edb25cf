#pragma once
// The static PIX code (BR Code, EMV merchant-presented payload) shown at the
// checkout for a manual PIX receipt, and its QR image. Nothing is sent to any
// provider: the operator confirms the money arrived.
#include <QImage>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Pagamentos {

// The terminal's PIX key with the company's name and city.
using TDadosPixManual = Infraestrutura::TDadosPixManual;
using TLerDadosPixManual = std::function<TDadosPixManual()>;
using TGerarCodigoPix = std::function<QString()>;

// Field limits of the BR Code: merchant name 25, city 15, and the key so that
// the account field (26) stays within 99 characters.
inline constexpr int LimiteNomePix = 25;
inline constexpr int LimiteCidadePix = 15;
inline constexpr int LimiteChavePix = 77;
// The amount (field 54) takes at most 13 characters: up to 9999999999.99.
inline constexpr int LimiteValorPix = 13;

class TPixBRCode {
public:
    // Raises Exception "Valor a ser cobrado não foi informado!" for a value
    // not above zero; EVenda "Valor acima do limite do PIX (R$ 9.999.999.999,99)."
    // for one whose field would pass 13 characters; "Chave PIX nao configurada para este terminal."
    // for an empty key, "Chave PIX invalida." for a key over 77 characters,
    // "Nome e cidade do recebedor sao obrigatorios para o PIX." for an empty
    // name or city. Every control character (CR and LF too) becomes a blank
    // before name and city are cut to 25 and 15 characters (banking apps
    // refuse longer ones); an e-mail key is written in lower case.
    [[nodiscard]] static QString GeraPix(const QString& chave, const QString& nome, const QString& cidade,
                                         Currency valor);
    // CRC-16/CCITT-FALSE over the bytes of the text (Latin-1).
    [[nodiscard]] static quint16 CRC16(const QByteArray& dados);
};

[[nodiscard]] QString GerarCodigoPixManual(const TLerDadosPixManual& ler, Currency valor);

// The QR image of the code: one module per pixel, scaled to the given
// height (width when that is smaller), black on white.
[[nodiscard]] QImage ImagemQRCodePix(const QString& codigo, int largura, int altura);

} // namespace Kestro::PDV::Pagamentos
