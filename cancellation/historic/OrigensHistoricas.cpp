/*
 * Freezes the legacy rows of a historic order as JSON text with a hash, and later proves that text
 * against the order and the rows. In both stores Montar reads the rows under lock and builds the
 * text, Preservar inserts it once and Carregar reads it back, checking hashes and links. The
 * financial text carries the commercial hash, so the commercial origin has to exist first.
 * Repeated runs compare the whole text, so changing a column list, a sort order or a format here
 * makes origins already stored fail their check.
 */
#include "cancellation/historic/OrigensHistoricas.h"

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"
#include "sale/store/TravasComerciais.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TEscritorJson;
using Vendas::TUnidadeTrabalho;
using Vendas::TValorJson;

namespace {

// Used to write moments and, in the commercial Carregar, to compare DT_EMISSAO with the order, so
// both sides must share it. Milliseconds always take three digits: 9.12 seconds ends in "09.120".
const QString FormatoMomento = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

// A legacy row as an object of its columns, in select order.
void EscreverLinha(TEscritorJson& e, const TRegistro& r) {
    e.IniciarObjeto();
    for (int i = 0; i < r.Colunas(); ++i) {
        e.Chave(r.NomeColuna(i));
        const TValor& v = r.Valor(i);
        // The value's type picks the format. Null is written as a JSON null, which keeps an unset
        // column distinct from an empty text.
        switch (v.Tipo()) {
        case TTipoValor::Nulo: e.Nulo(); break;
        case TTipoValor::Moeda: e.Texto(v.ComoMoeda().TextoInvariante()); break;
        case TTipoValor::Decimal: {
            QString t = v.ComoDecimal().Texto();
            // Only zeros after a point are cut, so the column's scale does not alter the text:
            // "1.500" becomes "1.5", "2.000" passes through "2." to "2", and "100", having no
            // point, keeps its zeros.
            if (t.contains(u'.')) {
                while (t.endsWith(u'0'))
                    t.chop(1);
                if (t.endsWith(u'.')) t.chop(1);
            }
            e.Texto(t);
            break;
        }
        case TTipoValor::Data: e.Texto(QDateTime(v.ComoData(), QTime(0, 0)).toString(FormatoMomento)); break;
        // A bare time is given a fixed day so that it has the same shape as a full moment: 08:30
        // becomes "1899-12-30T08:30:00.000". A bare date likewise gets midnight.
        case TTipoValor::Hora: e.Texto(QDateTime(QDate(1899, 12, 30), v.ComoHora()).toString(FormatoMomento)); break;
        case TTipoValor::DataHora: e.Texto(v.ComoDataHora().toString(FormatoMomento)); break;
        default: e.Texto(v.ComoTexto()); break;
        }
    }
    e.FimObjeto();
}

void EscreverLinhas(TEscritorJson& e, const QString& nome, const QList<TRegistro>& linhas) {
    // With no rows the key is still written, with an empty list, so the text states that nothing
    // was found.
    e.Chave(nome);
    e.IniciarLista();
    for (const TRegistro& l : linhas)
        EscreverLinha(e, l);
    e.FimLista();
}

// A money column of the coupon: set and not negative.
Currency ValorComercial(const TRegistro& r, const char* coluna) {
    // An unset amount is refused rather than taken as zero. A real zero passes, as in the change
    // of a sale paid exactly.
    if (r.Nulo(coluna)) Operacao(QStringLiteral("Valor comercial ausente: ") + QString::fromLatin1(coluna));
    const Currency v = r.Moeda(coluna);
    if (v.IsNegative()) Operacao(QStringLiteral("Valor comercial negativo: ") + QString::fromLatin1(coluna));
    return v;
}

} // namespace

// The pointer is copied into FConexao before it is moved into FPedidos. This relies on FConexao
// being declared first, since members are initialised in declaration order; swapped, the null test
// could see an emptied pointer and refuse a good connection.
TOrigensComerciaisHistoricasFireDAC::TOrigensComerciaisHistoricasFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<ILeitorDocumentoHistorico> leitor)
    : FConexao(conexao ? conexao : throw EArgumentNilException(QStringLiteral("Conexao"))),
      FPedidos(std::move(conexao), std::move(leitor)) {}

