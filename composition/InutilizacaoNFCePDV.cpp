/*
 * Supplies the manual voiding screen with closures over the data module and the connection module,
 * then opens it. The screen pulls terminal, operator, environment and numbering when it needs
 * them, so it sees values current at that moment, and its request goes back through Processar into
 * the data module. Both modules are captured by reference and must outlive the context.
 */
#include "composition/InutilizacaoNFCePDV.h"

#include "foundation/config/ConfigFile.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Composicao {

Fiscal::TContextoTelaInutilizacao ContextoInutilizacaoNFCe(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao) {
    Fiscal::TContextoTelaInutilizacao c;
    c.ConfigurarConexaoLocal = [&conexao](BancoDados::TParametrosConexao& p) { p = conexao.ConfigurarConexao(true); };
    c.TerminalAtual = [&pdv] { return pdv.MovimentacoesCaixa().TerminalAtual(); };
    c.OperadorAtual = [&pdv] {
        const auto& s = pdv.SessaoComercial();
        // A session without this closure yields operator 0 instead of calling an empty one.
        return s.CodigoOperador ? s.CodigoOperador() : 0;
    };
    c.AmbienteFiscal = [&pdv] {
        // Production is 1; any other setting counts as 2.
        return pdv.KacNFe().Configuracoes().WebServices().Ambiente == Fiscal::NFe::taProducao ? 1 : 2;
    };
    c.NumeroNFCe = [&conexao] { return conexao.Config().PDV().NumeroNFCe(); };
    c.UFFiscal = [&pdv] { return pdv.KacNFe().Configuracoes().WebServices().UF(); };
    c.Processar = [&pdv](const QString& id, std::shared_ptr<Fiscal::IRegistroInutilizacaoManual> registro,
                         const Fiscal::TContextoInutilizacaoManual& contexto, std::function<QString()> gerar,
                         std::function<void(const Fiscal::TPedidoInutilizacaoManual&)> garantir) {
        return pdv.ProcessarInutilizacaoManual(id, std::move(registro), contexto, std::move(gerar),
                                               std::move(garantir));
    };
    return c;
}

void AbrirInutilizacaoNFCe(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, QWidget* dono) {
    (void)Fiscal::TFrmNfeInutilizar::Inutilizar(ContextoInutilizacaoNFCe(pdv, conexao), dono);
}

} // namespace Kestro::PDV::Composicao
