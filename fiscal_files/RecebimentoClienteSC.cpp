/*
 * Turns customer receipts kept as cash operations into payment movements for the Santa Catarina
 * file, and refuses the export when a receipt cannot be matched to the cash tables.
 * ColetarRecebimentosClienteSC walks through all receipts, computes the key of each line's cash
 * row, and has MovimentosRecebimentoCliente verify those that touch the period. It then checks the
 * other way round, that the period's cash rows of this type belong to a known receipt. Both need
 * the caller's read-only snapshot, so that these many queries see one state.
 */
#include "fiscal_files/RecebimentoClienteSC.h"

#include <QHash>

#include "cash/CaixaFireDAC.h"
#include "fiscal_files/TextoFiscal.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;

namespace {

void ExigirSnapshot(BancoDados::TConexao* conexao, const TTransacao& tx) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!tx.Ativa() || tx.Opcoes().Isolamento != BancoDados::TIsolamento::Instantaneo || !tx.Opcoes().SomenteLeitura)
        throw EArquivoSC2026(QStringLiteral("Recebimento SC exige snapshot somente leitura do coletor"));
}

// The projection key of line `linha`: terminal "|" the database's text of
// CRIADA_EM plus that many seconds, and that moment's day in SC.
struct TProjecao {
    // Compared as text with the key built from ECF and DTHR_IMPRESSAO in
    // ColetarRecebimentosClienteSC. Both use the same separator and the same cast, and must change
    // together.
    QString Chave;
    QDate Dia;
};
// Lines are told apart by one second each: a receipt created at 10:00:00 with three lines has keys
// for 10:00:00, 10:00:01 and 10:00:02. An empty result means no operation or no creation time, and
// the caller raises on it.
TProjecao Projecao(TTransacao& tx, const QString& operacao, int linha) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select TERMINAL || '|' || cast(dateadd(cast(:I as integer) second to CRIADA_EM) as "
                       "varchar(24)) as CHAVE, dateadd(cast(:I as integer) second to CRIADA_EM) as MOMENTO "
                       "from TB_PDV_CAIXA where ID = :ID and CRIADA_EM is not null"),
        {{"I", linha}, {"ID", operacao}});
    if (!r) return {};
    return {r->Texto("CHAVE"), NFe::DiaNaUF(QLatin1String(UFArquivoSC), r->DataHora("MOMENTO"))};
}

// The day a stored moment (the computer's time it was) falls on in SC; none for null.
QDate DiaEmSC(const BancoDados::TRegistro& r, const char* coluna) {
    const QString c = QString::fromLatin1(coluna);
    return r.Nulo(c) ? QDate() : NFe::DiaNaUF(QLatin1String(UFArquivoSC), r.DataHora(c));
}

} // namespace

