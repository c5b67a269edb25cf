#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"

#include <QRegularExpression>

#include "nfce/emission/gateway/GatewayKacNFe.h"

namespace Kestro::PDV::Composicao {

using namespace Fiscal;

void ConfigurarNFe(const TDependenciasConfiguracaoNFe& d) {
    if (!d.Comercial || !d.Fila || !d.Modo || !d.DefinirModo || !d.DefinirConfiguracaoFiscalDisponivel ||
        !d.DescartarExecutorComercial || !d.ProcessamentoFiscalAtivo || !d.PararProcessamentoFiscal ||
        !d.IniciarProcessamentoFiscal || !d.ConfigurarDiretoriosFiscais || !d.PastaArquivos || !d.PastaSchemas ||
        !d.PastaTemporaria || !d.ModoValidacaoLocal || !d.RegistrarLog)
        throw EArgumentNilException(QStringLiteral("Dependencias da configuracao NF-e"));
    const TModoOperacaoPDV anterior = d.Modo();
    d.DefinirConfiguracaoFiscalDisponivel(false);
    d.DescartarExecutorComercial();
    d.DefinirModo(mopNaoConfigurado);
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
        CopiarConfiguracaoNFe(*d.Fila, *d.Comercial);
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
    static const QRegularExpression formato(QStringLiteral("^2C+(P+T*|T+P*)D$"));
    return normalizada.size() == 13 && formato.match(normalizada).hasMatch();
}

QString MascaraEtiquetaBalanca(const QString& catalogo, const QString& terminal) {
    if (!catalogo.trimmed().isEmpty())
        return catalogo.trimmed();
    if (!terminal.trimmed().isEmpty())
        return terminal.trimmed();
    return QStringLiteral("2CCCCTTTTTTTD");
}

} // namespace Kestro::PDV::Composicao
