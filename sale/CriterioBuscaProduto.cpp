/*
 * Turns what the operator types or scans into a quantity, a code and, where products match it, a
 * product ID. The pieces build on each other: the line is split at its first "*", the left side is
 * read as a number in the screen's format, and the right side feeds the description search or the
 * code lookup. No state is kept between calls; the database and the operator are reached only
 * through callbacks that the caller passes in.
 */
#include "sale/CriterioBuscaProduto.h"

#include <QSet>
#include <limits>

#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

namespace {

// Accepts ASCII digits only, because the parser subtracts '0' from the character to get its value;
// digits of other scripts would give wrong numbers.
bool EhDigito(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

// Leaves quantidade untouched on failure, so a caller's default survives. With a decimal comma,
// "2,5" gathers mantissa 25 with one decimal, is scaled by 10^7 to 250000000 and ends as raw
// 25000, that is 2.5000. A lone sign or an empty text has no digit and fails.
bool LerQuantidadeDigitada(const QString& texto, const QLocale& formato, Currency& quantidade) {
    const QString t = texto.trimmed();
    const QString separador = formato.decimalPoint();
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negativo = t[i++] == u'-';
    // Mantissa in units of 1/10^8, then rounded half to even to four decimals.
    unsigned __int128 mantissa = 0;
    int casas = -1;
    bool digito = false;
    for (; i < t.size(); ++i) {
        // The sign is recognised only while casas is -1. A second one falls through to the digit
        // test and rejects the text, as does a thousands separator.
        if (casas < 0 && QStringView(t).mid(i).startsWith(separador)) {
            casas = 0;
            i += separador.size() - 1;
            continue;
        }
        if (!EhDigito(t[i])) return false;
        digito = true;
        if (casas >= 8) continue;  // beyond any rounding that matters
        mantissa = mantissa * 10 + static_cast<unsigned>(t[i].unicode() - u'0');
        // This bound also keeps the mantissa small enough that the later scaling by up to 10^8
        // cannot overflow 128 bits.
        if (mantissa > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) * 10000) return false;
        if (casas >= 0) ++casas;
    }
    if (!digito) return false;
    for (int k = casas < 0 ? 0 : casas; k < 8; ++k) mantissa *= 10;
    unsigned __int128 q = mantissa / 10000;
    const unsigned __int128 r = mantissa % 10000;
    // Ties go to the even neighbour: 0.00005 leaves q 0 and r 5000 and stays 0, while 0.00015
    // leaves q 1 and r 5000 and becomes 0.0002.
    if (r > 5000 || (r == 5000 && (q % 2) != 0)) ++q;
    if (q > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) return false;
    const auto bruto = static_cast<int64_t>(q);
    quantidade = Currency::FromRaw(negativo ? -bruto : bruto);
    return true;
}

// With a decimal comma, "2,5*789" gives quantity 2.5 and code "789". "2*3*4" keeps "3*4" as the
// code, since only the first "*" splits.
TDecomposicaoQuantidade DecomporQuantidade(const QString& linha, const QLocale& formato) {
    const QString t = linha.trimmed();
    TDecomposicaoQuantidade d;
    const qsizetype asterisco = t.indexOf(u'*');
    if (asterisco < 0) {
        d.Codigo = t;
        return d;
    }
    d.Codigo = t.mid(asterisco + 1);
    Currency q;
    if (LerQuantidadeDigitada(t.left(asterisco), formato, q)) d.Quantidade = q;
    return d;
}

bool ContemNaoDigito(const QString& texto) {
    for (const QChar c : texto)
        if (!EhDigito(c)) return true;
    return false;
}

int32_t NumeroSeInteiro(const QString& texto) {
    // The digit test must come before the conversion, because toLongLong also accepts signs and
    // surrounding spaces. Empty text needs its own test, as ContemNaoDigito is false for it.
    if (texto.isEmpty() || ContemNaoDigito(texto)) return -1;
    bool ok = false;
    const qlonglong v = texto.toLongLong(&ok);
    // A 13-digit barcode such as 7890000000000 converts to 64 bits but exceeds 32, so it yields -1
    // rather than a truncated ID.
    if (!ok || v > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(v);
}

QString ParteCodigo(const QString& linha) {
    const qsizetype asterisco = linha.indexOf(u'*');
    return asterisco < 0 ? linha : linha.mid(asterisco + 1);
}

bool FiltrarTeclaDigitacao(const QString& linha, const QLocale& formato, QChar& tecla) {
    const QString t = linha.trimmed();
    static const QString Sinais = QStringLiteral("+,-./");
    // A quantity being typed ("2,5") is not a description.
    const QString separador = formato.decimalPoint();
    // The decimal sign is removed before the test so that "2,5" still counts as numeric; a letter
    // in the code part lets these keys through unchanged.
    if (Sinais.contains(tecla) && ContemNaoDigito(QString(ParteCodigo(t)).remove(separador))) return false;
    if (tecla == u'*') {
        if (t.contains(u'*')) tecla = QChar(0);
    } else if (tecla == u'.' || tecla == u',') {
        tecla = t.contains(separador) ? QChar(0) : separador.front();
    }
    return true;
}

bool EtiquetaBalancaDigitada(const QString& linha, const std::function<bool(const QString&)>& codigoCadastrado,
                             const std::function<QString()>& prefixoBalanca) {
    if (linha.contains(u'*') || linha.contains(u',')) return false;
    const QString t = linha.trimmed();
    // The length is checked before prefixoBalanca is called. One character is compared, so an
    // empty or longer prefix matches nothing.
    if (t.size() != 13 || !prefixoBalanca || t.left(1) != prefixoBalanca()) return false;
    return !(codigoCadastrado && codigoCadastrado(t));
}

QString TermoBuscaDescricao(const QString& linha, const QLocale& formato) {
    // The second trim is needed because the code after "*" comes back untrimmed: "2* arroz"
    // searches for "arroz".
    const QString codigo = DecomporQuantidade(linha, formato).Codigo.trimmed();
    return codigo.size() >= 3 && ContemNaoDigito(codigo) ? codigo : QString();
}

QString TermoBuscaDescricaoAtivo(const QString& linha, const QLocale& formato, bool buscaAtiva, bool consultando) {
    if (consultando || !buscaAtiva) return {};
    return TermoBuscaDescricao(linha, formato);
}

int SituacaoResultadoBusca(const QString& termoResultado, const QString& termoAtual, bool ativa) {
    if (!ativa) return 0;
    // Equality is tested before emptiness, so two empty terms count as current; an empty term
    // against an older result gives 0.
    if (termoAtual.compare(termoResultado, Qt::CaseInsensitive) == 0) return 1;
    return termoAtual.isEmpty() ? 0 : 2;
}

// A selection left over from a longer list is pulled back into range: with atual 9 and 5
// suggestions, Down gives 4 and Up gives 3.
int MoverSelecaoSugestao(int atual, int quantidade, bool paraBaixo) {
    if (quantidade <= 0) return -1;
    if (atual < 0) return paraBaixo ? 0 : quantidade - 1;
    if (paraBaixo) return std::min(atual + 1, quantidade - 1);
    return std::max(std::min(atual, quantidade - 1) - 1, 0);
}

// The typed quantity survives the choice: "3*arr" with product 57 becomes "3*57". An index outside
// the list returns the line unchanged.
QString LinhaComSugestao(const QString& linha, const QList<TProdutoSugestaoDigitacao>& sugestoes, int indice,
                         bool aplicar) {
    if (!aplicar || indice < 0 || indice >= sugestoes.size()) return linha;
    const qsizetype asterisco = linha.indexOf(u'*');
    const QString antes = asterisco < 0 ? QString() : linha.left(asterisco + 1);
    return antes + QString::number(sugestoes[indice].IDProduto);
}

QString MarcarCodigoExato(const QString& codigo, bool exato) {
    const QString t = codigo.trimmed();
    return exato && !t.isEmpty() ? QString::fromUtf16(PrefixoCodigoExato) + t : t;
}

// Products are counted by distinct ID, so one product returned in several rows is not ambiguous.
// idProduto is written only for a single match, and becomes -1 if that ID is not an all-digit
// 32-bit number.
int ClassificarCandidatos(const QList<TCandidatoCodigoProduto>& candidatos, int32_t& idProduto) {
    QStringList porEAN, outros;
    for (const auto& c : candidatos) {
        QStringList& lista = c.PorEAN ? porEAN : outros;
        if (!lista.contains(c.ID)) lista.append(c.ID);
    }
    if (porEAN.size() == 1) {
        idProduto = NumeroSeInteiro(porEAN.front());
        return rcPorEAN;
    }
    if (porEAN.size() > 1 || outros.size() > 1) return rcAmbiguo;
    if (outros.size() == 1) {
        idProduto = NumeroSeInteiro(outros.front());
        return rcPorID;
    }
    return rcNaoEncontrado;
}

// consultar must be callable, while an empty escolher counts as a cancelled choice. The outputs
// are reset first because the classification leaves idProduto alone when nothing matches.
int ResolverCandidatosCodigo(const QString& codigo, const TConsultarCandidatosCodigo& consultar,
                             const TEscolherProdutoCodigo& escolher, bool& cancelado, int32_t& idProduto) {
    cancelado = false;
    idProduto = 0;
    const QList<TCandidatoCodigoProduto> candidatos = consultar(codigo, NumeroSeInteiro(codigo));
    const int resultado = ClassificarCandidatos(candidatos, idProduto);
    if (resultado != rcAmbiguo) return resultado;
    idProduto = 0;
    QString escolhido;
    if (!escolher || !escolher(codigo, escolhido)) {
        cancelado = true;
        return rcNaoEncontrado;
    }
    const int32_t id = NumeroSeInteiro(escolhido.trimmed());
    // A choice that is not a valid number also returns rcNaoEncontrado, but with cancelado still
    // false, which lets the caller tell it from a cancelled choice.
    if (id < 0) return rcNaoEncontrado;
    idProduto = id;
    return rcPorID;
}

} // namespace Kestro::PDV::Vendas
