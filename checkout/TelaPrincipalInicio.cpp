// The checkout window's start and close: the terminal's configuration row
// applied when the operations arrive, the chores of the first show, the
// closing rules, and the two datasets that show the selected sale (the
// coupon header and its items).
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include "cash/OperacoesPDV.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/TelaPrincipal.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;

namespace {

QString Coluna(const Infraestrutura::TConsulta& consulta, const char* coluna) {
    if (consulta.Vazia() || !consulta.Primeiro().TemColuna(QString::fromLatin1(coluna))) return QString();
    return consulta.Primeiro().Texto(QString::fromLatin1(coluna));
}

} // namespace

void TFrmKestroVevUVU::PrepararOperacao(const TOperacoesEdicaoVendaTela& edicao, const TOperacoesCatalogoTela& catalogo,
                                        const TOperacoesBalancaTela& balanca, const TOperacoesDadosTela& dados) {
    FEdicaoVenda = edicao;
    FCatalogoTela = catalogo;
    FBalanca = balanca;
    FDadosTela = dados;
    if (FDadosTela.VincularItensCupom) FDadosTela.VincularItensCupom(FItensCupom);

    if (FTerminalTela.AbrirConfiguracao) {
        const Infraestrutura::TConsulta configuracao = FTerminalTela.AbrirConfiguracao();
        FTelaInteira = Coluna(configuracao, "TELA_INTEIRA").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
        AplicarTelaInteira();
        FTefConfigurado = Coluna(configuracao, "TEF_SITEF").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
        FImpressoraRodape = Coluna(configuracao, "IMPRESSORA").trimmed().isEmpty() ? QStringLiteral("Sem config.")
                                                                                   : QStringLiteral("Sem teste");
        CarregarLogomarcaLoja(Coluna(configuracao, "LOGOMARCA"));
    }
    if (FTerminalTela.ClicheEmpresa) {
        const QString cliche = FTerminalTela.ClicheEmpresa();
        lblClicheEmpresa->setText(cliche);
        FEmpresaCabecalho->setText(cliche.section(QRegularExpression(QStringLiteral("\r?\n")), 0, 0));
    }
    const QString nome = FConfigTerminal.NomeRepresentante ? FConfigTerminal.NomeRepresentante().trimmed() : QString();
    const QString telefone =
        FConfigTerminal.TelefoneRepresentante ? FConfigTerminal.TelefoneRepresentante().trimmed() : QString();
    QString rodape = nome;
    if (!telefone.isEmpty()) rodape += (nome.isEmpty() ? QString() : QStringLiteral(" - ")) + telefone;
    if (rodape.isEmpty() && !(FConfigIntegracao.UsaREST && FConfigIntegracao.UsaREST()))
        rodape = QStringLiteral("Kestro Sistemas - suporte pelo canal do revendedor");
    lblNomeRodape->setText(rodape);
    if (FBalanca.ConfigurarEtiqueta) FBalanca.ConfigurarEtiqueta();
    PrepararEntradaItem();
    RedimensionarInterface();
}

// ---------------------------------------------------------------- coupon datasets

bool TFrmKestroVevUVU::CarregarProjecaoVenda(const QString& id) {
    if (!FDadosTela.ProjetarCupom)
        throw EInvalidOpException(QStringLiteral("Projecao do cupom indisponivel nesta versao"));
    FDadosTela.ProjetarCupom(FCabecalhoCupom, id);
    FCabecalhoAberto = true;
    const auto& r = FCabecalhoCupom.Primeiro();
    CarregarItensCupom(r.Inteiro("ECF"), r.DataHora("DT_EMISSAO"));
    return true;
}

void TFrmKestroVevUVU::CarregarItensCupom(int terminal, const QDateTime& emissao) {
    FItensCupom.Fechar();
    FItensAbertos = false;
    FItensCupom.Preparar(FItensCupom.Sql(),
                         {{QStringLiteral("ECF"), terminal}, {QStringLiteral("DT_EMISSAO"), emissao}});
    FItensCupom.Abrir();
    FItensAbertos = true;
    FModeloItens->Definir(FItensCupom.Registros(), Local());
    DimensionarColunasCupom();
    if (FModeloItens->rowCount() > 0) FGrade->selectRow(FModeloItens->rowCount() - 1);
    AtualizarResumoCupom();
}

void TFrmKestroVevUVU::LimparProjecaoVenda() {
    FCabecalhoCupom.Fechar();
    FCabecalhoAberto = false;
    // memCupomAfterClose: the items go with the header.
    FItensCupom.Fechar();
    FItensAbertos = false;
    if (!FInterfacePreparada) return;
    FModeloItens->Limpar();
    AtualizarResumoCupom();
}

// ---------------------------------------------------------------- first show

