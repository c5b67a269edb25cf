// The database side of the program's start-up and the day turnover.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/commercial/ComercialModelos.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/PersistenciaConfiguracao.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DtmConexao.h"
#include "foundation/startup/ReescritaBanco.h"
#include "foundation/startup/StatusInicializacao.h"

namespace Kestro::PDV::Infraestrutura {

using BancoDados::TConexao;

namespace {

const QString QuebraLinha = QStringLiteral("\n");

void CriarPastasPadrao() {
    DiretorioArquivosPDV();
    DiretorioTemasPDV();
    DiretorioLogPDV();
    DiretorioTEFPDV();
    // Where the fiscal back end leaves the documents to send.
    GarantirPasta(DiretorioAplicativoPDV() + QStringLiteral("FISCO_ENVIO"));
}

QStringList ArgumentosDoProcesso() {
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

// The default database could not be made; nothing of it was left behind.
KESTRO_DECLARAR_EXCECAO(ECriacaoBancoLocal, Exception);

// Where the default database is made before it is complete: beside it, with
// the same extension.
QString CaminhoBancoEmCriacao(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".criando.") + info.suffix());
}

// The file's data and then its folder's entry reach the disk.
void Sincronizar(const QString& caminho, int flags) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), flags | O_CLOEXEC);
    if (fd < 0) throw Kestro::EArquivo(QStringLiteral("Nao foi possivel abrir \"%1\": %2").arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    const int r = ::fsync(fd);
    const int erro = errno;
    ::close(fd);
    if (r != 0)
        throw Kestro::EArquivo(QStringLiteral("Falha ao descarregar \"%1\": %2").arg(caminho, QString::fromLocal8Bit(std::strerror(erro))));
}

// What the operator reads on the screen that appears.
QString MotivoFalhaAbertura(const std::exception& e, const QString& banco) {
    if (dynamic_cast<const ECriacaoBancoLocal*>(&e)) return MensagemExcecao(e);
    return QStringLiteral("Não foi possível abrir o banco de dados local \"%1\": %2").arg(banco, MensagemExcecao(e));
}

} // namespace

int TDtmConexao::Terminal() const {
    if (FMovimentacoesCaixa.TerminalAtual) return FMovimentacoesCaixa.TerminalAtual();
    const int terminal = FConfig.PDV().NumeroTerminal();
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
    return terminal;
}

QDate TDtmConexao::Hoje() const { return FAmbiente.Hoje ? FAmbiente.Hoje() : DataRelogioPDV(Kestro::Relogio::Agora()); }

void TDtmConexao::AdotarRelogioDaEmpresa(const QString& uf) {
    if (Kestro::Relogio::AdotarFusoDoEstado(uf))
        RegistrarLogPDV(QStringLiteral("Relogio do programa no fuso de %1 (%2)")
                            .arg(uf.trimmed().toUpper(), QString::fromLatin1(qgetenv("TZ"))));
}

void TDtmConexao::Interromper() {
    FInicializacaoInterrompida = true;
    if (FAmbiente.SolicitarEncerramento) FAmbiente.SolicitarEncerramento();
}

