// How a mail reader takes a received message apart: headers unfolded and
// their encoded words decoded, MIME parts split by their boundaries and
// their content decoded.
#include "testsupport/smtp/ServidorSmtp.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace Kestro::Teste {

namespace {

using TCabecalhos = QList<std::pair<QString, QString>>;

QByteArray DecodificarQP(const QByteArray& texto, bool cabecalho) {
    QByteArray r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '=') {
            const QByteArray seguinte = texto.mid(i + 1, 2);
            if (seguinte == "\r\n") { // soft line break
                i += 2;
                continue;
            }
            bool ok = false;
            const int v = seguinte.toInt(&ok, 16);
            if (ok && seguinte.size() == 2) {
                r += char(v);
                i += 2;
                continue;
            }
        }
        r += (c == '_' && cabecalho) ? ' ' : c;
    }
    return r;
}

QString Texto(const QByteArray& bytes, const QString& charset) {
    const QString cs = charset.trimmed().toLower();
    if (cs.isEmpty() || cs == u"utf-8" || cs == u"us-ascii") return QString::fromUtf8(bytes);
    if (cs == u"iso-8859-1" || cs == u"latin1") return QString::fromLatin1(bytes);
    QStringDecoder d(cs.toLatin1().constData());
    return d.isValid() ? QString(d.decode(bytes)) : QString::fromUtf8(bytes);
}

// RFC 2047: encoded words, with the blanks between two of them dropped.
QString DecodificarPalavras(const QString& valor) {
    static const QRegularExpression palavra(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString r;
    qsizetype pos = 0;
    bool anteriorCodificada = false;
    auto it = palavra.globalMatch(valor);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString entre = valor.mid(pos, m.capturedStart() - pos);
        if (!(anteriorCodificada && entre.trimmed().isEmpty())) r += entre;
        const QByteArray dados = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).toUpper() == u"B" ? QByteArray::fromBase64(dados) : DecodificarQP(dados, true);
        r += Texto(bytes, m.captured(1));
        pos = m.capturedEnd();
        anteriorCodificada = true;
    }
    return r + valor.mid(pos);
}

void SepararCabecalhos(const QByteArray& dados, TCabecalhos& cabecalhos, QByteArray& corpo) {
    qsizetype fim = dados.indexOf("\r\n\r\n");
    const QByteArray bloco = fim < 0 ? dados : dados.left(fim);
    corpo = fim < 0 ? QByteArray() : dados.mid(fim + 4);
    QStringList linhas;
    for (const QByteArray& l : bloco.split('\n')) {
        QString t = QString::fromUtf8(l);
        if (t.endsWith(u'\r')) t.chop(1);
        if ((t.startsWith(u' ') || t.startsWith(u'\t')) && !linhas.isEmpty()) linhas.last() += t;
        else if (!t.isEmpty()) linhas << t;
    }
    for (const QString& l : linhas) {
        const qsizetype p = l.indexOf(u':');
        if (p > 0) cabecalhos << std::pair{l.left(p).trimmed(), DecodificarPalavras(l.mid(p + 1).trimmed())};
    }
}

