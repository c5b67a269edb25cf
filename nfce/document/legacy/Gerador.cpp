/*
 * Builds an XML document, and a TXT form of it when a layout is loaded, by appending groups and
 * fields in the order they are called. wGrupo opens and closes groups and sets the current level;
 * wCampo formats a value, records its alerts and writes it to both forms. The TXT side works by
 * copying layout lines for a level and filling their markers, so a group must come before its
 * fields and gtAjustarRegistros after the last one. Alerts collect in ListaDeAlertas and do not
 * stop the writing.
 */
#include "nfce/document/legacy/Gerador.h"

#include <QRegularExpression>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/Excecao.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString kQuebra = QStringLiteral("\r\n");

// Counts every control character as blank, along with the space.
bool EhBranco(QChar c) { return c.unicode() <= 32; }

} // namespace

QString PrepararTextoXml(bool retirarEspacos, const QString &texto, bool retirarAcentos, bool substituirQuebrasLinha,
                         const QString &quebraLinha) {
    QString r = texto;
    if (retirarAcentos) {
        // The accent filter trims; the blanks and breaks at both ends are
        // put back so the later steps see them as the text had them.
        qsizetype ini = 0, fim = r.size();
        // On a text of blanks only, ini reaches the end and the second loop does not run, so the
        // filter gets an empty middle and the blanks are kept once.
        while (ini < fim && EhBranco(r[ini]))
            ++ini;
        while (fim > ini && EhBranco(r[fim - 1]))
            --fim;
        r = r.left(ini) + NormalizarTextoXml(false, r.mid(ini, fim - ini), true, false) + r.mid(fim);
    }
    // The ampersand must go first: the later replacements write ampersands of their own, which
    // would be escaped again. Text that arrives already escaped is escaped a second time.
    r.replace(u'&', QStringLiteral("&amp;"));
    r.replace(u'<', QStringLiteral("&lt;"));
    r.replace(u'>', QStringLiteral("&gt;"));
    r.replace(u'"', QStringLiteral("&quot;"));
    r.replace(u'\'', QStringLiteral("&#39;"));
    // One pass only halves a run, four blanks becoming two, so it repeats until no pair is left.
    if (retirarEspacos)
        while (r.contains(QStringLiteral("  ")))
            r.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (substituirQuebrasLinha && !Aparar(r).isEmpty()) {
        // The pair goes first so that it counts as one break; replacing the lone carriage return
        // first would make two. Escaping is already done, so quebraLinha enters the XML exactly as
        // given.
        r.replace(kQuebra, QStringLiteral("\n"));
        r.replace(u'\r', u'\n');
        if (quebraLinha != u"\n")
            r.replace(QStringLiteral("\n"), quebraLinha);
    }
    return Aparar(r);
}

// Pads with zeros on the left and cuts from the left when too long: 7 in three places gives 007,
// 12345 gives 345.
QString PoemZeros(int64_t valor, int tamanho) {
    const QString s = QString::number(valor);
    if (s.size() >= tamanho)
        return s.right(tamanho);
    return QString(tamanho - s.size(), u'0') + s;
}

// Positions count from 1 and 0 means not found: looking for "b" in "abcb" from 3 gives 4. A start
// below 1 is taken as 1.
int PosEx(const QString &sub, const QString &texto, int inicio) {
    if (inicio < 1)
        inicio = 1;
    const qsizetype p = texto.indexOf(sub, inicio - 1);
    return p < 0 ? 0 : int(p) + 1;
}

// --- Groups ---------------------------------------------------------------------

bool TGerador::ComecaComItem(const QString &texto, const QString &lista) const {
    // An item matches by prefix, so it also covers longer names that begin with it. Empty items
    // are skipped because every text starts with the empty one.
    for (const QString &item : lista.split(u'|', Qt::SkipEmptyParts))
        if (texto.startsWith(item))
            return true;
    return false;
}

QString TGerador::Identacao() const { return QString(qMax(0, Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao), u' '); }

