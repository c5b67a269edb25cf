#include "composition/ServicosFiscaisPDV.h"

#include <QFile>

#include "composition/AgendadorFiscalPDV.h"
#include "composition/AgendadorOrigensPDV.h"
#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/DiretoriosDocumentos.h"

namespace Kestro::PDV::Composicao {

namespace {

std::optional<Fiscal::TLeitorColuna> PrimeiraLinha(const TConsulta& consulta) {
    if (consulta.Vazia())
        return std::nullopt;
    return Fiscal::LeitorDoRegistro(consulta.Primeiro());
}

// One set of checks per module: the certificate question's guard lives in it.
struct TVerificacoesDoModulo {
    TDtmPDV* Modulo = nullptr;
    std::unique_ptr<TVerificacoesFiscaisVenda> Verificacoes;

    TVerificacoesFiscaisVenda& Para(TDtmPDV& pdv) {
        if (Modulo != &pdv || !Verificacoes) {
            Verificacoes = CriarVerificacoesFiscais(pdv);
            Modulo = &pdv;
        }
        return *Verificacoes;
    }
};

} // namespace

std::unique_ptr<TVerificacoesFiscaisVenda> CriarVerificacoesFiscais(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    TDependenciasVerificacoesFiscais d;
    d.CriarConexao = [p] {
        auto conexao = std::make_shared<BancoDados::TConexao>(p->PersistenciaLocal().CriarConexao());
        conexao->Abrir();
        return conexao;
    };
    d.Componente = [p]() -> Fiscal::TKacNFe& { return p->KacNFe(); };
    d.Agora = [p] { return p->Relogio().Agora(); };
    d.Terminal = [p] { return p->NumeroTerminal(); };
    d.ModoNFCe = [p] { return p->IsNFCE(); };
    d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
    d.CNPJEstabelecimento = [p] { return p->CNPJEstabelecimento(); };
    d.LerEmitente = [p] { return p->Terminal().LerEmitente(); };
    d.ArquivoExiste = [](const QString& arquivo) { return QFile::exists(arquivo); };
    d.Confirmar = [](const QString& texto) {
        return Mensagens::TMensagemControl::ShowConfirmacao(texto, Mensagens::BotaoPadraoSegundo) ==
               Mensagens::mrYes;
    };
    d.ExisteNCM = [p](const QString& ncm) { return p->CadastroFiscal().ExisteNCM(ncm); };
    d.ConexaoComercial = [p]() -> BancoDados::TConexao& { return p->ConexaoComercial(); };
    d.CFOP = [p] {
        Fiscal::TConfiguracaoCFOP c;
        if (p->ConfigFiscal().CFOP) {
            const TConfiguracaoCFOP lido = p->ConfigFiscal().CFOP();
            c.CFOPTributados = lido.Tributados;
            c.CFOPST = lido.ST;
            c.CFOPNaoTributados = lido.NaoTributados;
        }
        return c;
    };
    d.UF = [p] { return p->Terminal().ConsultarUF(); };
    d.ConsultarCEST = [p](const QString& ncm) { return p->CadastroFiscal().ConsultarCEST(ncm); };
    d.DescreverANP = [p](int anp) { return p->CadastroFiscal().DescreverANP(anp); };
    return std::make_unique<TVerificacoesFiscaisVenda>(std::move(d));
}

std::unique_ptr<TProcessamentoNFCeComercial> CriarProcessamentoNFCe(TDtmPDV& pdv,
                                                                    Fiscal::TProcessamentoFiscalEmAndamento& andamento) {
    TDtmPDV* p = &pdv;
    TDependenciasProcessamentoNFCe d;
    d.RecuperarVenda = [p](const QString& venda) { return p->VendasComerciais().Recuperar(venda); };
    d.TerminalConfigurado = [p] { return p->NumeroTerminal(); };
    d.OperadorAtual = [p] { return p->SessaoComercial().CodigoOperador ? p->SessaoComercial().CodigoOperador() : 0; };
    d.ExecutarVenda = [p](const QString& venda, const QString& trabalhador, bool somenteConsulta) {
        // The module keeps its connection and sale service: the step only borrows them.
        const std::shared_ptr<BancoDados::TConexao> conexao(&p->ConexaoComercial(), [](BancoDados::TConexao*) {});
        const std::shared_ptr<Vendas::TServicoVendas> vendas(&p->VendasComerciais(), [](Vendas::TServicoVendas*) {});
        const auto emissao = CriarEmissaoVendaPDV(
            conexao, vendas, p->KacNFe(),
            [p] {
                const TContextoEmissaoPDV c = p->ContextoEmissaoPDV(p->Terminal().LerEmitente());
                return Fiscal::TContextoEmissaoVenda::ParaPDV(c.Emitente, c.Versao, c.Producao, c.Serie, 0);
            },
            Infraestrutura::CaminhoExecutavelPDV());
        return emissao->Executar(venda, trabalhador, somenteConsulta);
    };
    d.NaThreadPrincipal = [p] { return !p->EstadoInterface().NaThreadPrincipal || p->EstadoInterface().NaThreadPrincipal(); };
    d.ExecutarNaThreadPrincipal = [p](const std::function<void()>& f) {
        if (p->EstadoInterface().ExecutarNaThreadPrincipal)
            p->EstadoInterface().ExecutarNaThreadPrincipal(f);
        else
            f();
    };
    d.UsaREST = [p] { return p->UsaREST(); };
    d.EmitirCupomFiscal = [p] { return p->EmitirCupomFiscal(); };
    d.ModoNFCe = [p] { return p->IsNFCE(); };
    d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
    d.PersistirModoOffline = [p](bool offline) { p->PersistirModoOffline(offline); };
    d.ModoOffline = [p] { return p->NFCeModoOffLine(); };
    d.AlterarModoOffline = [p](bool offline) { p->SetNFCeModoOffLine(offline); };
    d.PastaBackupXML = [] { return Fiscal::DiretorioBackupXMLVenda(); };
    d.ProcessarMensagens = [p] {
        if (p->EstadoInterface().ProcessarMensagens)
            p->EstadoInterface().ProcessarMensagens();
    };
    return std::make_unique<TProcessamentoNFCeComercial>(std::move(d), &andamento);
}

TServicosExternosPDV ServicosExternosNFCe(Configuracao::TConfigFile* config) {
    TServicosExternosPDV s = ServicosExternosPadrao();
    s.CriarAgendadorOrigens = CriarAgendadorOrigensPDV(config);
    s.CriarAgendadorFiscal = CriarAgendadorFiscalPDV(CriarExecutorFilaFiscalPDV);
    s.ConfigurarNFe = [config](TDtmPDV& pdv) {
        // The module keeps its own mode and availability: only the answer counts.
        Fiscal::TModoOperacaoPDV modo = Fiscal::mopNaoConfigurado;
        bool disponivel = false;
        const Fiscal::TDiretoriosDocumentosFiscais pastas = Fiscal::DiretoriosDocumentosDoAplicativo();
        TDependenciasConfiguracaoNFe d;
        d.Comercial = &pdv.KacNFe();
        d.Fila = &pdv.KacNFeFila();
        d.Modo = [&modo] { return modo; };
        d.DefinirModo = [&modo](Fiscal::TModoOperacaoPDV m) { modo = m; };
        d.DefinirConfiguracaoFiscalDisponivel = [&disponivel](bool v) { disponivel = v; };
        d.DescartarExecutorComercial = [] {};
        d.ProcessamentoFiscalAtivo = [&pdv] { return !pdv.ProcessamentoFiscalEncerrado(); };
        d.PararProcessamentoFiscal = [&pdv] { pdv.PararProcessamentoFiscal(); };
        d.IniciarProcessamentoFiscal = [&pdv] { pdv.IniciarProcessamentoFiscal(); };
        d.ConfigurarDiretoriosFiscais = [&pastas] { pastas.PrepararSaidas(); };
        d.PastaArquivos = [&pastas] { return pastas.Arquivos; };
        d.PastaSchemas = [&pastas] { return pastas.Schemas; };
        d.PastaTemporaria = [&pastas] { return pastas.Temporarios; };
        d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
        d.RegistrarLog = [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("NFCE")); };
        Fiscal::TDependenciasConfiguracaoTerminalNFCe& t = d.Terminal;
        t.AbrirEmpresa = [&pdv] { return PrimeiraLinha(pdv.Terminal().AbrirEmpresa()); };
        t.AbrirConfiguracao = [&pdv] { return PrimeiraLinha(pdv.Terminal().AbrirConfiguracao()); };
        t.ConsultarIBPT = [&pdv]() -> std::optional<Fiscal::TLeitorColuna> {
            BancoDados::TConexao conexao = pdv.PersistenciaLocal().CriarConexao();
            conexao.Abrir();
            BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            auto linha = tx.ConsultarRegistro(QStringLiteral("SELECT FIRST 1 CHAVE, FONTE FROM TB_IBPT_TABELA"));
            tx.Desfazer();
            if (!linha)
                return std::nullopt;
            return Fiscal::LeitorDoRegistro(*linha);
        };
        t.ConsultarWebservice = [&pdv] {
            Fiscal::TOpcoesWebserviceNFCe o;
            if (pdv.ConfigFiscal().Webservice) {
                const TOpcoesWebserviceNFCe w = pdv.ConfigFiscal().Webservice();
                o.Salvar = w.Salvar;
                o.AjustaAguardaConsultaRet = w.AjustaAguardaConsultaRet;
                o.TimeOut = w.TimeOut;
                o.AguardarConsultaRet = w.AguardarConsultaRet;
                o.IntervaloTentativas = w.IntervaloTentativas;
                o.Tentativas = w.Tentativas;
            }
            return o;
        };
        t.ConfigurarPosPrinter = [&pdv] { pdv.ConfigurarPosPrinter(); };
        t.ConfigurarKacPAFNFCe = [] { RegistrarIndisponivel(QStringLiteral("Configuracao do componente PAF-NFC-e")); };
        t.ConfigurarDANFE = [&pdv, pastas](const Fiscal::TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe,
                                           const Fiscal::TLeitorColuna& terminal) {
            const TConfiguracaoImpressaoPDV& impressao = pdv.ConfigImpressao();
            pdv.ConfigurarDANFE(ConfiguracaoDANFEDoTerminal(danfe, terminal, Infraestrutura::ModoValidacaoLocal(),
                                                            impressao.UtilizaA4 && impressao.UtilizaA4(), pastas.PDF));
        };
        t.AbrirSegredo = [config](const QString& coluna, const QString& gravado) {
            Configuracao::TConfigFile& c = config ? *config : Configuracao::ConfigFile();
            return Configuracao::TSegredosBanco(c.Credenciais()).Abrir(coluna, gravado);
        };
        // The program's two components (the module unregisters them when it goes).
        Fiscal::TKacNFeCentral::RegistrarComercial(d.Comercial);
        Fiscal::TKacNFeCentral::RegistrarFila(d.Fila);
        ConfigurarNFe(d);
        return disponivel;
    };
    s.InicializarNumeracaoNFCe = [](TDtmPDV& pdv, BancoDados::TConexao& conexao, const TContextoEmissaoPDV& contexto,
                                    bool ativar) {
        // The module keeps its connection: the store only borrows it.
        const std::shared_ptr<BancoDados::TConexao> emprestada(&conexao, [](BancoDados::TConexao*) {});
        Fiscal::TArmazenamentoFiscalFireDAC armazenamento(emprestada);
        Fiscal::TNumeracaoTerminalNFCe numeracao;
        numeracao.CNPJ = contexto.Emitente.CNPJ;
        numeracao.UF = contexto.Emitente.UF;
        numeracao.Ambiente = contexto.Producao ? 1 : 2;
        numeracao.Serie = contexto.Serie;
        // The counter keeps what the settings centre's initial numbering wrote.
        numeracao.UltimoNumero = 0;
        Fiscal::InicializarNumeracaoNFCe(
            emprestada, armazenamento, numeracao, ativar,
            [&pdv] { return pdv.SessaoComercial().CodigoOperador ? pdv.SessaoComercial().CodigoOperador() : 0; },
            [&contexto] { return contexto.Terminal; });
    };
    auto verificacoes = std::make_shared<TVerificacoesDoModulo>();
    s.ValidarCertificadoNaAberturaVenda = [verificacoes](TDtmPDV& pdv) {
        verificacoes->Para(pdv).ValidarCertificadoNaAberturaVenda();
    };
    return s;
}

} // namespace Kestro::PDV::Composicao
