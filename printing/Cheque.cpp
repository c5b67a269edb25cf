/*
 * Finds where each field goes on a bank's cheque and produces the text to print there. Positions
 * come from an INI file or, when it does not exist, from a built-in text in the same format; both
 * go through LerBytes into one list of layouts. The first search loads that list, and changing the
 * file name makes the next search load it again. The functions at the end keep no state: they
 * format the amount, write it in words, name the month and take the bank number from the CMC7
 * line.
 */
#include "printing/Cheque.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "foundation/config/ArquivoIni.h"
#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Impressao {

namespace {

// A missing or non-numeric part becomes 0: "43,63" gives (43, 63), "43" gives (43, 0) and an empty
// text gives (0, 0).
QPoint LerPonto(const QString& texto) {
    const QStringList partes = texto.split(u',');
    const int x = partes.value(0).trimmed().toInt();
    const int y = partes.value(1).trimmed().toInt();
    return {x, y};
}

// Indexed by the number itself, 0 to 19, because numbers below twenty have words of their own.
const char* const kUnidades[] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                 "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                                 "dezoito", "dezenove"};
// The first two entries are placeholders: Grupo looks here only from 20 up.
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
                                "noventa"};
// "cento" serves 101 to 199; exactly 100 is "cem" and is handled in Grupo.
const char* const kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                 "setecentos", "oitocentos", "novecentos"};

// The words hold accents in UTF-8, so they must not be read as Latin-1.
QString U(const char* s) { return QString::fromUtf8(s); }

