#pragma once
// "Administração SiTef": the terminal's administrative operations, newest
// first, with the buttons that open the CliSiTef administrative menu,
// regularise an operation and print or reprint one of its copies. Every
// action runs the central module's operation and refreshes the list; its
// error is shown and the window stays open. While an action runs every
// other action is ignored and the window refuses to close. Main thread, modal.
//
// Errors: EArgumentException "Operacoes da administracao SiTef obrigatorias"
// at construction; later failures go to the error dialog.
#include <QList>
#include <QString>
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "payments/tef/AdministracaoSiTef.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace Kestro::PDV::Apresentacao {

// What the central module supplies.
struct TOperacoesTelaAdministracaoSiTef {
    std::function<QList<TEF::TAdministracaoSiTef>()> Consultar;
    std::function<QList<TEF::TViaAdministracaoSiTef>(const QString& id)> ConsultarVias;
    std::function<void()> Nova;
    std::function<void(const QString& id)> Recuperar;
    std::function<void(const QString& id, int via, bool reimpressao)> Imprimir;
};

// The list's label of a state: "Aguardando inicio", "Em execucao", ...
[[nodiscard]] QString RotuloEstadoAdministracaoSiTef(TEF::TEstadoAdministracaoSiTef estado);

class TFrmAdministracaoSiTef : public TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmAdministracaoSiTef(QWidget* dono, TOperacoesTelaAdministracaoSiTef operacoes);
    // Creates, fills and shows the window modally; freed on return.
    static void Exibir(QWidget* dono, TOperacoesTelaAdministracaoSiTef operacoes);

    void Atualizar();
    void Selecionar();
    void Nova();
    void Recuperar();
    void Imprimir();
    void Reimprimir();
    void Fechar();
    [[nodiscard]] bool Ocupada() const { return FOcupada; }
    [[nodiscard]] const QList<TEF::TAdministracaoSiTef>& Dados() const { return FDados; }

    QTreeWidget* FLista = nullptr;
    QPushButton* btnNovaOperacao = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* btnRecuperar = nullptr;
    QPushButton* btnImprimir = nullptr;
    QPushButton* btnReimprimir = nullptr;
    QLabel* lblVia = nullptr;
    QComboBox* FVias = nullptr;
    QPlainTextEdit* FTexto = nullptr;

protected:
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

private:
    void btnCancelarClick() override { Fechar(); }
    template <typename F>
    void Acao(F&& acao);
    [[nodiscard]] QString Selecionada() const;

    TOperacoesTelaAdministracaoSiTef FOperacoes;
    QList<TEF::TAdministracaoSiTef> FDados;
    bool FOcupada = false;
};

} // namespace Kestro::PDV::Apresentacao
