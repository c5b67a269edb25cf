#pragma once
// Opening and closing the terminal's day for the integrating system
// (POST "/api/pdv/abrirdia" and "/api/pdv/fechardia"). The opening body is
// read field by field here, numbers in their written form so nothing passes
// through double; the opening and closing themselves are the cash
// register's, reached through closures the composition fills. Abrir and
// Fechar run wholly on the main thread (the caller hands them there).
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::IntegracaoWS {

struct TPedidoDiaIntegrado {
    int Operador = 0;
    Currency Fundo;
    QString Chave; // "API:" + the body's key, or empty

    // Checks the operator and the shift rule, then opens the day.
    void Executar(const std::function<QString(int)>& BuscarOperador, const std::function<bool()>& ControlaTurno,
                  const std::function<void(const TPedidoDiaIntegrado&)>& Abrir) const;
};

// The opening body; EArgumentException with the field's message.
[[nodiscard]] TPedidoDiaIntegrado LerPedidoDiaIntegrado(const QString& Corpo, int OperadorAtual);

struct TOperacoesDiaHTTP {
    std::function<int()> FOperadorAtual;
    std::function<QString(int)> FBuscarOperador;
    std::function<bool()> FControlaTurno;
    std::function<void(const TPedidoDiaIntegrado&)> FAbrir;
    std::function<void()> FFechar;

    void Abrir(const QString& Corpo) const;
    void Fechar() const;
};

} // namespace Kestro::PDV::IntegracaoWS
