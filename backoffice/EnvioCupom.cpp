/*
 * Sends one local coupon to the back office inside a single remote transaction and marks it as
 * sent locally only after that transaction commits. EnviarCupomFiscal copies the row into a
 * TEstado, which the later steps read and update. It reserves the sale's revision, has
 * GravarRevisao write the header and its dependent rows, and lets ConfirmarRevisao compare the
 * receipts and commit. If the local mark fails after the remote commit, a later send can learn
 * from the reservation that nothing remains to be applied and go straight to the confirmation.
 * Remote statements run in FTx, local reads share FLeitura, and any exception rolls back whichever
 * of the two is still active.
 */
#include "backoffice/EnvioCupom.h"

#include "backoffice/StatusRetaguarda.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Conexao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "sale/origens/TextoFixo.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

using namespace Kestro::BancoDados;
using Infraestrutura::EDatabaseError;

namespace {

// Every statement below filters one coupon by its terminal and its exact
// emission time, bound as parameters: two coupons of one second keep their
// own rows.
const QString SqlItens = QStringLiteral(
    "select ID_ITEM, ID_PRODUTO, ALIQUOTA_TIPO, ALIQUOTA_VALOR, QUANTIDADE, VL_UNITARIO, VL_TOTAL, VL_BASEICMS, "
    "VL_ACRESCIMO, VL_DESCONTO, CANCELADO, CFOP, ICMS_ORIGEM, ICMS_CST, ICMS_PBC, ICMS_VBC, ICMS_VALIQ, "
    "ICMS_VIMPOSTO, PIS_CST, PIS_PBC, PIS_VBC, PIS_VALIQ, PIS_VIMPOSTO, COFINS_CST, COFINS_PBC, COFINS_VBC, "
    "COFINS_VALIQ, COFINS_VIMPOSTO from VW_CUPOM_ITEM where ECF = :ECF and DT_EMISSAO = :EMISSAO");
// Tells ResolverCupomRetaguarda whether the terminal has items at all, so that a back-office
// coupon without items is refused only when it ought to have some.
const QString SqlContaItens =
    QStringLiteral("select count(*) from VW_CUPOM_ITEM where ECF = :ECF and DT_EMISSAO = :EMISSAO");
// The left join keeps a grid row even when the item view has no matching line; an inner join would
// silently drop its quantity from the send.
const QString SqlGrades = QStringLiteral(
    "select g.ID_ITEM, g.ID_PRODUTO, g.ID_GRADE, g.QUANTIDADE, i.CANCELADO from TB_CUPOM_ITEM_GRADE g "
    "left join VW_CUPOM_ITEM i on i.ECF = g.ECF and i.DT_EMISSAO = g.DT_EMISSAO and i.ID_ITEM = g.ID_ITEM "
    "where g.ECF = :ECF and g.DT_EMISSAO = :EMISSAO");
const QString SqlFinalizadoras = QStringLiteral("select ID_FINALIZADORA, VL_LIQUIDO, VL_TROCO from "
                                                "VW_CUPOM_FINALIZADORA where ECF = :ECF and DT_EMISSAO = :EMISSAO");
const QString SqlContaFinalizadoras =
    QStringLiteral("select count(*) from VW_CUPOM_FINALIZADORA where ECF = :ECF and DT_EMISSAO = :EMISSAO");
const QString SqlParcelas =
    QStringLiteral("select DT_VENCIMENTO, VL_PARCELA from VW_CUPOM_PARCELA where ECF = :ECF and DT_EMISSAO = :EMISSAO");
// Totals per payment type, with nulls counted as zero, for comparison with the remote sums in
// ConferirRecebimentosCupom. It reads the table, while the rows sent come from the view, so the
// check does not merely repeat the query used for sending.
const QString SqlRecebimentosLocais = QStringLiteral(
    "select ID_FINALIZADORA, sum(coalesce(VL_LIQUIDO, 0)) as LIQUIDO, sum(coalesce(VL_TROCO, 0)) as TROCO "
    "from TB_CUPOM_FINALIZADORA where ECF = :ECF and DT_EMISSAO = :EMISSAO group by ID_FINALIZADORA");
// The approval time falls back to the conclusion of the sale and then to the creation of the
// payment. Payments in other states are left out, so they reach neither the card table nor the
// financial projection.
const QString SqlPagamentos = QStringLiteral(
    "select p.ID, p.VALOR, p.ESTADO, coalesce(p.APROVADO_EM, v.CONCLUIDA_EM, p.CRIADO_EM) as APROVADO_EM, "
    "p.DADOS_RECUPERACAO from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA "
    "where v.LEGADO_ECF = :ECF and v.LEGADO_EMISSAO = :EMISSAO and p.ESTADO in ('APROVADO', 'CANCELADO')");

// Run once at the start of a send and, for a sale not yet bound to a coupon, once more after
// RegistrarOrigemVenda inserts the binding.
const QString SqlReserva =
    QStringLiteral("select ID_CUPOM, APLICAR from PR_PDV_RESERVA_REVISAO(:INSTALACAO, :VENDA, :REVISAO)");

// Adds the time of its scope to one of the sums, when they are kept.
class TCronometro {
public:
    // With a null `tempos` there is no sum to add to, so the clock is not read here or in the
    // destructor. Two live timers on the same sum would count the shared time twice, which is why
    // callers open one just around the database call.
    TCronometro(TTemposEnvio* tempos, std::chrono::nanoseconds TTemposEnvio::*soma)
        : FSoma(tempos ? &(tempos->*soma) : nullptr),
          FInicio(FSoma ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}) {}
    ~TCronometro() {
        if (FSoma) *FSoma += std::chrono::steady_clock::now() - FInicio;
    }
    // A copy would add the same interval a second time when it is destroyed.
    TCronometro(const TCronometro&) = delete;
    TCronometro& operator=(const TCronometro&) = delete;

private:
    // Must stay declared before FInicio, because members are initialised in declaration order and
    // FInicio's initialiser tests this pointer.
    std::chrono::nanoseconds* FSoma;
    std::chrono::steady_clock::time_point FInicio;
};

// A refused business rule is raised as a database error, so it takes the same path as a failed
// statement: out through EnviarCupomFiscal, which rolls back and rethrows.
[[noreturn]] void RecusarBanco(const QString& texto) { throw EDatabaseError(texto); }

QString Emissao(const QDateTime& emissao) { return Fiscal::DataHoraParaSQL(emissao); }

// Ids of zero or below become an empty value instead of being sent as a reference: an ID_CLIENTE
// of 0 is bound empty, 15 is bound as 15.
TValor PositivoOuNulo(const TRegistro& r, const char* coluna) {
    return r.Nulo(coluna) || r.Inteiro(coluna) < 1 ? TValor() : TValor(r.Inteiro(coluna));
}

// Keeps a null distinct from zero, so an absent tax value does not reach the back office as 0.
TValor RealOuNulo(const TRegistro& r, const char* coluna) { return r.Nulo(coluna) ? TValor() : TValor(r.Real(coluna)); }

// Reads the first column of the first row, and gives 0 when there is no row.
int Contar(TLinhas r) { return r.Proximo() ? r.Inteiro(0) : 0; }

// The width is a minimum, not a limit: 57 with width 6 gives 000057, while 1234567 with width 6
// stays 1234567.
QString Zeros(qint64 valor, int largura) { return QStringLiteral("%1").arg(valor, largura, 10, QChar(u'0')); }

