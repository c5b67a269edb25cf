/*
 * Keeps one row per registered payment and a running total per day, intermediary, means and
 * document type, and checks each changed total against the sum of its active rows before commit.
 * Registrar ties a payment to its fiscal document and adds the net value; Cancelar deactivates the
 * row and subtracts it, once the payment itself is cancelled. Both work in a transaction of their
 * own and lock the sale before judging the payment. The listings share ListarPeriodo, which reads
 * one read-only snapshot, can compare payments with their rows, and recomputes the totals it
 * returns. Any disagreement throws; nothing is corrected silently.
 */
#include "fiscal_files/AcumulacaoA2FireDAC.h"

#include <QCryptographicHash>

#include "fiscal_files/ProvaDiaPagamento.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TOpcoesTransacao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using Vendas::TEstadoPagamento;

namespace {

const QString DivergeTotal = QStringLiteral("Total A2 diverge dos recebimentos preservados");

// Hashes the UTF-8 bytes and gives 64 lowercase hex digits, for an empty text too.
QString Sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The day proof of an undated payment, when it is registered and still holds.
void CompletarDia(TTransacao& tx, TRecebimentoPersistidoSC& r) {
    // A dated approval carries its own day, so the proof is looked up only for undated ones.
    // Without a valid proof r stays unchanged, and ConferirPeriodo later asks PossuiDiaComprovado.
    if (r.AprovacaoDatada) return;
    const TProvaDiaPagamentoManual prova = CarregarProvaDiaPagamento(tx, r.Pagamento.ID);
    if (!prova.Comprovada) return;
    r.IDProvaDia = prova.Pagamento;
    r.DiaProvenienteDoJournal = QDateTime(prova.Dia, QTime(0, 0));
}

// Loads the payment under a lock on its sale. The first select only finds which sale to lock; the
// columns that get judged are read after the lock, so they are not older than it.
TRecebimentoPersistidoSC CarregarRecebimento(TTransacao& tx, const QString& pagamento) {
    // Spaces around the id are dropped here, which is why callers go on with r.Pagamento.ID rather
    // than their own argument.
    const QString id = pagamento.trimmed();
    if (id.isEmpty()) throw EArquivoSC2026(QStringLiteral("Pagamento obrigatorio para A2"));
    const auto venda =
        tx.ConsultarRegistro(QStringLiteral("select ID_VENDA from TB_PDV_PAGAMENTO where ID = :P"), {{"P", id}});
    if (!venda) throw EArquivoSC2026(QStringLiteral("Pagamento nao encontrado para A2"));
    // Writing REVISAO to itself changes no value but locks the sale's row until the transaction
    // ends. A count other than 1 means the sale is missing.
    if (tx.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = :V"),
                    {{"V", venda->Texto("ID_VENDA")}}) != 1)
        throw EArquivoSC2026(QStringLiteral("Venda nao encontrada para A2"));
    const auto linha = tx.ConsultarRegistro(QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
                                                QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = "
                                                               "p.ID_VENDA where p.ID = :P"),
                                            {{"P", id}});
    if (!linha) throw EArquivoSC2026(QStringLiteral("Pagamento nao encontrado para A2"));
    TRecebimentoPersistidoSC r = LerRecebimentoPersistidoSC(*linha);
    CompletarDia(tx, r);
    return r;
}

// HORARIO_IGUAL is computed by the database, so the two stored times are compared without a
// conversion to Qt. It is 0 when either time is null or the payment is gone, so it says something
// only about dated approvals.
std::optional<TRegistro> LinhaRecebimento(TTransacao& tx, const QString& pagamento) {
    return tx.ConsultarRegistro(
        QStringLiteral("select r.ID_PAGAMENTO, r.ID_VENDA, r.ID_DOCUMENTO, r.CHAVE, r.DIA, r.APROVADO_EM, "
                       "r.ID_PROVA_DIA, r.INTERMEDIADOR, r.MEIO, r.TIPO_DOCUMENTO, r.INTERMEDIADOR_JSON, r.RECEBIDO, "
                       "r.TROCO, r.LIQUIDO, r.ATIVO, case when r.APROVADO_EM = p.APROVADO_EM then 1 else 0 end as "
                       "HORARIO_IGUAL from TB_PDV_A2_RECEBIMENTO r left join TB_PDV_PAGAMENTO p on p.ID = "
                       "r.ID_PAGAMENTO where r.ID_PAGAMENTO = :P"),
        {{"P", pagamento}});
}

