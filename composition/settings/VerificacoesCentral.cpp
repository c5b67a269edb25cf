/*
 * Each check here works on its arguments alone and reports in one of two ways: those that touch
 * the disk, and the label mask, throw with the operator's text, while the address and terminal
 * checks return a code, flag or number for the caller to act on. The number parser also feeds the
 * NFC-e series label, so both accept the same range. The open-sale count runs inside the
 * transaction the caller passes in.
 */
#include "composition/settings/VerificacoesCentral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUuid>

namespace Kestro::PDV::Composicao {

// Judges the name only, by what follows its last dot: "loja.v2.PNG" passes, a name without a dot
// does not. The content is left to VerificarArquivoLogomarca.
bool ExtensaoLogomarcaValida(const QString& arquivo) {
    const QString sufixo = QFileInfo(arquivo.trimmed()).suffix().toLower();
    return sufixo == QLatin1String("png") || sufixo == QLatin1String("jpg") || sufixo == QLatin1String("jpeg") ||
           sufixo == QLatin1String("bmp");
}

void VerificarArquivoLogomarca(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw EArquivo(QStringLiteral("nao foi possivel abrir o arquivo"));
    // Tested before the picture is read, so an oversized file is never decoded. Exactly 2097152
    // bytes still passes.
    if (f.size() > TamanhoMaximoLogomarca) throw EArgumentException(QStringLiteral("o arquivo excede 2 MB"));
    QImageReader leitor(&f);
    QSize tamanho = leitor.size();
    if (!tamanho.isValid()) {
        // Formats that only know their size once decoded.
        const QImage imagem = leitor.read();
        if (imagem.isNull()) throw EArquivo(QStringLiteral("nao foi possivel ler a imagem"));
        tamanho = imagem.size();
    }
    if (tamanho.width() < 1 || tamanho.height() < 1 || tamanho.width() > DimensaoMaximaLogomarca ||
        tamanho.height() > DimensaoMaximaLogomarca)
        throw EArgumentException(QStringLiteral("use dimensoes de ate 2048 x 2048 pixels"));
}

void VerificarEscritaPasta(const QString& pasta) {
    const QString caminho = pasta.trimmed();
    if (!QFileInfo(caminho).isDir() && !QDir().mkpath(caminho))
        throw EArquivo(QStringLiteral("nao foi possivel criar a pasta"));
    // The GUID keeps two simultaneous checks apart, and NewOnly makes the open fail rather than
    // truncate a file that is already there.
    const QString sonda = QDir(caminho).filePath(QStringLiteral(".pdv-escrita-") + QUuid::createUuid().toString() +
                                                 QStringLiteral(".tmp"));
    QFile f(sonda);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EArquivo(QStringLiteral("nao foi possivel gravar na pasta"));
    // Closed before the removal because Windows does not delete a file that is still open.
    f.close();
    if (!QFile::remove(sonda)) {
        // Second attempt so that no probe stays behind; the failure is reported even when this one
        // succeeds.
        QFile::remove(sonda);
        throw EArquivo(QStringLiteral("nao foi possivel remover o arquivo de verificacao"));
    }
}

bool PortaServicoInvalida(const QString& host, const QString& porta) {
    // No host means the service is not in use, so its port is not examined, not even "abc".
    if (host.trimmed().isEmpty()) return false;
    bool ok = false;
    const int n = porta.trimmed().toInt(&ok);
    return !ok || n < 1 || n > 65535;
}

int ValidarEnderecosConfiguracao(bool integracao, const QString& servidorCarga, const QString& caminhoCarga,
                                 const QString& servidorSmtp, const QString& portaSmtp, const QString& hostProxy,
                                 const QString& portaProxy) {
    // The order decides which problem is reported: with the integration on and both load fields
    // blank the result is 1, not 2.
    if (integracao && servidorCarga.trimmed().isEmpty()) return 1;
    if (integracao && caminhoCarga.trimmed().isEmpty()) return 2;
    if (PortaServicoInvalida(servidorSmtp, portaSmtp)) return 3;
    if (PortaServicoInvalida(hostProxy, portaProxy)) return 4;
    return 0;
}

int TerminalDigitado(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // 0 can stand for "invalid" because it lies outside the range: " 7 " gives 7, "1000" and "7a"
    // give 0.
    return ok && n >= 1 && n <= 999 ? n : 0;
}

QString RotuloSerieNFCe(const QString& textoTerminal) {
    const int n = TerminalDigitado(textoTerminal);
    return n > 0 ? QStringLiteral("Série da NFC-e: %1").arg(n, 3, 10, QLatin1Char('0'))
                 : QStringLiteral("Série da NFC-e: -");
}

QString MensagemMascaraEtiqueta() {
    return QStringLiteral("Etiqueta: informe 13 caracteres com prefixo 2, codigo C, peso P ou total T e digito D.");
}

QString NormalizarMascaraEtiqueta(const QString& mascara) {
    // At least one C, then P and T each in one unbroken run: "2CCCCCCPPPPPD" fits, an alternating
    // "PTP" does not. The pattern sets no length, hence the separate test for 13.
    static const QRegularExpression forma(QStringLiteral("^2C+(P+T*|T+P*)D$"));
    const QString m = mascara.trimmed().toUpper();
    if (m.isEmpty()) return m;
    if (m.size() != 13 || !forma.match(m).hasMatch()) throw EArgumentException(MensagemMascaraEtiqueta());
    return m;
}

int ContarVendasAbertas(BancoDados::TTransacao& tx, int terminal) {
    // A concluded sale still waiting for its NFC-e is open for these guards:
    // its pendency, not the sale state, says so.
    return tx
        .ConsultarValor(QStringLiteral("select count(*) from TB_PDV_VENDA V where V.TERMINAL = :T and "
                                       "(V.ESTADO in ('EDICAO', 'PAGAMENTO') or (V.ESTADO = 'CONCLUIDA' and exists "
                                       "(select 1 from TB_PDV_FISCAL_PENDENCIA P where P.ID_VENDA = V.ID "
                                       "and P.ESTADO <> 'CONCLUIDA')))"),
                        {{QStringLiteral("T"), terminal}})
        .ComoInteiro();
}

} // namespace Kestro::PDV::Composicao
