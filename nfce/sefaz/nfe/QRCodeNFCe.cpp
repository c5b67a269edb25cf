// The NFC-e QR code (versions 1, 2 and 3), the consultation address and the
// contingency key of the NF-e component.
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/document/DFeException.h"

#include <QCryptographicHash>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

// The states whose consultation pages read the hexadecimal in lower case.
bool HexMinusculo(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

// toHex() yields lower-case digits, so only the other states need converting: byte 0x4A gives "4a"
// for cUF 35 and "4A" for cUF 33. The case matters because the result is part of the text that
// gets hashed.
QString Hex(const QByteArray& bytes, int cUF) {
    const QString h = QString::fromLatin1(bytes.toHex());
    return HexMinusculo(cUF) ? h : h.toUpper();
}

// Forty upper-case digits whatever the state; HexMinusculo applies to the parameters, not to this
// hash.
QString Sha1(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

QString Valor2(const TDecimal& v) { return v.Texto(2); }

QString Ambiente(TKacTipoAmbiente a) { return a == taProducao ? QStringLiteral("1") : QStringLiteral("2"); }

// The 44 digits from the first pair of consecutive digits on.
QString ChaveDoId(const QString& id) { return RemoverPrefixoChave(id); }

// Index 34 is the 35th digit of the access key, the emission type; 9 means an NFC-e issued in
// offline contingency. The size test keeps at() within range for a short or empty key.
bool Offline(const QString& chave) { return chave.size() >= 35 && chave.at(34) == u'9'; }

QString ConsumidorReduzido(const QString& cnpjCpf) { return ApenasLetrasENumeros(cnpjCpf).toUpper(); }

// A foreign identification takes precedence over CNPJ or CPF and keeps its own punctuation; only
// the national number is reduced to letters and digits.
QString Consumidor(const TDest& dest) {
    return (dest.idEstrangeiro.isEmpty() ? ConsumidorReduzido(dest.CNPJCPF) : dest.idEstrangeiro).trimmed();
}

// An address already holding "?p=" is left alone, so the parameter marker never appears twice.
QString ComP(const QString& base) { return base.contains(QStringLiteral("?p=")) ? base : base + QStringLiteral("?p="); }

} // namespace

// Any layout but 4.00 gives veqr000, which both GetURLQRCode overloads treat as version 1. For
// 4.00 the configured version is raised to at least veqr100. The comparison relies on the
// enumerators being declared in ascending order.
TVersaoQrCode TKacNFe::AjustarVersaoQRCode(TVersaoQrCode versao, TVersaoDF versaoXML) {
    if (versaoXML != ve400) return veqr000;
    return versao < veqr100 ? veqr100 : versao;
}

// Versions 1 and 2 call this before building any text, so a missing code ends in an exception and
// not in a partial address. The cast is there only to reach the non-const Configuracoes().
QString TKacNFe::CSCExigido() const {
    // The QR code's hash proves the shop knows its secret; a made-up code
    // would give a QR code nobody can check.
    const QString csc = const_cast<TKacNFe*>(this)->Configuracoes().Geral().CSC();
    if (csc.isEmpty()) throw EKacNFeException(QStringLiteral("CSC nao configurado para o QR Code da NFC-e"));
    return csc;
}

QString TKacNFe::UrlServicoNFCe(const QString& modelo, int cUF, TKacTipoAmbiente tpAmb, const QString& chave,
                                double versao) {
    return LerURLDeParams(modelo, CUFtoUF(cUF), tpAmb, chave, versao);
}

// Converting first matters around midnight: 00:30 on the 10th at -03:00 is 23:30 on the 9th at
// -04:00, so a clock at -04:00 gives "09".
QString TKacNFe::DiaEscrito(const QDateTime& dhEmi, int cUF) {
    // The day of dhEmi as the document writes it, on the settings' clock.
    return NoRelogioUF(Configuracoes().WebServices().TimeZoneConf, CUFtoUF(cUF), dhEmi).toString(QStringLiteral("dd"));
}

QString TKacNFe::QRCodeVersao1(const QString& base, const QString& chave, TKacTipoAmbiente tpAmb, const QString& dest,
                               const QDateTime& dhEmi, const TDecimal& vNF, const TDecimal& vICMS,
                               const QString& digestHex, int cUF) {
    const QString csc = CSCExigido();
    // As dhEmi is written: its clock and offset on the settings' zone.
    const QString emissao = DataHoraComFusoUF(Configuracoes().WebServices().TimeZoneConf, CUFtoUF(cUF), dhEmi);
    // Version 1 pads the identifier to six digits, so "1" becomes "000001"; version 2 writes the
    // bare number. Text that is not a number counts as 0.
    const QString token = QStringLiteral("%1").arg(Configuracoes().Geral().IdCSC().toInt(), 6, 10, QChar(u'0'));
    QString p = QStringLiteral("chNFe=") + chave + QStringLiteral("&nVersao=100&tpAmb=") + Ambiente(tpAmb);
    // Without a recipient the whole parameter is left out, name included, and the hash covers the
    // text without it.
    if (!dest.isEmpty()) p += QStringLiteral("&cDest=") + dest;
    // The date-time goes out as the hexadecimal of its characters, so a "2" in it is written as
    // "32".
    p += QStringLiteral("&dhEmi=") + Hex(emissao.toUtf8(), cUF) + QStringLiteral("&vNF=") + Valor2(vNF) +
         QStringLiteral("&vICMS=") + Valor2(vICMS) + QStringLiteral("&digVal=") + digestHex + QStringLiteral("&cIdToken=");
    // The CSC is added only to the hashed text and never reaches the address. The order p, token,
    // CSC must stay as it is, since another order gives another hash.
    const QString hash = Sha1(p + token + csc);
    return base + (base.contains(u'?') ? u'&' : u'?') + p + token + QStringLiteral("&cHashQRCode=") + hash;
}

QString TKacNFe::QRCodeVersao2(const QString& base, const QString& chave, char digito, TKacTipoAmbiente tpAmb,
                               const QDateTime& dhEmi, const TDecimal& vNF, const QString& digestHex) {
    const QString csc = CSCExigido();
    const QString token = QString::number(Configuracoes().Geral().IdCSC().toInt());
    // Online the parameter is key|digit|environment|token|hash. Offline, day, total and digest go
    // in before the token. texto already ends in a bar, and the CSC follows the token in the
    // hashed text without one.
    QString texto = chave + u'|' + QLatin1Char(digito) + u'|' + Ambiente(tpAmb) + u'|';
    if (Offline(chave))
        texto += DiaEscrito(dhEmi, chave.left(2).toInt()) + u'|' + Valor2(vNF) + u'|' + digestHex + u'|';
    const QString hash = Sha1(texto + token + csc);
    return ComP(base) + texto + token + u'|' + hash;
}

QString TKacNFe::GetURLQRCode(const TNFe& nfe) {
    const QString chave = ChaveDoId(nfe.infNFe.ID);
    const int cUF = nfe.Ide.cUF;
    bool ok = false;
    const TVersaoDF versaoXML = DblToVersaoDF(ok, nfe.infNFe.Versao);
    // Model 55 is fixed at version 3 whatever the settings say; the configured version counts for
    // the other models only.
    TVersaoQrCode versao = nfe.Ide.modelo == 55 ? veqr300 : AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, versaoXML);
    const QString modelo = nfe.Ide.modelo == 55 ? QStringLiteral("NFe") : QStringLiteral("NFCe");
    const double nVersao = versao == veqr300 ? 3.0 : versao == veqr200 ? 2.0 : 1.0;
    const QString base = UrlServicoNFCe(modelo, cUF, nfe.Ide.tpAmb, QStringLiteral("URL-QRCode"), nVersao);
    // This is the hexadecimal of the DigestValue text itself, not of decoded bytes. The signature
    // must be in nfe beforehand, because version 1 and the offline form of version 2 carry this
    // value.
    const QString digest = Hex(nfe.signature.DigestValue.toLatin1(), cUF);
    const TDecimal& vNF = nfe.Total.ICMSTot.vNF;

    if (versao == veqr200) return QRCodeVersao2(base, chave, '2', nfe.Ide.tpAmb, nfe.Ide.dEmi, vNF, digest);
    if (versao == veqr300) {
        // Online, version 3 is just key|3|environment: no CSC, token or hash is involved.
        QString texto = chave + QStringLiteral("|3|") + Ambiente(nfe.Ide.tpAmb);
        if (Offline(chave)) {
            const QString doc = ConsumidorReduzido(nfe.Dest.CNPJCPF);
            // The length of the reduced number picks the type: 14 characters give 1, 11 give 2,
            // and otherwise a foreign identification gives 3. With no recipient the type stays
            // empty but its bar is still written, so later fields keep their positions.
            const QString tipo = doc.size() == 14 ? QStringLiteral("1")
                                 : doc.size() == 11 ? QStringLiteral("2")
                                 : !nfe.Dest.idEstrangeiro.isEmpty() ? QStringLiteral("3")
                                                                    : QString();
            texto += u'|' + DiaEscrito(nfe.Ide.dEmi, cUF) + u'|' + Valor2(vNF) + u'|' + tipo + u'|' +
                     Consumidor(nfe.Dest);
            // The right side is evaluated before += changes texto, so the SHA-1 based value covers
            // everything up to the recipient, without the bar that precedes the value.
            texto += u'|' + QString::fromLatin1(SSL().CalcHash(texto.toUtf8(), TSSLDgst::dgstSHA1,
                                                               TSSLHashOutput::outBase64, true));
        }
        return ComP(base) + texto;
    }
    return QRCodeVersao1(base, chave, nfe.Ide.tpAmb, Consumidor(nfe.Dest), nfe.Ide.dEmi, vNF, nfe.Total.ICMSTot.vICMS,
                         digest, cUF);
}

