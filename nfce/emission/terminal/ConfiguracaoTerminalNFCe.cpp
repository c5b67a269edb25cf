/*
 * Sets up an NF-e component for one terminal and decides whether that terminal may sell.
 * Configuration reads named columns through a TLeitorColuna, so the setters don't know where a
 * value comes from; ConfigurarTerminalNFCe checks its inputs, wraps the reader so that secrets are
 * opened on the way, and runs the setters. The certificate rules all rest on one check that turns
 * failures into operator messages, an empty text meaning no objection. The remaining functions
 * settle the off-line mode, printer ports and the fuel tax rate from their arguments or a query;
 * nothing here keeps state between calls.
 */
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

const QString FormatoDataCertificado = QStringLiteral("dd/MM/yyyy hh:mm:ss");
// Both limits are seconds counted back from the expiry: the block begins 24 hours before it, the
// warning 360 hours (15 days) before it.
constexpr qint64 SegundosBloqueio = 24 * 3600;
constexpr qint64 SegundosAviso = 360 * 3600;

// An empty margin reads as 0.
double Margem(const TLeitorColuna& coluna, const QString& nome) {
    return coluna(nome).trimmed().toDouble();
}

// Columns whose stored value goes through AbrirSegredo before use. A secret column missing from
// this list would reach the component just as it is stored.
const QStringList ColunasSecretas = {QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("NFE_TOKEN_NUMERO"),
                                     QStringLiteral("NFE_WS_PROXY_SENHA")};

// The certificate check shared by the pendencies and the expiry rules.
QString VerificarCertificado(const TRelogio& agora, const TLeitorValidadeCertificado& validade,
                             QDateTime& vencimento) {
    // A failing reader becomes a message instead of an exception, so callers handle an unreadable
    // certificate like any other objection.
    try {
        vencimento = validade();
    } catch (const std::exception&) {
        return QStringLiteral("Não foi possível acessar o certificado digital. Confira o campo Certificado digital na "
                              "seção NFC-e em /CONFIG. Se estiver correto, peça ao suporte para verificar o acesso "
                              "neste terminal.");
    }
    if (!vencimento.isValid())
        return QStringLiteral("O certificado digital está ausente ou sem validade disponível. Selecione um "
                              "certificado válido na seção NFC-e em /CONFIG.");
    // The expiry instant itself already counts as expired.
    if (agora() >= vencimento)
        return QStringLiteral("O certificado digital venceu em ") + vencimento.toString(FormatoDataCertificado) +
               QStringLiteral(". Peça a renovação e selecione o certificado válido na seção NFC-e em /CONFIG.");
    return {};
}

} // namespace

// The record is moved into the returned function, which therefore stays usable after the caller's
// own record is gone. A missing column and a null one both read as empty text; the column's
// presence is tested first so that Nulo is asked only about existing columns.
TLeitorColuna LeitorDoRegistro(BancoDados::TRegistro registro) {
    return [r = std::move(registro)](const QString& nome) {
        return !r.TemColuna(nome) || r.Nulo(nome) ? QString() : r.Texto(nome);
    };
}

// Notes, number voidings and events share one documents folder and rely on the month, model and
// CNPJ separation to stay apart; what SetPathSalvar governs goes to the temporary folder.
void ConfigurarArquivosNFe(TKacNFe& componente, const QString& pastaDocumentos, const QString& pastaTemporaria,
                           const QString& pastaSchemas) {
    TArquivosConfNFe& a = componente.Configuracoes().Arquivos();
    a.AdicionarLiteral = false;
    a.EmissaoPathNFe = true;
    a.SetSepararPorMes(true);
    a.SepararPorModelo = true;
    a.SepararPorCNPJ = true;
    a.Salvar = true;
    a.SalvarEvento = true;
    a.PathNFe = pastaDocumentos;
    a.PathInu = pastaDocumentos;
    a.PathEvento = pastaDocumentos;
    a.SetPathSalvar(pastaTemporaria);
    a.SetPathSchemas(pastaSchemas);
}

// These values don't depend on the terminal's record: NFC-e model, layout 4.00, QR code 2.00,
// normal emission, and TLS 1.2 through WinCrypt.
void ConfigurarGeralNFe(TKacNFe& componente) {
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().Salvar = true;
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().VersaoDF = ve400;
    c.Geral().VersaoQRCode = veqr200;
    c.Geral().FormaEmissao = teNormal;
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
    c.Geral().ExibirErroSchema = true;
    c.Geral().SetFormatoAlerta(QStringLiteral("[ %TAGNIVEL% %TAG% ] %DESCRICAO% - %MSG%"));
}

