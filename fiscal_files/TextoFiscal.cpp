/*
 * Turns values into the fields of fiscal text lines, gathers the lines in memory, and writes them
 * to a file in Windows-1252 with CRLF endings. Field methods return the delimiter followed by the
 * text, so callers join the results and hand the line to Add, which flushes through WriteBuffer
 * once the buffer limit is reached. Money is handled as a whole count of decimal units, so
 * rounding happens in one place, Escalar, before any digits are produced. Checks for states,
 * postal codes and taxpayer documents close the code.
 */
#include "fiscal_files/TextoFiscal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/config/CodificacaoTexto.h"
#include "nfce/document/ValidacoesCampo.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Reads errno, so it must run right after the failed system call, before another call can change
// the value.
QString ErroArquivo(const QString& acao, const QString& arquivo) {
    return QStringLiteral("%1 \"%2\": %3").arg(acao, arquivo, QString::fromLocal8Bit(std::strerror(errno)));
}

// The result fits a qint64 up to n = 18; zero or a negative n gives 1.
qint64 Potencia10(int n) {
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The value as a count of 10^-decimal units, rounded half away from zero.
qint64 Escalar(Currency valor, int decimal) {
    // Raw counts ten-thousandths, so four decimals need no scaling, more are multiplied and fewer
    // are divided with rounding.
    const qint64 bruto = valor.Raw();
    if (decimal >= 4) {
        const qint64 fator = Potencia10(decimal - 4);
        // The limit is tested by division before multiplying, because signed overflow could not be
        // detected reliably afterwards.
        if (fator > 1 &&
            (bruto > std::numeric_limits<qint64>::max() / fator || bruto < std::numeric_limits<qint64>::min() / fator))
            throw EKacTXTClassErro(QStringLiteral("Valor excede a precisao do campo"));
        return bruto * fator;
    }
    const qint64 divisor = Potencia10(4 - decimal);
    // Division truncates toward zero and the remainder keeps the sign of the value. For 1.2350 at
    // two decimals, 12350 / 100 gives 123 with remainder 50, which rounds to 124. The step takes
    // its sign from `bruto` because the quotient may be zero: -0.0050 gives 0 with remainder -50
    // and must become -1.
    const qint64 q = bruto / divisor;
    const qint64 r = bruto % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor) return q + (bruto < 0 ? -1 : 1);
    return q;
}

// Digits of a count of units with `decimal` of them after `separador`.
QString TextoEscalado(qint64 escalado, int decimal, const QString& separador) {
    const bool negativo = escalado < 0;
    QString digitos = QString::number(negativo ? -escalado : escalado);
    if (decimal > 0) {
        // Leaves at least one digit before the separator: 5 units at two decimals become "005" and
        // then "0,05".
        if (digitos.size() <= decimal) digitos = QString(decimal - int(digitos.size()) + 1, u'0') + digitos;
        digitos.insert(digitos.size() - decimal, separador);
    }
    return negativo && escalado != 0 ? QStringLiteral("-") + digitos : digitos;
}

// Numbers that are too wide are refused here, because cutting digits would change the amount;
// Preencher shortens text instead.
[[noreturn]] void NaoCabe(const QString& valor, int size) {
    throw EKacTXTClassErro(QStringLiteral("Valor \"%1\" excede o tamanho do campo (%2 posicoes)").arg(valor).arg(size));
}