// Runs `passo`, raising any failure again as `Tipo` with the prefix.
template <typename Tipo, typename F>
void ComPrefixo(const QString& prefixo, F&& passo) {
    // Nested calls stack their prefixes, outermost first: a failed grid insert reads "Itens da
    // Grade: Lançamento: " and then the cause. The original exception type is replaced by `Tipo`,
    // and anything not derived from std::exception passes through unchanged.
    try {
        passo();
    } catch (const std::exception& e) {
        throw Tipo(prefixo + MensagemExcecao(e));
    }
}

} // namespace

// Working state of one send, created in EnviarCupomFiscal and passed by reference. Several flags
// change on the way, so the order of the steps decides what each of them sees.
struct TEnvioCupons::TEstado {
    QString Venda;
    int64_t Revisao = 0;
    // Zero while no back-office coupon is known. It is then filled by the reservation, by the
    // search for a historic coupon or from the generator.
    int64_t IdCupom = 0;
    // True when the reservation answered APLICAR = 1, meaning that this revision still has to be
    // written.
    bool AplicarRevisao = false;
    // True when the coupon already existed in the back office. Items, grids, payments and
    // instalments are then not inserted again; what remains is the header update, a possible
    // cancellation and the repeatable upserts.
    bool AlteracaoCupom = false;
    // What the back office held before this send. It has to be read before the header is written,
    // since that write replaces CUF_CANCELADO.
    bool JaCancelado = false;
    // True only for the send that turns the coupon into a cancelled one, so that stock is returned
    // and instalments are removed on that transition and not on every later revision.
    bool AplicarCancelamento = false;
    bool PossuiXML = false;
    int DfeModelo = 0;
    int Ecf = 0;
    int Coo = 0;
    QDateTime Emissao;
    bool Cancelado = false;
    // Trimmed key. When it is empty, the searches and checks by key are skipped and no key is
    // registered.
    QString Chave;
};

// Reads the defaults for the instalments sent to TBCONTAR. Without an INTEGRACAO user row the
// structure keeps its initial values, and the checks at the end still replace an unusable one.
TParametrosFinanceirosCupom LerParametrosFinanceiros(TConexao& remoto) {
    TParametrosFinanceirosCupom f;
    TTransacao tx = remoto.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto usuario = tx.ConsultarRegistro(
        QStringLiteral("select first 1 USU_IDNATLANCAMENTO, USU_TPJURO, USU_TPTAXAJURO, USU_VLRJURO, USU_TPDESCONTO, "
                       "USU_VLRDESCONTO from TBUSUARIO where USU_APELIDO = 'INTEGRACAO'"));
    tx.Confirmar();
    if (usuario) {
        // Columns are read by position, so these indexes must follow the order of the select list
        // above.
        f.IDNatureza = usuario->Nulo(0) ? 1 : usuario->Inteiro(0);
        f.JuroTipo = usuario->Nulo(1) ? QStringLiteral("P") : usuario->Texto(1);
        f.JuroTipoTaxa = usuario->Nulo(2) ? QStringLiteral("D") : usuario->Texto(2);
        f.JuroValor = usuario->Moeda(3);
        f.DescontoTipo = usuario->Nulo(4) ? QStringLiteral("P") : usuario->Texto(4);
        f.DescontoValor = usuario->Moeda(5);
    }
    // Runs after the null handling because a stored value can be present and still unusable: a
    // nature of 0 becomes 1, and a type holding just spaces becomes its default letter.
    if (f.IDNatureza <= 0) f.IDNatureza = 1;
    if (f.JuroTipo.trimmed().isEmpty()) f.JuroTipo = QStringLiteral("P");
    if (f.JuroTipoTaxa.trimmed().isEmpty()) f.JuroTipoTaxa = QStringLiteral("D");
    if (f.DescontoTipo.trimmed().isEmpty()) f.DescontoTipo = QStringLiteral("P");
    return f;
}

// Exactly "T" is replaced by the formatted rate. Any other type longer than one character keeps
// its first letter, so "F1" gives "F", and a single letter or an empty text is returned as it
// came.
QString SituacaoTributariaItem(const QString& tipo, Currency valor) {
    if (tipo == QLatin1StringView("T")) return Vendas::FormatarValorFixo(4, 2, u'0', valor);
    if (tipo.size() > 1) return tipo.left(1);
    return tipo;
}

// False in one case alone: a cancelled item of a model 65 coupon that has its XML. Without the
// XML, or with another model, a cancelled item is still taken out of stock and then returned,
// which leaves two movements that balance.
bool MovimentaEstoque(bool possuiXML, int dfeModelo, bool itemCancelado) {
    return !(possuiXML && dfeModelo == 65 && itemCancelado);
}

// The view supplies the coupon data and the joined table adds the revision and cancellation
// columns, which EnviarCupomFiscal and EnviarCancelamentoCupom read by name. Oldest coupons come
// first, with ECF settling equal times.
QString SqlCuponsPendentes() {
    return QStringLiteral("select v.*, c.ID_VENDA_RETAGUARDA, c.REVISAO_RETAGUARDA, c.DFE_CANC_CSTAT, "
                          "c.DFE_CANC_XMOTIVO, c.DFE_CANC_NPROT, c.DFE_CANC_DHREGEVENTO, c.DFE_CANC_XML "
                          "from VW_CUPOM v join TB_CUPOM c on c.ECF = v.ECF and c.DT_EMISSAO = v.DT_EMISSAO where ") +
           CondicaoCupomPendente() + QStringLiteral(" order by c.DT_EMISSAO, c.ECF");
}

TEnvioCupons::TEnvioCupons(TConexao& local, TConexao& remoto, QString instalacao,
                           TParametrosFinanceirosCupom financeiro)
    : FLocal(local), FRemoto(remoto), FInstalacao(std::move(instalacao)), FFinanceiro(std::move(financeiro)) {}

TEnvioCupons::~TEnvioCupons() = default;

// Keeps one command per SQL text, so a statement repeated for each item is built once. As the
// command is shared, each caller binds every parameter again before running it, including those
// that should be null.
TComando& TEnvioCupons::Remoto(const QString& sql) {
    auto it = FRemotos.find(sql);
    // The lookup comes before emplace so that no TComando is constructed for a text that is
    // already stored.
    if (it == FRemotos.end()) it = FRemotos.emplace(sql, TComando(FRemoto, sql)).first;
    return it->second;
}

TComando& TEnvioCupons::Local(const QString& sql) {
    auto it = FLocais.find(sql);
    if (it == FLocais.end()) it = FLocais.emplace(sql, TComando(FLocal, sql)).first;
    return it->second;
}

namespace {
void Definir(TComando& c, TListaParametros parametros) {
    for (const auto& [nome, valor] : parametros)
        c.Definir(nome, valor);
}
} // namespace

int64_t TEnvioCupons::ExecutarRemoto(const QString& sql, TListaParametros parametros) {
    TComando& c = Remoto(sql);
    Definir(c, parametros);
    // Started after the binding, so the sum holds execution time and not the preparation of the
    // parameters.
    TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
    return c.Executar(FTx);
}

// Copies all rows into memory before returning. The command belongs to the cache and may be run
// again with the same SQL, so callers get rows that do not depend on an open cursor.
TLinhas TEnvioCupons::Ler(TComando& comando) {
    TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
    std::vector<TRegistro> linhas;
    TResultado r = comando.Abrir(FTx);
    while (r.Proximo())
        linhas.emplace_back(r);
    return TLinhas(std::move(linhas));
}

