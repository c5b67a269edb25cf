#pragma once
// The register window of the payment intermediaries: list, edit, save under
// the revision read, reload. A saved record's code cannot change; unsaved
// edits are never dropped without asking. Main thread; works on the
// register it is given (its own connection).
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "payments/Intermediadores.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Kestro::PDV::Pagamentos {

class TFrmIntermediadores : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // Shows a message; without it the error dialog of the message framework.
    using TAvisar = std::function<void(const QString&)>;
    // Whether unsaved changes may be dropped; without it the framework's confirmation.
    using TDescartar = std::function<bool()>;

    // A null register raises EArgumentNilException "Repositorio".
    TFrmIntermediadores(QWidget* Dono, IIntermediadores* Repositorio, TAvisar Avisar = {}, TDescartar Descartar = {});

    const TIntermediador& Atual() const { return FAtual; }
    bool Alterado() const { return FAlterado; }

    QListWidget* ListaIntermediadores = nullptr;
    QLineEdit* Codigo = nullptr;
    QLineEdit* Nome = nullptr;
    QLineEdit* CNPJ = nullptr;
    QLineEdit* Identificacao = nullptr;
    QCheckBox* Ativo = nullptr;
    QLabel* Situacao = nullptr;
    QPushButton* Novo = nullptr;
    QPushButton* Recarregar = nullptr;

protected:
    // "Salvar".
    void btnConfirmarClick() override;
    // "Fechar", after asking about unsaved changes.
    void btnCancelarClick() override;

private:
    void Listar(const QString& CodigoSelecionado);
    void Preencher(const TIntermediador& Registro);
    void MarcarAlterado();
    [[nodiscard]] bool PodeDescartar();
    void SelecionarNaLista(const QString& Codigo);
    void ListaClicada(int Linha);
    void NovoClick();
    void RecarregarClick();
    void Falhou(const std::exception& e);

    IIntermediadores* FRepositorio;
    QList<TIntermediador> FDados;
    TIntermediador FAtual;
    bool FPreenchendo = false;
    bool FAlterado = false;
    bool FOcupado = false;
    bool FSelecionandoLista = false;
    TAvisar FAvisar;
    TDescartar FDescartar;
};

} // namespace Kestro::PDV::Pagamentos
