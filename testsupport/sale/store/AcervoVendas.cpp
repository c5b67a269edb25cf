/*
 * Fills the coupon, sale and fiscal queue tables with a past computed entirely from the row index,
 * so the same settings and end moment give the same rows. Each round writes a coupon, its sale
 * and, for fiscal ones, a closed queue row, while per-terminal and per-series counters hand out
 * the numbers. One transaction covers everything, and the highest numbers and sample tickets are
 * returned.
 */
#include "testsupport/sale/store/AcervoVendas.h"

#include "foundation/database/Comando.h"
#include "foundation/database/Transacao.h"

namespace Kestro::Teste {

using namespace BancoDados;

TAcervoSemeado SemearAcervoVendas(TConexao& conexao, const TAcervoVendas& acervo) {
    const QDateTime ate = acervo.Ate.isValid() ? acervo.Ate : QDateTime::currentDateTime().addSecs(-3600);
    TTransacao tx = conexao.IniciarTransacao();
    TComando cupom(tx, QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DT_MOVIMENTO, ID_OPERADOR, SITUACAO, "
                                      "CANCELADO, COO, VL_SUBTOTAL, VL_TOTAL, VL_PAGO, CEGID_TICKET, DFE_MODELO, "
                                      "DFE_NUMERO, DFE_SERIE, ENVIADO, SINCRONIZADO) values (:E, :D, :M, 1, :S, :C, "
                                      ":COO, 10, 10, 10, :K, :MOD, :N, :SER, 'S', 'S')"));
    // One value fills several columns: the ID is also the command key, and the terminal and issue
    // time are repeated as the legacy columns that match the sale to its coupon's ECF and
    // DT_EMISSAO.
    TComando venda(tx, QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                      "CRIADA_EM, DADOS_HISTORICOS, REVISAO, TOTAL, CONCLUIDA_EM, LEGADO_ECF, "
                                      "LEGADO_EMISSAO) values (:ID, :ID, :T, 1, :ESTADO, :D, :J, 6, 10, :D, :T, :D)"));
    TComando fila(tx, QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA, ESTADO, CRIADA_EM, "
                                     "PROXIMA_EXECUCAO) values (:ID, :V, 'CONCLUIDA', :D, :D)"));
    TAcervoSemeado s;
    // Each terminal numbers its own coupons and its series' NFC-e from 1.
    QHash<int, int> coo, numero;
    for (int i = 0; i < acervo.Quantidade; ++i) {
        // A third of the terminal's own, newest first through the years; a
        // third of the next terminals this year; a third of theirs in older years.
        const int parte = i % 3;
        // With Terminal 1, rows 0, 1 and 2 go to terminals 1, 2 and 2, and row 4 goes to terminal
        // 3. The others cycle through the next three terminals.
        const int terminal = parte == 0 ? acervo.Terminal : acervo.Terminal + 1 + (i / 3) % 3;
        // Own rows alternate between this year and the last; the final third goes back one to
        // three years.
        const int anos = parte == 2 ? 1 + (i / 3) % 3 : (parte == 0 ? (i / 3) % 2 : 0);
        // The three rows of a group share one step of 41 seconds. Row 5 is 41 seconds and two
        // years before the end moment.
        const QDateTime emissao = ate.addSecs(-qint64(i / 3) * 41).addYears(-anos);
        // The divisors 7, 11 and 13 share no factor with each other or with the 3 above, so
        // fiscal, cancelled and REST rows mix in every combination within 3003 rows. Row 27, for
        // instance, is a cancelled REST sale of the terminal itself.
        const bool fiscal = i % 7 != 3;
        const bool cancelada = i % 11 == 5;
        const bool rest = i % 13 == 1;
        const int serie = acervo.Serie + (terminal - acervo.Terminal);
        const QString id = QStringLiteral("%1-%2").arg(acervo.Prefixo).arg(i, 7, 10, QChar(u'0'));
        const QString ticket = rest ? QStringLiteral("%1-PEDIDO-%2").arg(acervo.Prefixo).arg(i) : QString();
        cupom.Definir(QStringLiteral("E"), terminal);
        cupom.Definir(QStringLiteral("D"), emissao);
        cupom.Definir(QStringLiteral("M"), emissao.date());
        cupom.Definir(QStringLiteral("S"), cancelada ? QStringLiteral("C") : QStringLiteral("F"));
        cupom.Definir(QStringLiteral("C"), cancelada ? QStringLiteral("S") : QStringLiteral("N"));
        // The counter advances only for non-fiscal coupons, so COO numbers have no gaps; fiscal
        // ones store null.
        cupom.Definir(QStringLiteral("COO"), fiscal ? TValor() : TValor(++coo[terminal]));
        // A cancelled REST coupon loses its ticket, although the sale's JSON below still names the
        // order.
        cupom.Definir(QStringLiteral("K"), rest && !cancelada ? TValor(ticket) : TValor());
        cupom.Definir(QStringLiteral("MOD"), fiscal ? 65 : 99);
        // The increment comes after use, so each series begins exactly at PrimeiroNumero.
        // Cancelled coupons take a number too.
        cupom.Definir(QStringLiteral("N"), fiscal ? acervo.PrimeiroNumero + numero[serie]++ : 0);
        cupom.Definir(QStringLiteral("SER"), fiscal ? serie : 0);
        cupom.Executar();
        venda.Definir(QStringLiteral("ID"), id);
        venda.Definir(QStringLiteral("T"), terminal);
        venda.Definir(QStringLiteral("ESTADO"), cancelada ? QStringLiteral("CANCELADA") : QStringLiteral("CONCLUIDA"));
        venda.Definir(QStringLiteral("D"), emissao);
        venda.Definir(QStringLiteral("J"), rest ? QStringLiteral("{\"versao\":2,\"integracao\":\"%1\"}").arg(ticket)
                                                : QStringLiteral("{\"versao\":2}"));
        venda.Executar();
        if (fiscal) {
            fila.Definir(QStringLiteral("ID"), id + QStringLiteral("-F"));
            fila.Definir(QStringLiteral("V"), id);
            fila.Definir(QStringLiteral("D"), emissao);
            fila.Executar();
        }
        // Own rows of this year run from newest to oldest, so the first match is the newest. That
        // is row 66, which means TicketProprio stays empty with fewer than 67 rows; the other
        // terminal's ticket comes from row 1.
        if (terminal == acervo.Terminal) {
            if (rest && !cancelada && anos == 0 && s.TicketProprio.isEmpty()) s.TicketProprio = ticket;
        } else if (rest && !cancelada && s.TicketOutroTerminal.isEmpty()) {
            s.TicketOutroTerminal = ticket;
        }
    }
    tx.Confirmar();
    // The counter holds how many numbers were used: first number 100 and five coupons give 104. A
    // series with no coupon gives 0.
    s.MaiorNumeroProprio = numero.contains(acervo.Serie) ? acervo.PrimeiroNumero + numero.value(acervo.Serie) - 1 : 0;
    s.MaiorCOOProprio = coo.value(acervo.Terminal);
    return s;
}

} // namespace Kestro::Teste
