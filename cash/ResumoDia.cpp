/*
 * Turns the figures of a day into text and stores that text in a file. The text lists the coupon
 * totals, then a block for each payment form, and sums the forms on the way to produce the
 * movement's totals. Saving is split in two: one function chooses the path and calls a writer it
 * is given, and the other has the signature of such a writer and does the disk work.
 */
#include "cash/ResumoDia.h"

#include <QDir>
#include <QFileInfo>

#include "cash/ComprovanteCaixa.h"
#include "cash/internal/TextoRelatorio.h"
#include "foundation/core/ArquivoAtomico.h"
#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::Caixa {

using namespace Interno;

Currency TResumoFormaDia::Saldo() const { return Recebido - Troco + Suprimento - Sangria + RecebimentosClientes; }

QString TResumoDia::Texto(int Colunas, bool Flash) const {
    QStringList l;
    // Labels are read as Latin-1, so an accented letter in a UTF-8 source literal would come out
    // as two wrong characters.
    const auto valor = [&](const char* rotulo, Currency v) {
        AdicionarLinhaValor(l, QString::fromLatin1(rotulo), Valor(v), Colunas);
    };
    const QString separador = Regua(Colunas, u'-');
    if (Colunas >= 1) {
        if (Flash) l << QStringLiteral("FLASH DE CAIXA");
        l << QStringLiteral("RESUMO DO MOVIMENTO - NAO FISCAL") << separador;
    } else {
        l << QStringLiteral("RESUMO DO MOVIMENTO - NAO FISCAL");
    }
    l << QStringLiteral("Terminal: %1").arg(Terminal);
    l << QStringLiteral("Movimento: ") + DataComprovante(Movimento);
    l << QStringLiteral("Vendas concluidas: %1").arg(Vendas);
    valor("Venda bruta", Bruto);
    valor("Descontos", Descontos);
    valor("Acrescimos", Acrescimos);
    valor("Venda liquida", Liquido);
    l << QStringLiteral("Vendas canceladas: %1").arg(Cancelamentos);
    valor("Valor cancelado", ValorCancelado);
    l << QStringLiteral("Vendas abertas: %1").arg(Abertas);
    // These sums come from the same forms that are listed, so the movement's balance equals the
    // sum of their balances: 100 received less 10 change, and 50 received less 20 withdrawn, give
    // 90 + 30 = 120.
    Currency recebido, troco, suprimento, sangria, recebimentos;
    for (const TResumoFormaDia& f : Formas) {
        l << separador;
        // The description is appended after arg() has run, so a "%1" inside it stays as text.
        l << QStringLiteral("%1 ").arg(f.Finalizadora) + Impressao::LimparTextoComprovante(f.Descricao);
        valor("Recebido", f.Recebido);
        valor("Troco", f.Troco);
        valor("Recebimentos de clientes", f.RecebimentosClientes);
        valor("Suprimento", f.Suprimento);
        valor("Sangria", f.Sangria);
        valor("Saldo", f.Saldo());
        recebido += f.Recebido;
        troco += f.Troco;
        suprimento += f.Suprimento;
        sangria += f.Sangria;
        recebimentos += f.RecebimentosClientes;
    }
    l << separador;
    if (Colunas >= 1) l << QStringLiteral("TOTAIS DO MOVIMENTO");
    valor("Total recebido", recebido);
    valor("Total troco", troco);
    valor("Total suprimento", suprimento);
    valor("Total sangria", sangria);
    valor("Total recebimentos de clientes", recebimentos);
    valor("Saldo do movimento", recebido - troco + suprimento - sangria + recebimentos);
    // Zero when payments less change cover the net sales: 140 - (150 - 10) = 0. A positive result
    // means sales without matching payment. Supplies, withdrawals and customer receipts play no
    // part.
    valor("Diferenca venda x recebimento", Liquido - (recebido - troco));
    if (DatasInferidas > 0)
        l << QStringLiteral("ATENCAO: %1 registros antigos sem data de movimento; usada data registrada no legado.")
                 .arg(DatasInferidas);
    l << QStringLiteral("Pendencia fiscal nao exclui venda concluida.");
    return JuntarLinhas(l);
}

QString NomeArquivoResumoMovimento(const QDateTime& Agora) {
    return QStringLiteral("ResumoMovimento_") + Agora.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".TXT");
}

void GravarResumoMovimento(const QString& Pasta, const QString& Texto,
                           const std::function<void(const QString&, const QString&)>& Escrever, QString& Caminho,
                           const QDateTime& Agora) {
    // The folder and name are simply joined, so Pasta must end with a separator. Caminho is set
    // before the writer runs, so the caller knows the path even if writing throws.
    Caminho = Pasta + NomeArquivoResumoMovimento(Agora);
    Escrever(Caminho, Texto);
}

void EscreverResumoMovimento(const QString& Caminho, const QString& Texto) {
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(QFileInfo(Caminho).absolutePath()))
        throw EInvalidOpException(QStringLiteral("Nao foi possivel criar a pasta do arquivo: ") + Caminho);
    GravarArquivoAtomico(Caminho, QByteArray("\xEF\xBB\xBF") + Texto.toUtf8());
}

} // namespace Kestro::PDV::Caixa
