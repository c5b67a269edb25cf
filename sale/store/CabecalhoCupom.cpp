/*
 * Projects a sale onto its row in TB_CUPOM inside the transaction that stores the sale. Salvar
 * finds the coupon through the key kept on the sale row, or has CriarCupom insert one under a free
 * second, then claims the integrated order, writes the header columns that differ and settles the
 * document columns of a concluded sale. The previous projection, when the unit of work knows it,
 * decides which of these steps can be skipped. Terminal, movement and order rows are locked along
 * the way, so a refusal at any step must roll back the whole transaction.
 */
#include "sale/store/CabecalhoCupom.h"

#include <limits>

#include "foundation/core/Excecao.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::TValor;

namespace {

[[noreturn]] void Recusar(const char16_t* texto) { throw EVenda(QString::fromUtf16(texto)); }

// The row lock lasts until the transaction ends, so code that takes it first runs one transaction
// at a time per terminal. Choosing a free second and taking the next COO both depend on that.
void TravarTerminal(TUnidadeTrabalho& u, int terminal) {
    if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", terminal}}))
        Recusar(u"Terminal nao cadastrado");
}

// First projection: the coupon row under a free emission second of the terminal.
QDateTime CriarCupom(TUnidadeTrabalho& u, const TDadosVenda& d) {
    // Must come before the search for a free second: otherwise two transactions could find the
    // same second free and insert the same ECF and DT_EMISSAO.
    TravarTerminal(u, d.Terminal);
    const auto mov = u.Registro(
        QStringLiteral("select DIA_ABERTO, DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T with lock"),
        {{"T", d.Terminal}});
    // The movement row stays locked, so the day cannot be closed between this check and the
    // commit. Its DATA_ATUAL becomes DT_MOVIMENTO and may differ from the emission date: a sale
    // created at 00:30 with the previous day still open keeps that previous day.
    if (!mov || mov->Texto("DIA_ABERTO") != u"S" || mov->Nulo("DATA_ATUAL"))
        Recusar(u"Abra o dia antes de iniciar uma venda");

    const QDateTime emissao = ProximoSegundoLivreCupom(u.Transacao(), d.Terminal, d.CriadaEm);
    // An integrated sale's caller may come back later: a coupon far from its sale is never made for it.
    if (!d.Vinculos.Integracao.isEmpty() && !SegundoAceitoVendaIntegrada(d.CriadaEm, emissao))
        throw ESegundoCupomIndisponivel(QString::fromUtf8(SegundoCupomIndisponivel));

    u.Executar(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DT_MOVIMENTO, ID_OPERADOR) "
                              "values (:E, :D, :M, :O)"),
               {{"E", d.Terminal}, {"D", emissao}, {"M", mov->Data("DATA_ATUAL")}, {"O", d.Operador}});
    u.ContarInclusoes(QStringLiteral("TB_CUPOM"));
    // Stores the coupon's key on the sale, so that later projections update this coupon instead of
    // creating another.
    u.Executar(QStringLiteral("update TB_PDV_VENDA set LEGADO_ECF = :E, LEGADO_EMISSAO = :D where ID = :ID"),
               {{"E", d.Terminal}, {"D", emissao}, {"ID", d.ID}});
    LembrarChaveLegada(u, d.ID, {true, d.Terminal, emissao});
    return emissao;
}

} // namespace

// Returns the first whole second, at or after `desde`, that no coupon of the terminal holds. With
// 10:00:05 and 10:00:06 taken, a start of 10:00:05.300 gives 10:00:07. The answer stays valid only
// while the caller holds the terminal lock.
QDateTime ProximoSegundoLivreCupom(BancoDados::TTransacao& tx, int terminal, const QDateTime& desde) {
    // The taken seconds are read an hour at a time.
    QDateTime emissao = desde;
    // Drops the milliseconds, so the result can be slightly earlier than `desde`.
    emissao.setTime(QTime(emissao.time().hour(), emissao.time().minute(), emissao.time().second()));
    for (bool livre = false; !livre;) {
        const QDateTime limite = emissao.addSecs(3600);
        livre = true;
        BancoDados::TResultado r =
            tx.Consultar(QStringLiteral("select DT_EMISSAO from TB_CUPOM where ECF = :E and DT_EMISSAO >= :D "
                                        "and DT_EMISSAO < :L order by DT_EMISSAO"),
                         {{"E", terminal}, {"D", emissao}, {"L", limite}});
        while (r.Proximo()) {
            const QDateTime ocupado = r.DataHora("DT_EMISSAO");
            // After 10:00:05 is found taken the candidate is 10:00:06, so a row at 10:00:05.500 is
            // already behind it and must not stop the scan.
            if (ocupado < emissao) continue; // a legacy time with a fraction of a second
            // The rows come in order, so a later one proves the candidate is free.
            if (ocupado > emissao) break;
            emissao = emissao.addSecs(1);
        }
        // Every second of the window was taken. The candidate now equals the limit, which the
        // query left out, so the next hour has to be read before it can be accepted.
        if (emissao >= limite) livre = false;
    }
    return emissao;
}

