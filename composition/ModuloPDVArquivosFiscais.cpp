// The central module's part of the fiscal files: the EAD signer and its key,
// the row-count control of the fiscal tables, the PAF-NFC-e component and the
// complementary XML of a PAF text file, the register file writer and the
// fiscal menu over them.
#include <QFileInfo>

#include "checkout/entrada/TelaBuscaProduto.h"
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/ModulosRetaguarda.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "fiscal_files/ColetorArquivoSC.h"
#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "fiscal_files/PainelProvaDiaPagamentoFireDAC.h"
#include "fiscal_files/XMLMenuSC.h"
#include "fiscal_files/telas/TelaMenuFiscalNFCe.h"
#include "fiscal_files/telas/TelaProvaDiaPagamento.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Tipos.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Composicao {

// The handler stored in FEAD keeps a pointer to the caller's config, so that object must outlive
// the handler. The folder is taken once, here, and held by value, while the key itself is loaded
// inside the handler.
void TDtmPDV::VincularAssinatura(Configuracao::TConfigFile& config) {
    Configuracao::TConfigFile* cfg = &config;
    const QString pasta = QFileInfo(config.FileName()).absolutePath();
    // Read for each signature: a key installed while the program runs counts.
    FEAD->OnGetChavePrivada = [cfg, pasta](QByteArray& chave) {
        chave = Fiscal::CarregarChaveAssinaturaEAD(Fiscal::TConfiguracaoChaveEAD::Ler(*cfg, pasta));
    };
    ConfigurarControleInEx(CriarControleInExPDV(config));
}

// Replaces the shared control. The fiscal menu asks for FControleInEx through a callback, so a
// control set after the menu was built is the one its next call gets.
void TDtmPDV::ConfigurarControleInEx(std::shared_ptr<const Fiscal::TControleInEx> controle) {
    FControleInEx = std::move(controle);
}

void TDtmPDV::ConfigurarKacPAFNFCe() {
    // The bool reference is left unnamed and untouched, so the component goes on with whatever
    // value it had put there.
    FPAFNFCe->OnGerarLog = [](const QString& linha, bool&) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("KACPafNFCe: ") + linha);
    };
    Fiscal::CopiarConfiguracaoNFeParaPAF(*FPAFNFCe, *FNFe);
}

// Uses the module's clock when one is set and the program clock otherwise, so one instant is
// handed to the writer.
bool TDtmPDV::GravarXMLComplementar(const QString& arquivo) {
    const QDateTime agora = FRelogio.Agora ? FRelogio.Agora() : Kestro::Relogio::Agora();
    return Fiscal::GravarXMLComplementarPAF(*FPAFNFCe, IsNFCE(), arquivo, agora);
}

namespace {

// An unset function counts as not SC, and the short circuit keeps it from being called. Spaces and
// case are ignored: " sc " passes, an empty string does not.
bool SantaCatarina(const std::function<QString()>& uf) {
    return uf && uf().trimmed().compare(QLatin1String("SC"), Qt::CaseInsensitive) == 0;
}

QString SoDigitos(const QString& texto) {
    QString r;
    for (const QChar c : texto)
        if (c.isDigit()) r += c;
    return r;
}

} // namespace

