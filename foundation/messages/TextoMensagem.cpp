#include "foundation/messages/TextoMensagem.h"

#include <QRegularExpression>

#include "foundation/messages/Aparencia.h"

namespace Kestro::Mensagens {

namespace {

QString SemBrancosFinais(QString t) {
    int fim = t.size();
    while (fim > 0 && t.at(fim - 1).isSpace()) --fim;
    t.truncate(fim);
    return t;
}

} // namespace

TTextoMensagem DividirTextoMensagem(const QString& texto) {
    // "Detalhes:" counts at the start, at a line start or right after a <br> tag.
    static const QRegularExpression inicioDetalhes(
        QStringLiteral("(?:^|(?<=[\\r\\n])|(?<=<[bB][rR]>)|(?<=<[bB][rR]/>)|(?<=<[bB][rR] />))Detalhes:"));
    static const QRegularExpression quebraTag(QStringLiteral("<br\\s?/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression titulo(QStringLiteral("</?h3>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linhaEmBranco(QStringLiteral("\\n[ \\t]*\\n"));

    TTextoMensagem r;
    QString mensagem = texto;
    const auto m = inicioDetalhes.match(texto);
    if (m.hasMatch()) {
        r.Detalhes = texto.mid(m.capturedStart());
        mensagem = SemBrancosFinais(texto.left(m.capturedStart()));
    }
    mensagem.replace(quebraTag, QStringLiteral("\n"));
    mensagem.remove(titulo);
    mensagem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mensagem.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A <br> right before "Detalhes:" leaves no empty line at the end.
    mensagem = SemBrancosFinais(mensagem);

    const auto branco = linhaEmBranco.match(mensagem);
    if (!branco.hasMatch()) {
        r.Descricao = mensagem;
        return r;
    }
    r.Descricao = mensagem.left(branco.capturedStart());
    const QString orientacao = mensagem.mid(branco.capturedEnd());
    const int quebra = orientacao.indexOf(QLatin1Char('\n'));
    r.TituloOrientacao = quebra < 0 ? orientacao : orientacao.left(quebra);
    r.TextoOrientacao = quebra < 0 ? QString() : orientacao.mid(quebra + 1);
    return r;
}

QString TextoTempoEspera(qint64 decorridoMs, int progresso, int total) {
    const qint64 segundos = decorridoMs / 1000;
    QString t = QStringLiteral("Decorrido %1s").arg(segundos);
    if (progresso > 0 && progresso < total)
        t += QStringLiteral(" - restante estimado %1s").arg(DividirArredondandoPar(segundos, total - progresso, progresso));
    return t;
}

} // namespace Kestro::Mensagens