// A leading slash in tagBruta makes this a closing tag, and the prefix is placed after that slash.
// Text, TXT level, alert path and indentation all change here, so opening and closing calls must
// pair up with the same identar.
void TGerador::wGrupo(const QString &tagBruta, const QString &id, bool identar) {
    const bool fim = tagBruta.startsWith(u'/');
    const QString texto = fim ? u'/' + Prefixo + tagBruta.mid(1) : Prefixo + tagBruta;
    // Sets the level before the attribute below is passed to gtCampo, which fills only lines of
    // the current level.
    gtNivel(id);

    // Only the first attribute goes to the TXT form, its name taken between the first blank and
    // the equals sign and its value between the first two quotes.
    if (texto.contains(QStringLiteral("=\"")) || texto.contains(QStringLiteral("= \""))) {
        const qsizetype branco = texto.indexOf(u' ');
        const qsizetype igual = texto.indexOf(u'=');
        const qsizetype aspas1 = texto.indexOf(u'"');
        const qsizetype aspas2 = texto.indexOf(u'"', aspas1 + 1);
        if (branco >= 0 && igual > branco && aspas2 > aspas1)
            gtCampo(texto.mid(branco + 1, igual - branco - 1).trimmed(), texto.mid(aspas1 + 1, aspas2 - aspas1 - 1));
    }

    // FTagNivel holds the path of open groups that wAlerta prints. Groups are stored with their
    // attributes.
    if (!ComecaComItem(texto, IgnorarTagNivel)) {
        if (!fim) {
            FTagNivel += u'<' + texto + u'>';
        } else {
            const QString nome = texto.mid(1);
            // For names starting with "det" the path is cut from the first such group on, which
            // also drops groups opened inside it and works when the opening carried attributes.
            if (nome.startsWith(QStringLiteral("det"))) {
                const qsizetype p = FTagNivel.indexOf(QStringLiteral("<det"));
                if (p >= 0)
                    FTagNivel.truncate(p);
            } else {
                const QString aberta = u'<' + nome + u'>';
                const qsizetype p = FTagNivel.indexOf(aberta);
                if (p >= 0)
                    FTagNivel.remove(p, aberta.size());
            }
        }
    }

    // The level falls before a closing tag is written and rises after an opening one, so both
    // stand in the same column.
    if (identar && fim)
        --Opcoes.NivelIdentacao;
    // The list is compared with the slash included, so an entry without one touches openings only.
    // Such an opening is written one level further out, and the increase below then brings its
    // content back to the former level.
    if (ComecaComItem(texto, IgnorarTagIdentacao))
        --Opcoes.NivelIdentacao;
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += Identacao() + u'<' + texto + u'>' + kQuebra;
    else
        ArquivoFormatoXML += u'<' + texto + u'>';
    if (identar && !fim)
        ++Opcoes.NivelIdentacao;
}

// --- Fields ---------------------------------------------------------------------

