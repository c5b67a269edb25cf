/*
 * Selects the stock rows for the Santa Catarina file and reads them strictly into stock lines.
 * SelecionarEstoqueSC builds the statement, AbrirSelecaoEstoqueSC runs it, and
 * LerEstoquesArquivoSC converts the rows through LerEstoqueArquivoSC and checks them against the
 * requested codes. The same code list must go to the first and last step, where an empty list
 * means all products. A bad row throws, so no shortened list is returned.
 */
#include "fiscal_files/EstoqueArquivoSC.h"

#include <QSet>

#include "foundation/database/Comando.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TRegistro;
using BancoDados::TTipoValor;
using Infraestrutura::EDatabaseError;

namespace {

// Currency counts in ten-thousandths, so the raw 9,999,999,999,990 is 999,999,999.9990.
const Currency LimiteQuantidadeE2 = Currency::FromRaw(Q_INT64_C(9999999999990)); // 999,999,999.999

// Shared by the building of the query and the reading of its rows, so both refuse the same lists.
// An empty list passes.
void ExigirCodigos(const QList<int>& codigos) {
    QSet<int> vistos;
    for (const int c : codigos)
        if (c <= 0 || vistos.contains(c))
            throw EDatabaseError(QStringLiteral("Selecao de estoque exige codigos positivos e distintos"));
        else
            vistos.insert(c);
}

} // namespace

TSelecaoEstoqueSC SelecionarEstoqueSC(const QList<int>& codigos) {
    ExigirCodigos(codigos);
    TSelecaoEstoqueSC s;
    if (codigos.isEmpty()) {
        s.Sql =
            QStringLiteral("select ID_PRODUTO,DESCRICAO,UNIDADE,QT_ESTOQUE from TB_ESTOQUE_PAF order by ID_PRODUTO");
        return s;
    }
    // The outer parenthesis holds all the "in" lists together, so the "or" between them stays one
    // condition.
    s.Sql = QStringLiteral("select ID_PRODUTO,DESCRICAO,UNIDADE,QT_ESTOQUE from TB_ESTOQUE_PAF where (ID_PRODUTO in (");
    for (qsizetype i = 0; i < codigos.size(); ++i) {
        // At every thousandth code the current list closes and a new one opens. With 1001 codes,
        // PRODUTO0 to PRODUTO999 fill the first list and PRODUTO1000 stands alone in the second.
        if (i > 0) s.Sql += i % 1000 == 0 ? QStringLiteral(") or ID_PRODUTO in (") : QStringLiteral(",");
        const QString nome = QStringLiteral("PRODUTO%1").arg(i);
        s.Sql += u':' + nome;
        // The name must be the one just put in the text, without the colon; the code itself
        // travels as a parameter and never enters the SQL.
        s.Parametros.append({nome, codigos.at(i)});
    }
    s.Sql += QStringLiteral(")) order by ID_PRODUTO");
    return s;
}

QList<TRegistro> AbrirSelecaoEstoqueSC(BancoDados::TTransacao& transacao, const TSelecaoEstoqueSC& selecao) {
    BancoDados::TComando comando(transacao, selecao.Sql);
    // Binds whatever the selection carries, so a caller that adds conditions to Sql can append
    // their parameters to the same list.
    for (const auto& [nome, valor] : selecao.Parametros)
        comando.Definir(nome, valor);
    QList<TRegistro> linhas;
    BancoDados::TResultado r = comando.Abrir(transacao);
    while (r.Proximo())
        linhas.append(r.Registro());
    return linhas;
}