// The reader passed in must already open secrets: the CSC and the certificate password are both in
// ColunasSecretas, and this function uses whatever text it is given.
void ConfigurarCSCECertificado(TKacNFe& componente, const TLeitorColuna& coluna) {
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().SetIdCSC(coluna(QStringLiteral("NFE_TOKEN_ID")));
    c.Geral().SetCSC(coluna(QStringLiteral("NFE_TOKEN_NUMERO")));
    c.Certificados().SetNumeroSerie(coluna(QStringLiteral("NFE_CERTIFICADO_NUMERO")));
    // The platform's 8-bit ANSI code page: Latin-1 stands for it here.
    c.Certificados().SetSenha(coluna(QStringLiteral("NFE_CERTIFICADO_SENHA")).toLatin1());
}

// Only an exact "P" selects production. Empty text, "p" or anything else gives homologation, so an
// unfilled column cannot issue real documents.
bool AmbienteProducaoDoTerminal(const QString& tipoAmbiente) { return tipoAmbiente == QLatin1String("P"); }

void ConfigurarWebserviceNFe(TKacNFe& componente, const TOpcoesWebserviceNFCe& opcoes, const TLeitorColuna& coluna) {
    TWebServicesConf& w = componente.Configuracoes().WebServices();
    w.Salvar = opcoes.Salvar;
    w.SetTimeOut(opcoes.TimeOut);
    // Clamped before the conversion to unsigned: -5 becomes 0, where a bare conversion would wrap
    // to a huge wait. The interval below gets the same treatment.
    w.AguardarConsultaRet = unsigned(std::max(0, opcoes.AguardarConsultaRet));
    w.SetIntervaloTentativas(unsigned(std::max(0, opcoes.IntervaloTentativas)));
    w.SetTentativas(opcoes.Tentativas);
    w.AjustaAguardaConsultaRet = opcoes.AjustaAguardaConsultaRet;
    w.SetUF(coluna(QStringLiteral("NFE_WS_UF_DESTINO")));
    // Every fiscal time on the issuing state's clock, never the computer's zone.
    w.TimeZoneConf = {NFe::tzPCN, {}};
    w.Visualizar = false;
    w.Ambiente = AmbienteProducaoDoTerminal(coluna(QStringLiteral("NFE_WS_TIPO_AMBIENTE"))) ? taProducao
                                                                                           : taHomologacao;
    w.SetProxyHost(coluna(QStringLiteral("NFE_WS_PROXY_HOST")));
    w.SetProxyPort(coluna(QStringLiteral("NFE_WS_PROXY_PORTA")));
    w.SetProxyUser(coluna(QStringLiteral("NFE_WS_PROXY_USUARIO")));
    w.SetProxyPass(coluna(QStringLiteral("NFE_WS_PROXY_SENHA")));
}

