/*
 * Builds the settings centre's context from the started connection module and runs the centre
 * modally over it. The context is mostly closures: the centre calls back into the module, the
 * printing layer and the certificate reader when it needs something, so little is read up front.
 * The closures hold the module by reference, which obliges it to outlive the context and the
 * dialog. EditarConfiguracaoNoInicio adds the load services to that context, hands it to the
 * dialog and reduces the modal result to saved or not saved.
 */
#include "composition/settings/EdicaoInicial.h"

#include <QDateTime>
#include <QFileDialog>

#include "cash/ConsultasTurnoFireDAC.h"
#include "composition/settings/CentralConfiguracao.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/messages/Tipos.h"
#include "foundation/startup/TelaConexaoLocal.h"
#include "nfce/emission/calendar/CalendarioFiscal.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "printing/balanca/Balanca.h"
#include "printing/device/Dispositivo.h"

namespace Kestro::PDV::Composicao {

using Mensagens::TMensagemControl;

TInteracaoCentral TInteracaoCentral::Padrao() {
    TInteracaoCentral i;
    i.Erro = [](const QString& m) { TMensagemControl::ShowErro(m); };
    i.Aviso = [](const QString& t, const QString& m) { TMensagemControl::ShowAviso(t, m); };
    i.Informacao = [](const QString& t, const QString& m) { TMensagemControl::ShowInformacao(t, m); };
    // Only mrYes counts as consent; whatever else the dialog returns is taken as a refusal.
    i.Confirmar = [](const QString& m, bool naoPadrao) {
        return TMensagemControl::ShowConfirmacao(m, naoPadrao ? 0x100 : 0) == Mensagens::mrYes;
    };
    // The last two texts change places on the way: the closure receives code then details, while
    // MostrarErroPDV is given details then code. Both are QString, so the compiler would not
    // notice a mix-up.
    i.ErroEstruturado = [](const QString& t, const QString& d, const QString& o, const QString& codigo,
                           const QString& detalhes) { Apresentacao::MostrarErroPDV(t, d, o, detalhes, codigo, false); };
    i.Selecionar = [](const QString& t, const QString& instrucao, const QStringList& opcoes, int& indice) {
        return TMensagemControl::SelecionarOpcao(t, instrucao, opcoes, indice);
    };
    // Cancelling the Qt dialog gives a null string, so callers test for empty rather than for a
    // separate flag.
    i.EscolherArquivo = [](QWidget* dono, const QString& titulo, const QString& filtro) {
        return QFileDialog::getOpenFileName(dono, titulo, {}, filtro);
    };
    i.EscolherPasta = [](QWidget* dono, const QString& titulo) {
        return QFileDialog::getExistingDirectory(dono, titulo);
    };
    i.Resultado = [](const QString& t, const Aplicacao::TResumoProcessamento& r) {
        TMensagemControl::ShowResultado(t, r.Total, r.Sucessos, r.Avisos, r.Erros, r.Ocorrencias);
    };
    // Runs the work synchronously between opening and closing the wait notice. The notice is
    // closed on both paths, and the bare rethrow keeps the original exception type for the
    // caller's handlers.
    i.ComEspera = [](const QString& texto, const std::function<void()>& trabalho) {
        const Mensagens::TIdEspera espera = TMensagemControl::IniciarEspera(texto);
        try {
            trabalho();
        } catch (...) {
            TMensagemControl::ConcluirEspera(espera);
            throw;
        }
        TMensagemControl::ConcluirEspera(espera);
    };
    return i;
}

// The name is appended with no separator, so this relies on the application directory already
// ending in one.
QString PastaCertificadosPDV() { return Infraestrutura::DiretorioAplicativoPDV() + QStringLiteral("CERTIFICADOS"); }

// Uses a component of its own for each call, so the password and the list last only as long as the
// call. The fields are copied into plain structs before the component goes away.
std::vector<TDetalhesCertificadoCentral> ListarCertificadosPasta(const QString& pasta, const QString& senha) {
    Fiscal::TDFeSSL ssl;
    ssl.SetSSLCryptLib(Fiscal::TSSLCryptLib::cryOpenSSL);
    ssl.PastaPFX = pasta;
    // The store's password is single-byte text, as the component gets it.
    ssl.SetSenha(Infraestrutura::ConverterTextoAnsiSemPerda(senha));
    ssl.LerCertificadosStore();
    std::vector<TDetalhesCertificadoCentral> r;
    for (int i = 0; i < ssl.ListaCertificados().Count(); ++i) {
        const Fiscal::TDadosCertificado& c = ssl.ListaCertificados().GetObject(i);
        // Positional initialisation: the values must follow the field order of
        // TDetalhesCertificadoCentral. A type other than tpcA3 is labelled "A1".
        r.push_back({true, c.NumeroSerie, c.DataVenc, c.RazaoSocial, c.CNPJ,
                     c.Tipo == Fiscal::TSSLTipoCertificado::tpcA3 ? QStringLiteral("A3") : QStringLiteral("A1")});
    }
    return r;
}

// Leaves AtualizarCadastros, ResumoCarga, BuscarProduto and Rastrear empty, because the module
// cannot supply them; the caller fills in what it has.
TContextoCentralConfiguracao ContextoCentralDoModulo(Infraestrutura::TDtmConexao& modulo) {
    using Infraestrutura::TDtmConexao;
    TContextoCentralConfiguracao c;
    c.Configuracao = &modulo.Config();
    c.ConexaoLocal = modulo.ConexaoDatasets();
    // Each call yields a separate connection, already open and marked with the session key. The
    // key is set after opening and before the connection is handed out, so no write can precede
    // it.
    c.CriarConexaoLocal = [&modulo] {
        BancoDados::TConexao conexao = modulo.CriarConexaoLocal();
        conexao.Abrir();
        // Writes of this terminal carry its session key.
        modulo.DefinirChaveSessao(conexao);
        return conexao;
    };
    c.Impressoras = [] { return Impressao::ListarImpressorasSistema(); };
    c.ListarPortasSeriais = [] { return Impressao::ListarPortasDiretas(); };
    c.ModelosBalanca = [] { return Impressao::ModelosBalanca(); };
    // The query object is built anew for each question and discarded afterwards, so the terminal
    // number comes from the current configuration. A result above zero means a shift is open.
    c.TurnoAberto = [&modulo] {
        const auto consultas = Caixa::CriarConsultasTurno(
            [&modulo] { return modulo.CriarConsultaLocal(); }, [&modulo](int id) { return modulo.GetNomeUsuario(id); },
            [&modulo] { return modulo.Config().PDV().NumeroTerminal(); }, [] { return Kestro::Relogio::Agora(); });
        return consultas->TurnoAberto() > 0;
    };
    c.Autorizar = [&modulo] { return modulo.ValidarSupervisorObrigatorio(); };
    c.RecarregarParametros = [&modulo] { modulo.RecarregarParametrosPDV(); };
    c.ListarCertificados = [](const QString& senha) { return ListarCertificadosPasta(PastaCertificadosPDV(), senha); };
    // No company row gives an empty text, not an error.
    c.ObterCNPJEmpresa = [&modulo] {
        const Infraestrutura::TConsulta empresa = modulo.AbrirEmpresa();
        return empresa.Vazia() ? QString() : empresa.Primeiro().Texto(QStringLiteral("CNPJ")).trimmed();
    };
    // Loading is done only for its refusal: the calendar object is discarded, and an exception is
    // what tells the centre that the values are unacceptable.
    c.ValidarCalendarioFiscal = [](const TLeituraCalendarioCentral& ler) {
        (void)Fiscal::TCalendarioFiscal::Carregar(ler);
    };
    c.AlterarConexaoLocal = [](Configuracao::TConfigFile& config) {
        return Infraestrutura::TFrmConfigConexaoLocal::Executar(config);
    };
    return c;
}

bool EditarConfiguracaoNoInicio(Infraestrutura::TDtmConexao& modulo, QWidget* dono,
                                const TServicosCargaCentral& servicos) {
    TContextoCentralConfiguracao contexto = ContextoCentralDoModulo(modulo);
    contexto.AtualizarCadastros = servicos.AtualizarCadastros;
    contexto.ResumoCarga = servicos.ResumoCarga;
    contexto.BuscarProduto = servicos.BuscarProduto;
    // The context is moved into the dialog, so the local variable must not be used after this.
    TFrmConfigPdv central(dono, std::move(contexto));
    central.exec();
    // The answer is taken from ModalResultado, not from what exec returns. Cancel, retry and 0 all
    // count as not saved.
    const int resultado = central.ModalResultado();
    return resultado != Mensagens::mrCancel && resultado != Mensagens::mrRetry && resultado != 0;
}

} // namespace Kestro::PDV::Composicao
