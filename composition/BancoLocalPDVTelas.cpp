#include "composition/BancoLocalPDVTelas.h"

#include <cstdlib>

#include "composition/settings/EdicaoInicial.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/StatusInicializacao.h"
#include "foundation/startup/TelaConexaoLocal.h"

namespace Kestro::PDV::Infraestrutura {

std::vector<Composicao::TLigacao> LigacoesTelasPDV(const TAmbienteConexaoPDV& ambiente,
                                                   const Composicao::TPortasAtualizacaoBanco& portas) {
    return {
        {QStringLiteral("TAmbienteConexaoPDV.ConfigurarConexaoLocal"), bool(ambiente.ConfigurarConexaoLocal)},
        {QStringLiteral("TAmbienteConexaoPDV.MostrarErro"), bool(ambiente.MostrarErro)},
        {QStringLiteral("TAmbienteConexaoPDV.MostrarAviso"), bool(ambiente.MostrarAviso)},
        {QStringLiteral("TPortasAtualizacaoBanco.EncerrarFatal"), bool(portas.EncerrarFatal)},
    };
}

void TelasConexaoPDV(TAmbienteConexaoPDV& ambiente, Composicao::TPortasAtualizacaoBanco& portas) {
    if (!ambiente.ConfigurarConexaoLocal)
        ambiente.ConfigurarConexaoLocal = [](Configuracao::TConfigFile& c, const QString& motivo) {
            return TFrmConfigConexaoLocal::Executar(c, motivo);
        };
    if (!ambiente.MostrarErro) ambiente.MostrarErro = [](const QString& m) { Mensagens::TMensagemControl::ShowErro(m); };
    if (!ambiente.MostrarAviso)
        ambiente.MostrarAviso = [](const QString& t, const QString& m) { Mensagens::TMensagemControl::ShowAviso(t, m); };
    if (!portas.EncerrarFatal)
        portas.EncerrarFatal = [](const QString& m) {
            // The fatal exit: the operator reads why before the program ends.
            RegistrarLogPDV(m);
            Mensagens::TMensagemControl::ShowErro(m);
            std::exit(1);
        };
}

TBancoLocalPDV IniciarBancoLocalPDVComTelas(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente,
                                            TInicializacaoConexaoPDV operacoes,
                                            Composicao::TPortasAtualizacaoBanco portas) {
    TelasConexaoPDV(ambiente, portas);
    // "/CONFIG": the settings centre.
    if (!EditorConfiguracaoInicial())
        ConfigurarEditorConfiguracaoInicial([](TDtmConexao& m) { return Composicao::EditarConfiguracaoNoInicio(m); });
    Composicao::ExigirLigacoes(LigacoesTelasPDV(ambiente, portas));
    return IniciarBancoLocalPDV(config, std::move(ambiente), std::move(operacoes), std::move(portas));
}

} // namespace Kestro::PDV::Infraestrutura