// Makes the default database complete under a temporary name (created, then
// brought to the schema) and only then moves it to `caminho`: a creation that
// fails (a full disk, a script that breaks) leaves nothing behind, and the
// next start tries again. One process at a time creates it.
void TDtmConexao::CriarBancoPadrao(const QString& caminho, const BancoDados::TParametrosConexao& parametros) {
    const QString temporario = CaminhoBancoEmCriacao(caminho);
    const auto falha = [&](const QString& detalhe) {
        return ECriacaoBancoLocal(
            QStringLiteral("Não foi possível criar o banco de dados local em \"%1\": %2<br><br>Nada ficou gravado; a "
                           "criação será tentada de novo na próxima inicialização. Verifique o espaço livre em disco e "
                           "as permissões da pasta.")
                .arg(caminho, detalhe));
    };
    try {
        GarantirPasta(QFileInfo(caminho).absolutePath());
    } catch (const std::exception& e) {
        throw falha(MensagemExcecao(e));
    }
    // Held only by a running process (never taken as stale by age: a creation may take a while).
    QLockFile trava(caminho + QStringLiteral(".lock"));
    trava.setStaleLockTime(0);
    if (!trava.tryLock(60000)) throw falha(QStringLiteral("outra instância do programa está criando o banco."));
    if (QFileInfo::exists(caminho)) return;  // the other one finished it meanwhile
    try {
        QFile::remove(temporario);  // what an interrupted creation left
        BancoDados::TParametrosConexao novo = parametros;
        novo.Banco = temporario;
        // The schema's thousands of pages reach the disk once, by the sync
        // below; forced writes are on before the file takes its name.
        BancoDados::TOpcoesCriacaoBanco criacao;
        criacao.EscritaSincrona = false;
        TConexao::CriarBanco(novo, criacao);
        if (FAmbiente.PrepararBancoNovo) FAmbiente.PrepararBancoNovo(novo);
        PontoFalha("banco_local.esquema_criado");
        TConexao::DefinirEscritaSincrona(novo, true);
        PontoFalha("banco_local.escrita_sincrona");
        Sincronizar(temporario, O_RDONLY);
        if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(caminho).constData()) != 0)
            throw Kestro::EArquivo(QStringLiteral("Falha ao mover \"%1\" para \"%2\": %3")
                                       .arg(temporario, caminho, QString::fromLocal8Bit(std::strerror(errno))));
        Sincronizar(QFileInfo(caminho).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& e) {
        QFile::remove(temporario);
        RegistrarLogPDV(QStringLiteral("Falha ao criar o banco de dados local: ") + MensagemExcecao(e));
        throw falha(MensagemExcecao(e));
    }
    RegistrarLogPDV(QStringLiteral("Banco de dados local criado em ") + caminho);
}

// Opens ConexaoDatasets, offering the settings screen (with the reason) until
// it opens or the user gives up (false); without a screen the reason goes to
// MostrarErro. The default database beside the executable is created on its
// first use; a configured database is never created here.
bool TDtmConexao::AbrirConexaoDatasets() {
    for (;;) {
        QString banco;
        try {
            auto conexao = std::make_unique<TConexao>(CriarConexaoLocal());
            banco = conexao->Parametros().Banco;
            try {
                conexao->Abrir();
            } catch (const BancoDados::EBancoDados&) {
                const TEnderecoBancoLocal endereco = EnderecoBancoLocal(FConfig.ConexaoLocal(), PastaAplicacaoDe(FConfig));
                if (!endereco.Padrao || QFileInfo::exists(endereco.Caminho)) throw;
                CriarBancoPadrao(endereco.Caminho, conexao->Parametros());
                conexao->Abrir();
            }
            FConexaoDatasets = std::move(conexao);
            return true;
        } catch (const std::exception& e) {
            RegistrarLogPDV(QStringLiteral("Falha ao abrir o banco de dados local: ") + MensagemExcecao(e));
            const QString motivo = MotivoFalhaAbertura(e, banco);
            if (!FAmbiente.ConfigurarConexaoLocal) {
                if (FAmbiente.MostrarErro) FAmbiente.MostrarErro(motivo);
                return false;
            }
            if (!FAmbiente.ConfigurarConexaoLocal(FConfig, motivo)) return false;
        }
    }
}