// The Qt form of a mask of the writers: yyyy yy mm dd hh nn ss zzz; "mm"
// right after an hour is minutes.
QString FormatoQt(const QString& mascara) {
    QString r;
    // Remembers that the last token was an hour. Separators leave it set, so "dd/mm hh:mm" reads
    // the first "mm" as month and the second as minutes. The mask is lowercased beforehand, so
    // letter case cannot tell them apart.
    bool aposHora = false;
    const QString m = mascara.toLower();
    for (qsizetype i = 0; i < m.size();) {
        auto comeca = [&](const char* token) { return m.mid(i).startsWith(QLatin1String(token)); };
        // Must be tested before "yy", which would otherwise match the first half of a four-digit
        // year.
        if (comeca("yyyy")) {
            r += QStringLiteral("yyyy"), i += 4, aposHora = false;
        } else if (comeca("yy")) {
            r += QStringLiteral("yy"), i += 2, aposHora = false;
        } else if (comeca("mm")) {
            r += aposHora ? QStringLiteral("mm") : QStringLiteral("MM"), i += 2, aposHora = false;
        } else if (comeca("dd")) {
            r += QStringLiteral("dd"), i += 2, aposHora = false;
        } else if (comeca("hh")) {
            r += QStringLiteral("HH"), i += 2, aposHora = true;
        } else if (comeca("nn")) {
            r += QStringLiteral("mm"), i += 2, aposHora = false;
        } else if (comeca("ss")) {
            r += QStringLiteral("ss"), i += 2, aposHora = false;
        } else if (comeca("zzz")) {
            r += QStringLiteral("zzz"), i += 3, aposHora = false;
        } else {
            // A character outside the known tokens is quoted so that Qt does not read it as a
            // format letter.
            r += QLatin1Char('\'') + m.at(i) + QLatin1Char('\'');
            ++i;
        }
    }
    return r;
}

bool VarianteNumerica(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// Floating values pass through text with four decimals, the scale Currency holds, so 2.5 is parsed
// from "2.5000". Text and boolean variants are refused even when they look like numbers.
Currency MoedaDaVariante(const QVariant& v) {
    if (!VarianteNumerica(v))
        throw EKacTXTClassErro(QStringLiteral("Parâmetro \"Value\" não possui um valor numérico."));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return Currency::Parse(QString::number(v.toDouble(), 'f', 4));
    return Currency::FromInt(v.toLongLong());
}

} // namespace

QString SemCaracteresControle(const QString& valor) {
    QString r = valor;
    // Replaces one for one, so the length stays the same and a line break inside a description
    // cannot split the record in two.
    for (QChar& c : r)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return r;
}

// A negative number of decimals counts as zero. There is no thousands grouping: 1234.5 at two
// decimals gives "1234,50".
QString FormatarDecimal(Currency valor, int decimal) {
    return TextoEscalado(Escalar(valor, decimal < 0 ? 0 : decimal), decimal < 0 ? 0 : decimal, QStringLiteral(","));
}

// The mask uses '.' for decimals and ',' for grouping, while the result uses them the Brazilian
// way round. With "#,##0.00", 1234.5 becomes "1234,50" and then "1.234,50".
QString FormatarMascara(Currency valor, const QString& mascara) {
    const qsizetype ponto = mascara.indexOf(u'.');
    const QString inteira = ponto < 0 ? mascara : mascara.left(ponto);
    const QString fracao = ponto < 0 ? QString() : mascara.mid(ponto + 1);
    const int minimo = int(fracao.count(u'0'));
    const int maximo = minimo + int(fracao.count(u'#'));
    const int digitosInteiros = int(inteira.count(u'0'));
    const bool agrupar = inteira.contains(u',');

    QString texto = TextoEscalado(Escalar(valor, maximo), maximo, QStringLiteral(","));
    const bool negativo = texto.startsWith(u'-');
    if (negativo) texto.remove(0, 1);
    QString parteInteira = maximo > 0 ? texto.left(texto.indexOf(u',')) : texto;
    QString parteFracao = maximo > 0 ? texto.mid(texto.indexOf(u',') + 1) : QString();
    // Digits asked for with '#' are dropped when they are trailing zeros, down to the count of
    // '0'. With "0.0##", 1.5 is first "1,500" and ends as "1,5".
    while (parteFracao.size() > minimo && parteFracao.endsWith(u'0'))
        parteFracao.chop(1);
    // Leading zeros are removed and then restored to the number the mask requires, so "000" turns
    // 7 into "007" and "#.00" turns 0.5 into ",50".
    parteInteira.remove(QRegularExpression(QStringLiteral("^0+")));
    if (parteInteira.size() < digitosInteiros)
        parteInteira = QString(digitosInteiros - parteInteira.size(), u'0') + parteInteira;
    if (agrupar)
        for (qsizetype i = parteInteira.size() - 3; i > 0; i -= 3)
            parteInteira.insert(i, u'.');
    QString r = parteInteira + (parteFracao.isEmpty() ? QString() : QStringLiteral(",") + parteFracao);
    // A mask without required digits would leave zero as empty text.
    if (r.isEmpty()) r = QStringLiteral("0");
    return negativo && r.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("-") + r : r;
}

