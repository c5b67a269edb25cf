/*
 * Runs the text through a fixed sequence of regular expressions, the broadest first: whole XML
 * tails, then whole lines, then single values. Fiscal status codes are then searched in the
 * untouched input and appended to the masked result, since the earlier passes may have removed the
 * lines that held them.
 */
#include "foundation/messages/MascaraDiagnostico.h"

#include <QRegularExpression>
#include <QStringList>

namespace Kestro::PDV::Apresentacao {

namespace {

// Unicode properties make \w and \b treat accented letters as part of a word, which the Portuguese
// terms below rely on.
QRegularExpression Padrao(const char* padrao) {
    return QRegularExpression(QString::fromUtf8(padrao), QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString MascararDadosDiagnostico(const QString& Texto) {
    // With dot matching line breaks, the match runs from the first listed tag to the end of the
    // text.
    static const QRegularExpression xmlFiscal = Padrao(
        "(?is)<(?:\\w+:)?(?:NFe|nfeProc|enviNFe|infNFe|Signature|CPF|CNPJ|dest|pag|card|xNome|enderDest|infRespTec)\\b.*");
    static const QRegularExpression linhaSensivel = Padrao(
        "(?im)^.*\\b(?:senha\\w*|password\\w*|pwd|(?:access|refresh|id)[_-]?token|token\\w*|authorization|"
        "api[_-]?key|(?:client[_-]?)?secret\\w*|segredo|cpf\\w*|cnpj\\w*|cartao|cartão|cvv|email|e-mail|telefone|"
        "endereco|endereço|nome\\w*|cliente\\w*|portador|user[_-]?name|usuario\\w*)\\b[^\\r\\n]*");
    static const QRegularExpression documento =
        Padrao("\\b\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2}\\b|\\b\\d{2}\\.\\d{3}\\.\\d{3}/\\d{4}-\\d{2}\\b");
    // Counts digits, not characters: "4111 1111 1111 1111" has 16 and matches. The lookarounds
    // keep it from matching just a part of a longer unbroken run.
    static const QRegularExpression digitos = Padrao("(?<!\\d)(?:\\d[ -]?){11,19}(?!\\d)");
    static const QRegularExpression credenciais = Padrao("(?i)\\b(https?://)[^/\\s:@]+:[^/\\s@]+@");
    static const QRegularExpression contato =
        Padrao("(?i)\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b");
    static const QRegularExpression codigoFiscal =
        Padrao("(?i)\\b(?:cstat|rejei[cç][aã]o|rejeitad[ao])\\s*[:=(>]?\\s*(\\d{3,4})\\b");

    QString r = Texto;
    r.replace(xmlFiscal, QStringLiteral("[XML fiscal omitido]"));
    r.replace(linhaSensivel, QStringLiteral("[Dado sensivel omitido]"));
    r.replace(documento, QStringLiteral("[Documento omitido]"));
    r.replace(digitos, QStringLiteral("[Identificador omitido]"));
    // Credentials before e-mail addresses: "user:pass@host.com" would otherwise
    // be taken for an address, leaving the user name in the clear and the host lost.
    r.replace(credenciais, QStringLiteral("\\1[Credenciais omitidas]@"));
    r.replace(contato, QStringLiteral("[Contato omitido]"));

    auto codigos = codigoFiscal.globalMatch(Texto);
    while (codigos.hasNext()) {
        const QString linha = QStringLiteral("Codigo fiscal: ") + codigos.next().captured(1);
        const QStringList linhas = r.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
        // A code found twice is added once; "cStat: 539" gives the line "Codigo fiscal: 539".
        if (!linhas.contains(linha)) r += QStringLiteral("\r\n") + linha;
    }
    return r;
}

} // namespace Kestro::PDV::Apresentacao