// An older database kept the users' passwords and the terminal's secrets in
// clear. Once converted, their old values would stay in the file's pages, so
// the file is rebuilt through its backup and restore, while ConexaoDatasets
// is still the only connection of the program.
void TDtmConexao::ConverterValoresEmClaro() {
    const BancoDados::TParametrosConexao banco = FConexaoDatasets->Parametros();
    bool devida = ReescritaDevida(banco);
    // Before the first converted row commits, so that a start killed in
    // between still rebuilds on the next one.
    const auto registrar = [&] {
        if (devida) return;
        try {
            devida = RegistrarReescritaDevida(banco);
        } catch (const Kestro::EArquivo& e) {
            RegistrarLogPDV(QStringLiteral("Reescrita do banco de dados indisponivel: ") + MensagemExcecao(e));
        }
    };
    if (const int convertidas = ConverterSenhasEmClaro(*FConexaoDatasets, registrar); convertidas > 0)
        RegistrarLogPDV(QStringLiteral("Senhas de %1 usuario(s) convertidas para a forma protegida").arg(convertidas));
    try {
        Configuracao::TSegredosBanco segredos(FConfig.Credenciais());
        if (const int convertidos = ConverterSegredosEmClaro(*FConexaoDatasets, segredos, registrar); convertidos > 0)
            RegistrarLogPDV(QStringLiteral("%1 segredo(s) da configuracao do terminal cifrado(s)").arg(convertidos));
    } catch (const Kestro::EArquivo& e) {
        RegistrarLogPDV(QStringLiteral("Segredos em claro mantidos: ") + MensagemExcecao(e));
    }
    if (!devida) return;

    InformarStatusInicializacao(QStringLiteral("Reescrevendo o banco de dados sem os valores antigos..."), 0);
    FConexaoDatasets->Fechar();
    try {
        if (ReescreverBanco(banco) == TResultadoReescrita::rrReescrito)
            RegistrarLogPDV(QStringLiteral("Banco de dados reescrito por backup e restauracao sem valores em claro"));
        else
            RegistrarLogPDV(QStringLiteral("Reescrita do banco de dados adiada: ha outra conexao aberta"));
    } catch (const std::exception& e) {
        RegistrarLogPDV(QStringLiteral("Falha ao reescrever o banco de dados (nova tentativa na proxima partida): ") +
                        MensagemExcecao(e));
    }
    FConexaoDatasets->Abrir();
    DefinirChaveSessao(*FConexaoDatasets);
}

void TDtmConexao::Inicializar(const TInicializacaoConexaoPDV& operacoes) {
    DefinirVersaoLog(VersaoExecutavel(CaminhoExecutavelPDV()));
    InformarStatusInicializacao(QStringLiteral("Inicializando o ambiente do aplicativo..."), 0);

    // Errors of this part go to the composition as they are.
    FCliente = Comercial::CriarClienteComercial();
    FValePresente = Comercial::CriarValePresenteComercial();
    FDesconto = Comercial::CriarDescontoComercial();
    FAcrescimo = Comercial::CriarAcrescimoComercial();
    FOperador = Comercial::CriarOperadorComercial();
    FSupervisor = Comercial::CriarOperadorComercial();
    FRestaurante = Comercial::CriarRestauranteComercial();
    FVendedor = Comercial::CriarOperadorComercial();
    FConsultarCNPJ = operacoes.ConsultarCNPJ;
    FCancelarVendaAnterior = operacoes.CancelarVendaAnterior;
    if (operacoes.MontarCaixaETurno) FMovimentacoesCaixa = operacoes.MontarCaixaETurno();
    if (operacoes.VincularAssinatura) operacoes.VincularAssinatura();

    try {
        InicializarInterno(operacoes);
    } catch (const std::exception& e) {
        const QString mensagem = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Falha na inicializacao do banco de dados: ") + mensagem);
        if (FAmbiente.MostrarErro) FAmbiente.MostrarErro(mensagem);
        Interromper();
    }
}