// ---- lines and files ----

int TKacTXTClass::Add(const QString& linha, bool addDelimiter) {
    const QString limpa = SemCaracteresControle(linha);
    const QString texto = TrimString ? limpa.trimmed() : limpa;
    // A blank line is dropped and reported as -1. With TrimString off, a line made of spaces is
    // kept.
    if (texto.isEmpty()) return -1;
    FConteudo.append(addDelimiter ? texto + Delimitador : texto);
    const int indice = int(FConteudo.size() - 1);
    // The flush empties FConteudo, so the index returned afterwards is the position the line had
    // in the buffer before it was written.
    if (FLinhasBuffer > 0 && FConteudo.size() >= FLinhasBuffer) WriteBuffer();
    return indice;
}

void TKacTXTClass::WriteBuffer() {
    if (NomeArquivo.isEmpty()) throw EKacTXTClassErro(QStringLiteral("\"NomeArquivo\" não especificado"));
    QByteArray dados;
    const auto codificacao = Infraestrutura::CodificacaoWin1252();
    for (const QString& l : std::as_const(FConteudo))
        dados += codificacao->Codificar(l) + "\r\n";

    const QByteArray caminho = QFile::encodeName(NomeArquivo);
    // O_APPEND makes successive flushes extend the same file. If another open handle holds the
    // lock, the flush fails at once with "Arquivo em uso".
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw EKacTXTClassErro(ErroArquivo(QStringLiteral("Nao foi possivel abrir"), NomeArquivo));
    // Closes the descriptor on normal return and on the throws below, which also releases the
    // lock.
    struct TFechar {
        int fd;
        ~TFechar() { ::close(fd); }
    } fechar{fd};
    // Other writers of the same file wait for this flush to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw EKacTXTClassErro(ErroArquivo(QStringLiteral("Arquivo em uso"), NomeArquivo));
    const char* p = dados.constData();
    qsizetype resta = dados.size();
    // write may accept fewer bytes than asked, so the loop advances by what was taken and retries
    // after a signal interruption.
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EKacTXTClassErro(ErroArquivo(QStringLiteral("Falha ao gravar"), NomeArquivo));
        p += n;
        resta -= n;
    }
    // With no buffer limit the lines stay in memory after the write, and a further WriteBuffer
    // would append them again.
    if (FLinhasBuffer > 0) FConteudo.clear();
}

