/*
 * Keeps the manual returns of a cancelled order as hashed JSON rows and works out how much may
 * still go back for a given payment form and means. Loading a row re-checks its text, its hash,
 * the origins it was computed from and its fiscal evidence, and listing an order goes through that
 * same load. Balances, selection, resolution and new reservations share one snapshot built by
 * Estado, which gathers the origins, the bank reversals and the stored returns and has Calcular
 * subtract them. Reserving and concluding run in a transaction of their own and pass the order
 * through Bloquear before they decide anything from its state.
 */
#include "cancellation/historic/DevolucaoHistorica.h"

#include <algorithm>

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "sale/DataHora.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TEscritorJson;
using Vendas::TUnidadeTrabalho;
using Vendas::TValorJson;

namespace {

// These texts are stored in the JSON under "fase" and compared literally, so changing one would
// make Validar refuse rows already written with the old text.
const QString Solicitada = QStringLiteral("SOLICITADA");
const QString Confirmada = QStringLiteral("CONFIRMADA");
const QString Desistida = QStringLiteral("DESISTIDA");

// Moments travel as the decimal text of a millisecond count, which DeJSON turns back with
// MsParaDataHora. The unset ConcluidaEm of a pending return takes this path too, and Validar
// requires it to come back unfilled.
QString Ms(const QDateTime& t) { return QString::number(Vendas::DataHoraParaMs(t)); }

// The preserved pieces an order's returns are computed from, read once.
struct TEstadoDevolucoes {
    TPedidoCancelamentoHistorico Pedido;
    TOrigemComercialHistorica Comercial;
    // Its card list decides how many bank reversals must exist, and its DadosHash ties both
    // reversals and manual returns to this exact origin.
    TOrigemFinanceiraHistorica Financeiro;
    QList<TConciliacaoTEFHistorica> Bancarios;
    QList<TDevolucaoHistorica> Manuais;
    // Already net of Bancarios and of the returns in Manuais that were not given up.
    TSaldosDevolucaoHistorica Saldos;
};

} // namespace

QString RotuloMeioDevolucaoHistorica(TMeioDevolucaoHistorica meio) {
    switch (meio) {
    case dhDinheiro: return QStringLiteral("Dinheiro");
    case dhPixManual: return QStringLiteral("Pix manual");
    case dhCartaoExterno: return QStringLiteral("Cartao externo");
    }
    // Reached for a value cast from outside the enumerators; the caller then gets an empty label,
    // not an error.
    return {};
}

// Accepts two shapes of record. A pending one must have no conclusion data at all, and a concluded
// one must have an operator, a moment and a text. ParaJSON and DeJSON both call this, so a record
// failing here can be neither written nor read. The hashes are checked by length alone (64
// characters); whether they match the origins is checked in Carregar.
void TDevolucaoHistorica::Validar() const {
    const int meio = static_cast<int>(Meio);
    if (!IdentificadorValido(ID) || Pedido.size() != 36 || FiscalTentativa.size() != 36 || PedidoHash.size() != 64 ||
        ComercialHash.size() != 64 || FinanceiroHash.size() != 64 || FiscalHash.size() != 64 || Finalizadora <= 0 ||
        OperadorPedido <= 0 || !Preenchida(SolicitadaEm) || meio < 0 || meio >= MeiosDevolucaoHistorica)
        Argumento(QStringLiteral("Contexto da devolucao historica incompleto"));
    Vendas::ValidarValorMonetario(Valor);
    // The monetary check lets zero through, so zero is refused here. This is also what stops
    // Solicitar when nothing is left to return: the available amount comes out as zero and
    // ParaJSON throws before the insert.
    if (!(Valor > Currency())) Argumento(QStringLiteral("Contexto da devolucao historica incompleto"));
    if (Fase == Solicitada) {
        // Any leftover of a conclusion is refused while pending, because Concluir and the replay
        // check treat the phase alone as proof that nobody has concluded yet.
        if (OperadorConclusao != 0 || Preenchida(ConcluidaEm) || !Comprovante.isEmpty())
            Argumento(QStringLiteral("Devolucao pendente possui conclusao"));
        return;
    }
    if (Fase != Confirmada && Fase != Desistida) Argumento(QStringLiteral("Fase da devolucao historica invalida"));
    // The minimum length counts trimmed text, so " ok " has two characters and is refused, while
    // the 255 limit counts the text as held. A conclusion at the very moment of the request
    // passes; an earlier one does not.
    if (OperadorConclusao <= 0 || !Preenchida(ConcluidaEm) || ConcluidaEm < SolicitadaEm ||
        Comprovante.trimmed().size() < 3 || Comprovante.size() > 255)
        Argumento(QStringLiteral("Conclusao da devolucao sem comprovacao ou motivo"));
}

