#include "composition/settings/tests/CentralTeste.h"

#include <QStringList>

#include "foundation/core/SenhaArmazenada.h"

namespace Kestro::Teste {

using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;

TCentralTeste::TCentralTeste() {
    Base.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (90, 'SUPERVISOR', "
                            "'%1', 'S', 'S')")
                 .arg(Kestro::FormaArmazenadaSenha(QStringLiteral("1234"))));
    Infraestrutura::TAmbienteConexaoPDV ambiente = Base.Ambiente();
    ambiente.TelaValidarSupervisor = [this](BancoDados::TConexao&, Comercial::IOperadorComercial& supervisor) {
        ++Supervisores;
        if (Modulo().ConferirSenhaSupervisor(90, SenhaDigitada) != 2) return false;
        supervisor.SetCodigo(90);
        return true;
    };
    Base.Modulo = std::make_unique<Infraestrutura::TDtmConexao>(*Base.Config, ambiente);
    Base.Modulo->Inicializar({});
    // The start-up creates the terminal's row as the program does.
    (void)Base.Modulo->AbrirConfiguracaoTerminal();
}

TInteracaoCentral TCentralTeste::Interacao() {
    TInteracaoCentral i;
    i.Erro = [this](const QString& m) { Erros << m; };
    i.Aviso = [this](const QString& t, const QString& m) { Avisos << t + u'|' + m; };
    i.Informacao = [this](const QString& t, const QString& m) { Informacoes << t + u'|' + m; };
    i.Confirmar = [this](const QString& m, bool) {
        Perguntas << m;
        if (Respostas.empty()) return true;
        const bool r = Respostas.front();
        Respostas.pop_front();
        return r;
    };
    i.ErroEstruturado = [this](const QString& t, const QString& d, const QString&, const QString& codigo,
                               const QString& detalhe) {
        Estruturados << t + u'|' + d + u'|' + codigo + u'|' + detalhe;
    };
    i.Selecionar = [this](const QString&, const QString&, const QStringList& opcoes, int& indice) {
        indice = Escolha ? Escolha(opcoes) : 0;
        return indice >= 0;
    };
    i.EscolherArquivo = [](QWidget*, const QString&, const QString&) { return QString(); };
    i.EscolherPasta = [](QWidget*, const QString&) { return QString(); };
    i.Resultado = [this](const QString& t, const Aplicacao::TResumoProcessamento&) { Informacoes << t; };
    i.ComEspera = [](const QString&, const std::function<void()>& f) { f(); };
    return i;
}

TContextoCentralConfiguracao TCentralTeste::Contexto() {
    TContextoCentralConfiguracao c = ContextoCentralDoModulo(Modulo());
    c.Interacao = Interacao();
    c.Impressoras = [] { return QStringList{QStringLiteral("Termica_Caixa"), QStringLiteral("Laser_Escritorio")}; };
    c.ListarPortasSeriais = [] { return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/usb/lp0")}; };
    c.TurnoAberto = [] { return false; };
    c.ListarCertificados = [this](const QString& senha) { return ListarCertificadosPasta(PastaCertificados, senha); };
    c.BuscarProduto = [this](QWidget*) { return Produto ? Produto() : std::nullopt; };
    return c;
}

std::unique_ptr<TFrmConfigPdv> TCentralTeste::Abrir(const TContextoCentralConfiguracao& contexto) {
    auto central = std::make_unique<TFrmConfigPdv>(nullptr, contexto);
    central->show();
    return central;
}

BancoDados::TValor TCentralTeste::Valor(const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TConexao c = Base.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql, parametros);
}

QString TCentralTeste::Catalogo(const QString& grupo, const QString& chave) {
    const BancoDados::TValor v =
        Valor(QStringLiteral("select coalesce(VALOR, '') from TB_PDV_CONFIGURACAO where "
                             "ID_TERMINAL = 7 and GRUPO = :G and CHAVE = :C"),
              {{QStringLiteral("G"), grupo.toUpper()}, {QStringLiteral("C"), chave.toUpper()}});
    return v.Nulo() ? QStringLiteral("<ausente>") : v.ComoTexto();
}

QString TCentralTeste::Fotografia() {
    QStringList linhas;
    BancoDados::TConexao c = Base.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    for (const char* tabela : {"TB_PDV_CONFIGURACAO", "TB_ECF_CONFIGURACAO", "TB_EMPRESA", "TB_ECF_PARAMETRO",
                               "TB_SERVICO_GARCOM_EXCECAO", "TB_PDV_FISCAL_NUMERACAO"}) {
        BancoDados::TResultado r = tx.Consultar(QStringLiteral("select * from %1").arg(QString::fromLatin1(tabela)));
        while (r.Proximo()) {
            QStringList campos;
            for (int i = 0; i < r.Colunas(); ++i)
                if (r.NomeColuna(i) != QLatin1String("ALTERADO_EM")) campos << r.NomeColuna(i) + u'=' + r.Texto(i);
            linhas << QString::fromLatin1(tabela) + u':' + campos.join(u',');
        }
    }
    linhas.sort();
    return linhas.join(u'\n');
}

} // namespace Kestro::Teste