QString Valor(const TCabecalhos& c, const QString& nome) {
    for (const auto& [n, v] : c)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// "type/sub; a=1; b=\"x y\"" -> the value and its parameters (names lower-cased).
QString Parametros(const QString& campo, QList<std::pair<QString, QString>>& params) {
    QStringList partes;
    QString atual;
    bool aspas = false;
    for (QChar ch : campo) {
        if (ch == u'"') aspas = !aspas;
        if (ch == u';' && !aspas) {
            partes << atual;
            atual.clear();
        } else {
            atual += ch;
        }
    }
    partes << atual;
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const qsizetype igual = partes[i].indexOf(u'=');
        if (igual < 0) continue;
        QString v = partes[i].mid(igual + 1).trimmed();
        if (v.startsWith(u'"') && v.endsWith(u'"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
        params << std::pair{partes[i].left(igual).trimmed().toLower(), v};
    }
    return partes.value(0).trimmed().toLower();
}

QString Parametro(const QList<std::pair<QString, QString>>& params, const QString& nome) {
    for (const auto& [n, v] : params)
        if (n == nome) return v;
    return {};
}

// RFC 2231: charset'language'percent-encoded.
QString Estendido(const QString& valor) {
    const QStringList p = valor.split(u'\'');
    if (p.size() < 3) return valor;
    return Texto(QByteArray::fromPercentEncoding(p.mid(2).join(u'\'').toLatin1()), p[0]);
}

void Partes(const TCabecalhos& cabecalhos, const QByteArray& corpo, QList<TParteRecebida>& saida) {
    QList<std::pair<QString, QString>> tipoParams;
    QString tipo = Parametros(Valor(cabecalhos, QStringLiteral("Content-Type")), tipoParams);
    if (tipo.isEmpty()) tipo = QStringLiteral("text/plain");
    if (tipo.startsWith(QStringLiteral("multipart/"))) {
        const QByteArray fronteira = "--" + Parametro(tipoParams, QStringLiteral("boundary")).toLatin1();
        const QByteArray texto = "\r\n" + corpo;
        qsizetype pos = texto.indexOf("\r\n" + fronteira);
        while (pos >= 0) {
            qsizetype inicio = pos + 2 + fronteira.size();
            if (texto.mid(inicio, 2) == "--") break;
            inicio = texto.indexOf("\r\n", inicio) + 2;
            const qsizetype proxima = texto.indexOf("\r\n" + fronteira, inicio);
            if (proxima < 0) break;
            TCabecalhos c;
            QByteArray conteudo;
            SepararCabecalhos(texto.mid(inicio, proxima - inicio), c, conteudo);
            Partes(c, conteudo, saida);
            pos = proxima;
        }
        return;
    }
    TParteRecebida p;
    p.TipoConteudo = tipo;
    p.Charset = Parametro(tipoParams, QStringLiteral("charset")).toLower();
    const QString cte = Valor(cabecalhos, QStringLiteral("Content-Transfer-Encoding")).trimmed().toLower();
    if (cte == u"base64") p.Conteudo = QByteArray::fromBase64(QByteArray(corpo).replace("\r\n", ""));
    else if (cte == u"quoted-printable") p.Conteudo = DecodificarQP(corpo, false);
    else p.Conteudo = corpo;
    QList<std::pair<QString, QString>> dispParams;
    p.Disposicao = Parametros(Valor(cabecalhos, QStringLiteral("Content-Disposition")), dispParams);
    const QString estendido = Parametro(dispParams, QStringLiteral("filename*"));
    if (!estendido.isEmpty()) p.NomeArquivo = Estendido(estendido);
    else if (!Parametro(dispParams, QStringLiteral("filename")).isEmpty())
        p.NomeArquivo = DecodificarPalavras(Parametro(dispParams, QStringLiteral("filename")));
    else p.NomeArquivo = DecodificarPalavras(Parametro(tipoParams, QStringLiteral("name")));
    saida << p;
}

} // namespace

QString TMensagemSmtp::Cabecalho(const QString& nome) const { return Valor(Cabecalhos, nome); }

bool TMensagemSmtp::TemCabecalho(const QString& nome) const {
    for (const auto& c : Cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QList<TParteRecebida> TMensagemSmtp::Anexos() const {
    QList<TParteRecebida> r;
    for (const TParteRecebida& p : Partes)
        if (p.Disposicao == u"attachment") r << p;
    return r;
}

TMensagemSmtp TServidorSmtp::Analisar(const QByteArray& dados) {
    TMensagemSmtp m;
    m.Dados = dados;
    QByteArray corpo;
    SepararCabecalhos(dados, m.Cabecalhos, corpo);
    Partes(m.Cabecalhos, corpo, m.Partes);
    return m;
}

} // namespace Kestro::Teste
