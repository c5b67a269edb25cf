#pragma once
// An e-mail message in the form it travels: RFC 5322 headers and a MIME
// body (RFC 2045-2049) in UTF-8, CR LF line ends, every part in Base64, and
// non-ASCII header text as RFC 2047 encoded words. Blind copies never appear
// in the headers. Pure functions; any thread.
#include "foundation/core/Excecao.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Fiscal {

// Errors of the mail component: invalid input, missing attachment, refused send.
KESTRO_DECLARAR_EXCECAO(EKacMail, Exception);

struct TEnderecoMail {
    QString Endereco; // "loja@exemplo.com.br"
    QString Nome;     // display name, may be empty
};

struct TAnexoMail {
    QString Nome;         // file name shown to the recipient
    QByteArray Dados;
};

struct TMensagemMail {
    TEnderecoMail De;
    std::vector<TEnderecoMail> Para, CC, CCO, ResponderPara;
    QString Assunto;
    QString Corpo;
    QString CorpoAlternativo; // the text form of an HTML body
    bool HTML = false;
    std::vector<TAnexoMail> Anexos;
};

// True for a plain address "local@domain": one "@", no blanks, controls,
// brackets, quotes, commas or semicolons, a dot-free-or-dotted domain.
bool EnderecoMailValido(const QString& endereco);

// The whole message. Throws EKacMail for an invalid address (sender or any
// recipient). Line breaks in the subject or a name become blanks.
QByteArray MontarMensagemMime(const TMensagemMail& m, const QDateTime& data = Kestro::Relogio::Agora());

// The text with its markup tags removed (the alternative body of an HTML mail).
QString TextoSemMarcacao(const QString& html);

// The content type sent for an attachment, by the file's extension.
QString TipoConteudoAnexo(const QString& nome);

} // namespace Kestro::PDV::Fiscal