// The date test applies even within the allowed delay: a sale created at 23:59:59 whose second is
// taken would move to 00:00:00 of the next day and is not accepted.
bool SegundoAceitoVendaIntegrada(const QDateTime& criadaEm, const QDateTime& emissao) {
    return emissao.date() == criadaEm.date() && criadaEm.msecsTo(emissao) <= FolgaSegundoVendaIntegrada * 1000;
}

namespace {

QString Situacao(TEstadoVenda estado) {
    switch (estado) {
        case TEstadoVenda::evConcluida:
            return QStringLiteral("F");
        case TEstadoVenda::evCancelada:
            return QStringLiteral("C");
        default:
            return QStringLiteral("A");
    }
}

// The header columns the projection keeps in step with the sale.
struct TColunasCupom {
    QString Situacao;
    bool Cancelado = false;
    Currency Subtotal, Desconto, Acrescimo, Total, Pago, Troco;
    TVinculosVenda Vinculos;
    TConsumidorVenda Consumidor;
    // Salvar relies on this comparison to skip the update, so a column added to the statement
    // needs its field here too, or a change to it alone would not be written.
    bool operator==(const TColunasCupom&) const = default;
};

// The sale's total, paid amount and change as TVenda gives them, in one pass
// (the sale was validated before it is projected).
TColunasCupom ColunasCupom(const TDadosVenda& d) {
    TColunasCupom c;
    c.Situacao = Situacao(d.Estado);
    c.Cancelado = d.Estado == TEstadoVenda::evCancelada;
    // Cancelled items add nothing, but the sale's own state is not consulted: a cancelled sale
    // keeps the amounts of its remaining items.
    for (const auto& item : d.Itens) {
        if (item.Cancelado) continue;
        c.Subtotal += item.Bruto();
        c.Desconto += item.DescontoTotal();
        c.Acrescimo += item.AcrescimoTotal();
    }
    // With a subtotal of 100.00, a discount of 10.00 and a surcharge of 5.00 the total is 95.00;
    // approved payments of 100.00 then give 5.00 of change. Payments in other states do not count.
    c.Total = c.Subtotal - c.Desconto + c.Acrescimo;
    for (const auto& p : d.Pagamentos)
        if (p.Estado == TEstadoPagamento::epAprovado) c.Pago += p.Valor;
    c.Troco = c.Pago > c.Total ? c.Pago - c.Total : Currency();
    c.Vinculos = d.Vinculos;
    // Left in place, a change to these alone would make the headers compare as different and cause
    // a needless update.
    c.Vinculos.DAVsAdicionais.clear(); // not a column of the coupon
    c.Consumidor = d.Consumidor;
    return c;
}

const QString SqlGravarColunas =
    QStringLiteral("update TB_CUPOM set SITUACAO = :SITUACAO, CANCELADO = :CANCELADO, VL_SUBTOTAL = :SUBTOTAL, "
                   "VL_DESCONTO = :DESCONTO, VL_ACRESCIMO = :ACRESCIMO, VL_TOTAL = :TOTAL, VL_PAGO = :PAGO, "
                   "VL_TROCO = :TROCO, ID_VENDEDOR = :VENDEDOR, ID_DAV = :DAV, ID_PREVENDA = :PREVENDA, "
                   "ID_CLIENTE = :CLIENTE, CEGID_TICKET = :TICKET, NOME = :NOME, CPF_CNPJ = :DOCUMENTO, "
                   "TELEFONE = :TELEFONE, ENDERECO = :ENDERECO, COMPLEMENTO = :COMPLEMENTO, BAIRRO = :BAIRRO, "
                   "CIDADE = :CIDADE, UF = :UF, CEP = :CEP where ECF = :E and DT_EMISSAO = :D");

void GravarColunas(TUnidadeTrabalho& u, const TDadosVenda& d, const TColunasCupom& c, const QDateTime& emissao) {
    const TConsumidorVenda& k = c.Consumidor;
    const int64_t n = u.Executar(SqlGravarColunas, {{"SITUACAO", c.Situacao},
                                                    {"CANCELADO", c.Cancelado ? "S" : "N"},
                                                    {"SUBTOTAL", c.Subtotal},
                                                    {"DESCONTO", c.Desconto},
                                                    {"ACRESCIMO", c.Acrescimo},
                                                    {"TOTAL", c.Total},
                                                    {"PAGO", c.Pago},
                                                    {"TROCO", c.Troco},
                                                    {"VENDEDOR", NuloSeZero(c.Vinculos.Vendedor)},
                                                    {"DAV", NuloSeZero(c.Vinculos.DAV)},
                                                    {"PREVENDA", NuloSeZero(c.Vinculos.PreVenda)},
                                                    {"CLIENTE", NuloSeZero(k.IDCliente)},
                                                    {"TICKET", NuloSeVazio(c.Vinculos.Integracao)},
                                                    {"NOME", k.Nome},
                                                    {"DOCUMENTO", k.Documento},
                                                    {"TELEFONE", k.Telefone},
                                                    {"ENDERECO", k.Endereco},
                                                    {"COMPLEMENTO", k.Complemento},
                                                    {"BAIRRO", k.Bairro},
                                                    {"CIDADE", k.Cidade},
                                                    {"UF", k.UF},
                                                    {"CEP", k.CEP},
                                                    {"E", d.Terminal},
                                                    {"D", emissao}});
    if (n != 1) Recusar(u"Cupom projetado nao encontrado");
}

// False when no earlier projection is known, so the conclusion steps then run again; they must
// tolerate repetition.
bool ConcluidaComo(const TVendaProjetada* antes, const TDadosVenda& d) {
    return antes && antes->Dados.Estado == TEstadoVenda::evConcluida && antes->Dados.Finalidade == d.Finalidade;
}


// Gives the coupon its COO and marks it as model 99. A COO already assigned is kept, so running
// this again does not renumber the coupon.
void NumerarNaoFiscal(TUnidadeTrabalho& u, int terminal, const QDateTime& emissao) {
    // Keeps another transaction from reading the same highest COO and handing out the same number.
    TravarTerminal(u, terminal);
    const auto cupom =
        u.Registro(QStringLiteral("select COO, DFE_MODELO from TB_CUPOM where ECF = :E and DT_EMISSAO = :D"),
                   {{"E", terminal}, {"D", emissao}});
    if (!cupom) Recusar(u"Cupom projetado nao encontrado");
    const int modelo = cupom->Inteiro("DFE_MODELO");
    if (!cupom->Nulo("DFE_MODELO") && modelo != 0 && modelo != 99) Recusar(u"Cupom ja possui documento fiscal");
    int coo = cupom->Inteiro("COO");
    if (coo < 1) {
        const auto maior =
            u.Registro(QStringLiteral("select max(COO) as COO from TB_CUPOM where ECF = :E"), {{"E", terminal}});
        const int64_t atual = maior ? maior->Inteiro64("COO") : 0;
        // The next number must fit in 32 bits: a highest COO of 41 gives 42, while 2147483647 is
        // refused.
        if (atual < 0 || atual >= std::numeric_limits<int32_t>::max())
            Recusar(u"Numeracao nao fiscal esgotada ou invalida");
        coo = int(atual + 1);
    }
    const int64_t n = u.Executar(
        QStringLiteral("update TB_CUPOM set COO = :C, DFE_MODELO = 99, DFE_NUMERO = 0, DFE_SERIE = 0 "
                       "where ECF = :E and DT_EMISSAO = :D and (DFE_MODELO is null or DFE_MODELO in (0, 99))"),
        {{"C", coo}, {"E", terminal}, {"D", emissao}});
    if (n != 1) Recusar(u"Cupom nao fiscal nao pode ser registrado");
}

} // namespace

