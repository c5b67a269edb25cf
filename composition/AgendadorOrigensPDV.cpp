/*
 * Creates the scheduler that processes sale origins for terminals integrated with the back office.
 * The factory checks the configuration each time it is called and either returns null or wraps a
 * Retaguarda::TAgendadorOrigens in the module's scheduler port.
 */
#include "composition/AgendadorOrigensPDV.h"

#include "backoffice/OrigensRetaguarda.h"
#include "composition/Indisponivel.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/startup/ConexaoLocal.h"

namespace Kestro::PDV::Composicao {

namespace {

// Owns the back-office scheduler and forwards stop, end and error to it. It does not override
// SolicitarCiclo or EmProcessamento, so the port's own behaviour applies to them.
class TAgendadorOrigensPDV final : public IAgendadorPDV {
public:
    explicit TAgendadorOrigensPDV(std::unique_ptr<Retaguarda::TAgendadorOrigens> agendador)
        : FAgendador(std::move(agendador)) {}
    void SolicitarParada() override { FAgendador->SolicitarParada(); }
    [[nodiscard]] bool Encerrado() const override { return FAgendador->Encerrado(); }
    [[nodiscard]] QString UltimoErro() const override { return FAgendador->UltimoErro(); }

private:
    std::unique_ptr<Retaguarda::TAgendadorOrigens> FAgendador;
};

} // namespace

TCriarAgendadorPDV CriarAgendadorOrigensPDV(Configuracao::TConfigFile* config) {
    return [config](TDtmPDV&) -> std::unique_ptr<IAgendadorPDV> {
        // A null config selects the program-wide configuration, looked up when the factory runs. A
        // configuration passed in is kept as a raw pointer and must outlive the factory.
        Configuracao::TConfigFile& c = config ? *config : Configuracao::ConfigFile();
        if (!c.Integracao().IntegracaoRetaguarda()) {
            // Null means there is no scheduler to run; the log entry explains why the origins are
            // not processed.
            RegistrarUmaVez(QStringLiteral("Processamento das origens de venda (DAV e pre-venda) desligado: "
                                           "sem integracao com a retaguarda"));
            return nullptr;
        }
        // The parameters are read here, on the caller's thread.
        return std::make_unique<TAgendadorOrigensPDV>(Retaguarda::TAgendadorOrigens::CriarComConfiguracao(
            [&c](BancoDados::TParametrosConexao& parametros, bool local) {
                parametros = Infraestrutura::ConfigurarConexao(c, local);
            }));
    };
}

} // namespace Kestro::PDV::Composicao
