/*
 * Gathers the terminal's settings, certificate, clock and database connections through injected
 * functions and hands them to the fiscal rules. Some methods return the problem as text, empty
 * when there is none, while the Validar methods raise an exception to stop the sale. Certificate
 * checks share LerVencimentoCertificadoNFCe, which also records the loaded certificate. The only
 * state that changes between calls is the flag that keeps a second sale from opening while the
 * operator is being asked about the certificate.
 */
#include "composition/fiscal/VerificacoesFiscaisVenda.h"

#include <limits>

#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/emission/terminal/PendenciasFiscaisVenda.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/corrections/CertificadosTerminal.h"
#include "nfce/document/TextoXml.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Composicao {

using namespace Fiscal;

namespace {

bool Producao(TKacNFe& c) { return c.Configuracoes().WebServices().Ambiente == NFe::taProducao; }

} // namespace

TVerificacoesFiscaisVenda::TVerificacoesFiscaisVenda(TDependenciasVerificacoesFiscais dependencias)
    : F(std::move(dependencias)) {
    // The test reads F because the parameter has already been moved from. The functions used only
    // for item capture are left out here and tested when a capture is requested.
    if (!F.CriarConexao || !F.Componente || !F.Agora || !F.Terminal || !F.ModoNFCe || !F.ModoValidacaoLocal ||
        !F.CNPJEstabelecimento || !F.LerEmitente || !F.ArquivoExiste || !F.Confirmar || !F.ExisteNCM)
        throw EArgumentNilException(QStringLiteral("Dependencias das verificacoes fiscais"));
}

QString TVerificacoesFiscaisVenda::BloqueioFiscalNFCe() {
    const auto conexao = F.CriarConexao();
    // The environment is passed as a number: 1 for production, 2 for anything else.
    return CarregarBloqueioFiscal180(*conexao, F.CNPJEstabelecimento(), Producao(F.Componente()) ? 1 : 2).Mensagem();
}

// More than a read: each call also opens a connection to register the certificate. An exception
// from that step passes on and the date is not returned, so callers depend on the database as well
// as on the certificate.
QDateTime TVerificacoesFiscaisVenda::LerVencimentoCertificadoNFCe() {
    const QDateTime validade = F.Componente().SSL().CertDataVenc();
    // Every certificate loaded here stays known: the shop's XML signed before a renewal is still its own.
    Correcoes::RegistrarCertificadoTerminal(*F.CriarConexao(), F.Componente().SSL().DadosCertificado());
    return validade;
}

QString TVerificacoesFiscaisVenda::PendenciasConfiguracaoNFCe() {
    // The block is tested first and returned as it stands, without the terminal and environment
    // prefix given to configuration problems below.
    const QString bloqueio = BloqueioFiscalNFCe();
    if (!bloqueio.isEmpty())
        return bloqueio;
    TKacNFe& c = F.Componente();
    TConfiguracaoEmissaoNFCe cfg;
    cfg.Serie = F.Terminal();
    // The CSC counts as present only when both its identifier and its code are filled in; blanks
    // do not count.
    cfg.TemCSC = !c.Configuracoes().Geral().IdCSC().trimmed().isEmpty() &&
                 !c.Configuracoes().Geral().CSC().trimmed().isEmpty();
    cfg.PastaSchemas = c.Configuracoes().Arquivos().PathSchemas();
    // The certificate reader is passed as a function, leaving the rule to decide whether the
    // certificate has to be read.
    const QString pendencia = PendenciaConfiguracaoNFCe(F.ModoValidacaoLocal(), cfg, F.Agora, F.ArquivoExiste,
                                                        [this] { return LerVencimentoCertificadoNFCe(); });
    if (pendencia.isEmpty())
        return {};
    return QStringLiteral("Terminal %1, NFC-e em %2. %3")
        .arg(F.Terminal())
        .arg(Producao(c) ? QStringLiteral("produção") : QStringLiteral("homologação"), pendencia);
}

int TVerificacoesFiscaisVenda::GetDiasVencimentoCertificadoDigital() {
    // The largest int stands for no expiry to report, both outside NFC-e mode and when the
    // certificate gives no valid date. Callers should compare it and not add to it, which would
    // overflow.
    if (!F.ModoNFCe())
        return std::numeric_limits<int>::max();
    const QDateTime validade = LerVencimentoCertificadoNFCe();
    if (!validade.isValid())
        return std::numeric_limits<int>::max();
    return DiasAteVencimento(validade, F.Agora());
}

