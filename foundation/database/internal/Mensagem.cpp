// Input and output messages: values to and from the engine's buffers.
#include <cstring>

#include "foundation/database/internal/Impl.h"

namespace Kestro::BancoDados::Interno {

namespace {

// Byte limit of a text or binary parameter sent as SQL_VARYING. MontarEntrada compares it with the
// encoded bytes, not the characters: 20000 times "é" takes 40000 bytes in UTF-8 and is refused.
constexpr unsigned MaxVarchar = 32765;
constexpr unsigned SegmentoBlob = 32768;

// Gives 1 for zero or negative casas. The result fits in int64_t up to casas = 18; 10^19 would
// overflow.
int64_t Potencia10(int casas) {
    int64_t p = 1;
    for (int i = 0; i < casas; ++i) p *= 10;
    return p;
}

// The integer-backed types, where a decimal scale means whole digits are kept or lost.
// MontarEntrada checks decimal places only against these; a floating or text parameter has no such
// scale to exceed.
bool NumericoExato(unsigned tipo) { return tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64; }

// Copies byte by byte because an offset into a message buffer carries no alignment promise for T,
// and a cast pointer would also break the aliasing rules. The caller must pass an offset that the
// message metadata gave for a field of this exact size.
template <typename T>
void Escrever(unsigned char* buffer, unsigned deslocamento, const T& v) {
    std::memcpy(buffer + deslocamento, &v, sizeof(T));
}

template <typename T>
T Ler(const unsigned char* buffer, unsigned deslocamento) {
    T v;
    std::memcpy(&v, buffer + deslocamento, sizeof(T));
    return v;
}

ISC_DATE CodificarData(QDate d) { return Util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }

// The engine counts fractions in ten-thousandths of a second, so 123 ms goes as 1230.
// DecodificarHora must divide by the same factor.
ISC_TIME CodificarHora(QTime h) {
    return Util()->encodeTime(unsigned(h.hour()), unsigned(h.minute()), unsigned(h.second()), unsigned(h.msec()) * 10);
}

QDate DecodificarData(ISC_DATE d) {
    unsigned a, m, dia;
    Util()->decodeDate(d, &a, &m, &dia);
    return QDate(int(a), int(m), int(dia));
}

// The division drops the digit below the millisecond: a stored fraction of 1239 comes back as 123
// ms, so such a time does not survive a round trip exactly.
QTime DecodificarHora(ISC_TIME t) {
    unsigned h, m, s, f;
    Util()->decodeTime(t, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

// Creates a BLOB inside the transaction and returns the id that the message then carries in place
// of the content. Empty data skips the loop and yields an empty BLOB, which is not the same as
// null. The blob reference is given up before Verificar raises, otherwise the exception would leak
// it.
ISC_QUAD GravarBlob(TConexaoImpl& conexao, Firebird::ITransaction* tra, const QByteArray& dados) {
    ISC_QUAD id{};
    TStatus st;
    Firebird::IBlob* blob = conexao.Exigir()->createBlob(st.p(), tra, &id, 0, nullptr);
    st.Verificar();
    // Cuts the data into pieces the segment call can take: 70000 bytes go as 32768, 32768 and
    // 4464.
    for (qsizetype i = 0; i < dados.size(); i += SegmentoBlob) {
        const unsigned n = unsigned(std::min<qsizetype>(SegmentoBlob, dados.size() - i));
        blob->putSegment(st.p(), n, dados.constData() + i);
        if (st.Falhou()) {
            blob->release();
            st.Verificar();
        }
    }
    // A successful close also gives up the interface, so release is called only where close
    // failed; doing both would free it twice.
    blob->close(st.p());
    if (st.Falhou()) {
        blob->release();
        st.Verificar();
    }
    return id;
}

// Reads the whole BLOB into memory, in the transaction that produced its id. The buffer lives on
// the stack, 32 KB for each call.
QByteArray LerBlob(TConexaoImpl& conexao, Firebird::ITransaction* tra, ISC_QUAD id) {
    TStatus st;
    Firebird::IBlob* blob = conexao.Exigir()->openBlob(st.p(), tra, &id, 0, nullptr);
    st.Verificar();
    QByteArray dados;
    char buffer[SegmentoBlob];
    for (;;) {
        unsigned lidos = 0;
        const int r = blob->getSegment(st.p(), sizeof(buffer), buffer, &lidos);
        if (st.Falhou()) {
            blob->release();
            st.Verificar();
        }
        // Only the no-data result ends the loop. A segment longer than the buffer arrives over
        // several calls, and each part is appended by the count in lidos.
        if (r == Firebird::IStatus::RESULT_NO_DATA) break;
        dados.append(buffer, lidos);
    }
    blob->close(st.p());
    // By now the content is complete, so a failed close raises nothing: it only gives up the
    // reference, and the data is still returned.
    if (st.Falhou()) blob->release();
    return dados;
}

// The characters of the text the character set lacks, each once.
QString ForaDoConjunto(const QString& texto, TConjunto conjunto) {
    QString fora;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A character beyond the basic plane occupies two QChars and must be tested as a pair, as
        // half of it is no character. For U+1F600 n is 2, and the i += n - 1 below plus the loop's
        // ++i step past both halves.
        const qsizetype n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QString c = texto.mid(i, n);
        if (!Codificar(c, conjunto) && !fora.contains(c)) fora += c;
        i += n - 1;
    }
    return fora;
}

// Refused before the engine sees it: a text the column cannot keep, named
// by its parameter (the field), is never silently changed nor left to the
// engine's raw "string truncation".
[[noreturn]] void ErroConjunto(const QString& texto, TConjunto conjunto, const QString& nome,
                               const QString& nomeConjunto) {
    throw EBancoDados(TTipoErroBanco::TextoForaDoConjunto,
                      QStringLiteral("o campo %1 tem \"%2\", fora do conjunto %3; retire emojis e simbolos especiais")
                          .arg(nome, ForaDoConjunto(texto, conjunto), nomeConjunto));
}

// The text of a text BLOB or NONE column travels in the connection's
// character set; this gives its bytes.
QByteArray BytesTexto(TConexaoImpl& conexao, const QString& texto, const QString& nome) {
    auto bytes = Codificar(texto, conexao.Conjunto);
    // ErroConjunto does not return, which is what makes the dereference below valid.
    if (!bytes) ErroConjunto(texto, conexao.Conjunto, nome, conexao.Parametros.ConjuntoCaracteres);
    return *bytes;
}

// A text parameter described in a single-byte character set (the engine
// describes them in the connection's set, WIN1252 for the program's) gets
// only what that set holds: the engine would refuse the rest, whatever the
// column, with a bare "Cannot transliterate".
void ConferirConjunto(const QString& texto, unsigned conjunto, const QString& nome) {
    // Parameters in other sets, UTF-8 among them, pass unchecked. For the two handled here the
    // encoding is only a trial and its bytes are dropped; MontarEntrada still sends the text as
    // UTF-8.
    if (conjunto != CsWin1252 && conjunto != CsIso8859_1) return;
    const TConjunto c = conjunto == CsWin1252 ? TConjunto::Win1252 : TConjunto::Latin1;
    if (!Codificar(texto, c))
        ErroConjunto(texto, c, nome, conjunto == CsWin1252 ? QStringLiteral("WIN1252") : QStringLiteral("ISO8859_1"));
}

} // namespace

// The message owns one reference to Meta, whether MontarEntrada built the metadata or took it from
// the command's cache. Meta stays null when there are no parameters or when building failed early.
TMensagemEntrada::~TMensagemEntrada() {
    if (Meta) Meta->release();
}

// Builds the input message in two passes over the "?" positions. The first picks a field format
// for each value, encodes texts and writes BLOBs; the second writes the values at the offsets of
// that format. Between them the metadata is built, or reused when the format equals that of the
// previous run. Without parameters m is left untouched. BLOBs are created along the way, so an
// error on a later parameter leaves earlier ones behind in the transaction tra.
void MontarEntrada(TComandoImpl& c, Firebird::ITransaction* tra, TMensagemEntrada& m) {
    TStatus st;
    const unsigned n = unsigned(c.Traducao.Posicoes.size());
    if (n == 0) return;
    auto valorDe = [&](unsigned i) -> std::pair<const TValor*, QString> {
        const QString& nome = c.Traducao.Posicoes[i];
        // A written "?" takes the value at its own position; a name takes the slot of its first
        // appearance. For ":A + :B + :A" Posicoes is A, B, A and Nomes is A, B, so k runs 0, 1, 0
        // and two values serve three positions.
        const int k = nome.isEmpty() ? int(i) : int(c.Traducao.Nomes.indexOf(nome));
        const QString rotulo = nome.isEmpty() ? QString::number(i + 1) : nome;
        if (!c.Definidos[size_t(k)]) ErroUso(QStringLiteral("Parametro %1 nao informado").arg(rotulo));
        return {&c.Valores[size_t(k)], rotulo};
    };

    // The parameter descriptions are asked of the engine once and kept with the command, so later
    // runs skip these calls.
    if (c.Parametros.size() != n) {
        std::vector<TParametroEntrada> parametros(n);
        for (unsigned i = 0; i < n; ++i) {
            TParametroEntrada& p = parametros[i];
            p.Tipo = c.Entrada->getType(st.p(), i);
            p.Tamanho = c.Entrada->getLength(st.p(), i);
            p.Conjunto = c.Entrada->getCharSet(st.p(), i);
            p.Escala = c.Entrada->getScale(st.p(), i);
            p.SubTipo = c.Entrada->getSubType(st.p(), i);
            st.Verificar();
        }
        // Stored only when complete: if Verificar raises halfway, the command keeps its old list
        // and the next run asks again.
        c.Parametros = std::move(parametros);
    }

    // Field types follow the values; the engine converts to the parameter's own type.
    std::vector<TCampoEntrada> campos(n);
    // Both vectors carry results from the first pass to the second. The length of bytes[i] goes
    // into the format, so the very same bytes must be copied later; encoding again could disagree
    // with it.
    std::vector<QByteArray> bytes(n);
    std::vector<ISC_QUAD> blobs(n);
    for (unsigned i = 0; i < n; ++i) {
        const auto [valor, rotulo] = valorDe(i);
        const TParametroEntrada& p = c.Parametros[i];
        const unsigned tipo = p.Tipo;
        const int escala = p.Escala;
        const int subTipo = p.SubTipo;
        TCampoEntrada& f = campos[i];
        const bool blob = tipo == SQL_BLOB;
        switch (valor->Tipo()) {
        // Null has no type of its own, so the field repeats the parameter's description and only
        // the null flag matters later.
        case TTipoValor::Nulo: f = {tipo, p.Tamanho, escala, p.Conjunto, subTipo}; break;
        case TTipoValor::Logico: f = {SQL_BOOLEAN, 1}; break;
        case TTipoValor::Inteiro32: f = {SQL_LONG, 4}; break;
        case TTipoValor::Inteiro64: f = {SQL_INT64, 8}; break;
        case TTipoValor::Moeda:
        case TTipoValor::Decimal: {
            const TDecimal d = valor->ComoDecimal();
            // The engine would round to the parameter's scale; money must not change silently.
            if (NumericoExato(tipo) && -escala < d.Casas && d.Mantissa % Potencia10(d.Casas + escala) != 0)
                ErroUso(QStringLiteral("Valor %1 tem mais casas decimais que o parametro %2 admite (%3)")
                            .arg(d.Texto(), rotulo)
                            .arg(-escala));
            // The mantissa travels at the value's own scale, not the parameter's: 10.50 goes as
            // 1050 with scale -2 and the engine rescales it.
            f = {SQL_INT64, 8, -d.Casas};
            break;
        }
        case TTipoValor::Real: f = {SQL_DOUBLE, 8}; break;
        case TTipoValor::Texto:
            if (blob) {
                // The content must be in the engine before the message is written, because the
                // field holds only the 8-byte id.
                blobs[i] = GravarBlob(*c.Conexao, tra, BytesTexto(*c.Conexao, valor->ComoTexto(), rotulo));
                f = {SQL_BLOB, 8, 0, std::nullopt, subTipo};
            } else {
                // A NONE column keeps the bytes it gets: those of the connection's character set.
                const unsigned conjunto = p.Conjunto;
                const bool texto = tipo == SQL_TEXT || tipo == SQL_VARYING;
                const bool semConjunto = conjunto == CsNone && texto;
                if (texto && !semConjunto) ConferirConjunto(valor->ComoTexto(), conjunto, rotulo);
                // Except for NONE columns, text is sent as UTF-8 and declared so below, leaving
                // the engine to convert it to the column's set. This also covers text given to a
                // parameter of another type, such as a number or a date. Bytes and the declared
                // set must change together, or the engine would misread accents.
                bytes[i] = semConjunto ? BytesTexto(*c.Conexao, valor->ComoTexto(), rotulo) : valor->ComoTexto().toUtf8();
                if (unsigned(bytes[i].size()) > MaxVarchar)
                    ErroUso(QStringLiteral("Texto do parametro %1 excede %2 bytes").arg(rotulo).arg(MaxVarchar));
                // An empty text still declares a length of 1, to avoid a zero-length field; its
                // true length, 0, goes into the length prefix in the second pass.
                f = {SQL_VARYING, std::max(1u, unsigned(bytes[i].size())), 0, semConjunto ? c.Conexao->IdConjunto : CsUtf8};
            }
            break;
        case TTipoValor::Binario:
            if (blob) {
                blobs[i] = GravarBlob(*c.Conexao, tra, valor->ComoBinario());
                f = {SQL_BLOB, 8, 0, std::nullopt, subTipo};
            } else {
                bytes[i] = valor->ComoBinario();
                if (unsigned(bytes[i].size()) > MaxVarchar)
                    ErroUso(QStringLiteral("Valor binario do parametro %1 excede %2 bytes").arg(rotulo).arg(MaxVarchar));
                // Declared as OCTETS so that no character set conversion touches the bytes.
                f = {SQL_VARYING, std::max(1u, unsigned(bytes[i].size())), 0, CsOctets};
            }
            break;
        case TTipoValor::Data: f = {SQL_TYPE_DATE, 4}; break;
        case TTipoValor::Hora: f = {SQL_TYPE_TIME, 4}; break;
        case TTipoValor::DataHora: f = {SQL_TIMESTAMP, 8}; break;
        }
        st.Verificar();
    }

    // The lengths are part of the comparison: running with "abc" and then "abd" reuses the
    // metadata, while "abcd" changes 3 to 4 and builds it anew. On reuse the message takes its own
    // reference, so it stays valid if the command later replaces its cache.
    if (c.MetaEntrada && campos == c.CamposEntrada) {
        m.Meta = c.MetaEntrada;
        m.Meta->addRef();
    } else {
        // The builder starts from the described parameters, so a character set or subtype not set
        // below keeps the described one.
        Firebird::IMetadataBuilder* b = c.Entrada->getBuilder(st.p());
        st.Verificar();
        for (unsigned i = 0; i < n; ++i) {
            const TCampoEntrada& f = campos[i];
            b->setType(st.p(), i, f.Tipo);
            b->setLength(st.p(), i, f.Tamanho);
            b->setScale(st.p(), i, f.Escala);
            if (f.Conjunto) b->setCharSet(st.p(), i, *f.Conjunto);
            if (f.SubTipo) b->setSubType(st.p(), i, *f.SubTipo);
            if (st.Falhou()) break;
        }
        if (!st.Falhou()) m.Meta = b->getMetadata(st.p());
        // Released on both paths before the status is checked, since Verificar may raise.
        b->release();
        st.Verificar();
        std::vector<std::pair<unsigned, unsigned>> deslocamentos(n);
        for (unsigned i = 0; i < n; ++i)
            deslocamentos[i] = {m.Meta->getOffset(st.p(), i), m.Meta->getNullOffset(st.p(), i)};
        const unsigned tamanho = m.Meta->getMessageLength(st.p());
        st.Verificar();
        // The cache is replaced only after every engine call has succeeded. Metadata, fields,
        // offsets and size belong together, and a failure above leaves the earlier set whole.
        if (c.MetaEntrada) c.MetaEntrada->release();
        c.MetaEntrada = m.Meta;
        c.MetaEntrada->addRef();
        c.CamposEntrada = std::move(campos);
        c.DeslocamentosEntrada = std::move(deslocamentos);
        c.TamanhoEntrada = tamanho;
    }
    const std::vector<TCampoEntrada>& formato = c.CamposEntrada;
    // Zeroed so that null fields and the gaps between fields hold no leftover bytes.
    m.Buffer.assign(c.TamanhoEntrada, 0);
    unsigned char* buf = m.Buffer.data();

    for (unsigned i = 0; i < n; ++i) {
        const TValor* valor = valorDe(i).first;
        const auto [off, offNulo] = c.DeslocamentosEntrada[i];
        bool nulo = valor->Nulo();
        switch (valor->Tipo()) {
        case TTipoValor::Nulo: break;
        case TTipoValor::Logico: Escrever<FB_BOOLEAN>(buf, off, valor->ComoLogico() ? FB_TRUE : FB_FALSE); break;
        case TTipoValor::Inteiro32: Escrever<int32_t>(buf, off, valor->ComoInteiro()); break;
        case TTipoValor::Inteiro64: Escrever<int64_t>(buf, off, valor->ComoInteiro64()); break;
        case TTipoValor::Moeda:
        case TTipoValor::Decimal: Escrever<int64_t>(buf, off, valor->ComoDecimal().Mantissa); break;
        case TTipoValor::Real: Escrever<double>(buf, off, valor->ComoReal()); break;
        case TTipoValor::Texto:
        case TTipoValor::Binario:
            if (formato[i].Tipo == SQL_BLOB) {
                Escrever<ISC_QUAD>(buf, off, blobs[i]);
            } else {
                // A varying field is a 16-bit length followed by the bytes: "abc" puts 3 at off
                // and its letters from off + 2. The MaxVarchar check keeps the cast from cutting
                // the length.
                Escrever<uint16_t>(buf, off, uint16_t(bytes[i].size()));
                std::memcpy(buf + off + 2, bytes[i].constData(), size_t(bytes[i].size()));
            }
            break;
        case TTipoValor::Data:
            // The assignment inside the condition is intended: an invalid date, though not a null
            // value, is sent as null instead of being encoded. Times and timestamps below do the
            // same.
            if (!(nulo = !valor->ComoData().isValid())) Escrever<ISC_DATE>(buf, off, CodificarData(valor->ComoData()));
            break;
        case TTipoValor::Hora:
            if (!(nulo = !valor->ComoHora().isValid())) Escrever<ISC_TIME>(buf, off, CodificarHora(valor->ComoHora()));
            break;
        case TTipoValor::DataHora: {
            const QDateTime dh = valor->ComoDataHora();
            if (!(nulo = !dh.isValid())) {
                // The engine's timestamp has no zone, so local time is what gets stored: 12:00 UTC
                // on a machine at UTC-3 is written as 09:00.
                const QDateTime local = dh.timeSpec() == Qt::LocalTime ? dh : dh.toLocalTime();
                ISC_TIMESTAMP ts{CodificarData(local.date()), CodificarHora(local.time())};
                Escrever<ISC_TIMESTAMP>(buf, off, ts);
            }
            break;
        }
        }
        // The null indicator is a separate 16-bit field: -1 for null, 0 for a present value.
        Escrever<int16_t>(buf, offNulo, nulo ? -1 : 0);
    }
}

// Turns one fetched row into values, adding exactly one per column in column order. When given,
// ultimas keeps the last timestamp of each column, so the caller should pass the same vector for
// row after row. BLOB columns are read in full here, so tra must still be usable.
std::vector<TValor> LerMensagem(TConexaoImpl& conexao, Firebird::ITransaction* tra, const TColunas& colunas,
                                const unsigned char* buf, std::vector<TUltimaDataHora>* ultimas) {
    std::vector<TValor> valores;
    valores.reserve(colunas.Itens.size());
    if (ultimas) ultimas->resize(colunas.Itens.size());
    for (const TColuna& col : colunas.Itens) {
        if (Ler<int16_t>(buf, col.DeslocamentoNulo) != 0) {
            valores.emplace_back();
            continue;
        }
        const unsigned off = col.Deslocamento;
        // Decoded straight from the message: no copy of the bytes first.
        auto texto = [&](QByteArrayView b) -> TValor {
            // OCTETS columns hold raw bytes and come back as binary, neither decoded nor trimmed.
            if (col.Conjunto == CsOctets) return b.toByteArray();
            QString t = Decodificar(b, ConjuntoPorId(col.Conjunto, conexao.Conjunto));
            // Judged by the original type, since Tipo only tells how the field travels. "AB   "
            // from a CHAR becomes "AB"; a VARCHAR keeps its trailing spaces.
            if (col.TipoOriginal == SQL_TEXT) {  // CHAR comes padded
                qsizetype fim = t.size();
                while (fim > 0 && t[fim - 1] == u' ')
                    --fim;
                t.truncate(fim);
            }
            return t;
        };
        switch (col.Tipo) {
        case SQL_VARYING: {
            const auto n = Ler<uint16_t>(buf, off);
            valores.push_back(texto(QByteArrayView(buf + off + 2, n)));
            break;
        }
        case SQL_TEXT: valores.push_back(texto(QByteArrayView(buf + off, qsizetype(col.Tamanho)))); break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const int64_t v = col.Tipo == SQL_SHORT  ? Ler<int16_t>(buf, off)
                              : col.Tipo == SQL_LONG ? Ler<int32_t>(buf, off)
                                                     : Ler<int64_t>(buf, off);
            // With a negative scale the integer is a mantissa: 1050 at scale -2 becomes 10.50.
            // Without one, only SQL_INT64 gives a 64-bit value; the smaller types give int32_t.
            if (col.Escala < 0)
                valores.emplace_back(TDecimal{v, -col.Escala});
            else if (col.Tipo == SQL_INT64)
                valores.emplace_back(v);
            else
                valores.emplace_back(int32_t(v));
            break;
        }
        case SQL_FLOAT: valores.emplace_back(double(Ler<float>(buf, off))); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: valores.emplace_back(Ler<double>(buf, off)); break;
        case SQL_BOOLEAN: valores.emplace_back(Ler<FB_BOOLEAN>(buf, off) != 0); break;
        case SQL_TYPE_DATE: valores.emplace_back(DecodificarData(Ler<ISC_DATE>(buf, off))); break;
        case SQL_TYPE_TIME: valores.emplace_back(DecodificarHora(Ler<ISC_TIME>(buf, off))); break;
        case SQL_TIMESTAMP: {
            const auto ts = Ler<ISC_TIMESTAMP>(buf, off);
            if (!ultimas) {
                valores.emplace_back(QDateTime(DecodificarData(ts.timestamp_date), DecodificarHora(ts.timestamp_time)));
                break;
            }
            // Since each column has added one value so far, valores.size() is the index of the
            // current column.
            TUltimaDataHora& u = (*ultimas)[valores.size()];
            // Compares the raw engine numbers and builds a QDateTime only when they differ from
            // the last row's, which spares the decoding on runs of equal timestamps.
            if (!u.Valida || u.Data != ts.timestamp_date || u.Hora != ts.timestamp_time)
                u = {true, ts.timestamp_date, ts.timestamp_time,
                     QDateTime(DecodificarData(ts.timestamp_date), DecodificarHora(ts.timestamp_time))};
            valores.emplace_back(u.Valor);
            break;
        }
        case SQL_BLOB: {
            const QByteArray b = LerBlob(conexao, tra, Ler<ISC_QUAD>(buf, off));
            if (col.SubTipo == isc_blob_text)
                valores.emplace_back(Decodificar(b, ConjuntoPorId(col.Conjunto, conexao.Conjunto)));
            else
                valores.emplace_back(b);
            break;
        }
        case SQL_NULL: valores.emplace_back(); break;
        default: ErroUso(QStringLiteral("Coluna %1 de tipo nao suportado (%2)").arg(col.Nome).arg(col.Tipo));
        }
    }
    return valores;
}

} // namespace Kestro::BancoDados::Interno
