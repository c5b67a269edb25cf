#pragma once
// A wait window around one step of a checkout screen, closed however the step ends.
#include <QString>

#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Apresentacao {

class TEsperaTela {
public:
    explicit TEsperaTela(const QString& mensagem) : FId(Mensagens::TMensagemControl::IniciarEspera(mensagem)) {}
    ~TEsperaTela() {
        Infraestrutura::ExecutarAoSair("espera da tela", [this] { Mensagens::TMensagemControl::ConcluirEspera(FId); });
    }
    TEsperaTela(const TEsperaTela&) = delete;
    TEsperaTela& operator=(const TEsperaTela&) = delete;

private:
    Mensagens::TIdEspera FId;
};

} // namespace Kestro::PDV::Apresentacao
