/*
 * Edits one shared commercial value in a dialog used for both discount and surcharge, with a flag
 * choosing the wording. The constructor fills the fields from the object; confirming reads the
 * text, checks it and writes back value, fixing and kind, or clears the object for zero. The
 * object is not changed before those checks pass, so a refused entry leaves it as it was. The two
 * derived classes supply the flag and an object name.
 */
#include "checkout/entrada/TelaAjusteLeitura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "foundation/messages/Control.h"
#include "foundation/messages/Regional.h"
#include "sale/TextoValores.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Apresentacao {

using Comercial::TTipoValorComercial;

TFrmProdutoValorComercial::TFrmProdutoValorComercial(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Valor,
                                                     bool Desconto)
    : TFrmBasicoDialogo(Dono), FValor(std::move(Valor)), FDesconto(Desconto) {
    // Checked before the fields are filled, because FValor is dereferenced below; the name in the
    // error tells which of the two was missing.
    if (!FValor) throw EArgumentNilException(Desconto ? QStringLiteral("Desconto") : QStringLiteral("Acrescimo"));
    const QString titulo = Desconto ? QStringLiteral("Desconto na leitura") : QStringLiteral("Acréscimo na leitura");
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);
    lblSubtituloVenda->setText(QStringLiteral("Configure o ajuste antes de registrar o próximo item."));
    lblSubtituloVenda->show();

    auto* f = new QFormLayout(Conteudo());
    edtValor = new QLineEdit(Conteudo());
    edtValor->setObjectName(QStringLiteral("edtValor"));
    cbxTipo = new QComboBox(Conteudo());
    cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
    cbxTipo->addItems({QStringLiteral("Percentual"), QStringLiteral("Valor")});
    ckbFixar = new QCheckBox(Desconto ? QStringLiteral("Fixar desconto para todos os itens")
                                      : QStringLiteral("Fixar acréscimo para todos os itens"),
                             Conteudo());
    ckbFixar->setObjectName(QStringLiteral("ckbFixar"));
    f->addRow(QStringLiteral("Valor do ajuste"), edtValor);
    f->addRow(QStringLiteral("Tipo"), cbxTipo);
    f->addRow(ckbFixar);

    edtValor->setText(Vendas::FormatarNumero(FValor->Valor(), 2, 2, false, Mensagens::LocaleRegional()));
    ckbFixar->setChecked(FValor->Fixar());
    // Index 0 is the percentage here and in btnConfirmarClick, so the order of the two entries
    // added above cannot change without changing both.
    cbxTipo->setCurrentIndex(FValor->Tipo() == TTipoValorComercial::tvPercentual ? 0 : 1);
    resize(420, 260);
    AjustarJanelaAreaTrabalho(this);
}

std::optional<Currency> TFrmProdutoValorComercial::ValidarValorDigitado() {
    const QString texto = edtValor->text().trimmed();
    // An empty field counts as zero, which on confirmation clears the adjustment instead of being
    // refused.
    std::optional<Currency> valor = texto.isEmpty() ? std::optional<Currency>(Currency())
                                                    : Mensagens::LerValorRegional(texto);
    // The field takes two decimals ("#,##0.00"); anything else is no valid value.
    if (!valor || valor->IsNegative() || valor->Raw() % 100 != 0) {
        edtValor->setFocus();
        Mensagens::TMensagemControl::ShowErro(
            QStringLiteral("Valor digitado inválido, digite um valor maior ou igual a 0(zero)"));
        return std::nullopt;
    }
    return valor;
}

void TFrmProdutoValorComercial::btnConfirmarClick() {
    const std::optional<Currency> valor = ValidarValorDigitado();
    if (!valor) return;
    const bool percentual = cbxTipo->currentIndex() == 0;
    if (Vendas::PercentualExcedeLimite(percentual, *valor)) {
        edtValor->setFocus();
        Mensagens::TMensagemControl::ShowErro(FDesconto ? QStringLiteral("Desconto digitado inválido")
                                                        : QStringLiteral("Acréscimo digitado inválido"));
        return;
    }
    // Zero means no adjustment, so the chosen kind and the check box are not written.
    if (valor->IsZero()) {
        FValor->Clear();
    } else {
        FValor->SetValor(*valor);
        FValor->SetFixar(ckbFixar->isChecked());
        FValor->SetTipo(percentual ? TTipoValorComercial::tvPercentual : TTipoValorComercial::tvValor);
    }
    // Reached only with an accepted value; the refusals above return first, with the focus back in
    // edtValor.
    TFrmBasicoDialogo::btnConfirmarClick();
}

TFrmProdutoDesconto::TFrmProdutoDesconto(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Desconto)
    : TFrmProdutoValorComercial(Dono, std::move(Desconto), true) {
    setObjectName(QStringLiteral("frmProdutoDesconto"));
}

TFrmProdutoAcrescimo::TFrmProdutoAcrescimo(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Acrescimo)
    : TFrmProdutoValorComercial(Dono, std::move(Acrescimo), false) {
    setObjectName(QStringLiteral("frmProdutoAcrescimo"));
}

} // namespace Kestro::PDV::Apresentacao