// Refusals come first, then the flag, the collection and the writing. Each failure leaves as an
// exception, and arquivo is assigned only after the writer returns, so on failure the caller's
// string keeps its old value.
void TDtmPDV::ExportarRegistrosSC(const QDateTime& inicio, const QDateTime& fim, const QList<int>& produtos,
                                  QString& arquivo) {
    if (!SantaCatarina(FTerminal.ConsultarUF))
        throw Fiscal::EArquivoSC2026(QStringLiteral("Exportacao especifica de SC"));
    // This test must stay ahead of the flag being raised. The guard below lowers the flag
    // unconditionally, which is right only because it was found false here. It also refuses a
    // second export entered while one is running.
    if (FAndamentoFiscal.EmissaoNFCe || FAndamentoFiscal.EnvioOffline)
        throw Fiscal::EArquivoSC2026(QStringLiteral("Aguarde o processamento em andamento"));
    BancoDados::TConexao& conexao = ConexaoComercial();
    // No emission uses the component's signer while the file is signed.
    FAndamentoFiscal.EmissaoNFCe = true;
    // The destructor lowers the flag on normal return and on exceptions alike. Without it, a
    // failed collection or write would leave later exports refused.
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{FAndamentoFiscal.EmissaoNFCe};
    // Read once, so the collected data, the file name and the writer share the same instant.
    const QDateTime agora = FRelogio.Agora ? FRelogio.Agora() : Kestro::Relogio::Agora();

    const Fiscal::TIdentificacaoAplicativo id = Fiscal::IdentificacaoAplicativo();
    Fiscal::TDadosArquivoSC2026 base;
    base.Aplicativo = id.Nome;
    base.Versao = Fiscal::VersaoAplicativoU3(id.Versao);
    // Only the CNPJ is reduced to digits, so "12.345-6" would become "123456"; the other fields go
    // as they are.
    base.Desenvolvedor = {SoDigitos(id.Desenvolvedor.CNPJ), id.Desenvolvedor.IE, id.Desenvolvedor.IM,
                          id.Desenvolvedor.RazaoSocial};
    // The user's last day is included: the collector's end is exclusive.
    const QDateTime primeiro = inicio.isValid() ? QDateTime(inicio.date(), QTime(0, 0)) : QDateTime();
    // Times of day are dropped on both ends: from the 10th at 15:30 to the 12th at 09:00 becomes
    // the 10th at 00:00 up to the 13th at 00:00. An invalid date stays an invalid QDateTime on its
    // side.
    const QDateTime depois = fim.isValid() ? QDateTime(fim.date().addDays(1), QTime(0, 0)) : QDateTime();
    const Fiscal::TDadosArquivoSC2026 dados =
        Fiscal::ColetarArquivoSC2026(&conexao, base, produtos, primeiro, depois, agora, true);
    // The two parts are joined as they are, so the directory must already end with a separator.
    const QString destino = Infraestrutura::DiretorioArquivosPDV() + Fiscal::NomeXMLMenuFiscalSC(agora);
    Fiscal::GravarXMLMenuFiscalSC(FNFe.get(), dados, destino, agora);
    arquivo = destino;
}

void TDtmPDV::AnalisarDiaPagamentosAntigos() {
    if (!NaThreadPrincipal()) throw EInvalidOpException(QStringLiteral("Analise exige thread da interface"));
    if (!SantaCatarina(FTerminal.ConsultarUF))
        throw EInvalidOpException(QStringLiteral("Analise da apuracao exclusiva de SC"));
    if (OcupadoFiscalOuBancario())
        throw EInvalidOpException(QStringLiteral("Aguarde o processamento fiscal ou bancario"));
    // The panel lives in this stack frame and both callbacks hold it by reference, so they must
    // not be called after this method returns.
    Fiscal::TPainelProvaDiaPagamentoFireDAC painel(&ConexaoComercial(), FMovimentacoesCaixa.TerminalAtual());
    QWidget* dono = nullptr;
    // The cast gives null when the owner is null or not a widget, and the dialog is then shown
    // without a parent.
    if (FEstadoInterface.ProprietarioDialogo) dono = qobject_cast<QWidget*>(FEstadoInterface.ProprietarioDialogo());
    Fiscal::TFrmProvaDiaPagamento::Exibir(
        dono, [&painel] { return painel.Listar(); },
        [&painel](const QString& pagamento) { return painel.Registrar(pagamento); });
}

