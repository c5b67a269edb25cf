/*
 * Turns an IBPT table, from disk or download, into typed rows plus the validity, key, version and
 * source of the table. Both routes end the same way: text is decoded, split into lines in Arquivo,
 * and LerItensTabelaIBPT parses those lines into Itens. The field readers throw EKacIBPTax with a
 * bare reason, and the parser adds the line number before refusing the table. The line and field
 * splitters and the tolerant rate reader are free functions that keep no state.
 */
#include "fiscal_maintenance/KacIBPTax.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/LeituraArquivo.h"

namespace Kestro::PDV::Fiscal {

namespace {

constexpr int CamposLinha = 13;

// A byte-order mark decides; without one, the system's code page (Windows-1252).
QString DecodificarTexto(const QByteArray& bytes) {
    // The mark is also removed from the decoded text if it survives decoding, otherwise it would
    // stick to the first field of the first line.
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QString t = QStringDecoder(*bom).decode(bytes);
        if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
        return t;
    }
    return Infraestrutura::CodificacaoPadraoSistema()->Decodificar(bytes);
}

QDate LerData(const QString& texto) {
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    // The first format wants two-digit days and months; this second try accepts dates such as
    // 1/7/2024. An invalid date is returned, not thrown, and LerVigencia turns it into an error.
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

// A rate of a data line: empty is 0; anything else reads as a percentage.
double LerPercentual(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return 0;
    // The shape is checked here because LerAliquotaIBPT answers 0 for unreadable text, which would
    // pass as a real rate of zero. "13,45" passes and gives 13.45; "abc" is refused here, and "-1"
    // matches but fails the range test below.
    static const QRegularExpression numero(QStringLiteral("^-?[0-9.,]*[0-9][0-9.,]*$"));
    if (!numero.match(t).hasMatch()) throw EKacIBPTax(QStringLiteral("'%1' não é uma alíquota válida").arg(t));
    const double valor = LerAliquotaIBPT(t);
    if (!(valor >= 0 && valor <= 100)) throw EKacIBPTax(QStringLiteral("alíquota '%1' fora de 0 a 100%").arg(t));
    return valor;
}

QDate LerVigencia(const QString& texto) {
    const QDate d = LerData(texto);
    if (!d.isValid()) throw EKacIBPTax(QStringLiteral("'%1' não é uma data de vigência válida").arg(texto.trimmed()));
    return d;
}

TKacIBPTaxTabela LerTabela(const QString& texto) {
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok) throw EKacIBPTax(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    // Only the three tables exist; any other would be refused by the database.
    if (valor < 0 || valor > 2) throw EKacIBPTax(QStringLiteral("'%1' não é uma tabela IBPT válida").arg(texto));
    return TKacIBPTaxTabela(valor);
}

} // namespace

// Walks the line once, one field per pass. With ';' as separator, "a;b";c; gives three fields:
// a;b, then c, then an empty one.
QStringList DividirCamposIBPT(const QString& linha, QChar separador, bool pularBrancos) {
    QStringList campos;
    const qsizetype n = linha.size();
    qsizetype i = 0;
    const auto pular = [&] {
        if (pularBrancos)
            while (i < n && linha[i] <= u' ')
                ++i;
    };
    pular();
    if (i >= n) return campos;
    while (true) {
        QString campo;
        // The index is valid at the start of each pass: an empty line has already returned, and
        // the check after each separator leaves the loop at the end of the line.
        if (linha[i] == u'"') {
            ++i;
            while (i < n) {
                if (linha[i] == u'"') {
                    if (i + 1 < n && linha[i + 1] == u'"') {
                        campo += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                campo += linha[i++];
            }
        }
        // Reads an unquoted field, and also whatever follows a closing quote, so "ab"cd yields
        // abcd. An unclosed quote has already taken the rest of the line, separators included.
        while (i < n && linha[i] != separador)
            campo += linha[i++];
        campos << campo;
        if (i >= n) break;
        ++i; // the separator
        pular();
        // A separator with nothing after it, or only skipped blanks, still owes one empty field;
        // without this the column count would be one short.
        if (i >= n) {
            campos << QString();
            break;
        }
    }
    return campos;
}

QStringList DividirLinhasTexto(const QString& texto) {
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\r' && texto[i] != u'\n') continue;
        linhas << texto.mid(inicio, i - inicio);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (texto[i] == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size()) linhas << texto.mid(inicio);
    return linhas;
}

QStringList LerLinhasArquivo(const QString& arquivo, qint64 maximo) {
    try {
        // Reading, decoding and splitting happen in one expression, so a refused file yields no
        // partial list. The refusal is rethrown as EKacIBPTax with the same text, leaving callers
        // one exception type to handle.
        return DividirLinhasTexto(DecodificarTexto(LerArquivoRegular(arquivo, maximo)));
    } catch (const ERecusaArquivo& e) {
        throw EKacIBPTax(e.Mensagem());
    }
}

double LerAliquotaIBPT(const QString& texto) {
    QString t = texto.trimmed();
    // The later of the two marks is taken as the decimal one, whichever character it is:
    // "1.234,56" and "1,234.56" both become 1234.56. A single mark is decimal too, so "1.234"
    // reads as 1.234.
    const qsizetype marca = std::max(t.lastIndexOf(u'.'), t.lastIndexOf(u','));
    if (marca >= 0) {
        QString inteira = t.left(marca);
        inteira.remove(u'.').remove(u',');
        t = inteira + u'.' + t.mid(marca + 1);
    }
    bool ok = false;
    const double valor = t.toDouble(&ok);
    return ok ? valor : 0;
}

bool TKacIBPTax::AbrirTabela(const QString& arquivo) {
    // With no file name, lines already in Arquivo are parsed again; a download happens only when
    // there are none.
    if (arquivo.trimmed().isEmpty()) {
        if (Arquivo.isEmpty()) {
            if (URLDownload.trimmed().isEmpty())
                throw EKacIBPTax(QStringLiteral("URL para download da tabela IBPT não foi informada!"));
            return DownloadTabela();
        }
        return LerItensTabelaIBPT() > 0;
    }
    if (!QFileInfo::exists(arquivo))
        throw EKacIBPTax(QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(arquivo));
    // The assignment happens after the whole file has been read, so a read that throws leaves the
    // earlier lines in place.
    Arquivo = LerLinhasArquivo(arquivo, TamanhoMaximoTabelaIBPT);
    return LerItensTabelaIBPT() > 0;
}

bool TKacIBPTax::DownloadTabela() {
    if (URLDownload.trimmed().isEmpty())
        throw EKacIBPTax(QStringLiteral("URL do arquivo .csv não foi informado em \"URLDownload!\""));
    const TRespostaHttpIBPT r = BaixarHttpsIBPT(Http, URLDownload.trimmed());
    // A refused answer returns before anything is replaced: Arquivo and Itens keep what they held.
    if (!r.Aceita()) return false;
    const QString texto =
        r.Utf8() ? QString::fromUtf8(r.Corpo) : Infraestrutura::CodificacaoPadraoSistema()->Decodificar(r.Corpo);
    Arquivo = DividirLinhasTexto(texto.startsWith(QChar(0xFEFF)) ? texto.mid(1) : texto);
    LerItensTabelaIBPT();
    return true;
}

int TKacIBPTax::LerItensTabelaIBPT() {
    if (Arquivo.isEmpty()) throw EKacIBPTax(QStringLiteral("Arquivo de itens não foi baixado!"));
    // The results of an earlier parse are cleared first, so values from two tables never mix.
    VersaoArquivo.clear();
    Fonte.clear();
    ChaveArquivo.clear();
    VigenciaInicio = VigenciaFim = QDate();
    Itens.Clear();

    // A table that does not read whole is refused whole (nothing of it reaches the store): a file cut short or
    // a rate out of range would otherwise be stored as the new version.
    // `numero` is the line's number in the file (the header is line 1).
    const auto recusar = [this](const QString& linha, qsizetype numero, const QString& motivo) {
        // The reason is substituted last, so a percent sign in text quoted from the file is not
        // taken for a placeholder.
        const QString mensagem = QStringLiteral("Linha %1: %2").arg(numero).arg(motivo);
        // The callback runs before the rows are dropped and the exception leaves. This lambda
        // always throws, so the code after a call to it is not reached.
        if (OnErroImportacao) OnErroImportacao(linha, mensagem);
        Itens.Clear();
        throw EKacIBPTax(mensagem + u'\n' + TabelaRecusadaMantida);
    };
    const auto colunas = [](qsizetype campos) {
        return QStringLiteral("Registro inválido, quantidade de colunas \"%1\" diferente do esperado \"%2\"!")
            .arg(campos)
            .arg(CamposLinha);
    };
    // Index 0 is the header, which is skipped without being checked. Index i is therefore line i +
    // 1 of the file, the number given to recusar.
    for (qsizetype i = 1; i < Arquivo.size(); ++i) {
        const QString& linha = Arquivo[i];
        QStringList c = DividirCamposIBPT(linha.trimmed(), u';', true);
        // Second attempt for a description with "Ex" quoted inside an already quoted field. In "a
        // "Ex" b; c" the inner quote closes the field early and the semicolon splits it, giving a
        // column too many; with the inner quotes removed the field stays whole.
        if (c.size() != CamposLinha) {
            QString outra = linha;
            const qsizetype ex = outra.indexOf(QStringLiteral("\"Ex\""));
            if (ex >= 0) outra.replace(ex, 4, QStringLiteral("Ex"));
            c = DividirCamposIBPT(outra, u';', true);
        }
        if (c.isEmpty()) {
            // Empty lines end the table; rows after one would be lost unseen.
            for (qsizetype j = i + 1; j < Arquivo.size(); ++j)
                if (!Arquivo[j].trimmed().isEmpty())
                    recusar(Arquivo[j], j + 1, QStringLiteral("Registro depois de uma linha em branco!"));
            break;
        }
        // Tested before the column count, so a row with a blank table field gets its own message
        // even when its count is wrong too.
        if (c.size() > 2 && c[2].trimmed().isEmpty())
            recusar(linha, i + 1, QStringLiteral("Registro inválido, registro em branco!"));
        if (c.size() != CamposLinha) recusar(linha, i + 1, colunas(c.size()));
        // The checks above stay outside this try: their exception would otherwise be caught below
        // and refused a second time, with the line prefix doubled.
        try {
            TKacIBPTaxRegistro r;
            r.NCM = c[0].trimmed();
            r.Excecao = c[1].trimmed();
            r.Tabela = LerTabela(c[2].trimmed());
            r.Descricao = c[3].trimmed();
            r.FederalNacional = LerPercentual(c[4]);
            r.FederalImportado = LerPercentual(c[5]);
            r.Estadual = LerPercentual(c[6]);
            r.Municipal = LerPercentual(c[7]);
            const QDate inicio = LerVigencia(c[8]);
            const QDate fim = LerVigencia(c[9]);
            // The first data line speaks for the whole table. Dates on later lines must still be
            // valid, but they are not compared with these.
            if (i == 1) {
                VigenciaInicio = inicio;
                VigenciaFim = fim;
                ChaveArquivo = c[10];
                VersaoArquivo = c[11];
                Fonte = c[12];
            }
            // The row is appended only once all its fields have been read, so a failing line adds
            // nothing.
            Itens.New() = std::move(r);
        } catch (const EKacIBPTax& e) {
            recusar(linha, i + 1, e.Mensagem());
        }
    }
    return Itens.Count();
}

} // namespace Kestro::PDV::Fiscal