// Validates while it builds, and serves both the first preservation and every later check, so a
// rule added here also applies to origins already stored. The row locks last until the transaction
// ends, which is why an active one is demanded.
QString TOrigensComerciaisHistoricasFireDAC::Montar(TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& p) {
    if (!u.Ativa()) Operacao(QStringLiteral("Leitura da origem exige bloqueio transacional"));
    const TListaParametros cupom{{"T", p.Origem.Terminal}, {"D", p.Origem.ID}};
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", u"1");
    e.Membro(u"pedido", p.Solicitacao.ID);
    e.Membro(u"pedidoHash", p.Hash);

    const auto c = u.Registro(QStringLiteral("select ECF, DT_EMISSAO, COO, ID_PREVENDA, SITUACAO, CANCELADO, VL_TOTAL, "
                                             "VL_PAGO, VL_TROCO from TB_CUPOM where ") +
                                  CupomDoDocumento + QStringLiteral(" with lock"),
                              cupom);
    // A coupon marked as cancelled after its preservation stops here too, so ConferirFonte then
    // fails with this message before reaching its own comparison.
    if (!c || c->Texto("SITUACAO") != u"F" || c->Texto("CANCELADO") != u"N" || c->Inteiro("COO") <= 0)
        Operacao(QStringLiteral("Origem comercial nao representa venda concluida ativa"));
    if (c->Inteiro("ID_PREVENDA") < 0) Operacao(QStringLiteral("Pre-venda original invalida"));
    const Currency total = ValorComercial(*c, "VL_TOTAL");
    const Currency pago = ValorComercial(*c, "VL_PAGO");
    const Currency troco = ValorComercial(*c, "VL_TROCO");
    // Paid less change must give the total exactly: 120.00 paid with 20.00 change fits a total of
    // 100.00 and no other.
    if (total != pago - troco) Operacao(QStringLiteral("Total e pagamentos originais divergentes"));
    e.Chave(u"cabecalho");
    EscreverLinha(e, *c);

    // The sort order is part of the result: it fixes the sequence in the text and lets the loop
    // below find repeated IDs by looking at the previous one alone.
    const QList<TRegistro> itens = u.Linhas(QStringLiteral("select ID_ITEM, ID_PRODUTO, QUANTIDADE, CANCELADO from "
                                                           "TB_CUPOM_ITEM where ") +
                                                CupomDoDocumento + QStringLiteral(" order by ID_ITEM with lock"),
                                            cupom);
    int anterior = 0, ativos = 0;
    for (const TRegistro& i : itens) {
        const QString cancelado = i.Texto("CANCELADO");
        // IDs must rise strictly from 1: 1, 2, 4 passes despite the gap, while 1, 2, 2 is refused.
        // Cancelled items must meet the same rules, since they enter the text as well.
        if (i.Inteiro("ID_ITEM") <= anterior || i.Inteiro("ID_PRODUTO") < 1 || i.Nulo("QUANTIDADE") ||
            !(i.Moeda("QUANTIDADE") > Currency()) || (cancelado != u"S" && cancelado != u"N"))
            Operacao(QStringLiteral("Item comercial original invalido"));
        anterior = i.Inteiro("ID_ITEM");
        // Adds 1 for an item that is not cancelled and 0 otherwise; a sale needs at least one such
        // item.
        ativos += cancelado == u"N";
    }
    if (ativos == 0) Operacao(QStringLiteral("Venda historica sem itens ativos"));
    EscreverLinhas(e, QStringLiteral("itens"), itens);

    const QList<TRegistro> formas =
        u.Linhas(QStringLiteral("select ID_FINALIZADORA, VL_PAGO, VL_TROCO from "
                                "TB_CUPOM_FINALIZADORA where ") +
                     CupomDoDocumento + QStringLiteral(" order by ID_FINALIZADORA with lock"),
                 cupom);
    // The item loop left its last ID here. Without the reset, payment form 1 after item 5 would be
    // refused as out of order.
    anterior = 0;
    Currency somaPago, somaTroco;
    for (const TRegistro& f : formas) {
        if (f.Inteiro("ID_FINALIZADORA") <= anterior) Operacao(QStringLiteral("Finalizadora original invalida"));
        anterior = f.Inteiro("ID_FINALIZADORA");
        const Currency vPago = ValorComercial(f, "VL_PAGO");
        const Currency vTroco = ValorComercial(f, "VL_TROCO");
        // Tested for each form, because the sums could hide it: forms of 50 paid with 60 change
        // and 70 paid with none still add up to 120 and 60.
        if (vTroco > vPago) Operacao(QStringLiteral("Troco da finalizadora sem cobertura"));
        somaPago += vPago;
        somaTroco += vTroco;
    }
    // The forms must rebuild the header: 70 paid without change plus 50 paid with 20 change gives
    // 120 and 20, matching a total of 100. A coupon without any form is refused, even if its total
    // is zero.
    if (formas.isEmpty() || pago != somaPago || troco != somaTroco || total != somaPago - somaTroco)
        Operacao(QStringLiteral("Finalizadoras divergem dos totais originais"));
    EscreverLinhas(e, QStringLiteral("finalizadoras"), formas);
    e.FimObjeto();
    return e.Resultado();
}

