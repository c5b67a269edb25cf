/*
 * Carries the outcome of sales to the DAVs and pre-sales they came from. TAgendadorOrigens repeats
 * CicloOrigens on its own thread: a cycle first works the origins queue through
 * TGatewayOrigensFireDAC, then at most one due pre-sale cancellation through
 * TCancelarPreVendaRegistradaFireDAC. The operator's path, CancelarPreVendaAberta, ends in the
 * same CancelarPreVendaServidor but never accepts a finalised pre-sale. Both state changes lock
 * the row before judging it and treat a row already in the wanted state as done, so a repeated
 * step does no harm.
 */
#include "backoffice/OrigensRetaguarda.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "sale/origens/ConclusaoHistorica.h"

namespace Kestro::PDV::Retaguarda {

using BancoDados::TConexao;
using BancoDados::TTransacao;
using Vendas::EOrigemInvalida;
using Vendas::TPendenciaOrigem;

// Both connections are borrowed: they are not deleted here and must outlive the gateway.
TGatewayOrigensFireDAC::TGatewayOrigensFireDAC(TConexao* servidor, TConexao* local)
    : FServidor(servidor), FLocal(local) {
    if (!FServidor) throw EArgumentNilException(QStringLiteral("Servidor"));
    if (!FLocal) throw EArgumentNilException(QStringLiteral("Local"));
}

namespace {

// The tables an origin reaches; the statement is built from these only.
struct TAlvoOrigem {
    // Table and column names cannot be bound as parameters, so these go into the statement text,
    // while the id and the new state are bound.
    const char* Tabela;
    const char* Chave;
    const char* Coluna;
    // True selects the update that also sets ENVIADO to 'N'.
    bool DAV;
};
constexpr TAlvoOrigem AlvoDAV{"TB_DAV", "ID_DAV", "SITUACAO", true};
constexpr TAlvoOrigem AlvoPreVenda{"TBPREVENDA", "PRV_IDPREVENDA", "PRV_SITUACAO", false};

} // namespace

// Chooses the table and the connection from the origin's type, then locks, checks and updates the
// row in one transaction. A DAV is changed in the local database, a pre-sale in the back office.
void TGatewayOrigensFireDAC::Aplicar(const TPendenciaOrigem& origem) {
    if (origem.ID <= 0 || (origem.Destino != u'F' && origem.Destino != u'C'))
        throw EOrigemInvalida(QStringLiteral("Destino ou identidade da origem invalida"));
    const TAlvoOrigem* alvo = nullptr;
    TConexao* conexao = nullptr;
    if (origem.Tipo == QLatin1String("DAV")) {
        if (origem.Destino != u'F')
            throw EOrigemInvalida(QStringLiteral("DAV nao permite cancelamento por esta rotina"));
        alvo = &AlvoDAV;
        conexao = FLocal;
    } else if (origem.Tipo == QLatin1String("PREVENDA")) {
        alvo = &AlvoPreVenda;
        conexao = FServidor;
    } else {
        throw EOrigemInvalida(QStringLiteral("Tipo de origem invalido"));
    }
    // The transaction begun below is confirmed here, so it must not mix with work that a caller
    // has open on the same connection.
    if (conexao->EmTransacao()) throw Exception(QStringLiteral("Gateway exige conexao exclusiva livre"));
    conexao->Abrir();
    TTransacao tx = conexao->IniciarTransacao();
    const QString tabela = QString::fromLatin1(alvo->Tabela), chave = QString::fromLatin1(alvo->Chave),
                  coluna = QString::fromLatin1(alvo->Coluna);
    // "with lock" holds the row until the transaction ends, so the state judged below cannot be
    // changed by another connection before the update.
    const auto r = tx.ConsultarRegistro(QStringLiteral("select %1 from %2 where %3 = :ID with lock").arg(coluna, tabela, chave),
                                        {{QStringLiteral("ID"), origem.ID}});
    if (!r) throw EOrigemInvalida(QStringLiteral("Origem nao encontrada na retaguarda"));
    const QString situacao = r->Nulo(0) ? QString() : r->Texto(0).trimmed();
    // A row already in the target state is only confirmed, which lets an origin be applied twice;
    // ENVIADO is then left as it was.
    if (situacao != QString(origem.Destino)) {
        // With target 'F', a row in 'A' or 'L' is updated and one in 'C' is refused. With target
        // 'C', a pre-sale in 'A', 'L' or 'F' is updated. A null state reads as empty text and is
        // refused.
        if (situacao == QLatin1String("C") ||
            (situacao != QLatin1String("A") && situacao != QLatin1String("L") && situacao != QLatin1String("F")))
            throw EOrigemInvalida(QStringLiteral("Situacao da origem impede a operacao: ") + situacao);
        // A DAV changed here goes to the back office again.
        const QString sql = alvo->DAV ? QStringLiteral("update %1 set %2 = :D, ENVIADO = 'N' where %3 = :ID")
                                      : QStringLiteral("update %1 set %2 = :D where %3 = :ID");
        // The id must match exactly one row; any other count throws before the transaction is
        // confirmed.
        if (tx.Executar(sql.arg(tabela, coluna, chave),
                        {{QStringLiteral("D"), QString(origem.Destino)}, {QStringLiteral("ID"), origem.ID}}) != 1)
            throw EOrigemInvalida(QStringLiteral("Origem nao atualizada"));
    }
    tx.Confirmar();
    PontoFalha("retaguarda.origem_aplicada");
}

void CancelarPreVendaServidor(TConexao& servidor, int preVenda, bool permitirFinalizada) {
    if (preVenda <= 0) throw EArgumentException(QStringLiteral("Pre-venda invalida"));
    TTransacao tx = Vendas::IniciarTransacaoCancelamento(servidor);
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select PRV_SITUACAO from TBPREVENDA where PRV_IDPREVENDA = :ID with lock"),
        {{QStringLiteral("ID"), preVenda}});
    if (!r) throw EInvalidOpException(QStringLiteral("Pre-venda nao encontrada na retaguarda"));
    // A null state becomes empty text, which matches none of the accepted states and so ends in
    // the exception below.
    const QString s = r->Nulo(0) ? QString() : r->Texto(0).trimmed();
    // A pre-sale already in 'C' succeeds without an update, so a cancellation can be retried after
    // its first answer was lost. One in 'F' passes only with permitirFinalizada, and one in 'L' is
    // refused either way.
    if (s != QLatin1String("C")) {
        if (s == QLatin1String("A") || (s == QLatin1String("F") && permitirFinalizada))
            tx.Executar(QStringLiteral("update TBPREVENDA set PRV_SITUACAO = 'C' where PRV_IDPREVENDA = :ID"),
                        {{QStringLiteral("ID"), preVenda}});
        else
            throw EInvalidOpException(QStringLiteral("Situacao da pre-venda impede o cancelamento solicitado"));
    }
    tx.Confirmar();
    PontoFalha("retaguarda.prevenda_cancelada");
}

