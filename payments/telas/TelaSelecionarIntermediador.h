#pragma once
// The window in which the operator picks the intermediary of one payment:
// only active records, the choice confirmed against the record as stored
// now. Main thread; works on the register it is given (its own connection).
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "payments/Intermediadores.h"

class QComboBox;
class QLabel;

namespace Kestro::PDV::Pagamentos {

class TFrmSelecionarIntermediador : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // Shows a message; without it the error dialog of the message framework is used.
    using TAvisar = std::function<void(const QString&)>;

    // A null register raises EArgumentNilException "Repositorio". Contexto,
    // when given, is shown above the guidance.
    TFrmSelecionarIntermediador(QWidget* Dono, IIntermediadores* Repositorio, TAvisar Avisar = {},
                                const QString& Contexto = {});

    // Modal; true with the confirmed identity, false (identity empty) when cancelled.
    static bool TrySelecionar(QWidget* Dono, IIntermediadores* Repositorio,
                              TIdentidadeIntermediadorPagamento& Identidade, const QString& Contexto);

    const TIdentidadeIntermediadorPagamento& Selecionado() const { return FSelecionado; }

    QLabel* lblOrientacao = nullptr;
    QLabel* lblIntermediador = nullptr;
    QComboBox* Intermediador = nullptr;
    QLabel* DadosIntermediador = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    void CarregarOpcoes(const QString& CodigoSelecionado);
    void EscolhaAlterada();
    void Avisar(const QString& Mensagem);

    IIntermediadores* FRepositorio;
    QList<TIntermediador> FOpcoes;
    TIdentidadeIntermediadorPagamento FSelecionado;
    TAvisar FAvisar;
    bool FOcupado = false;
};

} // namespace Kestro::PDV::Pagamentos