void ConfigurarTerminalNFCe(TKacNFe& componente, const QString& pastaDocumentos, const QString& pastaTemporaria,
                            const QString& pastaSchemas, const TDependenciasConfiguracaoTerminalNFCe& d,
                            bool modoValidacao) {
    // Only these five dependencies are mandatory; the printer, PAF and DANFE steps are skipped
    // when they are not supplied. This check and the two after it run before the component is
    // touched, so their exceptions leave its configuration as it was.
    if (!d.AbrirEmpresa || !d.AbrirConfiguracao || !d.ConsultarIBPT || !d.ConsultarWebservice || !d.AbrirSegredo)
        throw EArgumentNilException(QStringLiteral("Dependencias da configuracao NFC-e"));
    if (!d.AbrirEmpresa())
        throw Exception(QStringLiteral("Dados da empresa não foram configurados, impossível continuar!"));
    const std::optional<TLeitorColuna> terminal = d.AbrirConfiguracao();
    if (!terminal)
        throw Exception(QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));
    // Opens a secret only when it has a value; an empty one is passed on as empty. The function
    // holds references to this call's locals and to `d`, so it must not be stored beyond the call.
    const TLeitorColuna coluna = [&](const QString& nome) {
        const QString valor = (*terminal)(nome);
        return ColunasSecretas.contains(nome) && !valor.isEmpty() ? d.AbrirSegredo(nome, valor) : valor;
    };

    ConfigurarArquivosNFe(componente, pastaDocumentos, pastaTemporaria, pastaSchemas);
    ConfigurarGeralNFe(componente);
    ConfigurarCSCECertificado(componente, coluna);
    ConfigurarWebserviceNFe(componente, d.ConsultarWebservice(), coluna);
    if (d.ConfigurarPosPrinter)
        d.ConfigurarPosPrinter();
    if (d.ConfigurarKacPAFNFCe)
        d.ConfigurarKacPAFNFCe();

    TDependenciasConfiguracaoTerminalNFCe::TDANFE danfe;
    // Validation mode forces ESC/POS whatever printer is configured.
    danfe.EscPos = modoValidacao || ImpressoraComunicacaoDireta(coluna(QStringLiteral("IMPRESSORA")));
    // Without an IBPT record the key and source keep their defaults, and the configuration goes
    // on.
    if (const auto ibpt = d.ConsultarIBPT()) {
        danfe.ChaveTributos = (*ibpt)(QStringLiteral("CHAVE"));
        danfe.FonteTributos = (*ibpt)(QStringLiteral("FONTE"));
    }
    danfe.MargemTopo = Margem(*terminal, QStringLiteral("IMP_MARGEM_TOPO"));
    danfe.MargemRodape = Margem(*terminal, QStringLiteral("IMP_MARGEM_RODAPE"));
    danfe.MargemDireita = Margem(*terminal, QStringLiteral("IMP_MARGEM_DIREITA"));
    danfe.MargemEsquerda = Margem(*terminal, QStringLiteral("IMP_MARGEM_ESQUERDA"));
    // The DANFE step receives the plain reader, so a secret column read there comes back as
    // stored, not opened.
    if (d.ConfigurarDANFE)
        d.ConfigurarDANFE(danfe, *terminal);
}

// Documents and events of the destination are dropped first, so none prepared under the old
// configuration remains when the new one arrives.
void CopiarConfiguracaoNFe(TKacNFe& destino, TKacNFe& origem) {
    destino.NotasFiscais().Clear();
    destino.EventoNFe().Evento.Clear();
    // The password goes along with a serial number too: here a serial number
    // is looked up among the password-protected PFX files of the certificates
    // folder, never in a store that opens without one.
    destino.Configuracoes().Assign(origem.Configuracoes());
    // Written after Assign so that the source's TLS type is the one that stands.
    destino.Configuracoes().WebServices().SetSSLType(origem.Configuracoes().WebServices().SSLType());
}

// The PAF component is of another type, so the shared settings are copied one by one instead of
// with a whole Assign. The crypt, HTTP and signature libraries follow SSLLib so that the source's
// individual choices have the last word. Proxy, timeout and environment are not copied here.
void CopiarConfiguracaoNFeParaPAF(TKacDFe& paf, TKacNFe& nfe) {
    TGeralConf& geral = paf.Configuracoes().Geral();
    const TGeralConf& origem = nfe.Configuracoes().Geral();
    geral.SetSSLLib(origem.SSLLib());
    geral.SetSSLCryptLib(origem.SSLCryptLib());
    geral.SetSSLHttpLib(origem.SSLHttpLib());
    geral.SetSSLXmlSignLib(origem.SSLXmlSignLib());
    geral.SetFormatoAlerta(origem.FormatoAlerta());
    TWebServicesConf& ws = paf.Configuracoes().WebServices();
    ws.SetUF(nfe.Configuracoes().WebServices().UF());
    ws.AguardarConsultaRet = nfe.Configuracoes().WebServices().AguardarConsultaRet;
    ws.QuebradeLinha = nfe.Configuracoes().WebServices().QuebradeLinha;
    paf.Configuracoes().RespTec().IdCSRT = nfe.Configuracoes().RespTec().IdCSRT;
    paf.Configuracoes().Certificados().Assign(nfe.Configuracoes().Certificados());
}