// A row has one of two shapes: dated, with APROVADO_EM equal to the payment's and no proof, or
// undated, with the id of the same day proof. A mix of both does not match.
bool DiaConfere(const TRegistro& linha, const TRecebimentoPersistidoSC& r) {
    if (!r.DiaRegistradoConfere(linha.Data("DIA"))) return false;
    if (r.AprovacaoDatada)
        return !linha.Nulo("APROVADO_EM") && linha.Nulo("ID_PROVA_DIA") && linha.Inteiro("HORARIO_IGUAL") == 1;
    return linha.Nulo("APROVADO_EM") && linha.Texto("ID_PROVA_DIA") == r.IDProvaDia;
}

// Compares only what the payment itself can confirm, with no fiscal document needed. That lets
// Cancelar use it, and ConferirPeriodo use it for cancelled payments.
bool OrigemConfere(const TRegistro& linha, const TRecebimentoPersistidoSC& r) {
    return linha.Texto("ID_VENDA") == r.IDVenda && DiaConfere(linha, r) &&
           linha.Moeda("RECEBIDO") == r.Pagamento.Valor &&
           linha.Texto("INTERMEDIADOR_JSON") == Vendas::IntermediadorParaJSON(r.Pagamento.Intermediador);
}

// The four values that pick one daily total; receipts that agree in all of them add up in the same
// row.
struct TChaveA2 {
    QDate Dia;
    QString Intermediador;
    QString Meio;
    int TipoDocumento = 0;
};

TChaveA2 ChaveDoMovimento(const TPagamentoArquivoSC& m) {
    return {m.Data.date(), m.Intermediador, m.Meio, m.TipoDocumento};
}

const QString FiltroChave = QStringLiteral("DIA = :D and INTERMEDIADOR = :I and MEIO = :M and TIPO_DOCUMENTO = :T");

// Adds valor to one daily total and then proves the total against its receipts. Call it after the
// receipt row is written: with a total of 100.00 and a new receipt of 30.00, both sides give
// 130.00, but before the insert the sum would still be 100.00 and the call would throw. A zero
// valor just repeats the proof.
void AplicarNoTotalDiario(TTransacao& tx, const TChaveA2& k, bool criar, Currency valor) {
    if (tx.Executar(QStringLiteral("update TB_PDV_A2_DIARIO set VALOR = VALOR + :V where ") + FiltroChave,
                    {{"D", k.Dia}, {"I", k.Intermediador}, {"M", k.Meio}, {"T", k.TipoDocumento}, {"V", valor}}) == 0) {
        // Only a new receipt may open a total. For a row already registered, a missing total means
        // the two tables disagree.
        if (!criar) throw EArquivoSC2026(QStringLiteral("Total diario ausente para recebimento registrado"));
        tx.Executar(QStringLiteral("insert into TB_PDV_A2_DIARIO (DIA, INTERMEDIADOR, MEIO, TIPO_DOCUMENTO, VALOR) "
                                   "values (:D, :I, :M, :T, :V)"),
                    {{"D", k.Dia}, {"I", k.Intermediador}, {"M", k.Meio}, {"T", k.TipoDocumento}, {"V", valor}});
    }
    // The coalesce matters when the last active receipt of a key is cancelled: the total falls to
    // 0 and the empty sum has to read as 0, not null. The replace touches one place only, since in
    // INTERMEDIADOR the letters DIA are not followed by an equals sign.
    const auto total = tx.ConsultarRegistro(
        QStringLiteral("select d.VALOR, (select coalesce(sum(r.LIQUIDO), 0) from TB_PDV_A2_RECEBIMENTO r where "
                       "r.ATIVO = 1 and r.DIA = d.DIA and r.INTERMEDIADOR = d.INTERMEDIADOR and r.MEIO = d.MEIO and "
                       "r.TIPO_DOCUMENTO = d.TIPO_DOCUMENTO) as SOMA from TB_PDV_A2_DIARIO d where ") +
            QString(FiltroChave).replace(QStringLiteral("DIA ="), QStringLiteral("d.DIA =")),
        {{"D", k.Dia}, {"I", k.Intermediador}, {"M", k.Meio}, {"T", k.TipoDocumento}});
    if (!total || total->Moeda("VALOR") != total->Moeda("SOMA")) throw EArquivoSC2026(DivergeTotal);
}

