#include "payments/telas/InteracaoSiTefTela.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include "foundation/messages/Tipos.h"
#include "payments/telas/TelasSiTef.h"

namespace Kestro::PDV::Pagamentos {

using Mensagens::mrOk;
using Mensagens::mrRetry;
using TEF::TAcaoCampoSiTef;
using TEF::TColetaCampoSiTef;

namespace {

void ExigirThreadInterface() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EInvalidOpException(QStringLiteral("Interacao SiTef deve executar na thread da interface"));
}

} // namespace

TInteracaoOperadorSiTefVCL::TInteracaoOperadorSiTefVCL(Currency Valor, TAutorizarSupervisor AutorizarSupervisor)
    : FValor(Valor), FAutorizarSupervisor(std::move(AutorizarSupervisor)) {
    ExigirThreadInterface();
}

TInteracaoOperadorSiTefVCL::~TInteracaoOperadorSiTefVCL() { LiberarEspera(); }

TFrmSitefMensagem* TInteracaoOperadorSiTefVCL::Espera() const { return FEspera.data(); }

void TInteracaoOperadorSiTefVCL::LiberarEspera() {
    delete FEspera.data();
    FEspera = nullptr;
}

void TInteracaoOperadorSiTefVCL::Mensagem(const QString& Texto, TEF::TKacTEFAPITela, int Milissegundos) {
    ExigirThreadInterface();
    if (Texto.isEmpty()) {
        LiberarEspera();
        return;
    }
    if (Milissegundos < 0) {
        if (!FEspera) {
            FEspera = new TFrmSitefMensagem;
            FEspera->btnConfirmar->hide();
            FEspera->btnCancelar->show();
            // Shown without its own loop; while it stands nothing else of the program takes input.
            FEspera->setWindowModality(Qt::ApplicationModal);
            QObject::connect(FEspera->btnCancelar, &QPushButton::clicked, FEspera, [this] { FCancelar = true; });
        }
        FEspera->SetMensagem(Texto);
        if (!FEspera->isVisible()) {
            FEspera->PrepararVisual(FValor);
            FEspera->show();
        }
        FEspera->raise();
        FEspera->activateWindow();
        FEspera->repaint();
        return;
    }
    LiberarEspera();
    QPointer<TFrmSitefMensagem> janela = new TFrmSitefMensagem;
    FModal = janela;
    const auto liberar = qScopeGuard([&] {
        delete janela.data();
        FModal = nullptr;
    });
    FPermitirFecharMensagem = Milissegundos == 0;
    janela->PodeFechar = [this] { return FPermitirFecharMensagem; };
    janela->SetMensagem(Texto);
    janela->PrepararVisual(FValor);
    janela->btnConfirmar->setVisible(Milissegundos == 0);
    janela->btnCancelar->hide();
    if (Milissegundos > 0) {
        janela->tmrMensagem->setInterval(Milissegundos);
        QObject::connect(janela->tmrMensagem, &QTimer::timeout, janela, [this, janela] {
            janela->tmrMensagem->stop();
            FPermitirFecharMensagem = true;
            janela->done(mrOk);
        });
        janela->tmrMensagem->start();
    }
    janela->exec();
}

int TInteracaoOperadorSiTefVCL::Menu(const QString& Titulo, const QStringList& Opcoes) {
    ExigirThreadInterface();
    LiberarEspera();
    if (FCancelar) {
        FCancelar = false;
        return -1;
    }
    int item = -1;
    bool voltar = false;
    const int resultado = TFrmSitefMenu::MostrarMenuSitef(Titulo, Opcoes, FValor, item, voltar);
    if (resultado == mrRetry) return -2;
    return resultado == mrOk ? item : -1;
}

TColetaCampoSiTef TInteracaoOperadorSiTefVCL::Campo(const TEF::TKacTEFAPIDefinicaoCampo& Definicao) {
    ExigirThreadInterface();
    LiberarEspera();
    TColetaCampoSiTef coleta;
    if (FCancelar) {
        FCancelar = false;
        return coleta;
    }
    if (Definicao.TipoCampo == TEF::CampoSupervisorSiTef) {
        if (FAutorizarSupervisor) {
            const QString supervisor = FAutorizarSupervisor();
            if (!supervisor.trimmed().isEmpty()) {
                coleta.Acao = TAcaoCampoSiTef::acsConfirmar;
                coleta.Texto = supervisor;
                coleta.ValidadoLocalmente = true;
            }
        }
        return coleta;
    }
    QString texto;
    const int resultado = TFrmSitefObtemCampo::LerCampoAPI(Definicao, FValor, texto);
    if (resultado == mrOk) {
        coleta.Acao = TAcaoCampoSiTef::acsConfirmar;
        coleta.Texto = texto;
    } else if (resultado == mrRetry) {
        coleta.Acao = TAcaoCampoSiTef::acsVoltar;
    }
    return coleta;
}

void TInteracaoOperadorSiTefVCL::Esperar(TEF::TKacTEFAPIOperacaoAPI, bool& Cancelar) {
    ExigirThreadInterface();
    if (FEspera && FEspera->isVisible()) {
        FEspera->repaint();
        // The window is application-modal: what is queued for others stays blocked.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    if (FCancelar) {
        Cancelar = true;
        FCancelar = false;
    }
}

} // namespace Kestro::PDV::Pagamentos
