#pragma once
// "Cancelar venda em andamento": cancels a sale still being edited or paid,
// or a concluded non-fiscal sale, in one modal screen. One line per payment
// received: manual means ask for the change handed back and a proof, SiTef
// payments are reversed. After the supervisor, each payment is undone (a
// payment already cancelled is skipped, so a click that failed halfway can
// be repeated), the non-fiscal order is registered for a concluded sale, and
// the sale is cancelled. A card whose reversal a kill left under way shows
// its two reversal copies, printed again (supervisor) once the operator
// checked the paper. The screen reaches the system only through its port.
//
// Errors: EArgumentException "Venda e porta obrigatorias"; EVenda "Esta tela
// exige venda aberta ou venda nao fiscal concluida" at construction; the
// rest is shown in Resultado. Main thread, modal.
#include <QList>
#include <QString>
#include <memory>

#include "foundation/forms/TelaBaseBranca.h"
#include "sale/DadosVenda.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Kestro::PDV::Cancelamento {

// The edit screen's port.
class ICancelamentoEdicao {
public:
    virtual ~ICancelamentoEdicao() = default;
    [[nodiscard]] virtual Vendas::TDadosVenda Carregar(const QString& id) = 0;
    [[nodiscard]] virtual bool Autorizar() = 0;
    // Undoes one manual payment, as the screen knew it.
    virtual void Desfazer(const Vendas::TDadosVenda& venda, const Vendas::TPagamentoVenda& pagamento, Currency troco,
                          const QString& prova) = 0;
    // Reverses one SiTef payment, raising unless the reversal ends confirmed.
    virtual void Estornar(const Vendas::TDadosVenda& venda, const QString& pagamento, const QString& motivo) = 0;
    virtual void Cancelar(const Vendas::TDadosVenda& venda, const QString& motivo) = 0;
};

// Registers (or resumes) the non-fiscal cancellation order of a concluded non-fiscal sale.
class IPrepararCancelamentoNaoFiscal {
public:
    virtual ~IPrepararCancelamentoNaoFiscal() = default;
    virtual void Preparar(const Vendas::TDadosVenda& venda, const QString& motivo) = 0;
};

// Prints one copy of a SiTef payment's reversal again (1 customer, 2 shop),
// once the operator checked the paper; true when the copy ends confirmed.
class IReimprimirEstornoEdicao {
public:
    virtual ~IReimprimirEstornoEdicao() = default;
    [[nodiscard]] virtual bool ReimprimirEstorno(const QString& venda, const QString& pagamento, int via) = 0;
};

// The means as this screen names them ("Outro" for mpOutros).
[[nodiscard]] QString TextoMeioEdicao(Vendas::TMeioPagamentoVenda meio);
// A sale this screen cancels: in editing or payment, or concluded non-fiscal; never one with a fiscal link.
[[nodiscard]] bool CancelavelNaEdicao(const Vendas::TDadosVenda& venda);

// One payment line.
class TFraCancelamentoRecebimento : public QWidget {
    Q_OBJECT
public:
    explicit TFraCancelamentoRecebimento(QWidget* dono);
    QLabel* lblPagamento = nullptr;
    QLabel* lblTroco = nullptr;
    QLineEdit* Troco = nullptr;
    QLabel* lblLiquido = nullptr;
    QLabel* lblProva = nullptr;
    QLineEdit* Prova = nullptr;
    QLabel* lblEstorno = nullptr;
    // A reversal under way: its copies printed again (shown when the port reprints).
    QPushButton* ViaCliente = nullptr;
    QPushButton* ViaLoja = nullptr;
};

class TFrmCancelamentoEdicao : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    struct TLinha {
        Vendas::TPagamentoVenda Pagamento;
        QLineEdit* Troco = nullptr; // null for a line without manual controls
        QLineEdit* Prova = nullptr;
        QLabel* Liquido = nullptr;
    };

    // `porta` may also implement IPrepararCancelamentoNaoFiscal and IReimprimirEstornoEdicao.
    TFrmCancelamentoEdicao(QWidget* dono, const QString& id, std::shared_ptr<ICancelamentoEdicao> porta);

    void Executar();
    void Fechar();
    [[nodiscard]] const QList<TLinha>& Linhas() const { return FLinhas; }

    QLabel* Resumo = nullptr;
    QPlainTextEdit* Motivo = nullptr;
    QLabel* lblSemRecebimentos = nullptr;
    QCheckBox* Conferido = nullptr;
    QLabel* Resultado = nullptr;

protected:
    bool FormCloseQuery() override;

private:
    void btnConfirmarClick() override { Executar(); }
    void btnCancelarClick() override { Fechar(); }
    void AtualizarLiquidos();
    // The supervisor, then the reversal copy `via` of `pagamento` printed again.
    void ReimprimirEstorno(const QString& pagamento, int via);
    void ConferirEntrada();
    void ConferirInalterada(const Vendas::TDadosVenda& atual) const;

    std::shared_ptr<ICancelamentoEdicao> FPorta;
    QString FVenda;
    Vendas::TDadosVenda FInicial;
    QList<TLinha> FLinhas;
    QScrollArea* FRolagem = nullptr;
    bool FProcessando = false;
};

} // namespace Kestro::PDV::Cancelamento
