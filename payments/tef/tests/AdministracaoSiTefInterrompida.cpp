// Helper process of the administration's kill test: opens the CliSiTef
// administrative menu for the operation <id> over the database and the
// simulator (KESTRO_CLISITEF_CENARIO comes from the test's environment) as
// the central module drives it, and stops where it is told, announcing
// "MARCO" on stdout so that the test kills it there:
//   confirmada  the confirmation call returned, its return not journaled
//   enviada     the confirmation's return journaled, the conclusion not
//   nenhum      to the end: "RESULTADO <state>" or "ERRO <message>"
// (inside the menu the simulator's own pause stops it).
//
//   kestro_administracao_sitef_interrompida <database> <library> <work folder> <id> <point>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "payments/tef/tests/AdministracaoSiTefTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;

namespace {

QString Ponto;

void Marco(const char* ponto) {
    if (Ponto == QLatin1String(ponto)) Kestro::Teste::AnunciarEAguardar("MARCO");
}

class TGatewayMarcado final : public IGatewayAdministracaoSiTef {
public:
    explicit TGatewayMarcado(std::shared_ptr<IGatewayAdministracaoSiTef> d) : FD(std::move(d)) {}
    TRespostaAdministracaoSiTef Executar(const TPedidoAdministracaoSiTef& p) override { return FD->Executar(p); }
    void Confirmar(const TPedidoAdministracaoSiTef& p, const TRespostaAdministracaoSiTef& r) override {
        FD->Confirmar(p, r);
        Marco("confirmada");
    }

private:
    std::shared_ptr<IGatewayAdministracaoSiTef> FD;
};

class TDiarioMarcado final : public TEF::Teste::TDiarioDelegado {
public:
    using TDiarioDelegado::TDiarioDelegado;
    TAdministracaoSiTef Concluir(const TPedidoAdministracaoSiTef& p) override {
        Marco("enviada");
        return D->Concluir(p);
    }
};

QString Executar(const QStringList& args) {
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = args[1];
    parametros.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    const TConfiguracaoSessaoSiTef config = TEF::Teste::ConfiguracaoTeste(args[2], args[3]);
    const std::unique_ptr<TSiTefComercial> sessao = TEF::Teste::SessaoTeste(config);
    const auto diario = std::make_shared<TRegistroAdministracaoSiTefFireDAC>(conexao);
    TCoordenadorAdministracaoSiTef coordenador(std::make_shared<TDiarioMarcado>(diario),
                                               std::make_shared<TGatewayMarcado>(std::make_shared<TAdministrarSiTefKac>(
                                                   sessao.get(), config, Vendas::Teste::Terminal)));
    return TextoEstadoAdministracaoSiTef(
        coordenador.Executar(TEF::Teste::PedidoAdministrativo(config, args[4])).Estado);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) return 2;
    Ponto = args[5];
    try {
        const QString estado = Executar(args);
        std::printf("RESULTADO %s\n", estado.toUtf8().constData());
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", Kestro::MensagemExcecao(e).toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}