void TDtmConexao::InicializarInterno(const TInicializacaoConexaoPDV& operacoes) {
    if (FAmbiente.CriarPastas)
        FAmbiente.CriarPastas();
    else
        CriarPastasPadrao();

    InformarStatusInicializacao(QStringLiteral("Abrindo conexão com o banco de dados..."), 0);
    if (!AbrirConexaoDatasets()) {
        Interromper();
        return;
    }

    InformarStatusInicializacao(QStringLiteral("Preparando a sessão do banco de dados..."), 0);
    DefinirChaveSessao(*FConexaoDatasets);

    if (FAmbiente.AtualizarEsquema) FAmbiente.AtualizarEsquema();
    // From here the program's clock is the company's state's, before anything is stored and before the
    // threads that read the clock start; a database without a company keeps the computer's zone.
    try {
        AdotarRelogioDaEmpresa(ConsultarUFEmpresa());
    } catch (const std::exception& e) {
        // The company is read again below, where its failure is the operator's warning.
        RegistrarLogPDV(QStringLiteral("Empresa nao lida para o relogio do programa: ") + MensagemExcecao(e));
    }
    ConverterValoresEmClaro();

    InformarStatusInicializacao(QStringLiteral("Carregando configurações do terminal..."), 1);
    const bool configuracaoConectada = FConfig.Conectado();
    FConfig.ConectarBanco(Configuracao::TPersistenciaConfiguracao::Fabrica(*FConexaoDatasets));
    if (!configuracaoConectada) FPersistenciaConfiguracao = FConfig.Persistencia();

    FConexaoVendaPOS = std::make_unique<TConexao>(CriarConexaoLocal());
    if (FAmbiente.VincularControleInEx) FAmbiente.VincularControleInEx(*FConexaoDatasets);

    try {
        InformarStatusInicializacao(QStringLiteral("Carregando o movimento do caixa..."), 2);
        RecarregarMovimentoCaixa();
        InformarStatusInicializacao(QStringLiteral("Carregando parâmetros do PDV..."), 2);
        RecarregarParametrosPDV();
    } catch (const std::exception& e) {
        RegistrarLogPDV(QStringLiteral("Falha ao abrir datasets iniciais: ") + MensagemExcecao(e));
        throw;
    }

    const QStringList argumentos = FAmbiente.Argumentos ? FAmbiente.Argumentos() : ArgumentosDoProcesso();
    if (!argumentos.isEmpty() && argumentos.first().toUpper() == QLatin1String("/CONFIG")) {
        ConcluirStatusInicializacao();
        const TEditorConfiguracaoInicial editor = EditorConfiguracaoInicial();
        if (!editor) throw EInvalidOpException(QStringLiteral("Editor da configuracao inicial indisponivel"));
        if (!editor(*this)) {
            Interromper();
            return;
        }
    }

    // Fiscal mode, terminal number and company: a failure here is a warning.
    try {
        InformarStatusInicializacao(QStringLiteral("Configurando o ambiente fiscal e de impressao do PDV..."), 3);
        if (operacoes.InicializarFiscal) operacoes.InicializarFiscal();
        InformarStatusInicializacao(QStringLiteral("Verificando numero do caixa configurado..."), 3);
        (void)Terminal();
        InformarStatusInicializacao(QStringLiteral("Verificando cadastro do estabelecimento..."), 3);
        FUFEmpresa = ConsultarUFEmpresa();
        AdotarRelogioDaEmpresa(FUFEmpresa); // the demonstration shop made just now
        FCnpjEmpresa = FConsultarCNPJ ? FConsultarCNPJ() : QString();
    } catch (const std::exception& e) {
        const QString mensagem = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Falha na configuracao inicial do PDV: ") + NomeClasseExcecao(e) +
                        QStringLiteral(": ") + mensagem);
        if (FAmbiente.MostrarAviso)
            FAmbiente.MostrarAviso(QStringLiteral("Inicializacao do PDV"),
                                   QStringLiteral("Ocorreu o seguinte erro ao configurar o PDV: <br><br>") + mensagem);
    }

    const QDate hoje = Hoje();
    (void)ProcessarViradaMovimento(hoje);
    RecarregarMovimentoCaixa();

    if (FMovimentoCaixa.Operador > 0 && FMovimentoCaixa.DataAtual == hoje) {
        FOperador->SetCodigo(FMovimentoCaixa.Operador);
        const TConsulta operadores = AbrirOperadores();
        const auto usuario = operadores.Localizar(QStringLiteral("ID_USUARIO"), FMovimentoCaixa.Operador);
        FOperador->SetNome(usuario ? usuario->Texto(QStringLiteral("NOME")) : QString());
    }
    if (FMovimentoCaixa.Supervisor > 0 && FMovimentoCaixa.DataAtual == hoje) {
        FSupervisor->SetCodigo(FMovimentoCaixa.Supervisor);
        TConsulta supervisor(Datasets());
        supervisor.Abrir(QStringLiteral("select NOME from TB_USUARIO where ID_USUARIO = :ID and TIPO = 'S' and ATIVO = 'S'"),
                         {{QStringLiteral("ID"), FMovimentoCaixa.Supervisor}});
        FSupervisor->SetNome(supervisor.Vazia() ? QString() : supervisor.Primeiro().Texto(QStringLiteral("NOME")));
    }

    InformarStatusInicializacao(QStringLiteral("Verificando balança conectada..."), 3);
    if (operacoes.InicializarBalanca) operacoes.InicializarBalanca();

    InformarStatusInicializacao(QStringLiteral("Iniciando aplicativo..."), 4);
}