void TFrmKestroVevUVU::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    if (!FPrimeiraExibicao) return;
    FPrimeiraExibicao = false;
    AplicarTelaInteira();
    // A display change re-applies the full screen once it has finished.
    if (QWindow* janela = windowHandle()) {
        const auto reaplicar = [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!isMinimized()) AplicarTelaInteira();
                },
                Qt::QueuedConnection);
        };
        const auto vigiarTela = [this, reaplicar](QScreen* tela) {
            if (tela) connect(tela, &QScreen::geometryChanged, this, reaplicar);
        };
        vigiarTela(janela->screen());
        connect(janela, &QWindow::screenChanged, this, [reaplicar, vigiarTela](QScreen* tela) {
            vigiarTela(tela);
            reaplicar();
        });
    }
    // The chores show dialogs: they run once the window is on screen.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TFrmKestroVevUVU::FormShow() {
    RegistrarLogPDV(QStringLiteral("FormShow - Principal, inicializando"));
    FModoOffLineVisivel = true;
    FocarDigitacao(true);
    if (FTerminalTela.AbrirConfiguracao) (void)FTerminalTela.AbrirConfiguracao();
    if (FTerminalTela.AbrirEmpresa) {
        const Infraestrutura::TConsulta empresa = FTerminalTela.AbrirEmpresa();
        FCnpjEmpresa = Coluna(empresa, "CNPJ");
    }
    RegistrarLogPDV(QStringLiteral("Iniciando thread de backup de dados"));
    if (!Infraestrutura::ModoValidacaoLocal() && FTerminalTela.IniciarBackup) FTerminalTela.IniciarBackup();
    RegistrarLogPDV(QStringLiteral("Limpando diretorios"));
    if (FTerminalTela.LimparDiretorio) {
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioLogPDV(), QStringLiteral("*.*"), 180);
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioArquivosPDV(), QStringLiteral("*.*"), 180);
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioBackupPDV(), QStringLiteral("*.*"),
                                      FConfigTerminal.QuantidadeBackups ? FConfigTerminal.QuantidadeBackups() : 15);
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioAplicativoPDV(), QStringLiteral("*-nfe.xml"), 0);
    }
    const QStringList argumentos = FArgumentos ? *FArgumentos : QCoreApplication::arguments();
    if (argumentos.value(1).toUpper() == u"/CANCELA") {
        RegistrarLogPDV(QStringLiteral("Cancelamento do cupom via parâmetro de cancelamento.... ( \"/CANCELA\" )"));
        ExecutarAcao(QStringLiteral("actCancelarCupom"));
    }
    RegistrarLogPDV(QStringLiteral("Importando tabelas"));
    if (FTerminalTela.ImportarTabelaCEST) FTerminalTela.ImportarTabelaCEST();
    RegistrarLogPDV(QStringLiteral("Atualizar tela do pdv na inicialização..."));
    AtualizarTela();
    AvisoDiaAnterior();
    AvisarPendenciaSiTef();
    emit Iniciada();
}

void TFrmKestroVevUVU::AvisoDiaAnterior() {
    const QString aviso = FCaixaTela.RetirarAvisoFechamento ? FCaixaTela.RetirarAvisoFechamento() : QString();
    const int decisao = Infraestrutura::DecidirAvisoFechamento(
        aviso, [this] { return !FConfigTerminal.FecharDiaAnterior || FConfigTerminal.FecharDiaAnterior(); },
        [this] { return VendaAbertaNoCaixa(); });
    if (decisao == 0) return;
    if (decisao == 2) {
        TMensagemControl::ShowAviso(QStringLiteral("Fechamento do movimento anterior"), aviso);
        return;
    }
    if (!FCaixaETurno.ExibirFechamentoDia) {
        // The day-closing screen arrives with the cash closing.
        TMensagemControl::ShowAviso(QStringLiteral("Fechamento do movimento anterior"),
                                    aviso + QStringLiteral("\r\n\r\nFechamento do dia indisponivel nesta versao"));
        return;
    }
    if (FCaixaETurno.ExibirFechamentoDia(this)) AtualizarTela();
}

void TFrmKestroVevUVU::AvisarPendenciaSiTef() {
    if (!FTEFTela.ConsultarPendencia) {
        static bool registrado = false;
        if (!registrado) RegistrarLogPDV(QStringLiteral("Retomada do pagamento SiTef indisponivel nesta versao"));
        registrado = true;
        return;
    }
    try {
        bool semPendencias = true;
        const QString texto = FTEFTela.ConsultarPendencia(semPendencias);
        if (texto.isEmpty()) return;
        if (FOperacoesFechamentoCheckout.AtualizarSelecao) FOperacoesFechamentoCheckout.AtualizarSelecao();
        TMensagemControl::ShowAviso(QStringLiteral("Retomada do pagamento SiTef"), texto);
    } catch (const std::exception& e) {
        const QString msg = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Falha ao recuperar SiTef na inicializacao: ") + msg);
        TMensagemControl::ShowAviso(QStringLiteral("Retomada do pagamento SiTef"), msg);
    }
}

// ---------------------------------------------------------------- close

bool TFrmKestroVevUVU::FormCloseQuery() {
    return Caixa::PodeFecharTela(
        FDesligarComputador, FEncerramentoConfirmado, [this] { return VendaAbertaNoCaixa(); },
        [] {
            TMensagemControl::ShowInformacao(
                QStringLiteral("Fechar aplicativo"),
                QStringLiteral(
                    "Existe um cupom fiscal aberto, efetue o fechamento ou cancelamento antes de continuar."));
        },
        [] {
            return TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja realmente fechar o aplicativo?")) ==
                   Mensagens::mrYes;
        });
}

void TFrmKestroVevUVU::closeEvent(QCloseEvent* e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // FormClose: while a background service still runs, stay up and poll.
    if (FServicos.TentarEncerrar && !FServicos.TentarEncerrar()) {
        e->ignore();
        FTimerEncerramento->start();
        return;
    }
    FTimerRelogio->stop();
    FTimerRetaguarda->stop();
    e->accept();
    emit Encerrada();
}

bool TFrmKestroVevUVU::FormKeyDown(QKeyEvent* e) { return TFrmBasico::FormKeyDown(e); }

} // namespace Kestro::PDV::Apresentacao