// Returns the first pendency found, or empty text when there is none, so the operator solves one
// problem at a time. The certificate comes last and is read only when everything else is in order.
// Series 0 and 999 pass, 1000 does not; validation mode skips every check.
QString PendenciaConfiguracaoNFCe(bool modoValidacao, const TConfiguracaoEmissaoNFCe& cfg, const TRelogio& agora,
                                  const std::function<bool(const QString&)>& arquivoExiste,
                                  const TLeitorValidadeCertificado& validade) {
    if (modoValidacao)
        return {};
    if (cfg.Serie < 0 || cfg.Serie > 999)
        return QStringLiteral("A série da NFC-e (%1) está fora do intervalo de 0 a 999. Confira o número deste "
                              "terminal na seção Caixa e venda em /CONFIG.")
            .arg(cfg.Serie);
    if (!cfg.TemCSC)
        return QStringLiteral("Falta o CSC ou seu identificador. Peça ao responsável fiscal para preencher os dois "
                              "campos do ambiente em uso na seção NFC-e em /CONFIG.");
    // The empty folder is tested on its own because QDir takes an empty path as the current
    // directory, where a stray schema file could satisfy the check.
    if (cfg.PastaSchemas.isEmpty() ||
        !arquivoExiste(QDir(cfg.PastaSchemas).filePath(QStringLiteral("leiauteNFe_v4.00.xsd"))))
        return QStringLiteral("Os arquivos de validação da NFC-e estão ausentes ou incompletos. Peça ao suporte para "
                              "conferir a pasta Schemas deste PDV e o arquivo leiauteNFe_v4.00.xsd.");
    QDateTime vencimento;
    return VerificarCertificado(agora, validade, vencimento);
}