bool DiaInteiro(const QDateTime& d) { return d.isValid() && d.time() == QTime(0, 0); }

} // namespace

TAcumulacaoA2FireDAC::TAcumulacaoA2FireDAC(std::shared_ptr<BancoDados::TConexao> Conexao)
    : FConexao(std::move(Conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

namespace {

// Runs trabalho between start and commit and hands back its result. An open transaction is
// refused, because the commit here would otherwise take in the caller's unfinished work. If
// trabalho throws, Confirmar is not reached.
template <typename F>
auto EmTransacaoPropria(BancoDados::TConexao& conexao, const char* ponto, F&& trabalho) {
    if (conexao.EmTransacao()) throw EArquivoSC2026(QStringLiteral("Acumulacao A2 exige transacao propria"));
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Padrao());
    auto resultado = trabalho(tx);
    // Placed after all writes and before the commit, so a failure raised at this point tests the
    // loss of a complete but unconfirmed change.
    PontoFalha(ponto);
    tx.Confirmar();
    return resultado;
}

} // namespace

// Can be repeated: a second call with the same payment and document finds the row, checks it and
// returns the same link without adding the value again.
TVinculoFiscalRecebimentoSC TAcumulacaoA2FireDAC::Registrar(const QString& IDPagamento, const QString& IDDocumento) {
    return EmTransacaoPropria(*FConexao, "a2.registrar", [&](TTransacao& tx) {
        const TRecebimentoPersistidoSC r = CarregarRecebimento(tx, IDPagamento);
        // Locks the pending entry and then its document, after the sale locked by
        // CarregarRecebimento. Keep this order, as another order elsewhere could make two
        // transactions wait for each other. The document is loaded only once both are held.
        if (tx.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = ESTADO where ID = (select "
                                       "d.ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO d where d.ID = :D)"),
                        {{"D", IDDocumento}}) != 1)
            throw EArquivoSC2026(QStringLiteral("Pendencia fiscal nao encontrada para A2"));
        if (tx.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = ESTADO where ID = :D"),
                        {{"D", IDDocumento}}) != 1)
            throw EArquivoSC2026(QStringLiteral("Documento nao encontrado para A2"));
        const TDocumentoFiscal documento = TArmazenamentoFiscalFireDAC(FConexao).CarregarDocumento(IDDocumento);
        const TVinculoFiscalRecebimentoSC v = TVinculoFiscalRecebimentoSC::Conferir(r, documento);
        const TPagamentoArquivoSC& m = v.Movimento;
        const QString identidade = Vendas::IntermediadorParaJSON(r.Pagamento.Intermediador);
        if (const auto linha = LinhaRecebimento(tx, r.Pagamento.ID)) {
            // An inactive row counts as different, so a payment already taken out by Cancelar
            // cannot be registered again.
            const bool mesmo = linha->Inteiro("ATIVO") == 1 && linha->Texto("ID_VENDA") == v.IDVenda &&
                               linha->Texto("ID_DOCUMENTO") == v.IDDocumento && linha->Texto("CHAVE") == v.Chave &&
                               DiaConfere(*linha, r) &&
                               linha->Texto("INTERMEDIADOR") == m.Intermediador &&
                               linha->Texto("INTERMEDIADOR_JSON") == identidade && linha->Texto("MEIO") == m.Meio &&
                               linha->Inteiro("TIPO_DOCUMENTO") == m.TipoDocumento &&
                               linha->Moeda("RECEBIDO") == v.Recebido && linha->Moeda("TROCO") == v.Troco &&
                               linha->Moeda("LIQUIDO") == m.Valor;
            if (!mesmo)
                throw EArquivoSC2026(
                    QStringLiteral("Pagamento ja possui outro vinculo/valor no A2; exige conciliacao"));
            // A row stored earlier keeps its day.
            TChaveA2 k = ChaveDoMovimento(m);
            // The total to prove is the one the stored row was added to, so the key takes the
            // row's day even if the movement now carries another.
            k.Dia = linha->Data("DIA");
            AplicarNoTotalDiario(tx, k, false, Currency());
            return v;
        }
        // Among the documents of one pending entry, the highest TP_EMISSAO is the principal: with
        // 1 and 9, only the 9 can take a new receipt. A repeated registration has already returned
        // above and is not held to this.
        const auto principal = tx.ConsultarRegistro(
            QStringLiteral("select first 1 ID from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = (select "
                           "ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D) order by TP_EMISSAO desc"),
            {{"D", IDDocumento}});
        if (!principal || principal->Texto("ID") != IDDocumento)
            throw EArquivoSC2026(QStringLiteral("Novo recebimento A2 exige documento fiscal principal"));
        const QString xml = documento.XMLAutorizado.isEmpty() ? documento.XMLPreparado : documento.XMLAutorizado;
        // Selecting from the payment copies APROVADO_EM inside the database, so the later
        // HORARIO_IGUAL comparison meets the very same value. An empty proof id is stored as null,
        // the form DiaConfere expects of a dated approval.
        const int64_t inseridos = tx.Executar(
            QStringLiteral("insert into TB_PDV_A2_RECEBIMENTO (ID_PAGAMENTO, ID_VENDA, ID_DOCUMENTO, CHAVE, DIA, "
                           "APROVADO_EM, ID_PROVA_DIA, INTERMEDIADOR, MEIO, TIPO_DOCUMENTO, INTERMEDIADOR_JSON, "
                           "RECEBIDO, TROCO, LIQUIDO, HASH_XML, HASH_MONTAGEM) select p.ID, :V, :DOC, :K, :D, "
                           "p.APROVADO_EM, :PROVA, :I, :M, :T, :J, :R, :TR, :L, :HX, :HM from TB_PDV_PAGAMENTO p "
                           "where p.ID = :P"),
            {{"P", r.Pagamento.ID},
             {"V", v.IDVenda},
             {"DOC", v.IDDocumento},
             {"K", v.Chave},
             {"D", m.Data.date()},
             {"PROVA", r.IDProvaDia.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(r.IDProvaDia)},
             {"I", m.Intermediador},
             {"M", m.Meio},
             {"T", m.TipoDocumento},
             {"J", identidade.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(identidade)},
             {"R", v.Recebido},
             {"TR", v.Troco},
             {"L", m.Valor},
             {"HX", Sha256(xml)},
             {"HM", Sha256(documento.DadosMontagem)}});
        if (inseridos != 1) throw EArquivoSC2026(QStringLiteral("Pagamento desapareceu durante registro A2"));
        // Runs after the insert, so the sum already counts the new row, and may create the total
        // for the first receipt of its key.
        AplicarNoTotalDiario(tx, ChaveDoMovimento(m), true, m.Valor);
        return v;
    });
}

