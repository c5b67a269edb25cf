// The integrator's road over the local REST service of the real program, as
// another system of the shop meets it: the README's calls run as written on
// the demonstration shop made fiscal at the SEFAZ simulator, bad input
// refused before anything is written, a busy service answering cheaply with
// when to retry, and slow clients that never keep the status or a sale out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "testsupport/ClientesHTTP.h"
#include "webservice/ServidorIntegracao.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;

namespace {

// `chamada` on a thread of its own while the main thread serves the hand-offs.
template <class F>
auto ComEventos(F chamada) {
    decltype(chamada()) resultado{};
    std::atomic<bool> pronto = false;
    std::thread t([&] {
        resultado = chamada();
        pronto = true;
    });
    while (!pronto)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
    return resultado;
}

TCabecalhosHTTP CabecalhosIntegrador() {
    return {{"Authorization", ("Bearer " + TProgramaREST::Token).toUtf8()}, {"Content-Type", "application/json"}};
}

} // namespace

// Every place for the main thread taken (its loop held): a sale and a status
// call beyond them wait, blocked, for a place, and are then refused with when
// to retry, writing nothing (not even the integration flag); the ones
// admitted are answered once the main thread runs again.
TEST(IntegradorREST, OcupadoRecusaSemGravarNadaEDizQuandoRepetir) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    IntegracaoWS::TWebserviceIntegracao& ws = *p.Modulos().Webservice;
    std::vector<std::future<TRespostaREST>> admitidas;
    for (int i = 0; i < IntegracaoWS::LimiteEsperaThreadPrincipal; ++i)
        admitidas.push_back(std::async(std::launch::async, [&p] {
            return ChamarDeOutraThread(p.Porta, "GET", QStringLiteral("/api/pdv/status"));
        }));
    QElapsedTimer relogio;
    relogio.start();
    while (ws.Passagem().Aguardando() < IntegracaoWS::LimiteEsperaThreadPrincipal && relogio.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_EQ(ws.Passagem().Aguardando(), IntegracaoWS::LimiteEsperaThreadPrincipal);
    // As the settings centre's saving leaves it.
    p.T.Config.Config->Integracao().SetBloqueioComandos(false);

    const auto recusada = [&p](QByteArray metodo, QByteArray caminho, QByteArray corpo) {
        return std::async(std::launch::async, [=, &p] {
            TConexaoKeepAlive c(p.Porta);
            return c.Enviar(metodo, caminho, corpo, CabecalhosIntegrador(), 20000);
        });
    };
    relogio.restart();
    auto venda = recusada("POST", "/api/venda", CorpoVendaFiscal(QStringLiteral("PED-OCUPADO")));
    auto status = recusada("GET", "/api/pdv/status", {});
    for (auto* f : {&venda, &status}) {
        const TRespostaHTTPBruta r = f->get();
        EXPECT_EQ(r.Status, 503) << r.Corpo.constData();
        EXPECT_EQ(QJsonDocument::fromJson(r.Corpo).object().value(QStringLiteral("message")).toString(),
                  QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento"));
        EXPECT_EQ(r.Cabecalhos.value("retry-after"), QByteArray("1"));
    }
    EXPECT_GE(relogio.elapsed(), IntegracaoWS::EsperaVagaThreadPrincipal * 1000 - 100);
    EXPECT_FALSE(p.T.Config.Config->Integracao().BloqueioComandos());
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = 'PED-OCUPADO'")),
              QStringLiteral("0"));

    for (auto& f : admitidas) {
        while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(f.get().Status, 200);
    }
}

// Six hundred slow clients, half idle and half dribbling a header a byte at
// a time, each connecting again as soon as the service ends it: the status
// route answers every probe within a second and a sale goes through.
TEST(IntegradorREST, SeiscentosClientesLentosNaoSeguramOStatusNemAVenda) {
    TProgramaRESTFiscal p;
    ASSERT_TRUE(p.IniciarComDia()) << p.T.Erros.join(u'\n').toStdString();
    TClientesLentos ociosos(p.Porta, 300, TModoClienteLento::Ocioso);
    TClientesLentos gotejando(p.Porta, 300, TModoClienteLento::Gotejando, std::chrono::milliseconds(100));
    QElapsedTimer relogio;
    relogio.start();
    while (ociosos.Conectadas() + gotejando.Conectadas() < 600 && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(ociosos.Conectadas() + gotejando.Conectadas(), 600);

    std::atomic<bool> fim = false;
    std::vector<qint64> tempos;
    std::vector<long> status;
    std::thread sonda([&] {
        while (!fim) {
            QElapsedTimer t;
            t.start();
            const TRespostaREST r = ChamarDeOutraThread(p.Porta, "GET", QStringLiteral("/api/server/status"));
            tempos.push_back(t.elapsed());
            status.push_back(r.Status);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Through the crowd's churn for a while, then a sale among it.
    relogio.restart();
    while (relogio.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QElapsedTimer tempoVenda;
    tempoVenda.start();
    const TRespostaREST venda = ComEventos([&] {
        return ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/venda"),
                                   CorpoVendaFiscal(QStringLiteral("PED-LENTOS")));
    });
    const qint64 msVenda = tempoVenda.elapsed();
    relogio.restart();
    while (relogio.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    fim = true;
    sonda.join();

    EXPECT_EQ(venda.Status, 200) << venda.Corpo.constData();
    EXPECT_EQ(venda.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("cstat")).toInt(), 100);
    ASSERT_GT(tempos.size(), 10u);
    EXPECT_EQ(std::count(status.begin(), status.end(), 200), qsizetype(status.size()));
    const qint64 pior = *std::max_element(tempos.begin(), tempos.end());
    EXPECT_LT(pior, 1000);
    std::vector<qint64> ordenados = tempos;
    std::sort(ordenados.begin(), ordenados.end());
    std::cout << "sondas: " << tempos.size() << ", mediana " << ordenados[ordenados.size() / 2] << " ms, pior " << pior
              << " ms; venda em " << msVenda << " ms; conexoes lentas encerradas pelo servico: "
              << ociosos.Encerradas() + gotejando.Encerradas() << std::endl;
}
