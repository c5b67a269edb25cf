#pragma once
// "Correção da NFC-e rejeitada": a supervisor corrects a rejected NFC-e
// without charging the customer again (totals recomputed from the sale's
// items, a corrected XML of an offline document attached, or the card data
// of a rejection 392 revised). The window shows the document, requires a
// reason and an explicit confirmation, asks the authorisation once and runs
// the correction through the executor it was given; it stays open to show
// the result and to allow a retry of the same request. Main thread; modal;
// it cannot close while the executor runs.
#include <QString>
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kestro::PDV::Fiscal::Manutencao {

using TExecutarCorrecaoTotais =
    std::function<Correcoes::TResultadoCorrecaoTotaisNFCe(const Correcoes::TPedidoCorrecaoTotaisNFCe& pedido)>;

class TFrmCorrecaoTotaisNFCe : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // EArgumentException "Contexto da correcao obrigatorio" for a request
    // without ID, of another document, or without either function.
    TFrmCorrecaoTotaisNFCe(QWidget* dono, const Correcoes::TPedidoCorrecaoTotaisNFCe& pedido,
                           const TDocumentoFiscal& documento, std::function<bool()> autorizar,
                           TExecutarCorrecaoTotais executar);

    // Attaches a corrected XML file: EInvalidOpException "Arquivo nao pode ser
    // alterado neste contexto" once started, while running or without the
    // file button; EArgumentException "XML corrigido excede 5 MB".
    void AnexarXMLCorrigido(const QString& arquivo);
    // A line the caller adds to the document box before showing.
    void AcrescentarDocumento(const QString& linha);

    [[nodiscard]] const Correcoes::TPedidoCorrecaoTotaisNFCe& Pedido() const { return FPedido; }

    QPlainTextEdit* Documento = nullptr;
    QLabel* lblMotivo = nullptr;
    QPlainTextEdit* Motivo = nullptr;
    QCheckBox* Conferido = nullptr;
    QPlainTextEdit* Resultado = nullptr;
    QPushButton* btnSelecionarXML = nullptr;
    QLabel* lblArquivoXML = nullptr;
    QFileDialog* dlgXMLCorrigido = nullptr;

protected:
    void btnConfirmarClick() override;
    void btnCancelarClick() override;
    bool FormCloseQuery() override;

private:
    void SelecionarXML();
    void MotivoAlterado();
    void Executar();
    void MostrarArquivo(const QString& texto, const QString& dica);

    Correcoes::TPedidoCorrecaoTotaisNFCe FPedido;
    TDocumentoFiscal FDocumentoFiscal;
    std::function<bool()> FAutorizar;
    TExecutarCorrecaoTotais FExecutar;
    bool FProcessando = false;
    bool FAutorizado = false;
    bool FIniciado = false;
};

} // namespace Kestro::PDV::Fiscal::Manutencao
