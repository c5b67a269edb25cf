/*
 * Applies the terminal's settings to two NF-e components and supplies the label mask and DANFE
 * settings. ConfigurarNFe takes the fiscal side out of service, configures the interactive
 * component, copies it to the queue's component and only then announces both as configured. The
 * other functions keep no state and work only on their arguments.
 */
#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Composicao {

using namespace Fiscal;

namespace {

// A terminal without a usable certificate still configures: the sale's check says why.
void RegistrarCertificadoConfigurado(TKacNFe& componente,
                                     const std::function<void(const TDadosCertificado&)>& registrar,
                                     const std::function<void(const QString&)>& log) {
    // Both steps share the catch, so a certificate that loads but fails to be recorded ends in the
    // same log line and the configuration goes on.
    try {
        componente.SSL().CarregarCertificado();
        registrar(componente.SSL().DadosCertificado());
    } catch (const std::exception& e) {
        log(QStringLiteral("Certificado NFC-e nao registrado: ") + MensagemExcecao(e));
    }
}

} // namespace

void ConfigurarNFe(const TDependenciasConfiguracaoNFe& d) {
    // ConfigurarEmail and RegistrarCertificado are not checked here because they are optional;
    // each is tested where it is used. The check comes first, so a missing closure raises before
    // any state changes.
    if (!d.Comercial || !d.Fila || !d.Modo || !d.DefinirModo || !d.DefinirConfiguracaoFiscalDisponivel ||
        !d.DescartarExecutorComercial || !d.ProcessamentoFiscalAtivo || !d.PararProcessamentoFiscal ||
        !d.IniciarProcessamentoFiscal || !d.ConfigurarDiretoriosFiscais || !d.PastaArquivos || !d.PastaSchemas ||
        !d.PastaTemporaria || !d.PastaCertificados || !d.ModoValidacaoLocal || !d.RegistrarLog)
        throw EArgumentNilException(QStringLiteral("Dependencias da configuracao NF-e"));
    // Read before the mode is overwritten below; both the success and the failure path need it to
    // return to mopNaoFiscal.
    const TModoOperacaoPDV anterior = d.Modo();
    d.DefinirConfiguracaoFiscalDisponivel(false);
    d.DescartarExecutorComercial();
    d.DefinirModo(mopNaoConfigurado);
    // Remembers whether the scheduler was running, so one that was already stopped is not started
    // at the end.
    const bool reiniciar = d.ProcessamentoFiscalAtivo();
    if (reiniciar)
        d.PararProcessamentoFiscal();
    try {
        d.RegistrarLog(QStringLiteral("Configurando KacNFe para NFC-e"));
        d.ConfigurarDiretoriosFiscais();
        if (d.ConfigurarEmail)
            d.ConfigurarEmail();
        ConfigurarTerminalNFCe(*d.Comercial, d.PastaArquivos(), d.PastaTemporaria(), d.PastaSchemas(), d.Terminal,
                               d.ModoValidacaoLocal());
        // Must precede the copy below, or the queue's component would not receive the PFX folder.
        d.Comercial->Configuracoes().Certificados().SetPastaPFX(d.PastaCertificados());
        CopiarConfiguracaoNFe(*d.Fila, *d.Comercial);
        if (d.RegistrarCertificado)
            RegistrarCertificadoConfigurado(*d.Comercial, d.RegistrarCertificado, d.RegistrarLog);
        // A successful run ends in mopNFCe, except that a terminal that was in mopNaoFiscal goes
        // back to it after both components are marked and availability is announced.
        d.DefinirModo(mopNFCe);
        TKacNFeCentral::MarcarConfigurado(d.Comercial);
        TKacNFeCentral::MarcarConfigurado(d.Fila);
        d.DefinirConfiguracaoFiscalDisponivel(true);
        if (anterior == mopNaoFiscal)
            d.DefinirModo(mopNaoFiscal);
    } catch (...) {
        if (anterior == mopNaoFiscal)
            d.DefinirModo(mopNaoFiscal);
        throw;
    }
    if (reiniciar)
        d.IniciarProcessamentoFiscal();
}

bool ValidarMascaraEtiqueta(const QString& mascara, QString& normalizada) {
    normalizada = mascara.trimmed().toUpper();
    if (normalizada.isEmpty())
        return true;
    // The P and T runs may come in either order but cannot alternate. "2CCCCPPPTTTTD" passes
    // (1+4+3+4+1 = 13 characters), while "2CCCCTTPPTTTD" fails because T resumes after P. The
    // pattern sets no length, hence the separate size test. `normalizada` is written even when the
    // result is false.
    static const QRegularExpression formato(QStringLiteral("^2C+(P+T*|T+P*)D$"));
    return normalizada.size() == 13 && formato.match(normalizada).hasMatch();
}

// Blank text counts as absent. The chosen mask is only trimmed, neither upper-cased nor checked
// against the pattern.
QString MascaraEtiquetaBalanca(const QString& catalogo, const QString& terminal) {
    if (!catalogo.trimmed().isEmpty())
        return catalogo.trimmed();
    if (!terminal.trimmed().isEmpty())
        return terminal.trimmed();
    return QStringLiteral("2CCCCTTTTTTTD");
}

Impressao::TConfiguracaoDANFE ConfiguracaoDANFEDoTerminal(
    const Fiscal::TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe, const Fiscal::TLeitorColuna& terminal,
    bool validacaoLocal, bool utilizaA4, const QString& pastaPDF) {
    // Only S, in either case and with surrounding blanks ignored, switches an option on; an empty
    // column leaves it off.
    const auto marcado = [&](const char* coluna) {
        return terminal(QString::fromLatin1(coluna)).trimmed().toUpper() == QLatin1String("S");
    };
    Impressao::TConfiguracaoDANFE c;
    c.ValidacaoLocal = validacaoLocal;
    c.Impressora = terminal(QStringLiteral("IMPRESSORA"));
    c.UtilizaA4 = utilizaA4;
    c.ImprimeEmUmaLinha = marcado("IMP_UMA_LINHA");
    c.ImprimeQRCodeLateral = marcado("IMP_QRCODE_LATERAL");
    c.Logomarca = terminal(QStringLiteral("LOGOMARCA"));
    c.AppLogomarca = terminal(QStringLiteral("APP_LOGOMARCA"));
    c.AppWebsite = terminal(QStringLiteral("APP_WEBSITE"));
    c.AppEmail = terminal(QStringLiteral("APP_EMAIL"));
    c.PastaPDF = pastaPDF;
    c.NomeComercial = QStringLiteral("KESTRO FRENTE DE CAIXA");
    c.SiteFabricante = QStringLiteral("https://www.kestro.com.br");
    c.ChaveTributos = danfe.ChaveTributos;
    c.FonteTributos = danfe.FonteTributos;
    c.MargemTopo = danfe.MargemTopo;
    c.MargemRodape = danfe.MargemRodape;
    c.MargemDireita = danfe.MargemDireita;
    c.MargemEsquerda = danfe.MargemEsquerda;
    return c;
}

} // namespace Kestro::PDV::Composicao
