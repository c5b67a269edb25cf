/*
 * Turns a summary of the fiscal queue into display text. MontarIndicadorFiscal calls the summary
 * closure once and derives both the short value and the detail from that one reading, so the two
 * cannot disagree on the count. The text builders reach for no queue themselves and only format
 * what they are handed. A count of -1 marks a queue that could not be read and is kept apart from
 * 0, an empty one.
 */
#include "checkout/TextoFilaNFCe.h"

#include <QLocale>

#include "checkout/FormatacaoTela.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

namespace {

// These two dates follow the program's global format settings.
QString DataCurta(const QDateTime& momento) { return QLocale().toString(momento, QStringLiteral("dd/MM HH:mm")); }

QString Mensagem(const std::exception& e) { return MensagemExcecao(e); }

} // namespace

QString TextoCurtoFilaNFCe(int quantidade, bool processando, const QString& modo) {
    if (quantidade < 0) return QStringLiteral("Sem leitura");
    if (quantidade == 0) return modo;
    return processando ? QStringLiteral("%1 pend. - enviando").arg(quantidade)
                       : QStringLiteral("%1 pend.").arg(quantidade);
}

QString DetalheFilaNFCe(const TResumoPendenciaFiscal& resumo, bool processando, const QString& erro) {
    QString detalhe;
    const int n = resumo.Quantidade;
    if (n == 0) {
        detalhe = QStringLiteral("Fila NFC-e: sem pendencias");
        // Formatting an invalid date gives empty text, so without this test the label would stand
        // there with nothing after it.
        if (resumo.UltimaAutorizacao.isValid())
            detalhe += QStringLiteral(" - ultima autorizacao ") + DataCurta(resumo.UltimaAutorizacao);
    } else if (processando) {
        detalhe = QStringLiteral("Fila NFC-e: processando - %1 pendente(s)").arg(n);
    } else {
        detalhe = QStringLiteral("Fila NFC-e: %1 pendente(s)").arg(n);
        if (resumo.ProximaExecucao.isValid())
            detalhe += QStringLiteral(" - proxima tentativa ") + DataCurta(resumo.ProximaExecucao);
        // The error passed in wins over the one stored in the summary; blank text counts as no
        // error.
        QString falha = erro.trimmed().isEmpty() ? resumo.UltimoErro : erro;
        // The pair goes first, because replacing its two characters singly would leave two spaces.
        // The message is kept on one line since the detail uses line breaks to separate its own
        // lines.
        falha.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        falha.replace(QLatin1Char('\r'), QLatin1Char(' '));
        falha.replace(QLatin1Char('\n'), QLatin1Char(' '));
        falha = falha.trimmed();
        if (!falha.isEmpty()) {
            // 107 characters plus three dots make 110, so a message of 111 loses its last four
            // characters while one of 110 stays whole.
            if (falha.size() > 110) falha = falha.left(107) + QStringLiteral("...");
            detalhe += QStringLiteral("\r\nUltima falha: ") + falha;
        }
    }
    // Goes in front of whichever detail was built above, including the one for an empty queue.
    if (resumo.VendasComRejeicaoRepetida > 0)
        detalhe.prepend(QStringLiteral("Rejeicao %1 em %2 vendas nos ultimos 30 min. Abra a Manutencao de NFC-e.\r\n")
                            .arg(resumo.CodigoRejeicaoRepetida)
                            .arg(resumo.VendasComRejeicaoRepetida));
    return detalhe;
}

TIndicadorFiscal MontarIndicadorFiscal(const QString& modo, bool exibirDetalhe,
                                       const std::function<TResumoPendenciaFiscal()>& resumoFila,
                                       const std::function<QString()>& erroProcessamento,
                                       const std::function<bool()>& processando,
                                       const std::function<void(const QString&)>& falha) {
    TIndicadorFiscal indicador;
    indicador.Detalhe = QStringLiteral("Fila NFC-e: indisponivel");
    TResumoPendenciaFiscal resumo;
    try {
        if (!resumoFila) throw EInvalidOpException(QStringLiteral("Fila fiscal indisponivel nesta versao"));
        resumo = resumoFila();
        indicador.Quantidade = resumo.Quantidade;
    } catch (const std::exception& e) {
        // After a failed read `resumo` keeps its default values; the tests for a count of 0 or
        // more below keep it off the screen.
        indicador.Quantidade = -1;
        if (exibirDetalhe && falha) falha(Mensagem(e));
    }
    const bool enviando = indicador.Quantidade > 0 && processando && processando();
    indicador.Texto = TextoCurtoFilaNFCe(indicador.Quantidade, enviando, modo);
    // Takes the place of the count or mode text: code 999 in 3 sales reads "Rej. 999 (3 vendas)".
    if (indicador.Quantidade >= 0 && resumo.VendasComRejeicaoRepetida > 0)
        indicador.Texto = QStringLiteral("Rej. %1 (%2 vendas)")
                              .arg(resumo.CodigoRejeicaoRepetida)
                              .arg(resumo.VendasComRejeicaoRepetida);
    if (exibirDetalhe && indicador.Quantidade >= 0) {
        try {
            const QString erro =
                indicador.Quantidade > 0 && !enviando && erroProcessamento ? erroProcessamento() : QString();
            indicador.Detalhe = DetalheFilaNFCe(resumo, enviando, erro);
        } catch (const std::exception& e) {
            // Only the detail is lost here: it keeps the "indisponivel" text set at the start,
            // while the count and short text remain.
            if (falha) falha(Mensagem(e));
        }
    }
    return indicador;
}

QString TextoNFCeSemAutorizacao(const TResumoPendenciaFiscal& resumo) {
    return QStringLiteral("NFC-e sem autorizacao neste caixa: %1 | R$ %2")
        .arg(resumo.QuantidadeSemAutorizacao)
        .arg(Apresentacao::FormatarMoedaTela(resumo.ValorSemAutorizacao, QLocale()));
}

} // namespace Kestro::PDV::Fiscal