QList<TPagamentoArquivoSC> MovimentosRecebimentoCliente(BancoDados::TConexao* conexao, TTransacao& tx,
                                                        const QString& id) {
    ExigirSnapshot(conexao, tx);
    if (id.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("Recebimento obrigatorio"));
    const auto recusar = [&](const char* texto) -> void {
        throw EArquivoSC2026(QStringLiteral("Recebimento ") + id + QStringLiteral(": ") + QString::fromLatin1(texto));
    };
    // The store wants a shared pointer but the connection stays the caller's, so the deleter does
    // nothing.
    std::shared_ptr<BancoDados::TConexao> emprestada(conexao, [](BancoDados::TConexao*) {});
    const Caixa::TOperacaoCaixa o = Caixa::TArmazenamentoCaixaFireDAC(emprestada).Carregar(tx, id);
    if (o.Pedido.Tipo != Caixa::TTipoOperacaoCaixa::ocRecebimentoCliente)
        recusar("operacao nao e recebimento de cliente");
    if (!o.Pedido.Recebimento.Preenchido()) recusar("titulos e comprovante de origem ausentes");
    const auto linhaCaixa = tx.ConsultarRegistro(
        QStringLiteral("select TERMINAL, ID_OPERADOR, ID_TURNO, CRIADA_EM, OCORRIDA_EM from TB_PDV_CAIXA where ID = :ID"),
        {{"ID", id}});
    // Two moments with separate roles: OCORRIDA_EM gives the day reported in the file, CRIADA_EM
    // only locates the rows in the cash tables.
    if (!linhaCaixa || linhaCaixa->Nulo("OCORRIDA_EM")) recusar("dia da ocorrencia nao comprovado");
    const QDate dia = DiaEmSC(*linhaCaixa, "OCORRIDA_EM");
    if (!dia.isValid() || dia.year() < 1900) recusar("dia da ocorrencia invalido");
    const int terminal = linhaCaixa->Inteiro("TERMINAL");
    const QDateTime criada = linhaCaixa->DataHora("CRIADA_EM");

    QList<TPagamentoArquivoSC> movimentos;
    for (qsizetype i = 0; i < o.Pedido.Linhas.size(); ++i) {
        const Caixa::TLinhaOperacaoCaixa& l = o.Pedido.Linhas.at(i);
        const Caixa::TOrigemFinanceiraCaixa& origem = l.OrigemFinanceira;
        if (!origem.Preenchida()) recusar("linha sem origem financeira preservada");
        origem.Validar(l.Valor);
        // Any other means stops the whole receipt; leaving the line out would understate it
        // without notice.
        if (origem.MeioFiscal != u"01" && origem.MeioFiscal != u"20")
            recusar("meio exige conferencia especifica antes de integrar Outros/A2");
        if (origem.MeioFiscal == u"20") {
            if (!origem.Intermediador.PossuiDados()) recusar("Pix sem intermediador preservado");
            if (!CNPJValido(origem.Intermediador.CNPJ)) recusar("CNPJ preservado do intermediador invalido");
        }
        // The same offset as in Projecao, line index in seconds. If the two drifted apart, the
        // rows verified here would not be those behind the keys.
        const QDateTime momento = criada.addSecs(i);
        // Fetches every row of that terminal and second, without filtering by type or value, so
        // that a duplicate or foreign row shows up in the size.
        const QList<BancoDados::TRegistro> caixa = [&] {
            QList<BancoDados::TRegistro> r;
            BancoDados::TResultado c = tx.Consultar(
                QStringLiteral("select TIPO, ID_OPERADOR, ID_FINALIZADORA, VALOR, COO, GNF from TB_CAIXA where ECF = "
                               ":E and DTHR_IMPRESSAO = :D"),
                {{"E", terminal}, {"D", momento}});
            while (c.Proximo())
                r.append(c.Registro());
            return r;
        }();
        // The size is tested first, which makes the accesses to the first element valid.
        if (caixa.size() != 1 || caixa[0].Texto("TIPO").trimmed() != u"NF" ||
            caixa[0].Inteiro("ID_OPERADOR") != linhaCaixa->Inteiro("ID_OPERADOR") ||
            caixa[0].Inteiro("ID_FINALIZADORA") != l.Finalizadora || caixa[0].Moeda("VALOR") != l.Valor ||
            caixa[0].Inteiro("COO") != 0 || caixa[0].Inteiro("GNF") != 0)
            recusar("projecao do caixa ausente, duplicada ou divergente");
        // Only an operation with a shift has rows there. The description is cut to 15 characters
        // to match FINALIZADORA, and the count must be exactly one.
        if (o.Pedido.Turno > 0) {
            const int turno =
                tx.ConsultarValor(QStringLiteral("select count(*) from TB_CAIXA_TURNO_MOVIMENTO where OBS = :OBS and "
                                                 "ID_TURNO = :T and TIPO = 'R' and DTHR_EMISSAO = :D and "
                                                 "FINALIZADORA = :F and VALOR = :V and ECF = :E and COO = 0"),
                                  {{"OBS", QStringLiteral("OPERACAO ") + id},
                                   {"T", linhaCaixa->Inteiro("ID_TURNO")},
                                   {"D", momento},
                                   {"F", l.Descricao.left(15)},
                                   {"V", l.Valor},
                                   {"E", terminal}})
                    .ComoInteiro();
            if (turno != 1) recusar("projecao do turno ausente, duplicada ou divergente");
        }
        TPagamentoArquivoSC m;
        // Only the day is carried over; the time is set to midnight.
        m.Data = QDateTime(dia, QTime(0, 0));
        m.TipoDocumento = 3;
        m.Meio = origem.MeioFiscal;
        m.Intermediador = origem.MeioFiscal == u"01" ? QString() : origem.Intermediador.Codigo;
        m.Valor = l.Valor;
        movimentos.append(m);
    }
    // The loop proved one matching row per line, and this total proves there are no others: two
    // lines with three rows under the same OBS are refused.
    const int noTurno =
        tx.ConsultarValor(QStringLiteral("select count(*) from TB_CAIXA_TURNO_MOVIMENTO where OBS = :OBS"),
                          {{"OBS", QStringLiteral("OPERACAO ") + id}})
            .ComoInteiro();
    // Without a shift the loop checked nothing there, so any row carrying this operation's OBS is
    // unexpected.
    if (o.Pedido.Turno <= 0 && noTurno != 0) recusar("operacao sem turno possui projecao inesperada");
    if (o.Pedido.Turno > 0 && noTurno != o.Pedido.Linhas.size()) recusar("turno possui linhas excedentes");
    return ConsolidarMovimentosA2(movimentos);
}

