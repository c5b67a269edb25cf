#pragma once
// The follow-up of a background NFC-e emission on the checkout's information
// line while no sale is selected: "[*   ] message", one more mark each call,
// until the emission has finished.
#include <QString>
#include <functional>

namespace Kestro::PDV::Vendas {

// A background emission's message, and whether it ended and the sale was released.
using TConsultarEmissaoVenda = std::function<QString(const QString& venda, bool& finalizado, bool& liberado)>;

void AtualizarAvisoEmissao(const QString& vendaSelecionada, QString& vendaEmEspera, int& fase,
                           const std::function<void(const QString&)>& mostrar, const std::function<void()>& limpar,
                           const TConsultarEmissaoVenda& consultar, const std::function<QString()>& primeiraPendencia);

} // namespace Kestro::PDV::Vendas
