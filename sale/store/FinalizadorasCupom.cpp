/*
 * Brings a coupon's payment rows and instalment rows in line with the sale, once the header and
 * items are saved. Salvar compares the means the coupon holds with those computed from the
 * approved payments, deletes the ones that are gone and writes the ones that changed. Instalments
 * are not compared row by row: when they may differ, they are all deleted and numbered again. The
 * items projection has to run first, because the legacy key read after it identifies every row
 * written here.
 */
#include "sale/store/FinalizadorasCupom.h"

#include <QMap>

#include "sale/Valores.h"
#include "sale/Venda.h"
#include "sale/store/internal/ChaveLegada.h"
#include "sale/store/internal/FormasPagamento.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::TRegistro;

// The widths are minimums, padded with zeros: terminal 3, COO 1234 and sequence 1 give
// "003.001234/001", and a longer number is not cut.
QString NumeroParcelaCupom(int terminal, int coo, int sequencia) {
    return QStringLiteral("%1.%2/%3")
        .arg(terminal, 3, 10, QChar(u'0'))
        .arg(coo, 6, 10, QChar(u'0'))
        .arg(sequencia, 3, 10, QChar(u'0'));
}

namespace {

// Joins the three amounts into one text, so that a stored row and a computed one can be compared
// in a single step and a change in any amount shows.
QString TextoForma(Currency pago, Currency troco, Currency liquido) {
    return pago.TextoCompleto() + u'/' + troco.TextoCompleto() + u'/' + liquido.TextoCompleto();
}

// Without an approved payment no means holds anything, change included.
QList<TFormaAprovada> Formas(const TDadosVenda& d) {
    bool aprovado = false;
    for (const auto& p : d.Pagamentos)
        aprovado = aprovado || p.Estado == TEstadoPagamento::epAprovado;
    return aprovado ? RepartirTroco(d, TVenda(d).Troco()).Formas : QList<TFormaAprovada>{};
}

// The store-credit payments whose instalments the coupon holds.
QList<TPagamentoVenda> CrediariosAprovados(const TDadosVenda& d) {
    // Keeps the order of the payments, so the list comparison in MesmasParcelas also notices a
    // reordering, which would change the instalment numbers.
    QList<TPagamentoVenda> r;
    for (const auto& p : d.Pagamentos)
        if (p.Meio == TMeioPagamentoVenda::mpCrediario && p.Estado == TEstadoPagamento::epAprovado) r.append(p);
    return r;
}

// While the sale is open its coupon's number does not change, so its
// instalment rows stay as they are as long as the approved store-credit
// payments do; from the conclusion on they follow the coupon's number.
bool MesmasParcelas(const TVendaProjetada* antes, const TDadosVenda& d) {
    const auto aberta = [](TEstadoVenda e) { return e == TEstadoVenda::evEmEdicao || e == TEstadoVenda::evEmPagamento; };
    // Without an earlier state the answer is false, and the instalments are written again.
    return antes && aberta(d.Estado) && aberta(antes->Dados.Estado) &&
           CrediariosAprovados(antes->Dados) == CrediariosAprovados(d);
}

} // namespace

QStringList TProjecaoFinalizadorasCupom::ComandosItem() const { return FItens.ComandosItem(); }

