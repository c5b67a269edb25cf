#include "composition/ModulosRetaguarda.h"

#include "composition/Indisponivel.h"
#include "foundation/startup/ConexaoLocal.h"

namespace Kestro::PDV::Composicao {

void TDtmAutomacaoImportar::CapturarConexoes(BancoDados::TParametrosConexao& local,
                                             BancoDados::TParametrosConexao& remota) const {
    local = Infraestrutura::ConfigurarConexao(FConfig, true);
    remota = Infraestrutura::ConfigurarConexao(FConfig, false);
}

void TDtmAutomacaoImportar::AtualizarTudo() {
    RecusarIndisponivel(QStringLiteral("Atualizacao de cadastros da retaguarda"));
}

bool TDtmAutomacaoImportar::LoadImagemProduto(int) const {
    RegistrarIndisponivel(QStringLiteral("Imagem de produto da retaguarda"));
    return false;
}

void TDtmIntegracao::EnviarDados() { RegistrarIndisponivel(QStringLiteral("Envio de dados para a retaguarda")); }

void TDtmIntegracao::ReceberDadosSegundoPlano() {
    RegistrarIndisponivel(QStringLiteral("Carga de cadastros da retaguarda em segundo plano"));
}

void TDtmIntegracao::AtualizarCadastrosAgora() {
    RecusarIndisponivel(QStringLiteral("Atualizacao de cadastros da retaguarda"));
}

} // namespace Kestro::PDV::Composicao
