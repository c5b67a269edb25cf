/*
 * Builds the SQL conditions that pick the document a sale stands on, seeds the number counters,
 * and takes and proves leases on queue rows. A lease is identified by its worker and version:
 * taking a row raises the version, and the proof accepts only a row that still carries both and
 * has not expired. A worker whose row was taken over therefore fails its next proof. Work under a
 * lease goes through one transaction that starts with that proof.
 */
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

#include <QUuid>

#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/queue/internal/ArmazenamentoFiscalInterno.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

// An original once authorised stays so when later cancelled: its rejected
// substitute never takes its place.
QString DocumentoSubstituido(QStringView d) {
    // The inner alias is built from the outer one, so d = D gives D_S and the two never clash. A
    // rejected substitute still replaces an original that is itself rejected; it fails to do so
    // only when the original is AUTORIZADO or CANCELADO.
    return QStringLiteral("exists (select 1 from TB_PDV_FISCAL_DOCUMENTO %1_S where %1_S.ID_ORIGINAL = %1.ID and not "
                          "(%1_S.ESTADO = 'REJEITADO' and %1.ESTADO in ('AUTORIZADO', 'CANCELADO')))")
        .arg(d);
}

QString SubstitutaSemEfeito(QStringView d) {
    return QStringLiteral("(%1.ESTADO = 'REJEITADO' and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO %1_O where "
                          "%1_O.ID = %1.ID_ORIGINAL and %1_O.ESTADO in ('AUTORIZADO', 'CANCELADO')))")
        .arg(d);
}

// With original A AUTORIZADO and substitute B REJEITADO, A is current and B is not; if B is
// AUTORIZADO instead, only B is. The text is a bare "and" chain, so it needs parentheses when
// joined to an "or" or negated.
QString DocumentoCorrente(QStringView d) {
    return QStringLiteral("not ") + DocumentoSubstituido(d) + QStringLiteral(" and not ") + SubstitutaSemEfeito(d);
}

QString NovoIdentificadorFiscal() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The limit counts UTF-16 units, so a character outside the basic plane takes two of them.
QString Cortar(const QString& texto, int limite) { return texto.size() > limite ? texto.left(limite) : texto; }

// Accepts only ASCII 0 to 9, and an empty text passes; a caller that needs digits must check the
// length itself, as ValidarIdentidadeNumeracao does first.
bool SomenteDigitos(const QString& texto) {
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void ValidarIdentidadeNumeracao(const QString& cnpj, int ambiente, int serie) {
    if (cnpj.size() != 14 || (ambiente != 1 && ambiente != 2) || serie < 0 || serie > 999)
        throw EDocumentoFiscal(QStringLiteral("Identificacao do emitente/ambiente/serie invalida"));
    if (!SomenteDigitos(cnpj))
        throw EDocumentoFiscal(QStringLiteral("CNPJ deve conter somente digitos"));
}

namespace {

// The row held by this reservation, of a sale still concluded, with its lease running.
const QString CondicaoReserva = QStringLiteral(
    " where P.ID = :ID and P.ID_VENDA = :VENDA and P.RESERVADA_POR = :TRAB and P.VERSAO_RESERVA = :VERSAO and "
    "P.ESTADO = 'PROCESSANDO' and P.RESERVADA_ATE > current_timestamp and exists (select 1 from TB_PDV_VENDA V "
    "where V.ID = P.ID_VENDA and V.ESTADO = 'CONCLUIDA')");

} // namespace

void ProvarReservaFiscal(TUnidadeTrabalho& u, const TReservaFiscal& reserva, bool travar) {
    // The touch keeps the row locked until the end of the transaction.
    const QString sql = travar
                            ? QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.VERSAO_RESERVA = P.VERSAO_RESERVA")
                            : QStringLiteral("select 1 from TB_PDV_FISCAL_PENDENCIA P");
    const BancoDados::TListaParametros parametros = {{"ID", reserva.IDPendencia},
                                                     {"VENDA", reserva.IDVenda},
                                                     {"TRAB", reserva.Trabalhador},
                                                     {"VERSAO", reserva.Versao}};
    // The update proves the lease by touching exactly one row, the select by finding one. Writing
    // VERSAO_RESERVA back to itself leaves the reservation valid for later proofs.
    const bool provada = travar ? u.Executar(sql + CondicaoReserva, parametros) == 1
                                : u.Registro(sql + CondicaoReserva, parametros).has_value();
    if (!provada)
        throw EReservaFiscal(QStringLiteral("Reserva fiscal ausente, expirada ou substituida"));
}

void ExecutarComReservaFiscal(TConexao& conexao, const TReservaFiscal& reserva,
                              const std::function<void(TUnidadeTrabalho&)>& acao,
                              Vendas::TComandosPreparados* comandos) {
    if (!acao)
        throw EArgumentNilException(QStringLiteral("Conexao/Acao"));
    if (conexao.EmTransacao())
        throw EReservaFiscal(QStringLiteral("Operacao fiscal exige transacao propria"));
    TUnidadeTrabalho u(conexao, comandos);
    ProvarReservaFiscal(u, reserva, true);
    // Expiry is tested once, in the proof. If the lease runs out while acao works, the row lock
    // still keeps another worker from taking the row before this transaction ends.
    acao(u);
    u.Confirmar();
}

// Comandos is built from the member because the parameter has been moved from, so the class must
// declare Conexao before Comandos.
TArmazenamentoFiscalFireDAC::TImpl::TImpl(std::shared_ptr<TConexao> conexao, TOpcoesArmazenamentoFiscal opcoes)
    : Conexao(std::move(conexao)), Opcoes(std::move(opcoes)), Comandos(*Conexao) {}

void TArmazenamentoFiscalFireDAC::TImpl::ExigirSemTransacao(const QString& mensagem) const {
    if (Conexao->EmTransacao())
        throw EReservaFiscal(mensagem);
}

namespace {

// Checked before TImpl is built, because its constructor dereferences the connection.
std::shared_ptr<TConexao> ExigirConexao(std::shared_ptr<TConexao> conexao) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    return conexao;
}

} // namespace