void TProjecaoFinalizadorasCupom::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    FItens.Salvar(u, d);
    const TChaveLegada chave = LerChaveLegada(u, d.ID);
    if (!chave.Definida()) throw EVenda(QStringLiteral("Cabecalho sem chave legada"));
    const QDateTime& emissao = chave.Emissao;

    const QList<TFormaAprovada> formas = Formas(d);

    // The rows as the coupon holds them: known to the store, or read.
    const TVendaProjetada* antes = VendaProjetada(u, d.ID);
    QMap<int, QString> gravadas;
    if (antes) {
        for (const auto& f : Formas(antes->Dados))
            gravadas.insert(f.Finalizadora, TextoForma(f.Aprovado, f.Troco, f.Aprovado - f.Troco));
    } else {
        for (const TRegistro& r : u.Linhas(
                 QStringLiteral("select ID_FINALIZADORA, VL_PAGO, VL_TROCO, VL_LIQUIDO from TB_CUPOM_FINALIZADORA "
                                "where ECF = :E and DT_EMISSAO = :D"),
                 {{"E", d.Terminal}, {"D", emissao}}))
            gravadas.insert(r.Inteiro("ID_FINALIZADORA"),
                            TextoForma(r.Moeda("VL_PAGO"), r.Moeda("VL_TROCO"), r.Moeda("VL_LIQUIDO")));
    }
    // Removes means the sale no longer holds; when no payment is approved, formas is empty and
    // every recorded row goes.
    for (auto it = gravadas.constBegin(); it != gravadas.constEnd(); ++it) {
        bool presente = false;
        for (const auto& f : formas) presente = presente || f.Finalizadora == it.key();
        if (!presente)
            u.Executar(QStringLiteral("delete from TB_CUPOM_FINALIZADORA where ECF = :E and DT_EMISSAO = :D "
                                      "and ID_FINALIZADORA = :F"),
                       {{"E", d.Terminal}, {"D", emissao}, {"F", it.key()}});
    }
    for (const auto& f : formas) {
        const Currency liquido = f.Aprovado - f.Troco;
        const QString novo = TextoForma(f.Aprovado, f.Troco, liquido);
        // A means not yet recorded yields an empty text here, which never equals one with slashes,
        // so it is written as new.
        if (gravadas.value(f.Finalizadora) == novo) continue;
        u.Executar(QStringLiteral("update or insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, "
                                  "VL_PAGO, VL_TROCO, VL_LIQUIDO) values (:E, :D, :F, :PAGO, :TROCO, :LIQUIDO) "
                                  "matching (ECF, DT_EMISSAO, ID_FINALIZADORA)"),
                   {{"E", d.Terminal},
                    {"D", emissao},
                    {"F", f.Finalizadora},
                    {"PAGO", f.Aprovado},
                    {"TROCO", f.Troco},
                    {"LIQUIDO", liquido}});
    }

    // Looks at store-credit payments in any state, not just approved ones: a payment that lost its
    // approval must still reach the delete below, or its instalments would stay on the coupon.
    bool crediario = false;
    for (const auto& p : d.Pagamentos) crediario = crediario || p.Meio == TMeioPagamentoVenda::mpCrediario;
    if (!crediario || MesmasParcelas(antes, d)) return;

    const auto cupom = u.Registro(QStringLiteral("select COO from TB_CUPOM where ECF = :E and DT_EMISSAO = :D"),
                                  {{"E", d.Terminal}, {"D", emissao}});
    // The number is read after the inner projection has run, so the instalments follow the
    // coupon's present one; 0 is used when no coupon row is found.
    const int coo = cupom ? cupom->Inteiro("COO") : 0;
    // The sequence restarts at 1 below, so rows left in place would clash with the new ones under
    // the same numbers.
    u.Executar(QStringLiteral("delete from TB_CUPOM_PARCELA where ECF = :E and DT_EMISSAO = :D"),
               {{"E", d.Terminal}, {"D", emissao}});
    // Runs on across payments: one with 2 instalments and the next with 3 get 001 to 002 and 003
    // to 005.
    int sequencia = 0;
    for (const auto& p : d.Pagamentos) {
        if (p.Meio != TMeioPagamentoVenda::mpCrediario || p.Estado != TEstadoPagamento::epAprovado) continue;
        if (!FParcelas) throw EVenda(QStringLiteral("Parcelas do crediario indisponiveis"));
        const QList<TParcelaCrediario> parcelas = FParcelas(p);
        Currency soma;
        for (const auto& parcela : parcelas) {
            if (!parcela.Vencimento.isValid() || parcela.Valor.Raw() <= 0)
                throw EVenda(QStringLiteral("Parcelas do crediario invalidas"));
            ValidarValorMonetario(parcela.Valor);
            soma += parcela.Valor;
        }
        // The sum must match exactly: for 100.00, instalments of 33.33, 33.33 and 33.34 pass,
        // while three of 33.33 give 99.99 and are refused. The check comes before the first insert
        // of this payment.
        if (parcelas.isEmpty() || soma != p.Valor) throw EVenda(QStringLiteral("Parcelas do crediario invalidas"));
        for (const auto& parcela : parcelas)
            u.Executar(QStringLiteral("insert into TB_CUPOM_PARCELA (ECF, DT_EMISSAO, NUMERO, DT_VENCIMENTO, "
                                      "VL_PARCELA) values (:E, :D, :N, :V, :VALOR)"),
                       {{"E", d.Terminal},
                        {"D", emissao},
                        {"N", NumeroParcelaCupom(d.Terminal, coo, ++sequencia)},
                        {"V", parcela.Vencimento},
                        {"VALOR", parcela.Valor}});
    }
}

} // namespace Kestro::PDV::Vendas