void TKacTXTClass::LoadFromFile() {
    if (NomeArquivo.isEmpty()) throw EKacTXTClassErro(QStringLiteral("\"Nome do Arquivo\" não especificado"));
    QFile f(NomeArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKacTXTClassErro(QStringLiteral("Nao foi possivel abrir \"%1\": %2").arg(NomeArquivo, f.errorString()));
    QString texto = Infraestrutura::CodificacaoWin1252()->Decodificar(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One final line break is the end of the last line, not an extra entry. "a\r\n\r\n" therefore
    // loads as "a" and an empty line, and an empty file loads as no lines.
    if (texto.endsWith(u'\n')) texto.chop(1);
    FConteudo = texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

// Because WriteBuffer appends, the old file has to be removed here for a new one to start from
// nothing.
void TKacTXTClass::Reset() {
    FConteudo.clear();
    if (!NomeArquivo.isEmpty() && QFileInfo::exists(NomeArquivo)) QFile::remove(NomeArquivo);
}

// A failed check is reported to the handler and the caller carries on; without a handler nothing
// happens.
void TKacTXTClass::Check(bool condicao, const QString& msg) const {
    if (!condicao && OnError) OnError(msg);
}

void TKacTXTClass::Check(bool condicao, const QString& msg, const QStringList& argumentos) const {
    if (condicao || !OnError) return;
    QString texto;
    qsizetype proximo = 0;
    // Arguments fill %s and %d in order and are not scanned again, so a "%s" inside an argument
    // stays as text. Placeholders beyond the last argument are left as written.
    for (qsizetype i = 0; i < msg.size(); ++i) {
        if (msg.at(i) == u'%' && i + 1 < msg.size() && (msg.at(i + 1) == u's' || msg.at(i + 1) == u'd') &&
            proximo < argumentos.size()) {
            texto += argumentos.at(proximo++);
            ++i;
        } else {
            texto += msg.at(i);
        }
    }
    OnError(texto);
}

// ---- fields ----

QString TKacTXTClass::RFill(const QString& value, int size, QChar caracter) const {
    QString r = SemCaracteresControle(value);
    if (TrimString) r = r.trimmed();
    if (size > 0 && r.size() > size)
        r.truncate(size);
    else if (r.size() < size)
        r += QString(size - r.size(), caracter);
    if (caracter == u'?') r.replace(u' ', u'?');
    return Delimitador + r;
}

// Pads on the left, and keeps the first characters of a longer text. A size of zero sets no limit.
QString TKacTXTClass::Preencher(const QString& valor, int size, QChar caracter) const {
    if (size > 0 && valor.size() > size) return Delimitador + valor.left(size);
    if (valor.size() < size) return Delimitador + QString(size - valor.size(), caracter) + valor;
    return Delimitador + valor;
}

QString TKacTXTClass::LFill(const QString& value, int size, bool nulo, QChar caracter) const {
    if (nulo && value.isEmpty()) return Delimitador;
    QString r = SemCaracteresControle(value);
    // A delimiter inside the value would open a new field and shift those after it.
    if (ReplaceDelimitador && !Delimitador.isEmpty()) r.remove(Delimitador);
    if (TrimString) r = r.trimmed();
    return Preencher(r, size, caracter);
}

QString TKacTXTClass::LFill(Currency value, int size, int decimal, bool nulo, QChar caracter,
                            const QString& mascara) const {
    const QString m = mascara.isEmpty() ? CurMascara : mascara;
    if (nulo && value.IsZero()) return Delimitador;
    // A real mask decides the width by itself, so size, decimals and filler are ignored on this
    // path; "#" counts as no mask.
    if (!m.isEmpty() && m != u"#") return Delimitador + FormatarMascara(value, m);
    const int casas = decimal < 1 ? 0 : decimal;
    // The digits carry no separator: 12.34 at two decimals, size 8 and filler '0' gives
    // "00001234".
    const QString digitos = TextoEscalado(Escalar(value, casas), 0, {});
    if (size > 0 && digitos.size() > size) NaoCabe(FormatarDecimal(value, casas), size);
    return Preencher(digitos, size, caracter);
}

QString TKacTXTClass::LFill(qint64 value, int size, bool nulo, QChar caracter) const {
    if (nulo && value == 0) return Delimitador;
    const QString digitos = QString::number(value);
    if (size > 0 && digitos.size() > size) NaoCabe(digitos, size);
    return Preencher(digitos, size, caracter);
}

QString TKacTXTClass::LFill(const QDateTime& value, const QString& mask, bool nulo) const {
    if (!value.isValid()) {
        (void)nulo;
        // A fixed-width line keeps its length; a delimited one its empty field.
        if (!Delimitador.isEmpty()) return Delimitador;
        // The blank width is measured by formatting a sample date, so "yyyymmdd" yields eight
        // spaces.
        return QString(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toString(FormatoQt(mask)).size(), u' ');
    }
    return Delimitador + value.toString(FormatoQt(mask));
}

QString TKacTXTClass::LFill(const QDate& value, const QString& mask, bool nulo) const {
    return LFill(value.isValid() ? QDateTime(value, QTime(0, 0)) : QDateTime(), mask, nulo);
}

QString TKacTXTClass::DFill(Currency value, int decimal, bool nulo) const {
    if (nulo && value.IsZero()) return Delimitador;
    return Delimitador + FormatarDecimal(value, decimal);
}

QString TKacTXTClass::VDFill(const QVariant& value, int decimal) const {
    if (!value.isValid() || value.isNull()) return Delimitador;
    // Passes false for `nulo`, so a null variant gives an empty field while a real zero is written
    // out as "0,00" at two decimals.
    return DFill(MoedaDaVariante(value), decimal, false);
}

QString TKacTXTClass::VLFill(const QVariant& value, int size, int decimal, QChar caracter,
                             const QString& mascara) const {
    if (!value.isValid() || value.isNull()) return Delimitador;
    return LFill(MoedaDaVariante(value), size, decimal, false, caracter, mascara);
}

// ---- document checks ----

bool UFValida(const QString& uf) { return uf != u"EX" && NFe::ValidarUF(uf); }

bool CEPValido(const QString& cep, const QString& uf) {
    QString digitos = cep.trimmed();
    digitos.remove(u'-');
    if (digitos.size() != 8 || !std::all_of(digitos.begin(), digitos.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    // The postal ranges of each state (first five digits).
    struct TFaixa {
        const char* UF;
        int Inicio, Fim;
    };
    // AM, DF and GO own two separate ranges, so the search must go on after a range of the right
    // state fails to match. Leading zeros vanish in the prefix: "01000-000" is looked up as 1000.
    static const TFaixa faixas[] = {
        {"SP", 1000, 19999},  {"RJ", 20000, 28999}, {"ES", 29000, 29999}, {"MG", 30000, 39999}, {"BA", 40000, 48999},
        {"SE", 49000, 49999}, {"PE", 50000, 56999}, {"AL", 57000, 57999}, {"PB", 58000, 58999}, {"RN", 59000, 59999},
        {"CE", 60000, 63999}, {"PI", 64000, 64999}, {"MA", 65000, 65999}, {"PA", 66000, 68899}, {"AP", 68900, 68999},
        {"AM", 69000, 69299}, {"RR", 69300, 69399}, {"AM", 69400, 69899}, {"AC", 69900, 69999}, {"DF", 70000, 72799},
        {"GO", 72800, 72999}, {"DF", 73000, 73699}, {"GO", 73700, 76799}, {"RO", 76800, 76999}, {"TO", 77000, 77999},
        {"MT", 78000, 78899}, {"MS", 79000, 79999}, {"PR", 80000, 87999}, {"SC", 88000, 89999}, {"RS", 90000, 99999}};
    const int prefixo = digitos.left(5).toInt();
    const QString estado = uf.trimmed().toUpper();
    for (const TFaixa& f : faixas)
        if (estado == QLatin1String(f.UF) && prefixo >= f.Inicio && prefixo <= f.Fim) return true;
    return false;
}

// Empty text passes, as it does in CPFValido, so a caller that requires a document must test for
// its presence.
bool CNPJValido(const QString& cnpj) { return cnpj.isEmpty() || NFe::ValidarCNPJ(cnpj); }

bool CPFValido(const QString& cpf) { return cpf.isEmpty() || NFe::ValidarCPF(cpf); }

// Unlike the two checks above, an empty registration is refused.
bool IEValida(const QString& ie, const QString& uf) { return !ie.trimmed().isEmpty() && NFe::ValidarIE(ie, uf); }

} // namespace Kestro::PDV::Fiscal