// For callers that have the fields but no TNFe. versao is the XML layout version, not the QR
// code's; the latter comes from the settings through AjustarVersaoQRCode.
QString TKacNFe::GetURLQRCode(int cUF, TKacTipoAmbiente tpAmb, const QString& chaveNFe, const QString& destinatario,
                              const QDateTime& dhEmi, const TDecimal& vNF, const TDecimal& vICMS,
                              const QString& digestValue, double versao) {
    bool ok = false;
    const TVersaoQrCode v = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, DblToVersaoDF(ok, versao));
    const QString chave = ChaveDoId(chaveNFe);
    const double nVersao = v == veqr300 ? 3.0 : v == veqr200 ? 2.0 : 1.0;
    const QString base = UrlServicoNFCe(QStringLiteral("NFCe"), cUF, tpAmb, QStringLiteral("URL-QRCode"), nVersao);
    const QString digest = Hex(digestValue.toLatin1(), cUF);
    // The comparison also takes in veqr000, so layouts other than 4.00 get the version 1 text.
    if (v <= veqr100) return QRCodeVersao1(base, chave, tpAmb, destinatario.trimmed(), dhEmi, vNF, vICMS, digest, cUF);
    return QRCodeVersao2(base, chave, v == veqr300 ? '3' : '2', tpAmb, dhEmi, vNF, digest);
}