// Returns true only when this call took the receipt out of its total, and false when the payment
// was never registered or is already inactive. The row itself is kept, so later calls can still
// compare it.
bool TAcumulacaoA2FireDAC::Cancelar(const QString& IDPagamento) {
    return EmTransacaoPropria(*FConexao, "a2.cancelar", [&](TTransacao& tx) {
        const TRecebimentoPersistidoSC r = CarregarRecebimento(tx, IDPagamento);
        if (r.Pagamento.Estado != TEstadoPagamento::epCancelado)
            throw EArquivoSC2026(QStringLiteral("A2 exige cancelamento financeiro confirmado"));
        const auto linha = LinhaRecebimento(tx, r.Pagamento.ID);
        if (!linha) return false;
        // Checked before looking at ATIVO, so a row deactivated earlier must also still agree with
        // its payment.
        if (!OrigemConfere(*linha, r))
            throw EArquivoSC2026(QStringLiteral("Cancelamento diverge do recebimento preservado no A2"));
        // The key comes from the stored row, not from the payment, so the value leaves the same
        // total it entered.
        const TChaveA2 k{linha->Data("DIA"), linha->Texto("INTERMEDIADOR"), linha->Texto("MEIO"),
                         linha->Inteiro("TIPO_DOCUMENTO")};
        if (linha->Inteiro("ATIVO") != 1) {
            AplicarNoTotalDiario(tx, k, false, Currency());
            return false;
        }
        tx.Executar(QStringLiteral("update TB_PDV_A2_RECEBIMENTO set ATIVO = 0, CANCELADO_EM = current_timestamp, "
                                   "HASH_CANCELAMENTO = :H where ID_PAGAMENTO = :P and ATIVO = 1"),
                    {{"P", r.Pagamento.ID}, {"H", Sha256(r.Pagamento.DadosRecuperacao)}});
        // The row is inactive by now and no longer in the sum. With receipts of 30.00 and 20.00,
        // cancelling the second takes the total from 50.00 to 30.00, equal to what remains active.
        AplicarNoTotalDiario(tx, k, false, Currency() - linha->Moeda("LIQUIDO"));
        return true;
    });
}