TOrigemComercialHistorica TOrigensComerciaisHistoricasFireDAC::Carregar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, pedido);
}

// Reads through the caller's transaction, which is how Preservar can check its own insert before
// committing it.
TOrigemComercialHistorica TOrigensComerciaisHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& pedido) {
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, pedido);
    const auto r =
        u.Registro(QStringLiteral("select ID_PEDIDO, PEDIDO_HASH, DADOS_ORIGINAIS, DADOS_HASH, PRESERVADA_EM "
                                  "from TB_PDV_CANCEL_HIST_COM where ID_PEDIDO = :P"),
                   {{"P", p.Solicitacao.ID}});
    if (!r) Argumento(QStringLiteral("Origem comercial historica nao preservada"));
    TOrigemComercialHistorica o;
    o.Pedido = r->Texto("ID_PEDIDO");
    o.PedidoHash = r->Texto("PEDIDO_HASH");
    o.Dados = r->Texto("DADOS_ORIGINAIS");
    o.DadosHash = r->Texto("DADOS_HASH");
    o.PreservadaEm = r->DataHora("PRESERVADA_EM");
    // The hash shows that the stored text is unchanged; it says nothing about the legacy rows,
    // which ConferirFonte compares. PRESERVADA_EM is not among the inserted columns, so the
    // database has to fill it.
    if (o.PedidoHash != p.Hash || o.DadosHash != Sha256Hex(o.Dados) || !Preenchida(o.PreservadaEm))
        Operacao(QStringLiteral("Origem comercial historica perdeu integridade"));
    const TValorJson dados = LerObjeto(o.Dados, QStringLiteral("Origem comercial ilegivel"));
    const TValorJson* cabecalho = dados.Membro(u"cabecalho");
    // A matching hash does not show that the text describes this order, so its own members are
    // compared as well. The emission is compared as formatted text, down to the millisecond.
    if (TextoMembro(&dados, u"versao") != u"1" || TextoMembro(&dados, u"pedido") != p.Solicitacao.ID ||
        TextoMembro(&dados, u"pedidoHash") != p.Hash ||
        TextoMembro(cabecalho, u"ECF") != QString::number(p.Origem.Terminal) ||
        TextoMembro(cabecalho, u"DT_EMISSAO") != p.Origem.EmissaoOriginal.toString(FormatoMomento))
        Operacao(QStringLiteral("Origem comercial diverge do pedido historico"));
    return o;
}

TOrigemComercialHistorica TOrigensComerciaisHistoricasFireDAC::ConferirFonte(TUnidadeTrabalho& u,
                                                                             const QString& pedido) {
    if (!u.Ativa()) Operacao(QStringLiteral("Conferencia comercial exige transacao do comando"));
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const TOrigemComercialHistorica o = Carregar(u, p.Solicitacao.ID);
    // The text is rebuilt from the locked rows and compared as a whole, so an added item or a
    // changed amount is enough to refuse it.
    if (Montar(u, p) != o.Dados) Operacao(QStringLiteral("Origem comercial mudou apos preservacao"));
    return o;
}

TOrigemComercialHistorica TOrigensComerciaisHistoricasFireDAC::Preservar(const QString& pedido) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Preservacao comercial exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Instantaneo());
    // This first read serves to learn the terminal, whose lock is taken before the order's own.
    // The order is then read again under lock, and only that second copy feeds the text.
    const TPedidoCancelamentoHistorico carregado = FPedidos.Carregar(u, pedido);
    Vendas::TravarCancelamentosTerminal(u, carregado.Solicitacao.Terminal);
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, carregado.Solicitacao.ID, true);
    const QString dados = Montar(u, p);
    // An existing row is never updated. On a repeated call the insert is skipped and the older
    // text is loaded below.
    if (!u.Registro(QStringLiteral("select ID_PEDIDO from TB_PDV_CANCEL_HIST_COM where ID_PEDIDO = :P with lock"),
                    {{"P", p.Solicitacao.ID}}))
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_HIST_COM (ID_PEDIDO, PEDIDO_HASH, DADOS_ORIGINAIS, "
                                  "DADOS_HASH) values (:P, :PH, :D, :DH)"),
                   {{"P", p.Solicitacao.ID}, {"PH", p.Hash}, {"D", dados}, {"DH", Sha256Hex(dados)}});
    const TOrigemComercialHistorica o = Carregar(u, p.Solicitacao.ID);
    // On a repeated call this is where a changed legacy row shows up, as the fresh text differs
    // from the stored one. The throw comes before the commit, so nothing from this call is
    // confirmed.
    if (o.Dados != dados) Operacao(QStringLiteral("Origem comercial mudou apos preservacao"));
    u.Confirmar();
    return o;
}

