#include "checkout/TelaAberturaVenda.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

#include "checkout/SelecaoVendaCheckout.h"
#include "foundation/messages/Control.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Apresentacao {

QString ValidarDocumentoAbertura(const QString& documento) {
    const QString digitos = Fiscal::NFe::ApenasNumeros(documento);
    if (digitos.size() <= 11)
        return Fiscal::NFe::ValidarCPF(digitos) ? QString() : QStringLiteral("CPF inválido: ") + documento;
    return Fiscal::NFe::ValidarCNPJ(digitos) ? QString() : QStringLiteral("CNPJ inválido: ") + documento;
}

TFrmCupomAbertura::TFrmCupomAbertura(QWidget* dono, const TContextoTelaAberturaVenda& contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Abrir cupom")), FContexto(contexto) {
    setObjectName(QStringLiteral("TFrmCupomAbertura"));
    setWindowTitle(QStringLiteral("Abrir cupom"));
    lblDescricaoTela->setText(QStringLiteral("Abrir cupom"));
    lblSubtituloVenda->setText(QStringLiteral("Identifique o vendedor e, quando necessário, o cliente."));
    btnConfirmar->setText(QStringLiteral("Abrir cupom"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* form = new QFormLayout(Conteudo());
    edtVendedorNome = new QComboBox(Conteudo());
    edtVendedorNome->setObjectName(QStringLiteral("edtVendedorNome"));
    edtVendedorCodigo = new QLineEdit(Conteudo());
    edtVendedorCodigo->setEnabled(false);
    ckValePresente = new QCheckBox(QStringLiteral("Imprimir Vale Presente [F11]"), Conteudo());
    edtNOME = new QLineEdit(Conteudo());
    edtNOME->setObjectName(QStringLiteral("edtNOME"));
    edtNOME->setMaxLength(50);
    edtCPF_CNPJ = new QLineEdit(Conteudo());
    edtCPF_CNPJ->setObjectName(QStringLiteral("edtCPF_CNPJ"));
    form->addRow(QStringLiteral("Vendedor"), edtVendedorNome);
    form->addRow(QStringLiteral("Código do vendedor"), edtVendedorCodigo);
    form->addRow(QString(), ckValePresente);
    form->addRow(QStringLiteral("Nome do cliente *"), edtNOME);
    form->addRow(QStringLiteral("CPF / CNPJ *"), edtCPF_CNPJ);
    connect(edtNOME, &QLineEdit::textEdited, this, [this](const QString& t) { edtNOME->setText(t.toUpper()); });

    const QList<QPair<int, QString>> vendedores =
        FContexto.ListarVendedores ? FContexto.ListarVendedores() : QList<QPair<int, QString>>{};
    for (const auto& [codigo, nome] : vendedores)
        edtVendedorNome->addItem(nome, codigo);
    connect(edtVendedorNome, &QComboBox::currentIndexChanged, this, [this](int i) {
        edtVendedorCodigo->setText(i >= 0 ? edtVendedorNome->itemData(i).toString() : QString());
    });
    // A seller chosen at the checkout is fixed; otherwise the operator is proposed.
    const int vendedor = FContexto.Vendedor > 0 ? FContexto.Vendedor : FContexto.Operador;
    const QString nome = FContexto.Vendedor > 0 ? FContexto.NomeVendedor : FContexto.NomeOperador;
    int indice = edtVendedorNome->findData(vendedor);
    if (indice < 0 && !nome.isEmpty()) {
        edtVendedorNome->addItem(nome, vendedor);
        indice = edtVendedorNome->count() - 1;
    }
    edtVendedorNome->setCurrentIndex(indice);
    edtVendedorCodigo->setText(indice >= 0 ? QString::number(vendedor) : QString());
    edtVendedorNome->setEnabled(FContexto.Vendedor <= 0);
    if (!FContexto.Cliente.Nome.isEmpty()) {
        edtNOME->setText(FContexto.Cliente.Nome);
        edtCPF_CNPJ->setText(FContexto.Cliente.Documento);
        edtNOME->setEnabled(false);
        edtCPF_CNPJ->setEnabled(false);
    }

    FPedidoAbertura = Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), FContexto.Terminal, FContexto.Operador, 0);
    if (FContexto.ConsultarRegimeTributario)
        FPedidoAbertura.RegimeTributario = FContexto.ConsultarRegimeTributario();
}

bool TFrmCupomAbertura::ValePresente() const { return ckValePresente->isChecked(); }

bool TFrmCupomAbertura::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_F11) {
        ckValePresente->toggle();
        return true;
    }
    return TFrmBasicoDialogo::FormKeyDown(e);
}

void TFrmCupomAbertura::btnConfirmarClick() {
    QString mensagem;
    const auto validar = FContexto.ValidarDocumento ? FContexto.ValidarDocumento : ValidarDocumentoAbertura;
    const int falha = Vendas::ValidarIdentificacaoAbertura(edtVendedorNome->currentText().trimmed(),
                                                           edtCPF_CNPJ->text(), validar, mensagem);
    if (falha != 0) {
        (falha == 1 ? static_cast<QWidget*>(edtVendedorNome) : edtCPF_CNPJ)->setFocus();
        Kestro::Mensagens::TMensagemControl::ShowErro(mensagem);
        return;
    }
    Vendas::TConsumidorVenda consumidor = FContexto.Cliente.Nome.isEmpty() ? Vendas::TConsumidorVenda{} : FContexto.Cliente;
    consumidor.Nome = edtNOME->text().trimmed();
    consumidor.Documento = edtCPF_CNPJ->text().trimmed();
    Vendas::NormalizarConsumidorAbertura(consumidor);
    FPedidoAbertura.Consumidor = consumidor;
    FPedidoAbertura.Vinculos.Vendedor = edtVendedorCodigo->text().toInt();
    TFrmBasicoDialogo::btnConfirmarClick();
}

} // namespace Kestro::PDV::Apresentacao