// Claims an external order for one coupon, and refuses it when any other coupon, on this terminal
// or another, already carries it.
void TravarPedidoIntegrado(TUnidadeTrabalho& u, const QString& pedido, int terminal, const QDateTime& emissao) {
    if (!u.Ativa()) throw EInvalidOpException(QStringLiteral("Pedido integrado exige transacao da venda"));
    if (pedido.isEmpty() || pedido != pedido.trimmed() || pedido.size() > 50 || terminal <= 0 || !emissao.isValid())
        throw EArgumentException(QStringLiteral("Contexto do pedido integrado invalido"));
    // Writes the order's row even if it exists, which locks it until the transaction ends. The
    // query below cannot see another transaction's uncommitted coupon, so it is not enough by
    // itself.
    u.Executar(QStringLiteral("update or insert into TB_PDV_PEDIDO_TRAVA (PEDIDO) values (:P) matching (PEDIDO)"),
               {{"P", pedido}});
    const auto outro = u.Registro(QStringLiteral("select first 1 ECF, DT_EMISSAO from TB_CUPOM where CEGID_TICKET = :P "
                                                 "and not (ECF = :E and DT_EMISSAO = :D)"),
                                  {{"P", pedido}, {"E", terminal}, {"D", emissao}});
    if (outro)
        throw EConflitoVenda(QStringLiteral("Pedido externo ja registrado no terminal %1 em %2")
                                 .arg(outro->Inteiro("ECF"))
                                 .arg(FormatarDataHora(outro->DataHora("DT_EMISSAO"))));
}