// The pointers are copied, not moved, because both inner stores need them. FComercial works on
// this same connection and can therefore join a transaction opened here.
TOrigensFinanceirasHistoricasFireDAC::TOrigensFinanceirasHistoricasFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<ILeitorDocumentoHistorico> leitor)
    : FConexao(conexao ? conexao : throw EArgumentNilException(QStringLiteral("Conexao"))), FPedidos(conexao, leitor),
      FComercial(conexao, leitor) {}

QString TOrigensFinanceirasHistoricasFireDAC::Montar(TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& p,
                                                     const TOrigemComercialHistorica& comercial) {
    if (!u.Ativa()) Operacao(QStringLiteral("Origem financeira exige transacao"));
    const TValorJson dados = LerObjeto(comercial.Dados, QStringLiteral("Origem comercial ilegivel"));
    // The number comes from the preserved commercial text, not from a new read, so both origins
    // speak of the same coupon. The commercial Montar accepted it only if above zero.
    const int coo = TextoMembro(dados.Membro(u"cabecalho"), u"COO").toInt();
    // A count yields one row even when nothing matches, so the result is used directly. The same
    // number may occur on several coupons of a terminal, and the count is stored so that a reader
    // can tell.
    const int correspondencias = u.Registro(QStringLiteral("select count(*) from TB_CUPOM where ECF = :T and COO = :C"),
                                            {{"T", p.Origem.Terminal}, {"C", coo}})
                                     ->Inteiro(0);
    if (correspondencias < 1) Operacao(QStringLiteral("Cupom original sem correspondencia comercial"));
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", u"1");
    e.Membro(u"pedido", p.Solicitacao.ID);
    e.Membro(u"pedidoHash", p.Hash);
    e.Membro(u"comercialHash", comercial.DadosHash);
    e.Membro(u"numero", QString::number(coo));
    e.Membro(u"correspondencias", correspondencias);
    // These rows are bound by terminal and coupon number alone. If two coupons share the number,
    // the cards of both are listed.
    EscreverLinhas(e, QStringLiteral("cartoes"),
                   u.Linhas(QStringLiteral("select NSU_TRANSACAO, TIPO, CONFIRMADA, REDE, ADMINISTRADORA, GERENCIADOR, "
                                           "AUTORIZACAO, CUPOM_VINCULADO, DT_TRANSACAO, VL_PAGO, VL_TEFSAQUE, "
                                           "VL_TEFDESCONTO, VL_TEFTAXASERVICO, NSU_CANCELAMENTO, DT_CANCELAMENTO from "
                                           "TB_CUPOM_CARTAO where ECF = :T and CUPOM_VINCULADO = :C order by "
                                           "NSU_TRANSACAO with lock"),
                            {{"T", p.Origem.Terminal}, {"C", coo}}));
    // These rows are bound by the original emission instead of the number, so a repeated number
    // does not mix them.
    EscreverLinhas(
        e, QStringLiteral("pos"),
        u.Linhas(QStringLiteral("select DTHR_TRANSACAO, TIPO, VL_PAGO, AUTORIZACAO, NSU_TRANSACAO, REDE, "
                                "ADMINISTRADORA from TB_CUPOM_CARTAO_POS where ECF = :T and ID_CUPOM = "
                                "(select DH.EMISSAO_ORIGINAL from TB_PDV_DOCUMENTO_HIST DH where DH.ID = :D) "
                                "order by DTHR_TRANSACAO with lock"),
                 {{"T", p.Origem.Terminal}, {"D", p.Origem.ID}}));
    e.FimObjeto();
    return e.Resultado();
}

TOrigemFinanceiraHistorica TOrigensFinanceirasHistoricasFireDAC::Carregar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, pedido);
}