TLinhas TEnvioCupons::ConsultarRemoto(const QString& sql, TListaParametros parametros) {
    TComando& c = Remoto(sql);
    Definir(c, parametros);
    return Ler(c);
}

// Opened on the first local read and reused until ConfirmarRevisao or Desfazer ends it, so items,
// grids, payments and instalments of one coupon are read in the same transaction.
TTransacao& TEnvioCupons::Leitura() {
    if (!FLeitura.Ativa()) FLeitura = FLocal.IniciarTransacao(TOpcoesTransacao::Leitura());
    return FLeitura;
}

// Returns the rows as a vector for callers that need the size or several passes; ConsultarLocal
// wraps the same result for cursor-style reading.
std::vector<TRegistro> TEnvioCupons::LerLocal(const QString& sql, TListaParametros parametros) {
    TCronometro cronometro(Tempos, &TTemposEnvio::Local);
    TComando& c = Local(sql);
    Definir(c, parametros);
    std::vector<TRegistro> linhas;
    TResultado r = c.Abrir(Leitura());
    while (r.Proximo())
        linhas.emplace_back(r);
    return linhas;
}

TLinhas TEnvioCupons::ConsultarLocal(const QString& sql, TListaParametros parametros) {
    return TLinhas(LerLocal(sql, parametros));
}

// Each transaction is tested first because a failure can come before either has started, or after
// the remote one was committed. In the latter case the back office keeps the revision and only the
// local mark is missing.
void TEnvioCupons::Desfazer() {
    if (FTx.Ativa()) FTx.Desfazer();
    if (FLeitura.Ativa()) FLeitura.Desfazer();
}

void TEnvioCupons::EnviarCupomFiscal(const TRegistro& cupom) {
    TEstado e;
    e.Venda = cupom.Texto("ID_VENDA_RETAGUARDA");
    e.Revisao = cupom.Inteiro64("REVISAO_RETAGUARDA");
    e.Ecf = cupom.Inteiro("ECF");
    e.Coo = cupom.Inteiro("COO");
    e.Emissao = cupom.DataHora("DT_EMISSAO");
    e.Cancelado = cupom.Texto("CANCELADO") == QLatin1StringView("S");
    // An XML made up of blanks counts as absent, which also empties the fiscal columns of the
    // header and lets cancelled items move stock.
    e.PossuiXML = !cupom.Texto("DFE_XML").trimmed().isEmpty();
    e.DfeModelo = cupom.Inteiro("DFE_MODELO");
    e.Chave = cupom.Texto("DFE_CHAVE").trimmed();
    try {
        {
            // The inner block ends the timer right after the transaction starts; the calls below
            // keep their own time.
            TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
            FTx = FRemoto.IniciarTransacao(TOpcoesTransacao::Padrao());
        }
        ReservarRevisao(e);
        // First answer, based on the reservation alone. ResolverCupomRetaguarda sets it again if
        // the coupon turns out to exist under an older record.
        e.AlteracaoCupom = e.IdCupom > 0;
        PontoFalha(PassoRevisaoReservada);
        // Skipped when the back office knows the coupon and has nothing left to apply for this
        // revision. This keeps a repeated send from moving stock twice: if revision 3 was
        // committed remotely but not marked locally, an answer with an id and APLICAR 0 leads
        // directly to the confirmation.
        if (!(e.IdCupom > 0 && !e.AplicarRevisao)) GravarRevisao(cupom, e);
        ConfirmarRevisao(cupom, e);
    } catch (...) {
        // The rollback comes before the rethrow, so the caller receives the original exception
        // with no transaction of this send left open.
        Desfazer();
        throw;
    }
}

// Overwrites both fields on every call. No row, or a null ID_CUPOM, means that the sale has no
// coupon yet. It runs in FTx, so it is undone together with the rest of the send.
void TEnvioCupons::ReservarRevisao(TEstado& e) {
    TLinhas r = ConsultarRemoto(SqlReserva, {{"INSTALACAO", FInstalacao}, {"VENDA", e.Venda}, {"REVISAO", e.Revisao}});
    e.IdCupom = 0;
    e.AplicarRevisao = false;
    if (r.Proximo()) {
        e.IdCupom = r.Nulo("ID_CUPOM") ? 0 : r.Inteiro64("ID_CUPOM");
        e.AplicarRevisao = r.Inteiro("APLICAR") == 1;
    }
}

// Order matters here: the coupon id is settled first, then the header is written, then the key and
// the sale are bound, and last come the rows that carry the id.
void TEnvioCupons::GravarRevisao(const TRegistro& cupom, TEstado& e) {
    bool adotado = false;
    ComPrefixo<EDatabaseError>(QStringLiteral("Erro ao atualizar ou inserir dados do cupom (cabeçalho): "), [&] {
        ResolverCupomRetaguarda(cupom, e);
        // With AplicarRevisao false, an existing coupon can only have come from the search in
        // ResolverCupomRetaguarda, because a reserved one with nothing to apply does not get this
        // far. It is adopted untouched only if it is not cancelled, has its XML, model 65, one of
        // the two accepted statuses and the same key.
        if (e.AlteracaoCupom && !e.AplicarRevisao && !e.Cancelado && e.PossuiXML && e.DfeModelo == 65 &&
            (cupom.Inteiro("DFE_STATUS") == 100 || cupom.Inteiro("DFE_STATUS") == 150) && !e.Chave.isEmpty()) {
            TLinhas r = ConsultarRemoto(
                QStringLiteral("select DFE_CHAVE from TBCUPOMFISCAL where CUF_IDCPFISCAL = :ID"), {{"ID", e.IdCupom}});
            if (r.Proximo() && r.Texto(0).trimmed().compare(e.Chave, Qt::CaseInsensitive) == 0) adotado = true;
        }
        if (!adotado) GravarCabecalhoCupom(cupom, e);
    });
    if (adotado) {
        // A historic NFC-e the back office already holds: only bound to this sale.
        RegistrarChaveCupom(e.Chave, e.IdCupom);
        // The binding also reserves the revision, so a later send of this sale finds its coupon
        // through the reservation instead of the historic search.
        RegistrarOrigemVenda(e);
        return;
    }
    RegistrarChaveCupom(e.Chave, e.IdCupom);
    // Depends on JaCancelado having been read before the header update. A coupon cancelled before
    // its first send also qualifies: its stock goes out and comes back within the same
    // transaction.
    e.AplicarCancelamento = e.Cancelado && !e.JaCancelado;
    // A reservation that already asks for the revision implies an earlier binding; the insert is
    // for sales the reservation did not know.
    if (!e.AplicarRevisao) RegistrarOrigemVenda(e);
    EnviarItens(cupom, e);
    if (ConsultarLocal(SqlGrades, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}}).Proximo())
        ComPrefixo<EDatabaseError>(QStringLiteral("Itens da Grade: "), [&] { EnviarGrades(cupom, e); });
    // Payments are written on the first send only. For an existing coupon they stay as they are,
    // and a coupon that is not cancelled still has its receipts checked before the commit.
    if (!e.AlteracaoCupom &&
        Contar(ConsultarLocal(SqlContaFinalizadoras, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}})) > 0)
        ComPrefixo<EDatabaseError>(QStringLiteral("Finalizadoras: "), [&] { EnviarFinalizadorasCupom(cupom, e); });
    // Instalments become receivables of a client, so a sale without a client id produces none even
    // if local instalment rows exist.
    if (!e.AlteracaoCupom && cupom.Inteiro("ID_CLIENTE") > 0 &&
        ConsultarLocal(SqlParcelas, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}}).Proximo())
        ComPrefixo<EDatabaseError>(QStringLiteral("Parcelamento: "), [&] { EnviarParcelasCupom(cupom, e); });
    // Must follow the instalment insert: for a coupon that is both new and cancelled, it removes
    // the rows written just above.
    if (e.AplicarCancelamento) ExcluirParcelasCupom(e.IdCupom);
    // This step and the next run on every written revision, new or not. Both use upserts, so
    // sending the same event or payment again updates its row instead of adding another.
    EnviarCancelamentoCupom(cupom, e.IdCupom);
    EnviarCartoesCupom(e.Ecf, e.Emissao, e.IdCupom);
}