TArmazenamentoFiscalFireDAC::TArmazenamentoFiscalFireDAC(std::shared_ptr<TConexao> conexao,
                                                         TOpcoesArmazenamentoFiscal opcoes)
    : FImpl(std::make_unique<TImpl>(ExigirConexao(std::move(conexao)), std::move(opcoes))) {}

// Defined here, where TImpl is complete, as the unique_ptr needs to delete it.
TArmazenamentoFiscalFireDAC::~TArmazenamentoFiscalFireDAC() = default;

// Can be repeated at will and never changes an existing counter. With 150 stored, a seed of 100 is
// accepted and 150 stays; with 100 stored, a seed of 150 raises, and a missing row is inserted
// with the seed.
void TArmazenamentoFiscalFireDAC::InicializarNumeracao(const QString& cnpj, int ambiente, int serie, int ultimo) {
    ValidarIdentidadeNumeracao(cnpj, ambiente, serie);
    if (ultimo < 0 || ultimo > 999999999)
        throw EDocumentoFiscal(QStringLiteral("Numeracao inicial invalida"));
    const auto inicializar = [&] {
        FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) {
            const auto atual = u.Registro(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO "
                                                         "where CNPJ = :CNPJ and AMBIENTE = :AMB and SERIE = :SERIE"),
                                          {{"CNPJ", cnpj}, {"AMB", ambiente}, {"SERIE", serie}});
            if (atual) {
                if (atual->Inteiro(0) < ultimo)
                    throw EDocumentoFiscal(
                        QStringLiteral("Contador fiscal menor que a semente informada; reconciliar antes de emitir"));
                return;
            }
            u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) "
                                      "values (:CNPJ, :AMB, :SERIE, :ULTIMO)"),
                       {{"CNPJ", cnpj}, {"AMB", ambiente}, {"SERIE", serie}, {"ULTIMO", ultimo}});
        });
    };
    try {
        inicializar();
    } catch (const EBancoDados& e) {
        // Another terminal created the counter meanwhile: check it as it stands now.
        if (!e.ViolacaoChaveUnica())
            throw;
        // Runs in a fresh transaction, whose select can find the other terminal's row and compare
        // it with the seed. A second failure passes to the caller.
        inicializar();
    }
}

bool TArmazenamentoFiscalFireDAC::TentarReservar(const QString& idPendencia, const QString& trabalhador, int segundos,
                                                 TReservaFiscal& reserva) {
    reserva = {};
    if (trabalhador.trimmed().isEmpty() || trabalhador.size() > 36 || segundos < 10 || segundos > 3600)
        throw EReservaFiscal(QStringLiteral("Parametros de reserva invalidos"));
    try {
        return FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) {
            // Test and take are one statement, so two workers cannot both win the row. It takes a
            // waiting row that is due or a PROCESSANDO row whose lease ran out. Raising the
            // version from 4 to 5 shuts out the former holder of 4, even when the worker name is
            // the same.
            const int64_t tomadas = u.Executar(
                QStringLiteral(
                    "update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'PROCESSANDO', P.RESERVADA_POR = :TRAB, "
                    "P.RESERVADA_ATE = dateadd(cast(:SEG as integer) second to current_timestamp), "
                    "P.VERSAO_RESERVA = P.VERSAO_RESERVA + 1 "
                    "where P.ID = :ID and exists (select 1 from TB_PDV_VENDA V where V.ID = P.ID_VENDA "
                    "and V.ESTADO = 'CONCLUIDA') and ((P.ESTADO in ('PENDENTE', 'AGUARDANDO') and "
                    "P.PROXIMA_EXECUCAO <= current_timestamp) or (P.ESTADO = 'PROCESSANDO' and "
                    "P.RESERVADA_ATE <= current_timestamp))"),
                {{"TRAB", trabalhador}, {"SEG", segundos}, {"ID", idPendencia}});
            // No row matched: unknown id, not yet due, still leased, or a sale that is not
            // concluded.
            if (tomadas != 1)
                return false;
            // Read in the same transaction as the update, so the version is the one just written
            // and the row is certain to be there.
            const auto linha = u.Registro(
                QStringLiteral("select ID_VENDA, VERSAO_RESERVA from TB_PDV_FISCAL_PENDENCIA where ID = :ID"),
                {{"ID", idPendencia}});
            reserva.IDPendencia = idPendencia;
            reserva.IDVenda = linha->Texto("ID_VENDA");
            reserva.Trabalhador = trabalhador;
            reserva.Versao = linha->Inteiro64("VERSAO_RESERVA");
            return true;
        });
    } catch (const EBancoDados& e) {
        // The lease may already be filled in when the commit fails, so it is emptied again: a
        // caller must not hold a reservation that was rolled back.
        reserva = {};
        if (!e.ConflitoBloqueio())
            throw;
        return false; // locked by another transaction: busy
    } catch (...) {
        reserva = {};
        throw;
    }
}

} // namespace Kestro::PDV::Fiscal
