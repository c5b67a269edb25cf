#pragma once
// The checkout's cash dialogs: withdrawal (checked line by line against the
// balance of each payment means), supply, and the opening of the day or
// shift with its change float; and the operator's entry and exit. They
// write nothing themselves: they build requests of the cash register and
// hand them to their closures. Each dialog draws one operation key when it
// is created and every attempt in it reuses the key, so that a retried
// registration is the same operation for the cash register.
#include <QList>
#include <QString>
#include <functional>

#include "cash/Movimentos.h"
#include "foundation/core/Currency.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace Kestro::PDV::Apresentacao {

class TFrmCaixaSangria : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCaixaSangria(QWidget* dono, std::function<QList<Caixa::TSaldoFinalizadoraSangria>()> lerSaldos,
                     std::function<bool()> autorizar,
                     std::function<Caixa::TPedidoOperacaoCaixa(const QString& chave)> novoPedido,
                     std::function<void(const Caixa::TPedidoOperacaoCaixa&)> registrarSangria);
    [[nodiscard]] const QString& ChaveOperacao() const { return FChaveOperacao; }
    // The withdrawal of a row as typed; false (row restored, error shown) when refused.
    bool DefinirRetirada(int linha, const QString& texto);
    void Confirmar() { btnConfirmarClick(); }

    QTableWidget* grdSangria = nullptr;
    QLabel* lblValorCaixa = nullptr;
    QLabel* lblValorRetirada = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    void AtualizarTotais();
    QList<Caixa::TSaldoFinalizadoraSangria> FSaldos;
    QList<Currency> FRetiradas;
    QString FChaveOperacao;
    bool FProcessando = false;
    bool FPreenchendo = false;
    std::function<bool()> FAutorizar;
    std::function<Caixa::TPedidoOperacaoCaixa(const QString&)> FNovoPedido;
    std::function<void(const Caixa::TPedidoOperacaoCaixa&)> FRegistrarSangria;
};

class TFrmCaixaSuprimento : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCaixaSuprimento(QWidget* dono, std::function<bool()> autorizar,
                        std::function<void(Currency valor, const QString& chave)> registrarSuprimento);
    [[nodiscard]] const QString& ChaveOperacao() const { return FChaveOperacao; }
    void Confirmar() { btnConfirmarClick(); }
    QLineEdit* edtValor = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    QString FChaveOperacao;
    bool FProcessando = false;
    std::function<bool()> FAutorizar;
    std::function<void(Currency, const QString&)> FRegistrarSuprimento;
};

struct TOperadorAbertura {
    int ID = 0;
    QString Nome;
};

struct TContextoAberturaDia {
    std::function<QList<TOperadorAbertura>()> AbrirOperadores;
    std::function<bool()> ControlaTurno;
    std::function<bool()> DiaAberto;
    std::function<bool()> Autorizar;
    std::function<void(int operador, Currency fundo, const QString& chave)> AbrirDia;
    std::function<void(int operador, Currency fundo, const QString& chave)> AbrirTurno;
};

class TFrmDiaAbertura : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmDiaAbertura(QWidget* dono, TContextoAberturaDia contexto);
    [[nodiscard]] const QString& ChaveAbertura() const { return FChaveAbertura; }
    void Confirmar() { btnConfirmarClick(); }
    QLineEdit* edtFundo = nullptr;
    QComboBox* cbxOperador = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    TContextoAberturaDia FContexto;
    QString FChaveAbertura;
    bool FProcessando = false;
};

// Both steps in order; a Kestro::Exception stops them and goes to the reporter.
void ExecutarSessaoOperador(const std::function<void()>& primeiro, const std::function<void()>& segundo,
                            const std::function<void(const QString&)>& reportar);
void EntrarOperador(bool validacaoConfirmada, const std::function<void()>& registrarEntrada,
                    const std::function<void()>& definirOperador, const std::function<void(const QString&)>& reportar);
// EConflitoVenda "Conclua ou cancele a venda antes da saida do operador";
// false when the shift closing (with shift control) was not confirmed.
bool SairOperador(const std::function<bool()>& vendaAberta, const std::function<bool()>& controlaTurno,
                  const std::function<bool()>& fecharTurno, const std::function<void(const QString&)>& reportar,
                  const std::function<void()>& registrarSaida, const std::function<void()>& limparOperador);

// "R$ 1.234,56" in the regional settings of the program.
[[nodiscard]] QString TextoMoedaCaixa(Currency valor);

} // namespace Kestro::PDV::Apresentacao