TEstoqueArquivoSC LerEstoqueArquivoSC(const TRegistro& linha, const QDateTime& posicao, const QDateTime& geracao) {
    if (linha.Vazio()) throw EDatabaseError(QStringLiteral("Posicao de estoque nao encontrada para o arquivo de SC"));
    TEstoqueArquivoSC e;
    // Shown in messages until the product code is known. The lambda below captures it by
    // reference, so a missing ID_PRODUTO reports "Estoque ?" and a later missing UNIDADE of
    // product 15 reports "Estoque 15".
    QString codigo = QStringLiteral("?");
    // One gate for the required columns: an absent column, a null and a blank text are refused
    // alike, with the column's name.
    const auto coluna = [&](const QString& nome) -> const BancoDados::TValor& {
        if (!linha.TemColuna(nome) || linha.Nulo(nome) || linha.Valor(nome).ComoTexto().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Estoque %1: preencha %2 na posicao de estoque").arg(codigo, nome));
        return linha.Valor(nome);
    };
    e.Codigo = coluna(QStringLiteral("ID_PRODUTO")).ComoTexto().trimmed();
    bool ok = false;
    // The code is parsed from its text, so "12A" or "1.5" fails the conversion, and zero or a
    // negative number fails the second test.
    const qint64 numero = e.Codigo.toLongLong(&ok);
    if (!ok || numero <= 0)
        throw EDatabaseError(QStringLiteral("Estoque: codigo do produto deve ser inteiro positivo"));
    codigo = e.Codigo;
    e.Descricao = coluna(QStringLiteral("DESCRICAO")).ComoTexto().trimmed();
    e.Unidade = coluna(QStringLiteral("UNIDADE")).ComoTexto().trimmed();
    // Only the days are compared: a file generated at 09:00 for a position taken at 18:00 of the
    // same day is accepted.
    if (!posicao.isValid() || !geracao.isValid() || geracao.date() < posicao.date())
        throw EDatabaseError(
            QStringLiteral("Estoque %1: informe datas validas de geracao e posicao do estoque").arg(codigo));
    const BancoDados::TValor& quantidade = coluna(QStringLiteral("QT_ESTOQUE"));
    // Only types that convert to Currency exactly are let through. Currency keeps four decimal
    // places, so a decimal with five is refused instead of rounded, and so is any type not listed.
    switch (quantidade.Tipo()) {
    case TTipoValor::Inteiro32:
    case TTipoValor::Inteiro64:
    case TTipoValor::Moeda: break;
    case TTipoValor::Decimal:
        if (quantidade.ComoDecimal().Casas > 4)
            throw EDatabaseError(QStringLiteral("Estoque %1: quantidade excede quatro casas decimais").arg(codigo));
        break;
    default: throw EDatabaseError(QStringLiteral("Estoque %1: quantidade exige origem numerica exata").arg(codigo));
    }
    e.Quantidade = quantidade.ComoMoeda();
    // The limit holds on both sides and is itself allowed, so negative stock is valid down to
    // -999,999,999.999.
    if (e.Quantidade > LimiteQuantidadeE2 || e.Quantidade < -LimiteQuantidadeE2)
        throw EDatabaseError(QStringLiteral("Estoque %1: quantidade excede o campo do arquivo").arg(codigo));
    e.EmissaoArquivo = geracao;
    e.PosicaoEstoque = posicao;
    return e;
}

QList<TEstoqueArquivoSC> LerEstoquesArquivoSC(const QList<TRegistro>& linhas, const QList<int>& codigos,
                                              const QDateTime& posicao, const QDateTime& geracao) {
    ExigirCodigos(codigos);
    const QSet<int> escolhidos(codigos.cbegin(), codigos.cend());
    QSet<int> lidos;
    QList<TEstoqueArquivoSC> resultado;
    resultado.reserve(linhas.size());
    for (const TRegistro& linha : linhas) {
        TEstoqueArquivoSC e = LerEstoqueArquivoSC(linha, posicao, geracao);
        const int codigo = e.Codigo.toInt();
        // Compared as a number, so two spellings of one code count as the same product.
        if (lidos.contains(codigo)) throw EDatabaseError(QStringLiteral("Estoque %1 duplicado na posicao").arg(codigo));
        // An empty selection accepts any product; otherwise a row that was not asked for means the
        // rows came from another query.
        if (!escolhidos.isEmpty() && !escolhidos.contains(codigo))
            throw EDatabaseError(QStringLiteral("Estoque %1 fora da selecao solicitada").arg(codigo));
        lidos.insert(codigo);
        resultado.append(std::move(e));
    }
    // Runs after the rows are read, because only then is a code known to be absent. The first
    // missing one in the caller's order is reported.
    for (const int c : codigos)
        if (!lidos.contains(c))
            throw EDatabaseError(QStringLiteral("Produto %1 nao encontrado na posicao do estoque").arg(c));
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
