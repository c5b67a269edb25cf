/*
 * Brings the local database up in a fixed order: terminal number, schema-update module, server
 * connection definition, then the connection module, whose start-up runs last. Caller-supplied
 * closures win; defaults fill the gaps, and each completed set is checked before the module that
 * takes it is built. The connection module's default closures call into the update module by
 * address, so that module has to exist first and be destroyed last, which the member order of the
 * returned record ensures.
 */
#include "composition/BancoLocalPDV.h"

#include <cstdio>

#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/StatusInicializacao.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

// The log keeps the text as received; the stderr copy turns "<br>" into line breaks, so "A<br>B"
// prints on two lines.
void Informar(const QString& texto) {
    RegistrarLogPDV(texto);
    QString t = texto;
    t.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    std::fprintf(stderr, "%s\n", t.toUtf8().constData());
}

} // namespace

std::vector<Composicao::TLigacao> LigacoesAtualizacaoBanco(const Composicao::TPortasAtualizacaoBanco& portas) {
    return {{QStringLiteral("TPortasAtualizacaoBanco.InformarStatus"), bool(portas.InformarStatus)}};
}

// ConfigurarConexaoLocal is not listed, so the start-up without screens accepts it empty.
std::vector<Composicao::TLigacao> LigacoesConexaoPDV(const TAmbienteConexaoPDV& ambiente) {
    return {
        {QStringLiteral("TAmbienteConexaoPDV.MostrarErro"), bool(ambiente.MostrarErro)},
        {QStringLiteral("TAmbienteConexaoPDV.MostrarAviso"), bool(ambiente.MostrarAviso)},
        {QStringLiteral("TAmbienteConexaoPDV.AtualizarEsquema"), bool(ambiente.AtualizarEsquema)},
        {QStringLiteral("TAmbienteConexaoPDV.PrepararBancoNovo"), bool(ambiente.PrepararBancoNovo)},
    };
}

Composicao::TPortasAtualizacaoBanco PortasAtualizacaoPDV(Configuracao::TConfigFile& config,
                                                         Composicao::TPortasAtualizacaoBanco portas) {
    if (portas.PastaAplicacao.isEmpty()) portas.PastaAplicacao = PastaAplicacaoDe(config);
    if (!portas.InformarStatus) portas.InformarStatus = InformarStatusInicializacao;
    return portas;
}

TAmbienteConexaoPDV AmbienteConexaoPDV(Composicao::TDtmBancoDadosAtualizacao& atualizacao,
                                       TAmbienteConexaoPDV ambiente) {
    // Captured as a pointer: the module sits behind a unique_ptr, so moving the record that owns
    // it leaves this address valid.
    Composicao::TDtmBancoDadosAtualizacao* a = &atualizacao;
    if (!ambiente.AtualizarEsquema) ambiente.AtualizarEsquema = [a] { a->VerificarVersaoEAtualizar(); };
    if (!ambiente.PrepararBancoNovo)
        ambiente.PrepararBancoNovo = [a](const BancoDados::TParametrosConexao& b) { a->AtualizarBancoNovo(b); };
    if (!ambiente.MostrarErro) ambiente.MostrarErro = Informar;
    if (!ambiente.MostrarAviso)
        ambiente.MostrarAviso = [](const QString& titulo, const QString& texto) {
            Informar(titulo + QStringLiteral(": ") + texto);
        };
    return ambiente;
}

void GarantirNumeroTerminal(Configuracao::TConfigFile& config) {
    // Tests that the key is present, not what it holds: a stored value, even 0, is left as it is.
    if (!config.ValueExists(Configuracao::TConfigFile_PDV::Secao(), QStringLiteral("NumeroTerminal")))
        config.PDV().SetNumeroTerminal(1);
}

void DefinirConexaoServidorDMCDoLocal(Configuracao::TConfigFile& config) {
    auto& local = config.ConexaoLocal();
    try {
        DefinirConexaoServidorDMC(config, local.Ip(), local.Caminho(), local.Porta());
    } catch (const std::exception& e) {
        // The same refusal comes back when the start-up opens the database.
        RegistrarLogPDV(QStringLiteral("Conexao CONEXAO_SERVIDOR_DMC nao definida: ") + MensagemExcecao(e));
    }
}

TBancoLocalPDV IniciarBancoLocalPDV(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente,
                                    TInicializacaoConexaoPDV operacoes, Composicao::TPortasAtualizacaoBanco portas) {
    GarantirNumeroTerminal(config);
    portas = PortasAtualizacaoPDV(config, std::move(portas));

    TBancoLocalPDV banco;
    Composicao::ExigirLigacoes(LigacoesAtualizacaoBanco(portas));
    banco.Atualizacao = std::make_unique<Composicao::TDtmBancoDadosAtualizacao>(portas);
    // Has to come before Inicializar below, which may call the schema closures that run on this
    // configuration.
    banco.Atualizacao->Configurar(config.ConexaoLocal(), config.Backup());

    DefinirConexaoServidorDMCDoLocal(config);

    ambiente = AmbienteConexaoPDV(*banco.Atualizacao, std::move(ambiente));
    Composicao::ExigirLigacoes(LigacoesConexaoPDV(ambiente));

    banco.Conexao = std::make_unique<TDtmConexao>(config, std::move(ambiente));
    // Nothing is returned from here; the caller learns the outcome through Pronto().
    banco.Conexao->Inicializar(operacoes);
    return banco;
}

} // namespace Kestro::PDV::Infraestrutura