// Builds two contexts: one for the export operations, one for the menu itself. Most entries are
// callbacks that read the module's state when called, and they capture this, so the module must
// outlive them.
void TDtmPDV::ExibirMenuFiscalNFCe(QWidget* proprietario) {
    const auto uf = [this] { return FTerminal.ConsultarUF ? FTerminal.ConsultarUF() : QString(); };
    Fiscal::TContextoExportacaoMenuFiscal exportacao;
    exportacao.UFEmpresa = uf;
    exportacao.DiretorioArquivos = [] { return Infraestrutura::DiretorioArquivosPDV(); };
    // The callback's parameters come in a different order from the method's. Both dates have the
    // same type, so swapping them would still compile.
    exportacao.ExportarRegistrosSC = [this](const QList<int>& produtos, QString& arquivo, const QDateTime& inicio,
                                            const QDateTime& fim) {
        ExportarRegistrosSC(inicio, fim, produtos, arquivo);
    };
    exportacao.ConexaoDatasets = FPersistenciaLocal.ConexaoDatasets;
    // Without an opener, or with an empty result, there is no company record; Primeiro is reached
    // only when the query has a row.
    exportacao.AbrirEmpresa = [this]() -> std::optional<BancoDados::TRegistro> {
        if (!FTerminal.AbrirEmpresa) return std::nullopt;
        const Infraestrutura::TConsulta empresa = FTerminal.AbrirEmpresa();
        if (empresa.Vazia()) return std::nullopt;
        return empresa.Primeiro();
    };
    exportacao.Identificacao = [] { return Fiscal::IdentificacaoAplicativo(); };
    // Lends a raw pointer; the module keeps ownership of the exporter.
    exportacao.Exportador = [this] { return FExportadorPAFNFCe.get(); };
    exportacao.Controle = [this] { return FControleInEx; };
    exportacao.RegistrarLog = [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha); };
    exportacao.GravarXMLComplementar = [this](const QString& arquivo) { return GravarXMLComplementar(arquivo); };
    exportacao.Agora = FRelogio.Agora;

    Fiscal::TContextoMenuFiscalNFCe contexto;
    // Evaluated once, now, unlike the callbacks around it.
    contexto.ModoNFCe = IsNFCE();
    contexto.UFEmpresa = uf;
    contexto.AnalisarPagamentosAntigos = [this] { AnalisarDiaPagamentosAntigos(); };
    contexto.DiretorioArquivos = exportacao.DiretorioArquivos;
    contexto.Identificacao = [] { return Fiscal::IdentificacaoAplicativo().Linhas(); };
    // The checkout's product search over the screens' connection.
    contexto.BuscarProduto = [this](QWidget* dono) -> std::optional<Fiscal::TProdutoEscolhidoMenuFiscal> {
        BancoDados::TConexao* conexao =
            FPersistenciaLocal.ConexaoDatasets ? FPersistenciaLocal.ConexaoDatasets() : nullptr;
        if (!conexao) throw EInvalidOpException(QStringLiteral("Banco de dados do PDV nao conectado."));
        Vendas::TContextoBuscaProduto busca;
        // An aliasing shared_ptr built on an empty owner: it points to the connection but never
        // deletes it. The search gets the shared_ptr type it needs, and the connection must
        // outlive it.
        busca.Consulta = std::make_shared<Vendas::TConsultaProdutoFireDAC>(
            std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), conexao));
        busca.AtualizarCadastros = [this] { AtualizarCadastrosNaBusca(); };
        busca.PermiteImagem = [this] { return PermiteImagemProduto(); };
        Vendas::TFrmProdutoBusca tela(dono, busca);
        tela.setWindowTitle(QStringLiteral("Buscar produto"));
        // Cancelling and accepting without a product both give nullopt. The code and description
        // are taken while the dialog still exists.
        if (tela.exec() != Kestro::Mensagens::mrOk || !tela.Produto()) return std::nullopt;
        return Fiscal::TProdutoEscolhidoMenuFiscal{tela.Produto()->Codigo(), tela.Produto()->Descricao()};
    };
    // Captures the export context by value, so its fields must all be filled before this point; a
    // later change to the local would not reach the operations.
    contexto.CriarOperacoes = [exportacao](QObject* dono) {
        return Fiscal::CriarOperacoesMenuFiscal(dono, exportacao);
    };
    contexto.Agora = FRelogio.Agora;
    Fiscal::ExibirMenuFiscalNFCe(proprietario, contexto);
}

} // namespace Kestro::PDV::Composicao
