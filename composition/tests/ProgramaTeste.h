#pragma once
// A program block over a test database of terminal 1, or the one given (with
// the demonstration shop unless asked otherwise); everything that would show
// a screen or touch the test executable's own folder is recorded instead.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "checkout/TelaPrincipal.h"

#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "foundation/database/Transacao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

namespace Kestro::Teste {

struct TProgramaTeste {
    TBancoTeste Banco = TBancoTeste::Novo(ModeloEsquema());
    TConfiguracaoTeste Config;
    QStringList Rastro, Argumentos, Erros, Avisos;
    int EditoresAbertos = 0;

    // Over a database made before (the demonstration shop's own file, say),
    // with the configuration in `pastaConfig` when given (the program's folder).
    explicit TProgramaTeste(TBancoTeste banco, int terminal = 1, const QString& pastaConfig = {})
        : Banco(std::move(banco)), Config(Banco.Parametros(), terminal, pastaConfig) {}
    // Over a database reached by these parameters (the loopback server's TCP
    // text and password, say); `Banco` then names it only.
    TProgramaTeste(const BancoDados::TParametrosConexao& banco, int terminal, const QString& pastaConfig)
        : Banco(TBancoTeste::Existente(banco.Banco)), Config(banco, terminal, pastaConfig) {}

    explicit TProgramaTeste(bool comLoja = true, int terminal = 1) : Config(Banco.Parametros(), terminal) {
        if (!comLoja) return;
        BancoDados::TConexao c = Banco.Conectar();
        PDV::Composicao::CriarLojaDemonstracao(c, terminal, {QStringLiteral("1234"), QStringLiteral("4321")},
                                               Config.Pasta);
    }

    PDV::Composicao::TOpcoesProgramaPDV Opcoes() {
        PDV::Composicao::TOpcoesProgramaPDV o;
        o.Config = Config.Config.get();
        o.Argumentos = [this] { return Argumentos; };
        o.Rastrear = [this](const QString& t) { Rastro << t; };
        o.InstanciaUnica = false;
        o.PerguntarLojaDemonstracao = [](PDV::Composicao::TSenhasDemonstracao&) { return false; };
        // The settings centre closed with cancel.
        o.EditorConfiguracao = [this](PDV::Composicao::TModulosPDV&) {
            ++EditoresAbertos;
            return false;
        };
        o.Ambiente.CriarPastas = [] {};
        o.Ambiente.ConfigurarConexaoLocal = [](PDV::Configuracao::TConfigFile&, const QString&) { return false; };
        o.Ambiente.MostrarErro = [this](const QString& m) { Erros << m; };
        o.Ambiente.MostrarAviso = [this](const QString& t, const QString& m) { Avisos << t + u'|' + m; };
        o.Portas.PastaScripts = PastaScriptsEsquema();
        o.Portas.PastaLog = Config.Pasta + QStringLiteral("/LOG");
        o.Portas.PastaBackup = Config.Pasta + QStringLiteral("/BACKUP");
        o.Portas.EncerrarFatal = [this](const QString& m) { Erros << m; };
        return o;
    }
    // The lines of the program block itself (the splash lines are the connection module's).
    QStringList RastroDoPrograma() const {
        QStringList r;
        for (const QString& l : Rastro)
            if (!l.startsWith(QLatin1String("SPLASH "))) r << l;
        return r;
    }
};

// The first column of the first row `sql` reads in the program's database, trimmed; empty without a row.
inline QString Valor(const TProgramaTeste& t, const QString& sql, BancoDados::TListaParametros parametros = {}) {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(sql, std::move(parametros));
    return r.Proximo() ? r.Texto(0).trimmed() : QString();
}

// Shows the program's main window and waits (ten seconds at most) for its
// first show's work; true once it is done.
inline bool MostrarJanelaIniciada(PDV::Apresentacao::TFrmKestroVevUVU& tela) {
    tela.DefinirArgumentos({QStringLiteral("Kestro_VevUvu")});
    bool iniciada = false;
    QObject::connect(&tela, &PDV::Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    tela.show();
    QElapsedTimer relogio;
    relogio.start();
    while (!iniciada && relogio.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return iniciada;
}

// A plain widget in the main window's place, for tests of the composition's order.
inline std::unique_ptr<QWidget> JanelaSubstituta(PDV::Composicao::TModulosPDV&) { return std::make_unique<QWidget>(); }

} // namespace Kestro::Teste