QString TDtmConexao::ProcessarViradaMovimento(const QDate& dataAtual) {
    QString resultado;
    FDataViradaConferida = dataAtual;
    RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_CONFERIR"));
    const int decisao = AvaliarViradaMovimento(FMovimentoCaixa.DiaAberto == QLatin1String("S"), FMovimentoCaixa.DataAtual,
                                               FDataViradaConferida);
    if (decisao == 0) {
        RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_CONFERIDO"));
        return resultado;
    }
    FAvisoFechamentoInicializacao.clear();
    const bool automatico = FConfig.ReadBool(QStringLiteral("PDV"), QStringLiteral("FecharDiaAnteriorAutomaticamente"), true);
    const QString data = FMovimentoCaixa.DataAtual.toString(QStringLiteral("dd/MM/yyyy"));
    try {
        if (decisao == 1) throw EInvalidOpException(QStringLiteral("Confira a data do movimento aberto e a data do terminal"));
        if (FCancelarVendaAnterior) resultado = FCancelarVendaAnterior(Terminal(), FMovimentoCaixa.DataAtual, dataAtual);
        if (!resultado.isEmpty())
            RegistrarLogPDV(QStringLiteral("Venda ") + resultado + QStringLiteral(" cancelada automaticamente na virada de ") + data);
        if (automatico) {
            RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_FECHAMENTO_INICIO"));
            if (!FMovimentacoesCaixa.FecharDia)
                throw EInvalidOpException(QStringLiteral("Fechamento do dia indisponivel neste terminal"));
            FMovimentacoesCaixa.FecharDia(true);
            RecarregarMovimentoCaixa();
            RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_FECHAMENTO_FIM"));
        } else {
            FAvisoFechamentoInicializacao =
                QStringLiteral("O movimento de ") + data +
                QStringLiteral(" permanece aberto. Confira os valores e confirme o fechamento do dia antes de iniciar novas vendas.");
            RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_PENDENTE_MANUAL"));
        }
    } catch (const std::exception& e) {
        const QString mensagem = MensagemExcecao(e);
        FAvisoFechamentoInicializacao =
            QStringLiteral("Nao foi possivel regularizar o movimento anterior.") + QuebraLinha + QuebraLinha + mensagem;
        RegistrarLogPDV(QStringLiteral("Falha ao regularizar o movimento anterior: ") + mensagem);
        RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_FECHAMENTO_FALHOU ") + NomeClasseExcecao(e));
    }
    RegistrarLogValidacao(QStringLiteral("DIA_ANTERIOR_CONFERIDO"));
    return resultado;
}

QString TDtmConexao::RetirarAvisoFechamentoInicializacao() {
    QString aviso;
    std::swap(aviso, FAvisoFechamentoInicializacao);
    return aviso;
}

} // namespace Kestro::PDV::Infraestrutura
