/*
 * Reads the service settings and builds the closures through which the IBPT and CEST tables are
 * fetched and stored. The closures hold plain pointers to the window, the module, the connection
 * and the configuration, so those objects must outlive them. Nothing is read, downloaded or opened
 * while a closure is being built; the settings are looked up when it runs, so a later change to
 * them counts from the next run.
 */
#include "composition/TabelaIBPTPDV.h"

#include <QFileInfo>

#include "fiscal_maintenance/LinhaCEST.h"
#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "fiscal_maintenance/telas/TelaAtualizarTabelaIBPT.h"
#include "foundation/startup/ConexaoLocal.h"
#include "fiscal_files/DiretoriosDocumentos.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::PDV::Composicao {

Fiscal::TServicoTabelaIBPT ServicoTabelaIBPTPDV(TDtmPDV& pdv, Configuracao::TConfigFile& config) {
    Fiscal::TServicoTabelaIBPT s;
    s.EnderecoBase = config.ReadString(QStringLiteral("IBPT"), QStringLiteral("EnderecoServico"), QString());
    const Fiscal::TDFeSSL& ssl = pdv.KacNFe().SSL();
    s.Http.ArquivoCA = ssl.ArquivoCA;
    s.Http.ProxyHost = ssl.ProxyHost;
    s.Http.ProxyPorta = ssl.ProxyPort;
    s.Http.ProxyUsuario = ssl.ProxyUser;
    s.Http.ProxySenha = ssl.ProxyPass;
    return s;
}

Fiscal::TGravarTabelaIBPT GravarTabelaIBPTPDV(Infraestrutura::TDtmConexao& conexao) {
    Infraestrutura::TDtmConexao* x = &conexao;
    return [x](const Fiscal::TDadosTabelaIBPT& tabela, const Fiscal::TIniciarGravacaoIBPT& iniciar,
               const Fiscal::TAvancarGravacaoIBPT& avancar) {
        // The connection goes in as a factory, so it is SalvarTabelaIBPT that opens it, not the
        // code that builds this closure.
        Fiscal::SalvarTabelaIBPT([x] { return x->CriarConexaoLocal(); }, tabela, iniciar, avancar);
    };
}

std::function<void()> ImportarTabelaCESTPDV(TDtmBancoDadosAtualizacao& atualizacao,
                                            Infraestrutura::TDtmConexao& conexao) {
    TDtmBancoDadosAtualizacao* a = &atualizacao;
    Infraestrutura::TDtmConexao* x = &conexao;
    return [a, x] {
        // The folder is worked out at each run; a missing file ends the run quietly, with no
        // exception.
        const QString arquivo = Fiscal::ArquivoTabelaCEST(Infraestrutura::PastaAplicacaoDe(x->Config()));
        // Most starts find no file: no connection is opened for them.
        if (!QFileInfo::exists(arquivo)) return;
        a->ExecutarImportacao([arquivo](BancoDados::TExecutorScript& script, BancoDados::TConexao& c) {
            Fiscal::ImportarTabelaCEST(&script, c, arquivo);
        });
    };
}

void DefinirAcaoTabelaIBPT(Apresentacao::TFrmKestroVevUVU& janela, TDtmPDV& pdv, Configuracao::TConfigFile& config) {
    Apresentacao::TFrmKestroVevUVU* t = &janela;
    TDtmPDV* p = &pdv;
    Configuracao::TConfigFile* c = &config;
    // The pointers are captured by value because the function's own locals are gone by the time
    // the action is triggered.
    janela.DefinirAcao(QStringLiteral("actAtualizarTabelaIBPT"), [t, p, c] {
        try {
            const std::function<QString()> uf = t->OperacoesTerminal().ConsultarUF;
            Fiscal::TFrmAtualizarTabelaIBPT tela(
                t,
                [p, c, uf](const std::function<void()>& antesDeBaixar) {
                    const Fiscal::TServicoTabelaIBPT servico = ServicoTabelaIBPTPDV(*p, *c);
                    // The state is read before either service call, so an exception from that
                    // query ends the load without contacting the service.
                    const QString estado = uf();
                    const QString versao = Fiscal::ObterVersaoTabelaIBPT(servico);
                    return Fiscal::CarregarTabelaIBPT(servico, Fiscal::DiretorioIBPT(), estado, versao, antesDeBaixar);
                },
                t->OperacoesDados().GravarIBPT);
            tela.exec();
        } catch (const std::exception& e) {
            // Qt does not support exceptions that escape into its event loop, so they are handed
            // to the window here.
            t->TratarExcecao(e);
        }
    });
}

} // namespace Kestro::PDV::Composicao
