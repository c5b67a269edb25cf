/*
 * Parses a whole file in memory into records and throws at the first rule broken, so a returned
 * list has passed each check made here. LerArquivoSC cuts the text at CR LF, finds the line's
 * layout by its first two characters, cuts the fields by position, and then compares the line's
 * sort key with the previous one. The layout table drives both the length and the field checks,
 * and RegistrosSC filters the result by type.
 */
#include "fiscal_files/tests/LeitorArquivoSC.h"

#include <QDate>
#include <QStringList>
#include <stdexcept>

namespace Kestro::PDV::Fiscal::Teste {

namespace {

// Both ends are inclusive, so a field from 3 to 16 has 14 characters.
struct TCampo {
    const char* Nome;
    int Inicio; // from 1
    int Fim;
    char Tipo; // 'N', 'X', 'D', 'S' (sign)
};

// Tamanho leaves out the CR LF and equals the Fim of the last field. Positions 1 and 2 hold the
// type, and from 3 on the fields follow each other without gaps, so widening one field moves all
// the later ones and Tamanho with them.
struct TLayout {
    const char* Tipo;
    int Tamanho;
    QList<TCampo> Campos;
};

const QList<TLayout>& Layouts() {
    static const QList<TLayout> l = {
        {"U1", 94, {{"CNPJ", 3, 16, 'N'}, {"IE", 17, 30, 'X'}, {"IM", 31, 44, 'X'}, {"RazaoSocial", 45, 94, 'X'}}},
        {"U2", 94, {{"CNPJ", 3, 16, 'N'}, {"IE", 17, 30, 'X'}, {"IM", 31, 44, 'X'}, {"RazaoSocial", 45, 94, 'X'}}},
        {"U3", 62, {{"Aplicativo", 3, 52, 'X'}, {"Versao", 53, 62, 'X'}}},
        {"A2",
         35,
         {{"Data", 3, 10, 'D'},
          {"Intermediador", 11, 20, 'X'},
          {"Meio", 21, 22, 'N'},
          {"Tipo", 23, 23, 'N'},
          {"Valor", 24, 35, 'N'}}},
        {"P2",
         176,
         {{"Codigo", 3, 16, 'X'},
          {"CEST", 17, 23, 'X'},
          {"NCM", 24, 31, 'X'},
          {"Descricao", 32, 131, 'X'},
          {"Unidade", 132, 137, 'X'},
          {"IAT", 138, 138, 'X'},
          {"IPPT", 139, 139, 'X'},
          {"CSTICMS", 140, 141, 'N'},
          {"AliquotaICMS", 142, 145, 'N'},
          {"CSTIBSCBS", 146, 148, 'N'},
          {"CClassTrib", 149, 154, 'N'},
          {"AliquotaIBSUF", 155, 158, 'N'},
          {"AliquotaIBSMunicipio", 159, 162, 'N'},
          {"ValorUnitario", 163, 176, 'N'}}},
        {"E2",
         151,
         {{"Codigo", 3, 16, 'X'},
          {"Descricao", 17, 116, 'X'},
          {"Unidade", 117, 122, 'X'},
          {"Sinal", 123, 123, 'S'},
          {"Estoque", 124, 135, 'N'},
          {"EmissaoArquivo", 136, 143, 'D'},
          {"PosicaoEstoque", 144, 151, 'D'}}},
        {"J1",
         92,
         {{"Emissao", 3, 10, 'D'},
          {"ValorLiquido", 11, 24, 'N'},
          {"Chave", 25, 68, 'N'},
          {"Numero", 69, 78, 'N'},
          {"Serie", 79, 81, 'X'},
          {"CPF", 82, 92, 'N'}}},
        {"J2",
         100,
         {{"Emissao", 3, 10, 'D'},
          {"Autorizacao", 11, 18, 'D'},
          {"ValorLiquido", 19, 32, 'N'},
          {"Chave", 33, 76, 'N'},
          {"Numero", 77, 86, 'N'},
          {"Serie", 87, 89, 'X'},
          {"CPF", 90, 100, 'N'}}},
    };
    return l;
}

// Must not return: LerArquivoSC uses the layout pointer right after the null test that calls this.
[[noreturn]] void Falhar(int linha, const QString& motivo) {
    throw std::runtime_error(QStringLiteral("linha %1: %2").arg(linha).arg(motivo).toStdString());
}

QString SemBrancosFinais(QString s) {
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

// The block's sort key, from the fields as read.
QString ChaveOrdem(const TRegistroSC& r) {
    // Plain text comparison is enough: dates are written year first and the numeric parts are
    // zero-filled to a fixed width, so text order is also date and number order. U1, U2 and U3
    // have no key.
    const auto& c = r.Campos;
    if (r.Tipo == u"A2") return c["Data"] + c["Meio"] + c["Tipo"] + SemBrancosFinais(c["Intermediador"]);
    if (r.Tipo == u"P2" || r.Tipo == u"E2") return c["Codigo"];
    if (r.Tipo == u"J1" || r.Tipo == u"J2") return c["Emissao"] + c["Serie"] + c["Numero"];
    return {};
}

} // namespace

QList<TRegistroSC> LerArquivoSC(const QByteArray& texto) {
    if (!texto.endsWith("\r\n")) throw std::runtime_error("o arquivo nao termina em CR LF");
    const QStringList ordemBlocos = {"U1", "U2", "U3", "A2", "P2", "E2", "J1", "J2"};
    QList<TRegistroSC> registros;
    int numero = 0;
    qsizetype inicio = 0;
    int blocoAtual = -1;
    QString chaveAnterior;
    while (inicio < texto.size()) {
        ++numero;
        const qsizetype fim = texto.indexOf("\r\n", inicio);
        if (fim < 0) Falhar(numero, QStringLiteral("sem CR LF"));
        const QByteArray bruto = texto.mid(inicio, fim - inicio);
        inicio = fim + 2;
        // A lone CR or LF inside a line is caught here too, since both lie below 0x20.
        for (const char b : bruto)
            if (uchar(b) < 0x20 || uchar(b) > 0x7E)
                Falhar(numero, QStringLiteral("caractere fora do ASCII imprimivel"));
        const QString linha = QString::fromLatin1(bruto);
        const TLayout* layout = nullptr;
        for (const TLayout& l : Layouts())
            if (linha.startsWith(QLatin1String(l.Tipo))) layout = &l;
        if (!layout) Falhar(numero, QStringLiteral("registro desconhecido ") + linha.left(2));
        if (linha.size() != layout->Tamanho)
            Falhar(numero, QStringLiteral("%1 com %2 caracteres").arg(layout->Tipo).arg(linha.size()));
        const int bloco = int(ordemBlocos.indexOf(QLatin1String(layout->Tipo)));
        if (bloco < blocoAtual || (bloco <= 2 && bloco != numero - 1))
            Falhar(numero, QStringLiteral("registro fora da ordem dos blocos"));
        TRegistroSC r;
        r.Tipo = QLatin1String(layout->Tipo);
        r.Linha = linha;
        for (const TCampo& c : layout->Campos) {
            // Turns the inclusive positions from 1 into an offset from 0 and a length: 3 to 16
            // becomes mid(2, 14). The length check above ensures that the field is complete.
            const QString v = linha.mid(c.Inicio - 1, c.Fim - c.Inicio + 1);
            switch (c.Tipo) {
            case 'N':
                for (const QChar ch : v)
                    if (!ch.isDigit()) Falhar(numero, QStringLiteral("%1 nao numerico").arg(c.Nome));
                break;
            case 'D':
                if (v != u"19990101" && !QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid())
                    Falhar(numero, QStringLiteral("%1 nao e data").arg(c.Nome));
                break;
            case 'S':
                if (v != u"+" && v != u"-") Falhar(numero, QStringLiteral("sinal invalido"));
                break;
            default: break;
            }
            r.Campos.insert(QLatin1String(c.Nome), v);
        }
        // A tab sorts below the printable characters, so a key that is the beginning of another
        // still comes first, as with an A2 whose Intermediador is blank.
        const QString chave = ChaveOrdem(r) + u'\t';
        // The comparison is strict, so two records of a block with the same key are refused as
        // well. The first record of a block has nothing to be compared with.
        if (bloco == blocoAtual && bloco > 2 && !(chaveAnterior < chave))
            Falhar(numero, QStringLiteral("bloco %1 fora da ordem da chave").arg(layout->Tipo));
        blocoAtual = bloco;
        chaveAnterior = chave;
        registros.append(r);
    }
    if (registros.size() < 3) throw std::runtime_error("faltam U1, U2 e U3");
    return registros;
}

// A type with no records gives an empty list.
QList<TRegistroSC> RegistrosSC(const QList<TRegistroSC>& registros, const QString& tipo) {
    QList<TRegistroSC> r;
    for (const TRegistroSC& x : registros)
        if (x.Tipo == tipo) r.append(x);
    return r;
}

} // namespace Kestro::PDV::Fiscal::Teste
