/*
 * Keeps the offline contingency periods of a series (CNPJ, environment and series) in the
 * database: one table holds the periods, another points to the active one. Opening, consulting and
 * closing a period each run in a transaction of their own that locks the numbering counter before
 * reading the open period, so terminals sharing a series take turns. While a period is open, sales
 * go offline except for one normal attempt each time the check window runs out. The counter row
 * must exist before any of this, which is why the start-up routine sets the numbering first.
 */
#include "nfce/emission/ContingenciaFiscalFireDAC.h"

#include <QUuid>
#include <algorithm>

#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

namespace {

// Called from the constructor's initialiser, so an object without a connection is never built and
// the methods can use FConexao unchecked.
std::shared_ptr<TConexao> ExigirConexao(std::shared_ptr<TConexao> conexao) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    return conexao;
}

// The counter's lock serialises contingency decisions with numbering.
void TravarContador(TTransacao& tx, const QString& cnpj, int ambiente, int serie) {
    // Only the row's existence matters; the number is not used. Firebird's "with lock" holds the
    // row until the transaction ends, and with no row there would be nothing to lock, hence the
    // exception.
    if (!tx.ConsultarRegistro(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where CNPJ = :C and "
                                             "AMBIENTE = :A and SERIE = :S with lock"),
                              {{"C", cnpj}, {"A", ambiente}, {"S", serie}}))
        throw EDocumentoFiscal(QStringLiteral("Inicialize a numeracao antes da contingencia"));
}

// An empty Periodo.ID means that no period is open; EmEspera is then false and says nothing.
struct TPeriodoAberto {
    TPeriodoContingencia Periodo;
    bool EmEspera = false; // PROXIMA_VERIFICACAO still ahead of the database clock
};

// The wait is judged by the database clock, so differing terminal clocks do not matter. The
// comparison is strict: with PROXIMA_VERIFICACAO at 10:05:00 the period is waiting at 10:04:59 and
// no longer at 10:05:00.
TPeriodoAberto LerPeriodoAberto(TTransacao& tx, const QString& cnpj, int ambiente, int serie) {
    TPeriodoAberto aberto;
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select C.ID, C.INICIO, C.MOTIVO, case when C.PROXIMA_VERIFICACAO > current_timestamp then 1 "
                       "else 0 end as EM_ESPERA from TB_PDV_CONTINGENCIA_ATIVA A join TB_PDV_CONTINGENCIA C on "
                       "C.ID = A.ID_PERIODO where A.CNPJ = :C and A.AMBIENTE = :A and A.SERIE = :S and "
                       "C.ENCERRADA_EM is null"),
        {{"C", cnpj}, {"A", ambiente}, {"S", serie}});
    if (!r)
        return aberto;
    aberto.Periodo = {r->Texto("ID"), r->Texto("MOTIVO"), r->DataHora("INICIO")};
    aberto.EmEspera = r->Inteiro("EM_ESPERA") == 1;
    return aberto;
}

} // namespace

TContingenciaFiscalFireDAC::TContingenciaFiscalFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(ExigirConexao(std::move(conexao))) {}