// The exact text matters, not just its content. Carregar serialises the parsed record again and
// compares it with the stored column, and ExigirResolvidas hashes this text, so changing a key,
// the order or a number format would make existing rows fail to load.
QString TDevolucaoHistorica::ParaJSON() const {
    Validar();
    TEscritorJson e;
    e.IniciarObjeto();
    // DeJSON refuses any other version, so a changed layout needs a new number here and a reader
    // that still handles the old rows.
    e.Membro(u"versao", u"1");
    e.Membro(u"id", ID);
    e.Membro(u"pedido", Pedido);
    e.Membro(u"pedidoHash", PedidoHash);
    e.Membro(u"comercialHash", ComercialHash);
    e.Membro(u"financeiroHash", FinanceiroHash);
    e.Membro(u"fiscalTentativa", FiscalTentativa);
    e.Membro(u"fiscalHash", FiscalHash);
    e.Chave(u"fiscalTardia");
    e.Logico(FiscalTardia);
    e.Membro(u"fase", Fase);
    e.Membro(u"comprovante", Comprovante);
    // Numbers are written as JSON strings because the reader accepts text members for them;
    // fiscalTardia is the one real boolean.
    e.Membro(u"finalizadora", QString::number(Finalizadora));
    e.Membro(u"meio", QString::number(static_cast<int>(Meio)));
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"operadorPedido", QString::number(OperadorPedido));
    e.Membro(u"operadorConclusao", QString::number(OperadorConclusao));
    e.Membro(u"solicitada", Ms(SolicitadaEm));
    e.Membro(u"concluida", Ms(ConcluidaEm));
    e.FimObjeto();
    return e.Resultado();
}

