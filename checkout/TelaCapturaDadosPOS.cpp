#include "checkout/TelaCapturaDadosPOS.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "checkout/FormatacaoTela.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Apresentacao {

using Pagamentos::TDadosPagamentoPOS;
using Vendas::EVenda;

namespace {

const QLocale LocalTela(QLocale::Portuguese, QLocale::Brazil);

// Raised by a check of the confirmation: the field to focus travels with it.
struct TRecusaCaptura {
    QWidget* Campo;
    QString Mensagem;
};

[[noreturn]] void Recusar(QWidget* campo, const QString& mensagem) { throw TRecusaCaptura{campo, mensagem}; }

QLineEdit* CampoDigitos(QWidget* dono, const char* nome) {
    auto* e = new QLineEdit(dono);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(20);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,20}")), e));
    return e;
}

// An item of the list is chosen and the text shown is its own.
bool ItemDaLista(const QComboBox* lista) {
    const int i = lista->currentIndex();
    return i >= 0 && lista->currentText() == lista->itemText(i);
}

} // namespace

TFrmCapturaDadosPOS::TFrmCapturaDadosPOS(QWidget* dono, const TCriarConsultaPOS& criarConsulta)
    : TFrmBasicoBranco(dono) {
    const QString titulo = QStringLiteral("Digitação de Recebimento no POS");
    setObjectName(QStringLiteral("TFrmCapturaDadosPOS"));
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);

    auto* raiz = new QVBoxLayout(Dados());
    rgpTipoTransacao = new QGroupBox(QStringLiteral("Tipo de Transação"), Dados());
    rgpTipoTransacao->setObjectName(QStringLiteral("rgpTipoTransacao"));
    auto* tipos = new QHBoxLayout(rgpTipoTransacao);
    rbDebito = new QRadioButton(QStringLiteral("Débito"), rgpTipoTransacao);
    rbCredito = new QRadioButton(QStringLiteral("Crédito"), rgpTipoTransacao);
    rbValeRefeicao = new QRadioButton(QStringLiteral("Vale Refeicao"), rgpTipoTransacao);
    rbValeRefeicao->hide();
    tipos->addWidget(rbDebito);
    tipos->addWidget(rbCredito);
    tipos->addWidget(rbValeRefeicao);
    rbDebito->setChecked(true);
    raiz->addWidget(rgpTipoTransacao);

    auto* grupo = new QGroupBox(QStringLiteral("Dados da transação POS"), Dados());
    auto* form = new QFormLayout(grupo);
    auto lista = [grupo](const char* nome) {
        auto* c = new QComboBox(grupo);
        c->setObjectName(QString::fromLatin1(nome));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    edtBandeira = lista("edtBandeira");
    edtCredenciadora = lista("edtCredenciadora");
    edtValor = new QLineEdit(grupo);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    edtNSU = CampoDigitos(grupo, "edtNSU");
    edtCodigoAutorizacao = CampoDigitos(grupo, "edtCodigoAutorizacao");
    form->addRow(QStringLiteral("Bandeira :"), edtBandeira);
    form->addRow(QStringLiteral("Credenciadora :"), edtCredenciadora);
    form->addRow(QStringLiteral("Valor :"), edtValor);
    form->addRow(QStringLiteral("NSU"), edtNSU);
    form->addRow(QStringLiteral("Código de Autorização :"), edtCodigoAutorizacao);
    raiz->addWidget(grupo);
    raiz->addStretch(1);

    if (criarConsulta) {
        Infraestrutura::TConsulta q = criarConsulta();
        q.Abrir(QStringLiteral("select ID, DESCRICAO from TB_CARTAO_BANDEIRA order by DESCRICAO"));
        for (const BancoDados::TRegistro& r : q.Registros())
            edtBandeira->addItem(r.Texto("DESCRICAO").trimmed(), r.Inteiro("ID"));
        q.Abrir(QStringLiteral("select ID_ADQUIRENTE, DESCRICAO, CNPJ from TB_ADQUIRENTE order by DESCRICAO"));
        for (const BancoDados::TRegistro& r : q.Registros()) {
            const int id = r.Inteiro("ID_ADQUIRENTE");
            edtCredenciadora->addItem(r.Texto("DESCRICAO").trimmed(), id);
            FAdquirentes.insert(id, r.Texto("CNPJ").trimmed());
        }
    }
    edtBandeira->setCurrentIndex(edtBandeira->count() > 0 ? 0 : -1);
    edtCredenciadora->setCurrentIndex(edtCredenciadora->count() > 0 ? 0 : -1);
}

