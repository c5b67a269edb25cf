/*
 * Books a cancelled sale's payments as type 'C' rows on the terminal's open shift, inside the
 * caller's transaction. The checks run in order: transaction and sale, terminal lock, shift
 * setting, the one open shift, no earlier cancellation row. Only then is the change split over the
 * payment means and a row inserted for each positive net amount. Nothing here commits or rolls
 * back, so after a refusal the caller has to abandon the transaction.
 */
#include "sale/store/MovimentoCancelamento.h"

#include "sale/Venda.h"
#include "sale/store/internal/FormasPagamento.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;

namespace {

[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }

} // namespace

int RegistrarMovimentoCancelamento(TUnidadeTrabalho& u, const TDadosVenda& venda, const QString& pedido, int coo,
                                   const QDateTime& emissao) {
    if (!u.Ativa() || venda.Estado != TEstadoVenda::evConcluida || venda.Terminal <= 0 || pedido.isEmpty() ||
        !emissao.isValid())
        Conflito(u"Movimento exige venda original e transacao ativa");
    // Holds the terminal's row until the transaction ends, so two cancellations on one terminal
    // cannot pass the checks below side by side.
    if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", venda.Terminal}}))
        Conflito(u"Terminal comercial nao cadastrado");
    const auto config =
        u.Registro(QStringLiteral("select CONTROLAR_TURNO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :T"),
                   {{"T", venda.Terminal}});
    if (!config) Conflito(u"Configuracao do controle de turno ausente");
    const QString controle = config->Texto("CONTROLAR_TURNO");
    if (controle == u"N") return 0;
    // A value other than 'N' or 'S' stops the command, so a bad setting is not taken for shift
    // control being off.
    if (controle != u"S") Conflito(u"Controle de turno invalido");

    // Two rows are enough to tell none, one and several apart. The lock keeps another transaction
    // from closing the shift before the rows are in.
    const auto turnos = u.Linhas(QStringLiteral("select first 2 ID from TB_CAIXA_TURNO where CAIXA_ID = :T "
                                                "and DTHR_FECHAMENTO is null with lock"),
                                 {{"T", venda.Terminal}});
    if (turnos.isEmpty()) Conflito(u"Abra o turno para registrar o cancelamento comercial");
    if (turnos.size() > 1) Conflito(u"Mais de um turno aberto no terminal");
    const int turno = turnos.first().Inteiro("ID");
    if (u.Registro(
            QStringLiteral("select first 1 ID from TB_CAIXA_TURNO_MOVIMENTO where ECF = :E and DTHR_EMISSAO = :D "
                           "and TIPO = 'C'"),
            {{"E", venda.Terminal}, {"D", emissao}}))
        Conflito(u"Cancelamento anterior no turno exige conciliacao");

    const TRepartoTroco reparto = RepartirTroco(venda, TVenda(venda).Troco());
    if (reparto.TrocoSemCobertura.Raw() > 0) Conflito(u"Troco original sem cobertura");
    for (const TFormaAprovada& f : reparto.Formas) {
        // A means approved at 50.00 that gave 12.00 of change yields a row of 38.00; one whose
        // whole amount went back as change yields none.
        const Currency liquido = f.Aprovado - f.Troco;
        if (liquido.Raw() <= 0) continue;
        const auto forma =
            u.Registro(QStringLiteral("select DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA = :F"),
                       {{"F", f.Finalizadora}});
        const QString descricao = forma ? forma->Texto("DESCRICAO").trimmed() : QString();
        if (descricao.isEmpty()) Conflito(u"Finalizadora original nao encontrada");
        u.Executar(QStringLiteral("insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, FINALIZADORA, "
                                  "VALOR, OBS, ECF, COO) values (:TURNO, 'C', :D, :F, :V, :OBS, :E, :COO)"),
                   {{"TURNO", turno},
                    {"D", emissao},
                    {"F", descricao.left(15)},
                    {"V", liquido},
                    {"OBS", QStringLiteral("CANCELAMENTO ") + pedido},
                    {"E", venda.Terminal},
                    {"COO", coo}});
    }
    return turno;
}

} // namespace Kestro::PDV::Vendas