// Rebuilds a record member by member and refuses a missing member or one of the wrong type, so no
// field silently keeps its default. Problems of form surface as EArgumentException, which Carregar
// turns into an integrity error.
TDevolucaoHistorica TDevolucaoHistorica::DeJSON(const QString& texto) {
    const QString ilegivel = QStringLiteral("Devolucao historica ilegivel");
    TValorJson v;
    // The parser reports bad syntax as a conversion error; it is translated here so that callers
    // see the same refusal as for a missing member.
    try {
        v = TValorJson::Ler(texto);
    } catch (const EConvertError&) {
        Argumento(ilegivel);
    }
    if (!v.EhObjeto()) Argumento(ilegivel);
    const auto texto_ = [&](QStringView nome) {
        const TValorJson* m = v.Membro(nome);
        if (!m || !m->EhTexto()) Argumento(ilegivel);
        return m->Texto();
    };
    // Goes through texto_, so "7" is read as 7 while an unquoted 7 is refused, as is text that
    // does not fit 64 bits.
    const auto inteiro = [&](QStringView nome) {
        bool ok = false;
        const qint64 n = texto_(nome).toLongLong(&ok);
        if (!ok) Argumento(ilegivel);
        return n;
    };
    if (texto_(u"versao") != u"1") Argumento(QStringLiteral("Versao da devolucao desconhecida"));
    TDevolucaoHistorica d;
    d.ID = texto_(u"id");
    d.Pedido = texto_(u"pedido");
    d.PedidoHash = texto_(u"pedidoHash");
    d.ComercialHash = texto_(u"comercialHash");
    d.FinanceiroHash = texto_(u"financeiroHash");
    d.FiscalTentativa = texto_(u"fiscalTentativa");
    d.FiscalHash = texto_(u"fiscalHash");
    const TValorJson* tardia = v.Membro(u"fiscalTardia");
    if (!tardia || !tardia->EhLogico()) Argumento(ilegivel);
    d.FiscalTardia = tardia->Logico();
    d.Fase = texto_(u"fase");
    d.Comprovante = texto_(u"comprovante");
    d.Finalizadora = int(inteiro(u"finalizadora"));
    const qint64 meio = inteiro(u"meio");
    // Checked while still 64 bits wide: 4294967296 narrowed to the enum's int would become 0 and
    // pass for cash.
    if (meio < 0 || meio >= MeiosDevolucaoHistorica) Argumento(QStringLiteral("Meio de devolucao historica invalido"));
    d.Meio = static_cast<TMeioDevolucaoHistorica>(meio);
    const std::optional<Currency> valor = Currency::FromString(texto_(u"valor"));
    if (!valor) Argumento(ilegivel);
    d.Valor = *valor;
    d.OperadorPedido = int(inteiro(u"operadorPedido"));
    d.OperadorConclusao = int(inteiro(u"operadorConclusao"));
    d.SolicitadaEm = Vendas::MsParaDataHora(inteiro(u"solicitada"));
    d.ConcluidaEm = Vendas::MsParaDataHora(inteiro(u"concluida"));
    // Runs last because the rules relate fields to each other, such as the phase to the conclusion
    // data.
    d.Validar();
    return d;
}

// Starts from the original amounts and takes out first the bank reversals, then the manual
// returns. With a total of 100 made of 60 cash and 40 integrated, and forms 1 with 60 and 2 with
// 40, a reversal of 40 on form 2 leaves that form at 0. A cash return of 60 on form 1 then brings
// both form 1 and the cash means to 0. Inconsistent input throws, so a returned object has no
// negative balance.
TSaldosDevolucaoHistorica TSaldosDevolucaoHistorica::Calcular(const TPagamentosHistoricos& original,
                                                              const QList<TFormaConciliacaoHistorica>& formas,
                                                              const QList<TConciliacaoTEFHistorica>& bancarios,
                                                              const QList<TDevolucaoHistorica>& manuais) {
    TSaldosDevolucaoHistorica s;
    s.FFormas = formas;
    for (const Currency v :
         {original.Total, original.Dinheiro, original.PixManual, original.CartaoExterno, original.Integrado})
        Vendas::ValidarValorMonetario(v);
    // The four means must add up to the total exactly; otherwise a limit taken from them could
    // allow more or less than the document paid.
    if (!(original.Total > Currency()) ||
        original.Total != original.Dinheiro + original.PixManual + original.CartaoExterno + original.Integrado)
        Argumento(QStringLiteral("Limites fiscais inconsistentes"));
    // The order must follow TMeioDevolucaoHistorica, whose value is used as the index. Integrado
    // has no slot because it goes back through bank reversals, not by hand.
    s.FMeios = {original.Dinheiro, original.PixManual, original.CartaoExterno};

    Currency liquido;
    QList<int> vistas;
    for (const TFormaConciliacaoHistorica& f : formas) {
        Vendas::ValidarValorMonetario(f.Liquido);
        if (f.ID <= 0) Argumento(QStringLiteral("Finalizadora original invalida"));
        // Retirar and Disponivel stop at the first form with a matching ID, so the amount of a
        // second entry could never be reached.
        if (vistas.contains(f.ID)) Argumento(QStringLiteral("Finalizadora original repetida"));
        vistas.append(f.ID);
        liquido += f.Liquido;
    }
    // The commercial and the fiscal side must describe the same money before either is used as a
    // limit.
    if (liquido != original.Total) Argumento(QStringLiteral("Liquido comercial diverge do documento fiscal"));

    QStringList originais;
    Currency integrado;
    for (const TConciliacaoTEFHistorica& b : bancarios) {
        // The hash of the original transaction is what detects a reversal counted twice, so one
        // without it cannot be accepted.
        if (b.Prova.OriginalHash.isEmpty()) Argumento(QStringLiteral("Estorno bancario sem identidade original"));
        if (originais.contains(b.Prova.OriginalHash)) Argumento(QStringLiteral("Estorno bancario duplicado"));
        originais.append(b.Prova.OriginalHash);
        s.Retirar(b.Finalizadora, b.Prova.Valor);
        integrado += b.Prova.Valor;
    }
    // Partial reconciliation is refused outright: with 40 integrated and one reversal of 25 there
    // are no balances at all, not reduced ones.
    if (integrado != original.Integrado)
        Argumento(QStringLiteral("Pagamentos integrados exigem conciliacao bancaria integral"));

    QStringList reservas;
    for (const TDevolucaoHistorica& m : manuais) {
        m.Validar();
        if (reservas.contains(m.ID)) Argumento(QStringLiteral("Reserva manual duplicada"));
        reservas.append(m.ID);
        // A given-up return hands its amount back to the balance. Pending and confirmed ones both
        // count, so money already reserved is not offered again.
        if (m.Fase == Desistida) continue;
        s.Retirar(m.Finalizadora, m.Valor);
        // Validar has already bounded Meio, so the index is inside the array.
        Currency& meio = s.FMeios[static_cast<size_t>(m.Meio)];
        // Compared before subtracting, because a form may still have room when the means does not:
        // cash may have paid part of several forms.
        if (m.Valor > meio) Argumento(QStringLiteral("Devolucoes excedem o meio fiscal original"));
        meio -= m.Valor;
    }
    return s;
}

