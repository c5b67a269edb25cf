/*
 * Runs a background loop that asks the main thread for permission, carries out one fiscal cycle on
 * a new connection and then waits for the interval or a signal. The question goes out as a queued
 * call and its answer comes back through a shared record, which a stop can cancel. The cycle's
 * steps receive a predicate that puts the same question again, so permission can be withdrawn
 * midway. The rule that answers uses the turn counter to tell which questions belong to one turn.
 */
#include "nfce/queue/AgendadorFiscal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <exception>

#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "nfce/queue/LoteFiscal.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

void TEventosAgendadorFiscal::SinalizarParada() {
    {
        // The flag changes under the lock the waiter holds while testing it; otherwise a signal
        // could fall between the test and the sleep and be lost. Nothing clears FParar, so a stop
        // is final for this object.
        std::lock_guard l(FTrava);
        FParar = true;
    }
    FSinal.notify_all();
}

void TEventosAgendadorFiscal::SinalizarExecucao() {
    {
        std::lock_guard l(FTrava);
        FExecutar = true;
    }
    FSinal.notify_all();
}

bool TEventosAgendadorFiscal::Esperar(uint32_t ms) {
    std::unique_lock l(FTrava);
    Aguardar(l, FSinal, ms, [this] { return FParar || FExecutar; });
    // Cleared after a timeout too. A request made while a cycle is running stays set until here,
    // so the next wait returns at once.
    FExecutar = false;
    return FParar;
}

void TEventosAgendadorFiscal::Aguardar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal,
                                       uint32_t ms, const std::function<bool()>& acordar) {
    sinal.wait_for(trava, std::chrono::milliseconds(ms), acordar);
}

// One question to the main thread. The answer is written under its own lock;
// a stop cancels it, after which the queued call on the main thread does
// nothing (it may run after the scheduler is gone).
struct TAgendadorFiscal::TPergunta {
    std::mutex Trava;
    std::condition_variable Sinal;
    bool Respondida = false;
    bool Cancelada = false;
    bool Resposta = false;
    std::exception_ptr Erro;

    void Cancelar() {
        {
            std::lock_guard l(Trava);
            Cancelada = true;
        }
        Sinal.notify_all();
    }
};

// FEventos is copied from opcoes before FOpcoes moves it away; that order comes from the member
// declarations in the class, not from this list.
TAgendadorFiscal::TAgendadorFiscal(TParametrosConexao parametros, int terminal,
                                   std::shared_ptr<IExecutorFilaFiscal> executor, uint32_t intervalo, QString uf,
                                   TPodeExecutarAgendamentoFiscal podeExecutar, TOpcoesAgendadorFiscal opcoes)
    : FParametros(std::move(parametros)), FExecutor(std::move(executor)), FEventos(opcoes.Eventos),
      FOpcoes(std::move(opcoes)), FTrabalhador(NovoIdentificador()), FUF(std::move(uf)), FTerminal(terminal),
      FIntervalo(intervalo), FPodeExecutar(std::move(podeExecutar)) {
    if (FParametros.Banco.trimmed().isEmpty() || !FExecutor || FTerminal <= 0 || FIntervalo == 0)
        throw EArgumentException(QStringLiteral("Parametros do agendador fiscal invalidos"));
    if (!FEventos)
        FEventos = std::make_shared<TEventosAgendadorFiscal>();
    // Last step, since the new thread may use FEventos at once.
    FThread = std::thread([this] { Executar(); });
}

TAgendadorFiscal::~TAgendadorFiscal() {
    SolicitarParada();
    if (FThread.joinable())
        FThread.join();
}

void TAgendadorFiscal::SolicitarParada() {
    // Set before FProtecao is taken: PodeExecutarNaThreadPrincipal tests it again under that lock
    // before publishing its question. Either it sees the flag there, or the question is already in
    // FPergunta and gets cancelled here.
    FTerminado = true;
    {
        std::lock_guard l(FProtecao);
        if (FPergunta)
            FPergunta->Cancelar();
    }
    FEventos->SinalizarParada();
    FEventos->SinalizarExecucao();
}

void TAgendadorFiscal::SolicitarCiclo() { FEventos->SinalizarExecucao(); }

QString TAgendadorFiscal::UltimoErro() const {
    std::lock_guard l(FProtecao);
    return FUltimoErro;
}