// Proves the totals against their receipts but does not look at the payments; ListarConferido does
// both.
QList<TPagamentoArquivoSC> TAcumulacaoA2FireDAC::Listar(const QDateTime& Inicio, const QDateTime& Fim) {
    return ListarPeriodo(nullptr, Inicio, Fim, false);
}

QList<TPagamentoArquivoSC> TAcumulacaoA2FireDAC::ListarConferido(const QDateTime& Inicio, const QDateTime& Fim) {
    return ListarPeriodo(nullptr, Inicio, Fim, true);
}

// Reads in the caller's transaction, so the list belongs to the same snapshot as the caller's
// other reads. The transaction is left open for the caller to end.
QList<TPagamentoArquivoSC> TAcumulacaoA2FireDAC::ListarNoSnapshot(TTransacao& Transacao, const QDateTime& Inicio,
                                                                  const QDateTime& Fim) {
    if (!Transacao.Ativa()) throw EArquivoSC2026(QStringLiteral("Inicie snapshot para coleta compartilhada A2"));
    return ListarPeriodo(&Transacao, Inicio, Fim, true);
}

namespace {

// Compares payments and receipt rows in both directions for days from inicio up to, but not
// including, fim. The first disagreement throws.
void ConferirPeriodo(TTransacao& tx, const std::shared_ptr<BancoDados::TConexao>& conexao, QDate inicio, QDate fim) {
    // An approval stored in the computer's time lies within a day of its day
    // on the state's calendar: the rows a day around the period, each then
    // placed on its own day.
    const QDateTime antes(inicio.addDays(-1), QTime(0, 0)), depois(fim.addDays(1), QTime(0, 0));
    QList<TRegistro> linhas;
    // Undated payments are fetched whatever the period, since their day is known only after the
    // proof is read. Rows whose own DIA lies in the period come in too, even if the approval time
    // does not.
    BancoDados::TResultado c = tx.Consultar(
        QStringLiteral("select ") + ColunasRecebimentoPersistidoSC() +
            QStringLiteral(
                " from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA left join TB_PDV_A2_RECEBIMENTO r "
                "on r.ID_PAGAMENTO = p.ID where (v.ESTADO in ('CONCLUIDA', 'CANCELADA') or r.ID_PAGAMENTO is not "
                "null) and ((p.APROVADO_EM >= :AI and p.APROVADO_EM < :AF) or (p.APROVADO_EM is null and p.ESTADO "
                "in ('APROVADO', 'CANCELAMENTO_PENDENTE', 'CANCELADO', 'DESCONHECIDO', 'PROCESSANDO')) or (r.DIA >= "
                ":I and r.DIA < :F)) order by p.ID"),
        {{"I", inicio}, {"F", fim}, {"AI", antes}, {"AF", depois}});
    while (c.Proximo())
        linhas.append(c.Registro());
    for (TRecebimentoPersistidoSC r : LerRecebimentosPersistidosSC(linhas)) {
        // Builds the exception without throwing it, so each use needs its own throw; the message
        // starts with the payment's id.
        const auto falha = [&](const char* texto) {
            return EArquivoSC2026(r.Pagamento.ID + QStringLiteral(": ") + QString::fromLatin1(texto));
        };
        const auto linha = LinhaRecebimento(tx, r.Pagamento.ID);
        const TEstadoPagamento estado = r.Pagamento.Estado;
        // A payment merely created or refused brought in no money, so having no row is correct. If
        // it does have one, it goes on to the checks below.
        if (!linha && (estado == TEstadoPagamento::epCriado || estado == TEstadoPagamento::epRecusado)) continue;
        CompletarDia(tx, r);
        if (!r.PossuiDiaComprovado()) throw falha("Recebimento sem data de aprovacao exige conciliacao");
        const QDate dia = r.DiaApuracao().date();
        const auto dentro = [&](QDate d) { return d >= inicio && d < fim; };
        // Skipped only when both days are outside: a row filed under a day of this period is still
        // compared when its payment belongs to another, and the reverse.
        if (!dentro(dia) && (!linha || !dentro(linha->Data("DIA")))) continue;
        if (estado != TEstadoPagamento::epAprovado && estado != TEstadoPagamento::epCancelado)
            throw falha("Resultado financeiro ainda nao definitivo");
        if (!linha) {
            // An approved payment must have a row, while a cancelled one without a row never
            // entered a total and has nothing to take out.
            if (estado == TEstadoPagamento::epAprovado) throw falha("Recebimento aprovado ausente do A2");
            continue;
        }
        if (!OrigemConfere(*linha, r)) throw falha("Origem do recebimento diverge da evidencia A2");
        // A cancelled payment only needs its row inactive; it is outside the totals, so the fiscal
        // comparison below is left to approved ones.
        if (estado == TEstadoPagamento::epCancelado) {
            if (linha->Inteiro("ATIVO") != 0) throw falha("Cancelamento financeiro ainda nao baixado no A2");
            continue;
        }
        if (linha->Inteiro("ATIVO") != 1) throw falha("Recebimento aprovado consta baixado no A2");
        const TDocumentoFiscal documento =
            TArmazenamentoFiscalFireDAC(conexao).CarregarDocumento(linha->Texto("ID_DOCUMENTO"));
        const TVinculoFiscalRecebimentoSC v = TVinculoFiscalRecebimentoSC::Conferir(r, documento);
        // Covers the columns that come from the fiscal document, which OrigemConfere does not
        // compare.
        if (linha->Texto("CHAVE") != v.Chave || linha->Texto("INTERMEDIADOR") != v.Movimento.Intermediador ||
            linha->Texto("MEIO") != v.Movimento.Meio || linha->Inteiro("TIPO_DOCUMENTO") != v.Movimento.TipoDocumento ||
            linha->Moeda("TROCO") != v.Troco || linha->Moeda("LIQUIDO") != v.Movimento.Valor)
            throw falha("Classificacao ou valor A2 diverge da evidencia fiscal");
    }
}

} // namespace