// Takes an amount out of one form's net. It throws before changing anything when the amount is
// zero or exceeds what remains, and also when the form is not in the document.
void TSaldosDevolucaoHistorica::Retirar(int finalizadora, Currency valor) {
    Vendas::ValidarValorMonetario(valor);
    for (TFormaConciliacaoHistorica& f : FFormas)
        if (f.ID == finalizadora) {
            if (!(valor > Currency()) || valor > f.Liquido)
                Argumento(QStringLiteral("Devolucoes excedem o liquido da finalizadora original"));
            f.Liquido -= valor;
            return;
        }
    Argumento(QStringLiteral("Finalizadora nao pertence ao documento original"));
}

Currency TSaldosDevolucaoHistorica::Disponivel(int finalizadora, TMeioDevolucaoHistorica meio) const {
    const int m = static_cast<int>(meio);
    if (m < 0 || m >= MeiosDevolucaoHistorica) Argumento(QStringLiteral("Meio manual invalido"));
    for (const TFormaConciliacaoHistorica& f : FFormas)
        if (f.ID == finalizadora) return std::min(f.Liquido, FMeios[static_cast<size_t>(m)]);
    // No value is returned after the loop, so this relies on Argumento throwing.
    Argumento(QStringLiteral("Finalizadora original nao encontrada"));
}

// The first initialiser throws before any store is built. The event reader is copied into FBancos
// and FEnvios and moved into FEvento afterwards; members initialise in declaration order, so
// declaring FEvento ahead of those two would hand them an empty pointer.
TDevolucoesHistoricasFireDAC::TDevolucoesHistoricasFireDAC(std::shared_ptr<TConexao> conexao,
                                                           std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                                           std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                                           std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                                           std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento,
                                                           std::shared_ptr<ILeitorPagamentosHistoricos> pagamentos)
    : FConexao(conexao && evento && pagamentos
                   ? conexao
                   : throw EArgumentNilException(QStringLiteral("Conexao ou leitores ausentes"))),
      FPedidos(conexao, documento), FFinanceiro(conexao, documento),
      FBancos(conexao, documento, consulta, meta, evento), FEnvios(conexao, documento, consulta, meta, evento),
      FEvento(std::move(evento)), FPagamentos(std::move(pagamentos)) {}

TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

// Works inside the caller's unit, so Concluir can read the row again after Bloquear within the
// same transaction. The checks go from the row itself outwards: parse, columns and hash, then
// origins, then fiscal evidence.
TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& id) {
    // Stored in upper case, as the reservation took it.
    const auto l = u.Registro(
        QStringLiteral("select ID, ID_PEDIDO, DADOS, REGISTRO_HASH from TB_PDV_HIST_DEV_MANUAL where ID = :I"),
        {{"I", id.trimmed().toUpper()}});
    if (!l) Argumento(QStringLiteral("Devolucao historica nao encontrada"));
    const QString integridade = QStringLiteral("Registro da devolucao historica perdeu integridade");
    const QString dados = l->Texto("DADOS");
    TDevolucaoHistorica r;
    // The caller's ID was good and the stored row is at fault, so argument and money errors from
    // parsing become an operation error here.
    try {
        r = TDevolucaoHistorica::DeJSON(dados);
    } catch (const EArgumentException&) {
        Operacao(integridade);
    } catch (const Vendas::EValorVenda&) {
        Operacao(integridade);
    }
    // Comparing the re-serialised text catches what parsing alone forgives: a finalizadora stored
    // as "007" reads as 7, is written as "7" and no longer matches. The columns are compared as
    // well, since the hash covers DADOS and not them.
    if (r.ID != l->Texto("ID") || r.Pedido != l->Texto("ID_PEDIDO") || r.ParaJSON() != dados ||
        Sha256Hex(dados) != l->Texto("REGISTRO_HASH"))
        Operacao(integridade);
    const TPedidoCancelamentoHistorico pedido = FPedidos.Carregar(u, r.Pedido);
    const TOrigemFinanceiraHistorica financeiro = FFinanceiro.Carregar(u, r.Pedido);
    // The return was calculated from these origins; if one has a different hash now, its amount
    // can no longer be justified and the row is refused.
    if (pedido.Hash != r.PedidoHash || financeiro.ComercialHash != r.ComercialHash ||
        financeiro.DadosHash != r.FinanceiroHash)
        Operacao(QStringLiteral("Origens da devolucao historica divergentes"));
    ConferirProvaFiscalHistorica(FEnvios, *FEvento, r.Pedido, r.FiscalTentativa, r.FiscalHash, r.FiscalTardia,
                                 QStringLiteral("Evidencia fiscal da devolucao divergente"),
                                 QStringLiteral("Devolucao sem cancelamento fiscal comprovado"));
    return r;
}

// The order by ID keeps the sequence stable, which ExigirResolvidas needs for a repeatable hash.
// One row that fails its checks fails the whole list, so a balance is not built on part of the
// returns. An order without returns gives an empty list.
QList<TDevolucaoHistorica> TDevolucoesHistoricasFireDAC::Listar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    QList<TDevolucaoHistorica> lista;
    for (const TRegistro& l : u.Linhas(
             QStringLiteral("select ID from TB_PDV_HIST_DEV_MANUAL where ID_PEDIDO = :P order by ID"), {{"P", pedido}}))
        lista.append(Carregar(u, l.Texto(0)));
    return lista;
}