void TAgendadorFiscal::DefinirUltimoErro(const QString& texto) {
    std::lock_guard l(FProtecao);
    FUltimoErro = texto;
}

bool TAgendadorFiscal::PodeExecutarNaThreadPrincipal() {
    if (FTerminado)
        return false;
    QCoreApplication* aplicacao = QCoreApplication::instance();
    if (!aplicacao)
        throw EInvalidOpException(QStringLiteral("Agendador fiscal sem aplicacao para consultar a permissao"));
    auto pergunta = std::make_shared<TPergunta>();
    {
        std::lock_guard l(FProtecao);
        if (FTerminado)
            return false;
        FPergunta = pergunta;
    }
    // The call may run after this object is gone, so it captures the shared question and a copy of
    // the permission function, not this.
    QMetaObject::invokeMethod(
        aplicacao,
        [pergunta, pode = FPodeExecutar] {
            {
                std::lock_guard l(pergunta->Trava);
                if (pergunta->Cancelada)
                    return;
            }
            bool resposta = false;
            std::exception_ptr erro;
            try {
                // Runs without the question's lock, so Cancelar need not wait for it. An empty
                // function grants permission.
                resposta = !pode || pode();
            } catch (...) {
                erro = std::current_exception();
            }
            {
                std::lock_guard l(pergunta->Trava);
                pergunta->Resposta = resposta;
                pergunta->Erro = erro;
                pergunta->Respondida = true;
            }
            pergunta->Sinal.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock l(pergunta->Trava);
    pergunta->Sinal.wait(l, [&] { return pergunta->Respondida || pergunta->Cancelada; });
    const bool concedida = pergunta->Respondida && !pergunta->Cancelada && pergunta->Resposta;
    const std::exception_ptr erro = pergunta->Cancelada ? nullptr : pergunta->Erro;
    // Released before FProtecao is taken: SolicitarParada locks FProtecao first and then the
    // question, and the opposite order here could deadlock.
    l.unlock();
    {
        std::lock_guard g(FProtecao);
        if (FPergunta == pergunta)
            FPergunta.reset();
    }
    if (erro)
        std::rethrow_exception(erro);
    return concedida && !FTerminado;
}

void TAgendadorFiscal::Executar() {
    while (!FTerminado) {
        try {
            if (PodeExecutarNaThreadPrincipal()) {
                FProcessando = 1;
                Ciclo();
            }
        } catch (const std::exception& e) {
            DefinirUltimoErro(NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e));
        } catch (...) {
            DefinirUltimoErro(QStringLiteral("Falha desconhecida no ciclo fiscal"));
        }
        FProcessando = 0;
        // Counts refused and failed turns too, but only once the turn is over: PermitirCiclo
        // relies on the number staying the same through the questions of one turn.
        ++FCiclos;
        if (FEventos->Esperar(FIntervalo))
            break;
    }
    FEncerrado = true;
}

void TAgendadorFiscal::Ciclo() {
    // The attach and every statement of a cycle are bounded (5 s each).
    TParametrosConexao parametros = FParametros;
    parametros.TempoLimiteConexao = 5;
    parametros.TempoLimiteComandoMs = 5000;
    auto conexao = std::make_shared<TConexao>(parametros);
    conexao->Abrir();

    // Unless a stop was already requested, a call blocks until the main thread answers, and an
    // exception from the permission function passes through it.
    const std::function<bool()> parar = [this] { return FTerminado.load() || !PodeExecutarNaThreadPrincipal(); };
    TEtapasCicloFiscal etapas;
    etapas.Fila = [&] { return TFilaFiscalFireDAC::Processar(conexao, FTerminal, FTrabalhador, FExecutor, parar); };
    const auto etapa = [&](const TOpcoesAgendadorFiscal::TConciliacao& c,
                           std::function<QString()> indisponivel) -> std::function<QString()> {
        if (!c)
            return indisponivel;
        // c is held by reference, which works because it names a member of FOpcoes; a temporary
        // would dangle once etapa returns.
        return [&] { return c(conexao, FTerminal, FUF, parar); };
    };
    etapas.A2 = etapa(FOpcoes.ConciliacaoA2, EtapaConciliacaoA2Indisponivel());
    etapas.Estoque = etapa(FOpcoes.ConciliacaoEstoque, EtapaEstoqueIndisponivel());
    if (auto legado = std::dynamic_pointer_cast<IExecutorOfflineLegado>(FExecutor))
        etapas.Legado = [&, legado](const std::function<bool()>& p) {
            return legado->ProcessarLegado(conexao, FTerminal, p);
        };
    DefinirUltimoErro(ExecutarCicloFiscal(FUF, parar, etapas));
}

// The unsigned difference stays right when the counter wraps: with ultimaEntrada 4294957296 and
// agora 25000 it gives 35000, so true; with agora 5000 it gives 15000, so false.
bool IntervaloFilaFiscalDecorrido(uint32_t agora, uint32_t ultimaEntrada) {
    return uint32_t(agora - ultimaEntrada) >= 30000u;
}

void TCicloAgendadorFiscal::Iniciar(const std::function<TParametrosConexao()>& configurarPersistencia,
                                    const std::function<int()>& consultarTerminal,
                                    std::shared_ptr<IExecutorFilaFiscal> executor,
                                    const std::function<QString()>& consultarUF,
                                    TPodeExecutarAgendamentoFiscal podeExecutar, TOpcoesAgendadorFiscal opcoes,
                                    uint32_t intervalo) {
    if (FAgendador)
        return;
    if (!configurarPersistencia || !consultarTerminal || !consultarUF)
        throw EArgumentException(QStringLiteral("Parametros do agendador fiscal invalidos"));
    // C++ fixes no order for these three queries, so none may depend on another. If one throws,
    // FAgendador stays empty and Iniciar can be called again.
    FAgendador = std::make_unique<TAgendadorFiscal>(configurarPersistencia(), consultarTerminal(), std::move(executor),
                                                    intervalo, consultarUF(), std::move(podeExecutar),
                                                    std::move(opcoes));
}

void TCicloAgendadorFiscal::Parar() {
    std::unique_ptr<TAgendadorFiscal> agendador = std::move(FAgendador);
    agendador.reset();
    // A new scheduler counts from 0, so a remembered turn 3 would otherwise let its own turn 3
    // skip the idleness test.
    FVoltaSolicitada = -1;
}

void TCicloAgendadorFiscal::SolicitarParada() {
    if (FAgendador)
        FAgendador->SolicitarParada();
}

void TCicloAgendadorFiscal::SolicitarCiclo() {
    FProximoCiclo = true;
    if (FAgendador)
        FAgendador->SolicitarCiclo();
}

bool TCicloAgendadorFiscal::PermitirCiclo(bool ocupado, const std::function<bool()>& semVenda,
                                          const std::function<bool()>& ocioso) {
    // Refusals leave FProximoCiclo set, so a request waits for a later question.
    if (ocupado || !semVenda || !semVenda())
        return false;
    // The turn a request was granted in runs whole: its rows wait for no idleness either.
    const int volta = FAgendador ? FAgendador->Ciclos() : -1;
    // If a request was granted while Ciclos was 7, further questions pass here until the count
    // becomes 8. The busy and sale tests above still apply.
    if (volta >= 0 && volta == FVoltaSolicitada)
        return true;
    if (!FProximoCiclo && !(ocioso && ocioso()))
        return false;
    if (FProximoCiclo)
        FVoltaSolicitada = volta;
    FProximoCiclo = false;
    return true;
}

bool PodeProcessarFilaFiscal(TCicloAgendadorFiscal& ciclo, const TEstadoCheckoutFilaFiscal& e) {
    if (!e.NaThreadPrincipal || !e.NaThreadPrincipal())
        return false;
    const bool ocupado = (e.Ocupado && e.Ocupado()) || (e.PossuiJanelaModal && e.PossuiJanelaModal());
    return ciclo.PermitirCiclo(
        ocupado,
        [&] {
            return (!e.VendaSelecionada || e.VendaSelecionada().isEmpty()) &&
                   !(e.CupomLegadoEmAberto && e.CupomLegadoEmAberto());
        },
        [&] {
            uint32_t ultima = 0;
            if (!e.UltimaEntrada || !e.ContadorAtual || !e.UltimaEntrada(ultima))
                return false;
            // The current count is read after the last input; the other way round, an input in
            // between would make the difference wrap to a huge value and pass as idleness.
            return IntervaloFilaFiscalDecorrido(e.ContadorAtual(), ultima);
        });
}

} // namespace Kestro::PDV::Fiscal
