#include "composition/ServicosFiscaisPDV.h"

#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/DiretoriosDocumentos.h"

namespace Kestro::PDV::Composicao {

namespace {

std::optional<Fiscal::TLeitorColuna> PrimeiraLinha(const TConsulta& consulta) {
    if (consulta.Vazia())
        return std::nullopt;
    return Fiscal::LeitorDoRegistro(consulta.Primeiro());
}

} // namespace

TServicosExternosPDV ServicosExternosNFCe(Configuracao::TConfigFile* config) {
    TServicosExternosPDV s = ServicosExternosPadrao();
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
        // The module links the receipt printer's DANFE; the graphic layouts join with the print screens.
        t.ConfigurarDANFE = [](const Fiscal::TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe,
                               const Fiscal::TLeitorColuna&) {
            if (!danfe.EscPos)
                RegistrarIndisponivel(QStringLiteral("DANFE grafico da NFC-e"));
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
    return s;
}

} // namespace Kestro::PDV::Composicao
