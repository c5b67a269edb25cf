#pragma once
// TKacEAD: the EAD line that signs a PAF text file ("EAD" followed by the RSA
// signature, PKCS#1 v1.5 over MD5, of everything before it, in 256
// upper-case hexadecimal digits), its check, reading and removal, plain
// digests, and the forms of RSA keys the fiscal authority uses (PEM, the XML
// of the eECFc, OpenSSH, PKCS#12).
//
// Keys come from the events only, for one operation, and are freed after it.
// There is no built-in key: without OnGetChavePrivada (or with an empty key)
// signing fails. The key texts are never logged or shown.
//
// Thread: one object serves one thread at a time. Files are read in
// BufferSize steps, never whole. Failures are EKacEADException, except what
// the key events raise, which passes unchanged.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacEADException, Exception);

enum class TKacEADDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TKacEADDgstOutput { outHexa, outBase64, outBinary };

// Supplies a key text (PEM, or the XML form holding "<modulo>").
using TKacEADGetChave = std::function<void(QByteArray& chave)>;
using TKacEADOnProgress = std::function<void(qint64 posByte, qint64 totalSize)>;

// Length of the EAD line: "EAD" and 256 hexadecimal digits (1024-bit key).
inline constexpr int TamanhoLinhaEAD = 259;

class TKacEAD {
public:
    TKacEAD() = default;
    TKacEAD(const TKacEAD&) = delete;
    TKacEAD& operator=(const TKacEAD&) = delete;

    TKacEADGetChave OnGetChavePrivada;
    TKacEADGetChave OnGetChavePublica;
    TKacEADOnProgress OnProgress;

    [[nodiscard]] int BufferSize() const { return FBufferSize; }
    // At least 1024 bytes.
    void SetBufferSize(int bytes) { FBufferSize = bytes < 1024 ? 1024 : bytes; }
    [[nodiscard]] static QString OpenSSL_Version();
    [[nodiscard]] static bool OpenSSL_OldVersion();

    // Appends CR LF when the file does not end in a line feed, then the EAD
    // of the whole file (that line break included), without a line break
    // after it; returns the EAD line. The key is loaded and the signature
    // computed before the file changes: a key or signature failure leaves it
    // as it was. A key that does not give a 256-digit EAD is refused.
    QByteArray AssinarArquivoComEAD(const QString& nomeArquivo, bool removeEADSeExistir = false);

    // The EAD without "EAD", upper-case hexadecimal.
    QByteArray CalcularEAD(QIODevice& dados);
    QByteArray CalcularEAD(const QByteArray& dados);
    QByteArray CalcularEAD(const QStringList& linhas);
    QByteArray CalcularEADArquivo(const QString& arquivo);

    QByteArray CalcularHash(QIODevice& dados, TKacEADDgst digest, TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularHash(const QByteArray& dados, TKacEADDgst digest,
                            TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularHash(const QStringList& linhas, TKacEADDgst digest,
                            TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularHashArquivo(const QString& arquivo, TKacEADDgst digest,
                                   TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);

    QByteArray CalcularAssinatura(QIODevice& dados, TKacEADDgst digest,
                                  TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularAssinatura(const QByteArray& dados, TKacEADDgst digest,
                                  TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularAssinatura(const QStringList& linhas, TKacEADDgst digest,
                                  TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);
    QByteArray CalcularAssinaturaArquivo(const QString& arquivo, TKacEADDgst digest,
                                         TKacEADDgstOutput saida = TKacEADDgstOutput::outHexa);

    // `assinatura` as raw bytes; checked with the public key.
    bool VerificarAssinatura(QIODevice& dados, const QByteArray& assinatura, TKacEADDgst digest);
    bool VerificarAssinatura(const QByteArray& dados, const QByteArray& assinatura, TKacEADDgst digest);
    bool VerificarAssinaturaArquivo(const QString& arquivo, const QByteArray& assinatura, TKacEADDgst digest);

    // True when the EAD at the end of the data (or the one given, with or
    // without "EAD") verifies with the public key; raises when it cannot
    // (see the messages in the source).
    bool VerificarEAD(QIODevice& dados, const QByteArray& ead = {});
    bool VerificarEAD(const QByteArray& dados, const QByteArray& ead = {});
    // The last line is the EAD ("Conteudo Informado é vazio" for no lines).
    bool VerificarEAD(const QStringList& linhas);
    bool VerificarEADArquivo(const QString& arquivo, const QByteArray& ead = {});

    // The EAD line at the end (with the CR and LF after it); empty when none.
    QByteArray LeEAD(QIODevice& dados);
    QByteArray LeEAD(const QByteArray& dados);
    QByteArray LeEADArquivo(const QString& arquivo);
    // Removes that line and returns it; nothing changes without one.
    QByteArray RemoveEAD(QByteArray& dados);
    QByteArray RemoveEADArquivo(const QString& arquivo);

    // MD5 of the text in Windows-1252, or of a file, upper-case hexadecimal.
    [[nodiscard]] static QString MD5FromString(const QString& texto);
    QString MD5FromFile(const QString& arquivo);

    // --- keys ---
    // A new 1024-bit pair from the crypto library's generator (exponent
    // 65537): PKCS#1 PEM private key, SubjectPublicKeyInfo PEM public key.
    static void GerarChaves(QByteArray& chavePublica, QByteArray& chavePrivada);
    // The public key (PEM) of the private key of the event.
    QByteArray CalcularChavePublica();
    // Of the public key of the event, upper-case hexadecimal.
    void CalcularModuloeExpoente(QString& modulo, QString& expoente);
    // The XML form of the public key of the event; written to
    // <diretorio>/<nomeSwHouse>.xml by the second form.
    QString GerarXMLeECFc(const QString& nomeSwHouse);
    bool GerarXMLeECFc(const QString& nomeSwHouse, const QString& diretorio);
    static QByteArray ConverteXMLeECFcParaOpenSSL(const QString& arquivoXML);
    QString ConverteChavePublicaParaOpenSSH();
    static QByteArray ConverterChavePublicaDeOpenSSH(const QString& chavePublicaOpenSSH);
    static void LerChavesPFX(const QByteArray& pfx, const QByteArray& senha, QByteArray& chavePrivada,
                             QByteArray& chavePublica);
    static void LerChavesArquivoPFX(const QString& arquivo, const QByteArray& senha, QByteArray& chavePrivada,
                                    QByteArray& chavePublica);

private:
    QByteArray Digerir(QIODevice& dados, TKacEADDgst digest, bool assinar, TKacEADDgstOutput saida);
    bool VerificarEADInterno(QIODevice& dados, qint64 tamanho, QByteArray ead);

    int FBufferSize = 32768;
};

// Digest names of the crypto library ("md5", "sha1"...).
[[nodiscard]] QString NomeDigestEAD(TKacEADDgst digest);

} // namespace Kestro::PDV::Fiscal