TCancelarPreVendaAbertaFireDAC::TCancelarPreVendaAbertaFireDAC(TConexao* conexao) : FConexao(conexao) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

void TCancelarPreVendaAbertaFireDAC::Cancelar(int preVenda) { CancelarPreVendaServidor(*FConexao, preVenda, false); }

TCancelarPreVendaRegistradaFireDAC::TCancelarPreVendaRegistradaFireDAC(TConexao* local, TConexao* servidor)
    : FLocal(local), FServidor(servidor) {
    if (!FLocal || !FServidor) throw EArgumentNilException(QStringLiteral("Conexoes"));
}

// Decides from local data whether a finalised pre-sale may be cancelled, then acts on the back
// office. Without a matching pending row conclusao stays false, and only an open pre-sale can be
// cancelled. A row that fails the check throws before the back office is touched.
void TCancelarPreVendaRegistradaFireDAC::Cancelar(int preVenda) {
    bool conclusao = false;
    {
        TTransacao tx = FLocal->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // The inner join finds a row only if the pending control record names, in ID_CANCELAMENTO,
        // an existing historic conclusion.
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select H.ID_PEDIDO, H.DADOS, H.REGISTRO_HASH, C.TERMINAL, C.OPERADOR"
                           " from TB_PDV_PREVENDA_CONTROLE C join TB_PDV_HIST_CONCLUSAO H"
                           " on H.ID_PEDIDO = C.ID_CANCELAMENTO where C.ID_PREVENDA = :P and C.ESTADO = 'PENDENTE'"),
            {{QStringLiteral("P"), preVenda}});
        tx.Confirmar();
        if (r) {
            const QString dados = r->Texto("DADOS");
            bool integra = false;
            try {
                const Vendas::TConclusaoHistorica c = Vendas::TConclusaoHistorica::DeJSON(dados);
                // Writing the parsed conclusion back must give exactly the stored text, and the
                // hash of that text must match the stored one. Order, pre-sale and operator must
                // then agree with the records; a null operator fails.
                integra = c.ParaJSON() == dados && Vendas::HashConclusaoHistorica(dados) == r->Texto("REGISTRO_HASH") &&
                          c.Pedido == r->Texto("ID_PEDIDO") && c.PreVenda == preVenda && !r->Nulo("OPERADOR") &&
                          c.Operador == r->Inteiro("OPERADOR");
            } catch (const Exception&) {
                // Text that cannot be parsed counts as a mismatch and raises the same error as a
                // failed comparison.
                integra = false;
            }
            if (!integra) throw EInvalidOpException(QStringLiteral("Fila da pre-venda diverge da conclusao historica"));
            conclusao = true;
        }
    }
    CancelarPreVendaServidor(*FServidor, preVenda, conclusao);
}

