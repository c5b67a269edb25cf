#pragma once
// The program's windows as the README's roads work them by keys: the
// checkout window ready for the next key, the payment screen's page of
// payment forms, the settings centre (a section chosen in the list with the
// arrows, a field taken and typed over, a list's option reached with the
// arrows) and a question answered with its default button.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <gtest/gtest.h>

#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/janelas/TeclasREADME.h"

namespace Kestro::Teste {

// The checkout window ready for the next key once it has started: on top,
// nothing modal, not busy with a reading.
inline bool ProntaParaTecla(PDV::Apresentacao::TFrmKestroVevUVU& tela, bool iniciada) {
    return iniciada && QApplication::activeWindow() == &tela && !QApplication::activeModalWidget() &&
           tela.isEnabled() && (!tela.Digitacao()->isVisible() || tela.Digitacao()->isEnabled());
}

// The payment screen on top, at its page of payment forms.
inline bool NaPaginaDePagamento() {
    auto* f = qobject_cast<PDV::Apresentacao::TFrmCupomFechamento*>(QApplication::activeWindow());
    return f && f->Pagina() == PDV::Vendas::TPaginaFechamento::pfPagamento;
}

// The README's card sale up to its payment forms, by its keys at the ready
// window (`principal`): its rows taken in order from `venda` when the test
// walks on through that road, else read here.
inline void VenderAtePagamentoPorTeclado(Mensagens::Teste::TRoteiroTeclado& r, const std::function<bool()>& principal,
                                         Mensagens::Teste::TEstradaREADME* venda = nullptr) {
    using namespace Mensagens::Teste;
    TEstradaREADME lida(QStringLiteral("the card sale"));
    TEstradaREADME& e = venda ? *venda : lida;
    const QString checkout = QStringLiteral("checkout");
    r.Quando(QStringLiteral("abrir venda"), principal, [t = e.Proxima(checkout)](QWidget*) { PressionarTeclas(t); });
    r.EmTitulo(QStringLiteral("Abrir cupom"),
               [t = e.Proxima(QStringLiteral("Abrir cupom"))](QWidget*) { PressionarTeclas(t); });
    r.Quando(QStringLiteral("item"), principal, [t = e.Proxima(checkout)](QWidget*) { PressionarTeclas(t); });
    r.Quando(QStringLiteral("receber"), principal, [t = e.Proxima(checkout)](QWidget*) { PressionarTeclas(t); });
    r.Em(QStringLiteral("Pagamentos da venda"),
         [t = e.Proxima(QStringLiteral("Pagamentos da venda"))](QWidget*) { PressionarTeclas(t); });
}

template <class T>
T* Controle(QWidget* janela, const char* nome) {
    T* w = janela ? janela->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

// The settings centre's section, chosen in its list with the arrows.
inline void Secao(QWidget* janela, int linha) {
    using Mensagens::Teste::Pressionar;
    auto* lista = Controle<QListWidget>(janela, "lstSecoes");
    if (!lista) return;
    lista->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 20 && lista->currentRow() != linha; ++i)
        Pressionar(lista->currentRow() < linha ? Qt::Key_Down : Qt::Key_Up);
}

// A field taken with the mouse and typed over.
inline void Preencher(QWidget* janela, const char* nome, const QString& texto) {
    using namespace Mensagens::Teste;
    auto* campo = Controle<QLineEdit>(janela, nome);
    if (!campo) return;
    campo->setFocus(Qt::MouseFocusReason);
    Pressionar(Qt::Key_A, Qt::ControlModifier);
    Digitar(texto);
}

// A number field taken with the mouse and typed over.
inline void PreencherNumero(QWidget* janela, const char* nome, int valor) {
    using namespace Mensagens::Teste;
    auto* campo = Controle<QAbstractSpinBox>(janela, nome);
    if (!campo) return;
    campo->setFocus(Qt::MouseFocusReason);
    campo->selectAll();
    Digitar(QString::number(valor));
}

// A list's option (by its stored value) reached with the arrows.
inline void Escolher(QWidget* janela, const char* nome, const QString& valor) {
    using Mensagens::Teste::Pressionar;
    auto* lista = Controle<QComboBox>(janela, nome);
    if (!lista) return;
    lista->setFocus(Qt::MouseFocusReason);
    const int alvo = lista->findData(valor);
    EXPECT_GE(alvo, 0) << nome << " sem " << valor.toStdString();
    for (int i = 0; i < 80 && alvo >= 0 && lista->currentIndex() != alvo; ++i)
        Pressionar(lista->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
}

// A button taken with the mouse and pressed with the space bar.
inline void PressionarBotao(QWidget* janela, const char* nome) {
    if (auto* botao = Controle<QAbstractButton>(janela, nome)) {
        botao->setFocus(Qt::MouseFocusReason);
        Mensagens::Teste::Pressionar(Qt::Key_Space);
    }
}

// The settings centre's save as it asks it: S on its question, then the
// supervisor (the second user of the list) and the password.
inline void SalvarComSupervisor(Mensagens::Teste::TRoteiroTeclado& r, const QString& pergunta, const QString& senha) {
    using namespace Mensagens::Teste;
    r.Em(pergunta, [](QWidget*) { Pressionar(Qt::Key_S); });
    r.Em(QStringLiteral("Informe as credenciais para liberar a operação."), [senha](QWidget*) {
        Pressionar(Qt::Key_Down);
        Pressionar(Qt::Key_Tab);
        Digitar(senha);
        Pressionar(Qt::Key_F12);
    });
}

// A message window answered with its default button.
inline void Confirmar(Mensagens::Teste::TRoteiroTeclado& r, const QString& texto) {
    r.Em(texto, [](QWidget*) { Mensagens::Teste::Pressionar(Qt::Key_Return); });
}

// The terminal made fiscal in the settings centre ("/CONFIG"), as the README
// says: NFC-e mode, homologation in `uf`, the CSC, the certificate's password,
// then the certificate chosen in the list of the CERTIFICADOS folder (Enter
// on the first), saved with the supervisor. `captura`, when given, pictures
// the NFC-e page once the certificate shows. With `portaWebservice` the
// integration webservice is enabled on that port too (section 6).
inline void TornarTerminalFiscalPorTeclas(Mensagens::Teste::TRoteiroTeclado& r, const QString& senhaCertificado,
                                          const QString& idCSC, const QString& csc, const QString& uf,
                                          const QString& senhaSupervisor, const QString& captura = {},
                                          int portaWebservice = 0) {
    using Mensagens::Teste::Pressionar;
    r.Em(QStringLiteral("Central de configurações"), [=](QWidget* janela) {
        if (portaWebservice > 0) {
            Secao(janela, 6);
            if (auto* ws = Controle<QCheckBox>(janela, "ckIntegracaoWS"); ws && !ws->isChecked())
                PressionarBotao(janela, "ckIntegracaoWS");
            PreencherNumero(janela, "EdtIntegracaoWSPorta", portaWebservice);
        }
        Secao(janela, 1);
        Escolher(janela, "terAPP_TIPO", QStringLiteral("NFCE"));
        Secao(janela, 3);
        Escolher(janela, "terNFE_WS_TIPO_AMBIENTE", QStringLiteral("H"));
        Escolher(janela, "terNFE_WS_UF_DESTINO", uf);
        Preencher(janela, "terNFE_TOKEN_ID", idCSC);
        Preencher(janela, "terNFE_TOKEN_NUMERO", csc);
        Preencher(janela, "terNFE_CERTIFICADO_SENHA", senhaCertificado);
        PressionarBotao(janela, "btnSelecionarCertificado");
    });
    r.Em(QStringLiteral("Selecione o certificado do emitente"), [](QWidget*) { Pressionar(Qt::Key_Return); });
    r.Quando(
        QStringLiteral("certificado escolhido"),
        [] {
            QWidget* ativa = QApplication::activeWindow();
            auto* titular = ativa ? ativa->findChild<QLineEdit*>(QStringLiteral("edtTitularCertificado")) : nullptr;
            return titular && titular->isVisible() && !titular->text().isEmpty();
        },
        [captura](QWidget* janela) {
            if (!captura.isEmpty()) Mensagens::Teste::SalvarCaptura(*janela, captura);
            PressionarBotao(janela, "btnConfirmar");
        });
    SalvarComSupervisor(r, QStringLiteral("Alterar o modo de operacao deste caixa?"), senhaSupervisor);
}

} // namespace Kestro::Teste