// 1..999 in words.
QString Grupo(int n) {
    if (n == 100)
        return QStringLiteral("cem");
    // 342 gives "trezentos", "quarenta" and "dois", joined as "trezentos e quarenta e dois". Zero
    // would give an empty text, and 1000 or more would index past kCentenas.
    QStringList partes;
    if (n >= 100)
        partes << U(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << U(kDezenas[resto / 10]);
        if (resto % 10)
            partes << U(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << U(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// A whole number in words (up to the billions).
QString Inteiro(qint64 n) {
    if (n == 0)
        return QStringLiteral("zero");
    struct TEscala {
        qint64 valor;
        const char* singular;
        const char* plural;
    };
    // Must run from largest to smallest, since each step divides what the one before left over.
    static const TEscala escalas[] = {{1000000000LL, "bilhão", "bilhões"}, {1000000LL, "milhão", "milhões"},
                                      {1000LL, "mil", "mil"}};
    QStringList partes;
    qint64 resto = n;
    for (const TEscala& e : escalas) {
        // Grupo takes at most 999, so n has to stay below one trillion.
        const int q = static_cast<int>(resto / e.valor);
        resto %= e.valor;
        if (q == 0)
            continue;
        // 1000 is "mil", not "um mil"; 2000 goes the other way and gives "dois mil".
        if (e.valor == 1000 && q == 1)
            partes << QStringLiteral("mil");
        else
            partes << Grupo(q) + u' ' + U(q == 1 ? e.singular : e.plural);
    }
    if (resto > 0) {
        // "mil e duzentos", "mil e vinte", but "mil duzentos e trinta".
        const bool comE = !partes.isEmpty() && (resto < 100 || resto % 100 == 0);
        // For 1250 the rest is 250, neither below 100 nor a round hundred, so it reads "mil
        // duzentos e cinquenta". With nothing before it, as in 20, there is no "e" either.
        partes << (comE ? QStringLiteral("e ") : QString()) + Grupo(static_cast<int>(resto));
    }
    return partes.join(u' ');
}

} // namespace

// Only the name is settled here; the file is first read by Load.
TKacPosCheques::TKacPosCheques(const QString& fileName) : FFileName(fileName) {
    if (FFileName.isEmpty())
        FFileName = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KacPosCheque.ini"));
}

void TKacPosCheques::SetFileName(const QString& nome) {
    if (nome == FFileName)
        return;
    // Checked before the assignment, so a wrong name leaves the current file and positions in
    // place. An empty name is allowed and makes Load use the built-in text.
    if (!nome.isEmpty() && !QFile::exists(nome))
        throw Kestro::Exception(QStringLiteral("Arquivo: %1 não encontrado").arg(nome));
    FFileName = nome;
    FCarregado = false;
}

void TKacPosCheques::Clear() {
    FItens.clear();
    FDimensao = {154, 93};
    FBancoPadrao = 0;
}

void TKacPosCheques::LerBytes(const QByteArray& bytes) {
    const auto ini = Configuracao::TArquivoIni::DeBytes(bytes);
    FDimensao = LerPonto(ini.ReadString(QStringLiteral("Cheque"), QStringLiteral("Dimensao"), QStringLiteral("154,93")));
    FBancoPadrao = ini.ReadString(QStringLiteral("Cheque"), QStringLiteral("BancoPadrao"), QStringLiteral("0")).toInt();
    for (const QString& secao : ini.Sections()) {
        bool ok = false;
        // Sections named by a positive number are banks, with leading zeros dropped: "[001]" is
        // bank 1. "[Cheque]" does not convert and is skipped.
        const int banco = secao.trimmed().toInt(&ok);
        if (!ok || banco <= 0)
            continue;
        TKacPosCheque c;
        c.CodBanco = banco;
        c.Nome = ini.ReadString(secao, QStringLiteral("Nome"), {});
        // A key absent from the section gives the point (0, 0).
        auto ponto = [&](const char* chave) { return LerPonto(ini.ReadString(secao, QString::fromLatin1(chave), {})); };
        c.Valor = ponto("Valor");
        c.Extenso = ponto("Extenso");
        c.Favorecido = ponto("Favorecido");
        c.Cidade = ponto("Cidade");
        c.Dia = ponto("Dia");
        c.Mes = ponto("Mes");
        c.Ano = ponto("Ano");
        c.Complemento = ponto("Complemento");
        FItens.push_back(c);
    }
}

void TKacPosCheques::Load() {
    // LerBytes appends to the list, so without this a second load would duplicate the banks.
    Clear();
    QByteArray bytes;
    if (!FFileName.isEmpty() && QFile::exists(FFileName)) {
        QFile f(FFileName);
        if (!f.open(QIODevice::ReadOnly))
            throw Kestro::Exception(QStringLiteral("Erro ao carregar Posições de Cheques"));
        bytes = f.readAll();
    } else {
        bytes = QByteArray("\xEF\xBB\xBF") + TextoPadrao().toUtf8();
    }
    // A file that exists but is empty is an error, not a reason to use the built-in text.
    // FCarregado is still false unless an earlier load set it, so a first search that fails here
    // loads again next time.
    if (bytes.isEmpty())
        throw Kestro::Exception(QStringLiteral("Erro ao carregar Posições de Cheques"));
    LerBytes(bytes);
    FCarregado = true;
    // The default bank must have a layout in the list. If the file names one that has none, the
    // first bank read takes its place.
    for (const TKacPosCheque& c : FItens)
        if (c.CodBanco == FBancoPadrao)
            return;
    if (!FItens.empty()) {
        FBancoPadrao = FItens.front().CodBanco;
        return;
    }
    FBancoPadrao = 0;
    // With no bank section at all, a single layout is added, using the same positions as section
    // 001 of the built-in text.
    TKacPosCheque padrao;
    padrao.Nome = QStringLiteral("PADRAO");
    padrao.Valor = {43, 63};
    padrao.Extenso = {145, 60};
    padrao.Favorecido = {165, 45};
    padrao.Cidade = {100, 38};
    padrao.Dia = {70, 38};
    padrao.Mes = {55, 38};
    padrao.Ano = {17, 38};
    padrao.Complemento = {165, 10};
    FItens.insert(FItens.begin(), padrao);
}

// The pointer refers to an element of FItens and is valid only until the list is cleared or loaded
// again. With the built-in text, bank 999 gives the layout of 341 when the default is allowed and
// null when it is not. The first call can throw, since it loads the file.
const TKacPosCheque* TKacPosCheques::FindPosCheque(int codBanco, bool usaPadraoSeNaoAchar) {
    if (!FCarregado)
        Load();
    for (const TKacPosCheque& c : FItens)
        if (c.CodBanco == codBanco)
            return &c;
    if (usaPadraoSeNaoAchar)
        for (const TKacPosCheque& c : FItens)
            if (c.CodBanco == FBancoPadrao)
                return &c;
    return nullptr;
}

// Read by LerBytes like a file from disk, so it must keep that format, and BancoPadrao should name
// a bank that has a section here.
QString TKacPosCheques::TextoPadrao() {
    return QStringLiteral(
        "; Posições dos campos do cheque, em unidades do layout (X,Y)\n"
        "; [Cheque] Dimensao: largura,altura do cheque; BancoPadrao: banco usado quando o pedido nao tem layout\n"
        "; [NNN] uma secao por banco: Nome, Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento\n"
        "[Cheque]\nDimensao=154,93\nBancoPadrao=341\n"
        "[001]\nNome=BANCO DO BRASIL\nValor=43,63\nExtenso=145,60\nFavorecido=165,45\nCidade=100,38\nDia=70,38\n"
        "Mes=55,38\nAno=17,38\nComplemento=165,10\n"
        "[033]\nNome=SANTANDER\nDimensao=165,93\nValor=50,65\nExtenso=145,58\nFavorecido=165,47\nCidade=95,40\n"
        "Dia=60,40\nMes=45,40\nAno=14,40\nComplemento=165,12\n"
        "[104]\nNome=CAIXA\nDimensao=165,93\nValor=45,68\nExtenso=148,60\nFavorecido=165,48\nCidade=103,38\n"
        "Dia=67,38\nMes=53,38\nAno=14,38\nComplemento=165,12\n"
        "[237]\nNome=BRADESCO\nDimensao=165,93\nValor=46,67\nExtenso=150,58\nFavorecido=165,45\nCidade=105,38\n"
        "Dia=67,38\nMes=55,38\nAno=17,38\nComplemento=165,14\n"
        "[341]\nNome=ITAU UNIBANCO\nDimensao=165,93\nValor=45,67\nExtenso=150,60\nFavorecido=165,47\nCidade=95,40\n"
        "Dia=60,40\nMes=50,40\nAno=18,40\nComplemento=165,10\n"
        "[389]\nNome=MERCANTIL\nDimensao=165,93\nValor=45,65\nExtenso=150,60\nFavorecido=165,45\nCidade=113,38\n"
        "Dia=56,38\nMes=45,38\nAno=13,38\nComplemento=165,12\n"
        "[399]\nNome=HSBC\nDimensao=165,93\nValor=45,68\nExtenso=145,60\nFavorecido=165,47\nCidade=90,40\n"
        "Dia=60,40\nMes=50,40\nAno=17,40\nComplemento=165,10\n"
        "[748]\nNome=SICREDI\nDimensao=165,93\nValor=45,67\nExtenso=155,60\nFavorecido=165,48\nCidade=100,41\n"
        "Dia=70,41\nMes=57,41\nAno=20,41\nComplemento=165,13\n"
        "[756]\nNome=SICOOB\nDimensao=165,93\nValor=43,65\nExtenso=145,60\nFavorecido=165,50\nCidade=105,42\n"
        "Dia=67,42\nMes=55,42\nAno=23,42\nComplemento=165,15\n");
}

QString ValorChequeFormatado(Kestro::Currency valor) {
    const int64_t centavos = valor.ToScaled(2);
    // For 1234.50 this is 123450 cents, which gives "1234" and 50, then "#1.234,50#". The sign is
    // set aside first so that the remainder is not negative: -0.05 becomes "#-0,05#".
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    QString inteiro = QString::number(absoluto / 100);
    // Stopping at i > 0 keeps "123" from becoming ".123".
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, u'.');
    return QStringLiteral("#%1%2,%3#")
        .arg(centavos < 0 ? QStringLiteral("-") : QString(), inteiro)
        .arg(absoluto % 100, 2, 10, QChar(u'0'));
}

QString ValorPorExtenso(Kestro::Currency valor) {
    int64_t centavos = valor.ToScaled(2);
    // The sign is dropped: a negative amount reads the same as a positive one.
    if (centavos < 0)
        centavos = -centavos;
    const int64_t reais = centavos / 100;
    const int cent = static_cast<int>(centavos % 100);
    QString r;
    if (reais > 0) {
        r = Inteiro(reais);
        // Round millions take "de": 2000000 is "dois milhões de reais", but 1500000 is "um milhão
        // quinhentos mil reais".
        const bool milhaoRedondo = reais >= 1000000 && reais % 1000000 == 0;
        r += milhaoRedondo ? QStringLiteral(" de reais") : (reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais"));
    }
    if (cent > 0) {
        // The "e" is needed only after reais: 1.01 is "um real e um centavo", 0.50 just "cinquenta
        // centavos".
        if (!r.isEmpty())
            r += QStringLiteral(" e ");
        r += Grupo(cent) + (cent == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    if (r.isEmpty())
        r = QStringLiteral("zero reais");
    return r;
}

QString NomeMes(int mes) {
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho",
                                        "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    // Months count from 1; a number outside 1 to 12 gives an empty text.
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

// Separators are dropped and the first three digits are the bank, so a line starting "<341" gives
// 341. Fewer than three digits give 0, which LerBytes accepts for no bank, so a search with it
// depends on the default layout.
int BancoDoCMC7(const QString& cmc7) {
    QString digitos;
    for (QChar c : cmc7)
        if (c.isDigit())
            digitos += c;
    return digitos.size() >= 3 ? digitos.left(3).toInt() : 0;
}

} // namespace Kestro::PDV::Impressao
