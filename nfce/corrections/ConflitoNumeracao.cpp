#include "nfce/corrections/ConflitoNumeracao.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes {

QString ChaveDivergente(const QString& mensagem) { return mensagem.trimmed().right(44); }

bool ChaveDivergenteComparavel(const QString& chaveDocumento, const QString& divergente) {
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    return digitos.match(divergente).hasMatch() && chaveDocumento.size() == 44 &&
           chaveDocumento.left(35) == divergente.left(35) && chaveDocumento.mid(35) != divergente.mid(35);
}

QString NormalizarXMLConflito(const QString& xml) {
    static const QRegularExpression inf(QStringLiteral("<infNFe\\b[^>]*>(.*)</infNFe\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression codigos(QStringLiteral("<c(NF|DV)>[0-9]+</c\\1>"));
    const auto m = inf.match(xml);
    if (!m.hasMatch()) return {};
    return m.captured(1).remove(codigos);
}

bool ChaveConflitante(int cStat, bool contar217) { return cStat == 562 || (contar217 && cStat == 217); }

int DecidirAcaoConflitoNumeracao(const QString& venda, bool contar217, int cStat) {
    if (venda.isEmpty()) return 0;
    if (cStat == 539) return 1;
    return ChaveConflitante(cStat, contar217) ? 2 : 0;
}

bool JustificativaConflitoValida(const QString& texto) {
    const auto n = texto.trimmed().size();
    return n >= 15 && n <= 255;
}

bool ConfirmarResolucaoConflito(int operador, const std::function<bool()>& confirmar,
                                const std::function<bool(QString&)>& pedirJustificativa, QString& justificativa) {
    if (operador <= 0) throw EInvalidOpException(QStringLiteral("Entre com o operador antes de resolver o conflito"));
    if (!confirmar()) return false;
    QString texto;
    if (!pedirJustificativa(texto) || texto.trimmed().isEmpty()) return false;
    if (!JustificativaConflitoValida(texto))
        throw EInvalidOpException(QStringLiteral("Informe uma justificativa de 15 a 255 caracteres"));
    justificativa = texto;
    return true;
}

QString TextoAcaoConflito(TAcaoConflitoNumeracao acao) {
    switch (acao) {
    case acnReemitir: return QStringLiteral("REEMITIR");
    case acnEncerrar: return QStringLiteral("ENCERRAR");
    case acnVincular: break;
    }
    return QStringLiteral("VINCULAR");
}

void DespacharAcaoConflitoNumeracao(TAcaoConflitoNumeracao acao, const QString& texto,
                                    const std::function<void(const QString&)>& vincular,
                                    const std::function<void(const QString&, const QString&)>& resolver) {
    if (acao == acnVincular)
        vincular(texto);
    else
        resolver(TextoAcaoConflito(acao), texto.trimmed());
}

void TratarConflitoNumeracaoNFCe(const QString& venda, TAcaoConflitoNumeracao acao, const QString& motivo, int terminal,
                                 int operador, const TOperacoesConflitoNumeracao& operacoes) {
    // Re-emitting or closing a conflict changes the sale's fiscal fate: the
    // current operator may be none, so both the operator and a supervisor are proven here.
    if (operador <= 0) throw EDocumentoFiscal(QStringLiteral("Operador obrigatorio"));
    if (!operacoes.SupervisorValidado || !operacoes.SupervisorValidado())
        throw EDocumentoFiscal(QStringLiteral("Resolucao do conflito de numeracao exige supervisor"));
    DespacharAcaoConflitoNumeracao(
        acao, motivo, [&](const QString& texto) { operacoes.ConfirmarVinculo(venda, texto, terminal, operador); },
        [&](const QString& textoAcao, const QString& texto) {
            operacoes.Resolver(venda, terminal, operador, textoAcao, texto);
        });
}

} // namespace Kestro::PDV::Fiscal::Correcoes
