#include "nfce/document/legacy/Leitor.h"

#include <QFile>

#include "foundation/core/Excecao.h"
#include "nfce/document/LeituraXml.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/KacXmlReader.h"
#include "nfce/document/reader/ReferenciasCaracteres.h"
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

constexpr int kNiveis = 11;

} // namespace

TLeitor::TLeitor() {
    for (int i = 0; i < kNiveis; ++i)
        FNivel << QString();
}

bool TLeitor::CarregarArquivo(const QString &caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Kestro::Exception(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return CarregarArquivo(arquivo);
}

bool TLeitor::CarregarArquivo(QIODevice &fluxo) {
    Arquivo = TKacXmlReader::TextoDeBytes(fluxo.readAll());
    return true;
}

QString TLeitor::rExtrai(int nivel, const QString &tagInicio, const QString &tagFimBruta, int item) {
    if (nivel < 1 || nivel >= kNiveis)
        throw Kestro::EArgumentException(QStringLiteral("Nível de grupo inválido: %1").arg(nivel));
    FNivel[0] = Arquivo;
    const QString tagFim = tagFimBruta.isEmpty() ? tagInicio : tagFimBruta;
    QString texto = FNivel[nivel - 1];
    Grupo.clear();
    FNivel[nivel].clear();

    const QString fimFechado = QStringLiteral("</") + tagFim + u'>';
    const QString fimPrefixado = QStringLiteral("</") + tagFim + u':';
    for (int i = 1; i < item; ++i) {
        const qsizetype p = texto.indexOf(fimFechado);
        if (p < 0)
            return {};
        texto = texto.mid(p + fimFechado.size());
    }
    // Where the first end tag of the group ends, or -1.
    auto fimDoGrupo = [&](qsizetype de) -> qsizetype {
        qsizetype p = texto.indexOf(fimFechado, de);
        if (p >= 0)
            return p + fimFechado.size();
        p = texto.indexOf(fimPrefixado, de);
        if (p < 0)
            return -1;
        const qsizetype fecha = texto.indexOf(u'>', p);
        return fecha < 0 ? texto.size() : fecha + 1;
    };
    const qsizetype corte = fimDoGrupo(0);
    if (corte < 0)
        return {};
    texto.truncate(corte);

    qsizetype inicio = texto.indexOf(u'<' + tagInicio + u'>');
    if (inicio < 0)
        inicio = texto.indexOf(u'<' + tagInicio + u' ');
    if (inicio < 0)
        inicio = texto.indexOf(u'<' + tagInicio + u':');
    if (inicio < 0)
        return {};
    const qsizetype fim = fimDoGrupo(inicio);
    if (fim < 0)
        return {};
    QString resultado = texto.mid(inicio, fim - inicio);
    while (!resultado.isEmpty() && resultado.back().isSpace())
        resultado.chop(1);
    Grupo = resultado;
    FNivel[nivel] = resultado;
    return resultado;
}

TKacValor TLeitor::rCampo(TKacTipoCampo tipo, const QString &tagBruta, const QString &tagParada) {
    const QString tag = Aparar(tagBruta).toUpper();
    // Searched without letter case in the group as it is (upper-casing the
    // group could change its length and shift every position).
    const auto sc = Qt::CaseInsensitive;
    const QString &grupo = Grupo;
    const QString abre = u'<' + tag + u'>';
    const QString fecha = QStringLiteral("</") + tag + u'>';

    QString conteudo;
    // A start tag as written, or with attributes.
    qsizetype p = grupo.indexOf(abre, 0, sc);
    qsizetype inicio = p < 0 ? -1 : p + abre.size();
    if (p < 0) {
        p = grupo.indexOf(u'<' + tag + u' ', 0, sc);
        if (p >= 0) {
            const qsizetype maior = grupo.indexOf(u'>', p);
            inicio = maior < 0 ? -1 : maior + 1;
        }
    }
    bool paradaAntes = false;
    if (!tagParada.isEmpty()) {
        const qsizetype q = grupo.indexOf(u'<' + Aparar(tagParada) + u'>', 0, sc);
        paradaAntes = q >= 0 && p >= 0 && q < p;
    }
    if (inicio >= 0 && !paradaAntes) {
        const qsizetype fim = grupo.indexOf(fecha, inicio, sc);
        if (fim >= 0)
            conteudo = Aparar(Grupo.mid(inicio, fim - inicio));
    }

    if (tipo == tcStr)
        return DecodificarReferenciasCaracteres(conteudo);
    return LerConteudoCampo(conteudo, tipo, TFormaLeitura::Legado, tag);
}

QString TLeitor::rCampoCNPJCPF(const QString &tagParada) {
    const QString cnpj = rCampo(tcStr, QStringLiteral("CNPJ"), tagParada).Texto();
    return cnpj.isEmpty() ? rCampo(tcStr, QStringLiteral("CPF"), tagParada).Texto() : cnpj;
}

QString TLeitor::rAtributo(const QString &atributo, const QString &tag) {
    if (atributo.isEmpty())
        return {};
    // The name and what marks its end in the text.
    auto procurar = [&](qsizetype de, qsizetype &fimNome) -> qsizetype {
        const QStringList formas =
            atributo.endsWith(u'=') ? QStringList{atributo} : QStringList{atributo + u'=', atributo + u' '};
        for (const QString &forma : formas) {
            const qsizetype p = Grupo.indexOf(forma, de);
            if (p >= 0) {
                fimNome = p + atributo.size();
                return p;
            }
        }
        return -1;
    };
    qsizetype fimNome = -1;
    qsizetype p = procurar(0, fimNome);
    if (p < 0)
        return {};
    if (!tag.isEmpty()) {
        const qsizetype t = Grupo.indexOf(tag);
        if (t >= 0 && p < t) {
            p = procurar(t, fimNome);
            if (p < 0)
                return {};
        }
    }
    const QString resto = Grupo.mid(fimNome).trimmed();
    const qsizetype aspas = resto.indexOf(u'"');
    const qsizetype apostrofo = resto.indexOf(u'\'');
    qsizetype abre = aspas;
    if (abre < 0 || (apostrofo >= 0 && apostrofo < abre))
        abre = apostrofo;
    if (abre < 0)
        return {};
    const qsizetype fecha = resto.indexOf(resto[abre], abre + 1);
    if (fecha < 0 || fecha == abre + 1)
        return {};
    return DecodificarReferenciasCaracteres(resto.mid(abre + 1, fecha - abre - 1));
}

int TLeitor::PosLast(const QString &sub, const QString &texto) {
    const qsizetype p = texto.lastIndexOf(sub);
    return p < 0 ? 0 : int(p) + 1;
}

void TLeitor::GroupStore() { FGrupos << Grupo; }

void TLeitor::GroupRestore(bool removerUltimo) {
    if (FGrupos.isEmpty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = removerUltimo ? FGrupos.takeLast() : FGrupos.last();
}

} // namespace Kestro::PDV::Fiscal::NFe