void TVerificacoesFiscaisVenda::ValidarCertificadoNaAberturaVenda() {
    if (!F.ModoNFCe() || F.ModoValidacaoLocal())
        return;
    // Confirmar can wait for the operator, and another opening may arrive on this object in the
    // meantime. It is refused instead of putting a second question on top of the first.
    if (FConfirmandoAberturaPorCertificado)
        throw Vendas::EVenda(QStringLiteral(
            "Aguarde o operador responder ao aviso do certificado digital antes de abrir outra venda."));
    FConfirmandoAberturaPorCertificado = true;
    // The destructor clears the flag on a normal return and also when the check raises. If it
    // stayed set, every later opening that reaches the test above would be refused.
    struct TLimpar {
        bool& Flag;
        ~TLimpar() { Flag = false; }
    } limpar{FConfirmandoAberturaPorCertificado};
    ValidarCertificadoNaAberturaDaVenda(F.Agora, [this] { return LerVencimentoCertificadoNFCe(); }, F.Confirmar);
}

void TVerificacoesFiscaisVenda::ValidarCertificadoVendaNFCe() {
    if (!F.ModoNFCe() || F.ModoValidacaoLocal())
        return;
    // Only the blocking text is used at this point; unlike the check at opening, no question is
    // put to the operator.
    const QString bloqueio = AvisoVencimentoCertificado(F.Agora, [this] { return LerVencimentoCertificadoNFCe(); }).Bloqueio;
    if (!bloqueio.isEmpty())
        throw Vendas::EVenda(bloqueio);
}

QString TVerificacoesFiscaisVenda::PendenciasFiscaisDaVenda(const Vendas::TDadosVenda& venda) {
    return ListarPendenciasFiscaisVenda(venda, F.Agora().date().year(), F.ExisteNCM);
}

void TVerificacoesFiscaisVenda::ValidarTotalFiscalDaVenda(const Vendas::TDadosVenda& venda) {
    TEmitenteNFCe emitente = F.LerEmitente();
    // The issuer's CNPJ is reduced to digits before the total check, so a punctuated register
    // entry is handed on without its separators.
    emitente.CNPJ = NFe::ApenasNumeros(emitente.CNPJ);
    // The issuer's state is checked against the component's configured one first; a conflict ends
    // the validation before the total is calculated.
    const QString uf = PendenciaUFNFCe(F.ModoValidacaoLocal(), emitente.UF, F.Componente().Configuracoes().WebServices().UF());
    if (!uf.isEmpty())
        throw Vendas::EVenda(QStringLiteral("Terminal %1. %2").arg(F.Terminal()).arg(uf));
    ConferirTotalFiscalDaVenda(emitente, venda, F.Agora());
}

TProdutoFiscalNFCe TVerificacoesFiscaisVenda::CapturarFiscalVenda(int produto, const QString& ean,
                                                                  bool usarRetaguardaRTC) {
    // These dependencies are optional in the constructor, so their absence shows up here as an
    // exception, before any lookup is made.
    if (!F.ConexaoComercial || !F.CFOP || !F.UF || !F.ConsultarCEST || !F.DescreverANP)
        throw EInvalidOpException(QStringLiteral("Captura fiscal do item indisponivel nesta versao"));
    TConsultasCadastroFiscal consultas;
    consultas.NCMExiste = F.ExisteNCM;
    consultas.BuscarCEST = F.ConsultarCEST;
    consultas.BuscarANP = F.DescreverANP;
    // This lookup uses a connection from CriarConexao, while the capture itself reads on the
    // commercial connection. The lambda holds this, so consultas must not outlive the object.
    consultas.BuscarAdRem = [this](int anp) { return BuscarAdRemICMSCombustivel(*F.CriarConexao(), anp); };
    consultas.CFOPPermitido = CFOPPermitidoNFCe;
    // The fiscal date is the civil day.
    return CapturarProdutoFiscal(F.ConexaoComercial(), produto, ean, F.UF(), F.CFOP(), consultas, usarRetaguardaRTC,
                                 QDateTime(F.Agora().date(), QTime()));
}

TProdutoFiscalNFCe TVerificacoesFiscaisVenda::CapturarFiscalVendaWeb(int produto, const QString& ean,
                                                                     const QString& classificacao, Currency aliquotaUF,
                                                                     Currency aliquotaMunicipio, Currency aliquotaCBS) {
    // The ordinary capture runs first, with usarRetaguardaRTC false, and the web step then
    // completes the same snapshot in place. If either raises, no partly filled product is
    // returned. Unlike the first step, the second receives the current time as well as the date.
    TProdutoFiscalNFCe p = CapturarFiscalVenda(produto, ean, false);
    CapturarProdutoFiscalWeb(F.ConexaoComercial(), F.Terminal(), classificacao, aliquotaUF, aliquotaMunicipio,
                             aliquotaCBS, F.Agora(), p);
    return p;
}

} // namespace Kestro::PDV::Composicao