QList<TPagamentoArquivoSC> ColetarRecebimentosClienteSC(BancoDados::TConexao* conexao, TTransacao& tx, QDate inicio,
                                                        QDate fim) {
    ExigirSnapshot(conexao, tx);
    // The end is exclusive: January runs from 1 January to 1 February, and equal dates are refused
    // as an empty period.
    if (!inicio.isValid() || !fim.isValid() || !(inicio < fim))
        throw EArquivoSC2026(QStringLiteral("Periodo de recebimentos SC exige dias completos e fim exclusivo"));
    QList<std::pair<QString, QDate>> recebimentos;
    {
        // Receipts of every date are read, because an old cash row may belong to one that occurred
        // outside the period. One receipt without a valid day therefore stops any export.
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select ID, OCORRIDA_EM from TB_PDV_CAIXA where TIPO = 'NF' order by ID"));
        while (r.Proximo())
            recebimentos.append({r.Texto("ID"), DiaEmSC(r.Registro(), "OCORRIDA_EM")});
    }
    QHash<QString, QString> chaves; // projection key -> receipt
    QList<TPagamentoArquivoSC> mantidos;
    std::shared_ptr<BancoDados::TConexao> emprestada(conexao, [](BancoDados::TConexao*) {});
    Caixa::TArmazenamentoCaixaFireDAC caixa(emprestada);
    const auto noPeriodo = [&](QDate d) { return d.isValid() && !(d < inicio) && d < fim; };
    for (const auto& [id, dia] : std::as_const(recebimentos)) {
        if (!dia.isValid())
            throw EArquivoSC2026(QStringLiteral("Recebimento ") + id +
                                 QStringLiteral(" sem dia comprovado exige conciliacao"));
        if (dia.year() < 1900)
            throw EArquivoSC2026(QStringLiteral("Recebimento ") + id + QStringLiteral(" com dia invalido"));
        const Caixa::TOperacaoCaixa o = caixa.Carregar(tx, id);
        const bool doPeriodo = noPeriodo(dia);
        // The day of occurrence and the days of the cash rows can differ. A receipt that occurred
        // on 31 January but was recorded on 1 February touches February through its rows.
        bool tocaPeriodo = doPeriodo;
        for (qsizetype i = 0; i < o.Pedido.Linhas.size(); ++i) {
            const TProjecao p = Projecao(tx, id, int(i));
            if (p.Chave.isEmpty())
                throw EArquivoSC2026(QStringLiteral("Recebimento ") + id + QStringLiteral(" sem chave de projecao"));
            // Two receipts on one terminal can overlap: three lines from 10:00:00 and another
            // receipt created at 10:00:02 share the last key, so the cash row could belong to
            // either.
            if (chaves.contains(p.Chave))
                throw EArquivoSC2026(QStringLiteral("Recebimentos com projecao ambigua: ") + id);
            chaves.insert(p.Chave, id);
            tocaPeriodo = tocaPeriodo || noPeriodo(p.Dia);
        }
        if (tocaPeriodo) {
            // Verified even when only its cash rows fall in the period, but its movements are kept
            // only for the period in which it occurred.
            const QList<TPagamentoArquivoSC> m = MovimentosRecebimentoCliente(conexao, tx, id);
            if (doPeriodo) mantidos << m;
        }
    }
    // Rows without a print time cannot be placed in any period, so they are selected as well and
    // make the export fail below.
    BancoDados::TResultado legados = tx.Consultar(
        QStringLiteral("select ECF, DTHR_IMPRESSAO, ECF || '|' || cast(DTHR_IMPRESSAO as varchar(24)) as CHAVE from "
                       "TB_CAIXA where TIPO = 'NF' and ((DTHR_IMPRESSAO >= :I and DTHR_IMPRESSAO < :F) or "
                       "DTHR_IMPRESSAO is null)"),
        {{"I", NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), inicio)},
         {"F", NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), fim)}});
    // The reverse check: a cash row whose key no receipt produced has no proven origin.
    while (legados.Proximo())
        if (legados.Nulo("ECF") || legados.Nulo("DTHR_IMPRESSAO") || !chaves.contains(legados.Texto("CHAVE")))
            throw EArquivoSC2026(QStringLiteral(
                "Recebimento de cliente antigo sem vinculo comprovado exige conciliacao antes de exportar"));
    // Each receipt was consolidated by itself; this pass covers all the kept ones together.
    return ConsolidarMovimentosA2(mantidos);
}

} // namespace Kestro::PDV::Fiscal