namespace {

// Collects everything the balances need and refuses while a card transaction is unreconciled. The
// returns are listed through a callback because this is a free function and the listing belongs to
// the store.
TEstadoDevolucoes Estado(TCancelamentosHistoricosFireDAC& pedidos, TOrigensFinanceirasHistoricasFireDAC& financeiro,
                         TConciliacoesTEFHistoricasFireDAC& bancos, ILeitorPagamentosHistoricos& pagamentos,
                         const std::function<QList<TDevolucaoHistorica>(const QString&)>& listar, TConexao& conexao,
                         const QString& id) {
    TEstadoDevolucoes e;
    {
        // This unit ends with the block, before the listings below; Listar opens a read unit of
        // its own on the same connection.
        TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
        e.Pedido = pedidos.Carregar(u, id);
        e.Financeiro = financeiro.Carregar(u, e.Pedido.Solicitacao.ID);
        e.Comercial = financeiro.Comercial().Carregar(u, e.Pedido.Solicitacao.ID);
    }
    const QString& p = e.Pedido.Solicitacao.ID;
    e.Bancarios = bancos.Listar(p);
    const TValorJson dados = LerObjeto(e.Financeiro.Dados, QStringLiteral("Evidencia financeira ilegivel"));
    const TValorJson* cartoes = dados.Membro(u"cartoes");
    // A missing or non-list "cartoes" counts as no cards; any reversal found is then refused by
    // the size comparison after the loop.
    const int quantos = cartoes && cartoes->EhLista() ? int(cartoes->Elementos().size()) : 0;
    for (int i = 0; i < quantos; ++i) {
        // Tested inside the loop, so an ambiguous origin blocks an order that has cards and not
        // one without them.
        if (!e.Financeiro.CorrespondenciaUnica) Operacao(QStringLiteral("Origem TEF ambigua exige analise"));
        const QString nsu = TextoMembro(&cartoes->Elementos()[size_t(i)], u"NSU_TRANSACAO");
        // Each card needs exactly one reversal with its NSU and the hash of this same financial
        // origin. Zero means it is still open, and two would leave it unclear which one settles
        // it.
        int iguais = 0;
        for (const TConciliacaoTEFHistorica& b : std::as_const(e.Bancarios))
            iguais += b.Prova.NSUOriginal == nsu && b.Prova.FinanceiroHash == e.Financeiro.DadosHash;
        if (iguais != 1) Operacao(QStringLiteral("Concilie todos os estornos TEF antes da devolucao manual"));
    }
    // The loop looks from cards to reversals, so it misses a reversal that belongs to no card: two
    // cards, both matched, and a third reversal give 3 against 2 and stop here.
    if (e.Bancarios.size() != quantos) Operacao(QStringLiteral("Conciliacoes divergem da origem financeira"));
    const TPagamentosHistoricos original = pagamentos.Ler(e.Pedido.Origem.XML, e.Pedido.Origem.Chave);
    e.Manuais = listar(p);
    e.Saldos = TSaldosDevolucaoHistorica::Calcular(original, FormasHistoricas(e.Comercial), e.Bancarios, e.Manuais);
    return e;
}

} // namespace

TSaldosDevolucaoHistorica TDevolucoesHistoricasFireDAC::Saldos(const QString& pedido) {
    return Estado(
               FPedidos, FFinanceiro, FBancos, *FPagamentos, [this](const QString& p) { return Listar(p); }, *FConexao,
               pedido)
        .Saldos;
}

// The options are alternatives, not amounts to add up. With 50 left in cash and forms 1 and 2
// holding 30 and 40, cash is offered as 30 and as 40; once the 30 is reserved, form 2 drops to 20.
// The list must therefore be read again after a reservation.
TSelecaoDevolucaoHistorica TDevolucoesHistoricasFireDAC::Selecao(const QString& pedido) {
    const TEstadoDevolucoes e = Estado(
        FPedidos, FFinanceiro, FBancos, *FPagamentos, [this](const QString& p) { return Listar(p); }, *FConexao,
        pedido);
    TSelecaoDevolucaoHistorica s;
    s.Registros = e.Manuais;
    for (const TFormaConciliacaoHistorica& f : FormasHistoricas(e.Comercial))
        for (int m = 0; m < MeiosDevolucaoHistorica; ++m) {
            const auto meio = static_cast<TMeioDevolucaoHistorica>(m);
            const Currency disponivel = e.Saldos.Disponivel(f.ID, meio);
            // Combinations with nothing left are omitted, since a reservation for them would be
            // refused.
            if (disponivel > Currency()) s.Opcoes.append({f.ID, meio, disponivel});
        }
    return s;
}

