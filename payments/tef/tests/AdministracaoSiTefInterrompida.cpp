// Helper process of the administration's kill test: opens the CliSiTef
// administrative menu for the operation <id> over the database and the
// simulator (KESTRO_CLISITEF_CENARIO comes from the test's environment) as
// the central module drives it, to the end ("RESULTADO <state>" or "ERRO
// <message>") unless the crash point the test armed (KESTRO_PONTO_FALHA)
// kills it first. With REGULARIZAR it runs the supervised regularisation of
// that operation instead (supervisor 9, the acquirer's reference
// "ADQ-2026-0001"): "REGULARIZACAO <CONFIRMADA|LIBERADA|DESFEITA|NENHUMA>".
//
//   kestro_administracao_sitef_interrompida <database> <library> <work folder> <id> [REGULARIZAR]
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "payments/tef/tests/AdministracaoSiTefTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;

namespace {

QString Executar(const QStringList& args) {
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = args[1];
    parametros.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    const TConfiguracaoSessaoSiTef config = TEF::Teste::ConfiguracaoTeste(args[2], args[3]);
    const std::unique_ptr<TSiTefComercial> sessao = TEF::Teste::SessaoTeste(config);
    const auto diario = std::make_shared<TRegistroAdministracaoSiTefFireDAC>(conexao);
    if (args.size() == 6) {
        TOperacoesRegularizacaoAdministracaoSiTef op;
        op.AutorizarSupervisor = [](int& supervisor) {
            supervisor = 9;
            return true;
        };
        op.PerguntarReferencia = [](const TAdministracaoSiTef&, QString& referencia) {
            referencia = QStringLiteral("ADQ-2026-0001");
            return true;
        };
        static const char* const nomes[] = {"NENHUMA", "CONFIRMADA", "LIBERADA", "DESFEITA"};
        return QStringLiteral("REGULARIZACAO ") + QLatin1String(nomes[static_cast<int>(RegularizarAdministracaoSiTef(
                                                      *diario, sessao.get(), config, diario->Carregar(args[4]), op))]);
    }
    TCoordenadorAdministracaoSiTef coordenador(
        diario, std::make_shared<TAdministrarSiTefKac>(sessao.get(), config, Vendas::Teste::Terminal));
    return TextoEstadoAdministracaoSiTef(
        coordenador.Executar(TEF::Teste::PedidoAdministrativo(config, args[4])).Estado);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && (args.size() != 6 || args[5] != u"REGULARIZAR")) return 2;
    try {
        const QString estado = Executar(args);
        if (args.size() == 6)
            std::printf("%s\n", estado.toUtf8().constData());
        else
            std::printf("RESULTADO %s\n", estado.toUtf8().constData());
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", Kestro::MensagemExcecao(e).toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}