// Case and outer spaces are ignored, so " sp" matches "SP". An empty company UF is a pendency even
// when the NFC-e UF is empty too.
QString PendenciaUFNFCe(bool modoValidacao, const QString& ufEmpresa, const QString& ufNFCe) {
    if (modoValidacao)
        return {};
    if (ufEmpresa.trimmed().isEmpty() || ufEmpresa.trimmed().compare(ufNFCe.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("A UF da NFC-e (%1) diverge da UF da empresa (%2). Confira a UF na seção NFC-e e o "
                              "endereço na seção Empresa em /CONFIG.")
            .arg(ufNFCe, ufEmpresa);
    return {};
}

// At most one of the two texts is filled; both empty means the sale may go on silently. For an
// expiry on 31/01 at 12:00 the warning starts on 16/01 at 12:00 and the block on 30/01 at 12:00.
// An unreadable, missing or expired certificate also lands in Bloqueio.
TAvisoCertificado AvisoVencimentoCertificado(const TRelogio& agora, const TLeitorValidadeCertificado& validade) {
    TAvisoCertificado aviso;
    QDateTime vencimento;
    const QString falha = VerificarCertificado(agora, validade, vencimento);
    if (!falha.isEmpty()) {
        aviso.Bloqueio = falha;
        return aviso;
    }
    const QDateTime inicioBloqueio = vencimento.addSecs(-SegundosBloqueio);
    const QDateTime momento = agora();
    if (momento >= inicioBloqueio)
        aviso.Bloqueio = QStringLiteral("As vendas estão bloqueadas desde %1. Falta 1 dia ou menos para o "
                                        "certificado digital vencer em %2. Selecione um certificado atualizado na "
                                        "seção NFC-e em /CONFIG.")
                             .arg(inicioBloqueio.toString(FormatoDataCertificado),
                                  vencimento.toString(FormatoDataCertificado));
    else if (momento >= vencimento.addSecs(-SegundosAviso))
        aviso.Aviso = QStringLiteral("O certificado digital vence em %1. Quando faltar 1 dia para o vencimento, as "
                                     "vendas serão bloqueadas a partir de %2. Deseja continuar com esta venda?")
                          .arg(vencimento.toString(FormatoDataCertificado),
                               inicioBloqueio.toString(FormatoDataCertificado));
    return aviso;
}

// A block raises EInvalidOpException without asking anything; a refusal by the operator raises
// EAbort, so callers can tell the two apart. The question is asked at most once, and `perguntar`
// is needed only inside the warning window.
void ValidarCertificadoNaAberturaDaVenda(const TRelogio& agora, const TLeitorValidadeCertificado& validade,
                                         const std::function<bool(const QString&)>& perguntar) {
    const TAvisoCertificado aviso = AvisoVencimentoCertificado(agora, validade);
    if (!aviso.Bloqueio.isEmpty())
        throw EInvalidOpException(aviso.Bloqueio);
    if (aviso.Aviso.isEmpty())
        return;
    if (!perguntar(aviso.Aviso))
        throw EAbort(QStringLiteral("A abertura da venda foi cancelada pelo operador."));
    // The operator may have taken long enough for the block to begin.
    const TAvisoCertificado depois = AvisoVencimentoCertificado(agora, validade);
    if (!depois.Bloqueio.isEmpty())
        throw EInvalidOpException(depois.Bloqueio);
}

int DiasAteVencimento(const QDateTime& validade, const QDateTime& agora) {
    if (agora >= validade)
        return 0;
    // Whole days, rounded down but never below 1 while the certificate is valid: 5 hours give 1,
    // 36 hours give 1, 48 hours give 2. That keeps 0 for an expired certificate alone.
    return std::max<qint64>(1, agora.secsTo(validade) / 86400);
}

// True from 30 days down, including 0 for an expired certificate. This limit is independent of the
// 15-day warning at the opening of a sale.
bool AvisarVencimentoCertificado(int dias) { return dias < 31; }

void AlterarModoOffline(bool integracaoREST, bool novoModo, bool& modo, const std::function<void(bool)>& aplicar,
                        const std::function<void(const QString&)>& registrar) {
    // Only entering off-line is refused under REST integration; leaving it is still allowed. The
    // refusal is logged before it is raised.
    if (integracaoREST && novoModo) {
        const QString texto =
            QStringLiteral("Integração via Webservice não permite entrada em modo off-line de emissão de NFC-e");
        if (registrar)
            registrar(texto);
        throw Exception(texto);
    }
    // `aplicar` runs before the flag changes: if it raises, `modo` keeps its old value and no
    // change of mode is logged.
    if (aplicar)
        aplicar(novoModo);
    modo = novoModo;
    if (registrar)
        registrar(novoModo ? QStringLiteral("ENTRANDO NO MODO OFF-LINE") : QStringLiteral("SAINDO DO MODO OFF-LINE"));
}

// Pending documents block the switch in both directions, but only while NFC-e is enabled.
bool PermiteAlternarModoOffline(bool nfceHabilitada, int pendentes) { return !(nfceHabilitada && pendentes > 0); }

// The order of the tests is the precedence: REST integration hides both off-line states, and
// forced off-line wins over manual, so forced and manual together give 2.
int IndicadorModoEmissao(bool integracaoREST, bool offlineForcado, bool offlineManual) {
    if (integracaoREST)
        return 1;
    if (offlineForcado)
        return 2;
    return offlineManual ? 3 : 0;
}

bool ImpressoraComunicacaoDireta(const QString& impressora) {
    return impressora == QString::fromUtf8(ImpressoraEscPosDireta);
}

// Direct communication uses the configured port as it is; otherwise the printer name gets the RAW:
// prefix and `porta` is ignored.
QString PortaImpressora(bool direta, const QString& porta, const QString& impressora) {
    return direta ? porta : QStringLiteral("RAW:") + impressora;
}

// "/pdv" and "/pdv/" give the same file. An empty folder gets no slash, which would point at the
// root, and leaves a relative name.
QString PortaImpressaoValidacao(const QString& pastaPrograma) {
    QString pasta = pastaPrograma;
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return QStringLiteral("FILE:") + pasta + QStringLiteral("impressao-validacao.txt");
}

// Runs inside the caller's transaction. No row, a code of 0 or less, and a null rate all give
// zero, so the caller cannot tell a missing rate from a zero one.
Currency LerAdRemICMSCombustivel(BancoDados::TTransacao& transacao, int codigoANP) {
    const auto r = transacao.ConsultarRegistro(
        QStringLiteral("select CPRODANP, ADREMICMS from TB_COMBUSTIVEIS_MONOFASICA where CPRODANP = :C"),
        {{"C", codigoANP}});
    if (!r || r->Inteiro("CPRODANP") <= 0 || r->Valor("ADREMICMS").Nulo())
        return Currency();
    return r->Moeda("ADREMICMS");
}

Currency BuscarAdRemICMSCombustivel(BancoDados::TConexao& conexao, int codigoANP) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const Currency taxa = LerAdRemICMSCombustivel(tx, codigoANP);
    // The transaction only read, so it is rolled back; the rate is already held in a local value
    // by then.
    tx.Desfazer();
    return taxa;
}

} // namespace Kestro::PDV::Fiscal