// Hashes the bank reversals and manual returns in list order while adding up what they cover. For
// a total of 100, a reversal of 40 and a confirmed return of 60 pass; had the 60 been given up, 40
// against 100 would throw.
QString TDevolucoesHistoricasFireDAC::ExigirResolvidas(const QString& pedido) {
    const TEstadoDevolucoes e = Estado(
        FPedidos, FFinanceiro, FBancos, *FPagamentos, [this](const QString& p) { return Listar(p); }, *FConexao,
        pedido);
    const TValorJson dados = LerObjeto(e.Comercial.Dados, QStringLiteral("Origem comercial ilegivel"));
    const Currency total = Currency::Parse(TextoMembro(dados.Membro(u"cabecalho"), u"VL_TOTAL"));
    TEscritorJson j;
    j.IniciarObjeto();
    j.Chave(u"bancarios");
    j.IniciarLista();
    Currency coberto;
    for (const TConciliacaoTEFHistorica& b : e.Bancarios) {
        j.Texto(b.Hash);
        coberto += b.Prova.Valor;
    }
    j.FimLista();
    j.Chave(u"manuais");
    j.IniciarLista();
    for (const TDevolucaoHistorica& m : e.Manuais) {
        if (m.Fase == Solicitada)
            Operacao(QStringLiteral("Confirme ou desista das devolucoes pendentes antes de concluir"));
        // Given-up returns enter the hash too, though they cover nothing, so the result fixes the
        // full history of the order and changes if another attempt is recorded.
        j.Texto(m.ParaJSON());
        if (m.Fase == Confirmada) coberto += m.Valor;
    }
    j.FimLista();
    j.FimObjeto();
    if (coberto != total) Operacao(QStringLiteral("Devolucoes ainda nao cobrem o liquido integral da venda"));
    return Sha256Hex(j.Resultado());
}

// Repeating the call with the same ID is harmless: the stored return comes back, even if concluded
// since, provided order, form and means agree. The operator is not compared. A new ID reserves the
// full available amount, computed here and not supplied by the caller.
TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Solicitar(const QString& idBruto, const QString& pedido,
                                                            int finalizadora, TMeioDevolucaoHistorica meio,
                                                            int operador) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Devolucao exige transacao propria"));
    if (idBruto.trimmed().size() != 36 || operador < 1)
        Argumento(QStringLiteral("Identidade ou operador da devolucao invalido"));
    const QString id = IdentidadeCanonica(idBruto, QStringLiteral("Identidade GUID invalida"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // Comes before the lookup and the balances, which must not be read ahead of it: two requests
    // for one order could otherwise both count the same amount as free.
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, false);
    const QString& idPedido = p.Solicitacao.ID;
    if (u.Registro(QStringLiteral("select ID from TB_PDV_HIST_DEV_MANUAL where ID = :I"), {{"I", id}})) {
        const TDevolucaoHistorica r = Carregar(u, id);
        if (r.Pedido != idPedido || r.Finalizadora != finalizadora || r.Meio != meio)
            Operacao(QStringLiteral("Identidade da devolucao ja utilizada em outro contexto"));
        u.Confirmar();
        return r;
    }
    // The attempt, hash and late flag are copied into the record below, and later loads check the
    // fiscal evidence against them.
    const TConfirmacaoCancelamentoNFCe confirmacao = FEnvios.ObterConfirmacao(idPedido);
    const TEstadoDevolucoes e = Estado(
        FPedidos, FFinanceiro, FBancos, *FPagamentos, [this](const QString& x) { return Listar(x); }, *FConexao,
        idPedido);
    // A second reservation for the same pair would have to wait for the first to be confirmed or
    // given up, so it is refused under a different ID.
    for (const TDevolucaoHistorica& m : e.Manuais)
        if (m.Fase == Solicitada && m.Finalizadora == finalizadora && m.Meio == meio)
            Operacao(QStringLiteral("Ja existe devolucao pendente para este meio e finalizadora"));
    TDevolucaoHistorica r;
    r.ID = id;
    r.Pedido = idPedido;
    r.PedidoHash = p.Hash;
    r.ComercialHash = e.Comercial.DadosHash;
    r.FinanceiroHash = e.Financeiro.DadosHash;
    r.FiscalTentativa = confirmacao.IDTentativa;
    r.FiscalHash = confirmacao.XMLHash;
    r.FiscalTardia = confirmacao.RespostaTardia;
    r.Finalizadora = finalizadora;
    r.Meio = meio;
    r.OperadorPedido = operador;
    r.Valor = e.Saldos.Disponivel(finalizadora, meio);
    r.Fase = Solicitada;
    r.SolicitadaEm = MomentoRegistro();
    // Serialising validates the record, so nothing invalid reaches the insert; the hash is taken
    // from this same text.
    const QString dados = r.ParaJSON();
    if (u.Executar(QStringLiteral("insert into TB_PDV_HIST_DEV_MANUAL (ID, ID_PEDIDO, DADOS, REGISTRO_HASH) values "
                                  "(:I, :P, :D, :H)"),
                   {{"I", id}, {"P", idPedido}, {"D", dados}, {"H", Sha256Hex(dados)}}) != 1)
        Operacao(QStringLiteral("Devolucao nao foi gravada"));
    u.Confirmar();
    return r;
}