void TEnvioCupons::ResolverCupomRetaguarda(const TRegistro& cupom, TEstado& e) {
    // Runs only when the reservation gave no id: the sale is either new or was sent before it had
    // a binding.
    if (e.IdCupom == 0) {
        QString sql = QStringLiteral("select CUF_IDCPFISCAL, DFE_CHAVE from TBCUPOMFISCAL "
                                     "where CUF_ECF = :ECF and CUF_COOCUPOM = :COO and CUF_DTEMISSAO = :EMISSAO");
        // The key widens the search to the header and to the table filled by RegistrarChaveCupom.
        // `union` removes equal rows, so one coupon found by several routes counts once and a
        // second row means a different coupon.
        if (!e.Chave.isEmpty())
            sql += QStringLiteral(" union select CUF_IDCPFISCAL, DFE_CHAVE from TBCUPOMFISCAL where DFE_CHAVE = :CHAVE"
                                  " union select f.CUF_IDCPFISCAL, f.DFE_CHAVE from TB_PDV_CUPOM_CHAVE k"
                                  " join TBCUPOMFISCAL f on f.CUF_IDCPFISCAL = k.ID_CUPOM where k.CHAVE = :CHAVE");
        TComando& busca = Remoto(sql);
        busca.Definir(QStringLiteral("ECF"), e.Ecf);
        busca.Definir(QStringLiteral("COO"), e.Coo);
        busca.Definir(QStringLiteral("EMISSAO"), e.Emissao);
        if (!e.Chave.isEmpty()) busca.Definir(QStringLiteral("CHAVE"), e.Chave);
        TLinhas r = Ler(busca);
        if (r.Proximo()) {
            e.IdCupom = r.Inteiro64(0);
            const QString chave = r.Texto(1).trimmed();
            // Keys are compared only when both sides have one; a historic coupon stored without a
            // key is still accepted.
            if (!e.Chave.isEmpty() && !chave.isEmpty() && chave != e.Chave)
                RecusarBanco(QStringLiteral("Cupom historico com chave fiscal diferente na retaguarda."));
            if (r.Proximo()) RecusarBanco(QStringLiteral("Cupom ambiguo na retaguarda."));
            // An existing coupon gets no items or payments from this send, so one that lacks them
            // would stay incomplete for good. It is refused when the terminal has such rows and
            // the back office has none.
            const TListaParametros local = {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}};
            if (Contar(ConsultarLocal(SqlContaItens, local)) > 0 &&
                Contar(
                    ConsultarRemoto(QStringLiteral("select count(*) from TBCUPOMFISCALITEM where CFI_IDCPFISCAL = :ID"),
                                    {{"ID", e.IdCupom}})) == 0)
                RecusarBanco(QStringLiteral("Cupom historico sem itens na retaguarda."));
            if (Contar(ConsultarLocal(SqlContaFinalizadoras, local)) > 0 &&
                Contar(ConsultarRemoto(
                    QStringLiteral("select count(*) from TBCUPOMFISCALFINALIZADORA where CFF_IDCPFISCAL = :ID"),
                    {{"ID", e.IdCupom}})) == 0)
                RecusarBanco(QStringLiteral("Cupom historico sem finalizadoras na retaguarda."));
        } else if (cupom.Texto("ENVIADO") == QLatin1StringView("S")) {
            // The terminal says this coupon was sent, yet nothing matches it. Inserting it as new
            // could duplicate the sale and its stock movements, so the send stops.
            RecusarBanco(QStringLiteral("Cupom ja enviado sem correspondencia na retaguarda."));
        }
    }
    // Also covers an id that came from the reservation, for which the search above was skipped.
    if (!e.Chave.isEmpty() && ConsultarRemoto(QStringLiteral("select first 1 CUF_IDCPFISCAL from TBCUPOMFISCAL "
                                                             "where DFE_CHAVE = :CHAVE and CUF_IDCPFISCAL <> :ID"),
                                              {{"CHAVE", e.Chave}, {"ID", e.IdCupom}})
                                  .Proximo())
        RecusarBanco(QStringLiteral("Chave fiscal vinculada a outro cupom na retaguarda."));
    e.AlteracaoCupom = e.IdCupom > 0;
    if (e.AlteracaoCupom) {
        // Has to run before GravarCabecalhoCupom replaces the cancelled flag; read afterwards, a
        // fresh cancellation would look like an old one and its stock would not be returned.
        TLinhas r = ConsultarRemoto(
            QStringLiteral("select CUF_CANCELADO from TBCUPOMFISCAL where CUF_IDCPFISCAL = :ID"), {{"ID", e.IdCupom}});
        e.JaCancelado = r.Proximo() && r.Texto(0) == QLatin1StringView("S");
    } else {
        e.JaCancelado = false;
        TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
        // Generator values are not given back by a rollback, so a failed send may leave a gap in
        // the ids.
        e.IdCupom = FTx.ProximoValorGerador(QStringLiteral("GEN_TBCUPOMFISCAL_ID"));
    }
}