Vendas::TCancelamentoPreVenda CancelarPreVendaAberta(const BancoDados::TParametrosConexao& parLocal,
                                                     const BancoDados::TParametrosConexao& parServidor, int preVenda,
                                                     int terminal, int operador) {
    // Both connections are declared before processar, whose parts hold their addresses, so they
    // are destroyed after it.
    TConexao local(parLocal);
    TConexao servidor(parServidor);  // opened by the back-office update
    local.Abrir();
    Vendas::TProcessarCancelamentoPreVenda processar(std::make_shared<Vendas::TRegistroCancelamentoPreVendaFireDAC>(&local),
                                                     std::make_shared<TCancelarPreVendaAbertaFireDAC>(&servidor));
    return processar.Executar(preVenda, terminal, operador);
}

int CicloOrigens(const BancoDados::TParametrosConexao& parLocal, const BancoDados::TParametrosConexao& parServidor,
                 const std::function<bool()>& terminado) {
    // Every statement of a cycle is bounded (5 s) on both connections.
    const auto limitado = [](BancoDados::TParametrosConexao p) {
        // Only a missing limit is filled in: 0 becomes 5000, while 8000 stays 8000. The parameters
        // are a copy, so the caller's are unchanged.
        if (p.TempoLimiteComandoMs <= 0) p.TempoLimiteComandoMs = 5000;
        return p;
    };
    TConexao local(limitado(parLocal));
    TConexao servidor(limitado(parServidor)); // opened when first needed
    local.Abrir();
    auto armazenamento = std::make_shared<Vendas::TArmazenamentoOrigensFireDAC>(&local);
    auto gateway = std::make_shared<TGatewayOrigensFireDAC>(&servidor, &local);
    Vendas::TProcessarOrigens processar(armazenamento, gateway);
    int passos = 0;
    // A stop request is seen between steps, not within one. The call that finds the queue empty
    // counts too: three calls with work and a fourth answering poSemPendencia give 4.
    while (passos < 10 && !terminado()) {
        ++passos;
        if (processar.Executar() == Vendas::TSituacaoProcessamentoOrigem::poSemPendencia) break;
    }
    if (terminado()) return passos;
    // Declared outside the block so that the read transaction is over before the cancellation
    // starts its own on the same local connection.
    std::optional<BancoDados::TRegistro> devido;
    {
        TTransacao tx = local.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        devido = tx.ConsultarRegistro(QStringLiteral(
            "select first 1 ID_PREVENDA, TERMINAL, OPERADOR from TB_PDV_PREVENDA_CONTROLE"
            " where ESTADO = 'PENDENTE' and PROXIMA_EXECUCAO <= current_timestamp order by PROXIMA_EXECUCAO, ID_PREVENDA"));
        tx.Confirmar();
    }
    if (devido) {
        // An error raised here leaves the cycle and reaches TAgendadorOrigens::Executar, which
        // records it; origins handled earlier in the cycle are not undone by it.
        Vendas::TProcessarCancelamentoPreVenda cancelamento(
            std::make_shared<Vendas::TRegistroCancelamentoPreVendaFireDAC>(&local),
            std::make_shared<TCancelarPreVendaRegistradaFireDAC>(&local, &servidor));
        (void)cancelamento.Executar(devido->Inteiro("ID_PREVENDA"), devido->Nulo("TERMINAL") ? 0 : devido->Inteiro("TERMINAL"),
                                    devido->Nulo("OPERADOR") ? 0 : devido->Inteiro("OPERADOR"));
    }
    return passos;
}