// A confirmed return keeps its amount out of the balance for good and counts towards the total in
// ExigirResolvidas.
TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Confirmar(const QString& id, const QString& comprovante,
                                                            int operador) {
    return Concluir(id, comprovante, operador, Confirmada);
}

// The row stays as a record, but Calcular skips it, so the amount can be reserved again. That
// takes a new ID, because the old one would replay the given-up return.
TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Desistir(const QString& id, const QString& motivo, int operador) {
    return Concluir(id, motivo, operador, Desistida);
}

// Moves a pending return to its final phase. Before the change it calls Saldos and
// ObterConfirmacao and discards their results: they are there for their refusals, so nothing is
// concluded while the balances do not close or the fiscal confirmation cannot be obtained.
TDevolucaoHistorica TDevolucoesHistoricasFireDAC::Concluir(const QString& id, const QString& texto, int operador,
                                                           const QString& fase) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Conclusao exige transacao propria"));
    if (operador <= 0) Argumento(QStringLiteral("Operador invalido"));
    // This first load merely finds out which order to pass to Bloquear. The phase is judged on the
    // second load, made after it, because another conclusion may have come in between.
    const QString pedido = Carregar(id).Pedido;
    TUnidadeTrabalho u(*FConexao, nullptr);
    (void)FPedidos.Bloquear(u, pedido, false);
    TDevolucaoHistorica r = Carregar(u, id);
    // Repeating the same conclusion with the same trimmed text returns the stored record with its
    // original operator and moment. A different phase or text is refused, so a conclusion is not
    // overwritten.
    if (r.Fase != Solicitada) {
        if (r.Fase != fase || r.Comprovante != texto.trimmed())
            Operacao(QStringLiteral("Devolucao ja possui outra conclusao"));
        u.Confirmar();
        return r;
    }
    (void)Saldos(pedido);
    (void)FEnvios.ObterConfirmacao(pedido);
    r.Fase = fase;
    r.Comprovante = texto.trimmed();
    r.OperadorConclusao = operador;
    r.ConcluidaEm = MomentoRegistro();
    // A proof or reason that is too short is refused here, by the validation inside ParaJSON,
    // before the row is touched.
    const QString dados = r.ParaJSON();
    if (u.Executar(QStringLiteral("update TB_PDV_HIST_DEV_MANUAL set DADOS = :D, REGISTRO_HASH = :H where ID = :I and "
                                  "ID_PEDIDO = :P"),
                   {{"D", dados}, {"H", Sha256Hex(dados)}, {"I", r.ID}, {"P", r.Pedido}}) != 1)
        Operacao(QStringLiteral("Devolucao nao foi gravada"));
    u.Confirmar();
    return r;
}

} // namespace Kestro::PDV::Cancelamento
