/*
 * Gathers a terminal's day from several tables inside one transaction, adding everything to a map
 * keyed by payment form. LerSnapshot opens that transaction itself and settles the date, while
 * LerNaTransacao does the reading and can also join a caller's transaction. The cash operations
 * must be read before the legacy cash rows, because they supply the keys that keep a movement from
 * being counted twice. The two static readers are independent of this and open read transactions
 * of their own.
 */
#include "cash/ResumoDiaFireDAC.h"

#include <QMap>
#include <QSet>

#include "cash/CaixaFireDAC.h"
#include "foundation/database/ErroBanco.h"
#include "sale/StatusPDV.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

TResumoDiaFireDAC::TResumoDiaFireDAC(std::shared_ptr<TConexao> Conexao) : FConexao(std::move(Conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

TResumoDia TResumoDiaFireDAC::LerSnapshot(int Terminal, const QDate& Movimento) {
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Resumo exige conexao sem transacao ativa"));
    // All queries must see the same state of the database. Otherwise a sale concluded between the
    // coupon query and the payment query would appear as a difference between sales and receipts.
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Instantaneo());
    QDate dia = Movimento;
    if (!dia.isValid()) {
        const TValor atual = tx.ConsultarValor(
            QStringLiteral("select DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T"), {{"T", Terminal}});
        if (atual.Nulo()) throw EInvalidOpException(QStringLiteral("Terminal sem movimento registrado"));
        dia = atual.ComoData();
    }
    TResumoDia resumo = LerNaTransacao(tx, Terminal, dia);
    tx.Confirmar();
    return resumo;
}

TResumoDia TResumoDiaFireDAC::LerNaTransacao(TTransacao& tx, int Terminal, const QDate& Movimento) {
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Resumo exige transacao"));
    if (Terminal < 1 || !Movimento.isValid()) throw EArgumentException(QStringLiteral("Movimento invalido"));
    const QDateTime inicio(Movimento, QTime(0, 0));
    // The end is exclusive: a row at 23:59:59.999 belongs to the day, one at the next midnight
    // does not.
    const QDateTime fim = inicio.addDays(1);
    TResumoDia r;
    r.Terminal = Terminal;
    r.Movimento = Movimento;
    QMap<int, TResumoFormaDia> formas;
    // Creates the form's entry on first use, so a form seen in any one of the sources gets its own
    // block, with zeros for the rest.
    const auto forma = [&formas](int id) -> TResumoFormaDia& {
        TResumoFormaDia& f = formas[id];
        f.Finalizadora = id;
        return f;
    };

    {
        // A coupon without a movement date is placed by its emission date and counted as inferred.
        // The payment query below repeats this rule; the two must change together, or sales and
        // payments would cover different coupons.
        TResultado c = tx.Consultar(
            QStringLiteral("select DT_MOVIMENTO, CANCELADO, SITUACAO, VL_SUBTOTAL, VL_DESCONTO, VL_ACRESCIMO, VL_TOTAL "
                           "from TB_CUPOM where ECF = :T and coalesce(DT_MOVIMENTO, cast(DT_EMISSAO as date)) "
                           "= :D"),
            {{"T", Terminal}, {"D", Movimento}});
        while (c.Proximo()) {
            if (c.Nulo("DT_MOVIMENTO")) ++r.DatasInferidas;
            const QString situacao = c.Texto("SITUACAO");
            // Cancellation is tested first: a coupon with SITUACAO "F" and CANCELADO "S" adds only
            // to the cancelled figures, never to the sales.
            if (c.Texto("CANCELADO") == u"S" || situacao == u"C") {
                ++r.Cancelamentos;
                r.ValorCancelado += c.Moeda("VL_TOTAL");
            } else if (situacao == u"F") {
                ++r.Vendas;
                r.Bruto += c.Moeda("VL_SUBTOTAL");
                r.Descontos += c.Moeda("VL_DESCONTO");
                r.Acrescimos += c.Moeda("VL_ACRESCIMO");
                r.Liquido += c.Moeda("VL_TOTAL");
            } else {
                ++r.Abertas;
            }
        }
    }
    {
        // The coalesce on CANCELADO matters: comparing null with 'S' is not true in SQL, so
        // payments of coupons with a null flag would be lost while their sales were counted.
        TResultado p =
            tx.Consultar(QStringLiteral("select F.ID_FINALIZADORA, sum(F.VL_PAGO) as PAGO, sum(F.VL_TROCO) as TROCO "
                                        "from TB_CUPOM_FINALIZADORA F join TB_CUPOM C on C.ECF = F.ECF "
                                        "and C.DT_EMISSAO = F.DT_EMISSAO where C.ECF = :T and C.SITUACAO = 'F' "
                                        "and coalesce(C.CANCELADO, 'N') <> 'S' "
                                        "and coalesce(C.DT_MOVIMENTO, cast(C.DT_EMISSAO as date)) = :D "
                                        "group by F.ID_FINALIZADORA"),
                         {{"T", Terminal}, {"D", Movimento}});
        while (p.Proximo()) {
            TResumoFormaDia& f = forma(p.Inteiro("ID_FINALIZADORA"));
            // Plain assignment is enough, since the grouping gives one row per form and no earlier
            // source has filled these fields.
            f.Recebido = p.Moeda("PAGO");
            f.Troco = p.Moeda("TROCO");
        }
    }

    // Every cash operation of the terminal: its lines' legacy keys tell the
    // legacy rows it projected from those an older version wrote alone.
    QSet<qint64> projetadas;
    {
        QStringList ids;
        TResultado o = tx.Consultar(QStringLiteral("select ID from TB_PDV_CAIXA where TERMINAL = :T order by ID"),
                                    {{"T", Terminal}});
        while (o.Proximo())
            ids << o.Texto("ID");
        TArmazenamentoCaixaFireDAC caixa(FConexao);
        for (const QString& id : ids) {
            TOperacaoCaixa op;
            try {
                // Database errors pass through unchanged, so callers can still tell them from an
                // operation whose content cannot be read, which is reported with its ID.
                op = caixa.Carregar(tx, id);
            } catch (const EBancoDados&) {
                throw;
            } catch (const Kestro::Exception& e) {
                throw EConvertError(
                    QStringLiteral("Operacao de caixa %1 ilegivel no resumo do dia: %2").arg(id, e.Mensagem()));
            }
            // Line i has the key DataHora plus i seconds: three lines at 10:00:00 give 10:00:00,
            // 10:00:01 and 10:00:02. The keys are collected before the date test because an
            // operation registered after midnight for the previous movement has its keys in the
            // next day's range, where they must still be recognised.
            for (qsizetype i = 0; i < op.Pedido.Linhas.size(); ++i)
                projetadas.insert(op.DataHora.addSecs(i).toMSecsSinceEpoch());
            const QDate dia = op.DataMovimento.isValid() ? op.DataMovimento : op.DataHora.date();
            if (dia != Movimento) continue;
            if (!op.DataMovimento.isValid()) ++r.DatasInferidas;
            for (const TLinhaOperacaoCaixa& l : op.Pedido.Linhas) {
                TResumoFormaDia& f = forma(l.Finalizadora);
                // There is no default, so a new operation type needs its own case or its lines
                // would be added nowhere.
                switch (op.Pedido.Tipo) {
                case TTipoOperacaoCaixa::ocSangria: f.Sangria += l.Valor; break;
                case TTipoOperacaoCaixa::ocSuprimento: f.Suprimento += l.Valor; break;
                case TTipoOperacaoCaixa::ocRecebimentoCliente: f.RecebimentosClientes += l.Valor; break;
                }
            }
        }
    }
    {
        // The filter on TIPO lets the final else below stand for 'NF' alone; admitting another
        // type here would add it to the customer receipts.
        TResultado x = tx.Consultar(
            QStringLiteral("select DTHR_IMPRESSAO, ID_FINALIZADORA, TIPO, VALOR from TB_CAIXA where ECF = :T "
                           "and DTHR_IMPRESSAO >= :I and DTHR_IMPRESSAO < :F and TIPO in ('SG', 'SP', 'NF')"),
            {{"T", Terminal}, {"I", inicio}, {"F", fim}});
        while (x.Proximo()) {
            // A row whose time matches a collected key was already counted through its operation.
            // The others are dated only by their print time, so each counts as inferred.
            if (projetadas.contains(x.DataHora("DTHR_IMPRESSAO").toMSecsSinceEpoch())) continue;
            ++r.DatasInferidas;
            TResumoFormaDia& f = forma(x.Inteiro("ID_FINALIZADORA"));
            const QString tipo = x.Texto("TIPO");
            if (tipo == u"SG")
                f.Sangria += x.Moeda("VALOR");
            else if (tipo == u"SP")
                f.Suprimento += x.Moeda("VALOR");
            else
                f.RecebimentosClientes += x.Moeda("VALOR");
        }
    }
    {
        TResultado d = tx.Consultar(
            QStringLiteral("select ID_FINALIZADORA, DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA > 0"));
        while (d.Proximo()) {
            // Uses find rather than the index operator, which would create an empty block for
            // every registered form the day never used.
            const auto it = formas.find(d.Inteiro("ID_FINALIZADORA"));
            if (it != formas.end()) it->Descricao = d.Texto("DESCRICAO");
        }
    }
    // QMap keeps its keys sorted, which gives the ascending order of forms.
    r.Formas = formas.values();
    return r;
}

TEstadoDia TResumoDiaFireDAC::LerEstadoDia(TConexao& Conexao, int Terminal) {
    TEstadoDia e;
    e.Terminal = IntegracaoComercial::ValidarNumeroCaixa(Terminal);
    TTransacao tx = Conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select DIA_ABERTO, DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T"),
        {{"T", Terminal}});
    // A terminal without a row is not an error: the state goes back with just the terminal number
    // filled in.
    if (!r) return e;
    e.Existe = true;
    // Spaces and letter case are tolerated, so " s " counts as "S"; a blank flag is rejected.
    const QString flag = r->Texto("DIA_ABERTO").trimmed().toUpper();
    if (flag != u"S" && flag != u"N") throw EInvalidOpException(QStringLiteral("Situacao do dia invalida no terminal"));
    e.Aberto = flag == u"S";
    if (!r->Nulo("DATA_ATUAL")) e.Movimento = r->Data("DATA_ATUAL").startOfDay();
    // A closed day may lack a date, but an open one may not.
    if (e.Aberto && !e.Movimento.isValid())
        throw EInvalidOpException(QStringLiteral("Dia aberto sem data de movimento"));
    return e;
}

TContadoresDocumentos TResumoDiaFireDAC::LerContadoresDocumentos(TConexao& Conexao, int Terminal) {
    IntegracaoComercial::ValidarNumeroCaixa(Terminal);
    TTransacao tx = Conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // An aggregate without grouping returns one row even when no coupon matches, and coalesce
    // turns its nulls into 0. That is why the record is used below without a test.
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select coalesce(max(COO), 0) as COO, coalesce(max(CCF), 0) as CCF from TB_CUPOM "
                       "where ECF = :T"),
        {{"T", Terminal}});
    TContadoresDocumentos c{r->Inteiro("COO"), r->Inteiro("CCF")};
    if (c.COO < 0 || c.CCF < 0)
        throw EInvalidOpException(QStringLiteral("Contadores legados invalidos no banco local"));
    return c;
}

} // namespace Kestro::PDV::Caixa
