/*
 * Writes a converted IBPT table to the database, rows first and the table's own record last, under
 * one transaction. SalvarTabelaIBPT supplies an open connection and PersistirTabelaIBPT does the
 * work on it, calling the optional progress callbacks as it goes. Confirmar comes after both kinds
 * of write, so the stored version and validity change together with the rates.
 */
#include "fiscal_maintenance/PersistenciaIBPT.h"

#include <cmath>

#include "fiscal_maintenance/KacIBPTax.h"
#include "foundation/core/Currency.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Two decimals, half away from zero, from the value's four-decimal form (so
// 2.675 is 2.68 although the double lies just under it).
Currency DuasCasas(double aliquota) {
    // NaN and infinity have no rounded value, and the limit keeps the product below 1e16, well
    // inside int64_t.
    if (!std::isfinite(aliquota) || std::fabs(aliquota) >= 1e12)
        throw EKacIBPTax(QStringLiteral("Aliquota IBPT fora do limite: %1").arg(aliquota));
    const int64_t quatro = std::llround(aliquota * 10000.0);
    // Integer division truncates toward zero, so negatives are rounded by magnitude and the sign
    // put back: -1.235 gives -12350, then -(12400 / 100) = -124, stored as -1.24.
    const int64_t duas = quatro >= 0 ? (quatro + 50) / 100 : -((-quatro + 50) / 100);
    return Currency::FromScaled(duas, 2);
}

} // namespace

void PersistirTabelaIBPT(BancoDados::TConexao& conexao, const TDadosTabelaIBPT& tabela,
                         const TIniciarGravacaoIBPT& iniciar, const TAvancarGravacaoIBPT& avancar) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    // Receives the row total inside the transaction, before the first write; an exception here
    // leaves nothing stored.
    if (iniciar) iniciar(int(tabela.Itens.size()));
    // Prepared once and run again for each item with new values. If two items share table, code
    // and exception, the later one overwrites the earlier.
    BancoDados::TComando item = tx.Preparar(
        QStringLiteral("update or insert into TB_IBPT (CODIGO, TABELA, EX, ALI_NACIONAL, ALI_IMPORTADO, ALIQ_ESTADUAL, "
                       "ALIQ_MUNICIPAL) values (:CODIGO, :TABELA, :EX, :NACIONAL, :IMPORTADO, :ESTADUAL, :MUNICIPAL) "
                       "matching (TABELA, CODIGO, EX)"));
    for (const TItemTabelaIBPT& i : tabela.Itens) {
        item.Definir(QStringLiteral("CODIGO"), i.Codigo);
        item.Definir(QStringLiteral("TABELA"), i.Tabela);
        // The exception is part of the matching key, so surrounding blanks must not make a second
        // row.
        item.Definir(QStringLiteral("EX"), i.Excecao.trimmed());
        item.Definir(QStringLiteral("NACIONAL"), DuasCasas(i.FederalNacional));
        item.Definir(QStringLiteral("IMPORTADO"), DuasCasas(i.FederalImportado));
        item.Definir(QStringLiteral("ESTADUAL"), DuasCasas(i.Estadual));
        item.Definir(QStringLiteral("MUNICIPAL"), DuasCasas(i.Municipal));
        item.Executar();
        if (avancar) avancar();
    }
    // An invalid date is passed as a default TValor rather than as a date.
    const auto data = [](const QDate& d) { return d.isValid() ? BancoDados::TValor(d) : BancoDados::TValor(); };
    tx.Executar(
        QStringLiteral("update or insert into TB_IBPT_TABELA (ID, VIGENCIA_INICIO, VIGENCIA_FIM, CHAVE, VERSAO, "
                       "FONTE) values (1, :INICIO, :FIM, :CHAVE, :VERSAO, :FONTE) matching (ID)"),
        {{QStringLiteral("INICIO"), data(tabela.VigenciaInicio)},
         {QStringLiteral("FIM"), data(tabela.VigenciaFim)},
         {QStringLiteral("CHAVE"), tabela.Chave},
         {QStringLiteral("VERSAO"), tabela.Versao},
         {QStringLiteral("FONTE"), tabela.Fonte}});
    PontoFalha("ibpt.tabela_escrita");
    tx.Confirmar();
    PontoFalha("ibpt.tabela_gravada");
}

void SalvarTabelaIBPT(const TFabricaConexaoIBPT& fabrica, const TDadosTabelaIBPT& tabela,
                      const TIniciarGravacaoIBPT& iniciar, const TAvancarGravacaoIBPT& avancar) {
    BancoDados::TConexao conexao = fabrica();
    // The factory may hand over a connection that is already open.
    if (!conexao.Aberta()) conexao.Abrir();
    PersistirTabelaIBPT(conexao, tabela, iniciar, avancar);
}

} // namespace Kestro::PDV::Fiscal