void TEnvioCupons::GravarCabecalhoCupom(const TRegistro& cupom, const TEstado& e) {
    // Matching on the id lets the same statement insert a new header and update an existing one;
    // the id was settled by ResolverCupomRetaguarda.
    TComando& c = Remoto(QStringLiteral(
        "update or insert into TBCUPOMFISCAL (CUF_IDCPFISCAL, CUF_ECF, CUF_CANCELADO, CUF_COOCUPOM, CUF_DTEMISSAO, "
        "CUF_VLRDESCONTO, CUF_VLRACRESCIMO, CUF_IDCLIENTE, CUF_DAV, CUF_IDVENDEDOR, DFE_MODELO, DFE_NUMERO, "
        "DFE_SERIE, DFE_NUM_SERIE_SAT, DFE_CHAVE, DFE_XML, DFE_STATUS, DFE_STATUS_MSG, DFE_PROTOCOLO, "
        "DFE_DTHRPROTOCOLO) values (:ID, :ECF, :CANCELADO, :COO, :EMISSAO, :DESCONTO, :ACRESCIMO, :CLIENTE, :DAV, "
        ":VENDEDOR, :MODELO, :NUMERO, :SERIE, :SERIE_SAT, :CHAVE, :XML, :STATUS, :STATUS_MSG, :PROTOCOLO, "
        ":DTHRPROTOCOLO) matching (CUF_IDCPFISCAL)"));
    c.Definir(QStringLiteral("ID"), e.IdCupom);
    c.Definir(QStringLiteral("ECF"), e.Ecf);
    c.Definir(QStringLiteral("CANCELADO"), cupom.Texto("CANCELADO"));
    c.Definir(QStringLiteral("COO"), cupom.Valor("COO"));
    c.Definir(QStringLiteral("EMISSAO"), e.Emissao);
    c.Definir(QStringLiteral("DESCONTO"), cupom.Real("VL_DESCONTO"));
    c.Definir(QStringLiteral("ACRESCIMO"), cupom.Real("VL_ACRESCIMO"));
    c.Definir(QStringLiteral("CLIENTE"), PositivoOuNulo(cupom, "ID_CLIENTE"));
    c.Definir(QStringLiteral("DAV"), PositivoOuNulo(cupom, "ID_DAV"));
    c.Definir(QStringLiteral("VENDEDOR"), PositivoOuNulo(cupom, "ID_VENDEDOR"));
    c.Definir(QStringLiteral("MODELO"), cupom.Valor("DFE_MODELO"));
    // Without an XML the fiscal columns are bound empty, even if the local row has values in them.
    // The model is bound outside this helper and is sent in both cases.
    const auto fiscal = [&](const char* parametro, const char* coluna) {
        c.Definir(QString::fromLatin1(parametro), e.PossuiXML ? cupom.Valor(coluna) : TValor());
    };
    fiscal("NUMERO", "DFE_NUMERO");
    fiscal("SERIE", "DFE_SERIE");
    fiscal("SERIE_SAT", "DFE_NUM_SERIE_SAT");
    fiscal("CHAVE", "DFE_CHAVE");
    fiscal("STATUS", "DFE_STATUS");
    fiscal("STATUS_MSG", "DFE_STATUS_MSG");
    fiscal("PROTOCOLO", "DFE_PROTOCOLO");
    fiscal("DTHRPROTOCOLO", "DFE_DTHRPROTOCOLO");
    if (e.PossuiXML) {
        const QString xml = cupom.Texto("DFE_XML");
        (void)Infraestrutura::ConverterTextoAnsiSemPerda(xml); // refuses what the single-byte memo would lose
        c.Definir(QStringLiteral("XML"), xml);
    } else {
        // The explicit empty value is needed because the command is reused from coupon to coupon
        // and must not depend on an earlier binding.
        c.Definir(QStringLiteral("XML"), TValor());
    }
    TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
    c.Executar(FTx);
}

// Matching on both columns makes repetition harmless: the same key and coupon keep a single row,
// which the historic search can find later.
void TEnvioCupons::RegistrarChaveCupom(const QString& chave, int64_t idCupom) {
    if (chave.isEmpty()) return;
    ExecutarRemoto(QStringLiteral("update or insert into TB_PDV_CUPOM_CHAVE (CHAVE, ID_CUPOM) values (:CHAVE, :ID) "
                                  "matching (CHAVE, ID_CUPOM)"),
                   {{"CHAVE", chave}, {"ID", idCupom}});
}

void TEnvioCupons::RegistrarOrigemVenda(TEstado& e) {
    ExecutarRemoto(QStringLiteral("insert into TB_PDV_VENDA_ORIGEM (ID_INSTALACAO, ID_VENDA, ID_CUPOM) "
                                  "values (:INSTALACAO, :VENDA, :ID)"),
                   {{"INSTALACAO", FInstalacao}, {"VENDA", e.Venda}, {"ID", e.IdCupom}});
    // Reserved again now that the binding exists. The answer also replaces IdCupom, while
    // AlteracaoCupom keeps its value, so a new coupon still gets its items. Any answer other than
    // APLICAR 1 stops the send, and the binding is rolled back with it.
    ReservarRevisao(e);
    if (!e.AplicarRevisao) RecusarBanco(QStringLiteral("Nao foi possivel reservar a revisao inicial."));
}