// Shared body of the listings. A null Transacao means a snapshot of its own; otherwise the
// caller's must be a read-only snapshot, so that payments, receipts and totals are all seen as of
// one moment.
QList<TPagamentoArquivoSC> TAcumulacaoA2FireDAC::ListarPeriodo(TTransacao* Transacao, const QDateTime& Inicio,
                                                               const QDateTime& Fim, bool Conferir) {
    if (!Transacao && FConexao->EmTransacao())
        throw EArquivoSC2026(QStringLiteral("Leitura A2 exige transacao propria"));
    if (Transacao &&
        (Transacao->Opcoes().Isolamento != TIsolamento::Instantaneo || !Transacao->Opcoes().SomenteLeitura))
        throw EArquivoSC2026(QStringLiteral("Leitura A2 compartilhada exige snapshot somente leitura"));
    // One day is asked for as 10 May 00:00 to 11 May 00:00; an end of 10 May 23:59 is refused.
    if (!DiaInteiro(Inicio) || !DiaInteiro(Fim) || Inicio >= Fim)
        throw EArquivoSC2026(QStringLiteral("Periodo A2 exige dias completos e fim exclusivo"));
    // Declared outside the if because Transacao and tx point to it until the function returns.
    TTransacao propria;
    if (!Transacao) {
        propria = FConexao->IniciarTransacao({TIsolamento::Instantaneo, true, 0});
        Transacao = &propria;
    }
    TTransacao& tx = *Transacao;
    const QDate inicio = Inicio.date();
    const QDate fim = Fim.date();
    if (Conferir) ConferirPeriodo(tx, FConexao, inicio, fim);
    // The query further down starts from the daily totals and would silently leave out an active
    // receipt that has none, so those are looked for first.
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_PDV_A2_RECEBIMENTO r where r.ATIVO = 1 and r.DIA "
                                         ">= :I and r.DIA < :F and not exists (select 1 from TB_PDV_A2_DIARIO d "
                                         "where d.DIA = r.DIA and d.INTERMEDIADOR = r.INTERMEDIADOR and d.MEIO = "
                                         "r.MEIO and d.TIPO_DOCUMENTO = r.TIPO_DOCUMENTO)"),
                          {{"I", inicio}, {"F", fim}})
            .ComoInteiro() > 0)
        throw EArquivoSC2026(QStringLiteral("Recebimento A2 sem total diario"));
    QList<TPagamentoArquivoSC> movimentos;
    BancoDados::TResultado c = tx.Consultar(
        QStringLiteral("select d.DIA, d.INTERMEDIADOR, d.MEIO, d.TIPO_DOCUMENTO, d.VALOR, (select "
                       "coalesce(sum(r.LIQUIDO), 0) from TB_PDV_A2_RECEBIMENTO r where r.ATIVO = 1 and r.DIA = "
                       "d.DIA and r.INTERMEDIADOR = d.INTERMEDIADOR and r.MEIO = d.MEIO and r.TIPO_DOCUMENTO = "
                       "d.TIPO_DOCUMENTO) as SOMA from TB_PDV_A2_DIARIO d where d.DIA >= :I and d.DIA < :F order "
                       "by d.DIA, d.MEIO, d.TIPO_DOCUMENTO, d.INTERMEDIADOR"),
        {{"I", inicio}, {"F", fim}});
    while (c.Proximo()) {
        const TRegistro l = c.Registro();
        // The stored total is returned only when it equals the sum of its active receipts. A total
        // whose receipts were all cancelled passes as 0.00 and stays among the movements to
        // consolidate.
        if (l.Moeda("VALOR") != l.Moeda("SOMA")) throw EArquivoSC2026(DivergeTotal);
        movimentos.append({QDateTime(l.Data("DIA"), QTime(0, 0)), l.Texto("INTERMEDIADOR"), l.Texto("MEIO"),
                           l.Inteiro("TIPO_DOCUMENTO"), l.Moeda("VALOR")});
    }
    return ConsolidarMovimentosA2(movimentos);
}

} // namespace Kestro::PDV::Fiscal
