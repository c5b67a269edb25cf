/*
 * Turns the key tables of README.md into key presses, so that a test follows the documented steps.
 * The constructor finds the legend with the given name, reads the table below it and parses each
 * keys cell with LerTeclasREADME; one bad row leaves an error and no steps at all. Proxima hands
 * out the rows in order and moves FProximo, while Da looks a row up without moving it.
 * PressionarTeclas then sends such a list through Digitar and Pressionar to whatever has the
 * focus.
 */
#include "testsupport/janelas/TeclasREADME.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/RoteiroTeclado.h"

namespace Kestro::Mensagens::Teste {

namespace {

int TeclaDoNome(const QString& nome) {
    static const QMap<QString, int> nomes{
        {QStringLiteral("Enter"), Qt::Key_Return}, {QStringLiteral("Esc"), Qt::Key_Escape},
        {QStringLiteral("Tab"), Qt::Key_Tab},      {QStringLiteral("Espaço"), Qt::Key_Space},
        {QStringLiteral("Home"), Qt::Key_Home},    {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("↑"), Qt::Key_Up},         {QStringLiteral("↓"), Qt::Key_Down},
        {QStringLiteral("←"), Qt::Key_Left},       {QStringLiteral("→"), Qt::Key_Right},
    };
    if (const auto it = nomes.find(nome); it != nomes.end()) return *it;
    static const QRegularExpression funcao(QStringLiteral("^F([1-9]|1[0-2])$"));
    // The codes of F1 to F12 are consecutive: F5 captures 5 and gives Key_F1 + 4. F0 and F13 do
    // not match.
    if (const auto m = funcao.match(nome); m.hasMatch()) return Qt::Key_F1 + m.captured(1).toInt() - 1;
    // One capital letter or digit: its key (Qt's codes for them are their ASCII codes).
    if (nome.size() == 1 && ((nome[0] >= u'A' && nome[0] <= u'Z') || (nome[0] >= u'0' && nome[0] <= u'9')))
        return nome[0].unicode();
    return 0;
}

// One key with its modifiers ("Ctrl+Shift+R"); false when it does not read.
bool LerTecla(const QString& palavra, TTeclaREADME& tecla) {
    static const QMap<QString, Qt::KeyboardModifier> modificadores{{QStringLiteral("Ctrl"), Qt::ControlModifier},
                                                                   {QStringLiteral("Alt"), Qt::AltModifier},
                                                                   {QStringLiteral("Shift"), Qt::ShiftModifier}};
    QStringList partes = palavra.split(u'+');
    // "+" alone would leave empty parts: no key of the notation is written so.
    if (partes.contains(QString())) return false;
    const QString base = partes.takeLast();
    for (const QString& m : partes) {
        // The flags gathered so far also catch a repeated modifier, so "Ctrl+Ctrl+A" fails. For
        // this, tecla has to come in with no modifier set.
        if (!modificadores.contains(m) || tecla.Modificadores.testFlag(modificadores[m])) return false;
        tecla.Modificadores |= modificadores[m];
    }
    tecla.Tecla = TeclaDoNome(base);
    return tecla.Tecla != 0;
}

QString TirarAspas(QString texto) {
    texto = texto.trimmed();
    if (texto.size() >= 2 && texto.startsWith(u'"') && texto.endsWith(u'"')) texto = texto.mid(1, texto.size() - 2);
    return texto;
}

QString LerREADME() {
    QFile f(QDir(Kestro::Teste::PastaFontes()).filePath(QStringLiteral("README.md")));
    // An unreadable README becomes an empty text, which the constructor then reports as a missing
    // legend.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QRegularExpression& Legenda() {
    static const QRegularExpression r(QStringLiteral("^\\*\\*By keys: (.+)\\*\\*$"));
    return r;
}

} // namespace

// Reads keys, quoted text and value names in angle brackets, parted by spaces. The sequence Ctrl+A
// "a b" Tab×2 gives four entries: the chord, the text with its space, and two Tabs. An empty list
// comes back only on failure, since a sequence with no keys is a failure too.
QList<TTeclaREADME> LerTeclasREADME(const QString& sequencia, QString* erro) {
    QList<TTeclaREADME> teclas;
    const auto falha = [&](const QString& motivo) {
        if (erro) *erro = motivo + QStringLiteral(" em: ") + sequencia;
        return QList<TTeclaREADME>();
    };
    qsizetype i = 0;
    while (i < sequencia.size()) {
        if (sequencia[i].isSpace()) {
            ++i;
            continue;
        }
        TTeclaREADME tecla;
        qsizetype fim = 0;
        if (sequencia[i] == u'"' || sequencia[i] == u'<') {
            const QChar fecho = sequencia[i] == u'"' ? u'"' : u'>';
            // There is no escape: the first closing sign ends the token, so quoted text cannot
            // hold a quote.
            fim = sequencia.indexOf(fecho, i + 1);
            if (fim < 0) return falha(QStringLiteral("%1 sem fechar").arg(sequencia[i]));
            const QString dentro = sequencia.mid(i + 1, fim - i - 1);
            if (dentro.isEmpty()) return falha(QStringLiteral("%1%2 vazio").arg(sequencia[i], fecho));
            (fecho == u'"' ? tecla.Texto : tecla.Valor) = dentro;
            ++fim;
            if (fim < sequencia.size() && !sequencia[fim].isSpace())
                return falha(QStringLiteral("falta espaco depois de %1%2%3").arg(sequencia[i], dentro, fecho));
        } else {
            fim = i;
            while (fim < sequencia.size() && !sequencia[fim].isSpace())
                ++fim;
            QString palavra = sequencia.mid(i, fim - i);
            int vezes = 1;
            // "Tab×3" splits into Tab and 3: the loop below adds two entries and the common append
            // adds the third. A count below 2 is refused. A word that begins with × is no repeat
            // and fails as an unknown key.
            if (const qsizetype x = palavra.indexOf(u'×'); x > 0) {
                bool ok = false;
                vezes = palavra.mid(x + 1).toInt(&ok);
                if (!ok || vezes < 2) return falha(QStringLiteral("repeticao invalida \"%1\"").arg(palavra));
                palavra.truncate(x);
            }
            if (!LerTecla(palavra, tecla)) return falha(QStringLiteral("tecla desconhecida \"%1\"").arg(palavra));
            for (int v = 1; v < vezes; ++v)
                teclas << tecla;
        }
        teclas << tecla;
        i = fim;
    }
    if (teclas.isEmpty()) return falha(QStringLiteral("nenhuma tecla"));
    if (erro) erro->clear();
    return teclas;
}

QStringList EstradasREADME(const QString& markdown) {
    QStringList nomes;
    for (const QString& linha : markdown.split(u'\n'))
        if (const auto m = Legenda().match(linha.trimmed()); m.hasMatch()) nomes << m.captured(1);
    return nomes;
}

TEstradaREADME::TEstradaREADME(const QString& nome) : TEstradaREADME(LerREADME(), nome) {}

TEstradaREADME::TEstradaREADME(const QString& markdown, const QString& nome) : FNome(nome) {
    const QStringList linhas = markdown.split(u'\n');
    qsizetype i = 0;
    // A line that is no legend captures an empty string, so nome must not be empty. Of two legends
    // with the same name the first wins.
    while (i < linhas.size() && Legenda().match(linhas[i].trimmed()).captured(1) != nome)
        ++i;
    if (i == linhas.size()) {
        FErro = QStringLiteral("README sem \"**By keys: %1**\"").arg(nome);
        return;
    }
    // Blank lines, then the table: its header and separator, then the rows.
    for (++i; i < linhas.size() && linhas[i].trimmed().isEmpty(); ++i) {}
    // Both lines have to exist before they are read. The separator must begin with three dashes
    // right after the pipe, so "| ---" is not accepted.
    if (i + 1 >= linhas.size() || !linhas[i].trimmed().startsWith(u'|') ||
        !linhas[i + 1].trimmed().startsWith(QStringLiteral("|---"))) {
        FErro = QStringLiteral("\"%1\" sem tabela na linha %2").arg(nome).arg(i + 1);
        return;
    }
    static const QRegularExpression celulaTeclas(QStringLiteral("^`([^`]+)`$"));
    for (i += 2; i < linhas.size() && linhas[i].trimmed().startsWith(u'|'); ++i) {
        // Four parts mean at least two columns closed by a pipe; the first is the window, the
        // second the keys. A pipe inside a cell would shift the columns.
        const QStringList celulas = linhas[i].trimmed().split(u'|');
        // "| a | b | c |" splits into "", a, b, c, "".
        const auto m = celulas.size() >= 4 ? celulaTeclas.match(celulas[2].trimmed()) : QRegularExpressionMatch();
        TPassoREADME passo{TirarAspas(celulas.value(1)), m.captured(1), {}, static_cast<int>(i + 1)};
        QString erro;
        if (m.hasMatch())
            passo.Teclas = LerTeclasREADME(passo.Sequencia, &erro);
        else
            erro = QStringLiteral("teclas fora de um unico `...`");
        if (!erro.isEmpty()) {
            FErro = QStringLiteral("README linha %1: %2").arg(passo.Linha).arg(erro);
            FPassos.clear();
            return;
        }
        FPassos << passo;
    }
    if (FPassos.isEmpty()) FErro = QStringLiteral("\"%1\" sem linhas").arg(nome);
}

QList<TTeclaREADME> TEstradaREADME::Proxima(const QString& janela) {
    if (!FErro.isEmpty()) {
        ADD_FAILURE() << FErro.toStdString();
        return {};
    }
    if (FProximo >= FPassos.size()) {
        ADD_FAILURE() << "\"" << FNome.toStdString() << "\" acabou antes de " << janela.toStdString();
        return {};
    }
    const TPassoREADME& passo = FPassos[FProximo];
    // The rows must be used in the order of the table. On a mismatch FProximo stays, so Restantes
    // still lists the row.
    if (passo.Janela != janela) {
        ADD_FAILURE() << "\"" << FNome.toStdString() << "\", README linha " << passo.Linha << ": a janela e "
                      << passo.Janela.toStdString() << ", o teste esta em " << janela.toStdString();
        return {};
    }
    ++FProximo;
    return passo.Teclas;
}

QList<TTeclaREADME> TEstradaREADME::Da(const QString& janela, int ocorrencia) const {
    if (!FErro.isEmpty()) {
        ADD_FAILURE() << FErro.toStdString();
        return {};
    }
    // The occurrence counts from 1 and goes down only on rows of this window: with 2, the first
    // match leaves 1 and the second returns its keys. Zero finds no row and fails the test.
    for (const TPassoREADME& passo : FPassos)
        if (passo.Janela == janela && --ocorrencia == 0) return passo.Teclas;
    ADD_FAILURE() << "\"" << FNome.toStdString() << "\" sem a janela " << janela.toStdString();
    return {};
}

// Rows read through Da still count as left, as only Proxima advances. After a reading error the
// list is empty as well.
QStringList TEstradaREADME::Restantes() const {
    QStringList r;
    for (qsizetype i = FProximo; i < FPassos.size(); ++i)
        r << QStringLiteral("linha %1: %2 `%3`").arg(FPassos[i].Linha).arg(FPassos[i].Janela, FPassos[i].Sequencia);
    return r;
}

QString TextoDigitado(const QList<TTeclaREADME>& teclas) {
    QString texto;
    for (const TTeclaREADME& t : teclas)
        texto += t.Texto;
    return texto;
}

void PressionarTeclas(const QList<TTeclaREADME>& teclas, const QMap<QString, QString>& valores) {
    for (const TTeclaREADME& t : teclas) {
        if (!t.Valor.isEmpty()) {
            QString erro;
            // A value is written in the same notation as the table, so literal text in it needs
            // its own quotes.
            const QList<TTeclaREADME> valor =
                valores.contains(t.Valor) ? LerTeclasREADME(valores[t.Valor], &erro) : QList<TTeclaREADME>();
            if (valor.isEmpty()) {
                ADD_FAILURE() << "sem valor para <" << t.Valor.toStdString() << "> " << erro.toStdString();
                return;
            }
            PressionarTeclas(valor); // a value names no other value
        } else if (t.Tecla == 0) {
            // LerTecla accepts no key with code 0, so 0 here marks quoted text.
            Digitar(t.Texto);
        } else {
            Pressionar(t.Tecla, t.Modificadores);
        }
    }
}

} // namespace Kestro::Mensagens::Teste