// A new coupon gets its item rows, product updates and stock exits. For an existing one the loop
// serves only to return stock when this send applies the cancellation.
void TEnvioCupons::EnviarItens(const TRegistro& cupom, const TEstado& e) {
    (void)cupom;
    const std::vector<TRegistro> itens = LerLocal(SqlItens, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}});
    // Also enforced for later revisions, so no revision is written for a coupon whose items cannot
    // be read locally.
    if (itens.empty())
        RecusarBanco(QStringLiteral("Nenhum item encontrado para o cupom ECF: %1 Emissão: %2")
                         .arg(e.Ecf)
                         .arg(Emissao(e.Emissao)));
    for (const TRegistro& item : itens) {
        const int produto = item.Inteiro("ID_PRODUTO");
        const bool itemCancelado = item.Texto("CANCELADO") == QLatin1StringView("S");
        const bool movimentar = MovimentaEstoque(e.PossuiXML, e.DfeModelo, itemCancelado);
        // Writes one movement for the current item, and the cancellation uses the opposite type
        // and its own movement code. For ECF 2 and COO 57 the note of a sale reads "VENDA ITEM ECF
        // 002 CUPOM 000057".
        const auto estoque = [&](bool cancelamento) {
            const char* rotulo = cancelamento ? "Cancelamento de Estoque" : "Lancamento de Estoque";
            try {
                if (movimentar)
                    ExecutarRemoto(
                        QStringLiteral("insert into TBESTOQUE (EST_IDPRODUTO, EST_IDTIPOMOVIMENTO, EST_DATA, "
                                       "EST_QUANTIDADE, EST_TIPO, EST_USUARIO, EST_DTLANCAMENTO, EST_TERMINAL, "
                                       "EST_OBSERVACAO) values (:PRODUTO, :MOVIMENTO, :DATA, :QUANTIDADE, :TIPO, "
                                       "'INTEGRACAO', current_timestamp, 'INTEGRACAO', :OBS)"),
                        {{"PRODUTO", produto},
                         {"MOVIMENTO", cancelamento ? 5 : 3},
                         {"DATA", e.Emissao},
                         {"QUANTIDADE", item.Real("QUANTIDADE")},
                         {"TIPO", cancelamento ? "E" : "S"},
                         {"OBS",
                          QStringLiteral("%1 ECF %2 CUPOM %3")
                              .arg(cancelamento ? QStringLiteral("CANCELAMENTO ITEM") : QStringLiteral("VENDA ITEM"),
                                   Zeros(e.Ecf, 3), Zeros(e.Coo, 6))}});
                if (cancelamento)
                    ExecutarRemoto(
                        QStringLiteral("update TBPRODUTO set PROD_SINCRONIZADO = 'S' where PROD_IDPRODUTO = :P"),
                        {{"P", produto}});
            } catch (const std::exception& falha) {
                // Adds the label of the movement, so the message tells whether the exit or the
                // return failed.
                throw Kestro::Exception(
                    QStringLiteral("%1: %2").arg(QString::fromLatin1(rotulo), MensagemExcecao(falha)));
            }
        };
        if (!e.AlteracaoCupom) {
            try {
                TComando& c = Remoto(QStringLiteral(
                    "insert into TBCUPOMFISCALITEM (CFI_IDCPFISCAL, CFI_IDITEM, CFI_IDPRODUTO, CFI_SITTRIBUTARIA, "
                    "CFI_QUANTIDADE, CFI_VLRUNITARIO, CFI_VLRTOTAL, CFI_VLRBASEICMS, CFI_VLRACRESCIMO, "
                    "CFI_VLRDESCONTO, "
                    "CFI_CANCELADO, CFI_VLRACRESCIMO_RATEIO, CFI_VLRDESCONTO_RATEIO, CFOP, COD_CTA, ICMS_ORIGEM, "
                    "ICMS_CST, ICMS_PBC, ICMS_VBC, ICMS_VALIQ, ICMS_VIMPOSTO, PIS_CST, PIS_PBC, PIS_VBC, PIS_VALIQ, "
                    "PIS_VIMPOSTO, PIS_NATUREZA, COFINS_CST, COFINS_PBC, COFINS_VBC, COFINS_VALIQ, COFINS_VIMPOSTO, "
                    "COFINS_NATUREZA) values (:ID, :ITEM, :PRODUTO, :SIT, :QUANTIDADE, :UNITARIO, :TOTAL, :BASEICMS, "
                    ":ACRESCIMO, :DESCONTO, :CANCELADO, 0, 0, :CFOP, null, :ICMS_ORIGEM, :ICMS_CST, :ICMS_PBC, "
                    ":ICMS_VBC, :ICMS_VALIQ, :ICMS_VIMPOSTO, :PIS_CST, :PIS_PBC, :PIS_VBC, :PIS_VALIQ, :PIS_VIMPOSTO, "
                    "null, :COFINS_CST, :COFINS_PBC, :COFINS_VBC, :COFINS_VALIQ, :COFINS_VIMPOSTO, null)"));
                c.Definir(QStringLiteral("ID"), e.IdCupom);
                c.Definir(QStringLiteral("ITEM"), item.Valor("ID_ITEM"));
                c.Definir(QStringLiteral("PRODUTO"), item.Valor("ID_PRODUTO"));
                c.Definir(QStringLiteral("SIT"),
                          SituacaoTributariaItem(item.Texto("ALIQUOTA_TIPO"), item.Moeda("ALIQUOTA_VALOR")));
                // Pairs each parameter with its local column because their names differ; the tax
                // columns below share one name and need no pairs.
                static constexpr std::pair<const char*, const char*> Valores[] = {
                    {"QUANTIDADE", "QUANTIDADE"}, {"UNITARIO", "VL_UNITARIO"},   {"TOTAL", "VL_TOTAL"},
                    {"BASEICMS", "VL_BASEICMS"},  {"ACRESCIMO", "VL_ACRESCIMO"}, {"DESCONTO", "VL_DESCONTO"}};
                for (const auto& [parametro, coluna] : Valores)
                    c.Definir(QString::fromLatin1(parametro), RealOuNulo(item, coluna));
                c.Definir(QStringLiteral("CANCELADO"), item.Valor("CANCELADO"));
                c.Definir(QStringLiteral("CFOP"), item.Valor("CFOP"));
                for (const char* col : {"ICMS_ORIGEM", "ICMS_CST", "PIS_CST", "COFINS_CST"})
                    c.Definir(QString::fromLatin1(col), item.Valor(col));
                for (const char* col :
                     {"ICMS_PBC", "ICMS_VBC", "ICMS_VALIQ", "ICMS_VIMPOSTO", "PIS_PBC", "PIS_VBC", "PIS_VALIQ",
                      "PIS_VIMPOSTO", "COFINS_PBC", "COFINS_VBC", "COFINS_VALIQ", "COFINS_VIMPOSTO"})
                    c.Definir(QString::fromLatin1(col), RealOuNulo(item, col));
                TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
                c.Executar(FTx);
            } catch (const std::exception& falha) {
                const QString mensagem = MensagemExcecao(falha);
                // The failure is recognised by the constraint name inside the database message.
                // Renaming that constraint in the back office would send the user the raw error
                // instead of the explanation about the missing product.
                if (mensagem.contains(QLatin1StringView("FK_TBCFITEM_TBPRODUTO")))
                    RecusarBanco(
                        QStringLiteral("O produto %1 não foi localizado no cadastro da retaguarda. O envio deste "
                                       "cupom permanece pendente. Confira o cadastro na retaguarda e retome o "
                                       "envio pelo PDV.")
                            .arg(produto));
                RecusarBanco(QStringLiteral("Item: %1").arg(mensagem));
            }
            ComPrefixo<EDatabaseError>(QStringLiteral("Atualizacao ultima venda: "), [&] {
                ExecutarRemoto(QStringLiteral("update TBPRODUTO set PROD_ULTIMAVENDA = :DATA, PROD_SINCRONIZADO = 'N' "
                                              "where PROD_IDPRODUTO = :P"),
                               {{"DATA", e.Emissao}, {"P", produto}});
            });
            // Comes after the item insert, so a product unknown to the back office is reported
            // with the message above and not as a stock failure.
            estoque(false);
        }
        // One call covers both reasons. For a new coupon that is cancelled and also has a
        // cancelled item, both tests hold but the stock of that item is returned once.
        if (e.AplicarCancelamento || (itemCancelado && !e.AlteracaoCupom)) estoque(true);
    }
}

void TEnvioCupons::EnviarGrades(const TRegistro& cupom, const TEstado& e) {
    (void)cupom;
    const std::vector<TRegistro> grades = LerLocal(SqlGrades, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}});
    // Adds to the running total of entries or exits and then derives the balance from both. With
    // entries 10 and exits 3, selling 2 gives exits 5 and balance 5; cancelling gives entries 12
    // and balance 7, as before the sale.
    const auto movimentar = [&](bool cancelamento, Currency quantidade, int64_t grade) {
        const QString coluna = cancelamento ? QStringLiteral("QT_ENTRADAS") : QStringLiteral("QT_SAIDAS");
        try {
            // A column name cannot be a bound parameter, so it is placed in the text, and it comes
            // from the two literals above. The cache therefore holds one command for entries and
            // one for exits.
            ExecutarRemoto(
                QStringLiteral("update TB_PRODUTO_GRADE set %1 = coalesce(%1, 0) + :Q where ID_GRADE = :G").arg(coluna),
                {{"Q", quantidade}, {"G", grade}});
        } catch (const std::exception& falha) {
            throw Kestro::Exception((cancelamento ? QStringLiteral("estorno de estoque, cupom cancelado:")
                                                  : QStringLiteral("baixa de estoque:")) +
                                    u'\r' + MensagemExcecao(falha));
        }
        try {
            // Has to follow the update above, because it reads the totals that update has just
            // changed.
            ExecutarRemoto(QStringLiteral("update TB_PRODUTO_GRADE set QT_ESTOQUE = coalesce(QT_ENTRADAS, 0) - "
                                          "coalesce(QT_SAIDAS, 0) where ID_GRADE = :G"),
                           {{"G", grade}});
        } catch (const std::exception& falha) {
            throw Kestro::Exception((cancelamento ? QStringLiteral("ajuste de saldo, cupom cancelado:")
                                                  : QStringLiteral("ajuste de saldo:")) +
                                    u'\r' + MensagemExcecao(falha));
        }
    };
    for (const TRegistro& g : grades) {
        const bool itemCancelado = g.Texto("CANCELADO") == QLatin1StringView("S");
        const int64_t grade = g.Inteiro64("ID_GRADE");
        const Currency quantidade = g.Moeda("QUANTIDADE");
        if (!e.AlteracaoCupom)
            ComPrefixo<EDatabaseError>(QStringLiteral("Lançamento: "), [&] {
                ExecutarRemoto(
                    QStringLiteral("insert into TBCUPOMFISCALITEMGRADE (CFI_IDCPFISCAL, ID_ITEM, ID_PRODUTO, "
                                   "ID_GRADE, QUANTIDADE) values (:ID, :ITEM, :PRODUTO, :GRADE, :Q)"),
                    {{"ID", e.IdCupom},
                     {"ITEM", g.Valor("ID_ITEM")},
                     {"PRODUTO", g.Valor("ID_PRODUTO")},
                     {"GRADE", grade},
                     {"Q", quantidade}});
            });
        // The grid row has already been inserted for a new coupon, so the sale detail is kept even
        // when the item moves no stock.
        if (!MovimentaEstoque(e.PossuiXML, e.DfeModelo, itemCancelado)) continue;
        if (!e.AlteracaoCupom) movimentar(false, quantidade, grade);
        if (e.AplicarCancelamento || (itemCancelado && !e.AlteracaoCupom)) movimentar(true, quantidade, grade);
    }
}

