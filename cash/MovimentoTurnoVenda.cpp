/*
 * Decorates another sale projection: after the inner one has saved a concluded sale, its payments
 * are copied as movements into the terminal's open shift. Everything runs in the caller's unit of
 * work. The inner save must come first, as the coupon and payments are then read back from the
 * database. When a condition for the movement is not met, the method returns quietly and the inner
 * save stands.
 */
#include "cash/MovimentoTurnoVenda.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Caixa {

using Vendas::TUnidadeTrabalho;

TProjecaoMovimentoTurnoVenda::TProjecaoMovimentoTurnoVenda(std::shared_ptr<Vendas::IProjecaoVendaTransacional> Interna)
    : FInterna(std::move(Interna)) {
    if (!FInterna) throw EArgumentNilException(QStringLiteral("Projecao"));
}

void TProjecaoMovimentoTurnoVenda::Salvar(TUnidadeTrabalho& u, const Vendas::TDadosVenda& d) {
    FInterna->Salvar(u, d);
    if (d.Estado != Vendas::TEstadoVenda::evConcluida) return;
    // Only a coupon with SITUACAO 'F' that is not cancelled counts; a null CANCELADO is read as
    // 'N'.
    const auto venda = u.Registro(
        QStringLiteral("select C.ECF, C.DT_EMISSAO, C.COO from TB_PDV_VENDA V join TB_CUPOM C on C.ECF = V.LEGADO_ECF "
                       "and C.DT_EMISSAO = V.LEGADO_EMISSAO where V.ID = :ID and C.SITUACAO = 'F' "
                       "and coalesce(C.CANCELADO, 'N') <> 'S'"),
        {{"ID", d.ID}});
    if (!venda) return;
    const int ecf = venda->Inteiro("ECF");
    const QDateTime emissao = venda->DataHora("DT_EMISSAO");
    // One 'V' row for this coupon means its movements were already written, so saving the same
    // sale again adds nothing.
    if (u.Registro(QStringLiteral("select first 1 ID from TB_CAIXA_TURNO_MOVIMENTO where ECF = :E "
                                  "and DTHR_EMISSAO = :D and TIPO = 'V'"),
                   {{"E", ecf}, {"D", emissao}}))
        return;
    const auto controle = u.Registro(
        QStringLiteral("select CONTROLAR_TURNO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :T"), {{"T", ecf}});
    if (!controle || controle->Texto("CONTROLAR_TURNO").trimmed() != u"S") return;
    // The lock keeps the shift row from being changed by another transaction, such as a closing,
    // until this unit of work ends. Two rows are enough to tell a single open shift from several;
    // with none or several, no movement is written.
    const auto turnos = u.Linhas(QStringLiteral("select first 2 ID, DTHR_ABERTURA from TB_CAIXA_TURNO where "
                                                "CAIXA_ID = :T and DTHR_FECHAMENTO is null with lock"),
                                 {{"T", ecf}});
    // A coupon older than the open shift belongs to no shift of this terminal.
    if (turnos.size() != 1 || turnos.first().DataHora("DTHR_ABERTURA") > emissao) return;
    const int turno = turnos.first().Inteiro("ID");
    const auto formas = u.Linhas(
        QStringLiteral("select F.VL_PAGO, F.VL_TROCO, trim(P.DESCRICAO) as DESCRICAO from TB_CUPOM_FINALIZADORA F "
                       "left join TB_FINALIZADORA P on P.ID_FINALIZADORA = F.ID_FINALIZADORA "
                       "where F.ECF = :E and F.DT_EMISSAO = :D order by F.ID_FINALIZADORA"),
        {{"E", ecf}, {"D", emissao}});
    const QString obs = QStringLiteral("VENDA ") + d.ID;
    for (const auto& f : formas) {
        // Cut to 15 characters, then trimmed again in case the cut ends on a space: "CARTAO DE
        // CREDITO" becomes "CARTAO DE CREDI". A form missing from TB_FINALIZADORA gives an empty
        // name, because of the left join.
        const QString nome = f.Texto("DESCRICAO").left(15).trimmed();
        // Payment and change become separate rows, both positive: 50.00 paid with 7.50 change
        // gives V 50.00 and T 7.50. Without change only the V row is written.
        for (const auto& [tipo, valor] : {std::pair{"V", f.Moeda("VL_PAGO")}, std::pair{"T", f.Moeda("VL_TROCO")}}) {
            if (valor.Raw() <= 0) continue;
            u.Executar(QStringLiteral("insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, "
                                      "FINALIZADORA, VALOR, OBS, ECF, COO) values (:TURNO, :TIPO, :D, :F, :V, :OBS, "
                                      ":E, :COO)"),
                       {{"TURNO", turno},
                        {"TIPO", QString::fromLatin1(tipo)},
                        {"D", emissao},
                        {"F", nome},
                        {"V", valor},
                        {"OBS", obs},
                        {"E", ecf},
                        {"COO", venda->Inteiro("COO")}});
        }
    }
}

} // namespace Kestro::PDV::Caixa