void TGerador::wCampo(TKacTipoCampo tipo, const QString &idBruto, const QString &tagBruta, int min, int max,
                      int ocorrencias, const TKacValor &valor, const QString &descricao, bool parseTextoXml,
                      const QString &atributoBruto) {
    // A negative count switches the field off entirely, alerts included.
    if (ocorrencias < 0)
        return;
    const QString id = Aparar(idBruto);
    const QString atributo = Aparar(atributoBruto);
    const QString tag = Prefixo + Aparar(tagBruta);

    const TCampoFormatado campo = FormatarCampo(tipo, valor, min, max, ocorrencias,
                                                {Opcoes.DecimalChar, Opcoes.SuprimirDecimais, TFormatosCampo::Legado});
    // wAlerta ignores an empty message, so the results of FormatarCampo are passed on without a
    // test. This comes before the SomenteValidar exit so that validation alone still collects
    // alerts.
    if (campo.ConteudoInvalido)
        wAlerta(id, tag, descricao, kConteudoInvalido);
    wAlerta(id, tag, descricao, campo.Alerta);
    wAlerta(id, tag, descricao, campo.AlertaDecimais);
    const QString& texto = campo.Texto;
    const bool vazio = campo.Vazio;

    if (Opcoes.SomenteValidar)
        return;
    // The TXT form receives the text before any XML escaping.
    gtCampo(tag, vazio ? QString() : texto);

    const QString attr = atributo.isEmpty() ? QString() : u' ' + atributo;
    const QString ini = Opcoes.IdentarXML ? Identacao() : QString();
    const QString fimLinha = Opcoes.IdentarXML ? kQuebra : QString();
    // An empty field is written only when ocorrencias is 1; with another count it leaves no trace
    // in the XML.
    if (ocorrencias == 1 && vazio) {
        if (Opcoes.TagVaziaNoFormatoResumido)
            ArquivoFormatoXML += ini + u'<' + tag + attr + QStringLiteral("/>") + fimLinha;
        else
            ArquivoFormatoXML += ini + u'<' + tag + attr + QStringLiteral("></") + tag + u'>' + fimLinha;
        return;
    }
    if (vazio)
        return;
    // With parseTextoXml false the text goes in unescaped, so the caller must supply valid XML
    // content.
    const QString conteudo =
        parseTextoXml ? PrepararTextoXml(Opcoes.RetirarEspacos, texto, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
                      : texto;
    ArquivoFormatoXML += ini + u'<' + tag + attr + u'>' + conteudo + QStringLiteral("</") + tag + u'>' + fimLinha;
}

void TGerador::wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &cnpjCpf, bool obrigatorio,
                             bool preencheZeros) {
    // The digit count picks the tag: 1 to 11 digits go out as CPF, none or more than 11 as CNPJ.
    QString doc = ApenasNumeros(Aparar(cnpjCpf));
    const int ocorrencias = obrigatorio ? 1 : 0;
    if (!doc.isEmpty() && doc.size() <= 11) {
        if (preencheZeros && doc.size() != 11)
            doc = PreencherEsquerda(doc, 11);
        wCampo(tcStr, id2, QStringLiteral("CPF"), 0, 11, ocorrencias, doc);
        if (!ValidarCPF(doc))
            wAlerta(id2, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        if (preencheZeros && (obrigatorio || !doc.isEmpty()) && doc.size() != 14)
            doc = PreencherEsquerda(doc, 14, u'0', true);
        wCampo(tcStr, id1, QStringLiteral("CNPJ"), 0, 14, ocorrencias, doc);
        if (!doc.isEmpty() && !ValidarCNPJ(doc))
            wAlerta(id1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), kConteudoInvalido);
    }
    // The length is tested after any padding. Ten digits without preencheZeros are written as CPF
    // and alerted twice, once by ValidarCPF and once here.
    const auto n = doc.size();
    if (n != 0 && n != 11 && n != 14)
        wAlerta(id1 + u'-' + id2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"), kConteudoInvalido);
}

void TGerador::wCampoCNPJ(const QString &id, const QString &cnpj, int cPais, bool obrigatorio) {
    // For any other cPais the number passed is ignored and an empty field with ocorrencias 1 is
    // sent, whatever obrigatorio says; no check digit is tested.
    if (cPais != 1058) {
        wCampo(tcStr, id, QStringLiteral("CNPJ"), 0, 0, 1, QString());
        return;
    }
    const QString doc = ApenasNumeros(Aparar(cnpj));
    wCampo(tcEsp, id, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, doc, QStringLiteral("CNPJ(MF)"));
    // Runs for the empty text too, which ValidarCNPJ refuses, so it raises an alert even when
    // obrigatorio is false.
    if (!ValidarCNPJ(doc))
        wAlerta(id, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
}

void TGerador::wCampoCPF(const QString &id, const QString &cpf, int cPais, bool obrigatorio) {
    // Follows the same path as wCampoCNPJ, with 11 digits and ValidarCPF.
    if (cPais != 1058) {
        wCampo(tcStr, id, QStringLiteral("CPF"), 0, 0, 1, QString());
        return;
    }
    const QString doc = ApenasNumeros(Aparar(cpf));
    wCampo(tcEsp, id, QStringLiteral("CPF"), 11, 11, obrigatorio ? 1 : 0, doc, QStringLiteral("CPF"));
    if (!ValidarCPF(doc))
        wAlerta(id, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
}

void TGerador::wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta) {
    if (Aparar(alerta).isEmpty())
        return;
    // FormatoAlerta decides what is shown; a part whose marker it lacks is left out of the line.
    QString linha = Opcoes.FormatoAlerta;
    linha.replace(QStringLiteral("%TAGNIVEL%"), FTagNivel);
    linha.replace(QStringLiteral("%TAG%"), tag);
    linha.replace(QStringLiteral("%ID%"), id);
    linha.replace(QStringLiteral("%MSG%"), alerta);
    linha.replace(QStringLiteral("%DESCRICAO%"), Aparar(descricao));
    ListaDeAlertas << linha;
}

// Appends to the XML as it is: no escaping, no indentation, nothing in the TXT form.
void TGerador::wTexto(const QString &texto) { ArquivoFormatoXML += texto; }

// --- TXT form ---------------------------------------------------------------------

void TGerador::gtNivel(const QString &id) {
    // An empty id clears the level, so later fields stay out of the TXT form until a group with an
    // id comes. Each call with an id appends a fresh copy of its layout lines, which is how
    // repeated groups get their own records.
    IDNivel = id.trimmed().toUpper();
    if (LayoutArquivoTXT.isEmpty() || IDNivel.isEmpty())
        return;
    const QString marcador = u'<' + IDNivel + u'>';
    for (const QString &linha : LayoutArquivoTXT)
        if (linha.contains(marcador))
            ArquivoFormatoTXT += linha + u'\r';
}

void TGerador::gtCampo(const QString &tag, const QString &conteudo) {
    if (LayoutArquivoTXT.isEmpty() || IDNivel.isEmpty())
        return;
    const QString marcador = u'<' + IDNivel + u'>';
    // The bar before and the mark after the name make it match whole names only.
    const QString campo = u'|' + tag.toUpper() + u'¨';
    QStringList linhas = ArquivoFormatoTXT.split(u'\r');
    for (QString &linha : linhas) {
        if (!linha.contains(marcador))
            continue;
        const qsizetype p = linha.indexOf(campo);
        if (p >= 0) {
            // The marker is used up by its value, so the same field given again fills the next
            // copy of the line. With CUF and CNF waiting, 35 for CUF leaves |35|CNF¨.
            linha.replace(p, campo.size(), u'|' + conteudo);
            break;
        }
    }
    ArquivoFormatoTXT = linhas.join(u'\r');
}

void TGerador::gtAjustarRegistros(const QString &id) {
    if (LayoutArquivoTXT.isEmpty())
        return;
    QStringList resultado;
    for (QString linha : ArquivoFormatoTXT.split(u'\r', Qt::SkipEmptyParts)) {
        // A line still equal to its layout line got no value at all.
        if (LayoutArquivoTXT.contains(linha) && linha.contains(u'¨'))
            continue;
        linha.replace(QStringLiteral("^ID^"), id);
        static const QRegularExpression marcador(QStringLiteral("\\|[^|¨]*¨"));
        // Fields that got no value keep their bar, so the position of those after them does not
        // shift.
        linha.replace(marcador, QStringLiteral("|"));
        const qsizetype fim = linha.indexOf(u'>');
        if (fim >= 0)
            linha = linha.mid(fim + 1);
        linha = linha.trimmed();
        const QStringList campos = linha.split(u'|');
        const QString primeiro = campos.value(0);
        // Record names longer than two characters that end in a letter get that letter in lower
        // case: C02A becomes C02a.
        if (primeiro.size() > 2 && primeiro != u"NOTA FISCAL" && !primeiro.back().isDigit()) {
            const QString ajustado = primeiro.left(primeiro.size() - 1) + primeiro.back().toLower();
            linha = ajustado + linha.mid(primeiro.size());
        }
        resultado << linha;
    }
    ArquivoFormatoTXT = resultado.isEmpty() ? QString() : resultado.join(u'\r') + u'\r';
}

bool TGerador::SalvarArquivo(const QString &caminho, TpcnFormatoGravacao formato) const {
    // Any format other than fgXML saves the TXT form, in UTF-8. The result is true whenever the
    // write call returns, so false is never seen.
    GravarArquivoAtomico(caminho, (formato == fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT).toUtf8());
    return true;
}

} // namespace Kestro::PDV::Fiscal::NFe