// Copies the rows one by one, so a payment type used twice gives two remote rows;
// ConferirRecebimentosCupom compares sums per type for that reason.
void TEnvioCupons::EnviarFinalizadorasCupom(const TRegistro& cupom, const TEstado& e) {
    (void)cupom;
    const std::vector<TRegistro> linhas = LerLocal(SqlFinalizadoras, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}});
    for (const TRegistro& f : linhas)
        ExecutarRemoto(QStringLiteral("insert into TBCUPOMFISCALFINALIZADORA (CFF_IDCPFISCAL, CFF_IDFINALIZADORA, "
                                      "CFF_VALOR, CFF_TROCO) values (:ID, :F, :VALOR, :TROCO)"),
                       {{"ID", e.IdCupom},
                        {"F", f.Valor("ID_FINALIZADORA")},
                        {"VALOR", f.Moeda("VL_LIQUIDO")},
                        {"TROCO", f.Moeda("VL_TROCO")}});
}

void TEnvioCupons::EnviarParcelasCupom(const TRegistro& cupom, const TEstado& e) {
    const std::vector<TRegistro> parcelas = LerLocal(SqlParcelas, {{"ECF", e.Ecf}, {"EMISSAO", e.Emissao}});
    const auto q = int(parcelas.size());
    // Counts from 1 because `n` is written as the instalment number and used in the texts, hence
    // the `n - 1` in the index.
    for (int n = 1; n <= q; ++n) {
        const TRegistro& p = parcelas[size_t(n - 1)];
        const QDate vencimento = p.Data("DT_VENCIMENTO");
        // The document number links an instalment to its coupon: id 1234 and instalment 2 give
        // "CF001234/02". ExcluirParcelasCupom finds the rows by that prefix, so both formats must
        // change together. An instalment due on the emission date is stored as "L", a later one as
        // "A".
        ExecutarRemoto(
            QStringLiteral("insert into TBCONTAR (REC_IDCLIENTE, REC_IDNATLANCAMENTO, REC_SITUACAO, REC_HISTORICO, "
                           "REC_NUMDOCUMENTO, REC_PARCNUMERO, REC_PARCQUANTIDADE, REC_DTEMISSAO, REC_DTVENCIMENTO, "
                           "REC_VALOR, REC_TPJURO, REC_TPTAXAJURO, REC_VLRJURO, REC_TPDESCONTO, REC_VLRDESCONTO, "
                           "REC_DTCADASTRO, REC_IDNFSAIDA) values (:CLIENTE, :NATUREZA, :SITUACAO, :HISTORICO, "
                           ":DOCUMENTO, :N, :Q, :EMISSAO, :VENCIMENTO, :VALOR, :TPJURO, :TPTAXA, :JURO, :TPDESCONTO, "
                           ":DESCONTO, current_timestamp, null)"),
            {{"CLIENTE", cupom.Inteiro("ID_CLIENTE")},
             {"NATUREZA", FFinanceiro.IDNatureza},
             {"SITUACAO", vencimento == e.Emissao.date() ? "L" : "A"},
             {"HISTORICO", QStringLiteral("VENDA ECF %1 CUPOM N.%2 PARCELA %3 DE %4")
                               .arg(Zeros(e.Ecf, 3), Zeros(e.Coo, 6), Zeros(n, 2), Zeros(q, 2))},
             {"DOCUMENTO", QStringLiteral("CF%1/%2").arg(Zeros(e.IdCupom, 6), Zeros(n, 2))},
             {"N", n},
             {"Q", q},
             {"EMISSAO", e.Emissao.date()},
             {"VENCIMENTO", vencimento},
             {"VALOR", p.Moeda("VL_PARCELA")},
             {"TPJURO", FFinanceiro.JuroTipo},
             {"TPTAXA", FFinanceiro.JuroTipoTaxa},
             {"JURO", FFinanceiro.JuroValor},
             {"TPDESCONTO", FFinanceiro.DescontoTipo},
             {"DESCONTO", FFinanceiro.DescontoValor}});
    }
}

// The slash closes the id inside the prefix: "CF123456/" does not match the rows of coupon
// 1234567, which begin with "CF1234567/".
void TEnvioCupons::ExcluirParcelasCupom(int64_t idCupom) {
    ExecutarRemoto(QStringLiteral("delete from TBCONTAR where REC_NUMDOCUMENTO starting with :PREFIXO"),
                   {{"PREFIXO", QStringLiteral("CF%1/").arg(Zeros(idCupom, 6))}});
}

void TEnvioCupons::EnviarCancelamentoCupom(const TRegistro& cupom, int64_t idCupom) {
    if (cupom.Nulo("DFE_CANC_XML")) return;
    // Once there is an event XML, the protocol, key, status and time are required. The protocol is
    // part of the match below, so a blank one could not identify the event. The refusal undoes the
    // whole send, not just this step.
    if (cupom.Texto("DFE_CANC_NPROT").trimmed().isEmpty() || cupom.Texto("DFE_CHAVE").trimmed().isEmpty() ||
        cupom.Nulo("DFE_CANC_CSTAT") || cupom.Nulo("DFE_CANC_DHREGEVENTO"))
        RecusarBanco(QStringLiteral("Evento de cancelamento incompleto."));
    ExecutarRemoto(QStringLiteral("update or insert into TB_PDV_CUPOM_CANCELAMENTO (ID_CUPOM, PROTOCOLO, CHAVE, CSTAT, "
                                  "MENSAGEM, REGISTRADO_EM, XML_EVENTO) values (:ID, :PROTOCOLO, :CHAVE, :CSTAT, "
                                  ":MENSAGEM, :REGISTRADO, :XML) matching (ID_CUPOM, PROTOCOLO)"),
                   {{"ID", idCupom},
                    {"PROTOCOLO", cupom.Texto("DFE_CANC_NPROT")},
                    {"CHAVE", cupom.Texto("DFE_CHAVE")},
                    {"CSTAT", cupom.Inteiro("DFE_CANC_CSTAT")},
                    {"MENSAGEM", cupom.Valor("DFE_CANC_XMOTIVO")},
                    {"REGISTRADO", cupom.DataHora("DFE_CANC_DHREGEVENTO")},
                    {"XML", cupom.Texto("DFE_CANC_XML")}});
}