QString TKacNFe::GetURLConsultaNFCe(int cUF, TKacTipoAmbiente tpAmb, double versao) {
    bool ok = false;
    const TVersaoQrCode v = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, DblToVersaoDF(ok, versao));
    const bool nfce = Configuracoes().Geral().ModeloDF() == moNFCe;
    return UrlServicoNFCe(nfce ? QStringLiteral("NFCe") : QStringLiteral("NFe"), cUF, tpAmb,
                          nfce ? QStringLiteral("URL-ConsultaNFCe") : QStringLiteral("URL-ConsultaNFe"),
                          VersaoQrCodeToDbl(v));
}

// Turns an EKacDFeException from the address lookup into an empty string; other exceptions pass
// through. versaoQRCode is used as given, without AjustarVersaoQRCode.
QString TKacNFe::EnderecoQRCodeNFCe(int cUF, TKacTipoAmbiente tpAmb, int versaoQRCode) {
    try {
        return UrlServicoNFCe(QStringLiteral("NFCe"), cUF, tpAmb, QStringLiteral("URL-QRCode"), versaoQRCode);
    } catch (const EKacDFeException&) {
        return {};
    }
}

// Builds 35 digits and a check digit: state 2, emission type 1, recipient 14, total 14, ICMS flag
// 1, ST flag 1, day 2. Padding keeps every field at its width, which gives the key its fixed 36
// positions.
QString TKacNFe::GerarChaveContingencia(const TNFe& nfe) {
    const bool exterior = nfe.Dest.EnderDest.UF == u"EX";
    QString uf;
    if (exterior) uf = QStringLiteral("99");
    else {
        // The state is the first two digits of the municipality code, 3550308 giving "35". An
        // outgoing document takes the recipient's municipality, an incoming one the issuer's.
        const int cMun = nfe.Ide.tpNF == tnSaida ? nfe.Dest.EnderDest.cMun : nfe.Emit.EnderEmit.cMun;
        uf = QString::number(cMun).left(2);
    }
    QString tipo = QStringLiteral("0");
    switch (nfe.Ide.tpEmis) {
    case teContingencia: tipo = QStringLiteral("2"); break;
    case teFSDA: tipo = QStringLiteral("5"); break;
    case teSVCAN: tipo = QStringLiteral("6"); break;
    case teSVCRS: tipo = QStringLiteral("7"); break;
    default: break;
    }
    const QString consumidor =
        exterior ? QString(14, u'0') : PreencherEsquerda(nfe.Dest.CNPJCPF.trimmed(), 14, u'0', true);
    // Whole cents, halves to even.
    const QString centavos =
        nfe.Total.ICMSTot.vNF.Arredondar(2, TArredondamento::MeioParaPar).Texto(2).remove(u'.').remove(u'-');
    const QString total = PreencherEsquerda(centavos, 14, u'0', true);
    // Both flags read 1 when the tax has a value and 2 when it is zero.
    const QString icms = nfe.Total.ICMSTot.vICMS.IsZero() ? QStringLiteral("2") : QStringLiteral("1");
    const QString st = nfe.Total.ICMSTot.vST.IsZero() ? QStringLiteral("2") : QStringLiteral("1");
    const QString corpo = uf + tipo + consumidor + total + icms + st + nfe.Ide.dEmi.toString(QStringLiteral("dd"));
    // Modulo 11 with weights 2 to 9 from the right, then 2 again. If only the final digits "15"
    // were non-zero, the sum would be 5*2 + 1*3 = 13, the remainder 2 and the check digit 9.
    // Remainders 0 and 1 give 0, as 11 minus them would not fit in one digit.
    int soma = 0, peso = 2;
    for (qsizetype i = corpo.size() - 1; i >= 0; --i) {
        soma += corpo.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return corpo + QString::number(resto <= 1 ? 0 : 11 - resto);
}

} // namespace Kestro::PDV::Fiscal
