/*
 * Wraps a fiscal store so that each call passes through one timing function before its result
 * reaches the caller. The overrides only name the operation and forward their arguments; Medir
 * runs the call, Contar adds its time and written pages to the totals, and the hook comes last.
 * The totals have no lock, so one object serves one thread at a time.
 */
#pragma once
// The fiscal store seen from outside: every operation goes to the real store,
// its time is added up, and a hook runs after each one (the crash test stops
// the process there; the benchmark reads the time).
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

// A method added to either interface has to go through Medir as well, or its time and pages will
// be missing from the totals and the hook will not run for it.
class TArmazenamentoFiscalObservado final : public Kestro::PDV::Fiscal::IArmazenamentoFiscal,
                                            public Kestro::PDV::Fiscal::IHistoricoContingenciaFiscal {
public:
    using TDocumentoFiscal = Kestro::PDV::Fiscal::TDocumentoFiscal;
    using TReservaFiscal = Kestro::PDV::Fiscal::TReservaFiscal;

    explicit TArmazenamentoFiscalObservado(std::shared_ptr<Kestro::PDV::Fiscal::TArmazenamentoFiscalFireDAC> interno)
        : FInterno(std::move(interno)) {}

private:
    // The operation is run exactly once: decltype only inspects the type of f() without calling
    // it. The void case needs its own branch because there is no result to keep. If f throws, the
    // exception leaves at once, so a failed operation is neither counted nor reported to the hook.
    template <typename F>
    auto Medir(QStringView operacao, const QString& acao, F&& f) {
        QElapsedTimer relogio;
        relogio.start();
        const qint64 bytes = BytesEscritosProcesso();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            Contar(operacao, relogio.nsecsElapsed(), bytes);
            if (AposOperacao) AposOperacao(operacao, acao);
        } else {
            auto r = f();
            Contar(operacao, relogio.nsecsElapsed(), bytes);
            // Runs after the time was taken, so a slow hook does not inflate the figures, and
            // before the return, so the store has finished while the caller has not yet seen the
            // result.
            if (AposOperacao) AposOperacao(operacao, acao);
            return r;
        }
    }

    // The elapsed time arrives already read, so the second byte reading made here is not part of
    // it. Map entries start at zero on first use, and an operation that never completed has no
    // entry.
    void Contar(QStringView operacao, qint64 ns, qint64 bytesAntes) {
        FNs += ns;
        FMsPorOperacao[operacao.toString()] += double(ns) / 1e6;
        // Adding half a page before dividing rounds to the nearest page: 12000 bytes give 16096 /
        // 8192 = 1, and 4000 bytes give 0. Each call is rounded before it is added, so two calls
        // of 4000 bytes still total 0.
        FPaginasPorOperacao[operacao.toString()] += (BytesEscritosProcesso() - bytesAntes + 4096) / 8192;
    }

public:
    // After each operation that returned: its name and, for IniciarTentativa, the action.
    std::function<void(QStringView operacao, const QString& acao)> AposOperacao;
    double Ms() const { return double(FNs) / 1e6; }
    const QMap<QString, double>& MsPorOperacao() const { return FMsPorOperacao; }
    // The 8 KiB pages the embedded engine wrote during each operation, added up.
    const QMap<QString, qint64>& PaginasPorOperacao() const { return FPaginasPorOperacao; }

    void InicializarNumeracao(const QString& c, int a, int s, int u) override {
        Medir(u"InicializarNumeracao", {}, [&] { FInterno->InicializarNumeracao(c, a, s, u); });
    }
    // The reservation is filled through the reference by the inner store. The hook runs for a
    // false result too, and the operation name alone does not tell it which one it was.
    bool TentarReservar(const QString& p, const QString& t, int s, TReservaFiscal& r) override {
        return Medir(u"TentarReservar", {}, [&] { return FInterno->TentarReservar(p, t, s, r); });
    }
    TDocumentoFiscal ObterOuCriarDocumento(const TReservaFiscal& r,
                                           const Kestro::PDV::Fiscal::TNovoDocumentoFiscal& n) override {
        return Medir(u"ObterOuCriarDocumento", {}, [&] { return FInterno->ObterOuCriarDocumento(r, n); });
    }
    TDocumentoFiscal CarregarDocumento(const QString& id) override {
        return Medir(u"CarregarDocumento", {}, [&] { return FInterno->CarregarDocumento(id); });
    }
    TDocumentoFiscal DocumentoPrincipal(const TReservaFiscal& r) override {
        return Medir(u"DocumentoPrincipal", {}, [&] { return FInterno->DocumentoPrincipal(r); });
    }
    void IniciarImpressaoOffline(const TReservaFiscal& r, const QString& d) override {
        Medir(u"IniciarImpressaoOffline", {}, [&] { FInterno->IniciarImpressaoOffline(r, d); });
    }
    void GravarXMLPreparado(const TReservaFiscal& r, const QString& d, const QString& c, const QString& x) override {
        Medir(u"GravarXMLPreparado", {}, [&] { FInterno->GravarXMLPreparado(r, d, c, x); });
    }
    // The one operation that passes an action on, letting a hook tell apart attempts that share
    // the same name.
    bool IniciarTentativa(const TReservaFiscal& r, const QString& d, const QString& t, const QString& a) override {
        return Medir(u"IniciarTentativa", a, [&] { return FInterno->IniciarTentativa(r, d, t, a); });
    }
    void ConcluirTentativa(const TReservaFiscal& r, const QString& t,
                           const Kestro::PDV::Fiscal::TRetornoFiscal& ret) override {
        Medir(u"ConcluirTentativa", {}, [&] { FInterno->ConcluirTentativa(r, t, ret); });
    }
    void Liberar(const TReservaFiscal& r, const QString& m, int i, bool iv, bool b) override {
        Medir(u"Liberar", {}, [&] { FInterno->Liberar(r, m, i, iv, b); });
    }
    void ConcluirPendencia(const TReservaFiscal& r) override {
        Medir(u"ConcluirPendencia", {}, [&] { FInterno->ConcluirPendencia(r); });
    }
    bool TemDuplicidade(const QString& d) override {
        return Medir(u"TemDuplicidade", {}, [&] { return FInterno->TemDuplicidade(d); });
    }

private:
    // Calls the inner store makes to its own methods do not come back through this wrapper, so
    // their cost counts under the outer operation.
    std::shared_ptr<Kestro::PDV::Fiscal::TArmazenamentoFiscalFireDAC> FInterno;
    qint64 FNs = 0;
    QMap<QString, double> FMsPorOperacao;
    QMap<QString, qint64> FPaginasPorOperacao;
};

} // namespace Kestro::Teste