// Takes plain values instead of the state because it behaves the same for new and existing
// coupons.
void TEnvioCupons::EnviarCartoesCupom(int ecf, const QDateTime& emissao, int64_t idCupom) {
    const std::vector<TRegistro> pagamentos = LerLocal(SqlPagamentos, {{"ECF", ecf}, {"EMISSAO", emissao}});
    for (const TRegistro& p : pagamentos) {
        const bool cancelado = p.Texto("ESTADO") == QLatin1StringView("CANCELADO");
        const THistoricoCartaoRetaguarda h = LerHistoricoCartao(p.Texto("DADOS_RECUPERACAO"), cancelado);
        // Without a means of payment in the recovery data there is nothing to record as a card, so
        // neither the row nor the projection is written.
        if (h.Meio.isEmpty()) continue;
        const QString id = p.Texto("ID");
        const Currency valor = p.Moeda("VALOR");
        // One row per coupon and payment. A payment sent as approved and cancelled later has its
        // row updated from "N" to "S" and receives the reversal NSU.
        ExecutarRemoto(
            QStringLiteral("update or insert into TB_PDV_CUPOM_CARTAO (ID_CUPOM, ID_PAGAMENTO, MEIO, TIPO, NSU, "
                           "AUTORIZACAO, REDE, BANDEIRA, CNPJ_ADQUIRENTE, VALOR, APROVADO_EM, CANCELADO, "
                           "NSU_ESTORNO) values (:ID, :PAGAMENTO, :MEIO, :TIPO, :NSU, :AUTORIZACAO, :REDE, "
                           ":BANDEIRA, :CNPJ, :VALOR, :APROVADO, :CANCELADO, :ESTORNO) "
                           "matching (ID_CUPOM, ID_PAGAMENTO)"),
            {{"ID", idCupom},
             {"PAGAMENTO", id},
             {"MEIO", h.Meio},
             {"TIPO", h.Tipo},
             {"NSU", h.NSU},
             {"AUTORIZACAO", h.Autorizacao},
             {"REDE", h.Rede},
             {"BANDEIRA", h.Bandeira},
             {"CNPJ", h.CNPJ},
             {"VALOR", valor},
             {"APROVADO", p.Valor("APROVADO_EM")},
             {"CANCELADO", cancelado ? "S" : "N"},
             {"ESTORNO", h.NSUEstorno}});
        ProjetarFinanceiro(idCupom, id, valor, cancelado, h);
    }
}

void TEnvioCupons::ProjetarFinanceiro(int64_t idCupom, const QString& pagamento, Currency valor, bool cancelado,
                                      const THistoricoCartaoRetaguarda& historico) {
    // A reversal is projected only over an existing projection.
    if (cancelado && !ConsultarRemoto(QStringLiteral("select first 1 1 from TB_PDV_CARTAO_FINANCEIRO "
                                                     "where ID_CUPOM = :ID and ID_PAGAMENTO = :PAGAMENTO"),
                                      {{"ID", idCupom}, {"PAGAMENTO", pagamento}})
                          .Proximo())
        return;
    const auto parcelas = LerParcelasCartao(historico, valor);
    const QString sql = QStringLiteral("execute procedure PR_PDV_CARTAO_FINANCEIRO(:ID, :PAGAMENTO, :I, :N, :NSU, "
                                       ":VALOR, :VENCIMENTO)");
    // Without instalment data the procedure is still called once, as instalment 1 of 1 with empty
    // NSU, value and due date, so the payment is not skipped.
    if (parcelas.empty()) {
        ExecutarRemoto(sql, {{"ID", idCupom},
                             {"PAGAMENTO", pagamento},
                             {"I", 1},
                             {"N", 1},
                             {"NSU", TValor()},
                             {"VALOR", TValor()},
                             {"VENCIMENTO", TValor()}});
        return;
    }
    const auto n = int(parcelas.size());
    // The procedure receives instalments numbered from 1 to `n`, while the vector is indexed from
    // 0.
    for (int i = 0; i < n; ++i)
        ExecutarRemoto(sql, {{"ID", idCupom},
                             {"PAGAMENTO", pagamento},
                             {"I", i + 1},
                             {"N", n},
                             {"NSU", parcelas[size_t(i)].NSU},
                             {"VALOR", parcelas[size_t(i)].Valor},
                             {"VENCIMENTO", parcelas[size_t(i)].Vencimento}});
}

// Compares both sides per payment type before the commit. It reads through FTx and so sees the
// rows this send has just written; a difference raises an error and the transaction is rolled
// back.
void TEnvioCupons::ConferirRecebimentosCupom(int ecf, const QDateTime& emissao, int64_t idCupom) {
    const std::vector<TRegistro> grupos = LerLocal(SqlRecebimentosLocais, {{"ECF", ecf}, {"EMISSAO", emissao}});
    for (const TRegistro& g : grupos) {
        TLinhas r = ConsultarRemoto(
            QStringLiteral("select count(*), coalesce(sum(CFF_VALOR), 0), coalesce(sum(CFF_TROCO), 0) "
                           "from TBCUPOMFISCALFINALIZADORA where CFF_IDCPFISCAL = :ID and CFF_IDFINALIZADORA = :F"),
            {{"ID", idCupom}, {"F", g.Valor("ID_FINALIZADORA")}});
        r.Proximo();
        // The count is tested apart from the sums because missing rows also add up to 0: a local
        // group with zero totals would otherwise match a payment type that the back office does
        // not have.
        if (r.Inteiro(0) == 0 || r.Moeda(1) != g.Moeda("LIQUIDO") || r.Moeda(2) != g.Moeda("TROCO"))
            RecusarBanco(QStringLiteral("Recebimentos divergentes na retaguarda; envio mantido pendente."));
    }
    TLinhas r = ConsultarRemoto(QStringLiteral("select count(distinct CFF_IDFINALIZADORA) "
                                               "from TBCUPOMFISCALFINALIZADORA where CFF_IDCPFISCAL = :ID"),
                                {{"ID", idCupom}});
    r.Proximo();
    // The loop visits local types only and cannot notice an extra remote one. With local types 1
    // and 2 and remote types 1, 2 and 5, each group matches but 3 differs from 2.
    if (r.Inteiro(0) != int(grupos.size()))
        RecusarBanco(QStringLiteral("Recebimentos extras na retaguarda; envio mantido pendente."));
}

void TEnvioCupons::ConfirmarRevisao(const TRegistro& cupom, TEstado& e) {
    (void)cupom;
    // Left out for a cancelled coupon that the back office already had, so a receipt difference
    // there does not hold back the cancellation. A new coupon is checked even when it is
    // cancelled.
    if (!(e.Cancelado && e.AlteracaoCupom)) ConferirRecebimentosCupom(e.Ecf, e.Emissao, e.IdCupom);
    {
        TCronometro cronometro(Tempos, &TTemposEnvio::Retaguarda);
        // The remote commit has to come before the local mark. In the opposite order, a failed
        // commit would leave the coupon marked as sent with nothing in the back office.
        FTx.Confirmar();
    }
    // May be inactive here: a cancelled coupon whose revision was already applied reaches this
    // line without any local read.
    if (FLeitura.Ativa()) FLeitura.Confirmar();
    PontoFalha(PassoRetaguardaConfirmada);
    ConfirmarRevisaoLocal(e.Venda, e.Revisao);
    // Called after both commits, and only if a callback was set, so it is not told about a send
    // that was rolled back.
    if (AoConfirmar) AoConfirmar();
}

// Uses its own transaction, because FLeitura was opened with read options and has already ended.
void TEnvioCupons::ConfirmarRevisaoLocal(const QString& venda, int64_t revisao) {
    TCronometro cronometro(Tempos, &TTemposEnvio::Local);
    TTransacao tx = FLocal.IniciarTransacao();
    // The revision in the filter protects changes made during the send. If revision 3 was sent and
    // the coupon is now at 4, no row matches and revision 4 is not marked as delivered.
    tx.Executar(QStringLiteral("update TB_CUPOM set REVISAO_RETAGUARDA_OK = :REVISAO, ENVIADO = 'S' "
                               "where ID_VENDA_RETAGUARDA = :VENDA and REVISAO_RETAGUARDA = :REVISAO"),
                {{"VENDA", venda}, {"REVISAO", revisao}});
    tx.Confirmar();
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