void TFrmCapturaDadosPOS::Preparar(Currency valor, TTipoTEF tipoInicial, bool tipoFixo, bool valeRefeicao) {
    FValeRefeicao = valeRefeicao;
    edtValor->setText(FormatarMoedaTela(valor, LocalTela));
    rbDebito->setVisible(!valeRefeicao);
    rbCredito->setVisible(!valeRefeicao);
    rbValeRefeicao->setVisible(valeRefeicao);
    if (valeRefeicao)
        rbValeRefeicao->setChecked(true);
    else
        (tipoInicial == TTipoTEF::tefCredito ? rbCredito : rbDebito)->setChecked(true);
    rgpTipoTransacao->setEnabled(!valeRefeicao && !tipoFixo);
}

void TFrmCapturaDadosPOS::Conferir() {
    if (edtBandeira->currentText().trimmed().isEmpty()) Recusar(edtBandeira, QStringLiteral("Campo obrigatório: Bandeira"));
    if (edtCredenciadora->currentText().trimmed().isEmpty())
        Recusar(edtCredenciadora, QStringLiteral("Campo obrigatório: Credenciadora"));
    Currency valor;
    try {
        valor = LerMoedaTela(edtValor->text());
    } catch (const Kestro::Exception& e) {
        Recusar(edtValor, e.Mensagem());
    }
    if (valor <= Currency()) Recusar(edtValor, QStringLiteral("Campo obrigatório: Valor do pagamento"));
    if (edtNSU->text().trimmed().isEmpty()) Recusar(edtNSU, QStringLiteral("Campo obrigatório: NSU do pagamento"));
    if (edtCodigoAutorizacao->text().trimmed().isEmpty())
        Recusar(edtCodigoAutorizacao, QStringLiteral("Campo obrigatório: Código de autorização do pagamento"));
    if (!ItemDaLista(edtBandeira)) Recusar(edtBandeira, QStringLiteral("Selecione uma bandeira cadastrada"));
    if (!ItemDaLista(edtCredenciadora))
        Recusar(edtCredenciadora, QStringLiteral("Selecione uma credenciadora cadastrada"));

    TDadosPagamentoPOS d;
    if (FValeRefeicao) {
        d.Tipo = QStringLiteral("V");
        d.TipoFiscal = QStringLiteral("11");
    } else if (rbDebito->isChecked()) {
        d.Tipo = QStringLiteral("D");
    } else if (rbCredito->isChecked()) {
        d.Tipo = QStringLiteral("C");
    } else {
        Recusar(rgpTipoTransacao, QStringLiteral("Selecione debito ou credito"));
    }
    d.Valor = valor;
    d.DataHora = Kestro::Relogio::Agora();
    d.NSU = edtNSU->text().trimmed();
    d.Autorizacao = edtCodigoAutorizacao->text().trimmed();
    d.IDBandeira = edtBandeira->currentData().toInt();
    d.IDAdquirente = edtCredenciadora->currentData().toInt();
    d.Bandeira = edtBandeira->currentText();
    d.Adquirente = edtCredenciadora->currentText();
    d.BandeiraFiscal = Pagamentos::BandeiraFiscalPOS(d.Bandeira);
    d.CNPJAdquirente = FAdquirentes.value(d.IDAdquirente);
    d.Validar();
    FPOS = d;
    FValorPago = valor;
}

void TFrmCapturaDadosPOS::btnConfirmarClick() {
    try {
        Conferir();
    } catch (const TRecusaCaptura& r) {
        r.Campo->setFocus();
        Kestro::Mensagens::TMensagemControl::ShowErro(r.Mensagem);
        return;
    } catch (const Kestro::Exception& e) {
        Kestro::Mensagens::TMensagemControl::ShowErro(e.Mensagem());
        return;
    }
    TFrmBasicoBranco::btnConfirmarClick();
}

bool TFrmCapturaDadosPOS::TryCapturar(QWidget* dono, const TCriarConsultaPOS& criarConsulta, Currency valor,
                                      TDadosPagamentoPOS& pos, TTipoTEF tipoInicial, bool tipoFixo,
                                      bool valeRefeicao) {
    pos = {};
    TFrmCapturaDadosPOS tela(dono, criarConsulta);
    tela.Preparar(valor, tipoInicial, tipoFixo, valeRefeicao);
    if (tela.exec() != Kestro::Mensagens::mrOk) return false;
    pos = tela.DadosPOS();
    return true;
}

} // namespace Kestro::PDV::Apresentacao
