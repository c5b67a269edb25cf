/*
 * Turns collected records into the fixed-width text of the file and, apart from that, sums A2
 * movements into daily totals. Small formatters check one field each and pad it to its width, the
 * line builders join the fields, and a block for each record type refuses repeated keys and sorts
 * its lines before they reach the output. The order of the blocks is the order in which they are
 * emptied, while the order of the input lists has no effect. The first refusal throws, so the
 * caller gets the whole text or none.
 */
#include "fiscal_files/ArquivoSC2026.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace Kestro::PDV::Fiscal {

// Compares with '0' to '9' instead of asking Qt for digits, which would let those of other scripts
// through. "12.345/6" gives "123456".
QString DigitosCNPJ(const QString& texto) {
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9') r += c;
    return r;
}

namespace CamposArquivoSC {

namespace {
[[noreturn]] void Recusar(const QString& rotulo, const char* texto) {
    throw EArquivoSC2026(rotulo + QLatin1String(texto));
}
// Blanks and control characters, C1 ones and DEL included, are trimmed.
bool Branco(QChar c) { return c.unicode() <= 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }
} // namespace

// Pads on the left: N("7", 3) gives "007". Empty input passes and becomes all zeros, so callers
// that need a value test for it first. Several callers drop the result and want only the digit
// check.
QString N(const QString& valor, int largura, const QString& rotulo) {
    for (const QChar c : valor)
        if (c < u'0' || c > u'9') Recusar(rotulo, ": informe somente digitos");
    if (valor.size() > largura) Recusar(rotulo, ": tamanho excedido");
    return valor.rightJustified(largura, u'0');
}

QString X(const QString& valor, int largura, const QString& rotulo, bool maiusculas) {
    qsizetype inicio = 0, fim = valor.size();
    while (inicio < fim && Branco(valor.at(inicio)))
        ++inicio;
    while (fim > inicio && Branco(valor.at(fim - 1)))
        --fim;
    // Form D splits an accented letter into its base and a combining mark, and dropping the marks
    // turns "São" into "Sao". The width is measured only afterwards, because the split text is
    // longer for a while.
    const QString decomposto = valor.mid(inicio, fim - inicio).normalized(QString::NormalizationForm_D);
    QString texto;
    texto.reserve(decomposto.size());
    for (const QChar c : decomposto)
        if (c.category() != QChar::Mark_NonSpacing) texto.append(c);
    // Upper-cased after the marks are gone, so an accented lower-case letter
    // ends upper-case too.
    if (maiusculas)
        for (QChar& c : texto)
            if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    // What has no plain ASCII base, such as a euro sign or a tab inside the text, is refused here
    // and not replaced.
    for (const QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) Recusar(rotulo, ": caractere nao representavel no arquivo ASCII");
    if (texto.size() > largura) Recusar(rotulo, ": tamanho excedido");
    return texto.leftJustified(largura, u' ');
}

// Currency carries four decimals in Raw, so the divisor drops the 4 - casas digits that are not
// wanted. With two decimals, 12.3450 is raw 123450: the divisor is 100, the quotient 1234 and the
// remainder 50, so the half goes up and the field holds 1235, without a separator.
QString V(Currency valor, int casas, int largura, const QString& rotulo) {
    if (valor.IsNegative()) Recusar(rotulo, ": valor negativo nao permitido");
    int64_t divisor = 1;
    for (int i = casas; i < 4; ++i)
        divisor *= 10;
    int64_t quociente = valor.Raw() / divisor;
    // The first test matters for four decimals: a divisor of 1 would compare 0 >= 0 and add one to
    // each value.
    if (divisor > 1 && valor.Raw() % divisor >= divisor / 2) ++quociente;
    return N(QString::number(quociente), largura, rotulo);
}

// Takes the date just as the QDateTime shows it, without converting the time zone; the caller has
// to hand over the moment already on the wanted calendar.
QString D(const QDateTime& data) {
    if (!data.isValid() || data.date().year() < 1) throw EArquivoSC2026(QStringLiteral("Data obrigatoria ou invalida"));
    const QDate d = data.date();
    if (d.year() > 9999) throw EArquivoSC2026(QStringLiteral("Data fora do intervalo"));
    return QStringLiteral("%1%2%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

} // namespace CamposArquivoSC

namespace {

using namespace CamposArquivoSC;

// The largest amount the 12-digit A2 field can hold with two decimals: 999999999999 cents.
const Currency LimiteTotalA2 = Currency::FromRaw(Q_INT64_C(99999999999900)); // 9,999,999,999.99

// The CNPJ is measured before it is formatted, since N would fill a short one with zeros. An empty
// IE or IM passes and leaves 14 blanks.
QString LinhaIdentificacao(const QString& tipo, const TIdentificacaoArquivoSC& i) {
    if (i.CNPJ.size() != 14 || i.RazaoSocial.trimmed().isEmpty())
        throw EArquivoSC2026(tipo + QStringLiteral(": CNPJ e razao social obrigatorios"));
    // IE and IM are text fields that hold digits only.
    (void)N(i.IE, 14, QStringLiteral("IE"));
    (void)N(i.IM, 14, QStringLiteral("IM"));
    return tipo + N(i.CNPJ, 14, QStringLiteral("CNPJ")) + X(i.IE, 14, QStringLiteral("IE")) +
           X(i.IM, 14, QStringLiteral("IM")) + X(i.RazaoSocial, 50, QStringLiteral("Razao social"), true);
}

// The entries of one block: unique keys, sorted once at the end.
class TBloco {
public:
    explicit TBloco(QString tipo) : FTipo(std::move(tipo)) {}
    // Key and line share one string, parted by a tab, so that a plain sort of the strings orders
    // the lines by key. The set finds a repeated key at once, whatever the rest of the line says.
    void Adicionar(const QString& chave, const QString& linha) {
        if (FChaves.contains(chave)) throw EArquivoSC2026(QStringLiteral("Registro repetido: ") + FTipo);
        FChaves.insert(chave);
        FEntradas.append(chave + u'\t' + linha);
    }
    void Despejar(QStringList& saida) {
        // A tab sorts below the printable characters, so a key that is the beginning of another
        // one comes before it.
        std::sort(FEntradas.begin(), FEntradas.end());
        for (const QString& e : std::as_const(FEntradas))
            saida.append(e.mid(e.indexOf(u'\t') + 1));
    }

private:
    QString FTipo;
    QSet<QString> FChaves;
    QStringList FEntradas;
};

// A description keeps its words across the line breaks it was stored with
// (before the REST road blanked them, or imported): each becomes a blank.
QString DescricaoSC(const QString& descricao) {
    QString d = descricao;
    // The pair goes first, otherwise one CR LF would leave two blanks.
    d.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    d.replace(u'\r', u' ');
    d.replace(u'\n', u' ');
    return d;
}

// A product's refusal names the product, so it can be mended in the register.
template <typename F>
void DoProduto(const QString& codigo, F&& linha) {
    // Only refusals of the SC file code are reworded; other exceptions pass unchanged. Stock lines
    // go through here too.
    try {
        linha();
    } catch (const EArquivoSC2026& e) {
        throw EArquivoSC2026(QStringLiteral("Produto %1: %2").arg(codigo, e.Mensagem()));
    }
}

// The length is exact because N would pad "1" to "01" in the line while the key, built from the
// raw text, still held "1".
void ExigirMeioETipo(const TPagamentoArquivoSC& p) {
    if (p.Meio.size() != 2 || p.TipoDocumento < 1 || p.TipoDocumento > 3)
        throw EArquivoSC2026(QStringLiteral("Meio ou tipo de documento invalido"));
}

void AdicionarP2(TBloco& bloco, const TProdutoArquivoSC& p) {
    // Lengths are compared exactly here because N and X refuse only what is too long and pad what
    // is too short. The CEST alone may be missing and is then written as blanks.
    if (p.Codigo.isEmpty() || p.NCM.size() != 8 || (!p.CEST.isEmpty() && p.CEST.size() != 7) || p.CSTICMS.size() != 2 ||
        p.CSTIBSCBS.size() != 3 || p.CClassTrib.size() != 6 || (p.IAT != u"A" && p.IAT != u"T") ||
        (p.IPPT != u"P" && p.IPPT != u"T") || p.Descricao.trimmed().isEmpty() || p.Unidade.trimmed().isEmpty())
        throw EArquivoSC2026(QStringLiteral("Cadastro fiscal do produto incompleto"));
    (void)N(p.Codigo, 14, QStringLiteral("Codigo"));
    (void)N(p.CEST, 7, QStringLiteral("CEST"));
    (void)N(p.NCM, 8, QStringLiteral("NCM"));
    // Padded on the right, so products sort as text: "10" comes before "9".
    const QString codigo = X(p.Codigo, 14, QStringLiteral("Codigo"));
    bloco.Adicionar(
        codigo,
        QStringLiteral("P2") + codigo + X(p.CEST, 7, QStringLiteral("CEST")) + X(p.NCM, 8, QStringLiteral("NCM")) +
            X(DescricaoSC(p.Descricao), 100, QStringLiteral("Descricao")) + X(p.Unidade, 6, QStringLiteral("Unidade")) +
            p.IAT + p.IPPT + N(p.CSTICMS, 2, QStringLiteral("CST ICMS")) +
            V(p.AliquotaICMS, 2, 4, QStringLiteral("Aliquota ICMS")) +
            N(p.CSTIBSCBS, 3, QStringLiteral("CST IBS CBS")) + N(p.CClassTrib, 6, QStringLiteral("Classificacao")) +
            V(p.AliquotaIBSUF, 2, 4, QStringLiteral("IBS UF")) +
            V(p.AliquotaIBSMunicipio, 2, 4, QStringLiteral("IBS municipio")) +
            V(p.ValorUnitario, 2, 14, QStringLiteral("Valor unitario")));
}

void AdicionarE2(TBloco& bloco, const TEstoqueArquivoSC& e) {
    if (e.Codigo.isEmpty() || e.Descricao.trimmed().isEmpty() || e.Unidade.trimmed().isEmpty())
        throw EArquivoSC2026(QStringLiteral("Estoque sem identificacao"));
    (void)N(e.Codigo, 14, QStringLiteral("Codigo"));
    const QString codigo = X(e.Codigo, 14, QStringLiteral("Codigo"));
    // The sign has a character of its own and V refuses negatives, so the magnitude is passed
    // alone: -2.5 is written as "-" and "000000002500", zero with "+". The key is the code by
    // itself, so a product can appear once whatever its dates.
    bloco.Adicionar(codigo,
                    QStringLiteral("E2") + codigo + X(DescricaoSC(e.Descricao), 100, QStringLiteral("Descricao")) +
                        X(e.Unidade, 6, QStringLiteral("Unidade")) + (e.Quantidade.IsNegative() ? u'-' : u'+') +
                        V(e.Quantidade.IsNegative() ? -e.Quantidade : e.Quantidade, 3, 12, QStringLiteral("Estoque")) +
                        D(e.EmissaoArquivo) + D(e.PosicaoEstoque));
}

// Runs twice over the same list: J1 takes each document, J2 repeats the offline ones with their
// authorisation date added.
void BlocoJ(const QList<TDocumentoArquivoSC>& documentos, bool j2, QStringList& saida) {
    TBloco bloco(j2 ? QStringLiteral("J2") : QStringLiteral("J1"));
    for (const TDocumentoArquivoSC& d : documentos) {
        if (j2 && !d.Offline) continue;
        if (d.Chave.size() != 44 || d.Numero < 1 || d.Numero > 999999999 || d.Serie.isEmpty() ||
            (!d.CPF.isEmpty() && d.CPF.size() != 11))
            throw EArquivoSC2026(QStringLiteral("Identidade do documento invalida"));
        (void)N(d.Serie, 3, QStringLiteral("Serie"));
        const QString emissao = D(d.Emissao);
        const QString serie = X(d.Serie, 3, QStringLiteral("Serie"));
        const QString numero = N(QString::number(d.Numero), 10, QStringLiteral("Numero"));
        QString linha = (j2 ? QStringLiteral("J2") : QStringLiteral("J1")) + emissao;
        // The field has to keep its eight characters, so a document without an authorisation date
        // gets a fixed one.
        if (j2) linha += d.Autorizacao.isValid() ? D(d.Autorizacao) : QStringLiteral("19990101");
        linha += V(d.ValorLiquido, 2, 14, QStringLiteral("Valor liquido")) + N(d.Chave, 44, QStringLiteral("Chave")) +
                 numero + serie + N(d.CPF, 11, QStringLiteral("CPF"));
        // The number is zero-padded and sorts by value within a day and series; the series is
        // padded on the right and sorts as text, "10" before "2".
        bloco.Adicionar(emissao + serie + numero, linha);
    }
    bloco.Despejar(saida);
}

} // namespace

QString GerarTextoArquivoSC2026(const TDadosArquivoSC2026& dados) {
    QStringList linhas;
    linhas << LinhaIdentificacao(QStringLiteral("U1"), dados.Estabelecimento)
           << LinhaIdentificacao(QStringLiteral("U2"), dados.Desenvolvedor);
    if (dados.Aplicativo.trimmed().isEmpty() || dados.Versao.trimmed().isEmpty())
        throw EArquivoSC2026(QStringLiteral("Nome e versao do aplicativo obrigatorios"));
    linhas << QStringLiteral("U3") + X(dados.Aplicativo, 50, QStringLiteral("Aplicativo"), true) +
                  X(dados.Versao, 10, QStringLiteral("Versao"));

    TBloco a2(QStringLiteral("A2"));
    for (const TPagamentoArquivoSC& p : dados.Pagamentos) {
        ExigirMeioETipo(p);
        const QString data = D(p.Data);
        const QString meio = N(p.Meio, 2, QStringLiteral("Meio"));
        const QString tipo = QString::number(p.TipoDocumento);
        // The intermediary closes the key because its length varies. The parts before it have a
        // fixed 8, 2 and 1 characters, so different records cannot run together into the same key.
        a2.Adicionar(data + p.Meio + tipo + p.Intermediador,
                     QStringLiteral("A2") + data + X(p.Intermediador, 10, QStringLiteral("Intermediador")) + meio +
                         tipo + V(p.Valor, 2, 12, QStringLiteral("Total do meio")));
    }
    a2.Despejar(linhas);

    TBloco p2(QStringLiteral("P2"));
    for (const TProdutoArquivoSC& p : dados.Produtos)
        DoProduto(p.Codigo, [&] { AdicionarP2(p2, p); });
    p2.Despejar(linhas);

    TBloco e2(QStringLiteral("E2"));
    for (const TEstoqueArquivoSC& e : dados.Estoques)
        DoProduto(e.Codigo, [&] { AdicionarE2(e2, e); });
    e2.Despejar(linhas);

    BlocoJ(dados.Documentos, false, linhas);
    BlocoJ(dados.Documentos, true, linhas);

    QString texto;
    for (const QString& l : std::as_const(linhas))
        texto += l + QStringLiteral("\r\n");
    return texto;
}

// The first movement of a key becomes its running total and later ones are added to it. The hash
// keeps positions in the result, not pointers, because appending may move the elements.
QList<TPagamentoArquivoSC> ConsolidarMovimentosA2(const QList<TPagamentoArquivoSC>& movimentos) {
    QList<TPagamentoArquivoSC> resultado;
    QHash<QString, qsizetype> posicoes;
    for (TPagamentoArquivoSC m : movimentos) {
        ExigirMeioETipo(m);
        (void)N(m.Meio, 2, QStringLiteral("Meio"));
        // X trims and pads; taking the padding off again makes " 12 " and "12" the same
        // intermediary in the key.
        QString intermediador = X(m.Intermediador, 10, QStringLiteral("Intermediador"));
        while (intermediador.endsWith(u' '))
            intermediador.chop(1);
        m.Intermediador = intermediador;
        const QString chave = D(m.Data) + m.Meio + QString::number(m.TipoDocumento) + m.Intermediador;
        // The remainder tests the last two of the four decimals: 10.50 is raw 105000 and passes,
        // 10.505 is raw 105050 and is refused. Totals are thus sums of whole cents, which V writes
        // without rounding.
        if (m.Valor.IsNegative() || m.Valor > LimiteTotalA2 || m.Valor.Raw() % 100 != 0)
            throw EArquivoSC2026(QStringLiteral("Movimento A2 exige valor em centavos dentro do limite"));
        const auto existente = posicoes.constFind(chave);
        if (existente == posicoes.constEnd()) {
            // The key knows only the day, so the hour of whichever movement came first is dropped
            // from the total.
            m.Data = QDateTime(m.Data.date(), QTime(0, 0));
            posicoes.insert(chave, resultado.size());
            resultado.append(m);
            continue;
        }
        TPagamentoArquivoSC& total = resultado[*existente];
        // Tested before adding, so that a total never grows beyond its field; reaching the limit
        // exactly is allowed.
        if (m.Valor > LimiteTotalA2 - total.Valor)
            throw EArquivoSC2026(QStringLiteral("Total diario A2 excede o limite"));
        total.Valor += m.Valor;
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