// Runs acao in a new transaction, commits and returns its result; an exception from acao leaves
// before the commit. The result is stored in a variable, so acao must return a value, and the
// deduced return type requires this definition to precede its uses.
template <typename F>
auto TContingenciaFiscalFireDAC::EmTransacaoPropria(F&& acao) {
    // Inside a caller's transaction the counter lock would last until that one ended, so an open
    // transaction is refused.
    if (FConexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Contingencia exige transacao propria"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    auto resultado = acao(tx);
    tx.Confirmar();
    return resultado;
}

// Opens a period or returns the one already open, unchanged: a second terminal activating the same
// series gets the first one's ID, reason and start, and its own reason is dropped.
TPeriodoContingencia TContingenciaFiscalFireDAC::Ativar(const QString& cnpj, int ambiente, int serie, int terminal,
                                                        const QString& unidadeFederativa, const QString& motivo) {
    const QString uf = unidadeFederativa.trimmed().toUpper();
    const QString razao = motivo.trimmed();
    // Checked before any lock is taken. The reason is measured after trimming, so blanks do not
    // help to reach 15 characters.
    if (!UFComRegraRecuperacaoNFCe(uf) || terminal <= 0 || razao.size() < 15)
        throw EDocumentoFiscal(QStringLiteral("UF, terminal ou motivo de contingencia invalidos"));
    return EmTransacaoPropria([&](TTransacao& tx) {
        TravarContador(tx, cnpj, ambiente, serie);
        const TPeriodoAberto aberto = LerPeriodoAberto(tx, cnpj, ambiente, serie);
        if (!aberto.Periodo.ID.isEmpty())
            return aberto.Periodo;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The first check lies SegundosVerificacao ahead, so a new period starts out waiting and
        // sales go offline at once. The reason is cut to 255 characters.
        tx.Executar(QStringLiteral("insert into TB_PDV_CONTINGENCIA (ID, CNPJ, AMBIENTE, SERIE, TERMINAL, UF, MOTIVO, "
                                   "PROXIMA_VERIFICACAO) values (:ID, :C, :A, :S, :T, :UF, :M, dateadd(%1 second to "
                                   "current_timestamp))")
                        .arg(SegundosVerificacao),
                    {{"ID", id},
                     {"C", cnpj},
                     {"A", ambiente},
                     {"S", serie},
                     {"T", terminal},
                     {"UF", uf},
                     {"M", razao.left(255)}});
        // LerPeriodoAberto finds a period only through this row, so both inserts belong in one
        // transaction.
        tx.Executar(QStringLiteral("insert into TB_PDV_CONTINGENCIA_ATIVA (CNPJ, AMBIENTE, SERIE, ID_PERIODO) "
                                   "values (:C, :A, :S, :ID)"),
                    {{"C", cnpj}, {"A", ambiente}, {"S", serie}, {"ID", id}});
        // INICIO is not among the inserted columns; reading the period back picks up the value the
        // database holds.
        return LerPeriodoAberto(tx, cnpj, ambiente, serie).Periodo;
    });
}

// True means emit offline. False has two meanings, told apart by periodo: an empty ID means no
// contingency, a filled one means that the window ran out and this caller should try a normal
// emission.
bool TContingenciaFiscalFireDAC::UsarOffline(const QString& cnpj, int ambiente, int serie,
                                             TPeriodoContingencia& periodo) {
    periodo = {};
    const TPeriodoAberto aberto = EmTransacaoPropria([&](TTransacao& tx) {
        TravarContador(tx, cnpj, ambiente, serie);
        TPeriodoAberto a = LerPeriodoAberto(tx, cnpj, ambiente, serie);
        // The window passed: one normal emission is tried and the next
        // window starts.
        if (!a.Periodo.ID.isEmpty() && !a.EmEspera)
            tx.Executar(QStringLiteral("update TB_PDV_CONTINGENCIA set PROXIMA_VERIFICACAO = dateadd(%1 second to "
                                       "current_timestamp) where ID = :ID")
                            .arg(SegundosVerificacao),
                        {{"ID", a.Periodo.ID}});
        // EmEspera still holds the value read before the update. This caller therefore gets false
        // and makes the attempt, while the next one, held back by the counter lock until the
        // commit, finds the new window and gets true.
        return a;
    });
    periodo = aberto.Periodo;
    return !aberto.Periodo.ID.isEmpty() && aberto.EmEspera;
}

// Closes a period. An empty ID does nothing and an unknown one raises, while a period that is no
// longer the open one is left alone without an error.
void TContingenciaFiscalFireDAC::Encerrar(const QString& idPeriodo) {
    if (idPeriodo.isEmpty())
        return;
    EmTransacaoPropria([&](TTransacao& tx) {
        // Read without the lock, only to learn which counter to lock. Whether the period is still
        // open is decided after locking.
        const auto identidade =
            tx.ConsultarRegistro(QStringLiteral("select CNPJ, AMBIENTE, SERIE from TB_PDV_CONTINGENCIA where ID = :ID"),
                                 {{"ID", idPeriodo}});
        if (!identidade)
            throw EDocumentoFiscal(QStringLiteral("Periodo de contingencia nao encontrado"));
        const QString cnpj = identidade->Texto("CNPJ");
        const int ambiente = identidade->Inteiro("AMBIENTE"), serie = identidade->Inteiro("SERIE");
        TravarContador(tx, cnpj, ambiente, serie);
        if (LerPeriodoAberto(tx, cnpj, ambiente, serie).Periodo.ID != idPeriodo)
            return 0;
        tx.Executar(QStringLiteral("delete from TB_PDV_CONTINGENCIA_ATIVA where ID_PERIODO = :ID"),
                    {{"ID", idPeriodo}});
        tx.Executar(QStringLiteral("update TB_PDV_CONTINGENCIA set ENCERRADA_EM = current_timestamp where ID = :ID and "
                                   "ENCERRADA_EM is null"),
                    {{"ID", idPeriodo}});
        return 0;
    });
}

// Sets the counter, then brings the series to the requested mode: offline opens a period, online
// closes the open one. The operador and terminal callbacks are called only in the offline case.
void InicializarNumeracaoNFCe(const std::shared_ptr<TConexao>& conexao, IArmazenamentoFiscal& armazenamento,
                              const TNumeracaoTerminalNFCe& contexto, bool offline,
                              const std::function<int()>& operador, const std::function<int()>& terminal) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    int legado = 0;
    {
        TTransacao tx = conexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        // Highest number among the model 65 sales of this series, or 0 if there are none. The
        // larger of this and the configured number is used: 120 configured and 135 found give 135.
        legado =
            tx.ConsultarValor(QStringLiteral("select coalesce(max(DFE_NUMERO), 0) from TB_CUPOM where DFE_MODELO = 65 "
                                             "and DFE_SERIE = :S"),
                              {{"S", contexto.Serie}})
                .ComoInteiro();
        // Ended here because the contingency calls below refuse to run while the connection has a
        // transaction open.
        tx.Desfazer();
    }
    armazenamento.InicializarNumeracao(contexto.CNPJ, contexto.Ambiente, contexto.Serie,
                                       std::max(contexto.UltimoNumero, legado));
    TContingenciaFiscalFireDAC contingencia(conexao);
    if (offline) {
        (void)contingencia.Ativar(contexto.CNPJ, contexto.Ambiente, contexto.Serie, terminal(), contexto.UF,
                                  QStringLiteral("Entrada manual em contingencia NFC-e pelo operador ") +
                                      QString::number(operador()));
        return;
    }
    // Called for the open period's ID; the answer is ignored. With no open period the ID stays
    // empty and Encerrar returns at once.
    TPeriodoContingencia periodo;
    (void)contingencia.UsarOffline(contexto.CNPJ, contexto.Ambiente, contexto.Serie, periodo);
    contingencia.Encerrar(periodo.ID);
}

} // namespace Kestro::PDV::Fiscal