// Calls configurar twice, with true for the local parameters and false for the back office.
std::unique_ptr<TAgendadorOrigens> TAgendadorOrigens::CriarComConfiguracao(const TConfigurar& configurar) {
    BancoDados::TParametrosConexao local, servidor;
    configurar(local, true);
    configurar(servidor, false);
    return std::make_unique<TAgendadorOrigens>(local, 30000, servidor);
}

TAgendadorOrigens::TAgendadorOrigens(const BancoDados::TParametrosConexao& local, int intervaloMs,
                                     const BancoDados::TParametrosConexao& servidor)
    : FLocal(local), FServidor(servidor), FIntervalo(intervaloMs) {
    if (FLocal.Banco.trimmed().isEmpty() || FServidor.Banco.trimmed().isEmpty() || intervaloMs <= 0)
        throw EArgumentException(QStringLiteral("Conexoes e intervalo obrigatorios"));
    // Started last, after the arguments are checked and the other members are built, because the
    // new thread uses them at once.
    FThread = std::thread([this] { Executar(); });
}

// Waits for the thread, which may still have to finish the step or cancellation it is in.
TAgendadorOrigens::~TAgendadorOrigens() {
    SolicitarParada();
    if (FThread.joinable()) FThread.join();
}

void TAgendadorOrigens::SolicitarParada() {
    // The atomic flag is what a running cycle polls; FPararSolicitado, under the mutex, is what
    // wakes the pause between cycles.
    FTerminado = true;
    {
        // Without the mutex the flag could change between the waiter's test and its sleep, and the
        // notification would be lost for a whole interval.
        std::lock_guard trava(FProtecao);
        FPararSolicitado = true;
    }
    FParar.notify_all();
}

QString TAgendadorOrigens::UltimoErro() const {
    std::lock_guard trava(FProtecao);
    return FUltimoErro;
}

void TAgendadorOrigens::Executar() {
    while (!FTerminado) {
        // Starts empty in each cycle, so a successful cycle clears the error of the one before.
        QString erro;
        try {
            CicloOrigens(FLocal, FServidor, [this] { return FTerminado.load(); });
        } catch (const Exception& e) {
            erro = NomeClasseExcecao(e) + QStringLiteral(": ") + e.Mensagem();
        } catch (const std::exception& e) {
            erro = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
        }
        {
            std::lock_guard trava(FProtecao);
            FUltimoErro = erro;
        }
        // Counts failed cycles too, and only after the error text has been stored.
        ++FCiclos;
        std::unique_lock trava(FProtecao);
        // The interval runs from the end of one cycle to the start of the next. The mutex is
        // released while waiting, and a true answer means that a stop was requested.
        if (FParar.wait_for(trava, std::chrono::milliseconds(FIntervalo), [this] { return FPararSolicitado; })) break;
    }
    FEncerrado = true;
}

} // namespace Kestro::PDV::Retaguarda