TOrigemFinanceiraHistorica TOrigensFinanceirasHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& pedido) {
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, pedido);
    // Loading the commercial origin first verifies the whole chain: order hash, commercial hash,
    // then this text. Any refusal there ends this load too.
    const TOrigemComercialHistorica comercial = FComercial.Carregar(u, p.Solicitacao.ID);
    const auto r =
        u.Registro(QStringLiteral("select ID_PEDIDO, PEDIDO_HASH, COMERCIAL_HASH, DADOS_ORIGINAIS, "
                                  "DADOS_HASH, PRESERVADA_EM from TB_PDV_CANCEL_HIST_FIN where ID_PEDIDO = :P"),
                   {{"P", p.Solicitacao.ID}});
    if (!r) Argumento(QStringLiteral("Origem financeira historica nao preservada"));
    TOrigemFinanceiraHistorica o;
    o.Pedido = r->Texto("ID_PEDIDO");
    o.PedidoHash = r->Texto("PEDIDO_HASH");
    o.ComercialHash = r->Texto("COMERCIAL_HASH");
    o.Dados = r->Texto("DADOS_ORIGINAIS");
    o.DadosHash = r->Texto("DADOS_HASH");
    o.PreservadaEm = r->DataHora("PRESERVADA_EM");
    if (o.PedidoHash != p.Hash || o.ComercialHash != comercial.DadosHash || o.DadosHash != Sha256Hex(o.Dados) ||
        !Preenchida(o.PreservadaEm))
        Operacao(QStringLiteral("Origem financeira historica perdeu integridade"));
    const TValorJson dados = LerObjeto(o.Dados, QStringLiteral("Origem financeira ilegivel"));
    const TValorJson* correspondencias = dados.Membro(u"correspondencias");
    int64_t n = 0;
    // The count must be a whole number above zero, the same limit Montar sets before writing it.
    if (!correspondencias || !correspondencias->Inteiro(n) || n <= 0 || TextoMembro(&dados, u"versao") != u"1" ||
        TextoMembro(&dados, u"pedido") != p.Solicitacao.ID || TextoMembro(&dados, u"pedidoHash") != p.Hash ||
        TextoMembro(&dados, u"comercialHash") != comercial.DadosHash)
        Operacao(QStringLiteral("Origem financeira diverge do pedido"));
    const TValorJson* cartoes = dados.Membro(u"cartoes");
    const TValorJson* pos = dados.Membro(u"pos");
    // Counted from the lists themselves: two objects under "cartoes" give 2. A member that is
    // absent or not a list gives 0.
    o.Cartoes = cartoes && cartoes->EhLista() ? int(cartoes->Elementos().size()) : 0;
    o.POS = pos && pos->EhLista() ? int(pos->Elementos().size()) : 0;
    // A count of 1 ties the card rows to this coupon; with 2 or more, some may belong to another
    // coupon with the same number.
    o.CorrespondenciaUnica = n == 1;
    return o;
}

TOrigemFinanceiraHistorica TOrigensFinanceirasHistoricasFireDAC::Preservar(const QString& pedido) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Preservacao financeira exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Instantaneo());
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    // Needs the commercial origin already preserved, and proves it against the legacy rows in this
    // same transaction, so the hash stored below belongs to data that still holds.
    const TOrigemComercialHistorica comercial = FComercial.ConferirFonte(u, p.Solicitacao.ID);
    const QString dados = Montar(u, p, comercial);
    if (!u.Registro(QStringLiteral("select ID_PEDIDO from TB_PDV_CANCEL_HIST_FIN where ID_PEDIDO = :P with lock"),
                    {{"P", p.Solicitacao.ID}}))
        u.Executar(QStringLiteral("insert into TB_PDV_CANCEL_HIST_FIN (ID_PEDIDO, PEDIDO_HASH, COMERCIAL_HASH, "
                                  "DADOS_ORIGINAIS, DADOS_HASH) values (:P, :PH, :CH, :D, :DH)"),
                   {{"P", p.Solicitacao.ID},
                    {"PH", p.Hash},
                    {"CH", comercial.DadosHash},
                    {"D", dados},
                    {"DH", Sha256Hex(dados)}});
    const TOrigemFinanceiraHistorica o = Carregar(u, p.Solicitacao.ID);
    if (o.Dados != dados) Operacao(QStringLiteral("Origem financeira mudou apos preservacao"));
    u.Confirmar();
    return o;
}

// The order is required, since the second step loads what the first one stored. Each step commits
// alone: if the financial one fails, the commercial origin stays, and a repeated call checks it
// again and goes on to the financial one.
void TOrigensFinanceirasHistoricasFireDAC::PrepararOrigens(const QString& pedido) {
    (void)FComercial.Preservar(pedido);
    (void)Preservar(pedido);
}

} // namespace Kestro::PDV::Cancelamento