// Clears the order from a cancelled coupon, so TravarPedidoIntegrado no longer finds it there. A
// coupon that is not cancelled, or that carries another ticket, is left untouched without an
// error.
void LiberarTicketPedidoIntegrado(TUnidadeTrabalho& u, int terminal, const QString& ticket, const QDateTime& emissao) {
    if (ticket.isEmpty()) return;
    u.Executar(QStringLiteral("update TB_CUPOM set CEGID_TICKET = null where ECF = :E and DT_EMISSAO = :D "
                              "and CEGID_TICKET = :K and SITUACAO = 'C' and CANCELADO = 'S'"),
               {{"E", terminal}, {"D", emissao}, {"K", ticket}});
}

QStringList TProjecaoCabecalhoCupom::ComandosItem() const { return {SqlGravarColunas}; }

// The sale row must already be written in this transaction, because the coupon key is read from it
// and saved to it.
void TProjecaoCabecalhoCupom::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    if (!u.Ativa()) Recusar(u"Projecao exige a transacao da venda");
    const TChaveLegada chave = LerChaveLegada(u, d.ID);
    if (!chave.VendaExiste) Recusar(u"Venda sem agregado persistido");
    QDateTime emissao;
    if (chave.Definida()) {
        // The updates below locate the coupon by the sale's terminal, so a key from another
        // terminal would point them at the wrong row.
        if (chave.ECF != d.Terminal) Recusar(u"Terminal da chave legada divergente");
        emissao = chave.Emissao;
    } else if (chave.ECF) {
        // A terminal without a valid key is refused instead of being treated as a first
        // projection, which could create a second coupon.
        Recusar(u"Chave legada incompleta");
    } else {
        emissao = CriarCupom(u, d);
    }

    // What the coupon already holds is not written again: an order this
    // coupon already carries stays locked out for the others, and an
    // unchanged header is not rewritten.
    const TVendaProjetada* antes = VendaProjetada(u, d.ID);
    if (!d.Vinculos.Integracao.isEmpty() && !(antes && antes->Dados.Vinculos.Integracao == d.Vinculos.Integracao))
        TravarPedidoIntegrado(u, d.Vinculos.Integracao, d.Terminal, emissao);

    const TColunasCupom colunas = ColunasCupom(d);
    // Without a known earlier projection the columns are written even if the coupon may already
    // hold them.
    if (!antes || ColunasCupom(antes->Dados) != colunas) GravarColunas(u, d, colunas, emissao);

    if (d.Estado != TEstadoVenda::evConcluida) return;
    // Runs on reaching the concluded state, or when the purpose changed since the last projection.
    if (d.Finalidade == TFinalidadeVenda::fvNaoFiscal && !ConcluidaComo(antes, d))
        NumerarNaoFiscal(u, d.Terminal, emissao);
    // Touches only a coupon with no model or model 0. One just numbered above already has model
    // 99, and one with a fiscal document keeps it; matching no row is accepted here.
    if (d.EmissaoRetaguarda && !(ConcluidaComo(antes, d) && antes->Dados.EmissaoRetaguarda))
        u.Executar(QStringLiteral("update TB_CUPOM set DFE_MODELO = 99, DFE_NUMERO = 0, DFE_SERIE = 0, "
                                  "DFE_NUM_SERIE_SAT = null, DFE_CHAVE = null, DFE_XML = null, DFE_PROTOCOLO = null "
                                  "where ECF = :E and DT_EMISSAO = :D and (DFE_MODELO is null or DFE_MODELO = 0)"),
                   {{"E", d.Terminal}, {"D", emissao}});
}

} // namespace Kestro::PDV::Vendas
