/*
 * Builds a read-only snapshot of the till's day, operator and selected sale, and writes it as
 * compact JSON for an HTTP caller. Projetar does the checking and copying, Consultar loads the
 * selected sale before handing it over, and StatusPDVParaJSON only formats the result.
 * ConsultarStatusPDVHTTP runs both the query and the formatting on the application's thread,
 * whichever thread the request arrives on. Inconsistent input raises an exception instead of
 * producing a partial status.
 */
#include "sale/StatusPDV.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

#include "foundation/core/Excecao.h"
#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::IntegracaoComercial {

using namespace Vendas;

namespace {

[[noreturn]] void Recusar(const char16_t* texto) { throw EArgumentException(QString::fromUtf16(texto)); }

const QDateTime& DiaZero() {
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

// Lets only the four listed states through; a value outside the enum, such as a bad cast from
// stored data, raises EArgumentException. Projetar calls it just for that check and discards the
// name.
QString NomeEstado(TEstadoVenda estado) {
    switch (estado) {
        case TEstadoVenda::evEmEdicao:
        case TEstadoVenda::evEmPagamento:
        case TEstadoVenda::evConcluida:
        case TEstadoVenda::evCancelada:
            return NomeEstadoVenda(estado);
    }
    Recusar(u"Estado comercial desconhecido");
}

} // namespace

int ValidarNumeroCaixa(int terminal) {
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
    return terminal;
}

TStatusPDV TStatusPDV::Projetar(const Caixa::TEstadoDia& dia, int operador, const TDadosVenda& venda) {
    ValidarNumeroCaixa(dia.Terminal);
    const bool comMovimento = !dia.Movimento.isNull();
    // A null movement date means no movement. A day that does not exist must therefore be closed
    // and have no date, while an open day needs a date strictly after day zero. Day zero itself
    // passes on a closed, existing day and later becomes null in the JSON.
    if (operador < 0 || (comMovimento && (!dia.Movimento.isValid() || dia.Movimento < DiaZero())) ||
        (dia.Aberto && (!dia.Existe || !comMovimento || dia.Movimento <= DiaZero())) || (comMovimento && !dia.Existe))
        Recusar(u"Contexto do status comercial inconsistente");
    // Operator 0 is accepted for the till but not for a sale.
    if (!venda.ID.isEmpty() && (venda.Terminal != dia.Terminal || venda.Operador <= 0 || venda.Revisao < 0))
        Recusar(u"Venda selecionada pertence a outro contexto");

    TStatusPDV status;
    status.Dia = dia;
    status.Operador = operador;
    if (venda.ID.isEmpty()) return status;
    (void)NomeEstado(venda.Estado);
    status.Venda.ID = venda.ID;
    status.Venda.Estado = venda.Estado;
    status.Venda.Operador = venda.Operador;
    status.Venda.Revisao = venda.Revisao;
    // Payments in these three states have no final outcome yet: one in processing, one pending
    // cancellation and one in another state give 2.
    for (const auto& p : venda.Pagamentos)
        if (p.Estado == TEstadoPagamento::epEmProcessamento || p.Estado == TEstadoPagamento::epResultadoDesconhecido ||
            p.Estado == TEstadoPagamento::epCancelamentoPendente)
            ++status.Venda.PagamentosAConciliar;
    return status;
}

TStatusPDV TStatusPDV::Consultar(const Caixa::TEstadoDia& dia, int operador, const QString& vendaSelecionada,
                                 const std::function<TDadosVenda(const QString&)>& recuperar) {
    // With no selection, recuperar is not called and may be empty.
    if (vendaSelecionada.isEmpty()) return Projetar(dia, operador);
    return Projetar(dia, operador, recuperar(vendaSelecionada));
}

QString StatusPDVParaJSON(const TStatusPDV& s) {
    TEscritorJson e;
    e.IniciarObjeto();
    e.Chave(u"versao");
    e.Numero(1);
    e.Chave(u"terminal");
    e.Numero(s.Dia.Terminal);
    e.Chave(u"operador");
    if (s.Operador > 0)
        e.Numero(s.Operador);
    else
        e.Nulo();
    e.Chave(u"dia");
    e.IniciarObjeto();
    e.Chave(u"existe");
    e.Logico(s.Dia.Existe);
    e.Chave(u"aberto");
    e.Logico(s.Dia.Aberto);
    e.Chave(u"movimento");
    if (s.Dia.Movimento.isValid() && s.Dia.Movimento > DiaZero())
        e.Texto(s.Dia.Movimento.date().toString(QStringLiteral("yyyy-MM-dd")));
    else
        e.Nulo();
    e.FimObjeto();
    e.Chave(u"venda");
    if (s.Venda.ID.isEmpty()) {
        e.Nulo();
    } else {
        e.IniciarObjeto();
        e.Chave(u"id");
        e.Texto(s.Venda.ID);
        e.Chave(u"estado");
        e.Texto(NomeEstado(s.Venda.Estado));
        e.Chave(u"operador");
        e.Numero(s.Venda.Operador);
        e.Chave(u"revisao");
        e.Numero(s.Venda.Revisao);
        e.Chave(u"pagamentosAConciliar");
        e.Numero(s.Venda.PagamentosAConciliar);
        e.FimObjeto();
    }
    e.FimObjeto();
    return e.Resultado();
}

QString ConsultarStatusPDVHTTP(const std::function<TStatusPDV()>& consultar) {
    const auto executar = [&consultar] {
        if (!consultar) throw EInvalidOpException(QStringLiteral("Consulta de status do PDV nao configurada"));
        return StatusPDVParaJSON(consultar());
    };
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the application's own thread
    // runs the query directly.
    if (!app || QThread::currentThread() == app->thread()) return executar();

    QString resultado;
    std::exception_ptr falha;
    // Capturing locals by reference works because this thread waits until the lambda ends.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                resultado = executar();
            } catch (...) {
                // Exceptions must not escape into Qt's event loop, so the failure is carried back
                // and rethrown to the caller.
                falha = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (falha) std::rethrow_exception(falha);
    return resultado;
}

} // namespace Kestro::PDV::IntegracaoComercial
