/*
 * Builds the text of a PIX code from the receiver's key, name, city and amount, and turns such a
 * text into a QR image. GeraPix checks the cleaned inputs, nests them as id, length and value
 * through Campo, and closes with a CRC over all that precedes it. A change to a field therefore
 * has to come before that last step.
 */
#include "checkout/fechamento/PixBRCode.h"

#include "foundation/commercial/ComercialModelos.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::Pagamentos {

namespace {

// Trimmed, accents to base letters, anything outside printable ASCII as a
// blank: the BR Code holds nothing else, CR and LF in a name included.
QString Limpar(const QString& valor) {
    QString s = Comercial::RemoverAcentos(valor.trimmed());
    for (QChar& c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E) c = QLatin1Char(' ');
    }
    return s;
}

// The directory keeps e-mail keys in lower case: as typed, the payer's bank
// finds no key.
QString ChavePix(const QString& chave) {
    const QString k = Limpar(chave);
    return k.contains(QLatin1Char('@')) ? k.toLower() : k;
}

// The length is counted after cleaning and fits its two digits only up to 99 characters, hence the
// limits on the values: "BR" under id 58 becomes 5802BR.
QString Campo(const char* id, const QString& valor) {
    const QString v = Limpar(valor);
    return QLatin1String(id) + QStringLiteral("%1").arg(v.size(), 2, 10, QLatin1Char('0')) + v;
}

QString ValorPix(Currency valor) {
    const int64_t centavos = Comercial::ArredondarABNT(valor).ToScaled(2);
    // The cents keep two digits: 505 gives 5.05, where an unpadded remainder would read 5.5.
    return QStringLiteral("%1.%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

quint16 TPixBRCode::CRC16(const QByteArray& dados) {
    quint16 crc = 0xFFFF;
    for (const char ch : dados) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return crc;
}

QString TPixBRCode::GeraPix(const QString& chave, const QString& nome, const QString& cidade, Currency valor) {
    if (valor <= Currency())
        throw Exception(QStringLiteral("Valor a ser cobrado não foi informado!"));
    // A longer field is no BR Code: the payer's bank would refuse it.
    const QString valorPix = ValorPix(valor);
    if (valorPix.size() > LimiteValorPix)
        throw Vendas::EVenda(QStringLiteral("Valor acima do limite do PIX (R$ 9.999.999.999,99)."));
    const QString k = ChavePix(chave);
    if (k.isEmpty())
        throw Vendas::EVenda(QStringLiteral("Chave PIX nao configurada para este terminal."));
    if (k.size() > LimiteChavePix)
        throw Vendas::EVenda(QStringLiteral("Chave PIX invalida."));
    // Trimmed again because the cut can end on a blank and control characters have become blanks;
    // the emptiness test below relies on it.
    const QString n = Limpar(nome).left(LimiteNomePix).trimmed();
    const QString c = Limpar(cidade).left(LimiteCidadePix).trimmed();
    if (n.isEmpty() || c.isEmpty())
        throw Vendas::EVenda(QStringLiteral("Nome e cidade do recebedor sao obrigatorios para o PIX."));

    // Field 26 explains the key limit: 18 characters for its subfield 00, 4 for the key's id and
    // length and 77 for the key make 99. The closing 6304 is the id and length of the CRC field
    // and is itself part of the summed text.
    QString texto = Campo("00", QStringLiteral("01")) +
                    Campo("26", Campo("00", QStringLiteral("BR.GOV.BCB.PIX")) + Campo("01", k)) +
                    Campo("52", QStringLiteral("0000")) + Campo("53", QStringLiteral("986")) +
                    Campo("54", valorPix) + Campo("58", QStringLiteral("BR")) + Campo("59", n) +
                    Campo("60", c) + Campo("62", Campo("05", QStringLiteral("***"))) + QStringLiteral("6304");
    // Padded to four digits, as the 04 before it announces: 0x1AB is written 01AB.
    return texto + QStringLiteral("%1").arg(CRC16(texto.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

QString GerarCodigoPixManual(const TLerDadosPixManual& ler, Currency valor) {
    const TDadosPixManual d = ler ? ler() : TDadosPixManual{};
    return TPixBRCode::GeraPix(d.Chave, d.Nome, d.Cidade, valor);
}

QImage ImagemQRCodePix(const QString& codigo, int largura, int altura) {
    const QImage modulos = Impressao::ImagemQRCode(codigo);
    if (modulos.isNull() || largura <= 0 || altura <= 0)
        return {};
    const int lado = largura < modulos.height() ? largura : altura;
    // Fast transformation repeats pixels instead of blending them, so the modules keep hard edges.
    return modulos.scaled(lado, lado, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace Kestro::PDV::Pagamentos
