#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::Mensagens::Teste {

void Tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers mods) {
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QTest::keyClick(alvo, Qt::Key(tecla), mods);
}

void UsarRegionalBrasil() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

void TesteComJanelas::SetUp() {
    UsarRegionalBrasil();
    LimparGanchos();
    TMensagemControl::DefinirTerminando(false);
    TMensagemControl::ConfigurarHistorico(100);
    TMensagemControl::LimparHistorico();
    TMensagemControl::LimparPreferencias();
}

void TesteComJanelas::TearDown() {
    LimparGanchos();
    TMensagemControl::DefinirTerminando(false);
    TMensagemControl::FecharNotificacoes();
    QCoreApplication::processEvents();
}

void TesteComJanelas::LimparGanchos() {
    TMensagemControl::DefinirContextoMensagem(nullptr);
    TMensagemControl::DefinirOperadorMensagem(QString());
    TMensagemControl::DefinirCabecalhoDiagnostico(nullptr);
    TMensagemControl::DefinirSanitizarDiagnostico(nullptr);
    TMensagemControl::DefinirAreaMensagem(nullptr);
}

} // namespace Kestro::Mensagens::Teste
