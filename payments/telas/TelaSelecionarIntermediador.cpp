/*
 * Shows the active intermediaries in a combo box and hands back the identity of the one confirmed.
 * The constructor builds the widgets and loads the list; FOpcoes and the combo keep the same
 * order, so the combo index picks the record. A change of choice empties the confirmed identity,
 * and confirming goes through ConfirmarIntermediador, which gets a callback to reload the list.
 * TrySelecionar runs the window as a modal dialog and copies the result out.
 */
#include "payments/telas/TelaSelecionarIntermediador.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/messages/Control.h"

namespace Kestro::PDV::Pagamentos {

namespace {

const QString Orientacao = QStringLiteral(
    "Selecione o banco ou adquirente que receberá este pagamento. Confira os dados antes de continuar.");

} // namespace

TFrmSelecionarIntermediador::TFrmSelecionarIntermediador(QWidget* Dono, IIntermediadores* Repositorio,
                                                         TAvisar AvisarMensagem, const QString& Contexto)
    : TFrmBasicoBranco(Dono), FRepositorio(Repositorio), FAvisar(std::move(AvisarMensagem)) {
    if (!FRepositorio) throw EArgumentNilException(QStringLiteral("Repositorio"));
    const QString titulo = QStringLiteral("Intermediador deste pagamento");
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);
    btnConfirmar->setText(QStringLiteral("Continuar"));

    auto* l = new QVBoxLayout(Dados());
    lblOrientacao = new QLabel(Contexto.isEmpty() ? Orientacao : Contexto + u'\n' + Orientacao, Dados());
    lblOrientacao->setObjectName(QStringLiteral("lblOrientacao"));
    lblOrientacao->setWordWrap(true);
    lblIntermediador = new QLabel(QStringLiteral("Intermediador (obrigatório):"), Dados());
    lblIntermediador->setObjectName(QStringLiteral("lblIntermediador"));
    Intermediador = new QComboBox(Dados());
    Intermediador->setObjectName(QStringLiteral("Intermediador"));
    DadosIntermediador = new QLabel(Dados());
    DadosIntermediador->setObjectName(QStringLiteral("DadosIntermediador"));
    DadosIntermediador->setWordWrap(true);
    l->addWidget(lblOrientacao);
    l->addWidget(lblIntermediador);
    l->addWidget(Intermediador);
    l->addWidget(DadosIntermediador);
    l->addStretch(1);

    // CarregarOpcoes blocks the combo's signals and calls EscolhaAlterada itself, so this
    // connection serves later choices by the operator.
    connect(Intermediador, &QComboBox::currentIndexChanged, this, [this] { EscolhaAlterada(); });
    CarregarOpcoes(QString());
}

// Without a code, or with one that is not among the active records, the index stays -1 and nothing
// is preselected; with codes A, B, C and "B" given, row 1 is chosen again.
void TFrmSelecionarIntermediador::CarregarOpcoes(const QString& CodigoSelecionado) {
    FOpcoes = IntermediadoresAtivos(*FRepositorio);
    // Qt selects the first item added to an empty combo and signals it; blocked here, the details
    // text is not set from a half-filled list.
    const QSignalBlocker bloqueio(Intermediador);
    Intermediador->clear();
    int indice = -1;
    for (int i = 0; i < FOpcoes.size(); ++i) {
        const TIntermediador& o = FOpcoes.at(i);
        Intermediador->addItem(o.Codigo + QStringLiteral(" - ") + o.Nome + QStringLiteral(" - ") + o.CNPJ);
        if (!CodigoSelecionado.isEmpty() && o.Codigo == CodigoSelecionado) indice = i;
    }
    Intermediador->setCurrentIndex(indice);
    EscolhaAlterada();
}

void TFrmSelecionarIntermediador::EscolhaAlterada() {
    // Clears the earlier confirmation, so an identity can't outlive a change of choice.
    FSelecionado = {};
    const int i = Intermediador->currentIndex();
    if (FOpcoes.isEmpty())
        DadosIntermediador->setText(QStringLiteral("Nenhum intermediador ativo cadastrado. Cancele e solicite o "
                                                   "cadastro em Ferramentas > Intermediadores de pagamento."));
    else if (i < 0 || i >= FOpcoes.size())
        DadosIntermediador->setText(
            QStringLiteral("Escolha um intermediador para conferir CNPJ e identificacao da loja."));
    else
        DadosIntermediador->setText(QStringLiteral("CNPJ: ") + FOpcoes.at(i).CNPJ +
                                    QStringLiteral("\nIdentificacao da loja: ") +
                                    FOpcoes.at(i).IdentificacaoEstabelecimento);
}

void TFrmSelecionarIntermediador::btnConfirmarClick() {
    if (FOcupado) return;
    // Keeps a second click out while ConfirmarIntermediador runs; both the success and the error
    // path must clear it, or the button stays dead.
    FOcupado = true;
    try {
        const int i = Intermediador->currentIndex();
        if (i < 0 || i >= FOpcoes.size())
            throw EIntermediador(QStringLiteral("Selecione o intermediador obrigatorio deste pagamento."));
        const TIdentidadeIntermediadorPagamento identidade = ConfirmarIntermediador(
            FOpcoes.at(i), *FRepositorio, [this](const QString& codigo) { CarregarOpcoes(codigo); });
        // Stored after the call has returned, because a reload through the callback runs
        // EscolhaAlterada, which empties FSelecionado.
        FSelecionado = identidade;
        FOcupado = false;
        FecharCom(Mensagens::mrOk);
    } catch (const std::exception& e) {
        FOcupado = false;
        Avisar(MensagemExcecao(e));
    }
}

void TFrmSelecionarIntermediador::Avisar(const QString& Mensagem) {
    if (FAvisar)
        FAvisar(Mensagem);
    else
        Mensagens::TMensagemControl::ShowErro(Mensagem);
}

// Identidade is written on both paths, so a value the caller had before doesn't survive a cancel.
bool TFrmSelecionarIntermediador::TrySelecionar(QWidget* Dono, IIntermediadores* Repositorio,
                                                TIdentidadeIntermediadorPagamento& Identidade,
                                                const QString& Contexto) {
    TFrmSelecionarIntermediador tela(Dono, Repositorio, {}, Contexto);
    tela.exec();
    if (tela.ModalResultado() == Mensagens::mrOk) {
        Identidade = tela.Selecionado();
        return true;
    }
    Identidade = {};
    return false;
}

} // namespace Kestro::PDV::Pagamentos
